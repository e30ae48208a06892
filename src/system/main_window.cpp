// The program's window and its messages (see main_window.h).
#include "system/main_window.h"

#include "platform/headless/road_script.h"
#include "platform/state_label.h"

#include "platform/input.h"
#include "system/achievement.h"
#include "system/ctask.h"
#include "system/mouse_input.h"
#include "system/pause_state.h"
#include "system/program_hooks.h"

namespace {

// Has static storage, so every handle, size and hook is zero until set. The desktop size is read
// once, in CreateMainWindow, and all later placement and letterbox decisions rest on it.
struct MainWindowState {
    plat::InstanceHandle hInstance;
    plat::WindowHandle hWindow;     // made by CreateMainWindow
    // Null until WndProc has run, and it stays null if the description names another procedure;
    // users then fall back to hWindow.
    plat::WindowHandle hProcWindow; // the window WndProc last served
    plat::CursorShape eClassCursor;
    s32 iDesktopWidth;
    s32 iDesktopHeight;
    u8 bLetterbox;
    MouseMoveHook pfnMouseMove;
};
MainWindowState s_window;

std::intptr_t DefaultProc(plat::WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam)
{
    return plat::GetWindowSystem()->DefaultWindowProc(hWindow, uMessage, wParam, lParam);
}

// The outer size and centred position of a client size in a style.
void PlaceWindow(u32 uStyle, s32 iWidth, s32 iHeight, s32* pX, s32* pY, s32* pW, s32* pH)
{
    // The client area starts at the origin and the frame is added around it, so left and top can
    // become negative; the outer size is therefore the difference of the edges, not right and
    // bottom alone.
    plat::WindowRect rect{0, 0, iWidth, iHeight};
    plat::GetWindowSystem()->AdjustWindowRect(&rect, uStyle, false);
    *pW = rect.iRight - rect.iLeft;
    *pH = rect.iBottom - rect.iTop;
    // An outer width of 1296 on a 1920 desktop gives x = 312. A window larger than the desktop
    // gives a negative value, which is raised to 0 below so that the top left corner stays
    // visible.
    const s32 iX = (s_window.iDesktopWidth - *pW) / 2;
    const s32 iY = (s_window.iDesktopHeight - *pH) / 2;
    *pX = iX < 0 ? 0 : iX;
    *pY = iY < 0 ? 0 : iY;
}

}  // namespace

// More than a lookup: it also updates the letterbox flag, from the stored desktop size, so that
// size must be set before the first call.
u32 GetWindowStyle(s32 iMode)
{
    switch (iMode) {
    case 0:
        s_window.bLetterbox = 0;
        return plat::STYLE_CAPTION | plat::STYLE_SYSMENU | plat::STYLE_MINIMIZEBOX;
    case 1:
    case 2: {
        const f32 fWidth = static_cast<f32>(s_window.iDesktopWidth);
        const f32 fRatio = fWidth > 0.0f ? static_cast<f32>(s_window.iDesktopHeight) / fWidth : 0.0f;
        // The exact comparison works because 9/16 has an exact float value: 1080 / 1920 gives
        // 0.5625 and clears the flag, while 1200 / 1920 gives 0.625 and sets it. A desktop width
        // of 0 yields ratio 0 and also sets it.
        s_window.bLetterbox = fRatio != 0.5625f ? 1 : 0;
        return plat::STYLE_POPUP | plat::STYLE_VISIBLE;
    }
    default:
        return 0;
    }
}

