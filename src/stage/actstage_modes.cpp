// The stage modes: SetStageMode and the table of {hook, update} pairs. Each
// mode is a switch over m_nModeStep; a step that ends in "then" falls
// through to the next one within the same call.
#include "stage/actstage.h"

#include <cmath>

#include "data/game_state.h"
#include "stage/actstage_world.h"
#include "system/ctask.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "system/pad_input.h"

namespace {

// These are masks for the word Trigger returns, so several can be tested in one go, as ViewHook
// does with decide and cancel.
constexpr u32 kPadUp = 0x4;
constexpr u32 kPadRight = 0x8;
constexpr u32 kPadLeft = 0x20;
constexpr u32 kPadPause = 0x2;
constexpr u32 kPadCancel = 0x200;
constexpr u32 kPadDecide = 0x400;
// The tutorial pages the stage treats apart: the leader swap, which has
// nothing to teach a party of one, and the pair attack, after which every
// gauge is filled to try it.
constexpr s32 kLeaderSwapPage = 13;
constexpr s32 kPairAttackPage = 15;

CActStage& S() { return GetActStage(); }
CActStageWorld& W() { return StageWorld(); }
bool IsVs() { return GetStageGameKind() == STAGE_GAME_VS; }
bool ActstageModesFrozen() { return TestStageFlag(STAGE_FLAG_FROZEN); }
u32 Trigger() { return static_cast<u32>(W().Ask(STAGE_ASK_PAD_TRIGGER)); }
bool EventBit(s32 iBit) { return W().Ask(STAGE_ASK_EVENT_STATE, iBit) != 0; }
// Story quests 0 and 1 both count as first. They get an opening line and spoken tutorial pages,
// and a defeat in them restarts the stage without asking.
bool FirstStoryQuest()
{
    if (GetStageGameKind() != STAGE_GAME_STORY) {
        return false;
    }
    const s32 n = W().Ask(STAGE_ASK_STORY_QUEST_NO);
    return n == 0 || n == 1;
}
// Idle alone does not tell which way the last fade went; the alpha test makes sure the screen is
// really covered.
bool StageFadeCovered() { return GetStageFade().IsIdle() && GetStageFade().GetAlpha() >= 1.0f; }
// May return null, which InstallStageDraws and RemoveStageDraws accept.
CTask* ChildTask() { return S().m_pStageTask != nullptr ? S().m_pStageTask->GetFirstChild() : nullptr; }

// ---- mode 0: intro ---------------------------------------------------------
void IntroUpdate()
{
    // The steps run from set-up through fade, first line and camera motion to the start effect,
    // then into play. The world is updated after the switch in every step, including the frame in
    // which the mode has already become play.
    CActStage& s = S();
    CActStageWorld& w = W();
    switch (s.m_nModeStep) {
    case STAGE_INTRO_SETUP:
        w.Do(STAGE_DO_PAD_BRAIN_MODE, 7);
        w.Do(STAGE_DO_EVENT_CLEAR_STATE, 0);
        ResetStageChatter();
        UnlockPartyPairAchievement();
        w.Do(STAGE_DO_MUSIC_FOLLOW, 1);
        w.Do(STAGE_DO_ACTION_VOICE_RESET);
        w.Do(STAGE_DO_CAMERA_START_MOTION);
        SetFieldVisible(true);
        s.m_nModeStep = STAGE_INTRO_FADE_IN;
        break;
    case STAGE_INTRO_FADE_IN:
        // A first entry, or a restart from the pause menu, which sets the flag to 1 again, opens
        // from black. After a continue the flag is 0: the stage comes back from the white of
        // ContinueHook, and the global fade has to be lifted too.
        if (s.m_bFirstEntry != 0) {
            StartStageFade(STAGE_FADE_IN_BLACK, 15.0f);
        } else {
            StartStageFade(STAGE_FADE_IN_WHITE, 15.0f);
            w.Do(STAGE_DO_GLOBAL_FADE_IN, 1, 0, 15.0f);
        }
        s.m_nModeStep = STAGE_INTRO_FIRST_LINE;
        break;
    case STAGE_INTRO_FIRST_LINE:
        // Versus play has no leader line; its chatter is switched on instead, with a full timer.
        // StepStageChatter stays silent until bOn is set here.
        if (IsVs()) {
            s.m_chatter.bOn = 1;
            s.m_chatter.fTimer = STAGE_CHATTER_TIME;
        } else {
            w.Do(STAGE_DO_LEADER_LINE, w.Ask(STAGE_ASK_TOWER_LAST_QUEST) != 0 ? 20 : 19, 100);
        }
        s.m_nModeStep = STAGE_INTRO_CAMERA;
        break;
    case STAGE_INTRO_CAMERA:
        // A skip goes through a short black fade, so the jump from the moving camera to the play
        // camera is hidden. A motion that ends by itself goes straight to the start step.
        if ((Trigger() & kPadDecide) != 0) {
            StartStageFade(STAGE_FADE_OUT_BLACK, 5.0f);
            s.m_nModeStep = STAGE_INTRO_SKIPPED;
        } else if (w.Ask(STAGE_ASK_CAMERA_MOTION_DONE) != 0) {
            s.m_nModeStep = STAGE_INTRO_START;
        }
        break;
    case STAGE_INTRO_SKIPPED:
        if (StageFadeCovered()) {
            StartStageFade(STAGE_FADE_IN_BLACK, 5.0f);
            s.m_nModeStep = STAGE_INTRO_START;
        }
        break;
    case STAGE_INTRO_START:
        s.m_cCameraMgr.ChooseMode(false);
        s.m_cCameraMgr.RestartCamera();
        w.Do(STAGE_DO_LEADER_BACK_CAMERA);
        // The effect's handle is parked in the mode counter for the wait steps below. SetStageMode
        // zeroes the counters, so it is good only within this mode.
        s.m_anModeCounter[0] = static_cast<u32>(w.Ask(STAGE_ASK_EFFECT_PLAY, 72));
        if (!IsVs()) {
            w.Do(STAGE_DO_SYSTEM_JINGLE, 0);
        }
        if (GetStageGameKind() == STAGE_GAME_STORY) {
            s.m_nModeStep = STAGE_INTRO_WAIT_STORY;
            if (FirstStoryQuest()) {
                // Only remembered here; PlayUpdate speaks it once the start jingle is over.
                s.m_iOpeningLine = w.Ask(STAGE_ASK_STORY_QUEST_NO);
            }
        } else {
            s.m_nModeStep = IsVs() ? STAGE_INTRO_WAIT_VS : STAGE_INTRO_WAIT_TOWER;
        }
        w.Do(STAGE_DO_UI_ENTER_PLAY);
        break;
    // The three waits behave alike: play begins when the start effect has died. Outside versus
    // play the mission is shown first.
    case STAGE_INTRO_WAIT_STORY:
    case STAGE_INTRO_WAIT_VS:
    case STAGE_INTRO_WAIT_TOWER:
        if (w.Ask(STAGE_ASK_EFFECT_ALIVE, static_cast<s32>(s.m_anModeCounter[0])) == 0) {
            if (!IsVs()) {
                w.Do(STAGE_DO_UI_MISSION);
            }
            s.m_nModeStep = STAGE_INTRO_TO_PLAY;
        }
        break;
    case STAGE_INTRO_TO_PLAY:
        w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 1);
        w.Do(STAGE_DO_PAD_BRAIN_MODE, 0);
        w.Do(STAGE_DO_EVENT_SET_STATE, 0);
        // The pad and the event state are released before the mode changes, so the first play
        // frame already takes input.
        SetStageMode(STAGE_MODE_PLAY);
        break;
    default:
        break;
    }
    StageWorldUpdate();
}

