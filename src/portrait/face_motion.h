// The portrait motion block ("ITOM", or "MOTI" when stored big-endian).
//
// Every value is checked against the block's length before it is read; a
// read past the end, a count that cannot fit, a layer id above 130, more
// than 131 layer records, a mesh index or slot key above 255, a curve
// point count outside 0..32 (0..24 for the eye outlines), a part id that
// names no part-table entry or variant, and a negative count of stored
// values are format errors (last error 2). A failed allocation is last
// error 3. After a failure the instance holds what was read so far; free it
// with FaceFreeMotionData.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

inline constexpr u32 FACE_MOTION_MAGIC = 0x4D4F5449;   // "ITOM" as stored little-endian
inline constexpr s32 FACE_MOTION_MAX_VERSION = 39;

// Checks magic and version and reports the header: version, budget flag
// (1 from version 25), budget size and assumed instance size (from 25,
// else 0), byte-reversed flag. 1, or 0 with last error 2.
s32 FaceGetMotionInfo(const void* pBlock, size_t uSize, s32* pVersion, s32* pBudgetFlag,
                      s32* pBudgetSize, s32* pInstanceSize, s32* pSwapped);

// Reads the whole block into a zero-filled instance. 1, or 0 with last
// error 2 or 3. From version 4 *ppBaked and *puBakedSize receive the baked
// block (the bytes after the baked flag) or null and 0; before version 4
// they are left untouched.
s32 FaceReadMotion(const void* pBlock, size_t uSize, FaceInstance* pInst, const u8** ppBaked,
                   size_t* puBakedSize);

// Keeps a runtime-owned copy of the baked block in pBakedData, so the
// instance never points into the caller's block. 1, or 0 with last error 3.
s32 FaceCopyBakedData(FaceInstance* pInst, const u8* pBaked, size_t uSize);

// Releases every table FaceReadMotion allocated, the channel tables built
// on them (offset slots, channel state) and the baked copy; null tables are
// skipped, pointers and counts cleared.
void FaceFreeMotionData(FaceInstance* pInst);

// Fills an attachment record with the default attachment in all entries.
void FaceDefaultAttachments(FaceChannelAttachments* pRecord);
// The default part record (position 0, 0, 1, 1; no first texture rectangle).
FacePartRecord FaceDefaultPartRecord();
// The default automatic-animation settings.
FaceAutoSettings FaceDefaultAutoSettings();
