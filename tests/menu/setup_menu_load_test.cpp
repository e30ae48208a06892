// The setup menu built from its bundle and background through the loader:
// whole, missing, and cut short.
#include <vector>

#include "data/game_data.h"
#include "data/ui_assets.h"
#include "graphics/kmd/cmodelinst.h"
#include "menu/setup_menu_setup.h"
#include "menu/setup_lily_rank.h"
#include "menu/setup_medal_collection.h"
#include "menu/setup_menu_top.h"
#include "system/ctask.h"
#include "system/pad_input.h"
#include "tools/setup_package_writer.h"
#include "ui/common_widgets.h"
#include "ui/ui_load_fixture.h"

namespace {

// The equipment screen's character viewer, idle: every command's screen is
// loaded with the menu.
const SetupViewerOps kIdleViewer = {
    [] {}, [] {}, [] {}, [](u8) {}, [] { return true; }, [] { return false; }, [](s32) {},
    [](f32) {}, [](f32) {}, [](f32) {}, [](s32, const s32*, u8) {}, [] {}, [] {}, [] {}};

class SetupMenuLoadTest : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        InitGameData(false);
        MarkTutorialSeen(SETUP_TUTORIAL_PAGE);
        CFnameListWriter list;
        list.Group("UI").Entry({"SETUP"}, DEMO_SETUP_UI_PATH).Entry({"SETUP_UI", "bg00"}, DEMO_SETUP_BG_PATH);
        AddList(list);
        SetLoaderTask(&m_loaderTask);
        SetSetupViewerOps(&kIdleViewer);
    }
    void TearDown() override
    {
        Top().Release();  // and the children: their rows live in the pack's pool
        SetSetupViewerOps(nullptr);
        SetLoaderTask(nullptr);
        ClearKeys();
        UiLoadTest::TearDown();
    }
    static CSetupMenuTop& Top() { return GetSetupMenuTop(); }

    void LoadAndBind(const std::vector<u8>& pack, const std::vector<u8>& bg)
    {
        WriteData(DEMO_SETUP_UI_PATH, pack);
        WriteData(DEMO_SETUP_BG_PATH, bg);
        Top().Init();
        Top().Load();
        ASSERT_TRUE(PumpLoads());
        Top().Bind();
    }
    void Frame(u32 uTrigger = 0, u32 uRepeat = 0)
    {
        SetKeys(uTrigger, uRepeat);
        Top().Update();
        Top().Animate(1.0f);
        Top().Draw();
        ClearKeys();
    }
    bool FramesUntil(s32 iState, s32 iLimit = 200)
    {
        for (s32 i = 0; i < iLimit && Top().GetState() != iState; ++i) {
            Frame();
        }
        return Top().GetState() == iState;
    }
    // Open, cancel, run until closed.
    void OpenAndClose()
    {
        Top().Open();
        ASSERT_TRUE(FramesUntil(SETUP_STATE_SELECTING));
        Frame(PAD_CANCEL);
        for (s32 i = 0; i < 200 && Top().IsOpen(); ++i) {
            Frame();
        }
        EXPECT_FALSE(Top().IsOpen());
    }

    CTask m_loaderTask;
};

// The way a length cursor's arrow points as drawn: its own arrow node's
// vertical axis (the cursor turns it down in the clips a lower arrow plays)
// carried by the widget's world matrix; above 0 up, below 0 down.
f32 DrawnArrowUp(const CMenuBaseUi& arrow)
{
    const CModelInst* pInst = arrow.GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr ? pInst->GetWorldMatrix(pInst->FindNode("j_arrow")) : nullptr;
    return pNode != nullptr ? pNode->row[1].y * arrow.GetWorldMatrixRef().row[1].y : 0.0f;
}

// A list's page arrows point out of their edges, the upper one above the
// lower one.
void ExpectArrowsPointOut(const CMenuBaseUi& up, const CMenuBaseUi& down)
{
    EXPECT_GT(DrawnArrowUp(up), 0.0f) << "the upper arrow points down";
    EXPECT_LT(DrawnArrowUp(down), 0.0f) << "the lower arrow points up";
    EXPECT_GT(up.GetWorldMatrixRef().row[3].y, down.GetWorldMatrixRef().row[3].y) << "the arrows stand swapped";
}

