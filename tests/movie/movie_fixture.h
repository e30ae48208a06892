// Shared pieces of the movie tests: test movies made once per run with the
// data builder's movie writer, a file-name registry listing them, a virtual
// clock, the task threads, and a movie task run frame by frame at 60 frames
// a second under a root task that receives its result.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/config_data.h"
#include "data/fname_registry.h"
#include "movie/cmovie.h"
#include "movie/movie_task.h"
#include "platform/clock.h"
#include "platform/headless/media_headless.h"
#include "platform/media.h"
#include "system/app_state.h"
#include "system/csystem.h"
#include "system/cthread.h"
#include "system/ctask.h"
#include "system/main_window.h"
#include "system/micro_clock.h"
#include "system/pad_input.h"
#include "system/pause_state.h"
#include "system/shared_state.h"
#include "tools/fname_list_writer.h"
#include "tools/movie_writer.h"

namespace movietest {

constexpr u64 kFrameUs = 16667;  // one frame at 60 frames a second

// The movies every test uses, written once into a folder of the build tree.
struct MovieFiles {
    std::string sRoot;
    bool bOk = false;
};

inline MovieSpec ShortSpec()
{
    MovieSpec spec;  // one second: 30 pictures and a tone
    return spec;
}

inline MovieSpec LongSpec()
{
    MovieSpec spec;
    spec.uFrames = 90;  // three seconds
    spec.aColour[0] = 200;
    spec.aColour[1] = 60;
    spec.aColour[2] = 40;
    return spec;
}

inline const MovieFiles& GetMovieFiles()
{
    static MovieFiles s_Files = [] {
        MovieFiles files;
        const char* pszBase = std::getenv("ORV_BINARY_DIR");
        std::string sTemplate = std::string(pszBase ? pszBase : "/tmp") + "/orv_movie_XXXXXX";
        std::vector<char> name(sTemplate.begin(), sTemplate.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            return files;
        }
        files.sRoot = name.data();
        std::filesystem::create_directories(files.sRoot + "/movie");
        files.bOk = WriteMovieFile(files.sRoot + "/movie/short.mpg", ShortSpec()) &&
                    WriteMovieFile(files.sRoot + "/movie/long.mpg", LongSpec());
        // A damaged movie: bytes that are no movie at all.
        std::vector<u8> garbage(4096);
        for (size_t i = 0; i < garbage.size(); ++i) {
            garbage[i] = static_cast<u8>((i * 131u + 7u) ^ (i >> 3));
        }
        FILE* pFile = std::fopen((files.sRoot + "/movie/damaged.mpg").c_str(), "wb");
        if (pFile) {
            std::fwrite(garbage.data(), 1, garbage.size(), pFile);
            std::fclose(pFile);
        }
        // A movie cut short: the first half of the long one.
        const std::string sLong = files.sRoot + "/movie/long.mpg";
        const auto uSize = std::filesystem::file_size(sLong);
        std::filesystem::copy_file(sLong, files.sRoot + "/movie/cut.mpg");
        std::filesystem::resize_file(files.sRoot + "/movie/cut.mpg", uSize / 2);
        return files;
    }();
    return s_Files;
}

inline std::string MoviePath(const char* pszName)
{
    return GetMovieFiles().sRoot + "/movie/" + pszName;
}

// Every test starts from a clean player, task system, registry and settings.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetMovieFiles().bOk) << "the movie writer failed";
        plat::SetClock(&m_Clock);
        InitMicrosecondClock();
        plat::ResetHeadlessMediaConfig();
        plat::ResetHeadlessMediaReport();
        // The headless graphs decode with the window backend's decoder.
        plat::SetMediaDecoding(&plat::CreateDecodingMediaGraph);
        ASSERT_TRUE(plat::InitMediaSystem());
        ResetGlobals();
        StartJobWorkers();
        StartTaskThreads();
        SetTaskDrawEnabled(1);

