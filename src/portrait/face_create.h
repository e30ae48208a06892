// Creation and destruction of portrait instances.
//
// FaceCreate reads a motion block into a new instance (keeping its own copy
// of the baked block, so the caller's block may go at once), builds the
// default grid mesh when the block has none and the per-point tables.
// FaceInit must have run (the grid comes from it).
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Budget correction: blocks written for a smaller instance than ours.
inline constexpr s32 FACE_INSTANCE_BUDGET_BYTES = 13536;

// A new instance, or null with last error 2 (bad block) or 3 (out of
// memory or refused by the budget hook). A failed creation leaves nothing
// allocated and returns its budget.
FaceInstance* FaceCreate(const void* pBlock, size_t uSize);
// Releases an instance and everything it owns (null: nothing).
void FaceDestroy(FaceInstance* pInst);
// Frees the instance's tables and the instance (what exists).
void FaceFreeInstanceData(FaceInstance* pInst);
// One grid mesh over the runtime's grid for a block without meshes. 1, or 0
// with last error 3 (1 when FaceInit has not made the grid yet).
s32 FaceBuildDefaultMesh(FaceInstance* pInst);
// The budget correction on its own: −1 when either value is 0, else 1.
s32 FaceAdjustBudget(s32* pBudgetSize, s32 nInstanceSize);
