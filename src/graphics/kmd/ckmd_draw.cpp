// Drawing a built model: groups, materials with their textures and texture
// constants, primitive ranges, bone palettes; cull modes, matrices,
// texture scrolling and the visibility tests.
#include <algorithm>
#include <cmath>

#include "graphics/ccamera.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "platform/device.h"

namespace {

// Depth comparison handed to SetZFunc by BeginDraw, once per model pass rather than per group.
constexpr s32 ZFUNC_LESS_EQUAL = 3;

// Alpha must be above 0: 0.01 still draws, while 0, a negative value or NaN makes DrawGroup return
// -1 before it touches any state.
bool ModelColourShows()
{
    Vector4 vColour;
    GetModelColor(&vColour);
    return vColour.w > 0.0f;
}

// Midpoint of the two corners, so -2 and 6 on an axis give 2. w is 1 so that a matrix applied to
// the result also adds its translation.
Vector4 BoxCentre(const KmdBounds& box)
{
    return Vector4((box.afMin[0] + box.afMax[0]) * 0.5f, (box.afMin[1] + box.afMax[1]) * 0.5f,
                   (box.afMin[2] + box.afMax[2]) * 0.5f, 1.0f);
}

}  // namespace

// ---- draw passes

s32 CKmd::BeginDraw()
{
    if (!IsLoaded()) {
        return -1;
    }
    // The depth state is set here for the whole pass; DrawGroup does not set it again, so
    // BeginDraw has to come before the groups.
    SetZFunc(ZFUNC_LESS_EQUAL);
    SetZWrite(1);
    return 1;
}

// Walks the group's entries in stored order, because each kind relies on state left by earlier
// ones. A material entry sets the current technique and m_uDrawReady, primitive ranges draw only
// while that flag is set, and a palette is uploaded only if the current technique is a skinned
// one. A material must therefore stand before the palettes and ranges that belong to it.
s32 CKmd::DrawGroup(s32 iGroup)
{
    DrawGroupRecord* pGroup = Group(iGroup);
    if (!IsLoaded() || pGroup == nullptr || !ModelColourShows()) {
        return -1;
    }
    // -1 means no override. A value from 0 to 2 replaces the mode of each group drawn while it is
    // set, and the groups' own modes stay stored.
    if (m_iCullOverride >= 0) {
        SetCullMode(m_iCullOverride);
    } else {
        // The stored mode may come from the image unchecked, so anything but 1 or 2 is drawn as 0;
        // a stored 7, for example, acts like 0.
        SetCullMode((pGroup->uCullMode == 1 || pGroup->uCullMode == 2) ? pGroup->uCullMode : 0);
    }
    // Cleared so that a range standing before this group's first material is skipped instead of
    // being drawn with the previous group's technique.
    m_uDrawReady = 0;
    for (s32 e = 0; e < pGroup->iEntryCount; ++e) {
        DrawEntry* pEntry = &pGroup->pEntries[e];
        switch (pEntry->iKind) {
        case KMD_ENTRY_MATERIAL: ApplyMaterial(pEntry); break;
        case KMD_ENTRY_PRIMITIVES: DrawPrimitives(pEntry); break;
        case KMD_ENTRY_PALETTE: UploadBonePalette(pEntry, 0); break;
        default: break;
        }
    }
    SetTechniquePass(0);
    return 1;
}

// The result of each DrawGroup is ignored, so one refused group does not stop the ones after it,
// and the return is 1 even when nothing was drawn.
s32 CKmd::DrawAllGroups()
{
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        DrawGroup(g);
    }
    return 1;
}

s32 CKmd::EndDraw()
{
    if (!IsLoaded()) {
        return -1;
    }
    ApplyStencil();
    return 1;
}

// Turns a material slot into its entry in the model's texture table. An index outside the table,
// -1 included, gives null just like an empty table entry, and callers take null as the sign to
// skip the slot.
TextureEntry* CKmd::SlotTexture(const KmdMaterialView& material, s32 i) const
{
    const s32 t = material.GetTexture(i);
    return (t >= 0 && t < KMD_TEXTURE_TABLE) ? m_apTexture[t] : nullptr;
}

