// CCast: defaults, frame protocol, transform, collision body and colour fade.
#include "actor/ccast.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "actor/ccastctrl.h"
#include "graphics/ccamera.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/model_draw_values.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"

namespace {

constexpr f32 kStillEpsilon = 1e-7f;

f32 LengthSq3(const Vector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

}  // namespace

// Nothing is freed here; m_pModelRows is merely dropped, so a cast that owns its rows must go
// through Release before Reset or destruction. A new field needs its own line here, otherwise it
// starts undefined and keeps its old value across Reset and Release.
void CCast::ZeroFields()
{
    // Every field is a plain value; the vtable pointer precedes them.
    static_assert(std::is_standard_layout_v<Vector4> && std::is_standard_layout_v<CModelRow>);
    m_nKind = 0;
    m_nShape = 0;
    Mat44Zero(&m_mWorld);
    const Vector4 zero;
    m_vPosition = m_vRotation = m_vScale = zero;
    m_vSavedPosition = m_vSavedRotation = m_vHitCentre = zero;
    m_vCapsuleBottom = m_vCapsuleTop = m_vBoxHalf = zero;
    m_vFadeRate = m_vFadeTarget = m_vColor = zero;
    m_vSweepMin = m_vSweepMax = zero;
    m_fFadeTime = m_fFadeElapsed = m_fFactor = 0.0f;
    m_fHeight = m_fRadius = m_fSectorWidth = 0.0f;
    m_fPushPower = m_fPushResist = m_fDepth = 0.0f;
    m_nDrawOrder = m_nListIndex = m_nModelRows = 0;
    m_nRestartValue = m_nMoveNode = 0;
    m_uFlags = 0;
    m_bInterpolate = 0;
    m_pModelRows = nullptr;
    m_bOwnsModelRows = 0;
    m_nHideCount = 0;
}

// Leaves the cast without model rows, so CreateModelRows has to follow. That call passes
// m_bInterpolate on to each new instance, which then starts with interpolation on.
void CCast::Reset()
{
    ZeroFields();
    m_nListIndex = -1;
    m_bInterpolate = 1;
    // Radius, height and scale are still 0 here: both capsule centres and the
    // hit centre land on the origin until the next SetPosition or MoveTo.
    Vector4 origin(0.0f, 0.0f, 0.0f, 0.0f);
    SetPosition(origin);
    m_vRotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
    m_vScale.Set(1.0f, 1.0f, 1.0f, 1.0f);
    m_vSavedPosition = m_vPosition;
    m_vSavedRotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
    m_vFadeRate.Set(0.0f, 0.0f, 0.0f, 1.0f);
    m_vFadeTarget.Set(1.0f, 1.0f, 1.0f, 1.0f);
    m_vColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    m_fRadius = 50.0f;
    m_fHeight = 160.0f;
    m_fFactor = 1.0f;
    m_fPushPower = 50.0f;
    m_fPushResist = 55.0f;
    m_uFlags = CAST_RESET_FLAGS;
    m_nShape = SHAPE_CAPSULE;
}

// The rows are released before their block is freed because the instances and pointer tables lie
// inside it. A block supplied by the caller is not freed. The loop also tests the table pointer,
// since CreateModelRows can leave a row count without a table.
void CCast::Release()
{
    for (s32 r = 0; r < m_nModelRows && m_pModelRows != nullptr; ++r) {
        ReleaseModelRow(r);
    }
    if (m_bOwnsModelRows != 0 && m_pModelRows != nullptr) {
        ArenaFree(CAST_ROW_ARENA, m_pModelRows);
    }
    ZeroFields();
}

void CCast::Update(f32 fStep)
{
    (void)fStep;
    GetCastCtrl(0)->Append(this);
}

// Steps the current instance of each row. The hook follows its own row at once, so the hook of row
// 0 runs before row 1 has moved.
void CCast::Animate(f32 fStep)
{
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->UpdateMotion(fStep);
            OnRowAnimated(r, fStep);
        }
    }
}

void CCast::CalcNodes()
{
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->UpdateMatrices(GetRowBuffer(r));
        }
    }
}

