/*
 * Holds the costume, weapon, body and accessory records and the level and skill data of each
 * character, and answers lookups by key. The equipment loaders check a part's count and offset
 * against its size, then copy the records into fixed lists. The character loader keeps a view of
 * the file and the lookups read rows through it, so those bytes must stay in place until
 * ClearEquipTables or another successful load. Costumes are held twice: lookups use the live list,
 * which can lose entries and be refilled from the base list. Lookups that find nothing return a
 * stand-by value, not an error.
 */
#include "data/equip_param.h"

#include <cstring>

namespace {

// A list without heap memory; records 0 to iCount - 1 are valid. It has no constructor and relies
// on static storage to start with a count of 0.
template <class Record, s32 N>
struct FixedList {
    Record aRecords[N];
    s32 iCount;

    void Clear() { iCount = 0; }
    bool Append(const Record& record)
    {
        if (iCount >= N) {
            return false;
        }
        aRecords[iCount++] = record;
        return true;
    }
};

struct EquipTables {
    // What was loaded plus the costumes added by contents; RemoveCostume does not touch it.
    FixedList<CostumeParam, COSTUME_CAPACITY> baseCostumes;
    // The list that counts, lookups and key lists go by.
    FixedList<CostumeParam, COSTUME_CAPACITY> liveCostumes;
    FixedList<WeaponParam, WEAPON_PARAM_CAPACITY> weapons;
    FixedList<BodyParam, BODY_CAPACITY> bodies;
    FixedList<AccessoryParam, ACCESSORY_PARAM_CAPACITY> accessories;
};
EquipTables s_equip;

// One character of "CHARA_PARAM", checked at load.
struct CharaBlock {
    CharaParamKey key;
    // Counted from the start of the file, not of the block, so RowAt and StepAt need no block
    // position.
    size_t uStepsOffset;  // file offsets
    size_t uRowsOffset;
    s32 iRowCount;
};
struct CharaParamTable {
    ByteView file;
    CharaBlock aBlocks[CHARA_PARAM_CAPACITY];
    s32 iCount;
};
CharaParamTable s_chara;

// The records of an "EQUIP_PARAM" part, or false when they do not fit.
template <class Record>
bool PartRecords(const void* pData, size_t uSize, ByteView* pRecords, u32* puCount)
{
    const ByteView part(pData, uSize);
    u32 uCount = 0;
    u32 uOffset = 0;
    // A part starts with a u32 record count and a u32 offset of the records, counted from the
    // start of the part.
    if (pData == nullptr || !part.Read(0, &uCount) || !part.Read(4, &uOffset)) {
        return false;
    }
    // With 16-byte records, a count of 3 and an offset of 8 need a part of at least 56 bytes.
    if (!part.HasArray(uOffset, uCount, sizeof(Record))) {
        return false;
    }
    *pRecords = part.Sub(uOffset, static_cast<size_t>(uCount) * sizeof(Record));
    *puCount = uCount;
    return true;
}

template <class Record, s32 N>
bool LoadPart(const void* pData, size_t uSize, FixedList<Record, N>* pList, bool bAppend)
{
    ByteView records;
    u32 uCount = 0;
    if (!PartRecords<Record>(pData, uSize, &records, &uCount)) {
        return false;
    }
    // Cleared after the part has passed its check, so a damaged part leaves the earlier records in
    // place.
    if (!bAppend) {
        pList->Clear();
    }
    for (u32 i = 0; i < uCount; ++i) {
        Record record{};
        records.Read(static_cast<size_t>(i) * sizeof(Record), &record);
        // Records beyond the list's capacity are dropped, and the load still counts as a success.
        if (!pList->Append(record)) {
            break;
        }
    }
    return true;
}

// The pointer refers to the static table, whose blocks are overwritten by the next successful
// load.
const CharaBlock* FindBlock(u32 uCharaKey)
{
    for (s32 i = 0; i < s_chara.iCount; ++i) {
        if (s_chara.aBlocks[i].key.uCharaKey == uCharaKey) {
            return &s_chara.aBlocks[i];
        }
    }
    return nullptr;
}

// Checks one block at a file offset and fills *pBlock.
bool ReadBlock(const ByteView& file, u32 uBlockOffset, CharaBlock* pBlock)
{
    // Three offsets from the block's start (key, skill steps, level rows), then the number of
    // rows. A block at 256 whose first word is 16 has its key at 272.
    u32 auWords[4];
    if (!file.Read(uBlockOffset, &auWords)) {
        return false;
    }
    // Widened before adding, so that with a 64-bit size_t a large offset cannot wrap round to a
    // small one and pass the check.
    const size_t uKeyOffset = static_cast<size_t>(uBlockOffset) + auWords[0];
    const size_t uStepsOffset = static_cast<size_t>(uBlockOffset) + auWords[1];
    const size_t uRowsOffset = static_cast<size_t>(uBlockOffset) + auWords[2];
    const u32 uRowCount = auWords[3];
    // Checking whole arrays here lets RowAt and StepAt read later without testing the result. The
    // row count must also fit the s32 it is stored in.
    if (!file.Read(uKeyOffset, &pBlock->key) || !file.HasArray(uStepsOffset, SKILL_STEP_COUNT, sizeof(SkillStep)) ||
        uRowCount > static_cast<u32>(INT32_MAX) || !file.HasArray(uRowsOffset, uRowCount, sizeof(LevelRow))) {
        return false;
    }
    pBlock->uStepsOffset = uStepsOffset;
    pBlock->uRowsOffset = uRowsOffset;
    pBlock->iRowCount = static_cast<s32>(uRowCount);
    return true;
}

// Used for a character that is not in the table or has no rows.
LevelRow DefaultLevelRow()
{
    return LevelRow{0, 1, {1000, 100, 100, 100, 100}, 0, 0};
}

// iRow must be within 0..iRowCount - 1; the range is not tested here. The row is copied out of the
// file.
LevelRow RowAt(const CharaBlock& block, s32 iRow)
{
    LevelRow row{};
    s_chara.file.Read(block.uRowsOffset + static_cast<size_t>(iRow) * sizeof(LevelRow), &row);
    return row;
}

SkillStep StepAt(const CharaBlock& block, s32 iStep)
{
    SkillStep step{};
    s_chara.file.Read(block.uStepsOffset + static_cast<size_t>(iStep) * sizeof(SkillStep), &step);
    return step;
}

// Writes matching keys in list order up to the capacity: five matches with room for three give a
// count of 3. With nothing written the count is still 1, and the one entry is key 0 if there is
// room for it, so a caller has an entry to show. A null puKeys therefore yields 1, not the number
// of matches.
template <class Record, s32 N, class KeyOf>
void ListKeys(const FixedList<Record, N>& list, u32 uCharaKey, bool bAll, KeyOf keyOf, u32* puKeys,
              s32 iCapacity, s32* piCount)
{
    s32 iCount = 0;
    for (s32 i = 0; i < list.iCount; ++i) {
        const Record& record = list.aRecords[i];
        if ((bAll || record.uCharaKey == uCharaKey) && puKeys && iCount < iCapacity) {
            puKeys[iCount++] = keyOf(record);
        }
    }
    if (iCount == 0) {
        if (puKeys && iCapacity > 0) {
            puKeys[0] = 0;
        }
        iCount = 1;
    }
    if (piCount) {
        *piCount = iCount;
    }
}

template <class Record, s32 N, class KeyOf>
u32 FirstKeyOf(const FixedList<Record, N>& list, u32 uCharaKey, KeyOf keyOf)
{
    for (s32 i = 0; i < list.iCount; ++i) {
        if (list.aRecords[i].uCharaKey == uCharaKey) {
            return keyOf(list.aRecords[i]);
        }
    }
    return 0;
}

// The first match wins. Content costumes are appended behind the loaded ones, so a loaded costume
// hides a content costume with the same key.
template <class Record, s32 N, class KeyOf>
const Record* FindRecord(const FixedList<Record, N>& list, u32 uKey, KeyOf keyOf)
{
    for (s32 i = 0; i < list.iCount; ++i) {
        if (keyOf(list.aRecords[i]) == uKey) {
            return &list.aRecords[i];
        }
    }
    return nullptr;
}

u32 CostumeKey(const CostumeParam& r)
{
    return r.uCostumeKey;
}
u32 WeaponKey(const WeaponParam& r)
{
    return r.uWeaponKey;
}
u32 BodyKey(const BodyParam& r)
{
    return r.uBodyKey;
}

}  // namespace

