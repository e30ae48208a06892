/*
 * Keeps a fixed pool of tasks and runs them one frame at a time: RunTaskFrame flattens the tree
 * under the root into a list, sorts it, commits pending state and then wakes worker threads that
 * walk that same list for updates and drawing. Creation and the tree operations write m_Next,
 * while callbacks are taken from m_Current. CanUpdate and CanDraw look at both, so a kill or a
 * switch-off acts at once, but a switch-on waits for the commit in BeginTaskFrame or EndTaskFrame.
 * StartTaskThreads has to come before the root is created, because it empties the pool.
 */
#include "system/ctask.h"

#include "platform/clock.h"
#include "platform/sync.h"

#include "system/cthread.h"
#include "system/cwaitobject.h"
#include "system/frame_present.h"

#include <cstring>

namespace {

// In construction order: hand-overs, shared draw mutex, task locks, records.
constinit plat::Handoff s_MainThreadStart;
constinit plat::Handoff s_MainThreadDone;
constinit plat::Handoff s_DispThreadStart;
constinit plat::Handoff s_DispThreadDone;
// On the game clock the passes run one after the other: "MainThread" hands
// straight on to "DispThread", which hands back to the frame's thread.
constinit std::atomic<bool> s_bPassesChained{false};
// Between StartTaskThreads and StopTaskThreads; outside them a frame runs no passes.
constinit bool s_bTaskThreadsStarted = false;
CMutex s_SharedDrawMutex;
CMutex s_TaskUpdateLock;
CMutex s_TaskDrawLock;
constinit CTask s_aTask[TASK_POOL_SIZE];

constinit CTask* s_pRootTask = nullptr;
constinit CTask* s_pLoaderTask = nullptr;
// Filled on the frame's thread before the passes start and only read while they run, so both task
// threads walk it without a lock of its own. A listed record may be freed or reused during the
// frame, which is why each use tests the record again.
constinit CTask* s_apActive[TASK_POOL_SIZE] = {};
constinit s32 s_iActiveCount = 0;

// See SetTaskJobInFlight.
constinit CTask* s_pJobTask = nullptr;
using JobWaitFunc = void (*)();
// Set or cleared together with s_pJobTask.
constinit JobWaitFunc s_pfnJobWait = nullptr;

constinit s32 s_iMainThreadSlot = -1;
constinit s32 s_iDispThreadSlot = -1;
constinit std::atomic<s32> s_iTaskThreadQuit{0};
constinit std::atomic<s32> s_iTaskDrawEnabled{0};

// Null: the frame's own host (frame_present.h). A test may put its own in.
constinit std::atomic<CTaskDrawHost*> s_pDrawHost{nullptr};

// The visibility switches and draw callbacks of a listed task are read by
// "DispThread" while "MainThread" may kill the task and hand its record to a
// new one. Those fields are written and read as relaxed atomics; the rest of
// a record is only touched by the main thread and "MainThread".
template <class T>
T LoadShared(T& rValue)
{
    // An atomic_ref needs its object aligned to required_alignment; a type that needs more than
    // its natural alignment fails to compile here.
    static_assert(std::atomic_ref<T>::required_alignment == alignof(T));
    return std::atomic_ref<T>(rValue).load(std::memory_order_relaxed);
}

template <class T>
void StoreShared(T& rValue, T value)
{
    std::atomic_ref<T>(rValue).store(value, std::memory_order_relaxed);
}

void ClearState(TaskState& state)
{
    state.pfnBegin = nullptr;
    state.pfnUpdate = nullptr;
    state.pfnPostUpdate = nullptr;
    // The type is spelled out because deducing T from both the field and nullptr would give two
    // different types.
    StoreShared<TaskFunc>(state.pfnPreDraw, nullptr);
    StoreShared<TaskFunc>(state.pfnDraw, nullptr);
    state.pfnReserved5 = nullptr;
    StoreShared<TaskFunc>(state.pfnThirdDraw, nullptr);
    StoreShared<TaskFunc>(state.pfnOverlayDraw, nullptr);
    state.pfnReserved8 = nullptr;
    state.pfnReserved9 = nullptr;
    state.pfnEnd = nullptr;
    state.pfnKill = nullptr;
    state.pFirstChild = nullptr;
    state.pNextSibling = nullptr;
    state.pParent = nullptr;
    state.iUpdateEnabled = 0;
    StoreShared<s32>(state.iVisible, 0);
    state.iPriority = 0;
}

// Leaves m_iInUse alone: the callers decide when the record counts as free or taken.
void ClearRecord(CTask& task)
{
    ClearState(task.m_Current);
    ClearState(task.m_Next);
    task.m_iStep = TASK_FIRST_STEP;
    task.m_iResult = 0;
    task.m_iFrameCount = 0;
    std::memset(task.m_abUserArea, 0, sizeof(task.m_abUserArea));
}

// Lists a node before its children and the children before its next sibling. A disabled node hides
// its whole subtree: for A (with child A1) and B the list is A, A1, B, but only B once A is
// switched off. Drawing uses the same list, so a task with updates off is not drawn either, even
// when visible.
void WalkTasks(CTask* pNode)
{
    for (; pNode; pNode = pNode->m_Next.pNextSibling) {
        if (pNode->IsInUse() && pNode->m_Next.iUpdateEnabled) {
            if (s_iActiveCount >= TASK_POOL_SIZE) {
                return;
            }
            s_apActive[s_iActiveCount++] = pNode;
            WalkTasks(pNode->m_Next.pFirstChild);
        }
    }
}

bool CanUpdate(CTask* pTask)
{
    // The current switch is still 0 in a record that was freed and handed out again during this
    // frame, so a new task in an old list entry does not run before its first commit. The next
    // switch lets a task disabled by an earlier callback drop out in the same frame.
    return pTask->IsInUse() && pTask->m_Next.iUpdateEnabled && pTask->m_Current.iUpdateEnabled == 1;
}

bool CanDraw(CTask* pTask)
{
    return pTask->IsInUse() && LoadShared(pTask->m_Next.iVisible) && LoadShared(pTask->m_Current.iVisible) == 1;
}

void UpdatePasses()
{
    for (s32 i = 0; i < s_iActiveCount; ++i) {
        CTask* pTask = s_apActive[i];
        if (CanUpdate(pTask) && pTask->m_Current.pfnUpdate) {
            pTask->m_Current.pfnUpdate(pTask);
        }
    }
    s_SharedDrawMutex.Lock();
    // Tested afresh, since an update callback in the loop above may have killed or disabled tasks
    // further down the list.
    for (s32 i = 0; i < s_iActiveCount; ++i) {
        CTask* pTask = s_apActive[i];
        if (CanUpdate(pTask) && pTask->m_Current.pfnPostUpdate) {
            pTask->m_Current.pfnPostUpdate(pTask);
        }
    }
    s_SharedDrawMutex.Unlock();
}

void DrawCallbacks(TaskFunc TaskState::*pSlot)
{
    for (s32 i = 0; i < s_iActiveCount; ++i) {
        CTask* pTask = s_apActive[i];
        if (CanDraw(pTask)) {
            // Loaded once into a local, so the null test and the call use the same pointer even if
            // the update thread clears the record in between.
            if (TaskFunc pfn = LoadShared(pTask->m_Current.*pSlot)) {
                pfn(pTask);
            }
        }
    }
}

void DrawPasses()
{
    if (!s_iTaskDrawEnabled.load()) {
        return;
    }
    // Read once, so that the whole pass talks to one host even if SetTaskDrawHost is called
    // meanwhile.
    CTaskDrawHost* pOverride = s_pDrawHost.load();
    CTaskDrawHost& host = pOverride ? *pOverride : GetFrameDrawHost();
    s_SharedDrawMutex.Lock();
    host.ClearDeviceErrors();
    // These callbacks run before the off-screen targets are bound and cleared; the later groups
    // draw on top of the cleared picture.
    DrawCallbacks(&TaskState::pfnPreDraw);
    host.BindOffscreenTargets();
    host.ClearOffscreen(TASK_CLEAR_COLOUR, 1.0f, 0);
    host.BeginShaderBank();
    DrawCallbacks(&TaskState::pfnDraw);
    host.EndShaderBank();
    DrawCallbacks(&TaskState::pfnThirdDraw);
    DrawCallbacks(&TaskState::pfnOverlayDraw);
    host.MarkOffscreenUnbound();
    s_SharedDrawMutex.Unlock();
}

// "MainThread" and "DispThread": wait for the start, run the pass under the
// thread's task lock, hand over (to the pass that follows when the passes
// are chained, else back to the frame); end when told to quit.
struct TaskThread {
    plat::Handoff* pStart;
    plat::Handoff* pDone;
    plat::Handoff* pChainedNext;  // null: the last pass
    CMutex* pLock;
    void (*pfnPass)();
};
constinit TaskThread s_MainThread{&s_MainThreadStart, &s_MainThreadDone, &s_DispThreadStart, &s_TaskUpdateLock,
                                  UpdatePasses};
constinit TaskThread s_DispThread{&s_DispThreadStart, &s_DispThreadDone, nullptr, &s_TaskDrawLock, DrawPasses};

int TaskThreadProc(void* pArg)
{
    const TaskThread& thread = *static_cast<const TaskThread*>(pArg);
    for (;;) {
        thread.pStart->Wait();
        // Tested after the wait and before the pass: a stopping thread is woken by a post like any
        // other, and must leave without running callbacks or posting a hand-over.
        if (s_iTaskThreadQuit.load()) {
            break;
        }
        thread.pLock->Lock();
        thread.pfnPass();
        thread.pLock->Unlock();
        if (thread.pChainedNext != nullptr && s_bPassesChained.load(std::memory_order_relaxed)) {
            // A draw pass with drawing off does nothing: its thread is not
            // woken for it, and the frame's thread is handed back at once.
            if (s_iTaskDrawEnabled.load()) {
                thread.pChainedNext->Post();
            } else {
                s_DispThreadDone.Post();
            }
        } else {
            thread.pDone->Post();
        }
    }
    return 0;
}

void StopTaskThread(s32& iSlot)
{
    if (iSlot >= 0 && iSlot < THREAD_TABLE_SIZE && GetThreadTable().apThread[iSlot]) {
        PollThread(iSlot, WAIT_INFINITE);
    }
    // The slot is passed by reference and reset, so stopping the same thread again finds nothing
    // to wait for.
    iSlot = -1;
}

// Called before pKilled's kill callback: a job working for pKilled or a
// task under it ends first.
void EndJobUnder(const CTask* pKilled)
{
    if (s_pJobTask == nullptr) {
        return;
    }
    const CTask* pTask = s_pJobTask;
    // Climbs from the job's task towards the root. For a job of C under L under the root, killing
    // L matches after one step, while killing a sibling of L runs off the top to null and leaves
    // the job alone. The step limit equals the pool size, enough for the deepest possible chain.
    for (s32 i = 0; i < TASK_POOL_SIZE && pTask != nullptr && pTask != pKilled; ++i) {
        pTask = pTask->m_Next.pParent;
    }
    if (pTask != pKilled) {
        return;
    }
    const JobWaitFunc pfnWait = s_pfnJobWait;
    // Forgotten before the wait is called, so a kill made from inside the wait function would not
    // wait for the same job again.
    s_pJobTask = nullptr;
    s_pfnJobWait = nullptr;
    if (pfnWait != nullptr) {
        pfnWait();
    }
}

}  // namespace

