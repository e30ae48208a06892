// The flag table binder, the four stores and the reads and writes by kind.
#include "data/flag_store.h"

#include <cstring>

#include "base/byte_view.h"
#include "system/name_hash.h"

namespace {

// Points into the caller's memory, which must stay loaded until ReleaseFlagTable or the next bind.
FlagDef* s_pFlagDefs = nullptr;  // first record of the bound table
s32 s_iFlagCount = 0;

// Static, so every value is 0 at program start. A null entry in s_apStore means that the scope
// uses its own block here.
FlagStore s_aOwnStore[FLAG_SCOPE_COUNT];
FlagStore* s_apStore[FLAG_SCOPE_COUNT] = {};

// Slots per store area, not words: 64 words hold 2048 single bits or 1024 pairs. An unknown kind
// has no slots, so HasSlot fails for it.
s32 SlotCapacity(s32 iKind)
{
    switch (iKind) {
    case FLAG_KIND_BIT:
        return FLAG_BIT_SLOTS;
    case FLAG_KIND_TWO_BIT:
        return FLAG_TWO_BIT_SLOTS;
    case FLAG_KIND_INT32:
    case FLAG_KIND_INT16:
    case FLAG_KIND_INT8:
        return FLAG_INT_SLOTS;
    default:
        return 0;
    }
}

// Guards the array indexing in ReadFlagValue and WriteFlagValue; slot -1 of an ignored record
// fails here too.
bool HasSlot(const FlagDef& def)
{
    return def.iSlot >= 0 && def.iSlot < SlotCapacity(def.iKind);
}

// The name key of a record's name field, which need not be terminated.
u32 NameKeyOfField(const char (&szName)[20])
{
    size_t uLength = 0;
    while (uLength < sizeof(szName) && szName[uLength] != '\0') {
        ++uLength;
    }
    return CalcCrc(szName, static_cast<s32>(uLength));
}

}  // namespace

void BindFlagTable(void* pData, size_t uSize)
{
    if (pData == nullptr) {
        return;
    }
    // Done before the checks, so a refused table does not leave the previous one bound.
    ReleaseFlagTable();
    ByteView table(pData, uSize);
    u32 uCount = 0;
    // The count comes from the data, so it is checked against the bytes present before a record is
    // touched, and against INT32_MAX because it is kept as s32.
    if (!table.Read(0, &uCount) || !table.HasArray(FLAG_TABLE_HEAD_SIZE, uCount, sizeof(FlagDef)) ||
        uCount > static_cast<u32>(INT32_MAX)) {
        return;
    }

    FlagDef* pDefs = reinterpret_cast<FlagDef*>(static_cast<u8*>(pData) + FLAG_TABLE_HEAD_SIZE);
    s32 aiCounter[FLAG_SCOPE_COUNT][FLAG_KIND_COUNT] = {};
    for (u32 i = 0; i < uCount; ++i) {
        FlagDef& def = pDefs[i];
        const s32 iKind = def.iKind;
        const s32 iScope = def.iScope;
        // Cleared first, so that a record skipped below does not keep whatever the loaded bytes
        // held in these two fields.
        def.uKey = 0;
        def.iSlot = -1;
        if (iKind < 0 || iKind >= FLAG_KIND_COUNT || iScope < 0 || iScope >= FLAG_SCOPE_COUNT) {
            continue;
        }
        // Slots follow table order: the third bit flag of the game scope gets slot 2. Inserting or
        // removing a record shifts the slots of later flags of that scope and kind, and saved
        // stores would then be read under different flags.
        const s32 iSlot = aiCounter[iScope][iKind]++;
        if (iSlot >= SlotCapacity(iKind)) {
            continue;
        }
        def.iSlot = static_cast<s16>(iSlot);
        def.uKey = NameKeyOfField(def.szName);
    }
    s_pFlagDefs = pDefs;
    s_iFlagCount = static_cast<s32>(uCount);
}

void ReleaseFlagTable()
{
    s_pFlagDefs = nullptr;
    s_iFlagCount = 0;
}

const FlagDef* FindFlagDef(const char* pszName)
{
    return FindFlagDefByKey(CalcNameHash(pszName));
}

