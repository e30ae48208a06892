// The request queue, the loader task, loader children and the now-loading
// indicator. The step functions are in load_steps.cpp.
#include "data/loader.h"

#include "base/link.h"

#include <atomic>
#include <cstring>
#include <type_traits>

#include "data/fname_registry.h"
#include "system/async_file.h"

namespace {

LoadRequest s_aQueue[LOAD_QUEUE_SIZE];
// Requests in the queue. The loading screen asks whether loading has finished
// from the drawing thread while the loader task works on the queue, so the
// question reads only these counters, never the queue itself.
std::atomic<s32> s_nQueued{0};
u8 s_bFastLoad = 0;
s32 s_iNowLoading = 0;

// Loader-child bookkeeping.
std::atomic<s32> s_iPendingChildren{0};
std::atomic<s32> s_iBusyFrames{0};
CTask* s_pActiveChild = nullptr;
s32 s_iDoneWord = 1;
bool s_bReaderLeftOpen = false;

CLink<CLoadingScreenLinks> s_loaderLinks("LoadingScreen");

CLoadingScreenLinks& LoaderLinks()
{
    return s_loaderLinks.Get();
}

LoadProc ProcOfType(s32 iType)
{
    switch (iType) {
    case LOAD_TYPE_FILE:
        return FileLoadProc;
    case LOAD_TYPE_POOL:
        return PoolLoadProc;
    case LOAD_TYPE_CAT:
        return CatLoadProc;
    default:
        return nullptr;
    }
}

template <class T>
TaskWord Word(T value)
{
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<TaskWord>(value);
    } else {
        return static_cast<TaskWord>(value);
    }
}

// Queues the request in the loader task's context, else starts a child.
bool MakeRequest(CTask* pTask, s32 iType, TaskWord w1, TaskWord w2, TaskWord w3, TaskWord w4)
{
    if (pTask == nullptr) {
        return false;
    }
    if (pTask == GetLoaderTask()) {
        return QueueLoadRequest(iType, w1, w2, w3, w4);
    }
    if (ProcOfType(iType) == nullptr) {
        return false;
    }
    u8 abParams[TASK_USER_AREA_SIZE] = {};
    const LoaderChildParams params{iType, 0, {w1, w2, w3, w4}};
    std::memcpy(abParams, &params, sizeof(params));
    CTask* pChild = CreateTaskWithParams(pTask, nullptr, LoaderChildProc, abParams);
    if (pChild == nullptr) {
        return false;
    }
    pChild->SetPriority(LOADER_CHILD_PRIORITY);
    return true;
}

// A child killed before its end (with its parent, say) leaves the pending
// count, and when it was in the middle of its file gives its turn back; the
// file it left open is closed before anyone else opens one. Its job in
// flight has already ended (SetTaskJobInFlight).
int LoaderChildKilled(CTask* pChild)
{
    LoaderChildParams params;
    std::memcpy(&params, pChild->GetUserArea(), sizeof(params));
    if (params.bCounted && --s_iPendingChildren <= 0) {
        s_iPendingChildren = 0;
        s_iBusyFrames = 0;
    }
    if (s_pActiveChild == pChild) {
        s_pActiveChild = nullptr;
        s_iDoneWord = 1;
        s_bReaderLeftOpen = true;
    }
    return 0;
}

// True once no file is left open by a killed child.
bool ReaderClosed()
{
    if (s_bReaderLeftOpen && AsyncFileClose("") == 0) {
        return false;
    }
    s_bReaderLeftOpen = false;
    return true;
}

}  // namespace

void SetLoadingScreenLinks(CLoadingScreenLinks* pLinks)
{
    s_loaderLinks.Set(pLinks);
}

bool RequestFileLoad(CTask* pTask, const char* pszPath, void* pBuffer, s32 iCapacity, s32* piSizeOut)
{
    return pszPath != nullptr &&
           MakeRequest(pTask, LOAD_TYPE_FILE, Word(pszPath), Word(pBuffer), Word(iCapacity), Word(piSizeOut));
}

