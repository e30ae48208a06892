// Game-wide state: mode, quest, party, tower floor, stage hand-over and the
// mini-map hand-over.
#include "data/game_state.h"

#include <cstring>

#include "data/chara_resource.h"
#include "data/quest_table.h"
#include "data/data_links.h"

namespace {

// Holds the run's shared values in two file-local blocks, s_State and s_MiniMap, which the setters
// below write and the getters read back. A party slot is a snapshot: SetPartyMember copies the
// character's saved record, and the pack requests and record getters then work from that copy. The
// quest rules read the mode and the current quest together, so both have to be set before they are
// asked. HashGameState folds both blocks into a running hash, which is why flags are stored as
// exactly 0 or 1 and unused bytes are kept at zero.
struct GameState {
    s32 iMode;
    s32 iCurQuest;
    s32 iPartyCount;
    PartySlot aParty[PARTY_MAX];
    s32 iTowerFloor;
    s32 iVsDifficulty;
    s32 iVsEnemySet;
    u8 uLevelOneRule;
    u8 uStageByte;
    u8 uTowerMenuByte;
    u8 uTowerRecordShown;
    StageHandOver handOver;
    // Borrowed pointer: the data it points into has to outlive its use here. It goes into the hash
    // only as null or not null.
    const u8* pStageDataPos;
    u32 uStageDataVersion;
    u32 uStageFieldKey;
    u32 uStageFieldVariant;
    // The extra byte keeps the terminator when all 19 characters are used.
    char szStageDataName[STAGE_DATA_NAME_CHARS + 1];
    s32 iMissionDisplayValue;
};

// The first iMarkerCount entries of aMarkers are valid; later ones are not handed out.
struct MiniMapHandOver {
    f32 afPlayerPos[4];
    s32 iMarkerCount;
    MiniMapMarker aMarkers[MINI_MAP_MARKER_MAX];
};

// Static storage, so before any setter runs the mode is GAME_MODE_STORY (0), the quest index is 0
// and the party count is 0.
GameState s_State;
MiniMapHandOver s_MiniMap;

// FNV-1a step over raw bytes: xor first, then multiply, with the product wrapping at 64 bits. The
// caller supplies the starting value, so calls can be chained; a size of 0 returns uHash
// unchanged. From 0, a single byte 1 gives 0x100000001b3.
u64 HashBytes(u64 uHash, const void* pData, size_t uSize)
{
    const u8* p = static_cast<const u8*>(pData);
    for (size_t i = 0; i < uSize; ++i) {
        uHash = (uHash ^ p[i]) * 0x100000001b3ull;
    }
    return uHash;
}

// Takes the value by reference so that an array keeps its full size: szStageDataName is hashed as
// 20 bytes, not as a pointer. Padding inside T would be hashed too, so pass single fields or types
// whose bytes are all set.
template <typename T>
u64 HashValue(u64 uHash, const T& value)
{
    return HashBytes(uHash, &value, sizeof(value));
}

// Rows 0..19 of the action display's table; row 20 is its index row.
constexpr s8 kActionDisplayRow[ACTION_DISPLAY_COLUMNS] = {
    2, 1, 2, 0, 0, 3, 0, 3, 3, 3, 0, 0, 2, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0,
};
// Columns 8 and 9 hold -1, the same answer as an index out of range. From column 10 on the value
// is the column less 2: column 10 gives 8, column 27 gives 25.
constexpr s8 kActionDisplayLastRow[ACTION_DISPLAY_COLUMNS] = {
    0, 1, 2, 3, 4, 5, 6, 7, -1, -1, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
};

// The one range check for party slots; callers test for null instead of checking the index
// themselves.
PartySlot* Slot(s32 iSlot)
{
    return iSlot >= 0 && iSlot < PARTY_MAX ? &s_State.aParty[iSlot] : nullptr;
}

// A usable quest index, or -1.
s32 CurQuest()
{
    // SetCurQuest stores its argument unchecked, so any negative number is folded into -1 here for
    // the rules below.
    return s_State.iCurQuest >= 0 ? s_State.iCurQuest : -1;
}

}  // namespace

void SetGameMode(s32 iMode) { s_State.iMode = iMode; }
s32 GetGameMode() { return s_State.iMode; }
void SetCurQuest(s32 iQuest) { s_State.iCurQuest = iQuest; }
s32 GetCurQuest() { return s_State.iCurQuest; }

