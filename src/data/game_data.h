// The saved blocks and the run's work area.
//
// GameData (32 KiB) is one save slot; the system block (32 KiB) is the
// payload of the system file and begins with SystemData. Both are written
// and read as raw bytes, so their layouts are file formats: little-endian,
// fixed-width fields at the offsets asserted below. The game and system flag
// stores sit inside them, and the two work flag stores inside the work area;
// the initialisers attach all four to the flag module.
//
// Bad indexes never reach outside a block: accessors answer 0, false or
// null for them and setters ignore them. Counts that a loaded file carries
// (the pending notices) are taken only within their capacity.
#pragma once

#include <cstddef>

#include "data/config_data.h"
#include "data/flag_store.h"
#include "data/chara_keys.h"
#include "data/chara_status.h"
#include "system/startup_keys.h"
#include "base/types.h"

constexpr s32 PAIR_COUNT = CHARA_PAIR_COUNT;
constexpr s32 UNLOCK_NOTICE_MAX = 100;
constexpr s32 TUTORIAL_PAGE_COUNT = 16;      // pages 1..16
constexpr s32 ANNOUNCED_CONTENT_MAX = 200;
constexpr s32 GAME_STATUS_ROW_MAX = 32;
constexpr s32 BACKLOG_MAX = 100;
constexpr s32 DATA_BLOCK_SIZE = 0x8000;
constexpr s32 DATA_VERSION = 100;
constexpr s32 TOWER_TOP_FLOOR = 50;
// 1,000 hours 59 minutes 59 seconds at 60 frames a second.
constexpr f32 PLAY_TIME_CAP = 216215940.0f;


// One character (108 bytes). The first 92 bytes are what a party slot copies.
struct CharaRecord {
    FormRecord aForms[2];  // +0   human, transformed
    u8 uHumanSpecial;      // +88  "Op_HumanExe" marker
    u8 uPairAttack;        // +89  "Op_LilyAttack" marker
    u8 aPad[2];            // +90
    s32 iBestTowerFloor;   // +92  0..50
    s32 iPlayCounter;      // +96
    s32 iQuestCounter;     // +100
    s32 iPickCounter;      // +104
};
static_assert(sizeof(CharaRecord) == 108);
static_assert(offsetof(CharaRecord, uHumanSpecial) == 88);
static_assert(offsetof(CharaRecord, iBestTowerFloor) == 92);
static_assert(offsetof(CharaRecord, iPickCounter) == 104);
constexpr size_t CHARA_RECORD_COPY_BYTES = offsetof(CharaRecord, iBestTowerFloor);
static_assert(CHARA_RECORD_COPY_BYTES == 92);

// A pending unlock notice (8 bytes): kind 0 a text key, 1 an item key, 2..4
// a character key for costume sets 0..2.
struct UnlockNotice {
    s32 iKind;
    u32 uKey;
};
static_assert(sizeof(UnlockNotice) == 8);

// One save slot.
struct GameData {
    s32 iVersion;                             // +0     100
    f32 fPlayTime;                            // +4     frames, 60 a second
    CharaRecord aCharas[CHARA_COUNT];         // +8
    u32 uVsChaptersWon;                       // +1088  bit n: chapter n
    s32 aiPairValues[PAIR_COUNT];             // +1092
    s32 aiMedalCounts[MEDAL_COUNT];           // +1272
    u8 aUnused0[7192 - 1392];                 // +1392
    s32 iUnlockNoticeCount;                   // +7192
    UnlockNotice aUnlockNotices[UNLOCK_NOTICE_MAX];  // +7196
    FlagStore gameFlags;                      // +7996
    u8 aUnused1[DATA_BLOCK_SIZE - 15676];     // +15676
};
static_assert(sizeof(GameData) == DATA_BLOCK_SIZE);
static_assert(offsetof(GameData, aCharas) == 8);
static_assert(offsetof(GameData, uVsChaptersWon) == 1088);
static_assert(offsetof(GameData, aiPairValues) == 1092);
static_assert(offsetof(GameData, aiMedalCounts) == 1272);
static_assert(offsetof(GameData, iUnlockNoticeCount) == 7192);
static_assert(offsetof(GameData, aUnlockNotices) == 7196);
static_assert(offsetof(GameData, gameFlags) == 7996);

