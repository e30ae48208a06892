/*
 * Plays motions on a portrait instance. FaceUpdate runs the automatic animation, moves the
 * cross-fade forward, samples the current motion and the incoming one into two FaceMotionSample
 * records, mixes them and writes the result back. FaceSampleMotion gets its frame pair from
 * FramePair, interpolates the keys and adds a kept share of the present pose; where a motion is
 * absent during a fade, the present state takes its side. The instance carries the last update
 * time, which tells a repeated call from a new one, and each motion carries the loop pass it has
 * reached.
 */
#include "portrait/face_update.h"

#include <cmath>

#include "portrait/face_auto.h"
#include "portrait/face_memory.h"
#include "portrait/face_pose.h"
#include "portrait/face_register.h"
#include "portrait/face_settings.h"

namespace {

// The unsigned subtraction wraps and the cast restores the sign, so a clock overflow does no harm:
// start 0xFFFFFFF0 and time 0x10 give 32.
s32 FaceUpdateElapsed(u32 nTime, u32 nStart)
{
    return static_cast<s32>(nTime - nStart);
}

f32 Mix(f32 a, f32 b, f32 w)
{
    return w * b + (1.0f - w) * a;
}

// Channels the update may touch: none without the channel vectors.
s32 ChannelCount(const FaceInstance* p)
{
    // FaceUpdate points its samples at the scratch and target vectors, so a count of 0 here keeps
    // the channel loops from writing through null.
    return p->pChannelInput != nullptr && p->pfChannelScratch != nullptr && p->pfChannelTarget != nullptr
               ? p->nChannelCount
               : 0;
}

// Capped at the length of afLayer in a sample; layer records beyond it are left alone by the
// update.
s32 LayerCount(const FaceInstance* p)
{
    if (p->pLayers == nullptr || p->nLayerCount <= 0) {
        return 0;
    }
    return p->nLayerCount < FACE_BMAM_LAYER_VALUES ? p->nLayerCount : FACE_BMAM_LAYER_VALUES;
}

bool IsShapeChannel(const FaceInstance* p, s32 i)
{
    const s32* c = p->sLipSync.anShapeChannel;
    return i == c[0] || i == c[1] || i == c[2];
}

// The frame pair of a motion at nTime: false when it has ended. The loop
// pass a wrapped loop has reached goes to *pPass (unchanged otherwise).
bool FramePair(const FaceBmam* M, u32 nTime, s32* pA, s32* pB, f32* pF, s32* pPass)
{
    const f32 fSeconds = static_cast<f32>(nTime - static_cast<u32>(M->nStartTime)) / 1000.0f;
    // The integer part is the frame and the rest the weight toward the next: 250 ms at 30 frames
    // per second is 7.5, so frame 7 with weight 0.5. The negated test below also rejects NaN, and
    // the upper limit keeps the cast to s32 in range.
    const f64 P = static_cast<f64>(fSeconds * M->fFps);
    // A position that cannot be a frame number (negative rate, overflow)
    // ends the motion rather than index outside its frames.
    if (!(P >= 0.0) || P >= 2147483647.0 || M->nFrameCount <= 0 || M->pFrames == nullptr) {
        return false;
    }
    const s32 n = static_cast<s32>(P);
    *pF = static_cast<f32>(P - static_cast<f64>(n));
    const s32 nEnd = M->nLoopEnd;
    if (!M->bLoop) {
        // With 10 frames the last pair is 7 and 8; position 8 ends the motion.
        if (n >= M->nFrameCount - 2) {
            return false;
        }
        *pA = n;
        *pB = n + 1;
        return true;
    }
    // The loop includes both ends: frames 10 to 19 make L = 10.
    const s32 L = nEnd - M->nLoopStart + 1;
    if (L <= 0) {
        return false;
    }
    s32 a = 0, b = 0;
    // Covers the lead-in and the first run through the loop. The second frame is held at the loop
    // end, so on that frame the pair is the same frame twice and nothing blends back toward the
    // loop start.
    if (n <= nEnd) {
        a = n;
        b = n + 1 < nEnd ? n + 1 : nEnd;
    } else if (!M->bLoopRelease) {
        *pPass = (n - nEnd - 1) / L + 1;
        // For a loop of 10 to 19, position 20 is pass 1 at frame 10, position 29 is pass 1 at
        // frame 19, and position 30 starts pass 2 at frame 10.
        a = M->nLoopStart + (n - nEnd - 1) % L;
        b = a + 1 < nEnd ? a + 1 : nEnd;
    } else {
        // After release the stored pass no longer grows, so taking off the passes already made
        // continues from the same frame. With pass 1 and L = 10, position 25 is still frame 15,
        // and position 30 goes on to frame 20 instead of back to 10. The product is taken in 64
        // bits so it cannot overflow.
        a = static_cast<s32>(n - static_cast<s64>(M->nLoopPass) * L);
        if (a > M->nFrameCount - 2) {
            return false;
        }
        // Inside the loop the second frame is still held at the loop end; beyond it the pair moves
        // on freely.
        b = a > nEnd ? a + 1 : a + 1 < nEnd ? a + 1 : nEnd;
    }
    // The loader keeps the loop inside the frames; a record filled by hand
    // may not, and a frame outside the table ends the motion.
    if (a < 0 || b < 0 || a >= M->nFrameCount || b >= M->nFrameCount) {
        return false;
    }
    *pA = a;
    *pB = b;
    return true;
}

// Floats are interpolated, while integer words cannot be and switch sides once w passes 0.5. pOut
// must not be A or B, because the first assignment overwrites it before the mixing reads both.
void MixSettings(const FaceAutoSettings& A, const FaceAutoSettings& B, f32 w, FaceAutoSettings* pOut)
{
    const FaceAutoSettings& I = w <= 0.5f ? A : B;
    FaceAutoSettings& o = *pOut;
    o = I;   // every integer word
    for (s32 i = 0; i < 3; ++i) {
        o.afSwayInterval[i] = Mix(A.afSwayInterval[i], B.afSwayInterval[i], w);
        o.afSwayAmplitude[i] = Mix(A.afSwayAmplitude[i], B.afSwayAmplitude[i], w);
    }
    o.fBlinkInterval = Mix(A.fBlinkInterval, B.fBlinkInterval, w);
    o.fGazeInterval = Mix(A.fGazeInterval, B.fGazeInterval, w);
    o.fGazeLimitX = Mix(A.fGazeLimitX, B.fGazeLimitX, w);
    o.fGazeLimitY = Mix(A.fGazeLimitY, B.fGazeLimitY, w);
    o.fWaveSpeed = Mix(A.fWaveSpeed, B.fWaveSpeed, w);
    o.fBreathSpeed = Mix(A.fBreathSpeed, B.fBreathSpeed, w);
}

void ApplyVariants(FaceInstance* p, const s32* pVariants)
{
    for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
        // Only a type whose variant really changes is selected again.
        if (pVariants[t] != FaceGetPartVariant(p, t)) {
            FaceSelectPartVariant(p, t, pVariants[t]);
        }
    }
}

