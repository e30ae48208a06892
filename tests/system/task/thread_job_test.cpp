// Threads, the thread table, the job queue and its workers, on a virtual
// clock so that every time-out is checked without sleeping.
#include <chrono>
#include "task_fixture.h"

#include "platform/sync.h"
#include "platform/thread.h"
#include "system/cwaitobject.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace tasktest;

namespace {

// One GateJob is shared by all jobs of a test. It only points to the event and the counter, so
// both must live until the last job has ended.
struct GateJob {
    plat::Event* pGate;
    std::atomic<int>* pRan;
};

// Keeps its worker busy until the gate opens. The counter goes up after the wait, so it counts
// jobs that got through, not jobs that were started.
int WaitForGate(void* pArg)
{
    GateJob* pJob = static_cast<GateJob*>(pArg);
    pJob->pGate->Wait(-1);
    pJob->pRan->fetch_add(1);
    return 0;
}

int CountRun(void* pArg)
{
    static_cast<std::atomic<int>*>(pArg)->fetch_add(1);
    return 0;
}

// Takes a slot of the thread table, not of the job queue. The cast is right only for entries made
// with THREAD_TYPE_USER, and the entry must not have been collected by PollThread yet.
CThread_User* JobObject(s32 iSlot)
{
    return static_cast<CThread_User*>(GetThreadTable().apThread[iSlot]);
}

int CountTableEntries()
{
    int iCount = 0;
    for (CThread* pThread : GetThreadTable().apThread) {
        iCount += pThread != nullptr;
    }
    return iCount;
}

// Takes a queue slot (m_iJobSlot), not the table slot that CreateThreadJob returns.
void WaitUntilRunning(s32 iQueueSlot)
{
    // Measured in real time: the worker needs real time to pick up the job, and the virtual clock
    // says nothing about that. After 30 seconds the test fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetJobState(iQueueSlot) != JOB_STATE_RUNNING) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "job in slot " << iQueueSlot << " never started running";
            return;
        }
        std::this_thread::yield();
    }
}

}  // namespace

TEST(Clock, VirtualTimeMovesOnlyWhenTimePasses)
{
    plat::VirtualClock clock;
    plat::SetClock(&clock);
    // Called after each change of clock, so that GetMicroseconds() counts from the clock now in
    // use.
    InitMicrosecondClock();
    clock.SetMicroseconds(123456);
    EXPECT_EQ(plat::GetClock().Microseconds(), 123456u);
    EXPECT_EQ(GetMicroseconds(), 123456u);
    plat::GetClock().Sleep(2500);
    // Sleep takes microseconds: 123456 + 2500 = 125956. The Spin below adds a single one.
    EXPECT_EQ(GetMicroseconds(), 125956u);
    plat::GetClock().Spin();
    EXPECT_EQ(GetMicroseconds(), 125957u);

    // A timed wait that nobody ends passes exactly its time-out, in 1 ms steps.
    plat::Event event(true, false);
    // A time-out of 0 only looks at the event and does not move the clock.
    EXPECT_FALSE(event.Wait(0));
    EXPECT_EQ(GetMicroseconds(), 125957u);
    EXPECT_FALSE(event.Wait(7));
    // Event waits are given in milliseconds, so 7 adds 7000 microseconds to 125957.
    EXPECT_EQ(GetMicroseconds(), 132957u);
    // The clock is a local object, so it is taken out of use before it ends.
    plat::SetClock(nullptr);
    InitMicrosecondClock();
}

TEST(Events, ManualStaysSetAutoLetsOneThrough)
{
    CEventFlg blank;
    EXPECT_FALSE(blank.Wait(0));
    blank.Set();  // no event yet: nothing happens
    EXPECT_FALSE(blank.Wait(0));

    CEventFlg manual;
    ASSERT_TRUE(manual.Create());
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    // The wait before this one did not use up the signal, so even a wait without time-out returns
    // at once.
    EXPECT_TRUE(manual.Wait(-1));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
    manual.Delete();
    EXPECT_FALSE(manual.IsCreated());

    // The first argument picks manual or automatic reset, the second the starting state. This
    // event starts set; the first wait takes the signal and the second finds none.
    plat::Event automatic(false, true);
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
}

