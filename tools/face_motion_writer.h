// Writer of portrait motion blocks ("ITOM", or "MOTI" big-endian) for the
// data builder: any version 0..39, either byte order. Fields a version does
// not store are left out; layer records are written in the stored form of
// the version.
#pragma once

#include <array>
#include <vector>

#include "base/types.h"
#include "portrait/face_records.h"

struct FaceExpressionDesc {
    std::array<u32, 9> auWord = {};   // word 0, leads, gains and durations as 32-bit values
    std::vector<s32> channelsA;
    std::vector<f32> restA, talkA;    // as long as channelsA
    std::vector<s32> channelsB;
    std::vector<f32> restB, talkB;
    std::array<u32, 4> auTrailing = {};   // written as given in both byte orders
};

struct FaceMeshDesc {
    u32 uWord0 = 0;
    s32 nColumns = 0, nRows = 0, nVertexCount = 0;
    u32 uWord5 = 0;
    std::vector<f32> points;          // x, y pairs
    std::vector<u16> pointIndex;
    std::vector<u16> triangleIndex;
    std::array<u32, 2> auWord12 = {};
    std::array<std::vector<u32>, 4> extra;   // all four as long as extra[0]
    std::array<u8, FACE_LOOKUP_SIZE> abColumnLookup = {};
    std::array<u8, FACE_LOOKUP_SIZE> abRowLookup = {};
};

struct FaceMeshGroupDesc {
    s32 nColumns = 0, nRows = 0;
    std::vector<u16> points;
    std::vector<u16> indices;
    std::array<u32, 4> auWord6 = {};
    std::array<std::vector<u32>, 5> arrays;  // all five as long as arrays[0]
};

struct FaceMotionDesc {
    s32 nVersion = 39;
    bool bBigEndian = false;
    // Header (from version 25).
    s32 nBudgetSize = 0, nInstanceSize = 0, nWorkBufSize = 16, nWorkBufCSize = 16;

    s32 nModelType = 0;
    s32 nLineCurveMode = 0;                              // from 24
    std::array<FaceCurve, FACE_CURVE_COUNT> aCurve = {}; // 16 and 17 from 32
    std::array<FaceLineCurve, FACE_LINE_CURVE_COUNT> aLineCurve = {};
    std::array<f32, FACE_SHAPE_VALUES> afShape = {};     // 14 and 15 from 20
    std::array<f32, FACE_ANIM_HEADER> afAnimHeader = {};
    std::vector<FaceChannel> channels;
    std::vector<FaceChannelAttachments> attachments;     // from 16, one per channel
    std::vector<FaceLayerRecord> layers;                 // from 2, in memory form
    std::vector<FacePartRecord> parts;                   // from 3, texture rectangles as stored
    s32 nDefaultSlotCount = 4;                           // from 5
    FaceAutoSettings sAutoSettings = {};                 // from 6 (word 19 dropped before 36)
    FaceChannelWaveTable sChannelWaves = {};             // from 8
    f32 fDepthScale = 0.0f, fHeadPivotZ = 0.0f;          // from 22
    f32 fTeethDrop = 0.0f;                               // from 38
    f32 fEyeZ = 0.0f;                                    // from 39
    std::array<f32, 4> afRange = {};                     // from 19
    std::vector<FaceExpressionDesc> expressions;         // from 21
    s32 nImageWidth = 0, nImageHeight = 0;               // from 23
    std::vector<FaceMeshDesc> meshes;                    // from 9
    std::array<FaceMeshGroupDesc, 3> groups;             // written when there are meshes
    std::vector<std::vector<u8>> masks;                  // from 17, one byte per channel
    s32 nBakedFlag = 0;                                  // from 4
    std::vector<u32> baked;                              // 32-bit values after a flag of 1
};

// Where the writer put the counts and records (byte offsets), for tests
// that damage one field.
struct FaceMotionLayout {
    size_t uVersion = 16;
    size_t uBody = 0;
    size_t uShape = 0;
    size_t uChannelCount = 0;
    size_t uLayerCount = 0;
    std::vector<size_t> layerAt;
    size_t uPartCount = 0;
    std::vector<size_t> partAt;
    size_t uDefaultSlotCount = 0;
    size_t uExpressionCount = 0;
    size_t uMeshCount = 0;
    std::vector<size_t> meshAt;
    size_t uMaskCount = 0;
    size_t uBakedFlag = 0;
    size_t uBaked = 0;
};

std::vector<u8> WriteFaceMotion(const FaceMotionDesc& desc, FaceMotionLayout* pLayout = nullptr);
