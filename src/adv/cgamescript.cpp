/*
 * Keeps script requests and asset lists in fixed arrays, where bUsed marks a taken entry and small
 * templates count, clear, sort, search and shift them. An add takes the first free entry and does
 * nothing when there is none. The timed lists also stay packed at the front in ascending trigger
 * order, because each add sorts and each removal shifts the rest down; SortTimed and FindDue stop
 * at the first unused entry and depend on that. Sound records are found by cue name instead.
 * ClearRequests returns the requests to idle but leaves the asset and timed lists alone.
 */
#include "adv/cgamescript.h"

#include <cstring>

namespace {

template <class T, s32 N>
s32 CountUsed(const T (&list)[N])
{
    s32 n = 0;
    for (const T& e : list) n += e.bUsed != 0 ? 1 : 0;
    return n;
}

template <class T, s32 N>
void ClearUsed(T (&list)[N])
{
    for (T& e : list) e.bUsed = 0;
}

// Each used entry bubbles behind the later entries whose trigger is below
// its own: one entry added to a sorted list lands behind its equals.
template <class T, s32 N>
void SortTimed(T (&list)[N])
{
    // The new entry starts at the end and larger ones move back in turn: 5, 10, 20 with 7 added
    // becomes 5, 7, 20, 10 and then 5, 7, 10, 20. iKey stays the key of the entry being moved, and
    // p follows its place.
    for (s32 i = 0; i < N - 1; ++i) {
        if (list[i].bUsed == 0) continue;
        const s32 iKey = list[i].iTrigger;
        s32 p = i;
        for (s32 j = i + 1; j < N && list[j].bUsed != 0; ++j) {
            if (list[j].iTrigger < iKey) {
                const T t = list[p];
                list[p] = list[j];
                list[j] = t;
                p = j;
            }
        }
    }
}

// Gives the index of the due entry with the highest trigger, the later one among equals because of
// the >= test. Triggers 0, 30, 30, 60 at position 40 give index 2; a negative position makes every
// used entry due and gives 3. iBest can start at 0 because the add methods raise negative triggers
// to 0.
template <class T, s32 N>
s32 FindDue(const T (&list)[N], s32 iPosition)
{
    s32 iBest = 0, iFound = -1;
    for (s32 i = 0; i < N && list[i].bUsed != 0; ++i) {
        const bool bDue = iPosition < 0 || list[i].iTrigger <= iPosition;
        if (bDue && list[i].iTrigger >= iBest) {
            iBest = list[i].iTrigger;
            iFound = i;
        }
    }
    return iFound;
}

template <class T, s32 N>
void RemoveFront(T (&list)[N], s32 i)
{
    if (i < 0) return;
    if (i >= N - 1) {
        ClearUsed(list);
        return;
    }
    // With 8 entries and i at 2, five are kept: entries 3 to 7 move to 0 to 4, and 5 to 7 are
    // zeroed, which also marks them unused. Copying upwards is needed because source and target
    // overlap.
    const s32 iKept = N - 1 - i;
    for (s32 j = 0; j < iKept; ++j) list[j] = list[i + 1 + j];
    for (s32 j = iKept; j < N; ++j) std::memset(static_cast<void*>(&list[j]), 0, sizeof(T));
}

template <class T, s32 N>
T* FreeEntry(T (&list)[N])
{
    for (T& e : list) {
        if (e.bUsed == 0) return &e;
    }
    return nullptr;
}

// Shared by the expression, base pose and effect lists. As the list is packed, the first free
// entry lies right behind the used ones, so SortTimed has one newcomer to place.
void AddTimedChange(TimedCharaChange (&list)[SCRIPT_REQUESTS], s32 iValue, s32 iTrigger, s32 iRow, s32 iId)
{
    if (iValue < 0) return;
    TimedCharaChange* e = FreeEntry(list);
    if (e == nullptr) return;
    *e = TimedCharaChange{iRow, iId, iValue, iTrigger < 0 ? 0 : iTrigger, 1};
    SortTimed(list);
}

template <s32 N>
s32 FindSound(const SoundRequest (&list)[N], const char* pszCue)
{
    // Without a cue the search is for a record whose name is empty, which is how a caller gets a
    // free one.
    const bool bAny = pszCue == nullptr || pszCue[0] == 0;
    for (s32 i = 0; i < N; ++i) {
        const bool bEmpty = list[i].szCue[0] == 0;
        if (bAny ? bEmpty : std::strncmp(list[i].szCue, pszCue, SCRIPT_CUE_NAME) == 0) return i;
    }
    return -1;
}

template <s32 N>
s32 CountPending(const SoundRequest (&list)[N])
{
    s32 n = 0;
    for (const SoundRequest& r : list) n += r.bPending != 0 ? 1 : 0;
    return n;
}

// The whole list is searched for the id before a free entry is taken, so an id is held only once.
// The entry also stores its own index.
void AddKey(AssetKey* pList, s32 iCount, s32 iId)
{
    for (s32 j = 0; j < iCount; ++j) {
        if (pList[j].bUsed != 0 && pList[j].iId == iId) return;
    }
    for (s32 j = 0; j < iCount; ++j) {
        if (pList[j].bUsed == 0) {
            pList[j] = AssetKey{j, iId, 1};
            return;
        }
    }
}

}  // namespace

