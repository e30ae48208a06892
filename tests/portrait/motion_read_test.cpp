// Reading motion blocks of every version in both byte orders.
#include <bit>

#include "portrait_fixture.h"

namespace {

// The parameter is the format version, so the body below runs once for each value listed in
// INSTANTIATE_TEST_SUITE_P. Expectations of the form v >= N ? stored : default say from which
// version a field is present in the block, and what the instance holds when it is absent.
class MotionVersionTest : public PortraitTest, public ::testing::WithParamInterface<s32> {};

// One description is written in both byte orders and read into two instances. Comparing them shows
// that the order makes no difference, and the constants that follow, taken from RichMotion, show
// that the shared result is the right one.
TEST_P(MotionVersionTest, BothByteOrdersReadToTheSameRecords)
{
    const s32 v = GetParam();
    FaceMotionLayout layout;
    const std::vector<u8> little = WriteFaceMotion(RichMotion(v, false), &layout);
    const std::vector<u8> big = WriteFaceMotion(RichMotion(v, true));
    ASSERT_EQ(little.size(), big.size());
    // The tag is stored as a 32-bit word like other fields, so its characters run backwards in a
    // little-endian block.
    EXPECT_EQ(0, std::memcmp(little.data(), "ITOM", 4));
    EXPECT_EQ(0, std::memcmp(big.data(), "MOTI", 4));

    ReadInstance a, b;
    ASSERT_EQ(1, a.Read(little)) << "version " << v << " error " << FaceGetLastError();
    ASSERT_EQ(1, b.Read(big)) << "version " << v << " error " << FaceGetLastError();
    // A mistake made in both byte orders would pass here, which is why the fields of the first
    // instance are checked one by one afterwards.
    EXPECT_EQ("", InstanceDifference(a.sInst, b.sInst)) << "version " << v;

    const FaceInstance& p = a.sInst;
    EXPECT_EQ(v, p.nVersion);
    EXPECT_EQ(1, p.nModelType);
    EXPECT_EQ(v >= 24 ? 2 : 0, p.nLineCurveMode);
    EXPECT_EQ(3, p.nChannelCount);
    // Fv gives multiples of 1/16, which a float holds exactly, so plain equality is enough: Fv(90,
    // 2) = 22.5 + 0.125 + 0.125 = 22.75.
    EXPECT_EQ(Fv(90, 2), p.pChannels[2].fValue);
    EXPECT_EQ(v >= 16 ? 1 : 0, p.pChannelEx[1].aEntry[0].nLayerId);
    EXPECT_EQ(v >= 2 ? 3 : 0, p.nLayerCount);
    // The id count is one more than the highest layer id, not the number of records: ids 0, 2 and
    // 5 give 6 for three layers.
    EXPECT_EQ(v >= 2 ? 6 : 0, p.nLayerIdCount);
    if (v >= 2) {
        EXPECT_EQ(3, p.pLayers[2].bVisible) << "word 0 is the stored byte";
        EXPECT_EQ(7, p.pLayers[2].nMeshIndex);
        EXPECT_EQ(0x99AABBCCu, p.pLayers[2].auKept16[2]);
    }
    EXPECT_EQ(v >= 3 ? 3 : 0, p.nPartRecordCount);
    // Of the part ids 3, 31 and 181 only the last goes to the variant list. That list is packed in
    // the order of the records, while pParts is indexed by the part id itself.
    EXPECT_EQ(v >= 3 ? 1 : 0, p.nVariantPartCount);
    if (v >= 3) {
        EXPECT_EQ(181, p.pVariantParts[0].nPartId);
        EXPECT_EQ(31, p.pParts[31].nPartId);
        EXPECT_EQ(Fv(120, 0), p.pParts[3].afPosRect[0]);
    }
    EXPECT_EQ(v >= 5 ? 5 : 4, p.nDefaultSlotCount);
    // 0x100 is word 0 of the pattern RichMotion copies over the settings; 1 is the default for
    // blocks that store no settings.
    EXPECT_EQ(v >= 6 ? 0x100 : 1, p.sAutoSettings.abSwayOn[0]);
    EXPECT_EQ(v >= 8 ? 5 : 0, p.sChannelWaves.aEntry[1].nChannel);
    EXPECT_EQ(v >= 19 ? 0.3f : 0.0f, p.afRange[2]);
    EXPECT_EQ(v >= 21 ? 2 : 0, p.nExpressionCount);
    if (v >= 21) {
        EXPECT_EQ(0x0A0B0C0Du, p.pExpressions[0].auTrailing[0]) << "trailing words are never reversed";
        EXPECT_EQ(0x01000000u, p.pExpressions[0].auTrailing[1]);
        EXPECT_EQ(0.875f, p.pExpressions[0].pTalkB[0]);
        // The second expression has no channels, and an empty list is expected as a null pointer,
        // so code that walks it must go by the count.
        EXPECT_EQ(nullptr, p.pExpressions[1].pChannelsA);
    }
    EXPECT_EQ(v >= 22 ? 1.5f : 0.0f, p.fFileDepthScale);
    EXPECT_EQ(v >= 23 ? 1024 : 0, p.nImageWidth);
    EXPECT_EQ(v >= 38 ? 0.03125f : 0.0f, p.fTeethDrop);
    EXPECT_EQ(v >= 39 ? 0.375f : 0.0f, p.fFileEyeZ);
    EXPECT_EQ(v >= 9 ? 2 : 0, p.nMeshCount);
    if (v >= 9) {
        // Values such as 0x0102 and 0x01000000 change when their bytes are reversed (to 0x0201 and
        // 1), so a wrongly ordered read cannot match by chance.
        EXPECT_EQ(0x0102, p.pMeshes[0].pPointIndex[3]);
        EXPECT_EQ(0x2000u, p.pMeshes[0].apExtra[3][1]);
        EXPECT_EQ(42, p.pMeshes[0].abColumnLookup[42]) << "lookup bytes are never reversed";
        EXPECT_EQ(0x0300, p.aMeshGroup[0].pPoints[2]);
        EXPECT_EQ(0x01000000u, p.aMeshGroup[0].apArray[4][1]);
        EXPECT_EQ(nullptr, p.aMeshGroup[1].pPoints);
        // The second mesh is described by its points alone, so its point index list has count 0
        // and no table.
        EXPECT_EQ(0, p.pMeshes[1].nPointIndexCount);
        EXPECT_EQ(nullptr, p.pMeshes[1].pPointIndex);
    }
    EXPECT_EQ(v >= 17 ? 2 : 0, p.nChannelMaskCount);
    if (v >= 17) {
        EXPECT_EQ(0x80, p.ppChannelMask[1][1]);
    }
    if (v >= 4) {
        ASSERT_NE(nullptr, a.pBaked);
        // The baked data is not copied: the pointer leads into the caller's block, which must
        // therefore outlive any use of it. The 24 bytes are the six words RichMotion puts there, 4
        // bytes each.
        EXPECT_EQ(little.data() + layout.uBaked, a.pBaked);
        EXPECT_EQ(24u, a.uBakedSize);
    } else {
        EXPECT_EQ(nullptr, a.pBaked);
    }
}

// The values lie on both sides of each version gate tested above. 5 and 7 bracket the gate at 6,
// for example, and 7 and 16 bracket those at 8 and 9. A new gate in the test needs a version on
// either side here too.
INSTANTIATE_TEST_SUITE_P(Versions, MotionVersionTest,
                         ::testing::Values(0, 1, 2, 5, 7, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 31, 32, 33, 35,
                                           36, 37, 38, 39));

class MotionFormatTest : public PortraitTest {};

TEST_F(MotionFormatTest, VersionAndMagicChecks)
{
    // 40 is one past 39, the highest version these tests read successfully. Both the full read and
    // the header query have to refuse it.
    FaceMotionDesc d = RichMotion(40);
    std::vector<u8> block = WriteFaceMotion(d);
    ReadInstance r;
    EXPECT_EQ(0, r.Read(block));
    EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());

