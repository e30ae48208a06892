// The begin and end actions of the event types, the effect slots, the
// mission judgement, the tallies and the costume-break position search.
#include <cfloat>
#include <cstdio>

#include "chara/ccharacter.h"
#include "data/flag_store.h"
#include "data/quest_table.h"
#include "platform/state_label.h"
#include "stage/ceventctrl.h"
#include "stage/event_links.h"
#include "system/cvsync.h"
#include "system/name_hash.h"

namespace {

// Sizes both the table and the key cache, and bounds the parameter checks in StartStateEffects and
// ApplyState. A new state needs a row in kStates and a higher count here.
constexpr s32 kStateCount = 10;
constexpr s32 kStateEffect = 0;
// Marks a character whose slot has had the gauge gift. EvaluateMission may run every frame, and
// this flag is what keeps the gift from being repeated.
constexpr s32 kGaugeGiftFlag = 11;
constexpr f32 kGaugeGift = 100.0f;
// The gift is due while the first unmet pick target's counter stands at exactly this number.
constexpr s32 kGaugeGiftCount = 3;

// The status names of "AreaState" parameters 0..9 and whether a state
// shows its effect at the stage's start.
struct StateEntry {
    const char* pszName;
    bool bStartEffect;
};
// The row index is the event's parameter, so the order of rows is part of the stage data's
// meaning; moving a row would change what existing areas do.
const StateEntry kStates[kStateCount] = {
    {"MUTEKI", true}, {"EXPUP", true},   {"ATKUP", true},  {"ATKDOWN", false},    {"DEFUP", true},
    {"DEFDOWN", false}, {"SPDUP", true}, {"SPDDOWN", false}, {"KAIFUKU_PER", true}, {"", false},
};

// Hashes all the names on the first call and serves the cached keys afterwards. The index is not
// checked here: the caller must have limited it to 0..9, as ApplyState does.
u32 StateKey(s32 i)
{
    static u32 s_auKey[kStateCount];
    static bool s_bMade = false;
    if (!s_bMade) {
        for (s32 k = 0; k < kStateCount; ++k) {
            s_auKey[k] = CalcNameHash(kStates[k].pszName);
        }
        s_bMade = true;
    }
    return s_auKey[i];
}

// The slot range of an effect-slot group; false for groups without slots.
bool GroupRange(s32 iGroup, s32* piFirst, s32* piEnd)
{
    // The ranges are half open and do not overlap; together they cover all 128 slots (100 + 10 + 8
    // + 10). Group 5, for example, owns slots 110 to 117, so a crowd of group 1 effects can never
    // use up its slots.
    switch (iGroup) {
    case 1:
        *piFirst = 0, *piEnd = 100;
        return true;
    case 2:
        *piFirst = 100, *piEnd = 110;
        return true;
    case 5:
        *piFirst = 110, *piEnd = 118;
        return true;
    case 6:
        *piFirst = 118, *piEnd = 128;
        return true;
    default:
        return false;
    }
}

// Fills the record from the event's own placement. With bUnitScale the event's scale is ignored,
// so a state effect keeps its size however large its area is.
void PlaceParam(EffectParam* pParam, s32 iEffect, CEvent* pEvent, bool bUnitScale)
{
    pParam->Clear();
    pParam->uEffectId = static_cast<u32>(iEffect);
    pParam->position = *pEvent->GetPosition();
    pParam->position.w = 1.0f;
    pParam->rotation = *pEvent->GetRotation();
    pParam->scale = bUnitScale ? Vector4(1.0f, 1.0f, 1.0f, 1.0f) : *pEvent->GetScale();
}

// The state log names an event that began its effect (the road looks for
// it): its type's name and its number.
void LogEventBegin(const CEvent& event)
{
    char szName[32];
    const char* pszType = GetEventTypeName(event.GetType());
    // A number of 0 or more is appended to the type name, so number 3 ends the name in "3"; a
    // negative number leaves the bare type name. Names that do not fit in 32 bytes are cut, still
    // terminated.
    if (event.GetNumber() >= 0) {
        std::snprintf(szName, sizeof(szName), "%s%d", pszType, static_cast<int>(event.GetNumber()));
    } else {
        std::snprintf(szName, sizeof(szName), "%s", pszType);
    }
    plat::LogStageEvent(szName);
}

}  // namespace

