// The running program starts the story flow for scene 5: a stand-in title
// posts the new-game answer, the switcher starts the story, and the story,
// whose children are not built yet, ends back at the title.
#include "boot_wiring.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "data/story_flow.h"
#include "game/game_fixture.h"
#include "global_objects.h"
#include "system/scene_switcher.h"
#include "tools/demo_data_writer.h"

namespace {

void NoteScene(s32 iScene)
{
    progtest::Note("scene " + std::to_string(iScene));
}

s32 s_iTitleEntries = 0;

// Posts the story with a new game, variant 0, on its first entry; stays on
// the next one.
int StandInTitle(CTask* pTask)
{
    if (pTask->GetStep() != 0) {
        return 0;
    }
    pTask->SetStep(1);
    if (s_iTitleEntries++ == 0) {
        SetSceneParam(STORY_MODE_NEW, 0);
        SetSceneParam(0, 1);
        pTask->SetParentResult(SCENE_STORY);
        pTask->Kill();
        return 1;
    }
    return 0;
}

class StorySceneStartTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ResetBootDone();
        ClearContentItems();
        s_iTitleEntries = 0;
        SetSceneObserver(&NoteScene);
        ASSERT_TRUE(WriteDemoDataSet(m_sRoot, 0));
        ConstructGlobalObjects();
    }
    void TearDown() override
    {
        for (int i = 0; i < 4 && m_bStarted && !IsExitRequested(); ++i) {
            SetQuitRequest();
            RunFramePass();
        }
        if (m_bStarted) {
            RunFramePass();
        }
        Stop();
        DestroyGlobalObjects();
        SetSceneObserver(nullptr);
        UnwireBoot();
        ResetBootDone();
        GameTest::TearDown();
    }
    void Compose() override
    {
        GameServiceOverrides o;
        o.pDeviceClientHooks = &m_clients;
        ComposeGame(&o);
        m_pGameSave = &GetGameSaveHost();
    }
};

}  // namespace

TEST_F(StorySceneStartTest, TitleAnswerStartsTheStoryWhichReturnsToTheTitle)
{
    ASSERT_TRUE(Start());
    // What the root maps once the title exists.
    SetSceneProc(SCENE_TITLE, &StandInTitle);
    SetSceneProc(SCENE_STORY, &StoryTaskProc);
    testing::internal::CaptureStderr();
    for (int iPass = 0; iPass < 3000 && s_iTitleEntries < 2 && !IsExitRequested(); ++iPass) {
        RunFramePass();
    }
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_iTitleEntries, 2);
    EXPECT_EQ(progtest::LogWith("scene "),
              (std::vector<std::string>{"scene 1", "scene 8", "scene 2", "scene 5", "scene 2"}));
    EXPECT_NE(sErr.find("story flow: "), std::string::npos) << sErr;
    EXPECT_NE(sErr.find("is not built; back to the title"), std::string::npos) << sErr;
}
