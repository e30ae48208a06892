/*
 * Builds audio images byte by byte: settings with categories, variables and curves, a wave bank of
 * synthesised PCM or ADPCM waves, a sound bank of cues, and the ACB that joins the two banks. The
 * writers first collect records, handing out indices that later calls refer to, and the build
 * methods then lay the records out. Settings and sound-bank images reserve a row of offset slots
 * and patch each one when its section begins, so sections need not follow slot order. Sound banks
 * also depend on the settings: each sound refers to volume curves by their byte offsets in the
 * standard settings image.
 */
#include "tools/sound_bank_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/table_bytes.h"

using namespace plat;

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr u8 kUnityVolumeByte = 180;  // 0 dB
constexpr u8 kEventPlayWave = 1;

// The points of the volume curve: gain = value / 100, in hundredths of a
// decibel, linear between points.
constexpr f32 kVolumeCurveX[] = {0.0f, 1.0f, 3.0f, 6.0f, 12.0f, 25.0f, 50.0f, 75.0f, 100.0f};

// 100 gives 0, 50 gives about -602 and 1 gives -4000. Zero has no logarithm, so it is pinned to
// the floor of -9600.
f32 CurveY(f32 fX) { return fX <= 0.0f ? -9600.0f : std::max(-9600.0f, 2000.0f * std::log10(fX / 100.0f)); }

// Size of one curve as BuildImage writes it: variable index, point count and target take 5 bytes,
// then each point takes two floats and a type byte. Nine points give 5 + 81 = 86. CurveCodes steps
// by this, so it must change together with that loop.
u32 CurveBytes() { return 2 + 1 + 2 + u32(std::size(kVolumeCurveX)) * 9; }

// Overwrites four bytes that must already exist; it never grows the vector.
void Patch32(std::vector<u8>& bytes, size_t uAt, u32 uValue) { std::memcpy(bytes.data() + uAt, &uValue, 4); }

void PadTo(std::vector<u8>& bytes, size_t uAlign)
{
    while (bytes.size() % uAlign != 0) bytes.push_back(0);
}

// The common head of a settings or sound-bank image.
void ImageHead(CTableBytes& out, u32 uMagic, u16 uTool, u8 uFormat)
{
    out.U32(uMagic);
    out.U16(AUDIO_CONTENT_VERSION);
    out.U16(uTool);
    out.U16(0);       // check value
    out.Raw("\0\0\0\0\0\0\0\0", 8);  // time
    out.U8(uFormat);
}

// From bit 0 up: tag in 2 bits, channels in 3, rate in 18, alignment in 8, and the 16-bit flag on
// top. One channel adds 4 and a rate of 22050 adds 705600. A value too large for its field is
// masked, which is why callers must keep to 7 channels.
u32 PackFormat(u8 uTag, u8 uChannels, u32 uRate, u32 uAlign, bool b16)
{
    return u32(uTag & 3) | (u32(uChannels & 7) << 2) | ((uRate & 0x3FFFF) << 5) | ((uAlign & 0xFF) << 23) |
           (u32(b16) << 31);
}

// The ADPCM encoder: the decoder's own steps with the first predictor pair,
// each nibble the one that lands nearest the wanted sample.
constexpr s32 kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// A channel has 7 head bytes and one nibble for each frame but the first two: with F frames, 7 +
// (F - 2) / 2 = F / 2 + 6, which is this field plus 22.
constexpr u32 kAdpcmAlignField = CWaveBankWriter::kAdpcmBlockFrames / 2 - 16;  // block = (field + 22) x channels

