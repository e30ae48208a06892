/*
 * Holds one stage event and tests it: the definition is copied in once, and the controller then
 * asks whether its clauses hold. Setup turns the box into four corners, whose stored order the
 * point test depends on. The clause tests go back to the controller, while the event keeps the
 * held bit and its own runtime bytes.
 */
#include "stage/cevent.h"

#include <cstring>

#include "stage/ceventctrl.h"
#include "stage/event_links.h"
#include "system/geometry.h"

namespace {

constexpr s32 kMapPointGoal = 5;

}  // namespace

void CEvent::ClearOwn()
{
    m_bSpent = 0;
    m_bTaken = 0;
    m_bEffectOn = 0;
    m_uState = 0;
    for (s32& i : m_aiInt) {
        i = -1;
    }
    // 0 means no key here, as the controller's search takes a nonzero value.
    m_aiInt[EVENT_INT_BOSS_KEY] = 0;
    std::memset(m_szScene, 0, sizeof(m_szScene));
    ClearAreaClause(&m_first);
    ClearAreaClause(&m_second);
    m_aiMission[0] = m_aiMission[1] = m_aiMission[2] = 0;
    ClearTimerClause(&m_end);
    m_iEffectSlot = -1;
    m_pOwner = nullptr;
}

void CEvent::Reset()
{
    // ClearOwn wipes the owner, which the controller sets before Reset and Calc needs later.
    CEventCtrl* pOwner = m_pOwner;
    ClearOwn();
    m_pOwner = pOwner;
    CCast::Reset();
    ClearFlag(CAST_FLAG_BODY_HIT);
}

void CEvent::Release()
{
    ClearOwn();
    CCast::Release();
}

void CEvent::Calc()
{
    CCast::Calc();
    if (GetType() == EVENT_AREA_GOAL && m_pOwner != nullptr) {
        m_pOwner->Stage().AddMapPoint(kMapPointGoal, *GetPosition());
    }
}

void CEvent::Setup(const EventDef& def)
{
    Vector4 pos = def.position;
    SetPosition(pos);
    SetRotation(def.rotation);
    SetScale(def.scale);
    CalcWorldMatrix();

    std::memcpy(m_aiInt, def.aiInt, sizeof(m_aiInt));
    std::memcpy(m_szScene, def.szScene, EVENT_NAME_BYTES - 1);
    m_szScene[EVENT_NAME_BYTES - 1] = '\0';
    m_first = def.first;
    m_second = def.second;
    std::memcpy(m_aiMission, def.aiMission, sizeof(m_aiMission));
    m_end = def.end;
    m_iEffectSlot = -1;
    if (m_first.nKind < 0) {
        m_uState |= EVENT_STATE_HELD;
    }

    const Vector4& p = def.position;
    Vector4 x, z;
    Vec4RotateY(&x, Vector4(def.scale.x * 0.5f, 0.0f, 0.0f, 0.0f), def.rotation.y);
    Vec4RotateY(&z, Vector4(0.0f, 0.0f, def.scale.z * 0.5f, 0.0f), def.rotation.y);
    const f32 h = def.scale.y * 0.5f;
    // Filled after the clauses are copied, since the copy would overwrite them. Even corners lie
    // on the floor, odd ones on top: an unturned 4 x 2 x 6 box at the origin gives (2, -1, 3), (2,
    // 1, -3), (-2, -1, -3), (-2, 1, 3).
    m_first.avCorner[0] = Vector4(p.x + x.x + z.x, p.y - h, p.z + x.z + z.z, 1.0f);
    m_first.avCorner[1] = Vector4(p.x + x.x - z.x, p.y + h, p.z + x.z - z.z, 1.0f);
    m_first.avCorner[2] = Vector4(p.x - x.x - z.x, p.y - h, p.z - x.z - z.z, 1.0f);
    m_first.avCorner[3] = Vector4(p.x - x.x + z.x, p.y + h, p.z - x.z + z.z, 1.0f);
    for (s32 i = 0; i < 4; ++i) {
        m_second.avCorner[i] = m_first.avCorner[i];
    }
}

s32 CEvent::Evaluate(const Vector4* pPoint, CEventCtrl* pCtrl)
{
    m_uState &= ~EVENT_STATE_HELD;
    const s32 r1 = pCtrl->TestCondition(m_first, pPoint);
    bool bResult = r1 == 1;
    // Join mode 0 needs both clauses, another value either one; a -1 from a button clause counts
    // as not held.
    if (m_second.nKind >= 0) {
        const s32 r2 = pCtrl->TestCondition(m_second, pPoint);
        if (r2 == 1 && m_second.nJoinMode != 0) {
            bResult = true;
        }
        if (r2 != 1) {
            bResult = bResult && m_second.nJoinMode != 0;
        }
    }
    if (bResult) {
        m_uState |= EVENT_STATE_HELD;
    }
    return (m_uState & EVENT_STATE_HELD) != 0 ? 1 : -1;
}

s32 CEvent::TestSecond(const Vector4* pPoint, CEventCtrl* pCtrl)
{
    return pCtrl->TestCondition(m_second, pPoint);
}

// A time clause adds the elapsed frames here, so call it once per frame.
s32 CEvent::TestEnd(const Vector4* pPoint, CEventCtrl* pCtrl)
{
    return pCtrl->TestTimerCondition(m_end, pPoint);
}

void CEvent::ClearRuntime()
{
    m_bSpent = 0;
    m_bTaken = 0;
    m_bEffectOn = 0;
    m_iEffectSlot = -1;
}

bool IsPointInArea(const Vector4* pPoint, const Vector4* pCorners)
{
    if (pPoint == nullptr || pCorners == nullptr) {
        return false;
    }
    if (pPoint->y < pCorners[0].y || pPoint->y > pCorners[1].y) {
        return false;
    }
    // A side's dot product bounds the box at that side's start, which works for rectangles only:
    // from corner 0 at x 2, z 3 towards z -3, a point at z = 4 gives -6 * 1 < 0. Border points are
    // inside.
    for (s32 i = 0; i < 4; ++i) {
        const Vector4& a = pCorners[i];
        const Vector4& b = pCorners[(i + 1) % 4];
        const f32 ex = b.x - a.x, ez = b.z - a.z;
        const f32 vx = pPoint->x - a.x, vz = pPoint->z - a.z;
        if (ex * vx + ez * vz < 0.0f) {
            return false;
        }
    }
    return true;
}
