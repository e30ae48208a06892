// Start-up and shutdown: the order of the steps, the size table and its
// clamping, the display survey, the window and device the program opens,
// the early failures and a run from a close to exit code 0.
#include "program_fixture.h"

#include <algorithm>
#include <filesystem>
#include <cstring>

#include "platform/timer_period.h"
#include "system/cfileio.h"
#include "system/chardware.h"
#include "system/cmemory.h"
#include "system/main_window.h"
#include "system/shared_state.h"

using progtest::Log;

namespace {

// The tests drive the whole program through Start and Stop, or through WinMain, against a headless
// window system and a checked device, and read what happened from a shared log of step names. The
// two lists hold the exact log of a start and of a stop, so adding, dropping or moving a logged
// step means editing them. The other tests set up saved values, adapter modes or failures first,
// because start-up consumes them in its fixed order, and then look at the window, the device and
// the last log entry. The parameterised suites call the size choice and the display survey
// directly, without a start.
const std::vector<std::string> kStartupOrder = {
    "SurveyAdapterModes", "ReadSettings", "SetDataFolders", "save:StartSystemLoad", "save:EndSystemSaveLoad", "SystemSaveAbsent",
    "CreateMainWindow",
    // InitGame
    "SetDefaultDecideCancelKeys",
    // InitSystems
    "InitMemoryArena", "SetScreenAndTargetFormat", "render:InitGameShaderDefaults",
    // InitSystem
    "CreateDevice", "TimerAndClock", "StartJobWorkers", "StartTaskThreads", "InitFileTable", "InitKeyboard",
    "InitMouse", "render:InitRenderDefaults", "render:ClearRecoveryLists",
    // InitSystems, after the device
    "render:SetDefaultShaderConstant", "SetDefaultDecideCancelKeys", "SetFrameRateMode", "SeedRandom",
    "AsyncFileInit", "render:InitSpriteState", "SetupArenas", "client:InitPortraitRuntime",
    "client:StartPortraitClock", "ResetLoader", "ClearResidentRegistry", "render:ResetAppRecovery",
    "scene:ResetSceneState", "InstallMouseHook",
    // StartGameTasks
    "scene:StartRootTask", "scene:ResetMouseRects"};

// Threads and open files end before the device goes, and the memory arena goes last, after every
// other logged step.
const std::vector<std::string> kShutdownOrder = {
    // ReleaseGameResources
    "scene:ResetMouseRects", "ReleaseStartupShaderPack",
    // ShutdownSystems
    "render:ReleaseSpriteResources", "ReleaseArenas",
    // TermSystem
    "EndTimerPeriod", "StopJobWorkers", "StopTaskThreads", "CloseAllFiles", "ReleaseKeyboard", "TermMouse",
    "render:ReleaseShaders", "ReleaseOffscreenTargets", "ReleaseDeviceBuffers", "ReleaseDevice",
    "ReleaseGraphicsSystem", "render:ClearRecoveryLists",
    // ShutdownSystems
    "TermMemoryArena"};

}  // namespace

TEST_F(ProgramTest, StartupAndShutdownRunInTheirFixedOrder)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Log(), kStartupOrder);
    EXPECT_EQ(plat::GetOpenTimerPeriods(), 1);
    EXPECT_TRUE(IsTaskDrawEnabled());
    // The log is emptied between the two halves, so the second comparison sees shutdown steps
    // alone.
    Log().clear();
    Stop();
    EXPECT_EQ(Log(), kShutdownOrder);
    // The period opened at start-up has to be closed again; the count goes from 0 to 1 and back to
    // 0.
    EXPECT_EQ(plat::GetOpenTimerPeriods(), 0);
    EXPECT_EQ(GetDevice(), nullptr);
}

