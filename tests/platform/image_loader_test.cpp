/*
 * Checks that image files held in memory become textures of the right size, format, levels and
 * pixels, and that damaged input is refused with nothing left allocated. Test files are built in
 * memory by the Write functions or spelled out as bytes, then go to ReadImageInfo for the header
 * facts or through Load into a texture on the fixture's device. Pixel reads single texels back as
 * ARGB, so one expected value can serve several storage formats. The last device test compares
 * BuildTextureImage, which takes no device, byte for byte with what the loader put in the texture.
 * A texture obtained by a test has to be released before the fixture's object counts mean
 * anything.
 */
#include <cstring>

#include "gfx_fixture.h"
#include "platform/image_loader.h"
#include "platform/pixel_ops.h"
#include "tools/image_writer.h"

using namespace plat;

namespace {

// One DXT1 block: red in the top half, blue in the bottom half.
const std::vector<u8> kRedBlueBlock = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};

// Builds an 8 x 8 DXT1 file with its full chain of four levels. A nonzero override puts a
// different level count in the file while the stored data stays the same, which is how the refusal
// test gets a file that claims five levels.
std::vector<u8> Dxt1WithMips(u32 uMipCountOverride = 0)
{
    // The top level takes four blocks of 8 bytes, 32 in all. Each smaller level still takes one
    // whole block, because DXT1 cannot store less than 4 x 4, so the image data comes to 32 + 3 *
    // 8 = 56 bytes.
    std::vector<std::vector<u8>> levels;
    levels.emplace_back();
    for (int i = 0; i < 4; ++i) levels[0].insert(levels[0].end(), kRedBlueBlock.begin(), kRedBlueBlock.end());
    for (int i = 0; i < 3; ++i) levels.push_back(kRedBlueBlock);  // 4x4, 2x2, 1x1
    return WriteDds(FMT_DXT1, 8, 8, levels, uMipCountOverride);
}

// 3 x 2 RGBA: red, green, blue / white, black, magenta.
const std::vector<u8> kRgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128,
                               255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 255, 255};

// Gives each test a fresh device and short ways to load a file and look at one texel.
class ImageLoaderTest : public GfxTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run before MakeDevice. A failed assertion here makes the test
        // framework skip the test body, so the tests can use m_pDevice without checking it.
        GfxTest::SetUp();
        ASSERT_EQ(MakeDevice(), RESULT_OK);
    }
    // Loads with default parameters unless told otherwise. Those defaults matter to the tests:
    // sizes round up to powers of two, the file's own level count is kept and the texture lands in
    // the managed pool.
    Result Load(const std::vector<u8>& file, Texture** pp, const TextureLoadParams& params = TextureLoadParams(),
                ImageInfo* pInfo = nullptr)
    {
        return CreateTextureFromMemory(m_pDevice, file.data(), file.size(), params, pp, pInfo);
    }
    // Reads one texel by locking the level for reading and decoding it in the texture's actual
    // format, so block-compressed and grey textures are compared the same way as plain ones.
    static u32 Pixel(Texture* pTexture, u32 uLevel, u32 x, u32 y)
    {
        LockedRect locked;
        SurfaceDesc desc;
        pTexture->GetLevelDesc(uLevel, &desc);
        // A failed lock gives a value that none of the tests expects, so it shows up as a wrong
        // colour and not as a crash.
        if (pTexture->LockRect(uLevel, &locked, nullptr, LOCK_READ_ONLY) != RESULT_OK) return 0xDEADBEEF;
        ColorF c{};
        DecodeOnePixel(desc.eFormat, static_cast<const u8*>(locked.pBits), static_cast<u32>(locked.iPitch), x, y, &c);
        pTexture->UnlockRect(uLevel);
        return ArgbFromColor(c);
    }
};

}  // namespace

