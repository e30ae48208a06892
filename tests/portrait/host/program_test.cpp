// The portrait host in the running program: started with the program,
// released and started again around a display change with its portraits
// kept, and a portrait from the data builder's pack drawn between the draw
// brackets.
#include "app/game/game_fixture.h"

#include <cstring>

#include "graphics/render_state.h"
#include "portrait/face_host.h"
#include "portrait/face_runtime.h"
#include "system/cat_format.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/csystem.h"
#include "system/display_change.h"
#include "system/shared_state.h"
#include "tools/face_portrait_pack_writer.h"

namespace {

class FaceHostProgramTest : public GameTest {
protected:
    // The game's own device clients: the portrait host among them.
    void Compose() override
    {
        GameServiceOverrides o;
        o.pSaveHost = &m_save;
        ComposeGame(&o);
    }
    void TearDown() override
    {
        m_portrait.Release();
        if (m_pPack != nullptr) {
            CatReleasePack(m_pPack, 0);
            m_packs.Release();
        }
        if (m_bStarted) {
            FaceHostRelease();  // the runtime's tables go back before the arena does
        }
        GameTest::TearDown();
        FaceSetAllocator(nullptr, nullptr);
        *FaceHostGetContext() = {};
    }

    // The demo data's portrait pack, read from its file into a pack as the
    // loader does, then loaded the way a story character loads it.
    void LoadDemoPack()
    {
        ASSERT_TRUE(WriteDemoPortraitPack(m_sRoot));
        const std::vector<unsigned char> raw = ReadBytes(DemoPortraitPackPath());
        const std::vector<u8> image(raw.begin(), raw.end());
        ASSERT_TRUE(m_packs.MakeBuff(1));
        m_pPack = m_packs.GetAssetInfo("ADV_MP");
        ASSERT_NE(nullptr, m_pPack);
        GameMemPool* pPool = GetGameMem()->GetPool("mp_model");
        ASSERT_NE(nullptr, pPool);
        const ByteView whole(image.data(), image.size());
        size_t uHead = 0;
        ASSERT_TRUE(CatHeadLength(whole, image.size(), &uHead));
        ASSERT_TRUE(CCatAsset::SetCatHeadData(DemoPortraitPackPath().c_str(), m_pPack, pPool, whole.Sub(0, uHead),
                                              image.size()));
        for (s32 iId = 0; iId < CAT_SECTION_COUNT; ++iId) {
            const u32 uSize = m_pPack->auSectionSize[iId];
            if (uSize == 0) {
                continue;
            }
            void* pBlock = GameMemAllocForSection(pPool, iId, static_cast<s32>(uSize));
            ASSERT_NE(nullptr, pBlock);
            std::memcpy(pBlock, image.data() + m_pPack->auSectionOffset[iId], uSize);
            ASSERT_TRUE(CatSetSection(m_pPack, iId, pBlock, uSize)) << iId;
        }

        s32 nModel = 0, nTex = 0;
        void* pModel = CatFindData(m_pPack, "MODEL", 0, &nModel);
        void* pTex = CatFindData(m_pPack, "TEX", 0, &nTex);
        m_portrait.Clear();
        ASSERT_EQ(8, m_portrait.Load(pModel, nModel, pTex, nTex));
        const s32 nAnims = CatCountData(m_pPack, "ANIM");
        EXPECT_EQ(2, nAnims);
        m_portrait.AllocMotions(nAnims);
        for (s32 i = 0; i < nAnims; ++i) {
            s32 nSize = 0;
            void* pAnim = CatFindData(m_pPack, "ANIM", i, &nSize);
            m_portrait.SetMotion(pAnim, nSize, i);
        }
    }

    u32 State(plat::RenderStateType e)
    {
        u32 u = 0;
        GetDevice()->GetRenderState(e, &u);
        return u;
    }

    FaceHostPortrait m_portrait = {};
    CCatAsset m_packs;
    CatAssetInfo* m_pPack = nullptr;
};

TEST_F(FaceHostProgramTest, StartUpAndDisplayChangeKeepTheRuntimeAndItsPortraits)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(FACE_HOST_GRID, FaceGridColumns());
    EXPECT_EQ(FACE_HOST_GRID, FaceGridRows());
    const FaceHostContext* pContext = FaceHostGetContext();
    EXPECT_EQ(GetScreenWidth(), pContext->nScreenWidth);
    EXPECT_EQ(static_cast<s32>(static_cast<f32>(GetScreenWidth()) / 16.0f * 9.0f), pContext->nScreenHeight);
    EXPECT_EQ(GetDevice(), pContext->pDevice);
    EXPECT_EQ(GetGraphicsSystem(), pContext->pDisplay);

    Passes(1);  // the root task's first pass sets up the pack pools
    LoadDemoPack();
    FaceInstance* pInst = m_portrait.pInstance;
    FaceTexture* pBase = m_portrait.pBaseTexture;
    ASSERT_NE(nullptr, pInst);
    ASSERT_NE(nullptr, pBase);

    DisplayMode request{};
    request.InitFromCurrent();
    request.SetSize(800, 450);
    ASSERT_TRUE(RequestDisplayChange(request));
    Passes(4);
    ASSERT_FALSE(IsDisplayChanging());
    EXPECT_EQ(800, pContext->nScreenWidth);
    EXPECT_EQ(450, pContext->nScreenHeight);
    EXPECT_EQ(FACE_HOST_GRID, FaceGridColumns()) << "initialised again after the reset";
    EXPECT_EQ(pInst, m_portrait.pInstance);
    EXPECT_EQ(pBase, m_portrait.pBaseTexture);
    plat::SurfaceDesc desc{};
    ASSERT_EQ(plat::RESULT_OK, pBase->pTexture->GetLevelDesc(0, &desc)) << "the managed texture survived";
    EXPECT_EQ(256u, desc.uWidth);

    // One frame of a story character: tick, update, draw between the brackets.
    FaceHostTick();
    m_portrait.RestartClock();
    s32 x = 0, y = 0, w = 400, h = 400;
    m_portrait.Update(&x, &y, &w, &h);
    EXPECT_EQ(1, m_portrait.PlayMotion(0, 300, 0));
    SetViewport(10.0f, 10.0f, 100.0f, 100.0f);
    FaceHostPrepareDraw();
    EXPECT_EQ(2u, State(plat::RS_CULL_MODE)) << "cull mode index 1";
    EXPECT_EQ(1, m_portrait.Draw(x, y, w, h));
    EXPECT_EQ(0, m_portrait.Draw(x, y, 0, h));
    FaceHostFinishDraw();
    plat::Viewport vp{};
    GetDevice()->GetViewport(&vp);
    EXPECT_EQ(0u, vp.uX);
    EXPECT_EQ(800u, vp.uWidth) << "the full-screen viewport again";
    EXPECT_EQ(plat::CMP_ALWAYS, static_cast<s32>(State(plat::RS_STENCIL_FUNC)));
}

}  // namespace
