// The tutorial list window: locked rows, wrap, the slide bar and the
// settings it takes and gives back, and a page opened from a row.
#include <string>
#include <vector>

#include "system/mouse_input.h"
#include "tools/tutorial_package_writer.h"
#include "ui_load_fixture.h"

namespace {

// Drives the tutorial list window through scripted frames, checking its sixteen rows, the seven
// visible at a time, their locks, the slide bar and the input settings it borrows while open.
// Tests open the window with OpenIdle, feed it keys through Frame or the mouse through PressBar,
// and finish with CancelAndClose. The window is reached through a global accessor, so cancelling
// also returns the stick and mouse settings it took.
class TutorialList : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        CFnameListWriter list;
        // The "tuto06" entry leads to the package for page 6, the page that row 3 opens.
        list.Group("UI").Entry({"TUTORIAL", "base"}, "tuto/base.cat").Entry({"TUTORIAL", "tuto06"}, "tuto/tuto06.cat");
        WriteData("tuto/base.cat", WriteTutorialBasePackage());
        WriteData("tuto/tuto06.cat", WriteTutorialPackage({6, 2, 2, 0}, 2));
        AddList(list);
    }
    // Keys are set just before the window's update and cleared at the end, so a press lasts
    // exactly one frame and holding a key takes repeated calls.
    void Frame(u32 uTrigger = 0, u32 uRepeat = 0)
    {
        PumpLoads();
        SetKeys(uTrigger, uRepeat);
        Win().Update();
        GetLoadingScreen().Update();
        GetLoadingScreen().Draw();
        Win().Draw();
        ClearKeys();
    }
    // Opens the window and runs it into its idle loop.
    void OpenIdle()
    {
        Win().Open();
        // Clip 1 is the idle loop; the frame limit turns a window that never gets there into a
        // failure instead of a hang.
        for (s32 f = 0; f < 100 && Win().GetLayout().GetCurClip(0) != 1; ++f) {
            Frame();
        }
        ASSERT_EQ(Win().GetLayout().GetCurClip(0), 1);
    }
    void CancelAndClose()
    {
        Frame(PAD_CANCEL);
        for (s32 f = 0; f < 100 && !Win().IsClosed(); ++f) {
            Frame();
        }
        ASSERT_TRUE(Win().IsClosed());
    }
    // Holds the left button on the slide bar at a share of its height.
    void PressBar(f32 fShare)
    {
        // "list_bar": x 1500, y 200..840 of 1920 x 1080; the 960 x 544 host
        // shows it with 2-pixel bars above and below.
        SetCursorPosition(750, 2 + s32((200.0f + 640.0f * fShare) * 0.5f));
        // The cursor rests on the bar for a frame before the button goes down, and press and
        // release each get their own frame to be sampled.
        Frame();
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 0});
        Frame();
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 0});
        Frame();
    }
    // Gives the entry the layout currently shows, to be compared by pointer with Picture: entry 0
    // is the lock, and row r's title is entry r + 1.
    static TextureEntry* ShownRow(s32 i)
    {
        CModelInst* pInst = Win().GetLayout().GetInstance(0);
        return pInst != nullptr && pInst->GetTexture() != nullptr ? pInst->GetTexture()->GetEntry(i) : nullptr;
    }
    static TextureEntry* Picture(s32 iEntry)
    {
        return CatFindTexture(GetCommonUiPack(), "TUTO_LIST", 1)->GetEntry(iEntry);
    }
    static CTutorialListWin& Win() { return GetTutorialListWin(); }
};

}  // namespace

TEST_F(TutorialList, RowsMapToPagesAndFourStayLockedUntilSeen)
{
    // Rows 0 to 13 open page row + 3; the last two wrap round to pages 1 and 2.
    const s32 aiPage[16] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2};
    for (s32 r = 0; r < 16; ++r) {
        EXPECT_EQ(CTutorialListWin::GetRowPage(r), aiPage[r]) << r;
        EXPECT_EQ(CTutorialListWin::IsRowLocked(r), r == 3 || r == 13 || r == 14 || r == 15) << r;
    }
    MarkTutorialSeen(16);
    EXPECT_FALSE(CTutorialListWin::IsRowLocked(13));
}

