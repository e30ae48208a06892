// Windows of the platform layer: a window class, top-level windows with a
// style, a position and a size, the message queue with its pump, the
// default handling of messages, the mouse cursor, the primary screen's size
// and modal message boxes.
//
// Message numbers, styles and answers are our own (no data file carries
// them). Messages carry two parameter words; MSG_MOUSE_MOVE packs the client
// position into lParam as two signed 16-bit halves (MakePointParam), and
// MSG_ACTIVATE carries the activation state in the low word of wParam.
//
// Life cycle: register the class, create the window from it (the window's
// procedure receives MSG_CREATE before CreateWindow returns), then once a
// pass take the queued messages with PeekMessage and hand each to
// DispatchMessage, which calls the procedure of the window it is for.
// Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "base/types.h"

namespace plat {

struct Window;  // opaque
using WindowHandle = Window*;
using InstanceHandle = void*;

enum WindowMessage : u32 {
    MSG_NONE = 0,
    MSG_CREATE,
    MSG_DESTROY,
    MSG_CLOSE,
    MSG_ACTIVATE,    // wParam low word: ActivateState
    MSG_SET_FOCUS,
    MSG_KILL_FOCUS,
    MSG_SET_CURSOR,
    MSG_MOUSE_MOVE,  // lParam: MakePointParam(x, y) in client pixels
    // The nine non-client (window frame) button messages, in this order.
    MSG_NC_LBUTTON_DOWN,
    MSG_NC_LBUTTON_UP,
    MSG_NC_LBUTTON_DBLCLK,
    MSG_NC_RBUTTON_DOWN,
    MSG_NC_RBUTTON_UP,
    MSG_NC_RBUTTON_DBLCLK,
    MSG_NC_MBUTTON_DOWN,
    MSG_NC_MBUTTON_UP,
    MSG_NC_MBUTTON_DBLCLK,
    MSG_QUIT,  // posted by PostQuitMessage; wParam: exit code. Never dispatched to a window.
};
constexpr u32 NC_BUTTON_MESSAGE_COUNT = 9;

enum ActivateState : u32 {
    ACTIVATE_INACTIVE = 0,
    ACTIVATE_ACTIVE = 1,
    ACTIVATE_CLICK_ACTIVE = 2,
};

inline std::intptr_t MakePointParam(s32 iX, s32 iY)
{
    const u32 uPacked = (static_cast<u32>(iX) & 0xFFFFu) | ((static_cast<u32>(iY) & 0xFFFFu) << 16);
    return static_cast<std::intptr_t>(uPacked);
}
// Signed low and high words of a parameter.
inline s32 PointParamX(std::intptr_t lParam)
{
    return static_cast<s16>(static_cast<u16>(static_cast<std::uintptr_t>(lParam) & 0xFFFFu));
}
inline s32 PointParamY(std::intptr_t lParam)
{
    return static_cast<s16>(static_cast<u16>((static_cast<std::uintptr_t>(lParam) >> 16) & 0xFFFFu));
}
inline u32 LowWord(std::uintptr_t wParam)
{
    return static_cast<u32>(wParam & 0xFFFFu);
}

struct Message {
    WindowHandle hWindow = nullptr;
    u32 uMessage = MSG_NONE;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

using WindowProc = std::intptr_t (*)(WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam,
                                     std::intptr_t lParam);

// Window styles.
enum WindowStyle : u32 {
    STYLE_CAPTION = 0x01,      // title bar and border
    STYLE_SYSMENU = 0x02,      // window menu and close box
    STYLE_MINIMIZEBOX = 0x04,
    STYLE_POPUP = 0x08,        // no frame at all
    STYLE_VISIBLE = 0x10,
};

// Class styles.
enum ClassStyle : u32 {
    CLASS_REDRAW_ON_HEIGHT = 0x01,  // redraw the whole client area when the height changes
};

enum CursorShape : u32 {
    CURSOR_NONE = 0,
    CURSOR_ARROW = 1,
};

// Where SetWindowPosition puts the window in the stacking order.
enum ZOrder : u32 {
    ZORDER_KEEP = 0,
    ZORDER_NOT_TOPMOST = 1,  // below every topmost window
    ZORDER_TOPMOST = 2,
};

enum ShowCommand : s32 {
    SHOW_HIDE = 0,
    SHOW_NORMAL = 1,
    SHOW_MINIMIZED = 2,
    SHOW_RESTORE = 9,
    SHOW_DEFAULT = 10,
};

struct WindowRect {
    s32 iLeft = 0;
    s32 iTop = 0;
    s32 iRight = 0;
    s32 iBottom = 0;
};

struct WindowClass {
    const char* pszName = nullptr;
    WindowProc pfnProc = nullptr;
    InstanceHandle hInstance = nullptr;
    s32 iIconResource = 0;  // 0: the system application icon
    CursorShape eCursor = CURSOR_ARROW;
    u32 uClassStyle = 0;
    bool bBackgroundBrush = false;
};

// Message boxes: the buttons, and a box kept above every other window.
enum MessageBoxFlags : u32 {
    MESSAGE_BOX_OK = 0x0,
    MESSAGE_BOX_YES_NO = 0x1,
    MESSAGE_BOX_TOPMOST = 0x100,
};

enum MessageBoxAnswer : s32 {
    ANSWER_NONE = 0,  // the box could not be shown
    ANSWER_OK = 1,
    ANSWER_YES = 6,
    ANSWER_NO = 7,
};

// What the person at the screen does to the program's window from outside
// it: takes the focus to another window and back, minimises and restores
// it, or puts the pointer at a client position. The window system turns it
// into what the real act brings (messages, the window's state, the pointer);
// the road script plays them.
enum class UserWindowAct {
    FOCUS_LOST,    // another window takes the focus
    FOCUS_GAINED,  // the window is clicked back into the front
    MINIMIZE,      // minimised to the task bar (the focus goes with it)
    RESTORE,       // restored from the task bar (the focus comes back)
    POINTER,       // the pointer is put at client position x, y (no device motion)
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // False for a class without a name or a procedure, or a name already registered.
    virtual bool RegisterWindowClass(const WindowClass& rClass) = 0;
    // Creates a top-level window of a registered class with the outer
    // rectangle given; the procedure gets MSG_CREATE first. Null when the
    // class is unknown or the window cannot be made.
    virtual WindowHandle CreateWindow(const char* pszClass, const char* pszCaption, u32 uStyle, s32 iX, s32 iY,
                                      s32 iWidth, s32 iHeight, InstanceHandle hInstance) = 0;
    // Grows a client rectangle to the outer rectangle of a window of that style.
    virtual bool AdjustWindowRect(WindowRect* pRect, u32 uStyle, bool bMenu) = 0;
    // The primary screen in pixels.
    virtual s32 GetScreenWidth() = 0;
    virtual s32 GetScreenHeight() = 0;

