// Shot emitters on real characters: the pool and its limit, flight with
// gravity and bounces, ends on walls and bursts, homing at the party
// leader, hit budgets carried into the burst, and stopping one owner's
// shots. Stand-ins: a recording effect bank, the party leader link and the
// stage's field and camera link.
#include <cmath>

#include "actor/catkobj.h"
#include "chara/chara_effect_bank.h"
#include "chara/shot_emitter.h"
#include "chara_fixture.h"
#include "effect/cbm3ctrl.h"

namespace charatest {
namespace {

class ShotBank : public CCharaEffectBank {
public:
    s32 Play(const EffectParam& param) override
    {
        played.push_back(param.uEffectId);
        lastRot = param.rotation;
        return nNext++;
    }
    void Stop(s32, bool) override {}
    void Kill(s32 h, bool) override { killed.push_back(h); }
    s32 GetEffectId(s32 h) override { return h; }
    void Show(s32) override {}
    void Hide(s32) override {}
    bool IsHandleLive(s32) override { return true; }
    void SetMatrix(s32, const Matrix44&) override { ++nMatrices; }

    std::vector<u32> played;
    Vector4 lastRot;
    std::vector<s32> killed;
    s32 nNext = 10;
    s32 nMatrices = 0;
};

class LeaderLinks : public CCharaStageLinks {
public:
    CCharacter* GetLeaderCharacter() override { return pLeader; }
    CCharacter* pLeader = nullptr;
};

// The stage's worlds as the link hands them out (none until a test sets
// them); the move and shake record the handles they were given.
class FieldLinks : public CShotStageLinks {
public:
    CCharaWorldField* WorldField() override { return pWorld; }
    CCharaWorldCamera* WorldCamera() override { return pCamera; }
    u32 MoveShot(CCharaWorldField* pField, const Vector4&, const Vector4& end, f32, Vector4* pPoint) override
    {
        pMovedIn = pField;
        *pPoint = end;
        return end.x > fWallX ? SHOT_FLAG_WALL : 0u;
    }
    void ProbeWall(CCharaWorldField*, const Vector4&, const Vector4&, f32, Vector4* pNormal) override
    {
        *pNormal = Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
    }
    void StartShake(CCharaWorldCamera* pMgr, f32 fStrength, f32 fTime, bool) override
    {
        pShaken = pMgr;
        shakes.push_back(fStrength);
        fShakeTime = fTime;
    }
    CCharaWorldField* pWorld = nullptr;
    CCharaWorldCamera* pCamera = nullptr;
    CCharaWorldField* pMovedIn = nullptr;
    CCharaWorldCamera* pShaken = nullptr;
    f32 fWallX = 1000.0f;
    std::vector<f32> shakes;
    f32 fShakeTime = 0.0f;
};

class ShotTest : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        SetCharaEffectBank(&m_bank);
        SetCharaStageLinks(&m_leaderLinks);
        SetShotStageLinks(&m_field);
        InitShotEmitters();
        ASSERT_NE(GetShotEmitters(), nullptr);
        m_row = AtkShotRow{};
        m_row.nEffect = 5;
        m_row.fLife = 100.0f;
        m_row.nHits = 3;
        m_row.fInterval = 2.0f;
        m_row.nPower = 100;
        m_pattern = AtkShotPattern{};
        m_pattern.fRadius = 10.0f;
        m_pattern.bCarries = 1;
        m_burst = AtkShotBurst{};
        m_burst.nEffect = 9;
        m_burst.fLife = 20.0f;
        m_burst.nHits = 3;
        m_burst.nPower = 50;
        m_burst.nStartShake = 2;
    }
    void TearDown() override
    {
        ReleaseShotEmitters();
        SetShotStageLinks(nullptr);
        SetCharaStageLinks(nullptr);
        SetCharaEffectBank(nullptr);
        CharaTest::TearDown();
    }
    ShotEmitter* Fire(TestChara& owner, const Vector4& pos, const Vector4& dir, bool bBurst = false)
    {
        StartShot(&owner, owner.GetAtkCtrl(), m_row, nullptr, m_pattern, pos, dir, nullptr,
                  bBurst ? &m_burst : nullptr, nullptr, 0, 1.0f, -1, 0.0f);
        ShotEmitter* p = GetShotEmitters();
        for (s32 i = SHOT_EMITTER_COUNT - 1; i >= 0; --i) {
            if (p[i].bActive != 0) {
                return &p[i];
            }
        }
        return nullptr;
    }

