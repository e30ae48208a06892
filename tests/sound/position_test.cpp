// Positional voices: emitters, the listener and what reaches the cues.
#include <cmath>

#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Starts the sound system with one bank in slot 1, and asserts that positioning is ready, since
// each test of this fixture depends on it.
class PositionTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
        ASSERT_EQ(Create(1, TestBank{}), 1);
        ASSERT_TRUE(SoundIs3DReady());
    }
    static s32 Cue(s32 i) { return MakeSoundCueId(1, i); }
    // Cue variables of the standard settings: 0 Volume, 1 Distance, 2 DopplerPitchScalar, 3 OrientationAngle.
    f32 Variable(s32 iVoice, s32 iIndex) { return CueOf(iVoice).variables.at(size_t(iIndex)); }
};

}  // namespace

TEST_F(PositionTest, StartSetsTheEmitter)
{
    const Vector3 pos(10.0f, 0.0f, 20.0f);
    const s32 iVoice = SoundPlay3D(Cue(0), &pos, nullptr, nullptr, nullptr, 1.0f, 0);
    ASSERT_EQ(iVoice, 0);
    // The pointer stays on the live voice, so the checks after each SoundSetVoicePosition read the
    // new values through it.
    const SoundVoice* v = SoundGetVoice(iVoice);
    EXPECT_EQ(v->b3D, 1);
    EXPECT_EQ(v->emitter.vFront.z, 1.0f) << "a null front faces +z";
    EXPECT_EQ(v->emitter.vPosition.x, 10.0f);
    EXPECT_EQ(v->emitter.vVelocity.x, 0.0f);
    EXPECT_EQ(v->emitter.uChannelCount, 1u);
    EXPECT_EQ(v->dsp.uSrcChannelCount, 1u);
    EXPECT_EQ(v->dsp.uDstChannelCount, 2u);

    // The front is normalized: (3, 0, 4) has length 5, which gives 0.6 and 0.8.
    const Vector3 front(3.0f, 0.0f, 4.0f);
    SoundSetVoicePosition(iVoice, &pos, &front, nullptr);
    EXPECT_FLOAT_EQ(v->emitter.vFront.x, 0.6f);
    EXPECT_FLOAT_EQ(v->emitter.vFront.z, 0.8f);
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    // A null position sets the emitter to the origin; it does not mean "keep the old one". The
    // zero front has no length to divide by and is stored as it is.
    SoundSetVoicePosition(iVoice, nullptr, &zero, nullptr);
    EXPECT_EQ(v->emitter.vFront.z, 0.0f) << "a zero front stays zero";
    EXPECT_EQ(v->emitter.vPosition.x, 0.0f);

    const SoundListener* pListener = SoundGetListener(0);
    ASSERT_NE(pListener, nullptr);
    EXPECT_EQ(pListener->listener.vFront.z, 1.0f);
    EXPECT_EQ(pListener->listener.vTop.y, 1.0f);
    // The returned pointer is the listener that was set. A null front here replaces the starting
    // +z with zero, unlike the null front of a new emitter, while a null top still gives +y.
    EXPECT_EQ(SoundSetListener(0, &pos, nullptr, nullptr), pListener);
    EXPECT_EQ(pListener->listener.vFront.z, 0.0f) << "a null listener front is zero";
    EXPECT_EQ(pListener->listener.vTop.y, 1.0f);
    // The standard setup has one listener, index 0; an index on either side of it gives null and
    // sets nothing.
    EXPECT_EQ(SoundSetListener(1, &pos, nullptr, nullptr), nullptr);
    EXPECT_EQ(SoundSetListener(-1, &pos, nullptr, nullptr), nullptr);
}

