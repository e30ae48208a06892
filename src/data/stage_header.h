// The header of a stage's "FIELD" file: which field model the stage uses,
// with an optional version record in front, followed by the stage's object
// placements (read by the stage itself from the position after the header).
//
// Layout, little-endian, no padding. A short text is a length byte n (read
// signed, 0..31) and n bytes of text without a terminator.
//   [ short text "Ver."                      optional version record
//     u32 data version
//     u32 data kind
//     [ short text: name (at most 19) ] ]   only for kind 3
//   short text: field name
//   u32 field variant
//   u32 reserved (not read)
//   object placements ...
//
// The first short text decides: only when its terminated copy equals "Ver."
// is it a version record; otherwise it is the field name and the version
// is 0.
//
// Error contract: ParseStageHeader reads only inside the view it is given.
// A length byte outside 0..31, a name of the version record longer than
// 19 characters, or a text or word that runs past the end refuses the whole
// header (false, *pOut untouched).
#pragma once

#include <cstddef>

#include "base/byte_view.h"
#include "base/types.h"

constexpr s32 STAGE_SHORT_TEXT_MAX = 31;     // characters of a short text
constexpr s32 STAGE_SHORT_TEXT_BYTES = 32;   // its copy, terminator included
constexpr s32 STAGE_DATA_NAME_MAX = 19;      // characters of the version record's name
constexpr u32 STAGE_DATA_KIND_NAMED = 3;     // a name follows the kind
constexpr const char* STAGE_VERSION_TAG = "Ver.";

// The two words after "Ver.".
struct StageVersionWords {
    u32 uVersion;  // +0
    u32 uKind;     // +4
};
static_assert(sizeof(StageVersionWords) == 8);
static_assert(offsetof(StageVersionWords, uKind) == 4);

// The two words after the field name.
struct StageFieldWords {
    u32 uVariant;   // +0
    u32 uReserved;  // +4 not read
};
static_assert(sizeof(StageFieldWords) == 8);
static_assert(offsetof(StageFieldWords, uReserved) == 4);

// What a header says.
struct StageHeader {
    u32 uVersion;                              // 0 without the version record
    u32 uKind;                                 // 0 without the version record
    char szName[STAGE_DATA_NAME_MAX + 1];      // the kind-3 name; empty otherwise
    char szFieldName[STAGE_SHORT_TEXT_BYTES];
    u32 uFieldKey;                             // CalcNameHash of the field name
    u32 uFieldVariant;
    size_t uPlacementOffset;                   // bytes of the header: where the placements begin
};

bool ParseStageHeader(ByteView field, StageHeader* pOut);
