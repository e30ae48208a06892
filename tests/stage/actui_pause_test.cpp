// The stage's pause menu: the wrapping item list, the buttons of the top
// page, the confirmations, retirement refused in a class-4 story quest, the
// screens it opens through the menus link and the child opened from play.
#include <algorithm>
#include <vector>

#include "actui_screen_fixture.h"
#include "data/scenario_tables.h"
#include "graphics/quad_verts.h"
#include "graphics/render_state.h"
#include "stage/pause_links.h"
#include "system/mouse_input.h"
#include "tools/action_ui_writer.h"
#include "tools/scenario_table_writer.h"
#include "ui/menu_child.h"
#include "ui/msgbox.h"

namespace {

using namespace ActUiCtrl;

// A setup-menu child that finishes when told to.
class FakeChild final : public CMenuChildBase {
public:
    s32 Open() override
    {
        ++iOpened;
        return 1;
    }
    void Update() override { ++iUpdates; }
    s32 IsFinished() override { return iFinished; }
    s32 iOpened = 0;
    s32 iUpdates = 0;
    s32 iFinished = 0;
};

// The setup menu and the configuration screen as the pause menu sees them.
class FakeMenus final : public CPauseMenuLinks {
public:
    void SetupOpen() override { bSetupOpen = true; }
    bool IsSetupOpen() override { return bSetupOpen; }
    void ConfigOpen(bool bInStage) override
    {
        bConfigOpen = true;
        bConfigInStage = bInStage;
    }
    bool IsConfigOpen() override { return bConfigOpen; }
    CMenuChildBase* GetSetupChild(bool bMedals) override
    {
        asked.push_back(bMedals);
        return pChild;
    }
    bool bSetupOpen = false;
    bool bConfigOpen = false;
    bool bConfigInStage = false;
    std::vector<bool> asked;
    CMenuChildBase* pChild = nullptr;
};

class PauseMenu : public ActUiScreenTest {
protected:
    void SetUp() override
    {
        ActUiScreenTest::SetUp();
        SetPauseMenuLinks(&m_menus);
        Menu().Init();
        PointAway();
    }
    void TearDown() override
    {
        BindQuestTable(nullptr, 0);
        SetPauseMenuLinks(nullptr);
        Menu().Init();
        ActUiScreenTest::TearDown();
    }
    void Frame(u32 uTrigger = 0, u32 uRepeat = 0)
    {
        SetKeys(uTrigger, uRepeat);
        Menu().Update();
        MsgBoxUpdate();
        Menu().Draw();
        MsgBoxDraw();
        ClearKeys();
    }
    // Clicks the item's rectangle, then moves the pointer off the items.
    void ClickItem(s32 i)
    {
        PointAt(912.0f, (31.0f + 60.0f * f32(i)) * 1080.0f / 544.0f);
        Frame();
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 0});
        Frame();
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 0});
        Frame();
        PointAway();
        Frame();
    }
    // Frames until the message box takes input (at most 100).
    bool UntilBoxInput()
    {
        for (s32 f = 0; f < 100 && MsgBoxGetState() != MSGBOX_INPUT; ++f) {
            Frame();
        }
        return MsgBoxGetState() == MSGBOX_INPUT;
    }
    bool UntilBoxClosed()
    {
        for (s32 f = 0; f < 100 && !MsgBoxIsClosed(); ++f) {
            Frame();
        }
        return MsgBoxIsClosed();
    }
    static CPauseMenu& Menu() { return GetPauseMenu(); }

    FakeMenus m_menus;
    std::vector<u8> m_quests;
};

TEST_F(PauseMenu, CursorWrapsBothWaysAndKeepsItsItemAcrossOpenings)
{
    Menu().Open();
    Frame(0, PAD_UP);
    EXPECT_EQ(Menu().GetCursor(), 7) << "up from the first item";
    EXPECT_TRUE(Heard("CURSOR"));
    Frame(0, PAD_DOWN);
    EXPECT_EQ(Menu().GetCursor(), 0) << "down from the last item";
    Frame(0, PAD_DOWN);
    Frame(0, PAD_DOWN);
    Menu().Open();
    EXPECT_EQ(Menu().GetCursor(), 2);
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_TOP);
}

