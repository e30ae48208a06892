// The display-change machine and the present switch.
//
// A change of size or window mode (asked for by the configuration screens),
// a lost device and a device error all go through one machine of four
// steps, stepped once a pass on the main thread:
//   0: a pending request switches the task draw pass off -> 1;
//   1: a request that waits for the device (a lost device) waits until the
//      device can be reset; then the game pauses -> 2;
//   2: effects and portraits let go of their device objects, the window is
//      restyled, the device reset, effects and portraits re-made, the
//      display-change callback called -> 3;
//   3: draw pass on, pause lifted -> 0.
// While the step is not 0 the frame loop neither begins, composes nor
// presents a frame.
#pragma once

#include "system/app_state.h"
#include "base/types.h"

// Refused (false) while a change is pending or running. Window mode 1 takes
// the surveyed adapter mode's size and refresh rate, mode 2 the primary
// screen's size at refresh 0; the request's mode becomes the current
// display mode.
bool RequestDisplayChange(const DisplayMode& rRequest);
bool IsDisplayChanging();
s32 GetDisplayChangeStep();
// Once a pass after presenting, only at step 0, in order of precedence:
// a lost device (iPresentResult -1) asks for the current size and mode,
// waiting for the device; device error bit 0 asks for the current size and
// mode and arms the error box; an error box waiting for a window asks for a
// 640 x 360 window.
void QueueDisplayChange(s32 iPresentResult);
void StepDisplayChange();
// The 16-byte context is copied by value; a null context clears it.
void SetDisplayChangeCallback(DisplayChangeCallback pfnCallback, const void* pContext);

// Present on or off from the end of the pass in which it is asked for (the
// movie player draws into the window itself).
void RequestPresentSwitch(bool bOn);
void ApplyPresentSwitch();
