// Attack-definition data: the record layouts of the attack file ("ATTACK",
// "COMMON_ATK": combo table then attack table), the action file ("ANIME")
// and the AI file ("AI"), and the typed tables the readers fill.
//
// The readers (atk_data_read.cpp) copy every record out of the loaded bytes
// (offsets may be unaligned) and never write to them; the references a
// record names by index (cue records, cue sets) are resolved into side
// arrays of pointers into the table's own copies. A table is not copyable:
// those pointers point into it.
//
// Frame values are stored as in the file, in half frames; the accessors
// double them (Frames).
#pragma once

#include <cstddef>
#include <vector>

#include "actor/atk_cue.h"
#include "base/byte_view.h"
#include "base/types.h"

constexpr s32 COMBO_GROUP_COUNT = 6;
constexpr s32 COMBO_ROW_MAX = 16;
constexpr s32 COMBO_STEP_COUNT = 13;
constexpr s32 ATK_ENTRY_MAX = 64;
constexpr s32 ATK_ARRAY_COUNT = 17;
constexpr s32 ACTION_ROW_COUNT = 119;
constexpr s32 ACTION_ROW_WORDS = 15;
constexpr s32 ACTION_ATTACH_COUNT = 5;
constexpr s32 ACTION_MOTION_LIST_COUNT = 8;
constexpr s32 ACTION_EVENT_LIST_COUNT = 19;
constexpr s32 ACTION_OLD_BLOCK_BYTES = 4480;  // versions below 106
constexpr s32 ACTION_COLOR_MAX = 20;          // version 114
constexpr s32 ACTION_COLOR_MAX_OLD = 16;      // versions 106..113 and above 114
constexpr s32 AI_VERSION = 101;
constexpr s32 AI_HEAD_BYTES = 12;
constexpr s32 AI_LEVEL_ROWS = 100;
constexpr s32 AI_LEVEL_ROW_BYTES = 88;
constexpr s32 AI_ACTION_ROW_MAX = 50;
constexpr s32 AI_ACTION_ROW_BYTES = 64;
constexpr s32 ATK_VERSION_INPUT_ROWS = 103;  // input rows added in 103
constexpr s32 ACTION_VERSION_NEW_LAYOUT = 106;
constexpr s32 ACTION_VERSION_EVENTS = 114;

// A stored half-frame value as frames.
inline f32 Frames(f32 fStored) { return fStored * 2.0f; }

// ---- file records (little-endian, 4-byte fields)

// Cue record as stored: a name and a slot the reader fills with its cue id.
struct AtkCueRecord {
    char szName[CUE_NAME_BYTES];  // +0
    s32 nSlot;                    // +32
};
static_assert(sizeof(AtkCueRecord) == 36);

struct AtkCueSetRecord {
    s32 anIndex[GROUND_MATERIAL_COUNT];  // +0 into the first cue table, -1 none
    u32 auSlot[GROUND_MATERIAL_COUNT];   // +32 reference slots
};
static_assert(sizeof(AtkCueSetRecord) == 64);

struct AtkComboStep {
    s32 nCode;        // +0 0 empty, 1 link, else the request code it answers
    s32 nAttack;      // +4 attack-table entry it starts
    s32 nLevel;       // +8 level needed plus 1
    s32 nCond;        // +12 step condition
    u32 uFollowMask;  // +16 bits 0..12: steps of the next row; 0x2000, 0x4000 continuation
};
static_assert(sizeof(AtkComboStep) == 20);

// Head of the records of arrays 1..12: two state conditions, a condition key.
struct AtkRowHead {
    s32 nState0;   // +0
    s32 nState1;   // +4
    s32 nCondKey;  // +8
};
static_assert(sizeof(AtkRowHead) == 12);

struct AtkMotionRow {
    AtkRowHead head;
    s32 nMotion;      // +12 0..118
    s32 bLoop;        // +16
    f32 fSpeed;       // +20
    f32 fLoopBack;    // +24
    f32 fEnd;         // +28
    f32 fBlend;       // +32
    f32 fValue5;      // +36
};
static_assert(sizeof(AtkMotionRow) == 40);

struct AtkAttackRow {
    AtkRowHead head;
    f32 fHitStart;     // +12
    f32 fHitEnd;       // +16
    f32 fRowEnd;       // +20 negative: the end of the motion
    f32 fCancelStart;  // +24
    f32 fCancelEnd;    // +28
    f32 fTurnSpeed;    // +32
};
static_assert(sizeof(AtkAttackRow) == 36);

