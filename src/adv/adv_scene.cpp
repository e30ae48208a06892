// The scene object: construction, Init/Term/Reset, and scenario loading.
#include "adv/adv_scene.h"

#include <cstring>

#include "data/ccsvtable.h"
#include "data/config_data.h"
#include "data/data_fault.h"
#include "data/fname_registry.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/scenario_events.h"
#include "graphics/screen_fade.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "system/achievement.h"
#include "system/cgamemem.h"

namespace {

// Indexed by the scenario kind, so the order is fixed by the kind numbers: kind 3 is "PAIR", and
// RequestScenario relies on kind 2 being "NEWS".
const char* const kKindNames[ADV_SCENARIO_KINDS] = {"MAIN", "IRREGULAR01", "NEWS",  "PAIR",
                                                    "SOLO", "TOSHI",       "TOWER", "BUDOKAI"};

// Labels whose characters are built without their motions.
const char* const kNoAnimLabels[] = {"adv306", "adv306_2", "adv308", "adv308_2", "adv308_3", "adv308_4", "adv308_5"};

// These small wrappers fill in fixed arguments so that the functions fit the pointer types of
// AdvSceneServices.
s32 GameRequestBank(CTask* pTask, const char* pszName) { return RequestSoundBank(pTask, pszName, nullptr); }
void GameFastLoad(bool bOn)
{
    if (bOn) {
        FastLoadOn();
    } else {
        FastLoadOff();
    }
}
void GamePlayDecide() { PlaySeDecide(nullptr, 0); }
void GamePlayCancel() { PlaySeCancel(nullptr, 0); }

// Filled by position, so the order must follow the members of AdvSceneServices. Several members
// share a signature, such as the decide and cancel effects, and swapping those would still
// compile.
const AdvSceneServices kGameServices = {
    GameRequestBank,       CreateSoundBank, UnloadSoundBank, IsLoadFinished,  StartLoadingScreen,
    CloseLoadingScreen,    IsLoadingScreenClosed, GameFastLoad, GetEventCompletionRate, UnlockAchievement,
    PlayVoice,             PlaySe,          PlayBgm,         GamePlayDecide,  GamePlayCancel,
};

// Never null: SetAdvSceneServices turns null into the game's table, so GetAdvSceneServices can
// dereference it without a test.
const AdvSceneServices* s_pServices = &kGameServices;

}  // namespace

const AdvSceneServices& GetAdvSceneServices() { return *s_pServices; }
void SetAdvSceneServices(const AdvSceneServices* pServices) { s_pServices = pServices != nullptr ? pServices : &kGameServices; }

const char* GetAdvScenarioKindName(s32 nKind)
{
    return nKind >= 0 && nKind < ADV_SCENARIO_KINDS ? kKindNames[nKind] : nullptr;
}

CAdvScript::CAdvScript() = default;

CAdvScript::~CAdvScript()
{
    // The object lives for the whole program; anything a scene left is freed.
    FreeRecords();
    FreeScriptFiles();
}

// ---------------------------------------------------------------- whole object

