// The save machine: one step function at a time, advanced once a frame by
// SystemSaveLoadProc, saves and loads the fifty slot files ("zavd_00.dat" ..
// "zavd_49.dat", the 32 KiB GameData each) and the system file
// ("zavd_sys.dat", the 32 KiB system block), all in the save-file container
// and in the data folder.
//
// Results of SystemSaveLoadProc: 0 running, 1 finished, 2 cancelled, failed
// or (system load) no file. Every caller calls EndSystemSaveLoad once the
// result is not 0. Starting another save or load while one runs replaces it.
//
// A file that cannot be used changes nothing: a slot file is taken only
// when its header promises the whole block and the block carries version
// 100; the system file only when it holds the whole block with version 100.
// Otherwise the load answers 2 and the live block stays as it was.
//
// Order: the program entry loads the system file before the window exists
// (StartSystemLoad, SystemSaveLoadProc in a loop, EndSystemSaveLoad); the
// boot scene calls InitSaveData; the common user interface steps the flows
// over it (the system autosave of sys_autosave.h, the slot save of
// ui/save_flows.h). All on one thread, no lock.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr s32 SAVE_SLOT_COUNT = 50;
constexpr s32 SAVE_FILE_COUNT = 51;         // the slots, then the system file
constexpr s32 SAVE_SYSTEM_FILE_INDEX = 50;
constexpr s32 SAVE_FILE_NAME_CHARS = 32;
constexpr s32 SAVE_PATH_CHARS = 256;
constexpr s32 SAVE_WORK_BUFFER_SIZE = 0x20000;
constexpr s32 SAVE_DESCRIPTION_CHARS = 512;
constexpr s32 SAVELOAD_POOL_SIZE = 0x40000;

enum SaveMode : s32 {
    SAVE_MODE_NONE = 0,
    SAVE_MODE_GAME_SAVE = 1,
    SAVE_MODE_GAME_LOAD = 2,
    SAVE_MODE_SYSTEM = 4,
};

enum SaveResult : s32 {
    SAVE_RESULT_RUNNING = 0,
    SAVE_RESULT_DONE = 1,
    SAVE_RESULT_FAILED = 2,
    // System load only: the file is there but cannot be used; it has been
    // moved aside under a free name (GetSetAsideSystemFile) so that writing
    // the defaults does not destroy it.
    SAVE_RESULT_UNREADABLE = 3,
};

// Why a save or load answered 2: nothing failed (the window closed without
// a slot, or the system file is missing), a file could not be written, or
// the chosen slot's file could not be read.
enum SaveFailure : s32 {
    SAVE_FAILURE_NONE = 0,
    SAVE_FAILURE_WRITE = 1,
    SAVE_FAILURE_READ = 2,
};

// The title of a slot without a save.
constexpr const char* SAVE_EMPTY_TITLE = "NONE";

// One line of the slot window.
struct SaveSlotEntry {
    char szDate[256];          // "%d/%02d/%02d" or SAVE_EMPTY_TITLE
    char szDescription[512];   // cut to 511 characters
    u8 uUsed;
};

// The data folder the files live in ("." until set). The program entry
// sets it from its data path; a folder name longer than 255 bytes is
// refused (the folder stays as it was).
bool SetSaveFolder(const char* pszFolder);
const char* GetSaveFolder();

// Clears the save state (a held work buffer is freed) and builds the names.
void InitSaveData();
void ClearSaveState();
// Name of file 0..50 into the buffer; false (empty text) outside.
bool GetSaveFileName(s32 iIndex, char* pszBuffer, s32 iSize);
// The full path of file 0..50; false outside or when it does not fit.
bool MakeSaveFilePath(s32 iIndex, char* pszBuffer, size_t uSize);

void StartGameSave();
void StartGameLoad();
// The kind names the part of the system data that changed; the whole
// system block is written whatever it is.
void StartSystemSave(s32 iKind);
void StartSystemLoad();
s32 SystemSaveLoadProc();
void EndSystemSaveLoad();

bool AnySaveExists();
// False for a slot outside 0..49 or a missing file.
bool DeleteSaveSlot(s32 iSlot);
// The description of the header read last for the slot; null outside 0..49.
const char* GetSlotDescription(s32 iSlot);
// Reads the fifty headers again and hands the entries to the slot window.
void RefreshSlotList();
// Reads the headers and builds the fifty entries.
void ReadSlotHeaders();
const SaveSlotEntry* GetSlotEntry(s32 iSlot);

// The description of a slot save into the buffer (at most 511 characters).
void BuildSaveDescription(char* pszBuffer, size_t uSize);

// The machine's steps. The four machines share the numbers: the slot save
// 0..4 then 8..10, the slot load 0..2 then 5..10, the system save 0, 3, 4,
// 10 and the system load 0..2 then 5..8.
enum SaveStep : s32 {
    SAVE_STEP_START = 0,         // a slot machine puts the slot list into the window
    SAVE_STEP_WINDOW = 1,        // until the slot window is idle
    SAVE_STEP_CHOSEN = 2,        // the chosen slot; none ends the machine
    SAVE_STEP_WAIT_WRITE = 3,    // a second before a slot write
    SAVE_STEP_WRITE = 4,
    SAVE_STEP_WAIT_READ = 5,     // a second before a slot read; the system file's check
    SAVE_STEP_READ = 6,
    SAVE_STEP_READ_DONE = 7,     // the window word cleared
    SAVE_STEP_FINISH = 8,        // a slot load remembers its slot
    SAVE_STEP_FINISHED = 9,
    SAVE_STEP_END = 10,          // done, or failed
};

// The machine's state, for the slot window and tests.
s32 GetSaveMode();
s32 GetSaveStep();
s32 GetSaveWindowWord();
s32 GetChosenSaveSlot();
bool IsSaveRunning();
// A slot save past the player's choice: its slot is chosen and the write is
// waiting or done, the machine not yet ended.
bool IsSlotWriteUnderway();

// The file name an unreadable system file was kept under by a system load
// ("" when none since the last clear), and whether it still waits to be told
// to the player.
const char* GetSetAsideSystemFile();
void ClearSetAsideSystemFile();
// True when an unreadable system file could not be moved aside: system
// saves are refused so that it is not overwritten.
bool IsSystemFileHeld();
// The failure of the save or load running or last ended (a start clears it);
// a failed write or read is also said on the error stream, naming the file.
s32 GetSaveFailure();
