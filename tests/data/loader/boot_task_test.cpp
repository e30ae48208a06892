// The boot scene's task over a generated data folder: its 19 steps, what it
// hands to the higher layers, the achievement wait and the finished mark.
#include "data/boot_groups.h"
#include "data/boot_task.h"
#include "data/flag_store.h"
#include "data/game_text.h"
#include "data/scenario_tables.h"
#include "data/text_links.h"
#include "loader_fixture.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "tools/flag_table_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/text_table_writer.h"

using namespace loadertest;

namespace {

// Runs the boot task from start to report without a real platform and compares the trail it
// leaves. The step observer, the recording links and the headless platform each note what the task
// does. SetUp hooks them in, and a test may then write a data set and start the platform before
// RunBoot drives frames until the parent's result is 1. The hooks and the finished mark are
// global, so ReleaseSets takes them out again and clears the mark.
std::vector<s32> s_steps;
// The observer is registered as a plain function, which can carry no object with it. The steps
// therefore go to a file-level list that SetUp has to empty for each test.
void ObserveStep(s32 iStep)
{
    s_steps.push_back(iStep);
}

// Hands result 1 to its parent and ends itself in its first run, so the boot gets its answer
// without a save system behind it.
int SaveCheck(CTask* pTask)
{
    pTask->SetParentResult(1);
    pTask->Kill();
    return 0;
}

// Keeps two lists: font data with its contents in one, the other calls by name in the second.
// Order is checked within each list, but not between them.
class CRecordingLinks : public CBootTaskLinks {
public:
    void ClearVoiceSubtitles() override { calls.push_back("ClearVoiceSubtitles"); }
    bool LoadStartupShaderPack() override
    {
        calls.push_back("LoadStartupShaderPack");
        return true;
    }
    // The bytes are copied into the list during the call, so the later comparison does not depend
    // on how long the caller keeps its buffer.
    void LoadFontPages(const void* p, size_t u, s32) override { font.push_back("TEX:" + Text(p, u)); }
    void LoadTextIcons(const void* p, size_t u) override { font.push_back("BUTTON:" + Text(p, u)); }
    void BuildFontGlyphs(const void* p, size_t u, const void* w, size_t uw, s32, s32 iBlend) override
    {
        // Both buffers and the blend value go into one text: "chars", "widths" and 11 become
        // "GLYPHS:chars/widths/11".
        font.push_back("GLYPHS:" + Text(p, u) + "/" + Text(w, uw) + "/" + std::to_string(iBlend));
    }
    void CreateSoundEngine() override { calls.push_back("CreateSoundEngine"); }
    s32 RequestSoundBank(CTask*, const char* pszName, const char*) override
    {
        calls.push_back(std::string("RequestSoundBank:") + pszName);
        // Requests and creations both answer -1, and the first test still expects every step to
        // run, so the boot must not stop on that value.
        return -1;
    }
    s32 CreateSoundBank(const char* pszName) override
    {
        calls.push_back(std::string("CreateSoundBank:") + pszName);
        return -1;
    }
    void InitMoviePlayback() override { calls.push_back("InitMoviePlayback"); }
    // With bCheck false the boot gets a null function and has to go on without a save check.
    TaskFunc GetSystemSaveCheckTask() override { return bCheck ? &SaveCheck : nullptr; }

