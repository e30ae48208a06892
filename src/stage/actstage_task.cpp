// The stage task and its child: init, preload, set-up, the thirteen load
// steps, build, reset for a retry, teardown, and the stage result.
#include "stage/actstage.h"

#include <cstdio>
#include <cstring>

#include "data/game_state.h"
#include "stage/actstage_world.h"
#include "system/ctask.h"
#include "system/cwaitobject.h"
#include "system/cvsync.h"
#include "system/program_hooks.h"
#include "system/shared_state.h"

s32 g_nStageResult = STAGE_RESULT_RETIRE;

namespace {

CActStage* s_pStage = nullptr;
CFadeInst s_stageFade;

// What the stage task owns beside the world object.
struct StageTaskState {
    u32 auKeys[STAGE_KEY_CAPACITY];
    s32 iKeyCount;
    s32 iGameKind;
    s32 iEntryFloor;
    s32 iRunFloor;
    StageEnemyKey aEnemies[STAGE_ENEMY_KEY_CAPACITY];
    s32 iEnemyCount;
    u8 bPreloadOpened;
    s32 iPreloadStep;
};
StageTaskState s_task{};

// Each load step is reported once, when it begins ("stage load 0".."12").
s32 s_iNotedLoadStep = -1;
void NoteLoadStep(s32 iStep)
{
    if (iStep <= s_iNotedLoadStep) {
        return;
    }
    s_iNotedLoadStep = iStep;
    char szStep[32];
    std::snprintf(szStep, sizeof(szStep), "stage load %d", iStep);
    NoteStep(szStep);
}

// A step that waits on the loader.
bool Loaded() { return StageWorld().Ask(STAGE_ASK_LOAD_FINISHED) != 0; }

// Party member 0, and member 1 when the party has two.
void AddPartyKeys()
{
    CActStageWorld& w = StageWorld();
    const s32 n = w.Ask(STAGE_ASK_PARTY_COUNT);
    for (s32 i = 0; i < n && i < 2; ++i) {
        AddStageCharaKey(w.GetPartyKey(i));
    }
}

// At most 32 distinct enemies of the stage's scenes; the flagged ones carry
// effects, so their keys join the stage key list while it has room.
void CollectEnemyKeys()
{
    u32 auKeys[STAGE_ENEMY_KEY_CAPACITY] = {};
    s32 aiVariants[STAGE_ENEMY_KEY_CAPACITY] = {};
    u8 auFlags[STAGE_ENEMY_KEY_CAPACITY] = {};
    s32 n = StageWorld().CollectEnemyKeys(auKeys, aiVariants, auFlags, STAGE_ENEMY_KEY_CAPACITY);
    if (n < 0) {
        n = 0;
    }
    if (n > STAGE_ENEMY_KEY_CAPACITY) {
        n = STAGE_ENEMY_KEY_CAPACITY;
    }
    s_task.iEnemyCount = 0;
    for (s32 i = 0; i < n; ++i) {
        if (auKeys[i] == 0) {
            continue;
        }
        StageEnemyKey& e = s_task.aEnemies[s_task.iEnemyCount++];
        e.uKey = auKeys[i];
        e.iVariant = aiVariants[i];
        e.uFlag = auFlags[i];
        if (e.uFlag != 0) {
            AddStageCharaKey(e.uKey);
        }
    }
}

}  // namespace

void CActStage::ClearState()
{
    m_nChildState = STAGE_STEP_SETUP;
    m_nPrevMode = 0;
    m_nMode = 0;
    m_nModeStep = STAGE_MODE_STEP_FIRST;
    m_uFlags = 0;
    m_iPartyJob = -1;
    m_iSeqJob = -1;
    m_fFinishTimer = 0.0f;
    m_pSceneChara = nullptr;
    m_iSceneNextMode = -1;
    m_iSceneNextStep = -1;
    m_uSceneKey = 0;
    m_uPlayingScene = 0;
    m_iChangeKind = 0;
    m_pScreenTex = &m_cScreenTex;
    m_uCapture = 0;
    std::memset(m_anModeCounter, 0, sizeof(m_anModeCounter));
    m_pModeUpdate = nullptr;
    m_pModeHook = nullptr;
    m_nFrameCount = 0;
    m_bFirstEntry = 1;
    m_chatter = StageChatter{};
    m_bPauseAnswer = 0;
    m_bPlayHookRunning = 0;
    m_iSavedPadMode = 0;
    m_fModeTimer = 0.0f;
    m_bAssist = 0;
    m_fFinishWait = 0.0f;
    m_iOpeningLine = -1;
    m_bResultCountdown = 0;
    m_bFrozenAtStart = 0;
}