TEST_F(ImageLoaderTest, DdsDxt1WithMipsKeepsItsBlocksAndLevels)
{
    const std::vector<u8> file = Dxt1WithMips();
    ImageInfo info{};
    ASSERT_EQ(ReadImageInfo(file.data(), file.size(), &info), RESULT_OK);
    EXPECT_EQ(info.eImageFileFormat, IMAGE_FILE_DDS);
    EXPECT_EQ(info.uMipLevels, 4u);
    Texture* pTexture = nullptr;
    ASSERT_EQ(Load(file, &pTexture, TextureLoadParams(), &info), RESULT_OK);
    EXPECT_EQ(info.eFormat, FMT_DXT1);
    ASSERT_EQ(pTexture->GetLevelCount(), 4u);
    SurfaceDesc desc;
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.uWidth, 8u);
    EXPECT_EQ(desc.eFormat, FMT_DXT1);
    EXPECT_EQ(desc.ePool, POOL_MANAGED);
    LockedRect locked;
    // Level 3 is the 1 x 1 level, which still holds a full 8-byte block. Comparing the raw bytes
    // proves that it was neither decoded and encoded again nor built from the level above.
    ASSERT_EQ(pTexture->LockRect(3, &locked, nullptr, LOCK_READ_ONLY), RESULT_OK);
    EXPECT_EQ(std::memcmp(locked.pBits, kRedBlueBlock.data(), 8), 0) << "blocks copied as stored";
    pTexture->UnlockRect(3);
    // Column 5 lies in the second block of the top row. Rows 0 and 1 of a block are red and rows 2
    // and 3 blue, so the two probes sit on either side of the colour change.
    EXPECT_EQ(Pixel(pTexture, 0, 5, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pTexture, 0, 5, 2), 0xFF0000FFu);
    pTexture->Release();
}

TEST_F(ImageLoaderTest, PngAndTgaGiveSizeFormatAndPixels)
{
    // One file with the facts expected from its header and one texel to probe. The probe is given
    // in file coordinates, counted from the top left.
    struct Case {
        std::vector<u8> file;
        ImageFileFormat eFile;
        Format eFormat;
        u32 uWidth, uHeight;
        u32 uProbeX, uProbeY, uArgb;
        const char* pszWhat;
    };
    std::vector<u8> grey = {0, 64, 128, 255};
    std::vector<u8> rgb;
    // The first eight pixels, rows 0 and 1 of a 4 x 4 picture, have red 200 and the rest red 10. A
    // picture read upside down would therefore fail the probes at (0, 0) and (3, 3).
    for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {static_cast<u8>(i < 8 ? 200 : 10), 20, 30});
    // The probes are worked out from the source bytes: kRgba at (2, 0) is blue with alpha 128,
    // giving 0x800000FF, and grey at (1, 0) is 64, giving 0xFF404040. The same pixels go through
    // plain and run-length TGA, so both paths must agree.
    const Case cases[] = {
        {WritePng(3, 2, 4, kRgba), IMAGE_FILE_PNG, FMT_A8R8G8B8, 3, 2, 2, 0, 0x800000FFu, "PNG RGBA"},
        {WritePng(2, 2, 1, grey), IMAGE_FILE_PNG, FMT_L8, 2, 2, 1, 1, 0xFFFFFFFFu, "PNG grey"},
        {WriteTga(3, 2, 4, kRgba), IMAGE_FILE_TGA, FMT_A8R8G8B8, 3, 2, 1, 0, 0xFF00FF00u, "TGA RGBA"},
        {WriteTga(3, 2, 4, kRgba, true), IMAGE_FILE_TGA, FMT_A8R8G8B8, 3, 2, 2, 0, 0x800000FFu, "TGA RGBA run-length"},
        {WriteTga(4, 4, 3, rgb, true), IMAGE_FILE_TGA, FMT_R8G8B8, 4, 4, 3, 3, 0xFF0A141Eu, "TGA RGB run-length"},
        {WriteTga(2, 2, 1, grey), IMAGE_FILE_TGA, FMT_L8, 2, 2, 1, 0, 0xFF404040u, "TGA grey"},
        {WriteBmp(4, 4, rgb), IMAGE_FILE_BMP, FMT_R8G8B8, 4, 4, 0, 0, 0xFFC8141Eu, "BMP"},
    };
    for (const Case& c : cases) {
        ImageInfo info{};
        ASSERT_EQ(ReadImageInfo(c.file.data(), c.file.size(), &info), RESULT_OK) << c.pszWhat;
        EXPECT_EQ(info.eImageFileFormat, c.eFile) << c.pszWhat;
        EXPECT_EQ(info.eFormat, c.eFormat) << c.pszWhat;
        EXPECT_EQ(info.uWidth, c.uWidth) << c.pszWhat;
        EXPECT_EQ(info.uHeight, c.uHeight) << c.pszWhat;
        EXPECT_EQ(info.uMipLevels, 1u) << c.pszWhat;
        TextureLoadParams params;
        // Keeps the 3 x 2 pictures at 3 x 2. With the default sizes they would be scaled to 4 x 2
        // and the probe coordinates would no longer name the file's own pixels.
        params.uWidth = params.uHeight = SIZE_DEFAULT_NONPOW2;
        Texture* pTexture = nullptr;
        ASSERT_EQ(Load(c.file, &pTexture, params), RESULT_OK) << c.pszWhat;
        EXPECT_EQ(Pixel(pTexture, 0, c.uProbeX, c.uProbeY), c.uArgb) << c.pszWhat;
        pTexture->Release();
    }
}

