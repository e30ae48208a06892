// The whole program on the headless backends, per test: a fresh folder as
// the working directory, a headless window system, input system, graphics
// configuration and virtual clock, and hooks that log every call in one
// list together with the start-up and shutdown steps.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "frame_records.h"
#include "app/composition_root.h"
#include "app/cmain.h"
#include "data/data_fault.h"
#include "system/files/temp_folder.h"
#include "platform/clock.h"
#include "platform/checked/checked_device.h"
#include "platform/checked/checked_config.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "portrait/face_host.h"
#include "system/csystem.h"
#include "system/csystemerrormessagebox.h"
#include "system/pause_state.h"
#include "system/ctask.h"
#include "system/program_hooks.h"
#include "tools/fname_list_writer.h"
#include "ui/msgbox.h"

namespace progtest {

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_log;
    return s_log;
}
inline void Note(const std::string& s)
{
    Log().push_back(s);
}
inline void ObserveStep(const char* pszStep)
{
    Note(pszStep);
}
// Entries of the log that start with the prefix, in order.
inline std::vector<std::string> LogWith(const std::string& sPrefix)
{
    std::vector<std::string> out;
    for (const std::string& s : Log()) {
        if (s.compare(0, sPrefix.size(), sPrefix) == 0) {
            out.push_back(s);
        }
    }
    return out;
}

class TestSaveHost : public CSystemSaveHost {
public:
    void StartSystemLoad() override
    {
        Note("save:StartSystemLoad");
        m_iLeft = iPendingSteps;
    }
    s32 SystemSaveLoadProc() override
    {
        ++iSteps;
        return m_iLeft-- > 0 ? 0 : iResult;
    }
    void EndSystemSaveLoad() override { Note("save:EndSystemSaveLoad"); }
    s32 GetScreenSizeIndex() override { return iSizeIndex; }
    s32 GetWindowMode() override { return iWindowMode; }
    void UpdateDeviceFollow() override { ++iFollowSteps; }

    s32 iResult = 2;        // no system file
    s32 iPendingSteps = 0;  // steps that report "running" first
    s32 iSizeIndex = 0;
    s32 iWindowMode = 0;
    s32 iSteps = 0;
    s32 iFollowSteps = 0;

private:
    s32 m_iLeft = 0;
};

class TestRenderHooks : public CRenderHooks {
public:
    void InitGameShaderDefaults() override { Note("render:InitGameShaderDefaults"); }
    void InitRenderDefaults() override { Note("render:InitRenderDefaults"); }
    void ClearRecoveryLists() override { Note("render:ClearRecoveryLists"); }
    void SetDefaultShaderConstant(f32) override { Note("render:SetDefaultShaderConstant"); }
    void InitSpriteState() override { Note("render:InitSpriteState"); }
    void ReleaseSpriteResources() override { Note("render:ReleaseSpriteResources"); }
    void ResetAppRecovery() override { Note("render:ResetAppRecovery"); }
    void ReleaseShaders() override { Note("render:ReleaseShaders"); }
    void ReleaseRecoverableResources() override { Note("render:ReleaseRecoverableResources"); }
    void RecreateRecoverableResources() override { Note("render:RecreateRecoverableResources"); }
    void ResetRenderStates() override { Note("render:ResetRenderStates"); }
    void SetShaderSource(const void* pData, s32 iSize) override
    {
        Note("render:SetShaderSource");
        pSource = pData;
        iSourceSize = iSize;
    }
    const void* pSource = nullptr;
    s32 iSourceSize = 0;
};

class TestSceneHooks : public CSceneHooks {
public:
    void ResetSceneState() override { Note("scene:ResetSceneState"); }
    void StartRootTask() override
    {
        Note("scene:StartRootTask");
        if (bMakeRoot) {
            CreateRootTask(&RootProc);
        }
    }
    void ResetMouseRects() override { Note("scene:ResetMouseRects"); }
    bool IsNoticeWindowAvailable() override { return bNoticeAvailable; }
    bool IsNoticeWindowOpen() override { return bNoticeOpen; }
    bool OpenNoticeWindow(const char* pszText) override
    {
        sNoticeText = pszText ? pszText : "";
        ++iNoticeOpens;
        return true;
    }
    const char* GetHelpText(const char* pszKey) override
    {
        sHelpKey = pszKey ? pszKey : "";
        return pszHelpText;
    }
    s32 RequestStagePauseMenu() override { return iStagePauseMenu; }

    // The root task: counts its frames and kills itself once the exit flag is set.
    static int RootProc(CTask* pTask)
    {
        ++RootFrames();
        if (IsExitRequested()) {
            Note("root:Kill");
            pTask->Kill();
        }
        return 0;
    }
    static int& RootFrames()
    {
        static int s_iFrames = 0;
        return s_iFrames;
    }

    bool bMakeRoot = true;
    bool bNoticeAvailable = false;
    bool bNoticeOpen = false;
    const char* pszHelpText = nullptr;
    std::string sNoticeText;
    std::string sHelpKey;
    int iNoticeOpens = 0;
    s32 iStagePauseMenu = 0;
};

// Notes each call; the portrait host is set up for the run's device as the
// game does (a story scene loads portraits with it).
class TestClientHooks : public CDeviceClientHooks {
public:
    void InitPortraitRuntime() override
    {
        Note("client:InitPortraitRuntime");
        FaceHostInit();
    }
    void StartPortraitClock() override
    {
        Note("client:StartPortraitClock");
        FaceHostStartClock();
    }
    void ReleasePortraitDeviceObjects() override
    {
        Note("client:ReleasePortraitDeviceObjects");
        FaceHostRelease();
    }
    void RecreatePortraitDeviceObjects() override
    {
        Note("client:RecreatePortraitDeviceObjects");
        FaceHostReinit();
    }
    void OnEffectDeviceLost() override { Note("client:OnEffectDeviceLost"); }
    void OnEffectDeviceReset() override { Note("client:OnEffectDeviceReset"); }
};

}  // namespace progtest

