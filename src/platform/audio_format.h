// The images the audio engine reads: the engine's global settings ("XGSF"),
// sound banks ("SDBK") and wave banks ("WBND", in memory or streaming). These
// are the engine library's own formats (little-endian content version 46, 45
// or 44); tools/sound_bank_writer.h writes them.
//
// The readers here walk every byte the engine library would walk, in its
// order, and check each count, offset and size against the bytes given
// before anything is handed out: an image they accept is one the library
// parses without reading past its end or following a dangling reference.
// The engine backends call them before giving an image to the library.
//
// Global settings:
//   +0  "XGSF", u16 content version, u16 tool version 42, u16 check value,
//       u64 time, u8 format 3 or 7
//   +19 u16 counts: categories, variables, blob 1, blob 2, curves (RPCs),
//       effect presets, effect parameters
//   +33 u32 offsets: categories, variables, blob 1, category name index,
//       blob 2, variable name index, category names, variable names,
//       curves, effect presets, effect parameters
//   +77 categories (10 bytes), variables (13 bytes), curves, [presets],
//       blob 1, category name index (6 bytes each), category names,
//       blob 2, variable name index, variable names; each section at its
//       offset, the last ending at the image's end.
// Sound bank:
//   +0  "SDBK", u16 content version, u16 tool version 43, u16, u64 time,
//       u8 platform (0, 1, 3), u16 simple-cue count, u16 complex-cue count,
//       u16, u16 hash count, u8 wave-bank count, u16 sound count, u16, u16,
//       s32 offsets (simple cues, complex cues, cue names, -, variations,
//       transitions, wave-bank names, cue hash, cue name index, sounds)
//   +74 name[64], wave-bank names[64] each, sounds (tracks and their events),
//       simple cues, complex cues, variation tables, transitions, cue hash,
//       cue name index, cue names.
// Wave bank:
//   +0  "WBND", u32 content version, u32 header version (44, 43, 42),
//       five segments {u32 offset, u32 length}: bank data, entry metadata,
//       seek tables, entry names, wave data
//   bank data: u32 flags (bit 0 streaming), u32 count, name[64], u32 entry
//       size (24), u32 name size, u32 alignment, u32 compact format, u64 time
//   entries: u32 flags and duration, u32 format, play region {offset from
//       the wave data, length}, loop region {start, count} in samples
//   format: tag (2 bits: 0 PCM, 2 ADPCM), channels (3), rate (18),
//       block align (8), 16-bit flag (1)
//
// Format limits of these readers: little-endian images only; no effect
// presets; wave banks without the compact entry layout; PCM and ADPCM
// waves (the other tags need decoders the engine library may lack).
//
// Error contract: each Parse function answers AUDIO_OK and fills its view,
// or AUDIO_INVALID_DATA and leaves the view empty. Views own their records.
#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"
#include "base/byte_view.h"

