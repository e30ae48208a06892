// The window backend's window system (see sdl_window.h).
#include "platform/sdl/sdl_window.h"

#include <algorithm>

#include "platform/file_system.h"

namespace plat {

namespace {

// Runs top-level windows on SDL2, turning SDL events into queued window messages and passing input
// on to the sink. A table entry joins a record to its SDL window; ApplyPlacement and
// ApplyPresentation carry the record's wishes to SDL, with bExclusive and bDesktopFullScreen
// telling which kind of full screen is in force. Events run from Drain to OnWindowEvent, which
// finds the entry by SDL id, updates the record, posts messages and reports focus. One measured
// frame size is shared by the captioned windows, so their client rectangles follow the latest
// measurement.
int DisplayOf(SDL_Window* pWindow)
{
    const int iDisplay = pWindow ? SDL_GetWindowDisplayIndex(pWindow) : 0;
    return iDisplay < 0 ? 0 : iDisplay;
}

}  // namespace

// The button ids are the MessageBoxAnswer values themselves, so MessageBox can cast the id SDL
// returns. The Escape button must stay last, because MessageBox takes back() as the answer for a
// box closed without a choice.
std::vector<SDL_MessageBoxButtonData> MessageBoxButtons(u32 uFlags)
{
    if (uFlags & MESSAGE_BOX_YES_NO) {
        return {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_NO, "No"}};
    }
    return {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_OK, "OK"}};
}

SdlWindowSystem::SdlWindowSystem() : m_pArrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW)) {}

// SDL windows are destroyed here and not on MSG_CLOSE, whose default handling just hides them.
SdlWindowSystem::~SdlWindowSystem()
{
    for (auto& pEntry : m_windows) {
        if (pEntry->pWindow) {
            SDL_DestroyWindow(pEntry->pWindow);
        }
    }
    if (m_pArrow) {
        SDL_FreeCursor(m_pArrow);
    }
}

SDL_Window* SdlWindowSystem::GetSdlWindow(WindowHandle hWindow) const
{
    const WindowEntry* pEntry = Find(hWindow);
    return pEntry ? pEntry->pWindow : nullptr;
}

WindowHandle SdlWindowSystem::FindWindow(u32 uSdlWindowId) const
{
    for (const auto& pEntry : m_windows) {
        if (pEntry->pWindow && SDL_GetWindowID(pEntry->pWindow) == uSdlWindowId) {
            return ToHandle(pEntry.get());
        }
    }
    return nullptr;
}

bool SdlWindowSystem::RegisterWindowClass(const WindowClass& rClass)
{
    return AddClass(rClass);
}

// Grows a client rectangle to the outer one. With a measured frame of left 4, top 24, right 4,
// bottom 4, the rectangle 0,0,640,480 becomes -4,-24,644,484. Until a frame has been measured
// m_frame is zero and the rectangle comes back unchanged.
bool SdlWindowSystem::AdjustWindowRect(WindowRect* pRect, u32 uStyle, bool bMenu)
{
    if (pRect == nullptr || bMenu) {
        return false;
    }
    if (uStyle & STYLE_CAPTION) {
        pRect->iLeft -= m_frame.iLeft;
        pRect->iTop -= m_frame.iTop;
        pRect->iRight += m_frame.iRight;
        pRect->iBottom += m_frame.iBottom;
    }
    return true;
}

// The inverse of AdjustWindowRect, applied to the record's outer rectangle.
WindowRect SdlWindowSystem::ClientRect(const SdlWindowRecord& rRecord) const
{
    WindowRect client = rRecord.outer;
    if (rRecord.uStyle & STYLE_CAPTION) {
        client.iLeft += m_frame.iLeft;
        client.iTop += m_frame.iTop;
        client.iRight -= m_frame.iRight;
        client.iBottom -= m_frame.iBottom;
    }
    // An outer size smaller than the frame would give a negative client size; it becomes zero
    // instead.
    client.iRight = std::max(client.iRight, client.iLeft);
    client.iBottom = std::max(client.iBottom, client.iTop);
    return client;
}

