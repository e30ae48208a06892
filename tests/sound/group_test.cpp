// Bank kinds and their cue policies, limit and exclusive groups, ducking.
#include "sound_fixture.h"
#include "system/cvsync.h"

using namespace soundtest;

// A bank's kind is found from the hash of its name, and kind and cue index together select the
// policy. "SYSTEM" and the hash 0 have no kind and give -1; kind 24 is the last, so 25 has no
// name.
TEST(SoundBankKind, NamesAndPolicies)
{
    EXPECT_EQ(FindSoundBankKind(CalcNameHash("BGM")), 0);
    EXPECT_EQ(FindSoundBankKind(CalcNameHash("n00en")), 2);
    EXPECT_EQ(FindSoundBankKind(CalcNameHash("n09en")), 20);
    EXPECT_EQ(FindSoundBankKind(CalcNameHash("SYS_VOICEen")), 24);
    EXPECT_EQ(FindSoundBankKind(CalcNameHash("SYSTEM")), -1);
    EXPECT_EQ(FindSoundBankKind(0), -1);
    EXPECT_STREQ(GetSoundBankKindName(21), "ACTSE");
    EXPECT_EQ(GetSoundBankKindName(25), nullptr);

    struct Case {
        const char* pszKind;
        s32 iCue;
        CuePolicy expected;  // all zero: no policy
    };
    // The fields are bit masks in which bit g stands for group g: T2 is 4 for group 2, D012 is 1 +
    // 2 + 4 = 7, and L3 is 8 for group 3. T marks triggers of ducking, D cues that are lowered, L
    // limit groups and X the exclusive group.
    const CuePolicy T0 = {1, 0, 0, 0}, T1 = {2, 0, 0, 0}, T2 = {4, 0, 0, 0};
    const CuePolicy D2 = {0, 4, 0, 0}, D012 = {0, 7, 0, 0};
    const CuePolicy L0 = {0, 0, 1, 0}, L1 = {0, 0, 2, 0}, L2 = {0, 0, 4, 0}, L3 = {0, 0, 8, 0};
    const CuePolicy X = {0, 0, 0, 1}, NONE = {0, 0, 0, 0};
    // Many rows sit at the edge of a range, where an index off by one would show: "BGM" 27 is
    // lowered by all three groups but 28 by group 2 alone. The ranges also differ between banks
    // and languages: cue 38 triggers in "n01en" but has no policy in "n00".
    const Case aCases[] = {
        {"BGM", 0, NONE},          {"BGM", 1, D2},             {"BGM", 2, D012},          {"BGM", 27, D012},
        {"BGM", 28, D2},           {"BGM", 37, D2},            {"BGM", 50, D012},         {"BGM", 51, NONE},
        {"BGM", 56, T2},           {"BGM", 62, NONE},
        {"n00", 38, NONE},         {"n00", 39, T0},            {"n00", 66, T0},           {"n00", 183, T0},
        {"n00", 211, NONE},        {"n05en", 210, T0},         {"n01en", 38, T0},         {"n01en", 66, NONE},
        {"n04", 182, T0},          {"n04", 210, NONE},         {"n04en", 39, T0},         {"n03", 186, T0},
        {"n03", 185, NONE},        {"n03", 213, T0},           {"n03en", 183, T0},        {"n07", 39, NONE},
        {"n07", 67, T0},           {"n07", 184, T0},           {"n07en", 39, T0},         {"n08", 60, T0},
        {"n08", 61, NONE},         {"n09en", 39, T0},          {"n09", 183, NONE},
        {"ACTSE", 20, NONE},       {"ACTSE", 21, L2},          {"ACTSE", 74, L2},         {"ACTSE", 112, L2},
        {"ACTSE", 79, L1},         {"ACTSE", 155, L1},         {"ACTSE", 181, L1},        {"ACTSE", 152, L0},
        {"ACTSE", 182, X},         {"ACTSEen", 105, L1},       {"ACTSE", 195, NONE},
        {"SYS_VOICE", 0, NONE},    {"SYS_VOICE", 2, L2},       {"SYS_VOICE", 4, T1},      {"SYS_VOICE", 92, T1},
        {"SYS_VOICE", 93, T0},     {"SYS_VOICE", 94, NONE},    {"SYS_VOICE", 148, T2},    {"SYS_VOICE", 203, T0},
        {"SYS_VOICE", 1477, T2},   {"SYS_VOICE", 1483, NONE},  {"SYS_VOICE", 1484, L3},   {"SYS_VOICE", 1485, NONE},
        {"SYS_VOICEen", 0, T0},    {"SYS_VOICEen", 2, NONE},   {"SYS_VOICEen", 808, T0},  {"SYS_VOICEen", 809, T1},
        {"SYS_VOICEen", 898, NONE},{"SYS_VOICEen", 904, L3},   {"SYS_VOICEen", 905, NONE},{"SYS_VOICEen", 906, T2},
        {"SYS_VOICEen", 1481, T2}, {"SYS_VOICEen", 1482, L2},  {"SYS_VOICEen", 1484, NONE},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::string(c.pszKind) + " " + std::to_string(c.iCue));
        const CuePolicy* p = GetCuePolicy(FindSoundBankKind(CalcNameHash(c.pszKind)), c.iCue);
        const CuePolicy& e = c.expected;
        // A cue without a policy must give a null pointer, not a record full of zeros.
        if (e.duckTrigger == 0 && e.ducked == 0 && e.limitGroups == 0 && e.exclusiveGroups == 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->duckTrigger, e.duckTrigger);
        EXPECT_EQ(p->ducked, e.ducked);
        EXPECT_EQ(p->limitGroups, e.limitGroups);
        EXPECT_EQ(p->exclusiveGroups, e.exclusiveGroups);
    }
    // The -1 of a failed kind lookup can be passed straight on, and a negative cue index is
    // refused too.
    EXPECT_EQ(GetCuePolicy(-1, 56), nullptr);
    EXPECT_EQ(GetCuePolicy(0, -1), nullptr);
}

