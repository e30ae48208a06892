/*
 * Exercises a table of eight file entries addressed by index, with direct calls that finish before
 * they return and ReadEx, which hands the read to a job worker and is polled. The two report
 * differently: a direct read or write gives 0 for success, while ReadEx gives 0 for not finished,
 * 1 for done and -1 for failure. An entry moves from open through reading to done or failed, and
 * normally stays taken until it is closed. Tests that need to see a read in flight hold the
 * workers with a JobGate and release it before waiting for the end.
 */
#include <chrono>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "job_gate.h"
#include "system/cfileio.h"
#include "system/cthread.h"
#include "temp_folder.h"
#include "virtual_time.h"

class FileTable : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        StartJobWorkers();
        // The table is static and shared by the tests, which count on indexes being handed out
        // from 0 again.
        CFileIO::InitTable();
    }
    void TearDown() override
    {
        // The workers stop before the entries are closed, so no job is still reading through an
        // entry that CloseAll takes away.
        StopJobWorkers();
        CFileIO::CloseAll();
        TempFolderTest::TearDown();
    }

    // Calls ReadEx until it stops returning 0.
    static int ReadExToEnd(int iIndex, void* pBuffer)
    {
        int iResult;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((iResult = CFileIO::ReadEx(iIndex, pBuffer)) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                // On a timeout the result is still 0, so the caller's own check fails as well
                // instead of the test hanging.
                ADD_FAILURE() << "the read never ended";
                break;
            }
            std::this_thread::yield();
        }
        return iResult;
    }
};

TEST_F(FileTable, NinthOpenFailsAndTheTableStaysUsable)
{
    for (int i = 0; i < 9; ++i) {
        WriteText("f" + std::to_string(i), "x");
    }
    // Entries are given out lowest first: f0 to f7 get 0 to 7, which leaves none for f8.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(CFileIO::Open(At("f" + std::to_string(i)).c_str()), i);
    }
    EXPECT_EQ(CFileIO::Open(At("f8").c_str()), -1);
    EXPECT_EQ(CFileIO::Create(At("new").c_str()), -1);
    EXPECT_FALSE(plat::Exists(At("new").c_str())) << "a refused Create must not touch the disk";

    // Another thread can still take the lock: the failed open released it.
    int iClosed = -2;
    // Closing from this thread might not reveal a lock left held, since some locks let their owner
    // in again.
    std::thread other([&] { iClosed = CFileIO::Close(3); });
    other.join();
    EXPECT_EQ(iClosed, 0);
    EXPECT_EQ(CFileIO::GetState(3), CFileIO::STATE_CLOSED);
    EXPECT_EQ(CFileIO::Open(At("f8").c_str()), 3) << "the first closed entry is taken";
}

TEST_F(FileTable, DirectReadsMoveToDoneAndShortReadsFail)
{
    WriteText("data.bin", "0123456789");
    // The file was written as data.bin, so this also checks that letter case in the name does not
    // matter.
    const int iIndex = CFileIO::Open(At("DATA.BIN").c_str());
    ASSERT_EQ(iIndex, 0);
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_OPEN);
    EXPECT_EQ(CFileIO::GetSize(iIndex), 10);

    char buf[16] = {};
    // Four bytes from offset 3 are "3456" and leave the position at 7. The next three are "789"
    // and leave it at 10, so Read, which wants the whole file, finds nothing left.
    EXPECT_EQ(CFileIO::ReadAt(iIndex, buf, 4, 3), 0);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_DONE);
    EXPECT_EQ(CFileIO::ReadSize(iIndex, buf, 3), 0) << "continues from the current position";
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(CFileIO::Read(iIndex, buf), -1) << "only 0 of 10 bytes left";
    EXPECT_EQ(CFileIO::ReadAt(iIndex, buf, 4, 8), -1) << "2 of 4 bytes is a failure";
    // A failed read does not spoil the entry: a read with a valid offset works again.
    EXPECT_EQ(CFileIO::ReadAt(iIndex, buf, 10, 0), 0);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(CFileIO::ReadAt(iIndex, buf, 1, -1), -1);
    EXPECT_EQ(CFileIO::ReadSize(iIndex, nullptr, 1), -1);

    plat::InjectReadFault(5);
    EXPECT_EQ(CFileIO::ReadAt(iIndex, buf, 10, 0), -1);
    plat::ClearFileFaults();
    EXPECT_EQ(CFileIO::Close(iIndex), 0);
}

