// The running program on the demo data from its title scene on: the game's
// services composed, the demo data set written, the global objects built,
// and scripted keys to reach the title's menu and the action stage's play.
#pragma once

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "adv/adv_ui_set.h"
#include "app/boot_wiring.h"
#include "chara/party.h"
#include "chara/cbrainpad.h"
#include "data/boot_task.h"
#include "data/dlc_contents.h"
#include "data/flag_store.h"
#include "data/config_data.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/quest_table.h"
#include "data/sys_autosave.h"
#include "data/save_machine.h"
#include "front/config_ui_root.h"
#include "front/title_task.h"
#include "front/vs_menu_top.h"
#include "front/world_map_task.h"
#include "front/world_map_top.h"
#include "menu/quest_top.h"
#include "app/game/booted_game_fixture.h"
#include "app/global_objects.h"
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
#include "app/demo_data_copy.h"
#include "tools/save_slot_writer.h"
#include "ui/loading_screen.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "actor/catkobj.h"
#include "actor/catkctrl.h"
#include "chara/cstoryplayable.h"
#include "effect/cbm3ctrl.h"
#include "effect/effect_layer.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_gpu_kit.h"
#include "effect/runtime/bm3_renderer.h"
#include "platform/checked/checked_device.h"
#include "tools/demo_effect_pack_writer.h"
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

constexpr s32 kIdleLimitFrames = 64 * 60;

