// The frame: composition with letterbox bars, pacing on the virtual clock,
// the present switch and the device objects every frame uses.
#include "program_fixture.h"

#include <cstring>

#include "platform/checked/checked_objects.h"
#include "system/cvsync.h"
#include "system/display_change.h"
#include "system/frame_present.h"
#include "system/main_window.h"
#include "system/micro_clock.h"

namespace {

// Checks how a frame is composed, timed and presented. The letterbox and device tests start the
// whole program on a headless window system and a recording device, run passes, then compare the
// recorded draws, clears and presents with the expected ones. The pacing tests skip the program
// and drive the global pacing functions from a virtual clock, so their durations are exact to the
// microsecond. Screen size and settings must be set before Start, and the pacing, time-scale and
// stage-speed globals are put back by the fixtures.
struct LetterboxCase {
    const char* pszName;
    s32 iScreenW;
    s32 iScreenH;
    s32 iMode;
    bool bFlag;
    // Edges as fractions of the back buffer, not pixels. At 1920x1200 a 16:9 picture is 1080 high,
    // which leaves 60 rows above and below: 60/1200 = 0.05. At 2560x1080 it is 1920 wide, so
    // 320/2560 = 0.125 on the left and right.
    PictureRect rect;
};

class LetterboxTest : public ProgramTest, public ::testing::WithParamInterface<LetterboxCase> {};

TEST_P(LetterboxTest, PictureRectangleOnTheBackBuffer)
{
    const LetterboxCase& c = GetParam();
    m_windows.SetScreenSize(c.iScreenW, c.iScreenH);
    SaveSettings(c.iMode);
    ASSERT_TRUE(Start());
    Passes(1);
    // The flag and the rectangle are checked apart because they can disagree: 1366x768 sets the
    // flag yet fills the screen. An exact fit there would be 1365.33 wide, with bars of about
    // 0.00024, far above the 1e-5 tolerance, so such slivers would fail the test.
    EXPECT_EQ(IsLetterboxed(), c.bFlag);
    const PictureRect r = GetLastComposeRect();
    EXPECT_NEAR(r.fLeft, c.rect.fLeft, 1e-5f);
    EXPECT_NEAR(r.fRight, c.rect.fRight, 1e-5f);
    EXPECT_NEAR(r.fTop, c.rect.fTop, 1e-5f);
    EXPECT_NEAR(r.fBottom, c.rect.fBottom, 1e-5f);

    // The composition is one accepted draw of the off-screen picture into the back buffer.
    plat::FrameRecord frame;
    ASSERT_TRUE(Device()->GetFrame(1, &frame));
    plat::Surface* pBack = nullptr;
    ASSERT_EQ(GetDevice()->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
    // The draw records name targets by serial number, so the surface reference can be given back
    // before the search.
    const u32 uBack = pBack->GetSerial();
    pBack->Release();
    int iComposed = 0;
    for (const plat::DrawRecord& d : frame.draws) {
        if (d.auRenderTargets[0] == uBack) {
            ++iComposed;
            EXPECT_TRUE(d.Ok()) << d.pszError;
            EXPECT_EQ(d.Texture(0), GetOffscreenColorTexture()->GetSerial());
            EXPECT_EQ(d.uPrimitiveCount, 2u);
        }
    }
    // Without this count the loop would also pass when no draw reached the back buffer at all.
    EXPECT_EQ(iComposed, 1);
    EXPECT_EQ(frame.clears.size(), 1u) << "only the off-screen target is cleared, never the back buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterboxTest,
    ::testing::Values(LetterboxCase{"Wide16by10BarsAboveAndBelow", 1920, 1200, 2, true, {0.0f, 1.0f, 0.05f, 0.95f}},
                      LetterboxCase{"Ultrawide21by9BarsLeftAndRight", 2560, 1080, 2, true,
                                    {0.125f, 0.875f, 0.0f, 1.0f}},
                      LetterboxCase{"Near16by9FlagButNoBars", 1366, 768, 2, true, {0.0f, 1.0f, 0.0f, 1.0f}},
                      LetterboxCase{"Exact16by9NoFlag", 1920, 1080, 2, false, {0.0f, 1.0f, 0.0f, 1.0f}},
                      LetterboxCase{"WindowNeverLetterboxed", 2560, 1080, 0, false, {0.0f, 1.0f, 0.0f, 1.0f}}),
    [](const ::testing::TestParamInfo<LetterboxCase>& info) { return std::string(info.param.pszName); });

// Pacing alone, on a virtual clock that moves 1 µs per spin.
class PacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetClock(&m_clock);
        m_clock.SetMicroseconds(1000000);
        InitMicrosecondClock();
        SetFrameRateMode(0);
        ResetPacing();
        // Gives the first measured pass a start time to count from; without it Pass would have no
        // valid beginning.
        PaceFrame();  // the first pacing only records the time
        EXPECT_EQ(GetElapsedFrames(), 1.0f);
    }
    void TearDown() override
    {
        SetFrameRateMode(0);
        // The clock is a member of this fixture, so the global pointer to it must be dropped
        // before the fixture is destroyed.
        plat::SetClock(nullptr);
        InitMicrosecondClock();
    }
    // A pass whose work took uWork µs; returns how long the pass lasted.
    u64 Pass(u64 uWork)
    {
        // PaceFrame moves the frame start time forward, so the old value has to be saved first.
        // The difference covers both the work and any waiting.
        const u64 uStart = GetFrameStartTime();
        m_clock.Advance(uWork);
        PaceFrame();
        return GetFrameStartTime() - uStart;
    }
    plat::VirtualClock m_clock;
};