// Starts from an empty mission, so entries past the target count read as zero. The -1 passed to
// each getter selects the current quest.
void ReadCurrentMission(EventMission* pOut)
{
    *pOut = EventMission();
    pOut->iKind = GetQuestMissionKind(-1);
    s32 n = GetQuestTargetCount(-1);
    // Limits the count to 0..8 before the loop, as the arrays hold eight targets: a table count of
    // 12 reads the first 8, a negative one reads none.
    n = n < 0 ? 0 : (n > EVENT_MISSION_TARGETS ? EVENT_MISSION_TARGETS : n);
    pOut->iCount = n;
    for (s32 i = 0; i < n; ++i) {
        pOut->aiRequired[i] = GetQuestTargetAmount(-1, i);
        pOut->auKey[i] = GetQuestTargetKey(-1, i);
        pOut->aiCounter[i] = GetQuestTargetIndex(-1, i);
    }
}

// Only looks for the first free slot and claims nothing. The slot stays free until PlayInSlot
// stores a handle in it, so two calls in a row give the same answer.
s32 CEventCtrl::AllocEffectSlot(s32 iGroup) const
{
    s32 iFirst = 0, iEnd = 0;
    if (!GroupRange(iGroup, &iFirst, &iEnd)) {
        return -1;
    }
    for (s32 i = iFirst; i < iEnd; ++i) {
        if (m_aiEffectSlot[i] == -1) {
            return i;
        }
    }
    return -1;
}

// Stops the effect, then breaks the link from both sides. An event without a slot returns at once,
// so OnEnd can call this whether or not an effect was ever started, and more than once.
void CEventCtrl::FreeEffectSlot(CEvent* pEvent)
{
    const s32 iSlot = pEvent->GetEffectSlot();
    if (iSlot < 0 || iSlot >= EVENT_EFFECT_SLOTS) {
        return;
    }
    if (m_aiEffectSlot[iSlot] >= 0) {
        Stage().StopEffect(m_aiEffectSlot[iSlot], true);
    }
    m_aiEffectSlot[iSlot] = -1;
    pEvent->SetEffectSlot(-1);
}

bool CEventCtrl::PlayInSlot(s32 iGroup, const EffectParam& param, CEvent* pEvent)
{
    const s32 iSlot = AllocEffectSlot(iGroup);
    if (iSlot < 0) {
        return false;
    }
    // A slot is free while it holds no handle: an effect that did not start
    // leaves it so, and the event keeps no claim on a slot that another
    // event may take, whose effect its end would stop.
    const s32 iHandle = Stage().PlayEffect(param);
    if (iHandle < 0) {
        return false;
    }
    // Slot and event now refer to each other; FreeEffectSlot needs the event's slot number to find
    // the handle again. It does not clear the effect-on mark, which OnEnd does itself.
    m_aiEffectSlot[iSlot] = iHandle;
    pEvent->SetEffectSlot(iSlot);
    pEvent->SetEffectOn(true);
    return true;
}

// Shows the effects of helpful states before anyone has entered their areas. No status is applied
// and no role is taken here; that waits for ApplyState.
void CEventCtrl::StartStateEffects()
{
    for (s32 i = 0; i < m_nEvents; ++i) {
        CEvent* pEvent = &m_pEvents[i];
        const s32 iState = pEvent->GetParam();
        if (pEvent->GetType() != EVENT_AREA_STATE || iState < 0 || iState >= kStateCount ||
            !kStates[iState].bStartEffect) {
            continue;
        }
        // A second clause must answer exactly 1. Both 0 and -1, the answer for waiting on a
        // button, leave the effect off.
        if (pEvent->HasSecond() && pEvent->TestSecond(nullptr, this) != 1) {
            continue;
        }
        EffectParam param;
        PlaceParam(&param, kStateEffect, pEvent, true);
        // A full group is no error: the event stays without a slot, and ApplyState tries again
        // when the area begins.
        PlayInSlot(1, param, pEvent);
    }
}

