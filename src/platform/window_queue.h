// The message queue of a window system, shared by both backends: messages
// posted for its windows wait here until the program's message pump takes
// them with PeekMessage.
//
// A pump runs from the first Peek of a pass to the Peek that finds the
// queue empty or takes MSG_QUIT; at its first Peek the owner's start hook
// runs (the window system turns what happened outside into messages then).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/types.h"
#include "platform/window.h"

namespace plat {

class WindowMessageQueue {
public:
    // The next message into *pMessage; false, ending the pump, when none is
    // left (false at once for a null pMessage).
    template <class StartPump>
    bool Peek(Message* pMessage, StartPump fStartPump)
    {
        if (pMessage == nullptr) {
            return false;
        }
        if (!m_bInPump) {
            m_bInPump = true;
            fStartPump();
        }
        if (m_queue.empty()) {
            EndPump();
            return false;
        }
        *pMessage = m_queue.front();
        m_queue.pop_front();
        if (pMessage->uMessage == MSG_QUIT) {
            EndPump();  // the pump stops at a quit message
        }
        return true;
    }

    void Post(WindowHandle hWindow, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam)
    {
        m_queue.push_back({hWindow, uMessage, wParam, lParam});
    }
    void PostQuit(s32 iExitCode) { Post(nullptr, MSG_QUIT, static_cast<std::uintptr_t>(iExitCode), 0); }

    size_t GetCount() const { return m_queue.size(); }
    // Pumps completed so far.
    u32 GetPumpCount() const { return m_uPumps; }

private:
    void EndPump()
    {
        m_bInPump = false;
        ++m_uPumps;
    }

    std::deque<Message> m_queue;
    bool m_bInPump = false;
    u32 m_uPumps = 0;
};

}  // namespace plat
