/*
 * Keeps the values that the shaders of a draw share in one global store, g_Std, and uploads them
 * to the device. InitRenderDefaults fills the store, the setters change it between draws, and
 * ApplyStandardConstants binds a technique, derives the combined matrices and puts the set into a
 * ShaderConstantBatch. The batch turns constant indices into registers through the installed
 * shader control, marks them in a bitmap and sends neighbouring registers in one call.
 * SetShaderConstant and SetShaderConstantRegs bypass the batch, so a batch sent after them
 * overwrites the registers they share.
 */
#include "graphics/std_shader_constants.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "platform/device.h"
#include "system/matrix_fast.h"

namespace {

StdShaderConstants g_Std;

constexpr s32 STD_SHADER_CONSTANTS_VS = SHADER_CONST_VERTEX;
constexpr s32 STD_SHADER_CONSTANTS_PS = SHADER_CONST_PIXEL;

// The bits of registers uFirst..uFirst+uCount-1 in a set of 64-bit words.
template <typename Each>
void ForRegisterWords(u32 uFirst, u32 uCount, Each each)
{
    // Registers 60 to 67 give two calls: word 0 with bits 60 to 63, then word 1 with bits 0 to 3.
    // A count of zero gives no call.
    u32 u = uFirst;
    const u32 uEnd = uFirst + uCount;
    while (u < uEnd) {
        const u32 uBit = u % 64;
        const u32 uTake = std::min(64 - uBit, uEnd - u);
        // Shifting a 64-bit value by 64 is undefined, so a whole word gets its mask directly.
        const u64 uMask = uTake == 64 ? ~u64(0) : ((u64(1) << uTake) - 1) << uBit;
        each(u / 64, uMask);
        u += uTake;
    }
}

void MarkRegisters(u64* puWords, u32 uFirst, u32 uCount)
{
    ForRegisterWords(uFirst, uCount, [puWords](u32 uWord, u64 uMask) { puWords[uWord] |= uMask; });
}

void ClearRegisters(u64* puWords, u32 uFirst, u32 uCount)
{
    ForRegisterWords(uFirst, uCount, [puWords](u32 uWord, u64 uMask) { puWords[uWord] &= ~uMask; });
}

}  // namespace

// The counts are read through m_pCtrl, which works because the class declares that pointer ahead
// of them. They are taken once, so a batch must not be kept across a change of the installed
// control. The register values start uninitialised; the bitmap says which ones may be read.
ShaderConstantBatch::ShaderConstantBatch()
    : m_vs(plat::VS_FLOAT_CONSTANTS),
      m_ps(plat::PS_FLOAT_CONSTANTS),
      m_pCtrl(GetShaderControl()),
      m_iVsConstants(m_pCtrl->GetVSConstantCount()),
      m_iPsConstants(m_pCtrl->GetPSConstantCount())
{
    // Put checks against uLimit alone, so the fixed arrays of a bank must be at least as large as
    // both device limits.
    static_assert(plat::VS_FLOAT_CONSTANTS <= MAX_REGISTERS && plat::PS_FLOAT_CONSTANTS <= MAX_REGISTERS);
}

// Looks up the constant's first register, copies the data there and marks the registers. The data
// is copied, so the caller's buffer may go away before Send. Bad arguments and unlisted constants
// are dropped without a report, and a count of zero marks nothing.
void ShaderConstantBatch::Put(s32 iKind, s32 iIndex, const f32* pData, s32 iRegisters)
{
    if (iIndex < 0 || iRegisters < 0 || pData == nullptr) {
        return;
    }
    Bank* pBank = nullptr;
    s32 iRegister = -1;
    if (iKind == STD_SHADER_CONSTANTS_VS) {
        if (iIndex >= m_iVsConstants) return;
        iRegister = m_pCtrl->GetVSConstantRegister(iIndex);
        pBank = &m_vs;
    } else if (iKind == STD_SHADER_CONSTANTS_PS) {
        if (iIndex >= m_iPsConstants) return;
        iRegister = m_pCtrl->GetPSConstantRegister(iIndex);
        pBank = &m_ps;
    } else {
        return;
    }
    if (iRegister < 0) {
        return;
    }
    // Both values are non-negative here, so the unsigned sum cannot wrap. This direct send reaches
    // the device ahead of whatever the batch still holds.
    if (u32(iRegister) + u32(iRegisters) > pBank->uLimit) {
        SetShaderConstantRegs(iKind, iIndex, 0, iRegisters, pData);
        return;
    }
    const u32 uFirst = u32(iRegister);
    std::memcpy(pBank->af[uFirst], pData, sizeof(f32) * 4 * u32(iRegisters));
    MarkRegisters(pBank->auSet, uFirst, u32(iRegisters));
}

