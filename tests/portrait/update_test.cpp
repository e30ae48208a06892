// Motion playback: cross-fade, sampling with loops, keep weights, the pose
// accessors and the results of FaceUpdate.
#include <cmath>

#include "live_face_fixture.h"
#include "portrait/face_interface.h"
#include "portrait/face_pose.h"
#include "portrait/face_register.h"

namespace {

using FaceUpdateTest = LiveFaceTest;

TEST_F(FaceUpdateTest, PoseAccessorsClampAndRefuseBadEyes)
{
    const f32 s[4] = {-1.0f, 0.5f, 2.0f, 0.25f};
    const f32 a[4] = {1.5f, 0.7f, -0.2f, 0.343f};
    // Lid values are clamped to 0..1 one by one: -1 is stored as 0 and 2 as 1, while values inside
    // the range are kept.
    FacePoseSetLids(p, 1, s, a);
    f32 so[4], ao[4];
    FacePoseGetLids(p, 1, so, ao);
    EXPECT_EQ(0.0f, so[0]);
    EXPECT_EQ(1.0f, so[2]);
    EXPECT_EQ(1.0f, ao[0]);
    EXPECT_EQ(0.0f, ao[2]);
    FacePoseSetLidFloor(p, 0, 3.0f);
    EXPECT_EQ(1.0f, FacePoseGetLidFloor(p, 0));
    // Clamping is silent: values out of range are not reported as an argument error, whereas a bad
    // eye index is.
    EXPECT_EQ(FACE_ERROR_NONE, FaceGetLastError());

    FacePoseSetEye(p, 2, 9.0f, 9.0f);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    // The getter answers -1 for a bad eye, a value that a clamped floor can never have.
    EXPECT_EQ(-1.0f, FacePoseGetLidFloor(p, -1));
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    // The refused call for eye 2 must not have written its 9.0 into the left eye's position.
    EXPECT_NE(9.0f, p->afEyePosL[0]);

    f32 ch[CHANNELS] = {-1, 0.5f, 2, 0, 0, 0, 0, 1};
    FacePoseSetChannels(p, ch);
    EXPECT_EQ(0.0f, p->pChannelInput[0]);
    EXPECT_EQ(1.0f, p->pChannelInput[2]);
    EXPECT_EQ(0.5f, p->pChannelInput[1]);
}

TEST_F(FaceUpdateTest, CrossFadeHandsOverAfterItsEnd)
{
    StillFace();
    FaceBmam* m = Motion(100, 30.0f);
    ASSERT_NE(nullptr, m);
    // Update's result tells the states apart: 0 with nothing to play, -1 while the start time lies
    // ahead, 1 while a motion is applied.
    EXPECT_EQ(0, Update(900)) << "no motion yet";
    // The fade starts at time 1000 and lasts 300, so 1150 is half-way, with a blend of 150 / 300 =
    // 0.5.
    ASSERT_EQ(1, FaceStartMotion(p, m, 1000, 300, 0));
    EXPECT_EQ(-1, Update(999)) << "before the fade's start";

    ASSERT_EQ(1, Update(1150));
    EXPECT_FLOAT_EQ(0.5f, p->fBlend);
    // Placement: the present (0, 0, 1) mixed half-way with the motion's.
    EXPECT_FLOAT_EQ(0.0625f, fX);
    // The scale goes from the present 1 to the motion's 2, which makes 1.5 half-way, just as x is
    // half of 0.125.
    EXPECT_FLOAT_EQ(1.5f, fScale);
    // Layer record 1 (id 2): present 0.625 (the block's) to the key 0.5.
    EXPECT_FLOAT_EQ(0.5f * 0.5f + 0.5f * 0.625f, p->pLayers[1].fOpacity);

    ASSERT_EQ(1, Update(1300));
    EXPECT_EQ(1.0f, p->fBlend);
    // At exactly 1300 the weight is whole but the fade still counts as running, so the motion is
    // not yet in pMotion. The hand-over comes with the first update after the end.
    EXPECT_EQ(1, p->bBlending);
    EXPECT_EQ(nullptr, p->pMotion);
    EXPECT_FLOAT_EQ(0.5f, p->pLayers[1].fOpacity) << "the old side contributes nothing";

    ASSERT_EQ(1, Update(1301));
    EXPECT_EQ(0, p->bBlending);
    EXPECT_EQ(m, p->pMotion);
    // After the hand-over the motion sits in one slot only; the next slot is cleared and free for
    // another start.
    EXPECT_EQ(nullptr, p->pNextMotion);
    EXPECT_FLOAT_EQ(0.125f, fX);
    EXPECT_FLOAT_EQ(2.0f, fScale);
}

TEST_F(FaceUpdateTest, VariantsSwitchPastHalfAndLayerFadesDelay)
{
    StillFace();
    // Part type 1 (upper teeth) has variant 1 in the block; a stand-in
    // default mesh lets it be selected (nothing draws here).
    static s32 nMeshStandIn = 0;
    p->apPartTypeDefault[1] = reinterpret_cast<FaceHostMesh*>(&nMeshStandIn);
    FaceBmam* m = Motion(100, 10.0f);
    // All frames get variant 1, so which variant is shown depends on the blend weight alone and
    // not on the frame that was sampled.
    for (s32 i = 0; i < m->nFrameCount; ++i) {
        m->pFrames[i].anPartVariant[1] = 1;
    }
    // Layer id 2 (record 1) fades in after half the fade.
    ASSERT_EQ(1, FaceSetLayerFade(p, 2, 0, 0.5f, 0.5f));
    ASSERT_EQ(1, FaceStartMotion(p, m, 1000, 100, 0));
    // The weight is 0.25 and the layer's delay of half the fade, 50, has not passed. Only the old
    // side counts: 0.75 × 0.625 = 0.46875.
    ASSERT_EQ(1, Update(1025));
    EXPECT_FLOAT_EQ(0.75f * 0.625f, p->pLayers[1].fOpacity) << "not yet fading in, 3/4 of the old";
    // This update matters for the layer value below: each result becomes the present value of the
    // next update, so here 0.46875 is halved to 0.234375.
    ASSERT_EQ(1, Update(1050));
    EXPECT_EQ(0, p->anPartTypeVariant[1]) << "weight 0.5 still takes the old side";
    ASSERT_EQ(1, Update(1075));
    EXPECT_EQ(1, p->anPartTypeVariant[1]);
    // (75 − 50) / (100 × 0.5) of the new side, 1/4 of the present (the
    // previous update's 0.5 × 0.46875).
    EXPECT_FLOAT_EQ(0.5f * 0.5f + 0.25f * 0.234375f, p->pLayers[1].fOpacity);
    FaceSelectPartVariant(p, 1, 0);
    p->apPartTypeDefault[1] = nullptr;
    p->apPartTypeCurrent[1] = nullptr;
    p->pMeshTeethUpper = nullptr;
}

TEST_F(FaceUpdateTest, ZeroLengthFadeIsWholeAtItsStart)
{
    StillFace();
    FaceBmam* m = Motion(100, 30.0f);
    ASSERT_EQ(1, FaceStartMotion(p, m, 5000, 0, 0));
    // No time has passed in a fade of length 0, so a plain division would be 0 / 0. The weight is
    // taken as 1 instead, and the loop below checks that no layer ended up as a NaN.
    ASSERT_EQ(1, Update(5000));
    EXPECT_EQ(1.0f, p->fBlend);
    EXPECT_FLOAT_EQ(0.125f, fX);
    EXPECT_FLOAT_EQ(0.5f, p->pLayers[1].fOpacity);
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        EXPECT_TRUE(std::isfinite(p->pLayers[i].fOpacity));
    }
    ASSERT_EQ(1, Update(5001));
    EXPECT_EQ(m, p->pMotion);
    EXPECT_EQ(0, p->bBlending);
}

