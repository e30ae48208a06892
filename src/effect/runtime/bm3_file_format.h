// Records of effect files ("IBMB", version 0x01030101). All values are
// little-endian; header offsets are decimal, node-record offsets hexadecimal.
//
// An effect file is a 96-byte header, the node tree (root record at 96, each
// record followed by its children's subtrees), a string block and a data
// block. References into the blocks are 8-byte slots holding an offset from
// the block start; all-ones is "none", 0 is the block start. The image is
// never rewritten: CBm3File (bm3_file.h) parses it once into a checked index
// and resolves slots when they are read.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr u32 BM3_FILE_MAGIC = 0x424D4249;     // "IBMB"
constexpr u32 BM3_FILE_VERSION = 0x01030101;
constexpr u32 BM3_ROOT_OFFSET = 96;
constexpr u32 BM3_TICKS_PER_UNIT = 10000;      // effect time: ticks per time unit
constexpr u32 BM3_NAME_TABLE_COUNT = 4;        // texture, model, spare, effect
constexpr u32 BM3_STRING_AREA_COUNT = 4;

// Name tables of the header.
enum Bm3NameTable : u32 {
    BM3_NAMES_TEXTURE = 0,
    BM3_NAMES_MODEL = 1,
    BM3_NAMES_SPARE = 2,
    BM3_NAMES_EFFECT = 3,
};

struct Bm3FileHeader {
    u32 uMagic;                                 // 0
    u32 uVersion;                               // 4
    u8 uNameForm;                               // 8  (value & 0xC0) == 0x40: 8-bit names, else 16-bit
    u8 uFlags;                                  // 9  bit 0 set by an in-place relocation; not read here
    u8 auReserved[6];                           // 10
    s32 aiNameCount[BM3_NAME_TABLE_COUNT];      // 16 entries of name tables 0..3
    u32 auNameIndex[BM3_NAME_TABLE_COUNT];      // 32 data-block offsets of the name indexes
    u32 auStringArea[BM3_STRING_AREA_COUNT];    // 48 string-block offsets, offered by accessors only
    u32 uParamTable;                            // 64 data-block offset of the file's parameter table
    s32 iPreRollCount;                          // 68 passes the first step runs ahead
    u32 uValue72;                               // 72 offered by an accessor only
    u8 uDrawRecordForm;                         // 76 1: 20-byte deferred records
    u8 uDrawRecordSort;                         // 77 1: records are sorted
    u8 uStepModeA;                              // 78
    u8 uStepModeB;                              // 79
    u32 uDuration;                              // 80 whole time units
    f32 fBaseScale;                             // 84
    u32 uStringBlock;                           // 88 file offset of the string block
    u32 uDataBlock;                             // 92 file offset of the data block
};
static_assert(sizeof(Bm3FileHeader) == BM3_ROOT_OFFSET);
static_assert(offsetof(Bm3FileHeader, uNameForm) == 8);
static_assert(offsetof(Bm3FileHeader, uFlags) == 9);
static_assert(offsetof(Bm3FileHeader, aiNameCount) == 16);
static_assert(offsetof(Bm3FileHeader, auNameIndex) == 32);
static_assert(offsetof(Bm3FileHeader, auStringArea) == 48);
static_assert(offsetof(Bm3FileHeader, uParamTable) == 64);
static_assert(offsetof(Bm3FileHeader, iPreRollCount) == 68);
static_assert(offsetof(Bm3FileHeader, uValue72) == 72);
static_assert(offsetof(Bm3FileHeader, uDrawRecordForm) == 76);
static_assert(offsetof(Bm3FileHeader, uDrawRecordSort) == 77);
static_assert(offsetof(Bm3FileHeader, uStepModeA) == 78);
static_assert(offsetof(Bm3FileHeader, uStepModeB) == 79);
static_assert(offsetof(Bm3FileHeader, uDuration) == 80);
static_assert(offsetof(Bm3FileHeader, fBaseScale) == 84);
static_assert(offsetof(Bm3FileHeader, uStringBlock) == 88);
static_assert(offsetof(Bm3FileHeader, uDataBlock) == 92);

