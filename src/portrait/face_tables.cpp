/*
 * Allocates, releases and byte-reverses the per-point work tables of a portrait instance. With
 * layer records, FaceAssignSlots maps layer ids to slots and a slot's table is sized by the mesh
 * of its entry; without them, fixed tables sized by the grid stand in. The builders store straight
 * into the instance and overwrite the old pointers, so FaceFreeInstanceTables has to run before a
 * rebuild. A failed build returns 0 and leaves its partial result, which the same function
 * releases. The swap functions work on tables that are already filled.
 */
#include "portrait/face_tables.h"

#include <cstring>
#include <initializer_list>

#include "portrait/face_memory.h"
#include "portrait/face_runtime.h"
#include "portrait/face_slots.h"
#include "portrait/face_swap.h"

namespace {

s32 FaceTablesOutOfMemory()
{
    FaceSetLastError(FACE_ERROR_MEMORY);
    return 0;
}

// One table per slot of a family, each allocated zero-filled the first time
// an entry of that slot is met: points of the entry's mesh × uPointBytes.
s32 BuildSlotTables(FaceInstance* p, FaceSlotFamily eFamily, u8* abMap, s32* pSlots, f32*** pppTables,
                    size_t uPointBytes)
{
    u8 abEntrySlot[FACE_SLOT_MAP_SIZE];
    const s32 nSlots = FaceAssignSlots(p, eFamily, abMap, abEntrySlot);
    *pppTables = static_cast<f32**>(FaceCalloc(static_cast<size_t>(nSlots), sizeof(f32*)));
    if (*pppTables == nullptr) {
        return FaceTablesOutOfMemory();
    }
    *pSlots = nSlots;
    // The slot count is stored before the first table is allocated, so after a failure FreeTables
    // still walks the whole array; slots not reached are null.
    for (s32 i = 0; i < FaceLayerEntryCount(p); ++i) {
        const u8 uSlot = abEntrySlot[i];
        // Entries can share a slot, and the first one met sizes its table. If entries 0 and 3 both
        // have slot 1, entry 0 allocates it and entry 3 is skipped.
        if (uSlot == FACE_NO_SLOT || (*pppTables)[uSlot] != nullptr) {
            continue;
        }
        const size_t uPoints = static_cast<size_t>(FaceLayerEntryPoints(p, i));
        (*pppTables)[uSlot] = static_cast<f32*>(FaceCalloc(uPoints, uPointBytes));
        if ((*pppTables)[uSlot] == nullptr) {
            return FaceTablesOutOfMemory();
        }
    }
    return 1;
}

// A table array of n entries with tables of uBytes at the listed entries.
s32 BuildFixedTables(f32*** pppTables, s32* pCount, s32 n, std::initializer_list<s32> entries, size_t uBytes)
{
    *pppTables = static_cast<f32**>(FaceCalloc(static_cast<size_t>(n), sizeof(f32*)));
    if (*pppTables == nullptr) {
        return FaceTablesOutOfMemory();
    }
    *pCount = n;
    // Listed entries must be below n. Entries not listed stay null: {0, 2} with n = 3 leaves entry
    // 1 without a table.
    for (s32 e : entries) {
        (*pppTables)[e] = static_cast<f32*>(FaceCalloc(uBytes, 1));
        if ((*pppTables)[e] == nullptr) {
            return FaceTablesOutOfMemory();
        }
    }
    return 1;
}

// Per-mesh torso weights (blocks before version 37).
s32 BuildMeshWeightTables(FaceInstance* p)
{
    const s32 nMeshes = p->pMeshes != nullptr ? p->nMeshCount : 0;
    // These tables are indexed by mesh, not through the slot map, so the map is filled with
    // FACE_NO_SLOT for every id.
    std::memset(p->abPointZWeightSlot, FACE_NO_SLOT, FACE_SLOT_MAP_SIZE);
    p->ppPointZWeight = static_cast<f32**>(FaceCalloc(static_cast<size_t>(nMeshes), sizeof(f32*)));
    if (p->ppPointZWeight == nullptr) {
        return FaceTablesOutOfMemory();
    }
    p->nPointZWeightSlots = nMeshes;
    for (s32 m = 0; m < nMeshes; ++m) {
        p->ppPointZWeight[m] = static_cast<f32*>(FaceCalloc(static_cast<size_t>(p->pMeshes[m].nPointCount), 4));
        if (p->ppPointZWeight[m] == nullptr) {
            return FaceTablesOutOfMemory();
        }
    }
    return 1;
}

// Clearing the pointer and the count makes a second call harmless. The count must match the array,
// since it alone bounds the loop.
void FreeTables(f32*** pppTables, s32* pCount)
{
    if (*pppTables != nullptr) {
        for (s32 i = 0; i < *pCount; ++i) {
            FaceFree((*pppTables)[i]);
        }
        FaceFree(*pppTables);
    }
    *pppTables = nullptr;
    *pCount = 0;
}

}  // namespace

