// The equipment screen's data: lists built from the equipment tables and the
// ownership flags, the equipping rules on the working records, the list
// window, the write-back and the accessory collection achievement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/flag_fixture.h"
#include "data/equip_param.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/item_tables.h"
#include "front/front_fixture.h"
#include "menu/setup_equip.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/name_hash.h"
#include "tools/equip_param_writer.h"

namespace {

// The state's lists and record words are signed, so the hash is converted once here and compared
// in the same type.
s32 K(const char* psz)
{
    return static_cast<s32>(CalcNameHash(psz));
}
using fronttest::U;

// Name of character c's n-th weapon definition ("" when none).
std::string WeaponDefName(s32 iChara, s32 iNth)
{
    for (s32 i = 0; i < GetWeaponCount(); ++i) {
        const WeaponDef* p = GetWeaponDef(i);
        // The countdown runs only when the character matches, because && stops at the first false
        // operand. With iNth = 2 the first two matches lower it to 0 and the third is returned.
        if (p && p->iChara == iChara && iNth-- == 0) {
            return p->szName;
        }
    }
    return "";
}

// Rows built with this differ only in their level; the other figures are the same.
LevelRow Row(s16 iLevel)
{
    return LevelRow{100, iLevel, {1000, 100, 100, 100, 100}, 0, 0};
}

// Fixture that gives character 0 known tables, ownership flags and worn items, then works on m_s,
// the screen's own state. Equipment slots 0 to 5 are form A's weapon, hair, costume and three
// accessories; 6 to 10 are form B's hair, costume and accessories. In the record words form A has
// its weapon at 2, costume at 3, hair at 4, accessories from 5 and skills from 8, and form B's
// words lie 11 further on. An empty accessory is 0, an empty skill is -1.
class SetupEquipTest : public FlagTableTest {
protected:
    void SetUp() override
    {
        FlagTableTest::SetUp();
        plat::SetGamePlatform(&m_platform);
        ASSERT_TRUE(InitGamePlatform());
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        ClearEquipTables();

        std::vector<FlagDefDesc> defs;
        // Starts at -1, the value that stands for nobody wearing the accessory.
        defs.push_back({FLAG_KIND_INT8, FLAG_SCOPE_GAME, "SET_ACCE009", -1});
        for (const char* psz : {"n00c1", "n00c2"}) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, psz});
        }
        m_weapon0 = WeaponDefName(0, 0);
        m_weapon2 = WeaponDefName(0, 2);
        // Character 0 needs at least three weapon definitions. The first and third get a flag that
        // is set, while the second gets none and must be missing from the weapon list.
        ASSERT_FALSE(m_weapon2.empty());
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, m_weapon0.c_str()});
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, m_weapon2.c_str()});
        for (const char* psz : {"n00_Skill_00", "n00_Skill_01", "n00_Skill_03", "g00_Skill_01"}) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, psz});
        }
        // Every accessory that needs its flag.
        for (s32 i = 0; i < GetItemCount(); ++i) {
            const ItemDef* p = GetItemDef(i);
            if (p->bAccessory && !p->bDefaultOwned) {
                defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, p->szName});
                // Collected so that the achievement test can set exactly the flags that are needed
                // for a full collection.
                m_accessoryFlags.push_back(p->szName);
            }
        }
        InitGameData(false);
        Bind(defs);
        // The reset comes after the definitions are bound and before ownership is set, as it would
        // otherwise wipe out the flags set below.
        ResetGameFlags(false);
        SetFlag(m_weapon0.c_str(), 1);
        SetFlag(m_weapon2.c_str(), 1);
        SetFlag("n00c1", 1);  // n00c2 stays locked
        for (const char* psz : {"n00_Skill_00", "n00_Skill_01", "n00_Skill_03", "g00_Skill_01"}) {
            SetFlag(psz, 1);
        }
        for (const char* psz : {"ACCE001", "ACCE002", "ACCE009"}) {
            SetFlag(psz, 1);
        }

        std::vector<CostumeParam> costumes = {
            {U("n00c0"), U("n00"), 0, 100}, {U("n00c1"), U("n00"), 0, 100},
            {U("n00c2"), U("n00"), 0, 100}, {U("g00c0"), U("g00"), 0, 100},
        };
        // More costumes than SETUP_COSTUME_CAPACITY, so that character 1's list has to be cut.
        for (s32 i = 0; i < 45; ++i) {
            costumes.push_back({U(("n01c" + std::to_string(i)).c_str()), U("n01"), 0, 100});
        }
        Load(LoadCostumeTable, WriteCostumeTable(costumes));
        // The first weapon has 100 in its first value and the third has 0, so changing between
        // them must show in the status.
        Load(LoadWeaponTable, WriteWeaponTable({{U("n00w0"), U("n00"), 0, {100, 0, 0, 0, 0}},
                                                {U("n00w1"), U("n00"), 0, {}},
                                                {U("n00w2"), U("n00"), 0, {0, 0, 0, 0, 0}}}));
        Load(LoadBodyTable, WriteBodyTable({{U("n00b0"), U("n00"), 0}, {U("n00b1"), U("n00"), 0},
                                            {U("g00b0"), U("g00"), 0}, {U("n08b0"), U("n08"), 0},
                                            {U("n08b1"), U("n08"), 0}, {U("g08b0"), U("g08"), 0}}));
        // ACCX003 has parameters but is not marked as owned, so it must not appear in the
        // accessory list.
        Load(LoadAccessoryTable, WriteAccessoryTable({{U("ACCE001"), {10, 0, 0, 0, 0}, 0},
                                                      {U("ACCE002"), {0, 0, 0, 0, 0}, 0},
                                                      {U("ACCX003"), {0, 0, 0, 0, 0}, 0},
                                                      {U("ACCE009"), {0, 0, 0, 0, 0}, 1}}));
        CharaParamDesc n00, g00;
        n00.key = {U("n00"), 0, 10.0f, 0};
        n00.aSteps[0] = {1, 0};
        n00.aSteps[1] = {5, 0};
        n00.aSteps[2] = {10, 0};
        n00.aSteps[3] = {20, 0};
        n00.rows = {Row(1), Row(30)};
        g00 = n00;
        // Changed only after the copy, so form B gets the same steps and rows under a key of its
        // own.
        g00.key.uCharaKey = U("g00");
        m_charaParam = WriteCharaParam({n00, g00});
        ASSERT_TRUE(LoadCharaParamTable(m_charaParam.data(), m_charaParam.size()));
        Wear(0, 0, "n00w0", "n00c0", "n00b0");
        Wear(0, 1, "g00w0", "g00c0", "g00b0");
    }
    void TearDown() override
    {
        InitGameData(false);
        ClearEquipTables();
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
        FlagTableTest::TearDown();
    }

    template <typename F>
    void Load(F loader, std::vector<u8> bytes)
    {
        // The bytes are kept for the whole test. When m_tables grows, the inner vectors are moved
        // with their buffers, so pointers given to earlier loaders stay valid.
        m_tables.push_back(std::move(bytes));
        ASSERT_TRUE(loader(m_tables.back().data(), m_tables.back().size()));
    }
    static void Wear(s32 c, s32 f, const char* w, const char* cos, const char* hair)
    {
        FormRecord& r = GetCharaData(c)->aForms[f];
        r.iLevel = 30;
        r.uWeaponKey = U(w);
        r.uCostumeKey = U(cos);
        r.uBodyKey = U(hair);
        // Clears accessories and skills to their empty values, so each test starts from a form
        // that wears just a weapon, a costume and hair.
        r.auAccessoryKey[0] = r.auAccessoryKey[1] = r.auAccessoryKey[2] = 0;
        r.aiSpare[0] = r.aiSpare[1] = r.aiSpare[2] = -1;
    }
    void Open(s32 c, bool bInStage = false)
    {
        m_s.Open(c, bInStage);
        // The lists depend on the character just opened, and the equip calls take list indices, so
        // they are rebuilt before anything is chosen.
        m_s.RebuildLists();
    }
    std::vector<s32> List(bool bEquip, s32 iSlot) const
    {
        std::vector<s32> v;
        for (s32 i = 0; i < m_s.GetListCount(bEquip, iSlot); ++i) {
            v.push_back(m_s.GetListEntry(bEquip, iSlot, i));
        }
        return v;
    }
    // Index of a key in the accessory list.
    s32 Acc(const char* psz) const
    {
        const auto v = List(true, 3);
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == K(psz)) {
                return static_cast<s32>(i);
            }
        }
        // Marks the test as failed without ending it. The -1 returned is an index the state treats
        // as out of range.
        ADD_FAILURE() << psz << " not listed";
        return -1;
    }

    plat::HeadlessGamePlatform m_platform;
    std::vector<std::vector<u8>> m_tables;
    std::vector<u8> m_charaParam;
    std::vector<std::string> m_accessoryFlags;
    std::string m_weapon0, m_weapon2;
    CSetupEquipState m_s;
};

