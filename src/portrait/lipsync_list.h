// The lip-sync data list of a story scene: an index of the loudness
// envelopes in section 9 of the "LIPSYNC_MP" pack, each a file named after
// its voice cue with ".env" (or ".lsd"). The scene object holds one; it is
// cleared with the scene, loaded after the scene's packs, asked whenever a
// voice line starts and released before the pack pools are freed.
//
// Envelope block (little-endian): sample rate (i32) at byte 28, sample
// count (i32) at byte 40, one byte per sample from byte 44.
#pragma once

#include "base/types.h"
#include "portrait/face_animators.h"

struct CatAssetInfo;

inline constexpr s32 LIPSYNC_MAX_ENTRIES = 3000;
inline constexpr s32 LIPSYNC_KEY_BYTES = 32;           // cue + extension + terminator
inline constexpr u32 LIPSYNC_RATE_OFFSET = 28;
inline constexpr u32 LIPSYNC_COUNT_OFFSET = 40;
inline constexpr u32 LIPSYNC_SAMPLES_OFFSET = 44;
inline constexpr s32 LIPSYNC_SECTION = 9;
inline constexpr f32 LIPSYNC_CLIP_GAIN = 0.6f;

// Reads an envelope block of uSize bytes into a clip (gain 0.6, start 0;
// the samples stay in the block). False, clip untouched, when the block is
// shorter than 44 bytes, its rate or count is not positive, or its samples
// run past uSize.
bool LipSyncReadEnvelope(const u8* pBlock, u32 uSize, FaceHostLipSyncClip* pClip);

class LipSyncList {
public:
    LipSyncList() { Clear(); }
    ~LipSyncList() { Release(); }
    LipSyncList(const LipSyncList&) = delete;
    LipSyncList& operator=(const LipSyncList&) = delete;

    // Resets the index and the scene's playback words (the arrays are not
    // freed: Release does that).
    void Clear();
    // Indexes every file of section 9 of the pack. The file count (0 when
    // the section is empty or the arrays cannot be had).
    s32 Load(const CatAssetInfo* pPack, bool bEnv, s32 nStart);
    // Blocks start + i for i < count while start + i < 3000, with their
    // sizes (null: sizes unknown, every envelope refused), the lookup names
    // and the extension.
    void SetEntries(u8* const* ppBlocks, const s32* pSizes, s32 nCount, const char* const* ppNames, bool bEnv,
                    s32 nStart);
    // The envelope of a voice cue: the block whose name is the cue plus the
    // extension (first in pack order), its size through puSize. Null for a
    // null cue, without names, for a cue of more than 27 characters, a name
    // past the 3000th, or an envelope that fails LipSyncReadEnvelope.
    const u8* Find(const char* pszCue, u32* puSize = nullptr) const;
    // Forgets the names and frees the three arrays.
    void Release();

    s32 GetFileCount() const { return m_nFileCount; }
    bool IsLoaded() const { return m_bLoaded != 0; }

    // Playback words of the scene, reset by Clear.
    s32 m_nPlayIndex;        // −1
    s32 m_anSceneWords[2] = {0, 0};   // not touched here
    s32 m_nPlayCount;        // 0
    f32 m_fPlayTime;         // −1.0
    s32 m_anPlayWords[2];    // 0

private:
    u8** m_ppBlocks = nullptr;
    s32* m_pSizes = nullptr;
    s32 m_nFileCount = 0;
    const char** m_ppNames = nullptr;
    u8* m_apTable[LIPSYNC_MAX_ENTRIES];
    s32 m_anTableSize[LIPSYNC_MAX_ENTRIES];
    const char* const* m_ppLookupNames = nullptr;
    s32 m_nLookupCount = 0;
    char m_szExt[8];
    s32 m_bLoaded = 0;
};