void ConstructActStage()
{
    if (s_pStage == nullptr) {
        // Lives for the program's run; built in the program's global order.
        static CActStage s_stage;
        s_pStage = &s_stage;
    }
}

CActStage& GetActStage()
{
    ConstructActStage();
    return *s_pStage;
}

CFadeInst& GetStageFade() { return s_stageFade; }

void StartStageFade(StageFadeKind eKind, f32 fFrames)
{
    CSharedDrawLock guard;
    switch (eKind) {
    case STAGE_FADE_OUT_BLACK:
        s_stageFade.FadeOutBlack(fFrames, 1.0f);
        break;
    case STAGE_FADE_OUT_WHITE:
        s_stageFade.FadeOutWhite(fFrames, 1.0f);
        break;
    case STAGE_FADE_IN_BLACK:
        s_stageFade.FadeInBlack(fFrames, 1.0f);
        break;
    case STAGE_FADE_IN_WHITE:
        s_stageFade.FadeInWhite(fFrames, 1.0f);
        break;
    }
}

s32 GetStageResult() { return g_nStageResult; }
s32 GetTowerRunFloor() { return s_task.iRunFloor; }
void SetStageTowerRunFloor(s32 iFloor) { s_task.iRunFloor = iFloor; }
s32 GetStageGameKind() { return s_task.iGameKind; }

bool IsFightEnded()
{
    const CActStage& s = GetActStage();
    return s.m_nChildState == STAGE_STEP_PLAY && s.m_nMode == STAGE_MODE_FIGHT_END;
}

s32 AddStageCharaKey(u32 uKey)
{
    if (uKey == 0) {
        return -1;
    }
    // A key already listed keeps its place: each names one effect bank,
    // loaded once (the preload and the load both add the party's keys).
    for (s32 i = 0; i < s_task.iKeyCount; ++i) {
        if (s_task.auKeys[i] == uKey) {
            return i;
        }
    }
    // The list holds 11 keys: what comes after that is dropped.
    if (s_task.iKeyCount >= STAGE_KEY_CAPACITY) {
        return -1;
    }
    s_task.auKeys[s_task.iKeyCount] = uKey;
    return s_task.iKeyCount++;
}

void ClearStageKeys()
{
    s_task.iKeyCount = 0;
    s_task.iEnemyCount = 0;
}

s32 GetStageKeyCount() { return s_task.iKeyCount; }
u32 GetStageKey(s32 i) { return i >= 0 && i < s_task.iKeyCount ? s_task.auKeys[i] : 0; }
s32 GetStageEnemyKeyCount() { return s_task.iEnemyCount; }
const StageEnemyKey* GetStageEnemyKey(s32 i)
{
    return i >= 0 && i < s_task.iEnemyCount ? &s_task.aEnemies[i] : nullptr;
}
s32 GetStagePreloadStep() { return s_task.iPreloadStep; }
s32 GetStageLoadStep() { return static_cast<s32>(GetActStage().m_anModeCounter[0]); }

s32 PartyPairAchievement(s32 iCharaA, s32 iCharaB)
{
    const s32 a = iCharaA < iCharaB ? iCharaA : iCharaB;
    const s32 b = iCharaA < iCharaB ? iCharaB : iCharaA;
    if (a == 0 && b == 4) return 31;
    if (a == 1 && b == 5) return 32;
    if (a == 2 && (b == 6 || b == 7)) return 33;
    if (a == 3 && b == 4) return 34;
    if (a == 8 && b == 9) return 30;
    return 0;
}

