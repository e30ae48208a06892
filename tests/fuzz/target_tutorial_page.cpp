// A tutorial page package as the launcher takes it: written as the page's
// file in a data folder, opened through the launcher (the load queue, the
// file jobs and the pack loader), its page record read and the controller of
// its kind run with scripted decide and cancel presses until the launcher is
// idle again, on the headless device with the common package, the base
// package and the page texts in place.
//
// The bed (device, arenas, job workers, load queue, data folder and
// registry, texts, common package) is built on the first input and kept for
// the next ones; each input leaves it as it found it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <stdlib.h>

#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/sys_autosave.h"
#include "fuzz_cat.h"
#include "fuzz_model_bed.h"
#include "fuzz_target.h"
#include "system/async_file.h"
#include "system/ccatasset.h"
#include "system/cthread.h"
#include "system/pad_input.h"
#include "tools/fname_list_writer.h"
#include "tools/text_table_writer.h"
#include "tools/tutorial_package_writer.h"
#include "tools/ui_package_writer.h"
#include "ui/ccommonui.h"
#include "ui/loading_screen.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

constexpr s32 kPage = 4;
constexpr const char* kPagePath = "tuto/tuto04.cat";
// Presses come every few frames; decides page through, cancels close.
constexpr s32 kPressEvery = 6;
constexpr s32 kDecideFrames = 240;
constexpr s32 kMaxFrames = 720;

class CPageTexts : public CGameTextLinks {
public:
    ByteView FindTextFile(const char* pszName) override
    {
        const auto it = files.find(pszName);
        return it == files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    std::map<std::string, std::vector<u8>> files;
};

// Runs the load queue until it is empty; false when it has not emptied
// within the bound.
bool PumpLoads()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!IsLoadFinished() && std::chrono::steady_clock::now() < deadline) {
        RunLoadQueueHead();
        std::this_thread::yield();
    }
    return IsLoadFinished();
}

void SetTrigger(u32 uTrigger)
{
    GetPadState()->uTrigger = uTrigger;
    GetCurrentPadInput()->uTrigger = uTrigger;
}

class CTutorialBed {
public:
    CTutorialBed()
    {
        if (!m_model.Ready()) {
            return;
        }
        std::string sTemplate = std::filesystem::temp_directory_path().string() + "/orv_fuzz_tuto_XXXXXX";
        if (::mkdtemp(sTemplate.data()) == nullptr) {
            return;
        }
        m_sRoot = sTemplate;
        StartJobWorkers();
        AsyncFileInit();
        SetLoadingScreenLinks(&GetUiLoadingScreenLinks());
        InitLoadQueue();
        LoaderReset();
        SetFnameFolders(m_sRoot.c_str(), (m_sRoot + "/dlc/").c_str());
        if (!InitFnameRegistry()) {
            return;
        }
        m_bRegistry = true;
        m_texts.files["TUTORIAL"] = WriteTextTable({
            TextEntry("tuto04", "Move.\\p\r\nAttack."),
            TextEntry("tuto04", "Guard."),
            TextEntry("tuto04", "Jump."),
        });
        SetGameTextLinks(&m_texts);
        BindGameTextTables();
        CFnameListWriter list;
        list.Group("UI").Entry({"TUTORIAL", "base"}, "tuto/base.cat").Entry({"TUTORIAL", "tuto04"}, kPagePath);
        const std::vector<u8> listBytes = list.Build();
        if (ParseFnameList(ByteView(listBytes.data(), listBytes.size()), nullptr) <= 0 ||
            !WriteData("tuto/base.cat", WriteTutorialBasePackage())) {
            return;
        }
        InitSystemData();
        GetSysAutoSave() = CSysAutoSave();
        MsgBoxReset();
        GetCommonUi().Init();
        const FuzzBytes common = WriteUiPackage(CommonUiElements());
        if (!FuzzReadCatIntoPack(GetCommonUiPack(), GetGameMem()->GetPool(COMMON_UI_POOL), common)) {
            return;
        }
        GetCommonUi().Build();
        GetLoadingScreen().Reset();
        GetLoadingScreen().Bind(GetCommonUiPack());
        m_bReady = true;
    }
    ~CTutorialBed()
    {
        PumpLoads();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (AsyncFileClose("") == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ReleaseTutorials();
        GetTutorialPageUi().Unbind();
        GetLoadingScreen().Reset();
        MsgBoxReset();
        GetCommonUi().Release();
        StopJobWorkers();
        SetLoadingScreenLinks(nullptr);
        InitLoadQueue();
        LoaderReset();
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        if (m_bRegistry) {
            TermFnameRegistry();
        }
        InitSystemData();
        GetSysAutoSave() = CSysAutoSave();
        *GetCurrentPadInput() = PadInput();
        if (!m_sRoot.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_sRoot, ec);
        }
    }
    CTutorialBed(const CTutorialBed&) = delete;
    CTutorialBed& operator=(const CTutorialBed&) = delete;

