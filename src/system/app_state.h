// The program's own state: the exit flag and quit request, pause and
// display-change bookkeeping, the data and downloadable-content paths, the
// start-up size and window mode, and small path and text helpers.
//
// One AppState block, cleared by ReadSettings before anything else runs and
// then written on the main thread only (the window procedure, the frame
// loop, the display-change machine); task code on "MainThread" reads the
// exit flag while the main thread waits for the task frame.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "system/format_text.h"
#include "base/types.h"

namespace plat {
struct Window;
}

constexpr s32 APP_PATH_SIZE = 256;
constexpr s32 APP_CONTEXT_SIZE = 16;
constexpr s32 SCREEN_SIZE_COUNT = 10;
constexpr s32 SCREEN_SIZE_DEFAULT = 5;  // 1280 x 720
constexpr const char* APP_SETTINGS_FILE = "./ApplicationConfig.ini";
constexpr const char* APP_TITLE = "Orvalquent";

// A display-change request.
struct DisplayMode {
    s32 iWidth;
    s32 iHeight;
    s32 aiReserved[2];
    s32 iRefreshRate;  // Hz; 0 for any
    s32 iWindowMode;   // 0 window, 1 exclusive full screen, 2 borderless
    u8 bWaitForReset;  // start only once the device reports that it can be reset

    // All 0, then the back-buffer size and the surveyed refresh rate.
    void InitFromCurrent();
    void SetSize(s32 iW, s32 iH)
    {
        iWidth = iW;
        iHeight = iH;
    }
    void SetWaitForReset(bool bWait) { bWaitForReset = bWait ? 1 : 0; }
};

typedef void (*PauseCallback)(u8 bPaused, void* pContext);
typedef void (*DisplayChangeCallback)(void* pContext);
typedef void (*MessageHook)(plat::Window* hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam);

struct AppState {
    u8 bExit;
    u8 bPaused;
    u8 bPrevPaused;
    s32 iDelayedPauseStep;  // 0 none, 1, 2
    u8 bDisplayChangePending;
    u8 bPresentSwitchRequested;
    u8 bPresentSwitchValue;
    s32 iDisplayChangeStep;  // 0..3
    DisplayMode pendingMode;
    char szDataPath[APP_PATH_SIZE];
    char szDlcPath[APP_PATH_SIZE];
    PauseCallback pfnPause1;
    PauseCallback pfnPause2;
    u8 abPauseContext[APP_CONTEXT_SIZE];
    DisplayChangeCallback pfnDisplayChange;
    u8 abDisplayChangeContext[APP_CONTEXT_SIZE];
    MessageHook pfnMessageHook;
};

AppState& GetAppState();

// Clears AppState, reads section "database", key "path" of
// "./ApplicationConfig.ini" (at most 255 characters, default "." also for
// an empty value) as the data path and sets the content path to it followed
// by "/dlc/" (cut to 255 characters when it does not fit).
void ReadSettings();
// True when the data path read by ReadSettings can be used: it fitted, it
// leaves room in a file-list entry of uEntryBytes (terminator included) for
// "/" and a name, and it is a folder. Otherwise false with one line for the
// player that names the folder and what to do.
bool CheckDataPath(size_t uEntryBytes, char* pszProblem, size_t uSize);
const char* GetDataPath();
const char* GetDlcPath();

// first + "/" + second into pszDest of uSize bytes, cut to fit and always
// terminated (nothing is written for a null destination or a size of 0).
// Null parts are taken as "". Returns pszDest.
char* JoinPath(char* pszDest, size_t uSize, const char* pszFirst, const char* pszSecond);
// Data path + "/" + name in one shared 256-byte buffer that every call
// overwrites.
const char* MakeDataPath(const char* pszName);

// Formats into a 64-byte destination, at most iMaxCount characters (never
// more than 63), cutting longer output. Returns the characters kept, or -1.
s32 FormatText64(char* pszDest, s32 iMaxCount, const char* pszFormat, ...) ORV_PRINTF_FORMAT(3, 4);

// The play-mode byte: the scene that is entered sets its mode's value (the
// title 2, the world map 5; entry n of the table is n), leaving it sets the
// byte back to 1. A mode outside 0..7 leaves the byte as it is.
constexpr s32 PLAY_MODE_COUNT = 8;
void SetPlayModeFlag(s32 iMode, bool bEntering);
u8 GetPlayModeFlag();

// The quit request (outside AppState) and the exit flag. The frame loop
// turns a quit request into the exit flag at the top of its next pass.
bool IsQuitRequested();
void SetQuitRequest();
void ClearQuitRequest();
bool IsExitRequested();
void SetExitFlag();

// The ten 16:9 sizes, 640 x 360 .. 1920 x 1080; false for an index outside 0..9.
bool GetScreenSizeEntry(s32 iIndex, s32* pWidth, s32* pHeight);

// The start-up size and window mode, set by ChooseDisplaySize: with saved
// settings the saved size index (held to 0..9) and window mode (0 when
// outside 0..2), else entry 5 and mode 0; the size held to 640..1920 x
// 360..1080; then window mode 1 takes the surveyed adapter mode's size and
// mode 2 the primary screen's (a size that is not positive is not taken).
void ChooseDisplaySize(bool bSavedSettings);
s32 GetStartupWidth();
s32 GetStartupHeight();
s32 GetStartupWindowMode();

// The current display mode 0..2 (start-up mode first, then each accepted
// display-change request).
s32 GetCurrentDisplayMode();
void SetCurrentDisplayMode(s32 iMode);
