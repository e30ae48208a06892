// Sound hot paths: the per-frame step with all 32 voices positioned in 3-D
// and two ducking groups at work, and one positioning computation.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio_position.h"
#include "platform/clock.h"
#include "sound/sound_3d.h"
#include "sound/sound_bank.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"
#include "system/cmemory.h"
#include "system/name_hash.h"
#include "tools/sound_bank_writer.h"

namespace {

// Builds a bank in memory whose cues all share a single wave, so the cue count can grow without
// adding sample data.
std::vector<u8> LoopingBank(const char* pszName, u32 uCues)
{
    CWaveBankWriter waves(std::string(pszName) + "_W");
    const u16 w = waves.Wave(1, 8, 1000, 1000);
    CSoundBankWriter cues(pszName);
    // This has to be the same name the wave writer was given above, since the cues refer to their
    // wave bank by name.
    const u8 uRef = cues.WaveBank(std::string(pszName) + "_W");
    // Endless looping keeps a started cue from running out during the timed loop; uCues = 3 would
    // give c0, c1 and c2.
    for (u32 i = 0; i < uCues; ++i) cues.Cue("c" + std::to_string(i), uRef, w, 1, plat::AUDIO_LOOP_FOREVER);
    return BuildAcb(cues.Build(), waves.Build());
}

// Setup and teardown stay outside the timed loop, which covers the listener update, the clock step
// and SoundUpdate together.
void BM_SoundUpdate32Voices3D(benchmark::State& state)
{
    plat::VirtualClock clock;
    plat::SetClock(&clock);
    void* pBuffer = AlignedAlloc(1 << 20, 16);
    BlockHeap heap;
    heap.Init(pBuffer, 1 << 20);
    const std::vector<u8> acf = CSoundSettingsWriter::Standard().BuildAcf();
    SoundInit(nullptr);
    SoundStart(&heap, acf.data(), s32(acf.size()));
    // Named locals keep the bank bytes alive until after SoundTerm, as the engine is handed raw
    // pointers to them.
    const std::vector<u8> bgm = LoopingBank("BGM", 62);
    const std::vector<u8> voice = LoopingBank("SYS_VOICE", 100);
    SoundCreateBank(0, bgm.data(), s32(bgm.size()), nullptr, CalcNameHash("BGM"));
    SoundCreateBank(1, voice.data(), s32(voice.size()), nullptr, CalcNameHash("SYS_VOICE"));
    SoundPlay(MakeSoundCueId(0, 2), nullptr, 1.0f, 0);   // music, ducked
    SoundPlay(MakeSoundCueId(1, 10), nullptr, 1.0f, 0);  // a line that ducks it
    for (s32 i = 2; i < 32; ++i) {
        const Vector3 pos(f32(i * 50), 0.0f, f32(i * 70));
        SoundPlay3D(MakeSoundCueId(1, 93 + i), &pos, nullptr, nullptr, nullptr, 1.0f, 0);
    }
    const Vector3 front(0.0f, 0.0f, 1.0f);
    for (auto _ : state) {
        SoundSetListener(0, nullptr, &front, nullptr);
        // Virtual time moves by a fixed step per iteration, however long the host takes.
        clock.Advance(16667);
        SoundUpdate();
    }
    // The engine ends before its heap is cleared and the heap's memory is freed.
    SoundTerm();
    heap.Clear();
    AlignedFree(pBuffer);
    // The installed clock is a local, so it is uninstalled before it goes out of scope.
    plat::SetClock(nullptr);
}
BENCHMARK(BM_SoundUpdate32Voices3D);

void BM_CalculatePosition(benchmark::State& state)
{
    plat::AudioPositioner positioner;
    plat::InitPositioner(0x3F, 343.5f, &positioner);
    const plat::AudioCurvePoint aPoints[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    const plat::AudioCurve curve = {aPoints, 3};
    const plat::AudioListener listener = {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    plat::AudioEmitter emitter = {{0, 0, 1}, {800, 0, 1200}, {0, 0, 0}, 2, &curve, 3000.0f, 1.0f};
    f32 afMatrix[36];
    plat::AudioDspSettings dsp = {afMatrix, 36, 2, 6, 0, 0, 0, 0};
    const u32 uFlags = plat::CALCULATE_MATRIX | plat::CALCULATE_DOPPLER | plat::CALCULATE_EMITTER_ANGLE;
    for (auto _ : state) {
        // Moving the emitter gives each iteration a new input, so no result can be carried over
        // from the last.
        emitter.vPosition.x += 0.5f;
        benchmark::DoNotOptimize(plat::CalculatePosition(positioner, listener, emitter, uFlags, &dsp));
        benchmark::DoNotOptimize(afMatrix[0]);
    }
}
BENCHMARK(BM_CalculatePosition);

}  // namespace
