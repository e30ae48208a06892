/*
 * Answers the bank's questions about shaders and techniques from the parsed container, and
 * prepares each draw. ApplyMaterial sets stencil, textures and render mode from the technique
 * definition; ApplyConstants then derives the per-model values and uploads them. Both work on the
 * global standard and game constant sets, which InitGameShader fills with defaults and SetCamera
 * and the draw-pass calls update. InitGameShader and SetContainer have to run before
 * InitLoadShader, or the bank has no shaders to create.
 */
#include "graphics/cgameshaderinctrl.h"

#include <cmath>

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/game_shader_constants.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "system/matrix_fast.h"

namespace {

// Static storage keeps the pointer given to SetShaderControl valid for the rest of the process.
// SetShaderContainer fills this same object.
CGameShaderInCtrl g_GameControl;

constexpr s32 VS = SHADER_CONST_VERTEX;
constexpr s32 PS = SHADER_CONST_PIXEL;
// The hair highlight offsets are kept in units of this layout; ApplyConstants divides x by the
// width and y by the height.
constexpr f32 LAYOUT_WIDTH = 960.0f;
constexpr f32 LAYOUT_HEIGHT = 544.0f;

constexpr s32 CMP_ALWAYS_INDEX = 7;
constexpr s32 CMP_NOT_EQUAL_INDEX = 5;
constexpr s32 STENCIL_ZERO_INDEX = 1;
constexpr s32 STENCIL_REPLACE_INDEX = 2;

void SetupStencil(const ShaderMaterialInput*) { ApplyStencil(); }

void SetupLightingStencil(const ShaderMaterialInput* p)
{
    SetupMaterialLighting(p);
    ApplyStencil();
}

// Sets reference 255 with a compare that always passes and a replace operation.
// SetupLightingUnmarked is the counterpart: it compares with the same 255 for "not equal", so the
// two references must stay the same. These two set the stencil directly where the other set-ups
// call ApplyStencil.
void SetupLightingMark(const ShaderMaterialInput* p)
{
    SetupMaterialLighting(p);
    SetStencilRef(255);
    SetStencilOps(CMP_ALWAYS_INDEX, 0, 0, STENCIL_REPLACE_INDEX);
}

void SetupLightingParam(const ShaderMaterialInput* p)
{
    SetupMaterialLighting(p);
    SetShaderParam(Vector4(256.0f, 0.0f, 0.0f, 0.0f));
    ApplyStencil();
}

void SetupLightingUnmarked(const ShaderMaterialInput* p)
{
    SetupMaterialLighting(p);
    SetStencilRef(255);
    SetStencilOps(CMP_NOT_EQUAL_INDEX, 0, 0, STENCIL_ZERO_INDEX);
}

// Reads the offscreen entry at each call, so a changed entry is picked up by the next material. It
// leaves the lighting values alone, as does the stage 2 variant below.
void SetupScenePicture0(const ShaderMaterialInput*)
{
    SetStageTexture(0, GetStdShaderConstants().pOffscreenEntry);
    ApplyStencil();
}

void SetupScenePicture2(const ShaderMaterialInput*)
{
    SetStageTexture(2, GetStdShaderConstants().pOffscreenEntry);
    ApplyStencil();
}

// The position is the set-up index stored in the technique definitions, so reordering the table
// gives materials the wrong routine. Index 2, for example, selects SetupLightingMark and index 6
// SetupScenePicture2.
constexpr MaterialSetupRoutine MATERIAL_SETUPS[MATERIAL_SETUP_COUNT] = {
    SetupStencil,       SetupLightingStencil,  SetupLightingMark,  SetupLightingParam,
    SetupLightingUnmarked, SetupScenePicture0, SetupScenePicture2,
};

// Shader index of a definition's pass field; -1 for a pass other than 0 or 1.
s32 PassField(const TechniqueDef* pDef, s32 iPass, s32 iField)
{
    if (pDef == nullptr || (iPass != 0 && iPass != 1)) {
        return -1;
    }
    // The row is the pass; column 0 is the plain vertex shader, 1 the skinned one and 2 the pixel
    // shader. The column is not checked, so callers must pass 0 to 2.
    const s16 aiFields[2][3] = {{pDef->iPass0Vs, pDef->iPass0VsSkinned, pDef->iPass0Ps},
                                {pDef->iPass1Vs, pDef->iPass1VsSkinned, pDef->iPass1Ps}};
    return aiFields[iPass][iField];
}

const char* ConstantName(const ShaderConstantInfo* p) { return p ? p->pszName : nullptr; }

// A missing constant gives -1 because 0 is a usable register number.
s32 ConstantRegister(const ShaderConstantInfo* p) { return p ? p->iRegister : -1; }

}  // namespace