// A notice of the system's own over the top list: the keys are the
// notice's until it has closed.
TEST_F(PauseMenu, TheTopTakesNoKeysUnderAMessageBox)
{
    Menu().Open();
    const s32 iCursor = Menu().GetCursor();
    MsgBoxSetText("not saved");
    MsgBoxOpen(MSGBOX_NOTICE);
    ASSERT_TRUE(UntilBoxInput());
    Frame(0, PAD_DOWN);
    Frame(PAD_CANCEL);
    EXPECT_EQ(Menu().GetCursor(), iCursor);
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_TOP) << "the cancel that closes the notice does not resume";
    ASSERT_TRUE(UntilBoxClosed());
    Frame(0, PAD_DOWN);
    EXPECT_EQ(Menu().GetCursor(), (iCursor + 1) % 8);
}

TEST_F(PauseMenu, TopButtonsDecideWithTheirResultsAndSounds)
{
    struct Case {
        u32 uTrigger;
        s32 iClick;
        s32 iResult;
        bool bSound;
    };
    const Case cases[] = {
        {PAUSE_KEY_PAUSE, -1, PAUSE_RESULT_RESUME, false},
        {PAD_CANCEL, -1, PAUSE_RESULT_RESUME, false},
        {0, PAUSE_ITEM_CLOSE, PAUSE_RESULT_RESUME, true},
        {PAUSE_KEY_VIEWER, -1, PAUSE_RESULT_VIEWER, false},
        {0, PAUSE_ITEM_VIEWER, PAUSE_RESULT_VIEWER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "trigger " << c.uTrigger << " click " << c.iClick);
        Menu().Open();
        m_asSounds.clear();
        if (c.iClick >= 0) {
            ClickItem(c.iClick);
        } else {
            Frame(c.uTrigger);
        }
        EXPECT_TRUE(Menu().GetDecidedFlag());
        EXPECT_EQ(Menu().GetResult(), c.iResult);
        EXPECT_EQ(Heard("DECIDE"), c.bSound);
        if (!c.bSound) {
            EXPECT_TRUE(m_asSounds.empty());
        }
        // Decided: the menu waits for the next opening.
        Frame(PAD_DOWN, PAD_DOWN);
        EXPECT_EQ(Menu().GetResult(), c.iResult);
    }
    Menu().ReturnFromViewer();
    EXPECT_FALSE(Menu().GetDecidedFlag());
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_TOP);
    EXPECT_EQ(m_asSounds.back(), "CANCEL");
}

TEST_F(PauseMenu, RestartAsksWithNoSelectedAndNoReturnsToTheSameItem)
{
    Menu().Open();
    ClickItem(PAUSE_ITEM_RESTART);
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_RESTART_ASK);
    ASSERT_TRUE(UntilBoxInput());
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_YESNO);
    Frame();
    EXPECT_EQ(MsgBoxGetAnswer(), 0) << "the cursor starts on no";
    Frame(PAD_DECIDE);
    ASSERT_TRUE(UntilBoxClosed());
    Frame();
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_TOP);
    EXPECT_EQ(Menu().GetCursor(), PAUSE_ITEM_RESTART);
    EXPECT_FALSE(Menu().GetDecidedFlag());

    // Yes restarts.
    Frame(PAD_DECIDE);
    ASSERT_TRUE(UntilBoxInput());
    Frame(PAD_RIGHT);
    ASSERT_EQ(MsgBoxGetAnswer(), 1);
    Frame(PAD_DECIDE);
    ASSERT_TRUE(UntilBoxClosed());
    Frame();
    EXPECT_TRUE(Menu().GetDecidedFlag());
    EXPECT_EQ(Menu().GetResult(), PAUSE_RESULT_RESTART);
}

