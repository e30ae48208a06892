// The audio engine on the field's engine library (FACT, from FAudio), heard
// through SDL's audio device. Same interface and rules as every backend
// (platform/audio.h); every image is checked by our readers (audio_format.h)
// before the library sees it, and every reference the library would follow
// without a check (a wave bank a cue needs, a wave index, a variable index)
// is checked here first.
//
// Output: SDL's default audio device. When none can be opened the engine
// falls back to SDL's "dummy" driver, says so once on stderr and plays on
// silently; tests choose SDL's "disk" driver (SDL_AUDIODRIVER=disk,
// SDL_DISKAUDIOFILE) to capture what played.
//
// Time: cues advance on the library's own thread in real time, not on the
// platform clock; DoWork lets it start the next wave of looping tracks. On
// the game clock (GameClock in use when the engine starts) the mix follows
// the game instead: each DoWork mixes the 10 ms quanta the game clock has
// moved past, and the device is sent silence.
#pragma once

#include "platform/audio.h"

namespace plat {

AudioResult CreateFAudioEngine(u32 uFlags, AudioEngine** ppEngine);

// Most cues one engine holds at once.
constexpr u32 FAUDIO_MAX_CUES = 96;

}  // namespace plat