void SetTowerFloor(s32 iFloor)
{
    // The cap works at the top only: 60 is stored as 50, while lower floors are stored as given.
    s_State.iTowerFloor = iFloor < TOWER_TOP_FLOOR ? iFloor : TOWER_TOP_FLOOR;
    // Uses the stored floor, not the argument, so floor and quest agree after capping.
    SetQuestByFloor(s_State.iTowerFloor);
}

// Changes the quest alone and leaves iTowerFloor as it was; SetTowerFloor moves both.
void SetQuestByFloor(s32 iFloor)
{
    // Floors count from 1 and the lookup from 0: floor 1 asks for 0 and floor 50 for 49, the
    // number IsTowerLastFloor compares with.
    s_State.iCurQuest = GetQuestIndexOf(iFloor - 1, 2);
}

s32 GetTowerFloor() { return s_State.iTowerFloor; }

void SetVsDifficulty(s32 iValue) { s_State.iVsDifficulty = iValue; }
s32 GetVsDifficulty() { return s_State.iVsDifficulty; }
void SetVsEnemySet(s32 iValue) { s_State.iVsEnemySet = iValue; }
// The stored set survives a change of mode and is answered again once the mode is back to VS.
s32 GetVsEnemySet() { return s_State.iMode == GAME_MODE_VS ? s_State.iVsEnemySet : 0; }

// Independent of the slots: SetPartyMember does not raise the count, so callers set both.
void SetPartyCount(s32 iCount) { s_State.iPartyCount = iCount; }
s32 GetPartyCount() { return s_State.iPartyCount; }

void SetPartyMember(s32 iSlot, s32 iChara, s32 iOutfit)
{
    PartySlot* pSlot = Slot(iSlot);
    const CharaRecord* pRecord = GetCharaData(iChara);
    // Both checks come before the first write, so a bad slot or character leaves the slot as it
    // was.
    if (pSlot == nullptr || pRecord == nullptr) {
        return;
    }
    pSlot->iChara = iChara;
    pSlot->uHumanKey = CharaFormKey(iChara, false);
    pSlot->uTransformedKey = CharaFormKey(iChara, true);
    // Stops before iBestTowerFloor at offset 92, so the best floor and the three counters are not
    // copied. Later changes to the saved record do not reach the slot until the member is set
    // again.
    std::memcpy(&pSlot->record, pRecord, CHARA_RECORD_COPY_BYTES);
    // Keeps the low 8 bits: 256 would become 0 and -1 would become 255.
    pSlot->uOutfit = static_cast<u8>(iOutfit);
}

s32 GetPartyCharaId(s32 iSlot)
{
    const PartySlot* pSlot = Slot(iSlot);
    // -1 and not 0 for a bad slot, because 0 is a real character number.
    return pSlot ? pSlot->iChara : -1;
}

u32 GetPartyCharaKey(s32 iSlot)
{
    const PartySlot* pSlot = Slot(iSlot);
    return pSlot ? pSlot->uHumanKey : 0;
}

u32 GetPartyTransformedKey(s32 iSlot)
{
    const PartySlot* pSlot = Slot(iSlot);
    return pSlot ? pSlot->uTransformedKey : 0;
}

s32 GetPartyOutfit(s32 iSlot)
{
    const PartySlot* pSlot = Slot(iSlot);
    return pSlot ? pSlot->uOutfit : 0;
}

void CopyPartyRecord(s32 iSlot, CharaRecord* pOut)
{
    const PartySlot* pSlot = Slot(iSlot);
    if (pSlot && pOut) {
        // Bytes from 92 on in pOut are left alone, so a full record passed in keeps its best floor
        // and counters.
        std::memcpy(pOut, &pSlot->record, CHARA_RECORD_COPY_BYTES);
    }
}

const PartySlot* GetPartySlot(s32 iSlot)
{
    return Slot(iSlot);
}