TEST_F(ProgramTest, CloseInTheFirstPassEndsTheLoopAfterTheSecond)
{
    // The close is scheduled before WinMain because that call returns only when the whole run,
    // shutdown included, is over.
    m_windows.ScheduleMessage(1, plat::MSG_CLOSE);
    EXPECT_EQ(WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT), 0);
    // Pass 1 pumps the close (quit request); pass 2 turns it into the exit
    // flag, the root task kills itself in that pass and the loop ends.
    EXPECT_EQ(progtest::TestSceneHooks::RootFrames(), 2);
    EXPECT_EQ(m_windows.GetPumpCount(), 2u);
    EXPECT_EQ(progtest::LogWith("root:"), std::vector<std::string>{"root:Kill"});
    EXPECT_EQ(Log().back(), "TermMemoryArena");
    EXPECT_FALSE(IsTaskDrawEnabled());
    EXPECT_TRUE(m_windows.GetMessageBoxes().empty()) << "closing the window asks nothing";
}

TEST_F(ProgramTest, SystemSaveIsSteppedUntilItAnswersBeforeTheWindowExists)
{
    // Three steps answer that the load is still pending and the fourth delivers the result, which
    // makes 4 steps in all. Size entry 2 then gives the 800 by 450 client area checked below.
    m_save.iPendingSteps = 3;
    m_save.iResult = 1;
    m_save.iSizeIndex = 2;
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_save.iSteps, 4);
    const auto it = std::find(Log().begin(), Log().end(), "SystemSaveLoaded");
    ASSERT_NE(it, Log().end());
    // Both positions are offsets into the same log, so the smaller one happened first. The order
    // matters because the saved size has to be known when the window is made.
    EXPECT_LT(it - Log().begin(), std::find(Log().begin(), Log().end(), "CreateMainWindow") - Log().begin());
    EXPECT_EQ(Window().iClientWidth, 800);
    EXPECT_EQ(Window().iClientHeight, 450);
}

TEST_F(ProgramTest, NoSystemFileOpensA1280By720WindowCentredAndHeldOnScreen)
{
    m_windows.SetScreenSize(1024, 768);  // smaller than the window
    ASSERT_TRUE(Start());
    const plat::HeadlessWindowRecord& r = Window();
    EXPECT_EQ(r.sClass, "Orvalquent");
    EXPECT_EQ(r.sCaption, "Orvalquent");
    EXPECT_EQ(r.iIconResource, 101);
    EXPECT_EQ(r.uStyle & (plat::STYLE_CAPTION | plat::STYLE_SYSMENU | plat::STYLE_MINIMIZEBOX),
              plat::STYLE_CAPTION | plat::STYLE_SYSMENU | plat::STYLE_MINIMIZEBOX);
    EXPECT_EQ(r.iClientWidth, 1280);
    EXPECT_EQ(r.iClientHeight, 720);
    EXPECT_EQ(r.outer.iLeft, 0) << "a window wider than the screen starts at 0";
    // The height is centred with the frame included: the outer height is the 720 client lines plus
    // two borders and the caption, and half of what remains of 768 lies above the window.
    EXPECT_EQ(r.outer.iTop, (768 - (720 + 2 * plat::HEADLESS_BORDER + plat::HEADLESS_CAPTION)) / 2);
    EXPECT_TRUE(r.bVisible);
    EXPECT_EQ(GetStartupWindowMode(), 0);
    EXPECT_EQ(GetScreenWidth(), 1280);
    EXPECT_EQ(GetScreenHeight(), 720);
    EXPECT_TRUE(GetPresentParams().bWindowed);
    EXPECT_EQ(GetPresentParams().uBackBufferWidth, 1280u);
    EXPECT_EQ(GetPresentParams().pDeviceWindow, static_cast<void*>(m_windows.GetLastWindow()));
    EXPECT_FALSE(IsLetterboxed());
}

TEST_F(ProgramTest, SavedFullScreenModeTakesTheSurveyedModeExclusively)
{
    // The survey picks the wider 2560 by 1440 mode, and full screen takes that mode whatever size
    // entry was saved.
    SetAdapterModes({{1920, 1080, 60, plat::FMT_X8R8G8B8}, {2560, 1440, 60, plat::FMT_X8R8G8B8}});
    SaveSettings(1, 3);
    ASSERT_TRUE(Start());
    EXPECT_EQ(GetScreenWidth(), 2560) << "the adapter mode replaces the table size, unclamped";
    EXPECT_EQ(GetScreenHeight(), 1440);
    EXPECT_TRUE(IsExclusiveFullScreen());
    EXPECT_FALSE(GetPresentParams().bWindowed);
    EXPECT_EQ(GetPresentParams().uFullScreenRefreshRate, 60u);
    EXPECT_EQ(Window().uStyle, plat::STYLE_POPUP | plat::STYLE_VISIBLE);
    EXPECT_EQ(GetCurrentDisplayMode(), 1);
}

