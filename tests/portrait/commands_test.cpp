// Timed commands, motion start and set-up.
#include "portrait/face_backend.h"
#include "portrait/face_bmam.h"
#include "portrait/face_commands.h"
#include "portrait/face_create.h"
#include "portrait/face_runtime.h"
#include "portrait/face_settings.h"
#include "portrait/face_setup.h"
#include "portrait_fixture.h"

namespace {

// Checks the timed commands by reading the stored targets straight from the instance, so no frame
// has to be drawn. The fixture writes a motion with eight channels into `block` and creates `p`
// from it, leaving FaceSetup to the tests. `p` is destroyed before FaceTerm, so the instance never
// outlives the runtime that FaceInit started.
class FaceCommandsTest : public PortraitTest {
protected:
    void SetUp() override
    {
        PortraitTest::SetUp();
        ASSERT_EQ(1, FaceInit(nullptr, nullptr));
        FaceMotionDesc d = RichMotion(39);
        d.nBakedFlag = 0;
        d.channels.resize(8);
        d.attachments.resize(8);
        d.masks.clear();
        block = WriteFaceMotion(d);
        p = FaceCreate(block.data(), block.size());
        ASSERT_NE(nullptr, p);
    }
    void TearDown() override
    {
        FaceDestroy(p);
        FaceTerm();
        PortraitTest::TearDown();
    }
    std::vector<u8> block;
    FaceInstance* p = nullptr;
};

TEST_F(FaceCommandsTest, SetupAppliesTheBlock)
{
    // A draw-data build that runs out of memory stops the set-up.
    FailingAllocator::Install(0);
    // Mesh memory has a hook of its own, so the failing allocator is passed here as well; both
    // hooks are put back before the instance is built again.
    FaceHostSetMeshAllocator(&FailingAllocator::Alloc, &FailingAllocator::Free);
    EXPECT_EQ(0, FaceSetup(p));
    FaceHostSetMeshAllocator(nullptr, nullptr);
    FaceSetAllocator(nullptr, nullptr);
    EXPECT_EQ(nullptr, p->sIdle.pbOn) << "nothing of the automatic state yet";
    // The instance whose set-up stopped is dropped and a fresh one made from the same block;
    // storing it in `p` lets TearDown release it.
    FaceDestroy(p);
    p = FaceCreate(block.data(), block.size());
    ASSERT_EQ(1, FaceSetup(p));
    EXPECT_EQ(5, p->sLipSync.anShapeChannel[0]);
    EXPECT_EQ(7, p->sLipSync.anShapeChannel[2]);
    EXPECT_EQ(1, p->sIdle.pbOn[5]) << "wave entry 1 names channel 5";
    EXPECT_EQ(100u, p->sIdle.pnDelay[5]);
    f32 r[7];
    FaceGetRanges(p, r);
    EXPECT_EQ(0.1f, r[0]);
    EXPECT_EQ(-0.1f, r[1]);
    EXPECT_EQ(-0.3f, r[5]);
    EXPECT_EQ(0.4f, r[6]);
}

TEST_F(FaceCommandsTest, TweensAndTheirChecks)
{
    ASSERT_EQ(1, FaceSetup(p));
    // A negative duration is refused with an argument error. With 200 the call goes through: the
    // last value, 4.0, is held to 1.0, while the 3.0 before it is stored as given.
    FaceSetBasePose(p, -1, 1, 2, 3, 0.5f);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetBasePose(p, 200, 1, 2, 3, 4.0f);
    EXPECT_EQ(200, p->sBasePose.nDuration);
    EXPECT_EQ(1.0f, p->sBasePose.aValue[3].fTo);
    EXPECT_EQ(3.0f, p->sBasePose.aValue[2].fTo);

    // These ranges bound the look set next: its targets stop at 0.07 (entry 0) and -8 (entry 5).
    const f32 ranges[7] = {0.07f, -0.07f, 0.05f, -0.05f, 8.0f, -8.0f, -0.0375f};
    FaceSetRanges(p, ranges);
    FaceSetLook(p, 100, 1.0f, 0.5f, 2.0f);
    EXPECT_EQ(0.07f, p->sLook.aValue[0].fTo) << "eye offset 0.2 clamped";
    EXPECT_EQ(0.0f, p->sLook.aValue[1].fTo);
    EXPECT_EQ(-8.0f, p->sLook.aValue[3].fTo);
    EXPECT_EQ(1.0f, p->sLook.sScale.fTo);

    FaceSetEyeTarget(p, 0, 0.0f, 1.0f, 0.5f, 7);
    EXPECT_EQ(-0.1f, p->sEyeTarget.sX.fTo);
    EXPECT_EQ(0.07f, p->sEyeTarget.sY.fTo);
    EXPECT_EQ(1, p->sEyeTarget.bOn);

    // One target per channel. Duration 0 is refused, and with 300 the 2.0 in the last channel is
    // held to 1.0.
    std::vector<f32> targets(8, 2.0f);
    FaceSetChannelTargets(p, 0, targets.data(), 0.5f);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetChannelTargets(p, 300, targets.data(), 0.5f);
    EXPECT_EQ(1.0f, p->sChannelTween.pfTo[7]);
    // Setting the start by hand fixes the time window. With duration 300 the state is 1 from 1000
    // to 1299, 0 before the start and at exactly 1300, and 2 from 1301.
    p->sChannelTween.nStart = 1000;
    EXPECT_EQ(0, FaceGetChannelTweenState(p, 999));
    EXPECT_EQ(1, FaceGetChannelTweenState(p, 1000));
    EXPECT_EQ(1, FaceGetChannelTweenState(p, 1299));
    EXPECT_EQ(0, FaceGetChannelTweenState(p, 1300));
    EXPECT_EQ(2, FaceGetChannelTweenState(p, 1301));

    FaceSetLidFloor(p, 0, 0.5f);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceTriggerBlink(p, 3, 1.0f);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceTriggerBlink(p, 2, 1.5f);
    EXPECT_EQ(1.0f, p->sBlinkShot.sLid.fDepth);
    // With eight channels the valid indices are 0 to 7, so -1 and 8 are refused and 7 is the
    // highest accepted.
    EXPECT_EQ(-1, FaceSetLipSyncChannels(p, -1, 1, 2));
    EXPECT_EQ(-1, FaceSetLipSyncChannels(p, 1, 2, 8));
    EXPECT_EQ(1, FaceSetLipSyncChannels(p, 1, 2, 7));
}

TEST_F(FaceCommandsTest, StartMotionShowsHiddenLayersAtOpacity0)
{
    FaceBmam motion = {};
    p->pLayers[1].bVisible = 0;
    // Layer 0 is already visible, so its opacity must come through unchanged; only the hidden
    // layer 1 is reset to 0.
    const f32 fOpacity0 = p->pLayers[0].fOpacity;
    // The loop argument 2 is stored as 1: the flag records non-zero, not the number passed.
    EXPECT_EQ(1, FaceStartMotion(p, &motion, 5000, 300, 2));
    EXPECT_EQ(&motion, p->pNextMotion);
    EXPECT_EQ(1, p->bBlending);
    EXPECT_EQ(5000u, p->nBlendStart);
    EXPECT_EQ(1, motion.bLoop);
    EXPECT_EQ(5000, motion.nStartTime);
    EXPECT_EQ(1, p->pLayers[1].bVisible);
    EXPECT_EQ(0.0f, p->pLayers[1].fOpacity);
    EXPECT_EQ(fOpacity0, p->pLayers[0].fOpacity);

    // Making the motion current by hand reaches the case where it is started again: the result is
    // 0 and no blend begins.
    p->pMotion = &motion;
    p->bBlending = 0;
    EXPECT_EQ(0, FaceStartMotion(p, &motion, 6000, 300, 0));
    EXPECT_EQ(0, p->bBlending) << "the current motion changes nothing";
    EXPECT_EQ(-1, FaceStartMotion(nullptr, &motion, 0, 0, 0));
}

}  // namespace
