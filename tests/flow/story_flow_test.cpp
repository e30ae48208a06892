// The story flow driven frame by frame by scripted children.
#include "data/quest_unlocks.h"
#include "flow/story_flow.h"
#include "flowkit/flow_fixture.h"
#include "front/world_map_task.h"
#include "sound/bgm.h"
#include "stage/actstage.h"

namespace flowtest {
namespace {

QuestDesc QuestIn(const char* pszName, s16 iDungeon)
{
    QuestDesc quest{};
    quest.name = pszName;
    quest.iDungeon = iDungeon;
    return quest;
}

class StoryFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        std::vector<FlagDefDesc> defs = FlagDefs();
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "OpeningMovie"});
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, "ev_map"});
        Bind(defs);
        Quests({QuestIn("q1_00", 1), QuestIn("q1_01", 2), QuestIn("q1_02", 3), QuestIn("q3_00", 4),
                QuestIn("q3_06", 5)});
        ClearBgmName();
    }
    void TearDown() override
    {
        ClearBgmName();
        FlowTest::TearDown();
    }
    // The story started over the world map's music.
    void StartStory(s32 iMode, s32 iVariant)
    {
        PlayBgm("flow_bgm", nullptr, 0);
        Start(&StoryTaskProc, iMode, iVariant);
    }
    // The log to the story's end, "music-stop" last when the music was stopped.
    Log_t RunStory(s32 iLimit = 400)
    {
        Log_t log = RunToEnd(iLimit);
        if (!IsBgmSet()) {
            log.push_back("music-stop");
        }
        return log;
    }
};

}  // namespace

// New game, variant 0: the first prologue scene and quest, then the second,
// then the opening movie once and the free world map with its town event,
// character news and a further quest; leaving the map ends the story.
TEST_F(StoryFlowTest, NewGamePlaysBothProloguesThenTheOpeningMovieOnce)
{
    Events({
        {"adv000_1", 0, 0},
        {"adv000_2", 0, 0},
        {"ev_map", 4, 1, 0, 1},  // before the map, once
        {"town_ev", 6, 5},
        {"adv507_n02_01", 0, 2},
    });
    S().mapTurns = {{9, "q1_00"}, {9, "q1_01"}, {WORLD_RESULT_CITY, ""}, {WORLD_RESULT_CHARA_EVENT, "", 2, 1},
                    {9, "q1_02"}};
    StartStory(STORY_MODE_NEW, 0);
    EXPECT_EQ(RunStory(), (Log_t{"scene:adv000_1#0", "map:forced q1_00 dungeon 1", "stage:q1_00",
                                 "scene:adv000_2#0", "map:forced q1_01 dungeon 2", "stage:q1_01",
                                 "movie:OPENING/OPENING", "scene:ev_map#1", "map", "scene:town_ev#5", "map",
                                 "scene:adv507_n02_01#2", "map", "stage:q1_02", "map", "music-stop"}));
    EXPECT_TRUE(GetFlag("OpeningMovie"));
    EXPECT_TRUE(GetStoryFlowState().bOpeningPlayed);
    EXPECT_TRUE(GetFlag("q1_02"));
    EXPECT_TRUE(GetFlag("n08_Henshin"));
}

TEST_F(StoryFlowTest, VariantOneStartsWithTheSecondPrologue)
{
    Events({{"adv000_1", 0, 0}, {"adv000_2", 0, 0}});
    S().mapTurns = {{9, "q1_01"}, {9, "q1_00"}};
    StartStory(STORY_MODE_NEW, 1);
    EXPECT_EQ(RunStory(), (Log_t{"scene:adv000_2#0", "map:forced q1_01 dungeon 2", "stage:q1_01",
                                 "scene:adv000_1#0", "map:forced q1_00 dungeon 1", "stage:q1_00",
                                 "movie:OPENING/OPENING", "map", "music-stop"}));
}

