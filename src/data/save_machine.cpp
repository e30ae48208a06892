// The save machine's step functions, the slot list and the description of
// a slot save.
#include "data/save_machine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "data/config_data.h"
#include "data/data_links.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/quest_unlocks.h"
#include "platform/file_system.h"
#include "platform/state_label.h"
#include "system/cvsync.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/format_text.h"
#include "system/save_file.h"

namespace {

// MakeHeader writes this title and IsSlotHeader compares it exactly, so changing it makes existing
// slot files list as empty.
constexpr const char* kSaveTitle = "Zavorine";
// StartGameLoad allocates the pool under this name and EndSystemSaveLoad finds and frees it by the
// same name.
constexpr const char* kSaveLoadPool = "saveload_mem";

using StepProc = s32 (*)();

// State of the single run that can exist at a time. Start sets the mode, step and step function,
// and each call of that function moves iStep on. EndSystemSaveLoad clears only pfnStep and pWork,
// so the slot, step and failure of the last run stay readable afterwards. ResetState clears it
// with memset, so members must stay plain data.
struct SaveState {
    s32 iStep;
    s32 iMode;
    s32 iWindowWord;
    s32 iSlot;
    f32 fTimer;
    StepProc pfnStep;
    u8* pWork;  // SAVE_WORK_BUFFER_SIZE bytes from the system heap
    s32 iKind;
    s32 iFailure;  // SaveFailure of the run now or last ended
    char szDescription[SAVE_DESCRIPTION_CHARS];
};

SaveState s_saveMachineState;
// An empty first entry means the names are not built yet; FileName relies on that.
char s_aszNames[SAVE_FILE_COUNT][SAVE_FILE_NAME_CHARS];
char s_szFolder[SAVE_PATH_CHARS] = ".";
char s_aszPaths[SAVE_FILE_COUNT][SAVE_PATH_CHARS];
SaveHeader s_aHeaders[SAVE_FILE_COUNT];
SaveSlotEntry s_aEntries[SAVE_SLOT_COUNT];
// Outside the save state: the start-up load runs before InitSaveData clears
// it, and the boot's check tells the player afterwards.
char s_szSetAside[SAVE_FILE_NAME_CHARS + 16];
// True while an unreadable system file still sits under its own name; SystemSaveProc then refuses
// to write. ResetState leaves it alone. A successful load, a successful move aside or
// ClearSetAsideSystemFile lifts it.
bool s_bSystemFileHeld = false;
constexpr s32 kSetAsideTries = 99;

void BuildNames()
{
    // File numbers start at 0, while the description text counts from 1: slot 0 is "zavd_00.dat"
    // and shows as "-01-".
    for (s32 i = 0; i < SAVE_SLOT_COUNT; ++i) {
        std::snprintf(s_aszNames[i], SAVE_FILE_NAME_CHARS, "zavd_%02d.dat", i);
    }
    std::snprintf(s_aszNames[SAVE_SYSTEM_FILE_INDEX], SAVE_FILE_NAME_CHARS, "zavd_sys.dat");
}

const char* FileName(s32 iIndex)
{
    if (s_aszNames[iIndex][0] == '\0') {
        BuildNames();  // the start-up load runs before InitSaveData
    }
    return s_aszNames[iIndex];
}

void FreeWork()
{
    AlignedFree(s_saveMachineState.pWork);
    s_saveMachineState.pWork = nullptr;
}

void ResetState()
{
    // Free first: the memset below wipes the pointer, and the buffer would leak.
    FreeWork();
    std::memset(&s_saveMachineState, 0, sizeof(s_saveMachineState));
}

bool TakeWork()
{
    // A buffer already held is reused, so a step can call this again after StartSystemSave or
    // StartSystemLoad did. If the first allocation failed, the later call retries it.
    if (s_saveMachineState.pWork == nullptr) {
        s_saveMachineState.pWork = static_cast<u8*>(AlignedAlloc(SAVE_WORK_BUFFER_SIZE, 16, "SaveWork"));
    }
    return s_saveMachineState.pWork != nullptr;
}

// Replaces whatever run was set before. Slot, description, timer and window word keep their old
// values here; the steps that use them set them first.
void Start(s32 iMode, StepProc pfnStep)
{
    s_saveMachineState.iMode = iMode;
    s_saveMachineState.iStep = SAVE_STEP_START;
    s_saveMachineState.iFailure = SAVE_FAILURE_NONE;
    s_saveMachineState.pfnStep = pfnStep;
}

// A file that could not be written or read: said on the error stream and
// kept for the owner, who says it on screen.
s32 FailOn(s32 iFailure, const char* pszPath)
{
    // Records the failure but does not touch iStep, so the caller has to move to SAVE_STEP_END
    // itself.
    s_saveMachineState.iFailure = iFailure;
    std::fprintf(stderr, "save: %s could not be %s\n", pszPath != nullptr && pszPath[0] != '\0' ? pszPath : "(no path)",
                 iFailure == SAVE_FAILURE_WRITE ? "written" : "read");
    return SAVE_RESULT_FAILED;
}

// Appends formatted text at the end of what the buffer holds; cut to fit.
void Append(char* pszBuffer, size_t uSize, const char* pszFormat, ...) ORV_PRINTF_FORMAT(3, 4);
void Append(char* pszBuffer, size_t uSize, const char* pszFormat, ...)
{
    const size_t uUsed = ::strnlen(pszBuffer, uSize);
    // Only the terminator still fits, or nothing at all. With a size of 8 and 5 characters held,
    // the call below gets 3 bytes: two more characters and the terminator.
    if (uUsed + 1 >= uSize) {
        return;
    }
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(pszBuffer + uUsed, uSize - uUsed, pszFormat, args);
    va_end(args);
}

const char* NameText(const char* pszLabel)
{
    const char* pszText = GetNameText(pszLabel, 0);
    return pszText ? pszText : "";
}

void CopyCut(char* pszDest, size_t uSize, const char* pszSource)
{
    // Reads at most uSize - 1 bytes, so a source without a terminator, such as a description read
    // from a file, is not overrun. The zero fill then supplies the terminator; uSize must be at
    // least 1.
    const size_t uLength = ::strnlen(pszSource, uSize - 1);
    std::memcpy(pszDest, pszSource, uLength);
    std::memset(pszDest + uLength, 0, uSize - uLength);
}

// A cleared header with the title and a description.
void MakeHeader(SaveHeader* pHeader, const char* pszDescription)
{
    // Payload length and date stay 0 here. In LoadSlot a length that the read does not fill in
    // therefore fails the size check.
    std::memset(pHeader, 0, sizeof(*pHeader));
    std::snprintf(pHeader->szTitle, sizeof(pHeader->szTitle), "%s", kSaveTitle);
    std::snprintf(pHeader->szDescription, sizeof(pHeader->szDescription), "%s", pszDescription);
}

// A slot file's header as the game writes it: its title, a payload of one
// whole game block and a date of the calendar.
bool IsSlotHeader(const SaveHeader& header)
{
    // A zeroed header fails on the title and also on month and day, which start at 1. Second 60 is
    // accepted, as a leap second has it; the year is not tested.
    return std::strcmp(header.szTitle, kSaveTitle) == 0 && header.uPayloadLength == static_cast<u32>(DATA_BLOCK_SIZE) &&
           header.uMonth >= 1 && header.uMonth <= 12 && header.uDay >= 1 && header.uDay <= 31 &&
           header.uHour <= 23 && header.uMinute <= 59 && header.uSecond <= 60;
}

// Adds this frame's step to the timer; true once a second has passed.
bool WaitOneSecond()
{
    // The timer counts frames, not seconds. At a rate of 60 with 1 elapsed frame per call it turns
    // true on the 60th call, with 2 per call on the 30th. SlotWindowStep zeroes the timer before
    // the wait begins.
    s_saveMachineState.fTimer += GetElapsedFrames();
    return s_saveMachineState.fTimer >= static_cast<f32>(GetFrameRate());
}

// The chosen slot of the finished window, or -1.
s32 ChosenSlot()
{
    // A window closed without a decision gives -1, which SlotWindowStep turns into a failed run.
    if (!DataUi().IsSlotDecided()) {
        return -1;
    }
    const s32 iSlot = DataUi().GetSlotCursor();
    return iSlot >= 0 && iSlot < SAVE_SLOT_COUNT ? iSlot : -1;
}

// Moves on to the step; the machine keeps running.
s32 GoTo(s32 iStep)
{
    s_saveMachineState.iStep = iStep;
    return SAVE_RESULT_RUNNING;
}

s32 Fail()
{
    // Parks the run at its end, so the failure is returned once and a further call answers
    // SAVE_RESULT_DONE instead of repeating the work.
    s_saveMachineState.iStep = SAVE_STEP_END;
    return SAVE_RESULT_FAILED;
}

// Reads a slot file; the game block changes only when the file holds a
// whole block of this version.
bool LoadSlot(s32 iSlot)
{
    char szPath[SAVE_PATH_CHARS];
    if (!MakeSaveFilePath(iSlot, szPath, sizeof(szPath))) {
        return false;
    }
    // The file goes into a temporary block first, so a short, unreadable or mismatched file leaves
    // the running game's data as it was.
    std::unique_ptr<u8[]> block(new (std::nothrow) u8[DATA_BLOCK_SIZE]);
    if (!block) {
        return false;
    }
    SaveHeader header;
    MakeHeader(&header, "");
    SaveFileRequest request;
    request.pszPath = szPath;
    request.pPayload = block.get();
    request.iPayloadLength = DATA_BLOCK_SIZE;
    request.pHeader = &header;
    if (GetSaveFile().Read(request) != 0 || header.uPayloadLength < static_cast<u32>(DATA_BLOCK_SIZE)) {
        return false;
    }
    s32 iVersion = 0;
    // Copied out by offset because the block is raw bytes, not a GameData object.
    std::memcpy(&iVersion, block.get() + offsetof(GameData, iVersion), sizeof(iVersion));
    if (iVersion != DATA_VERSION) {
        return false;
    }
    // The only write to the live game data, made after every check has passed.
    std::memcpy(GetGameData(), block.get(), DATA_BLOCK_SIZE);
    return true;
}

// SAVE_STEP_START to SAVE_STEP_CHOSEN of a slot save or load: the slot list
// into the window, the wait for the window, then the chosen slot (none:
// the end) and the wait step.
s32 SlotWindowStep(bool bLoad, s32 iWaitStep)
{
    // Shared by GameSaveProc and GameLoadProc, which differ here only in the window opened, the
    // description and the wait step. Each call does one step, so the window's result is looked at
    // one call after it goes idle.
    switch (s_saveMachineState.iStep) {
    case SAVE_STEP_START:
        // Reads the headers again on each opening, so the window shows the files as they are now.
        ReadSlotHeaders();
        if (bLoad) {
            DataUi().OpenLoadWindow(s_aEntries, SAVE_SLOT_COUNT);
        } else {
            DataUi().OpenSaveWindow(s_aEntries, SAVE_SLOT_COUNT);
        }
        s_saveMachineState.iWindowWord = 1;
        return GoTo(SAVE_STEP_WINDOW);
    case SAVE_STEP_WINDOW:
        if (DataUi().IsSaveWindowIdle()) {
            s_saveMachineState.iStep = SAVE_STEP_CHOSEN;
        }
        return SAVE_RESULT_RUNNING;
    default: {
        const s32 iSlot = ChosenSlot();
        // No slot chosen ends the run as failed but leaves iFailure at SAVE_FAILURE_NONE, which
        // lets the owner tell a cancel from a file error.
        if (iSlot < 0) {
            return Fail();
        }
        s_saveMachineState.iSlot = iSlot;
        // Must come before BuildSaveDescription, which prints the last save slot as the number in
        // its first line.
        SetLastSaveSlot(iSlot);
        if (!bLoad) {
            // Built once at the choice and kept in the state until the write, so the play time
            // shown is that of the choice, about a second before the file is written.
            BuildSaveDescription(s_saveMachineState.szDescription, sizeof(s_saveMachineState.szDescription));
        }
        s_saveMachineState.fTimer = 0.0f;
        return GoTo(iWaitStep);
    }
    }
}

s32 GameSaveProc()
{
    switch (s_saveMachineState.iStep) {
    case SAVE_STEP_START:
    case SAVE_STEP_WINDOW:
    case SAVE_STEP_CHOSEN:
        return SlotWindowStep(false, SAVE_STEP_WAIT_WRITE);
    case SAVE_STEP_WAIT_WRITE:
        if (!WaitOneSecond()) {
            return SAVE_RESULT_RUNNING;
        }
        // The write happens in the same call that ends the wait.
        s_saveMachineState.iStep = SAVE_STEP_WRITE;
        [[fallthrough]];
    case SAVE_STEP_WRITE: {
        char szPath[SAVE_PATH_CHARS];
        SaveHeader header;
        MakeHeader(&header, s_saveMachineState.szDescription);
        SaveFileRequest request;
        // The request holds only a pointer; the path text is filled in further down, before Write
        // uses it.
        request.pszPath = szPath;
        // The live game block is handed over directly, without the work buffer that the system
        // save uses.
        request.pPayload = GetGameData();
        request.iPayloadLength = DATA_BLOCK_SIZE;
        request.pHeader = &header;
        if (!MakeSaveFilePath(s_saveMachineState.iSlot, szPath, sizeof(szPath))) {
            // MakeSaveFilePath can leave the buffer unset or holding a cut path; the empty string
            // marks both and skips the write.
            szPath[0] = '\0';
        }
        if (szPath[0] == '\0' || GetSaveFile().Write(request) != 0) {
            // Only the step change matters here; the result returned comes from FailOn.
            Fail();
            return FailOn(SAVE_FAILURE_WRITE, szPath);
        }
        plat::LogStateChecksum("save");
        return GoTo(SAVE_STEP_FINISH);
    }
    // These steps do no work but each takes a call: after a successful write the next two calls
    // still answer running and the third answers done.
    case SAVE_STEP_FINISH:
        return GoTo(SAVE_STEP_FINISHED);
    case SAVE_STEP_FINISHED:
        return GoTo(SAVE_STEP_END);
    default:
        return SAVE_RESULT_DONE;
    }
}

s32 GameLoadProc()
{
    switch (s_saveMachineState.iStep) {
    case SAVE_STEP_START:
    case SAVE_STEP_WINDOW:
    case SAVE_STEP_CHOSEN:
        return SlotWindowStep(true, SAVE_STEP_WAIT_READ);
    case SAVE_STEP_WAIT_READ:
        if (!WaitOneSecond()) {
            return SAVE_RESULT_RUNNING;
        }
        s_saveMachineState.iStep = SAVE_STEP_READ;
        [[fallthrough]];
    case SAVE_STEP_READ:
        if (!LoadSlot(s_saveMachineState.iSlot)) {
            // LoadSlot keeps its path to itself, so it is built again just for the error message.
            char szPath[SAVE_PATH_CHARS];
            if (!MakeSaveFilePath(s_saveMachineState.iSlot, szPath, sizeof(szPath))) {
                szPath[0] = '\0';
            }
            Fail();
            return FailOn(SAVE_FAILURE_READ, szPath);
        }
        return GoTo(SAVE_STEP_READ_DONE);
    case SAVE_STEP_READ_DONE:
        s_saveMachineState.iWindowWord = 0;
        return GoTo(SAVE_STEP_FINISH);
    case SAVE_STEP_FINISH:
        // SlotWindowStep already set this, but before LoadSlot replaced the whole game block; this
        // call comes after that copy.
        SetLastSaveSlot(s_saveMachineState.iSlot);
        return GoTo(SAVE_STEP_FINISHED);
    case SAVE_STEP_FINISHED:
        return GoTo(SAVE_STEP_END);
    default:
        return SAVE_RESULT_DONE;
    }
}

// Saves without a window or a one-second wait: the first two calls only step on, the third writes,
// and the fourth answers done.
s32 SystemSaveProc()
{
    switch (s_saveMachineState.iStep) {
    case SAVE_STEP_START:
        s_saveMachineState.fTimer = 0.0f;
        return GoTo(SAVE_STEP_WAIT_WRITE);
    case SAVE_STEP_WAIT_WRITE:
        return GoTo(SAVE_STEP_WRITE);
    case SAVE_STEP_WRITE: {
        // Set before the work, so every return below, good or bad, leaves the run at its end and
        // the file is not written twice.
        s_saveMachineState.iStep = SAVE_STEP_END;
        char szPath[SAVE_PATH_CHARS];
        if (s_bSystemFileHeld) {
            // Nothing is recorded in iFailure or printed here; IsSystemFileHeld tells the owner
            // why the save failed.
            return SAVE_RESULT_FAILED;  // an unreadable file that could not be moved aside is kept
        }
        if (!MakeSaveFilePath(SAVE_SYSTEM_FILE_INDEX, szPath, sizeof(szPath))) {
            szPath[0] = '\0';
        }
        if (szPath[0] == '\0' || !TakeWork()) {
            return FailOn(SAVE_FAILURE_WRITE, szPath);
        }
        SaveHeader header;
        MakeHeader(&header, "");
        // The block is copied whole, which needs SAVE_WORK_BUFFER_SIZE to be no less than
        // DATA_BLOCK_SIZE.
        std::memcpy(s_saveMachineState.pWork, GetSystemBlock(), DATA_BLOCK_SIZE);
        SaveFileRequest request;
        request.pszPath = szPath;
        request.pPayload = s_saveMachineState.pWork;
        request.iPayloadLength = DATA_BLOCK_SIZE;
        request.pHeader = &header;
        if (GetSaveFile().Write(request) != 0) {
            return FailOn(SAVE_FAILURE_WRITE, szPath);
        }
        plat::LogStateChecksum("system_save");
        return SAVE_RESULT_RUNNING;
    }
    default:
        return SAVE_RESULT_DONE;
    }
}

// Reads the system file past its header block into the work buffer (no
// further than the buffer) and takes the first 32 KiB as the system block.
// Null when it did; otherwise what is wrong with the file.
const char* ReadSystemFile(const char* pszPath)
{
    // The returned text is a phrase that follows the path in SetAsideSystemFile's message, as in
    // "<path> is empty", so a new one has to read on the same way.
    plat::File file;
    if (!TakeWork()) {
        return "cannot be read (no memory for it)";
    }
    if (!file.Open(pszPath, plat::FileMode::Read)) {
        return "cannot be opened as a file";
    }
    const s64 iSize = file.Size();
    // Requires the header block and one whole data block. This also keeps the subtraction below
    // from going under zero, which would wrap as unsigned.
    if (iSize < static_cast<s64>(SAVE_HEADER_BLOCK) + DATA_BLOCK_SIZE) {
        return iSize == 0 ? "is empty" : "is too short to be a system file";
    }
    std::unique_ptr<u8[]> head(new (std::nothrow) u8[SAVE_HEADER_BLOCK]);
    if (!head || file.Read(head.get(), SAVE_HEADER_BLOCK) != SAVE_HEADER_BLOCK) {
        return "could not be read";
    }
    // Longer files are cut at the buffer; the bytes past its end are ignored.
    const size_t uRest = std::min<u64>(static_cast<u64>(iSize) - SAVE_HEADER_BLOCK, SAVE_WORK_BUFFER_SIZE);
    // A file shorter than the buffer fills only its front, and the rest must not keep bytes of
    // earlier use.
    std::memset(s_saveMachineState.pWork, 0, SAVE_WORK_BUFFER_SIZE);
    if (file.ReadAt(s_saveMachineState.pWork, uRest, SAVE_HEADER_BLOCK) != uRest) {
        return "could not be read";
    }
    s32 iVersion = 0;
    std::memcpy(&iVersion, s_saveMachineState.pWork + offsetof(SystemData, iVersion), sizeof(iVersion));
    // Checked before LoadSystemDataBytes, so a file of another version leaves the live system data
    // unchanged.
    if (iVersion != DATA_VERSION) {
        return "is not a system file of this version of the game";
    }
    LoadSystemDataBytes(s_saveMachineState.pWork, DATA_BLOCK_SIZE);
    HoldConfigToRanges();
    // The count comes from the file; one above the maximum is lowered to it.
    if (GetSystemData()->uAnnouncedCount > static_cast<u32>(ANNOUNCED_CONTENT_MAX)) {
        GetSystemData()->uAnnouncedCount = static_cast<u32>(ANNOUNCED_CONTENT_MAX);
    }
    return nullptr;
}

// Moves an unreadable system file to the first free name of
// "zavd_sys.dat.bad", "zavd_sys.dat.bad02", ... so that the defaults written
// after it never replace it; no name already there is ever taken. When it
// cannot be moved, system saves are refused for the rest of the run.
void SetAsideSystemFile(const char* pszPath, const char* pszWhat)
{
    const char* pszName = FileName(SAVE_SYSTEM_FILE_INDEX);
    for (s32 i = 1; i <= kSetAsideTries; ++i) {
        char szName[sizeof(s_szSetAside)];
        char szNumber[4] = "";
        // The first try has no number and the following ones run from "02" to "99".
        if (i > 1) {
            std::snprintf(szNumber, sizeof(szNumber), "%02d", static_cast<int>(i % 100));
        }
        // The usual result is short: "zavd_sys.dat.bad02" is 18 characters and fits the buffer
        // kept for the owner.
        std::snprintf(szName, sizeof(szName), "%.31s.bad%s", pszName, szNumber);
        char szTo[SAVE_PATH_CHARS + sizeof(szName)];
        std::snprintf(szTo, sizeof(szTo), "%s/%s", s_szFolder, szName);
        if (plat::Exists(szTo)) {
            continue;
        }
        // The rename may report a folder that did not reach the disk; what
        // counts is that the file now has its new name.
        plat::ReplaceFile(pszPath, szTo);
        // Both halves count: the old name must be gone and the new one present, otherwise the file
        // is treated as not moved.
        if (!plat::Exists(pszPath) && plat::Exists(szTo)) {
            std::snprintf(s_szSetAside, sizeof(s_szSetAside), "%s", szName);
            s_bSystemFileHeld = false;
            std::fprintf(stderr, "save: %s %s; it is kept as %s and the settings start from their defaults\n", pszPath,
                         pszWhat, szTo);
            return;
        }
        // A failed rename is not tried under another number; only names already taken move the
        // loop on.
        break;
    }
    // Reached when the rename failed and also when all 99 names are taken. The file is still in
    // place, so the hold keeps later system saves from replacing it.
    s_bSystemFileHeld = true;
    std::fprintf(stderr,
                 "save: %s %s and could not be moved aside; the settings start from their defaults and the "
                 "system file is not written until the game starts again\n",
                 pszPath, pszWhat);
}

// The first three steps only pass on, one per call; there is no window and no timed wait. Reading
// starts on the fifth call when the file exists.
s32 SystemLoadProc()
{
    switch (s_saveMachineState.iStep) {
    case SAVE_STEP_START:
        return GoTo(SAVE_STEP_WINDOW);
    case SAVE_STEP_WINDOW:
        return GoTo(SAVE_STEP_CHOSEN);
    case SAVE_STEP_CHOSEN:
        return GoTo(SAVE_STEP_WAIT_READ);
    case SAVE_STEP_WAIT_READ: {
        char szPath[SAVE_PATH_CHARS];
        if (!MakeSaveFilePath(SAVE_SYSTEM_FILE_INDEX, szPath, sizeof(szPath)) || !GetSaveFile().Exists(szPath)) {
            // iFailure stays at SAVE_FAILURE_NONE, so a missing file is not reported as a read
            // error. A further call would look for the file again.
            return SAVE_RESULT_FAILED;  // no file: the step stays
        }
        return GoTo(SAVE_STEP_READ);
    }
    case SAVE_STEP_READ: {
        char szPath[SAVE_PATH_CHARS];
        if (!MakeSaveFilePath(SAVE_SYSTEM_FILE_INDEX, szPath, sizeof(szPath))) {
            return Fail();
        }
        if (const char* pszWhat = ReadSystemFile(szPath)) {
            SetAsideSystemFile(szPath, pszWhat);
            s_saveMachineState.iStep = SAVE_STEP_END;
            // Kept apart from SAVE_RESULT_FAILED, which here also covers a missing file.
            return SAVE_RESULT_UNREADABLE;
        }
        // A good read lifts a hold left by an earlier attempt.
        s_bSystemFileHeld = false;
        return GoTo(SAVE_STEP_READ_DONE);
    }
    case SAVE_STEP_READ_DONE:
        s_saveMachineState.iWindowWord = 0;
        return GoTo(SAVE_STEP_FINISH);
    // SAVE_STEP_FINISH has no case of its own, so the system load is done there, without the two
    // closing steps of the game load.
    default:
        return SAVE_RESULT_DONE;
    }
}

}  // namespace

