// Quest lookups, fields, story rules and the dungeon lists.
#include <string>

#include "data/quest_table.h"
#include "data/quest_unlocks.h"
#include "scenario_fixture.h"
#include "system/name_hash.h"

namespace {

// Builds a record with a distinct value in nearly every field, so a getter that reads a
// neighbouring field returns a visibly wrong result. The first and last array entries are filled
// to check both ends, and values with the top bit set or below zero check width and sign.
QuestDesc FullQuest()
{
    QuestDesc q;
    q.name = "q1_00";
    q.title = "Title";
    q.iDungeon = 7;
    q.uCharaMask = 0x1;
    q.area = "Area";
    q.uCharaMask2 = 0x80000000u;
    q.iNumber = 2;
    q.iIrregular = 0;
    q.iStageKind = 4;
    q.iValue = 1234;
    q.iMissionKind = 9;
    q.iTargetCount = 3;
    q.targetAmounts = {10, 20, 30, 40, 50, 60, 70, -80};
    q.targetKeys = {0xA0000001u, 2, 3, 4, 5, 6, 7, 0xA0000008u};
    q.targetIndexes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    q.iRewardCount = 2;
    q.rewardKeys = {0xB0000001u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0000010u};
    q.objective = "Objective";
    q.description = "Description";
    q.client = "Client";
    return q;
}

class QuestTest : public ScenarioTest {};

}  // namespace

TEST_F(QuestTest, FieldsReadFromTheirOffsets)
{
    QuestDesc other;
    other.name = "q1_01";
    other.iTargetCount = 99;   // kept to the array
    other.iRewardCount = -3;
    // The full record goes second, so its reads also depend on the step from one record to the
    // next being right.
    Quests({other, FullQuest()});

    EXPECT_STREQ(GetQuestName(1), "q1_00");
    EXPECT_EQ(GetQuestKey(1), CalcNameHash("q1_00"));
    EXPECT_STREQ(GetQuestTitle(1), "Title");
    EXPECT_EQ(GetQuestDungeon(1), 7);
    EXPECT_STREQ(GetQuestArea(1), "Area");
    EXPECT_EQ(GetQuestNumber(1), 2);
    EXPECT_EQ(GetQuestIrregular(1), 0);
    EXPECT_EQ(GetQuestStageKind(1), 4);
    EXPECT_EQ(GetQuestValue(1), 1234);
    EXPECT_EQ(GetQuestMissionKind(1), 9);
    EXPECT_EQ(GetQuestTargetCount(1), 3);
    EXPECT_EQ(GetQuestTargetAmount(1, 0), 10);
    // The target count is 3, yet entry 7 can be read: the getters check an entry against the size
    // of the array, not against the quest's own count. Reward entry 15 behaves the same way with a
    // count of 2.
    EXPECT_EQ(GetQuestTargetAmount(1, 7), -80);
    EXPECT_EQ(GetQuestTargetKey(1, 0), 0xA0000001u);
    EXPECT_EQ(GetQuestTargetKey(1, 7), 0xA0000008u);
    EXPECT_EQ(GetQuestTargetIndex(1, 12), 13);
    EXPECT_EQ(GetQuestRewardCount(1), 2);
    EXPECT_EQ(GetQuestRewardKey(1, 0), 0xB0000001u);
    EXPECT_EQ(GetQuestRewardKey(1, 15), 0xB0000010u);
    EXPECT_STREQ(GetQuestObjective(1), "Objective");
    EXPECT_STREQ(GetQuestDescription(1), "Description");
    EXPECT_STREQ(GetQuestClient(1), "Client");
    EXPECT_TRUE(IsQuestNumberTwo(1));

    // Entries outside their arrays, and counts outside them.
    EXPECT_EQ(GetQuestTargetAmount(1, 8), 0);
    EXPECT_EQ(GetQuestTargetAmount(1, -1), 0);
    EXPECT_EQ(GetQuestTargetKey(1, 8), 0u);
    EXPECT_EQ(GetQuestTargetIndex(1, 13), 0);
    EXPECT_EQ(GetQuestRewardKey(1, 16), 0u);
    // A stored count is limited when it is read: 99 comes back as QUEST_TARGET_MAX and -3 as 0, so
    // a loop over the count stays within the arrays.
    EXPECT_EQ(GetQuestTargetCount(0), QUEST_TARGET_MAX);
    EXPECT_EQ(GetQuestRewardCount(0), 0);

    // A negative index is the current quest; no current quest, no record.
    EXPECT_EQ(GetQuestName(-1), nullptr);
    SetCurQuest(1);
    EXPECT_STREQ(GetQuestName(-1), "q1_00");
    // Any negative index stands for the current quest, not just -1.
    EXPECT_EQ(GetQuestValue(-5), 1234);
    // There are two records, so 2 is one past the end. A current quest out of range gives no
    // record; the getters then return null for text and 0 for numbers.
    SetCurQuest(2);
    EXPECT_EQ(GetQuest(-1), nullptr);
    EXPECT_EQ(GetQuest(2), nullptr);
    EXPECT_EQ(GetQuestTitle(2), nullptr);
    EXPECT_EQ(GetQuestKey(2), 0u);
    EXPECT_EQ(GetQuestMissionKind(2), 0);
}