    ShotBank m_bank;
    LeaderLinks m_leaderLinks;
    FieldLinks m_field;
    CCharaWorldCamera m_worldCamera;
    CCharaWorldField m_worldField;
    AtkShotRow m_row;
    AtkShotPattern m_pattern;
    AtkShotBurst m_burst;
};

TEST_F(ShotTest, PoolHoldsHundredShotsAndDropsTheNext)
{
    TestChara owner(CAST_KIND_ENEMY);
    m_pattern.bCarries = 0;
    for (s32 i = 0; i < SHOT_EMITTER_COUNT + 1; ++i) {
        Fire(owner, Vector4(0, 100, 0, 0), Vector4(0, 0, 1, 0));
    }
    EXPECT_EQ(GetShotEmitterCount(), SHOT_EMITTER_COUNT);
    EXPECT_EQ(m_bank.played.size(), size_t(SHOT_EMITTER_COUNT));
    // A shot whose mode went bad ends; the next update corrects the count.
    GetShotEmitters()[0].nMode = 7;
    UpdateShotEmitters(1.0f);
    UpdateShotEmitters(1.0f);
    EXPECT_EQ(GetShotEmitterCount(), SHOT_EMITTER_COUNT - 1);
    ReleaseShotEmitters();
    EXPECT_EQ(GetShotEmitters(), nullptr);
    EXPECT_EQ(GetShotEmitterCount(), 0);
}

