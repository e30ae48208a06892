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
constexpr s32 WORD_FIRST_LINE_OPTION = 1;
constexpr s32 WORD_INDEX = 1;
constexpr s32 WORD_CHARACTERS = 4;
constexpr s32 WORD_BACKGROUNDS = 5;
constexpr s32 WORD_MOBS = 6;

constexpr f32 COMPLETE_RATE = 100.0f;
constexpr s32 ACHIEVEMENT_ALL_EVENTS = 2;

CAdvScript* s_pRunScene = nullptr;

TaskWord* Words(CTask* pTask) { return static_cast<TaskWord*>(pTask->GetUserArea()); }
s32 Word(CTask* pTask, s32 i) { return s32(Words(pTask)[i]); }
void SetWord(CTask* pTask, s32 i, s32 v) { Words(pTask)[i] = v; }

const char* const kBanks[3] = {"ADVSE", "ADV_VOICE", "ADV_VOICEen"};

const char* BankName(s32 i) { return i == 0 ? GetAdvSeBankName() : kBanks[i]; }

// The first loading step after a finished list.
s32 NextListStep(CTask* pTask, s32 iFrom)
{
    if (iFrom <= 6 && Word(pTask, WORD_CHARACTERS) > 0) return 6;
    if (iFrom <= 8 && Word(pTask, WORD_BACKGROUNDS) > 0) return 8;
    if (iFrom <= 10 && Word(pTask, WORD_MOBS) > 0) return 10;
    return 12;
}

int RunnerKill(CTask*) { return 0; }

}  // namespace

void SetAdvScenarioKind(s32 nKind) { SetSceneScriptFile(nKind); }
void SetAdvScenarioLabel(const char* pszLabel) { SetSceneStartLabel(pszLabel); }

void SetAdvScript(CAdvScript* pScene) { s_pRunScene = pScene; }
CAdvScript* GetAdvScript() { return s_pRunScene; }

void AdvSceneInit(CTask* pTask)
{
    AdvSceneData& d = GetAdvSceneData();
    AdvSceneParam& p = d.cParam;
    // The scenario the flow handed over.
    p.nKind = GetSceneScriptFile();
    std::memset(p.szLabel, 0, sizeof(p.szLabel));
    std::strncpy(p.szLabel, GetSceneStartLabel(), sizeof(p.szLabel) - 1);
    p.nResult = 0;
    p.nRestartWait = 0;
    p.bLoadingShown = 0;
    d.cScript.Init();
    p.nSavedPassMode = GetRenderPassMode();
    SetRenderPassMode(0);
    pTask->SetKillFunc(AdvSceneKill);
    GetAdvSceneServices().pfnStartLoadingScreen(1);
    p.bLoadingShown = 1;
    GetAdvSceneServices().pfnFastLoad(true);
}

int AdvSceneKill(CTask*)
{
    AdvSceneData& d = GetAdvSceneData();
    d.cScript.Term();
    const AdvSceneServices& s = GetAdvSceneServices();
    for (s32 i = 0; i < 3; ++i) s.pfnUnloadSoundBank(BankName(i));
    SetRenderPassMode(d.cParam.nSavedPassMode);
    if (s_pRunScene == &d.cScript) s_pRunScene = nullptr;
    return 0;
}