// Writes a side's pose through the setters (the lid alphas as they are).
void WritePose(FaceInstance* p, const FaceMotionSample& s)
{
    FacePoseSetHeadAngle(p, s.afHeadAngle[0], s.afHeadAngle[1], s.afHeadAngle[2]);
    FacePoseSetHeadOffset(p, s.afHeadOffset[0], s.afHeadOffset[1], s.afHeadOffset[2]);
    FacePoseSetEye(p, 0, s.afEyeR[0], s.afEyeR[1]);
    FacePoseSetEye(p, 1, s.afEyeL[0], s.afEyeL[1]);
    FacePoseSetLidFloor(p, 0, s.afLidFloor[0]);
    FacePoseSetLidFloor(p, 1, s.afLidFloor[1]);
    FacePoseSetLids(p, 0, s.afLidR, s.afLidAlphaR);
    FacePoseSetLids(p, 1, s.afLidL, s.afLidAlphaL);
    if (ChannelCount(p) > 0) {
        FacePoseSetChannels(p, s.pfChannel);
    }
}

// Weight of the incoming (bIn) or outgoing side of a layer at a point of
// the cross-fade. A zero span (no fade time) has ended.
f32 LayerFadeWeight(const FaceLayerFade& f, s32 nElapsed, s32 D, bool bIn)
{
    // Delay and duration are fractions of the whole fade D. With D = 1000, delay 0.25 and duration
    // 0.5, an elapsed 500 gives t = 250 over a span of 500, so weight 0.5 on either side. The two
    // sides have their own timings, so their weights need not add up to 1.
    const s32 t = static_cast<s32>(static_cast<f32>(nElapsed) - static_cast<f32>(D) * f.fDelay);
    const f32 fSpan = static_cast<f32>(D) * f.fDuration;
    if (bIn) {
        if (t < 0) {
            return 0.0f;
        }
        // Without a usable span the layer jumps to full weight as soon as its delay is over; the
        // outgoing side drops to 0 in the same way.
        if (f.fDuration == 0.0f || !(fSpan > 0.0f) || static_cast<f32>(t) / fSpan > 1.0f) {
            return 1.0f;
        }
        return static_cast<f32>(t) / fSpan;
    }
    if (t < 0) {
        return 1.0f;
    }
    const f32 w = fSpan > 0.0f ? 1.0f - static_cast<f32>(t) / fSpan : 0.0f;
    return w < 0.0f ? 0.0f : w;
}

}  // namespace

