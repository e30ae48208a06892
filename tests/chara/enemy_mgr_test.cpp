// The enemy manager: slot memory, the slot choice of a spawn (reuse by key,
// physics slots, the boss-widened plain range), the over-size body refusal,
// defeat counting with its achievement and the medal counts, silent removal
// and holding, and the distance limits of the overhead gauges.
#include <gtest/gtest.h>

#include "data/game_data.h"
#include "data/medal_book.h"
#include "enemy_fixture.h"
#include "graphics/kmd/model_cat_builder.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/cvsync.h"
#include "system/startup_keys.h"
#include "tools/ccatwriter.h"
#include "tools/enemy_scene_writer.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

namespace {

using enemytest::EnemyTest;

// Runs the real manager against the recording stage links and reads the results from slot
// contents, counters and the lists in m_enemyStage. Slot memory has to be allocated before the
// first Spawn; a test then builds a resource set, turns it into a request and gets back the body
// living in the chosen slot. Falls are made by setting the hit points to zero and letting Update
// notice them, while some drop and payment checks call the CEnemy callbacks directly with the
// enemy's id. The helpers lead from a body back to its slot, because Spawn returns only the body.
// The gauge check at the end needs no manager and stands outside the fixture.
class EnemyMgr : public EnemyTest {
protected:
    // Nodes of a part model whose carve takes at least nBytes.
    static std::vector<KmdNodeDesc> NodesForCarve(s32 nBytes)
    {
        // Grows the node count until the size function reports enough, so the result follows any
        // change of the carve layout instead of relying on a fixed count. It ends only because the
        // carve grows with the nodes.
        s32 n = 2;
        while (CalcRowCarve(n, 0) < nBytes) {
            ++n;
        }
        std::vector<KmdNodeDesc> nodes;
        for (s32 i = 0; i < n; ++i) {
            // Numbered names n0, n1 and so on give the nodes different names to hash.
            nodes.push_back(KmdNodeDesc{CalcNameHash(("n" + std::to_string(i)).c_str()), {0, 0, 0}, 0});
        }
        return nodes;
    }
    // Finds the enemy by comparing body pointers, as Spawn hands out the body and not the slot's
    // owner. The result is null when no slot holds the body; callers check the spawn first and
    // then use the result directly.
    CEnemy* Spawned(CPlayableCharacter* pBody)
    {
        for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
            if (m_mgr->GetSlot(i)->GetBody() == pBody) {
                return m_mgr->GetSlot(i);
            }
        }
        return nullptr;
    }
    // The index tells which kind of slot was taken: with 40 plain and 4 physics slots, 0 to 39 are
    // plain and 40 to 43 physics. The -1 for an unknown body matches no expected slot.
    s32 SlotOf(CPlayableCharacter* pBody)
    {
        for (s32 i = 0; i < ENEMY_SLOTS; ++i) {
            if (m_mgr->GetSlot(i)->GetBody() == pBody) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(EnemyMgr, SlotMemoryIsPlainBlocksThenPhysicsBlocksInOneArenaBlock)
{
    ASSERT_TRUE(m_mgr->AllocSlotMemory(40, 4));
    EXPECT_EQ(m_mgr->GetPlainCount(), 40);
    EXPECT_EQ(m_mgr->GetPhysicsCount(), 4);
    u8* pBase = m_mgr->GetSlotMemory(0);
    ASSERT_NE(pBase, nullptr);
    for (s32 i = 0; i < 40; ++i) {
        EXPECT_EQ(m_mgr->GetSlotMemory(i), pBase + i * ENEMY_PLAIN_SLOT_BYTES) << i;
    }
    for (s32 j = 0; j < 4; ++j) {
        // Physics blocks start where the 40 plain ones end, so the offset has two parts: the whole
        // plain area, then j blocks of the larger size.
        EXPECT_EQ(m_mgr->GetSlotMemory(40 + j), pBase + 40 * ENEMY_PLAIN_SLOT_BYTES + j * ENEMY_PHYSICS_SLOT_BYTES);
    }
    // The end of the last block gives the total size: 40 x 71,680 = 2,867,200 for the plain slots
    // plus 4 x 470,016 = 1,880,064 for the physics slots makes 4,747,264. A change to either slot
    // size has to be carried into this number.
    EXPECT_EQ(m_mgr->GetSlotMemory(43) + ENEMY_PHYSICS_SLOT_BYTES - pBase, 4747264);
    m_mgr->Release();

    m_mgr->Init();
    // 42 + 4 asks for 46 slots. The call still succeeds, but the two extra slots are taken off the
    // plain count and the 4 physics slots are kept.
    ASSERT_TRUE(m_mgr->AllocSlotMemory(42, 4));
    EXPECT_EQ(m_mgr->GetPlainCount(), 40) << "the pool holds 44 slots";
    EXPECT_EQ(m_mgr->GetTotalSlots(), 44);
}

TEST_F(EnemyMgr, BossDemandWidensThePlainRangeWithinThePool)
{
    m_mgr->AllocSlotMemory(40, 4);
    s32 a = 0, b = 0;
    // The range is half open: a is the first slot and b is one past the last.
    m_mgr->GetSlotRange(false, &a, &b);
    EXPECT_EQ(b, 40);
    // A demand of 6 is 2 more than the 4 physics slots, and the plain end moves by those 2, from
    // 40 to 42. By the same sum a demand of 20 would give 56, which is cut to 44.
    m_mgr->SetBossDemand(6);
    m_mgr->GetSlotRange(false, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 42) << "plain requests may use slots 0..41";
    m_mgr->SetBossDemand(20);
    m_mgr->GetSlotRange(false, &a, &b);
    EXPECT_EQ(b, ENEMY_SLOTS) << "never beyond slot 43";
    // The demand leaves the physics range alone, so the two ranges now overlap and a plain request
    // may end up in a physics slot.
    m_mgr->GetSlotRange(true, &a, &b);
    EXPECT_EQ(a, 40);
    EXPECT_EQ(b, 44);
}

TEST_F(EnemyMgr, PhysicsRequestsTakePhysicsSlotsAndAreRefusedWhenTheyAreBusy)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = SmallBodyResource("e_phys");
    // Fills the physics slots in ascending order, 40 to 43, so that the next physics request finds
    // none free.
    for (s32 i = 0; i < 4; ++i) {
        const CEnemySpawn r = Request(pRes, true);
        CPlayableCharacter* p = m_mgr->Spawn(&r);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_TRUE(p->IsActive());
        EXPECT_EQ(SlotOf(p), 40 + i);
        EXPECT_EQ(m_mgr->GetSlotState(40 + i), 2);
    }
    const CEnemySpawn r = Request(pRes, true);
    EXPECT_EQ(m_mgr->Spawn(&r), nullptr) << "plain slots are free but a physics request never takes one";
    const CEnemySpawn plain = Request(pRes, false);
    CPlayableCharacter* p = m_mgr->Spawn(&plain);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SlotOf(p), 0);
    // Four physics enemies and one plain one; the refused request left nothing behind.
    EXPECT_EQ(m_mgr->GetActiveCount(), 5);
    EXPECT_EQ(m_mgr->Spawn(nullptr), nullptr);
    // The key stays valid and only the resource pointer is cleared, so the missing resource alone
    // must cause the refusal.
    CEnemySpawn noRes = Request(pRes);
    noRes.pResource = nullptr;
    EXPECT_EQ(m_mgr->Spawn(&noRes), nullptr);
}

TEST_F(EnemyMgr, AnInactiveSlotOfTheSameKeyIsReusedWithoutLoading)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = SmallBodyResource("e_reuse");
    const CEnemySpawn r = Request(pRes);
    CPlayableCharacter* p = m_mgr->Spawn(&r);
    ASSERT_NE(p, nullptr);
    CModelInst* pBody = p->GetModelInst(CHARA_ROW_BODY, -1);
    ASSERT_NE(pBody, nullptr);
    // The same key does not make a busy slot reusable: slot 0 is still active, so the second enemy
    // is loaded into slot 1.
    CPlayableCharacter* pOther = m_mgr->Spawn(&r);
    ASSERT_NE(pOther, nullptr);
    EXPECT_EQ(SlotOf(pOther), 1) << "the first slot is busy";
    p->Deactivate(true);  // fallen and vanished

