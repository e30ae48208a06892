// The effect runtime's random source: xorshift128 (shifts 11, 8, 19) over
// four 32-bit words. Every particle-owning node instance owns one and seeds
// it when it starts or restarts, from the node's fixed seed or else from the
// next value of the seed counter of its node type and placement; the curves'
// per-key offsets seed a temporary one from stable ids. No locks: instances
// are created and stepped on one side of the frame at a time.
#pragma once

#include <cstring>

#include "base/types.h"

struct Bm3Rand {
    u32 x;
    u32 y;
    u32 z;
    u32 w;
};

constexpr u32 BM3_SEED_MULTIPLIER = 356714787;  // 0x15430923, also each counter's start value

// One draw: the new w.
inline u32 Bm3RandNext(Bm3Rand* pState)
{
    const u32 t = pState->x ^ (pState->x << 11);
    pState->x = pState->y;
    pState->y = pState->z;
    pState->z = pState->w;
    pState->w = pState->w ^ (pState->w >> 19) ^ t ^ (t >> 8);
    return pState->w;
}

// A draw's top 23 bits as a float in [0, 1).
inline f32 Bm3RandToFloat(u32 uDraw)
{
    const u32 uBits = (uDraw >> 9) | 0x3F800000u;
    f32 f;
    std::memcpy(&f, &uBits, sizeof(f));
    return f - 1.0f;
}

inline f32 Bm3RandFloat(Bm3Rand* pState)
{
    return Bm3RandToFloat(Bm3RandNext(pState));
}

// Inline: the curves seed a fresh state for every key of every particle.
inline void Bm3RandSeed(Bm3Rand* pState, u32 uSeed)
{
    u32 w[4];
    w[0] = (uSeed ^ (uSeed >> 30)) * BM3_SEED_MULTIPLIER;
    for (u32 i = 1; i < 4; ++i) {
        w[i] = (w[i - 1] ^ (w[i - 1] >> 30)) * BM3_SEED_MULTIPLIER + i;
    }
    pState->x = w[0];
    pState->y = w[1];
    pState->z = w[2];
    pState->w = w[3];
}

// Placement of a node's instance: under a generator particle or under the root.
enum Bm3SeedVariant : u32 {
    BM3_SEED_UNDER_GENERATOR = 0,
    BM3_SEED_UNDER_ROOT = 1,
};

// Seed of a node that has no fixed seed: the counter of its node type (0
// generator, 2, 3, 4, 6, 7) and placement, incremented first; the first seed
// of a counter is 356714788. Another node type answers 0 and counts nothing.
u32 Bm3NextAutoSeed(u32 uNodeType, Bm3SeedVariant eVariant);

// The seed a node starts with: uFixedSeed when bFixed, else the next automatic seed.
u32 Bm3ChooseSeed(bool bFixed, u32 uFixedSeed, u32 uNodeType, Bm3SeedVariant eVariant);

// Puts every counter back to its start value (tests).
void Bm3ResetSeedCounters();