    s32 nVersion, nFlag, nBudget, nSize, nSwapped;
    EXPECT_EQ(0, FaceGetMotionInfo(block.data(), block.size(), &nVersion, &nFlag, &nBudget, &nSize, &nSwapped));
    EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());

    block = WriteFaceMotion(RichMotion(39));
    // Changing one character leaves a tag that matches neither "ITOM" nor "MOTI", while the
    // version stays valid, so the refusal can only come from the tag.
    block[0] = 'X';
    ReadInstance bad;
    EXPECT_EQ(0, bad.Read(block));
    EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());
}

TEST_F(MotionFormatTest, MotionInfoReportsTheBudgetFromVersion25)
{
    struct Case {
        s32 nVersion;
        bool bBig;
        s32 nFlag, nBudget, nSize;
    };
    // RichMotion sets the budget to 10000 and the size to 13400 whatever the version, so the zeros
    // expected for 24 mean that these values are not available from such a block.
    const Case cases[] = {{25, false, 1, 10000, 13400}, {25, true, 1, 10000, 13400}, {24, false, 0, 0, 0}};
    for (const Case& c : cases) {
        const std::vector<u8> block = WriteFaceMotion(RichMotion(c.nVersion, c.bBig));
        // Starting from -1, which no case expects, shows that the call writes each output,
        // including those that are reported as 0.
        s32 nVersion = -1, nFlag = -1, nBudget = -1, nSize = -1, nSwapped = -1;
        ASSERT_EQ(1, FaceGetMotionInfo(block.data(), block.size(), &nVersion, &nFlag, &nBudget, &nSize, &nSwapped));
        EXPECT_EQ(c.nVersion, nVersion);
        EXPECT_EQ(c.nFlag, nFlag);
        EXPECT_EQ(c.nBudget, nBudget);
        EXPECT_EQ(c.nSize, nSize);
        EXPECT_EQ(c.bBig ? 1 : 0, nSwapped);
    }
}

