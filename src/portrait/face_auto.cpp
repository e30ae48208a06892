/*
 * Advances the self-running motion of a portrait instance (sway, blinks, gaze, look, idle waves
 * and tweens) and mixes the results into its lids, head angles, eye positions and channel inputs.
 * FaceAutoUpdate drives one update: first the step functions move each record to the new time,
 * then the compose functions read those records and write the instance's outputs. The order
 * matters, since look yields the lid floor for the blinks, and a blink yields the start flag and
 * downward pull for the gaze. Records keep their own start time, where 0 means not started yet.
 */
#include "portrait/face_auto.h"

#include <cmath>
#include <cstdint>

#include "portrait/face_ease.h"
#include "portrait/face_lipsync.h"
#include "portrait/face_runtime.h"
#include "system/random_gen.h"

namespace {

constexpr f32 DEG_TO_RAD = 3.14159265358979f / 180.0f;
constexpr s32 IDLE_PHASES = 7;
constexpr s32 IDLE_OUTPUTS = 5;
constexpr s32 FIRST_WAVE_CHANNEL = 5;
constexpr s32 LID_CURVE_RUN = 1024;           // ms a blink (shot) lasts
// Weights of the four lid samples, each 0.7 times the one before. The oldest sample gets 1 and the
// one at the current time 0.343.
constexpr f32 LID_ALPHAS[4] = {1.0f, 0.7f, 0.49f, 0.343f};
// Idle phase speeds of phases 1..6, degrees per 30 ms.
constexpr f32 IDLE_RATES[IDLE_PHASES] = {3.5f, 3.5f, 2.7f, 2.3f, 1.9f, 3.0f, 4.7f};

f32 FaceAutoClamp(f32 f, f32 lo, f32 hi)
{
    return f < lo ? lo : f > hi ? hi : f;
}

// Milliseconds of an interval scale times its base: truncated toward zero
// and held to the 32-bit range (a huge scale waits as long as an interval
// can; NaN, which the settings refuse, waits no time).
s32 IntervalMs(f32 fScale, f32 fBase)
{
    // NaN has to be caught first: it fails both range tests and would reach the cast, which is
    // undefined for it. The upper bound is 2^31 because a float cannot hold INT32_MAX exactly.
    const f32 f = fScale * fBase;
    if (std::isnan(f)) {
        return 0;
    }
    if (f >= 2147483648.0f) {
        return INT32_MAX;
    }
    return f <= -2147483648.0f ? INT32_MIN : static_cast<s32>(f);
}

// Signed difference of two wrapping times.
s32 Elapsed(u32 nTime, u32 nStart)
{
    // The unsigned subtraction stays right across a wrap: start 0xFFFFFFF0 and time 0x10 give 32.
    // A start later than the time gives a negative result.
    return static_cast<s32>(nTime - nStart);
}

// Starts the clock when needed and returns the elapsed time.
s32 Clock(u32* pStart, s32* pElapsed, u32 nTime)
{
    if (*pStart == 0) {
        *pStart = nTime;
    }
    *pElapsed = Elapsed(nTime, *pStart);
    return *pElapsed;
}

// Tween position: true with t in 0..1 while the tween runs, false at and
// after its end (a duration of 0 ends at once).
bool TweenPosition(s32 nElapsed, s32 nDuration, f32* pT)
{
    // At 250 of 1000 ms t is 0.25. When the result is false, *pT is left untouched, so callers set
    // it to 0 beforehand.
    if (nElapsed < nDuration) {
        *pT = static_cast<f32>(nElapsed) / static_cast<f32>(nDuration);
        return true;
    }
    return false;
}

// A finished tween is set to fTo on every step, so it lands there without rounding error and any
// value written in between is replaced.
void Tween(FaceTweenValue* v, bool bRunning, f32 k)
{
    v->fValue = bRunning ? v->fFrom + k * (v->fTo - v->fFrom) : v->fTo;
}

f32 SinDeg(f32 fDegrees)
{
    return std::sin(fDegrees * DEG_TO_RAD);
}

// Idle phase i, or its rest value when the instance has fewer channels.
f32 Phase(const FaceIdleMotion* idle, s32 nChannels, s32 i)
{
    // The sine of -90 degrees is -1, which brings the waves of the form a * sin + a to exactly 0.
    return i < nChannels ? idle->pfPhase[i] : -90.0f;
}

f32 Gain(const FaceIdleMotion* idle, s32 nChannels, s32 i)
{
    return i < nChannels ? idle->pfGain[i] : 1.0f;
}

void AdvancePhase(FaceIdleMotion* idle, s32 nChannels, s32 i, f32 fStep)
{
    if (i < nChannels) {
        idle->pfPhase[i] += fStep;
    }
}

void WrapPhase(FaceIdleMotion* idle, s32 nChannels, s32 i)
{
    // Takes off one turn at most per call. An excess left after a very long step does no harm to
    // the waves, because the sine repeats every 360 degrees.
    if (i < nChannels && idle->pfPhase[i] >= 360.0f) {
        idle->pfPhase[i] -= 360.0f;
    }
}

}  // namespace