namespace plat {

constexpr u32 AUDIO_SETTINGS_MAGIC = 0x46534758u;    // "XGSF"
constexpr u32 AUDIO_SOUND_BANK_MAGIC = 0x4B424453u;  // "SDBK"
constexpr u32 AUDIO_WAVE_BANK_MAGIC = 0x444E4257u;   // "WBND"
constexpr u16 AUDIO_CONTENT_VERSION = 46;
constexpr u16 AUDIO_SETTINGS_TOOL = 42;
constexpr u16 AUDIO_SOUND_BANK_TOOL = 43;
constexpr u32 AUDIO_WAVE_BANK_HEADER_VERSION = 44;

constexpr u16 AUDIO_NO_PARENT = 0xFFFF;
constexpr u8 AUDIO_LOOP_FOREVER = 255;
constexpr u32 WAVE_BANK_STREAMING = 0x00000001u;
constexpr u32 WAVE_BANK_COMPACT = 0x00020000u;
constexpr u32 WAVE_BANK_SEEK_TABLES = 0x00080000u;

// Variable accessibility bits.
constexpr u8 VARIABLE_PUBLIC = 0x01;
constexpr u8 VARIABLE_READ_ONLY = 0x02;
constexpr u8 VARIABLE_CUE = 0x04;  // each cue instance has its own value

// What a curve drives.
enum AudioCurveParameter : u16 {
    CURVE_VOLUME = 0,  // hundredths of a decibel added to the sound's volume
    CURVE_PITCH = 1,
    CURVE_REVERB_SEND = 2,
    CURVE_FILTER_FREQUENCY = 3,
    CURVE_FILTER_Q = 4,
};

// Wave format tags.
constexpr u8 WAVE_FORMAT_PCM = 0;
constexpr u8 WAVE_FORMAT_XMA = 1;
constexpr u8 WAVE_FORMAT_ADPCM = 2;
constexpr u8 WAVE_FORMAT_WMA = 3;

// Fixed sizes of the images' parts.
constexpr u32 AUDIO_SETTINGS_HEADER = 77;
constexpr u32 AUDIO_CATEGORY_BYTES = 10;
constexpr u32 AUDIO_VARIABLE_BYTES = 13;
constexpr u32 AUDIO_NAME_INDEX_BYTES = 6;
constexpr u32 AUDIO_SOUND_BANK_HEADER = 74;
constexpr u32 AUDIO_BANK_NAME_BYTES = 64;
constexpr u32 AUDIO_WAVE_BANK_HEADER = 52;
constexpr u32 AUDIO_WAVE_BANK_DATA = 96;
constexpr u32 AUDIO_WAVE_ENTRY_BYTES = 24;

// An image's level in decibels x 100 from its volume byte, as the engine
// library reads it, and the byte whose level is nearest to a gain factor.
f32 VolumeByteToCentibels(u8 uByte);
u8 GainToVolumeByte(f32 fGain);
// Gain factor of a level in decibels x 100.
f32 CentibelsToGain(f32 fCentibels);

struct AudioCategoryRecord {
    std::string name;
    u16 uParent = AUDIO_NO_PARENT;  // an index below this one, or none
    f32 fVolume = 1.0f;             // authored gain factor
    u8 uInstanceLimit = 0xFF;
};

struct AudioVariableRecord {
    std::string name;
    u8 uAccess = VARIABLE_PUBLIC;
    f32 fInitial = 0.0f;  // within [fMin, fMax]
    f32 fMin = 0.0f;
    f32 fMax = 0.0f;
    bool IsCue() const { return (uAccess & VARIABLE_CUE) != 0; }
};

struct AudioRpcPoint {
    f32 fX;
    f32 fY;
    u8 uType;  // 0 linear (the others are treated as linear here)
};

struct AudioCurveRecord {
    u32 uCode;        // its offset in the settings image: sounds refer to it by this
    u16 uVariable;    // below the variable count
    u16 uParameter;   // AudioCurveParameter
    std::vector<AudioRpcPoint> points;  // at least one, x ascending
    // The curve's value at x: linear between points, flat beyond the ends.
    f32 At(f32 fX) const;
};

struct AudioSettingsView {
    std::vector<AudioCategoryRecord> categories;
    std::vector<AudioVariableRecord> variables;
    std::vector<AudioCurveRecord> curves;
    u16 uCategoryCount = 0;
    u16 uVariableCount = 0;
    const AudioCategoryRecord& Category(u16 uIndex) const { return categories[uIndex]; }
    const AudioVariableRecord& Variable(u16 uIndex) const { return variables[uIndex]; }
    // Index of the curve with that code, -1 when none.
    s32 FindCurve(u32 uCode) const;
};

// One way a cue can sound: a sound's first wave (its first track's first
// play-wave event) with the sound's category, gain and curves.
struct AudioCueVariation {
    u16 uCategory = AUDIO_NO_PARENT;  // none for a variation that is a bare wave
    u16 uWaveIndex = 0;
    u8 uWaveBank = 0;                 // index into the bank's wave-bank names
    u8 uLoopCount = 0;                // extra plays; AUDIO_LOOP_FOREVER for ever
    u8 uTrackCount = 1;
    f32 fVolume = 1.0f;               // sound and track gain factor
    u8 uWeight = 255;                 // share of random choices
    std::vector<u16> curves;          // indices into the settings' curves
};

struct AudioCueRecord {
    std::string name;
    std::vector<AudioCueVariation> variations;  // at least one
};

struct AudioSoundBankView {
    std::string name;
    std::vector<std::string> waveBanks;
    std::vector<AudioCueRecord> cues;
    u16 uCueCount = 0;
    u16 uWaveBankCount = 0;
    const char* Name() const { return name.c_str(); }
    const char* WaveBankName(u16 uIndex) const
    {
        return uIndex < waveBanks.size() ? waveBanks[uIndex].c_str() : nullptr;
    }
    const AudioCueRecord& Cue(u16 uIndex) const { return cues[uIndex]; }
};

struct AudioWaveRecord {
    u8 uFormat = WAVE_FORMAT_PCM;
    u8 uChannels = 1;        // 1..7
    u8 uBitsPerSample = 16;  // of the decoded samples: 8 or 16
    u32 uSampleRate = 0;
    u32 uDataOffset = 0;     // from the start of the image
    u32 uDataSize = 0;
    u32 uBlockBytes = 0;     // bytes of one block (a frame for PCM)
    u32 uBlockFrames = 1;    // frames of one block
    u64 Frames() const { return uBlockBytes == 0 ? 0 : u64(uDataSize / uBlockBytes) * uBlockFrames; }
};

struct AudioWaveBankView {
    std::string name;
    std::vector<AudioWaveRecord> waves;
    u16 uWaveCount = 0;
    u32 uFlags = 0;
    u32 uTableEnd = 0;   // bytes from the image start that hold the header, bank data and entries
    const char* Name() const { return name.c_str(); }
    const AudioWaveRecord& Wave(u16 uIndex) const { return waves[uIndex]; }
};

AudioResult ParseAudioSettings(const ByteView& image, AudioSettingsView* pView);
// Checks a sound bank against the settings its curve references point into.
AudioResult ParseSoundBank(const ByteView& image, const AudioSettingsView& settings, AudioSoundBankView* pView);
// How many leading bytes of a wave-bank image ParseWaveBank needs (the header,
// bank data and entry table); 0 when the header is not a wave bank's or its
// parts do not fit in uImageBytes.
u32 WaveBankTableBytes(const ByteView& head, u64 uImageBytes);
// Checks a wave-bank image. With bWhole the view holds every byte (an
// in-memory bank); otherwise it holds at least the table (WaveBankTableBytes)
// of a streaming image of uImageBytes bytes, against which the data is checked.
AudioResult ParseWaveBank(const ByteView& image, bool bWhole, u64 uImageBytes, AudioWaveBankView* pView);
// Reads and checks the table of a streaming wave-bank image of uBytes bytes
// that starts at uOffset in an open file.
AudioResult ReadStreamingWaveBank(File* pFile, u32 uOffset, u64 uBytes, AudioWaveBankView* pView);

}  // namespace plat