TEST_F(SetupEquipTest, ListsFollowCharaFormAndOwnership)
{
    Open(0);
    EXPECT_EQ(List(true, 0), (std::vector<s32>{K("n00w0"), K("n00w2")}));  // second weapon locked
    EXPECT_EQ(List(true, 1), (std::vector<s32>{K("n00b0"), K("n00b1")}));
    EXPECT_EQ(List(true, 2), (std::vector<s32>{K("n00c0"), K("n00c1")}));  // unflagged kept, locked dropped
    EXPECT_EQ(List(true, 6), (std::vector<s32>{K("g00b0")}));
    EXPECT_EQ(List(true, 7), (std::vector<s32>{K("g00c0")}));
    // Owned accessories, last definition first.
    EXPECT_EQ(List(true, 3), (std::vector<s32>{K("ACCE009"), K("ACCE002"), K("ACCE001")}));
    EXPECT_EQ(List(true, 10), List(true, 3));
    // Skill lists hold skill numbers, not positions. Number 2 has no flag, so index 2 of this list
    // is skill 3.
    EXPECT_EQ(List(false, 0), (std::vector<s32>{0, 1, 3}));
    EXPECT_EQ(List(false, 3), (std::vector<s32>{1}));

    // A character without tables: every list holds its one empty entry.
    Open(5);
    for (s32 slot : {0, 1, 2, 6, 7}) {
        EXPECT_EQ(List(true, slot), (std::vector<s32>{0})) << slot;
    }
    // The filler entry differs by kind: 0 for equipment and -1 for skills, because 0 is a valid
    // skill number.
    EXPECT_EQ(List(false, 0), (std::vector<s32>{-1}));
}

