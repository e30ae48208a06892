// Models from loose files (stepped loads through file jobs) and from copies
// of a caller's image. No device: the models build without buffers.
#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <thread>

#include "system/files/job_gate.h"
#include "system/files/temp_folder.h"
#include "graphics/kmd/ckmd_toon.h"
#include "model_fixture.h"
#include "platform/file_system.h"
#include "system/cfileio.h"
#include "system/cthread.h"

namespace {

// Checks the two ways a model comes to own its image: a stepped load from a loose file and a copy
// of a caller's buffer. The fixture gives a test a temporary folder, a memory arena, running job
// workers and a fresh file table. WriteModel puts a generated image into the folder, and LoadToEnd
// keeps calling Load until the read job is done and the model built, or the load fails. Tests that
// look at the state during the read hold the jobs back with a JobGate. The arena must be empty
// again when a test ends.
class ModelFile : public TempFolderTest {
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
        // The workers stop first, so that no job still uses a file entry or arena memory when the
        // table closes and the heap is checked.
        StopJobWorkers();
        CFileIO::CloseAll();
        EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
        EXPECT_TRUE(CMemory::CheckHeap());
        TermMemoryArena();
        TempFolderTest::TearDown();
    }

    // Steps Load until it fails or the model is loaded; the last result.
    static s32 LoadToEnd(CKmd* pModel, const std::string& sPath)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const s32 iResult = pModel->Load(sPath.c_str(), 1);
            // Load returns 0 both while the read is pending and on the call that finishes the
            // build, so 0 alone must not end the loop; IsLoaded tells the two apart.
            if (iResult != 0 || pModel->IsLoaded()) {
                return iResult;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the load never ended";
                return 0;
            }
            std::this_thread::yield();
        }
    }

    std::string WriteModel(const std::string& sName, const std::vector<u8>& image)
    {
        WriteBytes(sName, std::vector<unsigned char>(image.begin(), image.end()));
        return At(sName);
    }

    static void ExpectFileTableClosed()
    {
        for (int i = 0; i < CFileIO::ENTRY_COUNT; ++i) {
            EXPECT_EQ(CFileIO::GetState(i), CFileIO::STATE_CLOSED) << i;
        }
    }
};

TEST_F(ModelFile, LoadReadsTheFileAsAJobAndOwnsTheImage)
{
    const std::string sPath = WriteModel("body.kmd", WriteKmdImage(SkinnedModel()));
    CKmd_Toon model;
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(model.Load(sPath.c_str(), 1), 0);
    EXPECT_EQ(model.GetLoadState(), CKmd::LOAD_READ);
    EXPECT_FALSE(model.IsLoaded()) << "nothing is loaded while the read runs";
    EXPECT_EQ(model.Load(sPath.c_str(), 1), 0);
    gate.Release();

    EXPECT_EQ(LoadToEnd(&model, sPath), 0) << "the finishing call returns 0";
    ASSERT_TRUE(model.IsBuilt());
    EXPECT_TRUE(model.OwnsImage());
    EXPECT_EQ(model.GetLoadState(), CKmd::LOAD_BUILT);
    EXPECT_STREQ(model.GetFileName(), sPath.c_str());
    EXPECT_EQ(model.FindNodeByName("hand"), 2);
    EXPECT_EQ(model.GetOutlineCullMode(0), 2);
    // This -1 only refuses the call: unlike the -1 of a failed load, it leaves the model loaded.
    EXPECT_EQ(model.Load(sPath.c_str(), 1), -1) << "called again once built";
    EXPECT_TRUE(model.IsLoaded());
    ExpectFileTableClosed();

    model.Unload();
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_EQ(model.GetLoadState(), CKmd::LOAD_IDLE);
}

TEST_F(ModelFile, LoadFailuresUnloadTheModel)
{
    std::vector<u8> bad = WriteKmdImage(QuadModel());
    bad[1] = 'x';
    WriteModel("bad.kmd", bad);
    WriteModel("empty.kmd", {});
    WriteModel("cut.kmd", WriteKmdImage(QuadModel()));
    // The name alone has 8 + 80 + 4 = 92 characters and the folder comes before it, which makes
    // the path too long for the model's name field.
    const std::string sLong = "missing_" + std::string(80, 'n') + ".kmd";

    struct Case {
        std::string sName;
        u64 uReadFault;  // 0: none
    };
    // The cases fail at different points: no such file, bytes that the build refuses, no bytes at
    // all, and a good image whose read is made to fail.
    for (const Case& c : {Case{sLong, 0}, Case{"bad.kmd", 0}, Case{"empty.kmd", 0}, Case{"cut.kmd", 10}}) {
        SCOPED_TRACE(c.sName);
        if (c.uReadFault) {
            plat::InjectReadFault(c.uReadFault);
        }
        CKmd model;
        EXPECT_EQ(LoadToEnd(&model, At(c.sName)), -1);
        EXPECT_FALSE(model.IsLoaded());
        EXPECT_EQ(model.GetLoadState(), CKmd::LOAD_IDLE);
        // Cleared in each round, or a fault left over could hit the next case or a later test.
        plat::ClearFileFaults();
        if (c.sName == sLong) {
            EXPECT_EQ(std::string(model.GetFileName()), At(c.sName).substr(0, KMD_FILE_NAME_SIZE - 1))
                << "the path is kept, cut to the field";
        }
    }
    ExpectFileTableClosed();
}

TEST_F(ModelFile, UnloadDuringTheReadWaitsForTheJob)
{
    const std::string sPath = WriteModel("run.kmd", WriteKmdImage(QuadModel()));
    CKmd model;
    JobGate gate;
    ASSERT_TRUE(gate.Hold());
    EXPECT_EQ(model.Load(sPath.c_str(), 1), 0);
    gate.Open();
    // The read may be waiting, running or finished at this point; in each case Unload must return
    // with the file entry closed.
    model.Unload();
    EXPECT_FALSE(model.IsLoaded());
    ExpectFileTableClosed();
}

TEST_F(ModelFile, CopyFromMemoryBuildsACopyThatTheModelOwns)
{
    const std::vector<u8> image = WriteKmdImage(QuadModel());
    const std::vector<u8> kept = image;
    CKmd model;
    ASSERT_EQ(model.CopyFromMemory(image.data(), s32(image.size()), 0, 1), 0);
    EXPECT_TRUE(model.IsBuilt());
    EXPECT_TRUE(model.OwnsImage());
    EXPECT_NE(model.GetImage(), image.data());
    EXPECT_EQ(image, kept) << "the caller's image is not touched";

    // A second copy replaces the first.
    ASSERT_EQ(model.CopyFromMemory(image.data(), s32(image.size()), 0, 1), 0);
    EXPECT_EQ(model.GetGroupCount(), 1);

    // A refused copy is freed and leaves nothing pointing into it.
    std::vector<u8> bad = image;
    bad[0] = 'K';
    EXPECT_EQ(model.CopyFromMemory(bad.data(), s32(bad.size()), 0, 1), -1);
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_EQ(model.GetGroupCount(), 0);
    EXPECT_EQ(model.CopyFromMemory(nullptr, 10, 0, 1), -1);
    // The model is still alive here, so 0 bytes shows that the refused calls freed their memory
    // themselves and did not leave it to the destructor.
    EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
}

}  // namespace
