// Save files as the game loads them: through the save machine
// (StartGameLoad / StartSystemLoad stepped by SystemSaveLoadProc until it
// answers), not through the header reader alone, then what the game does
// with the loaded block next and a save back over the same file.
//   save_slot    slot file "zavd_03.dat" (header and game block): the slot
//                list read, the slot loaded, the unlock notices, forms,
//                equipment and play time of the loaded block used
//   system_file  "zavd_sys.dat": loaded at the program's start, its
//                settings, content notices and marks used
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "data/chara_status.h"
#include "data/config_data.h"
#include "data/data_links.h"
#include "data/dlc_contents.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "ui/save_flows.h"
#include "data/save_machine.h"
#include "fuzz_target.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/cfileio.h"
#include "system/cvsync.h"
#include "tools/save_slot_writer.h"

namespace {

constexpr s32 kSlot = 3;

// The window of the slot list: the player picks kSlot at once.
class CFuzzSlotUi : public CDataUiLinks {
public:
    bool IsSlotDecided() override { return true; }
    s32 GetSlotCursor() override { return kSlot; }
};

// The data folder of a run, one a process, removed when the process ends.
std::filesystem::path MakeSaveRoot()
{
    return std::filesystem::temp_directory_path() / ("orv_fuzz_save_" + std::to_string(getpid()));
}

const std::filesystem::path& SaveRoot()
{
    static const std::filesystem::path s_root = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(MakeSaveRoot(), ec);
        });
        return MakeSaveRoot();
    }();
    return s_root;
}

// The save state of a fresh program over an empty data folder, for one input.
class CFuzzSaveScope {
public:
    CFuzzSaveScope()
    {
        std::error_code ec;
        std::filesystem::remove_all(SaveRoot(), ec);
        std::filesystem::create_directories(SaveRoot(), ec);
        CFileIO::InitTable();
        SetDataUiLinks(&m_ui);
        plat::SetGamePlatform(&m_platform);
        m_platform.Init();
        RequestAchievementState();
        m_platform.RunCallbacks();
        SetFrameRateMode(0);
        SetElapsedFrames(1.0f);
        m_bReady = SetSaveFolder(SaveRoot().string().c_str());
        InitSystemData();
        InitGameData(false);
        InitSaveData();
        ResetGameState();
        GetGameSaveFlow().Reset();
        GetUnlockNotice().Reset();
        ResetDeviceFollow();
    }
    ~CFuzzSaveScope()
    {
        EndSystemSaveLoad();
        ClearSaveState();
        SetDataUiLinks(nullptr);
        plat::SetGamePlatform(nullptr);
        SetFrameRateMode(0);
        SetElapsedFrames(1.0f);
        SetSaveFolder(".");
        CFileIO::CloseAll();
        InitSystemData();
        InitGameData(false);
    }
    CFuzzSaveScope(const CFuzzSaveScope&) = delete;
    CFuzzSaveScope& operator=(const CFuzzSaveScope&) = delete;

    bool Ready() const { return m_bReady; }
    bool Write(const char* pszName, const u8* pData, size_t uSize) const
    {
        FILE* pFile = std::fopen((SaveRoot() / pszName).string().c_str(), "wb");
        if (pFile == nullptr) {
            return false;
        }
        const bool bOk = uSize == 0 || std::fwrite(pData, 1, uSize, pFile) == uSize;
        return std::fclose(pFile) == 0 && bOk;
    }
    FuzzBytes Read(const char* pszName) const
    {
        FuzzBytes bytes;
        if (FILE* pFile = std::fopen((SaveRoot() / pszName).string().c_str(), "rb")) {
            u8 buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0) {
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
            std::fclose(pFile);
        }
        return bytes;
    }

private:
    CFuzzSlotUi m_ui;
    plat::HeadlessGamePlatform m_platform;
    bool m_bReady = false;
};

