// The headless audio engine: set-up, settings, categories, variables, bank
// creation and the frame's work; and its factory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "support/audio_headless_objects.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace plat {

namespace {

// Guards g_pConfig and the settings behind it. It is not recursive, so code holding it must not
// call the public functions below, which lock it themselves.
std::mutex g_configMutex;
HeadlessAudioConfig* g_pConfig = nullptr;  // made on first use, never destroyed

// The caller must hold g_configMutex, both for the first-use creation and for as long as it uses
// the returned reference.
HeadlessAudioConfig& ConfigLocked()
{
    if (g_pConfig == nullptr) g_pConfig = new HeadlessAudioConfig();
    return *g_pConfig;
}

u32 CountBits(u32 u)
{
    u32 n = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit: 1011 becomes 1010,
    // 1000, then 0, giving 3.
    for (; u != 0; u &= u - 1) ++n;
    return n;
}

}  // namespace

HeadlessAudioConfig GetHeadlessAudioConfig()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    return ConfigLocked();
}

void SetHeadlessAudioConfig(const HeadlessAudioConfig& config)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    ConfigLocked() = config;
}

void ResetHeadlessAudioConfig() { SetHeadlessAudioConfig(HeadlessAudioConfig()); }

bool TakeAudioFault(u32 HeadlessAudioConfig::*pCounter)
{
    // The test and the decrement share one lock, so a counter set to 2 fails exactly two calls,
    // even from several threads.
    std::lock_guard<std::mutex> lock(g_configMutex);
    u32& uCount = ConfigLocked().*pCounter;
    if (uCount == 0) return false;
    --uCount;
    return true;
}

u64 AudioNow() { return GetClock().Microseconds(); }

AudioResult CreateHeadlessAudioEngine(u32 uFlags, AudioEngine** ppEngine)
{
    if (ppEngine == nullptr) return AUDIO_INVALID_ARG;
    *ppEngine = nullptr;
    if (uFlags != 0) return AUDIO_INVALID_ARG;
    if (TakeAudioFault(&HeadlessAudioConfig::uFailEngineCreates)) return AUDIO_FAIL;
    *ppEngine = new HeadlessAudioEngine();
    return AUDIO_OK;
}

void UseHeadlessAudio(bool bOn) { SetAudioEngineFactory(bOn ? &CreateHeadlessAudioEngine : nullptr); }

HeadlessAudio* AsHeadlessAudio(AudioEngine* pEngine)
{
    // Gives null for a null pointer and for an engine of another type, so callers can test the
    // result.
    return dynamic_cast<HeadlessAudioEngine*>(pEngine);
}

// ------------------------------------------------------------------ engine --
u32 HeadlessAudioEngine::Release()
{
    // The count is kept in a local because the object no longer exists at the return below once it
    // drops to zero.
    const u32 uRefs = --m_uRefs;
    if (uRefs == 0) {
        // The destructor frees nothing behind the raw bank pointers, so the banks must be
        // destroyed first.
        ShutDown();
        delete this;
    }
    return uRefs;
}

AudioResult HeadlessAudioEngine::Initialize(const AudioEngineParams* pParams)
{
    // Initialisation works once per object: ShutDown sets m_bShutDown for good, while a failed
    // attempt leaves both flags clear and may be repeated.
    if (m_bShutDown) return AUDIO_NOT_INITIALIZED;
    if (m_bInitialized) return AUDIO_ALREADY_INITIALIZED;
    if (pParams == nullptr || pParams->uFlags != 0) return AUDIO_INVALID_ARG;
    if (TakeAudioFault(&HeadlessAudioConfig::uFailEngineInits)) return AUDIO_FAIL;
    const HeadlessAudioConfig config = GetHeadlessAudioConfig();
    const AudioMixFormat& mix = config.mixFormat;
    if (mix.uChannels == 0 || mix.uChannels > AUDIO_MAX_CHANNELS || CountBits(mix.uChannelMask) != mix.uChannels ||
        (mix.uChannelMask & ~SPEAKER_KNOWN_BITS) != 0 || mix.uSampleRate == 0) {
        return AUDIO_FAIL;  // no output to render to
    }
    AudioSettingsView settings;
    if (ParseAudioSettings(ByteView(pParams->pSettings, pParams->uSettingsSize), &settings) != AUDIO_OK) {
        return AUDIO_INVALID_DATA;
    }
    m_settings = std::move(settings);
    m_mix = mix;
    m_uMaxCues = config.uMaxCues;
    m_categoryVolumes.clear();
    // Category volumes start at 1.0: the authored volumes are applied apart.
    m_categoryVolumes.assign(m_settings.uCategoryCount, 1.0f);
    // Splits the variables into two lists of settings indices: cue, global, cue gives {0, 2} and
    // {1}. Callers use positions in these lists, so global 0 is settings variable 1.
    // m_globalValues must stay parallel to m_globalVariables.
    for (u16 i = 0; i < m_settings.uVariableCount; ++i) {
        const AudioVariableRecord& var = m_settings.Variable(i);
        if (var.IsCue()) {
            m_cueVariables.push_back(i);
        } else {
            m_globalVariables.push_back(i);
            m_globalValues.push_back(std::clamp(var.fInitial, var.fMin, var.fMax));
        }
    }
    m_bInitialized = true;
    return AUDIO_OK;
}