struct AtkHitShape {
    AtkRowHead head;
    s32 nKind;          // +12 0 sphere, 1 sector, 2 segment
    s32 nSource;        // +16 -1: the character itself
    u32 uNodeKey;       // +20 0: none
    s32 anUnused24[2];  // +24
    f32 afOffset[3];    // +32 offset, or segment start
    f32 fRadius;        // +44
    f32 fSectorHeight;  // +48
    s32 nAngle;         // +52 whole degrees
    s32 anUnused56[5];  // +56
    f32 afSegEnd[3];    // +76
};
static_assert(sizeof(AtkHitShape) == 88 && offsetof(AtkHitShape, afSegEnd) == 76);

struct AtkShotPattern {
    AtkRowHead head;
    s32 nShape;         // +12 0 or 3 sphere, 2 or 4 segment
    f32 fRadius;        // +16
    s32 bGravity;       // +20
    s32 bWallEnd;       // +24
    s32 bCarries;       // +28
    f32 afSegStart[3];  // +32
    f32 afSegEnd[3];    // +44
};
static_assert(sizeof(AtkShotPattern) == 56);

struct AtkShotBurst {
    AtkRowHead head;
    s32 nShape;            // +12
    s32 nEffect;           // +16
    s32 nStartShake;       // +20
    f32 fLife;             // +24
    s32 nHits;             // +28
    f32 fInterval;         // +32
    s32 nPower;            // +36
    s32 bBreak9999;        // +40
    s32 bPowerAlt9999;     // +44
    s32 nReaction;         // +48
    s32 bKnockHeading;     // +52
    f32 afKnock[3];        // +56
    f32 fKeep;             // +68
    s32 nWord;             // +72
    s32 nCue;              // +76 first cue table
    s32 nCueSet;           // +80
    s32 anHitEffect[2];    // +84
    s32 nVictimShake;      // +92
    f32 fHitStopCode;      // +96
    f32 fRadius;           // +100
    f32 afSegStart[3];     // +104
    f32 afSegEnd[3];       // +116
    u32 uCueSlot;          // +128
    u32 uCueSetSlot;       // +132
};
static_assert(sizeof(AtkShotBurst) == 136 && offsetof(AtkShotBurst, nCue) == 76);

struct AtkHitRow {
    AtkRowHead head;
    f32 fStart;            // +12
    f32 fEnd;              // +16
    s32 nHitCount;         // +20
    f32 fInterval;         // +24
    s32 nPower;            // +28
    s32 bBreak9999;        // +32
    s32 bPowerAlt9999;     // +36
    s32 nReaction;         // +40
    s32 bKnockHeading;     // +44
    f32 afKnock[3];        // +48
    f32 fKeep;             // +60
    s32 nWord;             // +64
    s32 nCue;              // +68
    s32 nCueSet;           // +72
    s32 anHitEffect[2];    // +76
    s32 nOwnerShake;       // +84
    s32 nVictimShake;      // +88
    f32 fHitStopCode;      // +92
    s32 nShapeFirst;       // +96
    s32 nShapeLast;        // +100
    u32 uCueSlot;          // +104
    u32 uCueSetSlot;       // +108
};
static_assert(sizeof(AtkHitRow) == 112 && offsetof(AtkHitRow, nCue) == 68);

struct AtkShotRow {
    AtkRowHead head;
    f32 fFire;             // +12
    f32 fLife;             // +16
    s32 nEffect;           // +20
    s32 nOrigin;           // +24
    u32 uOriginNode;       // +28
    f32 afOffset[3];       // +32
    s32 bDirInNode;        // +44
    f32 afDir[3];          // +48
    s32 nHits;             // +60
    f32 fInterval;         // +64
    s32 nPower;            // +68
    s32 bPersistent;       // +72
    s32 bBreak9999;        // +76
    s32 bPowerAlt9999;     // +80
    s32 nReaction;         // +84
    s32 bKnockHeading;     // +88
    f32 afKnock[3];        // +92
    f32 fKeep;             // +104
    s32 nWord;             // +108
    s32 nCue;              // +112
    s32 nCueSet;           // +116
    s32 anHitEffect[2];    // +120
    s32 nVictimShake;      // +128
    f32 fHitStopCode;      // +132
    f32 afHoming[3];       // +136
    s32 nHomingCone;       // +148
    s32 nHomingBonus;      // +152
    s32 nPatternFirst;     // +156
    s32 nPatternLast;      // +160
    s32 nBurstFirst;       // +164
    s32 nBurstLast;        // +168
    u32 uCueSlot;          // +172
    u32 uCueSetSlot;       // +176
};
static_assert(sizeof(AtkShotRow) == 180 && offsetof(AtkShotRow, nCue) == 112);