TEST_F(TutorialList, ClosedBeforeTheFirstOpenAndWrapsBothWays)
{
    EXPECT_TRUE(Win().IsClosed());
    OpenIdle();
    EXPECT_FALSE(Win().IsClosed());
    Frame(0, PAD_UP);
    EXPECT_EQ(Win().GetCursorRow(), 15);
    EXPECT_EQ(Win().GetTopRow(), 9) << "rows 9..15 visible";
    Frame(0, PAD_DOWN);
    EXPECT_EQ(Win().GetCursorRow(), 0);
    EXPECT_EQ(Win().GetTopRow(), 0);
    // Seven rows fit, so row 7 is the first that forces a scroll: 7 - 6 gives top row 1.
    for (s32 k = 0; k < 7; ++k) {
        Frame(0, PAD_DOWN);
    }
    EXPECT_EQ(Win().GetCursorRow(), 7);
    EXPECT_EQ(Win().GetTopRow(), 1) << "the list scrolls with the cursor";
    CancelAndClose();
}

TEST_F(TutorialList, LockedRowsShowTheLockAndRefuseUntilTheirPageIsSeen)
{
    OpenIdle();
    EXPECT_EQ(ShownRow(3), Picture(0)) << "row 3 locked";
    EXPECT_EQ(ShownRow(2), Picture(3)) << "row 2 shows its title";
    for (s32 k = 0; k < 3; ++k) {
        Frame(0, PAD_DOWN);
    }
    ASSERT_EQ(Win().GetCursorRow(), 3);
    Frame(PAD_DECIDE);
    EXPECT_TRUE(Win().GetLauncher().IsIdle()) << "a locked row only refuses";

    MarkTutorialSeen(6);
    // The lock picture is replaced during a frame, so one must run after the page is marked.
    Frame();
    EXPECT_EQ(ShownRow(3), Picture(4));
    Frame(PAD_DECIDE);
    EXPECT_FALSE(Win().GetLauncher().IsIdle());
    EXPECT_EQ(Win().GetLauncher().GetPage(), 6);
    EXPECT_FALSE(IsMouseDecideDisabled()) << "the page may use the mouse";

    // Cancel goes to the page while it is open, not to the list.
    for (s32 f = 0; f < 200 && Win().GetLauncher().GetController() == nullptr; ++f) {
        Frame();
    }
    GetSysAutoSave().m_iState = -1;
    // Idleness is tested before each press, since a cancel sent after the page has closed would
    // reach the list and close it.
    for (s32 f = 0; f < 400 && !Win().GetLauncher().IsIdle(); ++f) {
        Frame(PAD_CANCEL);
    }
    ASSERT_TRUE(Win().GetLauncher().IsIdle());
    EXPECT_EQ(Win().GetLayout().GetCurClip(0), 1) << "the list is still up";
    EXPECT_EQ(Win().GetCursorRow(), 3) << "it keeps its rows";
    Frame();
    EXPECT_TRUE(IsMouseDecideDisabled()) << "taken again once the page has closed";
    CancelAndClose();
}

TEST_F(TutorialList, TheBarPressPicksTheTopRow)
{
    OpenIdle();
    PressBar(0.6f);
    EXPECT_EQ(Win().GetTopRow(), 9) << "56.25 % of the bar and below show the last rows";
    EXPECT_EQ(Win().GetCursorRow(), 9);
    PressBar(0.9f);
    EXPECT_EQ(Win().GetTopRow(), 9);
    PressBar(0.02f);
    EXPECT_EQ(Win().GetTopRow(), 0);
    EXPECT_EQ(Win().GetCursorRow(), 0);
    // Nine top rows spread over 9/16 of the bar: 0.3 / 0.5625 * 9 = 4.8, cut down to 4.
    PressBar(0.3f);
    EXPECT_EQ(Win().GetTopRow(), 4) << "0.3 / 0.5625 of nine rows";
    CancelAndClose();
}

TEST_F(TutorialList, CancelGivesBackTheStickLockAndTheMouseSetting)
{
    // Both starting values are needed: a window that simply cleared the settings on closing would
    // pass with false alone.
    for (bool bBefore : {false, true}) {
        SetStickAsCursorKeys(bBefore);
        SetMouseDecideDisabled(bBefore);
        OpenIdle();
        EXPECT_TRUE(IsStickAsCursorKeys());
        EXPECT_TRUE(IsMouseDecideDisabled());
        CancelAndClose();
        EXPECT_EQ(IsStickAsCursorKeys(), bBefore);
        EXPECT_EQ(IsMouseDecideDisabled(), bBefore);
    }
}
