// Character action voices: priorities, cooldown, row remaps, the shared
// enemy players with their chance and mute, and how players are handed out.
#include "game_sound_fixture.h"
#include "sound/chara_act_voice.h"
#include "sound/se_slots.h"
#include "system/voice_key_table.h"
#include "data/scenario_tables.h"
#include "tools/scenario_table_writer.h"

using namespace soundtest;

namespace {

// Voice data for "n03" (line i is cue i of its bank, row r holds line
// r % 8) and for the enemy "en00_00" (line 0 is cue 1 of the action bank).
class CTestVoiceData : public CVoiceDataSource {
public:
    CTestVoiceData()
    {
        // Cue i for line i and line r % 8 for row r let a test read back from the cue which row
        // was played. The groups point into this object's own arrays, so it must not be copied or
        // moved while in use.
        for (u16 i = 0; i < 8; ++i) m_aCues[i] = i;
        for (u16 r = 0; r < ACT_VOICE_ROW_COUNT; ++r) {
            m_aLines[r] = static_cast<u16>(r % 8);
            m_aRows[r] = {&m_aLines[r], 1};
            m_aEnemyRows[r] = {&m_enemyLine, 1};
        }
    }
    bool FindVoiceData(s32, const char* pszName, const u16** ppCueList, const VoiceGroup** ppGroups) override
    {
        // "n04" shares the data of "n03", and "en01_00" that of "en00_00", which gives a second
        // key on each side. Other names return false and leave the outputs untouched.
        if (std::strcmp(pszName, "n03") == 0 || std::strcmp(pszName, "n04") == 0) {
            *ppCueList = m_aCues;
            *ppGroups = m_aRows;
            return true;
        }
        if (std::strcmp(pszName, "en00_00") == 0 || std::strcmp(pszName, "en01_00") == 0) {
            *ppCueList = &m_enemyCue;
            *ppGroups = m_aEnemyRows;
            return true;
        }
        return false;
    }
    u16 m_aCues[8];
    u16 m_aLines[ACT_VOICE_ROW_COUNT];
    VoiceGroup m_aRows[ACT_VOICE_ROW_COUNT];
    u16 m_enemyCue = 1;
    u16 m_enemyLine = 0;
    VoiceGroup m_aEnemyRows[ACT_VOICE_ROW_COUNT];
};

class ActVoiceTest : public GameSoundTest {
protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        InitStartupTables();
        SetVoiceDataSource(&m_data);
        ResetSeSystem();
    }
    void TearDown() override
    {
        ResetSeSystem();
        // The source is a member of the fixture and the quest table may belong to a test's local
        // vector, so neither may stay registered after the test.
        SetVoiceDataSource(nullptr);
        BindQuestTable(nullptr, 0);
        SetCurQuest(-1);
        GameSoundTest::TearDown();
    }
    // Loads the action bank and the bank of "n03". Requests come first, LoadAll completes them,
    // and only then are the banks created and the action bank bound. The fixed numbers 4 and 5
    // matter: tests build cue ids from bank 5.
    void BootWithVoices()
    {
        Boot();
        ASSERT_EQ(RequestSoundBank(m_pLoader, "ACTSE", nullptr), 4);
        ASSERT_EQ(RequestSoundBank(m_pLoader, "n03", nullptr), 5);
        LoadAll();
        ASSERT_EQ(CreateSoundBank("ACTSE"), 4);
        ASSERT_EQ(CreateSoundBank("n03"), 5);
        BindActSeBank();
    }
    // The owner number is what tells speakers on a shared player apart. The position has a w of 1
    // and the front direction a w of 0.
    static ActVoiceSource Source(u32 uOwner, f32 fX = 0.0f)
    {
        ActVoiceSource src{};
        src.vPos = Vector4(fX, 0.0f, 0.0f, 1.0f);
        src.vFront = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
        src.nOwner = uOwner;
        return src;
    }
    static u32 Key(const char* psz) { return CalcNameHash(psz); }

    CTestVoiceData m_data;
};

}  // namespace