TEST(Handoff, KeepsAPostForTheWaitAndHandsOverEveryTime)
{
    plat::Handoff early;
    early.Post();
    early.Post();  // two posts before the wait count once
    early.Wait();

    // Two threads hand over to each other many times: a post that found
    // its waiter asleep, or not yet asleep, is never lost.
    constexpr int kRounds = 20000;
    // One hand-off for each direction. The threads take strict turns, so a single lost post would
    // leave both asleep for good.
    plat::Handoff toOther, toFirst;
    std::atomic<int> iOther{0}, iFirst{0};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            toOther.Wait();
            iOther.fetch_add(1);
            toFirst.Post();
        }
    });
    std::thread first([&] {
        for (int i = 0; i < kRounds; ++i) {
            toOther.Post();
            toFirst.Wait();
            iFirst.fetch_add(1);
        }
    });
    // A lost post shows up as a count that stops short, so the wait for it is bounded in real
    // time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (iFirst.load() < kRounds && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(iFirst.load(), kRounds) << "a hand-over was lost after " << iOther.load() << " rounds";
    // Both threads must end before they are joined, and a std::thread that is destroyed unjoined
    // ends the process. Posting to both sides again and again gets them through their remaining
    // rounds.
    while (iFirst.load() < kRounds) {  // frees the threads of a failed run
        toOther.Post();
        toFirst.Post();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    first.join();
    other.join();
    EXPECT_EQ(iOther.load(), kRounds);
}

TEST(Mutex, OwnerMayLockAgainOthersWait)
{
    CMutex mutex;
    std::atomic<int> iInside{0};
    mutex.Lock();
    // A second lock by the same thread must not block, and it needs an unlock of its own.
    mutex.Lock();
    std::thread other([&] {
        mutex.Lock();
        iInside.store(1);
        mutex.Unlock();
    });
    // Goes from two holds to one, so the other thread still cannot have entered when the value is
    // read below.
    mutex.Unlock();
    EXPECT_EQ(iInside.load(), 0);  // still held once
    mutex.Unlock();
    other.join();
    EXPECT_EQ(iInside.load(), 1);
}

TEST(PlatformThread, RunsOnlyOnceResumed)
{
    plat::VirtualClock clock;
    plat::SetClock(&clock);
    std::atomic<int> iRan{0};
    plat::Thread* pThread = plat::Thread::CreateSuspended(CountRun, &iRan, 64 * 1024, "Suspended");
    ASSERT_NE(pThread, nullptr);
    // The thread is still suspended, so the wait runs out; on the virtual clock its 3 ms cost no
    // real time.
    EXPECT_FALSE(pThread->Wait(3));
    EXPECT_EQ(iRan.load(), 0);
    pThread->Resume();
    EXPECT_TRUE(pThread->Wait(-1));
    EXPECT_EQ(iRan.load(), 1);
    plat::Thread::Close(pThread);

    // Makes just one creation fail. The creation after the refused one succeeds, which shows that
    // the failure was used up.
    plat::FailNextThreadCreates(1);
    EXPECT_EQ(plat::Thread::CreateSuspended(CountRun, &iRan, 64 * 1024, "Refused"), nullptr);
    pThread = plat::Thread::CreateSuspended(CountRun, &iRan, 64 * 1024, "Next");
    ASSERT_NE(pThread, nullptr);
    plat::Thread::Close(pThread);  // never resumed: ends without running
    plat::SetClock(nullptr);
}

class JobTest : public TaskThreadsTest {};

