// Mouse state machines (see mouse_input.h).
#include "system/mouse_input.h"

#include <climits>

#include "platform/input.h"

namespace {

// A press of this many frames or more is held; drags count only then.
constexpr s32 kHeldFrames = 5;
// Motion beyond this many units a frame is a drag.
constexpr s32 kDragThreshold = 5;
// Frames a non-client click keeps the button quiet.
constexpr s32 kNonClientFrames = 3;
constexpr u32 kMouseBufferEvents = 16;

// iCount is the number of frames in a row the button was down; StepButton sets it back to 0 on a
// frame with the button up.
struct ButtonMachine {
    s32 iState = MOUSE_STATE_UP;
    s32 iCount = 0;
};

// All state of the module. ReadMouse writes the button, wheel and drag results once a frame, and
// the readers apply suppression and the non-client counters when they are called, so the stored
// values stay unfiltered.
struct MouseData {
    plat::MouseDevice* pDevice = nullptr;
    bool bReady = false;
    plat::MouseState last;
    ButtonMachine aButtons[3];  // left, right, middle
    // Left and right only; the middle button has neither a press position nor a report.
    s32 aPressX[2] = {};
    s32 aPressY[2] = {};
    MouseReport aReports[2];
    s32 iWheelCode = MOUSE_WHEEL_NONE;
    s32 iLeftDragCode = DRAG_NONE;
    s32 aLeftDragAmount[4] = {};
    bool bLeftDragged = false;
    s32 iRightDragCode = DRAG_NONE;
    bool bRightDragged = false;
    s32 iCursorX = 0;
    s32 iCursorY = 0;
    s32 iLatchedX = 0;
    s32 iLatchedY = 0;
    s32 iSuppressCount = 0;
    bool bSuppressed = false;
    s32 aNonClient[NC_MESSAGE_COUNT] = {};
    bool bDecideDisabled = false;
    bool bCancelDisabled = false;
    bool bWheelDisabled = false;
};

constinit MouseData g_mouse;

bool IsDown(u8 uByte)
{
    return (uByte & plat::KEY_DOWN_BIT) != 0;
}

s32 Magnitude(s32 iValue)
{
    // -INT_MIN overflows a signed int, so that one value is clamped.
    return iValue == INT_MIN ? INT_MAX : (iValue < 0 ? -iValue : iValue);
}

// Any of the button's three non-client counters (first = its down counter).
bool NonClientActive(s32 iFirst)
{
    // Relies on the order of NonClientMouseMessage: each button's down, up and double-click
    // counters lie next to each other.
    const s32* p = g_mouse.aNonClient + iFirst;
    return p[0] > 0 || p[1] > 0 || p[2] > 0;
}

// Its down or double-click counter.
bool NonClientClick(s32 iFirst)
{
    return g_mouse.aNonClient[iFirst] > 0 || g_mouse.aNonClient[iFirst + 2] > 0;
}

// From up, frames 1 to 4 of a press give PRESSED and frame 5 gives HELD, since iCount is then 5.
// The first frame up after either gives RELEASED, the next one UP.
void StepButton(s32 iButton, bool bDown)
{
    ButtonMachine& rMachine = g_mouse.aButtons[iButton];
    const s32 iBefore = rMachine.iState;
    if (bDown) {
        // Stops at INT_MAX, as a signed overflow would be undefined.
        if (rMachine.iCount < INT_MAX) {
            ++rMachine.iCount;
        }
        if (rMachine.iState == MOUSE_STATE_UP) {
            rMachine.iState = MOUSE_STATE_PRESSED;
        } else if (rMachine.iCount >= kHeldFrames) {
            rMachine.iState = MOUSE_STATE_HELD;
        }
    } else {
        const bool bWasPressed = rMachine.iState == MOUSE_STATE_PRESSED || rMachine.iState == MOUSE_STATE_HELD;
        rMachine.iState = bWasPressed ? MOUSE_STATE_RELEASED : MOUSE_STATE_UP;
        rMachine.iCount = 0;
    }
    // The press and report arrays have two entries, so the middle button must leave before they
    // are indexed.
    if (iButton > MOUSE_BUTTON_RIGHT) {
        return;
    }
    // The position is taken once, when the press starts, and survives holding and the RELEASED
    // frame, so a click's report still tells where it began. It returns to 0 with UP.
    if (iBefore == MOUSE_STATE_UP && rMachine.iState == MOUSE_STATE_PRESSED) {
        g_mouse.aPressX[iButton] = g_mouse.iCursorX;
        g_mouse.aPressY[iButton] = g_mouse.iCursorY;
    } else if (rMachine.iState == MOUSE_STATE_UP) {
        g_mouse.aPressX[iButton] = 0;
        g_mouse.aPressY[iButton] = 0;
    }
    g_mouse.aReports[iButton].iPressX = g_mouse.aPressX[iButton];
    g_mouse.aReports[iButton].iPressY = g_mouse.aPressY[iButton];
}

// The drag code of a held button from this frame's motion; fills the four
// amounts when given.
s32 StepDrag(s32 iState, bool& rDragged, s32* pAmounts)
{
    // Clearing rDragged here makes DRAG_ENDED last a single frame, and a hold that never moved far
    // enough ends with DRAG_NONE.
    if (iState != MOUSE_STATE_HELD) {
        const s32 iEnd = rDragged ? DRAG_ENDED : DRAG_NONE;
        rDragged = false;
        return iEnd;
    }
    const s32 iX = g_mouse.last.iX;
    const s32 iY = g_mouse.last.iY;
    // Negative y is up. The comparisons are strict: a motion of 5 is no drag, 6 is.
    const bool bUp = iY < -kDragThreshold;
    const bool bDown = iY > kDragThreshold;
    const bool bLeft = iX < -kDragThreshold;
    const bool bRight = iX > kDragThreshold;
    // A diagonal fills two amounts. Motion (-8, 3) gives left 8 and 0 for the rest, because 3 is
    // within the threshold.
    if (pAmounts) {
        pAmounts[DRAG_AMOUNT_UP] = bUp ? Magnitude(iY) : 0;
        pAmounts[DRAG_AMOUNT_DOWN] = bDown ? Magnitude(iY) : 0;
        pAmounts[DRAG_AMOUNT_LEFT] = bLeft ? Magnitude(iX) : 0;
        pAmounts[DRAG_AMOUNT_RIGHT] = bRight ? Magnitude(iX) : 0;
    }
    // A pause in the motion leaves rDragged set, so letting go later still reports DRAG_ENDED.
    if (!(bUp || bDown || bLeft || bRight)) {
        return DRAG_NONE;
    }
    rDragged = true;
    // Diagonals are tested first; a single-direction test before them would hide them.
    if (bUp && bLeft) return DRAG_UP_LEFT;
    if (bUp && bRight) return DRAG_UP_RIGHT;
    if (bDown && bLeft) return DRAG_DOWN_LEFT;
    if (bDown && bRight) return DRAG_DOWN_RIGHT;
    if (bUp) return DRAG_UP;
    if (bDown) return DRAG_DOWN;
    if (bLeft) return DRAG_LEFT;
    return DRAG_RIGHT;
}

}  // namespace

