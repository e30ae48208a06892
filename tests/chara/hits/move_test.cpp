// Movement steps: the move through the field (no field, walls, the 60
// degree snap), turning, gravity and the action velocity with their step
// limit, the lock-on upkeep and the fall recovery.
#include <cmath>

#include "fake_field.h"
#include "hits_fixture.h"

namespace hitstest {
namespace {

class Move : public HitsTest {
protected:
    void SetUp() override
    {
        HitsTest::SetUp();
        SetCharaStageLinks(&m_fieldStage);
    }
    FakeField m_field;
    CCharaWorldField m_worldField;  // the field handle the character holds
    FieldStage m_fieldStage{&m_field};
};

TEST_F(Move, WithoutAFieldTheBoxAndThePlane)
{
    HitChara c;
    c.SetPosition(Vector4(3000.0f, 10.0f, -3000.0f, 0.0f));
    c.MoveTo(Vector4(3200.0f, -5.0f, -3300.0f, 0.0f));
    EXPECT_FLOAT_EQ(c.GetPosition()->x, 3100.0f);
    EXPECT_FLOAT_EQ(c.GetPosition()->z, -3100.0f);
    EXPECT_FLOAT_EQ(c.GetPosition()->y, 0.0f);
    EXPECT_EQ(c.Core().nPendingActionMode, 1);
    c.MoveTo(Vector4(3000.0f, 40.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(c.GetPosition()->y, 40.0f);
    EXPECT_EQ(c.Core().nPendingActionMode, 2);

    // a character whose step is 0.0001 or less does not move
    c.SetOwnStep(0.0001f);
    c.MoveTo(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(c.GetPosition()->x, 3000.0f);
}

TEST_F(Move, InAFieldWallsAndGround)
{
    HitChara c;
    c.SetFieldCtrl(&m_worldField);
    c.SetRadius(30.0f);
    m_field.walls.push_back({Vector4(100.0f, 0.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), Vector4(), 0});
    c.SetPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    c.MoveTo(Vector4(200.0f, -2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(c.GetPosition()->x, 70.0f, 1e-3f);
    EXPECT_EQ(c.Core().nPendingActionMode, 1);

    // a tiny move into the wall keeps the position
    c.MoveTo(Vector4(71.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(c.GetPosition()->x, 70.0f, 1e-3f);

    // standing still on the ground, nothing pending
    c.C().nPendingActionMode = 0;
    c.MoveTo(*c.GetPosition());
    EXPECT_EQ(c.Core().nPendingActionMode, 1);
    c.C().nPendingActionMode = 0;
    c.SetPosition(Vector4(0.0f, 20.0f, 0.0f, 0.0f));
    c.MoveTo(*c.GetPosition());
    EXPECT_EQ(c.Core().nPendingActionMode, 2);
    // a mode already pending stays as it is
    c.C().nPendingActionMode = 1;
    c.MoveTo(*c.GetPosition());
    EXPECT_EQ(c.Core().nPendingActionMode, 1);
}

TEST_F(Move, WalkingDownASlopeSnapsWithinSixtyDegrees)
{
    // ground falls away past x = 0 at 50 degrees (within 60), then a cliff
    m_field.ground = {{-1000.0f, -1000.0f, 0.0f, 1000.0f, 0.0f},
                      {0.0f, -1000.0f, 1000.0f, 1000.0f, 0.0f, -std::tan(50.0f * kPi / 180.0f)}};
    HitChara c;
    c.SetFieldCtrl(&m_worldField);
    c.SetRadius(1.0f);
    c.SetPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    c.MoveTo(Vector4(40.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.Core().nPendingActionMode, 1);
    EXPECT_NEAR(c.GetPosition()->y, -40.0f * std::tan(50.0f * kPi / 180.0f), 1e-2f);

    m_field.ground[1].fSlopeX = -std::tan(70.0f * kPi / 180.0f);
    c.SetPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    c.MoveTo(Vector4(40.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.Core().nPendingActionMode, 2) << "steeper than 60 degrees: airborne";

    // not for a short move (25 or less) nor in the air
    m_field.ground[1].fSlopeX = -std::tan(50.0f * kPi / 180.0f);
    c.SetPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    c.SetActionModeValue(2);
    c.MoveTo(Vector4(40.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.Core().nPendingActionMode, 2);
}

TEST_F(Move, CoarseProbeFarFromTheCamera)
{
    // Counted through the ground samples of the fake: 4 when coarse, 8 otherwise.
    CCamera camera;
    m_camera.pCamera = &camera;
    HitChara c;
    m_camera.pPlayer = &c;
    c.SetCameraMgr(&m_worldCamera);
    c.SetFieldCtrl(&m_worldField);
    c.SetPosition(Vector4(0.0f, 30.0f, 0.0f, 0.0f));
    camera.SetPosition(Vector4(1201.0f, 30.0f, 0.0f, 0.0f));
    m_field.heightLog.clear();
    c.MoveTo(Vector4(0.0f, 25.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_field.heightLog.size(), 8u);
    camera.SetPosition(Vector4(1199.0f, 30.0f, 0.0f, 0.0f));
    c.SetPosition(Vector4(0.0f, 30.0f, 0.0f, 0.0f));
    m_field.heightLog.clear();
    c.MoveTo(Vector4(0.0f, 25.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_field.heightLog.size(), 12u);
}

TEST_F(Move, TurningTakesTheShortWay)
{
    HitChara c;
    c.C().nActionCat = 0;  // stand: a turn speed from the table
    c.RaiseRequest(CHARA_REQ_MOVE);
    const f32 fFrom = (350.0f - 180.0f) * kPi / 180.0f - kPi;
    c.SetRotation(Vector4(0.0f, fFrom, 0.0f, 0.0f));
    c.C().vTargetRot = Vector4(0.0f, 10.0f * kPi / 180.0f, 0.0f, 0.0f);
    c.SetOwnStep(100.0f);
    c.StepTurn();
    EXPECT_NEAR(c.GetRotation()->y, 10.0f * kPi / 180.0f, 1e-4f) << "+20 degrees, not -340";

    // limited to speed x step
    const ActionParam* pParam = GetActionParam(0, 0);
    ASSERT_NE(pParam, nullptr);
    if (pParam->fTurnSpeed > 0.0f) {
        c.SetRotation(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
        c.C().vTargetRot = Vector4(0.0f, 170.0f * kPi / 180.0f, 0.0f, 0.0f);
        const f32 fStep = 1.0f / pParam->fTurnSpeed;  // one degree
        c.SetOwnStep(fStep);
        c.StepTurn();
        EXPECT_NEAR(c.GetRotation()->y, 1.0f * kPi / 180.0f, 1e-4f);
    }
}

TEST_F(Move, GravityAndVelocityUseAtMostThreeSteps)
{
    HitChara c;
    c.C().nActionCat = 4;
    c.C().nActionNo = 0;
    c.SetActionModeValue(2);
    const ActionParam* pParam = GetActionParam(4, 0);
    ASSERT_NE(pParam, nullptr);
    c.C().vVelocity = Vector4(2.0f, 10.0f, 0.0f, 0.0f);
    c.SetOwnStep(5.0f);
    c.ApplyVelocity();
    EXPECT_FLOAT_EQ(c.Core().vExtraVel.x, 6.0f);
    EXPECT_FLOAT_EQ(c.Core().vExtraVel.y, 30.0f);
    c.ApplyGravity();
    EXPECT_FLOAT_EQ(c.Core().vVelocity.y, 10.0f - pParam->fGravity * 3.0f);

    // on the ground a downward pull ends and the knock keep is limited
    c.SetActionModeValue(1);
    c.C().vVelocity = Vector4(0.0f, -1.0f, 0.0f, 0.0f);
    c.C().vKnockVel = Vector4(0.0f, 0.5f, 0.0f, 0.0f);
    c.C().fKnockKeep = 0.97f;
    c.SetOwnStep(1.0f);
    c.ApplyGravity();
    EXPECT_EQ(c.Core().vVelocity.y, 0.0f);
    EXPECT_EQ(c.Core().vKnockVel.y, 0.0f);
    EXPECT_FLOAT_EQ(c.Core().fKnockKeep, 0.9f);

    // attacks: the motion carries the body, else the attack drop
    c.SetActionModeValue(2);
    c.C().nActionCat = 3;
    c.C().nActionNo = 2;
    c.C().vVelocity = Vector4();
    c.C().vPrevRootPos = Vector4(0.0f, 0.05f, 0.0f, 0.0f);
    c.ApplyGravity();
    EXPECT_FLOAT_EQ(c.Core().vVelocity.y, -0.18f);
    c.C().vPrevRootPos = Vector4(0.0f, 0.5f, 0.0f, 0.0f);
    c.ApplyGravity();
    EXPECT_EQ(c.Core().vVelocity.y, 0.0f);
}

TEST_F(Move, FallRecoveryReturnsToTheLastGround)
{
    struct Case {
        Vector4 pos;
        bool bBack;
    };
    const Case cases[] = {
        {Vector4(0.0f, -5001.0f, 0.0f, 0.0f), true},
        {Vector4(0.0f, -4999.0f, 0.0f, 0.0f), false},
        {Vector4(NAN, 0.0f, 0.0f, 0.0f), true},
        {Vector4(0.0f, 0.0f, INFINITY, 0.0f), true},
    };
    for (const Case& k : cases) {
        for (s32 nKind : {CAST_KIND_PARTY, CAST_KIND_ENEMY}) {
            HitChara c(nKind);
            c.SetActionModeValue(2);
            c.C().vLastGroundPos = Vector4(5.0f, 10.0f, 7.0f, 0.0f);
            c.C().vVelocity = Vector4(1.0f, -30.0f, 0.0f, 0.0f);
            c.SetPosition(k.pos);
            c.FallRecovery();
            if (!k.bBack) {
                EXPECT_EQ(c.Core().bFellOut, 0);
                continue;
            }
            EXPECT_FLOAT_EQ(c.GetPosition()->y, 310.0f);
            EXPECT_FLOAT_EQ(c.GetPosition()->x, 5.0f);
            EXPECT_EQ(c.Core().vVelocity.y, 0.0f);
            EXPECT_EQ(c.Core().bFellOut, 1);
            if (nKind == CAST_KIND_ENEMY) {
                EXPECT_TRUE(c.IsDead());
                EXPECT_EQ(c.actions, (std::vector<ActionCall>{{7, 1}}));
            } else {
                EXPECT_FALSE(c.IsDead());
            }
        }
    }
    HitChara g;
    g.SetPosition(Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    g.FallRecovery();
    EXPECT_FLOAT_EQ(g.Core().vLastGroundPos.z, 3.0f) << "on the ground the position is kept";
}

// The fall that kills an enemy is its defeat: the party's tally counts it
// once (a fight won by the tally would otherwise never end), and neither a
// party member put back nor an enemy already dead adds to it.
TEST_F(Move, AnEnemyThatFallsOutCountsAsDefeated)
{
    SetCharaStageLinks(&m_stage);
    struct Case {
        s32 nKind;
        bool bDeadBefore;
        s32 nKills;
    };
    for (const Case& k : {Case{CAST_KIND_ENEMY, false, 1}, Case{CAST_KIND_ENEMY, true, 0},
                          Case{CAST_KIND_PARTY, false, 0}}) {
        m_stage.nKills = 0;
        HitChara c(k.nKind);
        if (k.bDeadBefore) {
            c.SetHp(0.0f);
        }
        c.SetActionModeValue(2);
        c.SetPosition(Vector4(0.0f, -6000.0f, 0.0f, 0.0f));
        c.FallRecovery();
        EXPECT_EQ(m_stage.nKills, k.nKills) << k.nKind << " " << k.bDeadBefore;
        // Later frames back on the ground count nothing more.
        c.FallRecovery();
        EXPECT_EQ(m_stage.nKills, k.nKills) << k.nKind << " " << k.bDeadBefore;
    }
}

TEST_F(Move, LockOnUpkeep)
{
    HitChara c;
    HitChara target;
    c.C().bLockOn = 1;
    c.C().pLockOnTarget = &target;
    target.SetHp(0.0f);
    c.UpdateLockOn();  // dead target, nothing else found
    EXPECT_EQ(c.Core().bLockOn, 0);
    EXPECT_EQ(c.Core().pLockOnTarget, nullptr);
    EXPECT_EQ(c.Core().hLockOnMarker, -1);

    // a dead character drops the lock at once
    HitChara d;
    d.C().bLockOn = 1;
    d.C().pLockOnTarget = &c;
    d.SetHp(0.0f);
    d.UpdateLockOn();
    EXPECT_EQ(d.Core().bLockOn, 0);
}

}  // namespace
}  // namespace hitstest