TEST_F(JobTest, SixtyFifthJobIsRefusedAndLeavesNoObject)
{
    plat::Event gate(true, false);
    std::atomic<int> iRan{0};
    GateJob job{&gate, &iRan};
    // Taken as a base, so the later checks count only the entries that the jobs add.
    const int iLongLived = CountTableEntries();  // the workers and task threads
    EXPECT_EQ(iLongLived, JOB_WORKER_COUNT + 2);

    std::vector<s32> slots;
    for (int i = 0; i < JOB_QUEUE_SIZE; ++i) {
        // The gate is closed, so no job can end and free its place while the queue is being
        // filled. A job that a worker has already taken still holds its queue slot, or the next
        // creation would be accepted.
        const s32 iSlot = CreateThreadJob(THREAD_TYPE_USER, WaitForGate, &job, "gate");
        ASSERT_GE(iSlot, 0) << "job " << i;
        slots.push_back(iSlot);
    }
    EXPECT_EQ(CreateThreadJob(THREAD_TYPE_USER, WaitForGate, &job, "gate"), -1);
    // One entry for each accepted job and none for the refused one.
    EXPECT_EQ(CountTableEntries(), iLongLived + JOB_QUEUE_SIZE);

    gate.Set();
    for (s32 iSlot : slots) {
        // The first poll reports the end of the job and gives the table entry back, so the second
        // poll on the same slot finds nothing and returns -1.
        EXPECT_EQ(PollThread(iSlot, WAIT_INFINITE), 1);
        EXPECT_EQ(PollThread(iSlot, 0), -1);
    }
    EXPECT_EQ(iRan.load(), JOB_QUEUE_SIZE);
    EXPECT_EQ(CountTableEntries(), iLongLived);
}

TEST_F(JobTest, WorkersRunThreeJobsLowestSlotFirst)
{
    plat::Event gate(true, false);
    std::atomic<int> iRan{0};
    GateJob job{&gate, &iRan};
    std::vector<s32> slots;
    for (int i = 0; i < 4; ++i) {
        slots.push_back(CreateThreadJob(THREAD_TYPE_USER, WaitForGate, &job, "gate"));
        // Queue slots are given out from the lowest one up. None is freed in between, because
        // every job waits at the gate.
        ASSERT_EQ(JobObject(slots.back())->m_iJobSlot, i);
    }
    for (int i = 0; i < 3; ++i) {
        WaitUntilRunning(i);
    }
    // The three workers hold slots 0 to 2 and cannot move on before the gate opens, so the fourth
    // job must still be waiting.
    EXPECT_EQ(GetJobState(3), JOB_STATE_QUEUED);
    gate.Set();
    for (s32 iSlot : slots) {
        EXPECT_EQ(PollThread(iSlot, WAIT_INFINITE), 1);
    }
    EXPECT_EQ(iRan.load(), 4);
}

