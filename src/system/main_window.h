// The program's one window: created from a small description, restyled when
// the display mode changes, its messages pumped once a pass of the frame
// loop and turned into the quit request, the pause and mouse notices.
//
// Window modes: 0 a window with a caption, system menu and minimise box;
// 1 (exclusive full screen) and 2 (borderless) a visible popup, with the
// letterbox flag set when the primary screen's height / width is not
// exactly 0.5625. The window is centred on the primary screen (never placed
// left of or above it) and is never destroyed by the program: closing it
// only asks to quit. Main thread only.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "system/app_state.h"
#include "base/types.h"

constexpr s32 APP_ICON_RESOURCE = 101;
constexpr const char* QUIT_CONFIRM_TEXT = "End the game? If you did not save\nyour game progress will be lost.";

struct WindowDesc {
    plat::WindowProc pfnProc = nullptr;  // null: the system's default handling
    s32 iWidth = 1280;                   // client size
    s32 iHeight = 720;
    const char* pszTitle = "AppName";    // class name and caption
    s32 iWindowMode = 0;
    s32 iIconResource = 0;               // 0: no icon of our own
    plat::InstanceHandle hInstance = nullptr;
};

// Registers the class, reads the primary screen's size and creates the
// window centred; false when registration or creation fails.
bool CreateMainWindow(const WindowDesc& rDesc);
// New style, size and centred position for a window mode; mode 0 goes below
// topmost windows, modes 1 and 2 become topmost, other modes do not move.
void RestyleMainWindow(s32 iWidth, s32 iHeight, s32 iMode);
// The style of a window mode (0 for modes outside 0..2, the flag then left
// as it was); sets the letterbox flag for modes 0..2.
u32 GetWindowStyle(s32 iMode);
bool IsLetterboxed();
// The primary screen's size read when the window was created.
s32 GetDesktopWidth();
s32 GetDesktopHeight();
plat::WindowHandle GetMainWindow();
bool IsMainWindowMinimized();
// The cursor of the window class (set by the frame loop every pass).
void SetClassCursor();

// The window procedure and the message pump. PumpMessages takes the input
// system's events, then every queued message (stopping at the quit message,
// which sets the quit request), then lets the game platform run its
// callbacks.
std::intptr_t WndProc(plat::WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam);
void PumpMessages();

// The window-message hook sees every message before WndProc handles it.
// Replaced only when it differs; null removes it.
void SetMessageHook(MessageHook pfnHook);
void CallMessageHook(plat::WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam);
// The mouse-move hook gets the client position of every mouse move.
typedef void (*MouseMoveHook)(s32 iX, s32 iY);
void SetMouseMoveHook(MouseMoveHook pfnHook);

// Closing the window (forced) sets the quit request at once. Otherwise the
// player is asked first: in the in-game notice window when it is loaded, or
// in a yes/no box owned by the window whose "yes" sets the exit flag (and
// switches the draw pass off) directly. Nothing happens while a quit request
// is set already or while the notice window is open.
void RequestQuit(bool bForced);
bool IsNoticeWindowOpen();
