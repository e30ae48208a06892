// Quest unlocks and their notices, categories and the completion rate.
#include <string>

#include "data/quest_table.h"
#include "data/quest_unlocks.h"
#include "data/scenario_events.h"
#include "scenario_fixture.h"
#include "system/name_hash.h"

namespace {

// Feeds small tables of unlock records to the unlock pass and checks which flags it sets and which
// notices it queues. The fixture binds the flags and four quests. A test then binds its own
// records with QuestEvs, calls EvaluateQuestUnlocks, and reads back the flags and the pending
// notices. Flags, tables and notices are global state, so a record or a changed flag has an effect
// only at the next pass. Category counts, the completion rate and the building of flag names are
// checked without a pass.
const UnlockNotice kDungeonNotice{0, CalcNameHash("Op_Dungeon")};
const UnlockNotice kQuestNotice{0, CalcNameHash("Op_Quest")};

QuestDesc QuestIn(const char* pszName, s16 iDungeon)
{
    QuestDesc q;
    q.name = pszName;
    q.iDungeon = iDungeon;
    return q;
}

class QuestUnlockTest : public ScenarioTest {
protected:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        // "Op_" plus a quest's name marks it unlocked, the bare name marks it cleared, and
        // "DUNGEON" with two digits marks a dungeon open. Num is the input that the conditions
        // test.
        Bind({
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q1"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q2"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q3"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q4"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q1"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q2"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q4"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "DUNGEON01"},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "DUNGEON02"},
            {FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Num"},
        });
        // Two quests share each dungeon, so one pass can unlock a quest whose dungeon was opened
        // by the quest before it.
        Quests({QuestIn("q1", 1), QuestIn("q2", 1), QuestIn("q3", 2), QuestIn("q4", 2)});
    }
};

}  // namespace

TEST_F(QuestUnlockTest, TwoQuestsOfOneClosedDungeonQueueOneNoticeEach)
{
    // q1 and q2 have no conditions and unlock at once. Num starts at 0 in the zeroed stores, so q3
    // has to wait.
    QuestEvs({{"q1"}, {"q2"}, {"q3", 0, 0, {{"Num", "==1"}}}});
    EvaluateQuestUnlocks();
    EXPECT_TRUE(GetFlag("Op_q1"));
    EXPECT_TRUE(GetFlag("Op_q2"));
    EXPECT_FALSE(GetFlag("Op_q3"));
    EXPECT_TRUE(GetFlag("DUNGEON01"));
    EXPECT_FALSE(GetFlag("DUNGEON02"));
    // Two unlocks leave two notices, not four: q2 finds dungeon 1 open and the quest notice
    // already pending. The dungeon notice comes first.
    EXPECT_EQ(Notices(), (std::vector<UnlockNotice>{kDungeonNotice, kQuestNotice}));

    // Nothing new: nothing more. Then q3 opens dungeon 2, but both notices
    // are still pending.
    EvaluateQuestUnlocks();
    EXPECT_EQ(GetUnlockNoticeCount(), 2);
    SetFlag("Num", 1);
    EvaluateQuestUnlocks();
    EXPECT_TRUE(GetFlag("DUNGEON02"));
    EXPECT_EQ(GetUnlockNoticeCount(), 2);

    // Once the notices were shown, an unlock in an open dungeon announces
    // only the quest.
    ClearUnlockNotices();
    // q1 is locked again by hand while DUNGEON01 stays set, so the next pass unlocks it without
    // opening a dungeon.
    SetFlag("Op_q1", 0);
    EvaluateQuestUnlocks();
    EXPECT_EQ(Notices(), (std::vector<UnlockNotice>{kQuestNotice}));
}

TEST_F(QuestUnlockTest, ConditionsCombineAAndBThenOrC)
{
    const ConditionPairDesc fail{"Num", "==1"};
    const ConditionPairDesc hold{"Num", "==5"};
    struct Case {
        std::vector<ConditionPairDesc> pairs;
        bool bUnlocked;
    };
    // The first four pairs must all hold, or the fifth must hold by itself. An absent pair does
    // not spoil the first four, so an empty list unlocks, but an absent fifth pair unlocks
    // nothing: {hold, fail} stays locked.
    const Case cases[] = {
        {{fail, fail, fail, fail, hold}, true},   // the fifth pair alone is enough
        {{hold, hold, hold, hold, fail}, true},   // A and B hold
        {{hold, hold, hold, fail, fail}, false},
        {{hold, fail}, false},
        {{{"", "==5"}, {"Num", ""}, hold}, true},  // half-empty pairs are absent
        {{{"Num", "abc"}}, true},                  // a slot with no operator is not tested
        {{}, true},
    };
    Events({{"sameAsFirst", 1, 0, 0, 0, 0, cases[0].pairs}});
    for (const Case& k : cases) {
        // The flag set by one case would otherwise still be set in the next and hide a quest that
        // should stay locked.
        SetFlag("Op_q4", 0);
        SetFlag("Num", 5);
        QuestEvs({{"q4", 0, 0, k.pairs}});
        EvaluateQuestUnlocks();
        EXPECT_EQ(GetFlag("Op_q4"), k.bUnlocked) << "case " << (&k - cases);
    }
    // Num is still 5 here, so the event's first four pairs fail and its fifth holds, the same mix
    // that unlocked q4 in the first case.
    EventTimingMask mask;
    ClearEventTimingMask(&mask);
    SetEventTimingBit(&mask, 1);
    EXPECT_EQ(PickEvent(mask), nullptr) << "events hold the fifth pair to A and B as well";
}

