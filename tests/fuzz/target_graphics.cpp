// Readers of the graphics layer: the compiled-shader container (read in
// place, then every shader's token stream checked as the device does before
// it makes a program, every technique and flag word looked up), texture
// bundles (each image then decoded as the texture loader does) and the
// font's character list and width block (then text measured with them).
#include <cstring>

#include "fuzz_target.h"
#include "graphics/ctexture.h"
#include "graphics/font.h"
#include "graphics/shader_container.h"
#include "platform/image_file.h"
#include "platform/shader_tokens.h"
#include "tools/font_pack_writer.h"
#include "tools/image_writer.h"
#include "tools/shader_container_writer.h"
#include "tools/texture_bundle_writer.h"

namespace {

// The result tells whether the container itself was read. A shader whose tokens are refused does
// not change it, so damaged code inside a sound container still counts as accepted.
bool RunShaderContainer(const u8* pData, size_t uSize)
{
    // The container hands out views of code in this copy, so the copy has to outlive it.
    const FuzzBytes image = FuzzCopy(pData, uSize);
    ShaderContainer container;
    if (!ReadShaderContainer(ByteView(image.data(), image.size()), &container)) {
        return false;
    }
    u32 uTokens = 0;
    for (s32 i = 0; i < container.iVertexShaders; ++i) {
        const ByteView code = container.VertexShaderCode(i);
        plat::ShaderInfo info{};
        if (plat::ValidateShaderTokens(code.Data(), code.Size(), plat::SHADER_VERTEX, &info) == plat::RESULT_OK) {
            uTokens += info.uTokenCount;
        }
    }
    for (s32 i = 0; i < container.iPixelShaders; ++i) {
        const ByteView code = container.PixelShaderCode(i);
        plat::ShaderInfo info{};
        if (plat::ValidateShaderTokens(code.Data(), code.Size(), plat::SHADER_PIXEL, &info) == plat::RESULT_OK) {
            uTokens += info.uTokenCount;
        }
        // The flag word is looked up for each pixel shader, including those whose code was just
        // refused.
        uTokens += container.PixelShaderFlags(i);
    }
    // Starts at -1 and ends one past the last technique, so the lookup is also asked for an index
    // outside the range on each side and has to answer null there.
    for (s32 i = -1; i <= container.iTechniques; ++i) {
        if (const TechniqueDef* pDef = container.Technique(i)) {
            // The fields are signed and may be -1. Casting each one first makes the sum wrap as
            // unsigned, where signed overflow would be undefined.
            uTokens += static_cast<u32>(pDef->iPass0Vs) + static_cast<u32>(pDef->iPass1Ps) + static_cast<u32>(pDef->iKey);
        }
    }
    (void)uTokens;
    return true;
}

std::vector<FuzzBytes> ShaderContainerSeeds()
{
    ShaderContainerDesc d;
    d.vertexShaders = {MakeVertexShaderTokens(1), MakeVertexShaderTokens(2)};
    d.pixelShaders = {MakePixelShaderTokens(1)};
    d.techniques = {MakeTechniqueDef(0, -1, 0), MakeTechniqueDef(1, 0, 0)};
    d.pixelShaderFlags = {0x6};
    // A container with one vertex shader and no pixel shaders, techniques or flags, so the other
    // tables are empty.
    ShaderContainerDesc bare;
    bare.vertexShaders = {MakeVertexShaderTokens(7)};
    return {WriteShaderContainer(d), WriteShaderContainer(bare)};
}

bool RunTextureBundle(const u8* pData, size_t uSize)
{
    const FuzzBytes bundle = FuzzCopy(pData, uSize);
    // With a null output the reader just counts. A negative count means refused; zero is accepted
    // and goes on with an empty list.
    const s32 iCount = ReadTextureBundle(bundle.data(), bundle.size(), nullptr);
    if (iCount < 0) {
        return false;
    }
    std::vector<TextureBundleImage> images(static_cast<size_t>(iCount));
    // The list was sized from the first call, so the second call on the same bytes has to arrive
    // at the same count.
    if (ReadTextureBundle(bundle.data(), bundle.size(), images.data()) != iCount) {
        return false;
    }
    for (const TextureBundleImage& image : images) {
        plat::ImageInfo info{};
        // An image with a bad header or more than 1024 x 1024 pixels is passed over without
        // failing the bundle.
        if (plat::ReadImageInfo(image.pData, image.uSize, &info) != plat::RESULT_OK ||
            static_cast<u64>(info.uWidth) * info.uHeight > (1u << 20)) {
            continue;
        }
        plat::DecodedImage decoded;
        // The decode result is ignored on purpose of the result's meaning: the bundle was
        // accepted, whatever its images hold.
        plat::DecodeImageFile(image.pData, image.uSize, &decoded);
    }
    return true;
}

std::vector<FuzzBytes> TextureBundleSeeds()
{
    const std::vector<u8> pixels(2 * 2 * 4, 0x7F);
    return {WriteTextureBundle({WritePng(2, 2, 4, pixels), WriteTga(2, 2, 4, pixels)}),
            WriteTextureBundle({WriteBmp(2, 2, std::vector<u8>(2 * 2 * 3, 0x40))})};
}

// The input is the character list's length (u32), the list, then the width
// block; the font is built from them and a text with every kind of
// character is measured.
bool RunFontGlyphs(const u8* pData, size_t uSize)
{
    const FuzzBytes input = FuzzCopy(pData, uSize);
    u32 uListSize = 0;
    if (input.size() < sizeof(uListSize)) {
        return false;
    }
    std::memcpy(&uListSize, input.data(), sizeof(uListSize));
    // Comparing against the remaining size avoids an addition that could wrap, and the length test
    // above keeps the subtraction from going below zero. A 4-byte input with length 0 passes, with
    // list and widths both empty.
    if (uListSize > input.size() - sizeof(uListSize)) {
        return false;
    }
    const FuzzBytes list(input.begin() + 4, input.begin() + 4 + uListSize);
    const FuzzBytes widths(input.begin() + 4 + uListSize, input.end());
    // The fonts are set up and released within each input, whether or not the build succeeds, so
    // no glyphs carry over to the next one.
    InitFonts();
    // An empty width block is passed as null, which asks for a font without one.
    const bool bBuilt = BuildFontGlyphs(list.data(), list.size(), widths.empty() ? nullptr : widths.data(),
                                        widths.size(), 0, 0);
    if (bBuilt) {
        SetFont(0);
        f32 afWidths[8] = {};
        f32 fHeight = 0.0f;
        MeasureText("AB 12\n\x81\x40Z", afWidths, 1.0f, &fHeight, 1.0f);
        // The space after the second character is needed: a hex escape takes as many hex digits as
        // follow, so "abc" directly after it would become part of the escape.
        MeasureStringWidth("\x82\xA0\x82\xA2 abc", 0.5f);
    }
    ReleaseFonts();
    return bBuilt;
}

// Builds the layout that RunFontGlyphs takes apart: a 4-byte list length, the list, then the width
// block. Both sides copy the length with memcpy, so they agree on byte order.
FuzzBytes FontInput(const std::vector<u16>& codes, const FontWidthDesc& widths)
{
    const std::vector<u8> list = WriteFontCharacterList(codes);
    const std::vector<u8> block = WriteFontWidthBlock(widths);
    FuzzBytes input(4);
    const u32 uSize = static_cast<u32>(list.size());
    std::memcpy(input.data(), &uSize, sizeof(uSize));
    input.insert(input.end(), list.begin(), list.end());
    input.insert(input.end(), block.begin(), block.end());
    return input;
}

std::vector<FuzzBytes> FontGlyphSeeds()
{
    // A two-byte code is the character's bytes in text order, so 0x8140 matches \x81\x40 in the
    // measured text. The first seed has seven codes but five widths, the second two codes and one
    // width.
    return {FontInput({'A', 'B', ' ', '1', '2', 0x8140, 0x82A0}, FontWidthDesc{0, 64, 64, 32, 32, {20, 30, 10, 16, 16}}),
            FontInput({'Z', 0x82A2}, FontWidthDesc{1, 32, 32, 24, 24, {12}})};
}

}  // namespace

ORV_FUZZ_TARGET(texture_bundle, RunTextureBundle, TextureBundleSeeds);
ORV_FUZZ_TARGET(font_glyphs, RunFontGlyphs, FontGlyphSeeds);
ORV_FUZZ_TARGET(shader_container, RunShaderContainer, ShaderContainerSeeds);
