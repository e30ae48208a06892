// The boot scene (see boot_task.h).
#include "data/boot_task.h"

#include "base/link.h"

#include <new>

#include "data/boot_groups.h"
#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/config_data.h"
#include "data/save_machine.h"
#include "data/scenario_tables.h"
#include "system/achievement.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"

namespace {

constexpr const char* kFontPack = "FONT";
constexpr const char* kFontPool = "mainfont";
constexpr const char* kSystemBanks[] = {"BGM", "SYSTEM", "SYS_VOICE", "SYS_VOICEen"};

CLink<CBootTaskLinks> s_links("BootTask");
CCatAsset s_bootPackSet;
bool s_bBootDone = false;
BootStepObserver s_pfnObserver = nullptr;

// The user area of the boot task.
struct BootState {
    s32 iNotedStep;  // the last step reported to the observer
};
static_assert(sizeof(BootState) <= TASK_USER_AREA_SIZE);

BootState* State(CTask* pTask)
{
    return std::launder(static_cast<BootState*>(pTask->GetUserArea()));
}

// True once every child load of the step has ended (at once when none was
// started, whatever the requests answered); clears the result.
bool ChildLoadsDone(CTask* pTask)
{
    if (pTask->GetFirstChild() != nullptr) {
        return false;
    }
    pTask->ClearResult();
    return true;
}

void BindFontPack()
{
    CatAssetInfo* pPack = s_bootPackSet.GetAssetInfo(kFontPack);
    if (pPack == nullptr || !CatIsLoaded(pPack)) {
        return;
    }
    CBootTaskLinks& rLinks = BootLinks();
    s32 iSize = 0;
    if (const void* pTex = CatFindData(pPack, "TEX", 0, &iSize)) {
        rLinks.LoadFontPages(pTex, static_cast<size_t>(iSize), 0);
    }
    if (const void* pButton = CatFindData(pPack, "BUTTON", 0, &iSize)) {
        rLinks.LoadTextIcons(pButton, static_cast<size_t>(iSize));
    }
    s32 iWidthSize = 0;
    const void* pFilter = CatFindData(pPack, "FILTER", 0, &iSize);
    const void* pWidth = CatFindData(pPack, "WIDTH", 0, &iWidthSize);
    if (pFilter != nullptr && pWidth != nullptr) {
        rLinks.BuildFontGlyphs(pFilter, static_cast<size_t>(iSize), pWidth, static_cast<size_t>(iWidthSize), 0,
                               BOOT_FONT_BLEND_TYPE);
    }
}

// Step 13: the table exists, or no answer can come.
bool AchievementStateSettled()
{
    return IsAchievementTableReady() || !IsGamePlatformInitialised();
}

// One step; true when the next step follows in the same frame.
bool RunStep(CTask* pTask)
{
    CBootTaskLinks& rLinks = BootLinks();
    const s32 iStep = pTask->GetStep();
    switch (iStep) {
    case 0:
        new (pTask->GetUserArea()) BootState{-1};
        if (s_bBootDone) {
            pTask->SetStep(18);
            return false;
        }
        s_bootPackSet.MakeBuff(BOOT_PACK_RECORDS);
        rLinks.ClearVoiceSubtitles();
        FastLoadOn();
        pTask->SetStep(1);
        return false;
    case 1:
        // In the update-under-lock slot, after its loader children's
        // updates: a list file read in a frame is parsed in that frame and
        // the next one asked for.
        if (CreateTask(pTask, &FnameLoadTask, nullptr, 0, 0, 0, 0) != nullptr) {
            pTask->SetStep(2);
        }
        return false;
    case 2:
        if (pTask->GetResult() == 0) {
            return false;
        }
        pTask->ClearResult();
        ResetGameState();
        pTask->SetStep(3);
        return true;
    case 3: {
        rLinks.LoadStartupShaderPack();
        const FnameEntry* pEntry = FindFilePath("BOOTSTRAP", kFontPack, nullptr, nullptr, 0);
        CatAssetInfo* pPack = s_bootPackSet.GetAssetInfo(kFontPack);
        CGameMem* pMem = GetGameMem();
        pMem->CreatePool(kFontPool);
        if (pEntry != nullptr && pPack != nullptr) {
            QueueCatLoad(pEntry, pPack, pMem->GetPool(kFontPool));
        }
        pTask->SetStep(4);
        return false;
    }
    case 4:
        if (!IsLoadFinished()) {
            return false;
        }
        BindFontPack();
        pTask->SetStep(5);
        return true;
    case 5:
        BootGroupLoad();
        pTask->SetStep(6);
        return false;
    case 6:
        if (!IsLoadFinished()) {
            return false;
        }
        BootGroupBind();
        pTask->SetStep(7);
        return true;
    case 7:
        rLinks.RequestCommonUiLoad(pTask);
        pTask->SetStep(8);
        return false;
    case 8:
        if (!IsLoadFinished() || !ChildLoadsDone(pTask)) {
            return false;
        }
        rLinks.BindCommonUi();
        pTask->SetStep(9);
        return true;
    case 9:
        RequestGameTextLoad(pTask);
        RequestSubtitleLoad(pTask);
        rLinks.RequestMenuRectLoad(pTask);
        LoadScenarioTables(pTask);
        rLinks.RequestSoundGlobalsLoad(pTask);
        pTask->SetStep(10);
        return false;
    case 10:
        if (!ChildLoadsDone(pTask)) {
            return false;
        }
        rLinks.CreateSoundEngine();
        for (const char* pszBank : kSystemBanks) {
            rLinks.RequestSoundBank(pTask, pszBank, nullptr);
        }
        BindScenarioTables();
        InitGameData(false);
        ApplyConfig();
        pTask->SetStep(11);
        return false;
    case 11:
        SetTaskDrawEnabled(1);
        if (!ChildLoadsDone(pTask)) {
            return false;
        }
        FastLoadOff();
        BindGameTextTables();
        SetupSubtitles();
        rLinks.BindMenuRects();
        rLinks.SelectSysVoiceBank();
        for (const char* pszBank : kSystemBanks) {
            rLinks.CreateSoundBank(pszBank);
        }
        rLinks.InitMoviePlayback();
        InitSaveData();
        pTask->SetStep(12);
        return true;
    case 12:
        RequestAchievementState();
        pTask->SetStep(13);
        return true;
    case 13:
        if (!AchievementStateSettled()) {
            return false;
        }
        pTask->SetStep(14);
        return false;
    case 14:
    case 15:
        pTask->SetStep(iStep + 1);
        return false;
    case 16: {
        const TaskFunc pfnCheck = rLinks.GetSystemSaveCheckTask();
        if (pfnCheck == nullptr) {
            pTask->SetStep(18);
            return false;
        }
        if (CreateTask(pTask, nullptr, pfnCheck, 0, 0, 0, 0) != nullptr) {
            pTask->SetStep(17);
        }
        return false;
    }
    case 17:
        if (pTask->GetResult() == 0) {
            return false;
        }
        pTask->ClearResult();
        pTask->SetStep(18);
        return true;
    default:
        if (!s_bBootDone) {
            s_bBootDone = true;  // reported in the next frame
            return false;
        }
        pTask->SetParentResult(1);
        pTask->Kill();
        return false;
    }
}

}  // namespace

void SetBootTaskLinks(CBootTaskLinks* pLinks)
{
    s_links.Set(pLinks);
}

CBootTaskLinks& BootLinks()
{
    return s_links.Get();
}

int BootTask(CTask* pTask)
{
    bool bGoOn = true;
    while (bGoOn && pTask->IsInUse()) {
        const s32 iStep = pTask->GetStep();
        if (s_pfnObserver != nullptr && iStep != 0 && State(pTask)->iNotedStep != iStep) {
            State(pTask)->iNotedStep = iStep;
            s_pfnObserver(iStep);
        } else if (s_pfnObserver != nullptr && iStep == 0) {
            s_pfnObserver(0);
        }
        bGoOn = RunStep(pTask);
    }
    return pTask->IsInUse() ? 0 : 1;
}

CCatAsset& GetBootPackSet()
{
    return s_bootPackSet;
}

bool IsBootDone()
{
    return s_bBootDone;
}

void ResetBootDone()
{
    s_bBootDone = false;
}

void SetBootStepObserver(BootStepObserver pfnObserver)
{
    s_pfnObserver = pfnObserver;
}