        ASSERT_TRUE(InitFnameRegistry());
        SetFnameFolders(GetMovieFiles().sRoot.c_str(), "./dlc/");
        CFnameListWriter list;
        list.Group("OPENING").Entry({"MOVIE", "OPENING"}, "movie/short.mpg");
        list.Group("ENDING").Entry({"MOVIE", "STAFFROLL"}, "movie/long.mpg");
        list.Group("LOGO")
            .Entry({"MOVIE", "LOGO_A"}, "movie/long.mpg")
            .Entry({"MOVIE", "GONE"}, "movie/missing.mpg")
            .Entry({"MOVIE", "DAMAGED"}, "movie/damaged.mpg")
            .Entry({"MOVIE", "CUT"}, "movie/cut.mpg");
        const std::vector<u8> image = list.Build();
        ASSERT_GT(ParseFnameList(ByteView(image.data(), image.size()), nullptr), 0);
    }

    void TearDown() override
    {
        SetTaskDrawEnabled(0);
        StopJobWorkers();
        StopTaskThreads();
        GetMovie().Release();
        TermFnameRegistry();
        ResetGlobals();
        plat::ResetHeadlessMediaConfig();
        plat::ResetHeadlessMediaReport();
        plat::SetMediaDecoding(nullptr);
        plat::SetClock(nullptr);
        InitMicrosecondClock();
    }

    static void ResetGlobals()
    {
        GetMovie().Init();
        GetMovieTaskState() = MovieTaskState{};
        SetPauseCallbacks(nullptr, nullptr, nullptr);
        SetMessageHook(nullptr);
        AppState& rState = GetAppState();
        rState.bDisplayChangePending = 0;
        rState.iDisplayChangeStep = 0;
        rState.bPresentSwitchRequested = 0;
        rState.bPresentSwitchValue = 1;
        rState.bPaused = 0;
        rState.bPrevPaused = 0;
        SetExclusiveFullScreen(false);
        SetWindowMode(0);
        SetMovieVolume(100);
        ClearPadState();
    }

    // Creates the root and the movie task under it.
    CTask* StartMovie(const char* pszName, TaskWord tag, TaskWord noSkip = 0, TaskWord minFrames = 0)
    {
        m_pRoot = CreateRootTask(nullptr);
        m_pTask = CreateTask(m_pRoot, MovieTask, nullptr, reinterpret_cast<TaskWord>(pszName), tag, noSkip,
                             minFrames);
        return m_pTask;
    }
    static TaskWord Text(const char* psz) { return reinterpret_cast<TaskWord>(psz); }

    // One frame: the buttons newly pressed, the task frame, then a frame's time.
    void Frame(u32 uTrigger = 0)
    {
        GetPadState()->uTrigger = uTrigger;
        RunTaskFrame();
        GetPadState()->uTrigger = 0;
        m_Clock.Advance(kFrameUs);
        ++m_iFrames;
    }
    bool TaskDone() const { return m_pRoot->GetResult() == 1; }
    // Frames until the task posts its result (at most iLimit).
    int RunUntilDone(int iLimit)
    {
        for (int i = 1; i <= iLimit; ++i) {
            Frame();
            if (TaskDone()) {
                return i;
            }
        }
        return -1;
    }
    // Frames until the movie has started playing (step 4 reached).
    int RunUntilPlaying(int iLimit)
    {
        for (int i = 1; i <= iLimit; ++i) {
            Frame();
            if (m_pTask->IsInUse() && m_pTask->GetStep() == 4) {
                return i;
            }
        }
        return -1;
    }
    // Presenting as last asked for (on when nothing was asked).
    static bool PresentOn()
    {
        const AppState& rState = GetAppState();
        return !rState.bPresentSwitchRequested || rState.bPresentSwitchValue != 0;
    }

    plat::VirtualClock m_Clock;
    CTask* m_pRoot = nullptr;
    CTask* m_pTask = nullptr;
    int m_iFrames = 0;
};

}  // namespace movietest
