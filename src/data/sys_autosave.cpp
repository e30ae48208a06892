// The system autosave (see sys_autosave.h).
#include "data/sys_autosave.h"

#include <cstddef>
#include <cstring>

#include "data/game_data.h"
#include "data/save_machine.h"

namespace {

CSysAutoSave s_SysAutoSave;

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
        return {offsetof(SystemData, uAnnouncedCount), sizeof(u32) * (1 + ANNOUNCED_CONTENT_MAX)};
    default:
        return {0, sizeof(SystemData)};
    }
}

// The definition of cheat i's flag among the system-scope definitions.
const FlagDef* CheatFlagDef(s32 iCheat)
{
    const s32 iIndex = FindCheatFlagIndex(iCheat);
    return iIndex >= 0 ? GetFlagDefOfScope(iIndex, FLAG_SCOPE_SYSTEM) : nullptr;
}

}  // namespace

CSysAutoSave& GetSysAutoSave() { return s_SysAutoSave; }

void CSysAutoSave::Snapshot(s32 iKind)
{
    m_iState = -1;
    m_iKind = iKind;
    const SystemData& live = *GetSystemData();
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

void CSysAutoSave::Step()
{
    if (m_iState == 0) {
        StartSystemSave(m_iKind);
        m_iState = 1;
    } else if (m_iState == 1 && SystemSaveLoadProc() != SAVE_RESULT_RUNNING) {
        EndSystemSaveLoad();
        m_iState = -1;
    }
}