// Empties the party through the count, the keys and the forms. iChara and uOutfit keep their last
// values, so test the count or the keys, not the character number, to see whether a slot is in
// use.
void ClearParty()
{
    s_State.iPartyCount = 0;
    for (PartySlot& slot : s_State.aParty) {
        slot.uHumanKey = 0;
        slot.uTransformedKey = 0;
        InitCharaForms(&slot.record);
    }
    // The VS choices go with the party; mode, quest and tower floor stay.
    s_State.iVsDifficulty = 0;
    s_State.iVsEnemySet = 0;
}

void RegisterPartyResources()
{
    for (s32 i = 0; i < PARTY_MAX; ++i) {
        // Slot 0 is requested whatever the count; slot 1 needs a count of 2 or more.
        if (i > 0 && s_State.iPartyCount <= 1) {
            break;
        }
        const PartySlot& slot = s_State.aParty[i];
        DataSound().RequestCharaVoiceBank(slot.uHumanKey);
        RequestCharaPack(slot.uHumanKey, slot.record.aForms[0], 1);
        // A key of 0, as ClearParty leaves it, means there is no transformed pack to request. Two
        // full slots make four pack requests.
        if (slot.uTransformedKey != 0) {
            RequestCharaPack(slot.uTransformedKey, slot.record.aForms[1], 1);
        }
    }
}

s32 GetPairRank()
{
    if (s_State.iPartyCount <= 0) {
        // 0 lies outside the ranks 1..10, so callers can tell that there is no party.
        return 0;
    }
    return GetPairRankOf(s_State.aParty[0].iChara, s_State.aParty[1].iChara);
}

bool CanRetireHere()
{
    // False just for a story quest of stage kind 4; other modes, and story mode without a quest,
    // answer true. CurQuest is tested before the table lookup so that no negative index reaches
    // it.
    return !(s_State.iMode == GAME_MODE_STORY && CurQuest() >= 0 && GetQuestStageKind(CurQuest()) == 4);
}

s32 GetCurMissionKind()
{
    // The mode is tested as well because a quest index set earlier is still held in VS mode.
    if (s_State.iMode == GAME_MODE_VS || CurQuest() < 0) {
        return 0;
    }
    return GetQuestMissionKind(CurQuest());
}

bool IsTowerLastFloor()
{
    if (s_State.iMode != GAME_MODE_TOWER || CurQuest() < 0) {
        return false;
    }
    // 49 stands for floor 50. The current quest is known to be 0 or more here, so a negative
    // lookup result could not match it.
    return GetQuestIndexOf(49, 2) == CurQuest();
}

bool IsStoryLastQuest()
{
    if (s_State.iMode != GAME_MODE_STORY || CurQuest() < 0) {
        return false;
    }
    return FindQuestIndex("q3_06") == CurQuest();
}

bool IsFinalStage()
{
    // At most one side can be true, since each requires a different mode.
    return IsTowerLastFloor() || IsStoryLastQuest();
}

void SetLevelOneRule(bool bOn) { s_State.uLevelOneRule = bOn ? 1 : 0; }
bool IsLevelOneRule() { return s_State.uLevelOneRule != 0; }
void SetStageByte(u8 uValue) { s_State.uStageByte = uValue; }
u8 GetStageByte() { return s_State.uStageByte; }
void SetTowerMenuByte(u8 uValue) { s_State.uTowerMenuByte = uValue; }
u8 GetTowerMenuByte() { return s_State.uTowerMenuByte; }
void SetTowerRecordShown(bool bShown) { s_State.uTowerRecordShown = bShown ? 1 : 0; }
bool IsTowerRecordShown() { return s_State.uTowerRecordShown != 0; }

// Leaves the form records, the pair values and uTowerClean in place, so values stored before the
// stage survive a reset of the totals.
void ClearStageHandOver()
{
    StageHandOver& h = s_State.handOver;
    h.fTotalDamage = 0.0f;
    h.iBestCombo = 0;
    h.iDefeated = 0;
    h.iHitsTaken = 0;
    h.iVanishes = 0;
    h.uStageOver = 0;
}

void ClearStageHandOverAll()
{
    // Zeroes the spare bytes too, which matters because HashGameState hashes this block whole.
    std::memset(&s_State.handOver, 0, sizeof(s_State.handOver));
}

const StageHandOver* GetStageHandOver()
{
    // Points at the live block, so later setters and clears show through it.
    return &s_State.handOver;
}