// ---- mode 1: play ----------------------------------------------------------
void PlayUpdate()
{
    // The world moves first, so the checks below judge this frame's result. Their order is their
    // priority: tutorial page, boss scene, defeat, costume break, change of leader or form,
    // victory. A branch that is passed over can be taken in a later frame if its condition still
    // holds.
    CActStage& s = S();
    CActStageWorld& w = W();
    StageWorldUpdate();
    if (EventBit(13)) {
        w.Do(STAGE_DO_MUSIC_FOLLOW, 0);
    }
    w.Do(STAGE_DO_MUSIC_STEP);
    const bool bFrozen = ActstageModesFrozen();
    // m_bFrozenAtStart keeps the frozen state of the last play update, and the draws are installed
    // again on the step from frozen to running.
    if (s.m_bFrozenAtStart != 0 && !bFrozen) {
        InstallStageDraws(ChildTask());
    }
    s.m_bFrozenAtStart = bFrozen ? 1 : 0;
    // Nothing may be decided during a pause; the pause menu itself is served by StageModePlayHook.
    if (bFrozen) {
        return;
    }
    const bool bJingle = w.Ask(STAGE_ASK_JINGLE_PLAYING) != 0;
    // Waits for the jingle, and the reset to -1 makes the line heard once.
    if (!bJingle && s.m_iOpeningLine >= 0) {
        w.Do(STAGE_DO_OPENING_LINE, s.m_iOpeningLine);
        s.m_iOpeningLine = -1;
    }
    if (EventBit(1)) {
        // A negative page means there is none to show. The page number travels as the iNext
        // argument, which SetStageMode stores in the first mode counter.
        const s32 iPage = w.Ask(STAGE_ASK_ROLE_SLOT_PAGE);
        if (iPage >= 0) {
            SetStageMode(STAGE_MODE_TUTORIAL, nullptr, iPage);
            return;
        }
    }
    // A jingle still playing holds back both outcomes. Versus play is won by the party counter,
    // the other kinds by event state 13.
    const bool bLost = !bJingle && (w.Ask(STAGE_ASK_PARTY_DOWN) != 0 || EventBit(14));
    const bool bWon = !bJingle && (IsVs() ? w.Ask(STAGE_ASK_PARTY_COUNTER) > 0 : EventBit(13));
    // The boss scene is asked about only when the fight is decided, with 1 for a victory and 2 for
    // a defeat. An answer of 0 or more sends either outcome through the boss ending, ahead of the
    // plain ones.
    if ((bLost || bWon) && w.Ask(STAGE_ASK_BOSS_SCENE, bWon ? 1 : 2) >= 0) {
        w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 0);
        SetStageMode(STAGE_MODE_FIGHT_END, nullptr, STAGE_FIGHT_END_BOSS);
        return;
    }
    if (bLost) {
        w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 0);
        SetStageMode(STAGE_MODE_FIGHT_END, nullptr, STAGE_FIGHT_END_LOST);
        return;
    }
    CCharacter* pChara = w.GetLeader();
    // The leader is asked first and the first enemy only if the leader has no scene. pChara ends
    // up as the one the answer belongs to: if the leader gives -1 and the enemy 1, the enemy gets
    // demo_cosbreak01.
    s32 iBreak = pChara != nullptr ? w.Ask(STAGE_ASK_BREAK_SCENE, 0, pChara) : -1;
    if (iBreak != 0 && iBreak != 1) {
        pChara = w.GetFirstEnemy();
        iBreak = pChara != nullptr ? w.Ask(STAGE_ASK_BREAK_SCENE, 0, pChara) : -1;
    }
    // A dying character gets no break scene, and the checks below go on instead.
    if (pChara != nullptr && (iBreak == 0 || iBreak == 1) && w.Ask(STAGE_ASK_CHARA_DYING, 0, pChara) == 0) {
        SetStageMode(STAGE_MODE_SCENE_B, pChara, STAGE_MODE_PLAY, -1,
                     CalcNameHash(iBreak == 0 ? "demo_cosbreak00" : "demo_cosbreak01"));
        w.Do(STAGE_DO_BREAK_SCENE_TAKEN, 0, 0, 0.0f, pChara);
        w.Do(STAGE_DO_AMBIENT_VOICE, 0);
        w.Do(STAGE_DO_ACHIEVEMENT, 18);
        if (IsVs()) {
            w.Do(STAGE_DO_VOICE_GROUP, 2);
        }
        return;
    }
    // The value goes to ChangeUpdate as its kind, where 1 is the leader swap and other values the
    // transformation. A change comes before a victory; the victory is judged again once play
    // resumes.
    const s32 iChange = w.Ask(STAGE_ASK_PARTY_CHANGE);
    if (iChange != -1) {
        SetStageMode(STAGE_MODE_CHANGE, nullptr, iChange);
    } else if (bWon) {
        // On as on every other way out of play: left off, the result and the
        // world map's menus would take no click, right click or wheel.
        w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 0);
        SetStageMode(STAGE_MODE_FIGHT_END, nullptr, STAGE_FIGHT_END_WON);
        // Stops the enemies while FightEndUpdate, which still updates the world, waits for its
        // timer.
        w.Do(STAGE_DO_ENEMY_STOP_BRAINS);
    }
}

void OpenPauseEffects()
{
    // Runs after the menu was opened. What is set here is undone by result 1 in StageModePlayHook,
    // so a new step in one place needs its counterpart in the other.
    CActStage& s = S();
    CActStageWorld& w = W();
    w.Do(STAGE_DO_PAUSE_SOUNDS);
    w.Do(STAGE_DO_UI_PAUSE_SE);
    if (IsVs()) {
        w.Do(STAGE_DO_VOICE_SEQ_PAUSE);
    }
    w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 0);
    w.Do(STAGE_DO_MOUSE_DECIDE_OFF, 1);
    w.Do(STAGE_DO_PARTY_WRITE_BACK);
    SetStageFlag(STAGE_FLAG_FROZEN);
    // Must be read before the next line sets mode 7; otherwise the resume would restore 7 instead
    // of the mode used in play.
    s.m_iSavedPadMode = w.Ask(STAGE_ASK_PAD_BRAIN_MODE);
    w.Do(STAGE_DO_PAD_BRAIN_MODE, 7);
    s.m_cCameraMgr.EnterPauseView();
    s.m_chatter.bSuspended = 1;
}

}  // namespace

