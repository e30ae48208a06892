// The running program on the demo data from its title scene on: the game's
// services composed, the demo data set written, the global objects built,
// and scripted keys to reach the title's menu and the action stage's play.
#pragma once

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "adv/adv_ui_set.h"
#include "boot_wiring.h"
#include "chara/party.h"
#include "chara/cbrainpad.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "data/flag_store.h"
#include "data/config_data.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/quest_table.h"
#include "data/save_flows.h"
#include "data/save_machine.h"
#include "front/config_ui_root.h"
#include "front/title_task.h"
#include "front/vs_menu_top.h"
#include "front/world_map_task.h"
#include "front/world_map_top.h"
#include "menu/quest_top.h"
#include "game/game_fixture.h"
#include "global_objects.h"
#include "stage/actstage.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/startup_keys.h"
#include "tools/chara_model_demo_writer.h"
#include "tools/model_effect_pack_writer.h"
#include "actor/ceffect3d.h"
#include "sound/bgm.h"
#include "system/name_hash.h"
#include "system/pad_input.h"
#include "system/scene_switcher.h"
#include "tools/demo_data_writer.h"
#include "tools/save_slot_writer.h"
#include "ui/loading_screen.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "actor/catkobj.h"
#include "effect/cbm3ctrl.h"
#include "effect/effect_layer.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_gpu_kit.h"
#include "effect/runtime/bm3_renderer.h"
#include "platform/headless/device_headless.h"
#include "tools/demo_effect_pack_writer.h"
#include <map>
#include <set>
#include <sstream>

constexpr s32 kIdleLimitFrames = 64 * 60;

class TitleFlowTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ResetBootDone();
        ClearContentItems();
        SetSceneObserver(&NoteScene);
        ASSERT_TRUE(WriteDemoDataSet(m_sRoot, 0));
        ConstructGlobalObjects();
        InitStartupTables();  // as the program's entry does after the global objects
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

    static s32 TitleStep() { return GetCurrentScene() == SCENE_TITLE ? GetTitleTaskState().iStep : -1; }

    // Accepted draws of the last presented frame that read uVertices vertices.
    int LastFrameDraws(u32 uVertices)
    {
        plat::FrameRecord frame;
        if (!Device()->GetFrame(1, &frame)) {
            return 0;
        }
        int n = 0;
        for (const plat::DrawRecord& d : frame.draws) {
            n += d.Ok() && d.uNumVertices == uVertices ? 1 : 0;
        }
        return n;
    }
    // The frame count of the motion the body row of a character plays; -1 without one.
    static s32 BodyMotionFrames(CCharacter* p)
    {
        CModelInst* pInst = p->GetModelInst(p->GetBodyRow(), -1);
        return pInst != nullptr && pInst->GetMotion(0) != nullptr ? pInst->GetMotion(0)->GetFrameCount() : -1;
    }

    // Passes until the condition holds; false after iLimit passes or when
    // the run ends first.
    template <class F>
    bool RunUntil(F done, int iLimit)
    {
        for (int i = 0; i < iLimit; ++i) {
            if (done()) {
                return true;
            }
            if (IsExitRequested()) {
                return false;
            }
            RunFramePass();
            ++m_iPasses;
        }
        return done();
    }
    // A key pressed for two passes, then released for two.
    void Tap(s32 eKey)
    {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, eKey});
        RunFramePass();
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, eKey});
        RunFramePass();
        RunFramePass();
    }
    // Boots to the press-start screen, closing the content notices with
    // decide; the number of notice boxes seen.
    int ReachPressStart()
    {
        if (!Start()) {
            return -1;
        }
        int nNotices = 0;
        s32 iPrev = -1;
        for (int i = 0; i < 4000 && TitleStep() != 18; ++i) {
            const s32 iStep = TitleStep();
            if (iStep == 13 && iPrev != 13) {
                ++nNotices;
            }
            iPrev = iStep;
            if (iStep == 13 && i % 20 == 0) {
                Tap(plat::KEY_K);
            } else {
                RunFramePass();
            }
        }
        return TitleStep() == 18 ? nNotices : -1;
    }
    // Press start, then wait for the menu.
    bool OpenMenu()
    {
        CTitleScreen& title = GetTitleScreen();
        if (!RunUntil([&] { return title.GetLogo().IsLooping(); }, 600)) {
            return false;
        }
        Tap(plat::KEY_K);
        const bool b = RunUntil([&] { return TitleStep() == 21 && title.GetMenu().IsLooping(); }, 600);
        if (!b) {
            ADD_FAILURE() << "step " << TitleStep() << " logo " << title.GetLogo().GetCurState() << " press "
                          << title.GetPressResult() << " menu " << title.GetMenu().GetCurState() << " hold "
                          << GetPadHold();
        }
        return b;
    }

    // From the press-start screen: a new game, the forced quest decided on
    // the board, the party loading screen closed with decide, up to the
    // action stage's play. "" on arrival, else what stopped it.
    std::string EnterStagePlay()
    {
        if (!OpenMenu()) {
            return "no menu";
        }
        CTitleBaseJntUi& menu = GetTitleScreen().GetMenu();
        Tap(plat::KEY_K);
        if (!RunUntil([&] { return menu.GetSubMenu().IsChoosing(); }, 300)) {
            return "no story sub-menu";
        }
        Tap(plat::KEY_K);
        if (!RunUntil([&] { return menu.GetConfirm().GetChoice().IsChoosing(); }, 300)) {
            return "no confirm";
        }
        SetRememberedSkip(1);
        // The map's and the board's tutorial pages are other tests' matter.
        MarkTutorialSeen(4);
        MarkTutorialSeen(QUEST_TUTORIAL_PAGE);
        Tap(plat::KEY_K);
        const bool bBoard = RunUntil(
            [] { return GetWorldMapTaskState().iStep == WORLD_STEP_BOARD && GetQuestInfoTop().IsOpen(); }, 3000);
        SetRememberedSkip(0);
        if (!bBoard) {
            return "no quest board";
        }
        // Decide on the forced quest: the story flow starts the stage task.
        for (int i = 0; i < 20 && GetActStage().m_pStageTask == nullptr; ++i) {
            Tap(plat::KEY_K);
        }
        if (!RunUntil([] { return GetActStage().m_pStageTask != nullptr; }, 600)) {
            return "no stage task: scene " + std::to_string(GetCurrentScene()) + " map step " +
                   std::to_string(GetWorldMapTaskState().iStep) + " board open " +
                   std::to_string(GetQuestInfoTop().IsOpen()) + " decided " +
                   std::to_string(GetQuestInfoTop().IsDecided()) + " tutorial idle " +
                   std::to_string(GetTutorialLauncher().IsIdle()) + " page " +
                   std::to_string(GetTutorialLauncher().GetPage());
        }
        // The party loading screen holds the close.
        if (!RunUntil([] { return GetStageLoadStep() == STAGE_LOAD_STEPS; }, 1800)) {
            return "load: child step " + std::to_string(GetActStage().m_nChildState) + " load step " +
                   std::to_string(GetStageLoadStep());
        }
        // Decide leaves the party loading screen and the stage plays.
        for (int i = 0; i < 20 && GetActStage().m_nChildState != STAGE_STEP_PLAY; ++i) {
            Tap(plat::KEY_K);
        }
        if (!RunUntil([] { return GetActStage().m_nChildState == STAGE_STEP_PLAY; }, 600)) {
            return "no play: child step " + std::to_string(GetActStage().m_nChildState) + " loading input " +
                   std::to_string(GetLoadingScreen().GetInputState()) + " closing " +
                   std::to_string(GetLoadingScreen().IsClosing()) + " ready " +
                   std::to_string(GetLoadingScreen().IsReady());
        }
        return "";
    }

    // From the title menu through the quest board into the action stage's play.
    bool ReachStagePlay() { return ReachPressStart() >= 0 && EnterStagePlay().empty(); }

    int m_iPasses = 0;
};

