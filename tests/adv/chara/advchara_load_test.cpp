// A character's portrait through the load queue: the registry entry, the
// pack in "mp_model", the build that frees both, and the first draw.
#include "frame_records.h"
#include "data/loader/loader_fixture.h"

#include <algorithm>

#include "adv/adv_character.h"
#include "data/fname_registry.h"
#include "platform/gfx_backend.h"
#include "platform/gfx_format.h"
#include "platform/checked/checked_device.h"
#include "portrait/face_host.h"
#include "portrait/face_instance.h"
#include "portrait/face_layers.h"
#include "portrait/face_memory.h"
#include "portrait/face_register.h"
#include "portrait/face_runtime.h"
#include "system/fixed_arena.h"
#include "system/shared_state.h"
#include "tools/face_portrait_pack_writer.h"

namespace {

class AdvCharaLoad : public loadertest::LoaderTest {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

    void SetUp() override
    {
        LoaderTest::SetUp();
        ASSERT_TRUE(SetupArenas());
        SetBackBufferSize(1280, 1024);
        ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay), plat::RESULT_OK);
        plat::PresentParams pp;
        pp.uBackBufferWidth = 1280;
        pp.uBackBufferHeight = 1024;
        ASSERT_EQ(m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING,
                                           &pp, &m_pDevice),
                  plat::RESULT_OK);
        FaceGetLastError();
        ASSERT_EQ(1, FaceHostInit());
        FaceHostStartClock();
        FaceHostTick();
        FaceHostGetContext()->pDevice = m_pDevice;
        FaceHostGetContext()->pDisplay = m_pDisplay;
        m_chara.Clear();
    }
    void TearDown() override
    {
        m_chara.Release();
        FaceHostRelease();
        FaceSetAllocator(nullptr, nullptr);
        *FaceHostGetContext() = {};
        FaceGetLastError();
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        ReleaseArenas();
        SetBackBufferSize(960, 544);
        LoaderTest::TearDown();
    }
    void ReleaseSets() override { m_chara.Release(); }

    CAdvCharacter m_chara;
    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
};

TEST_F(AdvCharaLoad, DemoCharacterLoadsBuildsAndDraws)
{
    // The demo data set's portrait pack and its registry list.
    ASSERT_TRUE(WriteDemoPortraitPack(m_sRoot));
    const std::vector<u8> list = ReadBytes("Fnames/advchara.fnm");
    ParseFnameList(ByteView(list.data(), list.size()), nullptr);

    const u64 uBase = CMemory::GetStats().uBytesInUse;
    m_chara.bUseMotions = 1;
    ASSERT_TRUE(m_chara.RequestLoad(0, 0, 6));
    EXPECT_EQ(6, m_chara.nListIndex);
    EXPECT_EQ(0, m_chara.nModel);
    EXPECT_EQ(0, m_chara.nPose);
    FramesUntil(IsLoadFinished);
    EXPECT_GT(CMemory::GetStats().uBytesInUse, uBase) << "the pack sits in its pool";

    m_chara.Build();
    ASSERT_NE(nullptr, m_chara.portrait.pInstance);
    EXPECT_EQ(3, m_chara.nLayerCount);
    EXPECT_EQ(2, m_chara.nMotionCount);
    EXPECT_EQ(31, m_chara.nExprCount);
    EXPECT_LE(CMemory::GetStats().uBytesInUse, uBase) << "pack and pool freed once built";

    // On stage: the portrait is drawn between the host's brackets.
    m_chara.bShown = 1;
    m_chara.Enter(9, 0, 0);
    EXPECT_EQ(0, m_chara.nCurExpr);
    m_chara.PlayMotion(1);
    EXPECT_FALSE(m_chara.IsMotionIdle()) << "the motions were copied before the pool went";
    FaceHostTick();
    m_chara.Update(nullptr);
    EXPECT_EQ(1, m_chara.bClockStarted);
    FaceInstance* p = m_chara.portrait.pInstance;
    std::fill(p->pbDrawn, p->pbDrawn + FACE_DRAW_IDS, u8(0));
    m_pDevice->BeginScene();
    m_chara.Draw();
    m_pDevice->EndScene();
    EXPECT_TRUE(std::any_of(p->pbDrawn, p->pbDrawn + FACE_DRAW_IDS, [](u8 b) { return b != 0; }));
}