void SetTaskJobInFlight(CTask* pTask, void (*pfnWait)())
{
    // A null in either argument clears both, so EndJobUnder does not meet a task without its wait
    // function.
    s_pJobTask = pfnWait != nullptr ? pTask : nullptr;
    s_pfnJobWait = pTask != nullptr ? pfnWait : nullptr;
}

void CTask::Kill()
{
    EndJobUnder(this);
    // Taken from the current state: a callback given to SetKillFunc counts only after the next
    // commit, so a task killed in the frame that created it has none to run.
    if (m_Current.pfnKill) {
        m_Current.pfnKill(this);
    }
    // Freed only after the callback, which can still use its record and cannot be handed that same
    // record by AllocTask. The unlinking below recognises the killed child by this cleared mark.
    m_iInUse.store(0);
    KillChildren();
    CTask* pParent = m_Next.pParent;
    if (!pParent) {
        return;
    }
    // Takes one freed child out of the parent's list; the freed record still holds its sibling
    // link, which closes the gap. With children A, B, C and B killed, A is linked to C. If A is
    // killed, the parent's first child becomes B.
    CTask* pFirst = pParent->m_Next.pFirstChild;
    if (pFirst && !pFirst->IsInUse()) {
        pParent->m_Next.pFirstChild = pFirst->m_Next.pNextSibling;
        return;
    }
    for (CTask* pChild = pFirst; pChild; pChild = pChild->m_Next.pNextSibling) {
        CTask* pSibling = pChild->m_Next.pNextSibling;
        if (pSibling && !pSibling->IsInUse()) {
            pChild->m_Next.pNextSibling = pSibling->m_Next.pNextSibling;
            return;
        }
    }
}

