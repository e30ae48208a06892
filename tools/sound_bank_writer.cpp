#include "tools/sound_bank_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "tools/table_bytes.h"

using namespace plat;

namespace {

void CopyName(char (&dst)[AUDIO_NAME_BYTES], const std::string& name)
{
    std::memset(dst, 0, AUDIO_NAME_BYTES);
    std::memcpy(dst, name.data(), std::min<size_t>(name.size(), AUDIO_NAME_BYTES - 1));
}

void Header(CTableBytes& out, u32 uMagic)
{
    out.U32(uMagic);
    out.U16(AUDIO_FORMAT_VERSION);
    out.U16(AUDIO_FORMAT_VERSION);
    out.U32(0);  // size, patched by Finish
    out.U32(0);
}

std::vector<u8> Finish(CTableBytes& out)
{
    std::vector<u8> bytes = out.Bytes();
    const u32 uSize = u32(bytes.size());
    std::memcpy(bytes.data() + offsetof(AudioImageHeader, uSize), &uSize, 4);
    return bytes;
}

void PadTo(std::vector<u8>& bytes, size_t uAlign)
{
    while (bytes.size() % uAlign != 0) bytes.push_back(0);
}

}  // namespace

u8 CSoundSettingsWriter::Category(const std::string& name, u8 uParent, f32 fVolume)
{
    AudioCategoryRecord rec = {};
    CopyName(rec.szName, name);
    rec.uParent = uParent;
    rec.fVolume = fVolume;
    m_categories.push_back(rec);
    return u8(m_categories.size() - 1);
}

void CSoundSettingsWriter::Variable(const std::string& name, AudioVariableScope eScope, f32 fInitial, f32 fMin,
                                    f32 fMax, AudioVariableRole eRole)
{
    AudioVariableRecord rec = {};
    CopyName(rec.szName, name);
    rec.uScope = eScope;
    rec.uRole = eRole;
    rec.fInitial = fInitial;
    rec.fMin = fMin;
    rec.fMax = fMax;
    m_variables.push_back(rec);
}

std::vector<u8> CSoundSettingsWriter::BuildImage() const
{
    CTableBytes out;
    Header(out, AUDIO_SETTINGS_MAGIC);
    out.U16(u16(m_categories.size()));
    out.U16(u16(m_variables.size()));
    out.U32(0);
    for (const AudioCategoryRecord& rec : m_categories) out.Raw(&rec, sizeof(rec));
    for (const AudioVariableRecord& rec : m_variables) out.Raw(&rec, sizeof(rec));
    return Finish(out);
}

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

CSoundSettingsWriter CSoundSettingsWriter::Standard()
{
    CSoundSettingsWriter w;
    const u8 uGlobal = w.Category("Global");
    w.Category("Default", uGlobal);
    w.Category("System", uGlobal);
    w.Category("Music", uGlobal);
    const u8 uVoice = w.Category("Voice", uGlobal);
    for (int i = 5; i <= 18; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Voice%02d", i);
        w.Category(szName, uVoice);
    }
    w.Category("Effect", uGlobal);
    w.Variable("Volume", VARIABLE_CUE, 100.0f, 0.0f, 100.0f, VARIABLE_ROLE_VOLUME);
    w.Variable("Distance", VARIABLE_CUE, 0.0f, 0.0f, 1000000.0f);
    w.Variable("DopplerPitchScalar", VARIABLE_CUE, 1.0f, 0.0f, 4.0f);
    w.Variable("OrientationAngle", VARIABLE_CUE, 0.0f, 0.0f, 180.0f);
    w.Variable("SpeedOfSound", VARIABLE_GLOBAL, 343.5f, 0.0f, 1000000.0f);
    return w;
}

u16 CWaveBankWriter::Wave(u8 uChannels, u8 uBits, u32 uSampleRate, u32 uFrames)
{
    AudioWaveRecord rec = {};
    rec.uChannels = uChannels;
    rec.uBitsPerSample = uBits;
    rec.uSampleRate = uSampleRate;
    rec.uDataSize = uFrames * uChannels * (uBits / 8u);
    m_waves.push_back(rec);
    return u16(m_waves.size() - 1);
}

std::vector<u8> CWaveBankWriter::Build() const
{
    CTableBytes out;
    Header(out, AUDIO_WAVE_BANK_MAGIC);
    out.Field(m_name, AUDIO_NAME_BYTES);
    out.U16(u16(m_waves.size()));
    out.U8(m_bStreaming ? WAVE_BANK_STREAMING : 0);
    out.U8(0);
    const size_t uTableEnd = AUDIO_WAVE_BANK_FIXED + m_waves.size() * sizeof(AudioWaveRecord);
    const size_t uAlign = m_bStreaming ? AUDIO_STREAM_SECTOR : 16;
    const u32 uDataOffset = u32((uTableEnd + uAlign - 1) / uAlign * uAlign);
    out.U32(uDataOffset);
    u32 uAt = 0;
    for (AudioWaveRecord rec : m_waves) {
        rec.uDataOffset = uAt;
        uAt += rec.uDataSize;
        out.Raw(&rec, sizeof(rec));
    }
    std::vector<u8>& bytes = out.Bytes();
    bytes.resize(uDataOffset, 0);
    for (u32 i = 0; i < uAt; ++i) bytes.push_back(u8(i * 7 + 1));
    return Finish(out);
}

u8 CSoundBankWriter::WaveBank(const std::string& name)
{
    m_waveBanks.push_back(name);
    return u8(m_waveBanks.size() - 1);
}

u16 CSoundBankWriter::Cue(const std::string& name, u8 uWaveBank, u16 uWave, u16 uCategory, u8 uLoopCount, f32 fVolume)
{
    AudioCueRecord rec = {};
    CopyName(rec.szName, name);
    rec.uCategory = uCategory;
    rec.uWaveIndex = uWave;
    rec.uWaveBank = uWaveBank;
    rec.uLoopCount = uLoopCount;
    rec.fVolume = fVolume;
    m_cues.push_back(rec);
    return u16(m_cues.size() - 1);
}

std::vector<u8> CSoundBankWriter::Build() const
{
    CTableBytes out;
    Header(out, AUDIO_SOUND_BANK_MAGIC);
    out.Field(m_name, AUDIO_NAME_BYTES);
    out.U16(u16(m_cues.size()));
    out.U16(u16(m_waveBanks.size()));
    out.U32(0);
    for (const std::string& name : m_waveBanks) out.Field(name, AUDIO_NAME_BYTES);
    for (const AudioCueRecord& rec : m_cues) out.Raw(&rec, sizeof(rec));
    return Finish(out);
}

std::vector<u8> BuildAcb(const std::vector<u8>& soundBank, const std::vector<u8>& waveBank)
{
    std::vector<u8> bytes(16, 0);
    const u32 uSbOffset = 16;
    bytes.insert(bytes.end(), soundBank.begin(), soundBank.end());
    PadTo(bytes, 16);
    const u32 uWbOffset = waveBank.empty() ? 0 : u32(bytes.size());
    bytes.insert(bytes.end(), waveBank.begin(), waveBank.end());
    const u32 auHeader[4] = {uSbOffset, u32(soundBank.size()), uWbOffset, u32(waveBank.size())};
    std::memcpy(bytes.data(), auHeader, sizeof(auHeader));
    return bytes;
}
