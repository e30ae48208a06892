// The headless window system (see headless_window.h).
#include "platform/headless/headless_window.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/file_system.h"
#include "platform/headless/headless_input.h"
#include "platform/input.h"

namespace plat {

namespace {

// Set by the signal handler, taken by the pump: a lock-free atomic is safe
// to touch from a handler.
std::atomic<bool> g_bStopRequested{false};
// Refuses to build where the flag would need a lock: a handler that interrupts the lock's holder
// would wait on it for good.
static_assert(std::atomic<bool>::is_always_lock_free);

// exchange() hands back the old flag, so the first signal only sets it and returns. SIGINT and
// SIGTERM share the flag, so one of each also counts as two.
extern "C" void OnStopSignal(int iSignal)
{
    if (g_bStopRequested.exchange(true)) {
        // Asked twice and the pump has not taken the first: the program is
        // not pumping, so end it the signal's own way.
        std::signal(iSignal, SIG_DFL);
        // The signal is blocked while its own handler runs, so this one stays pending and takes
        // its default action once the handler returns.
        std::raise(iSignal);
    }
}

// One script line: "<pump> <command> [args]" or "answer <button>".
bool ParseScriptLine(const std::string& sLine, std::vector<HeadlessEvent>* pEvents,
                     std::deque<MessageBoxAnswer>* pAnswers)
{
    // False means the line is malformed. Events and answers are appended only after the whole line
    // has been accepted, so a bad line leaves both lists as they were.
    std::istringstream in(sLine);
    std::string sFirst;
    if (!(in >> sFirst)) {
        return true;  // blank
    }
    if (sFirst[0] == '#') {
        return true;
    }
    std::string sRest;
    if (sFirst == "answer") {
        std::string sButton;
        // A word after the button is an error too: "answer yes no" queues nothing.
        if (!(in >> sButton) || (in >> sRest)) {
            return false;
        }
        if (sButton == "yes") {
            pAnswers->push_back(ANSWER_YES);
        } else if (sButton == "no") {
            pAnswers->push_back(ANSWER_NO);
        } else if (sButton == "ok") {
            pAnswers->push_back(ANSWER_OK);
        } else {
            return false;
        }
        return true;
    }
    char* pEnd = nullptr;
    const unsigned long uPump = std::strtoul(sFirst.c_str(), &pEnd, 10);
    // The whole word must be a number, so "3x" is refused, and so is 0 because pumps count from 1.
    // The upper bound keeps the cast to u32 below from cutting the value.
    if (pEnd == sFirst.c_str() || *pEnd != '\0' || uPump == 0 || uPump > 0xFFFFFFFFul) {
        return false;
    }
    std::string sCommand;
    if (!(in >> sCommand)) {
        return false;
    }
    HeadlessEvent ev;
    ev.uPump = static_cast<u32>(uPump);
    long aArgs[2] = {0, 0};
    int iArgs = 0;
    while (iArgs < 2 && (in >> aArgs[iArgs])) {
        ++iArgs;
    }
    // Reading stops at the end of the line, after two numbers, or at a word that is no number.
    // Short of the end, the fail state must be cleared before looking for leftovers: "close now"
    // finds "now" and is refused, while trailing blanks find nothing and pass.
    if (!in.eof() && (in.clear(), in >> sRest)) {
        return false;  // something after the arguments
    }
    // A known command with the wrong number of arguments matches no branch and ends in the last
    // else, so "close 1" is an error.
    auto NeedArgs = [&](int iMin, int iMax) { return iArgs >= iMin && iArgs <= iMax; };
    if (sCommand == "close" && NeedArgs(0, 0)) {
        ev.uMessage = MSG_CLOSE;
    } else if (sCommand == "activate" && NeedArgs(0, 1)) {
        ev.uMessage = MSG_ACTIVATE;
        ev.wParam = iArgs ? static_cast<std::uintptr_t>(aArgs[0] & 0xFFFF) : std::uintptr_t{ACTIVATE_ACTIVE};
    } else if (sCommand == "deactivate" && NeedArgs(0, 0)) {
        ev.uMessage = MSG_ACTIVATE;
        ev.wParam = ACTIVATE_INACTIVE;
    } else if (sCommand == "killfocus" && NeedArgs(0, 0)) {
        ev.uMessage = MSG_KILL_FOCUS;
    } else if (sCommand == "mousemove" && NeedArgs(2, 2)) {
        ev.uMessage = MSG_MOUSE_MOVE;
        ev.lParam = MakePointParam(static_cast<s32>(aArgs[0]), static_cast<s32>(aArgs[1]));
    } else if (sCommand == "ncbutton" && NeedArgs(1, 1) && aArgs[0] >= 0 &&
               aArgs[0] < static_cast<long>(NC_BUTTON_MESSAGE_COUNT)) {
        // Relies on the title-bar button messages being numbered in a row from
        // MSG_NC_LBUTTON_DOWN: "ncbutton 2" gives that value plus 2.
        ev.uMessage = MSG_NC_LBUTTON_DOWN + static_cast<u32>(aArgs[0]);
    } else if (sCommand == "minimise" && NeedArgs(0, 0)) {
        ev.eKind = HeadlessEventKind::MINIMIZE;
    } else if (sCommand == "restore" && NeedArgs(0, 0)) {
        ev.eKind = HeadlessEventKind::RESTORE;
    } else if (sCommand == "quit" && NeedArgs(0, 1)) {
        ev.eKind = HeadlessEventKind::QUIT;
        // A negative code survives the trip through the unsigned word, since Apply casts it back
        // to s32: "quit -1" posts -1.
        ev.wParam = iArgs ? static_cast<std::uintptr_t>(aArgs[0]) : 0;
    } else {
        return false;
    }
    pEvents->push_back(ev);
    return true;
}

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem(const char* pszAutoScript)
    : m_sAutoScript(pszAutoScript ? pszAutoScript : "")
{
}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

void HeadlessWindowSystem::SetScreenSize(s32 iWidth, s32 iHeight)
{
    m_iScreenWidth = iWidth;
    m_iScreenHeight = iHeight;
}

// Events may be added in any pump order, as StartPump searches the whole list. One given for a
// pump already past is applied at the next pump.
void HeadlessWindowSystem::Schedule(const HeadlessEvent& rEvent)
{
    m_events.push_back(rEvent);
}

void HeadlessWindowSystem::ScheduleMessage(u32 uPump, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam)
{
    HeadlessEvent ev;
    ev.uPump = uPump;
    ev.uMessage = uMessage;
    ev.wParam = wParam;
    ev.lParam = lParam;
    Schedule(ev);
}

// Adds to what is already scheduled, so loading a text twice doubles its events. Once the first
// line is accepted the result is true, even if every later line is bad; only the error count
// tells.
bool HeadlessWindowSystem::LoadScriptText(const std::string& sText)
{
    std::istringstream in(sText);
    std::string sLine;
    if (!std::getline(in, sLine)) {
        return false;
    }
    std::istringstream head(sLine);
    std::string sMagic;
    long iVersion = 0;
    if (!(head >> sMagic >> iVersion) || sMagic != HEADLESS_SCRIPT_MAGIC || iVersion < 1) {
        return false;
    }
    while (std::getline(in, sLine)) {
        if (!ParseScriptLine(sLine, &m_events, &m_answers)) {
            ++m_uScriptErrors;
        }
    }
    return true;
}

bool HeadlessWindowSystem::LoadScriptFile(const char* pszPath)
{
    File file;
    if (!file.Open(pszPath, FileMode::Read)) {
        return false;
    }
    const s64 iSize = file.Size();
    // Checked before the buffer is allocated: an unknown size or more than 1 MiB (1048576 bytes)
    // is refused.
    if (iSize < 0 || iSize > (1 << 20)) {
        return false;
    }
    std::string sText(static_cast<size_t>(iSize), '\0');
    if (file.Read(sText.data(), sText.size()) != sText.size()) {
        return false;
    }
    return LoadScriptText(sText);
}

bool HeadlessWindowSystem::RegisterWindowClass(const WindowClass& rClass)
{
    if (!m_sAutoScript.empty() && !m_bAutoScriptRead) {
        // Set before the file is looked for, so a missing or unreadable script is not tried again
        // at the next registration. The result of the load does not affect the registration.
        m_bAutoScriptRead = true;
        if (Exists(m_sAutoScript.c_str())) {
            LoadScriptFile(m_sAutoScript.c_str());
        }
    }
    if (m_bFailRegister) {
        m_bFailRegister = false;
        return false;
    }
    if (!AddClass(rClass)) {
        return false;
    }
    m_classNames.push_back(m_classes.back().sName);
    return true;
}

WindowHandle HeadlessWindowSystem::CreateWindow(const char* pszClass, const char* pszCaption, u32 uStyle, s32 iX,
                                                s32 iY, s32 iWidth, s32 iHeight, InstanceHandle hInstance)
{
    std::unique_ptr<WindowEntry> pEntry = NewEntry(pszClass, pszCaption, uStyle, iX, iY, iWidth, iHeight);
    if (pEntry == nullptr) {
        return nullptr;
    }
    // Tested after NewEntry, so a request refused there leaves the fault armed for the next call.
    // The unfinished entry is freed on return.
    if (m_bFailCreate) {
        m_bFailCreate = false;
        return nullptr;
    }
    HeadlessWindowRecord& rRecord = pEntry->record;
    rRecord.bVisible = (uStyle & STYLE_VISIBLE) != 0;
    rRecord.hInstance = hInstance;
    // Needs the style and outer rectangle in the record, and must come before the move below,
    // which empties pEntry.
    SetClientFromOuter(*pEntry);
    return AddWindow(std::move(pEntry));
}

// Grows a client rectangle to its outer one. With a caption, (0, 0, 640, 480) becomes (-3, -26,
// 643, 483), which is 646 x 509. Menus are not supported: the call fails and the rectangle is
// untouched.
bool HeadlessWindowSystem::AdjustWindowRect(WindowRect* pRect, u32 uStyle, bool bMenu)
{
    if (pRect == nullptr || bMenu) {
        return pRect != nullptr && !bMenu;
    }
    if (uStyle & STYLE_CAPTION) {
        pRect->iLeft -= HEADLESS_BORDER;
        pRect->iRight += HEADLESS_BORDER;
        pRect->iTop -= HEADLESS_BORDER + HEADLESS_CAPTION;
        pRect->iBottom += HEADLESS_BORDER;
    }
    return true;
}

// Growing an empty rectangle yields the frame's own size, 6 x 29 with a caption, which is then
// taken off the outer size: 646 x 509 leaves 640 x 480. An outer size smaller than the frame gives
// 0, not a negative size.
void HeadlessWindowSystem::SetClientFromOuter(WindowEntry& rEntry)
{
    HeadlessWindowRecord& r = rEntry.record;
    WindowRect frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, r.uStyle, false);
    const s32 iW = (r.outer.iRight - r.outer.iLeft) - (frame.iRight - frame.iLeft);
    const s32 iH = (r.outer.iBottom - r.outer.iTop) - (frame.iBottom - frame.iTop);
    r.iClientWidth = iW < 0 ? 0 : iW;
    r.iClientHeight = iH < 0 ? 0 : iH;
}

u32 HeadlessWindowSystem::SetWindowStyle(WindowHandle hWindow, u32 uStyle)
{
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return 0;
    }
    const u32 uOld = pEntry->record.uStyle;
    pEntry->record.uStyle = uStyle;
    // The style can only make the window visible here; dropping STYLE_VISIBLE does not hide it.
    pEntry->record.bVisible = (uStyle & STYLE_VISIBLE) != 0 || pEntry->record.bVisible;
    ++pEntry->record.uRestyles;
    // The frame is not redrawn (nor the client size changed) until the window is moved.
    return uOld;
}