void UnlockPartyPairAchievement()
{
    CActStageWorld& w = StageWorld();
    if (w.Ask(STAGE_ASK_PARTY_COUNT) != 2) {
        return;
    }
    const s32 n = PartyPairAchievement(w.Ask(STAGE_ASK_LEADER_CHARA_NO), w.Ask(STAGE_ASK_PARTNER_CHARA_NO));
    if (n != 0) {
        w.Do(STAGE_DO_ACHIEVEMENT, n);
    }
}

void ActStageInit(CTask* pTask)
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    {
        CSharedDrawLock guard;
        s_stageFade.Init();
    }
    const s32 iMode = GetGameMode();
    s_task.iGameKind = iMode >= STAGE_GAME_STORY && iMode <= STAGE_GAME_TOWER ? iMode : STAGE_GAME_STORY;
    w.Do(STAGE_DO_EFFECT_BANKS_RELEASE);
    w.Do(STAGE_DO_BLUR_INIT);
    w.Do(STAGE_DO_WIPE_INIT);
    w.Do(STAGE_DO_RESET_ARENA, 3);
    w.Do(STAGE_DO_RESET_ARENA, 2);
    w.Do(STAGE_DO_COLLISION_INIT);
    w.Do(STAGE_DO_CAST_LISTS_INIT);
    w.Do(STAGE_DO_MENU_STICK_LOCK, 0);
    w.Do(STAGE_DO_BOOT_PACK_RESET);
    s.ClearState();
    w.Do(STAGE_DO_BOOT_POOL_CREATE);
    s.m_pStageTask = pTask;
    s.m_cCameraMgr.SetStreamCamera(&s.m_cStreamCamera);
    s.m_cCameraMgr.Init();
    SetCameraMgr(&s.m_cCameraMgr);
    w.Do(STAGE_DO_UI_INIT);
    if (pTask != nullptr) {
        pTask->SetKillFunc(&ActStageRelease);
    }
    s_task.iEntryFloor = GetTowerFloor();
    s_task.iRunFloor = s_task.iEntryFloor;
    s.m_cScreenTex.Release();
    // The still the result screen shows: an opaque target (no alpha) the
    // capture writes the picture's colour into. Recoverable, as every
    // render target is: a device lost mid-fight releases it for the reset
    // and makes it again.
    s.m_cScreenTex.Init();
    s.m_cScreenTex.CreateRenderTarget(GetScreenWidth(), GetScreenHeight(), "ActStageScreen", 1, 0, 1);
    w.Do(STAGE_DO_CAPTURE_STATE, 1);
    w.Do(STAGE_DO_DISPLAY_CALLBACK, 0);
}

bool ActStagePreload()
{
    // The loading screen animates on the drawing thread while these steps
    // bind the stage's menus and models, some of them from the same shared
    // model data; each step is short (loads only poll here), so the draw pass
    // simply waits for it.
    CSharedDrawLock guard;
    CActStageWorld& w = StageWorld();
    switch (s_task.iPreloadStep) {
    case STAGE_PRELOAD_STEP_OPEN:
        s_task.bPreloadOpened = 1;
        w.Do(STAGE_DO_LOADING_OPEN, 2);
        w.Do(STAGE_DO_FAST_LOAD, 1);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_REQUEST_BOOT_PACK;
        return false;
    case STAGE_PRELOAD_STEP_REQUEST_BOOT_PACK:
        w.Do(STAGE_DO_BOOT_PACK_REQUEST);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_BIND_BOOT_PACK;
        return false;
    case STAGE_PRELOAD_STEP_BIND_BOOT_PACK:
        if (!Loaded()) {
            return false;
        }
        w.Do(STAGE_DO_BOOT_PACK_BIND, 0);
        [[fallthrough]];
    case STAGE_PRELOAD_STEP_LOAD_UI:
        w.Do(STAGE_DO_UI_LOAD);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_BIND_UI;
        return false;
    case STAGE_PRELOAD_STEP_BIND_UI:
        if (!Loaded()) {
            return false;
        }
        w.Do(STAGE_DO_UI_BIND);
        [[fallthrough]];
    case STAGE_PRELOAD_STEP_REQUEST_SE:
        w.Do(STAGE_DO_ACT_SE_REQUEST);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_BIND_SE;
        return false;
    case STAGE_PRELOAD_STEP_BIND_SE:
        if (!Loaded()) {
            return false;
        }
        w.Do(STAGE_DO_ACT_SE_BIND);
        [[fallthrough]];
    case STAGE_PRELOAD_STEP_INIT_MODEL_EFFECTS:
        ClearStageKeys();
        AddPartyKeys();
        w.Do(STAGE_DO_MODEL_EFFECTS_INIT);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_REQUEST_MODEL_EFFECTS;
        return false;
    case STAGE_PRELOAD_STEP_REQUEST_MODEL_EFFECTS:
        w.Do(STAGE_DO_MODEL_EFFECTS_REQUEST);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_BUILD_MODEL_EFFECTS;
        return false;
    case STAGE_PRELOAD_STEP_BUILD_MODEL_EFFECTS:
        if (!Loaded()) {
            return false;
        }
        w.Do(STAGE_DO_MODEL_EFFECTS_BUILD);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_DONE;
        return true;
    default:
        return true;
    }
}