// A continued game (after a reload) never plays the prologue or the opening
// movie, even though "OpeningMovie" was never set.
TEST_F(StoryFlowTest, ContinuedGameGoesStraightToTheWorldMap)
{
    SetFlag("q1_00", 1);
    SetFlag("q1_01", 1);
    Events({{"adv000_1", 0, 0}, {"ev_map", 4, 1, 0, 1}, {"ev_b5", 5, 3}});
    S().mapTurns = {{9, "q1_02"}};
    StartStory(STORY_MODE_CONTINUED, 0);
    EXPECT_EQ(RunStory(), (Log_t{"scene:ev_map#1", "scene:ev_b5#3", "map", "stage:q1_02", "scene:ev_b5#3", "map",
                                 "music-stop"}));
    EXPECT_FALSE(GetFlag("OpeningMovie"));
    EXPECT_FALSE(GetStoryFlowState().bOpeningPlayed);
}

// Clearing "q3_06" sets "Ending": with no post-quest event the staff roll
// follows, then the timing-bit-3 event, then the save question, which loops
// until a save succeeds.
TEST_F(StoryFlowTest, LastQuestPlaysTheEndingAndAsksUntilSaved)
{
    SetFlag("q1_00", 1);
    SetFlag("q1_01", 1);
    Events({{"ev_b3", 3, 0}});
    S().mapTurns = {{9, "q3_06"}};
    S().answers = {true, true};
    S().saves = {SAVE_RESULT_FAILED, SAVE_RESULT_DONE};
    StartStory(STORY_MODE_CONTINUED, 0);
    EXPECT_EQ(RunStory(), (Log_t{"map", "stage:q3_06", "movie:ENDING/STAFFROLL", "scene:ev_b3#0", "ask:2", "save:2",
                                 "ask:2", "save:1", "music-stop"}));
    EXPECT_FALSE(GetFlag("Ending")) << "cleared before the save question";
    EXPECT_TRUE(GetFlag("Clear_Flag"));
}

TEST_F(StoryFlowTest, DecliningTheSaveEndsTheStory)
{
    SetFlag("q1_00", 1);
    SetFlag("q1_01", 1);
    S().mapTurns = {{9, "q3_06"}};
    S().answers = {false};
    StartStory(STORY_MODE_CONTINUED, 0);
    EXPECT_EQ(RunStory(), (Log_t{"map", "stage:q3_06", "movie:ENDING/STAFFROLL", "ask:2", "music-stop"}));
}

// A post-quest scene that reports 7 leads to the staff roll without "Ending".
TEST_F(StoryFlowTest, SceneAskingForTheEndingPlaysTheStaffRoll)
{
    Events({{"ev_b2", 2, 0, 0, 1}});  // once: the second quest finds it seen
    Bind([] {
        std::vector<FlagDefDesc> defs = FlagDefs();
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, "ev_b2"});
        return defs;
    }());
    SetFlag("q1_00", 1);
    SetFlag("q1_01", 1);
    S().mapTurns = {{9, "q1_02"}, {9, "q1_02"}};
    S().sceneResults = {SCENE_RESULT_ENDING};
    StartStory(STORY_MODE_CONTINUED, 0);
    EXPECT_EQ(RunStory(), (Log_t{"map", "stage:q1_02", "scene:ev_b2#0", "movie:ENDING/STAFFROLL", "map",
                                 "stage:q1_02", "map", "music-stop"}));
}

// A continued game whose prologue quests are not both cleared goes back to
// the prologue after its next quest (the forced map ignores a leave).
TEST_F(StoryFlowTest, ContinuedGameResumesAnUnfinishedPrologue)
{
    Events({{"adv000_2", 0, 0}});
    SetFlag("q1_00", 1);
    S().mapTurns = {{9, "q1_02"}, {WORLD_RESULT_TITLE, "q1_01"}, {9, "q1_02"}};
    StartStory(STORY_MODE_CONTINUED, 0);
    EXPECT_EQ(RunStory(), (Log_t{"map", "stage:q1_02", "scene:adv000_2#0", "map:forced q1_01 dungeon 2",
                                 "stage:q1_01", "map", "stage:q1_02", "map", "music-stop"}));
}

// Without its children the story ends at once, back to the title.
TEST_F(StoryFlowTest, UnbuiltChildrenEndTheFlow)
{
    ClearChildren();
    StartStory(STORY_MODE_CONTINUED, 0);
    EXPECT_EQ(RunStory(20), Log_t{});
}