bool HeadlessWindowSystem::SetWindowPosition(WindowHandle hWindow, ZOrder eOrder, s32 iX, s32 iY, s32 iWidth,
                                             s32 iHeight)
{
    WindowEntry* pEntry = Place(hWindow, eOrder, iX, iY, iWidth, iHeight);
    if (pEntry == nullptr) {
        return false;
    }
    pEntry->record.eOrder = eOrder;
    // This is where an earlier SetWindowStyle reaches the client size. If a 646 x 509 window lost
    // its caption and keeps that outer size, its client area goes from 640 x 480 to 646 x 509 now.
    SetClientFromOuter(*pEntry);
    return true;
}

void HeadlessWindowSystem::ShowNative(WindowEntry& rEntry, s32 iShowCommand)
{
    if (iShowCommand == SHOW_MINIMIZED) {
        rEntry.record.bFocused = false;
    }
}

bool HeadlessWindowSystem::UpdateWindow(WindowHandle hWindow)
{
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return false;
    }
    ++pEntry->record.uUpdates;
    return true;
}

void HeadlessWindowSystem::SetCursor(CursorShape eCursor)
{
    m_eCursor = eCursor;
    ++m_uCursorSets;
}

// A count, not a switch: two hides from 0 give -2, and it takes two shows to get back to 0.
s32 HeadlessWindowSystem::ShowCursor(bool bShow)
{
    m_iCursorCount += bShow ? 1 : -1;
    return m_iCursorCount;
}