bool LoadCostumeTable(const void* pData, size_t uSize)
{
    if (!LoadPart(pData, uSize, &s_equip.baseCostumes, false)) {
        return false;
    }
    // Starts the live list afresh, which drops earlier removals; content costumes added before
    // this load are gone from both lists.
    s_equip.liveCostumes = s_equip.baseCostumes;
    return true;
}

bool LoadWeaponTable(const void* pData, size_t uSize)
{
    return LoadPart(pData, uSize, &s_equip.weapons, false);
}

bool LoadBodyTable(const void* pData, size_t uSize)
{
    return LoadPart(pData, uSize, &s_equip.bodies, false);
}

bool LoadAccessoryTable(const void* pData, size_t uSize)
{
    return LoadPart(pData, uSize, &s_equip.accessories, false);
}

bool LoadCharaParamTable(const void* pData, size_t uSize)
{
    const ByteView file(pData, uSize);
    u32 uCount = 0;
    u32 uArrayOffset = 0;
    if (pData == nullptr || !file.Read(0, &uCount) || !file.Read(4, &uArrayOffset)) {
        return false;
    }
    // A longer table is cut to its first CHARA_PARAM_CAPACITY characters; blocks beyond those are
    // not checked.
    if (uCount > static_cast<u32>(CHARA_PARAM_CAPACITY)) {
        uCount = CHARA_PARAM_CAPACITY;
    }
    if (!file.HasArray(uArrayOffset, uCount, sizeof(u32))) {
        return false;
    }
    // Blocks are gathered in a local array and taken over once every one has passed, so a single
    // bad block refuses the file and keeps the earlier table.
    CharaBlock aBlocks[CHARA_PARAM_CAPACITY] = {};
    for (u32 i = 0; i < uCount; ++i) {
        u32 uBlockOffset = 0;
        // Each entry is a block's offset from the start of the file.
        file.Read(uArrayOffset + static_cast<size_t>(i) * sizeof(u32), &uBlockOffset);
        if (!ReadBlock(file, uBlockOffset, &aBlocks[i])) {
            return false;
        }
    }
    s_chara.file = file;
    std::memcpy(s_chara.aBlocks, aBlocks, sizeof(aBlocks));
    s_chara.iCount = static_cast<s32>(uCount);
    return true;
}