void ShaderConstantBatch::Put(s32 iKind, s32 iIndex, const Vector4* pVectors, s32 iCount)
{
    static_assert(sizeof(Vector4) == 4 * sizeof(f32));
    // Null is passed on as null, so that the float version rejects it and no member address is
    // formed from it.
    Put(iKind, iIndex, pVectors == nullptr ? nullptr : &pVectors[0].x, iCount);
}

void ShaderConstantBatch::Put(s32 iKind, s32 iIndex, const Matrix44& m)
{
    static_assert(sizeof(Matrix44) == 16 * sizeof(f32));
    Put(iKind, iIndex, &m.row[0].x, 4);
}

// Finds the lowest marked register, extends the run until a clear bit or the end of the bank,
// clears its marks and hands it to set. The rows of af are contiguous, so a run is one block of
// floats.
template <typename SetFn>
void ShaderConstantBatch::SendBank(Bank& bank, SetFn set)
{
    // Runs of set bits, lowest first; a run may cross into the next word.
    u32 uWord = 0;
    while (uWord < SET_WORDS) {
        const u64 uBits = bank.auSet[uWord];
        if (uBits == 0) {
            ++uWord;
            continue;
        }
        const u32 uStart = uWord * 64 + static_cast<u32>(std::countr_zero(uBits));
        u32 uEnd = uStart;
        for (;;) {
            // Inverting the word makes the first clear bit the lowest one, and the shift fills the
            // top with zeros. A zero result therefore means that the word is marked to its end.
            // For registers 60 to 67 the first pass adds 4 and stops at 64, the second adds 4 more
            // and ends at 68.
            const u64 uRest = ~bank.auSet[uEnd / 64] >> (uEnd % 64);
            const u32 uRun = uRest == 0 ? 64 - uEnd % 64 : static_cast<u32>(std::countr_zero(uRest));
            uEnd += uRun;
            // The test for MAX_REGISTERS must come before the read of the next word, which would
            // otherwise lie past the end of auSet.
            if (uEnd % 64 != 0 || uEnd == MAX_REGISTERS || (bank.auSet[uEnd / 64] & 1) == 0) break;
        }
        // Clearing is what moves the loop forward: the same word is looked at again until no marks
        // are left in it. It also leaves the batch empty for reuse.
        ClearRegisters(bank.auSet, uStart, uEnd - uStart);
        set(uStart, bank.af[uStart], uEnd - uStart);
        // The run may end inside a word that holds further runs, so the scan resumes at that word
        // and not at the next one.
        uWord = uEnd / 64;
    }
}

void ShaderConstantBatch::Send()
{
    // Without a device the marks stay set, so the values remain pending in the batch.
    plat::Device* pDevice = GetRenderDevice();
    if (pDevice == nullptr) {
        return;
    }
    // With the registers of the standard list, one bone and all of them within the limit, the
    // standard set goes out as vertex runs 0 to 11, 16 to 19, 144 to 160, 165 to 173 and 177 to
    // 178.
    SendBank(m_vs, [pDevice](u32 uStart, const f32* p, u32 uCount) {
        pDevice->SetVertexShaderConstantF(uStart, p, uCount);
    });
    SendBank(m_ps, [pDevice](u32 uStart, const f32* p, u32 uCount) {
        pDevice->SetPixelShaderConstantF(uStart, p, uCount);
    });
}

namespace {

// The palette: four registers a matrix, one zero register for an empty one.
void PutBones(ShaderConstantBatch& batch, const StdShaderConstants& c)
{
    // The clamp keeps the read inside amBone. In the standard list the palette starts at register
    // 16, so 32 matrices fill 16 to 143 and end just before the next constant at 144.
    const s32 iBones = c.iBoneCount < 0 ? 0 : (c.iBoneCount > BONE_PALETTE_MAX ? BONE_PALETTE_MAX : c.iBoneCount);
    if (iBones == 0) {
        batch.Put(STD_SHADER_CONSTANTS_VS, 4, Vector4());
        return;
    }
    batch.Put(STD_SHADER_CONSTANTS_VS, 4, &c.amBone[0].row[0].x, 4 * iBones);
}

}  // namespace

StdShaderConstants::StdShaderConstants()
{
    // World, view and projection stay zero until InitRenderDefaults makes them identity, so a draw
    // before that would multiply zero matrices.
    for (Matrix44* pM : {&mWorld, &mView, &mProjection, &mSecondaryWorld, &mSecondaryView, &mSecondaryProjection}) {
        Mat44Zero(pM);
    }
    for (Matrix44& m : amBone) {
        Mat44Zero(&m);
    }
}

StdShaderConstants& GetStdShaderConstants() { return g_Std; }