TEST_F(SetupMenuLoadTest, WholeBundleBuildsBothRowsAndTheBackground)
{
    LoadAndBind(WriteUiPackage(SetupUiElements()), WriteSetupBackground());
    CCast& cast = Top().GetLayout().GetCast();
    EXPECT_NE(cast.GetModelInst(0, -1), nullptr);
    EXPECT_NE(cast.GetModelInst(1, -1), nullptr);
    EXPECT_EQ(Top().GetBackground().GetTextureSet().GetCount(), 1);
    EXPECT_NE(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_3"), nullptr);
    Top().Open();
    Frame();
    EXPECT_EQ(Top().GetState(), SETUP_STATE_OPENING);  // the opening clip runs
    ASSERT_TRUE(FramesUntil(SETUP_STATE_SELECTING));
    // The command list from its own rows of the same bundle.
    Frame(0, PAD_DOWN);
    Frame(PAD_DECIDE);
    Frame(PAD_DECIDE);
    for (s32 i = 0; i < 200 && Top().GetMode() != SETUP_MODE_CHILD; ++i) {
        Frame();
    }
    ASSERT_EQ(Top().GetMode(), SETUP_MODE_CHILD);
    CSetupMenuCommandList& list = GetSetupMenuCommandList();
    EXPECT_NE(list.GetLayout().GetCast().GetModelInst(0, -1), nullptr);
    for (s32 i = 0; i < 200 && list.GetState() != CMDLIST_BROWSING; ++i) {
        Frame();
    }
    EXPECT_EQ(list.GetState(), CMDLIST_BROWSING);
    ExpectArrowsPointOut(list.GetUpArrow(), list.GetDownArrow());
    Frame(PAD_CANCEL);
    for (s32 i = 0; i < 200 && Top().GetMode() == SETUP_MODE_CHILD; ++i) {
        Frame();
    }
    EXPECT_EQ(Top().GetMode(), SETUP_MODE_LIST);
    EXPECT_EQ(Top().GetCursor(), 1);
    EXPECT_TRUE(GetHelpWinUi().IsInOrLoop()) << "the help bar shows again";
}

TEST_F(SetupMenuLoadTest, LilyRankAndMedalScreensRunOnTheirRowsOfTheBundle)
{
    MarkTutorialSeen(LILY_TUTORIAL_PAGE);
    MarkTutorialSeen(MEDAL_TUTORIAL_PAGE);
    LoadAndBind(WriteUiPackage(SetupUiElements()), WriteSetupBackground());
    CSetupMenuLilyRank& lily = GetSetupMenuLilyRank();
    CSetupMenuMedalCollection& medals = GetSetupMedalCollection();
    for (s32 r = 0; r < LILY_ROWS; ++r) {
        EXPECT_NE(lily.GetLayout().GetCast().GetModelInst(r, -1), nullptr) << r;
    }
    EXPECT_NE(medals.GetLayout().GetCast().GetModelInst(10, -1), nullptr);
    Top().Open();
    ASSERT_TRUE(FramesUntil(SETUP_STATE_SELECTING));
    // Lily rank: command 2, through the panel.
    Frame(0, PAD_DOWN);
    Frame(0, PAD_DOWN);
    Frame(PAD_DECIDE);
    Frame(PAD_DECIDE);
    for (s32 i = 0; i < 200 && lily.GetState() != LILY_BROWSING; ++i) {
        Frame();
    }
    ASSERT_EQ(lily.GetState(), LILY_BROWSING);
    EXPECT_EQ(Top().GetActiveChild(), &lily);
    Frame(0, PAD_UP);
    EXPECT_EQ(lily.GetCursor(), 8);
    ExpectArrowsPointOut(lily.GetUpArrow(), lily.GetDownArrow());
    Frame(PAD_CANCEL);
    for (s32 i = 0; i < 200 && Top().GetMode() == SETUP_MODE_CHILD; ++i) {
        Frame();
    }
    ASSERT_EQ(Top().GetMode(), SETUP_MODE_LIST);
    ASSERT_TRUE(FramesUntil(SETUP_STATE_SELECTING));
    // The medals: command 3.
    Frame(0, PAD_DOWN);
    Frame(PAD_DECIDE);
    for (s32 i = 0; i < 200 && medals.GetState() != MEDAL_GRID_BROWSING; ++i) {
        Frame();
    }
    ASSERT_EQ(medals.GetState(), MEDAL_GRID_BROWSING);
    Frame(0, PAD_UP);
    EXPECT_EQ(medals.GetRow(), 5);
    Frame(PAD_CANCEL);
    for (s32 i = 0; i < 200 && Top().GetMode() == SETUP_MODE_CHILD; ++i) {
        Frame();
    }
    EXPECT_EQ(Top().GetMode(), SETUP_MODE_LIST);
    Top().Release();
}

TEST_F(SetupMenuLoadTest, MissingOrShortFilesLeaveRowsAndBackgroundEmpty)
{
    const std::vector<u8> pack = WriteUiPackage(SetupUiElements());
    const std::vector<u8> bg = WriteSetupBackground();
    struct Case {
        std::vector<u8> pack;
        std::vector<u8> bg;
    };
    const Case cases[] = {
        {{}, {}},
        {std::vector<u8>(pack.begin(), pack.begin() + 40), std::vector<u8>(bg.begin(), bg.begin() + 20)},
        {std::vector<u8>(pack.begin(), pack.begin() + pack.size() / 2), bg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack.size());
        LoadAndBind(c.pack, c.bg);
        if (c.pack.size() < pack.size()) {
            CModelInst* pInst = Top().GetLayout().GetCast().GetModelInst(0, -1);
            EXPECT_TRUE(pInst == nullptr || pInst->GetModel() == nullptr);
            EXPECT_EQ(GetSetupUiAsset().GetTexture(0, "SETUP_UI_TEX_3"), nullptr);
        }
        if (c.bg.size() < bg.size()) {
            EXPECT_EQ(Top().GetBackground().GetTextureSet().GetCount(), 0);
        }
        OpenAndClose();
        Top().Release();
    }
}

// The equipment screen as the setup menu's child 0, from the same bundle.
TEST_F(SetupMenuLoadTest, EquipmentScreenRunsFromTheBundle)
{
    MarkTutorialSeen(SETUP_SET_TUTORIAL_PAGE);
    LoadAndBind(WriteUiPackage(SetupUiElements()), WriteSetupBackground());
    CSetupMenuSetup& screen = GetSetupMenuSetup();
    CCast& cast = screen.GetLayout().GetCast();
    for (s32 row : {2, 3, 6, 16, 17, 19, 32, 36}) {
        EXPECT_NE(cast.GetModelInst(row, -1), nullptr) << row;
    }
    Top().Open();
    ASSERT_TRUE(FramesUntil(SETUP_STATE_SELECTING));
    Frame(PAD_DECIDE);  // equipment
    Frame(PAD_DECIDE);  // the character on the panel
    for (s32 i = 0; i < 200 && screen.GetState() != SETSCR_ACTIVE; ++i) {
        Frame();
    }
    ASSERT_EQ(screen.GetState(), SETSCR_ACTIVE);
    Frame(PAD_DECIDE);
    EXPECT_TRUE(screen.IsListOpen());
    Frame();
    Frame(PAD_CANCEL);
    EXPECT_FALSE(screen.IsListOpen());
    Frame(PAD_CANCEL);
    for (s32 i = 0; i < 200 && Top().GetMode() == SETUP_MODE_CHILD; ++i) {
        Frame();
    }
    EXPECT_EQ(screen.IsFinished(), 1);
    EXPECT_EQ(Top().GetMode(), SETUP_MODE_LIST);
    // The command list's help bar comes back with it.
    EXPECT_TRUE(GetHelpWinUi().IsInOrLoop());
}

// Each slot-kind icon, and on the skills page each number badge, stands
// 80 units left of its own row's box at the row's height and depth, on both
// columns: a badge drawn between two rows reads as the lower row's.
TEST_F(SetupMenuLoadTest, SlotIconsAndSkillBadgesStandBesideTheirRows)
{
    MarkTutorialSeen(SETUP_SET_TUTORIAL_PAGE);
    LoadAndBind(WriteUiPackage(SetupUiElements()), WriteSetupBackground());
    CSetupMenuSetup& screen = GetSetupMenuSetup();
    Top().Open();
    ASSERT_TRUE(FramesUntil(SETUP_STATE_SELECTING));
    Frame(PAD_DECIDE);
    Frame(PAD_DECIDE);
    for (s32 i = 0; i < 200 && screen.GetState() != SETSCR_ACTIVE; ++i) {
        Frame();
    }
    ASSERT_EQ(screen.GetState(), SETSCR_ACTIVE);
    struct Page {
        bool bEquip;
        s32 nA, nB;   // rows shown on side A, side B
        s32 iFirstB;  // the first side-B slot
        f32 fSize;    // the icon's scale
    };
    const Page pages[] = {{true, 6, 5, 6, 1.0f}, {false, 3, 3, 3, 0.8f}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.bEquip ? "equipment page" : "skills page");
        if (screen.IsEquipPage() != page.bEquip) {
            // The next page (the screen reads the fast repeat word).
            SetKeys(0);
            GetPadState()->uRepeatFast = 0x8;
            Top().Update();
            GetPadState()->uRepeatFast = 0;
            Top().Animate(1.0f);
            Top().Draw();
            ClearKeys();
        }
        ASSERT_EQ(screen.IsEquipPage(), page.bEquip);
        auto check = [&](s32 iRow, s32 iSlot) {
            SCOPED_TRACE(iRow);
            const Matrix44 icon = screen.SlotIconMatrix(iRow);
            const Matrix44& box = screen.SlotAnchor(iSlot);
            EXPECT_NEAR(icon.row[3].x, box.row[3].x - 80.0f, 0.01f);
            EXPECT_NEAR(icon.row[3].y, box.row[3].y, 0.01f);
            EXPECT_NEAR(icon.row[3].z, box.row[3].z, 0.01f);
            EXPECT_NEAR(icon.row[0].x, page.fSize * box.row[0].x, 1e-4f);
            EXPECT_NEAR(icon.row[1].y, page.fSize * box.row[1].y, 1e-4f);
            // At the box's depth: a badge pushed back goes behind the frame
            // of the slot cursor drawn before it.
            EXPECT_NEAR(icon.row[2].z, box.row[2].z, 1e-4f);
        };
        for (s32 i = 0; i < page.nA; ++i) {
            check(21 + i, i);
        }
        for (s32 i = 0; i < page.nB; ++i) {
            check(27 + i, page.iFirstB + i);
        }
        // The rows themselves lie apart, so a badge off by a row would show.
        EXPECT_GT(screen.SlotAnchor(0).row[3].y - screen.SlotAnchor(1).row[3].y, 20.0f);
        EXPECT_NE(screen.SlotAnchor(0).row[3].y, 0.0f);
    }
}

}  // namespace
