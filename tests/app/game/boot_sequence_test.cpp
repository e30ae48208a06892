// The program boots on the demo data set: global objects, the root task, the
// boot scene with its nineteen steps and the system-file check, the logo
// sequence (the second picture cut short by a scripted decide), then the
// title, which stays on its press-start screen until the run is quit.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/boot_links.h"
#include "app/boot_wiring.h"
#include "data/boot_task.h"
#include "data/chara_keys.h"
#include "data/dlc_contents.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "effect/effect_layer.h"
#include "effect/runtime/bm3_global.h"
#include "front/logo_task.h"
#include "front/title_task.h"
#include "front/vs_menu_top.h"
#include "app/game/booted_game_fixture.h"
#include "app/global_objects.h"
#include "graphics/ctexture.h"
#include "sound/game_sound.h"
#include "sound/sound_engine.h"
#include "platform/checked/checked_device.h"
#include "system/root_task.h"
#include "system/ccatasset.h"
#include "system/main_window.h"
#include "system/pause_state.h"
#include "system/scene_switcher.h"
#include "ui/ccommonui.h"
#include "ui/common_windows.h"
#include "ui/loading_screen.h"
#include "ui/mouse_rect.h"
#include "app/demo_data_copy.h"

namespace {

void NoteBootStep(s32 iStep)
{
    progtest::Note("boot " + std::to_string(iStep));
}
void NoteObject(const char* pszEvent)
{
    progtest::Note(pszEvent);
}

// Closes the window a second after the title scene starts: how many passes
// the boot's reads take depends on how busy the machine is.
plat::HeadlessWindowSystem* s_pCloseAfterTitle = nullptr;
void NoteSceneCloseAfterTitle(s32 iScene)
{
    NoteScene(iScene);
    if (iScene == SCENE_TITLE && s_pCloseAfterTitle != nullptr) {
        s_pCloseAfterTitle->ScheduleMessage(s_pCloseAfterTitle->GetPumpCount() + 60, plat::MSG_CLOSE);
    }
}

class BootSequenceTest : public BootedGameTest {
protected:
    void SetUp() override
    {
        // Before the global objects are built, so that their construction
        // is noted too.
        SetBootStepObserver(&NoteBootStep);
        SetGlobalObjectObserver(&NoteObject);
        BootedGameTest::SetUp();
    }
    void TearDown() override
    {
        BootedGameTest::TearDown();
        SetGlobalObjectObserver(nullptr);
        SetBootStepObserver(nullptr);
    }

    // One pass; the lengths of the runs of passes in which a logo picture
    // was visible are collected.
    void Pass()
    {
        RunFramePass();
        const bool bVisible = GetLogoImageState().bVisible;
        if (bVisible && !m_bWasVisible) {
            m_pictureRuns.push_back(0);
        }
        if (bVisible) {
            ++m_pictureRuns.back();
        }
        m_bWasVisible = bVisible;
    }

    // Passes until the logo scene has started. The boot's loads run on the
    // file and job threads in real time while the passes here take virtual
    // time, so the wait is bounded by the wall clock, and each pass leaves
    // the processor for a millisecond so that a loaded machine's loading
    // threads are not starved.
    void PassUntilLogoScene()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (GetCurrentScene() != SCENE_LOGO && !IsExitRequested() && std::chrono::steady_clock::now() < end) {
            Pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }


    std::vector<int> m_pictureRuns;
    bool m_bWasVisible = false;
};

TEST_F(BootSequenceTest, BootThenLogoThenTheTitleUntilQuit)
{
    ASSERT_TRUE(Start());
    testing::internal::CaptureStderr();
    std::string sCloseText;
    bool bPressed = false;
    int iReleaseAt = -1;
    bool bAtTitle = false;
    int iQuitAt = -1;
    int iForceAt = -1;
    int iNoticeKeyUpAt = -1;
    s32 iPrevTitleStep = -1;
    int nNotices = 0;
    int iPass = 0;
    for (; iPass < 3000 && !IsExitRequested(); ++iPass) {
        Pass();
        if (GetCurrentScene() == SCENE_LOGO && sCloseText.empty() && GetHelpText("CLOSE_TEXT", 0) != nullptr) {
            sCloseText = GetHelpText("CLOSE_TEXT", 0);
            // The boot left the engine running with the four boot banks.
            ASSERT_NE(SoundGetEngine(), nullptr);
            EXPECT_NE(SoundGetEngine()->pEngine, nullptr);
            EXPECT_EQ(FindSoundBank("BGM"), 0);
            EXPECT_EQ(FindSoundBank("SYSTEM"), 1);
            EXPECT_EQ(FindSoundBank("SYS_VOICE"), 2);
            EXPECT_EQ(FindSoundBank("SYS_VOICEen"), 3);
            EXPECT_EQ(CreateSoundBank("BGM"), 0) << "created after its load";
            // The music the game plays by name is in the bank.
            for (const char* psz : {TITLE_MUSIC, "002_WorldMap", VS_MUSIC, GetQuestClearJingle(), "bgm05",
                                    "055_jingle005_LvUp_new", "056_jingle098", "057_jingle099"}) {
                EXPECT_GE(GetBankCueId("BGM", psz), 0) << psz;
            }
            // ...and so are the system sounds it plays by name.
            EXPECT_GE(GetBankCueId("SYSTEM", "KP_REPORT"), 0) << "the floor-50 report's stamps";
            // The save questions the flows ask have their words.
            for (const char* psz : {"SAVE_CONFIRM", "SAVE_CONFIRM_VS"}) {
                const char* pszText = GetHelpText(psz, 0);
                EXPECT_TRUE(pszText != nullptr && pszText[0] != '\0') << psz;
            }
            // ...and the common user interface loaded and built, the menu
            // rectangles bound.
            EXPECT_TRUE(CatIsLoaded(GetCommonUiPack()));
            EXPECT_GT(CatGetFileCount(GetCommonUiPack(), 0, nullptr), 0);
            EXPECT_EQ(GetMouseRectTable().IsReady(), 0);
            EXPECT_TRUE(GetLoadingScreen().IsBound()) << "built with the common user interface";
        }
        // Decide (the settings' default decide key) during the second picture's hold.
        if (!bPressed && m_pictureRuns.size() == 2 && GetLogoImageState().iStep == LOGO_IMAGE_STEP_HOLD) {
            m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_K});
            bPressed = true;
            iReleaseAt = iPass + 2;
        }
        if (iPass == iReleaseAt) {
            m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_K});
        }
        // The demo data's content is announced once: its notice box is
        // closed with decide.
        const s32 iTitleStep = GetCurrentScene() == SCENE_TITLE ? GetTitleTaskState().iStep : -1;
        if (iTitleStep == TITLE_STEP_NOTICE && iPrevTitleStep != TITLE_STEP_NOTICE) {
            ++nNotices;
        }
        iPrevTitleStep = iTitleStep;
        if (iTitleStep == TITLE_STEP_NOTICE && iPass % 20 == 0) {
            m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_K});
            iNoticeKeyUpAt = iPass + 2;
        }
        if (iPass == iNoticeKeyUpAt) {
            m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_K});
        }
        // The title loaded its package and waits on its press-start screen:
        // the run ends only when asked to.
        if (!bAtTitle && GetCurrentScene() == SCENE_TITLE && GetTitleScreen().GetLogo().IsLooping()) {
            bAtTitle = true;
            EXPECT_TRUE(CatIsLoaded(GetTitleScreen().GetPack()));
            iQuitAt = iPass + 120;
        }
        if (iPass == iQuitAt) {
            EXPECT_FALSE(IsExitRequested()) << "the title does not leave by itself";
            EXPECT_EQ(GetCurrentScene(), SCENE_TITLE);
            // Asked to close, the game puts its question in its own notice
            // window, not in the window system's box.
            ASSERT_TRUE(GetCommonWinC().IsBuilt());
            RequestQuit(false);
            EXPECT_TRUE(IsNoticeWindowOpen());
            EXPECT_STREQ(GetCommonWinC().GetText(), GetHelpText("CLOSE_TEXT", 0));
            EXPECT_TRUE(m_windows.GetMessageBoxes().empty());
            EXPECT_FALSE(IsQuitRequested());
            GetCommonWinC().Close();
            iForceAt = iPass + 60;
        }
        if (iPass == iForceAt) {
            EXPECT_FALSE(IsNoticeWindowOpen());
            RequestQuit(true);
        }
    }
    const std::string sErr = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bAtTitle) << sErr << " scene " << GetCurrentScene() << " pass " << iPass << " exit " << IsExitRequested() << " title step " << GetTitleTaskState().iStep;
    ASSERT_TRUE(IsExitRequested()) << "the run did not end";
    EXPECT_EQ(SoundGetEngine(), nullptr) << "the root task's end released the sound engine";
    EXPECT_EQ(FindSoundBank("BGM"), -1);

    EXPECT_EQ(progtest::LogWith("scene "), (std::vector<std::string>{"scene 1", "scene 8", "scene 2"}));
    EXPECT_EQ(nNotices, 1) << "one notice box for the one new content";
    std::vector<std::string> steps;
    for (s32 i = 0; i < BOOT_STEP_COUNT; ++i) {
        steps.push_back("boot " + std::to_string(i));
    }
    EXPECT_EQ(progtest::LogWith("boot "), steps);

    // What the boot brought.
    EXPECT_EQ(sCloseText, "Quit the game?");
    EXPECT_TRUE(std::filesystem::exists(m_sRoot + "/zavd_sys.dat")) << "the system-file check wrote one";

    // Two pictures, the second cut short in its hold.
    ASSERT_EQ(m_pictureRuns.size(), 2u);
    EXPECT_TRUE(bPressed);
    EXPECT_LT(m_pictureRuns[1], m_pictureRuns[0]);

    Stop();
    DestroyGlobalObjects();
    const std::vector<std::string> constructed = progtest::LogWith("construct ");
    const std::vector<std::string> destroyed = progtest::LogWith("destroy ");
    ASSERT_FALSE(constructed.empty());
    EXPECT_EQ(constructed.front(), "construct 1 the story-scene state (parameter block and scene object)");
    EXPECT_EQ(constructed.back(), "construct 58 game platform callback record");
    std::vector<std::string> reversed;
    for (auto it = constructed.rbegin(); it != constructed.rend(); ++it) {
        reversed.push_back("destroy" + it->substr(std::string("construct").size()));
    }
    EXPECT_EQ(destroyed, reversed) << "destruction is the reverse, arrays last to first";

    // Every step of the order has its objects, in step order (no step 32 or 43).
    std::vector<s32> stepsSeen;
    for (const std::string& sLine : constructed) {
        const s32 iStep = std::atoi(sLine.c_str() + std::string("construct ").size());
        ASSERT_TRUE(stepsSeen.empty() || iStep >= stepsSeen.back()) << sLine;
        if (stepsSeen.empty() || stepsSeen.back() != iStep) {
            stepsSeen.push_back(iStep);
        }
    }
    std::vector<s32> stepsExpected;
    for (s32 i = 1; i <= 58; ++i) {
        if (i != 32 && i != 43) {
            stepsExpected.push_back(i);
        }
    }
    EXPECT_EQ(stepsSeen, stepsExpected);
}

