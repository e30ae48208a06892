// The baked block: precomputed per-point tables packed after the motion
// block, 32-bit values with no cells and no padding.
#include <cstring>

#include "portrait/face_block_cursor.h"
#include "portrait/face_layers.h"
#include "portrait/face_memory.h"
#include "portrait/face_slots.h"
#include "portrait/face_swap.h"
#include "portrait/face_tables.h"

namespace {

class CBakedRead {
public:
    CBakedRead(const u8* pData, size_t uSize, bool bSwap) : m_cur(pData, uSize, bSwap) {}

    bool Ok() const { return m_cur.Ok(); }
    bool U32(u32* pOut) { return m_cur.U32(pOut); }

    // nValues 32-bit values into a table that holds nCapacity (values past
    // it are read and dropped; a null table drops them all).
    bool Values(f32* pTable, size_t uValues, size_t uCapacity)
    {
        if (!m_cur.FitsArray(uValues, 4)) {
            m_cur.Skip(SIZE_MAX);   // marks the read bad
            return false;
        }
        const size_t uKeep = pTable != nullptr ? (uValues < uCapacity ? uValues : uCapacity) : 0;
        m_cur.Copy(pTable, uKeep * 4);
        m_cur.Skip((uValues - uKeep) * 4);
        if (m_cur.Swapped() && uKeep != 0) {
            for (size_t i = 0; i < uKeep; ++i) {
                FaceSwap32(&pTable[i]);
            }
        }
        return m_cur.Ok();
    }

private:
    CFaceBlockCursor m_cur;
};

// The record index of the first layer record with the id, or −1.
s32 FirstRecordOf(const FaceInstance* p, s32 nLayerId)
{
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        if (p->pLayers[i].nLayerId == nLayerId) {
            return i;
        }
    }
    return -1;
}

// Points of the mesh of a layer id: mesh 0 without layer records; nothing
// for an id no record carries.
size_t LayerIdPoints(const FaceInstance* p, s32 nLayerId)
{
    if (p->nLayerCount <= 0) {
        return static_cast<size_t>(FaceLayerEntryPoints(p, 0));
    }
    const s32 i = FirstRecordOf(p, nLayerId);
    return i >= 0 ? static_cast<size_t>(FaceLayerEntryPoints(p, i)) : 0;
}

// Points of the table of a slot: those of the entry that opened it.
size_t SlotPoints(const FaceInstance* p, const u8* abEntrySlot, u8 uSlot)
{
    for (s32 i = 0; i < FaceLayerEntryCount(p); ++i) {
        if (abEntrySlot[i] == uSlot) {
            return static_cast<size_t>(FaceLayerEntryPoints(p, i));
        }
    }
    return 0;
}

// Capacity of the depth table of a layer id.
size_t DepthCapacity(const FaceInstance* p, s32 nLayerId)
{
    if (p->nLayerCount <= 0) {
        return static_cast<size_t>(FaceLayerEntryPoints(p, 0));
    }
    u8 abMap[FACE_SLOT_MAP_SIZE], abEntry[FACE_SLOT_MAP_SIZE];
    FaceAssignSlots(p, FACE_SLOTS_DEPTH, abMap, abEntry);
    return abMap[nLayerId] != FACE_NO_SLOT ? SlotPoints(p, abEntry, abMap[nLayerId]) : 0;
}

s32 Bad()
{
    FaceSetLastError(FACE_ERROR_FORMAT);
    return 0;
}

}  // namespace