void SdlWindowSystem::MeasureFrame(WindowEntry& rEntry)
{
    // The window manager's frame, once it has drawn one (none without a window manager).
    int iTop = 0, iLeft = 0, iBottom = 0, iRight = 0;
    // An all-zero answer keeps the earlier measurement, so a frame not yet drawn does not wipe a
    // good one. SDL reports top, left, bottom, right, while WindowRect is filled left, top, right,
    // bottom.
    if ((rEntry.record.uStyle & STYLE_CAPTION) &&
        SDL_GetWindowBordersSize(rEntry.pWindow, &iTop, &iLeft, &iBottom, &iRight) == 0 &&
        (iTop | iLeft | iBottom | iRight) != 0) {
        m_frame = {iLeft, iTop, iRight, iBottom};
    }
}

// Desktop size of display 0, whichever display the window is on; 0 when SDL cannot tell.
s32 SdlWindowSystem::GetScreenWidth()
{
    SDL_DisplayMode mode{};
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 0;
}

s32 SdlWindowSystem::GetScreenHeight()
{
    SDL_DisplayMode mode{};
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 0;
}

WindowHandle SdlWindowSystem::CreateWindow(const char* pszClass, const char* pszCaption, u32 uStyle, s32 iX, s32 iY,
                                           s32 iWidth, s32 iHeight, InstanceHandle)
{
    std::unique_ptr<WindowEntry> pEntry = NewEntry(pszClass, pszCaption, uStyle, iX, iY, iWidth, iHeight);
    if (pEntry == nullptr) {
        return nullptr;
    }
    SdlWindowRecord& rRecord = pEntry->record;
    const WindowRect client = ClientRect(rRecord);
    // The window opens hidden, and STYLE_VISIBLE is honoured further down through ShowWindow, once
    // the entry is in the table.
    const u32 uFlags = SDL_WINDOW_HIDDEN | ((uStyle & STYLE_CAPTION) ? 0u : static_cast<u32>(SDL_WINDOW_BORDERLESS));
    // The drawing device renders into the window with OpenGL; without it the
    // window still opens (the device then draws nothing).
    const int iClientW = std::max(1, client.iRight - client.iLeft);
    const int iClientH = std::max(1, client.iBottom - client.iTop);
    pEntry->pWindow = SDL_CreateWindow(rRecord.sCaption.c_str(), client.iLeft, client.iTop, iClientW, iClientH,
                                       uFlags | SDL_WINDOW_OPENGL);
    if (pEntry->pWindow == nullptr) {
        pEntry->pWindow = SDL_CreateWindow(rRecord.sCaption.c_str(), client.iLeft, client.iTop, iClientW, iClientH, uFlags);
    }
    if (pEntry->pWindow == nullptr) {
        return nullptr;
    }
    rRecord.iClientWidth = client.iRight - client.iLeft;
    rRecord.iClientHeight = client.iBottom - client.iTop;
    // Taken before the move, which leaves pEntry empty; ApplyPlacement still needs the entry.
    WindowEntry* pRaw = pEntry.get();
    const WindowHandle hWindow = AddWindow(std::move(pEntry));
    if (uStyle & STYLE_VISIBLE) {
        ShowWindow(hWindow, SHOW_NORMAL);
    }
    // Placed after showing, since showing can measure the frame and so change the client rectangle
    // worked out above.
    ApplyPlacement(*pRaw);
    return hWindow;
}

