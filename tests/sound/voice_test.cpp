// Voices: starting, states, fades, callbacks and the operations by voice,
// cue and bank.
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Every test starts with bank 1 loaded. Its cues c0 to c4 last 10 s (10000 frames at 1000 Hz), so
// during a test they end only when stopped; c5 is there for cues that end by themselves.
class VoiceTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
        TestBank bank;
        bank.uCues = 6;
        bank.shortCues = {5};  // c5 lasts 10 ms
        ASSERT_EQ(Create(1, bank), 1);
    }
    static s32 Cue(s32 i) { return MakeSoundCueId(1, i); }
};

}  // namespace

TEST_F(VoiceTest, ThirtyThirdCueGetsNoVoice)
{
    // i % 5 keeps to the long cues, so no voice comes free while the 32 are being filled. Voices
    // are handed out from the lowest index up.
    for (s32 i = 0; i < 32; ++i) ASSERT_EQ(SoundPlay(Cue(i % 5), nullptr, 1.0f, 0), i);
    EXPECT_EQ(SoundPlay(Cue(0), nullptr, 1.0f, 0), -1);
    EXPECT_EQ(Engine()->GetStats().uCues, 32u);
    // Once one ends, its voice is taken again.
    SoundStopVoice(7);
    // A stop alone does not free the voice; the refresh in the next update does. Voice 7 is then
    // the only free one.
    Frame();
    EXPECT_EQ(SoundPlay(Cue(0), nullptr, 1.0f, 0), 7);
}

TEST_F(VoiceTest, RefusedStartsHoldNothing)
{
    CountingCallback callback;
    EXPECT_EQ(SoundPlay(-1, &callback, 1.0f, 0), -1);
    EXPECT_EQ(SoundPlay(MakeSoundCueId(2, 0), &callback, 1.0f, 0), -1) << "no bank 2";
    EXPECT_EQ(SoundPlay(Cue(40), &callback, 1.0f, 0), -1) << "no cue 40";
    EXPECT_EQ(SoundPlayByName(1, "nope", &callback, 1.0f, 0), -1);

    plat::HeadlessAudioConfig config;
    // This cue exists in a loaded bank, so the start gets past the lookups and fails in the engine
    // itself.
    config.uFailCueStarts = 1;
    plat::SetHeadlessAudioConfig(config);
    EXPECT_EQ(SoundPlay(Cue(0), &callback, 1.0f, 0), -1) << "the engine refuses";
    // The voice picked for the failed start must be free again, and the callback must not be left
    // following it.
    EXPECT_EQ(SoundGetVoiceCue(0), -1);
    EXPECT_FALSE(callback.IsActive());

    config.uFailCueStarts = 0;
    config.uMaxCues = 2;
    plat::SetHeadlessAudioConfig(config);
    // The sound system is started afresh under the new limit, so bank 1 has to be created again
    // before anything can play.
    SoundInit(nullptr);
    Start();
    // The default bank has four cues, so Cue(2) exists and its refusal comes from the limit of two
    // cues.
    ASSERT_EQ(Create(1, TestBank{}), 1);
    EXPECT_EQ(SoundPlay(Cue(0), nullptr, 1.0f, 0), 0);
    EXPECT_EQ(SoundPlay(Cue(1), nullptr, 1.0f, 0), 1);
    EXPECT_EQ(SoundPlay(Cue(2), &callback, 1.0f, 0), -1) << "the engine is out of voices";
    EXPECT_FALSE(callback.IsActive());
}

