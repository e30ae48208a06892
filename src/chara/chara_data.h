// Records of the character's small named data items, as the character
// reads them and the data builder writes them: the attachment entries of
// "CHARA_ACC", "COS_ACC" and "WEAPON_PARAM", the scale block "CHARA_SCALE",
// the demo records "DEMO_PARAM" and the facial data "FACIAL". All words are
// little-endian; every reader checks its counts against the bytes loaded.
#pragma once

#include "base/types.h"

// One attached part (a weapon or an accessory): 72 bytes.
struct CharaAttachEntry {
    s32 nRow;              // model row, written when loaded
    u32 auAttachA[6];      // attach words of the playable character
    f32 afAngle[3];        // degrees in the data, radians once loaded
    u32 auAttachB[3];
    u32 uKey;              // looked up by key
    u32 uFlags;            // CHARA_ATTACH_SHOWN_AT_LOAD, CHARA_ATTACH_SHOWN
    u32 auAttachC[3];
};
static_assert(sizeof(CharaAttachEntry) == 72);

constexpr u32 CHARA_ATTACH_SHOWN_AT_LOAD = 0x1;
constexpr u32 CHARA_ATTACH_SHOWN = 0x2;

// "CHARA_ACC" / "COS_ACC": s32 count, 12 bytes, count entries.
// "WEAPON_PARAM": s32 count, 12 bytes, count entries (at most four kept).
constexpr s32 CHARA_ATTACH_HEAD_BYTES = 16;
constexpr s32 CHARA_WEAPON_ENTRIES = 4;

// The weapon table a character keeps.
struct CharaWeaponTable {
    s32 anReserved[2];
    s32 nCount;
    CharaAttachEntry aEntry[CHARA_WEAPON_ENTRIES];
};

// "CHARA_SCALE": a head of five words, then entries of 20 bytes.
struct CharaScaleHead {
    s32 nWord0;
    s32 nCount;
    s32 nWord2;
    s32 nWord3;
    s32 nDrawModeWord;     // 2 selects draw mode 4, anything else mode 1
};
static_assert(sizeof(CharaScaleHead) == 20);

struct CharaScaleEntry {
    u32 uNodeKey;          // 0: the whole body
    u32 uVariant;          // 0: every variant
    f32 fX, fY, fZ;
};
static_assert(sizeof(CharaScaleEntry) == 20);

// "DEMO_PARAM": s32 count, 12 bytes, then records of fifteen words.
constexpr s32 CHARA_DEMO_HEAD_BYTES = 16;
constexpr s32 CHARA_DEMO_SLOTS = 4;

enum : s32 {
    DEMO_W_SLOT = 0,
    DEMO_W_MOTION = 1,
    DEMO_W_DISABLED = 2,
    DEMO_W_PARAM = 3,
    DEMO_W_NAME = 4,
    DEMO_W_LEADER_NAME = 5,
    DEMO_W_LEADER_DIST = 6,
    DEMO_W_FLAG_OWNER = 7,
    DEMO_W_CHAIN = 8,
    DEMO_W_HP = 9,
    DEMO_W_GROUP = 10,
    DEMO_W_AIR = 11,
    DEMO_W_LEADER_CHAIN = 12,
    DEMO_W_LEADER_HP = 13,
    DEMO_W_LEADER_AIR = 14,
    DEMO_WORDS = 15,
};

struct CharaDemoRecord {
    s32 anWord[DEMO_WORDS];
};
static_assert(sizeof(CharaDemoRecord) == 60);

// "FACIAL": the head, then the eye patterns, mouth patterns and expressions.
struct FacialHead {
    s32 nEyes;
    s32 nMouths;
    s32 nExpressions;
    s32 nUnused;
};
static_assert(sizeof(FacialHead) == 16);

struct FacialPattern {
    s8 nFrames;
    s8 anEntry[3];         // texture entry shown by frame 0..2
};
static_assert(sizeof(FacialPattern) == 4);

struct FacialExpressionData {
    u32 uKey;
    s8 nEye;
    s8 nMouth;
    u8 abUnused[2];
};
static_assert(sizeof(FacialExpressionData) == 8);

constexpr s32 FACIAL_MAX = 32;
