/*
 * Lists one folder into a static table of paths, driven by a task over two updates. SetScanFolder
 * must come before the task's first update, which resets the count and reads the listing; the
 * second update signals the parent and ends the task. Folder text, table, count and state are all
 * shared statics, so a new scan overwrites the results of the last.
 */
#include "system/folder_scan.h"

#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "system/ctask.h"

namespace {

enum {
    SCAN_START = 0,
    SCAN_LIST = 1,
    SCAN_POST = 2,
    SCAN_OVER = 3,
};

char g_szFolder[SCAN_FOLDER_CHARS];
ScanEntry g_folderScanAEntries[SCAN_MAX_ENTRIES];
int g_iCount = 0;
int g_iScanState = SCAN_START;

int ScanKillNothing(CTask*)
{
    return 0;
}

// Fills the records from the folder listing. A directory only fills the
// current record (it is not counted); a file takes the next one.
void ListScanFolder()
{
    std::vector<plat::FolderEntry> listing;
    if (!plat::ListFolder(g_szFolder, &listing)) {
        return;
    }
    const size_t uFolderLength = std::strlen(g_szFolder);
    for (const plat::FolderEntry& item : listing) {
        // Tested before the record is touched, as it also keeps the index inside the table.
        if (g_iCount >= SCAN_MAX_ENTRIES) {
            break;
        }
        // One byte is left for the terminator: a 12-character folder takes names of up to 243
        // characters, 12 + 243 + 1 = 256.
        if (uFolderLength + item.sName.size() >= static_cast<size_t>(SCAN_FOLDER_CHARS)) {
            continue;  // the path would not fit its field
        }
        ScanEntry& entry = g_folderScanAEntries[g_iCount];
        entry.uFileSize = static_cast<u32>(item.uSize);
        entry.uSizeHigh = 0;
        std::memcpy(entry.szPath, g_szFolder, uFolderLength);
        std::memcpy(entry.szPath + uFolderLength, item.sName.c_str(), item.sName.size() + 1);
        entry.uDirectory = item.bDirectory ? 1 : 0;
        // With the count unchanged, the next entry overwrites a folder's record, and GetScanEntry
        // never reaches it.
        if (!item.bDirectory) {
            ++g_iCount;
        }
    }
}

}  // namespace

bool SetScanFolder(const char* pszFolder)
{
    // strnlen stops after 256 bytes, and what passes fits the strcpy below. A refused text leaves
    // the previous folder in place.
    if (pszFolder == nullptr || ::strnlen(pszFolder, SCAN_FOLDER_CHARS) >= static_cast<size_t>(SCAN_FOLDER_CHARS)) {
        return false;
    }
    std::strcpy(g_szFolder, pszFolder);
    return true;
}

int ScanFolderTask(CTask* pTask)
{
    // Step 0 marks a new task, so the statics left by an earlier scan are reset here.
    if (pTask->GetStep() == 0) {
        pTask->SetStep(1);
        g_iScanState = SCAN_START;
        g_iCount = 0;
        pTask->SetKillFunc(ScanKillNothing);
    }
    switch (g_iScanState) {
    case SCAN_START:
        g_iScanState = SCAN_LIST;
        [[fallthrough]];
    case SCAN_LIST:
        ListScanFolder();
        g_iScanState = SCAN_POST;
        break;
    case SCAN_POST:
        pTask->SetParentResult(1);
        pTask->Kill();
        g_iScanState = SCAN_OVER;
        break;
    default:
        break;
    }
    return 0;
}

int GetScanCount()
{
    return g_iCount;
}

const char* GetScanEntry(int iIndex)
{
    if (iIndex < 0 || iIndex >= g_iCount) {
        return nullptr;
    }
    return g_folderScanAEntries[iIndex].szPath;
}
