// Positional sound: emitters, listeners and the per-frame computation.
#include "sound/sound_3d.h"

#include <cmath>

#include "platform/audio.h"
#include "sound/sound_state.h"

namespace {

// Places voices in space relative to a listener. SoundInit3D prepares the positioner; SoundPlay3D
// and SoundSetVoicePosition fill a voice's emitter, and SoundSetListener fills a listener. Those
// setters just store values: a cue hears of them when SoundApply3D computes from the emitter and
// listener 0 and pushes the result. InitVoice3D has to run on a voice before that, because it ties
// the emitter and the output settings to the voice's own arrays.
constexpr plat::AudioVector kZero = {0.0f, 0.0f, 0.0f};
constexpr plat::AudioVector kForward = {0.0f, 0.0f, 1.0f};
constexpr plat::AudioVector kUp = {0.0f, 1.0f, 0.0f};
constexpr plat::AudioCurvePoint kCurve[SOUND_CURVE_POINTS] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
constexpr u32 kCalculate = plat::CALCULATE_MATRIX | plat::CALCULATE_DOPPLER | plat::CALCULATE_EMITTER_ANGLE;

plat::AudioVector Point(const Vector3* p) { return p != nullptr ? plat::AudioVector{p->x, p->y, p->z} : kZero; }

// A given front divided by its length (a zero vector stays zero); the fallback when none.
plat::AudioVector Front(const Vector3* p, const plat::AudioVector& fallback)
{
    // The fallback is returned as given, without normalising, so a caller passes a unit vector or
    // zero.
    if (p == nullptr) return fallback;
    const f32 fLength = std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z);
    // Dividing by a zero length would put NaN into the emitter or listener. Otherwise (0, 3, 4)
    // has length 5 and becomes (0, 0.6, 0.8).
    if (fLength == 0.0f) return Point(p);
    return {p->x / fLength, p->y / fLength, p->z / fLength};
}

void SetCueVariable(plat::AudioCue* pCue, const char* pszName, f32 fValue)
{
    // A cue need not define the variable; one that lacks it is left alone.
    const u16 uIndex = pCue->GetVariableIndex(pszName);
    if (uIndex != plat::AUDIO_INVALID_INDEX) pCue->SetVariable(uIndex, fValue);
}

}  // namespace

// The curve, emitter and output settings end up holding pointers into this same voice. Copying or
// moving a voice afterwards would leave the copy pointing at the old one, so it needs this call
// again at its new place.
void InitVoice3D(SoundVoice& v)
{
    for (s32 i = 0; i < SOUND_CURVE_POINTS; ++i) v.aCurvePoint[i] = kCurve[i];
    v.curve = plat::AudioCurve{v.aCurvePoint, SOUND_CURVE_POINTS};
    v.emitter = plat::AudioEmitter{kForward, kZero, kZero, 1, &v.curve, SOUND_CURVE_DISTANCE, 1.0f};
    v.dsp = plat::AudioDspSettings{v.afMatrix, SOUND_MATRIX_COEFFICIENTS, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f};
}

void ResetListener(SoundListener& l) { l.listener = plat::AudioListener{kForward, kUp, kZero, kZero}; }

bool SoundInit3D()
{
    SoundState& st = Sound();
    // Cleared first, so that each early return below leaves bReady false even when an earlier
    // start had succeeded.
    st.x3d = X3DHandle{};
    plat::AudioEngine* pEngine = SoundGetPlatformEngine();
    if (pEngine == nullptr) return false;
    f32 fSpeed = 0.0f;
    const u16 uSpeed = pEngine->GetGlobalVariableIndex("SpeedOfSound");
    plat::AudioMixFormat mix = {};
    // The order matters: the value is read with a valid index, and fSpeed and the mix are used
    // below once both calls have succeeded.
    if (uSpeed == plat::AUDIO_INVALID_INDEX || pEngine->GetGlobalVariable(uSpeed, &fSpeed) != plat::AUDIO_OK ||
        pEngine->GetFinalMixFormat(&mix) != plat::AUDIO_OK) {
        return false;
    }
    st.x3d.bReady = plat::InitPositioner(mix.uChannelMask, fSpeed, &st.x3d.positioner) == plat::AUDIO_OK;
    return st.x3d.bReady;
}

