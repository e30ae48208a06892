/*
 * Drives the folder scan task by hand, one call per frame, and checks the list it leaves behind.
 * SetScanFolder has to come first, then the task runs under a parent until it ends itself, and a
 * result of 1 on the parent signals the end. The paths are then read through GetScanCount and
 * GetScanEntry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "system/ctask.h"
#include "system/folder_scan.h"
#include "temp_folder.h"

class FolderScan : public TempFolderTest {
protected:
    void TearDown() override
    {
        // Still null in a test that never ran a scan.
        if (m_pParent) {
            m_pParent->Kill();
        }
        TempFolderTest::TearDown();
    }

    // Runs a scan task under a fresh parent until it has ended; returns the
    // number of frames it took.
    int RunScan(const std::string& sFolder)
    {
        EXPECT_TRUE(SetScanFolder(sFolder.c_str()));
        m_pParent = CreateRootTask(nullptr);
        CTask* pScan = CreateTask(m_pParent, nullptr, ScanFolderTask, 0, 0, 0, 0);
        EXPECT_NE(pScan, nullptr);
        int iFrames = 0;
        // The bound of 10 frames turns a scan that never ends into a failed check instead of a
        // hang.
        while (pScan->IsInUse() && iFrames < 10) {
            EXPECT_EQ(m_pParent->GetResult(), 0) << "posted before the scan was over";
            ScanFolderTask(pScan);
            ++iFrames;
        }
        EXPECT_FALSE(pScan->IsInUse()) << "the scan task ends itself";
        EXPECT_EQ(m_pParent->GetResult(), 1);
        return iFrames;
    }

    std::vector<std::string> Found() const
    {
        std::vector<std::string> paths;
        for (int i = 0; i < GetScanCount(); ++i) {
            paths.push_back(GetScanEntry(i));
        }
        return paths;
    }

    CTask* m_pParent = nullptr;
};

TEST_F(FolderScan, OnlySubfoldersFindsNothingButStillPosts)
{
    std::filesystem::create_directories(At("Fnames/a"));
    std::filesystem::create_directories(At("Fnames/b"));
    // Two frames pass even when there is no file to list.
    EXPECT_EQ(RunScan(At("Fnames/")), 2);
    EXPECT_EQ(GetScanCount(), 0);
    EXPECT_EQ(GetScanEntry(0), nullptr);
}

TEST_F(FolderScan, FilesInNameOrderWithoutFolders)
{
    WriteText("Fnames/b.fnm", "b");
    WriteText("Fnames/A.fnm", "a");
    WriteText("Fnames/sub/c.fnm", "c");
    WriteText("Fnames/z.fnm", "z");
    // Entries are the folder text as it was given plus the name as spelled on disk, so "FNAMES\"
    // stays in upper case.
    const std::string sFolder = At("FNAMES") + "\\";
    RunScan(sFolder);
    EXPECT_EQ(Found(), (std::vector<std::string>{sFolder + "A.fnm", sFolder + "b.fnm", sFolder + "z.fnm"}));
    EXPECT_EQ(GetScanEntry(-1), nullptr);
    EXPECT_EQ(GetScanEntry(3), nullptr);
}

TEST_F(FolderScan, MissingFolderPostsWithNoFiles)
{
    // RunScan still expects the result 1, so a waiting parent sees a missing folder just like an
    // empty one.
    RunScan(At("none/"));
    EXPECT_EQ(GetScanCount(), 0);
}

TEST_F(FolderScan, StopsAtTheTableCapacity)
{
    for (int i = 0; i < SCAN_MAX_ENTRIES + 20; ++i) {
        char name[32];
        // Zero padding makes name order equal number order, so the last entry kept is predictable.
        std::snprintf(name, sizeof(name), "many/%03d", i);
        WriteText(name, "");
    }
    RunScan(At("many/"));
    ASSERT_EQ(GetScanCount(), SCAN_MAX_ENTRIES);
    EXPECT_EQ(std::string(GetScanEntry(SCAN_MAX_ENTRIES - 1)), At("many/255"));
}

TEST_F(FolderScan, TextsThatDoNotFitAreRefused)
{
    EXPECT_FALSE(SetScanFolder(nullptr));
    // One character of SCAN_FOLDER_CHARS is needed for the terminator.
    EXPECT_FALSE(SetScanFolder(std::string(SCAN_FOLDER_CHARS, 'a').c_str()));
    EXPECT_TRUE(SetScanFolder(std::string(SCAN_FOLDER_CHARS - 1, 'a').c_str()));

    // A folder whose path leaves room for short names only.
    std::string sFolder = m_sRoot + "/";
    // Adds folder names of at most 60 characters, each with its slash. The path ends 11 or 12
    // characters below SCAN_FOLDER_CHARS, which makes uRoom 10 or 11.
    while (sFolder.size() < SCAN_FOLDER_CHARS - 12) {
        sFolder += std::string(std::min<size_t>(60, SCAN_FOLDER_CHARS - 12 - sFolder.size()), 'd') + "/";
    }
    std::filesystem::create_directories(sFolder);
    const size_t uRoom = SCAN_FOLDER_CHARS - 1 - sFolder.size();
    // The "k" path has exactly SCAN_FOLDER_CHARS - 1 characters and is listed; the "x" path is one
    // longer and is left out without stopping the scan.
    for (const std::string& sName : {std::string(uRoom, 'k'), std::string(uRoom + 1, 'x')}) {
        FILE* pFile = std::fopen((sFolder + sName).c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fclose(pFile);
    }
    RunScan(sFolder);
    ASSERT_EQ(GetScanCount(), 1);
    EXPECT_EQ(std::string(GetScanEntry(0)), sFolder + std::string(uRoom, 'k'));
}