void CAdvScript::Init()
{
    bFirstLinePending = 0;
    nState = ADV_STATE_START;
    bLineOpen = 0;
    fSceneTime = 0.0f;

    // Init may run on an object that still holds an earlier scene, so its records and script
    // arrays are freed before the state is set up again.
    FreeRecords();
    FreeScriptFiles();
    for (AdvCharSlot& s : aCharSlot) s = AdvCharSlot{};
    nCurBg = -1;
    nCurStill = -1;
    for (f32& f : afBgColourFill) f = 0.0f;

    nVoiceHandle = -1;
    nVoiceCb = 0;
    aVoiceCb[0].OnStop();
    aVoiceCb[1].OnStop();
    pVoiceCb = &aVoiceCb[0];
    nPendingVoiceNo = -1;
    pPendingVoice = nullptr;
    anLipTarget[0] = anLipTarget[1] = -1;

    cLipNames.Clear();
    pLipNames = nullptr;
    nLipChars = 0;
    for (s32& i : anLipChar) i = -1;

    // The three modes come from the remembered settings, not from defaults. The same values go to
    // the UI set below so that the scene and its display start out in agreement.
    bAuto = GetRememberedAuto();
    bSkip = GetRememberedSkip();
    bReadSkip = GetRememberedReadSkip();
    bNameVisible = 1;

    cUi.Reset();
    cUi.SetOwner(this);
    cUi.SetAuto(bAuto != 0);
    cUi.SetSkip(bSkip != 0);
    cUi.SetReadSkip(bReadSkip != 0);
    cUi.SetNameVisible(bNameVisible != 0);

    cZoom.Init();
    cFade.Init();

    bFadeOutAtEnd = 1;
    bEndFadeStarted = 0;
    bWindowHidden = 0;
    bLive = 0;
    bNewsMode = 0;
    bLinesStarted = 0;

    ResetMachine();

    cAssets.Init();
    cAssets.MakeBuff(3);

    // Borrowed from cUi, so it is not deleted by the scene.
    pBackLog = cUi.GetBackLogUi();
    bVoiceBusy = 0;

    // While the scene runs it draws the cross-fade itself.
    SetAdvSceneIdle(false);
}

void CAdvScript::Term()
{
    StopAllSounds(30);
    aVoiceCb[0].OnStop();
    aVoiceCb[1].OnStop();
    nState = ADV_STATE_START;

    FreeRecords();
    FreeScriptFiles();

    ReleaseMachine();

    cAssets.Release();
    cFade.Disable();
    cZoom.Release();
    cUi.Release();
    cLipNames.Release();
    pLipNames = nullptr;

    // The pools go last: the script texts, tables, lip-sync data and script buffers used by the
    // objects above were placed in them.
    GetGameMem()->FreePool(ADV_SCRIPT_POOL);
    GetGameMem()->FreePool(ADV_SCRIPT_MEM_POOL);
    GetGameMem()->FreePool(ADV_LIPSYNC_POOL);
    GetGameMem()->FreePool(ADV_CSV_POOL);

    SetAdvSceneIdle(true);
}

void CAdvScript::Reset()
{
    // Unlike Init, this keeps the script files, the tables and the UI set, so another label can be
    // started without loading the scenario again.
    nState = ADV_STATE_START;
    bLineOpen = 0;
    fSceneTime = 0.0f;
    FreeRecords();
}

// Releases the elements of each list, deletes the array, then clears pointer and count. A repeated
// call therefore does nothing more, and the range checks in the Load and Finish methods reject
// every index until new records are created.
void CAdvScript::FreeRecords()
{
    // Lip-sync entries name records that are about to go.
    nLipChars = 0;
    for (s32& i : anLipChar) i = -1;
    if (pBackgrounds != nullptr) {
        for (s32 i = 0; i < nBackgrounds; ++i) pBackgrounds[i].Release();
        delete[] pBackgrounds;
        pBackgrounds = nullptr;
    }
    nBackgrounds = 0;
    nCurBg = -1;
    if (pMobs != nullptr) {
        for (s32 i = 0; i < nMobs; ++i) pMobs[i].Release();
        delete[] pMobs;
        pMobs = nullptr;
    }
    nMobs = 0;
    if (pCharacters != nullptr) {
        for (s32 i = 0; i < nCharacters; ++i) pCharacters[i].Release();
        delete[] pCharacters;
        pCharacters = nullptr;
    }
    nCharacters = 0;
}

// Frees the arrays of pointers but not the texts they point to, which belong to the loaded script
// pack.
void CAdvScript::FreeScriptFiles()
{
    delete[] ppScriptData;
    delete[] pnScriptSize;
    delete[] ppScriptName;
    ppScriptData = nullptr;
    pnScriptSize = nullptr;
    ppScriptName = nullptr;
    nScriptFiles = 0;
    // The label list holds the three arrays just deleted, so it must not outlive them.
    m_LabelList = ScriptLabelList{};
    if (pTables != nullptr) {
        for (s32 i = 0; i < nTables; ++i) pTables[i].Release();
        delete[] pTables;
        pTables = nullptr;
    }
    nTables = 0;
    // These slots point into pTables and would dangle once it is deleted.
    for (const CCsvTable*& p : apTable) p = nullptr;
}

