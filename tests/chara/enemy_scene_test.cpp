// Enemy scenes: names and kinds, the block's entries and optional parts by
// version, damaged blocks, the area test, the spawn schedule with respawn
// stock, clearing, re-arm, end and the key and group queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "enemy_fixture.h"
#include "chara/cscriptai.h"
#include "system/cvsync.h"
#include "tools/atk_data_writer.h"
#include "tools/demo_fight_ids.h"
#include "tools/enemy_scene_writer.h"
#include "tools/event_block_writer.h"

namespace {

using enemytest::EnemyTest;

TEST(EnemySceneName, KindAndNumber)
{
    // The kinds come out as 0 for EnmSolo, 1 for EnmGroup, 2 for EnmBoss and -1 for a name with
    // none of these prefixes. The number must be the whole rest of the name: "12" gives 12 and
    // "-3" gives -3, while nothing, "1a", a bare "-" or a number too large for s32 gives -1.
    struct Case {
        const char* psz;
        s32 nKind;
        s32 nNumber;
    };
    const Case cases[] = {{"EnmGroup12", 1, 12}, {"EnmGroup", 1, -1},   {"EnmGroup1a", 1, -1},
                          {"EnmBossX", 2, -1},   {"EnmSolo-3", 0, -3},  {"EnmSolo-", 0, -1},
                          {"Enemy1", -1, -1},    {"EnmBoss7", 2, 7},    {"EnmGroup99999999999", 1, -1}};
    for (const Case& c : cases) {
        // Both outputs start at 9, which no case expects, so a parse that leaves one of them
        // unwritten fails here instead of passing by luck.
        s32 k = 9, n = 9;
        ParseEnemySceneName(c.psz, &k, &n);
        EXPECT_EQ(k, c.nKind) << c.psz;
        EXPECT_EQ(n, c.nNumber) << c.psz;
    }
}

// Makes an entry with fixed variant, level and scales, so that a test names only what it checks.
// nDrop counts only with bHasDrop set: without the flag the loaded entry reports a drop mode of
// -1, whatever nDrop holds.
EnemySceneEntrySpec Entry(const char* pszKey, s32 nCount, s32 nStock = 0, s32 nDrop = 0, u8 bHasDrop = 0)
{
    EnemySceneEntrySpec e;
    e.key = pszKey;
    e.variant = "v0";
    e.nCount = nCount;
    e.nLevel = 3;
    e.fMinScale = 0.5f;
    e.fMaxScale = 1.5f;
    e.nStock = nStock;
    e.nDropMode = nDrop;
    e.bHasDrop = bHasDrop;
    return e;
}

class EnemyScenes : public EnemyTest {
protected:
    // Writes and reads with the same version, since the version decides which fields an entry has.
    // nStored replaces the scene count written into the block; at -1 the block carries the real
    // number of scenes.
    void Load(const std::vector<EnemySceneSpec>& scenes, s32 nVersion = 101, s32 nStored = -1)
    {
        // The bytes go into a member and not a local, so they last as long as the test uses the
        // scenes read from them.
        m_block = BuildEnemySceneBlock(scenes, nVersion, nStored);
        m_ctrl.Load(m_block.data(), m_block.size(), nVersion);
    }
    void TearDown() override
    {
        // The scenes are released first, while the stage and enemy manager of the base fixture are
        // still up.
        m_ctrl.Release();
        EnemyTest::TearDown();
    }
    // Steps the controller until pred holds; false when it never does.
    template <class F>
    bool StepUntil(F pred, s32 nMax = 400)
    {
        // The test comes before the step, so a condition that already holds costs no update. The
        // last call after the loop covers a condition that first becomes true in update number
        // nMax.
        for (s32 i = 0; i < nMax; ++i) {
            if (pred()) {
                return true;
            }
            m_ctrl.Update(nullptr);
        }
        return pred();
    }
    std::vector<u8> m_block;
    CEnemySceneCtrl m_ctrl;
};

TEST_F(EnemyScenes, BlockEntriesKeywordsAndVersions)
{
    EnemySceneSpec solo;
    solo.name = "EnmBoss3";
    // The keyword decides how the entries are read: "Solo" means a single entry, and an unknown
    // word such as "Nothing" below leaves the scene without entries.
    solo.keyword = "Solo";
    solo.entries = {Entry("e_a", 1)};
    EnemySceneSpec group;
    group.name = "EnmGroup12";
    // 270 degrees is 3/2 pi; less one full turn of 2 pi it becomes -pi/2, the value expected after
    // loading.
    group.afRotationDeg[1] = 270.0f;
    // Three cases in one list: a drop mode with its flag, a count of 0 that must vanish, and a
    // drop mode of 5 without its flag that must read back as -1.
    group.entries = {Entry("e_a", 2, 0, 7, 1), Entry("e_b", 0), Entry("e_c", 1, 0, 5, 0)};
    group.bAppear2 = true;
    group.nJoinMode = 1;
    group.appear2.nKind = 5;
    group.appear2.text = "SomeFlag";
    group.bEnd = true;
    group.end.nKind = 3;
    // What the text turns into depends on the clause kind: here, with kind 3, it is stored as the
    // name hash of an enemy key, while the kind 5 clause above keeps its text as a flag name.
    group.end.text = "e_a";
    EnemySceneSpec none;
    none.name = "EnmSolo";
    none.keyword = "Nothing";
    Load({solo, group, none});
    ASSERT_EQ(m_ctrl.GetCount(), 3);

    CEnemyScene* s0 = m_ctrl.GetScene(0);
    EXPECT_EQ(s0->GetKind(), ENEMY_SCENE_BOSS);
    EXPECT_EQ(s0->GetNumber(), 3);
    EXPECT_EQ(s0->GetEntryCount(), 1) << "\"Solo\" announces one entry";

    CEnemyScene* s1 = m_ctrl.GetScene(1);
    EXPECT_EQ(s1->GetIndex(), 1);
    ASSERT_EQ(s1->GetEntryCount(), 2) << "count 0 is skipped and the next moves up";
    EXPECT_EQ(s1->GetEntryKey(0), CalcNameHash("e_a"));
    EXPECT_EQ(s1->GetEntryKey(1), CalcNameHash("e_c"));
    EXPECT_EQ(s1->GetEntry(0)->nDropMode, 7);
    EXPECT_EQ(s1->GetEntry(1)->nDropMode, -1) << "no has-drop byte";
    EXPECT_NEAR(s1->GetRotation().y, -3.14159265f / 2.0f, 1e-4f) << "270 degrees wrapped into (-pi, pi]";
    EXPECT_EQ(s1->GetClause(1).nKind, 5);
    EXPECT_STREQ(s1->GetClause(1).szFlagName, "SomeFlag");
    EXPECT_EQ(s1->GetClause(1).nJoinMode, 1);
    EXPECT_EQ(s1->GetEndClause().nKind, 3);
    EXPECT_EQ(u32(s1->GetEndClause().nValue), CalcNameHash("e_a"));

    CEnemyScene* s2 = m_ctrl.GetScene(2);
    EXPECT_EQ(s2->GetEntryCount(), 0);
    EXPECT_EQ(s2->GetClause(0).nKind, -1) << "no entries: no first clause, never starts";
    EXPECT_FALSE(s2->CanStart(Vector4(), nullptr));

    // The scenes keep three entries, e_a in the first and e_a and e_c in the second. Keys are
    // collected without repeats, so the result is 2 and e_c stands at index 1.
    u32 keys[32] = {};
    u32 vars[32] = {};
    u8 vs[32] = {};
    EXPECT_EQ(m_ctrl.CollectKeys(keys, 32, vars, 0, vs), 2);
    EXPECT_EQ(keys[1], CalcNameHash("e_c"));
    EXPECT_EQ(m_ctrl.CollectKeys(keys, 1, nullptr, 0, nullptr), 1) << "stops at its capacity";
    // The one entry of EnmBoss3 has a count of 1; the enemies of the group scene do not add to
    // this number.
    EXPECT_EQ(m_ctrl.CountBossEnemies(), 1);
}

TEST_F(EnemyScenes, Version100ReadsNoDropFields)
{
    EnemySceneSpec group;
    group.entries = {Entry("e_a", 2, 0, 7, 1), Entry("e_b", 1, 0, 3, 1)};
    // The same scene is loaded twice on purpose. Version 100 has no drop fields, and a reader that
    // still consumed bytes for them would start the second scene at the wrong place, so its entry
    // count guards the size of an entry.
    Load({group, group}, 100);
    ASSERT_EQ(m_ctrl.GetCount(), 2);
    for (s32 i = 0; i < 2; ++i) {
        ASSERT_EQ(m_ctrl.GetScene(i)->GetEntryCount(), 2);
        EXPECT_EQ(m_ctrl.GetScene(i)->GetEntry(0)->nDropMode, -1);
        EXPECT_EQ(m_ctrl.GetScene(i)->GetEntry(1)->nDropMode, -1);
    }
}

TEST_F(EnemyScenes, ADamagedBlockKeepsTheScenesBeforeIt)
{
    EnemySceneSpec good;
    good.entries = {Entry("e_a", 1)};
    EnemySceneSpec longName = good;
    longName.name = std::string(200, 'E');
    // A name of length 200 in a block that ends inside it.
    std::vector<u8> block = BuildEnemySceneBlock({good, longName}, 101);
    block.resize(block.size() - 250);
    m_ctrl.Load(block.data(), block.size(), 101);
    EXPECT_EQ(m_ctrl.GetCount(), 1);
    m_ctrl.Release();

    // An over-long name (not cut) stops the reading as well.
    Load({good, good, longName, good});
    // The reading ends at the bad name and does not resume behind it: the two scenes before it
    // stay, and the good fourth one is lost too.
    EXPECT_EQ(m_ctrl.GetCount(), 2);
    m_ctrl.Release();

    // A count far beyond the bytes, and cut-short blocks, never read past them.
    Load({good}, 101, 0x7FFFFFFF);
    EXPECT_EQ(m_ctrl.GetCount(), 1);
    m_ctrl.Release();
    const std::vector<u8> whole = BuildEnemySceneBlock({good, good}, 101);
    // The length of a block with one scene, header included. From this length on, a cut block of
    // two scenes holds its first scene whole.
    const size_t nOne = BuildEnemySceneBlock({good}, 101).size();
    for (size_t n = 0; n < whole.size(); ++n) {
        // Each cut gets a buffer of its own. With a view into the whole block, a read past the cut
        // would find valid bytes and go unnoticed.
        std::vector<u8> cut(whole.begin(), whole.begin() + n);
        m_ctrl.Load(cut.data(), cut.size(), 101);
        ASSERT_LE(m_ctrl.GetCount(), 2) << n;
        if (n >= nOne) {
            ASSERT_GE(m_ctrl.GetCount(), 1) << n;
            EXPECT_EQ(m_ctrl.GetScene(0)->GetEntryCount(), 1) << "the whole first scene is kept: " << n;
        }
        const s32 nLast = m_ctrl.GetCount() - 1;
        // Picks the cases where the last scene is a cut one. Below nOne even the first scene is
        // incomplete, and index 1 is incomplete at each length tried because the loop stops short
        // of the whole block. With n >= nOne and one scene, that scene is whole and has its entry.
        if (nLast >= 0 && (n < nOne || nLast == 1)) {
            EXPECT_EQ(m_ctrl.GetScene(nLast)->GetEntryCount(), 0) << "a cut scene keeps no entries: " << n;
        }
        m_ctrl.Release();
    }
    m_ctrl.Load(nullptr, 0, 101);
    EXPECT_EQ(m_ctrl.GetCount(), 0);
}

TEST_F(EnemyScenes, AreaTestIsFourHalfPlanesOnTheGround)
{
    EnemySceneSpec group;
    // The position is the middle of the box and the scale its full width: 100 plus and minus half
    // of 200 gives x from 0 to 200.
    group.afPosition[0] = 100.0f;
    group.afScale[0] = 200.0f;  // x 0..200
    group.afScale[2] = 100.0f;  // z -50..50
    group.entries = {Entry("e_a", 1)};
    Load({group});
    const CEnemyScene* s = m_ctrl.GetScene(0);
    const EventAreaClause& c = s->GetClause(0);
    EXPECT_TRUE(s->IsInsideArea(Vector4(100, 5000, 0, 1), c)) << "height is ignored";
    // This point is a corner of the box, x = 0 and z = 50, so it lies on two edges at once.
    EXPECT_TRUE(s->IsInsideArea(Vector4(0, 0, 50, 1), c)) << "the edges are inside";
    EXPECT_FALSE(s->IsInsideArea(Vector4(201, 0, 0, 1), c));
    EXPECT_FALSE(s->IsInsideArea(Vector4(100, 0, -51, 1), c));
    // The corners do carry heights, a lower and an upper one, although the inside test takes no
    // notice of them.
    EXPECT_FLOAT_EQ(c.avCorner[0].y, -100.0f);
    EXPECT_FLOAT_EQ(c.avCorner[1].y, 100.0f);
}

TEST_F(EnemyScenes, GroupSpawnsItsCountApartThenOneMorePerFallWhileStockLasts)
{
    m_mgr->AllocSlotMemory(40, 4);
    SmallBodyResource("e_a");
    EnemySceneSpec group;
    group.name = "EnmGroup4";
    // Three enemies at a time and a stock of two more, so five come in all.
    group.entries = {Entry("e_a", 3, 2)};
    Load({group});
    CEnemyScene* s = m_ctrl.GetScene(0);
    m_ctrl.CheckStart(Vector4(), nullptr);
    ASSERT_TRUE(s->IsSpawning());
    // A scene that has started but not yet brought an enemy does not count as alive.
    EXPECT_FALSE(m_ctrl.IsGroupAlive(4));

    // Three spawns, each after 5.0 time units.
    const s32 nInterval = s32(std::ceil(ENEMY_SCENE_INTERVAL / GetScaledFrameStep()));
    std::vector<s32> at;
    // Four intervals leave one to spare for three spawns, and the bound keeps a scene that stops
    // spawning from hanging the test. A spawn is noticed as a rise of the live count within a
    // single update, which gives the exact frame to compare.
    for (s32 f = 1; f <= 4 * nInterval && at.size() < 3; ++f) {
        const s32 nBefore = s->GetEntryLive(0);
        m_ctrl.Update(nullptr);
        if (s->GetEntryLive(0) > nBefore) {
            at.push_back(f);
        }
    }
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[1] - at[0], nInterval);
    EXPECT_EQ(at[2] - at[1], nInterval);
    EXPECT_FALSE(s->IsSpawning()) << "all of its count are alive";
    EXPECT_TRUE(m_ctrl.IsGroupAlive(4));
    EXPECT_TRUE(m_ctrl.IsKeyAlive(CalcNameHash("e_a")));

