#include "tools/sound_demo_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/audio_format.h"
#include "sound/se_slots.h"
#include "tools/demo_fight_ids.h"
#include "tools/ccatwriter.h"
#include "tools/demo_names.h"
#include "tools/fname_list_writer.h"
#include "tools/sound_bank_writer.h"
#include "tools/text_table_writer.h"
#include "tools/voice_table_writer.h"
#include "system/name_hash.h"

namespace {

constexpr u16 kCategoryMusic = 3;
constexpr u16 kCategoryVoice = 4;
constexpr u16 kCategoryEffect = 19;
// The voice switches' categories: the ten characters in character order
// (5 + character), then everyone else (the first of categories 15..18).
constexpr u16 kCategoryCharaVoice0 = 5;
constexpr u16 kCategoryOtherVoices = 15;

bool WriteFileBytes(const std::string& sPath, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), ec);
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}


constexpr u32 kMusicRate = 22050;
constexpr u32 kEffectRate = 22050;
constexpr f32 kTau = 6.2831853f;

f32 NoteHz(s32 iMidi) { return 440.0f * std::pow(2.0f, f32(iMidi - 69) / 12.0f); }

// A small deterministic noise source.
struct Noise {
    u32 uState = 0x12345678u;
    f32 Next()
    {
        uState = uState * 1664525u + 1013904223u;
        return f32(uState >> 8) / f32(1u << 23) - 1.0f;
    }
};

// A tune of four bars in 4/4: a chord a bar (root note and minor or not),
// an eighth-note melody picked from each chord's tones by a pattern, bass
// on the beats, a soft pad, and drums when asked. It loops seamlessly:
// every note ends inside the four bars.
struct Tune {
    f32 fBpm;
    s32 aiRoot[4];
    bool abMinor[4];
    s32 aiPattern[8];   // chord-tone steps: 0 root, 1 third, 2 fifth, 3 octave, ...; -1 rest
    bool bDrums;
    u32 uBars;          // 4, or 1 for a jingle
};

void AddNote(std::vector<f32>& out, u32 uStart, u32 uLength, f32 fHz, f32 fAmp, f32 fDecay, f32 fBright)
{
    const u32 uAttack = kMusicRate / 200;
    for (u32 i = 0; i < uLength && uStart + i < out.size(); ++i) {
        const f32 t = f32(i) / f32(kMusicRate);
        const f32 fEnv = std::min(1.0f, f32(i) / f32(uAttack)) * std::exp(-t * fDecay) *
                         std::min(1.0f, f32(uLength - i) / f32(uAttack));   // no click at the end
        const f32 ph = kTau * fHz * t;
        out[uStart + i] += fAmp * fEnv * (std::sin(ph) + fBright * std::sin(2.0f * ph) * 0.5f +
                                          fBright * std::sin(3.0f * ph) * 0.25f);
    }
}

std::vector<f32> RenderTune(const Tune& tune)
{
    const u32 uBeat = u32(f32(kMusicRate) * 60.0f / tune.fBpm);
    const u32 uBar = uBeat * 4;
    std::vector<f32> out(size_t(uBar) * tune.uBars, 0.0f);
    Noise noise;
    for (u32 b = 0; b < tune.uBars; ++b) {
        const s32 iRoot = tune.aiRoot[b % 4];
        const s32 aiTones[3] = {0, tune.abMinor[b % 4] ? 3 : 4, 7};
        const u32 uBarStart = b * uBar;
        // The pad: the triad held for the bar.
        for (s32 t : aiTones) {
            AddNote(out, uBarStart, uBar, NoteHz(iRoot + t), 0.05f, 0.3f, 0.0f);
        }
        // Bass on every beat, root and fifth.
        for (u32 q = 0; q < 4; ++q) {
            AddNote(out, uBarStart + q * uBeat, uBeat, NoteHz(iRoot - 12 + (q % 2 == 1 ? 7 : 0)), 0.18f, 3.0f, 0.4f);
        }
        // The melody: eighths over the chord's tones an octave up.
        for (u32 e = 0; e < 8; ++e) {
            const s32 iStep = tune.aiPattern[(e + b * 3) % 8];
            if (iStep < 0) {
                continue;
            }
            const s32 iNote = iRoot + 12 + aiTones[iStep % 3] + 12 * (iStep / 3);
            AddNote(out, uBarStart + e * uBeat / 2, uBeat / 2, NoteHz(iNote), 0.16f, 4.0f, 0.3f);
        }
        if (tune.bDrums) {
            for (u32 e = 0; e < 8; ++e) {
                const u32 uAt = uBarStart + e * uBeat / 2;
                // Hat on every eighth: a short burst of noise.
                for (u32 i = 0; i < kMusicRate / 40 && uAt + i < out.size(); ++i) {
                    out[uAt + i] += 0.05f * noise.Next() * std::exp(-f32(i) / 200.0f);
                }
                // Kick on beats 1 and 3: a falling sine.
                if (e % 4 == 0) {
                    f32 ph = 0.0f;
                    for (u32 i = 0; i < kMusicRate / 6 && uAt + i < out.size(); ++i) {
                        const f32 t = f32(i) / f32(kMusicRate);
                        ph += kTau * (50.0f + 100.0f * std::exp(-t * 30.0f)) / f32(kMusicRate);
                        out[uAt + i] += 0.35f * std::sin(ph) * std::exp(-t * 18.0f);
                    }
                }
            }
        }
    }
    // Every tune to the one peak, with room over it for a voice line (at
    // most -3 dB of full scale): music and speech together stay under full
    // scale.
    f32 fPeak = 0.0f;
    for (f32 v : out) fPeak = std::max(fPeak, std::fabs(v));
    if (fPeak > 0.0f) {
        for (f32& v : out) v *= DEMO_MUSIC_PEAK / fPeak;
    }
    return out;
}