void CatchStopSignals()
{
    for (const int iSignal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        // A repeated call finds OnStopSignal already installed and skips that signal as well.
        if (sigaction(iSignal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
            continue;  // ignored (a background job) or someone else's
        }
        // Zeroed flags matter: the handler stays installed for a second signal, and the signal is
        // blocked while it runs.
        struct sigaction action {};
        action.sa_handler = &OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(iSignal, &action, nullptr);
    }
}

bool TakeStopRequest()
{
    // Read and cleared in one step, so a signal arriving in between is not lost. The next signal
    // then counts as a first one again.
    return g_bStopRequested.exchange(false);
}

void HeadlessWindowSystem::StartPump()
{
    // The count covers finished pumps, so the one starting now is one higher: after 2 pumps this
    // is pump 3, and events for pump 3 or earlier are due.
    const u32 uPump = m_messages.GetPumpCount() + 1;
    if (TakeStopRequest()) {
        if (const WindowHandle hWindow = GetLastWindow()) {
            PostMessage(hWindow, MSG_CLOSE, 0, 0);
        }
    }
    std::vector<HeadlessEvent> later;
    std::vector<HeadlessEvent> due;
    for (const HeadlessEvent& rEvent : m_events) {
        (rEvent.uPump <= uPump ? due : later).push_back(rEvent);
    }
    // Due events leave the list before they are applied, so each is applied once. Both halves keep
    // the order in which the events were scheduled.
    m_events.swap(later);
    for (const HeadlessEvent& rEvent : due) {
        Apply(rEvent);
    }
}

// QUIT works without a window. MINIMIZE and RESTORE change only the flag, with no message and no
// change of focus, unlike the same acts in ActOnWindow.
void HeadlessWindowSystem::Apply(const HeadlessEvent& rEvent)
{
    const WindowHandle hWindow = GetLastWindow();
    WindowEntry* pEntry = Find(hWindow);
    switch (rEvent.eKind) {
    case HeadlessEventKind::QUIT:
        PostQuitMessage(static_cast<s32>(rEvent.wParam));
        return;
    case HeadlessEventKind::MINIMIZE:
        if (pEntry) {
            pEntry->record.bMinimized = true;
        }
        return;
    case HeadlessEventKind::RESTORE:
        if (pEntry) {
            pEntry->record.bMinimized = false;
        }
        return;
    case HeadlessEventKind::MESSAGE:
        break;
    }
    if (pEntry == nullptr) {
        return;  // nothing to send it to
    }
    // The focus flag drops as the event is applied, before the window procedure sees the message.
    if (rEvent.uMessage == MSG_KILL_FOCUS) {
        pEntry->record.bFocused = false;
    }
    PostMessage(hWindow, rEvent.uMessage, rEvent.wParam, rEvent.lParam);
}

std::intptr_t HeadlessWindowSystem::DispatchMessage(const Message& rMessage)
{
    WindowEntry* pEntry = Find(rMessage.hWindow);
    if (pEntry == nullptr || rMessage.uMessage == MSG_QUIT) {
        return 0;
    }
    // Logged before the call, so messages dispatched from inside the procedure come after the one
    // that led to them.
    m_dispatched.push_back(rMessage);
    return pEntry->pfnProc(rMessage.hWindow, rMessage.uMessage, rMessage.wParam, rMessage.lParam);
}

std::intptr_t HeadlessWindowSystem::DefaultWindowProc(WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam,
                                                      std::intptr_t)
{
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return 0;
    }
    switch (uMessage) {
    case MSG_CLOSE:
        // Default closing destroys the window; the record stays for inspection.
        pEntry->record.bVisible = false;
        // Called directly, not queued: the procedure is re-entered while still handling its close
        // message, and MSG_DESTROY does not appear in GetDispatched.
        pEntry->pfnProc(hWindow, MSG_DESTROY, 0, 0);
        return 0;
    case MSG_ACTIVATE:
        // Deactivation leaves the focus flag alone; MSG_KILL_FOCUS clears it. A minimised window
        // gains no focus by being activated.
        if (LowWord(wParam) != ACTIVATE_INACTIVE && !pEntry->record.bMinimized) {
            pEntry->record.bFocused = true;
        }
        return 0;
    case MSG_KILL_FOCUS:
        pEntry->record.bFocused = false;
        return 0;
    case MSG_SET_FOCUS:
        pEntry->record.bFocused = true;
        return 0;
    case MSG_SET_CURSOR:
        SetCursor(CURSOR_ARROW);
        return 1;
    default:
        return 0;
    }
}