TEST_F(PositionTest, DistanceFactorFollowsTheCurve)
{
    struct Case {
        f32 fDistance;
        f32 fFactor;
    };
    // The volume is full up to 1500 and falls in a straight line to nothing at 3000, so 2250 gives
    // (3000 - 2250) / 1500 = 0.5. The last case lies beyond the end, where the factor stays at 0.
    const Case aCases[] = {{0.0f, 1.0f}, {1500.0f, 1.0f}, {2250.0f, 0.5f}, {3000.0f, 0.0f}, {4000.0f, 0.0f}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.fDistance);
        const Vector3 pos(0.0f, 0.0f, c.fDistance);
        const s32 iVoice = SoundPlay3D(Cue(0), &pos, nullptr, nullptr, nullptr, 1.0f, 0);
        Frame();
        const plat::HeadlessCueInfo info = CueOf(iVoice);
        ASSERT_EQ(info.matrix.size(), 2u);
        // Straight ahead: both speakers alike, with constant power.
        EXPECT_NEAR(info.matrix[0], info.matrix[1], 1e-6f);
        // Constant power means the squares add up to the factor squared. For 0.5 the sum is 0.25,
        // so each speaker gets about 0.354, not 0.25.
        EXPECT_NEAR(info.matrix[0] * info.matrix[0] + info.matrix[1] * info.matrix[1], c.fFactor * c.fFactor, 1e-5f);
        EXPECT_FLOAT_EQ(Variable(iVoice, 1), c.fDistance);
        EXPECT_FLOAT_EQ(Variable(iVoice, 2), 1.0f) << "no velocity, no Doppler shift";
        // The frame after the stop lets it take effect before the next case starts its own voice.
        SoundStopVoice(iVoice);
        Frame();
    }
}

TEST_F(PositionTest, PanAndAngleFollowTheListenerAndEmitter)
{
    // 1000 is within the range of full volume, so the coefficients show the pan alone. The emitter
    // faces -x, straight at the listener in the origin, hence the angle of 0.
    const Vector3 right(1000.0f, 0.0f, 0.0f);
    const Vector3 facingListener(-1.0f, 0.0f, 0.0f);
    const s32 iVoice = SoundPlay3D(Cue(0), &right, &facingListener, nullptr, nullptr, 1.0f, 0);
    Frame();
    plat::HeadlessCueInfo info = CueOf(iVoice);
    EXPECT_NEAR(info.matrix[0], 0.0f, 1e-6f);
    EXPECT_NEAR(info.matrix[1], 1.0f, 1e-6f);
    EXPECT_NEAR(Variable(iVoice, 3), 0.0f, 1e-3f);

    // Turned about, the listener hears it on its left; the emitter faces away: 180 degrees.
    const Vector3 back(0.0f, 0.0f, -1.0f);
    // Facing -z, the listener has -x on its right, so the unmoved emitter at +x passes to its
    // left. Position and top are null and take their defaults.
    SoundSetListener(0, nullptr, &back, nullptr);
    const Vector3 away(1.0f, 0.0f, 0.0f);
    SoundSetVoicePosition(iVoice, &right, &away, nullptr);
    Frame();
    info = CueOf(iVoice);
    EXPECT_NEAR(info.matrix[0], 1.0f, 1e-6f);
    EXPECT_NEAR(info.matrix[1], 0.0f, 1e-6f);
    EXPECT_NEAR(Variable(iVoice, 3), 180.0f, 1e-3f);

    // Moving towards a still listener raises the pitch.
    const Vector3 approach(-100.0f, 0.0f, 0.0f);
    // The emitter is at +x and moves along -x, towards the origin. The velocity matters here, not
    // the position, which stays the same.
    SoundSetVoicePosition(iVoice, &right, &away, &approach);
    Frame();
    EXPECT_GT(Variable(iVoice, 2), 1.0f);
}

TEST_F(PositionTest, PlainStartAfterA3DUsePlaysUnpanned)
{
    const Vector3 pos(500.0f, 0.0f, 0.0f);
    const s32 iVoice = SoundPlay3D(Cue(0), &pos, nullptr, nullptr, nullptr, 1.0f, 0);
    Frame();
    SoundStopVoice(iVoice);
    Frame();
    // The plain start gets the voice the 3-D one has just left. It must clear b3D, or the old
    // emitter would go on panning a sound that has no position.
    ASSERT_EQ(SoundPlay(Cue(1), nullptr, 1.0f, 0), iVoice);
    EXPECT_EQ(SoundGetVoice(iVoice)->b3D, 0);
    Frame(2);
    EXPECT_TRUE(CueOf(iVoice).matrix.empty());
    EXPECT_FALSE(SoundApply3D(iVoice));
    // The emitter keeps its last position between uses.
    EXPECT_EQ(SoundGetVoice(iVoice)->emitter.vPosition.x, 500.0f);
}

