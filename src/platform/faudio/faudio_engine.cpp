// The audio engine over FACT (see faudio_engine.h).
#include "platform/faudio/faudio_engine.h"

#include <F3DAudio.h>
#include <FACT.h>
#include <SDL.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <vector>

#include "platform/audio_format.h"
#include "platform/audio_position.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#if defined(__SANITIZE_ADDRESS__)
// SDL keeps per-thread error text, its audio drivers and the display and
// OpenGL libraries keep blocks until the process ends; a program may name
// its own list instead (a strong definition).
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libSDL2\nleak:libFAudio\nleak:libasound\nleak:libdbus-1.so\nleak:libX11.so\nleak:_dri.so\n"
           "leak:libLLVM\nleak:libgallium\nleak:libGLX_mesa\nleak:libglapi\n";
}
#endif

namespace plat {

namespace {

class FEngine;
class FSoundBank;
class FWaveBank;

// FACT's allocations go through these, so blocks it hands out are ours to free.
void* Alloc(size_t n) { return std::malloc(n); }
void Free(void* p) { std::free(p); }
void* Realloc(void* p, size_t n) { return std::realloc(p, n); }

// Streamed wave data is read through the platform's file layer.
int32_t FACTCALL ReadFileCb(void* hFile, void* pBuffer, uint32_t uBytes, uint32_t* puRead, FACTOverlapped* pOv)
{
    File* pFile = static_cast<File*>(hFile);
    const u64 uAt = u64(pOv->Offset) | (u64(pOv->OffsetHigh) << 32);
    const size_t uRead = pFile->ReadAt(pBuffer, uBytes, uAt);
    // A short read plays silence, never stale bytes.
    if (uRead < uBytes) std::memset(static_cast<u8*>(pBuffer) + uRead, 0, uBytes - uRead);
    pOv->InternalHigh = reinterpret_cast<void*>(uintptr_t(uRead));
    pOv->Internal = nullptr;
    if (puRead != nullptr) *puRead = u32(uRead);
    return 1;
}

int32_t FACTCALL OverlappedCb(void*, FACTOverlapped* pOv, uint32_t* puBytes, int32_t)
{
    *puBytes = u32(reinterpret_cast<uintptr_t>(pOv->InternalHigh));
    return 1;
}

// Makes sure SDL can open an audio device; when it cannot, SDL's dummy
// driver takes over (said once).
void EnsureAudioDevice()
{
    static bool s_bWarned = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        const SDL_AudioDeviceID uDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (uDevice != 0) {
            SDL_CloseAudioDevice(uDevice);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Through the environment: a hint would stay allocated inside SDL.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!s_bWarned) {
        s_bWarned = true;
        std::fprintf(stderr, "sound: no audio device could be opened (%s); sound goes to the dummy driver\n",
                     SDL_GetError());
    }
}

// True when the mix goes to SDL's dummy driver: nobody hears it.
bool OutputIsDummy()
{
    const char* pszDriver = std::getenv("SDL_AUDIODRIVER");
    return pszDriver != nullptr && SDL_strcasecmp(pszDriver, "dummy") == 0;
}

// A mixer of 1024-sample passes (21 ms at 48 kHz) with its mastering voice
// in the device's default format. The library's own mixer runs 10 ms
// passes; the longer pass wakes the output thread half as often, at a
// latency that only matters when someone listens.
bool CreateQuietMixer(FAudio** ppMixer, FAudioMasteringVoice** ppMaster)
{
    *ppMixer = nullptr;
    *ppMaster = nullptr;
    FAudio* pMixer = nullptr;
    if (FAudioCreate(&pMixer, FAUDIO_1024_QUANTUM, FAUDIO_DEFAULT_PROCESSOR) != 0 || pMixer == nullptr) return false;
    FAudioMasteringVoice* pMaster = nullptr;
    if (FAudio_CreateMasteringVoice(pMixer, &pMaster, FAUDIO_DEFAULT_CHANNELS, FAUDIO_DEFAULT_SAMPLERATE, 0, 0,
                                    nullptr) != 0 ||
        pMaster == nullptr) {
        FAudio_Release(pMixer);
        return false;
    }
    *ppMixer = pMixer;
    *ppMaster = pMaster;
    return true;
}

// -------------------------------------------------------- stepped mixing --
// On the game clock the mix follows the game's passes instead of the output
// thread: the library hands its mixing procedure to ours, which the output
// thread calls and which mixes nothing (the device plays the silence it laid
// out); the engine's DoWork mixes as many 10 ms quanta as the game clock has
// moved since the last one. A cue then lasts its length in game time.
constexpr u64 kStepQuantumUs = 10'000;
// Room for one quantum of the largest mix (8 channels at 192 kHz).
constexpr size_t kStepBufferFloats = 192'000 / 100 * 8;

struct StepMix {
    std::atomic<FAudioEngineCallEXT> pfnMix{nullptr};
    FAudio* pMixer = nullptr;
    u64 uMixedUs = 0;
    std::vector<float> buffer;
};

void FAUDIOCALL StepMixProc(FAudioEngineCallEXT pfnDefault, FAudio*, float*, void* pUser)
{
    static_cast<StepMix*>(pUser)->pfnMix.store(pfnDefault);
}

// A mixer of 10 ms quanta whose mixing is left to StepMixProc's owner.
bool CreateSteppedMixer(StepMix* pStep, FAudio** ppMixer, FAudioMasteringVoice** ppMaster)
{
    *ppMixer = nullptr;
    *ppMaster = nullptr;
    FAudio* pMixer = nullptr;
    if (FAudioCreate(&pMixer, 0, FAUDIO_DEFAULT_PROCESSOR) != 0 || pMixer == nullptr) return false;
    FAudio_SetEngineProcedureEXT(pMixer, StepMixProc, pStep);
    FAudioMasteringVoice* pMaster = nullptr;
    if (FAudio_CreateMasteringVoice(pMixer, &pMaster, FAUDIO_DEFAULT_CHANNELS, FAUDIO_DEFAULT_SAMPLERATE, 0, 0,
                                    nullptr) != 0 ||
        pMaster == nullptr) {
        FAudio_Release(pMixer);
        return false;
    }
    pStep->pMixer = pMixer;
    *ppMixer = pMixer;
    *ppMaster = pMaster;
    return true;
}

// ------------------------------------------------------------ positioning --
// The library's positional calculation. It needs a listener frame of two
// unit vectors at right angles, an emitter front to measure the angle from
// and a distance above 0; other cases are left to our own calculation.
f32 Dot3(const AudioVector& a, const AudioVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool Normalised(const AudioVector& v, F3DAUDIO_VECTOR* pOut)
{
    const f32 fLength = std::sqrt(Dot3(v, v));
    if (!std::isfinite(fLength) || fLength < 1e-6f) return false;
    *pOut = {v.x / fLength, v.y / fLength, v.z / fLength};
    return true;
}

bool LibraryPosition(const AudioPositioner& positioner, const AudioListener& listener, const AudioEmitter& emitter,
                     u32 uFlags, AudioDspSettings* pDsp, AudioResult* peResult)
{
    F3DAUDIO_LISTENER l;
    std::memset(&l, 0, sizeof(l));
    F3DAUDIO_VECTOR top;
    if (!Normalised(listener.vFront, &l.OrientFront) || !Normalised(listener.vTop, &top)) return false;
    // The top at right angles to the front.
    const f32 fAlong = top.x * l.OrientFront.x + top.y * l.OrientFront.y + top.z * l.OrientFront.z;
    const AudioVector upright = {top.x - fAlong * l.OrientFront.x, top.y - fAlong * l.OrientFront.y,
                                 top.z - fAlong * l.OrientFront.z};
    if (!Normalised(upright, &l.OrientTop)) return false;
    l.Position = {listener.vPosition.x, listener.vPosition.y, listener.vPosition.z};
    l.Velocity = {listener.vVelocity.x, listener.vVelocity.y, listener.vVelocity.z};

    F3DAUDIO_EMITTER e;
    std::memset(&e, 0, sizeof(e));
    if (!Normalised(emitter.vFront, &e.OrientFront)) return false;
    // Any top at right angles to the emitter's front (only multi-channel emitters use it).
    const AudioVector side = std::fabs(e.OrientFront.y) < 0.9f ? AudioVector{0, 1, 0} : AudioVector{1, 0, 0};
    const f32 fSide = side.x * e.OrientFront.x + side.y * e.OrientFront.y + side.z * e.OrientFront.z;
    if (!Normalised({side.x - fSide * e.OrientFront.x, side.y - fSide * e.OrientFront.y,
                     side.z - fSide * e.OrientFront.z},
                    &e.OrientTop)) {
        return false;
    }
    e.Position = {emitter.vPosition.x, emitter.vPosition.y, emitter.vPosition.z};
    e.Velocity = {emitter.vVelocity.x, emitter.vVelocity.y, emitter.vVelocity.z};
    const AudioVector gap = {emitter.vPosition.x - listener.vPosition.x, emitter.vPosition.y - listener.vPosition.y,
                             emitter.vPosition.z - listener.vPosition.z};
    const f32 fDistance = std::sqrt(Dot3(gap, gap));
    if (!(fDistance > 1e-4f)) return false;
    float afAzimuths[AUDIO_MAX_CHANNELS] = {};
    e.ChannelCount = emitter.uChannelCount;
    e.ChannelRadius = 1.0f;
    e.pChannelAzimuths = afAzimuths;
    F3DAUDIO_DISTANCE_CURVE_POINT aPoints[16];
    F3DAUDIO_DISTANCE_CURVE curve;
    if (emitter.pVolumeCurve != nullptr) {
        // The library's curve holds up to 16 points here; longer curves stay with ours.
        if (emitter.pVolumeCurve->uCount > 16) return false;
        for (u32 i = 0; i < emitter.pVolumeCurve->uCount; ++i) {
            aPoints[i] = {emitter.pVolumeCurve->pPoints[i].fDistance, emitter.pVolumeCurve->pPoints[i].fFactor};
        }
        curve = {aPoints, emitter.pVolumeCurve->uCount};
        e.pVolumeCurve = &curve;
    }
    e.CurveDistanceScaler = emitter.fCurveDistanceScaler;
    e.DopplerScaler = emitter.fDopplerScaler;

    F3DAUDIO_HANDLE handle;
    F3DAudioInitialize(positioner.uChannelMask, positioner.fSpeedOfSound, handle);
    f32 afMatrix[AUDIO_MAX_CHANNELS * AUDIO_MAX_CHANNELS] = {};
    F3DAUDIO_DSP_SETTINGS dsp;
    std::memset(&dsp, 0, sizeof(dsp));
    dsp.pMatrixCoefficients = afMatrix;
    dsp.SrcChannelCount = pDsp->uSrcChannelCount;
    dsp.DstChannelCount = pDsp->uDstChannelCount;
    u32 uLibraryFlags = 0;
    if (uFlags & CALCULATE_MATRIX) uLibraryFlags |= F3DAUDIO_CALCULATE_MATRIX;
    if (uFlags & CALCULATE_DOPPLER) uLibraryFlags |= F3DAUDIO_CALCULATE_DOPPLER;
    if (uFlags & CALCULATE_EMITTER_ANGLE) uLibraryFlags |= F3DAUDIO_CALCULATE_EMITTER_ANGLE;
    F3DAudioCalculate(handle, &l, &e, uLibraryFlags, &dsp);

    // Nothing is written unless every result is a number.
    const u32 uCount = pDsp->uSrcChannelCount * pDsp->uDstChannelCount;
    bool bFinite = std::isfinite(dsp.EmitterToListenerDistance) && std::isfinite(dsp.DopplerFactor) &&
                   std::isfinite(dsp.EmitterToListenerAngle);
    for (u32 i = 0; i < uCount; ++i) bFinite = bFinite && std::isfinite(afMatrix[i]);
    if (!bFinite) {
        *peResult = AUDIO_FAIL;
        return true;
    }
    if (uFlags & CALCULATE_MATRIX) std::memcpy(pDsp->pMatrix, afMatrix, uCount * sizeof(f32));
    pDsp->fEmitterToListenerDistance = dsp.EmitterToListenerDistance;
    pDsp->fCurveFactor = PositionCurveFactor(emitter, dsp.EmitterToListenerDistance);
    if (uFlags & CALCULATE_DOPPLER) pDsp->fDopplerFactor = dsp.DopplerFactor;
    if (uFlags & CALCULATE_EMITTER_ANGLE) pDsp->fEmitterToListenerAngle = dsp.EmitterToListenerAngle;
    *peResult = AUDIO_OK;
    return true;
}

// Engines that are initialised: the library's calculation is in use while any is.
std::atomic<u32> g_uLiveEngines{0};

class FCue final : public AudioCue {
public:
    FCue(FEngine* pEngine, FSoundBank* pBank, FACTCue* pCue, u16 uIndex);

    AudioResult Play() override
    {
        if (FACTCue_Play(m_pCue) != 0) return AUDIO_INVALID_STATE;
        StartTiming();
        return AUDIO_OK;
    }
    AudioResult Stop(u32 uFlags) override
    {
        if (uFlags > AUDIO_STOP_IMMEDIATE) return AUDIO_INVALID_ARG;
        if (FACTCue_Stop(m_pCue, uFlags) != 0) return AUDIO_FAIL;
        m_bStopAsked = true;
        return AUDIO_OK;
    }
    AudioResult GetState(u32* puState) override
    {
        if (puState == nullptr) return AUDIO_INVALID_ARG;
        uint32_t u = 0;
        FACTCue_GetState(m_pCue, &u);
        // The library keeps the playing bit beside the pause; a paused
        // playing cue reports only the pause, as every backend does.
        if ((u & CUE_STATE_PAUSED) && (u & CUE_STATE_PLAYING)) u = CUE_STATE_PAUSED;
        *puState = TimedState(u);
        return AUDIO_OK;
    }
    AudioResult Pause(bool bPause) override
    {
        uint32_t u = 0;
        FACTCue_GetState(m_pCue, &u);
        if (u & (CUE_STATE_STOPPING | CUE_STATE_STOPPED)) return AUDIO_INVALID_STATE;
        if (FACTCue_Pause(m_pCue, bPause ? 1 : 0) != 0) return AUDIO_FAIL;
        PauseTiming(bPause);
        return AUDIO_OK;
    }
    // On the game clock, a cue of known length (SetTimedLength) that was
    // played and not stopped plays exactly that long in game time, paused
    // stretches left out: the library's own thread notices a wave's end some
    // milliseconds of real time after the mix reached it, which would move
    // the end by a different number of passes on every run.
    void SetTimedLength(u64 uLengthUs) { m_uLengthUs = uLengthUs; }
    void StartTiming()
    {
        const GameClock* pGame = GetGameClock();
        if (m_uLengthUs == 0 || pGame == nullptr || m_bPlayed) return;
        m_bPlayed = true;
        m_uStartUs = pGame->GetMicroseconds();
    }
    AudioResult Destroy() override;
    u16 GetVariableIndex(const char* pszName) override
    {
        return pszName != nullptr ? FACTCue_GetVariableIndex(m_pCue, pszName) : AUDIO_INVALID_INDEX;
    }
    AudioResult SetVariable(u16 uIndex, f32 fValue) override;
    AudioResult GetVariable(u16 uIndex, f32* pfValue) override;
    AudioResult GetInstanceProperties(AudioCueInstanceProperties* pProperties) override;
    AudioResult SetMatrixCoefficients(u32 uSrc, u32 uDst, const f32* pCoefficients) override;

    FSoundBank* Bank() const { return m_pBank; }
    u16 Index() const { return m_uIndex; }
    // Ends the instance without telling the engine (it is forgetting it).
    void Drop()
    {
        FACTCue_Destroy(m_pCue);
        delete this;
    }

private:
    ~FCue() override = default;
    bool IsCueVariable(u16 uIndex) const;

    void PauseTiming(bool bPause)
    {
        const GameClock* pGame = GetGameClock();
        if (!m_bPlayed || pGame == nullptr || bPause == m_bPaused) return;
        m_bPaused = bPause;
        if (bPause) {
            m_uPausedAtUs = pGame->GetMicroseconds();
        } else {
            m_uStartUs += pGame->GetMicroseconds() - m_uPausedAtUs;
        }
    }
    u32 TimedState(u32 uLibrary) const
    {
        const GameClock* pGame = GetGameClock();
        if (!m_bPlayed || m_bStopAsked || pGame == nullptr) return uLibrary;
        if (m_bPaused) return CUE_STATE_PAUSED;
        return pGame->GetMicroseconds() - m_uStartUs < m_uLengthUs ? CUE_STATE_PLAYING : CUE_STATE_STOPPED;
    }

    FEngine* m_pEngine;
    FSoundBank* m_pBank;
    FACTCue* m_pCue;
    u16 m_uIndex;
    u64 m_uLengthUs = 0;  // 0: not timed on the game clock
    u64 m_uStartUs = 0;
    u64 m_uPausedAtUs = 0;
    bool m_bPlayed = false;
    bool m_bPaused = false;
    bool m_bStopAsked = false;
    // The values set, per settings variable: the library does not read a
    // prepared cue's values back, so they are kept here.
    std::vector<f32> m_values;
};

class FWaveBank final : public AudioWaveBank {
public:
    FWaveBank(FEngine* pEngine, FACTWaveBank* pBank, AudioWaveBankView&& view)
        : m_pEngine(pEngine), m_pBank(pBank), m_view(std::move(view))
    {
    }
    AudioResult GetWaveCount(u16* puCount) override
    {
        if (puCount == nullptr) return AUDIO_INVALID_ARG;
        *puCount = m_view.uWaveCount;
        return AUDIO_OK;
    }
    AudioResult Destroy() override;
    const AudioWaveBankView& View() const { return m_view; }
    void Drop()
    {
        FACTWaveBank_Destroy(m_pBank);
        delete this;
    }

private:
    ~FWaveBank() override = default;
    FEngine* m_pEngine;
    FACTWaveBank* m_pBank;
    AudioWaveBankView m_view;
};

class FSoundBank final : public AudioSoundBank {
public:
    FSoundBank(FEngine* pEngine, FACTSoundBank* pBank, AudioSoundBankView&& view)
        : m_pEngine(pEngine), m_pBank(pBank), m_view(std::move(view))
    {
    }
    u16 GetCueIndex(const char* pszName) override
    {
        if (pszName == nullptr) return AUDIO_INVALID_INDEX;
        for (u16 i = 0; i < m_view.uCueCount; ++i) {
            if (m_view.Cue(i).name == pszName) return i;
        }
        return AUDIO_INVALID_INDEX;
    }
    AudioResult GetCueCount(u16* puCount) override
    {
        if (puCount == nullptr) return AUDIO_INVALID_ARG;
        *puCount = m_view.uCueCount;
        return AUDIO_OK;
    }
    AudioResult GetCueProperties(u16 uIndex, AudioCueProperties* pProperties) override
    {
        if (pProperties == nullptr || uIndex >= m_view.uCueCount) return AUDIO_INVALID_ARG;
        const AudioCueRecord& rec = m_view.Cue(uIndex);
        std::memset(pProperties->szName, 0, AUDIO_NAME_BYTES);
        std::memcpy(pProperties->szName, rec.name.data(), std::min<size_t>(rec.name.size(), AUDIO_NAME_BYTES - 1));
        pProperties->uCategory = rec.variations[0].uCategory;
        pProperties->uLoopCount = rec.variations[0].uLoopCount;
        pProperties->uVariationCount = u8(std::min<size_t>(rec.variations.size(), 255));
        return AUDIO_OK;
    }
    AudioResult Prepare(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue) override
    {
        return Start(uIndex, uFlags, uTimeOffsetMs, false, ppCue);
    }
    AudioResult Play(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue) override
    {
        return Start(uIndex, uFlags, uTimeOffsetMs, true, ppCue);
    }
    AudioResult Destroy() override;
    const AudioSoundBankView& View() const { return m_view; }
    void Drop()
    {
        FACTSoundBank_Destroy(m_pBank);
        delete this;
    }

private:
    ~FSoundBank() override = default;
    AudioResult Start(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, bool bPlay, AudioCue** ppCue);
    // The length of every variation of the cue from the offset on, in
    // microseconds; 0 when they differ, one loops for ever or is unknown.
    u64 TimedLengthUs(u16 uIndex, u32 uTimeOffsetMs) const;

    FEngine* m_pEngine;
    FACTSoundBank* m_pBank;
    AudioSoundBankView m_view;
};

class FEngine final : public AudioEngine {
public:
    explicit FEngine(FACTAudioEngine* pEngine) : m_pEngine(pEngine) {}

    u32 AddRef() override { return ++m_uRefs; }
    u32 Release() override
    {
        const u32 uRefs = --m_uRefs;
        if (uRefs == 0) {
            ShutDown();
            // An engine whose start failed inside the library may hold a
            // released mixer the library would touch again: it is left
            // alone rather than risk that.
            if (!m_bStartFailed) FACTAudioEngine_Release(m_pEngine);
            delete this;
        }
        return uRefs;
    }
    AudioResult Initialize(const AudioEngineParams* pParams) override;
    AudioResult ShutDown() override
    {
        while (!m_cues.empty()) m_cues.back()->Destroy();
        while (!m_soundBanks.empty()) m_soundBanks.back()->Destroy();
        while (!m_waveBanks.empty()) m_waveBanks.back()->Destroy();
        if (m_bInitialized) {
            FACTAudioEngine_ShutDown(m_pEngine);
            if (--g_uLiveEngines == 0) SetPositionCalculator(nullptr);
        }
        m_bInitialized = false;
        m_bShutDown = true;
        return AUDIO_OK;
    }
    AudioResult DoWork() override
    {
        if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
        StepTheMix();
        FACTAudioEngine_DoWork(m_pEngine);
        return AUDIO_OK;
    }
    AudioResult GetFinalMixFormat(AudioMixFormat* pFormat) override
    {
        if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
        if (pFormat == nullptr) return AUDIO_INVALID_ARG;
        *pFormat = m_mix;
        return AUDIO_OK;
    }
    u16 GetCategory(const char* pszName) override
    {
        if (!m_bInitialized || pszName == nullptr) return AUDIO_INVALID_INDEX;
        return FACTAudioEngine_GetCategory(m_pEngine, pszName);
    }
    AudioResult SetVolume(u16 uCategory, f32 fVolume) override
    {
        if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
        if (uCategory >= m_settings.uCategoryCount || !std::isfinite(fVolume) || fVolume < 0.0f) return AUDIO_INVALID_ARG;
        return FACTAudioEngine_SetVolume(m_pEngine, uCategory, fVolume) == 0 ? AUDIO_OK : AUDIO_FAIL;
    }
    u16 GetGlobalVariableIndex(const char* pszName) override
    {
        if (!m_bInitialized || pszName == nullptr) return AUDIO_INVALID_INDEX;
        return FACTAudioEngine_GetGlobalVariableIndex(m_pEngine, pszName);
    }
    AudioResult GetGlobalVariable(u16 uIndex, f32* pfValue) override
    {
        if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
        if (pfValue == nullptr || !IsGlobalVariable(uIndex)) return AUDIO_INVALID_ARG;
        return FACTAudioEngine_GetGlobalVariable(m_pEngine, uIndex, pfValue) == 0 ? AUDIO_OK : AUDIO_FAIL;
    }
    AudioResult SetGlobalVariable(u16 uIndex, f32 fValue) override
    {
        if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
        if (!IsGlobalVariable(uIndex) || std::isnan(fValue)) return AUDIO_INVALID_ARG;
        const AudioVariableRecord& var = m_settings.Variable(uIndex);
        return FACTAudioEngine_SetGlobalVariable(m_pEngine, uIndex, std::clamp(fValue, var.fMin, var.fMax)) == 0
                   ? AUDIO_OK
                   : AUDIO_FAIL;
    }
    AudioResult CreateSoundBank(const void* pData, u32 uSize, u32 uFlags, AudioSoundBank** ppBank) override;
    AudioResult CreateInMemoryWaveBank(const void* pData, u32 uSize, u32 uFlags, AudioWaveBank** ppBank) override;
    AudioResult CreateStreamingWaveBank(const AudioStreamingParams* pParams, AudioWaveBank** ppBank) override;

    const AudioSettingsView& Settings() const { return m_settings; }
    const AudioMixFormat& Mix() const { return m_mix; }
    FWaveBank* FindWaveBank(const std::string& name) const
    {
        for (FWaveBank* p : m_waveBanks) {
            if (name == p->View().Name()) return p;
        }
        return nullptr;
    }
    bool HasRoomForCue() const { return m_cues.size() < FAUDIO_MAX_CUES; }
    void AddCue(FCue* pCue) { m_cues.push_back(pCue); }
    void ForgetCue(FCue* pCue) { m_cues.erase(std::remove(m_cues.begin(), m_cues.end(), pCue), m_cues.end()); }
    void ForgetSoundBank(FSoundBank* pBank)
    {
        // The library destroys the bank's cues with it: our wrappers go first.
        std::vector<FCue*> owned;
        for (FCue* p : m_cues) {
            if (p->Bank() == pBank) owned.push_back(p);
        }
        for (FCue* p : owned) {
            ForgetCue(p);
            p->Drop();
        }
        m_soundBanks.erase(std::remove(m_soundBanks.begin(), m_soundBanks.end(), pBank), m_soundBanks.end());
    }
    void ForgetWaveBank(FWaveBank* pBank)
    {
        // Cues that play from it stop now, before its waves go.
        for (FCue* p : m_cues) {
            for (const AudioCueVariation& v : p->Bank()->View().Cue(p->Index()).variations) {
                const char* pszName = p->Bank()->View().WaveBankName(v.uWaveBank);
                if (pszName != nullptr && std::strcmp(pszName, pBank->View().Name()) == 0) {
                    p->Stop(AUDIO_STOP_IMMEDIATE);
                    break;
                }
            }
        }
        m_waveBanks.erase(std::remove(m_waveBanks.begin(), m_waveBanks.end(), pBank), m_waveBanks.end());
    }

private:
    ~FEngine() override = default;
    // Mixes the quanta the game clock has moved past (stepped mixing only).
    void StepTheMix()
    {
        if (m_pStep == nullptr) return;
        const GameClock* pGame = GetGameClock();
        const FAudioEngineCallEXT pfnMix = m_pStep->pfnMix.load();
        if (pGame == nullptr || pfnMix == nullptr) return;
        const u64 uNow = pGame->GetMicroseconds();
        while (m_pStep->uMixedUs + kStepQuantumUs <= uNow) {
            pfnMix(m_pStep->pMixer, m_pStep->buffer.data());
            m_pStep->uMixedUs += kStepQuantumUs;
        }
    }
    bool IsGlobalVariable(u16 uIndex) const
    {
        return uIndex < m_settings.uVariableCount && !m_settings.Variable(uIndex).IsCue();
    }

    FACTAudioEngine* m_pEngine;
    u32 m_uRefs = 1;
    bool m_bInitialized = false;
    bool m_bShutDown = false;
    bool m_bStartFailed = false;
    AudioSettingsView m_settings;
    AudioMixFormat m_mix = {};
    std::vector<FSoundBank*> m_soundBanks;
    std::vector<FWaveBank*> m_waveBanks;
    std::vector<FCue*> m_cues;
    // Set when the mix follows the game clock.
    std::unique_ptr<StepMix> m_pStep;
};

AudioResult FEngine::Initialize(const AudioEngineParams* pParams)
{
    if (m_bShutDown) return AUDIO_NOT_INITIALIZED;
    if (m_bInitialized) return AUDIO_ALREADY_INITIALIZED;
    if (m_bStartFailed) return AUDIO_FAIL;  // once per engine
    if (pParams == nullptr || pParams->pSettings == nullptr || pParams->uFlags != 0) return AUDIO_INVALID_ARG;
    AudioSettingsView settings;
    if (ParseAudioSettings(ByteView(pParams->pSettings, pParams->uSettingsSize), &settings) != AUDIO_OK) {
        return AUDIO_INVALID_DATA;
    }
    FACTRuntimeParameters params;
    std::memset(&params, 0, sizeof(params));
    params.lookAheadTime = pParams->uLookAheadMs;
    params.pGlobalSettingsBuffer = const_cast<void*>(pParams->pSettings);
    params.globalSettingsBufferSize = pParams->uSettingsSize;
    params.fileIOCallbacks.readFileCallback = ReadFileCb;
    params.fileIOCallbacks.getOverlappedResultCallback = OverlappedCb;
    // Output nobody hears is mixed in longer passes (see CreateQuietMixer);
    // the mix format is the same.
    FAudio* pMixer = nullptr;
    FAudioMasteringVoice* pMaster = nullptr;
    std::unique_ptr<StepMix> pStep;
    if (const GameClock* pGame = GetGameClock()) {
        pStep = std::make_unique<StepMix>();
        pStep->buffer.assign(kStepBufferFloats, 0.0f);
        pStep->uMixedUs = pGame->GetMicroseconds();
        if (CreateSteppedMixer(pStep.get(), &pMixer, &pMaster)) {
            params.pXAudio2 = pMixer;
            params.pMasteringVoice = pMaster;
        } else {
            pStep.reset();
        }
    }
    if (pStep == nullptr && OutputIsDummy() && CreateQuietMixer(&pMixer, &pMaster)) {
        params.pXAudio2 = pMixer;
        params.pMasteringVoice = pMaster;
    }
    if (FACTAudioEngine_Initialize(m_pEngine, &params) != 0) {
        // A refused start leaves a mixer given to the engine with us.
        if (pMixer != nullptr) {
            FAudioVoice_DestroyVoice(pMaster);
            FAudio_Release(pMixer);
        }
        m_bStartFailed = true;
        return AUDIO_FAIL;
    }
    // From here the engine owns the mixer: its shut-down destroys the
    // mastering voice and releases the mixer.
    if (pStep != nullptr) {
        // The output thread hands the mixing procedure over on its first
        // call, which comes within one device buffer of the start.
        for (int i = 0; i < 5000 && pStep->pfnMix.load() == nullptr; ++i) {
            SDL_Delay(1);
        }
        if (pStep->pfnMix.load() == nullptr) {
            std::fprintf(stderr, "sound: the output thread never called; the mix stays on it\n");
            FAudio_SetEngineProcedureEXT(pStep->pMixer, nullptr, nullptr);
            pStep.reset();
        }
        m_pStep = std::move(pStep);
    }
    FAudioWaveFormatExtensible mix;
    std::memset(&mix, 0, sizeof(mix));
    FACTAudioEngine_GetFinalMixFormat(m_pEngine, &mix);
    m_mix.uChannels = mix.Format.nChannels;
    m_mix.uChannelMask = mix.dwChannelMask & SPEAKER_KNOWN_BITS;
    m_mix.uSampleRate = mix.Format.nSamplesPerSec;
    m_settings = std::move(settings);
    m_bInitialized = true;
    ++g_uLiveEngines;
    SetPositionCalculator(&LibraryPosition);
    return AUDIO_OK;
}

AudioResult FEngine::CreateSoundBank(const void* pData, u32 uSize, u32 uFlags, AudioSoundBank** ppBank)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    if (ppBank == nullptr || pData == nullptr || uFlags != 0) return AUDIO_INVALID_ARG;
    *ppBank = nullptr;
    AudioSoundBankView view;
    if (ParseSoundBank(ByteView(pData, uSize), m_settings, &view) != AUDIO_OK) return AUDIO_INVALID_DATA;
    FACTSoundBank* pBank = nullptr;
    if (FACTAudioEngine_CreateSoundBank(m_pEngine, pData, uSize, 0, 0, &pBank) != 0 || pBank == nullptr) {
        return AUDIO_INVALID_DATA;
    }
    FSoundBank* p = new FSoundBank(this, pBank, std::move(view));
    m_soundBanks.push_back(p);
    *ppBank = p;
    return AUDIO_OK;
}

AudioResult FEngine::CreateInMemoryWaveBank(const void* pData, u32 uSize, u32 uFlags, AudioWaveBank** ppBank)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    if (ppBank == nullptr || pData == nullptr || uFlags != 0) return AUDIO_INVALID_ARG;
    *ppBank = nullptr;
    AudioWaveBankView view;
    if (ParseWaveBank(ByteView(pData, uSize), true, uSize, &view) != AUDIO_OK) return AUDIO_INVALID_DATA;
    if (FindWaveBank(view.Name()) != nullptr) return AUDIO_NAME_IN_USE;
    FACTWaveBank* pBank = nullptr;
    if (FACTAudioEngine_CreateInMemoryWaveBank(m_pEngine, pData, uSize, 0, 0, &pBank) != 0 || pBank == nullptr) {
        return AUDIO_INVALID_DATA;
    }
    FWaveBank* p = new FWaveBank(this, pBank, std::move(view));
    m_waveBanks.push_back(p);
    *ppBank = p;
    return AUDIO_OK;
}

AudioResult FEngine::CreateStreamingWaveBank(const AudioStreamingParams* pParams, AudioWaveBank** ppBank)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    if (ppBank == nullptr || pParams == nullptr || pParams->pFile == nullptr || !pParams->pFile->IsOpen() ||
        pParams->uFlags != 0 || pParams->uPacketSize == 0 || pParams->uPacketSize > 0xFFFF) {
        return AUDIO_INVALID_ARG;
    }
    *ppBank = nullptr;
    const s64 iFileSize = pParams->pFile->Size();
    if (iFileSize < 0 || u64(iFileSize) < pParams->uOffset) return AUDIO_INVALID_DATA;
    AudioWaveBankView view;
    if (ReadStreamingWaveBank(pParams->pFile, pParams->uOffset, u64(iFileSize) - pParams->uOffset, &view) != AUDIO_OK) {
        return AUDIO_INVALID_DATA;
    }
    if (FindWaveBank(view.Name()) != nullptr) return AUDIO_NAME_IN_USE;
    FACTStreamingParameters params;
    std::memset(&params, 0, sizeof(params));
    params.file = pParams->pFile;
    params.offset = pParams->uOffset;
    params.packetSize = u16(pParams->uPacketSize);
    FACTWaveBank* pBank = nullptr;
    if (FACTAudioEngine_CreateStreamingWaveBank(m_pEngine, &params, &pBank) != 0 || pBank == nullptr) {
        return AUDIO_INVALID_DATA;
    }
    FWaveBank* p = new FWaveBank(this, pBank, std::move(view));
    m_waveBanks.push_back(p);
    *ppBank = p;
    return AUDIO_OK;
}