TEST_F(PauseMenu, RetireRefusedOnlyInAClassFourStoryQuest)
{
    std::vector<QuestDesc> quests(2);
    quests[0].name = "q1_01";
    quests[1].name = "q1_02";
    quests[1].iStageKind = 4;
    m_quests = WriteQuestTable(quests);
    BindQuestTable(m_quests.data(), m_quests.size());
    struct Case {
        s32 iMode;
        s32 iQuest;
        bool bAsks;
    };
    const Case cases[] = {{0, 1, false}, {0, 0, true}, {2, 1, true}, {1, 1, true}};
    // The cursor on the item already, so pointing at it makes no sound.
    Menu().Open();
    for (s32 i = 0; i < PAUSE_ITEM_RETIRE; ++i) {
        Frame(0, PAD_DOWN);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.iMode << " quest " << c.iQuest);
        SetGameMode(c.iMode);
        SetCurQuest(c.iQuest);
        MsgBoxReset();
        Menu().Open();
        m_asSounds.clear();
        ClickItem(PAUSE_ITEM_RETIRE);
        if (c.bAsks) {
            EXPECT_EQ(Menu().GetState(), PAUSE_STATE_RETIRE_ASK);
            EXPECT_FALSE(MsgBoxIsClosed());
        } else {
            EXPECT_EQ(Menu().GetState(), PAUSE_STATE_TOP);
            EXPECT_TRUE(MsgBoxIsClosed());
            EXPECT_EQ(m_asSounds, std::vector<std::string>{"ERROR"});
            EXPECT_FALSE(Menu().GetDecidedFlag());
        }
    }
    ASSERT_TRUE(UntilBoxInput());
    Frame(PAD_RIGHT);
    Frame(PAD_DECIDE);
    ASSERT_TRUE(UntilBoxClosed());
    Frame();
    EXPECT_EQ(Menu().GetResult(), PAUSE_RESULT_RETIRE);
}

TEST_F(PauseMenu, SetupMenuAndConfigurationRunUntilTheyClose)
{
    Menu().Open();
    Frame(PAD_DECIDE);
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_SETUP);
    EXPECT_TRUE(m_menus.bSetupOpen);
    Frame(PAD_CANCEL);
    EXPECT_FALSE(Menu().GetDecidedFlag()) << "the setup menu has the input";
    m_menus.bSetupOpen = false;
    Frame();
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_TOP);

    Frame(0, PAD_DOWN);
    Frame(0, PAD_DOWN);
    Frame(PAD_DECIDE);
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_CONFIG);
    EXPECT_TRUE(m_menus.bConfigInStage);
    Frame();
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_CONFIG);
    m_menus.bConfigOpen = false;
    Frame();
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_TOP);
    EXPECT_EQ(Menu().GetCursor(), PAUSE_ITEM_CONFIG);
}

TEST_F(PauseMenu, SetupChildFromPlayEndsThePauseWhenFinished)
{
    FakeChild child;
    m_menus.pChild = &child;
    Menu().OpenSetupChild(true);
    EXPECT_EQ(Menu().GetState(), PAUSE_STATE_CHILD);
    EXPECT_EQ(m_menus.asked, std::vector<bool>{true});
    EXPECT_EQ(child.iOpened, 1);
    EXPECT_TRUE(Heard("DECIDE"));
    Frame(PAD_CANCEL);
    Frame();
    EXPECT_FALSE(Menu().GetDecidedFlag());
    EXPECT_EQ(child.iUpdates, 2);
    child.iFinished = 1;
    Frame();
    EXPECT_TRUE(Menu().GetDecidedFlag());
    EXPECT_EQ(Menu().GetResult(), PAUSE_RESULT_RESUME);

    // The command list; a menu without the child resumes at once.
    m_menus.pChild = nullptr;
    Menu().OpenSetupChild(false);
    EXPECT_EQ(m_menus.asked.back(), false);
    EXPECT_FALSE(Menu().GetDecidedFlag());
    Frame();
    EXPECT_EQ(Menu().GetResult(), PAUSE_RESULT_RESUME);
}