// Brings the SDL window into line with the record's outer rectangle, style and topmost flag. It
// can be called repeatedly: full screen is switched only when bCovers and bDesktopFullScreen
// disagree.
void SdlWindowSystem::ApplyPlacement(WindowEntry& rEntry)
{
    SdlWindowRecord& r = rEntry.record;
    if (r.bExclusive) {
        return;  // the display mode decides until the presentation goes back to a window
    }
    const WindowRect client = ClientRect(r);
    const s32 iW = client.iRight - client.iLeft;
    const s32 iH = client.iBottom - client.iTop;
    r.iClientWidth = iW;
    r.iClientHeight = iH;
    const bool bPopup = (r.uStyle & STYLE_CAPTION) == 0;
    SDL_Rect bounds{};
    // The match must be exact: on a display at 0,0 of 1920x1080, a popup at 0,0 of 1920x1080
    // covers it, and one of 1920x1079 stays an ordinary borderless window.
    const bool bCovers = bPopup && SDL_GetDisplayBounds(DisplayOf(rEntry.pWindow), &bounds) == 0 &&
                         client.iLeft == bounds.x && client.iTop == bounds.y && iW == bounds.w && iH == bounds.h;
    // The frame can change only outside full screen.
    if (!bCovers && r.bDesktopFullScreen) {
        SDL_SetWindowFullscreen(rEntry.pWindow, 0);
        r.bDesktopFullScreen = false;
    }
    SDL_SetWindowBordered(rEntry.pWindow, bPopup ? SDL_FALSE : SDL_TRUE);
    if (bCovers) {
        if (!r.bDesktopFullScreen) {
            SDL_SetWindowFullscreen(rEntry.pWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
            r.bDesktopFullScreen = true;
        }
    } else {
        SDL_SetWindowSize(rEntry.pWindow, std::max(1, iW), std::max(1, iH));
        SDL_SetWindowPosition(rEntry.pWindow, client.iLeft, client.iTop);
    }
    SDL_SetWindowAlwaysOnTop(rEntry.pWindow, r.bTopmost ? SDL_TRUE : SDL_FALSE);
}

// Switches between exclusive full screen and the record's own placement. A windowed presentation
// on a window that is not exclusive changes nothing.
void SdlWindowSystem::ApplyPresentation(WindowHandle hWindow, const PresentParams& rParams)
{
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return;
    }
    SdlWindowRecord& r = pEntry->record;
    if (!rParams.bWindowed) {
        SDL_DisplayMode want{};
        want.w = static_cast<int>(rParams.uBackBufferWidth);
        want.h = static_cast<int>(rParams.uBackBufferHeight);
        want.refresh_rate = static_cast<int>(rParams.uFullScreenRefreshRate);
        SDL_DisplayMode got{};
        // When no mode fits, the window keeps the display mode it had and full screen is still
        // requested.
        if (SDL_GetClosestDisplayMode(DisplayOf(pEntry->pWindow), &want, &got) != nullptr) {
            SDL_SetWindowDisplayMode(pEntry->pWindow, &got);
        }
        SDL_SetWindowFullscreen(pEntry->pWindow, SDL_WINDOW_FULLSCREEN);
        r.bExclusive = true;
        // Exclusive mode replaces desktop full screen. Clearing the flag lets ApplyPlacement enter
        // desktop full screen afresh when a covering popup later returns to windowed presentation.
        r.bDesktopFullScreen = false;
        // The client size is the requested back buffer's, even when the closest mode differs.
        r.iClientWidth = want.w;
        r.iClientHeight = want.h;
        return;
    }
    if (r.bExclusive) {
        SDL_SetWindowFullscreen(pEntry->pWindow, 0);
        // Must be cleared before ApplyPlacement, which returns at once for an exclusive window.
        r.bExclusive = false;
        ApplyPlacement(*pEntry);
    }
}

// Returns the previous style, or 0 for an unknown handle. Setting STYLE_VISIBLE shows a hidden
// window, but clearing it does not hide a visible one.
u32 SdlWindowSystem::SetWindowStyle(WindowHandle hWindow, u32 uStyle)
{
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return 0;
    }
    const u32 uOld = pEntry->record.uStyle;
    pEntry->record.uStyle = uStyle;
    if ((uStyle & STYLE_VISIBLE) && !pEntry->record.bVisible) {
        ShowWindow(hWindow, SHOW_NORMAL);
    }
    // The frame changes when the window is next placed.
    return uOld;
}

bool SdlWindowSystem::SetWindowPosition(WindowHandle hWindow, ZOrder eOrder, s32 iX, s32 iY, s32 iWidth,
                                        s32 iHeight)
{
    WindowEntry* pEntry = Place(hWindow, eOrder, iX, iY, iWidth, iHeight);
    if (pEntry == nullptr) {
        return false;
    }
    ApplyPlacement(*pEntry);
    return true;
}

void SdlWindowSystem::ShowNative(WindowEntry& rEntry, s32 iShowCommand)
{
    switch (iShowCommand) {
    case SHOW_HIDE:
        SDL_HideWindow(rEntry.pWindow);
        break;
    case SHOW_MINIMIZED:
        SDL_ShowWindow(rEntry.pWindow);
        SDL_MinimizeWindow(rEntry.pWindow);
        break;
    default:
        SDL_ShowWindow(rEntry.pWindow);
        if (rEntry.record.bMinimized) {
            SDL_RestoreWindow(rEntry.pWindow);
        }
        // Measured after showing, because the window manager has no frame to report for a window
        // it has not yet shown.
        MeasureFrame(rEntry);
        break;
    }
}

