// Process-wide state of the portrait runtime shared by every instance: the
// host context, the face grid with its two axis tables, the eyelid option
// and the blink lid curves. FaceInit builds it, FaceTerm releases it;
// instances only read it.
#pragma once

#include "base/types.h"

struct FaceHostContext;

inline constexpr s32 FACE_DEFAULT_GRID = 48;
inline constexpr s32 FACE_MIN_GRID = 10;
inline constexpr s32 FACE_MAX_GRID = 80;
inline constexpr s32 FACE_AXIS_LOOKUP = 101;
inline constexpr s32 FACE_LID_CURVE_SAMPLES = 1024;

// Grid line positions of one axis (n + 1 values in 0..1) and, for each
// percentage 0..100, the grid cell that holds it (a start for searches).
struct FaceAxisTable {
    f32* pfLine;
    s32* pnLookup;
};

// Grid columns, rows and the eyelid option; null parameters give 48, 48, 1.
struct FaceInitParams {
    s32 nGridColumns;
    s32 nGridRows;
    s32 bEyelidPasses;
};

// Clears the last error, remembers the host context, builds the grid and,
// on success, the lid curves: 1, or 0 (grid refused: last error 1; axis
// allocation: last error 3; the previous tables then stay).
s32 FaceInit(FaceHostContext* pContext, const FaceInitParams* pParams);
// Frees the axis tables, zeroes the grid size and returns the budget
// hook's answer to the returned bytes.
s32 FaceTerm();
s32 FaceInitGrid(const FaceInitParams* pParams);
s32 FaceBuildAxisX();
s32 FaceBuildAxisY();
void FaceInitTables();

s32 FaceGridColumns();
s32 FaceGridRows();
s32 FaceEyelidPasses();
const FaceAxisTable& FaceAxisX();
const FaceAxisTable& FaceAxisY();
// Sample i (0..1023) of blink curve kind 0..2.
const f32* FaceLidCurve(s32 nKind);
