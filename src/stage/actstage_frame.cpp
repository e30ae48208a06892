// One frame of a running stage: the party job beside the enemy loop, the
// world updates the modes call, the calculation under the shared draw mutex,
// the three draw passes with their captures, the stage flags and the VS
// voice chatter.
#include "stage/actstage.h"

#include <atomic>
#include <cstdlib>

#include "graphics/render_state.h"
#include "platform/clock.h"
#include "graphics/std_shader_constants.h"
#include "stage/actstage_world.h"
#include "system/ctask.h"
#include "system/cthread.h"
#include "system/cvsync.h"
#include "system/name_hash.h"

namespace {

// Written by the mode code (IntroUpdate turns the field on) and read by StageDrawPass; atomic,
// because the draw may run on another thread than the calculation.
std::atomic<u8> s_bFieldVisible = 0;

// Job arguments live in static storage, since a queued job can still read them after
// StartStageJobs has returned. Between the start and JoinStageJobs they must not be written.
struct StageJobArg {
    f32 fStep;
    u8 bFrozen;
};
StageJobArg s_partyArg{};
StageJobArg s_seqArg{};
// A job of this frame was started (queued or run in place) and not joined.
u8 s_bPartyPending = 0;
u8 s_bSeqPending = 0;

// The frozen state is the value copied when the job was started, so a pause set while the job runs
// does not cut it short. A frozen job still starts and is joined; it just does no work.
int PartyJob(void* pArg)
{
    const StageJobArg* a = static_cast<const StageJobArg*>(pArg);
    if (a->bFrozen == 0) {
        StageWorld().Do(STAGE_DO_PARTY_JOB, 0, 0, a->fStep);
    }
    return 0;
}

int SeqJob(void* pArg)
{
    const StageJobArg* a = static_cast<const StageJobArg*>(pArg);
    if (a->bFrozen == 0) {
        StageWorld().Do(STAGE_DO_SEQ_ACTORS_JOB, 0, 0, a->fStep);
    }
    return 0;
}

// A job that cannot be queued runs on the calling thread, so the frame's
// work is never skipped. On the game clock it runs there too, before the
// enemy loop: the party and the enemies then meet in the same order on
// every run, however the threads are scheduled.
s32 StartJob(ThreadFunc pfn, StageJobArg* pArg, const char* pszName)
{
    if (plat::GetGameClock() != nullptr) {
        pfn(pArg);
        // A negative slot tells JoinStageJobs that the work is already finished and there is no
        // thread to wait for.
        return -1;
    }
    const s32 iSlot = CreateThreadJob(THREAD_TYPE_USER, pfn, pArg, pszName);
    if (iSlot < 0) {
        pfn(pArg);
    }
    return iSlot;
}

bool Frozen() { return TestStageFlag(STAGE_FLAG_FROZEN); }

}  // namespace

bool IsFieldVisible() { return s_bFieldVisible != 0; }
void SetFieldVisible(bool bVisible) { s_bFieldVisible = bVisible ? 1 : 0; }

// The argument may combine several bits: the test is then true if one of them is set, and
// ClearStageFlag drops them together, as SceneUpdate does at its end.
bool TestStageFlag(u32 uBit) { return (GetActStage().m_uFlags & uBit) != 0; }
void SetStageFlag(u32 uBit) { GetActStage().m_uFlags |= uBit; }
void ClearStageFlag(u32 uBit) { GetActStage().m_uFlags &= ~uBit; }
void RequestStageCapture(u32 uBit) { GetActStage().m_uCapture |= uBit; }
bool IsStageCapturePending() { return GetActStage().m_uCapture != 0; }

// The picture is taken before the request bit is dropped, so IsStageCapturePending turns false
// only once m_cScreenTex holds the new image; SceneUpdate relies on this before it hands the
// texture on. Dropping one bit leaves a request for the other draw pass standing.
bool ServeStageCapture(u32 uBit)
{
    CActStage& s = GetActStage();
    if ((s.m_uCapture.load() & uBit) == 0) {
        return false;
    }
    s.m_cScreenTex.CaptureScreen(0);
    s.m_uCapture.fetch_and(~uBit);
    return true;
}

