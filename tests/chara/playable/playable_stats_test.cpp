// Playable stats: the level row read into the stats, the skill costs, the
// attack power rules, revival and the class of the ground under the feet;
// the viewer character's drawing of one body or two.
#include "chara/playable/playable_fixture.h"

#include <string>

#include "chara/chara_field.h"
#include "chara/viewer.h"
#include "data/equip_param.h"
#include "tools/chara_level_param_writer.h"
#include "tools/equip_param_writer.h"

namespace playable {
namespace {

// Builds a row with distinct values, so a stat filled from the wrong column shows up. The level is
// the key by which the row is found, and nAbility is the index of the ability to raise, with -1
// for none.
CharaLevelRow StatRow(s16 nLevel, s32 nAbility)
{
    CharaLevelRow row = MakeCharaLevelRow(nLevel);
    row.nMaxHp = 1000;
    row.nAttack = 120;
    row.nDefence = 80;
    row.nPushResist = 10;
    row.nPushPower = 20;
    row.nRadius = 40;
    row.nHeight = 170;
    row.nCondBase = 0;
    row.nChargeBase = 30;
    row.fMoveSpeed = 55.0f;
    // 0xABCD has its top bit set for 16 bits. The stat must read back as 0xABCD, so the word may
    // not be sign-extended on the way, while nMoveWord2 must keep its -2.
    row.uMoveWord = 0xABCDu;
    row.nAbility = nAbility;
    row.nMoveWord1 = 7;
    row.nMoveWord2 = -2;
    return row;
}

class PlayableStats : public PlayableTest {
protected:
    // The costume table is loaded through a free function and does not belong to the fixture. It
    // is cleared here so that its durability of 250 cannot reach a later test that expects the
    // default of 100.
    void TearDown() override
    {
        ClearEquipTables();
        PlayableTest::TearDown();
    }
    // Builds a level file from the rows, loads it into a new playable and sets level 3, so the
    // rows passed in need one for level 3. InitStats is left to the caller, who can first put in
    // old values that it should overwrite.
    TestPlayable* WithRows(const std::vector<CharaLevelRow>& rows)
    {
        CharaLevelParamSpec spec;
        spec.rows = rows;
        m_file = BuildCharaLevelParamFile(spec);
        TestPlayable* p = NewPlayable();
        p->LoadCharaParam(ByteView(m_file.data(), m_file.size()));
        p->SetLevel(3);
        return p;
    }
    // Holds the bytes behind the ByteView given to LoadCharaParam, so they outlive WithRows. The
    // next WithRows call replaces them, so a test should work with the newest playable.
    std::vector<u8> m_file;
};

// Both cases read the same row. A party member takes the view range of 90 and the height of 170,
// while the other keeps 5 and 160; the remaining stats must come out equal. A row value of 0 for
// the condition base turns into a threshold of -1.
TEST_F(PlayableStats, InitStatsReadsTheLevelRowAndOnlyPartyMembersTakeItsRangesAndHeight)
{
    struct Case {
        u8 bParty;
        f32 fView, fHeight;
    };
    for (const Case& t : {Case{0, 5.0f, 160.0f}, Case{1, 90.0f, 170.0f}}) {
        TestPlayable* p = WithRows({StatRow(1, -1), StatRow(3, -1)});
        // The scale tells the scaled values from the plain ones: push resist 10 becomes 20 and
        // push power 20 becomes 40, but the radius stays 40.
        p->GetScale()->x = 2.0f;
        // HP and SP start above their new maxima, so InitStats must lower them: 5000 to 1000, and
        // 10 to 0 because the maximum SP is 0.
        p->S().fHp = 5000.0f;
        p->S().fSp = 10.0f;
        p->InitStats(t.bParty);
        const CharaStats& s = p->S();
        EXPECT_FLOAT_EQ(s.fMaxHp, 1000.0f) << "no global multipliers: the same for both";
        EXPECT_FLOAT_EQ(s.fHp, 1000.0f) << "lowered to the maximum";
        EXPECT_FLOAT_EQ(s.fMaxSp, 0.0f);
        EXPECT_FLOAT_EQ(s.fSp, 0.0f);
        EXPECT_FLOAT_EQ(s.fAttack, 120.0f);
        EXPECT_FLOAT_EQ(s.fDefence, 80.0f);
        EXPECT_FLOAT_EQ(s.fCondThresholdBase, -1.0f) << "0 in the row: immune";
        EXPECT_FLOAT_EQ(p->C().fCondThreshold[4], -1.0f);
        EXPECT_FLOAT_EQ(s.fChargeBase, 30.0f);
        EXPECT_FLOAT_EQ(s.fCharge, 30.0f);
        EXPECT_FLOAT_EQ(p->GetPushResist(), 20.0f) << "times the x scale";
        EXPECT_FLOAT_EQ(p->GetPushPower(), 40.0f);
        EXPECT_FLOAT_EQ(p->GetRadius(), 40.0f);
        EXPECT_FLOAT_EQ(p->GetSectorWidth(), 40.0f);
        EXPECT_FLOAT_EQ(p->C().fViewRange, t.fView);
        EXPECT_FLOAT_EQ(p->C().fViewRangeDamaged, t.fView);
        EXPECT_FLOAT_EQ(p->GetHeight(), t.fHeight);
        EXPECT_FLOAT_EQ(s.fMoveSpeed, 55.0f);
        EXPECT_EQ(s.anLevelWords[0], 0xABCD);
        EXPECT_EQ(s.anLevelWords[1], 7);
        EXPECT_EQ(s.anLevelWords[2], -2);
        EXPECT_FLOAT_EQ(s.fMaxStageMeter, 100.0f) << "a costume without a record";
        EXPECT_FLOAT_EQ(s.fStageMeter, 100.0f);
    }
}

// Index 0 is special and raises bytes 0 and 1. Indices 3 and 15 raise just their own byte, and -1,
// 16 and 1000 fall outside the table and raise none.
TEST_F(PlayableStats, AbilityIndexAndCostumeDurability)
{
    struct Case {
        s32 nIndex;
        std::vector<s32> raised;
    };
    const std::vector<Case> cases = {{-1, {}}, {0, {0, 1}}, {3, {3}}, {15, {15}}, {16, {}}, {1000, {}}};
    for (const Case& t : cases) {
        TestPlayable* p = WithRows({StatRow(3, t.nIndex)});
        // Byte 9 is in no row's raised list, so this old 4 must be gone afterwards: InitStats
        // resets the bytes before it raises one.
        p->SetAbility(9, 4);
        p->InitStats(0);
        for (s32 i = 0; i < CHARA_ABILITIES; ++i) {
            const bool bRaised = std::find(t.raised.begin(), t.raised.end(), i) != t.raised.end();
            EXPECT_EQ(p->S().nAbility[i], bRaised ? 1 : 0) << "index " << t.nIndex << " byte " << i;
        }
    }

    // With a record for the costume, its durability of 250 replaces the default of 100 and fills
    // both the maximum and the current meter.
    const std::vector<u8> costumes = WriteCostumeTable({{0x5151u, 0, 0, 250}});
    ASSERT_TRUE(LoadCostumeTable(costumes.data(), costumes.size()));
    TestPlayable* p = WithRows({StatRow(3, -1)});
    p->SetCostumeId(0x5151);
    p->InitStats(0);
    EXPECT_FLOAT_EQ(p->S().fMaxStageMeter, 250.0f);
    EXPECT_FLOAT_EQ(p->S().fStageMeter, 250.0f);
}

// No level file is loaded, so InitStats finds no row and has to leave the old values alone. It is
// called as for a party member, the case that would otherwise overwrite the height of 99.
TEST_F(PlayableStats, WithoutALevelRowNothingChanges)
{
    TestPlayable* p = NewPlayable();
    p->S().fMaxHp = 321.0f;
    p->S().fAttack = 12.0f;
    p->SetAbility(2, 1);
    p->SetHeight(99.0f);
    p->InitStats(1);
    EXPECT_FLOAT_EQ(p->S().fMaxHp, 321.0f);
    EXPECT_FLOAT_EQ(p->S().fAttack, 12.0f);
    EXPECT_EQ(p->S().nAbility[2], 1);
    EXPECT_FLOAT_EQ(p->GetHeight(), 99.0f);
}

// The costs are found through the hash of the character's name, so the key in the table and the
// name set below must match. Steps 0 and 2 hold the costs 40 and 25.
TEST_F(PlayableStats, SkillCostsComeFromTheCharacterTable)
{
    CharaParamDesc d;
    d.key.uCharaKey = CalcNameHash("n00");
    d.aSteps[0] = {1, 40};
    d.aSteps[2] = {10, 25};
    const std::vector<u8> table = WriteCharaParam({d});
    ASSERT_TRUE(LoadCharaParamTable(table.data(), table.size()));

    struct Case {
        s32 nSkill;
        bool bHalf, bFree;
        f32 fCost, fBase;
    };
    // Ability 3 halves the cost but not the base cost: 25 becomes 12.5 and the base stays 25.
    // Character flag 5 makes both 0, even with the halving on. Skill 7 has no cost in the table
    // and -1 is no valid index; both give 0.
    const Case cases[] = {{0, false, false, 40.0f, 40.0f}, {2, true, false, 12.5f, 25.0f},
                          {0, true, true, 0.0f, 0.0f},     {7, false, false, 0.0f, 0.0f},
                          {-1, false, false, 0.0f, 0.0f}};
    for (const Case& t : cases) {
        // A fresh character each row: a free-skill flag left from an earlier
        // row would make every later cost 0 whatever the table holds.
        TestPlayable* p = NewPlayable();
        p->SetCharaName(CalcNameHash("n00"));
        p->SetAbility(3, t.bHalf ? 1 : 0);
        if (t.bFree) {
            p->SetCharaFlag(5);
        }
        EXPECT_FLOAT_EQ(p->GetSkillCost(t.nSkill), t.fCost) << t.nSkill;
        EXPECT_FLOAT_EQ(p->GetBaseSkillCost(t.nSkill), t.fBase) << t.nSkill;
    }
}

// The doublings are independent and multiply: with the three of them on, 100 becomes 100 * 2 * 2 *
// 2 = 800. Ability 11 counts for kind 5 but not for kind 4, and ability 12 has no effect until the
// character is transformed.
TEST_F(PlayableStats, AttackPowerDoublings)
{
    struct Case {
        bool bPower;
        s32 nKind;
        s8 nAbility11, nAbility12;
        bool bTransformed;
        f32 fExpected;
    };
    const Case cases[] = {
        {false, 0, 0, 0, false, 100.0f}, {true, 0, 0, 0, false, 200.0f},  {false, 5, 1, 0, false, 200.0f},
        {false, 4, 1, 0, false, 100.0f}, {false, 0, 0, 1, false, 100.0f}, {false, 0, 0, 1, true, 200.0f},
        {true, 5, 1, 1, true, 800.0f},
    };
    for (const Case& t : cases) {
        TestPlayable* p = NewPlayable();
        p->S().fAttack = 100.0f;
        if (t.bPower) {
            p->SetCondition(CHARA_COND_POWER);
        }
        p->SetAbility(11, t.nAbility11);
        p->SetAbility(12, t.nAbility12);
        p->SetPartyFlags(t.bTransformed, false, false);
        EXPECT_FLOAT_EQ(p->GetAttackPower(t.nKind), t.fExpected)
            << t.bPower << " kind " << t.nKind << " " << int(t.nAbility11) << int(t.nAbility12) << t.bTransformed;
    }
}

TEST_F(PlayableStats, ReviveFillsHpAndEndsTheDefeat)
{
    TestPlayable* p = NewPlayable();
    p->S().fMaxHp = 100.0f;
    p->S().fHp = 0.0f;
    // Marks the slot as dead on top of the empty HP; Revive has to undo both.
    p->Deactivate(true);
    EXPECT_TRUE(p->IsDeadSlot());
    p->Revive();
    EXPECT_FALSE(p->IsDeadSlot());
    EXPECT_FLOAT_EQ(p->S().fHp, 100.0f);
}

// A flat ground mesh at height 0 whose polygons carry one attribute word.
class AttrGround : public CCharaFieldProbe {
public:
    void TestMeshes(CharaFieldHit* pHit, const Vector4& a, const Vector4& b, const Vector4&, s32 iKind,
                    const CharaMoveQuery*, f32) override
    {
        pHit->bHit = 0;
        // A hit needs a ground query whose path starts at or above height 0 and ends at or below
        // it. The contact takes x and z from the end point, which is exact for a vertical probe.
        if (iKind == CHARA_MESH_GROUND && a.y >= 0.0f && b.y <= 0.0f) {
            pHit->bHit = 1;
            pHit->vContact = Vector4(b.x, 0.0f, b.z, 0.0f);
            pHit->vStop = pHit->vContact;
            pHit->vNormal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
            pHit->uAttribute = uAttr;
        }
    }
    u32 uAttr = 0;
};

// Bits 16 to 22 of the attribute word stand for classes 1 to 7, so the class is the bit number
// minus 15 and the highest one set wins. GetGroundKind returns what the last probe found.
TEST_F(PlayableStats, GroundClassIsTheHighestWhollyContainedMask)
{
    TestPlayable* p = NewPlayable();
    EXPECT_EQ(p->ProbeGroundKind(), 0) << "no field: nothing";

    AttrGround ground;
    m_links.pProbe = &ground;
    // The playable needs a field pointer before it probes at all; the answers come from the
    // AttrGround in m_links.
    CCharaWorldField field;  // only handed back to the links
    CCharaWorldField* pField = &field;
    p->SetFieldCtrl(pField);
    p->C().vEventPos = Vector4(0.0f, 10.0f, 0.0f, 1.0f);
    struct Case {
        u32 uAttr;
        s32 nClass;
    };
    // Bits 17 and 19 give classes 2 and 4, so 4 wins, and the low 16 bits add nothing. Bits 15 and
    // 23 lie just outside the range and give 0.
    const Case cases[] = {{0, 0},          {1u << 16, 1},           {1u << 18, 3},
                          {(1u << 16) | (1u << 22), 7}, {(1u << 17) | (1u << 19) | 0xFFFF, 4},
                          {1u << 15, 0},   {1u << 23, 0}};
    for (const Case& t : cases) {
        ground.uAttr = t.uAttr;
        EXPECT_EQ(p->ProbeGroundKind(), t.nClass) << std::hex << t.uAttr;
        EXPECT_EQ(p->GetGroundKind(), t.nClass);
    }
    // From height 10 a probe of 50 reaches -40 and crosses the ground; from 80 it stops at 30, so
    // even the highest class bit is not seen.
    p->C().vEventPos = Vector4(0.0f, 80.0f, 0.0f, 1.0f);
    ground.uAttr = 1u << 22;
    EXPECT_EQ(p->ProbeGroundKind(), 0) << "the ground lies more than 50 below: no hit";
    // The field and the ground are locals of this test, so the pointers to them are dropped before
    // they go out of scope.
    p->SetFieldCtrl(nullptr);
    m_links.pProbe = nullptr;
}

// The row log must read 5, the row of weapon entry 0, and then 100 plus the toon value for the
// body rows. The source character itself draws nothing.
TEST_F(PlayableStats, TheViewersSecondBodyDrawsOnlyItsFirstWeaponAndItsBodyRows)
{
    TestPlayable* pSource = NewPlayable();
    TestPlayable* pBody = NewPlayable();
    pBody->SetDrawWeapons(true);
    Matrix44 view, projection;
    Mat44SetIdentity(&view);
    Mat44SetIdentity(&projection);
    for (const u8 toon : {u8{0}, u8{1}}) {
        // The log grows with each draw, so it is emptied to compare one call at a time.
        pBody->rows.clear();
        CViewerPlayable2::DrawSecond(pBody, view, projection, pSource, toon);
        EXPECT_EQ(pBody->rows, (std::vector<s32>{5, 100 + toon})) << "no head, hair or accessories";
    }
    EXPECT_TRUE(pSource->rows.empty());
    pBody->rows.clear();
    CViewerPlayable2::DrawSecond(pBody, view, projection, nullptr, 0);
    EXPECT_TRUE(pBody->rows.empty()) << "without a source nothing is drawn";
}

// A viewer character whose draw steps are logged.
class LoggedViewer : public CViewerPlayable2 {
public:
    void DrawHeadRows(const Matrix44&, const Matrix44&, const Matrix44&, u8 a, u8 cull, u8) override
    {
        Log('H', a, cull);
    }
    void DrawWeapons(const Matrix44&, const Matrix44&, u8 a, u8 cull, u8) override { Log('W', a, cull); }
    void DrawAccessories(const Matrix44&, const Matrix44&, u8 a, u8 cull, u8) override { Log('A', a, cull); }
    void DrawBodyRows(const Matrix44&, const Matrix44&, const Matrix44&, u8 a, u8 cull, u8) override
    {
        Log('B', a, cull);
    }
    // Adds one letter per step, so the string shows which parts were drawn and in what order.
    // bCulled stays set once a step comes with culling on or with a other than 1, so one check
    // after several draws covers them together.
    void Log(char c, u8 a, u8 cull)
    {
        log += c;
        bCulled = bCulled || cull != 0 || a != 1;
    }
    std::string log;
    bool bCulled = false;
};

TEST_F(PlayableStats, TheViewerDrawsEverythingUnculledAndWithTwoBodiesNoWeaponOnTheFirst)
{
    LoggedViewer v;
    v.ViewerInit();
    Matrix44 view, projection;
    Mat44SetIdentity(&view);
    Mat44SetIdentity(&projection);
    struct Case {
        s32 nChara;
        u8 bTransformed;
        const char* pszLog;
    };
    // The weapon step disappears when character 8 is transformed. The other two rows change one
    // condition each, and W is back, so both conditions are needed.
    const Case cases[] = {{8, 1, "HAB"}, {8, 0, "HWAB"}, {3, 1, "HWAB"}};
    for (const Case& t : cases) {
        v.SetCharacter(t.nChara, nullptr, t.bTransformed);
        v.BeginLoad(t.bTransformed);
        v.log.clear();
        v.DrawViewer(view, projection, 0);
        EXPECT_EQ(v.log, t.pszLog) << t.nChara << " " << int(t.bTransformed);
    }
    EXPECT_FALSE(v.bCulled) << "drawn with a = 1 and no view culling";
    // The last row left character 3 in place, whose single pass is HWAB; with this flag DrawBody
    // runs that sequence twice.
    v.SetFlag(CAST_FLAG_SECOND_PASS);
    v.log.clear();
    v.DrawBody(view, projection);
    EXPECT_EQ(v.log, "HWABHWAB") << "the toon pass draws again";
    v.ViewerRelease();
}

}  // namespace
}  // namespace playable
