// Emission timers, the spread draws, slot capacities and node durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "effect/runtime/bm3_emission.h"
#include "effect/runtime/bm3_root.h"

namespace {

struct Emission {
    u32 uCount;
    s64 iTick;      // absolute tick of the emission
};

// Runs a timer over steps of dt and records every emission at its tick.
class TimerRun {
public:
    explicit TimerRun(const Bm3EmissionSettings& s) : m_s(s)
    {
        Bm3RandSeed(&m_random, 1);
        Bm3StartTimer(&m_timer, m_s);
    }

    void Steps(u32 n, f32 fDt)
    {
        for (u32 i = 0; i < n; ++i) {
            Bm3UpdateContext u{};
            u.fDt = fDt;
            u.bStopRequested = m_bStop ? 1 : 0;
            m_iStepStart = m_iNow;
            Bm3StepTimer(&u, m_s, &m_random, &m_timer, Record, this, nullptr, m_uHeld);
            EXPECT_EQ(u.fDt, fDt);  // restored after every emission
            m_iNow += Bm3StepTicks(fDt);
        }
    }

    std::vector<u32> Counts() const
    {
        std::vector<u32> v;
        for (const Emission& e : m_emissions) v.push_back(e.uCount);
        return v;
    }
    std::vector<s64> Ticks() const
    {
        std::vector<s64> v;
        for (const Emission& e : m_emissions) v.push_back(e.iTick);
        return v;
    }
    u32 Total() const
    {
        u32 n = 0;
        for (const Emission& e : m_emissions) n += e.uCount;
        return n;
    }

    Bm3EmissionTimer m_timer{};
    bool m_bStop = false;
    u32 m_uHeld = 0xFFFFFFFFu;  // particles the slot holds

private:
    static void Record(void* pSelf, void*, Bm3UpdateContext* u, u32 uCount)
    {
        auto* self = static_cast<TimerRun*>(pSelf);
        self->m_emissions.push_back({uCount, self->m_iStepStart + Bm3StepTicks(u->fDt)});
    }