// The demo music: title, world map, stage, boss, jingle, result, versus.
enum DemoTune : u16 { TUNE_TITLE, TUNE_WORLD, TUNE_STAGE, TUNE_BOSS, TUNE_JINGLE, TUNE_RESULT, TUNE_VS, TUNE_COUNT };

Tune DemoTuneOf(u16 uTune)
{
    switch (uTune) {
    case TUNE_TITLE:  // C Am F G, gentle
        return {96.0f, {60, 57, 53, 55}, {false, true, false, false}, {0, 2, 3, 2, 1, 2, 0, -1}, false, 4};
    case TUNE_WORLD:  // F C Dm Bb
        return {110.0f, {53, 60, 62, 58}, {false, false, true, false}, {0, 1, 2, 1, 3, 2, 1, 2}, false, 4};
    case TUNE_STAGE:  // Am F G Em, driving
        return {140.0f, {57, 53, 55, 52}, {true, false, false, true}, {0, 0, 2, 0, 3, 2, 1, 2}, true, 4};
    case TUNE_BOSS:  // Dm Bb C A
        return {160.0f, {62, 58, 60, 57}, {true, false, false, false}, {0, 1, 0, 2, 0, 3, 2, 1}, true, 4};
    case TUNE_JINGLE:  // C: a rising arpeggio, once
        return {150.0f, {60, 60, 60, 60}, {false, false, false, false}, {0, 1, 2, 3, 4, 5, 6, -1}, false, 2};
    case TUNE_RESULT:  // G Em C D
        return {120.0f, {55, 52, 60, 62}, {false, true, false, false}, {0, 2, 1, 2, 3, 2, 1, -1}, false, 4};
    default:  // versus: Em C D B
        return {150.0f, {52, 60, 62, 59}, {true, false, false, false}, {0, 2, 0, 3, 0, 2, 1, 2}, true, 4};
    }
}

// Which tune a music cue of the demo bank plays.
u16 TuneOfCue(const std::string& name, size_t uIndex)
{
    if (name.find("jingle") != std::string::npos) return TUNE_JINGLE;
    if (name.rfind("bgm", 0) == 0) return TUNE_RESULT;
    switch (uIndex) {
    case 0: return TUNE_TITLE;
    case 1: return TUNE_WORLD;
    case 30: case 35: return TUNE_STAGE;
    case 26: return TUNE_BOSS;
    case 50: return TUNE_VS;
    default: break;
    }
    if (uIndex >= 14 && uIndex < 26) return uIndex % 2 == 0 ? TUNE_STAGE : TUNE_BOSS;
    static const u16 kOthers[] = {TUNE_TITLE, TUNE_WORLD, TUNE_STAGE, TUNE_BOSS, TUNE_RESULT, TUNE_VS};
    return kOthers[uIndex % 6];
}

// Sounds of the fight: hits (a thump under a burst of noise), a guard's
// clank, a swing's whoosh, a crash, and chimes.
std::vector<f32> HitSound(f32 fWeight)
{
    const u32 uLength = u32(f32(kEffectRate) * (0.18f + 0.12f * fWeight));
    std::vector<f32> out(uLength);
    Noise noise;
    f32 fLow = 0.0f, ph = 0.0f;
    for (u32 i = 0; i < uLength; ++i) {
        const f32 t = f32(i) / f32(kEffectRate);
        fLow += (noise.Next() - fLow) * 0.35f;
        ph += kTau * (70.0f + 120.0f * std::exp(-t * 25.0f)) / f32(kEffectRate);
        out[i] = (0.5f * fLow * std::exp(-t * 30.0f) + (0.4f + 0.3f * fWeight) * std::sin(ph) * std::exp(-t * 14.0f));
    }
    return out;
}

std::vector<f32> ClankSound()
{
    const u32 uLength = kEffectRate * 2 / 5;
    std::vector<f32> out(uLength);
    Noise noise;
    for (u32 i = 0; i < uLength; ++i) {
        const f32 t = f32(i) / f32(kEffectRate);
        f32 v = 0.0f;
        for (f32 fHz : {523.0f, 1411.0f, 2489.0f, 3320.0f}) v += std::sin(kTau * fHz * t) * std::exp(-t * (4.0f + fHz / 600.0f));
        out[i] = 0.25f * v + 0.3f * noise.Next() * std::exp(-t * 80.0f);
    }
    return out;
}

std::vector<f32> WhooshSound(f32 fSeconds)
{
    const u32 uLength = u32(f32(kEffectRate) * fSeconds);
    std::vector<f32> out(uLength);
    Noise noise;
    f32 fLow = 0.0f;
    for (u32 i = 0; i < uLength; ++i) {
        const f32 t = f32(i) / f32(uLength);
        const f32 fCut = 0.05f + 0.4f * std::sin(3.14159f * t);   // the band opens and closes
        fLow += (noise.Next() - fLow) * fCut;
        out[i] = 0.6f * fLow * std::sin(3.14159f * t);
    }
    return out;
}