TEST_F(MotionFormatTest, NegativeVersionReadsLikeVersion0)
{
    ReadInstance zero, negative;
    ASSERT_EQ(1, zero.Read(WriteFaceMotion(RichMotion(0))));
    ASSERT_EQ(1, negative.Read(WriteFaceMotion(RichMotion(-3))));
    // The negative number is kept as it was read. It is set to 0 afterwards so that the version
    // itself cannot count as a difference and the comparison covers the remaining fields.
    EXPECT_EQ(-3, negative.sInst.nVersion);
    negative.sInst.nVersion = 0;
    EXPECT_EQ("", InstanceDifference(zero.sInst, negative.sInst));
}

TEST_F(MotionFormatTest, CurveDefaultsOfOlderVersions)
{
    // The defaults change at 20 and at 32: 19 lies below both, 31 only below the second and 32
    // above both.
    for (s32 v : {19, 31, 32}) {
        ReadInstance r;
        ASSERT_EQ(1, r.Read(WriteFaceMotion(RichMotion(v)))) << v;
        const FaceInstance& p = r.sInst;
        if (v < 32) {
            // Below version 32 curves 16 and 17 do not come from the description, which would give
            // them 17 and 18 points.
            EXPECT_EQ(1, p.aCurve[16].nPointCount);
            EXPECT_EQ(0, p.aCurve[17].nPointCount);
            EXPECT_EQ(0.5f, p.aCurve[17].afPoint[31][1]);
        } else {
            EXPECT_EQ(17, p.aCurve[16].nPointCount);
            // Curve 17 uses 18 points, yet point 31 is expected as well: the whole point array is
            // stored, not just the part in use. Fv(17, 31) = 4.25 + 1.9375 + 0.125 = 6.3125.
            EXPECT_EQ(Fv(17, 31), p.aCurve[17].afPoint[31][0]);
        }
        if (v < 20) {
            EXPECT_EQ(0.15686275f, p.aLineCurve[1].afParam[6]);
            EXPECT_EQ(0.43f, p.aLineCurve[0].afParam[10]);
            // Before version 20 shape values 14 and 15 are filled with 1, while value 13 still
            // comes from the block.
            EXPECT_EQ(1.0f, p.afShape[14]);
            EXPECT_EQ(1.0f, p.afShape[15]);
            EXPECT_EQ(Fv(70, 13), p.afShape[13]);
        } else {
            EXPECT_EQ(Fv(61, 6), p.aLineCurve[1].afParam[6]);
            EXPECT_EQ(Fv(70, 15), p.afShape[15]);
        }
    }
}