// Paints nothing; the result just tells whether the handle is known.
bool SdlWindowSystem::UpdateWindow(WindowHandle hWindow)
{
    return Find(hWindow) != nullptr;
}

// The pointer shows when the shape is not CURSOR_NONE and the count is at least 0. From 0, two
// hides give -2, so two shows are needed before it reappears.
void SdlWindowSystem::ApplyCursor()
{
    if (m_eCursor == CURSOR_ARROW && m_pArrow) {
        SDL_SetCursor(m_pArrow);
    }
    SDL_ShowCursor(m_eCursor != CURSOR_NONE && m_iCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindowSystem::SetCursor(CursorShape eCursor)
{
    if (eCursor != m_eCursor) {
        m_eCursor = eCursor;
        ApplyCursor();
    }
}

s32 SdlWindowSystem::ShowCursor(bool bShow)
{
    m_iCursorCount += bShow ? 1 : -1;
    ApplyCursor();
    return m_iCursorCount;
}

// Empties SDL's queue in one go. Without a sink, input events are taken and dropped.
void SdlWindowSystem::Drain()
{
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_WINDOWEVENT:
            OnWindowEvent(ev.window);
            break;
        case SDL_QUIT:
            // Asked to end from outside (a signal): as if the window were closed.
            if (WindowHandle hWindow = GetLastWindow()) {
                PostMessage(hWindow, MSG_CLOSE, 0, 0);
            }
            break;
        // Motion goes two ways: as a client position to the window procedure's queue, and as the
        // raw event to the sink, which gets it even when no window matches.
        case SDL_MOUSEMOTION:
            if (WindowHandle hWindow = FindWindow(ev.motion.windowID)) {
                PostMessage(hWindow, MSG_MOUSE_MOVE, 0, MakePointParam(ev.motion.x, ev.motion.y));
            }
            if (m_pSink) {
                m_pSink->OnInputEvent(ev);
            }
            break;
        default:
            if (m_pSink) {
                m_pSink->OnInputEvent(ev);
            }
            break;
        }
    }
}

