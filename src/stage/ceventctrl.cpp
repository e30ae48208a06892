/*
 * Loads a stage's events, tests their clauses and starts their actions. ReadEvents builds the
 * events in one memory pool from two sources, and the searches walk them in load order.
 * UpdateEvents lets a raised mode flag stop the frame early; otherwise it runs the ends, gathers
 * the events whose clauses hold and begins them sorted by type. Restart clears the runtime state
 * but keeps the loaded events. Release must end the events before it frees the pool they live in.
 */
#include "stage/ceventctrl.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "chara/ccharacter.h"
#include "data/flag_store.h"
#include "stage/cfieldctrl.h"
#include "stage/event_links.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cvsync.h"
#include "system/pad_input.h"

namespace {

// The least bytes of a record: an empty name and nine floats.
constexpr size_t kMinRecordBytes = 1 + 9 * sizeof(f32);

// Rounds up to 16: 17 gives 32, 32 stays.
size_t Round16(size_t n)
{
    return (n + 15) & ~static_cast<size_t>(15);
}

// The count at the head of a source and the offset of its records; the
// count is kept to what the bytes behind it could hold.
u32 ReadSourceCount(const ByteView& v, bool bVersionTag, size_t* puRecords)
{
    *puRecords = 0;
    if (v.Empty()) {
        return 0;
    }
    size_t uOffset = 0;
    // The field data may begin with the text "Ver." and a number, both skipped; without them the
    // count is read from the start.
    if (bVersionTag) {
        char sz[EVENT_STRING_MAX + 1];
        size_t uAt = 0;
        if (ReadEventText(v, &uAt, sz, sizeof(sz)) && std::strcmp(sz, "Ver.") == 0) {
            uOffset = uAt + sizeof(s32);
        }
    }
    u32 uCount = 0;
    if (!v.Read(uOffset, &uCount)) {
        return 0;
    }
    uOffset += sizeof(u32);
    // A record takes at least 37 bytes, so 100 bytes behind the count hold two at most, and a
    // damaged count can't inflate the allocation.
    const size_t uMost = (v.Size() - uOffset) / kMinRecordBytes;
    *puRecords = uOffset;
    return uCount > uMost ? static_cast<u32>(uMost) : uCount;
}

}  // namespace

CEventCtrl::CEventCtrl()
{
    ClearFields();
}

// The events live in the pool, which Release frees; the destructor runs at
// program exit after the pools are gone and touches nothing.
CEventCtrl::~CEventCtrl() = default;

void CEventCtrl::ClearFields()
{
    m_links = EventCtrlLinks();
    m_pszPool = EVENT_POOL_NAME;
    m_pEvents = nullptr;
    m_nEvents = 0;
    m_ppList = nullptr;
    m_iStartNumber = -1;
    m_nCosBreak = 0;
    for (CEvent*& p : m_apRole) {
        p = nullptr;
    }
    m_uStateFlags = 0;
    m_bStateLatch = 0;
    m_bMenuRearm = 0;
    m_bSeenMission = m_bSeenState = m_bSeenMenu = 0;
    m_iSavedPadMode = 0;
    for (s32& h : m_aiEffectSlot) {
        h = -1;
    }
    for (s32& n : m_aiPick) {
        n = 0;
    }
    std::memset(m_aTally, 0, sizeof(m_aTally));
    m_fMissionTimer = 0.0f;
    m_bMissionStarted = 0;
    m_pMissionSource = nullptr;
}

void CEventCtrl::Init(s32 nCapacity, CCast** pArray, s32 nIgnored)
{
    (void)nCapacity, (void)pArray, (void)nIgnored;
    // The events of an earlier stage went with their pool: forget them.
    CCasts::Release();
    ClearFields();
}

// Falls back to default links, so the other methods use the result without a null test.
CEventStageLinks& CEventCtrl::Stage() const
{
    return m_links.pStage != nullptr ? *m_links.pStage : GetDefaultEventStageLinks();
}

void CEventCtrl::ReleaseEvents()
{
    for (s32 i = 0; i < m_nEvents; ++i) {
        m_pEvents[i].Release();
        // The events were built by placement new, so their destructors are called by hand; the
        // memory stays with the pool.
        m_pEvents[i].~CEvent();
    }
    m_pEvents = nullptr;
    m_nEvents = 0;
    m_ppList = nullptr;
    CCasts::Release();
}

