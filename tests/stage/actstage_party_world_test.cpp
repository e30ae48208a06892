// The game's own answers to the stage's questions about the party and its
// characters: the pending costume-break scene, the dying state, the leader
// change's hold and the partner's answers; the characters' stage links that
// the costume stages call; and what the event sequences do to the stage's
// characters.
#include <gtest/gtest.h>

#include <vector>

#include "actor/hitstop.h"
#include "chara/cbrainpad.h"
#include "chara/ccharacter.h"
#include "chara/cstoryplayable.h"
#include "chara/party.h"
#include "chara/party_state.h"
#include "data/chara_keys.h"
#include "data/equip_param.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "graphics/game_shader_constants.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"
#include "stage/actstage.h"
#include "stage/actstage_event_links.h"
#include "stage/actstage_links.h"
#include "stage/actstage_world.h"
#include "stage/actui_ctrl.h"
#include "stage/cseqplayer.h"
#include "stage_fixture.h"
#include "stage/actui_links.h"
#include "tools/equip_param_writer.h"

namespace {

// One or two members built by hand (no packs): form 0 on the field with
// 1000 hit points and a half-full gauge.
class StagePartyWorldTest : public StageMemTest {
protected:
    void SetUp() override
    {
        StageMemTest::SetUp();
        InitGameData(false);
        SetGameMode(GAME_MODE_STORY);
        InitParty();
        WireStageLinks();
    }
    void TearDown() override
    {
        UnwireStageLinks();
        for (s32 i = 0; i < 2; ++i) {
            ActUiCtrl::ClearPartyStatus(i);
        }
        ActUiCtrl::SetLeaderIndex(0);
        for (s32 i = 0; i < 4; ++i) {
            CStoryPlayable* p = GetStoryPlayable(i);
            p->ClearStateBit(2);
            p->ClearStateBit(3);
            p->SetNoHitTime(0.0f);
            p->SetHideTime(0.0f);
            p->ClearFade();
        }
        ReleaseParty();
        SetGameMode(GAME_MODE_STORY);
        StageMemTest::TearDown();
    }

    static void MakeParty(s32 nMembers)
    {
        PartyModule& m = Party();
        for (s32 i = 0; i < nMembers; ++i) {
            CPartySlot* s = GetPartyMemberSlot(i);
            for (s32 f = 0; f < 2; ++f) {
                CStoryPlayable* p = GetStoryPlayable(i * 2 + f);
                p->SetCharaName(GetCharaKey(i * 3 + 10 * f));
                p->SetMaxHpRaw(1000.0f);
                p->SetHp(1000.0f);
                p->SetGauge(50.0f);
                p->SetNoHitTime(0.0f);
                s->m_apForm[f] = p;
            }
            s->m_pCurrent = s->m_apForm[0];
            s->m_nForm = 0;
        }
        if (nMembers == 2) {
            GetPartyMemberSlot(0)->m_pPartner = GetPartyMemberSlot(1);
            GetPartyMemberSlot(1)->m_pPartner = GetPartyMemberSlot(0);
        }
        m.nMembers = nMembers;
        m.pLeader = GetPartyMemberSlot(0);
        m.pPartner = nMembers == 2 ? GetPartyMemberSlot(1) : nullptr;
    }
    static CStoryPlayable* Leader() { return GetStoryPlayable(0); }
    static CStoryPlayable* Partner() { return GetStoryPlayable(2); }
    // The stage hands its characters over as CCharacter pointers.
    static const CCharacter* AsChara(CStoryPlayable* p) { return p; }
};

// A sequence actor that needs no data and counts its post steps.
class PostStepChara : public CCharacter {
public:
    PostStepChara()
    {
        Reset();
        SetKind(CAST_KIND_PARTY);
    }
    ~PostStepChara() override { Release(); }
    void SpareHook() override { ++nPostSteps; }
    // Each standing action, noted with whether the sequence drove the
    // character already.
    void SetStand() override { stands.push_back(IsEventDriven()); }
    s32 nPostSteps = 0;
    std::vector<bool> stands;
};

}  // namespace

