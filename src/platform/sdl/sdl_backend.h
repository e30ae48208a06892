// The window backend: a real window, keyboard, mouse and game pads on SDL2.
//
// Its entries in the backend table (gfx_backend.h): available when SDL's
// video starts on a real display (not its dummy or off-screen drivers);
// starting it installs the SDL window and input systems. Its graphics
// system answers the display survey from the real display's modes; its
// devices draw with OpenGL into their window (src/platform/gl), and a device
// created or reset for exclusive full screen switches the window's display
// mode.
#pragma once

#include "platform/device.h"

namespace plat {

class SdlWindowSystem;
class SdlInput;
class SdlMovieSound;

constexpr const char* WINDOW_BACKEND_NAME = "window";

// Puts the window backend into the program: its entry in the backend table,
// the engine library's audio engine as the default engine (faudio/) and the
// movie decoder under the headless graphs (media/). The program calls it once
// before ChooseBackend; again changes nothing.
void InstallWindowBackend();

bool IsWindowBackendAvailable();
// Whether the environment asks for a visible window: a display is named
// (DISPLAY or WAYLAND_DISPLAY) and SDL is not told to use a driver that shows
// nothing.
bool IsWindowBackendAsked();
// Says on the error stream which display could not be opened and why.
void ReportWindowBackendFailure();
bool StartWindowBackend();
void StopWindowBackend();
Result CreateWindowDisplay(Display** ppDisplay);

// The started backend's systems (null while it is not started).
SdlWindowSystem* GetSdlWindowSystem();
SdlInput* GetSdlInput();
// Where movies' sound goes while the backend runs.
SdlMovieSound* GetSdlMovieSound();

}  // namespace plat
