#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "platform/clock.h"
#include "system/random_gen.h"

namespace {

// State whose next NextByte returns uByte (bits 7..14 of the stepped state):
// state * 5 + 1 = uByte << 7, and 5 is invertible modulo 2^32.
u32 StateBefore(u32 uByte)
{
    return ((uByte << 7) - 1u) * 0xCCCCCCCDu;
}

}  // namespace

TEST(RandomGen, SequenceFromZero)
{
    RandomGen gen;
    EXPECT_EQ(gen.GetState(), 0u);
    const struct {
        u32 uByte;
        u32 uState;
    } steps[] = {{0, 1}, {0, 6}, {0, 31}, {1, 156}, {6, 781}, {30, 3906}};
    for (const auto& s : steps) {
        EXPECT_EQ(gen.NextByte(), s.uByte);
        EXPECT_EQ(gen.GetState(), s.uState);
    }
    // The state wraps modulo 2^32.
    gen.SetState(0xFFFFFFFFu);
    gen.NextByte();
    EXPECT_EQ(gen.GetState(), 0xFFFFFFFCu);
}

TEST(RandomGen, WiderDrawsAreLowByteFirst)
{
    const u32 seeds[] = {0u, 12345u, 0xDEADBEEFu, StateBefore(255)};
    for (u32 uSeed : seeds) {
        SCOPED_TRACE(uSeed);
        RandomGen bytes, wide;
        bytes.SetState(uSeed);
        wide.SetState(uSeed);
        u32 b[4];
        for (u32& x : b) {
            x = bytes.NextByte();
        }
        EXPECT_EQ(wide.Next16(), b[0] + 256u * b[1]);
        EXPECT_EQ(wide.Next16(), b[2] + 256u * b[3]);

        bytes.SetState(uSeed);
        wide.SetState(uSeed);
        const u32 uLow = bytes.Next16();
        const u32 uHigh = bytes.Next16();
        EXPECT_EQ(wide.Next32(), uLow + 65536u * uHigh);

        wide.SetState(uSeed);
        RandomGen check;
        check.SetState(uSeed);
        EXPECT_EQ(static_cast<u32>(wide.GetPositiveInt()), check.Next32() & 0x7FFFFFFFu);
    }
    // A draw with the top bit set comes back positive.
    u32 uSeed = 0;
    for (RandomGen probe; uSeed < 64; ++uSeed) {
        probe.SetState(uSeed);
        if (probe.Next32() & 0x80000000u) {
            break;
        }
    }
    ASSERT_LT(uSeed, 64u);
    RandomGen gen;
    gen.SetState(uSeed);
    EXPECT_GE(gen.GetPositiveInt(), 0);
}

TEST(RandomGen, UnitAndRangeFloats)
{
    RandomGen gen;
    struct Case {
        u32 uByte;
        f32 fUnit;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{255, 1.0f}, Case{51, 0.2f}}) {
        gen.SetState(StateBefore(c.uByte));
        EXPECT_EQ(gen.GetUnitFloat(), c.fUnit) << c.uByte;
    }
    // The range's ends are reached exactly.
    gen.SetState(StateBefore(0));
    EXPECT_EQ(gen.GetFloatRange(0.9f, 1.1f), 0.9f);
    gen.SetState(StateBefore(255));
    EXPECT_EQ(gen.GetFloatRange(0.9f, 1.1f), 1.1f);
    for (u32 b = 0; b < 256; ++b) {
        gen.SetState(StateBefore(b));
        EXPECT_EQ(gen.GetFloatRange(3.0f, 3.0f), 3.0f) << b;
        gen.SetState(StateBefore(b));
        const f32 f = gen.GetFloatRange(-2.0f, 5.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 5.0f);
    }
    // A reversed range comes back limited to the first bound.
    gen.SetState(StateBefore(128));
    EXPECT_EQ(gen.GetFloatRange(5.0f, 1.0f), 5.0f);
}