// The texture index is not checked here. Call this only after SlotTexture has returned a non-null
// entry for the same slot, which proves the index lies within the table. It follows that an
// override for a texture missing from the table has no effect.
void CKmd::BindSlotTexture(const KmdMaterialView& material, s32 i, TextureEntry* pTable)
{
    TextureEntry* pOverride = m_apOverride[material.GetTexture(i)];
    SetStageTexture(material.GetStage(i), pOverride != nullptr ? pOverride : pTable);
}

void CKmd::ApplyMaterial(DrawEntry* pEntry)
{
    // Has to be set before PrepareMaterialDraw, which tests it, and before any palette entry that
    // follows, which checks its variant bits.
    m_pCurrentTechnique = pEntry->apTechnique[KMD_TECH_MAIN];
    const KmdMaterialView material(pEntry->pData);
    for (s32 i = 0; i < material.GetSlotCount(); ++i) {
        TextureEntry* pTable = SlotTexture(material, i);
        if (pTable == nullptr) {
            continue;  // the slot's constant stays as it is
        }
        BindSlotTexture(material, i, pTable);
        // x and y are the slot's two fixed values; z and w are scroll speed times phase. A speed
        // of 51 is 51 / 255 = 0.2, so a phase of 2 gives an offset of 0.4. Update advances the
        // phases.
        SetStageUvOffset(Vector4(material.GetValue(i, 0), material.GetValue(i, 1),
                                 f32(material.GetScrollU(i)) / 255.0f * pEntry->afScrollU[i],
                                 f32(material.GetScrollV(i)) / 255.0f * pEntry->afScrollV[i]),
                         i);
    }
    PrepareMaterialDraw(pEntry);
}

// With room for more than one instance no single matrix stands for the model, so the shared world
// constant gets the identity. With a capacity of 1 or less, slot 0 of the instance array is used
// if the array exists.
void CKmd::WorldMatrix(Matrix44* pOut) const
{
    if (m_iInstanceCapacity > 1 || m_pInstances == nullptr) {
        pOut->InitIdentity();
    } else {
        *pOut = m_pInstances[0];
    }
}

void CKmd::ApplyShaderMaterial(const DrawEntry* pEntry) const
{
    const KmdMaterialView material(pEntry->pData);
    ShaderMaterialInput input;
    input.iTechniqueDef = pEntry->iShaderIndex;
    input.fAlphaRef = material.GetAlphaRef();
    for (s32 k = 0; k < 3; ++k) {
        input.afVector[k] = material.GetVector(k);
    }
    input.fScalar = material.GetScalar();
    GetShaderControl()->ApplyMaterial(&input);
}

// These constants are shared by all models, so they hold the matrices of whichever model prepared
// a material last. That is why they are written for each material instead of once when the
// matrices are set.
void CKmd::SetDrawMatrices(const Matrix44& world) const
{
    StdShaderConstants& std = GetStdShaderConstants();
    std.mWorld = world;
    std.mView = m_view;
    std.mProjection = m_projection;
}

void CKmd::PrepareMaterialDraw(DrawEntry* pEntry)
{
    // Cleared first, so that the early return for a missing technique also makes the ranges after
    // this material be skipped.
    m_uDrawReady = 0;
    if (m_pCurrentTechnique == nullptr) {
        return;
    }
    Matrix44 world;
    WorldMatrix(&world);
    ApplyShaderMaterial(pEntry);
    SetDrawMatrices(world);
    m_uDrawReady = m_pVertexBuffer != nullptr ? 1 : 0;
    plat::Device* pDevice = GetRenderDevice();
    // The vertex stream is bound here only for a model with at most one instance; with a larger
    // capacity stream 0 is left alone.
    if (m_iInstanceCapacity <= 1 && m_pVertexBuffer != nullptr && pDevice != nullptr) {
        pDevice->SetStreamSource(0, m_pVertexBuffer, 0, m_uStride);
    }
}