TEST_F(StagePartyWorldTest, BreakSceneAnswersTheBreakBitOfAStageCharacterOnly)
{
    MakeParty(1);
    CActStageWorld& w = GetGameStageWorld();
    const struct {
        s32 iBit;  // -1: none set
        s32 iScene;
    } kCases[] = {{-1, -1}, {0, 0}, {1, 1}};
    for (const auto& c : kCases) {
        Leader()->ClearStateBit(2);
        Leader()->ClearStateBit(3);
        if (c.iBit >= 0) {
            Leader()->SetBreakBit(c.iBit);
        }
        EXPECT_EQ(w.Ask(STAGE_ASK_BREAK_SCENE, 0, AsChara(Leader())), c.iScene) << "bit " << c.iBit;
    }
    // Member 1's playable is in no slot of a party of one: not a stage character.
    Partner()->SetBreakBit(0);
    EXPECT_EQ(w.Ask(STAGE_ASK_BREAK_SCENE, 0, AsChara(Partner())), -1);
    EXPECT_EQ(w.Ask(STAGE_ASK_BREAK_SCENE, 0, nullptr), -1);
}

TEST_F(StagePartyWorldTest, TakingTheBreakSceneClearsItAndGuardsTheCharacter)
{
    MakeParty(1);
    CActStageWorld& w = GetGameStageWorld();
    Leader()->SetBreakBit(1);
    ASSERT_FALSE(Leader()->IsInvincible(0));
    w.Do(STAGE_DO_BREAK_SCENE_TAKEN, 0, 0, 0.0f, AsChara(Leader()));
    EXPECT_EQ(w.Ask(STAGE_ASK_BREAK_SCENE, 0, AsChara(Leader())), -1) << "the scene is no longer pending";
    EXPECT_TRUE(Leader()->IsInvincible(0)) << "no hits while the scene plays";
    // The scene lasts a few hundred frames; the guard must not outlast it,
    // or an opponent's blows go on missing a player who stands still.
    w.Do(STAGE_DO_BREAK_SCENE_OVER, 0, 0, 0.0f, AsChara(Leader()));
    EXPECT_FALSE(Leader()->IsInvincible(0)) << "hits land again once the scene is over";
    w.Do(STAGE_DO_BREAK_SCENE_OVER, 0, 0, 0.0f, nullptr);
}

TEST_F(StagePartyWorldTest, DyingAnswersForADeadStageCharacter)
{
    MakeParty(1);
    CActStageWorld& w = GetGameStageWorld();
    EXPECT_EQ(w.Ask(STAGE_ASK_CHARA_DYING, 0, AsChara(Leader())), 0);
    Leader()->SetHp(0.0f);
    EXPECT_EQ(w.Ask(STAGE_ASK_CHARA_DYING, 0, AsChara(Leader())), 1);
    // A character outside the stage's slots is nobody's business.
    GetStoryPlayable(3)->SetHp(0.0f);
    EXPECT_EQ(w.Ask(STAGE_ASK_CHARA_DYING, 0, AsChara(GetStoryPlayable(3))), 0);
    EXPECT_EQ(w.Ask(STAGE_ASK_CHARA_DYING, 0, nullptr), 0);
}

TEST_F(StagePartyWorldTest, LeaderChangeHoldsTheLeaderAndAnAssistedTakeOverGuardsTheNewOne)
{
    MakeParty(2);
    CActStageWorld& w = GetGameStageWorld();
    w.Do(STAGE_DO_LEADER_CHANGE_START);
    EXPECT_TRUE(Leader()->IsInvincible(0));
    EXPECT_FALSE(Partner()->IsInvincible(0));

    Leader()->SetNoHitTime(0.0f);
    w.Do(STAGE_DO_LEADER_FADE_IN, 0, 0, 15.0f);
    EXPECT_FALSE(Leader()->IsInvincible(0)) << "an unassisted take-over keeps no guard";
    w.Do(STAGE_DO_LEADER_FADE_IN, 1, 0, 15.0f);
    EXPECT_TRUE(Leader()->IsInvincible(0));
}

