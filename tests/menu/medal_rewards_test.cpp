// The medal reward screen, driven frame by frame. No setup pack is loaded:
// every clip counts as ended at once. The flags of the medal pop-ups, the
// medal-granted weapons and items and the cheats are in the flag table.
#include <cstdio>
#include <string>
#include <vector>

#include "data/config_data.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/item_tables.h"
#include "data/medal_book.h"
#include "data/sys_autosave.h"
#include "front/front_fixture.h"
#include "menu/setup_medal_rewards.h"
#include "menu/tower_class_select.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/mouse_input.h"
#include "ui/msgbox.h"

using namespace fronttest;

namespace {

// Tests claiming a medal's rewards: the count is compared with each level's need, a claim sets the
// medal's popup flag, and the last missing unlock completes the collection. SetUp has to define
// the flags by name, bind the table, and bring up the achievements and texts before the screen's
// Init and Bind. Tests then set counts, choose a medal, open the screen and send one button per
// frame. The helpers pick medals by their number of levels or by the weapon they grant, so the
// tests follow the game's tables instead of fixed ids. The screen, the message box and the
// autosave are shared, so TearDown returns them to rest.
std::string Fmt(const char* pszFormat, s32 a, s32 b)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszFormat, static_cast<int>(a), static_cast<int>(b));
    return sz;
}

// The first medal with the given number of levels; -1 for none.
s32 MedalWithLevels(s32 n)
{
    for (s32 m = 0; m < 30; ++m) {
        if (GetMedalGradeCount(m) == n) {
            return m;
        }
    }
    return -1;
}

class MedalRewardsTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        std::vector<std::vector<MouseRectDesc>> groups(10);
        // Rectangles exist for the largest number of levels, 120 apart and 100 high. A medal with
        // fewer levels therefore still has live rectangles below its last row, which the pointer
        // test makes use of.
        for (s32 i = 0; i < MEDAL_LEVELS; ++i) {
            groups[5].push_back({Fmt("reward_%02d", i + 1, 0), 960, 300.0f + 120.0f * f32(i), 600, 100, 1, 1});
        }
        m_in.BindRects(WriteMouseRectFile(groups));
        std::vector<FlagDefDesc> defs;
        for (s32 m = 0; m <= 30; ++m) {
            for (s32 g = 0; g < 5; ++g) {
                // One popup flag for each medal and level, named for example meda_pop03_01. Levels
                // count from 0 here, while iGrade in the weapon and item tables counts from 1.
                defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, Fmt("meda_pop%02d_%02d", m, g)});
            }
        }
        for (s32 i = 0; i < WEAPON_DEF_COUNT; ++i) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, GetWeaponDef(i)->szName});
        }
        for (s32 i = 0; i < ITEM_DEF_COUNT; ++i) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, GetItemDef(i)->szName});
        }
        for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
            // The cheat flags belong to the system scope, unlike the others, which is why granting
            // the cheat leads to a save of the system file.
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, GetCheatFlagName(i)});
        }
        // The old table is released before the new one is bound. The bytes are kept in a fixture
        // member, so they last as long as the test does.
        ReleaseFlagTable();
        m_flags = WriteFlagTable(defs);
        BindFlagTable(m_flags.data(), m_flags.size());
        InitSystemData();
        InitGameData(false);
        for (s32 m = 0; m < 30; ++m) {
            SetMedalCount(m, 0);
        }
        plat::SetGamePlatform(&m_platform);
        ASSERT_TRUE(InitGamePlatform());
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        ASSERT_TRUE(IsAchievementTableReady());
        std::vector<TextTableEntry> help = {TextEntry("MEDAL_TEXT_U1", "U1"), TextEntry("MEDAL_TEXT_X", "x"),
                                            TextEntry("MEDAL_GET_BLOCK", "not in a stage")};
        std::vector<TextTableEntry> medal;
        for (s32 m = 0; m < 30; ++m) {
            for (s32 g = 0; g < 5; ++g) {
                // The five levels of a medal share one key and are told apart by their order, so
                // five entries are written even for medals with fewer levels.
                medal.push_back(TextEntry(("MEDAL_INFO_E" + std::to_string(m)).c_str(), Fmt("m%d level %d", m, g)));
            }
        }
        std::vector<TextTableEntry> pop;
        for (s32 i = 0; i < MEDAL_GRADE_TEXT_COUNT; ++i) {
            // Each text carries its own index, so the notice shown tells which entry was looked
            // up.
            pop.push_back(TextEntry(("POP" + std::to_string(i)).c_str(), "reward " + std::to_string(i)));
        }
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(help);
        m_texts.files["MEDAL"] = WriteTextTable(medal);
        m_texts.files["MEDALPOP"] = WriteTextTable(pop);
        InitGameTexts();
        BindGameTextTables();
        GetSysAutoSave() = CSysAutoSave();
        Screen().Init();
        Screen().Bind();
    }
    void TearDown() override
    {
        Screen().Release();
        EXPECT_TRUE(CloseBox());
        SetTowerTextDrawer(nullptr);
        GetSysAutoSave() = CSysAutoSave();
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
        FrontTest::TearDown();
    }
    static CSetupMenuMedalCollection_Grandchild& Screen() { return GetSetupMedalRewards(); }
    void Frame()
    {
        SampleInput();
        Screen().Update();
        Screen().Animate(1.0f);
    }
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    // The medal is chosen before Open, which loads its levels and count; the frames after that
    // only step the state.
    void OpenToBrowsing(s32 iMedal)
    {
        Screen().SetMedal(iMedal);
        Screen().Open();
        for (s32 i = 0; i < 5 && Screen().GetState() != MEDAL_REWARD_BROWSING; ++i) {
            Frame();
        }
        ASSERT_EQ(Screen().GetState(), MEDAL_REWARD_BROWSING);
    }
    // Every unlock owned except those of the medal's level (0-based).
    static void OwnAllBut(s32 iMedal, s32 iLevel)
    {
        for (s32 i = 0; i < WEAPON_DEF_COUNT; ++i) {
            const WeaponDef* p = GetWeaponDef(i);
            // iGrade starts at 1 and iLevel at 0, hence the + 1. The weapons and items granted by
            // exactly this medal and level get 0, the others 1. Passing -2 for both is how a test
            // asks for everything to be owned.
            SetFlag(p->szName, p->iMedal == iMedal && p->iGrade == iLevel + 1 ? 0 : 1);
        }
        for (s32 i = 0; i < ITEM_DEF_COUNT; ++i) {
            const ItemDef* p = GetItemDef(i);
            SetFlag(p->szName, p->iMedal == iMedal && p->iGrade == iLevel + 1 ? 0 : 1);
        }
    }

    plat::HeadlessGamePlatform m_platform;
};

// The arguments are the count and the need. A count of 0 is white even though the need isn't met;
// above that, 4 of 5 is red and 5 of 5 is green, so reaching the need exactly is enough.
TEST(MedalNeedColour, WhiteAtCountZeroGreenWhenMetRedWhenNot)
{
    const Vector4 white = MedalNeedColour(0, 5);
    const Vector4 red = MedalNeedColour(4, 5);
    const Vector4 green = MedalNeedColour(5, 5);
    EXPECT_EQ(white.x, 1.0f);
    EXPECT_EQ(white.y, 1.0f);
    EXPECT_EQ(red.x, 1.0f);
    EXPECT_FLOAT_EQ(red.y, 0.12f);
    EXPECT_FLOAT_EQ(green.x, 0.31f);
    EXPECT_EQ(green.y, 1.0f);
}