// A shot's blast: a crack of bright noise over a low boom that falls and
// rumbles out.
std::vector<f32> BlastSound()
{
    const u32 uLength = kEffectRate / 2;
    std::vector<f32> out(uLength);
    Noise noise;
    f32 fLow = 0.0f, fPrev = 0.0f, ph = 0.0f;
    for (u32 i = 0; i < uLength; ++i) {
        const f32 t = f32(i) / f32(kEffectRate);
        const f32 n = noise.Next();
        fLow += (n - fLow) * 0.08f;
        const f32 fHigh = n - fPrev;
        fPrev = n;
        ph += kTau * (45.0f + 90.0f * std::exp(-t * 12.0f)) / f32(kEffectRate);
        out[i] = 0.35f * fHigh * std::exp(-t * 60.0f) + 0.9f * fLow * std::exp(-t * 6.0f) +
                 0.45f * std::sin(ph) * std::exp(-t * 8.0f);
    }
    return out;
}

// A pickup: short bright notes one after another, each a sine with its
// octave, struck and fading, the last one ringing longer.
std::vector<f32> PickupSound(std::initializer_list<f32> notes, f32 fStep)
{
    const u32 uStep = u32(f32(kEffectRate) * fStep);
    const u32 uTail = kEffectRate / 4;
    const u32 uLength = uStep * u32(notes.size()) + uTail;
    std::vector<f32> out(uLength, 0.0f);
    u32 uStart = 0;
    for (f32 fHz : notes) {
        for (u32 i = uStart; i < uLength; ++i) {
            const f32 t = f32(i - uStart) / f32(kEffectRate);
            const f32 v = std::sin(kTau * fHz * t) + 0.35f * std::sin(kTau * 2.0f * fHz * t);
            out[i] += 0.4f * v * std::exp(-t * 9.0f) * std::min(1.0f, t * 400.0f);
        }
        uStart += uStep;
    }
    return out;
}

// A spoken line: a buzz at the speaker's pitch through three formant
// resonators, syllable by syllable, each on a vowel of its own and some
// opened by a breath of noise, words parted by short pauses, the pitch
// falling over the line (rising at its end for a question). Peaks at
// about -3 dB of full scale, so a line is heard over the music.
constexpr u32 kVoiceRate = 16000;

struct Resonator {
    f32 fY1 = 0.0f, fY2 = 0.0f;
    f32 Step(f32 x, f32 fHz, f32 fBandwidth)
    {
        const f32 r = std::exp(-3.14159265f * fBandwidth / f32(kVoiceRate));
        const f32 b1 = 2.0f * r * std::cos(kTau * fHz / f32(kVoiceRate));
        const f32 y = (1.0f - r) * x + b1 * fY1 - r * r * fY2;
        fY2 = fY1;
        fY1 = y;
        return y;
    }
};

std::vector<f32> SpeechLine(f32 fSeconds, f32 fPitchHz, u32 uSeed, bool bQuestion = false)
{
    // Formants (F1, F2, F3) of a, e, i, o, u.
    static const f32 kVowels[5][3] = {
        {730.0f, 1090.0f, 2440.0f}, {530.0f, 1840.0f, 2480.0f}, {270.0f, 2290.0f, 3010.0f},
        {570.0f, 840.0f, 2410.0f},  {300.0f, 870.0f, 2240.0f}};
    const u32 uFrames = std::max<u32>(u32(f32(kVoiceRate) * fSeconds), kVoiceRate / 5);
    std::vector<f32> out(uFrames, 0.0f);
    Noise noise;
    noise.uState ^= uSeed * 2654435761u;
    const auto Pick = [&noise](u32 uCount) { return u32((noise.Next() + 1.0f) * 0.5f * f32(uCount)) % uCount; };
    Resonator aRes[3];
    f32 fPhase = 0.0f;
    u32 uAt = kVoiceRate / 40;  // a breath before the first syllable
    u32 uInWord = 0;
    u32 uWordLength = 1 + Pick(3);
    while (uAt < uFrames) {
        const u32 uSyllable = u32(f32(kVoiceRate) * (0.12f + 0.1f * (noise.Next() + 1.0f) * 0.5f));
        const f32* pVowel = kVowels[Pick(5)];
        const bool bBreath = Pick(3) != 0;
        const u32 uBreath = bBreath ? kVoiceRate / 30 : 0;
        const f32 fStress = 0.75f + 0.25f * (noise.Next() + 1.0f) * 0.5f;
        for (u32 i = 0; i < uBreath + uSyllable && uAt + i < uFrames; ++i) {
            const u32 f = uAt + i;
            const f32 fLine = f32(f) / f32(uFrames);  // 0..1 over the line
            f32 fPitch = fPitchHz * (1.12f - 0.22f * fLine);
            if (bQuestion && fLine > 0.8f) fPitch *= 1.0f + 1.5f * (fLine - 0.8f);
            f32 x = 0.0f;
            f32 fEnv = 0.0f;
            if (i < uBreath) {
                // The consonant: a short hiss, no voice.
                x = noise.Next() * 0.6f;
                fEnv = std::sin(3.14159265f * f32(i) / f32(uBreath));
            } else {
                const u32 j = i - uBreath;
                fPhase += fPitch / f32(kVoiceRate);
                if (fPhase >= 1.0f) fPhase -= 1.0f;
                // The glottal pulse: a falling ramp, rich in harmonics.
                x = 1.0f - 2.0f * fPhase + 0.05f * noise.Next();
                const f32 fRise = std::min(1.0f, f32(j) / f32(kVoiceRate / 60));
                const f32 fFall = std::min(1.0f, f32(uSyllable - j) / f32(kVoiceRate / 25));
                fEnv = fStress * fRise * fFall;
            }
            const f32 v = aRes[0].Step(x, pVowel[0], 90.0f) * 1.0f + aRes[1].Step(x, pVowel[1], 110.0f) * 0.6f +
                          aRes[2].Step(x, pVowel[2], 170.0f) * 0.3f;
            out[f] += v * fEnv;
        }
        uAt += uBreath + uSyllable;
        if (++uInWord >= uWordLength) {
            // A pause between words.
            uAt += u32(f32(kVoiceRate) * (0.05f + 0.05f * (noise.Next() + 1.0f) * 0.5f));
            uInWord = 0;
            uWordLength = 1 + Pick(3);
        }
    }
    // No click where the line is cut, then the level.
    const u32 uFade = std::min<u32>(uFrames, kVoiceRate / 50);
    for (u32 i = 0; i < uFade; ++i) out[uFrames - 1 - i] *= f32(i) / f32(uFade);
    f32 fPeak = 0.0f;
    for (f32 v : out) fPeak = std::max(fPeak, std::fabs(v));
    if (fPeak > 0.0f) {
        for (f32& v : out) v *= 0.7f / fPeak;
    }
    return out;
}

