// Writers of lip-sync data: loudness envelope files (sample rate at byte
// 28, sample count at byte 40, one byte per sample from byte 44, the rest
// of the first 44 bytes zero) and the "LIPSYNC_MP" pack that holds them
// in section 9, each file named after its voice cue + ".env".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

struct LipSyncEnvelopeDesc {
    s32 nSampleRate = 60;
    std::vector<u8> samples;     // bits 0..1 mouth shape, byte / 255 loudness
    std::optional<s32> nCount;   // set: store this count instead of the samples'
};
std::vector<u8> WriteLipSyncEnvelope(const LipSyncEnvelopeDesc& desc);

// A talking-like envelope: loudness rising and falling over the line, the
// mouth shape changing every few samples.
std::vector<u8> MakeTalkSamples(s32 nCount, u32 uSeed);

// The voice cues a scene script names with {VOICE:cue}, in order; the
// colon may be the ASCII one or the Shift-JIS full-width one.
std::vector<std::string> LipSyncVoiceCues(std::string_view scriptText);

struct LipSyncFileDesc {
    std::string name;            // voice cue + ".env"
    std::vector<u8> data;
};
std::vector<u8> WriteLipSyncPack(const std::vector<LipSyncFileDesc>& files);