// One buffer serves any mesh of the instance because the largest decides its size: meshes of 100
// and 289 points give 289 × 12 = 3468 bytes, three floats per point.
s32 FaceAllocPointScratch(FaceInstance* p)
{
    s32 nMost = 0;
    for (s32 m = 0; p->pMeshes != nullptr && m < p->nMeshCount; ++m) {
        if (p->pMeshes[m].nPointCount > nMost) {
            nMost = p->pMeshes[m].nPointCount;
        }
    }
    p->pPointScratch = static_cast<f32*>(FaceAlloc(static_cast<size_t>(nMost) * 12));
    return p->pPointScratch != nullptr ? 1 : FaceTablesOutOfMemory();
}

s32 FaceBuildInstanceTables(FaceInstance* p)
{
    if (!FaceAllocPointScratch(p)) {
        return 0;
    }
    // Points lie on the corners of the grid cells, hence one more than the cells each way: 16 × 16
    // cells have 17 × 17 = 289 points.
    const size_t uGrid = static_cast<size_t>(FaceGridColumns() + 1) * static_cast<size_t>(FaceGridRows() + 1);
    const bool bLayers = p->nLayerCount > 0;
    if (bLayers) {
        if (!BuildSlotTables(p, FACE_SLOTS_POSITION, p->abPointPosSlot, &p->nPointPosSlots, &p->ppPointPos, 12) ||
            !BuildSlotTables(p, FACE_SLOTS_DEPTH, p->abPointZSlot, &p->nPointZSlots, &p->ppPointZ, 4)) {
            return 0;
        }
        // pCurPointPos, pPointZFace and pPointZHair only alias tables owned by the slot arrays.
        // They are set after the tables exist, and stay null when the layer id has no slot.
        const u8 uPos0 = p->abPointPosSlot[0];
        p->pCurPointPos = uPos0 != FACE_NO_SLOT ? p->ppPointPos[uPos0] : nullptr;
        const u8 uZ0 = p->abPointZSlot[0];
        const u8 uZ2 = p->abPointZSlot[2];
        p->pPointZFace = uZ0 != FACE_NO_SLOT ? p->ppPointZ[uZ0] : nullptr;
        p->pPointZHair = uZ2 != FACE_NO_SLOT ? p->ppPointZ[uZ2] : nullptr;
        if (p->nVersion >= 37) {
            if (!BuildSlotTables(p, FACE_SLOTS_TORSO, p->abPointZWeightSlot, &p->nPointZWeightSlots,
                                 &p->ppPointZWeight, 4)) {
                return 0;
            }
        } else if (!BuildMeshWeightTables(p)) {
            return 0;
        }
    } else {
        // Without layer records every layer id uses the grid: positions of
        // the face (0), the base layer (1) and the hair (2); depths of the
        // face and the hair.
        std::memset(p->abPointPosSlot, 0, FACE_SLOT_MAP_SIZE);
        // The memset sends every id to slot 0, so an id not set here shares the face's table.
        p->abPointPosSlot[FACE_BASE_LAYER_ID] = 1;
        p->abPointPosSlot[2] = 2;
        if (!BuildFixedTables(&p->ppPointPos, &p->nPointPosSlots, 3, {0, 1, 2}, uGrid * 12)) {
            return 0;
        }
        p->pCurPointPos = p->ppPointPos[0];
        std::memset(p->abPointZSlot, 0, FACE_SLOT_MAP_SIZE);
        p->abPointZSlot[2] = 2;
        // Slot 1 gets no depth table, and no id needs it: the map holds only 0 and 2.
        if (!BuildFixedTables(&p->ppPointZ, &p->nPointZSlots, 3, {0, 2}, uGrid * 4)) {
            return 0;
        }
        p->pPointZFace = p->ppPointZ[0];
        p->pPointZHair = p->ppPointZ[2];
        if (p->nVersion < 37) {
            if (!BuildMeshWeightTables(p)) {
                return 0;
            }
        } else {
            std::memset(p->abPointZWeightSlot, FACE_NO_SLOT, FACE_SLOT_MAP_SIZE);
        }
    }

    p->pChannelState = static_cast<f32*>(FaceCalloc(static_cast<size_t>(p->nChannelCount), sizeof(f32)));
    if (p->pChannelState == nullptr) {
        return FaceTablesOutOfMemory();
    }
    if (!FaceBuildChannelOffsetTables(p)) {
        return 0;
    }

    // Both layer tables are indexed by layer id, so the size is the id count plus one and ids must
    // stay below it. The minimum of 3 makes room for ids 0 and 2 of the grid case.
    const s32 nEntries = p->nLayerIdCount + 1 > 3 ? p->nLayerIdCount + 1 : 3;
    p->ppLayerUV = static_cast<f32**>(FaceCalloc(static_cast<size_t>(nEntries), sizeof(f32*)));
    if (p->ppLayerUV == nullptr) {
        return FaceTablesOutOfMemory();
    }
    p->nLayerTableSize = nEntries;
    if (bLayers) {
        for (s32 i = 0; i < p->nLayerCount; ++i) {
            const s32 nId = p->pLayers[i].nLayerId;
            FaceFree(p->ppLayerUV[nId]);   // a repeated id keeps its last table
            p->ppLayerUV[nId] = static_cast<f32*>(FaceCalloc(static_cast<size_t>(FaceLayerEntryPoints(p, i)), 8));
            if (p->ppLayerUV[nId] == nullptr) {
                return FaceTablesOutOfMemory();
            }
        }
    } else {
        // Eight bytes per point hold two floats, a UV pair.
        for (s32 nId : {0, 2}) {
            p->ppLayerUV[nId] = static_cast<f32*>(FaceCalloc(uGrid, 8));
            if (p->ppLayerUV[nId] == nullptr) {
                return FaceTablesOutOfMemory();
            }
        }
    }
    p->ppLayerMesh = static_cast<FaceHostMesh**>(FaceCalloc(static_cast<size_t>(nEntries), sizeof(FaceHostMesh*)));
    return p->ppLayerMesh != nullptr ? 1 : FaceTablesOutOfMemory();
}

