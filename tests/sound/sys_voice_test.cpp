// System voices: the line tables, the fixed entry points, quest cues, and
// the dialogue and sequence players' timing.
#include "game_sound_fixture.h"
#include "sound/voice_data.h"
#include "tools/voice_table_writer.h"

using namespace soundtest;

namespace {

// Language 1 gets the voice table built here and language 0 gets none, so a test that switches to
// language 0 also checks how the calls answer without a table.
class SysVoiceTest : public GameSoundTest {
protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        ResetVoicePlayers();
        InitStartupTables();
        Boot();
        CVoiceTableWriter w;
        // Second forms use slot character + 10, so character 2 reads slot 12 and character 4 reads
        // slot 14.
        w.Line(12, 3, 5);                                             // character 2, second form, line 3
        for (s32 i = 39; i <= 41; ++i) w.Line(14, i, 6).Line(4, i, 7);  // set-up lines of slot 4 / 14
        w.Dialog(1, 3, 2, {8, 9, 10, 11});
        // The 33 rows are alike. They cover row 27 of the stage sequence, while row 40 stays out
        // of range.
        for (s32 i = 0; i < 33; ++i) w.Sequence({12, 13});
        w.Announce(1, 3);
        m_table = w.Build();
        // The bytes sit in a member and so live as long as the test. A failed assertion here keeps
        // the test body from running.
        ASSERT_TRUE(SetVoiceTableFile(1, ByteView(m_table.data(), m_table.size())));
    }
    void TearDown() override
    {
        // The players stop and the tables are emptied before the base class takes the sound system
        // down.
        StopDialog();
        StopVoiceSequence(0);
        ClearVoiceTables();
        SetCurQuest(-1);
        GameSoundTest::TearDown();
    }
    static s32 SysCue(s32 iIndex) { return MakeSoundCueId(2, iIndex); }
    // One frame of the players.
    void Step()
    {
        // The players run first, so a line they start in this step goes through the sound frame of
        // the same step.
        UpdateDialog();
        UpdateVoiceSequence();
        SoundFrames(1);
    }
    std::vector<u8> m_table;
};

}  // namespace

TEST_F(SysVoiceTest, CharacterKeysMapToTheLanguagesVoiceBanks)
{
    EXPECT_EQ(GetVoiceCharaKey(CalcNameHash("n03")), CalcNameHash("n03"));
    EXPECT_EQ(GetVoiceCharaKey(CalcNameHash("g03")), CalcNameHash("n03"));
    SetVoiceLanguage(0);
    EXPECT_EQ(GetVoiceCharaKey(CalcNameHash("n03")), CalcNameHash("n03en"));
}

TEST_F(SysVoiceTest, LinesComeFromTheSlotsTable)
{
    EXPECT_GE(PlayCharaFormVoice(2, true, 3), 0);
    EXPECT_EQ(GetLastSysVoiceCue(), SysCue(5)) << "line 3 of slot 12";
    EXPECT_EQ(GetVoiceChara(), -1);
    SetSetupVoiceChara(4);
    EXPECT_GE(PlaySetupVoice(3), 0);
    EXPECT_EQ(GetLastSysVoiceCue(), SysCue(6)) << "type 3 uses the second form's lines";
    EXPECT_GE(PlaySetupVoice(1), 0);
    EXPECT_EQ(GetLastSysVoiceCue(), SysCue(7));
    EXPECT_TRUE(IsSysVoicePlaying());

    // Out of the tables: nothing plays.
    const s32 iLast = GetLastSysVoiceCue();
    EXPECT_EQ(PlayCharaSlotVoice(20, 3), -1);
    EXPECT_EQ(PlayCharaSlotVoice(12, 45), -1);
    EXPECT_EQ(PlayAnyCharaVoiceByIndex(5), -1);
    EXPECT_EQ(PlayLeaderLineByIndex(4), -1);
    EXPECT_EQ(PlayAnnounce(3), -1);
    EXPECT_EQ(PlayAnnounce2(0, 2), -1);
    EXPECT_EQ(PlayCharaVoiceByType(2, false, 4), -1);
    EXPECT_EQ(GetLastSysVoiceCue(), iLast);
    EXPECT_EQ(PlayCharaLine(3), 0) << "no voice character";

    SetVoiceLanguage(0);  // English has no voice table
    EXPECT_EQ(PlayCharaFormVoice(2, true, 3), -1);
    EXPECT_EQ(PlayAnnounce(1), -1);
}

