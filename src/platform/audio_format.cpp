// Readers of the audio images: every count, offset and size is checked
// against the bytes given before a view is handed out.
#include "platform/audio_format.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace plat {

namespace {

bool NameFits(const ByteView& image, size_t uOffset)
{
    const u8* p = image.Ptr(uOffset, AUDIO_NAME_BYTES);
    return p != nullptr && std::memchr(p, 0, AUDIO_NAME_BYTES) != nullptr;
}

bool IsVolume(f32 f) { return std::isfinite(f) && f >= 0.0f; }

constexpr size_t kCountsOffset = sizeof(AudioImageHeader);
constexpr size_t kBankCountsOffset = sizeof(AudioImageHeader) + AUDIO_NAME_BYTES;

}  // namespace

AudioResult CheckAudioImageHeader(const ByteView& head, u32 uMagic, u32 uFixed, u64 uAvailable, u32* puSize)
{
    AudioImageHeader header;
    if (!head.Read(0, &header)) return AUDIO_INVALID_DATA;
    if (header.uMagic != uMagic || header.uMinReader > AUDIO_FORMAT_VERSION) return AUDIO_INVALID_DATA;
    if (header.uSize < uFixed || header.uSize > uAvailable) return AUDIO_INVALID_DATA;
    *puSize = header.uSize;
    return AUDIO_OK;
}

namespace {

// The declared bytes of an image held whole; empty when its header is not good.
ByteView WholeImage(const ByteView& whole, u32 uMagic, u32 uFixed)
{
    u32 uSize = 0;
    if (CheckAudioImageHeader(whole, uMagic, uFixed, whole.Size(), &uSize) != AUDIO_OK) return ByteView();
    return whole.Sub(0, uSize);
}

}  // namespace

AudioCategoryRecord AudioSettingsView::Category(u16 uIndex) const
{
    return image.Get<AudioCategoryRecord>(AUDIO_SETTINGS_FIXED + size_t(uIndex) * sizeof(AudioCategoryRecord));
}

AudioVariableRecord AudioSettingsView::Variable(u16 uIndex) const
{
    const size_t uBase = AUDIO_SETTINGS_FIXED + size_t(uCategoryCount) * sizeof(AudioCategoryRecord);
    return image.Get<AudioVariableRecord>(uBase + size_t(uIndex) * sizeof(AudioVariableRecord));
}

AudioResult ParseAudioSettings(const ByteView& whole, AudioSettingsView* pView)
{
    *pView = AudioSettingsView();
    const ByteView image = WholeImage(whole, AUDIO_SETTINGS_MAGIC, AUDIO_SETTINGS_FIXED);
    if (image.Empty()) return AUDIO_INVALID_DATA;
    const u16 uCategories = image.Get<u16>(kCountsOffset);
    const u16 uVariables = image.Get<u16>(kCountsOffset + 2);
    const size_t uVarBase = AUDIO_SETTINGS_FIXED + size_t(uCategories) * sizeof(AudioCategoryRecord);
    if (!image.HasArray(AUDIO_SETTINGS_FIXED, uCategories, sizeof(AudioCategoryRecord)) ||
        !image.HasArray(uVarBase, uVariables, sizeof(AudioVariableRecord))) {
        return AUDIO_INVALID_DATA;
    }
    AudioSettingsView view;
    view.image = image;
    view.uCategoryCount = uCategories;
    view.uVariableCount = uVariables;
    for (u16 i = 0; i < uCategories; ++i) {
        const AudioCategoryRecord rec = view.Category(i);
        const bool bParentOk = rec.uParent == AUDIO_NO_PARENT || rec.uParent < i;
        if (!NameFits(image, AUDIO_SETTINGS_FIXED + size_t(i) * sizeof(AudioCategoryRecord)) || !bParentOk ||
            !IsVolume(rec.fVolume)) {
            return AUDIO_INVALID_DATA;
        }
    }
    for (u16 i = 0; i < uVariables; ++i) {
        const AudioVariableRecord rec = view.Variable(i);
        const bool bRangeOk = std::isfinite(rec.fMin) && std::isfinite(rec.fMax) && rec.fMin <= rec.fMax &&
                              std::isfinite(rec.fInitial);
        if (!NameFits(image, uVarBase + size_t(i) * sizeof(AudioVariableRecord)) || !bRangeOk ||
            rec.uScope > VARIABLE_CUE || rec.uRole > VARIABLE_ROLE_VOLUME) {
            return AUDIO_INVALID_DATA;
        }
    }
    *pView = view;
    return AUDIO_OK;
}

const char* AudioSoundBankView::Name() const { return image.CString(sizeof(AudioImageHeader)); }

const char* AudioSoundBankView::WaveBankName(u16 uIndex) const
{
    if (uIndex >= uWaveBankCount) return nullptr;
    return image.CString(AUDIO_SOUND_BANK_FIXED + size_t(uIndex) * AUDIO_NAME_BYTES);
}

AudioCueRecord AudioSoundBankView::Cue(u16 uIndex) const
{
    const size_t uBase = AUDIO_SOUND_BANK_FIXED + size_t(uWaveBankCount) * AUDIO_NAME_BYTES;
    return image.Get<AudioCueRecord>(uBase + size_t(uIndex) * sizeof(AudioCueRecord));
}

