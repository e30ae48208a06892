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
// Both sound steps walk this one list, so a bank requested in step 10 is also made in step 11.
constexpr const char* kSystemBanks[] = {"BGM", "SYSTEM", "SYS_VOICE", "SYS_VOICEen"};

CLink<CBootTaskLinks> s_bootTaskLinks("BootTask");
CCatAsset s_bootPackSet;
// Outlives the task: it stays set after the first boot until ResetBootDone, and step 0 then jumps
// straight to step 18.
bool s_bBootDone = false;
BootStepObserver s_pfnObserver = nullptr;

// The user area of the boot task.
struct BootState {
    s32 iNotedStep;  // the last step reported to the observer
};
static_assert(sizeof(BootState) <= TASK_USER_AREA_SIZE);

// Valid only after step 0 has constructed the BootState in the raw user area; std::launder gives a
// usable pointer to that new object.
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
    // A result left by these children would otherwise end a later wait on GetResult, such as step
    // 17, at once.
    pTask->ClearResult();
    return true;
}

// Passes the font pack's files to the links. A pack that is absent or did not load is skipped
// without an error, so the boot goes on without these fonts.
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
    // A second size is needed because the glyph call takes the lengths of both files together.
    s32 iWidthSize = 0;
    const void* pFilter = CatFindData(pPack, "FILTER", 0, &iSize);
    const void* pWidth = CatFindData(pPack, "WIDTH", 0, &iWidthSize);
    // Glyphs need both files; with just one of them none are built.
    if (pFilter != nullptr && pWidth != nullptr) {
        rLinks.BuildFontGlyphs(pFilter, static_cast<size_t>(iSize), pWidth, static_cast<size_t>(iWidthSize), 0,
                               BOOT_FONT_BLEND_TYPE);
    }
}