struct AdpcmChannel {
    s32 iDelta = 16;
    s32 iS1 = 0;  // the newer sample
    s32 iS2 = 0;
    u8 Encode(s32 iWanted)
    {
        // With this pair the prediction is simply the previous sample; iS2 plays no part in it.
        const s32 iPredicted = (iS1 * 256) >> 8;  // coefficients 256, 0
        // Adding half a step in the direction of the difference makes the division round to
        // nearest. With a step of 16, a difference of 40 gives 48 / 16 = 3, and -40 gives -3.
        s32 iNibble = iDelta != 0 ? (iWanted - iPredicted + (iDelta / 2) * ((iWanted >= iPredicted) ? 1 : -1)) / iDelta : 0;
        // The nibble is signed, so a large jump saturates here and the following samples catch up
        // as the step grows.
        iNibble = std::clamp(iNibble, -8, 7);
        // Keeps the sample the decoder will rebuild, not the wanted one, so that the next nibble
        // also corrects this one's error.
        const s32 iSample = std::clamp(iPredicted + iNibble * iDelta, -32768, 32767);
        iS2 = iS1;
        iS1 = iSample;
        // The masked nibble is the table index, so -8 reads entry 8. Nibble 7 takes a step of 16
        // to 614 * 16 / 256 = 38; nibble 0 would shrink it to 14, but 16 is the floor.
        iDelta = std::max(16, (kAdapt[iNibble & 0xF] * iDelta) >> 8);
        return u8(iNibble & 0xF);
    }
};

}  // namespace

// The returned index is the category's place in the image; child categories and sounds refer to it
// by that number.
u16 CSoundSettingsWriter::Category(const std::string& name, u16 uParent, f32 fVolume)
{
    AudioCategoryRecord rec;
    rec.name = name;
    rec.uParent = uParent;
    rec.fVolume = fVolume;
    m_categories.push_back(rec);
    return u16(m_categories.size() - 1);
}

void CSoundSettingsWriter::Variable(const std::string& name, SoundVariableScope eScope, f32 fInitial, f32 fMin,
                                    f32 fMax, SoundVariableRole eRole)
{
    Var var;
    var.rec.name = name;
    var.rec.uAccess = u8(VARIABLE_PUBLIC | (eScope == SOUND_VARIABLE_CUE ? VARIABLE_CUE : 0));
    var.rec.fInitial = fInitial;
    var.rec.fMin = fMin;
    var.rec.fMax = fMax;
    // The role itself is not written to the image; it only decides whether the variable gets a
    // curve.
    var.bVolumeCurve = eRole == SOUND_VARIABLE_VOLUME;
    m_variables.push_back(var);
}

// Works out where each curve will start from record sizes alone, without building the image. This
// holds only while BuildImage writes the curves directly after the header, the categories and the
// variables; anything put before them must be added here too.
std::vector<u32> CSoundSettingsWriter::CurveCodes() const
{
    std::vector<u32> codes;
    u32 uAt = AUDIO_SETTINGS_HEADER + u32(m_categories.size()) * AUDIO_CATEGORY_BYTES +
              u32(m_variables.size()) * AUDIO_VARIABLE_BYTES;
    for (const Var& var : m_variables) {
        if (!var.bVolumeCurve) continue;
        codes.push_back(uAt);
        uAt += CurveBytes();
    }
    return codes;
}

