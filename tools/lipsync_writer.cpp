/*
 * Turns samples into envelope images, makes up talk-like samples, finds the voice cues in script
 * text and packs finished envelopes. The steps meet only through plain byte vectors and names: a
 * caller takes cues, makes samples, wraps them in an envelope and hands the named results to the
 * pack writer.
 */
#include "tools/lipsync_writer.h"

#include "portrait/lipsync_list.h"
#include "tools/ccatwriter.h"
#include "tools/table_bytes.h"

namespace {

// Stores the value little-endian, whatever the host's order; out must already reach uOffset + 4.
void PutS32(std::vector<u8>& out, u32 uOffset, s32 nValue)
{
    const u32 u = static_cast<u32>(nValue);
    for (u32 i = 0; i < 4; ++i) {
        out[uOffset + i] = static_cast<u8>(u >> (8 * i));
    }
}

}  // namespace

std::vector<u8> WriteLipSyncEnvelope(const LipSyncEnvelopeDesc& desc)
{
    std::vector<u8> out(LIPSYNC_SAMPLES_OFFSET, 0);
    PutS32(out, LIPSYNC_RATE_OFFSET, desc.nSampleRate);
    const s32 nCount = desc.nCount.value_or(static_cast<s32>(desc.samples.size()));
    PutS32(out, LIPSYNC_COUNT_OFFSET, nCount);
    AppendBytes(&out, desc.samples);
    return out;
}

std::vector<u8> MakeTalkSamples(s32 nCount, u32 uSeed)
{
    std::vector<u8> samples;
    u32 x = uSeed | 1u;
    for (s32 i = 0; i < nCount; ++i) {
        x = x * 1103515245u + 12345u;
        // Loudness: a hump over the line, never silent in its middle.
        const s32 nEdge = i < nCount - i ? i : nCount - i;
        // The cap is met 15 samples from an end: 60 + 15 * 12 = 240.
        s32 nLoud = 60 + nEdge * 12;
        nLoud = nLoud > 240 ? 240 : nLoud;
        // The shape is 0..2 and fits the two low bits that the mask below clears from the
        // loudness.
        const s32 nShape = static_cast<s32>((i / 5 + (x >> 16)) % 3);
        samples.push_back(static_cast<u8>((nLoud & ~3) | nShape));
    }
    return samples;
}

std::vector<std::string> LipSyncVoiceCues(std::string_view text)
{
    static constexpr std::string_view MARK = "{VOICE";
    static constexpr std::string_view WIDE_COLON = "\x81\x46";
    std::vector<std::string> cues;
    for (size_t at = text.find(MARK); at != std::string_view::npos; at = text.find(MARK, at + 1)) {
        // This is at most text.size(), where substr gives an empty view instead of throwing.
        size_t uBegin = at + MARK.size();
        if (text.substr(uBegin, 1) == ":") {
            uBegin += 1;
        } else if (text.substr(uBegin, WIDE_COLON.size()) == WIDE_COLON) {
            uBegin += WIDE_COLON.size();
        } else {
            continue;
        }
        const size_t uEnd = text.find('}', uBegin);
        // A mark with no closing brace adds no cue.
        if (uEnd != std::string_view::npos) {
            cues.emplace_back(text.substr(uBegin, uEnd - uBegin));
        }
    }
    return cues;
}

std::vector<u8> WriteLipSyncPack(const std::vector<LipSyncFileDesc>& files)
{
    CCatWriter w;
    w.Section(LIPSYNC_SECTION);
    for (const LipSyncFileDesc& f : files) {
        w.File(LIPSYNC_SECTION, f.name, f.data);
    }
    return w.Build();
}
