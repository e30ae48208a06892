// The program's entry, start-up and shutdown lists and frame loop (see cmain.h).
#include "app/cmain.h"

#include <cstdio>

#include "data/fname_registry.h"
#include "data/loader.h"
#include "ui/save_flows.h"
#include "data/save_machine.h"
#include "platform/file_system.h"
#include "system/app_state.h"
#include "system/async_file.h"
#include "system/cat_resident.h"
#include "system/cfileio.h"
#include "system/chardware.h"
#include "system/cmemory.h"
#include "system/csystem.h"
#include "system/csystemerrormessagebox.h"
#include "system/ctask.h"
#include "system/cvsync.h"
#include "system/display_change.h"
#include "system/fixed_arena.h"
#include "system/frame_present.h"
#include "system/main_window.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "system/pause_state.h"
#include "system/program_hooks.h"
#include "system/random_gen.h"
#include "system/shared_state.h"

namespace {

// Far more steps than a slot save and its system half take (the one-second
// wait is the longest part), and still a bound.
constexpr s32 kFinishSaveSteps = 10000;
constexpr const char* kStartupShaderPack = "shader/initLoad.cat";
MemAllocInfo s_startupShaderPack;

// Steps the save machine until the system file is loaded (true) or found
// missing or unreadable (false); no wait between steps.
bool LoadSystemSave()
{
    CSystemSaveHost& rSave = GetSystemSaveHost();
    rSave.StartSystemLoad();
    s32 iResult = 0;
    while ((iResult = rSave.SystemSaveLoadProc()) == 0) {
    }
    rSave.EndSystemSaveLoad();
    return iResult == 1;
}

}  // namespace

void RunFramePass()
{
    if (IsQuitRequested()) {
        SetExitFlag();
        SetTaskDrawEnabled(0);
    }
    PumpMessages();
    SetClassCursor();
    if (!IsPaused() && IsMainWindowMinimized()) {
        RequestPause(1);
    }
    const bool bPaused = IsPaused();
    const bool bChanging = IsDisplayChanging();
    if (!bChanging) {
        BeginFrame();
    }
    if (!bPaused) {
        RunTaskFrame();
    }
    s32 iPresent = 0;
    if (!bChanging) {
        ComposeFrame();
        EndFrame();
        iPresent = PresentAndPace();
        GetSystemSaveHost().UpdateDeviceFollow();
    } else {
        // Nothing is drawn while the display changes, which can last as long
        // as a minimised full screen waits to get its device back: the pass
        // still keeps the frame rate instead of spinning.
        PaceFrame();
    }
    QueueDisplayChange(iPresent);
    StepDisplayChange();
    StepDelayedPause();
    ApplyPresentSwitch();
    if (!bChanging) {
        GetSystemErrorMessageBox().Update();
    }
}

int StartProgram(plat::InstanceHandle hInstance)
{
    SurveyAdapterModes();
    NoteStep("SurveyAdapterModes");
    if (!plat::Exists(APP_SETTINGS_FILE)) {
        std::fprintf(stderr,
                     "settings: %s not found; the data folder is the current folder (write [database] path=FOLDER "
                     "in it to choose another)\n",
                     APP_SETTINGS_FILE);
    }
    ReadSettings();
    NoteStep("ReadSettings");
    char szProblem[APP_PATH_SIZE * 2];
    if (!CheckDataPath(FNAME_PATH_BYTES, szProblem, sizeof(szProblem))) {
        std::fprintf(stderr, "settings: %s\n", szProblem);
        NoteStep("DataPathRefused");
        return 1;
    }
    SetFnameFolders(GetDataPath(), GetDlcPath());
    SetSaveFolder(GetDataPath());  // the system file is read right after this
    NoteStep("SetDataFolders");
    // Without the file list nothing of the game can be found: stop before
    // the system file is read or written.
    if (!CheckFnameFolder()) {
        NoteStep("FileListMissing");
        return 1;
    }
    // What this start finds decides what the player is told: nothing is
    // left of an earlier run in the same process.
    ClearSetAsideSystemFile();
    const bool bSaved = LoadSystemSave();
    NoteStep(bSaved ? "SystemSaveLoaded" : "SystemSaveAbsent");
    ChooseDisplaySize(bSaved);

    WindowDesc desc;
    desc.pfnProc = WndProc;
    desc.iWidth = GetStartupWidth();
    desc.iHeight = GetStartupHeight();
    desc.pszTitle = APP_TITLE;
    desc.iWindowMode = GetStartupWindowMode();
    desc.hInstance = hInstance;
    desc.iIconResource = APP_ICON_RESOURCE;
    if (!CreateMainWindow(desc)) {
        NoteStep("CreateMainWindowFailed");
        return 1;
    }
    NoteStep("CreateMainWindow");
    if (!InitGame()) {
        return 1;
    }
    SetTaskDrawEnabled(1);
    return 0;
}