TEST_F(MotionFormatTest, BlocksWithoutLayerTableGetOlderOutlinesAndMasks)
{
    ReadInstance r;
    ASSERT_EQ(1, r.Read(WriteFaceMotion(RichMotion(1))));
    const FaceInstance& p = r.sInst;
    EXPECT_EQ(0.2f, p.aLineCurve[0].afParam[0]);
    EXPECT_EQ(0.4f, p.aLineCurve[1].afParam[1]);
    EXPECT_EQ(80.0f / 255.0f, p.aLineCurve[0].afParam[3]);
    EXPECT_EQ(10.0f / 255.0f, p.aLineCurve[1].afParam[5]);
    // The message counts from 1, so parameter 3 is index 2. Its neighbours at index 0 and 3 are
    // replaced for this old version, and this one keeps Fv(60, 2) = 15.25.
    EXPECT_EQ(Fv(60, 2), p.aLineCurve[0].afParam[2]) << "parameter 3 is kept";
    // Channel 0 keys carry masks 0, 1, 2, 3 in turn: 0 stays, 1 → 3, 2 → 1, 3 → 2.
    EXPECT_EQ(0, p.pChannels[0].aKey[0].nKindMask);
    EXPECT_EQ(3, p.pChannels[0].aKey[1].nKindMask);
    EXPECT_EQ(1, p.pChannels[0].aKey[2].nKindMask);
    EXPECT_EQ(2, p.pChannels[0].aKey[3].nKindMask);
    // Settings before version 6 are the defaults.
    EXPECT_EQ(5, p.sAutoSettings.anBlinkWeight[0]);
    EXPECT_EQ(0.05f, p.sAutoSettings.fGazeLimitY);
}

TEST_F(MotionFormatTest, LayerRecordForms)
{
    struct Case {
        s32 nVersion;
        f32 fOpacity;        // of layer id 2
        s32 bMask;           // of layer id 2
        f32 fDepthWeight0;   // of layer id 0
        u32 uKept6;          // word 6 of layer 0
        s32 nTorso;          // of layer 0
    };
    // Two pairs of neighbouring versions, 6 and 7, then 36 and 37, bracket the changes of the
    // record form. The description stores a depth weight of 0.25 in each layer, yet layer id 0
    // must read 1.0 in versions 6 and 37, while layer id 2 keeps 0.25 throughout.
    const Case cases[] = {
        {6, 1.0f, 1, 1.0f, 0, 0},
        {7, 0.625f, 1, 0.25f, 0, 0},
        {36, 0.625f, 1, 0.25f, 0, 0},
        {37, 0.625f, 1, 1.0f, 0x01020304u, 3},
    };
    for (const Case& c : cases) {
        FaceMotionDesc d = RichMotion(c.nVersion);
        d.layers[1].bMask = 1;   // layer id 2
        ReadInstance r;
        ASSERT_EQ(1, r.Read(WriteFaceMotion(d))) << c.nVersion;
        // Layers keep the order of the block and are not indexed by id: l[1] is layer id 2 and
        // l[2] is layer id 5.
        const FaceLayerRecord* l = r.sInst.pLayers;
        EXPECT_EQ(c.fOpacity, l[1].fOpacity) << c.nVersion;
        EXPECT_EQ(c.bMask, l[1].bMask) << c.nVersion;
        EXPECT_EQ(c.nVersion < 7 ? 0 : 1, l[0].bLashesOver) << c.nVersion;
        EXPECT_EQ(c.fDepthWeight0, l[0].fDepthWeight) << c.nVersion;
        EXPECT_EQ(0.25f, l[1].fDepthWeight) << c.nVersion;
        EXPECT_EQ(c.uKept6, l[0].auKept6[0]) << c.nVersion;
        EXPECT_EQ(c.nTorso, l[0].nTorsoMapId) << c.nVersion;
        EXPECT_EQ(c.nVersion < 7 ? 0.0f : 0.75f, l[0].fPlateau) << c.nVersion;
        EXPECT_EQ(0.0625f, l[2].afRectSize[1]) << c.nVersion;
    }
}

TEST_F(MotionFormatTest, SettingsOlderFormCopiesWord18)
{
    for (s32 v : {6, 35, 36}) {
        FaceMotionDesc d = RichMotion(v);
        d.sAutoSettings.bBreathOn = 0x999;   // dropped by the older form
        ReadInstance r;
        ASSERT_EQ(1, r.Read(WriteFaceMotion(d, nullptr)));
        // The older form has no place for a separate bBreathOn and fills it from word 18, so 0x999
        // is lost below version 36 and 0x100 + 18 = 0x112 appears instead.
        EXPECT_EQ(v >= 36 ? 0x999 : 0x112, r.sInst.sAutoSettings.bBreathOn) << v;
        // The last word, 0x100 + 21 = 0x115, is raw bits in a float field, hence the bit_cast. It
        // shows that the words after the shared one still land in their own fields.
        EXPECT_EQ(std::bit_cast<f32>(0x115u), r.sInst.sAutoSettings.fBreathSpeed) << v;
    }
}