    // The same key with a resource set that holds nothing: a reload would
    // leave the body without a model.
    CharaResource* pEmpty = EmptyResource("e_reuse");
    // Both resource sets get their key from the same name, so the requests agree in uKey and
    // differ only in pResource. Slot 0, inactive but still loaded, has to win over the untouched
    // slots.
    const CEnemySpawn again = Request(pEmpty);
    CPlayableCharacter* q = m_mgr->Spawn(&again);
    ASSERT_EQ(q, p);
    EXPECT_EQ(q->GetModelInst(CHARA_ROW_BODY, -1), pBody) << "reused without loading again";
    EXPECT_TRUE(q->IsActive());
}

TEST_F(EnemyMgr, ABodyThatDoesNotFitAPlainSlotRefusesTheSpawn)
{
    m_mgr->AllocSlotMemory(40, 4);
    // Each of the two large parts carves at least 36,000 bytes, together 72,000 or more, which is
    // at least 320 over the limit. The body part is tiny and is there so that the set is otherwise
    // a normal character.
    CharaResource* pRes = PackResource("e_big");
    // Hair and head together need more than a plain slot's 71,680 bytes.
    ResPack(pRes, "MODEL",
            {ModelFile("HAIR", playable::PartModel(NodesForCarve(36000))),
             ModelFile("HEAD", playable::PartModel(NodesForCarve(36000))),
             ModelFile("BODY", playable::PartModel({playable::N("root"), playable::N("head")}))});
    const CEnemySpawn r = Request(pRes);
    EXPECT_EQ(m_mgr->Spawn(&r), nullptr);
    // The failure shows up only while the parts are being loaded, so the slot has to be emptied
    // again; a half-loaded body could otherwise be taken for a reusable one.
    EXPECT_EQ(m_mgr->GetSlot(0)->GetPlayable(), nullptr) << "the slot stays unloaded";
    EXPECT_EQ(m_mgr->GetActiveCount(), 0);
    // The same resource set with only the physics flag changed, which shows that the slot size
    // decided the refusal and not the data.
    const CEnemySpawn phys = Request(pRes, true);
    CPlayableCharacter* p = m_mgr->Spawn(&phys);
    ASSERT_NE(p, nullptr) << "a physics slot has the room";
    EXPECT_NE(p->GetModelInst(CHARA_ROW_HEAD, -1), nullptr);
}