TEST_F(FaceUpdateTest, LoopWrapsThenReleasesIntoTheTail)
{
    StillFace();
    // 40 frames at 10 a second, loop 10..19 (stored end 20).
    FaceBmam* m = Motion(40, 10.0f, 10, 20);
    // The stored end is exclusive, while nLoopEnd is the last frame that belongs to the loop.
    ASSERT_EQ(19, m->nLoopEnd);
    ASSERT_EQ(1, FaceStartMotion(p, m, 1000, 0, 1));
    // With a fade of length 0, the first update after the start time moves the motion into
    // pMotion; the positions below are then sampled from it.
    ASSERT_EQ(1, Update(1001));
    ASSERT_EQ(m, p->pMotion);

    // Frame 19 has no successor inside the loop, so it is held rather than mixed with frame 20 of
    // the tail. The head angle equals the frame position in these motions, which makes the sampled
    // position visible.
    ASSERT_EQ(1, Update(1000 + 1950));   // position 19.5: frame 19 alone
    EXPECT_FLOAT_EQ(19.0f, p->afHeadAngle[0]);
    // 2550 ms at 10 frames a second is position 25.5. One pass of 10 frames is taken off, leaving
    // 15.5, half-way between frames 15 and 16.
    ASSERT_EQ(1, Update(1000 + 2550));   // 25.5: frames 15 and 16, pass 1
    EXPECT_FLOAT_EQ(15.5f, p->afHeadAngle[0]);
    EXPECT_EQ(1, m->nLoopPass);
    ASSERT_EQ(1, Update(1000 + 3500));   // 35.0: pass 2
    EXPECT_EQ(2, m->nLoopPass);
    EXPECT_FLOAT_EQ(15.0f, p->afHeadAngle[0]);

    // Releasing keeps the passes already made. The two passes go on being subtracted, so playback
    // runs on from the loop into the tail without a jump.
    FaceReleaseMotionLoop(p);
    EXPECT_EQ(1, m->bLoopRelease);
    ASSERT_EQ(1, Update(1000 + 4500));   // 45.0 - 2 × 10: frame 25 of the tail
    EXPECT_FLOAT_EQ(25.0f, p->afHeadAngle[0]);
    ASSERT_EQ(1, Update(1000 + 5800));   // frame 38, the last with a successor
    EXPECT_FLOAT_EQ(38.0f, p->afHeadAngle[0]);
    EXPECT_EQ(1, FaceGetMotionState(p));
    // 59 - 2 × 10 = 39 is past the last position that can be played, so the update returns 0 and
    // lets go of the motion.
    EXPECT_EQ(0, Update(1000 + 5900)) << "frame 39 passes the frame count - 2";
    EXPECT_EQ(nullptr, p->pMotion);
    EXPECT_EQ(-1, FaceGetMotionState(p));
}