void CTask::KillTree()
{
    EndJobUnder(this);
    if (m_Current.pfnKill) {
        m_Current.pfnKill(this);
    }
    m_iInUse.store(0);
    KillChildren();
    // Following siblings go too, so this suits a whole child list and not a single task; Kill is
    // the one that spares siblings. Callbacks run parent first, then children, then the next
    // sibling.
    if (m_Next.pNextSibling) {
        m_Next.pNextSibling->KillTree();
        m_Next.pNextSibling = nullptr;
    }
}

void CTask::KillChildren()
{
    if (m_Next.pFirstChild) {
        m_Next.pFirstChild->KillTree();
        // The whole list below is freed at this point, so dropping the head is enough and no child
        // needs unlinking one by one.
        m_Next.pFirstChild = nullptr;
    }
}

void CTask::DisableTree()
{
    // Starting from a first child this reaches the complete list of siblings and everything below
    // them. Only the next state is written, but CanUpdate reads it, so the remaining callbacks of
    // this frame are skipped already.
    for (CTask* pTask = this; pTask; pTask = pTask->m_Next.pNextSibling) {
        pTask->m_Next.iUpdateEnabled = 0;
        if (pTask->m_Next.pFirstChild) {
            pTask->m_Next.pFirstChild->DisableTree();
        }
    }
}

