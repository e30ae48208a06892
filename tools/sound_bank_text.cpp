/*
 * Reads a line-based description of waves and cues and turns it into a sound bank and its wave
 * bank. The whole text is parsed first into a local name, wave map and cue list; the writers run
 * only afterwards, so a cue may name a wave defined further down. Waves are then synthesised in
 * the order of their statements, which gives each the index that cues refer to. *pOut is cleared
 * at the start and filled only at the very end, so a failure leaves it empty.
 */
#include "tools/sound_bank_text.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tools/sound_bank_writer.h"

namespace {

// Must stay below 262144, since PackFormat keeps the rate in 18 bits.
constexpr u32 kMaxRate = 192000;
// At the highest rate this gives 115,200,000 frames, within the 28 bits that a wave entry has for
// its duration.
constexpr f64 kMaxSeconds = 600.0;

struct WaveDef {
    std::string kind;  // tone, voice, chime
    f64 fHz = 0.0;
    f64 fSeconds = 0.0;
    u32 uRate = 22050;
    u8 uBits = 16;
    u8 uChannels = 1;
    bool bAdpcm = false;
};

struct CueDef {
    std::string name;
    std::vector<std::string> waves;
    u16 uCategory = 0;
    u8 uLoop = 0;
    f32 fVolume = 1.0f;
};

// Accepts a word only if strtod uses all of it and the value is finite and within fMin to fMax,
// both included; "12x" and "nan" fail. *pf is left alone on failure.
bool ReadNumber(const std::string& word, f64 fMin, f64 fMax, f64* pf)
{
    char* pEnd = nullptr;
    const f64 f = std::strtod(word.c_str(), &pEnd);
    if (word.empty() || *pEnd != '\0' || !std::isfinite(f) || f < fMin || f > fMax) return false;
    *pf = f;
    return true;
}

// A doubled or leading separator gives an empty part, a trailing one does not: "a||b" gives "a",
// "", "b", while "a|" gives just "a". An empty part later fails as an unknown wave, because wave
// names are never empty.
std::vector<std::string> Split(const std::string& text, char cSeparator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, cSeparator)) parts.push_back(part);
    return parts;
}

}  // namespace