TEST_F(StagePartyWorldTest, PartnerAnswersFollowThePartnersStateAndForm)
{
    CActStageWorld& w = GetGameStageWorld();
    const struct {
        s32 nMembers;
        f32 fPartnerHp;
        f32 fPartnerGauge;
        s32 nPartnerForm;
        s32 iCanAnswer, iGaugeEmpty, iForm, iReady;
    } kCases[] = {
        {1, 1000.0f, 50.0f, 0, 0, 0, 0, 0},  // no partner at all
        {2, 1000.0f, 50.0f, 0, 1, 0, 0, 1},
        {2, 1000.0f, 0.0f, 0, 1, 1, 0, 1},
        {2, 1000.0f, 0.0f, 1, 1, 1, 1, 1},
        {2, 0.0f, 50.0f, 0, 0, 0, 0, 0},  // the partner is down
    };
    for (const auto& c : kCases) {
        InitParty();
        MakeParty(c.nMembers);
        if (c.nMembers == 2) {
            CPartySlot* s = GetPartyMemberSlot(1);
            s->m_nForm = c.nPartnerForm;
            s->m_pCurrent = s->m_apForm[c.nPartnerForm];
            s->m_pCurrent->SetHp(c.fPartnerHp);
            s->m_pCurrent->SetGauge(c.fPartnerGauge);
        }
        SCOPED_TRACE(testing::Message() << "members " << c.nMembers << " hp " << c.fPartnerHp << " gauge "
                                        << c.fPartnerGauge << " form " << c.nPartnerForm);
        EXPECT_EQ(w.Ask(STAGE_ASK_PARTNER_CAN_ANSWER), c.iCanAnswer);
        EXPECT_EQ(w.Ask(STAGE_ASK_PARTNER_GAUGE_EMPTY), c.iGaugeEmpty);
        EXPECT_EQ(w.Ask(STAGE_ASK_PARTNER_FORM), c.iForm);
        EXPECT_EQ(w.Ask(STAGE_ASK_PARTNER_READY), c.iReady);
    }
}

TEST_F(StagePartyWorldTest, CostumeBreaksCountInStoryRecordsAndRaiseThePartysStageByte)
{
    CStageCharaLinks& links = *GetStageCharaLinks();
    const struct {
        s32 iMode;
        s32 nAdded;
    } kCases[] = {{GAME_MODE_STORY, 1}, {GAME_MODE_VS, 0}, {GAME_MODE_TOWER, 0}};
    for (const auto& c : kCases) {
        SetGameMode(c.iMode);
        const s32 nBefore = GetCharaData(4)->iPlayCounter;
        links.AddBreakCount(4);
        EXPECT_EQ(GetCharaData(4)->iPlayCounter, nBefore + c.nAdded) << "mode " << c.iMode;
    }
    SetGameMode(GAME_MODE_STORY);
    links.AddBreakCount(-1);  // no such character: nothing to count
    links.AddBreakCount(CHARA_COUNT);

    EXPECT_FALSE(IsPartyStageChanged());
    links.SetPartyStageFlag(nullptr);
    EXPECT_TRUE(IsPartyStageChanged());
    InitParty();
    EXPECT_FALSE(IsPartyStageChanged()) << "a new stage starts unchanged";
}

TEST_F(StagePartyWorldTest, StatusSetUpShowsEachMembersCurrentFormAndTheLeader)
{
    MakeParty(2);
    ActUiCtrl::ClearPartyStatus(0);
    ActUiCtrl::ClearPartyStatus(1);
    // Member 1 leads in its transformed form.
    CPartySlot* s = GetPartyMemberSlot(1);
    s->m_nForm = 1;
    s->m_pCurrent = s->m_apForm[1];
    s->m_pCurrent->SetHp(640.0f);
    Party().pLeader = s;
    Party().pPartner = GetPartyMemberSlot(0);
    Party().nLeaderIndex = 1;
    ActUiCtrl::SetLeaderIndex(0);
    Leader()->SetHp(900.0f);

    GetGameStageWorld().Do(STAGE_DO_PARTY_STATUS_INIT);
    const ActUiCtrl::PartyStatus a = ActUiCtrl::GetPartyStatus(0);
    const ActUiCtrl::PartyStatus b = ActUiCtrl::GetPartyStatus(1);
    EXPECT_EQ(a.iHp, 900);
    EXPECT_EQ(a.iHpMax, 1000);
    EXPECT_EQ(a.iTransGauge, 50);
    EXPECT_EQ(a.iTransGaugeMax, 100);
    EXPECT_EQ(a.bTransformed, 0);
    EXPECT_EQ(a.uNameKey, GetCharaKey(0));
    EXPECT_EQ(b.iHp, 640);
    EXPECT_EQ(b.bTransformed, 1);
    EXPECT_EQ(b.uNameKey, GetCharaKey(13));
    EXPECT_EQ(ActUiCtrl::GetLeaderIndex(), 1);
}

