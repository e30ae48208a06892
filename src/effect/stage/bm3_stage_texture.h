// Texture-layer animation stages: which part of the texture a layer shows
// (a pattern table of rectangles, or the cells of a grid in turn or at
// random) and its mirroring. The draw stages write the layer's uvRect, which
// the UV-matrix stage of the layer turns into the frame the writers sample.
//
// Slot of a pattern or grid (8 bytes): s32 index, f32 time left (in the
// update context's dt unit). A grid's index only grows in the update; the
// draw stage uses its low bits, so a grid sequence always loops. Random flip
// slot (4 bytes): s32 value, 0 or 1, or for the two-axis form bit 0 (U) and
// bit 4 (V).
//
// Durations, the duration scale and the frames per cell are expected to be
// positive; a scaled duration of 0 or less counts as 1, so a catch-up loop
// always ends and a grid step never divides by 0.
#pragma once

#include "effect/stage/bm3_pattern_table.h"
#include "effect/stage/bm3_stage.h"

enum Bm3Grid : u32 {
    BM3_GRID_2X1 = 0,
    BM3_GRID_2X2,
    BM3_GRID_4X1,
    BM3_GRID_4X4,
    BM3_GRID_8X8,
    BM3_GRID_COUNT,
};

struct Bm3GridShape {
    u32 uColumns;
    u32 uRows;
    u32 uColumnShift;   // log2 of the columns
};
const Bm3GridShape& Bm3GetGridShape(Bm3Grid eGrid);

inline constexpr Bm3GridShape BM3_GRID_SHAPES[BM3_GRID_COUNT] = {
    {2, 1, 1}, {2, 2, 1}, {4, 1, 2}, {4, 4, 2}, {8, 8, 3},
};
// A cell's width and height in the texture (1 / columns, 1 / rows). The
// counts are powers of two, so multiplying by these is exact: the same as
// dividing by the counts, without a division per particle.
inline constexpr f32 BM3_GRID_CELL_SIZE[BM3_GRID_COUNT][2] = {
    {0.5f, 1.0f}, {0.5f, 0.5f}, {0.25f, 1.0f}, {0.25f, 0.25f}, {0.125f, 0.125f},
};

// The rectangle (u, v, width, height) of the cell a grid slot's index
// shows: the index's low bits pick the column, the bits above them the row
// (a grid past the last counts as 2 x 1).
inline void Bm3GridCellRect(Bm3Grid eGrid, s32 iIndex, f32 afRect[4])
{
    const Bm3Grid eValid = eGrid < BM3_GRID_COUNT ? eGrid : BM3_GRID_2X1;
    const Bm3GridShape& g = BM3_GRID_SHAPES[eValid];
    const f32* pfCell = BM3_GRID_CELL_SIZE[eValid];
    const u32 uColumn = static_cast<u32>(iIndex) & (g.uColumns - 1);
    const u32 uRow = static_cast<u32>(iIndex >> g.uColumnShift) & (g.uRows - 1);
    afRect[0] = static_cast<f32>(uColumn) * pfCell[0];
    afRect[1] = static_cast<f32>(uRow) * pfCell[1];
    afRect[2] = pfCell[0];
    afRect[3] = pfCell[1];
}

// ---- Pattern tables ----

void Bm3StageInitPatternRandStart(Bm3StageInitContext* c, s32 iRandomStartRange, const Bm3PatternTable& table,
                                  s32 iDurationScale);
void Bm3StageInitPatternRandEntry(Bm3StageInitContext* c, const Bm3PatternTable& table, s32 iDurationScale);
void Bm3StageStepPattern(Bm3StageUpdateContext* c, const Bm3PatternTable& table, s32 iDurationScale);
void Bm3StageStepPatternRandEntry(Bm3StageUpdateContext* c, const Bm3PatternTable& table, s32 iDurationScale);
void Bm3StageApplyPatternUv(Bm3StageDrawContext* c, const Bm3PatternTable& table, u32 uLayer);

// ---- Grids ----

void Bm3StageInitGridRandStart(Bm3StageInitContext* c, Bm3Grid eGrid, s32 iDurationScale, s32 iFramesPerCell,
                               s32 iRandomStartRange);
void Bm3StageInitGridRandCell(Bm3StageInitContext* c, Bm3Grid eGrid, s32 iDurationScale, s32 iFramesPerCell);
void Bm3StageStepGrid(Bm3StageUpdateContext* c, s32 iDurationScale, s32 iFramesPerCell);
void Bm3StageStepGridRandCell(Bm3StageUpdateContext* c, Bm3Grid eGrid, s32 iDurationScale, s32 iFramesPerCell);
void Bm3StageApplyGridUv(Bm3StageDrawContext* c, Bm3Grid eGrid, u32 uLayer);

// ---- Flips ----

void Bm3StageInitUvFlipRand(Bm3StageContext* c);
void Bm3StageInitUvFlipUVRand(Bm3StageContext* c);
void Bm3StageApplyUvFlipU(Bm3StageDrawContext* c, u32 uLayer);
void Bm3StageApplyUvFlipV(Bm3StageDrawContext* c, u32 uLayer);
void Bm3StageApplyUvFlipUV(Bm3StageDrawContext* c, u32 uLayer);
void Bm3StageApplyUvFlipURand(Bm3StageDrawContext* c, u32 uLayer);
void Bm3StageApplyUvFlipVRand(Bm3StageDrawContext* c, u32 uLayer);
void Bm3StageApplyUvFlipUVRand(Bm3StageDrawContext* c, u32 uLayer);
void Bm3StageApplyUvFlipUAndVRand(Bm3StageDrawContext* c, u32 uLayer);
void Bm3StageApplyUvFlipVAndURand(Bm3StageDrawContext* c, u32 uLayer);

// The per-grid members of the grid families.
#define BM3_GRID_MEMBERS(NAME, GRID)                                                                          \
    inline void Bm3StageInitGrid##NAME##RandStart(Bm3StageInitContext* c, s32 iDurationScale, s32 iFrames,      \
                                                  s32 iRandomStartRange)                                      \
    {                                                                                                         \
        Bm3StageInitGridRandStart(c, GRID, iDurationScale, iFrames, iRandomStartRange);                       \
    }                                                                                                         \
    inline void Bm3StageInitGrid##NAME##RandCell(Bm3StageInitContext* c, s32 iDurationScale, s32 iFrames)       \
    {                                                                                                         \
        Bm3StageInitGridRandCell(c, GRID, iDurationScale, iFrames);                                           \
    }                                                                                                         \
    inline void Bm3StageStepGrid##NAME##RandCell(Bm3StageUpdateContext* c, s32 iDurationScale, s32 iFrames)     \
    {                                                                                                         \
        Bm3StageStepGridRandCell(c, GRID, iDurationScale, iFrames);                                           \
    }                                                                                                         \
    inline void Bm3StageApplyGrid##NAME##Uv(Bm3StageDrawContext* c, u32 uLayer)                               \
    {                                                                                                         \
        Bm3StageApplyGridUv(c, GRID, uLayer);                                                                 \
    }
BM3_GRID_MEMBERS(2x1, BM3_GRID_2X1)
BM3_GRID_MEMBERS(2x2, BM3_GRID_2X2)
BM3_GRID_MEMBERS(4x1, BM3_GRID_4X1)
BM3_GRID_MEMBERS(4x4, BM3_GRID_4X4)
BM3_GRID_MEMBERS(8x8, BM3_GRID_8X8)
#undef BM3_GRID_MEMBERS
