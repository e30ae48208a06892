// Texture sets: bundles loaded in memory, render targets, empty sets with
// linked entries, entry-level targets and the bundle checks.
#include "texture_fixture.h"

#include "graphics/ctexture.h"
#include "tools/texture_bundle_writer.h"

namespace {

// Takes texture sets through their life: made from a bundle, as a render target or as an empty set
// of links, then read, refused or captured into, and released. Tests get a set from Set, which
// runs Init on one of three slots, and then call one of the making methods, which succeed only on
// a set that is not ready. Entries are read through GetEntry, which follows links, or raw through
// GetEntries. TearDown releases all the slots before the base fixture counts what the device still
// holds, so the order of the two steps matters.
class TextureSetTest : public TextureTest {
protected:
    void TearDown() override
    {
        for (CTexture& t : m_sets) t.Release();
        TextureTest::TearDown();
    }
    // Init runs at every call, so a slot is asked for only while it holds nothing. To reach a
    // loaded set again, the tests keep the reference.
    CTexture& Set(s32 i)
    {
        m_sets[i].Init();
        return m_sets[i];
    }
    // Three slots are enough for a link of a link: source, first link, second link.
    CTexture m_sets[3];
};

TEST_F(TextureSetTest, BundlesLoadOneTexturePerImageWithTheFilesFormats)
{
    const std::vector<u8> two = WriteTextureBundle({Png(8, 8), Dds(8, 8, false)});
    // The mip chain of the 16 x 8 picture has two levels, 16 x 8 and 8 x 4; the next would be 4 x
    // 2, too low for a whole block, and Dds stops there.
    const std::vector<u8> three = WriteTextureBundle({Dds(16, 8, true), Png(3, 5), Png(4, 4, 9)});

    CTexture& a = Set(0);
    ASSERT_EQ(a.LoadInMemory(two.data(), two.size(), "two"), 2);
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetState(), TEXTURE_STATE_READY);
    EXPECT_STREQ(a.GetName(), "two");
    EXPECT_FALSE(a.IsRenderTarget());
    EXPECT_EQ(a.GetEntry(0)->iFormat, s32(plat::FMT_A8R8G8B8));
    EXPECT_EQ(a.GetEntry(1)->iFormat, s32(plat::FMT_DXT1));

    CTexture& b = Set(1);
    ASSERT_EQ(b.LoadInMemory(three.data(), three.size(), nullptr), 3);
    EXPECT_EQ(b.GetCount(), 3);
    // A null name is stored as an empty string, so GetName can be compared without a null test.
    EXPECT_STREQ(b.GetName(), "");
    for (s32 i = 0; i < 3; ++i) {
        const TextureEntry* e = b.GetEntry(i);
        ASSERT_NE(e, nullptr);
        // A loaded entry resolves to itself; only linked entries point elsewhere.
        EXPECT_EQ(e->pResolved, e) << i;
        EXPECT_NE(e->pTexture, nullptr) << i;
        EXPECT_NE(e->pSurface, nullptr) << i;
        EXPECT_EQ(e->uKind, TEX_KIND_IMAGE) << i;
        EXPECT_EQ(e->iAddressU, TEX_ADDRESS_WRAP) << i;
        EXPECT_EQ(e->iAddressV, TEX_ADDRESS_WRAP) << i;
        EXPECT_EQ(e->iMagFilter, TEX_FILTER_LINEAR) << i;
        EXPECT_EQ(e->iMinFilter, TEX_FILTER_LINEAR) << i;
        EXPECT_EQ(e->pTexture->GetPool(), plat::POOL_MANAGED) << i;
    }
    // A mipmapped image filters between levels, a one-level image does not.
    EXPECT_EQ(b.GetEntry(0)->iMipFilter, TEX_FILTER_LINEAR);
    EXPECT_EQ(b.GetEntry(1)->iMipFilter, TEX_FILTER_NONE);
    // Sizes are rounded up to powers of two.
    EXPECT_EQ(b.GetWidth(0), 16);
    EXPECT_EQ(b.GetHeight(0), 8);
    // Each side is rounded on its own: 3 x 5 becomes 4 x 8, not a square.
    EXPECT_EQ(b.GetWidth(1), 4);
    EXPECT_EQ(b.GetHeight(1), 8);
    // Image entries are made again from the bundle bytes: word A is the image, word B its size.
    TextureBundleImage images[3];
    // The bundle is read a second time to learn where its images lie. The creation word must hold
    // that very address, so the set refers to the caller's bytes and does not keep a copy.
    ASSERT_EQ(ReadTextureBundle(three.data(), three.size(), images), 3);
    EXPECT_EQ(b.GetEntry(2)->uCreateA, reinterpret_cast<uintptr_t>(images[2].pData));
    EXPECT_EQ(b.GetEntry(2)->uCreateB, images[2].uSize);
}

