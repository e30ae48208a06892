// Collision-mesh block as stored in a field or object archive. All fields
// are 32-bit little-endian; offsets count from the block start, which lies
// on a 4-byte boundary. The block is used in place and never written.
#pragma once

#include <cstddef>

#include "base/types.h"

// Triangle kinds (flags word bits).
inline constexpr u32 TOUCH_GROUND = 0x10000000u;
inline constexpr u32 TOUCH_WALL = 0x20000000u;
inline constexpr u32 TOUCH_CEILING = 0x40000000u;
// A switchable wall; with TOUCH_WALL also set the triangle is inactive.
inline constexpr u32 TOUCH_SWITCHABLE = 0x08000000u;
// Wall mask of shots and cameras: walls that also carry 0x00800000 let
// them through.
inline constexpr u32 TOUCH_WALL_PASS_MASK = 0x20800000u;

struct TouchBlockHeader {
    u32 uUnused0;
    u32 uUnused1;
    s32 iCellsX;
    s32 iCellsZ;
    f32 fOriginX;      // low x edge of cell column 0
    f32 fOriginZ;      // low z edge of cell row 0
    f32 fUnused18;
    f32 fUnused1C;
    f32 fCellsPerUnitX;
    f32 fCellsPerUnitZ;
    u32 uCellTable;    // cellsX x cellsZ u32 offsets, row by row in z
    u32 uUnused2C;
    u32 uCellData;     // not used by the queries
};
static_assert(sizeof(TouchBlockHeader) == 0x34);
static_assert(offsetof(TouchBlockHeader, fCellsPerUnitX) == 0x20);
static_assert(offsetof(TouchBlockHeader, uCellTable) == 0x28);
static_assert(offsetof(TouchBlockHeader, uCellData) == 0x30);

struct TouchCellHeader {
    u32 uTriangles;
    u32 uUnused;
    s32 iReachX;  // lowest x offset (<= 0) of a cell tested with this one
    s32 iReachZ;
};
static_assert(sizeof(TouchCellHeader) == 16);

struct TouchTriangle {
    f32 afNormal[3];
    u32 uFlags;
    f32 afVertex[3][4];  // x, y, z and an unused fourth value each
    u8 aUnused[16];
};
static_assert(sizeof(TouchTriangle) == 80);
static_assert(offsetof(TouchTriangle, uFlags) == 12);
static_assert(offsetof(TouchTriangle, afVertex) == 16);
