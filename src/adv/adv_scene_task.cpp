// The scene task (loading behind the loading screen, restarts at a new
// label, the result to the flow) and the runner that drives the scene.
#include "adv/adv_scene.h"

#include <cstring>

#include "data/flow_common.h"
#include "data/game_text.h"
#include "system/ctask.h"
#include "system/shared_state.h"

namespace {

// Scratch words of the scene task's user area.
constexpr s32 WORD_FADE_OPTION = 0;
// Shares word 1 with WORD_INDEX. The option must be copied to bFirstLineRead during scenario
// setup, before the label step sets the index to 0.
constexpr s32 WORD_FIRST_LINE_OPTION = 1;
constexpr s32 WORD_INDEX = 1;
constexpr s32 WORD_CHARACTERS = 4;
constexpr s32 WORD_BACKGROUNDS = 5;
constexpr s32 WORD_MOBS = 6;

constexpr f32 COMPLETE_RATE = 100.0f;
constexpr s32 ACHIEVEMENT_ALL_EVENTS = 2;

CAdvScript* s_pRunScene = nullptr;

// The user area is read as an array of words, so it must hold at least seven, up to WORD_MOBS.
TaskWord* Words(CTask* pTask) { return static_cast<TaskWord*>(pTask->GetUserArea()); }
s32 Word(CTask* pTask, s32 i) { return s32(Words(pTask)[i]); }
void SetWord(CTask* pTask, s32 i, s32 v) { Words(pTask)[i] = v; }

const char* const kBanks[3] = {"ADVSE", "ADV_VOICE", "ADV_VOICEen"};

// Index 0 asks for the current sound-effect bank; the others come from the table. Request, create
// and unload all go through here, so the name must stay the same for the life of the scene.
const char* BankName(s32 i) { return i == 0 ? GetAdvSeBankName() : kBanks[i]; }

// The first loading step after a finished list.
s32 NextListStep(CTask* pTask, s32 iFrom)
{
    // Empty lists are passed over: with counts 0, 0 and 2 the answer is the mob step, and with
    // three zeros loading closes at once. The comparisons rely on the step values rising in the
    // order character, background, mob.
    if (iFrom <= ADV_SCENE_STEP_LOAD_CHARACTER && Word(pTask, WORD_CHARACTERS) > 0) {
        return ADV_SCENE_STEP_LOAD_CHARACTER;
    }
    if (iFrom <= ADV_SCENE_STEP_LOAD_BACKGROUND && Word(pTask, WORD_BACKGROUNDS) > 0) {
        return ADV_SCENE_STEP_LOAD_BACKGROUND;
    }
    if (iFrom <= ADV_SCENE_STEP_LOAD_MOB && Word(pTask, WORD_MOBS) > 0) {
        return ADV_SCENE_STEP_LOAD_MOB;
    }
    return ADV_SCENE_STEP_CLOSE_LOADING;
}

int RunnerKill(CTask*) { return 0; }

}  // namespace

void SetAdvScenarioKind(s32 nKind) { SetSceneScriptFile(nKind); }
void SetAdvScenarioLabel(const char* pszLabel) { SetSceneStartLabel(pszLabel); }

// Stores a plain pointer and takes no ownership. The runner and its callbacks read it each frame
// and do nothing while it is null.
void SetAdvScript(CAdvScript* pScene) { s_pRunScene = pScene; }
CAdvScript* GetAdvScript() { return s_pRunScene; }

