// The program with the game's services: the renderer's defaults after
// start-up and their release at shutdown, the composition through the 2-D
// vertex drawer, a lost device reset with the recoverable objects, the
// shader control's draw-pass begin and end on "DispThread", and the
// registry's folders from the settings file.
#include "game_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "data/fname_registry.h"
#include "graphics/crecoverresourcemanager.h"
#include "graphics/ctexture.h"
#include "graphics/draw_host.h"
#include "graphics/game_shader_constants.h"
#include "graphics/model_draw_values.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "graphics/std_shader_constants.h"
#include "platform/checked/checked_objects.h"
#include "system/chardware.h"
#include "system/display_change.h"
#include "system/shared_state.h"
#include "graphics/texture/notice_counter.h"
#include "tools/fname_list_writer.h"

namespace {

using progtest::Log;

u32 DeviceState(plat::RenderStateType eState)
{
    u32 u = 0;
    GetDevice()->GetRenderState(eState, &u);
    return u;
}

u32 SamplerState(u32 uSampler, plat::SamplerStateType eType)
{
    u32 u = 0;
    GetDevice()->GetSamplerState(uSampler, eType, &u);
    return u;
}

void ExpectVector(const Vector4& v, f32 x, f32 y, f32 z, f32 w, const char* pszWhat)
{
    EXPECT_FLOAT_EQ(v.x, x) << pszWhat;
    EXPECT_FLOAT_EQ(v.y, y) << pszWhat;
    EXPECT_FLOAT_EQ(v.z, z) << pszWhat;
    EXPECT_FLOAT_EQ(v.w, w) << pszWhat;
}

// The draws of a frame into the back buffer.
std::vector<plat::DrawRecord> ComposeDraws(plat::CheckedDevice* pDevice, u32 uFramesBack)
{
    plat::FrameRecord frame;
    std::vector<plat::DrawRecord> out;
    if (!pDevice->GetFrame(uFramesBack, &frame)) {
        return out;
    }
    plat::Surface* pBack = nullptr;
    if (pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack) != plat::RESULT_OK) {
        return out;
    }
    for (const plat::DrawRecord& d : frame.draws) {
        if (d.auRenderTargets[0] == pBack->GetSerial()) out.push_back(d);
    }
    pBack->Release();
    return out;
}