// A field added to FaceAutoSettings must be copied here too: FaceUpdate starts its samples at
// zero, and a fade with the present state would otherwise mix in that zero.
void FaceReadAutoSettings(const FaceInstance* p, FaceAutoSettings* s)
{
    const FaceSway* aSway[3] = {&p->sSwayX, &p->sSwayY, &p->sSwayZ};
    for (s32 i = 0; i < 3; ++i) {
        s->abSwayOn[i] = aSway[i]->bOn;
        s->afSwayInterval[i] = aSway[i]->fIntervalScale;
        s->afSwayAmplitude[i] = aSway[i]->fAmplitude;
    }
    s->bBlinkOn = p->sBlink.bOn;
    s->fBlinkInterval = p->sBlink.fIntervalScale;
    for (s32 i = 0; i < 3; ++i) {
        s->anBlinkWeight[i] = p->sBlink.anKindWeight[i];
    }
    s->bGazeOn = p->sGaze.bOn;
    s->fGazeInterval = p->sGaze.fIntervalScale;
    s->fGazeLimitX = p->sGaze.fLimitX;
    s->fGazeLimitY = p->sGaze.fLimitY;
    s->bWaveOn = p->sIdle.bWaveOn;
    s->bBreathOn = p->sIdle.bBreathOn;
    s->fWaveSpeed = p->sIdle.fWaveSpeed;
    s->fBreathSpeed = p->sIdle.fBreathSpeed;
}

void FaceReadPresentState(const FaceInstance* p, FaceMotionSample* s)
{
    FacePoseGetHeadAngle(p, &s->afHeadAngle[0], &s->afHeadAngle[1], &s->afHeadAngle[2]);
    FacePoseGetHeadOffset(p, &s->afHeadOffset[0], &s->afHeadOffset[1], &s->afHeadOffset[2]);
    FacePoseGetEye(p, 0, &s->afEyeR[0], &s->afEyeR[1]);
    FacePoseGetEye(p, 1, &s->afEyeL[0], &s->afEyeL[1]);
    s->afLidFloor[0] = FacePoseGetLidFloor(p, 0);
    s->afLidFloor[1] = FacePoseGetLidFloor(p, 1);
    FacePoseGetLids(p, 0, s->afLidR, s->afLidAlphaR);
    FacePoseGetLids(p, 1, s->afLidL, s->afLidAlphaL);
    if (ChannelCount(p) > 0 && s->pfChannel != nullptr) {
        FacePoseGetChannels(p, s->pfChannel);
    }
    const s32 nLayers = LayerCount(p);
    // Positions without a layer record get 0, so all of afLayer is defined.
    for (s32 i = 0; i < FACE_BMAM_LAYER_VALUES; ++i) {
        s->afLayer[i] = i < nLayers ? p->pLayers[i].fOpacity : 0.0f;
    }
    for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
        s->anPartVariant[t] = FaceGetPartVariant(p, t);
    }
    // The neutral placement: a fade with the present state on one side moves from or to no offset
    // and scale 1.
    s->afPlacement[0] = 0.0f;
    s->afPlacement[1] = 0.0f;
    s->afPlacement[2] = 1.0f;
    s->afPlacement[3] = 0.0f;
    FaceReadAutoSettings(p, &s->sSettings);
    s->fOutA = s->fOutB = 0.0f;
}