bool SetSaveFolder(const char* pszFolder)
{
    // A folder that is too long is refused, not cut, since a cut path would lead to another place.
    // The old folder then stays in use.
    if (pszFolder == nullptr || ::strnlen(pszFolder, SAVE_PATH_CHARS) >= static_cast<size_t>(SAVE_PATH_CHARS)) {
        return false;
    }
    std::snprintf(s_szFolder, sizeof(s_szFolder), "%s", pszFolder);
    return true;
}

const char* GetSaveFolder()
{
    return s_szFolder;
}

void InitSaveData()
{
    // Drops any run in progress along with its work buffer; the folder, the set-aside name and the
    // hold survive.
    ResetState();
    BuildNames();
}

void ClearSaveState()
{
    ResetState();
}

bool GetSaveFileName(s32 iIndex, char* pszBuffer, s32 iSize)
{
    if (pszBuffer == nullptr || iSize <= 0) {
        return false;
    }
    if (iIndex < 0 || iIndex >= SAVE_FILE_COUNT) {
        pszBuffer[0] = '\0';
        return false;
    }
    // A name too long for the buffer is cut and still counts as success, unlike in
    // MakeSaveFilePath.
    std::snprintf(pszBuffer, static_cast<size_t>(iSize), "%s", FileName(iIndex));
    return true;
}

