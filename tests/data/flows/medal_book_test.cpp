// The medal book and the collectible flags.
#include "data/collectibles.h"
#include "data/item_tables.h"
#include "data/medal_book.h"
#include "data/flows/unlock_fixture.h"

namespace {

using MedalTest = UnlockTest;

}  // namespace

TEST_F(MedalTest, CountsAreClampedAndOutOfBookIgnored)
{
    struct Row {
        s32 iMedal;
        s32 iSet;
        s32 iRead;
    };
    // Counts are held to 0 through 999 on writing, and medals 0 and 29 are the two ends of the
    // book.
    for (const Row& row : std::vector<Row>{{3, 1500, 999}, {3, -5, 0}, {3, 420, 420}, {0, 999, 999}, {29, 1, 1}}) {
        SetMedalCount(row.iMedal, row.iSet);
        EXPECT_EQ(GetMedalCount(row.iMedal), row.iRead) << row.iMedal << " " << row.iSet;
    }
    // A copy of the whole block lets the comparison catch a stray write beside the medal array,
    // where an unchecked index would land.
    const GameData before = *GetGameData();
    SetMedalCount(30, 5);
    SetMedalCount(-1, 5);
    AddMedalCount(30, 5);
    EXPECT_EQ(std::memcmp(&before, GetGameData(), sizeof(GameData)), 0);
    EXPECT_EQ(GetMedalCount(30), 0);

    SetMedalCount(4, 990);
    // 990 plus the largest s32 does not fit in an s32, so the sum has to be limited before it can
    // turn negative.
    AddMedalCount(4, 0x7FFFFFFF);
    EXPECT_EQ(GetMedalCount(4), 999) << "a large step does not wrap";
    AddMedalCount(4, -2000);
    EXPECT_EQ(GetMedalCount(4), 0);

    // Writing the array directly goes around the setter, which shows that the getter clamps on its
    // own as well.
    GetGameData()->aiMedalCounts[5] = 123456;  // as a damaged save holds it
    EXPECT_EQ(GetMedalCount(5), 999);
    GetGameData()->aiMedalCounts[5] = -7;
    EXPECT_EQ(GetMedalCount(5), 0);
}

TEST_F(MedalTest, EnemiesCountTowardsTheFirstMedalListingThem)
{
    struct Row {
        const char* pszEnemy;
        s32 iMedal;
    };
    // Several enemies can share a medal, as "en00_03" and "en09_00" do, and an enemy that no medal
    // lists gives -1.
    for (const Row& row : std::vector<Row>{{"en00_00", 0}, {"en00_03", 1}, {"en09_00", 1}, {"en01_07", 2},
                                           {"en17_02", 18}, {"en17_01", 19}, {"en29_00", 29}, {"en30_00", -1},
                                           {"", -1}}) {
        EXPECT_EQ(FindMedalOfEnemy(CalcNameHash(row.pszEnemy)), row.iMedal) << row.pszEnemy;
    }
    // The enemy key is first turned into its medal, so both calls add to medal 2: 2 + 1 = 3.
    AddEnemyMedalCount(CalcNameHash("en01_03"), 2);
    AddEnemyMedalCount(CalcNameHash("en01_03"), 1);
    EXPECT_EQ(GetMedalCount(2), 3);
    const GameData before = *GetGameData();
    AddEnemyMedalCount(CalcNameHash("nobody"), 4);
    EXPECT_EQ(std::memcmp(&before, GetGameData(), sizeof(GameData)), 0);
}

TEST_F(MedalTest, GradeTable)
{
    struct Row {
        s32 iMedal;
        s32 iGrades;
        std::vector<s32> thresholds;
        s32 iFirstText;
    };
    // Texts are numbered through the book without gaps: medal 0 has five grades and uses 0 to 4,
    // so medal 1 starts at 5. Changing a grade count shifts the first text of every later medal.
    const std::vector<Row> rows = {
        {0, 5, {50, 100, 200, 300, 999}, 0},  {1, 3, {50, 100, 300}, 5},        {3, 5, {100, 150, 300, 450, 700}, 13},
        {10, 3, {50, 100, 250}, 48},          {24, 3, {10, 50, 150}, 106},       {29, 1, {1}, 121},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.iMedal);
        EXPECT_EQ(GetMedalGradeCount(row.iMedal), row.iGrades);
        for (s32 g = 0; g < MEDAL_GRADE_MAX; ++g) {
            // Grades past a medal's own count read as -1, even though they are below the general
            // maximum.
            const s32 iWant = g < row.iGrades ? row.thresholds[static_cast<size_t>(g)] : -1;
            EXPECT_EQ(GetMedalThreshold(row.iMedal, g), iWant) << g;
            EXPECT_EQ(GetMedalGradeText(row.iMedal, g), g < row.iGrades ? row.iFirstText + g : -1) << g;
        }
    }
    // Indexes outside the book never reach past the table.
    EXPECT_EQ(GetMedalGradeCount(30), 0);
    EXPECT_EQ(GetMedalThreshold(30, 0), -1);
    // Grade indexes here run from 0 to 4, so 5 is already outside.
    EXPECT_EQ(GetMedalThreshold(0, 5), -1);
    EXPECT_EQ(GetMedalThreshold(-1, 0), -1);
    EXPECT_EQ(GetMedalGradeText(0, -1), -1);
}