TEST_F(EnemyMgr, DefeatsAreCountedOnceAndThe999thUnlocksTheAchievement)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = SmallBodyResource("e_count");
    const CEnemySpawn r = Request(pRes);
    CPlayableCharacter* p = m_mgr->Spawn(&r);
    ASSERT_NE(p, nullptr);
    p->SetHp(0.0f);
    m_mgr->Update(1.0f);
    // The body still has zero hit points in the second update, so the slot must remember that this
    // fall was already counted.
    m_mgr->Update(1.0f);
    EXPECT_EQ(m_mgr->GetDefeatCount(), 1) << "counted once";
    ASSERT_EQ(m_enemyStage.defeats.size(), 1u);
    EXPECT_EQ(m_enemyStage.defeats[0], pRes->uCharaKey);

    plat::HeadlessGamePlatform platform;
    // The platform in use is shut down before the recording one takes its place. The achievement
    // state is then requested and the callbacks run before the loop, so that the answer can arrive
    // before the first unlock is due.
    ShutdownGamePlatform();
    plat::SetGamePlatform(&platform);
    ASSERT_TRUE(InitGamePlatform());
    ASSERT_TRUE(RequestAchievementState());
    RunGamePlatformCallbacks();
    // Counts every recorded set call of the name instead of looking for its presence, so a
    // repeated unlock would show as 2.
    auto unlocks = [&platform] {
        s32 n = 0;
        for (const std::string& s : platform.GetRecord().setNames) {
            n += s == "ACHIEVEMENT_28" ? 1 : 0;
        }
        return n;
    };
    // Starts at 2 because one defeat is already counted, and n is the total after each turn.
    // Respawning into the same slot must make the enemy countable again. The check at 998 proves
    // that the unlock is not early, and the turns up to 1,002 that it is not repeated.
    for (s32 n = 2; n <= ENEMY_DEFEAT_ACHIEVEMENT_COUNT + 3; ++n) {
        p->Deactivate(true);
        ASSERT_EQ(m_mgr->Spawn(&r), p);
        p->SetHp(0.0f);
        m_mgr->Update(1.0f);
        if (n == ENEMY_DEFEAT_ACHIEVEMENT_COUNT - 1) {
            EXPECT_EQ(unlocks(), 0);
        }
    }
    EXPECT_EQ(m_mgr->GetDefeatCount(), ENEMY_DEFEAT_ACHIEVEMENT_COUNT + 3);
    EXPECT_EQ(unlocks(), 1) << "unlocked once, at the 999th";
    ShutdownGamePlatform();
    UnregisterPlatformCallbackRecord();
    // The platform object is local to this test, so the global pointer to it has to be cleared
    // before it goes out of scope.
    plat::SetGamePlatform(nullptr);
}

