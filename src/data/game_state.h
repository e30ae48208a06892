// Game-wide state that the flows, the stage and the menus hand to each
// other (never saved): the game mode, the current quest, the party of up to
// two characters, the tower floor, the VS choices, the stage hand-over, the
// stage-data values, the mission display value and the mini-map hand-over.
//
// Slots, characters and indexes out of range are ignored by setters and
// answered with 0 (or -1 for a character number) by getters.
#pragma once

#include <cstddef>

#include "data/game_data.h"
#include "system/vector.h"
#include "base/types.h"

enum GameMode : s32 {
    GAME_MODE_STORY = 0,
    GAME_MODE_VS = 1,
    GAME_MODE_TOWER = 2,
};

constexpr s32 PARTY_MAX = 2;
constexpr s32 MINI_MAP_MARKER_MAX = 2;
constexpr s32 STAGE_DATA_NAME_CHARS = 19;
constexpr s32 ACTION_DISPLAY_ROWS = 21;
constexpr s32 ACTION_DISPLAY_COLUMNS = 28;

// One party slot.
struct PartySlot {
    s32 iChara;
    u32 uHumanKey;
    u32 uTransformedKey;
    CharaRecord record;  // the first 92 bytes are the copy; the rest stays zero
    u8 uOutfit;
};

// What a stage hands to the result screen and the rules after it (208 bytes).
struct StageHandOver {
    FormRecord aForms[PARTY_MAX][2];  // +0   slot, human/transformed, before the stage
    s32 aiPairValues[2];              // +176 pair values of the party before the stage
    f32 fTotalDamage;                 // +184
    s32 iBestCombo;                   // +188
    s32 iDefeated;                    // +192
    s32 iHitsTaken;                   // +196
    s32 iVanishes;                    // +200
    u8 uStageOver;                    // +204
    u8 uTowerClean;                   // +205 floor 50 won under the level-one rule
    u8 aSpare[2];                     // +206
};
static_assert(sizeof(StageHandOver) == 208);

struct MiniMapMarker {
    f32 fX;
    f32 fZ;
    s32 iValue;
};

// FNV-1a (64-bit) of the game-wide state block's values (no addresses) and
// the mini-map hand-over, continued from uHash.
u64 HashGameState(u64 uHash);

// Mode, quest, tower floor.
void SetGameMode(s32 iMode);
s32 GetGameMode();
void SetCurQuest(s32 iQuest);
s32 GetCurQuest();
// floor = min(f, 50); the quest "floor%02d" with floor - 1 becomes current.
void SetTowerFloor(s32 iFloor);
void SetQuestByFloor(s32 iFloor);
s32 GetTowerFloor();

void SetVsDifficulty(s32 iValue);
s32 GetVsDifficulty();
void SetVsEnemySet(s32 iValue);
s32 GetVsEnemySet();  // 0 outside VS mode

// Party.
void SetPartyCount(s32 iCount);
s32 GetPartyCount();
// Character 0..9 into slot 0..1 with its keys and a copy of its record.
void SetPartyMember(s32 iSlot, s32 iChara, s32 iOutfit);
s32 GetPartyCharaId(s32 iSlot);  // -1 for a bad slot
u32 GetPartyCharaKey(s32 iSlot);
u32 GetPartyTransformedKey(s32 iSlot);
s32 GetPartyOutfit(s32 iSlot);
// The slot's 92-byte record copy into the first 92 bytes of pOut.
void CopyPartyRecord(s32 iSlot, CharaRecord* pOut);
const PartySlot* GetPartySlot(s32 iSlot);
void ClearParty();
// Voice banks and character packs of the party (stage loading).
void RegisterPartyResources();
s32 GetPairRank();  // of the two slots' characters; 0 with no party

// Quest rules of the running stage.
bool CanRetireHere();
s32 GetCurMissionKind();
bool IsTowerLastFloor();
bool IsStoryLastQuest();
bool IsFinalStage();

// Markers of the running stage and the menus.
void SetLevelOneRule(bool bOn);
bool IsLevelOneRule();
void SetStageByte(u8 uValue);
u8 GetStageByte();
void SetTowerMenuByte(u8 uValue);
u8 GetTowerMenuByte();
void SetTowerRecordShown(bool bShown);
bool IsTowerRecordShown();

// Stage hand-over. ClearStageHandOver clears the totals and the stage-over
// byte; ClearStageHandOverAll the whole block.
void ClearStageHandOver();
void ClearStageHandOverAll();
const StageHandOver* GetStageHandOver();
void SetStageFormRecord(s32 iSlot, s32 iForm, const FormRecord* pRecord);
const FormRecord* GetStageFormRecord(s32 iSlot, s32 iForm);
void SetStagePairValue(s32 iIndex, s32 iValue);
s32 GetStagePairValue(s32 iIndex);
void SetStageTotalDamage(f32 fValue);
f32 GetStageTotalDamage();
void SetStageBestCombo(s32 iValue);
s32 GetStageBestCombo();
void SetStageDefeated(s32 iValue);
s32 GetStageDefeated();
void SetStageHitsTaken(s32 iValue);
s32 GetStageHitsTaken();
void SetStageVanishes(s32 iValue);
s32 GetStageVanishes();
void SetStageOver(bool bOver);
bool IsStageOver();
void SetTowerCleanMarker(bool bOn);
bool GetTowerCleanMarker();
void SetMissionDisplayValue(s32 iValue);
s32 GetMissionDisplayValue();

// Stage-data values published by the stage-data reader.
void SetStageDataPos(const u8* pPos);
const u8* GetStageDataPos();
void SetStageDataVersion(u32 uVersion);
u32 GetStageDataVersion();
void SetStageFieldKey(u32 uKey);
u32 GetStageFieldKey();
void SetStageFieldVariant(u32 uVariant);
u32 GetStageFieldVariant();
// At most 19 characters are kept.
void SetStageDataName(const char* pszName);
const char* GetStageDataName();

// Mini-map hand-over.
void ResetMiniMapMarkers();
void SetMiniMapPlayerPos(const Vector4& pos);
Vector4 GetMiniMapPlayerPos();
// Ignored once two markers exist.
void AddMiniMapMarker(f32 fX, f32 fZ, s32 iValue);
s32 GetMiniMapMarkerCount();
const MiniMapMarker* GetMiniMapMarker(s32 iIndex);  // null outside the count

// Clears the mini-map hand-over, the stage display's counters and the stage
// hand-over (boot and stage set-up).
void ResetGameState();

// The action display's lookup table: row 0..20, column 0..27; -1 outside.
s32 GetActionDisplayCode(s32 iRow, s32 iColumn);