    // The enemies of the scene fall one by one.
    std::vector<CEnemy*> fallen;
    for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
        // The slot request links an enemy back to its scene. The slot state is checked as well, so
        // that the list holds just the three enemies that have come in, as the size check below
        // confirms.
        if (m_mgr->GetSlotRequest(i)->pScene == s && m_mgr->GetSlotState(i) == 2) {
            fallen.push_back(m_mgr->GetSlot(i));
        }
    }
    ASSERT_EQ(fallen.size(), 3u);
    s32 nSpawned = 3;
    for (s32 k = 0; k < 3; ++k) {
        fallen[size_t(k)]->UpdateSceneCounts(true);
        // Read after the fall has been counted, so the wait below ends on a new enemy and not on
        // the one that has just gone.
        const s32 nLive = s->GetEntryLive(0);
        // The result is not used, because the third wait is meant to run out: by then the stock is
        // spent and no enemy follows. The four intervals are long enough for a replacement to show
        // up if one were due.
        StepUntil([&] { return s->GetEntryLive(0) > nLive; }, 4 * nInterval);
        if (s->GetEntryLive(0) > nLive) {
            ++nSpawned;
        }
    }
    EXPECT_EQ(nSpawned, 5) << "two more, one after each of the first two falls";
    EXPECT_EQ(m_enemyStage.nBossCame, 0) << "a group brings no boss";
    // Each fall takes one from the stock, also when there is nothing left to bring: 2 less three
    // falls is -1.
    EXPECT_EQ(s->GetEntryStock(0), -1);
    EXPECT_FALSE(s->IsCleared());
}