// One saved state and the size and mode it must lead to. With bSaved false the index and mode are
// still written to the save, to show that they are ignored.
struct SizeCase {
    const char* pszName;
    bool bSaved;
    s32 iIndex;
    s32 iMode;
    s32 iExpectWidth;
    s32 iExpectHeight;
    s32 iExpectMode;
};

class DisplaySizeTest : public ProgramTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DisplaySizeTest, SizeTableClampAndModes)
{
    const SizeCase& c = GetParam();
    SetAdapterModes({{1920, 1080, 60, plat::FMT_X8R8G8B8}, {2560, 1440, 60, plat::FMT_X8R8G8B8}});
    // The desktop differs from both adapter modes and from the expected table sizes, so a
    // borderless result of 1600 by 900 can only come from the screen size.
    m_windows.SetScreenSize(1600, 900);
    // The survey has to run before the size is chosen, since the full-screen case reads the
    // adapter mode it stores.
    ASSERT_EQ(SurveyAdapterModes(), 0);
    m_save.iSizeIndex = c.iIndex;
    m_save.iWindowMode = c.iMode;
    ChooseDisplaySize(c.bSaved);
    EXPECT_EQ(GetStartupWidth(), c.iExpectWidth);
    EXPECT_EQ(GetStartupHeight(), c.iExpectHeight);
    EXPECT_EQ(GetStartupWindowMode(), c.iExpectMode);
    EXPECT_EQ(GetCurrentDisplayMode(), c.iExpectMode);
}

// The table has entries 0 to 9 and the index is clamped to them: 12 becomes 9 and gives 1920 by
// 1080, -3 becomes 0 and gives 640 by 360. A mode outside the known ones, 7 or -1, falls back to
// window mode 0 but keeps the saved size, here entry 4 with 1152 by 648. Without a save the result
// is 1280 by 720 in a window.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplaySizeTest,
    ::testing::Values(SizeCase{"NoSaveIgnoresSavedValues", false, 9, 2, 1280, 720, 0},
                      SizeCase{"FirstEntry", true, 0, 0, 640, 360, 0},
                      SizeCase{"Entry7", true, 7, 0, 1366, 768, 0},
                      SizeCase{"IndexAboveRangeIsNine", true, 12, 0, 1920, 1080, 0},
                      SizeCase{"IndexBelowRangeIsZero", true, -3, 0, 640, 360, 0},
                      SizeCase{"FullScreenTakesAdapterMode", true, 0, 1, 2560, 1440, 1},
                      SizeCase{"BorderlessTakesDesktop", true, 9, 2, 1600, 900, 2},
                      SizeCase{"DamagedModeOpensAWindow", true, 4, 7, 1152, 648, 0},
                      SizeCase{"NegativeModeOpensAWindow", true, 4, -1, 1152, 648, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.pszName); });

// The modes an adapter offers and the mode the survey must keep. With bDisplay false there is no
// graphics system at all, which is a different case from an empty choice of modes.
struct SurveyCase {
    const char* pszName;
    std::vector<plat::DisplayMode> modes;
    bool bDisplay;
    s32 iResult;
    s32 iWidth;
    s32 iHeight;
    s32 iRefresh;
};

class SurveyTest : public ProgramTest, public ::testing::WithParamInterface<SurveyCase> {};

TEST_P(SurveyTest, WidestThenHigherRefreshThenFirst)
{
    const SurveyCase& c = GetParam();
    SetAdapterModes(c.modes, c.bDisplay);
    EXPECT_EQ(SurveyAdapterModes(), c.iResult);
    EXPECT_EQ(GetAdapterModeWidth(), c.iWidth);
    EXPECT_EQ(GetAdapterModeHeight(), c.iHeight);
    EXPECT_EQ(GetAdapterModeRefresh(), c.iRefresh);
}

