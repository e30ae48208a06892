/*
 * Pins the item, weapon and skill tables to known rows and counts, then checks the ownership
 * queries that combine those rows with game flags. Items are looked up through the hash of their
 * name and weapons by comparing the text, so a row's stored key, its name and its position are all
 * checked against each other. The first two tests read constant tables and need no set-up. The
 * ItemOwnership tests need flag definitions bound and reset first, because the queries find a
 * row's flag by the row's name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/flag_fixture.h"
#include "data/item_tables.h"
#include "system/name_hash.h"

namespace {

s32 FindItem(const char* pszName)
{
    return FindItemDef(CalcNameHash(pszName));
}

// Compares the text itself rather than the stored key, so the row positions checked below do not
// depend on the hash. Answers -1 when no row has the name.
s32 FindWeapon(const std::string& name)
{
    for (s32 i = 0; i < WEAPON_DEF_COUNT; ++i) {
        if (name == GetWeaponDef(i)->szName) {
            return i;
        }
    }
    return -1;
}

}  // namespace

TEST(ItemTables, ItemRowsAndTheirKinds)
{
    ASSERT_EQ(GetItemCount(), 135);
    std::set<std::string> names;
    s32 iMedalAccessories = 0;
    s32 iStatNamed = 0;
    s32 iStatItems = 0;
    s32 iDefault = 0;
    for (s32 i = 0; i < ITEM_DEF_COUNT; ++i) {
        const ItemDef* pDef = GetItemDef(i);
        // The set swallows repeats, so a duplicated name shows as a size below 135.
        names.insert(pDef->szName);
        EXPECT_EQ(GetItemDefKey(i), CalcNameHash(pDef->szName));
        // This count, iStatItems and iDefault split the rows without overlap: 34 + 68 + 33 = 135.
        // iStatNamed goes by name alone and comes to 70, two more than iStatItems, which fits
        // PARAM_UP_12 and PARAM_UP_19 being default-owned accessories despite their names.
        iMedalAccessories += (pDef->bAccessory && !pDef->bDefaultOwned) ? 1 : 0;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        iStatNamed += std::string(pDef->szName).rfind("PARAM_UP_", 0) == 0 ? 1 : 0;
        iStatItems += (!pDef->bAccessory && !pDef->bDefaultOwned) ? 1 : 0;
        iDefault += pDef->bDefaultOwned ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 135u) << "names are unique";
    EXPECT_EQ(iMedalAccessories, 34);
    EXPECT_EQ(iStatNamed, 70);
    EXPECT_EQ(iStatItems, 68);
    EXPECT_EQ(iDefault, 33);

    // Fixed places of the table's order.
    EXPECT_STREQ(GetItemDef(0)->szName, "ACCE000");
    // A row's position cannot be worked out from the number in its name: the PARAM_UP rows at 12
    // to 14 push ACCE012 to row 15, yet row 113 is ACCE113 again.
    EXPECT_STREQ(GetItemDef(11)->szName, "ACCE011");
    EXPECT_STREQ(GetItemDef(12)->szName, "PARAM_UP_00");
    EXPECT_STREQ(GetItemDef(14)->szName, "PARAM_UP_02");
    EXPECT_STREQ(GetItemDef(15)->szName, "ACCE012");
    EXPECT_STREQ(GetItemDef(113)->szName, "ACCE113");
    EXPECT_STREQ(GetItemDef(134)->szName, "ACCE134");
    EXPECT_EQ(GetItemDef(135), nullptr);
    EXPECT_EQ(GetItemDef(-1), nullptr);

    // The default-owned rows listed here have grade -1, but PARAM_UP_12 and PARAM_UP_19 still
    // carry medal 1, so a medal of -1 is no test for default ownership.
    struct Row {
        const char* pszName;
        s32 iMedal, iGrade;
        u8 bDefault, bAccessory, bContent;
        s32 iStatKind, iStatValue;  // as the stat getters answer
    };
    const Row rows[] = {
        {"ACCE000", -1, -1, 1, 1, 0, -1, -1},        {"ACCE011", 0, 1, 0, 1, 0, -1, -1},
        {"ACCE013", 14, 5, 0, 1, 0, -1, -1},         {"ACCE112", 4, 2, 0, 1, 0, -1, -1},
        {"ACCE120", -1, -1, 1, 1, 1, -1, -1},        {"ACCE133", 26, 3, 0, 1, 0, -1, -1},
        {"PARAM_UP_02", 0, 3, 0, 0, 0, 1, 1000},     {"PARAM_UP_12", 1, -1, 1, 1, 0, -1, -1},
        {"PARAM_UP_19", 1, -1, 1, 1, 0, -1, -1},     {"PARAM_UP_45", 18, 2, 0, 0, 0, 5, 40},
        {"PARAM_UP_54", 27, 3, 0, 0, 0, 0, 1000},    {"PARAM_UP_69", 11, 2, 0, 0, 0, 2, 20},
    };
    for (const Row& r : rows) {
        const s32 i = FindItem(r.pszName);
        // Stops the test on a missing name, since the row pointer is dereferenced right after.
        ASSERT_GE(i, 0) << r.pszName;
        const ItemDef* pDef = GetItemDef(i);
        EXPECT_EQ(pDef->iMedal, r.iMedal) << r.pszName;
        EXPECT_EQ(pDef->iGrade, r.iGrade) << r.pszName;
        EXPECT_EQ(pDef->bDefaultOwned, r.bDefault) << r.pszName;
        EXPECT_EQ(pDef->bAccessory, r.bAccessory) << r.pszName;
        EXPECT_EQ(pDef->bContent, r.bContent) << r.pszName;
        EXPECT_EQ(GetItemStatKind(i), r.iStatKind) << r.pszName;
        EXPECT_EQ(GetItemStatValue(i), r.iStatValue) << r.pszName;
    }
    EXPECT_EQ(FindItem("ACCE014"), -1) << "numbers between the groups do not exist";
    EXPECT_EQ(FindItemDef(0), -1);
}

TEST(ItemTables, WeaponAndSkillRows)
{
    ASSERT_EQ(GetWeaponCount(), 44);
    s32 iAlways = 0;
    for (s32 i = 0; i < WEAPON_DEF_COUNT; ++i) {
        // Adding the field up counts rows only while it holds 0 or 1.
        iAlways += GetWeaponDef(i)->bAlwaysOwned;
        EXPECT_EQ(GetWeaponDefKey(i), CalcNameHash(GetWeaponDef(i)->szName));
    }
    EXPECT_EQ(iAlways, 14);

    struct Row {
        const char* pszName;
        s32 iIndex, iChara, iMedal, iGrade;
        u8 bAlways;
    };
    // Rows run by character: four each for 0 to 3, three each for 4 to 9, one each for 10 to 19.
    // So n03w2 is 3 * 4 + 2 = 14, n05w2 is 16 + 3 + 2 = 21, and the total is 16 + 18 + 10 = 44.
    const Row rows[] = {
        {"n00w0", 0, 0, -1, -1, 0},  {"n00w1", 1, 0, 5, 3, 0},   {"n00w3", 3, 0, -1, -1, 1},
        {"n03w2", 14, 3, 13, 5, 0},  {"n04w0", 16, 4, -1, -1, 0}, {"n05w2", 21, 5, 22, 5, 0},
        {"n09w2", 33, 9, 21, 5, 0},  {"g00w0", 34, 10, -1, -1, 1}, {"g09w0", 43, 19, -1, -1, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FindWeapon(r.pszName), r.iIndex) << r.pszName;
        const WeaponDef* pDef = GetWeaponDef(r.iIndex);
        EXPECT_EQ(pDef->iChara, r.iChara) << r.pszName;
        EXPECT_EQ(pDef->iMedal, r.iMedal) << r.pszName;
        EXPECT_EQ(pDef->iGrade, r.iGrade) << r.pszName;
        EXPECT_EQ(pDef->bAlwaysOwned, r.bAlways) << r.pszName;
    }
    EXPECT_EQ(FindWeapon("n04w3"), -1);

    EXPECT_STREQ(GetSkillDef(0)->szName, "n00_Skill_00");
    // Skill rows are character * 5 + slot: 3 * 5 + 2 = 17 here, and 19 * 5 + 4 = 99 for the last
    // one.
    EXPECT_STREQ(GetSkillDef(17)->szName, "n03_Skill_02");
    EXPECT_STREQ(GetSkillDef(99)->szName, "g09_Skill_04");
    EXPECT_EQ(GetSkillDef(99)->iChara, 19);
    EXPECT_EQ(GetSkillDef(100), nullptr);
}

class ItemOwnership : public FlagTableTest {
protected:
    void SetUp() override
    {
        FlagTableTest::SetUp();
        std::vector<FlagDefDesc> defs;
        for (const char* pszName : {"g03_Skill_02", "n01_Skill_00", "n02w0", "n02w1", "n00w3", "ACCE011", "ACCE120",
                                    "PARAM_UP_45", "PARAM_UP_00", "ACCE000"}) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, pszName});
        }
        // Needs a signed number and a start of -1, because 0 already counts as set for this flag.
        defs.push_back({FLAG_KIND_INT8, FLAG_SCOPE_GAME, "SET_ACCE009", -1});
        Bind(defs);
        ResetGameFlags(false);
    }
};

TEST_F(ItemOwnership, SkillsAndWeaponsFollowTheirFlags)
{
    // Characters 10 to 19 are the "g" names, so character 13 slot 2 reads the flag g03_Skill_02.
    EXPECT_FALSE(IsSkillOwned(13, 2));
    SetFlag("g03_Skill_02", 1);
    EXPECT_TRUE(IsSkillOwned(13, 2));
    EXPECT_FALSE(IsSkillOwned(13, 1));
    SetFlag("n01_Skill_00", 1);
    EXPECT_TRUE(IsSkillOwned(1, 0));
    // Slot 5 would work out to row 1 * 5 + 5 = 10, which belongs to character 2, so the slot has
    // to be range-checked by itself.
    EXPECT_FALSE(IsSkillOwned(1, 5)) << "five skills per character";
    EXPECT_FALSE(IsSkillOwned(20, 0));
    EXPECT_FALSE(IsSkillOwned(-1, 0));

    // n02w1 is the second weapon row of character 2.
    SetFlag("n02w1", 1);
    EXPECT_TRUE(IsWeaponOfCharaOwned(2, 1));
    EXPECT_FALSE(IsWeaponOfCharaOwned(2, 0));
    EXPECT_FALSE(IsWeaponOfCharaOwned(4, 3)) << "characters 4..9 have three weapons";
    EXPECT_TRUE(IsWeaponOwned(FindWeapon("n02w1")));
    EXPECT_FALSE(IsWeaponOwned(FindWeapon("n02w0")));
    // Always owned, whatever the flag says.
    EXPECT_TRUE(IsWeaponOwned(FindWeapon("n00w3")));
    // No flag is bound for this weapon, so the answer comes from its row alone.
    EXPECT_TRUE(IsWeaponOwned(FindWeapon("g05w0")));
    EXPECT_FALSE(IsWeaponOwned(44));
}

TEST_F(ItemOwnership, ItemRules)
{
    const s32 iAcce000 = FindItem("ACCE000");      // default-owned accessory
    const s32 iAcce011 = FindItem("ACCE011");      // medal accessory
    const s32 iAcce120 = FindItem("ACCE120");      // default-owned content row
    const s32 iParam45 = FindItem("PARAM_UP_45");  // stat item
    const s32 iParam12 = FindItem("PARAM_UP_12");  // default-owned accessory

    // The three answers are independent. An accessory is effective without being owned, a stat
    // item is listed before it is owned, and a default-owned content row stays unlisted until its
    // flag is set.
    struct Expect {
        s32 iItem;
        bool bOwned, bListed, bEffective;
    };
    const Expect before[] = {
        {iAcce000, true, true, true},  {iAcce011, false, false, true}, {iAcce120, true, false, true},
        {iParam45, false, true, false}, {iParam12, true, true, true},
    };
    for (const Expect& e : before) {
        EXPECT_EQ(IsItemOwned(e.iItem), e.bOwned) << GetItemDef(e.iItem)->szName;
        EXPECT_EQ(IsItemListed(e.iItem), e.bListed) << GetItemDef(e.iItem)->szName;
        EXPECT_EQ(IsItemEffective(e.iItem), e.bEffective) << GetItemDef(e.iItem)->szName;
    }
    SetFlag("ACCE011", 1);
    SetFlag("ACCE120", 1);
    SetFlag("PARAM_UP_45", 1);
    EXPECT_TRUE(IsItemOwned(iAcce011));
    EXPECT_TRUE(IsItemListed(iAcce011));
    EXPECT_TRUE(IsItemListed(iAcce120));
    EXPECT_TRUE(IsItemEffective(iParam45));

    // By key: the flag of the row, even for a default-owned row.
    EXPECT_TRUE(IsItemKeyOwned(CalcNameHash("ACCE011")));
    // IsItemOwned says true for this same row while its flag is 0, so the two queries are not
    // interchangeable.
    EXPECT_FALSE(IsItemKeyOwned(CalcNameHash("ACCE000")));
    SetFlag("ACCE000", 1);
    EXPECT_TRUE(IsItemKeyOwned(CalcNameHash("ACCE000")));
    EXPECT_FALSE(IsItemKeyOwned(CalcNameHash("n02w1"))) << "not an item";

    EXPECT_FALSE(IsItemOwned(135));
    EXPECT_FALSE(IsItemListed(-1));
    EXPECT_EQ(GetItemStatValue(135), -1);
}

TEST_F(ItemOwnership, Acce009AndListedAccessories)
{
    EXPECT_FALSE(IsAcce009Set());
    SetFlag("SET_ACCE009", 0);
    EXPECT_TRUE(IsAcce009Set());
    SetFlag("SET_ACCE009", 13);
    EXPECT_TRUE(IsAcce009Set());
    SetFlag("SET_ACCE009", -1);
    EXPECT_FALSE(IsAcce009Set());

    // The listed accessories are no single range: 008 and 010 are in while 007 and 011 are out,
    // and 123 is in while 122 is out.
    for (const char* pszListed : {"ACCE008", "ACCE010", "ACCE071", "ACCE093", "ACCE123", "ACCE134"}) {
        EXPECT_TRUE(IsListedAccessory(CalcNameHash(pszListed))) << pszListed;
    }
    for (const char* pszOther : {"ACCE007", "ACCE011", "ACCE074", "ACCE122"}) {
        EXPECT_FALSE(IsListedAccessory(CalcNameHash(pszOther))) << pszOther;
    }
    EXPECT_FALSE(IsListedAccessory(0));
}