// Maps time since the blink began to an index 0..1023 of the lid curve. Kind 1 holds index 200
// from 200 to 1000 ms and then resumes 800 ms late: 150 gives 150, 700 gives 200, 1100 gives 300.
// Times before the start clamp to 0, times past the curve to its last entry.
s32 FaceMapLidTime(s32 t, s32 nKind)
{
    if (nKind == 1) {
        if (t > 1000) {
            t -= 800;
        } else if (t > 200) {
            t = 200;
        }
    }
    return t < 0 ? 0 : t > LID_CURVE_RUN - 1 ? LID_CURVE_RUN - 1 : t;
}

// Takes four lid samples spread over the time since the last update, so a fast blink isn't missed
// between updates. With indices 100 before and 140 now they fall at 110, 120, 130 and 140. If the
// blink began in this update, the earlier time lies before the start and clamps to 0. No sample
// goes below fFloor.
void FaceSampleLidCurve(u32 nTime, u32 nStart, u32 nPrevious, FaceLidCurveState* c, f32 fFloor)
{
    const s32 nKind = c->nKind >= 0 && c->nKind <= 2 ? c->nKind : 0;
    const f32* pCurve = FaceLidCurve(nKind);
    const s32 t = FaceMapLidTime(Elapsed(nTime, nStart), nKind);
    const s32 q = FaceMapLidTime(Elapsed(nPrevious, nStart), nKind);
    const s32 d = t - q;
    for (s32 k = 1; k <= 4; ++k) {
        const s32 i = q + (d * k) / 4;
        f32 fSample = pCurve[i];
        // Only kind 0 is scaled by the drawn depth; the other kinds run at the curve's full
        // height.
        if (nKind == 0) {
            fSample *= c->fDepth;
        }
        c->afValue[k - 1] = fSample > fFloor ? fSample : fFloor;
        c->afWeight[k - 1] = LID_ALPHAS[k - 1];
    }
}

void FaceStepSway(FaceSway* s, u32 nTime)
{
    Clock(&s->nStart, &s->nElapsed, nTime);
    if (s->nElapsed >= s->nDuration && s->bOn == 1) {
        s->nStart = nTime;
        s->nElapsed = 0;
        const s32 r = Rand15();
        // Gives 600 to 2070 ms before scaling, in steps of 30 ms.
        s->nDuration = IntervalMs(s->fIntervalScale, static_cast<f32>((r % 50 + 20) * 30));
        const s32 r2 = Rand15();
        // The new swing starts from the old target, which the old one has reached by now. The next
        // target lies between -1 and 0.98 times the amplitude.
        s->fFrom = s->fTo;
        s->fTo = (static_cast<f32>(r2 % 100) * 0.01f - 0.5f) * 2.0f * s->fAmplitude;
    }
    // A duration of 0 or less keeps the last value and avoids a division by zero.
    if (s->nDuration > 0) {
        const f32 t = static_cast<f32>(s->nElapsed) / static_cast<f32>(s->nDuration);
        const f32 k = s->nCurve == 1 ? FaceEase(t) : FaceEaseTwice(t);
        s->fValue = s->fFrom + (s->fTo - s->fFrom) * k;
    }
}