void CEventCtrl::Release()
{
    // Read before the two calls below, which clear m_pEvents and set the pool name back to the
    // default.
    const bool bHadPool = m_pEvents != nullptr;
    char szPool[32];
    std::strncpy(szPool, m_pszPool, sizeof(szPool) - 1);
    szPool[sizeof(szPool) - 1] = '\0';
    ReleaseEvents();
    ClearFields();
    if (bHadPool) {
        GetGameMem()->FreePool(szPool);
    }
}

void CEventCtrl::Load(const EventCtrlLinks& links, s32 iFloor)
{
    m_links = links;
    if (iFloor < 0) {
        iFloor = links.iStageFloor;
    }
    ByteView fieldData;
    if (!links.eventBlock.Empty() && links.pField != nullptr) {
        s32 iSize = 0;
        void* pData = CatFindData(links.pField->GetFieldPack(), "data", 0, &iSize);
        if (pData != nullptr && iSize > 0) {
            fieldData = ByteView(pData, static_cast<size_t>(iSize));
        }
    }
    ReadEvents(links.eventBlock, fieldData, links.pszPool != nullptr ? links.pszPool : EVENT_POOL_NAME, iFloor);
    // -1 matches any number, so GetStartPos takes the first start event until a number is set.
    m_iStartNumber = -1;
}

// Counts first, takes one area for the list, the cast array and the events, then builds the events
// in it. On a failure before the build the controller is left with none.
void CEventCtrl::ReadEvents(ByteView block, ByteView fieldData, const char* pszPool, s32 iFloor)
{
    ReleaseEvents();
    m_pszPool = pszPool != nullptr ? pszPool : EVENT_POOL_NAME;
    m_nCosBreak = 0;
    if (block.Empty()) {
        return;  // without the stage's block the field's entry is not read either
    }
    // The stage's block comes first, so its events win over the field's in searches that return
    // the first match.
    const ByteView aSource[2] = {block, fieldData};
    size_t auAt[2] = {0, 0};
    const u32 auCount[2] = {ReadSourceCount(block, false, &auAt[0]), ReadSourceCount(fieldData, true, &auAt[1])};
    const size_t n = static_cast<size_t>(auCount[0]) + auCount[1];
    if (n == 0) {
        return;
    }
    const size_t uEvents = Round16(n * sizeof(CEvent));
    const size_t uList = Round16(n * sizeof(CEvent*));
    // An area past what a pool can give is refused whole: no events.
    constexpr size_t kMostEvents = 0x100000;
    if (n > kMostEvents) {
        return;
    }
    const size_t uArray = static_cast<size_t>(CalcArraySize(static_cast<s32>(n)));
    GetGameMem()->AllocDataArea(m_pszPool, static_cast<s32>(uEvents + uList + Round16(uArray) + 64), 16);
    GameMemPool* pPool = GetGameMem()->GetPool(m_pszPool);
    void* pList = GameMemAlloc(pPool, static_cast<s32>(uList), MEM_KIND_DATA, "EventList");
    void* pArray = GameMemAlloc(pPool, static_cast<s32>(Round16(uArray)), MEM_KIND_DATA, "EventCasts");
    void* pEvents = GameMemAlloc(pPool, static_cast<s32>(uEvents), MEM_KIND_DATA, "Events");
    // The members are set only after this test, so a failed allocation leaves no pointer into the
    // freed pool.
    if (pList == nullptr || pArray == nullptr || pEvents == nullptr) {
        GetGameMem()->FreePool(m_pszPool);
        return;
    }
    m_ppList = static_cast<CEvent**>(pList);
    CCasts::Init(static_cast<s32>(n), static_cast<CCast**>(pArray));
    m_pEvents = static_cast<CEvent*>(pEvents);

    EventDef def;
    for (s32 s = 0; s < 2; ++s) {
        for (u32 i = 0; i < auCount[s]; ++i) {
            if (!ReadEventRecord(aSource[s], &auAt[s], &def, iFloor)) {
                break;  // damaged: the rest of this source is not read
            }
            // m_nEvents rises only after an event is built, so the array has no gaps when a source
            // breaks off, and ReleaseEvents destroys just the built ones.
            CEvent* pEvent = new (&m_pEvents[m_nEvents]) CEvent();
            // Owner, Reset, Setup in this order: Reset keeps the owner but wipes what Setup fills.
            pEvent->SetOwner(this);
            pEvent->Reset();
            pEvent->Setup(def);
            Add(pEvent);
            ++m_nEvents;
            if (pEvent->GetType() == EVENT_COS_BREAK_POS) {
                ++m_nCosBreak;
            }
        }
    }
}

