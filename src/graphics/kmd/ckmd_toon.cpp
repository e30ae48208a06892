/*
 * Draws a model a second time as its outline, with a cull mode per group, a depth bias and a
 * separate technique per material. MakeData builds the base model and then the table of outline
 * cull modes, without which DrawOutlineGroup refuses to draw. DrawOutlineGroup replays the group's
 * entries: a material picks the technique and decides through m_uDrawReady whether its ranges are
 * drawn, and the ranges go through the base class's DrawRange with the bias added. Cull modes and
 * bias belong to the model, while the light, highlight, colour and width setters change shared
 * shader values.
 */
#include "graphics/kmd/ckmd_toon.h"

#include <bit>
#include <cstring>

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/game_shader_constants.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "platform/device.h"

namespace {

constexpr s32 TECHNIQUE_OUTLINE = 50;
constexpr s32 TECHNIQUE_OUTLINE_RIM = 107;
constexpr s32 TECHNIQUE_TOON = 86;
constexpr char RIM_SHADER[4] = {'R', 'I', 'M', '1'};

// Both sides are compared as four bytes in memory order, so the test does not depend on byte order
// as long as uCode was read from the image unswapped.
bool IsRimShader(u32 uCode)
{
    u32 uRim;
    std::memcpy(&uRim, RIM_SHADER, sizeof(uRim));
    return uCode == uRim;
}

}  // namespace

s32 TechniqueNumber(const TechniqueRecord* pRecord)
{
    // A key of 0x1900 shifted right by 7 is 50, the outline technique. -1 for a null record cannot
    // be mistaken for a number, since those run from 0 to 255.
    return pRecord != nullptr ? s32((pRecord->uKey >> 7) & 0xFF) : -1;
}

// The table pointer points into the block, so it is cleared with it. Calling this again with
// nothing held does no harm.
void CKmd_Toon::FreeOutlineModes()
{
    if (m_outlineBlock.IsHeld()) {
        CMemory::MemFree(&m_outlineBlock);
    }
    m_piOutlineCull = nullptr;
}

bool CKmd_Toon::MakeData(void* pImage, s32 iSize, s32 iCapacity)
{
    // The old table has one entry per group of the previous model, so it goes before the base
    // class changes the group count.
    FreeOutlineModes();
    const bool bBuilt = CKmd::MakeData(pImage, iSize, iCapacity);
    if (!bBuilt || m_iGroupCount == 0) {
        return bBuilt;
    }
    // A failed allocation does not fail the build: the table stays null, DrawOutlineGroup then
    // returns -1, and the ordinary pass still works.
    if (!CMemory::MemAlloc(&m_outlineBlock, m_iGroupCount * s32(sizeof(s32)), MEM_KIND_MODEL, 16,
                           "CKmd_Toon::MakeData")) {
        return bBuilt;  // no outline pass for this model
    }
    m_piOutlineCull = reinterpret_cast<s32*>(m_outlineBlock.m_pData);
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        m_piOutlineCull[g] = m_pGroups[g].uCullMode == 2 ? 1 : 2;
    }
    return bBuilt;
}

void CKmd_Toon::SelectTechniques(DrawEntry* pEntry, s32 iVariant)
{
    VertexElementDesc aList[KMD_VERTEX_ELEMENTS_MAX];
    // The base class chooses the main techniques and also fills aList with the vertex elements;
    // the outline and toon lookups below reuse that list and its length.
    const s32 n = SelectMainTechniques(pEntry, iVariant, false, aList);
    // Only the low seven bits go on to the lookups, so a variant of 0x85 is passed as 0x05.
    const s32 iFlags = iVariant & 0x7F;
    const KmdMaterialView material(pEntry->pData);
    if ((m_uFormatFlags & KMD_FLAG_NORMAL) && material.GetTexture(0) != -1) {
        const bool bRim = IsRimShader(material.GetShaderCode());
        pEntry->apTechnique[KMD_TECH_OUTLINE] =
            FindTechnique(bRim ? TECHNIQUE_OUTLINE_RIM : TECHNIQUE_OUTLINE, aList, n, iFlags);
        if (m_iMode == 3 && !bRim) {
            pEntry->apTechnique[KMD_TECH_TOON] = FindTechnique(TECHNIQUE_TOON, aList, n, iFlags);
        }
    }
}

void CKmd_Toon::Reset(s32 iMode)
{
    CKmd::Reset(iMode);
    m_uSlopeBias = 0;
    m_uDepthBias = 0;
    FreeOutlineModes();
}

void CKmd_Toon::Unload()
{
    FreeOutlineModes();
    CKmd::Unload();
}

s32 CKmd_Toon::GetOutlineCullMode(s32 iGroup) const
{
    return (m_piOutlineCull != nullptr && iGroup >= 0 && iGroup < m_iGroupCount) ? m_piOutlineCull[iGroup] : -1;
}

void CKmd_Toon::SetOutlineCullMode(s32 iMode, s32 iGroup)
{
    if (m_piOutlineCull != nullptr && iGroup >= 0 && iGroup < m_iGroupCount && iMode >= 0 && iMode <= 2) {
        m_piOutlineCull[iGroup] = iMode;
    }
}

void CKmd_Toon::SetAllOutlineCullModes(s32 iMode)
{
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        SetOutlineCullMode(iMode, g);
    }
}

