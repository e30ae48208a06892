// Motion blocks and instances for the portrait format tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "portrait/face_memory.h"
#include "portrait/face_motion.h"
#include "portrait/face_tables.h"
#include "tools/face_motion_writer.h"

// A zero-filled instance whose tables are released with it.
struct ReadInstance {
    // The zero fill matters for the destructor, which also runs after a read that failed part way
    // or never took place and must then find null tables, not random pointers.
    FaceInstance sInst = {};
    const u8* pBaked = nullptr;
    size_t uBakedSize = 0;
    ReadInstance() = default;
    // The instance owns its tables through plain pointers, so a copy would release them a second
    // time.
    ReadInstance(const ReadInstance&) = delete;
    ReadInstance& operator=(const ReadInstance&) = delete;
    ~ReadInstance()
    {
        // Two calls are needed because the instance's tables and its motion data are released
        // separately. The allocation test checks that together they bring the live count back to
        // 0.
        FaceFreeInstanceTables(&sInst);
        FaceFreeMotionData(&sInst);
    }

    // Reads a block and returns 1 on success or 0 on failure, with the reason left for
    // FaceGetLastError. pBaked may point into the block, so a test that passes a temporary vector
    // must not follow it afterwards.
    s32 Read(const std::vector<u8>& block)
    {
        return FaceReadMotion(block.data(), block.size(), &sInst, &pBaked, &uBakedSize);
    }
};

// Resets the runtime's process-wide state a test may have changed.
class PortraitTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps a test free of what ran before it and leaves no hook behind.
    // TearDown runs after the locals of the test body are gone, so their memory is still released
    // through the hooks that supplied it.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        FaceSetAllocator(nullptr, nullptr);
        FaceSetBudgetHook(nullptr);
        // The result is dropped: the call is made because reading the last error also clears it,
        // so an old error cannot satisfy or spoil a later check.
        FaceGetLastError();
    }
};

// Makes a test value from a seed for the field and an index within it. Results are multiples of
// 1/16, exact in a float, and never 0 for arguments from 0 up. Four index steps equal one seed
// step, so Fv(100, 4) and Fv(101, 0) are both 25.375; fields with close seeds can share values.
inline f32 Fv(s32 nSeed, s32 i)
{
    return static_cast<f32>(nSeed) * 0.25f + static_cast<f32>(i) * 0.0625f + 0.125f;
}

