/*
 * Builds byte images of shader data: minimal token streams, packs of streams, a technique table
 * and the container around them. WriteShaderContainer nests the rest, storing each pack as a
 * complete cat image inside one item of the outer image. An item is known by its number alone, so
 * the order of the calls there is part of the format.
 */
#include "tools/shader_container_writer.h"

#include "platform/shader_tokens.h"

namespace {

void Put16(std::vector<u8>& out, u16 u)
{
    out.push_back(u8(u));
    out.push_back(u8(u >> 8));
}

void Put32(std::vector<u8>& out, u32 u)
{
    // Low half first, low byte first: 0x00010002 becomes 02 00 01 00 whatever the host's byte
    // order.
    Put16(out, u16(u));
    Put16(out, u16(u >> 16));
}

std::vector<u8> Tokens(plat::ShaderKind eKind, u32 uTag)
{
    std::vector<u8> out;
    Put32(out, plat::ShaderVersionToken(eKind, 3, 0));
    // The count from bit 16 up must match the tokens that follow, or a reader would skip to the
    // wrong place.
    Put32(out, (1u << 16) | plat::SHADER_COMMENT_OPCODE);  // a comment of one token
    Put32(out, uTag);
    Put32(out, plat::SHADER_END_TOKEN);
    return out;
}

}  // namespace

std::vector<u8> MakeVertexShaderTokens(u32 uTag) { return Tokens(plat::SHADER_VERTEX, uTag); }

std::vector<u8> MakePixelShaderTokens(u32 uTag) { return Tokens(plat::SHADER_PIXEL, uTag); }

TechniqueDef MakeTechniqueDef(s16 iVs, s16 iVsSkinned, s16 iPs, s16 iVs1, s16 iVs1Skinned, s16 iPs1, s32 iKey,
                              s16 iRenderMode, s16 iMaterialSetup)
{
    return TechniqueDef{iVs, iVsSkinned, iPs, iVs1, iVs1Skinned, iPs1, iKey, iRenderMode, iMaterialSetup};
}

std::vector<u8> WriteShaderPack(const std::vector<std::vector<u8>>& shaders)
{
    CCatWriter w;
    w.Section(0, false);
    for (const std::vector<u8>& code : shaders) {
        w.File(0, "", code);
    }
    return w.Build();
}

std::vector<u8> WriteTechniqueTable(const std::vector<TechniqueDef>& techniques)
{
    std::vector<u8> out;
    for (const TechniqueDef& d : techniques) {
        // Six 2-byte indices, a 4-byte key and two 2-byte fields make the 20-byte record; an index
        // of -1 goes out as FF FF.
        for (s16 i : {d.iPass0Vs, d.iPass0VsSkinned, d.iPass0Ps, d.iPass1Vs, d.iPass1VsSkinned, d.iPass1Ps}) {
            Put16(out, u16(i));
        }
        Put32(out, u32(d.iKey));
        Put16(out, u16(d.iRenderMode));
        Put16(out, u16(d.iMaterialSetup));
    }
    return out;
}

std::vector<u8> WriteShaderContainer(const ShaderContainerDesc& desc, CatLayout* pLayout)
{
    CCatWriter w;
    w.Section(0, false);
    w.File(0, "", CCatWriter::Bytes("shader container"));
    // An empty list leaves its item absent.
    auto item = [&w](bool bEmpty, auto makeBytes) {
        if (bEmpty) {
            // A hole still takes an item number, so without vertex shaders the pixel pack stays
            // item 2.
            w.Hole(0);
        } else {
            w.File(0, "", makeBytes());
        }
    };
    item(desc.vertexShaders.empty(), [&] { return WriteShaderPack(desc.vertexShaders); });
    item(desc.pixelShaders.empty(), [&] { return WriteShaderPack(desc.pixelShaders); });
    item(desc.techniques.empty(), [&] { return WriteTechniqueTable(desc.techniques); });
    item(desc.pixelShaderFlags.empty(), [&] {
        std::vector<u8> flags;
        for (u32 u : desc.pixelShaderFlags) {
            Put32(flags, u);
        }
        return flags;
    });
    return w.Build(pLayout);
}