void CKmd::DrawPrimitives(DrawEntry* pEntry)
{
    // A null bias pair leaves the device's depth-bias states untouched, as the ordinary pass
    // needs.
    DrawRange(pEntry, m_uConstantsFlag, nullptr);
}

// Common end of the ordinary and the outline pass. It relies on a material entry having set
// m_pCurrentTechnique and m_uDrawReady. puDepthBias is null or points to two float bit patterns,
// the slope-scale bias first and the constant bias second.
void CKmd::DrawRange(DrawEntry* pEntry, u8 uConstantsFlag, const u32* puDepthBias)
{
    if (!m_uDrawReady) {
        return;
    }
    // Without KMD_FLAG_INDEX32 only the low 16 bits are the triangle count, so a word of
    // 0x00030010 means 16 triangles. The mask keeps the upper half from being taken as part of the
    // count.
    const u32 uCount = KmdLoad<u32>(pEntry->pData + offsetof(KmdRange, uTriangleCount)) &
                       ((m_uFormatFlags & KMD_FLAG_INDEX32) ? 0xFFFFFFFFu : 0xFFFFu);
    if (uCount == 0 || pEntry->pIndexBuffer == nullptr) {
        return;  // nothing to draw, or its buffer could not be made
    }
    GetShaderControl()->ApplyConstants(m_pCurrentTechnique, uConstantsFlag);
    // With -1 the declaration already in force stays in use.
    if (m_iDeclaration != -1) {
        SetVertexDeclarationIndex(m_iDeclaration);
    }
    plat::Device* pDevice = GetRenderDevice();
    if (pDevice == nullptr) {
        return;
    }
    pDevice->SetIndices(pEntry->pIndexBuffer);
    if (puDepthBias != nullptr) {
        pDevice->SetRenderState(plat::RS_DEPTH_BIAS, puDepthBias[1]);
        pDevice->SetRenderState(plat::RS_SLOPE_SCALE_DEPTH_BIAS, puDepthBias[0]);
        SetCurrentDepthBias(puDepthBias[0], puDepthBias[1]);
    }
    const u32 uLow = pEntry->uMinIndex;
    const u32 uHigh = pEntry->uMaxIndex;
    // Both ends of the index range are used, hence the + 1: 10 to 25 is 16 vertices. When the
    // range is not ascending, the count falls back to three vertices per triangle, so 4 triangles
    // give 12.
    const u32 uVertices = uLow < uHigh ? uHigh - uLow + 1 : 3 * uCount;
    const plat::Result eResult =
        pDevice->DrawIndexedPrimitive(plat::PRIM_TRIANGLE_LIST, 0, uLow, uVertices, 0, uCount);
    // Only these two results raise the error flag; the function itself returns nothing, so the
    // flag is how they become known.
    if (eResult == plat::RESULT_OUT_OF_VIDEO_MEMORY || eResult == plat::RESULT_DRIVER_INTERNAL_ERROR) {
        SetDrawErrorFlags(DRAW_ERROR_DEVICE);
    }
    // Put back to 0 because ordinary draws do not set a bias themselves and would otherwise
    // inherit the one from the outline.
    if (puDepthBias != nullptr) {
        pDevice->SetRenderState(plat::RS_DEPTH_BIAS, 0);
        pDevice->SetRenderState(plat::RS_SLOPE_SCALE_DEPTH_BIAS, 0);
        SetCurrentDepthBias(0, 0);
    }
}