// A pose value is the interpolated key plus keep times the present value: key 2, keep 1 and
// present 5 give 7. Sampling again from that result would give 9, which is why bUnchanged skips
// this part when the time has not moved.
s32 FaceSampleMotion(FaceInstance* p, FaceBmam* M, u32 nTime, s32 bUnchanged, FaceMotionSample* o)
{
    s32 a = 0, b = 0;
    f32 f = 0.0f;
    s32 nPass = M->nLoopPass;
    if (!FramePair(M, nTime, &a, &b, &f, &nPass)) {
        FaceReadPresentState(p, o);
        return 0;
    }
    // Stored only while the motion plays. FramePair needs this pass once the loop is released.
    M->nLoopPass = nPass;
    const f32 m = 1.0f - f;
    const FaceBmamFrame& A = M->pFrames[a];
    const FaceBmamFrame& B = M->pFrames[b];
    auto lerp = [m, f](f32 x, f32 y) { return m * x + f * y; };
    if (!bUnchanged) {
        // Filled first because the code below leaves some members alone, such as the lid alphas.
        FaceReadPresentState(p, o);
        const f32 kP = lerp(A.fPoseKeep, B.fPoseKeep);
        const f32 kE = lerp(A.fEyeKeep, B.fEyeKeep);
        const f32 kL = lerp(A.fLidKeep, B.fLidKeep);
        const f32 kT = lerp(A.fChannelKeep, B.fChannelKeep);
        for (s32 i = 0; i < 3; ++i) {
            o->afHeadAngle[i] = lerp(A.afHeadAngle[i], B.afHeadAngle[i]) + kP * p->afHeadAngle[i];
            o->afHeadOffset[i] = lerp(A.afHeadOffset[i], B.afHeadOffset[i]) + kP * p->afHeadOffset[i];
        }
        const s32 n = ChannelCount(p);
        for (s32 i = 0; i < n; ++i) {
            const f32 fPresent = p->pChannelInput[i];
            // A channel the motion has no key for keeps only its share of the present value, so
            // with kT = 0 it becomes 0.
            if (i < M->nChannelCount && A.pfChannel != nullptr && B.pfChannel != nullptr) {
                const f32 fKey = lerp(A.pfChannel[i], B.pfChannel[i]);
                // Mouth shapes are added to, so lip-sync survives every motion.
                o->pfChannel[i] = IsShapeChannel(p, i) ? fPresent + fKey : fKey + kT * fPresent;
            } else {
                o->pfChannel[i] = kT * fPresent;
            }
        }
        // Eye keys use another scale than the stored eye position: keys of 5 and 5 become 0.5 and
        // 0.25. The present value is already in the target scale and is only weighted by its keep.
        o->afEyeR[0] = lerp(A.afEyeR[0], B.afEyeR[0]) * 0.1f + kE * p->afEyePosR[0];
        o->afEyeR[1] = lerp(A.afEyeR[1], B.afEyeR[1]) * 0.05f + kE * p->afEyePosR[1];
        o->afEyeL[0] = lerp(A.afEyeL[0], B.afEyeL[0]) * 0.1f + kE * p->afEyePosL[0];
        o->afEyeL[1] = lerp(A.afEyeL[1], B.afEyeL[1]) * 0.05f + kE * p->afEyePosL[1];
        o->afLidFloor[0] = lerp(A.afLidFloor[0], B.afLidFloor[0]) + kL * p->fLidFloorR;
        o->afLidFloor[1] = lerp(A.afLidFloor[1], B.afLidFloor[1]) + kL * p->fLidFloorL;
        // Frames supply no keys for these lid values, so they are only scaled by the keep factor.
        for (s32 i = 0; i < 4; ++i) {
            o->afLidR[i] = kL * p->afLidR[i];
            o->afLidL[i] = kL * p->afLidL[i];
        }
        const s32 nLayers = LayerCount(p);
        for (s32 i = 0; i < nLayers; ++i) {
            o->afLayer[i] = lerp(A.afLayer[i], B.afLayer[i]);
        }
        // Variants cannot be interpolated, so the nearer frame supplies them; at exactly half way
        // that is B.
        const FaceBmamFrame& V = m > 0.5f ? A : B;
        for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
            o->anPartVariant[t] = V.anPartVariant[t];
        }
    }
    // Computed even for an unchanged time, because FaceUpdate resets its placement outputs on each
    // call that gets past the fade-start check.
    for (s32 i = 0; i < 4; ++i) {
        o->afPlacement[i] = lerp(A.afPlacement[i], B.afPlacement[i]);
    }
    o->sSettings = M->sSettings;
    o->fOutA = M->fOutA;
    o->fOutB = M->fOutB;
    return 1;
}