TEST_F(GameTest, StartUpLeavesTheRenderDefaultsAndShutdownTakesThemBack)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(GetShaderControl()->IsGameControl()) << "the game control is installed before the device";
    EXPECT_FALSE(IsShaderBankReady());

    // The device holds preset 0 with the alpha test, separate alpha blending
    // and samplers wrapped and unfiltered; the 18 declarations exist.
    EXPECT_EQ(DeviceState(plat::RS_COLOR_WRITE_ENABLE), 0xFu);
    EXPECT_EQ(DeviceState(plat::RS_SRC_BLEND), u32(plat::BLEND_SRC_ALPHA));
    EXPECT_EQ(DeviceState(plat::RS_BLEND_OP_ALPHA), u32(plat::BLENDOP_REV_SUBTRACT));
    EXPECT_EQ(DeviceState(plat::RS_SRC_BLEND_ALPHA), u32(plat::BLEND_ONE));
    EXPECT_EQ(DeviceState(plat::RS_ALPHA_TEST_ENABLE), 1u);
    EXPECT_EQ(DeviceState(plat::RS_SEPARATE_ALPHA_BLEND_ENABLE), 1u);
    for (u32 s = 0; s < 8; ++s) {
        EXPECT_EQ(SamplerState(s, plat::SAMP_ADDRESS_U), u32(plat::ADDRESS_WRAP)) << s;
        EXPECT_EQ(SamplerState(s, plat::SAMP_MAG_FILTER), u32(plat::FILTER_NONE)) << s;
        EXPECT_EQ(SamplerState(s, plat::SAMP_MIP_FILTER), u32(plat::FILTER_NONE)) << s;
    }
    for (plat::VertexDeclaration* pDecl : GetRenderStateCache().apDecl) EXPECT_NE(pDecl, nullptr);

    // The standard constants' defaults, the off-screen entry of the device code, the game constants.
    const StdShaderConstants& c = GetStdShaderConstants();
    ExpectVector(c.vParam, 256.0f, 0.0f, 1.0f, 0.0f, "parameter vector");
    ExpectVector(c.vHighLightCol, 0.35f, 0.35f, 0.35f, 0.0f, "highlight colour");
    ExpectVector(c.avLightCol[0], 1.0f, 0.0f, 0.0f, 1.0f, "light colour 0");
    ASSERT_NE(c.pOffscreenEntry, nullptr);
    EXPECT_EQ(c.pOffscreenEntry->pTexture, GetOffscreenColorTexture());
    ExpectVector(*GetToneColor(), 1.0f, 1.0f, 1.0f, 1.0f, "tone colour");
    // The 2-D state: draw type 0, its constants, no techniques yet.
    EXPECT_EQ(Get2DDrawType(), 0);
    ExpectVector(GetSprite2DConstants().avLuminance[0], 0.299f, 0.587f, 0.114f, 0.0f, "luminance");
    EXPECT_EQ(GetSpriteTechniques().apPlain[0], nullptr);
    EXPECT_TRUE(GetRecoverResourceManager().GetEntries().empty());

    // The shader pack of the boot scene builds the bank, and the drawers find their techniques.
    WriteShaderPack();
    ASSERT_TRUE(LoadStartupShaderPack());
    EXPECT_TRUE(IsShaderBankReady());
    EXPECT_GT(GetShaderBank().GetRecordCount(), 0);
    EXPECT_NE(GetSpriteTechniques().apPlain[0], nullptr);
    EXPECT_NE(GetPrimDrawer().apTechnique[PRIM_VERTEX_COLOR], nullptr);
    EXPECT_EQ(GetZFunc(), 3) << "the bank resets the render states";

    NoticeCounter model;  // left registered: shutdown empties the lists last
    GetRecoverResourceManager().RegisterObject(&model);

    Stop();
    EXPECT_TRUE(GetRecoverResourceManager().GetObjects().empty());
    EXPECT_FALSE(IsShaderBankReady());
    EXPECT_EQ(GetSpriteTechniques().apPlain[0], nullptr) << "no slot points into the released bank";
    EXPECT_EQ(GetSpriteTechniques().apRotated[12], nullptr);
    EXPECT_EQ(GetPrimDrawer().apTechnique[PRIM_VERTEX_COLOR], nullptr);
    for (plat::VertexDeclaration* pDecl : GetRenderStateCache().apDecl) EXPECT_EQ(pDecl, nullptr);
    EXPECT_EQ(GetShaderControl()->GetVertexShaderCount(), 0) << "the container went with the shader pack";
}

TEST_F(GameTest, CompositionDrawsThePictureThroughThe2DVertexDrawer)
{
    m_windows.SetScreenSize(1920, 1200);  // borderless on 16:10: bars above and below
    SaveSettings(2);
    ASSERT_TRUE(Start());
    WriteShaderPack();
    ASSERT_TRUE(LoadStartupShaderPack());
    const TechniqueRecord* pTechnique = GetSpriteTechniques().apPlain[0];
    ASSERT_NE(pTechnique, nullptr);
    plat::VertexBuffer* pRing = GetDynamicVertexBuffer();
    Passes(1);

    const std::vector<plat::DrawRecord> draws = ComposeDraws(Device(), 1);
    ASSERT_EQ(draws.size(), 1u);
    const plat::DrawRecord& d = draws[0];
    EXPECT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.Texture(0), SerialOf(GetOffscreenColorTexture()));
    EXPECT_EQ(d.uDeclaration, SerialOf(GetRenderStateCache().apDecl[SPRITE_DECL_PLAIN]));
    EXPECT_EQ(d.uVertexShader, SerialOf(pTechnique->pass[0].pVertexShader)) << "technique of 2-D type 0";
    EXPECT_EQ(d.aStreams[0].uBuffer, SerialOf(pRing));
    EXPECT_EQ(d.aStreams[0].uStride, 36u);
    EXPECT_EQ(d.uIndexBuffer, SerialOf(GetSequentialIndexBuffer()));
    EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d.uPrimitiveCount, 2u);
    // Render mode 4 with the alternate set off: preset 4 (colour only, source
    // replaces); 2-D state 0: depth always, no writes, no alpha test.
    EXPECT_EQ(d.RenderState(plat::RS_COLOR_WRITE_ENABLE), 0x7u);
    EXPECT_EQ(d.RenderState(plat::RS_SRC_BLEND), u32(plat::BLEND_ONE));
    EXPECT_EQ(d.RenderState(plat::RS_DEST_BLEND), u32(plat::BLEND_ZERO));
    EXPECT_EQ(d.RenderState(plat::RS_SRC_BLEND_ALPHA), u32(plat::BLEND_ZERO));
    EXPECT_EQ(d.RenderState(plat::RS_DEPTH_FUNC), u32(plat::CMP_ALWAYS));
    EXPECT_EQ(d.RenderState(plat::RS_DEPTH_WRITE_ENABLE), 0u);
    EXPECT_EQ(d.RenderState(plat::RS_ALPHA_TEST_ENABLE), 0u);
    EXPECT_EQ(GetRenderMode(), 0u);
    EXPECT_EQ(GetAlternateBlendSet(), 1) << "the scene's blend set comes back";

    // The corners in clip space: the picture spans 0.05..0.95 of the height.
    auto* pBuffer = dynamic_cast<plat::CheckedVertexBuffer*>(pRing);
    ASSERT_NE(pBuffer, nullptr);
    SpriteVertex v[4];
    std::memcpy(v, pBuffer->store.bytes.data() + d.aStreams[0].uOffset, sizeof(v));
    const f32 aExpect[4][2] = {{-1.0f, 0.9f}, {1.0f, 0.9f}, {-1.0f, -0.9f}, {1.0f, -0.9f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].fX, aExpect[i][0], 1e-5f) << i;
        EXPECT_NEAR(v[i].fY, aExpect[i][1], 1e-5f) << i;
    }
    EXPECT_EQ(v[3].uU, FloatToHalfTexCoord(1.0f));
    EXPECT_EQ(v[3].uV, FloatToHalfTexCoord(1.0f));
}