// A defeat adds one to the medal of the enemy's kind ("en01_03" is in the
// list of medal 2), once however long the body lies; a silent removal and an
// enemy of no medal's list add nothing.
TEST_F(EnemyMgr, EachDefeatCountsTowardsTheMedalOfItsKind)
{
    InitStartupTables();
    // The medal counts lie in the global game data and outlive the fixture, so they are cleared
    // here and again at the end to keep tests independent of their order.
    std::fill(std::begin(GetGameData()->aiMedalCounts), std::end(GetGameData()->aiMedalCounts), 0);
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pMedal = SmallBodyResource("en01_03");
    const CEnemySpawn r = Request(pMedal);
    CPlayableCharacter* p = m_mgr->Spawn(&r);
    ASSERT_NE(p, nullptr);
    p->SetHp(0.0f);
    m_mgr->Update(1.0f);
    m_mgr->Update(1.0f);
    EXPECT_EQ(GetMedalCount(2), 1) << "one defeat, one count";

    CEnemyScene scene;
    CEnemySpawn quiet = Request(pMedal);
    // RemoveScene picks enemies by their scene, so this one needs a scene to be reachable by it.
    quiet.pScene = &scene;
    ASSERT_NE(m_mgr->Spawn(&quiet), nullptr);
    m_mgr->RemoveScene(scene.GetIndex());
    m_mgr->Update(1.0f);
    EXPECT_EQ(GetMedalCount(2), 1) << "a silent removal is no defeat";

    // The fixture owns a single pack resource, so this is the same object as pMedal under a new
    // key. Requests for the medal kind have to be built before this line; r and quiet keep their
    // own copy of the old key.
    CharaResource* pOther = SmallBodyResource("e_nomedal");
    const CEnemySpawn o = Request(pOther);
    CPlayableCharacter* q = m_mgr->Spawn(&o);
    ASSERT_NE(q, nullptr);
    q->SetHp(0.0f);
    m_mgr->Update(1.0f);
    // The manager counts both fallen enemies whatever their kind, and leaves out the silently
    // removed one.
    EXPECT_EQ(m_mgr->GetDefeatCount(), 2);
    s32 nSum = 0;
    // Adding up all medals also catches a defeat credited to the wrong medal, which looking at
    // medal 2 alone would miss.
    for (s32 m = 0; m < MEDAL_COUNT; ++m) {
        nSum += GetMedalCount(m);
    }
    EXPECT_EQ(nSum, 1) << "a kind of no medal adds nothing";
    std::fill(std::begin(GetGameData()->aiMedalCounts), std::end(GetGameData()->aiMedalCounts), 0);
}