// Positioning needs a speed of sound above zero and at least one listener. Without them a 3-D
// start still succeeds and sounds, just with no matrix set.
TEST_F(SoundTest, NoPositioningWithoutSpeedOfSoundOrListener)
{
    CSoundSettingsWriter settings = CSoundSettingsWriter::Standard();
    CSoundSettingsWriter noSpeed;
    noSpeed.Category("Global");
    noSpeed.Category("Default", 0);
    noSpeed.Variable("Volume", SOUND_VARIABLE_CUE, 100.0f, 0.0f, 100.0f, SOUND_VARIABLE_VOLUME);
    // Copied before the variable is added, so the two settings differ in one thing: the speed is
    // absent in the first and present but 0 in the second.
    CSoundSettingsWriter zeroSpeed = noSpeed;
    zeroSpeed.Variable("SpeedOfSound", SOUND_VARIABLE_GLOBAL, 0.0f, 0.0f, 1000.0f);
    for (const CSoundSettingsWriter* p : {&noSpeed, &zeroSpeed}) {
        // Each round initializes again, since the settings are given to Start and the bank is
        // built to match them.
        SoundInit(nullptr);
        Start(p->BuildAcf());
        EXPECT_FALSE(SoundIs3DReady());
        TestBank bank;
        bank.pSettings = p;
        ASSERT_EQ(Create(1, bank), 1);
        const Vector3 pos(100.0f, 0.0f, 0.0f);
        const s32 iVoice = SoundPlay3D(MakeSoundCueId(1, 0), &pos, nullptr, nullptr, nullptr, 1.0f, 0);
        ASSERT_GE(iVoice, 0);
        Frame();
        EXPECT_TRUE(SoundIsVoiceSounding(iVoice));
        EXPECT_TRUE(CueOf(iVoice).matrix.empty());
    }
    SoundConfig config;
    config.nListeners = 0;
    SoundInit(&config);
    Start(settings.BuildAcf());
    EXPECT_FALSE(SoundIs3DReady());
    EXPECT_EQ(SoundSetListener(0, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(SoundTest, ThreeDVoicesMustFitTheMatrix)
{
    plat::HeadlessAudioConfig config;
    // Six output channels, so the matrix needs six coefficients for each source channel.
    config.mixFormat = {6, 0x3F, 48000};  // 5.1
    plat::SetHeadlessAudioConfig(config);
    Start();
    ASSERT_TRUE(SoundIs3DReady());
    TestBank six;
    six.uChannels = 6;
    TestBank eight;
    eight.name = "EIGHT";
    // Seven source channels are one more than fits: 7 x 6 = 42 coefficients, against 6 x 6 = 36
    // for the other bank.
    eight.uChannels = 7;
    ASSERT_EQ(Create(1, six), 1);
    ASSERT_EQ(Create(2, eight), 1);
    const Vector3 pos(0.0f, 0.0f, -100.0f);  // behind
    const s32 iSix = SoundPlay3D(MakeSoundCueId(1, 0), &pos, nullptr, nullptr, nullptr, 1.0f, 0);
    const s32 iEight = SoundPlay3D(MakeSoundCueId(2, 0), &pos, nullptr, nullptr, nullptr, 1.0f, 0);
    Frame();
    const plat::HeadlessCueInfo six36 = CueOf(iSix);
    ASSERT_EQ(six36.matrix.size(), 36u);
    // Behind, between the two back speakers (channels 4 and 5), for every source channel.
    for (s32 s = 0; s < 6; ++s) {
        // The matrix holds a row of six outputs per source channel: for source 2 the first back
        // speaker is at 2 * 6 + 4 = 16. Each back speaker gets the square root of 0.5, about
        // 0.707, so the power still adds up to 1.
        EXPECT_NEAR(six36.matrix[size_t(s * 6 + 4)], std::sqrt(0.5f), 1e-5f);
        EXPECT_NEAR(six36.matrix[size_t(s * 6 + 5)], std::sqrt(0.5f), 1e-5f);
        EXPECT_EQ(six36.matrix[size_t(s * 6 + 3)], 0.0f) << "nothing to the low-frequency speaker";
    }
    // 7 x 6 coefficients do not fit: that voice is not positioned, and plays on.
    EXPECT_TRUE(CueOf(iEight).matrix.empty());
    EXPECT_TRUE(SoundIsVoiceSounding(iEight));
}
