// Effect requests and slots: merging, the instance limit, stealing, the
// distance cut-off and pausing.
#include "game_sound_fixture.h"
#include "sound/se_slots.h"

using namespace soundtest;

namespace {

class CCameraAt : public CSeCameraLinks {
public:
    bool HasCameraMgr() override { return true; }
    bool GetCameraPosition(Vector3* pOut) override
    {
        *pOut = pos;
        return true;
    }
    Vector3 pos;
};

class SeSlotsTest : public GameSoundTest {
protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        // Requests and slots outlive a single test, so they are cleared on both sides of each one.
        ResetSeSystem();
    }
    void TearDown() override
    {
        ResetSeSystem();
        // The camera is a local of the test that sets it and is already gone here, so the link
        // must not stay.
        SetSeCameraLinks(nullptr);
        GameSoundTest::TearDown();
    }
    // The order matters: the bank is requested, loaded, created and then bound for the action
    // effects. Each step reports the same bank id, 4, which the cue 91 check further down relies
    // on.
    void BootWithActionBank()
    {
        Boot();
        ASSERT_EQ(RequestSoundBank(m_pLoader, "ACTSE", nullptr), 4);
        LoadAll();
        ASSERT_EQ(CreateSoundBank("ACTSE"), 4);
        ASSERT_EQ(BindActSeBank(), 4);
    }
    static s32 ActiveVoicesOf(s32 iCueId)
    {
        s32 n = 0;
        for (s32 i = 0; i < GetVoiceCount(); ++i) {
            n += SoundGetVoice(i)->nCueId == iCueId && IsSoundVoiceActive(i) ? 1 : 0;
        }
        return n;
    }
};

}  // namespace

TEST_F(SeSlotsTest, SevenRequestsWithinTwelveFramesPlayTwice)
{
    BootWithActionBank();
    const s32 iHit = GetBankCueId("ACTSE", "hit");
    std::vector<s32> played;
    for (s32 i = 0; i < 7; ++i) {
        EXPECT_EQ(RequestSe(iHit, 1, nullptr, nullptr), 0) << "merged into one record";
        const s32 iBefore = ActiveVoicesOf(iHit);
        UpdateSe();
        // Counts the voices started by this one update; the earlier hit must still be sounding, or
        // its end would hide a new start.
        played.push_back(ActiveVoicesOf(iHit) - iBefore);
    }
    EXPECT_EQ(played, (std::vector<s32>{1, 0, 0, 0, 0, 1, 0})) << "the first update and the one after the sixth request";
    // The second play came in the sixth update, so the seventh and these twelve are enough to
    // outlast the record's 12 frames.
    for (s32 i = 0; i < 12; ++i) UpdateSe();
    EXPECT_EQ(GetSeRequestCount(), 0) << "the record ends 12 frames after its last play";
}

// The limit is counted per cue, not over the table: six instances of one cue refuse a seventh,
// while another cue still finds a slot.
TEST_F(SeSlotsTest, ASeventhInstanceOfACueIsRefusedWithSlotsFree)
{
    BootWithActionBank();
    const s32 iHit = GetBankCueId("ACTSE", "hit");
    for (s32 i = 0; i < SE_CUE_INSTANCE_MAX; ++i) {
        EXPECT_GE(PlaySeSlot(iHit, 1, nullptr, nullptr), 0);
    }
    EXPECT_EQ(PlaySeSlot(iHit, 1, nullptr, nullptr), -1);
    EXPECT_EQ(GetSeSlotCount(), SE_CUE_INSTANCE_MAX);
    EXPECT_GE(PlaySeSlot(GetBankCueId("ACTSE", "line_a"), 1, nullptr, nullptr), 0) << "another cue plays";
}