TEST_F(BootSequenceTest, TheLoadingScreenRunsInTheSystemTasksLastDrawPass)
{
    ASSERT_TRUE(Start());
    PassUntilLogoScene();
    ASSERT_EQ(GetCurrentScene(), SCENE_LOGO);
    StartLoadingScreen(1);
    const std::string sTip = GetLoadingScreen().GetCaption() != nullptr ? GetLoadingScreen().GetCaption() : "";
    EXPECT_EQ(sTip.rfind("Tip: ", 0), 0u) << "a tip of the demo texts: " << sTip;
    for (int iPass = 0; iPass < 20; ++iPass) {
        Pass();
    }
    EXPECT_GT(GetLoadingScreen().GetCaptionAlpha(), 0.0f) << "updated by the draw pass";
    CloseLoadingScreen();
    bool bClosed = false;
    for (int iPass = 0; iPass < 300 && !bClosed; ++iPass) {
        Pass();
        bClosed = IsLoadingScreenClosed();
    }
    EXPECT_TRUE(bClosed);
}

TEST_F(BootSequenceTest, RunEndsWithExitCodeZero)
{
    // The title waits for the player: a close scheduled once it is up ends
    // the run (and one far later, should the title never come).
    s_pCloseAfterTitle = &m_windows;
    SetSceneObserver(&NoteSceneCloseAfterTitle);
    m_windows.ScheduleMessage(20000, plat::MSG_CLOSE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMain(plat::GetProcessInstance(), nullptr, "", 0), 0);
    testing::internal::GetCapturedStderr();
    SetSceneObserver(&NoteScene);
    s_pCloseAfterTitle = nullptr;
    EXPECT_EQ(progtest::LogWith("scene "), (std::vector<std::string>{"scene 1", "scene 8", "scene 2"}));
    EXPECT_TRUE(std::filesystem::exists(m_sRoot + "/zavd_sys.dat")) << "the first start writes the system file";
}

