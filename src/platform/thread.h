// Threads of the platform layer: made suspended with a stack size, resumed,
// waited for with a time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

using ThreadEntry = int (*)(void* pArg);

class Thread {
public:
    // A new thread that runs pfnEntry(pArg) once resumed and then ends. The
    // stack is at least uStackSize bytes (raised to the system minimum). The
    // name (at most 15 characters are kept) labels the thread for debuggers.
    // Null when the system refuses or a failure was injected.
    static Thread* CreateSuspended(ThreadEntry pfnEntry, void* pArg, std::size_t uStackSize, const char* pName);

    // Releases the handle. A thread that has ended is joined; one still
    // running runs on by itself; one never resumed ends without running.
    static void Close(Thread* pThread);

    void Resume();
    // Time-out in milliseconds, -1 without limit, 0 only tests. True once the
    // entry function has returned.
    bool Wait(std::int64_t iTimeoutMs);

    struct Control;

private:
    Thread() = default;
    ~Thread() = default;
    std::shared_ptr<Control> m_pControl;
};

// Fault injection: the next iCount thread creations fail.
void FailNextThreadCreates(int iCount);

}  // namespace plat