s32 FaceReadBakedData(const u8* pBaked, size_t uSize, FaceInstance* p, s32 bSwapped, s32 nVersion)
{
    CBakedRead in(pBaked, uSize, bSwapped != 0);
    u32 uWidth = 0, uHeight = 0;
    in.U32(&uWidth);
    in.U32(&uHeight);
    if (!in.Ok()) {
        return Bad();
    }
    p->nBaseMapWidth = static_cast<s32>(uWidth);
    p->nBaseMapHeight = static_cast<s32>(uHeight);

    if (!in.Values(p->pPointZFace, LayerIdPoints(p, 0), DepthCapacity(p, 0)) ||
        !in.Values(p->pPointZHair, LayerIdPoints(p, 2), DepthCapacity(p, 2))) {
        return Bad();
    }

    const size_t uChannels = static_cast<size_t>(p->nChannelCount > 0 ? p->nChannelCount : 0);
    const bool bLayers = p->nLayerCount > 0;
    // Channel offsets: once per slot, in entry order (the base layer alone
    // without layer records).
    if (!bLayers) {
        // Without records every layer id keeps its fixed table (face 0,
        // mouth 1, hair 2): the base layer's values are the mouth's, read
        // into the table the mouth's morph takes its offsets from.
        const size_t uValues = uChannels * static_cast<size_t>(FaceLayerEntryPoints(p, 0)) * 2;
        if (!in.Values(FaceGetLayerChannelOffsets(p, FACE_BASE_LAYER_ID), uValues, uValues)) {
            return Bad();
        }
    } else {
        u8 abMap[FACE_SLOT_MAP_SIZE], abEntry[FACE_SLOT_MAP_SIZE];
        FaceAssignSlots(p, FACE_SLOTS_CHANNEL_OFFSET, abMap, abEntry);
        const s32 nEntries = FaceLayerEntryCount(p);
        bool abFilled[FACE_SLOT_MAP_SIZE] = {};
        for (s32 i = 0; i < nEntries; ++i) {
            const u8 uSlot = abEntry[i];
            if (uSlot == FACE_NO_SLOT || static_cast<s32>(uSlot) >= p->nChannelOffsetSlots || abFilled[uSlot]) {
                continue;
            }
            abFilled[uSlot] = true;
            const size_t uPoints = static_cast<size_t>(FaceLayerEntryPoints(p, i));
            const size_t uValues = uChannels * uPoints * 2;
            if (!in.Values(p->ppChannelPointOffset[uSlot], uValues, uValues)) {
                return Bad();
            }
        }
    }

    // Torso weights: per slot from version 37, per mesh before.
    if (nVersion >= 37) {
        if (bLayers) {
            u8 abMap[FACE_SLOT_MAP_SIZE], abEntry[FACE_SLOT_MAP_SIZE];
            FaceAssignSlots(p, FACE_SLOTS_TORSO, abMap, abEntry);
            bool abFilled[FACE_SLOT_MAP_SIZE] = {};
            for (s32 i = 0; i < FaceLayerEntryCount(p); ++i) {
                const u8 uSlot = abEntry[i];
                if (uSlot == FACE_NO_SLOT || static_cast<s32>(uSlot) >= p->nPointZWeightSlots || abFilled[uSlot]) {
                    continue;
                }
                abFilled[uSlot] = true;
                const size_t uPoints = static_cast<size_t>(FaceLayerEntryPoints(p, i));
                if (!in.Values(p->ppPointZWeight[uSlot], uPoints, uPoints)) {
                    return Bad();
                }
            }
        }
    } else {
        for (s32 m = 0; p->pMeshes != nullptr && m < p->nMeshCount; ++m) {
            const size_t uPoints = static_cast<size_t>(p->pMeshes[m].nPointCount);
            f32* pTable = m < p->nPointZWeightSlots ? p->ppPointZWeight[m] : nullptr;
            if (!in.Values(pTable, uPoints, uPoints)) {
                return Bad();
            }
        }
    }

    // Depth slots named by number.
    u32 uCount = 0;
    if (!in.U32(&uCount)) {
        return Bad();
    }
    u8 abMap[FACE_SLOT_MAP_SIZE], abEntry[FACE_SLOT_MAP_SIZE];
    if (bLayers) {
        FaceAssignSlots(p, FACE_SLOTS_DEPTH, abMap, abEntry);
    }
    for (u32 n = 0; n < uCount; ++n) {
        u32 uSlot = 0;
        if (!in.U32(&uSlot)) {
            return Bad();
        }
        if (uSlot >= static_cast<u32>(p->nPointZSlots)) {
            return Bad();
        }
        f32* pTable = p->ppPointZ[uSlot];
        const size_t uPoints = bLayers ? SlotPoints(p, abEntry, static_cast<u8>(uSlot))
                                       : (pTable != nullptr ? static_cast<size_t>(FaceLayerEntryPoints(p, 0)) : 0);
        if (!in.Values(pTable, uPoints, uPoints)) {
            return Bad();
        }
    }
    return 1;
}
