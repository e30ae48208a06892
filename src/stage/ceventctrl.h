// CEventCtrl: the events of one stage. It reads them from the stage data's
// event block and then the field pack's "data" entry into its pool, tests
// their clauses against the party leader each frame, runs the begin and end
// actions of their types, keeps the role slots and state flags through
// which the stage sees pending events, hands out the events' effect slots,
// keeps the mission tallies and judges the mission.
//
// Life: Init at the world's reset; Load and Start in the stage build (the
// party then stands at GetStartPos); UpdateEvents and CalcAll every frame of
// play; Restart on a stage restart; Release at teardown (frees the pool).
// Everything runs on the stage's update thread; no lock.
#pragma once

#include "actor/ccastctrl.h"
#include "base/byte_view.h"
#include "base/types.h"
#include "chara/chara_world.h"
#include "stage/cevent.h"
#include "system/vector.h"

class CEventStageLinks;
class CFieldCtrl;
struct EffectParam;

constexpr s32 EVENT_ROLE_SLOTS = 8;
constexpr s32 EVENT_EFFECT_SLOTS = 128;
constexpr s32 EVENT_DEFEAT_ENTRIES = 64;
constexpr s32 EVENT_PICK_COUNTERS = 3;
constexpr s32 EVENT_TALLY_CAP = 99999;
constexpr s32 EVENT_AREA_COLLECT_MAX = 16;
constexpr s32 EVENT_MISSION_TARGETS = 8;
constexpr f32 EVENT_CHAIN_MISSION_TIME = 90.0f;  // mission kind 7
constexpr const char* EVENT_POOL_NAME = "EVT_OBJ_MEM";

// Role slots.
enum : s32 {
    EVENT_ROLE_TUTORIAL = 0,
    EVENT_ROLE_SCENE = 1,
    EVENT_ROLE_WARP = 2,
    EVENT_ROLE_FLOOR = 3,
    EVENT_ROLE_STATE = 6,
    EVENT_ROLE_MENU = 7,
};

// State flag bits.
enum : s32 {
    EVENT_FLAG_SCENES_MAY_START = 0,
    EVENT_FLAG_TUTORIAL = 1,
    EVENT_FLAG_SCENE = 2,
    EVENT_FLAG_WARP = 3,
    EVENT_FLAG_FLOOR = 4,
    EVENT_FLAG_STATE = 8,
    EVENT_FLAG_MENU = 11,
    EVENT_FLAG_MISSION_COMPLETE = 13,
    EVENT_FLAG_MISSION_FAILED = 14,
};

// The pad-brain mode in which the player's brain reads no input.
constexpr s32 EVENT_PAD_MODE_NO_INPUT = 7;

// The current quest's mission: kind, targets with a required number R, a
// key K and a pickup-counter index C.
struct EventMission {
    s32 iKind = 0;
    s32 iCount = 0;  // 0..8
    s32 aiRequired[EVENT_MISSION_TARGETS] = {};
    u32 auKey[EVENT_MISSION_TARGETS] = {};
    s32 aiCounter[EVENT_MISSION_TARGETS] = {};
};
// Read through the quest table's getters (current quest).
void ReadCurrentMission(EventMission* pOut);

// What the stage hands to Load.
struct EventCtrlLinks {
    void* pStageScene = nullptr;          // kept, not used here
    CEventStageLinks* pStage = nullptr;   // party, enemies, scenes, objects, items, display
    ByteView eventBlock;                  // the stage data's event block (empty: none)
    CFieldCtrl* pField = nullptr;         // its "FIELD" pack holds the "data" entry
    const char* pszPool = nullptr;        // null: EVENT_POOL_NAME
    s32 iStageFloor = 0;                  // the stage data's floor value
};

// The enemy scenes hold the controller as their events handle.
class CEventCtrl : public CCasts, public CCharaWorldEvents {
public:
    CEventCtrl();
    ~CEventCtrl() override;

    // Clears the fields; every effect slot free.
    void Init(s32 nCapacity = 0, CCast** pArray = nullptr, s32 nIgnored = 0) override;
    // Releases every event, clears the fields and frees the pool.
    void Release() override;
    void UpdateAll(f32 fStep) override { UpdateEvents(fStep); }
    void CalcAll() override;

    // Stores the links and reads the events (a floor below 0 takes the
    // stage's); start number -1.
    void Load(const EventCtrlLinks& links, s32 iFloor);
    // Reads both sources into the pool. An empty block reads nothing at all.
    void ReadEvents(ByteView block, ByteView fieldData, const char* pszPool, s32 iFloor);
    // State effects; mission flags cleared.
    void Start();
    void Restart();
    // The per-frame update; the enemy-scene start test's answer when state
    // flag 0 is set, a pending flag (1..4) when one stops the update, else 0.
    s32 UpdateEvents(f32 fStep);