// The lengths of the eight lines a voice bank without line lengths takes
// in turn (calls and short answers).
constexpr f32 kLineSeconds[8] = {0.9f, 1.4f, 1.1f, 1.8f, 0.8f, 1.6f, 1.2f, 2.0f};

enum class DemoSound { Chimes, Voices, Music };

// The pitch of an English voice bank's lines against the Japanese bank's.
constexpr f32 kEnglishPitch = 2.0f / 3.0f;

// The voice banks of the English voice language are named with "en" after
// the Japanese bank's name.
bool IsEnglishBank(const std::string& name)
{
    return name.size() > 2 && name.ends_with("en");
}

// A bank of short synthesised sounds: chimes a semitone apart (one per cue),
// voices (spoken lines: one per cue of the length given in pSeconds, or
// eight lines the cues take in turn) or music (the tunes, streamed from the
// bank's "AWB" file when awb is given).
// The category of a story voice line: its speaker's, named before the cue's
// first '_' ("mia_000" is Mia's), so that switching a character's voices off
// silences its lines in the scenes too; a speaker who is none of the ten
// characters speaks in the others' category.
u16 StoryVoiceCategory(const std::string& sCue)
{
    std::string sSpeaker = sCue.substr(0, sCue.find('_'));
    for (s32 i = 0; i < 10; ++i) {
        std::string sName = kDemoCharacterNames[i];
        for (char& c : sName) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (sName == sSpeaker) return u16(kCategoryCharaVoice0 + i);
    }
    return kCategoryOtherVoices;
}

std::vector<u8> DemoBank(const std::string& name, const std::vector<std::string>& cues, u16 uCategory,
                         DemoSound eSound, std::vector<u8>* pAwb = nullptr, const std::vector<f32>* pSeconds = nullptr,
                         const std::function<u16(const std::string&)>& categoryOf = nullptr)
{
    CWaveBankWriter waves(name + "_W");
    u16 uWaves = 0;
    // One speaker a bank: its pitch from its name. The English bank of a
    // voice ("...en") says the same lines as the Japanese one, a fifth
    // lower, so that a listener hears which language plays.
    const bool bEnglish = IsEnglishBank(name);
    const std::string sSpeaker = bEnglish ? name.substr(0, name.size() - 2) : name;
    const u32 uVoiceSeed = CalcNameHash(sSpeaker.c_str());
    const f32 fSpeakerHz = (120.0f + f32(uVoiceSeed % 9) * 15.0f) * (bEnglish ? kEnglishPitch : 1.0f);
    switch (eSound) {
    case DemoSound::Chimes:
        for (size_t i = 0; i < cues.size(); ++i) {
            waves.Chime(16, 22050, 22050 / 4, 523.25f * std::pow(2.0f, f32(i % 24) / 12.0f));
        }
        uWaves = u16(cues.size());
        break;
    case DemoSound::Voices:
        if (pSeconds != nullptr && pSeconds->size() == cues.size()) {
            for (size_t i = 0; i < cues.size(); ++i) {
                // The story's lines as 16-bit PCM: heard whole, as written.
                waves.Samples(1, 16, kVoiceRate, SpeechLine((*pSeconds)[i], fSpeakerHz, uVoiceSeed + u32(i)));
            }
            uWaves = u16(cues.size());
        } else {
            for (u32 i = 0; i < 8; ++i) {
                waves.AdpcmSamples(1, kVoiceRate, SpeechLine(kLineSeconds[i], fSpeakerHz, uVoiceSeed + i, i % 3 == 2));
            }
            uWaves = 8;
        }
        break;
    case DemoSound::Music:
        for (u16 t = 0; t < TUNE_COUNT; ++t) waves.Samples(1, 16, kMusicRate, RenderTune(DemoTuneOf(t)));
        uWaves = TUNE_COUNT;
        break;
    }
    CSoundBankWriter bank(name);
    const u8 uRef = bank.WaveBank(name + "_W");
    for (size_t i = 0; i < cues.size(); ++i) {
        if (eSound == DemoSound::Music) {
            // Music loops until it is stopped; jingles play once.
            const u16 uTune = TuneOfCue(cues[i], i);
            bank.Cue(cues[i], uRef, uTune, uCategory, uTune == TUNE_JINGLE ? 0 : plat::AUDIO_LOOP_FOREVER);
        } else {
            bank.Cue(cues[i], uRef, u16(i % uWaves), categoryOf ? categoryOf(cues[i]) : uCategory);
        }
    }
    if (pAwb != nullptr) {
        waves.Streaming(true);
        *pAwb = waves.Build();
        return BuildAcb(bank.Build(), {});
    }
    return BuildAcb(bank.Build(), waves.Build());
}


