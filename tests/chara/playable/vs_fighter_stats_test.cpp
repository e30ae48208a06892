// The demo's VS figures: the opponent of a VS match is an enemy body that
// takes its stats from its model pack's level row (its level is the
// difficulty + 1), the player's fighter the story figures of the character
// table; a blow of the demo's string takes tens of HP either way.
#include "chara/playable/playable_fixture.h"

#include <cstring>
#include <string>

#include "chara/ccharacter.h"
#include "data/chara_status.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "system/name_hash.h"
#include "tools/chara_data_writer.h"
#include "tools/demo_party_status_writer.h"
#include "tools/flag_table_writer.h"

namespace playable {
namespace {

// The demo string's two steps strike at power x attack / 10 (powers 10 and
// 14, tools/chara_data_writer.cpp).
constexpr f32 kLightPower = 10.0f;
constexpr f32 kHeavyPower = 14.0f;

class VsFighterStats : public PlayableTest {
protected:
    void SetUp() override
    {
        PlayableTest::SetUp();
        // No level-one charm: "SET_ACCE009" at -1 in a bound flag table.
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = WriteFlagTable({{FLAG_KIND_INT8, FLAG_SCOPE_GAME, "SET_ACCE009", -1}});
        BindFlagTable(m_flags.data(), m_flags.size());
        ResetGameFlags(false);
        m_table = WriteDemoPartyStatusTable();
        ASSERT_TRUE(LoadCharaParamTable(m_table.data(), m_table.size()));
    }
    void TearDown() override
    {
        ClearEquipTables();
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
        }
        PlayableTest::TearDown();
    }
    // The opponent as the VS stage loads it: its model pack's rows, the
    // level of the difficulty, the enemy's stats (no party multipliers).
    TestPlayable* Opponent(const char* pszKey, s32 iDifficulty)
    {
        m_files.push_back(BuildDemoFighterParam(pszKey));
        TestPlayable* p = NewPlayable();
        p->LoadCharaParam(ByteView(m_files.back().data(), m_files.back().size()));
        p->SetLevel(iDifficulty + 1);
        p->InitStats(0);
        return p;
    }
    std::vector<u8> m_flags;
    std::vector<u8> m_table;
    std::vector<std::vector<u8>> m_files;
};

// Every damage roll lies within a tenth either side of power less defence.
void ExpectBlow(f32 fPower, f32 fDefence, f32 fExpected)
{
    for (s32 i = 0; i < 20; ++i) {
        const f32 f = CalcDamage(fPower, fDefence, false);
        EXPECT_GE(f, fExpected * 0.9f - 0.01f) << "power " << fPower << " defence " << fDefence;
        EXPECT_LE(f, fExpected * 1.1f + 0.01f) << "power " << fPower << " defence " << fDefence;
    }
}

TEST_F(VsFighterStats, EachFighterAndDifficultyHasItsOwnRow)
{
    // Six tenths of the first level's HP and a tenth more a difficulty;
    // twice the attack, 20 more and 10 more a difficulty; no defence.
    struct Case {
        const char* pszKey;
        s32 iDifficulty;
        f32 fHp, fAttack;
    };
    const Case kCases[] = {
        {"n00", 0, 540, 54},  {"n00", 2, 720, 74}, {"n08", 1, 770, 60},
        {"g04", 2, 1056, 94}, {"n09", 0, 396, 54}, {"zzz", 0, 540, 54},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszKey) + " difficulty " + std::to_string(c.iDifficulty));
        TestPlayable* p = Opponent(c.pszKey, c.iDifficulty);
        EXPECT_FLOAT_EQ(p->S().fMaxHp, c.fHp);
        EXPECT_FLOAT_EQ(p->S().fAttack, c.fAttack);
        EXPECT_FLOAT_EQ(p->S().fDefence, 0.0f);
        EXPECT_FLOAT_EQ(p->GetRadius(), 70.0f) << "the body alike in every row";
        EXPECT_FLOAT_EQ(p->S().fMoveSpeed, 48.0f);
    }
    // A level past the rows (the party's level 10) falls to the lowest row.
    m_files.push_back(BuildDemoFighterParam("n00"));
    TestPlayable* p = NewPlayable();
    p->LoadCharaParam(ByteView(m_files.back().data(), m_files.back().size()));
    p->SetLevel(10);
    p->InitStats(1);
    EXPECT_FLOAT_EQ(p->GetRadius(), 70.0f);
    EXPECT_FLOAT_EQ(p->GetHeight(), 160.0f);
}

TEST_F(VsFighterStats, ABlowEitherWayTakesTensOfHp)
{
    // The player's leader at level 10: attack 21 and defence 31 from the
    // character table (its own test works them by hand).
    FormRecord form{};
    form.iLevel = 10;
    const CharaStatus leader = ComputeCharaStatus(CalcNameHash("n00"), form);
    ASSERT_FLOAT_EQ(leader.fStat2, 21.0f);
    ASSERT_FLOAT_EQ(leader.fStat3, 31.0f);

    struct Case {
        const char* pszKey;
        s32 iDifficulty;
        f32 fTaken[2];  // the leader's light and heavy step on the opponent
        f32 fDealt[2];  // the opponent's light and heavy step on the leader
    };
    const Case kCases[] = {
        // 21 - 0, 29.4 - 0; 54 - 31, 75.6 - 31
        {"n00", 0, {21.0f, 29.4f}, {23.0f, 44.6f}},
        // 74 - 31, 103.6 - 31
        {"n00", 2, {21.0f, 29.4f}, {43.0f, 72.6f}},
        // 94 - 31, 131.6 - 31
        {"g04", 2, {21.0f, 29.4f}, {63.0f, 100.6f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszKey) + " difficulty " + std::to_string(c.iDifficulty));
        TestPlayable* p = Opponent(c.pszKey, c.iDifficulty);
        const f32 fTheirDefence = p->GetDefence();
        ExpectBlow(leader.fStat2 * kLightPower * 0.1f, fTheirDefence, c.fTaken[0]);
        ExpectBlow(leader.fStat2 * kHeavyPower * 0.1f, fTheirDefence, c.fTaken[1]);
        ExpectBlow(p->S().fAttack * kLightPower * 0.1f, leader.fStat3, c.fDealt[0]);
        ExpectBlow(p->S().fAttack * kHeavyPower * 0.1f, leader.fStat3, c.fDealt[1]);
    }
}

}  // namespace
}  // namespace playable