struct AtkPushRow {
    AtkRowHead head;
    f32 fFrame;     // +12
    f32 afPush[3];  // +16
    f32 fKeep;      // +28
};
static_assert(sizeof(AtkPushRow) == 32);

struct AtkInputRow {
    AtkRowHead head;
    f32 fStart;      // +12
    f32 fEnd;        // +16
    f32 fCharge;     // +20
    s32 nInputKind;  // +24
    s32 nNoJump;     // +28
    s32 nLevel;      // +32
};
static_assert(sizeof(AtkInputRow) == 36);

struct AtkFrameEvent {
    AtkRowHead head;
    s32 nKind;          // +12
    f32 fStart;         // +16
    f32 fEnd;           // +20
    u32 uValue;         // +24 a word or a float, by kind
    f32 afValue[4];     // +28
    s32 anUnused44[3];  // +44
    s32 nWord;          // +56
    u32 uDataKey;       // +60
};
static_assert(sizeof(AtkFrameEvent) == 64);

struct AtkSpeedRow {
    AtkRowHead head;
    f32 fFactor;  // +12
    f32 fStart;   // +16
    f32 fEnd;     // +20
};
static_assert(sizeof(AtkSpeedRow) == 24);

struct AtkStatusRow {
    AtkRowHead head;
    f32 fFrame;     // +12
    u32 uBuffKey;   // +16
    s32 nTarget;    // +20 0 the character itself
};
static_assert(sizeof(AtkStatusRow) == 24);

struct AtkUnreadRow {
    u8 abData[32];
};
static_assert(sizeof(AtkUnreadRow) == 32);

struct AtkHitStopRow {
    s32 anUnused[3];
    f32 fStart;  // +12
    f32 fEnd;    // +16
    f32 fScale;  // +20
};
static_assert(sizeof(AtkHitStopRow) == 24);

struct AtkValueRange {
    s32 anUnused[3];
    f32 fStart;  // +12
    f32 fEnd;    // +16
    f32 fValue;  // +20
};
static_assert(sizeof(AtkValueRange) == 24);

struct AtkWindowWord {
    s32 anUnused[3];
    s32 nWord;  // +12
};
static_assert(sizeof(AtkWindowWord) == 16);

// Name-condition row; "index to" is computed by the reader.
struct AtkNameCondRow {
    s32 nState0;   // +0
    s32 nState1;   // +4
    s32 nFrom;     // +8
    s32 nTo;       // +12 negative: open
    s32 nKind;     // +16 0 second name, 2 key name, 3 form name, 4 closes the rows before
    s32 nSubject;  // +20 0 this character, 1 the other, 2 nobody
    u32 uNameKey;  // +24
    s32 nCompare;  // +28 0 equal, 1 different
    s32 nUnused;   // +32
};
static_assert(sizeof(AtkNameCondRow) == 36);

// Cue references of a hit row, shot row or burst (null: none).
struct AtkCueRefs {
    const CAtkCue* pCue = nullptr;
    const CAtkCueSet* pCueSet = nullptr;
};

// ---- tables

// The three sound tables shared by the attack file and the action file.
struct CAtkSoundTables {
    std::vector<CAtkCue> cues;       // table 1
    std::vector<CAtkCueSet> cueSets;  // table 2 (pointers into cues)
    std::vector<CAtkCue> voiceCues;  // table 3

    // Record i of table 1 or 3; null outside.
    const CAtkCue* Cue(s32 i) const { return i >= 0 && size_t(i) < cues.size() ? &cues[size_t(i)] : nullptr; }
    const CAtkCueSet* CueSet(s32 i) const
    {
        return i >= 0 && size_t(i) < cueSets.size() ? &cueSets[size_t(i)] : nullptr;
    }
    const CAtkCue* VoiceCue(s32 i) const
    {
        return i >= 0 && size_t(i) < voiceCues.size() ? &voiceCues[size_t(i)] : nullptr;
    }
};