namespace {

// Plays cues from three banks whose names give them their kinds, so the real policy table decides
// which groups each voice joins. The bank numbers 4, 0 and 2 used in SetUp must match those in the
// cue id helpers, and each bank must have enough cues for the highest index a test plays.
class GroupTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
        TestBank actse;
        actse.name = "ACTSE";
        actse.uCues = 196;
        // These two cues end by themselves; the test of voices ending together needs that.
        actse.shortCues = {21, 22};
        ASSERT_EQ(Create(4, actse), 1);
        TestBank bgm;
        bgm.name = "BGM";
        bgm.uCues = 62;
        ASSERT_EQ(Create(0, bgm), 1);
        TestBank voice;
        voice.name = "SYS_VOICE";
        voice.uCues = 1485;
        ASSERT_EQ(Create(2, voice), 1);
    }
    static s32 ActSe(s32 i) { return MakeSoundCueId(4, i); }
    static s32 Bgm(s32 i) { return MakeSoundCueId(0, i); }
    static s32 SysVoice(s32 i) { return MakeSoundCueId(2, i); }
    // A system voice lowers group 0 and stops: the frames (at most 100)
    // until the group's gain is back to 1.
    s32 FramesToRecoverDuckGroup0()
    {
        const s32 iLine = SoundPlay(SysVoice(93), nullptr, 1.0f, 0);
        // This frame lets the trigger take effect, so that the gain is down before the line is
        // stopped.
        Frame();
        SoundStopVoice(iLine);
        // The update that notices the stop still leaves the gain at its low level and is not
        // counted. Counting begins with the first frame of the release.
        Frame();
        s32 iFrames = 0;
        // The limit of 100 keeps a gain that never recovers from hanging the test.
        while (SoundGetDuckGroup(0)->Gain() < 1.0f && iFrames < 100) {
            Frame();
            ++iFrames;
        }
        return iFrames;
    }
    // Asks the engine's cue, not the wrapper's voice, so a stop can be seen without running a
    // frame.
    bool IsStopped(s32 iVoice) { return CueOf(iVoice).uState == plat::CUE_STATE_STOPPED; }
};

}  // namespace

