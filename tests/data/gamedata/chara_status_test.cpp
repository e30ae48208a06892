#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "data/chara_keys.h"
#include "data/chara_status.h"
#include "data/game_state.h"
#include "data/game_data.h"
#include "data/equip_param.h"
#include "data/flag_fixture.h"
#include "data/gamedata/name_key.h"
#include "system/name_hash.h"
#include "system/startup_keys.h"
#include "tools/demo_party_status_writer.h"
#include "tools/equip_param_writer.h"

namespace {

// The saved form iForm of character iChara.
FormRecord& Saved(s32 iChara, s32 iForm)
{
    return GetCharaData(iChara)->aForms[iForm];
}

FormRecord Form(s32 iLevel, s32 iExp, const char* pszWeapon, const char* pszAcc0 = nullptr,
                const char* pszCostume = "n00c0")
{
    FormRecord form{};
    form.iLevel = iLevel;
    form.iExp = iExp;
    form.uWeaponKey = H(pszWeapon);
    form.uCostumeKey = H(pszCostume);
    form.auAccessoryKey[0] = pszAcc0 ? H(pszAcc0) : 0;
    form.aiSpare[1] = 1;
    form.aiSpare[2] = -1;
    return form;
}

LevelRow Row(s32 iExp, s16 iLevel, s16 b0, s16 b1, s16 b2, s16 b3, s16 b4, s16 iExtra)
{
    return LevelRow{iExp, iLevel, {b0, b1, b2, b3, b4}, iExtra, 0};
}

class CharaStatusTest : public FlagTableTest {
protected:
    void SetUp() override
    {
        FlagTableTest::SetUp();
        InitStartupTables();
        ClearEquipTables();
        std::vector<FlagDefDesc> defs;
        for (const char* pszName : {"PARAM_UP_00", "PARAM_UP_02", "PARAM_UP_45", "n00w0", "n00w1", "g00w0"}) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, pszName});
        }
        defs.push_back({FLAG_KIND_INT8, FLAG_SCOPE_GAME, "SET_ACCE009", -1});
        Bind(defs);
        ResetGameFlags(false);

        m_costumes = WriteCostumeTable({
            {H("n00c0"), H("n00"), 0, 120},
            {H("n00c1"), H("n00"), 0, 90},
            {H("g00c0"), H("g00"), 0, 100},
        });
        m_weapons = WriteWeaponTable({
            {H("n00w0"), H("n00"), 0, {10, 20, 30, 40, 50}},
            {H("n00w1"), H("n00"), 0, {0, 0, 0, 0, 0}},
            {H("g00w0"), H("g00"), 0, {0, 0, 0, 0, 0}},
            {H("huge"), H("n00"), 0, {200000, 20000, 20000, 20000, 0}},
            {H("minus"), H("n00"), 0, {-5000, -500, -500, -600, -700}},
        });
        m_bodies = WriteBodyTable({{H("n00b0"), H("n00"), 0}});
        m_accessories = WriteAccessoryTable({
            {H("ACCE000"), {1, 2, 3, 4, 5}, 0},
            {H("ACCE009"), {0, 0, 0, 0, 0}, 1},
            {H("ACCE020"), {0, 0, 0, 0, 0}, 10},
            {H("BIG4"), {0, 0, 0, 0, 11345}, 0},
        });
        CharaParamDesc n00;
        n00.key = {H("n00"), 0, 12.5f, 0};
        n00.rows = {Row(100, 1, 1000, 100, 100, 100, 100, 0), Row(1500, 10, 2000, 300, 400, 500, 600, 4),
                    Row(900, 98, 3000, 300, 400, 500, 600, 2), Row(0, 99, 3000, 300, 400, 500, 600, 2)};
        m_chara = WriteCharaParam({n00});
        ASSERT_TRUE(LoadCostumeTable(m_costumes.data(), m_costumes.size()));
        ASSERT_TRUE(LoadWeaponTable(m_weapons.data(), m_weapons.size()));
        ASSERT_TRUE(LoadBodyTable(m_bodies.data(), m_bodies.size()));
        ASSERT_TRUE(LoadAccessoryTable(m_accessories.data(), m_accessories.size()));
        ASSERT_TRUE(LoadCharaParamTable(m_chara.data(), m_chara.size()));
        InitGameData(false);
        ClearParty();
    }
    void TearDown() override
    {
        ClearParty();
        InitGameData(false);
        ClearEquipTables();
        FlagTableTest::TearDown();
    }

    std::vector<u8> m_costumes, m_weapons, m_bodies, m_accessories, m_chara;
};

