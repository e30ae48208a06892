// The message box with scripted keys through every type and state.
#include <memory>
#include <string>
#include <vector>

#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/common_ui_package.h"
#include "ui/generalui.h"
#include "ui/msgbox.h"
#include "ui_fixture.h"

namespace {

// Plays the message box frame by frame with scripted keys and checks its state, answer, page and
// layouts. SetUp loads the common UI pack and only then builds the layouts from it; a failed
// assertion there skips the test body. Each test sets a text or pages, opens a type, waits with
// Until for the input state, sends keys through Frame and waits for the close. The box and the
// mouse decide switch are global, so both are put back before and after every test.
class MsgBox : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        MsgBoxReset();
        SetMouseDecideDisabled(false);
        CatAssetInfo* pPack = GetCommonUiPack();
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(COMMON_UI_POOL), CommonUiPackage()), 0);
        GetCommonUi().Build();
    }
    void TearDown() override
    {
        MsgBoxReset();
        SetMouseDecideDisabled(false);
        UiTest::TearDown();
    }
    static void Frame(u32 uKeys = 0)
    {
        // The keys count as pressed for this one update only. They are cleared before the draw, so
        // a later frame does not see them again.
        GetCurrentPadInput()->uTrigger = uKeys;
        MsgBoxUpdate();
        GetCurrentPadInput()->uTrigger = 0;
        MsgBoxDraw();
    }
    // Frames until the box takes input or has closed (at most 80).
    static bool Until(s32 iState)
    {
        // The state is checked before each frame, so a box already in the wanted state is not
        // moved on. The limit turns a box that never gets there into a failed assertion, not an
        // endless loop.
        for (s32 f = 0; f < 80; ++f) {
            if (MsgBoxGetState() == iState) {
                return true;
            }
            Frame();
        }
        return MsgBoxGetState() == iState;
    }
    // Layout 2 is the window the yes/no, notice and wait boxes are checked on. Model 0 carries the
    // window's nodes, 1 the yes button and 2 the no button.
    static GeneralUIBase& WinC() { return *GetMsgBoxLayout(2); }
};

TEST_F(MsgBox, YesNoCancelledOnYesAnswersNoAndClosesAfterTheOutClip)
{
    MsgBoxSetText("Overwrite?");
    MsgBoxOpen(MSGBOX_YESNO);
    EXPECT_EQ(MsgBoxGetState(), MSGBOX_OPENING);
    EXPECT_TRUE(IsMouseDecideDisabled()) << "the left button does not decide in a yes/no box";
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    // On the buttons, clip 4 is the highlighted look, 5 the plain one and 6 the flash after a
    // choice.
    EXPECT_EQ(WinC().GetCurClip(1), 4) << "yes starts highlighted";
    Frame();
    EXPECT_EQ(MsgBoxGetAnswer(), 1);
    Frame(PAD_LEFT);
    EXPECT_EQ(MsgBoxGetAnswer(), 0);
    EXPECT_EQ(WinC().GetCurClip(2), 4);
    Frame(PAD_RIGHT);
    EXPECT_EQ(MsgBoxGetAnswer(), 1);
    // Yes is highlighted again at this point, so the 0 below comes from cancel itself and not from
    // the cursor.
    Frame(PAD_CANCEL);
    EXPECT_EQ(MsgBoxGetAnswer(), 0) << "cancel answers no";
    EXPECT_EQ(WinC().GetCurClip(2), 6) << "the no button flashes";
    EXPECT_FALSE(IsMouseDecideDisabled()) << "the switch is back as it was";
    EXPECT_FALSE(MsgBoxIsClosed());
    ASSERT_TRUE(Until(MSGBOX_CLOSING));
    EXPECT_FALSE(MsgBoxIsClosed()) << "the out clip still plays";
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
    EXPECT_EQ(MsgBoxGetAnswer(), 0) << "kept after closing";
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_FALSE(WinC().IsVisible(i));
    }
}

// A screen may draw its windows nearer than the box's layout (the tower's
// floor list does): an open box of every type clears the depth before it
// draws, so it stands over them; a closed one leaves the depth alone.
TEST_F(MsgBox, AnOpenBoxStandsOverNearerWindows)
{
    // Counts the depth clears one draw adds, as a difference, because the frame's record may
    // already hold earlier ones. Only clears of depth alone are counted.
    auto depthClearsOfADraw = [this] {
        auto count = [this] {
            u32 n = 0;
            for (const plat::ClearRecord& c : Checked()->GetCurrentFrame().clears) {
                n += c.uFlags == plat::CLEAR_DEPTH ? 1u : 0u;
            }
            return n;
        };
        const u32 uBefore = count();
        MsgBoxDraw();
        return count() - uBefore;
    };
    EXPECT_EQ(depthClearsOfADraw(), 0u) << "closed";
    for (s32 iType : {MSGBOX_YESNO, MSGBOX_NOTICE, MSGBOX_PAGED}) {
        MsgBoxSetText("Over the list");
        MsgBoxOpen(iType);
        ASSERT_TRUE(Until(MSGBOX_INPUT)) << iType;
        EXPECT_EQ(depthClearsOfADraw(), 1u) << "type " << iType;
        // A forced close and a cancel key are given together, so one sequence ends all three
        // types.
        MsgBoxForceClose();
        Frame(PAD_CANCEL);
        ASSERT_TRUE(Until(MSGBOX_CLOSED)) << iType;
        EXPECT_EQ(depthClearsOfADraw(), 0u) << "closed after type " << iType;
    }
}