TEST_F(VoiceTest, StatesFollowTheEngine)
{
    const s32 iPlay = SoundPlayByName(1, "c0", nullptr, 1.0f, 0);
    ASSERT_EQ(iPlay, 0);
    // The state is set by the start itself, with no update needed in between.
    EXPECT_EQ(SoundGetVoice(iPlay)->nState, SOUND_VOICE_PLAYING);
    EXPECT_EQ(SoundGetVoiceCue(iPlay), Cue(0));
    EXPECT_EQ(SoundGetVoiceBank(iPlay), 1);
    EXPECT_TRUE(SoundIsVoiceCueActive(iPlay, Cue(0)));
    EXPECT_FALSE(SoundIsVoiceCueActive(iPlay, Cue(1)));

    const s32 iPrep = SoundPrepare(Cue(1), nullptr, 1.0f);
    ASSERT_EQ(iPrep, 1);
    EXPECT_EQ(SoundGetVoice(iPrep)->nState, SOUND_VOICE_PREPARED);
    EXPECT_TRUE(SoundIsVoiceSounding(iPrep));
    Frame(5);
    EXPECT_EQ(CueOf(iPrep).uPosition, 0u) << "a prepared cue does not move";
    EXPECT_EQ(SoundStartVoice(iPrep), 1);
    // Starting a prepared voice takes effect in the engine at once, but the voice's own state
    // follows at the next refresh.
    Frame();
    EXPECT_EQ(SoundGetVoice(iPrep)->nState, SOUND_VOICE_PLAYING);

    // Paused: state 7, neither active nor sounding, position held; resuming
    // by cue reaches a voice paused in an earlier frame.
    EXPECT_EQ(SoundPauseCue(Cue(0)), 1);
    Frame();
    EXPECT_EQ(SoundGetVoice(iPlay)->nState, SOUND_VOICE_PAUSED);
    EXPECT_FALSE(SoundIsVoiceActive(iPlay));
    // The position is read after the pause has been through an update, so the ten frames that
    // follow must not change it.
    const u64 uHeld = CueOf(iPlay).uPosition;
    Frame(10);
    EXPECT_EQ(CueOf(iPlay).uPosition, uHeld);
    EXPECT_EQ(SoundResumeCue(Cue(0)), 1);
    Frame();
    EXPECT_EQ(SoundGetVoice(iPlay)->nState, SOUND_VOICE_PLAYING);
    Frame(6);
    // The pause came after 6 frames, 6 * 16667 us = 100.002 ms, which holds the position at 100.
    // The 7 frames since the resume make 13 * 16667 us = 216.671 ms, so the position is 216, or
    // 116 more.
    EXPECT_EQ(CueOf(iPlay).uPosition, uHeld + 116) << "100 ms more of a 1000 Hz wave";

    // A prepared cue that is paused reports two bits: the state is left as it was.
    const s32 iPrep2 = SoundPrepare(Cue(2), nullptr, 1.0f);
    SoundPauseVoice(iPrep2);
    Frame();
    EXPECT_EQ(CueOf(iPrep2).uState, u32(plat::CUE_STATE_PREPARED | plat::CUE_STATE_PAUSED));
    EXPECT_EQ(SoundGetVoice(iPrep2)->nState, SOUND_VOICE_PREPARED);
    SoundResumeVoice(iPrep2);
}

TEST_F(VoiceTest, AnEndedCueFreesItsVoiceAndTellsTheOwner)
{
    CountingCallback callback;
    const s32 iVoice = SoundPlay(Cue(5), &callback, 1.0f, 0);
    ASSERT_EQ(iVoice, 0);
    EXPECT_EQ(callback.nVoice, 0);
    Frame();  // the engine plays the 10 ms through
    EXPECT_EQ(CueOf(iVoice).uState, u32(plat::CUE_STATE_STOPPED));
    // The refresh looks at the voices before the engine moves on, so a cue that ends during an
    // update is reported in the next one.
    EXPECT_EQ(callback.iStops, 0);
    Frame();  // the refresh sees it stopped
    EXPECT_EQ(callback.iStops, 1);
    EXPECT_FALSE(callback.IsActive());
    // The voice is handed back completely: no cue, and -1 as its cue id.
    EXPECT_EQ(SoundGetVoice(iVoice)->pCue, nullptr);
    EXPECT_EQ(SoundGetVoice(iVoice)->nCueId, -1);
    EXPECT_EQ(Engine()->GetStats().uCues, 0u) << "the cue was destroyed";
}