TEST_F(MotionFormatTest, PartRecords)
{
    FaceMotionDesc d = RichMotion(17, true);
    // Moving the first record from id 3 to 161 makes a second variant and leaves entry 3 of the
    // part table unfilled, which the last expectations rely on.
    d.parts[0].nPartId = 161;
    ReadInstance r;
    ASSERT_EQ(1, r.Read(WriteFaceMotion(d)));
    const FaceInstance& p = r.sInst;
    ASSERT_EQ(2, p.nVariantPartCount);
    EXPECT_EQ(161, p.pVariantParts[0].nPartId) << "a byte id is never reversed";
    EXPECT_EQ(1, p.pVariantPartFlags[0]);
    EXPECT_EQ(181, p.pVariantParts[1].nPartId);
    // The first texture rectangle is turned upside down; a missing one is kept.
    EXPECT_EQ(1.0f - Fv(130, 3), p.pVariantParts[0].afTexRect[1]);
    EXPECT_EQ(1.0f - Fv(130, 1), p.pVariantParts[0].afTexRect[3]);
    // -1 marks a missing rectangle and has to pass through unchanged; flipping it would give 1 -
    // (-1) = 2, which no longer reads as missing.
    EXPECT_EQ(-1.0f, p.pParts[31].afTexRect[1]);
    // Unfilled entries hold the default record.
    EXPECT_EQ(-1.0f, p.pParts[0].afTexRect[0]);
    EXPECT_EQ(1.0f, p.pParts[0].afPosRect[3]);
    EXPECT_EQ(0, p.pPartTextureMode[3]);
}

TEST_F(MotionFormatTest, StoredSizesOfExpressionsAndBakedFlag)
{
    // An expression with both counts 0 takes 11 cells and 32 bytes: the
    // image width cell follows it.
    FaceMotionDesc d = RichMotion(23);
    d.expressions = {FaceExpressionDesc{}};
    FaceMotionLayout layout;
    std::vector<u8> block = WriteFaceMotion(d, &layout);
    // The offset skips the count cell (16 bytes), the 11 cells (176) and the 32 bytes, 224 in all.
    // If the reader took another size for the expression, 640 would not turn up as the image
    // width.
    PatchU32(&block, layout.uExpressionCount + 16 + 11 * 16 + 32, 640);
    ReadInstance r;
    ASSERT_EQ(1, r.Read(block));
    EXPECT_EQ(640, r.sInst.nImageWidth);

    d.nBakedFlag = 2;
    ReadInstance noBaked;
    // The pointer starts out non-null on purpose, so that finding null afterwards proves the
    // reader cleared it. It is never followed.
    noBaked.pBaked = reinterpret_cast<const u8*>(&d);
    ASSERT_EQ(1, noBaked.Read(WriteFaceMotion(d)));
    EXPECT_EQ(nullptr, noBaked.pBaked);
    EXPECT_EQ(0u, noBaked.uBakedSize);
}

TEST_F(MotionFormatTest, EveryCutShortBlockIsRefused)
{
    for (s32 v : {3, 24, 39}) {
        FaceMotionLayout layout;
        const std::vector<u8> full = WriteFaceMotion(RichMotion(v), &layout);
        // From version 4 on only cuts before the end of the baked flag are tested, because the
        // data after the flag is not covered by this refusal. Version 3 has no baked part, so
        // there the whole block is needed.
        const size_t uNeeded = v >= 4 ? layout.uBakedFlag + 4 : full.size();
        // The first 200 bytes are cut at each length. After that the step is 7, which has no
        // common factor with the 16-byte cells, so cuts still fall at varying places within a
        // cell.
        for (size_t uCut = 0; uCut < uNeeded; uCut += (uCut < 200 ? 1 : 7)) {
            // The cut bytes are copied into a vector of exactly that size, so a read past the end
            // leaves the vector instead of finding the rest of the full block.
            std::vector<u8> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(uCut));
            ReadInstance r;
            ASSERT_EQ(0, r.Read(cut)) << "version " << v << " cut at " << uCut;
            ASSERT_EQ(FACE_ERROR_FORMAT, FaceGetLastError()) << "version " << v << " cut at " << uCut;
        }
    }
}