TEST_F(QuestTest, IndexesByNameAndNumber)
{
    QuestDesc a, b, c, d;
    a.name = "q1_00";
    b.name = "floor03";
    c.name = "colosseum03";
    d.name = "floor49";
    Quests({a, b, c, d});
    struct Case {
        s32 iNumber;
        s32 iKind;
        s32 iIndex;
    };
    // The floor and colosseum kinds build a name with a two-digit number and look it up, so 3
    // finds floor03 at index 1. The plain kind returns the number itself without checking it
    // against the table, which is why 99 comes back although there are four quests. A missing name
    // or another kind gives -1.
    const Case cases[] = {
        {3, QUEST_INDEX_FLOOR, 1}, {3, QUEST_INDEX_COLOSSEUM, 2}, {49, QUEST_INDEX_FLOOR, 3},
        {3, QUEST_INDEX_PLAIN, 3}, {99, QUEST_INDEX_PLAIN, 99},    {4, QUEST_INDEX_FLOOR, -1},
        {3, 5, -1},                {3, -1, -1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(GetQuestIndexOf(k.iNumber, k.iKind), k.iIndex) << k.iNumber << " kind " << k.iKind;
    }
    EXPECT_EQ(FindQuestIndex("floor03"), 1);
    EXPECT_EQ(FindQuestIndex("floor0"), -1);
    EXPECT_EQ(FindQuestIndex(nullptr), -1);
    EXPECT_EQ(FindQuest("colosseum03"), GetQuest(2));
    EXPECT_EQ(FindQuest("none"), nullptr);
}

TEST_F(QuestTest, StoryRulesOfNamedQuests)
{
    Bind({
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv200"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv503_n02"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv503_n00"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q1_02"},
    });
    // The scene number is the quest number less five: q2_05 reads adv503_n00 and q2_07 reads
    // adv503_n02. By that count q2_15 would be scene 10, past the last scene, 9, and it stays
    // unseen whatever the flags hold.
    std::vector<QuestDesc> quests(6);
    quests[0].name = "q2_07";
    quests[0].iIrregular = 1;
    quests[1].name = "q2_05";
    quests[1].iIrregular = 1;
    quests[2].name = "q2_15";  // past the ten irregular scenes
    quests[2].iIrregular = 1;
    quests[3].name = "q1_02";
    quests[4].name = "q3_00";
    quests[4].uCharaMask = 1u << 8;
    quests[5].name = "q3_06";
    quests[5].uCharaMask2 = 1u << 31;
    Quests(quests);

    SetFlag("adv503_n02", 1);
    EXPECT_TRUE(IsIrregularAdvSeen(0)) << "q2_07 reads adv503_n02";
    EXPECT_FALSE(IsIrregularAdvSeen(1)) << "q2_05 reads adv503_n00";
    SetFlag("adv503_n00", 1);
    EXPECT_TRUE(IsIrregularAdvSeen(1));
    EXPECT_FALSE(IsIrregularAdvSeen(2));
    EXPECT_FALSE(IsIrregularAdvSeen(3)) << "not irregular";
    EXPECT_TRUE(IsIrregularQuest(0));
    EXPECT_FALSE(IsIrregularQuest(3));

    EXPECT_TRUE(IsFirstTowerStoryQuest(4));
    EXPECT_FALSE(IsFirstTowerStoryQuest(5));
    EXPECT_TRUE(IsLastStoryQuest(5));
    EXPECT_FALSE(IsLastStoryQuest(9));

    // A character is listed when its bit is set in either mask: bit 8 is set in the first mask of
    // quest 4, and bit 31 in the second mask of quest 5. Numbers outside 0 to 31 are refused, as
    // they have no bit to test.
    EXPECT_TRUE(IsQuestCharaListed(8, 4));
    EXPECT_FALSE(IsQuestCharaListed(0, 4));
    EXPECT_TRUE(IsQuestCharaListed(31, 5)) << "second mask";
    EXPECT_FALSE(IsQuestCharaListed(32, 5));
    EXPECT_FALSE(IsQuestCharaListed(-1, 5));

    // The cleared state is the flag named after the quest itself, so setting q1_02 clears index 3.
    // An index past the table counts as not cleared.
    EXPECT_FALSE(IsQuestCleared(3));
    SetFlag("q1_02", 1);
    EXPECT_TRUE(IsQuestCleared(3));
    EXPECT_FALSE(IsQuestCleared(7));

    struct Case {
        s32 iMode;
        bool bAdv200;
        s32 iChara;
        s32 iQuest;
        bool bSelectable;
    };
    // In story mode, while adv200 is off, character 9 is refused, and character 8 is refused for
    // the first tower story quest and for a quest that does not exist. Once adv200 is on, both are
    // accepted for quest 4. The other two modes ignore the flag. Quest 4 lists character 8 in its
    // mask and still refuses it, so the mask does not decide here.
    const Case cases[] = {
        {GAME_MODE_STORY, false, 8, 4, false}, {GAME_MODE_STORY, false, 8, 3, true},
        {GAME_MODE_STORY, false, 9, 3, false}, {GAME_MODE_STORY, true, 9, 4, true},
        {GAME_MODE_STORY, true, 8, 4, true},   {GAME_MODE_STORY, false, 7, 4, true},
        {GAME_MODE_STORY, false, 8, 99, false}, {GAME_MODE_VS, false, 8, 4, true},
        {GAME_MODE_TOWER, false, 9, 4, true},
    };
    for (const Case& k : cases) {
        SetGameMode(k.iMode);
        SetFlag("adv200", k.bAdv200 ? 1 : 0);
        EXPECT_EQ(IsCharaSelectableForQuest(k.iChara, k.iQuest), k.bSelectable)
            << "mode " << k.iMode << " adv200 " << k.bAdv200 << " chara " << k.iChara << " quest " << k.iQuest;
    }
}

