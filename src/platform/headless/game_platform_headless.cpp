/*
 * Answers the game's platform calls from memory. Set-up calls fill the achievement table and
 * choose faults; after Init the game reaches that table through GetUserStats and unlocks entries,
 * which count as stored only once StoreStats succeeds. Notices take a separate path: PostNotice
 * queues them, and RunCallbacks hands them to the callbacks registered for their id. Callbacks can
 * be registered and notices posted before Init, but nothing is delivered until the platform runs.
 * The table, the queue and the callback list are used without a lock.
 */
#include "platform/headless/game_platform_headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

constexpr u32 kDefaultAchievementCount = 35;

// Not owned. Null makes GetGamePlatform fall back to the built-in platform, so an installed one
// must live until it is replaced.
GamePlatform* s_pPlatform = nullptr;

// The built-in platform, made on first use and kept for the rest of the run
// (callbacks may still point at it while other objects are destroyed).
GamePlatform& BuiltIn()
{
    static HeadlessGamePlatform* s_pBuiltIn = new HeadlessGamePlatform();
    return *s_pBuiltIn;
}

}  // namespace

GamePlatform& GetGamePlatform()
{
    return s_pPlatform ? *s_pPlatform : BuiltIn();
}

void SetGamePlatform(GamePlatform* pPlatform)
{
    s_pPlatform = pPlatform;
}

HeadlessGamePlatform::HeadlessGamePlatform()
{
    std::vector<std::string> names;
    for (u32 i = 0; i < kDefaultAchievementCount; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "ACHIEVEMENT_%02u", i);
        names.emplace_back(szName);
    }
    SetAchievements(names);
}

void HeadlessGamePlatform::SetAchievements(const std::vector<std::string>& names)
{
    m_achievements.clear();
    for (const std::string& name : names) {
        m_achievements.push_back(Achievement{name, false, false});
    }
}

// Sets both flags at once, whereas SetAchievement marks only bAchieved and leaves bStored to
// StoreStats. Either way an entry is never stored without being achieved.
bool HeadlessGamePlatform::SetAchieved(const char* pszName, bool bAchieved)
{
    Achievement* pEntry = Find(pszName);
    if (pEntry == nullptr) {
        return false;
    }
    pEntry->bAchieved = bAchieved;
    pEntry->bStored = bAchieved;
    return true;
}

void HeadlessGamePlatform::PostNotice(s32 iNoticeId, const void* pData, size_t uSize)
{
    Notice notice;
    notice.iNoticeId = iNoticeId;
    // 100 bytes are cut to 64. The limit has to be applied here because RunCallbacks copies the
    // data into a buffer of exactly that size.
    const size_t uKept = std::min(uSize, kNoticeDataMax);
    if (pData && uKept > 0) {
        const u8* pBytes = static_cast<const u8*>(pData);
        notice.data.assign(pBytes, pBytes + uKept);
    }
    m_notices.push_back(std::move(notice));
}

void HeadlessGamePlatform::PostUserStatsReceived(u64 uGameId, s32 iResult)
{
    const UserStatsReceived notice{uGameId, iResult, m_uUserId};
    PostNotice(NOTICE_USER_STATS_RECEIVED, &notice, sizeof(notice));
}

bool HeadlessGamePlatform::IsAchieved(const char* pszName) const
{
    const Achievement* pEntry = Find(pszName);
    return pEntry && pEntry->bAchieved;
}

bool HeadlessGamePlatform::IsStored(const char* pszName) const
{
    const Achievement* pEntry = Find(pszName);
    return pEntry && pEntry->bStored;
}

bool HeadlessGamePlatform::IsRegistered(const PlatformCallback* pCallback) const
{
    return std::find(m_callbacks.begin(), m_callbacks.end(), pCallback) != m_callbacks.end();
}

bool HeadlessGamePlatform::Init()
{
    ++m_record.uInitCalls;
    if (m_bRunning) {
        return true;
    }
    // A planned failure is used up only by a start from the stopped state: after FailNextInits(2)
    // the third such call succeeds.
    if (m_uFailInits > 0) {
        --m_uFailInits;
        return false;
    }
    m_bRunning = true;
    return true;
}

void HeadlessGamePlatform::Shutdown()
{
    ++m_record.uShutdownCalls;
    m_bRunning = false;
    m_notices.clear();
}

void HeadlessGamePlatform::RegisterCallback(PlatformCallback* pCallback, s32 iNoticeId)
{
    if (pCallback == nullptr) {
        return;
    }
    // Registering a callback again only changes its notice id; it gets no second list entry, so
    // one notice runs it once.
    pCallback->iNoticeId = iNoticeId;
    pCallback->uFlags |= PlatformCallback::CALLBACK_REGISTERED;
    if (!IsRegistered(pCallback)) {
        m_callbacks.push_back(pCallback);
    }
}