// Starts either the sequence job or the party job with the enemy loop, never both in one call.
// While STAGE_FLAG_SEQUENCE is set neither the party job nor the enemy loop runs. JoinStageJobs
// must follow before the next start, because the arguments and slots are reused.
void StartStageJobs()
{
    CActStage& s = GetActStage();
    const bool bFrozen = Frozen();
    if (TestStageFlag(STAGE_FLAG_SEQUENCE)) {
        s_seqArg.fStep = GetTimeScale();
        s_seqArg.bFrozen = bFrozen ? 1 : 0;
        s.m_iSeqJob = StartJob(&SeqJob, &s_seqArg, "StageSeqJob");
        s_bSeqPending = 1;
        return;
    }
    // Party and enemies share one step: a scaled unit of 1.0 at a stage speed of 0.5 moves both by
    // 0.5. The sequence job above takes the time scale alone, without the stage speed.
    const f32 fStep = GetScaledFrameUnit() * GetStageSpeed();
    s_partyArg.fStep = fStep;
    s_partyArg.bFrozen = bFrozen ? 1 : 0;
    s.m_iPartyJob = StartJob(&PartyJob, &s_partyArg, "StagePartyJob");
    s_bPartyPending = 1;
    if (bFrozen) {
        return;
    }
    CActStageWorld& w = StageWorld();
    // This loop runs on the calling thread while a queued party job may still be working, so
    // whatever both sides touch has to stand simultaneous access.
    for (s32 i = 0; i < STAGE_ENEMY_SLOTS; ++i) {
        w.Do(STAGE_DO_ENEMY_UPDATE, i, 0, fStep);
    }
}

// The pending flag, not the slot, decides whether the post steps run: a job that ran in place has
// slot -1 but still needs them. They come after the wait because they follow up on what the job
// did.
void JoinStageJobs()
{
    CActStage& s = GetActStage();
    CActStageWorld& w = StageWorld();
    if (s_bSeqPending != 0) {
        if (s.m_iSeqJob >= 0) {
            PollThread(s.m_iSeqJob, -1);
        }
        s.m_iSeqJob = -1;
        s_bSeqPending = 0;
        w.Do(STAGE_DO_SEQ_ACTORS_POST);
        return;
    }
    if (s_bPartyPending != 0) {
        if (s.m_iPartyJob >= 0) {
            PollThread(s.m_iPartyJob, -1);
        }
        s.m_iPartyJob = -1;
        s_bPartyPending = 0;
        // The flag is read afresh here, so a freeze set after the start skips the post steps
        // although the party job ran.
        if (!Frozen()) {
            w.Do(STAGE_DO_PARTY_POST);
            w.Do(STAGE_DO_ENEMY_POST);
        }
    }
}

void StageWorldUpdate()
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    // While frozen only the interface moves, which keeps the pause menu alive over a standing
    // world.
    if (Frozen()) {
        w.Do(STAGE_DO_UI_UPDATE);
        return;
    }
    const f32 dt = GetScaledFrameStep();
    if (s.m_nMode != STAGE_MODE_CLEAR) {
        w.Do(STAGE_DO_FIELD_CASTS, 0, 0, dt);
    }
    w.Do(STAGE_DO_PARTY_FRAME);
    w.Do(STAGE_DO_ENEMY_FRAME, 0, 0, dt);
    w.Do(STAGE_DO_OBJECTS_UPDATE, 0, 0, dt);
    w.Do(STAGE_DO_ITEMS_UPDATE, 0, 0, dt);
    w.Do(STAGE_DO_MODEL_EFFECTS_UPDATE, 0, 0, dt);
    w.Do(STAGE_DO_EVENTS_UPDATE, 0, 0, dt);
    w.Do(STAGE_DO_UI_UPDATE);
    w.Do(STAGE_DO_WIPE_UPDATE, 0, 0, dt);
    // Shots alone have the stage speed multiplied in here; the other steps get the plain frame
    // step.
    w.Do(STAGE_DO_SHOTS_UPDATE, 0, 0, dt * GetStageSpeed());
    w.Do(STAGE_DO_CAST0_PASSES);
    // Event state 11 holds back the camera here and its input in StageCalc; both tests must stay
    // alike.
    if (w.Ask(STAGE_ASK_EVENT_STATE, 11) == 0) {
        // The draw pass takes its view and projection from the active camera.
        CSharedDrawLock lock;
        s.m_cCameraMgr.Update();
    }
    w.Do(STAGE_DO_HIT_STEPS);
}