TEST_F(VoiceTest, LoopingCuesPlayOn)
{
    TestBank looping;
    looping.name = "LOOP";
    looping.uFrames = 100;  // 100 ms
    looping.uLoop = plat::AUDIO_LOOP_FOREVER;
    ASSERT_EQ(Create(2, looping), 1);
    TestBank twice = looping;
    twice.name = "TWICE";
    // The loop value counts repeats after the first pass, so 1 gives two passes, 200 ms in all.
    twice.uLoop = 1;
    ASSERT_EQ(Create(3, twice), 1);
    const s32 iForever = SoundPlay(MakeSoundCueId(2, 0), nullptr, 1.0f, 0);
    const s32 iTwice = SoundPlay(MakeSoundCueId(3, 0), nullptr, 1.0f, 0);
    Frame(30);  // 500 ms
    EXPECT_TRUE(SoundIsVoiceSounding(iForever));
    // After 30 * 16667 us = 500.01 ms five passes of 100 ms are done and the sixth has begun,
    // which is counted too.
    EXPECT_EQ(CueOf(iForever).uPlays, 6u);
    EXPECT_FALSE(SoundIsVoiceActive(iTwice)) << "two passes of 100 ms are over";
}

TEST_F(VoiceTest, FadeOutOverThirtyFrames)
{
    CountingCallback callback;
    const s32 iVoice = SoundPlay(Cue(0), &callback, 1.0f, 0);
    // The engine's variable runs from 0 to 100, while voice volumes run from 0 to 1.
    EXPECT_FLOAT_EQ(EngineVolume(iVoice), 100.0f);
    ASSERT_EQ(SoundFadeOutVoice(iVoice, 30), 1);
    for (s32 i = 1; i <= 30; ++i) {
        Frame();
        // The fade is linear, one step per update: after 15 of 30 frames the voice is at 0.5 and
        // the engine at 50.
        EXPECT_NEAR(SoundGetVoice(iVoice)->fVolume, 1.0f - i / 30.0f, 1e-5f) << i;
        EXPECT_NEAR(EngineVolume(iVoice), 100.0f * (1.0f - i / 30.0f), 1e-3f) << i;
    }
    Frame();  // 31: the fade reports its end
    EXPECT_EQ(CueOf(iVoice).uState, u32(plat::CUE_STATE_PLAYING));
    // The fade-out flag has given way to the stop flag, but the cue still plays, now silent. The
    // stop itself comes one update later.
    EXPECT_EQ(SoundGetVoice(iVoice)->nFlags, VOICE_FLAG_STOP_AFTER_FADE);
    Frame();  // 32: stopped
    EXPECT_EQ(CueOf(iVoice).uState, u32(plat::CUE_STATE_STOPPED));
    // The 33rd update refreshes the stopped voice, tells the owner and frees it. A fade-out of n
    // frames thus holds its voice for n + 3 updates.
    Frame();
    EXPECT_EQ(callback.iStops, 1);
    EXPECT_EQ(SoundGetVoice(iVoice)->pCue, nullptr);
}