// Takes the state role for the event and gives its status to the leader. While the state flag is
// set no other area can apply its own. Without a leader the status is skipped, but flag, role and
// end timer are still set.
void CEventCtrl::ApplyState(CEvent* pEvent)
{
    const s32 iState = pEvent->GetParam();
    // Parameters past the state table name no state: the area does nothing.
    if (TestStateFlag(EVENT_FLAG_STATE) || iState < 0 || iState >= kStateCount) {
        return;
    }
    SetStateFlag(EVENT_FLAG_STATE);
    m_apRole[EVENT_ROLE_STATE] = pEvent;
    CCharacter* pLeader = Stage().GetLeaderCharacter();
    if (pLeader != nullptr) {
        Stage().ApplyStatus(pLeader, StateKey(iState));
    }
    // An area that got its effect in StartStateEffects still holds its slot and must not play a
    // second one. ATKDOWN, for instance, has no start effect and gets its first one here.
    if (pEvent->GetEffectSlot() < 0 && AllocEffectSlot(1) >= 0) {
        EffectParam param;
        PlaceParam(&param, kStateEffect, pEvent, true);
        PlayInSlot(1, param, pEvent);
    }
    pEvent->ResetEndTimer();
}

void CEventCtrl::OpenMenu(CEvent* pEvent)
{
    // This guard also protects the saved pad mode: a second opening would save the no-input mode
    // over the real one, and OnEnd would then give the player back a brain that reads nothing.
    if (TestStateFlag(EVENT_FLAG_MENU)) {
        return;
    }
    SetStateFlag(EVENT_FLAG_MENU);
    m_apRole[EVENT_ROLE_MENU] = pEvent;
    m_iSavedPadMode = Stage().GetPadBrainMode();
    Stage().SetPadBrainMode(EVENT_PAD_MODE_NO_INPUT);
    pEvent->ResetEndTimer();
}

