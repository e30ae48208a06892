/*
 * Creates the shaders that a control object supplies and lets drawers look them up as technique
 * records. InitLoadShader puts two pointer tables and the records into one memory block, and
 * BuildRecords then pairs the shaders by technique, pass and vertex variant. FindTechnique returns
 * such a record; SetTechnique applies the blend state and binds the shaders of the current pass.
 * Records borrow their shader pointers, so ReleaseShaders ends the life of both together.
 */
#include "graphics/cdynamicshaderbankbase.h"

#include <cstring>

#include "graphics/prim_drawer.h"
#include "graphics/render_host.h"
#include "graphics/sprite_draw.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "platform/device.h"

using namespace plat;

namespace {

CDynamicShaderBankBase g_Bank;
CShaderInCtrl g_BaseControl;

constexpr s32 BLOCK_ALIGN = 16;

u64 AlignUp(u64 u) { return (u + BLOCK_ALIGN - 1) & ~u64(BLOCK_ALIGN - 1); }

}  // namespace

CDynamicShaderBankBase& GetShaderBank() { return g_Bank; }

CShaderInCtrl* CDynamicShaderBankBase::GetControl() { return m_pControl ? m_pControl : &g_BaseControl; }

// Only the pointer is kept, so the control must outlive its use here. Shaders and records already
// loaded stay those of the old control until InitLoadShader runs again.
void CDynamicShaderBankBase::SetControl(CShaderInCtrl* pControl) { m_pControl = pControl; }

void CDynamicShaderBankBase::InitLoadShader()
{
    if (m_Block.IsHeld()) {
        ReleaseShaders();
    }
    CShaderInCtrl* pCtrl = GetControl();
    s32 iVs = pCtrl->GetVertexShaderCount();
    s32 iPs = pCtrl->GetPixelShaderCount();
    iVs = iVs > 0 ? iVs : 0;
    iPs = iPs > 0 ? iPs : 0;

    // Vertex-shader pointers, pixel-shader pointers and the records, each on a 16-byte boundary.
    const u64 uPsOffset = AlignUp(u64(iVs) * sizeof(VertexShader*));
    // With 8-byte pointers, 3 vertex and 5 pixel shaders put the pixel table at 32 and the records
    // at 32 + 48 = 80.
    const u64 uRecordOffset = uPsOffset + AlignUp(u64(iPs) * sizeof(PixelShader*));
    const u64 uTotal = uRecordOffset + u64(TECHNIQUE_RECORD_MAX) * sizeof(TechniqueRecord);
    // The 64-bit sum is checked before the cast to s32 can cut it. On failure the counts drop to
    // 0, so the loops below create nothing.
    if (uTotal > u64(INT32_MAX) ||
        !CMemory::MemAlloc(&m_Block, s32(uTotal), MEM_KIND_DATA, BLOCK_ALIGN, "CDynamicShaderBankBase")) {
        m_Block.Reset();
        iVs = iPs = 0;
    } else {
        m_ppVertexShaders = reinterpret_cast<VertexShader**>(m_Block.m_pData);
        m_ppPixelShaders = reinterpret_cast<PixelShader**>(m_Block.m_pData + uPsOffset);
        m_pRecords = reinterpret_cast<TechniqueRecord*>(m_Block.m_pData + uRecordOffset);
    }
    m_iVertexShaders = iVs;
    m_iPixelShaders = iPs;

    Device* pDevice = GetRenderDevice();
    for (s32 i = 0; i < iVs && pDevice; ++i) {
        u32 uSize = 0;
        const void* pCode = pCtrl->GetVertexShaderCode(i, &uSize);
        if (pCode && Failed(pDevice->CreateVertexShader(pCode, uSize, &m_ppVertexShaders[i]))) {
            // BuildRecords checks only index ranges, so a record is still made from this null
            // slot, and SetTechnique later refuses the pass.
            m_ppVertexShaders[i] = nullptr;
        }
    }
    for (s32 i = 0; i < iPs && pDevice; ++i) {
        u32 uSize = 0;
        const void* pCode = pCtrl->GetPixelShaderCode(i, &uSize);
        if (pCode && Failed(pDevice->CreatePixelShader(pCode, uSize, &m_ppPixelShaders[i]))) {
            m_ppPixelShaders[i] = nullptr;
        }
    }
    m_bReady = true;

    BuildRecords();
    ResetRenderStates();
    // The drawers find their technique slots in the new bank.
    InitSpriteTechniques();
    Mat44SetIdentity(&GetStdShaderConstants().mSecondaryWorld);
    InitPrimTechniques();
}

