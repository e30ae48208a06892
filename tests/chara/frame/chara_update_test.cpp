// The action update frame by frame on real characters: the one-frame lag
// after a motion's end, the fall, the jump, damage and death numbers, and
// the partner attack run by the camera player for itself and its partner.
// Stand-ins: a recording effect bank and camera link.
#include <memory>
#include <set>

#include "chara/chara_effect_bank.h"
#include "chara/shot_emitter.h"
#include "chara_fixture.h"
#include "effect/cbm3ctrl.h"

namespace charatest {
namespace {

class UpdateChara : public TestChara {
public:
    explicit UpdateChara(s32 nKind = CAST_KIND_PARTY) : TestChara(nKind) {}
    void UpdateAction() override { CCharacter::UpdateAction(); }
    bool IsMotionEnd(s32) override { return bMotionEnded; }
    bool HasActionMotion(s32 iCat, s32 iNo) override { return motions.count(iCat * 100 + iNo) != 0; }
    void Deactivate(bool bNow) override
    {
        (void)bNow;
        ++nDeactivated;
    }
    bool PlayActionVoice(s32 iRow, s32 iPriority) override
    {
        voices.push_back(iRow * 100 + iPriority);
        return true;
    }
    // A frame: the motion's end state, then the update.
    void Frame(bool bEnded)
    {
        bMotionEnded = bEnded;
        actions.clear();
        UpdateAction();
    }
    void Put(s32 iCat, s32 iNo, s32 nMode = 1)
    {
        C().nActionCat = iCat;
        C().nActionNo = iNo;
        C().nActionMode = nMode;
        C().bMotionEndSeen = 0;
        actions.clear();
    }

    bool bMotionEnded = false;
    std::set<s32> motions;
    s32 nDeactivated = 0;
    std::vector<s32> voices;
};

class RecordBank : public NullBank {
public:
    s32 Play(const EffectParam& param) override
    {
        played.push_back(param);
        return 1;
    }
    std::vector<EffectParam> played;
};

class PartnerCamera : public TestCameraLinks {
public:
    void SetFollowCast(CCharaWorldCamera*, CCast* pCast) override { follows.push_back(pCast); }
    void SetOverrideOffset(CCharaWorldCamera*, const Vector4& offset, f32, f32) override { offsets.push_back(offset); }
    std::vector<CCast*> follows;
    std::vector<Vector4> offsets;
};

class UpdateTest : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        SetCharaEffectBank(&m_bank);
        m_pChara = std::make_unique<UpdateChara>();
        m_pChara->bTakeAttack = false;
        m_pChara->S().fMaxHp = 100.0f;
        m_pChara->S().fHp = 100.0f;
    }
    void TearDown() override
    {
        m_pChara.reset();
        SetCharaCameraLinks(&m_camera);
        SetCharaEffectBank(nullptr);
        CharaTest::TearDown();
    }
    std::vector<ActionCall> Acts() const { return m_pChara->actions; }

    RecordBank m_bank;
    std::unique_ptr<UpdateChara> m_pChara;
};

using Calls = std::vector<ActionCall>;

TEST_F(UpdateTest, MotionEndActsInTheNextFrame)
{
    UpdateChara& c = *m_pChara;
    c.Motion().pCurMotion = c.Motion().nCurMotionSlot;  // a motion record
    c.Put(2, 2);
    c.Frame(false);
    c.Frame(true);  // the motion ends in this frame
    EXPECT_TRUE(Acts().empty());
    c.Frame(true);
    EXPECT_EQ(Acts(), (Calls{{0, 0}}));
}

TEST_F(UpdateTest, WalkWithoutMoveStandsAndTheFallWaitsFiveUnits)
{
    UpdateChara& c = *m_pChara;
    c.Put(1, 0);
    c.Frame(false);
    EXPECT_EQ(Acts(), (Calls{{0, 0}}));
    EXPECT_FLOAT_EQ(c.C().fWalkScale2, 1.0f);

    struct Case {
        f32 fTime;
        Vector4 knock;
        bool bFalls;
    } cases[] = {
        {5.0f, Vector4(), false},
        {5.1f, Vector4(), true},
        {9.0f, Vector4(0, 3, 0, 0), false},
    };
    for (const Case& k : cases) {
        c.Put(0, 0, 2);
        c.C().fActionModeTime = k.fTime;
        c.C().vKnockVel = k.knock;
        c.Frame(false);
        const bool bFell = !Acts().empty() && Acts()[0] == ActionCall{4, 3};
        EXPECT_EQ(bFell, k.bFalls) << k.fTime;
    }
}