// A reference into a block: a 64-bit offset of which only the low word is
// used; both words all-ones means none.
struct Bm3Slot {
    u32 uLow;
    u32 uHigh;

    bool IsNull() const { return uLow == 0xFFFFFFFF && uHigh == 0xFFFFFFFF; }
};
static_assert(sizeof(Bm3Slot) == 8);

constexpr Bm3Slot BM3_NULL_SLOT = {0xFFFFFFFF, 0xFFFFFFFF};

// Array header: child lists, parameter tables and curves.
struct Bm3ArrayHeader {
    u32 uCount;                 // 0x00 signed in parameter tables
    u32 uReserved;              // 0x04
    Bm3Slot first;              // 0x08 data block: the first element
};
static_assert(sizeof(Bm3ArrayHeader) == 16);
static_assert(offsetof(Bm3ArrayHeader, first) == 8);

// One name-index entry: the low word is the name's string-block offset.
struct Bm3NameIndexEntry {
    u32 uName;
    u32 uUnused;
};
static_assert(sizeof(Bm3NameIndexEntry) == 8);

// Parameter kinds whose value is a slot.
constexpr u32 BM3_PARAM_STRING = 2;
constexpr u32 BM3_PARAM_DATA_A = 3;
constexpr u32 BM3_PARAM_DATA_B = 4;

struct Bm3ParamEntry {
    Bm3Slot name;               // 0  string block
    u32 uKind;                  // 8
    u32 uReserved;              // 12
    Bm3Slot value;              // 16 kind 2: string slot; 3, 4: data slot; else inline
};
static_assert(sizeof(Bm3ParamEntry) == 24);
static_assert(offsetof(Bm3ParamEntry, uKind) == 8);
static_assert(offsetof(Bm3ParamEntry, value) == 16);

// The head every node record starts with.
struct Bm3NodeRecord {
    u32 uType;                  // 0x00
    u32 uRecordSize;            // 0x04 bytes to the first child record
    u32 uChildCount;            // 0x08
    u32 uReserved0C;            // 0x0C
    u32 uChildListCount;        // 0x10 must equal the child count
    u32 uReserved14;            // 0x14
    Bm3Slot childList;          // 0x18 data block: room for the child list
    Bm3Slot firstName;          // 0x20 string block
};
static_assert(sizeof(Bm3NodeRecord) == 0x28);
static_assert(offsetof(Bm3NodeRecord, uRecordSize) == 0x04);
static_assert(offsetof(Bm3NodeRecord, uChildCount) == 0x08);
static_assert(offsetof(Bm3NodeRecord, uChildListCount) == 0x10);
static_assert(offsetof(Bm3NodeRecord, childList) == 0x18);
static_assert(offsetof(Bm3NodeRecord, firstName) == 0x20);

// Node types. 0 root and generator; 2, 3, 4, 6, 7 emitter kinds; 5 GPU
// particle emitter; 9..15 motion modules (affectors); 17 sub-effect
// reference. 1, 8, 16 and anything above 17 do not occur.
enum Bm3NodeType : u32 {
    BM3_NODE_GENERATOR = 0,
    BM3_NODE_QUAD = 2,
    BM3_NODE_SPRITE = 3,
    BM3_NODE_POINT = 4,
    BM3_NODE_GPU = 5,
    BM3_NODE_MESH = 6,
    BM3_NODE_STRIP = 7,
    BM3_NODE_GRAVITY = 9,
    BM3_NODE_WIND = 10,
    BM3_NODE_VORTEX = 11,
    BM3_NODE_POINT_FORCE = 12,
    BM3_NODE_DRAG = 13,
    BM3_NODE_COLLISION = 14,
    BM3_NODE_TARGET = 15,
    BM3_NODE_REFERENCE = 17,
    BM3_NODE_TYPE_LIMIT = 18,
};
