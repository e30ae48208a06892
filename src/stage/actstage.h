// The action stage's world object and the two tasks that run one quest stage.
//
// A flow creates ActStageTask (plain update slot) as a child of its scene
// task and waits for it to end; the stage task preloads the resident stage
// resources, runs its child ActStageMainTask (set-up, thirteen load steps,
// build, play, finish, wait) and leaves g_nStageResult for the flow to read.
//
//   actstage_task.cpp   tasks, preload, load steps, build, reset, teardown
//   actstage_frame.cpp  the per-frame jobs, world updates, calc and draws
//   actstage_modes.cpp  the stage modes (SetStageMode and the mode table)
//   actstage_world.*    every call the stage makes to the controllers and
//                       services around it (CActStageWorld)
#pragma once

#include <atomic>

#include "base/types.h"
#include "graphics/cfadeinst.h"
#include "graphics/ctexture.h"
#include "data/scene_archive.h"
#include "stage/ccameramgr.h"
#include "chara/cenemy.h"
#include "chara/cenemyscene.h"
#include "stage/ceventctrl.h"
#include "stage/cfieldctrl.h"
#include "stage/cfieldctrl_chara.h"
#include "stage/cseqplayer.h"
#include "stage/cstreamcamera.h"
#include "stage/itemctrl.h"

class CTask;
class CCharacter;

// Steps of ActStageMainTask (1 and 3 are never used).
enum : s32 {
    STAGE_STEP_SETUP = 0,
    STAGE_STEP_LOAD = 2,
    STAGE_STEP_PLAY = 4,
    STAGE_STEP_RESET = 5,
    STAGE_STEP_FINISH = 6,
    STAGE_STEP_WAIT = 7,
    STAGE_STEP_LOAD_FAILED = 8,  // the stage or field archive is missing or damaged: notice, then back
};

// g_nStageResult.
enum : s32 {
    STAGE_RESULT_CLEAR = 1,
    STAGE_RESULT_FAILED = 2,
    STAGE_RESULT_RETIRE = 3,
    STAGE_RESULT_LEAVE = 4,
    STAGE_RESULT_NEXT_FLOOR = 5,
};

// The stage modes.
enum : s32 {
    STAGE_MODE_INTRO = 0,
    STAGE_MODE_PLAY = 1,
    STAGE_MODE_CHANGE = 2,
    STAGE_MODE_CONTINUE = 3,
    STAGE_MODE_SCENE = 4,
    STAGE_MODE_SCENE_B = 5,
    STAGE_MODE_VIEW = 6,
    STAGE_MODE_CLEAR = 7,
    STAGE_MODE_TUTORIAL = 8,
    STAGE_MODE_LEAVE = 9,
    STAGE_MODE_FIGHT_END = 10,
    STAGE_MODE_DONE = 11,
    STAGE_MODE_COUNT = 12,
};

