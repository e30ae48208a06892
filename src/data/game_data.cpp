// The saved blocks and the work area: initialisation, play time, character
// records, pairs, notices, backlog and the "GAMESTATUS" rows.
#include "data/game_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "data/chara_status.h"
#include "data/data_links.h"
#include "data/dlc_contents.h"
#include "data/game_state.h"
#include "base/byte_view.h"
#include "system/cvsync.h"
#include "system/name_hash.h"

namespace {

// InitGameData zeroes this object in place, and the flag store of FLAG_SCOPE_GAME is handed an
// address inside it, so it has to stay at one address.
GameData s_GameData;
SystemBlock s_SystemBlock;
GameWorkArea s_WorkArea;

// Pairs that a new game starts with 3 and with 6.
constexpr s32 kPairsOfThree[][2] = {{0, 1}, {2, 3}, {3, 4}, {4, 5}, {1, 8}, {5, 8}, {2, 9}, {3, 9}};
// Pairs in neither list start a new game at 0, from the memset in InitGameData.
constexpr s32 kPairsOfSix[][2] = {{0, 4}, {1, 5}, {2, 6}, {2, 7}, {6, 7}};
// Upper bounds of pair ranks 1..9 (rank 9 includes its bound); above: 10.
constexpr s32 kRankBelow[] = {3, 6, 9, 12, 15, 18, 20, 22};
// Values 22 to 24 give rank 9 and 25 gives rank 10, which is why the last of the steps below is
// 25.
constexpr s32 kRankNineMax = 24;
// Steps a pair value is raised to.
constexpr s32 kPairSteps[] = {3, 6, 9, 12, 15, 18, 20, 22, 25};

// Byte size of a row in the first table of the status data. Those rows are stepped over, so the
// size serves to find the second table.
constexpr size_t kStatusRowASize = 20;
// The cap in whole frames; the f32 field holds the nearest float below it.
constexpr s64 kPlayTimeCapFrames = 216215940;

// The play time is added up in double precision: once the f32 field passes
// 2^24 frames (about 78 hours) a step of one frame would no longer change
// it. The sum follows the field whenever the field was written elsewhere
// (a new game or a loaded slot).
f64 s_dPlayTime = 0.0;

bool GameDataIsChara(s32 iChara)
{
    return iChara >= 0 && iChara < CHARA_COUNT;
}

// Gives the two work scopes their flag memory inside s_WorkArea. ClearGameWorkArea calls it after
// each wipe.
void AttachWorkStores()
{
    AttachFlagStore(FLAG_SCOPE_WORK, &s_WorkArea.workFlags);
    AttachFlagStore(FLAG_SCOPE_WORK2, &s_WorkArea.workFlags2);
}

// Covers the game and the system scope together, so InitSystemData and InitGameData can both call
// it whichever block they have just reset.
void AttachSavedStores()
{
    AttachFlagStore(FLAG_SCOPE_GAME, &s_GameData.gameFlags);
    AttachFlagStore(FLAG_SCOPE_SYSTEM, &s_SystemBlock.data.systemFlags);
}

// Pair index for two characters 0..9, or -1.
s32 PairSlot(s32 iA, s32 iB)
{
    // The range test comes first, so GetPairIndex gets only indices within 0..CHARA_COUNT - 1.
    // Callers treat a negative result as "no pair". Two equal characters are not filtered out
    // here.
    return GameDataIsChara(iA) && GameDataIsChara(iB) ? GetPairIndex(iA, iB) : -1;
}

// Copies at most uSize - 1 bytes and zeroes the rest, so the field ends in a terminator and keeps
// nothing of a longer earlier text. With uSize 8, "abc" gives 3 copied bytes and 5 zeros. Null
// counts as an empty text; uSize must be at least 1.
void GameDataCopyText(char* pszDest, size_t uSize, const char* pszSource)
{
    if (pszSource == nullptr) {
        pszSource = "";
    }
    const size_t uLength = ::strnlen(pszSource, uSize - 1);
    std::memcpy(pszDest, pszSource, uLength);
    std::memset(pszDest + uLength, 0, uSize - uLength);
}

}  // namespace