// The reduced update of the continue mode: no enemies, objects, items, events or shots. The frozen
// flag is not looked at, and the field casts take a fixed step of 1.0, while the wipe follows the
// scaled time.
void StageWorldUpdateLite()
{
    CActStageWorld& w = StageWorld();
    w.Do(STAGE_DO_FIELD_CASTS, 0, 0, 1.0f);
    w.Do(STAGE_DO_PARTY_FRAME);
    w.Do(STAGE_DO_UI_UPDATE);
    w.Do(STAGE_DO_WIPE_UPDATE, 0, 0, GetScaledFrameStep());
    CSharedDrawLock lock;
    GetActStage().m_cCameraMgr.Update();
}

// The update for scenes: the sequence actors are stepped where StageWorldUpdate steps party and
// enemies. The steps are a fixed 1.0 except for the wipe. The lock is taken last and held to the
// end, so it covers just the camera.
void StageWorldUpdateScene()
{
    CActStageWorld& w = StageWorld();
    w.Do(STAGE_DO_FIELD_CASTS, 0, 0, 1.0f);
    w.Do(STAGE_DO_SEQ_ACTORS_UPDATE, 0, 0, 1.0f);
    w.Do(STAGE_DO_MODEL_EFFECTS_UPDATE, 0, 0, 1.0f);
    w.Do(STAGE_DO_UI_UPDATE);
    w.Do(STAGE_DO_WIPE_UPDATE, 0, 0, GetScaledFrameStep());
    CSharedDrawLock lock;
    GetActStage().m_cCameraMgr.Update();
}

void StageCalc()
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    const f32 dt = GetScaledFrameStep();
    ++s.m_nFrameCount;
    // The mini-map's lists are emptied here, not by the draw that reads
    // them: in real time the draw thread may come round twice between two
    // calculations, or a calculation twice between two draws, and the map
    // would show nothing, or every point twice. Each draw shows the last
    // calculation's points.
    w.Do(STAGE_DO_MAP_LISTS_CLEAR);
    if (w.Ask(STAGE_ASK_EVENT_STATE, 11) == 0) {
        s.m_cCameraMgr.UpdateFpsInput();
    }
    // In a freeze the drawn casts are only synchronised and the shots idled. What follows this
    // branch, such as interface animation, blur and map points, goes on in both cases.
    if (Frozen()) {
        w.Do(STAGE_DO_CAST1_SYNC);
        w.Do(STAGE_DO_SHOTS_IDLE);
    } else {
        w.Do(STAGE_DO_SEQ_CALC);
        w.Do(STAGE_DO_CAST0_CALC);
        if (s.m_nMode != STAGE_MODE_CLEAR) {
            w.Do(STAGE_DO_FIELD_CALC);
        }
        w.Do(STAGE_DO_MOVE_CASTS_TO_DRAW);
        w.Do(STAGE_DO_MODEL_EFFECTS_CALC);
        w.Do(STAGE_DO_CAMERA_EFFECT_FOLLOW);
        w.Do(STAGE_DO_LISTENER);
    }
    if (w.Ask(STAGE_ASK_DISPLAY_CHANGING) == 0) {
        w.Do(STAGE_DO_EFFECT_UPDATE);
    }
    w.Do(STAGE_DO_UI_ANIMATE);
    w.Do(STAGE_DO_BLUR_STEP, 0, 0, dt);
    w.Do(STAGE_DO_PARTY_STATS_FRAME);
    w.Do(STAGE_DO_ENEMY_MAP_POINTS);
    w.Do(STAGE_DO_EVENTS_CALC);
}

