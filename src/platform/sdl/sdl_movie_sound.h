// A movie's sound on the speakers: an SDL audio device opened for the
// movie's rate and channels on its first block, fed as the graph decodes
// (the graph decodes up to its play position once a frame, so the queue
// stays about a frame ahead), held while paused and emptied when stopped.
// Without an audio device the movie plays silent.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/headless/media_headless.h"

namespace plat {

class SdlMovieSound final : public MediaSoundOutput {
public:
    ~SdlMovieSound() override { Close(); }
    void Play(const MediaAudioBlock& rBlock) override;
    void SetState(MediaState eState) override;
    void Close();

    // The device in use (0: none) and the bytes queued on it, for tests.
    SDL_AudioDeviceID GetDevice() const { return m_uDevice; }
    u32 GetQueuedBytes() const;

private:
    bool Open(u32 uRate, u32 uChannels);

    SDL_AudioDeviceID m_uDevice = 0;
    u32 m_uRate = 0;
    u32 m_uChannels = 0;
    bool m_bAudioStarted = false;  // the audio subsystem started here
    bool m_bFailed = false;        // no device: tried once a movie
    std::vector<s16> m_scratch;
};

}  // namespace plat
