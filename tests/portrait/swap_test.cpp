// Byte reversal of records copied from big-endian blocks.
#include <bit>

#include "portrait/face_swap.h"
#include "portrait_fixture.h"

namespace {

// Reads the 32-bit word at a byte offset. Copying it out works for a record of any type without
// alignment or aliasing trouble; the offset plus 4 must stay within the record.
u32 Word(const void* pRecord, size_t uOffset)
{
    u32 u;
    std::memcpy(&u, static_cast<const u8*>(pRecord) + uOffset, 4);
    return u;
}

// Fills a record with distinct bytes.
template <class T>
T Distinct()
{
    T t;
    u8* p = reinterpret_cast<u8*>(&t);
    for (size_t i = 0; i < sizeof(T); ++i) {
        // The step of 7 is odd, so values repeat only after 256 bytes. The four bytes of a word
        // (1, 8, 15, 22 for the first) therefore always differ, and a word that was not reversed
        // cannot pass for one that was. T must be a plain record that may be filled bytewise.
        p[i] = static_cast<u8>(i * 7 + 1);
    }
    return t;
}

// Swapping once reverses every 32-bit word of the record; twice restores it.
template <class T, class F>
void ExpectEveryWordSwaps(F swap)
{
    // Without this the loop below would read past the end of a record with a partial last word.
    static_assert(sizeof(T) % 4 == 0);
    const T orig = Distinct<T>();
    T t = orig;
    swap(&t);
    for (size_t o = 0; o < sizeof(T); o += 4) {
        ASSERT_EQ(FaceReverse32(Word(&orig, o)), Word(&t, o)) << o;
    }
    swap(&t);
    EXPECT_EQ(0, std::memcmp(&t, &orig, sizeof(T)));
}

TEST(FaceSwapTest, Values)
{
    EXPECT_EQ(0x78563412u, FaceSwapInt(0x12345678u));
    // The bytes of 0x0000803F reversed are 0x3F800000, the bit pattern of 1.0f. The bits go in
    // through bit_cast because a plain conversion would change the value.
    EXPECT_EQ(1.0f, FaceSwapFloat(std::bit_cast<f32>(0x0000803Fu)));
    u16 h = 0x1234;
    FaceSwap16(&h);
    EXPECT_EQ(0x3412, h);
    u32 a[2] = {1, 2};
    // A count of 0 must leave the array alone; the next swap relies on it still holding 1 and 2.
    FaceSwapPairs(a, 0);
    EXPECT_EQ(1u, a[0]);
    FaceSwap32Array(a, 2);
    EXPECT_EQ(0x01000000u, a[0]);
    EXPECT_EQ(0x02000000u, a[1]);
}

TEST(FaceSwapTest, FixedRecordsRoundTrip)
{
    // Layer record: word 0 is a byte and stays.
    {
        const FaceLayerRecord orig = Distinct<FaceLayerRecord>();
        FaceLayerRecord t = orig;
        FaceSwapLayerRecord(&t);
        EXPECT_EQ(0, std::memcmp(&t, &orig, 4));
        // Offsets 4 to 80 are the twenty words after the byte field, each of which must be
        // reversed.
        for (size_t o = 4; o < 84; o += 4) {
            EXPECT_EQ(FaceReverse32(Word(&orig, o)), Word(&t, o)) << o;
        }
        FaceSwapLayerRecord(&t);
        EXPECT_EQ(0, std::memcmp(&t, &orig, sizeof(t)));
    }
    // Part record: the 16-bit id and twelve floats; the unused bytes stay.
    {
        const FacePartRecord orig = Distinct<FacePartRecord>();
        FacePartRecord t = orig;
        FaceSwapPartRecord(&t);
        // The id is reversed as a 16-bit value. Treating the first four bytes as one word would
        // move the id into the unused bytes, which the next check would catch.
        EXPECT_EQ(FaceReverse16(orig.nPartId), t.nPartId);
        EXPECT_EQ(orig.abUnused[0], t.abUnused[0]);
        for (size_t o = 4; o < 52; o += 4) {
            EXPECT_EQ(FaceReverse32(Word(&orig, o)), Word(&t, o)) << o;
        }
        FaceSwapPartRecord(&t);
        EXPECT_EQ(0, std::memcmp(&t, &orig, sizeof(t)));
    }
    ExpectEveryWordSwaps<FaceAutoSettings>([](FaceAutoSettings* p) { FaceSwapAutoSettings(p); });
    ExpectEveryWordSwaps<FaceChannelWaveTable>([](FaceChannelWaveTable* p) { FaceSwapChannelWaves(p); });
    ExpectEveryWordSwaps<FaceCurve>([](FaceCurve* p) { FaceSwapCurve(p); });
    // The attachments function takes a record count as well, so the lambda fixes it at 1 to fit
    // the one-argument form that the helper calls.
    ExpectEveryWordSwaps<FaceChannelAttachments>([](FaceChannelAttachments* p) { FaceSwapChannelAttachments(p, 1); });
}

TEST(FaceSwapTest, ChannelsSwapHeaderAndEveryKeyWord)
{
    f32 afHeader[8];
    for (s32 i = 0; i < 8; ++i) {
        afHeader[i] = static_cast<f32>(i);
    }
    FaceChannel ch[2] = {Distinct<FaceChannel>(), Distinct<FaceChannel>()};
    // The second channel is the one compared, which shows that the count of 2 is honoured and that
    // the step from one record to the next is right.
    const FaceChannel orig = ch[1];
    FaceSwapChannels(afHeader, ch, 2);
    EXPECT_EQ(FaceSwapFloat(7.0f), afHeader[7]);
    // 520 bytes are 130 words, and all of them are expected to be reversed.
    for (size_t o = 0; o < 520; o += 4) {
        ASSERT_EQ(FaceReverse32(Word(&orig, o)), Word(&ch[1], o)) << o;
    }
    // One call handles the eight header floats together with the channels, so a second call has to
    // bring both back.
    FaceSwapChannels(afHeader, ch, 2);
    EXPECT_EQ(0, std::memcmp(&ch[1], &orig, sizeof(orig)));
    EXPECT_EQ(7.0f, afHeader[7]);
}

TEST(FaceSwapTest, LineCurveReversesOnlyCountedPoints)
{
    FaceLineCurve c = Distinct<FaceLineCurve>();
    // The count is stored reversed, as it would be in a block: the function has to put it right
    // first and only then use it as the limit for the points.
    c.nPointCount = static_cast<s32>(FaceReverse32(3));
    const FaceLineCurve orig = c;
    FaceSwapLineCurve(&c);
    EXPECT_EQ(3, c.nPointCount);
    // Three points of two floats take 3 × 8 = 24 bytes after the count, at offsets 4 to 27.
    for (size_t o = 4; o < 4 + 3 * 8; o += 4) {
        EXPECT_EQ(FaceReverse32(Word(&orig, o)), Word(&c, o)) << o;
    }
    EXPECT_EQ(0, std::memcmp(&c.afPoint[3], &orig.afPoint[3], 21 * 8)) << "points 3..23 keep their bytes";
    // The point array has room for 24 entries and ends at 4 + 24 × 8 = 196. The words from there
    // on are reversed however few points are counted; the first and last of them are checked.
    EXPECT_EQ(FaceReverse32(Word(&orig, 196)), Word(&c, 196));
    EXPECT_EQ(FaceReverse32(Word(&orig, 236)), Word(&c, 236));
    EXPECT_EQ(0, std::memcmp(c.abUnused, orig.abUnused, 20));
    // A count past 24 never reaches past the points.
    FaceLineCurve big = Distinct<FaceLineCurve>();
    big.nPointCount = static_cast<s32>(FaceReverse32(1000));
    FaceSwapLineCurve(&big);
    // The limit of 24 applies to the loop over the points, not to the field, which keeps the value
    // 1000.
    EXPECT_EQ(1000, big.nPointCount);
}

TEST(FaceSwapTest, MeshAndGroupSwapTheirArraysButNotTheCounts)
{
    f32 afPoints[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    u16 anIndex[3] = {0x0102, 0x0304, 0x0506};
    u32 auExtra[4][1] = {{1}, {2}, {3}, {4}};
    FaceMesh m = {};
    m.uWord0 = 0x11;
    m.nExtraCount = 1;
    m.nColumns = 0x22;
    // Array counts are given in native order, because the swap uses them as loop limits and must
    // leave them as they are. A reversed 2 would be 0x02000000.
    m.nPointCount = 2;
    m.pPoints = afPoints;
    m.nPointIndexCount = 3;
    m.pPointIndex = anIndex;
    m.auWord12[1] = 0x33;
    for (s32 i = 0; i < 4; ++i) {
        m.apExtra[i] = auExtra[i];
    }
    FaceSwapMesh(&m);
    EXPECT_EQ(0x11000000u, m.uWord0);
    EXPECT_EQ(1, m.nExtraCount);
    EXPECT_EQ(2, m.nPointCount);
    EXPECT_EQ(0x22000000, m.nColumns);
    EXPECT_EQ(0x33000000u, m.auWord12[1]);
    // Two points mean four floats, so the last element shows that the count is taken as points and
    // not as single values.
    EXPECT_EQ(FaceSwapFloat(4.0f), afPoints[3]);
    EXPECT_EQ(0x0201, anIndex[0]);
    EXPECT_EQ(0x04000000u, auExtra[3][0]);

    u16 anGroup[2] = {0x0001, 0x0002};
    u32 auArrays[5][2] = {};
    auArrays[4][1] = 5;
    FaceMeshGroup g = {};
    g.nRows = 7;
    g.nPointCount = 2;
    g.pPoints = anGroup;
    g.nIndexCount = -1;   // negative count: no array
    g.auWord6[3] = 9;
    g.nArrayCount = 2;
    for (s32 i = 0; i < 5; ++i) {
        g.apArray[i] = auArrays[i];
    }
    FaceSwapMeshGroup(&g);
    // nRows is an ordinary word here and is reversed, unlike nPointCount and nArrayCount, which
    // say how long the arrays are.
    EXPECT_EQ(0x07000000, g.nRows);
    EXPECT_EQ(0x0200, anGroup[1]);
    EXPECT_EQ(0x09000000u, g.auWord6[3]);
    // The last word of the last array is checked, so all five arrays must be visited over their
    // full nArrayCount of 2.
    EXPECT_EQ(0x05000000u, auArrays[4][1]);
    EXPECT_EQ(2, g.nArrayCount);
}

}  // namespace
