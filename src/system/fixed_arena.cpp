/*
 * Cuts one memory block into fixed byte ranges and runs a separate allocator over each, so a user
 * that fills its range takes no space from the others. SetupArenas constructs the allocators,
 * takes the block, then binds those that have a range. Later calls reach them through GetArena,
 * which turns a bad index or a call before set-up into null. ReleaseArenas unbinds them and gives
 * the block back.
 */
#include "system/fixed_arena.h"

#include <new>

#include "system/cmemory.h"

namespace {

constexpr ArenaRange NO_RANGE = {-1, -1};

constexpr ArenaRange ARENA_RANGES[ARENA_COUNT] = {
    {0x0, 0x7FFFF},              // 512 KiB: menu widgets and layouts
    {0x80000, 0x99FFF},          // 104 KiB
    {0x9A000, 0x899FFF},         // 8 MiB: scene objects, model instances, physics
    {0x89A000, 0x1299FFF},       // 10 MiB: enemies
    {0x129A000, 0x1319FFF},      // 512 KiB: cameras
    {0x131A000, 0x2219FFF},      // 15 MiB: effect bank
    {0x221A000, 0x221AFFF},      // 4 KiB
    {0x221B000, 0x221BFFF},      // 4 KiB
    {0x221C000, 0x221CFFF},      // 4 KiB
    NO_RANGE,                    // unused
    NO_RANGE,                    // unused
    {0x221D000, 0x223CFFF},      // 128 KiB
    {0x223D000, 0x393CFFF},      // 23 MiB: face portraits
};
static_assert(ARENA_RANGES[12].iLast + 1 == ARENA_BLOCK_SIZE);

// The allocators are built by SetupArenas, not before main: 13 tables of
// 6,144 records stay plain zero storage until then.
alignas(ArenaAllocator) unsigned char g_aArenaStorage[ARENA_COUNT][sizeof(ArenaAllocator)];
// Stays true after ReleaseArenas, so GetArena then still returns the allocators, cleared but
// constructed.
bool g_bArenasBuilt = false;
MemAllocInfo g_ArenaBlock;

ArenaAllocator* Arena(s32 iArena) { return std::launder(reinterpret_cast<ArenaAllocator*>(g_aArenaStorage[iArena])); }

}  // namespace

ArenaRange GetArenaRange(s32 iArena)
{
    if (iArena < 0 || iArena >= ARENA_COUNT) {
        return NO_RANGE;
    }
    return ARENA_RANGES[iArena];
}

bool SetupArenas()
{
    // A repeated set-up first gives back the block it holds; Reset alone would lose it.
    if (g_ArenaBlock.IsHeld()) {
        ReleaseArenas();
    }
    g_ArenaBlock.Reset();
    for (s32 i = 0; i < ARENA_COUNT; ++i) {
        new (g_aArenaStorage[i]) ArenaAllocator();
    }
    g_bArenasBuilt = true;
    if (!CMemory::MemAlloc(&g_ArenaBlock, ARENA_BLOCK_SIZE, MEM_KIND_DATA, 16)) {
        return false;
    }
    for (s32 i = 0; i < ARENA_COUNT; ++i) {
        const ArenaRange r = ARENA_RANGES[i];
        if (r.iFirst >= 0) {
            // iLast is inclusive, hence the + 1: arena 1 gets 0x99FFF - 0x80000 + 1 = 0x1A000
            // bytes.
            Arena(i)->Init(g_ArenaBlock.m_pData + r.iFirst, r.iLast - r.iFirst + 1, 1);
        }
    }
    return true;
}

void ReleaseArenas()
{
    if (g_bArenasBuilt) {
        for (s32 i = 0; i < ARENA_COUNT; ++i) {
            Arena(i)->Clear();
        }
    }
    CMemory::MemFree(&g_ArenaBlock);
}

ArenaAllocator* GetArena(s32 iArena)
{
    if (!g_bArenasBuilt || iArena < 0 || iArena >= ARENA_COUNT) {
        return nullptr;
    }
    return Arena(iArena);
}

void* ArenaAlloc(s32 iArena, s32 iSize, s32 iAlignment, const char* pszLabel)
{
    ArenaAllocator* pArena = GetArena(iArena);
    if (pArena == nullptr || iSize <= 0) {
        return nullptr;
    }
    // Rounded in 64 bits, because a size near the s32 limit would overflow; the check against the
    // arena size then makes the narrowing cast lossless. 100 bytes at alignment 64 become 128.
    s64 iRounded = iSize;
    if (iAlignment > 1) {
        iRounded = (iRounded + iAlignment - 1) / iAlignment * iAlignment;
    }
    if (iRounded > pArena->GetSize()) {
        return nullptr;
    }
    return pArena->Alloc(s32(iRounded), pszLabel);
}

void ArenaFree(s32 iArena, void* pBlock)
{
    if (ArenaAllocator* pArena = GetArena(iArena)) {
        pArena->Free(pBlock);
    }
}
