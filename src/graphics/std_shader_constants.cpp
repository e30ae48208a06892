#include "graphics/std_shader_constants.h"

#include <cstring>
#include <initializer_list>

#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "platform/device.h"
#include "system/matrix_fast.h"

namespace {

StdShaderConstants g_Std;

constexpr s32 VS = SHADER_CONST_VERTEX;
constexpr s32 PS = SHADER_CONST_PIXEL;

constexpr s32 MAX_VECTOR_GROUP = UV_VECTOR_COUNT;

// Sends iCount consecutive vectors as one group of registers.
void Send(s32 iKind, s32 iIndex, const Vector4* pVectors, s32 iCount)
{
    f32 af[4 * MAX_VECTOR_GROUP];
    std::memcpy(af, pVectors, sizeof(Vector4) * u32(iCount));
    SetShaderConstantRegs(iKind, iIndex, 0, iCount, af);
}

void Send(s32 iKind, s32 iIndex, const Vector4& v) { Send(iKind, iIndex, &v, 1); }

void Send(s32 iKind, s32 iIndex, const Matrix44& m)
{
    f32 af[16];
    std::memcpy(af, m.row, sizeof(af));
    SetShaderConstantRegs(iKind, iIndex, 0, 4, af);
}

// The palette: four registers a matrix, one zero register for an empty one.
void SendBones(const StdShaderConstants& c)
{
    static_assert(sizeof(Matrix44) == 16 * sizeof(f32));
    f32 af[16 * BONE_PALETTE_MAX] = {};
    const s32 iBones = c.iBoneCount < 0 ? 0 : (c.iBoneCount > BONE_PALETTE_MAX ? BONE_PALETTE_MAX : c.iBoneCount);
    std::memcpy(af, c.amBone, sizeof(Matrix44) * u32(iBones));
    SetShaderConstantRegs(VS, 4, 0, iBones == 0 ? 1 : 4 * iBones, af);
}

}  // namespace

StdShaderConstants::StdShaderConstants()
{
    for (Matrix44* pM : {&mWorld, &mView, &mProjection, &mSecondaryWorld, &mSecondaryView, &mSecondaryProjection}) {
        Mat44Zero(pM);
    }
    for (Matrix44& m : amBone) {
        Mat44Zero(&m);
    }
}

StdShaderConstants& GetStdShaderConstants() { return g_Std; }

bool SetShaderConstantRegs(s32 iKind, s32 iIndex, s32 iRegisterOffset, s32 iRegisterCount, const f32* pData)
{
    CShaderInCtrl* pCtrl = GetShaderControl();
    if (iIndex < 0 || iRegisterOffset < 0 || iRegisterCount < 0 || pData == nullptr) {
        return false;
    }
    s32 iRegister = -1;
    if (iKind == VS) {
        if (pCtrl->GetVSConstantCount() <= iIndex) return false;
        iRegister = pCtrl->GetVSConstantRegister(iIndex);
    } else if (iKind == PS) {
        if (pCtrl->GetPSConstantCount() <= iIndex) return false;
        iRegister = pCtrl->GetPSConstantRegister(iIndex);
    } else {
        return false;
    }
    plat::Device* pDevice = GetRenderDevice();
    if (iRegister < 0 || pDevice == nullptr) {
        return false;
    }
    const u32 uStart = u32(iRegister) + u32(iRegisterOffset);
    const plat::Result r = iKind == VS ? pDevice->SetVertexShaderConstantF(uStart, pData, u32(iRegisterCount))
                                       : pDevice->SetPixelShaderConstantF(uStart, pData, u32(iRegisterCount));
    return plat::Succeeded(r);
}