// The survey considers modes in this format; the one below stands for a format it passes over.
constexpr plat::Format X8 = plat::FMT_X8R8G8B8;
constexpr plat::Format R5 = plat::FMT_R5G6B5;

// Width decides first, so 2560 at 60 Hz beats 1920 at 144 Hz. Between equal widths the higher
// refresh rate wins. Height is not compared: 1920 by 1200 stays ahead of 1920 by 1080 because it
// is listed first. With no usable format the defaults 640 by 480 at 60 Hz remain and the survey
// still returns 0; only a missing graphics system returns -1, with the same defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurveyTest,
    ::testing::Values(
        SurveyCase{"WidestWins", {{1920, 1080, 60, X8}, {1920, 1080, 144, X8}, {2560, 1440, 60, X8}}, true, 0,
                   2560, 1440, 60},
        SurveyCase{"HigherRefreshBetweenEqualWidths", {{1920, 1080, 60, X8}, {1920, 1080, 144, X8}}, true, 0,
                   1920, 1080, 144},
        SurveyCase{"FirstOfAFullTie", {{1920, 1200, 60, X8}, {1920, 1080, 60, X8}}, true, 0, 1920, 1200, 60},
        SurveyCase{"OtherFormatsAreNotLooked", {{1280, 720, 60, X8}, {3840, 2160, 60, R5}}, true, 0, 1280, 720, 60},
        SurveyCase{"NoModesKeepsDefaults", {{3840, 2160, 60, R5}}, true, 0, 640, 480, 60},
        SurveyCase{"NoGraphicsSystem", {{1920, 1080, 60, X8}}, false, -1, 640, 480, 60}),
    [](const ::testing::TestParamInfo<SurveyCase>& info) { return std::string(info.param.pszName); });

TEST_F(ProgramTest, WindowThatCannotBeMadeEndsStartUpWithOne)
{
    m_windows.FailNextClassRegistration();
    EXPECT_EQ(WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT), 1);
    EXPECT_EQ(Log().back(), "CreateMainWindowFailed");
    EXPECT_EQ(GetDevice(), nullptr);

    // Both failures log the same last entry, so the log is cleared to make the second check depend
    // on the second run.
    Log().clear();
    m_windows.FailNextWindowCreation();
    EXPECT_EQ(WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT), 1);
    EXPECT_EQ(Log().back(), "CreateMainWindowFailed");
}

// Without a list file in Fnames/ no file of the game can be found: start-up
// stops with exit code 1 and one line naming the folder, before the system
// file is read and before any window; a system file already there is kept.
TEST_F(ProgramTest, DataFolderWithoutAFileListEndsStartUpWithOne)
{
    const std::vector<unsigned char> earlier = {'z', 'a', 'v', 'd', 1, 2, 3, 0, 255};
    WriteBytes("zavd_sys.dat", earlier);
    const std::string kLine =
        "data: ./Fnames/ is missing or cannot be read; copy the game data into the data folder again\n";
    // The second pass puts a list file one level down, which must count as no list: the search
    // does not descend into sub-folders.
    for (const bool bSubFolderOnly : {false, true}) {
        SCOPED_TRACE(bSubFolderOnly ? "only a sub-folder in Fnames/" : "no Fnames/");
        std::filesystem::remove_all(At("Fnames"));
        if (bSubFolderOnly) {
            std::filesystem::create_directories(At("Fnames/inner"));
            WriteBytes("Fnames/inner/list.fnm", {1, 2, 3});
        }
        ResetDataFaults();
        Log().clear();
        m_windows.ScheduleMessage(5, plat::MSG_CLOSE);  // ends a run that went on
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT), 1);
        const std::string sErr = testing::internal::GetCapturedStderr();
        EXPECT_NE(sErr.find(kLine), std::string::npos) << sErr;
        // The first and the last match are at the same place exactly when the prefix occurs once;
        // the check before it has already ruled out no match at all.
        EXPECT_EQ(sErr.find("data:"), sErr.rfind("data:")) << "one line: " << sErr;
        EXPECT_EQ(Log().back(), "FileListMissing");
        EXPECT_TRUE(progtest::LogWith("save:").empty()) << "the system file is not read";
        EXPECT_TRUE(progtest::LogWith("CreateMainWindow").empty());
        // The earlier system file must come back byte for byte, so a failed start neither rewrites
        // nor removes it.
        EXPECT_EQ(ReadBytes("zavd_sys.dat"), earlier);
        EXPECT_EQ(GetDevice(), nullptr);
    }
}