// Fills the shared bone array for the ranges that follow. It looks at the current technique, so a
// palette placed before its material would be judged by the wrong one or skipped.
void CKmd::UploadBonePalette(DrawEntry* pEntry, s32 /*iIgnored*/)
{
    if (m_pCurrentTechnique == nullptr || !(m_pCurrentTechnique->uVariant & TECHNIQUE_VARIANT_SKINNED)) {
        return;
    }
    const s32 iCount = KmdLoad<s32>(pEntry->pData + offsetof(KmdPalette, iCount));
    // The count comes from the image and bounds the writes into amBone. Outside 0 to
    // BONE_PALETTE_MAX the whole palette is ignored, and the earlier matrices and count stay in
    // place.
    if (iCount < 0 || iCount > BONE_PALETTE_MAX) {
        return;
    }
    StdShaderConstants& std = GetStdShaderConstants();
    for (s32 i = 0; i < iCount; ++i) {
        // Slot i of the palette names a node: a palette of {5, 2} puts node 5's skin matrix into
        // amBone[0] and node 2's into amBone[1].
        const s32 iNode = KmdLoad<s32>(pEntry->pData + offsetof(KmdPalette, aiNode) + 4 * size_t(i));
        if (m_pSkinMatrices != nullptr && m_nodes.Has(iNode)) {
            std.amBone[i] = m_pSkinMatrices[iNode];
        } else {
            // An unknown node, or a model without skin matrices, gets the identity so that the
            // slot does not keep a matrix from an earlier palette.
            std.amBone[i].InitIdentity();
        }
    }
    std.iBoneCount = iCount;
}

// ---- texture scrolling

void CKmd::StartTextureScroll(s32 iGroup, s32 iTexture, s16 iSpeedU, s16 iSpeedV)
{
    DrawGroupRecord* pGroup = Group(iGroup);
    // The condition also covers a model that is not loaded and a group that does not exist; the
    // loop then makes no pass.
    for (s32 e = 0; IsLoaded() && pGroup && e < pGroup->iEntryCount; ++e) {
        DrawEntry& entry = pGroup->pEntries[e];
        if (entry.iKind != KMD_ENTRY_MATERIAL) {
            continue;
        }
        const KmdMaterialView material(entry.pData);
        for (s32 i = 0; i < material.GetSlotCount(); ++i) {
            // Matched by texture-table index, not by slot, so each slot in the group that uses
            // this texture starts to scroll.
            if (material.GetTexture(i) == iTexture) {
                // The speeds go into the material data behind pData, where the views made later by
                // Update and ApplyMaterial find them; the phases live in the draw entry.
                material.SetScroll(i, iSpeedU, iSpeedV, 1);
                // With the phase at 1 the offset begins at speed / 255, for example 0.2 for a
                // speed of 51, and not at 0.
                entry.afScrollU[i] = 1.0f;
                entry.afScrollV[i] = 1.0f;
            }
        }
    }
}

void CKmd::StopTextureScroll(s32 iGroup, s32 iTexture)
{
    DrawGroupRecord* pGroup = Group(iGroup);
    for (s32 e = 0; IsLoaded() && pGroup && e < pGroup->iEntryCount; ++e) {
        const DrawEntry& entry = pGroup->pEntries[e];
        if (entry.iKind != KMD_ENTRY_MATERIAL) {
            continue;
        }
        const KmdMaterialView material(entry.pData);
        for (s32 i = 0; i < material.GetSlotCount(); ++i) {
            if (material.GetTexture(i) == iTexture) {
                // A speed of 0 is enough to bring the offset to 0 whatever the phase is. The phase
                // itself is left as it was, and ScrollPhase does not move it while the speed is 0.
                material.SetScroll(i, 0, 0, 0);
            }
        }
    }
}

// ---- cull modes

void CKmd::SetGroupCullMode(s32 iGroup, s32 iMode)
{
    // Modes outside 0 to 2 and unknown groups are ignored. The accepted range also ensures that
    // the narrowing to u16 loses nothing.
    if (DrawGroupRecord* pGroup = Group(iGroup); pGroup && iMode >= 0 && iMode <= 2) {
        pGroup->uCullMode = u16(iMode);
    }
}

void CKmd::SetAllGroupCullModes(s32 iMode)
{
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        SetGroupCullMode(g, iMode);
    }
}

// -1 takes the override away again. Any other value outside 0 to 2 is ignored and the former
// override stays.
void CKmd::SetCullOverride(s32 iMode)
{
    if (iMode >= -1 && iMode <= 2) {
        m_iCullOverride = iMode;
    }
}

// 3 lies outside the modes the setters accept and answers for a missing group. A stored mode is
// returned as it is, without DrawGroup's fallback to 0.
s32 CKmd::GetGroupCullMode(s32 iGroup) const
{
    const DrawGroupRecord* pGroup = GetGroup(iGroup);
    return pGroup ? s32(pGroup->uCullMode) : 3;
}

