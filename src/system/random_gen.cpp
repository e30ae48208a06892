/*
 * Provides two independent sources of random numbers: the game's own small generator, with one
 * global instance, and wrappers round the C library's rand(). Drawing from one does not move the
 * other, and each needs its own seeding. GetStartSeed chooses the seed, a fixed one taking
 * precedence over the clocks; SeedRand applies it to rand() only, while the global RandomGen takes
 * its state through SetState.
 */
#include "system/random_gen.h"

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace {

RandomGen s_RandomGen;  // constant-initialised to state 0

}  // namespace

u32 RandomGen::NextByte()
{
    // Unsigned wrap-around supplies the modulo. From state 0 the states are 1, 6, 31, 156, so the
    // first four bytes are 0, 0, 0, 1.
    m_uState = m_uState * 5u + 1u;
    return (m_uState >> 7) & 0xFFu;
}

u32 RandomGen::Next16()
{
    // Separate statements fix the order of the draws; inside one expression the compiler could
    // swap the two bytes.
    const u32 uLow = NextByte();
    const u32 uHigh = NextByte();
    return uLow + 256u * uHigh;
}

u32 RandomGen::Next32()
{
    const u32 uLow = Next16();
    const u32 uHigh = Next16();
    return uLow + 65536u * uHigh;
}

s32 RandomGen::GetPositiveInt()
{
    return static_cast<s32>(Next32() & 0x7FFFFFFFu);
}

f32 RandomGen::GetUnitFloat()
{
    return static_cast<f32>(NextByte()) / 255.0f;
}

f32 RandomGen::GetFloatRange(f32 fA, f32 fB)
{
    const f32 u = GetUnitFloat();
    const f32 v = fB * u + (1.0f - u) * fA;
    if (v < fA) {
        return fA;
    }
    if (v > fB) {
        return fB;
    }
    return v;
}

s32 RandomGen::GetIntRange(s32 iA, s32 iB)
{
    // The added 0.999 gives the top integer a share of the range: 1..3 draws from 1 to 3.999. One
    // draw has 256 steps, so at most 256 different results come out.
    const f32 f = GetFloatRange(static_cast<f32>(iA), static_cast<f32>(iB) + 0.999f);
    // Truncate towards zero; a float outside the s32 range (only reachable
    // near the ends of the range, where floats are coarse) goes to the limits.
    s32 i;
    if (f >= 2147483648.0f) {
        i = iB;
    } else if (f < -2147483648.0f || f != f) {
        i = iA;
    } else {
        i = static_cast<s32>(f);
    }
    if (i < iA) {
        return iA;
    }
    // Needed for negative ranges: for -3..-1 the top value, about -0.001, truncates to 0 and is
    // brought back to -1.
    if (i > iB) {
        return iB;
    }
    return i;
}

RandomGen& GetRandomGen()
{
    return s_RandomGen;
}

f32 RandFloatRange(f32 fA, f32 fB)
{
    return GetRandomGen().GetFloatRange(fA, fB);
}

f32 RandUnitFloat()
{
    return GetRandomGen().GetUnitFloat();
}

namespace {
bool s_bFixedSeed = false;
u32 s_uFixedSeed = 0;
}  // namespace

void SetFixedSeed(u32 uSeed)
{
    s_bFixedSeed = true;
    s_uFixedSeed = uSeed;
}

void ClearFixedSeed()
{
    s_bFixedSeed = false;
    s_uFixedSeed = 0;
}

bool GetFixedSeed(u32* puSeed)
{
    // Without a fixed seed *puSeed stays untouched, so the result must be checked before using it.
    if (s_bFixedSeed && puSeed != nullptr) {
        *puSeed = s_uFixedSeed;
    }
    return s_bFixedSeed;
}

u32 GetStartSeed()
{
    if (s_bFixedSeed) {
        return s_uFixedSeed;
    }
    // On the game clock the seconds are the clock's own: a run on it never
    // reads the calendar, so the same inputs give the same run.
    if (const plat::GameClock* pGame = plat::GetGameClock()) {
        return static_cast<u32>(pGame->GetMicroseconds() / 1'000'000u);
    }
    return static_cast<u32>(std::time(nullptr));
}

void SeedRand()
{
    std::srand(static_cast<unsigned>(GetStartSeed()));
}

s32 RandInt(s32 n)
{
    if (n <= 0) {
        return 0;
    }
    return std::rand() % n;
}

s32 RandInclusive(s32 n)
{
    if (n < 0) {
        return 0;
    }
    // Widened first, because n + 1 overflows s32 when n is the largest value.
    const s64 lRange = static_cast<s64>(n) + 1;
    return static_cast<s32>(std::rand() % lRange);
}

s32 RandIntRange(s32 iA, s32 iB)
{
    if (iB < iA) {
        return iA;
    }
    // The span of two s32 values can exceed s32, so it is computed in 64 bits; the sum never
    // passes iB and fits again.
    const s64 lRange = static_cast<s64>(iB) - iA + 1;
    return static_cast<s32>(iA + std::rand() % lRange);
}

bool RandPercent(s32 n)
{
    if (n >= 100) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    return std::rand() % 100 <= n;
}

s32 Rand15()
{
    return std::rand() & 0x7FFF;
}