// False for bad arguments, which leave the buffer untouched, and for a path that does not fit,
// which leaves a cut one in it. Callers must not use the buffer after false; several blank it
// themselves.
bool MakeSaveFilePath(s32 iIndex, char* pszBuffer, size_t uSize)
{
    if (pszBuffer == nullptr || uSize == 0 || iIndex < 0 || iIndex >= SAVE_FILE_COUNT) {
        return false;
    }
    const int iLength = std::snprintf(pszBuffer, uSize, "%s/%s", s_szFolder, FileName(iIndex));
    return iLength > 0 && static_cast<size_t>(iLength) < uSize;
}

void StartGameSave()
{
    Start(SAVE_MODE_GAME_SAVE, GameSaveProc);
}

void StartGameLoad()
{
    Start(SAVE_MODE_GAME_LOAD, GameLoadProc);
    // Stays allocated until EndSystemSaveLoad, so a load has to be closed with that call even when
    // it fails.
    GetGameMem()->AllocDataArea(kSaveLoadPool, SAVELOAD_POOL_SIZE, 64);
}

void StartSystemSave(s32 iKind)
{
    Start(SAVE_MODE_SYSTEM, SystemSaveProc);
    s_saveMachineState.iKind = iKind;
    // The result is not checked here because the write step asks again and reports the failure.
    TakeWork();
}