u64 FSoundBank::TimedLengthUs(u16 uIndex, u32 uTimeOffsetMs) const
{
    // Every variation must last as long: which one the library picks is its own choice.
    u64 uLength = 0;
    for (const AudioCueVariation& v : m_view.Cue(uIndex).variations) {
        const FWaveBank* pWaves = m_pEngine->FindWaveBank(m_view.WaveBankName(v.uWaveBank));
        if (pWaves == nullptr || v.uWaveIndex >= pWaves->View().uWaveCount) return 0;
        const AudioWaveRecord& wave = pWaves->View().Wave(v.uWaveIndex);
        if (v.uLoopCount == AUDIO_LOOP_FOREVER || v.uTrackCount != 1 || wave.uSampleRate == 0) return 0;
        const u64 uThis = wave.Frames() * 1'000'000u / wave.uSampleRate * (u64(v.uLoopCount) + 1);
        if (uLength != 0 && uThis != uLength) return 0;
        uLength = uThis;
    }
    const u64 uOffset = u64(uTimeOffsetMs) * 1000u;
    return uLength > uOffset ? uLength - uOffset : 0;
}

AudioResult FSoundBank::Start(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, bool bPlay, AudioCue** ppCue)
{
    if (ppCue == nullptr || uFlags != 0 || uIndex >= m_view.uCueCount) return AUDIO_INVALID_ARG;
    *ppCue = nullptr;
    if (!m_pEngine->HasRoomForCue()) return AUDIO_OUT_OF_VOICES;
    // The library follows these references unchecked: every wave any
    // variation may pick must be there.
    for (const AudioCueVariation& v : m_view.Cue(uIndex).variations) {
        const FWaveBank* pWaves = m_pEngine->FindWaveBank(m_view.WaveBankName(v.uWaveBank));
        if (pWaves == nullptr) return AUDIO_WAVE_BANK_NOT_FOUND;
        if (v.uWaveIndex >= pWaves->View().uWaveCount) return AUDIO_INVALID_DATA;
    }
    FACTCue* pCue = nullptr;
    const uint32_t uResult = bPlay ? FACTSoundBank_Play(m_pBank, uIndex, 0, s32(uTimeOffsetMs), &pCue)
                                   : FACTSoundBank_Prepare(m_pBank, uIndex, 0, s32(uTimeOffsetMs), &pCue);
    if (uResult != 0 || pCue == nullptr) return AUDIO_FAIL;
    FCue* p = new FCue(m_pEngine, this, pCue, uIndex);
    if (GetGameClock() != nullptr) {
        p->SetTimedLength(TimedLengthUs(uIndex, uTimeOffsetMs));
        if (bPlay) p->StartTiming();
    }
    m_pEngine->AddCue(p);
    *ppCue = p;
    return AUDIO_OK;
}