TEST_F(VoiceTest, FadeInRisesToTheVolumeAndAFadeOutStartsFromTheLevelReached)
{
    CountingCallback callback;
    const s32 iVoice = SoundPlay(Cue(0), &callback, 0.8f, 10);
    EXPECT_EQ(SoundGetVoice(iVoice)->nFlags, VOICE_FLAG_FADE_IN);
    EXPECT_EQ(callback.fVolume, 0.0f);
    EXPECT_EQ(callback.fTarget, 0.8f);
    EXPECT_EQ(EngineVolume(iVoice), 0.0f) << "the fade starts from silence at once";
    Frame(4);
    // 0.8 over 10 frames is 0.08 a frame, so 4 frames reach 0.32.
    EXPECT_NEAR(SoundGetVoice(iVoice)->fVolume, 0.32f, 1e-5f);

    ASSERT_EQ(SoundFadeOutVoice(iVoice, 4), 1);
    EXPECT_EQ(SoundGetVoice(iVoice)->nFlags, VOICE_FLAG_FADE_OUT);
    // The fade-out replaces the fade-in and takes 0.32 as its starting level. Over 4 frames that
    // is again 0.08 a frame, giving 0.16 after two; starting from 0.8 would make the sound jump
    // up.
    EXPECT_NEAR(callback.fTarget, 0.32f, 1e-5f);
    Frame(2);
    EXPECT_NEAR(SoundGetVoice(iVoice)->fVolume, 0.16f, 1e-5f);
    Frame(2);
    EXPECT_NEAR(SoundGetVoice(iVoice)->fVolume, 0.0f, 1e-5f);
    // The same three updates as after any fade-out: the end of the fade, the stop, and the refresh
    // that releases the callback.
    Frame(3);
    EXPECT_FALSE(callback.IsActive());

    // Without a fade the fade-in finishes the frame after its last step.
    CountingCallback other;
    const s32 iOther = SoundPlay(Cue(1), &other, 1.0f, 3);
    Frame(3);
    EXPECT_NEAR(SoundGetVoice(iOther)->fVolume, 1.0f, 1e-5f);
    // The volume is reached on the third frame, but the flag is cleared only on the update after
    // it.
    EXPECT_EQ(SoundGetVoice(iOther)->nFlags, VOICE_FLAG_FADE_IN);
    Frame();
    EXPECT_EQ(SoundGetVoice(iOther)->nFlags, 0u);
    // A fade-in of no frames puts the voice at its volume at once.
    ASSERT_EQ(SoundFadeInVoice(iOther, 0), 1);
    EXPECT_EQ(SoundGetVoice(iOther)->fVolume, 1.0f);
    EXPECT_FLOAT_EQ(EngineVolume(iOther), 100.0f);
}

TEST_F(VoiceTest, FadesWithoutACallback)
{
    const s32 iVoice = SoundPlay(Cue(0), nullptr, 0.5f, 20);
    // The fade's volume and target are kept in the callback, so without one the voice starts
    // directly at 0.5.
    EXPECT_EQ(SoundGetVoice(iVoice)->nFlags, 0u) << "no fade-in without a callback";
    EXPECT_FLOAT_EQ(EngineVolume(iVoice), 50.0f);
    // The fade-in is refused and the voice plays on, whereas the fade-out below is accepted and
    // carried out as a stop.
    EXPECT_EQ(SoundFadeInVoice(iVoice, 10), 0);
    EXPECT_EQ(SoundFadeOutVoice(iVoice, 10), 1);
    // No frame has run since the call, so the stop was immediate.
    EXPECT_EQ(CueOf(iVoice).uState, u32(plat::CUE_STATE_STOPPED)) << "a fade-out becomes a stop";
    // Free voices and bad indices.
    EXPECT_EQ(SoundFadeOutVoice(5, 10), 0);
    EXPECT_EQ(SoundFadeOutVoice(-1, 10), 0);
}

TEST_F(VoiceTest, CallbackStopFadesOrStops)
{
    CountingCallback callback;
    EXPECT_FALSE(callback.Stop(0)) << "not following a voice";
    const s32 iVoice = SoundPlay(Cue(0), &callback, 1.0f, 0);
    EXPECT_TRUE(callback.Stop(10));
    EXPECT_EQ(SoundGetVoice(iVoice)->nFlags, VOICE_FLAG_FADE_OUT);
    // A stop over 0 frames cuts short the fade that is still running, and the cue is stopped
    // before the next update.
    EXPECT_TRUE(callback.Stop(0));
    EXPECT_EQ(CueOf(iVoice).uState, u32(plat::CUE_STATE_STOPPED));
}

