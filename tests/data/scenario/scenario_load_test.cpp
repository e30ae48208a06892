// The scenario archive loaded through the registry and the loader, bound,
// loaded again and released; and the quest answers registered for the
// saved blocks and the game-wide state.
#include <cstring>

#include "data/data_links.h"
#include "data/game_state.h"
#include "data/quest_table.h"
#include "data/quest_unlocks.h"
#include "data/scenario_events.h"
#include "data/scenario_tables.h"
#include "data/loader/loader_fixture.h"
#include "tools/flag_table_writer.h"
#include "tools/scenario_table_writer.h"

using namespace loadertest;

namespace {

// Writes a scenario archive to a file, lists it in the registry, and takes it through loading,
// binding, loading again and release. FlagsWithDefaults and Archive make the bytes, List registers
// the path, and LoadAndBind requests the load, runs frames until it is finished and binds the
// tables. That order matters: the file and its entry must exist before the request, and the load
// must be over before binding. The tests then read counts, flag defaults and quest answers from
// global state, which ReleaseSets puts back.
std::vector<u8> FlagsWithDefaults()
{
    return WriteFlagTable({
        {FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "SysNum", 2},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q1_00", 1, 1},  // kept on some resets, not this one
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q1_00"},
        {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "WorkNum", 3},
    });
}

// Without quests the archive holds zero bytes in place of that table, while the others stay whole.
// The record of q1_00 counts towards completion and that of floor49 does not, so clearing q1_00
// alone gives 100 percent.
std::vector<u8> Archive(bool bWithQuests)
{
    QuestDesc quest;
    quest.name = "q1_00";
    quest.iStageKind = 4;
    quest.iMissionKind = 6;
    QuestDesc floor;
    floor.name = "floor49";
    return WriteScenarioArchive(FlagsWithDefaults(), WriteEventTable({{"adv100", 1}}),
                                bWithQuests ? WriteQuestTable({quest, floor}) : std::vector<u8>{},
                                WriteQuestEvTable({{"q1_00", 0, 1}, {"floor49"}}));
}

class ScenarioLoadTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        // The pattern has both set and clear bits, so a number or bit that later reads as its
        // default was written by the bind and not left over from zeroed memory.
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0x5A, sizeof(FlagStore));  // anything but the defaults
        }
        // Loading hangs its work below this task, which lets WaitForLoad see when it is done.
        m_pBoot = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
    }
    void ReleaseSets() override
    {
        ReleaseScenarioTables();
        SetDataGameLinks(nullptr);
        SetGameMode(GAME_MODE_STORY);
        SetCurQuest(-1);
    }

    // LoadScenarioTables finds the archive through this entry, group SCENARIO and name TABLE.
    // Without it the request returns false.
    void List(const char* pszPath)
    {
        CFnameListWriter list;
        list.Group("SCENARIO").Entry({"TABLE"}, pszPath);
        const std::vector<u8> bytes = list.Build();
        ParseFnameList(ByteView(bytes.data(), bytes.size()), nullptr);
    }
    void LoadAndBind()
    {
        // A failed ASSERT leaves just this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(LoadScenarioTables(m_pBoot));
        WaitForLoad();
        BindScenarioTables();
    }
    void WaitForLoad()
    {
        // Both conditions are needed: the child task must be gone and the loader must have nothing
        // left to do.
        FramesUntil([&] { return m_pBoot->GetFirstChild() == nullptr && IsLoadFinished(); });
    }

    CTask* m_pBoot = nullptr;
};

}  // namespace

