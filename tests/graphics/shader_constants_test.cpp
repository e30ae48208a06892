/*
 * Tests how shader constants get from their stores to the device's registers. The setters fill the
 * standard and the game constants, and the current shader control gathers them by register and
 * uploads them as runs when a technique is applied. The tests compare the recorded runs, then read
 * the registers back or look at a recorded draw. Other tests cover the default values, the lights
 * that follow the camera, the container lookups and the way a material sets up stencil, alpha test
 * and render mode. Which control is current decides what is sent, so several tests switch it on
 * the way.
 */
#include <cmath>
#include <tuple>

#include "graphics/game_shader_constants.h"
#include "graphics/ccamera.h"
#include "graphics/draw_host.h"
#include "graphics/graphics_fixture.h"
#include "graphics/model_draw_values.h"
#include "system/matrix_fast.h"

using namespace plat;

namespace {

using Upload = std::tuple<char, u32, u32>;  // 'V' or 'P', first register, register count

class ShaderConstantsTest : public GraphicsTest {
protected:
    // Keeps the constant uploads in the order they were made and drops all other calls, so a
    // comparison also checks the order of the runs.
    std::vector<Upload> Uploads() const
    {
        std::vector<Upload> out;
        for (const DeviceCallRecord& c : m_pRecorder->calls) {
            if (c.eCall == DeviceCall::VS_CONSTANT) out.emplace_back('V', c.uA, c.uB);
            if (c.eCall == DeviceCall::PS_CONSTANT) out.emplace_back('P', c.uA, c.uB);
        }
        return out;
    }
    // What the device's registers hold from a register on.
    std::vector<f32> Held(DeviceCall eCall, u32 uRegister, u32 uCount = 1) const
    {
        // A register is four floats. When the read fails the result is empty, so that the size
        // check in ExpectNear reports it instead of comparing zeros.
        std::vector<f32> out(4 * uCount);
        const Result r = eCall == DeviceCall::VS_CONSTANT
                             ? m_pDevice->GetVertexShaderConstantF(uRegister, out.data(), uCount)
                             : m_pDevice->GetPixelShaderConstantF(uRegister, out.data(), uCount);
        return r == RESULT_OK ? out : std::vector<f32>{};
    }
    static std::vector<f32> V(f32 x, f32 y, f32 z, f32 w) { return {x, y, z, w}; }
};

// The size check returns from this helper alone, before the loop could index past the shorter
// vector; the calling test goes on. The tolerance is absolute: near 5000 neighbouring floats are
// about 0.0005 apart, so values of that size have to match exactly.
void ExpectNear(const std::vector<f32>& actual, const std::vector<f32>& expected, const char* pszWhat)
{
    ASSERT_EQ(actual.size(), expected.size()) << pszWhat;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << pszWhat << " [" << i << "]";
    }
}

void ExpectVec(const Vector4& v, f32 x, f32 y, f32 z, f32 w, const char* pszWhat)
{
    ExpectNear({v.x, v.y, v.z, v.w}, {x, y, z, w}, pszWhat);
}