void ExpectStats(const StatusPreview& p, f32 f0, f32 f1, f32 f2, f32 f3, f32 f4)
{
    EXPECT_FLOAT_EQ(p.afStat[0], f0);
    EXPECT_FLOAT_EQ(p.afStat[1], f1);
    EXPECT_FLOAT_EQ(p.afStat[2], f2);
    EXPECT_FLOAT_EQ(p.afStat[3], f3);
    EXPECT_FLOAT_EQ(p.afStat[4], f4);
}

}  // namespace

TEST_F(CharaStatusTest, PreviewSumsRowWeaponAccessoriesAndStatItems)
{
    // Row of level 10 + weapon + ACCE000; growth kind 0 adds stat 4 x 3.125 to stat 0.
    const FormRecord form = Form(10, 100, "n00w0", "ACCE000");
    StatusPreview p = ComputeStatusPreview(H("n00"), form);
    ExpectStats(p, 2011.0f + 655.0f * 3.125f, 322.0f, 433.0f, 544.0f, 655.0f);
    EXPECT_EQ(p.iExpToNext, 1400);

    // Owned stat items: PARAM_UP_00 (kind 3, 20), PARAM_UP_02 (kind 1, 1000);
    // PARAM_UP_45 (kind 5) raises nothing.
    SetFlag("PARAM_UP_00", 1);
    SetFlag("PARAM_UP_02", 1);
    SetFlag("PARAM_UP_45", 1);
    p = ComputeStatusPreview(H("n00"), form);
    ExpectStats(p, 2011.0f + 655.0f * 3.125f, 1322.0f, 433.0f, 564.0f, 655.0f);

    // Experience to the next level: 0 from level 99 on.
    EXPECT_EQ(ComputeStatusPreview(H("n00"), Form(98, 100, "n00w0")).iExpToNext, 800);
    EXPECT_EQ(ComputeStatusPreview(H("n00"), Form(99, 100, "n00w0")).iExpToNext, 0);
}

TEST_F(CharaStatusTest, GrowthKindsAndTheDefaultRow)
{
    // No block for these characters: the default row 1000, 100, 100, 100, 100.
    ExpectStats(ComputeStatusPreview(H("n04"), Form(5, 0, "none")), 1000.0f, 100.0f, 105.0f, 100.0f, 100.0f);
    ExpectStats(ComputeStatusPreview(H("g08"), Form(5, 0, "none")), 1000.0f, 600.0f, 100.0f, 100.0f, 100.0f);
    ExpectStats(ComputeStatusPreview(H("enemy"), Form(5, 0, "none")), 1312.5f, 100.0f, 100.0f, 100.0f, 100.0f);
}

TEST_F(CharaStatusTest, LevelOneRule)
{
    SetFlag("PARAM_UP_02", 1);
    // "SET_ACCE009" holding anything but -1: level 1, no stat items, no experience.
    for (s32 iValue : {0, 3, 13}) {
        SetFlag("SET_ACCE009", iValue);
        const StatusPreview p = ComputeStatusPreview(H("n00"), Form(10, 100, "n00w0", "ACCE000"));
        ExpectStats(p, 1011.0f + 155.0f * 3.125f, 122.0f, 133.0f, 144.0f, 155.0f);
        EXPECT_EQ(p.iExpToNext, 0);
        EXPECT_EQ(ComputeCharaStatus(H("n00"), Form(10, 100, "n00w0")).iLevel, 1);
    }
    SetFlag("SET_ACCE009", -1);
    EXPECT_EQ(ComputeCharaStatus(H("n00"), Form(10, 100, "n00w0")).iLevel, 10);

    // An accessory of effect kind 1 makes its wearer compute as level 1.
    const CharaStatus s = ComputeCharaStatus(H("n00"), Form(10, 100, "n00w0", "ACCE009"));
    EXPECT_EQ(s.iLevel, 1);
    EXPECT_FLOAT_EQ(s.fStat1, 120.0f) << "no stat items under the rule";
    EXPECT_EQ(s.aEffect[15], 1);
    EXPECT_EQ(s.aEffect[6], 1);
    EXPECT_EQ(ComputeStatusPreview(H("n00"), Form(10, 100, "n00w0", "ACCE009")).iExpToNext, 0);
}

