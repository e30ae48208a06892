// Lip-sync clips, mouth shapes, talk expressions and their composition.
#include <vector>

#include "live_face_fixture.h"
#include "portrait/face_ease.h"
#include "portrait/face_lipsync.h"

namespace {

// Checks how a clip's sample bytes become mouth shapes over time, and how talking steers the
// expression and the shape channels. FaceStartLipSync puts a clip into the portrait's sLipSync;
// stepping it with growing absolute times moves it through lead-in, talking and tail-out, and
// hold, resume and stop act on that same state. Expression steps read the lip-sync state, so the
// tests run them before the lip-sync step of the same time. The clips share one sample buffer,
// which belongs to the fixture.
class FaceLipSyncTest : public LiveFaceTest {
protected:
    FaceHostLipSyncClip Clip(s32 nCount, s32 nRate, u8 uByte)
    {
        // Refills the buffer that earlier clips also point into, so a clip keeps its own content
        // only until the next call.
        samples.assign(static_cast<size_t>(nCount), uByte);
        return FaceHostLipSyncClip{0.6f, nRate, 0.0f, nCount, samples.data()};
    }
    std::vector<u8> samples;
};

TEST_F(FaceLipSyncTest, PhasesFollowLeadClipAndTail)
{
    FaceHostLipSyncClip clip = Clip(3000, 60, 0x41);
    FaceStartLipSync(p, &clip, 200, 300);
    FaceLipSync& l = p->sLipSync;
    // 3000 samples at 60 per second last 50 s, counted in milliseconds.
    ASSERT_EQ(50000, l.nDuration);
    // An arbitrary clock value: the first step fixes the start, so phases depend on the time since
    // then and not on the clock itself.
    const u32 T = 10000;
    struct Step {
        u32 t;
        s32 nResult;
        s32 nPhase;
    };
    // Talking runs from 200 to 200 + 50000 = 50200, and the tail ends 300 later at 50500. Each
    // border time already belongs to the next phase. The steps share one state and must stay in
    // rising order.
    const Step steps[] = {
        {0, 1, FACE_LIP_LEAD_IN},      {199, 1, FACE_LIP_LEAD_IN},    {200, 2, FACE_LIP_TALKING},
        {50199, 2, FACE_LIP_TALKING},  {50200, 3, FACE_LIP_TAIL_OUT}, {50499, 3, FACE_LIP_TAIL_OUT},
        {50500, 4, FACE_LIP_FINISHED},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        EXPECT_EQ(s.nResult, FaceStepLipSync(&l, T + s.t));
        EXPECT_EQ(s.nPhase, l.nPhase);
    }
    EXPECT_EQ(1.0f, l.sMouthKeep.fValue) << "the shape channels have their value back";

    FaceHostLipSyncClip shortClip = Clip(300, 60, 0x41);
    FaceStartLipSync(p, &shortClip, 100, 300);
    EXPECT_EQ(5000, l.nDuration);
}

TEST_F(FaceLipSyncTest, StartRefusesBadClipsAndKeepsTheRunningOne)
{
    FaceHostLipSyncClip clip = Clip(300, 60, 0);
    clip.fGain = 3.0f;
    FaceStartLipSync(p, &clip, 100, 300);
    // Starting writes to the caller's clip: the gain of 3 is replaced in place.
    EXPECT_EQ(1.0f, clip.fGain) << "gain clamped in the clip";
    // Taken after the one good start; the refused calls below must leave its clip and duration as
    // they are.
    const FaceLipSync kept = p->sLipSync;
    // One fault at a time: no samples, a zero rate, a null sample pointer.
    FaceHostLipSyncClip bad[] = {
        {0.5f, 60, 0.0f, 0, samples.data()},
        {0.5f, 0, 0.0f, 300, samples.data()},
        {0.5f, 60, 0.0f, 300, nullptr},
    };
    for (FaceHostLipSyncClip& b : bad) {
        FaceStartLipSync(p, &b, 100, 300);
        EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    }
    // A lead of 0 is refused, and so is a negative tail further down.
    FaceStartLipSync(p, &clip, 0, 300);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceStartLipSync(p, &clip, 100, -1);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(kept.sMouth.pClip, p->sLipSync.sMouth.pClip);
    EXPECT_EQ(kept.nDuration, p->sLipSync.nDuration);
}

TEST_F(FaceLipSyncTest, SampleBytesGiveShapeAndLoudness)
{
    // At 1000 samples per second one sample lasts 1 ms, so the time argument equals the sample
    // index.
    FaceHostLipSyncClip clip = Clip(4, 1000, 0x83);
    samples[1] = 0x01;
    EXPECT_EQ(2, FaceClipShape(&clip, 0)) << "shape 3 is read as 2";
    // Loudness uses the whole byte, shape bits included: 0x83 is 131.
    EXPECT_FLOAT_EQ(131.0f / 255.0f, FaceClipLoudness(&clip, 0));
    EXPECT_EQ(1, FaceClipShape(&clip, 1));
    // Past either end the first or last sample answers.
    EXPECT_EQ(2, FaceClipShape(&clip, 5000));
    EXPECT_EQ(2, FaceClipShape(&clip, -20));
}

TEST_F(FaceLipSyncTest, SegmentsLastUntilTheShapeChanges)
{
    for (u8 uByte : {u8{0x80}, u8{0x81}}) {
        SCOPED_TRACE(uByte);
        FaceHostLipSyncClip clip = Clip(600, 60, uByte);
        FaceMouthShapes m = {};
        m.pClip = &clip;
        FaceStepMouthShapes(&m, 0);
        if (uByte == 0x80) {
            // The shape never changes in this 10 s clip, so 2000 ms is how long a segment gets
            // when no change is found.
            EXPECT_EQ(2000, m.nSegment);
            EXPECT_EQ(0, m.nShape);
        } else {
            EXPECT_EQ(1, m.nSegment) << "the shape changes from the initial 0";
            EXPECT_EQ(1, m.nShape);
            FaceStepMouthShapes(&m, 1);
            // The 1 ms segment has run out by now, so a new one starts on shape 1 and finds no
            // change ahead.
            FaceStepMouthShapes(&m, 20);
            EXPECT_EQ(2000, m.nSegment);
        }
        // The loudness builds from 0 at the start of talking.
        FaceMouthShapes fresh = {};
        fresh.pClip = &clip;
        // A segment of 100 ms that began at 1 is half done at 51, hence the ease at 0.5 below.
        fresh.nSegment = 100;
        fresh.nStart = 1;
        FaceStepMouthShapes(&fresh, 51);
        const f32 fLoud = static_cast<f32>(uByte) / 255.0f;
        // The older sample counts 0.7 of its half, so the total is 0.85 of the full loudness, not
        // yet all of it.
        const f32 L = 0.5f * fLoud + 0.7f * 0.5f * fLoud;   // the samples at 21 and 51 ms
        const f32 k = FaceEase(0.5f);
        EXPECT_FLOAT_EQ(0.6f * L * k, fresh.afShape[fresh.nShape]);
    }
    // Near the clip's end the look-ahead reads its last sample, no further.
    FaceHostLipSyncClip tiny = Clip(3, 60, 0x00);
    FaceMouthShapes m = {};
    m.pClip = &tiny;
    FaceStepMouthShapes(&m, 40);
    EXPECT_EQ(2000, m.nSegment);
}

TEST_F(FaceLipSyncTest, HoldAndResumeContinueFromTheProgress)
{
    FaceHostLipSyncClip clip = Clip(600, 60, 0x42);   // 10 s
    p->bExpressionOn = 1;
    p->sExprTiming.nRow = 0;
    FaceStartLipSync(p, &clip, 100, 300);
    FaceLipSync& l = p->sLipSync;
    FaceStepExpression(p, 5000, &l, &p->sExprTiming);
    FaceStepLipSync(&l, 5000);
    FaceStepExpression(p, 7100, &l, &p->sExprTiming);
    FaceStepLipSync(&l, 7100);
    // 7100 − 5000 is 2100 ms elapsed; less the lead of 100 that is 2000 of 10000 ms.
    EXPECT_FLOAT_EQ(0.2f, l.fProgress);
    const s32 nTiming = p->sExprTiming.nElapsed;

    FaceHoldLipSync(p);
    // A second of clock time passes while held, yet both elapsed values stand still and the step
    // still answers 2, as for talking.
    for (u32 t = 7200; t <= 8100; t += 100) {
        FaceStepExpression(p, t, &l, &p->sExprTiming);
        EXPECT_EQ(2, FaceStepLipSync(&l, t));
        EXPECT_EQ(FACE_LIP_HELD, l.nPhase);
        EXPECT_EQ(2100, l.nElapsed);
        EXPECT_EQ(nTiming, p->sExprTiming.nElapsed);
    }
    FaceResumeLipSync(p);
    FaceStepExpression(p, 8200, &l, &p->sExprTiming);
    EXPECT_EQ(2, FaceStepLipSync(&l, 8200));
    EXPECT_EQ(FACE_LIP_TALKING, l.nPhase);
    // The first step after resuming absorbs the pause, so progress has not moved; 100 ms later it
    // is 2100 / 10000 = 0.21.
    EXPECT_FLOAT_EQ(0.2f, l.fProgress);
    EXPECT_EQ(l.nElapsed, p->sExprTiming.nElapsed) << "the expression timing shifted with the talk";
    FaceStepLipSync(&l, 8300);
    EXPECT_FLOAT_EQ(0.21f, l.fProgress);

    FaceSetLipSyncProgress(p, 4.0f);
    EXPECT_EQ(1.0f, FaceGetLipSyncProgress(p));
    FaceStopLipSync(p);
    // The result is the same 4 as for a finished clip; only the phase tells a stop from a natural
    // end.
    EXPECT_EQ(4, FaceStepLipSync(&l, 8400));
    EXPECT_EQ(FACE_LIP_STOPPED, FaceGetLipSyncPhase(p));
    EXPECT_EQ(1.0f, l.sMouthKeep.fValue);
}

TEST_F(FaceLipSyncTest, ExpressionSwitchesToTalkAndBack)
{
    EXPECT_EQ(1, FacePlayExpression(p, -2));
    // The fixture defines row 0 only, so row 1 does not exist.
    EXPECT_EQ(-1, FacePlayExpression(p, 1));
    ASSERT_EQ(1, FacePlayExpression(p, 0));
    EXPECT_EQ(1, p->bExpressionOn);
    FaceChannelTween& tw = p->sChannelTween;
    EXPECT_EQ(100, tw.nDuration);
    EXPECT_EQ(0.5f, tw.sIdleGain.fTo);
    EXPECT_EQ(0.125f, tw.pfTo[1]);
    EXPECT_EQ(0.25f, tw.pfTo[3]);

    // Lead 100 is below the row's start lead 300: talk values after 10 ms.
    FaceHostLipSyncClip clip = Clip(120, 60, 0x40);   // 2000 ms
    FaceStartLipSync(p, &clip, 100, 300);
    EXPECT_EQ(1, p->sExprTiming.bPendingStart);
    FaceStepExpression(p, 3000, &p->sLipSync, &p->sExprTiming);
    FaceStepLipSync(&p->sLipSync, 3000);
    FaceStepExpression(p, 3010, &p->sLipSync, &p->sExprTiming);
    // The switch needs more than 10 ms: it is still pending at exactly 10 and done at 11. The end
    // switch below behaves alike at 1700 and 1701.
    EXPECT_EQ(1, p->sExprTiming.bPendingStart);
    FaceStepExpression(p, 3011, &p->sLipSync, &p->sExprTiming);
    EXPECT_EQ(0, p->sExprTiming.bPendingStart);
    EXPECT_EQ(50, tw.nDuration);
    EXPECT_EQ(0.875f, tw.pfTo[1]);
    // Channel 0 is not named in the row, so its target is 0.
    EXPECT_EQ(0.0f, tw.pfTo[0]);
    EXPECT_EQ(0.25f, tw.sIdleGain.fTo);

    // Rest values return 400 ms before the clip's end: 2000 − 400 + 100.
    FaceStepExpression(p, 3000 + 1700, &p->sLipSync, &p->sExprTiming);
    EXPECT_EQ(1, p->sExprTiming.bPendingEnd);
    FaceStepExpression(p, 3000 + 1701, &p->sLipSync, &p->sExprTiming);
    EXPECT_EQ(0, p->sExprTiming.bPendingEnd);
    EXPECT_EQ(60, tw.nDuration);
    // The channels go back to their rest values, but the gain and the duration come from the row's
    // own end entries.
    EXPECT_EQ(0.125f, tw.pfTo[1]);
    EXPECT_EQ(0.75f, tw.sIdleGain.fTo);

    EXPECT_EQ(1, FacePlayExpression(p, -1));
    EXPECT_EQ(0, p->bExpressionOn);
    EXPECT_EQ(500, tw.nDuration);
    EXPECT_EQ(0, FaceStepExpression(p, 6000, &p->sLipSync, &p->sExprTiming));
}

TEST_F(FaceLipSyncTest, ShapesReachTheShapeChannelsThroughAnyMotion)
{
    // With the random animators off, repeated runs give the same pose around the mouth.
    StillFace();
    FaceHostLipSyncClip clip = Clip(600, 60, 0x80);   // loud, shape 0
    FaceStartLipSync(p, &clip, 100, 300);
    for (u32 t = 1000; t <= 1600; t += 20) {
        ASSERT_EQ(1, FaceAutoUpdate(p, t));
    }
    const FaceLipSync& l = p->sLipSync;
    EXPECT_EQ(0.0f, l.sMouthKeep.fValue) << "pure lip-sync while talking";
    EXPECT_GT(l.sMouth.afShape[0], 0.1f);
    // The fixture made 5, 6 and 7 the shape channels, so shape 0 arrives in channel 5. With the
    // keep value at 0 nothing else is mixed in.
    EXPECT_FLOAT_EQ(l.sMouth.afShape[0], p->pChannelInput[5]);
    f32 afShapes[3];
    EXPECT_EQ(2, FaceStepLipSyncOnly(p, 1620, afShapes));
    // l refers to the live state, which the call above has just advanced to 1620, so both sides
    // belong to the same step.
    EXPECT_EQ(l.sMouth.afShape[0], afShapes[0]);
    EXPECT_EQ(0.0f, afShapes[1]);
}

}  // namespace