// Repeats the lookup of Put but sends at once. False covers bad arguments, an unlisted constant, a
// missing device and a refusal by the device.
bool SetShaderConstantRegs(s32 iKind, s32 iIndex, s32 iRegisterOffset, s32 iRegisterCount, const f32* pData)
{
    CShaderInCtrl* pCtrl = GetShaderControl();
    if (iIndex < 0 || iRegisterOffset < 0 || iRegisterCount < 0 || pData == nullptr) {
        return false;
    }
    s32 iRegister = -1;
    if (iKind == STD_SHADER_CONSTANTS_VS) {
        if (pCtrl->GetVSConstantCount() <= iIndex) return false;
        iRegister = pCtrl->GetVSConstantRegister(iIndex);
    } else if (iKind == STD_SHADER_CONSTANTS_PS) {
        if (pCtrl->GetPSConstantCount() <= iIndex) return false;
        iRegister = pCtrl->GetPSConstantRegister(iIndex);
    } else {
        return false;
    }
    plat::Device* pDevice = GetRenderDevice();
    if (iRegister < 0 || pDevice == nullptr) {
        return false;
    }
    // The offset counts registers from the constant's first one and is not checked against the
    // constant's size, so a large offset lands in its neighbours.
    const u32 uStart = u32(iRegister) + u32(iRegisterOffset);
    const plat::Result r = iKind == STD_SHADER_CONSTANTS_VS ? pDevice->SetVertexShaderConstantF(uStart, pData, u32(iRegisterCount))
                                       : pDevice->SetPixelShaderConstantF(uStart, pData, u32(iRegisterCount));
    return plat::Succeeded(r);
}