    Bm3EmissionSettings m_s;
    Bm3Rand m_random{};
    std::vector<Emission> m_emissions;
    s64 m_iNow = 0;
    s64 m_iStepStart = 0;
};

std::vector<Bm3CurveKey> g_keys;

Bm3EmissionSettings Keyed(std::vector<std::pair<f32, f32>> keys, s32 iRepeat, s32 iLifetime = 10)
{
    g_keys.clear();
    for (const auto& [fCount, fTime] : keys) g_keys.push_back(Bm3CurveKey{1, 0.0f, 0.0f, fCount, fTime});
    Bm3EmissionSettings s{};
    s.uEnabled = 1;
    s.uKeyedMode = 1;
    s.iKeyRepeat = iRepeat;
    s.iLifetime = iLifetime;
    s.pKeys = g_keys.data();
    s.uKeyCount = static_cast<u32>(g_keys.size());
    return s;
}

Bm3EmissionSettings Interval(s32 iWindow, f32 fInterval, s32 iCount, s32 iMaxWindows, s32 iDelay = 0)
{
    Bm3EmissionSettings s{};
    s.uEnabled = 1;
    s.iWindow = iWindow;
    s.fInterval = fInterval;
    s.iCountPerEmission = iCount;
    s.iMaxWindows = iMaxWindows;
    s.iWindowDelay = iDelay;
    s.iLifetime = 30;
    return s;
}

TEST(Bm3KeyTimer, ThreeKeysRepeatedTwiceEmitEighteenParticlesInKeyOrder)
{
    TimerRun run(Keyed({{5, 0.0f}, {3, 0.5f}, {2, 1.0f}}, 2));
    run.Steps(100, 0.3f);
    // The wrap of the first period fires the key at 1.0, then the one at 0.0;
    // the step that ends the second period fires nothing.
    EXPECT_EQ(run.Counts(), (std::vector<u32>{5, 3, 2, 5, 3}));
    EXPECT_EQ(run.Total(), 18u);
    EXPECT_EQ(run.m_timer.key.iRepeatsLeft, 0);
    EXPECT_EQ(run.m_timer.key.iTimeInPeriod, run.m_timer.key.iPeriod);
    // Key emissions happen at the start of their step.
    for (s64 t : run.Ticks()) EXPECT_EQ(t % 3000, 0);
}

TEST(Bm3KeyTimer, StepsLandingOnThePeriodsEndFireNoKeyAfterTheLastPeriod)
{
    // Steps of one frame land exactly on the end of each 10-frame period:
    // the keys fire as when the steps cross it, and nothing more.
    struct Case {
        s32 iRepeat;
        f32 fStep;
        std::vector<u32> counts;
    };
    for (const Case& k : {Case{1, 1.0f, {5}}, Case{1, 0.7f, {5}}, Case{2, 1.0f, {5, 2, 5}}, Case{2, 0.7f, {5, 2, 5}}}) {
        SCOPED_TRACE(testing::Message() << k.iRepeat << " x " << k.fStep);
        TimerRun run(Keyed({{5, 0.0f}, {2, 1.0f}}, k.iRepeat));
        run.Steps(60, k.fStep);
        EXPECT_EQ(run.Counts(), k.counts);
    }
}

TEST(Bm3KeyTimer, KeysThatEndBeforeThePeriodNeverRefireTheFirstKey)
{
    TimerRun run(Keyed({{5, 0.0f}, {3, 0.5f}}, 3));
    run.Steps(200, 0.3f);
    EXPECT_EQ(run.Counts(), (std::vector<u32>{5, 3, 3, 3}));
}

TEST(Bm3KeyTimer, AFirstKeyAboveZeroFiresOnlyWhenAStepStartsOnIt)
{
    // Period 8 frames: a step of 0.5 frame starts exactly on the fraction 0.25.
    TimerRun onIt(Keyed({{4, 0.25f}}, 1, 8));
    onIt.Steps(20, 0.5f);
    EXPECT_EQ(onIt.Counts(), (std::vector<u32>{4}));
    EXPECT_EQ(onIt.Ticks(), (std::vector<s64>{20000}));

    TimerRun across(Keyed({{4, 0.25f}}, 1, 8));
    across.Steps(20, 0.7f);
    EXPECT_TRUE(across.Counts().empty());
}

TEST(Bm3KeyTimer, DegenerateTablesAndPeriodsNeverEmit)
{
    TimerRun none(Keyed({}, 2));
    none.Steps(10, 1.0f);
    EXPECT_TRUE(none.Counts().empty());

    // Lifetime 0 in keyed mode: a period of no length.
    TimerRun zero(Keyed({{5, 0.0f}}, 3, 0));
    zero.Steps(10, 1.0f);
    EXPECT_TRUE(zero.Counts().empty());

    TimerRun stopped(Keyed({{5, 0.0f}}, 3));
    stopped.m_bStop = true;
    stopped.Steps(5, 1.0f);
    EXPECT_TRUE(stopped.Counts().empty());
    EXPECT_EQ(stopped.m_timer.key.uDone, 1);
}

TEST(Bm3IntervalTimer, TwoWindowsOfFourEmissions)
{
    const Bm3EmissionSettings s = Interval(10, 2.5f, 1, 2);
    TimerRun run(s);
    EXPECT_EQ(run.m_timer.interval.uEmitLimit, 8u);
    run.Steps(40, 1.0f);
    // The emission that would fall on the window's end (tick 100000 of the
    // first window) does not happen; the next window opens there.
    EXPECT_EQ(run.Ticks(), (std::vector<s64>{0, 25000, 50000, 75000, 100000, 125000, 150000, 175000}));
    EXPECT_EQ(run.Total(), 8u);
}

TEST(Bm3IntervalTimer, APauseEndingInsideAStepEmitsOnceAndDropsTheRestOfTheStep)
{
    TimerRun run(Interval(1, 0.25f, 1, 3, 3));
    run.Steps(3, 2.5f);
    const std::vector<s64> ticks = run.Ticks();
    ASSERT_GE(ticks.size(), 6u);
    // Window 1 at 0..7500; its pause ends at 42500 inside the second step:
    // one emission at that step's start offset, the rest of the step unused.
    EXPECT_EQ(std::vector<s64>(ticks.begin(), ticks.begin() + 6),
              (std::vector<s64>{0, 2500, 5000, 7500, 25000, 52500}));
}

TEST(Bm3IntervalTimer, DegenerateSchedulesStayBoundedOrSilent)
{
    // An interval of 0 ticks counts as one tick: one emission per tick of the step.
    Bm3EmissionSettings s = Interval(10, 0.0f, 1, 1);
    s.uEmitForever = 1;
    TimerRun tiny(s);
    tiny.Steps(1, 0.01f);
    EXPECT_EQ(tiny.Total(), 100u);

    // Windows and pauses that take no time, and emissions of no particle, never emit.
    for (const Bm3EmissionSettings& silent :
         {Interval(0, 1.0f, 1, 1, 0), Interval(-4, 1.0f, 1, 1, 2), Interval(10, 1.0f, 0, 4)}) {
        Bm3EmissionSettings f = silent;
        f.uEmitForever = 1;
        TimerRun run(f);
        run.Steps(5, 1.0f);
        EXPECT_EQ(run.Total(), 0u);
    }

    // A window of 0 with a pause emits once per window.
    TimerRun paused(Interval(0, 1.0f, 1, 3, 2));
    paused.Steps(10, 1.0f);
    EXPECT_EQ(paused.Ticks(), (std::vector<s64>{0, 20000, 40000}));
}

TEST(Bm3IntervalTimer, ALongStepMakesOnlyTheParticlesTheSlotCanHold)
{
    struct Case {
        const char* pszName;
        Bm3EmissionSettings s;
        u32 uHeld;
        f32 fStep;
    };
    auto Forever = [](Bm3EmissionSettings s) {
        s.uEmitForever = 1;
        return s;
    };
    const Case cases[] = {
        // A tiny interval: one emission per tick of a single long window.
        {"tiny interval", Forever(Interval(100000, 0.0f, 1, 1)), 4, 10.0f},
        // Windows without pauses, one after another through the step.
        {"back-to-back windows", Forever(Interval(1, 0.25f, 3, 1)), 5, 50000.0f},
        // A schedule that runs out inside the step.
        {"limited windows", Interval(2, 0.5f, 2, 300), 7, 10000.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        TimerRun all(k.s);
        TimerRun held(k.s);
        held.m_uHeld = k.uHeld;
        // A long step, then a frame: after each, few are made, among them
        // the step's last slot's worth, and the schedule stands where
        // running every emission leaves it.
        size_t uAllBefore = 0, uHeldBefore = 0;
        u32 uHeldTotalBefore = 0;
        for (const f32 fStep : {k.fStep, 1.0f}) {
            all.Steps(1, fStep);
            held.Steps(1, fStep);
            const std::vector<s64> allTicks = all.Ticks(), heldTicks = held.Ticks();
            const std::vector<s64> every(allTicks.begin() + static_cast<std::ptrdiff_t>(uAllBefore), allTicks.end());
            const std::vector<s64> made(heldTicks.begin() + static_cast<std::ptrdiff_t>(uHeldBefore), heldTicks.end());
            uAllBefore = allTicks.size();
            uHeldBefore = heldTicks.size();
            EXPECT_LE(held.Total() - uHeldTotalBefore, 8 * k.uHeld);
            uHeldTotalBefore = held.Total();
            EXPECT_TRUE(std::includes(every.begin(), every.end(), made.begin(), made.end()));
            const u32 c = static_cast<u32>(k.s.iCountPerEmission);
            const auto uTail = std::min(static_cast<std::ptrdiff_t>((k.uHeld + c - 1) / c),
                                        static_cast<std::ptrdiff_t>(every.size()));
            ASSERT_GE(made.size(), static_cast<size_t>(uTail));
            EXPECT_EQ(std::vector<s64>(made.end() - uTail, made.end()),
                      std::vector<s64>(every.end() - uTail, every.end()));
            EXPECT_EQ(std::memcmp(&held.m_timer, &all.m_timer, sizeof(Bm3IntervalTimer)), 0);
        }
        EXPECT_GE(uAllBefore, 100u);
    }
}

TEST(Bm3IntervalTimer, FrameStepsOfOrdinarySchedulesMakeEveryEmission)
{
    Bm3EmissionSettings forever = Interval(3, 0.5f, 2, 1, 0);
    forever.uEmitForever = 1;
    forever.iLifetime = 1;
    Bm3EmissionSettings paused = Interval(4, 1.0f, 5, 6, 2);
    paused.iWindowDelayRange = 3;
    for (const Bm3EmissionSettings& s : {forever, paused, Interval(10, 2.5f, 1, 2), Interval(1, 0.3333333f, 1, 9)}) {
        TimerRun all(s);
        TimerRun held(s);
        held.m_uHeld = Bm3EmissionCapacity(s, 0);
        all.Steps(60, 1.0f);
        held.Steps(60, 1.0f);
        EXPECT_EQ(held.Ticks(), all.Ticks());
        EXPECT_FALSE(all.Ticks().empty());
    }
}

TEST(Bm3IntervalTimer, AWindowAndPauseOfNoTimeEndTheStep)
{
    // The pause's sum wraps below zero (any draw but 0): no time passes
    // between windows, so each step opens one window.
    Bm3EmissionSettings s = Interval(0, 1.0f, 1, 1, 0x7FFFFFFF);
    s.iWindowDelayRange = 0x7FFFFFFF;
    s.uEmitForever = 1;
    TimerRun run(s);
    run.m_uHeld = 1000;
    run.Steps(4, 1.0f);
    EXPECT_EQ(run.Total(), 4u);
}

TEST(Bm3EmissionDraws, StartDelayLifetimeAndPause)
{
    Bm3Rand r{};
    Bm3RandSeed(&r, 7);
    EXPECT_EQ(Bm3DrawStartDelayTicks(&r, 5, 0), -50000);
    EXPECT_EQ(Bm3DrawStartDelayTicks(&r, -3, 0), 0);
    EXPECT_EQ(Bm3DrawLifetimeTicks(&r, 0, 0), 10000);
    EXPECT_EQ(Bm3DrawLifetimeTicks(&r, -2, 0), 10000) << "a lifetime below 0 lasts one unit";
    EXPECT_EQ(Bm3DrawLifetimeTicks(&r, 3, -5), 30000) << "a negative range has no spread";
    EXPECT_EQ(Bm3DrawLifetimeTicks(&r, 7, 0), 70000);
    EXPECT_EQ(Bm3DrawPauseTicks(&r, 3, 0), 30000);
    for (int i = 0; i < 50; ++i) {
        const s32 t = Bm3DrawLifetimeTicks(&r, 10, 3);
        EXPECT_TRUE(t >= 70000 && t <= 120000) << t;
        const s32 p = Bm3DrawPauseTicks(&r, 2, 3);
        EXPECT_TRUE(p >= 20000 && p <= 40000) << p;
    }
    // The spread is taken in 64 bits: the largest range cannot wrap the sum.
    for (int i = 0; i < 20; ++i) {
        Bm3Rand peek = r;
        const s64 v = static_cast<s64>(Bm3RandNext(&peek) % 0xFFFFFFFEu);
        const s64 iTicks = std::min<s64>(std::max<s64>(v, 1) * 10000, 0x7FFFFFFF);
        EXPECT_EQ(Bm3DrawLifetimeTicks(&r, 0x7FFFFFFF, 0x7FFFFFFF), iTicks);
    }
    // rand(0) still takes its step.
    Bm3Rand a = r, b = r;
    EXPECT_EQ(Bm3RandBelow(&a, 0), 0u);
    Bm3RandNext(&b);
    EXPECT_EQ(a.w, b.w);
}

TEST(Bm3EmissionCapacity, IntervalAndKeyedCases)
{
    struct Case {
        const char* pszName;
        Bm3EmissionSettings s;
        u32 uTimeLimit;
        u32 uExpected;
    };
    Bm3EmissionSettings base = Interval(10, 3.0f, 2, 4, 5);
    Bm3EmissionSettings one = base;
    one.iMaxWindows = 1;
    Bm3EmissionSettings forever = base;
    forever.uEmitForever = 1;
    Bm3EmissionSettings nothing = base;
    nothing.iWindow = 0;
    nothing.iWindowDelay = 0;
    Bm3EmissionSettings zeroInterval = base;
    zeroInterval.fInterval = 0.0f;
    const std::vector<Case> cases = {
        {"four windows", base, 0, 16},
        {"one window", one, 0, 8},
        {"forever", forever, 0, 16},
        {"limit below the period", base, 10, 8},
        {"windows of no time", nothing, 0, 1},
        {"zero interval: one emission per window", zeroInterval, 0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bm3EmissionCapacity(c.s, c.uTimeLimit), c.uExpected) << c.pszName;
    }
    EXPECT_EQ(Bm3EmissionCapacity(Keyed({{2.7f, 0.0f}, {1.2f, 1.0f}}, 3), 0), 9u);
    Bm3EmissionSettings loop = Keyed({{2.7f, 0.0f}, {1.2f, 1.0f}}, 3);
    loop.uKeysLoop = 1;
    EXPECT_EQ(Bm3EmissionCapacity(loop, 0), 1u);
    EXPECT_EQ(Bm3EmissionCapacity(Keyed({}, 3), 0), 1u);
    // A count past 32 bits is refused.
    Bm3EmissionSettings huge = Interval(10, 1.0f, 0x40000000, 100000);
    EXPECT_EQ(Bm3EmissionCapacity(huge, 0), 0u);
}

TEST(Bm3EmissionDuration, IntervalAndKeyedModes)
{
    Bm3EmissionSettings s = Interval(10, 3.0f, 2, 4, 5);
    s.iStartDelay = 2;
    EXPECT_EQ(Bm3EmissionDuration(s), (10u + 5) * 4 + 30 + 2 - 5 - 1);
    s.uEmitForever = 1;
    EXPECT_EQ(Bm3EmissionDuration(s), 0u);
    Bm3EmissionSettings k = Keyed({{1, 0.0f}, {1, 0.5f}}, 2);
    EXPECT_EQ(Bm3EmissionDuration(k), 5u + 2 * 10);
    k.uKeysLoop = 1;
    EXPECT_EQ(Bm3EmissionDuration(k), 0u);
    EXPECT_EQ(Bm3EmissionDuration(Keyed({}, 2)), 0u);
}

}  // namespace