TEST_F(ScenarioLoadTest, TablesLoadBindAndResetEveryFlag)
{
    WriteFile("scenario/table.cat", Archive(true));
    List("scenario/table.cat");
    LoadAndBind();

    EXPECT_EQ(GetEventCount(), 1);
    EXPECT_EQ(GetQuestCount(), 2);
    EXPECT_EQ(GetQuestEvCount(), 2);
    EXPECT_NE(FindEvent("adv100"), nullptr);
    // The values come from the flag table and replace the 0x5A bytes in the system and work scopes
    // as well as in the game scope.
    EXPECT_EQ(GetFlagValue("SysNum"), 2);
    EXPECT_EQ(GetFlagValue("WorkNum"), 3);
    EXPECT_TRUE(GetFlag("Op_q1_00")) << "the keep marker spares nothing here";
    EXPECT_FALSE(GetFlag("q1_00"));
    SetFlag("q1_00", 1);
    EXPECT_FLOAT_EQ(GetQuestCompletionRate(), 100.0f);

    // Loading again forgets the bound tables before their pack goes.
    List("scenario/table.cat");
    ASSERT_TRUE(LoadScenarioTables(m_pBoot));
    // No frame has run since the request, so it is the request itself that unbinds the old tables,
    // not the end of the load.
    EXPECT_EQ(GetQuestCount(), 0);
    EXPECT_EQ(FindFlagDef("q1_00"), nullptr);
    WaitForLoad();
    BindScenarioTables();
    EXPECT_EQ(GetQuestCount(), 2);

    ReleaseScenarioTables();
    EXPECT_EQ(GetEventCount(), 0);
    EXPECT_EQ(GetQuestCount(), 0);
    EXPECT_EQ(GetQuestEvCount(), 0);
    EXPECT_EQ(FindFlagDef("SysNum"), nullptr);
    EXPECT_EQ(GameMemGetRemaining(GetGameMem()->GetPool("SCENARIO_TABLE"), MEM_KIND_DATA), 0) << "pool freed";
}

TEST_F(ScenarioLoadTest, AMissingTableOrArchiveLeavesItsTablesEmpty)
{
    EXPECT_FALSE(LoadScenarioTables(m_pBoot)) << "no registry entry: nothing requested";
    EXPECT_EQ(m_pBoot->GetFirstChild(), nullptr);
    BindScenarioTables();
    EXPECT_EQ(GetEventCount() + GetQuestCount() + GetQuestEvCount(), 0);
    // With every timing bit set, no event could be passed over for its timing, so null means that
    // the table is empty.
    EXPECT_EQ(PickEvent(EventTimingMask{{~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}}), nullptr);

    WriteFile("scenario/table.cat", Archive(false));
    List("scenario/table.cat");
    LoadAndBind();
    // The empty quest table does not keep its neighbours in the archive from being bound.
    EXPECT_EQ(GetQuestCount(), 0);
    EXPECT_EQ(GetQuestEvCount(), 2);
    EXPECT_EQ(GetEventCount(), 1);
}

TEST_F(ScenarioLoadTest, LoadedQuestTableAnswersTheGameWideState)
{
    WriteFile("scenario/table.cat", Archive(true));
    List("scenario/table.cat");
    LoadAndBind();
    EXPECT_EQ(FindQuestIndex("q1_00"), 0);
    // The number 49 is matched with the quest named "floor49", the second in the table.
    EXPECT_EQ(GetQuestIndexOf(49, QUEST_INDEX_FLOOR), 1);
    EXPECT_EQ(GetQuestStageKind(0), 4);
    EXPECT_EQ(GetQuestMissionKind(0), 6);
    EXPECT_EQ(GetQuestCompletionRate(), 0.0f);

    // The game-wide state asks through them.
    SetGameMode(GAME_MODE_STORY);
    SetCurQuest(0);
    EXPECT_FALSE(CanRetireHere());
    EXPECT_EQ(GetCurMissionKind(), 6);
    SetGameMode(GAME_MODE_TOWER);
    SetTowerFloor(50);
    // In tower mode the current quest follows the floor and not the 0 set above. Floor 50 leads to
    // "floor49", one number lower, at index 1.
    EXPECT_EQ(GetCurQuest(), 1);
    EXPECT_TRUE(IsTowerLastFloor());
}
