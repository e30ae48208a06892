// The medal collection's grid, driven frame by frame without the setup pack
// (every clip counts as ended at once).
#include <cstdio>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "data/medal_book.h"
#include "data/sys_autosave.h"
#include "front/front_fixture.h"
#include "graphics/font.h"
#include "graphics/render_state.h"
#include "menu/setup_medal_collection.h"
#include "menu/setup_medal_rewards.h"
#include "menu/tower_class_select.h"
#include "system/mouse_input.h"
#include "ui/msgbox.h"

using namespace fronttest;

namespace {

// Drives the shared medal grid through scripted buttons and pointer positions, and through it the
// reward screen that opens from a medal. SetUp writes a scroll bar rectangle, clears the medal
// counts and loads test texts, so each test states which medals are obtained. Frame updates only
// the grid; while the rewards are open, their state advances through it. The last test swaps the
// text drawer for a recorder to check the drawing state at each text. TearDown releases the grid
// and closes any message box, since these objects are shared between tests.
constexpr f32 kBarX = 1700.0f;
constexpr f32 kBarTop = 200.0f;
constexpr f32 kBarHeight = 600.0f;

class MedalCollectionTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        std::vector<std::vector<MouseRectDesc>> groups(10);
        // The bar is described in a 1920 by 1080 space and goes into group 5; the other groups
        // stay empty, so nothing else reacts to the pointer.
        groups[5].push_back({"medallist_bar", kBarX, kBarTop, 60, kBarHeight, 1, 0});
        m_in.BindRects(WriteMouseRectFile(groups));
        InitSystemData();
        InitGameData(false);
        MarkTutorialSeen(MEDAL_TUTORIAL_PAGE);
        for (s32 m = 0; m < MEDAL_GRID_MEDALS; ++m) {
            SetMedalCount(m, 0);
        }
        std::vector<TextTableEntry> help = {TextEntry("MEDAL_TEXT_U0", "U0"), TextEntry("MEDAL_TEXT_U1", "U1"),
                                            TextEntry("MEDAL_TEXT_QUESTION", "???"),
                                            TextEntry("MEDAL_TEXT_MEDAL", " medal"),
                                            TextEntry("MEDAL_TEXT_INFO0", " info"), TextEntry("MEDAL_TEXT_X", "x")};
        std::vector<TextTableEntry> medal;
        for (s32 m = 0; m < MEDAL_GRID_MEDALS; ++m) {
            // Long names: the joined text must be cut to its buffer.
            medal.push_back(TextEntry("MEDAL_ENEMY_NAME", "enemy" + std::to_string(m) + std::string(80, 'z')));
        }
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(help);
        m_texts.files["MEDAL"] = WriteTextTable(medal);
        InitGameTexts();
        BindGameTextTables();
        // A freshly built autosave object is idle. The grid ignores input while a save runs, so a
        // state left by another test would block the presses here.
        GetSysAutoSave() = CSysAutoSave();
        SetMouseDecideDisabled(false);
        Grid().Init();
        Grid().Bind();
    }
    void TearDown() override
    {
        Grid().Release();
        MsgBoxForceClose();
        // Forcing the box closed still takes updates to finish; the limit keeps a box that never
        // closes from hanging the run.
        for (s32 i = 0; i < 200 && !MsgBoxIsClosed(); ++i) {
            MsgBoxUpdate();
        }
        SetMouseDecideDisabled(false);
        FrontTest::TearDown();
    }
    static CSetupMenuMedalCollection& Grid() { return GetSetupMedalCollection(); }
    void Frame()
    {
        SampleInput();
        Grid().Update();
        Grid().Animate(1.0f);
    }
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    void OpenToBrowsing()
    {
        Grid().Open();
        for (s32 i = 0; i < 5 && Grid().GetState() != MEDAL_GRID_BROWSING; ++i) {
            Frame();
        }
        ASSERT_EQ(Grid().GetState(), MEDAL_GRID_BROWSING);
    }
    // Converts from 1920 by 1080 to the 960 by 544 cursor space and drops the fraction. The point
    // (1700, 680) becomes (850, 342).
    static void PointAtRef(f32 fX, f32 fY) { SetCursorPosition(s32(fX * 960.0f / 1920.0f), s32(fY * 544.0f / 1080.0f)); }
};

// Thirty medals lie in six rows of five, with two rows in view. Up from row 0 wraps to row 5, so
// the selection is 5 * 5 + 0 = 25 and the window shows rows 4 and 5. Left and the page key wrap
// within the row and leave the row number alone.
TEST_F(MedalCollectionTest, RowsAndColumnsWrap)
{
    OpenToBrowsing();
    Tap(kUp);
    EXPECT_EQ(Grid().GetRow(), 5);
    EXPECT_EQ(Grid().GetFirst(), 4);
    EXPECT_EQ(Grid().GetLast(), 5);
    EXPECT_EQ(Grid().GetSelected(), 25);
    Tap(kDown);
    EXPECT_EQ(Grid().GetRow(), 0);
    EXPECT_EQ(Grid().GetFirst(), 0);
    Tap(kLeft);
    EXPECT_EQ(Grid().GetColumn(), 4);
    EXPECT_EQ(Grid().GetRow(), 0);
    Tap(kPageNext);
    EXPECT_EQ(Grid().GetColumn(), 0);
}