void SetStageFormRecord(s32 iSlot, s32 iForm, const FormRecord* pRecord)
{
    if (iSlot >= 0 && iSlot < PARTY_MAX && iForm >= 0 && iForm < 2 && pRecord) {
        // Copied by value; the caller's record may change afterwards.
        s_State.handOver.aForms[iSlot][iForm] = *pRecord;
    }
}

const FormRecord* GetStageFormRecord(s32 iSlot, s32 iForm)
{
    if (iSlot >= 0 && iSlot < PARTY_MAX && iForm >= 0 && iForm < 2) {
        return &s_State.handOver.aForms[iSlot][iForm];
    }
    return nullptr;
}

void SetStagePairValue(s32 iIndex, s32 iValue)
{
    if (iIndex >= 0 && iIndex < 2) {
        s_State.handOver.aiPairValues[iIndex] = iValue;
    }
}

s32 GetStagePairValue(s32 iIndex)
{
    return iIndex >= 0 && iIndex < 2 ? s_State.handOver.aiPairValues[iIndex] : 0;
}

// This setter and those for the other totals replace the value and do not add to it; callers pass
// the finished total.
void SetStageTotalDamage(f32 fValue) { s_State.handOver.fTotalDamage = fValue; }
f32 GetStageTotalDamage() { return s_State.handOver.fTotalDamage; }
void SetStageBestCombo(s32 iValue) { s_State.handOver.iBestCombo = iValue; }
s32 GetStageBestCombo() { return s_State.handOver.iBestCombo; }
void SetStageDefeated(s32 iValue) { s_State.handOver.iDefeated = iValue; }
s32 GetStageDefeated() { return s_State.handOver.iDefeated; }
void SetStageHitsTaken(s32 iValue) { s_State.handOver.iHitsTaken = iValue; }
s32 GetStageHitsTaken() { return s_State.handOver.iHitsTaken; }
void SetStageVanishes(s32 iValue) { s_State.handOver.iVanishes = iValue; }
s32 GetStageVanishes() { return s_State.handOver.iVanishes; }
void SetStageOver(bool bOver) { s_State.handOver.uStageOver = bOver ? 1 : 0; }
bool IsStageOver() { return s_State.handOver.uStageOver != 0; }
void SetTowerCleanMarker(bool bOn) { s_State.handOver.uTowerClean = bOn ? 1 : 0; }
bool GetTowerCleanMarker() { return s_State.handOver.uTowerClean != 0; }
// Lies outside the hand-over block, so neither clear function nor ResetGameState touches it.
void SetMissionDisplayValue(s32 iValue) { s_State.iMissionDisplayValue = iValue; }
s32 GetMissionDisplayValue() { return s_State.iMissionDisplayValue; }

void SetStageDataPos(const u8* pPos) { s_State.pStageDataPos = pPos; }
const u8* GetStageDataPos() { return s_State.pStageDataPos; }
void SetStageDataVersion(u32 uVersion) { s_State.uStageDataVersion = uVersion; }
u32 GetStageDataVersion() { return s_State.uStageDataVersion; }
void SetStageFieldKey(u32 uKey) { s_State.uStageFieldKey = uKey; }
u32 GetStageFieldKey() { return s_State.uStageFieldKey; }
void SetStageFieldVariant(u32 uVariant) { s_State.uStageFieldVariant = uVariant; }
u32 GetStageFieldVariant() { return s_State.uStageFieldVariant; }

void SetStageDataName(const char* pszName)
{
    char* pszDest = s_State.szStageDataName;
    // Reads at most 19 bytes of the source, and null counts as length 0. A name of 25 characters
    // is cut to its first 19.
    const size_t uLength = pszName ? ::strnlen(pszName, STAGE_DATA_NAME_CHARS) : 0;
    // Clearing first removes the rest of a longer old name and supplies the terminator, so the
    // hash depends on the text alone. For the same reason pszName must not point into the held
    // name.
    std::memset(pszDest, 0, sizeof(s_State.szStageDataName));
    if (uLength > 0) {
        std::memcpy(pszDest, pszName, uLength);
    }
}

const char* GetStageDataName() { return s_State.szStageDataName; }

void ResetMiniMapMarkers()
{
    // Clears the player position along with the markers and their count.
    std::memset(&s_MiniMap, 0, sizeof(s_MiniMap));
}