const FlagDef* FindFlagDefByKey(u32 uKey)
{
    // Ignored records carry key 0, so a search for 0 would return one of them.
    if (uKey == 0) {
        return nullptr;
    }
    for (s32 i = 0; i < s_iFlagCount; ++i) {
        if (s_pFlagDefs[i].uKey == uKey) {
            return &s_pFlagDefs[i];
        }
    }
    return nullptr;
}

s32 CountFlagsOfScope(s32 iScope)
{
    // The whole table counts ignored records as well, which keeps it in step with
    // GetFlagDefOfScope, where -1 indexes the table directly.
    if (iScope == -1) {
        return s_iFlagCount;
    }
    s32 iCount = 0;
    for (s32 i = 0; i < s_iFlagCount; ++i) {
        if (s_pFlagDefs[i].iScope == iScope && HasSlot(s_pFlagDefs[i])) {
            ++iCount;
        }
    }
    return iCount;
}

const FlagDef* GetFlagDefOfScope(s32 iIndex, s32 iScope)
{
    if (iIndex < 0 || iIndex >= s_iFlagCount) {
        return nullptr;
    }
    if (iScope == -1) {
        return &s_pFlagDefs[iIndex];
    }
    for (s32 i = 0; i < s_iFlagCount; ++i) {
        const FlagDef& def = s_pFlagDefs[i];
        // iIndex drops only on a matching record, since && stops before it otherwise. For index 1
        // the first match sees 1 and lowers it to 0, and the second match is returned.
        if (def.iScope == iScope && HasSlot(def) && iIndex-- == 0) {
            return &def;
        }
    }
    return nullptr;
}

FlagStore* GetFlagStore(s32 iScope)
{
    if (iScope < 0 || iScope >= FLAG_SCOPE_COUNT) {
        iScope = FLAG_SCOPE_WORK;
    }
    return s_apStore[iScope] ? s_apStore[iScope] : &s_aOwnStore[iScope];
}

// Only the pointer is switched and no values are copied, so the flags of the scope take on what
// the new block holds. The block must outlive its attachment.
void AttachFlagStore(s32 iScope, FlagStore* pStore)
{
    if (iScope >= 0 && iScope < FLAG_SCOPE_COUNT) {
        s_apStore[iScope] = pStore;
    }
}

s32 ReadFlagValue(const FlagDef* pDef, const FlagStore* pStore)
{
    if (pDef == nullptr || pStore == nullptr || !HasSlot(*pDef)) {
        return 0;
    }
    const s32 s = pDef->iSlot;
    switch (pDef->iKind) {
    case FLAG_KIND_BIT:
        // Slot 70 is bit 6 of word 2.
        return static_cast<s32>((pStore->auBits[s / 32] >> (s % 32)) & 1u);
    case FLAG_KIND_TWO_BIT: {
        const u32 uPair = pStore->auTwoBits[s / 16] >> (2 * (s % 16));
        const s32 iUnlocked = static_cast<s32>(uPair & 1u);
        const s32 iOn = static_cast<s32>((uPair >> 1) & 1u);
        // The on bit counts only together with the unlocked bit, so a stored pair of 2 reads as 0.
        return iUnlocked ? iUnlocked + 2 * iOn : 0;
    }
    case FLAG_KIND_INT32:
        return pStore->aiInt32[s];
    case FLAG_KIND_INT16:
        return pStore->aiInt16[s];
    case FLAG_KIND_INT8:
        return pStore->aiInt8[s];
    default:
        return 0;
    }
}