TEST_F(SetupEquipTest, LongCostumeListIsCutAtItsCapacity)
{
    Open(1);
    const auto v = List(true, 2);
    ASSERT_EQ(v.size(), static_cast<size_t>(SETUP_COSTUME_CAPACITY));
    EXPECT_EQ(v.front(), K("n01c0"));
    EXPECT_EQ(v.back(), K("n01c39"));
}

TEST_F(SetupEquipTest, AccessoryRulesEquipSwapAndRemove)
{
    Open(0);
    struct Step {
        const char* what;
        s32 iSlot;
        const char* entry;
        s32 aiWords[3];  // accessory words of the slot's form after the step
    };
    const Step steps[] = {
        {"equip into an empty slot", 3, "ACCE001", {K("ACCE001"), 0, 0}},
        {"equip a second one", 4, "ACCE002", {K("ACCE001"), K("ACCE002"), 0}},
        {"worn in another slot: swap", 5, "ACCE001", {0, K("ACCE002"), K("ACCE001")}},
        {"worn in this slot: removed", 4, "ACCE002", {0, 0, K("ACCE001")}},
        {"swap back", 3, "ACCE001", {K("ACCE001"), 0, 0}},
        {"form B keeps its own set", 9, "ACCE001", {0, K("ACCE001"), 0}},
    };
    // The steps build on one another: each expected set assumes the result of the step before, so
    // they cannot be reordered or run singly.
    for (const Step& st : steps) {
        m_s.EquipItem(st.iSlot, Acc(st.entry));
        // Slots above 5 belong to form B, whose accessory words start at 16. Slot 9 is its second
        // accessory and lands in word 17, the middle one of the three compared.
        const s32 iBase = st.iSlot > 5 ? 16 : 5;
        for (s32 k = 0; k < 3; ++k) {
            EXPECT_EQ(m_s.GetWord(0, iBase + k), st.aiWords[k]) << st.what << ", word " << k;
        }
    }
    // Form A still wears its own copy.
    EXPECT_EQ(m_s.GetWord(0, 5), K("ACCE001"));
    EXPECT_TRUE(m_s.RemoveSlot(true, 3));
    EXPECT_EQ(m_s.GetWord(0, 5), 0);
    EXPECT_EQ(m_s.GetValues(0)[5], 0) << "current values follow the record";
}