TEST_F(JobTest, PollTimeOutsPassOnTheClock)
{
    plat::Event gate(true, false);
    std::atomic<int> iRan{0};
    GateJob job{&gate, &iRan};
    const s32 iJob = CreateThreadJob(THREAD_TYPE_USER, WaitForGate, &job, "gate");
    // A thread of its own and not a queued job; PollThread takes both kinds by table slot.
    const s32 iThread = CreateThreadObject(THREAD_TYPE_OS, WaitForGate, &job, 64 * 1024, "Gated");
    ASSERT_GE(iJob, 0);
    ASSERT_GE(iThread, 0);

    // {slot, time-out, clock time it takes}: jobs in µs, polling once more
    // after the time-out; threads in ms.
    struct Case {
        s32 iSlot;
        s64 iTimeout;
        u64 uPassed;
    };
    // Job waits pass in steps of 1000 µs: a time-out of 0 costs one step, and 2500 ends after the
    // third, at 3000. Thread waits cost their exact time-out, 4 ms being 4000 µs.
    const Case aCase[] = {{iJob, 0, 1000}, {iJob, 2500, 3000}, {iThread, 0, 0}, {iThread, 4, 4000}};
    for (const Case& c : aCase) {
        const u64 uStart = m_Clock.GetMicroseconds();
        // The result 0 means still running. The entry stays in the table, so the same slot can be
        // polled again for the next case.
        EXPECT_EQ(PollThread(c.iSlot, c.iTimeout), 0) << "slot " << c.iSlot << " time-out " << c.iTimeout;
        EXPECT_EQ(m_Clock.GetMicroseconds() - uStart, c.uPassed) << "slot " << c.iSlot << " time-out " << c.iTimeout;
    }

    gate.Set();
    EXPECT_EQ(PollThread(iJob, WAIT_INFINITE), 1);
    EXPECT_EQ(PollThread(iThread, WAIT_INFINITE), 1);
    EXPECT_EQ(GetThreadTable().apThread[iJob], nullptr);
    EXPECT_EQ(GetThreadTable().apThread[iThread], nullptr);
    EXPECT_EQ(iRan.load(), 2);

    const u64 uStart = m_Clock.GetMicroseconds();
    // Queue slot -1 stands for no job and counts as ended, so even the wait without time-out
    // returns at once and the clock stands still.
    EXPECT_TRUE(WaitJob(-1, 0, WAIT_INFINITE));
    EXPECT_TRUE(WaitJob(-1, 0, 0));
    EXPECT_EQ(m_Clock.GetMicroseconds(), uStart);
}

TEST_F(JobTest, WaitIgnoresALaterJobInTheSameQueueSlot)
{
    std::atomic<int> iRan{0};
    const s32 iFirst = CreateThreadJob(THREAD_TYPE_USER, CountRun, &iRan, "first");
    ASSERT_GE(iFirst, 0);
    CThread_User* pFirst = JobObject(iFirst);
    // Waits for the job itself and not through PollThread, which would collect the entry; the
    // first object has to stay in the table for the checks below.
    ASSERT_TRUE(WaitJob(pFirst->m_iJobSlot, pFirst->m_uJobGeneration, WAIT_INFINITE));

    plat::Event gate(true, false);
    GateJob job{&gate, &iRan};
    const s32 iSecond = CreateThreadJob(THREAD_TYPE_USER, WaitForGate, &job, "second");
    ASSERT_GE(iSecond, 0);
    // Both objects now name the same queue slot, and only the generation tells their jobs apart.
    // Without it, polling the first would wait for the second, which is held at the gate.
    ASSERT_EQ(JobObject(iSecond)->m_iJobSlot, pFirst->m_iJobSlot);

    // The first job has ended; the second one in its queue slot is not its own.
    EXPECT_EQ(PollThread(iFirst, 0), 1);
    EXPECT_EQ(PollThread(iSecond, 0), 0);
    gate.Set();
    EXPECT_EQ(PollThread(iSecond, WAIT_INFINITE), 1);
}

TEST_F(JobTest, SlotSearchWrapsAndStaysOnTheSlotFound)
{
    ThreadTable& table = GetThreadTable();
    CThread_OS busy;  // never started: only occupies a slot
    table.apThread[THREAD_TABLE_SIZE - 1] = &busy;
    // The search starts at the cursor. With the last slot taken, it has to go on from the
    // beginning of the table.
    table.iCursor = THREAD_TABLE_SIZE - 1;

    std::atomic<int> iRan{0};
    const s32 iSlot = CreateThreadJob(THREAD_TYPE_USER, CountRun, &iRan, "wrap");
    // Slots 0..4 hold the workers and the task threads.
    EXPECT_EQ(iSlot, JOB_WORKER_COUNT + 2);
    // The cursor stays on the slot it found and does not move past it. That is why the next job
    // gets the same slot again once this one has been collected.
    EXPECT_EQ(table.iCursor, iSlot);
    EXPECT_EQ(PollThread(iSlot, WAIT_INFINITE), 1);
    EXPECT_EQ(CreateThreadJob(THREAD_TYPE_USER, CountRun, &iRan, "again"), iSlot);
    EXPECT_EQ(PollThread(iSlot, WAIT_INFINITE), 1);
    // The object is a local and was never started, so its pointer must leave the table before it
    // ends and before TearDown stops the threads.
    table.apThread[THREAD_TABLE_SIZE - 1] = nullptr;
}