TEST(RandomGen, IntRangeTruncatesThenLimits)
{
    RandomGen gen;
    struct Case {
        s32 iA, iB;
        u32 uByte;
        s32 iResult;
    };
    const Case cases[] = {
        {0, 2, 0, 0},     {0, 2, 255, 2},   {0, 2, 86, 1},  {0, 2, 85, 0},
        {5, 5, 255, 5},   {5, 5, 0, 5},     {-3, -1, 0, -3},
        {-3, -1, 255, -1},  // -0.001 truncates to 0, then limited to -1
        {-3, -1, 128, -1},  // about -1.49 truncates towards zero
    };
    for (const Case& c : cases) {
        gen.SetState(StateBefore(c.uByte));
        EXPECT_EQ(gen.GetIntRange(c.iA, c.iB), c.iResult) << c.iA << ".." << c.iB << " byte " << c.uByte;
    }
    // Every byte lands inside, and every value of a small range is reachable.
    std::set<s32> seen;
    for (u32 b = 0; b < 256; ++b) {
        gen.SetState(StateBefore(b));
        const s32 i = gen.GetIntRange(0, 99);
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 99);
        seen.insert(i);
    }
    EXPECT_EQ(seen.size(), 100u);
    // The extremes stay defined.
    gen.SetState(StateBefore(255));
    EXPECT_EQ(gen.GetIntRange(INT_MIN, INT_MAX), INT_MAX);
    gen.SetState(StateBefore(0));
    EXPECT_EQ(gen.GetIntRange(INT_MIN, INT_MAX), INT_MIN);
}

TEST(RandomGen, GlobalWrappers)
{
    RandomGen& global = GetRandomGen();
    EXPECT_EQ(&global, &GetRandomGen());
    global.SetState(777);
    RandomGen copy = global;
    EXPECT_EQ(RandFloatRange(1.0f, 2.0f), copy.GetFloatRange(1.0f, 2.0f));
    EXPECT_EQ(RandUnitFloat(), copy.GetUnitFloat());
    EXPECT_EQ(global.GetState(), copy.GetState());
}

TEST(CRand, WrappersFollowTheLibraryGenerator)
{
    for (unsigned uSeed : {1u, 42u, 9999u}) {
        SCOPED_TRACE(uSeed);
        std::srand(uSeed);
        const int r = std::rand();
        std::srand(uSeed);
        EXPECT_EQ(RandInt(7), r % 7);
        std::srand(uSeed);
        EXPECT_EQ(RandInclusive(7), r % 8);
        std::srand(uSeed);
        EXPECT_EQ(RandIntRange(-5, 5), -5 + r % 11);
        std::srand(uSeed);
        EXPECT_EQ(RandPercent(30), r % 100 <= 30);
        std::srand(uSeed);
        EXPECT_EQ(Rand15(), r & 0x7FFF);
    }
    for (s32 i = 0; i < 1000; ++i) {
        const s32 v = Rand15();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    // RandPercent: 0 never, 100 always, 1 for rand() % 100 of 0 or 1.
    s32 iOnes = 0;
    for (unsigned uSeed = 0; uSeed < 2000; ++uSeed) {
        std::srand(uSeed);
        const int r = std::rand() % 100;
        std::srand(uSeed);
        EXPECT_EQ(RandPercent(1), r <= 1);
        iOnes += r == 1;
        std::srand(uSeed);
        EXPECT_FALSE(RandPercent(0));
        EXPECT_TRUE(RandPercent(100));
        EXPECT_FALSE(RandPercent(-4));
        EXPECT_TRUE(RandPercent(250));
    }
    EXPECT_GT(iOnes, 0);

    // Bad counts give the low end instead of dividing by zero.
    EXPECT_EQ(RandInt(0), 0);
    EXPECT_EQ(RandInt(-3), 0);
    EXPECT_EQ(RandInclusive(-1), 0);
    EXPECT_EQ(RandIntRange(5, 1), 5);
    for (s32 i = 0; i < 100; ++i) {
        const s32 v = RandIntRange(INT_MIN, INT_MAX);
        (void)v;  // any s32; must not overflow
        EXPECT_EQ(RandIntRange(3, 3), 3);
        const s32 w = RandIntRange(-2, 2);
        EXPECT_GE(w, -2);
        EXPECT_LE(w, 2);
    }
    SeedRand();
}

// The start seed: the fixed one first; without it, on the game clock, the
// clock's own whole seconds (never the calendar), so two runs on the game
// clock seed alike.
TEST(StartSeed, FixedSeedThenGameClockSeconds)
{
    struct Restore {
        ~Restore()
        {
            ClearFixedSeed();
            plat::SetClock(nullptr);
        }
    } restore;
    plat::GameClock clock;
    clock.BindPassThread();
    plat::SetClock(&clock);
    ClearFixedSeed();
    EXPECT_EQ(GetStartSeed(), 0u);
    clock.EndPass(2'500'000);  // 2.5 s of game time
    EXPECT_EQ(GetStartSeed(), 2u);
    SetFixedSeed(77);
    EXPECT_EQ(GetStartSeed(), 77u);
    ClearFixedSeed();
    plat::SetClock(nullptr);
    // On the real clock the calendar seconds: far past the game clock's.
    EXPECT_GT(GetStartSeed(), 1'000'000'000u);
}
