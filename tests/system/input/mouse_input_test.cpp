/*
 * Plays mouse events into the headless device and checks the button states, drag codes, wheel,
 * reports and pad bits that come out. Apply() changes the device at once, a script changes it pass
 * by pass, and Frame() then samples it. Two views of a button are compared: the raw state machine,
 * and filtered getters that go quiet after drags, window-frame messages and suppression while the
 * machine runs on. States run 1 pressed, 2 held from the fifth pass down, 3 released, 0 up, and
 * several tests add a pass just to settle 3 into 0.
 */
#include "input_fixture.h"
#include "system/pointer_map.h"

using plat::InputEventKind;
using plat::InputScript;

class MouseTest : public InputTest {
protected:
    // The button stays down on the device until Release(), so one call covers a hold of many
    // frames. Button 0 is left, 1 right, 2 middle.
    void Press(int iButton) { m_input.Apply({InputEventKind::MOUSE_BUTTON_DOWN, iButton}); }
    void Release(int iButton) { m_input.Apply({InputEventKind::MOUSE_BUTTON_UP, iButton}); }
};

TEST_F(MouseTest, ShortPressIsOneClickAndDecides)
{
    InputScript script;
    script.At(0).MouseDown(0);
    // Four passes down is the longest press that still clicks; one more would turn the state to
    // held, whose release sets no decide bit.
    script.At(4).MouseUp(0);
    m_input.Load(script);
    std::vector<s32> aStates;
    std::vector<u32> aTriggers;
    for (int i = 0; i < 6; ++i) {
        Frame();
        aStates.push_back(GetLeftButtonState());
        aTriggers.push_back(GetButtonTrigger());
        EXPECT_EQ(GetLeftDragCode(), DRAG_NONE);
    }
    EXPECT_EQ(aStates, (std::vector<s32>{1, 1, 1, 1, 3, 0}));
    EXPECT_EQ(aTriggers, (std::vector<u32>{0, 0, 0, 0, PAD_DECIDE, 0}));

    // Right click cancels; the middle button runs the same machine and sets no bit.
    Press(1);
    Press(2);
    Frame();
    EXPECT_EQ(GetMiddleButtonState(), MOUSE_STATE_PRESSED);
    Release(1);
    Release(2);
    Frame();
    EXPECT_EQ(GetButtonTrigger(), PAD_CANCEL);
    EXPECT_EQ(GetRightButtonState(), MOUSE_STATE_RELEASED);
    EXPECT_EQ(GetMiddleButtonState(), MOUSE_STATE_RELEASED);
}

TEST_F(MouseTest, LeftDragMovesRightStickAndIsNoClick)
{
    SetCursorPosition(100, 200);
    InputScript script;
    script.At(0).MouseDown(0);
    for (int i = 0; i < 10; ++i) {
        // Motion counts per pass and is not summed, so the -20 has to come in each pass to keep
        // the drag amount at 20.
        script.At(i).MouseMove(0, -20);
    }
    script.At(10).MouseUp(0);
    m_input.Load(script);
    for (int iFrame = 1; iFrame <= 10; ++iFrame) {
        Frame();
        // The first four passes move the mouse to no effect: a drag needs the held state.
        const bool bHeld = iFrame >= 5;
        EXPECT_EQ(GetLeftButtonState(), bHeld ? MOUSE_STATE_HELD : MOUSE_STATE_PRESSED) << iFrame;
        EXPECT_EQ(GetLeftDragCode(), bHeld ? DRAG_UP : DRAG_NONE) << iFrame;
        EXPECT_EQ(GetLeftDragAmount(DRAG_AMOUNT_UP), bHeld ? 20 : 0) << iFrame;
        // 0x40 less half the amount.
        EXPECT_EQ(GetCurrentPadInput()->uRightY, bHeld ? 0x40 - 10 : STICK_REST) << iFrame;
    }
    StickVector v;
    ASSERT_TRUE(GetStickVector(&v, 1, 0));
    // The byte 0x40 - 10 = 54 lies 74 below rest at 128, and 64 already reads as 1.0 on the right
    // stick, so a drag can go past -1.0.
    EXPECT_LT(v.fY, -1.0f);

    Frame();  // release frame
    // After a hold the raw machine shows the release, but the filtered state drops straight to 0,
    // so ending a drag confirms nothing.
    EXPECT_EQ(GetMouseButtonRawState(MOUSE_BUTTON_LEFT), MOUSE_STATE_RELEASED);
    EXPECT_EQ(GetLeftDragCode(), DRAG_ENDED);
    EXPECT_EQ(GetLeftButtonState(), 0);
    EXPECT_EQ(GetButtonTrigger() & PAD_DECIDE, 0u);
    // The pointer query tests the unfiltered state: still a click.
    PointerRecord rec{};
    EXPECT_EQ(GetPointerRecordsDefault(0, &rec, 1, 0), 1);
    Frame();
    EXPECT_EQ(GetLeftDragCode(), DRAG_NONE);
}

