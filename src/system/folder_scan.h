// The folder scan: a task that lists the regular files of one folder, for the
// file-name registry to find its list files.
//
//   SetScanFolder("data/Fnames/");              // ends with "/" or "\"
//   CreateTask(pParent, nullptr, ScanFolderTask, 0, 0, 0, 0);
//   ...the parent's result becomes 1 when the scan is over; then
//   for (i < GetScanCount()) GetScanEntry(i)    // folder + file name
//
// Files come in name order (bytes compared). Sub-folders are not counted. A
// folder that cannot be listed gives 0 files and still posts its result.
// Static storage: one scan at a time.
#pragma once

#include "base/types.h"

class CTask;

constexpr int SCAN_FOLDER_CHARS = 256;  // folder text and built paths, terminator included
constexpr int SCAN_MAX_ENTRIES = 256;   // the scan stops when this many files were found

struct ScanEntry {
    u32 uFileSize;    // low 32 bits
    u32 uSizeHigh;    // always 0
    char szPath[SCAN_FOLDER_CHARS];
    u8 uDirectory;    // 1 for a folder (never one of the counted entries)
};

// Copies the folder text. False for null or a text of 256 bytes or more.
bool SetScanFolder(const char* pszFolder);

// Task update: first frame lists the folder, the next posts result 1 to the
// parent and ends the task.
int ScanFolderTask(CTask* pTask);

int GetScanCount();
// Path of file i, or null outside 0..count-1.
const char* GetScanEntry(int iIndex);