AudioResult FSoundBank::Destroy()
{
    m_pEngine->ForgetSoundBank(this);
    Drop();
    return AUDIO_OK;
}

AudioResult FWaveBank::Destroy()
{
    m_pEngine->ForgetWaveBank(this);
    Drop();
    return AUDIO_OK;
}

AudioResult FCue::Destroy()
{
    m_pEngine->ForgetCue(this);
    Drop();
    return AUDIO_OK;
}

bool FCue::IsCueVariable(u16 uIndex) const
{
    const AudioSettingsView& s = m_pEngine->Settings();
    return uIndex < s.uVariableCount && s.Variable(uIndex).IsCue();
}

FCue::FCue(FEngine* pEngine, FSoundBank* pBank, FACTCue* pCue, u16 uIndex)
    : m_pEngine(pEngine), m_pBank(pBank), m_pCue(pCue), m_uIndex(uIndex)
{
    for (const AudioVariableRecord& var : pEngine->Settings().variables) {
        m_values.push_back(std::clamp(var.fInitial, var.fMin, var.fMax));
    }
}

AudioResult FCue::SetVariable(u16 uIndex, f32 fValue)
{
    if (!IsCueVariable(uIndex) || std::isnan(fValue)) return AUDIO_INVALID_ARG;
    const AudioVariableRecord& var = m_pEngine->Settings().Variable(uIndex);
    const f32 fClamped = std::clamp(fValue, var.fMin, var.fMax);
    if (FACTCue_SetVariable(m_pCue, uIndex, fClamped) != 0) return AUDIO_FAIL;
    m_values[uIndex] = fClamped;
    return AUDIO_OK;
}

