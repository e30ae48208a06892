#include "system/cthread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "system/cwaitobject.h"
#include "system/micro_clock.h"

namespace {

ThreadTable s_ThreadTable;
ThreadJob s_aJobQueue[JOB_QUEUE_SIZE];
JobWorker s_aJobWorker[JOB_WORKER_COUNT];
CMutex s_JobMutex;
// The game clock's pass in which each slot's thread or job was made.
u64 s_auMadeInPass[THREAD_TABLE_SIZE];

// Idle workers sleep on this until a job is queued or they are told to stop
// (the count changes); the time-out is only a safety net. Every wake-up of
// an idle worker costs a core a context switch, so the net is wide: the
// count read before looking for a job means no queued job is missed.
std::mutex s_WakeMutex;
std::condition_variable s_WakeCv;
u64 s_uWakeCount = 0;
constexpr auto kIdleTimeout = std::chrono::milliseconds(1000);

u64 WakeCount()
{
    std::lock_guard<std::mutex> lock(s_WakeMutex);
    return s_uWakeCount;
}

void WakeWorkers(bool bAll)
{
    {
        std::lock_guard<std::mutex> lock(s_WakeMutex);
        ++s_uWakeCount;
    }
    if (bAll) {
        s_WakeCv.notify_all();
    } else {
        s_WakeCv.notify_one();
    }
}

bool IsTableSlot(s32 iSlot)
{
    return iSlot >= 0 && iSlot < THREAD_TABLE_SIZE;
}

// The queued function of every job: runs the CThread_User's own job.
int JobTrampoline(void* pData)
{
    CThread_User* pJob = static_cast<CThread_User*>(pData);
    return pJob->m_pfnFunc(pJob->m_pArg);
}

int JobWorkerProc(void* pArg)
{
    JobWorker* pWorker = static_cast<JobWorker*>(pArg);
    for (;;) {
        // A job taken in the previous pass is always run, so no slot is left
        // marked running by a worker that stopped.
        if (pWorker->pfnJob) {
            pWorker->pfnJob(pWorker->pJobArg);
            pWorker->pfnJob = nullptr;
            s_JobMutex.Lock();
            ThreadJob& job = s_aJobQueue[pWorker->iJobIndex];
            job.pfnFunc = nullptr;
            job.pArg = nullptr;
            job.iState = JOB_STATE_FREE;
            s_JobMutex.Unlock();
        }
        if (pWorker->iStop.load()) {
            break;
        }
        const u64 uSeen = WakeCount();
        if (TakeJob(pWorker) < 0) {
            std::unique_lock<std::mutex> lock(s_WakeMutex);
            s_WakeCv.wait_for(lock, kIdleTimeout,
                              [&] { return s_uWakeCount != uSeen || pWorker->iStop.load() != 0; });
        }
    }
    return 0;
}

}  // namespace

CThread_OS::~CThread_OS()
{
    plat::Thread::Close(m_hThread);
}

s32 CThread_OS::Start(ThreadFunc pfnFunc, void* pArg, u32 uStackSize)
{
    m_pfnEntry = pfnFunc;
    m_pArg = pArg;
    m_hThread = plat::Thread::CreateSuspended(pfnFunc, pArg, uStackSize, m_pName);
    if (!m_hThread) {
        return -1;
    }
    m_hThread->Resume();
    return 0;
}

bool CThread_OS::Wait(s64 iTimeoutMs)
{
    if (!m_hThread) {
        return true;
    }
    if (!m_hThread->Wait(iTimeoutMs < 0 ? -1 : iTimeoutMs)) {
        return false;
    }
    plat::Thread::Close(m_hThread);
    m_hThread = nullptr;
    return true;
}

s32 CThread_User::Start(ThreadFunc pfnFunc, void* pArg, u32)
{
    m_pfnFunc = pfnFunc;
    m_pArg = pArg;
    m_iJobSlot = pfnFunc ? QueueJob(this, &m_uJobGeneration) : -1;
    return m_iJobSlot >= 0 ? 0 : -1;
}