TEST_F(EnemyScenes, ClearedOnTheSecondConsecutiveEmptyTest)
{
    EnemySceneSpec group;
    group.entries = {Entry("e_a", 1, 0)};
    Load({group});
    CEnemyScene* s = m_ctrl.GetScene(0);
    s->Start();
    // Puts the scene by hand into the state in which it can clear: nothing left to bring, no stock
    // and nobody alive. No enemy has to be spawned for this.
    s->SetEntryRemaining(0, 0);
    s->SetEntryStock(0, -1);
    s->CheckClear();
    EXPECT_FALSE(s->IsCleared());
    s->SetEntryLive(0, 1);
    // The streak runs 1, 0, 1, 2 over the four tests. Without the reset here the third test would
    // already clear the scene.
    s->CheckClear();  // not empty: the streak starts again
    s->SetEntryLive(0, 0);
    s->CheckClear();
    EXPECT_FALSE(s->IsCleared());
    s->CheckClear();
    EXPECT_TRUE(s->IsCleared());
    EXPECT_TRUE(m_ctrl.AreAppearedCleared());
    EXPECT_TRUE(m_ctrl.AreAllCleared());
    EXPECT_TRUE(m_ctrl.IsKeyCleared(CalcNameHash("e_a")));
    s->SetEntryLive(0, 1);
    EXPECT_FALSE(s->IsCleared()) << "a live enemy clears the cleared byte";
}

