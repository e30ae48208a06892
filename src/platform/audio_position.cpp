// Positional sound computation (see audio_position.h for the rules).
#include "platform/audio_position.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace plat {

namespace {

// Turns the places and movements of a listener and an emitter into the output gains, Doppler
// factor, angle and distance of one sound. InitPositioner comes first: it settles the output
// channels and the speed of sound, and CalculatePosition refuses a positioner that is not ready. A
// calculation checks its input, offers the case to an installed calculator, and otherwise works
// out distance and curve factor itself, then the parts asked for by flag. The installed calculator
// is the only state kept between calls.
constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kDegree = kPi / 180.0f;

AudioVector Sub(const AudioVector& a, const AudioVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
f32 Dot(const AudioVector& a, const AudioVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Length(const AudioVector& v) { return std::sqrt(Dot(v, v)); }
AudioVector Scale(const AudioVector& v, f32 s) { return {v.x * s, v.y * s, v.z * s}; }
AudioVector Cross(const AudioVector& a, const AudioVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool IsFinite(const AudioVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Azimuth of each speaker bit, in channel order; the low-frequency speaker has none.
struct SpeakerAngle {
    u32 uBit;
    f32 fAzimuth;
};
// PanGains numbers the output channels by walking this table, so an entry out of order would send
// sound to the wrong channel. NAN marks a speaker that uses up a channel number but takes no part
// in panning.
constexpr SpeakerAngle kSpeakers[] = {
    {SPEAKER_FRONT_LEFT, -30.0f * kDegree}, {SPEAKER_FRONT_RIGHT, 30.0f * kDegree},
    {SPEAKER_FRONT_CENTER, 0.0f},           {SPEAKER_LOW_FREQUENCY, NAN},
    {SPEAKER_BACK_LEFT, -110.0f * kDegree}, {SPEAKER_BACK_RIGHT, 110.0f * kDegree},
    {SPEAKER_BACK_CENTER, kPi},             {SPEAKER_SIDE_LEFT, -90.0f * kDegree},
    {SPEAKER_SIDE_RIGHT, 90.0f * kDegree},
};

struct Speaker {
    u32 uChannel;
    f32 fAzimuth;
};

f32 CurveFactor(const AudioCurve* pCurve, f32 fNormalised)
{
    // A normalised distance of 2 gives 0.5, one of 4 gives 0.25.
    if (pCurve == nullptr) return fNormalised <= 1.0f ? 1.0f : 1.0f / fNormalised;
    const AudioCurvePoint* p = pCurve->pPoints;
    const u32 n = pCurve->uCount;
    if (fNormalised <= p[0].fDistance) return p[0].fFactor;
    for (u32 i = 0; i + 1 < n; ++i) {
        // The strict comparison lets two points at one distance form a step: past the first point,
        // a sound exactly at the step takes the later factor.
        if (fNormalised < p[i + 1].fDistance) {
            const f32 fSpan = p[i + 1].fDistance - p[i].fDistance;
            if (fSpan <= 0.0f) return p[i + 1].fFactor;
            // Between points (0, 1) and (2, 0.5), a distance of 1 gives t = 0.5 and a factor of
            // 0.75.
            const f32 t = (fNormalised - p[i].fDistance) / fSpan;
            return p[i].fFactor + (p[i + 1].fFactor - p[i].fFactor) * t;
        }
    }
    return p[n - 1].fFactor;
}

// Moves an angle by whole turns into the range from 0 up to, but not including, 2 pi: -30 degrees
// becomes 330. PanGains needs this to order angles round the circle.
f32 WrapAngle(f32 f)
{
    while (f < 0.0f) f += 2.0f * kPi;
    while (f >= 2.0f * kPi) f -= 2.0f * kPi;
    return f;
}

// Gains of each output channel for a sound at fAzimuth (constant power).
void PanGains(u32 uChannelMask, u32 uChannels, f32 fAzimuth, f32* pGains)
{
    Speaker aSpeakers[AUDIO_MAX_CHANNELS];
    u32 uCount = 0;
    u32 uChannel = 0;
    bool bRear = false;
    for (const SpeakerAngle& s : kSpeakers) {
        if ((uChannelMask & s.uBit) == 0) continue;
        if (!std::isnan(s.fAzimuth) && uCount < AUDIO_MAX_CHANNELS) {
            aSpeakers[uCount++] = {uChannel, s.fAzimuth};
            bRear = bRear || std::fabs(s.fAzimuth) > kPi / 2.0f;
        }
        // Counted for the low-frequency speaker too: with front left, front right, low frequency
        // and back left in the mask, back left is channel 3.
        ++uChannel;
    }
    std::fill(pGains, pGains + uChannels, 0.0f);
    // The mask holds the low-frequency speaker alone, and its gain stays 0.
    if (uCount == 0) return;
    if (uCount == 1) {
        pGains[aSpeakers[0].uChannel] = 1.0f;
        return;
    }
    if (!bRear) {
        // Front speakers only: a sound behind is heard from the front, and a
        // sound beyond the outermost speaker from that speaker.
        if (std::fabs(fAzimuth) > kPi / 2.0f) fAzimuth = std::copysign(kPi - std::fabs(fAzimuth), fAzimuth);
        f32 fMin = aSpeakers[0].fAzimuth, fMax = aSpeakers[0].fAzimuth;
        for (u32 i = 1; i < uCount; ++i) {
            fMin = std::min(fMin, aSpeakers[i].fAzimuth);
            fMax = std::max(fMax, aSpeakers[i].fAzimuth);
        }
        // With speakers at -30 and 30 degrees, a sound at 60 degrees is held at 30 and comes
        // wholly from the right; one at 170 was folded to 10 above and stays there.
        fAzimuth = std::clamp(fAzimuth, fMin, fMax);
    }
    // The speaker pair around the azimuth, going round the circle.
    // Insertion sort: at most eight speakers, and stable.
    for (u32 i = 1; i < uCount; ++i) {
        const Speaker key = aSpeakers[i];
        u32 j = i;
        while (j > 0 && WrapAngle(key.fAzimuth) < WrapAngle(aSpeakers[j - 1].fAzimuth)) {
            aSpeakers[j] = aSpeakers[j - 1];
            --j;
        }
        aSpeakers[j] = key;
    }
    const f32 fAt = WrapAngle(fAzimuth);
    // Starts at the last speaker, because an azimuth below the first speaker's wrapped angle lies
    // in the gap that runs through 0.
    u32 uFrom = uCount - 1;
    for (u32 i = 0; i < uCount; ++i) {
        if (WrapAngle(aSpeakers[i].fAzimuth) <= fAt) uFrom = i;
    }
    const u32 uTo = (uFrom + 1) % uCount;
    const f32 fA = WrapAngle(aSpeakers[uFrom].fAzimuth);
    // The outer wrap makes the gap positive across 0: from 330 to 30 degrees the difference of
    // -300 becomes 60. A sound at 0 then has t = 30 / 60 = 0.5.
    const f32 fSpan = WrapAngle(WrapAngle(aSpeakers[uTo].fAzimuth) - fA);
    const f32 t = fSpan > 0.0f ? WrapAngle(fAt - fA) / fSpan : 0.0f;
    // The squares of cosine and sine add up to 1, which keeps the power constant: at t = 0.5 both
    // gains are about 0.707.
    pGains[aSpeakers[uFrom].uChannel] += std::cos(t * kPi / 2.0f);
    pGains[aSpeakers[uTo].uChannel] += std::sin(t * kPi / 2.0f);
}

u32 CountBits(u32 u)
{
    u32 n = 0;
    // Each pass clears the lowest set bit, so 0x33 takes four passes.
    for (; u != 0; u &= u - 1) ++n;
    return n;
}

}  // namespace

AudioResult InitPositioner(u32 uChannelMask, f32 fSpeedOfSound, AudioPositioner* pPositioner)
{
    if (pPositioner == nullptr) return AUDIO_INVALID_ARG;
    *pPositioner = AudioPositioner();
    // The positioner is back at its defaults by now, so a refusal leaves it not ready even if it
    // was ready before.
    if (uChannelMask == 0 || (uChannelMask & ~SPEAKER_KNOWN_BITS) != 0 || !std::isfinite(fSpeedOfSound) ||
        fSpeedOfSound <= 0.0f) {
        return AUDIO_INVALID_ARG;
    }
    pPositioner->uChannelMask = uChannelMask;
    pPositioner->uChannels = CountBits(uChannelMask);
    pPositioner->fSpeedOfSound = fSpeedOfSound;
    pPositioner->bReady = true;
    return AUDIO_OK;
}

namespace {
std::atomic<PositionCalculator> g_pfnCalculator{nullptr};
}  // namespace

void SetPositionCalculator(PositionCalculator pfnCalculator) { g_pfnCalculator = pfnCalculator; }

// Makes no checks of its own: the caller must give a scaler above 0 and, if there is a curve, at
// least one point.
f32 PositionCurveFactor(const AudioEmitter& emitter, f32 fDistance)
{
    return CurveFactor(emitter.pVolumeCurve, fDistance / emitter.fCurveDistanceScaler);
}

AudioResult CalculatePosition(const AudioPositioner& positioner, const AudioListener& listener,
                              const AudioEmitter& emitter, u32 uFlags, AudioDspSettings* pDsp)
{
    if (pDsp == nullptr || !positioner.bReady) return AUDIO_INVALID_ARG;
    const u32 uSrc = pDsp->uSrcChannelCount;
    const u32 uDst = pDsp->uDstChannelCount;
    if (uSrc == 0 || uSrc > AUDIO_MAX_CHANNELS || uSrc != emitter.uChannelCount || uDst != positioner.uChannels) {
        return AUDIO_INVALID_ARG;
    }
    if ((uFlags & CALCULATE_MATRIX) && (pDsp->pMatrix == nullptr || uSrc * uDst > pDsp->uMatrixCapacity)) {
        return AUDIO_INVALID_ARG;
    }
    // The scalers are tested as !(x > 0) and !(x >= 0) so that NaN, which fails every such
    // comparison, is refused too.
    if ((emitter.pVolumeCurve != nullptr &&
         (emitter.pVolumeCurve->pPoints == nullptr || emitter.pVolumeCurve->uCount == 0)) ||
        !(emitter.fCurveDistanceScaler > 0.0f) || !(emitter.fDopplerScaler >= 0.0f)) {
        return AUDIO_INVALID_ARG;
    }
    if (!IsFinite(listener.vPosition) || !IsFinite(emitter.vPosition) || !IsFinite(listener.vVelocity) ||
        !IsFinite(emitter.vVelocity)) {
        return AUDIO_INVALID_ARG;
    }
    AudioResult eLibrary = AUDIO_OK;
    // Read once, so that the null test and the call use the same pointer even if
    // SetPositionCalculator runs in between.
    const PositionCalculator pfnCalculator = g_pfnCalculator;
    if (pfnCalculator != nullptr && pfnCalculator(positioner, listener, emitter, uFlags, pDsp, &eLibrary)) {
        return eLibrary;
    }

    const AudioVector toEmitter = Sub(emitter.vPosition, listener.vPosition);
    const f32 fDistance = Length(toEmitter);
    // Unit vector from the listener to the emitter. At zero distance it stays zero rather than
    // dividing by zero, and each part below then keeps its fixed value.
    const AudioVector dir = fDistance > 0.0f ? Scale(toEmitter, 1.0f / fDistance) : AudioVector{0.0f, 0.0f, 0.0f};
    const f32 fFactor = CurveFactor(emitter.pVolumeCurve, fDistance / emitter.fCurveDistanceScaler);

    if (uFlags & CALCULATE_MATRIX) {
        // Azimuth in the listener's frame; none when the frame is degenerate.
        f32 fAzimuth = 0.0f;
        const f32 fFront = Length(listener.vFront);
        // Top (0, 1, 0) and front (0, 0, 1) give (1, 0, 0).
        const AudioVector right = Cross(listener.vTop, listener.vFront);
        const f32 fRight = Length(right);
        if (fDistance > 0.0f && fFront > 0.0f && fRight > 0.0f) {
            // Dividing by the lengths means the listener's vectors need not be unit vectors.
            const f32 x = Dot(dir, right) / fRight;
            const f32 z = Dot(dir, listener.vFront) / fFront;
            // Both are 0 for an emitter straight above or below, which then counts as ahead.
            if (x != 0.0f || z != 0.0f) fAzimuth = std::atan2(x, z);
        }
        f32 afGains[AUDIO_MAX_CHANNELS];
        PanGains(positioner.uChannelMask, uDst, fAzimuth, afGains);
        for (u32 s = 0; s < uSrc; ++s) {
            // Source channels all get the same gains. With two outputs, source channel 1 fills
            // entries 2 and 3.
            for (u32 d = 0; d < uDst; ++d) pDsp->pMatrix[s * uDst + d] = afGains[d] * fFactor;
        }
    }
    if (uFlags & CALCULATE_DOPPLER) {
        f32 fDoppler = 1.0f;
        if (fDistance > 0.0f) {
            const f32 c = positioner.fSpeedOfSound;
            const f32 fLimit = c * 0.5f;
            // With c = 340 and a scaler of 1, a listener closing in at 34 gives 374 / 340 = 1.1.
            // The clamp keeps the divisor at c / 2 or more and the factor between 1/3 and 3.
            const f32 vl = std::clamp(Dot(listener.vVelocity, dir) * emitter.fDopplerScaler, -fLimit, fLimit);
            const f32 ve = std::clamp(Dot(emitter.vVelocity, dir) * emitter.fDopplerScaler, -fLimit, fLimit);
            fDoppler = (c + vl) / (c + ve);
        }
        pDsp->fDopplerFactor = fDoppler;
    }
    if (uFlags & CALCULATE_EMITTER_ANGLE) {
        f32 fAngle = 0.0f;
        const f32 fFront = Length(emitter.vFront);
        if (fDistance > 0.0f && fFront > 0.0f) {
            // Negated because dir points at the emitter, while the angle is measured towards the
            // listener.
            const f32 fCos = -Dot(emitter.vFront, dir) / fFront;
            // Rounding can push the cosine just past 1, where acos would give NaN.
            fAngle = std::acos(std::clamp(fCos, -1.0f, 1.0f));
        }
        pDsp->fEmitterToListenerAngle = fAngle;
    }
    // These two are written whatever the flags; an output whose flag is not set keeps the caller's
    // value.
    pDsp->fCurveFactor = fFactor;
    pDsp->fEmitterToListenerDistance = fDistance;
    return AUDIO_OK;
}

}  // namespace plat
