/*
 * Checks that a motion loads from a file in the background: Load is called again and again while a
 * job reads the file, until the motion is built or the load fails. The fixture brings up the
 * arena, the job workers and the file table that this path relies on, and the tests write their
 * files to a temp folder. A JobGate holds the job back where a test needs to see or reach the
 * state in between.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <thread>

#include "system/files/job_gate.h"
#include "system/files/temp_folder.h"
#include "graphics/kmd/ckmo.h"
#include "motion_fixture.h"
#include "platform/file_system.h"
#include "system/cfileio.h"
#include "system/cthread.h"

namespace {

class MotionFile : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_TRUE(InitMemoryArena());
        StartJobWorkers();
        CFileIO::InitTable();
    }
    void TearDown() override
    {
        // Workers stop first so that no job still uses a file entry or arena memory while those go
        // away. The heap check has to come before the arena is ended.
        StopJobWorkers();
        CFileIO::CloseAll();
        EXPECT_TRUE(CMemory::CheckHeap());
        TermMemoryArena();
        TempFolderTest::TearDown();
    }

    // Steps Load until it fails or the motion is loaded; the last result.
    static s32 LoadToEnd(CKmo* pMotion, const std::string& sPath)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const s32 iResult = pMotion->Load(sPath.c_str());
            // Load returns 0 both while the read is pending and on the call that finishes, so
            // IsLoaded is needed to tell the two apart.
            if (iResult != 0 || pMotion->IsLoaded()) {
                return iResult;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the load never ended";
                return 0;
            }
            std::this_thread::yield();
        }
    }

    std::string WriteMotion(const std::string& sName, const std::vector<u8>& image)
    {
        WriteBytes(sName, std::vector<unsigned char>(image.begin(), image.end()));
        return At(sName);
    }
};

TEST_F(MotionFile, LoadReadsTheFileAsAJobAndOwnsTheImage)
{
    MotionBodyDesc desc = Body(6, 2);
    desc.joints[1].lists[TX] = Keys({{0, 1.0f}, {3, 4.0f}});
    const std::string sPath = WriteMotion("walk.kmo", WriteKmoImage(desc));

    CKmo motion;
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(motion.Load(sPath.c_str()), 0);
    EXPECT_EQ(motion.GetLoadState(), CKmo::LOAD_READ);
    EXPECT_FALSE(motion.IsLoaded()) << "nothing is loaded while the read runs";
    EXPECT_EQ(motion.Load(sPath.c_str()), 0);
    gate.Release();

    EXPECT_EQ(LoadToEnd(&motion, sPath), 0) << "the finishing call returns 0";
    ASSERT_TRUE(motion.IsLoaded());
    EXPECT_TRUE(motion.OwnsImage());
    EXPECT_EQ(motion.GetLoadState(), CKmo::LOAD_BUILT);
    // Frame 4 has no key of its own and holds the one at frame 3, which is 4.0.
    EXPECT_EQ(motion.LookupSample(MOTION_ROW_TRANSLATION, 4, 0.0f, 1).x, 4.0f);
    // This refusal leaves the motion loaded, unlike a failed load, which ends in LOAD_IDLE.
    EXPECT_EQ(motion.Load(sPath.c_str()), -1) << "called again once built";
    EXPECT_TRUE(motion.IsLoaded());

    motion.Unload();
    EXPECT_FALSE(motion.IsLoaded());
    EXPECT_EQ(motion.GetLoadState(), CKmo::LOAD_IDLE);
}

TEST_F(MotionFile, LoadFailuresUnloadTheMotion)
{
    std::vector<u8> bad = WriteKmoImage(Body(6, 2));
    bad[0] = 'x';
    WriteMotion("bad.kmo", bad);
    WriteMotion("empty.kmo", {});
    // cut.kmo is a whole, valid image; it is the injected read fault that makes its load fail.
    WriteMotion("cut.kmo", WriteKmoImage(Body(6, 2)));

    struct Case {
        const char* pszName;
        u64 uReadFault;   // 0: none
    };
    for (const Case& c : {Case{"missing.kmo", 0}, Case{"bad.kmo", 0}, Case{"empty.kmo", 0}, Case{"cut.kmo", 10}}) {
        if (c.uReadFault) {
            plat::InjectReadFault(c.uReadFault);
        }
        CKmo motion;
        EXPECT_EQ(LoadToEnd(&motion, At(c.pszName)), -1) << c.pszName;
        EXPECT_FALSE(motion.IsLoaded()) << c.pszName;
        EXPECT_EQ(motion.GetLoadState(), CKmo::LOAD_IDLE) << c.pszName;
        plat::ClearFileFaults();
    }
    // Every entry of the file table was given back.
    for (int i = 0; i < CFileIO::ENTRY_COUNT; ++i) {
        EXPECT_EQ(CFileIO::GetState(i), CFileIO::STATE_CLOSED) << i;
    }
}

TEST_F(MotionFile, UnloadDuringTheReadWaitsForTheJob)
{
    const std::string sPath = WriteMotion("run.kmo", WriteKmoImage(Body(6, 2)));
    CKmo motion;
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(motion.Load(sPath.c_str()), 0);
    // Unload runs on this thread, so with the gate still held nothing could let the job finish
    // while it waits.
    gate.Open();
    motion.Unload();
    EXPECT_FALSE(motion.IsLoaded());
    for (int i = 0; i < CFileIO::ENTRY_COUNT; ++i) {
        EXPECT_EQ(CFileIO::GetState(i), CFileIO::STATE_CLOSED) << i;
    }
}

}  // namespace
