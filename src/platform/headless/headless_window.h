// The headless window system: windows kept as records (class, caption,
// style, outer and client rectangle, stacking, visibility, focus, minimised
// state), a real message queue, a cursor state and message boxes that are
// logged and answered from a script.
//
// Scripted events are given per pump: pump 1 is the first run of
// PeekMessage calls that ends with an empty queue, pump 2 the next, and so
// on (one pass of the game's message pump each). The events of pump n enter
// the queue (or change the window) when the n-th pump takes its first look.
// They act on the most recently created window.
//
// A script file (our own text format) can hold the same events:
//     orvalquent-headless-script 1
//     # comment
//     <pump> close | activate [state] | deactivate | killfocus
//            | mousemove <x> <y> | ncbutton <0..8> | minimise | restore | quit [code]
//     answer yes | no | ok          (queues a message-box answer)
// The first line must be the magic with a version of 1 or more; a line that
// cannot be read is skipped and counted (GetScriptErrors).
//
// Frame metrics: a window with STYLE_CAPTION has a 3-pixel border on each
// side and a 23-pixel title bar; a popup window has no frame.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/window_table.h"

namespace plat {

constexpr s32 HEADLESS_BORDER = 3;
constexpr s32 HEADLESS_CAPTION = 23;
constexpr const char* HEADLESS_SCRIPT_MAGIC = "orvalquent-headless-script";

// The state of one window.
struct HeadlessWindowRecord {
    std::string sClass;
    std::string sCaption;
    u32 uStyle = 0;
    WindowRect outer;        // screen position and outer size
    s32 iClientWidth = 0;
    s32 iClientHeight = 0;
    ZOrder eOrder = ZORDER_KEEP;  // the last stacking order asked for
    bool bTopmost = false;
    bool bVisible = false;
    bool bMinimized = false;
    bool bFocused = false;
    s32 iIconResource = 0;
    u32 uUpdates = 0;        // UpdateWindow calls
    u32 uRestyles = 0;       // SetWindowStyle calls
    InstanceHandle hInstance = nullptr;
};

struct MessageBoxRecord {
    WindowHandle hOwner = nullptr;
    std::string sText;
    std::string sCaption;
    u32 uFlags = 0;
    MessageBoxAnswer eAnswer = ANSWER_NONE;
};

enum class HeadlessEventKind {
    MESSAGE,   // post uMessage with the two words
    MINIMIZE,  // the window becomes minimised
    RESTORE,   // the window is restored
    QUIT,      // PostQuitMessage(wParam)
};

struct HeadlessEvent {
    u32 uPump = 1;
    HeadlessEventKind eKind = HeadlessEventKind::MESSAGE;
    u32 uMessage = MSG_NONE;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// An interrupt or termination signal (a terminal's interrupt key, `kill`,
// `timeout`) asks the program to end as a closed window does: the next pump
// posts a close message to the most recent window. A second signal before
// that close ends the process at once, as the signal's default action does.
// CatchStopSignals installs this for SIGINT and SIGTERM where they still
// have their default action; the window backend's library turns the same
// signals into its own quit event.
void CatchStopSignals();
// Takes the request a signal made (false when none is waiting).
bool TakeStopRequest();

struct HeadlessWindowEntry {
    HeadlessWindowRecord record;
    WindowProc pfnProc = nullptr;
};

class HeadlessWindowSystem : public WindowTable<HeadlessWindowEntry> {
public:
    // With a script file name, that file (when it exists) is read the first
    // time a window class is registered.
    explicit HeadlessWindowSystem(const char* pszAutoScript = nullptr);
    ~HeadlessWindowSystem() override;

    // ---- set-up and faults
    void SetScreenSize(s32 iWidth, s32 iHeight);
    void FailNextClassRegistration() { m_bFailRegister = true; }
    void FailNextWindowCreation() { m_bFailCreate = true; }

    // ---- script
    void Schedule(const HeadlessEvent& rEvent);
    void ScheduleMessage(u32 uPump, u32 uMessage, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // (QueueMessageBoxAnswer: without a queued answer, a box answers with
    // its first button, OK or YES.)
    // Adds the events of a script text / file; false when the magic line is
    // missing (nothing is added) or the file cannot be read.
    bool LoadScriptText(const std::string& sText);
    bool LoadScriptFile(const char* pszPath);
    u32 GetScriptErrors() const { return m_uScriptErrors; }

    // ---- inspection
    // Null for a handle this system did not make.
    const std::vector<std::string>& GetRegisteredClasses() const { return m_classNames; }
    const std::vector<MessageBoxRecord>& GetMessageBoxes() const { return m_boxes; }
    CursorShape GetCursor() const { return m_eCursor; }
    s32 GetCursorShowCount() const { return m_iCursorCount; }
    u32 GetCursorSets() const { return m_uCursorSets; }
    size_t GetQueuedMessageCount() const { return m_messages.GetCount(); }
    // Messages dispatched to a procedure, in order.
    const std::vector<Message>& GetDispatched() const { return m_dispatched; }

    // ---- WindowSystem
    bool RegisterWindowClass(const WindowClass& rClass) override;
    WindowHandle CreateWindow(const char* pszClass, const char* pszCaption, u32 uStyle, s32 iX, s32 iY, s32 iWidth,
                              s32 iHeight, InstanceHandle hInstance) override;
    bool AdjustWindowRect(WindowRect* pRect, u32 uStyle, bool bMenu) override;
    s32 GetScreenWidth() override { return m_iScreenWidth; }
    s32 GetScreenHeight() override { return m_iScreenHeight; }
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
    // The act's messages are queued for the next pump; a change of focus
    // reaches the input system at once (its foreground devices let go).
    bool ActOnWindow(UserWindowAct eAct, s32 iX = 0, s32 iY = 0) override;

private:
    using WindowEntry = HeadlessWindowEntry;

    void StartPump() override;
    void ShowNative(WindowEntry& rEntry, s32 iShowCommand) override;
    void Apply(const HeadlessEvent& rEvent);
    void SetClientFromOuter(WindowEntry& rEntry);

    std::vector<std::string> m_classNames;
    std::vector<Message> m_dispatched;
    std::vector<HeadlessEvent> m_events;  // not yet applied
    std::vector<MessageBoxRecord> m_boxes;
    std::string m_sAutoScript;
    bool m_bAutoScriptRead = false;
    u32 m_uScriptErrors = 0;
    s32 m_iScreenWidth = 1920;
    s32 m_iScreenHeight = 1080;
    bool m_bFailRegister = false;
    bool m_bFailCreate = false;
    CursorShape m_eCursor = CURSOR_ARROW;
    s32 m_iCursorCount = 0;
    u32 m_uCursorSets = 0;
};

// The name of the script file the program's own headless window system
// looks for in the working directory.
constexpr const char* HEADLESS_SCRIPT_FILE = "headless_script.txt";

}  // namespace plat
