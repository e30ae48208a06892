// The 3-D UI set (see ui_set3d.h).
#include "ui/ui_set3d.h"

#include <cstring>

#include "graphics/ccamera.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/ctask.h"
#include "system/cvsync.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"

namespace {

// Sets all elements to zero, not to identity: the view and projection are unusable until Calc has
// read them from the camera.
void Clear(Matrix44* pMatrix)
{
    std::memset(static_cast<void*>(pMatrix), 0, sizeof(*pMatrix));
}

}  // namespace

CGame3DUi_Cat::CGame3DUi_Cat()
{
    Clear(&m_mView);
    Clear(&m_mProjection);
}

CGame3DUi_Cat::~CGame3DUi_Cat()
{
    m_Cast.Release();
}

void CGame3DUi_Cat::Reset()
{
    Clear(&m_mView);
    Clear(&m_mProjection);
    m_nRows = 0;
    m_Cast.Reset();
    // Borrowed from the common UI and never freed here. Null is allowed, and Calc then leaves the
    // matrices as they are.
    m_pCamera = GetCommonUiCamera();
}

void CGame3DUi_Cat::Release()
{
    m_Cast.Release();
    Clear(&m_mView);
    Clear(&m_mProjection);
    m_nRows = 0;
}

void CGame3DUi_Cat::CreateModelRows(s32 n)
{
    m_Cast.CreateModelRows(n, nullptr, 0, nullptr);
    // Read back from the cast instead of trusting n, so that the range checks match the rows that
    // really exist.
    m_nRows = m_Cast.GetModelRowCount();
}

void CGame3DUi_Cat::SetModel(CKmd* pModel, CTexture* pTextureSet, s32 iRow)
{
    // A row needs both a model and its textures; with either missing the call does nothing and the
    // row keeps what it had.
    if (pModel == nullptr || pTextureSet == nullptr || iRow < 0 || iRow >= m_nRows) {
        return;
    }
    CModelSetup setup;
    setup.nRow = iRow;
    setup.pModel = pModel;
    setup.pTextureSet = pTextureSet;
    m_Cast.SetModel(setup);
}

// The common gate of the update, draw and motion calls: null for a row out of range or without a
// model, which those callers skip quietly.
CModelInst* CGame3DUi_Cat::Row(s32 iRow) const
{
    return iRow >= 0 && iRow < m_nRows ? m_Cast.GetModelInst(iRow, -1) : nullptr;
}

void CGame3DUi_Cat::UpdateRow(f32 fDt, s32 iRow)
{
    // Motions and matrices are read by the draw pass on its own thread.
    CSharedDrawLock lock;
    if (CModelInst* pInst = Row(iRow)) {
        // The motion and the material animation advance first, so that the matrices are built from
        // the new pose and not from the last frame's.
        pInst->UpdateMotion(fDt);
        pInst->UpdateMatAnim(fDt);
        pInst->UpdateMatrices(nullptr);
    }
}

void CGame3DUi_Cat::UpdateAll(f32 fDt)
{
    // No row has the number -1, so nothing is left out.
    UpdateAllExcept(fDt, -1, -1);
}

void CGame3DUi_Cat::UpdateAllExcept(f32 fDt, s32 iRowA, s32 iRowB)
{
    for (s32 r = 0; r < m_nRows; ++r) {
        // With four rows, leaving out 2 and -1 updates rows 0, 1 and 3. Each UpdateRow call takes
        // the draw lock for itself.
        if (r != iRowA && r != iRowB) {
            UpdateRow(fDt, r);
        }
    }
}

// Call once per frame, after the row updates: each call flips the buffers and moves the colour
// fade on by a whole frame step. One lock spans it all, so the draw pass does not meet new rows
// with an old camera.
void CGame3DUi_Cat::Calc()
{
    CSharedDrawLock lock;
    for (s32 r = 0; r < m_nRows; ++r) {
        if (CModelInst* pInst = Row(r)) {
            pInst->FlipBuffers();
        }
    }
    m_Cast.CalcWorldMatrix();
    m_Cast.UpdateColorFade(GetScaledFrameStep());
    if (m_pCamera != nullptr) {
        m_pCamera->GetView(&m_mView);
        m_pCamera->GetProjection(&m_mProjection);
    }
}

