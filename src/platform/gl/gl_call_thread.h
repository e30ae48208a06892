// The renderer's OpenGL thread: the one thread on which its context is
// current. A context can be current on one thread at a time and only that
// thread can let it go, while the game draws from threads that come and go
// (task threads, stage jobs, loading jobs); so every call is carried over to
// this thread and the caller waits for it, and the context never moves.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace plat {

class GlCallThread {
public:
    GlCallThread() = default;
    ~GlCallThread() { Stop(); }
    GlCallThread(const GlCallThread&) = delete;
    GlCallThread& operator=(const GlCallThread&) = delete;

    // Starts the thread (once).
    void Start()
    {
        if (m_thread.joinable()) return;
        m_thread = std::thread([this] { Loop(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_bStarted; });
    }

    // Ends the thread after the call in hand; later calls run on the caller.
    void Stop()
    {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_cv.notify_all();
        m_thread.join();
        m_id = std::thread::id();
    }

    bool IsThisThread() const { return std::this_thread::get_id() == m_id; }

    // Runs f on the thread and returns once it has run; calls from several
    // threads run one after another, in the order they got the call lock.
    template <class F>
    void Run(F&& f)
    {
        if (!m_thread.joinable() || IsThisThread()) {
            f();
            return;
        }
        using Fn = std::remove_reference_t<F>;
        std::lock_guard<std::mutex> callLock(m_callMutex);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pfnCall = [](void* p) { (*static_cast<Fn*>(p))(); };
        m_pCallArg = const_cast<void*>(static_cast<const void*>(&f));
        const unsigned long long uTicket = ++m_uPosted;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_uDone >= uTicket; });
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_id = std::this_thread::get_id();
        m_bStarted = true;
        m_cv.notify_all();
        for (;;) {
            m_cv.wait(lock, [this] { return m_bStop || m_uDone != m_uPosted; });
            if (m_uDone != m_uPosted) {
                void (*pfn)(void*) = m_pfnCall;
                void* pArg = m_pCallArg;
                lock.unlock();
                pfn(pArg);
                lock.lock();
                m_uDone = m_uPosted;
                m_cv.notify_all();
                continue;
            }
            if (m_bStop) break;
        }
    }

    std::thread m_thread;
    std::thread::id m_id;
    std::mutex m_callMutex;  // one caller at a time
    std::mutex m_mutex;      // the fields below
    std::condition_variable m_cv;
    bool m_bStarted = false;
    bool m_bStop = false;
    void (*m_pfnCall)(void*) = nullptr;
    void* m_pCallArg = nullptr;
    unsigned long long m_uPosted = 0, m_uDone = 0;
};

}  // namespace plat