// The mode hook runs after the calculation, so a mode it sets first shows in the next update.
// m_bPlayHookRunning is cleared before the hook and set again by StageModePlayHook, so it is 1
// only if the play hook got past its child state test this frame.
int ActStageLockedUpdate(CTask* /*pTask*/)
{
    CActStage& s = GetActStage();
    if (GetStageGameKind() == STAGE_GAME_VS) {
        StepStageChatter();
    }
    StageCalc();
    s.m_bPlayHookRunning = 0;
    if (s.m_pModeHook != nullptr) {
        s.m_pModeHook();
    }
    return 0;
}

int StagePreDraw(CTask* /*pTask*/)
{
    CActStageWorld& w = StageWorld();
    if (w.Ask(STAGE_ASK_DISPLAY_CHANGING) == 0) {
        w.Do(STAGE_DO_EFFECT_PRE_DRAW, Frozen() ? 0 : 1);
    }
    return 0;
}

int StageDrawPass(CTask* /*pTask*/)
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    // Leaving here also passes over the capture at the end, so a STAGE_CAPTURE_DRAW request waits
    // for a frame that draws the stage.
    if (w.Ask(STAGE_ASK_SEQ_SHOWS_STILL) != 0) {
        return 0;
    }
    const Vector4 white(1.0f, 1.0f, 1.0f, 1.0f);
    SetRenderMode(0);
    SetAlphaRef(0.0f);
    SetShaderAmbient(white);
    w.Do(STAGE_DO_CAST1_DRAW);
    if (IsFieldVisible()) {
        SetShaderAmbient(white);
        w.Do(STAGE_DO_FIELD_DRAW);
    }
    // Loaded once, so the comparisons below judge the same scene. The three names are the ones
    // FightEndUpdate picks for a victory; after another scene the party is not drawn this way.
    const u32 uScene = s.m_uPlayingScene.load();
    if (s.m_nMode == STAGE_MODE_CLEAR && uScene != 0 &&
        (uScene == CalcNameHash("demo_clear_single") || uScene == CalcNameHash("demo_clear_double") ||
         uScene == CalcNameHash("demo_clear_double_g"))) {
        w.Do(STAGE_DO_PARTY_DRAW_STREAM);
    }
    SetShaderAmbient(white);
    w.Do(STAGE_DO_CAST1_PASS_B);
    // STAGE_MODE_SCENE_B is left out on purpose of this test's list: costume break and boss scenes
    // keep their effects, victory scenes do not.
    const bool bQuiet = s.m_nChildState == STAGE_STEP_PLAY &&
                        (s.m_nMode == STAGE_MODE_CONTINUE || s.m_nMode == STAGE_MODE_SCENE ||
                         s.m_nMode == STAGE_MODE_CLEAR);
    if (!bQuiet) {
        // Asked once for both effect groups, so that they are drawn or left out together.
        const bool bChanging = w.Ask(STAGE_ASK_DISPLAY_CHANGING) != 0;
        w.Do(STAGE_DO_MODEL_EFFECTS_DRAW);
        if (!bChanging) {
            w.Do(STAGE_DO_EFFECT_DRAW_GROUP, 0);
        }
        w.Do(STAGE_DO_CAST1_PASS_C);
        if (!bChanging) {
            w.Do(STAGE_DO_EFFECT_DRAW_GROUP, 1);
        }
        w.Do(STAGE_DO_TUTORIAL_DRAW);
    }
    ServeStageCapture(STAGE_CAPTURE_DRAW);
    return 0;
}

