/*
 * Feeds byte images made by the table writers to the equipment and character parameter loaders,
 * then reads the result back through the lookup functions. The loaded tables are shared by all
 * callers and outlive a test, so both fixtures clear them before and after each one. The tests
 * cover what a lookup gives for a missing key, what happens to records beyond a table's capacity,
 * and how costumes leave and return to the live list. Damaged images must be refused with the
 * previously loaded table still in place, which is why those tests load a good sample first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "data/equip_param.h"
#include "data/gamedata/name_key.h"
#include "system/name_hash.h"
#include "tools/equip_param_writer.h"

namespace {

// Overwrites four bytes in place, in the host's byte order. The vector does not grow, so uOffset +
// 4 must lie within it.
void PutU32(std::vector<u8>* pBytes, size_t uOffset, u32 uValue)
{
    std::memcpy(pBytes->data() + uOffset, &uValue, 4);
}

// Runs one of the per-character list functions with room for 8 keys and returns the keys it
// reported. The count ends the copied range, so it has to come back as 0 to 8.
std::vector<u32> ListOf(void (*pfnList)(u32, u32*, s32, s32*), u32 uChara)
{
    u32 auKeys[8] = {};
    s32 iCount = -1;
    pfnList(uChara, auKeys, 8, &iCount);
    return std::vector<u32>(auKeys, auKeys + iCount);
}

// The images are kept as members so that a test can load the same bytes a second time, as the live
// costume list test does with m_costumes.
class EquipTables : public testing::Test {
protected:
    void SetUp() override { ClearEquipTables(); }
    void TearDown() override { ClearEquipTables(); }

    // n00 has two costumes and weapons, g00 one of each; n01 one costume.
    void LoadSample()
    {
        m_costumes = WriteCostumeTable({
            {H("n00c0"), H("n00"), H("parts_a"), 120},
            {H("n00c1"), H("n00"), H("parts_b"), 90},
            {H("g00c0"), H("g00"), H("parts_g"), 100},
            {H("n01c0"), H("n01"), H("parts_c"), 110},
        });
        m_weapons = WriteWeaponTable({
            {H("n00w0"), H("n00"), H("mdl_w0"), {10, 20, 30, 40, 50}},
            {H("n00w1"), H("n00"), H("mdl_w1"), {-5, 0, 0, 0, 7}},
            {H("g00w0"), H("g00"), H("mdl_gw"), {1, 1, 1, 1, 1}},
        });
        m_bodies = WriteBodyTable({{H("n00b0"), H("n00"), H("mdl_b0")}, {H("n00b1"), H("n00"), H("mdl_b1")}});
        m_accessories = WriteAccessoryTable({
            {H("ACCE000"), {1, 2, 3, 4, 5}, 0},
            {H("ACCE009"), {0, 0, 0, 0, 0}, 1},
        });
        // A failed ASSERT returns from this helper only; the test that called it carries on.
        ASSERT_TRUE(LoadCostumeTable(m_costumes.data(), m_costumes.size()));
        ASSERT_TRUE(LoadWeaponTable(m_weapons.data(), m_weapons.size()));
        ASSERT_TRUE(LoadBodyTable(m_bodies.data(), m_bodies.size()));
        ASSERT_TRUE(LoadAccessoryTable(m_accessories.data(), m_accessories.size()));
    }

    std::vector<u8> m_costumes, m_weapons, m_bodies, m_accessories;
};

}  // namespace

TEST_F(EquipTables, LookupsListsAndDefaults)
{
    LoadSample();
    EXPECT_EQ(GetCostumeCount(), 4);
    EXPECT_EQ(GetWeaponParamCount(), 3);
    EXPECT_EQ(GetBodyCount(), 2);
    EXPECT_EQ(GetAccessoryParamCount(), 2);

    EXPECT_EQ(FindCostumeParam(H("n00c1")).uPartsKey, H("parts_b"));
    EXPECT_EQ(FindCostumeParam(H("n00c1")).iValue, 90);
    EXPECT_EQ(FindWeaponParam(H("n00w1")).aiBonus[4], 7);
    EXPECT_EQ(FindBodyParam(H("n00b1")).uModelKey, H("mdl_b1"));
    EXPECT_EQ(FindAccessoryParam(H("ACCE009")).iEffectKind, 1);

    // A miss yields a default record instead of an error. Its keys are 0, and a costume's value is
    // 100 where the weapon bonus and the accessory effect kind are 0.
    const CostumeParam costume = FindCostumeParam(H("none"));
    EXPECT_EQ(costume.uCostumeKey, 0u);
    EXPECT_EQ(costume.uPartsKey, 0u);
    EXPECT_EQ(costume.iValue, 100);
    EXPECT_EQ(FindWeaponParam(H("none")).aiBonus[0], 0);
    EXPECT_EQ(FindWeaponParam(H("none")).uModelKey, 0u);
    EXPECT_EQ(FindBodyParam(H("none")).uModelKey, 0u);
    EXPECT_EQ(FindAccessoryParam(H("none")).iEffectKind, 0);

    // Keys come out in table order, which the GetFirst functions checked below agree with.
    EXPECT_EQ(ListOf(ListCostumesOf, H("n00")), (std::vector<u32>{H("n00c0"), H("n00c1")}));
    EXPECT_EQ(ListOf(ListWeaponsOf, H("g00")), (std::vector<u32>{H("g00w0")}));
    EXPECT_EQ(ListOf(ListBodiesOf, H("n00")), (std::vector<u32>{H("n00b0"), H("n00b1")}));
    // No match: one entry 0.
    EXPECT_EQ(ListOf(ListWeaponsOf, H("n05")), (std::vector<u32>{0}));
    // The match is on the exact character key: g00 has no body records and does not borrow those
    // of n00.
    EXPECT_EQ(ListOf(ListBodiesOf, H("g00")), (std::vector<u32>{0}));

    u32 auKeys[4] = {};
    s32 iCount = 0;
    ListAccessories(auKeys, 4, &iCount);
    EXPECT_EQ(iCount, 2);
    EXPECT_EQ(auKeys[1], H("ACCE009"));
    // The list stops at the room given.
    ListCostumesOf(H("n00"), auKeys, 1, &iCount);
    // Two costumes match, but the count tells how many keys were written, not how many exist.
    EXPECT_EQ(iCount, 1);
    EXPECT_EQ(auKeys[0], H("n00c0"));

    EXPECT_EQ(GetFirstCostumeOf(H("n00")), H("n00c0"));
    EXPECT_EQ(GetFirstWeaponOf(H("n00")), H("n00w0"));
    EXPECT_EQ(GetFirstBodyOf(H("n00")), H("n00b0"));
    // Having no body gives key 0, the same value the list functions put in their single entry when
    // nothing matches.
    EXPECT_EQ(GetFirstBodyOf(H("n01")), 0u);

    // Records placed after a gap are found through the offset.
    const std::vector<u8> gapped = WriteBodyTable({{H("b"), H("n02"), H("m")}}, 40);
    ASSERT_TRUE(LoadBodyTable(gapped.data(), gapped.size()));
    EXPECT_EQ(GetBodyCount(), 1);
    EXPECT_EQ(FindBodyParam(H("b")).uModelKey, H("m"));
    EXPECT_EQ(FindBodyParam(H("n00b0")).uModelKey, 0u) << "a load replaces the table";
}

TEST_F(EquipTables, DamagedPartsAreRefusedAndKeepTheTable)
{
    LoadSample();
    struct Part {
        const char* pszName;
        bool (*pfnLoad)(const void*, size_t);
        std::vector<u8> good;
        s32 (*pfnCount)();
        s32 iLoaded;  // the sample's count, which a refused part keeps
    };
    // Each good image holds two records, so a count of 3 already claims more than the bytes
    // contain. A costume image taken by mistake would show as a count of 2 after a load, or 6
    // after an append, instead of 4.
    const Part parts[] = {
        {"costumes", LoadCostumeTable, WriteCostumeTable({{1, 2, 3, 4}, {5, 6, 7, 8}}), GetCostumeCount, 4},
        {"content costumes", AppendContentCostumes, WriteCostumeTable({{1, 2, 3, 4}, {5, 6, 7, 8}}), GetCostumeCount, 4},
        {"weapons", LoadWeaponTable, WriteWeaponTable({{1, 2, 3, {}}, {4, 5, 6, {}}}), GetWeaponParamCount, 3},
        {"bodies", LoadBodyTable, WriteBodyTable({{1, 2, 3}, {4, 5, 6}}), GetBodyCount, 2},
        {"accessories", LoadAccessoryTable, WriteAccessoryTable({{1, {}, 0}, {2, {}, 0}}), GetAccessoryParamCount, 2},
    };
    struct Damage {
        const char* pszWhat;
        std::function<void(std::vector<u8>*)> apply;
    };
    // The head holds the record count at byte 0 and the offset of the records at byte 4. The
    // wrapping cases defeat a check done in 32 bits: 0xFFFFFFF8 + 8 becomes 0, and with 32-byte
    // records 0x08000001 x 32 = 0x100000020 becomes 32, the size of a single record.
    const Damage damages[] = {
        {"head cut short", [](std::vector<u8>* p) { p->resize(7); }},
        {"last record one byte short", [](std::vector<u8>* p) { p->pop_back(); }},
        {"count larger than the bytes", [](std::vector<u8>* p) { PutU32(p, 0, 3); }},
        {"offset past the end", [](std::vector<u8>* p) { PutU32(p, 4, 200); }},
        {"offset that wraps", [](std::vector<u8>* p) { PutU32(p, 4, 0xFFFFFFF8u); }},
        {"count whose size wraps", [](std::vector<u8>* p) { PutU32(p, 0, 0x08000001u); }},
        {"count of all ones", [](std::vector<u8>* p) { PutU32(p, 0, 0xFFFFFFFFu); }},
    };
    for (const Part& part : parts) {
        for (const Damage& damage : damages) {
            // Each damage works on a fresh copy, so a refusal is due to that one change and not to
            // an earlier one.
            std::vector<u8> bytes = part.good;
            damage.apply(&bytes);
            EXPECT_FALSE(part.pfnLoad(bytes.data(), bytes.size())) << part.pszName << ": " << damage.pszWhat;
            EXPECT_EQ(part.pfnCount(), part.iLoaded) << part.pszName << ": " << damage.pszWhat;
        }
        // The size is plausible here, so the null pointer itself has to cause the refusal.
        EXPECT_FALSE(part.pfnLoad(nullptr, 64)) << part.pszName;
        EXPECT_EQ(part.pfnCount(), part.iLoaded) << part.pszName;
    }
    // Equal counts could hide overwritten records, so a value from the sample is read back as
    // well.
    EXPECT_EQ(FindWeaponParam(H("n00w1")).aiBonus[4], 7);
    EXPECT_EQ(FindCostumeParam(H("n00c1")).iValue, 90);

    // A part with no records is a valid, empty table.
    const std::vector<u8> empty = WriteWeaponTable({});
    // Unlike a refused part, this one replaces the table: the sample's three weapons are gone.
    EXPECT_TRUE(LoadWeaponTable(empty.data(), empty.size()));
    EXPECT_EQ(GetWeaponParamCount(), 0);
}

TEST_F(EquipTables, PartsLongerThanTheirCapacityKeepTheFirstRecords)
{
    std::vector<CostumeParam> costumes;
    for (u32 i = 0; i < COSTUME_CAPACITY + 5; ++i) {
        // Keys start at 1 because 0 is what a missing costume reports. Key COSTUME_CAPACITY is
        // thus the last record kept, and COSTUME_CAPACITY + 1 the first one dropped.
        costumes.push_back({i + 1, H("n00"), 0, 100});
    }
    const std::vector<u8> bytes = WriteCostumeTable(costumes);
    ASSERT_TRUE(LoadCostumeTable(bytes.data(), bytes.size()));
    EXPECT_EQ(GetCostumeCount(), COSTUME_CAPACITY);
    EXPECT_EQ(FindCostumeParam(COSTUME_CAPACITY).uCostumeKey, static_cast<u32>(COSTUME_CAPACITY));
    EXPECT_EQ(FindCostumeParam(COSTUME_CAPACITY + 1).uCostumeKey, 0u);

    // Content costumes past the capacity are dropped.
    const std::vector<u8> extra = WriteCostumeTable({{H("dlc"), H("n00"), 0, 1}});
    // The append reports success although its only record finds no room; the return value speaks
    // for the image, not for the number of costumes added.
    EXPECT_TRUE(AppendContentCostumes(extra.data(), extra.size()));
    EXPECT_EQ(GetCostumeCount(), COSTUME_CAPACITY);
    EXPECT_EQ(FindCostumeParam(H("dlc")).uCostumeKey, 0u);

    // The records are identical because only the count is checked.
    std::vector<WeaponParam> weapons(WEAPON_PARAM_CAPACITY + 1, WeaponParam{1, 2, 3, {}});
    const std::vector<u8> wbytes = WriteWeaponTable(weapons);
    ASSERT_TRUE(LoadWeaponTable(wbytes.data(), wbytes.size()));
    EXPECT_EQ(GetWeaponParamCount(), WEAPON_PARAM_CAPACITY);
}

// Removal shortens the live list only. The full list behind it keeps the loaded and appended
// costumes, and RestoreCostumeList brings the live list back from it.
TEST_F(EquipTables, LiveCostumeListShortensAndRestores)
{
    LoadSample();
    const std::vector<u8> content = WriteCostumeTable({
        {H("dlc_n00ec3"), H("n00"), H("parts_d"), 130},
        {H("dlc_n01ec3"), H("n01"), H("parts_e"), 140},
    });
    ASSERT_TRUE(AppendContentCostumes(content.data(), content.size()));
    EXPECT_EQ(GetCostumeCount(), 6);
    EXPECT_EQ(ListOf(ListCostumesOf, H("n00")), (std::vector<u32>{H("n00c0"), H("n00c1"), H("dlc_n00ec3")}));

    // The costumes behind the removed one keep their order, so the content costume now directly
    // follows n00c0.
    RemoveCostume(H("n00c1"));
    EXPECT_EQ(GetCostumeCount(), 5);
    EXPECT_EQ(ListOf(ListCostumesOf, H("n00")), (std::vector<u32>{H("n00c0"), H("dlc_n00ec3")}));
    EXPECT_EQ(FindCostumeParam(H("n00c1")).iValue, 100) << "a removed costume reads as the default";

    // Removing a key that is not listed changes nothing.
    RemoveCostume(H("absent"));
    EXPECT_EQ(GetCostumeCount(), 5);

    RemoveCostume(H("dlc_n00ec3"));
    RemoveCostume(H("dlc_n01ec3"));
    EXPECT_EQ(ListOf(ListCostumesOf, H("n01")), (std::vector<u32>{H("n01c0")}));

    // The 4 loaded and 2 appended costumes return in their first order and with their values.
    RestoreCostumeList();
    EXPECT_EQ(GetCostumeCount(), 6);
    EXPECT_EQ(ListOf(ListCostumesOf, H("n00")), (std::vector<u32>{H("n00c0"), H("n00c1"), H("dlc_n00ec3")}));
    EXPECT_EQ(FindCostumeParam(H("dlc_n01ec3")).iValue, 140);

    // A fresh load replaces both lists.
    ASSERT_TRUE(LoadCostumeTable(m_costumes.data(), m_costumes.size()));
    // Restoring now gives 4, not 6: the load also dropped the content costumes from the full list,
    // so they would have to be appended again.
    RestoreCostumeList();
    EXPECT_EQ(GetCostumeCount(), 4);
}

namespace {

// Only base stat 0 varies between the sample rows, so that one figure tells which row a lookup
// returned.
LevelRow RowOfBase0(s32 iExp, s16 iLevel, s16 iBase0, s16 iExtra)
{
    return LevelRow{iExp, iLevel, {iBase0, 200, 300, 400, 500}, iExtra, 0};
}

// Three shapes of block: n00 has steps and rows with a gap between levels 2 and 98, g00 has a
// single row that is not level 1, and n05 has a key record but no rows. Each step pairs a level
// with a value.
std::vector<CharaParamDesc> SampleCharas()
{
    CharaParamDesc n00;
    n00.key = {H("n00"), 55, 12.5f, 9};
    n00.aSteps[0] = {1, 11};
    n00.aSteps[1] = {10, 22};
    n00.aSteps[2] = {30, 33};
    n00.aSteps[3] = {99, 44};
    n00.rows = {RowOfBase0(100, 1, 1500, 0), RowOfBase0(250, 2, 1600, 3), RowOfBase0(900, 98, 9000, 5),
                RowOfBase0(0, 99, 9100, 6)};
    CharaParamDesc g00;
    g00.key = {H("g00"), 1, 40.0f, 2};
    g00.rows = {RowOfBase0(70, 5, 2000, 1)};
    CharaParamDesc empty;
    empty.key = {H("n05"), 0, 1.0f, 0};
    return {n00, g00, empty};
}

class CharaParam : public testing::Test {
protected:
    void SetUp() override
    {
        ClearEquipTables();
        // The writer also reports where it placed the blocks and the offset array, which the
        // damage test needs to aim at single fields.
        m_file = WriteCharaParam(SampleCharas(), &m_layout);
        ASSERT_TRUE(LoadCharaParamTable(m_file.data(), m_file.size()));
    }
    void TearDown() override { ClearEquipTables(); }

    std::vector<u8> m_file;
    CharaParamLayout m_layout;
};

}  // namespace

TEST_F(CharaParam, KeyRecordsRowsAndSteps)
{
    EXPECT_EQ(FindCharaParamKey(H("g00")).fValue, 40.0f);
    const CharaParamKey none = FindCharaParamKey(H("n09"));
    EXPECT_EQ(none.uCharaKey, 0u);
    EXPECT_EQ(none.iWord1, 70);
    EXPECT_EQ(none.fValue, 30.0f);
    EXPECT_EQ(none.iWord3, 3277000);

    EXPECT_EQ(FindLevelRow(H("n00"), 2).aiBaseStat[0], 1600);
    EXPECT_EQ(FindLevelRow(H("n00"), 50).iLevel, 1) << "no row of the level: the first row";
    // The default row says level 1 whatever level was asked for, so iLevel does not confirm the
    // request.
    const LevelRow def = FindLevelRow(H("n09"), 2);
    EXPECT_EQ(def.iExpToNext, 0);
    EXPECT_EQ(def.iLevel, 1);
    EXPECT_EQ(def.aiBaseStat[0], 1000);
    EXPECT_EQ(def.aiBaseStat[4], 100);
    EXPECT_EQ(def.iExtra, 0);
    EXPECT_EQ(FindLevelRow(H("n05"), 1).aiBaseStat[0], 1000) << "a block without rows gives the default row";

    EXPECT_EQ(GetExpToNextLevel(H("n00"), 98), 900);
    EXPECT_EQ(GetExpToNextLevel(H("n00"), 99), 0);
    // Level 120 has no row, and falling back to the first row would give 100. The result is 0
    // because level 99 and above have nothing left to gain.
    EXPECT_EQ(GetExpToNextLevel(H("n00"), 120), 0);
    EXPECT_EQ(GetExpToNextLevel(H("n09"), 1), 0);

    EXPECT_EQ(GetSkillStepValue(H("n00"), 2), 33);
    // Valid step indexes are 0 to 3; one outside them gives 0, as does an absent character.
    EXPECT_EQ(GetSkillStepValue(H("n00"), 4), 0);
    EXPECT_EQ(GetSkillStepValue(H("n00"), -1), 0);
    EXPECT_EQ(GetSkillStepValue(H("n09"), 0), 0);

    s32 aiIndexes[SKILL_STEP_COUNT] = {};
    s32 iCount = -1;
    // Lists the steps whose level has been reached, the exact level included: at level 10 the
    // steps of levels 1 and 10 qualify, which are indexes 0 and 1.
    ListSkillStepsAt(H("n00"), 10, aiIndexes, &iCount);
    ASSERT_EQ(iCount, 2);
    EXPECT_EQ(aiIndexes[1], 1);
    ListSkillStepsAt(H("n00"), 99, aiIndexes, &iCount);
    EXPECT_EQ(iCount, 4);
    ListSkillStepsAt(H("n09"), 99, aiIndexes, &iCount);
    EXPECT_EQ(iCount, 0);
}

TEST_F(CharaParam, DamagedFilesAreRefusedAndKeepTheTable)
{
    // Most cases damage the second block, g00's. The first block is still good by then, so a
    // loader that stored blocks while checking them would already have changed the table.
    const u32 uBlock1 = m_layout.blockOffsets[1];
    struct Case {
        const char* pszWhat;
        std::function<void(std::vector<u8>*)> damage;
    };
    // A block starts with the offsets of its key record, steps and rows, at bytes 0, 4 and 8,
    // followed by the row count at 12. The wrapping count works like this for 20-byte rows:
    // 0xCCCCCCCD x 20 = 0x1000000004, which is only 4 in 32 bits.
    const Case cases[] = {
        {"head cut short", [](std::vector<u8>* p) { p->resize(6); }},
        {"offset array past the end", [](std::vector<u8>* p) { PutU32(p, 4, 0xFFFFFFFEu); }},
        {"block past the end", [&](std::vector<u8>* p) { PutU32(p, m_layout.uOffsetArray + 4, 0x7FFFFFF0u); }},
        {"block cut by the end", [&](std::vector<u8>* p) { PutU32(p, m_layout.uOffsetArray + 4, static_cast<u32>(p->size() - 8)); }},
        {"key record outside", [&](std::vector<u8>* p) { PutU32(p, uBlock1, 0xFFFFFFFFu); }},
        {"steps outside", [&](std::vector<u8>* p) { PutU32(p, uBlock1 + 4, 0x10000u); }},
        {"rows outside", [&](std::vector<u8>* p) { PutU32(p, uBlock1 + 8, 0xFFFFFFF0u); }},
        {"more rows than bytes", [&](std::vector<u8>* p) { PutU32(p, uBlock1 + 12, 100); }},
        {"row count whose size wraps", [&](std::vector<u8>* p) { PutU32(p, uBlock1 + 12, 0xCCCCCCCDu); }},
        {"last block one byte short", [](std::vector<u8>* p) { p->resize(p->size() - 1); }},
    };
    for (const Case& c : cases) {
        // Written from the same input as m_file, so the offsets in m_layout hold for this copy
        // too.
        std::vector<u8> bytes = WriteCharaParam(SampleCharas());
        c.damage(&bytes);
        EXPECT_FALSE(LoadCharaParamTable(bytes.data(), bytes.size())) << c.pszWhat;
        EXPECT_EQ(FindCharaParamKey(H("g00")).fValue, 40.0f) << c.pszWhat;
        EXPECT_EQ(FindLevelRow(H("n00"), 98).iExpToNext, 900) << c.pszWhat;
    }
    EXPECT_FALSE(LoadCharaParamTable(nullptr, 100));
    EXPECT_EQ(FindCharaParamKey(H("g00")).fValue, 40.0f);
}

TEST_F(CharaParam, CharactersPastTwentyAreIgnored)
{
    std::vector<CharaParamDesc> charas;
    for (s32 i = 0; i < CHARA_PARAM_CAPACITY + 2; ++i) {
        CharaParamDesc desc;
        // The value equals the position in the file, so key 1019 must read 19. No entry reaches
        // 30, the value of an absent character, which keeps a dropped entry distinct from a stored
        // one.
        desc.key = {static_cast<u32>(1000 + i), 0, static_cast<f32>(i), 0};
        desc.rows = {RowOfBase0(10, 1, 1000, 0)};
        charas.push_back(desc);
    }
    const std::vector<u8> bytes = WriteCharaParam(charas);
    ASSERT_TRUE(LoadCharaParamTable(bytes.data(), bytes.size()));
    EXPECT_EQ(FindCharaParamKey(1019).fValue, 19.0f);
    EXPECT_EQ(FindCharaParamKey(1020).fValue, 30.0f) << "the 21st character reads as absent";
}
