// One frame drawn through the game's own calls on the booted demo game in a
// real window: a colour rectangle, a textured sprite, 2-D text and a
// textured, lit model into the off-screen picture, composed onto the back
// buffer. The OpenGL device's pixels are read back and checked; the
// checked device recorded the same draws.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "demo_window_fixture.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/game_shader_constants.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/model_draw_values.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "graphics/std_shader_constants.h"
#include "graphics/texture_entry.h"
#include "graphics/text_draw.h"
#include "system/display_change.h"
#include "system/frame_present.h"
#include "system/main_window.h"
#include "system/matrix.h"
#include "system/name_hash.h"
#include "tools/image_writer.h"
#include "tools/model_writer.h"

namespace {

constexpr u32 BACKGROUND = 0xFF102040u;

// Channels within a tolerance.
::testing::AssertionResult ChannelsNear(u32 uActual, u32 uExpected, u32 uTolerance = 6)
{
    for (u32 uShift = 0; uShift < 24; uShift += 8) {
        const s32 a = s32((uActual >> uShift) & 0xFF), e = s32((uExpected >> uShift) & 0xFF);
        if (u32(std::abs(a - e)) > uTolerance) {
            char a[64]; std::snprintf(a, sizeof(a), "0x%08x is not 0x%08x", uActual, uExpected);
            return ::testing::AssertionFailure() << a;
        }
    }
    return ::testing::AssertionSuccess();
}

// A quad of two triangles facing the viewer (normal +z), x -1..1, y 0..2,
// with a plain lit material of no texture slots (the bound texture stays).
KmdDesc LitQuad()
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED;
    const f32 afCorners[4][2] = {{-1, 0}, {1, 0}, {-1, 2}, {1, 2}};
    for (const auto& c : afCorners) {
        KmdVertexDesc v;
        v.afPosition[0] = c[0];
        v.afPosition[1] = c[1];
        d.vertices.push_back(v);
    }
    d.indices = {0, 1, 2, 2, 1, 3};
    d.ranges = {{2, 0}};
    d.materials = {KmdMaterialDesc("NONE", 0)};
    KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    g.afBoxMin[0] = -1;
    g.afBoxMax[0] = 1;
    g.afBoxMax[1] = 2;
    d.groups = {g};
    d.afBoxMin[0] = d.afBoxMin[2] = -1.0f;
    d.afBoxMax[0] = d.afBoxMax[2] = 1.0f;
    d.afBoxMax[1] = 2.0f;
    return d;
}

