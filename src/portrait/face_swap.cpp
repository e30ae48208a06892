/*
 * Reverses the byte order of loaded records in place, field by field, so that data stored in the
 * other order can be read. The record functions name each field's width and pass it to FaceSwap32,
 * FaceSwap16 or their array forms. Some counts are converted here before use, while the mesh,
 * group and table functions take theirs as already readable. Nothing records that a block has been
 * converted, so the caller must do each one exactly once.
 */
#include "portrait/face_swap.h"

#include <bit>
#include <cstring>

u32 FaceSwapInt(u32 uValue)
{
    return FaceReverse32(uValue);
}

f32 FaceSwapFloat(f32 fValue)
{
    // Works on the bit pattern; a numeric conversion to an integer would lose the fraction.
    return std::bit_cast<f32>(FaceReverse32(std::bit_cast<u32>(fValue)));
}

void FaceSwap32(void* pValue)
{
    // Copying through a local lets the value sit at any alignment and have any type. 0x12345678
    // becomes 0x78563412.
    u32 u;
    std::memcpy(&u, pValue, 4);
    u = FaceReverse32(u);
    std::memcpy(pValue, &u, 4);
}

void FaceSwap16(void* pValue)
{
    u16 u;
    std::memcpy(&u, pValue, 2);
    u = FaceReverse16(u);
    std::memcpy(pValue, &u, 2);
}

void FaceSwap32Array(void* pValues, s32 nCount)
{
    u8* p = static_cast<u8*>(pValues);
    for (s32 i = 0; i < nCount; ++i) {
        FaceSwap32(p + 4 * static_cast<size_t>(i));
    }
}

void FaceSwap16Array(void* pValues, s32 nCount)
{
    u8* p = static_cast<u8*>(pValues);
    for (s32 i = 0; i < nCount; ++i) {
        FaceSwap16(p + 2 * static_cast<size_t>(i));
    }
}

void FaceSwapPairs(void* pPairs, s32 nCount)
{
    if (nCount > 0) {
        // A pair is two 32-bit words, so 3 pairs are 6 words.
        FaceSwap32Array(pPairs, nCount * 2);
    }
}

void FaceSwapCurve(FaceCurve* pCurve)
{
    FaceSwap32(&pCurve->nPointCount);
    // The whole fixed array is converted whatever the count says, so the count's order does not
    // matter here, unlike in FaceSwapLineCurve.
    FaceSwapPairs(pCurve->afPoint, FACE_CURVE_POINTS);
}

void FaceSwapCurves3(FaceCurve* pCurves)
{
    for (s32 i = 0; i < 3; ++i) {
        FaceSwapCurve(&pCurves[i]);
    }
}

void FaceSwapLineCurve(FaceLineCurve* pCurve)
{
    // The count must be converted before it is read: a stored 3 would otherwise appear as
    // 50331648.
    FaceSwap32(&pCurve->nPointCount);
    s32 nPoints = pCurve->nPointCount;
    // A count above the array's capacity is cut for the loop only; the field keeps its value.
    // Points beyond the count stay unconverted, while the parameters are converted in full.
    if (nPoints > FACE_LINE_CURVE_POINTS) {
        nPoints = FACE_LINE_CURVE_POINTS;
    }
    FaceSwapPairs(pCurve->afPoint, nPoints);
    FaceSwap32Array(pCurve->afParam, FACE_LINE_CURVE_PARAMS);
}

void FaceSwapShapeBlock(FaceCurve* aCurve, FaceLineCurve* aLineCurve, f32* afShape)
{
    FaceSwap32Array(afShape, FACE_SHAPE_VALUES);
    for (s32 i = 0; i < FACE_LINE_CURVE_COUNT; ++i) {
        FaceSwapLineCurve(&aLineCurve[i]);
    }
    for (s32 i = 0; i < FACE_CURVE_COUNT; ++i) {
        FaceSwapCurve(&aCurve[i]);
    }
}

void FaceSwapChannels(f32* afAnimHeader, FaceChannel* pChannels, s32 nCount)
{
    FaceSwap32Array(afAnimHeader, FACE_ANIM_HEADER);
    for (s32 i = 0; i < nCount; ++i) {
        FaceChannel& ch = pChannels[i];
        FaceSwap32(&ch.fValue);
        FaceSwap32(&ch.bEnabled);
        // A key is one mask word and seven floats, all 32 bits wide; every key is converted, even
        // in a channel that is not enabled.
        for (FaceChannelKey& key : ch.aKey) {
            FaceSwap32(&key.nKindMask);
            FaceSwap32Array(key.afParam, 7);
        }
    }
}