TEST_F(SysVoiceTest, QuestCuesAreBuiltInPerLanguage)
{
    const s32 aExpected[2][2][4] = {{{249, 250, 251, 252}, {141, 142, 143, 144}},
                                    {{747, 748, 749, 750}, {802, 803, 804, 805}}};
    for (s32 iLanguage = 0; iLanguage < 2; ++iLanguage) {
        SetVoiceLanguage(iLanguage);
        for (s32 iRow = 0; iRow < 2; ++iRow) {
            for (s32 i = 0; i < 4; ++i) {
                EXPECT_EQ(GetQuestVoiceCue(iRow, i), aExpected[iLanguage][iRow][i]);
            }
        }
    }
    SetVoiceLanguage(1);
    SetCurQuest(1);
    PlayQuestVoice(14);
    // Worked through: language 1, quest 1 and cue 14 - 12 = 2 pick aExpected[1][1][2], which is
    // 804.
    EXPECT_EQ(GetLastSysVoiceCue(), SysCue(804)) << "quest number 1, cue 14 - 12";
    const s32 iLast = GetLastSysVoiceCue();
    // Quest cues run from 12 to 15, so 16 and 11 are the nearest values outside on each side.
    EXPECT_EQ(PlayQuestVoice(16), -1);
    EXPECT_EQ(PlayQuestVoice(11), -1);
    SetCurQuest(5);
    EXPECT_EQ(PlayQuestVoice(12), -1) << "other quests have no quest lines";
    EXPECT_EQ(GetLastSysVoiceCue(), iLast);
}

TEST_F(SysVoiceTest, AFourLineDialogueWaitsTenFramesBetweenLines)
{
    // The row was written for the pair 1, 3 and is found with the pair given as 3, 1.
    StartDialog(3, 1, 2);
    ASSERT_TRUE(IsDialogRunning());
    s32 iGapFrames = 0, iFrames = 0;
    // The limit of 500 frames makes a dialogue that never ends fail the next check instead of
    // hanging the test.
    while (IsDialogRunning() && iFrames < 500) {
        Step();
        ++iFrames;
        iGapFrames += GetDialogState().nState == 1 ? 1 : 0;
    }
    EXPECT_FALSE(IsDialogRunning());
    // 7 matches the word of the last cue in a dialogue row, where word 3 is the line count and
    // words 4 to 7 are the four cues.
    EXPECT_EQ(GetDialogState().nCounter, 7);
    EXPECT_EQ(GetDialogState().nState, 0);
    EXPECT_EQ(iGapFrames, 3 * 10) << "three gaps of 10 frames";
    StartDialog(1, 4, 2);
    EXPECT_FALSE(IsDialogRunning()) << "no row for the pair";
    StartDialogByIndex(1, 3, 4);
    EXPECT_FALSE(IsDialogRunning()) << "index 4 is key 1";
    StartDialogByIndex(1, 3, 6);
    EXPECT_TRUE(IsDialogRunning()) << "index 6 is key 2";
    StartDialogByIndex(1, 3, 11);
    EXPECT_FALSE(IsDialogRunning()) << "past the key table";
}

TEST_F(SysVoiceTest, SequencesGapFourFramesAndRestartOnlyWhenForced)
{
    EXPECT_EQ(StartVoiceSequence(0, false), 1);
    s32 iGapFrames = 0, iFrames = 0;
    while (GetSequenceState().nState != 0 && iFrames < 200) {
        Step();
        ++iFrames;
        iGapFrames += GetSequenceState().nState == 1 ? 1 : 0;
    }
    EXPECT_EQ(GetSequenceState().nCounter, 2);
    EXPECT_EQ(iGapFrames, 4) << "one gap of 4 frames";
    // The sequence has already ended, yet asking for the same row again without force is still
    // refused.
    EXPECT_EQ(StartVoiceSequence(0, false), 0) << "the same sequence again, unforced";
    EXPECT_EQ(StartVoiceSequence(0, true), 1);
    EXPECT_EQ(StartVoiceSequence(40, true), 0) << "no such row";
}

TEST_F(SysVoiceTest, TheStageSequenceStartsAfterOneHundredTwentyFrames)
{
    SetVoiceSequenceSelector(8);
    StartStageVoiceSequence();
    EXPECT_EQ(GetSequenceState().nRow, 27);
    // 119 steps stop just short of the start, so the single step below pins the delay to exactly
    // 120 frames.
    for (s32 i = 0; i < 119; ++i) Step();
    EXPECT_EQ(GetSequenceState().nState, 2) << "still waiting";
    EXPECT_EQ(GetSequenceState().nVoice, -1);
    Step();
    EXPECT_GE(GetSequenceState().nState, 3);
    EXPECT_GE(GetSequenceState().nVoice, 0);
}

TEST_F(SysVoiceTest, ASequenceSpeaksFromTheBankChosenBeforeIt)
{
    // A VS pick names the bank its line is in (here the English system
    // voices, slot 3) before it starts the sequence; the line is prepared
    // from that bank, not from the language's own system voices (slot 2).
    SetSysVoiceBank(3);
    ASSERT_EQ(StartVoiceSequence(5, true), 1);
    Step();
    // Row 5 begins with cue 12, so bank 3 gives cue 12 of that bank.
    EXPECT_EQ(GetSequenceState().nCueId, MakeSoundCueId(3, 12));
    EXPECT_EQ(GetSysVoiceBank(), 3);
}