CGameShaderInCtrl::~CGameShaderInCtrl() = default;

void CGameShaderInCtrl::SetContainer(const void* pImage, u32 uSize)
{
    ReadShaderContainer(ByteView(pImage, uSize), &m_Container);
}

s32 CGameShaderInCtrl::GetVertexShaderIndex(s32 iTechnique, s32 iPass, s32 iSkinned, s32 iColour)
{
    const TechniqueDef* pDef = GetTechniqueDef(iTechnique);
    if (pDef == nullptr) {
        return -1;
    }
    // The colour variant of a vertex shader is the one after it.
    return PassField(pDef, iPass, iSkinned ? 1 : 0) + (iColour ? 1 : 0);
}

const void* CGameShaderInCtrl::GetVertexShaderCode(s32 i, u32* puSize)
{
    const ByteView code = m_Container.VertexShaderCode(i);
    if (puSize) *puSize = u32(code.Size());
    return code.Data();
}

s32 CGameShaderInCtrl::GetVertexShaderCount() { return m_Container.iVertexShaders; }

s32 CGameShaderInCtrl::GetPixelShaderIndex(s32 iTechnique, s32 iPass, s32 iOffset)
{
    const s32 iBase = PassField(GetTechniqueDef(iTechnique), iPass, 2);
    // A negative base has to be caught before the offset is added: -1 with an offset of 1 would
    // come out as 0, the index of the first shader.
    return iBase < 0 ? -1 : iBase + iOffset;
}

const void* CGameShaderInCtrl::GetPixelShaderCode(s32 i, u32* puSize)
{
    const ByteView code = m_Container.PixelShaderCode(i);
    if (puSize) *puSize = u32(code.Size());
    return code.Data();
}

s32 CGameShaderInCtrl::GetPixelShaderCount() { return m_Container.iPixelShaders; }

u32 CGameShaderInCtrl::GetPixelShaderFlags(s32 i) { return m_Container.PixelShaderFlags(i); }

const TechniqueDef* CGameShaderInCtrl::GetTechniqueDef(s32 i) { return m_Container.Technique(i); }

// The count is a constant and is not taken from the container's own table.
s32 CGameShaderInCtrl::GetTechniqueCount() { return IsShaderBankReady() ? GAME_TECHNIQUE_COUNT : 0; }

const char* CGameShaderInCtrl::GetVSConstantName(s32 i) { return ConstantName(GetStdVSConstant(i)); }

s32 CGameShaderInCtrl::GetVSConstantCount() { return STD_VS_CONSTANT_COUNT; }

s32 CGameShaderInCtrl::GetVSConstantRegister(s32 i) { return ConstantRegister(GetStdVSConstant(i)); }

const char* CGameShaderInCtrl::GetPSConstantName(s32 i) { return ConstantName(GetStdPSConstant(i)); }

s32 CGameShaderInCtrl::GetPSConstantCount() { return STD_PS_CONSTANT_COUNT; }

s32 CGameShaderInCtrl::GetPSConstantRegister(s32 i) { return ConstantRegister(GetStdPSConstant(i)); }