TEST_F(VoiceTest, ACallbackFollowsOneVoice)
{
    // Reused for a new cue, the callback leaves the voice it followed, which
    // ends its fade-out at once; that voice's end no longer reaches the owner.
    CountingCallback callback;
    const s32 iOld = SoundPlay(Cue(0), &callback, 1.0f, 0);
    // Only 5 of these 60 frames pass, so the old voice is still fading when its callback is taken
    // away.
    SoundFadeOutVoice(iOld, 60);
    Frame(5);
    const s32 iNew = SoundPlay(Cue(1), &callback, 1.0f, 30);
    EXPECT_EQ(callback.nVoice, iNew);
    EXPECT_EQ(SoundGetVoice(iOld)->pCallback, nullptr);
    // With its callback gone the old voice could not finish the fade, so it is stopped on the
    // spot.
    EXPECT_EQ(CueOf(iOld).uState, u32(plat::CUE_STATE_STOPPED));
    Frame(2);
    // The old voice ends within these two frames. A count of 1 here would mean that the owner of
    // the new voice had been told about the old one.
    EXPECT_EQ(callback.iStops, 0);
    EXPECT_EQ(callback.nVoice, iNew);
    // With the two frames above this makes 32, enough for the 30 steps of the fade-in and the
    // update that ends it.
    Frame(30);
    EXPECT_NEAR(SoundGetVoice(iNew)->fVolume, 1.0f, 1e-5f) << "the fade-in is not disturbed";

    // A callback destroyed while it follows a voice leaves it playing on.
    s32 iKept = -1;
    {
        // The inner scope destroys the callback while the voice is still playing. The voice must
        // drop its pointer, or the next update would use a dead object.
        CountingCallback shortLived;
        iKept = SoundPlay(Cue(3), &shortLived, 1.0f, 0);
        ASSERT_GE(iKept, 0);
    }
    EXPECT_EQ(SoundGetVoice(iKept)->pCallback, nullptr);
    Frame();
    EXPECT_TRUE(SoundIsVoiceSounding(iKept));
}

TEST_F(VoiceTest, CueIsSoundingOnlyWhenEveryVoiceOfItIs)
{
    EXPECT_FALSE(SoundIsCueSounding(Cue(0)));
    EXPECT_FALSE(SoundIsCueActive(Cue(0)));
    const s32 iA = SoundPlay(Cue(0), nullptr, 1.0f, 0);
    const s32 iB = SoundPlay(Cue(0), nullptr, 1.0f, 0);
    EXPECT_TRUE(SoundIsCueSounding(Cue(0)));
    EXPECT_TRUE(SoundIsCueActive(Cue(0)));
    // One voice let go with its release: stopping for one frame.
    SoundGetVoice(iA)->pCue->Stop(plat::AUDIO_STOP_RELEASE);
    Frame();
    EXPECT_EQ(SoundGetVoice(iA)->nState, SOUND_VOICE_STOPPING);
    EXPECT_TRUE(SoundIsVoiceSounding(iB));
    // One stopping voice is enough to make the answer for the whole cue false, even though iB
    // plays on.
    EXPECT_FALSE(SoundIsCueSounding(Cue(0)));
    EXPECT_FALSE(SoundIsCueActive(Cue(0)));
    // By now iA has ended and its voice is free, so only iB counts for the cue.
    Frame(2);
    EXPECT_TRUE(SoundIsCueSounding(Cue(0)));
}