bool CThread_User::Wait(s64 iTimeoutUs)
{
    return WaitJob(m_iJobSlot, m_uJobGeneration, iTimeoutUs);
}

ThreadTable& GetThreadTable()
{
    return s_ThreadTable;
}

s32 FindFreeThreadSlot()
{
    ThreadTable& table = s_ThreadTable;
    if (!IsTableSlot(table.iCursor)) {
        table.iCursor = 0;
    }
    for (s32 i = 0; i < THREAD_TABLE_SIZE; ++i) {
        if (!table.apThread[table.iCursor]) {
            return table.iCursor;
        }
        table.iCursor = (table.iCursor + 1) % THREAD_TABLE_SIZE;
    }
    return -1;
}

s32 CreateThreadObject(s32 iType, ThreadFunc pfnFunc, void* pArg, u32 uStackSize, const char* pName)
{
    if (iType != THREAD_TYPE_OS && iType != THREAD_TYPE_USER) {
        return -1;
    }
    const s32 iSlot = FindFreeThreadSlot();
    if (iSlot < 0) {
        return -1;
    }
    CThread* pThread = nullptr;
    if (iType == THREAD_TYPE_OS) {
        pThread = new CThread_OS(pName);
    } else {
        pThread = new CThread_User;
    }
    s_ThreadTable.apThread[iSlot] = pThread;
    const plat::GameClock* pGame = plat::GetGameClock();
    s_auMadeInPass[iSlot] = pGame != nullptr ? pGame->GetPass() : 0;
    if (pThread->Start(pfnFunc, pArg, uStackSize) != 0) {
        s_ThreadTable.apThread[iSlot] = nullptr;
        delete pThread;
        return -1;
    }
    return iSlot;
}

s32 CreateThreadJob(s32 iType, ThreadFunc pfnFunc, void* pArg, const char* pName)
{
    return CreateThreadObject(iType, pfnFunc, pArg, THREAD_JOB_STACK_SIZE, pName);
}

s32 PollThread(s32 iSlot, s64 iTimeout)
{
    if (!IsTableSlot(iSlot) || !s_ThreadTable.apThread[iSlot]) {
        return -1;
    }
    CThread* pThread = s_ThreadTable.apThread[iSlot];
    if (!pThread->Wait(iTimeout)) {
        return 0;
    }
    delete pThread;
    s_ThreadTable.apThread[iSlot] = nullptr;
    return 1;
}

s32 PollEndedJob(s32 iSlot, const std::atomic<bool>& bEnded)
{
    // On the game clock a job is handed over on the first poll in a pass
    // after the one that made it, however fast its thread ran: the game sees
    // the same thing on every run.
    if (const plat::GameClock* pGame = plat::GetGameClock();
        pGame != nullptr && IsTableSlot(iSlot) && s_ThreadTable.apThread[iSlot] != nullptr) {
        // Any other pass: a later one, or the clock started again since (a
        // thread made before it was reset is an earlier run's).
        return pGame->GetPass() != s_auMadeInPass[iSlot] ? PollThread(iSlot, WAIT_INFINITE) : 0;
    }
    if (!bEnded.load(std::memory_order_acquire) && IsTableSlot(iSlot) && s_ThreadTable.apThread[iSlot] != nullptr) {
        return 0;
    }
    return PollThread(iSlot, 0);
}

s32 QueueJob(void* pData, u32* puGeneration)
{
    s32 iFound = -1;
    s_JobMutex.Lock();
    for (s32 i = 0; i < JOB_QUEUE_SIZE; ++i) {
        ThreadJob& job = s_aJobQueue[i];
        if (job.iState == JOB_STATE_FREE) {
            job.pfnFunc = JobTrampoline;
            job.pArg = pData;
            job.iState = JOB_STATE_QUEUED;
            ++job.uGeneration;
            if (puGeneration) {
                *puGeneration = job.uGeneration;
            }
            iFound = i;
            break;
        }
    }
    s_JobMutex.Unlock();
    if (iFound >= 0) {
        WakeWorkers(false);
    }
    return iFound;
}