void StartSystemLoad()
{
    Start(SAVE_MODE_SYSTEM, SystemLoadProc);
    TakeWork();
}

s32 SystemSaveLoadProc()
{
    // The owner calls this repeatedly, one step per call, until the answer is no longer
    // SAVE_RESULT_RUNNING, and then calls EndSystemSaveLoad. With no run set it answers done at
    // once.
    return s_saveMachineState.pfnStep ? s_saveMachineState.pfnStep() : SAVE_RESULT_DONE;
}

void EndSystemSaveLoad()
{
    s_saveMachineState.pfnStep = nullptr;
    CGameMem* pMem = GetGameMem();
    // Only a game load allocates the pool, so the other runs arrive here without it.
    if (pMem->FindPoolByName(kSaveLoadPool) >= 0) {
        pMem->FreePool(kSaveLoadPool);
    }
    FreeWork();
}

bool AnySaveExists()
{
    char szPath[SAVE_PATH_CHARS];
    for (s32 i = 0; i < SAVE_SLOT_COUNT; ++i) {
        // Looks only for the file, not its header, so a damaged slot file counts here although the
        // slot list shows it empty.
        if (MakeSaveFilePath(i, szPath, sizeof(szPath)) && GetSaveFile().Exists(szPath)) {
            return true;
        }
    }
    return false;
}