GameData* GetGameData() { return &s_GameData; }
s32 GetGameDataSize() { return DATA_BLOCK_SIZE; }
SystemData* GetSystemData() { return &s_SystemBlock.data; }
SystemBlock* GetSystemBlock() { return &s_SystemBlock; }
GameWorkArea* GetGameWorkArea() { return &s_WorkArea; }
s32 GetDataBlockSize() { return DATA_BLOCK_SIZE; }

// A negative length means a whole SystemBlock, so pData must then hold that many bytes. A longer
// length is cut to the block, and a shorter one leaves the tail of the block as it was.
void LoadSystemDataBytes(const void* pData, s32 iLength)
{
    if (pData == nullptr) {
        return;
    }
    const size_t uLength = iLength < 0 ? sizeof(SystemBlock) : std::min<size_t>(iLength, sizeof(SystemBlock));
    std::memcpy(&s_SystemBlock, pData, uLength);
}

// The order matters: the block is zeroed before the version and the default settings go in, and
// the work area is cleared before the play-time cap and the last save slot are written, since the
// clearing would wipe both.
void InitSystemData()
{
    std::memset(&s_SystemBlock, 0, sizeof(s_SystemBlock));
    s_SystemBlock.data.iVersion = DATA_VERSION;
    ClearGameWorkArea();
    AttachSavedStores();
    SetDefaultConfig();
    // With a cap of 0, as the clearing leaves it, AddPlayTime would hold the play time at 0.
    s_WorkArea.fPlayTimeCap = PLAY_TIME_CAP;
    s_WorkArea.iLastSaveSlot = -1;
    ClearContentItems();
}

// Also zeroes the play-time cap, the last save slot, the backlog and the status rows;
// InitSystemData sets the first two again after this call.
void ClearGameWorkArea()
{
    std::memset(&s_WorkArea, 0, sizeof(s_WorkArea));
    AttachWorkStores();
}

void InitFormRecord(FormRecord* pForm)
{
    if (pForm == nullptr) {
        return;
    }
    std::memset(pForm, 0, sizeof(*pForm));
    pForm->iLevel = 1;
    pForm->aiSpare[0] = 0;
    pForm->aiSpare[1] = 1;
    pForm->aiSpare[2] = -1;
}

void InitCharaForms(CharaRecord* pRecord)
{
    if (pRecord) {
        InitFormRecord(&pRecord->aForms[0]);
        InitFormRecord(&pRecord->aForms[1]);
    }
}

// Writes form 1 when bTransformed is set, else form 0. Level and experience are stored as given,
// without a range check; a character out of range is ignored.
void SetFormLevelExp(s32 iChara, s32 iLevel, s32 iExp, bool bTransformed)
{
    if (GameDataIsChara(iChara)) {
        FormRecord& form = s_GameData.aCharas[iChara].aForms[bTransformed ? 1 : 0];
        form.iLevel = iLevel;
        form.iExp = iExp;
    }
}

void InitGameData(bool /*bKeep*/)
{
    // Clears the play time too; AddPlayTime notices that the field changed and restarts its own
    // sum from it.
    std::memset(&s_GameData, 0, sizeof(s_GameData));
    s_GameData.iVersion = DATA_VERSION;
    AttachSavedStores();
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        CharaRecord& rec = s_GameData.aCharas[c];
        rec.uHumanSpecial = 0;
        rec.uPairAttack = 0;
        // Has to come before the equipment and the levels: it zeroes both forms and puts them at
        // level 1.
        InitCharaForms(&rec);
        SetDefaultEquipment(CharaFormKey(c, false), &rec.aForms[0]);
        SetDefaultEquipment(CharaFormKey(c, true), &rec.aForms[1]);
        // Characters 0 to 3 start at level 10, 4 to 7 at level 5, and 8 and 9 at level 3, in both
        // forms.
        const s32 iLevel = c < 4 ? 10 : (c < 8 ? 5 : 3);
        rec.aForms[0].iLevel = iLevel;
        rec.aForms[1].iLevel = iLevel;
    }
    for (const auto& pair : kPairsOfThree) {
        s_GameData.aiPairValues[GetPairIndex(pair[0], pair[1])] = 3;
    }
    for (const auto& pair : kPairsOfSix) {
        s_GameData.aiPairValues[GetPairIndex(pair[0], pair[1])] = 6;
    }
    for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
        SetCheatSwitch(i, false);
    }
    ResetGameFlags(false);
}

f32 GetPlayTime()
{
    return s_GameData.fPlayTime;
}