bool SetShaderConstant(TechniqueRecord* pRecord, s32 iKind, s32 iIndex, s32 iOffset, s32 iCount, const f32* pData)
{
    if (pRecord == nullptr || iOffset % 4 != 0 || iCount < 0) {
        return false;
    }
    if (iCount >= 4) {
        return SetShaderConstantRegs(iKind, iIndex, iOffset / 4, iCount / 4, pData);
    }
    f32 af[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (pData != nullptr) {
        std::memcpy(af, pData, sizeof(f32) * u32(iCount));
    }
    return SetShaderConstantRegs(iKind, iIndex, 0, 1, af);
}

void ApplyStandardConstants(TechniqueRecord* pRecord)
{
    SetTechnique(pRecord, -1);
    if (pRecord == nullptr) {
        return;
    }
    const StdShaderConstants& c = g_Std;
    Matrix44 mWV, mWVP, mLocal, mIdentity;
    Mat44Multiply(&mWV, c.mWorld, c.mView);
    Mat44Multiply(&mWVP, mWV, c.mProjection);
    Mat44WithTranslation(&mLocal, c.mWorld, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Mat44Identity(&mIdentity);

    Send(VS, 0, c.mWorld);
    Send(VS, 2, mWVP);
    Send(VS, 1, mLocal);
    Send(VS, 5, mIdentity);  // no light view is built: identity
    Send(VS, 17, mIdentity);
    SendBones(c);

    Send(VS, 6, c.vEyePos);
    Send(PS, 0, c.vEyePos);
    Send(VS, 7, c.vEyeDir);
    Send(PS, 1, c.vEyeDir);
    Send(VS, 8, c.avLightPos, SHADER_LIGHT_COUNT);
    Send(PS, 2, c.avLightPos, SHADER_LIGHT_COUNT);
    Send(VS, 9, c.avLightDir, SHADER_LIGHT_COUNT);
    Send(PS, 3, c.avLightDir, SHADER_LIGHT_COUNT);
    Send(VS, 10, c.avLightCol, SHADER_LIGHT_COUNT);
    Send(PS, 4, c.avLightCol, SHADER_LIGHT_COUNT);
    Send(VS, 11, c.vAmbient);
    Send(PS, 5, c.vAmbient);
    Send(PS, 6, Vector4());
    Send(PS, 7, Vector4());
    Send(PS, 8, c.vHighLightDir);
    Send(PS, 9, c.vHighLightCol);
    Send(VS, 12, c.vOutlineCol);
    Send(VS, 13, c.vOutlineParam);
    Send(VS, 14, c.vColorScale);
    Send(PS, 10, c.vColorScale);
    Send(VS, 15, c.avUvVector, UV_VECTOR_COUNT);
    Send(VS, 16, c.vParam);
    Send(PS, 12, c.vParam);
    Send(VS, 18, c.vFogColor);
    Send(PS, 15, c.vFogColor);
    Send(VS, 19, c.vFogParam);
    Send(PS, 16, c.vFogParam);
    Send(PS, 13, Vector4(f32(GetRenderScreenWidth()), f32(GetRenderScreenHeight()), 0.0f, 0.0f));
    Send(PS, 14, Vector4(GetRenderStateCache().fAlphaRef, 0.0f, 0.0f, 0.0f));
}

void SetShaderEyePos(const Vector4& v) { g_Std.vEyePos = v; }

void SetShaderEyeDir(const Vector4& v) { g_Std.vEyeDir = v; }

void SetShaderAmbient(const Vector4& v) { g_Std.vAmbient = v; }

void SetShaderHighLightDir(const Vector4& v) { g_Std.vHighLightDir = v; }

void SetLightPositions(const Vector4* pPositions)
{
    if (pPositions == nullptr) {
        return;
    }
    for (s32 i = 0; i < SHADER_LIGHT_COUNT; ++i) {
        g_Std.avLightPos[i] = pPositions[i];
    }
}

void SetLightParam(const Vector4& vColour, s32 iIndex)
{
    if (iIndex >= 0 && iIndex < SHADER_LIGHT_COUNT) {
        g_Std.avLightCol[iIndex] = vColour;
    }
}

Matrix44* Mat44SetIdentity(Matrix44* pMatrix) { return Mat44Identity(pMatrix); }

void InitRenderDefaults()
{
    InitRenderStates();
    StdShaderConstants& c = g_Std;
    Mat44SetIdentity(&c.mWorld);
    Mat44SetIdentity(&c.mView);
    Mat44SetIdentity(&c.mProjection);
    Mat44SetIdentity(&c.amBone[0]);
    c.iBoneCount = 1;
    c.vEyePos = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    c.vEyeDir = Vector4(0.0f, 0.0f, -1.0f, 1.0f);

    const Vector4 avPos[SHADER_LIGHT_COUNT] = {Vector4(0.0f, 200.0f, -200.0f, 0.0f),
                                               Vector4(0.0f, 200.0f, -200.0f, 0.0f),
                                               Vector4(0.0f, 200.0f, -200.0f, 0.0f)};
    SetLightPositions(avPos);
    const Vector4 avDir[SHADER_LIGHT_COUNT] = {Vector4(0.1f, -0.1f, 0.5f, 0.0f), Vector4(0.1f, -0.1f, 0.5f, 0.0f),
                                               Vector4(0.1f, -0.1f, 0.5f, 0.0f)};
    GetShaderControl()->SetLightDirections(avDir);
    c.avLightCol[0] = Vector4(1.0f, 0.0f, 0.0f, 1.0f);
    c.avLightCol[1] = Vector4();
    c.avLightCol[2] = Vector4();
    c.vAmbient = Vector4(0.0f, 0.0f, 0.0f, 1.0f);

    Vector4 vUp, vHigh;
    Vec4Normalize3(&vUp, Vector4(0.0f, 1.0f, 1.2f, 0.0f));
    Vec4Normalize3(&vHigh, vUp.Sub(Vector4(0.0f, 0.0f, -1.0f, 1.0f)));
    c.vHighLightDir = vHigh;
    c.vHighLightCol = Vector4(0.35f, 0.35f, 0.35f, 0.0f);

    c.vOutlineCol = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    c.vOutlineParam = Vector4();
    c.fToon = 10.0f;
    c.vColorScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    for (Vector4& v : c.avUvVector) {
        v = Vector4();
    }
    c.vParam = Vector4(256.0f, 0.0f, 1.0f, 0.0f);
    c.pOffscreenEntry = GetRenderOffscreenColorEntry();
}

namespace {

const ShaderConstantInfo g_aVSConstants[STD_VS_CONSTANT_COUNT] = {
    {"g_matWorld", 0},          {"g_matLocal", 4},
    {"g_matWVP", 8},            {"g_matView", 12},
    {"g_matBone", 16},          {"g_matLightWVP", 144},
    {"g_vecEyePos", 149},       {"g_vecEyeDir", 150},
    {"g_vecLightPos", 151},     {"g_vecLightDir", 154},
    {"g_vecLightCol", 157},     {"g_vecAmbient", 160},
    {"g_vecOutlineCol", 165},   {"g_vecOutlineParam", 166},
    {"g_vecColorScale", 167},   {"g_vecUVScale", 168},
    {"g_vecParam", 173},        {"g_matLightWVPB", 148},
    {"g_vecFogColor", 177},     {"g_vecFogPrm", 178},
    {"g_matDbgPrm", -1},        {"g_vecCharConstLight", 181},
    {"g_vecCharConstLightCol", 183}, {"g_vecHairHiLight", 186},
    {"g_vecHHiLTexPrm", 188},   {"g_vecWldScreen", 189},
    {"g_vecWldAxis", 190},
};

const ShaderConstantInfo g_aPSConstants[STD_PS_CONSTANT_COUNT] = {
    {"g_vecEyePos", 149},         {"g_vecEyeDir", 150},
    {"g_vecLightPos", 151},       {"g_vecLightDir", 154},
    {"g_vecLightCol", 157},       {"g_vecAmbient", 160},
    {"g_vecShadowLightPos", 161}, {"g_vecShadowLightDir", 162},
    {"g_vecHighLightDir", 163},   {"g_vecHighLightCol", 164},
    {"g_vecColorScale", 167},     {"g_vecAntiColor", 175},
    {"g_vecParam", 173},          {"g_vecScreenSize", 174},
    {"g_fRenderState_AlphaTest_Ref", 176}, {"g_vecFogColor", 177},
    {"g_vecFogPrm", 178},         {"g_matDbgPrm", -1},
    {"g_vecCharConstLight", 181}, {"g_vecCharConstLightCol", 183},
    {"g_vecOutlineCol", 165},     {"g_vecToneCol", 185},
    {"g_vecHairHiLight", 186},    {"g_vecHHiLTexPrm", 188},
    {"g_vecWldScreen", 189},      {"g_vecWldAxis", 190},
    {"g_vecFresnelColor", 179},   {"g_vecShininess", 180},
    {"g_vecAimColor", 193},       {"g_vecAimOutlineColor", 194},
    {"g_vecAimColorRate", 195},
};

}  // namespace

const ShaderConstantInfo* GetStdVSConstant(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < STD_VS_CONSTANT_COUNT) ? &g_aVSConstants[iIndex] : nullptr;
}

const ShaderConstantInfo* GetStdPSConstant(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < STD_PS_CONSTANT_COUNT) ? &g_aPSConstants[iIndex] : nullptr;
}