void FaceStepBlink(FaceBlink* b, u32 nTime, u32 nPrevious, f32 fFloor, s32* pStarted, s32* pHint, f32* pPull)
{
    *pStarted = *pHint = 0;
    Clock(&b->nStart, &b->nElapsed, nTime);
    if (b->nElapsed >= b->nInterval && b->bOn) {
        // The depth is base plus up to 0.8, capped at 1: it lies in 0.8..1 when kind 1 has no
        // weight, otherwise in 0.5..1.
        const f32 fBase = b->anKindWeight[1] == 0 ? 0.8f : 0.5f;
        const f32 fDepth = static_cast<f32>(Rand15()) / 32767.0f * 0.8f + fBase;
        b->sLid.fDepth = fDepth < 1.0f ? fDepth : 1.0f;
        b->nStart = nTime;
        b->nElapsed = 0;
        // Gives 1200 to 2670 ms before scaling, measured from the start of this blink.
        b->nInterval = IntervalMs(b->fIntervalScale, static_cast<f32>((Rand15() % 50 + 40) * 30));
        // One draw decides both the kind and the gaze hint. With weights 2, 1, 1 and r = 6, m is
        // 2, which picks kind 1, and 6 % 5 = 1 sets the hint.
        const s32 r = Rand15();
        const s32 w0 = b->anKindWeight[0], w1 = b->anKindWeight[1];
        // Summed in 64 bits so that large weights cannot overflow.
        const s64 lTotal = static_cast<s64>(w0) + w1 + b->anKindWeight[2];
        // The settings refuse a zero sum; a record filled otherwise blinks singly.
        const s64 m = lTotal > 0 ? r % lTotal : 0;
        b->sLid.nKind = m < w0 ? 0 : m >= static_cast<s64>(w0) + w1 ? 2 : 1;
        *pHint = r % 5 < 3;
        *pStarted = 1;
    }
    // Runs on every step, also between blinks, when the clamped time reads the end of the curve.
    FaceSampleLidCurve(nTime, b->nStart, nPrevious, &b->sLid, fFloor);
    *pPull = b->bOn && b->sLid.nKind == 1 ? b->sLid.afValue[3] : 0.0f;
}

void FaceStepBlinkShot(FaceBlinkShot* b, u32 nTime, u32 nPrevious, f32 fFloor, s32* pStarted, s32* pHint,
                       f32* pPull)
{
    *pStarted = *pHint = 0;
    Clock(&b->nStart, &b->nElapsed, nTime);
    // Zero elapsed time marks the first step of a shot, as Clock has just set the start. Later
    // steps have a larger time and report no start.
    if (b->nElapsed == 0) {
        *pStarted = 1;
        *pHint = Rand15() % 5 < 3;
    }
    if (b->nElapsed >= LID_CURVE_RUN) {
        b->bOn = 0;
    }
    FaceSampleLidCurve(nTime, b->nStart, nPrevious, &b->sLid, fFloor);
    *pPull = b->bOn == 1 && b->sLid.nKind == 1 ? b->sLid.afValue[3] : 0.0f;
}

// Moves the gaze by small random jumps. A starting blink restarts the interval and, if hinted,
// picks a fresh position up to 0.05 sideways and 0.01 up or down; otherwise each interval adds a
// drift of up to 0.02 and 0.006. The two positions are held to the limits of the record.
void FaceStepGaze(FaceGaze* g, u32 nTime, s32 bStarted, s32 bHint, s32 bHeadTurning, f32 fPull)
{
    if (bStarted) {
        g->nStart = nTime;
        if (bHint && g->bOn) {
            g->fX = FaceAutoClamp(static_cast<f32>(Rand15() % 21 - 10) * 0.005f, -g->fLimitX, g->fLimitX);
            g->fY = FaceAutoClamp(static_cast<f32>(Rand15() % 21 - 10) * 0.001f, -g->fLimitY, g->fLimitY);
        }
    }
    Clock(&g->nStart, &g->nElapsed, nTime);
    if (g->nElapsed >= g->nInterval && g->bOn) {
        g->fX += static_cast<f32>(Rand15() % 21 - 10) * 0.002f;
        g->nStart = nTime;
        g->fY += static_cast<f32>(Rand15() % 21 - 10) * 0.0006f;
        g->nInterval = IntervalMs(g->fIntervalScale, 30.0f * 21.0f);
        g->fX = FaceAutoClamp(g->fX, -g->fLimitX, g->fLimitX);
        g->fY = FaceAutoClamp(g->fY, -g->fLimitY, g->fLimitY);
    }
    // Applied after the limits, so the pull of a kind 1 blink replaces the vertical gaze and may
    // exceed fLimitY.
    if (fPull < 0.0f) {
        g->fY = fPull;
    }
    const f32 fStep = bHeadTurning == 1 ? 0.01f : 0.02f;
    // Limits the sideways move per call, not per millisecond. The cut-off part of a jump is
    // dropped rather than carried over: a jump from 0 to 0.05 ends at 0.02, or at 0.01 while the
    // head is turned.
    g->fX = FaceAutoClamp(g->fX, g->fPrevX - fStep, g->fPrevX + fStep);
    g->fX = FaceAutoClamp(g->fX, -0.1f, 0.1f);
    g->fPrevX = g->fX;
}