void CTask::EnableTree()
{
    for (CTask* pTask = this; pTask; pTask = pTask->m_Next.pNextSibling) {
        pTask->m_Next.iUpdateEnabled = 1;
        if (pTask->m_Next.pFirstChild) {
            pTask->m_Next.pFirstChild->EnableTree();
        }
    }
}

void CTask::EnableWithChildren()
{
    m_Next.iUpdateEnabled = 1;
    if (m_Next.pFirstChild) {
        m_Next.pFirstChild->EnableTree();
    }
}

void CTask::SetParentResult(s32 iResult)
{
    if (m_Next.pParent) {
        // The result is not part of the double state: the parent can read it in the same frame,
        // without a commit.
        m_Next.pParent->m_iResult = iResult;
    }
}

TaskWord CTask::GetUserWord(s32 iIndex) const
{
    if (iIndex < 0 || iIndex >= TASK_USER_WORD_COUNT) {
        return 0;
    }
    TaskWord word;
    // The area is raw bytes, so the word is copied out instead of being read through a cast
    // pointer.
    std::memcpy(&word, m_abUserArea + iIndex * sizeof(TaskWord), sizeof(word));
    return word;
}

CTask* AllocTask(CTask* pParent, TaskFunc pfnPostUpdate, TaskFunc pfnUpdate)
{
    CTask* pTask = nullptr;
    for (CTask& task : s_aTask) {
        if (!task.IsInUse()) {
            pTask = &task;
            break;
        }
    }
    if (!pTask) {
        return nullptr;
    }
    // Cleared before it is marked in use: a draw thread that sees the new mark then also finds the
    // current visible switch at 0 and skips the task.
    ClearRecord(*pTask);
    pTask->m_iInUse.store(1);
    TaskState& next = pTask->m_Next;
    next.pfnUpdate = pfnUpdate;
    next.pfnPostUpdate = pfnPostUpdate;
    next.pParent = pParent;
    next.iPriority = TASK_DEFAULT_PRIORITY;
    next.iUpdateEnabled = 1;
    StoreShared<s32>(next.iVisible, 1);
    // A new child goes to the end of the list, so siblings are listed in order of creation. With a
    // null parent the record is linked nowhere, and CollectActiveTasks reaches it only if it is
    // made the root.
    if (pParent) {
        if (!pParent->m_Next.pFirstChild) {
            pParent->m_Next.pFirstChild = pTask;
        } else {
            CTask* pLast = pParent->m_Next.pFirstChild;
            while (pLast->m_Next.pNextSibling) {
                pLast = pLast->m_Next.pNextSibling;
            }
            pLast->m_Next.pNextSibling = pTask;
        }
    }
    return pTask;
}