void CEventCtrl::Start()
{
    StartStateEffects();
    ClearStateFlag(EVENT_FLAG_MISSION_COMPLETE);
    ClearStateFlag(EVENT_FLAG_MISSION_FAILED);
}

void CEventCtrl::Restart()
{
    for (s32 i = 0; i < m_nEvents; ++i) {
        m_pEvents[i].ClearRuntime();
    }
    for (s32& h : m_aiEffectSlot) {
        // Stop the effect while its handle is known; the slot is then emptied before
        // StartStateEffects runs below.
        if (h >= 0) {
            Stage().StopEffect(h, true);
        }
        h = -1;
    }
    m_bStateLatch = 0;
    m_bMenuRearm = 0;
    m_bSeenMission = m_bSeenState = m_bSeenMenu = 0;
    for (CEvent*& p : m_apRole) {
        p = nullptr;
    }
    // The listed bits alone are cleared; EVENT_FLAG_SCENES_MAY_START, for one, keeps its state.
    for (s32 b : {EVENT_FLAG_TUTORIAL, EVENT_FLAG_SCENE, EVENT_FLAG_WARP, EVENT_FLAG_FLOOR, EVENT_FLAG_STATE,
                  EVENT_FLAG_MENU, EVENT_FLAG_MISSION_COMPLETE, EVENT_FLAG_MISSION_FAILED}) {
        ClearStateFlag(b);
    }
    StartStateEffects();
    for (s32& n : m_aiPick) {
        n = 0;
    }
    std::memset(m_aTally, 0, sizeof(m_aTally));
    m_fMissionTimer = 0.0f;
    m_bMissionStarted = 0;
}

void CEventCtrl::CalcAll()
{
    for (s32 i = 0; i < m_nEvents; ++i) {
        m_pEvents[i].Calc();
    }
}

// Returns the number of a raised mode flag, or else what CheckSceneStart gives, or 0 if scenes may
// not start. Without a leader the point is null, and box tests then fail.
s32 CEventCtrl::UpdateEvents(f32 fStep)
{
    (void)fStep;
    CCharacter* pLeader = Stage().GetLeaderCharacter();
    const Vector4* pPoint = pLeader != nullptr ? pLeader->GetPosition() : nullptr;

    EvaluateMission();
    StepEnemyScenes();
    // A raised flag ends the frame here, after the mission and the enemy scenes have been stepped.
    // The clause tests below are then skipped, along with the time they add to end timers.
    for (s32 b = EVENT_FLAG_TUTORIAL; b <= EVENT_FLAG_FLOOR; ++b) {
        if (TestStateFlag(b)) {
            return b;
        }
    }

    for (s32 i = 0; i < m_nEvents; ++i) {
        CEvent* pEvent = &m_pEvents[i];
        // Ends come before begins, so an event that its end action frees can start again in the
        // same frame.
        if (pEvent->HasEnd() && pEvent->TestEnd(pPoint, this) == 1) {
            OnEnd(pEvent);
        }
    }
    Stage().CheckSceneEnd(pPoint);
    Stage().CheckObjectEnd();

    s32 nList = 0;
    for (s32 i = 0; i < m_nEvents; ++i) {
        CEvent* pEvent = &m_pEvents[i];
        // Gather first and begin later, so that one event's begin action can't change the tests of
        // the next. The list has a place for every event, so it can't overflow.
        if (!pEvent->IsSpent() && !pEvent->IsTaken() && pEvent->HasFirst() && pEvent->Evaluate(pPoint, this) == 1) {
            m_ppList[nList++] = pEvent;
        }
    }
    // Lower types begin first; the stable sort keeps events of one type in load order.
    std::stable_sort(m_ppList, m_ppList + nList, [](const CEvent* a, const CEvent* b) {
        return static_cast<s16>(a->GetType()) < static_cast<s16>(b->GetType());
    });
    // Cleared before the begin actions and read after them, so the marks tell of this frame alone.
    m_bSeenMission = m_bSeenState = m_bSeenMenu = 0;
    for (s32 i = 0; i < nList; ++i) {
        OnBegin(m_ppList[i]);
    }

    if (m_bSeenMenu == 0 && !TestStateFlag(EVENT_FLAG_MENU)) {
        m_bMenuRearm = 1;
    }
    // The state flag drops in the first frame whose begin actions leave the mark unset, and the
    // latch is cleared with it.
    if (m_bSeenState == 0 && TestStateFlag(EVENT_FLAG_STATE)) {
        m_bStateLatch = 0;
        ClearStateFlag(EVENT_FLAG_STATE);
    }

    Stage().CheckObjectAppear();
    if (TestStateFlag(EVENT_FLAG_SCENES_MAY_START)) {
        return Stage().CheckSceneStart(pPoint);
    }
    return 0;
}