struct CAtkComboTable {
    AtkComboStep aaaSteps[COMBO_GROUP_COUNT][COMBO_ROW_MAX][COMBO_STEP_COUNT];
    s32 anCount[COMBO_GROUP_COUNT];
};

// The attack data of one action.
struct AtkActionEntry {
    std::vector<AtkMotionRow> motionRows;      // 1
    std::vector<AtkAttackRow> attackRows;      // 2
    std::vector<AtkHitShape> hitShapes;        // 3
    std::vector<AtkShotPattern> shotPatterns;  // 4
    std::vector<AtkShotBurst> shotBursts;      // 5
    std::vector<AtkHitRow> hitRows;            // 6
    std::vector<AtkShotRow> shotRows;          // 7
    std::vector<AtkPushRow> pushRows;          // 8
    std::vector<AtkInputRow> inputRows;        // 9 (version 103 and up)
    std::vector<AtkFrameEvent> frameEvents;    // 10
    std::vector<AtkSpeedRow> speedRows;        // 11
    std::vector<AtkStatusRow> statusRows;      // 12
    std::vector<AtkUnreadRow> unreadRows;      // 13
    std::vector<AtkHitStopRow> hitStopRows;    // 14
    std::vector<AtkValueRange> valueRanges;    // 15
    std::vector<AtkWindowWord> windowWords;    // 16
    std::vector<AtkNameCondRow> nameConds;     // 17
    // Resolved cue references, one per burst, hit row and shot row.
    std::vector<AtkCueRefs> burstCues;
    std::vector<AtkCueRefs> hitRowCues;
    std::vector<AtkCueRefs> shotRowCues;
};

class CAtkData {
public:
    CAtkData() = default;
    CAtkData(const CAtkData&) = delete;
    CAtkData& operator=(const CAtkData&) = delete;

    void Clear();
    s32 GetEntryCount() const { return nEntries; }
    // Entry i (0..count-1); null outside.
    const AtkActionEntry* GetEntry(s32 i) const { return i >= 0 && i < nEntries ? &aEntries[i] : nullptr; }

    CAtkSoundTables sound;
    s32 nEntries = 0;
    AtkActionEntry aEntries[ATK_ENTRY_MAX];
};

// ---- action file

struct ActionAttach {
    u32 uNameKey;
    s32 nModelRow;  // filled by the loader; -1 until then
};

// One action row: 15 words (Part of the action machine); the loop-back and
// end frames at +36 and +40 are doubled by the accessors when above 0.
struct ActionRow {
    s32 anWord[ACTION_ROW_WORDS];
};
static_assert(sizeof(ActionRow) == 60);

struct ActionSoundKey {
    u8 abHead[8];          // +0
    s32 anCue[4];          // +8 first cue table
    s32 anCueSet[4];       // +24
    u8 abMid[8];           // +40
    u32 auCueSlot[4];      // +48
    u32 auCueSetSlot[4];   // +64
};
static_assert(sizeof(ActionSoundKey) == 80);

struct ActionVoiceKey {
    u8 abHead[16];        // +0
    s32 anVoice[4];       // +16 third cue table
    u32 auVoiceSlot[4];   // +32
};
static_assert(sizeof(ActionVoiceKey) == 48);

struct ActionNameCondRow {
    s32 nFrom;     // +0
    s32 nTo;       // +4 computed
    s32 nKind;     // +8
    s32 nSubject;  // +12
    u32 uNameKey;  // +16
    s32 nCompare;  // +20
    s32 nUnused;   // +24
};
static_assert(sizeof(ActionNameCondRow) == 28);

// Record sizes of the 19 lists of a motion event record.
constexpr s32 kActionEventRecordSize[ACTION_EVENT_LIST_COUNT] = {16, 16, 20, 72, 80, 48, 20, 16, 12, 20,
                                                                 16, 36, 36, 16, 20, 20, 16, 20, 28};
enum : s32 {
    ACTION_EVENT_SOUND_KEYS = 4,       // list 5
    ACTION_EVENT_VOICE_KEYS = 5,       // list 6
    ACTION_EVENT_NAME_CONDS = 18,      // list 19
};

struct ActionSoundRefs {
    const CAtkCue* apCue[4] = {};
    const CAtkCueSet* apCueSet[4] = {};
};
struct ActionVoiceRefs {
    const CAtkCue* apVoice[4] = {};
};