TEST_F(BootSequenceTest, CapturedPictureIsDrawnOverTheNextScene)
{
    ASSERT_TRUE(Start());
    PassUntilLogoScene();
    ASSERT_EQ(GetCurrentScene(), SCENE_LOGO);
    ASSERT_TRUE(IsCaptureReady());
    plat::CheckedDevice* pDevice = plat::GetLastCheckedDevice();
    ASSERT_NE(pDevice, nullptr);
    TextureEntry* pEntry = GetCaptureTexture().GetEntry(0);
    ASSERT_NE(pEntry, nullptr);
    ASSERT_NE(pEntry->GetTexture(), nullptr);
    const u32 uCapture = pEntry->GetTexture()->GetSerial();

    auto CaptureDraws = [&] {
        plat::FrameRecord frame;
        if (!pDevice->GetFrame(1, &frame)) {
            return 0;
        }
        return static_cast<int>(std::count_if(frame.draws.begin(), frame.draws.end(), [&](const plat::DrawRecord& d) {
            return d.eResult == plat::RESULT_OK && d.auTextures[0] == uCapture;
        }));
    };
    Pass();
    EXPECT_EQ(CaptureDraws(), 0) << "mode 0 draws no capture";
    SetCaptureDrawMode(CAPTURE_DRAW_OVERLAY);
    Pass();
    Pass();
    EXPECT_EQ(CaptureDraws(), 1) << "the captured picture is drawn once a frame over the scene";
    SetCaptureDrawMode(CAPTURE_DRAW_NONE);
    EndRun();
}

TEST_F(BootSequenceTest, ARunEndedWhilePausedReleasesItsServicesAndTheNextRunStarts)
{
    ASSERT_TRUE(Start());
    PassUntilLogoScene();
    ASSERT_EQ(GetCurrentScene(), SCENE_LOGO);
    ASSERT_TRUE(EffectIsReady());
    ASSERT_NE(Bm3Global().pRenderer, nullptr);
    ASSERT_NE(SoundGetEngine(), nullptr);

    // The window loses the focus: the frame loop pauses, and the quit request
    // ends the run without the root task ever seeing the exit flag.
    Post(plat::MSG_KILL_FOCUS);
    Pass();
    ASSERT_TRUE(IsPaused());
    EndRun();
    ASSERT_TRUE(IsExitRequested());
    ASSERT_TRUE(GetRootTask() != nullptr && GetRootTask()->IsInUse()) << "the paused frames never ran the root task";
    Stop();
    EXPECT_FALSE(EffectIsReady()) << "the effect bank was released with the root task";
    EXPECT_EQ(Bm3Global().pRenderer, nullptr) << "no renderer left over from memory that is gone";
    EXPECT_EQ(SoundGetEngine(), nullptr);

    // The next run in the same process (with a window system of its own, as
    // a new start has) brings its effect runtime up afresh.
    DestroyGlobalObjects();
    ResetPause();
    ResetBootDone();
    ConstructGlobalObjects();
    plat::HeadlessWindowSystem nextWindows;
    plat::SetWindowSystem(&nextWindows);
    ASSERT_TRUE(Start());
    PassUntilLogoScene();
    EXPECT_EQ(GetCurrentScene(), SCENE_LOGO);
    EXPECT_TRUE(EffectIsReady());
    EXPECT_NE(Bm3Global().pRenderer, nullptr);
    EndRun();
    Stop();
    plat::SetWindowSystem(&m_windows);
}

}  // namespace
