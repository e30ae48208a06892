// Random numbers. RandomGen is the game's own small generator
// (x = x * 5 + 1 modulo 2^32, a byte being bits 7..14 of the new state);
// the Rand* wrappers below it use the C library's generator.
#pragma once

#include "base/types.h"

class RandomGen {
public:
    constexpr RandomGen() : m_uState(0) {}

    // Start-up seeds the state with GetStartSeed().
    void SetState(u32 uState) { m_uState = uState; }
    u32 GetState() const { return m_uState; }

    // Steps the state and returns bits 7..14 of the new state (0..255).
    u32 NextByte();
    // Two bytes, the first the low one.
    u32 Next16();
    // Two 16-bit draws, the first the low half.
    u32 Next32();
    // Next32 with the top bit cleared.
    s32 GetPositiveInt();
    // NextByte / 255: 0, 1/255, ..., 1.
    f32 GetUnitFloat();
    // b u + (1 - u) a for u = GetUnitFloat, limited to a..b.
    f32 GetFloatRange(f32 fA, f32 fB);
    // Integer in a..b: GetFloatRange(a, b + 0.999) truncated towards zero,
    // then limited to a..b.
    s32 GetIntRange(s32 iA, s32 iB);

private:
    u32 m_uState;
};

// The global generator (state 0 until start-up seeds it).
RandomGen& GetRandomGen();
// GetRandomGen().GetFloatRange(a, b)
f32 RandFloatRange(f32 fA, f32 fB);
// GetRandomGen().GetUnitFloat()
f32 RandUnitFloat();

// C library generator.
// Seeds it with GetStartSeed() (once, when the root task starts).
void SeedRand();
// A fixed seed for every random source (a scripted run plays the same on
// every run); without one the sources are seeded from the time in seconds
// (the game clock's own seconds when it is the clock in use).
void SetFixedSeed(u32 uSeed);
void ClearFixedSeed();
bool GetFixedSeed(u32* puSeed);
// The fixed seed, else the game clock's seconds when it is in use, else the
// calendar time in seconds.
u32 GetStartSeed();
// rand() modulo n; 0 when n is not positive.
s32 RandInt(s32 n);
// rand() modulo (n + 1); 0 when n is negative.
s32 RandInclusive(s32 n);
// a + rand() modulo (b - a + 1); a when b < a.
s32 RandIntRange(s32 iA, s32 iB);
// True for n >= 100, false for n <= 0, otherwise rand() modulo 100 <= n.
bool RandPercent(s32 n);
// rand() reduced to 15 bits: 0..32767 whatever the library's range.
s32 Rand15();