// Timed motion events of one action row (version 114 files only).
struct ActionEventRecord {
    u32 uPresent = 0;
    // Each list's records as stored (count x record size bytes).
    std::vector<u8> aList[ACTION_EVENT_LIST_COUNT];
    u32 uApplyStartRoot = 0;
    // Typed copies of the lists the reader fixes up.
    std::vector<ActionSoundKey> soundKeys;
    std::vector<ActionSoundRefs> soundRefs;
    std::vector<ActionVoiceKey> voiceKeys;
    std::vector<ActionVoiceRefs> voiceRefs;
    std::vector<ActionNameCondRow> nameConds;

    s32 GetCount(s32 iList) const;
    // Record n of list iList (its bytes); null outside.
    const u8* GetRecord(s32 iList, s32 n) const;
};

struct ActionColorRecord {
    u8 abData[28];
};
static_assert(sizeof(ActionColorRecord) == 28);

class CActionTable {
public:
    CActionTable() { Clear(); }
    CActionTable(const CActionTable&) = delete;
    CActionTable& operator=(const CActionTable&) = delete;

    // Zeroes the table; the first eight words of every action row are -1.
    void Clear();

    // Row i (0..118); null outside.
    const ActionRow* GetRow(s32 i) const { return i >= 0 && i < ACTION_ROW_COUNT ? &aRows[i] : nullptr; }
    // Loop-back (+36) and end (+40) frames of row i: doubled when above 0.
    f32 GetLoopBackFrame(s32 i) const;
    f32 GetEndFrame(s32 i) const;
    const ActionEventRecord* GetEvents(s32 i) const
    {
        return i >= 0 && i < ACTION_ROW_COUNT ? &aEvents[i] : nullptr;
    }

    s32 nVersion = 0;
    CAtkSoundTables sound;
    ActionAttach aAttach[ACTION_ATTACH_COUNT];
    std::vector<u32> aMotionList[ACTION_MOTION_LIST_COUNT];  // file-name keys, 0 none
    ActionRow aRows[ACTION_ROW_COUNT];
    ActionEventRecord aEvents[ACTION_ROW_COUNT];
    s32 nColorCount = 0;
    ActionColorRecord aColors[ACTION_COLOR_MAX];
};

// ---- AI file

struct CAiTable {
    u8 abHead[AI_HEAD_BYTES];
    u8 aaLevel[AI_LEVEL_ROWS][AI_LEVEL_ROW_BYTES];
    s32 nActionCount;  // at most 50
    u8 aaAction[AI_ACTION_ROW_MAX][AI_ACTION_ROW_BYTES];
};

// ---- readers
//
// Each takes the file's version word and the bytes that follow it. A file
// cut short, a count that reaches past the bytes present or a negative
// count is refused: the reader returns false and the table is left cleared
// (treated as absent); nothing outside the bytes is read. On success
// *puNext (when given) receives the number of bytes read, where the next
// reader of the same file starts.

// Six groups of at most 16 rows of 13 steps; rows beyond 16 are skipped.
bool ReadComboTable(s32 nVersion, ByteView src, CAtkComboTable* pDst, size_t* puNext);
// Sound tables, then at most 64 entries of 17 arrays (entries beyond are
// skipped); cue references resolved; name-condition "index to" computed.
// The owner key plays no part in the reading.
bool ReadAtkData(s32 nVersion, ByteView src, CAtkData* pDst, u32 uOwnerKey, size_t* puNext);
// The version word and the -1 words are set even without bytes.
bool ReadActionTable(s32 nVersion, ByteView src, CActionTable* pDst, u32 uOwnerKey, size_t* puNext);
void ClearActionTable(CActionTable* pTable);
// Version 101 only; any other version zero-fills the table, reads nothing
// and leaves *puNext untouched.
bool ReadAiTable(s32 nVersion, ByteView src, CAiTable* pDst, size_t* puNext);
// The three counted tables; cue ids resolved through the sound banks.
// Returns the bytes read, or 0 when refused (the tables are then empty).
size_t ReadSoundTables(CAtkSoundTables* pDst, ByteView src);

// Hit-stop time of a code: 65536 power/7.5 (at most 7), 0..65541 the fixed
// steps 0, 0.5, 1, 2, 3, 7; any other value is the time itself.
f32 ResolveHitStopTime(f32 fCode, f32 fPower);
// Shake strength of a kind: 1 power/4 (at most 48), 2..6 3, 6, 12, 24, 48.
f32 ResolveShakeStrength(s32 nKind, f32 fPower);