// A virtual X server of the test's own with a 4:3 screen, the display of
// the process while it runs (the previous one is set back at the end).
class FourByThreeDisplay {
public:
    ~FourByThreeDisplay() { Stop(); }
    bool Start()
    {
        const std::string sDisplay = StartVirtualDisplay(&m_pid, "1024x768x24");
        if (sDisplay.empty()) return false;
        const char* pszOld = std::getenv("DISPLAY");
        m_bHadDisplay = pszOld != nullptr;
        m_sOldDisplay = pszOld != nullptr ? pszOld : "";
        setenv("DISPLAY", sDisplay.c_str(), 1);
        return true;
    }
    void Stop()
    {
        if (m_pid <= 0) return;
        if (m_bHadDisplay) {
            setenv("DISPLAY", m_sOldDisplay.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        ::kill(m_pid, SIGTERM);
        int iStatus = 0;
        ::waitpid(m_pid, &iStatus, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_bHadDisplay = false;
    std::string m_sOldDisplay;
};

class GamePictureTest : public DemoWindowTest {
protected:
    void TearDown() override
    {
        SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        SetShaderVec30(Vector4());
        if (m_pModel != nullptr) {
            m_pModel.reset();
        }
        m_green.ReleaseTexture();
        m_orange.ReleaseTexture();
        DemoWindowTest::TearDown();
    }

    // A 2 x 2 texture of one colour (0xAARRGGBB), made from an image file as the game makes its textures.
    void SolidTexture(TextureEntry* pEntry, u32 uColor, std::vector<u8>* pImage)
    {
        std::vector<u8> pixels;
        for (int i = 0; i < 4; ++i) {
            pixels.insert(pixels.end(), {u8(uColor >> 16), u8(uColor >> 8), u8(uColor), u8(uColor >> 24)});
        }
        *pImage = WritePng(2, 2, 4, pixels);
        ASSERT_TRUE(pEntry->LoadFromMemory(pImage->data(), u32(pImage->size())));
    }

    u32 BackPixel(u32 x, u32 y)
    {
        plat::Surface* pBack = nullptr;
        EXPECT_EQ(GetDevice()->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
        const u32 u = plat::AsChecked(GetDevice())->ReadPixelArgb(pBack, x, y);
        pBack->Release();
        return u;
    }

    TextureEntry m_green{};
    TextureEntry m_orange{};
    std::vector<u8> m_greenImage, m_orangeImage;
    std::vector<u8> m_modelImage;
    std::unique_ptr<CKmd_Toon> m_pModel;
};

// The game on a 4:3 screen in borderless full screen: the picture is
// composed into the 16:9 rectangle between bars.
class LetterboxPictureTest : public GamePictureTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.Start()) << "no Xvfb for a 4:3 screen";
        GamePictureTest::SetUp();
    }
    void TearDown() override
    {
        GamePictureTest::TearDown();
        m_display.Stop();
    }

    FourByThreeDisplay m_display;
};

TEST_F(LetterboxPictureTest, ASpriteRectangleTextAndLitModelAreComposedBetweenLetterboxBars)
{
    ASSERT_TRUE(Start());
    plat::GlRenderer* pRenderer = plat::GetGlRenderer(GetDevice());
    ASSERT_NE(pRenderer, nullptr);
    ASSERT_TRUE(PassUntilFirstLogo());  // the shader pack and the boot font are loaded
    // Borderless full screen at the desktop's size.
    DisplayMode request{};
    request.InitFromCurrent();
    request.SetSize(0, 0);
    request.iWindowMode = 2;
    ASSERT_TRUE(RequestDisplayChange(request));
    Passes(4);
    ASSERT_FALSE(IsDisplayChanging());
    ASSERT_TRUE(IsLetterboxed());
    plat::Device* pDevice = GetDevice();
    plat::CheckedDevice* pChecked = plat::AsChecked(pDevice);

    SolidTexture(&m_green, 0xFF00FF00u, &m_greenImage);
    SolidTexture(&m_orange, 0xFFFFC080u, &m_orangeImage);
    m_modelImage = WriteKmdImage(LitQuad());
    m_pModel = std::make_unique<CKmd_Toon>();
    m_pModel->Reset(0);
    ASSERT_EQ(m_pModel->MakeFromMemory(m_modelImage.data(), s32(m_modelImage.size()), 0, 1), 0);

    // The frame: the off-screen picture cleared, the four drawers, the composition.
    BeginFrame();
    const u32 uDrawsBefore = u32(pChecked->GetCurrentFrame().draws.size());
    ASSERT_EQ(pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, BACKGROUND,
                             1.0f, 0),
              plat::RESULT_OK);
    const RectQuad rect = {0.05f, 0.1f, 0.0f, 0.2f, 0.2f, 1.0f, 0.0f, 0.0f, 1.0f};
    Set2DRenderState(1);  // untextured
    DrawRect(&rect, 0.0f);
    Set2DRenderState(0);
    ASSERT_TRUE(SetStageTexture(0, &m_green));
    const SpriteQuad sprite = {0.3f, 0.1f, 0.0f, 0.2f, 0.2f, 0, 1, 0, 1, 1.0f, 1.0f, 1.0f, 1.0f};
    DrawSprite(&sprite, 0.0f);
    DrawText("ABC", 0, 100.0f, 500.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f);

    StdShaderConstants& light = GetStdShaderConstants();
    light.avLightDir[0] = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
    light.avLightCol[0] = Vector4(0.5f, 0.5f, 0.5f, 1.0f);
    light.vAmbient = Vector4(0.25f, 0.25f, 0.25f, 1.0f);
    Matrix44 identity, projection;
    identity.InitIdentity();
    Mat44Scaling(&projection, Vector4(0.2f, 0.2f, 0.0f, 1.0f));
    projection.row[3] = Vector4(0.0f, -0.6f, 0.5f, 1.0f);  // x -0.2..0.2, y -0.6..-0.2 in clip space
    m_pModel->SetMatrices(identity, &identity, identity, projection, 1);
    ASSERT_TRUE(SetStageTexture(0, &m_orange));
    ASSERT_EQ(m_pModel->BeginDraw(), 1);
    ASSERT_EQ(m_pModel->DrawGroup(0), 1);
    ASSERT_EQ(m_pModel->EndDraw(), 1);
    ComposeFrame();
    EndFrame();

    // Screen fractions of the picture to back-buffer pixels, through the rectangle it was composed into.
    plat::Surface* pBack = nullptr;
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
    plat::SurfaceDesc back{};
    ASSERT_EQ(pBack->GetDesc(&back), plat::RESULT_OK);
    pBack->Release();
    const PictureRect place = GetLastComposeRect();
    EXPECT_GT(place.fTop, 0.05f) << "bars above and below the 16:9 picture on a 4:3 screen";
    auto at = [&](f32 fX, f32 fY) {
        const f32 fBackX = (place.fLeft + fX * (place.fRight - place.fLeft)) * f32(back.uWidth);
        const f32 fBackY = (place.fTop + fY * (place.fBottom - place.fTop)) * f32(back.uHeight);
        return BackPixel(u32(fBackX), u32(fBackY));
    };
    struct Probe {
        const char* pszWhat;
        f32 fX, fY;
        u32 uExpected;
    } probes[] = {
        {"rectangle", 0.15f, 0.2f, 0xFFFF0000u},
        {"sprite", 0.4f, 0.2f, 0xFF00FF00u},
        {"background", 0.9f, 0.05f, BACKGROUND},
        // The model's quad, orange lit at 0.25 ambient + 0.5 light.
        {"model", 0.5f, 0.7f, 0xFFBF9060u},
        {"beside the model", 0.25f, 0.7f, BACKGROUND},
        {"bar above", 0.5f, -0.02f, 0xFF000000u},
        {"bar below", 0.5f, 1.02f, 0xFF000000u},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(ChannelsNear(at(p.fX, p.fY), p.uExpected)) << p.pszWhat;
    }
    // The text: some pixels of its line differ from the background.
    int iInk = 0;
    for (f32 fX = 0.0f; fX < 0.5f; fX += 0.004f) {
        for (f32 fY = 0.62f; fY < 1.0f; fY += 0.005f) {
            iInk += ChannelsNear(at(fX, fY), BACKGROUND, 2) ? 0 : 1;
        }
    }
    EXPECT_GT(iInk, 0) << "the text left no pixel";

    // The same draws recorded: rectangle, sprite, text, model, composition; all valid.
    const std::vector<plat::DrawRecord> draws = pChecked->GetCurrentFrame().draws;
    ASSERT_GE(draws.size(), uDrawsBefore + 5);
    for (size_t i = uDrawsBefore; i < draws.size(); ++i) {
        EXPECT_TRUE(draws[i].Ok()) << i << ": " << (draws[i].pszError ? draws[i].pszError : "");
    }
    EXPECT_EQ(pRenderer->CountDrawsSkipped(), 0u) << pRenderer->GetLastError();
}

}  // namespace