AudioResult FCue::GetVariable(u16 uIndex, f32* pfValue)
{
    if (!IsCueVariable(uIndex) || pfValue == nullptr) return AUDIO_INVALID_ARG;
    *pfValue = m_values[uIndex];
    return AUDIO_OK;
}

AudioResult FCue::GetInstanceProperties(AudioCueInstanceProperties* pProperties)
{
    if (pProperties == nullptr) return AUDIO_INVALID_ARG;
    const AudioCueRecord& rec = m_pBank->View().Cue(m_uIndex);
    u32 uVariation = 0;
    FACTCueInstanceProperties* pProps = nullptr;
    if (FACTCue_GetProperties(m_pCue, &pProps) == 0 && pProps != nullptr) {
        uVariation = pProps->activeVariationProperties.variationProperties.index;
        Free(pProps);
    }
    if (uVariation >= rec.variations.size()) uVariation = 0;
    const AudioCueVariation& v = rec.variations[uVariation];
    const FWaveBank* pWaves = m_pEngine->FindWaveBank(m_pBank->View().WaveBankName(v.uWaveBank));
    pProperties->uActiveVariation = uVariation;
    pProperties->uTrackCount = v.uTrackCount;
    pProperties->uFirstTrackChannels =
        pWaves != nullptr && v.uWaveIndex < pWaves->View().uWaveCount ? pWaves->View().Wave(v.uWaveIndex).uChannels : 0;
    return AUDIO_OK;
}

