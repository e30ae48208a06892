// "BMAM" motions in both byte orders.
#include <bit>

#include "portrait/face_bmam.h"
#include "portrait_fixture.h"
#include "tools/face_bmam_writer.h"

namespace {

// Budget reports seen by the hook.
struct BudgetLog {
    // Static because the hook is a plain function without a context argument; the reports
    // therefore outlive a test and have to be cleared between tests.
    static inline std::vector<s32> reports;
    static int Hook(s32 n)
    {
        reports.push_back(n);
        return 0;
    }
};

// Builds a motion whose values name their place: Fv(f, i) for the first columns, with 100 + f for
// channels, 200 + f for layers and 300 to 303 for placement. A value that ends up in the wrong
// field or frame is then visible.
FaceBmamDesc Motion(s32 nVersion, s32 nFrames, s32 nChannels = 3, s32 nLayers = 2, bool bBig = false)
{
    FaceBmamDesc d;
    d.nVersion = nVersion;
    d.bBigEndian = bBig;
    d.fFps = 24.0f;
    d.nChannelCount = nChannels;
    d.nLayerValueCount = nLayers;
    d.nLoopStart = 1;
    d.nLoopEnd = nFrames;
    d.nSettingsFlag = 1;
    u32 auWord[22];
    // Word i of the settings holds 0x40 + i, so a loaded field tells which stored word it came
    // from.
    for (s32 i = 0; i < 22; ++i) {
        auWord[i] = 0x40u + static_cast<u32>(i);
    }
    std::memcpy(&d.sSettings, auWord, sizeof(auWord));
    d.afOut = {1.5f, 2.5f, 3.5f, 4.5f};
    // Channel counts are free from version 2 and layer counts from version 3. Older versions have
    // the fixed 32 and 35, so that many values must be supplied whatever the arguments say.
    const s32 nQ = nVersion >= 2 ? nChannels : 32;
    const s32 nR = nVersion >= 3 ? nLayers : 35;
    for (s32 f = 0; f < nFrames; ++f) {
        FaceBmamFrameDesc fr;
        for (s32 i = 0; i < 12; ++i) {
            fr.afFirst[static_cast<size_t>(i)] = Fv(f, i);
        }
        for (s32 q = 0; q < nQ; ++q) {
            fr.channels.push_back(Fv(100 + f, q));
        }
        for (s32 l = 0; l < nR; ++l) {
            fr.layers.push_back(Fv(200 + f, l));
        }
        fr.afPlacement = {Fv(300, f), Fv(301, f), Fv(302, f), Fv(303, f)};
        for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
            fr.anPartVariant[static_cast<size_t>(t)] = (f + t) % 21;
        }
        fr.afKeep = {0.125f, 0.25f, 0.375f, 0.5f};
        d.frames.push_back(fr);
    }
    return d;
}

// Owns the loaded motion and frees it on destruction. p is null after a refused block, which
// FaceFreeBmam accepts. Don't copy a holder, because both would free the same object.
struct BmamHolder {
    FaceBmam* p = nullptr;
    explicit BmamHolder(const std::vector<u8>& block) : p(FaceLoadBmam(block.data(), block.size())) {}
    ~BmamHolder() { FaceFreeBmam(p); }
};

// Returns the first part that differs, or an empty string when the two are equal.
std::string BmamDifference(const FaceBmam& a, const FaceBmam& b)
{
    // Only the bytes before pFrames are compared as a block, because the pointer differs between
    // any two objects; the fields after it are compared one by one.
    if (std::memcmp(&a, &b, offsetof(FaceBmam, pFrames)) != 0) {
        return "header fields";
    }
    if (a.nBudgetBytes != b.nBudgetBytes || a.fOutA != b.fOutA || a.fOutB != b.fOutB ||
        std::memcmp(a.afOutExtra, b.afOutExtra, sizeof(a.afOutExtra)) != 0) {
        return "trailing fields";
    }
    for (s32 f = 0; f < a.nFrameCount; ++f) {
        // Frames are copied so the channel pointers can be cleared in the copies. The channel
        // values themselves are compared first, and after that the rest of the frame can be
        // compared as bytes.
        FaceBmamFrame x = a.pFrames[f];
        FaceBmamFrame y = b.pFrames[f];
        if (std::memcmp(x.pfChannel, y.pfChannel, sizeof(f32) * static_cast<size_t>(a.nChannelCount)) != 0) {
            return "channels of frame " + std::to_string(f);
        }
        x.pfChannel = y.pfChannel = nullptr;
        if (std::memcmp(&x, &y, sizeof(x)) != 0) {
            return "frame " + std::to_string(f);
        }
    }
    return "";
}