// The steps of each stage mode (m_nModeStep; SetStageMode starts a mode at
// its first step, or the end of a fight at the step it is given).
enum : s32 {
    STAGE_MODE_STEP_FIRST = 0,
    STAGE_MODE_STEP_DONE = 99,  // a finished step machine waits here
};
enum : s32 {  // STAGE_MODE_INTRO
    STAGE_INTRO_SETUP = 0,
    STAGE_INTRO_FADE_IN = 1,
    STAGE_INTRO_FIRST_LINE = 2,     // the VS chatter, or the leader's first line
    STAGE_INTRO_CAMERA = 3,         // the camera motion runs; decide skips it
    STAGE_INTRO_START = 4,          // the camera behind the leader, the start effect
    STAGE_INTRO_WAIT_STORY = 5,     // the start effect plays out (story, VS, tower)
    STAGE_INTRO_WAIT_VS = 8,
    STAGE_INTRO_WAIT_TOWER = 9,
    STAGE_INTRO_TO_PLAY = 10,
    STAGE_INTRO_SKIPPED = 11,       // the skip's fade out covers, then fades in
};
enum : s32 {  // STAGE_MODE_CHANGE
    STAGE_CHANGE_START = 0,
    STAGE_CHANGE_MOTION = 2,        // the change motion and fade out on their times
    STAGE_CHANGE_SWAP = 3,          // the party swaps or transforms and fades in
    STAGE_CHANGE_SETTLE = 4,
    STAGE_CHANGE_TO_PLAY = 5,
};
enum : s32 {  // STAGE_MODE_CONTINUE
    STAGE_CONTINUE_START = 0,       // the party at the continue point
    STAGE_CONTINUE_FADE_IN = 1,
    STAGE_CONTINUE_WAIT_FADE = 2,
    STAGE_CONTINUE_ASK = 3,         // the continue menu, or the VS cut-in
    STAGE_CONTINUE_ANSWER = 4,
    STAGE_CONTINUE_GIVE_UP = 5,
    STAGE_CONTINUE_GIVE_UP_WAIT = 6,
    STAGE_CONTINUE_FINISH = 7,
    STAGE_CONTINUE_RESET = 8,       // the fade ends, then the stage starts again
    STAGE_CONTINUE_VS_VOICE = 9,
    STAGE_CONTINUE_VS_FADE = 10,
    STAGE_CONTINUE_AGAIN_VOICE = 11,  // "continue": the system voice, then the reset
};
enum : s32 {  // STAGE_MODE_SCENE and STAGE_MODE_SCENE_B
    STAGE_SCENE_CAPTURE = 0,
    STAGE_SCENE_START = 1,          // the capture is served, the scene starts
    STAGE_SCENE_PLAYING = 2,
    STAGE_SCENE_END = 3,
    STAGE_SCENE_RESULT_CAPTURE = 4,
    STAGE_SCENE_TO_RESULT = 5,
    STAGE_SCENE_VS_VOICE = 6,
};
enum : s32 {  // STAGE_MODE_VIEW
    STAGE_VIEW_START = 0,
    STAGE_VIEW_LOOK = 1,
    STAGE_VIEW_BACK = 2,
};
enum : s32 {  // STAGE_MODE_CLEAR
    STAGE_CLEAR_START = 0,
    STAGE_CLEAR_ASK_TOWER = 1,
    STAGE_CLEAR_TOWER_ANSWER = 2,
    STAGE_CLEAR_OPEN_RESULT = 3,
    STAGE_CLEAR_RESULT = 4,
    STAGE_CLEAR_LEAVE = 5,
    STAGE_CLEAR_FADE_OUT = 6,
    STAGE_CLEAR_FADE_WAIT = 7,
    STAGE_CLEAR_END = 9,            // any step past the fade ends the mode
};
enum : s32 {  // STAGE_MODE_TUTORIAL
    STAGE_TUTORIAL_START = 0,
    STAGE_TUTORIAL_PAGE = 1,
    STAGE_TUTORIAL_END = 2,
};
enum : s32 {  // STAGE_MODE_LEAVE
    STAGE_LEAVE_START = 0,
    STAGE_LEAVE_WAIT = 1,
    STAGE_LEAVE_FINISH = 2,
};
enum : s32 {  // STAGE_MODE_FIGHT_END, entered at WON, LOST or BOSS
    STAGE_FIGHT_END_WON = 1,
    STAGE_FIGHT_END_WON_WAIT = 2,
    STAGE_FIGHT_END_JINGLE = 3,
    STAGE_FIGHT_END_TO_SCENE = 4,
    STAGE_FIGHT_END_LOST = 5,
    STAGE_FIGHT_END_LOST_WAIT = 6,
    STAGE_FIGHT_END_BOSS = 7,       // a boss scene follows the fight
    STAGE_FIGHT_END_BOSS_WAIT = 8,
};

// Stage flag bits.
enum : u32 {
    STAGE_FLAG_WAIT = 1u << 0,
    STAGE_FLAG_FROZEN = 1u << 1,
    STAGE_FLAG_SEQUENCE = 1u << 4,
};

// Capture request bits: 0 served at the end of the draw pass, 1 at the end
// of the last draw pass.
enum : u32 {
    STAGE_CAPTURE_DRAW = 1u << 0,
    STAGE_CAPTURE_LAST = 1u << 1,
};

// Game kinds copied from the game mode.
enum : s32 {
    STAGE_GAME_STORY = 0,
    STAGE_GAME_VS = 1,
    STAGE_GAME_TOWER = 2,
};

constexpr s32 STAGE_KEY_CAPACITY = 11;
constexpr s32 STAGE_ENEMY_KEY_CAPACITY = 32;
constexpr s32 STAGE_ENEMY_SLOTS = 44;
// Steps of ActStageTask.
enum StageTaskStep : s32 {
    STAGE_TASK_STEP_START = 0,
    STAGE_TASK_STEP_PRELOAD = 1,
    STAGE_TASK_STEP_START_MAIN = 2,   // again for the next tower floor
    STAGE_TASK_STEP_MAIN = 3,         // until the main task has ended
    STAGE_TASK_STEP_END = 4,          // the result noted and posted
    STAGE_TASK_STEP_ENDED = 5,
};

