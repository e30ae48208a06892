#include "system/async_file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "system/cthread.h"

namespace {

struct AsyncFile {
    plat::File handle;            // closed when no file is open
    u32 uFileSize = 0;            // measured by "FileOpen"; 0 when closed
    int iState = ASYNC_FILE_IDLE;
    int iJobSlot = -1;            // thread-table slot of the job in flight
    int iJobResult = 0;           // set by the job before it ends: 0 or -1
    u32 uReadOffset = 0;          // the read in flight
    u32 uReadLength = 0;
    void* pReadBuffer = nullptr;
    char szPath[ASYNC_FILE_PATH_BYTES] = {};
    std::atomic<bool> bJobEnded{false};  // set by the job in flight as it ends
    // Wakes a step waiting for the job it has just queued (StartJob).
    std::mutex endMutex;
    std::condition_variable endSignal;
};

AsyncFile g_File;
AsyncFileStateObserver g_pfnObserver = nullptr;

void SetState(int iState)
{
    if (iState != g_File.iState && g_pfnObserver != nullptr) {
        g_pfnObserver(iState);
    }
    g_File.iState = iState;
}

// The jobs run on a worker; the step functions leave the record alone while
// one is in flight, except to poll it.

void ForgetFile(AsyncFile& file)
{
    file.handle.Close();
    file.uFileSize = 0;
    file.uReadOffset = 0;
    file.uReadLength = 0;
    file.pReadBuffer = nullptr;
}

void RunOpen(AsyncFile& file)
{
    file.iJobResult = -1;
    if (file.handle.IsOpen() || !file.handle.Open(file.szPath, plat::FileMode::Read)) {
        return;
    }
    const s64 iSize = file.handle.Size();
    if (iSize < 0 || iSize > static_cast<s64>(UINT32_MAX)) {
        ForgetFile(file);
        return;
    }
    file.uFileSize = static_cast<u32>(iSize);
    file.iJobResult = 0;
}

void RunRead(AsyncFile& file)
{
    if (!file.handle.IsOpen()) {
        file.iJobResult = -1;
        return;
    }
    const size_t uGot = file.handle.ReadAt(file.pReadBuffer, file.uReadLength, file.uReadOffset);
    if (uGot == file.uReadLength) {
        file.iJobResult = 0;
        return;
    }
    // A failed read leaves nothing open, so that the reader is truly idle
    // and the next request can open its own file.
    ForgetFile(file);
    file.iJobResult = -1;
}

void RunClose(AsyncFile& file)
{
    if (!file.handle.IsOpen()) {
        file.iJobResult = -1;
        return;
    }
    ForgetFile(file);
    file.iJobResult = 0;
}

// Every job's last act is to say that it has ended.
template <void (*Work)(AsyncFile&)>
int FileJob(void* pArg)
{
    AsyncFile& file = *static_cast<AsyncFile*>(pArg);
    Work(file);
    {
        std::lock_guard<std::mutex> lock(file.endMutex);
        file.bJobEnded.store(true, std::memory_order_release);
    }
    file.endSignal.notify_all();
    return 0;
}

// How long a step waits for the job it has just queued before it leaves it
// to a later call. An open, close or read of a cached file ends well within
// this, so its step completes in the same pass instead of costing a frame;
// a slow one is polled on as before.
constexpr auto kJobGrace = std::chrono::microseconds(2000);

// False when no job could be queued: the step stays where it is and is
// tried again on the next call.
bool StartJob(ThreadFunc pfnJob, const char* pszName)
{
    g_File.iJobResult = 0;
    g_File.bJobEnded.store(false, std::memory_order_relaxed);
    g_File.iJobSlot = CreateThreadJob(THREAD_TYPE_USER, pfnJob, &g_File, pszName);
    if (g_File.iJobSlot < 0) {
        return false;
    }
    std::unique_lock<std::mutex> lock(g_File.endMutex);
    const auto ended = [] { return g_File.bJobEnded.load(std::memory_order_acquire); };
    if (plat::GetGameClock() != nullptr) {
        // On the game clock every step completes in the pass that queued it,
        // whatever the disk and the worker's speed.
        g_File.endSignal.wait(lock, ended);
    } else {
        g_File.endSignal.wait_for(lock, kJobGrace, ended);
    }
    return true;
}

// Takes a poll of the job in flight (PollThread's result): 0 while it runs;
// 1 when it succeeded (the state becomes iDoneState); -1 when it failed (back
// to idle).
int TakeJobPoll(int iPoll, int iDoneState)
{
    if (iPoll == 0) {
        return 0;
    }
    g_File.iJobSlot = -1;
    if (iPoll == 1 && g_File.iJobResult == 0) {
        SetState(iDoneState);
        return 1;
    }
    SetState(ASYNC_FILE_IDLE);
    return -1;
}

// A step returns at once while the job runs.
int PollJob(int iDoneState)
{
    return TakeJobPoll(PollEndedJob(g_File.iJobSlot, g_File.bJobEnded), iDoneState);
}

}  // namespace

