// The story scene: its one global (AdvSceneData: the parameter block and
// the scene object CAdvScript), the scene task that loads a scenario behind
// the loading screen, and the runner that drives the scene once a frame.
//
// A flow hands over the scenario kind and the start label (SetSceneScriptFile
// and SetSceneStartLabel of data/flow_common.h) and creates a child task
// whose update-under-lock callback is AdvSceneTask. The scene posts 5 to
// that task when it ran to its end and 7 when the script reached the
// story's ending. One scene runs at a time.
//
//   CAdvScript::Init ... Term   one scene (the cross-fade is the scene's)
//   RequestScenario, SetupScenario, StartAtLabel, Create*/Load*/Finish*
//   every frame: Animate (plain update), Update (under the draw mutex),
//                DrawCharacters (drawing thread, overlay pass)
//
// The outside services the task and the frame use go through one table
// (AdvSceneServices) so that tests can follow and steer them.
#pragma once

#include "adv/adv_character.h"
#include "adv/adv_image.h"
#include "adv/adv_ui_set.h"
#include "adv/adv_zoom_layer.h"
#include "adv/cgamescript.h"
#include "graphics/cfadeinst.h"
#include "portrait/lipsync_list.h"
#include "system/ccatasset.h"

class CCsvTable;
class CTask;

constexpr s32 ADV_SCENARIO_KINDS = 8;
constexpr s32 ADV_MAX_CHARACTERS = 8;
constexpr s32 ADV_MAX_BACKGROUNDS = 8;
constexpr s32 ADV_MAX_MOBS = 20;
constexpr s32 ADV_LIP_CHARS = 8;
constexpr s32 ADV_SCRIPT_MEM_SIZE = 164528;
constexpr s32 ADV_BACKLOG_KEEP = 100;
constexpr s32 ADV_CHAPTER_FRAMES = 180;
constexpr s32 ADV_CAPTION_FRAMES = 150;
constexpr s32 ADV_DEPTH_BANDS = 7;
constexpr s32 ADV_TEXT_SECTION = 5;  // scripts and tables in their packs

constexpr const char* ADV_SCRIPT_PACK = "ADV_SCRIPT";
constexpr const char* ADV_LIPSYNC_PACK = "LIPSYNC_MP";
constexpr const char* ADV_CSV_PACK = "SCRIPT_CSV";
constexpr const char* ADV_SCRIPT_POOL = "adv_script";
constexpr const char* ADV_LIPSYNC_POOL = "lipsync_mp";
constexpr const char* ADV_CSV_POOL = "script_csv";
constexpr const char* ADV_SCRIPT_MEM_POOL = "adv_script_mem";

// Scene states.
enum : s32 {
    ADV_STATE_START = 0,
    ADV_STATE_RUN = 1,
    ADV_STATE_PAUSE = 2,
    ADV_STATE_PAUSE_BLANK = 3,
    ADV_STATE_PAUSE_HOLD = 4,
    ADV_STATE_PAUSE_END = 5,
    ADV_STATE_STILL = 6,
    ADV_STATE_CHAPTER = 11,
    ADV_STATE_CHAPTER_VOICE = 12,
    ADV_STATE_CHAPTER_CLOSE = 13,
    ADV_STATE_BACKLOG = 14,
};

// Results of CAdvScript::Update.
enum : s32 {
    ADV_UPDATE_RUNNING = 0,
    ADV_UPDATE_ENDED = 2,
    ADV_UPDATE_JUMP = 3,
    ADV_UPDATE_ENDING = 5,
};

// Pad bits the scene reads.
constexpr u32 ADV_PAD_AUTO = 0x02u | 0x80u;
constexpr u32 ADV_PAD_READ_SKIP = 0x40u;
constexpr u32 ADV_PAD_BACKLOG = 0x100u;
constexpr u32 ADV_PAD_CANCEL = 0x200u;
constexpr u32 ADV_PAD_SKIP = 0x800u;

// The scenario kind names (third registry tag of the scenario scripts);
// null outside 0..7.
const char* GetAdvScenarioKindName(s32 nKind);