// Steps of ActStagePreload (GetStagePreloadStep); a step that waits on the
// loader goes on to the next in the same pass once the loads have ended.
enum StagePreloadStep : s32 {
    STAGE_PRELOAD_STEP_OPEN = 0,      // the loading screen
    STAGE_PRELOAD_STEP_REQUEST_BOOT_PACK = 1,
    STAGE_PRELOAD_STEP_BIND_BOOT_PACK = 2,
    STAGE_PRELOAD_STEP_LOAD_UI = 3,
    STAGE_PRELOAD_STEP_BIND_UI = 4,
    STAGE_PRELOAD_STEP_REQUEST_SE = 5,
    STAGE_PRELOAD_STEP_BIND_SE = 6,
    STAGE_PRELOAD_STEP_INIT_MODEL_EFFECTS = 7,
    STAGE_PRELOAD_STEP_REQUEST_MODEL_EFFECTS = 8,
    STAGE_PRELOAD_STEP_BUILD_MODEL_EFFECTS = 9,
    STAGE_PRELOAD_STEP_DONE = 10,
};

// Steps of ActStageLoadStep (GetStageLoadStep, noted as "stage load <n>");
// as above, a waiting step goes on in the same pass.
enum StageLoadStep : s32 {
    STAGE_LOAD_STEP_OPEN = 0,
    STAGE_LOAD_STEP_REQUEST_STAGE_FILE = 1,
    STAGE_LOAD_STEP_PARSE_STAGE_FILE = 2,      // a damaged file fails the load
    STAGE_LOAD_STEP_LOAD_SCENES = 3,
    STAGE_LOAD_STEP_REQUEST_RESOURCES = 4,
    STAGE_LOAD_STEP_BIND_RESOURCES = 5,
    STAGE_LOAD_STEP_REQUEST_EFFECT_BANKS = 6,
    STAGE_LOAD_STEP_EFFECT_BANKS = 7,          // only while a bank is pending
    STAGE_LOAD_STEP_LOAD_FIELD = 8,
    STAGE_LOAD_STEP_FIELD = 9,                 // a missing field fails the load
    STAGE_LOAD_STEP_LOAD_ITEMS = 10,
    STAGE_LOAD_STEP_BIND_ITEMS = 11,
    STAGE_LOAD_STEP_CLOSE_LOADING = 12,
    STAGE_LOAD_STEP_DONE = 13,                 // until the loading screen has closed
};

constexpr s32 STAGE_LOAD_STEPS = STAGE_LOAD_STEP_DONE;
constexpr s32 STAGE_PRELOAD_STEPS = STAGE_PRELOAD_STEP_DONE;
constexpr s32 TOWER_LAST_FLOOR = 50;
constexpr f32 STAGE_CHATTER_TIME = 300.0f;

typedef void (*StageModeFunc)();

struct StageModeRow {
    StageModeFunc pfnHook;
    StageModeFunc pfnUpdate;
};

// One collected enemy: its key, its variant value and its effect flag.
struct StageEnemyKey {
    u32 uKey;
    s32 iVariant;
    u8 uFlag;
};

// The VS voice chatter.
struct StageChatter {
    u8 bOn;
    u8 bSuspended;
    u8 bStarted;
    u8 bCounting;
    f32 fTimer;
};

class CActStage {
public:
    CActStage() = default;
    CActStage(const CActStage&) = delete;
    CActStage& operator=(const CActStage&) = delete;

    // Every member to its reset value (child step, modes and counters 0,
    // flags 0, no jobs, first entry 1).
    void ClearState();

    // The draw passes on the draw thread read the child step, the mode, the
    // flags, the capture requests and the scene being played while the
    // update slot may change them: those are atomic.
    std::atomic<s32> m_nChildState = STAGE_STEP_SETUP;
    s32 m_nPrevMode = 0;
    std::atomic<s32> m_nMode = 0;
    s32 m_nModeStep = 0;
    CCameraMgr m_cCameraMgr;
    CStreamCamera m_cStreamCamera;  // the camera manager's stream mode (camera motions)
    CFieldCtrl m_cFieldCtrl;
    CFieldCharaProbe m_cFieldProbe{&m_cFieldCtrl};
    CEventCtrl m_cEventCtrl;
    CEnemyMgr m_cEnemyMgr;          // 40 regular and 4 large enemies
    CEnemySceneCtrl m_cSceneCtrl;
    CSeqPlayer m_cSeqPlayer;
    CItemCtrl m_cItemCtrl;
    // The stage file ("STAGE" into "SCENE_MEM"); u8 flag: its pack record is made.
    SceneArchive m_cScenePack;
    u8 m_bScenePackReady = 0;
    std::atomic<u32> m_uFlags = 0;
    s32 m_iPartyJob = -1;
    s32 m_iSeqJob = -1;
    f32 m_fFinishTimer = 0.0f;
    // Arguments of the scene modes and the change kind of mode 2.
    CCharacter* m_pSceneChara = nullptr;
    s32 m_iSceneNextMode = -1;
    s32 m_iSceneNextStep = -1;
    u32 m_uSceneKey = 0;                  // name key of the scene to play
    std::atomic<u32> m_uPlayingScene = 0;  // the scene a scene mode is playing
    s32 m_iChangeKind = 0;
    CTexture* m_pScreenTex = nullptr;
    std::atomic<u32> m_uCapture = 0;
    CTexture m_cScreenTex;
    CTask* m_pStageTask = nullptr;
    u32 m_anModeCounter[4] = {};
    StageModeFunc m_pModeUpdate = nullptr;
    StageModeFunc m_pModeHook = nullptr;
    u32 m_nFrameCount = 0;
    u8 m_bFirstEntry = 1;