void CDynamicShaderBankBase::BuildRecords()
{
    m_iRecordCount = 0;
    if (m_pRecords == nullptr) {
        return;
    }
    CShaderInCtrl* pCtrl = GetControl();
    for (s32 t = 0; t < pCtrl->GetTechniqueCount(); ++t) {
        for (s32 s = 0; s < 2; ++s) {
            for (s32 c = 0; c < 2; ++c) {
                // A full table drops the remaining combinations without a report.
                if (m_iRecordCount >= TECHNIQUE_RECORD_MAX) {
                    continue;
                }
                // The slot is kept only when the count rises below; a combination with no usable
                // pass is overwritten by the next one.
                TechniqueRecord& rec = m_pRecords[m_iRecordCount];
                std::memset(&rec, 0, sizeof(rec));
                bool bAny = false;
                for (s32 p = 0; p < 2; ++p) {
                    const s32 iVs = pCtrl->GetVertexShaderIndex(t, p, s, c);
                    const s32 iPs = pCtrl->GetPixelShaderIndex(t, p, 0);
                    const u32 uFlags = pCtrl->GetPixelShaderFlags(iPs);
                    if (iVs < 0 || iPs < 0 || iVs >= m_iVertexShaders || iPs >= m_iPixelShaders) {
                        rec.pass[p] = {nullptr, nullptr};
                        continue;
                    }
                    rec.pass[p] = {m_ppVertexShaders[iVs], m_ppPixelShaders[iPs]};
                    rec.uAlphaTest = 0;
                    // Bit 1 says whether a value is present and bits 2 and 3 hold it: flags 6 give
                    // 1, flags 4 give -1. When both passes are usable, the second one's value
                    // stays.
                    rec.iFlagsValue = (uFlags & 2u) ? s32((uFlags >> 2) & 3u) : -1;
                    // FindTechnique combines technique x 128 with its flags, so flags of 1 reach
                    // these records: technique 3 has key 385. Sixteen bits keep indexes 0 to 511
                    // apart.
                    rec.uKey = u16(t * 128 + 1);
                    rec.uVariant = u16(c * 2 + s);
                    bAny = true;
                }
                if (bAny) {
                    ++m_iRecordCount;
                }
            }
        }
    }
}

s32 CDynamicShaderBankBase::ReleaseShaders()
{
    // The shaders go first, since their pointer tables lie in the block freed below.
    for (s32 i = 0; m_ppVertexShaders && i < m_iVertexShaders; ++i) {
        SafeRelease(m_ppVertexShaders[i]);
    }
    for (s32 i = 0; m_ppPixelShaders && i < m_iPixelShaders; ++i) {
        SafeRelease(m_ppPixelShaders[i]);
    }
    if (m_Block.IsHeld()) {
        CMemory::MemFree(&m_Block);
    }
    m_Block.Reset();
    m_ppVertexShaders = nullptr;
    m_ppPixelShaders = nullptr;
    m_iVertexShaders = 0;
    m_iPixelShaders = 0;
    m_pRecords = nullptr;
    m_iRecordCount = 0;
    m_bReady = false;
    return 0;
}

// Hides the records without freeing them: the block and shaders stay held until ReleaseShaders,
// which InitLoadShader also calls.
void CDynamicShaderBankBase::ForgetRecords()
{
    m_pRecords = nullptr;
    m_iRecordCount = 0;
    m_bReady = false;
}

// The result points into the bank's block, so look it up again after a release or reload. Without
// elements the variant is 0.
TechniqueRecord* CDynamicShaderBankBase::FindTechnique(s32 iTechnique, const VertexElementDesc* pElements,
                                                       s32 iCount, s32 iFlags)
{
    u16 uVariant = 0;
    for (s32 i = 0; pElements && i < iCount; ++i) {
        const s32 iUsage = pElements[i].iUsage;
        if (iUsage == VERTEX_USAGE_BLEND_INDICES || iUsage == VERTEX_USAGE_BLEND_WEIGHT) {
            uVariant |= TECHNIQUE_VARIANT_SKINNED;
        } else if (iUsage == VERTEX_USAGE_COLOR) {
            uVariant |= TECHNIQUE_VARIANT_COLOUR;
        }
    }
    const u16 uKey = u16(u32(iTechnique) * 128u | u32(iFlags));
    for (s32 i = 0; m_pRecords && i < m_iRecordCount; ++i) {
        if (m_pRecords[i].uKey == uKey && m_pRecords[i].uVariant == uVariant) {
            return &m_pRecords[i];
        }
    }
    return nullptr;
}