// The party the stage builds stands on the stage's field and its pad brain
// steers by the stage's camera manager, both asked of the party's link.
TEST_F(StagePartyWorldTest, ThePartyTheStageBuildsStandsOnItsFieldAndSteersByItsCameraManager)
{
    MakeParty(2);
    GetGameStageWorld().Do(STAGE_DO_PARTY_BUILD);
    const CCharaWorldField* pField = &GetActStage().m_cFieldCtrl;
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(GetStoryPlayable(i)->GetFieldCtrl(), pField) << i;
    }
    EXPECT_EQ(GetPadBrain()->GetCameraMgr(), &GetActStage().m_cCameraMgr);
}

TEST_F(StagePartyWorldTest, SequenceActorsPostStepRunsOnceForEachActorPresent)
{
    PostStepChara first;
    PostStepChara spawned;
    CSeqPlayer& seq = GetActStage().m_cSeqPlayer;
    seq.Clear();
    seq.SetActor(0, &first);
    seq.SetActor(2, &spawned);  // slot 1 stays empty
    GetGameStageWorld().Do(STAGE_DO_SEQ_ACTORS_POST);
    EXPECT_EQ(first.nPostSteps, 1);
    EXPECT_EQ(spawned.nPostSteps, 1);
    seq.Clear();
    GetGameStageWorld().Do(STAGE_DO_SEQ_ACTORS_POST);
    EXPECT_EQ(first.nPostSteps, 1) << "a cleared player has no actors";
}

TEST_F(StagePartyWorldTest, EventPoseResetsTheActionBeforeTheSequenceDrivesTheCharacter)
{
    PostStepChara actor;
    GetActStageEventLinks().EnterEventPose(&actor);
    EXPECT_TRUE(actor.IsEventDriven());
    EXPECT_EQ(actor.stands, (std::vector<bool>{false, true}))
        << "the action state reset before the character is driven, then the neutral pose";
}

// A sequence's enemy is spawned fresh, hidden for its first 10 time units;
// driven by the sequence its timers stand still, so the pose must end the
// hide or the enemy stays unseen through the scene.
TEST_F(StagePartyWorldTest, EventPoseShowsAFreshlyHiddenCharacter)
{
    PostStepChara actor;
    actor.SetHideTime(10.0f);
    ASSERT_FALSE(actor.IsDrawable());
    GetActStageEventLinks().EnterEventPose(&actor);
    EXPECT_TRUE(actor.IsDrawable());
}

TEST_F(StagePartyWorldTest, SequenceHidesAndShowsTheAttachedModelsOfStageCharactersOnly)
{
    MakeParty(1);
    CEventStageLinks& links = GetActStageEventLinks();
    ASSERT_TRUE(Leader()->GetDrawWeapons());
    links.SetAttachmentsShown(Leader(), false);
    EXPECT_FALSE(Leader()->GetDrawWeapons());
    links.SetAttachmentsShown(Leader(), true);
    EXPECT_TRUE(Leader()->GetDrawWeapons());
    // Member 1's playable is in no slot of a party of one.
    Partner()->SetDrawWeapons(true);
    links.SetAttachmentsShown(Partner(), false);
    EXPECT_TRUE(Partner()->GetDrawWeapons());
    links.SetAttachmentsShown(nullptr, false);
}

TEST_F(StagePartyWorldTest, SequenceAppliesTheStageCharactersPendingCostumeChange)
{
    MakeParty(1);
    StageTable t{};
    t.nStages = 3;
    for (CStoryPlayable* p : {Leader(), Partner()}) {
        p->SetStageTable(&t);
        p->SetMaxStageMeterRaw(100.0f);
        p->SetStageNow(2);
        ASSERT_EQ(p->GetPendingStage(), 2);
    }
    GetActStageEventLinks().ApplyCostumeChange(Leader());
    EXPECT_EQ(Leader()->GetPendingStage(), -1) << "applied";
    EXPECT_EQ(Leader()->GetStage(), 2);
    GetActStageEventLinks().ApplyCostumeChange(Partner());
    EXPECT_EQ(Partner()->GetPendingStage(), 2) << "not a stage character";
    for (CStoryPlayable* p : {Leader(), Partner()}) {
        p->SetStageTable(nullptr);
        p->SetMaxStageMeterRaw(0.0f);
    }
}