bool RequestPoolLoad(CTask* pTask, const char* pszPath, BlockAllocatorBase* pHeap, void** ppBlockOut,
                     s32* piSizeOut)
{
    return pszPath != nullptr &&
           MakeRequest(pTask, LOAD_TYPE_POOL, Word(pszPath), Word(pHeap), Word(ppBlockOut), Word(piSizeOut));
}

bool RequestCatLoad(CTask* pTask, const FnameEntry* pEntry, CatAssetInfo* pPack, GameMemPool* pPool)
{
    return pEntry != nullptr && MakeRequest(pTask, LOAD_TYPE_CAT, Word(pEntry), Word(pPack), Word(pPool), 0);
}

bool QueuePoolLoad(const char* pszPath, BlockAllocatorBase* pHeap, void** ppBlockOut, s32* piSizeOut)
{
    return pszPath != nullptr &&
           QueueLoadRequest(LOAD_TYPE_POOL, Word(pszPath), Word(pHeap), Word(ppBlockOut), Word(piSizeOut));
}

bool QueueCatLoad(const FnameEntry* pEntry, CatAssetInfo* pPack, GameMemPool* pPool)
{
    return pEntry != nullptr && QueueLoadRequest(LOAD_TYPE_CAT, Word(pEntry), Word(pPack), Word(pPool), 0);
}

bool QueueLoadRequest(s32 iType, TaskWord w1, TaskWord w2, TaskWord w3, TaskWord w4)
{
    const LoadProc pfnProc = ProcOfType(iType);
    if (pfnProc == nullptr) {
        return false;
    }
    for (LoadRequest& request : s_aQueue) {
        if (request.pfnProc == nullptr) {
            request = LoadRequest{pfnProc, {w1, w2, w3, w4}, 0};
            ++s_nQueued;
            return true;
        }
    }
    return false;
}

bool IsLoadFinished()
{
    return s_iPendingChildren <= 0 && s_iBusyFrames == 0 && !LoaderHasChildren() && s_nQueued.load() == 0;
}

void SetFastLoad(s32 iOn)
{
    s_bFastLoad = iOn != 0 ? 1 : 0;
}

void FastLoadOn()
{
    SetFastLoad(1);
}

void FastLoadOff()
{
    SetFastLoad(0);
}

bool IsFastLoad()
{
    return s_bFastLoad != 0;
}

void InitLoadQueue()
{
    for (LoadRequest& request : s_aQueue) {
        request = LoadRequest{};
    }
    s_nQueued = 0;
    LoaderLinks().InitLoadingScreen();
    FastLoadOff();
}

void LoaderReset()
{
    s_bReaderLeftOpen = false;
    s_iPendingChildren = 0;
    s_iBusyFrames = 0;
    s_iDoneWord = 1;
    s_pActiveChild = nullptr;
    SetTaskJobInFlight(nullptr, nullptr);
}

void RunLoadQueueHead()
{
    LoadRequest& head = s_aQueue[0];
    // The queue and the loader children share the one file reader and the
    // step scratch: a request starts only while no child is in the middle
    // of its own open-read-close sequence.
    if (head.pfnProc != nullptr && head.iStep == 0 && (s_pActiveChild != nullptr || !ReaderClosed())) {
        return;
    }
    const bool bHadRequest = head.pfnProc != nullptr;
    if (bHadRequest) {
        head.pfnProc(&head);
    }
    if (head.pfnProc == nullptr) {
        std::memmove(&s_aQueue[0], &s_aQueue[1], sizeof(LoadRequest) * (LOAD_QUEUE_SIZE - 1));
        s_aQueue[LOAD_QUEUE_SIZE - 1] = LoadRequest{};
        if (bHadRequest) {
            --s_nQueued;
        }
    }
}

