// Playable rules: clearing the state leaves the character playing, walking
// by itself, and handing the character to an event and taking it back.
#include "chara/playable/playable_fixture.h"

#include <utility>

#include "system/cvsync.h"

namespace playable {
namespace {

// Helpers for two kinds of character: Loaded gives one with a body instance, while a plain
// NewPlayable has none, which LeaveEventMode treats differently.
class Rules : public PlayableTest {
protected:
    TestPlayable* Loaded()
    {
        // The packs have to be written before LoadOne can read them.
        WritePacks(false);
        TestPlayable* p = LoadOne();
        p->CalcWorldMatrix();
        // The qualified name calls CCast's own version directly, past any override further down.
        p->CCast::CalcNodes();
        return p;
    }
    // Fills the slots with handles from 1000 up and the slot number as position. Odd slots also
    // get a keep pointer and even ones none, so freeing is tested on both kinds. The target is
    // static so that its address stays valid after this function returns.
    static void FillSlots(TestPlayable* p)
    {
        static int keep;
        for (s32 i = 0; i < PLAYABLE_SOUND_SLOTS; ++i) {
            p->SetSoundSlot(i, 1000 + i, (i % 2) != 0 ? &keep : nullptr, static_cast<f32>(i));
        }
    }
    // A negative handle marks a free slot.
    static s32 UsedSlots(const TestPlayable* p)
    {
        s32 n = 0;
        for (s32 i = 0; i < PLAYABLE_SOUND_SLOTS; ++i) {
            n += p->GetSoundSlot(i).hSound >= 0 ? 1 : 0;
        }
        return n;
    }
};

// The state is first set to the opposite of what ClearState should leave, so a field it missed
// would show.
TEST_F(Rules, ClearStateAndRestartLeaveTheCharacterActiveStandingAndThinking)
{
    TestPlayable* p = Loaded();
    p->motions.insert(0);
    p->SetActive(false);
    p->SetThinkOff(true);
    p->SetBrainWait(5.0f);
    p->C().fDeadTime = 9.0f;
    p->ClearState();
    EXPECT_TRUE(p->IsActive());
    EXPECT_FALSE(p->IsThinkOff());
    EXPECT_FALSE(p->IsEventDriven());
    EXPECT_EQ(p->C().fBrainWait, 0.0f);
    EXPECT_EQ(p->C().fDeadTime, 0.0f);
    EXPECT_EQ(p->GetActionCat(), 0);

    // The base restart reaches the playable's own clear.
    p->SetActive(false);
    p->Restart();
    EXPECT_TRUE(p->IsActive());

    // Event-driven: the clear takes the character back from its event.
    p->EnterEventMode();
    EXPECT_TRUE(p->IsEventDriven());
    p->ClearState();
    EXPECT_FALSE(p->IsEventDriven());
    EXPECT_TRUE(p->IsActive());
}

// The world is first moved 5 along x. Spawn must replace it with the identity, so the translation
// in row 3 returns to 0.
TEST_F(Rules, SpawnActivatesWithAnIdentityWorld)
{
    TestPlayable* p = Loaded();
    Matrix44 m;
    Mat44Translation(&m, 5.0f, 0.0f, 0.0f);
    p->SetWorldMatrix(m);
    p->Spawn();
    EXPECT_TRUE(p->IsActive());
    EXPECT_EQ(p->GetWorldMatrixRef().row[3].x, 0.0f);
    EXPECT_EQ(p->GetWorldMatrixRef().row[0].x, 1.0f);
}

// With auto move on, Think writes the frame's move itself: a speed of 10 along x gives 3.0.
TEST_F(Rules, AutoMoveNudgesAlongItsDirectionInsteadOfThinking)
{
    TestPlayable* p = NewPlayable();
    p->ClearState();
    p->S().fMoveSpeed = 10.0f;
    p->SetAutoMoveDir(Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    p->StartAutoMove();
    EXPECT_TRUE(p->TestOwnFlag(PLAYABLE_FLAG_AUTO_MOVE));
    p->Think();
    EXPECT_FLOAT_EQ(p->C().vFrameMove.x, 3.0f);

    p->StopAutoMove();
    EXPECT_FALSE(p->TestOwnFlag(PLAYABLE_FLAG_AUTO_MOVE));
    // Think leaves the move alone when there is no brain, so the 3.0 from before must be cleared
    // by hand or the next check would read it.
    p->C().vFrameMove = Vector4();
    p->Think();
    EXPECT_EQ(p->C().vFrameMove.x, 0.0f) << "no brain, no move";
}

TEST_F(Rules, LeavingAnEventFreesTheSoundSlotsAndWithoutABodyOnlyClearsTheBreakBit)
{
    // No body instance: only the break bit goes.
    TestPlayable* bare = NewPlayable();
    bare->EnterEventMode();
    bare->SetBreakBit(1);
    FillSlots(bare);
    // The first argument is the break bit to clear and the fourth asks to stop the sounds. Without
    // a body the call ends after the bit, so the event mode and the slots stay although stopping
    // was requested.
    bare->LeaveEventMode(1, 0, 0, 1, 1);
    EXPECT_FALSE(bare->TestBreakBit(1));
    EXPECT_TRUE(bare->IsEventDriven());
    EXPECT_EQ(UsedSlots(bare), PLAYABLE_SOUND_SLOTS);

    TestPlayable* p = Loaded();
    ASSERT_NE(p->GetModelInst(CHARA_ROW_BODY), nullptr);
    p->EnterEventMode();
    p->SetBreakBit(0);
    FillSlots(p);
    // Without stopSounds the slots stay.
    p->LeaveEventMode(-1, 0, 0, 0, 0);
    EXPECT_FALSE(p->IsEventDriven());
    EXPECT_TRUE(p->TestBreakBit(0)) << "a negative bit clears nothing";
    EXPECT_EQ(UsedSlots(p), PLAYABLE_SOUND_SLOTS);
    p->EnterEventMode();
    // The same call on a character with a body clears bit 0, leaves the event and frees the slots.
    p->LeaveEventMode(0, 0, 0, 1, 0);
    EXPECT_FALSE(p->TestBreakBit(0));
    EXPECT_EQ(UsedSlots(p), 0);
    // Freeing must also drop the keep pointers that FillSlots put in the odd slots.
    for (s32 i = 0; i < PLAYABLE_SOUND_SLOTS; ++i) {
        EXPECT_EQ(p->GetSoundSlot(i).pKeep, nullptr);
    }
}

TEST_F(Rules, SoundsInRangeFreeEndedSlotsUnlessKept)
{
    TestPlayable* p = NewPlayable();
    FillSlots(p);
    p->SetOwnFlag(PLAYABLE_FLAG_KEEP_SOUNDS);
    p->StopSoundsInRange(0.0f, 100.0f);
    EXPECT_EQ(UsedSlots(p), PLAYABLE_SOUND_SLOTS);
    // No voice is playing here, so every recorded sound has ended.
    p->ClearOwnFlag(PLAYABLE_FLAG_KEEP_SOUNDS);
    // The range 5 to 5 could match slot 5 at most, yet the slots are all freed: an ended sound is
    // released whatever its position. With the keep flag set, the wider range above freed none.
    p->StopSoundsInRange(5.0f, 5.0f);
    EXPECT_EQ(UsedSlots(p), 0);
}

// A change needs flag 11, a fitting action and, unless already transformed, a gauge of at least
// 50. ShouldReturnForm is a separate question about the empty gauge and still answers true with
// flag 11 off.
TEST_F(Rules, FormChangeAndReturnTests)
{
    TestPlayable* p = NewPlayable();
    p->SetCharaFlag(11);
    // Resets mode, action and brain wait together, so a refusal set up by one check does not carry
    // into the next.
    auto ground = [&](s32 iCat, s32 iNo) {
        p->C().nActionMode = 1;
        p->C().nActionCat = iCat;
        p->C().nActionNo = iNo;
        p->C().fBrainWait = 0.0f;
    };
    ground(0, 0);
    p->S().fGauge = 49.0f;
    EXPECT_FALSE(p->CanFormChange()) << "gauge below half";
    p->S().fGauge = 50.0f;
    EXPECT_TRUE(p->CanFormChange());
    EXPECT_TRUE(p->CanFormReturn());
    // Transformed: any gauge; never in a jump, (3, 4), (3, 5), category 8,
    // the air or while the brain waits.
    p->SetPartyFlags(true, false, false);
    p->S().fGauge = 0.0f;
    EXPECT_TRUE(p->CanFormChange());
    // Category 3 is refused by number: 4 and 5 fail here, while (3, 1) passes below.
    for (auto [c, n] : {std::pair{4, 0}, {3, 4}, {3, 5}, {8, 0}}) {
        ground(c, n);
        EXPECT_FALSE(p->CanFormChange()) << c << "," << n;
    }
    ground(3, 1);
    EXPECT_TRUE(p->CanFormChange());
    p->C().nActionMode = 2;
    EXPECT_FALSE(p->CanFormReturn());
    ground(0, 0);
    p->C().fBrainWait = 1.0f;
    EXPECT_FALSE(p->CanFormReturn());
    ground(0, 0);
    p->ClearCharaFlag(11);
    EXPECT_FALSE(p->CanFormChange()) << "flag 11 off";

    // Return: transformed with an empty gauge, unless flag 0.
    EXPECT_TRUE(p->ShouldReturnForm());
    p->S().fGauge = 1.0f;
    EXPECT_FALSE(p->ShouldReturnForm());
    p->S().fGauge = 0.0f;
    p->SetCharaFlag(0);
    EXPECT_FALSE(p->ShouldReturnForm());
    p->ClearCharaFlag(0);
    p->SetPartyFlags(false, false, false);
    EXPECT_FALSE(p->ShouldReturnForm());
}

TEST_F(Rules, ADeadCharacterIsInvincibleOnTheGroundInItsFallOrAfterThreeSeconds)
{
    TestPlayable* p = NewPlayable();
    p->S().fHp = 0.0f;
    p->C().nActionMode = 1;
    p->C().nActionCat = 7;
    p->C().nActionNo = 2;
    p->C().fDeadTime = 0.0f;
    EXPECT_TRUE(p->IsInvincible(0));
    p->C().nActionNo = 1;
    EXPECT_FALSE(p->IsInvincible(0));
    // The dead time counts frames, so three seconds is three times the frame rate; at 60 this sets
    // 181, one past the limit. The action is still (7, 1), which was not invincible at time 0.
    p->C().fDeadTime = 3.0f * GetFrameRateF() + 1.0f;
    EXPECT_TRUE(p->IsInvincible(0));
}

TEST_F(Rules, RecoverAllFillsALiveCharacterWithTwoEffectsAndAirRecoveryOne)
{
    TestPlayable* p = Loaded();
    p->S().fMaxHp = 100.0f;
    p->S().fHp = 0.0f;
    p->RecoverAll();
    EXPECT_EQ(p->S().fHp, 0.0f) << "dead";
    EXPECT_TRUE(m_bank2.plays.empty());

    p->S().fHp = 10.0f;
    p->RecoverAll();
    EXPECT_EQ(p->S().fHp, 100.0f);
    ASSERT_EQ(m_bank2.plays.size(), 2u);
    EXPECT_EQ(m_bank2.plays[0].uEffectId, 59u);
    EXPECT_EQ(m_bank2.plays[1].uEffectId, 35u);

    // HP is put back to 10 afterwards, so it is the dead slot and not empty HP that makes
    // RecoverAll refuse.
    p->Deactivate(true);
    p->S().fHp = 10.0f;
    p->RecoverAll();
    EXPECT_EQ(p->S().fHp, 10.0f) << "defeated";

    // Drops the two effects from the recovery above. Of the two actions entered next, category 4
    // plays nothing and category 5 plays effect 60.
    m_bank2.plays.clear();
    p->OnActionEntered(4, 0);
    EXPECT_TRUE(m_bank2.plays.empty());
    p->OnActionEntered(5, 0);
    ASSERT_EQ(m_bank2.plays.size(), 1u);
    EXPECT_EQ(m_bank2.plays[0].uEffectId, 60u);
}

}  // namespace
}  // namespace playable
