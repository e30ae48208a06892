// Achievements: a local copy of the game platform's achievement table with
// the unlocked flags, filled when the platform delivers the player's
// statistics, and the unlock that stores each new achievement once.
// Achievement 0 is awarded once all of 1..34 are unlocked.
//
// Until the statistics arrive the table does not exist: queries answer false
// and unlocks are dropped (not queued). After that it lives for the run; a
// later statistics notice refreshes its entries in place.
//
// Everything runs on the main thread: the notice handler inside the message
// pump (RunGamePlatformCallbacks), the queries and unlocks from task updates.
#pragma once

#include "platform/game_platform.h"
#include "base/types.h"

constexpr s32 ACHIEVEMENT_COUNT = 35;      // the game's achievements 0..34
constexpr s32 ACHIEVEMENT_NAME_SIZE = 31;
constexpr s32 PLATFORM_NOTICE_SYSTEM = 1005;  // the start-up callback record's notice

// One platform achievement: its name (zero-padded; a name of 31 characters
// fills the field without a terminator) and the unlocked flag.
struct AchievementEntry {
    char szName[ACHIEVEMENT_NAME_SIZE];
    u8 bUnlocked;
};
static_assert(sizeof(AchievementEntry) == 32);
static_assert(offsetof(AchievementEntry, bUnlocked) == 31);

class CAchievementTable {
public:
    // pPlatform null: the platform in use (plat::GetGamePlatform) at each call.
    explicit CAchievementTable(plat::GamePlatform* pPlatform = nullptr);
    ~CAchievementTable();
    CAchievementTable(const CAchievementTable&) = delete;
    CAchievementTable& operator=(const CAchievementTable&) = delete;

    // Registers the statistics listener (notice 1101) and asks for the
    // player's statistics; the platform's answer. False when the platform
    // has no statistics interface.
    bool RequestState();
    // The listener's handler.
    void OnUserStatsReceived(const plat::UserStatsReceived& notice);
    // Unlocks achievement n; then achievement 0 when 1..34 are all unlocked.
    void Unlock(s32 iNumber);
    // The single-entry unlock: sets the flag, marks and stores it on the
    // platform, only when the table exists and the entry is still locked.
    void UnlockEntry(s32 iNumber);
    bool IsUnlocked(s32 iNumber) const;  // false without a table or outside it
    bool IsReady() const { return m_pTable != nullptr; }

    s32 GetRememberedCount() const { return m_iRememberedCount; }  // -1 until a positive count
    s32 GetEntryCount() const { return m_iEntryCount; }
    const AchievementEntry* GetEntry(s32 iIndex) const;

private:
    class CListener final : public plat::PlatformCallback {
    public:
        explicit CListener(CAchievementTable* pOwner) : m_pOwner(pOwner) {}
        void Run(const void* pNotice) override;

    private:
        CAchievementTable* m_pOwner;
    };

    plat::GamePlatform& Platform() const;

    plat::GamePlatform* m_pPlatform;
    plat::GamePlatform* m_pRegisteredWith = nullptr;
    CListener m_listener;
    AchievementEntry* m_pTable = nullptr;
    s32 m_iEntryCount = 0;
    s32 m_iRememberedCount = -1;
};

// The game's table (made on first use, kept for the run) and the calls on it.
CAchievementTable& GetAchievementTable();
bool RequestAchievementState();
void UnlockAchievement(s32 iNumber);
void UnlockAchievementEntry(s32 iNumber);
bool IsAchievementUnlocked(s32 iNumber);
bool IsAchievementTableReady();

// The platform connection. InitGamePlatform starts the platform and sets the
// platform-initialised mark when it started; ShutdownGamePlatform (the exit
// step) clears the mark and ends the connection only when the mark is set.
bool InitGamePlatform();
void ShutdownGamePlatform();
bool IsGamePlatformInitialised();
// Delivers the platform's pending notices: the window's message pump calls
// this once per pump, on the main thread.
void RunGamePlatformCallbacks();

// The start-up callback record (notice 1005, a handler that does nothing):
// the global-object construction registers it (whether or not the platform
// has started); the exit step unregisters it only when the platform marked
// it registered.
void RegisterPlatformCallbackRecord();
void UnregisterPlatformCallbackRecord();
bool IsPlatformCallbackRecordRegistered();
