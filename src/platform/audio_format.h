// The images the audio engine reads: global settings, sound banks and wave
// banks. Our own formats; all little-endian, names zero-terminated inside
// their 32-byte fields.
//
// Every image starts with AudioImageHeader: a magic, the version it was
// written with, the oldest reader version that can read it, and the image
// size (header included). A reader refuses another magic, a minimum reader
// version above its own, a size below the fixed part or above the bytes it
// was given. Bytes after the declared size are ignored. Version 1 is the
// only version so far.
//
// Global settings ("OAGS"):
//   +0   AudioImageHeader
//   +16  u16 category count, u16 variable count, u32 reserved
//   +24  AudioCategoryRecord[category count], then AudioVariableRecord[variable count]
// Sound bank ("OASB"):
//   +0   AudioImageHeader
//   +16  name[32]
//   +48  u16 cue count (at most 0xFFFE), u16 wave-bank reference count, u32 reserved
//   +56  name[32] per referenced wave bank, then AudioCueRecord[cue count]
// Wave bank ("OAWB"):
//   +0   AudioImageHeader
//   +16  name[32]
//   +48  u16 wave count, u8 flags (bit 0: streaming), u8 reserved
//   +52  u32 data offset: where the wave data starts (a multiple of 2048 in a
//        streaming image), then AudioWaveRecord[wave count] at +56
//
// Error contract: each Parse function answers AUDIO_OK and fills its view, or
// AUDIO_INVALID_DATA and leaves the view empty. A view reads its records from
// the image, which must stay in place while the view is used.
#pragma once

#include "platform/audio.h"
#include "base/byte_view.h"

namespace plat {

constexpr u32 AUDIO_SETTINGS_MAGIC = 0x5347414Fu;    // "OAGS"
constexpr u32 AUDIO_SOUND_BANK_MAGIC = 0x4253414Fu;  // "OASB"
constexpr u32 AUDIO_WAVE_BANK_MAGIC = 0x4257414Fu;   // "OAWB"
constexpr u16 AUDIO_FORMAT_VERSION = 1;

constexpr u8 AUDIO_NO_PARENT = 0xFF;
constexpr u8 AUDIO_LOOP_FOREVER = 255;
constexpr u8 WAVE_BANK_STREAMING = 0x01;

struct AudioImageHeader {
    u32 uMagic;      // +0
    u16 uVersion;    // +4
    u16 uMinReader;  // +6
    u32 uSize;       // +8 bytes of the image, header included
    u32 uReserved;   // +12
};
static_assert(sizeof(AudioImageHeader) == 16);

struct AudioCategoryRecord {
    char szName[AUDIO_NAME_BYTES];  // +0
    u8 uParent;                     // +32 AUDIO_NO_PARENT or an index below this one
    u8 auReserved[3];               // +33
    f32 fVolume;                    // +36 authored volume factor, finite, >= 0
};
static_assert(sizeof(AudioCategoryRecord) == 40);

enum AudioVariableScope : u8 {
    VARIABLE_GLOBAL = 0,
    VARIABLE_CUE = 1,  // each cue instance has its own value
};
enum AudioVariableRole : u8 {
    VARIABLE_ROLE_NONE = 0,
    VARIABLE_ROLE_VOLUME = 1,  // a cue's gain is multiplied by value / 100
};

struct AudioVariableRecord {
    char szName[AUDIO_NAME_BYTES];  // +0
    u8 uScope;                      // +32 AudioVariableScope
    u8 uRole;                       // +33 AudioVariableRole
    u8 auReserved[2];               // +34
    f32 fInitial;                   // +36 clamped into [fMin, fMax]
    f32 fMin;                       // +40
    f32 fMax;                       // +44 fMin <= fMax, both finite
};
static_assert(sizeof(AudioVariableRecord) == 48);

struct AudioCueRecord {
    char szName[AUDIO_NAME_BYTES];  // +0
    u16 uCategory;                  // +32 below the engine's category count
    u16 uWaveIndex;                 // +34 wave of the referenced bank
    u8 uWaveBank;                   // +36 index into the bank's wave-bank references
    u8 uLoopCount;                  // +37 extra plays; AUDIO_LOOP_FOREVER loops for ever
    u16 uReserved;                  // +38
    f32 fVolume;                    // +40 authored volume factor, finite, >= 0
    u32 uReserved2;                 // +44
};
static_assert(sizeof(AudioCueRecord) == 48);

struct AudioWaveRecord {
    u8 uChannels;       // +0 1..AUDIO_MAX_CHANNELS
    u8 uBitsPerSample;  // +1 8, 16, 24 or 32
    u16 uReserved;      // +2
    u32 uSampleRate;    // +4 1..192000
    u32 uDataOffset;    // +8 from the bank's data offset
    u32 uDataSize;      // +12 whole frames
};
static_assert(sizeof(AudioWaveRecord) == 16);

constexpr u32 AUDIO_SETTINGS_FIXED = 24;
constexpr u32 AUDIO_SOUND_BANK_FIXED = 56;
constexpr u32 AUDIO_WAVE_BANK_FIXED = 56;
constexpr u32 AUDIO_MAX_SAMPLE_RATE = 192000;

struct AudioSettingsView {
    ByteView image;
    u16 uCategoryCount = 0;
    u16 uVariableCount = 0;
    AudioCategoryRecord Category(u16 uIndex) const;
    AudioVariableRecord Variable(u16 uIndex) const;
};

struct AudioSoundBankView {
    ByteView image;
    u16 uCueCount = 0;
    u16 uWaveBankCount = 0;
    const char* Name() const;
    const char* WaveBankName(u16 uIndex) const;
    AudioCueRecord Cue(u16 uIndex) const;
};

struct AudioWaveBankView {
    ByteView image;  // the header and wave table (all of it for an in-memory bank)
    u16 uWaveCount = 0;
    u8 uFlags = 0;
    u32 uDataOffset = 0;
    u32 uImageSize = 0;  // declared size of the whole image
    const char* Name() const;
    AudioWaveRecord Wave(u16 uIndex) const;
    // Bytes from the start of the image to the end of the wave table.
    u32 TableEnd() const { return AUDIO_WAVE_BANK_FIXED + u32(uWaveCount) * sizeof(AudioWaveRecord); }
};

// Checks the header at the start of an image: the magic, a reader version
// this reader meets, a declared size of at least uFixed and at most
// uAvailable bytes (stored in *puSize).
AudioResult CheckAudioImageHeader(const ByteView& head, u32 uMagic, u32 uFixed, u64 uAvailable, u32* puSize);

AudioResult ParseAudioSettings(const ByteView& image, AudioSettingsView* pView);
AudioResult ParseSoundBank(const ByteView& image, AudioSoundBankView* pView);
// Checks a wave-bank image. With bWhole the image holds every byte (an
// in-memory bank: every wave's data is checked to lie inside); otherwise it
// holds the header and wave table of a streaming image whose whole size is
// uFileBytes, against which the data is checked.
AudioResult ParseWaveBank(const ByteView& image, bool bWhole, u64 uFileBytes, AudioWaveBankView* pView);

// Frames of a wave (its data size over channels x bytes per sample).
u64 WaveFrameCount(const AudioWaveRecord& wave);

}  // namespace plat