// The look values run linearly, only the scale is eased. *pHeadTurning reports that the look
// angles are not zero, whether or not they are still changing. *pLidCoupling becomes the lid floor
// of both blink steps.
void FaceStepLook(FaceLook* l, u32 nTime, f32* pLidCoupling, s32* pHeadTurning)
{
    Clock(&l->nStart, &l->nElapsed, nTime);
    f32 t = 0.0f;
    const bool bRunning = TweenPosition(l->nElapsed, l->nDuration, &t);
    for (FaceTweenValue& v : l->aValue) {
        Tween(&v, bRunning, t);
    }
    Tween(&l->sScale, bRunning, FaceEase(t));
    const f32 ax = l->aValue[2].fValue;
    const f32 ay = l->aValue[3].fValue;
    *pHeadTurning = std::fabs(ax) > 0.0f || std::fabs(ay) > 0.0f;
    if (ax > 0.0f) {
        l->fChannel2Offset = 0.1f * ax;
        *pLidCoupling = 0.0f;
    } else {
        *pLidCoupling = l->fLidCoupling * ax;
    }
}

void FaceStepEyeTarget(FaceEyeTarget* e, FaceLook* l, u32 nTime)
{
    Clock(&e->nStart, &e->nElapsed, nTime);
    f32 t = 0.0f;
    const bool bRunning = TweenPosition(e->nElapsed, e->nDuration, &t);
    Tween(&e->sX, bRunning, t);
    Tween(&e->sY, bRunning, t);
    Tween(&e->sGazeWeight, bRunning, FaceEase(t));
    // Replaces the first two look values, so this must run after FaceStepLook. It keeps writing
    // while a tween runs with the target off; once that ends, the look's own values stand.
    if (bRunning || e->bOn) {
        l->aValue[0].fValue = e->sX.fValue;
        l->aValue[1].fValue = e->sY.fValue;
    }
}

void FaceStepBasePose(FacePoseTween* p, u32 nTime)
{
    Clock(&p->nStart, &p->nElapsed, nTime);
    f32 t = 0.0f;
    const bool bRunning = TweenPosition(p->nElapsed, p->nDuration, &t);
    for (FaceTweenValue& v : p->aValue) {
        Tween(&v, bRunning, FaceEase(t));
    }
}

void FaceStepHeadOffset(FacePoseTween* p, u32 nTime)
{
    FaceStepBasePose(p, nTime);
}

void FaceStepLidFloor(FaceLidFloorTween* p, u32 nTime)
{
    Clock(&p->nStart, &p->nElapsed, nTime);
    f32 t = 0.0f;
    const bool bRunning = TweenPosition(p->nElapsed, p->nDuration, &t);
    p->fValue = bRunning ? p->fFrom + FaceEase(t) * (p->fTo - p->fFrom) : p->fTo;
    p->fInverse = 1.0f - p->fValue;
}