TEST_F(PauseMenu, ItemPicturesComeFromTheDisplayPack)
{
    CatAssetInfo* pPack = LoadElements(ActionUiElements());
    ASSERT_NE(pPack, nullptr);
    Menu().BindPack(pPack);
    ASSERT_NE(Menu().GetTexture(), nullptr);
    EXPECT_EQ(Menu().GetTexture(), CatFindTexture(pPack, "PAUSE_UI_MENU", 0));
    // The items are drawn last on the top page, as textured sprites: the
    // dim's colour-rectangle type would draw them as blank plates.
    Menu().Open();
    Menu().Draw();
    EXPECT_EQ(Get2DDrawType(), 0) << "the items' 2-D draw type";
    Menu().BindPack(nullptr);
    EXPECT_EQ(Menu().GetTexture(), nullptr);
}

TEST_F(PauseMenu, TheLastItemEndsAboveTheHelpBar)
{
    // The help bar's upper row: 26 units high, centred 224 below the middle
    // of the 544 units' height, so its top stands at 272 + 224 - 13 = 483.
    constexpr f32 kHelpBarTop = 483.0f;
    Menu().Open();
    Menu().Draw();
    // The items are the last sprites of the top page: the quad left over is
    // the close item's, the picture's bottom row.
    const QuadVerts* pQuad = GetQuadVerts();
    ASSERT_NE(pQuad, nullptr);
    // Corners are drawn in shares of the screen: back to the 544 units.
    f32 fTop = pQuad->aCorners[0].fY * 544.0f, fBottom = fTop, fBottomV = 0.0f;
    for (const Vertex2D& v : pQuad->aCorners) {
        fTop = std::min(fTop, v.fY * 544.0f);
        fBottom = std::max(fBottom, v.fY * 544.0f);
        fBottomV = std::max(fBottomV, v.fV);
    }
    ASSERT_FLOAT_EQ(fBottomV, 1.0f) << "the close item's row";
    EXPECT_LE(fBottom, kHelpBarTop);
    // The spacing stays one row of 60 a step: the first item seven rows
    // above. Its plate (5 of the row's 64 texels down, the rest a clear
    // border) stands on the screen.
    EXPECT_GE(fTop - 7.0f * 60.0f + 5.0f, 0.0f) << "the first item's plate starts on the screen";
}

}  // namespace

TEST_F(PauseMenu, TowerQuestionWaitsForABoxStillClosingAndTakesOnlyItsOwnAnswer)
{
    // A notice answered with decide (answer 1) is still closing when the
    // clear asks whether to climb on.
    MsgBoxSetText("Level up!");
    MsgBoxOpen(MSGBOX_NOTICE);
    ASSERT_TRUE(UntilBoxInput());
    Frame(PAD_DECIDE);
    ASSERT_FALSE(MsgBoxIsClosed());
    ActUiCtrl::AskTowerNext();
    EXPECT_FALSE(ActUiCtrl::IsQuestionClosed()) << "the notice's yes is not the question's";
    bool bAsked = false;
    for (s32 f = 0; f < 100 && !bAsked; ++f) {
        Frame();
        EXPECT_FALSE(ActUiCtrl::IsQuestionClosed());
        bAsked = !MsgBoxIsClosed() && MsgBoxGetType() == MSGBOX_YESNO;
    }
    ASSERT_TRUE(bAsked) << "the question opens once the notice has gone";
    ASSERT_TRUE(UntilBoxInput());
    for (s32 f = 0; f < 30; ++f) {
        Frame();
        EXPECT_FALSE(ActUiCtrl::IsQuestionClosed()) << "no answer without a key";
    }
    if (MsgBoxGetAnswer() == 1) {
        Frame(PAD_LEFT);
    }
    ASSERT_EQ(MsgBoxGetAnswer(), 0);
    Frame(PAD_DECIDE);
    ASSERT_TRUE(UntilBoxClosed());
    EXPECT_TRUE(ActUiCtrl::IsQuestionClosed());
    EXPECT_TRUE(ActUiCtrl::IsQuestionDeclined());
}
