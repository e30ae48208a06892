// The shader input control: everything the shader bank asks about the
// compiled-shader container (counts, bytecode, technique definitions,
// standard-constant names and registers) and the per-draw work it hands on
// (camera, materials, constant uploads, draw-pass bracket, light directions).
//
// CShaderInCtrl itself answers that the container is empty; the game
// installs its own control (cgameshaderinctrl.h). The operations are
// virtual, in this order; a bytecode query also gives the size of the code
// so that the device never reads past it.
#pragma once

#include "graphics/technique_def.h"
#include "system/vector.h"

class CCamera;
struct TechniqueRecord;

// What a material draw hands to ApplyMaterial: the technique definition the
// material's shader names and the material's values.
struct ShaderMaterialInput {
    s32 iTechniqueDef = -1;  // container technique definition, -1: none
    f32 fAlphaRef = 0.0f;    // alpha-test reference 0..1
    f32 afVector[3] = {};    // material vector
    f32 fScalar = 0.0f;      // material scalar
};

class CShaderInCtrl {
public:
    CShaderInCtrl() = default;
    virtual ~CShaderInCtrl();
    virtual void Prepare();
    // Vertex shader of a technique's pass for the input variant; -1: none.
    virtual s32 GetVertexShaderIndex(s32 iTechnique, s32 iPass, s32 iSkinned, s32 iColour);
    // Token stream of vertex shader i and its size in bytes (*puSize may be
    // null); null (size 0) for an index the container does not hold.
    virtual const void* GetVertexShaderCode(s32 i, u32* puSize);
    virtual s32 GetVertexShaderCount();
    virtual s32 GetPixelShaderIndex(s32 iTechnique, s32 iPass, s32 iOffset);
    virtual const void* GetPixelShaderCode(s32 i, u32* puSize);
    virtual s32 GetPixelShaderCount();
    virtual u32 GetPixelShaderFlags(s32 i);
    virtual const TechniqueDef* GetTechniqueDef(s32 i);
    virtual s32 GetTechniqueCount();
    virtual const char* GetVSConstantName(s32 i);
    virtual s32 GetVSConstantCount();
    virtual s32 GetVSConstantRegister(s32 i);  // -1: absent
    virtual const char* GetPSConstantName(s32 i);
    virtual s32 GetPSConstantCount();
    virtual s32 GetPSConstantRegister(s32 i);
    // Eye position and direction from the camera.
    virtual void SetCamera(CCamera* pCamera);
    virtual void ApplyMaterial(const ShaderMaterialInput* pMaterial);
    // Binds the record and uploads the standard constants (nothing for a null record).
    virtual void ApplyConstants(TechniqueRecord* pRecord, s32 iFlag);
    virtual void BeginDrawPass();
    virtual void EndDrawPass();
    // Copies three vectors into the light-direction constants; returns pDirs.
    virtual const Vector4* SetLightDirections(const Vector4* pDirs);
    // Light direction iIndex (0..2; others ignored).
    virtual void SetLightDirection(const Vector4& vDir, s32 iIndex);
    virtual bool IsGameControl();
    // Builds the shader bank (CDynamicShaderBankBase::InitLoadShader).
    virtual void InitLoadShader();
};