s32 CKmd_Toon::DrawOutlineGroup(s32 iGroup, s32 iTest)
{
    Vector4 vColour;
    GetModelColor(&vColour);
    DrawGroupRecord* pGroup = Group(iGroup);
    if (!IsLoaded() || pGroup == nullptr || m_piOutlineCull == nullptr || !(vColour.w > 0.0f) ||
        (iTest && !IsGroupVisible(iGroup))) {
        return -1;
    }
    // Set for each group and not put back afterwards. DrawGroup sets its own cull mode but not the
    // render mode, so a pass that follows has to choose that itself.
    SetRenderMode(RENDER_MODE_ALPHA);
    SetTechniquePass(0);
    // The override of the base class wins over the outline table as well, so while it is set both
    // passes use the same cull mode.
    SetCullMode(m_iCullOverride >= 0 ? m_iCullOverride : m_piOutlineCull[iGroup]);
    m_uDrawReady = 0;
    for (s32 e = 0; e < pGroup->iEntryCount; ++e) {
        DrawEntry* pEntry = &pGroup->pEntries[e];
        switch (pEntry->iKind) {
        case KMD_ENTRY_MATERIAL: ApplyOutlineMaterial(pEntry); break;
        case KMD_ENTRY_PRIMITIVES: DrawOutlinePrimitives(pEntry); break;
        case KMD_ENTRY_PALETTE: UploadBonePalette(pEntry, 0); break;
        default: break;
        }
    }
    return 1;
}

s32 CKmd_Toon::DrawAllOutlineGroups(s32 iTest)
{
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        DrawOutlineGroup(g, iTest);
    }
    return 1;
}

void CKmd_Toon::ApplyOutlineMaterial(DrawEntry* pEntry)
{
    TechniqueRecord* pToon = pEntry->apTechnique[KMD_TECH_TOON];
    // The toon technique is used only while m_uToonPass is 1 and only by materials that have one;
    // the others are still drawn with their outline technique in that pass.
    m_pCurrentTechnique = (m_uToonPass == 1 && pToon != nullptr) ? pToon : pEntry->apTechnique[KMD_TECH_OUTLINE];
    PrepareOutlineDraw(pEntry);
    const KmdMaterialView material(pEntry->pData);
    for (s32 i = 0; i < material.GetSlotCount(); ++i) {
        TextureEntry* pTable = SlotTexture(material, i);
        if (pTable == nullptr) {
            continue;
        }
        // A texture on stage 1 is also given to the vertex shader. That binding takes the table's
        // texture, while an override reaches only the ordinary stage below.
        if (material.GetStage(i) == 1) {
            SetVertexTextureEntry(1, pTable);
        }
        BindSlotTexture(material, i, pTable);
    }
}

void CKmd_Toon::PrepareOutlineDraw(DrawEntry* pEntry)
{
    m_uDrawReady = 0;
    if (m_pCurrentTechnique == nullptr) {
        return;
    }
    Matrix44 world;
    WorldMatrix(&world);
    ApplyShaderMaterial(pEntry);
    const s32 iMain = TechniqueNumber(pEntry->apTechnique[KMD_TECH_MAIN]);
    // For main techniques 28 to 30 the scalar decides whether there is an outline. Technique 29
    // with a scalar of 0 returns here with m_uDrawReady still 0, so its ranges are skipped.
    if (iMain >= 28 && iMain <= 30 && !(KmdMaterialView(pEntry->pData).GetScalar() > 0.0f)) {
        return;
    }
    SetDrawMatrices(world);
    m_uDrawReady = 1;
    plat::Device* pDevice = GetRenderDevice();
    // Unlike the ordinary pass, the stream is bound whatever the instance capacity is, and a
    // missing vertex buffer takes the readiness back.
    if (m_pVertexBuffer == nullptr) {
        m_uDrawReady = 0;
    } else if (pDevice != nullptr) {
        pDevice->SetStreamSource(0, m_pVertexBuffer, 0, m_uStride);
    }
}

void CKmd_Toon::DrawOutlinePrimitives(DrawEntry* pEntry)
{
    // Slope first, then bias, the order DrawRange expects.
    const u32 auBias[2] = {m_uSlopeBias, m_uDepthBias};
    DrawRange(pEntry, 0, auBias);
}

void CKmd_Toon::SetToonLightDirection(const Vector4& v)
{
    GetShaderControl()->SetLightDirection(v, 0);
}

void CKmd_Toon::SetToonHighLightDirection(const Vector4& v)
{
    SetShaderHighLightDir(v);
}

void CKmd_Toon::SetToonHighLightColor(const Vector4& v)
{
    GetStdShaderConstants().vHighLightCol = v;
}

void CKmd_Toon::SetOutlineWidth(f32 fWidth)
{
    // The width is multiplied by the toon value of this moment: 10 x 0.5 gives 5. If that value
    // changes later, the width has to be set again.
    SetShaderOutlineParam(Vector4(GetStdShaderConstants().fToon * fWidth, 0.0f, 0.0f, 0.0f));
}

void CKmd_Toon::SetOutlineColor(const Vector4& v)
{
    SetShaderOutlineCol(v);
}

// Only stores the values; they reach the device during each outline range and are taken back after
// it.
void CKmd_Toon::SetOutlineDepthBias(f32 fSlope, f32 fBias)
{
    m_uSlopeBias = std::bit_cast<u32>(fSlope);
    m_uDepthBias = std::bit_cast<u32>(fBias);
}

void CKmd_Toon::GetOutlineDepthBias(f32* pfSlope, f32* pfBias) const
{
    if (pfSlope) *pfSlope = std::bit_cast<f32>(m_uSlopeBias);
    if (pfBias) *pfBias = std::bit_cast<f32>(m_uDepthBias);
}
