// Tasks: every piece of running logic is a record of a fixed pool of 32 with
// callbacks for the phases of a frame, tree links, switches and a priority.
//
// RunTaskFrame, once per pass of the frame loop on the main thread:
//   1. main thread, update lock then draw lock held: list the enabled tasks
//      in tree order, sort them by priority (lower first), begin callbacks;
//   2. "MainThread": update callbacks, then under the shared draw mutex the
//      post-update callbacks; at the same time "DispThread", holding the draw
//      lock and the shared draw mutex: pre-draw, clear, shader-bank pass with
//      the draw callbacks, third-draw and overlay-draw callbacks;
//   3. main thread, both locks held: end callbacks, then every task's next
//      state becomes its current state.
// Callbacks run from the current state; every create, kill and setter writes
// the next state, so a change made during a frame acts from the next frame.
// Create, kill and change tasks from "MainThread" callbacks or from the main
// thread between frames, never from draw callbacks.
#pragma once

#include "base/types.h"

#include <atomic>
#include <cstdint>

class CMutex;
class CTask;

// The return value is not looked at; callbacks return 0.
typedef int (*TaskFunc)(CTask* pTask);

// A word of the user area as CreateTask stores it: wide enough for a pointer
// (names are passed as text), so the four words take the first 32 bytes.
using TaskWord = std::intptr_t;

constexpr s32 TASK_POOL_SIZE = 32;
constexpr s32 TASK_USER_AREA_SIZE = 64;
constexpr s32 TASK_USER_WORD_COUNT = TASK_USER_AREA_SIZE / static_cast<s32>(sizeof(TaskWord));
constexpr s32 TASK_DEFAULT_PRIORITY = 32;
constexpr s32 TASK_FIRST_STEP = 0;  // where every task starts (its update switch reads the step)
constexpr u32 TASK_THREAD_STACK_SIZE = 512 * 1024;
constexpr u32 TASK_CLEAR_COLOUR = 0xFF000000u;

struct TaskState {
    TaskFunc pfnBegin;
    TaskFunc pfnUpdate;
    TaskFunc pfnPostUpdate;  // the update-under-lock slot
    TaskFunc pfnPreDraw;
    TaskFunc pfnDraw;
    TaskFunc pfnReserved5;
    TaskFunc pfnThirdDraw;
    TaskFunc pfnOverlayDraw;
    TaskFunc pfnReserved8;
    TaskFunc pfnReserved9;
    TaskFunc pfnEnd;
    TaskFunc pfnKill;
    CTask* pFirstChild;
    CTask* pNextSibling;
    CTask* pParent;
    s32 iUpdateEnabled;  // 0/1
    s32 iVisible;        // 0/1: draw enabled
    s32 iPriority;       // lower runs first
};

class CTask {
public:
    constexpr CTask() = default;
    virtual ~CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Setters write the next state and return the task.
    CTask* SetUpdateFunc(TaskFunc pfn) { return SetNext(m_Next.pfnUpdate, pfn); }
    CTask* SetPostUpdateFunc(TaskFunc pfn) { return SetNext(m_Next.pfnPostUpdate, pfn); }
    CTask* SetPreDrawFunc(TaskFunc pfn) { return SetNext(m_Next.pfnPreDraw, pfn); }
    CTask* SetDrawFunc(TaskFunc pfn) { return SetNext(m_Next.pfnDraw, pfn); }
    CTask* SetOverlayDrawFunc(TaskFunc pfn) { return SetNext(m_Next.pfnOverlayDraw, pfn); }
    CTask* SetKillFunc(TaskFunc pfn) { return SetNext(m_Next.pfnKill, pfn); }
    CTask* SetPriority(s32 iPriority) { return SetNext(m_Next.iPriority, iPriority); }

    // Kill callback, free, kill the whole subtree, unlink from the parent.
    void Kill();
    // This task, its subtree and all following siblings.
    void KillTree();
    void KillChildren();
    void DisableTree();
    void EnableTree();
    // Its own update switch, then EnableTree of its first child.
    void EnableWithChildren();

    s32 GetStep() const { return m_iStep; }
    void SetStep(s32 iStep) { m_iStep = iStep; }
    s32 GetResult() const { return m_iResult; }
    void ClearResult() { m_iResult = 0; }
    void SetParentResult(s32 iResult);  // the root has no parent: nothing
    void* GetUserArea() { return m_abUserArea; }
    TaskWord GetUserWord(s32 iIndex) const;  // 0 for an index outside 0..7
    CTask* GetFirstChild() const { return m_Next.pFirstChild; }
    s32 GetFrameCount() const { return m_iFrameCount; }
    bool IsInUse() const { return m_iInUse.load() != 0; }