// A motion block description that fills every field the version stores
// with distinct values (values a byte-reversed twin could not tell apart
// from a misread are avoided: points past an outline's count stay 0).
inline FaceMotionDesc RichMotion(s32 nVersion, bool bBigEndian = false)
{
    FaceMotionDesc d;
    // The version does not change what is filled in below. The description is the same for all
    // versions, and what a block lacks is decided when it is written.
    d.nVersion = nVersion;
    d.bBigEndian = bBigEndian;
    d.nBudgetSize = 10000;
    d.nInstanceSize = 13400;
    d.nWorkBufSize = 64;
    d.nWorkBufCSize = 32;
    d.nModelType = 1;
    d.nLineCurveMode = 2;
    for (s32 c = 0; c < FACE_CURVE_COUNT; ++c) {
        FaceCurve& k = d.aCurve[static_cast<size_t>(c)];
        // Counts stay within 1 to 32, the number of points a curve can hold: curve 16 gets 17
        // points.
        k.nPointCount = (c % 32) + 1;
        for (s32 i = 0; i < FACE_CURVE_POINTS; ++i) {
            k.afPoint[i][0] = Fv(c, i);
            // The second coordinate is the negative of the first, so a reader that mixed up the
            // two would be noticed.
            k.afPoint[i][1] = -Fv(c, i);
        }
    }
    for (s32 c = 0; c < FACE_LINE_CURVE_COUNT; ++c) {
        FaceLineCurve& k = d.aLineCurve[static_cast<size_t>(c)];
        k.nPointCount = 5 + c;
        for (s32 i = 0; i < k.nPointCount; ++i) {
            k.afPoint[i][0] = Fv(40 + c, i);
            k.afPoint[i][1] = Fv(50 + c, i);
        }
        for (s32 i = 0; i < FACE_LINE_CURVE_PARAMS; ++i) {
            k.afParam[i] = Fv(60 + c, i);
        }
    }
    for (s32 i = 0; i < FACE_SHAPE_VALUES; ++i) {
        d.afShape[static_cast<size_t>(i)] = Fv(70, i);
    }
    for (s32 i = 0; i < FACE_ANIM_HEADER; ++i) {
        d.afAnimHeader[static_cast<size_t>(i)] = Fv(80, i);
    }
    d.channels.resize(3);
    d.attachments.resize(3);
    for (s32 c = 0; c < 3; ++c) {
        FaceChannel& ch = d.channels[static_cast<size_t>(c)];
        ch.fValue = Fv(90, c);
        ch.bEnabled = c != 1;
        for (s32 k = 0; k < FACE_CHANNEL_KEYS; ++k) {
            // The mask pattern shifts by one for each channel. Channel 0 starts 0, 1, 2, 3, which
            // the test of older masks depends on.
            ch.aKey[k].nKindMask = (k + c) % 4;
            for (s32 i = 0; i < 7; ++i) {
                ch.aKey[k].afParam[i] = Fv(100 + c, k * 7 + i);
            }
        }
        for (s32 e = 0; e < FACE_ATTACHMENTS; ++e) {
            FaceChannelAttachment& a = d.attachments[static_cast<size_t>(c)].aEntry[e];
            a.nLayerId = e + c;
            for (s32 i = 0; i < 13; ++i) {
                a.afValue[i] = Fv(110 + c, e * 13 + i);
            }
        }
    }
    // The gaps make ids differ from positions, so code that confuses the two fails: position 2
    // holds id 5.
    const s32 anIds[3] = {0, 2, 5};
    for (s32 l = 0; l < 3; ++l) {
        FaceLayerRecord r = {};
        r.bVisible = static_cast<u8>(l + 1);
        r.nLayerId = anIds[l];
        r.nZMapId = l;
        r.nMeshIndex = l == 2 ? 7 : 0;
        r.nDrawKind = l;
        r.nTorsoMapId = 3 - l;
        r.auKept6[0] = 0x01020304u + static_cast<u32>(l);
        r.auKept6[1] = 0x05060708u;
        r.fOpacity = 0.5f + static_cast<f32>(l) * 0.125f;
        r.bMask = l & 1;
        r.bLashesOver = 1;
        r.fPlateau = 0.75f;
        r.nBlendMode = l + 1;
        r.fDepthWeight = 0.25f;
        r.afRectCentre[0] = 0.5f;
        r.afRectCentre[1] = 0.25f;
        r.auKept16[0] = 0x11223344u;
        r.auKept16[1] = 0x55667788u;
        r.auKept16[2] = 0x99AABBCCu;
        r.afRectSize[0] = 0.125f;
        r.afRectSize[1] = 0.0625f;
        d.layers.push_back(r);
    }
    // 3 and 31 belong in the part table and 181 in the variant list, so one block exercises both.
    const u16 anParts[3] = {3, 31, 181};
    for (s32 p = 0; p < 3; ++p) {
        FacePartRecord r = {};
        r.nPartId = anParts[p];
        for (s32 i = 0; i < 4; ++i) {
            r.afPosRect[i] = Fv(120 + p, i);
            // The second part, id 31, has -1 throughout, the mark of a missing texture rectangle.
            r.afTexRect[i] = p == 1 ? -1.0f : Fv(130 + p, i);
            r.afTexRect2[i] = Fv(140 + p, i);
        }
        d.parts.push_back(r);
    }
    d.nDefaultSlotCount = 5;
    FaceAutoSettings& s = d.sAutoSettings;
    u32 auWord[22];
    for (s32 i = 0; i < 22; ++i) {
        auWord[i] = 0x100u + static_cast<u32>(i);
    }
    auWord[19] = auWord[18];   // the older form stores one word for both
    // The settings are filled as 22 raw words, so word n holds 0x100 + n whatever the field's
    // type, apart from word 19. A field added or moved in FaceAutoSettings shifts the values the
    // tests expect.
    std::memcpy(&s, auWord, sizeof(auWord));
    for (s32 i = 0; i < 6; ++i) {
        FaceChannelWave& w = d.sChannelWaves.aEntry[i];
        w.nChannel = i + 4;
        w.nDelay = 100 * i;
        w.fSpeed = Fv(150, i);
        w.fAmplitude = Fv(151, i);
    }
    d.fDepthScale = 1.5f;
    d.fHeadPivotZ = -1.5f;
    d.fTeethDrop = 0.03125f;
    d.fEyeZ = 0.375f;
    d.afRange = {0.1f, 0.2f, 0.3f, 0.4f};
    FaceExpressionDesc e;
    for (s32 i = 0; i < 9; ++i) {
        e.auWord[static_cast<size_t>(i)] = 0x200u + static_cast<u32>(i);
    }
    e.channelsA = {5, 6};
    e.restA = {0.25f, 0.5f};
    e.talkA = {0.75f, 1.0f};
    e.channelsB = {7};
    e.restB = {0.125f};
    e.talkB = {0.875f};
    e.auTrailing = {0x0A0B0C0Du, 0x01000000u, 2u, 0xFFFFFFFEu};
    d.expressions.push_back(e);
    // An expression without channels covers the case of empty lists and null tables.
    d.expressions.push_back(FaceExpressionDesc{});
    d.nImageWidth = 1024;
    d.nImageHeight = 768;
    FaceMeshDesc m;
    m.uWord0 = 0xABCD0001u;
    m.nColumns = 1;
    m.nRows = 1;
    m.nVertexCount = 4;
    m.uWord5 = 0x00FF00FFu;
    m.points = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    m.pointIndex = {0, 1, 2, 0x0102};
    m.triangleIndex = {0, 2, 1, 1, 2, 3};
    m.auWord12 = {0x12345678u, 0x9ABCDEF0u};
    for (s32 i = 0; i < 4; ++i) {
        m.extra[static_cast<size_t>(i)] = {0x1000u + static_cast<u32>(i), 0x2000u};
    }
    for (s32 i = 0; i < FACE_LOOKUP_SIZE; ++i) {
        m.abColumnLookup[static_cast<size_t>(i)] = static_cast<u8>(i);
        // The values run downwards, so the row and column lookups cannot be exchanged unnoticed.
        // The cast wraps once i is above 100.
        m.abRowLookup[static_cast<size_t>(i)] = static_cast<u8>(100 - i);
    }
    d.meshes.push_back(m);
    // The second mesh has points and nothing else, which tests lists of length 0 after a mesh that
    // has them filled.
    FaceMeshDesc m2;
    m2.points = {0.5f, 0.5f};
    d.meshes.push_back(m2);
    d.groups[0].nColumns = 2;
    d.groups[0].nRows = 3;
    d.groups[0].points = {1, 2, 0x0300};
    d.groups[0].indices = {0, 1, 2};
    d.groups[0].auWord6 = {6, 7, 8, 9};
    for (s32 i = 0; i < 5; ++i) {
        d.groups[0].arrays[static_cast<size_t>(i)] = {static_cast<u32>(i), 0x01000000u};
    }
    // Group 1 is skipped and stays empty, so the reader has to cope with an empty group between
    // two filled ones.
    d.groups[2].points = {4};
    d.masks = {{1, 0, 1}, {0xFF, 0x80, 0x01}};
    d.nBakedFlag = 1;
    d.baked = {4, 4, 1, 2, 3, 4};
    return d;
}