void WriteFlagValue(const FlagDef* pDef, FlagStore* pStore, s32 iValue)
{
    if (pDef == nullptr || pStore == nullptr || !HasSlot(*pDef)) {
        return;
    }
    const s32 s = pDef->iSlot;
    const u32 uValue = static_cast<u32>(iValue);
    switch (pDef->iKind) {
    case FLAG_KIND_BIT: {
        const u32 uMask = 1u << (s % 32);
        u32& uWord = pStore->auBits[s / 32];
        uWord = iValue != 0 ? (uWord | uMask) : (uWord & ~uMask);
        break;
    }
    case FLAG_KIND_TWO_BIT: {
        const u32 uShift = 2u * static_cast<u32>(s % 16);
        u32& uWord = pStore->auTwoBits[s / 16];
        // Clears both bits of the pair before setting them, leaving the 15 neighbours alone. Only
        // the low two bits of the value are kept; to read as on, a flag needs 3.
        uWord = (uWord & ~(3u << uShift)) | ((uValue & 3u) << uShift);
        break;
    }
    case FLAG_KIND_INT32:
        pStore->aiInt32[s] = iValue;
        break;
    case FLAG_KIND_INT16:
        // Cut to the low 16 bits: 40000 is stored as -25536 and reads back so.
        pStore->aiInt16[s] = static_cast<s16>(static_cast<u16>(uValue));
        break;
    case FLAG_KIND_INT8:
        // Cut to the low 8 bits: 200 reads back as -56.
        pStore->aiInt8[s] = static_cast<s8>(static_cast<u8>(uValue));
        break;
    default:
        break;
    }
}

s32 GetFlagKindByName(const char* pszName)
{
    return GetFlagKindByKey(CalcNameHash(pszName));
}

s32 GetFlagKindByKey(u32 uKey)
{
    const FlagDef* pDef = FindFlagDefByKey(uKey);
    // The -1 for an undefined flag matches no FlagKind, so callers comparing kinds take their
    // general branch.
    return pDef ? pDef->iKind : -1;
}

s32 GetFlagValue(const char* pszName)
{
    return GetFlagValueByKey(CalcNameHash(pszName));
}

s32 GetFlagValueByKey(u32 uKey)
{
    const FlagDef* pDef = FindFlagDefByKey(uKey);
    return pDef ? ReadFlagValue(pDef, GetFlagStore(pDef->iScope)) : 0;
}

bool GetFlag(const char* pszName)
{
    return GetFlagByKey(CalcNameHash(pszName));
}

// For a two-bit flag true means on: value 1, unlocked but not on, answers false, though
// GetFlagValueByKey gives 1.
bool GetFlagByKey(u32 uKey)
{
    const s32 iValue = GetFlagValueByKey(uKey);
    if (GetFlagKindByKey(uKey) == FLAG_KIND_TWO_BIT) {
        return (iValue & 2) != 0;
    }
    return iValue != 0;
}

void SetFlag(const char* pszName, s32 iValue)
{
    SetFlagByKey(CalcNameHash(pszName), iValue);
}

// The definition's scope picks the store, so an attached block is written in place of the built-in
// one.
void SetFlagByKey(u32 uKey, s32 iValue)
{
    const FlagDef* pDef = FindFlagDefByKey(uKey);
    if (pDef != nullptr) {
        WriteFlagValue(pDef, GetFlagStore(pDef->iScope), iValue);
    }
}

bool IsFlagDefined(const char* pszName)
{
    return FindFlagDef(pszName) != nullptr;
}

bool IsFlagKeyDefined(u32 uKey)
{
    return FindFlagDefByKey(uKey) != nullptr;
}

void ResetFlagsToDefault(s32 iScope, bool bSpareMarked)
{
    if (s_pFlagDefs == nullptr) {
        return;
    }
    const s32 iCount = CountFlagsOfScope(iScope);
    for (s32 i = 0; i < iCount; ++i) {
        const FlagDef* pDef = GetFlagDefOfScope(i, iScope);
        // With scope -1 the walk also meets ignored records, which HasSlot filters out. Marked
        // records keep their current value only when bSpareMarked is set.
        if (pDef == nullptr || !HasSlot(*pDef) || (bSpareMarked && pDef->iKeepOnReset != 0)) {
            continue;
        }
        // By name, as every other write: a second record of the same name
        // writes through the first.
        SetFlagByKey(pDef->uKey, pDef->iDefault);
    }
}

void ResetWorkFlags(bool bSpareMarked)
{
    ResetFlagsToDefault(FLAG_SCOPE_WORK, bSpareMarked);
}

void ResetGameFlags(bool bSpareMarked)
{
    ResetFlagsToDefault(FLAG_SCOPE_GAME, bSpareMarked);
}

void ResetSystemFlags(bool bSpareMarked)
{
    ResetFlagsToDefault(FLAG_SCOPE_SYSTEM, bSpareMarked);
}
