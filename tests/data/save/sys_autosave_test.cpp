#include <filesystem>
#include <functional>

#include "save_fixture.h"

using AutoSaveTest = SaveTest;

TEST_F(AutoSaveTest, AutosaveWatchesTheKindsPart)
{
    struct Case {
        s32 iKind;
        const char* pszChange;
        std::function<void()> change;
        bool bSaves;
    };
    BindFlags({{FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "Runs"}});
    const Case cases[] = {
        {SYS_SAVE_KIND_CONFIG, "volume", [] { SetVolume0(GetVolume0() - 1); }, true},
        {SYS_SAVE_KIND_CONFIG, "read mark", [] { MarkLineRead(0, 0); }, false},
        {SYS_SAVE_KIND_FLAGS, "flag", [] { SetFlag("Runs", GetFlagValue("Runs") + 1); }, true},
        {SYS_SAVE_KIND_FLAGS, "tutorial", [] { MarkTutorialSeen(2); }, false},
        {SYS_SAVE_KIND_TUTORIAL, "tutorial", [] { MarkTutorialSeen(16); }, true},
        {SYS_SAVE_KIND_TUTORIAL, "volume", [] { SetVolume1(GetVolume1() - 1); }, false},
        {SYS_SAVE_KIND_CONTENTS, "count", [] { ++GetSystemData()->uAnnouncedCount; }, true},
        {SYS_SAVE_KIND_CONTENTS, "last key", [] { ++GetSystemData()->auAnnounced[199]; }, true},
        {SYS_SAVE_KIND_CONTENTS, "flag", [] { SetFlag("Runs", GetFlagValue("Runs") + 1); }, false},
        {SYS_SAVE_KIND_ALL, "read mark", [] { MarkLineRead(249, 159); }, true},
        {9, "read mark", [] { MarkLineRead(100, 1); }, true},
    };
    for (const Case& c : cases) {
        GetSysAutoSave().Snapshot(c.iKind);
        EXPECT_FALSE(GetSysAutoSave().SaveIfChanged()) << c.iKind << " " << c.pszChange;
        c.change();
        EXPECT_EQ(GetSysAutoSave().SaveIfChanged(), c.bSaves) << c.iKind << " " << c.pszChange;
        EXPECT_EQ(GetSysAutoSave().m_iState, c.bSaves ? 0 : -1);
    }
}

TEST_F(AutoSaveTest, AutosaveWritesAndKeepsItsSnapshot)
{
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONFIG);
    SetCameraSpeed(2);
    ASSERT_TRUE(GetSysAutoSave().SaveIfChanged());
    RunFlow(GetSysAutoSave());
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_FALSE(IsSaveRunning());
    EXPECT_TRUE(GetSysAutoSave().SaveIfChanged());  // owners take a new snapshot themselves
}

TEST_F(AutoSaveTest, CheatKindComparesOnlyTheCheatFlags)
{
    BindFlags({
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Other"},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_SYSTEM, "Pair"},
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatHenshin"},
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatSkill"},
    });
    SetCheatFlag(0, 1);
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CHEATS);
    SetFlag("Other", 1);
    SetFlag("Pair", 3);
    EXPECT_FALSE(GetSysAutoSave().SaveIfChanged());
    SetCheatFlag(5, 1);
    EXPECT_TRUE(GetSysAutoSave().SaveIfChanged());
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CHEATS);
    SetCheatFlag(0, 0);
    EXPECT_TRUE(GetSysAutoSave().SaveIfChanged());
}