struct AdvSceneServices {
    s32 (*pfnRequestSoundBank)(CTask* pTask, const char* pszName);
    s32 (*pfnCreateSoundBank)(const char* pszName);
    void (*pfnUnloadSoundBank)(const char* pszName);
    bool (*pfnIsLoadFinished)();
    void (*pfnStartLoadingScreen)(s32 iMode);
    void (*pfnCloseLoadingScreen)();
    bool (*pfnIsLoadingScreenClosed)();
    void (*pfnFastLoad)(bool bOn);
    f32 (*pfnGetCompletionRate)();
    void (*pfnUnlockAchievement)(s32 n);
    s32 (*pfnPlayVoice)(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback);
    s32 (*pfnPlaySe)(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback,
                     s32 iFadeFrames);
    s32 (*pfnPlayBgm)(const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
    // Decide and cancel effects of the system bank.
    void (*pfnPlayDecide)();
    void (*pfnPlayCancel)();
};
const AdvSceneServices& GetAdvSceneServices();
// Null puts the game's table back. The table must outlive its use.
void SetAdvSceneServices(const AdvSceneServices* pServices);

struct AdvSceneParam {
    s32 nKind;
    s32 nStartNo;
    s32 nRestartWait;
    s32 nResult;
    // A start label as handed over, or the whole next label of a jump (up
    // to 63 characters, as the script machine keeps it).
    char szLabel[SCRIPT_LABEL_NAME];
    u8 bFadeOutAtEnd;
    u8 bFirstLineRead;
    u8 bLoadingShown;
    s32 nSavedPassMode;
};

class CAdvScript : public CGameScript {
public:
    CAdvScript();
    ~CAdvScript();

    // ---- whole object
    void Init();
    void Term();
    void Reset();

    // ---- scenario loading
    bool RequestScenario(s32 nKindNo);
    void SetupScenario();
    s32 StartAtLabel(const char* pszLabel, bool bFadeOut, bool bFirstLineRead);
    // False (nothing started) when the scenario has no script files.
    bool StartAtNumber(s32 n, bool bFadeOut);
    s32 CreateCharacters();
    s32 CreateBackgrounds();
    s32 CreateMobs();
    void LoadCharacter(s32 i);
    void FinishCharacter(s32 i);
    void LoadBackground(s32 i);
    void FinishBackground(s32 i);
    void LoadMob(s32 i);
    void FinishMob(s32 i);
    bool UsesCharacterAnims() const;
    // The scenario can run: it has script files and the syntax table.
    bool HasRunnableScenario() const;

    // ---- the frame
    void Animate();
    s32 Update();
    bool UpdateVoice();
    bool IsVoiceActive() const;
    void StopEffects(s32 iFrames);
    void StopMusic(s32 iFrames);
    void StopVoiceRequests(s32 iFrames);
    void StopAllSounds(s32 iFrames);
    void CheckAutoToggle(bool bShowMark);
    void CheckSkipToggle(bool bShowMark);
    void CheckReadSkipToggle(bool bShowMark);
    void SetAutoMode(bool b);
    void SetSkipMode(bool b);
    void SetReadSkipMode(bool b);
    void SetWindowHidden(bool b);
    void ShowUi() { cUi.SetShown(true); }
    void PushBackLog();
    // Skip, or read-skip over a line already read.
    bool IsSkippingLines() const;

    // ---- characters and drawing
    void SetSlotPose(s32 r, s32 v);
    s32 GetSlotPose(s32 r) const;
    void SetSlotExpression(s32 r, s32 v);
    s32 GetSlotExpression(s32 r) const;
    void SetSlotPosition(s32 r, s32 v);
    s32 GetSlotPosition(s32 r) const;
    s32 FindCharacter(s32 nRow, s32 nPose) const;
    s32 FindCharacterBySlot(s32 nRow) const;
    void UpdateCharacterVisibility(s32 nRow, s32 nPose);
    void RefreshCharacters();
    void SetLiveOffsetAll();
    void ClearLiveOffsetAll();
    s32 FindMob(s32 nId) const;
    s32 FindBackground(s32 nId) const;
    void ApplyTimedExprs(s32 t);
    void ApplyTimedBasePoses(s32 t);
    void ApplyTimedPoses(s32 t);
    void ApplyTimedEffects(s32 t);
    void DrawCharacters();
    void DrawBgColour();

