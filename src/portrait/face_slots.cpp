/*
 * Groups layer entries into slots and allocates the channel-offset tables those slots index.
 * FaceAssignSlots walks the entries in order and compares each with the entry that opened each
 * slot so far, opening a new slot when none matches. FaceBuildChannelOffsetTables then allocates
 * one table per slot and keeps the layer-id map in the instance. FaceFreeChannelOffsetTables
 * undoes the allocation, including one that stopped halfway.
 */
#include "portrait/face_slots.h"

#include <cstring>

#include "portrait/face_memory.h"

namespace {

s32 FamilyKey(const FaceLayerEntry& e, FaceSlotFamily eFamily)
{
    switch (eFamily) {
    case FACE_SLOTS_DEPTH:
        return e.nZMapId;
    case FACE_SLOTS_TORSO:
        return e.nTorsoMapId;
    default:
        return e.nDrawKind;
    }
}

bool UsesDrawKind(FaceSlotFamily eFamily)
{
    // These families also follow the version rules for layer ids 0 and 1; the depth and torso
    // families ignore them.
    return eFamily == FACE_SLOTS_POSITION || eFamily == FACE_SLOTS_CHANNEL_OFFSET;
}

// Whether entry e may share the slot of the earlier entry o (same mesh and key).
bool MayShare(const FaceInstance* pInst, FaceSlotFamily eFamily, const FaceLayerEntry& e, const FaceLayerEntry& o)
{
    // Only the low bytes are compared, so keys 0 and 256 count as equal.
    if (static_cast<u8>(e.nMeshIndex) != static_cast<u8>(o.nMeshIndex) ||
        static_cast<u8>(FamilyKey(e, eFamily)) != static_cast<u8>(FamilyKey(o, eFamily))) {
        return false;
    }
    // Mesh 0 with draw kind 0 is special. From version 35 such entries share unless either is
    // layer 0, in versions 23 to 34 they never share, and below 23 the ordinary rule holds.
    if (UsesDrawKind(eFamily) && static_cast<u8>(e.nMeshIndex) == 0 && static_cast<u8>(e.nDrawKind) == 0) {
        const s32 v = pInst->nVersion;
        if (v >= 35) {
            return e.nLayerId != 0 && o.nLayerId != 0;
        }
        if (v >= 23) {
            return false;
        }
    }
    return true;
}

}  // namespace

s32 FaceLayerEntryCount(const FaceInstance* pInst)
{
    return pInst->nLayerCount > 0 ? pInst->nLayerCount + 1 : 0;
}

FaceLayerEntry FaceGetLayerEntry(const FaceInstance* pInst, s32 i)
{
    if (i >= 0 && i < pInst->nLayerCount && pInst->pLayers != nullptr) {
        const FaceLayerRecord& r = pInst->pLayers[i];
        return {r.nLayerId, r.nMeshIndex, r.nDrawKind, r.nZMapId, r.nTorsoMapId};
    }
    // Any index outside the records yields the base layer, not just nLayerCount.
    return {FACE_BASE_LAYER_ID, 0, 1, 0, 0};
}

s32 FaceLayerEntryPoints(const FaceInstance* pInst, s32 i)
{
    if (pInst->pMeshes == nullptr || pInst->nMeshCount <= 0) {
        return 0;
    }
    const FaceLayerEntry e = FaceGetLayerEntry(pInst, i);
    const u32 uMesh = static_cast<u32>(e.nMeshIndex) < static_cast<u32>(pInst->nMeshCount)
                          ? static_cast<u32>(e.nMeshIndex)
                          : 0;
    return pInst->pMeshes[uMesh].nPointCount;
}