TEST_F(PacingTest, ShortPassWaitsForThePeriod)
{
    // At 60 frames a second the period is 1000000/60 = 16666 whole microseconds. The wait ends on
    // the first tick past it, 16667, which is why a pass that was on time still reports a lateness
    // of 1.
    EXPECT_EQ(Pass(5000), 16667u);
    EXPECT_NEAR(GetElapsedFrames(), 1.0f, 1e-4f);
    EXPECT_EQ(GetFrameLateness(), 1);
}

TEST_F(PacingTest, SlowPassRaisesTheMultiplierAndCarriesItsLateness)
{
    EXPECT_EQ(Pass(40000), 40000u);
    EXPECT_NEAR(GetElapsedFrames(), 2.4f, 1e-4f);
    // 40000 - 16666 = 23334. The excess is carried into the next pass, whose outcome below
    // therefore depends on this one.
    EXPECT_EQ(GetFrameLateness(), 23334);
    // More than a period late: the next pass ends as soon as its work is done
    // and its own lateness starts again from 0.
    EXPECT_EQ(Pass(1000), 1000u);
    EXPECT_EQ(GetElapsedFrames(), 1.0f);
    EXPECT_EQ(GetFrameLateness(), 0);
}

TEST_F(PacingTest, VerySlowPassIsClampedToThreePeriods)
{
    EXPECT_EQ(Pass(100000), 100000u);
    EXPECT_EQ(GetElapsedFrames(), 3.0f);
    // The raw excess would be 100000 - 16666 = 83334; the carried lateness is capped at three
    // periods, 3 * 16666 = 49998, as the multiplier is capped at 3.
    EXPECT_EQ(GetFrameLateness(), 49998);
}

TEST_F(PacingTest, LatenessBelowAPeriodIsPaidOffByAShorterWait)
{
    Pass(26666);
    ASSERT_EQ(GetFrameLateness(), 10000);
    // The 10000 owed shortens the wait to 16666 - 10000 = 6666, and the pass ends one tick later.
    EXPECT_EQ(Pass(0), 6667u);
    EXPECT_EQ(GetFrameLateness(), 1);
}

TEST_F(PacingTest, FrameRateModesAndTheirPeriods)
{
    SetFrameRateMode(1);
    EXPECT_EQ(GetFrameRate(), 30);
    // 1000000/30 = 33333, plus the one tick that ends the wait.
    EXPECT_EQ(Pass(0), 33334u);
    SetFrameRateMode(7);
    EXPECT_EQ(GetFrameRate(), 30) << "an index outside the table is ignored";
    SetFrameRateMode(-1);
    EXPECT_EQ(GetFrameRate(), 30);
    // The last mode repeats the rate of mode 0, so a rate does not identify its mode.
    const s32 aExpected[FRAME_RATE_MODE_COUNT] = {60, 30, 20, 15, 60};
    for (s32 i = 0; i < FRAME_RATE_MODE_COUNT; ++i) {
        SetFrameRateMode(i);
        EXPECT_EQ(GetFrameRate(), aExpected[i]);
        EXPECT_EQ(GetFrameRateF(), static_cast<f32>(aExpected[i]));
    }
}