TEST_F(FileTable, BadIndexOrClosedEntryGivesMinusOne)
{
    char buf[4];
    // The valid range is 0 to 7, so -1 and 8 lie just outside it on either side.
    for (int iIndex : {-1, 8, 0}) {  // entry 0 is closed
        SCOPED_TRACE(iIndex);
        EXPECT_EQ(CFileIO::GetSize(iIndex), -1);
        EXPECT_EQ(CFileIO::Read(iIndex, buf), -1);
        EXPECT_EQ(CFileIO::ReadSize(iIndex, buf, 1), -1);
        EXPECT_EQ(CFileIO::ReadAt(iIndex, buf, 1, 0), -1);
        EXPECT_EQ(CFileIO::Write(iIndex, buf, 1), -1);
        EXPECT_EQ(CFileIO::ReadEx(iIndex, buf), -1);
        EXPECT_EQ(CFileIO::Close(iIndex), -1);
        EXPECT_EQ(CFileIO::Abort(iIndex), -1);
    }
}

TEST_F(FileTable, PathsThatDoNotFitAreRefused)
{
    // Make a full path of exactly 127 bytes and one of 128.
    const size_t uBase = At("").size();
    ASSERT_LT(uBase + 2, 127u) << "temporary folder path too long for this test";
    // With a base of 40 bytes, for example, the names get 87 and 88 characters.
    const std::string sName127(127 - uBase, 'a');
    const std::string sName128(128 - uBase, 'b');
    WriteText(sName127, "ok");
    WriteText(sName128, "no");
    const int iIndex = CFileIO::Open(At(sName127).c_str());
    EXPECT_EQ(iIndex, 0);
    // This file exists on disk, as the Exists check below confirms, so only the length of its path
    // can cause the refusal.
    EXPECT_EQ(CFileIO::Open(At(sName128).c_str()), -1);
    EXPECT_EQ(CFileIO::Create(At(sName128).c_str()), -1);
    EXPECT_EQ(CFileIO::Open(nullptr), -1);
    EXPECT_EQ(CFileIO::Open(At("missing").c_str()), -1);
    EXPECT_EQ(CFileIO::Create(At("no/such/folder/file").c_str()), -1);
    EXPECT_EQ(CFileIO::Open(At("").c_str()), -1) << "a folder is not a file";
    // Opening the same file twice gives two separate entries. Getting index 1 shows that none of
    // the refused calls kept one.
    EXPECT_EQ(CFileIO::Open(At(sName127).c_str()), 1) << "failed opens left their entries closed";
    EXPECT_TRUE(CFileIO::Exists(At(sName128).c_str()));
    EXPECT_FALSE(CFileIO::Exists(At("missing").c_str()));
}

TEST_F(FileTable, CreateTruncatesAndWriteReportsShortWrites)
{
    WriteText("out.bin", "old contents");
    int iIndex = CFileIO::Create(At("out.bin").c_str());
    ASSERT_GE(iIndex, 0);
    EXPECT_EQ(CFileIO::GetSize(iIndex), 0);
    EXPECT_EQ(CFileIO::Write(iIndex, "abc", 3), 0);
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_DONE);
    EXPECT_EQ(CFileIO::Close(iIndex), 0);
    // Nothing of the longer old contents may remain behind the three new bytes.
    std::vector<unsigned char> bytes = ReadBytes("out.bin");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");

    iIndex = CFileIO::Create(At("out.bin").c_str());
    plat::InjectWriteFault(2);
    EXPECT_EQ(CFileIO::Write(iIndex, "abcdef", 6), -1);
    plat::ClearFileFaults();
    EXPECT_EQ(CFileIO::Write(iIndex, nullptr, 1), -1);
    CFileIO::Close(iIndex);

    iIndex = CFileIO::Open(At("out.bin").c_str());
    EXPECT_EQ(CFileIO::Write(iIndex, "x", 1), -1) << "an entry opened for reading takes no writes";
}