bool CreateMainWindow(const WindowDesc& rDesc)
{
    plat::WindowSystem* pWindows = plat::GetWindowSystem();
    plat::WindowClass wc;
    wc.pszName = rDesc.pszTitle;
    wc.pfnProc = rDesc.pfnProc ? rDesc.pfnProc : DefaultProc;
    wc.hInstance = rDesc.hInstance;
    wc.iIconResource = rDesc.iIconResource;
    wc.eCursor = plat::CURSOR_ARROW;
    wc.uClassStyle = plat::CLASS_REDRAW_ON_HEIGHT;
    wc.bBackgroundBrush = false;
    if (!pWindows->RegisterWindowClass(wc)) {
        return false;
    }
    s_window.hInstance = rDesc.hInstance;
    s_window.eClassCursor = wc.eCursor;
    // Both sizes have to be stored before GetWindowStyle and PlaceWindow, which read them from
    // s_window.
    s_window.iDesktopWidth = pWindows->GetScreenWidth();
    s_window.iDesktopHeight = pWindows->GetScreenHeight();
    const u32 uStyle = GetWindowStyle(rDesc.iWindowMode);
    s32 iX = 0, iY = 0, iW = 0, iH = 0;
    PlaceWindow(uStyle, rDesc.iWidth, rDesc.iHeight, &iX, &iY, &iW, &iH);
    // The title is passed twice because it serves as both class name and caption; the first must
    // match the name registered above.
    plat::WindowHandle hWindow =
        pWindows->CreateWindow(rDesc.pszTitle, rDesc.pszTitle, uStyle, iX, iY, iW, iH, rDesc.hInstance);
    // On failure hWindow keeps its old value, but the class stays registered and the stored
    // instance, cursor and desktop size have already changed.
    if (hWindow == nullptr) {
        return false;
    }
    s_window.hWindow = hWindow;
    pWindows->SetCursor(s_window.eClassCursor);
    pWindows->ShowWindow(hWindow, plat::SHOW_NORMAL);
    pWindows->UpdateWindow(hWindow);
    pWindows->ShowCursor(true);
    return true;
}

void RestyleMainWindow(s32 iWidth, s32 iHeight, s32 iMode)
{
    plat::WindowSystem* pWindows = plat::GetWindowSystem();
    const u32 uStyle = GetWindowStyle(iMode);
    s32 iX = 0, iY = 0, iW = 0, iH = 0;
    PlaceWindow(uStyle, iWidth, iHeight, &iX, &iY, &iW, &iH);
    // The style goes first, since the outer size passed to SetWindowPosition was worked out for
    // the new frame. A mode outside 0..2 still gets style 0 here, though it is not moved.
    pWindows->SetWindowStyle(s_window.hWindow, uStyle);
    if (iMode == 0) {
        pWindows->SetWindowPosition(s_window.hWindow, plat::ZORDER_NOT_TOPMOST, iX, iY, iW, iH);
    } else if (iMode == 1 || iMode == 2) {
        pWindows->SetWindowPosition(s_window.hWindow, plat::ZORDER_TOPMOST, iX, iY, iW, iH);
    }
    pWindows->ShowWindow(s_window.hWindow, plat::SHOW_NORMAL);
    pWindows->UpdateWindow(s_window.hWindow);
}

bool IsLetterboxed()
{
    return s_window.bLetterbox != 0;
}

s32 GetDesktopWidth()
{
    return s_window.iDesktopWidth;
}

s32 GetDesktopHeight()
{
    return s_window.iDesktopHeight;
}

plat::WindowHandle GetMainWindow()
{
    return s_window.hWindow;
}

bool IsMainWindowMinimized()
{
    return plat::GetWindowSystem()->IsMinimized(s_window.hProcWindow ? s_window.hProcWindow : s_window.hWindow);
}

void SetClassCursor()
{
    plat::GetWindowSystem()->SetCursor(s_window.eClassCursor);
}