TEST_F(ProgramTest, DeviceThatCannotBeMadeEndsStartUpBeforeAnyService)
{
    // Creation is tried three times: hardware vertex processing, then software, then the reference
    // device. Failing all three leaves nothing to fall back to.
    plat::FailNextDeviceCreates(3);
    EXPECT_EQ(WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT), 1);
    EXPECT_EQ(Log().back(), "CreateDeviceFailed");
    EXPECT_EQ(progtest::LogWith("StartJobWorkers").size(), 0u);
    EXPECT_EQ(progtest::LogWith("scene:").size(), 0u) << "no scene hook before the window";
    EXPECT_EQ(progtest::LogWith("SetDataFolders").size(), 1u) << "the folders are handed on before the window";
    EXPECT_EQ(GetDevice(), nullptr);
    EXPECT_EQ(plat::GetOpenTimerPeriods(), 0);
}

TEST_F(ProgramTest, DeviceCreationFallsBackToSoftwareVertexProcessing)
{
    // The current configuration is read first and written back with one capability off, so the
    // other settings stay as they were.
    plat::CheckedConfig config = plat::GetCheckedConfig();
    config.bHardwareVertexProcessing = false;
    plat::SetCheckedConfig(config);
    ASSERT_TRUE(Start());
    plat::CreationParameters params{};
    ASSERT_EQ(GetDevice()->GetCreationParameters(&params), plat::RESULT_OK);
    EXPECT_EQ(params.eDeviceType, plat::DEVICE_HARDWARE);
    EXPECT_EQ(params.uBehaviorFlags, plat::CREATE_SOFTWARE_VERTEX_PROCESSING | plat::CREATE_MULTITHREADED);
}

TEST_F(ProgramTest, DeviceCreationFallsBackToTheReferenceDevice)
{
    // The first two attempts fail, which leaves the third, the reference device.
    plat::FailNextDeviceCreates(2);
    ASSERT_TRUE(Start());
    EXPECT_EQ(GetCreatedDeviceType(), plat::DEVICE_REFERENCE);
}

TEST_F(ProgramTest, StartupShaderPackIsReadWholeIntoTheArena)
{
    // The load needs the memory arena and the file table, and both are set up during start-up.
    ASSERT_TRUE(Start());
    EXPECT_FALSE(LoadStartupShaderPack()) << "no file";
    EXPECT_EQ(m_render.pSource, nullptr);

    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The values run through all 256 bytes before they repeat, for example byte 37 is 259 -
        // 256 = 3. A block read at a wrong offset or cut short would therefore differ in the
        // comparison.
        bytes[i] = static_cast<unsigned char>(i * 7);
    }
    WriteBytes("shader/initLoad.cat", bytes);
    ASSERT_TRUE(LoadStartupShaderPack());
    ASSERT_NE(m_render.pSource, nullptr);
    ASSERT_EQ(m_render.iSourceSize, 1000);
    EXPECT_EQ(std::memcmp(m_render.pSource, bytes.data(), bytes.size()), 0);
    const u8* pBase = CMemory::GetDataBase();
    const u8* pBlock = static_cast<const u8*>(m_render.pSource);
    EXPECT_TRUE(pBlock >= pBase && pBlock < pBase + MEM_DATA_SIZE) << "the block comes from the memory arena";
    // The block must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pBlock) % 16, 0u);
    for (int i = 0; i < CFileIO::ENTRY_COUNT; ++i) {
        EXPECT_EQ(CFileIO::GetState(i), CFileIO::STATE_CLOSED) << "the file is closed again";
    }
    // The count is taken just before the release, so a drop of exactly one shows that the pack is
    // a single block and is given back.
    const MemHeapStats before = CMemory::GetStats();
    ReleaseStartupShaderPack();
    EXPECT_EQ(CMemory::GetStats().uUsedBlocks, before.uUsedBlocks - 1);
}
