// The mouse, read once a frame into small state machines: for the left,
// right and middle buttons a state (up, pressed, held, released) with a count
// of frames held, a wheel code, and for left and right drags a direction code.
// Clicks in the window's frame (non-client clicks) and the frames after the
// window comes back (suppression) are filtered out of the readers.
//
// The window code calls OnMouseActivate, OnNonClientMouseMessage and
// SetCursorPosition from its message handling, and SuppressMouseInput when
// the game is resumed. The frame code runs LatchCursorPosition, ReadMouse,
// CountDownMouseSuppression and CountDownNonClientClicks in that order once a
// frame (SampleInput in pad_input.h does it). Main thread only.
#pragma once

#include "base/types.h"

enum MouseButtonState : s32 {
    MOUSE_STATE_UP = 0,
    MOUSE_STATE_PRESSED = 1,   // the first frames of a press
    MOUSE_STATE_HELD = 2,      // held 5 frames or more; drags are measured here
    MOUSE_STATE_RELEASED = 3,  // the frame after a press ended: a click
};

enum MouseDragCode : s32 {
    DRAG_NONE = 0,
    DRAG_UP = 1,
    DRAG_DOWN = 2,
    DRAG_LEFT = 3,
    DRAG_RIGHT = 4,
    DRAG_UP_LEFT = 5,
    DRAG_UP_RIGHT = 6,
    DRAG_DOWN_LEFT = 7,
    DRAG_DOWN_RIGHT = 8,
    DRAG_ENDED = 9,  // a drag ended this frame
};

enum MouseDragDirection : s32 {
    DRAG_AMOUNT_UP = 0,
    DRAG_AMOUNT_DOWN = 1,
    DRAG_AMOUNT_LEFT = 2,
    DRAG_AMOUNT_RIGHT = 3,
};

constexpr s32 MOUSE_WHEEL_NONE = 0;
constexpr s32 MOUSE_WHEEL_FORWARD = 4;
constexpr s32 MOUSE_WHEEL_BACK = 5;

// Activation states given to OnMouseActivate.
constexpr s32 MOUSE_ACTIVATE_INACTIVE = 0;
constexpr s32 MOUSE_ACTIVATE_ACTIVE = 1;
constexpr s32 MOUSE_ACTIVATE_CLICK = 2;

// The nine non-client button messages, in counter order.
enum NonClientMouseMessage : s32 {
    NC_LBUTTON_DOWN = 0,
    NC_LBUTTON_UP = 1,
    NC_LBUTTON_DBLCLK = 2,
    NC_RBUTTON_DOWN = 3,
    NC_RBUTTON_UP = 4,
    NC_RBUTTON_DBLCLK = 5,
    NC_MBUTTON_DOWN = 6,
    NC_MBUTTON_UP = 7,
    NC_MBUTTON_DBLCLK = 8,
    NC_MESSAGE_COUNT = 9,
};

constexpr s32 MOUSE_BUTTON_LEFT = 0;
constexpr s32 MOUSE_BUTTON_RIGHT = 1;
constexpr s32 MOUSE_BUTTON_MIDDLE = 2;

// A button's report: this frame's motion, the cursor, and the press position.
struct MouseReport {
    s32 iMotionX = 0;
    s32 iMotionY = 0;
    s32 iCursorX = 0;
    s32 iCursorY = 0;
    s32 iPressX = 0;
    s32 iPressY = 0;
};

// Life cycle. InitMouse goes on without a device when it cannot be created;
// then ReadMouse does nothing and the readers report a reset mouse.
void InitMouse();
void TermMouse();
void ResetMouseState();

// From the window.
void OnMouseActivate(s32 iState);
void OnNonClientMouseMessage(s32 iMessage);  // NonClientMouseMessage; others are ignored
void SetCursorPosition(s32 iX, s32 iY);
void SuppressMouseInput(s32 iFrames);

// Once a frame, in this order.
void LatchCursorPosition();
void ReadMouse();
void CountDownMouseSuppression();
void CountDownNonClientClicks();

bool IsMouseInputSuppressed();
bool IsMouseReady();

// Readers; each gives 0 while mouse input is suppressed.
s32 GetLeftButtonState();    // also 0 while a left non-client click is counted, and for the release ending a drag
s32 GetRightButtonState();   // likewise for the right button
s32 GetMiddleButtonState();  // also 0 while a middle non-client click is counted
s32 GetMouseWheelCode();
s32 GetLeftDragCode();                 // also 0 while a left non-client message is counted
s32 GetLeftDragAmount(s32 iDirection); // MouseDragDirection; 0 for any other
// Button 0 left or 1 right: 1 after copying the report, 0 (nothing copied) otherwise.
int GetButtonReport(MouseReport* pOut, s32 iButton);
// As GetButtonReport, but only while the button is pressed, held, released or dragged.
int GetActiveButtonReport(MouseReport* pOut, s32 iButton);

// Unfiltered state of button 0 left, 1 right or 2 middle (0 for any other).
s32 GetMouseButtonRawState(s32 iButton);
// The cursor latched for this frame, in window client pixels.
void GetLatchedCursor(s32* pX, s32* pY);

// Disable flags, read when the button word is built.
void SetMouseDecideDisabled(bool bDisabled);
bool IsMouseDecideDisabled();
bool IsMouseCancelDisabled();
void SetMouseWheelDisabled(bool bDisabled);
bool IsMouseWheelDisabled();
// Decide, cancel and wheel together.
void SetMouseButtonsDisabled(bool bDisabled);
