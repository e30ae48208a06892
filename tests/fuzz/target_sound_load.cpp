// Sound banks as the game loads them: through SoundCreateBank (the "ACB"
// header, the copies of the images, the wave bank in memory or streamed
// from its "AWB" file) on the headless audio backend, then every cue the
// bank names asked for by name and played for a few frames of SoundUpdate,
// and the bank released.
//   sound_acb  the "ACB" file (its streamed waves, if any, from the demo
//              "AWB" file)
//   sound_awb  the streamed "AWB" file behind the demo streamed "ACB"
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzz_target.h"
#include "platform/clock.h"
#include "support/audio_headless.h"
#include "sound/sound_bank.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"
#include "system/block_allocator.h"
#include "system/name_hash.h"
#include "tools/sound_bank_writer.h"

namespace {

constexpr s32 kBankId = 3;
constexpr u64 kFrameMicros = 16667;

// The demo bank: a few cues over an 8-bit wave, an ADPCM tone and a short
// wave, one looping, one of random variations.
std::vector<u8> DemoSoundBank()
{
    CSoundBankWriter b("SYSTEM");
    const u8 uRef = b.WaveBank("SYSTEM_W");
    b.Cue("c0", uRef, 0, 1);
    b.Cue("c1", uRef, 1, 3, 2);
    b.Cue("loop", uRef, 2, 19, 255, 0.5f);
    b.Variations("shot", {{uRef, 0}, {uRef, 2}}, 19);
    return b.Build();
}

CWaveBankWriter DemoWaves(bool bStreamed)
{
    CWaveBankWriter w("SYSTEM_W");
    w.Streaming(bStreamed);
    w.Wave(1, 8, 1000, 400);
    w.AdpcmTone(1, 8000, 600, 660.0f);
    w.Wave(2, 16, 1000, 10);
    return w;
}

// The "AWB" file of a run, one a process, removed when the process ends.
std::string MakeAwbPath()
{
    return (std::filesystem::temp_directory_path() / ("orv_fuzz_" + std::to_string(getpid()) + ".awb")).string();
}

std::string AwbPath()
{
    static const std::string s_path = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove(MakeAwbPath(), ec);
        });
        return MakeAwbPath();
    }();
    return s_path;
}

bool WriteAwb(const std::vector<u8>& awb)
{
    FILE* pFile = std::fopen(AwbPath().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bOk = awb.empty() || std::fwrite(awb.data(), 1, awb.size(), pFile) == awb.size();
    return std::fclose(pFile) == 0 && bOk;
}

// Starts the engine on the standard settings, creates the bank from the
// "ACB" bytes with the "AWB" file written beforehand, plays its cues and
// stops everything again.
// True when the bank was created (and, with bNeedWaves, kept its wave bank).
bool CreateAndPlay(const FuzzBytes& acb, bool bNeedWaves = false)
{
    alignas(16) static u8 s_heapBuffer[1 << 20];
    static const std::vector<u8> s_acf = CSoundSettingsWriter::Standard().BuildAcf();
    plat::VirtualClock clock;
    BlockHeap heap;
    plat::ResetHeadlessAudioConfig();
    plat::UseHeadlessAudio();
    plat::SetClock(&clock);
    heap.Init(s_heapBuffer, sizeof(s_heapBuffer));
    SoundInit(nullptr);
    SoundStart(&heap, s_acf.data(), static_cast<s32>(s_acf.size()));

    const bool bCreated = SoundCreateBank(kBankId, acb.data(), static_cast<s32>(acb.size()), AwbPath().c_str(),
                                          CalcNameHash("SYSTEM")) == 1;
    const bool bWaves = FindWaveBankRec(kBankId) >= 0;
    if (bCreated) {
        s32 nPlayed = 0;
        for (s32 i = 0; i < 16; ++i) {
            const char* pszName = SoundGetCueName(kBankId, i);
            if (pszName == nullptr) {
                break;
            }
            const s32 iCue = SoundGetCueId(kBankId, pszName);
            if (iCue >= 0 && nPlayed < 6) {
                SoundPlay(iCue, nullptr, 1.0f, i % 2 == 0 ? 0 : 10);
                ++nPlayed;
            }
        }
        SoundPlayByName(kBankId, "c0", nullptr, 0.5f, 0);
        for (s32 iFrame = 0; iFrame < 12; ++iFrame) {
            clock.Advance(iFrame == 6 ? 500'000 : kFrameMicros);
            if (iFrame == 4) {
                SoundPauseBank(kBankId);
            }
            if (iFrame == 5) {
                SoundResumeAll();
            }
            SoundUpdate();
        }
        SoundStopBank(kBankId);
        SoundUpdate();
        SoundReleaseBank(kBankId);
    }
    SoundTerm();
    ClearSoundHeap();
    SetSoundFrameRateSource(nullptr);
    heap.Clear();
    plat::SetClock(nullptr);
    plat::ResetHeadlessAudioConfig();
    plat::UseHeadlessAudio(false);
    return bCreated && (bWaves || !bNeedWaves);
}

bool RunSoundAcb(const u8* pData, size_t uSize)
{
    static const bool s_bAwb = WriteAwb(DemoWaves(true).Build());
    const FuzzBytes acb = FuzzCopy(pData, uSize);
    return s_bAwb && CreateAndPlay(acb);
}

std::vector<FuzzBytes> SoundAcbSeeds()
{
    return {BuildAcb(DemoSoundBank(), DemoWaves(false).Build()), BuildAcb(DemoSoundBank(), {})};
}

bool RunSoundAwb(const u8* pData, size_t uSize)
{
    static const FuzzBytes s_acb = BuildAcb(DemoSoundBank(), {});
    if (!WriteAwb(FuzzBytes(pData, pData + uSize))) {
        return false;
    }
    return CreateAndPlay(s_acb, true);
}

std::vector<FuzzBytes> SoundAwbSeeds()
{
    return {DemoWaves(true).Build()};
}

}  // namespace

ORV_FUZZ_TARGET(sound_acb, RunSoundAcb, SoundAcbSeeds);
ORV_FUZZ_TARGET(sound_awb, RunSoundAwb, SoundAwbSeeds);