TEST_F(EnemyScenes, AMissingCharacterMarksTheEntryDoneAndTheSceneNeverClears)
{
    EnemySceneSpec solo;
    solo.name = "EnmSolo1";
    solo.keyword = "Solo";
    // No resource is set up for this key, unlike in the tests that do spawn, so the character
    // cannot be made.
    solo.entries = {Entry("e_missing", 1)};
    Load({solo});
    CEnemyScene* s = m_ctrl.GetScene(0);
    m_ctrl.CheckStart(Vector4(), nullptr);
    // The wait is bounded and its result is left to the next line, which reports the entry if it
    // was never marked done.
    StepUntil([&] { return s->GetEntry(0)->bDone != 0; });
    EXPECT_TRUE(s->GetEntry(0)->bDone);
    EXPECT_EQ(s->GetEntryLive(0), 0);
    EXPECT_EQ(m_enemyStage.nBossCame, 0) << "a boss that never came is not told of";
    for (s32 i = 0; i < 4; ++i) {
        m_ctrl.Update(nullptr);
    }
    EXPECT_FALSE(s->IsCleared()) << "its remaining count stays above 0";
}

TEST_F(EnemyScenes, BossOfKind5SpawnsAtOnceInAPhysicsSlotAndEndRemovesSilently)
{
    EmptyResource("e_boss");
    m_mgr->AllocSlotMemory(40, 4);
    EnemySceneSpec boss;
    boss.name = "EnmBoss1";
    boss.keyword = "Solo";
    boss.entries = {Entry("e_boss", 1)};
    boss.appear.nKind = 5;
    boss.appear.text = "BossFlag";
    boss.bEnd = true;
    boss.end.nKind = 0;
    Load({boss});
    CEnemyScene* s = m_ctrl.GetScene(0);
    // Makes the test stage answer that a clause of kind 5 holds. It has to be set before
    // CheckStart, which asks the clause.
    m_enemyStage.nHoldingKind = 5;
    m_ctrl.CheckStart(Vector4(), nullptr);
    ASSERT_TRUE(s->IsSpawning());
    // Starting the scene is not yet the boss's coming. The stage is told in the update that makes
    // the enemy, and the second update below must not tell it again.
    EXPECT_EQ(m_enemyStage.nBossCame, 0);
    m_ctrl.Update(nullptr);
    EXPECT_EQ(s->GetEntryLive(0), 1) << "spawned in its first frame of spawning";
    EXPECT_EQ(m_enemyStage.nBossCame, 1) << "its coming is told once, as it comes";
    m_ctrl.Update(nullptr);
    EXPECT_EQ(m_enemyStage.nBossCame, 1);
    // Slots count from 0, so 40 is the first one after the 40 ordinary slots requested above,
    // where the physics slots begin.
    EXPECT_EQ(m_mgr->GetSlotRequest(40)->pScene, s);
    EXPECT_EQ(m_mgr->GetSlotRequest(40)->bPhysics, 1);

    // The end clause now holds, so CheckEnd stops the scene and takes its enemy away. The list of
    // defeats stays empty because a removal by the end clause is not a defeat.
    m_enemyStage.bEndHolds = true;
    m_ctrl.CheckEnd(Vector4(), nullptr);
    EXPECT_FALSE(s->IsSpawning());
    EXPECT_TRUE(m_enemyStage.defeats.empty());
}