// ---------------------------------------------------------------- scenario loading

bool CAdvScript::RequestScenario(s32 nKindNo)
{
    // Queues the script, lip-sync and table packs in turn and then the UI. The first failure
    // returns false without withdrawing what is already queued, and nKind changes only after all
    // three packs were accepted. Kind 8, for example, has no name and fails here.
    const char* pszKind = GetAdvScenarioKindName(nKindNo);
    const FnameEntry* pScript = pszKind != nullptr ? FindFilePath("SCENARIO", "SCRIPT", pszKind) : nullptr;
    // Only a known kind that lacks a registry entry is reported; an out-of-range kind has no name
    // to report.
    if (pScript == nullptr && pszKind != nullptr) {
        ReportUnlistedData("SCENARIO", "SCRIPT", pszKind);
    }
    if (pScript == nullptr ||
        !QueueCatLoad(pScript, cAssets.GetAssetInfo(ADV_SCRIPT_PACK), GetGameMem()->GetPool(ADV_SCRIPT_POOL))) {
        return false;
    }
    // Voice language 0 takes the "LIPSYNCen" pack, any other value "LIPSYNC".
    const FnameEntry* pLip = FindFilePath(GetVoiceLanguage() == 0 ? "LIPSYNCen" : "LIPSYNC", "MP");
    if (pLip == nullptr ||
        !QueueCatLoad(pLip, cAssets.GetAssetInfo(ADV_LIPSYNC_PACK), GetGameMem()->GetPool(ADV_LIPSYNC_POOL))) {
        return false;
    }
    const FnameEntry* pCsv = FindFilePath("SCENARIO", "CSV");
    if (pCsv == nullptr ||
        !QueueCatLoad(pCsv, cAssets.GetAssetInfo(ADV_CSV_PACK), GetGameMem()->GetPool(ADV_CSV_POOL))) {
        return false;
    }
    nKind = nKindNo;
    if (nKindNo == 2) {
        bNewsMode = 1;
        cUi.SetNewsMode(true);
        cUi.SetAuto(bAuto != 0);
        cUi.SetSkip(bSkip != 0);
        cUi.SetReadSkip(bReadSkip != 0);
    }
    return cUi.Load();
}