TEST_F(ShotTest, SetupFillsFlightAndSpawnsTheAttack)
{
    TestChara owner(CAST_KIND_ENEMY);
    m_pattern.bGravity = 1;
    m_row.bBreak9999 = 1;
    ShotEmitter* e = Fire(owner, Vector4(0, 100, 0, 0), Vector4(0, 0, 30, 0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->nMode, SHOT_MODE_FLIGHT);
    EXPECT_FLOAT_EQ(e->vPos.y, 120.0f);  // gravity lifts the start by 20
    EXPECT_FLOAT_EQ(e->vVel.z, 30.0f);
    EXPECT_FLOAT_EQ(e->vVel.y, -20.0f);
    ASSERT_NE(e->pAtk, nullptr);
    EXPECT_FLOAT_EQ(e->pAtk->GetPower(), 10.0f);
    EXPECT_FLOAT_EQ(e->pAtk->GetBreakDamage(), 9999.0f);
    EXPECT_FLOAT_EQ(e->pAtk->GetPowerAlt(), 10.0f);
    EXPECT_EQ(e->pAtk->GetHitMode(), ATK_HIT_SINGLE_USE);
    EXPECT_EQ(e->pAtk->GetAttr1(), -1);
}

TEST_F(ShotTest, GravityBounceKeepsEightyAndSixtyPercentOnTheFloor)
{
    TestChara owner(CAST_KIND_ENEMY);
    m_pattern.bGravity = 1;
    m_pattern.bCarries = 0;
    ShotEmitter* e = Fire(owner, Vector4(0, 0, 0, 0), Vector4(10, 0, 0, 0));
    ASSERT_NE(e, nullptr);
    // Start at y 20 falling 20 a frame unit: the first step reaches the floor.
    UpdateShotEmitters(1.0f);
    EXPECT_NEAR(e->vVel.x, 8.0f, 1e-3f);
    EXPECT_NEAR(e->vVel.y, 12.0f, 1e-3f);
    EXPECT_NEAR(e->vPos.y, 0.012f, 1e-3f);
    EXPECT_EQ(e->bActive, 1);
}

TEST_F(ShotTest, WallBounceKeepsSpeedAndWallEndStartsTheBurst)
{
    TestChara owner(CAST_KIND_ENEMY);
    m_pattern.bCarries = 0;
    ShotEmitter* e = Fire(owner, Vector4(3090, 50, 0, 0), Vector4(20, 0, 0, 0));
    UpdateShotEmitters(1.0f);
    EXPECT_NEAR(e->vVel.x, -20.0f, 1e-3f);
    EXPECT_NEAR(e->vPos.x, 3100.0f - 0.02f, 1e-3f);

    m_pattern.bWallEnd = 1;
    ShotEmitter* f = Fire(owner, Vector4(3100.5f - 10.0f, 50, 0, 0), Vector4(10, 0, 0, 0), true);
    UpdateShotEmitters(1.0f);
    EXPECT_EQ(f->nMode, SHOT_MODE_BURST);
    EXPECT_EQ(m_bank.played.back(), 9u);
    // The link has no field and no camera manager: the box stood in and
    // the burst shook nothing.
    EXPECT_EQ(m_field.pMovedIn, nullptr);
    EXPECT_TRUE(m_field.shakes.empty());
    EXPECT_EQ(f->hit.bPersistent, 1);
    EXPECT_FLOAT_EQ(f->fLife, 20.0f);
    // Without a burst the shot just ends.
    ShotEmitter* g = Fire(owner, Vector4(3095, 50, 0, 0), Vector4(10, 0, 0, 0));
    UpdateShotEmitters(1.0f);
    EXPECT_EQ(g->bActive, 0);
}

TEST_F(ShotTest, FieldWallEndsTheShotAndShakesTheCamera)
{
    TestChara owner(CAST_KIND_ENEMY);
    m_field.pWorld = &m_worldField;
    m_field.pCamera = &m_worldCamera;
    m_pattern.bWallEnd = 1;
    ShotEmitter* e = Fire(owner, Vector4(990, 50, 0, 0), Vector4(20, 0, 0, 0), true);
    UpdateShotEmitters(1.0f);
    EXPECT_EQ(e->nMode, SHOT_MODE_BURST);
    EXPECT_EQ(m_field.pMovedIn, &m_worldField) << "the sweep runs in the link's field";
    EXPECT_EQ(m_field.pShaken, &m_worldCamera) << "the burst shakes the link's camera manager";
    ASSERT_EQ(m_field.shakes.size(), 1u);
    EXPECT_FLOAT_EQ(m_field.shakes[0], ResolveShakeStrength(2, 50.0f));
    EXPECT_FLOAT_EQ(m_field.fShakeTime, 8.0f);
    // The burst effect faces away from the wall.
    EXPECT_NEAR(m_bank.lastRot.x, 3.14159265f * 0.5f, 1e-4f);
    EXPECT_NEAR(m_bank.lastRot.y, std::atan2(-1.0f, 0.0f), 1e-4f);
}

TEST_F(ShotTest, HitBudgetsCarryIntoTheBurst)
{
    TestChara owner(CAST_KIND_ENEMY);
    // Single-use flight, budget 3: the third hit ends it.
    ShotEmitter* e = Fire(owner, Vector4(0, 50, 0, 0), Vector4(1, 0, 0, 0));
    for (s32 i = 0; i < 3; ++i) {
        ASSERT_NE(e->pAtk, nullptr) << i;
        NotifyShotHit(e->pAtk);
        if (i < 2) {
            EXPECT_EQ(e->bHitReady, 1);
            UpdateShotEmitters(2.0f);  // the interval passes: a new object
        }
    }
    EXPECT_EQ(e->bActive, 0);

    // Two flight hits, then the burst (budget 3) hits once more only.
    ShotEmitter* f = Fire(owner, Vector4(0, 50, 0, 0), Vector4(1, 0, 0, 0), true);
    NotifyShotHit(f->pAtk);
    UpdateShotEmitters(2.0f);
    NotifyShotHit(f->pAtk);
    EXPECT_EQ(f->nHitCount, 2);
    f->fLife = 0.5f;
    UpdateShotEmitters(1.0f);
    ASSERT_EQ(f->nMode, SHOT_MODE_BURST);
    ASSERT_NE(f->pAtk, nullptr);
    // The burst carries the flight's hit-ready state: its first object's
    // hit is not counted again, the next object takes the last hit.
    NotifyShotHit(f->pAtk);
    EXPECT_EQ(f->nHitCount, 2);
    UpdateShotEmitters(2.0f);
    EXPECT_EQ(f->bHitReady, 0);
    NotifyShotHit(f->pAtk);
    EXPECT_EQ(f->nHitCount, 3);
    CAtkObj* pLast = f->pAtk;
    UpdateShotEmitters(5.0f);
    EXPECT_EQ(f->pAtk, pLast);  // no new object once the budget is spent
    EXPECT_EQ(f->bActive, 1);
}

TEST_F(ShotTest, PersistentShotCountsOneHitPerObject)
{
    TestChara owner(CAST_KIND_ENEMY);
    m_row.bPersistent = 1;
    ShotEmitter* e = Fire(owner, Vector4(0, 50, 0, 0), Vector4(1, 0, 0, 0));
    for (s32 i = 0; i < 5; ++i) {
        NotifyShotHit(e->pAtk);
    }
    EXPECT_EQ(e->nHitCount, 1);
    EXPECT_EQ(e->bActive, 1);
    EXPECT_EQ(e->pAtk->GetHitMode(), ATK_HIT_PERSISTENT);
}

TEST_F(ShotTest, HomingFollowsTheLeaderButPartyShotsNeverSteer)
{
    TestChara leader(CAST_KIND_PARTY);
    leader.SetHeight(0.0f);
    leader.SetPosition(Vector4(200, 50, 400, 0));
    m_leaderLinks.pLeader = &leader;
    m_row.afHoming[0] = 10.0f;
    m_row.afHoming[1] = 10.0f;
    m_row.nHomingCone = 180;
    m_pattern.bCarries = 0;

    TestChara enemy(CAST_KIND_ENEMY);
    ShotEmitter* e = Fire(enemy, Vector4(0, 50, 0, 0), Vector4(0, 0, 10, 0));
    UpdateShotEmitters(1.0f);
    EXPECT_GT(e->vVel.x, 0.5f);
    EXPECT_NEAR(Vec4Length3(e->vVel), 10.0f, 1e-3f);

    TestChara party(CAST_KIND_PARTY);
    ShotEmitter* p = Fire(party, Vector4(0, 50, 0, 0), Vector4(0, 0, 10, 0));
    UpdateShotEmitters(1.0f);
    EXPECT_FLOAT_EQ(p->vVel.x, 0.0f);
}

TEST_F(ShotTest, HomingScoreByAngleRangeAndBonus)
{
    TestChara enemy(CAST_KIND_ENEMY);
    TestChara target(CAST_KIND_PARTY);
    target.SetHeight(0.0f);
    m_row.afHoming[1] = 1.0f;
    m_row.nHomingCone = 90;
    m_pattern.bCarries = 0;
    ShotEmitter* e = Fire(enemy, Vector4(0, 0, 0, 0), Vector4(0, 0, 10, 0));
    struct Case {
        Vector4 pos;
        s32 nBonus;
        s32 nScore;
    } cases[] = {
        {Vector4(0, 0, 400, 0), 0, 30},    // straight ahead, a quarter of the range
        {Vector4(0, 0, 801, 0), 0, 0},     // beyond 800 for a slow shot
        {Vector4(0, 0, -400, 0), 0, 0},    // behind: outside the cone
        {Vector4(0, 0, 400, 0), 2, 60},    // the leader bonus
        {Vector4(0, 0, 400, 0), 1, 30},    // the other bonus does not apply
    };
    for (const Case& c : cases) {
        target.SetPosition(c.pos);
        e->nHomingBonus = c.nBonus;
        EXPECT_EQ(e->HomingScore(&target, true), c.nScore) << c.pos.z << " " << c.nBonus;
    }
    // A fast shot reaches further: 30 frame units of its speed.
    e->vVel = Vector4(0, 0, 40, 0);
    target.SetPosition(Vector4(0, 0, 1000, 0));
    EXPECT_GT(e->HomingScore(&target, true), 0);
}

TEST_F(ShotTest, StoppingOneOwnersShotsLeavesTheOthers)
{
    TestChara a(CAST_KIND_ENEMY);
    TestChara b(CAST_KIND_ENEMY);
    ShotEmitter* ea = Fire(a, Vector4(0, 50, 0, 0), Vector4(1, 0, 0, 0));
    ShotEmitter* eb = Fire(b, Vector4(0, 50, 0, 0), Vector4(1, 0, 0, 0));
    CAtkObj* pAtk = ea->pAtk;
    ASSERT_NE(pAtk, nullptr);
    a.ClearState();
    EXPECT_EQ(ea->bActive, 0);
    EXPECT_FALSE(pAtk->IsAlive());
    EXPECT_EQ(ea->hEffect, -1);
    EXPECT_EQ(eb->bActive, 1);
    EXPECT_TRUE(eb->pAtk->IsAlive());
    // A released owner takes its shots with it: their objects were in its pool.
    b.Release();
    EXPECT_EQ(eb->bActive, 0);
    EXPECT_EQ(eb->pAtk, nullptr);
}

}  // namespace
}  // namespace charatest