std::vector<u8> CSoundSettingsWriter::BuildImage() const
{
    const std::vector<u32> codes = CurveCodes();
    CTableBytes out;
    ImageHead(out, AUDIO_SETTINGS_MAGIC, AUDIO_SETTINGS_TOOL, 3);
    out.U16(u16(m_categories.size()));
    out.U16(u16(m_variables.size()));
    out.U16(0);  // blob 1
    out.U16(0);  // blob 2
    out.U16(u16(codes.size()));
    out.U16(0);  // effect presets
    out.U16(0);  // effect parameters
    const size_t uOffsets = out.Size();
    for (int i = 0; i < 11; ++i) out.U32(0);
    // A reference to the writer's own buffer, so its size and the patches stay current while more
    // is written.
    std::vector<u8>& bytes = out.Bytes();
    // Stores the current end of the image in a slot, so it must run just before the first byte of
    // its section.
    auto mark = [&](int iSlot) { Patch32(bytes, uOffsets + size_t(iSlot) * 4, u32(bytes.size())); };
    // This is the order of the slots, not of the sections: the curves have slot 8 but are written
    // third. The eleven names match the eleven slots reserved above.
    enum { CAT, VAR, BLOB1, CAT_INDEX, BLOB2, VAR_INDEX, CAT_NAMES, VAR_NAMES, CURVES, PRESETS, PARAMS };

    mark(CAT);
    for (const AudioCategoryRecord& rec : m_categories) {
        out.U8(rec.uInstanceLimit);
        out.U16(0);  // fade in
        out.U16(0);  // fade out
        out.U8(0);   // limit behaviour
        out.U16(rec.uParent);
        out.U8(GainToVolumeByte(rec.fVolume));
        out.U8(1);   // visible
    }
    mark(VAR);
    for (const Var& var : m_variables) {
        out.U8(var.rec.uAccess);
        out.Raw(&var.rec.fInitial, 4);
        out.Raw(&var.rec.fMin, 4);
        out.Raw(&var.rec.fMax, 4);
    }
    mark(CURVES);
    for (size_t i = 0; i < m_variables.size(); ++i) {
        if (!m_variables[i].bVolumeCurve) continue;
        out.U16(u16(i));
        out.U8(u8(std::size(kVolumeCurveX)));
        out.U16(CURVE_VOLUME);
        for (f32 fX : kVolumeCurveX) {
            const f32 fY = CurveY(fX);
            out.Raw(&fX, 4);
            out.Raw(&fY, 4);
            out.U8(0);  // linear
        }
    }
    // Nothing is written for the presets, parameters and first blob, so their slots hold the
    // position where the next section starts.
    mark(PRESETS);
    mark(PARAMS);
    mark(BLOB1);
    mark(CAT_INDEX);
    // An index entry points at a name that is written later, so the place of each entry is
    // remembered and patched once its name's position is known.
    std::vector<size_t> nameSlots;
    for (size_t i = 0; i < m_categories.size(); ++i) {
        nameSlots.push_back(bytes.size());
        out.U32(0);
        out.U16(0xFFFF);
    }
    mark(CAT_NAMES);
    for (size_t i = 0; i < m_categories.size(); ++i) {
        Patch32(bytes, nameSlots[i], u32(bytes.size()));
        out.CString(m_categories[i].name);
    }
    mark(BLOB2);
    mark(VAR_INDEX);
    // Emptied so that slot i now belongs to variable i instead of category i.
    nameSlots.clear();
    for (size_t i = 0; i < m_variables.size(); ++i) {
        nameSlots.push_back(bytes.size());
        out.U32(0);
        out.U16(0xFFFF);
    }
    mark(VAR_NAMES);
    for (size_t i = 0; i < m_variables.size(); ++i) {
        Patch32(bytes, nameSlots[i], u32(bytes.size()));
        out.CString(m_variables[i].rec.name);
    }
    return bytes;
}

// Puts 16 bytes in front of the image. Offsets inside the image, curve codes included, count from
// the image's start and not from the file's.
std::vector<u8> CSoundSettingsWriter::BuildAcf() const
{
    const std::vector<u8> image = BuildImage();
    CTableBytes out;
    out.U32(ACF_FILE_MAGIC);
    out.U32(u32(m_categories.size()));
    out.U32(u32(image.size()));
    out.U32(0);
    out.Raw(image.data(), image.size());
    return out.Bytes();
}

// The order of these calls is a contract: cue descriptions pick categories by number, and sound
// banks hold curve offsets that depend on how many categories and variables there are.
CSoundSettingsWriter CSoundSettingsWriter::Standard()
{
    CSoundSettingsWriter w;
    const u16 uGlobal = w.Category("Global");
    w.Category("Default", uGlobal);
    w.Category("System", uGlobal);
    w.Category("Music", uGlobal);
    const u16 uVoice = w.Category("Voice", uGlobal);
    // Five categories come before the loop, so the number in each name equals its index, from
    // Voice05 at 5 to Voice18 at 18. Effect then becomes 19.
    for (int i = 5; i <= 18; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Voice%02d", i);
        w.Category(szName, uVoice);
    }
    w.Category("Effect", uGlobal);
    // The one variable with a volume curve, so CurveCodes gives a single offset for these
    // settings.
    w.Variable("Volume", SOUND_VARIABLE_CUE, 100.0f, 0.0f, 100.0f, SOUND_VARIABLE_VOLUME);
    w.Variable("Distance", SOUND_VARIABLE_CUE, 0.0f, 0.0f, 1000000.0f);
    w.Variable("DopplerPitchScalar", SOUND_VARIABLE_CUE, 1.0f, 0.0f, 4.0f);
    w.Variable("OrientationAngle", SOUND_VARIABLE_CUE, 0.0f, 0.0f, 180.0f);
    w.Variable("SpeedOfSound", SOUND_VARIABLE_GLOBAL, 343.5f, 0.0f, 1000000.0f);
    return w;
}

