#include <chrono>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "job_gate.h"
#include "system/async_file.h"
#include "system/cthread.h"
#include "temp_folder.h"
#include "virtual_time.h"

// Every state the reader enters, in order, also those passed through
// within one call.
std::vector<int> s_aTrace;

void TraceState(int iState)
{
    s_aTrace.push_back(iState);
}

class AsyncReader : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        StartJobWorkers();
        AsyncFileInit();
        m_aStates.clear();
        s_aTrace.clear();
        SetAsyncFileStateObserver(TraceState);
        for (int i = 0; i < 64; ++i) {
            m_Content.push_back(static_cast<unsigned char>(i + 1));
        }
        WriteBytes("pack.cat", m_Content);
        m_sPath = At("PACK.CAT");
    }
    void TearDown() override
    {
        // Leave nothing open for the next test.
        Step([&] { return AsyncFileClose(m_sPath.c_str()); });
        SetAsyncFileStateObserver(nullptr);
        StopJobWorkers();
        TempFolderTest::TearDown();
    }

    // One call; the state after it is recorded when it changed.
    int Once(const std::function<int()>& step)
    {
        const int iResult = step();
        if (m_aStates.empty() || m_aStates.back() != AsyncFileGetState()) {
            m_aStates.push_back(AsyncFileGetState());
        }
        return iResult;
    }
    // Calls until the result is not 0.
    int Step(const std::function<int()>& step)
    {
        int iResult;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((iResult = Once(step)) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the step never ended";
                break;
            }
            std::this_thread::yield();
        }
        return iResult;
    }
    // First call made while the workers are held, so the job is seen in
    // flight; then the rest.
    int StepHeld(const std::function<int()>& step)
    {
        JobGate gate;
        EXPECT_TRUE(gate.Hold());
        EXPECT_EQ(Once(step), 0);
        gate.Release();
        return Step(step);
    }

    std::vector<unsigned char> m_Content;
    std::string m_sPath;
    std::vector<int> m_aStates;
};

TEST_F(AsyncReader, GoodFileGoesThroughEveryState)
{
    const char* pszPath = m_sPath.c_str();
    std::vector<unsigned char> buf(64);
    EXPECT_EQ(StepHeld([&] { return AsyncFileOpen(pszPath); }), 1);
    EXPECT_EQ(AsyncFileGetSize(), 64u);
    EXPECT_EQ(AsyncFileOpen(pszPath), 1) << "already open";

    // Opened and not yet read: the first read call starts the read (3 -> 4 -> 5).
    EXPECT_EQ(StepHeld([&] { return AsyncFileRead(pszPath, buf.data(), 64); }), 1);
    EXPECT_EQ(buf, m_Content);

    unsigned char part[8] = {};
    EXPECT_EQ(Step([&] { return AsyncFileReadAt(pszPath, part, 8, 56); }), 1);
    EXPECT_EQ(std::vector<unsigned char>(part, part + 8),
              std::vector<unsigned char>(m_Content.begin() + 56, m_Content.end()));

    // The first close call starts the close (4 -> 7 -> 8).
    EXPECT_EQ(StepHeld([&] { return AsyncFileClose(pszPath); }), 1);
    EXPECT_EQ(AsyncFileGetSize(), 0u);

    // Every state in its order, none left out, although several pass within
    // one call.
    EXPECT_EQ(s_aTrace, (std::vector<int>{
                            ASYNC_FILE_OPEN_REQUEST, ASYNC_FILE_OPENING, ASYNC_FILE_OPENED,  // open
                            ASYNC_FILE_READY, ASYNC_FILE_READING, ASYNC_FILE_READY,          // first read
                            ASYNC_FILE_READING, ASYNC_FILE_READY,                            // second read
                            ASYNC_FILE_CLOSE_REQUEST, ASYNC_FILE_CLOSING, ASYNC_FILE_IDLE,   // close
                        }));
    // As the calls left it: the held jobs were seen in flight. The second
    // read's job is not held, so whether a call left it reading depends on
    // the worker: one run of reading counts once.
    std::vector<int> states = m_aStates;
    std::erase(states, ASYNC_FILE_READY);
    states.erase(std::unique(states.begin(), states.end()), states.end());
    EXPECT_EQ(states, (std::vector<int>{ASYNC_FILE_OPENING, ASYNC_FILE_OPENED, ASYNC_FILE_READING, ASYNC_FILE_CLOSING,
                                        ASYNC_FILE_IDLE}));
}

TEST_F(AsyncReader, MissingFileFailsBackToIdle)
{
    EXPECT_EQ(StepHeld([&] { return AsyncFileOpen(At("none.cat").c_str()); }), -1);
    EXPECT_EQ(m_aStates, (std::vector<int>{ASYNC_FILE_OPENING, ASYNC_FILE_IDLE}));
    EXPECT_EQ(AsyncFileClose(m_sPath.c_str()), 1) << "nothing open";
    // The next open starts afresh.
    EXPECT_EQ(Step([&] { return AsyncFileOpen(m_sPath.c_str()); }), 1);
}

