// The program with the game's save host: the system file that the save
// machine wrote into the data folder of the settings file chooses the
// window's size and mode; without a usable file the window is 1280 x 720.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/cgamesavehost.h"
#include "data/config_data.h"
#include "data/game_data.h"
#include "data/sys_autosave.h"
#include "data/save_machine.h"
#include "game_fixture.h"
#include "system/app_state.h"
#include "system/cfileio.h"
#include "system/save_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each case saves real settings with WriteSystemSave, may then damage the file, and only then
// calls Start, so the program meets the file as it would at a launch.
class SystemSaveStartTest : public GameTest {
protected:
    void SetUp() override
    {
        // Set ahead of the base set-up; the assertion after it proves that the system save host in
        // use is the fixture's own, so the cases do not exercise another one.
        m_bGameSave = true;
        GameTest::SetUp();
        ASSERT_EQ(&GetSystemSaveHost(), m_pGameSave);
        InitSystemData();
        std::filesystem::create_directories(At("data"));
        WriteFileList("data");
        // The path names the same folder that WriteSystemSave saves into, which is how the
        // start-up finds the file.
        WriteText("ApplicationConfig.ini", "[database]\npath=" + At("data") + "\n");
    }
    void TearDown() override
    {
        GameTest::TearDown();
        // The save folder and the settings block outlive a test, so both go back to their starting
        // values for the next case.
        SetSaveFolder(".");
        InitSystemData();
    }

    // The settings saved by the machine's system save into the data folder;
    // afterwards the live block is back at its defaults and the machine's
    // folder at ".", so only the start-up's load can bring them back.
    void WriteSystemSave(s32 iWindowMode, s32 iSizeIndex)
    {
        CFileIO::InitTable();
        ASSERT_TRUE(SetSaveFolder(At("data").c_str()));
        // The setters change the live settings that the save writes out, so they must run before
        // StartSystemSave.
        SetWindowMode(iWindowMode);
        SetScreenSizeIndex(iSizeIndex);
        StartSystemSave(SYS_SAVE_KIND_ALL);
        s32 iResult = SAVE_RESULT_RUNNING;
        // The save advances one step per call; the bound of 100 turns a save that never finishes
        // into a failed assertion instead of a hang.
        for (int i = 0; i < 100 && iResult == SAVE_RESULT_RUNNING; ++i) {
            iResult = SystemSaveLoadProc();
        }
        // Comes before the assertion, which returns on failure and would otherwise leave the
        // machine's operation open.
        EndSystemSaveLoad();
        ASSERT_EQ(iResult, SAVE_RESULT_DONE);
        InitSystemData();
        SetSaveFolder(".");
    }
};

// iMode and iIndex go into the save; iWidth and iHeight are the window expected from them.
struct SavedCase {
    const char* pszName;
    s32 iMode;
    s32 iIndex;
    s32 iWidth;
    s32 iHeight;
};

class SavedSettingsTest : public SystemSaveStartTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedSettingsTest, ChooseTheWindow)
{
    const SavedCase& c = GetParam();
    // A desktop 1200 high tells the borderless case, 1920 x 1200, apart from index 9's 1920 x
    // 1080.
    m_windows.SetScreenSize(1920, 1200);
    WriteSystemSave(c.iMode, c.iIndex);
    ASSERT_TRUE(Start());
    EXPECT_STREQ(GetSaveFolder(), At("data").c_str());
    EXPECT_EQ(progtest::LogWith("SystemSave"), std::vector<std::string>{"SystemSaveLoaded"});
    EXPECT_EQ(GetStartupWindowMode(), c.iMode);
    EXPECT_EQ(GetStartupWidth(), c.iWidth);
    EXPECT_EQ(GetStartupHeight(), c.iHeight);
    EXPECT_EQ(Window().iClientWidth, c.iWidth);
    EXPECT_EQ(Window().iClientHeight, c.iHeight);
    EXPECT_EQ(GetScreenSizeIndex(), c.iIndex) << "the settings block came from the file";
    EXPECT_EQ(GetWindowMode(), c.iMode);
    Passes(2);
}

// Mode 2 takes the desktop size whatever the saved index says.
INSTANTIATE_TEST_SUITE_P(Cases, SavedSettingsTest,
                         ::testing::Values(SavedCase{"Index3InAWindow", 0, 3, 1024, 576},
                                           SavedCase{"Index9InAWindow", 0, 9, 1920, 1080},
                                           SavedCase{"BorderlessAtTheDesktop", 2, 0, 1920, 1200}),
                         [](const ::testing::TestParamInfo<SavedCase>& info) {
                             return std::string(info.param.pszName);
                         });

enum FileDamage { NO_FILE, HEADER_ONLY, HALF_BLOCK, OTHER_VERSION };
// Indexed by FileDamage, so the order must match the enum: OTHER_VERSION is 3 and gives
// "OtherVersion".
const char* const kDamageNames[] = {"NoFile", "HeaderOnly", "HalfBlock", "OtherVersion"};

class UnusableFileTest : public SystemSaveStartTest, public ::testing::WithParamInterface<FileDamage> {};

TEST_P(UnusableFileTest, StartsAt1280x720InAWindow)
{
    m_windows.SetScreenSize(1920, 1200);
    // Mode 2 and index 9 both differ from the defaults 0 and 5, so any setting taken from the
    // damaged file would show.
    WriteSystemSave(2, 9);
    Bytes file = ReadBytes("data/zavd_sys.dat");
    // Guarantees that both resizes below shorten the file, since resize would pad a shorter one
    // with zeros, and that the byte changed for OTHER_VERSION exists.
    ASSERT_GT(file.size(), size_t(SAVE_HEADER_BLOCK) + 0x4000);
    switch (GetParam()) {
    case NO_FILE:
        file.clear();
        break;
    case HEADER_ONLY:
        file.resize(SAVE_HEADER_BLOCK);
        break;
    case HALF_BLOCK:
        file.resize(SAVE_HEADER_BLOCK + 0x4000);
        break;
    case OTHER_VERSION:
        // The length stays whole here, so the file has to be refused for its content.
        file[SAVE_HEADER_BLOCK] = 7;
        break;
    }
    std::remove(At("data/zavd_sys.dat").c_str());
    // An empty buffer stands for NO_FILE: nothing is written back after the removal.
    if (!file.empty()) {
        WriteBytes("data/zavd_sys.dat", file);
    }

    ASSERT_TRUE(Start());
    EXPECT_EQ(progtest::LogWith("SystemSave"), std::vector<std::string>{"SystemSaveAbsent"});
    EXPECT_EQ(GetStartupWindowMode(), 0);
    EXPECT_EQ(GetStartupWidth(), 1280);
    EXPECT_EQ(GetStartupHeight(), 720);
    EXPECT_EQ(Window().iClientWidth, 1280);
    EXPECT_EQ(Window().iClientHeight, 720);
    EXPECT_EQ(GetScreenSizeIndex(), 5) << "the defaults stay";
    EXPECT_EQ(GetWindowMode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableFileTest,
                         ::testing::Values(NO_FILE, HEADER_ONLY, HALF_BLOCK, OTHER_VERSION),
                         [](const ::testing::TestParamInfo<FileDamage>& info) {
                             return std::string(kDamageNames[info.param]);
                         });

}  // namespace