void ActStageSetup()
{
    CActStage& s = GetActStage();
    StageWorld().Do(STAGE_DO_CTRLS_INIT);
    StageWorld().Do(STAGE_DO_PARTY_INIT);
    s.m_nMode = STAGE_MODE_INTRO;
    s.m_pModeUpdate = nullptr;
    s.m_pModeHook = nullptr;
    s.m_uFlags = 0;
    s.m_uCapture = 0;
}

namespace {

// A stage without its archive or its field has no enemy and no ground: it
// is never played. The loading screen closes, the player is told, and the
// stage ends as a retired one, which takes every flow back to its map.
void FailStageLoad()
{
    CActStage& s = GetActStage();
    CActStageWorld& w = StageWorld();
    w.Do(STAGE_DO_FAST_LOAD, 0);
    s_task.bPreloadOpened = 0;
    w.Do(STAGE_DO_LOADING_CLOSE);
    s.m_anModeCounter[0] = 0;
    s.m_nChildState = STAGE_STEP_LOAD_FAILED;
    NoteStep("stage data missing");
}

// The steps of a stage that could not load: the loading screen closed, the
// notice shown and closed. True when the stage may end.
bool ActStageLoadFailedStep()
{
    CActStageWorld& w = StageWorld();
    u32& step = GetActStage().m_anModeCounter[0];
    switch (step) {
    case 0:
        if (w.Ask(STAGE_ASK_LOADING_CLOSED) == 0) {
            return false;
        }
        w.Do(STAGE_DO_LOAD_FAULT_NOTICE);
        step = 1;
        return false;
    default:
        return w.Ask(STAGE_ASK_NOTICE_OPEN) == 0;
    }
}

}  // namespace