// Adds the elapsed frames, converted to sixtieths of a second, to the double sum and writes the
// rounded result to the saved field. The order is: repair the field, take it over if it differs
// from the sum, then add and cap.
void AddPlayTime()
{
    const s32 iRate = GetFrameRate();
    // At a frame rate of 30, one elapsed frame adds 2.0. A rate of 0 or less counts as 60, which
    // also avoids a division by zero.
    const f64 dStep = static_cast<f64>(GetElapsedFrames()) * 60.0 / (iRate > 0 ? iRate : 60);
    // The test is negated because a comparison with NaN is false; "fPlayTime < 0" would let NaN
    // through.
    if (!(s_GameData.fPlayTime >= 0.0f)) {
        s_GameData.fPlayTime = 0.0f;  // negative or not a number: a damaged slot
    }
    // Compared as f32, the precision of the field. A sum of 16777217 rounds to 16777216 in the
    // field and still matches, so the odd frame stays in the sum.
    if (static_cast<f32>(s_dPlayTime) != s_GameData.fPlayTime) {
        s_dPlayTime = s_GameData.fPlayTime;
    }
    s_dPlayTime = std::min(s_dPlayTime + dStep, static_cast<f64>(s_WorkArea.fPlayTimeCap));
    s_GameData.fPlayTime = static_cast<f32>(s_dPlayTime);
}

// Each unit is split off only if the caller takes the next larger one: without piMinutes the
// seconds are the whole time, and without piHours the minutes are. piHours is written only when
// piMinutes is given too. The return value is the hundredths of a second. 219690 frames give 1 h,
// 1 min, 1 s and 50; with piSeconds alone, 3661 s and 50.
s32 SplitPlayTime(s32* piSeconds, s32* piMinutes, s32* piHours)
{
    // A damaged file may hold any float; whole frames stay within 0..cap,
    // and a time at the cap reads as the cap's exact frame count.
    const f32 fTime = s_GameData.fPlayTime;
    s64 iFrames = 0;
    // NaN fails both comparisons and so reads as 0 frames. The cast below is reached only by
    // values between 0 and the cap, which fit an s64.
    if (fTime >= PLAY_TIME_CAP) {
        // Reads as 1000 h 59 min 59 s. Floats of this size are 16 apart, so casting the field
        // would give 216215936 frames, one second less on display.
        iFrames = kPlayTimeCapFrames;
    } else if (fTime > 0.0f) {
        iFrames = static_cast<s64>(fTime);
    }
    s64 iSeconds = iFrames / 60;
    if (piMinutes) {
        s64 iMinutes = iSeconds / 60;
        iSeconds %= 60;
        if (piHours) {
            *piHours = static_cast<s32>(iMinutes / 60);
            iMinutes %= 60;
        }
        *piMinutes = static_cast<s32>(iMinutes);
    }
    if (piSeconds) {
        *piSeconds = static_cast<s32>(iSeconds);
    }
    // Multiplied before dividing, as the integer division would otherwise give 0. The result runs
    // from 0 to 98, for 59 left-over frames.
    return static_cast<s32>((iFrames % 60) * 100 / 60);
}

s32 GetLastSaveSlot() { return s_WorkArea.iLastSaveSlot; }
void SetLastSaveSlot(s32 iSlot) { s_WorkArea.iLastSaveSlot = iSlot; }

// Pages count from 1, so page 1 is element 0. A page outside the range reads as not seen, and
// marking it does nothing.
bool IsTutorialSeen(s32 iPage)
{
    return iPage >= 1 && iPage <= TUTORIAL_PAGE_COUNT && s_SystemBlock.data.auTutorialSeen[iPage - 1] != 0;
}

void MarkTutorialSeen(s32 iPage)
{
    if (iPage >= 1 && iPage <= TUTORIAL_PAGE_COUNT) {
        s_SystemBlock.data.auTutorialSeen[iPage - 1] = 1;
    }
}

u8 GetSceneByte0() { return s_WorkArea.auSceneBytes[0]; }
u8 GetSceneByte1() { return s_WorkArea.auSceneBytes[1]; }
u8 GetSceneByte2() { return s_WorkArea.auSceneBytes[2]; }
void SetSceneByte0(u8 uValue) { s_WorkArea.auSceneBytes[0] = uValue; }
void SetSceneByte1(u8 uValue) { s_WorkArea.auSceneBytes[1] = uValue; }
void SetSceneByte2(u8 uValue) { s_WorkArea.auSceneBytes[2] = uValue; }