namespace {

// The lit quad skinned to two bones (every vertex on bone 0), in a toon material.
KmdDesc SkinnedToonQuad()
{
    KmdDesc d = LitQuad();
    d.uFlags |= KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    d.materials = {KmdMaterialDesc("TOON", 0)};
    d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1}, {CalcNameHash("arm"), {0, 1, 0}, 0}};
    KmdPaletteDesc p;
    p.iCount = 2;
    p.aiNode[1] = 1;
    d.palettes = {p};
    d.groups[0].commands = {KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                            KmdCommand(KMD_CMD_PRIMITIVES, 0)};
    return d;
}

TEST_F(GamePictureTest, ASkinnedToonModelIsDrawnWhereItsBoneMovesItInTheModelColour)
{
    ASSERT_TRUE(Start());
    plat::GlRenderer* pRenderer = plat::GetGlRenderer(GetDevice());
    ASSERT_NE(pRenderer, nullptr);
    ASSERT_TRUE(PassUntilFirstLogo());
    plat::Device* pDevice = GetDevice();
    SolidTexture(&m_orange, 0xFFFFC080u, &m_orangeImage);
    m_modelImage = WriteKmdImage(SkinnedToonQuad());
    m_pModel = std::make_unique<CKmd_Toon>();
    m_pModel->Reset(0);
    ASSERT_EQ(m_pModel->MakeFromMemory(m_modelImage.data(), s32(m_modelImage.size()), 0, 1), 0);
    // Bone 0 moves the quad 2 units right: 0.4 in clip space, a fifth of the screen.
    Matrix44 aSkin[2];
    Mat44Translation(&aSkin[0], 2.0f, 0.0f, 0.0f);
    aSkin[1].InitIdentity();
    m_pModel->SetSkinMatrixBuffer(aSkin);

    StdShaderConstants& light = GetStdShaderConstants();
    light.avLightDir[0] = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
    light.avLightCol[0] = Vector4(0.5f, 0.5f, 0.5f, 1.0f);
    light.vAmbient = Vector4(0.25f, 0.25f, 0.25f, 1.0f);
    Matrix44 identity, projection;
    identity.InitIdentity();
    Mat44Scaling(&projection, Vector4(0.2f, 0.2f, 0.0f, 1.0f));
    projection.row[3] = Vector4(0.0f, -0.6f, 0.5f, 1.0f);

    // Lit at 0.75, in the toon's full band: the texture's own colour, times
    // the model colour (a tint, as a character's colour fade sets it), and
    // half gone into the background with the body fade half way or the
    // fade near the camera in its first half, a quarter left with both. The
    // fade vector is as a character sends it: (body, near A, body, near B).
    const struct {
        Vector4 vModelColour;
        Vector4 vFade;
        u32 uExpected;
    } cases[] = {
        {Vector4(1.0f, 1.0f, 1.0f, 1.0f), Vector4(), 0xFFFFC080u},
        {Vector4(0.5f, 1.0f, 0.25f, 1.0f), Vector4(), 0xFF80C020u},
        {Vector4(1.0f, 1.0f, 1.0f, 1.0f), Vector4(0.5f, 0.0f, 0.5f, 0.0f), 0xFF887060u},
        {Vector4(1.0f, 1.0f, 1.0f, 1.0f), Vector4(0.0f, 0.5f, 0.0f, 0.0f), 0xFF887060u},
        {Vector4(1.0f, 1.0f, 1.0f, 1.0f), Vector4(0.5f, 0.5f, 0.5f, 0.0f), 0xFF4C4850u},
    };
    for (const auto& c : cases) {
        SetModelColor(c.vModelColour);
        SetShaderVec30(c.vFade);
        BeginFrame();
        ASSERT_EQ(pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL,
                                 BACKGROUND, 1.0f, 0),
                  plat::RESULT_OK);
        m_pModel->SetMatrices(identity, &identity, identity, projection, 1);
        ASSERT_TRUE(SetStageTexture(0, &m_orange));
        ASSERT_EQ(m_pModel->BeginDraw(), 1);
        ASSERT_EQ(m_pModel->DrawGroup(0), 1);
        ASSERT_EQ(m_pModel->EndDraw(), 1);
        SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        SetShaderVec30(Vector4());
        ComposeFrame();
        EndFrame();

        EXPECT_TRUE(ChannelsNear(BackPixel(u32(0.7f * 1280), u32(0.7f * 720)), c.uExpected))
            << "where the bone put it, model colour " << c.vModelColour.x << " " << c.vModelColour.y << " "
            << c.vModelColour.z << ", fade " << c.vFade.x << " " << c.vFade.y;
        EXPECT_TRUE(ChannelsNear(BackPixel(u32(0.45f * 1280), u32(0.7f * 720)), BACKGROUND))
            << "where it stood unskinned";
    }
    EXPECT_EQ(pRenderer->CountDrawsSkipped(), 0u) << pRenderer->GetLastError();
}

}  // namespace