// Join mode 0 needs both clauses to hold and mode 1 is content with either, as the mixed pairs
// show: first 6 and second 0 starts under mode 1 but not under mode 0.
TEST_F(EnemyScenes, SecondClauseJoinModes)
{
    struct Case {
        s32 nFirstKind;
        s32 nSecondKind;
        s32 nJoin;
        bool bStarts;
    };
    // Kind 6 holds, kind 0 does not (the stand-in's answers).
    const Case cases[] = {{6, 6, 0, true}, {6, 0, 0, false}, {0, 6, 0, false},
                          {0, 6, 1, true}, {6, 0, 1, true},  {0, 0, 1, false}};
    for (const Case& c : cases) {
        EnemySceneSpec group;
        group.entries = {Entry("e_a", 1)};
        group.appear.nKind = c.nFirstKind;
        group.bAppear2 = true;
        group.nJoinMode = c.nJoin;
        group.appear2.nKind = c.nSecondKind;
        Load({group});
        EXPECT_EQ(m_ctrl.GetScene(0)->CanStart(Vector4(), nullptr), c.bStarts)
            << c.nFirstKind << " " << c.nSecondKind << " " << c.nJoin;
        m_ctrl.Release();
    }
}

TEST_F(EnemyScenes, HeldSceneIsRearmedAndRestartsWithWhatItHasLeft)
{
    EmptyResource("e_a");
    EnemySceneSpec group;
    group.name = "EnmGroup2";
    group.entries = {Entry("e_a", 2)};
    Load({group});
    CEnemyScene* s = m_ctrl.GetScene(0);
    s->Start();
    // One of the two enemies counts as already brought, which makes a kept count of 1
    // distinguishable from a fresh count of 2.
    s->SetEntryRemaining(0, 1);
    s->SetRearm(1);
    EXPECT_FALSE(s->IsSpawning());
    EXPECT_TRUE(s->CanStart(Vector4(), nullptr)) << "appeared, but re-armed";
    // The start uses up the re-arm. Afterwards the scene has appeared and is not re-armed, so it
    // cannot start a third time.
    s->Start();
    EXPECT_EQ(s->GetEntryRemaining(0), 1) << "a re-armed start keeps the counts";
    EXPECT_FALSE(s->IsRearmed());
    EXPECT_FALSE(s->CanStart(Vector4(), nullptr));
}