// Drops presses and drags without reporting a release or DRAG_ENDED. A button still down at the
// next read counts as a new press. Cursor, reports, suppression and non-client counters are kept.
void ResetMouseState()
{
    g_mouse.iWheelCode = MOUSE_WHEEL_NONE;
    for (ButtonMachine& rMachine : g_mouse.aButtons) {
        rMachine = ButtonMachine{};
    }
    g_mouse.bLeftDragged = false;
    g_mouse.bRightDragged = false;
    g_mouse.iLeftDragCode = DRAG_NONE;
    g_mouse.iRightDragCode = DRAG_NONE;
    for (s32& rAmount : g_mouse.aLeftDragAmount) {
        rAmount = 0;
    }
}

void InitMouse()
{
    plat::Input* pInput = plat::GetInput();
    // A repeated call gives back the earlier device before its pointer is overwritten.
    if (g_mouse.pDevice) {
        TermMouse();
    }
    g_mouse.pDevice = pInput->CreateMouse();
    if (g_mouse.pDevice) {
        g_mouse.pDevice->SetCooperation(plat::COOP_NONEXCLUSIVE | plat::COOP_FOREGROUND);
        g_mouse.pDevice->SetBufferSize(kMouseBufferEvents);
        g_mouse.pDevice->Acquire();
    }
    ResetMouseState();
    g_mouse.iSuppressCount = 0;
    g_mouse.bSuppressed = false;
    g_mouse.aReports[0] = MouseReport{};
    g_mouse.aReports[1] = MouseReport{};
    g_mouse.iCursorX = 0;
    g_mouse.iCursorY = 0;
    g_mouse.iLatchedX = 0;
    g_mouse.iLatchedY = 0;
    // Set even when no device was created, so IsMouseReady does not tell whether one exists.
    g_mouse.bReady = true;
}

void TermMouse()
{
    if (!g_mouse.pDevice) {
        return;
    }
    g_mouse.pDevice->Unacquire();
    plat::GetInput()->ReleaseMouse(g_mouse.pDevice);
    // ReadMouse, OnMouseActivate and a second TermMouse test this pointer and return early when it
    // is null.
    g_mouse.pDevice = nullptr;
}