// Works in two halves, chosen by the frozen flag. While frozen it waits for the pause menu to
// close and acts on its result; otherwise it looks for a button that opens a menu. It does nothing
// unless the child state is STAGE_STEP_PLAY.
void StageModePlayHook()
{
    CActStage& s = S();
    CActStageWorld& w = W();
    if (s.m_nChildState != STAGE_STEP_PLAY) {
        return;
    }
    s.m_bPlayHookRunning = 1;
    if (ActstageModesFrozen()) {
        // The result is read only after the menu has closed.
        if (w.Ask(STAGE_ASK_PAUSE_CLOSED) == 0) {
            return;
        }
        switch (w.Ask(STAGE_ASK_PAUSE_RESULT)) {
        case 1:
            w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 1);
            w.Do(STAGE_DO_RESUME_SOUNDS);
            if (IsVs()) {
                w.Do(STAGE_DO_VOICE_SEQ_RESUME);
            }
            ClearStageFlag(STAGE_FLAG_FROZEN);
            w.Do(STAGE_DO_PAD_BRAIN_MODE, s.m_iSavedPadMode);
            w.Do(STAGE_DO_PARTY_CHEATS);
            w.Do(STAGE_DO_UI_CLOSE_PAUSE);
            s.m_chatter.bSuspended = 0;
            break;
        // The viewer keeps the frozen flag, so that leaving it through ViewHook lands in a paused
        // stage again. STAGE_FLAG_WAIT is added for the time of the view.
        case 2:
            w.Do(STAGE_DO_UI_ENTER_VIEWER);
            SetStageMode(STAGE_MODE_VIEW);
            SetStageFlag(STAGE_FLAG_WAIT);
            break;
        case 4:
            w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 0);
            // Makes IntroUpdate open from black, as on a first entry, instead of from the white
            // used after a continue.
            s.m_bFirstEntry = 1;
            StartStageFade(STAGE_FADE_OUT_BLACK, 15.0f);
            s.m_nChildState = STAGE_STEP_RESET;
            break;
        case 5:
            w.Do(STAGE_DO_MOUSE_BUTTONS_OFF, 0);
            w.Do(STAGE_DO_RESUME_SOUNDS);
            // The result is fixed before the mode changes; LeaveHook only fades out and finishes,
            // and does not set one. The frozen flag stays until its last step.
            g_nStageResult = w.Ask(STAGE_ASK_IRREGULAR_UNSEEN) != 0 ? STAGE_RESULT_FAILED : STAGE_RESULT_RETIRE;
            SetStageMode(STAGE_MODE_LEAVE);
            break;
        default:
            break;
        }
        // Of the results above just 1 clears the flag, so the play camera and the stick come back
        // on a resume and not on the ways out.
        if (!ActstageModesFrozen()) {
            s.m_cCameraMgr.ChooseMode(false);
            w.Do(STAGE_DO_MENU_STICK_LOCK, 0);
        }
        return;
    }
    const u32 uTrig = Trigger();
    bool bOpened = false;
    // The answer stored by CanOpenStagePause counts like a press of the pause button and is used
    // up here, so it opens the menu once.
    if (s.m_bPauseAnswer != 0 || (uTrig & kPadPause) != 0) {
        s.m_bPauseAnswer = 0;
        w.Do(STAGE_DO_UI_OPEN_PAUSE);
        bOpened = true;
    } else if ((uTrig & kPadRight) != 0) {
        w.Do(STAGE_DO_UI_OPEN_SETUP_CHILD, 1);
        bOpened = true;
    } else if ((uTrig & kPadLeft) != 0) {
        w.Do(STAGE_DO_UI_OPEN_SETUP_CHILD, 0);
        bOpened = true;
    }
    // The freeze comes after the menu is open. Up shows the mission only if nothing was opened:
    // pressed together with right, the set-up screen wins.
    if (bOpened) {
        OpenPauseEffects();
    } else if ((uTrig & kPadUp) != 0) {
        w.Do(STAGE_DO_UI_MISSION);
    }
}