TEST_F(VoiceTest, OperationsByCueBankAndAll)
{
    TestBank other;
    other.name = "OTHER";
    ASSERT_EQ(Create(2, other), 1);
    const s32 i0 = SoundPlay(Cue(0), nullptr, 1.0f, 0);
    const s32 i1 = SoundPlay(Cue(0), nullptr, 1.0f, 0);
    const s32 i2 = SoundPlay(Cue(1), nullptr, 1.0f, 0);
    const s32 i3 = SoundPlay(MakeSoundCueId(2, 0), nullptr, 1.0f, 0);
    // The count is 3 because voices i0, i1 and i2 are on bank 1; i3 belongs to bank 2 and must
    // play on.
    EXPECT_EQ(SoundPauseBank(1), 3);
    Frame();
    EXPECT_EQ(SoundGetVoice(i2)->nState, SOUND_VOICE_PAUSED);
    EXPECT_TRUE(SoundIsVoiceSounding(i3));
    EXPECT_EQ(SoundPauseBank(1), 0) << "paused voices are not active";
    // Operations on all voices answer with the number of voices gone through, 32, and not with the
    // four in use.
    EXPECT_EQ(SoundResumeAll(), 32);
    Frame();
    EXPECT_EQ(SoundStopByName(1, "c0", 0), 2);
    // An unknown cue name answers -1, which keeps it apart from 0 for a known cue with no active
    // voice.
    EXPECT_EQ(SoundStopByName(1, "nope", 0), -1);
    EXPECT_EQ(SoundStopCue(Cue(0), 0), 2) << "stopped voices stay active until the refresh";
    Frame();
    EXPECT_EQ(SoundStopCue(Cue(0), 0), 0);
    EXPECT_FALSE(SoundIsVoiceActive(i0));
    EXPECT_FALSE(SoundIsVoiceActive(i1));
    EXPECT_EQ(SoundStopBank(2), 1);
    Frame();
    EXPECT_FALSE(SoundIsVoiceActive(i3));
    EXPECT_TRUE(SoundIsVoiceActive(i2));
    EXPECT_EQ(SoundPauseAll(), 32);
    // The voices were paused just before with no update in between, so this also checks that a
    // stop reaches a paused cue.
    EXPECT_EQ(SoundStopAll(), 32);
    Frame();
    // One update is enough for the refresh to destroy every stopped cue.
    EXPECT_EQ(Engine()->GetStats().uCues, 0u);
}

TEST_F(VoiceTest, BadVoiceIndexesAnswerFailure)
{
    // Voice 0 plays throughout. If a bad index were bent to a real voice, the check after the loop
    // could find it stopped or paused.
    SoundPlay(Cue(0), nullptr, 1.0f, 0);
    // -1 and 32 are the nearest values outside the 32 voices; the other two are far outside on
    // each side.
    for (s32 iVoice : {-1, 32, 1000, -100000}) {
        SCOPED_TRACE(iVoice);
        EXPECT_EQ(SoundStopVoice(iVoice), 0);
        EXPECT_EQ(SoundStartVoice(iVoice), 0);
        EXPECT_EQ(SoundFadeInVoice(iVoice, 5), 0);
        EXPECT_EQ(SoundFadeOutVoice(iVoice, 5), 0);
        EXPECT_EQ(SoundPauseVoice(iVoice), 0);
        EXPECT_EQ(SoundResumeVoice(iVoice), 0);
        EXPECT_EQ(SoundSetVoiceVolume(iVoice, 0.5f), 0);
        EXPECT_FALSE(SoundIsVoiceSounding(iVoice));
        EXPECT_FALSE(SoundIsVoiceActive(iVoice));
        EXPECT_FALSE(SoundIsVoiceCueActive(iVoice, Cue(0)));
        EXPECT_EQ(SoundGetVoiceCue(iVoice), -1);
        EXPECT_EQ(SoundGetVoiceBank(iVoice), -1);
        EXPECT_EQ(SoundSetVoicePosition(iVoice, nullptr, nullptr, nullptr), nullptr);
        EXPECT_FALSE(SoundApply3D(iVoice));
    }
    EXPECT_TRUE(SoundIsVoiceSounding(0));
}

TEST_F(VoiceTest, VolumeReachesTheEngine)
{
    const s32 iVoice = SoundPlay(Cue(0), nullptr, 0.25f, 0);
    EXPECT_FLOAT_EQ(EngineVolume(iVoice), 25.0f);
    // The gain is worked out by the engine from the volume variable, 25 of 100, so it is compared
    // with a wider tolerance than the variable itself.
    EXPECT_NEAR(CueOf(iVoice).fGain, 0.25f, 0.005f);
    EXPECT_EQ(SoundSetVoiceVolume(iVoice, 0.75f), 1);
    EXPECT_FLOAT_EQ(EngineVolume(iVoice), 75.0f);
    // Prepared voices take their volume too.
    const s32 iPrep = SoundPrepare(Cue(1), nullptr, 0.5f);
    EXPECT_FLOAT_EQ(EngineVolume(iPrep), 50.0f);
}
