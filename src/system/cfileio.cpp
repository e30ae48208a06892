/*
 * Keeps a fixed table of open files and hands out table indexes as handles. Opening takes the
 * first closed entry and measures the file; the blocking calls then transfer on the calling
 * thread, while ReadEx starts a thread job and is called again until it reports the end. The table
 * lock guards lookups and state changes, but the job runs without it and has the stream, buffer
 * and result to itself until it ends, so blocking transfers refuse an entry that is being read.
 * Close and Abort wait for that job before they close the stream.
 */
#include "system/cfileio.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "platform/file_system.h"
#include "system/cthread.h"
#include "system/cwaitobject.h"

namespace {

struct FileEntry {
    plat::File file;             // the open stream; closed when the entry is
    s32 iJobSlot = -1;           // thread-table slot of a running ReadEx job
    s32 iLength = 0;             // bytes the job reads
    s32 iOffset = 0;             // offset of the last ReadAt
    void* pBuffer = nullptr;     // where the job reads to
    s32 iFileSize = -1;          // measured at opening; -1 never opened
    s32 iState = CFileIO::STATE_CLOSED;
    s32 iJobResult = 0;          // 0 when the job read every byte, else -1
    std::atomic<bool> bJobEnded{false};  // set by the ReadEx job as it ends
    bool bCreated = false;       // made by Create: forced to disk at close
    char szPath[CFileIO::PATH_CHARS] = {};
};

FileEntry g_aEntries[CFileIO::ENTRY_COUNT];

class TableLock {
public:
    TableLock() { GetFileTableLock().Lock(); }
    ~TableLock() { GetFileTableLock().Unlock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// The entry at iIndex when it is open, else null.
FileEntry* OpenEntry(int iIndex)
{
    // Callers hold the table lock, so the entry cannot be closed or reused by another call while
    // they work on it.
    if (iIndex < 0 || iIndex >= CFileIO::ENTRY_COUNT) {
        return nullptr;
    }
    FileEntry& entry = g_aEntries[iIndex];
    return entry.iState != CFileIO::STATE_CLOSED && entry.file.IsOpen() ? &entry : nullptr;
}

// A job still reading into the caller's buffer must end before its stream
// is closed or the buffer is given back.
void WaitForJob(FileEntry& entry)
{
    // The wait happens with the table lock held; it can end because ReadJobProc never takes that
    // lock.
    if (entry.iState == CFileIO::STATE_READING && entry.iJobSlot >= 0) {
        PollThread(entry.iJobSlot, WAIT_INFINITE);
        entry.iJobSlot = -1;
    }
}

// Leaves the stream, iFileSize, szPath and bJobEnded alone. A size left over after Close does no
// harm, since GetSize goes through OpenEntry and gives -1 for a closed entry.
void ResetEntry(FileEntry& entry)
{
    entry.iJobSlot = -1;
    entry.iLength = 0;
    entry.iOffset = 0;
    entry.pBuffer = nullptr;
    entry.iState = CFileIO::STATE_CLOSED;
    entry.iJobResult = 0;
    entry.bCreated = false;
}

int OpenIn(const char* pszPath, plat::FileMode eMode)
{
    // The terminator must fit too, so the longest path accepted has PATH_CHARS - 1 characters; the
    // strcpy below relies on this.
    if (pszPath == nullptr || ::strnlen(pszPath, CFileIO::PATH_CHARS) >= static_cast<size_t>(CFileIO::PATH_CHARS)) {
        return -1;
    }
    TableLock lock;
    for (int i = 0; i < CFileIO::ENTRY_COUNT; ++i) {
        FileEntry& entry = g_aEntries[i];
        if (entry.iState != CFileIO::STATE_CLOSED) {
            continue;
        }
        // A failed open ends the search at once. The entry's state is still closed, so the slot
        // stays free.
        if (!entry.file.Open(pszPath, eMode)) {
            return -1;
        }
        const s64 iSize = entry.file.Size();
        if (iSize < 0 || iSize > INT32_MAX) {
            // Sizes are 32-bit signed throughout the game.
            entry.file.Close();
            return -1;
        }
        ResetEntry(entry);
        entry.iFileSize = static_cast<s32>(iSize);
        entry.iState = CFileIO::STATE_OPEN;
        entry.bCreated = eMode == plat::FileMode::Write;
        std::strcpy(entry.szPath, pszPath);
        return i;
    }
    return -1;
}

bool ValidTransfer(const void* pBuffer, s32 iSize)
{
    // A null buffer passes only with size 0, which makes reading an empty file valid.
    return iSize >= 0 && (pBuffer != nullptr || iSize == 0);
}

int ReadNow(FileEntry* pEntry, void* pBuffer, s32 iSize)
{
    if (pEntry == nullptr || pEntry->iState == CFileIO::STATE_READING || !ValidTransfer(pBuffer, iSize)) {
        return -1;
    }
    // Set before the read, so a short read also leaves the entry done; a later ReadEx then starts
    // no job and returns 0.
    pEntry->iState = CFileIO::STATE_DONE;
    const size_t uWant = static_cast<size_t>(iSize);
    return pEntry->file.Read(pBuffer, uWant) == uWant ? 0 : -1;
}

}  // namespace

int CFileIO::ReadJobProc(void* pArg)
{
    FileEntry& entry = *static_cast<FileEntry*>(pArg);
    const size_t uWant = static_cast<size_t>(entry.iLength);
    entry.iJobResult = entry.file.Read(entry.pBuffer, uWant) == uWant ? 0 : -1;
    // Stored last, with release order: whoever sees the flag through an acquire load also sees
    // iJobResult and the bytes in the buffer.
    entry.bJobEnded.store(true, std::memory_order_release);
    return 0;
}

CMutex& GetFileTableLock()
{
    // Built on first use, so the lock exists even for a caller that runs during static
    // initialisation.
    static CMutex s_Lock;
    return s_Lock;
}

void CFileIO::InitTable()
{
    TableLock lock;
    for (FileEntry& entry : g_aEntries) {
        entry.file.Close();
        ResetEntry(entry);
        entry.iFileSize = -1;
        std::memset(entry.szPath, 0, sizeof(entry.szPath));
    }
}

void CFileIO::CloseAll()
{
    TableLock lock;
    for (FileEntry& entry : g_aEntries) {
        if (!entry.file.IsOpen()) {
            continue;
        }
        // The workers have stopped: a read job still queued never runs, so
        // nothing is waited for.
        if (entry.bCreated) {
            entry.file.Sync();
        }
        entry.file.Close();
        ResetEntry(entry);
        entry.iFileSize = -1;
    }
}

bool CFileIO::Exists(const char* pszPath)
{
    return plat::Exists(pszPath);
}

int CFileIO::Open(const char* pszPath)
{
    return OpenIn(pszPath, plat::FileMode::Read);
}

int CFileIO::Create(const char* pszPath)
{
    return OpenIn(pszPath, plat::FileMode::Write);
}

s32 CFileIO::GetSize(int iIndex)
{
    TableLock lock;
    const FileEntry* pEntry = OpenEntry(iIndex);
    return pEntry ? pEntry->iFileSize : -1;
}

int CFileIO::GetState(int iIndex)
{
    TableLock lock;
    if (iIndex < 0 || iIndex >= ENTRY_COUNT) {
        return STATE_CLOSED;
    }
    // A finished ReadEx job still shows as reading here until the next ReadEx call polls it.
    return g_aEntries[iIndex].iState;
}

int CFileIO::Read(int iIndex, void* pBuffer)
{
    TableLock lock;
    FileEntry* pEntry = OpenEntry(iIndex);
    // Reads from the stream's current position without seeking back. After ReadSize took 10 bytes
    // of a 100-byte file, only 90 remain, so this returns -1.
    return ReadNow(pEntry, pBuffer, pEntry ? pEntry->iFileSize : 0);
}

int CFileIO::ReadSize(int iIndex, void* pBuffer, s32 iSize)
{
    TableLock lock;
    return ReadNow(OpenEntry(iIndex), pBuffer, iSize);
}

int CFileIO::ReadAt(int iIndex, void* pBuffer, s32 iSize, s32 iOffset)
{
    TableLock lock;
    FileEntry* pEntry = OpenEntry(iIndex);
    if (pEntry == nullptr || pEntry->iState == STATE_READING || iOffset < 0 || !ValidTransfer(pBuffer, iSize)) {
        return -1;
    }
    pEntry->iOffset = iOffset;
    // The seek moves the shared stream position, so a following ReadSize continues behind the
    // bytes read here.
    if (!pEntry->file.Seek(iOffset)) {
        pEntry->iState = STATE_DONE;
        return -1;
    }
    return ReadNow(pEntry, pBuffer, iSize);
}

int CFileIO::Write(int iIndex, const void* pData, s32 iSize)
{
    TableLock lock;
    FileEntry* pEntry = OpenEntry(iIndex);
    if (pEntry == nullptr || pEntry->iState == STATE_READING || !ValidTransfer(pData, iSize)) {
        return -1;
    }
    pEntry->iState = STATE_DONE;
    const size_t uWant = static_cast<size_t>(iSize);
    return pEntry->file.Write(pData, uWant) == uWant ? 0 : -1;
}

int CFileIO::Close(int iIndex)
{
    TableLock lock;
    FileEntry* pEntry = OpenEntry(iIndex);
    if (pEntry == nullptr) {
        return -1;
    }
    WaitForJob(*pEntry);
    bool bOk = !pEntry->bCreated || pEntry->file.Sync();
    // Close stands first in the expression so that the stream is closed even when Sync failed.
    bOk = pEntry->file.Close() && bOk;
    ResetEntry(*pEntry);
    return bOk ? 0 : -1;
}

int CFileIO::Abort(int iIndex)
{
    TableLock lock;
    FileEntry* pEntry = OpenEntry(iIndex);
    if (pEntry == nullptr) {
        return -1;
    }
    // Unlike Close, this skips the forced write to disk and reports success whatever closing the
    // stream gives.
    WaitForJob(*pEntry);
    pEntry->file.Close();
    ResetEntry(*pEntry);
    return 0;
}

// Returns 1 only on the call that sees the job end well, 0 while it runs or when there is nothing
// to poll, and -1 on failure. The buffer must stay valid until the job has ended.
int CFileIO::ReadEx(int iIndex, void* pBuffer)
{
    TableLock lock;
    FileEntry* pEntry = OpenEntry(iIndex);
    if (pEntry == nullptr) {
        return -1;
    }
    if (pEntry->iState == STATE_OPEN) {
        if (!ValidTransfer(pBuffer, pEntry->iFileSize)) {
            return -1;
        }
        pEntry->iLength = pEntry->iFileSize;
        pEntry->pBuffer = pBuffer;
        pEntry->iOffset = 0;
        pEntry->iJobResult = 0;
        // Cleared before the job is created, since ResetEntry does not do it and a flag left by an
        // earlier job would make this one look finished.
        pEntry->bJobEnded.store(false, std::memory_order_relaxed);
        pEntry->iState = STATE_READING;
        pEntry->iJobSlot = CreateThreadObject(THREAD_TYPE_USER, ReadJobProc, pEntry, THREAD_JOB_STACK_SIZE, "CFileIO::ReadEx");
        if (pEntry->iJobSlot < 0) {
            pEntry->iState = STATE_FAILED;
            // Abort takes the table lock again on this thread, so the lock has to allow nested
            // locking. The entry is closed and the index is no longer usable.
            Abort(iIndex);
            return -1;
        }
    }
    if (pEntry->iState != STATE_READING) {
        return 0;
    }
    // Once a frame: a job still running is not waited for.
    const int iPoll = PollEndedJob(pEntry->iJobSlot, pEntry->bJobEnded);
    if (iPoll == 0) {
        return 0;
    }
    // The slot is forgotten once the job is over, so a later Close has nothing to wait for.
    pEntry->iJobSlot = -1;
    if (iPoll == 1 && pEntry->iJobResult == 0) {
        pEntry->iState = STATE_DONE;
        return 1;
    }
    pEntry->iState = STATE_FAILED;
    return -1;
}
