// The renderer's OpenGL thread: the one thread on which its context is
// current. A context can be current on one thread at a time and only that
// thread can let it go, while the game draws from threads that come and go
// (task threads, stage jobs, loading jobs); so every call is carried over to
// this thread, and the context never moves.
//
// Calls go through one queue, in the order they were handed in (whichever
// thread handed them in): a posted call is copied into the queue, with any
// caller memory it reads, and the caller goes on; a run call waits until it
// and everything queued before it has run. The queue is a list of chunks of
// call records reused as they empty, so a call allocates nothing unless it
// needs more room than the chunks hold.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat {

class GlCallThread {
public:
    // Caller memory a posted call reads: copied into the queue with the call.
    struct Span {
        const void* pData = nullptr;
        size_t uBytes = 0;
    };
    static constexpr size_t CHUNK_BYTES = size_t(1) << 20;

    GlCallThread() = default;
    ~GlCallThread() { Stop(); }
    GlCallThread(const GlCallThread&) = delete;
    GlCallThread& operator=(const GlCallThread&) = delete;

    // Starts the thread (once).
    void Start()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_bRunning) return;
        m_bStop = false;
        m_bRunning = true;
        m_thread = std::thread([this] { Loop(); });
        m_cvWork.wait(lock, [this] { return m_bStarted; });
    }

    // Runs every call queued so far, then ends the thread; later calls run on the caller.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bRunning) return;
            m_bStop = true;
        }
        m_cvWork.notify_all();
        m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRunning = false;
        m_bStarted = false;
        m_id = std::thread::id();
    }

    bool IsThisThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bStarted && std::this_thread::get_id() == m_id;
    }

    // Queues f and goes on. f is moved into the queue; the spans' bytes (at
    // most MAX_SPANS) are copied there and f is called with the copies'
    // addresses in the spans' order (f() when it takes nothing, else
    // f(const unsigned char* const* ppCopies)), so the caller may reuse its
    // memory at once. Without a thread, or on it, f runs at once on the
    // caller's memory.
    static constexpr size_t MAX_SPANS = 10;
    template <class F>
    void Post(F&& f, std::initializer_list<Span> spans = {})
    {
        Queue(std::forward<F>(f), spans.begin(), spans.size());
    }
    template <class F>
    void Post(F&& f, const Span* pSpans, size_t uSpans)
    {
        Queue(std::forward<F>(f), pSpans, uSpans);
    }

    // Runs f on the thread after every call queued before it and returns once
    // it has run (f is not copied; it may write the caller's variables).
    template <class F>
    void Run(F&& f)
    {
        if (RunsHere()) {
            f();
            return;
        }
        auto* pf = &f;
        const unsigned long long uTicket = Queue([pf] { (*pf)(); }, nullptr, 0);
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_uWaiters;
        m_cvDone.wait(lock, [&] { return m_uDone >= uTicket; });
        --m_uWaiters;
    }

    // Waits until every call queued so far has run.
    void Drain()
    {
        Run([] {});
    }