TEST_F(GroupTest, LimitGroupsStopTheirOldestVoice)
{
    // Limit group 0 holds one voice.
    const s32 iFirst = SoundPlay(ActSe(152), nullptr, 1.0f, 0);
    const s32 iSecond = SoundPlay(ActSe(152), nullptr, 1.0f, 0);
    // No frame has passed: the older voice is stopped inside the second SoundPlay, not at the next
    // update.
    EXPECT_TRUE(IsStopped(iFirst));
    EXPECT_FALSE(IsStopped(iSecond));
    EXPECT_EQ(SoundGetLimitGroup(0)->nCount, 1);
    // The survivor has moved to the front, so entry 0 is again the oldest voice in the group.
    EXPECT_EQ(SoundGetLimitGroup(0)->apVoice[0], SoundGetVoice(iSecond));

    // Limit group 1 holds two: the third of its cues stops the first.
    const s32 a = SoundPlay(ActSe(79), nullptr, 1.0f, 0);
    // The three cues differ but share group 1, so the limit counts voices of the group and not
    // repeats of one cue.
    const s32 b = SoundPlay(ActSe(105), nullptr, 1.0f, 0);
    const s32 c = SoundPlay(ActSe(154), nullptr, 1.0f, 0);
    EXPECT_TRUE(IsStopped(a));
    EXPECT_FALSE(IsStopped(b));
    EXPECT_FALSE(IsStopped(c));

    // The exclusive group holds three.
    s32 aiExclusive[4];
    for (s32& i : aiExclusive) i = SoundPlay(ActSe(182), nullptr, 1.0f, 0);
    // Four plays into three places displace exactly the first.
    EXPECT_TRUE(IsStopped(aiExclusive[0]));
    for (s32 i = 1; i < 4; ++i) EXPECT_FALSE(IsStopped(aiExclusive[i]));
    EXPECT_EQ(SoundGetExclusiveGroup()->nCount, 3);

    // Cues of other groups and of banks without a kind are not limited.
    for (s32 i = 0; i < 3; ++i) SoundPlay(ActSe(0), nullptr, 1.0f, 0);
    Frame();
    // SoundPauseCue answers how many voices it paused; 3 means that none of the unlimited voices
    // was displaced.
    EXPECT_EQ(SoundPauseCue(ActSe(0)), 3);
}

TEST_F(GroupTest, VoicesEndingTogetherLeaveTheListPacked)
{
    // Limit group 2 holds two; both short voices end in the same frame.
    SoundPlay(ActSe(21), nullptr, 1.0f, 0);
    SoundPlay(ActSe(22), nullptr, 1.0f, 0);
    EXPECT_EQ(SoundGetLimitGroup(2)->nCount, 2);
    Frame(2);
    // Both entries leave in one pass. If removing the first skipped the neighbour that moves into
    // its place, one stale entry would remain and the next two plays would displace a voice
    // needlessly.
    EXPECT_EQ(SoundGetLimitGroup(2)->nCount, 0);
    const s32 a = SoundPlay(ActSe(30), nullptr, 1.0f, 0);
    const s32 b = SoundPlay(ActSe(31), nullptr, 1.0f, 0);
    EXPECT_FALSE(IsStopped(a)) << "the list had room; nothing was displaced";
    EXPECT_FALSE(IsStopped(b));
    EXPECT_EQ(SoundGetLimitGroup(2)->nCount, 2);
}