TEST_F(MedalCollectionTest, DraggingTheBarToItsLowerThirdShowsTheLastRows)
{
    OpenToBrowsing();
    // 0.8 of the height gives y = 680, inside the lower third that starts at 600. That third
    // stands for rows 4 and 5, and the selection moves to the first of them.
    PointAtRef(kBarX, kBarTop + kBarHeight * 0.8f);
    // The button must be held while the frame samples the input, so it is released only after
    // Frame.
    PressLeft();
    Frame();
    ReleaseLeft();
    EXPECT_EQ(Grid().GetFirst(), 4);
    EXPECT_EQ(Grid().GetLast(), 5);
    EXPECT_EQ(Grid().GetRow(), 4);
}

TEST_F(MedalCollectionTest, UnobtainedMedalShowsTheQuestionAndDoesNotOpen)
{
    SetMedalCount(1, 4);
    OpenToBrowsing();
    EXPECT_STREQ(Grid().GetShownName(), "???");
    EXPECT_EQ(std::string(GetHelpWinUi().GetLine(1).pszText), "???");
    // Medal 0 has a count of 0, so decide must leave the grid in place. Medal 1, one step to the
    // right, is the obtained one.
    Tap(kDecide);
    EXPECT_EQ(Grid().GetMode(), MEDAL_MODE_GRID);
    Tap(kRight);
    const std::string name = Grid().GetShownName();
    EXPECT_EQ(name.size(), size_t(MEDAL_NAME_BYTES - 1)) << "cut to its buffer";
    // rfind with position 0 is a starts-with test: the cut keeps the front of the name.
    EXPECT_EQ(name.rfind("enemy1", 0), 0u);
}

TEST_F(MedalCollectionTest, ReturnFromTheRewardsSelectsTheLastMedalShownThere)
{
    // Only medals 1 and 17 are obtained, so one page step in the rewards goes from 1 straight to
    // 17. Back in the grid 17 is 3 * 5 + 2, hence row 3 and column 2, with row 3 as the last one
    // in view.
    SetMedalCount(1, 4);
    SetMedalCount(17, 2);
    OpenToBrowsing();
    Tap(kRight);
    Tap(kDecide);
    ASSERT_EQ(Grid().GetMode(), MEDAL_MODE_REWARDS);
    for (s32 i = 0; i < 5 && GetSetupMedalRewards().GetState() != MEDAL_REWARD_BROWSING; ++i) {
        Frame();
    }
    Tap(kPageNext);
    EXPECT_EQ(GetSetupMedalRewards().GetMedal(), 17);
    Tap(kCancel);
    for (s32 i = 0; i < 5 && Grid().GetMode() != MEDAL_MODE_GRID; ++i) {
        Frame();
    }
    ASSERT_EQ(Grid().GetMode(), MEDAL_MODE_GRID);
    EXPECT_EQ(Grid().GetSelected(), 17);
    EXPECT_EQ(Grid().GetRow(), 3);
    EXPECT_EQ(Grid().GetColumn(), 2);
    EXPECT_EQ(Grid().GetLast(), 3);
}

TEST_F(MedalCollectionTest, NothingMovesWhileTheSystemFileIsSaved)
{
    OpenToBrowsing();
    // Any press made while the autosave isn't idle is dropped, not kept for later: after the
    // reset, one more press moves the cursor by exactly one row.
    GetSysAutoSave().m_iState = 1;
    Tap(kDown);
    EXPECT_EQ(Grid().GetRow(), 0);
    GetSysAutoSave() = CSysAutoSave();
    Tap(kDown);
    EXPECT_EQ(Grid().GetRow(), 1);
}

// Every text of the grid and of the reward screen is drawn in the font's
// drawing state, whatever the rows drawn before it left behind (in a stage
// the glyphs came out as blank quads).
struct TextStates {
    static inline s32 nDrawn = 0;
    static inline s32 nOtherState = 0;
    // Static, because the drawer is set as a plain function pointer, and so are the counters it
    // fills. The arguments don't matter here, only the drawing state at the moment of the call.
    static void Record(const char*, f32, f32, f32, f32, f32, f32, f32, f32, s32, f32, f32, f32)
    {
        ++nDrawn;
        if (GetRenderMode() != RENDER_MODE_ALPHA || Get2DDrawType() != GetFontBlendType(0)) {
            ++nOtherState;
        }
    }
};

TEST_F(MedalCollectionTest, TextsAreDrawnInTheFontsState)
{
    TextStates::nDrawn = 0;
    TextStates::nOtherState = 0;
    SetTowerTextDrawer(&TextStates::Record);
    SetMedalCount(0, 3);
    OpenToBrowsing();
    // Sets a wrong render mode and a wrong blend type before each Draw, so a text passes only if
    // the screen sets both itself.
    auto draw = [] {
        SetRenderMode(RENDER_MODE_ADD);
        Set2DRenderState(GetFontBlendType(0) + 1);
        Grid().Draw();
    };
    draw();
    // Two rows of five counts and the selected medal's name make eleven.
    EXPECT_GE(TextStates::nDrawn, 11) << "the name and the ten counts";
    Tap(kDecide);
    ASSERT_EQ(Grid().GetMode(), MEDAL_MODE_REWARDS);
    for (s32 i = 0; i < 5 && GetSetupMedalRewards().GetState() != MEDAL_REWARD_BROWSING; ++i) {
        Frame();
    }
    ASSERT_EQ(GetSetupMedalRewards().GetState(), MEDAL_REWARD_BROWSING);
    // Remembers the grid's share, so that the next check proves the reward screen drew text of its
    // own.
    const s32 nGrid = TextStates::nDrawn;
    draw();
    EXPECT_GT(TextStates::nDrawn, nGrid) << "the reward screen's count";
    EXPECT_EQ(TextStates::nOtherState, 0);
    SetTowerTextDrawer(nullptr);
}

}  // namespace
