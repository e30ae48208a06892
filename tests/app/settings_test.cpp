// The settings file, the data and content paths and the small text helpers.
#include "program_fixture.h"

#include <cstring>

namespace {

// These tests write small settings files, read them back through ReadSettings and compare the data
// and content paths derived from them. ReadSettings runs again after each change of the file,
// because the path getters answer from the last read. The two PathText tests need no settings file
// and check the text helpers on local buffers.
class SettingsTest : public ProgramTest {};

TEST_F(SettingsTest, DataPathFromTheSettingsFileOrDot)
{
    ReadSettings();
    EXPECT_STREQ(GetDataPath(), ".") << "no settings file";
    EXPECT_STREQ(GetDlcPath(), "./dlc/");

    // The path under [other] must be skipped, while [Database] and PATH match despite their
    // capitals and the spaces around them.
    WriteText("ApplicationConfig.ini", "[other]\npath=nope\n[Database]\n PATH = D:/data \n");
    ReadSettings();
    EXPECT_STREQ(GetDataPath(), "D:/data");
    EXPECT_STREQ(GetDlcPath(), "D:/data/dlc/");
    EXPECT_STREQ(MakeDataPath("shader/initLoad.cat"), "D:/data/shader/initLoad.cat");

    // The earlier D:/data must not survive a file without the key.
    WriteText("ApplicationConfig.ini", "[database]\nroot=x\n");
    ReadSettings();
    EXPECT_STREQ(GetDataPath(), ".") << "missing key";
}

TEST_F(SettingsTest, ReadSettingsClearsTheState)
{
    SetExitFlag();
    GetAppState().iDisplayChangeStep = 2;
    ReadSettings();
    EXPECT_FALSE(IsExitRequested());
    EXPECT_EQ(GetAppState().iDisplayChangeStep, 0);
}

TEST_F(SettingsTest, OverlongPathsAreCutToTheirBuffers)
{
    const std::string sLong(300, 'a');
    WriteText("ApplicationConfig.ini", "[database]\npath=" + sLong + "\n");
    ReadSettings();
    // 255 characters plus the terminator fill 256 bytes.
    EXPECT_EQ(std::strlen(GetDataPath()), 255u);
    EXPECT_EQ(std::strlen(GetDlcPath()), 255u);
    EXPECT_EQ(std::strlen(MakeDataPath("file.bin")), 255u);
}

TEST(PathText, JoinPathStaysInsideItsDestination)
{
    char szOut[12];
    std::memset(szOut, 'x', sizeof(szOut));
    EXPECT_EQ(JoinPath(szOut, sizeof(szOut), "data", "file"), szOut);
    EXPECT_STREQ(szOut, "data/file");
    // Twelve bytes hold eleven characters, so folder/longname.dat ends after long.
    JoinPath(szOut, sizeof(szOut), "folder", "longname.dat");
    EXPECT_STREQ(szOut, "folder/long");
    JoinPath(szOut, sizeof(szOut), nullptr, "x");
    EXPECT_STREQ(szOut, "/x");
    szOut[0] = 'k';
    JoinPath(szOut, 0, "a", "b");
    EXPECT_EQ(szOut[0], 'k') << "size 0 writes nothing";
}

TEST(PathText, FormatText64KeepsAtMostTheCountAndTheBuffer)
{
    char szOut[64];
    // The full text has 13 characters; the count keeps 10.
    EXPECT_EQ(FormatText64(szOut, 10, "%s-%d", "abcdefgh", 1234), 10);
    EXPECT_STREQ(szOut, "abcdefgh-1");
    const std::string sLong(100, 'z');
    EXPECT_EQ(FormatText64(szOut, 200, "%s", sLong.c_str()), 63);
    EXPECT_EQ(std::string(szOut), std::string(63, 'z'));
}

}  // namespace