// The installation's data (13,940 bytes) at the start of the system block.
struct SystemData {
    s32 iVersion;                                              // +0      100
    ConfigData config;                                         // +4
    u32 auReadMarks[READ_MARK_RECORD_COUNT * READ_MARK_WORDS]; // +440
    FlagStore systemFlags;                                     // +5440
    u8 auTutorialSeen[TUTORIAL_PAGE_COUNT];                    // +13120 page p at 13119 + p
    u32 uAnnouncedCount;                                       // +13136
    u32 auAnnounced[ANNOUNCED_CONTENT_MAX];                    // +13140
};
static_assert(sizeof(SystemData) == 13940);
static_assert(offsetof(SystemData, config) == 4);
static_assert(offsetof(SystemData, auReadMarks) == 440);
static_assert(offsetof(SystemData, systemFlags) == 5440);
static_assert(offsetof(SystemData, auTutorialSeen) == 13120);
static_assert(offsetof(SystemData, uAnnouncedCount) == 13136);
static_assert(offsetof(SystemData, auAnnounced) == 13140);

// The payload of the system file: SystemData and bytes nothing uses (zero).
struct SystemBlock {
    SystemData data;
    u8 aUnused[DATA_BLOCK_SIZE - sizeof(SystemData)];
};
static_assert(sizeof(SystemBlock) == DATA_BLOCK_SIZE);

// A row of the boot pack's "GAMESTATUS" file (40 bytes, the first word its key).
struct GameStatusRow {
    u32 uKey;
    u8 aData[36];
};
static_assert(sizeof(GameStatusRow) == 40);

// A line of the story backlog (580 bytes).
struct BacklogEntry {
    char szText[512];
    char szSpeaker[32];
    char szVoice[32];
    s32 iValue;
};
static_assert(sizeof(BacklogEntry) == 580);

// State of one run, never saved.
struct GameWorkArea {
    FlagStore workFlags;                           // +0
    FlagStore workFlags2;                          // +7680
    u8 auSceneBytes[3];                            // +15360
    s32 iLastSaveSlot;                             // +15364 -1 at start
    f32 fPlayTimeCap;                              // +15368
    GameStatusRow aStatusRows[GAME_STATUS_ROW_MAX];  // +15372
    u8 uContentChecked;                            // +16652
    s32 iBacklogCount;                             // +16656
    BacklogEntry aBacklog[BACKLOG_MAX];            // +16660
};
static_assert(sizeof(GameWorkArea) == 74660);

// Blocks.
GameData* GetGameData();
s32 GetGameDataSize();  // 0x8000
SystemData* GetSystemData();
SystemBlock* GetSystemBlock();
GameWorkArea* GetGameWorkArea();
s32 GetDataBlockSize();  // 32,768
// Copies into the system block; a negative length means the whole block,
// and no more than the block is copied.
void LoadSystemDataBytes(const void* pData, s32 iLength);

// Start-up: zeroes the system block (version 100) and the work area, sets
// the settings defaults, the play-time cap and last save slot -1, and
// empties the content item list.
void InitSystemData();
void ClearGameWorkArea();
// New game: zeroes the game block (version 100) and sets the new-game
// characters, levels and pair values, turns the cheat switches off and
// resets the game flags. bKeep is passed by callers and not read.
void InitGameData(bool bKeep);
void InitFormRecord(FormRecord* pForm);
void InitCharaForms(CharaRecord* pRecord);
void SetFormLevelExp(s32 iChara, s32 iLevel, s32 iExp, bool bTransformed);