// Steps the machine until it answers (bounded); ends the run.
s32 RunMachine()
{
    s32 iResult = -1;
    for (s32 i = 0; i < 2000 && iResult < 0; ++i) {
        const s32 iStep = SystemSaveLoadProc();
        if (iStep != SAVE_RESULT_RUNNING) {
            iResult = iStep;
        }
    }
    EndSystemSaveLoad();
    return iResult;
}

bool RunSaveSlot(const u8* pData, size_t uSize)
{
    CFuzzSaveScope scope;
    if (!scope.Ready() || !scope.Write("zavd_03.dat", pData, uSize)) {
        return false;
    }
    // The slot window's list, as the load window shows it.
    ReadSlotHeaders();
    for (s32 i = 0; i < SAVE_SLOT_COUNT; ++i) {
        if (const SaveSlotEntry* pEntry = GetSlotEntry(i)) {
            Sum(pEntry->szDate, std::strlen(pEntry->szDate));
            Sum(pEntry->szDescription, std::strlen(pEntry->szDescription));
        }
    }
    if (const char* pszDescription = GetSlotDescription(kSlot)) {
        Sum(pszDescription, std::strlen(pszDescription));
    }
    StartGameLoad();
    const bool bLoaded = RunMachine() == SAVE_RESULT_DONE;
    if (bLoaded) {
        // What the game reads of the loaded block before the world map.
        for (s32 i = 0; i < GetUnlockNoticeCount(); ++i) {
            if (const UnlockNotice* pNotice = GetUnlockNoticeEntry(i)) {
                Sum(pNotice, sizeof(*pNotice));
            }
        }
        FindUnlockNotice(99, 1);
        AddUnlockNotice(1, 77);
        ValidateEquipment();
        GetPlayTime();
        AddPlayTime();
        SetFormLevelExp(2, 10, 100, false);
        // And saved back over the same slot.
        StartGameSave();
        RunMachine();
        ReadSlotHeaders();
    }
    return bLoaded;
}

std::vector<FuzzBytes> SaveSlotSeeds()
{
    InitGameData(false);
    SetFormLevelExp(3, 44, 1234, true);
    AddUnlockNotice(1, 99);
    std::vector<FuzzBytes> seeds = {WriteSaveSlotFile(*GetGameData(), "demo\nsecond line")};
    InitGameData(false);
    seeds.push_back(WriteSaveSlotFile(*GetGameData(), ""));
    return seeds;
}

bool RunSystemFile(const u8* pData, size_t uSize)
{
    CFuzzSaveScope scope;
    if (!scope.Ready() || !scope.Write("zavd_sys.dat", pData, uSize)) {
        return false;
    }
    StartSystemLoad();
    const bool bLoaded = RunMachine() == SAVE_RESULT_DONE;
    if (bLoaded) {
        // The settings applied, the content notices shown and marked, and
        // the block saved back.
        GetVolumeStep0();
        for (s32 i = 0; i < 8 && NextContentNotice() != nullptr; ++i) {
        }
        IsContentAnnounced(0x1234);
        MarkContentAnnounced(0x5678);
        for (s32 i = 0; i < GetDlcItemCount(); ++i) {
            GetDlcItem(i);
        }
        StartSystemSave(SYS_SAVE_KIND_ALL);
        RunMachine();
    }
    return bLoaded;
}

std::vector<FuzzBytes> SystemFileSeeds()
{
    // The file as the game writes it.
    FuzzBytes file;
    {
        CFuzzSaveScope scope;
        MarkContentAnnounced(0x1111);
        StartSystemSave(SYS_SAVE_KIND_ALL);
        if (RunMachine() == SAVE_RESULT_DONE) {
            file = scope.Read("zavd_sys.dat");
        }
    }
    return {file};
}

}  // namespace

ORV_FUZZ_TARGET(save_slot, RunSaveSlot, SaveSlotSeeds);
ORV_FUZZ_TARGET(system_file, RunSystemFile, SystemFileSeeds);
