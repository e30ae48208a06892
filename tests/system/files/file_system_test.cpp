/*
 * Exercises the plat path and file functions, first on bare strings and then on real files. The
 * tests on PlatFiles each get a fresh folder, write files there in one spelling with WriteText,
 * and call plat with another spelling to see that the name on disk is found. Later tests cover
 * what must be refused (folders, pipes), transfers cut short by injected faults, and replacing a
 * file. ReadBytes and ListFolder then show what was really left on disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "temp_folder.h"

// "表" in Shift-JIS: its trail byte is the "\" byte.
static const char kSjisHyo[] = "\x95\x5C";

TEST(PlatPath, NormalizeKeepsTwoByteCharacters)
{
    struct Case {
        std::string sIn;
        std::string sOut;
    };
    // A byte-wise replacement would turn 95 5C into 95 2F, so the scan has to step over lead and
    // trail byte together. The row with two such characters in a run checks that it stays in step.
    const Case cases[] = {
        {"data\\Fnames\\a.fnm", "data/Fnames/a.fnm"},
        {"a/b\\c", "a/b/c"},
        {std::string("dir\\") + kSjisHyo + "\\x", std::string("dir/") + kSjisHyo + "/x"},
        {std::string(kSjisHyo) + kSjisHyo, std::string(kSjisHyo) + kSjisHyo},
        // A lead byte at the very end is kept as it is.
        {"a\\\x95", "a/\x95"},
    };
    for (const Case& c : cases) {
        std::string sOut;
        EXPECT_TRUE(plat::NormalizePath(c.sIn.c_str(), &sOut));
        EXPECT_EQ(sOut, c.sOut) << c.sIn;
    }
    std::string sOut;
    // Null and a path one byte over kMaxPathBytes are refused.
    EXPECT_FALSE(plat::NormalizePath(nullptr, &sOut));
    EXPECT_FALSE(plat::NormalizePath(std::string(plat::kMaxPathBytes + 1, 'a').c_str(), &sOut));
}

TEST(PlatPath, NameComparisonFoldsOnlyAsciiLetters)
{
    struct Case {
        const char* pszA;
        const char* pszB;
        bool bEqual;
    };
    // "[" (0x5B) and "{" (0x7B) differ by 0x20 just as "A" and "a" do, so folding by that bit
    // alone would wrongly match them. In the last row the x after the two-byte character is a
    // plain letter again and does fold.
    const Case cases[] = {
        {"Fnames.FNM", "fnames.fnm", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"a_1", "A_1", true},
        {"[", "{", false},  // not letters, not folded
        // Trail bytes 0x61 ('a') and 0x41 ('A') are different characters.
        {"\x82\x61", "\x82\x41", false},
        {"\x82\x61x", "\x82\x61X", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::NameEqualsNoCase(c.pszA, c.pszB), c.bEqual) << c.pszA << " / " << c.pszB;
    }
}

class PlatFiles : public TempFolderTest {};

TEST_F(PlatFiles, ResolvesComponentsWithoutCase)
{
    WriteText("Data/Fnames/List.FNM", "x");
    WriteText(std::string("Data/") + kSjisHyo + "/Ab.bin", "y");
    std::string sOut;

    // Only the part below the root is respelled. Each component of the result comes back as it is
    // spelled on disk.
    EXPECT_TRUE(plat::ResolvePath((m_sRoot + "\\DATA\\fnames\\list.fnm").c_str(), &sOut));
    EXPECT_EQ(sOut, At("Data/Fnames/List.FNM"));
    EXPECT_TRUE(plat::ResolvePath((m_sRoot + "/data\\" + kSjisHyo + "\\AB.BIN").c_str(), &sOut));
    EXPECT_EQ(sOut, At(std::string("Data/") + kSjisHyo + "/Ab.bin"));

    // Without the third argument a missing folder and a missing last name both fail.
    EXPECT_FALSE(plat::ResolvePath((m_sRoot + "/data/missing/list.fnm").c_str(), &sOut));
    EXPECT_FALSE(plat::ResolvePath((m_sRoot + "/data/fnames/none.fnm").c_str(), &sOut));
    EXPECT_FALSE(plat::ResolvePath("", &sOut));

    // For a new file the last name is kept as given, or an existing file of
    // the same name (in another case) is reused.
    EXPECT_TRUE(plat::ResolvePath((m_sRoot + "/DATA/fnames/New.dat").c_str(), &sOut, true));
    EXPECT_EQ(sOut, At("Data/Fnames/New.dat"));
    EXPECT_TRUE(plat::ResolvePath((m_sRoot + "/DATA/fnames/LIST.fnm").c_str(), &sOut, true));
    EXPECT_EQ(sOut, At("Data/Fnames/List.FNM"));
    // Even for a new file only the last name may be missing; the folders before it must exist.
    EXPECT_FALSE(plat::ResolvePath((m_sRoot + "/nofolder/New.dat").c_str(), &sOut, true));
}

TEST_F(PlatFiles, ExactNameWinsAndTiesGoToLowestBytes)
{
    // Three names that differ in case only, so this test needs a file system that keeps them
    // apart.
    WriteText("dir/file", "lower");
    WriteText("dir/FILE", "upper");
    WriteText("dir/File", "mixed");
    std::string sOut;
    EXPECT_TRUE(plat::ResolvePath(At("dir/File").c_str(), &sOut));
    EXPECT_EQ(sOut, At("dir/File"));
    // "fILE" has no exact match, so the tie rule decides: "FILE" sorts before "File" (0x49 < 0x69
    // at the second letter), and both sort before "file" (0x46 < 0x66 at the first).
    EXPECT_TRUE(plat::ResolvePath(At("dir/fILE").c_str(), &sOut));
    EXPECT_EQ(sOut, At("dir/FILE"));
}

TEST_F(PlatFiles, ListingIsSortedAndMarksFolders)
{
    WriteText("list/b.txt", "bb");
    WriteText("list/A.txt", "a");
    WriteText("list/c/inner.txt", "c");
    std::vector<plat::FolderEntry> entries;
    ASSERT_TRUE(plat::ListFolder((At("LIST") + "\\").c_str(), &entries));
    ASSERT_EQ(entries.size(), 3u);
    // The folder "c" is sorted in among the files by name, and inner.txt is missing from the list
    // because only direct children are reported.
    EXPECT_EQ(entries[0].sName, "A.txt");
    EXPECT_EQ(entries[0].uSize, 1u);
    EXPECT_EQ(entries[1].sName, "b.txt");
    EXPECT_EQ(entries[1].uSize, 2u);
    EXPECT_EQ(entries[2].sName, "c");
    EXPECT_TRUE(entries[2].bDirectory);
    EXPECT_FALSE(entries[0].bDirectory);
    // The vector still holds three entries from the call before; a failed listing must empty it
    // too.
    EXPECT_FALSE(plat::ListFolder(At("nothing/").c_str(), &entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(PlatFiles, FoldersAreNotFiles)
{
    std::filesystem::create_directories(At("sub"));
    plat::File file;
    // POSIX lets a folder be opened for reading, so the refusal needs a check of its own. Exists
    // does accept folders.
    EXPECT_FALSE(file.Open(At("sub").c_str(), plat::FileMode::Read));
    EXPECT_TRUE(plat::Exists(At("SUB").c_str()));
}

// A pipe in place of a file is refused at once for reading and writing (a
// plain open would wait for a writer for ever); the settings reader takes
// its default. Each try runs with a bound; a stuck one is released by
// opening the pipe's other end and then fails the test.
TEST_F(PlatFiles, PipesAreRefusedWithoutWaiting)
{
    const std::string sPipe = At("ApplicationConfig.ini");
    ASSERT_EQ(::mkfifo(sPipe.c_str(), 0600), 0);
    // Gives back what fn returned, or true when it got stuck. Each fn below therefore returns
    // false for the good outcome.
    const auto bounded = [&](auto fn) {
        // The async policy forces a thread of its own; a deferred call would never become ready in
        // wait_for.
        auto result = std::async(std::launch::async, fn);
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Opened for both reading and writing, this end serves as the missing partner
            // whichever way the stuck open was going.
            const int iFd = ::open(sPipe.c_str(), O_RDWR | O_NONBLOCK);
            // The thread has to finish before iFd is closed, or it could lose its partner again.
            result.wait();
            ::close(iFd);
            ADD_FAILURE() << "the open waited on the pipe";
            return true;
        }
        return result.get();
    };
    EXPECT_FALSE(bounded([&] {
        plat::File file;
        return file.Open(sPipe.c_str(), plat::FileMode::Read);
    }));
    EXPECT_FALSE(bounded([&] {
        plat::File file;
        return file.Open(sPipe.c_str(), plat::FileMode::Write);
    }));
    EXPECT_FALSE(bounded([&] {
        char szPath[64] = "";
        plat::ReadIniString(sPipe.c_str(), "database", "path", "fallback", szPath, sizeof(szPath));
        return std::string(szPath) != "fallback";
    }));
    struct stat st;
    // The refused write must not have put a regular file in the pipe's place.
    ASSERT_EQ(::stat(sPipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(PlatFiles, InjectedFaultsCutTransfersShort)
{
    WriteText("in.bin", "0123456789");
    plat::File in;
    ASSERT_TRUE(in.Open(At("in.bin").c_str(), plat::FileMode::Read));
    char buf[16] = {};
    // Four more bytes may pass, so a read of 10 gives 4.
    plat::InjectReadFault(4);
    EXPECT_EQ(in.Read(buf, 10), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(in.ReadAt(buf, 2, 0), 0u) << "reads stay failed until cleared";
    plat::ClearFileFaults();
    EXPECT_EQ(in.ReadAt(buf, 10, 0), 10u);

    plat::File out;
    ASSERT_TRUE(out.Open(At("out.bin").c_str(), plat::FileMode::Write));
    // "abc" passes, "def" and "g" are lost. The "h" written after clearing follows directly on the
    // "c", so a failed write leaves no gap.
    plat::InjectWriteFault(3);
    EXPECT_EQ(out.Write("abcdef", 6), 3u);
    EXPECT_EQ(out.Write("g", 1), 0u);
    plat::ClearFileFaults();
    EXPECT_EQ(out.Write("h", 1), 1u);
    // Close succeeds here although earlier writes fell short; the shortfall shows only in the
    // counts from Write.
    EXPECT_TRUE(out.Close());
    const std::vector<unsigned char> bytes = ReadBytes("out.bin");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abch");
}

TEST_F(PlatFiles, ReplaceAndRemove)
{
    WriteText("Save.dat", "old");
    WriteText("Save.da~", "new");
    // Source first, then target. The target keeps its spelling on disk, since ReadBytes below
    // opens exactly "Save.dat".
    EXPECT_TRUE(plat::ReplaceFile(At("save.da~").c_str(), At("SAVE.DAT").c_str()));
    const std::vector<unsigned char> bytes = ReadBytes("Save.dat");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_FALSE(plat::Exists(At("Save.da~").c_str()));
    std::vector<plat::FolderEntry> entries;
    ASSERT_TRUE(plat::ListFolder(m_sRoot.c_str(), &entries));
    EXPECT_EQ(entries.size(), 1u) << "the old file is replaced, not joined by a second one";
    EXPECT_TRUE(plat::RemoveFile(At("save.DAT").c_str()));
    EXPECT_FALSE(plat::RemoveFile(At("save.DAT").c_str()));
}
