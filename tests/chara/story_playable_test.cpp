// Story playables: experience and levels, the rate, the combo record and a
// load that does not fit its block.
#include "chara/party_fixture.h"
#include "sound/chara_act_voice.h"
#include "system/name_hash.h"
#include "tools/atk_data_writer.h"
#include "tools/chara_level_param_writer.h"

namespace partytest {
namespace {

// Exposes the frame's hit records and the combo count to the test.
class Story : public CStoryPlayable {
public:
    void SetCombo(u32 n) { m_atkCtrl.SetComboHits(n); }
    void Hits() { ProcessHits(); }
};

class StoryPlayable : public PartyTest {
protected:
    // Character 3 at a level, entered into the stage.
    CStoryPlayable* At(s32 nLevel)
    {
        // The slot's playable is used as it is found, so the name and level are given before
        // Spawn, which has to know whose figures to take.
        CStoryPlayable* p = GetStoryPlayable(0);
        p->SetCharaName(GetCharaKey(kCharaA));
        p->SetLevel(nLevel);
        p->Spawn();
        return p;
    }
};

TEST_F(StoryPlayable, ExactlyTheNextLevelsExperienceRaisesOneLevelAndLeavesZero)
{
    CStoryPlayable* p = At(1);
    ASSERT_EQ(p->GetNextExp(), 100);
    EXPECT_FALSE(p->AddExp(99));
    EXPECT_EQ(p->GetLevel(), 1);
    EXPECT_TRUE(p->AddExp(1));
    EXPECT_EQ(p->GetLevel(), 2);
    // Despite its name this is the experience gathered since the last level, not what is lacking:
    // 99 + 1 uses up the 100 exactly and leaves 0.
    EXPECT_EQ(p->GetExpToNext(), 0);
    EXPECT_EQ(p->GetNextExp(), 200);
    // The stage total keeps the full 100, because a rise in level takes nothing from it.
    EXPECT_EQ(p->GetStageExp(), 100);
    EXPECT_FALSE(p->AddExp(0)) << "below 1 counts nothing";
    EXPECT_EQ(p->GetStageExp(), 100);
}

TEST_F(StoryPlayable, StatsTakeRadiusAndPushFromTheCharactersLevelRowAndOtherwisePlayableStats)
{
    CStoryPlayable* p = At(2);
    p->SetRadius(70.0f);
    p->InitStatsWith(0);
    EXPECT_FLOAT_EQ(p->GetRadius(), 70.0f) << "no level row: kept";

    // The row is made for level 2, the level the character was given above, so the lookup by level
    // finds it.
    CharaLevelRow row = MakeCharaLevelRow(2);
    row.nMaxHp = 4321;
    row.nRadius = 45;
    row.nPushPower = 10;
    row.nPushResist = 30;
    CharaLevelParamSpec spec;
    spec.rows = {row};
    const std::vector<u8> file = BuildCharaLevelParamFile(spec);
    p->LoadCharaParam(ByteView(file.data(), file.size()));
    // With a scale of 2 the push figures double, 10 to 20 and 30 to 60, while the radius stays at
    // the row's 45.
    p->GetScale()->x = 2.0f;
    p->InitStatsWith(0);
    EXPECT_FLOAT_EQ(p->GetRadius(), 45.0f);
    EXPECT_FLOAT_EQ(p->GetPushPower(), 20.0f);
    EXPECT_FLOAT_EQ(p->GetPushResist(), 60.0f);
    EXPECT_NE(p->GetMaxHp(), 4321.0f) << "HP from the character table";
    p->InitStatsWith(1);
    EXPECT_FLOAT_EQ(p->GetMaxHp(), 4321.0f) << "a flag: the playable's stats from the level row";
    // The empty view takes the place of the file's bytes before the local buffer goes out of
    // scope, and the scale returns to 1 so the slot's playable is left unscaled.
    p->LoadCharaParam(ByteView());
    p->GetScale()->x = 1.0f;
}

// The worn costume's value is the stage meter its breaks wear down: without
// it the party's costumes could never break on a stage.
TEST_F(StoryPlayable, TheWornCostumesValueIsTheStageMeter)
{
    // Both costumes belong to the same character and differ in their value, 30 against 0, so
    // changing the costume alone has to change the meter.
    const std::vector<u8> costumes = WriteCostumeTable({{CalcNameHash("cos_a"), GetCharaKey(kCharaA), 0, 30},
                                                        {CalcNameHash("cos_b"), GetCharaKey(kCharaA), 0, 0}});
    ASSERT_TRUE(LoadCostumeTable(costumes.data(), costumes.size()));
    CStoryPlayable* p = At(1);
    FormRecord form{};
    form.iLevel = 1;
    form.uCostumeKey = CalcNameHash("cos_a");
    p->ApplySaveRecord(form);
    EXPECT_FLOAT_EQ(p->GetMaxStageMeter(), 30.0f);
    p->Restart();
    EXPECT_FLOAT_EQ(p->GetStageMeter(), 30.0f) << "a restart fills the meter";
    // The meter still stands at 30 from the restart, which makes this change of costume show the
    // clamping as well as the new maximum.
    form.uCostumeKey = CalcNameHash("cos_b");
    p->ApplySaveRecord(form);
    EXPECT_FLOAT_EQ(p->GetMaxStageMeter(), 0.0f) << "a costume of value 0 has no meter";
    EXPECT_FLOAT_EQ(p->GetStageMeter(), 0.0f) << "the meter is clamped to its new maximum";
}

// Counts the stat rebuilds.
class CountingStory : public CStoryPlayable {
public:
    // Each rebuild is counted and then passed on, so the character still gets its real stats and
    // the levels work as usual.
    void InitStatsWith(s32 nFlag) override
    {
        ++nInits;
        CStoryPlayable::InitStatsWith(nFlag);
    }
    s32 nInits = 0;
};

TEST_F(StoryPlayable, ThreeLevelsInOneCallReinitialiseTheStatsOnce)
{
    CStoryPlayable* p = At(1);
    // 100 + 200 + 300 and 5 more.
    EXPECT_TRUE(p->AddExp(605));
    // 605 pays 100 for level 2, 200 for level 3 and 300 for level 4. The 5 left over fall short of
    // the next 400, so the rise stops there.
    EXPECT_EQ(p->GetLevel(), 4);
    EXPECT_EQ(p->GetExpToNext(), 5);
    EXPECT_EQ(p->GetNextExp(), 400);
    // The rebuild is one call of the stats with flag 0.
    CountingStory c;
    c.SetCharaName(GetCharaKey(kCharaA));
    c.SetLevel(1);
    c.Spawn();
    // The count is cleared after Spawn, so only rebuilds caused by AddExp are measured.
    c.nInits = 0;
    EXPECT_TRUE(c.AddExp(605));
    EXPECT_EQ(c.GetLevel(), 4);
    EXPECT_EQ(c.nInits, 1);
}

TEST_F(StoryPlayable, LevelNinetyNineUnlocksAchievementTenAndStopsCounting)
{
    CStoryPlayable* p = At(98);
    ASSERT_EQ(p->GetNextExp(), 9800);
    EXPECT_FALSE(Unlocked(10));
    EXPECT_TRUE(p->AddExp(9800 + 7));
    EXPECT_EQ(p->GetLevel(), 99);
    // A next cost of 0 marks the end of the table. The 7 points beyond the 9800 raise nothing
    // further, and from here on AddExp refuses the gain.
    EXPECT_EQ(p->GetNextExp(), 0);
    EXPECT_TRUE(Unlocked(10));
    const s32 nStage = p->GetStageExp();
    EXPECT_FALSE(p->AddExp(1000));
    EXPECT_EQ(p->GetStageExp(), nStage) << "nothing counted once the table ends";
    EXPECT_EQ(p->GetLevel(), 99);
}

TEST_F(StoryPlayable, ExperienceLockStopsTheGain)
{
    CStoryPlayable* p = At(1);
    // The flag at 0 turns the gain off. 500 would otherwise pay for two levels, 100 and 200, so
    // the unchanged level cannot come from too little experience.
    SetFlag("SET_ACCE009", 0);
    EXPECT_FALSE(p->AddExp(500));
    EXPECT_EQ(p->GetLevel(), 1);
}

TEST_F(StoryPlayable, ExperienceRateByTheBytesAndFlagSix)
{
    struct Case {
        bool bNoExp;
        bool bTriple;
        bool bFlag6;
        f32 fRate;
    };
    // The factors multiply: 3 for the triple byte times 1.2 for flag 6 gives 3.6. The
    // no-experience byte overrides both and gives 0.
    const Case cases[] = {
        {false, false, false, 1.0f}, {false, true, false, 3.0f}, {false, false, true, 1.2f},
        {false, true, true, 3.6f},   {true, true, true, 0.0f},
    };
    CStoryPlayable* p = At(1);
    for (const Case& c : cases) {
        p->SetExpBytes(c.bNoExp, c.bTriple);
        // The same playable goes through all the cases, so the flag is set or cleared each time
        // and not only set.
        if (c.bFlag6) {
            p->SetCharaFlag(6);
        } else {
            p->ClearCharaFlag(6);
        }
        EXPECT_NEAR(p->GetExpRate(), c.fRate, 1e-5f) << c.bNoExp << c.bTriple << c.bFlag6;
    }
    // The first byte doubles the money, and the drop factor stays at 1 because the second byte is
    // off.
    p->SetFactorBytes(true, false);
    EXPECT_FLOAT_EQ(p->GetMoneyFactor(), 2.0f);
    EXPECT_FLOAT_EQ(p->GetDropFactor(), 1.0f);
}

TEST_F(StoryPlayable, ComboRecordFlagRisesOnlyPastItsValue)
{
    Story s;
    s.SetCharaName(GetCharaKey(kCharaA));
    SetFlag("MaxComboCnt", 56);
    s.SetCombo(1);
    s.Hits();
    EXPECT_EQ(GetFlagValue("MaxComboCnt"), 56) << "a combo of 1 never counts";
    EXPECT_EQ(s.GetTrackedCombo(), 0);
    // A combo equal to the record leaves the flag alone; it takes 57 to move the 56, and the flag
    // then takes the combo's own value.
    s.SetCombo(56);
    s.Hits();
    EXPECT_EQ(GetFlagValue("MaxComboCnt"), 56);
    s.SetCombo(57);
    s.Hits();
    EXPECT_EQ(GetFlagValue("MaxComboCnt"), 57);
    EXPECT_EQ(s.GetTrackedCombo(), 57);
    EXPECT_EQ(s.GetBestCombo(), 57);
}

TEST_F(StoryPlayable, LoadIntoATooSmallBlockIsRefusedAndLeavesTheSlotEmpty)
{
    CStoryPlayable* p = GetStoryPlayable(1);
    bool bRefused = false;
    EXPECT_EQ(p->Load(GetCharaKey(kCharaA), nullptr, nullptr, 0, &bRefused), 0);
    EXPECT_TRUE(bRefused);
    EXPECT_FALSE(p->IsLoaded());
}

TEST_F(StoryPlayable, TransformFlagOfThePairCharactersFollowsTheirUnlock)
{
    CStoryPlayable* p = GetStoryPlayable(2);
    p->UpdateTransformFlag(GetCharaKey(kCharaA));
    EXPECT_TRUE(p->TestCharaFlag(11));
    p->UpdateTransformFlag(GetCharaKey(kCharaB));
    EXPECT_FALSE(p->TestCharaFlag(11)) << "character 8 before its transformation is unlocked";
    // The transformed pair form links its partner.
    CStoryPlayable* q = GetStoryPlayable(3);
    // Only the transformed form of character B links a partner. The same offset of 10 on character
    // A leaves the playable unpaired, as the last check shows.
    q->SetPair(GetCharaKey(kCharaB + 10), p);
    EXPECT_TRUE(q->IsPaired());
    EXPECT_EQ(q->GetPairPartner(), p);
    GetStoryPlayable(1)->SetPair(GetCharaKey(kCharaA + 10), GetStoryPlayable(0));
    EXPECT_FALSE(GetStoryPlayable(1)->IsPaired());
}

// Records what a character asks its voice player to play.
class RecordingVoice : public CCharaActVoice {
public:
    // The row and the priority are logged as they arrive, after the character has applied its own
    // rules, and the return of 1 reports that a voice was started.
    s32 PlayAction(s32 iRow, const ActVoiceSource&, s32 iPriority) override
    {
        played.push_back({iRow, iPriority});
        return 1;
    }
    std::vector<std::pair<s32, s32>> played;
};

TEST_F(StoryPlayable, ActionVoiceRulesForKindsMuteAndLock)
{
    struct Case {
        bool bMuted;
        bool bLock;
        s32 iKind;
        s32 iPriority;
        s32 iPlayedPriority;  // -1: not played
    };
    // Kind 0 asked at 5 goes out at 25, and -1 for kind 3 becomes 10, while the 7 passes
    // unchanged. Muting silences kind 3 but lets 19 through; the lock does the reverse and also
    // stops 4 and 18. With both on, kind 34 is silent too.
    const Case cases[] = {
        {false, false, 0, 5, 25},  {false, false, 3, -1, 10}, {true, false, 3, 7, -1},
        {true, false, 19, 7, 7},   {false, true, 19, 7, -1},  {false, true, 3, 7, 7},
        {false, true, 4, 7, -1},   {false, true, 18, 7, -1},  {true, true, 34, 7, -1},
    };
    CStoryPlayable* p = GetStoryPlayable(0);
    p->ResetStory();
    RecordingVoice voice;
    p->SetActionVoicePlayer(&voice);
    EXPECT_FALSE(p->PlayActionVoice(0, 5)) << "nothing before the voices are set up";
    p->InitActionVoice();
    for (const Case& c : cases) {
        voice.played.clear();
        SetActVoiceFlag(c.bMuted);
        p->SetVoiceLock(c.bLock);
        p->PlayActionVoice(c.iKind, c.iPriority);
        if (c.iPlayedPriority < 0) {
            EXPECT_TRUE(voice.played.empty()) << c.iKind << " muted " << c.bMuted << " lock " << c.bLock;
        } else {
            ASSERT_EQ(voice.played.size(), 1u) << c.iKind;
            EXPECT_EQ(voice.played[0], std::make_pair(c.iKind, c.iPlayedPriority)) << c.iKind;
        }
    }
    // The mute flag is set outside the character and the voice player is a local object, so both
    // are undone here before the player goes out of scope.
    SetActVoiceFlag(false);
    p->SetVoiceLock(false);
    p->SetActionVoicePlayer(nullptr);
}

}  // namespace
}  // namespace partytest