int AdvSceneTask(CTask* pTask)
{
    AdvSceneData& d = GetAdvSceneData();
    AdvSceneParam& p = d.cParam;
    CAdvScript& scene = d.cScript;
    const AdvSceneServices& s = GetAdvSceneServices();

    switch (pTask->GetStep()) {
    case 0:
        AdvSceneInit(pTask);
        pTask->SetStep(1);
        break;
    case 1:
        for (s32 i = 0; i < 3; ++i) s.pfnRequestSoundBank(pTask, BankName(i));
        pTask->SetStep(2);
        break;
    case 2:
        if (pTask->GetResult() == 0) break;
        pTask->ClearResult();
        for (s32 i = 0; i < 3; ++i) s.pfnCreateSoundBank(BankName(i));
        pTask->SetStep(3);
        break;
    case 3:
        scene.RequestScenario(p.nKind);
        pTask->SetStep(4);
        break;
    case 4:
        if (!s.pfnIsLoadFinished()) break;
        scene.SetupScenario();
        p.bFadeOutAtEnd = Word(pTask, WORD_FADE_OPTION) != 0 ? 1 : 0;
        p.bFirstLineRead = Word(pTask, WORD_FIRST_LINE_OPTION) != 0 ? 1 : 0;
        pTask->SetStep(5);
        break;
    case 5:
        if (p.szLabel[0] != 0) {
            scene.StartAtLabel(p.szLabel, p.bFadeOutAtEnd != 0, p.bFirstLineRead != 0);
        } else {
            scene.StartAtNumber(p.nStartNo, p.bFadeOutAtEnd != 0);
        }
        scene.Reset();
        SetWord(pTask, WORD_CHARACTERS, scene.CreateCharacters());
        SetWord(pTask, WORD_BACKGROUNDS, scene.CreateBackgrounds());
        SetWord(pTask, WORD_MOBS, scene.CreateMobs());
        SetWord(pTask, WORD_INDEX, 0);
        pTask->SetStep(NextListStep(pTask, 6));
        break;
    case 6:
        scene.LoadCharacter(Word(pTask, WORD_INDEX));
        pTask->SetStep(7);
        break;
    case 7:
        if (!s.pfnIsLoadFinished()) break;
        scene.FinishCharacter(Word(pTask, WORD_INDEX));
        SetWord(pTask, WORD_INDEX, Word(pTask, WORD_INDEX) + 1);
        if (Word(pTask, WORD_INDEX) < Word(pTask, WORD_CHARACTERS)) {
            pTask->SetStep(6);
        } else {
            SetWord(pTask, WORD_INDEX, 0);
            pTask->SetStep(NextListStep(pTask, 8));
        }
        break;
    case 8:
        scene.LoadBackground(Word(pTask, WORD_INDEX));
        pTask->SetStep(9);
        break;
    case 9:
        if (!s.pfnIsLoadFinished()) break;
        scene.FinishBackground(Word(pTask, WORD_INDEX));
        SetWord(pTask, WORD_INDEX, Word(pTask, WORD_INDEX) + 1);
        if (Word(pTask, WORD_INDEX) < Word(pTask, WORD_BACKGROUNDS)) {
            pTask->SetStep(8);
        } else {
            SetWord(pTask, WORD_INDEX, 0);
            pTask->SetStep(NextListStep(pTask, 10));
        }
        break;
    case 10:
        scene.LoadMob(Word(pTask, WORD_INDEX));
        pTask->SetStep(11);
        break;
    case 11:
        if (!s.pfnIsLoadFinished()) break;
        scene.FinishMob(Word(pTask, WORD_INDEX));
        SetWord(pTask, WORD_INDEX, Word(pTask, WORD_INDEX) + 1);
        if (Word(pTask, WORD_INDEX) < Word(pTask, WORD_MOBS)) {
            pTask->SetStep(10);
        } else {
            pTask->SetStep(12);
        }
        break;
    case 12:
        if (p.bLoadingShown != 0) s.pfnCloseLoadingScreen();
        s.pfnFastLoad(false);
        pTask->SetStep(13);
        break;
    case 13:
        if (p.bLoadingShown != 0 && !s.pfnIsLoadingScreenClosed()) break;
        p.bLoadingShown = 0;
        SetAdvScript(&scene);
        // Without a free task record the runner is tried again next frame.
        if (CreateTask(pTask, AdvRunTask, nullptr, 0, 0, 0, 0) != nullptr) pTask->SetStep(14);
        break;
    case 14: {
        const s32 r = pTask->GetResult();
        if (r == 0) break;
        pTask->ClearResult();
        if (r == ADV_UPDATE_ENDED) {
            p.nResult = 5;
            pTask->SetStep(16);
        } else if (r == ADV_UPDATE_JUMP) {
            // The whole next label: a cut one would not be found.
            std::memset(p.szLabel, 0, sizeof(p.szLabel));
            std::strncpy(p.szLabel, scene.szCurLabel, sizeof(p.szLabel) - 1);
            p.bFirstLineRead = 0;
            p.nRestartWait = 0;
            pTask->SetStep(15);
        } else if (r == ADV_UPDATE_ENDING) {
            pTask->SetStep(18);
        }
        break;
    }
    case 15:
        if (++p.nRestartWait < 2) break;
        s.pfnStartLoadingScreen(0);
        p.bLoadingShown = 1;
        pTask->SetStep(5);
        break;
    case 16:
        if (s.pfnGetCompletionRate() >= COMPLETE_RATE) s.pfnUnlockAchievement(ACHIEVEMENT_ALL_EVENTS);
        pTask->SetParentResult(p.nResult);
        pTask->Kill();
        return 1;
    case 18:
        p.nResult = 7;
        pTask->SetStep(16);
        break;
    default:
        break;
    }
    return 0;
}

int AdvRunTask(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case 0:
        pTask->SetKillFunc(RunnerKill);
        pTask->SetOverlayDrawFunc(AdvRunDraw);
        pTask->SetUpdateFunc(AdvRunAnimate);
        pTask->SetStep(1);
        break;
    case 1: {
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
    if (pTask->GetStep() == 1 && s_pRunScene != nullptr) s_pRunScene->Animate();
    return 0;
}

int AdvRunDraw(CTask* pTask)
{
    if (pTask->GetStep() == 1 && s_pRunScene != nullptr) s_pRunScene->DrawCharacters();
    return 0;
}