// Returns at once, without waiting for anyone. The box is logged with the answer it got, whether
// queued or default.
MessageBoxAnswer HeadlessWindowSystem::MessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                                                  u32 uFlags)
{
    MessageBoxRecord box;
    box.hOwner = hOwner;
    box.sText = pszText ? pszText : "";
    box.sCaption = pszCaption ? pszCaption : "";
    box.uFlags = uFlags;
    MessageBoxAnswer eAnswer = TakeQueuedAnswer(uFlags);
    if (eAnswer == ANSWER_NONE) {
        eAnswer = (uFlags & MESSAGE_BOX_YES_NO) ? ANSWER_YES : ANSWER_OK;
    }
    box.eAnswer = eAnswer;
    m_boxes.push_back(box);
    return eAnswer;
}

bool HeadlessWindowSystem::ActOnWindow(UserWindowAct eAct, s32 iX, s32 iY)
{
    const WindowHandle hWindow = GetLastWindow();
    WindowEntry* pEntry = Find(hWindow);
    if (pEntry == nullptr) {
        return false;
    }
    HeadlessWindowRecord& r = pEntry->record;
    switch (eAct) {
    case UserWindowAct::MINIMIZE:
        r.bMinimized = true;
        [[fallthrough]];
    case UserWindowAct::FOCUS_LOST:
        r.bFocused = false;
        // The input system hears of the loss before the messages are even queued, so the game can
        // find its foreground devices unacquired before it handles the focus messages.
        GetInput()->Inject({InputEventKind::FOCUS_LOST});
        PostMessage(hWindow, MSG_ACTIVATE, ACTIVATE_INACTIVE, 0);
        PostMessage(hWindow, MSG_KILL_FOCUS, 0, 0);
        return true;
    case UserWindowAct::RESTORE:
        r.bMinimized = false;
        [[fallthrough]];
    case UserWindowAct::FOCUS_GAINED:
        // RESTORE has just cleared bMinimized, so it takes the focus; FOCUS_GAINED on a minimised
        // window leaves it unfocused and posts nothing.
        r.bFocused = !r.bMinimized;
        if (r.bMinimized) {
            return true;  // a minimised window takes no focus until restored
        }
        GetInput()->Inject({InputEventKind::FOCUS_GAINED});
        PostMessage(hWindow, MSG_ACTIVATE, ACTIVATE_ACTIVE, 0);
        PostMessage(hWindow, MSG_SET_FOCUS, 0, 0);
        return true;
    case UserWindowAct::POINTER:
        PostMessage(hWindow, MSG_MOUSE_MOVE, 0, MakePointParam(iX, iY));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the choice

namespace {
WindowSystem* s_pWindowSystem = nullptr;

WindowSystem* DefaultWindowSystem()
{
    // Built on first use, so it is not created at all if another system is set before anyone asks
    // for one.
    static HeadlessWindowSystem s_headless(HEADLESS_SCRIPT_FILE);
    return &s_headless;
}
}  // namespace

WindowSystem* GetWindowSystem()
{
    WindowSystem* pSystem = s_pWindowSystem != nullptr ? s_pWindowSystem : DefaultWindowSystem();
    SetWindowSystemInUse(pSystem);
    return pSystem;
}

// Only the pointer is kept and nothing is deleted here, so the caller must keep the system alive
// while it is set. Null goes back to the default.
void SetWindowSystem(WindowSystem* pSystem)
{
    s_pWindowSystem = pSystem;
    // Back to the headless one: published again when it is next asked for.
    SetWindowSystemInUse(pSystem);
}

InstanceHandle GetProcessInstance()
{
    // Only the address is used, as a handle that is not null and stays the same for the whole run.
    static int s_iInstance = 0;
    return &s_iInstance;
}

}  // namespace plat
