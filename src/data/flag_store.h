// Named flags: story progress, unlocks, counters and owned items.
//
// The set of flags is the "FLAG" table of the scenario archive, one FlagDef
// per flag with its kind, scope and default. The table is used in place: the
// binder writes each record's key and slot into it. Values live in four
// FlagStore blocks, one per scope; the game and system stores are saved with
// the slot files and the system file, so FlagStore's layout is a file format.
//
// Error contract: nothing fails loudly. An undefined name (or key 0) reads as
// 0, false and kind -1, and writes to it are dropped. Without a bound table
// every lookup answers that way.
#pragma once

#include <bit>
#include <cstddef>

#include "base/types.h"

enum FlagKind : s16 {
    FLAG_KIND_BIT = 0,      // 0 or 1
    FLAG_KIND_TWO_BIT = 1,  // unlocked bit + on bit: reads 0, 1 or 3
    FLAG_KIND_INT32 = 2,
    FLAG_KIND_INT16 = 3,    // sign-extended on read, low 16 bits written
    FLAG_KIND_INT8 = 4,     // sign-extended on read, low 8 bits written
};
constexpr s32 FLAG_KIND_COUNT = 5;

enum FlagScope : s16 {
    FLAG_SCOPE_WORK = 0,    // first work store, not saved
    FLAG_SCOPE_GAME = 1,    // saved with each game slot
    FLAG_SCOPE_SYSTEM = 2,  // saved in the system file
    FLAG_SCOPE_WORK2 = 3,   // second work store, not saved, never reset to defaults
};
constexpr s32 FLAG_SCOPE_COUNT = 4;

// One definition of the "FLAG" table (40 bytes, in place). Byte-aligned so a
// table that the archive places at any offset can be used where it lies.
#pragma pack(push, 1)
struct FlagDef {
    s16 iKind;          // +0  FlagKind
    s16 iScope;         // +2  FlagScope
    char szName[20];    // +4  NUL-terminated, at most 19 characters
    u32 uKey;           // +24 name key, written at bind time (0: ignored record)
    s16 iSlot;          // +28 slot in its store area, written at bind time (-1: none)
    s16 iKeepOnReset;   // +30 nonzero: spared by a reset that spares marked flags
    s32 iDefault;       // +32
    u32 uUnused;        // +36
};
#pragma pack(pop)
static_assert(sizeof(FlagDef) == 40);
static_assert(offsetof(FlagDef, szName) == 4);
static_assert(offsetof(FlagDef, uKey) == 24);
static_assert(offsetof(FlagDef, iSlot) == 28);
static_assert(offsetof(FlagDef, iKeepOnReset) == 30);
static_assert(offsetof(FlagDef, iDefault) == 32);

constexpr size_t FLAG_TABLE_HEAD_SIZE = 4;  // u32 count, records follow

// Capacities of the store areas, in slots.
constexpr s32 FLAG_BIT_SLOTS = 2048;
constexpr s32 FLAG_TWO_BIT_SLOTS = 1024;
constexpr s32 FLAG_INT_SLOTS = 1024;

// The value block of one scope (7,680 bytes). Words are little-endian in the
// save files; the game only runs on little-endian machines.
struct FlagStore {
    u32 auBits[64];       // 0     bit s: bit (s % 32) of word s / 32
    u32 auTwoBits[64];    // 256   slot s: unlocked bit 2(s % 16), on bit 2(s % 16) + 1 of word s / 16
    s32 aiInt32[1024];    // 512
    s16 aiInt16[1024];    // 4608
    s8 aiInt8[1024];      // 6656
};
static_assert(sizeof(FlagStore) == 7680);
static_assert(offsetof(FlagStore, auTwoBits) == 256);
static_assert(offsetof(FlagStore, aiInt32) == 512);
static_assert(offsetof(FlagStore, aiInt16) == 4608);
static_assert(offsetof(FlagStore, aiInt8) == 6656);
static_assert(std::endian::native == std::endian::little);

// Binds the loaded "FLAG" table of uSize bytes: writes every record's key and
// slot (the number of earlier bound records of the same scope and kind). A
// record whose kind or scope is out of range, or whose slot would lie outside
// its store area, is ignored: it gets key 0 and slot -1 and no lookup finds it.
// Null does nothing; a table whose count does not fit uSize is refused and
// leaves no table bound.
void BindFlagTable(void* pData, size_t uSize);
// Forgets the bound table (the scenario tables are being released).
void ReleaseFlagTable();

const FlagDef* FindFlagDef(const char* pszName);
const FlagDef* FindFlagDefByKey(u32 uKey);  // first in table order; null for key 0
// Definitions of a scope (-1: the whole table, ignored records included).
s32 CountFlagsOfScope(s32 iScope);
const FlagDef* GetFlagDefOfScope(s32 iIndex, s32 iScope);

// The store of a scope; a scope outside 0..3 answers the first work store.
FlagStore* GetFlagStore(s32 iScope);
// Points a scope at a store block held elsewhere (the saved blocks embed
// theirs); null returns the scope to its own built-in block.
void AttachFlagStore(s32 iScope, FlagStore* pStore);

s32 GetFlagKindByName(const char* pszName);  // -1 when undefined
s32 GetFlagKindByKey(u32 uKey);
s32 GetFlagValue(const char* pszName);
s32 GetFlagValueByKey(u32 uKey);
bool GetFlag(const char* pszName);
bool GetFlagByKey(u32 uKey);
void SetFlag(const char* pszName, s32 iValue);
void SetFlagByKey(u32 uKey, s32 iValue);
bool IsFlagDefined(const char* pszName);
bool IsFlagKeyDefined(u32 uKey);

// Writes every default of the scope, skipping records with a keep-on-reset
// marker when bSpareMarked is set. Nothing happens without a bound table.
void ResetFlagsToDefault(s32 iScope, bool bSpareMarked);
void ResetWorkFlags(bool bSpareMarked);
void ResetGameFlags(bool bSpareMarked);
void ResetSystemFlags(bool bSpareMarked);

// Raw access by definition; a definition without a slot in range reads 0 and
// takes no write.
s32 ReadFlagValue(const FlagDef* pDef, const FlagStore* pStore);
void WriteFlagValue(const FlagDef* pDef, FlagStore* pStore, s32 iValue);