TEST_F(MouseTest, DragCodesAndLongDrags)
{
    const struct {
        int iX, iY;
        s32 iCode;
        // Half the amount, cut to a whole number, is taken from 0x40 or added to 0xBF: 9 gives
        // 0xBF + 4, and 300 is held to 128, giving 0x40 - 64 = 0. An axis without a drag rests at
        // 0x80.
        u8 uRightX, uRightY;
    } cases[] = {
        {-6, -6, DRAG_UP_LEFT, 0x40 - 3, 0x40 - 3},
        {6, -300, DRAG_UP_RIGHT, 0xBF + 3, 0x40 - 64},  // amounts stop at 128
        {-500, 6, DRAG_DOWN_LEFT, 0x00, 0xBF + 3},
        {9, 9, DRAG_DOWN_RIGHT, 0xBF + 4, 0xBF + 4},
        {0, 7, DRAG_DOWN, 0x80, 0xBF + 3},
        {-7, 5, DRAG_LEFT, 0x40 - 3, 0x80},
        {128, 0, DRAG_RIGHT, 0xFF, 0x80},
        {5, -5, DRAG_NONE, 0x80, 0x80},  // within the threshold
    };
    Press(0);
    Frames(5);
    ASSERT_EQ(GetLeftButtonState(), MOUSE_STATE_HELD);
    for (const auto& c : cases) {
        // Each axis must pass the threshold by itself: in (-7, 5) the 7 counts and the 5 does not,
        // so the code is plain left.
        m_input.Apply({InputEventKind::MOUSE_MOVE, c.iX, c.iY});
        Frame();
        EXPECT_EQ(GetLeftDragCode(), c.iCode) << c.iX << "," << c.iY;
        EXPECT_EQ(GetCurrentPadInput()->uRightX, c.uRightX) << c.iX << "," << c.iY;
        EXPECT_EQ(GetCurrentPadInput()->uRightY, c.uRightY) << c.iX << "," << c.iY;
    }
    // The drag of the right button has its own code and flag.
    Release(0);
    Press(1);
    Frames(5);
    m_input.Apply({InputEventKind::MOUSE_MOVE, 0, 40});
    Frame();
    MouseReport report;
    EXPECT_EQ(GetActiveButtonReport(&report, 1), 1);
    EXPECT_EQ(report.iMotionY, 40);
    Release(1);
    Frame();
    EXPECT_EQ(GetRightButtonState(), 0);  // a drag's end is no click
    EXPECT_EQ(GetButtonTrigger() & PAD_CANCEL, 0u);
}

TEST_F(MouseTest, PressRightAfterReleaseKeepsStateThreeAndPressPosition)
{
    SetCursorPosition(10, 20);
    Press(0);
    Frame();
    Release(0);
    Frame();
    ASSERT_EQ(GetLeftButtonState(), MOUSE_STATE_RELEASED);
    SetCursorPosition(300, 400);
    Press(0);
    std::vector<s32> aStates;
    for (int i = 0; i < 6; ++i) {
        Frame();
        aStates.push_back(GetLeftButtonState());
    }
    // With no up pass between the presses the state stays 3 instead of going back to 1, yet the
    // count to held starts over and ends on the fifth pass.
    EXPECT_EQ(aStates, (std::vector<s32>{3, 3, 3, 3, 2, 2}));
    MouseReport report;
    ASSERT_EQ(GetButtonReport(&report, 0), 1);
    // The second press keeps the first one's press position, while the cursor position is current.
    EXPECT_EQ(report.iPressX, 10);
    EXPECT_EQ(report.iPressY, 20);
    EXPECT_EQ(report.iCursorX, 300);
    Release(0);
    Frames(2);
    ASSERT_EQ(GetButtonReport(&report, 0), 1);
    EXPECT_EQ(report.iPressX, 0);  // cleared once the button is up
}