TEST_F(MedalTest, PopupFlags)
{
    EXPECT_FALSE(IsMedalPopupShown(7, 2));
    SetMedalPopupShown(7, 2);
    EXPECT_TRUE(IsMedalPopupShown(7, 2));
    EXPECT_TRUE(GetFlag("meda_pop07_02"));
    EXPECT_FALSE(IsMedalPopupShown(30, 0)) << "medal 30 still has its flag";
    // Beyond the flagged range the answer is true, the reverse of an undefined flag, so a bad
    // medal number counts as already shown.
    EXPECT_TRUE(IsMedalPopupShown(31, 0));
    EXPECT_TRUE(IsMedalPopupShown(-1, 0));
}

TEST_F(MedalTest, GradesGrantTheirWeaponsAndItems)
{
    // "n00w1" is medal 5, grade 3; "n03w2" medal 13, grade 5; "n00w3" and
    // "g00w0" are always owned and have no medal.
    GrantMedalWeapons(5, 2);
    EXPECT_FALSE(GetFlag("n00w1"));
    // Granting counts grades from 1, unlike the threshold lookups, and grade 2 did not bring the
    // weapon of grade 3.
    GrantMedalWeapons(5, 3);
    EXPECT_TRUE(GetFlag("n00w1"));
    GrantMedalWeapons(13, 5);
    EXPECT_TRUE(GetFlag("n03w2"));
    // Weapons without a medal must not be matched by passing -1 for both numbers.
    GrantMedalWeapons(-1, -1);
    EXPECT_FALSE(GetFlag("n00w3"));
    EXPECT_FALSE(GetFlag("g00w0"));

    // Every item of the table granted by a grade, and only those.
    for (s32 i = 0; i < ITEM_DEF_COUNT; ++i) {
        const ItemDef* pDef = GetItemDef(i);
        if (pDef->iMedal < 0 || pDef->bDefaultOwned) {
            continue;
        }
        std::vector<FlagDefDesc> defs = FlagDefs();
        // The item's flag may not be among the fixture's definitions, and setting an undefined
        // flag does nothing, so the table is bound again with it added.
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, pDef->szName});
        Bind(defs);
        // Picks a grade that differs from the item's own: 2 when that is 1, otherwise 1.
        GrantMedalAccessories(pDef->iMedal, pDef->iGrade == 1 ? 2 : 1);
        // Read before the second grant, which sets the same flag and would hide a wrong one.
        const bool bOther = GetFlag(pDef->szName);
        GrantMedalAccessories(pDef->iMedal, pDef->iGrade);
        EXPECT_FALSE(bOther) << pDef->szName;
        EXPECT_TRUE(GetFlag(pDef->szName)) << pDef->szName;
        return;  // one granted item shows the rule
    }
    // Reached only when no item qualified, so the test cannot pass without having checked one.
    ADD_FAILURE() << "the item table grants nothing by medal";
}

TEST_F(MedalTest, TowerGoalsMusicNewsAndTransformation)
{
    StampTowerGoal(4);
    // Goal 10 has no character behind it, so stamping it must have no effect.
    StampTowerGoal(10);
    EXPECT_TRUE(IsTowerGoalStamped(4));
    EXPECT_FALSE(IsTowerGoalStamped(3));
    EXPECT_FALSE(IsTowerGoalStamped(10));
    EXPECT_TRUE(GetFlag("TowerGoal_04"));

    char szName[BGM_FLAG_NAME_BYTES];
    // The flag name is "bgm" plus the track name up to its first underscore; without an underscore
    // the whole name is used.
    EXPECT_STREQ(MakeBgmFlagName(szName, "052_jingle_quest_clear"), "bgm052");
    EXPECT_STREQ(MakeBgmFlagName(szName, "7"), "bgm7");
    // A null name returns null but still empties the buffer, so no earlier name is left in it.
    EXPECT_EQ(MakeBgmFlagName(szName, nullptr), nullptr);
    EXPECT_STREQ(szName, "");
    EXPECT_FALSE(IsBgmHeard("052_jingle_quest_clear"));
    SetFlag("bgm052", 1);
    // Tracks with the same leading number share one flag, whatever follows the underscore.
    EXPECT_TRUE(IsBgmHeard("052_other"));
    EXPECT_FALSE(IsBgmHeard(nullptr));

    EXPECT_FALSE(HasCharaNews());
    EXPECT_FALSE(HasUnseenCharaNews());
    // The "Op_" flag opens a news entry and the plain one marks it seen. Unseen news needs the
    // first without the second, so HasCharaNews stays true after viewing.
    SetFlag("Op_adv507_n09_02", 1);
    EXPECT_TRUE(IsCharaNewsOpen(9, 2));
    EXPECT_TRUE(HasCharaNews());
    EXPECT_TRUE(HasUnseenCharaNews());
    SetFlag("adv507_n09_02", 1);
    EXPECT_TRUE(IsCharaNewsSeen(9, 2));
    EXPECT_TRUE(HasCharaNews());
    EXPECT_FALSE(HasUnseenCharaNews());
    EXPECT_FALSE(IsCharaNewsOpen(9, 3));
    EXPECT_FALSE(IsCharaNewsOpen(10, 0));

    struct Row {
        s32 iChara;
        bool bCan;
    };
    // Characters 8 and 9 need their own flag first; 10 and -1 are outside the range and stay false
    // even after those flags are set.
    for (const Row& row : std::vector<Row>{{0, true}, {7, true}, {8, false}, {9, false}, {10, false}, {-1, false}}) {
        EXPECT_EQ(CanTransform(row.iChara), row.bCan) << row.iChara;
    }
    SetFlag("n08_Henshin", 1);
    SetFlag("n09_Henshin", 1);
    for (const s32 c : {8, 9}) {
        EXPECT_TRUE(CanTransform(c)) << c;
    }
    EXPECT_FALSE(CanTransform(10));
}
