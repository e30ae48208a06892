/*
 * Owns the state of a portrait's automatic motion and the ways to set it. FaceInitAutoState
 * allocates the per-channel arrays, resets the sway, blink, gaze, look, tween and lip-sync state
 * and ends by applying the default settings; FaceFreeAutoState releases the arrays. Settings are
 * addressed by property number, and two lookups turn a number into the field that setters and
 * getters share. Channel waves are loaded from a table or set one at a time, then started and
 * stopped as a group. A null pbOn tells the wave functions that the arrays do not exist.
 */
#include "portrait/face_settings.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "portrait/face_memory.h"
#include "portrait/face_motion.h"
#include "portrait/face_swap.h"

namespace {

constexpr s32 FACE_SETTINGS_FIRST_WAVE_CHANNEL = 5;   // channels below are the idle phases'

void FaceSettingsBadArgument()
{
    FaceSetLastError(FACE_ERROR_ARGUMENT);
}

s32* SwitchOf(FaceInstance* p, s32 nProperty)
{
    // Only the on/off properties are listed. A number that belongs to a float, to the blink
    // weights (11) or to the idle gains (19) gives null, which the callers turn into an argument
    // error.
    switch (nProperty) {
    case 0:
        return &p->sSwayX.bOn;
    case 1:
        return &p->sSwayY.bOn;
    case 2:
        return &p->sSwayZ.bOn;
    case 9:
        return &p->sBlink.bOn;
    case 12:
        return &p->sGaze.bOn;
    case 16:
        return &p->sIdle.bWaveOn;
    case 20:
        return &p->sIdle.bBreathOn;
    default:
        return nullptr;
    }
}

// The float of a property and whether 0 is refused for it.
f32* FloatOf(FaceInstance* p, s32 nProperty, bool* pZeroRefused)
{
    *pZeroRefused = true;
    switch (nProperty) {
    case 3:
        return &p->sSwayX.fIntervalScale;
    case 4:
        return &p->sSwayY.fIntervalScale;
    case 5:
        return &p->sSwayZ.fIntervalScale;
    case 10:
        return &p->sBlink.fIntervalScale;
    case 13:
        return &p->sGaze.fIntervalScale;
    case 17:
        return &p->sIdle.fWaveSpeed;
    case 18:
        return &p->sIdle.fBreathSpeed;
    default:
        break;
    }
    *pZeroRefused = false;
    // For amplitudes and gaze limits 0 is a valid setting: property 6 accepts 0, while property 3,
    // an interval scale, refuses it.
    switch (nProperty) {
    case 6:
        return &p->sSwayX.fAmplitude;
    case 7:
        return &p->sSwayY.fAmplitude;
    case 8:
        return &p->sSwayZ.fAmplitude;
    case 14:
        return &p->sGaze.fLimitX;
    case 15:
        return &p->sGaze.fLimitY;
    default:
        return nullptr;
    }
}

void StoreFloat(FaceInstance* p, s32 nProperty, f32 fValue)
{
    bool bZeroRefused = false;
    f32* pField = FloatOf(p, nProperty, &bZeroRefused);
    // A scale or speed of 0 is refused, and so is one that is no number
    // (NaN or infinite, from a damaged block): the field keeps working.
    if (pField == nullptr || (bZeroRefused && (fValue == 0.0f || !std::isfinite(fValue)))) {
        FaceSettingsBadArgument();
        return;
    }
    *pField = fValue;
}

f32 FaceSettingsClamp01(f32 f)
{
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

bool WaveChannel(const FaceInstance* p, s32 nChannel)
{
    // With five channels or fewer no index passes. The array test comes last and protects callers
    // that index the wave arrays right after this check.
    return nChannel >= FACE_SETTINGS_FIRST_WAVE_CHANNEL && nChannel < p->nChannelCount && p->sIdle.pbOn != nullptr;
}

template <class T>
T* NewArray(s32 n)
{
    // A negative channel count is treated as 0, so the conversion to size_t cannot turn it into a
    // huge request.
    return static_cast<T*>(FaceCalloc(static_cast<size_t>(n > 0 ? n : 0), sizeof(T)));
}

}  // namespace

// Expects an instance whose arrays are not allocated yet, because the idle, tween and input
// pointers are overwritten without being freed. nChannelCount must already be final: it sizes
// every array here and bounds the later loops over them. Returns 1, or 0 with the memory error
// set.
s32 FaceInitAutoState(FaceInstance* p)
{
    const s32 n = p->nChannelCount;
    FaceIdleMotion& idle = p->sIdle;
    idle.pbOn = NewArray<s32>(n);
    idle.pnStart = NewArray<u32>(n);
    idle.pnDelay = NewArray<u32>(n);
    idle.pfSpeed = NewArray<f32>(n);
    idle.pfAmplitude = NewArray<f32>(n);
    idle.pfPhase = NewArray<f32>(n);
    idle.pfOutput = NewArray<f32>(n);
    idle.pfGain = NewArray<f32>(n);
    p->sChannelTween.pfCurrent = NewArray<f32>(n);
    p->sChannelTween.pfFrom = NewArray<f32>(n);
    p->sChannelTween.pfTo = NewArray<f32>(n);
    p->pChannelInput = NewArray<f32>(n);
    // The update's two channel vectors, unless the draw set-up made them.
    if (p->pfChannelScratch == nullptr) {
        p->pfChannelScratch = NewArray<f32>(n);
    }
    if (p->pfChannelTarget == nullptr) {
        p->pfChannelTarget = NewArray<f32>(n);
    }
    // The allocations are checked together, so one failure path covers them. It frees the arrays
    // that did succeed, including the two channel vectors even if they existed before this call;
    // no one else may keep a pointer to those.
    if (idle.pbOn == nullptr || idle.pnStart == nullptr || idle.pnDelay == nullptr || idle.pfSpeed == nullptr ||
        idle.pfAmplitude == nullptr || idle.pfPhase == nullptr || idle.pfOutput == nullptr ||
        idle.pfGain == nullptr || p->sChannelTween.pfCurrent == nullptr || p->sChannelTween.pfFrom == nullptr ||
        p->sChannelTween.pfTo == nullptr || p->pChannelInput == nullptr || p->pfChannelScratch == nullptr ||
        p->pfChannelTarget == nullptr) {
        FaceFreeAutoState(p);
        FaceSetLastError(FACE_ERROR_MEMORY);
        return 0;
    }

    p->sSwayX = p->sSwayY = p->sSwayZ = FaceSway{};
    p->sSwayX.nCurve = 2;
    p->sSwayY.nCurve = 1;
    p->sSwayZ.nCurve = 0;
    p->sBlink = FaceBlink{};
    p->sGaze = FaceGaze{};
    p->sBlinkShot = FaceBlinkShot{};
    idle.bWaveOn = idle.bBreathOn = 1;
    idle.fWaveSpeed = idle.fBreathSpeed = 1.0f;
    idle.bActive = idle.bStopping = idle.bFadeStarted = 0;
    idle.nFadeStart = 0;
    idle.nFadeDuration = 0;
    // Sets neutral factors for each channel. Arrays not mentioned here, such as pbOn and pnStart,
    // keep what FaceCalloc returned.
    for (s32 i = 0; i < n; ++i) {
        idle.pfSpeed[i] = 1.0f;
        idle.pfAmplitude[i] = 1.0f;
        idle.pfPhase[i] = -90.0f;
        idle.pfGain[i] = 1.0f;
    }
    p->sBasePose = FacePoseTween{};
    // Current value and target are set together, so this value starts already at its goal and has
    // nothing to move towards. The scale, gaze weight and mouth-keep values below are set up the
    // same way.
    p->sBasePose.aValue[3].fValue = p->sBasePose.aValue[3].fTo = 1.0f;
    p->sHeadOffsetTween = FacePoseTween{};
    p->sLook = FaceLook{};
    p->sLook.sScale.fValue = p->sLook.sScale.fTo = 1.0f;
    p->sLook.fLidCoupling = -0.0375f;
    // Limits are stored in pairs, lower bound first, then upper.
    p->sLook.afEyeXLimit[0] = -0.07f;
    p->sLook.afEyeXLimit[1] = 0.07f;
    p->sLook.afEyeYLimit[0] = -0.05f;
    p->sLook.afEyeYLimit[1] = 0.05f;
    p->sLook.afAngleLimit[0] = -8.0f;
    p->sLook.afAngleLimit[1] = 8.0f;
    p->sEyeTarget = FaceEyeTarget{};
    p->sEyeTarget.sGazeWeight.fValue = p->sEyeTarget.sGazeWeight.fTo = 1.0f;
    p->sChannelTween.nElapsed = 0;
    p->sChannelTween.nStart = 0;
    p->sChannelTween.nDuration = 0;
    p->sChannelTween.sIdleGain = {1.0f, 0.0f, 1.0f};
    p->sLidFloorTween = FaceLidFloorTween{};
    p->nAutoTime = 0;
    p->nMotionTime = 0;
    for (s32 i = 0; i < FACE_LAYER_IDS; ++i) {
        p->asLayerFadeIn[i] = {1.0f, 0.0f};
        p->asLayerFadeOut[i] = {1.0f, 0.0f};
    }
    p->bExpressionOn = 0;
    p->sExprTiming = FaceExpressionTiming{};
    // The shape-to-channel map has to outlive the reset, so the whole struct is saved, cleared,
    // and only that array copied back.
    const FaceLipSync lipKept = p->sLipSync;
    p->sLipSync = FaceLipSync{};
    std::memcpy(p->sLipSync.anShapeChannel, lipKept.anShapeChannel, sizeof(lipKept.anShapeChannel));
    p->sLipSync.sMouthKeep.fValue = 1.0f;
    p->sLipSync.sMouthKeep.fTo = 1.0f;
    // The table's defaults (blink on at 5, 1, 1, sway amplitude 6, ...),
    // so a refused word of a later block leaves a working value.
    const FaceAutoSettings sDefaults = FaceDefaultAutoSettings();
    // Must come after the resets above, which would wipe the settings again. It also overwrites
    // the wave and breath switches and speeds set earlier in this function.
    FaceApplyAutoSettings(p, &sDefaults);
    return 1;
}

void FaceFreeAutoState(FaceInstance* p)
{
    FaceIdleMotion& idle = p->sIdle;
    // Also runs on a half-built state when FaceInitAutoState fails, so some of these pointers may
    // be null.
    for (void* pArray : {static_cast<void*>(idle.pbOn), static_cast<void*>(idle.pnStart),
                         static_cast<void*>(idle.pnDelay), static_cast<void*>(idle.pfSpeed),
                         static_cast<void*>(idle.pfAmplitude), static_cast<void*>(idle.pfPhase),
                         static_cast<void*>(idle.pfOutput), static_cast<void*>(idle.pfGain),
                         static_cast<void*>(p->sChannelTween.pfCurrent), static_cast<void*>(p->sChannelTween.pfFrom),
                         static_cast<void*>(p->sChannelTween.pfTo), static_cast<void*>(p->pChannelInput),
                         static_cast<void*>(p->pfChannelScratch), static_cast<void*>(p->pfChannelTarget)}) {
        FaceFree(pArray);
    }
    // Cleared pointers make a second call harmless to the arrays, and they are what the wave and
    // gain functions test before they index anything.
    idle.pbOn = nullptr;
    idle.pnStart = idle.pnDelay = nullptr;
    idle.pfSpeed = idle.pfAmplitude = idle.pfPhase = idle.pfOutput = idle.pfGain = nullptr;
    p->sChannelTween.pfCurrent = p->sChannelTween.pfFrom = p->sChannelTween.pfTo = nullptr;
    p->pChannelInput = nullptr;
    p->pfChannelScratch = p->pfChannelTarget = nullptr;
}

// Each word goes through the same checks as a single setter call. A refused word sets the last
// error and keeps the field's previous value, and the remaining words are still applied: an
// interval of 0 for the y sway leaves property 4 alone while its amplitude, property 7, is stored.
// The last error is not cleared here, so it can show that some word was refused.
void FaceApplyAutoSettings(FaceInstance* p, const FaceAutoSettings* s)
{
    FaceSetAutoSwitch(p, 0, s->abSwayOn[0]);
    FaceSetAutoSwitch(p, 1, s->abSwayOn[1]);
    FaceSetAutoSwitch(p, 2, s->abSwayOn[2]);
    for (s32 i = 0; i < 3; ++i) {
        // The axis index is added to the first number of each group: 3..5 are the intervals and
        // 6..8 the amplitudes for x, y and z.
        StoreFloat(p, 3 + i, s->afSwayInterval[i]);
        StoreFloat(p, 6 + i, s->afSwayAmplitude[i]);
    }
    FaceSetAutoSwitch(p, 9, s->bBlinkOn);
    StoreFloat(p, 10, s->fBlinkInterval);
    FaceSetBlinkWeights(p, 11, s->anBlinkWeight);
    FaceSetAutoSwitch(p, 12, s->bGazeOn);
    StoreFloat(p, 13, s->fGazeInterval);
    StoreFloat(p, 14, s->fGazeLimitX);
    StoreFloat(p, 15, s->fGazeLimitY);
    FaceSetAutoSwitch(p, 16, s->bWaveOn);
    FaceSetAutoSwitch(p, 20, s->bBreathOn);
    StoreFloat(p, 17, s->fWaveSpeed);
    StoreFloat(p, 18, s->fBreathSpeed);
}

void FaceSetAutoSwitch(FaceInstance* p, s32 nProperty, s32 nValue)
{
    // The value is stored as given, not reduced to 0 or 1, and FaceGetAutoSwitch returns that same
    // number.
    s32* pField = SwitchOf(p, nProperty);
    if (pField == nullptr) {
        FaceSettingsBadArgument();
        return;
    }
    *pField = nValue;
}

s32 FaceGetAutoSwitch(const FaceInstance* p, s32 nProperty)
{
    // The cast only lets the getter share the setter's lookup; the field is read, not written.
    const s32* pField = SwitchOf(const_cast<FaceInstance*>(p), nProperty);
    if (pField == nullptr) {
        FaceSettingsBadArgument();
        return -1;
    }
    return *pField;
}

void FaceSetAutoFloat(FaceInstance* p, s32 nProperty, f32 fValue)
{
    StoreFloat(p, nProperty, fValue);
}

f32 FaceGetAutoFloat(const FaceInstance* p, s32 nProperty)
{
    bool bZeroRefused = false;
    const f32* pField = FloatOf(const_cast<FaceInstance*>(p), nProperty, &bZeroRefused);
    // 0 is also a valid amplitude or limit, so the return value alone does not reveal an unknown
    // property; the last error does.
    if (pField == nullptr) {
        FaceSettingsBadArgument();
        return 0.0f;
    }
    return *pField;
}

void FaceSetBlinkWeights(FaceInstance* p, s32 nProperty, const s32* w)
{
    // Once negative weights are ruled out, a sum of 0 means that all three are 0 and no blink kind
    // could be picked. The sum is taken in 64 bits because three large 32-bit weights could
    // overflow. 5, 1, 1 passes; 0, 0, 0 is refused and the old weights stay.
    if (nProperty != 11 || w[0] < 0 || w[1] < 0 || w[2] < 0 ||
        static_cast<s64>(w[0]) + w[1] + w[2] == 0) {
        FaceSettingsBadArgument();
        return;
    }
    std::memcpy(p->sBlink.anKindWeight, w, sizeof(p->sBlink.anKindWeight));
}

void FaceGetBlinkWeights(const FaceInstance* p, s32 nProperty, s32* w)
{
    if (nProperty != 11) {
        FaceSettingsBadArgument();
        return;
    }
    std::memcpy(w, p->sBlink.anKindWeight, sizeof(p->sBlink.anKindWeight));
}

void FaceSetIdleGains(FaceInstance* p, s32 nProperty, const f32* pGains)
{
    if (nProperty != 19 || p->sIdle.pfGain == nullptr) {
        FaceSettingsBadArgument();
        return;
    }
    // Reads one gain per channel, so pGains must hold nChannelCount values. Channels below 5 are
    // included, unlike in the single-wave setters. A gain of 1.5 is stored as 1.
    for (s32 i = 0; i < p->nChannelCount; ++i) {
        p->sIdle.pfGain[i] = FaceSettingsClamp01(pGains[i]);
    }
}

void FaceGetIdleGains(const FaceInstance* p, s32 nProperty, f32* pGains)
{
    if (nProperty != 19 || p->sIdle.pfGain == nullptr) {
        FaceSettingsBadArgument();
        return;
    }
    // Copies the stored, already limited gains; the caller's buffer needs room for nChannelCount
    // floats.
    std::memcpy(pGains, p->sIdle.pfGain, sizeof(f32) * static_cast<size_t>(p->nChannelCount));
}

s32 FaceLoadChannelWaves(FaceInstance* p, const FaceChannelWaveTable* pTable, s32 bSwapped)
{
    if (pTable == nullptr) {
        return -1;
    }
    FaceIdleMotion& idle = p->sIdle;
    // Without arrays there is nothing to fill, and this counts as success; only a null table gives
    // −1.
    if (idle.pbOn == nullptr) {
        return 1;
    }
    // Wave channels are switched off and set to neutral first, so a channel that the new table
    // leaves out does not keep its old wave. Phase, output and gain are not touched.
    for (s32 c = FACE_SETTINGS_FIRST_WAVE_CHANNEL; c < p->nChannelCount; ++c) {
        idle.pnDelay[c] = 0;
        idle.pfSpeed[c] = 1.0f;
        idle.pfAmplitude[c] = 1.0f;
        idle.pbOn[c] = 0;
    }
    // Entries are taken by value, so reversing the bytes leaves the caller's table unchanged. The
    // swap has to come before the range test, which needs the real channel number.
    for (FaceChannelWave e : pTable->aEntry) {
        if (bSwapped) {
            FaceSwap32(&e.nChannel);
            FaceSwap32(&e.nDelay);
            FaceSwap32(&e.fSpeed);
            FaceSwap32(&e.fAmplitude);
        }
        // 0 and −1 mark empty entries; other negative indices name no channel.
        if (e.nChannel <= 0 || e.nChannel >= p->nChannelCount) {
            continue;
        }
        // If two entries name the same channel, the later one wins. With 12 channels, an entry for
        // channel 11 is used and one for channel 12 is skipped.
        idle.pnDelay[e.nChannel] = static_cast<u32>(e.nDelay);
        idle.pfSpeed[e.nChannel] = e.fSpeed;
        idle.pfAmplitude[e.nChannel] = e.fAmplitude;
        idle.pbOn[e.nChannel] = 1;
    }
    return 1;
}

s32 FaceSetChannelWaves(FaceInstance* p, const FaceChannelWaveTable* pTable)
{
    if (pTable == nullptr) {
        return -1;
    }
    // The table is taken to be in native byte order. The result can be ignored because the null
    // table was handled above.
    FaceLoadChannelWaves(p, pTable, 0);
    return 1;
}

void FaceSetChannelWave(FaceInstance* p, s32 nChannel, u32 nDelay, f32 fSpeed, f32 fAmplitude, s32 bOn)
{
    if (!WaveChannel(p, nChannel)) {
        FaceSettingsBadArgument();
        return;
    }
    // The start time is not set here. A channel switched on while the waves are already running
    // keeps its old pnStart until FaceRestartChannels is called.
    p->sIdle.pnDelay[nChannel] = nDelay;
    p->sIdle.pfSpeed[nChannel] = fSpeed;
    p->sIdle.pfAmplitude[nChannel] = fAmplitude;
    p->sIdle.pbOn[nChannel] = bOn;
}

void FaceClearChannelWave(FaceInstance* p, s32 nChannel)
{
    if (!WaveChannel(p, nChannel)) {
        FaceSettingsBadArgument();
        return;
    }
    // Silences the channel through its gain and leaves pbOn, delay, speed and amplitude as they
    // were. FaceSetChannelWave does not restore the gain; FaceSetIdleGains does.
    p->sIdle.pfPhase[nChannel] = 0.0f;
    p->sIdle.pfOutput[nChannel] = 0.0f;
    p->sIdle.pfGain[nChannel] = 0.0f;
}

void FaceRestartChannels(FaceInstance* p, u32 nTime)
{
    FaceIdleMotion& idle = p->sIdle;
    // Clearing both stop flags also cancels a fade that FaceStopChannelWaves has requested.
    idle.bActive = 1;
    idle.bStopping = 0;
    idle.bFadeStarted = 0;
    // Only channels that are on at this moment get the new start time, so load or set the waves
    // before calling this. The null test sits in the loop condition, so an instance without arrays
    // only has its flags changed.
    for (s32 c = FACE_SETTINGS_FIRST_WAVE_CHANNEL; idle.pbOn != nullptr && c < p->nChannelCount; ++c) {
        if (idle.pbOn[c]) {
            idle.pnStart[c] = nTime;
        }
    }
}

void FaceStopChannelWaves(FaceInstance* p, s32 nFadeMs)
{
    // Waves that are not active have nothing to fade, so the call then changes nothing.
    if (p->sIdle.bActive) {
        p->sIdle.bStopping = 1;
        p->sIdle.nFadeDuration = nFadeMs;
        // Marks the fade as not yet begun; no start time is taken here, as the function receives
        // none. bActive stays set, and a repeated call requests the fade afresh with the new
        // duration.
        p->sIdle.bFadeStarted = 0;
    }
}