TEST_F(GroupTest, SpeechDucksTheMusicAndItRecoversOverTheReleaseTime)
{
    const s32 iMusic = SoundPlay(Bgm(2), nullptr, 1.0f, 0);  // lowered by groups 0, 1 and 2
    Frame();
    EXPECT_EQ(SoundGetVoice(iMusic)->fScale, 1.0f);

    const s32 iLine = SoundPlay(SysVoice(93), nullptr, 1.0f, 0);  // triggers group 0
    // The trigger joins its group during SoundPlay, but the music's scale changes at the next
    // update.
    EXPECT_EQ(SoundGetDuckGroup(0)->triggers.nCount, 1);
    Frame();
    EXPECT_FLOAT_EQ(SoundGetVoice(iMusic)->fScale, 0.5f);
    EXPECT_FLOAT_EQ(EngineVolume(iMusic), 50.0f);

    // A group-2 trigger lowers it further (0.4); the lowest gain wins.
    const s32 iStory = SoundPlay(SysVoice(150), nullptr, 1.0f, 0);
    Frame();
    // The gains are not multiplied: 0.5 and 0.4 give 0.4, not 0.2.
    EXPECT_FLOAT_EQ(SoundGetVoice(iMusic)->fScale, 0.4f);
    SoundStopVoice(iStory);
    Frame();  // group 2 starts its 1500 ms release from 0.4; group 0 still holds 0.5
    EXPECT_FLOAT_EQ(SoundGetVoice(iMusic)->fScale, 0.4f);
    // After 20 frames, or 333 ms, group 2 has risen to 0.4 + 0.6 * 333 / 1500 = 0.53. That is
    // above the 0.5 still held by group 0, which now sets the scale.
    Frame(20);
    EXPECT_FLOAT_EQ(SoundGetVoice(iMusic)->fScale, 0.5f);

    // The line ends: 200 ms from 0.5 back to 1, linearly.
    SoundStopVoice(iLine);
    Frame();
    // The update that notices the end still gives 0.5; the release is timed from here.
    EXPECT_FLOAT_EQ(SoundGetDuckGroup(0)->Gain(), 0.5f);
    Frame(6);  // 100 ms
    // Half of the 200 ms has passed: 0.5 + 0.5 * 100 / 200 = 0.75.
    EXPECT_NEAR(SoundGetDuckGroup(0)->Gain(), 0.75f, 1e-4f);
    Frame(6);
    EXPECT_FLOAT_EQ(SoundGetDuckGroup(0)->Gain(), 1.0f);
    // Group 2 needs 90 frames for its 1500 ms, so these also let the slower release finish before
    // the full volume is checked.
    Frame(100);
    EXPECT_FLOAT_EQ(SoundGetVoice(iMusic)->fScale, 1.0f);
    EXPECT_FLOAT_EQ(EngineVolume(iMusic), 100.0f);
}