private:
    struct alignas(std::max_align_t) Header {
        void (*pfnCall)(Header*);  // runs the call and destroys it
        size_t uSize;              // the whole record's bytes
    };
    struct Chunk {
        std::unique_ptr<unsigned char[]> pBytes;
        size_t uCapacity = 0;
        size_t uWrite = 0;  // bytes written
        size_t uRead = 0;   // bytes run
    };
    static constexpr size_t ALIGN = alignof(std::max_align_t);
    static constexpr size_t Round(size_t u) { return (u + ALIGN - 1) / ALIGN * ALIGN; }

    bool RunsHere() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_bRunning || m_bStop || std::this_thread::get_id() == m_id;
    }

    template <class Fn>
    struct Record {
        Header header;
        Fn fn;
        const unsigned char* apCopies[MAX_SPANS];
    };

    template <class F>
    unsigned long long Queue(F&& f, const Span* pSpans, size_t uSpans)
    {
        using Fn = std::decay_t<F>;
        using Rec = Record<Fn>;
        if (uSpans > MAX_SPANS) uSpans = MAX_SPANS;
        const unsigned char* apDirect[MAX_SPANS] = {};
        size_t uSize = Round(sizeof(Rec));
        for (size_t i = 0; i < uSpans; ++i) {
            apDirect[i] = static_cast<const unsigned char*>(pSpans[i].pData);
            uSize += Round(pSpans[i].uBytes);
        }
        if (RunsHere()) {
            Call(f, apDirect);
            return 0;
        }
        unsigned long long uTicket = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            unsigned char* p = Reserve(uSize);
            auto* pRec = new (p) Rec{{&Invoke<Fn>, uSize}, Fn(std::forward<F>(f)), {}};
            unsigned char* pCopy = p + Round(sizeof(Rec));
            for (size_t i = 0; i < uSpans; ++i) {
                const Span& r = pSpans[i];
                if (r.uBytes > 0) std::memcpy(pCopy, r.pData, r.uBytes);
                pRec->apCopies[i] = r.pData != nullptr ? pCopy : nullptr;
                pCopy += Round(r.uBytes);
            }
            uTicket = ++m_uPosted;
        }
        if (m_bIdle.load(std::memory_order_acquire)) m_cvWork.notify_one();
        return uTicket;
    }

    template <class F>
    static void Call(F& f, const unsigned char* const* ppCopies)
    {
        if constexpr (std::is_invocable_v<F&>) {
            (void)ppCopies;
            f();
        } else {
            f(ppCopies);
        }
    }

    template <class Fn>
    static void Invoke(Header* pHeader)
    {
        auto* pRec = reinterpret_cast<Record<Fn>*>(pHeader);
        Call(pRec->fn, pRec->apCopies);
        pRec->~Record<Fn>();
    }

    // Room for a record at the queue's end (under m_mutex).
    unsigned char* Reserve(size_t uSize)
    {
        if (!m_chunks.empty()) {
            Chunk& rBack = *m_chunks.back();
            if (rBack.uCapacity - rBack.uWrite >= uSize) {
                unsigned char* p = rBack.pBytes.get() + rBack.uWrite;
                rBack.uWrite += uSize;
                return p;
            }
        }
        std::unique_ptr<Chunk> pChunk;
        if (!m_spare.empty() && m_spare.back()->uCapacity >= uSize) {
            pChunk = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            pChunk = std::make_unique<Chunk>();
            pChunk->uCapacity = uSize > CHUNK_BYTES ? uSize : CHUNK_BYTES;
            pChunk->pBytes.reset(new unsigned char[pChunk->uCapacity]);
        }
        pChunk->uWrite = uSize;
        pChunk->uRead = 0;
        unsigned char* p = pChunk->pBytes.get();
        m_chunks.push_back(std::move(pChunk));
        return p;
    }

    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_id = std::this_thread::get_id();
        m_bStarted = true;
        m_cvWork.notify_all();
        for (;;) {
            // The next record, or none.
            Header* pNext = nullptr;
            while (!m_chunks.empty()) {
                Chunk& rFront = *m_chunks.front();
                if (rFront.uRead < rFront.uWrite) {
                    pNext = reinterpret_cast<Header*>(rFront.pBytes.get() + rFront.uRead);
                    break;
                }
                if (m_chunks.size() == 1) {
                    rFront.uRead = rFront.uWrite = 0;  // empty: written again from the start
                    break;
                }
                if (rFront.uCapacity == CHUNK_BYTES && m_spare.size() < 4) m_spare.push_back(std::move(m_chunks.front()));
                m_chunks.erase(m_chunks.begin());
            }
            if (pNext == nullptr) {
                if (m_bStop) break;
                m_bIdle.store(true, std::memory_order_release);
                m_cvWork.wait(lock, [this] { return m_bStop || m_uDone != m_uPosted; });
                m_bIdle.store(false, std::memory_order_relaxed);
                continue;
            }
            const size_t uSize = pNext->uSize;
            // The record stays where it is while it runs: the queue only grows
            // at its end, and chunks are reused once they are run.
            lock.unlock();
            pNext->pfnCall(pNext);
            lock.lock();
            m_chunks.front()->uRead += uSize;
            ++m_uDone;
            if (m_uWaiters > 0) m_cvDone.notify_all();
        }
    }

    std::thread m_thread;
    mutable std::mutex m_mutex;  // the fields below
    std::condition_variable m_cvWork;  // calls queued, stop
    std::condition_variable m_cvDone;  // calls run
    std::thread::id m_id;
    bool m_bStarted = false;
    bool m_bRunning = false;
    bool m_bStop = false;
    std::atomic<bool> m_bIdle{false};  // the thread waits for calls (read without the lock to spare wake-ups)
    unsigned m_uWaiters = 0;
    std::vector<std::unique_ptr<Chunk>> m_chunks;  // queued records, oldest first
    std::vector<std::unique_ptr<Chunk>> m_spare;   // emptied chunks kept for reuse
    unsigned long long m_uPosted = 0, m_uDone = 0;
};

}  // namespace plat