void ClearEquipTables()
{
    s_equip.baseCostumes.Clear();
    s_equip.liveCostumes.Clear();
    s_equip.weapons.Clear();
    s_equip.bodies.Clear();
    s_equip.accessories.Clear();
    // Dropping the view together with the count keeps later lookups away from the file's bytes;
    // this belongs before those bytes are given up.
    s_chara.file = ByteView();
    s_chara.iCount = 0;
}

bool AppendContentCostumes(const void* pData, size_t uSize)
{
    ByteView records;
    u32 uCount = 0;
    if (!PartRecords<CostumeParam>(pData, uSize, &records, &uCount)) {
        return false;
    }
    for (u32 i = 0; i < uCount; ++i) {
        CostumeParam record{};
        records.Read(static_cast<size_t>(i) * sizeof(CostumeParam), &record);
        // Added to both lists, so that RestoreCostumeList keeps the content's costumes. A full
        // list drops the record without changing the result.
        s_equip.baseCostumes.Append(record);
        s_equip.liveCostumes.Append(record);
    }
    return true;
}

void RemoveCostume(u32 uKey)
{
    auto& live = s_equip.liveCostumes;
    for (s32 i = 0; i < live.iCount; ++i) {
        if (live.aRecords[i].uCostumeKey == uKey) {
            // Closing the gap keeps the order, which decides what GetFirstCostumeOf returns.
            // Removing index 1 of five moves 2..4 to 1..3 and leaves four.
            for (s32 j = i + 1; j < live.iCount; ++j) {
                live.aRecords[j - 1] = live.aRecords[j];
            }
            --live.iCount;
            return;
        }
    }
}

void RestoreCostumeList()
{
    // Brings back every costume that RemoveCostume took out since the last load or restore.
    s_equip.liveCostumes = s_equip.baseCostumes;
}

s32 GetCostumeCount()
{
    return s_equip.liveCostumes.iCount;
}

s32 GetWeaponParamCount()
{
    return s_equip.weapons.iCount;
}

s32 GetBodyCount()
{
    return s_equip.bodies.iCount;
}

s32 GetAccessoryParamCount()
{
    return s_equip.accessories.iCount;
}

CostumeParam FindCostumeParam(u32 uKey)
{
    const CostumeParam* pRecord = FindRecord(s_equip.liveCostumes, uKey, CostumeKey);
    // An unknown key gives a record with key 0 and a last field of 100, so callers can tell it by
    // the key.
    return pRecord ? *pRecord : CostumeParam{0, 0, 0, 100};
}

WeaponParam FindWeaponParam(u32 uKey)
{
    const WeaponParam* pRecord = FindRecord(s_equip.weapons, uKey, WeaponKey);
    return pRecord ? *pRecord : WeaponParam{};
}

BodyParam FindBodyParam(u32 uKey)
{
    const BodyParam* pRecord = FindRecord(s_equip.bodies, uKey, BodyKey);
    return pRecord ? *pRecord : BodyParam{};
}

AccessoryParam FindAccessoryParam(u32 uKey)
{
    const auto& list = s_equip.accessories;
    for (s32 i = 0; i < list.iCount; ++i) {
        if (list.aRecords[i].uAccessoryKey == uKey) {
            return list.aRecords[i];
        }
    }
    return AccessoryParam{};
}