TEST_F(TextureSetTest, AReadySetRefusesEveryMakingUntilReleased)
{
    const std::vector<u8> bundle = WriteTextureBundle({Png(4, 4)});
    CTexture& t = Set(0);
    ASSERT_EQ(t.LoadInMemory(bundle.data(), bundle.size(), "first"), 1);
    TextureEntry* pBefore = t.GetEntry(0);
    // A second making must fail without touching what is there. The entry pointer and the name are
    // compared afterwards to show that neither was replaced.
    EXPECT_EQ(t.LoadInMemory(bundle.data(), bundle.size(), "second"), -1);
    EXPECT_EQ(t.CreateRenderTarget(64, 64, "x", 1, 0, 1), -1);
    EXPECT_EQ(t.CreateEmpty("x", 2), -1);
    EXPECT_EQ(t.GetEntry(0), pBefore);
    EXPECT_STREQ(t.GetName(), "first");

    t.Release();
    EXPECT_EQ(t.GetState(), TEXTURE_STATE_EMPTY);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.GetFormatIndex(), -1);
    // Release alone makes the set usable again; no new Init is needed.
    EXPECT_EQ(t.LoadInMemory(bundle.data(), bundle.size(), "second"), 1);
}

TEST_F(TextureSetTest, AnImageTheDeviceCannotReadLeavesOnlyItsEntryEmpty)
{
    const std::vector<u8> bundle = WriteTextureBundle({Png(4, 4), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'}, Png(2, 2)});
    CTexture& t = Set(0);
    // The result counts the images of the bundle and not the textures made, so it is 3 although
    // one image is unreadable.
    ASSERT_EQ(t.LoadInMemory(bundle.data(), bundle.size(), nullptr), 3);
    EXPECT_NE(t.GetEntry(0)->pTexture, nullptr);
    EXPECT_EQ(t.GetEntry(1)->pTexture, nullptr);
    EXPECT_EQ(t.GetEntry(1)->uKind, TEX_KIND_NONE);
    EXPECT_EQ(t.GetEntry(1)->iMipFilter, TEX_FILTER_LINEAR);
    // The failed entry still resolves to itself, so GetEntry returns it and not null. Callers have
    // to look at pTexture, or at a width of 0, to notice that there is no picture.
    EXPECT_EQ(t.GetEntry(1)->pResolved, t.GetEntry(1));
    EXPECT_EQ(t.GetWidth(1), 0);
    EXPECT_NE(t.GetEntry(2)->pTexture, nullptr);
}

// Each case spoils one header word or cuts the end off a valid bundle. The reader and the set must
// both refuse it, and the set must stay empty instead of keeping the images that were still
// intact.
TEST_F(TextureSetTest, DamagedBundlesAreRefusedWhole)
{
    const std::vector<u8> good = WriteTextureBundle({Png(4, 4), Png(2, 2)});
    // The second image's offset, put together from little-endian bytes. The header is the data
    // offset at 0, the count at 4, the data end at 8, and one offset per image from 12 on, so the
    // second lies at 16.
    const u32 uSecond = u32(good[16]) | u32(good[17]) << 8 | u32(good[18]) << 16 | u32(good[19]) << 24;
    struct Case {
        const char* pszWhat;
        size_t uAt;  // word to overwrite (SIZE_MAX: none)
        u32 uValue;
        size_t uCut;  // bytes to drop from the end
    };
    // The count 0x40000000 is chosen because four bytes per offset make 2^32, which is 0 in 32
    // bits: a table size worked out in 32 bits would seem to fit. For the short header, dropping
    // all but 10 bytes leaves less than the three fixed words.
    const Case cases[] = {
        {"no images", 4, 0, 0},
        {"count past the offset table", 4, 0x40000000u, 0},
        {"count beyond 32 bits of entries", 4, 0xFFFFFFFFu, 0},
        {"data offset past the end", 0, 0x7FFFFFF0u, 0},
        {"data end past the bytes", 8, 0x10000u, 0},
        {"offsets not ascending", 12, uSecond + 1, 0},
        {"an image past the data end", 16, 0xFFFF0000u, 0},
        {"header cut short", SIZE_MAX, 0, good.size() - 10},
        {"images cut short", SIZE_MAX, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<u8> bundle = good;
        if (c.uAt != SIZE_MAX) {
            // Writes the value lowest byte first, as the header stores it: 0x10000 becomes 00 00
            // 01 00.
            for (u32 i = 0; i < 4; ++i) bundle[c.uAt + i] = u8(c.uValue >> (8 * i));
        }
        bundle.resize(bundle.size() - c.uCut);
        EXPECT_EQ(ReadTextureBundle(bundle.data(), bundle.size(), nullptr), -1) << c.pszWhat;
        CTexture& t = Set(0);
        EXPECT_EQ(t.LoadInMemory(bundle.data(), bundle.size(), "bad"), -1) << c.pszWhat;
        EXPECT_EQ(t.GetState(), TEXTURE_STATE_EMPTY) << c.pszWhat;
        EXPECT_EQ(t.GetEntries(), nullptr) << c.pszWhat;
    }
    EXPECT_EQ(ReadTextureBundle(nullptr, 0, nullptr), -1);
    // SetUp emptied the recovery lists, so an entry found here would come from one of the refused
    // loads.
    EXPECT_TRUE(GetRecoverResourceManager().GetEntries().empty());
}

TEST_F(TextureSetTest, TheLastImageRunsToTheDataEnd)
{
    // One image followed by bytes past the data end that belong to nothing.
    const std::vector<u8> png = Png(4, 4);
    std::vector<u8> bundle = WriteTextureBundle({png});
    // The last image has no following offset to end it, so its end is the header's data end. If
    // the reader took the end of the buffer, the size would come out 32 bytes too large.
    bundle.resize(bundle.size() + 32, 0xEE);
    TextureBundleImage image;
    ASSERT_EQ(ReadTextureBundle(bundle.data(), bundle.size(), &image), 1);
    EXPECT_EQ(image.uSize, png.size());
    // With one image the header is three words and one offset, 16 bytes, and the picture follows
    // directly.
    EXPECT_EQ(image.pData, bundle.data() + 16);
    CTexture& t = Set(0);
    EXPECT_EQ(t.LoadInMemory(bundle.data(), bundle.size(), nullptr), 1);
    EXPECT_EQ(t.GetWidth(0), 4);
}

TEST_F(TextureSetTest, RenderTargetsAreMadeAtTheGivenSizeInTheFormatOfTheIndex)
{
    // The first two fields go into the call, the last two are expected from it. Either the
    // no-alpha flag or format index 1 gives the format without alpha, and both are recorded as
    // index 1.
    struct Case {
        u8 bNoAlpha;
        s32 iFormatIndex;
        s32 iFormat;
        s32 iRecorded;
    };
    const Case cases[] = {
        {1, 0, TEX_FORMAT_R8G8B8, 1},
        {0, 0, TEX_FORMAT_A8R8G8B8, 0},
        {0, 1, TEX_FORMAT_R8G8B8, 1},
    };
    for (const Case& c : cases) {
        CTexture& t = Set(0);
        ASSERT_EQ(t.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "BlurTex", c.bNoAlpha, c.iFormatIndex, 1), 1);
        EXPECT_TRUE(t.IsRenderTarget());
        EXPECT_EQ(t.GetFormatIndex(), c.iRecorded);
        const TextureEntry* e = t.GetEntry(0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->iFormat, c.iFormat);
        EXPECT_EQ(e->uKind, TEX_KIND_TARGET);
        // For a colour target, creation word A holds the height.
        EXPECT_EQ(e->uCreateA, 720u);
        EXPECT_NE(e->pSurface, nullptr);
        EXPECT_EQ(e->pTexture->GetPool(), plat::POOL_DEFAULT);
        EXPECT_EQ(t.GetWidth(0), 1280);
        EXPECT_EQ(t.GetHeight(0), 720);
        EXPECT_EQ(e->iAddressU, TEX_ADDRESS_WRAP);
        EXPECT_EQ(e->iMipFilter, TEX_FILTER_NONE);
        // The next round takes the same slot through Init, so the target has to be given back
        // first.
        t.Release();
    }
    // A fixed-size target with two entries.
    CTexture& t = Set(1);
    // The result is 1 for success and not the number of entries, which is 2 here. Unlike loaded
    // images, targets keep their exact size: 85 x 285 is not rounded up.
    ASSERT_EQ(t.CreateRenderTarget(85, 285, "UI3", 0, 0, 2), 1);
    EXPECT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetWidth(1), 85);
    EXPECT_EQ(t.GetHeight(1), 285);
}

TEST_F(TextureSetTest, EmptySetsResolveThroughTheirLinks)
{
    const std::vector<u8> bundle = WriteTextureBundle({Png(4, 4), Png(8, 2)});
    CTexture& source = Set(0);
    ASSERT_EQ(source.LoadInMemory(bundle.data(), bundle.size(), nullptr), 2);
    CTexture& menu = Set(1);
    ASSERT_EQ(menu.CreateEmpty("config_ui character", 3), 1);
    ASSERT_EQ(menu.GetCount(), 3);
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.GetEntry(i), nullptr) << "unlinked entries resolve to nothing";
        // GetEntry gives null for an unlinked entry, so its own fields are read from the raw
        // array. Empty entries start with clamped addressing, where loaded images wrap.
        const TextureEntry& e = menu.GetEntries()[i];
        EXPECT_EQ(e.uKind, TEX_KIND_NONE);
        EXPECT_EQ(e.iAddressU, TEX_ADDRESS_CLAMP);
        EXPECT_EQ(e.iMipFilter, TEX_FILTER_NONE);
    }

    // The arguments are the source set, the index in it, and the index in this set: entry 0 of the
    // menu now shows the 8 x 2 picture.
    EXPECT_EQ(menu.LinkEntry(&source, 1, 0), 1);
    EXPECT_EQ(menu.GetEntry(0), source.GetEntry(1));
    EXPECT_EQ(menu.GetWidth(0), 8);
    EXPECT_EQ(menu.GetHeight(0), 2);
    // A link of a link reads through to the loaded entry.
    CTexture& second = Set(2);
    ASSERT_EQ(second.CreateEmpty("config_ui reso", 1), 1);
    EXPECT_EQ(second.LinkEntry(&menu, 0, 0), 1);
    EXPECT_EQ(second.GetEntry(0), source.GetEntry(1));
    // Sampler codes set through a link land on the source entry.
    second.SetAddressU(0, TEX_ADDRESS_MIRROR);
    second.SetMinFilter(0, TEX_FILTER_POINT);
    // A link holds no sampler codes of its own for the picture, so a change through one link is
    // seen by every other link to the same entry.
    EXPECT_EQ(source.GetEntry(1)->iAddressU, TEX_ADDRESS_MIRROR);
    EXPECT_EQ(source.GetEntry(1)->iMinFilter, TEX_FILTER_POINT);

    EXPECT_EQ(menu.LinkEntry(&source, 2, 1), 1) << "a source outside the other set links to nothing";
    EXPECT_EQ(menu.GetEntry(1), nullptr);
    EXPECT_EQ(menu.LinkEntry(&source, -1, 1), 1);
    EXPECT_EQ(menu.GetEntry(1), nullptr);
    // A missing source set or a target index outside this set is an error, whereas a source index
    // outside the other set still counts as a successful call.
    EXPECT_EQ(menu.LinkEntry(nullptr, 0, 1), -1);
    EXPECT_EQ(menu.LinkEntry(&source, 0, 3), -1);
    EXPECT_EQ(menu.SetEntry(source.GetEntry(0), 2), 1);
    EXPECT_EQ(menu.GetEntry(2), source.GetEntry(0));
    EXPECT_EQ(menu.SetEntry(nullptr, 2), -1);
    EXPECT_EQ(menu.SetEntry(source.GetEntry(0), -1), -1);
    EXPECT_EQ(menu.GetEntry(-1), nullptr);
    EXPECT_EQ(menu.GetEntry(3), nullptr);
    menu.SetMagFilter(7, TEX_FILTER_NONE);  // outside: nothing

    second.Release();
    CTexture& none = second;
    // A set without entries is still a ready one, and since no index lies inside it, each link is
    // refused.
    ASSERT_EQ(none.CreateEmpty("x", 0), 1);
    EXPECT_EQ(none.GetState(), TEXTURE_STATE_READY);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.LinkEntry(&source, 0, 0), -1);
    EXPECT_EQ(none.SetEntry(source.GetEntry(0), 0), -1);
}