TEST_F(GroupTest, MusicJoiningWhileDuckedTakesTheFactorNextFrame)
{
    SoundPlay(SysVoice(10), nullptr, 1.0f, 0);  // triggers group 1
    Frame(3);
    const s32 iMusic = SoundPlay(Bgm(1), nullptr, 0.8f, 0);  // lowered by group 2 only
    Frame();
    // Group 1 is the one being triggered, and this cue does not listen to it.
    EXPECT_EQ(SoundGetVoice(iMusic)->fScale, 1.0f) << "group 2 is not ducking";
    const s32 iMusic0 = SoundPlay(Bgm(3), nullptr, 0.8f, 0);
    // Playing does not apply the factor at once; a voice that joins a ducked group starts at scale
    // 1 and is lowered by the next update.
    EXPECT_EQ(SoundGetVoice(iMusic0)->fScale, 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(SoundGetVoice(iMusic0)->fScale, 0.5f);
    // The play volume and the scale multiply: 0.8 * 0.5 = 0.4, which the engine holds as 40.
    EXPECT_FLOAT_EQ(EngineVolume(iMusic0), 40.0f);
}

TEST_F(GroupTest, FrameTimeComesFromTheFrameRate)
{
    struct Case {
        f32 (*pfnRate)();
        s32 iFramesToRecover;  // of group 0's 200 ms
    };
    // At 60 frames a second, 200 ms are 12 frames; at 30 they are 6 and at 120 they are 24. A rate
    // of zero or below cannot give a frame time, so it counts as 60.
    const Case aCases[] = {
        {nullptr, 12},
        {[]() { return 0.0f; }, 12},
        {[]() { return -5.0f; }, 12},
        {[]() { return 30.0f; }, 6},
        {[]() { return 120.0f; }, 24},
    };
    for (const Case& c : aCases) {
        SetSoundFrameRateSource(c.pfnRate);
        // The helper returns with the gain back at 1, so the cases can follow each other in one
        // test.
        const s32 iFrames = FramesToRecoverDuckGroup0();
        EXPECT_EQ(iFrames, c.iFramesToRecover);
    }
}

TEST_F(GroupTest, WithoutASourceTheFrameTimeIsTheFramePacingsRate)
{
    SetSoundFrameRateSource(nullptr);
    struct Case {
        s32 iRateMode;         // the frame pacing's mode: 0 at 60, 1 at 30 frames a second
        s32 iFramesToRecover;  // of group 0's 200 ms
    };
    // Going from mode 1 to mode 0 without a restart shows that the rate is followed while the
    // engine runs.
    for (const Case& c : {Case{1, 6}, Case{0, 12}}) {
        SetFrameRateMode(c.iRateMode);
        const s32 iFrames = FramesToRecoverDuckGroup0();
        EXPECT_EQ(iFrames, c.iFramesToRecover) << "mode " << c.iRateMode;
    }
    // Leaves mode 0 for later tests, whichever case ran last.
    SetFrameRateMode(0);
}

TEST_F(GroupTest, FullDuckingListsDropTheirOldest)
{
    // Nine music voices lowered by group 2: the first leaves the list and its scale comes back.
    s32 aiMusic[9];
    // The trigger comes first, so group 2 is already at 0.4 when the music joins.
    SoundPlay(SysVoice(150), nullptr, 1.0f, 0);
    Frame();
    for (s32& i : aiMusic) i = SoundPlay(Bgm(1), nullptr, 1.0f, 0);
    // The list holds eight, so the ninth voice pushes out the first.
    EXPECT_EQ(SoundGetDuckGroup(2)->ducked.nCount, 8);
    Frame();
    // A voice that leaves the list is no longer updated by the group, so its scale has to be put
    // back to 1 or it would stay quiet for good.
    EXPECT_EQ(SoundGetVoice(aiMusic[0])->fScale, 1.0f);
    EXPECT_FLOAT_EQ(EngineVolume(aiMusic[0]), 100.0f);
    for (s32 i = 1; i < 9; ++i) EXPECT_FLOAT_EQ(SoundGetVoice(aiMusic[i])->fScale, 0.4f);

    // Nine triggers: the first leaves the list but plays on.
    s32 aiLines[9];
    for (s32& i : aiLines) i = SoundPlay(SysVoice(93), nullptr, 1.0f, 0);
    EXPECT_EQ(SoundGetDuckGroup(0)->triggers.nCount, 8);
    EXPECT_EQ(SoundGetDuckGroup(0)->triggers.apVoice[0], SoundGetVoice(aiLines[1]));
    Frame();
    // Unlike a limit group, a full trigger list does not stop the voice it drops; the line just no
    // longer counts as a trigger.
    EXPECT_TRUE(SoundIsVoiceSounding(aiLines[0]));
}

TEST_F(GroupTest, PausedMusicLeavesDuckingWithItsScaleBack)
{
    const s32 iMusic = SoundPlay(Bgm(2), nullptr, 1.0f, 0);
    SoundPlay(SysVoice(93), nullptr, 1.0f, 0);
    Frame(2);
    EXPECT_FLOAT_EQ(SoundGetVoice(iMusic)->fScale, 0.5f);
    SoundPauseVoice(iMusic);
    Frame(2);
    // Pausing takes the voice out of the ducked list.
    EXPECT_EQ(SoundGetDuckGroup(0)->ducked.nCount, 0);
    SoundResumeVoice(iMusic);
    Frame();
    // Resuming does not put the voice back into the list: its scale is 1 although nothing here has
    // stopped the line that triggered group 0.
    EXPECT_EQ(SoundGetVoice(iMusic)->fScale, 1.0f);
    EXPECT_FLOAT_EQ(EngineVolume(iMusic), 100.0f);
}