class FaceBmamTest : public PortraitTest {
protected:
    void TearDown() override
    {
        // The log is shared by all tests of this fixture, so reports left here would make a later
        // check for an empty log fail.
        BudgetLog::reports.clear();
        PortraitTest::TearDown();
    }
};

TEST_F(FaceBmamTest, BothByteOrdersGiveTheSameObject)
{
    for (s32 v = 1; v <= 5; ++v) {
        const std::vector<u8> little = WriteFaceBmam(Motion(v, 4));
        // The 3 and 2 are the default counts, spelled out only to reach the byte order argument.
        const std::vector<u8> big = WriteFaceBmam(Motion(v, 4, 3, 2, true));
        EXPECT_EQ(0, std::memcmp(little.data(), "BMAM", 4));
        // The tag is reversed along with the other words, and this is how the two orders look
        // different from the first byte on.
        EXPECT_EQ(0, std::memcmp(big.data(), "MAMB", 4));
        BmamHolder a(little), b(big);
        ASSERT_NE(nullptr, a.p) << v;
        ASSERT_NE(nullptr, b.p) << v;
        EXPECT_EQ("", BmamDifference(*a.p, *b.p)) << v;
        // The last of four frames, so a wrong row or column step has the most room to show. The
        // twelve first columns run from the head angles at 0 to the second lid floor value at 11.
        const FaceBmamFrame& fr = a.p->pFrames[3];
        EXPECT_EQ(Fv(3, 0), fr.afHeadAngle[0]);
        EXPECT_EQ(Fv(3, 5), fr.afHeadOffset[2]);
        EXPECT_EQ(Fv(3, 9), fr.afEyeL[1]);
        EXPECT_EQ(Fv(3, 11), fr.afLidFloor[1]);
        EXPECT_EQ(Fv(103, 2), fr.pfChannel[2]);
        EXPECT_EQ(Fv(203, 1), fr.afLayer[1]);
        // The first index past the stored values: 2 when the file gives its own count, 35 when the
        // count is fixed.
        EXPECT_EQ(0.0f, fr.afLayer[v >= 3 ? 2 : 35]) << "values past R stay 0";
        EXPECT_EQ(Fv(302, 3), fr.afPlacement[2]);
        EXPECT_EQ(v >= 5 ? Fv(303, 3) : 0.0f, fr.afPlacement[3]);
        // The writer stored (frame + type) % 21, here (3 + 9) % 21 = 12; version 1 leaves the
        // variants at 0.
        EXPECT_EQ(v >= 2 ? 12 : 0, fr.anPartVariant[9]);
        // Keep columns are stored pose, eye, lid, channel.
        EXPECT_EQ(v >= 2 ? 0.125f : 0.0f, fr.fPoseKeep);
        EXPECT_EQ(v >= 2 ? 0.25f : 0.0f, fr.fEyeKeep);
        EXPECT_EQ(v >= 2 ? 0.375f : 0.0f, fr.fLidKeep);
        EXPECT_EQ(v >= 2 ? 0.5f : 0.0f, fr.fChannelKeep);
        EXPECT_EQ(v >= 5 ? 1.5f : 0.0f, a.p->fOutA);
        // Before version 5 this field does not stay 0 but gets the default 0.5.
        EXPECT_EQ(v >= 5 ? 4.5f : 0.5f, a.p->afOutExtra[1]);
        EXPECT_EQ(24.0f, a.p->fFps);
        EXPECT_EQ(0, a.p->bLoop);
    }
}

TEST_F(FaceBmamTest, Version1Defaults)
{
    BmamHolder m(WriteFaceBmam(Motion(1, 5)));
    ASSERT_NE(nullptr, m.p);
    EXPECT_EQ(32, m.p->nChannelCount);
    EXPECT_EQ(35, m.p->nLayerValueCount);
    EXPECT_EQ(5, m.p->nFrameCount);
    // The motion was built with a loop from 1 to 5, but version 1 ignores that and uses 0 to frame
    // count − 2.
    EXPECT_EQ(0, m.p->nLoopStart);
    EXPECT_EQ(3, m.p->nLoopEnd);
    // Neither 5 nor 1 is among the words 0x40 to 0x55 the description carries, so these come from
    // the loader's defaults.
    EXPECT_EQ(5, m.p->sSettings.anBlinkWeight[0]);
    EXPECT_EQ(1, m.p->sSettings.abSwayOn[2]);
    // The last frame with the last layer and channel, which go wrong first if either fixed count
    // is off.
    EXPECT_EQ(Fv(204, 34), m.p->pFrames[4].afLayer[34]);
    EXPECT_EQ(Fv(104, 31), m.p->pFrames[4].pfChannel[31]);
}

