// The standard shader constants: the global store of the per-draw values that
// every shader of the container reads (matrices, eye, lights, highlight,
// outline, colour scale, texture-coordinate vectors, parameter, fog), their
// setters and start-up defaults, and the upload before a draw.
//
// Which constants exist and at which registers is the installed control's
// answer (cshaderinctrl.h); a constant it does not list, or lists at a
// negative register, is never sent. Setters only write the store; values
// reach the device through ApplyStandardConstants and SetShaderConstant.
//
// No lock: written by the update passes, read on the display thread; the
// phases of the task frame keep them apart.
#pragma once

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/texture_entry.h"
#include "system/matrix.h"

constexpr s32 BONE_PALETTE_MAX = 32;
constexpr s32 UV_VECTOR_COUNT = 5;
constexpr s32 SHADER_LIGHT_COUNT = 3;

constexpr s32 SHADER_CONST_VERTEX = 0;
constexpr s32 SHADER_CONST_PIXEL = 1;

struct StdShaderConstants {
    Matrix44 mWorld, mView, mProjection;
    Matrix44 amBone[BONE_PALETTE_MAX];
    s32 iBoneCount = 0;  // matrices of the palette sent (0..32)
    Vector4 vEyePos, vEyeDir;
    Vector4 avLightPos[SHADER_LIGHT_COUNT];
    Vector4 avLightDir[SHADER_LIGHT_COUNT];
    Vector4 avLightCol[SHADER_LIGHT_COUNT];
    Vector4 vAmbient;
    Vector4 vHighLightDir, vHighLightCol;
    Vector4 vOutlineCol, vOutlineParam;
    Vector4 vColorScale;  // the model colour
    Vector4 avUvVector[UV_VECTOR_COUNT];
    Vector4 vParam;
    Vector4 vFogColor, vFogParam;
    f32 fToon = 0.0f;
    const TextureEntry* pOffscreenEntry = nullptr;
    // Kept for the character viewer's camera; not uploaded here.
    Matrix44 mSecondaryWorld, mSecondaryView, mSecondaryProjection;

    StdShaderConstants();
};

StdShaderConstants& GetStdShaderConstants();

// Constants gathered by register and sent as runs of consecutive registers:
// one device call a run rather than one a constant (the device takes its lock
// at every call). A constant put later wins a register it shares with an
// earlier one, as it would sent one by one. A constant the control does not
// list is left out; one that would reach past the device's registers is sent
// at once, for the device to refuse. Send empties the batch. About 9 KiB:
// meant for the stack of one draw.
class ShaderConstantBatch {
public:
    ShaderConstantBatch();
    // iRegisters whole registers of constant iIndex of a kind (0 vertex, 1 pixel).
    void Put(s32 iKind, s32 iIndex, const f32* pData, s32 iRegisters);
    void Put(s32 iKind, s32 iIndex, const Vector4* pVectors, s32 iCount);
    void Put(s32 iKind, s32 iIndex, const Vector4& v) { Put(iKind, iIndex, &v, 1); }
    void Put(s32 iKind, s32 iIndex, const Matrix44& m);
    void Send();

private:
    static constexpr u32 MAX_REGISTERS = 256;
    static constexpr u32 SET_WORDS = MAX_REGISTERS / 64;
    struct Bank {
        explicit Bank(u32 uRegisters) : uLimit(uRegisters) {}
        const u32 uLimit;
        u64 auSet[SET_WORDS] = {};  // the registers put, a bit each
        f32 af[MAX_REGISTERS][4];
    };
    template <typename SetFn>
    static void SendBank(Bank& bank, SetFn set);

    Bank m_vs, m_ps;
    // The installed control and its constant counts, asked once a batch.
    CShaderInCtrl* m_pCtrl;
    s32 m_iVsConstants, m_iPsConstants;
};

// Binds the record (SetTechnique with the declaration unchanged) and, for a
// record that is not null, sends the standard set; given a batch, the set is
// put into it instead, to go out with what the caller adds.
void ApplyStandardConstants(TechniqueRecord* pRecord, ShaderConstantBatch* pBatch = nullptr);
// Sends iCount floats of constant iIndex of a kind (0 vertex, 1 pixel) from
// float iOffset on. False for a null record, an offset that is not a
// multiple of 4 or a negative count. Four or more floats go as whole
// registers; 0..3 floats go as one register, zero-filled, at offset 0.
bool SetShaderConstant(TechniqueRecord* pRecord, s32 iKind, s32 iIndex, s32 iOffset, s32 iCount, const f32* pData);
// True when the control lists the constant at a register of its own and the
// device takes iRegisterCount registers at register + iRegisterOffset.
bool SetShaderConstantRegs(s32 iKind, s32 iIndex, s32 iRegisterOffset, s32 iRegisterCount, const f32* pData);

void SetShaderEyePos(const Vector4& v);
void SetShaderEyeDir(const Vector4& v);
void SetShaderAmbient(const Vector4& v);
void SetShaderHighLightDir(const Vector4& v);
void SetLightPositions(const Vector4* pPositions);  // three vectors
void SetLightParam(const Vector4& vColour, s32 iIndex);  // light colour 0..2; others ignored
Matrix44* Mat44SetIdentity(Matrix44* pMatrix);

// Start-up defaults, once after the device exists (render states first).
void InitRenderDefaults();

// The standard constant lists as the game control answers them: name and
// first register (-1: not in the shaders, never sent), by index.
struct ShaderConstantInfo {
    const char* pszName;
    s32 iRegister;
};
constexpr s32 STD_VS_CONSTANT_COUNT = 27;
constexpr s32 STD_PS_CONSTANT_COUNT = 31;
const ShaderConstantInfo* GetStdVSConstant(s32 iIndex);  // null outside the list
const ShaderConstantInfo* GetStdPSConstant(s32 iIndex);