s32 FaceAssignSlots(const FaceInstance* pInst, FaceSlotFamily eFamily, u8* abMap, u8* abEntrySlot)
{
    std::memset(abMap, FACE_NO_SLOT, FACE_SLOT_MAP_SIZE);
    const s32 nEntries = FaceLayerEntryCount(pInst);
    s32 anFirst[FACE_SLOT_MAP_SIZE];   // the entry that opened each slot
    s32 nSlots = 0;
    for (s32 i = 0; i < nEntries; ++i) {
        abEntrySlot[i] = FACE_NO_SLOT;
        const FaceLayerEntry e = FaceGetLayerEntry(pInst, i);
        // Before version 33, layer 1 gets no slot in the draw-kind families; both its entry and
        // its map byte stay FACE_NO_SLOT.
        if (UsesDrawKind(eFamily) && pInst->nVersion < 33 && e.nLayerId == 1) {
            continue;
        }
        s32 nSlot = -1;
        for (s32 s = 0; s < nSlots; ++s) {
            // At version 35, records with meshes 0, 1, 0 and draw kind 1 get slots 0, 1, 0. The
            // base layer joins slot 0 and the count returned is 2.
            if (MayShare(pInst, eFamily, e, FaceGetLayerEntry(pInst, anFirst[s]))) {
                nSlot = s;
                break;
            }
        }
        if (nSlot < 0) {
            nSlot = nSlots;
            anFirst[nSlots++] = i;
        }
        abEntrySlot[i] = static_cast<u8>(nSlot);
        // The layer id indexes the map directly, so it must lie within FACE_SLOT_MAP_SIZE. If two
        // records carry one id, the later one decides its slot.
        abMap[e.nLayerId] = static_cast<u8>(nSlot);
    }
    return nSlots;
}

s32 FaceBuildChannelOffsetTables(FaceInstance* p)
{
    const size_t uChannels = static_cast<size_t>(p->nChannelCount > 0 ? p->nChannelCount : 0);
    u8 abEntrySlot[FACE_SLOT_MAP_SIZE];
    s32 nSlots;
    if (p->nLayerCount > 0) {
        nSlots = FaceAssignSlots(p, FACE_SLOTS_CHANNEL_OFFSET, p->abChannelOffsetSlot, abEntrySlot);
    } else {
        nSlots = p->nDefaultSlotCount > 0 ? p->nDefaultSlotCount : 0;
        // Without records every layer id maps to slot 0, however many default tables are
        // allocated.
        std::memset(p->abChannelOffsetSlot, 0, FACE_SLOT_MAP_SIZE);
    }
    p->ppChannelPointOffset = static_cast<f32**>(FaceCalloc(static_cast<size_t>(nSlots), sizeof(f32*)));
    if (p->ppChannelPointOffset == nullptr) {
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }
    // Stored before the tables are allocated, so that after a failure FaceFreeChannelOffsetTables
    // still reaches the ones already made.
    p->nChannelOffsetSlots = nSlots;
    if (p->nLayerCount > 0) {
        for (s32 i = 0; i < FaceLayerEntryCount(p); ++i) {
            const u8 uSlot = abEntrySlot[i];
            // The zero-filled array doubles as a marker: a non-null pointer means an earlier entry
            // of this slot has already allocated the table.
            if (uSlot == FACE_NO_SLOT || p->ppChannelPointOffset[uSlot] != nullptr) {
                continue;
            }
            const size_t uPoints = static_cast<size_t>(FaceLayerEntryPoints(p, i));
            // Eight bytes hold one x, y pair, so 10 channels over 50 points take 4000 bytes.
            p->ppChannelPointOffset[uSlot] = static_cast<f32*>(FaceCalloc(uChannels * uPoints, 8));
            if (p->ppChannelPointOffset[uSlot] == nullptr) {
                FaceSetLastError(FACE_ERROR_MEMORY);
                return 0;
            }
        }
    } else {
        const size_t uPoints = static_cast<size_t>(FaceLayerEntryPoints(p, 0));
        for (s32 s = 0; s < nSlots; ++s) {
            p->ppChannelPointOffset[s] = static_cast<f32*>(FaceCalloc(uChannels * uPoints, 8));
            if (p->ppChannelPointOffset[s] == nullptr) {
                FaceSetLastError(FACE_ERROR_MEMORY);
                return 0;
            }
        }
    }
    return 1;
}

void FaceFreeChannelOffsetTables(FaceInstance* p)
{
    if (p->ppChannelPointOffset != nullptr) {
        for (s32 s = 0; s < p->nChannelOffsetSlots; ++s) {
            FaceFree(p->ppChannelPointOffset[s]);
        }
        FaceFree(p->ppChannelPointOffset);
    }
    // Clearing the pointer and the count makes a second call do nothing.
    p->ppChannelPointOffset = nullptr;
    p->nChannelOffsetSlots = 0;
}
