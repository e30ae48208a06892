// The refusal cue (24 of the "SYSTEM" bank) on the real sound layer: a swap
// the party cannot make, and a pair request the leader refuses.
#include "chara/cbrainpad.h"
#include "chara/cstoryplayable.h"
#include "chara/party.h"
#include "chara/party_state.h"
#include "sound/game_sound_fixture.h"
#include "sound/se_slots.h"
#include "system/pad_input.h"

namespace {

// A leader that refuses every change.
class Refusing : public CStoryPlayable {
public:
    bool RequestTransform() override { return false; }
};

// The sound layer is booted first and the request table emptied before the party is set up, so
// each test begins without a cue left by another. The teardown runs the other way and lets the
// party go while the sound layer still stands.
class RefusalSound : public soundtest::GameSoundTest {
protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        Boot();
        ResetSeSystem();
        InitParty();
    }
    void TearDown() override
    {
        ReleaseParty();
        ResetSeSystem();
        GameSoundTest::TearDown();
    }
    // The bank's index fills the high half of the cue id and the cue number the low half: bank 2
    // would give 0x20018.
    static s32 RefusalCue() { return (FindSoundBank("SYSTEM") << 16) | 24; }
    // A slot counts only while its life is above zero, so a request that has run out but still
    // holds the cue id is not taken for a new one.
    static bool Requested(s32 nCue)
    {
        for (s32 i = 0; i < SE_REQUEST_MAX; ++i) {
            const SeRequest* r = GetSeRequest(i);
            if (r != nullptr && r->fLife > 0.0f && r->nCueId == nCue) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(RefusalSound, SwapWithoutAPartnerPlaysTheRefusalCue)
{
    ASSERT_GE(FindSoundBank("SYSTEM"), 0);
    CPartySlot* s = GetPartyMemberSlot(0);
    CStoryPlayable* p = GetStoryPlayable(0);
    p->SetMaxHpRaw(100.0f);
    p->SetHp(100.0f);
    s->m_apForm[0] = p;
    s->m_pCurrent = p;
    Party().nMembers = 1;
    Party().pLeader = s;
    Party().pPartner = nullptr;
    EXPECT_FALSE(Requested(RefusalCue()));
    ASSERT_TRUE(p->RequestSwap());
    EXPECT_EQ(GetPartyChangeRequest(), -1);
    EXPECT_TRUE(Requested(RefusalCue()));
    // SwapLeader itself refuses the same way.
    ResetSeSystem();
    ASSERT_TRUE(p->RequestSwap());
    EXPECT_FALSE(SwapLeader());
    EXPECT_TRUE(Requested(RefusalCue()));
    EXPECT_EQ(p->GetFormRequest(), -1);
}

TEST_F(RefusalSound, RefusedPairRequestOfThePadPlaysTheRefusalCue)
{
    Refusing chara;
    CBrainPad brain;
    brain.Reset();
    chara.SetBrain(&brain);
    PadInput* pad = GetCurrentPadInput();
    // 0x400 is newly pressed in this frame while 0x080 is only held, so the trigger word carries
    // just the one bit.
    pad->uHold = 0x480;
    pad->uTrigger = 0x400;
    pad->uRelease = 0;
    brain.Think(0.5f);
    pad->uHold = pad->uTrigger = 0;
    EXPECT_TRUE(Requested(RefusalCue()));
}

}  // namespace
