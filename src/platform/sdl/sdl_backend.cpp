// The window backend's entries in the backend table (see sdl_backend.h).
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/audio.h"
#include "platform/checked/format_support.h"
#include "platform/checked/checked_config.h"
#include "platform/faudio/faudio_engine.h"
#include "platform/gfx_backend.h"
#include "platform/gl/gl_device.h"
#include "platform/input.h"
#include "platform/media.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_movie_sound.h"
#include "platform/sdl/sdl_window.h"

namespace plat {

namespace {

std::unique_ptr<SdlWindowSystem> g_pWindows;
std::unique_ptr<SdlInput> g_pInput;
std::unique_ptr<SdlMovieSound> g_pMovieSound;
bool g_bPads = false;
std::string g_sFailure;  // why the video system could not start, as SDL said then

// Keeps SDL's reason for the failure just met (later calls may overwrite it).
bool NoteFailure(const char* pszWhat)
{
    const char* pszReason = SDL_GetError();
    g_sFailure = std::string(pszWhat) + ((pszReason != nullptr && pszReason[0] != '\0') ? std::string(": ") + pszReason : "");
    return false;
}

// SDL's drivers that open no window a person can see.
bool IsRealVideoDriver(const char* pszDriver)
{
    return pszDriver != nullptr && std::strcmp(pszDriver, "dummy") != 0 && std::strcmp(pszDriver, "offscreen") != 0 &&
           std::strcmp(pszDriver, "evdev") != 0;
}

// The X display's connection lost (its server stopped, the session ended):
// the X library's own handler would end the process with exit(), which runs
// the static destructors while the game's threads still wait on them and
// never returns, leaving a process that no longer answers a stop request.
// Saves are written whole or not at all (to a temporary file renamed over
// the old one), so ending at once loses nothing already saved.
int OnDisplayConnectionLost(void*)
{
    static constexpr char kText[] = "window: the connection to the display was lost; the game ends\n";
    const ssize_t n = ::write(STDERR_FILENO, kText, sizeof(kText) - 1);
    (void)n;
    ::_exit(1);
}

// On the X driver, the loss of the display's connection ends the game at
// once with a message (see above). The X library is the one SDL loaded; it
// is looked up by name so that the game does not link it itself.
void HandleDisplayLoss(const char* pszDriver)
{
    if (pszDriver == nullptr || std::strcmp(pszDriver, "x11") != 0) {
        return;
    }
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    void* pLibrary = SDL_LoadObject("libX11.so.6");
    auto pfnSet = pLibrary != nullptr ? reinterpret_cast<SetIoErrorHandler>(SDL_LoadFunction(pLibrary, "XSetIOErrorHandler"))
                                      : nullptr;
    if (pfnSet != nullptr) {
        pfnSet(&OnDisplayConnectionLost);
    }
    // The library stays loaded (SDL holds it as well): the handler is
    // called from it until the process ends.
}

Format FormatOfPixels(Uint32 uPixelFormat)
{
    switch (SDL_BITSPERPIXEL(uPixelFormat)) {
    case 24:
    case 32:
        return FMT_X8R8G8B8;
    case 30:
        return FMT_A2R10G10B10;
    case 16:
        return FMT_R5G6B5;
    case 15:
        return FMT_X1R5G5B5;
    default:
        return FMT_UNKNOWN;
    }
}

u32 RefreshOf(int iRefresh)
{
    return iRefresh > 0 ? static_cast<u32>(iRefresh) : 60;  // an unknown rate is taken as 60 Hz
}

// The first display's desktop mode and mode list, as the adapter shows them.
void SurveyDisplay(CheckedConfig& rConfig)
{
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return;
    }
    const Format eDesktop = FormatOfPixels(desktop.format);
    rConfig.desktopMode = {static_cast<u32>(desktop.w), static_cast<u32>(desktop.h), RefreshOf(desktop.refresh_rate),
                           eDesktop == FMT_UNKNOWN ? FMT_X8R8G8B8 : eDesktop};
    rConfig.modes.clear();
    const int iModes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < iModes; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
            continue;
        }
        const Format eFormat = FormatOfPixels(mode.format);
        if (eFormat != FMT_UNKNOWN) {
            rConfig.modes.push_back(
                {static_cast<u32>(mode.w), static_cast<u32>(mode.h), RefreshOf(mode.refresh_rate), eFormat});
        }
    }
    if (rConfig.modes.empty()) {
        rConfig.modes.push_back(rConfig.desktopMode);
    }
}

void OnPresentation(void* pWindow, const PresentParams& rParams)
{
    if (g_pWindows) {
        g_pWindows->ApplyPresentation(static_cast<WindowHandle>(pWindow), rParams);
    }
}

}  // namespace