TEST_F(SetupEquipTest, WeaponHairCostumeAndSkillRules)
{
    Open(0);
    m_s.EquipItem(0, 0);  // the weapon worn: refused, nothing changes
    EXPECT_EQ(m_s.GetWord(0, 2), K("n00w0"));
    const f32 fBefore = m_s.GetStatus(0).afStat[0];
    m_s.EquipItem(0, 1);
    EXPECT_EQ(m_s.GetWord(0, 2), K("n00w2"));
    EXPECT_NE(m_s.GetStatus(0).afStat[0], fBefore) << "status recomputed";
    m_s.EquipItem(1, 1);
    EXPECT_EQ(m_s.GetWord(0, 4), K("n00b1"));
    m_s.EquipItem(2, 1);
    EXPECT_EQ(m_s.GetWord(0, 3), K("n00c1"));
    for (s32 slot : {0, 1, 2, 6, 7}) {
        // Weapon, hair and costume can be exchanged but not taken off, in either form.
        EXPECT_FALSE(m_s.RemoveSlot(true, slot)) << slot;
    }
    // The last equipment slot is 10, so 11 is out of range and has to be refused.
    EXPECT_FALSE(m_s.RemoveSlot(true, 11));
    EXPECT_EQ(m_s.GetWord(0, 2), K("n00w2"));

    // Skills (list 0, 1, 3): equip, swap, remove by choosing again, remove button.
    m_s.EquipSkill(0, 2);
    EXPECT_EQ(m_s.GetWord(0, 8), 3);
    // The same skill goes into slot 1, so slot 0 has to give it up; a form never holds it twice
    // here.
    m_s.EquipSkill(1, 2);
    EXPECT_EQ(m_s.GetWord(0, 8), -1);
    EXPECT_EQ(m_s.GetWord(0, 9), 3);
    m_s.EquipSkill(1, 2);
    EXPECT_EQ(m_s.GetWord(0, 9), -1);
    // Skill slots 3 to 5 are form B's. Index 0 of its list is skill 1, and slot 5 is word 19 + 2 =
    // 21.
    m_s.EquipSkill(5, 0);
    EXPECT_EQ(m_s.GetWord(0, 21), 1);
    EXPECT_TRUE(m_s.RemoveSlot(false, 5));
    EXPECT_EQ(m_s.GetWord(0, 21), -1);
}

TEST_F(SetupEquipTest, Acce009ForcesLevelOneUntilNobodyWearsIt)
{
    Open(0);
    s32 iOnes = 0, iTens = 0;
    m_s.GetLevelDigits(0, &iOnes, &iTens);
    // A digit is reported as 80 plus its value, so level 30 gives 80 for the ones and 83 for the
    // tens.
    EXPECT_EQ(iOnes, 80);
    EXPECT_EQ(iTens, 83);
    m_s.EquipItem(8, Acc("ACCE009"));
    // The flag names the wearer as ten times the form plus the character number: form B of
    // character 0 is 10, form A of character 1 is 1.
    EXPECT_EQ(GetFlagValue("SET_ACCE009"), 10) << "form B of character 0";
    EXPECT_TRUE(IsAcce009Set());
    for (s32 f : {0, 1}) {
        // Worn by form B alone, the accessory lowers both forms to level 1, shown as 81 and 80.
        m_s.GetLevelDigits(f, &iOnes, &iTens);
        EXPECT_EQ(iOnes, 81);
        EXPECT_EQ(iTens, 80);
    }
    // Another character wearing it keeps the rule when the first takes it off.
    m_s.SetChara(1);
    m_s.RebuildLists();
    m_s.EquipItem(3, Acc("ACCE009"));
    EXPECT_EQ(GetFlagValue("SET_ACCE009"), 1);
    m_s.SetChara(0);
    m_s.RebuildLists();
    m_s.EquipItem(8, Acc("ACCE009"));  // own slot: off
    EXPECT_EQ(m_s.GetWord(0, 16), 0);
    // The flag already names character 1, so taking the accessory off character 0 must not clear
    // it.
    EXPECT_TRUE(IsAcce009Set());
    m_s.SetChara(1);
    m_s.RebuildLists();
    m_s.EquipItem(3, Acc("ACCE001"));  // replaced
    EXPECT_EQ(GetFlagValue("SET_ACCE009"), -1);
    EXPECT_FALSE(IsAcce009Set());
}