// Runs the begin action for the event's type. Tutorial, scene, warp and floor events each claim a
// state flag and a role slot together; while the flag is set, a later event of that role is turned
// away without any change to it. OnEnd gives both back.
void CEventCtrl::OnBegin(CEvent* pEvent)
{
    CEventStageLinks& stage = Stage();
    switch (pEvent->GetType()) {
    case EVENT_EFFECT: {
        if (pEvent->GetParam() < 0) {
            return;
        }
        // Tested before anything is changed, so a full group leaves the end timer, the active mark
        // and the log untouched.
        if (AllocEffectSlot(5) < 0) {
            return;  // no slot: the event does nothing at all
        }
        EffectParam param;
        PlaceParam(&param, pEvent->GetParam(), pEvent, false);
        CCharacter* pLeader = stage.GetLeaderCharacter();
        // A nonzero second parameter ties the effect to the leader's "ido" node. Without a leader
        // the effect has no owner and keeps only the event's placement.
        if (pEvent->GetParam2() != 0 && pLeader != nullptr) {
            param.pOwner = pLeader;
            param.iModelRow = pLeader->GetBodyRow();
            param.iNode = pLeader->FindNodeIndex(param.iModelRow, "ido");
        }
        PlayInSlot(5, param, pEvent);
        pEvent->ResetEndTimer();
        pEvent->SetActive(true);
        LogEventBegin(*pEvent);
        return;
    }
    case EVENT_AREA_ESCAPE:
        stage.HoldEnemyScene(pEvent->GetParam());
        return;
    case EVENT_AREA_TUTORIAL:
        if (TestStateFlag(EVENT_FLAG_TUTORIAL) || pEvent->GetParam() < 0) {
            return;
        }
        SetStateFlag(EVENT_FLAG_TUTORIAL);
        m_apRole[EVENT_ROLE_TUTORIAL] = pEvent;
        pEvent->SetActive(true);
        return;
    case EVENT_AREA_ITEM:
        // Without an item controller nothing is spawned, yet the event still becomes active.
        if (stage.HasItemCtrl()) {
            stage.SpawnItem(pEvent->GetParam(), *pEvent->GetPosition());
        }
        pEvent->SetActive(true);
        return;
    case EVENT_AREA_ADV:
    case EVENT_AREA_DOCK:
        if (TestStateFlag(EVENT_FLAG_SCENE)) {
            return;
        }
        // Both types share the scene role, but only the ADV type is held back by a flag named
        // after its scene; a dock has no such test.
        if (pEvent->GetType() == EVENT_AREA_ADV && GetFlag(pEvent->GetSceneName())) {
            return;
        }
        SetStateFlag(EVENT_FLAG_SCENE);
        m_apRole[EVENT_ROLE_SCENE] = pEvent;
        pEvent->ResetEndTimer();
        pEvent->SetTaken(true);
        return;
    case EVENT_AREA_TALK:
        // Talk uses neither a state flag nor a role slot. With an enemy engaged the event is left
        // untaken.
        if (!stage.HasEngagedEnemy()) {
            pEvent->ResetEndTimer();
            pEvent->SetTaken(true);
        }
        return;
    case EVENT_AREA_WARP:
        if (TestStateFlag(EVENT_FLAG_WARP)) {
            return;
        }
        SetStateFlag(EVENT_FLAG_WARP);
        m_apRole[EVENT_ROLE_WARP] = pEvent;
        pEvent->ResetEndTimer();
        return;
    case EVENT_AREA_FLOOR:
        if (TestStateFlag(EVENT_FLAG_FLOOR)) {
            return;
        }
        SetStateFlag(EVENT_FLAG_FLOOR);
        m_apRole[EVENT_ROLE_FLOOR] = pEvent;
        pEvent->ResetEndTimer();
        return;
    case EVENT_AREA_STATE:
        // The latch lets one begin through and blocks the following ones until it is cleared, so
        // standing in the area does not apply the status each time. The seen mark is set even when
        // the latch blocks.
        if (m_bStateLatch == 0) {
            ApplyState(pEvent);
            m_bStateLatch = 1;
        }
        m_bSeenState = 1;
        return;
    case EVENT_AREA_MENU:
        // Works the other way round from the state latch: the menu opens only while the rearm mark
        // is set, and opening uses the mark up. The seen mark is set in both cases.
        if (m_bMenuRearm != 0) {
            OpenMenu(pEvent);
            m_bMenuRearm = 0;
        }
        m_bSeenMenu = 1;
        return;
    default:
        return;
    }
}

// Undoes what OnBegin claimed. Types that hold no role and no effect slot, such as items and talk,
// fall through to the default.
void CEventCtrl::OnEnd(CEvent* pEvent)
{
    switch (pEvent->GetType()) {
    case EVENT_EFFECT:
        FreeEffectSlot(pEvent);
        pEvent->SetActive(false);
        pEvent->SetEffectOn(false);
        return;
    case EVENT_AREA_TUTORIAL:
        m_apRole[EVENT_ROLE_TUTORIAL] = nullptr;
        ClearStateFlag(EVENT_FLAG_TUTORIAL);
        return;
    case EVENT_AREA_ADV:
    case EVENT_AREA_DOCK:
        m_apRole[EVENT_ROLE_SCENE] = nullptr;
        ClearStateFlag(EVENT_FLAG_SCENE);
        return;
    case EVENT_AREA_WARP:
        FreeEffectSlot(pEvent);
        pEvent->SetEffectOn(false);
        m_apRole[EVENT_ROLE_WARP] = nullptr;
        ClearStateFlag(EVENT_FLAG_WARP);
        return;
    case EVENT_AREA_FLOOR:
        m_apRole[EVENT_ROLE_FLOOR] = nullptr;
        ClearStateFlag(EVENT_FLAG_FLOOR);
        return;
    case EVENT_AREA_STATE:
        FreeEffectSlot(pEvent);
        pEvent->SetEffectOn(false);
        m_apRole[EVENT_ROLE_STATE] = nullptr;
        return;
    case EVENT_AREA_MENU:
        m_apRole[EVENT_ROLE_MENU] = nullptr;
        // The end clause keeps holding once its time is up, menu or not:
        // only a menu that is open gives back the mode it took, or the end
        // would overrule whoever set the mode since (an intro, a pause).
        if (TestStateFlag(EVENT_FLAG_MENU)) {
            ClearStateFlag(EVENT_FLAG_MENU);
            Stage().SetPadBrainMode(m_iSavedPadMode);
        }
        return;
    default:
        return;
    }
}