void CGame3DUi_Cat::Draw(s32 iRow, const Matrix44& world, const u8* pOrder, const u8* pMask)
{
    if (CModelInst* pInst = Row(iRow)) {
        // Uses the view and projection stored by the last Calc, not the camera's present state.
        pInst->Draw(m_mView, m_mProjection, world, reinterpret_cast<const s8*>(pOrder), pMask, false, true);
    }
}

void CGame3DUi_Cat::DrawRow(s32 iRow)
{
    Draw(iRow, m_Cast.GetWorldMatrixRef(), m_Cast.GetGroupOrder(iRow), m_Cast.GetGroupMask(iRow));
}

void CGame3DUi_Cat::DrawModelRow(s32 iRow, const Matrix44& world)
{
    // Tested here because the order and mask tables are looked up by row before Draw can check it.
    if (iRow >= 0 && iRow < m_nRows) {
        Draw(iRow, world, m_Cast.GetGroupOrder(iRow), m_Cast.GetGroupMask(iRow));
    }
}

// Takes the group order and mask from the caller in place of the cast's own tables.
void CGame3DUi_Cat::DrawRowWithTables(s32 iRow, const Matrix44& world, const u8* pOrder, const u8* pMask)
{
    Draw(iRow, world, pOrder, pMask);
}

void CGame3DUi_Cat::DrawRowWithColors(s32 iRow, const Matrix44& world, const Vector4& colourA, const Vector4& colourB,
                                      const u8* pOrder, const u8* pMask, const u8* pChoices,
                                      const s8* pColourSelectors)
{
    // Follows the same path as Draw, with the two colours and the tables that select them handed
    // on to the model.
    if (CModelInst* pInst = Row(iRow)) {
        pInst->DrawWithColors(m_mView, m_mProjection, world, reinterpret_cast<const s8*>(pOrder), pMask, pChoices,
                              pColourSelectors, colourA, colourB, false, true);
    }
}

void CGame3DUi_Cat::SetMotion(s32 iRow, CKmo* pMotion, bool bLoop, f32 fStart, f32 fEnd, f32 fSpeed, f32 fBlend,
                              f32 fFrame, s32 iSlot)
{
    // A motion for a row without a model is dropped, not kept for later, so SetModel must come
    // first. SetMatAnim follows the same rule.
    if (Row(iRow) != nullptr) {
        m_Cast.SetRowMotion(iRow, pMotion, bLoop, fStart, fEnd, fSpeed, fBlend, fFrame, iSlot);
    }
}

void CGame3DUi_Cat::SetMatAnim(s32 iRow, const MatAnimRecord* pAnim, f32 fStart, f32 fEnd, f32 fSpeed)
{
    if (Row(iRow) != nullptr) {
        m_Cast.PlayRowMatAnim(iRow, pAnim, fStart, fEnd, fSpeed);
    }
}

void CGame3DUi_Cat::ClearRowMotions(s32 iRow)
{
    if (Row(iRow) != nullptr) {
        m_Cast.ClearRowMotions(iRow);
    }
}

// Works with the matrices of the last Calc, so a point projected before the first one meets zero
// matrices.
void CGame3DUi_Cat::ProjectToScreen(const Vector4& point, Vector4* pOut) const
{
    ::ProjectToScreen(pOut, point, m_mView, m_mProjection);
}

bool CGame3DUi_Cat::IsRowDone(s32 iRow, bool bWithMatAnim)
{
    // A row without a model counts as done, so that a caller waiting for the end is not held up
    // forever.
    if (m_Cast.GetModelInst(iRow, -1) == nullptr) {
        return true;
    }
    // Without bWithMatAnim, a material animation still running does not delay the result.
    return m_Cast.IsMotionEnd(iRow) && (!bWithMatAnim || m_Cast.IsMatAnimEnd(iRow));
}
