// The start-up check of the system file: a missing file is written at once;
// an unreadable one is kept aside and the player is told before the
// defaults are written.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "front/save_check_task.h"
#include "front_fixture.h"
#include "system/ctask.h"

using namespace fronttest;

namespace {

int Parent(CTask*) { return 0; }

using Bytes = std::vector<char>;

}  // namespace

class SaveCheck : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        InitSystemData();  // the defaults of this version, as the boot has them
        std::vector<TextTableEntry> help = FrontHelpTexts();
        help.push_back(TextEntry("SYSTEM_FILE_SET_ASIDE", "kept aside"));
        help.push_back(TextEntry("SYSTEM_FILE_HELD", "left alone"));
        help.push_back(TextEntry("SAVE_SYSTEM_FAILED", "not saved"));
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(help);
        InitGameTexts();
        BindGameTextTables();
    }
    void TearDown() override
    {
        CloseBox();
        if (m_pParent != nullptr) {
            m_pParent->Kill();
            EndTaskFrame();
        }
        FrontTest::TearDown();
    }
    void Start()
    {
        m_pParent = CreateRootTask(&Parent);
        ASSERT_NE(m_pParent, nullptr);
        m_pTask = CreateTask(m_pParent, nullptr, &SaveCheckTask, 0, 0, 0, 0);
        ASSERT_NE(m_pTask, nullptr);
        EndTaskFrame();
    }
    bool Done() { return m_pParent->GetResult() == 1; }
    // One frame of the check and of the message box.
    void Frame()
    {
        if (!Done()) {
            SaveCheckTask(m_pTask);
        }
        MsgBoxUpdate();
        EndTaskFrame();
    }
    std::string Path(const char* pszName) const { return (m_saveFolder / pszName).string(); }
    Bytes Read(const char* pszName) const
    {
        std::ifstream in(Path(pszName), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const char* pszName, const Bytes& bytes) const
    {
        std::ofstream(Path(pszName), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    CTask* m_pParent = nullptr;
    CTask* m_pTask = nullptr;
};

TEST_F(SaveCheck, UnreadableFileIsKeptAndToldBeforeTheDefaultsAreWritten)
{
    const Bytes damaged(5000, 'x');
    Write("zavd_sys.dat", damaged);
    Start();
    s32 iFrames = 0;
    for (; iFrames < 100 && MsgBoxIsClosed() && !Done(); ++iFrames) {
        Frame();
    }
    ASSERT_FALSE(MsgBoxIsClosed()) << "no notice";
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_NOTICE);
    EXPECT_EQ(Read("zavd_sys.dat.bad"), damaged);
    EXPECT_FALSE(std::filesystem::exists(Path("zavd_sys.dat"))) << "written before the player was told";
    // The check waits for the player.
    for (s32 i = 0; i < 120; ++i) {
        Frame();
    }
    EXPECT_FALSE(Done());
    ASSERT_TRUE(CloseBox());
    for (s32 i = 0; i < 100 && !Done(); ++i) {
        Frame();
    }
    ASSERT_TRUE(Done());
    EXPECT_EQ(Read("zavd_sys.dat.bad"), damaged);
    StartSystemLoad();
    s32 iResult = SAVE_RESULT_RUNNING;
    for (s32 i = 0; i < 100 && iResult == SAVE_RESULT_RUNNING; ++i) {
        iResult = SystemSaveLoadProc();
    }
    EndSystemSaveLoad();
    EXPECT_EQ(iResult, SAVE_RESULT_DONE) << "the new system file reads back";
}

// The load before the window found the file unreadable and moved it: the
// check sees no file, yet still tells the player.
TEST_F(SaveCheck, FileSetAsideBeforeTheWindowIsToldToo)
{
    Write("zavd_sys.dat", Bytes(10, 'y'));
    StartSystemLoad();
    s32 iResult = SAVE_RESULT_RUNNING;
    for (s32 i = 0; i < 100 && iResult == SAVE_RESULT_RUNNING; ++i) {
        iResult = SystemSaveLoadProc();
    }
    EndSystemSaveLoad();
    ASSERT_EQ(iResult, SAVE_RESULT_UNREADABLE);
    InitSaveData();  // the boot clears the save state before the check runs
    Start();
    for (s32 i = 0; i < 100 && MsgBoxIsClosed() && !Done(); ++i) {
        Frame();
    }
    EXPECT_FALSE(MsgBoxIsClosed());
    EXPECT_EQ(Read("zavd_sys.dat.bad"), Bytes(10, 'y'));
}

TEST_F(SaveCheck, MissingFileIsWrittenWithoutAWord)
{
    Start();
    for (s32 i = 0; i < 100 && !Done(); ++i) {
        Frame();
        EXPECT_TRUE(MsgBoxIsClosed());
    }
    ASSERT_TRUE(Done());
    EXPECT_TRUE(std::filesystem::exists(Path("zavd_sys.dat")));
    EXPECT_FALSE(std::filesystem::exists(Path("zavd_sys.dat.bad")));
}

// The defaults cannot be written (a folder stands at the name the new file
// is written under): the player is told and the check ends once the notice
// is closed.
TEST_F(SaveCheck, AFailedWriteIsToldBeforeTheCheckEnds)
{
    std::filesystem::create_directory(Path("zavd_sys.da~"));
    Start();
    testing::internal::CaptureStderr();
    for (s32 i = 0; i < 100 && MsgBoxIsClosed() && !Done(); ++i) {
        Frame();
    }
    const std::string sErrors = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(MsgBoxIsClosed()) << "no notice";
    EXPECT_STREQ(MsgBoxGetText(), "not saved");
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_NOTICE);
    EXPECT_NE(sErrors.find("zavd_sys.dat could not be written"), std::string::npos) << sErrors;
    for (s32 i = 0; i < 120; ++i) {
        Frame();
    }
    EXPECT_FALSE(Done()) << "the check waits for the player";
    ASSERT_TRUE(CloseBox());
    for (s32 i = 0; i < 100 && !Done(); ++i) {
        Frame();
    }
    EXPECT_TRUE(Done());
    EXPECT_FALSE(std::filesystem::exists(Path("zavd_sys.dat")));
}