bool BuildSoundBankFromText(const std::string& text, SoundBankText* pOut, std::string* pError)
{
    *pOut = SoundBankText();
    std::string name;
    bool bStreaming = false;
    // The map sorts by name; this list keeps the order of the statements, by which the waves are
    // numbered.
    std::vector<std::string> waveOrder;
    std::map<std::string, WaveDef> waves;
    std::vector<CueDef> cues;

    std::istringstream lines(text);
    std::string line;
    int iLine = 0;
    auto fail = [&](const std::string& why) {
        *pError = "line " + std::to_string(iLine) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++iLine;
        const size_t uHash = line.find('#');
        if (uHash != std::string::npos) line.resize(uHash);
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (w[0] == "bank") {
            // Words are never empty, so an empty name means that no bank statement has been read
            // yet.
            if (w.size() != 2 || !name.empty()) return fail("bank takes one name, once");
            if (w[1].size() > 60) return fail("bank name longer than 60 bytes");
            name = w[1];
        } else if (w[0] == "streaming") {
            if (w.size() != 1) return fail("streaming takes nothing");
            bStreaming = true;
        } else if (w[0] == "wave") {
            if (w.size() < 5) return fail("wave <name> tone|voice|chime <Hz> <seconds> [options]");
            if (waves.count(w[1]) != 0) return fail("wave " + w[1] + " named twice");
            WaveDef d;
            d.kind = w[2];
            if (d.kind != "tone" && d.kind != "voice" && d.kind != "chime") return fail("unknown wave kind " + d.kind);
            if (!ReadNumber(w[3], 1.0, 20000.0, &d.fHz)) return fail("frequency out of range: " + w[3]);
            if (!ReadNumber(w[4], 0.001, kMaxSeconds, &d.fSeconds)) return fail("length out of range: " + w[4]);
            for (size_t i = 5; i < w.size(); ++i) {
                f64 f = 0.0;
                if (w[i] == "adpcm") {
                    d.bAdpcm = true;
                } else if (i + 1 < w.size() && w[i] == "rate" && ReadNumber(w[i + 1], 1000.0, kMaxRate, &f)) {
                    // Fractions are cut off: a rate of 22050.7 becomes 22050. Channel counts
                    // behave the same way.
                    d.uRate = u32(f);
                    ++i;
                } else if (i + 1 < w.size() && w[i] == "bits" && (w[i + 1] == "8" || w[i + 1] == "16")) {
                    d.uBits = u8(std::atoi(w[i + 1].c_str()));
                    ++i;
                } else if (i + 1 < w.size() && w[i] == "channels" && ReadNumber(w[i + 1], 1.0, 7.0, &f)) {
                    d.uChannels = u8(f);
                    ++i;
                } else {
                    // An option whose value is missing or out of range fails every branch above
                    // and ends here too, so the message names the option, not the value.
                    return fail("unknown wave option " + w[i]);
                }
            }
            // Checked after the loop because options come in any order: "adpcm channels 4" and
            // "channels 4 adpcm" must fail alike.
            if (d.bAdpcm && d.uChannels > 2) return fail("ADPCM waves are mono or stereo");
            if (d.kind != "tone" && d.uChannels != 1) return fail("voices and chimes are mono");
            if (d.kind == "chime" && d.bAdpcm) return fail("chimes are PCM");
            waveOrder.push_back(w[1]);
            waves[w[1]] = d;
        } else if (w[0] == "cue") {
            if (w.size() < 5 || w[3] != "category") return fail("cue <name> <wave>[|<wave>...] category <n> [options]");
            CueDef c;
            c.name = w[1];
            if (c.name.size() > 254) return fail("cue name too long");
            c.waves = Split(w[2], '|');
            f64 f = 0.0;
            // The limit follows the standard settings; their 20 categories allow 0 to 19.
            const f64 fLastCategory = f64(CSoundSettingsWriter::Standard().CategoryCount() - 1);
            // A category is an index, so a fraction such as 2.5 is refused rather than cut off.
            if (!ReadNumber(w[4], 0.0, fLastCategory, &f) || f != std::floor(f)) {
                return fail("category out of range: " + w[4]);
            }
            c.uCategory = u16(f);
            for (size_t i = 5; i < w.size(); ++i) {
                if (i + 1 < w.size() && w[i] == "loop" && w[i + 1] == "forever") {
                    // 255 is kept for endless looping, which is why a count stops at 254.
                    c.uLoop = 255;
                    ++i;
                } else if (i + 1 < w.size() && w[i] == "loop" && ReadNumber(w[i + 1], 0.0, 254.0, &f)) {
                    c.uLoop = u8(f);
                    ++i;
                } else if (i + 1 < w.size() && w[i] == "volume" && ReadNumber(w[i + 1], 0.0, 2.0, &f)) {
                    c.fVolume = f32(f);
                    ++i;
                } else {
                    return fail("unknown cue option " + w[i]);
                }
            }
            cues.push_back(c);
        } else {
            return fail("unknown statement " + w[0]);
        }
    }
    iLine = 0;
    if (name.empty()) return fail("no bank");
    if (cues.empty()) return fail("no cue");
    // Waves and cues are numbered with u16.
    if (waveOrder.size() >= 0xFFFF || cues.size() >= 0xFFFF) return fail("too many waves or cues");

    CWaveBankWriter waveWriter(name + "_W");
    std::map<std::string, u16> indices;
    for (const std::string& waveName : waveOrder) {
        const WaveDef& d = waves[waveName];
        // Rounded to the nearest frame: 0.25 s at 22050 Hz is 5512.5, which becomes 5513. The
        // smallest length and rate still give one frame.
        const u32 uFrames = u32(std::lround(d.fSeconds * d.uRate));
        u16 uIndex = 0;
        if (d.kind == "tone") {
            uIndex = d.bAdpcm ? waveWriter.AdpcmTone(d.uChannels, d.uRate, uFrames, f32(d.fHz))
                              : waveWriter.Tone(d.uChannels, d.uBits, d.uRate, uFrames, f32(d.fHz));
        } else if (d.kind == "voice") {
            uIndex = waveWriter.Voice(d.uRate, uFrames, f32(d.fHz), d.bAdpcm);
        } else {
            uIndex = waveWriter.Chime(d.uBits, d.uRate, uFrames, f32(d.fHz));
        }
        indices[waveName] = uIndex;
    }
    CSoundBankWriter bank(name);
    const u8 uRef = bank.WaveBank(name + "_W");
    for (const CueDef& c : cues) {
        std::vector<std::pair<u8, u16>> picks;
        for (const std::string& waveName : c.waves) {
            // Only now are all waves known. The cue's line number is gone, so the message gives
            // the cue's name instead.
            const auto it = indices.find(waveName);
            if (it == indices.end()) {
                *pError = "cue " + c.name + ": no wave " + waveName;
                return false;
            }
            picks.push_back({uRef, it->second});
        }
        // Split never returns an empty list for a word, so anything but one pick means at least
        // two.
        if (picks.size() == 1) {
            bank.Cue(c.name, uRef, picks[0].second, c.uCategory, c.uLoop, c.fVolume);
        } else {
            bank.Variations(c.name, picks, c.uCategory, c.uLoop, c.fVolume);
        }
    }
    pOut->name = name;
    if (bStreaming) {
        // Must come before Build, which takes its alignment from this setting. The ACB then gets
        // an empty wave bank, leaving its wave bank offset and size at 0.
        waveWriter.Streaming(true);
        pOut->awb = waveWriter.Build();
        pOut->acb = BuildAcb(bank.Build(), {});
    } else {
        pOut->acb = BuildAcb(bank.Build(), waveWriter.Build());
    }
    return true;
}