bool DeleteSaveSlot(s32 iSlot)
{
    char szPath[SAVE_PATH_CHARS];
    // The range ends at the slots, so the system file cannot be deleted through this function.
    if (iSlot < 0 || iSlot >= SAVE_SLOT_COUNT || !MakeSaveFilePath(iSlot, szPath, sizeof(szPath))) {
        return false;
    }
    return GetSaveFile().Delete(szPath) == 0;
}

const char* GetSlotDescription(s32 iSlot)
{
    // Points into the headers of the last ReadSlotHeaders call; the next call overwrites the text.
    return iSlot >= 0 && iSlot < SAVE_SLOT_COUNT ? s_aHeaders[iSlot].szDescription : nullptr;
}

// Refills both the headers and the window entries, so pointers from GetSlotEntry see new contents
// afterwards. Paths are built for every save file, but only the slots are queried.
void ReadSlotHeaders()
{
    const char* apszPaths[SAVE_FILE_COUNT];
    for (s32 i = 0; i < SAVE_FILE_COUNT; ++i) {
        if (!MakeSaveFilePath(i, s_aszPaths[i], SAVE_PATH_CHARS)) {
            s_aszPaths[i][0] = '\0';
        }
        apszPaths[i] = s_aszPaths[i];
    }
    std::memset(s_aHeaders, 0, sizeof(s_aHeaders));
    s32 aiResults[SAVE_SLOT_COUNT];
    SaveHeaderQuery query;
    query.ppszPaths = apszPaths;
    query.pHeaders = s_aHeaders;
    query.piResults = aiResults;
    query.iCount = SAVE_SLOT_COUNT;
    GetSaveFile().ReadHeaders(query);

    for (s32 i = 0; i < SAVE_SLOT_COUNT; ++i) {
        SaveSlotEntry& entry = s_aEntries[i];
        std::memset(&entry, 0, sizeof(entry));
        // The placeholder goes into the date field and uUsed stays 0 from the memset, which marks
        // the slot as free.
        if (aiResults[i] != 0) {
            std::snprintf(entry.szDate, sizeof(entry.szDate), "%s", SAVE_EMPTY_TITLE);
            continue;
        }
        const SaveHeader& header = s_aHeaders[i];
        if (!IsSlotHeader(header)) {
            // A file of another kind or a damaged one: no save to offer.
            std::fprintf(stderr, "save: %s holds no game save header; the slot is listed empty\n", s_aszPaths[i]);
            std::snprintf(entry.szDate, sizeof(entry.szDate), "%s", SAVE_EMPTY_TITLE);
            continue;
        }
        // Month and day are padded, the year is not: 7 March 2024 becomes "2024/03/07".
        std::snprintf(entry.szDate, sizeof(entry.szDate), "%d/%02d/%02d", static_cast<int>(header.uYear),
                      static_cast<int>(header.uMonth), static_cast<int>(header.uDay));
        CopyCut(entry.szDescription, sizeof(entry.szDescription), header.szDescription);
        entry.uUsed = 1;
    }
}