// Each loop ends only if Destroy takes the bank off its list, as ForgetSoundBank and
// ForgetWaveBank do. Sound banks go first, so that their cues are gone before the wave banks. A
// call before Initialize also succeeds, and rules out a later one.
AudioResult HeadlessAudioEngine::ShutDown()
{
    while (!m_soundBanks.empty()) m_soundBanks.back()->Destroy();
    while (!m_waveBanks.empty()) m_waveBanks.back()->Destroy();
    m_bInitialized = false;
    m_bShutDown = true;
    return AUDIO_OK;
}

AudioResult HeadlessAudioEngine::DoWork()
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    ++m_stats.uDoWorkCalls;
    // One time reading for the whole pass moves every cue to the same instant.
    const u64 uNow = AudioNow();
    // Cues are neither made nor destroyed while they work.
    for (HeadlessCue* pCue : m_cues) pCue->Work(uNow);
    return AUDIO_OK;
}

AudioResult HeadlessAudioEngine::GetFinalMixFormat(AudioMixFormat* pFormat)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    if (pFormat == nullptr) return AUDIO_INVALID_ARG;
    *pFormat = m_mix;
    return AUDIO_OK;
}

u16 HeadlessAudioEngine::GetCategory(const char* pszName)
{
    if (!m_bInitialized || pszName == nullptr) return AUDIO_INVALID_INDEX;
    for (u16 i = 0; i < m_settings.uCategoryCount; ++i) {
        if (m_settings.Category(i).name == pszName) return i;
    }
    return AUDIO_INVALID_INDEX;
}

AudioResult HeadlessAudioEngine::SetVolume(u16 uCategory, f32 fVolume)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    // A NaN or infinity stored here would spread through the products in CueGain. Zero is
    // accepted, and there is no upper limit.
    if (uCategory >= m_categoryVolumes.size() || !std::isfinite(fVolume) || fVolume < 0.0f) {
        return AUDIO_INVALID_ARG;
    }
    m_categoryVolumes[uCategory] = fVolume;
    return AUDIO_OK;
}

u16 HeadlessAudioEngine::FindVariable(const std::vector<u16>& list, const char* pszName) const
{
    if (!m_bInitialized || pszName == nullptr) return AUDIO_INVALID_INDEX;
    for (size_t i = 0; i < list.size(); ++i) {
        // The result is the position in the list, not the settings index: in {1, 4}, the name of
        // variable 4 gives 1.
        if (m_settings.Variable(list[i]).name == pszName) return u16(i);
    }
    return AUDIO_INVALID_INDEX;
}

u16 HeadlessAudioEngine::GetGlobalVariableIndex(const char* pszName)
{
    return FindVariable(m_globalVariables, pszName);
}

AudioResult HeadlessAudioEngine::GetGlobalVariable(u16 uIndex, f32* pfValue)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    if (pfValue == nullptr || uIndex >= m_globalValues.size()) return AUDIO_INVALID_ARG;
    *pfValue = m_globalValues[uIndex];
    return AUDIO_OK;
}

AudioResult HeadlessAudioEngine::SetGlobalVariable(u16 uIndex, f32 fValue)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    // NaN has to be refused here because clamp would pass it through; infinities are accepted and
    // end at fMin or fMax.
    if (uIndex >= m_globalValues.size() || std::isnan(fValue)) return AUDIO_INVALID_ARG;
    const AudioVariableRecord& var = m_settings.Variable(m_globalVariables[uIndex]);
    m_globalValues[uIndex] = std::clamp(fValue, var.fMin, var.fMax);
    return AUDIO_OK;
}

AudioResult HeadlessAudioEngine::CreateSoundBank(const void* pData, u32 uSize, u32 uFlags, AudioSoundBank** ppBank)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    if (ppBank == nullptr || pData == nullptr || uFlags != 0) return AUDIO_INVALID_ARG;
    *ppBank = nullptr;
    if (TakeAudioFault(&HeadlessAudioConfig::uFailSoundBanks)) return AUDIO_FAIL;
    AudioSoundBankView view;
    if (ParseSoundBank(ByteView(pData, uSize), m_settings, &view) != AUDIO_OK) return AUDIO_INVALID_DATA;
    HeadlessSoundBank* pBank = new HeadlessSoundBank(this, std::move(view));
    m_soundBanks.push_back(pBank);
    *ppBank = pBank;
    return AUDIO_OK;
}