void CGameShaderInCtrl::SetCamera(CCamera* pCamera)
{
    ShaderCameraView view;
    // A camera that cannot be read leaves the eye constants and both lights as they were.
    if (!ReadShaderCamera(pCamera, &view)) {
        return;
    }
    CShaderInCtrl::SetCamera(pCamera);
    Matrix44 mView, mRotation;
    // Clearing the translation leaves the rotation of the view alone. Its inverse leads from view
    // space back to world space, so the lights turn with the camera but do not depend on where it
    // stands.
    Mat44WithTranslation(&mView, view.mView, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Mat44Inverse(&mRotation, mView);
    UpdateCharLightDirection(GetCharLightSet(0), mRotation);
    UpdateCharLightDirection(GetCharLightSet(1), mRotation);
}

void CGameShaderInCtrl::ApplyMaterial(const ShaderMaterialInput* pMaterial)
{
    if (pMaterial == nullptr) {
        return;
    }
    const TechniqueDef* pDef = GetTechniqueDef(pMaterial->iTechniqueDef);
    if (pDef == nullptr) {
        return;
    }
    // A set-up index without a routine skips only this step; alpha reference and render mode are
    // still applied.
    if (MaterialSetupRoutine pfnSetup = GetMaterialSetupRoutine(pDef->iMaterialSetup)) {
        pfnSetup(pMaterial);
    }
    SetAlphaRef(pMaterial->fAlphaRef);
    SetRenderMode(u32(s32(pDef->iRenderMode)));
}

void CGameShaderInCtrl::ApplyConstants(TechniqueRecord* pRecord, s32)
{
    StdShaderConstants& std = GetStdShaderConstants();
    GameShaderConstants& game = GetGameShaderConstants();

    // Scale of one unit at the model's distance on the screen.
    Vector4 vModelPos;
    Mat44GetTranslation(&vModelPos, std.mWorld);
    const f32 fDistance = Vec4Distance3(vModelPos, std.vEyePos);
    Vector4 vScaled;
    // The point lies one unit above the view axis at the model's distance along negative z. The
    // scale therefore depends on the distance alone, not on where the model stands in the picture.
    ProjectPoint(&vScaled, std.mProjection, Vector4(0.0f, 1.0f, -fDistance, 1.0f));
    const f32 fScale = std::sqrt(vScaled.x * vScaled.x + vScaled.y * vScaled.y);

    Matrix44 mWV, mWVP;
    Mat44Multiply(&mWV, std.mWorld, std.mView);
    Mat44Multiply(&mWVP, mWV, std.mProjection);
    // Projects the model's origin and keeps it in the game constants, from where it is uploaded
    // further down.
    ProjectToScreenUnit(&game.vWorldScreen, mWVP, Vector4(0.0f, 0.0f, 0.0f, 1.0f));

    // This must be a copy, because the shared colour is overwritten for the upload and put back
    // afterwards. With a model colour of 0.8 and a tone of 0.5 the draw gets 0.4; without the
    // restore the next draw would start from 0.4 and get 0.2.
    const Vector4 vModelColour = std.vColorScale;
    const Vector4& vTone = game.vToneColor;
    std.vColorScale = Vector4(vModelColour.x * vTone.x, vModelColour.y * vTone.y, vModelColour.z * vTone.z,
                              vModelColour.w * vTone.w);
    ShaderConstantBatch batch;
    ApplyStandardConstants(pRecord, &batch);
    std.vColorScale = vModelColour;

    Matrix44 mAxes;
    // Without the translation, the three transformed unit points are the model's own axes as seen
    // in the world, with any scale of the world matrix still in their length.
    Mat44WithTranslation(&mAxes, std.mWorld, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Vector4 avAxes[3];
    TransformPoint(&avAxes[0], Vector4(1.0f, 0.0f, 0.0f, 1.0f), mAxes);
    TransformPoint(&avAxes[1], Vector4(0.0f, 1.0f, 0.0f, 1.0f), mAxes);
    TransformPoint(&avAxes[2], Vector4(0.0f, 0.0f, 1.0f, 1.0f), mAxes);

    const CharLightSet& light0 = *GetCharLightSet(0);
    const CharLightSet& light1 = *GetCharLightSet(1);
    const Vector4 avLightDirs[2] = {light0.vDirection, light1.vDirection};
    const Vector4 avLightCols[2] = {light0.vColor, light1.vColor};
    Vector4 avHair[2];
    for (s32 i = 0; i < 2; ++i) {
        const Vector4& h = game.avHairHighLight[i];
        // Offsets shrink with the model while w grows. For the default first entry at a scale of
        // 0.5, x is -3000 / 960 * 0.5 = -1.5625, y is -5100 / 544 * 0.5 = -4.6875 and w is 0.4 /
        // 0.5 = 0.8; z passes through.
        avHair[i] = Vector4(h.x / LAYOUT_WIDTH * fScale, h.y / LAYOUT_HEIGHT * fScale, h.z, h.w / fScale);
    }
    const Vector4 vShininess(GetMaterialParam(), game.fShininess, 0.0f, 0.0f);

    // With a null record the projected origin above has still been updated; the game constants are
    // not queued and the batch is not sent here.
    if (pRecord == nullptr) {
        return;
    }
    // The second argument is a constant's index, not a register: mDebug has four rows at 20, yet
    // the light directions follow at 21. Vertex and pixel constants are numbered separately, so
    // one value can have different indices, such as 26 and 25 for the axes. The last argument
    // counts vectors.
    batch.Put(VS, 26, avAxes, 3);
    batch.Put(PS, 25, avAxes, 3);
    batch.Put(PS, 28, &game.vAimColor, 1);
    batch.Put(PS, 29, &game.vAimOutlineColor, 1);
    batch.Put(PS, 30, &game.vAimColorRate, 1);
    batch.Put(VS, 20, game.mDebug.row, 4);
    batch.Put(PS, 17, game.mDebug.row, 4);
    batch.Put(VS, 21, avLightDirs, 2);
    batch.Put(PS, 18, avLightDirs, 2);
    batch.Put(VS, 22, avLightCols, 2);
    batch.Put(PS, 19, avLightCols, 2);
    batch.Put(PS, 20, &std.vOutlineCol, 1);
    batch.Put(VS, 23, avHair, 2);
    batch.Put(PS, 22, avHair, 2);
    batch.Put(PS, 23, &game.vHairTexParam, 1);
    batch.Put(VS, 25, &game.vWorldScreen, 1);
    batch.Put(PS, 15, &game.vFogColor, 1);
    batch.Put(VS, 18, &game.vFogColor, 1);
    batch.Put(PS, 16, &GetModelParamVector(), 1);
    batch.Put(VS, 19, &GetModelParamVector(), 1);
    batch.Put(PS, 26, &game.vFresnelColor, 1);
    batch.Put(PS, 27, &vShininess, 1);
    batch.Send();
}

// White leaves the model colour unchanged when ApplyConstants multiplies by it. A tone set before
// this call is lost, so it has to be set inside the pass.
void CGameShaderInCtrl::BeginDrawPass() { GetGameShaderConstants().vToneColor = Vector4(1.0f, 1.0f, 1.0f, 1.0f); }

void CGameShaderInCtrl::EndDrawPass()
{
    GetGameShaderConstants().vToneColor = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    SetModelParamVector(Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    SetFogColor(Vector4(1.0f, 0.0f, 0.0f, 0.0f));
}

bool CGameShaderInCtrl::IsGameControl() { return true; }

void CGameShaderInCtrl::InitLoadShader() { GetShaderBank().InitLoadShader(); }

// ---- material set-up

MaterialSetupRoutine GetMaterialSetupRoutine(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < MATERIAL_SETUP_COUNT) ? MATERIAL_SETUPS[iIndex] : nullptr;
}

void SetupMaterialLighting(const ShaderMaterialInput* pMaterial)
{
    SetShaderOutlineCol(Vector4(0.28125f, 0.25390625f, 0.22265625f, 1.0f));
    SetShaderOutlineParam(Vector4(GetGameShaderConstants().fOutlineBase, 0.0f, 0.0f, 0.0f));
    // Without a material the outline values are still set, while Fresnel colour and shininess keep
    // what was set last.
    if (pMaterial != nullptr) {
        SetFresnelColor(Vector4(pMaterial->afVector[0], pMaterial->afVector[1], pMaterial->afVector[2], 0.0f));
        SetShininessFactor(pMaterial->fScalar);
    }
}

// ---- start-up

CGameShaderInCtrl& GetGameShaderControl() { return g_GameControl; }

void InitGameShader()
{
    GameShaderConstants& game = GetGameShaderConstants();
    Mat44Zero(&game.mDebug);

    // Only angles and colours are given here; the light directions are updated in SetCamera, so a
    // camera has to be set before they are used for drawing.
    CharLightSet* pLight0 = GetCharLightSet(0);
    pLight0->vAngles = Vector4(0.2f, -1.4f, 0.7f, 0.0f);
    SetCharLightColor(pLight0, Vector4(1.0f, 1.0f, 1.0f, 0.4f));
    CharLightSet* pLight1 = GetCharLightSet(1);
    pLight1->vAngles = Vector4(0.610865f, -2.356194f, 0.0f, 0.0f);
    SetCharLightColor(pLight1, Vector4(1.0f, 1.0f, 1.0f, 1.0f));

    game.vToneColor = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    game.avHairHighLight[0] = Vector4(-3000.0f, -5100.0f, 1.0f, 0.4f);
    game.avHairHighLight[1] = Vector4(3000.0f, -4400.0f, 1.0f, 1.2f);
    game.vHairTexParam = Vector4(0.25f, 0.51f, 64.0f, 1.0f);
    game.vWorldScreen = Vector4();
    game.vFogColor = Vector4();
    SetModelParamVector(Vector4());
    game.fOutlineBase = 0.5f;
    game.vFresnelColor = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
    game.fShininess = 4.0f;
    game.vAimColor = Vector4();
    game.vAimOutlineColor = Vector4();
    game.vAimColorRate = Vector4();
    SetMaterialParam(30.0f);

    // Until this call the bank falls back on the base control, which reports no shaders. Building
    // the bank has to wait for it.
    SetShaderControl(&g_GameControl);
}

void SetShaderContainer(const void* pImage, u32 uSize) { g_GameControl.SetContainer(pImage, uSize); }