TEST_F(AdvCharaLoad, MissingEntryLeavesTheRecordIdleAndMotionsAreOptional)
{
    WriteFile("adv/mp03_pose01.cat", WriteFacePortraitPack(DemoPortraitPack()));
    CFnameListWriter list;
    AddAdvPortraitEntry(&list, 3, 1, "adv/mp03_pose01.cat");
    AddList("advchara.fnm", list);

    m_chara.Build();
    EXPECT_EQ(nullptr, m_chara.portrait.pInstance) << "nothing loaded: an empty portrait";
    EXPECT_EQ(0, m_chara.nLayerCount);
    EXPECT_EQ(0, m_chara.nExprCount);
    m_chara.Clear();

    for (const auto& [m, p] : {std::pair{3, 0}, {0, 1}, {13, 1}}) {
        EXPECT_FALSE(m_chara.RequestLoad(m, p, 2)) << m << "/" << p;
        EXPECT_EQ(-1, m_chara.nListIndex);
        EXPECT_EQ(-1, m_chara.nModel);
        EXPECT_EQ(-1, m_chara.nPose);
    }
    EXPECT_TRUE(IsLoadFinished()) << "nothing was queued";

    ASSERT_TRUE(m_chara.RequestLoad(3, 1, 2));
    FramesUntil(IsLoadFinished);
    m_chara.Build();
    EXPECT_EQ(3, m_chara.nLayerCount);
    EXPECT_EQ(0, m_chara.nMotionCount) << "motions are loaded only when asked for";
    EXPECT_EQ(24, m_chara.nExprCount);
    m_chara.PlayMotion(0);
    EXPECT_TRUE(m_chara.IsMotionIdle());
    EXPECT_EQ(-1, m_chara.nCurMotion);
}

// The range of v, in the portrait's texture coordinates (v up: a layer's
// mesh holds 1 - v, so texel row 0 is v = 1), of the texels inside the rectangle afRect (u0, v0, u1, v1)
// of a texture's level 0 whose alpha (a texel's last byte) is over half;
// false when none is, or the texture is not one of 8 or 32 bits a texel.
bool CoveredV(plat::Texture* pTexture, const f32 (&afRect)[4], f32* pRange)
{
    plat::SurfaceDesc desc{};
    plat::LockedRect locked{};
    if (pTexture == nullptr || pTexture->GetLevelDesc(0, &desc) != plat::RESULT_OK) {
        return false;
    }
    const u32 uPixel = plat::FormatRowPitch(desc.eFormat, 1);
    if ((uPixel != 1 && uPixel != 4) || plat::FormatRowCount(desc.eFormat, desc.uHeight) != desc.uHeight ||
        pTexture->LockRect(0, &locked, nullptr, plat::LOCK_READ_ONLY) != plat::RESULT_OK) {
        ADD_FAILURE() << "format " << static_cast<int>(desc.eFormat);
        return false;
    }
    auto Texel = [](f32 f, u32 uSize) { return std::min(uSize, static_cast<u32>(f * static_cast<f32>(uSize) + 0.5f)); };
    pRange[0] = 1.0f;
    pRange[1] = 0.0f;
    for (u32 y = Texel(1.0f - afRect[3], desc.uHeight); y < Texel(1.0f - afRect[1], desc.uHeight); ++y) {
        const u8* pRow = static_cast<const u8*>(locked.pBits) + static_cast<size_t>(y) * locked.iPitch;
        for (u32 x = Texel(afRect[0], desc.uWidth); x < Texel(afRect[2], desc.uWidth); ++x) {
            if (pRow[x * uPixel + uPixel - 1] > 128) {
                const f32 v = 1.0f - (static_cast<f32>(y) + 0.5f) / static_cast<f32>(desc.uHeight);
                pRange[0] = std::min(pRange[0], v);
                pRange[1] = std::max(pRange[1], v);
            }
        }
    }
    pTexture->UnlockRect(0);
    return pRange[0] <= pRange[1];
}