void ListCostumesOf(u32 uCharaKey, u32* puKeys, s32 iCapacity, s32* piCount)
{
    ListKeys(s_equip.liveCostumes, uCharaKey, false, CostumeKey, puKeys, iCapacity, piCount);
}

void ListWeaponsOf(u32 uCharaKey, u32* puKeys, s32 iCapacity, s32* piCount)
{
    ListKeys(s_equip.weapons, uCharaKey, false, WeaponKey, puKeys, iCapacity, piCount);
}

void ListBodiesOf(u32 uCharaKey, u32* puKeys, s32 iCapacity, s32* piCount)
{
    ListKeys(s_equip.bodies, uCharaKey, false, BodyKey, puKeys, iCapacity, piCount);
}

// Not filtered by character; an empty result follows the same rule as ListKeys, one entry with key
// 0.
void ListAccessories(u32* puKeys, s32 iCapacity, s32* piCount)
{
    s32 iCount = 0;
    const auto& list = s_equip.accessories;
    for (s32 i = 0; i < list.iCount && puKeys && iCount < iCapacity; ++i) {
        puKeys[iCount++] = list.aRecords[i].uAccessoryKey;
    }
    if (iCount == 0) {
        if (puKeys && iCapacity > 0) {
            puKeys[0] = 0;
        }
        iCount = 1;
    }
    if (piCount) {
        *piCount = iCount;
    }
}

u32 GetFirstCostumeOf(u32 uCharaKey)
{
    return FirstKeyOf(s_equip.liveCostumes, uCharaKey, CostumeKey);
}

u32 GetFirstWeaponOf(u32 uCharaKey)
{
    return FirstKeyOf(s_equip.weapons, uCharaKey, WeaponKey);
}

u32 GetFirstBodyOf(u32 uCharaKey)
{
    return FirstKeyOf(s_equip.bodies, uCharaKey, BodyKey);
}

CharaParamKey FindCharaParamKey(u32 uCharaKey)
{
    const CharaBlock* pBlock = FindBlock(uCharaKey);
    // Unknown characters get these fixed values, so a caller that must tell them apart has to look
    // at the key.
    return pBlock ? pBlock->key : CharaParamKey{0, 70, 30.0f, 3277000};
}

LevelRow FindLevelRow(u32 uCharaKey, s32 iLevel)
{
    const CharaBlock* pBlock = FindBlock(uCharaKey);
    if (pBlock == nullptr || pBlock->iRowCount < 1) {
        return DefaultLevelRow();
    }
    for (s32 i = 0; i < pBlock->iRowCount; ++i) {
        const LevelRow row = RowAt(*pBlock, i);
        if (row.iLevel == iLevel) {
            return row;
        }
    }
    // A level without a row of its own gets the first row: with rows for levels 1 to 50, asking
    // for 60 returns the row at index 0.
    return RowAt(*pBlock, 0);
}

s32 GetExpToNextLevel(u32 uCharaKey, s32 iLevel)
{
    // The character is tested here because FindLevelRow would answer an unknown one with the
    // default row, which could not be told from real data.
    if (iLevel >= MAX_LEVEL || FindBlock(uCharaKey) == nullptr) {
        return 0;
    }
    return FindLevelRow(uCharaKey, iLevel).iExpToNext;
}

s32 GetSkillStepValue(u32 uCharaKey, s32 iStep)
{
    const CharaBlock* pBlock = FindBlock(uCharaKey);
    if (pBlock == nullptr || iStep < 0 || iStep >= SKILL_STEP_COUNT) {
        return 0;
    }
    return StepAt(*pBlock, iStep).iValue;
}

// A skill's cost is the value of the step with the same index, so a skill out of range costs 0.
s32 GetSkillSpCost(u32 uCharaKey, s32 iSkill) { return GetSkillStepValue(uCharaKey, iSkill); }

const f32* GetStatMultipliers() { return nullptr; }

// Gives the indexes of the steps whose level has been reached, in rising order: levels 1, 5 and 10
// at iLevel 5 give 0 and 1. There is no capacity argument, so piIndexes needs room for
// SKILL_STEP_COUNT entries; null just counts. An unknown character gives 0.
void ListSkillStepsAt(u32 uCharaKey, s32 iLevel, s32* piIndexes, s32* piCount)
{
    s32 iCount = 0;
    const CharaBlock* pBlock = FindBlock(uCharaKey);
    for (s32 i = 0; pBlock && i < SKILL_STEP_COUNT; ++i) {
        if (StepAt(*pBlock, i).iLevel <= iLevel) {
            if (piIndexes) {
                piIndexes[iCount] = i;
            }
            ++iCount;
        }
    }
    if (piCount) {
        *piCount = iCount;
    }
}
