// UI tests that load files: the UI fixture plus a data folder with its own
// file-name registry, the job workers and the load queue. Loads queued by
// the code under test are run by PumpLoads (a bounded loop over the queue
// head). The common package and the demo mouse rectangles are bound, and
// every global the loading screen and the tutorials keep is reset.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/loader.h"
#include "data/sys_autosave.h"
#include "system/async_file.h"
#include "system/cthread.h"
#include "tools/fname_list_writer.h"
#include "tools/mouse_rect_writer.h"
#include "ui/common_ui_package.h"
#include "ui/loading_screen.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "ui/tutorial_list.h"
#include "ui_fixture.h"

class UiLoadTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        const char* pszBase = std::getenv("ORV_BINARY_DIR");
        std::string sTemplate = std::string(pszBase ? pszBase : "/tmp") + "/orv_ui_XXXXXX";
        std::vector<char> name(sTemplate.begin(), sTemplate.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        m_sRoot = name.data();
        StartJobWorkers();
        AsyncFileInit();
        SetLoadingScreenLinks(&GetUiLoadingScreenLinks());
        InitLoadQueue();
        LoaderReset();
        SetFnameFolders(m_sRoot.c_str(), (m_sRoot + "/dlc/").c_str());
        ASSERT_TRUE(InitFnameRegistry());
        InitSystemData();
        GetSysAutoSave() = CSysAutoSave();
        MsgBoxReset();
        SetMouseDecideDisabled(false);
        m_in.Start();
        m_in.BindRects(WriteMouseRectFile(DemoMouseRectGroups()));
        CatAssetInfo* pPack = GetCommonUiPack();
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(COMMON_UI_POOL), CommonUiPackage()), 0);
        GetCommonUi().Build();
        GetLoadingScreen().Reset();
        GetLoadingScreen().Bind(GetCommonUiPack());
    }
    void TearDown() override
    {
        // Nothing may be read into the pools released below.
        EXPECT_TRUE(PumpLoads()) << "a load never ended";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (AsyncFileClose("") == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        EXPECT_NE(AsyncFileClose(""), 0) << "the file reader never closed";
        GetTutorialPageUi().Unbind();
        // The launcher back to idle too: a page a test left open would hold
        // every later test's menus behind it.
        ReleaseTutorials();
        GetLoadingScreen().Reset();
        MsgBoxReset();
        SetMouseDecideDisabled(false);
        SetStickAsCursorKeys(false);
        m_in.Stop();
        StopJobWorkers();
        SetLoadingScreenLinks(nullptr);
        InitLoadQueue();
        LoaderReset();
        TermFnameRegistry();
        InitSystemData();
        GetSysAutoSave() = CSysAutoSave();
        std::error_code ec;
        std::filesystem::remove_all(m_sRoot, ec);
        UiTest::TearDown();
    }

    // Writes a file of the data folder.
    void WriteData(const std::string& sPath, const std::vector<u8>& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(m_sRoot) / sPath;
        std::filesystem::create_directories(path.parent_path());
        FILE* pFile = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(pFile, nullptr) << sPath;
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), pFile), bytes.size());
        }
        std::fclose(pFile);
    }
    // Parses a registry list at once.
    static void AddList(const CFnameListWriter& w)
    {
        const std::vector<u8> list = w.Build();
        ParseFnameList(ByteView(list.data(), list.size()), nullptr);
    }
    // Runs the queue until it is empty; false when it has not emptied within
    // a time bound (generous: file jobs wait long on a loaded machine).
    static bool PumpLoads()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!IsLoadFinished() && std::chrono::steady_clock::now() < deadline) {
            RunLoadQueueHead();
            std::this_thread::yield();
        }
        return IsLoadFinished();
    }
    // Input of one frame: the pointer state, then the words the code reads.
    void SetKeys(u32 uTrigger, u32 uRepeat = 0)
    {
        m_in.Sample();
        PadSnapshot* pState = GetPadState();
        pState->uTrigger = uTrigger;
        pState->uRepeat = uRepeat;
        GetCurrentPadInput()->uTrigger = uTrigger;
        GetCurrentPadInput()->uRepeat = uRepeat;
    }

    static void ClearKeys()
    {
        GetPadState()->uTrigger = 0;
        GetPadState()->uRepeat = 0;
        GetCurrentPadInput()->uTrigger = 0;
        GetCurrentPadInput()->uRepeat = 0;
    }

    std::string m_sRoot;
    UiInput m_in;
};