int WinMain(plat::InstanceHandle hInstance, plat::InstanceHandle, const char*, int)
{
    if (StartProgram(hInstance) != 0) {
        return 1;
    }
    NoteStep("FrameLoop");
    do {
        RunFramePass();
    } while (!IsExitRequested());
    NoteStep("FrameLoopEnded");
    // A stop or a closed window during a slot save: the slot and the system
    // file after it are written before anything is torn down.
    if (IsSaveWriteUnderway()) {
        NoteStep(FinishSaveWrites(kFinishSaveSteps) ? "RunningSaveFinished" : "RunningSaveNotFinished");
    }
    ShutdownGame();
    return 0;
}

bool InitGame()
{
    ClearQuitRequest();
    SetDefaultDecideCancelKeys();
    NoteStep("SetDefaultDecideCancelKeys");
    if (InitSystems() != 0) {
        return false;
    }
    StartGameTasks();
    return true;
}

s32 InitSystems()
{
    InitMemoryArena();
    NoteStep("InitMemoryArena");
    SetExclusiveFullScreen(GetStartupWindowMode() == 1);
    SetBackBufferSize(GetStartupWidth(), GetStartupHeight());
    SetRenderPassMode(2);
    SetOffscreenFormat(0);
    NoteStep("SetScreenAndTargetFormat");
    CRenderHooks& rRender = GetRenderHooks();
    rRender.InitGameShaderDefaults();
    if (InitSystem() != 0) {
        return -1;
    }
    rRender.SetDefaultShaderConstant(-1.0f);
    SetDefaultDecideCancelKeys();
    NoteStep("SetDefaultDecideCancelKeys");
    SetFrameRateMode(0);
    NoteStep("SetFrameRateMode");
    GetRandomGen().SetState(GetStartSeed());
    NoteStep("SeedRandom");
    AsyncFileInit();
    NoteStep("AsyncFileInit");
    rRender.InitSpriteState();
    SetupArenas();
    NoteStep("SetupArenas");
    CDeviceClientHooks& rClients = GetDeviceClientHooks();
    rClients.InitPortraitRuntime();
    rClients.StartPortraitClock();
    CSceneHooks& rScene = GetSceneHooks();
    LoaderReset();
    NoteStep("ResetLoader");
    ClearResidentRegistry();
    NoteStep("ClearResidentRegistry");
    rRender.ResetAppRecovery();
    rScene.ResetSceneState();
    SetMouseMoveHook(SetCursorPosition);
    NoteStep("InstallMouseHook");
    return 0;
}

void StartGameTasks()
{
    GetSceneHooks().StartRootTask();
    GetSceneHooks().ResetMouseRects();
}

void ShutdownGame()
{
    // The scenes and services the run started release what they hold while
    // the systems under them are still up.
    KillRootTask();
    ReleaseGameResources();
    ShutdownSystems();
}

void ReleaseGameResources()
{
    GetSceneHooks().ResetMouseRects();
    ReleaseStartupShaderPack();
    NoteStep("ReleaseStartupShaderPack");
}

void ShutdownSystems()
{
    GetRenderHooks().ReleaseSpriteResources();
    ReleaseArenas();
    NoteStep("ReleaseArenas");
    TermSystem();
    TermMemoryArena();
    NoteStep("TermMemoryArena");
}

bool LoadStartupShaderPack()
{
    ReleaseStartupShaderPack();
    const int iEntry = CFileIO::Open(MakeDataPath(kStartupShaderPack));
    if (iEntry < 0) {
        return false;
    }
    const s32 iSize = CFileIO::GetSize(iEntry);
    bool bRead = false;
    if (iSize > 0 && CMemory::MemAlloc(&s_startupShaderPack, iSize, MEM_KIND_DATA, 16, "LoadStartupShaderPack") &&
        s_startupShaderPack.IsHeld()) {
        bRead = CFileIO::Read(iEntry, s_startupShaderPack.m_pData) == 0;
    }
    CFileIO::Close(iEntry);
    if (!bRead) {
        ReleaseStartupShaderPack();
        return false;
    }
    GetRenderHooks().SetShaderSource(s_startupShaderPack.m_pData, iSize);
    return true;
}

void ReleaseStartupShaderPack()
{
    if (s_startupShaderPack.IsHeld()) {
        CMemory::MemFree(&s_startupShaderPack);
    }
}