TEST_F(TextureSetTest, EntryTargetsKeepTheirSizesInTheCreationWords)
{
    // These entries belong to no set, so TearDown does not release them; the test has to do it
    // itself at the end.
    TextureEntry color, depth, bad;
    ASSERT_TRUE(color.CreateRenderTarget(320, 200, 0));
    EXPECT_EQ(color.uKind, TEX_KIND_TARGET);
    EXPECT_EQ(color.uCreateA, 200u);
    EXPECT_EQ(color.iFormat, TEX_FORMAT_A8R8G8B8);
    ASSERT_TRUE(depth.CreateDepthTarget(320, 200));
    EXPECT_EQ(depth.uKind, TEX_KIND_DEPTH);
    // A depth target keeps its width in word A and its height in word B, unlike the colour target
    // above, which has its height in word A.
    EXPECT_EQ(depth.uCreateA, 320u);
    EXPECT_EQ(depth.uCreateB, 200u);
    EXPECT_EQ(depth.iFormat, TEX_FORMAT_D24S8);
    s32 iWidth = -1, iHeight = -1;
    EXPECT_TRUE(depth.GetSize(&iWidth, &iHeight));
    EXPECT_EQ(iWidth, 320);
    EXPECT_EQ(iHeight, 200);

    EXPECT_FALSE(bad.CreateRenderTarget(16, 16, 7));
    EXPECT_EQ(bad.pTexture, nullptr);
    EXPECT_EQ(bad.uKind, TEX_KIND_NONE);
    // Set to -1 again to show that a failing GetSize still writes zeros and does not leave the old
    // values.
    iWidth = iHeight = -1;
    EXPECT_FALSE(bad.GetSize(&iWidth, &iHeight));
    EXPECT_EQ(iWidth, 0);
    EXPECT_EQ(iHeight, 0);
    EXPECT_FALSE(bad.GetSize(nullptr, nullptr));

    // Makes the device refuse the next allocation. The kind must stay NONE after that, or the
    // entry would claim a target it does not have.
    Checked()->FailNextAllocations(1);
    EXPECT_FALSE(bad.CreateDepthTarget(64, 64));
    EXPECT_EQ(bad.uKind, TEX_KIND_NONE);
    EXPECT_FALSE(bad.LoadFromMemory(nullptr, 0));

    // An entry that already holds a texture is not loaded over.
    const std::vector<u8> png = Png(2, 2);
    EXPECT_FALSE(color.LoadFromMemory(png.data(), u32(png.size())));
    EXPECT_EQ(color.uKind, TEX_KIND_TARGET);
    color.ReleaseTexture();
    depth.ReleaseTexture();
    EXPECT_EQ(color.pTexture, nullptr);
    EXPECT_EQ(color.pSurface, nullptr);
}