void FaceFreeInstanceTables(FaceInstance* p)
{
    FaceFree(p->pPointScratch);
    p->pPointScratch = nullptr;
    FreeTables(&p->ppPointPos, &p->nPointPosSlots);
    p->pCurPointPos = nullptr;
    FreeTables(&p->ppPointZ, &p->nPointZSlots);
    p->pPointZFace = p->pPointZHair = nullptr;
    FreeTables(&p->ppPointZWeight, &p->nPointZWeightSlots);
    FaceFreeChannelOffsetTables(p);
    FaceFree(p->pChannelState);
    p->pChannelState = nullptr;
    // FreeTables zeroes the count it is given, so it gets a copy; the instance's own size is
    // cleared once both layer tables are gone. Of ppLayerMesh only the pointer array is freed, not
    // the meshes it names.
    s32 nUV = p->nLayerTableSize;
    FreeTables(&p->ppLayerUV, &nUV);
    FaceFree(p->ppLayerMesh);
    p->ppLayerMesh = nullptr;
    p->nLayerTableSize = 0;
}

// The reversal is in place, so a second call would restore the stored byte order. Each length is
// the mesh point count that BuildMeshWeightTables allocated.
void FaceSwapMeshWeightTables(FaceInstance* p)
{
    if (p->nVersion >= 37 || p->ppPointZWeight == nullptr) {
        return;
    }
    for (s32 m = 0; m < p->nPointZWeightSlots && m < p->nMeshCount; ++m) {
        if (p->ppPointZWeight[m] != nullptr) {
            FaceSwap32Array(p->ppPointZWeight[m], p->pMeshes[m].nPointCount);
        }
    }
}

void FaceSwapDepthSlotTables(FaceInstance* p)
{
    if (p->ppPointZ == nullptr || p->nLayerCount <= 0) {
        return;
    }
    // Layers may share a slot, and reversing its table twice would undo the work, so a slot is
    // marked once it has been handled.
    bool abDone[FACE_SLOT_MAP_SIZE] = {};
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        const s32 nId = p->pLayers[i].nLayerId;
        if (p->nVersion < 33 && nId == 1) {
            continue;
        }
        const u8 uSlot = p->abPointZSlot[nId];
        if (uSlot == FACE_NO_SLOT || static_cast<s32>(uSlot) >= p->nPointZSlots || abDone[uSlot] ||
            p->ppPointZ[uSlot] == nullptr) {
            continue;
        }
        abDone[uSlot] = true;
        FaceSwap32Array(p->ppPointZ[uSlot], FaceLayerEntryPoints(p, i));
    }
}