class ProgramTest : public TempFolderTest {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

    void SetUp() override
    {
        TempFolderTest::SetUp();
        char szCwd[PATH_MAX] = {};
        ASSERT_NE(::getcwd(szCwd, sizeof(szCwd)), nullptr);
        m_sOldCwd = szCwd;
        ASSERT_EQ(::chdir(m_sRoot.c_str()), 0);
        WriteFileList(".");
        progtest::Log().clear();
        ResetDataFaults();
        progtest::TestSceneHooks::RootFrames() = 0;
        GetSystemErrorMessageBox().Clear();
        // A run that ended with a box up (the close question, a notice)
        // leaves it open with its answer and default: the next run starts
        // with none.
        MsgBoxReset();
        plat::ResetCheckedConfig();
        ResetPause();
        plat::SetWindowSystem(&m_windows);
        plat::SetInput(&m_input);
        // The program runs on the game clock, as a road does: one frame
        // period a pass, the sound's mix and cues stepped by the passes.
        m_clock.Reset();
        m_clock.BindPassThread();
        plat::SetClock(&m_clock);
        Compose();
        SetStepObserver(&progtest::ObserveStep);
    }

    // Start-up stops without a file list in the data folder; this one (in
    // sFolder below the test folder) names nothing the program reads.
    void WriteFileList(const std::string& sFolder) const
    {
        CFnameListWriter list;
        list.Group("PROGRAM_TEST").Entry({"STUB"}, "none.bin");
        const std::vector<u8> image = list.Build();
        WriteBytes(sFolder + "/Fnames/program_test.fnm", std::vector<unsigned char>(image.begin(), image.end()));
    }

    // The pause state is global: every test starts unpaused, with no
    // delayed pause pending and no callbacks.
    static void ResetPause()
    {
        SetPauseCallbacks(nullptr, nullptr, nullptr);
        SetPauseState(0);
        SetPauseState(0);
        GetAppState().iDelayedPauseStep = 0;
    }

    // The program's services through the composition root, with this
    // fixture's logging hooks in place of the game's own.
    virtual void Compose()
    {
        GameServiceOverrides o;
        o.pSaveHost = &m_save;
        o.pRenderHooks = &m_render;
        o.pSceneHooks = &m_scene;
        o.pDeviceClientHooks = &m_clients;
        ComposeGame(&o);
    }

    void TearDown() override
    {
        if (m_bStarted) {
            ShutdownGame();
        }
        SetStepObserver(nullptr);
        DecomposeGame();
        plat::SetClock(nullptr);
        plat::SetInput(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::ResetCheckedConfig();
        SetExclusiveFullScreen(false);  // a display change to full screen leaves it on
        EXPECT_EQ(::chdir(m_sOldCwd.c_str()), 0);
        ResetDataFaults();
        TempFolderTest::TearDown();
    }

    // Everything up to the frame loop; true when the program is running.
    bool Start()
    {
        m_bStarted = StartProgram(plat::GetProcessInstance()) == 0;
        return m_bStarted;
    }
    void Passes(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            RunFramePass();
        }
    }
    // Passes until the exit flag is set (at most iMax); the passes run.
    int RunUntilExit(int iMax)
    {
        int i = 0;
        while (i < iMax) {
            RunFramePass();
            ++i;
            if (IsExitRequested()) {
                break;
            }
        }
        return i;
    }
    void Stop()
    {
        if (m_bStarted) {
            ShutdownGame();
            m_bStarted = false;
        }
    }
    // A run still going is ended the program's way: the quit request (a few
    // passes for the scene to take it), then the pass in which the root
    // task's kill releases what the scenes hold.
    void EndRun()
    {
        for (int i = 0; i < 4 && m_bStarted && !IsExitRequested(); ++i) {
            SetQuitRequest();
            RunFramePass();
        }
        if (m_bStarted) {
            RunFramePass();
        }
    }

    // Adapter 0 with a 1920 x 1080 desktop and the given mode list.
    static void SetAdapterModes(const std::vector<plat::DisplayMode>& modes, bool bDisplay = true)
    {
        plat::CheckedConfig config = plat::GetCheckedConfig();
        config.desktopMode = {1920, 1080, 60, plat::FMT_X8R8G8B8};
        config.modes = modes;
        config.bDisplayAvailable = bDisplay;
        plat::SetCheckedConfig(config);
    }
    // Saved settings with a window mode (and a size index).
    void SaveSettings(s32 iWindowMode, s32 iSizeIndex = 5)
    {
        m_save.iResult = 1;
        m_save.iWindowMode = iWindowMode;
        m_save.iSizeIndex = iSizeIndex;
    }

    plat::CheckedDevice* Device() { return plat::AsChecked(GetDevice()); }
    const plat::HeadlessWindowRecord& Window() { return *m_windows.GetRecord(m_windows.GetLastWindow()); }
    void Post(u32 uMessage, std::uintptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        m_windows.PostMessage(m_windows.GetLastWindow(), uMessage, wParam, lParam);
    }

    plat::HeadlessWindowSystem m_windows;
    plat::HeadlessInput m_input;
    plat::GameClock m_clock;
    progtest::TestSaveHost m_save;
    progtest::TestRenderHooks m_render;
    progtest::TestSceneHooks m_scene;
    progtest::TestClientHooks m_clients;
    bool m_bStarted = false;
    std::string m_sOldCwd;
};