void FaceStepChannelTween(FaceChannelTween* p, s32 nChannels, u32 nTime)
{
    Clock(&p->nStart, &p->nElapsed, nTime);
    f32 t = 0.0f;
    const bool bRunning = TweenPosition(p->nElapsed, p->nDuration, &t);
    const f32 k = FaceEase(t);
    // Without channel arrays the loop is skipped, but the idle gain below still advances.
    for (s32 i = 0; p->pfCurrent != nullptr && i < nChannels; ++i) {
        p->pfCurrent[i] = bRunning ? p->pfFrom[i] + k * (p->pfTo[i] - p->pfFrom[i]) : p->pfTo[i];
    }
    Tween(&p->sIdleGain, bRunning, k);
}

void FaceStepIdleWaves(FaceIdleMotion* idle, s32 n, u32 nTime, u32 nPrevious)
{
    if (idle->pfPhase == nullptr) {
        return;
    }
    // Time in units of 30 ms, the unit of the phase speeds. At 60 ms dt is 2, and phase 0 moves 7
    // degrees at a breath speed of 1; a larger speed value makes the wave slower.
    const f32 dt = static_cast<f32>(Elapsed(nTime, nPrevious)) / 30.0f;
    f32 afOut[IDLE_OUTPUTS];
    // Outputs are taken before the phases advance, so they show the phases the previous step left.
    // At gain 1, outputs 0 and 1 span 0..0.6, output 3 spans -0.4..0.6 and output 4 spans 0..1.
    afOut[0] = (0.3f * SinDeg(Phase(idle, n, 2)) + 0.3f) * Gain(idle, n, 0);
    afOut[1] = (0.3f * SinDeg(Phase(idle, n, 3)) + 0.3f) * Gain(idle, n, 1);
    afOut[2] = FaceEase(0.3f * (SinDeg(Phase(idle, n, 5)) + SinDeg(Phase(idle, n, 6))) + 0.1f) * Gain(idle, n, 2);
    afOut[3] = (0.25f * (SinDeg(Phase(idle, n, 1)) + SinDeg(Phase(idle, n, 4))) + 0.1f) * Gain(idle, n, 3);
    afOut[4] = (0.5f * SinDeg(Phase(idle, n, 0)) + 0.5f) * Gain(idle, n, 4);
    for (s32 i = 0; i < IDLE_OUTPUTS && i < n; ++i) {
        idle->pfOutput[i] = afOut[i];
    }
    if (idle->bWaveOn == 1) {
        for (s32 i = 1; i < IDLE_PHASES; ++i) {
            AdvancePhase(idle, n, i, dt * IDLE_RATES[i] / idle->fWaveSpeed);
        }
        for (s32 i = 0; i < IDLE_PHASES; ++i) {
            WrapPhase(idle, n, i);
        }
    }
    if (idle->bBreathOn == 1) {
        AdvancePhase(idle, n, 0, dt * IDLE_RATES[0] / idle->fBreathSpeed);
        WrapPhase(idle, n, 0);
    }
}

// Drives channels 5 and up with triangle waves and returns 0 if nothing is active. The fade clock
// starts at the first step that sees bStopping, not when the flag was set.
s32 FaceStepChannelWaves(FaceIdleMotion* idle, u32 nTime, u32 nPrevious, s32 n)
{
    if (!idle->bActive || idle->pbOn == nullptr) {
        return 0;
    }
    if (idle->bStopping && !idle->bFadeStarted) {
        idle->bFadeStarted = 1;
        idle->nFadeStart = nTime;
    }
    f32 F = 1.0f;
    if (idle->bStopping) {
        // A fade of 0 ms (or less) ends at once rather than dividing by 0.
        const u32 uSpan = nTime - idle->nFadeStart;
        const u32 uFade = idle->nFadeDuration > 0 ? static_cast<u32>(idle->nFadeDuration) : 0u;
        // The integer division makes F a switch, not a ramp: for a fade of 1000 ms it is 1 at 999
        // ms and 0 at 1000 ms.
        F = uFade == 0 || uSpan / uFade >= 1 ? 0.0f : 1.0f;
    }
    const f32 dt = static_cast<f32>(Elapsed(nTime, nPrevious)) / 30.0f;
    // Channels 5 and 6 use the same phase entries that FaceStepIdleWaves advances as its phases 5
    // and 6.
    for (s32 i = FIRST_WAVE_CHANNEL; i < n; ++i) {
        if (!idle->pbOn[i]) {
            continue;
        }
        f32& phase = idle->pfPhase[i];
        if (idle->pnDelay[i] < nTime - idle->pnStart[i]) {
            // While stopping, a wave still on its rising half runs backwards instead of climbing
            // to the peak first; one on the falling half simply goes on.
            if (idle->bStopping && phase < 180.0f) {
                phase -= idle->pfSpeed[i] * dt;
            } else {
                phase += idle->pfSpeed[i] * dt;
            }
            if (phase >= 360.0f) {
                phase = 0.0f;
            }
        }
        // The output rises to the amplitude at 180 degrees and falls back by 360: phases 90 and
        // 270 both give half.
        idle->pfOutput[i] = phase < 180.0f ? F * idle->pfAmplitude[i] * phase / 180.0f
                                           : F * (360.0f - phase) / 180.0f * idle->pfAmplitude[i];
    }
    // The loop above has just written zeros with F at 0, so the channels rest there. Clearing the
    // phases lets the next start begin from the bottom of the wave.
    if (idle->bStopping && F == 0.0f) {
        idle->bStopping = idle->bActive = idle->bFadeStarted = 0;
        for (s32 i = FIRST_WAVE_CHANNEL; i < n; ++i) {
            if (idle->pbOn[i]) {
                idle->pfPhase[i] = 0.0f;
            }
        }
    }
    return 1;
}

