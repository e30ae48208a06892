// FaceInstance: one animated portrait, opaque to the host.
//
// Holds what the motion block and the animation text fill: the curves,
// channels, layers, parts, settings, expressions, meshes and masks, and the
// per-layer slot tables that depend on the channels.
#pragma once

#include "base/types.h"
#include "portrait/face_records.h"

inline constexpr s32 FACE_SLOT_MAP_SIZE = 132;   // layer ids 0..131

struct FaceInstance {
    s32 nModelType;                  // bit 0: three-dimensional eyes

    // Parts and variants.
    s32 nPartRecordCount;
    FacePartRecord* pParts;          // nLayerIdCount + 31 entries, by part id
    s32* pPartTextureMode;           // one per pParts entry
    s32 nVariantPartCount;
    FacePartRecord* pVariantParts;   // room for nPartRecordCount records
    s32* pVariantPartFlags;

    s32 nImageWidth, nImageHeight;   // 0: 512 × 512

    FaceCurve aCurve[FACE_CURVE_COUNT];
    FaceLineCurve aLineCurve[FACE_LINE_CURVE_COUNT];
    f32 afShape[FACE_SHAPE_VALUES];

    FaceLayerRecord* pLayers;        // nLayerCount + 1 records
    s32 nLayerCount;
    s32 nLayerIdCount;               // largest layer id + 1

    FaceAutoSettings sAutoSettings;
    FaceChannelWaveTable sChannelWaves;
    FaceChannel* pChannels;
    FaceChannelAttachments* pChannelEx;
    s32 nChannelCount;

    s32 nDefaultSlotCount;           // per-point tables without layers

    s32 nBaseMapWidth, nBaseMapHeight;

    // Per-point work tables, shared by layers through slots (a byte map
    // from layer id to slot per family; FACE_NO_SLOT where none).
    f32* pPointScratch;              // largest mesh point count × (x, y, z)
    f32* pCurPointPos;               // position table in use
    f32** ppPointPos;                // points × (x, y, z) per slot
    s32 nPointPosSlots;
    u8 abPointPosSlot[FACE_SLOT_MAP_SIZE];
    f32* pPointZHair;                // depth tables of layer ids 2 and 0
    f32* pPointZFace;
    f32** ppPointZ;                  // points per slot
    s32 nPointZSlots;
    u8 abPointZSlot[FACE_SLOT_MAP_SIZE];
    s32 nPointZWeightSlots;          // per mesh before version 37
    u8 abPointZWeightSlot[FACE_SLOT_MAP_SIZE];
    f32** ppPointZWeight;
    void** ppLayerMesh;              // by layer id, filled by the mesh build
    f32** ppLayerUV;                 // by layer id: points × (u, v)
    s32 nLayerTableSize;             // entries of ppLayerMesh and ppLayerUV

    // Channel-offset slot tables: channels × points × (x, y) per slot.
    f32** ppChannelPointOffset;
    s32 nChannelOffsetSlots;
    u8 abChannelOffsetSlot[FACE_SLOT_MAP_SIZE];

    s32 nChannelMaskCount;
    u8** ppChannelMask;              // nChannelMaskCount tables of N bytes
    f32* pChannelState;              // one per channel

    f32 afAnimHeader[FACE_ANIM_HEADER];

    s32 nMeshCount;
    FaceMesh* pMeshes;
    FaceMeshGroup aMeshGroup[3];

    u8 bHasRange;
    f32 afRange[4];
    s32 nExpressionCount;
    FaceExpression* pExpressions;
    s32 bHasFileDepth;
    f32 fFileDepthScale, fFileHeadPivotZ;
    f32 fTeethDrop;
    f32 fFileEyeZ;
    s32 nVersion;
    s32 nLineCurveMode;

    // Baked block: a runtime-owned copy, so it never outlives its bytes.
    u8* pBakedData;
    u32 nBakedSize;

    void* pWorkBufA;
    void* pWorkBufB;
    s32 nWorkBufSize;
    void* pWorkBufC;
    s32 nWorkBufCSize;
};
