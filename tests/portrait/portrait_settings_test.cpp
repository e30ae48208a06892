// Automatic-animation state, settings and properties.
#include <cmath>

#include "portrait/face_motion.h"
#include "portrait/face_settings.h"
#include "portrait/face_swap.h"
#include "portrait_fixture.h"

namespace {

// An instance with n channels and its automatic state.
struct AutoInstance {
    FaceInstance sInst = {};
    // The channel count has to be set before the state is initialised, because the state holds
    // arrays with one entry per channel. EXPECT is used because a constructor cannot contain the
    // ASSERT forms, which return.
    explicit AutoInstance(s32 nChannels)
    {
        sInst.nChannelCount = nChannels;
        EXPECT_EQ(1, FaceInitAutoState(&sInst));
    }
    ~AutoInstance() { FaceFreeAutoState(&sInst); }
};

class FaceSettingsTest : public PortraitTest {};

TEST_F(FaceSettingsTest, DefaultsAndTheBlockSettings)
{
    AutoInstance a(8);
    FaceInstance& p = a.sInst;
    EXPECT_EQ(2, p.sSwayX.nCurve);
    EXPECT_EQ(1, p.sSwayY.nCurve);
    // Index 7 is the last of the 8 channels and 130 the last layer id, so these checks also show
    // that the defaults reach the end of their arrays.
    EXPECT_EQ(-90.0f, p.sIdle.pfPhase[7]);
    EXPECT_EQ(1.0f, p.sIdle.pfGain[0]);
    EXPECT_EQ(1.0f, p.sLook.sScale.fTo);
    EXPECT_EQ(-0.0375f, p.sLook.fLidCoupling);
    EXPECT_EQ(1.0f, p.asLayerFadeOut[130].fDuration);

    FaceAutoSettings s = FaceDefaultAutoSettings();
    FaceGetLastError();
    FaceApplyAutoSettings(&p, &s);
    EXPECT_EQ(0, FaceGetLastError());
    EXPECT_EQ(6.0f, p.sSwayZ.fAmplitude);
    EXPECT_EQ(5, p.sBlink.anKindWeight[0]);

    // A zero interval scale and zero blink weights are refused; the rest is stored.
    s.fBlinkInterval = 0.0f;
    // Bad and good values are mixed in one call. The refused fields must keep what they had (1.0
    // and 5) while the others still take effect, so an error here does not mean that nothing
    // changed.
    s.anBlinkWeight[0] = s.anBlinkWeight[1] = s.anBlinkWeight[2] = 0;
    s.afSwayAmplitude[0] = 0.0f;
    s.bGazeOn = 0;
    FaceApplyAutoSettings(&p, &s);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(1.0f, p.sBlink.fIntervalScale);
    EXPECT_EQ(5, p.sBlink.anKindWeight[0]);
    EXPECT_EQ(0.0f, p.sSwayX.fAmplitude) << "amplitudes may be 0";
    EXPECT_EQ(0, p.sGaze.bOn);

    // Scales and speeds that are no number are refused like 0.
    for (f32 fBad : {NAN, INFINITY, -INFINITY}) {
        // Starting again from the defaults leaves just the four fields set below as bad. The gaze
        // limit of 0.2 is valid and shows that the rest is stored.
        s = FaceDefaultAutoSettings();
        // These need their own check: a test for x <= 0 is false for NaN and for positive
        // infinity, so it would let both through.
        s.fBlinkInterval = s.fGazeInterval = s.afSwayInterval[2] = s.fBreathSpeed = fBad;
        s.fGazeLimitX = 0.2f;
        FaceApplyAutoSettings(&p, &s);
        EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
        EXPECT_EQ(1.0f, p.sBlink.fIntervalScale);
        EXPECT_EQ(1.0f, p.sGaze.fIntervalScale);
        EXPECT_EQ(1.0f, p.sSwayZ.fIntervalScale);
        EXPECT_EQ(1.0f, p.sIdle.fBreathSpeed);
        EXPECT_EQ(0.2f, p.sGaze.fLimitX);
    }
}

TEST_F(FaceSettingsTest, Properties)
{
    AutoInstance a(8);
    FaceInstance& p = a.sInst;
    FaceSetAutoSwitch(&p, 20, 0);
    EXPECT_EQ(0, p.sIdle.bBreathOn);
    EXPECT_EQ(0, FaceGetLastError());
    // Each property id belongs to one kind of value. 19 is refused as a switch, although it is the
    // id used for the idle gains further down.
    FaceSetAutoSwitch(&p, 19, 1);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(-1, FaceGetAutoSwitch(&p, 3));
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetAutoFloat(&p, 17, 0.0f);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(1.0f, FaceGetAutoFloat(&p, 17));
    // Whether 0 is allowed depends on the property: 17 refuses it and keeps 1, while 14 stores it.
    FaceSetAutoFloat(&p, 14, 0.0f);
    EXPECT_EQ(0.0f, FaceGetAutoFloat(&p, 14));
    // An id that is not a float property also returns 0, so only the error tells this apart from
    // the real 0 of property 14.
    EXPECT_EQ(0.0f, FaceGetAutoFloat(&p, 11));
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());

