/*
 * Draws a model's mesh groups by walking each group's entries in order. Material entries set
 * technique, colour, textures and offsets, palette entries upload bones, and primitive entries
 * draw with what was set before them, so the order of entries matters. Colour and material values
 * travel through draw values shared by all models, not through arguments.
 */
#include "graphics/kmd/instance_group_draw.h"

#include <cstddef>

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_state.h"

namespace {

constexpr s32 VERTEX_SAMPLER_STAGE = 4;

}  // namespace

void UpdateModelParamVector(const CKmd* pModel)
{
    if (pModel != nullptr && pModel->GetMode() >= 3 && pModel->GetMode() <= 5) {
        SetModelParamVector(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    }
}

bool ApplyInstanceMaterial(CKmd* pModel, DrawEntry* pEntry)
{
    TechniqueRecord* pTechnique = pEntry->apTechnique[pModel->GetAltTechnique() ? KMD_TECH_SECOND : KMD_TECH_MAIN];
    pModel->SetCurrentTechnique(pTechnique);
    if (pTechnique == nullptr) {
        return false;
    }
    const KmdMaterialView material(pEntry->pData);
    // Written as a negated test so that a NaN alpha is rejected too. Leaving before the colour is
    // written also keeps a zero alpha out of the model colour, where it would make
    // DrawInstanceGroup refuse the groups that follow.
    if (!(material.GetAlpha() > 0.0f)) {
        return false;
    }
    // The colour's red, green and blue stay as the caller set them; the alpha is replaced, not
    // multiplied, and remains after the group.
    Vector4 vColour;
    GetModelColor(&vColour);
    vColour.w = material.GetAlpha();
    SetModelColor(vColour);
    SetMaterialParam(material.GetMaterialParam());
    for (s32 s = 0; s < material.GetSlotCount(); ++s) {
        const s32 iSlot = material.GetTexture(s);
        TextureEntry* pTable = pModel->GetTexture(iSlot);  // null outside 0..127
        if (pTable == nullptr) {
            continue;  // binds nothing, the offset vector stays
        }
        const s32 iStage = material.GetStage(s);
        // The vertex sampler gets the table's own texture even if an override exists; the override
        // reaches only the stage binding below.
        if (iStage == VERTEX_SAMPLER_STAGE) {
            SetVertexTextureEntry(VERTEX_SAMPLER_STAGE, pTable);
        }
        TextureEntry* pOverride = pModel->GetOverrideTexture(iSlot);
        SetStageTexture(iStage, pOverride != nullptr ? pOverride : pTable);
        // The offset is filed under the material's slot number s, not under the sampler stage. A
        // stored 16384 becomes about 0.5.
        SetStageUvOffset(Vector4(material.GetValue(s, 0), material.GetValue(s, 1),
                                 f32(material.GetScrollU(s)) * KMD_STAGE_OFFSET_UNIT,
                                 f32(material.GetScrollV(s)) * KMD_STAGE_OFFSET_UNIT),
                         s);
    }
    pModel->PrepareMaterialDraw(pEntry);
    return true;
}

s32 DrawInstanceGroup(CKmd* pModel, s32 iGroup)
{
    if (pModel == nullptr || !pModel->IsLoaded()) {
        return -1;
    }
    const DrawGroupRecord* pGroup = pModel->GetGroup(iGroup);
    Vector4 vColour;
    GetModelColor(&vColour);
    if (pGroup == nullptr || !(vColour.w > 0.0f) || !pModel->IsGroupVisible(iGroup)) {
        return -1;
    }
    UpdateModelParamVector(pModel);
    // Cull values other than 1 and 2 fall back to 0.
    SetCullMode((pGroup->uCullMode == 1 || pGroup->uCullMode == 2) ? s32(pGroup->uCullMode) : 0);
    // Keeps primitives that come before the group's first material from drawing with the previous
    // group's state.
    pModel->ClearDrawReady();
    for (s32 e = 0; e < pGroup->iEntryCount; ++e) {
        DrawEntry* pEntry = &pGroup->pEntries[e];
        switch (pEntry->iKind) {
        case KMD_ENTRY_MATERIAL:
            // A material that is not drawn (no technique, alpha 0) keeps its
            // primitives from drawing with the previous material's state.
            if (!ApplyInstanceMaterial(pModel, pEntry)) {
                pModel->ClearDrawReady();
            }
            break;
        case KMD_ENTRY_PRIMITIVES: pModel->DrawPrimitives(pEntry); break;
        case KMD_ENTRY_PALETTE: pModel->UploadBonePalette(pEntry, 0); break;
        default: break;
        }
    }
    SetTechniquePass(0);
    return 1;
}

// A null model counts as having no groups and still gives 1; refusals of single groups are not
// reported.
s32 DrawAllInstanceGroups(CKmd* pModel)
{
    const s32 iGroups = pModel != nullptr ? pModel->GetGroupCount() : 0;
    for (s32 g = 0; g < iGroups; ++g) {
        DrawInstanceGroup(pModel, g);
    }
    return 1;
}

// A null record reads as having no flags set.
u32 TestKmdGroupFlags(const u8* pGroupRecord, u32 uMask)
{
    return pGroupRecord != nullptr ? u32(KmdLoad<u16>(pGroupRecord + offsetof(KmdGroup, uGroupFlags))) & uMask : 0;
}

bool HasKmdGroupFlag2(const u8* pGroupRecord) { return TestKmdGroupFlags(pGroupRecord, 2) != 0; }
