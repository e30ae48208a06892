// The loader: every file the game reads during play comes through here, and
// no load ever blocks a frame.
//
// Three kinds of request, each carried out by a step function called once a
// frame that drives the one archive reader (AsyncFile):
//   type 0 FileLoadProc  raw file into the caller's buffer
//   type 1 PoolLoadProc  raw file into a block taken from a BlockHeap
//   type 2 CatLoadProc   `cat` archive into a pack record, its sections
//                        read one per call straight into blocks of a pool
//
// Two ways in. From the loader task's context a request joins a first-in
// first-out queue of 64 records stepped once a frame by LoaderTaskProc (five
// times in fast mode):
//   QueueCatLoad(entry, pack, pool);                  // or Request*(GetLoaderTask(), ...)
// From any other task a request starts a loader child under that task;
// children take turns, one at a time, and the last one to finish posts
// result 1 to its parent (a child killed before its end, with its parent,
// just leaves the count; its job in flight ends before any kill callback of
// the killed tasks runs, so no read lands in memory they give back; a file it
// left open is closed before the next opens):
//   RequestFileLoad(pTask, path, buffer, capacity, &iSize);
//   ...wait for pTask->GetResult() == 1...
//
// Step results: 0 pending, 1 finished, -1 failed. A request that fails (a
// null buffer or heap, a file larger than its buffer, no heap or pool block,
// a file that cannot be opened or read, a damaged archive head or section)
// closes its file, leaves the queue and ends with -1; its size out is set
// to 0 and its block out to null (a block taken for it is given back), and
// a pack it was loading is released. The requester learns of the failure
// only through those outs (and, for archives, an unloaded pack).
//
// The queue and the children share the one AsyncFile and one set of step
// scratch, so they take turns: a queued request does not start while a child
// is in the middle of its file, and no child starts while the queue head is
// in the middle of its own. Everything runs on the task update thread; no lock.
#pragma once

#include "system/ctask.h"
#include "base/types.h"

class BlockAllocatorBase;
struct CatAssetInfo;
struct FnameEntry;
struct GameMemPool;

enum LoadRequestType : s32 {
    LOAD_TYPE_FILE = 0,  // path, buffer, capacity in bytes, s32* size out
    LOAD_TYPE_POOL = 1,  // path, heap, void** block out, s32* size out
    LOAD_TYPE_CAT = 2,   // const FnameEntry*, CatAssetInfo*, GameMemPool*, unused
};
constexpr s32 LOAD_TYPE_COUNT = 3;

constexpr s32 LOAD_QUEUE_SIZE = 64;
constexpr s32 LOAD_FAST_STEPS = 5;         // queue steps a frame in fast mode
constexpr s32 NOW_LOADING_FRAMES = 10;     // indicator hysteresis in frames
constexpr s32 LOADER_CHILD_PRIORITY = 64;

// Steps of CatLoadProc.
enum CatLoadStatus : s32 {
    LOAD_STATUS_INIT = 0,
    LOAD_STATUS_OPEN = 1,
    LOAD_STATUS_READ_HEAD = 2,
    LOAD_STATUS_SET_HEAD = 3,
    LOAD_STATUS_ALLOC_DATA = 4,
    LOAD_STATUS_READ_DATA = 5,
    LOAD_STATUS_CLOSE = 7,  // 6 passes to 7
    LOAD_STATUS_END = 8,
    LOAD_STATUS_FAIL = 9,   // closing after a failure; ends with -1
};

struct LoadRequest;
typedef int (*LoadProc)(LoadRequest* pRequest);

// One queue record; record 0 is the head.
struct LoadRequest {
    LoadProc pfnProc;   // null: a free record (the step function clears it when done)
    TaskWord aArg[4];   // by type, see LoadRequestType
    s32 iStep;          // 0 when queued
};

// The user area of a loader child: the type, then the four arguments; its
// step counter is the task's step number.
struct LoaderChildParams {
    s32 iType;
    s32 bCounted;       // set on its first frame, when it joins the pending children
    TaskWord aArg[4];
};
static_assert(sizeof(LoaderChildParams) <= TASK_USER_AREA_SIZE);

// What the loader needs of the loading screen and its now-loading indicator.
// The defaults do nothing; the screen reads as closed.
class CLoadingScreenLinks {
public:
    virtual ~CLoadingScreenLinks() = default;
    virtual void InitLoadingScreen() {}
    virtual void StepLoadingScreen() {}
    virtual void StartLoadingScreen(s32 /*iMode*/) {}
    virtual void CloseLoadingScreen() {}
    virtual bool IsLoadingScreenClosed() { return true; }
    virtual void SetNowLoadingVisible(bool /*bVisible*/) {}
};
// Null restores the default. The object must outlive its registration.
void SetLoadingScreenLinks(CLoadingScreenLinks* pLinks);

// ---- Requests ----
// Each queues the request when pTask is the loader task and otherwise starts
// a loader child under pTask. False: a null path (entry), a null task, a
// full queue, or no free task record.
bool RequestFileLoad(CTask* pTask, const char* pszPath, void* pBuffer, s32 iCapacity, s32* piSizeOut);
bool RequestPoolLoad(CTask* pTask, const char* pszPath, BlockAllocatorBase* pHeap, void** ppBlockOut,
                     s32* piSizeOut);
bool RequestCatLoad(CTask* pTask, const FnameEntry* pEntry, CatAssetInfo* pPack, GameMemPool* pPool);
// Straight into the queue. False for a null path (entry) or a full queue.
bool QueuePoolLoad(const char* pszPath, BlockAllocatorBase* pHeap, void** ppBlockOut, s32* piSizeOut);
bool QueueCatLoad(const FnameEntry* pEntry, CatAssetInfo* pPack, GameMemPool* pPool);
// The first free record in queue order. False for a type outside 0..2 or
// when all 64 records are taken (nothing is written).
bool QueueLoadRequest(s32 iType, TaskWord w1, TaskWord w2, TaskWord w3, TaskWord w4);

// No child pending, no busy frames, no task under the loader task and an
// empty queue head.
bool IsLoadFinished();

void SetFastLoad(s32 iOn);
void FastLoadOn();
void FastLoadOff();
bool IsFastLoad();

// Frees all 64 records, initialises the loading screen, fast mode off.
void InitLoadQueue();
// Pending children 0, busy frames 0, done word 1, no active child.
void LoaderReset();

// The loader task's update: the now-loading indicator, the queue head (five
// times in fast mode), then only the first task under the loader task runs.
int LoaderTaskProc(CTask* pTask);
// The update of a loader child.
int LoaderChildProc(CTask* pChild);
// Steps the head once; moves the queue down when the head is free afterwards.
void RunLoadQueueHead();

// The step functions.
int FileLoadProc(LoadRequest* pRequest);
int PoolLoadProc(LoadRequest* pRequest);
int CatLoadProc(LoadRequest* pRequest);

// Loading-screen controls for scenes, forwarded to the loading screen.
void StepLoadingScreen();
void StartLoadingScreen(s32 iMode);
void CloseLoadingScreen();
bool IsLoadingScreenClosed();
// Counter 0 and the indicator hidden at once.
void HideNowLoading();

// State, for the loading screen and tests.
const LoadRequest* GetLoadRequest(s32 iIndex);  // null outside 0..63
s32 GetNowLoadingCounter();
s32 GetPendingLoaderChildren();