TEST_F(ShaderConstantsTest, StandardUploadBeforeADraw)
{
    LoadGameContainer(StandardContainer());
    TechniqueRecord* pRecord = GetShaderBank().GetRecord(0);
    StdShaderConstants& c = GetStdShaderConstants();
    // A value that differs in all of its first three components, so it can be recognised in
    // register 149 below.
    c.vEyePos = Vector4(1.0f, 2.0f, 3.0f, 1.0f);
    SetAlphaRef(0.25f);
    // SetAlphaRef has sent states of its own, so the recording starts afresh here.
    m_pRecorder->Clear();

    ApplyStandardConstants(pRecord);
    // Gathered by register and sent as runs of consecutive registers.
    const std::vector<Upload> expected = {
        {'V', 0, 12},  {'V', 16, 4},  {'V', 144, 17}, {'V', 165, 9}, {'V', 177, 2},
        {'P', 149, 16}, {'P', 167, 1}, {'P', 173, 2},  {'P', 176, 3},
    };
    // A run is its first register and its length: 144 with 17 covers 144 to 160. The run of 4 at
    // 16 is a bone palette with a single matrix.
    EXPECT_EQ(Uploads(), expected);
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::VERTEX_SHADER), 1u);

    // Draw: the later vectors win the registers that g_matLightWVPB shares with them.
    ASSERT_EQ(m_pDevice->BeginScene(), RESULT_OK);
    SetVertexDeclarationIndex(0);
    // Three vertices of seven floats, position and then colour, which is the layout of declaration
    // 0. The stride of 28 passed to the draw is 7 * 4 bytes.
    const f32 afVertices[3 * 7] = {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1};
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(PRIM_TRIANGLE_LIST, 1, afVertices, 28), RESULT_OK);
    m_pDevice->EndScene();
    const FrameRecord frame = Checked()->GetCurrentFrame();
    ASSERT_EQ(frame.draws.size(), 1u);
    const DrawRecord& draw = frame.draws[0];
    ASSERT_TRUE(draw.Ok()) << (draw.pszError ? draw.pszError : "");
    auto reg = [](const f32* p) { return std::vector<f32>{p[0], p[1], p[2], p[3]}; };
    // g_matLightWVPB starts at 148 and would fill 148 to 151. Its first row survives in 148, while
    // 149 to 151 hold the eye position, the eye direction and the first light position. Were the
    // matrix stored after these vectors, it would overwrite all three.
    EXPECT_EQ(reg(draw.VsConstant(148)), V(1, 0, 0, 0));
    EXPECT_EQ(reg(draw.VsConstant(149)), V(1, 2, 3, 1));
    EXPECT_EQ(reg(draw.VsConstant(150)), V(0, 0, -1, 1));
    EXPECT_EQ(reg(draw.VsConstant(151)), V(0, 200, -200, 0));
    EXPECT_EQ(reg(draw.PsConstant(174)), V(TEST_SCREEN_WIDTH, TEST_SCREEN_HEIGHT, 0, 0));
    EXPECT_EQ(reg(draw.PsConstant(176)), V(0.25f, 0, 0, 0));
    EXPECT_EQ(reg(draw.PsConstant(164)), V(0.35f, 0.35f, 0.35f, 0));
    EXPECT_EQ(reg(draw.VsConstant(173)), V(256, 0, 1, 0));
}

TEST_F(ShaderConstantsTest, BaseControlBindsButSendsNothing)
{
    LoadGameContainer(StandardContainer());
    // Null selects the base control. It still binds the record's shaders but lists no constants,
    // so nothing is uploaded.
    SetShaderControl(nullptr);
    ApplyStandardConstants(GetShaderBank().GetRecord(0));
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::VERTEX_SHADER), 1u);
    EXPECT_TRUE(Uploads().empty());
    GetShaderControl()->ApplyConstants(GetShaderBank().GetRecord(0), 0);
    EXPECT_TRUE(Uploads().empty());

    // A null record sends nothing under any control.
    SetShaderControl(&GetGameShaderControl());
    ApplyStandardConstants(nullptr);
    GetShaderControl()->ApplyConstants(nullptr, 0);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(ShaderConstantsTest, BonePaletteSize)
{
    LoadGameContainer(StandardContainer());
    TechniqueRecord* pRecord = GetShaderBank().GetRecord(0);
    StdShaderConstants& c = GetStdShaderConstants();
    // Matrix i moves x by i, so the value in a translation row tells which matrix arrived there.
    for (s32 i = 0; i < BONE_PALETTE_MAX; ++i) Mat44Translation(&c.amBone[i], f32(i), 0.0f, 0.0f);

    // A count of 0 or below sends a single register of zeros, and anything above 32 is held to 32
    // matrices, which is 128 registers.
    struct Case {
        s32 iCount;
        u32 uRegisters;
    } cases[] = {{0, 1}, {1, 4}, {32, 128}, {40, 128}, {-3, 1}};
    for (const Case& k : cases) {
        c.iBoneCount = k.iCount;
        // The palette's registers (16..143) start out marked; what the upload
        // leaves marked was not sent.
        std::vector<f32> marked(4 * 128, -7.0f);
        ASSERT_EQ(m_pDevice->SetVertexShaderConstantF(16, marked.data(), 128), RESULT_OK);
        // The marking above goes through the recorded device too, so it must be cleared before the
        // upload is measured.
        m_pRecorder->Clear();
        ApplyStandardConstants(pRecord);
        // A whole palette (16..143) runs on into the registers from 144 on,
        // across the batch's 64-register words.
        std::vector<Upload> vertexRuns;
        for (const Upload& u : Uploads()) {
            // Runs from 165 on do not depend on the palette and are left out.
            if (std::get<0>(u) == 'V' && std::get<1>(u) < 165) vertexRuns.push_back(u);
        }
        // 128 registers from 16 end at 143 and touch the run at 144, so the two become one run of
        // 128 + 17 = 145. A shorter palette leaves a gap and stays separate.
        const std::vector<Upload> expectedRuns =
            k.uRegisters == 128 ? std::vector<Upload>{{'V', 0, 12}, {'V', 16, 145}}
                                : std::vector<Upload>{{'V', 0, 12}, {'V', 16, k.uRegisters}, {'V', 144, 17}};
        EXPECT_EQ(vertexRuns, expectedRuns) << k.iCount << " bones";
        std::vector<f32> regs(4 * 128);
        ASSERT_EQ(m_pDevice->GetVertexShaderConstantF(16, regs.data(), 128), RESULT_OK);
        for (u32 r = 0; r < 128; ++r) {
            // Compares two truth values: a register must still carry the mark exactly when it lies
            // past the upload. The first component is enough, as no bone matrix here has -7 in
            // that column.
            EXPECT_EQ(regs[4 * r] == -7.0f, r >= k.uRegisters) << k.iCount << " register " << 16 + r;
        }
        if (k.uRegisters == 1) {
            EXPECT_EQ(std::vector<f32>(regs.begin(), regs.begin() + 4), V(0, 0, 0, 0));
        } else {
            // With 32 matrices the last register sent is the fourth row of matrix 31, and 128 / 4
            // - 1 is 31.
            EXPECT_EQ(regs[4 * (k.uRegisters - 1)], f32(k.uRegisters / 4 - 1));  // last matrix's translation x
        }
    }
}