bool IsContentChecked() { return s_WorkArea.uContentChecked != 0; }
void SetContentChecked(bool bDone) { s_WorkArea.uContentChecked = bDone ? 1 : 0; }

s32 GetBacklogCount() { return s_WorkArea.iBacklogCount; }
// Changes the count alone; the entries keep their contents.
void SetBacklogCount(s32 iCount) { s_WorkArea.iBacklogCount = std::clamp(iCount, 0, BACKLOG_MAX); }

// Checked against the capacity, not the current count, so an entry can be filled before the count
// is raised to include it.
BacklogEntry* GetBacklogEntry(s32 iIndex)
{
    return iIndex >= 0 && iIndex < BACKLOG_MAX ? &s_WorkArea.aBacklog[iIndex] : nullptr;
}

void CopyBacklogEntry(s32 iTo, s32 iFrom)
{
    BacklogEntry* pTo = GetBacklogEntry(iTo);
    const BacklogEntry* pFrom = GetBacklogEntry(iFrom);
    if (pTo && pFrom && pTo != pFrom) {
        *pTo = *pFrom;
    }
}

void CopyBacklogText(s32 iIndex, const char* pszText)
{
    if (BacklogEntry* p = GetBacklogEntry(iIndex)) {
        GameDataCopyText(p->szText, sizeof(p->szText), pszText);
    }
}

void CopyBacklogSpeaker(s32 iIndex, const char* pszSpeaker)
{
    if (BacklogEntry* p = GetBacklogEntry(iIndex)) {
        GameDataCopyText(p->szSpeaker, sizeof(p->szSpeaker), pszSpeaker);
    }
}

void CopyBacklogVoice(s32 iIndex, const char* pszVoice)
{
    if (BacklogEntry* p = GetBacklogEntry(iIndex)) {
        GameDataCopyText(p->szVoice, sizeof(p->szVoice), pszVoice);
    }
}

void CopyBacklogValue(s32 iIndex, s32 iValue)
{
    if (BacklogEntry* p = GetBacklogEntry(iIndex)) {
        p->iValue = iValue;
    }
}

// The data is a u32 count, that many 20-byte rows, a second u32 count and its GameStatusRow
// records. With 2 rows in the first table, the second count is at offset 44 and its rows start at
// 48. If either table does not fit in uSize, the function returns before touching the rows already
// loaded.
void LoadGameStatusRows(const void* pData, size_t uSize)
{
    if (pData == nullptr) {
        return;
    }
    const ByteView view(static_cast<const u8*>(pData), uSize);
    u32 uCountA = 0;
    u32 uCountB = 0;
    // This check also bounds uCountA before the offset of the second table is worked out from it.
    if (!view.Read(0, &uCountA) || !view.HasArray(4, uCountA, kStatusRowASize)) {
        return;
    }
    const size_t uOffsetB = 4 + static_cast<size_t>(uCountA) * kStatusRowASize;
    if (!view.Read(uOffsetB, &uCountB) || !view.HasArray(uOffsetB + 4, uCountB, sizeof(GameStatusRow))) {
        return;
    }
    // Rows beyond GAME_STATUS_ROW_MAX are dropped. Slots left over stay zeroed, and their key 0
    // marks them as unused.
    const u32 uKeep = std::min<u32>(uCountB, GAME_STATUS_ROW_MAX);
    std::memset(s_WorkArea.aStatusRows, 0, sizeof(s_WorkArea.aStatusRows));
    if (uKeep > 0) {
        std::memcpy(s_WorkArea.aStatusRows, view.Ptr(uOffsetB + 4, uKeep * sizeof(GameStatusRow)),
                    uKeep * sizeof(GameStatusRow));
    }
}

const GameStatusRow* FindGameStatusRow(u32 uKey)
{
    // Unused rows have key 0, so a search for 0 would otherwise return an empty row as a match.
    if (uKey == 0) {
        return nullptr;
    }
    for (const GameStatusRow& row : s_WorkArea.aStatusRows) {
        if (row.uKey == uKey) {
            return &row;
        }
    }
    return nullptr;
}

