// Shared pieces of the thread, job and task tests: a virtual clock, the job
// workers and task threads started per test, and a log of callbacks that
// records which thread made each call.
#pragma once

#include "platform/clock.h"
#include "system/cthread.h"
#include "system/ctask.h"
#include "system/micro_clock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <mutex>
#include <string>
#include <vector>

namespace tasktest {

inline std::string CurrentThreadName()
{
    char szName[16] = {};
    pthread_getname_np(pthread_self(), szName, sizeof(szName));
    return szName;
}

// Entries are "what:who@thread" in call order.
class CallLog {
public:
    void Add(const std::string& what, const std::string& who)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(what + ":" + who + "@" + CurrentThreadName());
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> entries;
        entries.swap(m_Entries);
        return entries;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

inline CallLog& Log()
{
    static CallLog s_Log;
    return s_Log;
}

// Tasks made by the tests carry their name as text in user word 0.
inline const char* TaskName(CTask* pTask)
{
    return reinterpret_cast<const char*>(pTask->GetUserWord(0));
}

inline CTask* MakeTask(CTask* pParent, const char* pName, TaskFunc pfnUpdate, TaskFunc pfnPostUpdate = nullptr)
{
    return CreateTask(pParent, pfnPostUpdate, pfnUpdate, reinterpret_cast<TaskWord>(pName), 0, 0, 0);
}

inline int LogUpdate(CTask* pTask)
{
    Log().Add("update", TaskName(pTask));
    return 0;
}

// A virtual clock for the test, the three job workers and the two task
// threads, with the draw pass switched on.
class TaskThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetClock(&m_Clock);
        InitMicrosecondClock();
        Log().Take();
        StartJobWorkers();
        StartTaskThreads();
        SetTaskDrawEnabled(1);
    }
    void TearDown() override
    {
        SetTaskDrawEnabled(0);
        SetTaskDrawHost(nullptr);
        StopJobWorkers();
        StopTaskThreads();
        plat::SetClock(nullptr);
        InitMicrosecondClock();
    }
    static void RunFrames(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            RunTaskFrame();
        }
    }

    plat::VirtualClock m_Clock;
};

}  // namespace tasktest