void AdvSceneInit(CTask* pTask)
{
    AdvSceneData& d = GetAdvSceneData();
    AdvSceneParam& p = d.cParam;
    // The scenario the flow handed over.
    p.nKind = GetSceneScriptFile();
    // Clearing the buffer and copying one byte less than its size keeps the label terminated even
    // when it is cut.
    std::memset(p.szLabel, 0, sizeof(p.szLabel));
    std::strncpy(p.szLabel, GetSceneStartLabel(), sizeof(p.szLabel) - 1);
    p.nResult = 0;
    p.nRestartWait = 0;
    p.bLoadingShown = 0;
    d.cScript.Init();
    // Saved before the kill function is registered, because AdvSceneKill puts this mode back.
    p.nSavedPassMode = GetRenderPassMode();
    SetRenderPassMode(0);
    pTask->SetKillFunc(AdvSceneKill);
    GetAdvSceneServices().pfnStartLoadingScreen(1);
    p.bLoadingShown = 1;
    // Fast loading stays on until the step that closes the loading screen turns it off.
    GetAdvSceneServices().pfnFastLoad(true);
}

int AdvSceneKill(CTask*)
{
    AdvSceneData& d = GetAdvSceneData();
    d.cScript.Term();
    const AdvSceneServices& s = GetAdvSceneServices();
    for (s32 i = 0; i < 3; ++i) s.pfnUnloadSoundBank(BankName(i));
    SetRenderPassMode(d.cParam.nSavedPassMode);
    // Cleared only while it still points at this scene, so a scene registered since then keeps
    // running.
    if (s_pRunScene == &d.cScript) s_pRunScene = nullptr;
    return 0;
}

