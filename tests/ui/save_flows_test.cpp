#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/save/save_fixture.h"
#include "sound/sys_voice.h"
#include "sound/voice_data.h"
#include "system/name_hash.h"
#include "tools/voice_table_writer.h"
#include "ui/msgbox.h"
#include "ui/save_flows.h"
#include "ui/tutorial.h"

// The save fixture's data folder and scripted slot window, with this layer's
// own message box and tutorial launcher, and a voice table in which every
// character slot's select line (3) is cue 30 and its notice line (7) cue 70.
class SaveFlowTest : public SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        MsgBoxReset();
        ReleaseTutorials();
        GetGameSaveFlow().Reset();
        GetUnlockNotice().Reset();
        CVoiceTableWriter voices;
        for (s32 iSlot = 0; iSlot < 20; ++iSlot) {
            voices.Line(iSlot, 3, 30).Line(iSlot, 7, 70);
        }
        const std::vector<u8> table = voices.Build();
        for (s32 iLanguage : {0, 1}) {
            ASSERT_TRUE(SetVoiceTableFile(iLanguage, ByteView(table.data(), table.size())));
        }
        ResetSysVoice();
    }
    void TearDown() override
    {
        ClearVoiceTables();
        ResetSysVoice();
        GetGameSaveFlow().Reset();
        GetUnlockNotice().Reset();
        ReleaseTutorials();
        MsgBoxReset();
        SaveTest::TearDown();
    }
    // The player closes an open box; its text and type are kept, and the
    // cue of the system voice it opened with (-1 for none).
    void CloseBox()
    {
        if (!MsgBoxIsClosed()) {
            m_texts.push_back(MsgBoxGetText());
            m_iBoxType = MsgBoxGetType();
            const s32 iCue = GetLastSysVoiceCue();
            m_voices.push_back(iCue == -1 ? -1 : (iCue & 0xFFFF));
            ResetSysVoice();
            MsgBoxReset();
        }
    }
    // Steps the notice flow, closing each message box the frame after it opened.
    void RunNotices(s32 iLimit = 100)
    {
        CUnlockNotice& flow = GetUnlockNotice();
        for (s32 i = 0; i < iLimit && !flow.IsIdle(); ++i) {
            flow.Step();
            CloseBox();
        }
        ASSERT_TRUE(flow.IsIdle());
    }

    std::vector<std::string> m_texts;
    std::vector<s32> m_voices;
    s32 m_iBoxType = -1;
};