namespace {

std::vector<f32> Sine(u32 uRate, u32 uFrames, f32 fHz, f32 fAmplitude)
{
    std::vector<f32> out(uFrames);
    for (u32 f = 0; f < uFrames; ++f) out[f] = fAmplitude * std::sin(2.0f * kPi * fHz * f32(f) / f32(uRate));
    return out;
}

// Clamped before scaling so that loud input saturates instead of wrapping; 1.0 gives 32767 and
// -1.0 gives -32767.
s16 ToS16(f32 f) { return s16(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

// Takes a mono signal and repeats each sample for every channel, so the number of samples is also
// the number of frames.
u16 CWaveBankWriter::AddPcm(u8 uChannels, u8 uBits, u32 uSampleRate, const std::vector<f32>& samples)
{
    Entry e;
    const bool b16 = uBits != 8;
    e.uFormat = PackFormat(WAVE_FORMAT_PCM, uChannels, uSampleRate, u32(uChannels) * (b16 ? 2 : 1), b16);
    e.uFrames = u32(samples.size());
    for (f32 f : samples) {
        const s16 v = ToS16(f);
        for (u8 c = 0; c < uChannels; ++c) {
            if (b16) {
                e.data.push_back(u8(u16(v) & 0xFF));
                e.data.push_back(u8(u16(v) >> 8));
            } else {
                // 8-bit PCM is unsigned around 128: silence gives 128, 32767 gives 255 and -32767
                // gives 0.
                e.data.push_back(u8((v >> 8) + 128));
            }
        }
    }
    m_waves.push_back(std::move(e));
    return u16(m_waves.size() - 1);
}

u16 CWaveBankWriter::AddAdpcm(u8 uChannels, u32 uSampleRate, const std::vector<f32>& samples)
{
    Entry e;
    e.uFormat = PackFormat(WAVE_FORMAT_ADPCM, uChannels, uSampleRate, kAdpcmAlignField, true);
    const u32 uFrames = u32(samples.size());
    // Rounds up to whole blocks, with at least one even for empty input. One sample more than a
    // block holds therefore takes two blocks, and the stored duration counts the padding.
    const u32 uBlocks = std::max<u32>(1, (uFrames + kAdpcmBlockFrames - 1) / kAdpcmBlockFrames);
    e.uFrames = uBlocks * kAdpcmBlockFrames;
    // Frames past the end of the input read as silence and fill up the last block.
    auto wanted = [&](u32 uFrame) { return uFrame < uFrames ? s32(ToS16(samples[uFrame])) : 0; };
    for (u32 b = 0; b < uBlocks; ++b) {
        const u32 uFirst = b * kAdpcmBlockFrames;
        // Each block starts with fresh state and carries it in its head, so it can be decoded
        // without the blocks before it.
        std::vector<AdpcmChannel> ch(uChannels);
        // Block head: predictors, deltas, then the second and the first sample.
        for (u8 c = 0; c < uChannels; ++c) e.data.push_back(0);
        for (u8 c = 0; c < uChannels; ++c) {
            e.data.push_back(u8(ch[c].iDelta & 0xFF));
            e.data.push_back(u8(ch[c].iDelta >> 8));
        }
        // The first two frames are stored as plain samples, which is why the nibbles start at
        // frame 2.
        const s32 iFirst = wanted(uFirst);
        const s32 iSecond = wanted(uFirst + 1);
        for (u8 c = 0; c < uChannels; ++c) {
            e.data.push_back(u8(u16(s16(iSecond)) & 0xFF));
            e.data.push_back(u8(u16(s16(iSecond)) >> 8));
        }
        for (u8 c = 0; c < uChannels; ++c) {
            e.data.push_back(u8(u16(s16(iFirst)) & 0xFF));
            e.data.push_back(u8(u16(s16(iFirst)) >> 8));
            // Encoding goes on from these two samples exactly as a decoder will after reading the
            // head.
            ch[c].iS1 = iSecond;
            ch[c].iS2 = iFirst;
        }
        // Nibbles, high first, channels interleaved.
        std::vector<u8> nibbles;
        for (u32 f = 2; f < kAdpcmBlockFrames; ++f) {
            for (u8 c = 0; c < uChannels; ++c) nibbles.push_back(ch[c].Encode(wanted(uFirst + f)));
        }
        // Nibbles go out in pairs and an unpaired last one would be dropped, so a mono block needs
        // an even kAdpcmBlockFrames.
        for (size_t i = 0; i + 1 < nibbles.size(); i += 2) e.data.push_back(u8((nibbles[i] << 4) | nibbles[i + 1]));
    }
    m_waves.push_back(std::move(e));
    return u16(m_waves.size() - 1);
}

u16 CWaveBankWriter::Tone(u8 uChannels, u8 uBits, u32 uSampleRate, u32 uFrames, f32 fHz, f32 fAmplitude)
{
    return AddPcm(uChannels, uBits, uSampleRate, Sine(uSampleRate, uFrames, fHz, fAmplitude));
}

u16 CWaveBankWriter::AdpcmTone(u8 uChannels, u32 uSampleRate, u32 uFrames, f32 fHz, f32 fAmplitude)
{
    return AddAdpcm(uChannels, uSampleRate, Sine(uSampleRate, uFrames, fHz, fAmplitude));
}

u16 CWaveBankWriter::Chime(u8 uBits, u32 uSampleRate, u32 uFrames, f32 fHz)
{
    std::vector<f32> s = Sine(uSampleRate, uFrames, fHz, 0.4f);
    for (u32 f = 0; f < uFrames; ++f) {
        const f32 t = f32(f) / f32(std::max<u32>(uFrames, 1));
        // The rise takes 40 frames at any rate: frame 20 is at half. The fall is squared, so
        // halfway through the chime a quarter of the level is left.
        s[f] *= std::min(1.0f, f32(f) / 40.0f) * (1.0f - t) * (1.0f - t);  // a quick rise, a fall to silence
    }
    return AddPcm(1, uBits, uSampleRate, s);
}

u16 CWaveBankWriter::Voice(u32 uSampleRate, u32 uFrames, f32 fPitchHz, bool bAdpcm)
{
    // Formants of an open vowel; each harmonic of the buzz is weighted by its
    // nearness to them.
    constexpr f32 kFormants[2] = {750.0f, 1250.0f};
    std::vector<f32> s(uFrames, 0.0f);
    f32 fPhase = 0.0f;
    for (u32 f = 0; f < uFrames; ++f) {
        const f32 t = f32(f) / f32(std::max<u32>(uFrames, 1));
        const f32 fPitch = fPitchHz * (1.0f + 0.15f * t);  // a rising line
        // The pitch changes with every frame, so the phase is summed step by step; multiplying the
        // frame number by the current pitch would bend the sweep.
        fPhase += 2.0f * kPi * fPitch / f32(uSampleRate);
        f32 v = 0.0f;
        // Harmonics stop below half the sample rate, since higher ones would fold back as false
        // tones. At 1000 Hz and a rate of 22050 that leaves 11; low pitches reach the limit of 24.
        for (int h = 1; h * fPitch < f32(uSampleRate) / 2.0f && h <= 24; ++h) {
            f32 fWeight = 0.0f;
            for (f32 fFormant : kFormants) {
                // A harmonic right on a formant gets a weight of 1 from it, one 200 Hz away about
                // 0.37.
                const f32 d = (f32(h) * fPitch - fFormant) / 200.0f;
                fWeight += std::exp(-d * d);
            }
            // The small constant keeps harmonics far from both formants from vanishing.
            v += (fWeight + 0.05f) * std::sin(f32(h) * fPhase) / f32(h);
        }
        s[f] = 0.25f * v * std::sin(kPi * t);  // rise and fall
    }
    return bAdpcm ? AddAdpcm(1, uSampleRate, s) : AddPcm(1, 16, uSampleRate, s);
}

std::vector<u8> CWaveBankWriter::Build() const
{
    // Applies to the start of the wave data and to each wave within it.
    const u32 uAlign = m_bStreaming ? 2048 : 4;
    const u32 uBankData = AUDIO_WAVE_BANK_HEADER;
    const u32 uEntries = uBankData + AUDIO_WAVE_BANK_DATA;
    const u32 uEntryBytes = u32(m_waves.size()) * AUDIO_WAVE_ENTRY_BYTES;
    const u32 uTableEnd = uEntries + uEntryBytes;
    // Rounds up to the next multiple: a table ending at 150 with an alignment of 4 puts the data
    // at 152.
    const u32 uData = (uTableEnd + uAlign - 1) / uAlign * uAlign;

    std::vector<u32> offsets;
    u32 uDataLength = 0;
    for (const Entry& e : m_waves) {
        // Offsets count from the start of the wave data. Waves of 5 and 10 bytes with an alignment
        // of 4 start at 0 and 8, and the length is 18: gaps count, but nothing is added after the
        // last wave.
        uDataLength = (uDataLength + uAlign - 1) / uAlign * uAlign;
        offsets.push_back(uDataLength);
        uDataLength += u32(e.data.size());
    }

    CTableBytes out;
    out.U32(AUDIO_WAVE_BANK_MAGIC);
    out.U32(AUDIO_CONTENT_VERSION);
    out.U32(AUDIO_WAVE_BANK_HEADER_VERSION);
    // Offset and length of the five segments; the third and fourth are empty and point at the end
    // of the entry table.
    const u32 segments[5][2] = {{uBankData, AUDIO_WAVE_BANK_DATA}, {uEntries, uEntryBytes}, {uTableEnd, 0},
                                {uTableEnd, 0}, {uData, uDataLength}};
    for (const auto& seg : segments) {
        out.U32(seg[0]);
        out.U32(seg[1]);
    }
    out.U32(m_bStreaming ? WAVE_BANK_STREAMING : 0);
    out.U32(u32(m_waves.size()));
    // Cut one byte short of the field, which leaves room for a closing zero.
    out.Field(m_name.substr(0, AUDIO_BANK_NAME_BYTES - 1), AUDIO_BANK_NAME_BYTES);
    out.U32(AUDIO_WAVE_ENTRY_BYTES);
    out.U32(AUDIO_BANK_NAME_BYTES);
    out.U32(uAlign);
    out.U32(0);  // compact format
    out.U32(0);  // time
    out.U32(0);
    for (size_t i = 0; i < m_waves.size(); ++i) {
        const Entry& e = m_waves[i];
        // The duration sits above four flag bits, so a wave must stay under 2^28 frames.
        out.U32(e.uFrames << 4);  // flags 0, duration
        out.U32(e.uFormat);
        out.U32(offsets[i]);
        out.U32(u32(e.data.size()));
        out.U32(0);  // loop region
        out.U32(0);
    }
    std::vector<u8>& bytes = out.Bytes();
    bytes.resize(uData, 0);
    for (size_t i = 0; i < m_waves.size(); ++i) {
        // Fills the gap before each wave with zeros. It can only grow the buffer, because each
        // offset lies at or after the end of the previous wave.
        bytes.resize(uData + offsets[i], 0);
        bytes.insert(bytes.end(), m_waves[i].data.begin(), m_waves[i].data.end());
    }
    return bytes;
}

CSoundBankWriter::CSoundBankWriter(std::string name) : m_name(std::move(name))
{
    // The curve offsets are taken from the standard settings, so the bank fits an image with that
    // same layout.
    m_curveCodes = CSoundSettingsWriter::Standard().CurveCodes();
}

u8 CSoundBankWriter::WaveBank(const std::string& name)
{
    m_waveBanks.push_back(name);
    // The index is a byte, and so is the count that Build writes, which limits a bank to 255 wave
    // banks.
    return u8(m_waveBanks.size() - 1);
}

u16 CSoundBankWriter::Cue(const std::string& name, u8 uWaveBank, u16 uWave, u16 uCategory, u8 uLoopCount, f32 fVolume)
{
    m_cues.push_back(CueDef{name, {Sound{uWaveBank, uWave, uCategory, uLoopCount, fVolume}}});
    return u16(m_cues.size() - 1);
}

u16 CSoundBankWriter::Variations(const std::string& name, const std::vector<std::pair<u8, u16>>& waves,
                                 u16 uCategory, u8 uLoopCount, f32 fVolume)
{
    CueDef cue{name, {}};
    // The variations differ only in their wave; category, loop count and volume are shared.
    for (const auto& [uBank, uWave] : waves) cue.sounds.push_back(Sound{uBank, uWave, uCategory, uLoopCount, fVolume});
    m_cues.push_back(std::move(cue));
    return u16(m_cues.size() - 1);
}

std::vector<u8> CSoundBankWriter::Build() const
{
    CTableBytes out;
    ImageHead(out, AUDIO_SOUND_BANK_MAGIC, AUDIO_SOUND_BANK_TOOL, 1);
    out.U16(0);                          // simple cues: every cue is written as a complex entry
    out.U16(u16(m_cues.size()));
    out.U16(0);
    out.U16(0);                          // hash entries
    out.U8(u8(m_waveBanks.size()));
    // The header needs the totals before the body exists, so sounds and name bytes are counted
    // ahead. Each name counts one byte more for its terminator.
    size_t uSounds = 0;
    for (const CueDef& cue : m_cues) uSounds += cue.sounds.size();
    out.U16(u16(uSounds));
    size_t uNameBytes = 0;
    for (const CueDef& cue : m_cues) uNameBytes += cue.name.size() + 1;
    out.U16(u16(uNameBytes));
    out.U16(0);
    const size_t uOffsets = out.Size();
    // Slots never marked keep this value, which stands for an absent section. Five always do, and
    // VARIATIONS does too when each cue has exactly one sound.
    for (int i = 0; i < 10; ++i) out.U32(0xFFFFFFFFu);
    std::vector<u8>& bytes = out.Bytes();
    enum { SIMPLE, COMPLEX, NAMES, UNKNOWN, VARIATIONS, TRANSITIONS, WAVE_BANKS, HASH, NAME_INDEX, SOUNDS };
    auto mark = [&](int iSlot) { Patch32(bytes, uOffsets + size_t(iSlot) * 4, u32(bytes.size())); };

    out.Field(m_name.substr(0, AUDIO_BANK_NAME_BYTES - 1), AUDIO_BANK_NAME_BYTES);
    mark(WAVE_BANKS);
    for (const std::string& name : m_waveBanks) out.Field(name.substr(0, AUDIO_BANK_NAME_BYTES - 1), AUDIO_BANK_NAME_BYTES);

    // Sounds: one track each, whose one event plays the wave.
    mark(SOUNDS);
    // Offsets of the sounds, listed by cue. The cue entries and variation tables point at them, so
    // the sounds must be written first.
    std::vector<std::vector<u32>> soundCodes;
    for (const CueDef& cue : m_cues) {
        std::vector<u32> codes;
        for (const Sound& s : cue.sounds) {
            codes.push_back(u32(bytes.size()));
            const bool bCurves = !m_curveCodes.empty();
            out.U8(u8(0x01 | (bCurves ? 0x02 : 0)));  // tracks, sound curves
            out.U16(s.uCategory);
            out.U8(GainToVolumeByte(s.fVolume));
            out.S16(0);  // pitch
            out.U8(0);   // priority
            // The sound's length is known only once its event is written, so the place is kept for
            // the patch at the end of the loop.
            const size_t uLengthAt = bytes.size();
            out.U16(0);
            out.U8(1);   // tracks
            if (bCurves) {
                // This length counts its own two bytes: one curve gives 2 + 1 + 4 = 7.
                out.U16(u16(2 + 1 + 4 * m_curveCodes.size()));
                out.U8(u8(m_curveCodes.size()));
                for (u32 uCode : m_curveCodes) out.U32(uCode);
            }
            out.U8(kUnityVolumeByte);  // track volume
            const size_t uEventsAt = bytes.size();
            out.U32(0);
            out.U8(0);    // no filter
            out.U8(0);
            out.U16(0);
            // The events follow directly after the filter fields; the track refers to them by
            // offset from the start of the image.
            Patch32(bytes, uEventsAt, u32(bytes.size()));
            out.U8(1);    // one event
            out.U32(kEventPlayWave);  // at time 0
            out.U16(0);   // random offset
            out.U8(0xFF);
            out.U8(0);    // flags
            out.U16(s.uWave);
            out.U8(s.uWaveBank);
            out.U8(s.uLoopCount);
            out.U16(0);   // position
            out.U16(0);   // angle
            // Counted from the sound's flag byte. A sound with one curve comes to 43 bytes.
            const u16 uLength = u16(bytes.size() - codes.back());
            std::memcpy(bytes.data() + uLengthAt, &uLength, 2);
        }
        soundCodes.push_back(std::move(codes));
    }

    // Complex cue entries: a sound, or a variation table.
    mark(COMPLEX);
    std::vector<size_t> variationSlots(m_cues.size(), 0);
    for (size_t i = 0; i < m_cues.size(); ++i) {
        const bool bOne = m_cues[i].sounds.size() == 1;
        // The flag tells whether the offset after it leads to a sound or to a variation table. A
        // table's position is not known yet, so 0 is written and patched below.
        out.U8(bOne ? 0x04 : 0x00);
        variationSlots[i] = bytes.size();
        out.U32(bOne ? soundCodes[i][0] : 0);
        out.U32(0xFFFFFFFFu);  // no transitions
        out.U8(0xFF);          // instance limit
        out.U16(0);
        out.U16(0);
        out.U8(0);
    }
    bool bMarked = false;
    for (size_t i = 0; i < m_cues.size(); ++i) {
        if (m_cues[i].sounds.size() == 1) continue;
        // The slot takes the start of the first table only; each cue entry holds the offset of its
        // own table.
        if (!bMarked) mark(VARIATIONS);
        bMarked = true;
        Patch32(bytes, variationSlots[i], u32(bytes.size()));
        out.U16(u16(m_cues[i].sounds.size()));
        out.U16(1 << 3);  // sounds with byte weights
        out.U16(0);
        out.S16(-1);      // no interactive variable
        for (u32 uCode : soundCodes[i]) {
            // Every sound gets the same pair of weight bytes, so no variation is favoured.
            out.U32(uCode);
            out.U8(0);
            out.U8(255);
        }
    }
    // Names follow cue order. With no hash or name index written, a name's place in this list is
    // what ties it to its cue.
    mark(NAMES);
    for (const CueDef& cue : m_cues) out.CString(cue.name);
    return bytes;
}

// The 16 bytes at the front hold offset and size of each bank and are filled in last. The wave
// bank starts on a multiple of 16, while the stored sizes leave out the padding: a sound bank of
// 100 bytes ends at 116, so the wave bank starts at 128.
std::vector<u8> BuildAcb(const std::vector<u8>& soundBank, const std::vector<u8>& waveBank)
{
    std::vector<u8> bytes(16, 0);
    const u32 uSbOffset = 16;
    AppendBytes(&bytes, soundBank);
    PadTo(bytes, 16);
    // An empty wave bank is written as offset 0 and size 0, the case of a streaming bank whose
    // waves are in their own file.
    const u32 uWbOffset = waveBank.empty() ? 0 : u32(bytes.size());
    AppendBytes(&bytes, waveBank);
    const u32 auHeader[4] = {uSbOffset, u32(soundBank.size()), uWbOffset, u32(waveBank.size())};
    std::memcpy(bytes.data(), auHeader, sizeof(auHeader));
    return bytes;
}
