// Threads and jobs. Every thread but the main one is made through one table of
// 512 thread objects: a CThread_OS is a thread of its own, a CThread_User a
// job that one of the three job workers runs from a queue of 64 slots.
//
// Job use, from task updates (or the main thread at start-up and shutdown):
//   s32 iSlot = CreateThreadJob(THREAD_TYPE_USER, MyJob, pArg, "name");
//   ...each frame: PollThread(iSlot, 0) -> 0 still queued or running,
//                  1 finished (the slot is freed: stop polling it),
//                 -1 bad or empty slot.
// -1 from CreateThreadJob means no table slot or a full queue. PollThread
// with -1 waits without limit. The job function's return value is not kept:
// report results through the argument.
#pragma once

#include "base/types.h"

#include <atomic>

namespace plat {
class Thread;
}

typedef int (*ThreadFunc)(void* pArg);

enum ThreadType : s32 {
    THREAD_TYPE_OS = 0,
    THREAD_TYPE_USER = 1,
};

enum ThreadJobState : s32 {
    JOB_STATE_FREE = 0,
    JOB_STATE_QUEUED = 1,
    JOB_STATE_RUNNING = 2,
};

constexpr s32 THREAD_TABLE_SIZE = 512;
constexpr s32 JOB_QUEUE_SIZE = 64;
constexpr s32 JOB_WORKER_COUNT = 3;
constexpr u32 THREAD_JOB_STACK_SIZE = 64 * 1024;
constexpr u32 JOB_WORKER_STACK_SIZE = 2 * 1024 * 1024;
constexpr s64 WAIT_INFINITE = -1;

class CThread {
public:
    virtual ~CThread() = default;
    // 0 when started (or queued), -1 when not.
    virtual s32 Start(ThreadFunc pfnFunc, void* pArg, u32 uStackSize) = 0;
    // True once the thread or job has ended.
    virtual bool Wait(s64 iTimeout) = 0;
    virtual s32 IsUserThread() const = 0;
};

class CThread_OS final : public CThread {
public:
    explicit CThread_OS(const char* pName = nullptr) : m_pName(pName) {}
    ~CThread_OS() override;  // a thread still running is left to run on
    // Starts the thread suspended with the stack size, keeps its handle,
    // resumes it. The thread runs pfnFunc(pArg) once and ends.
    s32 Start(ThreadFunc pfnFunc, void* pArg, u32 uStackSize) override;
    // Time-out in milliseconds (-1 without limit). No handle: true. Ended:
    // the handle is closed.
    bool Wait(s64 iTimeoutMs) override;
    s32 IsUserThread() const override { return 0; }

    plat::Thread* m_hThread = nullptr;
    ThreadFunc m_pfnEntry = nullptr;
    void* m_pArg = nullptr;
    const char* m_pName = nullptr;
};

class CThread_User final : public CThread {
public:
    // Queues the job (the stack size is not used); -1 when the queue is full
    // or there is no function.
    s32 Start(ThreadFunc pfnFunc, void* pArg, u32 uStackSize) override;
    // Time-out in microseconds (-1 without limit): WaitJob on its own job.
    bool Wait(s64 iTimeoutUs) override;
    s32 IsUserThread() const override { return 1; }

    ThreadFunc m_pfnFunc = nullptr;
    void* m_pArg = nullptr;
    s32 m_iJobSlot = -1;        // -1 when queueing failed
    u32 m_uJobGeneration = 0;   // which use of the slot is this job's
};

// No lock guards the table: threads and jobs are made and polled from task
// updates, and from the main thread at start-up and shutdown.
struct ThreadTable {
    CThread* apThread[THREAD_TABLE_SIZE];
    s32 iCursor;  // the next slot to test
};
ThreadTable& GetThreadTable();

// From the cursor, tests up to 512 slots; the cursor moves past occupied ones
// and stays on the free slot found. -1 when all are taken.
s32 FindFreeThreadSlot();

// Type 0: a thread of its own; type 1: a job. The slot, or -1 (bad type, no
// free slot, or Start failed; a failed object never stays in the table).
s32 CreateThreadObject(s32 iType, ThreadFunc pfnFunc, void* pArg, u32 uStackSize, const char* pName);
s32 CreateThreadJob(s32 iType, ThreadFunc pfnFunc, void* pArg, const char* pName);

// -1 for a slot outside 0..511 or an empty one. 1 when the thread or job has
// ended: the object is deleted and the slot freed. 0 when still running after
// the time-out (ms for a thread, µs for a job; -1 without limit).
s32 PollThread(s32 iSlot, s64 iTimeout);

// For a job that sets bEnded as its last act: 0 at once while the flag is
// clear and the slot still holds the job, so a poll of a job in flight never
// waits; otherwise PollThread(iSlot, 0). (Workers started again drop the jobs
// they had queued and the table reports the slot empty: -1.) Clear the flag
// before the job is created. On the game clock (plat::GameClock) the job is
// handed over at a pass that does not depend on its thread's speed: 0 in the
// pass that made it, then the first poll waits for it to end (1).
s32 PollEndedJob(s32 iSlot, const std::atomic<bool>& bEnded);

// One slot of the job queue. The generation changes each time the slot is
// queued, so a waiter can tell its own job from a later one in the same slot.
struct ThreadJob {
    ThreadFunc pfnFunc;  // the trampoline that runs the CThread_User's job
    void* pArg;          // the CThread_User
    s32 iState;          // ThreadJobState
    u32 uGeneration;
};

struct JobWorker {
    s32 iSlot;  // thread-table slot, -1 when none
    std::atomic<s32> iStop;
    ThreadFunc pfnJob;  // the job taken, null when none
    void* pJobArg;
    s32 iJobIndex;
};

// Under the job lock: the lowest free slot becomes {trampoline, pData,
// queued}. Its index (and the job's generation), or -1 when all 64 are taken.
s32 QueueJob(void* pData, u32* puGeneration);
// Under the job lock: the lowest queued slot is handed to the worker and
// marked running. Its index, or -1.
s32 TakeJob(JobWorker* pWorker);
// True once the job of that slot and generation has ended (a negative slot:
// at once). False when more than iTimeoutUs microseconds passed first (-1:
// no limit). Polls every 1 ms of the clock.
bool WaitJob(s32 iSlot, u32 uGeneration, s64 iTimeoutUs);
s32 GetJobState(s32 iSlot);  // ThreadJobState, -1 for a bad slot

// Start-up: clears the thread table and the queue, starts the three workers.
void StartJobWorkers();
// Shutdown: stops the workers; each finishes the job it holds first. Jobs
// still queued are not run.
void StopJobWorkers();