// One button of the mask is enough. A success also plays the decide sound, so clauses with an area
// test it first and ask for the button last.
bool CEventCtrl::ButtonRule(u32 uMask) const
{
    if ((GetButtonTrigger() & uMask) != 0) {
        Stage().PlayDecide();
        return true;
    }
    return false;
}

bool CEventCtrl::InAreaCheck(const Vector4* pPoint, s32 iNumber) const
{
    Vector4 aAreas[EVENT_AREA_COLLECT_MAX][4];
    const s32 n = CollectAreas(aAreas, EVENT_AREA_COLLECT_MAX, EVENT_AREA_CHECK, iNumber);
    for (s32 i = 0; i < n; ++i) {
        if (IsPointInArea(pPoint, aAreas[i])) {
            return true;
        }
    }
    return false;
}

// Gives 1 when the clause holds, 0 when it doesn't, and -1 when only the button press is lacking.
// CEvent::Evaluate treats 0 and -1 alike.
s32 CEventCtrl::TestCondition(const EventAreaClause& clause, const Vector4* pPoint)
{
    CEventStageLinks& stage = Stage();
    const u32 uMask = static_cast<u32>(clause.nButtonMask);
    switch (clause.nKind) {
    case AREA_IN:
        return IsPointInArea(pPoint, clause.avCorner) ? 1 : 0;
    case AREA_IN_CHECK:
        return InAreaCheck(pPoint, clause.nValue) ? 1 : 0;
    case AREA_DEFEATS:
        return stage.GetDefeatedCount() >= clause.nValue ? 1 : 0;
    case AREA_KEY_CLEARED:
        return stage.IsSceneKeyCleared(static_cast<u32>(clause.nValue)) ? 1 : 0;
    case AREA_GROUP_CLEARED:
        return stage.IsSceneGroupCleared(clause.nValue) ? 1 : 0;
    case AREA_FLAG_SET:
    case AREA_FLAG_SET2:
        return GetFlag(clause.szFlagName) ? 1 : 0;
    case AREA_ALWAYS:
        return 1;
    case AREA_IN_BUTTON:
        if (!IsPointInArea(pPoint, clause.avCorner)) {
            return 0;
        }
        return ButtonRule(uMask) ? 1 : -1;
    case AREA_CHECK_BUTTON:
        if (!InAreaCheck(pPoint, clause.nValue)) {
            return 0;
        }
        return ButtonRule(uMask) ? 1 : -1;
    case AREA_BUTTON:
        return ButtonRule(uMask) ? 1 : -1;
    case AREA_KEY_ALIVE:
        return stage.IsSceneKeyAlive(static_cast<u32>(clause.nValue)) ? 1 : 0;
    case AREA_GROUP_ALIVE:
        return stage.IsSceneGroupAlive(clause.nValue) ? 1 : 0;
    case AREA_PARTY_DOWN:
        return stage.IsPartyDown() ? 1 : 0;
    case AREA_FLAG_CLEAR:
        return GetFlag(clause.szFlagName) ? 0 : 1;
    case AREA_IN_FLAG_SET:
        return IsPointInArea(pPoint, clause.avCorner) && GetFlag(clause.szFlagName) ? 1 : 0;
    case AREA_IN_FLAG_CLEAR:
        return IsPointInArea(pPoint, clause.avCorner) && !GetFlag(clause.szFlagName) ? 1 : 0;
    default:
        return 0;
    }
}