AudioResult HeadlessAudioEngine::CreateInMemoryWaveBank(const void* pData, u32 uSize, u32 uFlags,
                                                        AudioWaveBank** ppBank)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    if (ppBank == nullptr || pData == nullptr || uFlags != 0) return AUDIO_INVALID_ARG;
    *ppBank = nullptr;
    if (TakeAudioFault(&HeadlessAudioConfig::uFailWaveBanks)) return AUDIO_FAIL;
    AudioWaveBankView view;
    if (ParseWaveBank(ByteView(pData, uSize), true, uSize, &view) != AUDIO_OK) return AUDIO_INVALID_DATA;
    // The name is known only after parsing. It must be unique because FindWaveBank returns the
    // first match.
    if (FindWaveBank(view.Name()) != nullptr) return AUDIO_NAME_IN_USE;
    HeadlessWaveBank* pBank = new HeadlessWaveBank(this, std::move(view), nullptr, 0, 0);
    m_waveBanks.push_back(pBank);
    *ppBank = pBank;
    return AUDIO_OK;
}

AudioResult HeadlessAudioEngine::CreateStreamingWaveBank(const AudioStreamingParams* pParams, AudioWaveBank** ppBank)
{
    if (!m_bInitialized) return AUDIO_NOT_INITIALIZED;
    // uPacketSize counts sectors; the upper limit keeps the byte size computed below within 32
    // bits.
    if (ppBank == nullptr || pParams == nullptr || pParams->pFile == nullptr || !pParams->pFile->IsOpen() ||
        pParams->uFlags != 0 || pParams->uPacketSize == 0 || pParams->uPacketSize > 0xFFFFFFFFu / AUDIO_STREAM_SECTOR) {
        return AUDIO_INVALID_ARG;
    }
    *ppBank = nullptr;
    if (TakeAudioFault(&HeadlessAudioConfig::uFailWaveBanks)) return AUDIO_FAIL;
    File* pFile = pParams->pFile;
    const s64 iFileSize = pFile->Size();
    // The sign is tested before the cast, which would turn a negative size into a huge one. An
    // offset equal to the size passes, with 0 bytes left.
    if (iFileSize < 0 || u64(iFileSize) < pParams->uOffset) return AUDIO_INVALID_DATA;
    const u64 uBytes = u64(iFileSize) - pParams->uOffset;

    // The header and wave table are read now; the waves as they play.
    AudioWaveBankView view;
    if (ReadStreamingWaveBank(pFile, pParams->uOffset, uBytes, &view) != AUDIO_OK) return AUDIO_INVALID_DATA;
    if (FindWaveBank(view.Name()) != nullptr) return AUDIO_NAME_IN_USE;
    // The bank reads through the caller's file as waves play, so that file has to stay open while
    // the bank is in use.
    HeadlessWaveBank* pBank = new HeadlessWaveBank(this, std::move(view), pFile, pParams->uOffset,
                                                   pParams->uPacketSize * AUDIO_STREAM_SECTOR);
    m_waveBanks.push_back(pBank);
    *ppBank = pBank;
    return AUDIO_OK;
}

HeadlessWaveBank* HeadlessAudioEngine::FindWaveBank(const char* pszName) const
{
    for (HeadlessWaveBank* pBank : m_waveBanks) {
        if (pszName != nullptr && std::strcmp(pBank->View().Name(), pszName) == 0) return pBank;
    }
    return nullptr;
}

bool HeadlessAudioEngine::HasRoomForCue() const { return m_cues.size() < m_uMaxCues; }

void HeadlessAudioEngine::ForgetCue(HeadlessCue* pCue)
{
    m_cues.erase(std::remove(m_cues.begin(), m_cues.end(), pCue), m_cues.end());
}

void HeadlessAudioEngine::ForgetSoundBank(HeadlessSoundBank* pBank)
{
    // Its cues go with it.
    std::vector<HeadlessCue*> owned;
    // Collected first because destroying a cue may change m_cues through ForgetCue, which would
    // break a loop over it.
    for (HeadlessCue* pCue : m_cues) {
        if (pCue->GetBank() == pBank) owned.push_back(pCue);
    }
    for (HeadlessCue* pCue : owned) pCue->Destroy();
    m_soundBanks.erase(std::remove(m_soundBanks.begin(), m_soundBanks.end(), pBank), m_soundBanks.end());
}