TEST_F(QuestUnlockTest, AFullNoticeListDropsNoticesButSetsFlags)
{
    // The keys differ because a notice that is already pending is not queued twice, and equal keys
    // would not fill the list.
    for (s32 i = 0; i < UNLOCK_NOTICE_MAX; ++i) {
        AddUnlockNotice(1, 1000u + static_cast<u32>(i));
    }
    QuestEvs({{"q3"}});
    EvaluateQuestUnlocks();
    EXPECT_TRUE(GetFlag("Op_q3"));
    EXPECT_TRUE(GetFlag("DUNGEON02"));
    EXPECT_EQ(GetUnlockNoticeCount(), UNLOCK_NOTICE_MAX);
    // The last entry still has the key 1000 + 99, so the notices of q3 did not push out an older
    // one.
    EXPECT_EQ(GetUnlockNoticeEntry(UNLOCK_NOTICE_MAX - 1)->uKey, 1099u);
}

TEST_F(QuestUnlockTest, ANameWithoutQuestOpensNoDungeon)
{
    // DUNGEON00 is bound so that opening a dungeon numbered 0 for an unknown quest would show up
    // in the check below.
    Bind({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_ghost"}, {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "DUNGEON00"}});
    QuestEvs({{"ghost"}});
    EvaluateQuestUnlocks();
    EXPECT_TRUE(GetFlag("Op_ghost"));
    EXPECT_FALSE(GetFlag("DUNGEON00"));
    EXPECT_EQ(Notices(), (std::vector<UnlockNotice>{kQuestNotice}));
}

TEST_F(QuestUnlockTest, NoTableUnlocksNothing)
{
    // SetUp bound the quests but no unlock records, so there is nothing to count and the rate must
    // come out as 0.
    EvaluateQuestUnlocks();
    EXPECT_FALSE(GetFlag("Op_q1"));
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
    EXPECT_EQ(GetQuestCompletionRate(), 0.0f);
    EXPECT_EQ(CountClearedQuestsOfCategory(1), 0);
    EXPECT_FALSE(IsPairQuest(0));
    EXPECT_EQ(GetQuestEv(0), nullptr);
}

TEST_F(QuestUnlockTest, CategoriesPairQuestsAndCompletion)
{
    // The last number decides whether a quest counts towards completion: q1, q2 and q4 do, q3 does
    // not.
    QuestEvs({{"q1", QUEST_CATEGORY_PAIR, 1},
              {"q2", QUEST_CATEGORY_PAIR, 1},
              {"q3", QUEST_CATEGORY_SKILL, 0},
              {"q4", QUEST_CATEGORY_IRREGULAR_CLEAR, 1}});
    for (const char* pszFlag : {"Op_q1", "Op_q2", "Op_q3", "Op_q4"}) {
        SetFlag(pszFlag, 1);  // already open: the table is only counted here
    }
    SetFlag("q1", 1);
    SetFlag("q3", 1);
    EXPECT_EQ(CountClearedQuestsOfCategory(QUEST_CATEGORY_PAIR), 1);
    EXPECT_EQ(CountClearedQuestsOfCategory(QUEST_CATEGORY_SKILL), 1);
    EXPECT_EQ(CountClearedQuestsOfCategory(QUEST_CATEGORY_IRREGULAR_CLEAR), 0);
    EXPECT_EQ(CountClearedQuestsOfCategory(QUEST_CATEGORY_IRREGULAR_CHECK), 0);
    EXPECT_FLOAT_EQ(GetQuestCompletionRate(), 100.0f / 3.0f) << "q3 is not counted";
    SetFlag("q2", 1);
    SetFlag("q4", 1);
    EXPECT_FLOAT_EQ(GetQuestCompletionRate(), 100.0f);

    EXPECT_TRUE(IsPairQuest(1));
    EXPECT_FALSE(IsPairQuest(2));
    EXPECT_FALSE(IsPairQuest(4));
    // An index of -1 stands for the current quest. SetUp left none, so the answer is false until
    // quest 0, a pair quest, is made current.
    EXPECT_FALSE(IsPairQuest(-1)) << "no current quest";
    SetCurQuest(0);
    EXPECT_TRUE(IsPairQuest(-1));
    EXPECT_EQ(GetQuestEv(4), nullptr);
    // GetQuestEv does not take -1 as the current quest, even though quest 0 is current by now.
    EXPECT_EQ(GetQuestEv(-1), nullptr);
}

TEST_F(QuestUnlockTest, UnlockFlagNamesFitTheirBuffer)
{
    char szName[UNLOCK_FLAG_NAME_BYTES];
    EXPECT_STREQ(FormatUnlockFlagName(szName, "q1_02"), "Op_q1_02");
    EXPECT_STREQ(FormatUnlockFlagName(szName, nullptr), "Op_");
    const std::string sLong(40, 'x');
    // The 40 characters are cut to 28: with the three of "Op_" that makes 31, and the terminator
    // takes one more byte.
    EXPECT_EQ(std::string(FormatUnlockFlagName(szName, sLong.c_str())), "Op_" + std::string(28, 'x'));
}