// The action bank: the game plays most of its cues by number (hits 151,
// guard 81, breaking objects 91, partner calls 150, ...), the attack data
// by name. Every cue sounds: hits thump, the guard clanks, swings whoosh,
// the rest chime.
std::vector<u8> DemoActionBank(const std::string& name, const std::vector<std::string>& cues)
{
    CWaveBankWriter waves(name + "_W");
    // The English bank's voices (the calls and the scenes' lines) a fifth lower.
    const f32 fVoice = IsEnglishBank(name) ? kEnglishPitch : 1.0f;
    const u16 uHitS = waves.Samples(1, 16, kEffectRate, HitSound(0.0f));
    const u16 uHitM = waves.Samples(1, 16, kEffectRate, HitSound(0.5f));
    const u16 uHitL = waves.Samples(1, 16, kEffectRate, HitSound(1.0f));
    // A landed blow picks one of three thumps, so a string of hits does not
    // sound like one sample repeated.
    const u16 uHitM2 = waves.Samples(1, 16, kEffectRate, HitSound(0.35f));
    const u16 uHitM3 = waves.Samples(1, 16, kEffectRate, HitSound(0.65f));
    const u16 uClank = waves.Samples(1, 16, kEffectRate, ClankSound());
    const u16 uWhoosh = waves.Samples(1, 16, kEffectRate, WhooshSound(0.25f));
    const u16 uCrash = waves.Samples(1, 16, kEffectRate, WhooshSound(0.5f));
    const u16 uChimes = u16(waves.Chime(16, kEffectRate, kEffectRate / 4, 523.25f));
    for (u32 i = 1; i < 12; ++i) waves.Chime(16, kEffectRate, kEffectRate / 4, 523.25f * std::pow(2.0f, f32(i) / 12.0f));
    // The enemies' calls: a low growl for the brute, a thin shriek for the
    // caster, each as a call and a shorter cry.
    const u16 uBruteCall = waves.Voice(16000, 8000, 70.0f * fVoice, true);
    const u16 uBruteCry = waves.Voice(16000, 5000, 85.0f * fVoice, true);
    const u16 uCasterCall = waves.Voice(16000, 8000, 260.0f * fVoice, true);
    const u16 uCasterCry = waves.Voice(16000, 5000, 300.0f * fVoice, true);
    // The boss scene's two lines: a deep voice, long enough to read their
    // captions by.
    const u16 uBossLine0 = waves.Voice(16000, 40000, 105.0f * fVoice, true);
    const u16 uBossLine1 = waves.Voice(16000, 36000, 95.0f * fVoice, true);
    // The deep's boss scene: four lines in a deeper, slower voice.
    const u16 uDeepLine0 = waves.Voice(16000, 36000, 72.0f * fVoice, true);
    const u16 uDeepLine1 = waves.Voice(16000, 44000, 68.0f * fVoice, true);
    const u16 uDeepLine2 = waves.Voice(16000, 40000, 70.0f * fVoice, true);
    const u16 uDeepLine3 = waves.Voice(16000, 38000, 64.0f * fVoice, true);
    const u16 auDeepLines[4] = {uDeepLine0, uDeepLine1, uDeepLine2, uDeepLine3};
    // The pickups: a coin's two high notes, the recovery item's rising
    // arpeggio, the key item's three-note call.
    const u16 uMedal = waves.Samples(1, 16, kEffectRate, PickupSound({1318.5f, 1975.5f}, 0.06f));
    const u16 uRecovery = waves.Samples(1, 16, kEffectRate, PickupSound({523.25f, 659.25f, 783.99f, 1046.5f}, 0.07f));
    const u16 uKey = waves.Samples(1, 16, kEffectRate, PickupSound({783.99f, 987.77f, 1174.66f}, 0.12f));
    const u16 uBlast = waves.Samples(1, 16, kEffectRate, BlastSound());
    CSoundBankWriter bank(name);
    const u8 uRef = bank.WaveBank(name + "_W");
    for (size_t i = 0; i < cues.size(); ++i) {
        const std::string& c = cues[i];
        u16 uWave = u16(uChimes + i % 12);
        if (c == DEMO_ENEMY_HIT_CUE || c == "hit_small") uWave = uHitS;
        else if (c == DEMO_HIT_CUE || c == "se_151") uWave = uHitM;
        else if (c == DEMO_HEAVY_HIT_CUE || c == "hit_large") uWave = uHitL;
        else if (c == "guard" || c == "se_081") uWave = uClank;
        else if (c == DEMO_SWING_CUE) uWave = uWhoosh;
        else if (c == "se_091") uWave = uCrash;
        else if (c == DEMO_BRUTE_CALL_CUES[0]) uWave = uBruteCall;
        else if (c == DEMO_BRUTE_CALL_CUES[1]) uWave = uBruteCry;
        else if (c == DEMO_CASTER_CALL_CUES[0]) uWave = uCasterCall;
        else if (c == DEMO_CASTER_CALL_CUES[1]) uWave = uCasterCry;
        else if (c == PICKUP_SE_CUES[0]) uWave = uMedal;
        else if (c == PICKUP_SE_CUES[1]) uWave = uRecovery;
        else if (c == PICKUP_SE_CUES[2]) uWave = uKey;
        else if (c == DEMO_BLAST_CUE) uWave = uBlast;
        else if (c == DEMO_BOSS_SCENE_LINES[0].pszCue) uWave = uBossLine0;
        else if (c == DEMO_BOSS_SCENE_LINES[1].pszCue) uWave = uBossLine1;
        for (size_t k = 0; k < 4; ++k) {
            if (c == DEMO_DEEP_SCENE_LINES[k].pszCue) uWave = auDeepLines[k];
        }
        if (uWave == uHitM) {
            bank.Variations(c, {{uRef, uHitM}, {uRef, uHitM2}, {uRef, uHitM3}}, kCategoryEffect);
            continue;
        }
        bank.Cue(c, uRef, uWave, kCategoryEffect);
    }
    return BuildAcb(bank.Build(), waves.Build());
}