TEST_F(MouseTest, WheelAndDisableFlags)
{
    struct Case {
        bool bDecideOff, bWheelOff, bAllOff;
        u32 uExpected;
    };
    const Case cases[] = {
        {false, false, false, PAD_UP | PAD_DECIDE | PAD_CANCEL},
        {true, false, false, PAD_UP | PAD_CANCEL},
        {false, true, false, PAD_DECIDE | PAD_CANCEL},
        {false, false, true, 0},
    };
    for (const Case& c : cases) {
        SetMouseButtonsDisabled(c.bAllOff);
        // The all-off row must read back as both flags set, so the single setters, which would
        // write false, are left out.
        if (!c.bAllOff) {
            SetMouseDecideDisabled(c.bDecideOff);
            SetMouseWheelDisabled(c.bWheelOff);
        }
        EXPECT_EQ(IsMouseDecideDisabled(), c.bDecideOff || c.bAllOff);
        EXPECT_EQ(IsMouseWheelDisabled(), c.bWheelOff || c.bAllOff);
        Press(0);
        Press(1);
        Frame();
        Release(0);
        Release(1);
        // Wheel and releases share one pass so that one trigger word can show up, decide and
        // cancel together.
        m_input.Apply({InputEventKind::MOUSE_WHEEL, 120});
        Frame();
        EXPECT_EQ(GetButtonTrigger(), c.uExpected);
        EXPECT_EQ(GetMouseWheelCode(), MOUSE_WHEEL_FORWARD);  // the reader ignores the flags
        // Settles both buttons to up; a press right after the release would begin in state 3, not
        // 1.
        Frame();
    }
    SetMouseButtonsDisabled(false);
    // The sign decides, not the size: -1 counts as fully as 120.
    m_input.Apply({InputEventKind::MOUSE_WHEEL, -1});
    Frame();
    EXPECT_EQ(GetMouseWheelCode(), MOUSE_WHEEL_BACK);
    EXPECT_EQ(GetButtonHold(), PAD_DOWN);
    Frame();
    EXPECT_EQ(GetMouseWheelCode(), MOUSE_WHEEL_NONE);
}

TEST_F(MouseTest, NonClientClicksAreIgnoredUntilCountedDown)
{
    // A double click on the caption: the device sees the clicks as well.
    OnNonClientMouseMessage(NC_LBUTTON_DOWN);
    OnNonClientMouseMessage(NC_LBUTTON_DBLCLK);
    Press(0);
    Frame();
    EXPECT_EQ(GetMouseButtonRawState(MOUSE_BUTTON_LEFT), MOUSE_STATE_PRESSED);
    EXPECT_EQ(GetLeftButtonState(), 0);
    Release(0);
    Frame();
    EXPECT_EQ(GetMouseButtonRawState(MOUSE_BUTTON_LEFT), MOUSE_STATE_RELEASED);
    EXPECT_EQ(GetLeftButtonState(), 0);
    EXPECT_EQ(GetButtonTrigger(), 0u);
    MouseReport report;
    EXPECT_EQ(GetActiveButtonReport(&report, 0), 0);
    // Counted down to 0 by the third frame: the next press reads again.
    Frame();
    Press(0);
    Frame();
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_PRESSED);
    Release(0);
    Frame();
    EXPECT_EQ(GetButtonTrigger(), PAD_DECIDE);
    Frame();

    // A right-button message quiets only the right button; unknown messages nothing.
    OnNonClientMouseMessage(NC_RBUTTON_DOWN);
    OnNonClientMouseMessage(-1);
    OnNonClientMouseMessage(NC_MESSAGE_COUNT);
    Press(0);
    Press(1);
    Frame();
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_PRESSED);
    EXPECT_EQ(GetRightButtonState(), 0);
    // The left up message quiets the drag readers but not the button state.
    OnNonClientMouseMessage(NC_LBUTTON_UP);
    // Five more passes bring the left button to held; the message is then repeated so that it is
    // fresh for the pass with the motion.
    Frames(5);
    m_input.Apply({InputEventKind::MOUSE_MOVE, 50, 0});
    OnNonClientMouseMessage(NC_LBUTTON_UP);
    Frame();
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_HELD);
    EXPECT_EQ(GetLeftDragCode(), DRAG_NONE);
    EXPECT_EQ(GetLeftDragAmount(DRAG_AMOUNT_RIGHT), 0);
    // Without the message a motion of 50 would give 0xBF + 25 here.
    EXPECT_EQ(GetCurrentPadInput()->uRightX, STICK_REST);
}