TEST_F(StagePartyWorldTest, AccessoryConditionAsksWhetherAMemberWearsAListedAccessory)
{
    const struct {
        const char* pszKey;
        s32 nMembers;
        s32 iDone;
    } kCases[] = {{"ACCE071", 1, 1}, {"ACCE070", 1, 0}, {"ACCE071", 0, 0}};
    for (const auto& c : kCases) {
        GetCharaData(2)->aForms[1].auAccessoryKey[2] = CalcNameHash(c.pszKey);
        SetPartyMember(0, 2, 0);
        SetPartyCount(c.nMembers);
        EXPECT_EQ(GetGameStageWorld().Ask(STAGE_ASK_ACCESSORY_DONE), c.iDone) << c.pszKey << " " << c.nMembers;
    }
    ClearParty();
}

TEST_F(StagePartyWorldTest, ArenaResetEmptiesOnlyThatArena)
{
    ArenaAllocator* pEnemy = GetArena(ARENA_ENEMY);
    ArenaAllocator* pScene = GetArena(ARENA_SCENE);
    ASSERT_NE(pEnemy, nullptr);
    ASSERT_NE(pScene, nullptr);
    void* pFirst = ArenaAlloc(ARENA_ENEMY, 4096, 16);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(ArenaAlloc(ARENA_ENEMY, 4096, 16), nullptr);
    void* pKept = ArenaAlloc(ARENA_SCENE, 4096, 16);
    ASSERT_NE(pKept, nullptr);
    const s32 iSceneLeft = pScene->GetRemaining();

    GetGameStageWorld().Do(STAGE_DO_RESET_ARENA, ARENA_ENEMY);
    EXPECT_EQ(pEnemy->GetRemaining(), pEnemy->GetSize());
    EXPECT_EQ(pEnemy->GetEntryCount(), 0u);
    EXPECT_EQ(ArenaAlloc(ARENA_ENEMY, 64, 16), pFirst) << "the range starts over";
    EXPECT_EQ(pScene->GetRemaining(), iSceneLeft);

    // Arenas without a range and indices outside the table change nothing.
    for (const s32 iArena : {-1, 9, ARENA_COUNT}) {
        GetGameStageWorld().Do(STAGE_DO_RESET_ARENA, iArena);
    }
    EXPECT_EQ(pScene->GetRemaining(), iSceneLeft);
    ArenaFree(ARENA_SCENE, pKept);
}

// The skill window shows, for each of the leader's three slots, what the
// skill in it charges when its button starts it: not the cost of the skill
// numbered like the slot.
TEST_F(StagePartyWorldTest, SkillWindowCostsAreThoseOfTheSkillsInTheLeadersSlots)
{
    CharaParamDesc costs;
    costs.key.uCharaKey = GetCharaKey(0);
    const s16 aiCost[SKILL_STEP_COUNT] = {1000, 2000, 3000, 2500};
    for (s32 k = 0; k < SKILL_STEP_COUNT; ++k) {
        costs.aSteps[k] = SkillStep{1, aiCost[k]};
    }
    const std::vector<u8> table = WriteCharaParam({costs});
    ASSERT_TRUE(LoadCharaParamTable(table.data(), table.size()));
    MakeParty(1);
    Leader()->SetSkillId(0, 3);
    Leader()->SetSkillId(1, -1);
    Leader()->SetSkillId(2, 1);
    ActUiCtrl::CActUiPeers peers;
    bool bTransformed = true;
    s32 aiShown[3] = {-1, -1, -1};
    ASSERT_TRUE(peers.GetLeaderSkills(&bTransformed, aiShown));
    EXPECT_FALSE(bTransformed);
    EXPECT_EQ(aiShown[0], 2500);
    EXPECT_EQ(aiShown[1], 0) << "an empty slot costs nothing";
    EXPECT_EQ(aiShown[2], 2000);
    for (s32 i = 0; i < 3; ++i) {
        Leader()->SetSkillId(i, -1);
    }
    ClearEquipTables();
}