// JPEG is lossy: a flat picture comes back within a few steps of its colour.
TEST_F(ImageLoaderTest, JpegGivesSizeFormatAndNearPixels)
{
    std::vector<u8> rgb;
    for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {200, 20, 30});
    // 16 and 8 are already powers of two, so the default load does not scale and any difference in
    // colour comes from the JPEG coding alone.
    const std::vector<u8> file = WriteJpeg(16, 8, rgb);
    ImageInfo info{};
    ASSERT_EQ(ReadImageInfo(file.data(), file.size(), &info), RESULT_OK);
    EXPECT_EQ(info.eImageFileFormat, IMAGE_FILE_JPG);
    EXPECT_EQ(info.eFormat, FMT_R8G8B8);
    EXPECT_EQ(info.uWidth, 16u);
    EXPECT_EQ(info.uHeight, 8u);
    Texture* pTexture = nullptr;
    ASSERT_EQ(Load(file, &pTexture), RESULT_OK);
    const u32 uArgb = Pixel(pTexture, 0, 9, 5);
    pTexture->Release();
    const int aWant[3] = {200, 20, 30};
    for (int c = 0; c < 3; ++c) {
        // Red, green and blue sit at bits 16, 8 and 0, so channel c is brought down by 16 - 8 * c
        // bits.
        const int iGot = static_cast<int>((uArgb >> (16 - 8 * c)) & 0xFF);
        EXPECT_NEAR(iGot, aWant[c], 4) << "channel " << c;
    }
    // Cut inside its scan: refused.
    const std::vector<u8> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    // The size and format come early in the file and survive the cut, yet reading the info must
    // still fail: a truncated JPEG is reported as bad data before anyone tries to load it.
    EXPECT_EQ(ReadImageInfo(cut.data(), cut.size(), &info), RESULT_INVALID_DATA);
}

