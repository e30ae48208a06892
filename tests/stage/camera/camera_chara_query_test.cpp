// The cameras' character queries answered by real characters, and their
// enemy count answered by the enemy manager.
#include <memory>

#include "camera_fixture.h"
#include "chara/ccharacter.h"
#include "chara/cenemy.h"
#include "stage/camera_enemy_count.h"
#include "stage/camera_chara_query.h"

namespace {

// Gives the test direct access to the character's core and stats, so that hit points, action and
// lock-on can be set at once instead of being played out. The destructor calls Release, so a test
// need not do it.
class QueryChara : public CCharacter {
public:
    QueryChara()
    {
        Reset();
        SetKind(CAST_KIND_ENEMY);
        InitStats();
    }
    ~QueryChara() override { Release(); }
    CharaCore& C() { return m_core; }
    CharaStats& S() { return m_stats; }
};

TEST_F(CameraTest, CharacterQueriesReadTheCharacter)
{
    CStageCameraCharaQuery& q = *GetStageCameraCharaQuery();
    CCast plain;
    plain.Reset();
    PlaceCast(&plain, 5.0f, 0.0f, 0.0f);
    plain.CalcWorldMatrix();
    // Casts that are no character answer as the defaults do.
    for (const CCast* p : {static_cast<const CCast*>(nullptr), static_cast<const CCast*>(&plain)}) {
        EXPECT_FALSE(q.IsCharacter(p));
        EXPECT_FALSE(q.IsActive(p));
        EXPECT_EQ(q.GetHp(p), 0);
        // Starts non-null so that the check below shows a failed query writing null rather than
        // leaving the caller's pointer alone.
        CCast* pOut = &plain;
        EXPECT_FALSE(q.GetLockOnTarget(p, &pOut));
        EXPECT_EQ(pOut, nullptr);
        EXPECT_EQ(q.FindBodyNode(p, "head"), -1);
    }
    Matrix44 m;
    // Node 3 is asked of a cast without nodes, so the cast's own world matrix comes back, with its
    // x of 5 in the translation row.
    q.GetBodyNodeMatrix(&plain, &m, 3);
    EXPECT_EQ(m.GetRow(3).x, 5.0f);

    QueryChara chara;
    PlaceCast(&chara, 0.0f, 0.0f, 7.0f, 0.0f, CAST_KIND_ENEMY);
    chara.CalcWorldMatrix();
    EXPECT_TRUE(q.IsCharacter(&chara));
    chara.SetActive(true);
    EXPECT_TRUE(q.IsActive(&chara));
    // Fractions are cut off, 120.7 giving 120, but a living character never reads as 0, so 0.25
    // gives 1. Negative points read as 0 and dead. 3e9 does not fit an s32 and is held at
    // 0x7FFFFF80, the largest float below 2^31.
    const struct {
        f32 fHp;
        s32 nHp;
        bool bDead;
    } hps[] = {{120.7f, 120, false}, {0.25f, 1, false}, {0.0f, 0, true}, {-3.0f, 0, true}, {3e9f, 0x7FFFFF80, false}};
    for (const auto& h : hps) {
        chara.S().fHp = h.fHp;
        EXPECT_EQ(q.GetHp(&chara), h.nHp) << h.fHp;
        EXPECT_EQ(q.IsDead(&chara), h.bDead) << h.fHp;
    }
    chara.C().nActionCat = 6;
    chara.C().nActionNo = 2;
    // A number of -1 accepts whatever action is running in the category; the category itself must
    // still match, as the last of these checks shows.
    EXPECT_TRUE(q.IsAction(&chara, 6, -1));
    EXPECT_TRUE(q.IsAction(&chara, 6, 2));
    EXPECT_FALSE(q.IsAction(&chara, 6, 3));
    EXPECT_FALSE(q.IsAction(&chara, 3, -1));

    CCast* pOut = nullptr;
    EXPECT_FALSE(q.GetLockOnTarget(&chara, &pOut));
    chara.C().pLockOnTarget = &plain;
    chara.C().bLockOn = 1;
    EXPECT_TRUE(q.GetLockOnTarget(&chara, &pOut));
    EXPECT_EQ(pOut, &plain);
    chara.C().bLockOn = 0;

    // No body model: no node, and the matrix is the character's own.
    EXPECT_EQ(q.FindBodyNode(&chara, "head"), -1);
    EXPECT_EQ(q.FindBodyNode(&chara, nullptr), -1);
    q.GetBodyNodeMatrix(&chara, &m, 0);
    EXPECT_EQ(m.GetRow(3).z, 7.0f);
    q.GetBodyNodeMatrix(&chara, &m, -1);
    EXPECT_EQ(m.GetRow(3).z, 7.0f);
    EXPECT_FALSE(q.IsFirstForm(&chara));
}

TEST_F(CameraTest, EnemyCountAsksTheEnemyManager)
{
    CStageCameraEnemyCount& count = *GetStageCameraEnemyCount();
    ASSERT_EQ(GetEnemyMgr(), nullptr);
    // Set to true before the call, so that a false afterwards proves the count wrote the flag.
    bool bFlag = true;
    EXPECT_EQ(count.CountWithin(Vector4(0.0f, 0.0f, 0.0f, 1.0f), 400.0f, &bFlag), 0);
    EXPECT_FALSE(bFlag) << "no manager: no enemies and the flag off";
    auto pMgr = std::make_unique<CEnemyMgr>();  // too large for the stack
    CEnemyMgr& mgr = *pMgr;
    mgr.Init();
    EXPECT_EQ(GetEnemyMgr(), &mgr);
    bFlag = true;
    EXPECT_EQ(count.CountWithin(Vector4(0.0f, 0.0f, 0.0f, 1.0f), 400.0f, &bFlag), 0);
    EXPECT_FALSE(bFlag);
    // The flag pointer is optional: null is accepted and the count still comes back.
    EXPECT_EQ(count.CountWithin(Vector4(0.0f, 0.0f, 0.0f, 1.0f), 400.0f, nullptr), 0);
    mgr.Release();
    EXPECT_EQ(GetEnemyMgr(), nullptr);
}

}  // namespace