s32 CDynamicShaderBankBase::FindTechniqueIndex(s32 iKey)
{
    CShaderInCtrl* pCtrl = GetControl();
    const s32 iCount = pCtrl->GetTechniqueCount();
    for (s32 i = 0; i < iCount; ++i) {
        const TechniqueDef* pDef = pCtrl->GetTechniqueDef(i);
        if (pDef && pDef->iKey == iKey) {
            return i;
        }
    }
    // A found index is what FindTechnique takes as iTechnique, so check for -1 first.
    return -1;
}

TechniqueRecord* CDynamicShaderBankBase::GetRecord(s32 i)
{
    return (m_pRecords && i >= 0 && i < m_iRecordCount) ? &m_pRecords[i] : nullptr;
}

VertexShader* CDynamicShaderBankBase::GetVertexShader(s32 i)
{
    return (m_ppVertexShaders && i >= 0 && i < m_iVertexShaders) ? m_ppVertexShaders[i] : nullptr;
}

PixelShader* CDynamicShaderBankBase::GetPixelShader(s32 i)
{
    return (m_ppPixelShaders && i >= 0 && i < m_iPixelShaders) ? m_ppPixelShaders[i] : nullptr;
}

// ---- bank calls

void SetShaderControl(CShaderInCtrl* pControl) { g_Bank.SetControl(pControl); }

CShaderInCtrl* GetShaderControl() { return g_Bank.GetControl(); }

bool IsShaderBankReady() { return g_Bank.IsReady(); }

void LoadShaderBank() { g_Bank.GetControl()->InitLoadShader(); }

TechniqueRecord* FindTechnique(s32 iTechnique, const VertexElementDesc* pElements, s32 iCount, s32 iFlags)
{
    return g_Bank.FindTechnique(iTechnique, pElements, iCount, iFlags);
}

s32 FindTechniqueIndex(s32 iKey) { return g_Bank.FindTechniqueIndex(iKey); }

// Takes effect at the next SetTechnique; values other than 0 and 1 keep the current pass.
void SetTechniquePass(s32 iPass)
{
    if (iPass == 0 || iPass == 1) {
        GetRenderStateCache().iCurrentPass = iPass;
    }
}

bool SetTechnique(TechniqueRecord* pRecord, s32 iDeclaration)
{
    RenderStateCache& cache = GetRenderStateCache();
    // Applied before the null check, so the declaration changes even without a record; -1 keeps
    // the current one.
    if (iDeclaration != -1) {
        SetVertexDeclarationIndex(iDeclaration);
    }
    if (pRecord == nullptr) {
        return false;
    }
    const bool bAlphaOn = cache.fAlphaRef > 0.0f;
    if (cache.uRenderMode < RENDER_MODE_COUNT) {
        // bAltBlendSet moves the preset up by 5: mode 1 gives 1 or 6. A mode out of range keeps
        // the last preset.
        cache.iCurrentPreset = s32(cache.uRenderMode) + (cache.bAltBlendSet ? 5 : 0);
    }
    pRecord->uAlphaTest = bAlphaOn ? 1 : 0;
    SetBlendPreset(cache.iCurrentPreset, bAlphaOn ? 1 : 0);

    const TechniquePass& pass = pRecord->pass[cache.iCurrentPass == 1 ? 1 : 0];
    // The blend preset has already changed when an empty pass returns false here.
    if (pass.pVertexShader == nullptr || pass.pPixelShader == nullptr) {
        return false;
    }
    if (Device* pDevice = GetRenderDevice()) {
        pDevice->SetVertexShader(pass.pVertexShader);
        pDevice->SetPixelShader(pass.pPixelShader);
    }
    return true;
}

const TechniqueDef* GetTechniqueDef(s32 iIndex) { return g_Bank.GetControl()->GetTechniqueDef(iIndex); }

// Reaches only the control installed at this moment, so call SetShaderControl first.
void SetShaderCamera(CCamera* pCamera) { g_Bank.GetControl()->SetCamera(pCamera); }

void SetLightVector(const Vector4& vDir, s32 iIndex) { g_Bank.GetControl()->SetLightDirection(vDir, iIndex); }