TEST_F(UpdateTest, JumpNumbers)
{
    UpdateChara& c = *m_pChara;
    struct Case {
        s32 nNo;
        s32 nMode;
        bool bEnded;
        f32 fVelY;
        Calls want;
    } cases[] = {
        {0, 2, true, 50.0f, {{4, 1}}},
        {1, 2, false, 5.0f, {{4, 2}}},
        {1, 2, false, 50.0f, {}},
        {2, 2, true, 50.0f, {{4, 3}}},
        {2, 1, true, 50.0f, {{4, 4}}},  // ended but landed: 4 wins
        {3, 1, false, 0.0f, {{4, 4}}},
        {4, 1, true, 0.0f, {{0, 0}}},
        {5, 1, false, 0.0f, {{4, 7}}},
    };
    for (const Case& k : cases) {
        c.Put(4, k.nNo, k.nMode);
        c.C().bMotionEndSeen = k.bEnded ? 1 : 0;
        c.C().vVelocity = Vector4(10, k.fVelY, 10, 0);
        c.Frame(k.bEnded);
        EXPECT_EQ(Acts(), k.want) << "jump " << k.nNo;
    }
    c.Put(4, 7, 2);
    c.C().vVelocity = Vector4(10, 0, 10, 0);
    c.Frame(false);
    EXPECT_FLOAT_EQ(c.C().vVelocity.x, 8.0f);
}

TEST_F(UpdateTest, DamageChainsAndDeaths)
{
    UpdateChara& c = *m_pChara;
    c.motions = {611};
    struct Case {
        s32 nNo;
        bool bDead;
        s32 nMode;
        f32 fKnock;
        bool bEnded;
        Calls want;
    } cases[] = {
        {10, false, 1, 0.0f, true, {{6, 11}}},
        {14, false, 1, 0.0f, true, {{0, 0}}},  // no motion for 15: stand
        {11, false, 1, 0.0f, false, {{0, 0}}}, // landed, but 12 has no motion
        {3, false, 1, 0.0f, true, {{0, 0}}},
        {12, true, 1, 0.05f, false, {{7, 0}}}, // lies still: dies
        {12, true, 1, 5.0f, false, {}},        // still sliding
        {17, true, 2, 5.0f, true, {{7, 0}}},
        {36, true, 2, 5.0f, false, {{7, 0}}},
        {17, false, 1, 0.0f, true, {{0, 0}}},
    };
    for (const Case& k : cases) {
        c.Put(6, k.nNo, k.nMode);
        c.SetHp(k.bDead ? 0.0f : 100.0f);
        c.C().vKnockVel = Vector4(k.fKnock, 0, 0, 0);
        c.C().bMotionEndSeen = k.bEnded ? 1 : 0;
        c.Frame(k.bEnded);
        EXPECT_EQ(Acts(), k.want) << "damage " << k.nNo;
    }
    EXPECT_EQ(c.voices.back(), 521);
    // Slowed knock-down: the motion runs 2.5 times faster on the ground.
    c.Put(6, 10, 1);
    c.SetHp(100.0f);
    c.Frame(false);
    EXPECT_FLOAT_EQ(c.C().fMotionSpeed, 2.5f);
}