TEST_F(CharaStatusTest, Stat4CapFeedsGrowthButTheFullStatusKeepsTheSum)
{
    // 600 + 50 + 5 + 11345 = 12,000.
    FormRecord form = Form(10, 0, "n00w0", "ACCE000");
    form.auAccessoryKey[1] = H("BIG4");
    const CharaStatus s = ComputeCharaStatus(H("n00"), form);
    EXPECT_FLOAT_EQ(s.fStat0, 2011.0f + 9999.0f * 3.125f);
    EXPECT_FLOAT_EQ(s.fStat4Uncapped, 12000.0f);
    EXPECT_FLOAT_EQ(s.fStat4Milli, 12.0f);
    EXPECT_FLOAT_EQ(s.fStat4, 9999.0f);
    EXPECT_FLOAT_EQ(ComputeStatusPreview(H("n00"), form).afStat[4], 9999.0f);
}

TEST_F(CharaStatusTest, FloorsAndCaps)
{
    // Sums of 0 or less become 1 before growth.
    ExpectStats(ComputeStatusPreview(H("n00"), Form(10, 0, "minus")), 1.0f + 3.125f, 1.0f, 1.0f, 1.0f, 1.0f);

    const CharaStatus s = ComputeCharaStatus(H("n00"), Form(10, 0, "huge"));
    EXPECT_FLOAT_EQ(s.fStat0, 99999.0f);
    EXPECT_FLOAT_EQ(s.fStat0Uncapped, 202000.0f + 600.0f * 3.125f);
    EXPECT_FLOAT_EQ(s.fStat1, 10000.0f);
    EXPECT_FLOAT_EQ(s.fStat1Uncapped, 20300.0f);
    EXPECT_FLOAT_EQ(s.fStat2, 9999.0f);
    EXPECT_FLOAT_EQ(s.fStat3, 9999.0f);
}

TEST_F(CharaStatusTest, FullStatusRecord)
{
    FormRecord form = Form(10, 0, "n00w0", "ACCE020", "n00c1");
    CharaStatus s = ComputeCharaStatus(H("n00"), form);
    EXPECT_EQ(s.iLevel, 10);
    EXPECT_FLOAT_EQ(s.fCostumeValue, 90.0f);
    EXPECT_FLOAT_EQ(s.fCostumeValue2, 90.0f);
    EXPECT_FLOAT_EQ(s.fExtra, 4.0f);
    EXPECT_FLOAT_EQ(s.fKeyValue, 12.5f);
    EXPECT_FLOAT_EQ(s.fStat4, 650.0f);
    EXPECT_FLOAT_EQ(s.fStat4Milli, 0.65f);
    EXPECT_EQ(s.iZero, 0);
    EXPECT_EQ(s.aEffect[2], 1) << "effect kind 10 counts in counter 2";
    EXPECT_EQ(s.uUnused5, 0u);

    // Absent costume and character, level-1 row with extra 0.
    form.uCostumeKey = H("none");
    s = ComputeCharaStatus(H("n06"), form);
    EXPECT_FLOAT_EQ(s.fCostumeValue, 100.0f);
    EXPECT_FLOAT_EQ(s.fExtra, -1.0f);
    EXPECT_FLOAT_EQ(s.fKeyValue, 30.0f);
}

TEST_F(CharaStatusTest, AccessoryEffectCounters)
{
    struct Case {
        s32 iKind;
        s32 iCounter;
    };
    const Case cases[] = {{10, 2},  {11, 3},  {12, 9},  {14, 8},  {15, 10}, {16, 11}, {17, 12},
                          {18, 4},  {20, 13}, {21, 7},  {22, 5},  {23, 14}};
    for (const Case& c : cases) {
        u8 aCounters[EFFECT_COUNTER_COUNT] = {};
        CountAccessoryEffects(aCounters, c.iKind);
        CountAccessoryEffects(aCounters, c.iKind);
        for (s32 i = 0; i < EFFECT_COUNTER_COUNT; ++i) {
            EXPECT_EQ(aCounters[i], i == c.iCounter ? 2 : 0) << "kind " << c.iKind << " counter " << i;
        }
    }
    for (s32 iKind : {0, 2, 9, 13, 19, 24, -1}) {
        u8 aCounters[EFFECT_COUNTER_COUNT] = {};
        CountAccessoryEffects(aCounters, iKind);
        const u8 aZero[EFFECT_COUNTER_COUNT] = {};
        EXPECT_EQ(std::memcmp(aCounters, aZero, sizeof(aZero)), 0) << "kind " << iKind;
    }
    CountAccessoryEffects(nullptr, 1);
}

