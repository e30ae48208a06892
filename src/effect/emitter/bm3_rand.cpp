#include "effect/emitter/bm3_rand.h"

namespace {

constexpr u32 SEED_COUNTER_TYPES = 6;   // generator, quad, sprite, point, mesh, strip
constexpr u32 SEED_VARIANTS = 2;

// Program-lifetime counters, one per node type and placement.
u32 g_auSeedCounter[SEED_COUNTER_TYPES][SEED_VARIANTS] = {
    {BM3_SEED_MULTIPLIER, BM3_SEED_MULTIPLIER}, {BM3_SEED_MULTIPLIER, BM3_SEED_MULTIPLIER},
    {BM3_SEED_MULTIPLIER, BM3_SEED_MULTIPLIER}, {BM3_SEED_MULTIPLIER, BM3_SEED_MULTIPLIER},
    {BM3_SEED_MULTIPLIER, BM3_SEED_MULTIPLIER}, {BM3_SEED_MULTIPLIER, BM3_SEED_MULTIPLIER},
};

// Counter row of a node type; -1 for a type without one.
s32 CounterRow(u32 uNodeType)
{
    switch (uNodeType) {
    case 0: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return -1;
    }
}

}  // namespace

u32 Bm3NextAutoSeed(u32 uNodeType, Bm3SeedVariant eVariant)
{
    const s32 iRow = CounterRow(uNodeType);
    if (iRow < 0 || static_cast<u32>(eVariant) >= SEED_VARIANTS) {
        return 0;
    }
    return ++g_auSeedCounter[iRow][eVariant];
}

u32 Bm3ChooseSeed(bool bFixed, u32 uFixedSeed, u32 uNodeType, Bm3SeedVariant eVariant)
{
    return bFixed ? uFixedSeed : Bm3NextAutoSeed(uNodeType, eVariant);
}

void Bm3ResetSeedCounters()
{
    for (auto& row : g_auSeedCounter) {
        for (u32& uCounter : row) {
            uCounter = BM3_SEED_MULTIPLIER;
        }
    }
}
