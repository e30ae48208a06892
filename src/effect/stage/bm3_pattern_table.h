// Pattern tables of texture layers: a sequence of rectangles of the texture,
// each shown for a duration. In the file a table is 16 bytes (i16 loop,
// i16 entry count, i32 total length, u64 slot of the entry array); the file
// index resolves and bounds-checks the entries and hands out this view.
#pragma once

#include <cstring>

#include "base/types.h"

struct Bm3PatternEntry {
    s32 iDuration;          // time units before the layer's duration scale
    f32 fU;
    f32 fV;
    f32 fWidth;             // negative: mirrored
    f32 fHeight;
};
static_assert(sizeof(Bm3PatternEntry) == 20);

// Shown for an index outside the table: the whole texture for 1 unit.
constexpr Bm3PatternEntry BM3_DEFAULT_PATTERN_ENTRY = {1, 0.0f, 0.0f, 1.0f, 1.0f};

struct Bm3PatternTable {
    s16 iLoop = 0;              // non-zero: entry 0 follows the last
    s16 iEntryCount = 0;        // 0 for a table whose entries are missing or outside the file
    s32 iTotalLength = 0;       // bounds a random start
    const u8* pEntries = nullptr;

    // Entry i, or the default entry for an index outside the table.
    Bm3PatternEntry Entry(s32 i) const
    {
        if (i < 0 || i >= iEntryCount || pEntries == nullptr) {
            return BM3_DEFAULT_PATTERN_ENTRY;
        }
        Bm3PatternEntry e;
        std::memcpy(&e, pEntries + static_cast<size_t>(i) * sizeof(e), sizeof(e));
        return e;
    }
};