TEST_F(FaceUpdateTest, NonLoopingMotionEndsTwoFramesShort)
{
    StillFace();
    FaceBmam* m = Motion(10, 10.0f);
    ASSERT_EQ(1, FaceStartMotion(p, m, 1000, 0, 0));
    ASSERT_EQ(1, Update(1001));
    // 799 ms is position 7.99, the last millisecond that still plays. Position 8 ends a motion
    // that does not loop.
    EXPECT_EQ(1, Update(1000 + 799));
    EXPECT_EQ(0, Update(1000 + 800)) << "position 8 = N - 2";
    // When nothing plays the caller still gets a usable placement, offset 0 and scale 1, instead
    // of the motion's last one.
    EXPECT_EQ(0.0f, fX);
    EXPECT_EQ(1.0f, fScale) << "sane placement after a 0";
    EXPECT_EQ(0, Update(1000 + 900));
}

TEST_F(FaceUpdateTest, KeepWeightsAndLipChannels)
{
    struct Case {
        f32 fKeep;
        f32 fHeadX;     // key 1 over a present 2
        f32 fChannel3;  // key 0.5 over a present 0.25
        f32 fChannel5;  // shape channel: key 0.25 added to a present 0.5
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.5f, 0.75f},
        {1.0f, 3.0f, 0.75f, 0.75f},
        {0.5f, 2.0f, 0.625f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fKeep);
        // Each case needs a fresh face, since the pose, channels and clock left by the previous
        // one would change the present values. The framework's own TearDown then closes the last
        // case.
        TearDown();
        SetUp();
        StillFace();
        FaceSetBasePose(p, 0, 2.0f, 0.0f, 0.0f, 1.0f);
        f32 targets[CHANNELS] = {0, 0, 0, 0.65f, 0, 0.5f, 0, 0};
        FaceSetChannelTargets(p, 1, targets, 1.0f);
        FaceBmam* m = Motion(100, 10.0f, 0, 0, c.fKeep);
        for (s32 i = 0; i < 100; ++i) {
            // A constant key makes the head result independent of the frame: key + keep × present
            // is 1 + 0 × 2 = 1, 1 + 1 × 2 = 3 and 1 + 0.5 × 2 = 2.
            m->pFrames[i].afHeadAngle[0] = 1.0f;
        }
        ASSERT_EQ(1, FaceStartMotion(p, m, 1000, 0, 0));
        ASSERT_EQ(1, Update(1001));
        ASSERT_EQ(1, Update(1100));
        EXPECT_FLOAT_EQ(c.fHeadX, p->afHeadAngle[0]);
        // Channel 3's automatic value is idle output −0.4 + the tween's 0.65.
        EXPECT_FLOAT_EQ(c.fChannel3, p->pChannelInput[3]);
        // The shape channel gives 0.25 + 0.5 = 0.75 in all three cases, because the keep weight
        // does not apply to it.
        EXPECT_FLOAT_EQ(c.fChannel5, p->pChannelInput[5]);
    }
}

