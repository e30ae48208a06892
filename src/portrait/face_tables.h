// The per-point work tables of an instance, built after its motion block is
// read (and its default mesh made), and the baked block that fills them.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// pPointScratch: the largest mesh point count × 12 bytes. 1, or 0 with last
// error 3.
s32 FaceAllocPointScratch(FaceInstance* pInst);
// Point scratch, position, depth, torso-weight and channel-offset slots and
// tables, the channel state, and the layer UV and mesh tables. 1, or 0 with
// last error 3 (what was built stays for FaceFreeInstanceTables).
s32 FaceBuildInstanceTables(FaceInstance* pInst);
// Frees everything FaceBuildInstanceTables allocated (null tables skipped).
void FaceFreeInstanceTables(FaceInstance* pInst);

// Byte reversal of filled tables (offered by the runtime, unused by the
// game): the per-mesh torso weights of blocks before version 37, and each
// depth slot once (the base layer skipped, and layer id 1 before version 33).
void FaceSwapMeshWeightTables(FaceInstance* pInst);
void FaceSwapDepthSlotTables(FaceInstance* pInst);

// Reads a baked block (its bytes and length; bSwapped for a block stored
// big-endian) into the tables: base-map size, the face and hair depths,
// channel offsets, torso weights and depth slots. 1, or 0 with last error
// 2 when the block is too short or names a depth slot that does not exist.
s32 FaceReadBakedData(const u8* pBaked, size_t uSize, FaceInstance* pInst, s32 bSwapped, s32 nVersion);