    const s32 slow[3] = {0, 1, 0};
    FaceSetBlinkWeights(&p, 11, slow);
    s32 w[3] = {};
    FaceGetBlinkWeights(&p, 11, w);
    EXPECT_EQ(1, w[1]);
    // The sum is 1, so the refusal comes from the single negative weight and not from a total of
    // 0.
    const s32 negative[3] = {-1, 2, 0};
    FaceSetBlinkWeights(&p, 11, negative);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetBlinkWeights(&p, 12, slow);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());

    // Gains are limited to the range 0 to 1 instead of being refused: -1 becomes 0, 0.5 stays and
    // 2 becomes 1. The array needs one value for each of the 8 channels.
    const f32 gains[8] = {-1, 0.5f, 2, 0, 0, 0, 0, 1};
    FaceSetIdleGains(&p, 19, gains);
    f32 out[8];
    FaceGetIdleGains(&p, 19, out);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.5f, out[1]);
    EXPECT_EQ(1.0f, out[2]);
}

TEST_F(FaceSettingsTest, ChannelWaves)
{
    AutoInstance a(8);
    FaceInstance& p = a.sInst;
    FaceChannelWaveTable t = {};
    t.aEntry[0] = {0, 100, 2.0f, 3.0f};    // empty
    t.aEntry[1] = {3, 200, 4.0f, 5.0f};    // stored, never animated
    t.aEntry[2] = {6, 300, 6.0f, 7.0f};
    t.aEntry[3] = {8, 1, 1.0f, 1.0f};      // past the channels
    t.aEntry[4] = {-5, 1, 1.0f, 1.0f};     // names no channel
    t.aEntry[5] = {-1, 1, 1.0f, 1.0f};     // empty
    // Channel 7 is switched on first and is not named in the table, so finding it off afterwards
    // proves that the old waves were cleared.
    FaceSetChannelWave(&p, 7, 1, 1.0f, 1.0f, 1);
    EXPECT_EQ(1, FaceSetChannelWaves(&p, &t));
    EXPECT_EQ(0, p.sIdle.pbOn[0]);
    EXPECT_EQ(1, p.sIdle.pbOn[3]);
    EXPECT_EQ(200u, p.sIdle.pnDelay[3]);
    EXPECT_EQ(1, p.sIdle.pbOn[6]);
    EXPECT_EQ(7.0f, p.sIdle.pfAmplitude[6]);
    EXPECT_EQ(0, p.sIdle.pbOn[7]) << "channels from 5 are reset first";
    EXPECT_EQ(-1, FaceSetChannelWaves(&p, nullptr));

    // A byte-reversed table reads the same.
    FaceChannelWaveTable big = t;
    FaceSwapChannelWaves(&big);
    AutoInstance b(8);
    // The last argument says that the table is byte-reversed. The comparison spans all 8 channels,
    // including channel 7, which was set beforehand in only one of the two instances.
    EXPECT_EQ(1, FaceLoadChannelWaves(&b.sInst, &big, 1));
    EXPECT_EQ(0, std::memcmp(p.sIdle.pnDelay, b.sInst.sIdle.pnDelay, 8 * 4));
    EXPECT_EQ(0, std::memcmp(p.sIdle.pfSpeed, b.sInst.sIdle.pfSpeed, 8 * 4));

    FaceRestartChannels(&p, 1234);
    EXPECT_EQ(1, p.sIdle.bActive);
    EXPECT_EQ(1234u, p.sIdle.pnStart[6]);
    EXPECT_EQ(0u, p.sIdle.pnStart[3]) << "waves run from channel 5 up";
    // Stopping does not switch the waves off at once: it marks them as stopping and keeps 500 as
    // the length of the fade.
    FaceStopChannelWaves(&p, 500);
    EXPECT_EQ(1, p.sIdle.bStopping);
    EXPECT_EQ(500, p.sIdle.nFadeDuration);

    // Setting a single wave is stricter than loading a table: channel 4 is refused here, whereas
    // the table could store one for channel 3.
    FaceSetChannelWave(&p, 4, 1, 1.0f, 1.0f, 1);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceClearChannelWave(&p, 6);
    EXPECT_EQ(0.0f, p.sIdle.pfGain[6]);
}

TEST_F(FaceSettingsTest, FailedAllocationsLeaveNothing)
{
    // The first 12 allocations are failed in turn. Each has to make the initialisation fail, so it
    // must go on making at least 12 allocations for this bound to hold.
    for (s32 nFail = 0; nFail < 12; ++nFail) {
        FailingAllocator::Install(nFail);
        // A bare instance is used because AutoInstance expects success and releases the state
        // itself. Here the failed initialisation must have released everything before it returns.
        FaceInstance inst = {};
        inst.nChannelCount = 4;
        EXPECT_EQ(0, FaceInitAutoState(&inst)) << nFail;
        EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError());
        EXPECT_EQ(0, FailingAllocator::nLive) << nFail;
        // The pointer must be null again, since one left set would lead to memory that has already
        // been released.
        EXPECT_EQ(nullptr, inst.sIdle.pbOn);
    }
}

}  // namespace