// Passes this controller along as the scenes' events handle, which EventCtrlOf turns back into a
// CEventCtrl.
void CEventCtrl::StepEnemyScenes()
{
    Stage().UpdateScenes(this);
}

// Judges the mission by its kind into two local results and turns them into state flags at the
// end. The flags are only ever set here, so a mission once complete stays so even if a later call
// finds its condition no longer true.
void CEventCtrl::EvaluateMission()
{
    CEventStageLinks& stage = Stage();
    EventMission read;
    if (m_pMissionSource == nullptr) {
        ReadCurrentMission(&read);
    }
    const EventMission& m = m_pMissionSource != nullptr ? *m_pMissionSource : read;
    // The count is limited again because a mission from SetMissionSource has not passed through
    // ReadCurrentMission.
    const s32 n = m.iCount < 0 ? 0 : (m.iCount > EVENT_MISSION_TARGETS ? EVENT_MISSION_TARGETS : m.iCount);
    bool bComplete = false;
    bool bFailed = false;
    switch (m.iKind) {
    case 1: {
        // n stands for "none unmet". With 3 and 5 required and 3 and 2 defeated, the result is 1:
        // the display names target 1 and the mission goes on. With both met it stays 2, equal to
        // n, and the mission is complete.
        s32 iFirstUnmet = n;
        for (s32 i = 0; i < n; ++i) {
            if (GetDefeatCount(m.auKey[i]) < m.aiRequired[i]) {
                iFirstUnmet = i;
                break;
            }
        }
        // With every target met there is no target left to name: the
        // display keeps the last one rather than announce one past the end.
        if (iFirstUnmet < n) {
            stage.SetMissionIndex(iFirstUnmet);
        }
        bComplete = iFirstUnmet == n;
        break;
    }
    case 2: {
        // With 10 required and a party counter of 7 the display shows 3. A counter of 12 gives -2,
        // which completes the mission and is shown as 0.
        s32 iRemaining = m.aiRequired[0] - stage.GetPartyCounter();
        if (iRemaining < 1) {
            bComplete = true;
            iRemaining = 0;
        }
        stage.SetRemainingCount(iRemaining);
        break;
    }
    case 3: {
        bComplete = true;
        s32 iFirstUnmetCount = -1;
        for (s32 i = 0; i < n; ++i) {
            const s32 c = m.aiCounter[i];
            if (c < 0 || c >= EVENT_PICK_COUNTERS) {
                continue;  // no counter of that index
            }
            if (m_aiPick[c] < m.aiRequired[i]) {
                // bComplete is still true only at the first unmet target, so only that target's
                // count is kept.
                if (bComplete) {
                    iFirstUnmetCount = m_aiPick[c];
                }
                bComplete = false;
            }
        }
        // With 5 required and 3 picked up the gift is due. When every target is met the value
        // stays -1 and there is no gift; a target that needs just 3 is already met at 3 and does
        // not cause one either.
        if (iFirstUnmetCount == kGaugeGiftCount) {
            for (s32 s = 0; s < stage.GetPartySlotCount(); ++s) {
                // Form 0 speaks for the whole slot: its flag decides, and a slot without it is
                // skipped. Both forms are then flagged and filled, so changing form does not bring
                // a second gift.
                CCharacter* pForm0 = stage.GetPartyFormCharacter(s, 0);
                if (pForm0 == nullptr || pForm0->TestCharaFlag(kGaugeGiftFlag)) {
                    continue;
                }
                for (s32 f = 0; f < 2; ++f) {
                    CCharacter* pChara = stage.GetPartyFormCharacter(s, f);
                    if (pChara != nullptr) {
                        pChara->SetCharaFlag(kGaugeGiftFlag);
                        pChara->AddGauge(kGaugeGift);
                    }
                }
                // The state log names the gift (the road looks for it).
                char szLine[64];
                std::snprintf(szLine, sizeof(szLine), "gauge gift slot %d gauge %.0f", static_cast<int>(s),
                              static_cast<double>(pForm0->GetPercentGauge()));
                plat::LogStateEvent(szLine);
            }
        }
        break;
    }
    case 4: {
        CCharacter* pLeader = stage.GetLeaderCharacter();
        const CEvent* pGoal = FindEvent(EVENT_AREA_GOAL, -1);
        // Completes while the leader stands inside the goal area; without a leader or a goal event
        // it cannot.
        bComplete = pLeader != nullptr && pGoal != nullptr && IsPointInArea(pLeader->GetPosition(), pGoal->GetCorners());
        break;
    }
    case 5:
        bComplete = true;
        for (s32 i = 0; i < n; ++i) {
            bComplete = bComplete && IsTargetMarked(m.auKey[i]);
        }
        break;
    case 6:
        bComplete = stage.GetComboHits() >= m.aiRequired[0];
        break;
    case 7: {
        s32 iTotal = 0;
        bool bAllMet = true;
        for (s32 i = 0; i < n; ++i) {
            const s32 c = GetDefeatCount(m.auKey[i]);
            iTotal += c;
            bAllMet = bAllMet && c >= m.aiRequired[i];
        }
        // The clock does not start until one of the mission's targets has been defeated.
        if (iTotal == 0) {
            break;
        }
        // The call that first sees a defeat sets the clock to 0; later calls add the scaled frame
        // step, so slowed time also slows the limit.
        if (m_bMissionStarted == 0) {
            m_bMissionStarted = 1;
            m_fMissionTimer = 0.0f;
        } else {
            m_fMissionTimer += GetScaledFrameStep();
        }
        // The limit itself is too late: all targets met at 89.9 seconds completes the mission, at
        // 90.0 it fails.
        if (bAllMet && m_fMissionTimer < EVENT_CHAIN_MISSION_TIME) {
            bComplete = true;
        } else if (m_fMissionTimer >= EVENT_CHAIN_MISSION_TIME) {
            bFailed = true;
        }
        break;
    }
    case 9:
        bComplete = true;
        for (s32 i = 0; i < n; ++i) {
            // For this kind the required number is a scene group's number, not an amount.
            bComplete = bComplete && stage.IsSceneGroupCleared(m.aiRequired[i]);
        }
        break;
    default:
        // Any other kind means clearing the stage. At least one scene must exist, or a stage
        // without scenes and enemies would be complete at once.
        bComplete = stage.CountLivingEnemies() == 0 && stage.AreAllScenesCleared() && stage.GetSceneCount() > 0;
        stage.SetRemainingCount(0);
        break;
    }
    if (bComplete) {
        SetStateFlag(EVENT_FLAG_MISSION_COMPLETE);
    }
    // Completion outranks failure. In kind 7 the clock runs on after success, so a mission
    // completed at 60 seconds still reports failure from 90 on, and this test discards it.
    if (bFailed && !TestStateFlag(EVENT_FLAG_MISSION_COMPLETE)) {
        SetStateFlag(EVENT_FLAG_MISSION_FAILED);
    }
}

