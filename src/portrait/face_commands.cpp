/*
 * Records timed commands in a portrait instance: each one checks its arguments, clamps its targets
 * and restarts the matching tween with a new duration. A tween starts from the value it has at
 * that moment, so a command given while another is running carries on without a jump. Setters
 * without a result report a refusal through the last error and need a non-null instance. Starting
 * a motion works differently: it queues the motion as the next one and opens a cross-fade.
 */
#include "portrait/face_commands.h"

#include "portrait/face_bmam.h"
#include "portrait/face_memory.h"

namespace {

f32 FaceCommandsClamp(f32 f, f32 lo, f32 hi)
{
    return f < lo ? lo : f > hi ? hi : f;
}

// Leaves fValue alone. A tween from 0 to 10 that has reached 4 and is sent to 2 now runs from 4 to
// 2.
void Retarget(FaceTweenValue* v, f32 fTo)
{
    v->fFrom = v->fValue;
    v->fTo = fTo;
}

// The duration is tested before any write, so a refusal leaves the running tween intact. Zero is
// accepted; only the fourth value is clamped.
bool PoseTween(FacePoseTween* t, s32 nDuration, f32 x, f32 y, f32 z, f32 fFourth)
{
    if (nDuration < 0) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return false;
    }
    t->nElapsed = 0;
    t->nStart = 0;
    t->nDuration = nDuration;
    Retarget(&t->aValue[0], x);
    Retarget(&t->aValue[1], y);
    Retarget(&t->aValue[2], z);
    Retarget(&t->aValue[3], FaceCommandsClamp(fFourth, 0.0f, 1.0f));
    return true;
}

}  // namespace

void FaceSetBasePose(FaceInstance* p, s32 nDuration, f32 x, f32 y, f32 z, f32 fFourth)
{
    PoseTween(&p->sBasePose, nDuration, x, y, z, fFourth);
}

void FaceSetHeadOffset(FaceInstance* p, s32 nDuration, f32 x, f32 y, f32 z, f32 fFourth)
{
    PoseTween(&p->sHeadOffsetTween, nDuration, x, y, z, fFourth);
}

void FaceSetLook(FaceInstance* p, s32 nDuration, f32 x, f32 y, f32 fScale)
{
    if (nDuration < 0) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    FaceLook& l = p->sLook;
    // The frame centre 0.5 maps to 0 and the edges to plus or minus 0.2 across, 0.1 down and 10
    // for the angles, before the limits. Limits apply here, so a later FaceSetRanges does not
    // alter a target already set.
    const f32 ex = FaceCommandsClamp((2.0f * x - 1.0f) * 0.2f, l.afEyeXLimit[0], l.afEyeXLimit[1]);
    const f32 ey = FaceCommandsClamp((2.0f * y - 1.0f) * 0.1f, l.afEyeYLimit[0], l.afEyeYLimit[1]);
    const f32 ax = FaceCommandsClamp(10.0f * (2.0f * y - 1.0f), l.afAngleLimit[0], l.afAngleLimit[1]);
    // Horizontal position drives the second angle with its sign reversed: x = 0.75 gives an eye
    // offset of 0.1 and an angle of -5.
    const f32 ay = FaceCommandsClamp(-10.0f * (2.0f * x - 1.0f), l.afAngleLimit[0], l.afAngleLimit[1]);
    l.nElapsed = 0;
    l.nStart = 0;
    l.nDuration = nDuration;
    Retarget(&l.aValue[0], ex);
    Retarget(&l.aValue[1], ey);
    Retarget(&l.aValue[2], ax);
    Retarget(&l.aValue[3], ay);
    Retarget(&l.sScale, FaceCommandsClamp(fScale, 0.0f, 1.0f));
}

void FaceSetRanges(FaceInstance* p, const f32* v)
{
    // The caller's order is maximum before minimum, while the limits hold the minimum at index 0,
    // hence the crossed indices. FaceGetRanges crosses them back, so its output can be passed in
    // here again.
    FaceLook& l = p->sLook;
    l.afEyeXLimit[1] = v[0];
    l.afEyeXLimit[0] = v[1];
    l.afEyeYLimit[1] = v[2];
    l.afEyeYLimit[0] = v[3];
    l.afAngleLimit[1] = v[4];
    l.afAngleLimit[0] = v[5];
    l.fLidCoupling = v[6];
}

void FaceGetRanges(const FaceInstance* p, f32* v)
{
    const FaceLook& l = p->sLook;
    v[0] = l.afEyeXLimit[1];
    v[1] = l.afEyeXLimit[0];
    v[2] = l.afEyeYLimit[1];
    v[3] = l.afEyeYLimit[0];
    v[4] = l.afAngleLimit[1];
    v[5] = l.afAngleLimit[0];
    v[6] = l.fLidCoupling;
}