// ---- matrices

void CKmd::SetMatrices(const Matrix44& model, const Matrix44* pInstances, const Matrix44& view,
                       const Matrix44& projection, s32 iCount)
{
    // The four setters act independently: if SetInstanceMatrices refuses the count, the model,
    // view and projection matrices are still taken.
    SetModelMatrix(model);
    SetInstanceMatrices(pInstances, iCount);
    SetViewMatrix(view);
    SetProjectionMatrix(projection);
}

void CKmd::SetInstanceMatrices(const Matrix44* pMatrices, s32 iCount)
{
    // A refused call changes nothing, so the previous matrices and count remain. A null pointer is
    // accepted only with a count of 0, which empties the set.
    if (m_pInstances == nullptr || iCount < 0 || iCount > m_iInstanceCapacity || (pMatrices == nullptr && iCount > 0)) {
        return;
    }
    m_iInstancesInUse = iCount;
    std::copy(pMatrices, pMatrices + iCount, m_pInstances);
}

void CKmd::GetInstanceMatrix(Matrix44* pOut, s32 i) const
{
    // A capacity of 0 is treated as 1, so slot 0 can be read whenever the array exists. For any
    // other index *pOut keeps its old contents, as in the two getters below.
    if (m_pInstances != nullptr && i >= 0 && i < std::max(m_iInstanceCapacity, 1)) {
        *pOut = m_pInstances[i];
    }
}

void CKmd::GetNodeMatrix(Matrix44* pOut, s32 i) const
{
    if (m_pNodeMatrices != nullptr && m_nodes.Has(i)) {
        *pOut = m_pNodeMatrices[i];
    }
}

void CKmd::GetSkinMatrix(Matrix44* pOut, s32 i) const
{
    if (m_pSkinMatrices != nullptr && m_nodes.Has(i)) {
        *pOut = m_pSkinMatrices[i];
    }
}

void CKmd::UpdateViewProjection()
{
    // The product is kept up to date only in mode 2. Vectors are rows here, so the view matrix
    // comes first.
    if (m_iMode == 2) {
        Mat44Multiply(&m_viewProjection, m_view, m_projection);
    }
}

// ---- visibility

bool CKmd::GetGroupBounds(s32 iGroup, Vector4* pCentre, Vector4* pHalfSize, const Vector4* pScale) const
{
    // A negative index is not an error but selects the box of the whole model. Only an index at or
    // past the count fails, and then the outputs are not written.
    if (iGroup >= m_iGroupCount) {
        return false;
    }
    const KmdBounds& box = iGroup < 0 ? m_box : m_pGroups[iGroup].box;
    Vector4 vCentre = BoxCentre(box);
    Vector4 vHalf((box.afMax[0] - box.afMin[0]) * 0.5f, (box.afMax[1] - box.afMin[1]) * 0.5f,
                  (box.afMax[2] - box.afMin[2]) * 0.5f, 1.0f);
    // The centre is scaled along with the half size, as if the model grew about its origin: centre
    // 4 and half size 1 with a scale of 2 become 8 and 2. w is multiplied too, so the scale needs
    // w = 1 for the centre to stay a point.
    if (pScale != nullptr) {
        vCentre = Vector4(vCentre.x * pScale->x, vCentre.y * pScale->y, vCentre.z * pScale->z, vCentre.w * pScale->w);
        vHalf = Vector4(vHalf.x * pScale->x, vHalf.y * pScale->y, vHalf.z * pScale->z, vHalf.w * pScale->w);
    }
    if (pCentre) *pCentre = vCentre;
    if (pHalfSize) *pHalfSize = vHalf;
    return true;
}

void CKmd::GetGroupCentre(Vector4* pOut, s32 iGroup) const
{
    if (const DrawGroupRecord* pGroup = GetGroup(iGroup)) {
        *pOut = BoxCentre(pGroup->box);
    }
}