CTask* CreateRootTask(TaskFunc pfnUpdate)
{
    CTask* pTask = AllocTask(nullptr, nullptr, pfnUpdate);
    if (pTask) {
        // Makes the root current immediately instead of leaving it to a later commit.
        pTask->m_Current = pTask->m_Next;
        s_pRootTask = pTask;
    }
    return pTask;
}

CTask* CreateTask(CTask* pParent, TaskFunc pfnPostUpdate, TaskFunc pfnUpdate, TaskWord w0, TaskWord w1, TaskWord w2,
                  TaskWord w3)
{
    CTask* pTask = AllocTask(pParent, pfnPostUpdate, pfnUpdate);
    if (pTask) {
        const TaskWord aWord[4] = {w0, w1, w2, w3};
        // The words fill the start of the user area; the rest stays zero from ClearRecord.
        std::memcpy(pTask->m_abUserArea, aWord, sizeof(aWord));
    }
    return pTask;
}

CTask* CreateTaskWithParams(CTask* pParent, TaskFunc pfnPostUpdate, TaskFunc pfnUpdate, const void* pParams)
{
    CTask* pTask = AllocTask(pParent, pfnPostUpdate, pfnUpdate);
    if (pTask && pParams) {
        // Copies the full TASK_USER_AREA_SIZE whatever the caller uses, so a smaller parameter
        // struct has to be padded to 64 bytes.
        std::memcpy(pTask->m_abUserArea, pParams, TASK_USER_AREA_SIZE);
    }
    return pTask;
}

CTask* GetRootTask()
{
    return s_pRootTask;
}

void SetLoaderTask(CTask* pTask)
{
    s_pLoaderTask = pTask;
}

CTask* GetLoaderTask()
{
    return s_pLoaderTask;
}

void DisableLoaderChildren()
{
    if (s_pLoaderTask && s_pLoaderTask->m_Next.pFirstChild) {
        // Going in at the first child covers all the workers and their subtrees, while the
        // loader's own switch is untouched.
        s_pLoaderTask->m_Next.pFirstChild->DisableTree();
    }
}

bool LoaderHasChildren()
{
    // Reads the next state, so a worker that was created or killed earlier in this frame already
    // counts.
    return s_pLoaderTask && s_pLoaderTask->m_Next.pFirstChild;
}