TEST_F(SeSlotsTest, AFullTableStealsTheOldestOfTheLowestPriority)
{
    BootWithActionBank();
    const s32 aiCue[] = {GetBankCueId("SYSTEM", "DECIDE"), GetBankCueId("ACTSE", "hit"),
                         GetBankCueId("ACTSE", "line_a"), GetBankCueId("SYSTEM", "CURSOR")};
    // Slot 0 DECIDE, slots 1..6 hit, 7..12 line_a, 13..16 CURSOR, 17 DECIDE.
    ASSERT_GE(PlaySeSlot(aiCue[0], 1, nullptr, nullptr), 0);
    for (s32 i = 0; i < 6; ++i) ASSERT_GE(PlaySeSlot(aiCue[1], 1, nullptr, nullptr), 0);
    for (s32 i = 0; i < 6; ++i) ASSERT_GE(PlaySeSlot(aiCue[2], 1, nullptr, nullptr), 0);
    for (s32 i = 0; i < 4; ++i) ASSERT_GE(PlaySeSlot(aiCue[3], 1, nullptr, nullptr), 0);
    ASSERT_GE(PlaySeSlot(aiCue[0], 1, nullptr, nullptr), 0);
    ASSERT_EQ(GetSeSlotCount(), SE_SLOT_MAX);
    UpdateSe();  // every age 0.5
    const s32 iNew = GetBankCueId("SYSTEM", "ERROR");
    EXPECT_GE(PlaySeSlot(iNew, 3, nullptr, nullptr), 0);
    // Slot 0 becomes the candidate with its age taken as 0. Slot 1, at 0.5, is older and replaces
    // it; the rest are also 0.5, not older, so slot 1 stays the choice.
    EXPECT_EQ(GetSeSlot(1)->nCueId, iNew) << "the first of the lowest priority counts as age 0: slot 1 goes";
    EXPECT_EQ(GetSeSlot(1)->nPriority, 3);
    SoundFrames(1);
    EXPECT_EQ(ActiveVoicesOf(aiCue[1]), 0) << "every voice of the stolen cue stops";
    EXPECT_EQ(ActiveVoicesOf(aiCue[0]), 2);
    UpdateSe();
    // Stealing slot 1 stopped all six "hit" voices. That slot now holds the new cue, so the other
    // five are freed.
    EXPECT_EQ(GetSeSlotCount(), SE_SLOT_MAX - 5) << "the stopped voices free their slots";

    // A priority below every slot's is the candidate at once.
    ResetSeSystem();
    StopAllSound();
    SoundFrames(1);
    for (s32 i = 0; i < SE_SLOT_MAX; ++i) {
        // Going round the four cues puts at most five instances on each, below the limit of six.
        // Slot 9 alone has priority 0.
        ASSERT_GE(PlaySeSlot(aiCue[i % 4], i == 9 ? 0 : 2, nullptr, nullptr), 0);
    }
    for (s32 i = 0; i < 3; ++i) UpdateSe();
    EXPECT_GE(PlaySeSlot(iNew, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetSeSlot(9)->nCueId, iNew);
}

TEST_F(SeSlotsTest, RequestsBeyondTheCutOffAreDropped)
{
    BootWithActionBank();
    CCameraAt camera;
    SetSeCameraLinks(&camera);
    const s32 iHit = GetBankCueId("ACTSE", "hit");
    // The cut-off is 3500 inclusive: a request at exactly that distance is kept, and one just past
    // it is dropped.
    const Vector3 far(3500.01f, 0.0f, 0.0f), edge(3500.0f, 0.0f, 0.0f), near(10.0f, 0.0f, 0.0f);
    EXPECT_EQ(RequestSe(iHit, 1, &far, nullptr), 0) << "no camera bound: no test";
    ResetSeSystem();
    // Setting the links does not start the distance test; the camera also has to be bound, and
    // after the reset.
    BindSeCamera();
    EXPECT_EQ(RequestSe(iHit, 1, &far, nullptr), -1);
    EXPECT_EQ(PlaySeAt(iHit, 1, &far, nullptr), -1);
    EXPECT_EQ(RequestSe(iHit, 1, &edge, nullptr), 0);
    EXPECT_EQ(RequestSe(iHit, 1, &near, nullptr), 0);
    EXPECT_EQ(GetSeRequest(0)->vPos.x, 10.0f) << "the nearer position wins";
    EXPECT_EQ(RequestSe(iHit, 1, &edge, nullptr), 0);
    EXPECT_EQ(GetSeRequest(0)->vPos.x, 10.0f);
    // The three accepted requests share one record. The dropped one was turned away before it
    // could add to the count.
    EXPECT_EQ(GetSeRequest(0)->nCount, 3);
}

TEST_F(SeSlotsTest, PausedRequestsNeitherPlayNorAge)
{
    BootWithActionBank();
    const s32 iHit = GetBankCueId("ACTSE", "hit");
    PauseSe(true);
    RequestSe(iHit, 1, nullptr, nullptr);
    for (s32 i = 0; i < 30; ++i) UpdateSe();
    EXPECT_EQ(ActiveVoicesOf(iHit), 0);
    // After 30 paused updates, far more than a record's 12 frames, the life is still full, so the
    // sound plays once the pause ends.
    EXPECT_EQ(GetSeRequest(0)->fLife, SE_REQUEST_LIFE);
    PauseSe(false);
    UpdateSe();
    EXPECT_EQ(ActiveVoicesOf(iHit), 1);
    for (s32 i = 0; i < SE_REQUEST_MAX + 1; ++i) {
        // Eleven different cue ids, so none can merge with another and the table has to turn some
        // away.
        RequestSe(GetBankCueId("ACTSE", "hit") + 1 + i, 1, nullptr, nullptr);
    }
    EXPECT_EQ(GetSeRequestCount(), SE_REQUEST_MAX) << "at most ten records";
    RequestActSeByIndex(3);
    RequestActSeByIndex(-1);
    EXPECT_EQ(GetActSeCue91(), MakeSoundCueId(4, 91));
}

TEST_F(SeSlotsTest, PickupSoundsRequestTheCueOfTheirKind)
{
    BootWithActionBank();
    for (s32 iKind = 0; iKind < PICKUP_SE_KINDS; ++iKind) {
        PlayPickupSe(iKind);
        // No update runs in the loop, so no record ages out, and each kind's own cue adds one
        // record at the index of the kind.
        ASSERT_EQ(GetSeRequestCount(), iKind + 1);
        EXPECT_EQ(GetSeRequest(iKind)->nCueId, GetBankCueId("ACTSE", PICKUP_SE_CUES[iKind])) << iKind;
        EXPECT_EQ(GetSeRequest(iKind)->nPriority, 1);
    }
    // The values just outside either end of the table: both must be refused before they are used
    // as an index.
    PlayPickupSe(-1);
    PlayPickupSe(PICKUP_SE_KINDS);
    EXPECT_EQ(GetSeRequestCount(), PICKUP_SE_KINDS) << "no cue for a kind outside the table";
}