std::vector<std::string> Numbered(const char* pszPrefix, s32 iCount)
{
    std::vector<std::string> names;
    for (s32 i = 0; i < iCount; ++i) {
        names.push_back(pszPrefix + std::to_string(i));
    }
    return names;
}

// The system voice cues padded out to the story quests' opening lines: cue
// n (past the given ones) is "svN", saying line N mod 8 of the bank, and
// the four opening lines are named for their quest.
std::vector<std::string> SysVoiceBankCues(std::vector<std::string> cues)
{
    constexpr std::pair<size_t, const char*> kOpenings[] = {
        {141, "quest01_open"}, {249, "quest00_open"}, {747, "quest00_open_b"}, {802, "quest01_open_b"}};
    while (cues.size() <= kOpenings[3].first) {
        cues.push_back("sv" + std::to_string(cues.size()));
    }
    for (const auto& [uAt, pszName] : kOpenings) {
        cues[uAt] = pszName;
    }
    return cues;
}

}  // namespace

std::vector<std::string> DemoMusicCueNames()
{
    std::vector<std::string> names;
    for (s32 i = 0; i < 62; ++i) {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%03d_track%02d", static_cast<int>(i + 1), static_cast<int>(i));
        names.push_back(sz);
    }
    // The names the game asks for by name: the title, the world map, the
    // versus menu, the stage's start, big-defeat and clear jingles and the
    // versus menus' jingles.
    names[0] = "001_Title";
    names[1] = "002_WorldMap";
    names[50] = "051_Kessenroji";
    names[51] = "052_jingle_quest_clear";
    names[52] = "053_jingle_stage_start";
    names[53] = "054_jingle_big_enemy";
    names[54] = "055_jingle005_LvUp_new";
    names[55] = "056_jingle098";
    names[56] = "057_jingle099";
    return names;
}

std::vector<std::string> DemoActionCueNames()
{
    // The first five by name (story events and captions), the attack
    // data's by name, then "se_NNN" up to the numbers the game plays.
    std::vector<std::string> names = {"hit_small", "hit_large", "guard", "ev_line_00", "ev_line_01",
                                      DEMO_ENEMY_HIT_CUE, DEMO_HIT_CUE, DEMO_HEAVY_HIT_CUE, DEMO_SWING_CUE};
    while (names.size() < DEMO_ACTION_CUE_COUNT) {
        char sz[16];
        std::snprintf(sz, sizeof(sz), "se_%03d", static_cast<int>(names.size()));
        names.push_back(sz);
    }
    for (const char* psz : {DEMO_BRUTE_CALL_CUES[0], DEMO_BRUTE_CALL_CUES[1], DEMO_CASTER_CALL_CUES[0],
                            DEMO_CASTER_CALL_CUES[1]}) {
        names.push_back(psz);
    }
    // The pickup sounds of the item kinds, by name.
    for (const char* psz : PICKUP_SE_CUES) {
        names.push_back(psz);
    }
    // The shots' blast.
    names.push_back(DEMO_BLAST_CUE);
    for (const DemoSceneLine& l : DEMO_BOSS_SCENE_LINES) {
        names.push_back(l.pszCue);
    }
    for (const DemoSceneLine& l : DEMO_DEEP_SCENE_LINES) {
        names.push_back(l.pszCue);
    }
    return names;
}