namespace {

// Every vertex input a demo program may take, for a draw with any pair.
struct AnyVertex {
    f32 afPosition[3];
    f32 afNormal[3];
    f32 afUv[2];
    u32 uColor;
    u8 auWeights[4];
    u8 auIndices[4];
};

TEST_F(GamePictureTest, EveryTechniqueOfTheDemoShaderPackLinksAndDraws)
{
    ASSERT_TRUE(Start());
    plat::GlRenderer* pRenderer = plat::GetGlRenderer(GetDevice());
    ASSERT_NE(pRenderer, nullptr);
    ASSERT_TRUE(PassUntilFirstLogo());
    plat::Device* pDevice = GetDevice();
    CDynamicShaderBankBase& bank = GetShaderBank();
    for (s32 i = 0; i < bank.GetVertexShaderCount(); ++i) EXPECT_NE(bank.GetVertexShader(i), nullptr) << "vs " << i;
    for (s32 i = 0; i < bank.GetPixelShaderCount(); ++i) EXPECT_NE(bank.GetPixelShader(i), nullptr) << "ps " << i;

    const plat::VertexElement elements[] = {
        {0, 0, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_POSITION, 0},
        {0, 12, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_NORMAL, 0},
        {0, 24, plat::DECLTYPE_FLOAT2, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 0},
        {0, 32, plat::DECLTYPE_COLOR, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_COLOR, 0},
        {0, 36, plat::DECLTYPE_UBYTE4N, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_BLEND_WEIGHT, 0},
        {0, 40, plat::DECLTYPE_UBYTE4, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_BLEND_INDICES, 0},
        plat::VERTEX_ELEMENT_END,
    };
    plat::VertexDeclaration* pDecl = nullptr;
    ASSERT_EQ(pDevice->CreateVertexDeclaration(elements, &pDecl), plat::RESULT_OK);
    const AnyVertex aTriangle[3] = {};
    BeginFrame();
    ASSERT_EQ(pDevice->SetVertexDeclaration(pDecl), plat::RESULT_OK);
    s32 iPairs = 0;
    for (s32 r = 0; r < bank.GetRecordCount(); ++r) {
        for (const TechniquePass& pass : bank.GetRecord(r)->pass) {
            if (pass.pVertexShader == nullptr || pass.pPixelShader == nullptr) continue;
            ASSERT_EQ(pDevice->SetVertexShader(pass.pVertexShader), plat::RESULT_OK);
            ASSERT_EQ(pDevice->SetPixelShader(pass.pPixelShader), plat::RESULT_OK);
            EXPECT_EQ(pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_LIST, 1, aTriangle, sizeof(AnyVertex)),
                      plat::RESULT_OK)
                << "technique record " << r;
            ++iPairs;
        }
    }
    EndFrame();
    pDecl->Release();
    EXPECT_GT(iPairs, 0);
    EXPECT_EQ(pRenderer->CountDrawsSkipped(), 0u) << pRenderer->GetLastError();
}

}  // namespace