TEST_F(ShaderConstantsTest, SetShaderConstantChecksItsArguments)
{
    LoadGameContainer(StandardContainer());
    TechniqueRecord* pRecord = GetShaderBank().GetRecord(0);
    const f32 af[8] = {1, 2, 3, 4, 5, 6, 7, 8};

    // Offset and count are in floats. An offset must fall on a register, so 2 is refused where 0
    // and 4 are accepted.
    EXPECT_FALSE(SetShaderConstant(pRecord, SHADER_CONST_VERTEX, 16, 2, 4, af));
    EXPECT_FALSE(SetShaderConstant(nullptr, SHADER_CONST_VERTEX, 16, 0, 4, af));
    EXPECT_FALSE(SetShaderConstant(pRecord, SHADER_CONST_VERTEX, 20, 0, 16, af));  // g_matDbgPrm: no register
    EXPECT_FALSE(SetShaderConstant(pRecord, SHADER_CONST_VERTEX, 27, 0, 4, af));   // past the list
    EXPECT_FALSE(SetShaderConstant(pRecord, SHADER_CONST_PIXEL, 17, 0, 16, af));
    EXPECT_FALSE(SetShaderConstant(pRecord, 2, 0, 0, 4, af));
    // One check for all six refusals: a call that returned false after sending something would
    // show here.
    EXPECT_TRUE(Uploads().empty());

    // Three floats still take a whole register, and the missing w is sent as 0 instead of the 4
    // that follows in the array.
    EXPECT_TRUE(SetShaderConstant(pRecord, SHADER_CONST_VERTEX, 16, 0, 3, af));
    EXPECT_EQ(Uploads().back(), Upload('V', 173, 1));
    EXPECT_EQ(Held(DeviceCall::VS_CONSTANT, 173), V(1, 2, 3, 0));
    EXPECT_TRUE(SetShaderConstant(pRecord, SHADER_CONST_PIXEL, 2, 4, 8, af));  // lights 1 and 2
    // The offset of 4 floats skips one register, so a constant that starts at 151 is written from
    // 152, and 8 floats fill two registers.
    EXPECT_EQ(Uploads().back(), Upload('P', 152, 2));

    SetShaderControl(nullptr);  // the base control lists nothing
    EXPECT_FALSE(SetShaderConstantRegs(SHADER_CONST_VERTEX, 0, 0, 1, af));
}