TEST_F(QuestTest, DungeonListsShowUnlockedQuestsLastFirst)
{
    // A quest is unlocked by the flag with Op_ before its name and cleared by the flag with its
    // plain name. Quest e has no unlock flag at all, so it stays locked.
    Bind({
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_a"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_b"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_c"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_d"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_far"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "a"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "c"},
        {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "d"},
    });
    std::vector<QuestDesc> quests(6);
    const char* apszNames[] = {"a", "b", "c", "d", "e", "far"};
    const s16 aiDungeon[] = {2, 3, 2, 10, 2, 11};
    for (size_t i = 0; i < quests.size(); ++i) {
        quests[i].name = apszNames[i];
        quests[i].iDungeon = aiDungeon[i];
    }
    Quests(quests);
    EXPECT_EQ(ListOpenDungeons(nullptr, nullptr), 0);
    // Op_b is left off, which leaves dungeon 3 without an unlocked quest. Of the unlocked quests,
    // a and d are also cleared.
    for (const char* pszFlag : {"Op_a", "Op_c", "Op_d", "Op_far", "a", "d"}) {
        SetFlag(pszFlag, 1);
    }

    s32 aiOut[4] = {-9, -9, -9, -9};
    bool bAnyOpen = false;
    // Dungeon 2 holds the quests 0, 2 and 4. Quest 4 is locked, and the other two are written from
    // the last to the first. The -9 behind them shows that the unused entries are left alone.
    EXPECT_EQ(ListDungeonQuests(2, aiOut, 4, &bAnyOpen), 2) << "e is not unlocked";
    EXPECT_EQ(aiOut[0], 2);
    EXPECT_EQ(aiOut[1], 0);
    EXPECT_EQ(aiOut[2], -9);
    EXPECT_TRUE(bAnyOpen) << "c is not cleared";
    EXPECT_EQ(ListDungeonQuests(2, aiOut, 1, nullptr), 1) << "kept to the capacity";
    // Without an output array the call only counts, so the capacity of 0 does not limit the
    // result. Quest d is the only one here and is cleared, so the open mark goes back to false.
    EXPECT_EQ(ListDungeonQuests(10, nullptr, 0, &bAnyOpen), 1);
    EXPECT_FALSE(bAnyOpen);
    EXPECT_EQ(ListDungeonQuests(3, nullptr, 0, &bAnyOpen), 0);

    s32 aiDungeons[DUNGEON_COUNT];
    bool abAnyOpen[DUNGEON_COUNT];
    // Both arrays are filled side by side in rising dungeon order, without gaps: dungeon 3 has
    // nothing unlocked and is skipped, so dungeon 10 takes the second entry. Its mark is false
    // because its one quest is cleared.
    ASSERT_EQ(ListOpenDungeons(aiDungeons, abAnyOpen), 2) << "dungeon 11 is past the list";
    EXPECT_EQ(aiDungeons[0], 2);
    EXPECT_TRUE(abAnyOpen[0]);
    EXPECT_EQ(aiDungeons[1], 10);
    EXPECT_FALSE(abAnyOpen[1]);
}