    // Frame and mode working state.
    StageChatter m_chatter{};
    u8 m_bPauseAnswer = 0;       // CanOpenStagePause said yes: the play hook opens the pause menu
    u8 m_bPlayHookRunning = 0;   // the play hook ran (the child is in STAGE_STEP_PLAY)
    s32 m_iSavedPadMode = 0;     // the pad brain mode kept while the pause menu is open
    f32 m_fModeTimer = 0.0f;     // mode 2's timer
    f32 m_afChangeTimes[5] = {}; // mode 2: T1, T2, fade, T3, fade-in
    u8 m_bAssist = 0;            // mode 2: the partner takes over at once
    f32 m_fFinishWait = 0.0f;    // mode 10's wait in scaled units
    s32 m_iOpeningLine = -1;     // mode 0 remembers the first quests' opening line
    u8 m_bResultCountdown = 0;   // mode 7: frames until the capture after a display change
    u8 m_bFrozenAtStart = 0;
};

CActStage& GetActStage();
void ConstructActStage();
// The stage task's fade, stepped once per frame by the stage task. It is
// drawn on the draw thread, so every change goes through these (they hold
// the shared draw mutex).
CFadeInst& GetStageFade();
enum StageFadeKind : s32 {
    STAGE_FADE_OUT_BLACK,
    STAGE_FADE_OUT_WHITE,
    STAGE_FADE_IN_BLACK,
    STAGE_FADE_IN_WHITE,
};
void StartStageFade(StageFadeKind eKind, f32 fFrames);

extern s32 g_nStageResult;

// Tasks (update callbacks) and their kill callbacks.
int ActStageTask(CTask* pTask);
int ActStageMainTask(CTask* pTask);
int ActStageRelease(CTask* pTask);
int ActStageMainRelease(CTask* pTask);

void ActStageInit(CTask* pTask);
bool ActStagePreload();
void ActStageSetup();
bool ActStageLoadStep();
void ActStageBuild();
bool ActStageReset();

s32 GetStageResult();
s32 GetTowerRunFloor();
void SetStageTowerRunFloor(s32 iFloor);
bool IsFightEnded();
s32 GetStageGameKind();

// The stage key list: up to 11 character name keys, each naming an effect
// bank. -1 when full (or for key 0).
s32 AddStageCharaKey(u32 uKey);
void ClearStageKeys();
s32 GetStageKeyCount();
u32 GetStageKey(s32 i);  // 0 outside the list
s32 GetStageEnemyKeyCount();
const StageEnemyKey* GetStageEnemyKey(s32 i);
s32 GetStagePreloadStep();
s32 GetStageLoadStep();
// The party pair achievement of two character numbers (0 for none).
s32 PartyPairAchievement(s32 iCharaA, s32 iCharaB);
void UnlockPartyPairAchievement();

// Frame.
void StartStageJobs();
void JoinStageJobs();
void StageWorldUpdate();
void StageWorldUpdateLite();
void StageWorldUpdateScene();
int ActStageLockedUpdate(CTask* pTask);
void StageCalc();
int StagePreDraw(CTask* pTask);
int StageDrawPass(CTask* pTask);
int StageLastDraw(CTask* pTask);
void InstallStageDraws(CTask* pTask);
void RemoveStageDraws(CTask* pTask);
bool TestStageFlag(u32 uBit);
void SetStageFlag(u32 uBit);
void ClearStageFlag(u32 uBit);
void RequestStageCapture(u32 uBit);
bool ServeStageCapture(u32 uBit);
bool IsStageCapturePending();
bool CanOpenStagePause();
void StepStageChatter();
void ResetStageChatter();
// The field models are drawn only once the first intro of the run began.
bool IsFieldVisible();
void SetFieldVisible(bool bVisible);

// Modes.
void SetStageMode(s32 iMode, CCharacter* pChara = nullptr, s32 iNext = -1, s32 iNextStep = -1,
                  u32 uSceneKey = 0);
const StageModeRow& GetStageModeRow(s32 iMode);
void StageModePlayHook();
// The display changed while the result screen shows: it is told, and the
// screen is captured again a frame later.
void OnStageDisplayChanged();