void OnMouseActivate(s32 iState)
{
    if ((iState != MOUSE_ACTIVATE_ACTIVE && iState != MOUSE_ACTIVATE_CLICK) || !g_mouse.pDevice) {
        return;
    }
    // Without the device no release would be seen, so a press from before must not linger.
    if (g_mouse.pDevice->Acquire() != plat::InputResult::OK) {
        ResetMouseState();
    }
}

void OnNonClientMouseMessage(s32 iMessage)
{
    if (iMessage < 0 || iMessage >= NC_MESSAGE_COUNT) {
        return;
    }
    // Each message restarts its own counter, which then runs 2, 1, 0 over three calls of
    // CountDownNonClientClicks.
    g_mouse.aNonClient[iMessage] = kNonClientFrames;
}

void CountDownNonClientClicks()
{
    for (s32& rCount : g_mouse.aNonClient) {
        if (rCount > 0) {
            --rCount;
        }
    }
}

void SetCursorPosition(s32 iX, s32 iY)
{
    g_mouse.iCursorX = iX;
    g_mouse.iCursorY = iY;
}

// Later SetCursorPosition calls do not change what GetLatchedCursor returns until the next latch.
void LatchCursorPosition()
{
    g_mouse.iLatchedX = g_mouse.iCursorX;
    g_mouse.iLatchedY = g_mouse.iCursorY;
}

void GetLatchedCursor(s32* pX, s32* pY)
{
    if (pX) {
        *pX = g_mouse.iLatchedX;
    }
    if (pY) {
        *pY = g_mouse.iLatchedY;
    }
}

void SuppressMouseInput(s32 iFrames)
{
    // Replaces the remaining count instead of adding to it; zero or a negative number ends
    // suppression at once.
    g_mouse.iSuppressCount = iFrames < 0 ? 0 : iFrames;
    g_mouse.bSuppressed = iFrames > 0;
}

void CountDownMouseSuppression()
{
    // The flag falls on the step from 1 to 0: after SuppressMouseInput(2) the first call leaves 1
    // and input stays suppressed, the second frees it.
    if (g_mouse.iSuppressCount > 0 && --g_mouse.iSuppressCount == 0) {
        g_mouse.bSuppressed = false;
    }
}

bool IsMouseInputSuppressed()
{
    return g_mouse.bSuppressed;
}

bool IsMouseReady()
{
    return g_mouse.bReady;
}

void ReadMouse()
{
    if (!g_mouse.pDevice) {
        return;
    }
    plat::MouseState state;
    const plat::InputResult eResult = g_mouse.pDevice->GetState(state);
    // Acquires again for the next frame and resets, since button changes during the loss went
    // unseen.
    if (eResult == plat::InputResult::INPUT_LOST) {
        g_mouse.pDevice->Acquire();
        ResetMouseState();
        return;
    }
    // On other failures the machines, codes and reports keep the values of the last successful
    // read.
    if (!plat::Succeeded(eResult)) {
        return;
    }
    // Must come before the StepDrag calls, which take the motion from here.
    g_mouse.last = state;
    for (MouseReport& rReport : g_mouse.aReports) {
        rReport.iMotionX = state.iX;
        rReport.iMotionY = state.iY;
        rReport.iCursorX = g_mouse.iCursorX;
        rReport.iCursorY = g_mouse.iCursorY;
    }
    // Buttons step before the drags, which need this frame's states: a button that becomes HELD
    // now can drag in the same frame.
    StepButton(MOUSE_BUTTON_MIDDLE, IsDown(state.aButtons[MOUSE_BUTTON_MIDDLE]));
    StepButton(MOUSE_BUTTON_LEFT, IsDown(state.aButtons[MOUSE_BUTTON_LEFT]));
    StepButton(MOUSE_BUTTON_RIGHT, IsDown(state.aButtons[MOUSE_BUTTON_RIGHT]));

    // Only the sign of the wheel motion is kept, not its distance.
    g_mouse.iWheelCode = state.iWheel > 0 ? MOUSE_WHEEL_FORWARD : (state.iWheel < 0 ? MOUSE_WHEEL_BACK : MOUSE_WHEEL_NONE);

    // StepDrag writes amounts only while the button is held, so old ones would otherwise remain
    // after the release.
    for (s32& rAmount : g_mouse.aLeftDragAmount) {
        rAmount = 0;
    }
    g_mouse.iLeftDragCode =
        StepDrag(g_mouse.aButtons[MOUSE_BUTTON_LEFT].iState, g_mouse.bLeftDragged, g_mouse.aLeftDragAmount);
    g_mouse.iRightDragCode = StepDrag(g_mouse.aButtons[MOUSE_BUTTON_RIGHT].iState, g_mouse.bRightDragged, nullptr);
}