// Play time.
f32 GetPlayTime();
// Adds this frame's step (60 per second at any frame rate), up to the cap.
void AddPlayTime();
// Whole frames split; answers the hundredths. Without minutes the seconds
// are the total seconds; without hours the minutes are the total minutes.
s32 SplitPlayTime(s32* piSeconds, s32* piMinutes, s32* piHours);

s32 GetLastSaveSlot();
void SetLastSaveSlot(s32 iSlot);

// Tutorial pages 1..16.
bool IsTutorialSeen(s32 iPage);
void MarkTutorialSeen(s32 iPage);

// The three story-scene bytes.
u8 GetSceneByte0();
u8 GetSceneByte1();
u8 GetSceneByte2();
void SetSceneByte0(u8 uValue);
void SetSceneByte1(u8 uValue);
void SetSceneByte2(u8 uValue);

bool IsContentChecked();
void SetContentChecked(bool bDone);

// Backlog: count 0..100; entries 0..99 (null outside).
s32 GetBacklogCount();
void SetBacklogCount(s32 iCount);
BacklogEntry* GetBacklogEntry(s32 iIndex);
void CopyBacklogEntry(s32 iTo, s32 iFrom);
void CopyBacklogText(s32 iIndex, const char* pszText);
void CopyBacklogSpeaker(s32 iIndex, const char* pszSpeaker);
void CopyBacklogVoice(s32 iIndex, const char* pszVoice);
void CopyBacklogValue(s32 iIndex, s32 iValue);

// "GAMESTATUS": u32 count A, A rows of 20 bytes, u32 count B, B rows of 40
// bytes. The first 32 of the B rows are kept (the others cleared). Null, or
// a file whose counts do not fit its size, changes nothing.
void LoadGameStatusRows(const void* pData, size_t uSize);
// Null for key 0 or no match.
const GameStatusRow* FindGameStatusRow(u32 uKey);

// Characters 0..9.
// Name key of "n%02d" (human form) or "g%02d" (transformed form) with the
// character number.
u32 CharaFormKey(s32 iChara, bool bTransformed);
CharaRecord* GetCharaData(s32 iChara);
// Copies the first 92 bytes of the source into the record.
void SetCharaData(s32 iChara, const CharaRecord* pSource);
s32 GetCharaTowerFloor(s32 iChara);
// Stores a floor above the best and then clears the tower record-shown marker.
void RaiseBestTowerFloor(s32 iChara, s32 iFloor);
void ResetBestTowerFloor(s32 iChara);
s32 CountCharasAtTowerTop();
s32 GetPlayCounter(s32 iChara);
void SetPlayCounter(s32 iChara, s32 iValue);
s32 GetQuestCounter(s32 iChara);
void SetQuestCounter(s32 iChara, s32 iValue);
s32 GetPickCounter(s32 iChara);
void SetPickCounter(s32 iChara, s32 iValue);
// Order of rank: human-form level descending, experience descending, index
// ascending (negative: a before b).
s32 CompareCharaRank(s32 iA, s32 iB);
void GetTopChara(s32* piIndex, s32* piLevel);

s32 GetPairValue(s32 iA, s32 iB);
void AddPairValue(s32 iA, s32 iB);
s32 GetPairValueOrZero(s32 iA, s32 iB);
s32 GetPairRankOf(s32 iA, s32 iB);  // 1..10
void RaisePairValues();

// VS chapters 0..31.
void SetVsChapterWon(s32 iChapter);
bool IsVsChapterWon(s32 iChapter);

// Pending unlock notices. The count answers 0..100 whatever the block holds.
s32 GetUnlockNoticeCount();
void SetUnlockNoticeCount(s32 iCount);  // clamped to 0..100
UnlockNotice* GetUnlockNoticeEntry(s32 iIndex);  // null outside 0..99
void ClearUnlockNotices();
// A pending entry with the key and, when the kind is >= 0, that kind.
bool FindUnlockNotice(u32 uKey, s32 iKind);
// Appends at the entry with index count; false (nothing added) when full.
bool AddUnlockNotice(s32 iKind, u32 uKey);