TEST_F(ImageLoaderTest, SizesRoundUpToPowersOfTwoAndMissingLevelsAreBuilt)
{
    Texture* pTexture = nullptr;
    // Width 3 rounds up to 4, while height 2 is a power of two already and stays.
    ASSERT_EQ(Load(WritePng(3, 2, 4, kRgba), &pTexture), RESULT_OK);
    SurfaceDesc desc;
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.uWidth, 4u);
    EXPECT_EQ(desc.uHeight, 2u);
    EXPECT_EQ(pTexture->GetLevelCount(), 1u) << "the file's one level";
    pTexture->Release();

    // A 2 x 2 of four colours with the whole chain: the 1 x 1 level is their average.
    const std::vector<u8> quad = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureLoadParams params;
    // Zero asks for the whole chain down to 1 x 1, where the default keeps only the levels the
    // file has. For 2 x 2 that makes two levels.
    params.uMipLevels = 0;
    ASSERT_EQ(Load(WritePng(2, 2, 4, quad), &pTexture, params), RESULT_OK);
    ASSERT_EQ(pTexture->GetLevelCount(), 2u);
    // Red, green, blue and white give each channel two values of 255 and two of 0. The average is
    // 510 / 4 = 127.5, which must round up to 128, or 0x80.
    EXPECT_EQ(Pixel(pTexture, 1, 0, 0), 0xFF808080u);
    pTexture->Release();

    // A DDS of 8 x 8 asked for at 4 x 4 keeps the format and scales the blocks.
    params = TextureLoadParams();
    // A 4 x 4 texture has room for three levels: 4 x 4, 2 x 2 and 1 x 1.
    params.uWidth = params.uHeight = 4;
    ASSERT_EQ(Load(Dxt1WithMips(), &pTexture, params), RESULT_OK);
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.uWidth, 4u);
    EXPECT_EQ(desc.eFormat, FMT_DXT1);
    EXPECT_EQ(pTexture->GetLevelCount(), 3u) << "the file's four levels cut to the chain of 4 x 4";
    pTexture->Release();
}

TEST_F(ImageLoaderTest, FormatPoolAndColourKeyAreApplied)
{
    const std::vector<u8> grey = {0, 64, 128, 255};
    TextureLoadParams params;
    // The requested format decides what the texture stores, while the returned info goes on
    // describing the file. The grey value 64 has to spread to all three colour channels with full
    // alpha.
    params.eFormat = FMT_A8R8G8B8;
    params.ePool = POOL_SYSTEM_MEM;
    params.uMipLevels = 1;
    Texture* pTexture = nullptr;
    ImageInfo info{};
    ASSERT_EQ(Load(WriteTga(2, 2, 1, grey), &pTexture, params, &info), RESULT_OK);
    EXPECT_EQ(info.eFormat, FMT_L8) << "the file's own format is reported";
    SurfaceDesc desc;
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.eFormat, FMT_A8R8G8B8);
    EXPECT_EQ(desc.ePool, POOL_SYSTEM_MEM);
    EXPECT_EQ(Pixel(pTexture, 0, 1, 0), 0xFF404040u);
    pTexture->Release();

    params = TextureLoadParams();
    // The key is compared as ARGB, alpha included. The magenta texel at (2, 1) turns into 0,
    // transparent black, while the opaque black one beside it must stay untouched.
    params.uColorKey = 0xFFFF00FFu;  // magenta
    // Takes the file's 3 x 2 size as it is, so that no scaling blends the keyed texel with its
    // neighbours or moves the probes.
    params.uWidth = params.uHeight = SIZE_FROM_FILE;
    ASSERT_EQ(Load(WritePng(3, 2, 4, kRgba), &pTexture, params), RESULT_OK);
    EXPECT_EQ(Pixel(pTexture, 0, 2, 1), 0u);
    EXPECT_EQ(Pixel(pTexture, 0, 1, 1), 0xFF000000u);
    pTexture->Release();

    // Default pool without dynamic usage goes through a system-memory copy.
    params = TextureLoadParams();
    params.ePool = POOL_DEFAULT;
    ASSERT_EQ(Load(Dxt1WithMips(), &pTexture, params), RESULT_OK);
    // The counts are taken while the texture is still held: one object in the default pool and no
    // system-memory helper left over.
    EXPECT_EQ(m_pChecked->CountHeldObjects(POOL_SYSTEM_MEM), 0u) << "the copy is gone";
    EXPECT_EQ(m_pChecked->CountHeldObjects(POOL_DEFAULT), 1u);
    pTexture->Release();
}