TEST_F(MedalRewardsTest, ThreeLevelsBoundTheCursorAndThePointer)
{
    const s32 m = MedalWithLevels(3);
    ASSERT_GE(m, 0);
    SetMedalCount(m, 1);
    OpenToBrowsing(m);
    EXPECT_EQ(Screen().GetLevels(), 3);
    // Here the last value equals the number of levels, 3, while the cursor runs from 0 to 2; up
    // from 0 therefore wraps to 2.
    EXPECT_EQ(Screen().GetLast(), 3);
    Tap(kUp);
    EXPECT_EQ(Screen().GetCursor(), 2);
    Tap(kDown);
    EXPECT_EQ(Screen().GetCursor(), 0);
    // Rectangles 4 and 5 lie below the medal's three levels. Pointing at them must put the cursor
    // on the last level, 2, and not on 3 or 4.
    for (s32 iRect : {4, 5}) {
        SetCursorPosition(960 * 960 / 1920, s32((300.0f + 120.0f * f32(iRect - 1)) * 544.0f / 1080.0f));
        Frame();
        EXPECT_EQ(Screen().GetCursor(), 2) << iRect;
        // Moves the pointer off the rows first, so that it doesn't hold the cursor when the key is
        // pressed. Down from 2 then wraps to 0, which gives the next rectangle a fresh start.
        SetCursorPosition(2, 2);
        Frame();
        Tap(kDown);
        ASSERT_EQ(Screen().GetCursor(), 0);
    }
}

TEST_F(MedalRewardsTest, InAStageAClaimShowsTheBlockNotice)
{
    const s32 m = MedalWithLevels(3);
    // The count is far up, so it is the stage that stops the claim; the popup flag must stay
    // clear.
    SetMedalCount(m, 999);
    Screen().SetStageParty(0, 0, 1);
    OpenToBrowsing(m);
    Tap(kDecide);
    EXPECT_EQ(std::string(Screen().GetStageNotice()), "not in a stage");
    EXPECT_FALSE(IsMedalPopupShown(m, 0));
    // The screen object is shared, so the stage setting is taken back before other tests use it.
    Screen().SetStageParty(0, 0, 0);
}

TEST_F(MedalRewardsTest, UnearnedOrClaimedLevelsAreRefused)
{
    const s32 m = MedalWithLevels(3);
    // One below the need is refused without a box. The exact need, set further down, is accepted.
    SetMedalCount(m, GetMedalThreshold(m, 0) - 1);
    OpenToBrowsing(m);
    Tap(kDecide);
    EXPECT_FALSE(IsMedalPopupShown(m, 0)) << "count below the need";
    EXPECT_TRUE(MsgBoxIsClosed());
    SetMedalCount(m, GetMedalThreshold(m, 0));
    OpenToBrowsing(m);
    Tap(kDecide);
    EXPECT_TRUE(IsMedalPopupShown(m, 0));
    ASSERT_TRUE(CloseBox());
    // The screen is set up afresh, so the refusal that follows comes from the stored popup flag
    // and not from anything it remembers of the claim.
    Screen().Init();
    Screen().Bind();
    OpenToBrowsing(m);
    Tap(kDecide);
    EXPECT_TRUE(MsgBoxIsClosed()) << "already claimed";
}

TEST_F(MedalRewardsTest, LastUnlockShowsTheRewardThenTheCheatNoticeOnce)
{
    const WeaponDef* pGranted = nullptr;
    for (s32 i = 0; i < WEAPON_DEF_COUNT && pGranted == nullptr; ++i) {
        // Looks for a weapon that a medal grants and that isn't owned from the start; otherwise
        // clearing its flag would not leave the collection incomplete.
        if (GetWeaponDef(i)->iMedal >= 0 && !GetWeaponDef(i)->bAlwaysOwned) {
            pGranted = GetWeaponDef(i);
        }
    }
    ASSERT_NE(pGranted, nullptr);
    const s32 m = pGranted->iMedal;
    const s32 iLevel = pGranted->iGrade - 1;
    // Leaves just one medal level unclaimed in effect, so a single claim completes the collection.
    // The achievement must still be locked after opening.
    OwnAllBut(m, iLevel);
    SetMedalCount(m, MEDAL_COUNT_MAX);
    OpenToBrowsing(m);
    EXPECT_FALSE(IsAchievementUnlocked(MEDAL_ACHIEVEMENT));
    for (s32 i = 0; i < iLevel; ++i) {
        Tap(kDown);
    }
    Tap(kDecide);
    const s32 iPop = GetMedalGradeText(m, iLevel);
    EXPECT_EQ(std::string(Screen().GetNotice()), "reward " + std::to_string(iPop));
    EXPECT_TRUE(IsMedalCollectionComplete());
    EXPECT_TRUE(IsAchievementUnlocked(MEDAL_ACHIEVEMENT));
    EXPECT_FALSE(GetCheatFlag(MEDAL_CHEAT_FLAG)) << "the cheat waits for the notice to close";
    // The order matters: the claim unlocks the achievement at once, but the cheat is granted only
    // in the frame after the reward notice closes. That same frame opens the cheat notice and
    // starts the system save.
    ASSERT_TRUE(CloseBox());
    Frame();
    EXPECT_TRUE(GetCheatFlag(MEDAL_CHEAT_FLAG));
    EXPECT_FALSE(MsgBoxIsClosed()) << "the cheat notice";
    EXPECT_FALSE(GetSysAutoSave().IsIdle()) << "the system file is being saved";
    ASSERT_TRUE(CloseBox());
    // Put back to idle by hand, so that a save in progress isn't the reason why no second notice
    // appears.
    GetSysAutoSave() = CSysAutoSave();
    Frame();
    EXPECT_TRUE(MsgBoxIsClosed()) << "once only";
}

