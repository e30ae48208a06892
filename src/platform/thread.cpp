/*
 * Runs an entry function on a pthread that is started at once but parks until it is resumed. The
 * handle and the thread share one Control block, so either may finish with it first. Resume opens
 * the gate, ThreadMain calls the entry and signals the end, and Wait watches that signal. Close
 * joins or detaches the pthread and deletes the handle, which must not be used afterwards.
 */
#include "platform/thread.h"

#include "platform/sync.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace plat {

struct Thread::Control {
    ThreadEntry pfnEntry = nullptr;
    void* pArg = nullptr;
    pthread_t hThread{};
    // Both events are manual-reset: a Resume that comes before the thread reaches its wait is
    // kept, and the end can be seen by repeated waits and again by Close.
    Event resume{true, false};
    Event ended{true, false};
    std::atomic<bool> bCancel{false};
    // A plain bool that the new thread does not touch; Resume and Close must not run at the same
    // time on one handle.
    bool bResumed = false;
};

namespace {

std::atomic<int> s_iFailCreates{0};

void* ThreadMain(void* pRaw)
{
    // The thread keeps the control block alive until it has signalled its end.
    std::unique_ptr<std::shared_ptr<Thread::Control>> pOwn(static_cast<std::shared_ptr<Thread::Control>*>(pRaw));
    Thread::Control& ctl = **pOwn;
    ctl.resume.Wait(-1);
    if (!ctl.bCancel.load()) {
        ctl.pfnEntry(ctl.pArg);
    }
    ctl.ended.Set();
    return nullptr;
}

std::size_t RoundStack(std::size_t uSize)
{
    const long iPage = sysconf(_SC_PAGESIZE);
    const std::size_t uPage = iPage > 0 ? static_cast<std::size_t>(iPage) : 4096;
    if (uSize < static_cast<std::size_t>(PTHREAD_STACK_MIN)) {
        uSize = PTHREAD_STACK_MIN;
    }
    // Rounds up to whole pages: with 4096-byte pages, 20000 becomes 20480.
    return (uSize + uPage - 1) / uPage * uPage;
}

}  // namespace

Thread* Thread::CreateSuspended(ThreadEntry pfnEntry, void* pArg, std::size_t uStackSize, const char* pName)
{
    if (!pfnEntry) {
        return nullptr;
    }
    int iFail = s_iFailCreates.load();
    // A failed exchange reloads iFail, so threads creating at once each use up a separate failure
    // and the count stays at 0 or above. iFail is above 0 afterwards only if this call took one.
    while (iFail > 0 && !s_iFailCreates.compare_exchange_weak(iFail, iFail - 1)) {
    }
    if (iFail > 0) {
        return nullptr;
    }
    auto pControl = std::make_shared<Control>();
    pControl->pfnEntry = pfnEntry;
    pControl->pArg = pArg;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return nullptr;
    }
    // ThreadMain takes ownership of this heap copy. If no thread starts, nobody else would free
    // it, hence the delete below.
    auto* pShared = new std::shared_ptr<Control>(pControl);
    bool bMade = pthread_attr_setstacksize(&attr, RoundStack(uStackSize)) == 0 &&
                 pthread_create(&pControl->hThread, &attr, ThreadMain, pShared) == 0;
    pthread_attr_destroy(&attr);
    if (!bMade) {
        delete pShared;
        return nullptr;
    }
    if (pName && pName[0]) {
        // Linux allows 16 bytes including the terminator; the zeroed last byte ends a cut name.
        char szName[16] = {};
        std::strncpy(szName, pName, sizeof(szName) - 1);
        pthread_setname_np(pControl->hThread, szName);
    }
    Thread* pThread = new Thread;
    pThread->m_pControl = std::move(pControl);
    return pThread;
}

void Thread::Resume()
{
    m_pControl->bResumed = true;
    m_pControl->resume.Set();
}

bool Thread::Wait(std::int64_t iTimeoutMs)
{
    return m_pControl->ended.Wait(iTimeoutMs);
}

void Thread::Close(Thread* pThread)
{
    if (!pThread) {
        return;
    }
    Control& ctl = *pThread->m_pControl;
    if (!ctl.bResumed) {
        // Set before the gate opens, so the woken thread sees it and skips the entry function.
        ctl.bCancel.store(true);
        ctl.resume.Set();
    }
    if (ctl.ended.Wait(0)) {
        pthread_join(ctl.hThread, nullptr);
    } else {
        pthread_detach(ctl.hThread);
    }
    delete pThread;
}

void FailNextThreadCreates(int iCount)
{
    s_iFailCreates.store(iCount > 0 ? iCount : 0);
}

}  // namespace plat