void FaceSetEyeTarget(FaceInstance* p, s32 nDuration, f32 x, f32 y, f32 fWeight, s32 bOn)
{
    if (nDuration < 0) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    FaceEyeTarget& t = p->sEyeTarget;
    t.nElapsed = 0;
    t.nStart = 0;
    t.nDuration = nDuration;
    // Uses fixed limits, not those of FaceSetRanges. The horizontal one is reached at x = 0.25 and
    // 0.75, the vertical one at y = 0.325 and 0.675.
    Retarget(&t.sX, FaceCommandsClamp((2.0f * x - 1.0f) * 0.2f, -0.1f, 0.1f));
    Retarget(&t.sY, FaceCommandsClamp((2.0f * y - 1.0f) * 0.2f, -0.07f, 0.07f));
    Retarget(&t.sGazeWeight, FaceCommandsClamp(fWeight, 0.0f, 1.0f));
    t.bOn = bOn < 0 ? 0 : bOn > 1 ? 1 : bOn;
}

void FaceSetChannelTargets(FaceInstance* p, s32 nDuration, const f32* pValues, f32 fIdleGain)
{
    FaceChannelTween& t = p->sChannelTween;
    // Unlike the pose and look tweens, a duration of 0 is refused too. pValues must hold one value
    // for each of the instance's channels.
    if (nDuration <= 0 || t.pfCurrent == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    for (s32 i = 0; i < p->nChannelCount; ++i) {
        t.pfFrom[i] = t.pfCurrent[i];
        t.pfTo[i] = FaceCommandsClamp(pValues[i], 0.0f, 1.0f);
    }
    Retarget(&t.sIdleGain, FaceCommandsClamp(fIdleGain, 0.0f, 1.0f));
    t.nDuration = nDuration;
    t.nElapsed = 0;
    t.nStart = 0;
}

s32 FaceGetChannelTweenState(const FaceInstance* p, u32 nTime)
{
    const FaceChannelTween& t = p->sChannelTween;
    // With start 1000 and duration 200, time 999 gives 0, 1000 to 1199 give 1, 1200 gives 0 and
    // 1201 gives 2.
    const u32 nEnd = t.nStart + static_cast<u32>(t.nDuration);
    if (nTime < t.nStart) {
        return 0;
    }
    if (nTime < nEnd) {
        return 1;
    }
    return nTime == nEnd ? 0 : 2;
}

void FaceSetLidFloor(FaceInstance* p, s32 nDuration, f32 fValue)
{
    if (nDuration <= 0) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    FaceLidFloorTween& t = p->sLidFloorTween;
    t.nElapsed = 0;
    t.nStart = 0;
    t.nDuration = nDuration;
    t.fFrom = t.fValue;
    t.fTo = FaceCommandsClamp(fValue, 0.0f, 1.0f);
}

void FaceTriggerBlink(FaceInstance* p, s32 nKind, f32 fDepth)
{
    if (nKind < 0 || nKind >= 3) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    FaceBlinkShot& b = p->sBlinkShot;
    // Triggering again during a blink restarts it from the beginning with the new kind and depth.
    b.bOn = 1;
    b.nElapsed = 0;
    b.nStart = 0;
    b.sLid.nKind = nKind;
    b.sLid.fDepth = FaceCommandsClamp(fDepth, 0.0f, 1.0f);
}

s32 FaceSetLipSyncChannels(FaceInstance* p, s32 a, s32 b, s32 c)
{
    if (p == nullptr) {
        return -1;
    }
    const u32 n = static_cast<u32>(p->nChannelCount);
    // As unsigned, a negative channel becomes a huge number, so one comparison rejects both ends.
    // All three are tested before any is stored; repeated channels are accepted.
    if (static_cast<u32>(a) >= n || static_cast<u32>(b) >= n || static_cast<u32>(c) >= n) {
        return -1;
    }
    p->sLipSync.anShapeChannel[0] = a;
    p->sLipSync.anShapeChannel[1] = b;
    p->sLipSync.anShapeChannel[2] = c;
    return 1;
}

s32 FaceStartMotion(FaceInstance* p, FaceBmam* pMotion, u32 nTime, s32 nBlendMs, s32 bLoop)
{
    if (p == nullptr) {
        return -1;
    }
    // Compares with the current motion only. Asking again for one that is still fading in restarts
    // the fade from 0.
    if (pMotion == p->pMotion) {
        return 0;
    }
    p->fBlend = 0.0f;
    p->nBlendDuration = nBlendMs;
    p->nBlendStart = nTime;
    p->bBlending = 1;
    p->pNextMotion = pMotion;
    // Playback state lives in the motion, not the instance, so starting the same motion on a
    // second instance resets it for the first. The instance keeps the pointer, so the motion must
    // outlive its use there.
    if (pMotion != nullptr) {
        pMotion->bLoopRelease = 0;
        pMotion->nLoopPass = 0;
        pMotion->nStartTime = static_cast<s32>(nTime);
        pMotion->bLoop = bLoop != 0 ? 1 : 0;
    }
    for (s32 i = 0; p->pLayers != nullptr && i < p->nLayerCount; ++i) {
        FaceLayerRecord& r = p->pLayers[i];
        // Opacity is zeroed only for layers that were hidden, so they do not pop in when made
        // visible; layers already shown keep theirs.
        if (r.bVisible == 0) {
            r.fOpacity = 0.0f;
        }
        r.bVisible = 1;
    }
    return 1;
}