bool ActStageLoadStep()
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    u32& step = s.m_anModeCounter[0];
    switch (step) {
    case STAGE_LOAD_STEP_OPEN:
        s_iNotedLoadStep = -1;
        NoteLoadStep(STAGE_LOAD_STEP_OPEN);
        if (s_task.bPreloadOpened == 0) {
            w.Do(STAGE_DO_LOADING_OPEN, 2);
        }
        AddPartyKeys();
        w.Do(STAGE_DO_FAST_LOAD, 1);
        step = STAGE_LOAD_STEP_REQUEST_STAGE_FILE;
        return false;
    case STAGE_LOAD_STEP_REQUEST_STAGE_FILE:
        NoteLoadStep(STAGE_LOAD_STEP_REQUEST_STAGE_FILE);
        w.Do(STAGE_DO_STAGE_FILE_REQUEST, s_task.iGameKind);
        step = STAGE_LOAD_STEP_PARSE_STAGE_FILE;
        return false;
    case STAGE_LOAD_STEP_PARSE_STAGE_FILE:
        NoteLoadStep(STAGE_LOAD_STEP_PARSE_STAGE_FILE);
        if (!Loaded()) {
            return false;
        }
        w.Do(STAGE_DO_ENEMY_RESERVE);
        w.Do(STAGE_DO_STAGE_FILE_PARSE);
        if (w.Ask(STAGE_ASK_STAGE_FILE_FAULT) != 0) {
            FailStageLoad();
            return false;
        }
        [[fallthrough]];
    case STAGE_LOAD_STEP_LOAD_SCENES:
        NoteLoadStep(STAGE_LOAD_STEP_LOAD_SCENES);
        w.Do(STAGE_DO_SCENES_LOAD);
        [[fallthrough]];
    case STAGE_LOAD_STEP_REQUEST_RESOURCES:
        NoteLoadStep(STAGE_LOAD_STEP_REQUEST_RESOURCES);
        w.Do(STAGE_DO_PARTY_RESOURCES);
        CollectEnemyKeys();
        w.Do(STAGE_DO_ENEMY_RESOURCES, s_task.iEnemyCount);
        step = STAGE_LOAD_STEP_BIND_RESOURCES;
        return false;
    case STAGE_LOAD_STEP_BIND_RESOURCES:
        NoteLoadStep(STAGE_LOAD_STEP_BIND_RESOURCES);
        if (!Loaded()) {
            return false;
        }
        w.Do(STAGE_DO_CHARA_RESOURCES_BIND);
        w.Do(STAGE_DO_PARTY_LOAD);
        [[fallthrough]];
    case STAGE_LOAD_STEP_REQUEST_EFFECT_BANKS:
        NoteLoadStep(STAGE_LOAD_STEP_REQUEST_EFFECT_BANKS);
        w.Do(STAGE_DO_EFFECT_BANKS_REQUEST);
        step = w.Ask(STAGE_ASK_EFFECT_BANK_PENDING) != 0 ? STAGE_LOAD_STEP_EFFECT_BANKS : STAGE_LOAD_STEP_LOAD_FIELD;
        return false;
    case STAGE_LOAD_STEP_EFFECT_BANKS:
        NoteLoadStep(STAGE_LOAD_STEP_EFFECT_BANKS);
        if (!Loaded()) {
            return false;
        }
        [[fallthrough]];
    case STAGE_LOAD_STEP_LOAD_FIELD:
        NoteLoadStep(STAGE_LOAD_STEP_LOAD_FIELD);
        w.Do(STAGE_DO_FIELD_LOAD);
        step = STAGE_LOAD_STEP_FIELD;
        return false;
    case STAGE_LOAD_STEP_FIELD:
        NoteLoadStep(STAGE_LOAD_STEP_FIELD);
        if (!Loaded()) {
            return false;
        }
        if (w.Ask(STAGE_ASK_FIELD_FAULT) != 0) {
            FailStageLoad();
            return false;
        }
        [[fallthrough]];
    case STAGE_LOAD_STEP_LOAD_ITEMS:
        NoteLoadStep(STAGE_LOAD_STEP_LOAD_ITEMS);
        w.Do(STAGE_DO_ITEMS_LOAD);
        step = STAGE_LOAD_STEP_BIND_ITEMS;
        return false;
    case STAGE_LOAD_STEP_BIND_ITEMS:
        NoteLoadStep(STAGE_LOAD_STEP_BIND_ITEMS);
        if (!Loaded()) {
            return false;
        }
        w.Do(STAGE_DO_ITEMS_BIND);
        [[fallthrough]];
    case STAGE_LOAD_STEP_CLOSE_LOADING:
        NoteLoadStep(STAGE_LOAD_STEP_CLOSE_LOADING);
        w.Do(STAGE_DO_FAST_LOAD, 0);
        StartStageFade(STAGE_FADE_OUT_BLACK, 0.0f);
        w.Do(STAGE_DO_BACK_CAMERA_FOV);
        s.m_cCameraMgr.GetBackCamera()->SetFov(0.6981317f);
        s_task.bPreloadOpened = 0;
        w.Do(STAGE_DO_LOADING_CLOSE);
        step = STAGE_LOAD_STEP_DONE;
        return w.Ask(STAGE_ASK_LOADING_CLOSED) != 0;
    default:
        return w.Ask(STAGE_ASK_LOADING_CLOSED) != 0;
    }
}

