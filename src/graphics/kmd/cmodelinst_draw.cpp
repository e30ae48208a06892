// Model instance: material-texture overrides and the four draws.
//
// A draw lends the instance's state to the shared model for its duration:
// camera, matrices, texture tables (overrides cleared afterwards), the
// alternate-technique switch and the skin-matrix pointer (restored
// afterwards).
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/kmd/instance_group_draw.h"
#include "graphics/model_draw_values.h"
#include "system/name_hash.h"

// Returns false, storing nothing, when the name, layer or entry leads to no texture slot or when
// the override table is full. Key 0 marks a free entry, so the loop takes the first entry that is
// free or already holds this material and slot; setting the same pair again replaces it. The
// override acts on the texture-table slot, not on the material: ApplyInstanceMaterial looks it up
// by slot number, so two materials that both read slot 7 both show it.
bool CModelInst::SetMaterialTexture(const char* pszMaterial, s32 iLayer, const CTexture* pTextureSet, s32 iEntry)
{
    if (m_pModel == nullptr || pszMaterial == nullptr || iLayer < 0 || iEntry < 0) {
        return false;
    }
    const u32 uKey = CalcNameHash(pszMaterial);
    const s32 iMaterial = m_pModel->FindMaterial(uKey);
    if (iMaterial < 0) {
        return false;
    }
    const s32 iSlot = m_pModel->GetMaterialTextureIndex(iMaterial, iLayer);
    if (iSlot < 0) {
        return false;
    }
    for (MaterialTextureOverride& o : m_aOverride) {
        if (o.uMaterialKey == 0 || (o.uMaterialKey == uKey && o.iSlot == iSlot)) {
            o = MaterialTextureOverride{uKey, iMaterial, iSlot, pTextureSet, iEntry};
            return true;
        }
    }
    return false;
}

// The model is shared, so its tables must be set again on each draw. The instance's own texture
// set goes in first, then the overrides on their slots; DrawCommon clears the overrides when it is
// done.
void CModelInst::ApplyTextures()
{
    if (m_pModel == nullptr) {
        return;
    }
    m_pModel->SetTextures(m_pTextureSet);
    for (const MaterialTextureOverride& o : m_aOverride) {
        if (o.uMaterialKey != 0) {
            m_pModel->SetOverrideTexture(o.iSlot, o.pTextureSet, o.iEntry);
        }
    }
}

// A group's selector is an index into the mask, and a negative selector hides the group. With
// selectors {0, -1, 2} and mask {1, 0, 0} only group 0 is drawn. The mask must not be null when
// selectors are given; DrawCommon sees to that by dropping both together.
bool CModelInst::Selected(const s8* pSelectors, const u8* pMask, s32 g)
{
    if (pSelectors == nullptr) {
        return true;
    }
    return pSelectors[g] >= 0 && pMask[pSelectors[g]] != 0;
}