// Also called directly by ActOnWindow, so real and played events change the record alike. Events
// for windows not in the table are ignored.
void SdlWindowSystem::OnWindowEvent(const SDL_WindowEvent& rEvent)
{
    const WindowHandle hWindow = FindWindow(rEvent.windowID);
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return;
    }
    SdlWindowRecord& r = pEntry->record;
    switch (rEvent.event) {
    case SDL_WINDOWEVENT_SHOWN:
        r.bVisible = true;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        r.bVisible = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        r.bMinimized = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        r.bMinimized = false;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // In either full-screen state the client size belongs to ApplyPlacement or
        // ApplyPresentation, and SDL's size events must not overwrite it.
        if (!r.bExclusive && !r.bDesktopFullScreen) {
            r.iClientWidth = rEvent.data1;
            r.iClientHeight = rEvent.data2;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        r.bFocused = true;
        // Activation is queued ahead of focus, the order the window procedure sees. The sink is
        // told immediately, before those messages are dispatched.
        PostMessage(hWindow, MSG_ACTIVATE, ACTIVATE_ACTIVE, 0);
        PostMessage(hWindow, MSG_SET_FOCUS, 0, 0);
        if (m_pSink) {
            m_pSink->OnFocusChange(true);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        r.bFocused = false;
        SDL_CaptureMouse(SDL_FALSE);
        PostMessage(hWindow, MSG_ACTIVATE, ACTIVATE_INACTIVE, 0);
        PostMessage(hWindow, MSG_KILL_FOCUS, 0, 0);
        if (m_pSink) {
            m_pSink->OnFocusChange(false);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        PostMessage(hWindow, MSG_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Plays a user's act on the last window by handing made-up events straight to OnWindowEvent. The
// native window itself is not minimised, restored or focused; the record, messages and sink change
// as if it were.
bool SdlWindowSystem::ActOnWindow(UserWindowAct eAct, s32 iX, s32 iY)
{
    const WindowHandle hWindow = GetLastWindow();
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return false;
    }
    SDL_WindowEvent ev{};
    ev.type = SDL_WINDOWEVENT;
    // OnWindowEvent finds its entry through this id, so it must be the SDL window's own.
    ev.windowID = SDL_GetWindowID(pEntry->pWindow);
    auto Send = [&](SDL_WindowEventID eEvent) {
        ev.event = static_cast<Uint8>(eEvent);
        OnWindowEvent(ev);
    };
    switch (eAct) {
    case UserWindowAct::MINIMIZE:
        Send(SDL_WINDOWEVENT_MINIMIZED);
        Send(SDL_WINDOWEVENT_FOCUS_LOST);
        return true;
    case UserWindowAct::FOCUS_LOST:
        Send(SDL_WINDOWEVENT_FOCUS_LOST);
        return true;
    case UserWindowAct::RESTORE:
        Send(SDL_WINDOWEVENT_RESTORED);
        Send(SDL_WINDOWEVENT_FOCUS_GAINED);
        return true;
    case UserWindowAct::FOCUS_GAINED:
        // A minimised window gains no focus this way; RESTORE clears bMinimized first and then
        // sends the focus event. The act still counts as done.
        if (!pEntry->record.bMinimized) {
            Send(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        return true;
    case UserWindowAct::POINTER:
        PostMessage(hWindow, MSG_MOUSE_MOVE, 0, MakePointParam(iX, iY));
        return true;
    }
    return false;
}

std::intptr_t SdlWindowSystem::DispatchMessage(const Message& rMessage)
{
    WindowEntry* pEntry = Find(rMessage.hWindow);
    // MSG_QUIT ends the message loop and belongs to no window procedure.
    if (pEntry == nullptr || rMessage.uMessage == MSG_QUIT) {
        return 0;
    }
    return pEntry->pfnProc(rMessage.hWindow, rMessage.uMessage, rMessage.wParam, rMessage.lParam);
}

std::intptr_t SdlWindowSystem::DefaultWindowProc(WindowHandle hWindow, u32 uMessage, std::uintptr_t,
                                                 std::intptr_t)
{
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return 0;
    }
    switch (uMessage) {
    case MSG_CLOSE:
        // Default closing destroys the window: it is hidden, the record stays.
        SDL_HideWindow(pEntry->pWindow);
        pEntry->record.bVisible = false;
        // Called directly, not posted, so the procedure has handled MSG_DESTROY before this
        // returns.
        pEntry->pfnProc(hWindow, MSG_DESTROY, 0, 0);
        return 0;
    case MSG_SET_CURSOR:
        SetCursor(CURSOR_ARROW);
        return 1;
    default:
        return 0;
    }
}

// Gives a queued answer if there is one, otherwise shows a blocking SDL box. Either way the text,
// flags and answer are recorded in m_boxes, including ANSWER_NONE when the box could not be shown.
MessageBoxAnswer SdlWindowSystem::MessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                                             u32 uFlags)
{
    BoxRecord box;
    box.sText = pszText ? pszText : "";
    box.sCaption = pszCaption ? pszCaption : "";
    box.uFlags = uFlags;
    const std::vector<SDL_MessageBoxButtonData> aButtons = MessageBoxButtons(uFlags);
    MessageBoxAnswer eAnswer = TakeQueuedAnswer(uFlags);
    if (eAnswer == ANSWER_NONE) {
        SDL_MessageBoxData data{};
        data.flags = (uFlags & MESSAGE_BOX_YES_NO) ? SDL_MESSAGEBOX_INFORMATION : SDL_MESSAGEBOX_ERROR;
        // An unknown or null owner gives a null window, and SDL then shows the box without a
        // parent.
        data.window = GetSdlWindow(hOwner);
        data.title = box.sCaption.c_str();
        data.message = box.sText.c_str();
        data.numbuttons = static_cast<int>(aButtons.size());
        data.buttons = aButtons.data();
        int iButton = -1;
        if (SDL_ShowMessageBox(&data, &iButton) != 0) {
            eAnswer = ANSWER_NONE;  // the box could not be shown
        } else if (iButton >= 0) {
            eAnswer = static_cast<MessageBoxAnswer>(iButton);
        } else {
            // Closed without a button: the Escape button's answer.
            eAnswer = static_cast<MessageBoxAnswer>(aButtons.back().buttonid);
        }
    }
    box.eAnswer = eAnswer;
    m_boxes.push_back(box);
    return eAnswer;
}

}  // namespace plat
