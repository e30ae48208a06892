// Shared set-up of the loader tests: a data folder (a fresh temporary folder),
// a virtual clock, the arena and pools, the job workers, the task threads
// with a root and the loader task under it, an empty registry over the
// data folder, and a loading screen that records the indicator.
//
// Frames are made deterministic: while the frame (or one direct step call)
// runs, the job workers are held, so every file job started in it is seen
// pending; afterwards the workers are let go and the test waits (a bounded
// poll) until no job is left. Each step of a request therefore takes the
// same number of calls on every run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/data_fault.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "data/text_links.h"
#include "system/files/job_gate.h"
#include "system/files/temp_folder.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "system/async_file.h"
#include "system/cat_resident.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/ctask.h"
#include "system/cthread.h"
#include "system/micro_clock.h"
#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"

namespace loadertest {

// The indicator's state and the frames on which it changed.
class CRecordingScreen : public CLoadingScreenLinks {
public:
    void InitLoadingScreen() override { ++iInits; }
    void SetNowLoadingVisible(bool bVisible) override
    {
        if (bVisible != bShown) {
            aChanges.push_back(bVisible);
        }
        bShown = bVisible;
    }
    bool bShown = false;
    std::vector<bool> aChanges;
    s32 iInits = 0;
};

// The data library's subtitle links on the subtitle table (the game
// registers the sound library's). The text tables read the text pack with
// the library's own glue, which needs no registration.
inline void RegisterSubtitleLinks()
{
    SetSubtitleLinks(&GetCatSubtitleLinks());
}

inline int NoUpdate(CTask*)
{
    return 0;
}

class LoaderTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ResetDataFaults();
        plat::SetClock(&m_Clock);
        InitMicrosecondClock();
        ASSERT_TRUE(InitMemoryArena());
        GetGameMem()->Init();
        ClearResidentRegistry();
        StartJobWorkers();
        StartTaskThreads();
        AsyncFileInit();
        SetLoadingScreenLinks(&m_Screen);
        InitLoadQueue();
        LoaderReset();
        HideNowLoading();
        SetFnameFolders(m_sRoot.c_str(), (m_sRoot + "/dlc/").c_str());
        ASSERT_TRUE(InitFnameRegistry());

        m_pRoot = CreateRootTask(NoUpdate);
        m_pLoader = CreateTask(m_pRoot, nullptr, LoaderTaskProc, 0, 0, 0, 0);
        ASSERT_NE(m_pLoader, nullptr);
        SetLoaderTask(m_pLoader);
    }

    void TearDown() override
    {
        plat::ClearFileFaults();
        for (int i = 0; i < 1000 && AsyncFileClose("") == 0; ++i) {
            Settle();
        }
        StopTaskThreads();
        StopJobWorkers();
        SetLoaderTask(nullptr);
        SetLoadingScreenLinks(nullptr);
        InitLoadQueue();
        LoaderReset();
        TermFnameRegistry();
        ReleaseSets();
        GetGameMem()->Release();
        EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
        TermMemoryArena();
        plat::SetClock(nullptr);
        InitMicrosecondClock();
        ResetDataFaults();
        TempFolderTest::TearDown();
    }

    // Sets owned by a test give their buffers back here, before the pools go.
    virtual void ReleaseSets() {}

    // Waits until no file job is queued or running (a bounded poll).
    static void Settle()
    {
        for (int iTry = 0; iTry < 1000000; ++iTry) {
            bool bIdle = true;
            for (s32 i = 0; i < JOB_QUEUE_SIZE && bIdle; ++i) {
                bIdle = GetJobState(i) == JOB_STATE_FREE;
            }
            if (bIdle) {
                return;
            }
            std::this_thread::yield();
        }
        ADD_FAILURE() << "a file job never ended";
    }

    // Runs fn with the workers held, then lets its jobs finish.
    template <class F>
    static auto Held(F fn)
    {
        JobGate gate;
        EXPECT_TRUE(gate.Hold());
        auto result = fn();
        gate.Release();
        Settle();
        return result;
    }

    static void Frame()
    {
        Held([] {
            RunTaskFrame();
            return 0;
        });
    }
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            Frame();
        }
    }
    // Frames until the condition holds (at most iMax); the frames run.
    static int FramesUntil(const std::function<bool()>& done, int iMax = 500)
    {
        int iFrames = 0;
        while (!done() && iFrames < iMax) {
            Frame();
            ++iFrames;
        }
        EXPECT_TRUE(done()) << "not done after " << iMax << " frames";
        return iFrames;
    }

    void WriteFile(const std::string& sName, const std::vector<u8>& bytes) const { WriteBytes(sName, bytes); }

    // Writes <data>/Fnames/<name> and parses it at once.
    void AddList(const std::string& sName, const CFnameListWriter& w) const
    {
        const std::vector<u8> list = w.Build();
        WriteFile("Fnames/" + sName, list);
        ParseFnameList(ByteView(list.data(), list.size()), nullptr);
    }

    static std::vector<u8> Bytes(size_t uCount, u8 uSeed)
    {
        std::vector<u8> bytes(uCount);
        for (size_t i = 0; i < uCount; ++i) {
            bytes[i] = static_cast<u8>(uSeed + i * 7);
        }
        return bytes;
    }

    plat::VirtualClock m_Clock;
    CRecordingScreen m_Screen;
    CTask* m_pRoot = nullptr;
    CTask* m_pLoader = nullptr;
};

}  // namespace loadertest