TEST_F(MouseTest, SuppressionAfterReactivation)
{
    // The window comes back: it resumes the game, which suppresses the mouse.
    SuppressMouseInput(60);
    EXPECT_TRUE(IsMouseInputSuppressed());
    InputScript script;
    // At(10) plays in pass 11 and At(11) in pass 12, so the whole click falls inside the
    // suppressed stretch.
    script.At(10).MouseDown(0).MouseWheel(1);
    script.At(11).MouseUp(0);
    m_input.Load(script);
    for (int i = 1; i <= 59; ++i) {
        Frame();
        EXPECT_TRUE(IsMouseInputSuppressed()) << i;
        EXPECT_EQ(GetButtonHold() | GetButtonTrigger(), 0u) << i;
        EXPECT_EQ(GetLeftButtonState() | GetMouseWheelCode() | GetLeftDragCode(), 0) << i;
        MouseReport report;
        EXPECT_EQ(GetButtonReport(&report, 0), 0) << i;
        PointerRecord rec{};
        EXPECT_EQ(GetPointerRecordsDefault(0, &rec, 1, 0), 0) << i;
        if (i == 12) {
            // The machines keep running underneath.
            EXPECT_EQ(GetMouseButtonRawState(MOUSE_BUTTON_LEFT), MOUSE_STATE_RELEASED);
        }
    }
    // The count drops within the pass: 59 passes of 60 read as suppressed, the last one clears it,
    // and a count of 1 is over after one pass.
    Frame();
    EXPECT_FALSE(IsMouseInputSuppressed());

    SuppressMouseInput(-5);
    EXPECT_FALSE(IsMouseInputSuppressed());
    SuppressMouseInput(1);
    Frame();
    EXPECT_FALSE(IsMouseInputSuppressed());
}

TEST_F(MouseTest, FocusLossStopsReadsUntilReactivated)
{
    Press(0);
    Frames(5);
    ASSERT_EQ(GetLeftButtonState(), MOUSE_STATE_HELD);
    m_input.Apply({InputEventKind::FOCUS_LOST});
    Release(0);
    Frames(3);
    EXPECT_FALSE(m_input.IsMouseAcquired());
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_HELD);  // nothing changes while unacquired

    OnMouseActivate(MOUSE_ACTIVATE_ACTIVE);  // without the focus the acquire fails: reset
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_UP);
    // The passes read nothing without the focus, but the button stays down on the device for the
    // check after the focus returns.
    Press(0);
    Frames(5);
    EXPECT_EQ(GetMouseButtonRawState(MOUSE_BUTTON_LEFT), MOUSE_STATE_UP);

    m_input.Apply({InputEventKind::FOCUS_GAINED});
    OnMouseActivate(MOUSE_ACTIVATE_INACTIVE);
    EXPECT_FALSE(m_input.IsMouseAcquired());
    OnMouseActivate(MOUSE_ACTIVATE_CLICK);
    EXPECT_TRUE(m_input.IsMouseAcquired());
    Frame();
    // The button from the unfocused stretch is still down, so the first read takes it as a new
    // press, not as an old hold.
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_PRESSED);

    // Activated while still acquired: the machines start again from up.
    OnMouseActivate(MOUSE_ACTIVATE_ACTIVE);
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_UP);
}