void RefreshSlotList()
{
    ReadSlotHeaders();
    // Updates the texts through SetSlotTexts, without opening a window or touching the run's
    // state.
    DataUi().SetSlotTexts(s_aEntries, SAVE_SLOT_COUNT);
}

const SaveSlotEntry* GetSlotEntry(s32 iSlot)
{
    return iSlot >= 0 && iSlot < SAVE_SLOT_COUNT ? &s_aEntries[iSlot] : nullptr;
}

// Builds the text line by line with Append, so a small buffer cuts the end and keeps the first
// lines. Labels missing from the text table come out empty.
void BuildSaveDescription(char* pszBuffer, size_t uSize)
{
    if (pszBuffer == nullptr || uSize == 0) {
        return;
    }
    pszBuffer[0] = '\0';
    Append(pszBuffer, uSize, "Save Data  -%02d-\n", GetLastSaveSlot() + 1);

    s32 iSeconds = 0;
    s32 iMinutes = 0;
    s32 iHours = 0;
    SplitPlayTime(&iSeconds, &iMinutes, &iHours);
    // Hours are not padded: 1 hour, 2 minutes and 5 seconds give "1:02:05".
    Append(pszBuffer, uSize, "%s:%d:%02d:%02d", NameText("SAVE_PLAYTIME"), iHours, iMinutes, iSeconds);

    s32 iTop = 0;
    s32 iLevel = 0;
    GetTopChara(&iTop, &iLevel);
    const char* pszName = GetNameTextByKey(CharaFormKey(iTop, false), 0);
    Append(pszBuffer, uSize, "\n%s:%d%s%s%s", NameText("SAVE_LEVEL"), iLevel, NameText("SAVE_NAME_ST"),
           pszName ? pszName : "", NameText("SAVE_NAME_ED"));

    // The rate is already a percentage: 1 of 8 counted quests cleared is 12.5 and prints as
    // "12.5%".
    Append(pszBuffer, uSize, "\n%s:%.1f%%", NameText("SAVE_QUEST"),
           static_cast<double>(GetQuestCompletionRate()));

    const s32 iAtTop = CountCharasAtTowerTop();
    // The tower line is left out altogether while the count is 0.
    if (iAtTop > 0) {
        Append(pszBuffer, uSize, "\n%s:%d%s", NameText("SAVE_TOWER"), iAtTop, NameText("SAVE_PEOPLE"));
    }
}