namespace {

// The game's world for the commands a leader change gives the characters,
// the party and the hit stop; the music, voices, field and display are left
// out (none of them is built here).
class ChangeWorld final : public CActStageWorld {
public:
    void Do(StageDo eOp, s32 a, s32 b, f32 f, const void* p) override
    {
        switch (eOp) {
        case STAGE_DO_LEADER_CHANGE_START:
        case STAGE_DO_START_HIT_STOP:
        case STAGE_DO_END_HIT_STOP:
        case STAGE_DO_LEADER_CHANGE_MOTION:
        case STAGE_DO_LEADER_FADE_OUT:
        case STAGE_DO_LEADER_FADE_IN:
        case STAGE_DO_PARTY_SWAP:
        case STAGE_DO_PARTY_FRAME:
        case STAGE_DO_HIT_STEPS:
            GetGameStageWorld().Do(eOp, a, b, f, p);
            break;
        default:
            break;
        }
    }
    s32 Ask(StageAsk eOp, s32 a, const void* p) override
    {
        return eOp == STAGE_ASK_PARTNER_READY ? GetGameStageWorld().Ask(eOp, a, p) : 0;
    }
};

}  // namespace

// Each swap of a party of two, played through the change mode with nobody
// touching the pad: the leader that leaves fades away and is hidden; the
// one that comes in is drawn, whole, by the end of its fade-in (15). The swap back brings in the first leader,
// who was hidden for the change it left in and has rested since.
TEST_F(StagePartyWorldTest, EverySwapBringsTheNewLeaderInWholeWhileItStandsStill)
{
    MakeParty(2);
    SetPadBrainMode(PAD_BRAIN_CONTROL);
    ChangeWorld world;
    SetActStageWorld(&world);
    ClearHitStop();
    CActStage& s = GetActStage();
    const s32 nModeBefore = s.m_nMode;
    CStoryPlayable* const aOrder[] = {Partner(), Leader(), Partner()};
    for (CStoryPlayable* pNew : aOrder) {
        SCOPED_TRACE(pNew == Leader() ? "swap back" : "swap");
        SetStageMode(STAGE_MODE_CHANGE, nullptr, 1);
        ASSERT_EQ(s.m_iChangeKind, 1);
        // The frame as the stage runs it: the mode's update (with the world
        // update), then the leader's calculation on the cast list.
        auto frame = [&] {
            GetStageModeRow(STAGE_MODE_CHANGE).pfnUpdate();
            GetLeaderForm()->Calc();
        };
        // The leader that leaves fades away steadily while it is drawn.
        CStoryPlayable* const pOld = GetLeaderForm();
        f32 fGone = 0.0f;
        for (s32 i = 0; i < 1000 && GetLeaderForm() != pNew; ++i) {
            frame();
            if (pOld->IsDrawable()) {
                const f32 fNow = pOld->IsFading() ? pOld->Core().bodyFade.fValue : 0.0f;
                EXPECT_GE(fNow, fGone) << "the leaving leader comes back into view";
                fGone = fNow;
            }
        }
        ASSERT_EQ(GetLeaderForm(), pNew) << "the swap took place";
        EXPECT_FLOAT_EQ(fGone, 1.0f) << "gone before it is hidden";
        EXPECT_FALSE(pOld->IsDrawable());
        // Through the rest of the change and on in play, standing still.
        f32 fSince = 0.0f;
        for (s32 i = 0; i < 1000 && fSince < 15.0f; ++i) {
            if (s.m_nMode == STAGE_MODE_CHANGE) {
                frame();
            } else {
                PartyFrame();
                GetLeaderForm()->Calc();
            }
            fSince += GetScaledFrameStep();
        }
        ASSERT_GE(fSince, 15.0f);
        EXPECT_EQ(s.m_nMode, STAGE_MODE_PLAY) << "the change is over";
        for (s32 i = 0; i < 3; ++i) {
            PartyFrame();
            pNew->Calc();
        }
        EXPECT_TRUE(pNew->IsDrawable());
        EXPECT_TRUE(pNew->IsShown());
        EXPECT_FALSE(pNew->IsSeeThroughDrawing()) << "whole: drawn with the solid bodies";
        ASSERT_TRUE(pNew->SetFadeDrawParams() == pNew->IsFading());
        EXPECT_FLOAT_EQ(GetGameShaderConstants().vAimColorRate.x, 0.0f) << "nothing of the body faded away";
        pNew->ResetFadeDrawParams();
    }
    ClearHitStop();
    SetActStageWorld(nullptr);
    SetStageMode(nModeBefore);
}
