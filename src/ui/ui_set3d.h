// CGame3DUi_Cat: a set of 3-D layout models in an embedded cast, one model
// instance per row, drawn with the common UI camera's view and projection
// (copied by Calc, so drawing uses the matrices of the last update).
//
// Order: Reset; CreateModelRows(n); SetModel for each row; per frame the
// motions (SetMotion, SetMatAnim), UpdateAll / UpdateRow / UpdateAllExcept
// and Calc in the update pass; DrawRow / DrawModelRow / DrawRowWith* on the
// draw thread; Release before the models' package goes.
// A row outside 0..count-1 is ignored by every operation.
#pragma once

#include "actor/ccast.h"
#include "base/types.h"
#include "system/matrix.h"

class CCamera;
class CKmd;
class CKmo;
class CTexture;
struct MatAnimRecord;

class CGame3DUi_Cat {
public:
    CGame3DUi_Cat();
    virtual ~CGame3DUi_Cat();
    CGame3DUi_Cat(const CGame3DUi_Cat&) = delete;
    CGame3DUi_Cat& operator=(const CGame3DUi_Cat&) = delete;

    // Matrices and row count cleared, the cast reset, the common UI camera taken.
    virtual void Reset();
    // The cast released, matrices and count cleared.
    virtual void Release();
    // Ignored for a null model or texture set or a negative row.
    virtual void SetModel(CKmd* pModel, CTexture* pTextureSet, s32 iRow);
    // n rows of one instance each, allocated by the cast.
    virtual void CreateModelRows(s32 n);
    // Flips every row's buffers, the cast's world matrix and colour fade,
    // then the camera's current view and projection.
    virtual void Calc();
    // Motion and material animation advanced by dt, then the node matrices
    // (no world matrix).
    virtual void UpdateRow(f32 fDt, s32 iRow);
    virtual void UpdateAll(f32 fDt);
    // Every row but a and b (-1 names none).
    virtual void UpdateAllExcept(f32 fDt, s32 iRowA, s32 iRowB);
    // The row with the set's matrices, the cast's world and the row's group tables.
    virtual void DrawRow(s32 iRow);

    void DrawModelRow(s32 iRow, const Matrix44& world);
    void DrawRowWithTables(s32 iRow, const Matrix44& world, const u8* pOrder, const u8* pMask);
    void DrawRowWithColors(s32 iRow, const Matrix44& world, const Vector4& colourA, const Vector4& colourB,
                           const u8* pOrder, const u8* pMask, const u8* pChoices, const s8* pColourSelectors);
    void SetMotion(s32 iRow, CKmo* pMotion, bool bLoop, f32 fStart, f32 fEnd, f32 fSpeed, f32 fBlend = 0.0f,
                   f32 fFrame = -1.0f, s32 iSlot = 0);
    void SetMatAnim(s32 iRow, const MatAnimRecord* pAnim, f32 fStart, f32 fEnd, f32 fSpeed);
    // Empties the three motion slots of the row's current instance.
    void ClearRowMotions(s32 iRow);
    // True once the row's motion (and with bWithMatAnim its material
    // animation) has ended, and for a row without an instance: nothing to
    // wait for.
    bool IsRowDone(s32 iRow, bool bWithMatAnim = true);

    const Matrix44& GetViewMatrix() const { return m_mView; }
    const Matrix44& GetProjMatrix() const { return m_mProjection; }
    // ProjectToScreen with the stored matrices.
    void ProjectToScreen(const Vector4& point, Vector4* pOut) const;

    s32 GetRowCount() const { return m_nRows; }
    CCast& GetCast() { return m_Cast; }

private:
    CModelInst* Row(s32 iRow) const;
    void Draw(s32 iRow, const Matrix44& world, const u8* pOrder, const u8* pMask);

    Matrix44 m_mView;
    Matrix44 m_mProjection;
    s32 m_nRows = 0;
    CCast m_Cast;
    CCamera* m_pCamera = nullptr;
};
