// The party module: gauge gain, the partner's revival, the party counter
// and its achievements, swaps and their refusal, character numbers, and the
// clear totals and level write-back.
#include "actor/atk_common.h"
#include "actor/ccastctrl.h"
#include "chara/party_fixture.h"
#include "data/chara_resource.h"
#include "data/game_data.h"
#include "graphics/ccamera.h"
#include "system/fixed_arena.h"

namespace partytest {
namespace {

using Party_ = PartyTest;

// Members A and B, both in their first outfit, loaded and built from their
// records (no packs).
void BuildPartyOfAAndB()
{
    SetPartyCount(2);
    SetPartyMember(0, kCharaA, 0);
    SetPartyMember(1, kCharaB, 0);
    LoadParty();
    BuildParty();
    ClearCharaResources();
}

TEST_F(Party_, GaugeGainFillsThePartnerToHundredFirstThenTheLeader)
{
    MakeParty(2);
    CStoryPlayable* pLeader = GetLeaderForm();
    CStoryPlayable* pPartner = GetPartnerPlayable();
    pPartner->SetGauge(90.0f);
    for (s32 i = 0; i < 20; ++i) {
        AddPartyGauge();  // 20 x 0.55 = 11
    }
    PartyFrame();
    EXPECT_FLOAT_EQ(pPartner->GetPercentGauge(), 100.0f);
    EXPECT_NEAR(pLeader->GetPercentGauge(), 1.0f, 1e-4f);
    // The accumulator was cleared with the frame.
    PartyFrame();
    EXPECT_NEAR(pLeader->GetPercentGauge(), 1.0f, 1e-4f);

    // AddGaugeOverflow itself: room, overflow, and a locked gauge.
    CPartySlot* pSlot = GetLeaderSlot();
    pLeader->SetGauge(95.0f);
    EXPECT_FLOAT_EQ(pSlot->AddGaugeOverflow(3.0f), 0.0f);
    EXPECT_FLOAT_EQ(pSlot->AddGaugeOverflow(7.0f), 5.0f);
    EXPECT_FLOAT_EQ(pLeader->GetPercentGauge(), 100.0f);
    pLeader->SetGauge(0.0f);
    pLeader->SetAbility(10, 1);
    EXPECT_FLOAT_EQ(pSlot->AddGaugeOverflow(7.0f), 7.0f) << "a locked gauge takes nothing";
    EXPECT_FLOAT_EQ(pLeader->GetPercentGauge(), 0.0f);
}

TEST_F(Party_, PartyOfOneNeverSwapsNorChargesAPartner)
{
    MakeParty(1);
    CStoryPlayable* pLeader = GetLeaderForm();
    const f32 fOther = GetStoryPlayable(2)->GetPercentGauge();
    AddPartyGauge();
    PartyFrame();
    EXPECT_NEAR(pLeader->GetPercentGauge(), 0.55f, 1e-5f) << "all of it to the leader";
    EXPECT_EQ(GetPartnerPlayable(), nullptr);
    EXPECT_EQ(GetStoryPlayable(2)->GetPercentGauge(), fOther) << "no one else is charged";
    EXPECT_FALSE(SwapLeader());
    EXPECT_TRUE(IsPartnerDown());
    EXPECT_FALSE(HasPartnerInField());
    // A swap request is refused and cleared.
    ASSERT_TRUE(pLeader->RequestSwap());
    EXPECT_EQ(GetPartyChangeRequest(), -1);
    EXPECT_EQ(pLeader->GetFormRequest(), -1) << "the request was cleared";
    EXPECT_EQ(GetLeaderForm(), pLeader);
}

TEST_F(Party_, SwapExchangesLeaderAndPartnerUnlessThePartnerIsDown)
{
    MakeParty(2);
    CStoryPlayable* pA = GetLeaderForm();
    CStoryPlayable* pB = GetPartnerPlayable();
    pA->SetPos(Vector4(10.0f, 0.0f, 20.0f, 1.0f));
    // Down partner: refused, the request cleared.
    pB->SetHp(0.0f);
    ASSERT_TRUE(pA->RequestSwap());
    EXPECT_EQ(GetPartyChangeRequest(), -1);
    EXPECT_EQ(pA->GetFormRequest(), -1);
    EXPECT_FALSE(SwapLeader());
    // Alive partner: the swap goes through.
    pB->SetHp(500.0f);
    ASSERT_TRUE(pA->RequestSwap());
    EXPECT_EQ(GetPartyChangeRequest(), 1);
    ASSERT_TRUE(SwapLeader());
    EXPECT_EQ(GetLeaderForm(), pB);
    EXPECT_EQ(GetPartnerPlayable(), pA);
    EXPECT_EQ(GetPartyLeaderIndex(), 1);
    EXPECT_FLOAT_EQ(pB->GetPosition()->x, 10.0f) << "the new leader takes the old one's place";
    EXPECT_EQ(pB->Core().pBrain, GetPadBrain());
    ASSERT_FALSE(m_stage.players.empty());
    EXPECT_EQ(m_stage.players.back(), pB);
    EXPECT_EQ(Party().nCooldown, 20);
}

// A leader form whose action the test sets.
class ActingForm : public CStoryPlayable {
public:
    void Put(s32 iCat, s32 iNo)
    {
        m_core.nActionCat = iCat;
        m_core.nActionNo = iNo;
    }
};

TEST_F(Party_, AChangeAskedDuringAJointAttackWaitsForItsEnd)
{
    MakeParty(2);
    ActingForm leader;
    leader.SetMaxHpRaw(1000.0f);
    leader.SetHp(1000.0f);
    GetPartyMemberSlot(0)->m_pCurrent = &leader;
    // A transformed leader's gauge ran out in the middle of the attack: the
    // change back is asked for, and waits; so does a swap.
    for (s32 iRequest : {0, 1}) {
        SCOPED_TRACE(iRequest);
        leader.Put(8, 2);
        leader.SetRequestFlag(iRequest);
        EXPECT_EQ(GetPartyChangeRequest(), -1);
        EXPECT_EQ(leader.GetFormRequest(), iRequest) << "the request is kept";
        // The attack over, the change is taken.
        leader.Put(0, 0);
        EXPECT_EQ(GetPartyChangeRequest(), iRequest);
        leader.ClearFormRequests();
    }
    GetPartyMemberSlot(0)->m_pCurrent = GetPartyMemberSlot(0)->m_apForm[0];
}

TEST_F(Party_, PartnerRevivesAfterSixtySecondsOffTheFieldOrTwentyWithFlagSix)
{
    struct Case {
        bool bFlag6;
        s32 nFrames;
    };
    for (const Case c : {Case{false, 3600}, Case{true, 1200}}) {
        InitParty();
        MakeParty(2);
        CStoryPlayable* pPartner = GetPartnerPlayable();
        if (c.bFlag6) {
            pPartner->SetCharaFlag(6);
        }
        pPartner->SetHp(0.0f);
        m_stage.nPartnerMessages = 0;
        for (s32 i = 0; i < c.nFrames - 1; ++i) {
            PartyFrame();
        }
        EXPECT_TRUE(pPartner->IsDown()) << c.nFrames;
        PartyFrame();
        EXPECT_FALSE(pPartner->IsDown()) << c.nFrames;
        EXPECT_FLOAT_EQ(pPartner->GetHp(), pPartner->GetMaxHp());
        EXPECT_EQ(m_stage.nPartnerMessages, 1);
        EXPECT_FLOAT_EQ(GetPartyMemberSlot(1)->m_fReviveTimer, 0.0f);
    }
    // On the field (driven by an event) the timer does not run.
    InitParty();
    MakeParty(2);
    CStoryPlayable* pPartner = GetPartnerPlayable();
    pPartner->SetHp(0.0f);
    pPartner->SetEventDriven(true);
    for (s32 i = 0; i < 10; ++i) {
        PartyFrame();
    }
    EXPECT_FLOAT_EQ(GetPartyMemberSlot(1)->m_fReviveTimer, 0.0f);
    pPartner->SetEventDriven(false);
    PartyFrame();
    EXPECT_FLOAT_EQ(GetPartyMemberSlot(1)->m_fReviveTimer, 1.0f);
}

TEST_F(Party_, RestingPartnerRegainsAHundredthOfItsHitPointsEveryThirtyFrames)
{
    MakeParty(2);
    CStoryPlayable* pPartner = GetPartnerPlayable();
    pPartner->SetHp(500.0f);
    for (s32 i = 0; i < 30; ++i) {
        PartyFrame();
    }
    EXPECT_NEAR(pPartner->GetHp(), 510.0f, 1e-2f);
}

TEST_F(Party_, CounterAndComboAchievementsFireOnTheCrossingFrame)
{
    MakeParty(2);
    GetStoryPlayable(1)->AddDefeats(500);
    GetStoryPlayable(2)->AddDefeats(498);
    PartyStatsFrame();
    EXPECT_EQ(m_stage.nCounter, 998);
    EXPECT_FALSE(Unlocked(28));
    CountPartyDefeat();
    PartyFrame();  // the defeat goes to the leader's current form
    EXPECT_EQ(GetStoryPlayable(0)->GetDefeats(), 1);
    PartyStatsFrame();
    EXPECT_EQ(m_stage.nCounter, 999);
    EXPECT_TRUE(Unlocked(28));

    StoryChainStatus chain;
    chain.nHits = 998;
    chain.fDamage = 9999998.0f;
    GetLeaderForm()->SetStatus(chain);
    PartyStatsFrame();
    EXPECT_FALSE(Unlocked(27));
    EXPECT_FALSE(Unlocked(26));
    chain.nHits = 999;
    chain.fDamage = 9999999.0f;
    GetLeaderForm()->SetStatus(chain);
    PartyStatsFrame();
    EXPECT_TRUE(Unlocked(27));
    EXPECT_TRUE(Unlocked(26));
}

TEST_F(Party_, DefeatTallyStopsAt9999)
{
    MakeParty(1);
    GetLeaderForm()->AddDefeats(9998);
    for (s32 i = 0; i < 3; ++i) {
        CountPartyDefeat();
    }
    PartyFrame();
    EXPECT_EQ(GetLeaderForm()->GetDefeats(), 9999);
}

TEST_F(Party_, CharacterNumbersOfLeaderAndPartner)
{
    MakeParty(2);
    EXPECT_EQ(GetLeaderCharaNo(false), kCharaA);
    EXPECT_EQ(GetPartnerCharaNo(), kCharaB);
    // Both transformed: the leader's number takes +10, the pair character's not.
    TransformLeader();
    GetPartyMemberSlot(1)->ChangeForm();
    EXPECT_EQ(GetPartyMemberSlot(0)->m_nForm, 1);
    EXPECT_EQ(GetLeaderCharaNo(false), kCharaA + 10);
    EXPECT_EQ(GetLeaderCharaNo(true), kCharaA + 10) << "numbers 0..7 keep +10";
    EXPECT_EQ(GetPartnerCharaNo(), kCharaB) << "8 and 9 without +10";
    // The transformed form came in with full hit points and the gauge.
    EXPECT_FLOAT_EQ(GetLeaderForm()->GetHp(), GetLeaderForm()->GetMaxHp());
}

// A form change while the leader falls (here off a ledge, 1900 below where
// it last stood): the new form falls on from there, and a fall out of the
// world brings it back to where the pair last stood, not to the spot in the
// air where it came in.
TEST_F(Party_, FormTakenOverInTheAirFallsOnAndReturnsToTheLastGround)
{
    MakeParty(1);
    CStoryPlayable* pOld = GetLeaderForm();
    pOld->SetPos(Vector4(100.0f, 100.0f, 50.0f, 1.0f));
    pOld->SetActionModeValue(1);
    pOld->FallRecovery();  // standing: this is its last ground
    pOld->SetPos(Vector4(130.0f, -1800.0f, 50.0f, 1.0f));
    pOld->SetActionModeValue(2);
    pOld->FallRecovery();
    GetPartyMemberSlot(0)->ChangeForm();
    CStoryPlayable* pNew = GetLeaderForm();
    ASSERT_NE(pNew, pOld);
    EXPECT_FLOAT_EQ(pNew->GetPosition()->y, -1800.0f);
    EXPECT_EQ(pNew->Core().nActionMode, 2) << "it comes in falling";
    pNew->FallRecovery();  // the frame's own step at the spot it came in
    pNew->SetPos(Vector4(130.0f, -5200.0f, 50.0f, 1.0f));
    pNew->FallRecovery();
    EXPECT_FLOAT_EQ(pNew->GetPosition()->x, 100.0f);
    EXPECT_FLOAT_EQ(pNew->GetPosition()->y, 400.0f) << "300 above the last ground";
    EXPECT_FLOAT_EQ(pNew->GetPosition()->z, 50.0f);
}

TEST_F(Party_, ClearTotalsAndLevelWriteBackLandInTheRecords)
{
    InitGameData(false);
    SetFlag("SET_ACCE009", -1);
    SetPartyMember(0, kCharaA, 0);
    SetPartyMember(1, kCharaB, 0);
    MakeParty(2);
    GetStoryPlayable(0)->AddDefeats(5);
    GetStoryPlayable(3)->AddDefeats(7);
    WritePartyClearTotals();
    EXPECT_EQ(GetStageDefeated(), 12);
    EXPECT_EQ(GetStageBestCombo(), 0);

    CStoryPlayable* p = GetStoryPlayable(0);
    p->Spawn();  // enters the stage: the next level needs 100
    EXPECT_EQ(p->GetNextExp(), 100);
    AddMemberExperience(0, 150);
    EXPECT_EQ(p->GetLevel(), 2);
    WriteBackPartyLevels();
    const CharaRecord* pRec = GetCharaData(kCharaA);
    ASSERT_NE(pRec, nullptr);
    EXPECT_EQ(pRec->aForms[0].iLevel, 2);
    EXPECT_EQ(pRec->aForms[0].iExp, 50);
    // With the experience lock on nothing is written back.
    SetFlag("SET_ACCE009", 0);
    p->SetLevel(9);
    WriteBackPartyLevels();
    EXPECT_EQ(GetCharaData(kCharaA)->aForms[0].iLevel, 2);
}

TEST_F(Party_, ContinuePlacesTheMembersBesideThePointWithOneHitPoint)
{
    MakeParty(2);
    const Vector4 pos(1000.0f, 50.0f, -200.0f, 1.0f);
    const Vector4 rot(0.0f, 1.5707964f, 0.0f, 0.0f);
    PlacePartyAtContinue(pos, rot);
    const Vector4& a = *GetLeaderForm()->GetPosition();
    const Vector4& b = *GetPartnerPlayable()->GetPosition();
    // (+-100, 0, 0) turned a quarter about y.
    EXPECT_NEAR(a.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(a.z, -300.0f, 1e-3f);
    EXPECT_NEAR(b.z, -100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(a.y, 50.0f);
    EXPECT_FLOAT_EQ(GetLeaderForm()->GetHp(), 1.0f);
    EXPECT_FLOAT_EQ(GetPartnerPlayable()->GetHp(), 1.0f);
    // Alone, the leader stands on the point.
    InitParty();
    MakeParty(1);
    PlacePartyAtContinue(pos, rot);
    EXPECT_NEAR(GetLeaderForm()->GetPosition()->z, -200.0f, 1e-3f);
}

// What the draw pass draws is this frame's cast list: the partner standing
// at the continue point has to be on it once, like the leader, and off the
// field (before the continue, and once the party is placed again) it is not.
TEST_F(Party_, PartnerAtTheContinuePointIsOnTheFramesCastListUntilPlacedAgain)
{
    ASSERT_TRUE(SetupArenas());
    CCastCtrl* pList = GetCastCtrl(0);
    pList->InitWithAttackList(128, 128);
    auto countOn = [&](const CCast* p) {
        s32 n = 0;
        for (s32 i = 0; i < pList->GetCapacity(); ++i) {
            n += pList->Get(i) == p ? 1 : 0;
        }
        return n;
    };
    auto frame = [&] {
        pList->Clear();
        PartyFrame();
    };
    MakeParty(2);
    CStoryPlayable* pLeader = GetLeaderForm();
    CStoryPlayable* pPartner = GetPartnerPlayable();
    frame();
    EXPECT_EQ(countOn(pLeader), 1);
    EXPECT_EQ(countOn(pPartner), 0) << "off the field";
    PlacePartyAtContinue(Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4());
    for (s32 i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(countOn(pLeader), 1) << i;
        EXPECT_EQ(countOn(pPartner), 1) << i;
    }
    pPartner->SetEventDriven(true);  // it updates itself, which appends it
    frame();
    EXPECT_EQ(countOn(pPartner), 1) << "not twice";
    pPartner->SetEventDriven(false);
    PlaceParty(Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4());
    frame();
    EXPECT_EQ(countOn(pLeader), 1);
    EXPECT_EQ(countOn(pPartner), 0) << "placed for play it waits off the field again";
    pList->Release();
    ReleaseArenas();
}

// A chain of hits struck on one stage ends with it: placed on the next
// stage (the tower's next floor) or for a retry, no form of the party
// carries hits or damage of it, so a chain mission counts from nothing.
TEST_F(Party_, PlacingThePartyEndsTheLastStagesChain)
{
    MakeParty(2);
    StoryChainStatus chain;
    chain.nHits = 7;
    chain.fDamage = 695.0f;
    chain.fTimer = 30.0f;
    const auto strike = [&] {
        for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
            GetStoryPlayable(i)->SetStatus(chain);
        }
    };
    const auto expectNoChain = [](const char* pszWhen) {
        for (s32 i = 0; i < STORY_PLAYABLE_COUNT; ++i) {
            StoryChainStatus now;
            GetStoryPlayable(i)->GetStatus(&now);
            EXPECT_EQ(now.nHits, 0u) << "form " << i << " " << pszWhen;
            EXPECT_EQ(now.fDamage, 0.0f) << "form " << i << " " << pszWhen;
        }
    };
    strike();
    PlaceParty(Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4());
    expectNoChain("placed on the next stage");
    strike();
    ResetPartyForRetry(Vector4(), Vector4());
    expectNoChain("after a retry");
}

// The stage's totals go on across a continue: the defeats and the vanishes
// before it still count at the clear. A retry starts them again.
TEST_F(Party_, ContinueKeepsTheStageTalliesAndRetryClearsThem)
{
    MakeParty(2);
    GetLeaderForm()->AddDefeats(3);
    GetPartnerPlayable()->AddDefeats(2);
    GetLeaderForm()->Deactivate(true);  // left the scene
    const s32 nVanishes = GetLeaderForm()->GetVanishCount();
    ASSERT_EQ(nVanishes, 1);
    PlacePartyAtContinue(Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4());
    GetLeaderForm()->AddDefeats(1);
    WritePartyClearTotals();
    EXPECT_EQ(GetStageDefeated(), 6) << "3 + 2 before the continue, 1 after";
    EXPECT_EQ(GetStageVanishes(), 1);
    ResetPartyForRetry(Vector4(), Vector4());
    WritePartyClearTotals();
    EXPECT_EQ(GetStageDefeated(), 0);
    EXPECT_EQ(GetStageVanishes(), 0);
}

TEST_F(Party_, RetryBringsBothMembersBackInFormZeroWithFullHitPoints)
{
    MakeParty(2);
    TransformLeader();
    ASSERT_EQ(GetLeaderSlot()->m_nForm, 1);
    GetPartnerPlayable()->SetHp(0.0f);
    SetPadBrainMode(PAD_BRAIN_NO_INPUT);
    ResetPartyForRetry(Vector4(5.0f, 0.0f, 6.0f, 1.0f), Vector4());
    EXPECT_EQ(GetPartyMemberSlot(0)->m_nForm, 0);
    EXPECT_EQ(GetLeaderForm(), GetStoryPlayable(0));
    EXPECT_FLOAT_EQ(GetPartnerPlayable()->GetHp(), GetPartnerPlayable()->GetMaxHp());
    EXPECT_EQ(GetPadBrainMode(), PAD_BRAIN_CONTROL) << "the mode the build gave";
    EXPECT_FLOAT_EQ(GetLeaderForm()->GetPosition()->x, 5.0f);
    EXPECT_EQ(m_stage.players.back(), GetLeaderForm());
    EXPECT_TRUE(GetLeaderForm()->IsActive());
    EXPECT_FALSE(GetPartnerPlayable()->IsActive());
}

TEST_F(Party_, RetryAfterBothMembersFellAndLeftTheFieldStartsWithNobodyDown)
{
    MakeParty(2);
    for (CStoryPlayable* p : {GetLeaderForm(), GetPartnerPlayable()}) {
        p->SetHp(0.0f);
        p->Deactivate(true);  // the dying motion ended
    }
    ASSERT_TRUE(IsPartyDown());
    ResetPartyForRetry(Vector4(), Vector4());
    EXPECT_FALSE(IsLeaderDown());
    EXPECT_FALSE(IsPartnerDown());
    EXPECT_FALSE(IsPartyDown()) << "a retry that starts lost ends on its first pass";
    EXPECT_EQ(GetPartyChangeRequest(), -1) << "the leader is not swapped out as fallen";
    EXPECT_TRUE(GetLeaderForm()->IsActive());
}

TEST_F(Party_, RetryAfterASwapGivesTheLeadBackToMemberZero)
{
    MakeParty(2);
    ASSERT_TRUE(SwapLeader());
    ASSERT_EQ(GetLeaderForm(), GetStoryPlayable(2));
    ResetPartyForRetry(Vector4(), Vector4());
    EXPECT_EQ(GetLeaderForm(), GetStoryPlayable(0));
    EXPECT_EQ(GetPartyLeaderIndex(), 0);
    EXPECT_TRUE(GetStoryPlayable(0)->IsActive());
    EXPECT_EQ(GetStoryPlayable(0)->Core().pBrain, GetPadBrain());
    EXPECT_EQ(GetStoryPlayable(2)->Core().pBrain, nullptr) << "the partner does not think with the pad";
}

TEST_F(Party_, LoadAndBuildFormTheSlotsFromThePartyRecords)
{
    InitGameData(false);
    SetFlag("SET_ACCE009", -1);
    for (s32 i = 0; i < 6; ++i) {
        AddPairValue(kCharaA, kCharaB);  // pair rank 3
    }
    // A's pair attack and B's human-form special are open.
    GetCharaData(kCharaA)->uPairAttack = 1;
    GetCharaData(kCharaB)->uHumanSpecial = 1;
    SetPartyCount(2);
    SetPartyMember(0, kCharaA, 0);
    SetPartyMember(1, kCharaB, 1);  // member 1 in its second outfit
    SetCheatSwitch(4, true);
    LoadParty();
    BuildParty();
    SetCheatSwitch(4, false);
    ClearCharaResources();
    EXPECT_EQ(GetPartyMemberCount(), 2);
    EXPECT_EQ(GetLeaderSlot(), GetPartyMemberSlot(0));
    EXPECT_EQ(GetLeaderForm(), GetStoryPlayable(0));
    EXPECT_EQ(GetLeaderForm()->GetCharaName(), GetCharaKey(kCharaA));
    EXPECT_EQ(GetLeaderForm()->Core().pBrain, GetPadBrain());
    // Member 1's outfit flag puts its transformed form on the field.
    CPartySlot* s1 = GetPartyMemberSlot(1);
    EXPECT_EQ(s1->m_nForm, 1);
    EXPECT_EQ(GetPartnerPlayable(), GetStoryPlayable(3));
    EXPECT_TRUE(GetStoryPlayable(2)->TestCharaFlag(0));
    EXPECT_FALSE(GetStoryPlayable(0)->TestCharaFlag(0));
    EXPECT_EQ(s1->m_pPartner, GetPartyMemberSlot(0));
    EXPECT_EQ(GetPartnerPlayable()->Core().pBrain, nullptr) << "only the leader thinks with the pad";
    // The paired transformed form 18 links the form before it.
    EXPECT_TRUE(GetStoryPlayable(3)->IsPaired());
    EXPECT_EQ(GetStoryPlayable(3)->GetPairPartner(), GetStoryPlayable(2));
    // Pair rank and cheat flags on every form.
    ASSERT_EQ(GetPairRank(), 3);
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_TRUE(GetStoryPlayable(i)->TestCharaFlag(6)) << i;
        EXPECT_FALSE(GetStoryPlayable(i)->TestCharaFlag(7)) << i;
        EXPECT_TRUE(GetStoryPlayable(i)->TestCharaFlag(4)) << i;
        EXPECT_FLOAT_EQ(GetStoryPlayable(i)->GetPercentGauge(), 100.0f) << i;
        EXPECT_EQ(GetStoryPlayable(i)->GetCommonAttack(), GetCommonAtkData()) << "the common attack table, " << i;
    }
    EXPECT_EQ(GetPadBrainMode(), PAD_BRAIN_CONTROL);
    // The record's markers reach the forms: the human form's special and
    // the pair attack as the record has them, the second form's special
    // always, and the second form is the transformed one.
    struct Flags {
        bool bTransformed, b1, b2;
    };
    const Flags expected[4] = {{false, false, true}, {true, true, true}, {false, true, false}, {true, true, false}};
    for (s32 i = 0; i < 4; ++i) {
        CStoryPlayable* p = GetStoryPlayable(i);
        EXPECT_EQ(p->IsTransformed(), expected[i].bTransformed) << i;
        EXPECT_EQ(p->GetPartyFlag1(), expected[i].b1) << i;
        EXPECT_EQ(p->GetPartyFlag2(), expected[i].b2) << i;
    }
}

// Each form's three skill buttons start the skills of that form's slots in
// the character record.
TEST_F(Party_, BuiltFormsTakeTheSkillSlotsOfTheirFormsRecord)
{
    InitGameData(false);
    SetFlag("SET_ACCE009", -1);
    const s32 aaiSlots[4][3] = {{2, -1, 0}, {4, 3, -1}, {-1, -1, -1}, {1, 1, 2}};
    for (s32 m = 0; m < 2; ++m) {
        for (s32 f = 0; f < 2; ++f) {
            std::memcpy(GetCharaData(m == 0 ? kCharaA : kCharaB)->aForms[f].aiSpare, aaiSlots[m * 2 + f],
                        sizeof(aaiSlots[0]));
        }
    }
    BuildPartyOfAAndB();
    for (s32 i = 0; i < 4; ++i) {
        for (s32 k = 0; k < 3; ++k) {
            EXPECT_EQ(GetStoryPlayable(i)->GetSkillId(k), aaiSlots[i][k]) << "form " << i << " slot " << k;
        }
    }
}

TEST_F(Party_, BuildTakesTheStagesCameraManagerAndFieldFromItsLinkUntilReleased)
{
    InitGameData(false);
    CCharaWorldCamera camera;
    CCharaWorldField field;
    m_stage.pWorldCamera = &camera;
    m_stage.pWorldField = &field;
    BuildPartyOfAAndB();
    ASSERT_EQ(GetPartyMemberCount(), 2);
    // Every form stands on the stage's field (without packs a form loads no
    // model, so the camera manager reaches the party through the pad brain
    // and the placing here).
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(GetStoryPlayable(i)->GetFieldCtrl(), &field) << i;
    }
    EXPECT_EQ(GetPadBrain()->GetCameraMgr(), &camera);
    m_stage.players.clear();
    m_stage.playerCameras.clear();
    PlaceParty(Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4());
    ASSERT_EQ(m_stage.playerCameras.size(), 1u);
    EXPECT_EQ(m_stage.playerCameras[0], &camera);
    EXPECT_EQ(m_stage.players[0], GetLeaderForm());