void ActStageBuild()
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    w.Do(STAGE_DO_BOOT_PACK_BIND, 1);
    RemoveStageDraws(s.m_pStageTask != nullptr ? s.m_pStageTask->GetFirstChild() : nullptr);
    w.Do(STAGE_DO_FIELD_BUILD);
    w.Do(STAGE_DO_UI_MINI_MAP);
    w.Do(STAGE_DO_PARTY_BUILD);
    w.Do(STAGE_DO_ENEMY_BIND);
    w.Do(STAGE_DO_EFFECT_PREPARE);
    w.Do(STAGE_DO_EVENTS_LOAD);
    w.Do(STAGE_DO_OBJECTS_LOAD);
    w.Do(STAGE_DO_ITEMS_BUILD);
    Vector4 pos[2] = {Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
    w.GetStartPos(&pos[0], &pos[1]);
    w.Do(STAGE_DO_PARTY_PLACE, 0, 0, 0.0f, pos);
    w.Do(STAGE_DO_SHOTS_CREATE);
    w.Do(STAGE_DO_CAMERA_START);
    w.Do(STAGE_DO_PARTY_STATUS_INIT);
}

bool ActStageReset()
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    u32& step = s.m_anModeCounter[1];
    if (step == 0) {
        if (!s_stageFade.IsIdle()) {
            return false;
        }
        s.m_cCameraMgr.ChooseMode(false);
        w.Do(STAGE_DO_MENU_STICK_LOCK, 0);
        s.m_nFrameCount = 0;
        w.Do(STAGE_DO_EFFECTS_STOP_ALL);
        w.Do(STAGE_DO_STAGE_SPEED_RESET);
        w.Do(STAGE_DO_STOP_STAGE_SOUNDS);
        step = 1;
        return false;
    }
    w.Do(STAGE_DO_ENEMY_RESET);
    w.Do(STAGE_DO_SCENES_RESET);
    w.Do(STAGE_DO_FIELD_RESET);
    w.Do(STAGE_DO_OBJECTS_RESET);
    w.Do(STAGE_DO_ITEMS_RESET);
    w.Do(STAGE_DO_EVENTS_RESTART);
    w.Do(STAGE_DO_EVENT_CLEAR_STATE, 0);
    w.Do(STAGE_DO_SEQ_RESET);
    w.Do(STAGE_DO_UI_CLEAR_DAMAGE);
    Vector4 pos[2] = {Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
    w.GetStartPos(&pos[0], &pos[1]);
    SetStageMode(STAGE_MODE_PLAY);
    ClearStageFlag(STAGE_FLAG_FROZEN);
    w.Do(STAGE_DO_PARTY_PLACE, 0, 0, 0.0f, pos);
    w.Do(STAGE_DO_PAD_BRAIN_MODE, 7);
    s.m_cCameraMgr.ChooseMode(false);
    w.Do(STAGE_DO_MENU_STICK_LOCK, 0);
    w.Do(STAGE_DO_CAMERA_START);
    InstallStageDraws(s.m_pStageTask != nullptr ? s.m_pStageTask->GetFirstChild() : nullptr);
    StageWorldUpdate();
    w.Do(STAGE_DO_UI_RESET_RETRY);
    step = 0;
    return true;
}