TEST_F(SetupEquipTest, Charas8And9ShareTheirHair)
{
    Wear(8, 0, "x", "x", "n08b1");
    Wear(8, 1, "x", "x", "junk");
    Open(8);
    // Opening replaces whatever hair the two forms had, a valid key or an unknown one, with the
    // one entry from g08b0.
    EXPECT_EQ(m_s.GetListEntry(true, 1, 0), K("g08b0"));
    EXPECT_EQ(m_s.GetWord(8, 4), K("g08b0"));
    EXPECT_EQ(m_s.GetWord(8, 15), K("g08b0"));
}

TEST_F(SetupEquipTest, ListWindowWrapsAndFollowsTheCursor)
{
    // Side A, 5 entries.
    SetupListCursor cur;
    // The arguments after the step are the entry count and the visible rows. Going up from 0 wraps
    // to the last entry, 4, and the top becomes 5 - 4 = 1.
    MoveSetupListCursor(&cur, -1, 5, 4);
    EXPECT_EQ(cur.iCursor, 4);
    EXPECT_EQ(cur.iTop, 1);
    MoveSetupListCursor(&cur, +1, 5, 4);
    EXPECT_EQ(cur.iCursor, 0);
    EXPECT_EQ(cur.iTop, 0);
    // Leaving the window downwards, then upwards.
    for (s32 i = 0; i < 4; ++i) {
        // With three visible rows the fourth press puts the cursor at 4, and the top follows to 4
        // - 2 = 2.
        MoveSetupListCursor(&cur, +1, 6, 3);
    }
    EXPECT_EQ(cur.iCursor, 4);
    EXPECT_EQ(cur.iTop, 2);
    SetSetupListCursor(&cur, 1, 6, 3);
    EXPECT_EQ(cur.iTop, 1);
    // Short list: wrap up keeps the top at 0.
    cur = {};
    // Two entries in four rows would put the top at 2 - 4 = -2, so it has to be held at 0.
    MoveSetupListCursor(&cur, -1, 2, 4);
    EXPECT_EQ(cur.iCursor, 1);
    EXPECT_EQ(cur.iTop, 0);
    // Placing on a worn entry near the end.
    PlaceSetupListCursor(&cur, 5, 6, 4);
    EXPECT_EQ(cur.iCursor, 5);
    EXPECT_EQ(cur.iTop, 2);
    // An index of -1 means the worn item is not in the list, and cursor and top fall back to the
    // start.
    PlaceSetupListCursor(&cur, -1, 6, 4);
    EXPECT_EQ(cur.iCursor, 0);
    EXPECT_EQ(cur.iTop, 0);

    Open(1);  // 40 costumes
    bool bMore = false;
    EXPECT_EQ(m_s.GetVisibleRows(true, 2, true, &bMore), 4);
    EXPECT_TRUE(bMore);
    // Character 1 has no form B costume here, so the list shows its single empty entry and nothing
    // more to scroll to.
    EXPECT_EQ(m_s.GetVisibleRows(true, 7, true, &bMore), 1);
    EXPECT_FALSE(bMore);
    EXPECT_EQ(m_s.GetVisibleRows(true, 2, false, &bMore), 0);
    Open(0);
    EXPECT_EQ(m_s.GetVisibleRows(true, 9, true, &bMore), 3);  // 3 accessories on side B
    EXPECT_FALSE(bMore);
}

