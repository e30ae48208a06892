// The 13 fixed arenas: one 60,018,688-byte block of the memory arena cut
// into fixed ranges, each run by a BlockAllocator<6144>. Menus, scene
// objects, enemies, cameras, the effect bank and face portraits take their
// working memory from the arena index that their object stores.
//
// Lifetime: SetupArenas after the sound engine at start-up, ReleaseArenas at
// shutdown (before TermMemoryArena). Arenas 9 and 10 have no range: nothing
// is ever handed out from them.
#pragma once

#include "system/block_allocator.h"
#include "base/types.h"

constexpr s32 ARENA_COUNT = 13;
constexpr s32 ARENA_BLOCK_SIZE = 0x393D000;  // 60,018,688 bytes

// Arena index of each user, fixed by the range sizes below.
constexpr s32 ARENA_MENU = 0;
constexpr s32 ARENA_SCENE = 2;
constexpr s32 ARENA_ENEMY = 3;
constexpr s32 ARENA_CAMERA = 4;
constexpr s32 ARENA_EFFECT = 5;
constexpr s32 ARENA_PORTRAIT = 12;

using ArenaAllocator = BlockAllocator<6144>;

struct ArenaRange {
    s32 iFirst;  // first byte within the arena block
    s32 iLast;   // last byte, inclusive; -1 with iFirst -1: no range
};

// Byte range of an arena within the block; {-1, -1} for 9, 10 and bad indices.
ArenaRange GetArenaRange(s32 iArena);

// Takes the arena block (kind 1, alignment 16) and binds each arena to its
// range. False when the block could not be had; every arena then stays
// unbound and hands out nothing.
bool SetupArenas();
// Unbinds every arena and gives the block back.
void ReleaseArenas();

// A block of `iSize` bytes rounded up to `iAlignment` from an arena, or null
// (bad index, arenas not set up, or the arena is full). Blocks are 16-byte
// aligned.
void* ArenaAlloc(s32 iArena, s32 iSize, s32 iAlignment, const char* pszLabel = nullptr);
// Gives a block back to its arena; null and bad indices are ignored.
void ArenaFree(s32 iArena, void* pBlock);

// The allocator of an arena (null before SetupArenas or for a bad index).
ArenaAllocator* GetArena(s32 iArena);