TEST_F(MouseTest, LostInputIsReacquiredAndReset)
{
    Press(0);
    Frames(5);
    InputScript script;
    // The pass that meets the loss acquires again and resets the machines to up. The button is
    // still down on the device, so the following pass counts a fresh press.
    script.At(0).MouseInputLost();
    script.At(1).MouseMove(30, 0);
    m_input.Load(script);
    Frame();  // the read reports the loss
    EXPECT_TRUE(m_input.IsMouseAcquired());
    EXPECT_EQ(GetMouseButtonRawState(MOUSE_BUTTON_LEFT), MOUSE_STATE_UP);
    EXPECT_EQ(GetLeftDragCode(), DRAG_NONE);
    Frame();
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_PRESSED);
    MouseReport report;
    ASSERT_EQ(GetButtonReport(&report, 0), 1);
    EXPECT_EQ(report.iMotionX, 30);

    // Any other failure changes nothing, not even last frame's wheel.
    m_input.Apply({InputEventKind::MOUSE_WHEEL, 3});
    Frame();
    script = InputScript();
    // The release reaches the device in the pass whose read fails; the next good read finds the
    // button up and reports it one pass late.
    script.At(0).MouseReadFails().MouseUp(0);
    m_input.Load(script);
    Frame();
    EXPECT_EQ(GetMouseWheelCode(), MOUSE_WHEEL_FORWARD);
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_PRESSED);
    Frame();
    EXPECT_EQ(GetLeftButtonState(), MOUSE_STATE_RELEASED);
}

TEST_F(MouseTest, NoMouseDeviceReportsResetState)
{
    TermMouse();
    // Has to come between TermMouse() and InitMouse(), since SetUp() has already created a working
    // mouse.
    m_input.FailNextMouseCreate();
    InitMouse();
    Press(0);
    m_input.Apply({InputEventKind::MOUSE_WHEEL, 1});
    Frames(3);
    EXPECT_EQ(GetMouseButtonRawState(MOUSE_BUTTON_LEFT), 0);
    EXPECT_EQ(GetMouseWheelCode(), 0);
    OnMouseActivate(MOUSE_ACTIVATE_ACTIVE);
    // The cursor still comes from the window.
    SetCursorPosition(480, 272);
    Frame();
    CursorPoint pt;
    // The space has the default desktop's size, 960 by 544, so the cursor's 480 comes through
    // unscaled.
    PointerSpace space{960.0f, 544.0f, 1.0f, 0};
    ASSERT_EQ(GetCursorInSpace(&pt, 1, space), 1);
    EXPECT_EQ(pt.fX, 480.0f);
    EXPECT_EQ(pt.fZ, 1.0f);
}

TEST_F(MouseTest, ReportsAndActiveReports)
{
    MouseReport report;
    EXPECT_EQ(GetActiveButtonReport(&report, 0), 0);
    // Reports cover buttons 0 and 1; index 2 is refused although the middle button has a state of
    // its own.
    EXPECT_EQ(GetButtonReport(&report, 2), 0);
    EXPECT_EQ(GetButtonReport(nullptr, 0), 0);
    SetCursorPosition(40, 50);
    Press(0);
    m_input.Apply({InputEventKind::MOUSE_MOVE, 3, -4});
    Frame();
    ASSERT_EQ(GetActiveButtonReport(&report, 0), 1);
    // Motion of 3 and -4 is below the drag threshold, and the button is not held yet, but the
    // report carries it all the same.
    EXPECT_EQ(report.iMotionX, 3);
    EXPECT_EQ(report.iMotionY, -4);
    EXPECT_EQ(report.iCursorX, 40);
    EXPECT_EQ(report.iPressY, 50);
    EXPECT_EQ(GetActiveButtonReport(&report, 1), 0);
    EXPECT_EQ(GetActiveButtonReport(&report, 7), 0);
}