bool IsWindowBackendAvailable()
{
    if (g_pWindows) {
        return true;
    }
    g_sFailure.clear();
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return NoteFailure("the video system did not start");
    }
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    const bool bReal = IsRealVideoDriver(pszDriver);
    const bool bDisplays = SDL_GetNumVideoDisplays() > 0;
    if (!bReal) {
        g_sFailure = std::string("the display could not be reached (SDL fell back to its \"") +
                     (pszDriver ? pszDriver : "") + "\" driver, which shows no window)";
    } else if (!bDisplays) {
        NoteFailure("the display has no screens");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return bReal && bDisplays;
}

bool IsWindowBackendAsked()
{
    // SDL's own choice of driver, when one is named, says whether a visible
    // window is wanted at all.
    const char* pszDriver = std::getenv("SDL_VIDEODRIVER");
    if (pszDriver != nullptr && pszDriver[0] != '\0' && !IsRealVideoDriver(pszDriver)) {
        return false;
    }
    for (const char* pszName : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* pszValue = std::getenv(pszName);
        if (pszValue != nullptr && pszValue[0] != '\0') {
            return true;
        }
    }
    return false;
}

void ReportWindowBackendFailure()
{
    const char* pszDisplay = std::getenv("DISPLAY");
    if (pszDisplay == nullptr || pszDisplay[0] == '\0') {
        pszDisplay = std::getenv("WAYLAND_DISPLAY");
    }
    std::fprintf(stderr, "window: cannot open a window on display \"%s\": %s\n", pszDisplay ? pszDisplay : "",
                 g_sFailure.empty() ? "no usable display" : g_sFailure.c_str());
}

bool StartWindowBackend()
{
    if (g_pWindows) {
        return true;
    }
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return NoteFailure("the video system did not start");
    }
    // The display was there when it was looked for; a second start can
    // still miss it and land SDL on a driver that shows nothing, which would
    // leave the game running unseen.
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    if (!IsRealVideoDriver(pszDriver) || SDL_GetNumVideoDisplays() <= 0) {
        g_sFailure = std::string("the display could not be reached (SDL started its \"") + (pszDriver ? pszDriver : "") +
                     "\" driver, which shows no window)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    HandleDisplayLoss(pszDriver);
    // Pads are read whether or not the window has the focus, as the headless
    // pads are: SDL would otherwise drop their input while none of our
    // windows holds the keyboard focus (also before the display's first
    // activation of a new window arrives).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Without pads the game still runs: they are simply never connected.
    g_bPads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    CheckedConfig config = GetCheckedConfig();
    SurveyDisplay(config);
    SetCheckedConfig(config);
    g_pWindows = std::make_unique<SdlWindowSystem>();
    g_pInput = std::make_unique<SdlInput>(g_pWindows.get());
    SetWindowSystem(g_pWindows.get());
    SetInput(g_pInput.get());
    SetPresentationHook(&OnPresentation);
    g_pMovieSound = std::make_unique<SdlMovieSound>();
    SetMediaSoundOutput(g_pMovieSound.get());
    return true;
}

void StopWindowBackend()
{
    if (!g_pWindows) {
        return;
    }
    SetPresentationHook(nullptr);
    SetMediaSoundOutput(nullptr);
    g_pMovieSound.reset();
    SetInput(nullptr);
    SetWindowSystem(nullptr);
    g_pInput.reset();
    g_pWindows.reset();
    if (g_bPads) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        g_bPads = false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

SdlMovieSound* GetSdlMovieSound()
{
    return g_pMovieSound.get();
}

Result CreateWindowDisplay(Display** ppDisplay)
{
    if (!g_pWindows) {
        return RESULT_NOT_AVAILABLE;
    }
    // The adapter is the real display as it is now; the device is the
    // headless one, told the same modes so that it takes the same full-screen
    // presentations, drawing into the window with OpenGL.
    CheckedConfig config = GetCheckedConfig();
    SurveyDisplay(config);
    SetCheckedConfig(config);
    return CreateGlDisplay(ppDisplay);
}

SdlWindowSystem* GetSdlWindowSystem()
{
    return g_pWindows.get();
}

SdlInput* GetSdlInput()
{
    return g_pInput.get();
}

void InstallWindowBackend()
{
    AddGraphicsBackend({WINDOW_BACKEND_NAME, &CreateWindowDisplay, &IsWindowBackendAvailable, &StartWindowBackend,
                        &StopWindowBackend, &IsWindowBackendAsked, &ReportWindowBackendFailure});
    SetDefaultAudioEngineFactory(&CreateFAudioEngine);
    SetMediaDecoding(&CreateDecodingMediaGraph);
}

}  // namespace plat