TEST_F(ShaderConstantsTest, RenderAndGameDefaults)
{
    InitGameShader();
    const StdShaderConstants& c = GetStdShaderConstants();
    ExpectVec(c.vParam, 256, 0, 1, 0, "param");
    ExpectVec(c.vHighLightCol, 0.35f, 0.35f, 0.35f, 0, "highlight colour");
    ExpectVec(c.vHighLightDir, 0, 0.3404253f, 0.9402716f, -1, "highlight direction");
    ExpectVec(c.vEyePos, 0, 0, 0, 1, "eye position");
    ExpectVec(c.vEyeDir, 0, 0, -1, 1, "eye direction");
    ExpectVec(c.avLightPos[2], 0, 200, -200, 0, "light position");
    ExpectVec(c.avLightDir[1], 0.1f, -0.1f, 0.5f, 0, "light direction");
    ExpectVec(c.avLightCol[0], 1, 0, 0, 1, "light colour 0");
    ExpectVec(c.avLightCol[1], 0, 0, 0, 0, "light colour 1");
    ExpectVec(c.vAmbient, 0, 0, 0, 1, "ambient");
    ExpectVec(c.vOutlineCol, 1, 1, 1, 1, "outline");
    ExpectVec(c.vColorScale, 1, 1, 1, 1, "colour scale");
    EXPECT_EQ(c.fToon, 10.0f);
    EXPECT_EQ(c.iBoneCount, 1);

    const GameShaderConstants& g = GetGameShaderConstants();
    ExpectVec(GetCharLightSet(0)->vColor, 0.4f, 0.4f, 0.4f, 0.4f, "light 0 colour");
    ExpectVec(GetCharLightSet(1)->vColor, 1, 1, 1, 1, "light 1 colour");
    // The angles are in radians: 35 degrees about x and -135 degrees about y.
    ExpectVec(GetCharLightSet(1)->vAngles, 0.610865f, -2.356194f, 0, 0, "light 1 angles");
    ExpectVec(g.avHairHighLight[0], -3000, -5100, 1.0f, 0.4f, "hair 0");
    ExpectVec(g.avHairHighLight[1], 3000, -4400, 1.0f, 1.2f, "hair 1");
    ExpectVec(g.vHairTexParam, 0.25f, 0.51f, 64, 1, "hair texture");
    ExpectVec(g.vFresnelColor, 1, 1, 1, 0, "fresnel");
    ExpectVec(*GetToneColor(), 1, 1, 1, 1, "tone");
    EXPECT_EQ(g.fOutlineBase, 0.5f);
    EXPECT_EQ(g.fShininess, 4.0f);
    EXPECT_EQ(GetMaterialParam(), 30.0f);
    // InitGameShader also makes the game's control the current one, so the defaults and the
    // control belong to one call.
    EXPECT_EQ(GetShaderControl(), &GetGameShaderControl());
    EXPECT_EQ(GetCharLightSet(2), nullptr);
    EXPECT_EQ(GetCharLightSet(-1), nullptr);
}

TEST_F(ShaderConstantsTest, StoreSettersKeepToTheirRanges)
{
    // The defaults have no 9 in x, so that value shows whether a setter wrote to a slot.
    Vector4 v(9, 8, 7, 6);
    SetLightParam(v, 3);
    SetLightParam(v, -1);
    GetShaderControl()->SetLightDirection(v, 3);
    // All three slots are searched, because a refused index must not end up in any of them.
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_NE(GetStdShaderConstants().avLightCol[i].x, 9.0f);
        EXPECT_NE(GetStdShaderConstants().avLightDir[i].x, 9.0f);
    }
    SetLightParam(v, 2);
    GetShaderControl()->SetLightDirection(v, 2);
    EXPECT_EQ(GetStdShaderConstants().avLightCol[2].x, 9.0f);
    EXPECT_EQ(GetStdShaderConstants().avLightDir[2].x, 9.0f);
    const Vector4 dirs[3] = {Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0)};
    // The return value is the pointer that was passed in, not one to the store.
    EXPECT_EQ(GetShaderControl()->SetLightDirections(dirs), dirs);

    CharLightSet set;
    SetCharLightColor(&set, Vector4(1, 1, 1, 0.4f));
    // The setter multiplies red, green and blue by the strength in w and keeps w, so (1, 1, 1)
    // with 0.4 becomes 0.4 throughout.
    ExpectVec(*GetCharLightColor(&set), 0.4f, 0.4f, 0.4f, 0.4f, "light colour");
    InitCharLightSet(&set);
    ExpectVec(set.vAngles, 0, 0, 0, 0, "initial angles");
    ExpectVec(set.vDirection, 0, 0, 1, 0, "initial direction");
    ExpectVec(set.vColor, 1, 1, 1, 1, "initial colour");

    // Screen units: x right from 0 to 1, y down from 0 to 1.
    Matrix44 mW2;  // identity with w doubled: the division by w halves x, y, z
    Mat44Identity(&mW2);
    mW2.row[3].w = 2.0f;
    Vector4 vScreen;
    ProjectToScreenUnit(&vScreen, mW2, Vector4(1, 1, 0, 1));
    // (1, 1) divided by the w of 2 is (0.5, 0.5). Then x is (0.5 + 1) / 2 = 0.75 and y, which is
    // flipped, is (1 - 0.5) / 2 = 0.25.
    ExpectVec(vScreen, 0.75f, 0.25f, 0, 1, "screen unit");
    ProjectPoint(&vScreen, mW2, Vector4(-1, 1, 2, 7));  // the point's own w is taken as 1
    // Taking w as 1 gives a divisor of 2 and so (-0.5, 0.5, 1). Had the point's 7 been used, the
    // divisor would be 14.
    ExpectVec(vScreen, -0.5f, 0.5f, 1, 1, "projected point");

    SetStageUvOffset(v, 5);
    SetStageUvOffset(v, 4);
    EXPECT_EQ(GetStdShaderConstants().avUvVector[4].x, 9.0f);
}