s32 CEventCtrl::TestTimerCondition(EventTimerClause& clause, const Vector4* pPoint)
{
    CEventStageLinks& stage = Stage();
    switch (clause.nKind) {
    case 0:
        // Counts elapsed frames against seconds times the frame rate: a value of 3 at 60 frames
        // per second holds from 180 on. The running count is why the clause isn't const.
        clause.fTimer += GetElapsedFrames();
        return clause.fTimer >= static_cast<f32>(clause.nValue) * GetFrameRateF() ? 1 : 0;
    case 1:
        return InAreaCheck(pPoint, clause.nValue) ? 1 : 0;
    case 2:
        return stage.GetDefeatedCount() >= clause.nValue ? 1 : 0;
    case 3:
        return stage.IsSceneKeyCleared(static_cast<u32>(clause.nValue)) ? 1 : 0;
    case 4:
        return stage.IsSceneGroupCleared(clause.nValue) ? 1 : 0;
    case 5:
    case 6:
        return GetFlag(clause.szFlagName) ? 1 : 0;
    case 7:
        return GetFlag(clause.szFlagName) ? 0 : 1;
    case 8:
        return stage.IsSceneKeyAlive(static_cast<u32>(clause.nValue)) ? 1 : 0;
    case 9:
        return stage.IsSceneGroupAlive(clause.nValue) ? 1 : 0;
    default:
        return 0;
    }
}

// Stops at the smaller of iMax and EVENT_AREA_COLLECT_MAX; areas past that are left out.
s32 CEventCtrl::CollectAreas(Vector4 (*pOut)[4], s32 iMax, s32 iType, s32 iNumber) const
{
    s32 n = 0;
    for (s32 i = 0; i < m_nEvents && n < iMax && n < EVENT_AREA_COLLECT_MAX; ++i) {
        const CEvent& e = m_pEvents[i];
        if (e.GetType() == iType && (iNumber == -1 || e.GetNumber() == iNumber)) {
            for (s32 c = 0; c < 4; ++c) {
                pOut[n][c] = e.GetCorners()[c];
            }
            ++n;
        }
    }
    return n;
}

// The first match in load order wins, and -1 accepts any number.
CEvent* CEventCtrl::FindEvent(s32 iType, s32 iNumber) const
{
    for (s32 i = 0; i < m_nEvents; ++i) {
        CEvent* pEvent = &m_pEvents[i];
        if (pEvent->GetType() == iType && (iNumber == -1 || pEvent->GetNumber() == iNumber)) {
            return pEvent;
        }
    }
    return nullptr;
}

bool CEventCtrl::GetEventArea(Vector4* pOut, s32 iType, s32 iNumber) const
{
    const CEvent* pEvent = FindEvent(iType, iNumber);
    if (pEvent == nullptr) {
        return false;
    }
    for (s32 c = 0; c < 4; ++c) {
        pOut[c] = pEvent->GetCorners()[c];
    }
    return true;
}

bool CEventCtrl::FindEventPos(Vector4* pPos, Vector4* pRot, s32 iType, s32 iNumber) const
{
    CEvent* pEvent = FindEvent(iType, iNumber);
    if (pEvent == nullptr) {
        return false;
    }
    if (pPos != nullptr) {
        *pPos = *pEvent->GetPosition();
    }
    if (pRot != nullptr) {
        *pRot = *pEvent->GetRotation();
    }
    return true;
}

bool CEventCtrl::GetStartPos(Vector4* pPos, Vector4* pRot) const
{
    return FindEventPos(pPos, pRot, EVENT_START, m_iStartNumber);
}

// Takes the first nonzero key in load order; 0 means that no event has one.
s32 CEventCtrl::GetBossEventKey() const
{
    for (s32 i = 0; i < m_nEvents; ++i) {
        if (m_pEvents[i].GetBossKey() != 0) {
            return m_pEvents[i].GetBossKey();
        }
    }
    return 0;
}

void CEventCtrl::SetStateFlag(s32 iBit)
{
    // A shift by 32 or more is undefined, so numbers outside the word are ignored.
    if (iBit >= 0 && iBit < 32) {
        m_uStateFlags |= 1u << iBit;
    }
}

void CEventCtrl::ClearStateFlag(s32 iBit)
{
    if (iBit >= 0 && iBit < 32) {
        m_uStateFlags &= ~(1u << iBit);
    }
}

CEvent* CEventCtrl::GetRoleEvent(s32 iSlot) const
{
    return iSlot >= 0 && iSlot < EVENT_ROLE_SLOTS ? m_apRole[iSlot] : nullptr;
}

void CEventCtrl::SetRoleEvent(s32 iSlot, CEvent* pEvent)
{
    if (iSlot >= 0 && iSlot < EVENT_ROLE_SLOTS) {
        m_apRole[iSlot] = pEvent;
    }
}

// Pointer and flag go together: with the flag down, UpdateEvents no longer stops at the tutorial
// bit and can test the events again.
void CEventCtrl::EndTutorial()
{
    m_apRole[EVENT_ROLE_TUTORIAL] = nullptr;
    ClearStateFlag(EVENT_FLAG_TUTORIAL);
}
