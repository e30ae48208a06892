// The game platform: the service outside the program that holds the
// player's achievements. The game starts it, registers callbacks for its
// notices, runs the callbacks once per message pump (on the main thread),
// asks for the player's statistics and unlocks and stores achievements.
//
// One platform is in use at a time (GetGamePlatform). The built-in one is
// the headless backend (game_platform_headless.h), which keeps the
// achievement table itself; tests install their own instance.
#pragma once

#include "base/types.h"

namespace plat {

// Notice numbers.
constexpr s32 NOTICE_USER_STATS_RECEIVED = 1101;  // data: UserStatsReceived

// Result codes carried by notices.
constexpr s32 PLATFORM_RESULT_OK = 1;
constexpr s32 PLATFORM_RESULT_FAIL = 2;

// The player's statistics have arrived (or failed to).
struct UserStatsReceived {
    u64 uGameId;   // the application the statistics belong to
    s32 iResult;
    u64 uUserId;
};

// An object registered for one notice number. The platform sets
// CALLBACK_REGISTERED in uFlags while the object is registered and clears
// it when it is unregistered.
class PlatformCallback {
public:
    static constexpr u8 CALLBACK_REGISTERED = 0x01;

    virtual ~PlatformCallback() = default;
    // Runs inside RunCallbacks with the notice's data.
    virtual void Run(const void* pNotice) = 0;

    u8 uFlags = 0;
    s32 iNoticeId = 0;
};

// The statistics interface. Every call made while the platform is not
// running fails (false, 0 or null).
class UserStats {
public:
    virtual ~UserStats() = default;
    // Asks for the player's statistics; answered later by notice 1101.
    virtual bool RequestCurrentStats() = 0;
    virtual u32 GetNumAchievements() = 0;
    // The platform name of achievement index 0..count - 1; null outside.
    virtual const char* GetAchievementName(u32 uIndex) = 0;
    // The player's flag for the name; false (and *pbAchieved untouched) for
    // an unknown name.
    virtual bool GetAchievement(const char* pszName, bool* pbAchieved) = 0;
    // Marks the achievement unlocked, to be stored; false for an unknown name.
    virtual bool SetAchievement(const char* pszName) = 0;
    // Sends the marked changes to the platform.
    virtual bool StoreStats() = 0;
};

class GamePlatform {
public:
    virtual ~GamePlatform() = default;

    // Starts the connection; false when the platform cannot start. Starting
    // a running platform answers true.
    virtual bool Init() = 0;
    // Ends the connection; pending notices are dropped.
    virtual void Shutdown() = 0;
    virtual bool IsRunning() = 0;

    // Registration does not depend on the platform running. Registering an
    // object again moves it to the new notice number; null is ignored.
    virtual void RegisterCallback(PlatformCallback* pCallback, s32 iNoticeId) = 0;
    virtual void UnregisterCallback(PlatformCallback* pCallback) = 0;
    // Delivers the pending notices, in order, to the callbacks registered
    // for their numbers. Nothing while the platform is not running.
    virtual void RunCallbacks() = 0;

    // The statistics interface; null while the platform is not running.
    virtual UserStats* GetUserStats() = 0;
    // The game's own application id; 0 while the platform is not running.
    virtual u32 GetAppId() = 0;
};

// The platform in use. SetGamePlatform(nullptr) selects the built-in
// headless one again. The object must outlive its selection.
GamePlatform& GetGamePlatform();
void SetGamePlatform(GamePlatform* pPlatform);

}  // namespace plat