s32 CKmd::TestBoxInView(const CCamera* pCamera, const Matrix44* pWorld, const Vector4& centre,
                        const Vector4& halfSize, s32 /*iIgnored*/) const
{
    // Without a camera or a world matrix there is nothing to test against, so the box counts as in
    // view.
    if (pCamera == nullptr || pWorld == nullptr) {
        return 1;
    }
    return pCamera->ClipBoxDefault(*pWorld, centre, halfSize, 0) == 0 ? 1 : 0;
}

s32 CKmd::IsGroupInView(s32 iGroup, const CCamera* pCamera, const Matrix44* pWorld, const Vector4* pScale) const
{
    if (iGroup >= m_iGroupCount || pCamera == nullptr) {
        return 1;
    }
    // Has to be checked here, because TestBoxInView would answer 1 for a missing world matrix
    // while this test answers 0.
    if (pWorld == nullptr) {
        return 0;
    }
    Vector4 vCentre, vHalf;
    GetGroupBounds(iGroup, &vCentre, &vHalf, pScale);
    return TestBoxInView(pCamera, pWorld, vCentre, vHalf, 0);
}

bool CKmd::IsBoxVisible(const KmdBounds& box, const Vector4& centre) const
{
    if (m_pCamera == nullptr) {
        return true;
    }
    Matrix44 world;
    // Only the first instance's matrix is tested; further instances do not influence the result.
    if (m_pInstances != nullptr) {
        world = m_pInstances[0];
    } else {
        world.InitIdentity();
    }
    const Vector4 vCentre(centre.x, centre.y, centre.z, 1.0f);
    const Vector4 vSize(box.afMax[0] - box.afMin[0], box.afMax[1] - box.afMin[1], box.afMax[2] - box.afMin[2], 1.0f);
    return m_pCamera->ClipBoxDefault(world, vCentre, vSize, 0) == 0;
}

// A group can be found invisible only in mode 2, with a camera set and an existing group. In each
// other case the answer is true, so the caller goes on to draw.
bool CKmd::IsGroupVisible(s32 iGroup) const
{
    const DrawGroupRecord* pGroup = GetGroup(iGroup);
    return !(m_iMode == 2 && pGroup != nullptr && m_pCamera != nullptr &&
             !IsBoxVisible(pGroup->box, BoxCentre(pGroup->box)));
}

bool CKmd::IsModelVisible() const
{
    // Outside modes 2 to 5 the model counts as visible without a test. Inside them the stored
    // centre m_afCentre is used, not the midpoint of the box.
    if (m_iMode < 2 || m_iMode > 5) {
        return true;
    }
    return IsBoxVisible(m_box, Vector4(m_afCentre[0], m_afCentre[1], m_afCentre[2], 1.0f));
}

void CKmd::ScaleBoundsMax(const Vector4& scale)
{
    m_box.afMax[0] *= scale.x;
    m_box.afMax[1] *= scale.y;
    m_box.afMax[2] *= scale.z;
}

// ---- secondary matrices and the outline pass's depth bias

namespace {
// Raw float bits of the bias last reported to SetCurrentDepthBias. DrawRange sets them together
// with the render states and returns them to 0 after the draw, so the two must be changed
// together.
u32 s_uCurrentSlopeBias = 0;
u32 s_uCurrentDepthBias = 0;
}  // namespace

void SetCurrentDepthBias(u32 uSlope, u32 uBias)
{
    s_uCurrentSlopeBias = uSlope;
    s_uCurrentDepthBias = uBias;
}

void GetCurrentDepthBias(u32* puSlope, u32* puBias)
{
    *puSlope = s_uCurrentSlopeBias;
    *puBias = s_uCurrentDepthBias;
}

void SetSecondaryWorldMatrix(const Matrix44& m)
{
    GetStdShaderConstants().mSecondaryWorld = m;
}

void SetSecondaryViewMatrix(const Matrix44& m)
{
    GetStdShaderConstants().mSecondaryView = m;
}

void SetSecondaryProjectionMatrix(const Matrix44& m)
{
    GetStdShaderConstants().mSecondaryProjection = m;
}