namespace {

// ---- mode 2: transformation or leader swap ---------------------------------
bool Passed(f32 fPrev, f32 fNow, f32 fMark) { return fPrev <= fMark && fNow > fMark; }

void ChangeUpdate()
{
    // Both kinds share the steps and differ in lines, times and the action in the middle. The
    // leader is faded out, changed while out of sight, then faded in again.
    CActStage& s = S();
    CActStageWorld& w = W();
    const bool bSwap = s.m_iChangeKind == 1;
    // The times are kept in the stage object because the steps spread over many frames.
    f32* t = s.m_afChangeTimes;  // T1, T2, fade, T3, fade-in
    switch (s.m_nModeStep) {
    case STAGE_CHANGE_START:
        s.m_fModeTimer = 0.0f;
        if (bSwap) {
            w.Do(STAGE_DO_UI_CLEAR_SPEECH);
        }
        w.Do(STAGE_DO_AMBIENT_VOICE, 1);
        // Set again below only for a swap whose partner is ready; the fade-in passes it on.
        s.m_bAssist = 0;
        w.Do(STAGE_DO_FIELD_TINT, 1);
        w.Do(STAGE_DO_LEADER_CHANGE_START);
        // Started with the leader as its character and held until the settle step ends it.
        w.Do(STAGE_DO_START_HIT_STOP, -1, 0, 0.0f, w.GetLeader());
        if (!bSwap) {
            w.Do(STAGE_DO_MUSIC_FADE_HELD);
            if (w.Ask(STAGE_ASK_PARTNER_CAN_ANSWER) != 0) {
                if (w.Ask(STAGE_ASK_PARTNER_GAUGE_EMPTY) != 0) {
                    w.Do(STAGE_DO_LEADER_LINE, w.Ask(STAGE_ASK_PARTNER_FORM) != 0 ? 34 : 33, 100);
                } else {
                    w.Do(STAGE_DO_LEADER_LINE, 35, 99);
                }
            } else {
                w.Do(STAGE_DO_LEADER_LINE, 15, 25);
            }
            // The second time lies before the first: the leader begins to fade at 15 over a time
            // of 20, the motion starts at 30, and the change itself comes after 60.
            t[0] = 30.0f; t[1] = 15.0f; t[2] = 20.0f; t[3] = 60.0f; t[4] = 20.0f;
        } else {
            if (w.Ask(STAGE_ASK_PARTNER_READY) != 0) {
                s.m_bAssist = 1;
            } else {
                w.Do(STAGE_DO_LEADER_LINE, 14, 21);
            }
            // The swap runs the same course faster: fade at 5, motion at 15, change after 30.
            t[0] = 15.0f; t[1] = 5.0f; t[2] = 10.0f; t[3] = 30.0f; t[4] = 15.0f;
        }
        s.m_nModeStep = STAGE_CHANGE_MOTION;
        break;
    case STAGE_CHANGE_MOTION: {
        const f32 fPrev = s.m_fModeTimer;
        s.m_fModeTimer += GetScaledFrameStep();
        // A mark fires in the one frame whose step crosses it. With a mark of 30, going from 29.5
        // to 30.5 fires and going from 30.5 to 31.5 does not; landing on exactly 30 fires one
        // frame later. This also keeps a mark from being missed by a long step.
        if (Passed(fPrev, s.m_fModeTimer, t[0])) {
            w.Do(STAGE_DO_LEADER_CHANGE_MOTION, bSwap ? 28 : 27);
            w.Do(STAGE_DO_ACTION_SE, 150, 2);
        }
        if (Passed(fPrev, s.m_fModeTimer, t[1])) {
            w.Do(STAGE_DO_LEADER_FADE_OUT, 0, 0, t[2]);
        }
        if (Passed(fPrev, s.m_fModeTimer, t[3])) {
            s.m_nModeStep = STAGE_CHANGE_SWAP;
        }
        break;
    }
    case STAGE_CHANGE_SWAP:
        // The music faded at the start of a transformation is released here; a swap never touched
        // it.
        if (bSwap) {
            w.Do(STAGE_DO_PARTY_SWAP);
        } else {
            w.Do(STAGE_DO_PARTY_TRANSFORM);
            w.Do(STAGE_DO_MUSIC_RELEASE);
        }
        w.Do(STAGE_DO_LEADER_FADE_IN, s.m_bAssist, 0, t[4]);
        s.m_fModeTimer = 0.0f;
        s.m_nModeStep = STAGE_CHANGE_SETTLE;
        break;
    case STAGE_CHANGE_SETTLE:
        s.m_fModeTimer += GetScaledFrameStep();
        w.Do(STAGE_DO_END_HIT_STOP);
        // A transformation settles for 35 before the leader speaks, a swap for 5. The hit stop is
        // ended in every frame until then.
        if (s.m_fModeTimer > (bSwap ? 5.0f : 35.0f)) {
            if (!bSwap) {
                w.Do(STAGE_DO_LEADER_LINE, 16, 21);
            }
            s.m_nModeStep = STAGE_CHANGE_TO_PLAY;
        }
        break;
    case STAGE_CHANGE_TO_PLAY:
        w.Do(STAGE_DO_FIELD_TINT, 0);
        // The tint goes off before the mode changes; the ambient voice setting turned on at the
        // start is turned back after it.
        SetStageMode(STAGE_MODE_PLAY);
        w.Do(STAGE_DO_AMBIENT_VOICE, 0);
        break;
    default:
        break;
    }
    StageWorldUpdate();
    w.Do(STAGE_DO_MUSIC_STEP);
}

// ---- mode 3: continue after a defeat (hook) --------------------------------
// The fixed camera behind and above the continue point, turned with it.
void LookAtContinuePoint(const Vector4& point, f32 fYaw)
{
    // Turns the offset (0, 250) by the yaw: at yaw 0 the eye stands 250 along +z, at a quarter
    // turn 250 along +x. It is 125 above the point and looks at a spot 95 above it.
    const f32 c = std::cos(fYaw);
    const f32 sn = std::sin(fYaw);
    const f32 x = 0.0f, z = 250.0f;
    const Vector4 eye(point.x + x * c + z * sn, point.y + 125.0f, point.z + z * c - x * sn, 1.0f);
    const Vector4 target(point.x, point.y + 95.0f, point.z, 1.0f);
    CCameraMgr& cam = S().m_cCameraMgr;
    cam.RestartCamera();
    cam.SetFixCamera(false, &target, &eye);
}

void ContinueHook()
{
    // Asks whether to go on after a defeat. Going on ends in STAGE_STEP_RESET, giving up in
    // STAGE_STEP_FINISH; versus play is never asked and finishes after its voice. Setting
    // STAGE_MODE_STEP_DONE makes later calls do nothing.
    CActStage& s = S();
    CActStageWorld& w = W();
    switch (s.m_nModeStep) {
    case STAGE_CONTINUE_START: {
        // Tells IntroUpdate that the next start is a retry, which opens from white.
        s.m_bFirstEntry = 0;
        if (FirstStoryQuest()) {
            w.Do(STAGE_DO_STOP_MUSIC, 60);
            s.m_nModeStep = STAGE_CONTINUE_RESET;
            break;
        }
        // Set before the question, so that giving up, or the end of versus play, leaves with this
        // result. A later victory overwrites it.
        g_nStageResult = STAGE_RESULT_FAILED;
        w.Do(STAGE_DO_EVENT_CLEAR_STATE, 0);
        w.Do(STAGE_DO_ENEMY_RESET);
        w.Do(STAGE_DO_ITEMS_RESET);
        // The first vector is the position, the second the rotation, of which y is used as the
        // yaw. Without a continue point the stage's start position takes its place.
        Vector4 pos[2] = {Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
        if (!w.GetContinuePos(&pos[0], &pos[1])) {
            w.GetStartPos(&pos[0], &pos[1]);
        }
        w.Do(STAGE_DO_PARTY_PLACE_CONTINUE, 0, 0, 0.0f, pos);
        LookAtContinuePoint(pos[0], pos[1].y);
        w.Do(STAGE_DO_UI_HIDE);
        s.m_nModeStep = STAGE_CONTINUE_FADE_IN;
        break;
    }
    case STAGE_CONTINUE_FADE_IN:
        if (IsVs()) {
            w.Do(STAGE_DO_VOICE_SEQ_STOP, 15);
        }
        w.Do(STAGE_DO_GLOBAL_FADE_IN, 1, 0, 15.0f);
        s.m_nModeStep = STAGE_CONTINUE_WAIT_FADE;
        break;
    case STAGE_CONTINUE_WAIT_FADE:
        // The question waits until the fade has ended; the step then falls through and asks in the
        // same call.
        if (w.Ask(STAGE_ASK_GLOBAL_FADE_IDLE) == 0) {
            break;
        }
        [[fallthrough]];
    case STAGE_CONTINUE_ASK:
        if (IsVs()) {
            w.Do(STAGE_DO_UI_CUT_IN);
            w.Do(STAGE_DO_VOICE_GROUP, 3);
            s.m_nModeStep = STAGE_CONTINUE_VS_VOICE;
        } else {
            w.Do(STAGE_DO_UI_OPEN_CONTINUE);
            w.Do(STAGE_DO_MENU_STICK_LOCK, 1);
            s.m_nModeStep = STAGE_CONTINUE_ANSWER;
        }
        break;
    case STAGE_CONTINUE_ANSWER: {
        const s32 iAnswer = w.Ask(STAGE_ASK_CONTINUE_DECIDED);
        // 0 means not decided yet, 2 is giving up, and another value means playing on.
        if (iAnswer == 0) {
            break;
        }
        w.Do(STAGE_DO_MENU_STICK_LOCK, 0);
        w.Do(STAGE_DO_UI_HIDE);
        if (iAnswer == 2) {
            w.Do(STAGE_DO_LEADER_GIVE_UP);
            StartStageFade(STAGE_FADE_OUT_BLACK, 60.0f);
            s.m_nModeStep = STAGE_CONTINUE_GIVE_UP;
        } else {
            w.Do(STAGE_DO_EVENT_VOICE, 4);
            s.m_nModeStep = STAGE_CONTINUE_AGAIN_VOICE;
        }
        break;
    }
    case STAGE_CONTINUE_GIVE_UP:
        // Lets one pass go by before the fade and the leader's voice just started are polled.
        s.m_nModeStep = STAGE_CONTINUE_GIVE_UP_WAIT;
        break;
    case STAGE_CONTINUE_GIVE_UP_WAIT:
        // Both must be over, so neither the voice nor the fade is cut off.
        if (!GetStageFade().IsIdle() || w.Ask(STAGE_ASK_LEADER_VOICE_DONE) == 0) {
            break;
        }
        [[fallthrough]];
    case STAGE_CONTINUE_FINISH:
        w.Do(STAGE_DO_STOP_VOICES);
        // The draws come off before the black cover is lifted at once by a fade of length 0;
        // otherwise the stage could flash up again.
        RemoveStageDraws(ChildTask());
        StartStageFade(STAGE_FADE_IN_BLACK, 0.0f);
        s.m_nChildState = STAGE_STEP_FINISH;
        s.m_nModeStep = STAGE_MODE_STEP_DONE;
        break;
    case STAGE_CONTINUE_RESET:
        // Reached from the first story quests and from a yes to the question. The reset waits for
        // the stage fade, so the white cover is complete before the stage is rebuilt.
        if (GetStageFade().IsIdle()) {
            s.m_nChildState = STAGE_STEP_RESET;
            s.m_nModeStep = STAGE_MODE_STEP_DONE;
        }
        break;
    case STAGE_CONTINUE_VS_VOICE:
        if (w.Ask(STAGE_ASK_VOICE_SEQ_PLAYING) == 0) {
            StartStageFade(STAGE_FADE_OUT_BLACK, 60.0f);
            s.m_nModeStep = STAGE_CONTINUE_VS_FADE;
        }
        break;
    case STAGE_CONTINUE_VS_FADE:
        if (GetStageFade().IsIdle()) {
            s.m_nModeStep = STAGE_CONTINUE_FINISH;
        }
        break;
    case STAGE_CONTINUE_AGAIN_VOICE:
        if (w.Ask(STAGE_ASK_SYSTEM_VOICE_DONE) != 0) {
            StartStageFade(STAGE_FADE_OUT_WHITE, 15.0f);
            w.Do(STAGE_DO_STOP_MUSIC, 60);
            s.m_nModeStep = STAGE_CONTINUE_RESET;
        }
        break;
    default:
        break;
    }
}

// ---- modes 4 and 5: in-stage scene ----------------------------------------
void BeginStageScene()
{
    // Counterpart of EndStageScene, except for the pad mode, which the scene's end step sets back.
    // A scene that cannot start skips both functions.
    W().Do(STAGE_DO_PAD_BRAIN_MODE, 7);
    W().Do(STAGE_DO_PARTY_HOLD_CHATTER);
    W().Do(STAGE_DO_ENEMY_VOICES_MUTE, 1);
}

void EndStageScene()
{
    W().Do(STAGE_DO_PARTY_RELEASE_CHATTER);
    W().Do(STAGE_DO_ENEMY_VOICES_MUTE, 0);
}

// Key 0 stands for no scene and is ruled out before the names are compared.
bool IsBreakScene(u32 uKey)
{
    return uKey != 0 && (uKey == CalcNameHash("demo_cosbreak00") || uKey == CalcNameHash("demo_cosbreak01"));
}

void SceneUpdate()
{
    // Serves both scene modes: capture the last picture, play the sequence, then go where the
    // arguments of SetStageMode point. Until the capture is served the normal world keeps running,
    // so the play picture stays alive.
    CActStage& s = S();
    CActStageWorld& w = W();
    switch (s.m_nModeStep) {
    case STAGE_SCENE_CAPTURE:
        RequestStageCapture(STAGE_CAPTURE_LAST);
        [[fallthrough]];
    case STAGE_SCENE_START:
        // The step is moved on at once, so the capture is requested once and later calls only wait
        // for StageLastDraw to serve it.
        s.m_nModeStep = STAGE_SCENE_START;
        if (IsStageCapturePending()) {
            StageWorldUpdate();
            break;
        }
        w.Do(STAGE_DO_SEQ_RESET);
        // A missing key or unknown scene goes straight to the end step, so the mode or step that
        // was to follow is still reached.
        if (s.m_uSceneKey != 0 && w.Ask(STAGE_ASK_SEQ_HAS_SCENE, static_cast<s32>(s.m_uSceneKey)) != 0) {
            // Read by StageDrawPass and not cleared at the end of the scene, so the clear mode can
            // still tell which scene led to it.
            s.m_uPlayingScene = s.m_uSceneKey;
            w.Do(STAGE_DO_SEQ_START, static_cast<s32>(s.m_uSceneKey));
            // From the next start of the jobs this replaces the party job and the enemy loop with
            // the sequence job.
            SetStageFlag(STAGE_FLAG_SEQUENCE);
            BeginStageScene();
            s.m_nModeStep = STAGE_SCENE_PLAYING;
        } else {
            s.m_nModeStep = STAGE_SCENE_END;
        }
        break;
    case STAGE_SCENE_PLAYING:
        if (!ActstageModesFrozen()) {
            w.Do(STAGE_DO_SEQ_STEP);
            StageWorldUpdateScene();
            if (w.Ask(STAGE_ASK_SEQ_ENDED) != 0) {
                s.m_nModeStep = STAGE_SCENE_END;
                EndStageScene();
            }
        }
        // The button only asks the sequence to skip. The mode leaves through the same SEQ_ENDED
        // test as a scene that runs out, so the clean-up is the same.
        if ((Trigger() & kPadDecide) != 0) {
            w.Do(STAGE_DO_SEQ_SKIP);
            w.Do(STAGE_DO_LEADER_SKIP_VOICE);
        }
        break;
    case STAGE_SCENE_END:
        StageWorldUpdateScene();
        // Clearing the sequence flag gives the jobs back to party and enemies; without it they
        // would stand still in the next mode.
        ClearStageFlag(STAGE_FLAG_FROZEN | STAGE_FLAG_SEQUENCE);
        if (IsBreakScene(s.m_uSceneKey)) {
            w.Do(STAGE_DO_BREAK_SCENE_OVER, 0, 0, 0.0f, s.m_pSceneChara);
        }
        w.Do(STAGE_DO_PAD_BRAIN_MODE, 0);
        // A next step of 0 or more wins over the next mode. A lost boss fight uses this, passing
        // mode -1 and STAGE_STEP_FINISH.
        if (s.m_iSceneNextStep >= 0) {
            s.m_nChildState = s.m_iSceneNextStep;
            w.Do(STAGE_DO_SEQ_RELEASE_ACTORS);
            s.m_nModeStep = STAGE_MODE_STEP_DONE;
        } else if (s.m_iSceneNextMode == STAGE_MODE_CLEAR) {
            // The result screen needs a still of the scene's last picture; versus play first lets
            // its voice finish. The actors are not released yet, because they must still be in
            // that picture.
            s.m_nModeStep = IsVs() ? STAGE_SCENE_VS_VOICE : STAGE_SCENE_RESULT_CAPTURE;
        } else {
            // A negative next mode falls back to play.
            SetStageMode(s.m_iSceneNextMode >= 0 ? s.m_iSceneNextMode : STAGE_MODE_PLAY);
            w.Do(STAGE_DO_SEQ_RELEASE_ACTORS);
        }
        break;
    case STAGE_SCENE_RESULT_CAPTURE:
        RequestStageCapture(STAGE_CAPTURE_LAST);
        [[fallthrough]];
    case STAGE_SCENE_TO_RESULT:
        s.m_nModeStep = STAGE_SCENE_TO_RESULT;
        StageWorldUpdateScene();
        if (!IsStageCapturePending()) {
            // The texture is handed over after the capture is served and before the actors are
            // released.
            w.Do(STAGE_DO_UI_RESULT_TEXTURE, 0, 0, 0.0f, &s.m_cScreenTex);
            SetStageMode(STAGE_MODE_CLEAR);
            w.Do(STAGE_DO_SEQ_RELEASE_ACTORS);
        }
        break;
    case STAGE_SCENE_VS_VOICE:
        StageWorldUpdateScene();
        if (w.Ask(STAGE_ASK_VOICE_SEQ_PLAYING) == 0) {
            s.m_nModeStep = STAGE_SCENE_RESULT_CAPTURE;
        }
        break;
    default:
        break;
    }
}

// ---- mode 6: view ---------------------------------------------------------
void ViewUpdate()
{
    CActStage& s = S();
    {
        // The block ends the lock right after the camera update. The camera is the one thing this
        // mode moves; the world stands.
        CSharedDrawLock lock;
        s.m_cCameraMgr.Update();
    }
    if (s.m_nModeStep == STAGE_VIEW_START) {
        // ViewHook takes no input in the start step, so the camera has been updated at least once
        // before a button can end the view.
        s.m_nModeStep = STAGE_VIEW_LOOK;
    }
}

void ViewHook()
{
    CActStage& s = S();
    if (s.m_nModeStep == STAGE_VIEW_LOOK) {
        if ((Trigger() & (kPadDecide | kPadCancel)) != 0) {
            s.m_nModeStep = STAGE_VIEW_BACK;
        }
    } else if (s.m_nModeStep == STAGE_VIEW_BACK) {
        // The frozen flag is left set, so play resumes in its paused state and the interface
        // returns from the viewer to the pause menu.
        SetStageMode(STAGE_MODE_PLAY);
        W().Do(STAGE_DO_UI_RETURN_VIEWER);
        ClearStageFlag(STAGE_FLAG_WAIT);
    }
}

// ---- mode 7: clear and result (hook) ---------------------------------------
void ClearUpdate()
{
    // Versus play keeps the whole world running behind the result; the other kinds go on with the
    // scene update.
    if (IsVs()) {
        StageWorldUpdate();
    } else {
        StageWorldUpdateScene();
    }
}

void ClearHook()
{
    // Stores the party's gains, shows the result and, in the tower, asks about the next floor,
    // then fades out and finishes. A versus fight or a result other than clear goes straight to
    // the leave step.
    CActStage& s = S();
    CActStageWorld& w = W();
    switch (s.m_nModeStep) {
    case STAGE_CLEAR_START: {
        if (w.Ask(STAGE_ASK_ACCESSORY_DONE) != 0) {
            w.Do(STAGE_DO_ACHIEVEMENT, 23);
        }
        s.m_iSceneNextStep = STAGE_STEP_FINISH;
        w.Do(STAGE_DO_PAD_BRAIN_MODE, 7);
        w.Do(STAGE_DO_PARTY_CLEAR_TOTALS);
        const s32 k = GetStageGameKind();
        if (g_nStageResult == STAGE_RESULT_CLEAR && k != STAGE_GAME_VS) {
            if (k == STAGE_GAME_TOWER) {
                w.Do(STAGE_DO_PARTY_TOWER_BEST, GetTowerRunFloor());
                w.Do(STAGE_DO_PARTY_WRITE_BACK);
                // Needs the last floor and a party whose lowest level is still 1 or less.
                if (GetTowerRunFloor() >= TOWER_LAST_FLOOR && w.Ask(STAGE_ASK_PARTY_MIN_LEVEL) <= 1) {
                    w.Do(STAGE_DO_ACHIEVEMENT, 5);
                }
            } else {
                w.Do(STAGE_DO_PARTY_WRITE_BACK);
            }
            if (w.Ask(STAGE_ASK_PARTY_COUNT) == 2) {
                w.Do(STAGE_DO_PARTY_PAIR_COUNT);
            }
            s.m_nModeStep = STAGE_CLEAR_OPEN_RESULT;
        } else {
            s.m_nModeStep = STAGE_CLEAR_LEAVE;
        }
        break;
    }
    case STAGE_CLEAR_ASK_TOWER:
        w.Do(STAGE_DO_UI_ASK_TOWER);
        s.m_nModeStep = STAGE_CLEAR_TOWER_ANSWER;
        break;
    case STAGE_CLEAR_TOWER_ANSWER: {
        const s32 iAnswer = w.Ask(STAGE_ASK_TOWER_ANSWER);
        if (iAnswer == 0) {
            break;
        }
        if (iAnswer == 1) {
            // The run's floor is raised first and then read back for the stored one: from floor 4
            // both become 5. In the other order the old floor would be stored.
            SetStageTowerRunFloor(GetTowerRunFloor() + 1);
            SetTowerFloor(GetTowerRunFloor());
            g_nStageResult = STAGE_RESULT_NEXT_FLOOR;
        } else {
            g_nStageResult = STAGE_RESULT_LEAVE;
        }
        s.m_nModeStep = STAGE_CLEAR_LEAVE;
        break;
    }
    case STAGE_CLEAR_OPEN_RESULT:
        w.Do(STAGE_DO_UI_START_RESULT);
        // Drops a display change from before the result. The callback switched on next covers the
        // time of the result screen and is switched off when it finishes.
        s.m_bResultCountdown = 0;
        w.Do(STAGE_DO_DISPLAY_CALLBACK, 1);
        s.m_nModeStep = STAGE_CLEAR_RESULT;
        [[fallthrough]];
    case STAGE_CLEAR_RESULT:
        // OnStageDisplayChanged sets the counter to 1, so the next pass takes it to 0 and asks for
        // one new picture. At 0 the first test keeps it from being decremented further.
        if (s.m_bResultCountdown != 0 && --s.m_bResultCountdown == 0) {
            RequestStageCapture(STAGE_CAPTURE_DRAW);
        }
        if (w.Ask(STAGE_ASK_RESULT_FINISHED) != 0) {
            w.Do(STAGE_DO_PARTY_WRITE_BACK);
            w.Do(STAGE_DO_PARTY_STORE_ENTRIES);
            // There is a next floor to ask about only below TOWER_LAST_FLOOR.
            s.m_nModeStep = GetStageGameKind() == STAGE_GAME_TOWER && GetTowerRunFloor() < TOWER_LAST_FLOOR ? STAGE_CLEAR_ASK_TOWER : STAGE_CLEAR_LEAVE;
            w.Do(STAGE_DO_DISPLAY_CALLBACK, 0);
        }
        break;
    case STAGE_CLEAR_LEAVE:
        s.m_nModeStep = STAGE_CLEAR_FADE_OUT;
        break;
    case STAGE_CLEAR_FADE_OUT:
        w.Do(STAGE_DO_GLOBAL_FADE_OUT, 0, 0, 10.0f);
        s.m_nModeStep = STAGE_CLEAR_FADE_WAIT;
        break;
    case STAGE_CLEAR_FADE_WAIT:
        if (w.Ask(STAGE_ASK_GLOBAL_FADE_COVERED) != 0) {
            w.Do(STAGE_DO_UI_CUT_IN);
            s.m_nModeStep = STAGE_CLEAR_END;
        }
        break;
    default:
        // STAGE_CLEAR_END lands here. The done mode has neither hook nor update, so this hook is
        // not called again after the child state is set.
        SetStageMode(STAGE_MODE_DONE);
        s.m_nChildState = STAGE_STEP_FINISH;
        break;
    }
}

// ---- mode 8: tutorial page (hook) ------------------------------------------
void TutorialHook()
{
    CActStage& s = S();
    CActStageWorld& w = W();
    // The page number was put into the counter by SetStageMode after it had zeroed them.
    const s32 iPage = static_cast<s32>(s.m_anModeCounter[0]);
    switch (s.m_nModeStep) {
    case STAGE_TUTORIAL_START: {
        // Holds the world while the page is open; StageWorldUpdate then moves the interface alone.
        // The end step lifts the freeze.
        SetStageFlag(STAGE_FLAG_FROZEN);
        w.Do(STAGE_DO_STOP_START_JINGLE);
        w.Do(STAGE_DO_UI_CUT_IN);
        // Alone there is no one to swap to: the page is passed over and stays
        // unseen for a fight of two.
        const bool bApplies = iPage != kLeaderSwapPage || w.Ask(STAGE_ASK_PARTY_COUNT) >= 2;
        // Spoken even if the page was seen before; the seen test below decides only about opening
        // it.
        if (bApplies && FirstStoryQuest()) {
            w.Do(STAGE_DO_TUTORIAL_VOICE, iPage);
        }
        if (bApplies && w.Ask(STAGE_ASK_TUTORIAL_SEEN, iPage) == 0) {
            w.Do(STAGE_DO_TUTORIAL_OPEN, iPage);
            s.m_nModeStep = STAGE_TUTORIAL_PAGE;
            break;
        }
    }
        [[fallthrough]];
    case STAGE_TUTORIAL_END:
        // Reached after a page was read and also when it was passed over, so the event is ended in
        // both cases and cannot hold up the fight. The gauges are likewise filled for a page
        // already seen.
        w.Do(STAGE_DO_EVENT_END_TUTORIAL);
        if (iPage == kPairAttackPage) {
            w.Do(STAGE_DO_PARTY_FILL_GAUGES);
        }
        w.Do(STAGE_DO_UI_ENTER_PLAY);
        // Lifted before play begins, so that PlayUpdate does not take the first frame for a pause.
        ClearStageFlag(STAGE_FLAG_FROZEN);
        SetStageMode(STAGE_MODE_PLAY);
        break;
    case STAGE_TUTORIAL_PAGE:
        w.Do(STAGE_DO_TUTORIAL_UPDATE);
        if (w.Ask(STAGE_ASK_TUTORIAL_IDLE) != 0) {
            s.m_nModeStep = STAGE_TUTORIAL_END;
        }
        break;
    default:
        break;
    }
}

// ---- mode 9: leave (hook) --------------------------------------------------
void LeaveHook()
{
    // The way out after retiring in the pause menu. The stage stays frozen during the fade and the
    // leader's last voice, and both must be over before it finishes.
    CActStage& s = S();
    CActStageWorld& w = W();
    switch (s.m_nModeStep) {
    case STAGE_LEAVE_START:
        w.Do(STAGE_DO_GLOBAL_FADE_OUT, 0, 0, 15.0f);
        w.Do(STAGE_DO_LEADER_GIVE_UP);
        w.Do(STAGE_DO_STOP_MUSIC, 30);
        s.m_nModeStep = STAGE_LEAVE_WAIT;
        break;
    case STAGE_LEAVE_WAIT:
        if (w.Ask(STAGE_ASK_LEADER_VOICE_DONE) != 0 && w.Ask(STAGE_ASK_GLOBAL_FADE_IDLE) != 0) {
            s.m_nModeStep = STAGE_LEAVE_FINISH;
        }
        break;
    case STAGE_LEAVE_FINISH:
        // The flag was set by the pause and would otherwise still be set when the stage finishes.
        ClearStageFlag(STAGE_FLAG_FROZEN);
        s.m_nChildState = STAGE_STEP_FINISH;
        s.m_nModeStep = STAGE_MODE_STEP_DONE;
        break;
    default:
        break;
    }
}

// ---- mode 10: end of fight -------------------------------------------------
void StartDefeatEffects()
{
    // Shared by defeat and boss ending. Fade and hit stop are both given 80, so the slowed
    // picture, at 0.05, lasts while the screen is covered; the wait steps then end the hit stop.
    CActStageWorld& w = W();
    w.Do(STAGE_DO_BLUR_START);
    w.Do(STAGE_DO_GLOBAL_FADE_OUT, 1, 0, 80.0f);
    w.Do(STAGE_DO_START_HIT_STOP, 80, 0, 0.05f);
    w.Do(STAGE_DO_PAD_BRAIN_MODE, 7);
    w.Do(STAGE_DO_STOP_MUSIC, 60);
}

void FightEndUpdate()
{
    // Has three entries, chosen by the step passed to SetStageMode: won, lost and boss. The world
    // goes on during all of them, so the last blow plays out.
    CActStage& s = S();
    CActStageWorld& w = W();
    StageWorldUpdate();
    w.Do(STAGE_DO_MUSIC_STEP);
    const f32 fSecond = GetFrameRateF();
    switch (s.m_nModeStep) {
    case STAGE_FIGHT_END_WON: {
        w.Do(STAGE_DO_MUSIC_HOLD);
        s.m_fFinishTimer = 0.0f;
        s.m_nModeStep = STAGE_FIGHT_END_WON_WAIT;
        // Known from here on; ClearHook opens the result screen only for this value.
        g_nStageResult = STAGE_RESULT_CLEAR;
        const s32 iKind = w.Ask(STAGE_ASK_MISSION_KIND);
        if (IsVs()) {
            // The wait is counted in frames: at 60 frames a second, 1.5 gives 90 and 5 gives 300.
            // Story missions of kind 3 do not wait at all.
            s.m_fFinishWait = 1.5f * fSecond;
        } else if (iKind == 3 && GetStageGameKind() == STAGE_GAME_STORY) {
            s.m_fFinishWait = 0.0f;
        } else {
            s.m_fFinishWait = (iKind == 0 ? 1.5f : 5.0f) * fSecond;
        }
        break;
    }
    case STAGE_FIGHT_END_WON_WAIT:
        s.m_fFinishTimer += GetScaledFrameUnit();
        // The timer and the jingle must both be over; the timer keeps counting while the jingle
        // plays.
        if (w.Ask(STAGE_ASK_JINGLE_PLAYING) != 0 || s.m_fFinishTimer < s.m_fFinishWait) {
            break;
        }
        w.Do(STAGE_DO_PAD_BRAIN_MODE, 7);
        w.Do(STAGE_DO_ACCESSORY_RECORD);
        w.Do(STAGE_DO_SYSTEM_JINGLE, 2);
        s.m_anModeCounter[0] = static_cast<u32>(w.Ask(STAGE_ASK_EFFECT_PLAY, 76));
        // Counts if either member fought on transformed. The partner is asked about only in a
        // party of two.
        if (!IsVs() && (w.Ask(STAGE_ASK_LEADER_TRANSFORMED) != 0 ||
                        (w.Ask(STAGE_ASK_PARTY_COUNT) == 2 && w.Ask(STAGE_ASK_PARTNER_TRANSFORMED) != 0))) {
            w.Do(STAGE_DO_ACHIEVEMENT, 17);
        }
        s.m_nModeStep = STAGE_FIGHT_END_JINGLE;
        break;
    case STAGE_FIGHT_END_JINGLE:
        if (w.Ask(STAGE_ASK_JINGLE_PLAYING) != 0 ||
            w.Ask(STAGE_ASK_EFFECT_ALIVE, static_cast<s32>(s.m_anModeCounter[0])) != 0) {
            break;
        }
        w.Do(STAGE_DO_STOP_MUSIC, 60);
        w.Do(STAGE_DO_AMBIENT_VOICE, 1);
        w.Do(STAGE_DO_STOP_VOICES);
        if (IsVs()) {
            w.Do(STAGE_DO_VOICE_SEQ_STOP, 15);
        }
        s.m_nModeStep = STAGE_FIGHT_END_TO_SCENE;
        // The scene starts in the next step, once this fade is finished, so the change of picture
        // is covered.
        w.Do(STAGE_DO_GLOBAL_FADE_OUT, 0, 0, 5.0f);
        break;
    case STAGE_FIGHT_END_TO_SCENE: {
        if (w.Ask(STAGE_ASK_GLOBAL_FADE_IDLE) == 0) {
            break;
        }
        if (IsVs()) {
            w.Do(STAGE_DO_VOICE_GROUP, 4);
        }
        w.Do(STAGE_DO_PARTY_VICTORY);
        w.Do(STAGE_DO_RESULT_MUSIC);
        const bool bTwo = w.Ask(STAGE_ASK_PARTY_COUNT) == 2;
        // One member, two members, or two with the partner transformed. StageDrawPass compares
        // against the same three names, so a new scene has to be added there too.
        const char* pszKey = !bTwo ? "demo_clear_single"
                             : w.Ask(STAGE_ASK_PARTNER_TRANSFORMED) != 0 ? "demo_clear_double_g"
                                                                          : "demo_clear_double";
        SetStageMode(STAGE_MODE_SCENE, w.GetLeader(), STAGE_MODE_CLEAR, -1, CalcNameHash(pszKey));
        w.Do(STAGE_DO_UI_HIDE);
        break;
    }
    case STAGE_FIGHT_END_LOST:
    case STAGE_FIGHT_END_BOSS:
        StartDefeatEffects();
        // The right side still sees the old step, which decides which wait follows.
        s.m_nModeStep = s.m_nModeStep == STAGE_FIGHT_END_LOST ? STAGE_FIGHT_END_LOST_WAIT
                                                              : STAGE_FIGHT_END_BOSS_WAIT;
        break;
    case STAGE_FIGHT_END_LOST_WAIT:
        if (w.Ask(STAGE_ASK_GLOBAL_FADE_IDLE) != 0 && w.Ask(STAGE_ASK_BLUR_ENDED) != 0) {
            w.Do(STAGE_DO_PAD_BRAIN_MODE, 0);
            w.Do(STAGE_DO_END_HIT_STOP);
            // The pad is released and the hit stop ended before the continue mode takes over.
            SetStageMode(STAGE_MODE_CONTINUE);
        }
        break;
    case STAGE_FIGHT_END_BOSS_WAIT:
        if (w.Ask(STAGE_ASK_GLOBAL_FADE_IDLE) != 0 && w.Ask(STAGE_ASK_BLUR_ENDED) != 0) {
            const u32 uKey = w.GetBossEventKey();
            w.Do(STAGE_DO_END_HIT_STOP);
            if (w.Ask(STAGE_ASK_BOSS_SCENE_WON) != 0) {
                // A won boss fight goes on to the result after its scene; otherwise mode -1 and a
                // next step make the scene end the stage directly.
                SetStageMode(STAGE_MODE_SCENE_B, w.GetLeader(), STAGE_MODE_CLEAR, -1, uKey);
            } else {
                SetStageMode(STAGE_MODE_SCENE_B, w.GetLeader(), -1, STAGE_STEP_FINISH, uKey);
            }
            g_nStageResult = STAGE_RESULT_CLEAR;
        }
        break;
    default:
        break;
    }
}

// Indexed by mode, so the rows must stay in the order of the mode constants. ActStageLockedUpdate
// calls the hook after the calculation and skips a null one. Both scene modes share an update and
// differ in what StageDrawPass leaves out.
const StageModeRow kModeTable[STAGE_MODE_COUNT] = {
    {nullptr, &IntroUpdate},                  // 0 intro
    {&StageModePlayHook, &PlayUpdate},        // 1 play
    {nullptr, &ChangeUpdate},                 // 2 change
    {&ContinueHook, &StageWorldUpdateLite},   // 3 continue
    {nullptr, &SceneUpdate},                  // 4 scene
    {nullptr, &SceneUpdate},                  // 5 scene (break, boss)
    {&ViewHook, &ViewUpdate},                 // 6 view
    {&ClearHook, &ClearUpdate},               // 7 clear
    {&TutorialHook, &StageWorldUpdate},       // 8 tutorial page
    {&LeaveHook, &StageWorldUpdate},          // 9 leave
    {nullptr, &FightEndUpdate},               // 10 end of fight
    {nullptr, nullptr},                       // 11 done
};

}  // namespace

// A number outside the table gives the done row, whose two functions are null; callers must be
// ready for that.
const StageModeRow& GetStageModeRow(s32 iMode)
{
    if (iMode < 0 || iMode >= STAGE_MODE_COUNT) {
        return kModeTable[STAGE_MODE_DONE];
    }
    return kModeTable[iMode];
}

// Takes effect at once, while the caller's remaining lines still run. What iNext means depends on
// the mode: the kind of change, the mode after a scene, the tutorial page or the first step of the
// fight's end. Other modes ignore it.
void SetStageMode(s32 iMode, CCharacter* pChara, s32 iNext, s32 iNextStep, u32 uSceneKey)
{
    CActStage& s = S();
    if (iMode < 0 || iMode >= STAGE_MODE_COUNT) {
        iMode = STAGE_MODE_DONE;
    }
    s.m_nPrevMode = s.m_nMode;
    s.m_nMode = iMode;
    s.m_nModeStep = STAGE_MODE_STEP_FIRST;
    // Zeroed before the switch below, which stores the tutorial page in the first one. Handles
    // kept there by the old mode are lost.
    for (u32& c : s.m_anModeCounter) {
        c = 0;
    }
    // No mode inherits slow motion from the one before.
    W().Do(STAGE_DO_END_SLOW_MOTION);
    const StageModeRow& row = kModeTable[iMode];
    s.m_pModeHook = row.pfnHook;
    s.m_pModeUpdate = row.pfnUpdate;
    switch (iMode) {
    case STAGE_MODE_CHANGE:
        s.m_iChangeKind = iNext;
        break;
    case STAGE_MODE_SCENE:
    case STAGE_MODE_SCENE_B:
        s.m_pSceneChara = pChara;
        s.m_iSceneNextMode = iNext;
        s.m_iSceneNextStep = iNextStep;
        s.m_uSceneKey = uSceneKey;
        break;
    case STAGE_MODE_TUTORIAL:
        s.m_anModeCounter[0] = static_cast<u32>(iNext);
        break;
    case STAGE_MODE_FIGHT_END:
        // Replaces the first step set above, so the fight's end starts in its won, lost or boss
        // branch. The caller must pass a valid step.
        s.m_nModeStep = iNext;
        break;
    default:
        break;
    }
}

// The counter is picked up by ClearHook on the result step, which then asks for a fresh capture of
// the stage. Until that step it has no effect, and opening the result clears it.
void OnStageDisplayChanged()
{
    W().Do(STAGE_DO_UI_DISPLAY_CHANGED);
    S().m_bResultCountdown = 1;
}
