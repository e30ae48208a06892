/*
 * Loads a file in steps, with all progress kept in the caller's state, entry and size variables.
 * An idle call runs straight through opening to the first read, and later calls only poll the
 * read. A finished or failed read sets the entry to -1 but leaves the state at reading, so the
 * caller must change the state before calling again.
 */
#include "graphics/kmd/image_file_read.h"

#include "system/cfileio.h"

namespace {

constexpr s32 STATE_IDLE = 0;
constexpr s32 STATE_OPEN = 1;
constexpr s32 STATE_READ = 2;

}  // namespace

ImageReadResult StepImageFileRead(const char* pszPath, s32* piState, s32* piEntry, s32* piSize,
                                  MemAllocInfo* pBlock, s32 iKind, const char* pszLabel)
{
    if (*piState == STATE_IDLE) {
        *piState = STATE_OPEN;
    }
    if (*piState == STATE_OPEN) {
        *piEntry = pszPath ? CFileIO::Open(pszPath) : -1;
        if (*piEntry < 0) {
            *piState = STATE_IDLE;
            return IMAGE_READ_NO_FILE;
        }
        *piState = STATE_READ;
        *piSize = CFileIO::GetSize(*piEntry);
        if (pBlock->IsHeld()) {
            CMemory::MemFree(pBlock);
        }
        if (*piSize <= 0 || !CMemory::MemAlloc(pBlock, *piSize, iKind, 16, pszLabel)) {
            // Nothing to read into: the read below fails on this call.
            CFileIO::Abort(*piEntry);
        }
    }
    if (*piState != STATE_READ) {
        return IMAGE_READ_NOT_LOADING;
    }
    // Zero means the job still runs; state and entry stay, so the next call returns here.
    const s32 iRead = CFileIO::ReadEx(*piEntry, pBlock->m_pData);
    if (iRead == 0) {
        return IMAGE_READ_PENDING;
    }
    const s32 iEntry = *piEntry;
    *piEntry = -1;
    if (iRead < 0) {
        CFileIO::Abort(iEntry);
        return IMAGE_READ_FAILED;
    }
    CFileIO::Close(iEntry);
    return IMAGE_READ_DONE;
}