void SetMiniMapPlayerPos(const Vector4& pos)
{
    s_MiniMap.afPlayerPos[0] = pos.x;
    s_MiniMap.afPlayerPos[1] = pos.y;
    s_MiniMap.afPlayerPos[2] = pos.z;
    s_MiniMap.afPlayerPos[3] = pos.w;
}

Vector4 GetMiniMapPlayerPos()
{
    const f32* p = s_MiniMap.afPlayerPos;
    return Vector4(p[0], p[1], p[2], p[3]);
}

void AddMiniMapMarker(f32 fX, f32 fZ, s32 iValue)
{
    if (s_MiniMap.iMarkerCount < MINI_MAP_MARKER_MAX) {
        // The count is the next free index: the first marker goes to entry 0 and leaves the count
        // at 1.
        s_MiniMap.aMarkers[s_MiniMap.iMarkerCount++] = MiniMapMarker{fX, fZ, iValue};
    }
}

s32 GetMiniMapMarkerCount() { return s_MiniMap.iMarkerCount; }

const MiniMapMarker* GetMiniMapMarker(s32 iIndex)
{
    // Bounded by the count, not the capacity, so an unfilled entry is answered with null.
    return iIndex >= 0 && iIndex < s_MiniMap.iMarkerCount ? &s_MiniMap.aMarkers[iIndex] : nullptr;
}

// Mode, quest, party, tower floor and menu markers are left alone. The form records and pair
// values are wiped, so store them after this call.
void ResetGameState()
{
    ResetMiniMapMarkers();
    DataGame().ResetStageDisplayCounters();
    ClearStageHandOverAll();
}


s32 GetActionDisplayCode(s32 iRow, s32 iColumn)
{
    if (iRow < 0 || iRow >= ACTION_DISPLAY_ROWS || iColumn < 0 || iColumn >= ACTION_DISPLAY_COLUMNS) {
        return -1;
    }
    // Rows 0..19 share one array: column 5 gives 3 in each of them. Row 20 reads the other, where
    // column 10 gives 8.
    return iRow < ACTION_DISPLAY_ROWS - 1 ? kActionDisplayRow[iColumn] : kActionDisplayLastRow[iColumn];
}

// Goes field by field so that padding between fields stays out of the result. The order is part of
// the hash: moving, adding or dropping a field changes it for the same state.
u64 HashGameState(u64 uHash)
{
    const GameState& g = s_State;
    uHash = HashValue(uHash, g.iMode);
    uHash = HashValue(uHash, g.iCurQuest);
    uHash = HashValue(uHash, g.iPartyCount);
    // Both slots count, whatever the party count, so values left in an unused slot affect the
    // hash.
    for (const PartySlot& slot : g.aParty) {
        uHash = HashValue(uHash, slot.iChara);
        uHash = HashValue(uHash, slot.uHumanKey);
        uHash = HashValue(uHash, slot.uTransformedKey);
        uHash = HashValue(uHash, slot.record);
        uHash = HashValue(uHash, slot.uOutfit);
    }
    uHash = HashValue(uHash, g.iTowerFloor);
    uHash = HashValue(uHash, g.iVsDifficulty);
    uHash = HashValue(uHash, g.iVsEnemySet);
    uHash = HashValue(uHash, g.uLevelOneRule);
    uHash = HashValue(uHash, g.uStageByte);
    uHash = HashValue(uHash, g.uTowerMenuByte);
    uHash = HashValue(uHash, g.uTowerRecordShown);
    uHash = HashValue(uHash, g.handOver);
    // Where the stage data sits in memory differs between runs; whether it is there does not.
    uHash = HashValue(uHash, static_cast<u8>(g.pStageDataPos != nullptr));
    uHash = HashValue(uHash, g.uStageDataVersion);
    uHash = HashValue(uHash, g.uStageFieldKey);
    uHash = HashValue(uHash, g.uStageFieldVariant);
    uHash = HashValue(uHash, g.szStageDataName);
    uHash = HashValue(uHash, g.iMissionDisplayValue);
    uHash = HashValue(uHash, s_MiniMap.afPlayerPos);
    uHash = HashValue(uHash, s_MiniMap.iMarkerCount);
    uHash = HashValue(uHash, s_MiniMap.aMarkers);
    return uHash;
}