TEST_F(AsyncReader, ReadErrorFailsAndReleasesTheFile)
{
    const char* pszPath = m_sPath.c_str();
    std::vector<unsigned char> buf(64);
    ASSERT_EQ(Step([&] { return AsyncFileOpen(pszPath); }), 1);
    ASSERT_EQ(Step([&] { return AsyncFileRead(pszPath, buf.data(), 64); }), 1);
    m_aStates.clear();

    plat::InjectReadFault(10);
    EXPECT_EQ(StepHeld([&] { return AsyncFileRead(pszPath, buf.data(), 64); }), -1);
    plat::ClearFileFaults();
    EXPECT_EQ(m_aStates, (std::vector<int>{ASYNC_FILE_READING, ASYNC_FILE_IDLE}));
    EXPECT_EQ(AsyncFileGetSize(), 0u);

    // A failed read leaves nothing open: closing is immediate and the next
    // request can open its file.
    EXPECT_EQ(AsyncFileClose(pszPath), 1);
    EXPECT_EQ(Step([&] { return AsyncFileOpen(pszPath); }), 1);

    // Reading past the end is a short read too.
    EXPECT_EQ(Step([&] { return AsyncFileReadAt(pszPath, buf.data(), 8, 60); }), -1);
}

TEST_F(AsyncReader, CallsOutOfTurn)
{
    unsigned char buf[4];
    EXPECT_EQ(AsyncFileRead(m_sPath.c_str(), buf, 4), 0) << "nothing opened yet";
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
    EXPECT_EQ(AsyncFileClose(m_sPath.c_str()), 1);

    const std::string sLong(ASYNC_FILE_PATH_BYTES, 'a');
    EXPECT_EQ(AsyncFileOpen(sLong.c_str()), -1);
    EXPECT_EQ(AsyncFileOpen(nullptr), -1);
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);

    // Read and close called while the open is still running take its step.
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(AsyncFileOpen(m_sPath.c_str()), 0);
    EXPECT_EQ(AsyncFileRead(m_sPath.c_str(), buf, 4), 0);
    EXPECT_EQ(AsyncFileClose(m_sPath.c_str()), 0);
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_OPENING);
    gate.Release();
    EXPECT_EQ(Step([&] { return AsyncFileClose(m_sPath.c_str()); }), 1);
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
}

TEST_F(AsyncReader, CloseDuringAReadFinishesTheReadFirst)
{
    const char* pszPath = m_sPath.c_str();
    std::vector<unsigned char> buf(64);
    ASSERT_EQ(Step([&] { return AsyncFileOpen(pszPath); }), 1);
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(AsyncFileRead(pszPath, buf.data(), 64), 0);
    EXPECT_EQ(AsyncFileClose(pszPath), 0);
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_READING);
    EXPECT_EQ(AsyncFileReadAt(pszPath, nullptr, 99, 7), 0) << "only polls the read in flight";
    gate.Release();
    s_aTrace.clear();
    EXPECT_EQ(Step([&] { return AsyncFileClose(pszPath); }), 1);
    EXPECT_EQ(buf, m_Content);
    // The read ends (back to 4) before the close is asked for.
    EXPECT_EQ(s_aTrace, (std::vector<int>{ASYNC_FILE_READY, ASYNC_FILE_CLOSE_REQUEST, ASYNC_FILE_CLOSING,
                                          ASYNC_FILE_IDLE}));
}

TEST_F(AsyncReader, PollingAJobInFlightLetsNoTimePass)
{
    // The loader steps the reader once a frame on the main thread: a poll
    // that waited on the job would take a millisecond of every such frame.
    VirtualTime time;
    const char* pszPath = m_sPath.c_str();
    std::vector<unsigned char> buf(64);
    const std::function<int()> aStep[] = {
        [&] { return AsyncFileOpen(pszPath); },
        [&] { return AsyncFileRead(pszPath, buf.data(), 64); },
        [&] { return AsyncFileClose(pszPath); },
    };
    for (const std::function<int()>& step : aStep) {
        JobGate gate;
        ASSERT_TRUE(gate.Hold());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(step(), 0) << "call " << i << " in state " << AsyncFileGetState();
        }
        EXPECT_EQ(time.clock.GetMicroseconds(), 0u) << "state " << AsyncFileGetState();
        gate.Release();
        EXPECT_EQ(Step(step), 1);
        time.clock.SetMicroseconds(0);
    }
    EXPECT_EQ(buf, m_Content);
    EXPECT_EQ(AsyncFileGetState(), ASYNC_FILE_IDLE);
}
