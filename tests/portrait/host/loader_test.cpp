// The texture block, portrait textures and gray maps, and the side files of
// a portrait folder.
#include "facehost_fixture.h"

#include <cstdlib>

#include "portrait/face_create.h"
#include "portrait/face_instance.h"
#include "portrait/face_register.h"

namespace {

// Sample i is 10 + 20 * i, so a 4 x 2 image runs 10, 30 ... 150 and each pixel is distinct; a
// swapped row or column shows up in a comparison. The cast wraps from sample 13 on (270 becomes
// 14).
std::vector<u8> Gray(u32 w, u32 h)
{
    std::vector<u8> v(w * h);
    for (u32 i = 0; i < w * h; ++i) {
        v[i] = static_cast<u8>(10 + 20 * i);
    }
    return v;
}

// Bytes step by 7, so the three channels of a pixel differ: pixel 0 is 1, 8, 15. A loader that
// swaps red and blue therefore fails the colour check.
std::vector<u8> Rgb(u32 w, u32 h)
{
    std::vector<u8> v(w * h * 3);
    for (u32 i = 0; i < v.size(); ++i) {
        v[i] = static_cast<u8>(7 * i + 1);
    }
    return v;
}

// Overwrites four bytes in the host's byte order. memcpy avoids an unaligned or aliased write;
// nothing checks the range, so the caller must keep at + 4 within b.
void Put(std::vector<u8>& b, size_t at, u32 u)
{
    std::memcpy(b.data() + at, &u, 4);
}

// A function-local static, because the debug sink is a plain function pointer and can't carry a
// vector of its own. It outlives each test, which is why SetUp empties it.
std::vector<std::string>& SinkLines()
{
    static std::vector<std::string> lines;
    return lines;
}
// push_back builds a std::string from psz, so the text stays valid after the caller's buffer is
// gone.
void Sink(const char* psz)
{
    SinkLines().push_back(psz);
}

class FaceLoaderTest : public FaceHostTest {
protected:
    void SetUp() override
    {
        FaceHostTest::SetUp();
        SinkLines().clear();
        m_sFolder = At("face");
        WriteBytes("face/gray.png", WritePng(4, 2, 1, Gray(4, 2)));
        WriteBytes("face/gray.tga", WriteTga(4, 2, 1, Gray(4, 2)));
        WriteBytes("face/colour.tga", WriteTga(4, 2, 3, Rgb(4, 2)));
        // Lies one level above the folder and is a valid gray image. When "../outside.tga" is
        // refused, the cause is the name and not a missing file.
        WriteBytes("outside.tga", WriteTga(4, 2, 1, Gray(4, 2)));
    }
    void TearDown() override
    {
        // Tests that load a folder themselves leave m_pInst null and release their own instance.
        if (m_pInst != nullptr) {
            FaceHostFreeFolder(m_pInst, nullptr, m_apLayers, &m_pBase, nullptr);
        }
        // Comes after the instance has been released, hence the null instance: no pointers are
        // left to clear there. A test may have emptied the slots already, so this call has to cope
        // with empty ones.
        FaceHostFreeMapSlots(nullptr, &m_maps);
        FaceHostTest::TearDown();
    }
    void Create()
    {
        // The model bytes are kept in a member so that they outlive the instance made from them,
        // up to the end of TearDown.
        m_model = DemoPortraitPack().model;
        m_pInst = FaceCreate(m_model.data(), m_model.size());
        ASSERT_NE(nullptr, m_pInst);
    }
    // Replaces layername.txt and runs the list reader on it. The result is the number of texture
    // slots used; z-maps and torso maps don't count towards it. FACE_HOST_MODE_ALT needs m_pBase
    // loaded beforehand.
    s32 ReadList(const std::string& sText, s32 nMode = FACE_HOST_MODE_OWN)
    {
        WriteText("face/layername.txt", sText);
        return FaceHostReadLayerList(m_pInst, m_sFolder.c_str(), m_apLayers, &m_pBase, nMode, &m_maps,
                                     FaceHostGetContext());
    }