void CollectActiveTasks()
{
    s_iActiveCount = 0;
    CTask* pRoot = s_pRootTask;
    if (!pRoot) {
        return;
    }
    if (pRoot->IsInUse() && pRoot->m_Next.iUpdateEnabled) {
        s_apActive[s_iActiveCount++] = pRoot;
        WalkTasks(pRoot->m_Next.pFirstChild);
    }
    WalkTasks(pRoot->m_Next.pNextSibling);
}

void SortActiveTasks()
{
    for (s32 j = 0; j < s_iActiveCount; ++j) {
        for (s32 i = s_iActiveCount - 1; i >= j; --i) {
            // Uses the next priority, so a change made between frames orders this frame already.
            // Equal priorities are not swapped with each other, but a swap with a third task can
            // reverse them: a(32), b(32), c(10) becomes c, b, a. Code that depends on an order
            // needs distinct priorities.
            if (s_apActive[j]->m_Next.iPriority > s_apActive[i]->m_Next.iPriority) {
                CTask* pSwap = s_apActive[j];
                s_apActive[j] = s_apActive[i];
                s_apActive[i] = pSwap;
            }
        }
    }
}

void BeginTaskFrame()
{
    for (s32 i = 0; i < s_iActiveCount; ++i) {
        CTask* pTask = s_apActive[i];
        if (!pTask->IsInUse()) {
            continue;
        }
        // Changes made between frames (on the main thread) become current
        // here; changes made during a frame were committed by its end phase.
        pTask->m_Current = pTask->m_Next;
        if (pTask->m_Current.pfnBegin) {
            pTask->m_Current.pfnBegin(pTask);
        }
    }
}

void EndTaskFrame()
{
    for (s32 i = 0; i < s_iActiveCount; ++i) {
        CTask* pTask = s_apActive[i];
        if (!pTask->IsInUse()) {
            continue;
        }
        if (pTask->m_Current.pfnEnd) {
            pTask->m_Current.pfnEnd(pTask);
        }
        // Counted after the end callback, which therefore sees 0 in the task's first frame.
        ++pTask->m_iFrameCount;
    }
    // Goes through the whole pool and not the active list, because tasks created during this frame
    // are not listed yet but must be committed too.
    for (CTask& task : s_aTask) {
        if (task.IsInUse()) {
            task.m_Current = task.m_Next;
        }
    }
}

s32 GetActiveTaskCount()
{
    return s_iActiveCount;
}

CTask* GetActiveTask(s32 iIndex)
{
    return iIndex >= 0 && iIndex < s_iActiveCount ? s_apActive[iIndex] : nullptr;
}

void RunTaskFrame()
{
    s_TaskUpdateLock.Lock();
    s_TaskDrawLock.Lock();
    CollectActiveTasks();
    SortActiveTasks();
    BeginTaskFrame();
    // Both locks have to be free before the passes start: each task thread takes its own, and the
    // waits below would not return if this thread still held them.
    s_TaskUpdateLock.Unlock();
    s_TaskDrawLock.Unlock();

    if (!s_bTaskThreadsStarted) {
        // No task threads: no passes.
    } else if (plat::GetGameClock() != nullptr) {
        // On the game clock the draw pass follows the update pass instead
        // of running beside it: what a draw changes and an update reads (a
        // clip's end, a widget's step) is seen at the same point every run.
        // "MainThread" starts "DispThread" itself: three hand-overs a pass.
        s_bPassesChained.store(true, std::memory_order_relaxed);
        s_MainThreadStart.Post();
        // In this mode only s_DispThreadDone is posted, by "DispThread" or, with drawing off, by
        // "MainThread" in its place.
        s_DispThreadDone.Wait();
    } else {
        s_bPassesChained.store(false, std::memory_order_relaxed);
        // The draw pass beside the update; with drawing off it would do
        // nothing, and its thread is not woken for it.
        const bool bDraw = s_iTaskDrawEnabled.load() != 0;
        s_MainThreadStart.Post();
        if (bDraw) {
            s_DispThreadStart.Post();
        }
        s_MainThreadDone.Wait();
        if (bDraw) {
            s_DispThreadDone.Wait();
        }
    }

    s_TaskUpdateLock.Lock();
    s_TaskDrawLock.Lock();
    EndTaskFrame();
    s_TaskUpdateLock.Unlock();
    s_TaskDrawLock.Unlock();
}