TEST_F(EnemyMgr, RemovedAndHeldEnemiesAreNotCountedAsDefeated)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = SmallBodyResource("e_quiet");
    CEnemyScene scene;
    CEnemySpawn r = Request(pRes);
    r.pScene = &scene;
    CPlayableCharacter* a = m_mgr->Spawn(&r);
    CPlayableCharacter* b = m_mgr->Spawn(&r);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_mgr->RemoveScene(scene.GetIndex());
    EXPECT_FALSE(a->IsActive()) << "silent removal vanishes at once";
    EXPECT_FALSE(b->IsActive());
    m_mgr->Update(1.0f);
    EXPECT_EQ(m_mgr->GetDefeatCount(), 0);

    CEnemySpawn loose = Request(pRes);  // an event sequence's enemy: no scene
    CPlayableCharacter* c = m_mgr->Spawn(&loose);
    ASSERT_NE(c, nullptr);
    // Index 0 must not be taken to mean "no scene", or clearing that scene would sweep away the
    // loose enemies too.
    m_mgr->RemoveScene(0);
    EXPECT_TRUE(c->IsActive()) << "an enemy without a scene is left alone";

    CEnemy* e = Spawned(c);
    e->Hold();
    EXPECT_TRUE(e->IsHeld());
    // Turns a span of 30 into a number of updates, with two to spare: a frame unit of 1 gives 32,
    // a unit of 0.5 gives 62. The loop stops early once the enemy is gone.
    const s32 nFrames = s32(30.0f / GetScaledFrameUnit()) + 2;
    for (s32 i = 0; i < nFrames && c->IsActive(); ++i) {
        m_mgr->Update(1.0f);
    }
    EXPECT_FALSE(c->IsActive()) << "the held enemy vanished once marked for removal";
    // One more update after the vanish, so that a defeat counted late would still be seen.
    m_mgr->Update(1.0f);
    EXPECT_EQ(m_mgr->GetDefeatCount(), 0);
    EXPECT_TRUE(m_enemyStage.scatters.empty()) << "a silent vanish drops nothing";
}

TEST_F(EnemyMgr, DistanceQueriesLookAtActiveEnemiesOnly)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = SmallBodyResource("e_near");
    CEnemySpawn r = Request(pRes);
    r.vPosition = Vector4(100.0f, 0.0f, 0.0f, 1.0f);
    CPlayableCharacter* a = m_mgr->Spawn(&r);
    r.vPosition = Vector4(50.0f, 0.0f, 0.0f, 1.0f);
    // The second enemy goes to a physics slot, so that CountWithin can report through its flag
    // that a physics enemy is among those in reach.
    r.bPhysics = 1;
    CPlayableCharacter* b = m_mgr->Spawn(&r);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m_mgr->FindNearest(Vector4(0, 0, 0, 1)), b);
    u8 bPhys = 0;
    // Only b at 50 lies within 75; a at 100 does not.
    EXPECT_EQ(m_mgr->CountWithin(Vector4(0, 0, 0, 1), 75.0f, &bPhys), 1);
    EXPECT_EQ(bPhys, 1);
    EXPECT_EQ(m_mgr->CountLiving(), 2);
    b->Deactivate(true);
    EXPECT_EQ(m_mgr->FindNearest(Vector4(0, 0, 0, 1)), a);
    // No update runs in between, so CountLiving must go by the hit points and not wait until the
    // body is deactivated.
    a->SetHp(0.0f);
    EXPECT_EQ(m_mgr->CountLiving(), 0);
}

// The enemies update on the main thread while the party's animation job
// runs on a worker, as in the stage frame; the scene counts change under
// their mutexes while the job runs.
TEST_F(EnemyMgr, UpdatesBesideThePartyJob)
{
    m_mgr->AllocSlotMemory(40, 4);
    WritePacks(false);
    playable::TestPlayable* pParty = LoadOne();
    pParty->Spawn();
    CharaResource* pRes = SmallBodyResource("e_job");
    CEnemyScene scene;
    CEnemySpawn r = Request(pRes);
    r.pScene = &scene;
    for (s32 i = 0; i < 3; ++i) {
        ASSERT_NE(m_mgr->Spawn(&r), nullptr);
    }
    constexpr s32 kFrames = 60;
    for (s32 f = 0; f < kFrames; ++f) {
        // The job starts before the manager's work and is joined after it, so the two overlap in
        // each frame. The join must come before the end of the loop body, since destroying a
        // thread that is still joinable ends the program. The count at the end shows only that
        // nobody fell; a race would show as a crash or in a thread-checking build.
        std::thread job([pParty] { pParty->Animate(0.5f); });
        m_mgr->Update(1.0f);
        m_mgr->CalcAll();
        job.join();
    }
    EXPECT_EQ(m_mgr->CountLiving(), 3);
}