// CalcNodes has to run earlier in the frame, because the flip is what makes its matrices the drawn
// ones. Material animation and fade take their step from GetScaledFrameStep, not from the value
// handed to Animate.
void CCast::Calc()
{
    const f32 fStep = GetScaledFrameStep();
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->FlipBuffers();
            pInst->UpdateMatAnim(fStep);
        }
    }
    CalcWorldMatrix();
    UpdateColorFade(fStep);
}

void CCast::DrawRows(const Matrix44& view, const Matrix44& projection, bool bToon)
{
    const Matrix44 world = m_mWorld;
    // The fade bits stay set after the fade has run out, so the final colour keeps being applied
    // until ResetColor clears them.
    const bool bFading = TestFlag(CAST_FLAG_FADE_WHITE) || TestFlag(CAST_FLAG_FADE_COLOR);
    if (bFading) {
        SetModelColor(m_vColor);
    }
    for (s32 r = 0; r < m_nModelRows; ++r) {
        CModelInst* pInst = GetModelInst(r, -1);
        if (pInst == nullptr) {
            continue;
        }
        const s8* pOrder = reinterpret_cast<const s8*>(GetGroupOrder(r));
        const u8* pMask = GetGroupMask(r);
        if (bToon) {
            pInst->DrawToon(view, projection, world, pOrder, pMask, false, true);
        } else {
            pInst->Draw(view, projection, world, pOrder, pMask, false, true);
        }
    }
    // The model colour is not tied to one cast; without this reset the next model drawn would
    // inherit the fade colour.
    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
}

bool CCast::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (!TestFlag(CAST_FLAG_ACTIVE)) {
        return false;
    }
    DrawRows(view, projection, false);
    if (TestFlag(CAST_FLAG_SECOND_PASS)) {
        return DrawSecondPass(view, projection);
    }
    return true;
}

bool CCast::DrawSecondPass(const Matrix44& view, const Matrix44& projection)
{
    DrawRows(view, projection, true);
    return true;
}

void CCast::SaveTransform()
{
    m_vSavedPosition = m_vPosition;
    m_vSavedRotation = m_vRotation;
}

// A missing instance counts as ended, so code waiting for a motion on an empty row is not held up.
// IsMatAnimEnd answers false in the same case.
bool CCast::IsMotionSlotEnd(s32 r, s32 iSlot)
{
    CModelInst* pInst = GetModelInst(r, -1);
    return pInst == nullptr || pInst->IsMotionEnd(iSlot);
}

bool CCast::IsMotionEnd(s32 r) { return IsMotionSlotEnd(r, 0); }

bool CCast::CalcWorldMatrix()
{
    // With the TRS bit clear the matrix is left alone, so one given through SetWorldMatrix
    // survives Calc.
    if (!TestFlag(CAST_FLAG_ACTIVE) || !TestFlag(CAST_FLAG_TRS_MATRIX)) {
        return false;
    }
    MakeWorldMatrix(&m_mWorld, m_vScale, m_vRotation, m_vPosition);
    return true;
}

// ---- collision body

void CCast::SetPosition(Vector4& p)
{
    p.w = 0.0f;
    m_vPosition = p;
    m_vHitCentre = p;
    // The capsule points are sphere centres, one radius in from each end. With radius 50, height
    // 160, scale 1 and p.y 0 they lie at y 50 and 110, so the body spans 0 to 160. Scale stretches
    // the height but not the radius. Changing any of the three takes effect at the next
    // SetPosition.
    m_vCapsuleBottom.Set(p.x, p.y + m_fRadius, p.z, 0.0f);
    m_vCapsuleTop.Set(p.x, p.y + m_fHeight * m_vScale.y - m_fRadius, p.z, 0.0f);
}

