// The shader bank: every vertex and pixel shader of the compiled-shader
// container, created once at boot, and up to 1024 technique records, one for
// each technique of the container and each vertex-input variant (skinned or
// not, with or without vertex colour) that has shaders. Drawing code finds a
// record once (FindTechnique) and binds it before each draw (SetTechnique).
//
// The bank never reads the container: it asks the installed shader input
// control (cshaderinctrl.h). Every shader index the control gives is checked
// against the shaders that exist; an index outside them means "no shader".
//
// Lifetime: empty until InitLoadShader (after the device exists and the
// container has been handed to the control), then for the whole process;
// shaders survive device resets. ReleaseShaders at shutdown. No lock: built
// on the main thread at boot, used on the display thread.
#pragma once

#include "graphics/cshaderinctrl.h"
#include "graphics/vertex_decl.h"
#include "system/cmemory.h"

namespace plat {
class VertexShader;
class PixelShader;
}  // namespace plat

constexpr s32 TECHNIQUE_RECORD_MAX = 1024;
constexpr u16 TECHNIQUE_VARIANT_SKINNED = 1;
constexpr u16 TECHNIQUE_VARIANT_COLOUR = 2;

struct TechniquePass {
    plat::VertexShader* pVertexShader;
    plat::PixelShader* pPixelShader;
};

struct TechniqueRecord {
    TechniquePass pass[2];  // both null when the pass is absent
    u16 uKey;               // technique number x 128 + 1
    u16 uVariant;           // bit 0 skinned, bit 1 vertex colour
    u16 uAlphaTest;         // 1 while last bound with the alpha test on
    s32 iFlagsValue;        // bits 2..3 of the pixel shader's flag word when its bit 1 is set, else -1
};

class CDynamicShaderBankBase {
public:
    CDynamicShaderBankBase() = default;
    CDynamicShaderBankBase(const CDynamicShaderBankBase&) = delete;
    CDynamicShaderBankBase& operator=(const CDynamicShaderBankBase&) = delete;

    // The control in use; the base control while none is installed.
    CShaderInCtrl* GetControl();
    void SetControl(CShaderInCtrl* pControl);

    // Creates the shaders and builds the records, then resets the render
    // states and lets the drawers find their techniques. A bank already built
    // is released first. When the block cannot be had the bank stays empty.
    void InitLoadShader();
    // Releases the shaders and the block; the bank is empty. Returns 0.
    s32 ReleaseShaders();
    // No records and not ready (the shaders stay); used when the render states are set up.
    void ForgetRecords();

    TechniqueRecord* FindTechnique(s32 iTechnique, const VertexElementDesc* pElements, s32 iCount, s32 iFlags);
    s32 FindTechniqueIndex(s32 iKey);

    bool IsReady() const { return m_bReady; }
    s32 GetRecordCount() const { return m_iRecordCount; }
    TechniqueRecord* GetRecord(s32 i);  // null outside 0..count - 1
    s32 GetVertexShaderCount() const { return m_iVertexShaders; }
    s32 GetPixelShaderCount() const { return m_iPixelShaders; }
    plat::VertexShader* GetVertexShader(s32 i);  // null outside the bank or when creation failed
    plat::PixelShader* GetPixelShader(s32 i);

private:
    void BuildRecords();

    CShaderInCtrl* m_pControl = nullptr;
    MemAllocInfo m_Block;
    plat::VertexShader** m_ppVertexShaders = nullptr;
    plat::PixelShader** m_ppPixelShaders = nullptr;
    s32 m_iVertexShaders = 0;
    s32 m_iPixelShaders = 0;
    TechniqueRecord* m_pRecords = nullptr;
    s32 m_iRecordCount = 0;
    bool m_bReady = false;
};

CDynamicShaderBankBase& GetShaderBank();

// ---- bank calls of the drawing code
void SetShaderControl(CShaderInCtrl* pControl);
CShaderInCtrl* GetShaderControl();
bool IsShaderBankReady();
// Builds the bank through the installed control (its InitLoadShader).
void LoadShaderBank();
TechniqueRecord* FindTechnique(s32 iTechnique, const VertexElementDesc* pElements, s32 iCount, s32 iFlags);
s32 FindTechniqueIndex(s32 iKey);
// Current pass 0 or 1 (other values are ignored).
void SetTechniquePass(s32 iPass);
// Sets the declaration (unless -1), the blend preset of the render mode and
// the current pass's shaders. False for a null record or a pass without both shaders.
bool SetTechnique(TechniqueRecord* pRecord, s32 iDeclaration);
const TechniqueDef* GetTechniqueDef(s32 iIndex);
void SetShaderCamera(CCamera* pCamera);
void SetLightVector(const Vector4& vDir, s32 iIndex);
