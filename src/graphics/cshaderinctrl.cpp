/*
 * Gives the neutral answers used while no other control is installed: no shaders, no techniques,
 * no constants. The parts that do real work are the eye constants from the camera, the standard
 * constant upload, the light directions and the call that builds the bank; a derived control can
 * build on them.
 */
#include "graphics/cshaderinctrl.h"

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/render_host.h"
#include "graphics/std_shader_constants.h"

CShaderInCtrl::~CShaderInCtrl() = default;

void CShaderInCtrl::Prepare() {}

// Index 0 names no shader here, because the count is 0 as well and the bank rejects indices
// outside it.
s32 CShaderInCtrl::GetVertexShaderIndex(s32, s32, s32, s32) { return 0; }

const void* CShaderInCtrl::GetVertexShaderCode(s32, u32* puSize)
{
    // Zeroed so that the caller does not read an unset size beside the null pointer.
    if (puSize) *puSize = 0;
    return nullptr;
}

s32 CShaderInCtrl::GetVertexShaderCount() { return 0; }

s32 CShaderInCtrl::GetPixelShaderIndex(s32, s32, s32) { return 0; }

const void* CShaderInCtrl::GetPixelShaderCode(s32, u32* puSize)
{
    if (puSize) *puSize = 0;
    return nullptr;
}

s32 CShaderInCtrl::GetPixelShaderCount() { return 0; }

u32 CShaderInCtrl::GetPixelShaderFlags(s32) { return 0; }

const TechniqueDef* CShaderInCtrl::GetTechniqueDef(s32) { return nullptr; }

s32 CShaderInCtrl::GetTechniqueCount() { return 0; }

const char* CShaderInCtrl::GetVSConstantName(s32) { return nullptr; }

s32 CShaderInCtrl::GetVSConstantCount() { return 0; }

s32 CShaderInCtrl::GetVSConstantRegister(s32) { return 0; }

const char* CShaderInCtrl::GetPSConstantName(s32) { return nullptr; }

s32 CShaderInCtrl::GetPSConstantCount() { return 0; }

s32 CShaderInCtrl::GetPSConstantRegister(s32) { return 0; }

void CShaderInCtrl::SetCamera(CCamera* pCamera)
{
    ShaderCameraView view;
    if (!ReadShaderCamera(pCamera, &view)) {
        return;
    }
    view.vPosition.w = 1.0f;
    view.vTarget.w = 1.0f;
    SetShaderEyePos(view.vPosition);
    Vector4 vDir;
    // Points from the target back to the eye: an eye at (0, 0, 10) looking at the origin gives (0,
    // 0, 1). The w of 0 marks a direction, the 1 above a point.
    Vec4Normalize3(&vDir, view.vPosition.Sub(view.vTarget));
    vDir.w = 0.0f;
    SetShaderEyeDir(vDir);
}

void CShaderInCtrl::ApplyMaterial(const ShaderMaterialInput*) {}

void CShaderInCtrl::ApplyConstants(TechniqueRecord* pRecord, s32)
{
    if (pRecord != nullptr) {
        ApplyStandardConstants(pRecord);
    }
}

void CShaderInCtrl::BeginDrawPass() {}

void CShaderInCtrl::EndDrawPass() {}

const Vector4* CShaderInCtrl::SetLightDirections(const Vector4* pDirs)
{
    // The array must hold SHADER_LIGHT_COUNT vectors; null keeps the current directions.
    if (pDirs != nullptr) {
        for (s32 i = 0; i < SHADER_LIGHT_COUNT; ++i) {
            GetStdShaderConstants().avLightDir[i] = pDirs[i];
        }
    }
    return pDirs;
}

void CShaderInCtrl::SetLightDirection(const Vector4& vDir, s32 iIndex)
{
    if (iIndex >= 0 && iIndex < SHADER_LIGHT_COUNT) {
        GetStdShaderConstants().avLightDir[iIndex] = vDir;
    }
}

bool CShaderInCtrl::IsGameControl() { return false; }

void CShaderInCtrl::InitLoadShader() { GetShaderBank().InitLoadShader(); }