s32 TakeJob(JobWorker* pWorker)
{
    s32 iFound = -1;
    s_JobMutex.Lock();
    for (s32 i = 0; i < JOB_QUEUE_SIZE; ++i) {
        ThreadJob& job = s_aJobQueue[i];
        if (job.iState == JOB_STATE_QUEUED && job.pfnFunc) {
            pWorker->pfnJob = job.pfnFunc;
            pWorker->pJobArg = job.pArg;
            pWorker->iJobIndex = i;
            job.iState = JOB_STATE_RUNNING;
            iFound = i;
            break;
        }
    }
    s_JobMutex.Unlock();
    return iFound;
}

bool WaitJob(s32 iSlot, u32 uGeneration, s64 iTimeoutUs)
{
    if (iSlot < 0) {
        return true;
    }
    if (iSlot >= JOB_QUEUE_SIZE) {
        return true;  // never a queue slot: no job to wait for
    }
    const u64 uStart = GetMicroseconds();
    for (;;) {
        s_JobMutex.Lock();
        const ThreadJob& job = s_aJobQueue[iSlot];
        const bool bEnded = job.iState == JOB_STATE_FREE || job.uGeneration != uGeneration;
        s_JobMutex.Unlock();
        if (bEnded) {
            return true;
        }
        if (iTimeoutUs >= 0 && GetMicroseconds() - uStart > static_cast<u64>(iTimeoutUs)) {
            return false;
        }
        if (iTimeoutUs < 0 && plat::GetGameClock() != nullptr) {
            // A wait without limit on the game clock lets no game time pass
            // and checks again soon: the job is the next thing the pass needs.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            continue;
        }
        plat::GetClock().Sleep(1000);
    }
}

s32 GetJobState(s32 iSlot)
{
    if (iSlot < 0 || iSlot >= JOB_QUEUE_SIZE) {
        return -1;
    }
    s_JobMutex.Lock();
    const s32 iState = s_aJobQueue[iSlot].iState;
    s_JobMutex.Unlock();
    return iState;
}

namespace {

// Job records nobody polled (a read still in flight when the program
// stopped) are given back when the workers start again and at exit; threads
// of their own are left to run on.
void ReleaseUnpolledJobs()
{
    for (const JobWorker& worker : s_aJobWorker) {
        if (IsTableSlot(worker.iSlot)) {
            return;  // a worker may still be running one of them
        }
    }
    for (CThread*& pThread : s_ThreadTable.apThread) {
        if (pThread != nullptr && pThread->IsUserThread() != 0) {
            delete pThread;
            pThread = nullptr;
        }
    }
}

struct UnpolledJobsAtExit {
    ~UnpolledJobsAtExit() { ReleaseUnpolledJobs(); }
} s_UnpolledJobsAtExit;

}  // namespace

void StartJobWorkers()
{
    ReleaseUnpolledJobs();
    for (CThread*& pThread : s_ThreadTable.apThread) {
        pThread = nullptr;
    }
    s_ThreadTable.iCursor = 0;
    s_JobMutex.Lock();
    for (ThreadJob& job : s_aJobQueue) {
        job.pfnFunc = nullptr;
        job.pArg = nullptr;
        job.iState = JOB_STATE_FREE;
    }
    s_JobMutex.Unlock();
    for (JobWorker& worker : s_aJobWorker) {
        worker.iSlot = -1;
        worker.iStop.store(0);
        worker.pfnJob = nullptr;
        worker.pJobArg = nullptr;
        worker.iJobIndex = -1;
        worker.iSlot = CreateThreadObject(THREAD_TYPE_OS, JobWorkerProc, &worker, JOB_WORKER_STACK_SIZE, "JobWorker");
    }
}

void StopJobWorkers()
{
    for (JobWorker& worker : s_aJobWorker) {
        worker.iStop.store(1);
    }
    WakeWorkers(true);
    for (JobWorker& worker : s_aJobWorker) {
        if (IsTableSlot(worker.iSlot) && s_ThreadTable.apThread[worker.iSlot]) {
            PollThread(worker.iSlot, WAIT_INFINITE);
        }
        worker.iSlot = -1;
    }
}