// The time scale and the stage speed are globals: each test starts from
// and leaves their defaults.
class FrameTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTimeScale(1.0f);
        SetStageSpeed(1.0f);
    }
    void TearDown() override
    {
        SetTimeScale(1.0f);
        SetStageSpeed(1.0f);
    }
};

TEST_F(FrameTime, ScaledStepsFollowTheTimeScaleButNotTheStageSpeed)
{
    // The expected values are powers of two, so exact float comparison holds: 0.5 * 0.25 = 0.125
    // with no rounding.
    EXPECT_EQ(GetFrameStep(), 0.5f);
    EXPECT_EQ(GetFrameUnit(), 1.0f);
    EXPECT_EQ(GetScaledFrameStep(), 0.5f);
    SetTimeScale(0.25f);
    EXPECT_EQ(GetScaledFrameStep(), 0.125f);
    EXPECT_EQ(GetScaledFrameUnit(), 0.25f);
    EXPECT_EQ(GetFrameStep(), 0.5f) << "the constant step stays";
    // The stage speed is applied by its users (the stage's and the
    // characters' steps) on top of the scaled step, never inside it.
    SetStageSpeed(2.0f);
    EXPECT_EQ(GetScaledFrameStep(), 0.125f);
    EXPECT_EQ(GetScaledFrameUnit(), 0.25f);
    SetTimeScale(1.0f);
    // The stage speed is still 2 here, so 0.5 rather than 1.0 shows again that it stays out of the
    // scaled step.
    EXPECT_EQ(GetScaledFrameStep(), 0.5f);
}

class FrameTest : public ProgramTest {};

TEST_F(FrameTest, PresentSwitchStopsPresentingButNotPacingOrInput)
{
    ASSERT_TRUE(Start());
    Passes(2);
    RequestPresentSwitch(false);
    EXPECT_TRUE(IsPresentEnabled()) << "applied at the end of the pass";
    const u64 uPresents = Device()->GetPresentCount();
    Passes(1);
    // The pass in which the switch is requested still presents, since the change lands only at its
    // end; the three passes after it add nothing.
    EXPECT_EQ(Device()->GetPresentCount(), uPresents + 1);
    EXPECT_FALSE(IsPresentEnabled());
    const int iReads = m_input.GetRecord().iKeyboardReads;
    const u64 uStart = GetFrameStartTime();
    Passes(3);
    EXPECT_EQ(Device()->GetPresentCount(), uPresents + 1);
    EXPECT_GT(m_input.GetRecord().iKeyboardReads, iReads);
    EXPECT_GT(GetFrameStartTime(), uStart);
    RequestPresentSwitch(true);
    Passes(2);
    // Two passes give one present: the first still runs with presenting off and turns it on at its
    // end.
    EXPECT_EQ(Device()->GetPresentCount(), uPresents + 2);
}

TEST_F(FrameTest, IndexBuffersHoldSequenceAndQuads)
{
    ASSERT_TRUE(Start());
    // Reads the checked backend's own storage, so the cast is valid only while the program runs on
    // that device.
    const auto& seq = static_cast<plat::CheckedIndexBuffer*>(GetSequentialIndexBuffer())->store.bytes;
    const auto& quads = static_cast<plat::CheckedIndexBuffer*>(GetQuadIndexBuffer())->store.bytes;
    ASSERT_EQ(seq.size(), 65536u);
    ASSERT_EQ(quads.size(), 65536u);
    auto Index = [](const plat::ZeroedBytes& bytes, u32 i) {
        u16 v = 0;
        // Copied rather than cast, because the storage is raw bytes and not an array of u16.
        std::memcpy(&v, bytes.data() + i * 2, 2);
        return v;
    };
    EXPECT_EQ(Index(seq, 0), 0);
    EXPECT_EQ(Index(seq, 32767), 32767);
    const u16 aFirst[6] = {0, 1, 2, 2, 1, 3};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(Index(quads, i), aFirst[i]);
    }
    // 65536 bytes hold 32768 indices, enough for 5461 whole quads of six with two indices left
    // over. Quad 5460 starts at vertex 5460 * 4 = 21840.
    const u16 aLast[6] = {21840, 21841, 21842, 21842, 21841, 21843};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(Index(quads, 5460 * 6 + i), aLast[i]) << "the last quad";
    }
    plat::IndexBufferDesc desc{};
    GetQuadIndexBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.ePool, plat::POOL_MANAGED);
    EXPECT_EQ(desc.eFormat, plat::FMT_INDEX16);
}