TEST_F(FileTable, ReadExReadsTheWholeFileOnAWorker)
{
    std::vector<unsigned char> content(100000);
    for (size_t i = 0; i < content.size(); ++i) {
        // The values repeat only every 256 bytes, so most misplaced or missing pieces would show
        // up in the comparison.
        content[i] = static_cast<unsigned char>(i * 7);
    }
    WriteBytes("model.kmd", content);
    const int iIndex = CFileIO::Open(At("model.kmd").c_str());
    std::vector<unsigned char> buf(content.size());

    JobGate gate;
    // With the workers held the job cannot finish, so the reading state is certain to be seen and
    // the second ReadEx can only poll.
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(CFileIO::ReadEx(iIndex, buf.data()), 0);
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_READING);
    EXPECT_EQ(CFileIO::ReadEx(iIndex, buf.data()), 0);
    gate.Release();

    EXPECT_EQ(ReadExToEnd(iIndex, buf.data()), 1);
    EXPECT_EQ(buf, content);
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_DONE);
    // The result 1 is given once. A loop that kept waiting for a nonzero result after it would not
    // end.
    EXPECT_EQ(CFileIO::ReadEx(iIndex, buf.data()), 0) << "after 1 the caller closes the entry";
    EXPECT_EQ(CFileIO::Close(iIndex), 0);
    EXPECT_EQ(CFileIO::ReadEx(iIndex, buf.data()), -1);
}

TEST_F(FileTable, PollingAReadExInFlightLetsNoTimePass)
{
    // ReadEx is called once a frame: a poll that waited on the job would
    // take a millisecond of every frame the read is in flight.
    VirtualTime time;
    const std::vector<unsigned char> content(300, 0x3C);
    WriteBytes("voice.bin", content);
    const int iIndex = CFileIO::Open(At("voice.bin").c_str());
    std::vector<unsigned char> buf(content.size());
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CFileIO::ReadEx(iIndex, buf.data()), 0) << "call " << i;
    }
    // The clock is virtual, so a wait inside any of the four polls would show as time passed.
    EXPECT_EQ(time.clock.GetMicroseconds(), 0u);
    gate.Release();
    EXPECT_EQ(ReadExToEnd(iIndex, buf.data()), 1);
    EXPECT_EQ(buf, content);
    EXPECT_EQ(CFileIO::Close(iIndex), 0);
}

TEST_F(FileTable, ReadExFailsOnAShortRead)
{
    WriteText("cut.kmo", "0123456789");
    const int iIndex = CFileIO::Open(At("cut.kmo").c_str());
    char buf[10];
    plat::InjectReadFault(6);
    EXPECT_EQ(ReadExToEnd(iIndex, buf), -1);
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_FAILED);
    // As after success, -1 is reported once and later calls give 0. The failed entry still has to
    // be closed by the caller.
    EXPECT_EQ(CFileIO::ReadEx(iIndex, buf), 0);
    EXPECT_EQ(CFileIO::Close(iIndex), 0);
}

TEST_F(FileTable, ReadExWithoutAJobClosesTheEntry)
{
    WriteText("a.bin", "abc");
    const int iIndex = CFileIO::Open(At("a.bin").c_str());
    char buf[3];
    EXPECT_EQ(CFileIO::ReadEx(iIndex, nullptr), -1) << "no buffer";
    // A missing buffer is refused before the entry changes, so it can still be used.
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_OPEN);

    // Three workers busy and the other 61 queue slots taken.
    JobGate gate;
    ASSERT_TRUE(gate.Hold(JOB_QUEUE_SIZE));
    EXPECT_EQ(CFileIO::ReadEx(iIndex, buf), -1);
    // Unlike a failed read, a refused job gives the entry back at once. The caller must not close
    // it again, because the index may by then belong to another file.
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_CLOSED);
}

TEST_F(FileTable, CloseWaitsForARunningJob)
{
    std::vector<unsigned char> content(4096, 0x5A);
    WriteBytes("big.bin", content);
    const int iIndex = CFileIO::Open(At("big.bin").c_str());
    std::vector<unsigned char> buf(content.size());
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(CFileIO::ReadEx(iIndex, buf.data()), 0);
    // Abort blocks this thread until the job ends, so the gate has to be opened from another one.
    std::thread releaser([&] { gate.Open(); });
    // Abort returns only once the job no longer uses the stream or buffer.
    EXPECT_EQ(CFileIO::Abort(iIndex), 0);
    releaser.join();
    EXPECT_EQ(CFileIO::GetState(iIndex), CFileIO::STATE_CLOSED);
    // The buffer is complete because Abort let the running read finish instead of cutting it
    // short.
    EXPECT_EQ(buf, content);
}
