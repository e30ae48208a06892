// Platform backends: one table, one choice made at start-up.
//
// A backend supplies the graphics system (CreateDisplay) and, when it has
// them, its own window and input systems. "headless" (the default, used by
// every test) keeps and records everything without a screen; "window" is a
// real window with keyboard, mouse and game pads (src/platform/sdl), in the
// table once the program installed it (InstallWindowBackend): the table
// lives in the headless backend, which every program links.
//
// ChooseBackend, called once by the program before anything else of the
// platform is used, takes the window backend when a display is there and
// headless when none is named or when a headless script (HEADLESS_SCRIPT_FILE
// in the working directory) asks for it. Until then, and after
// StopBackend, headless is in use.
#pragma once

#include "platform/device.h"

namespace plat {

// Version number CreateDisplay expects.
constexpr u32 DISPLAY_VERSION = 32;

struct GraphicsBackend {
    const char* pszName;
    Result (*pfnCreateDisplay)(Display** ppDisplay);
    // Whether the backend can run here (null: always).
    bool (*pfnAvailable)() = nullptr;
    // Installs the backend's window and input systems; false when it cannot
    // (null: nothing to install). pfnStop takes them out again.
    bool (*pfnStart)() = nullptr;
    void (*pfnStop)() = nullptr;
    // Whether the environment asks for this backend (null: never), and the
    // message that says why it could not start.
    bool (*pfnAsked)() = nullptr;
    void (*pfnReportFailure)() = nullptr;
};

// Adds a backend after headless (the window backend's InstallWindowBackend
// does); an entry of the same name is replaced. False for an entry without a
// name or display, for "headless", and when the table is full.
bool AddGraphicsBackend(const GraphicsBackend& rEntry);

// Creates the graphics system of the chosen backend. RESULT_INVALID_CALL for
// another version or a null out pointer; the backend's own failure otherwise
// (the checked core under both can be told to fail, checked/checked_config.h).
Result CreateDisplay(u32 uVersion, Display** ppDisplay);

// Chooses the backend by name; false (and no change) for an unknown name.
// Only the graphics system changes: ChooseBackend starts a whole backend.
bool SelectGraphicsBackend(const char* pszName);
const char* GetGraphicsBackendName();

// The start-up choice (see above); returns the name of the backend started.
// When the environment asks for a window (a display is named) and none can
// open, it says so on the error stream and returns null: the program exits
// with a failure instead of running unseen.
const char* ChooseBackend();
// Stops the backend ChooseBackend started (its window and input systems go)
// and goes back to headless.
void StopBackend();

}  // namespace plat