// The key is the name hash of "n" or "g" and the index in at least two digits: character 3 gives
// "n03", or "g03" when transformed.
u32 CharaFormKey(s32 iChara, bool bTransformed)
{
    char szKey[16];
    std::snprintf(szKey, sizeof(szKey), bTransformed ? "g%02d" : "n%02d", iChara);
    return CalcNameHash(szKey);
}

CharaRecord* GetCharaData(s32 iChara)
{
    return GameDataIsChara(iChara) ? &s_GameData.aCharas[iChara] : nullptr;
}

void SetCharaData(s32 iChara, const CharaRecord* pSource)
{
    if (GameDataIsChara(iChara) && pSource) {
        // The length is CHARA_RECORD_COPY_BYTES, not the size of the record, so a change to the
        // record's layout has to keep the two in step. memmove allows pSource to be the stored
        // record itself.
        std::memmove(&s_GameData.aCharas[iChara], pSource, CHARA_RECORD_COPY_BYTES);
    }
}

s32 GetCharaTowerFloor(s32 iChara)
{
    return GameDataIsChara(iChara) ? s_GameData.aCharas[iChara].iBestTowerFloor : 0;
}

// Only a higher floor counts as a record. Equalling the best changes nothing and leaves the shown
// mark alone.
void RaiseBestTowerFloor(s32 iChara, s32 iFloor)
{
    if (GameDataIsChara(iChara) && iFloor > s_GameData.aCharas[iChara].iBestTowerFloor) {
        s_GameData.aCharas[iChara].iBestTowerFloor = iFloor;
        SetTowerRecordShown(false);
    }
}

void ResetBestTowerFloor(s32 iChara)
{
    if (GameDataIsChara(iChara)) {
        s_GameData.aCharas[iChara].iBestTowerFloor = 0;
    }
}

s32 CountCharasAtTowerTop()
{
    s32 iCount = 0;
    for (const CharaRecord& rec : s_GameData.aCharas) {
        iCount += rec.iBestTowerFloor == TOWER_TOP_FLOOR ? 1 : 0;
    }
    return iCount;
}

s32 GetPlayCounter(s32 iChara) { return GameDataIsChara(iChara) ? s_GameData.aCharas[iChara].iPlayCounter : 0; }
s32 GetQuestCounter(s32 iChara) { return GameDataIsChara(iChara) ? s_GameData.aCharas[iChara].iQuestCounter : 0; }
s32 GetPickCounter(s32 iChara) { return GameDataIsChara(iChara) ? s_GameData.aCharas[iChara].iPickCounter : 0; }

void SetPlayCounter(s32 iChara, s32 iValue)
{
    if (GameDataIsChara(iChara)) {
        s_GameData.aCharas[iChara].iPlayCounter = iValue;
    }
}

void SetQuestCounter(s32 iChara, s32 iValue)
{
    if (GameDataIsChara(iChara)) {
        s_GameData.aCharas[iChara].iQuestCounter = iValue;
    }
}

void SetPickCounter(s32 iChara, s32 iValue)
{
    if (GameDataIsChara(iChara)) {
        s_GameData.aCharas[iChara].iPickCounter = iValue;
    }
}

// Negative when iA ranks ahead: higher level first, then more experience, then the lower index,
// all from form 0. The result is 0 only for equal indices. Neither index is checked, so both must
// be within 0..CHARA_COUNT - 1.
s32 CompareCharaRank(s32 iA, s32 iB)
{
    const FormRecord& a = s_GameData.aCharas[iA].aForms[0];
    const FormRecord& b = s_GameData.aCharas[iB].aForms[0];
    if (a.iLevel != b.iLevel) {
        return a.iLevel > b.iLevel ? -1 : 1;
    }
    if (a.iExp != b.iExp) {
        return a.iExp > b.iExp ? -1 : 1;
    }
    return iA < iB ? -1 : (iA > iB ? 1 : 0);
}

// Keeps the best so far and replaces it only by a character that ranks ahead. Characters equal in
// level and experience are settled by the lower index.
void GetTopChara(s32* piIndex, s32* piLevel)
{
    s32 iTop = 0;
    for (s32 c = 1; c < CHARA_COUNT; ++c) {
        if (CompareCharaRank(c, iTop) < 0) {
            iTop = c;
        }
    }
    if (piIndex) {
        *piIndex = iTop;
    }
    if (piLevel) {
        *piLevel = s_GameData.aCharas[iTop].aForms[0].iLevel;
    }
}

