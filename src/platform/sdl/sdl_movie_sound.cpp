// A movie's sound on the speakers (see sdl_movie_sound.h).
#include "platform/sdl/sdl_movie_sound.h"

#include <algorithm>
#include <cmath>

namespace plat {

// Feeds decoded 16-bit sample blocks to an SDL audio device. Play passes a block's format to Open,
// which keeps the current device while rate and channels match and otherwise closes it and opens
// another, dropping what was queued. The samples are then scaled, clamped and queued, while
// SetState pauses, resumes or closes the device. A failed start or open sets m_bFailed, and later
// blocks return early until a stop clears it.
bool SdlMovieSound::Open(u32 uRate, u32 uChannels)
{
    if (m_uDevice != 0 && m_uRate == uRate && m_uChannels == uChannels) {
        return true;
    }
    Close();
    if (m_bFailed || uRate == 0 || uChannels == 0 || uChannels > 8) {
        return false;
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            m_bFailed = true;
            return false;
        }
        m_bAudioStarted = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(uRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(uChannels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No format changes are allowed (last argument 0), so SDL converts to the hardware itself and
    // the contents of have need no check.
    m_uDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_uDevice == 0) {
        m_bFailed = true;
        return false;
    }
    m_uRate = uRate;
    m_uChannels = uChannels;
    // SDL opens a device paused; without this call the queue would fill unheard.
    SDL_PauseAudioDevice(m_uDevice, 0);
    return true;
}

void SdlMovieSound::Play(const MediaAudioBlock& rBlock)
{
    if (rBlock.pSamples == nullptr || rBlock.uFrames == 0 || !Open(rBlock.uSampleRate, rBlock.uChannels)) {
        return;
    }
    const size_t uCount = static_cast<size_t>(rBlock.uFrames) * rBlock.uChannels;
    m_scratch.resize(uCount);
    for (size_t i = 0; i < uCount; ++i) {
        // Left is channel 0, right channel 1; further channels take the left gain.
        const f32 fGain = (rBlock.uChannels >= 2 && i % rBlock.uChannels == 1) ? rBlock.fGainRight : rBlock.fGainLeft;
        // Clamping comes before the narrowing cast: a sample of 30000 at gain 1.5 gives 45000 and
        // is stored as 32767 instead of wrapping negative.
        const f32 fValue = std::round(static_cast<f32>(rBlock.pSamples[i]) * fGain);
        m_scratch[i] = static_cast<s16>(std::clamp(fValue, -32768.0f, 32767.0f));
    }
    SDL_QueueAudio(m_uDevice, m_scratch.data(), static_cast<Uint32>(uCount * sizeof(s16)));
}

void SdlMovieSound::SetState(MediaState eState)
{
    if (m_uDevice == 0) {
        if (eState == MEDIA_STATE_STOPPED) m_bFailed = false;  // the next movie tries again
        return;
    }
    switch (eState) {
    case MEDIA_STATE_PAUSED:
        SDL_PauseAudioDevice(m_uDevice, 1);
        break;
    case MEDIA_STATE_RUNNING:
        SDL_PauseAudioDevice(m_uDevice, 0);
        break;
    default:
        Close();
        m_bFailed = false;
        break;
    }
}

void SdlMovieSound::Close()
{
    if (m_uDevice != 0) {
        SDL_ClearQueuedAudio(m_uDevice);
        SDL_CloseAudioDevice(m_uDevice);
        m_uDevice = 0;
    }
    m_uRate = 0;
    m_uChannels = 0;
    if (m_bAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_bAudioStarted = false;
    }
}

u32 SdlMovieSound::GetQueuedBytes() const
{
    return m_uDevice != 0 ? SDL_GetQueuedAudioSize(m_uDevice) : 0;
}

}  // namespace plat