TEST_F(ActVoiceTest, APriorityMustBeHigherToReplaceTheLine)
{
    BootWithVoices();
    CCharaActVoiceM* pVoice = static_cast<CCharaActVoiceM*>(AcquireActVoice(false, Key("n03")));
    ASSERT_EQ(pVoice, GetPartyActVoice(0));
    const s32 iFirst = pVoice->PlayIndex(0, Source(1), 3);
    ASSERT_GE(iFirst, 0);
    SoundFrames(1);
    EXPECT_TRUE(pVoice->IsPlaying());
    // Equal priority is not enough: 3 against 3 is refused and the first line goes on, while 4
    // replaces it.
    EXPECT_EQ(pVoice->PlayIndex(1, Source(1), 3), -1);
    const s32 iSecond = pVoice->PlayIndex(1, Source(1), 4);
    ASSERT_GE(iSecond, 0);
    SoundFrames(1);
    EXPECT_FALSE(SoundIsVoiceCueActive(iFirst, MakeSoundCueId(5, 0))) << "the old line stopped at once";
    EXPECT_EQ(pVoice->nCueId, MakeSoundCueId(5, 1));
    // A negative index is refused even with the highest priority used here.
    EXPECT_EQ(pVoice->PlayIndex(-1, Source(1), 9), -1);
}

TEST_F(ActVoiceTest, RowsOneAndTwoWaitFifteenFrames)
{
    BootWithVoices();
    CCharaActVoice* pVoice = AcquireActVoice(false, Key("n03"));
    ASSERT_GE(pVoice->PlayAction(1, Source(1), 1), 0);
    // The line is stopped so that the refusals below come from the cooldown and not from a line
    // that is still sounding.
    pVoice->Stop();
    SoundFrames(1);  // the line has ended: the next tick forgets it
    for (s32 i = 0; i < ACT_VOICE_COOLDOWN - 1; ++i) TickActVoices();
    EXPECT_EQ(pVoice->PlayAction(1, Source(1), 1), -1) << "14 frames later";
    // Rows 1 and 2 share one cooldown: only row 1 was played, yet row 2 has to wait as well.
    EXPECT_EQ(pVoice->PlayAction(2, Source(1), 1), -1);
    TickActVoices();
    EXPECT_GE(pVoice->PlayAction(1, Source(1), 2), 0) << "15 frames later";
    EXPECT_EQ(pVoice->PlayAction(ACT_VOICE_ROW_COUNT, Source(1), 9), -1) << "row outside the table";
    EXPECT_EQ(pVoice->GetActionRow(2), 11);
    // GetActionRow gives -1 for actions without a row and for a negative number, so its result
    // must be checked before it is used as an index.
    EXPECT_EQ(pVoice->GetActionRow(5), -1);
    EXPECT_EQ(pVoice->GetActionRow(-1), -1);
}

TEST_F(ActVoiceTest, RowsAreRemappedByPartnerAndFinalBattle)
{
    BootWithVoices();
    CCharaActVoiceM* pVoice = static_cast<CCharaActVoiceM*>(AcquireActVoice(false, Key("n03")));
    struct Case {
        const char* pszPartner;
        s32 iRow;
        s32 iExpectedRow;
    };
    // n03 with n04: kind 1; with n02: kind 2; with n09: kind 0.
    for (const Case& c : {Case{"n09", 11, 11}, Case{"n04", 11, 12}, Case{"n02", 11, 13}, Case{"n09", 29, 29},
                          Case{"n04", 29, 31}, Case{"n02", 29, 30}}) {
        pVoice->SetPartner(Key(c.pszPartner));
        // The previous case's line has to be over, or the same priority of 1 would be refused.
        pVoice->Stop();
        SoundFrames(1);
        ASSERT_GE(pVoice->PlayAction(c.iRow, Source(1), 1), 0);
        // The row is recognised by its cue, row % 8: 11, 12 and 13 give 3, 4 and 5, and 29, 30 and
        // 31 give 5, 6 and 7, so the possible rows of each group stay distinct.
        EXPECT_EQ(pVoice->nLastCue, c.iExpectedRow % 8) << c.pszPartner << " row " << c.iRow;
    }
    std::vector<u8> quests = TowerQuestTable();
    // The vector has to stay alive while it is bound, since the lookup during PlayAction depends
    // on the table.
    BindQuestTable(quests.data(), quests.size());
    SetGameMode(2);
    SetCurQuest(7);
    pVoice->Stop();
    SoundFrames(1);
    ASSERT_GE(pVoice->PlayAction(11, Source(1), 1), 0);
    // The partner is still "n02", which would turn row 11 into 13 and cue 5. Cue 0 shows that the
    // final battle takes precedence.
    EXPECT_EQ(pVoice->nLastCue, 32 % 8) << "the tower's last floor: row 32 whatever the partner";
}