s32 GetPairValue(s32 iA, s32 iB)
{
    const s32 iSlot = PairSlot(iA, iB);
    return iSlot >= 0 ? s_GameData.aiPairValues[iSlot] : 0;
}

// Adds one point, with no upper limit here; GetPairRankOf gives 10 for any value above 24.
void AddPairValue(s32 iA, s32 iB)
{
    const s32 iSlot = PairSlot(iA, iB);
    if (iSlot >= 0) {
        ++s_GameData.aiPairValues[iSlot];
    }
}

s32 GetPairValueOrZero(s32 iA, s32 iB)
{
    return iA == iB ? 0 : GetPairValue(iA, iB);
}

// The first bound above the value decides: 2 gives rank 1, 3 gives rank 2 and 21 gives rank 8.
// From 22 on the loop finds no bound and the last line picks 9 or 10. A character paired with
// itself has value 0 and so rank 1.
s32 GetPairRankOf(s32 iA, s32 iB)
{
    const s32 iValue = GetPairValueOrZero(iA, iB);
    for (s32 i = 0; i < static_cast<s32>(std::size(kRankBelow)); ++i) {
        if (iValue < kRankBelow[i]) {
            return i + 1;
        }
    }
    return iValue <= kRankNineMax ? 9 : 10;
}

// Moves each pair to the next step above its value, which is one rank up: 0 becomes 3, 4 becomes
// 6, 22 becomes 25. Values of 25 or more stay.
void RaisePairValues()
{
    for (s32& iValue : s_GameData.aiPairValues) {
        for (s32 iStep : kPairSteps) {
            if (iValue < iStep) {
                iValue = iStep;
                // Without this break a value would climb through the remaining steps and end at 25
                // in one call.
                break;
            }
        }
    }
}

// One bit per chapter in a 32-bit mask. The range test is needed because a shift by a negative
// count or by 32 or more is undefined.
void SetVsChapterWon(s32 iChapter)
{
    if (iChapter >= 0 && iChapter < 32) {
        s_GameData.uVsChaptersWon |= 1u << iChapter;
    }
}

bool IsVsChapterWon(s32 iChapter)
{
    return iChapter >= 0 && iChapter < 32 && ((s_GameData.uVsChaptersWon >> iChapter) & 1u);
}

// Clamped on reading as well, because the count is part of the saved block and the functions below
// index the array with it.
s32 GetUnlockNoticeCount()
{
    return std::clamp(s_GameData.iUnlockNoticeCount, 0, UNLOCK_NOTICE_MAX);
}

void SetUnlockNoticeCount(s32 iCount)
{
    s_GameData.iUnlockNoticeCount = std::clamp(iCount, 0, UNLOCK_NOTICE_MAX);
}

// Any slot of the array can be had, including those at or beyond the current count.
UnlockNotice* GetUnlockNoticeEntry(s32 iIndex)
{
    return iIndex >= 0 && iIndex < UNLOCK_NOTICE_MAX ? &s_GameData.aUnlockNotices[iIndex] : nullptr;
}

// The entries themselves stay in the array; they are hidden by the count and overwritten by later
// additions.
void ClearUnlockNotices()
{
    s_GameData.iUnlockNoticeCount = 0;
}

// A negative iKind matches any kind. Only entries below the count are searched, so cleared notices
// are not found.
bool FindUnlockNotice(u32 uKey, s32 iKind)
{
    const s32 iCount = GetUnlockNoticeCount();
    for (s32 i = 0; i < iCount; ++i) {
        const UnlockNotice& n = s_GameData.aUnlockNotices[i];
        if (n.uKey == uKey && (iKind < 0 || n.iKind == iKind)) {
            return true;
        }
    }
    return false;
}

// Appends at the current count and returns false, changing nothing, when the list is full.
// Duplicates are not looked for; a caller that wants a notice once can ask FindUnlockNotice first.
bool AddUnlockNotice(s32 iKind, u32 uKey)
{
    const s32 iCount = GetUnlockNoticeCount();
    if (iCount >= UNLOCK_NOTICE_MAX) {
        return false;
    }
    s_GameData.aUnlockNotices[iCount] = UnlockNotice{iKind, uKey};
    s_GameData.iUnlockNoticeCount = iCount + 1;
    return true;
}
