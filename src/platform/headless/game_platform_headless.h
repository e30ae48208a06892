// The headless game platform: keeps the achievement table (each entry's
// unlocked flag and what was last stored), queues notices until the game
// runs its callbacks, records what the game asked of it, and can be told to
// fail its start, to lack its statistics interface, to leave statistics
// requests unanswered or to fail stores.
//
// Built-in defaults: application id 1, user id 1, 35 achievements named
// "ACHIEVEMENT_00".."ACHIEVEMENT_34", all locked; requests are answered.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/game_platform.h"

namespace plat {

class HeadlessGamePlatform final : public GamePlatform, private UserStats {
public:
    // What the game asked of the platform.
    struct Record {
        u32 uInitCalls = 0;
        u32 uShutdownCalls = 0;
        u32 uRunCallbacksCalls = 0;
        u32 uRequestStatsCalls = 0;
        u32 uSetAchievementCalls = 0;       // successful ones
        u32 uStoreStatsCalls = 0;           // successful ones
        u32 uNoticesDelivered = 0;          // callback runs
        std::vector<std::string> setNames;  // names of the successful SetAchievement calls, in order
    };

    HeadlessGamePlatform();

    // Set-up.
    void SetAppId(u32 uAppId) { m_uAppId = uAppId; }
    void SetUserId(u64 uUserId) { m_uUserId = uUserId; }
    // Replaces the achievement table; every entry locked and nothing stored.
    void SetAchievements(const std::vector<std::string>& names);
    // The player's flag as the platform holds it (stored as well); false for an unknown name.
    bool SetAchieved(const char* pszName, bool bAchieved);

    // Faults.
    void FailNextInits(u32 uCount) { m_uFailInits = uCount; }
    void SetStatsAvailable(bool bAvailable) { m_bStatsAvailable = bAvailable; }
    void SetAnswerRequests(bool bAnswer) { m_bAnswerRequests = bAnswer; }
    void FailNextStores(u32 uCount) { m_uFailStores = uCount; }

    // Queues a notice of iNoticeId with uSize bytes of data for the next
    // RunCallbacks (data longer than a notice's record is cut).
    void PostNotice(s32 iNoticeId, const void* pData, size_t uSize);
    void PostUserStatsReceived(u64 uGameId, s32 iResult);
    size_t GetPendingNoticeCount() const { return m_notices.size(); }

    // The table as the platform holds it.
    bool IsAchieved(const char* pszName) const;  // marked unlocked
    bool IsStored(const char* pszName) const;    // unlocked and stored
    bool IsRegistered(const PlatformCallback* pCallback) const;
    const Record& GetRecord() const { return m_record; }
    void ClearRecord() { m_record = Record(); }

    // GamePlatform
    bool Init() override;
    void Shutdown() override;
    bool IsRunning() override { return m_bRunning; }
    void RegisterCallback(PlatformCallback* pCallback, s32 iNoticeId) override;
    void UnregisterCallback(PlatformCallback* pCallback) override;
    void RunCallbacks() override;
    UserStats* GetUserStats() override;
    u32 GetAppId() override { return m_bRunning ? m_uAppId : 0; }

private:
    struct Achievement {
        std::string name;
        bool bAchieved = false;
        bool bStored = false;
    };
    struct Notice {
        s32 iNoticeId = 0;
        std::vector<u8> data;
    };
    static constexpr size_t kNoticeDataMax = 64;

    // UserStats
    bool RequestCurrentStats() override;
    u32 GetNumAchievements() override;
    const char* GetAchievementName(u32 uIndex) override;
    bool GetAchievement(const char* pszName, bool* pbAchieved) override;
    bool SetAchievement(const char* pszName) override;
    bool StoreStats() override;

    Achievement* Find(const char* pszName);
    const Achievement* Find(const char* pszName) const;

    u32 m_uAppId = 1;
    u64 m_uUserId = 1;
    bool m_bRunning = false;
    bool m_bStatsAvailable = true;
    bool m_bAnswerRequests = true;
    u32 m_uFailInits = 0;
    u32 m_uFailStores = 0;
    std::vector<Achievement> m_achievements;
    std::vector<PlatformCallback*> m_callbacks;
    std::deque<Notice> m_notices;
    Record m_record;
};

}  // namespace plat