// After each story stage: the outcome flags, the quest's own flag, the
// party's quest counters, the "q3_00" relock and the transformation flags.
TEST_F(StoryFlowTest, QuestOutcomeFlags)
{
    struct Row {
        const char* pszQuest;
        s32 iResult;
        std::vector<std::string> on;
        std::vector<std::string> off;
        s32 iCounterAdd;
    };
    const std::vector<Row> rows = {
        {"q1_02", STAGE_RESULT_CLEAR, {"Quest_Clear", "q1_02", "n08_Henshin"}, {"Quest_Failed", "Ending"}, 1},
        {"q3_06", STAGE_RESULT_CLEAR, {"Quest_Clear", "q3_06", "Ending", "Clear_Flag", "Op_q3_06"}, {}, 1},
        {"q3_00", STAGE_RESULT_CLEAR, {"Quest_Clear", "q3_00"}, {"Op_q3_00", "Ending"}, 0},
        {"q3_06", STAGE_RESULT_FAILED, {"Quest_Failed", "Op_q3_06"}, {"Quest_Clear", "q3_06", "Ending"}, 0},
        {"q1_02", 3, {}, {"Quest_Clear", "Quest_Failed", "q1_02"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pszQuest) + " " + std::to_string(row.iResult));
        ResetGameFlags(false);
        SetFlag("Op_q3_00", 1);
        SetFlag("Op_q3_06", 1);
        SetFlag("Ending", 1);
        SetFlag("Quest_Clear", 1);
        SetPartyCount(2);
        SetPartyMember(0, 3, 0);
        SetPartyMember(1, 7, 0);
        SetQuestCounter(3, 4);
        SetQuestCounter(7, 0);
        SetQuestCounter(0, 0);
        SetCurQuest(FindQuestIndex(row.pszQuest));
        g_nStageResult = row.iResult;
        UpdateQuestOutcomeFlags();
        for (const std::string& name : row.on) {
            EXPECT_TRUE(GetFlag(name.c_str())) << name;
        }
        for (const std::string& name : row.off) {
            EXPECT_FALSE(GetFlag(name.c_str())) << name;
        }
        EXPECT_EQ(GetFlagValue("Quest_Id"), static_cast<s32>(CalcNameHash(row.pszQuest)));
        EXPECT_EQ(GetQuestCounter(3), 4 + row.iCounterAdd);
        EXPECT_EQ(GetQuestCounter(7), row.iCounterAdd);
        EXPECT_EQ(GetQuestCounter(0), 0) << "not in the party";
    }
}

TEST_F(StoryFlowTest, ProgressCountersOpenCharacterNews)
{
    QuestEvs({{"q1_00", QUEST_CATEGORY_PAIR}, {"q1_01", QUEST_CATEGORY_PAIR}, {"q1_02", QUEST_CATEGORY_SKILL}});
    Events({{"adv301_a"}, {"adv301_b"}, {"adv304_a"}});
    Bind([] {
        std::vector<FlagDefDesc> defs = FlagDefs();
        for (const char* psz : {"adv301_a", "adv301_b", "adv304_a"}) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, psz});
        }
        return defs;
    }());
    SetFlag("q1_00", 1);
    SetFlag("q1_01", 1);
    SetFlag("adv301_a", 1);
    SetFlag("adv301_b", 1);
    struct Row {
        s32 iChara;
        s32 iPlay;
        s32 iQuest;
        bool abOpen[3];
    };
    const std::vector<Row> rows = {
        {0, 5, 3, {false, false, false}}, {1, 6, 0, {true, false, false}}, {2, 12, 0, {true, true, false}},
        {3, 0, 4, {false, false, true}},  {9, 20, 9, {true, true, true}},
    };
    for (const Row& row : rows) {
        SetPlayCounter(row.iChara, row.iPlay);
        SetQuestCounter(row.iChara, row.iQuest);
    }
    RefreshProgressCounters();
    EXPECT_EQ(GetFlagValue("Pair_ClearCnt"), 2);
    EXPECT_EQ(GetFlagValue("Skill_ClearCnt"), 0);
    EXPECT_EQ(GetFlagValue("adv301_Cnt"), 2);
    EXPECT_EQ(GetFlagValue("adv304_Cnt"), 0);
    for (const Row& row : rows) {
        for (s32 j = 0; j < 3; ++j) {
            EXPECT_EQ(IsCharaNewsOpen(row.iChara, j), row.abOpen[j]) << row.iChara << " " << j;
        }
    }
}

}  // namespace flowtest