TEST_F(MedalRewardsTest, EverythingUnlockedOnOpenUnlocksTheAchievementWithoutNotice)
{
    OwnAllBut(-2, -2);
    // With the cheat already granted there is nothing left to announce, so opening unlocks the
    // achievement and no box appears.
    SetCheatFlag(MEDAL_CHEAT_FLAG, 1);
    const s32 m = MedalWithLevels(3);
    SetMedalCount(m, 1);
    OpenToBrowsing(m);
    EXPECT_TRUE(IsAchievementUnlocked(MEDAL_ACHIEVEMENT));
    EXPECT_TRUE(MsgBoxIsClosed());
}

TEST_F(MedalRewardsTest, PageKeysSkipUnobtainedMedalsAndStayWhenAlone)
{
    const s32 m = MedalWithLevels(3);
    SetMedalCount(m, 1);
    OpenToBrowsing(m);
    Tap(kPageNext);
    EXPECT_EQ(Screen().GetMedal(), m) << "only one obtained";
    // Two steps away, so there is an unobtained medal between them to skip. With only two
    // obtained, both page keys lead to the other one; modulo 30 keeps the id in range.
    const s32 other = (m + 2) % 30;  // the only other medal obtained
    SetMedalCount(other, 3);
    Tap(kPagePrev);
    EXPECT_EQ(Screen().GetMedal(), other);
    EXPECT_EQ(Screen().GetCount(), 3);
    Tap(kPagePrev);
    EXPECT_EQ(Screen().GetMedal(), m);
    Tap(kPageNext);
    EXPECT_EQ(Screen().GetMedal(), other);
}

TEST_F(MedalRewardsTest, TextsOnlyForTheMedalsOwnLevels)
{
    const s32 m5 = MedalWithLevels(5);
    const s32 m1 = MedalWithLevels(1);
    ASSERT_GE(m5, 0);
    ASSERT_GE(m1, 0);
    SetMedalCount(m5, 1);
    SetMedalCount(m1, 1);
    OpenToBrowsing(m5);
    // Switches from five levels to one without opening again. Level text 1 was filled by the first
    // medal and has to be emptied by the load.
    Screen().SetMedal(m1);
    Screen().LoadMedal(false);
    EXPECT_EQ(Screen().GetLevels(), 1);
    EXPECT_STREQ(Screen().GetLevelText(1), "") << "the previous medal's level is gone";
    SetTowerTextDrawer(&RecordText);
    s_drawn.clear();
    Screen().Draw();
    // The count, then one description and one need.
    ASSERT_EQ(s_drawn.size(), 3u);
    EXPECT_EQ(s_drawn[1].text, Fmt("m%d level %d", m1, 0));
    const Vector4 c = MedalNeedColour(1, GetMedalThreshold(m1, 0));
    // The need is drawn last, in the colour for a count of 1: the red part is 0.31 if the need is
    // 1, and 1.0 if it is higher.
    EXPECT_EQ(s_drawn[2].fRed, c.x);
}

}  // namespace
