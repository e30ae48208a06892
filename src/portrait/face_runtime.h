// Process-wide state of the portrait runtime shared by every instance:
// the face grid size (columns and rows, each 10..80; 48 × 48 by default).
#pragma once

#include "base/types.h"

inline constexpr s32 FACE_DEFAULT_GRID = 48;

s32 FaceGridColumns();
s32 FaceGridRows();
// Stores the grid size (the caller has checked it).
void FaceStoreGridSize(s32 nColumns, s32 nRows);