TEST_F(FrameTest, DynamicBufferRingAdvancesEveryPresent)
{
    ASSERT_TRUE(Start());
    plat::VertexBuffer* pFirst = GetDynamicVertexBuffer();
    ASSERT_NE(pFirst, nullptr);
    plat::VertexBufferDesc desc{};
    pFirst->GetDesc(&desc);
    EXPECT_EQ(desc.uSize, 2097152u);
    EXPECT_EQ(desc.ePool, plat::POOL_DEFAULT);
    EXPECT_EQ(desc.uUsage, plat::USAGE_DYNAMIC | plat::USAGE_WRITE_ONLY);
    const s32 iIndex = GetDynamicVertexBufferIndex();
    // A nonzero offset makes the return to 0 after the present visible.
    SetDynamicWriteOffset(4096);
    Passes(1);
    EXPECT_EQ(GetDynamicVertexBufferIndex(), (iIndex + 1) % 2);
    EXPECT_EQ(GetDynamicWriteOffset(), 0u);
    EXPECT_NE(GetDynamicVertexBuffer(), pFirst);
    Passes(1);
    // The ring has two buffers, so the second present comes back to the first.
    EXPECT_EQ(GetDynamicVertexBuffer(), pFirst);
}

TEST_F(FrameTest, OffscreenTargetBindsOnlyWhenUnbound)
{
    ASSERT_TRUE(Start());
    MarkOffscreenUnbound();
    EXPECT_EQ(BindOffscreenTarget(false), 0);
    EXPECT_TRUE(IsOffscreenBound());
    EXPECT_FALSE(IsOffscreenBoundWithDepth());
    plat::Surface* pDepth = nullptr;
    EXPECT_EQ(GetDevice()->GetDepthStencilSurface(&pDepth), plat::RESULT_NOT_FOUND);
    // A bind while the target is marked bound is refused, even though this one asks for depth and
    // the current one has none. To change the depth choice, the target must be marked unbound
    // first.
    EXPECT_EQ(BindOffscreenTarget(true), -1);
    MarkOffscreenUnbound();
    EXPECT_EQ(BindOffscreenTarget(true), 0);
    ASSERT_EQ(GetDevice()->GetDepthStencilSurface(&pDepth), plat::RESULT_OK);
    EXPECT_EQ(pDepth, GetOffscreenDepthSurface());
    // GetDepthStencilSurface hands out a reference that the caller must release.
    pDepth->Release();
    MarkOffscreenUnbound();
}

TEST_F(FrameTest, DrawPassClearsTheErrorBitsAndTheOffscreenTarget)
{
    ASSERT_TRUE(Start());
    Device()->FailNextPresent(plat::RESULT_DRIVER_INTERNAL_ERROR);
    Passes(1);
    EXPECT_EQ(GetDeviceErrorBits() & 1u, 1u);
    // The reset that follows switches drawing off; once it is done the next
    // draw pass clears the bit again.
    Passes(6);
    EXPECT_EQ(GetDeviceErrorBits(), 0u);
    plat::FrameRecord frame;
    ASSERT_TRUE(Device()->GetFrame(1, &frame));
    // Colour, depth and stencil are cleared together in a single call, so one record names both
    // off-screen surfaces.
    ASSERT_EQ(frame.clears.size(), 1u);
    const plat::ClearRecord& clear = frame.clears[0];
    EXPECT_EQ(clear.uColor, 0xFF000000u);
    EXPECT_EQ(clear.fZ, 1.0f);
    EXPECT_EQ(clear.uStencil, 0u);
    EXPECT_EQ(clear.auRenderTargets[0], GetOffscreenColorSurface()->GetSerial());
    EXPECT_EQ(clear.uDepthStencil, GetOffscreenDepthSurface()->GetSerial());
}

}  // namespace