AudioResult ParseSoundBank(const ByteView& whole, AudioSoundBankView* pView)
{
    *pView = AudioSoundBankView();
    const ByteView image = WholeImage(whole, AUDIO_SOUND_BANK_MAGIC, AUDIO_SOUND_BANK_FIXED);
    if (image.Empty()) return AUDIO_INVALID_DATA;
    const u16 uCues = image.Get<u16>(kBankCountsOffset);
    const u16 uWaveBanks = image.Get<u16>(kBankCountsOffset + 2);
    const size_t uCueBase = AUDIO_SOUND_BANK_FIXED + size_t(uWaveBanks) * AUDIO_NAME_BYTES;
    if (uCues == AUDIO_INVALID_INDEX || !NameFits(image, sizeof(AudioImageHeader)) ||
        !image.HasArray(AUDIO_SOUND_BANK_FIXED, uWaveBanks, AUDIO_NAME_BYTES) ||
        !image.HasArray(uCueBase, uCues, sizeof(AudioCueRecord))) {
        return AUDIO_INVALID_DATA;
    }
    AudioSoundBankView view;
    view.image = image;
    view.uCueCount = uCues;
    view.uWaveBankCount = uWaveBanks;
    for (u16 i = 0; i < uWaveBanks; ++i) {
        if (!NameFits(image, AUDIO_SOUND_BANK_FIXED + size_t(i) * AUDIO_NAME_BYTES)) return AUDIO_INVALID_DATA;
    }
    for (u16 i = 0; i < uCues; ++i) {
        const AudioCueRecord rec = view.Cue(i);
        if (!NameFits(image, uCueBase + size_t(i) * sizeof(AudioCueRecord)) || rec.uWaveBank >= uWaveBanks ||
            !IsVolume(rec.fVolume)) {
            return AUDIO_INVALID_DATA;
        }
    }
    *pView = view;
    return AUDIO_OK;
}

const char* AudioWaveBankView::Name() const { return image.CString(sizeof(AudioImageHeader)); }

AudioWaveRecord AudioWaveBankView::Wave(u16 uIndex) const
{
    return image.Get<AudioWaveRecord>(AUDIO_WAVE_BANK_FIXED + size_t(uIndex) * sizeof(AudioWaveRecord));
}

u64 WaveFrameCount(const AudioWaveRecord& wave)
{
    const u32 uFrameBytes = u32(wave.uChannels) * (wave.uBitsPerSample / 8u);
    return uFrameBytes == 0 ? 0 : wave.uDataSize / uFrameBytes;
}

AudioResult ParseWaveBank(const ByteView& whole, bool bWhole, u64 uFileBytes, AudioWaveBankView* pView)
{
    *pView = AudioWaveBankView();
    // The whole image must be there: in the buffer, or in the file.
    u32 uSize = 0;
    if (CheckAudioImageHeader(whole, AUDIO_WAVE_BANK_MAGIC, AUDIO_WAVE_BANK_FIXED, bWhole ? whole.Size() : uFileBytes,
                              &uSize) != AUDIO_OK) {
        return AUDIO_INVALID_DATA;
    }
    AudioWaveBankView view;
    view.uImageSize = uSize;
    view.uWaveCount = whole.Get<u16>(kBankCountsOffset);
    view.uFlags = whole.Get<u8>(kBankCountsOffset + 2);
    view.uDataOffset = whole.Get<u32>(kBankCountsOffset + 4);
    const bool bStreaming = (view.uFlags & WAVE_BANK_STREAMING) != 0;
    if (u64(view.TableEnd()) > uSize || view.uDataOffset > uSize ||
        view.uDataOffset < view.TableEnd() || bStreaming == bWhole ||
        (bStreaming && view.uDataOffset % AUDIO_STREAM_SECTOR != 0)) {
        return AUDIO_INVALID_DATA;
    }
    view.image = whole.Sub(0, bWhole ? uSize : view.TableEnd());
    if (view.image.Empty() || !NameFits(view.image, sizeof(AudioImageHeader))) return AUDIO_INVALID_DATA;

    const u32 uDataBytes = uSize - view.uDataOffset;
    for (u16 i = 0; i < view.uWaveCount; ++i) {
        const AudioWaveRecord wave = view.Wave(i);
        const u32 uBits = wave.uBitsPerSample;
        const bool bFormatOk = wave.uChannels >= 1 && wave.uChannels <= AUDIO_MAX_CHANNELS &&
                               (uBits == 8 || uBits == 16 || uBits == 24 || uBits == 32) &&
                               wave.uSampleRate >= 1 && wave.uSampleRate <= AUDIO_MAX_SAMPLE_RATE;
        if (!bFormatOk || wave.uDataOffset > uDataBytes || wave.uDataSize > uDataBytes - wave.uDataOffset ||
            wave.uDataSize % (u32(wave.uChannels) * (uBits / 8)) != 0) {
            return AUDIO_INVALID_DATA;
        }
    }
    *pView = view;
    return AUDIO_OK;
}

}  // namespace plat