// The list holds bare pointers, so a callback must be unregistered before it is destroyed. A
// pointer that is not in the list, null included, is ignored.
void HeadlessGamePlatform::UnregisterCallback(PlatformCallback* pCallback)
{
    const auto it = std::find(m_callbacks.begin(), m_callbacks.end(), pCallback);
    if (it == m_callbacks.end()) {
        return;
    }
    m_callbacks.erase(it);
    pCallback->uFlags &= static_cast<u8>(~PlatformCallback::CALLBACK_REGISTERED);
}

void HeadlessGamePlatform::RunCallbacks()
{
    ++m_record.uRunCallbacksCalls;
    if (!m_bRunning) {
        return;
    }
    // Notices posted by a handler wait for the next run.
    std::deque<Notice> notices;
    notices.swap(m_notices);
    for (const Notice& notice : notices) {
        // A notice's record is read whole: short data is padded with zeros.
        alignas(8) u8 aData[kNoticeDataMax] = {};
        if (!notice.data.empty()) {
            std::memcpy(aData, notice.data.data(), notice.data.size());
        }
        // A handler may register or unregister callbacks, which would invalidate iterators into
        // m_callbacks, so the loop walks a copy.
        const std::vector<PlatformCallback*> callbacks = m_callbacks;
        for (PlatformCallback* pCallback : callbacks) {
            // The live list is asked before the pointer is followed, since an earlier handler may
            // have unregistered this callback and even destroyed it.
            if (IsRegistered(pCallback) && pCallback->iNoticeId == notice.iNoticeId) {
                ++m_record.uNoticesDelivered;
                pCallback->Run(aData);
            }
        }
    }
}

UserStats* HeadlessGamePlatform::GetUserStats()
{
    // The UserStats base is private, so the conversion works only inside the class and this is the
    // game's way to the interface.
    return (m_bRunning && m_bStatsAvailable) ? static_cast<UserStats*>(this) : nullptr;
}

bool HeadlessGamePlatform::RequestCurrentStats()
{
    if (!m_bRunning) {
        return false;
    }
    ++m_record.uRequestStatsCalls;
    // The answer is only queued and arrives at the next RunCallbacks. With answers switched off
    // the request still succeeds and is counted.
    if (m_bAnswerRequests) {
        PostUserStatsReceived(m_uAppId, PLATFORM_RESULT_OK);
    }
    return true;
}

u32 HeadlessGamePlatform::GetNumAchievements()
{
    return m_bRunning ? static_cast<u32>(m_achievements.size()) : 0;
}

const char* HeadlessGamePlatform::GetAchievementName(u32 uIndex)
{
    if (!m_bRunning || uIndex >= m_achievements.size()) {
        return nullptr;
    }
    // The pointer belongs to the table entry and is good until SetAchievements rebuilds the table.
    return m_achievements[uIndex].name.c_str();
}

bool HeadlessGamePlatform::GetAchievement(const char* pszName, bool* pbAchieved)
{
    const Achievement* pEntry = m_bRunning ? Find(pszName) : nullptr;
    if (pEntry == nullptr || pbAchieved == nullptr) {
        return false;
    }
    *pbAchieved = pEntry->bAchieved;
    return true;
}

bool HeadlessGamePlatform::SetAchievement(const char* pszName)
{
    Achievement* pEntry = m_bRunning ? Find(pszName) : nullptr;
    if (pEntry == nullptr) {
        return false;
    }
    pEntry->bAchieved = true;
    ++m_record.uSetAchievementCalls;
    m_record.setNames.push_back(pEntry->name);
    return true;
}

bool HeadlessGamePlatform::StoreStats()
{
    if (!m_bRunning) {
        return false;
    }
    if (m_uFailStores > 0) {
        --m_uFailStores;
        return false;
    }
    // Copies the flags of the whole table. A store that fails above leaves bStored as it was, so a
    // later call can still store the same unlocks.
    for (Achievement& entry : m_achievements) {
        entry.bStored = entry.bAchieved;
    }
    ++m_record.uStoreStatsCalls;
    return true;
}

HeadlessGamePlatform::Achievement* HeadlessGamePlatform::Find(const char* pszName)
{
    if (pszName == nullptr) {
        return nullptr;
    }
    // With duplicate names the first entry is the one found, for reading and for changing alike.
    for (Achievement& entry : m_achievements) {
        if (entry.name == pszName) {
            return &entry;
        }
    }
    return nullptr;
}

const HeadlessGamePlatform::Achievement* HeadlessGamePlatform::Find(const char* pszName) const
{
    return const_cast<HeadlessGamePlatform*>(this)->Find(pszName);
}

}  // namespace plat
