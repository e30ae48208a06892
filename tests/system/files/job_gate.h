// Holds the job workers so that a test decides when the next job may run:
// Hold() queues one blocking job per worker, Release() lets them end and
// frees their slots. A job queued while the gate holds stays queued.
#pragma once

#include <chrono>
#include <atomic>
#include <thread>
#include <vector>

#include "system/cthread.h"

class JobGate {
public:
    JobGate() = default;
    ~JobGate() { Release(); }
    JobGate(const JobGate&) = delete;
    JobGate& operator=(const JobGate&) = delete;

    // Queues iCount blocking jobs (default: one per worker); false when the
    // queue or the thread table ran out first.
    bool Hold(int iCount = JOB_WORKER_COUNT)
    {
        m_bOpen = false;
        for (int i = 0; i < iCount; ++i) {
            const s32 iSlot = CreateThreadJob(THREAD_TYPE_USER, Block, this, "gate");
            if (iSlot < 0) {
                return false;
            }
            m_aSlots.push_back(iSlot);
        }
        return true;
    }

    // Lets the held jobs end without waiting for them (any thread).
    void Open() { m_bOpen = true; }

    // Lets them end and frees their slots.
    void Release()
    {
        m_bOpen = true;
        for (s32 iSlot : m_aSlots) {
            PollThread(iSlot, WAIT_INFINITE);
        }
        m_aSlots.clear();
    }

private:
    static int Block(void* pArg)
    {
        // Held at most a minute, so a test that fails before opening cannot hang.
        const JobGate* pGate = static_cast<const JobGate*>(pArg);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pGate->m_bOpen && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return 0;
    }

    std::atomic<bool> m_bOpen{true};
    std::vector<s32> m_aSlots;
};
