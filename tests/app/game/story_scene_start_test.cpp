// The running program starts the story scene: a stand-in title posts the
// new-game answer and the switcher starts the story, which opens the
// loading screen and plays its opening scene on the demo data. The scene is
// read as a player reads it, with the keys the game binds to decide, cancel
// and the backlog: each frame draws the background, then the talking
// portrait, then the widgets; the backlog opens and replays a line's voice.
// The scene sets its flag and the story goes on to the world map.
#include "adv/adv_scene.h"
#include "app/boot_wiring.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "flow/story_flow.h"
#include "front/world_map_task.h"
#include "app/game/booted_game_fixture.h"
#include "app/global_objects.h"
#include "graphics/render_host.h"
#include "platform/checked/checked_device.h"
#include "platform/headless/headless_input.h"
#include "portrait/face_host.h"
#include "portrait/face_instance.h"
#include "system/cinputkeybord.h"
#include "system/pad_input.h"
#include "system/scene_switcher.h"
#include "app/demo_data_copy.h"

namespace {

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

class StorySceneStartTest : public BootedGameTest {
protected:
    void SetUp() override
    {
        BootedGameTest::SetUp();
        s_iTitleEntries = 0;
    }
};

}  // namespace

namespace {

u32 SerialOf(const plat::Texture* p) { return p != nullptr ? p->GetSerial() : 0u; }

// Whether the last presented frame drew the background picture first, then
// the portrait, then more (the widgets). The portrait's draws are one
// unbroken run made inside its draw bracket: each carries the view the
// bracket set up for the character's rectangle, and every piece the
// instance marked as drawn reached the device.
bool DrawsInSceneOrder(const CAdvScript& s)
{
    auto* pDevice = dynamic_cast<plat::CheckedDevice*>(GetRenderDevice());
    plat::FrameRecord frame;
    if (pDevice == nullptr || !pDevice->GetFrame(1, &frame)) return false;
    const TextureEntry* pBg = s.pBackgrounds[s.nCurBg].GetTextures().GetEntry(0);
    const u32 uBg = pBg != nullptr ? SerialOf(pBg->GetTexture()) : 0u;
    const CAdvCharacter& c = s.pCharacters[0];
    const FaceHostPortrait& f = c.portrait;
    if (f.pInstance == nullptr || f.pBaseTexture == nullptr) return false;
    const u32 uFace = SerialOf(f.pBaseTexture->pTexture);
    const f32 fViewScale = static_cast<f32>(c.rcDraw.w) / static_cast<f32>(FaceHostGetContext()->nScreenWidth);
    s32 iBg = -1, iFirstFace = -1, iLastFace = -1, nFace = 0, i = 0;
    for (const plat::DrawRecord& r : frame.draws) {
        if (r.Ok()) {
            if (uBg != 0 && r.auTextures[0] == uBg && iBg < 0) iBg = i;
            // The portrait's meshes go through the fixed pipeline; a later
            // shader draw may still find its texture bound.
            if (r.auTextures[0] == uFace && r.uVertexShader == 0) {
                if (iFirstFace < 0) iFirstFace = i;
                iLastFace = i;
                ++nFace;
                if (r.pStates->view.m[0][0] != fViewScale) return false;
            }
        }
        ++i;
    }
    s32 nPieces = 0;
    for (s32 k = 0; k < FACE_DRAW_IDS; ++k) nPieces += f.pInstance->pbDrawn[k] != 0;
    const bool bFaceAndHair = f.pInstance->pbDrawn[30] != 0 && f.pInstance->pbDrawn[32] != 0;
    return iBg == 0 && iFirstFace > iBg && iLastFace + 1 < i && nFace == iLastFace - iFirstFace + 1 &&
           nFace == nPieces && bFaceAndHair;
}

// What the run saw of the scene, frame by frame.
struct SceneWatch {
    bool bLoadingShown = false;  // the scene opened the loading screen
    bool bBackground = false;
    bool bLipSync = false;       // a talking portrait on stage
    bool bBacklog = false;
    bool bReplay = false;        // the backlog replayed a voice
    bool bDrawOrder = false;     // a frame drew background, portrait, then the widgets
    s32 iStaged = 0;             // passes in a row with all three up
    s32 iResult = 0;
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(StorySceneStartTest, NewGamePlaysTheOpeningSceneThenOpensTheWorldMap)
{
    ASSERT_TRUE(Start());
    SetSceneProc(SCENE_TITLE, &StandInTitle);
    SetSceneProc(SCENE_STORY, &StoryTaskProc);
    // The keys the game has bound to decide (binding 10), cancel (9) and
    // the backlog (8), read when pressed: the settings may bind others
    // once they load.
    const auto BoundKey = [](int iBinding) {
        s32 aKeys[KEY_SLOT_COUNT] = {};
        if (GetKeyBinding(iBinding, aKeys)) {
            for (s32 iKey : aKeys) {
                if (iKey > 0) return iKey;
            }
        }
        return -1;
    };

    testing::internal::CaptureStderr();
    SceneWatch w;
    s32 iHeldKey = -1;
    s32 iBacklogFrames = 0;
    s32 nUnbound = 0;
    const auto Press = [&](int iBinding) {
        const s32 iKey = BoundKey(iBinding);
        if (iKey < 0) {
            ++nUnbound;
            return;
        }
        m_input.Apply({plat::InputEventKind::KEY_DOWN, iKey});
        iHeldKey = iKey;
    };
    for (int iPass = 0; iPass < 20000 && GetWorldMapTaskState().iStep < WORLD_STEP_OPEN_WORLD && !IsExitRequested(); ++iPass) {
        RunFramePass();
        const AdvSceneData& d = GetAdvSceneData();
        const CAdvScript& s = d.cScript;
        w.bLoadingShown = w.bLoadingShown || d.cParam.bLoadingShown != 0;
        w.bBackground = w.bBackground || s.nCurBg >= 0;
        w.bLipSync = w.bLipSync || s.nLipChars > 0;
        w.iResult = d.cParam.nResult != 0 ? d.cParam.nResult : w.iResult;
        if (iHeldKey >= 0) {
            m_input.Apply({plat::InputEventKind::KEY_UP, iHeldKey});
            iHeldKey = -1;
            continue;
        }
        if (GetAdvScript() == nullptr) continue;
        const bool bStaged = s.nCurBg >= 0 && s.nCharacters > 0 && s.pCharacters[0].bShown != 0 && s.bLineOpen != 0;
        w.iStaged = bStaged ? w.iStaged + 1 : 0;
        if (w.iStaged >= 3 && !w.bDrawOrder) w.bDrawOrder = DrawsInSceneOrder(s);
        const char* pszText = const_cast<CAdvScript&>(s).cUi.GetMessageText();
        if (s.bLineOpen != 0 && pszText != nullptr && (w.lines.empty() || w.lines.back() != pszText)) {
            w.lines.push_back(pszText);
        }
        if (s.nState == ADV_STATE_BACKLOG) {
            w.bBacklog = true;
            const CAdvBackLogUi* pLog = s.pBackLog;
            w.bReplay = w.bReplay || (pLog != nullptr && pLog->GetReplayHandle() >= 0);
            ++iBacklogFrames;
            if (iBacklogFrames == 40) Press(10);   // decide: replay the selected line's voice
            if (iBacklogFrames == 120) Press(9);   // cancel: close
            continue;
        }
        if ((s.nState == ADV_STATE_START || s.nState == ADV_STATE_RUN) && s.bLineOpen != 0) {
            if (!w.bBacklog && GetBacklogCount() >= 2) {
                // The backlog opens once the line's voice has finished.
                if (s.bVoiceBusy == 0) Press(8);
            } else if (iPass % 8 == 0) {
                Press(10);
            }
        }
    }
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nUnbound, 0) << "a key the scene needs is bound to nothing";
    EXPECT_EQ(s_iTitleEntries, 1) << sErr;
    EXPECT_EQ(progtest::LogWith("scene "), (std::vector<std::string>{"scene 1", "scene 8", "scene 2", "scene 5"}));
    EXPECT_TRUE(w.bLoadingShown);
    EXPECT_TRUE(w.bBackground);
    EXPECT_TRUE(w.bLipSync);
    EXPECT_TRUE(w.bBacklog);
    EXPECT_TRUE(w.bReplay);
    EXPECT_TRUE(w.bDrawOrder);
    // The opening label's lines, then its epilogue's after the jump.
    EXPECT_EQ(w.lines, (std::vector<std::string>{"Welcome to the village, traveller.", "Wait, I know your face. Have we met?",
                                                 "That house by the road is mine.",
                                                 "Follow the road over the \acffd700ffgreen hills\ar to reach the town.",
                                                 "The neighbours have come to see who you are.",
                                                 "The afternoon goes by in talk.",
                                                 "Evening already. Do you hear the bells?",
                                                 "Thunder! A storm is coming in from the hills.", "Come inside before the rain starts.",
                                                 "One more thing. The quest board is in the town.",
                                                 "Mia! There you are. And this must be our traveller.",
                                                 "My sister Lina. She runs the stall at the festival.",
                                                 "The harvest festival is tonight. You will come, won't you?",
                                                 "Good. Then we will see you in the square."}));
    EXPECT_EQ(GetFlagValue("Met"), 1);
    EXPECT_EQ(w.iResult, 5);
    // After the scene the story goes on to the world map.
    EXPECT_GE(GetWorldMapTaskState().iStep, 5) << sErr;
    EXPECT_EQ(sErr.find("has no owner"), std::string::npos) << sErr;
}
