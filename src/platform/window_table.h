// What both window systems keep alike: the registered window classes, the
// windows (one entry each, the entry's address its handle) and the message
// queue, with the calls that only touch those.
//
// Entry holds at least `record` (with `uStyle`, `bVisible` and `bMinimized`)
// and `pfnProc`. The backend starts each pump of its own (StartPump: what
// happened outside becomes messages then) and does the part of showing a
// window that is its own (ShowNative). Main thread only.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/window.h"
#include "platform/window_queue.h"

namespace plat {

template <class Entry>
class WindowTable : public WindowSystem {
public:
    using Record = decltype(Entry::record);

    // Null for a handle this system did not make.
    const Record* GetRecord(WindowHandle hWindow) const
    {
        const Entry* pEntry = Find(hWindow);
        return pEntry ? &pEntry->record : nullptr;
    }
    WindowHandle GetLastWindow() const { return m_windows.empty() ? nullptr : ToHandle(m_windows.back().get()); }
    // Pumps completed so far.
    u32 GetPumpCount() const { return m_messages.GetPumpCount(); }

    bool IsMinimized(WindowHandle hWindow) override
    {
        const Entry* pEntry = Find(hWindow);
        return pEntry != nullptr && pEntry->record.bMinimized;
    }
    bool PeekMessage(Message* pMessage) override
    {
        return m_messages.Peek(pMessage, [this] { StartPump(); });
    }
    void TranslateMessage(const Message&) override
    {
        // No character messages are made: keys come through the input system.
    }
    // A message for a window this system did not make is refused (a null
    // window is the thread's own).
    bool PostMessage(WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (hWindow != nullptr && Find(hWindow) == nullptr) {
            return false;
        }
        m_messages.Post(hWindow, uMessage, wParam, lParam);
        return true;
    }
    void PostQuitMessage(s32 iExitCode) override { m_messages.PostQuit(iExitCode); }
    // Answers for the next message boxes, oldest first, given instead of
    // a person's choice.
    void QueueMessageBoxAnswer(MessageBoxAnswer eAnswer) { m_answers.push_back(eAnswer); }
    // Hides, minimises or shows (any other command) the window; returns
    // whether it was visible before (false for a bad window). The style's
    // visible bit follows.
    bool ShowWindow(WindowHandle hWindow, s32 iShowCommand) final
    {
        Entry* pEntry = Find(hWindow);
        if (pEntry == nullptr) {
            return false;
        }
        Record& r = pEntry->record;
        const bool bWasVisible = r.bVisible;
        ShowNative(*pEntry, iShowCommand);
        r.bVisible = iShowCommand != SHOW_HIDE;
        if (iShowCommand == SHOW_HIDE) {
            r.uStyle &= ~static_cast<u32>(STYLE_VISIBLE);
        } else {
            r.bMinimized = iShowCommand == SHOW_MINIMIZED;
            r.uStyle |= STYLE_VISIBLE;
        }
        return bWasVisible;
    }

protected:
    struct ClassEntry {
        WindowClass desc;
        std::string sName;
    };