// iHandle is not reset, so a handle outlives ClearRequests; the constructor therefore sets it to
// -1 itself.
void SoundRequest::ResetRequest()
{
    std::memset(szCue, 0, sizeof(szCue));
    iSpare = 0;
    iFadeFrames = 0;
    iVolume = 100;
    iMode = -1;
    iLoop = 1;
    bPending = 0;
}

CGameScript::CGameScript()
    : szMessage{}, nMessageLen(0), afMessageColour{1.0f, 1.0f, 1.0f}, anVoiceLip{-1, -1}, nVoiceNo(-1),
      szSpeaker{}, szVoiceCue{}, nLineId(-1), bLineReady(0), bCloseMsgReq(0), nLineIdEnd(-1), nBgId(-1), nBgKind(0),
      afBgColour{}, bBgReq(0), nBgNameIcon(-1), szBgName{}, bBgNameReq(0), bHideBgNameReq(0), bChapterReq(0),
      nChapterNo(0), bLiveReq(0), nLivePicture(-1), nLiveCmd(-1), bCloseAllReq(0), aCharaAsset{}, aMobAsset{},
      aBgAsset{}, aCharaReq{}, aMobReq{}, aTimedPose{}, aTimedExpr{}, aTimedBasePose{}, aTimedEffect{}, bEndingReq(0),
      cShakeReq{}, cZoomReq{}, bJumpReq(0), nNameVisReq(-1), nCharRefreshReq(-1), nPauseReq(-1), cScriptFade(), bScanning(0)
{
    szCurLabel[0] = 0;
    cScript.Init();
    nCurLabelNo = -1;
    bRecordRead = 0;
    nReadTable = -1;
    pLabelList = nullptr;
    for (const CCsvTable*& p : apTable) p = nullptr;
    nScenarioKind = -1;
    nWaitFrames = -1;
    for (s32 i = 0; i < SCRIPT_LEVELS; ++i) {
        anHandle[i] = -1;
        anPos[i] = -1;
    }
    nDepth = -1;
    nBlockDepth = -1;
    nRefusedBlocks = 0;
    for (s32 i = 0; i < SCRIPT_BLOCK_SLOTS; ++i) ClearBlock(i);
    szArgText[0] = 0;
    nArgCount = 0;
    for (s32& s : anArgStart) s = 0;
    szKey[0] = 0;
    nCurCommand = ADV_CMD_NONE;
    for (u8& b : abCmdEnabled) b = 1;
    // The last switch is code 47 (48 - 1), which, like 39 and 40, has no command in AdvCommand.
    abCmdEnabled[ADV_CMD_UNUSED_A] = abCmdEnabled[ADV_CMD_UNUSED_B] = abCmdEnabled[SCRIPT_COMMAND_CODES - 1] = 0;
    for (SoundRequest& r : aBgmReq) r.iHandle = -1;
    for (SoundRequest& r : aSeReq) r.iHandle = -1;
    for (SoundRequest& r : aVoiceReq) r.iHandle = -1;
    ClearRequests();
}