void CAdvScript::SetupScenario()
{
    // Needs the packs of RequestScenario fully loaded, since everything below reads from them.
    // Dropping the previous arrays first lets the method run again on the same object.
    FreeScriptFiles();
    const CatAssetInfo* pCsv = cAssets.GetAssetInfo(ADV_CSV_PACK);
    const s32 nCsv = pCsv != nullptr ? CatGetFileCount(pCsv, ADV_TEXT_SECTION, nullptr) : 0;
    if (nCsv > 0) {
        nTables = nCsv;
        pTables = new CCsvTable[nTables];
        for (s32 i = 0; i < nTables; ++i) {
            s32 iSize = 0;
            const char* pszName = nullptr;
            const char* p = static_cast<const char*>(CatGetFile(pCsv, i, ADV_TEXT_SECTION, &iSize, &pszName));
            pTables[i].Reset();
            // A missing or empty file keeps its place as a reset table, so table numbers still
            // match the file order in the pack.
            if (p != nullptr && iSize > 0) pTables[i].Parse(p, iSize);
        }
    }
    // Tables beyond SCRIPT_TABLES are parsed but not bound. With fewer tables the remaining slots
    // stay null from FreeScriptFiles, and HasRunnableScenario tests slot 0 for that.
    for (s32 i = 0; i < nTables && i < SCRIPT_TABLES; ++i) apTable[i] = &pTables[i];

    // The area is exactly as large as the one block taken from it, which AllocScriptBuffers then
    // receives. If the block cannot be had, that call is left out.
    GetGameMem()->AllocDataArea(ADV_SCRIPT_MEM_POOL, ADV_SCRIPT_MEM_SIZE, 16);
    void* pBlock = GetGameMem()->Alloc(ADV_SCRIPT_MEM_POOL, ADV_SCRIPT_MEM_SIZE, MEM_KIND_DATA, "adv_script_mem");
    if (pBlock != nullptr) AllocScriptBuffers(pBlock);

    const CatAssetInfo* pScripts = cAssets.GetAssetInfo(ADV_SCRIPT_PACK);
    const s32 nFiles = pScripts != nullptr ? CatGetFileCount(pScripts, ADV_TEXT_SECTION, nullptr) : 0;
    if (nFiles > 0) {
        nScriptFiles = nFiles;
        // Three parallel arrays indexed by file number. The data pointers lead into the script
        // pack, so it has to stay loaded as long as they are in use.
        ppScriptData = new const char*[nFiles];
        pnScriptSize = new s32[nFiles];
        ppScriptName = new const char*[nFiles];
        for (s32 i = 0; i < nFiles; ++i) {
            s32 iSize = 0;
            const char* pszName = nullptr;
            ppScriptData[i] =
                static_cast<const char*>(CatGetFile(pScripts, i, ADV_TEXT_SECTION, &iSize, &pszName));
            // A file without data keeps its entry with size 0, and one without a name gets "", so
            // the numbering has no gaps.
            pnScriptSize[i] = ppScriptData[i] != nullptr ? iSize : 0;
            ppScriptName[i] = pszName != nullptr ? pszName : "";
        }
    }
    m_LabelList = ScriptLabelList{ppScriptData, pnScriptSize, nScriptFiles, ppScriptName};
    // The list is handed over by address, which is why it is a member and not a local variable.
    SetLabelList(nScriptFiles > 0 ? &m_LabelList : nullptr, nKind);
    if (GetLabelCount() <= 0) {
        // The scene ends at once; an archive that did not load was named by
        // the loader, one that loaded without a label is named here.
        const char* pszKind = GetAdvScenarioKindName(nKind);
        const FnameEntry* pScript = pszKind != nullptr ? FindFilePath("SCENARIO", "SCRIPT", pszKind) : nullptr;
        if (pScript != nullptr) {
            ReportDataFault(pScript->szPath, DATA_FAULT_DAMAGED);
        }
    }
    // SetLabelList binds the tables' slots afresh only through apTable.
    for (s32 i = 0; i < nTables && i < SCRIPT_TABLES; ++i) apTable[i] = &pTables[i];

    cLipNames.Load(cAssets.GetAssetInfo(ADV_LIPSYNC_PACK), true, 0);
    pLipNames = &cLipNames;

    cUi.Build();
    fSceneTime = 0.0f;
}

bool CAdvScript::HasRunnableScenario() const
{
    // Files alone are not enough, as they may contain no label; table slot 0 must be bound as
    // well.
    return nScriptFiles > 0 && GetLabelCount() > 0 && apTable[0] != nullptr;
}

s32 CAdvScript::StartAtLabel(const char* pszLabel, bool bFadeOut, bool bFirstLineRead)
{
    bFirstLinePending = bFirstLineRead ? 1 : 0;
    bFadeOutAtEnd = bFadeOut ? 1 : 0;
    // RunLabel comes before the read of nCurLabelNo, which then gives the number of the label that
    // was started.
    RunLabel(pszLabel, 1);
    nStartLine = nCurLabelNo;
    return nStartLine;
}

bool CAdvScript::StartAtNumber(s32 n, bool bFadeOut)
{
    bFadeOutAtEnd = bFadeOut ? 1 : 0;
    const s32 nCount = GetLabelCount();
    if (nCount <= 0) {
        // No script files: nothing to start; the scene then ends.
        nStartLine = 0;
        return false;
    }
    // Wraps any number into 0..nCount-1. The second addition is needed because % keeps the sign of
    // a negative number: with 12 labels, 14 gives 2 and -1 gives 11. The test above rules out a
    // division by zero.
    nStartLine = ((n % nCount) + nCount) % nCount;
    RunScriptNo(nStartLine);
    return true;
}