// A camera whose view matrix the test sets directly.
class TestCamera : public CCamera {
public:
    // Returns the stored matrix without looking at position and target, so a test that moves the
    // camera has to keep the two in step itself.
    void GetView(Matrix44* pOut) const override { *pOut = view.mView; }
    // Hands the position and target in view to the base class. It has to run after view is changed
    // and before the camera is given to SetShaderCamera.
    void Place()
    {
        SetPosition(view.vPosition);
        SetTarget(view.vTarget);
    }
    ShaderCameraView view;
};

TEST_F(ShaderConstantsTest, CharacterLightsTurnWithTheCamera)
{
    InitGameShader();
    TestCamera cam;
    // The eye direction is the position minus the target, brought to length 1: (0, 0, 3 - 13) / 10
    // is (0, 0, -1), so it points back from the target. The eye position goes out with w as 1 even
    // though it is 0 here.
    cam.view.vPosition = Vector4(1, 2, 3, 0);
    cam.view.vTarget = Vector4(1, 2, 13, 0);
    Mat44Identity(&cam.view.mView);
    cam.Place();
    SetShaderCamera(&cam);
    ExpectVec(GetStdShaderConstants().vEyePos, 1, 2, 3, 1, "eye position");
    ExpectVec(GetStdShaderConstants().vEyeDir, 0, 0, -1, 0, "eye direction");

    // Facing down -z: (0, 0, 1) through Rx(a) Ry(b) = (cos a sin b, -sin a, cos a cos b).
    auto lightDir = [](f32 a, f32 b) { return Vector4(std::cos(a) * std::sin(b), -std::sin(a), std::cos(a) * std::cos(b), 0); };
    const Vector4 d0 = lightDir(0.2f, -1.4f);
    const Vector4 d1 = lightDir(0.610865f, -2.356194f);
    // The w of 0.7 is no part of the direction: it has to come through unchanged, here and after
    // the turn.
    ExpectVec(GetCharLightSet(0)->vDirection, d0.x, d0.y, d0.z, 0.7f, "light 0");
    ExpectVec(GetCharLightSet(1)->vDirection, d1.x, d1.y, d1.z, 0.0f, "light 1");

    // The camera turns 90 degrees about y (its view is the inverse of that turn): both lights turn with it.
    const f32 fTurn = 1.5707963f;
    Matrix44 mTurn;
    Mat44RotationY(&mTurn, fTurn);
    Mat44Inverse(&cam.view.mView, mTurn);
    Mat44SetTranslation(&cam.view.mView, Vector4(5, 6, 7, 1));  // translation plays no part
    cam.Place();
    // The light directions are worked out again in this call, from the view the camera now
    // returns.
    SetShaderCamera(&cam);
    auto turned = [&](const Vector4& d) {
        // Turns a vector about y by hand. At 90 degrees cos is 0 and sin is 1, so (x, y, z)
        // becomes (z, y, -x).
        const f32 c = std::cos(fTurn), s = std::sin(fTurn);
        return Vector4(d.x * c + d.z * s, d.y, -d.x * s + d.z * c, 0);
    };
    const Vector4 t0 = turned(d0), t1 = turned(d1);
    ExpectVec(GetCharLightSet(0)->vDirection, t0.x, t0.y, t0.z, 0.7f, "turned light 0");
    ExpectVec(GetCharLightSet(1)->vDirection, t1.x, t1.y, t1.z, 0.0f, "turned light 1");
}