int ActStageMainTask(CTask* pTask)
{
    // The party job, the enemy loop and the modes change the characters, the
    // cameras, the effects and the in-stage display in place, and the draw
    // pass reads those same objects through cast list 1 on "DispThread": the
    // stage's update and its draw never overlap. The party job runs and is
    // joined inside this scope and takes no draw lock of its own.
    CSharedDrawLock lock;
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    switch (s.m_nChildState) {
    case STAGE_STEP_SETUP:
        ActStageSetup();
        s.m_anModeCounter[0] = 0;
        s.m_fFinishTimer = 0.0f;
        s.m_nChildState = STAGE_STEP_LOAD;
        s.m_nModeStep = STAGE_MODE_STEP_FIRST;
        std::memset(s.m_anModeCounter, 0, sizeof(s.m_anModeCounter));
        pTask->SetKillFunc(&ActStageMainRelease);
        break;
    case STAGE_STEP_LOAD:
        if (ActStageLoadStep()) {
            ActStageBuild();
            pTask->SetPostUpdateFunc(&ActStageLockedUpdate);
            InstallStageDraws(pTask);
            w.Do(STAGE_DO_UI_RESET_STAGE);
            s.m_nChildState = STAGE_STEP_PLAY;
            SetStageMode(STAGE_MODE_INTRO);
        }
        break;
    case STAGE_STEP_LOAD_FAILED:
        if (ActStageLoadFailedStep()) {
            g_nStageResult = STAGE_RESULT_RETIRE;
            s.m_nChildState = STAGE_STEP_FINISH;
        }
        break;
    case STAGE_STEP_PLAY:
        if (s.m_pModeUpdate != nullptr) {
            StartStageJobs();
            JoinStageJobs();
            s.m_pModeUpdate();
            w.Do(STAGE_DO_SOUND_FRAME);
        }
        break;
    case STAGE_STEP_RESET:
        if (ActStageReset()) {
            s.m_nChildState = STAGE_STEP_PLAY;
            SetStageMode(STAGE_MODE_INTRO);
        }
        break;
    case STAGE_STEP_FINISH:
        JoinStageJobs();
        s.m_fFinishTimer = 0.0f;
        s.m_nChildState = STAGE_STEP_WAIT;
        RemoveStageDraws(pTask);
        if (g_nStageResult == STAGE_RESULT_NEXT_FLOOR) {
            // The tower's next floor: the floor just cleared is torn down and
            // the next one loaded under the loading screen at once (the
            // screen is covered already; the load steps keep it open).
            w.Do(STAGE_DO_LOADING_OPEN, 2);
            s_task.bPreloadOpened = 1;
            pTask->SetParentResult(1);
            pTask->Kill();
        }
        break;
    case STAGE_STEP_WAIT:
        s.m_fFinishTimer += GetScaledFrameUnit();
        if (s.m_fFinishTimer > 1.5f * GetFrameRateF()) {
            pTask->SetParentResult(1);
            pTask->Kill();
        }
        break;
    default:
        break;
    }
    w.Do(STAGE_DO_ACTION_VOICE_STEP);
    return 0;
}

int ActStageTask(CTask* pTask)
{
    CActStage& s = GetActStage();
    switch (pTask->GetStep()) {
    case STAGE_TASK_STEP_START:
        ActStageInit(pTask);
        StartStageFade(STAGE_FADE_OUT_BLACK, 0.0f);
        s_task.iPreloadStep = STAGE_PRELOAD_STEP_OPEN;
        pTask->SetStep(STAGE_TASK_STEP_PRELOAD);
        break;
    case STAGE_TASK_STEP_PRELOAD:
        if (ActStagePreload()) {
            pTask->SetStep(STAGE_TASK_STEP_START_MAIN);
        }
        break;
    case STAGE_TASK_STEP_START_MAIN:
        if (CreateTask(pTask, nullptr, &ActStageMainTask, 0, 0, 0, 0) != nullptr) {
            pTask->SetStep(STAGE_TASK_STEP_MAIN);
        }
        break;
    case STAGE_TASK_STEP_MAIN:
        if (pTask->GetFirstChild() != nullptr) {
            break;
        }
        if (g_nStageResult == STAGE_RESULT_NEXT_FLOOR) {
            s.m_nChildState = STAGE_STEP_SETUP;
            StartStageFade(STAGE_FADE_IN_BLACK, 0.0f);
            pTask->SetStep(STAGE_TASK_STEP_START_MAIN);
        } else {
            pTask->SetStep(STAGE_TASK_STEP_END);
        }
        break;
    case STAGE_TASK_STEP_END: {
        char szResult[32];
        std::snprintf(szResult, sizeof(szResult), "stage result %d", g_nStageResult);
        NoteStep(szResult);
        pTask->SetParentResult(1);
        pTask->Kill();
        pTask->SetStep(STAGE_TASK_STEP_ENDED);
        break;
    }
    default:
        break;
    }
    {
        CSharedDrawLock guard;
        s_stageFade.Update(GetElapsedFrames());
    }
    return 0;
}