    // Clause tests: 1 holds, 0 not, -1 in range waiting for a button.
    s32 TestCondition(const EventAreaClause& clause, const Vector4* pPoint);
    s32 TestTimerCondition(EventTimerClause& clause, const Vector4* pPoint);

    // Lookups by type and number (-1: any).
    s32 CollectAreas(Vector4 (*pOut)[4], s32 iMax, s32 iType, s32 iNumber) const;
    bool GetEventArea(Vector4* pOut, s32 iType, s32 iNumber) const;
    bool FindEventPos(Vector4* pPos, Vector4* pRot, s32 iType, s32 iNumber) const;
    bool GetStartPos(Vector4* pPos, Vector4* pRot) const;
    bool FindCosBreakPos(const Vector4& point, Vector4* pPos, Vector4* pRot) const;
    s32 GetBossEventKey() const;
    CEvent* FindEvent(s32 iType, s32 iNumber) const;
    void SetStartNumber(s32 n) { m_iStartNumber = n; }

    bool TestStateFlag(s32 iBit) const { return iBit >= 0 && iBit < 32 && (m_uStateFlags & (1u << iBit)) != 0; }
    void SetStateFlag(s32 iBit);
    void ClearStateFlag(s32 iBit);
    CEvent* GetRoleEvent(s32 iSlot) const;
    void SetRoleEvent(s32 iSlot, CEvent* pEvent);
    void EndTutorial();

    // Behaviours.
    void OnBegin(CEvent* pEvent);
    void OnEnd(CEvent* pEvent);
    void EvaluateMission();
    void StepEnemyScenes();
    s32 AllocEffectSlot(s32 iGroup) const;
    s32 GetEffectHandle(s32 iSlot) const
    {
        return iSlot >= 0 && iSlot < EVENT_EFFECT_SLOTS ? m_aiEffectSlot[iSlot] : -1;
    }

    // Tallies.
    void CountDefeat(u32 uKey);
    void MarkTarget(u32 uKey);
    void CountItemPick(s32 iIndex);
    s32 GetDefeatCount(u32 uKey) const;
    bool IsTargetMarked(u32 uKey) const;
    s32 GetItemCount(s32 iIndex) const;
    f32 GetMissionTimer() const { return m_fMissionTimer; }

    s32 GetEventCount() const { return m_nEvents; }
    CEvent* GetEvent(s32 i) const { return i >= 0 && i < m_nEvents ? &m_pEvents[i] : nullptr; }
    s32 GetCosBreakCount() const { return m_nCosBreak; }
    CEventStageLinks& Stage() const;
    void SetStageLinks(CEventStageLinks* pStage) { m_links.pStage = pStage; }
    // The mission read each frame; null reads the current quest.
    void SetMissionSource(const EventMission* pMission) { m_pMissionSource = pMission; }

private:
    void ClearFields();
    void ReleaseEvents();
    void StartStateEffects();
    void FreeEffectSlot(CEvent* pEvent);
    // Plays the effect in a free slot of the group for the event; false
    // when the group has no free slot or the effect did not start (the
    // slot stays free, the event holds none).
    bool PlayInSlot(s32 iGroup, const EffectParam& param, CEvent* pEvent);
    void ApplyState(CEvent* pEvent);
    void OpenMenu(CEvent* pEvent);
    s32 FindTally(u32 uKey, bool bClaim);
    bool InAreaCheck(const Vector4* pPoint, s32 iNumber) const;
    bool ButtonRule(u32 uMask) const;

    EventCtrlLinks m_links;
    const char* m_pszPool;
    CEvent* m_pEvents;
    s32 m_nEvents;
    CEvent** m_ppList;
    s32 m_iStartNumber;
    s32 m_nCosBreak;
    CEvent* m_apRole[EVENT_ROLE_SLOTS];
    u32 m_uStateFlags;
    u8 m_bStateLatch;
    u8 m_bMenuRearm;
    u8 m_bSeenMission;
    u8 m_bSeenState;
    u8 m_bSeenMenu;
    s32 m_iSavedPadMode;
    s32 m_aiEffectSlot[EVENT_EFFECT_SLOTS];
    s32 m_aiPick[EVENT_PICK_COUNTERS];
    struct Tally {
        u32 uKey;
        s32 iCount;
        u8 bMarked;
    } m_aTally[EVENT_DEFEAT_ENTRIES];
    f32 m_fMissionTimer;
    u8 m_bMissionStarted;
    const EventMission* m_pMissionSource;
};

// The controller behind an enemy scene's events handle; every such handle
// the stage hands out is an event controller (null stays null).
inline CEventCtrl* EventCtrlOf(CCharaWorldEvents* p) { return static_cast<CEventCtrl*>(p); }