// The scene counts change from the enemy update while another thread reads
// and writes the same scene through its setters.
TEST_F(EnemyScenes, CountsStayWholeUnderTwoThreads)
{
    EnemySceneSpec group;
    group.entries = {Entry("e_a", 1)};
    Load({group});
    CEnemyScene* s = m_ctrl.GetScene(0);
    s->Start();
    // Each thread makes the same number of steps in opposite directions, so both counts must end
    // at their starting value of 0 in any interleaving; a remainder means a lost update. The
    // counts may dip below 0 on the way, so a setter that clamps them would break this.
    constexpr s32 kSteps = 2000;
    std::thread other([s] {
        for (s32 i = 0; i < kSteps; ++i) {
            s->AddEntryLive(0, 1);
            s->AddEntryStock(0, 1);
        }
    });
    for (s32 i = 0; i < kSteps; ++i) {
        s->AddEntryLive(0, -1);
        s->AddEntryStock(0, -1);
        // Writes another part of the scene's state in the same loop, so that the counts are also
        // tested against a neighbouring write.
        s->SetSpawning(u8(i & 1));
    }
    // The counts are final only after the join; read earlier, they could miss steps of the other
    // thread.
    other.join();
    EXPECT_EQ(s->GetEntryLive(0), 0);
    EXPECT_EQ(s->GetEntryStock(0), 0);
}

}  // namespace