void AsyncFileInit()
{
    g_File.handle.Close();
    g_File.uFileSize = 0;
    g_File.iState = ASYNC_FILE_IDLE;
    g_File.iJobSlot = -1;
    g_File.iJobResult = 0;
    g_File.bJobEnded.store(false);
    g_File.uReadOffset = 0;
    g_File.uReadLength = 0;
    g_File.pReadBuffer = nullptr;
    std::memset(g_File.szPath, 0, sizeof(g_File.szPath));
}

int AsyncFileOpen(const char* pszPath)
{
    switch (g_File.iState) {
    case ASYNC_FILE_IDLE:
        SetState(ASYNC_FILE_OPEN_REQUEST);
        [[fallthrough]];
    case ASYNC_FILE_OPEN_REQUEST:
        if (pszPath == nullptr || ::strnlen(pszPath, ASYNC_FILE_PATH_BYTES) >= ASYNC_FILE_PATH_BYTES) {
            SetState(ASYNC_FILE_IDLE);
            return -1;
        }
        std::memset(g_File.szPath, 0, sizeof(g_File.szPath));
        std::strcpy(g_File.szPath, pszPath);
        if (!StartJob(FileJob<RunOpen>, "FileOpen")) {
            return 0;
        }
        SetState(ASYNC_FILE_OPENING);
        [[fallthrough]];
    case ASYNC_FILE_OPENING:
        return PollJob(ASYNC_FILE_OPENED);
    default:
        return 1;  // a file is already open
    }
}

int AsyncFileRead(const char* pszPath, void* pBuffer, u32 uLength)
{
    return AsyncFileReadAt(pszPath, pBuffer, uLength, 0);
}

int AsyncFileReadAt(const char* pszPath, void* pBuffer, u32 uLength, u32 uOffset)
{
    switch (g_File.iState) {
    case ASYNC_FILE_IDLE:
        return 0;  // nothing open: the caller opens first
    case ASYNC_FILE_OPEN_REQUEST:
    case ASYNC_FILE_OPENING:
        AsyncFileOpen(pszPath);
        return 0;
    case ASYNC_FILE_OPENED:
        // Nothing waits between opened and ready: the read starts in the
        // same call.
        SetState(ASYNC_FILE_READY);
        [[fallthrough]];
    case ASYNC_FILE_READY:
        if (pBuffer == nullptr && uLength != 0) {
            return -1;  // refused; the file stays open for the caller to close
        }
        g_File.uReadOffset = uOffset;
        g_File.uReadLength = uLength;
        g_File.pReadBuffer = pBuffer;
        if (!StartJob(FileJob<RunRead>, "FileRead")) {
            return 0;
        }
        SetState(ASYNC_FILE_READING);
        [[fallthrough]];
    case ASYNC_FILE_READING:
        return PollJob(ASYNC_FILE_READY);
    case ASYNC_FILE_READ_DONE:
        SetState(ASYNC_FILE_READY);
        return 1;
    default:
        return -1;  // closing
    }
}

int AsyncFileClose(const char* pszPath)
{
    switch (g_File.iState) {
    case ASYNC_FILE_IDLE:
    case ASYNC_FILE_CLOSED:
        return 1;
    case ASYNC_FILE_OPEN_REQUEST:
    case ASYNC_FILE_OPENING:
        AsyncFileOpen(pszPath);
        return 0;
    case ASYNC_FILE_READING:
        // The read in flight ends before the close is asked for; once it has
        // ended the close goes on in the same call.
        if (AsyncFileReadAt(pszPath, g_File.pReadBuffer, g_File.uReadLength, g_File.uReadOffset) == 0 ||
            g_File.iState != ASYNC_FILE_READY) {
            return 0;
        }
        [[fallthrough]];
    case ASYNC_FILE_OPENED:
    case ASYNC_FILE_READY:
    case ASYNC_FILE_READ_DONE:
        SetState(ASYNC_FILE_CLOSE_REQUEST);
        [[fallthrough]];
    case ASYNC_FILE_CLOSE_REQUEST:
        if (!StartJob(FileJob<RunClose>, "FileClose")) {
            return 0;
        }
        SetState(ASYNC_FILE_CLOSING);
        [[fallthrough]];
    case ASYNC_FILE_CLOSING:
        return PollJob(ASYNC_FILE_IDLE);
    default:
        return 1;
    }
}

void AsyncFileFinishJob()
{
    int iDoneState;
    switch (g_File.iState) {
    case ASYNC_FILE_OPENING:
        iDoneState = ASYNC_FILE_OPENED;
        break;
    case ASYNC_FILE_READING:
        iDoneState = ASYNC_FILE_READY;
        break;
    case ASYNC_FILE_CLOSING:
        iDoneState = ASYNC_FILE_IDLE;
        break;
    default:
        return;  // no job in flight
    }
    TakeJobPoll(PollThread(g_File.iJobSlot, WAIT_INFINITE), iDoneState);
}

u32 AsyncFileGetSize()
{
    return g_File.uFileSize;
}

int AsyncFileGetState()
{
    return g_File.iState;
}

void SetAsyncFileStateObserver(AsyncFileStateObserver pfnObserver)
{
    g_pfnObserver = pfnObserver;
}