TEST_F(EnemyMgr, DropsOfAVanishAndTheSceneCountsOfAFall)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = SmallBodyResource("e_drop");
    EnemySceneSpec spec;
    // The number at the end of the name is the one HoldScene(5) uses below to find this scene.
    spec.name = "EnmGroup5";
    EnemySceneEntrySpec entry;
    entry.key = "e_drop";
    entry.nCount = 2;
    entry.nStock = 1;
    spec.entries = {entry};
    const std::vector<u8> block = BuildEnemySceneBlock({spec}, 101);
    CEnemySceneCtrl ctrl;
    ctrl.Load(block.data(), block.size(), 101);
    ASSERT_EQ(ctrl.GetCount(), 1);
    CEnemyScene* s = ctrl.GetScene(0);
    s->Start();

    struct Case {
        s32 nDropMode;
        bool bSilent;
        std::vector<s32> items;
        std::vector<s32> scatters;
    };
    // Mode 0 scatters one item, mode 2 spawns a single item of kind 2 and mode 5 gives nothing.
    // The last row repeats mode 0 silently and must drop nothing.
    const Case cases[] = {{0, false, {}, {1}}, {2, false, {2}, {}}, {5, false, {}, {}}, {0, true, {}, {}}};
    for (const Case& c : cases) {
        CEnemySpawn r = Request(pRes);
        r.nDropMode = c.nDropMode;
        CPlayableCharacter* p = m_mgr->Spawn(&r);
        ASSERT_NE(p, nullptr);
        // Cleared after the spawn and just before the callback, so that only what OnVanish itself
        // does is compared.
        m_enemyStage.items.clear();
        m_enemyStage.scatters.clear();
        CEnemy::OnVanish(Spawned(p)->GetId(), c.bSilent);
        EXPECT_EQ(m_enemyStage.items, c.items) << c.nDropMode;
        EXPECT_EQ(m_enemyStage.scatters, c.scatters) << c.nDropMode;
        // Frees the slot for the next case. The hit points were not touched, so these four enemies
        // do not add to the defeat count checked below.
        p->Deactivate(true);
    }

    // A fall through the frame: counted, then the entry's counts follow once.
    CEnemySpawn r = Request(pRes);
    r.pScene = s;
    r.nEntryIndex = 0;
    CPlayableCharacter* p = m_mgr->Spawn(&r);
    ASSERT_NE(p, nullptr);
    // The enemy was spawned through the manager and not by the scene, so the entry's live count is
    // set by hand. Its fall then takes live from 1 to 0 and the stock from 1 to 0.
    s->SetEntryLive(0, 1);
    p->SetHp(0.0f);
    // The counts follow some frames after the fall, so the loop waits for them; the limit of 200
    // turns a missing change into a failed check instead of a hang.
    for (s32 i = 0; i < 200 && s->GetEntryLive(0) != 0; ++i) {
        m_mgr->Update(1.0f);
        p->Calc();  // the cast list's calculation pass runs the body fade
    }
    EXPECT_EQ(s->GetEntryLive(0), 0);
    EXPECT_EQ(s->GetEntryStock(0), 0) << "one respawn taken from the stock";
    EXPECT_TRUE(s->IsSpawning()) << "the scene spawns again";
    for (s32 i = 0; i < 5; ++i) {
        m_mgr->Update(1.0f);
        p->Calc();
    }
    EXPECT_EQ(s->GetEntryStock(0), 0) << "the counts follow a fall once";
    EXPECT_EQ(m_mgr->GetDefeatCount(), 1);

    // Holding the scene's number re-arms it and holds its living enemies.
    CPlayableCharacter* q = m_mgr->Spawn(&r);
    ASSERT_NE(q, nullptr);
    m_mgr->HoldScene(5);
    EXPECT_TRUE(s->IsRearmed());
    EXPECT_TRUE(Spawned(q)->IsHeld());
    // The enemies refer to a scene owned by ctrl, so the manager lets go of them before the scenes
    // are released. The fixture's TearDown calls Release once more, which therefore has to accept
    // a second call.
    m_mgr->Release();
    ctrl.Release();
}

