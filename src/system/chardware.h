// The display survey and the device reset.
//
// SurveyAdapterModes runs first thing at start-up, before any window: of
// adapter 0's display modes in the desktop's format it keeps the widest, the
// higher refresh rate between equal widths, the first listed between equal
// ones. Window mode 1 (exclusive full screen) uses the kept mode.
//
// ResetDevice runs on the main thread between task frames (the
// display-change machine): it switches the device to the request's size and
// mode, releasing and re-creating every device object around the reset.
#pragma once

#include "system/app_state.h"
#include "base/types.h"

// 0, or -1 when the graphics system cannot be made or adapter 0's mode
// cannot be read (the 640 x 480 at 60 Hz defaults then stay).
s32 SurveyAdapterModes();
s32 GetAdapterModeWidth();
s32 GetAdapterModeHeight();
s32 GetAdapterModeRefresh();

// Exclusive full screen = mode 1, back-buffer size = the request's; the
// renderer's recoverable objects, the off-screen targets and the device
// buffers are released; the device is reset (a failure posts the quit
// message and returns -1, the program then ends); buffers, targets and the
// renderer's objects are made again and the render states reset. 0 when done.
s32 ResetDevice(const DisplayMode& rRequest);
// True once the device reports that it can be reset after a loss.
bool IsDeviceReadyForReset();
// The device is lost as another program taking the card loses it (the road's
// device line): presenting fails from the next frame on, and the device can
// be reset after iLostPolls more polls. Nothing without a device.
void LoseDeviceForRoad(int iLostPolls);
// The card runs out of video memory (the road's device full line): the next
// present fails with that error. Nothing without a device.
void FillDeviceForRoad();