    std::string m_sFolder;
    std::vector<u8> m_model;
    FaceInstance* m_pInst = nullptr;
    // Filled in the order of the list's lines, whereas the instance's apLayerTexture is indexed by
    // the id on the line. Both point to the same textures.
    FaceTexture* m_apLayers[FACE_HOST_LAYER_SLOTS] = {};
    FaceTexture* m_pBase = nullptr;
    // Holds the maps that the list reader loads; the instance gets the same pointers. Freeing the
    // slots while the instance lives therefore needs the instance passed along, so that its copies
    // are cleared.
    FaceHostMapSlots m_maps = {};
};

// Each damaged block goes through both the finder and the texture loader, since both must refuse
// it and the loader must leave its output null.
TEST_F(FaceLoaderTest, TextureBlockGivesImageZeroOnlyInsideItsBytes)
{
    const std::vector<u8> a = {1, 2, 3, 4, 5}, b = {6, 7, 8};
    FaceTexBlockHeader h{};
    const std::vector<u8> one = WriteFaceTexBlock({a}, &h);
    const u8* p = nullptr;
    size_t n = 0;
    ASSERT_TRUE(FaceFindTexImage(one.data(), one.size(), &p, &n));
    EXPECT_EQ(5u, n) << "one image: word 2 ends it";
    // The result points into the caller's block; nothing is copied, so the block must outlive the
    // pointer.
    EXPECT_EQ(one.data() + h.uImageArea, p);
    const std::vector<u8> two = WriteFaceTexBlock({b, a});
    ASSERT_TRUE(FaceFindTexImage(two.data(), two.size(), &p, &n));
    EXPECT_EQ(3u, n) << "several: image 1's offset ends image 0";
    EXPECT_EQ(6, p[0]);

    // One way to spoil the good one-image block: overwrite a word, shorten the size passed in, or
    // both left alone where the loop itself resizes the data.
    struct Case {
        const char* pszWhat;
        size_t uAt;     // word to damage (SIZE_MAX: none)
        u32 uValue;
        size_t uSize;   // bytes given (0: all)
    };
    // The words at bytes 0, 4 and 8 are the image area, the image count and the area's end; the
    // offset table follows. Ends and offsets count from the image area, so with five image bytes
    // an end of 6 is one too far. The count 0x40000000 times 4 wraps to 0 in 32 bits, and
    // 0xFFFFFFF0 plus 16 does too, so a naive sum or product would pass the size check.
    const Case cases[] = {
        {"short header", SIZE_MAX, 0, 11},
        {"no images", 4, 0, 0},
        {"count past the size", 4, 0x40000000u, 0},
        {"count one past the table", 4, 5, 0},
        {"area past the size", 0, 0x1000, 0},
        {"area end past the size", 8, 6, 0},
        {"area end before the image", 8, 0, 0},
        {"image offset past the end", 12, 9, 0},
        {"huge offsets wrapping", 12, 0xFFFFFFF0u, 0},
        {"cut one byte short", SIZE_MAX, 0, one.size() - 1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's damage doesn't carry over to the next.
        std::vector<u8> d = one;
        if (c.uAt != SIZE_MAX) {
            Put(d, c.uAt, c.uValue);
        }
        if (c.pszWhat == std::string("count one past the table")) {
            // Five offsets need 20 bytes and 16 are present. A check that is off by one entry
            // would accept this block.
            d.resize(FACE_TEX_OFFSETS_AT + 4 * 4);  // room for 4 offsets, not 5
        }
        // For the two cases with a size of their own the vector keeps its full length; the refusal
        // has to come from the size argument.
        const size_t uSize = c.uSize != 0 ? c.uSize : d.size();
        const u8* q = nullptr;
        EXPECT_FALSE(FaceFindTexImage(d.data(), uSize, &q, &n)) << c.pszWhat;
        FaceTexture* t = nullptr;
        EXPECT_EQ(0, FaceHostLoadBaseTexture(d.data(), uSize, 255, &t, FaceHostGetContext())) << c.pszWhat;
        EXPECT_EQ(nullptr, t);
    }
    EXPECT_FALSE(FaceFindTexImage(nullptr, 100, &p, &n));

    // An image cut short is refused by the decoder.
    std::vector<u8> png = WritePng(4, 4, 3, Rgb(4, 4));
    // The block is built around the already shortened PNG, so its offsets and end agree with the
    // data. The bounds checks pass and the failure comes from decoding.
    png.resize(png.size() - 9);
    const std::vector<u8> cut = WriteFaceTexBlock({png});
    FaceTexture* t = nullptr;
    EXPECT_EQ(0, FaceHostLoadBaseTexture(cut.data(), cut.size(), 255, &t, FaceHostGetContext()));
    EXPECT_EQ(nullptr, t);
}

// A one-channel image turns into coverage: the gray value goes to alpha and the colour is set to
// white. A three-channel image keeps its colours and gets full alpha.
TEST_F(FaceLoaderTest, GrayImageBecomesAWhiteMaskAndColourStaysAsItIs)
{
    FaceTexture* t = nullptr;
    ASSERT_EQ(1, FaceHostLoadLayerTexture(m_sFolder.c_str(), "gray.png", 255, &t, FaceHostGetContext()));
    const std::vector<u8> g = Gray(4, 2);
    u32 uWidth = 0;
    std::vector<u32> px = Pixels(t, &uWidth);
    ASSERT_EQ(8u, px.size());
    for (size_t i = 0; i < 8; ++i) {
        // The shift binds tighter than the or: gray 10 gives 0x0AFFFFFF, gray 30 gives 0x1EFFFFFF.
        EXPECT_EQ(static_cast<u32>(g[i]) << 24 | 0x00FFFFFFu, px[i]) << i;
    }
    plat::SurfaceDesc desc{};
    t->pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(plat::FMT_A8R8G8B8, desc.eFormat);
    EXPECT_EQ(plat::POOL_MANAGED, desc.ePool);
    EXPECT_EQ(1u, t->pTexture->GetLevelCount());
    FaceHostFreeTexture(t);

    // FaceHostFreeTexture takes the pointer by value, so t still holds the old address until it is
    // reset here.
    t = nullptr;
    ASSERT_EQ(1, FaceHostLoadLayerTexture(m_sFolder.c_str(), "colour.tga", 128, &t, FaceHostGetContext()));
    px = Pixels(t);
    const std::vector<u8> c = Rgb(4, 2);
    ASSERT_EQ(8u, px.size());
    // Bytes 1, 8, 15 give 0xFF01080F. Alpha is 0xFF although 128 was passed to the loader.
    EXPECT_EQ(0xFF000000u | c[0] << 16 | c[1] << 8 | c[2], px[0]);
    FaceHostFreeTexture(t);
    // Freeing a null texture has to be harmless.
    FaceHostFreeTexture(nullptr);

    t = nullptr;
    EXPECT_EQ(0, FaceHostLoadLayerTexture(m_sFolder.c_str(), "missing.tga", 255, &t, FaceHostGetContext()));
    EXPECT_EQ(0, FaceHostLoadLayerTexture(m_sFolder.c_str(), "../outside.tga", 255, &t, FaceHostGetContext()));
    EXPECT_EQ(nullptr, t);
}

// Gray maps come as plain bytes in a buffer the caller releases with std::free. On failure the
// output pointer stays null.
TEST_F(FaceLoaderTest, GrayMapComesBackBottomRowFirstAndOtherFormatsAreRefused)
{
    const std::string sGray = m_sFolder + "/gray.tga";
    u8* pMap = nullptr;
    s32 w = 0, h = 0;
    ASSERT_EQ(1, FaceHostLoadGrayMap(sGray.c_str(), &pMap, &w, &h, FaceHostGetContext()));
    EXPECT_EQ(4, w);
    EXPECT_EQ(2, h);
    const std::vector<u8> g = Gray(4, 2);
    // The second row (90, 110, 130, 150) comes before the first (10, 30, 50, 70).
    const std::vector<u8> expect = {g[4], g[5], g[6], g[7], g[0], g[1], g[2], g[3]};
    EXPECT_EQ(expect, std::vector<u8>(pMap, pMap + 8));
    std::free(pMap);

    // A 24-bit image: refused, silently unless a sink listens.
    const std::string sColour = m_sFolder + "/colour.tga";
    // std::free leaves the old address in pMap, and the null checks below would fail on it.
    pMap = nullptr;
    EXPECT_EQ(0, FaceHostLoadGrayMap(sColour.c_str(), &pMap, &w, &h, FaceHostGetContext()));
    EXPECT_EQ(nullptr, pMap);
    FaceHostSetDebugSink(&Sink);
    EXPECT_EQ(0, FaceHostLoadGrayMap(sColour.c_str(), &pMap, &w, &h, FaceHostGetContext()));
    // The sink was installed between the two refusals, so a single line is expected: the first
    // attempt had no listener.
    ASSERT_EQ(1u, SinkLines().size());
    EXPECT_EQ("illegal file format: \"" + sColour + "\" must be 8bit gray scale.\n", SinkLines()[0]);

    // Missing, empty and cut-short files.
    WriteBytes("face/empty.tga", {});
    std::vector<u8> cut = WriteTga(4, 2, 1, Gray(4, 2));
    cut.resize(cut.size() - 3);
    WriteBytes("face/cut.tga", cut);
    for (const char* psz : {"/missing.tga", "/empty.tga", "/cut.tga"}) {
        EXPECT_EQ(0, FaceHostLoadGrayMap((m_sFolder + psz).c_str(), &pMap, &w, &h, FaceHostGetContext())) << psz;
        EXPECT_EQ(nullptr, pMap) << psz;
    }

    // Base maps by id, under their fixed names.
    WriteBytes("face/torso_factor.tga", WriteTga(4, 2, 1, Gray(4, 2)));
    // Here the size outputs come before the map pointer, unlike in FaceHostLoadGrayMap.
    EXPECT_EQ(1, FaceHostLoadBaseMap(m_sFolder.c_str(), 1, &w, &h, &pMap, FaceHostGetContext()));
    std::free(pMap);
    pMap = nullptr;
    // Id 0 has a different file name, which isn't in the folder here. Id 3 lies past the base map
    // ids 0 to 2.
    EXPECT_EQ(0, FaceHostLoadBaseMap(m_sFolder.c_str(), 0, &w, &h, &pMap, FaceHostGetContext()));
    EXPECT_EQ(0, FaceHostLoadBaseMap(m_sFolder.c_str(), 3, &w, &h, &pMap, FaceHostGetContext()));
    EXPECT_EQ(nullptr, pMap);
}

// Names from a list may not leave the portrait folder: separators, a drive colon, "." and ".." as
// whole names, and the empty name are refused, by the name check and by the join alike.
TEST_F(FaceLoaderTest, SideFileNamesArePlainNamesInsideTheFolder)
{
    char sz[64];
    EXPECT_TRUE(FaceHostJoinPath("dir", "a.tga", sz, sizeof(sz)));
    EXPECT_STREQ("dir/a.tga", sz);
    for (const char* psz : {"../x.tga", "/etc/x.tga", "a/b.tga", "a\\b.tga", "C:x.tga", "..", ".", ""}) {
        EXPECT_FALSE(FaceHostIsPlainName(psz)) << psz;
        EXPECT_FALSE(FaceHostJoinPath("dir", psz, sz, sizeof(sz))) << psz;
    }
    // Two dots inside a name are fine; it is ".." as the whole name that climbs out of the folder.
    EXPECT_TRUE(FaceHostIsPlainName("a..b.tga"));
    EXPECT_TRUE(FaceHostIsPlainName("\x95\x5C.tga")) << "a two-byte character whose second byte is 0x5C";
    EXPECT_FALSE(FaceHostJoinPath(nullptr, "a.tga", sz, sizeof(sz)));
    EXPECT_FALSE(FaceHostJoinPath("", "a.tga", sz, sizeof(sz)));
    // The joined path takes 18 + 1 + 20 characters and a terminator, 40 bytes in all. sz could
    // hold them, so the refusal comes from the limit of 20 passed in.
    EXPECT_FALSE(FaceHostJoinPath("a-long-folder-name", "a-long-file-name.tga", sz, 20)) << "does not fit";
    u32 uSize = 0;
    u8* pData = nullptr;
    EXPECT_EQ(0, FaceHostReadFile(m_sFolder.c_str(), "../outside.tga", &uSize, &pData));
    EXPECT_EQ(1, FaceHostReadFile(m_sFolder.c_str(), "gray.tga", &uSize, &pData));
    EXPECT_EQ(WriteTga(4, 2, 1, Gray(4, 2)).size(), uSize);
    std::free(pData);
}

// One list covers the three sections. Lines before any header count as ;DRAW, and a bad line is
// skipped without ending the read.
TEST_F(FaceLoaderTest, LayerListFillsSlotsAndMapsBySection)
{
    Create();
    const std::string sOutside = At("outside.tga");
    const s32 nUsed = ReadList("1 brows gray.png\n"        // three fields: the third names the file
                               "2 colour.tga\r\n"          // two fields: the second does
                               "0 missing.tga\n"           // missing: no slot taken
                               "\n"
                               "; a comment\n"
                               "1 ../outside.tga\n"        // not a plain name
                               "1 x " + sOutside + "\n"    // an absolute path
                               ";ZMAP \n"                  // a comment, not a header
                               "0 gray.tga\n"              // still ;DRAW
                               ";ZMAP\n"
                               "2 gray.tga x\n"            // ids 0..2 are the base maps
                               "5 gray.tga x\n"
                               "34 gray.tga x\n"           // past the last z-map id
                               "6 gray.tga\n"              // needs three fields
                               "7 colour.tga x\n"          // not a gray map
                               "8 ../outside.tga x\n"
                               ";TORSOMAP\n"
                               "0 gray.tga\n"
                               "32 gray.tga\n"
                               "33 gray.tga\n"
                               "-1 gray.tga\n"
                               "x gray.tga\n");
    // The three textures come from the lines with ids 1, 2 and 0. The last of these follows ";ZMAP
    // " with a trailing blank, which didn't switch the section.
    EXPECT_EQ(3, nUsed);
    ASSERT_NE(nullptr, m_apLayers[0]);
    EXPECT_EQ(m_apLayers[0], m_pInst->apLayerTexture[1]);
    EXPECT_EQ(m_apLayers[1], m_pInst->apLayerTexture[2]);
    EXPECT_EQ(m_apLayers[2], m_pInst->apLayerTexture[0]);
    EXPECT_EQ(nullptr, m_apLayers[3]);
    for (s32 i = 0; i < FACE_Z_MAPS; ++i) {
        // Compares two truth values, so it demands both that slot 5 is filled and that every other
        // slot is empty.
        EXPECT_EQ(i == 5, m_maps.apZMap[i] != nullptr) << i;
        EXPECT_EQ(m_maps.apZMap[i], m_pInst->apZMap[i]) << i;
    }
    for (s32 i = 0; i < FACE_TORSO_MAPS; ++i) {
        EXPECT_EQ(i == 0 || i == 32, m_maps.apTorsoMap[i] != nullptr) << i;
    }
    // Passing the instance clears its copies too. TearDown frees the same slots again and must
    // find them empty.
    FaceHostFreeMapSlots(m_pInst, &m_maps);
    EXPECT_EQ(nullptr, m_pInst->apZMap[5]) << "the instance keeps no pointer to a freed map";
    EXPECT_EQ(nullptr, m_pInst->apTorsoMap[32]);
}

TEST_F(FaceLoaderTest, LayerListTakesAtMost131TexturesAndBoundsItsLines)
{
    Create();
    std::string sText;
    // 140 lines against 131 slots: the last nine find no room. All carry id 0, so a repeated id
    // still takes a new slot.
    for (s32 i = 0; i < 140; ++i) {
        sText += "0 gray.tga\n";
    }
    // A line longer than 511 bytes comes in pieces; a field over 255 bytes
    // is skipped rather than cut.
    sText += "1 " + std::string(600, 'a') + "\n";
    EXPECT_EQ(FACE_HOST_LAYER_SLOTS, ReadList(sText));
    for (FaceTexture* t : m_apLayers) {
        EXPECT_NE(nullptr, t);
    }

    // Mode 2 with a base texture registers the alternate form.
    FaceHostFreeFolder(nullptr, nullptr, m_apLayers, nullptr, nullptr);
    const FacePortraitPackDesc pack = DemoPortraitPack();
    ASSERT_EQ(1, FaceHostLoadBaseTexture(pack.tex.data(), pack.tex.size(), 255, &m_pBase, FaceHostGetContext()));
    // The textures were freed above without passing the instance, so m_pInst stays usable and
    // filling starts again at slot 0.
    EXPECT_EQ(1, ReadList("1 gray.tga\n", FACE_HOST_MODE_ALT));
    EXPECT_EQ(m_apLayers[0], m_pInst->apLayerTexture[1]);
}

// Runs the whole folder load. The base map array decides how strict it is: with null the three
// base maps aren't required, with an array all of them must load.
TEST_F(FaceLoaderTest, FolderLoadReadsSettingsAndNeedsItsBaseMapsWhenAsked)
{
    const FacePortraitPackDesc pack = DemoPortraitPack();
    WriteText("face/Config.txt", "3 4\n2.5 -1.25\n");
    WriteText("face/layername.txt", "1 gray.tga\n;ZMAP\n5 gray.tga x\n");
    FaceTexture* apFixed[FACE_HOST_FIXED_SLOTS] = {};
    FaceInstance* p = FaceHostLoadFolder(pack.model.data(), pack.model.size(), m_sFolder.c_str(), pack.tex.data(),
                                         pack.tex.size(), apFixed, m_apLayers, &m_pBase, nullptr,
                                         FACE_HOST_MODE_OWN, FaceHostGetContext());
    ASSERT_NE(nullptr, p);
    // Config.txt's third number becomes the depth scale and its fourth the pivot's last component.
    // 2.5 and -1.25 are exact in binary, so plain equality works.
    EXPECT_EQ(2.5f, p->fDepthScale);
    EXPECT_EQ(-1.25f, p->afHeadPivot[2]);
    EXPECT_NE(nullptr, m_apLayers[0]);
    EXPECT_NE(nullptr, m_pBase);
    EXPECT_EQ(nullptr, p->apZMap[5]) << "maps are freed after the set-up";
    FaceHostFreeFolder(p, apFixed, m_apLayers, &m_pBase, nullptr);
    EXPECT_EQ(nullptr, m_apLayers[0]);
    EXPECT_EQ(nullptr, m_pBase);

    // Base maps asked for: two of the three missing fail the whole load.
    u8* apMaps[3] = {};
    WriteBytes("face/facez.tga", WriteTga(4, 2, 1, Gray(4, 2)));
    // A failed load returns null and leaves the map and base texture outputs null, so the caller
    // has nothing to release.
    EXPECT_EQ(nullptr, FaceHostLoadFolder(pack.model.data(), pack.model.size(), m_sFolder.c_str(), pack.tex.data(),
                                          pack.tex.size(), apFixed, m_apLayers, &m_pBase, apMaps,
                                          FACE_HOST_MODE_OWN, FaceHostGetContext()));
    EXPECT_EQ(nullptr, apMaps[0]);
    EXPECT_EQ(nullptr, m_pBase);
    WriteBytes("face/torso_factor.tga", WriteTga(4, 2, 1, Gray(4, 2)));
    WriteBytes("face/hairz.tga", WriteTga(4, 2, 1, Gray(4, 2)));
    p = FaceHostLoadFolder(pack.model.data(), pack.model.size(), m_sFolder.c_str(), pack.tex.data(), pack.tex.size(),
                           apFixed, m_apLayers, &m_pBase, apMaps, FACE_HOST_MODE_OWN, FaceHostGetContext());
    ASSERT_NE(nullptr, p);
    // Unlike the list's maps, the base maps are handed to the caller, who returns them through
    // FaceHostFreeFolder; that also nulls the array.
    EXPECT_NE(nullptr, apMaps[2]);
    FaceHostFreeFolder(p, apFixed, m_apLayers, &m_pBase, apMaps);
    EXPECT_EQ(nullptr, apMaps[0]);
    EXPECT_EQ(nullptr, apMaps[2]);

    // No folder: nothing but the model block and the base texture.
    p = FaceHostLoadFolder(pack.model.data(), pack.model.size(), nullptr, pack.tex.data(), pack.tex.size(), apFixed,
                           m_apLayers, &m_pBase, nullptr, FACE_HOST_MODE_OWN, FaceHostGetContext());
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, m_apLayers[0]);
    // Config.txt still exists on disk, but without a folder name it isn't read and the scale stays
    // 0.
    EXPECT_EQ(0.0f, p->fDepthScale);
    FaceHostFreeFolder(p, apFixed, m_apLayers, &m_pBase, nullptr);
}

// The set-up samples every gray map at the size of the face's depth map: a
// smaller map would be read past its end, a larger one out of place.
TEST_F(FaceLoaderTest, GrayMapsOfAnotherSizeThanTheBaseMapsAreRefused)
{
    FaceHostSetDebugSink(&Sink);
    const FacePortraitPackDesc pack = DemoPortraitPack();   // tables computed at load
    WriteBytes("face/facez.tga", WriteTga(64, 64, 1, std::vector<u8>(64 * 64, 128)));
    // A valid 8-bit image that loads fine by itself; its 4 x 2 size against 64 x 64 is what makes
    // the load fail.
    WriteBytes("face/torso_factor.tga", WriteTga(4, 2, 1, Gray(4, 2)));
    WriteBytes("face/hairz.tga", WriteTga(64, 64, 1, std::vector<u8>(64 * 64, 128)));
    FaceTexture* apFixed[FACE_HOST_FIXED_SLOTS] = {};
    u8* apMaps[3] = {};
    EXPECT_EQ(nullptr, FaceHostLoadFolder(pack.model.data(), pack.model.size(), m_sFolder.c_str(), pack.tex.data(),
                                          pack.tex.size(), apFixed, m_apLayers, &m_pBase, apMaps,
                                          FACE_HOST_MODE_OWN, FaceHostGetContext()));
    for (u8* pMap : apMaps) {
        EXPECT_EQ(nullptr, pMap);
    }
    EXPECT_EQ(nullptr, m_pBase);
    // One message, naming the odd map out, although the other two were loaded as well.
    ASSERT_EQ(1u, SinkLines().size());
    EXPECT_NE(std::string::npos, SinkLines()[0].find("torso_factor.tga"));

    // All three of one size: the load goes through.
    WriteBytes("face/torso_factor.tga", WriteTga(64, 64, 1, std::vector<u8>(64 * 64, 255)));
    FaceInstance* p = FaceHostLoadFolder(pack.model.data(), pack.model.size(), m_sFolder.c_str(), pack.tex.data(),
                                         pack.tex.size(), apFixed, m_apLayers, &m_pBase, apMaps,
                                         FACE_HOST_MODE_OWN, FaceHostGetContext());
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(64, p->nBaseMapWidth);
    FaceHostFreeFolder(p, apFixed, m_apLayers, &m_pBase, apMaps);

    // Layer-list maps after base maps of 4 x 2: only those of that size.
    Create();
    // 4 * 2 = 8 bytes, the size declared below. One buffer serves both ids, since the test looks
    // at sizes and not at content.
    const u8 abMap[8] = {};
    const s32 anIds[2] = {0, 1};
    const void* apBase[2] = {abMap, abMap};
    // Fixes the instance's map size at 4 x 2; the list reader compares later maps with it. This
    // has to precede ReadList.
    FaceSetBaseMaps(m_pInst, 2, anIds, 4, 2, apBase);
    // The refused load above left its line here, which would spoil the count at the end.
    SinkLines().clear();
    WriteBytes("face/big.tga", WriteTga(8, 8, 1, std::vector<u8>(64, 9)));
    ReadList(";ZMAP\n5 gray.tga x\n6 big.tga x\n;TORSOMAP\n3 big.tga\n4 gray.tga\n");
    EXPECT_NE(nullptr, m_pInst->apZMap[5]);
    EXPECT_EQ(nullptr, m_pInst->apZMap[6]);
    EXPECT_EQ(nullptr, m_maps.apZMap[6]);
    EXPECT_EQ(nullptr, m_pInst->apTorsoMap[3]);
    EXPECT_NE(nullptr, m_pInst->apTorsoMap[4]);
    // One message for each 8 x 8 map, z-map 6 and torso map 3; the 4 x 2 maps add none.
    EXPECT_EQ(2u, SinkLines().size());
}

}  // namespace