TEST_F(ActVoiceTest, EnemiesOfOneKindShareAPlayerWithOneLineEach)
{
    BootWithVoices();
    CCharaActVoice* pA = AcquireActVoice(true, Key("en00_00"));
    CCharaActVoice* pB = AcquireActVoice(true, Key("en00_00"));
    ASSERT_EQ(pA, pB);
    ASSERT_EQ(pA, GetEnemyActVoice(0));
    EXPECT_EQ(AcquireActVoice(true, Key("en01_00")), GetEnemyActVoice(1));
    // One player serves all enemies of a kind but keeps a line for each owner, so owners 1 and 2
    // speak at the same time with the same priority, while a second line for owner 1 is refused.
    const s32 iOne = pA->PlayAction(6, Source(1, 100.0f), 1);
    const s32 iTwo = pA->PlayAction(6, Source(2, 200.0f), 1);
    ASSERT_GE(iOne, 0);
    ASSERT_GE(iTwo, 0);
    EXPECT_NE(iOne, iTwo);
    EXPECT_EQ(pA->PlayAction(6, Source(1), 1), -1) << "its own line still sounds";
    EXPECT_TRUE(pA->Update(Source(1, 150.0f)));
    EXPECT_TRUE(pA->Update(Source(2, 250.0f)));
    // Update returns true only for an owner that has a line on this player; owner 3 never spoke.
    EXPECT_FALSE(pA->Update(Source(3)));
    EXPECT_EQ(pA->GetActionRow(4), 1);

    // Owner 3 has no line yet, so only the mute can refuse it. The party player is asked next to
    // show that the mute is limited to enemies.
    SetEnemyVoiceMute(true);
    EXPECT_EQ(pA->PlayAction(6, Source(3), 1), -1) << "muted";
    EXPECT_GE(AcquireActVoice(false, Key("n03"))->PlayAction(6, Source(9), 1), 0) << "party still speaks";
}

TEST_F(ActVoiceTest, AnEnemyRowSevenChanceRisesWithLinesAndFallsWithFrames)
{
    BootWithVoices();
    CCharaActVoiceE* pEnemy = static_cast<CCharaActVoiceE*>(AcquireActVoice(true, Key("en00_00")));
    // nChance is the chance of a refusal. It starts at 0, so the first line cannot be refused; a
    // played line raises it by the step and a tick lowers it by 1.
    EXPECT_GE(pEnemy->PlayAction(7, Source(1), 1), 0) << "the first line always plays";
    EXPECT_EQ(pEnemy->nChance, ACT_VOICE_CHANCE_STEP);
    TickActVoices();
    EXPECT_EQ(pEnemy->nChance, ACT_VOICE_CHANCE_STEP - 1);
    // Values in between leave the result to chance, so the test sets 100, where a refusal is
    // certain.
    pEnemy->nChance = 100;
    EXPECT_EQ(pEnemy->PlayAction(7, Source(2), 1), -1) << "certain refusal";
}

TEST_F(ActVoiceTest, PlayersAreHandedOutByKeyAndTheRestAreSilent)
{
    BootWithVoices();
    EXPECT_EQ(AcquireActVoice(false, Key("n03")), GetPartyActVoice(0));
    EXPECT_EQ(AcquireActVoice(false, Key("n04")), GetPartyActVoice(1));
    EXPECT_EQ(AcquireActVoice(false, Key("n03")), GetPartyActVoice(0)) << "same key, same player";
    // The two party players are taken by "n03" and "n04". A third key gets the silent player
    // rather than null, so callers can use the result unchecked, and its PlayAction just returns
    // -1.
    CCharaActVoice* pThird = AcquireActVoice(false, Key("n05"));
    EXPECT_EQ(pThird, GetSilentActVoice());
    EXPECT_EQ(pThird->PlayAction(6, Source(1), 9), -1);
    // A party character's key on the enemy side gets a separate player, neither the party's nor
    // one shared by an enemy kind. A key without voice data, such as "zz", ends at the silent one.
    EXPECT_EQ(AcquireActVoice(true, Key("n03")), GetEnemySideActVoice());
    EXPECT_EQ(AcquireActVoice(true, Key("zz")), GetSilentActVoice());
    ResetCharaActVoices();
    // The reset gives the players back, so a later request can hand them out under another key.
    EXPECT_EQ(GetPartyActVoice(0)->bUsed, 0);
    EXPECT_EQ(GetEnemyActVoice(0)->bUsed, 0);
}