AudioResult FCue::SetMatrixCoefficients(u32 uSrc, u32 uDst, const f32* pCoefficients)
{
    AudioCueInstanceProperties props;
    GetInstanceProperties(&props);
    if (pCoefficients == nullptr || uSrc != props.uFirstTrackChannels || uDst != m_pEngine->Mix().uChannels) {
        return AUDIO_INVALID_ARG;
    }
    for (u32 i = 0; i < uSrc * uDst; ++i) {
        if (!std::isfinite(pCoefficients[i])) return AUDIO_INVALID_ARG;
    }
    return FACTCue_SetMatrixCoefficients(m_pCue, uSrc, uDst, const_cast<float*>(pCoefficients)) == 0 ? AUDIO_OK
                                                                                                     : AUDIO_FAIL;
}

}  // namespace

AudioResult CreateFAudioEngine(u32 uFlags, AudioEngine** ppEngine)
{
    if (ppEngine == nullptr) return AUDIO_INVALID_ARG;
    *ppEngine = nullptr;
    if (uFlags != 0) return AUDIO_INVALID_ARG;
    EnsureAudioDevice();
    FACTAudioEngine* pEngine = nullptr;
    if (FACTCreateEngineWithCustomAllocatorEXT(0, &pEngine, Alloc, Free, Realloc) != 0 || pEngine == nullptr) {
        return AUDIO_FAIL;
    }
    *ppEngine = new FEngine(pEngine);
    return AUDIO_OK;
}

}  // namespace plat