    // Returns the previous style (0 for a bad window).
    virtual u32 SetWindowStyle(WindowHandle hWindow, u32 uStyle) = 0;
    // Places the window (outer rectangle) and sets its stacking order.
    virtual bool SetWindowPosition(WindowHandle hWindow, ZOrder eOrder, s32 iX, s32 iY, s32 iWidth,
                                   s32 iHeight) = 0;
    virtual bool ShowWindow(WindowHandle hWindow, s32 iShowCommand) = 0;
    virtual bool UpdateWindow(WindowHandle hWindow) = 0;
    virtual bool IsMinimized(WindowHandle hWindow) = 0;

    virtual void SetCursor(CursorShape eCursor) = 0;
    // Adds to (true) or takes from (false) the cursor's show count; returns the new count.
    virtual s32 ShowCursor(bool bShow) = 0;

    // Takes the next message off the queue; false when it is empty. Does not wait.
    virtual bool PeekMessage(Message* pMessage) = 0;
    virtual void TranslateMessage(const Message& rMessage) = 0;
    // Calls the procedure of the message's window; 0 for a message without one.
    virtual std::intptr_t DispatchMessage(const Message& rMessage) = 0;
    // What a window does with a message its procedure does not handle itself.
    virtual std::intptr_t DefaultWindowProc(WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam,
                                            std::intptr_t lParam) = 0;
    virtual bool PostMessage(WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual void PostQuitMessage(s32 iExitCode) = 0;

    // A user's act on the most recently created window; false when there is
    // no window to act on.
    virtual bool ActOnWindow(UserWindowAct eAct, s32 iX = 0, s32 iY = 0) = 0;

    // Shows a modal box and returns the button chosen. hOwner may be null.
    virtual MessageBoxAnswer MessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                                        u32 uFlags) = 0;
};

// The window system in use: the one given to SetWindowSystem, else the
// headless one.
WindowSystem* GetWindowSystem();
// Installs a window system (null goes back to the headless one). The caller
// keeps it alive while it is installed.
void SetWindowSystem(WindowSystem* pSystem);
// The window system GetWindowSystem last handed out or SetWindowSystem
// installed; null before either (then no window exists). The checked device
// asks it about its window, so that it needs no backend of its own.
WindowSystem* GetWindowSystemInUse();
// For the backends' GetWindowSystem and SetWindowSystem.
void SetWindowSystemInUse(WindowSystem* pSystem);

// The handle of the running program (what the entry point is given).
InstanceHandle GetProcessInstance();

}  // namespace plat