    TaskState m_Current{};
    TaskState m_Next{};
    s32 m_iStep = TASK_FIRST_STEP;
    s32 m_iResult = 0;
    s32 m_iFrameCount = 0;      // frames this task has ended
    std::atomic<s32> m_iInUse{0};
    alignas(16) u8 m_abUserArea[TASK_USER_AREA_SIZE]{};

private:
    template <class T>
    CTask* SetNext(T& rField, T value)
    {
        rField = value;
        return this;
    }
};

// A background job working for pTask into memory of the tasks above it (a
// loader child's read into its parent's buffer). A kill of pTask, or of any
// task above it, first calls pfnWait -- which returns once the job has ended
// -- before any kill callback can give that memory back; the job is then
// forgotten. One at a time: a new call replaces the last; null clears it.
void SetTaskJobInFlight(CTask* pTask, void (*pfnWait)());

// Null when all 32 records are in use; then nothing is touched.
CTask* AllocTask(CTask* pParent, TaskFunc pfnPostUpdate, TaskFunc pfnUpdate);
CTask* CreateRootTask(TaskFunc pfnUpdate);
CTask* CreateTask(CTask* pParent, TaskFunc pfnPostUpdate, TaskFunc pfnUpdate, TaskWord w0, TaskWord w1, TaskWord w2,
                  TaskWord w3);
// pParams: TASK_USER_AREA_SIZE bytes copied into the user area, or null.
CTask* CreateTaskWithParams(CTask* pParent, TaskFunc pfnPostUpdate, TaskFunc pfnUpdate, const void* pParams);
CTask* GetRootTask();

// The loader's task (its children are the loader's workers).
void SetLoaderTask(CTask* pTask);
CTask* GetLoaderTask();
void DisableLoaderChildren();
bool LoaderHasChildren();

// The frame and its steps (the steps are public for tests and tools).
void RunTaskFrame();
void CollectActiveTasks();
void SortActiveTasks();
void BeginTaskFrame();
void EndTaskFrame();
s32 GetActiveTaskCount();
CTask* GetActiveTask(s32 iIndex);  // null outside the list

// Start-up: draw switch off, events and the two task threads made, the pool
// cleared. Shutdown: the threads stopped and waited for, the events closed.
void StartTaskThreads();
void StopTaskThreads();
// A root task still alive between frames (the run ended while the frame
// loop was paused, so the root never saw the exit flag) is killed as it
// would kill itself, under the update lock: every kill callback gives back
// what its task holds. Nothing when there is none.
void KillRootTask();

// While off, "DispThread" skips its whole pass.
void SetTaskDrawEnabled(s32 iOn);
bool IsTaskDrawEnabled();

// The locks of the frame. Update lock before draw lock, always. The shared
// draw mutex is also taken by code that must not overlap the draw pass.
CMutex& GetTaskUpdateLock();
CMutex& GetTaskDrawLock();
CMutex& GetSharedDrawMutex();

// Holds the shared draw mutex for a scope: for update-side code that changes
// what the draw pass reads.
class CSharedDrawLock {
public:
    CSharedDrawLock();
    ~CSharedDrawLock();
    CSharedDrawLock(const CSharedDrawLock&) = delete;
    CSharedDrawLock& operator=(const CSharedDrawLock&) = delete;

private:
    CMutex& m_rMutex;
};

// What the draw pass needs of the device and the shader bank: the frame's own
// host (GetFrameDrawHost) unless a test puts a recording one in. Called on "DispThread" in this order:
// ClearDeviceErrors, (pre-draw callbacks), BindOffscreenTargets (colour and
// depth, unless already bound), ClearOffscreen, BeginShaderBank, (draw
// callbacks), EndShaderBank, (third- and overlay-draw callbacks),
// MarkOffscreenUnbound.
class CTaskDrawHost {
public:
    virtual ~CTaskDrawHost() = default;
    virtual void ClearDeviceErrors() {}
    virtual void BindOffscreenTargets() {}
    virtual void ClearOffscreen(u32 /*uColour*/, f32 /*fDepth*/, u32 /*uStencil*/) {}
    virtual void BeginShaderBank() {}
    virtual void EndShaderBank() {}
    virtual void MarkOffscreenUnbound() {}
};
// A test's own host; null goes back to the frame's. Set between frames.
void SetTaskDrawHost(CTaskDrawHost* pHost);