TEST_F(TextureSetTest, CaptureDrawsTheSceneIntoTheEntryAndPutsTheFrameBack)
{
    TextureEntry offscreen;
    ASSERT_TRUE(offscreen.CreateRenderTarget(1280, 720, 0));
    // This entry is in no set, so it is made to resolve to itself by hand before the draw host
    // hands it out as the offscreen picture.
    offscreen.pResolved = &offscreen;
    s_pOffscreen = &offscreen;
    s_bBound = true;
    // The pass mode and the render mode are set to values that can be recognised afterwards, since
    // the capture draws with its own state and must put these back.
    SetRenderPassMode(2);
    SetRenderMode(RENDER_MODE_ADD);

    CTexture& t = Set(0);
    ASSERT_EQ(t.CreateRenderTarget(1280, 720, "m_cScreenTex", 1, 0, 1), 1);
    ASSERT_EQ(t.CaptureScreen(0), 1);
    const std::vector<plat::DrawRecord> draws = Draws();
    // One draw of two triangles, a single quad, copies the offscreen picture into the entry. The
    // serials tell which surface was the target and which texture was read.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].Ok()) << draws[0].pszError;
    EXPECT_EQ(draws[0].auRenderTargets[0], SerialOf(t.GetEntry(0)->pSurface));
    // SerialOf gives 0 for null, so 0 means that no depth surface was bound.
    EXPECT_EQ(draws[0].uDepthStencil, 0u);
    EXPECT_EQ(draws[0].Texture(0), SerialOf(offscreen.pTexture));
    EXPECT_EQ(draws[0].RenderState(plat::RS_ALPHA_TEST_ENABLE), 0u);
    EXPECT_EQ(draws[0].RenderState(plat::RS_ALPHA_FUNC), u32(plat::CMP_GREATER));
    EXPECT_EQ(draws[0].uPrimitiveCount, 2u);
    EXPECT_EQ(GetRenderPassMode(), 2);
    EXPECT_EQ(GetRenderMode(), RENDER_MODE_ADD);
    // The host's rebind callback counts its calls and marks the target as bound again, so both
    // values show that the capture went through it.
    EXPECT_EQ(s_iRebinds, 1);
    EXPECT_TRUE(s_bBound);

    // Not bound before: left unbound. Outside the set or without a surface: refused.
    s_bBound = false;
    EXPECT_EQ(t.CaptureScreen(0), 1);
    // The count stays at 1 because the second capture started with the target unbound and so must
    // not bind it.
    EXPECT_EQ(s_iRebinds, 1);
    EXPECT_EQ(t.CaptureScreen(1), -1);
    EXPECT_EQ(t.CaptureScreen(-1), -1);
    CTexture& empty = Set(1);
    ASSERT_EQ(empty.CreateEmpty("x", 1), 1);
    EXPECT_EQ(empty.BeginRenderToEntry(0), -1);
    EXPECT_EQ(empty.CaptureScreen(0), -1);
    offscreen.ReleaseTexture();
}

}  // namespace
