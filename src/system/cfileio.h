// The file table: eight open files under one recursive lock.
//
// Every call but the body of a read job takes the table lock, so task
// threads, the main thread and the save code may call in at any time.
// Results: an entry index or 0 for success, -1 for an index outside 0..7, an
// entry that is not open, a refused path or a failed transfer. A transfer
// that moves fewer bytes than asked is a failure, never a success.
//
// Entry states: -1 closed, 0 open, 1 a ReadEx job is reading, 2 failed,
// 3 done. Open/Create -> 0; ReadEx -> 1 -> 3 (or 2); the direct reads and
// writes go from 0 to 3; Close or Abort -> -1.
#pragma once

#include "base/types.h"

class CMutex;

class CFileIO {
public:
    static constexpr int ENTRY_COUNT = 8;
    // Path field, terminator included: paths of 128 bytes or more are refused.
    static constexpr int PATH_CHARS = 128;

    enum State {
        STATE_CLOSED = -1,
        STATE_OPEN = 0,
        STATE_READING = 1,
        STATE_FAILED = 2,
        STATE_DONE = 3,
    };

    // All eight entries closed (no stream, state -1, file size -1).
    static void InitTable();
    // Closes every entry that has a stream; state -1, file size -1. For
    // shutdown, after the job workers have stopped: it does not wait for
    // read jobs.
    static void CloseAll();

    // True when the file system can report on the path (file or folder).
    static bool Exists(const char* pszPath);

    // Opens an existing file for reading in the first closed entry and
    // measures its size. Entry index, or -1 when all eight are in use, the
    // path is refused or the file cannot be opened (the entry stays closed).
    static int Open(const char* pszPath);
    // The same for writing: the file is created or truncated (size 0).
    static int Create(const char* pszPath);

    // File size of an open entry, or -1.
    static s32 GetSize(int iIndex);
    // State of an entry (-1 for an index outside 0..7).
    static int GetState(int iIndex);

    // Reads the whole file size from the current position; state 3.
    static int Read(int iIndex, void* pBuffer);
    // Reads iSize bytes from the current position; state 3.
    static int ReadSize(int iIndex, void* pBuffer, s32 iSize);
    // Reads iSize bytes from iOffset (from the start); state 3.
    static int ReadAt(int iIndex, void* pBuffer, s32 iSize, s32 iOffset);
    // Writes iSize bytes; state 3. -1 when not every byte was written.
    static int Write(int iIndex, const void* pData, s32 iSize);

    // Closes the entry (state -1). A read job still running is waited for.
    // For an entry made by Create, the data is forced to the disk first:
    // -1 when that or the close failed (the written file is not to be
    // trusted). 0 otherwise.
    static int Close(int iIndex);
    // Closes the entry after a failed or abandoned job; state -1.
    static int Abort(int iIndex);

    // Reads the whole file into pBuffer as a job on the workers. Call once
    // a frame: 0 while the job runs, 1 when every byte has been read, -1 on
    // error (bad index or entry, no job could be started -- the entry is then
    // closed --, or the read fell short -- state 2, the caller closes).
    // Once it has returned 1 or -1, further calls return 0 (or -1 for a
    // closed entry); the caller closes the entry.
    static int ReadEx(int iIndex, void* pBuffer);

private:
    // Body of the ReadEx job, on a worker: reads the entry's length into its
    // buffer from the current position. Touches only that entry.
    static int ReadJobProc(void* pEntry);
};

// The file-table lock (recursive), usable without an initialising call.
CMutex& GetFileTableLock();
