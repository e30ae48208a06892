/*
 * Tests the achievement table against a headless platform. A request queues an answer,
 * RunCallbacks delivers it to the table's listener, and only then does the table hold entries and
 * accept unlocks. New unlocks are passed on to the platform, whose call record and stored names
 * the tests read back. The last group goes through the free functions instead, which share
 * process-wide state, so its fixture shuts that state down before and after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"

namespace {

class Achievements : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_platform.Init()); }

    // Asks for the statistics and lets the platform answer.
    void Arrive()
    {
        ASSERT_TRUE(m_table.RequestState());
        m_platform.RunCallbacks();
        ASSERT_TRUE(m_table.IsReady());
    }

    plat::HeadlessGamePlatform m_platform;
    // Declared after the platform it points to, so it is destroyed first and its listener leaves a
    // platform that still exists.
    CAchievementTable m_table{&m_platform};
};

}  // namespace

TEST_F(Achievements, NothingBeforeTheStatisticsArrive)
{
    m_table.Unlock(5);
    EXPECT_FALSE(m_table.IsReady());
    EXPECT_FALSE(m_table.IsUnlocked(5));
    EXPECT_EQ(m_table.GetRememberedCount(), -1);

    ASSERT_TRUE(m_table.RequestState());
    EXPECT_EQ(m_platform.GetRecord().uRequestStatsCalls, 1u);
    EXPECT_FALSE(m_table.IsReady()) << "the answer comes with the next callback run";
    m_table.Unlock(5);
    m_platform.RunCallbacks();

    ASSERT_TRUE(m_table.IsReady());
    EXPECT_EQ(m_table.GetEntryCount(), 35);
    EXPECT_EQ(m_table.GetRememberedCount(), 35);
    EXPECT_STREQ(m_table.GetEntry(34)->szName, "ACHIEVEMENT_34");
    EXPECT_FALSE(m_table.IsUnlocked(5)) << "the early unlock was dropped, not queued";
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 0u);

    m_table.Unlock(5);
    EXPECT_TRUE(m_table.IsUnlocked(5));
    EXPECT_TRUE(m_platform.IsStored("ACHIEVEMENT_05"));
}

TEST_F(Achievements, EachAchievementIsSentOnce)
{
    // Set before the request, so the first answer already reports it and the unlock of 7 below has
    // nothing to send.
    m_platform.SetAchieved("ACHIEVEMENT_07", true);
    Arrive();
    EXPECT_TRUE(m_table.IsUnlocked(7)) << "flags come from the platform";

    m_table.Unlock(5);
    m_table.Unlock(5);
    m_table.Unlock(7);
    const auto& record = m_platform.GetRecord();
    EXPECT_EQ(record.uSetAchievementCalls, 1u);
    EXPECT_EQ(record.uStoreStatsCalls, 1u);
    ASSERT_EQ(record.setNames.size(), 1u);
    EXPECT_EQ(record.setNames[0], "ACHIEVEMENT_05");

    // Valid numbers are 0 to 34; 35 is the first one past the end.
    for (s32 n : {-1, 35, 1000}) {
        m_table.Unlock(n);
        EXPECT_FALSE(m_table.IsUnlocked(n));
    }
    EXPECT_EQ(record.uSetAchievementCalls, 1u);
}

TEST_F(Achievements, TheLastOfOneToThirtyFourAlsoUnlocksZero)
{
    Arrive();
    m_table.Unlock(0);
    EXPECT_TRUE(m_table.IsUnlocked(0));
    EXPECT_FALSE(m_table.IsUnlocked(1)) << "unlocking 0 unlocks nothing else";

    // A second table on the same platform. The first one has already stored number 0 there, so the
    // flag is put back before the callbacks run; otherwise this table would start with 0 unlocked
    // and prove nothing.
    CAchievementTable table(&m_platform);
    ASSERT_TRUE(table.RequestState());
    m_platform.SetAchieved("ACHIEVEMENT_00", false);
    m_platform.RunCallbacks();
    ASSERT_TRUE(table.IsReady());
    // Covers 1 to 33, one short of the full 34, so number 0 must stay locked until 34 follows.
    for (s32 n = 1; n < 34; ++n) {
        table.Unlock(n);
    }
    EXPECT_FALSE(table.IsUnlocked(0));
    // Leaves only the last step in the record, where the names show that 34 goes out before 0.
    m_platform.ClearRecord();
    table.Unlock(34);
    EXPECT_TRUE(table.IsUnlocked(0));
    EXPECT_TRUE(m_platform.IsStored("ACHIEVEMENT_00"));
    EXPECT_EQ(m_platform.GetRecord().setNames, (std::vector<std::string>{"ACHIEVEMENT_34", "ACHIEVEMENT_00"}));
}

TEST_F(Achievements, ALaterNoticeRefreshesTheSameTable)
{
    Arrive();
    // Kept to compare addresses later: a refresh writes into the existing entries, so a pointer
    // taken before it still points to the same entry.
    const AchievementEntry* pEntry = m_table.GetEntry(3);
    EXPECT_FALSE(pEntry->bUnlocked);
    m_platform.SetAchieved("ACHIEVEMENT_03", true);
    m_platform.PostUserStatsReceived(m_platform.GetAppId(), plat::PLATFORM_RESULT_OK);
    m_platform.RunCallbacks();
    EXPECT_EQ(m_table.GetEntry(3), pEntry) << "no second table";
    EXPECT_TRUE(m_table.IsUnlocked(3));

    // The platform now reports more achievements than the table holds: only
    // the table's entries are refreshed.
    std::vector<std::string> names;
    for (s32 i = 0; i < 40; ++i) {
        names.push_back("MORE_" + std::to_string(i));
    }
    m_platform.SetAchievements(names);
    m_platform.PostUserStatsReceived(m_platform.GetAppId(), plat::PLATFORM_RESULT_OK);
    m_platform.RunCallbacks();
    EXPECT_EQ(m_table.GetEntryCount(), 35);
    // The remembered count follows the platform, while the entry count keeps the size of the first
    // answer. The two can differ, and GetEntry is bounded by the entry count.
    EXPECT_EQ(m_table.GetRememberedCount(), 40);
    EXPECT_STREQ(m_table.GetEntry(34)->szName, "MORE_34");
    EXPECT_EQ(m_table.GetEntry(35), nullptr);
}

TEST_F(Achievements, NoticesThatChangeNothing)
{
    ASSERT_TRUE(m_table.RequestState());
    m_platform.RunCallbacks();
    ASSERT_TRUE(m_table.IsReady());
    // Gives the table a state that a refresh could undo, for the last part of the test.
    m_table.Unlock(2);

    // Another game's statistics, whatever the result.
    CAchievementTable other(&m_platform);
    // The request still registers the listener but brings no answer, so only the notices posted by
    // hand can fill this table.
    m_platform.SetAnswerRequests(false);
    ASSERT_TRUE(other.RequestState());
    m_platform.PostUserStatsReceived(m_platform.GetAppId() + 1, plat::PLATFORM_RESULT_OK);
    m_platform.RunCallbacks();
    EXPECT_FALSE(other.IsReady());

    // A notice whose result is a failure still fills the table.
    m_platform.PostUserStatsReceived(m_platform.GetAppId(), plat::PLATFORM_RESULT_FAIL);
    m_platform.RunCallbacks();
    EXPECT_TRUE(other.IsReady());

    // Without a statistics interface the handler leaves the table as it was.
    m_platform.SetStatsAvailable(false);
    // A refresh would read this and lock 2 again, so finding it still unlocked shows that nothing
    // was read.
    m_platform.SetAchieved("ACHIEVEMENT_02", false);
    m_platform.PostUserStatsReceived(m_platform.GetAppId(), plat::PLATFORM_RESULT_OK);
    m_platform.RunCallbacks();
    EXPECT_TRUE(m_table.IsUnlocked(2));
    EXPECT_FALSE(m_table.RequestState()) << "no interface to ask";
}

TEST_F(Achievements, NoTableWhileThePlatformReportsNoAchievements)
{
    m_platform.SetAchievements({});
    ASSERT_TRUE(m_table.RequestState());
    m_platform.RunCallbacks();
    EXPECT_FALSE(m_table.IsReady());
    EXPECT_EQ(m_table.GetRememberedCount(), -1);

    m_platform.SetAchievements({"ONLY"});
    // The empty answer left no table, and the same object can simply ask again.
    ASSERT_TRUE(m_table.RequestState());
    m_platform.RunCallbacks();
    ASSERT_TRUE(m_table.IsReady());
    EXPECT_EQ(m_table.GetEntryCount(), 1);
    // The game's numbers beyond the platform's count do nothing.
    m_table.Unlock(5);
    EXPECT_FALSE(m_table.IsUnlocked(5));
    m_table.Unlock(0);
    EXPECT_TRUE(m_platform.IsStored("ONLY"));
}

TEST_F(Achievements, LongPlatformNamesAreMarkedWhole)
{
    const std::string exact31(31, 'a');
    // The last character differs from the rest and lies past the stored 31, so IsStored with the
    // full name shows that the platform is sent its own name and not the shortened copy.
    const std::string long40 = std::string(39, 'b') + "c";
    m_platform.SetAchievements({"SHORT", exact31, long40});
    Arrive();
    // The entry keeps 31 characters without a terminator.
    EXPECT_EQ(std::string(m_table.GetEntry(1)->szName, ACHIEVEMENT_NAME_SIZE), exact31);
    // Built with an explicit length because reading szName as a C string would run past the field.
    EXPECT_EQ(std::string(m_table.GetEntry(2)->szName, ACHIEVEMENT_NAME_SIZE), long40.substr(0, 31));
    m_table.Unlock(1);
    m_table.Unlock(2);
    m_table.Unlock(0);
    EXPECT_TRUE(m_platform.IsStored(exact31.c_str()));
    EXPECT_TRUE(m_platform.IsStored(long40.c_str()));
    EXPECT_TRUE(m_platform.IsStored("SHORT"));
}

TEST_F(Achievements, ListenerIsRegisteredOnceAndLeavesWithTheTable)
{
    {
        CAchievementTable table(&m_platform);
        ASSERT_TRUE(table.RequestState());
        ASSERT_TRUE(table.RequestState());
        EXPECT_EQ(m_platform.GetPendingNoticeCount(), 2u);
        m_platform.RunCallbacks();
        EXPECT_EQ(m_platform.GetRecord().uNoticesDelivered, 2u) << "one listener, one run per notice";
    }
    // The destroyed table's listener is gone from the platform.
    m_platform.PostUserStatsReceived(m_platform.GetAppId(), plat::PLATFORM_RESULT_OK);
    m_platform.RunCallbacks();
    EXPECT_EQ(m_platform.GetRecord().uNoticesDelivered, 2u);
}

TEST_F(Achievements, StoppedPlatformDeliversNothing)
{
    ASSERT_TRUE(m_table.RequestState());
    m_platform.Shutdown();
    m_platform.RunCallbacks();
    EXPECT_FALSE(m_table.IsReady());
    EXPECT_EQ(m_platform.GetPendingNoticeCount(), 0u) << "shutdown drops pending notices";
    EXPECT_FALSE(m_table.RequestState()) << "no interface while stopped";
}

namespace {

class GamePlatformCalls : public testing::Test {
protected:
    void SetUp() override
    {
        // The started mark behind the free functions outlives a test, so it is reset before this
        // test's platform goes in.
        ShutdownGamePlatform();
        plat::SetGamePlatform(&m_platform);
    }
    void TearDown() override
    {
        // Shuts down while the platform is still in place; the platform is taken out last because
        // m_platform is about to be destroyed.
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
    }

    plat::HeadlessGamePlatform m_platform;
};

}  // namespace

TEST_F(GamePlatformCalls, StartFailureLeavesNoMarkAndNoShutdown)
{
    m_platform.FailNextInits(1);
    EXPECT_FALSE(InitGamePlatform());
    EXPECT_FALSE(IsGamePlatformInitialised());
    // Must not reach the platform, since the failed start left nothing to shut down.
    ShutdownGamePlatform();
    EXPECT_EQ(m_platform.GetRecord().uShutdownCalls, 0u);

    EXPECT_TRUE(InitGamePlatform());
    EXPECT_TRUE(IsGamePlatformInitialised());
    ShutdownGamePlatform();
    // The first call removes the mark, so the second does nothing and the record shows one
    // shutdown.
    ShutdownGamePlatform();
    EXPECT_FALSE(IsGamePlatformInitialised());
    EXPECT_EQ(m_platform.GetRecord().uShutdownCalls, 1u);
}

TEST_F(GamePlatformCalls, CallbackRecordIsUnregisteredOnlyWhenRegistered)
{
    UnregisterPlatformCallbackRecord();
    EXPECT_FALSE(IsPlatformCallbackRecordRegistered());

    RegisterPlatformCallbackRecord();  // before the platform has started
    EXPECT_TRUE(IsPlatformCallbackRecordRegistered());
    UnregisterPlatformCallbackRecord();
    EXPECT_FALSE(IsPlatformCallbackRecordRegistered());
}

TEST_F(GamePlatformCalls, GameTableThroughThePlatformInUse)
{
    ASSERT_TRUE(InitGamePlatform());
    EXPECT_TRUE(RequestAchievementState());
    RunGamePlatformCallbacks();
    ASSERT_TRUE(IsAchievementTableReady());
    UnlockAchievement(24);
    EXPECT_TRUE(IsAchievementUnlocked(24));
    EXPECT_TRUE(m_platform.IsStored("ACHIEVEMENT_24"));
    // Works on the same table as UnlockAchievement, as the shared query below shows.
    UnlockAchievementEntry(9);
    EXPECT_TRUE(IsAchievementUnlocked(9));
}