namespace partytest {
namespace {

// A story playable whose attack file is the test's own: skill steps 0..4 in
// combo group 4, row 0, each starting attack entry 0.
class SkillStory : public CStoryPlayable {
public:
    void LoadSkillSteps()
    {
        AtkFileSpec spec;
        ComboRow row = {};
        for (size_t k = 0; k < 5; ++k) {
            row[k] = AtkComboStep{19, 0, 0, 0, 0};
        }
        spec.combo[4] = {row};
        spec.entries.resize(1);
        // The file's bytes are kept in a member because the view passed on does not own them; this
        // way they last as long as the character that uses them.
        m_bytes = BuildAttackFile(spec);
        ASSERT_TRUE(LoadAtkData(&m_atkData, &m_comboTable, ByteView(m_bytes.data(), m_bytes.size())));
        // The binding follows the load, as it works on the attack data and combo table just
        // filled.
        BindActionData();
    }
    std::vector<u8> m_bytes;
};

class SkillSlots : public StoryPlayable {
protected:
    // A level-1 form record of character 3 with these skill slots, applied.
    static void Apply(SkillStory* c, s32 nSlot0, s32 nSlot1, s32 nSlot2)
    {
        c->SetCharaName(GetCharaKey(kCharaA));
        FormRecord form{};
        form.iLevel = 1;
        // The three skill slots travel in the first three spare words of the form record, and
        // ApplySaveRecord turns them into what GetSkillId returns.
        form.aiSpare[0] = nSlot0;
        form.aiSpare[1] = nSlot1;
        form.aiSpare[2] = nSlot2;
        c->ApplySaveRecord(form);
    }
    void SetUp() override
    {
        StoryPlayable::SetUp();
        // Character 3's skills cost 30, 50, 80 and 100 SP.
        CharaParamDesc a = LevelTable(kCharaA);
        const s16 aiCost[SKILL_STEP_COUNT] = {30, 50, 80, 100};
        for (s32 k = 0; k < SKILL_STEP_COUNT; ++k) {
            a.aSteps[k] = SkillStep{1, aiCost[k]};
        }
        // This table takes the place of the one the base fixture set up, so it is loaded after the
        // base SetUp. Its bytes stay in a member for the length of the test.
        m_costs = WriteCharaParam({a});
        ASSERT_TRUE(LoadCharaParamTable(m_costs.data(), m_costs.size()));
    }
    std::vector<u8> m_costs;
};

TEST_F(SkillSlots, TheRecordsSlotsAreWhatTheSkillButtonsStartAtTheirCost)
{
    SkillStory c;
    c.LoadSkillSteps();
    // Slot 0 holds skill 1, slot 1 skill 0 and slot 2 nothing. The order is crossed on purpose, so
    // a request that used the slot number as the skill would start the wrong step.
    Apply(&c, 1, 0, -1);
    c.Spawn();
    c.Restart();  // as the party enters a member into the stage
    ASSERT_GT(c.GetHp(), 0.0f);
    ASSERT_GE(c.GetMaxSp(), 60.0f);
    EXPECT_EQ(c.GetSkillId(0), 1);
    EXPECT_EQ(c.GetSkillId(1), 0);
    EXPECT_EQ(c.GetSkillId(2), -1);

    // Requests 17, 18 and 19 stand for the three slots in order. The empty one is tried first with
    // enough SP for skill 0 or skill 1, so its refusal is not a matter of cost.
    c.SetSp(60.0f);
    EXPECT_FALSE(c.SelectActionByRequest(19, false)) << "the third slot is empty";
    EXPECT_FLOAT_EQ(c.GetSp(), 60.0f);
    ASSERT_TRUE(c.SelectActionByRequest(17, false)) << "skill 1 in the first slot";
    EXPECT_TRUE(c.IsAction(3, 4));
    ASSERT_NE(c.GetComboCursor(0), nullptr);
    EXPECT_EQ(c.GetComboCursor(0)->nGroup, 4);
    // The step in the combo group is the skill's number, 1, and not the slot's, 0. The cost
    // follows the skill too: 60 - 50 leaves 10.
    EXPECT_EQ(c.GetComboCursor(0)->nStep, 1);
    EXPECT_FLOAT_EQ(c.GetSp(), 10.0f) << "skill 1 costs 50";

    // The restart ends the skill still running, so the next refusal can only come from the SP. 29
    // is one short and nothing is taken; exactly 30 is enough and leaves 0.
    c.Restart();
    c.SetSp(29.0f);
    EXPECT_FALSE(c.SelectActionByRequest(18, false)) << "skill 0 costs 30";
    EXPECT_FLOAT_EQ(c.GetSp(), 29.0f);
    c.SetSp(30.0f);
    EXPECT_TRUE(c.SelectActionByRequest(18, false));
    EXPECT_FLOAT_EQ(c.GetSp(), 0.0f);
}

TEST_F(SkillSlots, ASlotNamingNoneOfTheFormsFiveSkillsIsEmpty)
{
    SkillStory c;
    // Skill numbers run from 0 to 4. 5 lies just past the end and -7 below the start, so both read
    // back as -1, the mark of an empty slot, while 4 is kept.
    Apply(&c, 5, 4, -7);
    EXPECT_EQ(c.GetSkillId(0), -1);
    EXPECT_EQ(c.GetSkillId(1), 4);
    EXPECT_EQ(c.GetSkillId(2), -1);
}

}  // namespace
}  // namespace partytest
