// The "faceanim" channel text.
#include "support/portrait/face_anim_text.h"
#include "portrait/face_slots.h"
#include "portrait_fixture.h"

namespace {

// A text of nChannels channels: header floats 0.5, 1.5, ...; channel c has
// value c + 0.25 and key k the line "<mask> k c 0 0 0 0 0" with mask k % 8.
std::string AnimText(s32 nVersion, s32 nChannels, s32 nHeaderFloats = 8, bool bNames = true)
{
    std::ostringstream t;
    // Version 0 is written by leaving the header out, so the channel count is not in the text
    // either. Negative versions do get a header, for the refusal cases.
    if (nVersion > 0 || nVersion < 0) {
        // Line ends are mixed on purpose here and below, so the parser has to take both CR LF and
        // a bare LF.
        t << "faceanim:" << nVersion << "\r\n" << nChannels << "\n";
    }
    for (s32 i = 0; i < nHeaderFloats; ++i) {
        t << (static_cast<f32>(i) + 0.5f) << "\n";
    }
    for (s32 c = 0; c < nChannels; ++c) {
        // Names exist from version 2 on. The blank line after each one has to be skipped, or it
        // would be taken for the channel's value.
        if (bNames && nVersion >= 2) {
            t << "ch_" << c << "\n\n";
        }
        t << (static_cast<f32>(c) + 0.25f) << "\r\n";
        for (s32 k = 0; k < 16; ++k) {
            t << (k % 8) << " " << k << " " << c << " 0 0 0 0 0\n";
        }
    }
    return t.str();
}

// Runs the parser once and owns the channels it returns. The header floats start at -1, a value
// AnimText does not write, so a float the parser left alone can be recognised.
struct Parsed {
    s32 nResult = 0;
    FaceChannel* pChannels = nullptr;
    s32 nCount = 0;
    f32 afHeader[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The text is taken by value because the parser wants a writable buffer. It is gone once the
    // constructor ends, so the channels read later must not point into it.
    explicit Parsed(std::string text, s32 nCallerCount = 0)
    {
        nCount = nCallerCount;
        nResult = FaceParseAnimText(text.data(), &pChannels, &nCount, afHeader);
    }
    // After a refused text pChannels is still null, so this also frees null.
    ~Parsed() { FaceFree(pChannels); }
};

class FaceAnimTextTest : public PortraitTest {};

TEST_F(FaceAnimTextTest, TextWithoutHeaderIsVersion0With16Channels)
{
    Parsed p(AnimText(0, 16));
    ASSERT_EQ(1, p.nResult);
    ASSERT_EQ(16, p.nCount);
    // Header lines fill floats 7, 5, 3, 1, 6, 4, 2, 0.
    EXPECT_EQ(0.5f, p.afHeader[7]);
    EXPECT_EQ(1.5f, p.afHeader[5]);
    EXPECT_EQ(7.5f, p.afHeader[0]);
    EXPECT_EQ(15.25f, p.pChannels[15].fValue);
    // Channel 4 comes out disabled although its text is like the others'.
    EXPECT_EQ(0, p.pChannels[4].bEnabled);
    EXPECT_EQ(1, p.pChannels[5].bEnabled);
    // Masks 0..7 convert to 0, 3, 1, 2, 0, 0, 0, 0.
    const s32 anExpect[8] = {0, 3, 1, 2, 0, 0, 0, 0};
    for (s32 k = 0; k < 16; ++k) {
        // Key 9, for example, was written with mask 9 % 8 = 1 and must read back as 3.
        EXPECT_EQ(anExpect[k % 8], p.pChannels[9].aKey[k].nKindMask) << k;
        EXPECT_EQ(static_cast<f32>(k), p.pChannels[9].aKey[k].afParam[0]);
        EXPECT_EQ(9.0f, p.pChannels[9].aKey[k].afParam[1]);
    }
}

TEST_F(FaceAnimTextTest, HeaderVersionsAndCounts)
{
    struct Case {
        s32 nVersion, nCount, nExpect;
    };
    // Versions 1 and 2 take 16 channels and refuse 15, while 3 and 4 accept other counts but not
    // 0. A header naming version 0, 5 or -1 is refused even with 16 channels.
    const Case cases[] = {{2, 15, 0}, {2, 16, 1}, {1, 16, 1}, {1, 15, 0}, {3, 15, 1}, {4, 1, 1},
                          {4, 0, 0},  {5, 16, 0}, {0, 16, 0}, {-1, 16, 0}};
    for (const Case& c : cases) {
        std::string text = AnimText(c.nVersion, c.nCount);
        if (c.nVersion == 0) {
            text = "faceanim:0\n16\n" + text;   // a header line that names version 0
        }
        Parsed p(text);
        EXPECT_EQ(c.nExpect, p.nResult) << c.nVersion << " / " << c.nCount;
        if (p.nResult == 1) {
            EXPECT_EQ(c.nCount, p.nCount);
            // The last channel is checked because one name or blank line read as data would shift
            // everything after it.
            EXPECT_EQ(static_cast<f32>(c.nCount - 1) + 0.25f, p.pChannels[c.nCount - 1].fValue)
                << "names are read and skipped";
        } else {
            EXPECT_EQ(nullptr, p.pChannels);
            EXPECT_EQ(-1.0f, p.afHeader[7]) << "a refused text changes nothing";
        }
    }
}

TEST_F(FaceAnimTextTest, Version4KeepsMasksAndVersion3ConvertsThem)
{
    for (s32 v : {3, 4}) {
        Parsed p(AnimText(v, 5));
        ASSERT_EQ(1, p.nResult);
        // Key 3 was written with mask 3 and key 7 with mask 7, which the conversion turns into 2
        // and 0.
        EXPECT_EQ(v == 4 ? 3 : 2, p.pChannels[0].aKey[3].nKindMask);
        EXPECT_EQ(v == 4 ? 7 : 0, p.pChannels[0].aKey[7].nKindMask);
        EXPECT_EQ(0, p.pChannels[4].bEnabled) << "channel 4 is always disabled";
    }
}

TEST_F(FaceAnimTextTest, ShortHeaderLeavesTheLineForTheChannels)
{
    // Two header floats, then the first channel's name line.
    Parsed p(AnimText(3, 2, 2));
    ASSERT_EQ(1, p.nResult);
    EXPECT_EQ(0.5f, p.afHeader[7]);
    EXPECT_EQ(1.5f, p.afHeader[5]);
    // Floats fill indices 7, 5, 3 and so on, so index 3 is the first one a text with two floats
    // leaves alone.
    EXPECT_EQ(-1.0f, p.afHeader[3]) << "floats not given keep the caller's values";
    EXPECT_EQ(0.25f, p.pChannels[0].fValue);
    EXPECT_EQ(1.25f, p.pChannels[1].fValue);
}

TEST_F(FaceAnimTextTest, MissingValuesAreZeroAndMasksRepeat)
{
    std::string text = "faceanim:4\n1\n";
    for (s32 i = 0; i < 8; ++i) {
        text += "1\n";
    }
    text += "mouth_open\n0.75\n";   // name and value
    text += "2 0.5\n";       // the other parameters are missing
    text += "x\n";           // no mask: the previous one repeats
    for (s32 k = 2; k < 16; ++k) {
        text += "1 1 1 1 1 1 1 1\n";
    }
    Parsed p(text);
    ASSERT_EQ(1, p.nResult);
    const FaceChannel& ch = p.pChannels[0];
    EXPECT_EQ(0.75f, ch.fValue);
    EXPECT_EQ(2, ch.aKey[0].nKindMask);
    EXPECT_EQ(0.5f, ch.aKey[0].afParam[0]);
    EXPECT_EQ(0.0f, ch.aKey[0].afParam[6]);
    EXPECT_EQ(2, ch.aKey[1].nKindMask);
    EXPECT_EQ(1, ch.aKey[15].nKindMask);

    // A text that ends early still gives every channel, zero-filled.
    Parsed cut("faceanim:4\n3\n0.5\n");
    ASSERT_EQ(1, cut.nResult);
    // The text stops within the header floats, so the last key of the last channel is the furthest
    // point from any data given.
    EXPECT_EQ(0.0f, cut.pChannels[2].aKey[15].afParam[3]);
}

TEST_F(FaceAnimTextTest, ReplaceSwapsTheChannelsOfAnInstance)
{
    ReadInstance r;
    ASSERT_EQ(1, r.Read(WriteFaceMotion(RichMotion(39))));
    FaceInstance& p = r.sInst;
    ASSERT_EQ(1, FaceBuildChannelOffsetTables(&p));
    // Sized for the three channels the instance has now. The replacement brings 20, so state and
    // offset tables must be built anew, which the reads at index 19 below check.
    p.pChannelState = static_cast<f32*>(FaceCalloc(3, 4));

    std::string bad = "faceanim:9\n";
    // An unknown version is refused before anything in the instance changes.
    EXPECT_EQ(0, FaceReplaceAnimText(&p, bad.data()));
    EXPECT_EQ(3, p.nChannelCount);

    std::string text = AnimText(3, 20, 3);
    ASSERT_EQ(1, FaceReplaceAnimText(&p, text.data()));
    EXPECT_EQ(20, p.nChannelCount);
    EXPECT_EQ(19.25f, p.pChannels[19].fValue);
    EXPECT_EQ(0.5f, p.afAnimHeader[7]);
    EXPECT_EQ(Fv(80, 0), p.afAnimHeader[0]) << "floats the text lacks keep the instance's";
    // The channel masks belonged to the old set of channels, so they are dropped with it.
    EXPECT_EQ(0, p.nChannelMaskCount);
    EXPECT_EQ(nullptr, p.ppChannelMask);
    EXPECT_EQ(0.5f, p.pChannelEx[19].aEntry[7].afValue[0]);
    EXPECT_EQ(1.0f, p.pChannelEx[19].aEntry[7].afValue[7]);
    ASSERT_NE(nullptr, p.pChannelState);
    EXPECT_EQ(0.0f, p.pChannelState[19]);
    ASSERT_GT(p.nChannelOffsetSlots, 0);
    // Mesh 0 has 4 points: each slot table holds 20 channels × 4 points.
    const f32* pTable = p.ppChannelPointOffset[p.abChannelOffsetSlot[0]];
    ASSERT_NE(nullptr, pTable);
    // Two floats per point make 20 × 4 × 2 = 160 floats, so this reads the very last one.
    EXPECT_EQ(0.0f, pTable[20 * 4 * 2 - 1]);

    p.pBakedData = static_cast<u8*>(FaceAlloc(4));
    std::string again = AnimText(3, 16);
    // The text itself is valid, so -1 comes from the baked data, and it differs from the 0 of a
    // refused text. The instance keeps its 20 channels.
    EXPECT_EQ(-1, FaceReplaceAnimText(&p, again.data()));
    EXPECT_EQ(20, p.nChannelCount);
}

}  // namespace