// Row and pose together form the key, so one character row can take several entries with different
// poses. iId is stored but not compared.
void CGameScript::AddCharaAsset(s32 iRow, s32 iId, s32 iPose)
{
    for (const CharaAsset& a : aCharaAsset) {
        if (a.bUsed != 0 && a.iRow == iRow && a.iPose == iPose) return;
    }
    for (s32 j = 0; j < SCRIPT_CHARA_ASSETS; ++j) {
        if (aCharaAsset[j].bUsed == 0) {
            aCharaAsset[j] = CharaAsset{j, iRow, iId, iPose, 1};
            return;
        }
    }
}

void CGameScript::AddMobAsset(s32 iId) { AddKey(aMobAsset, SCRIPT_MOB_ASSETS, iId); }

void CGameScript::AddBgAsset(s32 iId)
{
    if (iId >= 0) AddKey(aBgAsset, SCRIPT_BG_ASSETS, iId);
}

void CGameScript::ClearCharaAssets() { ClearUsed(aCharaAsset); }
void CGameScript::ClearMobAssets() { ClearUsed(aMobAsset); }
void CGameScript::ClearBgAssets() { ClearUsed(aBgAsset); }
s32 CGameScript::GetCharaAssetCount() const { return CountUsed(aCharaAsset); }
s32 CGameScript::GetMobAssetCount() const { return CountUsed(aMobAsset); }
s32 CGameScript::GetBgAssetCount() const { return CountUsed(aBgAsset); }

s32 CGameScript::FindFreeCharaRequest() const
{
    for (s32 i = 0; i < SCRIPT_REQUESTS; ++i) {
        if (aCharaReq[i].bUsed == 0) return i;
    }
    return -1;
}

s32 CGameScript::FindFreeMobRequest() const
{
    for (s32 i = 0; i < SCRIPT_REQUESTS; ++i) {
        if (aMobReq[i].bUsed == 0) return i;
    }
    return -1;
}

void CGameScript::ClearCharaRequests()
{
    for (adv_script::CharaRequest& r : aCharaReq) {
        // iId and iTransition are carried over the reset, so a cleared request still shows its
        // last values; bUsed alone tells whether it is taken.
        const s32 iId = r.iId;
        const s32 iTransition = r.iTransition;
        r = adv_script::CharaRequest{-1, iId, -1, -1, iTransition, 0, 0, -1, 0};
    }
}

void CGameScript::ClearMobRequests()
{
    for (MobRequest& r : aMobReq) r = MobRequest{-1, -1, 0, 0, -1, 0};
}

s32 CGameScript::GetCharaRequestCount() const { return CountUsed(aCharaReq); }
s32 CGameScript::GetMobRequestCount() const { return CountUsed(aMobReq); }

s32 CGameScript::FindBgmRequest(const char* pszCue) const { return FindSound(aBgmReq, pszCue); }
s32 CGameScript::FindSeRequest(const char* pszCue) const { return FindSound(aSeReq, pszCue); }
s32 CGameScript::FindVoiceRequest(const char* pszCue) const { return FindSound(aVoiceReq, pszCue); }
s32 CGameScript::GetBgmPendingCount() const { return CountPending(aBgmReq); }
s32 CGameScript::GetSePendingCount() const { return CountPending(aSeReq); }
s32 CGameScript::GetVoicePendingCount() const { return CountPending(aVoiceReq); }

void CGameScript::AddTimedPose(s32 iMotion, s32 iTrigger, s32 iRow, s32 iId, s32 iPose)
{
    if (iMotion < 0) return;
    // Follows the same rules as AddTimedChange, but the entry type differs because a motion also
    // carries its pose.
    TimedPose* e = FreeEntry(aTimedPose);
    if (e == nullptr) return;
    *e = TimedPose{iRow, iId, iMotion, iPose, iTrigger < 0 ? 0 : iTrigger, 1};
    SortTimed(aTimedPose);
}