bool WriteSoundDemoData(const std::string& sFolder)
{
    const std::string sSound = sFolder + "/sound/";
    const std::vector<std::string> systemCues = {
        "CANCEL", "CANCEL2", "COMPLETE", "CURSOR", "DECIDE", "ENCNT_ATTACK", "sys_love_up", "CURSOR2",
        "EQUIP", "ERROR", "IMPROPER", "MENU_CLOSE", "MENU_OPEN", "MENU_OPEN2", "SET", "WND_OPEN",
        "WND_CLOSE", "WND_PAGE", "sys_ranking", "sys_pause", "sys_gamen_seni",
        // The story scene's mode mark (auto, skip) coming up.
        "sys_auto_skip",
        // The floor-50 report's stamps.
        "KP_REPORT"};
    const std::vector<std::string> actionCues = DemoActionCueNames();
    std::vector<u8> bgmAwb;
    bool bOk = WriteFileBytes(sSound + "settings.acf", CSoundSettingsWriter::Standard().BuildAcf());
    // Music streams 2 s tones from its own wave file; the rest keep short sounds inside.
    // The music cues and the result screen's "bgm05" after them.
    std::vector<std::string> musicCues = DemoMusicCueNames();
    musicCues.push_back(DEMO_RESULT_MUSIC_CUE);
    bOk = bOk && WriteFileBytes(sSound + "bgm.acb", DemoBank("BGM", musicCues, kCategoryMusic, DemoSound::Music, &bgmAwb));
    bOk = bOk && WriteFileBytes(sSound + "bgm.awb", bgmAwb);
    // The menus' chimes are sound effects: the settings' effect volume turns them down.
    bOk = bOk && WriteFileBytes(sSound + "system.acb", DemoBank("SYSTEM", systemCues, kCategoryEffect, DemoSound::Chimes));
    // The voice table's eight lines, then the tower menu's calls by name.
    std::vector<std::string> sysVoiceCues = Numbered("sv", 8);
    for (const char* pszCue : {"n10sys010010", "n10sys010020", "n11sys010010", "n11sys010020"}) {
        sysVoiceCues.push_back(pszCue);
    }
    // The first two story quests' opening lines, played by number when the
    // start jingle has ended: one voice language's at 747 and 802, the
    // other's at 249 and 141. The numbers between say the table's lines.
    sysVoiceCues = SysVoiceBankCues(sysVoiceCues);
    bOk = bOk && WriteFileBytes(sSound + "sys_voice.acb",
                                DemoBank("SYS_VOICE", sysVoiceCues, kCategoryVoice, DemoSound::Voices));
    bOk = bOk && WriteFileBytes(sSound + "sys_voice_en.acb",
                                DemoBank("SYS_VOICEen", sysVoiceCues, kCategoryVoice, DemoSound::Voices));
    // Each character's own voice bank, for its battle calls (the voice
    // table's action lines are cues 0..3 of it): "nNN" for one voice
    // language, "nNNen" for the other.
    std::vector<std::pair<std::string, std::string>> charaBanks;
    for (s32 i = 0; i < 10; ++i) {
        char szName[8];
        std::snprintf(szName, sizeof(szName), "n%02d", static_cast<int>(i));
        for (const std::string& sBank : {std::string(szName), std::string(szName) + "en"}) {
            const std::string sFile = "sound/voice_" + sBank + ".acb";
            bOk = bOk && WriteFileBytes(sFolder + "/" + sFile,
                                        DemoBank(sBank, Numbered("act", 4), u16(kCategoryCharaVoice0 + i), DemoSound::Voices));
            charaBanks.emplace_back(sBank, sFile);
        }
    }
    bOk = bOk && WriteFileBytes(sSound + "actse.acb", DemoActionBank("ACTSE", actionCues));
    bOk = bOk && WriteFileBytes(sSound + "actse_en.acb", DemoActionBank("ACTSEen", actionCues));

    // A small voice table per language: every slot's lines 0..44 on the eight
    // system voice cues, the pairs' talks, the sequences, and the character
    // keys' action lines on cues 0..3 of their banks.
    CVoiceTableWriter voices;
    for (s32 iSlot = 0; iSlot < VOICE_LINE_SLOTS; ++iSlot) {
        for (s32 iLine = 0; iLine < VOICE_LINES_PER_SLOT; ++iLine) {
            voices.Line(iSlot, iLine, static_cast<s16>((iSlot + iLine) % 8));
        }
    }
    // Every pair of the ten characters has a talk for each of the five
    // talk keys the rank list asks for; a closer pair (a higher key) talks
    // longer: two lines at key 0, six at key 4, taking turns on the cues.
    for (s16 iLo = 0; iLo < 10; ++iLo) {
        for (s16 iHi = static_cast<s16>(iLo + 1); iHi < 10; ++iHi) {
            for (s16 iKey = 0; iKey < 5; ++iKey) {
                std::vector<s16> lines;
                for (s16 n = 0; n < iKey + 2; ++n) {
                    lines.push_back(static_cast<s16>(((n % 2 == 0 ? iLo : iHi) + n + iKey) % 8));
                }
                voices.Dialog(iLo, iHi, iKey, lines);
            }
        }
    }
    // The sequences by row: 0..3 the talks before a VS fight, 4 and 5 those
    // before the hidden fighter's fight, 6..32 the stage's short exchanges,
    // 33..35 the champion's lines when the prize is granted and 36..38 when
    // it is not (each closing on cue 6, the champion's farewell); two lines
    // each but row 1.
    voices.Sequence({3, 4}).Sequence({5});
    for (s16 iRow = 2; iRow < 33; ++iRow) {
        voices.Sequence({static_cast<s16>(iRow % 8), static_cast<s16>((iRow + 3) % 8)});
    }
    for (s16 iRow = 33; iRow < 39; ++iRow) {
        voices.Sequence({static_cast<s16>(iRow % 6), 6});
    }
    // 39..56: the line a VS fighter says when the player picks it (row
    // fighter + 39): the first forms say one of the story voice bank's first
    // ten lines (the pick binds that bank), the second forms one of the
    // eight system voice lines.
    for (s16 iFighter = 0; iFighter < 18; ++iFighter) {
        voices.Sequence({static_cast<s16>(iFighter < 10 ? iFighter : iFighter - 10)});
    }
    for (s32 i = 0; i < VOICE_ANNOUNCE_COUNT; ++i) voices.Announce(i, 6);
    for (s32 i = 0; i < VOICE_SPECIAL_COUNT; ++i) voices.Special(i, 7);
    for (s32 i = 0; i < 10; ++i) {
        char szKey[16];
        std::snprintf(szKey, sizeof(szKey), "n%02d", static_cast<int>(i));
        voices.Key(CalcNameHash(szKey), {0, 1, 2, 3}, {{1, {0}}, {6, {1, 2}}, {7, {3}}, {11, {0}}});
    }
    // The enemies' lines are cues of the action bank: the attack call on
    // row 6 (what an attack's voice key asks for), the cry on row 0 (its
    // fall) and row 7 (its coming).
    // The beasts' leader and the deep's warden call as a brute does.
    for (const auto& [pszKey, uFirst] : {std::pair<const char*, size_t>{DEMO_BRUTE_KEY, DEMO_ACTION_CUE_COUNT},
                                         std::pair<const char*, size_t>{DEMO_CASTER_KEY, DEMO_ACTION_CUE_COUNT + 2},
                                         std::pair<const char*, size_t>{DEMO_BOSS_KEY, DEMO_ACTION_CUE_COUNT},
                                         std::pair<const char*, size_t>{DEMO_DEEP_BOSS_KEY, DEMO_ACTION_CUE_COUNT}}) {
        voices.Key(CalcNameHash(pszKey), {u16(uFirst), u16(uFirst + 1)}, {{0, {1}}, {6, {0}}, {7, {1}}});
    }
    const std::vector<u8> voiceTable = voices.Build();
    bOk = bOk && WriteFileBytes(sSound + "voice_table.bin", voiceTable);
    bOk = bOk && WriteFileBytes(sSound + "voice_table_en.bin", voiceTable);

    // The captions ("TEXT"/"JIMAKU") come with the boot data set.
    CFnameListWriter list;
    list.Group("SOUND")
        .Entry({"ACF"}, "sound/settings.acf")
        .Entry({"BGM", "ACB"}, "sound/bgm.acb")
        .Entry({"BGM", "AWB"}, "sound/bgm.awb")
        .Entry({"SYSTEM", "ACB"}, "sound/system.acb")
        .Entry({"SYS_VOICE", "ACB"}, "sound/sys_voice.acb")
        .Entry({"SYS_VOICEen", "ACB"}, "sound/sys_voice_en.acb")
        .Entry({"SYS_VOICE", "VOICE_TABLE"}, "sound/voice_table.bin")
        .Entry({"SYS_VOICEen", "VOICE_TABLE"}, "sound/voice_table_en.bin")
        .Entry({"ACTSE", "ACB"}, "sound/actse.acb")
        .Entry({"ACTSEen", "ACB"}, "sound/actse_en.acb");
    for (const auto& [sBank, sFile] : charaBanks) {
        list.Entry({sBank, "ACB"}, sFile);
    }
    return bOk && WriteFileBytes(sFolder + "/Fnames/sound.fnm", list.Build());
}

