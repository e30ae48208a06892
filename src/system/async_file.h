// The archive reader: one file open for background reading at a time.
//
// Each call is one step: it starts a job ("FileOpen", "FileRead",
// "FileClose") on the job workers or polls the one in flight without
// waiting, and returns at once: 0 pending, 1 finished, -1 failed. A state
// that waits for nothing (open and not yet read, a close asked for) goes on
// to the next in the same call, so a read or close can start as the step
// before it ends. The caller (the loader) calls again every frame until the
// result is not 0, and keeps the path it passes alive for as long as it
// works on the file.
//
// When a job fails (-1) the reader is idle with nothing open (state 0), so
// the next AsyncFileOpen starts afresh. A read that moves fewer bytes than
// asked is a failure. A read refused for a null buffer also returns -1 but
// leaves the file open for the caller to close. When no job can be queued,
// the step returns 0 and tries again on the next call. While a read is in
// flight, further calls only poll it, whatever their arguments. No lock:
// only the loader's task steps call in.
#pragma once

#include "base/types.h"

enum AsyncFileState {
    ASYNC_FILE_IDLE = 0,        // nothing open
    ASYNC_FILE_OPEN_REQUEST = 1,
    ASYNC_FILE_OPENING = 2,     // "FileOpen" job running
    ASYNC_FILE_OPENED = 3,      // open, not yet read
    ASYNC_FILE_READY = 4,       // open and idle between reads
    ASYNC_FILE_READING = 5,     // "FileRead" job running
    ASYNC_FILE_READ_DONE = 6,   // goes back to 4
    ASYNC_FILE_CLOSE_REQUEST = 7,
    ASYNC_FILE_CLOSING = 8,     // "FileClose" job running
    ASYNC_FILE_CLOSED = 9,      // treated like 0 by AsyncFileClose
};

// Bytes of the kept path, terminator included: longer paths are refused.
constexpr int ASYNC_FILE_PATH_BYTES = 512;

// Nothing open, no job, empty path, read fields 0. Called at start-up.
void AsyncFileInit();
// 0 pending, 1 open (also when a file is already open), -1 failed.
int AsyncFileOpen(const char* pszPath);
// Reads uLength bytes from offset 0. 0 before AsyncFileOpen; 0 pending, 1
// read done, -1 failed (also while the file is closing).
int AsyncFileRead(const char* pszPath, void* pBuffer, u32 uLength);
// The same from uOffset.
int AsyncFileReadAt(const char* pszPath, void* pBuffer, u32 uLength, u32 uOffset);
// 0 pending, 1 closed (or nothing was open), -1 failed.
int AsyncFileClose(const char* pszPath);
// Waits for the job in flight, if any, to end, and takes its result as the
// next step would: a read that has landed leaves the file open and ready, a
// failed job leaves the reader idle. For a caller about to give back the
// memory a read goes to. The job workers must be running.
void AsyncFileFinishJob();
// Size of the open file (0 when none is open).
u32 AsyncFileGetSize();
// Current state (AsyncFileState).
int AsyncFileGetState();
// Called with each new state as the reader enters it, several in one call
// when a step goes on; null for none. For tests of the order of states.
using AsyncFileStateObserver = void (*)(int iState);
void SetAsyncFileStateObserver(AsyncFileStateObserver pfnObserver);