TEST_F(SaveFlowTest, GameSaveFlowSavesTheSlotThenTheSystem)
{
    BindFlags({{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3_06"}, {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_VSMode"}});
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
    EXPECT_FALSE(IsSaveWriteUnderway());
    EXPECT_TRUE(FinishSaveWrites(10));

    m_ui.m_iPollsLeft = 1000000;  // the window stays open: nothing chosen yet
    m_ui.m_iChoice = 2;
    GetGameSaveFlow().m_iState = 0;
    for (s32 i = 0; i < 20; ++i) {
        GetGameSaveFlow().Step();
    }
    EXPECT_FALSE(IsSaveWriteUnderway());
    EXPECT_TRUE(FinishSaveWrites(10000));
    EXPECT_FALSE(std::filesystem::exists(At("zavd_02.dat")));

    // Chosen, inside the one-second wait before the write.
    m_ui.m_iPollsLeft = 0;
    for (s32 i = 0; i < 100 && !IsSlotWriteUnderway(); ++i) {
        GetGameSaveFlow().Step();
    }
    ASSERT_TRUE(IsSlotWriteUnderway());
    ASSERT_FALSE(std::filesystem::exists(At("zavd_02.dat")));
    EXPECT_TRUE(IsSaveWriteUnderway());
    EXPECT_TRUE(FinishSaveWrites(10000));
    EXPECT_TRUE(std::filesystem::exists(At("zavd_02.dat")));
    EXPECT_TRUE(std::filesystem::exists(At("zavd_sys.dat")));
    EXPECT_TRUE(GetGameSaveFlow().IsIdle());
    EXPECT_FALSE(IsSaveRunning()) << GetSaveMode() << " " << GetSaveStep() << " " << GetGameSaveFlow().m_iState;

    // A system autosave under way is finished too.
    std::filesystem::remove(At("zavd_sys.dat"));
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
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
        std::filesystem::remove_all(At("zavd_04.dat"));
        std::filesystem::remove_all(At("zavd_sys.dat"));
        std::filesystem::create_directory(At(c.pszBlocked));
        SetFlag("Op_VSMode", 0);
        m_texts.clear();
        m_ui.m_iChoice = 4;
        CGameSaveFlow& flow = GetGameSaveFlow();
        flow.m_iState = 0;
        testing::internal::CaptureStderr();
        for (s32 i = 0; i < 1000 && flow.m_iState != 5; ++i) {
            flow.Step();
        }
        const std::string sErrors = testing::internal::GetCapturedStderr();
        ASSERT_EQ(flow.m_iState, 5) << c.pszBlocked << ": the flow waits for its notice";
        ASSERT_FALSE(MsgBoxIsClosed());
        EXPECT_STREQ(MsgBoxGetText(), c.pszText) << c.pszBlocked;
        EXPECT_EQ(MsgBoxGetType(), MSGBOX_NOTICE);
        EXPECT_NE(sErrors.find(c.pszBlocked), std::string::npos) << sErrors;
        EXPECT_EQ(std::filesystem::is_regular_file(At("zavd_04.dat")), c.bSlotWritten) << c.pszBlocked;
        EXPECT_EQ(std::filesystem::is_regular_file(At("zavd_sys.dat")), c.bSystemWritten) << c.pszBlocked;
        EXPECT_EQ(GetFlag("Op_VSMode") != 0, c.bSlotWritten) << "the unlock comes with a saved game";
        flow.Step();
        EXPECT_FALSE(flow.IsIdle()) << "still waiting while the notice is open";
        CloseBox();
        flow.Step();
        EXPECT_TRUE(flow.IsIdle());
    }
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
    AddUnlockNotice(1, CalcNameHash("ACCE113"));
    AddUnlockNotice(3, CalcNameHash("n03"));
    AddUnlockNotice(0, CalcNameHash("Op_Quest"));
    AddUnlockNotice(0, CalcNameHash("Op_VSMode_Champ"));
    AddUnlockNotice(0, CalcNameHash("Op_LilyAttack"));
    AddUnlockNotice(0, CalcNameHash("Op_Missing"));

    GetUnlockNotice().m_iState = 0;
    CUnlockNotice& flow = GetUnlockNotice();
    testing::internal::CaptureStderr();
    for (s32 i = 0; i < 100 && flow.m_iState != 4; ++i) {
        flow.Step();
        CloseBox();
    }
    const std::string sErrors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(flow.m_iState, 4);
    char szMissing[16];
    std::snprintf(szMissing, sizeof(szMissing), "0x%08X", static_cast<unsigned>(CalcNameHash("Op_Missing")));
    EXPECT_NE(sErrors.find(szMissing), std::string::npos) << sErrors;
    // A notice whose key has no text opens no empty box: it is named on the
    // error stream instead.
    const std::vector<std::string> texts = {"Ring unlocked", "Rin costume", "New quest", "Champion", "Pair attack"};
    EXPECT_EQ(m_texts, texts);
    EXPECT_EQ(m_iBoxType, MSGBOX_NOTICE);
    // An item or a costume is greeted by a character's select line, the
    // others by a notice line; the champion's notice is silent.
    EXPECT_EQ(m_voices, (std::vector<s32>{30, 30, 70, -1, 70}));
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
    // The pair-attack page is asked for.
    EXPECT_EQ(GetTutorialLauncher().GetPage(), 16);
    EXPECT_FALSE(GetTutorialLauncher().IsIdle());
    EXPECT_TRUE(IsAchievementUnlocked(24));
    EXPECT_TRUE(m_platform.IsStored("ACHIEVEMENT_24"));
    EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u);

    flow.Step();
    EXPECT_EQ(flow.m_iState, 4);  // waits for the tutorial page
    ReleaseTutorials();
    flow.Step();
    EXPECT_TRUE(flow.IsIdle());

    // Page 16 already seen: only the achievement. A later run without the
    // pair-attack notice ends after its messages.
    MarkTutorialSeen(16);
    AddUnlockNotice(0, CalcNameHash("Op_LilyAttack"));
    flow.m_iState = 0;
    RunNotices();
    EXPECT_TRUE(GetTutorialLauncher().IsIdle()) << "a page already seen is not opened again";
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
    EXPECT_TRUE(m_texts.empty());

    // A damaged count is read within the list: its hundred entries (no key
    // of them has a text, so each is named on the error stream, none shown).
    GetGameData()->iUnlockNoticeCount = 7000;
    GetUnlockNotice().m_iState = 0;
    testing::internal::CaptureStderr();
    RunNotices(1000);
    const std::string sErrors = testing::internal::GetCapturedStderr();
    size_t uLines = 0;
    for (size_t at = sErrors.find("unlock notice:"); at != std::string::npos; at = sErrors.find("unlock notice:", at + 1)) {
        ++uLines;
    }
    EXPECT_EQ(uLines, 100u);
    EXPECT_TRUE(m_texts.empty());
    EXPECT_EQ(GetUnlockNoticeCount(), 0);
}