class TitleFlowTest : public BootedGameTest {
protected:
    void SetUp() override
    {
        BootedGameTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        InitStartupTables();  // as the program's entry does after the global objects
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
        for (int i = 0; i < 4000 && TitleStep() != TITLE_STEP_PRESS_START; ++i) {
            const s32 iStep = TitleStep();
            if (iStep == TITLE_STEP_NOTICE && iPrev != TITLE_STEP_NOTICE) {
                ++nNotices;
            }
            iPrev = iStep;
            if (iStep == TITLE_STEP_NOTICE && i % 20 == 0) {
                Tap(plat::KEY_K);
            } else {
                RunFramePass();
            }
        }
        return TitleStep() == TITLE_STEP_PRESS_START ? nNotices : -1;
    }
    // Press start, then wait for the menu.
    bool OpenMenu()
    {
        CTitleScreen& title = GetTitleScreen();
        if (!RunUntil([&] { return title.GetLogo().IsLooping(); }, 600)) {
            return false;
        }
        Tap(plat::KEY_K);
        const bool b = RunUntil([&] { return TitleStep() == TITLE_STEP_MENU && title.GetMenu().IsLooping(); }, 600);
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

// The booted game in the action stage's play, driven as a player fights:
// the movement keys toward an enemy, the lock-on button to turn to it and
// the first attack button to strike.
class StageFightTest : public TitleFlowTest {
protected:
    // The first key bound to the button of an assignment; -1 when none is.
    static s32 AssignedKey(s32 iAssign)
    {
        s32 aKeys[KEY_SLOT_COUNT] = {};
        const u32 uBit = static_cast<u32>(GetButtonAssign(iAssign));
        for (int b = 0; b < 12; ++b) {
            if (uBit == (1u << b) && GetKeyBinding(b, aKeys)) {
                return aKeys[0];
            }
        }
        return -1;
    }
    // The first attack button (assignment 3) and the lock-on button (4).
    static s32 AttackKey() { return AssignedKey(3); }
    static s32 LockOnKey() { return AssignedKey(4); }
    // A short press of the lock-on key, as a player turns to the enemy in
    // view: released before the hold that recentres the camera instead.
    void PressLockOn()
    {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, LockOnKey()});
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, LockOnKey()});
        RunFramePass();
    }
    // One press of the attack key, held for a single pass.
    void PressAttack()
    {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, AttackKey()});
        RunFramePass();
        m_input.Apply({plat::InputEventKind::KEY_UP, AttackKey()});
        RunFramePass();
    }
    // The demo field's upper floor (z below -300, 100 up) is reached only
    // by the ramp in the middle (x between -100 and 100); beside the ramp
    // the ground drops away. The point to head for from p on the way to e:
    // e itself on the same level, else the ramp's end on p's level, or
    // along the ramp toward e's level.
    static Vector4 RouteTo(const Vector4& p, const Vector4& e)
    {
        const auto level = [](const Vector4& v) { return v.z < -300.0f ? 2 : (v.z > -100.0f ? 0 : 1); };
        const s32 a = level(p);
        const s32 b = level(e);
        if (a == b) {
            return e;
        }
        Vector4 w = e;
        w.x = 0.0f;
        if (a == 1) {
            w.z = b == 2 ? -320.0f : -80.0f;
        } else {
            w.z = a == 0 ? -120.0f : -280.0f;
        }
        return w;
    }
    // Movement key set i (0..7) moves at the camera's heading turned by
    // i * 45 degrees; -1 holds none.
    void HoldKeySet(s32 i)
    {
        static constexpr s32 kKeys[8][2] = {{plat::KEY_W, -1},         {plat::KEY_W, plat::KEY_A},
                                            {plat::KEY_A, -1},         {plat::KEY_S, plat::KEY_A},
                                            {plat::KEY_S, -1},         {plat::KEY_S, plat::KEY_D},
                                            {plat::KEY_D, -1},         {plat::KEY_W, plat::KEY_D}};
        if (i == m_iHeldSet) {
            return;
        }
        for (s32 k : {plat::KEY_W, plat::KEY_A, plat::KEY_S, plat::KEY_D}) {
            m_input.Apply({plat::InputEventKind::KEY_UP, k});
        }
        for (s32 k : (i >= 0 ? kKeys[i] : kKeys[0])) {
            if (i >= 0 && k >= 0) {
                m_input.Apply({plat::InputEventKind::KEY_DOWN, k});
            }
        }
        m_iHeldSet = i;
    }
    // The key set nearest the way from p to e, read against the active
    // camera's heading (as the stick is); -1 without a camera.
    s32 KeySetToward(const Vector4& p, const Vector4& e)
    {
        s32 iMode = 0;
        const CCamera* pCamera = GetActStage().m_cCameraMgr.GetCamera(&iMode);
        if (pCamera == nullptr) {
            return -1;
        }
        Vector4 eye;
        Vector4 target;
        pCamera->GetPosition(&eye);
        pCamera->GetTarget(&target);
        const f32 fHeading = std::atan2(target.x - eye.x, target.z - eye.z);
        const f32 fTurn = std::atan2(e.x - p.x, e.z - p.z) - fHeading;
        const f32 kStep = 3.14159265f / 4.0f;
        const s32 i = static_cast<s32>(std::lround(fTurn / kStep)) % 8;
        return i < 0 ? i + 8 : i;
    }
    // Holds the movement keys nearest the way to the enemy until it is
    // within reach, then lets go and turns to it with the lock-on button;
    // false when it stays out of reach.
    bool WalkTo(CStoryPlayable* pPlayer, CCharacter* pEnemy)
    {
        const bool b = RunUntil(
            [&] {
                WatchEnemies();
                if (pEnemy->IsDead() || Distance(pPlayer, pEnemy) < 140.0f) {
                    return true;
                }
                const s32 i = KeySetToward(*pPlayer->GetPosition(), RouteTo(*pPlayer->GetPosition(),
                                                                            *pEnemy->GetPosition()));
                if (i < 0) {
                    return false;
                }
                HoldKeySet(i);
                return false;
            },
            900);
        HoldKeySet(-1);
        RunFramePass();
        PressLockOn();
        return b;
    }
    // How far (radians, 0..pi) the cast's facing is off the way to another.
    static f32 FacingError(CCast* pFrom, CCast* pTo)
    {
        const Vector4& p = *pFrom->GetPosition();
        const Vector4& q = *pTo->GetPosition();
        f32 d = pFrom->GetRotation()->y - std::atan2(q.x - p.x, q.z - p.z);
        d = std::fmod(d, 2.0f * 3.14159265f);
        d = d < 0.0f ? d + 2.0f * 3.14159265f : d;
        return d > 3.14159265f ? 2.0f * 3.14159265f - d : d;
    }
    s32 m_iHeldSet = -1;
    // The nearest living enemy to the leader; null when none stands.
    CCharacter* NearestEnemy(CCharacter* pLeader)
    {
        CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
        CCharacter* pBest = nullptr;
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && !p->IsDead() && p->GetHp() > 0.0f &&
                (pBest == nullptr || Distance(pLeader, p) < Distance(pLeader, pBest))) {
                pBest = p;
            }
        }
        return pBest;
    }
    // Notes the enemies that have died since the last look: those brought
    // down by a hit are the party's defeats; one that dropped off the field
    // (put back with no hit points) is not.
    void WatchEnemies()
    {
        CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && p->IsDead() && m_fell.count(p) == 0) {
                m_fell[p] = p->Core().bFellOut != 0;
            }
        }
    }
    s32 CountDefeated() const
    {
        s32 n = 0;
        for (const auto& [p, bFell] : m_fell) {
            n += bFell ? 0 : 1;
        }
        return n;
    }
    std::map<CCharacter*, bool> m_fell;  // every dead enemy seen: true when it fell off
    // Walks to and strikes the nearest enemy until the stage leaves its
    // play (the mission is cleared or lost); false when the bound runs out.
    // A costume broken by the blows the leader takes plays its scene and
    // comes back to play: the fight goes on through it.
    bool FightUntilPlayEnds(CStoryPlayable* pPlayer, int iSwings)
    {
        CActStage& s = GetActStage();
        const auto note = [&] {
            WatchEnemies();
            return s.m_nMode != STAGE_MODE_PLAY && s.m_nMode != STAGE_MODE_SCENE_B;
        };
        // A fight takes some hundreds of passes; a leader that can no longer
        // reach anyone must not walk on for hours.
        const int iEnd = m_iPasses + kFightPasses;
        for (int i = 0; i < iSwings && !note() && m_iPasses < iEnd; ++i) {
            CCharacter* pEnemy = NearestEnemy(pPlayer);
            if (pEnemy == nullptr && s.m_cEnemyMgr.CountLiving() == 0) {
                // Between two waves, or the fight is won: the clear's jingle
                // ends the play, the next wave comes, on the passes (30 s
                // of them at most).
                RunUntil([&] { return note() || s.m_cEnemyMgr.CountLiving() > 0; }, 30 * 60);
                continue;
            }
            if (pEnemy == nullptr) {
                RunUntil(note, 10);
                continue;
            }
            WalkTo(pPlayer, pEnemy);
            PressAttack();
            RunUntil(note, 6);
        }
        return note();
    }
    static constexpr int kFightPasses = 6000;
    // Where the living enemies stand from the leader, and how they fare.
    std::string DescribeEnemies(CCharacter* pLeader)
    {
        std::string s;
        CEnemyMgr& enemies = GetActStage().m_cEnemyMgr;
        for (s32 k = 0; k < ENEMY_SLOTS; ++k) {
            CCharacter* p = enemies.GetSlot(k)->GetCharacter();
            if (p != nullptr && !p->IsDead()) {
                const Vector4& e = *p->GetPosition();
                s += "[slot " + std::to_string(k) + " HP " + std::to_string(p->GetHp()) + " at " +
                     std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.z) + " distance " +
                     std::to_string(Distance(pLeader, p)) + "]";
            }
        }
        const Vector4& l = *pLeader->GetPosition();
        return s + " leader at " + std::to_string(l.x) + "," + std::to_string(l.y) + "," + std::to_string(l.z);
    }
    static f32 Distance(CCast* a, CCast* b)
    {
        const Vector4& p = *a->GetPosition();
        const Vector4& q = *b->GetPosition();
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z));
    }
};