int ActStageMainRelease(CTask* /*pTask*/)
{
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    JoinStageJobs();
    // The frame's cast lists still hold the last frame's casts: empty them
    // before the owners below destroy those casts (the dropped items and the
    // placed objects are carved from pools that go with them).
    w.Do(STAGE_DO_CAST_LISTS_RELEASE);
    w.Do(STAGE_DO_ENEMY_RESOURCES_FREE, s_task.iEnemyCount);
    s_task.iEnemyCount = 0;
    w.Do(STAGE_DO_STOP_VOICES);
    w.Do(STAGE_DO_EFFECT_BANKS_UNLOAD);
    s_task.iKeyCount = 0;
    w.Do(STAGE_DO_PARTY_RELEASE);
    w.Do(STAGE_DO_ENEMY_RELEASE);
    w.Do(STAGE_DO_FIELD_RELEASE);
    w.Do(STAGE_DO_OBJECTS_RELEASE);
    w.Do(STAGE_DO_ITEMS_RELEASE);
    w.Do(STAGE_DO_EVENTS_RELEASE);
    w.Do(STAGE_DO_SEQ_RELEASE);
    w.Do(STAGE_DO_STAGE_FILE_RELEASE);
    w.Do(STAGE_DO_SCENES_RELEASE);
    w.Do(STAGE_DO_SHOTS_RELEASE);
    w.Do(STAGE_DO_END_HIT_STOP);
    w.Do(STAGE_DO_END_SLOW_MOTION);
    w.Do(STAGE_DO_RESET_ARENA, 3);
    s.m_pModeUpdate = nullptr;
    s.m_pModeHook = nullptr;
    return 0;
}

int ActStageRelease(CTask* pTask)
{
    // A kill from above (the scene switcher, the program's end) reaches this
    // task before its play child. The child's teardown releases the party,
    // the enemies and the field, which use the character resources and the
    // arena released below: it runs first. (A stage that ends by itself has
    // killed its child already.)
    if (pTask != nullptr) {
        pTask->KillChildren();
    }
    CActStageWorld& w = StageWorld();
    CActStage& s = GetActStage();
    {
        CSharedDrawLock guard;
        s_stageFade.Disable();
    }
    w.Do(STAGE_DO_FAST_LOAD, 0);
    s.m_nFrameCount = 0;
    s.m_uCapture = 0;
    w.Do(STAGE_DO_BOOT_POOL_RELEASE);
    s.m_cScreenTex.Release();
    w.Do(STAGE_DO_BLUR_RELEASE);
    w.Do(STAGE_DO_RELEASE_SOUND_TABLES);
    w.Do(STAGE_DO_WIPE_RELEASE);
    s.m_cCameraMgr.Release();
    if (GetCameraMgr() == &s.m_cCameraMgr) {
        SetCameraMgr(nullptr);
    }
    w.Do(STAGE_DO_UI_TERM);
    w.Do(STAGE_DO_CHARA_RESOURCES_RELEASE);
    w.Do(STAGE_DO_EFFECT_ACT_UNLOAD);
    w.Do(STAGE_DO_MODEL_EFFECTS_RELEASE);
    w.Do(STAGE_DO_EFFECT_BANKS_RELEASE);
    w.Do(STAGE_DO_COLLISION_RELEASE);
    s.m_nChildState = STAGE_STEP_SETUP;
    s.m_nMode = 0;
    s.m_nModeStep = STAGE_MODE_STEP_FIRST;
    s.m_pModeUpdate = nullptr;
    s.m_pModeHook = nullptr;
    s.m_pStageTask = nullptr;
    w.Do(STAGE_DO_STOP_VOICES);
    w.Do(STAGE_DO_RESIDENT_BANKS_RELEASE);
    w.Do(STAGE_DO_RESET_ARENA, 2);
    w.Do(STAGE_DO_CAPTURE_STATE, 0);
    w.Do(STAGE_DO_DISPLAY_CALLBACK, 0);
    ClearStageKeys();
    return 0;
}