TEST_F(CharaStatusTest, DefaultEquipmentAndValidation)
{
    FormRecord form = Form(3, 7, "huge", "ACCE000", "bogus");
    SetDefaultEquipmentHuman(0, &form);
    EXPECT_EQ(form.uWeaponKey, H("n00w0"));
    EXPECT_EQ(form.uCostumeKey, H("n00c0"));
    EXPECT_EQ(form.uBodyKey, H("n00b0"));
    EXPECT_EQ(form.auAccessoryKey[0], 0u);
    EXPECT_EQ(form.iLevel, 3);
    EXPECT_EQ(form.aiSpare[2], -1);
    SetDefaultEquipmentTransformed(0, &form);
    EXPECT_EQ(form.uWeaponKey, H("g00w0"));
    EXPECT_EQ(form.uBodyKey, 0u);
    const FormRecord before = form;
    SetDefaultEquipmentHuman(10, &form);
    EXPECT_EQ(std::memcmp(&form, &before, sizeof(form)), 0) << "index outside 0..9 changes nothing";

    // Human form of 0: unknown costume, weapon listed but not owned.
    Saved(0, 0) = Form(5, 0, "n00w1", nullptr, "bogus");
    // Transformed form of 0: all valid and owned.
    Saved(0, 1) = Form(5, 0, "g00w0", nullptr, "g00c0");
    // Character 3 has no costumes or weapons at all.
    Saved(3, 0) = Form(5, 0, "n00w0", nullptr, "n00c1");
    SetFlag("g00w0", 1);
    ValidateEquipment();
    EXPECT_EQ(Saved(0, 0).uCostumeKey, H("n00c0"));
    EXPECT_EQ(Saved(0, 0).uWeaponKey, H("n00w0"));
    EXPECT_EQ(Saved(0, 1).uCostumeKey, H("g00c0"));
    EXPECT_EQ(Saved(0, 1).uWeaponKey, H("g00w0"));
    EXPECT_EQ(Saved(3, 0).uCostumeKey, 0u);
    EXPECT_EQ(Saved(3, 0).uWeaponKey, 0u);

    // Hair: a game saved before the hairs existed (key 0) or with a key the
    // list lacks gets the first hair; a form without hairs keeps its key.
    EXPECT_EQ(Saved(0, 0).uBodyKey, H("n00b0")) << "key 0";
    EXPECT_EQ(Saved(0, 1).uBodyKey, 0u) << "the second form has no hairs";
    EXPECT_EQ(Saved(3, 0).uBodyKey, 0u);

    // Owned and listed: kept.
    Saved(0, 0) = Form(5, 0, "n00w1", nullptr, "n00c1");
    Saved(0, 0).uBodyKey = H("n00b0");
    SetFlag("n00w1", 1);
    ValidateEquipment();
    EXPECT_EQ(Saved(0, 0).uWeaponKey, H("n00w1"));
    EXPECT_EQ(Saved(0, 0).uCostumeKey, H("n00c1"));
    EXPECT_EQ(Saved(0, 0).uBodyKey, H("n00b0"));
    Saved(0, 0).uBodyKey = H("n00b9");
    ValidateEquipment();
    EXPECT_EQ(Saved(0, 0).uBodyKey, H("n00b0")) << "a key the list lacks";
}

TEST_F(CharaStatusTest, PartyWearingListedAccessory)
{
    // The party holds copies of the saved records, taken when a member is set.
    Saved(2, 1).auAccessoryKey[2] = H("ACCE071");
    SetPartyMember(0, 2, 0);
    SetPartyCount(0);
    EXPECT_FALSE(IsPartyWearingListedAccessory()) << "no party";
    SetPartyCount(1);
    EXPECT_TRUE(IsPartyWearingListedAccessory());
    Saved(2, 1).auAccessoryKey[2] = H("ACCE070");
    SetPartyMember(0, 2, 0);
    EXPECT_FALSE(IsPartyWearingListedAccessory());
    Saved(5, 0).auAccessoryKey[0] = H("ACCE134");
    SetPartyMember(1, 5, 0);
    EXPECT_FALSE(IsPartyWearingListedAccessory()) << "slot 1 is outside a party of one";
    SetPartyCount(2);
    EXPECT_TRUE(IsPartyWearingListedAccessory());

    ClearParty();
    EXPECT_FALSE(IsPartyWearingListedAccessory());
}