TEST_F(UpdateTest, DashAttackAndAirRecovery)
{
    UpdateChara& c = *m_pChara;
    // A looping dash start moves on once its ramp is full.
    c.Motion().bCurMotionLoop = 1;
    c.Put(2, 0);
    c.C().fDashRamp = 0.95f;
    c.RaiseRequest(CHARA_REQ_MOVE);
    c.Frame(false);
    EXPECT_EQ(Acts(), (Calls{{2, 1}}));
    EXPECT_FLOAT_EQ(c.C().fDashRamp, 1.0f);
    // Turning while dashing slows it: cos^2 of the heading difference.
    c.SetRotation(Vector4(0, 0, 0, 0));
    c.C().vTargetRot.y = 3.14159265f / 3.0f;
    c.Frame(false);
    EXPECT_NEAR(c.C().fWalkScale, 0.25f, 1e-4f);

    // An attack ends on the ground in standing, in the air in a fall.
    AtkActionEntry entry;
    c.SetCurAction(&entry);
    const s32 anMode[2] = {1, 2};
    const Calls want[2] = {{{0, 0}}, {{4, 3}}};
    for (s32 i = 0; i < 2; ++i) {
        c.Put(3, 0, anMode[i]);
        c.C().bMotionEndSeen = 1;
        c.Frame(true);
        EXPECT_EQ(Acts(), want[i]) << anMode[i];
    }
    // Event windows: kind 1 drops the body collision, kind 5 deactivates.
    AtkFrameEvent ev{};
    ev.nKind = 1;
    ev.fEnd = -1.0f;
    entry.frameEvents = {ev};
    c.Put(3, 0, 1);
    c.Frame(false);
    EXPECT_FALSE(c.TestFlag(CAST_FLAG_BODY_HIT));
    entry.frameEvents[0].nKind = 5;
    c.Frame(false);
    EXPECT_TRUE(c.TestFlag(CAST_FLAG_BODY_HIT));
    EXPECT_EQ(c.nDeactivated, 1);
    c.SetCurAction(nullptr);

    c.Put(5, 0, 2);
    c.C().bMotionEndSeen = 1;
    c.Frame(true);
    EXPECT_EQ(Acts(), (Calls{{4, 3}}));
}

TEST_F(UpdateTest, DeathNumbers)
{
    UpdateChara& c = *m_pChara;
    c.SetHp(0.0f);
    c.Put(7, 0);
    c.Frame(false);
    EXPECT_EQ(Acts(), (Calls{{7, 1}}));
    c.Put(7, 1);
    c.Frame(false);
    EXPECT_EQ(Acts(), (Calls{{7, 2}}));  // no motion: a party member goes on
    c.Put(7, 2);
    c.Frame(false);
    EXPECT_EQ(c.nDeactivated, 1);
    // Revived while the motion of number 1 plays: back to standing.
    c.motions = {701};
    c.Put(7, 1);
    c.SetHp(10.0f);
    c.Frame(false);
    EXPECT_EQ(Acts(), (Calls{{0, 0}}));
}

// An enemy's fall has no way on by itself: it used to stay in (7, 1) for
// good. It ends through the death end, fades, and goes once the fade is done.
TEST_F(UpdateTest, AnEnemyEndsItsDeathThroughTheFade)
{
    UpdateChara e(CAST_KIND_ENEMY);
    e.bTakeAttack = false;
    e.S().fMaxHp = 100.0f;
    e.SetHp(0.0f);
    e.Put(7, 1);
    e.Frame(false);
    EXPECT_EQ(e.actions, (Calls{{7, 2}}));
    EXPECT_TRUE(e.IsFading());
    EXPECT_FALSE(e.IsFadeDone());
    e.actions.clear();
    e.Frame(false);
    EXPECT_EQ(e.nDeactivated, 0) << "not while the fade runs";
    e.C().bodyFade.fTime = e.C().bodyFade.fEnd;
    e.Frame(false);
    EXPECT_EQ(e.nDeactivated, 1);
    EXPECT_TRUE(e.actions.empty());

    // While its fall's motion plays it waits for the motion's end.
    UpdateChara w(CAST_KIND_ENEMY);
    w.S().fMaxHp = 100.0f;
    w.SetHp(0.0f);
    w.motions = {701};
    w.Motion().pCurMotion = w.Motion().nCurMotionSlot;  // a motion record
    w.Put(7, 1);
    w.Frame(false);
    EXPECT_TRUE(w.actions.empty());
    w.Frame(true);  // the motion ends in this frame
    EXPECT_TRUE(w.actions.empty());
    w.Frame(true);
    EXPECT_EQ(w.actions, (Calls{{7, 2}}));

    // Its lying motion loops and never ends: it leaves once it has been dead
    // for three seconds.
    UpdateChara l(CAST_KIND_ENEMY);
    l.S().fMaxHp = 100.0f;
    l.SetHp(0.0f);
    l.motions = {701};
    l.Motion().pCurMotion = l.Motion().nCurMotionSlot;
    l.Put(7, 1);
    l.C().fDeadTime = 3.0f * GetFrameRateF();
    l.Frame(false);
    l.Frame(false);
    EXPECT_TRUE(l.actions.empty());
    l.C().fDeadTime += 0.5f;
    l.Frame(false);
    EXPECT_EQ(l.actions, (Calls{{7, 2}}));
    EXPECT_TRUE(l.IsFading());

    // A party member lies on while its motion plays.
    UpdateChara m;
    m.S().fMaxHp = 100.0f;
    m.SetHp(0.0f);
    m.motions = {701};
    m.Motion().pCurMotion = m.Motion().nCurMotionSlot;
    m.Put(7, 1);
    m.C().fDeadTime = 10.0f * GetFrameRateF();
    m.Frame(false);
    m.Frame(false);
    EXPECT_TRUE(m.actions.empty());
}