// The common body of the four draws. False means the draw was refused before any group was
// reached; true does not promise that a group was drawn, since selectors or the view test may have
// skipped them all.
bool CModelInst::DrawCommon(DrawKind eKind, const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                            const s8* pSelectors, const u8* pMask, bool bAlternate, bool bTest,
                            const ColourChoice* pColour)
{
    if (m_pModel == nullptr || !m_bVisible || (eKind == DRAW_TOON && (!m_bToon || m_pToonModel == nullptr))) {
        return false;
    }
    CKmd* pModel = m_pModel;
    pModel->SetCamera(m_pCamera);
    pModel->SetProjectionMatrix(projection);
    pModel->SetViewMatrix(view);
    pModel->SetInstanceMatrices(&world, 1);
    pModel->UpdateViewProjection();
    // The tests come after the camera and matrices are set and before textures and skin matrices
    // are lent, so a refused draw has no override or skin pointer to undo. Colour draws check only
    // IsModelVisible, not the view.
    if (eKind == DRAW_COLOURS) {
        if (bTest && !pModel->IsModelVisible()) {
            return false;
        }
    } else if (bTest && (!pModel->IsModelVisible() || !pModel->IsGroupInView(-1, m_pCamera, &world, nullptr))) {
        return false;
    }
    ApplyTextures();
    if (eKind != DRAW_TOON) {
        m_matAnim.Apply();
    }
    // Selection needs both arrays. If either is missing, both are dropped and every group counts
    // as selected.
    if (pSelectors == nullptr || pMask == nullptr) {
        pSelectors = nullptr;
        pMask = nullptr;
    }
    // An instance with a parent is drawn in the parent's pose, which is why UpdateMotion does
    // nothing for it.
    Matrix44* pSkin = m_pParent != nullptr ? m_pParent->GetSkinMatrices() : GetSkinMatrices();
    pModel->SetAltTechnique(bAlternate ? 1 : 0);
    Matrix44* pModelSkin = pModel->GetSkinMatrixBuffer();
    if (pSkin != nullptr) {
        pModel->SetSkinMatrixBuffer(pSkin);
    }
    const bool bDepth = eKind == DRAW_PLAIN || eKind == DRAW_TOON;
    if (bDepth) {
        pModel->BeginDraw();
    }
    // Only plain and toon draws can skip single groups by view; the list and colour draws also go
    // without BeginDraw and EndDraw.
    const bool bGroupTest = bDepth && bTest && m_bGroupCulling && m_pCamera != nullptr;
    const s32 iGroups = pModel->GetGroupCount();
    // Without selectors, all but the plain draw hand the whole model over at once. The loop below
    // is then not reached, so a toon draw gets no group view test and a colour draw does not use
    // its choices.
    if (pSelectors == nullptr && eKind != DRAW_PLAIN) {
        if (eKind == DRAW_TOON) {
            m_pToonModel->DrawAllOutlineGroups(0);
        } else {
            DrawAllInstanceGroups(pModel);
        }
    } else {
        for (s32 g = 0; g < iGroups; ++g) {
            if (!Selected(pSelectors, pMask, g)) {
                continue;
            }
            if (bGroupTest && !pModel->IsGroupInView(g, m_pCamera, &world, nullptr)) {
                continue;
            }
            if (eKind == DRAW_TOON) {
                m_pToonModel->DrawOutlineGroup(g, 0);
                continue;
            }
            // Choice 0 leaves the current colour alone, 1 takes pA, 2 takes pB and other values
            // give white. For example, a group with colour selector 3 and pChoices[3] equal to 2
            // is drawn in pB; a negative selector means 0.
            s32 c = 0;
            if (pColour != nullptr && pColour->pChoices != nullptr && pColour->pSelectors != nullptr &&
                pColour->pSelectors[g] >= 0) {
                c = pColour->pChoices[pColour->pSelectors[g]];
            }
            if (c != 0) {
                SetModelColor(c == 1 ? *pColour->pA : c == 2 ? *pColour->pB : Vector4(1.0f, 1.0f, 1.0f, 1.0f));
            }
            DrawInstanceGroup(pModel, g);
            if (c != 0) {
                // The colour goes back to white, not to what it was before, so a later group with
                // choice 0 does not inherit this group's colour.
                SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
            }
        }
    }
    if (bDepth) {
        pModel->EndDraw();
    }
    if (pSkin != nullptr) {
        pModel->SetSkinMatrixBuffer(pModelSkin);
    }
    pModel->ClearOverrideTextures();
    return true;
}

bool CModelInst::Draw(const Matrix44& view, const Matrix44& projection, const Matrix44& world, const s8* pSelectors,
                      const u8* pMask, bool bAlternate, bool bTest)
{
    return DrawCommon(DRAW_PLAIN, view, projection, world, pSelectors, pMask, bAlternate, bTest, nullptr);
}

bool CModelInst::DrawWithTextureList(const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                                     const s8* pSelectors, const u8* pMask, bool bAlternate, bool bTest)
{
    return DrawCommon(DRAW_LIST, view, projection, world, pSelectors, pMask, bAlternate, bTest, nullptr);
}

bool CModelInst::DrawToon(const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                          const s8* pSelectors, const u8* pMask, bool bAlternate, bool bTest)
{
    return DrawCommon(DRAW_TOON, view, projection, world, pSelectors, pMask, bAlternate, bTest, nullptr);
}

// The colours are held by pointer only until this call returns, so temporaries are fine as
// arguments.
bool CModelInst::DrawWithColors(const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                                const s8* pSelectors, const u8* pMask, const u8* pChoices,
                                const s8* pColourSelectors, const Vector4& colourA, const Vector4& colourB,
                                bool bAlternate, bool bTestModel)
{
    const ColourChoice colour{pChoices, pColourSelectors, &colourA, &colourB};
    return DrawCommon(DRAW_COLOURS, view, projection, world, pSelectors, pMask, bAlternate, bTestModel, &colour);
}