TEST_F(ImageLoaderTest, UnreadableImagesAreRefused)
{
    struct Case {
        std::vector<u8> file;
        const char* pszWhat;
    };
    std::vector<u8> png = WritePng(3, 2, 4, kRgba);
    std::vector<u8> tga = WriteTga(3, 2, 4, kRgba);
    std::vector<u8> rle = WriteTga(3, 2, 4, kRgba, true);
    std::vector<u8> bmp = WriteBmp(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    std::vector<u8> dds = Dxt1WithMips();
    std::vector<u8> badPngCrcless = png;
    // A PNG has 8 signature bytes, then 4 of length and 4 of chunk type, so the width starts at
    // byte 16. It is stored high byte first, which puts the 3 in byte 19.
    badPngCrcless[16 + 3] = 0;  // IHDR width becomes 0
    // The cuts fall in different places: the last byte of a PNG belongs to its closing chunk, 40
    // bytes end soon after the 33 of signature and IHDR, and 100 bytes end inside the 128-byte DDS
    // header. The five-level file is whole, but an 8 x 8 picture can have only four levels.
    const Case cases[] = {
        {std::vector<u8>(png.begin(), png.end() - 1), "PNG one byte short"},
        {std::vector<u8>(png.begin(), png.begin() + 40), "PNG without its data"},
        {std::vector<u8>(tga.begin(), tga.end() - 1), "TGA one byte short"},
        {std::vector<u8>(rle.begin(), rle.end() - 1), "run-length TGA one byte short"},
        {std::vector<u8>(bmp.begin(), bmp.end() - 1), "BMP one byte short"},
        {std::vector<u8>(dds.begin(), dds.end() - 1), "DDS last level one byte short"},
        {std::vector<u8>(dds.begin(), dds.begin() + 100), "DDS header cut"},
        {Dxt1WithMips(5), "DDS claiming five levels of an 8 x 8"},
        {badPngCrcless, "PNG of width 0"},
        {{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 0, 0, 0, 0, 0, 0}, "no known kind"},
    };
    for (const Case& c : cases) {
        // Starts from a non-null pointer that is never followed, so the null check below passes
        // only if the loader itself clears the output on failure.
        Texture* pTexture = reinterpret_cast<Texture*>(this);
        EXPECT_EQ(Load(c.file, &pTexture), RESULT_INVALID_DATA) << c.pszWhat;
        EXPECT_EQ(pTexture, nullptr) << c.pszWhat;
    }
    // Managed is the pool these loads would have used, so a texture created before the damage was
    // noticed would be counted here.
    EXPECT_EQ(m_pChecked->CountHeldObjects(POOL_MANAGED), 0u) << "nothing left behind";
    Texture* pTexture = nullptr;
    // A null source is a caller's mistake and has its own result, distinct from the one for
    // unreadable bytes.
    EXPECT_EQ(CreateTextureFromMemory(m_pDevice, nullptr, 10, TextureLoadParams(), &pTexture), RESULT_INVALID_CALL);
}

TEST_F(ImageLoaderTest, FittedTexturesTakeWhatTheDeviceOffers)
{
    Texture* pTexture = nullptr;
    // A size of 0 x 0 asks for the default, which comes out as 256. This device accepts FMT_R8G8B8
    // as a render target, so the format is kept.
    ASSERT_EQ(CreateFittedTexture(m_pDevice, 0, 0, 1, USAGE_RENDER_TARGET, FMT_R8G8B8, POOL_DEFAULT, &pTexture),
              RESULT_OK);
    SurfaceDesc desc;
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.uWidth, 256u);
    EXPECT_EQ(desc.eFormat, FMT_R8G8B8);
    pTexture->Release();
    // Here the format is the part that gives way: the call still succeeds and returns a format the
    // device can draw to, so callers must read the description back.
    ASSERT_EQ(CreateFittedTexture(m_pDevice, 16, 16, 1, USAGE_RENDER_TARGET, FMT_L8, POOL_DEFAULT, &pTexture),
              RESULT_OK);
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.eFormat, FMT_A8R8G8B8) << "L8 cannot be a target here";
    pTexture->Release();
}