int LoaderTaskProc(CTask* pTask)
{
    if (IsLoadFinished()) {
        if (--s_iNowLoading <= 0) {
            s_iNowLoading = 0;
            LoaderLinks().SetNowLoadingVisible(false);
        }
    } else if (++s_iNowLoading >= NOW_LOADING_FRAMES) {
        s_iNowLoading = NOW_LOADING_FRAMES;
        LoaderLinks().SetNowLoadingVisible(true);
    }

    const s32 iSteps = s_bFastLoad ? LOAD_FAST_STEPS : 1;
    for (s32 i = 0; i < iSteps; ++i) {
        RunLoadQueueHead();
    }

    // Of the tasks placed under the loader task only the first runs, with
    // its own children; the next starts once it has ended.
    DisableLoaderChildren();
    if (pTask != nullptr && pTask->GetFirstChild() != nullptr) {
        pTask->GetFirstChild()->EnableWithChildren();
    }
    return 0;
}

int LoaderChildProc(CTask* pChild)
{
    LoaderChildParams params;
    std::memcpy(&params, pChild->GetUserArea(), sizeof(params));
    if (!params.bCounted) {
        params.bCounted = 1;
        std::memcpy(pChild->GetUserArea(), &params, sizeof(params));
        ++s_iPendingChildren;
        pChild->SetKillFunc(LoaderChildKilled);
        return 0;
    }
    if (s_iPendingChildren <= 0) {
        return 0;
    }
    if (s_pActiveChild != nullptr && s_pActiveChild != pChild) {
        return 0;  // another child's turn
    }
    if (s_pActiveChild == nullptr) {
        if ((s_aQueue[0].pfnProc != nullptr && s_aQueue[0].iStep != 0) || !ReaderClosed()) {
            return 0;  // the queue head holds the file reader until it ends
        }
        s_pActiveChild = pChild;
        s_iDoneWord = 0;
        // The child's reads go to its parent's memory: a kill of the child
        // or of a task above it waits for the read in flight before any kill
        // callback gives that memory back.
        SetTaskJobInFlight(pChild, AsyncFileFinishJob);
    }

    LoadRequest request{ProcOfType(params.iType), {}, pChild->GetStep()};
    std::memcpy(request.aArg, params.aArg, sizeof(request.aArg));
    s_iDoneWord = request.pfnProc != nullptr ? request.pfnProc(&request) : -1;
    pChild->SetStep(request.iStep);

    ++s_iBusyFrames;
    if (s_iDoneWord == 0) {
        return 0;
    }

    // Ended: the kill below is no early kill.
    params.bCounted = 0;
    std::memcpy(pChild->GetUserArea(), &params, sizeof(params));
    pChild->SetKillFunc(nullptr);
    s_pActiveChild = nullptr;
    SetTaskJobInFlight(nullptr, nullptr);
    --s_iPendingChildren;
    if (s_iPendingChildren > 0) {
        pChild->Kill();
        return 0;
    }
    pChild->SetParentResult(1);
    pChild->Kill();
    s_iBusyFrames = 0;
    return 0;
}

void StepLoadingScreen()
{
    LoaderLinks().StepLoadingScreen();
}

void StartLoadingScreen(s32 iMode)
{
    LoaderLinks().StartLoadingScreen(iMode);
}

void CloseLoadingScreen()
{
    LoaderLinks().CloseLoadingScreen();
}

bool IsLoadingScreenClosed()
{
    return LoaderLinks().IsLoadingScreenClosed();
}

void HideNowLoading()
{
    s_iNowLoading = 0;
    LoaderLinks().SetNowLoadingVisible(false);
}

const LoadRequest* GetLoadRequest(s32 iIndex)
{
    return iIndex >= 0 && iIndex < LOAD_QUEUE_SIZE ? &s_aQueue[iIndex] : nullptr;
}

s32 GetNowLoadingCounter()
{
    return s_iNowLoading;
}

s32 GetPendingLoaderChildren()
{
    return s_iPendingChildren;
}