// Entries fill from the front and key 0 marks a free one, so the first free entry ends the search.
// With bClaim it is taken for the key. Once all 64 are in use a new key gets -1, and its defeats
// and marks are dropped.
s32 CEventCtrl::FindTally(u32 uKey, bool bClaim)
{
    for (s32 i = 0; i < EVENT_DEFEAT_ENTRIES; ++i) {
        if (m_aTally[i].uKey == uKey) {
            return i;
        }
        if (m_aTally[i].uKey == 0) {
            if (!bClaim) {
                return -1;
            }
            m_aTally[i].uKey = uKey;
            return i;
        }
    }
    return -1;
}

void CEventCtrl::CountDefeat(u32 uKey)
{
    const s32 i = FindTally(uKey, true);
    if (i >= 0 && m_aTally[i].iCount < EVENT_TALLY_CAP) {
        ++m_aTally[i].iCount;
    }
}

// Shares the entry CountDefeat uses for the same key. Marking alone leaves the defeat count at 0.
void CEventCtrl::MarkTarget(u32 uKey)
{
    const s32 i = FindTally(uKey, true);
    if (i >= 0) {
        m_aTally[i].bMarked = 1;
    }
}

void CEventCtrl::CountItemPick(s32 iIndex)
{
    // Indexes outside the three counters name no counter.
    if (iIndex >= 0 && iIndex < EVENT_PICK_COUNTERS && m_aiPick[iIndex] < EVENT_TALLY_CAP) {
        ++m_aiPick[iIndex];
    }
}

