/*
 * Mirrors the platform's achievement list in a local table, so that queries need no platform call
 * and an unlock goes out only once. RequestState registers the listener and asks for statistics;
 * the notice comes back during RunCallbacks and fills the table, and only then do unlocks have
 * effect. The free functions forward to one shared table, or manage the platform's start, its
 * shutdown and the start-up callback record.
 */
#include "system/achievement.h"

#include <cstring>
#include <new>

namespace {

bool s_bPlatformInitialised = false;

// Registered at start-up for notice 1005; its handler does nothing.
class CSystemCallbackRecord final : public plat::PlatformCallback {
public:
    void Run(const void* /*pNotice*/) override {}
};
CSystemCallbackRecord s_systemRecord;

size_t NameLength(const AchievementEntry& entry)
{
    // The search is bounded by the field because a 31-character name has no terminator; strlen
    // would run on into bUnlocked. Such a name gives 31.
    const void* pEnd = std::memchr(entry.szName, 0, sizeof(entry.szName));
    return pEnd ? static_cast<size_t>(static_cast<const char*>(pEnd) - entry.szName) : sizeof(entry.szName);
}

}  // namespace

CAchievementTable::CAchievementTable(plat::GamePlatform* pPlatform) : m_pPlatform(pPlatform), m_listener(this) {}

CAchievementTable::~CAchievementTable()
{
    // Unregisters from the platform that took the listener, which need not be the one in use now,
    // and only while the platform's flag marks it registered.
    if (m_pRegisteredWith && (m_listener.uFlags & plat::PlatformCallback::CALLBACK_REGISTERED)) {
        m_pRegisteredWith->UnregisterCallback(&m_listener);
    }
    delete[] m_pTable;
}

plat::GamePlatform& CAchievementTable::Platform() const
{
    return m_pPlatform ? *m_pPlatform : plat::GetGamePlatform();
}

void CAchievementTable::CListener::Run(const void* pNotice)
{
    if (pNotice == nullptr) {
        return;
    }
    // Copied out because the notice arrives as an untyped pointer.
    plat::UserStatsReceived notice;
    std::memcpy(&notice, pNotice, sizeof(notice));
    m_pOwner->OnUserStatsReceived(notice);
}

bool CAchievementTable::RequestState()
{
    plat::GamePlatform& platform = Platform();
    // One listener for the table's life; asking again registers it again
    // with the platform in use, which never delivers a notice twice.
    platform.RegisterCallback(&m_listener, plat::NOTICE_USER_STATS_RECEIVED);
    m_pRegisteredWith = &platform;
    plat::UserStats* pStats = platform.GetUserStats();
    if (pStats == nullptr) {
        return false;
    }
    return pStats->RequestCurrentStats();
}

void CAchievementTable::OnUserStatsReceived(const plat::UserStatsReceived& notice)
{
    plat::GamePlatform& platform = Platform();
    // Statistics of another application are ignored.
    if (notice.uGameId != static_cast<u64>(platform.GetAppId())) {
        return;
    }
    plat::UserStats* pStats = platform.GetUserStats();
    if (pStats == nullptr) {
        return;
    }
    const u32 uCount = pStats->GetNumAchievements();
    // Limits the unsigned count to the s32 range, so a huge value cannot turn negative.
    const s32 iCount = uCount > static_cast<u32>(INT32_MAX) ? INT32_MAX : static_cast<s32>(uCount);
    // A count of 0 leaves the last positive count in place for sizing the table.
    if (iCount > 0) {
        m_iRememberedCount = iCount;
    }
    AchievementEntry* pTable = m_pTable;
    s32 iEntryCount = m_iEntryCount;
    if (pTable == nullptr) {
        if (m_iRememberedCount <= 0) {
            return;  // no achievements reported yet: no table of zero size
        }
        // The trailing () zeroes the entries, so they start locked and unnamed. If the allocation
        // fails no table is published, and a later notice tries again.
        pTable = new (std::nothrow) AchievementEntry[m_iRememberedCount]();
        if (pTable == nullptr) {
            return;
        }
        iEntryCount = m_iRememberedCount;
    }
    // A later, larger count refreshes only the entries the table has.
    const s32 iFill = iCount < iEntryCount ? iCount : iEntryCount;
    // With a table of 35, a count of 40 fills 35 entries; a count of 30 fills 0..29 and leaves
    // 30..34 as they were.
    for (s32 i = 0; i < iFill; ++i) {
        const char* pszName = pStats->GetAchievementName(static_cast<u32>(i));
        // Starts false, so an entry without a name reads as locked.
        bool bAchieved = false;
        if (pszName) {
            pStats->GetAchievement(pszName, &bAchieved);
        }
        AchievementEntry& entry = pTable[i];
        std::memset(entry.szName, 0, sizeof(entry.szName));
        if (pszName) {
            // A name of 31 or more characters leaves no terminator; UnlockEntry recognises this by
            // its length.
            std::strncpy(entry.szName, pszName, sizeof(entry.szName));
        }
        entry.bUnlocked = bAchieved ? 1 : 0;
    }
    // Published once filled.
    m_pTable = pTable;
    m_iEntryCount = iEntryCount;
}