namespace {

TEST_F(EnemyScenes, DemoEnemiesAndTheirGroupScene)
{
    for (const std::vector<u8>& ai : {BuildDemoBruteAiFile(), BuildDemoCasterAiFile()}) {
        auto table = std::make_unique<CAiTable>();
        s32 nVersion = 0;
        std::memcpy(&nVersion, ai.data(), 4);
        // An AI file begins with its version in four bytes. The reader takes the version as an
        // argument and expects the bytes after it, hence the offset of 4 on both the pointer and
        // the length.
        ASSERT_TRUE(ReadAiTable(nVersion, ByteView(ai.data() + 4, ai.size() - 4), table.get(), nullptr));
        EXPECT_GE(table->nActionCount, 3);
        s32 nBand0 = 0;
        std::memcpy(&nBand0, table->abHead, 4);
        EXPECT_EQ(nBand0, 180) << "band 0 is where a blow lands";
    }

    const std::vector<u8> block = BuildDemoEnemySceneBlock(101);
    m_ctrl.Load(block.data(), block.size(), 101);
    ASSERT_EQ(m_ctrl.GetCount(), 1);
    const CEnemyScene* s = m_ctrl.GetScene(0);
    EXPECT_EQ(s->GetKind(), ENEMY_SCENE_GROUP);
    EXPECT_EQ(s->GetNumber(), 1);
    ASSERT_EQ(s->GetEntryCount(), 2);
    EXPECT_EQ(s->GetEntryKey(0), CalcNameHash(DEMO_BRUTE_KEY));
    EXPECT_EQ(s->GetEntryKey(1), CalcNameHash(DEMO_CASTER_KEY));
    EXPECT_EQ(s->GetEntry(0)->nInitialStock, 1);
    // 0 is a real drop mode here; an entry without the drop flag would give -1.
    EXPECT_EQ(s->GetEntry(1)->nDropMode, 0);
}

// A VS opponent fights at the VS difficulty plus one: from level 1 (the
// lowest difficulty) up it closes in beyond band 0 and strikes (kind 6) in
// band 0; level 1 thinks at twelve times level 2's interval and never follows up.
TEST_F(EnemyScenes, DemoFighterClosesInAndStrikesAtEveryDifficulty)
{
    const std::vector<u8> ai = BuildDemoFighterAiFile();
    auto table = std::make_unique<CAiTable>();
    s32 nVersion = 0;
    std::memcpy(&nVersion, ai.data(), 4);
    ASSERT_TRUE(ReadAiTable(nVersion, ByteView(ai.data() + 4, ai.size() - 4), table.get(), nullptr));
    // Reads the i-th 32-bit word of a row. The rows are plain bytes, and the copy avoids any
    // demand on their alignment.
    auto word = [](const u8* pRow, s32 i) {
        s32 v = 0;
        std::memcpy(&v, pRow + 4 * i, 4);
        return v;
    };
    // Row 0 of the level table belongs to level 1, so the index is the level less one. The check
    // below that level 2's interval is above 0 is needed, since two zeros would satisfy the factor
    // of twelve as well.
    EXPECT_EQ(word(table->aaLevel[0], AI_LEVEL_INTERVAL), 12 * word(table->aaLevel[1], AI_LEVEL_INTERVAL));
    EXPECT_GT(word(table->aaLevel[1], AI_LEVEL_INTERVAL), 0) << "level 2 thinks at an interval";
    EXPECT_EQ(word(table->aaLevel[0], 0), 0) << "no follow-up at level 1";
    EXPECT_GT(word(table->aaLevel[1], 0), 0);
    struct Case {
        s32 nLevel;
        s32 iBand;
        bool bApproach;
        bool bStrike;
    };
    const Case cases[] = {{1, 0, false, true}, {1, 2, true, false}, {2, 0, false, true},
                          {2, 2, true, false}, {3, 0, false, true}, {3, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.nLevel << " band " << c.iBand);
        bool bApproach = false;
        bool bStrike = false;
        for (s32 j = 0; j < table->nActionCount; ++j) {
            const u8* r = table->aaAction[j];
            // Words 0 and 1 of an action row are its lowest and highest level, and from word 2 on
            // there is one word for each distance band, where 0 rules the row out. For level 2 and
            // band 2 this reads word 4.
            if (word(r, 0) > c.nLevel || c.nLevel > word(r, 1) || word(r, 2 + c.iBand) == 0) {
                continue;
            }
            // Word 13 is the kind of the action: 0 to 3 move closer and 6 strikes. One matching
            // row is enough to set a flag, while a false in the table demands that no usable row
            // has such a kind.
            bApproach = bApproach || (word(r, 13) >= 0 && word(r, 13) <= 3);
            bStrike = bStrike || word(r, 13) == 6;
        }
        EXPECT_EQ(bApproach, c.bApproach);
        EXPECT_EQ(bStrike, c.bStrike);
    }
}

// The tower's floors climb: the first floor fights as the story's first
// stage, each floor above it a level higher, one more brute at a time every
// ten floors and one more caster every twenty.
TEST_F(EnemyScenes, TowerFloorsGrowStrongerFloorByFloor)
{
    struct Case {
        s32 iFloor;
        s32 nBrutes;
        s32 nCasters;
        s32 nLevel;
    };
    // Floors count from 0 and the divisions drop the remainder: brutes are 2 + floor / 10, casters
    // 1 + floor / 20 and the level floor + 2. Floor 49 gives 2 + 4 = 6, 1 + 2 = 3 and 51. Floors 9
    // and 10 sit on either side of the first step.
    const Case cases[] = {{0, 2, 1, 2}, {1, 2, 1, 3}, {9, 2, 1, 11}, {10, 3, 1, 12}, {20, 4, 2, 22}, {49, 6, 3, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iFloor);
        const std::vector<u8> block = BuildDemoTowerEnemySceneBlock(101, c.iFloor);
        m_ctrl.Release();
        m_ctrl.Load(block.data(), block.size(), 101);
        ASSERT_EQ(m_ctrl.GetCount(), 1);
        const CEnemyScene* s = m_ctrl.GetScene(0);
        ASSERT_EQ(s->GetEntryCount(), 2);
        EXPECT_EQ(s->GetEntryKey(0), CalcNameHash(DEMO_BRUTE_KEY));
        EXPECT_EQ(s->GetEntryKey(1), CalcNameHash(DEMO_CASTER_KEY));
        EXPECT_EQ(s->GetEntry(0)->nCount, c.nBrutes);
        EXPECT_EQ(s->GetEntry(1)->nCount, c.nCasters);
        EXPECT_EQ(s->GetEntry(0)->nLevel, c.nLevel);
        EXPECT_EQ(s->GetEntry(1)->nLevel, c.nLevel);
        EXPECT_EQ(s->GetEntry(0)->nInitialStock, 1);
    }
    // The first floor is the story's first fight, enemy for enemy.
    EXPECT_EQ(BuildDemoTowerEnemySceneBlock(101, 0), BuildDemoEnemySceneBlock(101));
}

}  // namespace

