// Records of the portrait motion block, in memory.
//
// Records without pointers keep the block's own layout (the reader copies
// them field by field, the sizes below are checked); records that hold
// arrays (meshes, mesh groups, expressions) are our own and are filled
// value by value.
#pragma once

#include <cstddef>

#include "base/types.h"

inline constexpr s32 FACE_CURVE_COUNT = 18;
inline constexpr s32 FACE_CURVE_POINTS = 32;
inline constexpr s32 FACE_LINE_CURVE_COUNT = 2;
inline constexpr s32 FACE_LINE_CURVE_POINTS = 24;
inline constexpr s32 FACE_LINE_CURVE_PARAMS = 11;
inline constexpr s32 FACE_SHAPE_VALUES = 16;
inline constexpr s32 FACE_CHANNEL_KEYS = 16;
inline constexpr s32 FACE_ATTACHMENTS = 8;
inline constexpr s32 FACE_ANIM_HEADER = 8;
inline constexpr s32 FACE_MAX_LAYER_ID = 130;      // extra layers end here
inline constexpr s32 FACE_LAYER_IDS = 131;         // layer ids 0..130 with a record
inline constexpr s32 FACE_BASE_LAYER_ID = 131;     // the base layer, never stored
inline constexpr s32 FACE_FIXED_PARTS = 30;        // part ids 0..29; 30 + n is layer n
inline constexpr s32 FACE_VARIANT_PART_ID = 161;   // first variant part id
inline constexpr s32 FACE_PART_TYPES = 10;
inline constexpr s32 FACE_VARIANTS_PER_TYPE = 20;
inline constexpr s32 FACE_LAST_VARIANT_PART_ID =
    FACE_VARIANT_PART_ID + FACE_PART_TYPES * FACE_VARIANTS_PER_TYPE - 1;

// A point curve: point count 0..32, then all 32 points.
struct FaceCurve {
    s32 nPointCount;                        // +0
    f32 afPoint[FACE_CURVE_POINTS][2];      // +4
};
static_assert(sizeof(FaceCurve) == 260);

// An eye outline: point count 0..24, 24 points, parameters 1..11 (index 0
// holds parameter 1), 20 unused bytes.
struct FaceLineCurve {
    s32 nPointCount;                                 // +0
    f32 afPoint[FACE_LINE_CURVE_POINTS][2];          // +4
    f32 afParam[FACE_LINE_CURVE_PARAMS];             // +196
    u8 abUnused[20];                                 // +240
};
static_assert(sizeof(FaceLineCurve) == 260);
static_assert(offsetof(FaceLineCurve, afParam) == 196);

// One influence key of a channel: a mask of draw kinds and seven parameters.
struct FaceChannelKey {
    s32 nKindMask;    // +0
    f32 afParam[7];   // +4
};
static_assert(sizeof(FaceChannelKey) == 32);

struct FaceChannel {
    f32 fValue;                                // +0 value at rest
    s32 bEnabled;                              // +4
    FaceChannelKey aKey[FACE_CHANNEL_KEYS];    // +8
};
static_assert(sizeof(FaceChannel) == 520);

struct FaceChannelAttachment {
    s32 nLayerId;       // +0
    f32 afValue[13];    // +4 pivot (1, 2), target (3, 4), angles (5..7), ...
};
static_assert(sizeof(FaceChannelAttachment) == 56);

struct FaceChannelAttachments {
    FaceChannelAttachment aEntry[FACE_ATTACHMENTS];
};
static_assert(sizeof(FaceChannelAttachments) == 448);

// Word 0 is a byte; words 1..20 are 32-bit.
struct FaceLayerRecord {
    u8 bVisible;               // +0
    u8 abPad[3];               // +1
    s32 nLayerId;              // +4  0..130
    s32 nZMapId;               // +8
    s32 nMeshIndex;            // +12
    s32 nDrawKind;             // +16
    s32 nTorsoMapId;           // +20
    u32 auKept6[2];            // +24
    f32 fOpacity;              // +32
    s32 bMask;                 // +36
    s32 bLashesOver;           // +40
    f32 fPlateau;              // +44
    s32 nBlendMode;            // +48
    f32 fDepthWeight;          // +52
    f32 afRectCentre[2];       // +56 own-texture rectangle centre
    u32 auKept16[3];           // +64
    f32 afRectSize[2];         // +76 own-texture rectangle width, height
};
static_assert(sizeof(FaceLayerRecord) == 84);
static_assert(offsetof(FaceLayerRecord, fDepthWeight) == 52);
static_assert(offsetof(FaceLayerRecord, afRectSize) == 76);