// The data builder's party table: every party character, in both forms and
// at every level, enters a stage with real HP (the stage falls back to 1 HP
// for none), more at a higher level, with a defence and an attack that the
// equipment page can show as a figure.
TEST_F(CharaStatusTest, DemoPartyTableGivesEveryFormItsHp)
{
    const std::vector<u8> table = WriteDemoPartyStatusTable();
    ASSERT_TRUE(LoadCharaParamTable(table.data(), table.size()));
    for (const char* pszKey : {"n00", "n01", "g00", "g01"}) {
        f32 fLast = 0.0f;
        for (s32 iLevel : {1, 2, 50, 98}) {
            const CharaStatus s = ComputeCharaStatus(H(pszKey), Form(iLevel, 0, "none", nullptr, "none"));
            EXPECT_EQ(s.iLevel, iLevel) << pszKey;
            EXPECT_GE(s.fStat0, 500.0f) << pszKey << " level " << iLevel;
            EXPECT_LE(s.fStat0, 5000.0f) << pszKey << " level " << iLevel;
            EXPECT_GT(s.fStat0, fLast) << pszKey << " level " << iLevel;
            EXPECT_GE(s.fStat3, 20.0f) << pszKey << " level " << iLevel;
            EXPECT_GE(s.fStat2, 10.0f) << pszKey << " level " << iLevel;
            fLast = s.fStat0;
        }
    }
}

// The story pair at the level a new game gives it (10), worked by hand from
// the table: base + step x 9, HP + 3.125 x stat 4, SP the table's column
// times 30 (the thousands the skills cost). Both forms of both
// characters strike alike (neither a hundred times the other) and have
// experience to gain, 100 x level, so the result screen raises their
// levels; the next level's rows hold the grown figures.
TEST_F(CharaStatusTest, DemoStoryPairStrikesAlikeAndLevelsUp)
{
    const std::vector<u8> table = WriteDemoPartyStatusTable();
    ASSERT_TRUE(LoadCharaParamTable(table.data(), table.size()));
    struct Case {
        const char* pszKey;
        f32 fHp, fSp, fAttack, fDefence, fSpeed;
    };
    const Case kCases[] = {
        {"n00", 900 + 24 * 9 + 20 * 3.125f, 100 * 30, 21, 31, 20},
        {"n01", 780 + 20 * 9 + 24 * 3.125f, 110 * 30, 20, 29, 24},
        {"g00", 1200 + 29 * 9 + 24 * 3.125f, 120 * 30, 25, 41, 24},
        {"g01", 1080 + 25 * 9 + 28 * 3.125f, 130 * 30, 24, 39, 28},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszKey);
        const CharaStatus s = ComputeCharaStatus(H(c.pszKey), Form(10, 0, "none", nullptr, "none"));
        EXPECT_FLOAT_EQ(s.fStat0, c.fHp);
        EXPECT_FLOAT_EQ(s.fStat1, c.fSp);
        EXPECT_FLOAT_EQ(s.fStat2, c.fAttack);
        EXPECT_FLOAT_EQ(s.fStat3, c.fDefence);
        EXPECT_FLOAT_EQ(s.fStat4, c.fSpeed);
        EXPECT_EQ(GetExpToNextLevel(H(c.pszKey), 10), 1000);
        EXPECT_EQ(GetExpToNextLevel(H(c.pszKey), 11), 1100);
        const CharaStatus next = ComputeCharaStatus(H(c.pszKey), Form(11, 0, "none", nullptr, "none"));
        EXPECT_FLOAT_EQ(next.fStat2, c.fAttack + 1);
        EXPECT_FLOAT_EQ(next.fStat3, c.fDefence + 1);
    }
}

// Every one of the ten characters and its second form has rows of its own:
// at the level a new game gives it (10, 5 or 3) its five figures differ from
// those of a key without rows, and at level 1 from every other form's.
TEST_F(CharaStatusTest, DemoTableGivesEveryFormFiguresOfItsOwn)
{
    const std::vector<u8> table = WriteDemoPartyStatusTable();
    ASSERT_TRUE(LoadCharaParamTable(table.data(), table.size()));
    const auto Figures = [](const char* pszKey, s32 iLevel) {
        const CharaStatus s = ComputeCharaStatus(H(pszKey), Form(iLevel, 0, "none", nullptr, "none"));
        return std::vector<f32>{s.fStat0, s.fStat1, s.fStat2, s.fStat3, s.fStat4};
    };
    std::vector<std::vector<f32>> seen;
    for (s32 c = 0; c < 10; ++c) {
        const s32 iLevel = c < 4 ? 10 : (c < 8 ? 5 : 3);
        for (const char cForm : {'n', 'g'}) {
            char szKey[8];
            std::snprintf(szKey, sizeof(szKey), "%c%02d", cForm, static_cast<int>(c));
            EXPECT_NE(Figures(szKey, iLevel), Figures("zz99", iLevel)) << szKey << " has no rows";
            const std::vector<f32> first = Figures(szKey, 1);
            for (const std::vector<f32>& other : seen) {
                EXPECT_NE(first, other) << szKey << " shows another form's figures";
            }
            seen.push_back(first);
        }
    }
}
