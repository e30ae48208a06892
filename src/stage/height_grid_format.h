// The "TIT" height grid block (little-endian; offsets from the block start).
#pragma once

#include <cstddef>

#include "base/types.h"

inline constexpr u32 TIT_MAGIC = 0x00544954u;  // "TIT" and a zero byte
inline constexpr u16 TIT_VERSION = 2;
inline constexpr u8 TIT_EMPTY_CELL = 0xFF;

struct TitHeader {
    u32 uMagic;
    u16 uZero;
    u16 uVersion;
    u32 uGridHeader;
    u32 uLayerTable;
};
static_assert(sizeof(TitHeader) == 16);

struct TitGridHeader {
    f32 fHeightUnit;
    f32 fMinX;
    f32 fBaseHeight;  // floor of layer 0
    f32 fMinZ;
    f32 fCellWidth;
    f32 fLayerThickness;
    f32 fCellDepth;
    u32 uLayers;
};
static_assert(sizeof(TitGridHeader) == 32);
static_assert(offsetof(TitGridHeader, uLayers) == 28);

struct TitLayer {
    f32 fX;
    f32 fZ;
    u32 uColumns;  // 0: no cells
    u32 uRows;
    u32 uCells;    // offset of columns x rows cells, row by row in z
};
static_assert(sizeof(TitLayer) == 20);

struct TitCell {
    u16 uHeight;
    u8 uAttribute;  // TIT_EMPTY_CELL: empty
    u8 uUnused;
};
static_assert(sizeof(TitCell) == 4);