struct FacePartRecord {
    u16 nPartId;             // +0
    u8 abUnused[2];          // +2
    f32 afPosRect[4];        // +4  x0, y0, x1, y1 in portrait space
    f32 afTexRect[4];        // +20 left, top, right, bottom; left −1: none
    f32 afTexRect2[4];       // +36
};
static_assert(sizeof(FacePartRecord) == 52);
static_assert(offsetof(FacePartRecord, afTexRect2) == 36);

// Automatic-animation settings: 22 words.
struct FaceAutoSettings {
    s32 abSwayOn[3];            // +0  x, y, z
    f32 afSwayInterval[3];      // +12
    f32 afSwayAmplitude[3];     // +24
    s32 bBlinkOn;               // +36
    f32 fBlinkInterval;         // +40
    s32 anBlinkWeight[3];       // +44 single, slow, double
    s32 bGazeOn;                // +56
    f32 fGazeInterval;          // +60
    f32 fGazeLimitX;            // +64
    f32 fGazeLimitY;            // +68
    s32 bWaveOn;                // +72
    s32 bBreathOn;              // +76
    f32 fWaveSpeed;             // +80
    f32 fBreathSpeed;           // +84
};
static_assert(sizeof(FaceAutoSettings) == 88);
static_assert(offsetof(FaceAutoSettings, fBreathSpeed) == 84);

struct FaceChannelWave {
    s32 nChannel;     // +0 0 or −1: empty
    s32 nDelay;       // +4 ms
    f32 fSpeed;       // +8
    f32 fAmplitude;   // +12
};
static_assert(sizeof(FaceChannelWave) == 16);

struct FaceChannelWaveTable {
    FaceChannelWave aEntry[6];
};
static_assert(sizeof(FaceChannelWaveTable) == 96);

// An expression row. Lists of count A and B: channel indices, rest values,
// talking values.
struct FaceExpression {
    u32 uWord0;
    s32 nStartLead;
    s32 nEndLead;
    f32 fRestGain;
    s32 nRestDuration;
    f32 fTalkGain;
    s32 nTalkDuration;
    f32 fEndGain;
    s32 nEndDuration;
    s32 nCountA;
    s32* pChannelsA;
    f32* pRestA;
    f32* pTalkA;
    s32 nCountB;
    s32* pChannelsB;
    f32* pRestB;
    f32* pTalkB;
    u32 auTrailing[4];   // kept as stored, never byte-reversed
};

// A grid mesh.
struct FaceMesh {
    u32 uWord0;
    s32 nExtraCount;          // length of the four extra arrays
    s32 nColumns;
    s32 nRows;
    s32 nVertexCount;
    u32 uWord5;
    s32 nPointCount;
    f32* pPoints;             // nPointCount × (x, y)
    s32 nPointIndexCount;
    u16* pPointIndex;         // null when the count is 0
    s32 nTriangleIndexCount;
    u16* pTriangleIndex;      // null when the count is 0
    u32 auWord12[2];
    u32* apExtra[4];          // null when nExtraCount is 0
    u8* abColumnLookup;       // 101 bytes: grid column of each percentage
    u8* abRowLookup;          // 101 bytes
};

inline constexpr s32 FACE_LOOKUP_SIZE = 101;

// A point list over a mesh: 0 lips, 1 left brow, 2 right brow.
struct FaceMeshGroup {
    s32 nColumns;
    s32 nRows;
    s32 nPointCount;     // A
    u16* pPoints;        // null when A ≤ 0
    s32 nIndexCount;     // B
    u16* pIndices;       // null when B ≤ 0
    u32 auWord6[4];
    s32 nArrayCount;     // C
    u32* apArray[5];     // null when C is 0
};
