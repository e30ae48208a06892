/*
 * Steps the slot save, the system autosave and the unlock notices the way a frame loop would, and
 * checks the files, flags and messages they leave. A flow starts when its m_iState is set to 0 and
 * is stepped until IsIdle. The scripted window supplies the player's choice, and an open message
 * box holds a flow until the test closes it. The slot save runs two halves in order, the slot file
 * and then the system file, with the story unlock tied to the first. Since the flows are reached
 * through global getters, a test that runs one twice sets its state, flags and files back in
 * between.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "save_fixture.h"
#include "system/name_hash.h"

class SaveFlowTest : public SaveTest {
protected:
    // Steps the notice flow, closing each message box the frame after it opened.
    void RunNotices(s32 iLimit = 100)
    {
        CUnlockNotice& flow = GetUnlockNotice();
        // The caller has set m_iState to 0; the limit turns a flow that hangs into a failure
        // instead of an endless loop.
        for (s32 i = 0; i < iLimit && !flow.IsIdle(); ++i) {
            flow.Step();
            if (m_ui.m_bBoxOpen) {
                m_ui.m_bBoxOpen = false;
            }
        }
        ASSERT_TRUE(flow.IsIdle());
    }
};

TEST_F(SaveFlowTest, GameSaveFlowSavesTheSlotThenTheSystem)
{
    BindFlags({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3_06"}, {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_VSMode"}});
    // This flag is the condition for the unlock: with it set, a finished slot save switches
    // Op_VSMode on.
    SetFlag("q3_06", 1);
    m_ui.m_iChoice = 6;
    GetGameSaveFlow().m_iState = 0;
    RunFlow(GetGameSaveFlow());
    EXPECT_EQ(GetGameSaveFlow().m_iResult, SAVE_RESULT_DONE);
    EXPECT_TRUE(std::filesystem::exists(At("zavd_06.dat")));
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_TRUE(GetFlag("Op_VSMode")) << "the last story quest is cleared: VS mode opens";
    EXPECT_FALSE(IsSaveRunning());

    // Closed without a choice: no unlock check, no system save.
    std::filesystem::remove(At("zavd_sys.dat"));
    // The file and the flag from the first run are cleared, so they cannot satisfy the checks
    // below. q3_06 is still set, which leaves the missing choice as the one reason for VS mode to
    // stay closed.
    SetFlag("Op_VSMode", 0);
    m_ui.m_iChoice = -1;
    GetGameSaveFlow().m_iState = 0;
    RunFlow(GetGameSaveFlow());
    EXPECT_EQ(GetGameSaveFlow().m_iResult, SAVE_RESULT_FAILED);
    EXPECT_FALSE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_FALSE(GetFlag("Op_VSMode"));
}

// The end of the program lets a slot save whose slot is chosen finish, the
// system half included; a window still waiting for the player is left, and
// so is an idle program.
TEST_F(SaveFlowTest, FinishingAtExitWritesBothHalvesOfAChosenSave)
{
    // With nothing running the answer is true at once: it means that no write is left over, not
    // that one took place.
    EXPECT_FALSE(IsSaveWriteUnderway());
    EXPECT_TRUE(FinishSaveWrites(10));

    m_ui.m_iPollsLeft = 1000000;  // the window stays open: nothing chosen yet
    m_ui.m_iChoice = 2;
    GetGameSaveFlow().m_iState = 0;
    // Twenty steps bring the flow to its open window, which has far more polls left than that. A
    // choice of 2 is already scripted but does not count until the window reports idle.
    for (s32 i = 0; i < 20; ++i) {
        GetGameSaveFlow().Step();
    }
    EXPECT_FALSE(IsSaveWriteUnderway());
    EXPECT_TRUE(FinishSaveWrites(10000));
    EXPECT_FALSE(std::filesystem::exists(At("zavd_02.dat")));

    // Chosen, inside the one-second wait before the write.
    m_ui.m_iPollsLeft = 0;
    // Stops at the first step that counts as a write under way. The wait before the write takes 60
    // calls at this frame step, so the file must not be there yet.
    for (s32 i = 0; i < 100 && !IsSlotWriteUnderway(); ++i) {
        GetGameSaveFlow().Step();
    }
    ASSERT_TRUE(IsSlotWriteUnderway());
    ASSERT_FALSE(std::filesystem::exists(At("zavd_02.dat")));
    EXPECT_TRUE(IsSaveWriteUnderway());
    // One call steps through the rest of the wait, the slot write and the system write, and leaves
    // the flow idle.
    EXPECT_TRUE(FinishSaveWrites(10000));
    EXPECT_TRUE(std::filesystem::exists(At("zavd_02.dat")));
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_TRUE(GetGameSaveFlow().IsIdle());
    EXPECT_FALSE(IsSaveRunning()) << GetSaveMode() << " " << GetSaveStep() << " " << GetGameSaveFlow().m_iState;

    // A system autosave under way is finished too.
    std::filesystem::remove(At("zavd_sys.dat"));
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
    // Started by hand, without SaveIfChanged, so the write runs although nothing differs from the
    // snapshot.
    GetSysAutoSave().m_iState = 0;
    EXPECT_TRUE(FinishSaveWrites(10000));
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_TRUE(GetSysAutoSave().IsIdle());
}

// A slot or system file that cannot be written (here a folder stands at its
// path, so the finished file cannot replace it) is said in a notice with
// the text table's words; a slot that failed still has the system half
// written, without the story's unlock.
TEST_F(SaveFlowTest, AFailedWriteIsSaidAndTheSystemHalfStillRuns)
{
    BindFlags({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3_06"}, {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_VSMode"}});
    BindTexts({{"HELP",
                {TextEntry("SAVE_FAILED", "Not saved."), TextEntry("SAVE_SYSTEM_FAILED", "Records not saved.")}}});
    SetFlag("q3_06", 1);
    // One row blocks the slot file and the other the system file; the two flags say which file
    // must still come out as a real one.
    struct Case {
        const char* pszBlocked;
        const char* pszText;
        bool bSlotWritten;
        bool bSystemWritten;
    };
    const Case cases[] = {
        {"zavd_04.dat", "Not saved.", false, true},
        {"zavd_sys.dat", "Records not saved.", true, false},
    };
    for (const Case& c : cases) {
        // The path may hold a file or a folder. After the first row zavd_04.dat is a folder and
        // zavd_sys.dat a written file, and remove_all clears both, or nothing if the path is free.
        std::filesystem::remove_all(At("zavd_04.dat"));
        std::filesystem::remove_all(At("zavd_sys.dat"));
        std::filesystem::create_directory(At(c.pszBlocked));
        SetFlag("Op_VSMode", 0);
        m_ui.m_texts.clear();
        m_ui.m_iChoice = 4;
        CGameSaveFlow& flow = GetGameSaveFlow();
        flow.m_iState = 0;
        testing::internal::CaptureStderr();
        // State 5 is where the flow waits for its notice. The loop leaves the box open, so the
        // flow cannot run past that state.
        for (s32 i = 0; i < 1000 && flow.m_iState != 5; ++i) {
            flow.Step();
        }
        // Fetched before the assertion, which may leave the test: the capture has to be ended
        // first or it would still be active in the next test.
        const std::string sErrors = testing::internal::GetCapturedStderr();
        ASSERT_EQ(flow.m_iState, 5) << c.pszBlocked << ": the flow waits for its notice";
        // Comparing the whole list also proves that a single notice was shown.
        EXPECT_EQ(m_ui.m_texts, std::vector<std::string>{c.pszText}) << c.pszBlocked;
        EXPECT_EQ(m_ui.m_iBoxType, 3);
        EXPECT_NE(sErrors.find(c.pszBlocked), std::string::npos) << sErrors;
        // Asks for a regular file because the blocking folder would satisfy a plain exists check.
        EXPECT_EQ(std::filesystem::is_regular_file(At("zavd_04.dat")), c.bSlotWritten) << c.pszBlocked;
        EXPECT_EQ(std::filesystem::is_regular_file(At("zavd_sys.dat")), c.bSystemWritten) << c.pszBlocked;
        // The unlock follows the slot half alone: with zavd_sys.dat blocked the slot is still
        // written and Op_VSMode is set.
        EXPECT_EQ(GetFlag("Op_VSMode") != 0, c.bSlotWritten) << "the unlock comes with a saved game";
        flow.Step();
        EXPECT_FALSE(flow.IsIdle()) << "still waiting while the notice is open";
        m_ui.m_bBoxOpen = false;
        flow.Step();
        EXPECT_TRUE(flow.IsIdle());
    }
}

TEST_F(SaveFlowTest, AutosaveWatchesTheKindsPart)
{
    struct Case {
        s32 iKind;
        const char* pszChange;
        std::function<void()> change;
        bool bSaves;
    };
    // A counter rather than a bit, so adding 1 is a change each time the table uses it.
    BindFlags({{FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "Runs"}});
    // The named kinds except ALL have a change inside their part, which must save, and one outside
    // it, which must not. The bare 9 in the last row has to notice a read mark just as
    // SYS_SAVE_KIND_ALL does.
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
        // Asked once before the change, so a true afterwards can only come from the change itself.
        EXPECT_FALSE(GetSysAutoSave().SaveIfChanged()) << c.iKind << " " << c.pszChange;
        c.change();
        EXPECT_EQ(GetSysAutoSave().SaveIfChanged(), c.bSaves) << c.iKind << " " << c.pszChange;
        // 0 is a started save and -1 an idle one. The first row leaves 0 and the second expects
        // -1, so the test relies on the new snapshot or the unchanged check to put the state back.
        EXPECT_EQ(GetSysAutoSave().m_iState, c.bSaves ? 0 : -1);
    }
}

TEST_F(SaveFlowTest, AutosaveWritesAndKeepsItsSnapshot)
{
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CONFIG);
    SetCameraSpeed(2);
    ASSERT_TRUE(GetSysAutoSave().SaveIfChanged());
    // The write does not renew the snapshot: the camera speed still differs from it, and the check
    // after the run answers true again.
    RunFlow(GetSysAutoSave());
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_FALSE(IsSaveRunning());
    EXPECT_TRUE(GetSysAutoSave().SaveIfChanged());  // owners take a new snapshot themselves
}

TEST_F(SaveFlowTest, CheatKindComparesOnlyTheCheatFlags)
{
    BindFlags({
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Other"},
        {FLAG_KIND_TWO_BIT, FLAG_SCOPE_SYSTEM, "Pair"},
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatHenshin"},
        {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatSkill"},
    });
    // Set before the snapshot, so that clearing it further down is a change too; both directions
    // must count.
    SetCheatFlag(0, 1);
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CHEATS);
    // Both flags share the system scope with the cheat flags, so a comparison of the whole scope
    // would answer true here.
    SetFlag("Other", 1);
    SetFlag("Pair", 3);
    EXPECT_FALSE(GetSysAutoSave().SaveIfChanged());
    SetCheatFlag(5, 1);
    EXPECT_TRUE(GetSysAutoSave().SaveIfChanged());
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_CHEATS);
    SetCheatFlag(0, 0);
    EXPECT_TRUE(GetSysAutoSave().SaveIfChanged());
}

TEST_F(SaveFlowTest, NoticesShowOneMessageEach)
{
    BindTexts({
        {"NAME", {TextEntry("n03", "Rin")}},
        {"BUKI", {TextEntry("ACCE113", "Ring")}},
        {"TUTORIAL",
         {TextEntry("Op_Acce", " unlocked"), TextEntry("Op_Cos01", " costume"), TextEntry("Op_Quest", "New quest"),
          TextEntry("Op_VSMode_Champ", "Champion"), TextEntry("Op_LilyAttack", "Pair attack")}},
    });
    // Kinds 1 and 3 join two texts: ACCE113 gives "Ring" and Op_Acce " unlocked", n03 gives "Rin"
    // and Op_Cos01 " costume". Kind 0 shows the TUTORIAL text of its own key.
    AddUnlockNotice(1, CalcNameHash("ACCE113"));
    AddUnlockNotice(3, CalcNameHash("n03"));
    AddUnlockNotice(0, CalcNameHash("Op_Quest"));
    AddUnlockNotice(0, CalcNameHash("Op_VSMode_Champ"));
    AddUnlockNotice(0, CalcNameHash("Op_LilyAttack"));
    AddUnlockNotice(0, CalcNameHash("Op_Missing"));
    m_ui.m_bTutorialIdle = false;

    GetUnlockNotice().m_iState = 0;
    CUnlockNotice& flow = GetUnlockNotice();
    testing::internal::CaptureStderr();
    for (s32 i = 0; i < 100 && flow.m_iState != 4; ++i) {
        flow.Step();
        m_ui.m_bBoxOpen = false;
    }
    const std::string sErrors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(flow.m_iState, 4);
    char szMissing[16];
    // "0x" and eight digits take 10 characters, so the buffer of 16 holds them with the
    // terminator.
    std::snprintf(szMissing, sizeof(szMissing), "0x%08X", static_cast<unsigned>(CalcNameHash("Op_Missing")));
    EXPECT_NE(sErrors.find(szMissing), std::string::npos) << sErrors;
    // A notice whose key has no text opens no empty box: it is named on the
    // error stream instead.
    const std::vector<std::string> texts = {"Ring unlocked", "Rin costume", "New quest", "Champion", "Pair attack"};
    // Six notices give five texts, in the order they were added; Op_Missing leaves no gap.
    EXPECT_EQ(m_ui.m_texts, texts);
    EXPECT_EQ(m_ui.m_iBoxType, 3);
    ASSERT_EQ(m_sound.m_voices.size(), 4u);  // the champion notice is silent
    EXPECT_EQ(m_sound.m_voices[0].rfind("select", 0), 0u);
    EXPECT_EQ(m_sound.m_voices[1].rfind("select", 0), 0u);
    EXPECT_EQ(m_sound.m_voices[2], "notice");
    EXPECT_EQ(m_sound.m_voices[3], "notice");
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
    EXPECT_EQ(m_ui.m_tutorials, std::vector<s32>{16});
    EXPECT_TRUE(IsAchievementUnlocked(24));
    EXPECT_TRUE(m_platform.IsStored("ACHIEVEMENT_24"));
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u);

    flow.Step();
    EXPECT_EQ(flow.m_iState, 4);  // waits for the tutorial page
    m_ui.m_bTutorialIdle = true;
    flow.Step();
    EXPECT_TRUE(flow.IsIdle());

    // Page 16 already seen: only the achievement. A later run without the
    // pair-attack notice ends after its messages.
    MarkTutorialSeen(16);
    AddUnlockNotice(0, CalcNameHash("Op_LilyAttack"));
    // The flow went idle after the first run, so its state is set to 0 again before each new
    // batch.
    flow.m_iState = 0;
    RunNotices();
    EXPECT_EQ(m_ui.m_tutorials.size(), 1u);
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u) << "sent once only";
    AddUnlockNotice(0, CalcNameHash("Op_Quest"));
    flow.m_iState = 0;
    RunNotices();
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u);
}

TEST_F(SaveFlowTest, NoticeFlowWithNothingPendingEndsAtOnce)
{
    GetUnlockNotice().m_iState = 0;
    GetUnlockNotice().Step();
    EXPECT_TRUE(GetUnlockNotice().IsIdle());
    EXPECT_TRUE(m_ui.m_texts.empty());

    // A damaged count is read within the list: its hundred entries (no key
    // of them has a text, so each is named on the error stream, none shown).
    GetGameData()->iUnlockNoticeCount = 7000;
    GetUnlockNotice().m_iState = 0;
    testing::internal::CaptureStderr();
    // A hundred entries can need more steps than the default limit of 100.
    RunNotices(1000);
    const std::string sErrors = testing::internal::GetCapturedStderr();
    size_t uLines = 0;
    // Searching on from one character past the last hit counts each message once.
    for (size_t at = sErrors.find("unlock notice:"); at != std::string::npos; at = sErrors.find("unlock notice:", at + 1)) {
        ++uLines;
    }
    EXPECT_EQ(uLines, 100u);
    EXPECT_TRUE(m_ui.m_texts.empty());
    // The damaged count is gone as well, so a later run starts from an empty list.
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
}