TEST_F(FaceUpdateTest, SameTimeKeepsStateAndPlacement)
{
    FaceBmam* m = Motion(100, 10.0f);
    ASSERT_EQ(1, FaceStartMotion(p, m, 1000, 200, 0));
    ASSERT_EQ(1, Update(1100));
    const f32 fFirstX = fX;
    // These values are planted so that a recalculation would overwrite them. A second update at
    // the same time leaves the layer and the head alone but still hands out the placement again,
    // so only fX returns to its first value.
    p->pLayers[0].fOpacity = 0.875f;
    p->afHeadAngle[0] = 42.0f;
    fX = -9.0f;
    ASSERT_EQ(1, Update(1100));
    EXPECT_EQ(fFirstX, fX);
    EXPECT_EQ(0.875f, p->pLayers[0].fOpacity);
    EXPECT_EQ(42.0f, p->afHeadAngle[0]);
}

TEST_F(FaceUpdateTest, MotionSettingsGovernTheAnimators)
{
    FaceBmam* m = Motion(100, 10.0f);
    m->sSettings.fBlinkInterval = 0.0f;   // refused on every changed update
    m->sSettings.afSwayAmplitude[1] = 2.5f;
    ASSERT_EQ(1, FaceStartMotion(p, m, 1000, 0, 0));
    ASSERT_EQ(1, Update(1001));
    ASSERT_EQ(1, Update(1050));
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    // The refused interval leaves the blink scale at 1 and does not hold back the other settings:
    // the sway amplitude of 2.5 is still applied.
    EXPECT_EQ(1.0f, p->sBlink.fIntervalScale);
    EXPECT_EQ(2.5f, p->sSwayY.fAmplitude);
    EXPECT_EQ(0, p->sBlink.bOn);
}

TEST_F(FaceUpdateTest, RunsOnAcrossTheClockWrap)
{
    StillFace();
    FaceBmam* m = Motion(100, 10.0f);
    // The start lies 0x100 ticks before the 32-bit clock wraps to 0, so the update at T + 0x180
    // sees a time of 0x80, which is smaller than the start.
    const u32 T = 0xFFFFFF00u;
    ASSERT_EQ(1, FaceStartMotion(p, m, T, 100, 0));
    ASSERT_EQ(1, Update(T + 50));
    EXPECT_FLOAT_EQ(0.5f, p->fBlend);
    ASSERT_EQ(1, Update(T + 0x180));   // past the wrap: 38.4 frames in
    EXPECT_EQ(m, p->pMotion);
    // Elapsed time is an unsigned difference, so it stays 384 ms across the wrap; at 10 frames a
    // second that is position 3.84.
    EXPECT_NEAR(3.84f, p->afHeadAngle[0], 1e-4f) << "frame position 3.84";
    EXPECT_EQ(T + 0x180, p->nAutoTime);
}

TEST_F(FaceUpdateTest, FrameInfoSelectors)
{
    FaceBmam* m = Motion(40, 10.0f, 10, 20);
    EXPECT_EQ(40, FaceGetMotionFrameInfo(m, 0));
    EXPECT_EQ(10, FaceGetMotionFrameInfo(m, 1));
    // Selector 2 does not return nLoopEnd itself: for a stored end of 20, where nLoopEnd is 19, it
    // gives 21.
    EXPECT_EQ(21, FaceGetMotionFrameInfo(m, 2));
    // An unknown selector gives -1 and sets the argument error.
    EXPECT_EQ(-1, FaceGetMotionFrameInfo(m, 3));
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
}

}  // namespace