std::intptr_t WndProc(plat::WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The hook's result is not used, so it can watch a message but not stop WndProc from handling
    // it.
    CallMessageHook(hWindow, uMessage, wParam, lParam);
    s_window.hProcWindow = hWindow;
    // Cases that return 0 end the handling here; those that break go on to the default procedure.
    switch (uMessage) {
    case plat::MSG_CREATE:
    case plat::MSG_SET_CURSOR:
        return 0;
    case plat::MSG_DESTROY:
    case plat::MSG_CLOSE:
        // Returning 0 keeps MSG_CLOSE from the default handling, which would destroy the window;
        // the frame loop has to end the program through the quit request instead.
        RequestQuit(true);
        return 0;
    case plat::MSG_ACTIVATE:
        RequestPause(0);
        OnMouseActivate(static_cast<s32>(plat::LowWord(wParam)));
        break;
    case plat::MSG_KILL_FOCUS:
        RequestPause(1);
        break;
    case plat::MSG_MOUSE_MOVE:
        if (s_window.pfnMouseMove) {
            s_window.pfnMouseMove(plat::PointParamX(lParam), plat::PointParamY(lParam));
        }
        break;
    default:
        // The non-client button messages are consecutive, so the subtraction turns them into an
        // index from 0 to NC_BUTTON_MESSAGE_COUNT - 1.
        if (uMessage >= plat::MSG_NC_LBUTTON_DOWN &&
            uMessage < plat::MSG_NC_LBUTTON_DOWN + plat::NC_BUTTON_MESSAGE_COUNT) {
            OnNonClientMouseMessage(static_cast<s32>(uMessage - plat::MSG_NC_LBUTTON_DOWN));
        }
        break;
    }
    return DefaultProc(hWindow, uMessage, wParam, lParam);
}

void PumpMessages()
{
    // Where the program stands this pass, then what the road script (when
    // one is played) puts into the devices before they are read.
    plat::StepStateLabel();
    plat::StepRoadScript();
    plat::GetInput()->Pump();
    plat::WindowSystem* pWindows = plat::GetWindowSystem();
    plat::Message msg;
    while (pWindows->PeekMessage(&msg)) {
        // Messages queued behind the quit message stay unread in this pass, but the platform
        // callbacks below still run.
        if (msg.uMessage == plat::MSG_QUIT) {
            SetQuitRequest();
            break;
        }
        pWindows->TranslateMessage(msg);
        pWindows->DispatchMessage(msg);
    }
    RunGamePlatformCallbacks();
}

void SetMessageHook(MessageHook pfnHook)
{
    AppState& rState = GetAppState();
    if (rState.pfnMessageHook != pfnHook) {
        rState.pfnMessageHook = pfnHook;
    }
}

void CallMessageHook(plat::WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (MessageHook pfnHook = GetAppState().pfnMessageHook) {
        pfnHook(hWindow, uMessage, wParam, lParam);
    }
}

void SetMouseMoveHook(MouseMoveHook pfnHook)
{
    s_window.pfnMouseMove = pfnHook;
}

bool IsNoticeWindowOpen()
{
    return GetSceneHooks().IsNoticeWindowOpen();
}

void RequestQuit(bool bForced)
{
    // Repeated close requests end here, so the player is not asked again once quitting is settled.
    if (IsQuitRequested()) {
        return;
    }
    CSceneHooks& rScene = GetSceneHooks();
    const bool bAvailable = rScene.IsNoticeWindowAvailable();
    // Tested before bForced, so even a forced request is dropped while the notice window is open.
    if (bAvailable && rScene.IsNoticeWindowOpen()) {
        return;
    }
    if (bForced) {
        SetQuitRequest();
        return;
    }
    const char* pszText = rScene.GetHelpText("CLOSE_TEXT");
    if (pszText == nullptr) {
        pszText = QUIT_CONFIRM_TEXT;
    }
    // Unlike the test above, this one does not depend on bAvailable, so an open notice also holds
    // back the message box.
    if (rScene.IsNoticeWindowOpen()) {
        return;
    }
    if (!bAvailable) {
        const plat::MessageBoxAnswer eAnswer = plat::GetWindowSystem()->MessageBox(
            s_window.hProcWindow ? s_window.hProcWindow : s_window.hWindow, QUIT_CONFIRM_TEXT, APP_TITLE,
            plat::MESSAGE_BOX_YES_NO);
        // Any other answer leaves all flags as they were, and the game goes on.
        if (eAnswer == plat::ANSWER_YES) {
            SetExitFlag();
            SetTaskDrawEnabled(0);
        }
        return;
    }
    // No flag is set on this path; this call only puts the question on screen.
    rScene.OpenNoticeWindow(pszText);
}