int StageLastDraw(CTask* /*pTask*/)
{
    CActStageWorld& w = StageWorld();
    w.Do(STAGE_DO_SEQ_DRAW_STILL);
    SetRenderMode(0);
    const bool bFrozen = Frozen();
    if (!bFrozen) {
        w.Do(STAGE_DO_CAST1_PASS_D);
        w.Do(STAGE_DO_ENEMY_OVERHEAD_DRAW);
    }
    w.Do(STAGE_DO_UI_DRAW);
    if (!bFrozen) {
        w.Do(STAGE_DO_EFFECT_DRAW_GROUP, 1);
    }
    w.Do(STAGE_DO_BLUR_DRAW);
    w.Do(STAGE_DO_WIPE_DRAW);
    // Taken after interface, blur and wipe but before the stage fade, so the picture never holds
    // the fade's cover.
    ServeStageCapture(STAGE_CAPTURE_LAST);
    GetStageFade().Draw();
    return 0;
}

void InstallStageDraws(CTask* pTask)
{
    if (pTask == nullptr) {
        return;
    }
    pTask->SetPreDrawFunc(&StagePreDraw);
    pTask->SetDrawFunc(&StageDrawPass);
    pTask->SetOverlayDrawFunc(&StageLastDraw);
}

void RemoveStageDraws(CTask* pTask)
{
    if (pTask == nullptr) {
        return;
    }
    pTask->SetPreDrawFunc(nullptr);
    pTask->SetDrawFunc(nullptr);
    pTask->SetOverlayDrawFunc(nullptr);
}

// More than a question: the answer is stored, and a stored yes makes StageModePlayHook open the
// pause menu on its next unfrozen pass. The range test needs the game kinds from STAGE_GAME_STORY
// to STAGE_GAME_TOWER to stay consecutive.
bool CanOpenStagePause()
{
    CActStage& s = GetActStage();
    bool bYes = false;
    if (s.m_nChildState == STAGE_STEP_PLAY && !Frozen()) {
        const s32 k = GetStageGameKind();
        bYes = s.m_nMode == STAGE_MODE_PLAY && k >= STAGE_GAME_STORY && k <= STAGE_GAME_TOWER;
    }
    s.m_bPauseAnswer = bYes ? 1 : 0;
    return bYes;
}

void ResetStageChatter()
{
    StageChatter& c = GetActStage().m_chatter;
    c.bOn = 0;
    c.bSuspended = 0;
    c.bStarted = 0;
    c.bCounting = 0;
    c.fTimer = STAGE_CHATTER_TIME;
}

// Speaks one of three openings (rand() % 3 gives 0, 1 or 2), then a voice of group 1 after each
// silence of STAGE_CHATTER_TIME. A playing voice refills the timer, so the silence is counted from
// the end of the last voice.
void StepStageChatter()
{
    CActStageWorld& w = StageWorld();
    StageChatter& c = GetActStage().m_chatter;
    if (c.bOn == 0 || c.bSuspended != 0) {
        return;
    }
    w.Do(STAGE_DO_VOICE_SEQ_STEP);
    if (w.Ask(STAGE_ASK_VOICE_SEQ_PLAYING) != 0) {
        c.fTimer = STAGE_CHATTER_TIME;
        return;
    }
    if (c.bStarted == 0) {
        w.Do(STAGE_DO_VOICE_GROUP, 0, std::rand() % 3);
        c.bStarted = 1;
        c.bCounting = 1;
        return;
    }
    if (c.bCounting != 0) {
        c.fTimer -= GetScaledFrameStep();
        if (c.fTimer < 0.0f) {
            w.Do(STAGE_DO_VOICE_GROUP, 1);
            c.fTimer = STAGE_CHATTER_TIME;
        }
    }
}