TEST_F(ShaderConstantsTest, GameConstantsFollowTheStandardSet)
{
    LoadGameContainer(StandardContainer());
    TechniqueRecord* pRecord = GetShaderBank().GetRecord(0);
    StdShaderConstants& c = GetStdShaderConstants();
    Mat44Translation(&c.mWorld, 0, 0, -100);  // 100 units in front of the eye at the origin
    Mat44Identity(&c.mView);
    Mat44PerspectiveFovStore(&c.mProjection, 0.8f, 16.0f / 9.0f, 1.0f, 1000.0f);
    c.vEyePos = Vector4(0, 0, 0, 1);
    SetModelColor(Vector4(0.5f, 0.5f, 0.5f, 1));
    *GetToneColor() = Vector4(1, 0.5f, 0, 1);

    GetShaderControl()->ApplyConstants(pRecord, 0);

    // The game's constants go out with the standard set, in one batch of runs.
    const std::vector<Upload> expected = {
        {'V', 0, 12},   {'V', 16, 4},  {'V', 144, 17}, {'V', 165, 9}, {'V', 177, 2}, {'V', 181, 4}, {'V', 186, 2},
        {'V', 189, 4},  {'P', 149, 17}, {'P', 167, 1}, {'P', 173, 2}, {'P', 176, 9}, {'P', 186, 3}, {'P', 190, 6},
    };
    const std::vector<Upload> game = Uploads();
    // Some standard runs grow instead of new ones being added: the pixel run at 149 takes in the
    // outline colour at 165, and the one at 176 grows from 3 to 9 registers, which brings in the
    // shininess at 180 and the light colours at 183 and 184.
    EXPECT_EQ(game, expected);

    // Model colour times tone, restored afterwards.
    ExpectNear(Held(DeviceCall::PS_CONSTANT, 167), V(0.5f, 0.25f, 0, 1), "colour scale");
    // The product goes to the device alone. If it stayed in the store, the tone would be
    // multiplied in again with each further draw.
    ExpectVec(c.vColorScale, 0.5f, 0.5f, 0.5f, 1, "model colour");

    // The projection's vertical scale divided by the distance of 100 between eye and model.
    const f32 fScale = c.mProjection.row[1].y / 100.0f;
    // The first two components are divided by 960 and 544 and shrink with distance like the model
    // on screen: -3000 / 960 is -3.125, times fScale. The fourth is divided by fScale and so grows
    // with distance, while the third is passed on as it is.
    ExpectNear(Held(DeviceCall::VS_CONSTANT, 186, 2),
               {-3000.0f / 960.0f * fScale, -5100.0f / 544.0f * fScale, 1.0f, 0.4f / fScale,
                3000.0f / 960.0f * fScale, -4400.0f / 544.0f * fScale, 1.0f, 1.2f / fScale},
               "hair highlights");
    // The model lies straight ahead of the eye, so it projects to the middle of the screen, 0.5
    // and 0.5. The depth is taken from the store and is not checked against a number of its own.
    ExpectNear(Held(DeviceCall::VS_CONSTANT, 189), V(0.5f, 0.5f, GetGameShaderConstants().vWorldScreen.z, 1),
               "world screen");
    // The world matrix is a pure translation, so its axes are the unit vectors; the distance of
    // -100 must not show up in them.
    ExpectNear(Held(DeviceCall::PS_CONSTANT, 190, 3), {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, "world axes");
    ExpectNear(Held(DeviceCall::PS_CONSTANT, 183, 2), {0.4f, 0.4f, 0.4f, 0.4f, 1, 1, 1, 1}, "light colours");
    ExpectNear(Held(DeviceCall::PS_CONSTANT, 180), V(30, 4, 0, 0), "shininess");
    ExpectNear(Held(DeviceCall::PS_CONSTANT, 165), V(1, 1, 1, 1), "outline colour");

    // After a display pass the tone, model parameter and fog are back to their pass values.
    GetShaderControl()->EndDrawPass();
    // The tone was set to (1, 0.5, 0, 1) above. It must return to white, or it would tint what the
    // next pass draws.
    ExpectVec(*GetToneColor(), 1, 1, 1, 1, "tone");
    ExpectVec(GetModelParamVector(), 1, 0, 0, 0, "model parameter");
    ExpectVec(GetGameShaderConstants().vFogColor, 1, 0, 0, 0, "fog");
}

TEST_F(ShaderConstantsTest, GameControlAnswersFromTheContainer)
{
    CGameShaderInCtrl& ctrl = GetGameShaderControl();
    InitGameShader();
    const std::vector<u8> image = WriteShaderContainer(StandardContainer());
    ctrl.SetContainer(image.data(), u32(image.size()));
    EXPECT_EQ(ctrl.GetTechniqueCount(), 0);  // not before the bank is ready
    LoadShaderBank();
    EXPECT_EQ(ctrl.GetTechniqueCount(), GAME_TECHNIQUE_COUNT);
    EXPECT_TRUE(ctrl.IsGameControl());
    EXPECT_FALSE(CShaderInCtrl().IsGameControl());

    EXPECT_EQ(ctrl.GetVertexShaderCount(), 6);
    EXPECT_EQ(ctrl.GetPixelShaderCount(), 3);
    // The last two arguments are skinning and colour. For technique 0 skinning leads from shader 0
    // to shader 2, and colour adds 1.
    EXPECT_EQ(ctrl.GetVertexShaderIndex(0, 0, 1, 1), 3);
    EXPECT_EQ(ctrl.GetVertexShaderIndex(2, 0, 0, 1), 0);  // -1 + colour
    EXPECT_EQ(ctrl.GetVertexShaderIndex(0, 2, 0, 0), -1);
    EXPECT_EQ(ctrl.GetVertexShaderIndex(7, 0, 0, 1), -1);  // no definition
    EXPECT_EQ(ctrl.GetPixelShaderIndex(3, 1, 0), 2);
    EXPECT_EQ(ctrl.GetPixelShaderIndex(1, 0, 1), -1);
    EXPECT_EQ(ctrl.GetPixelShaderFlags(2), 0xEu);
    // There are three pixel shaders, so 3 and -1 are the nearest indices outside. The answer is 0
    // flags, which cannot be told from a shader without flags.
    EXPECT_EQ(ctrl.GetPixelShaderFlags(3), 0u);
    EXPECT_EQ(ctrl.GetPixelShaderFlags(-1), 0u);
    ASSERT_NE(ctrl.GetTechniqueDef(3), nullptr);
    EXPECT_EQ(ctrl.GetTechniqueDef(3)->iKey, 0x1003);
    // The standard container holds definitions 0 to 4. GetTechniqueCount answers with a constant
    // instead, so a caller has to expect null from here.
    EXPECT_EQ(ctrl.GetTechniqueDef(5), nullptr);
    // Starts at a value that is not 0, so the check shows that a refused index also writes the
    // size.
    u32 uSize = 99;
    EXPECT_EQ(ctrl.GetVertexShaderCode(6, &uSize), nullptr);
    EXPECT_EQ(uSize, 0u);
    EXPECT_NE(ctrl.GetPixelShaderCode(2, &uSize), nullptr);
    EXPECT_EQ(uSize, MakePixelShaderTokens(0).size());

    EXPECT_EQ(ctrl.GetVSConstantCount(), 27);
    EXPECT_EQ(ctrl.GetPSConstantCount(), 31);
    EXPECT_STREQ(ctrl.GetVSConstantName(17), "g_matLightWVPB");
    EXPECT_EQ(ctrl.GetVSConstantRegister(17), 148);
    // Entry 20 is in the list but has no register, so -1 does not always mean that the index is
    // out of range.
    EXPECT_EQ(ctrl.GetVSConstantRegister(20), -1);
    EXPECT_STREQ(ctrl.GetPSConstantName(14), "g_fRenderState_AlphaTest_Ref");
    EXPECT_EQ(ctrl.GetPSConstantRegister(30), 195);
    EXPECT_EQ(ctrl.GetPSConstantName(31), nullptr);
    EXPECT_EQ(ctrl.GetPSConstantRegister(-1), -1);
    // Constants of one name share a register in both lists.
    for (s32 v = 0; v < 27; ++v) {
        for (s32 p = 0; p < 31; ++p) {
            // The std::string on the left makes this a comparison of characters; two plain
            // pointers would be compared by address.
            if (std::string(ctrl.GetVSConstantName(v)) == ctrl.GetPSConstantName(p)) {
                EXPECT_EQ(ctrl.GetVSConstantRegister(v), ctrl.GetPSConstantRegister(p)) << ctrl.GetVSConstantName(v);
            }
        }
    }
}

TEST_F(ShaderConstantsTest, MaterialsSetUpStencilAlphaAndRenderMode)
{
    TextureEntry offscreen;
    Texture* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, USAGE_NONE, FMT_A8R8G8B8, POOL_MANAGED, &pTexture), RESULT_OK);
    offscreen.pTexture = pTexture;
    // A lambda can become a plain function pointer only if it captures nothing, so the entry is
    // reached through a static pointer.
    static TextureEntry* s_pOffscreen;
    s_pOffscreen = &offscreen;
    DeviceDrawHost draw;
    draw.pfnGetOffscreenColorEntry = []() { return s_pOffscreen; };
    SetDeviceDrawHost(draw);
    InitRenderDefaults();

    ShaderContainerDesc d = StandardContainer();
    // Appended after the five standard definitions, so these become 5 and 6. The last two
    // arguments are the render mode and the setup routine.
    d.techniques.push_back(MakeTechniqueDef(0, 2, 0, -1, -1, -1, 0x1005, 3, 5));
    d.techniques.push_back(MakeTechniqueDef(0, 2, 0, -1, -1, -1, 0x1006, 4, 9));  // no such routine
    LoadGameContainer(d);
    CShaderInCtrl* pCtrl = GetShaderControl();

    // Technique 3: render mode 2, routine 2 (lighting, stencil reference 255, always / replace).
    ShaderMaterialInput m;
    m.iTechniqueDef = 3;
    m.fAlphaRef = 0.2f;
    m.afVector[0] = 0.1f;
    m.afVector[1] = 0.2f;
    m.afVector[2] = 0.3f;
    m.fScalar = 8.0f;
    pCtrl->ApplyMaterial(&m);
    EXPECT_EQ(GetRenderMode(), 2u);
    EXPECT_EQ(DeviceState(RS_ALPHA_REF), 51u);
    EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), 1u);
    EXPECT_EQ(DeviceState(RS_STENCIL_REF), 255u);
    EXPECT_EQ(DeviceState(RS_STENCIL_PASS), u32(STENCILOP_REPLACE));
    // The 255 was sent directly, while the stored reference stays 0. That is why ApplyStencil,
    // which sends the stored one, brings the device back to 0 below.
    EXPECT_EQ(GetRenderStateCache().uStencilRefValue, 0);
    ExpectVec(GetGameShaderConstants().vFresnelColor, 0.1f, 0.2f, 0.3f, 0, "fresnel");
    EXPECT_EQ(GetGameShaderConstants().fShininess, 8.0f);
    // The colour is given in steps of 1/256: 72, 65 and 57 of them, which floats hold exactly.
    ExpectVec(GetStdShaderConstants().vOutlineCol, 0.28125f, 0.25390625f, 0.22265625f, 1, "outline colour");
    ExpectVec(GetStdShaderConstants().vOutlineParam, 0.5f, 0, 0, 0, "outline parameter");
    ApplyStencil();
    EXPECT_EQ(DeviceState(RS_STENCIL_REF), 0u);

    // Routine 5 binds the scene picture to stage 0.
    m.iTechniqueDef = 5;
    pCtrl->ApplyMaterial(&m);
    // The cache must point at the entry that the host's callback returned.
    EXPECT_EQ(GetRenderStateCache().apStageTexture[0], &offscreen);
    EXPECT_EQ(GetRenderMode(), 3u);

    // An unknown routine still applies the alpha reference and render mode; an unknown definition nothing.
    m.iTechniqueDef = 6;
    // The alpha test is still on from the materials before, so a reference of 0 that turns it off
    // proves that the unknown routine did not stop the rest.
    m.fAlphaRef = 0.0f;
    pCtrl->ApplyMaterial(&m);
    EXPECT_EQ(GetRenderMode(), 4u);
    EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), 0u);
    m.iTechniqueDef = 200;
    // 0.5 would turn the alpha test on, so finding it off below shows that nothing was applied for
    // definition 200.
    m.fAlphaRef = 0.5f;
    pCtrl->ApplyMaterial(&m);
    pCtrl->ApplyMaterial(nullptr);
    EXPECT_EQ(GetRenderMode(), 4u);
    EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), 0u);
    // The host's callback leads to a local entry, so it is removed before that entry goes out of
    // scope.
    SetDeviceDrawHost(DeviceDrawHost());

    // This fixture keeps no list of textures, so the test unbinds and releases its own, in that
    // order.
    m_pDevice->SetTexture(0, nullptr);
    SafeRelease(pTexture);
}

}  // namespace