    bool Ready() const { return m_bReady; }
    plat::Device* Device() const { return m_model.Device(); }

    bool WriteData(const std::string& sPath, const FuzzBytes& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(m_sRoot) / sPath;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        FILE* pFile = std::fopen(path.string().c_str(), "wb");
        if (pFile == nullptr) {
            return false;
        }
        const bool bOk = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
        return std::fclose(pFile) == 0 && bOk;
    }

private:
    CFuzzModelBed m_model;
    CPageTexts m_texts;
    std::string m_sRoot;
    bool m_bRegistry = false;
    bool m_bReady = false;
};

CTutorialBed* g_pBed = nullptr;

void EndTutorialBed()
{
    delete g_pBed;
    g_pBed = nullptr;
}

// One frame as the screens that open tutorials run them, presented so that
// the device's record of it ends with the frame.
void Frame(CTutorialLauncher& launcher, plat::Device* pDevice, u32 uTrigger)
{
    PumpLoads();
    SetTrigger(uTrigger);
    launcher.Update();
    // The system task saves the seen mark; here it is done at once.
    if (!GetSysAutoSave().IsIdle()) {
        GetSysAutoSave() = CSysAutoSave();
    }
    MsgBoxUpdate();
    GetLoadingScreen().Update();
    if (pDevice->BeginScene() == plat::RESULT_OK) {
        GetLoadingScreen().Draw();
        launcher.Draw();
        MsgBoxDraw();
        pDevice->EndScene();
    }
    pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    SetTrigger(0);
}

// A page gets a controller only from a whole record of a known kind, and
// the controller is that kind's.
void CheckShownPage(const CTutorialLauncher& launcher)
{
    s32 iSize = 0;
    const void* pRecord = CatGetData(GetTutorialPackLoader().GetPack(), 0, &iSize);
    TutorialPageData record{};
    if (pRecord == nullptr || iSize < static_cast<s32>(sizeof(record))) {
        __builtin_trap();
    }
    std::memcpy(&record, pRecord, sizeof(record));
    if (launcher.GetController() != GetTutorialController(record.iKind)) {
        __builtin_trap();
    }
}

bool RunTutorialPage(const u8* pData, size_t uSize)
{
    if (g_pBed == nullptr) {
        g_pBed = new CTutorialBed();
        // Ended before the globals the bed's start created (the common
        // windows), which go in reverse order of their construction.
        static const bool s_bAtExit = std::atexit(EndTutorialBed) == 0;
        (void)s_bAtExit;
    }
    CTutorialBed& bed = *g_pBed;
    if (!bed.Ready() || !bed.WriteData(kPagePath, FuzzCopy(pData, uSize))) {
        return false;
    }
    CTutorialLauncher launcher;
    launcher.Open(kPage);
    bool bShown = false;
    s32 f = 0;
    for (; f < kMaxFrames && !launcher.IsIdle(); ++f) {
        u32 uTrigger = 0;
        if (f % kPressEvery == kPressEvery - 1) {
            uTrigger = f < kDecideFrames ? PAD_DECIDE : PAD_CANCEL;
        }
        Frame(launcher, bed.Device(), uTrigger);
        if (!bShown && launcher.GetController() != nullptr) {
            bShown = true;
            CheckShownPage(launcher);
        }
    }
    // Whatever the page holds, cancel ends it: a launcher that stays busy
    // would keep the screen that opened it waiting for ever.
    if (!launcher.IsIdle()) {
        __builtin_trap();
    }
    // Back to the state of the first input: no page package, no panel, the
    // seen mark cleared.
    PumpLoads();
    GetTutorialPageUi().Unbind();
    GetTutorialPackLoader().Release();
    GetTutorialBaseLoader().Release();
    MsgBoxReset();
    InitSystemData();
    GetSysAutoSave() = CSysAutoSave();
    return bShown;
}

std::vector<FuzzBytes> TutorialPageSeeds()
{
    return {WriteTutorialPackage({kPage, 0, 2, 0}, 0), WriteTutorialPackage({kPage, 1, 3, 0}, 2),
            WriteTutorialPackage({kPage, 2, 3, 1}, 3)};
}

}  // namespace

ORV_FUZZ_TARGET_WITH_BED(tutorial_page, RunTutorialPage, TutorialPageSeeds, EndTutorialBed);