    // The length comes from the caller; no terminator is looked for.
    static std::string Text(const void* p, size_t u) { return std::string(static_cast<const char*>(p), u); }
    std::vector<std::string> calls;
    std::vector<std::string> font;
    bool bCheck = true;
};

class BootTaskTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        s_steps.clear();
        // The finished mark outlives a boot scene. Left set by an earlier test, it would cut the
        // next boot down to its first and last steps.
        ResetBootDone();
        GetBootPackSet().Init();
        BootGroupInit();
        BootGroupPrepare();
        RegisterSubtitleLinks();
        InitGameTexts();
        SetBootTaskLinks(&m_links);
        SetBootStepObserver(&ObserveStep);
        plat::SetGamePlatform(&m_platform);
    }
    void ReleaseSets() override
    {
        // The observer and the links are unhooked first, so the releases below cannot reach them.
        // The platform is shut down while it is still registered.
        SetBootStepObserver(nullptr);
        SetBootTaskLinks(nullptr);
        ShutdownGamePlatform();
        plat::SetGamePlatform(nullptr);
        ReleaseScenarioTables();
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        GetBootPackSet().Release();
        GetGameMem()->FreePool("mainfont");
        BootGroupRelease();
        ResetBootDone();
    }

    void WriteDataSet()
    {
        CCatWriter font;
        // Each section holds a different short word, so the recorded text shows which section
        // reached which link.
        font.File(CAT_SECTION_DATA, "TEX", CCatWriter::Bytes("pages"));
        font.File(CAT_SECTION_DATA, "BUTTON", CCatWriter::Bytes("icons"));
        font.File(CAT_SECTION_DATA, "FILTER", CCatWriter::Bytes("chars"));
        font.File(CAT_SECTION_DATA, "WIDTH", CCatWriter::Bytes("widths"));
        font.NameTable();
        WriteFile("boot/font.cat", font.Build());
        CCatWriter text;
        text.File(CAT_SECTION_DATA, "HELP", WriteTextTable({TextEntry("DLC_CHECK", "Checking")}));
        text.NameTable();
        WriteFile("text/game.cat", text.Build());
        CCatWriter scenario;
        scenario.File(CAT_SECTION_DATA, "FLAG", WriteFlagTable({{0, 0, "OpeningMovie"}}));
        scenario.NameTable();
        WriteFile("table/scenario.cat", scenario.Build());
        // The list ties a group and a tag to an archive path, for example BOOTSTRAP and FONT to
        // boot/font.cat.
        CFnameListWriter list;
        list.Group("BOOTSTRAP").Entry({"FONT"}, "boot/font.cat");
        list.Group("TEXT").Entry({"GAME"}, "text/game.cat");
        list.Group("SCENARIO").Entry({"TABLE"}, "table/scenario.cat");
        WriteFile("Fnames/boot.fnm", list.Build());
    }

    // Runs the boot task under a parent until it reports (at most iMax frames).
    CTask* RunBoot(int iMax = 600)
    {
        // The parent does nothing itself; it only receives the boot's result.
        CTask* pParent = CreateTask(m_pRoot, nullptr, NoUpdate, 0, 0, 0, 0);
        EXPECT_NE(CreateTask(pParent, &BootTask, nullptr, 0, 0, 0, 0), nullptr);
        // The window's message pump delivers the platform's notices.
        FramesUntil(
            [&] {
                RunGamePlatformCallbacks();
                return pParent->GetResult() == 1;
            },
            iMax);
        // The parent comes back alive even when the frames ran out, so the caller's own checks
        // have to show whether the boot finished.
        return pParent;
    }

    CRecordingLinks m_links;
    plat::HeadlessGamePlatform m_platform;
};

TEST_F(BootTaskTest, AllNineteenStepsRunInOrderOverTheDataSet)
{
    WriteDataSet();
    ASSERT_TRUE(InitGamePlatform());
    CTask* pParent = RunBoot();
    // Comparing with the full run from 0 to BOOT_STEP_COUNT - 1 catches a skipped, repeated or
    // swapped step at once. A step that waits several frames must still be reported a single time.
    std::vector<s32> expected;
    for (s32 i = 0; i < BOOT_STEP_COUNT; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(s_steps, expected);
    EXPECT_TRUE(IsBootDone());
    EXPECT_EQ(m_links.font, (std::vector<std::string>{"TEX:pages", "BUTTON:icons", "GLYPHS:chars/widths/11"}));
    // All four banks are requested before the first one is created, and the order of the banks is
    // the same in both rounds.
    EXPECT_EQ(m_links.calls,
              (std::vector<std::string>{"ClearVoiceSubtitles", "LoadStartupShaderPack", "CreateSoundEngine",
                                        "RequestSoundBank:BGM", "RequestSoundBank:SYSTEM",
                                        "RequestSoundBank:SYS_VOICE", "RequestSoundBank:SYS_VOICEen",
                                        "CreateSoundBank:BGM", "CreateSoundBank:SYSTEM", "CreateSoundBank:SYS_VOICE",
                                        "CreateSoundBank:SYS_VOICEen", "InitMoviePlayback"}));
    EXPECT_STREQ(GetHelpText("DLC_CHECK", 0), "Checking");
    EXPECT_NE(FindFlagDef("OpeningMovie"), nullptr) << "scenario tables bound";
    EXPECT_FALSE(IsFastLoad());
    EXPECT_EQ(m_platform.GetRecord().uRequestStatsCalls, 1u);

    // A second boot scene in the same run reports at once.
    pParent->Kill();
    // The parent of the first boot is gone but the finished mark is still set, so only the first
    // and last steps may appear, within 5 frames instead of 600.
    s_steps.clear();
    RunBoot(5);
    EXPECT_EQ(s_steps, (std::vector<s32>{BOOT_STEP_START, BOOT_STEP_DONE}));
}

TEST_F(BootTaskTest, PlatformThatDidNotStartLetsTheBootFinish)
{
    // Only the next start fails. No data set is written here either, so the boot also has to
    // finish with no archives to load.
    m_platform.FailNextInits(1);
    EXPECT_FALSE(InitGamePlatform());
    m_links.bCheck = false;
    RunBoot();
    EXPECT_TRUE(IsBootDone()) << "the achievement table counts as empty";
    // Statistics are asked for once on a started platform and not at all on one that failed to
    // start.
    EXPECT_EQ(m_platform.GetRecord().uRequestStatsCalls, 0u);
}

}  // namespace