void CAchievementTable::UnlockEntry(s32 iNumber)
{
    if (m_pTable == nullptr || iNumber < 0 || iNumber >= m_iEntryCount) {
        return;
    }
    AchievementEntry& entry = m_pTable[iNumber];
    if (entry.bUnlocked) {
        return;
    }
    // Set before the platform is asked, so the flag holds for local queries even without a
    // statistics interface, and a repeated unlock stops at the test above.
    entry.bUnlocked = 1;
    plat::UserStats* pStats = Platform().GetUserStats();
    if (pStats == nullptr) {
        return;
    }
    // A name that fills its field may have been cut: the platform's own
    // name of the index is the one to mark.
    char szName[ACHIEVEMENT_NAME_SIZE + 1] = {};
    const size_t uLength = NameLength(entry);
    const char* pszName = szName;
    if (uLength == sizeof(entry.szName)) {
        pszName = pStats->GetAchievementName(static_cast<u32>(iNumber));
    } else {
        std::memcpy(szName, entry.szName, uLength);
    }
    if (pszName) {
        pStats->SetAchievement(pszName);
    }
    pStats->StoreStats();
}

void CAchievementTable::Unlock(s32 iNumber)
{
    // The requested entry goes first so that the scan below sees it. If 1..33 are already
    // unlocked, Unlock(34) sets 34, the scan finds no locked entry, and 0 follows in the same
    // call.
    UnlockEntry(iNumber);
    if (IsUnlocked(0)) {
        return;
    }
    for (s32 i = 1; i < ACHIEVEMENT_COUNT; ++i) {
        // An entry outside the table also counts as locked, so without a table the scan ends at 1.
        if (!IsUnlocked(i)) {
            return;
        }
    }
    UnlockEntry(0);
}

bool CAchievementTable::IsUnlocked(s32 iNumber) const
{
    const AchievementEntry* pEntry = GetEntry(iNumber);
    return pEntry && pEntry->bUnlocked;
}

const AchievementEntry* CAchievementTable::GetEntry(s32 iIndex) const
{
    if (m_pTable == nullptr || iIndex < 0 || iIndex >= m_iEntryCount) {
        return nullptr;
    }
    return &m_pTable[iIndex];
}

CAchievementTable& GetAchievementTable()
{
    // Never destroyed: the platform may hold its listener until the process ends.
    static CAchievementTable* s_pTable = new CAchievementTable();
    return *s_pTable;
}

bool RequestAchievementState()
{
    return GetAchievementTable().RequestState();
}

void UnlockAchievement(s32 iNumber)
{
    GetAchievementTable().Unlock(iNumber);
}

void UnlockAchievementEntry(s32 iNumber)
{
    GetAchievementTable().UnlockEntry(iNumber);
}

bool IsAchievementUnlocked(s32 iNumber)
{
    return GetAchievementTable().IsUnlocked(iNumber);
}

bool IsAchievementTableReady()
{
    return GetAchievementTable().IsReady();
}

bool InitGamePlatform()
{
    // A failed start leaves the mark false, so the next call tries again; after a success, further
    // calls do not start the platform twice.
    if (!s_bPlatformInitialised) {
        s_bPlatformInitialised = plat::GetGamePlatform().Init();
    }
    return s_bPlatformInitialised;
}

void ShutdownGamePlatform()
{
    if (s_bPlatformInitialised) {
        // Cleared before the shutdown call, so a second call does nothing.
        s_bPlatformInitialised = false;
        plat::GetGamePlatform().Shutdown();
    }
}

bool IsGamePlatformInitialised()
{
    return s_bPlatformInitialised;
}

void RunGamePlatformCallbacks()
{
    plat::GetGamePlatform().RunCallbacks();
}

void RegisterPlatformCallbackRecord()
{
    plat::GetGamePlatform().RegisterCallback(&s_systemRecord, PLATFORM_NOTICE_SYSTEM);
}

void UnregisterPlatformCallbackRecord()
{
    if (s_systemRecord.uFlags & plat::PlatformCallback::CALLBACK_REGISTERED) {
        plat::GetGamePlatform().UnregisterCallback(&s_systemRecord);
    }
}

bool IsPlatformCallbackRecordRegistered()
{
    return (s_systemRecord.uFlags & plat::PlatformCallback::CALLBACK_REGISTERED) != 0;
}