TEST_F(MsgBox, DefaultAnswerForceCloseAndDecide)
{
    MsgBoxSetText("Load?");
    // The default is set before opening and holds for one box: the next open below starts on yes
    // again.
    MsgBoxSetDefaultAnswer(false);
    MsgBoxOpen(MSGBOX_YESNO);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    EXPECT_EQ(WinC().GetCurClip(2), 4) << "no starts highlighted";
    EXPECT_EQ(WinC().GetCurClip(1), 5);
    Frame(PAD_DECIDE);
    EXPECT_EQ(MsgBoxGetAnswer(), 0);
    ASSERT_TRUE(Until(MSGBOX_CLOSED));

    // The default is yes again; a forced close answers no.
    MsgBoxOpen(MSGBOX_YESNO);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    Frame();
    EXPECT_EQ(MsgBoxGetAnswer(), 1);
    // The forced close is a request that the next update carries out, hence the frame before the
    // answer is read. It overrides the highlighted yes.
    MsgBoxForceClose();
    Frame();
    EXPECT_EQ(MsgBoxGetAnswer(), 0);
    ASSERT_TRUE(Until(MSGBOX_CLOSED));

    MsgBoxOpen(MSGBOX_YESNO);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    Frame(PAD_DECIDE);
    EXPECT_EQ(MsgBoxGetAnswer(), 1);
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
}

TEST_F(MsgBox, AForcedCloseWithNoBoxUpDoesNotCloseTheNextBox)
{
    MsgBoxForceClose();  // nothing is up
    MsgBoxSetText("The system file could not be read.");
    MsgBoxOpen(MSGBOX_NOTICE);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    // Sixty frames give a request left over from before the open ample time to show itself.
    for (s32 f = 0; f < 60; ++f) {
        Frame();
    }
    EXPECT_EQ(MsgBoxGetState(), MSGBOX_INPUT) << "the notice waits for the player";
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
}

TEST_F(MsgBox, NoticeClosedByCancelReportsNoAnswerAndRestoresTheMouseSwitch)
{
    // The switch starts on, so the test can tell a true restore from a box that simply leaves it
    // off.
    SetMouseDecideDisabled(true);
    MsgBoxSetText("Saved.");
    MsgBoxOpen(MSGBOX_NOTICE);
    EXPECT_FALSE(IsMouseDecideDisabled()) << "a click decides a notice";
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    EXPECT_FALSE(WinC().IsVisible(2)) << "one button";
    Frame(PAD_CANCEL);
    // The answer reads 1 while the notice is closing and turns to -1 once it is closed, whereas a
    // yes/no box keeps its answer.
    EXPECT_EQ(MsgBoxGetAnswer(), 1);
    EXPECT_TRUE(IsMouseDecideDisabled());
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
    EXPECT_EQ(MsgBoxGetAnswer(), -1);
}

TEST_F(MsgBox, TheBoxKeepsItsOwnCopyOfTheText)
{
    // Texts come from tables and packs that can be released while the box
    // still shows them.
    auto pText = std::make_unique<std::string>("one\ntwo\nthree");
    MsgBoxSetText(pText->c_str());
    // The string is destroyed before the box even opens, so a box that kept the pointer would read
    // freed memory.
    pText.reset();
    MsgBoxOpen(MSGBOX_YESNO);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    // Three lines have two breaks, and a yes/no box reports 2 here.
    EXPECT_EQ(MsgBoxGetLineCount(), 2);
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
}