TEST_F(MotionFormatTest, CountsAndIdsOutOfRangeAreRefused)
{
    FaceMotionLayout layout;
    const std::vector<u8> good = WriteFaceMotion(RichMotion(39), &layout);
    struct Case {
        const char* pWhat;
        size_t uOffset;
        u32 uValue;
    };
    // A curve takes 4 + 32 * 8 = 260 bytes, so uShape + 260 * 3 is the point count of curve 3, and
    // uShape + 260 * 18 that of the first outline. Large counts are there for size arithmetic:
    // 0x10000000 items of 16 bytes come to 0 in 32 bits. Negative ones would slip under a signed
    // upper limit.
    const Case cases[] = {
        {"layer id 131", layout.layerAt[1] + 4, 131},
        {"negative layer id", layout.layerAt[1] + 4, 0xFFFFFFFFu},
        {"mesh index 256", layout.layerAt[0] + 12, 256},
        {"z-map key 256", layout.layerAt[0] + 8, 256},
        {"draw kind 256", layout.layerAt[0] + 16, 256},
        {"torso key 256", layout.layerAt[0] + 20, 256},
        {"curve of 33 points", layout.uShape + 260 * 3, 33},
        {"negative curve count", layout.uShape, 0x80000000u},
        {"outline of 25 points", layout.uShape + 260 * 18, 25},
        {"part id past the table", layout.partAt[0], 37},
        {"part id past the variants", layout.partAt[0], 361},
        {"channel count past the block", layout.uChannelCount, 0x00FFFFFFu},
        {"negative channel count", layout.uChannelCount, 0xFFFFFFF0u},
        {"layer count past the block", layout.uLayerCount, 100},
        {"part count past the block", layout.uPartCount, 0x7FFFFFFFu},
        {"default slot count", layout.uDefaultSlotCount, 133},
        {"expression count past the block", layout.uExpressionCount, 0x10000000u},
        {"mesh count past the block", layout.uMeshCount, 0x7FFFFFFFu},
        {"mesh point count past the block", layout.meshAt[0] + 6 * 16, 0x0FFFFFFFu},
        {"negative mesh point count", layout.meshAt[0] + 6 * 16, 0xFFFFFFFFu},
        {"negative extra count", layout.meshAt[0] + 16, 0xFFFFFFFEu},
        {"mask count past the block", layout.uMaskCount, 1000},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so exactly one value is wrong at a time.
        std::vector<u8> block = good;
        PatchU32(&block, c.uOffset, c.uValue);
        ReadInstance r;
        EXPECT_EQ(0, r.Read(block)) << c.pWhat;
        EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError()) << c.pWhat;
    }
    // The unpatched block still reads, which ties the refusals above to the patched values.
    ReadInstance ok;
    EXPECT_EQ(1, ok.Read(good));
}

TEST_F(MotionFormatTest, MoreThan131LayerRecordsAreRefused)
{
    for (s32 nLayers : {131, 132}) {
        FaceMotionDesc d = RichMotion(39);
        d.layers.resize(static_cast<size_t>(nLayers));
        for (s32 i = 0; i < nLayers; ++i) {
            // The remainder keeps each id in range, so with 132 records an id is repeated and only
            // the number of records is left to be refused.
            d.layers[static_cast<size_t>(i)].nLayerId = i % FACE_LAYER_IDS;
        }
        ReadInstance r;
        EXPECT_EQ(nLayers <= 131 ? 1 : 0, r.Read(WriteFaceMotion(d))) << nLayers;
        EXPECT_EQ(nLayers <= 131 ? 0 : FACE_ERROR_FORMAT, FaceGetLastError());
        if (nLayers == 131) {
            EXPECT_EQ(131, r.sInst.nLayerIdCount);
        }
    }
}

TEST_F(MotionFormatTest, EveryFailedAllocationIsError3AndReleasable)
{
    const std::vector<u8> block = WriteFaceMotion(RichMotion(39, true));
    // The loop has no upper limit. It fails the first allocation, then the second and so on, and
    // ends once nFail is past the last allocation and the read succeeds.
    for (s32 nFail = 0;; ++nFail) {
        FailingAllocator::Install(nFail);
        s32 nResult;
        {
            // The inner block destroys the instance before the live count is checked, so the count
            // covers what a failed read leaves for the destructor to release.
            ReadInstance r;
            nResult = r.Read(block);
            if (nResult == 0) {
                EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError()) << "allocation " << nFail;
            }
        }
        EXPECT_EQ(0, FailingAllocator::nLive) << "allocation " << nFail;
        if (nResult == 1) {
            // The first success at nFail means the read made nFail allocations. Without this
            // check, a reader that bypassed the hooks would succeed at once and the test would
            // prove nothing.
            EXPECT_GT(nFail, 20);
            break;
        }
    }
}

}  // namespace