void CGameScript::AddTimedExpr(s32 iValue, s32 iTrigger, s32 iRow, s32 iId)
{
    AddTimedChange(aTimedExpr, iValue, iTrigger, iRow, iId);
}
void CGameScript::AddTimedBasePose(s32 iValue, s32 iTrigger, s32 iRow, s32 iId)
{
    AddTimedChange(aTimedBasePose, iValue, iTrigger, iRow, iId);
}
void CGameScript::AddTimedEffect(s32 iValue, s32 iTrigger, s32 iRow, s32 iId)
{
    AddTimedChange(aTimedEffect, iValue, iTrigger, iRow, iId);
}

void CGameScript::SortTimedPoses() { SortTimed(aTimedPose); }
void CGameScript::SortTimedExprs() { SortTimed(aTimedExpr); }
void CGameScript::SortTimedBasePoses() { SortTimed(aTimedBasePose); }
void CGameScript::SortTimedEffects() { SortTimed(aTimedEffect); }
s32 CGameScript::FindDueTimedPose(s32 iPosition) const { return FindDue(aTimedPose, iPosition); }
s32 CGameScript::FindDueTimedExpr(s32 iPosition) const { return FindDue(aTimedExpr, iPosition); }
s32 CGameScript::FindDueTimedBasePose(s32 iPosition) const { return FindDue(aTimedBasePose, iPosition); }
s32 CGameScript::FindDueTimedEffect(s32 iPosition) const { return FindDue(aTimedEffect, iPosition); }
// Takes the index FindDueTimedPose returned, after the due entries have been applied; its -1 for
// nothing due can be passed on as it is and removes nothing. An add in between may shift the
// indices.
void CGameScript::RemoveTimedPoses(s32 i) { RemoveFront(aTimedPose, i); }
void CGameScript::RemoveTimedExprs(s32 i) { RemoveFront(aTimedExpr, i); }
void CGameScript::RemoveTimedBasePoses(s32 i) { RemoveFront(aTimedBasePose, i); }
void CGameScript::RemoveTimedEffects(s32 i) { RemoveFront(aTimedEffect, i); }

// Clears just the bUsed bytes. The old values stay behind them until an add overwrites the whole
// entry.
void CGameScript::ClearTimedLists()
{
    ClearUsed(aTimedPose);
    ClearUsed(aTimedExpr);
    ClearUsed(aTimedBasePose);
    ClearUsed(aTimedEffect);
}

s32 CGameScript::GetTimedPoseCount() const { return CountUsed(aTimedPose); }
s32 CGameScript::GetTimedExprCount() const { return CountUsed(aTimedExpr); }
s32 CGameScript::GetTimedBasePoseCount() const { return CountUsed(aTimedBasePose); }
s32 CGameScript::GetTimedEffectCount() const { return CountUsed(aTimedEffect); }

void CGameScript::ClearRequests()
{
    ClearCharaRequests();
    ClearMobRequests();
    for (SoundRequest& r : aBgmReq) r.ResetRequest();
    for (SoundRequest& r : aSeReq) r.ResetRequest();
    for (SoundRequest& r : aVoiceReq) r.ResetRequest();
    // Only the request bytes go back to 0; the data that goes with them, such as szMessage, nBgId
    // or nChapterNo, keeps its last value.
    bLineReady = 0;
    bCloseMsgReq = 0;
    bBgReq = 0;
    bBgNameReq = 0;
    bHideBgNameReq = 0;
    bChapterReq = 0;
    bLiveReq = 0;
    bCloseAllReq = 0;
    bEndingReq = 0;
    bJumpReq = 0;
    cShakeReq.bPending = 0;
    cShakeReq.iKind = 2;
    cZoomReq.bPending = 0;
    cZoomReq.iCommand = -1;
    // These three are idle at -1, not 0, because 0 is a real request for the first two: name off
    // and character refresh.
    nNameVisReq = -1;
    nCharRefreshReq = -1;
    nPauseReq = -1;
}