bool WriteStorySoundBanks(const std::string& sFolder, const std::vector<std::string>& voiceCues,
                          const std::vector<f32>& voiceSeconds, const std::vector<std::string>& effectCues)
{
    const std::string sSound = sFolder + "/sound/";
    bool bOk = WriteFileBytes(sSound + "advse.acb", DemoBank("ADVSE", effectCues, kCategoryEffect, DemoSound::Chimes));
    bOk = bOk && WriteFileBytes(sSound + "adv_voice.acb", DemoBank("ADV_VOICE", voiceCues, kCategoryVoice, DemoSound::Voices,
                                                                  nullptr, &voiceSeconds, StoryVoiceCategory));
    bOk = bOk && WriteFileBytes(sSound + "adv_voice_en.acb", DemoBank("ADV_VOICEen", voiceCues, kCategoryVoice, DemoSound::Voices,
                                                                     nullptr, &voiceSeconds, StoryVoiceCategory));
    CFnameListWriter list;
    list.Group("SOUND")
        .Entry({"ADVSE", "ACB"}, "sound/advse.acb")
        .Entry({"ADV_VOICE", "ACB"}, "sound/adv_voice.acb")
        .Entry({"ADV_VOICEen", "ACB"}, "sound/adv_voice_en.acb");
    return bOk && WriteFileBytes(sFolder + "/Fnames/advsound.fnm", list.Build());
}