// A beaten enemy used to stay in its fall for good: it never faded, never
// vanished and never dropped what its drop mode gives.
TEST_F(EnemyMgr, ABeatenEnemyFadesOutThenVanishesAndDrops)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = SmallBodyResource("e_fall");
    CEnemySpawn r = Request(pRes);
    r.nDropMode = 0;
    CPlayableCharacter* p = m_mgr->Spawn(&r);
    ASSERT_NE(p, nullptr);
    for (s32 i = 0; i < 60; ++i) {  // past the fresh enemy's hide and brain wait
        m_mgr->Update(1.0f);
        p->Calc();
    }
    ASSERT_TRUE(p->IsActive());
    EXPECT_TRUE(m_enemyStage.scatters.empty());
    p->SetHp(0.0f);
    bool bFading = false;
    s32 nFrames = 0;
    for (; nFrames < 300 && p->IsActive(); ++nFrames) {
        m_mgr->Update(1.0f);
        p->Calc();
        // Latched over the loop because the fade lasts only part of it: one frame in action 7/2
        // with the fade still running is enough.
        bFading = bFading || (p->GetActionCat() == 7 && p->GetActionNo() == 2 && !p->IsFadeDone());
    }
    EXPECT_FALSE(p->IsActive()) << "the fallen enemy leaves the stage";
    EXPECT_TRUE(bFading) << "it fades out in its death end before it goes";
    EXPECT_GE(nFrames, 10) << "not before the fade of 10 has run";
    EXPECT_EQ(m_enemyStage.scatters, (std::vector<s32>{1})) << "drop mode 0 scatters one item as it vanishes";
    EXPECT_EQ(m_mgr->GetDefeatCount(), 1);
}

// The experience and the money range come from the level row's words after
// the move speed; the killing blow pays both, a silent one neither.
TEST_F(EnemyMgr, TheKillingBlowPaysTheRowsExperienceAndMoney)
{
    m_mgr->AllocSlotMemory(40, 4);
    CharaResource* pRes = RewardResource("e_pay", 50, 12, 200, 300);
    CEnemySpawn r = Request(pRes);
    CPlayableCharacter* p = m_mgr->Spawn(&r);
    ASSERT_NE(p, nullptr);
    EnemyCharaFacts facts;
    GetEnemyCharaFacts(p, &facts);
    EXPECT_FLOAT_EQ(facts.fExperience, 12.0f);
    EXPECT_EQ(facts.nMoneyMin, 200);
    EXPECT_EQ(facts.nMoneyMax, 300);
    EXPECT_FLOAT_EQ(facts.fExperienceRate, 1.0f);

    // The silent blow comes first, while the lists are still empty, so any payment by it would be
    // seen. Neither call depends on the hit points being zero, and both use the same enemy.
    CEnemy::OnKillingBlow(Spawned(p)->GetId(), 1);
    EXPECT_TRUE(m_enemyStage.experience.empty());
    EXPECT_TRUE(m_enemyStage.moneyRanges.empty());
    CEnemy::OnKillingBlow(Spawned(p)->GetId(), 0);
    EXPECT_EQ(m_enemyStage.moneyRanges, (std::vector<std::pair<s32, s32>>{{200, 300}}));
    ASSERT_EQ(m_enemyStage.scatters.size(), 1u);
    EXPECT_GE(m_enemyStage.scatters[0], 1);
    EXPECT_LE(m_enemyStage.scatters[0], 2) << "at most the amount of 2 coins";
    // The row's 12 times the rate of 1.0 checked above.
    EXPECT_EQ(m_enemyStage.experience, (std::vector<f32>{12.0f}));
}

TEST(EnemyGauge, ShownOnlyWithinRangeAndHeightOfTheLeader)
{
    struct Case {
        Vector4 enemy;
        bool bShown;
    };
    // Distance and height are separate limits. At 300 up or down the enemy is near enough but too
    // far off in height, while 250 still passes. The last case would pass on either axis alone,
    // but its distance is the root of 1490² + 240², about 1509, so height counts towards the
    // distance as well.
    const Case cases[] = {{Vector4(1600.0f, 0.0f, 0.0f, 1.0f), false},
                          {Vector4(0.0f, 300.0f, 0.0f, 1.0f), false},
                          {Vector4(0.0f, -300.0f, 0.0f, 1.0f), false},
                          {Vector4(1499.0f, 0.0f, 0.0f, 1.0f), true},
                          {Vector4(0.0f, 250.0f, 100.0f, 1.0f), true},
                          {Vector4(1490.0f, 240.0f, 0.0f, 1.0f), false}};
    const Vector4 leader(0.0f, 0.0f, 0.0f, 1.0f);
    for (const Case& c : cases) {
        EXPECT_EQ(CEnemyMgr::IsInGaugeRange(c.enemy, leader), c.bShown) << c.enemy.x << " " << c.enemy.y;
    }
}

}  // namespace