    u8 bFadeOutAtEnd = 1;
    u8 bEndFadeStarted = 0;
    u8 bNameVisible = 1;
    u8 bAuto = 0;
    u8 bSkip = 0;
    u8 bReadSkip = 0;
    u8 bWindowHidden = 0;
    u8 bLive = 0;
    u8 bNewsMode = 0;
    CCatAsset cAssets;
    const char** ppScriptData = nullptr;
    s32* pnScriptSize = nullptr;
    s32 nScriptFiles = 0;
    const char** ppScriptName = nullptr;
    CCsvTable* pTables = nullptr;
    s32 nTables = 0;
    s32 nKind = 0;
    s32 nStartLine = 0;
    s32 nShownLineId = -1;
    s32 nVoiceHandle = -1;
    s32 nVoiceCb = 0;
    CGameSoundCallback aVoiceCb[2];
    CGameSoundCallback* pVoiceCb = &aVoiceCb[0];
    s32 nPendingVoiceNo = -1;
    const char* pPendingVoice = nullptr;
    s32 anLipTarget[2] = {-1, -1};
    LipSyncList cLipNames;
    LipSyncList* pLipNames = nullptr;
    s32 nLipChars = 0;
    s32 anLipChar[ADV_LIP_CHARS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    s32 nCharacters = 0;
    CAdvCharacter* pCharacters = nullptr;
    AdvCharSlot aCharSlot[ADV_CHAR_ROWS] = {};
    s32 nMobs = 0;
    AdvImage* pMobs = nullptr;
    s32 nCurBg = -1;
    s32 nBackgrounds = 0;
    f32 afBgColourFill[4] = {};
    AdvImage* pBackgrounds = nullptr;
    CAdvUiSet cUi;
    AdvZoomLayer cZoom;
    CFadeInst cFade;
    s32 nState = 0;
    u8 bLineOpen = 0;
    u8 bFirstLinePending = 0;
    u8 bLinesStarted = 0;
    f32 fSceneTime = 0.0f;
    s32 nHoldCount = 0;
    s32 nChapterFrames = 0;
    CAdvBackLogUi* pBackLog = nullptr;
    u8 bVoiceBusy = 0;
    // The background still request shown on the background widget.
    s32 nCurStill = -1;
    // The script's asset-list index of each record.
    s32 anCharEntry[ADV_MAX_CHARACTERS] = {};
    s32 anBgEntry[ADV_MAX_BACKGROUNDS] = {};
    s32 anMobEntry[ADV_MAX_MOBS] = {};

private:
    void FreeRecords();
    void FreeScriptFiles();
    void StopLineLipSync();
    void StopLineVoice();
    void SwitchVoiceCallback() { nVoiceCb = (nVoiceCb + 1) % 2; pVoiceCb = &aVoiceCb[nVoiceCb]; }
    void ApplySoundRequests();
    void ApplyRequests(bool bFlush, bool bLineWasOpen);
    s32 RunningFrame(bool* pbScriptEnded, bool bSoundsFinishing, u32 uRepeat, u32 uTrigger, u32 uHold);
    void Tail();
    void DrawBands();
    void DrawHiddenCaption();

    ScriptLabelList m_LabelList{};
};

struct AdvSceneData {
    AdvSceneParam cParam{};
    CAdvScript cScript;
};
AdvSceneData& GetAdvSceneData();

// The scenario handed to the next scene: the flows' hand-over
// (SetSceneScriptFile, SetSceneStartLabel: at most 31 characters, null is
// ""), which the scene task copies into its parameter block at its start.
void SetAdvScenarioKind(s32 nKind);
void SetAdvScenarioLabel(const char* pszLabel);

// The scene task's steps.
enum AdvSceneStep : s32 {
    ADV_SCENE_STEP_START = 0,              // the parameter block set, the loading screen up
    ADV_SCENE_STEP_REQUEST_BANKS = 1,
    ADV_SCENE_STEP_CREATE_BANKS = 2,       // once the bank loads have ended
    ADV_SCENE_STEP_REQUEST_SCENARIO = 3,
    ADV_SCENE_STEP_SETUP_SCENARIO = 4,
    ADV_SCENE_STEP_START_LABEL = 5,        // the scene made; a jump starts again here
    // the lists' loads, one entry at a time; an empty list is passed over
    ADV_SCENE_STEP_LOAD_CHARACTER = 6,
    ADV_SCENE_STEP_FINISH_CHARACTER = 7,
    ADV_SCENE_STEP_LOAD_BACKGROUND = 8,
    ADV_SCENE_STEP_FINISH_BACKGROUND = 9,
    ADV_SCENE_STEP_LOAD_MOB = 10,
    ADV_SCENE_STEP_FINISH_MOB = 11,
    ADV_SCENE_STEP_CLOSE_LOADING = 12,
    ADV_SCENE_STEP_START_RUNNER = 13,      // once the loading screen has closed
    ADV_SCENE_STEP_RUN = 14,               // until the runner posts an end, a jump or the ending
    ADV_SCENE_STEP_RESTART = 15,           // two frames, then the loading screen
    ADV_SCENE_STEP_END = 16,               // the result posted, the task killed
    ADV_SCENE_STEP_ENDING = 18,            // the game's ending: result 7
};

// The runner's steps.
enum AdvRunStep : s32 {
    ADV_RUN_STEP_START = 0,
    ADV_RUN_STEP_RUN = 1,                  // updates, animates and draws the scene
};

int AdvSceneTask(CTask* pTask);
void AdvSceneInit(CTask* pTask);
int AdvSceneKill(CTask* pTask);
int AdvRunTask(CTask* pTask);
int AdvRunAnimate(CTask* pTask);
int AdvRunDraw(CTask* pTask);
void SetAdvScript(CAdvScript* pScene);
CAdvScript* GetAdvScript();

// The hidden-window caption's pulse: alpha of frame counter c (0..149).
f32 AdvCaptionAlpha(s32 c);
// Depth band n (0..6, drawing order): [min, max); false outside.
bool GetAdvDepthBand(s32 n, s32* piMin, s32* piMax);
// Sort order of one band: placement width, then position.
bool CompareCharacterDepth(const CAdvCharacter* a, const CAdvCharacter* b);