void FaceSwapChannelAttachments(FaceChannelAttachments* pRecords, s32 nCount)
{
    for (s32 i = 0; i < nCount; ++i) {
        for (FaceChannelAttachment& e : pRecords[i].aEntry) {
            FaceSwap32(&e.nLayerId);
            FaceSwap32Array(e.afValue, 13);
        }
    }
}

void FaceSwapLayerRecord(FaceLayerRecord* pRecord)
{
    u8* p = reinterpret_cast<u8*>(pRecord);
    // Twenty consecutive 32-bit words starting at nLayerId. Adding, removing or resizing a field
    // in that run means changing the count.
    FaceSwap32Array(p + offsetof(FaceLayerRecord, nLayerId), 20);
}

void FaceSwapPartRecord(FacePartRecord* pRecord)
{
    // The part id is 16 bits wide, so it needs its own swap ahead of the twelve rectangle floats.
    FaceSwap16(&pRecord->nPartId);
    FaceSwap32Array(pRecord->afPosRect, 4);
    FaceSwap32Array(pRecord->afTexRect, 4);
    FaceSwap32Array(pRecord->afTexRect2, 4);
}

void FaceSwapAutoSettings(FaceAutoSettings* pSettings)
{
    // Treats the whole structure as 32-bit words, so a field of another width must not be added
    // without changing this.
    FaceSwap32Array(pSettings, static_cast<s32>(sizeof(FaceAutoSettings) / 4));
}

void FaceSwapChannelWaves(FaceChannelWaveTable* pTable)
{
    FaceSwap32Array(pTable, static_cast<s32>(sizeof(FaceChannelWaveTable) / 4));
}

void FaceSwapMesh(FaceMesh* pMesh)
{
    // The point, index, triangle and extra counts are missing from this list because they are used
    // below as they stand; they must be readable before the call.
    FaceSwap32(&pMesh->uWord0);
    FaceSwap32(&pMesh->nColumns);
    FaceSwap32(&pMesh->nRows);
    FaceSwap32(&pMesh->nVertexCount);
    FaceSwap32(&pMesh->uWord5);
    FaceSwap32Array(pMesh->auWord12, 2);
    if (pMesh->pPoints != nullptr) {
        FaceSwapPairs(pMesh->pPoints, pMesh->nPointCount);
    }
    if (pMesh->pPointIndex != nullptr) {
        FaceSwap16Array(pMesh->pPointIndex, pMesh->nPointIndexCount);
    }
    if (pMesh->pTriangleIndex != nullptr) {
        FaceSwap16Array(pMesh->pTriangleIndex, pMesh->nTriangleIndexCount);
    }
    if (pMesh->nExtraCount != 0) {
        // Each array that is present holds nExtraCount words; null ones are skipped.
        for (u32* pExtra : pMesh->apExtra) {
            if (pExtra != nullptr) {
                FaceSwap32Array(pExtra, pMesh->nExtraCount);
            }
        }
    }
}

void FaceSwapMeshGroup(FaceMeshGroup* pGroup)
{
    FaceSwap32(&pGroup->nColumns);
    FaceSwap32(&pGroup->nRows);
    if (pGroup->pPoints != nullptr) {
        // The points of a group are 16-bit values, not float pairs as in a mesh. As there, the
        // counts must already be readable.
        FaceSwap16Array(pGroup->pPoints, pGroup->nPointCount);
    }
    if (pGroup->pIndices != nullptr) {
        FaceSwap16Array(pGroup->pIndices, pGroup->nIndexCount);
    }
    FaceSwap32Array(pGroup->auWord6, 4);
    if (pGroup->nArrayCount > 0) {
        for (u32* pArray : pGroup->apArray) {
            if (pArray != nullptr) {
                FaceSwap32Array(pArray, pGroup->nArrayCount);
            }
        }
    }
}

void FaceSwapPointOffsetTables(f32** ppTables, s32 nTables, s32 nPairs)
{
    if (ppTables == nullptr) {
        return;
    }
    for (s32 i = 0; i < nTables; ++i) {
        if (ppTables[i] != nullptr) {
            // The same nPairs applies to every table, so all of them must be at least that long.
            FaceSwapPairs(ppTables[i], nPairs);
        }
    }
}