    static WindowHandle ToHandle(const void* pEntry)
    {
        return reinterpret_cast<WindowHandle>(const_cast<void*>(pEntry));
    }
    Entry* Find(WindowHandle hWindow) const
    {
        for (const auto& pEntry : m_windows) {
            if (ToHandle(pEntry.get()) == hWindow) {
                return pEntry.get();
            }
        }
        return nullptr;
    }
    // A window of a registered class, not yet kept: its procedure and its
    // record's class, caption, style, outer rectangle and icon. Null for an
    // unknown class or a negative size.
    std::unique_ptr<Entry> NewEntry(const char* pszClass, const char* pszCaption, u32 uStyle, s32 iX, s32 iY,
                                    s32 iWidth, s32 iHeight) const
    {
        const ClassEntry* pClass = FindClass(pszClass);
        if (pClass == nullptr || iWidth < 0 || iHeight < 0) {
            return nullptr;
        }
        auto pEntry = std::make_unique<Entry>();
        pEntry->pfnProc = pClass->desc.pfnProc;
        Record& r = pEntry->record;
        r.sClass = pClass->sName;
        r.sCaption = pszCaption ? pszCaption : "";
        r.uStyle = uStyle;
        r.outer = {iX, iY, iX + iWidth, iY + iHeight};
        r.iIconResource = pClass->desc.iIconResource;
        return pEntry;
    }
    // Keeps a new window and sends it MSG_CREATE; returns its handle.
    WindowHandle AddWindow(std::unique_ptr<Entry> pEntry)
    {
        Entry* pRaw = pEntry.get();
        m_windows.push_back(std::move(pEntry));
        const WindowHandle hWindow = ToHandle(pRaw);
        pRaw->pfnProc(hWindow, MSG_CREATE, 0, 0);
        return hWindow;
    }
    // Adds a class; false for a class without a name or procedure, or whose
    // name (any case) is taken.
    bool AddClass(const WindowClass& rClass)
    {
        if (rClass.pszName == nullptr || rClass.pszName[0] == '\0' || rClass.pfnProc == nullptr) {
            return false;
        }
        if (FindClass(rClass.pszName) != nullptr) {
            return false;
        }
        ClassEntry entry;
        entry.desc = rClass;
        entry.sName = rClass.pszName;
        entry.desc.pszName = nullptr;
        m_classes.push_back(entry);
        return true;
    }
    // The class of a name (any case); null when none is registered.
    const ClassEntry* FindClass(const char* pszName) const
    {
        const ClassEntry* pClass = nullptr;
        for (const ClassEntry& rEntry : m_classes) {
            if (pszName != nullptr && NameEqualsNoCase(rEntry.sName.c_str(), pszName)) {
                pClass = &rEntry;
            }
        }
        return pClass;
    }
    // The window of a handle with its new outer rectangle and topmost state
    // (kept for any other order); null, nothing changed, for a handle this
    // system did not make or a negative size.
    Entry* Place(WindowHandle hWindow, ZOrder eOrder, s32 iX, s32 iY, s32 iWidth, s32 iHeight) const
    {
        Entry* pEntry = Find(hWindow);
        if (pEntry == nullptr || iWidth < 0 || iHeight < 0) {
            return nullptr;
        }
        Record& r = pEntry->record;
        r.outer = {iX, iY, iX + iWidth, iY + iHeight};
        if (eOrder == ZORDER_TOPMOST) {
            r.bTopmost = true;
        } else if (eOrder == ZORDER_NOT_TOPMOST) {
            r.bTopmost = false;
        }
        return pEntry;
    }
    // The oldest queued answer for a box of these flags, taken off the
    // queue: one the box has no button for is its first button (YES of
    // YES and NO, else OK). ANSWER_NONE when none is queued.
    MessageBoxAnswer TakeQueuedAnswer(u32 uFlags)
    {
        if (m_answers.empty()) {
            return ANSWER_NONE;
        }
        const MessageBoxAnswer eAnswer = m_answers.front();
        m_answers.pop_front();
        if (uFlags & MESSAGE_BOX_YES_NO) {
            return eAnswer == ANSWER_NO ? ANSWER_NO : ANSWER_YES;
        }
        return ANSWER_OK;
    }
    // The first look of a pump, before the queue is read.
    virtual void StartPump() = 0;
    // What the backend does itself when a window is shown, hidden or
    // minimised, before the record changes (it still holds the old state).
    virtual void ShowNative(Entry& rEntry, s32 iShowCommand) = 0;

    std::vector<ClassEntry> m_classes;
    std::vector<std::unique_ptr<Entry>> m_windows;
    WindowMessageQueue m_messages;
    std::deque<MessageBoxAnswer> m_answers;
};

}  // namespace plat