namespace {

// The VS arena's one "en_vs" becomes the opponent the VS menu picked, at the
// VS difficulty's level; outside the VS mode it stays as written.
TEST_F(EnemyScenes, DemoVsSceneTakesTheOpponentOnlyInTheVsMode)
{
    const std::vector<u8> block = BuildDemoVsEnemySceneBlock(101);
    const u32 uOpponent = CalcNameHash("n01");
    struct Case {
        bool bVs;
        u32 uKey;
        u8 bVersus;
        s32 nLevel;
    };
    const Case cases[] = {{true, uOpponent, 1, 3}, {false, CalcNameHash("en_vs"), 0, 1}};
    for (const Case& c : cases) {
        m_enemyStage.bVs = c.bVs;
        // The picked opponent is set in both cases, so the second one shows that the mode decides
        // and not the presence of a key. These values must be in place before Load, which puts the
        // opponent into the entry; difficulty 2 gives level 2 + 1 = 3.
        m_enemyStage.uVsKey = uOpponent;
        m_enemyStage.nVsDifficulty = 2;
        m_ctrl.Release();
        m_ctrl.Load(block.data(), block.size(), 101);
        ASSERT_EQ(m_ctrl.GetCount(), 1) << c.bVs;
        const CEnemyScene* s = m_ctrl.GetScene(0);
        EXPECT_EQ(s->GetKind(), ENEMY_SCENE_SOLO) << c.bVs;
        ASSERT_EQ(s->GetEntryCount(), 1) << c.bVs;
        EXPECT_EQ(s->GetEntryKey(0), c.uKey) << c.bVs;
        EXPECT_EQ(s->GetEntryVersus(0), c.bVersus) << c.bVs;
        EXPECT_EQ(s->GetEntry(0)->nLevel, c.nLevel) << c.bVs;
        EXPECT_EQ(s->GetEntry(0)->nCount, 1) << c.bVs;
        EXPECT_EQ(s->GetEntry(0)->nInitialStock, 0) << "no second opponent";
    }
}

// The opponent stands ahead of the player's start at a few steps and off
// to one side (not hidden behind the player's own fighter from the camera
// behind it), facing the start; the start lies in the scene's box, so that
// it appears as the fight begins.
TEST_F(EnemyScenes, DemoVsOpponentStandsAheadOfTheStart)
{
    const std::vector<u8> block = BuildDemoVsEnemySceneBlock(101);
    m_ctrl.Release();
    m_ctrl.Load(block.data(), block.size(), 101);
    ASSERT_EQ(m_ctrl.GetCount(), 1);
    const CEnemyScene* s = m_ctrl.GetScene(0);
    const Vector4& p = s->GetPosition();
    // Ahead means towards larger z. This value keeps its sign, so an opponent behind the start
    // fails, while the side offset is taken without sign and may go either way.
    const f32 fAhead = p.z - DEMO_VS_START[2];
    const f32 fSide = std::fabs(p.x - DEMO_VS_START[0]);
    EXPECT_GT(fAhead, 150.0f);
    EXPECT_GE(fSide, 60.0f) << "straight ahead, behind the player's body";
    EXPECT_LT(std::sqrt(fAhead * fAhead + fSide * fSide), 320.0f) << "too far to meet at once";
    // The scale is the full size of the box, so half of it is the reach from the middle. Comparing
    // along the plain axes is enough, because the half turn checked below maps the box onto
    // itself.
    EXPECT_LE(std::fabs(DEMO_VS_START[0] - p.x), s->GetScale().x * 0.5f);
    EXPECT_LE(std::fabs(DEMO_VS_START[2] - p.z), s->GetScale().z * 0.5f);
    // Turned to face the start.
    EXPECT_NEAR(std::fabs(s->GetRotation().y), 3.14159265f, 1e-3f);
}

}  // namespace