// The record is only tested for null; the constant is looked up in the installed control, not in
// the record.
bool SetShaderConstant(TechniqueRecord* pRecord, s32 iKind, s32 iIndex, s32 iOffset, s32 iCount, const f32* pData)
{
    if (pRecord == nullptr || iOffset % 4 != 0 || iCount < 0) {
        return false;
    }
    // Both divisions turn floats into registers. Offset 8 and count 10 send 2 registers from
    // register offset 2; the last 2 floats are left out. A negative multiple of 4 is refused by
    // the callee.
    if (iCount >= 4) {
        return SetShaderConstantRegs(iKind, iIndex, iOffset / 4, iCount / 4, pData);
    }
    // Null data is accepted on this path and sends a register of zeros.
    f32 af[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (pData != nullptr) {
        std::memcpy(af, pData, sizeof(f32) * u32(iCount));
    }
    return SetShaderConstantRegs(iKind, iIndex, 0, 1, af);
}

void ApplyStandardConstants(TechniqueRecord* pRecord, ShaderConstantBatch* pBatch)
{
    // This comes before the null test, so a null record also reaches SetTechnique.
    SetTechnique(pRecord, -1);
    if (pRecord == nullptr) {
        return;
    }
    const StdShaderConstants& c = g_Std;
    Matrix44 mWV, mWVP, mLocal, mIdentity;
    // The product is built in the order world, view, projection from the store as it is now; later
    // changes to the store need another call.
    Mat44Multiply(&mWV, c.mWorld, c.mView);
    Mat44Multiply(&mWVP, mWV, c.mProjection);
    Mat44WithTranslation(&mLocal, c.mWorld, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Mat44Identity(&mIdentity);

    // Built even when the caller supplies a batch; it then stays empty and is not sent.
    ShaderConstantBatch own;
    ShaderConstantBatch& batch = pBatch != nullptr ? *pBatch : own;
    // The literal indices are positions in g_aVSConstants and g_aPSConstants. Vertex index 3 and
    // pixel index 11 are not put here, nor are those above vertex 19 and pixel 16, so a shader
    // that reads them depends on other code.
    batch.Put(STD_SHADER_CONSTANTS_VS, 0, c.mWorld);
    batch.Put(STD_SHADER_CONSTANTS_VS, 2, mWVP);
    batch.Put(STD_SHADER_CONSTANTS_VS, 1, mLocal);
    batch.Put(STD_SHADER_CONSTANTS_VS, 5, mIdentity);  // no light view is built: identity
    // Must stay ahead of the eye and light puts. In the standard list this matrix covers registers
    // 148 to 151, while eye position, eye direction and the first light position sit at 149, 150
    // and 151 and have to win. Just its first row survives.
    batch.Put(STD_SHADER_CONSTANTS_VS, 17, mIdentity);
    PutBones(batch, c);

    // Vertex and pixel registers are separate banks, so a value that both stages read is put
    // twice, under an index that differs by stage.
    batch.Put(STD_SHADER_CONSTANTS_VS, 6, c.vEyePos);
    batch.Put(STD_SHADER_CONSTANTS_PS, 0, c.vEyePos);
    batch.Put(STD_SHADER_CONSTANTS_VS, 7, c.vEyeDir);
    batch.Put(STD_SHADER_CONSTANTS_PS, 1, c.vEyeDir);
    batch.Put(STD_SHADER_CONSTANTS_VS, 8, c.avLightPos, SHADER_LIGHT_COUNT);
    batch.Put(STD_SHADER_CONSTANTS_PS, 2, c.avLightPos, SHADER_LIGHT_COUNT);
    batch.Put(STD_SHADER_CONSTANTS_VS, 9, c.avLightDir, SHADER_LIGHT_COUNT);
    batch.Put(STD_SHADER_CONSTANTS_PS, 3, c.avLightDir, SHADER_LIGHT_COUNT);
    batch.Put(STD_SHADER_CONSTANTS_VS, 10, c.avLightCol, SHADER_LIGHT_COUNT);
    batch.Put(STD_SHADER_CONSTANTS_PS, 4, c.avLightCol, SHADER_LIGHT_COUNT);
    batch.Put(STD_SHADER_CONSTANTS_VS, 11, c.vAmbient);
    batch.Put(STD_SHADER_CONSTANTS_PS, 5, c.vAmbient);
    batch.Put(STD_SHADER_CONSTANTS_PS, 6, Vector4());
    batch.Put(STD_SHADER_CONSTANTS_PS, 7, Vector4());
    batch.Put(STD_SHADER_CONSTANTS_PS, 8, c.vHighLightDir);
    batch.Put(STD_SHADER_CONSTANTS_PS, 9, c.vHighLightCol);
    batch.Put(STD_SHADER_CONSTANTS_VS, 12, c.vOutlineCol);
    batch.Put(STD_SHADER_CONSTANTS_VS, 13, c.vOutlineParam);
    batch.Put(STD_SHADER_CONSTANTS_VS, 14, c.vColorScale);
    batch.Put(STD_SHADER_CONSTANTS_PS, 10, c.vColorScale);
    batch.Put(STD_SHADER_CONSTANTS_VS, 15, c.avUvVector, UV_VECTOR_COUNT);
    batch.Put(STD_SHADER_CONSTANTS_VS, 16, c.vParam);
    batch.Put(STD_SHADER_CONSTANTS_PS, 12, c.vParam);
    batch.Put(STD_SHADER_CONSTANTS_VS, 18, c.vFogColor);
    batch.Put(STD_SHADER_CONSTANTS_PS, 15, c.vFogColor);
    batch.Put(STD_SHADER_CONSTANTS_VS, 19, c.vFogParam);
    batch.Put(STD_SHADER_CONSTANTS_PS, 16, c.vFogParam);
    // Screen size and alpha reference are read from the render state at this moment, not from the
    // store.
    batch.Put(STD_SHADER_CONSTANTS_PS, 13, Vector4(f32(GetRenderScreenWidth()), f32(GetRenderScreenHeight()), 0.0f, 0.0f));
    batch.Put(STD_SHADER_CONSTANTS_PS, 14, Vector4(GetRenderStateCache().fAlphaRef, 0.0f, 0.0f, 0.0f));
    // With a caller's batch nothing has reached the device yet; the caller has to call Send before
    // drawing.
    if (pBatch == nullptr) {
        batch.Send();
    }
}

void SetShaderEyePos(const Vector4& v) { g_Std.vEyePos = v; }

void SetShaderEyeDir(const Vector4& v) { g_Std.vEyeDir = v; }

void SetShaderAmbient(const Vector4& v) { g_Std.vAmbient = v; }

void SetShaderHighLightDir(const Vector4& v) { g_Std.vHighLightDir = v; }

// Reads SHADER_LIGHT_COUNT vectors whatever the caller has, so a shorter array would be read past
// its end. Null leaves the stored positions alone.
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
    // One identity bone matches the count of 1, so a model without a skeleton sends a valid
    // palette of four registers.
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
    // The directions go through the installed control, which therefore has to exist before this
    // function runs.
    GetShaderControl()->SetLightDirections(avDir);
    c.avLightCol[0] = Vector4(1.0f, 0.0f, 0.0f, 1.0f);
    c.avLightCol[1] = Vector4();
    c.avLightCol[2] = Vector4();
    c.vAmbient = Vector4(0.0f, 0.0f, 0.0f, 1.0f);

    Vector4 vUp, vHigh;
    // Subtracting the default eye direction from the unit vector and normalising again gives the
    // direction halfway between the first vector and the reversed eye direction, about (0, 0.34,
    // 0.94) in xyz. It is computed once; SetShaderEyeDir does not update it.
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
    // A borrowed pointer, fetched once here.
    c.pOffscreenEntry = GetRenderOffscreenColorEntry();
}

namespace {

// The position in the table is the constant index used by the Put calls, so rows cannot be
// reordered or inserted without changing those. A row removed without lowering the count leaves a
// last entry with a null name and register 0.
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

// Names that also occur in the vertex table have the same register there but mostly another index:
// fog colour is pixel 15 and vertex 18, both at register 177.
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