void CCast::UpdateSweepBounds()
{
    f32 e = m_fRadius;
    if (m_nShape == SHAPE_CAPSULE) {
        // Only the horizontal spread of the capsule counts. An upright one has none and keeps the
        // plain radius, as do the sphere and the sector.
        Vector4 v = m_vCapsuleBottom.Sub(m_vCapsuleTop);
        v.y = 0.0f;
        const f32 fLenSq = LengthSq3(v);
        if (fLenSq >= kStillEpsilon) {
            e = std::sqrt(fLenSq) + m_fRadius;
        }
    } else if (m_nShape == SHAPE_CENTRED_BOX || m_nShape == SHAPE_BOX) {
        e = m_vBoxHalf.x > m_vBoxHalf.z ? m_vBoxHalf.x : m_vBoxHalf.z;
    }
    // The reach is padded by half. A radius of 50 gives 75, so a move from x 0 to x 100 sweeps
    // from -75 to 175.
    const f32 fReach = 1.5f * e;
    const Vector4 m = m_vHitCentre.Sub(m_vSavedPosition);
    if (LengthSq3(m) <= kStillEpsilon) {
        m_vSweepMin = m_vHitCentre.Sub(Vector4(fReach, 0.0f, fReach, 0.0f));
        m_vSweepMax = m_vHitCentre.Add(Vector4(fReach, 0.0f, fReach, 0.0f));
        return;
    }
    const f32 fX0 = std::fmin(m_vSavedPosition.x, m_vHitCentre.x);
    const f32 fX1 = std::fmax(m_vSavedPosition.x, m_vHitCentre.x);
    const f32 fZ0 = std::fmin(m_vSavedPosition.z, m_vHitCentre.z);
    const f32 fZ1 = std::fmax(m_vSavedPosition.z, m_vHitCentre.z);
    // Only x and z are written for a moving cast; y keeps whatever an earlier call left there.
    m_vSweepMin.x = fX0 - fReach;
    m_vSweepMin.z = fZ0 - fReach;
    m_vSweepMax.x = fX1 + fReach;
    m_vSweepMax.z = fZ1 + fReach;
}

bool CCast::PushByContact(const Vector4& point, f32 fAmount, bool bFlip)
{
    Vector4 d = m_vHitCentre.Sub(point);
    d.y = 0.0f;
    const f32 fLenSq = LengthSq3(d);
    // With both centres on the same vertical line there is no direction to push in, so a fixed
    // diagonal is used. Opposite bFlip values send two coinciding casts opposite ways. The negated
    // test also catches NaN. The caller learns of this case from the true result.
    if (!(fLenSq > 0.0f)) {
        const f32 f = bFlip ? -0.1f : 0.1f;
        d.x = f;
        d.z = f;
        d.w = 0.0f;
        const f32 fLen = std::sqrt(LengthSq3(d));
        MoveCollision(d.Scale(fAmount / fLen));
        return true;
    }
    d.w = 0.0f;
    MoveCollision(d.Scale(fAmount / std::sqrt(fLenSq)));
    return false;
}

bool CCast::PushFromCast(CCast* pOther, f32 fAmount, bool bFlip)
{
    if (pOther == nullptr) {
        return false;
    }
    return PushByContact(pOther->m_vHitCentre, fAmount, bFlip);
}

// Shifts the hit centre and capsule but not m_vPosition, so pushes add up over a collision pass
// until CommitCollisionPos makes the hit centre the position. SetPosition before that discards
// them.
void CCast::MoveCollision(Vector4 displacement)
{
    displacement.w = 0.0f;
    m_vHitCentre.AddAssign(displacement);
    m_vCapsuleBottom.AddAssign(displacement);
    m_vCapsuleTop.AddAssign(displacement);
    UpdateSweepBounds();
}

void CCast::MoveTo(Vector4 position)
{
    SetPosition(position);
    UpdateSweepBounds();
}

// ---- colour fade

void CCast::StartColorFadeFromWhite(const Vector4& target, f32 fTime)
{
    m_vFadeTarget = target;
    // The rate is start minus target per unit of time and is subtracted on each step. Fading to
    // 0.4 over 10 gives 0.06, so ten steps of 1 take 1.0 down to 0.4.
    m_vFadeRate = Vector4(1.0f, 1.0f, 1.0f, 1.0f).Sub(target);
    if (std::fabs(fTime) > 0.0f) {
        m_vFadeRate.x /= fTime;
        m_vFadeRate.y /= fTime;
        m_vFadeRate.z /= fTime;
        m_vColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        m_vColor = target;
    }
    m_fFadeTime = fTime;
    m_fFadeElapsed = 0.0f;
    SetFlag(CAST_FLAG_FADE_WHITE);
    ClearFlag(CAST_FLAG_FADE_COLOR);
}