TEST_F(FaceBmamTest, Settings)
{
    FaceBmamDesc d = Motion(2, 3);
    d.nSettingsFlag = 0;
    BmamHolder none(WriteFaceBmam(d));
    ASSERT_NE(nullptr, none.p);
    const FaceAutoSettings zero = {};
    EXPECT_EQ(0, std::memcmp(&zero, &none.p->sSettings, sizeof(zero))) << "words 0..2 stay 0 too";

    for (s32 v : {3, 4}) {
        BmamHolder m(WriteFaceBmam(Motion(v, 3)));
        ASSERT_NE(nullptr, m.p);
        EXPECT_EQ(1, m.p->sSettings.abSwayOn[0]) << "words 0..2 become 1";
        // Word 3, copied as a bit pattern without conversion to float.
        EXPECT_EQ(std::bit_cast<f32>(0x43u), m.p->sSettings.afSwayInterval[0]);
        // 0x53 is word 19 and 0x52 is word 18. Word 21, checked next, lands in the same field in
        // both versions.
        EXPECT_EQ(v >= 4 ? 0x53 : 0x52, m.p->sSettings.bBreathOn) << "the older form copies word 18";
        EXPECT_EQ(std::bit_cast<f32>(0x55u), m.p->sSettings.fBreathSpeed);
    }
}

TEST_F(FaceBmamTest, LoopRangeAndKeepWeightsAreLimited)
{
    struct Case {
        s32 nStart, nEnd, nExpectStart, nExpectEnd;
    };
    // With 8 frames the end fits the stored end less one, capped at 6: 10 gives 6, 3 gives 2 and 1
    // gives 0. A start above that end moves down to it, as 5 does to 2, but the start 7, beyond
    // the cap, goes back to 0.
    const Case cases[] = {{2, 10, 2, 6}, {5, 3, 2, 2}, {7, 8, 0, 6}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        FaceBmamDesc d = Motion(3, 8);
        d.nLoopStart = c.nStart;
        d.nLoopEnd = c.nEnd;
        // In stored order pose, eye, lid, channel, with two values below 0 and two above 1, so
        // both ends of the clamp to 0..1 are covered.
        d.frames[0].afKeep = {-0.5f, 1.5f, 2.0f, -3.0f};
        BmamHolder m(WriteFaceBmam(d));
        ASSERT_NE(nullptr, m.p);
        EXPECT_EQ(c.nExpectStart, m.p->nLoopStart) << c.nStart << ".." << c.nEnd;
        EXPECT_EQ(c.nExpectEnd, m.p->nLoopEnd) << c.nStart << ".." << c.nEnd;
        EXPECT_EQ(0.0f, m.p->pFrames[0].fPoseKeep);
        EXPECT_EQ(1.0f, m.p->pFrames[0].fEyeKeep);
        EXPECT_EQ(1.0f, m.p->pFrames[0].fLidKeep);
        EXPECT_EQ(0.0f, m.p->pFrames[0].fChannelKeep);
    }
}