namespace {

// The primitive drawer's vertices are in the caller's space (a character's
// ground shadow on the floor, damage numbers in virtual pixels): the demo
// programs must place them by world, view and projection. The quad here
// lies at 10..12, off the screen unless it is placed: world moves it to
// -1..1, view halves it and projection moves it right, x 0.25..0.75 and
// y -0.25..0.25 of clip space.
TEST_F(GamePictureTest, APrimitiveIsDrawnWhereItsWorldViewAndProjectionPlaceIt)
{
    ASSERT_TRUE(Start());
    plat::GlRenderer* pRenderer = plat::GetGlRenderer(GetDevice());
    ASSERT_NE(pRenderer, nullptr);
    ASSERT_TRUE(PassUntilFirstLogo());
    plat::Device* pDevice = GetDevice();
    SolidTexture(&m_orange, 0xFFFFC080u, &m_orangeImage);

    Matrix44 world, view, projection;
    Mat44Translation(&world, -11.0f, -11.0f, 0.0f);
    Mat44Scaling(&view, Vector4(0.25f, 0.25f, 1.0f, 1.0f));
    Mat44Translation(&projection, 0.5f, 0.0f, 0.5f);
    const PrimVertexTex aQuad[4] = {{10, 12, 0, 0, 0, 1, 1, 1, 1},
                                    {12, 12, 0, 1, 0, 1, 1, 1, 1},
                                    {10, 10, 0, 0, 1, 1, 1, 1, 1},
                                    {12, 10, 0, 1, 1, 1, 1, 1, 1}};

    BeginFrame();
    ASSERT_EQ(pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, BACKGROUND,
                             1.0f, 0),
              plat::RESULT_OK);
    SetRenderMode(RENDER_MODE_ALPHA);
    SetCullMode(0);
    SetZFunc(7);  // always
    SetPrimWorld(world);
    SetPrimView(view);
    SetPrimProjection(projection);
    SetPrimVertexType(PRIM_VERTEX_TEX);
    SetPrimKind(PRIM_KIND_STRIP);
    DisableAlphaTest();
    ASSERT_TRUE(SetStageTexture(0, &m_orange));
    ASSERT_TRUE(DrawPrim(aQuad, 4));
    ComposeFrame();
    EndFrame();

    EXPECT_TRUE(ChannelsNear(BackPixel(u32(0.75f * 1280), u32(0.5f * 720)), 0xFFFFC080u)) << "where it is placed";
    EXPECT_TRUE(ChannelsNear(BackPixel(u32(0.55f * 1280), u32(0.5f * 720)), BACKGROUND)) << "left of it";
    EXPECT_TRUE(ChannelsNear(BackPixel(u32(0.75f * 1280), u32(0.3f * 720)), BACKGROUND)) << "above it";
    EXPECT_EQ(pRenderer->CountDrawsSkipped(), 0u) << pRenderer->GetLastError();
}

}  // namespace