TEST_F(JobTest, FailedStartsAndBadArgumentsLeaveNothingBehind)
{
    std::atomic<int> iRan{0};
    // Noted before the failures, so that a slot or cursor changed by one of them is seen
    // afterwards.
    const s32 iNext = FindFreeThreadSlot();
    const int iEntries = CountTableEntries();

    plat::FailNextThreadCreates(1);
    EXPECT_EQ(CreateThreadObject(THREAD_TYPE_OS, CountRun, &iRan, 64 * 1024, "refused"), -1);
    EXPECT_EQ(CreateThreadJob(THREAD_TYPE_USER, nullptr, &iRan, "no function"), -1);
    // The types used by these tests are THREAD_TYPE_OS and THREAD_TYPE_USER; 2 is refused before
    // anything is entered in the table.
    EXPECT_EQ(CreateThreadObject(2, CountRun, &iRan, 64 * 1024, "bad type"), -1);
    EXPECT_EQ(CountTableEntries(), iEntries);
    EXPECT_EQ(FindFreeThreadSlot(), iNext);

    // One below the table, one past its end, and a valid but empty slot all give -1.
    EXPECT_EQ(PollThread(-1, 0), -1);
    EXPECT_EQ(PollThread(THREAD_TABLE_SIZE, 0), -1);
    EXPECT_EQ(PollThread(iNext, 0), -1);

    const s32 iSlot = CreateThreadObject(THREAD_TYPE_OS, CountRun, &iRan, 64 * 1024, "works");
    EXPECT_EQ(iSlot, iNext);
    EXPECT_EQ(PollThread(iSlot, WAIT_INFINITE), 1);
    // Only the last thread ran; none of the refused calls reached the function.
    EXPECT_EQ(iRan.load(), 1);
}

TEST_F(JobTest, StoppingWorkersLetsRunningJobsFinish)
{
    plat::Event gate(true, false);
    std::atomic<int> iRan{0};
    GateJob job{&gate, &iRan};
    std::vector<s32> slots;
    for (int i = 0; i < JOB_WORKER_COUNT; ++i) {
        slots.push_back(CreateThreadJob(THREAD_TYPE_USER, WaitForGate, &job, "gate"));
        // Waiting for each job in turn makes sure that all the workers are busy before they are
        // told to stop; a job still in the queue would blur the check.
        WaitUntilRunning(i);
    }
    // Stopping waits for the running jobs, and those wait for the gate. It therefore runs on a
    // second thread, while this one opens the gate.
    std::thread stopper(StopJobWorkers);
    gate.Set();
    stopper.join();
    EXPECT_EQ(iRan.load(), JOB_WORKER_COUNT);
    for (s32 iSlot : slots) {
        // The workers are gone, but the jobs' table entries remain until polled and report the end
        // without any waiting.
        EXPECT_EQ(PollThread(iSlot, 0), 1);
    }
}

TEST_F(JobTest, AJobNobodyPolledIsGivenBackWhenTheWorkersStartAgain)
{
    // Left in the table, the record would be lost when the table is cleared
    // (the leak check at exit reports it).
    std::atomic<int> iRan{0};
    const s32 iSlot = CreateThreadJob(THREAD_TYPE_USER, CountRun, &iRan, "unpolled");
    ASSERT_GE(iSlot, 0);
    // The task threads hold table slots too, so they are stopped before the workers start again
    // and are started after them, in the order SetUp uses.
    StopTaskThreads();
    StopJobWorkers();
    StartJobWorkers();
    StartTaskThreads();
    // The slot number from before the restart no longer leads to an entry.
    EXPECT_EQ(PollThread(iSlot, 0), -1);
}