void CCast::StartColorFade(const Vector4& target, f32 fTime)
{
    m_vFadeTarget = target;
    // The fade starts from the colour now shown, so it can take over from a running one without a
    // jump. Going from 0.2 to 0.8 over 10 gives a rate of -0.06, and subtracting it raises the
    // component.
    m_vFadeRate = m_vColor.Sub(target);
    if (std::fabs(fTime) > 0.0f) {
        m_vFadeRate.x /= fTime;
        m_vFadeRate.y /= fTime;
        m_vFadeRate.z /= fTime;
    }
    m_fFadeTime = fTime;
    m_fFadeElapsed = 0.0f;
    SetFlag(CAST_FLAG_FADE_COLOR);
    ClearFlag(CAST_FLAG_FADE_WHITE);
}

void CCast::ResetColor()
{
    m_vColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    ClearFlag(CAST_FLAG_FADE_WHITE);
    ClearFlag(CAST_FLAG_FADE_COLOR);
}

// The match is exact: the target is compared byte by byte, w included, so 0.0 and -0.0 differ
// there, while the times are compared as numbers.
bool CCast::IsColorFadeTo(const Vector4& target, f32 fTime) const
{
    return std::memcmp(&target.x, &m_vFadeTarget.x, 4 * sizeof(f32)) == 0 && fTime == m_fFadeTime;
}

void CCast::UpdateColorFade(f32 fStep)
{
    const bool bWhite = TestFlag(CAST_FLAG_FADE_WHITE);
    const bool bColour = TestFlag(CAST_FLAG_FADE_COLOR);
    if (!TestFlag(CAST_FLAG_ACTIVE) || !(bWhite || bColour) || !(m_fFadeTime > m_fFadeElapsed)) {
        return;
    }
    m_vColor.x -= m_vFadeRate.x * fStep;
    m_vColor.y -= m_vFadeRate.y * fStep;
    m_vColor.z -= m_vFadeRate.z * fStep;
    // Alpha takes no part in a timed fade and is held at 1.
    m_vColor.w = 1.0f;
    m_fFadeElapsed += fStep;
    f32* apC[3] = {&m_vColor.x, &m_vColor.y, &m_vColor.z};
    const f32 afT[3] = {m_vFadeTarget.x, m_vFadeTarget.y, m_vFadeTarget.z};
    for (s32 i = 0; i < 3; ++i) {
        // A fade from white runs downward, a colour fade upward: a component
        // that passes its target stops on it.
        if (bWhite ? (*apC[i] < afT[i]) : (*apC[i] > afT[i])) {
            *apC[i] = afT[i];
        }
    }
}

// ---- camera range

void CCast::TestCameraRange(const CCamera* pCamera, f32 fRange, bool* pbNear, bool* pbBehind,
                            f32* pfDistance) const
{
    bool bNear = false;
    bool bBehind = false;
    Vector4 eye;
    Vector4 aim;
    if (pCamera != nullptr) {
        pCamera->GetPosition(&eye);
        pCamera->GetTarget(&aim);
    }
    Vector4 f = aim.Sub(eye);
    const f32 fLen = std::sqrt(LengthSq3(f));
    if (fLen > 0.0f) {
        f = f.Scale(1.0f / fLen);
    }
    const Vector4 v = m_vPosition.Sub(eye);
    const f32 fDistSq = LengthSq3(v);
    if (pfDistance != nullptr) {
        *pfDistance = std::sqrt(fDistSq);
    }
    // This is the depth of the cast along the view direction. If eye and aim coincide the
    // direction stays zero, the depth is 0, and both results come out true.
    const f32 a = f.x * v.x + f.y * v.y + f.z * v.z;
    if (a < 0.15f) {
        bBehind = true;
    }
    // Anything less than half a unit in front of the eye, or behind it, counts as near whatever
    // its distance; beyond that the squared distance decides, which avoids a root.
    if (a < 0.5f) {
        bNear = true;
    } else {
        bNear = fDistSq < fRange * fRange;
    }
    if (pbNear != nullptr) {
        *pbNear = bNear;
    }
    if (pbBehind != nullptr) {
        *pbBehind = bBehind;
    }
}