void StartTaskThreads()
{
    SetTaskDrawEnabled(0);
    s_iTaskThreadQuit.store(0);
    // Drops posts left over from an earlier stop, which would otherwise wake a new thread without
    // a frame.
    s_MainThreadStart.Clear();
    s_MainThreadDone.Clear();
    s_DispThreadStart.Clear();
    s_DispThreadDone.Clear();
    s_bTaskThreadsStarted = true;
    s_iMainThreadSlot =
        CreateThreadObject(THREAD_TYPE_OS, TaskThreadProc, &s_MainThread, TASK_THREAD_STACK_SIZE, "MainThread");
    s_iDispThreadSlot =
        CreateThreadObject(THREAD_TYPE_OS, TaskThreadProc, &s_DispThread, TASK_THREAD_STACK_SIZE, "DispThread");
    s_pRootTask = nullptr;
    s_iActiveCount = 0;
    SetTaskJobInFlight(nullptr, nullptr);
    // The new threads are still waiting for their first start, so the pool can be emptied without
    // the locks. Tasks left from before are dropped without their kill callbacks.
    for (CTask& task : s_aTask) {
        task.m_iInUse.store(0);
        ClearRecord(task);
    }
}

void StopTaskThreads()
{
    // Set before the posts: a thread woken with the flag still 0 would run a pass and then wait
    // again, and StopTaskThread would wait for it without end.
    s_iTaskThreadQuit.store(1);
    s_bTaskThreadsStarted = false;
    s_MainThreadStart.Post();
    s_DispThreadStart.Post();
    StopTaskThread(s_iMainThreadSlot);
    StopTaskThread(s_iDispThreadSlot);
    // Forgets the root without calling any kill callback. KillRootTask has to run earlier if tasks
    // still hold something, since it does nothing once this pointer is null.
    s_pRootTask = nullptr;
    s_iActiveCount = 0;
}

void KillRootTask()
{
    CTask* pRoot = s_pRootTask;
    // The pointer stays set after a kill, so the in-use mark is what tells a live root from one
    // that has already killed itself.
    if (pRoot == nullptr || !pRoot->IsInUse()) {
        return;
    }
    s_TaskUpdateLock.Lock();
    pRoot->Kill();
    s_TaskUpdateLock.Unlock();
}

void SetTaskDrawEnabled(s32 iOn)
{
    s_iTaskDrawEnabled.store(iOn ? 1 : 0);
}

bool IsTaskDrawEnabled()
{
    return s_iTaskDrawEnabled.load() != 0;
}

CMutex& GetTaskUpdateLock()
{
    return s_TaskUpdateLock;
}

CMutex& GetTaskDrawLock()
{
    return s_TaskDrawLock;
}

CMutex& GetSharedDrawMutex()
{
    return s_SharedDrawMutex;
}

CSharedDrawLock::CSharedDrawLock() : m_rMutex(GetSharedDrawMutex())
{
    // Post-update and draw callbacks already run with this mutex held; update, begin and end
    // callbacks do not.
    m_rMutex.Lock();
}

CSharedDrawLock::~CSharedDrawLock()
{
    m_rMutex.Unlock();
}

void SetTaskDrawHost(CTaskDrawHost* pHost)
{
    // Only the pointer is kept: the host stays the caller's and must outlive its last draw pass.
    s_pDrawHost.store(pHost);
}