// First difference between two read instances, or an empty text.
std::string InstanceDifference(const FaceInstance& a, const FaceInstance& b);

// Sets a little-endian 32-bit value inside a block.
inline void PatchU32(std::vector<u8>* pBlock, size_t uOffset, u32 uValue)
{
    // ASSERT_LE needs a function returning void, and on failure it leaves only this function. The
    // test goes on with an unpatched block but is marked as failed.
    ASSERT_LE(uOffset + 4, pBlock->size());
    // The bytes are copied in the order of the machine, so this suits little-endian blocks on a
    // little-endian machine. The callers patch blocks written without bBigEndian.
    std::memcpy(pBlock->data() + uOffset, &uValue, 4);
}

// Allocation hooks that fail the n-th allocation and count what is live.
struct FailingAllocator {
    static inline s32 nFailAt = -1;   // index of the allocation that fails; −1 none
    static inline s32 nCalls = 0;
    static inline s32 nLive = 0;
    static void Install(s32 nFail)
    {
        // The counters restart with each call, so anything allocated through an earlier
        // installation has to be released before the next one.
        nFailAt = nFail;
        nCalls = 0;
        nLive = 0;
        FaceSetAllocator(&Alloc, &Free);
    }
    static void* Alloc(u32 uSize)
    {
        // The counter moves on for the failing call too, so exactly one allocation fails and later
        // ones succeed. With 0 the first call fails; -1 never matches.
        if (nCalls++ == nFailAt) {
            return nullptr;
        }
        ++nLive;
        // malloc(0) may return null, which the caller would take for a failed allocation, so an
        // empty request gets 4 bytes.
        return std::malloc(uSize != 0 ? uSize : 4);
    }
    static int Free(void* p)
    {
        // The count drops on each call, even for a null pointer, so nLive ends at 0 only if
        // releases match successful allocations one for one.
        --nLive;
        std::free(p);
        return 0;
    }
};
