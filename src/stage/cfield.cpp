/*
 * Runs one piece of stage scenery. SetupPart finds its model, textures, motion and material
 * animation in an asset pack under one shared name, places it, and derives its layer from that
 * name. Update advances the animations and nodes; Calc flips the model buffers, rebuilds the world
 * matrix and steps the colour fade. The layer decides which of DrawBackLayer, Draw and DrawPassB
 * shows the part, and the others then do nothing. Drawing changes shared render state, so it is
 * put back afterwards.
 */
#include "stage/cfield.h"

#include <cstring>

#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_state.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"

namespace {

// The model mode of stage scenery: each group culled by the camera.
constexpr s32 kFieldModelMode = 2;

// The render mode the opaque layers are drawn in.
constexpr u32 kOpaqueRenderMode = 3;

const Vector4 kCfieldWhite(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

void CField::ClearOwn()
{
    m_pCamera = nullptr;
    m_eLayer = FIELD_LAYER_BACK;
    // -1 means no collision of that kind; GetCollisionId gives the same answer for a kind out of
    // range.
    for (s32& id : m_aiCollisionId) {
        id = -1;
    }
}

void CField::Reset()
{
    ClearOwn();
    CCast::Reset();
    CalcWorldMatrix();
    ClearFlag(CAST_FLAG_TRS_MATRIX);
    SetKind(CAST_KIND_FIELD);
}

void CField::Release()
{
    CCast::Release();
    ClearOwn();
}

void CField::Update(f32 fStep)
{
    for (s32 r = 0; r < GetModelRowCount(); ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->UpdateMatAnim(fStep);
        }
    }
    Animate(1.0f);
    CalcNodes();
}

void CField::Calc()
{
    for (s32 r = 0; r < GetModelRowCount(); ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->FlipBuffers();
        }
    }
    CalcWorldMatrix();
    UpdateColorFade(GetScaledFrameStep());
}

bool CField::DrawOpaque(const Matrix44& view, const Matrix44& projection)
{
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return false;
    }
    // The colour is set only during a fade, but white is restored after every draw, or the next
    // model would take on this part's tint.
    if (FadeActive()) {
        SetModelColor(GetColor());
    }
    const u32 uSaved = GetRenderMode();
    SetRenderMode(kOpaqueRenderMode);
    pInst->SetCamera(m_pCamera);
    const bool bDrawn = pInst->Draw(view, projection, m_mWorld, nullptr, nullptr, false, true);
    SetRenderMode(uSaved);
    SetModelColor(kCfieldWhite);
    return bDrawn;
}

void CField::DrawBackLayer(const Matrix44& view, const Matrix44& projection)
{
    if (m_eLayer == FIELD_LAYER_BACK) {
        DrawOpaque(view, projection);
    }
}

bool CField::Draw(const Matrix44& view, const Matrix44& projection)
{
    return m_eLayer == FIELD_LAYER_NORMAL && DrawOpaque(view, projection);
}

void CField::DrawPassB(const Matrix44& view, const Matrix44& projection)
{
    CModelInst* pInst = GetModelInst(0, -1);
    if (m_eLayer != FIELD_LAYER_AFTER || pInst == nullptr) {
        return;
    }
    if (FadeActive()) {
        SetModelColor(GetColor());
    }
    Matrix44 identity;
    identity.InitIdentity();
    // This layer leaves no depth, so it does not hide what is drawn after it. Writing must be
    // turned on again below, or later models would leave none either.
    SetZWrite(0);
    pInst->DrawWithTextureList(view, projection, identity, reinterpret_cast<const s8*>(GetGroupOrder(0)),
                               GetGroupMask(0), false, true);
    SetZWrite(1);
    SetModelColor(kCfieldWhite);
}

// Returns the pack on success and null on failure. Every failure comes before SetModel, so the
// part keeps its old state, though pszName may already hold the new name.
CatAssetInfo* CField::SetupPart(CatAssetInfo* pPack, const FieldPlacement& placement, s32 iModel, char* pszName,
                                s32 iNameSize)
{
    const char* pszModel = CatGetFileName(pPack, CAT_SECTION_MODEL, iModel);
    if (pszModel == nullptr || pszName == nullptr || iNameSize <= 0) {
        return nullptr;
    }
    const size_t uLen = std::strlen(pszModel);
    // The name must fit with its terminator: a buffer of 16 takes at most 15 characters. Longer
    // names are refused, not cut, since the lookups below need the full name.
    if (uLen >= static_cast<size_t>(iNameSize) || uLen > static_cast<size_t>(FIELD_NAME_CHARS)) {
        return nullptr;
    }
    std::memcpy(pszName, pszModel, uLen + 1);
    CKmd_Toon* pModel = CatFindModel(pPack, pszName, 0);
    if (pModel == nullptr) {
        return nullptr;
    }
    pModel->SetMode(kFieldModelMode);
    // Motion and material animation are optional; a part without them is still set up and simply
    // stands still.
    CKmo* pMotion = CatFindMotion(pPack, pszName, 0);
    const auto* pClip = static_cast<const MatAnimRecord*>(CatFindMatAnim(pPack, pszName, 0, nullptr));

    CModelSetup setup;
    setup.nRow = 0;
    setup.pModel = pModel;
    setup.pTextureSet = CatFindTexture(pPack, pszName, 0);
    setup.pMatAnim = pClip;
    setup.pWork = placement.pWork;
    setup.nWorkSize = placement.iWorkSize;
    SetModel(setup);

    SetPosition(placement.position);
    SetScale(placement.scale);
    SetRotation(placement.rotation);
    m_eLayer = FieldLayerFromName(pszName);
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->ClearModelDrawFlag(0);
    }
    if (pMotion != nullptr) {
        SetMotion(pMotion, true, 0.0f, -1.0f, 1.0f, 0.0f, -1.0f);
    }
    if (pClip != nullptr) {
        PlayMatAnim(pClip, 0.0f, -1.0f, 1.0f);
    }
    return pPack;
}

void CField::SetCollisionId(s32 iKind, s32 iId)
{
    if (iKind >= 0 && iKind < kMeshKinds) {
        m_aiCollisionId[iKind] = iId;
    }
}

s32 CField::GetCollisionId(s32 iKind) const
{
    return (iKind >= 0 && iKind < kMeshKinds) ? m_aiCollisionId[iKind] : -1;
}