// BOOT_STEP_ACHIEVEMENTS: the table exists, or no answer can come.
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
    case BOOT_STEP_START:
        // The user area is raw memory, so the state is built here. -1 is no step number, so the
        // next step differs from it and is reported.
        new (pTask->GetUserArea()) BootState{-1};
        if (s_bBootDone) {
            pTask->SetStep(BOOT_STEP_DONE);
            return false;
        }
        s_bootPackSet.MakeBuff(BOOT_PACK_RECORDS);
        rLinks.ClearVoiceSubtitles();
        // Stays on across the loading steps until step 11 turns it off.
        FastLoadOn();
        pTask->SetStep(BOOT_STEP_LOAD_FILE_LIST);
        return false;
    case BOOT_STEP_LOAD_FILE_LIST:
        // In the update-under-lock slot, after its loader children's
        // updates: a list file read in a frame is parsed in that frame and
        // the next one asked for.
        if (CreateTask(pTask, &FnameLoadTask, nullptr, 0, 0, 0, 0) != nullptr) {
            // When no task could be created the step stays, and the creation is tried again next
            // frame.
            pTask->SetStep(BOOT_STEP_FILE_LIST);
        }
        return false;
    case BOOT_STEP_FILE_LIST:
        if (pTask->GetResult() == 0) {
            return false;
        }
        pTask->ClearResult();
        ResetGameState();
        pTask->SetStep(BOOT_STEP_LOAD_FONT);
        return true;
    case BOOT_STEP_LOAD_FONT: {
        rLinks.LoadStartupShaderPack();
        const FnameEntry* pEntry = FindFilePath("BOOTSTRAP", kFontPack, nullptr, nullptr, 0);
        CatAssetInfo* pPack = s_bootPackSet.GetAssetInfo(kFontPack);
        CGameMem* pMem = GetGameMem();
        pMem->CreatePool(kFontPool);
        // Without an entry or a pack nothing is queued; the boot still moves on, and BindFontPack
        // later checks whether the pack loaded.
        if (pEntry != nullptr && pPack != nullptr) {
            QueueCatLoad(pEntry, pPack, pMem->GetPool(kFontPool));
        }
        pTask->SetStep(BOOT_STEP_BIND_FONT);
        return false;
    }
    case BOOT_STEP_BIND_FONT:
        if (!IsLoadFinished()) {
            return false;
        }
        BindFontPack();
        pTask->SetStep(BOOT_STEP_LOAD_MAIN);
        return true;
    case BOOT_STEP_LOAD_MAIN:
        // The answer is not used: the next step waits on the loader alone, so a refused request
        // does not hold up the boot.
        BootGroupLoad();
        pTask->SetStep(BOOT_STEP_BIND_MAIN);
        return false;
    case BOOT_STEP_BIND_MAIN:
        if (!IsLoadFinished()) {
            return false;
        }
        BootGroupBind();
        pTask->SetStep(BOOT_STEP_LOAD_COMMON_UI);
        return true;
    case BOOT_STEP_LOAD_COMMON_UI:
        rLinks.RequestCommonUiLoad(pTask);
        pTask->SetStep(BOOT_STEP_BIND_COMMON_UI);
        return false;
    case BOOT_STEP_BIND_COMMON_UI:
        // The loader is asked first, so the child result is cleared only on the frame on which
        // both waits are over.
        if (!IsLoadFinished() || !ChildLoadsDone(pTask)) {
            return false;
        }
        rLinks.BindCommonUi();
        pTask->SetStep(BOOT_STEP_LOAD_TABLES);
        return true;
    case BOOT_STEP_LOAD_TABLES:
        RequestGameTextLoad(pTask);
        RequestSubtitleLoad(pTask);
        rLinks.RequestMenuRectLoad(pTask);
        LoadScenarioTables(pTask);
        rLinks.RequestSoundGlobalsLoad(pTask);
        pTask->SetStep(BOOT_STEP_START_SOUND);
        return false;
    case BOOT_STEP_START_SOUND:
        // The sound settings file requested in step 9 has to be through before the engine is made,
        // and the scenario tables before they are bound.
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
        pTask->SetStep(BOOT_STEP_BIND_TABLES);
        return false;
    case BOOT_STEP_BIND_TABLES:
        // Runs before the wait, so drawing is on from the first frame of this step while the banks
        // still load.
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
        pTask->SetStep(BOOT_STEP_ASK_ACHIEVEMENTS);
        return true;
    case BOOT_STEP_ASK_ACHIEVEMENTS:
        RequestAchievementState();
        pTask->SetStep(BOOT_STEP_ACHIEVEMENTS);
        return true;
    case BOOT_STEP_ACHIEVEMENTS:
        if (!AchievementStateSettled()) {
            return false;
        }
        pTask->SetStep(BOOT_STEP_SPARE_1);
        return false;
    case BOOT_STEP_SPARE_1:
    case BOOT_STEP_SPARE_2:
        pTask->SetStep(iStep + 1);
        return false;
    case BOOT_STEP_CHECK_SYSTEM_FILE: {
        const TaskFunc pfnCheck = rLinks.GetSystemSaveCheckTask();
        // Without a check task step 17 would have nothing to wait for, so it is passed over.
        if (pfnCheck == nullptr) {
            pTask->SetStep(BOOT_STEP_DONE);
            return false;
        }
        if (CreateTask(pTask, nullptr, pfnCheck, 0, 0, 0, 0) != nullptr) {
            pTask->SetStep(BOOT_STEP_SYSTEM_FILE_CHECK);
        }
        return false;
    }
    case BOOT_STEP_SYSTEM_FILE_CHECK:
        if (pTask->GetResult() == 0) {
            return false;
        }
        pTask->ClearResult();
        pTask->SetStep(BOOT_STEP_DONE);
        return true;
    default:
        // A first boot sets the mark on one frame and tells its parent on the next; a repeated
        // boot arrives with the mark set and reports straight away.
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
    s_bootTaskLinks.Set(pLinks);
}

CBootTaskLinks& BootLinks()
{
    return s_bootTaskLinks.Get();
}

// Runs steps until one returns false or the task is killed, which gives 1. Steps 11, 12 and 13 can
// thus pass in one frame when nothing is left to wait for.
int BootTask(CTask* pTask)
{
    bool bGoOn = true;
    while (bGoOn && pTask->IsInUse()) {
        const s32 iStep = pTask->GetStep();
        // Step 0 is kept out because its BootState does not exist yet. For the others the noted
        // step makes a wait of many frames reach the observer once.
        if (s_pfnObserver != nullptr && iStep != BOOT_STEP_START && State(pTask)->iNotedStep != iStep) {
            State(pTask)->iNotedStep = iStep;
            s_pfnObserver(iStep);
        } else if (s_pfnObserver != nullptr && iStep == BOOT_STEP_START) {
            s_pfnObserver(BOOT_STEP_START);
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