s32 FaceUpdate(FaceInstance* p, u32 nTime, f32* pX, f32* pY, f32* pScale, f32* pOutA, f32* pOutB)
{
    if (p->bBlending && FaceUpdateElapsed(nTime, p->nBlendStart) < 0) {
        return -1;
    }
    // Must be read before the next step fills in a zero nMotionTime. Otherwise the first update
    // would count as unchanged and write no pose.
    const bool bUnchanged = nTime == p->nMotionTime;
    if (p->nMotionTime == 0) {
        p->nMotionTime = nTime;
    }
    *pX = 0.0f;
    *pY = 0.0f;
    *pScale = 1.0f;
    FaceAutoUpdate(p, nTime);

    if (p->bBlending) {
        const s32 nElapsed = FaceUpdateElapsed(nTime, p->nBlendStart);
        // The fade ends only when its duration is exceeded; at exactly the duration the weight is
        // 1. The incoming motion then becomes the current one and is sampled alone in this same
        // update. A fade to nothing ends here with 0.
        if (nElapsed > p->nBlendDuration) {
            p->fBlend = 0.0f;
            p->pMotion = p->pNextMotion;
            p->bBlending = 0;
            p->pNextMotion = nullptr;
            if (p->pMotion == nullptr) {
                return 0;
            }
        } else {
            // A zero-length fade at its own start time has fully handed over.
            p->fBlend = p->nBlendDuration > 0
                            ? static_cast<f32>(nElapsed) / static_cast<f32>(p->nBlendDuration)
                            : 1.0f;
        }
    }

    FaceMotionSample A = {};
    FaceMotionSample B = {};
    // Each side needs its own vector, since both sets of channels must survive until they are
    // mixed.
    A.pfChannel = p->pfChannelScratch;
    B.pfChannel = p->pfChannelTarget;
    if (p->pMotion != nullptr) {
        // A current motion that ends during a fade does not stop it: the sample now holds the
        // present state, and the fade goes on from there.
        if (!FaceSampleMotion(p, p->pMotion, nTime, bUnchanged, &A)) {
            p->pMotion = nullptr;
            if (!p->bBlending) {
                return 0;
            }
        }
    } else if (!p->bBlending) {
        return 0;
    } else {
        FaceReadPresentState(p, &A);
    }
    if (p->pNextMotion != nullptr) {
        // When the incoming motion ends, this update writes no pose. If a fade is running it stays
        // active, and later updates blend toward the present state.
        if (!FaceSampleMotion(p, p->pNextMotion, nTime, bUnchanged, &B)) {
            p->pNextMotion = nullptr;
            return 0;
        }
    } else {
        FaceReadPresentState(p, &B);
    }

    const s32 nLayers = LayerCount(p);
    if (p->bBlending) {
        const f32 w = p->fBlend;
        if (!bUnchanged) {
            // The copy takes over what is not mixed below, such as the lid alphas. It also shares
            // A's channel vector, so the channel mix writes in place, reading each value before
            // replacing it.
            FaceMotionSample C = A;
            for (s32 i = 0; i < 3; ++i) {
                C.afHeadAngle[i] = Mix(A.afHeadAngle[i], B.afHeadAngle[i], w);
                C.afHeadOffset[i] = Mix(A.afHeadOffset[i], B.afHeadOffset[i], w);
            }
            for (s32 i = 0; i < 2; ++i) {
                C.afEyeR[i] = Mix(A.afEyeR[i], B.afEyeR[i], w);
                C.afEyeL[i] = Mix(A.afEyeL[i], B.afEyeL[i], w);
                C.afLidFloor[i] = Mix(A.afLidFloor[i], B.afLidFloor[i], w);
            }
            for (s32 i = 0; i < 4; ++i) {
                C.afLidR[i] = Mix(A.afLidR[i], B.afLidR[i], w);
                C.afLidL[i] = Mix(A.afLidL[i], B.afLidL[i], w);
            }
            const s32 n = ChannelCount(p);
            for (s32 i = 0; i < n; ++i) {
                C.pfChannel[i] = Mix(A.pfChannel[i], B.pfChannel[i], w);
            }
            WritePose(p, C);
            const s32 nElapsed = FaceUpdateElapsed(nTime, p->nBlendStart);
            for (s32 i = 0; i < nLayers; ++i) {
                // Fade timings are found by layer id, sampled opacities by record position. A
                // layer whose id is outside the fade tables keeps its opacity.
                const s32 k = p->pLayers[i].nLayerId;
                if (k < 0 || k >= FACE_LAYER_IDS) {
                    continue;
                }
                const f32 wIn = LayerFadeWeight(p->asLayerFadeIn[k], nElapsed, p->nBlendDuration, true);
                const f32 wOut = LayerFadeWeight(p->asLayerFadeOut[k], nElapsed, p->nBlendDuration, false);
                // With B at 1.0, A at 0.8 and both weights 0.5 the opacity is 0.9.
                p->pLayers[i].fOpacity = B.afLayer[i] * wIn + A.afLayer[i] * wOut;
            }
            // Uses the same threshold as MixSettings, so variants and integer settings change
            // sides in the same update.
            ApplyVariants(p, w <= 0.5f ? A.anPartVariant : B.anPartVariant);
            FaceAutoSettings sMixed;
            MixSettings(A.sSettings, B.sSettings, w, &sMixed);
            FaceApplyAutoSettings(p, &sMixed);
        }
        *pX = Mix(A.afPlacement[0], B.afPlacement[0], w);
        *pY = Mix(A.afPlacement[1], B.afPlacement[1], w);
        *pScale = Mix(A.afPlacement[2], B.afPlacement[2], w);
        *pOutA = Mix(A.fOutA, B.fOutA, w);
        *pOutB = Mix(A.fOutB, B.fOutB, w);
    } else {
        if (!bUnchanged) {
            WritePose(p, A);
            for (s32 i = 0; i < nLayers; ++i) {
                p->pLayers[i].fOpacity = A.afLayer[i];
            }
            ApplyVariants(p, A.anPartVariant);
            FaceApplyAutoSettings(p, &A.sSettings);
        }
        *pX = A.afPlacement[0];
        *pY = A.afPlacement[1];
        *pScale = A.afPlacement[2];
        *pOutA = A.fOutA;
        *pOutB = A.fOutB;
    }
    // Reached only by an update that returns 1, which is also the only case where pOutA and pOutB
    // are written.
    p->nMotionTime = nTime;
    return 1;
}