// Needs no device, since only ReadImageInfo is called. The bytes carry no quantisation or Huffman
// tables, so success once the end marker is added shows that reading the info does not depend on
// decodable pixels.
TEST(ImageFiles, JpegWithoutItsEndMarkerIsRefused)
{
    // Start of image, a baseline frame header of 16 x 8 with three components, a scan header.
    std::vector<u8> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x10, 0x03,
                            0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00,
                            0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00,
                            0x12, 0x34};
    ImageInfo info{};
    EXPECT_EQ(ReadImageInfo(jpeg.data(), jpeg.size(), &info), RESULT_INVALID_DATA);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    ASSERT_EQ(ReadImageInfo(jpeg.data(), jpeg.size(), &info), RESULT_OK);
    EXPECT_EQ(info.eImageFileFormat, IMAGE_FILE_JPG);
    EXPECT_EQ(info.uWidth, 16u);
    EXPECT_EQ(info.uHeight, 8u);
    EXPECT_EQ(info.eFormat, FMT_R8G8B8);
    // Byte 4 is the high byte of the frame segment's length, turning 0x0011, or 17, into 0x7F11,
    // or 32529, in a file of 39 bytes. The end marker is still there, so the length alone must
    // cause the refusal.
    jpeg[4] = 0x7F;  // a frame segment running past the end
    EXPECT_EQ(ReadImageInfo(jpeg.data(), jpeg.size(), &info), RESULT_INVALID_DATA);
}

