// Dropped items: the item archive, spawn rules and refusals, the scatter
// burst, bounces and homing, the medal's blink and removal timeline, key
// items, hit-stop, and what picking grants and counts.
#include <cmath>
#include <memory>

#include "actor/hitstop.h"
#include "object_fixture.h"
#include "stage/itemctrl.h"
#include "system/cvsync.h"
#include "system/random_gen.h"
#include "tools/item_pack_writer.h"

namespace {

f32 Length(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Each test starts with a built demo field and an initialised controller but no item archive, so
// Spawn yields nothing until LoadItems has run. Items reach the leader, and report picks, messages
// and sounds, through m_links, which is where the tests read the results.
class ItemTest : public ObjectTest {
protected:
    // The base set-up must come first, since it creates the game memory and field controller used
    // below. Slow motion, hit-stop and the time scale live outside the fixture, so they are put
    // back to neutral here, or one test's leftovers would change the item speed in the next.
    void SetUp() override
    {
        ObjectTest::SetUp();
        ResetSlowMotion();
        ClearHitStop();
        SetTimeScale(1.0f);
        LoadFieldArchive(WriteDemoFieldArchive(), false);
        m_field.Build(nullptr, nullptr);
        ASSERT_GT(m_field.GetPartCount(), 0);
        m_leader.Place(-300.0f, 0.0f, 0.0f);
        m_links.pLeader = &m_leader;
        m_items.Init();
    }
    // Puts back the random state that the scatter test seeds. The items are released before the
    // base tears down the field, cast list 0 and the memory pools under them.
    void TearDown() override
    {
        GetRandomGen().SetState(0);
        ClearHitStop();
        m_items.Release();
        ObjectTest::TearDown();
    }
    // Loads the archive as the loader would, then builds the controller.
    s32 LoadItems(const std::vector<u8>& archive)
    {
        m_items.Load();  // no registry entry here: claims the record only
        CatAssetInfo* pPack = m_items.GetPack();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns one.
        EXPECT_NE(pPack, nullptr);
        // The pool has to have its areas before LoadImage is handed it below.
        GetGameMem()->AllocDataArea("ITEM_COM_RESOURCE", 1 << 18, 16);
        GetGameMem()->AllocModelArea("ITEM_COM_RESOURCE", 1 << 18, 16);
        // The result is returned, not checked, because one test passes a cut archive on purpose.
        // Build runs either way, so the controller also has to cope with a failed load.
        const s32 iResult = LoadImage(pPack, GetGameMem()->GetPool("ITEM_COM_RESOURCE"), archive, "data/item.cat");
        ItemCtrlLinks links;
        links.pField = &m_field;
        links.pEvents = Events();
        m_items.Build(links);
        return iResult;
    }
    // A recognisable address and nothing more: there is only an int behind it, so it may be
    // compared but never dereferenced as a CEventCtrl.
    static CEventCtrl* Events() { return reinterpret_cast<CEventCtrl*>(&s_eventsTag); }
    // Updates until the item leaves its position, at most iFrames.
    s32 RunUntilGone(s32 iPosition, s32 iFrames)
    {
        for (s32 f = 0; f < iFrames; ++f) {
            // Tested before each update, so the result is the number of updates it took: 0 if the
            // position was already empty. An item that leaves on the very last allowed update
            // still gives -1, so leave a spare frame in iFrames.
            if (m_items.Get(iPosition) == nullptr) {
                return f;
            }
            m_items.UpdateAll(1.0f);
            // Empties cast list 0 after each update, so that whatever a frame adds there cannot
            // pile up over hundreds of frames.
            GetCastCtrl(0)->Clear();
        }
        return -1;
    }

    // Three from the point, flown, bounced and caught.
    void ScatterAndCatchThree(const Vector4& origin);

    static inline int s_eventsTag = 0;
    LeaderChara m_leader;
    CItemCtrl m_items;
};

TEST_F(ItemTest, ArchivesMissingAModelOrCutShortSpawnNothing)
{
    std::vector<std::string> three = ItemPackModelNames();
    three.pop_back();
    ASSERT_EQ(LoadItems(WriteItemPack(three)), 0);
    // Loaded and ready are separate states: the image loads with result 0, yet the missing model
    // keeps the controller from being ready, and Spawn refuses.
    EXPECT_TRUE(m_items.IsLoaded());
    EXPECT_FALSE(m_items.IsReady()) << "an archive without \"ITEM_KEY_A\" is outside the format";
    EXPECT_EQ(m_items.Spawn(0, Vector4(), 0, 0, 0, 0, nullptr, 0), nullptr);
    m_items.Release();

    // LoadItems runs twice in this test, so the controller goes through Release and Init again
    // before the second archive.
    m_items.Init();
    std::vector<u8> cut = WriteItemPack();
    cut.resize(cut.size() / 2);
    LoadItems(cut);
    EXPECT_FALSE(m_items.IsLoaded());
    EXPECT_EQ(m_items.Spawn(0, Vector4(), 0, 0, 0, 0, nullptr, 0), nullptr);
    m_items.UpdateAll(1.0f);
    EXPECT_EQ(m_items.GetHeldCount(), 0);
}

TEST_F(ItemTest, KindsOutsideTheTableAreRefusedAndAFullListKeepsRoomForKeys)
{
    ASSERT_EQ(LoadItems(WriteItemPack()), 0);
    ASSERT_TRUE(m_items.IsLoaded());
    ASSERT_TRUE(m_items.IsReady());
    EXPECT_EQ(m_items.Spawn(3, Vector4(), 0, 0, 0, 0, nullptr, 1), nullptr) << "\"AreaItem\" kind 3";
    EXPECT_EQ(m_items.Spawn(-1, Vector4(), 0, 0, 0, 0, nullptr, 1), nullptr);

    for (s32 i = 0; i < ITEM_MAX; ++i) {
        // Position 0 gets a key item (kind 2) and all later ones a medal (kind 0), which sets up
        // the replacement check below.
        ASSERT_NE(m_items.Spawn(i == 0 ? 2 : 0, Vector4(0, 0, 100, 0), 1, 0, 1, 0, nullptr, 0), nullptr) << i;
    }
    EXPECT_EQ(m_items.GetPickCounter(), ITEM_MAX);
    EXPECT_EQ(m_items.Spawn(1, Vector4(), 0, 0, 0, 0, nullptr, 0), nullptr) << "full: kinds 0 and 1 are dropped";
    CItemBase* pKey = m_items.Spawn(2, Vector4(), 0, 0, 0, 0, nullptr, 0);
    ASSERT_NE(pKey, nullptr);
    // Position 0 already holds a key item and is passed over, so the medal at 1 is replaced. The
    // held count therefore stays at ITEM_MAX.
    EXPECT_EQ(pKey->GetListIndex(), 1) << "the first item that is not a key item gives way";
    EXPECT_TRUE(pKey->IsKeyItem());
    EXPECT_EQ(pKey->GetPickNumber(), -1);
    EXPECT_EQ(m_items.GetHeldCount(), ITEM_MAX);
}

TEST_F(ItemTest, AScatterOfThreeFliesBouncesAtMostTwiceAndHomesOnTheLeader)
{
    ASSERT_EQ(LoadItems(WriteItemPack()), 0);
    ASSERT_TRUE(m_items.IsLoaded());
    const Vector4 origin(0.0f, 50.0f, 200.0f, 0.0f);
    // The three runs share one controller, so each must end with an empty list for the next one to
    // find exactly three items held.
    for (u32 uSeed : {1u, 77u, 0xBEEFu}) {
        SCOPED_TRACE(uSeed);
        GetRandomGen().SetState(uSeed);
        ScatterAndCatchThree(origin);
    }
}

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this helper, and the
// caller's loop goes on with the next seed.
void ItemTest::ScatterAndCatchThree(const Vector4& origin)
{
    m_links.picks.clear();
    m_items.Scatter(origin, 0);
    EXPECT_EQ(m_items.GetHeldCount(), 0);
    m_items.Scatter(origin, 3);
    ASSERT_EQ(m_items.GetHeldCount(), 3);
    const f32 fElevation = m_items.GetItem(0)->GetVelocity().y;
    for (s32 i = 0; i < 3; ++i) {
        CItemBase* p = m_items.GetItem(i);
        EXPECT_EQ(p->GetKind(), 0);
        EXPECT_EQ(p->GetState(), ITEM_STATE_FLYING);
        EXPECT_NEAR(Length(p->GetVelocity()), ITEM_THROW_SPEED, 1e-3f);
        // With equal speed and equal y, the horizontal speed is equal too, so the three items can
        // differ only in heading.
        EXPECT_FLOAT_EQ(p->GetVelocity().y, fElevation) << "one elevation for the burst";
        EXPECT_EQ(p->GetBounceCount(), ITEM_BOUNCES);
        // Compared with the first item's number, not with 0, so the check holds whatever the
        // counter reached under earlier seeds.
        EXPECT_EQ(p->GetPickNumber() - m_items.GetItem(0)->GetPickNumber(), i);
    }
    // Fly until every one homes in; none bounces more than twice.
    for (s32 f = 0; f < 400; ++f) {
        m_items.UpdateAll(1.0f);
        GetCastCtrl(0)->Clear();
        for (s32 i = 0; i < 3; ++i) {
            // Read with no null check even after a catch: GetItem must go on returning the slot,
            // while Get turns null once the item has left.
            CItemBase* p = m_items.GetItem(i);
            if (p->GetState() == ITEM_STATE_FLYING) {
                // The count is of bounces left, starting from ITEM_BOUNCES. An item that uses its
                // last one must have stopped flying by the end of the same update.
                EXPECT_GT(p->GetBounceCount(), 0);
                const f32 fGround = m_field.GetHeight(*p->GetPosition(), nullptr, true, 0);
                if (fGround >= FIELD_NO_GROUND) {
                    EXPECT_GE(p->GetPosition()->y, fGround + 30.0f - 1e-3f) << "never below the ground + 30";
                }
            }
        }
    }
    EXPECT_EQ(m_items.GetHeldCount(), 0) << "all three caught by the far leader";
    EXPECT_EQ(m_links.picks, (std::vector<s32>{0, 0, 0}));
    EXPECT_EQ(m_links.pLastEvents, Events());
}

TEST_F(ItemTest, AMedalOutOfReachBlinksThenGoesAtTheEndOfItsLife)
{
    ASSERT_EQ(LoadItems(WriteItemPack()), 0);
    ASSERT_TRUE(m_items.IsLoaded());
    CItemBase* pMedal = m_items.Spawn(0, Vector4(300.0f, 500.0f, 200.0f, 0.0f), 0, 0, 0, 0, nullptr, 1);
    ASSERT_NE(pMedal, nullptr);
    EXPECT_FLOAT_EQ(pMedal->GetPosition()->y, 30.0f) << "placed at the ground + 30";
    EXPECT_EQ(pMedal->GetSpawnFlag(), 1);
    // One unit of life goes per update at step 1. Blinking starts when ITEM_BLINK_LIFE is left,
    // which is on update nBlinkAt.
    const s32 nLife = static_cast<s32>(GetFrameRateF() * ITEM_LIFE_SECONDS);
    const s32 nBlinkAt = nLife - static_cast<s32>(ITEM_BLINK_LIFE);
    // Stops one update short, so the two state checks below pin the change to exactly one frame.
    for (s32 f = 0; f < nBlinkAt - 1; ++f) {
        m_items.UpdateAll(1.0f);
        GetCastCtrl(0)->Clear();
    }
    EXPECT_EQ(pMedal->GetState(), ITEM_STATE_WAITING);
    m_items.UpdateAll(1.0f);
    EXPECT_EQ(pMedal->GetState(), ITEM_STATE_BLINKING);
    EXPECT_TRUE(pMedal->IsVisible());
    // Every second frame, then every frame from the 30th blink frame on.
    std::string seen;
    for (s32 f = 0; f < 40; ++f) {
        m_items.UpdateAll(1.0f);
        seen += pMedal->IsVisible() ? '1' : '0';
    }
    // The first 30 characters go in pairs, 0011 seven times and then 00; the last ten alternate as
    // 10 five times. The leading 0 follows directly on the visible frame checked above.
    EXPECT_EQ(seen, "0011001100110011001100110011001010101010");
    // The updates add up to the whole life: nBlinkAt before the blink, 40 recorded, and
    // ITEM_BLINK_LIFE - 40 here.
    EXPECT_EQ(RunUntilGone(0, 100), static_cast<s32>(ITEM_BLINK_LIFE) - 40);
    EXPECT_TRUE(m_links.picks.empty());
    // The pointer is still readable after removal, as the item's storage stays with the
    // controller.
    EXPECT_EQ(pMedal->GetState(), ITEM_STATE_INACTIVE);
}

TEST_F(ItemTest, AKeyItemNeverExpiresAndIsCaughtOnlyWithin120)
{
    ASSERT_EQ(LoadItems(WriteItemPack()), 0);
    ASSERT_TRUE(m_items.IsLoaded());
    CItemBase* pKey = m_items.Spawn(2, Vector4(0.0f, 0.0f, 100.0f, 0.0f), 0, 0, 0, 0, nullptr, 0);
    ASSERT_NE(pKey, nullptr);
    EXPECT_TRUE(pKey->HasModelRow(0));
    EXPECT_TRUE(pKey->HasModelRow(1));
    // Raised points level: the item's is 80 over its 30, the leader's 50 over 60.
    m_leader.Place(150.0f, 60.0f, 100.0f);
    for (s32 f = 0; f < 9000; ++f) {
        m_items.UpdateAll(1.0f);
        GetCastCtrl(0)->Clear();
    }
    EXPECT_EQ(pKey->GetState(), ITEM_STATE_WAITING) << "150 away: neither caught nor flying";
    EXPECT_TRUE(m_items.HasKeyItem());
    // Cleared so that the one Calc below must account for the single map point.
    m_links.mapPoints.clear();
    pKey->Calc();
    EXPECT_EQ(m_links.mapPoints, std::vector<s32>{7});
    m_leader.Place(119.0f, 60.0f, 100.0f);
    // One update is enough: inside the limit a key item is taken at once, without flying to the
    // leader first.
    m_items.UpdateAll(1.0f);
    EXPECT_EQ(m_items.GetHeldCount(), 0);
    EXPECT_FALSE(m_items.HasKeyItem());
    EXPECT_EQ(m_links.itemMessages, std::vector<s32>{11});
    EXPECT_EQ(m_links.picks, std::vector<s32>{2});
}

TEST_F(ItemTest, HitStopFreezesItems)
{
    ASSERT_EQ(LoadItems(WriteItemPack()), 0);
    ASSERT_TRUE(m_items.IsLoaded());
    const Vector4 v(1.0f, 1.0f, 0.0f, 0.0f);
    CItemBase* pThrown = m_items.Spawn(0, Vector4(200.0f, 40.0f, 200.0f, 0.0f), 0, 0, 0, 1, &v, 0);
    CItemBase* pWaiting = m_items.Spawn(0, Vector4(300.0f, 0.0f, 200.0f, 0.0f), 0, 0, 0, 0, nullptr, 0);
    ASSERT_NE(pThrown, nullptr);
    ASSERT_NE(pWaiting, nullptr);
    StartHitStop(&m_leader, 0.0f, 100.0f);
    // A copy, because GetPosition points at the live position that later updates change.
    const Vector4 at = *pThrown->GetPosition();
    const f32 fLife = pWaiting->GetLife();
    for (s32 f = 0; f < 20; ++f) {
        m_items.UpdateAll(1.0f);
    }
    // Compared exactly, not within a tolerance: a frozen item must not drift at all.
    EXPECT_EQ(pThrown->GetPosition()->x, at.x);
    EXPECT_EQ(pThrown->GetPosition()->y, at.y);
    EXPECT_EQ(pWaiting->GetLife(), fLife) << "no countdown during hit-stop";
    EndHitStop();
    m_items.UpdateAll(1.0f);
    EXPECT_NE(pThrown->GetPosition()->x, at.x);
    EXPECT_LT(pWaiting->GetLife(), fLife);
}

TEST_F(ItemTest, PickupsWhileTheLeaderIsDownStillCountAndRecoveryFillsALivingLeader)
{
    ASSERT_EQ(LoadItems(WriteItemPack()), 0);
    ASSERT_TRUE(m_items.IsLoaded());
    m_leader.Place(0.0f, 0.0f, 0.0f);
    m_leader.SetHpValue(0.0f);
    ASSERT_TRUE(m_leader.IsDead());
    m_items.Spawn(0, Vector4(100.0f, 0.0f, 0.0f, 0.0f), 0, 0, 0, 0, nullptr, 0);
    m_items.Spawn(1, Vector4(-100.0f, 0.0f, 0.0f, 0.0f), 0, 0, 0, 0, nullptr, 0);
    ASSERT_GE(RunUntilGone(0, 200), 0);
    // May return 0, since the second item can already have gone during the first wait.
    ASSERT_GE(RunUntilGone(1, 200), 0);
    EXPECT_EQ(m_links.picks, (std::vector<s32>{0, 1})) << "counted for the mission though the leader is down";
    EXPECT_EQ(m_links.pickupSe, (std::vector<s32>{0, 1}));
    EXPECT_EQ(m_leader.GetHp(), 0.0f) << "no recovery for a downed leader";
    EXPECT_TRUE(m_leader.voices.empty()) << "nor its reaction";

    // 10 of 100, so that a refill to the maximum shows.
    m_leader.SetHpValue(10.0f);
    // Both earlier items are gone, so this one takes position 0, which the next line waits on.
    m_items.Spawn(1, Vector4(50.0f, 0.0f, 0.0f, 0.0f), 0, 0, 0, 0, nullptr, 0);
    ASSERT_GE(RunUntilGone(0, 200), 0);
    EXPECT_EQ(m_leader.GetHp(), m_leader.GetMaxHp());
    EXPECT_EQ(m_leader.voices, (std::vector<std::pair<s32, s32>>{{18, 20}})) << "the recovery's reaction";
    // The controller asks the links for the leader, so clearing the pointer is enough to stop the
    // item's countdown.
    m_links.pLeader = nullptr;
    CItemBase* pIdle = m_items.Spawn(0, Vector4(10.0f, 0.0f, 0.0f, 0.0f), 0, 0, 0, 0, nullptr, 0);
    const f32 fLife = pIdle->GetLife();
    m_items.UpdateAll(1.0f);
    EXPECT_EQ(pIdle->GetLife(), fLife) << "no leader: items are not updated";
}

}  // namespace
