// Per-layer slot tables: layers that use the same mesh in the same way
// share one per-point table. Each family maps layer ids 0..131 to slots.
//
// Layer entries are the layer records in stored order followed by the
// implicit base layer (id 131, mesh 0, draw kind 1, z-map 0, torso map 0).
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

enum FaceSlotFamily : s32 {
    FACE_SLOTS_POSITION = 0,         // key: draw kind
    FACE_SLOTS_CHANNEL_OFFSET = 1,   // key: draw kind
    FACE_SLOTS_DEPTH = 2,            // key: z-map id
    FACE_SLOTS_TORSO = 3,            // key: torso-map id
};

inline constexpr u8 FACE_NO_SLOT = 0xFF;   // layer id without a slot

struct FaceLayerEntry {
    s32 nLayerId;
    s32 nMeshIndex;
    s32 nDrawKind;
    s32 nZMapId;
    s32 nTorsoMapId;
};

// Number of layer entries: the records and the base layer (0 without records).
s32 FaceLayerEntryCount(const FaceInstance* pInst);
// Entry i (0..nLayerCount; nLayerCount is the base layer).
FaceLayerEntry FaceGetLayerEntry(const FaceInstance* pInst, s32 i);
// Points of the mesh an entry uses (mesh 0 for an index out of range; 0
// without meshes).
s32 FaceLayerEntryPoints(const FaceInstance* pInst, s32 i);
// Slot of entry i in the family, or FACE_NO_SLOT; fills the layer-id map
// (132 bytes, FACE_NO_SLOT for ids without a slot) and returns the number
// of slots.
s32 FaceAssignSlots(const FaceInstance* pInst, FaceSlotFamily eFamily, u8* abMap, u8* abEntrySlot);

// Assigns the channel-offset slots and allocates one zero-filled table of
// nChannelCount × points × (x, y) per slot (without layer records:
// nDefaultSlotCount tables over mesh 0). 1, or 0 with last error 3.
s32 FaceBuildChannelOffsetTables(FaceInstance* pInst);
// Frees those tables and their array (null ones skipped).
void FaceFreeChannelOffsetTables(FaceInstance* pInst);
