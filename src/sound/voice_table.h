// The voice-table file: the cue-index tables of the system voices and the
// action voice sets of one voice language. It is a file of our own, listed
// in the registry group "SOUND" under the language's system-voice bank name
// with the tag "VOICE_TABLE" and loaded into the sound heap with the boot
// banks.
//
// Layout (little-endian; every offset from the start of the file, every
// block aligned to 4):
//   +0  VoiceTableHeader
//   +16 VOICE_TABLE_BLOCKS x VoiceTableBlock {offset, count}:
//       0 line table       count = 20 x 45 s16 cue indexes (slot-major)
//       1 keyed list       count triples {s16 slot, s16 key, s16 cue}
//       2 dialogue rows    count rows of 11 s16 {lo, hi, key, lines 1..7, 7 cues}
//       3 sequence rows    count rows of 3 s16 {lines 1..2, 2 cues}
//       4 announce cues    count = 3 s32
//       5 two-way announce count = 4 s32, by (flag, index)
//       6 special cues     count = 6 s32
//       7 special cues 2   count = 3 s32
//       8 voice keys       count VoiceTableKey records
//   a voice key's cue list: nCues u16 cue indexes; its rows: 36
//   VoiceTableRow {offset, count} of u16 line indexes, each below nCues.
// Added in version 1: everything above. A reader refuses a file whose
// minimum reader version is above its own.
//
// Error contract: ReadVoiceTable checks the whole file first (header,
// every block, count and offset against the size, every row's lines
// against its key's cue list); a file that fails any check is refused
// (false) and the tables it fills stay empty. Nothing outside the file is
// read.
#pragma once

#include <cstddef>
#include <vector>

#include "base/byte_view.h"
#include "system/voice_key_table.h"
#include "base/types.h"

constexpr u32 VOICE_TABLE_MAGIC = 0x4254564Fu;  // "OVTB"
constexpr u16 VOICE_TABLE_VERSION = 1;
constexpr s32 VOICE_TABLE_BLOCKS = 9;
constexpr s32 VOICE_LINE_SLOTS = 20;
constexpr s32 VOICE_LINES_PER_SLOT = 45;
constexpr s32 VOICE_DIALOG_ROW_WORDS = 11;
constexpr s32 VOICE_DIALOG_LINES_MAX = 7;
constexpr s32 VOICE_SEQUENCE_ROW_WORDS = 3;
constexpr s32 VOICE_ANNOUNCE_COUNT = 3;
constexpr s32 VOICE_ANNOUNCE2_COUNT = 4;
constexpr s32 VOICE_SPECIAL_COUNT = 6;
constexpr s32 VOICE_SPECIAL2_COUNT = 3;
constexpr s32 VOICE_KEY_ROWS = 36;

enum VoiceTableBlockId : s32 {
    VOICE_BLOCK_LINES = 0,
    VOICE_BLOCK_KEYED = 1,
    VOICE_BLOCK_DIALOG = 2,
    VOICE_BLOCK_SEQUENCE = 3,
    VOICE_BLOCK_ANNOUNCE = 4,
    VOICE_BLOCK_ANNOUNCE2 = 5,
    VOICE_BLOCK_SPECIAL = 6,
    VOICE_BLOCK_SPECIAL2 = 7,
    VOICE_BLOCK_KEYS = 8,
};

struct VoiceTableHeader {
    u32 uMagic;          // +0 VOICE_TABLE_MAGIC
    u16 uVersion;        // +4
    u16 uMinReader;      // +6 the oldest reader that understands the file
    u32 uBlockCount;     // +8 VOICE_TABLE_BLOCKS or more (later blocks are skipped)
    u32 uReserved;       // +12
};
static_assert(sizeof(VoiceTableHeader) == 16);
static_assert(offsetof(VoiceTableHeader, uBlockCount) == 8);

struct VoiceTableBlock {
    u32 uOffset;  // +0
    u32 uCount;   // +4 elements of the block's kind
};
static_assert(sizeof(VoiceTableBlock) == 8);

struct VoiceTableKey {
    u32 uKey;         // +0 name key of the voice key ("n03", "g03", "en13_02", ...)
    u32 uCueOffset;   // +4 the cue list
    u32 uCueCount;    // +8
    u32 uRowOffset;   // +12 VOICE_KEY_ROWS VoiceTableRow records
};
static_assert(sizeof(VoiceTableKey) == 16);
static_assert(offsetof(VoiceTableKey, uRowOffset) == 12);

struct VoiceTableRow {
    u32 uOffset;  // +0 u16 line indexes
    u32 uCount;   // +4 0: the row has no line
};
static_assert(sizeof(VoiceTableRow) == 8);

// The tables of one language, read out of a checked file (copies; the file
// may go once read).
struct VoiceTables {
    VoiceTables() = default;
    VoiceTables(VoiceTables&&) = default;
    VoiceTables& operator=(VoiceTables&&) = default;
    // The groups point into the rows: never copied.
    VoiceTables(const VoiceTables&) = delete;
    VoiceTables& operator=(const VoiceTables&) = delete;

    bool bLoaded = false;
    s16 aaLine[VOICE_LINE_SLOTS][VOICE_LINES_PER_SLOT] = {};
    std::vector<s16> keyed;      // triples
    std::vector<s16> dialog;     // rows of 11
    std::vector<s16> sequence;   // rows of 3
    s32 aAnnounce[VOICE_ANNOUNCE_COUNT] = {};
    s32 aAnnounce2[VOICE_ANNOUNCE2_COUNT] = {};
    s32 aSpecial[VOICE_SPECIAL_COUNT] = {};
    s32 aSpecial2[VOICE_SPECIAL2_COUNT] = {};
    struct Key {
        u32 uKey;
        std::vector<u16> cues;
        std::vector<std::vector<u16>> rows;   // VOICE_KEY_ROWS
        VoiceGroup aGroup[VOICE_KEY_ROWS];    // views of rows
    };
    std::vector<Key> keys;
};

// Checks the whole file and fills *pOut; false (and *pOut emptied) when it is refused.
bool ReadVoiceTable(ByteView file, VoiceTables* pOut);