TEST_F(SetupEquipTest, CancelWritesBackOnlyOutsideStages)
{
    for (bool bInStage : {false, true}) {
        // Worn again on each pass, because the first pass writes the new weapon into the
        // character's record.
        Wear(0, 0, "n00w0", "n00c0", "n00b0");
        Open(0, bInStage);
        m_s.EquipItem(0, 1);
        m_s.WriteBack();
        EXPECT_EQ(GetCharaData(0)->aForms[0].uWeaponKey, bInStage ? U("n00w0") : U("n00w2")) << bInStage;
    }
}

TEST_F(SetupEquipTest, PreviewSubstitutesTheEntryUnderTheCursor)
{
    Open(0);
    m_s.UpdatePreview(0, 1);
    // The preview holds the exchanged weapon while the working values keep the one actually worn.
    EXPECT_EQ(m_s.GetPreviewValues(0)[2], K("n00w2"));
    EXPECT_EQ(m_s.GetValues(0)[2], K("n00w0"));
    EXPECT_LT(m_s.GetPreviewStatus(0).afStat[0], m_s.GetStatus(0).afStat[0]);
    m_s.EquipItem(4, Acc("ACCE001"));
    m_s.UpdatePreview(3, Acc("ACCE001"));  // already worn: not doubled
    // Slot 4 already wears ACCE001, so the preview leaves slot 3 empty and the accessory's effect
    // is not counted twice.
    EXPECT_EQ(m_s.GetPreviewValues(0)[5], 0);
    m_s.UpdatePreview(8, Acc("ACCE002"));
    // Values are kept per form. Slot 8 is form B's first accessory, so it appears at index 5 of
    // form 1, the same place as in form 0.
    EXPECT_EQ(m_s.GetPreviewValues(1)[5], K("ACCE002"));
}

TEST_F(SetupEquipTest, DamagedRecordShowsEmptySlots)
{
    CharaRecord* p = GetCharaData(0);
    p->aForms[0].uWeaponKey = 0xDEADBEEF;
    p->aForms[0].auAccessoryKey[0] = 0x12345678;
    p->aForms[0].aiSpare[0] = 77;
    p->aForms[0].iLevel = 1000;
    Open(0);
    for (auto [bEquip, slot] : {std::pair{true, 0}, std::pair{true, 3}, std::pair{false, 0}}) {
        // Starts away from 0 so that the check proves the cursor was reset and not merely left
        // alone.
        SetupListCursor cur{3, 3, 3};
        m_s.PlaceCursorOnWorn(bEquip, slot, &cur);
        EXPECT_EQ(cur.iCursor, 0);
        EXPECT_EQ(cur.iTop, 0);
    }
    // Out-of-range indices return the empty value of their kind, -1 for a skill and 0 for
    // equipment, and an unknown slot counts as an empty list.
    EXPECT_EQ(m_s.GetListEntry(false, 0, 77), -1);
    EXPECT_EQ(m_s.GetListEntry(true, 3, -1), 0);
    EXPECT_EQ(m_s.GetListCount(true, 99), 0);
    s32 iOnes = 0, iTens = 0;
    m_s.GetLevelDigits(0, &iOnes, &iTens);
    // The display has two digits, so level 1000 is held at 99 and both digits read 80 + 9.
    EXPECT_EQ(iOnes, 89);
    EXPECT_EQ(iTens, 89);
}

TEST_F(SetupEquipTest, CollectingEveryAccessoryUnlocksAchievementOnce)
{
    // With no names collected the loop below would set nothing and the test would prove nothing.
    ASSERT_FALSE(m_accessoryFlags.empty());
    CSetupEquipState::CheckAccessoryCollection();
    EXPECT_FALSE(IsAchievementUnlocked(11));
    for (const std::string& name : m_accessoryFlags) {
        SetFlag(name.c_str(), 1);
    }
    CSetupEquipState::CheckAccessoryCollection();
    CSetupEquipState::CheckAccessoryCollection();
    EXPECT_TRUE(IsAchievementUnlocked(11));
    // The second check finds the achievement already unlocked and must not send it to the platform
    // again.
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u);
}

}  // namespace
