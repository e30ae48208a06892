// The game's shader input control: answers the shader bank from the
// compiled-shader container "shader/initLoad.cat" (shader_container.h),
// names the standard constants and their registers, sets up each model
// material before it is drawn and uploads the game constants
// (game_shader_constants.h) after the standard set.
//
// Every index it reads from the container is checked against the container:
// a technique, pass or shader outside it answers -1 / null / 0.
//
// Start-up: InitGameShader installs the global control (before the device
// exists); the boot loading hands it the container (SetShaderContainer) and
// builds the bank (LoadShaderBank). The container bytes must stay in memory
// while the control reads them (the whole process).
#pragma once

#include "graphics/cshaderinctrl.h"
#include "graphics/shader_container.h"

constexpr s32 GAME_TECHNIQUE_COUNT = 110;
constexpr s32 MATERIAL_SETUP_COUNT = 7;

class CGameShaderInCtrl : public CShaderInCtrl {
public:
    CGameShaderInCtrl() = default;
    ~CGameShaderInCtrl() override;

    // Keeps the container image (not copied) and reads its tables.
    void SetContainer(const void* pImage, u32 uSize);
    const ShaderContainer& GetContainer() const { return m_Container; }

    s32 GetVertexShaderIndex(s32 iTechnique, s32 iPass, s32 iSkinned, s32 iColour) override;
    const void* GetVertexShaderCode(s32 i, u32* puSize) override;
    s32 GetVertexShaderCount() override;
    s32 GetPixelShaderIndex(s32 iTechnique, s32 iPass, s32 iOffset) override;
    const void* GetPixelShaderCode(s32 i, u32* puSize) override;
    s32 GetPixelShaderCount() override;
    u32 GetPixelShaderFlags(s32 i) override;
    const TechniqueDef* GetTechniqueDef(s32 i) override;
    // 110 while the bank is ready, else 0.
    s32 GetTechniqueCount() override;
    const char* GetVSConstantName(s32 i) override;
    s32 GetVSConstantCount() override;
    s32 GetVSConstantRegister(s32 i) override;
    const char* GetPSConstantName(s32 i) override;
    s32 GetPSConstantCount() override;
    s32 GetPSConstantRegister(s32 i) override;
    // Eye constants, then both character lights turned with the camera.
    void SetCamera(CCamera* pCamera) override;
    // The definition's material set-up routine, the material's alpha
    // reference and the definition's render mode.
    void ApplyMaterial(const ShaderMaterialInput* pMaterial) override;
    // Standard constants with the model colour times the tone colour, then the game constants.
    void ApplyConstants(TechniqueRecord* pRecord, s32 iFlag) override;
    void BeginDrawPass() override;
    void EndDrawPass() override;
    bool IsGameControl() override;
    void InitLoadShader() override;

private:
    ShaderContainer m_Container;
};

// Material set-up routines by a technique definition's set-up index.
using MaterialSetupRoutine = void (*)(const ShaderMaterialInput* pMaterial);
MaterialSetupRoutine GetMaterialSetupRoutine(s32 iIndex);  // null outside 0..6
void SetupMaterialLighting(const ShaderMaterialInput* pMaterial);

CGameShaderInCtrl& GetGameShaderControl();
// Defaults of the game constants and both character lights; installs the game control.
void InitGameShader();
// Hands the container image to the game control.
void SetShaderContainer(const void* pImage, u32 uSize);
