// The window system of the window backend: top-level windows on SDL2.
//
// A window's style chooses its frame: STYLE_CAPTION a normal framed window,
// STYLE_POPUP no frame; a popup that covers its whole display becomes a
// full-screen window at the desktop's mode (borderless full screen). A device
// created or reset with a full-screen presentation puts the window into
// exclusive full screen at the closest display mode (ApplyPresentation);
// a windowed one takes it out again.
//
// Messages: SDL's window events become the window messages the window
// procedure expects (focus: MSG_ACTIVATE then MSG_SET_FOCUS or MSG_KILL_FOCUS;
// the close button and the quit signal: MSG_CLOSE; mouse motion:
// MSG_MOUSE_MOVE with the client position). Minimised, visible and focused
// states follow the events. Clicks on the frame belong to the window manager
// and never reach the program, so no non-client messages are made.
// Keyboard, mouse and game-pad events go to the input sink (SdlInput).
//
// Events are taken from SDL once a pump (the first PeekMessage of a pass, or
// Drain from the input system's Pump). Main thread only.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/window.h"
#include "platform/window_table.h"

namespace plat {

// Where the window system sends what is not a window's business.
class SdlEventSink {
public:
    virtual ~SdlEventSink() = default;
    // Keyboard, mouse, game-controller and joystick device events.
    virtual void OnInputEvent(const SDL_Event& rEvent) = 0;
    virtual void OnFocusChange(bool bFocused) = 0;
};

struct SdlWindowRecord {
    std::string sClass;
    std::string sCaption;
    u32 uStyle = 0;
    WindowRect outer;  // screen position and outer size
    s32 iClientWidth = 0;
    s32 iClientHeight = 0;
    bool bTopmost = false;
    bool bVisible = false;
    bool bMinimized = false;
    bool bFocused = false;
    bool bDesktopFullScreen = false;  // a popup over its whole display
    bool bExclusive = false;          // exclusive full screen at a display mode
    s32 iIconResource = 0;
};

struct SdlWindowEntry {
    SdlWindowRecord record;
    WindowProc pfnProc = nullptr;
    SDL_Window* pWindow = nullptr;
};

class SdlWindowSystem : public WindowTable<SdlWindowEntry> {
public:
    SdlWindowSystem();
    ~SdlWindowSystem() override;

    void SetEventSink(SdlEventSink* pSink) { m_pSink = pSink; }
    // Takes every SDL event now: window events become queued messages, the
    // rest go to the sink.
    void Drain();
    // Exclusive full screen (a full-screen presentation) or back to the window's own placement.
    void ApplyPresentation(WindowHandle hWindow, const PresentParams& rParams);

    // ---- inspection and test answers
    SDL_Window* GetSdlWindow(WindowHandle hWindow) const;
    WindowHandle FindWindow(u32 uSdlWindowId) const;
    // (QueueMessageBoxAnswer: a queued answer is given instead of showing
    // the box, which on screen waits for a person.)
    struct BoxRecord {
        std::string sText;
        std::string sCaption;
        u32 uFlags = 0;
        MessageBoxAnswer eAnswer = ANSWER_NONE;
    };
    const std::vector<BoxRecord>& GetMessageBoxes() const { return m_boxes; }
    CursorShape GetCursor() const { return m_eCursor; }
    s32 GetCursorShowCount() const { return m_iCursorCount; }

    // ---- WindowSystem
    bool RegisterWindowClass(const WindowClass& rClass) override;
    WindowHandle CreateWindow(const char* pszClass, const char* pszCaption, u32 uStyle, s32 iX, s32 iY, s32 iWidth,
                              s32 iHeight, InstanceHandle hInstance) override;
    bool AdjustWindowRect(WindowRect* pRect, u32 uStyle, bool bMenu) override;
    s32 GetScreenWidth() override;
    s32 GetScreenHeight() override;
    u32 SetWindowStyle(WindowHandle hWindow, u32 uStyle) override;
    bool SetWindowPosition(WindowHandle hWindow, ZOrder eOrder, s32 iX, s32 iY, s32 iWidth, s32 iHeight) override;
    bool UpdateWindow(WindowHandle hWindow) override;
    void SetCursor(CursorShape eCursor) override;
    s32 ShowCursor(bool bShow) override;
    std::intptr_t DispatchMessage(const Message& rMessage) override;
    std::intptr_t DefaultWindowProc(WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam,
                                    std::intptr_t lParam) override;
    MessageBoxAnswer MessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                                u32 uFlags) override;
    // Played as the window events the act brings (a desktop without a window
    // manager sends none of its own), so the game sees what it would see.
    bool ActOnWindow(UserWindowAct eAct, s32 iX = 0, s32 iY = 0) override;

private:
    using WindowEntry = SdlWindowEntry;

    void StartPump() override { Drain(); }
    void ShowNative(WindowEntry& rEntry, s32 iShowCommand) override;
    void OnWindowEvent(const SDL_WindowEvent& rEvent);
    void ApplyPlacement(WindowEntry& rEntry);
    void ApplyCursor();
    void MeasureFrame(WindowEntry& rEntry);
    WindowRect ClientRect(const SdlWindowRecord& rRecord) const;

    SdlEventSink* m_pSink = nullptr;
    std::vector<BoxRecord> m_boxes;
    // The frame the window manager draws around a captioned window, as last measured.
    WindowRect m_frame{0, 0, 0, 0};
    CursorShape m_eCursor = CURSOR_ARROW;
    s32 m_iCursorCount = 0;
    SDL_Cursor* m_pArrow = nullptr;
};

// Message-box buttons of our flags, as SDL takes them (one or two buttons,
// Return choosing the first and Escape the last).
std::vector<SDL_MessageBoxButtonData> MessageBoxButtons(u32 uFlags);

}  // namespace plat