TEST_F(UpdateTest, PartnerAttackWithTwoCharacters)
{
    PartnerCamera camera;
    SetCharaCameraLinks(&camera);
    UpdateChara& leader = *m_pChara;
    UpdateChara partner;
    partner.bTakeAttack = false;
    partner.S().fMaxHp = partner.S().fHp = 100.0f;
    leader.pPartner = &partner;
    camera.pPlayer = &leader;
    CCharaWorldCamera world;
    CCharaWorldCamera* pMgr = &world;
    leader.SetCameraMgr(pMgr);
    partner.SetCameraMgr(pMgr);
    leader.SetPosition(Vector4(1000, 0, 0, 0));
    leader.SetRotation(Vector4(0, 3.14159265f / 2.0f, 0, 0));

    leader.Put(8, 0);
    leader.Frame(false);
    EXPECT_TRUE(IsHitStopActive());
    EXPECT_FLOAT_EQ(GetHitStopRecord().fStopTime, 150.0f);
    EXPECT_FLOAT_EQ(GetHitStopRecord().fStopScale, 0.0f);
    EXPECT_TRUE(IsHitStopExempt(&leader));
    EXPECT_TRUE(IsHitStopExempt(&partner));
    // The side point: (-200, 0, 0) turned by a quarter turn.
    EXPECT_NEAR(partner.GetPosition()->x, 1000.0f, 1e-3f);
    EXPECT_NEAR(partner.GetPosition()->z, 200.0f, 1e-3f);
    EXPECT_EQ(partner.actions, (Calls{{8, 1}}));
    ASSERT_FALSE(m_bank.played.empty());
    EXPECT_EQ(m_bank.played[0].uEffectId, 28u);
    EXPECT_EQ(camera.follows, std::vector<CCast*>{&partner});
    EXPECT_FALSE(leader.TestFlag(CAST_FLAG_PUSHABLE));

    leader.C().fActionTime = 46.0f;
    leader.Frame(false);
    EXPECT_EQ(Acts(), (Calls{{8, 2}}));
    EXPECT_EQ(partner.actions.back(), (ActionCall{8, 2}));

    partner.bMotionEnded = true;
    leader.C().bMotionEndSeen = 1;
    leader.Frame(true);
    EXPECT_EQ(Acts(), (Calls{{8, 3}}));

    leader.C().bMotionEndSeen = 1;
    leader.Frame(true);
    EXPECT_EQ(Acts(), (Calls{{8, 4}}));
    EXPECT_EQ(m_bank.played.back().uEffectId, 77u);
    EXPECT_NEAR(m_bank.played.back().position.z, 100.0f, 1e-3f);
    EXPECT_FALSE(IsHitStopActive());
    EXPECT_FLOAT_EQ(partner.C().fHideTime, 99999.0f);

    // No attack row left: both shown, the sequence ends.
    leader.Frame(false);
    EXPECT_EQ(Acts(), (Calls{{8, 5}}));
    ASSERT_EQ(camera.offsets.size(), 1u);
    EXPECT_FLOAT_EQ(camera.offsets[0].z, -750.0f);
    EXPECT_FLOAT_EQ(partner.C().fHideTime, 0.0f);

    // The partner's own end: effect 28 again, the camera lets go.
    camera.pPlayer = nullptr;
    partner.Put(8, 5);
    partner.C().bMotionEndSeen = 1;
    partner.Frame(true);
    EXPECT_EQ(partner.actions, (Calls{{0, 0}}));
    EXPECT_EQ(m_bank.played.back().uEffectId, 28u);
    EXPECT_EQ(camera.follows.back(), nullptr);
    EXPECT_TRUE(partner.TestFlag(CAST_FLAG_PUSHABLE));
}

}  // namespace
}  // namespace charatest