TEST_F(FaceBmamTest, DamagedBlocksAreRefused)
{
    struct Case {
        const char* pWhat;
        FaceBmamDesc desc;
        size_t uCut;   // bytes cut from the end
    };
    // Starts from a sound version 5 motion and changes one thing, so a refusal can only come from
    // that change.
    auto with = [](auto change) {
        FaceBmamDesc d = Motion(5, 4);
        change(d);
        return d;
    };
    // The overrides change the stored count but not the data: five frames are announced and four
    // written. The huge count would overflow a 32-bit byte size, so it must be rejected before it
    // is used in one.
    const Case cases[] = {
        {"version 6", with([](FaceBmamDesc& d) { d.nVersion = 6; }), 0},
        {"version 0", with([](FaceBmamDesc& d) { d.nVersion = 0; }), 0},
        {"132 layer values", with([](FaceBmamDesc& d) { d.nLayerValueCount = 132; }), 0},
        {"column count off by one", with([](FaceBmamDesc& d) { d.nColumnCountOverride = FaceBmamColumnCount(d) + 1; }), 0},
        {"frames past the block", with([](FaceBmamDesc& d) { d.nFrameCountOverride = 5; }), 0},
        {"huge frame count", with([](FaceBmamDesc& d) { d.nFrameCountOverride = 0x7FFFFFFF; }), 0},
        {"no frames", with([](FaceBmamDesc& d) { d.nFrameCountOverride = 0; }), 0},
        {"negative channel count", with([](FaceBmamDesc& d) { d.nChannelCount = -1; }), 0},
        {"last value cut", Motion(5, 4), 1},
    };
    for (const Case& c : cases) {
        std::vector<u8> block = WriteFaceBmam(c.desc);
        block.resize(block.size() - c.uCut);
        FaceSetBudgetHook(&BudgetLog::Hook);
        EXPECT_EQ(nullptr, FaceLoadBmam(block.data(), block.size())) << c.pWhat;
        EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError()) << c.pWhat;
        // No reports means the block is refused before any memory is reserved.
        EXPECT_TRUE(BudgetLog::reports.empty()) << c.pWhat;
    }
    std::vector<u8> block = WriteFaceBmam(Motion(5, 4));
    block[0] = 'C';
    EXPECT_EQ(nullptr, FaceLoadBmam(block.data(), block.size()));
    EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());
    // Three bytes can't even hold the tag.
    EXPECT_EQ(nullptr, FaceLoadBmam(block.data(), 3));
}

TEST_F(FaceBmamTest, BudgetReportsAndRelease)
{
    const std::vector<u8> block = WriteFaceBmam(Motion(5, 3, 2, 1));
    s32 nPersistent = 0, nTemporary = 0;
    ASSERT_EQ(1, FaceMeasureBmam(block.data(), block.size(), &nPersistent, &nTemporary));
    // 152 fixed bytes, 648 for each of 3 frames and 4 for each channel value of 3 frames × 2
    // channels: 152 + 1944 + 24 = 2120.
    EXPECT_EQ(152 + 648 * 3 + 4 * 3 * 2, nPersistent);
    // 264 + 396 = 660 bytes, needed only while loading.
    EXPECT_EQ(8 * 33 + 4 * 3 * 33, nTemporary);

    FaceSetBudgetHook(&BudgetLog::Hook);
    FaceBmam* p = FaceLoadBmam(block.data(), block.size());
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nPersistent, p->nBudgetBytes);
    EXPECT_EQ(1, FaceFreeBmam(p));
    // Loading reserves both amounts and gives the temporary one back before it returns; the
    // persistent one is returned only by the free call. The order is part of the expectation.
    EXPECT_EQ((std::vector<s32>{nPersistent, nTemporary, -nTemporary, -nPersistent}), BudgetLog::reports);

    BudgetLog::reports.clear();
    // Freeing null returns 0 and must not report a release, or the budget would go negative.
    EXPECT_EQ(0, FaceFreeBmam(nullptr));
    EXPECT_TRUE(BudgetLog::reports.empty());
}

TEST_F(FaceBmamTest, OutOfMemoryReleasesEverything)
{
    const std::vector<u8> block = WriteFaceBmam(Motion(4, 3, 2, 1, true));
    FaceSetBudgetHook(&BudgetLog::Hook);
    // Each round fails one allocation later, and the first load that succeeds ends the loop; more
    // than five failures must have been seen by then.
    for (s32 nFail = 0;; ++nFail) {
        // Cleared in each round so that the sum below covers a single attempt.
        BudgetLog::reports.clear();
        FailingAllocator::Install(nFail);
        FaceBmam* p = FaceLoadBmam(block.data(), block.size());
        if (p != nullptr) {
            FaceFreeBmam(p);
            EXPECT_GT(nFail, 5);
            break;
        }
        EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError()) << nFail;
        EXPECT_EQ(0, FailingAllocator::nLive) << nFail;
        // Reservations are reported as positive and releases as negative numbers, so a failed load
        // has to add up to 0.
        s32 nSum = 0;
        for (s32 n : BudgetLog::reports) {
            nSum += n;
        }
        EXPECT_EQ(0, nSum) << "every reservation is returned, allocation " << nFail;
    }
}

}  // namespace
