// CEvent: one invisible stage event, a box in the world (the cast's
// position, rotation and scale) with a type, a number, up to two area
// clauses that start it and a timer clause that ends it. The controller
// (ceventctrl.h) tests its clauses each frame and runs its begin and end
// actions; other stage code finds events by type and number.
//
// The "spent" byte is the cast's active flag (IsActive / SetActive): a spent
// event is not tested for its first clause again until its end action frees
// it. Events take no body collision, have no model rows and draw nothing.
#pragma once

#include "actor/ccast.h"
#include "base/types.h"
#include "stage/event_format.h"

class CEventCtrl;

// State bits.
constexpr u32 EVENT_STATE_HELD = 0x1;  // the clauses held this frame

class CEvent : public CCast {
public:
    CEvent() { ClearOwn(); }
    ~CEvent() override { ClearOwn(); }

    void Reset() override;
    void Release() override;
    // An "AreaGoal" adds its position to the mini map (point type 5).
    void Calc() override;
    bool IsActive() const override { return m_bSpent != 0; }
    void SetActive(bool b) override { m_bSpent = b ? 1 : 0; }

    // Takes the definition: transform, integers, clauses; the box corners
    // go into both area clauses.
    void Setup(const EventDef& def);
    // First and second clause together (join mode of the second): 1 when
    // they hold (state bit 0 set), else -1.
    s32 Evaluate(const Vector4* pPoint, CEventCtrl* pCtrl);
    s32 TestSecond(const Vector4* pPoint, CEventCtrl* pCtrl);
    s32 TestEnd(const Vector4* pPoint, CEventCtrl* pCtrl);
    // Spent, taken and effect bytes cleared; no effect slot.
    void ClearRuntime();

    void SetOwner(CEventCtrl* pCtrl) { m_pOwner = pCtrl; }

    s32 GetInt(s32 i) const { return i >= 0 && i < EVENT_INT_COUNT ? m_aiInt[i] : -1; }
    void SetInt(s32 i, s32 v)
    {
        if (i >= 0 && i < EVENT_INT_COUNT) {
            m_aiInt[i] = v;
        }
    }
    s32 GetType() const { return m_aiInt[EVENT_INT_TYPE]; }
    s32 GetNumber() const { return m_aiInt[EVENT_INT_NUMBER]; }
    s32 GetParam() const { return m_aiInt[EVENT_INT_PARAM]; }
    s32 GetParam2() const { return m_aiInt[EVENT_INT_PARAM2]; }
    s32 GetBossKey() const { return m_aiInt[EVENT_INT_BOSS_KEY]; }
    bool IsSpent() const { return m_bSpent != 0; }
    bool IsTaken() const { return m_bTaken != 0; }
    void SetTaken(bool b) { m_bTaken = b ? 1 : 0; }
    bool IsEffectOn() const { return m_bEffectOn != 0; }
    void SetEffectOn(bool b) { m_bEffectOn = b ? 1 : 0; }
    s32 GetEffectSlot() const { return m_iEffectSlot; }
    void SetEffectSlot(s32 i) { m_iEffectSlot = i; }
    u32 GetStateBits() const { return m_uState; }
    const char* GetSceneName() const { return m_szScene; }
    bool HasFirst() const { return m_first.nKind >= 0; }
    bool HasSecond() const { return m_second.nKind >= 0; }
    bool HasEnd() const { return m_end.nKind >= 0; }
    const EventAreaClause& GetFirst() const { return m_first; }
    const EventAreaClause& GetSecond() const { return m_second; }
    EventTimerClause& GetEnd() { return m_end; }
    s32 GetMissionValue(s32 i) const { return i >= 0 && i < 3 ? m_aiMission[i] : 0; }
    // The four box corners.
    const Vector4* GetCorners() const { return m_first.avCorner; }
    // The end clause's timer starts again (begin actions).
    void ResetEndTimer() { m_end.fTimer = 0.0f; }

private:
    void ClearOwn();

    u8 m_bSpent;
    u8 m_bTaken;
    u8 m_bEffectOn;
    u32 m_uState;
    s32 m_aiInt[EVENT_INT_COUNT];
    char m_szScene[EVENT_NAME_BYTES];
    EventAreaClause m_first;
    EventAreaClause m_second;
    s32 m_aiMission[3];
    EventTimerClause m_end;
    s32 m_iEffectSlot;
    CEventCtrl* m_pOwner;
};

// Whether the point lies in the box of four corners (corner 0 gives the
// floor, corner 1 the top; the sides are walked 0-1-2-3). False for null.
bool IsPointInArea(const Vector4* pPoint, const Vector4* pCorners);