TEST_F(GameTest, LostDeviceInTheFrameLoopIsResetWithTheRecoverableObjects)
{
    ASSERT_TRUE(Start());
    Passes(2);
    CTexture blur;
    blur.Init();
    ASSERT_EQ(blur.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "BlurTex", 1, 0, 1), 1);
    NoticeCounter model;
    GetRecoverResourceManager().RegisterObject(&model);
    const u32 uBlurBefore = SerialOf(blur.GetEntry(0)->pTexture);
    const u32 uPictureBefore = SerialOf(GetOffscreenColorTexture());
    ASSERT_NE(GetRenderStateCache().apStageTexture[0], nullptr) << "the composed picture";

    // The device refuses its Reset while any default-pool object is alive:
    // a reset that goes through shows that the release half left none.
    Device()->LoseDevice(1);
    int iPasses = 0;
    while (std::count(Log().begin(), Log().end(), "DeviceReset") == 0 && iPasses < 10) {
        Passes(1);
        ++iPasses;
    }
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "ResetFailed"), 0);
    ASSERT_EQ(std::count(Log().begin(), Log().end(), "DeviceReset"), 1);
    EXPECT_EQ(Device()->GetStatus(), plat::DEVICE_STATUS_OK);
    // Right after it: nothing cached holds, the default states are on the device.
    EXPECT_EQ(GetRenderStateCache().apStageTexture[0], nullptr);
    EXPECT_EQ(GetZFunc(), 3);
    EXPECT_EQ(DeviceState(plat::RS_DEPTH_FUNC), u32(plat::CMP_LESS_EQUAL));
    EXPECT_EQ(DeviceState(plat::RS_ALPHA_REF), 4u);
    EXPECT_EQ(GetAlternateBlendSet(), 1);
    Passes(3);
    EXPECT_FALSE(IsDisplayChanging());

    ASSERT_NE(blur.GetEntry(0)->pTexture, nullptr) << "made again after the reset";
    EXPECT_NE(SerialOf(blur.GetEntry(0)->pTexture), uBlurBefore);
    EXPECT_EQ(blur.GetWidth(0), GetScreenWidth());
    EXPECT_EQ(model.iReleases, 1);
    EXPECT_EQ(model.iCreates, 1);
    EXPECT_EQ(model.iNotices, 1) << "the after-reset notice";

    // The frames after it compose the new picture again.
    const std::vector<plat::DrawRecord> draws = ComposeDraws(Device(), 1);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].Ok()) << draws[0].pszError;
    EXPECT_NE(SerialOf(GetOffscreenColorTexture()), uPictureBefore);
    EXPECT_EQ(draws[0].Texture(0), SerialOf(GetOffscreenColorTexture()));

    GetRecoverResourceManager().UnregisterObject(&model);
    blur.Release();
}