s32 CAdvScript::CreateCharacters()
{
    // Packs the used entries of the script's asset list into consecutive records and notes where
    // each came from: used entries 0, 2 and 5 give three records with anCharEntry 0, 2, 5. Entries
    // past ADV_MAX_CHARACTERS are left out. Call it after Init or Reset, because the old array
    // pointer is overwritten without being freed.
    s32 n = 0;
    for (s32 i = 0; i < SCRIPT_CHARA_ASSETS && n < ADV_MAX_CHARACTERS; ++i) {
        if (aCharaAsset[i].bUsed != 0) anCharEntry[n++] = i;
    }
    nCharacters = n;
    if (n > 0) {
        pCharacters = new CAdvCharacter[n];
        for (s32 i = 0; i < n; ++i) pCharacters[i].Clear();
    }
    return n;
}

s32 CAdvScript::CreateBackgrounds()
{
    // Works like CreateCharacters, with the same need for freed records beforehand. The images
    // need no Clear here, since a new AdvImage starts out empty.
    s32 n = 0;
    for (s32 i = 0; i < SCRIPT_BG_ASSETS && n < ADV_MAX_BACKGROUNDS; ++i) {
        if (aBgAsset[i].bUsed != 0) anBgEntry[n++] = i;
    }
    nBackgrounds = n;
    if (n > 0) pBackgrounds = new AdvImage[n];
    return n;
}

s32 CAdvScript::CreateMobs()
{
    s32 n = 0;
    for (s32 i = 0; i < SCRIPT_MOB_ASSETS && n < ADV_MAX_MOBS; ++i) {
        if (aMobAsset[i].bUsed != 0) anMobEntry[n++] = i;
    }
    nMobs = n;
    if (n > 0) pMobs = new AdvImage[n];
    return n;
}

void CAdvScript::LoadCharacter(s32 i)
{
    if (i < 0 || i >= nCharacters) return;
    CAdvCharacter& c = pCharacters[i];
    c.Clear();
    // Set after Clear and before the request, so the choice is in place when loading starts. It
    // depends on the current label, so the start label must already be running.
    c.bUseMotions = UsesCharacterAnims() ? 1 : 0;
    const CharaAsset& e = aCharaAsset[anCharEntry[i]];
    c.RequestLoad(e.iId, e.iPose, i);
}

void CAdvScript::FinishCharacter(s32 i)
{
    // Call once the load of this character has ended. The range check makes the call harmless when
    // the list is empty.
    if (i >= 0 && i < nCharacters) pCharacters[i].Build();
}

void CAdvScript::LoadBackground(s32 i)
{
    if (i < 0 || i >= nBackgrounds) return;
    pBackgrounds[i].Clear();
    // The result is not passed on: a picture that could not be requested has no data, its Build in
    // FinishBackground fails, and the scene goes on without it.
    pBackgrounds[i].RequestBg(aBgAsset[anBgEntry[i]].iId);
}

void CAdvScript::FinishBackground(s32 i)
{
    if (i >= 0 && i < nBackgrounds) pBackgrounds[i].Build();
}

void CAdvScript::LoadMob(s32 i)
{
    if (i < 0 || i >= nMobs) return;
    pMobs[i].Clear();
    // The record number is translated to the script's asset index first, as the two differ once an
    // unused entry was skipped.
    pMobs[i].RequestMob(aMobAsset[anMobEntry[i]].iId);
}

void CAdvScript::FinishMob(s32 i)
{
    if (i >= 0 && i < nMobs) pMobs[i].Build();
}

bool CAdvScript::UsesCharacterAnims() const
{
    // Compares whole labels, case included, so "adv306_2" matches but a label such as "adv306_3"
    // would keep its motions.
    for (const char* psz : kNoAnimLabels) {
        if (std::strcmp(szCurLabel, psz) == 0) return false;
    }
    return true;
}

// ---------------------------------------------------------------- the one global

AdvSceneData& GetAdvSceneData()
{
    // Constructed on the first call and kept until the program exits, so references to it stay
    // valid between scenes.
    static AdvSceneData s_Data;
    return s_Data;
}