void FaceReleaseMotionLoop(FaceInstance* p)
{
    if (p == nullptr) {
        return;
    }
    // Setting the flag does not cut the loop short: FramePair finishes the current pass and then
    // runs on into the frames behind it.
    FaceBmam* M = p->pNextMotion != nullptr ? p->pNextMotion : p->pMotion;
    if (M != nullptr) {
        M->bLoopRelease = 1;
    }
}

s32 FaceGetMotionFrameInfo(const FaceBmam* M, s32 nSelector)
{
    if (M == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return -1;
    }
    switch (nSelector) {
    case 0:
        return M->nFrameCount;
    case 1:
        return M->nLoopStart;
    case 2: {
        // A loop of 10 to 19 gives 21 in a motion of 40 frames, but 20 in one of 20 frames.
        const s32 nEnd = M->nLoopEnd != M->nLoopStart ? M->nLoopEnd + 2 : M->nLoopEnd;
        return nEnd < M->nFrameCount ? nEnd : M->nFrameCount;
    }
    default:
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return -1;
    }
}

s32 FaceGetMotionState(const FaceInstance* p)
{
    if (p == nullptr) {
        return -1;
    }
    const FaceBmam* M = p->pNextMotion != nullptr ? p->pNextMotion : p->pMotion;
    if (M == nullptr) {
        return -1;
    }
    // The pass goes to a local and is dropped, so asking for the state does not change the motion.
    s32 a = 0, b = 0, nPass = 0;
    f32 f = 0.0f;
    return FramePair(M, p->nMotionTime, &a, &b, &f, &nPass) ? 1 : 0;
}