void FaceComposeLids(FaceInstance* p)
{
    // A running shot takes over from the regular blink, and both eyes get the same samples.
    const FaceLidCurveState& s = p->sBlinkShot.bOn == 1 ? p->sBlinkShot.sLid : p->sBlink.sLid;
    for (s32 i = 0; i < 4; ++i) {
        p->afLidR[i] = p->afLidL[i] = s.afValue[i];
        p->afLidAlphaR[i] = p->afLidAlphaL[i] = s.afWeight[i];
    }
}

// The look scale damps pose and sway together, while the look angle is added at full size. With
// scale 0.5, pose 10, sway weight 1, sway 4 and look 3 the angle is 0.5 * 14 + 3 = 10.
void FaceComposeHeadAngle(FaceInstance* p)
{
    const f32 a = p->sBasePose.aValue[3].fValue;
    const f32 S = p->sLook.sScale.fValue;
    p->afHeadAngle[0] = S * (p->sBasePose.aValue[0].fValue + a * p->sSwayX.fValue) + p->sLook.aValue[2].fValue;
    p->afHeadAngle[1] = S * (p->sBasePose.aValue[1].fValue + a * p->sSwayY.fValue) + p->sLook.aValue[3].fValue;
    p->afHeadAngle[2] = S * (p->sBasePose.aValue[2].fValue + a * p->sSwayZ.fValue) + p->sLook.fAngleOffsetZ;
}

void FaceComposeEyes(FaceInstance* p)
{
    const FaceLook& l = p->sLook;
    const FaceGaze& g = p->sGaze;
    f32 x, y;
    // With an eye target the head angles shift the eyes too, so FaceComposeHeadAngle must have run
    // in this update. A head angle of 10 about the second axis moves x by 0.04. Random gaze is
    // weighted here and added in full otherwise.
    if (p->sEyeTarget.bOn) {
        const f32 w = p->sEyeTarget.sGazeWeight.fValue;
        x = l.aValue[0].fValue + p->afHeadAngle[1] * 0.004f + g.fX * w;
        y = l.aValue[1].fValue - p->afHeadAngle[0] * 0.001f + g.fY * w;
    } else {
        x = g.fX + l.aValue[0].fValue;
        y = g.fY + l.aValue[1].fValue;
    }
    p->afEyePosR[0] = p->afEyePosL[0] = x;
    p->afEyePosR[1] = p->afEyePosL[1] = y;
}