s32 CEventCtrl::GetDefeatCount(u32 uKey) const
{
    for (const Tally& t : m_aTally) {
        // Free entries hold key 0, so a key of 0 must not match one.
        if (t.uKey == uKey && uKey != 0) {
            return t.iCount;
        }
    }
    return 0;
}

bool CEventCtrl::IsTargetMarked(u32 uKey) const
{
    for (const Tally& t : m_aTally) {
        if (t.uKey == uKey && uKey != 0) {
            return t.bMarked != 0;
        }
    }
    return false;
}

s32 CEventCtrl::GetItemCount(s32 iIndex) const
{
    return iIndex >= 0 && iIndex < EVENT_PICK_COUNTERS ? m_aiPick[iIndex] : 0;
}

// A position whose area contains the point wins at once, even if another lies nearer. Otherwise
// the nearest one is taken. Numbers without an event are skipped.
bool CEventCtrl::FindCosBreakPos(const Vector4& point, Vector4* pPos, Vector4* pRot) const
{
    f32 fBest = FLT_MAX;
    Vector4 bestPos, bestRot;
    for (s32 s = 0; s < m_nCosBreak; ++s) {
        CEvent* pEvent = FindEvent(EVENT_COS_BREAK_POS, s);
        if (pEvent == nullptr) {
            continue;
        }
        const Vector4* c = pEvent->GetCorners();
        // If corners 0 and 1 coincide the event has no usable area and competes by distance alone.
        const bool bDistinct = c[0].x != c[1].x || c[0].y != c[1].y || c[0].z != c[1].z;
        if (bDistinct && IsPointInArea(&point, c)) {
            *pPos = *pEvent->GetPosition();
            *pRot = *pEvent->GetRotation();
            return true;
        }
        const Vector4& p = *pEvent->GetPosition();
        const f32 dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        // Squared distances order the same way as real ones, so no root is needed: an offset of
        // (3, 0, 4) gives 25 and beats (0, 6, 0) with 36.
        const f32 d = dx * dx + dy * dy + dz * dz;
        if (d < fBest) {
            fBest = d;
            bestPos = p;
            bestRot = *pEvent->GetRotation();
        }
    }
    *pPos = bestPos;
    *pRot = bestRot;
    return m_nCosBreak > 0;
}
