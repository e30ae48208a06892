// Byte reversal of values copied out of a big-endian portrait block.
//
// Every function reverses values in place in the caller's copy; the block
// the copy came from is never written. Record swappers know which words of
// their record are 32-bit, which are 16-bit and which are bytes (kept).
#pragma once

#include "base/types.h"
#include "portrait/face_records.h"

// A value with its bytes reversed (plain helpers for readers and writers).
inline u32 FaceReverse32(u32 u)
{
    return __builtin_bswap32(u);
}
inline u16 FaceReverse16(u16 u)
{
    return __builtin_bswap16(u);
}

// One value with its bytes reversed.
u32 FaceSwapInt(u32 uValue);
f32 FaceSwapFloat(f32 fValue);

void FaceSwap32(void* pValue);
void FaceSwap16(void* pValue);
void FaceSwap32Array(void* pValues, s32 nCount);
void FaceSwap16Array(void* pValues, s32 nCount);
// n pairs of 32-bit values (points); nothing for n ≤ 0.
void FaceSwapPairs(void* pPairs, s32 nCount);

// The count and all 32 points.
void FaceSwapCurve(FaceCurve* pCurve);
// Three consecutive curves.
void FaceSwapCurves3(FaceCurve* pCurves);
// The count, then as many points as the reversed count says (0..24), then
// the eleven parameters; the 20 trailing bytes stay.
void FaceSwapLineCurve(FaceLineCurve* pCurve);
// The 16 shape values, the two line curves, then the 18 curves.
void FaceSwapShapeBlock(FaceCurve* aCurve, FaceLineCurve* aLineCurve, f32* afShape);
// The eight animation-header floats, then n channels: value, enabled flag
// and every word of the 16 keys.
void FaceSwapChannels(f32* afAnimHeader, FaceChannel* pChannels, s32 nCount);
// n attachment records, every word.
void FaceSwapChannelAttachments(FaceChannelAttachments* pRecords, s32 nCount);
// Words 1..20; word 0 is a byte.
void FaceSwapLayerRecord(FaceLayerRecord* pRecord);
// The 16-bit id and the twelve floats.
void FaceSwapPartRecord(FacePartRecord* pRecord);
void FaceSwapAutoSettings(FaceAutoSettings* pSettings);
void FaceSwapChannelWaves(FaceChannelWaveTable* pTable);
// The words the reader has not reversed itself (0, 2, 3, 4, 5, 12, 13),
// the points, both index arrays and, when nExtraCount is not 0, the four
// extra arrays. The counts must already be in native order.
void FaceSwapMesh(FaceMesh* pMesh);
// Words 0 and 1, both 16-bit arrays (as long as their counts say), words
// 6..9 and, when the array count is positive, the five arrays. The counts
// must already be in native order.
void FaceSwapMeshGroup(FaceMeshGroup* pGroup);
// nTables tables of nPairs (x, y) pairs each (channel point offsets).
void FaceSwapPointOffsetTables(f32** ppTables, s32 nTables, s32 nPairs);
