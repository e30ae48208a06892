// The system autosave (see sys_autosave.h).
#include "data/sys_autosave.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "data/data_links.h"
#include "data/game_data.h"
#include "data/game_text.h"
#include "data/save_machine.h"

namespace {

CSysAutoSave s_SysAutoSave;
constexpr s32 kMsgBoxNotice = 3;

struct ByteRange {
    size_t uOffset;
    size_t uLength;
};

// Byte range of a kind's part of SystemData (the cheat kind has none).
ByteRange RangeOf(s32 iKind)
{
    switch (iKind) {
    case SYS_SAVE_KIND_CONFIG:
        return {offsetof(SystemData, config), sizeof(ConfigData)};
    case SYS_SAVE_KIND_FLAGS:
        return {offsetof(SystemData, systemFlags), sizeof(FlagStore)};
    case SYS_SAVE_KIND_TUTORIAL:
        return {offsetof(SystemData, auTutorialSeen), sizeof(SystemData::auTutorialSeen)};
    case SYS_SAVE_KIND_CONTENTS:
        // The count and the array are treated as one run of u32 words, which relies on the array
        // directly following uAnnouncedCount.
        return {offsetof(SystemData, uAnnouncedCount), sizeof(u32) * (1 + ANNOUNCED_CONTENT_MAX)};
    default:
        // The cheat kind would land here too and cover the whole structure, so both callers branch
        // on it before asking for a range.
        return {0, sizeof(SystemData)};
    }
}

// The definition of cheat i's flag among the system-scope definitions.
const FlagDef* CheatFlagDef(s32 iCheat)
{
    const s32 iIndex = FindCheatFlagIndex(iCheat);
    // Null means the cheat has no flag definition; the callers then pass over that cheat.
    return iIndex >= 0 ? GetFlagDefOfScope(iIndex, FLAG_SCOPE_SYSTEM) : nullptr;
}

}  // namespace

CSysAutoSave& GetSysAutoSave() { return s_SysAutoSave; }

void CSysAutoSave::Snapshot(s32 iKind)
{
    // A save in state 0 or 1 is dropped by this and Step stops following it, so take a snapshot
    // only after the save has ended.
    if (m_iState != 2 && m_iState != 3) {
        m_iState = -1;  // a failure's notice still to be told stays
    }
    m_iKind = iKind;
    const SystemData& live = *GetSystemData();
    // Cheats are copied flag by flag, because they have no byte range of their own. The other
    // flags in the snapshot keep older values, so they must not be compared for this kind.
    if (iKind == SYS_SAVE_KIND_CHEATS) {
        for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
            if (const FlagDef* pDef = CheatFlagDef(i)) {
                WriteFlagValue(pDef, &m_snapshot.systemFlags, ReadFlagValue(pDef, &live.systemFlags));
            }
        }
        return;
    }
    const ByteRange range = RangeOf(iKind);
    std::memcpy(reinterpret_cast<u8*>(&m_snapshot) + range.uOffset,
                reinterpret_cast<const u8*>(&live) + range.uOffset, range.uLength);
}

// Compares the kind given to the last Snapshot. A value changed and then changed back counts as
// unchanged. The snapshot is not renewed here, so the same difference starts another save on a
// second call.
bool CSysAutoSave::SaveIfChanged()
{
    const SystemData& live = *GetSystemData();
    bool bChanged = false;
    if (m_iKind == SYS_SAVE_KIND_CHEATS) {
        for (s32 i = 0; i < CONFIG_CHEAT_COUNT && !bChanged; ++i) {
            if (const FlagDef* pDef = CheatFlagDef(i)) {
                bChanged = ReadFlagValue(pDef, &live.systemFlags) != ReadFlagValue(pDef, &m_snapshot.systemFlags);
            }
        }
    } else {
        const ByteRange range = RangeOf(m_iKind);
        bChanged = std::memcmp(reinterpret_cast<const u8*>(&m_snapshot) + range.uOffset,
                               reinterpret_cast<const u8*>(&live) + range.uOffset, range.uLength) != 0;
    }
    if (bChanged) {
        m_iState = 0;
    }
    return bChanged;
}

// Forgetting the told failure lets the next failed write show its notice again.
void CSysAutoSave::Reset()
{
    m_iState = -1;
    m_bFailureTold = false;
}

// Makes at most one state change per call. A successful save goes 0, 1, -1; a write failure still
// to be told goes 0, 1, 2, 3, -1, and IsIdle stays false until the notice is closed.
void CSysAutoSave::Step()
{
    switch (m_iState) {
    case 0:
        StartSystemSave(m_iKind);
        m_iState = 1;
        break;
    case 1: {
        const s32 iResult = SystemSaveLoadProc();
        if (iResult == SAVE_RESULT_RUNNING) {
            break;
        }
        // Only a write failure leads to a notice; other failures return to idle silently.
        const bool bWriteFailed = iResult != SAVE_RESULT_DONE && GetSaveFailure() == SAVE_FAILURE_WRITE;
        EndSystemSaveLoad();
        if (iResult == SAVE_RESULT_DONE) {
            m_bFailureTold = false;
        }
        // With three failed writes in a row, the first goes to state 2 and the next two straight
        // to -1. A success clears the flag, so a later failure is told again.
        m_iState = bWriteFailed && !m_bFailureTold ? 2 : -1;
        break;
    }
    case 2: {
        if (!DataUi().MsgBoxIsClosed()) {
            break;  // another notice first
        }
        // Set before the text is looked up, so a missing text also counts as told and the message
        // below is not repeated after each failed save.
        m_bFailureTold = true;
        const char* pszText = GetHelpText("SAVE_SYSTEM_FAILED", 0);
        if (pszText == nullptr || pszText[0] == '\0') {
            std::fprintf(stderr, "save: the failure has no text to show\n");
            m_iState = -1;
            break;
        }
        DataUi().MsgBoxSetText(pszText);
        DataUi().MsgBoxOpen(kMsgBoxNotice);
        m_iState = 3;
        break;
    }
    case 3:
        if (DataUi().MsgBoxIsClosed()) {
            m_iState = -1;
        }
        break;
    default:
        break;
    }
}
