// Sound and wave banks. A bank pair is made from one loaded "ACB" file: a
// sound bank (cue definitions) and a wave bank that is either inside the
// file or streamed from the bank's "AWB" file. The pair is known by its bank
// id (the game's bank slot, 0..19); its kind, from its name, decides how its
// cues are grouped and ducked (sound_bank_kind.h).
//
// Cue id: ((bankId & 0xFFF) << 16) | cueIndex; -1 is no cue. A bank id of
// 4096 or more aliases bankId & 0xFFF in cue ids.
//
// "ACB" file (little-endian):
//   +0 u32 sound-bank offset, +4 u32 size, +8 u32 wave-bank offset, +12 u32 size
//   (0: the waves are streamed from the "AWB" file), then the images
//   (the engine library's sound-bank and wave-bank images, platform/audio_format.h).
//   Both images must lie inside the file.
#pragma once

#include "base/types.h"

namespace plat {
class AudioSoundBank;
class AudioWaveBank;
class File;
}  // namespace plat

struct AcbHeader {
    u32 uSbOffset;  // +0
    u32 uSbSize;    // +4
    u32 uWbOffset;  // +8
    u32 uWbSize;    // +12 0: streamed
};
static_assert(sizeof(AcbHeader) == 16);

struct SoundBankRec {
    plat::AudioSoundBank* pBank;  // null while the record is free
    u8* pData;                    // the copy of the sound-bank bytes the engine reads
    s32 nBankId;                  // -1 when free
    s32 nKind;                    // index into the bank-kind table; -1 when the name is not in it
};

struct WaveBankRec {
    plat::AudioWaveBank* pBank;   // null while the record is free
    u8* pData;                    // the copy of an in-memory bank's bytes
    u8 bStreamed;                 // 1 for a bank streamed from a file
    plat::File* hFile;            // the streamed file; null when none
    s32 nBankId;                  // -1 when free
};

constexpr s32 SOUND_NO_CUE = -1;
constexpr s32 SOUND_CUE_INDEX_NONE = 0xFFFF;
constexpr s32 SOUND_CUE_NAME_BYTES = 32;

inline s32 MakeSoundCueId(s32 iBankId, s32 iCueIndex) { return ((iBankId & 0xFFF) << 16) | (iCueIndex & 0xFFFF); }
inline s32 SoundCueBankId(s32 iCueId) { return (iCueId >> 16) & 0xFFF; }
inline s32 SoundCueIndex(s32 iCueId) { return iCueId & 0xFFFF; }

// Creates a bank pair from a loaded "ACB" file of iAcbSize bytes (the file
// stays the caller's). Answers 1, or -1 when no sound-bank or no wave-bank
// record is free, for a negative bank id, and for a file whose header or
// images do not fit it, or whose sound-bank or in-memory wave-bank image the
// engine finds damaged (nothing is then kept). The engine failing otherwise
// (or no engine) leaves that record free and answers 1; an "AWB" file that
// cannot be opened or is refused leaves the wave bank out.
s32 SoundCreateBank(s32 iBankId, const void* pAcb, s32 iAcbSize, const char* pszAwbPath, u32 uNameHash);
// Stops the bank's voices at once, releases both records and resets every
// voice of the bank. Answers 1 (0 without bank pools).
s32 SoundReleaseBank(s32 iBankId);

// Cue id of a named cue; -1 when no sound bank has that id or no cue that name.
s32 SoundGetCueId(s32 iBankId, const char* pszCueName);
// The cue's name, copied into one buffer that the next call overwrites;
// null when no sound bank has that id or the index is out of range.
const char* SoundGetCueName(s32 iBankId, s32 iCueIndex);

// Record lookups: index of the first record holding a bank of that id, or
// the first free record; -1 when none (or without the pool).
s32 FindSoundBankRec(s32 iBankId);
s32 FindWaveBankRec(s32 iBankId);
s32 FindFreeSoundBankRec();
s32 FindFreeWaveBankRec();
// The records (tests and diagnostics); null out of range or without the pool.
const SoundBankRec* SoundGetBankRec(s32 iRecord);
const WaveBankRec* SoundGetWaveBankRec(s32 iRecord);
