/*
 * Runs the system autosave through its cycle: Snapshot records the data of one save kind,
 * SaveIfChanged compares the live data with that record and starts a write when they differ, and
 * Step or RunFlow carries the write forward. The snapshot has to come before the change, or no
 * difference is found. The tests follow the write through m_iState and use the fixture's m_ui as
 * the message box that reports a failure.
 */
#include <filesystem>
#include <functional>

#include "platform/file_system.h"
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
    // The rows run in order on the same data. Each read mark and tutorial row uses an entry of its
    // own, since one marked by an earlier row would already be in the new snapshot. Kind 9 is
    // expected to notice a read mark, as SYS_SAVE_KIND_ALL does.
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
        // No row steps the write it starts, so a row can begin with the state at 0 and must still
        // end at -1 when nothing differs.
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
    // One cheat flag is on before the snapshot, so that turning it off later is tested as a change
    // too. The plain flags share the system scope but must not count.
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


// A system write that fails keeps the old file and is told once the message
// box is free; a folder that keeps refusing is not told again until a write
// has gone through.
TEST_F(AutoSaveTest, AFailedWriteIsToldOnceUntilAWriteSucceeds)
{
    BindTexts({{"HELP", {TextEntry("SAVE_SYSTEM_FAILED", "Records not saved.")}}});
    CSysAutoSave& save = GetSysAutoSave();
    auto Change = [&save] {
        save.Snapshot(SYS_SAVE_KIND_CONFIG);
        // The modulo keeps the speed within 0 to 2 and different from the snapshot: 2 becomes 0,
        // for example.
        SetCameraSpeed((GetCameraSpeed() + 1) % 3);
        ASSERT_TRUE(save.SaveIfChanged());
    };
    // Steps until idle or until a notice is open.
    auto StepUntilNotice = [&save, this] {
        for (s32 i = 0; i < 1000 && !save.IsIdle() && !m_ui.m_bBoxOpen; ++i) {
            save.Step();
        }
    };
    Change();
    RunFlow(save);
    const std::vector<unsigned char> before = ReadBytes("zavd_sys.dat");
    ASSERT_FALSE(before.empty());

    // Another notice is open when the write fails: this one waits for it.
    m_ui.m_bBoxOpen = true;
    Change();
    plat::InjectWriteFault(100);
    testing::internal::CaptureStderr();
    // Stops as soon as the failure state is reached, so the checks below see the notice still
    // waiting. The limit of 50 steps turns a write that never fails into a failed assertion
    // instead of a hang.
    for (s32 i = 0; i < 50 && save.m_iState != 2; ++i) {
        save.Step();
    }
    testing::internal::GetCapturedStderr();
    plat::ClearFileFaults();
    ASSERT_EQ(save.m_iState, 2);
    save.Step();
    EXPECT_TRUE(m_ui.m_texts.empty()) << "the other notice is still open";
    EXPECT_EQ(ReadBytes("zavd_sys.dat"), before);
    m_ui.m_bBoxOpen = false;
    StepUntilNotice();
    ASSERT_EQ(m_ui.m_texts, std::vector<std::string>{"Records not saved."});
    EXPECT_EQ(m_ui.m_iBoxType, 3);
    save.Step();
    EXPECT_FALSE(save.IsIdle()) << "idle only once the notice is closed";
    save.Snapshot(SYS_SAVE_KIND_CONFIG);
    EXPECT_FALSE(save.IsIdle()) << "a new snapshot keeps the notice";
    m_ui.m_bBoxOpen = false;
    save.Step();
    EXPECT_TRUE(save.IsIdle());

    // Refused again: not told again. A write that succeeds re-arms it.
    struct Case {
        bool bBlocked;
        bool bTold;
    };
    // The rows depend on their order: the first failure stays silent because one was already told,
    // the success in the second row re-arms the notice, and the third row's failure is told.
    const Case cases[] = {{true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(At("zavd_sys.dat"));
        if (c.bBlocked) {
            // A directory under the save file's name makes the write fail without an injected
            // fault.
            std::filesystem::create_directory(At("zavd_sys.dat"));
        }
        m_ui.m_texts.clear();
        Change();
        testing::internal::CaptureStderr();
        StepUntilNotice();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(!m_ui.m_texts.empty(), c.bTold) << c.bBlocked;
        EXPECT_EQ(std::filesystem::is_regular_file(At("zavd_sys.dat")), !c.bBlocked);
        m_ui.m_bBoxOpen = false;
        RunFlow(save);
    }
}