TEST_F(MsgBox, ASecondOpenAndBadTypesAreIgnored)
{
    MsgBoxSetText("first");
    MsgBoxOpen(MSGBOX_WAIT);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    // The text is set while the wait box is still up; the open after it must change neither type
    // nor state.
    MsgBoxSetText("second");
    MsgBoxOpen(MSGBOX_YESNO);
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_WAIT);
    EXPECT_EQ(MsgBoxGetState(), MSGBOX_INPUT);
    for (s32 f = 0; f < 20; ++f) Frame(PAD_DECIDE | PAD_CANCEL);
    EXPECT_EQ(MsgBoxGetState(), MSGBOX_INPUT) << "only a forced close ends a wait box";
    MsgBoxForceClose();
    ASSERT_TRUE(Until(MSGBOX_CLOSED));

    // Types outside the accepted range leave the box closed, so a caller waiting for the close is
    // not held up.
    for (s32 t : {-1, 5, 25}) {
        MsgBoxOpen(t);
        EXPECT_TRUE(MsgBoxIsClosed()) << t;
    }
    // A null text is allowed: the box still opens, takes input and closes.
    MsgBoxSetText(nullptr);
    MsgBoxOpen(MSGBOX_PAGED);
    EXPECT_FALSE(MsgBoxIsClosed());
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
}

TEST_F(MsgBox, PagedBoxTurnsPagesAndClosesPastTheLast)
{
    static const char* const kPages[3] = {"one", "two", "three"};
    MsgBoxSetPages(kPages, 3);
    MsgBoxOpen(MSGBOX_PAGED);
    EXPECT_FALSE(IsMouseDecideDisabled()) << "type 0 leaves the switch";
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    Frame(PAD_LEFT);
    EXPECT_EQ(MsgBoxGetPage(), 0) << "back on the first page does nothing";
    EXPECT_EQ(MsgBoxGetState(), MSGBOX_INPUT);
    // Decide and right both go forward. The page number changes in the same frame, and the wait
    // after it lets the box return to input before the next key.
    Frame(PAD_DECIDE);
    EXPECT_EQ(MsgBoxGetPage(), 1);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    // Layout 6 is the left arrow and layout 5 the right one. Pages count from 0, so index 1 is the
    // second page.
    EXPECT_TRUE(GetMsgBoxLayout(6)->IsVisible(0)) << "the left arrow shows from page 2";
    Frame(PAD_RIGHT);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    EXPECT_EQ(MsgBoxGetPage(), 2);
    EXPECT_FALSE(GetMsgBoxLayout(5)->IsVisible(0)) << "no right arrow on the last page";
    Frame(PAD_DECIDE);
    EXPECT_EQ(MsgBoxGetState(), MSGBOX_CLOSING);
    // Going past the end closes the box and leaves the index at 2, so it never points beyond the
    // three pages.
    EXPECT_EQ(MsgBoxGetPage(), 2);
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
    EXPECT_EQ(MsgBoxGetAnswer(), -1);
}

TEST_F(MsgBox, LineCountSkipsShiftJisSecondBytesAndCountsTheEscape)
{
    struct Case {
        const char* pszText;
        s32 iBreaks;
    } cases[] = {{"", 0},
                 {"one", 0},
                 {"one\ntwo", 1},
                 {"one\\ntwo\\nthree", 2},
                 {"\x95\x5Cn", 0},          // a double-byte character whose second byte is a backslash
                 {"\x95\x5C\\n\x95\x5Cn", 1},
                 {"a\n\x81", 1}};           // a lead byte at the end
    // A real newline and the two characters backslash and n each count as one break. In the fourth
    // text the bytes 95 5C form one character, so the 5C must not pair with the n after it. In the
    // last, skipping a second byte after 81 must not step over the terminator.
    for (const Case& c : cases) {
        EXPECT_EQ(CountMsgBoxBreaks(c.pszText), c.iBreaks) << c.pszText;
    }
    EXPECT_EQ(CountMsgBoxBreaks(nullptr), 0);

    // A two-line yes/no box keeps the one-line height; a wait box grows.
    MsgBoxSetText("\x95\x5C\\nsecond line");
    MsgBoxOpen(MSGBOX_YESNO);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    EXPECT_EQ(MsgBoxGetLineCount(), 1);
    EXPECT_EQ(MsgBoxGetGrowth(), 0.0f);
    MsgBoxForceClose();
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
    // No new text is set: the box keeps the last one, so the same two lines are now measured for
    // another type.
    MsgBoxOpen(MSGBOX_WAIT);
    ASSERT_TRUE(Until(MSGBOX_INPUT));
    EXPECT_EQ(MsgBoxGetLineCount(), 2);
    EXPECT_EQ(MsgBoxGetGrowth(), 12.0f);
    // Taken before a further frame, so that growth added again to an already moved node would show
    // as a shift in y.
    const Vector4 up = WinC().GetNodeSkinPosition(0, "j_up");
    Frame();
    EXPECT_NEAR(WinC().GetNodeSkinPosition(0, "j_up").y, up.y, 1e-3f) << "grown once per frame, not cumulatively";
    MsgBoxForceClose();
    ASSERT_TRUE(Until(MSGBOX_CLOSED));
}

}  // namespace