// The game control with the thread and order of its draw-pass calls noted.
class NotingControl : public CGameShaderInCtrl {
public:
    void BeginDrawPass() override
    {
        Note("begin");
        CGameShaderInCtrl::BeginDrawPass();
    }
    void EndDrawPass() override
    {
        Note("end");
        CGameShaderInCtrl::EndDrawPass();
    }
    void Note(const char* pszWhat)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.emplace_back(pszWhat, std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> calls;
};

NotingControl* g_pNoting = nullptr;

int DrawProc(CTask*)
{
    g_pNoting->Note("draw");
    // Left for the control's end of the pass to put back.
    *GetToneColor() = Vector4(0.5f, 0.5f, 0.5f, 0.5f);
    SetModelParamVector(Vector4(0.0f, 2.0f, 0.0f, 0.0f));
    return 0;
}

// The noting control outlives the shutdown, which still asks the control.
class DrawPassTest : public GameTest {
protected:
    void TearDown() override
    {
        GameTest::TearDown();
        g_pNoting = nullptr;
    }
    NotingControl control;
};

TEST_F(DrawPassTest, ShaderControlBeginsAndEndsTheDrawPassOnTheDrawThread)
{
    ASSERT_TRUE(Start());
    g_pNoting = &control;
    SetShaderControl(&control);
    CTask* pTask = CreateRootTask(nullptr);
    ASSERT_NE(pTask, nullptr);
    pTask->SetDrawFunc(DrawProc);
    Passes(3);  // the task runs from the frame after its creation

    ASSERT_GE(control.calls.size(), 3u);
    const auto it = std::find_if(control.calls.begin(), control.calls.end(),
                                 [](const auto& c) { return c.first == "draw"; });
    ASSERT_NE(it, control.calls.end());
    ASSERT_NE(it, control.calls.begin());
    ASSERT_NE(it + 1, control.calls.end());
    EXPECT_EQ((it - 1)->first, "begin");
    EXPECT_EQ((it + 1)->first, "end");
    for (const auto& c : control.calls) {
        EXPECT_EQ(c.second, it->second) << c.first << ": on the thread that runs the draw callbacks";
        EXPECT_NE(c.second, std::this_thread::get_id()) << c.first << ": not on the main thread";
    }
    ExpectVector(*GetToneColor(), 1.0f, 1.0f, 1.0f, 1.0f, "tone colour after the pass");
    ExpectVector(GetModelParamVector(), 1.0f, 0.0f, 0.0f, 0.0f, "model parameter after the pass");

    pTask->Kill();
    Passes(1);
}

struct FolderCase {
    const char* pszName;
    const char* pszSettings;  // null: no settings file
    const char* pszData;      // below the test folder, or "." for the default
};

class RegistryFolderTest : public GameTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(RegistryFolderTest, BaseListsJoinTheDataPathOfTheSettings)
{
    const FolderCase& c = GetParam();
    const std::string sData = std::string(c.pszData) == "." ? "." : At(c.pszData);
    if (c.pszSettings) {
        WriteText("ApplicationConfig.ini", std::string("[database]\npath=") + sData + "\n");
        // The folder the settings name must be there: a missing one stops the start.
        std::filesystem::create_directories(sData);
    }
    WriteFileList(c.pszData);  // start-up needs the folder and its file list
    ASSERT_TRUE(Start());
    EXPECT_STREQ(GetFnameDataFolder(), sData.c_str());
    EXPECT_STREQ(GetFnameDlcFolder(), (sData + "/dlc/").c_str());

    ASSERT_TRUE(InitFnameRegistry());
    CFnameListWriter w;
    w.Group("BOOTSTRAP").Entry({"FONT"}, "font/font.cat");
    const std::vector<u8> list = w.Build();
    ASSERT_EQ(ParseFnameList(ByteView(list.data(), list.size()), nullptr), 1);
    ASSERT_NE(FindFilePath("BOOTSTRAP", "FONT"), nullptr);
    EXPECT_STREQ(FindFilePath("BOOTSTRAP", "FONT")->szPath, (sData + "/font/font.cat").c_str());
    TermFnameRegistry();
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryFolderTest,
                         ::testing::Values(FolderCase{"FromTheSettingsFile", "yes", "data"},
                                           FolderCase{"NoSettingsFileIsDot", nullptr, "."}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.pszName);
                         });

}  // namespace