    // Released, the party keeps nothing of the stage: the next one asks again.
    ReleaseParty();
    EXPECT_EQ(Party().pCameraMgr, nullptr);
    EXPECT_EQ(Party().pField, nullptr);
    InitParty();
}

// The build is where the members enter the stage: the fights' experience
// counts from there on, with no spawn of the forms in between.
TEST_F(Party_, BuiltMembersGainLevelsFromTheStagesExperience)
{
    InitGameData(false);
    SetFlag("SET_ACCE009", -1);
    GetCharaData(kCharaA)->aForms[0].iLevel = 3;  // the next level needs 300
    GetCharaData(kCharaA)->aForms[0].iExp = 250;
    GetCharaData(kCharaA)->aForms[1].iLevel = 2;  // the transformed form's
    SetPartyCount(1);
    SetPartyMember(0, kCharaA, 0);
    LoadParty();
    BuildParty();
    ClearCharaResources();
    CStoryPlayable* p = GetStoryPlayable(0);
    ASSERT_EQ(GetLeaderForm(), p);
    EXPECT_EQ(p->GetNextExp(), 300);
    EXPECT_EQ(GetStoryPlayable(1)->GetNextExp(), 200) << "the transformed form at level 2";
    // 250 + 400: level 4 (300 spent), then 350 of the 400 level 4 needs.
    AddMemberExperience(0, 400);
    EXPECT_EQ(p->GetLevel(), 4);
    EXPECT_EQ(p->GetNextExp(), 400);
    WriteBackPartyLevels();
    EXPECT_EQ(GetCharaData(kCharaA)->aForms[0].iLevel, 4);
    EXPECT_EQ(GetCharaData(kCharaA)->aForms[0].iExp, 350);
}

// Records the order of the two draw passes.
class DrawOrder : public CStoryPlayable {
public:
    bool Draw(const Matrix44&, const Matrix44&) override
    {
        pLog->push_back(nTag);
        return true;
    }
    bool DrawSecondPass(const Matrix44&, const Matrix44&) override
    {
        pLog->push_back(nTag + 10);
        return true;
    }
    std::vector<s32>* pLog = nullptr;
    s32 nTag = 0;
};

// A camera whose view has (0, 0, 1, 0) as its fourth row: depth key = z.
class DepthCamera : public CCamera {
public:
    void GetView(Matrix44* pOut) const override
    {
        pOut->InitIdentity();
        pOut->row[3] = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    }
};

TEST_F(Party_, SlotDrawsItsCharacterAndLinkedPartnerLargerDepthKeyFirst)
{
    std::vector<s32> log;
    DrawOrder a;
    DrawOrder b;
    a.pLog = b.pLog = &log;
    a.nTag = 1;
    b.nTag = 2;
    a.SetPos(Vector4(0.0f, 0.0f, 1.0f, 1.0f));
    b.SetPos(Vector4(0.0f, 0.0f, 5.0f, 1.0f));
    CPartySlot slot;
    slot.m_pCurrent = &a;
    DepthCamera camera;
    slot.DrawWithCamera(&camera);
    EXPECT_EQ(log, (std::vector<s32>{1, 11})) << "alone";
    log.clear();
    a.SetPartner(&b);
    slot.DrawWithCamera(&camera);
    EXPECT_EQ(log, (std::vector<s32>{2, 1, 12, 11}));
    log.clear();
    b.SetPos(Vector4(0.0f, 0.0f, -5.0f, 1.0f));
    slot.DrawWithCamera(&camera);
    EXPECT_EQ(log, (std::vector<s32>{1, 2, 11, 12}));
    a.SetPartner(nullptr);
}


TEST_F(Party_, DropAmountIsAddedToTheItemAndAnsweredToTheEnemy)
{
    MakeParty(1);
    const struct {
        s32 nLow, nHigh;
        bool bDouble;
        s32 nAmount;  // answered and added; 0: nothing added
    } kCases[] = {
        {500, 500, false, 5}, {300, 300, true, 6}, {99, 99, false, 0}, {0, 0, true, 0}, {-400, -400, false, 0},
    };
    for (const auto& c : kCases) {
        m_stage.items.clear();
        GetLeaderForm()->SetFactorBytes(c.bDouble, false);
        EXPECT_EQ(RollDropAmount(77, c.nLow, c.nHigh), c.nAmount) << c.nLow;
        if (c.nAmount > 0) {
            EXPECT_EQ(m_stage.items, (std::vector<std::pair<s32, s32>>{{77, c.nAmount}})) << c.nLow;
        } else {
            EXPECT_TRUE(m_stage.items.empty()) << c.nLow;
        }
    }
    GetLeaderForm()->SetFactorBytes(false, false);
    for (s32 i = 0; i < 50; ++i) {
        const s32 n = RollDropAmount(1, 100, 900);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 9);
    }
}

}  // namespace
}  // namespace partytest
