// The renderer inside the running program: the device code's own reset calls
// the recovery halves through the render hooks, and the drawers use the
// device code's ring, index buffers and off-screen targets by default.
#include "app/program_fixture.h"

#include "graphics/crecoverresourcemanager.h"
#include "graphics/ctexture.h"
#include "graphics/draw_host.h"
#include "graphics/render_host.h"
#include "graphics/sprite_draw.h"
#include "system/chardware.h"
#include "system/shared_state.h"
#include "graphics/texture/notice_counter.h"

namespace {

// Render hooks that run the recovery halves, with the after-reset notices.
class RecoveringHooks : public progtest::TestRenderHooks {
public:
    void ReleaseRecoverableResources() override { ::ReleaseRecoverableResources(); }
    void RecreateRecoverableResources() override
    {
        ::RecreateRecoverableResources();
        GetRecoverResourceManager().NotifyObjectsReset();
    }
};

class ProgramResetTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
    }
    void TearDown() override
    {
        GetRecoverResourceManager().ClearLists();
        ProgramTest::TearDown();
    }
    static DisplayMode Mode(s32 iWidth, s32 iHeight)
    {
        DisplayMode m;
        m.InitFromCurrent();
        m.SetSize(iWidth, iHeight);
        m.iWindowMode = 0;
        return m;
    }
    RecoveringHooks m_recovering;
};

TEST_F(ProgramResetTest, TheDeviceResetMakesRecoverableTargetsAgainAtTheNewSize)
{
    GameServiceOverrides o;
    o.pSaveHost = &m_save;
    o.pRenderHooks = &m_recovering;
    o.pSceneHooks = &m_scene;
    o.pDeviceClientHooks = &m_clients;
    ComposeGame(&o);
    ASSERT_TRUE(Start());
    CTexture blur;
    blur.Init();
    ASSERT_EQ(blur.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "BlurTex", 1, 0, 1), 1);
    NoticeCounter model;
    GetRecoverResourceManager().RegisterObject(&model);

    ASSERT_EQ(ResetDevice(Mode(1600, 900)), 0);
    EXPECT_EQ(blur.GetWidth(0), 1600);
    EXPECT_EQ(blur.GetHeight(0), 900);
    EXPECT_EQ(model.iReleases, 1);
    EXPECT_EQ(model.iCreates, 1);
    EXPECT_EQ(model.iNotices, 1);

    // The drawers write into the device code's ring and read its index buffer.
    ASSERT_EQ(GetDevice()->BeginScene(), plat::RESULT_OK);
    const u32 uBefore = GetDynamicWriteOffset();
    DrawSprite(nullptr, 0.0f);
    EXPECT_EQ(GetDynamicWriteOffset(), uBefore + 144);
    const plat::DrawRecord d = Device()->GetCurrentFrame().draws.back();
    EXPECT_EQ(d.aStreams[0].uBuffer, GetDynamicVertexBuffer()->GetSerial());
    EXPECT_EQ(d.uIndexBuffer, GetSequentialIndexBuffer()->GetSerial());
    GetDevice()->EndScene();
    // The off-screen targets are seen as entries of the new size.
    ASSERT_NE(GetOffscreenColorEntry(), nullptr);
    EXPECT_EQ(GetOffscreenColorEntry()->pTexture, GetOffscreenColorTexture());
    EXPECT_EQ(GetOffscreenColorEntry()->GetWidth(), 1600);
    EXPECT_EQ(GetOffscreenDepthEntry()->pSurface, GetOffscreenDepthSurface());
    EXPECT_EQ(GetOffscreenDepthEntry()->iFormat, TEX_FORMAT_D24S8);

    GetRecoverResourceManager().UnregisterObject(&model);
    blur.Release();
    Stop();
}

TEST_F(ProgramResetTest, TheDeviceRefusesToResetWhileARecoverableTargetIsLeftAlive)
{
    ASSERT_TRUE(Start());  // hooks that release nothing
    CTexture blur;
    blur.Init();
    ASSERT_EQ(blur.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "BlurTex", 1, 0, 1), 1);
    EXPECT_EQ(ResetDevice(Mode(1600, 900)), -1);
    blur.Release();
    EXPECT_EQ(ResetDevice(Mode(1600, 900)), 0) << "nothing else was holding the device";
    Stop();
}

}  // namespace