s32 GetSaveMode() { return s_saveMachineState.iMode; }
s32 GetSaveStep() { return s_saveMachineState.iStep; }
s32 GetSaveWindowWord() { return s_saveMachineState.iWindowWord; }
s32 GetChosenSaveSlot() { return s_saveMachineState.iSlot; }
// Stays true after the last step has answered done or failed, until EndSystemSaveLoad clears the
// step function.
bool IsSaveRunning() { return s_saveMachineState.pfnStep != nullptr; }

bool IsSlotWriteUnderway()
{
    // Depends on the order of the step values: the steps after the slot choice must be numbered
    // from SAVE_STEP_WAIT_WRITE up and the window steps below it. It remains true at SAVE_STEP_END
    // until the run is closed.
    return s_saveMachineState.pfnStep == GameSaveProc && s_saveMachineState.iStep >= SAVE_STEP_WAIT_WRITE;
}

const char* GetSetAsideSystemFile() { return s_szSetAside; }

void ClearSetAsideSystemFile()
{
    s_szSetAside[0] = '\0';
    // Also lifts the hold, so the next system save writes to the system file's path again.
    s_bSystemFileHeld = false;
}

bool IsSystemFileHeld() { return s_bSystemFileHeld; }
s32 GetSaveFailure() { return s_saveMachineState.iFailure; }
