// The engine factory (see audio.h).
#include "platform/audio.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<AudioEngineFactory> g_pfnFactory{nullptr};
std::atomic<AudioEngineFactory> g_pfnDefault{nullptr};
}  // namespace

AudioResult CreateAudioEngine(u32 uFlags, AudioEngine** ppEngine)
{
    if (ppEngine == nullptr) return AUDIO_INVALID_ARG;
    *ppEngine = nullptr;
    AudioEngineFactory pfn = g_pfnFactory.load();
    if (pfn == nullptr) pfn = g_pfnDefault.load();
    // No engine library linked and installed: no sound.
    if (pfn == nullptr) return AUDIO_FAIL;
    return pfn(uFlags, ppEngine);
}

void SetAudioEngineFactory(AudioEngineFactory pfnFactory) { g_pfnFactory.store(pfnFactory); }

void SetDefaultAudioEngineFactory(AudioEngineFactory pfnFactory) { g_pfnDefault.store(pfnFactory); }

}  // namespace plat