// Each stage builds on the one before: idle plus tween, then breathing, then look, then lips.
// Nothing is written if one of the arrays is missing.
void FaceComposeChannels(FaceInstance* p)
{
    const s32 n = p->nChannelCount;
    f32* in = p->pChannelInput;
    const FaceIdleMotion& idle = p->sIdle;
    if (in == nullptr || idle.pfOutput == nullptr || p->sChannelTween.pfCurrent == nullptr) {
        return;
    }
    const f32 k = p->sChannelTween.sIdleGain.fValue;
    for (s32 i = 0; i < n; ++i) {
        in[i] = k * idle.pfOutput[i] + p->sChannelTween.pfCurrent[i];
    }
    if (idle.bBreathOn && n > 4) {
        // Breathing replaces the channel outright, bypassing both idle gain and tween.
        in[4] = idle.pfOutput[4];
    }
    if (n > 2) {
        in[2] = p->sLook.sScale.fValue * in[2] + p->sLook.fChannel2Offset;
    }
    const FaceLipSync& lip = p->sLipSync;
    for (s32 j = 0; j < 3; ++j) {
        const s32 c = lip.anShapeChannel[j];
        if (c >= 0 && c < n) {
            // A keep value of 1 adds the lip shape to the channel, 0 lets the lip shape replace
            // it. Shapes whose channel is out of range are skipped.
            in[c] = lip.sMouthKeep.fValue * in[c] + lip.sMouth.afShape[j];
        }
    }
}

void FaceCopyHeadOffset(FaceInstance* p, const FacePoseTween* t)
{
    for (s32 i = 0; i < 3; ++i) {
        p->afHeadOffset[i] = t->aValue[i].fValue;
    }
}

void FaceCopyLidFloor(FaceInstance* p, f32 fValue)
{
    p->fLidFloorR = p->fLidFloorL = fValue;
}

// Returns 1 after an update, or 0 with nothing changed if time has not moved forward. In the first
// update the previous time equals nTime, so the waves do not advance.
s32 FaceAutoUpdate(FaceInstance* p, u32 nTime)
{
    if (p->nAutoTime != 0 && Elapsed(nTime, p->nAutoTime) <= 0) {
        return 0;
    }
    if (p->nAutoTime == 0) {
        p->nAutoTime = nTime;
    }
    const u32 nPrevious = p->nAutoTime;
    const s32 n = p->nChannelCount;
    FaceStepExpression(p, nTime, &p->sLipSync, &p->sExprTiming);
    FaceStepSway(&p->sSwayX, nTime);
    FaceStepSway(&p->sSwayY, nTime);
    FaceStepSway(&p->sSwayZ, nTime);
    f32 c = 0.0f;
    s32 h = 0;
    FaceStepLook(&p->sLook, nTime, &c, &h);
    FaceStepEyeTarget(&p->sEyeTarget, &p->sLook, nTime);
    s32 s1 = 0, g1 = 0, s2 = 0, g2 = 0;
    f32 p1 = 0.0f, p2 = 0.0f;
    // Both blinks are stepped each time, so the regular blink keeps its rhythm while a shot is
    // shown.
    FaceStepBlink(&p->sBlink, nTime, nPrevious, c, &s1, &g1, &p1);
    FaceStepBlinkShot(&p->sBlinkShot, nTime, nPrevious, c, &s2, &g2, &p2);
    if (p->sBlinkShot.bOn == 1) {
        // The factor turns a lid value of 1 into a vertical gaze of -0.07. Only the blink being
        // shown feeds the gaze.
        FaceStepGaze(&p->sGaze, nTime, s2, g2, h, -0.07f * p2);
    } else {
        FaceStepGaze(&p->sGaze, nTime, s1, g1, h, -0.07f * p1);
    }
    FaceStepIdleWaves(&p->sIdle, n, nTime, nPrevious);
    FaceStepChannelWaves(&p->sIdle, nTime, nPrevious, n);
    FaceStepBasePose(&p->sBasePose, nTime);
    FaceStepChannelTween(&p->sChannelTween, n, nTime);
    FaceStepLipSync(&p->sLipSync, nTime);
    FaceStepLidFloor(&p->sLidFloorTween, nTime);
    FaceStepHeadOffset(&p->sHeadOffsetTween, nTime);
    FaceComposeLids(p);
    FaceComposeHeadAngle(p);
    FaceComposeEyes(p);
    FaceComposeChannels(p);
    FaceCopyLidFloor(p, p->sLidFloorTween.fValue);
    FaceCopyHeadOffset(p, &p->sHeadOffsetTween);
    p->nAutoTime = nTime;
    return 1;
}