void HeadlessAudioEngine::ForgetWaveBank(HeadlessWaveBank* pBank)
{
    // Cues outlive their wave bank: they are told to let go of it but stay listed. The loop runs
    // over m_cues itself, so LoseWaveBank must not add or remove cues.
    for (HeadlessCue* pCue : m_cues) {
        if (pCue->GetWaveBank() == pBank) pCue->LoseWaveBank();
    }
    m_waveBanks.erase(std::remove(m_waveBanks.begin(), m_waveBanks.end(), pBank), m_waveBanks.end());
}

f32 HeadlessAudioEngine::CueGain(const AudioCueVariation& variation, const std::vector<f32>& variables) const
{
    // Example: volume 0.5 in a category set to 0.8 with authored volume 0.5 gives 0.5 x 0.4 = 0.2,
    // then each parent multiplies in the same way.
    f32 fGain = variation.fVolume;
    // Parents always have lower indices, so the walk ends.
    for (u32 c = variation.uCategory; c < m_categoryVolumes.size(); c = m_settings.Category(u16(c)).uParent) {
        fGain *= m_categoryVolumes[c] * m_settings.Category(u16(c)).fVolume;
    }
    f32 fCentibels = 0.0f;
    for (u16 uCurve : variation.curves) {
        const AudioCurveRecord& curve = m_settings.curves[uCurve];
        if (curve.uParameter != CURVE_VOLUME) continue;
        f32 fValue = 0.0f;
        const auto cue = std::find(m_cueVariables.begin(), m_cueVariables.end(), curve.uVariable);
        const auto global = std::find(m_globalVariables.begin(), m_globalVariables.end(), curve.uVariable);
        // The caller's values must be in the order of m_cueVariables: with {0, 2} there, a curve
        // on settings variable 2 reads variables[1]. If the caller's list is too short the value
        // stays 0, as no variable is in both lists.
        if (cue != m_cueVariables.end() && size_t(cue - m_cueVariables.begin()) < variables.size()) {
            fValue = variables[size_t(cue - m_cueVariables.begin())];
        } else if (global != m_globalVariables.end()) {
            fValue = m_globalValues[size_t(global - m_globalVariables.begin())];
        }
        fCentibels += curve.At(fValue);
    }
    return fGain * CentibelsToGain(fCentibels);
}

u16 HeadlessAudioEngine::ChooseVariation(const AudioCueRecord& cue)
{
    u32 uTotal = 0;
    for (const AudioCueVariation& v : cue.variations) uTotal += v.uWeight;
    // Stepped before the zero check, so each call uses up one number, whatever the weights. The
    // product wraps at 32 bits.
    m_uRandom = m_uRandom * 1103515245u + 12345u;
    if (uTotal == 0) return 0;
    // The low bits of such a generator repeat after short periods, so they are shifted out.
    u32 uPick = (m_uRandom >> 8) % uTotal;
    for (size_t i = 0; i < cue.variations.size(); ++i) {
        // Weights 1, 3, 2 and a pick of 4: 4 - 1 = 3, 3 - 3 = 0, and 0 < 2 chooses index 2. A
        // weight of 0 cannot be chosen here.
        if (uPick < cue.variations[i].uWeight) return u16(i);
        uPick -= cue.variations[i].uWeight;
    }
    return 0;
}

HeadlessAudioStats HeadlessAudioEngine::GetStats()
{
    HeadlessAudioStats stats = m_stats;
    stats.uSoundBanks = u32(m_soundBanks.size());
    stats.uWaveBanks = u32(m_waveBanks.size());
    stats.uCues = u32(m_cues.size());
    return stats;
}

std::vector<HeadlessCueInfo> HeadlessAudioEngine::GetCues()
{
    std::vector<HeadlessCueInfo> cues(m_cues.size());
    for (size_t i = 0; i < m_cues.size(); ++i) m_cues[i]->Describe(&cues[i]);
    return cues;
}

bool HeadlessAudioEngine::DescribeCue(const AudioCue* pCue, HeadlessCueInfo* pInfo)
{
    for (HeadlessCue* p : m_cues) {
        // Only addresses are compared and pCue itself is not read, so a pointer to a destroyed cue
        // may be asked about.
        if (p == pCue) {
            if (pInfo != nullptr) p->Describe(pInfo);
            return true;
        }
    }
    return false;
}

f32 HeadlessAudioEngine::GetCategoryVolume(u16 uCategory)
{
    // SetVolume refuses negative values, so -1 cannot be a real volume.
    return uCategory < m_categoryVolumes.size() ? m_categoryVolumes[uCategory] : -1.0f;
}

}  // namespace plat