TEST_F(AdvCharaLoad, StoryPoseTakesTheSideFilesBesideItsPack)
{
    ASSERT_TRUE(WriteDemoStoryPortraits(m_sRoot));
    const std::vector<u8> list = ReadBytes("Fnames/advchara.fnm");
    ParseFnameList(ByteView(list.data(), list.size()), nullptr);
    auto load = [this](s32 nPose) {
        m_chara.Release();
        m_chara.Clear();
        ASSERT_TRUE(m_chara.RequestLoad(0, nPose, 0));
        FramesUntil(IsLoadFinished);
        m_chara.Build();
        ASSERT_NE(nullptr, m_chara.portrait.pInstance);
    };
    auto mode = [this](s32 nLayer) { return m_chara.portrait.pInstance->pPartTextureMode[FACE_FIXED_PARTS + nLayer]; };

    // Pose 0 has a side folder: the blushes and tears draw their own
    // pictures, in the slots in the list's order; the other layers keep the
    // atlas. An own picture spans the whole portrait, so no point of the
    // face's mesh that these layers share maps past its edges (it would
    // repeat there).
    load(0);
    EXPECT_EQ(m_sRoot + "/" + DemoStorySideFolder(0), m_chara.szSideFolder);
    const FaceInstance* p = m_chara.portrait.pInstance;
    const s32 anOwn[] = {4, 5, 7, 8};
    for (s32 k = 0; k < 4; ++k) {
        const s32 nLayer = anOwn[k];
        EXPECT_NE(nullptr, m_chara.portrait.apLayerTextures[k]) << k;
        EXPECT_EQ(m_chara.portrait.apLayerTextures[k], p->apLayerTexture[nLayer]) << nLayer;
        EXPECT_EQ(FACE_TEXTURE_OWN, mode(nLayer)) << nLayer;
        s32 nPoints = 0;
        FaceGetLayerBasePoints(p, nLayer, &nPoints);
        ASSERT_GT(nPoints, 0) << nLayer;
        const f32* pUv = p->ppLayerUV[nLayer];
        ASSERT_NE(nullptr, pUv) << nLayer;
        for (s32 i = 0; i < 2 * nPoints; ++i) {
            EXPECT_TRUE(pUv[i] >= 0.0f && pUv[i] <= 1.0f) << nLayer << " point " << i / 2 << ": " << pUv[i];
        }
    }
    // The list names a cheek-line picture for layer 6 that is not shipped:
    // it takes no slot and the layer keeps the atlas.
    EXPECT_EQ(nullptr, m_chara.portrait.apLayerTextures[4]);
    EXPECT_EQ(FACE_TEXTURE_BASE, mode(6));
    EXPECT_EQ(nullptr, p->apLayerTexture[6]);
    // The right tear's own cover lies, through the layer record's
    // rectangle, on the tear's box (portrait space, y up), not turned over.
    {
        const FaceLayerRecord* pRecord = nullptr;
        for (s32 i = 0; i < p->nLayerCount; ++i) {
            pRecord = p->pLayers[i].nLayerId == 7 ? &p->pLayers[i] : pRecord;
        }
        ASSERT_NE(nullptr, pRecord);
        const f32 afWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        f32 afOwn[2];
        ASSERT_TRUE(CoveredV(m_chara.portrait.apLayerTextures[2]->pTexture, afWhole, afOwn));
        const f32 fRectY0 = pRecord->afRectCentre[1] - pRecord->afRectSize[1] / 2.0f;
        auto Y = [&](f32 v) { return fRectY0 + v * pRecord->afRectSize[1]; };
        const f32 afTearBox[2] = {0.42f, 0.5f};   // bottom and top
        EXPECT_GE(Y(afOwn[0]), afTearBox[0] - 0.01f);
        EXPECT_LE(Y(afOwn[1]), afTearBox[1] + 0.01f);
        EXPECT_NEAR((Y(afOwn[0]) + Y(afOwn[1])) / 2.0f, (afTearBox[0] + afTearBox[1]) / 2.0f, 0.01f);
    }
    m_chara.bShown = 1;
    m_chara.Enter(9, 0, 0);
    m_chara.portrait.SetLayerVisible(7, 1);
    m_chara.portrait.SetLayerOpacity(7, 1.0f);
    FaceHostTick();
    m_chara.Update(nullptr);
    m_pDevice->BeginScene();
    m_chara.Draw();
    m_pDevice->EndScene();
    EXPECT_NE(0, p->pbDrawn[30 + 7]) << "a tear drawn from its own picture";
    for (const plat::DrawRecord& r : plat::AsChecked(m_pDevice)->GetCurrentFrame().draws) {
        EXPECT_TRUE(r.Ok()) << r.pszError;
    }

    // Pose 2 has none: every layer draws from the atlas.
    load(2);
    EXPECT_EQ(m_sRoot + "/" + DemoStorySideFolder(2), m_chara.szSideFolder);
    EXPECT_EQ(nullptr, m_chara.portrait.apLayerTextures[0]);
    EXPECT_EQ(FACE_TEXTURE_BASE, mode(4));
}

TEST(AdvSideFolder, IsThePackPathWithoutItsExtension)
{
    struct Case {
        const char* pszPath;
        const char* pszFolder;
    };
    const Case cases[] = {
        {"data/adv/mp00_pose00.cat", "data/adv/mp00_pose00"},
        {"data/adv/mp00_pose00", "data/adv/mp00_pose00"},        // no extension
        {"data/adv.v2/mp01", "data/adv.v2/mp01"},                // a dot in a folder is not one
        {"data/adv/.hidden", "data/adv/.hidden"},                // nor a leading dot
        {"a.b.cat", "a.b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char sz[128];
        AdvSideFolderOf(c.pszPath, sz, sizeof(sz));
        EXPECT_STREQ(c.pszFolder, sz) << c.pszPath;
    }
    char szSmall[8] = "x";
    AdvSideFolderOf("data/adv/mp00.cat", szSmall, sizeof(szSmall));
    EXPECT_STREQ("", szSmall) << "a path that does not fit gives no folder";
    AdvSideFolderOf(nullptr, szSmall, sizeof(szSmall));
    EXPECT_STREQ("", szSmall);
}

}  // namespace