s32 GetMouseButtonRawState(s32 iButton)
{
    if (iButton < MOUSE_BUTTON_LEFT || iButton > MOUSE_BUTTON_MIDDLE) {
        return MOUSE_STATE_UP;
    }
    return g_mouse.aButtons[iButton].iState;
}

s32 GetLeftButtonState()
{
    // Only the down and double-click counters silence the state; the drag readers also heed the up
    // counter.
    if (g_mouse.bSuppressed || NonClientClick(NC_LBUTTON_DOWN)) {
        return 0;
    }
    const s32 iState = g_mouse.aButtons[MOUSE_BUTTON_LEFT].iState;
    // Hides the release after a drag so that callers don't take it for a click; GetLeftDragCode
    // still gives DRAG_ENDED.
    return (iState == MOUSE_STATE_RELEASED && g_mouse.iLeftDragCode == DRAG_ENDED) ? 0 : iState;
}

s32 GetRightButtonState()
{
    if (g_mouse.bSuppressed || NonClientClick(NC_RBUTTON_DOWN)) {
        return 0;
    }
    const s32 iState = g_mouse.aButtons[MOUSE_BUTTON_RIGHT].iState;
    return (iState == MOUSE_STATE_RELEASED && g_mouse.iRightDragCode == DRAG_ENDED) ? 0 : iState;
}

s32 GetMiddleButtonState()
{
    if (g_mouse.bSuppressed || NonClientClick(NC_MBUTTON_DOWN)) {
        return 0;
    }
    // No drag is tracked for this button, so its release always passes as a click.
    return g_mouse.aButtons[MOUSE_BUTTON_MIDDLE].iState;
}

s32 GetMouseWheelCode()
{
    return g_mouse.bSuppressed ? MOUSE_WHEEL_NONE : g_mouse.iWheelCode;
}

s32 GetLeftDragCode()
{
    if (g_mouse.bSuppressed || NonClientActive(NC_LBUTTON_DOWN)) {
        return DRAG_NONE;
    }
    return g_mouse.iLeftDragCode;
}

s32 GetLeftDragAmount(s32 iDirection)
{
    if (g_mouse.bSuppressed || NonClientActive(NC_LBUTTON_DOWN) || iDirection < DRAG_AMOUNT_UP ||
        iDirection > DRAG_AMOUNT_RIGHT) {
        return 0;
    }
    return g_mouse.aLeftDragAmount[iDirection];
}

int GetButtonReport(MouseReport* pOut, s32 iButton)
{
    // Non-client counters are not looked at here; GetActiveButtonReport applies them.
    if (g_mouse.bSuppressed || !pOut || iButton < MOUSE_BUTTON_LEFT || iButton > MOUSE_BUTTON_RIGHT) {
        return 0;
    }
    *pOut = g_mouse.aReports[iButton];
    return 1;
}

int GetActiveButtonReport(MouseReport* pOut, s32 iButton)
{
    if (g_mouse.bSuppressed || !pOut) {
        return 0;
    }
    bool bActive = false;
    if (iButton == MOUSE_BUTTON_LEFT) {
        // DRAG_ENDED counts as active, so the frame that ends a drag still yields a report
        // although GetLeftButtonState gives 0.
        bActive = !NonClientActive(NC_LBUTTON_DOWN) &&
                  (g_mouse.iLeftDragCode != DRAG_NONE || GetLeftButtonState() != 0);
    } else if (iButton == MOUSE_BUTTON_RIGHT) {
        bActive = (g_mouse.iRightDragCode != DRAG_NONE && !NonClientActive(NC_RBUTTON_DOWN)) ||
                  GetRightButtonState() != 0;
    }
    // Any index other than left or right also ends here, before it could reach aReports.
    if (!bActive) {
        return 0;
    }
    *pOut = g_mouse.aReports[iButton];
    return 1;
}

void SetMouseDecideDisabled(bool bDisabled)
{
    g_mouse.bDecideDisabled = bDisabled;
}

bool IsMouseDecideDisabled()
{
    return g_mouse.bDecideDisabled;
}

bool IsMouseCancelDisabled()
{
    return g_mouse.bCancelDisabled;
}

void SetMouseWheelDisabled(bool bDisabled)
{
    g_mouse.bWheelDisabled = bDisabled;
}

bool IsMouseWheelDisabled()
{
    return g_mouse.bWheelDisabled;
}

// Overwrites what the single setters stored: passing false enables all three again, even one that
// was disabled on its own.
void SetMouseButtonsDisabled(bool bDisabled)
{
    g_mouse.bDecideDisabled = bDisabled;
    g_mouse.bCancelDisabled = bDisabled;
    g_mouse.bWheelDisabled = bDisabled;
}