s32 SoundPlay3D(s32 iCueId, const Vector3* pPosition, const Vector3* pFront, const Vector3* pVelocity,
                KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames)
{
    // Prepared, placed, then started: a positioned voice never sounds
    // unplaced, however late the next sound update comes.
    SoundVoice* pVoice = StartCue(iCueId, false);
    if (pVoice == nullptr) return -1;
    SoundVoice& v = *pVoice;
    v.fVolume = fVolume;
    ApplyVoiceVolume(v);
    // Must precede SoundApply3D, which refuses a voice without this mark.
    v.b3D = 1;
    // The channel counts size the matrix and are passed on to the cue with it, so both are set
    // before the first computation. InitVoice3D leaves them at 0.
    v.dsp.uSrcChannelCount = u32(v.nChannels);
    const SoundEngine* pEngine = SoundGetEngine();
    v.dsp.uDstChannelCount = pEngine != nullptr ? u32(pEngine->nOutputChannels) : 0;
    v.emitter.vPosition = Point(pPosition);
    v.emitter.vFront = Front(pFront, kForward);
    v.emitter.vVelocity = Point(pVelocity);
    AttachCallback(v, pCallback, fVolume, iFadeFrames);
    const s32 iVoice = SoundVoiceIndex(pVoice);
    // The result is not checked: when positioning is not ready or the computation fails, the cue
    // still starts, without a matrix from here.
    if (SoundIs3DReady()) SoundApply3D(iVoice);
    PlayStartedCue(v);
    return iVoice;
}

SoundVoice* SoundSetVoicePosition(s32 iVoice, const Vector3* pPosition, const Vector3* pFront,
                                  const Vector3* pVelocity)
{
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    if (pVoice == nullptr) return nullptr;
    // The three values are replaced together. A null argument resets its value to the default
    // rather than keeping the previous one, so a caller that moves a voice passes its front and
    // velocity again.
    pVoice->emitter.vPosition = Point(pPosition);
    pVoice->emitter.vFront = Front(pFront, kForward);
    pVoice->emitter.vVelocity = Point(pVelocity);
    return pVoice;
}

SoundListener* SoundSetListener(s32 iListener, const Vector3* pPosition, const Vector3* pFront,
                                const Vector3* pVelocity)
{
    SoundState& st = Sound();
    if (st.pListeners == nullptr || iListener < 0 || iListener >= st.nListeners) return nullptr;
    plat::AudioListener& l = st.pListeners[iListener].listener;
    l.vPosition = Point(pPosition);
    // The up vector is not touched here and stays the one ResetListener gave.
    l.vFront = Front(pFront, kZero);
    l.vVelocity = Point(pVelocity);
    return &st.pListeners[iListener];
}

bool SoundApply3D(s32 iVoice)
{
    SoundState& st = Sound();
    SoundVoice* pVoice = SoundVoiceAt(iVoice);
    // The cue is dereferenced below and the listener pool is read at index 0, so both must exist
    // before the computation.
    if (pVoice == nullptr || pVoice->pCue == nullptr || !pVoice->b3D || !st.x3d.bReady || st.pListeners == nullptr) {
        return false;
    }
    SoundVoice& v = *pVoice;
    if (plat::CalculatePosition(st.x3d.positioner, st.pListeners[0].listener, v.emitter, kCalculate, &v.dsp) !=
        plat::AUDIO_OK) {
        // Leaving before the cue is touched lets it keep the matrix and variables of its last
        // successful computation.
        return false;
    }
    v.pCue->SetMatrixCoefficients(v.dsp.uSrcChannelCount, v.dsp.uDstChannelCount, v.dsp.pMatrix);
    SetCueVariable(v.pCue, "Distance", v.dsp.fEmitterToListenerDistance);
    SetCueVariable(v.pCue, "DopplerPitchScalar", v.dsp.fDopplerFactor);
    // The computed angle is in radians: 1.5708 becomes about 90 degrees.
    SetCueVariable(v.pCue, "OrientationAngle", v.dsp.fEmitterToListenerAngle * SOUND_RADIANS_TO_DEGREES);
    return true;
}

const SoundListener* SoundGetListener(s32 iListener)
{
    const SoundState& st = Sound();
    return st.pListeners != nullptr && iListener >= 0 && iListener < st.nListeners ? &st.pListeners[iListener]
                                                                                     : nullptr;
}

bool SoundIs3DReady() { return Sound().x3d.bReady; }