// The levels built without a device are the ones the loader writes into the
// texture, whether scaled, keyed, built from the level above or encoded to
// blocks.
TEST_F(ImageLoaderTest, BuiltLevelsAreTheOnesTheLoaderWrites)
{
    // A 12 x 8 gradient whose largest values are 220, 210 and 180, so no channel wraps at 256.
    // Neighbouring pixels differ, which makes a change in filtering or block encoding visible in
    // the bytes.
    std::vector<u8> opaque(12 * 8 * 4);
    for (u32 i = 0; i < 12 * 8; ++i) {
        const u32 x = i % 12, y = i / 12;
        opaque[i * 4 + 0] = static_cast<u8>(x * 20);
        opaque[i * 4 + 1] = static_cast<u8>(y * 30);
        opaque[i * 4 + 2] = static_cast<u8>((x + y) * 10);
        opaque[i * 4 + 3] = 255;
    }
    TextureLoadParams linear;
    linear.uFilter = IMAGE_FILTER_LINEAR;
    linear.uMipFilter = IMAGE_FILTER_NONE;
    TextureLoadParams chain;
    chain.uMipLevels = 0;
    // Copied from linear, so the key is the only thing that differs from the plain scaled case.
    TextureLoadParams keyed = linear;
    keyed.uColorKey = 0xFFFF00FFu;  // magenta
    struct Case {
        const char* pszWhat;
        std::vector<u8> file;
        TextureLoadParams params;
        u32 uWidth, uHeight, uLevels;
        Format eFormat;
    };
    // The expected sizes are those after scaling: 3 x 2 becomes 4 x 2 and 12 x 8 becomes 16 x 8. A
    // whole chain from 4 x 2 has three levels: 4 x 2, 2 x 1 and 1 x 1.
    const Case cases[] = {
        {"3 x 2 PNG scaled up", WritePng(3, 2, 4, kRgba), linear, 4, 2, 1, FMT_A8R8G8B8},
        {"12 x 8 DXT1 scaled up and encoded again", WriteDds(FMT_DXT1, 12, 8, {EncodeDxt1(12, 8, opaque)}), linear, 16, 8,
         1, FMT_DXT1},
        {"3 x 2 PNG with its chain built", WritePng(3, 2, 4, kRgba), chain, 4, 2, 3, FMT_A8R8G8B8},
        {"3 x 2 PNG keyed", WritePng(3, 2, 4, kRgba), keyed, 4, 2, 1, FMT_A8R8G8B8},
        {"8 x 8 DXT1 with its levels as they are", Dxt1WithMips(), linear, 8, 8, 4, FMT_DXT1},
    };
    for (const Case& c : cases) {
        DecodedImage built;
        ASSERT_EQ(BuildTextureImage(c.file.data(), c.file.size(), c.params, &built), RESULT_OK) << c.pszWhat;
        // Unlike the info that Load returns, this one describes the finished image, so a 3 x 2
        // file reports a width of 4 here.
        EXPECT_EQ(built.info.uWidth, c.uWidth) << c.pszWhat;
        EXPECT_EQ(built.info.uHeight, c.uHeight) << c.pszWhat;
        EXPECT_EQ(built.info.eFormat, c.eFormat) << c.pszWhat;
        ASSERT_EQ(built.info.uMipLevels, c.uLevels) << c.pszWhat;
        ASSERT_EQ(built.levels.size(), c.uLevels) << c.pszWhat;
        Texture* pTexture = nullptr;
        ASSERT_EQ(Load(c.file, &pTexture, c.params), RESULT_OK) << c.pszWhat;
        ASSERT_EQ(pTexture->GetLevelCount(), c.uLevels) << c.pszWhat;
        for (u32 i = 0; i < c.uLevels; ++i) {
            SurfaceDesc desc;
            pTexture->GetLevelDesc(i, &desc);
            const ImageLevel& level = built.levels[i];
            EXPECT_EQ(level.uWidth, desc.uWidth) << c.pszWhat << ", level " << i;
            EXPECT_EQ(level.uHeight, desc.uHeight) << c.pszWhat << ", level " << i;
            LockedRect locked;
            ASSERT_EQ(pTexture->LockRect(i, &locked, nullptr, LOCK_READ_ONLY), RESULT_OK);
            // For DXT1 a row is a row of blocks, so a level 8 texels high has two rows.
            const u32 uRows = FormatRowCount(c.eFormat, desc.uHeight);
            // The built levels are packed without gaps, which the row comparison below relies on
            // for its offsets.
            ASSERT_EQ(level.bytes.size(), static_cast<size_t>(uRows) * level.uPitch) << c.pszWhat;
            for (u32 y = 0; y < uRows; ++y) {
                // The texture's pitch may be wider than the built level's, so each side steps by
                // its own pitch and only the level's own bytes are compared, not any padding.
                EXPECT_EQ(std::memcmp(static_cast<const u8*>(locked.pBits) + static_cast<size_t>(y) * locked.iPitch,
                                      level.bytes.data() + static_cast<size_t>(y) * level.uPitch, level.uPitch),
                          0)
                    << c.pszWhat << ", level " << i << ", row " << y;
            }
            pTexture->UnlockRect(i);
        }
        pTexture->Release();
    }

    // Unreadable files and missing arguments leave the image as it was.
    DecodedImage kept;
    // A marker value: if it is still 7 after the refused calls, the output was not touched.
    kept.info.uWidth = 7;
    const std::vector<u8> cut = WritePng(3, 2, 4, kRgba);
    EXPECT_EQ(BuildTextureImage(cut.data(), cut.size() - 1, linear, &kept), RESULT_INVALID_DATA);
    EXPECT_EQ(BuildTextureImage(nullptr, 10, linear, &kept), RESULT_INVALID_CALL);
    EXPECT_EQ(BuildTextureImage(cut.data(), cut.size(), linear, nullptr), RESULT_INVALID_CALL);
    EXPECT_EQ(kept.info.uWidth, 7u);
    EXPECT_TRUE(kept.levels.empty());
}