// A step machine that makes at most one step per call, and a step that must wait simply breaks and
// is run again next frame. The path is banks, scenario, label, the three asset lists, then the
// runner, whose result picks the end or a restart at a new label. It returns 1 only after killing
// itself.
int AdvSceneTask(CTask* pTask)
{
    AdvSceneData& d = GetAdvSceneData();
    AdvSceneParam& p = d.cParam;
    CAdvScript& scene = d.cScript;
    const AdvSceneServices& s = GetAdvSceneServices();

    switch (pTask->GetStep()) {
    case ADV_SCENE_STEP_START:
        AdvSceneInit(pTask);
        pTask->SetStep(ADV_SCENE_STEP_REQUEST_BANKS);
        break;
    case ADV_SCENE_STEP_REQUEST_BANKS:
        for (s32 i = 0; i < 3; ++i) s.pfnRequestSoundBank(pTask, BankName(i));
        pTask->SetStep(ADV_SCENE_STEP_CREATE_BANKS);
        break;
    case ADV_SCENE_STEP_CREATE_BANKS:
        if (pTask->GetResult() == 0) break;
        // Cleared so that the run step does not mistake the bank request's result for one from the
        // runner.
        pTask->ClearResult();
        for (s32 i = 0; i < 3; ++i) s.pfnCreateSoundBank(BankName(i));
        pTask->SetStep(ADV_SCENE_STEP_REQUEST_SCENARIO);
        break;
    case ADV_SCENE_STEP_REQUEST_SCENARIO:
        scene.RequestScenario(p.nKind);
        pTask->SetStep(ADV_SCENE_STEP_SETUP_SCENARIO);
        break;
    case ADV_SCENE_STEP_SETUP_SCENARIO:
        if (!s.pfnIsLoadFinished()) break;
        scene.SetupScenario();
        // Both options are copied now because the user words are reused as loading counters from
        // the next step on.
        p.bFadeOutAtEnd = Word(pTask, WORD_FADE_OPTION) != 0 ? 1 : 0;
        p.bFirstLineRead = Word(pTask, WORD_FIRST_LINE_OPTION) != 0 ? 1 : 0;
        pTask->SetStep(ADV_SCENE_STEP_START_LABEL);
        break;
    case ADV_SCENE_STEP_START_LABEL:
        // A jump stores its label in szLabel, so a restart takes the label branch; the start
        // number serves when the flow gave no label.
        if (p.szLabel[0] != 0) {
            scene.StartAtLabel(p.szLabel, p.bFadeOutAtEnd != 0, p.bFirstLineRead != 0);
        } else {
            scene.StartAtNumber(p.nStartNo, p.bFadeOutAtEnd != 0);
        }
        scene.Reset();
        // The counts drive the load and finish pairs. With 3 characters the steps alternate for
        // index 0, 1 and 2; then the index becomes 3, the test fails and the next list begins.
        SetWord(pTask, WORD_CHARACTERS, scene.CreateCharacters());
        SetWord(pTask, WORD_BACKGROUNDS, scene.CreateBackgrounds());
        SetWord(pTask, WORD_MOBS, scene.CreateMobs());
        SetWord(pTask, WORD_INDEX, 0);
        pTask->SetStep(NextListStep(pTask, ADV_SCENE_STEP_LOAD_CHARACTER));
        break;
    case ADV_SCENE_STEP_LOAD_CHARACTER:
        scene.LoadCharacter(Word(pTask, WORD_INDEX));
        pTask->SetStep(ADV_SCENE_STEP_FINISH_CHARACTER);
        break;
    case ADV_SCENE_STEP_FINISH_CHARACTER:
        if (!s.pfnIsLoadFinished()) break;
        scene.FinishCharacter(Word(pTask, WORD_INDEX));
        SetWord(pTask, WORD_INDEX, Word(pTask, WORD_INDEX) + 1);
        if (Word(pTask, WORD_INDEX) < Word(pTask, WORD_CHARACTERS)) {
            pTask->SetStep(ADV_SCENE_STEP_LOAD_CHARACTER);
        } else {
            // The lists share one index word, so it must be back at 0 before the next list starts.
            SetWord(pTask, WORD_INDEX, 0);
            pTask->SetStep(NextListStep(pTask, ADV_SCENE_STEP_LOAD_BACKGROUND));
        }
        break;
    case ADV_SCENE_STEP_LOAD_BACKGROUND:
        scene.LoadBackground(Word(pTask, WORD_INDEX));
        pTask->SetStep(ADV_SCENE_STEP_FINISH_BACKGROUND);
        break;
    case ADV_SCENE_STEP_FINISH_BACKGROUND:
        if (!s.pfnIsLoadFinished()) break;
        scene.FinishBackground(Word(pTask, WORD_INDEX));
        SetWord(pTask, WORD_INDEX, Word(pTask, WORD_INDEX) + 1);
        if (Word(pTask, WORD_INDEX) < Word(pTask, WORD_BACKGROUNDS)) {
            pTask->SetStep(ADV_SCENE_STEP_LOAD_BACKGROUND);
        } else {
            SetWord(pTask, WORD_INDEX, 0);
            pTask->SetStep(NextListStep(pTask, ADV_SCENE_STEP_LOAD_MOB));
        }
        break;
    case ADV_SCENE_STEP_LOAD_MOB:
        scene.LoadMob(Word(pTask, WORD_INDEX));
        pTask->SetStep(ADV_SCENE_STEP_FINISH_MOB);
        break;
    case ADV_SCENE_STEP_FINISH_MOB:
        if (!s.pfnIsLoadFinished()) break;
        scene.FinishMob(Word(pTask, WORD_INDEX));
        SetWord(pTask, WORD_INDEX, Word(pTask, WORD_INDEX) + 1);
        if (Word(pTask, WORD_INDEX) < Word(pTask, WORD_MOBS)) {
            pTask->SetStep(ADV_SCENE_STEP_LOAD_MOB);
        } else {
            // The index can stay as it is after the last list, since the label step sets it to 0
            // on a restart.
            pTask->SetStep(ADV_SCENE_STEP_CLOSE_LOADING);
        }
        break;
    case ADV_SCENE_STEP_CLOSE_LOADING:
        if (p.bLoadingShown != 0) s.pfnCloseLoadingScreen();
        s.pfnFastLoad(false);
        pTask->SetStep(ADV_SCENE_STEP_START_RUNNER);
        break;
    case ADV_SCENE_STEP_START_RUNNER:
        // The scene starts only when the loading screen is fully closed. Clearing the flag
        // afterwards lets a retry for the runner skip this wait.
        if (p.bLoadingShown != 0 && !s.pfnIsLoadingScreenClosed()) break;
        p.bLoadingShown = 0;
        // Must be set before the runner exists, because the runner finds its scene through this
        // pointer alone.
        SetAdvScript(&scene);
        // Without a free task record the runner is tried again next frame.
        if (CreateTask(pTask, AdvRunTask, nullptr, 0, 0, 0, 0) != nullptr) pTask->SetStep(ADV_SCENE_STEP_RUN);
        break;
    case ADV_SCENE_STEP_RUN: {
        const s32 r = pTask->GetResult();
        // 0 means the runner is still going; it posts a result only when Update answers a positive
        // value.
        if (r == 0) break;
        pTask->ClearResult();
        if (r == ADV_UPDATE_ENDED) {
            // The parent receives 5 for a scene that ran to its end and 7 for one that asked for
            // the ending.
            p.nResult = 5;
            pTask->SetStep(ADV_SCENE_STEP_END);
        } else if (r == ADV_UPDATE_JUMP) {
            // The whole next label: a cut one would not be found.
            std::memset(p.szLabel, 0, sizeof(p.szLabel));
            std::memcpy(p.szLabel, scene.szCurLabel, strnlen(scene.szCurLabel, sizeof(p.szLabel) - 1));
            // The first-line option holds for the first start only, not for scenes reached by a
            // jump.
            p.bFirstLineRead = 0;
            p.nRestartWait = 0;
            pTask->SetStep(ADV_SCENE_STEP_RESTART);
        } else if (r == ADV_UPDATE_ENDING) {
            pTask->SetStep(ADV_SCENE_STEP_ENDING);
        }
        break;
    }
    case ADV_SCENE_STEP_RESTART:
        // The first pass counts to 1 and waits; the second reaches 2 and goes on. Banks and
        // scenario stay loaded, so the restart enters again at the label step.
        if (++p.nRestartWait < 2) break;
        s.pfnStartLoadingScreen(0);
        p.bLoadingShown = 1;
        pTask->SetStep(ADV_SCENE_STEP_START_LABEL);
        break;
    case ADV_SCENE_STEP_END:
        if (s.pfnGetCompletionRate() >= COMPLETE_RATE) s.pfnUnlockAchievement(ACHIEVEMENT_ALL_EVENTS);
        // The result must be posted before Kill ends the task.
        pTask->SetParentResult(p.nResult);
        pTask->Kill();
        return 1;
    case ADV_SCENE_STEP_ENDING:
        p.nResult = 7;
        pTask->SetStep(ADV_SCENE_STEP_END);
        break;
    default:
        break;
    }
    return 0;
}

// The first call only registers the callbacks, and the scene is updated from the next call on. A
// positive result goes to the parent and ends the runner; after a jump the scene task creates a
// new one.
int AdvRunTask(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case ADV_RUN_STEP_START:
        pTask->SetKillFunc(RunnerKill);
        pTask->SetOverlayDrawFunc(AdvRunDraw);
        pTask->SetUpdateFunc(AdvRunAnimate);
        pTask->SetStep(ADV_RUN_STEP_RUN);
        break;
    case ADV_RUN_STEP_RUN: {
        if (s_pRunScene == nullptr) break;
        const s32 r = s_pRunScene->Update();
        if (r > 0) {
            pTask->SetParentResult(r);
            pTask->Kill();
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

int AdvRunAnimate(CTask* pTask)
{
    // The callbacks check the step and the pointer themselves, as the pointer goes back to null
    // when the scene task is killed.
    if (pTask->GetStep() == ADV_RUN_STEP_RUN && s_pRunScene != nullptr) s_pRunScene->Animate();
    return 0;
}

int AdvRunDraw(CTask* pTask)
{
    if (pTask->GetStep() == ADV_RUN_STEP_RUN && s_pRunScene != nullptr) s_pRunScene->DrawCharacters();
    return 0;
}
