/*
 * Finds the loudness envelope that belongs to a voice cue. Load asks the pack for its blocks,
 * sizes and names and passes them to SetEntries, which fills the fixed table and notes the names
 * and extension; Find then searches the names and checks the block before handing it out. The list
 * owns its three pointer and size arrays but not the blocks, so the pack must stay in memory while
 * envelopes are in use.
 */
#include "portrait/lipsync_list.h"

#include <cstring>
#include <new>

#include "system/ccatasset.h"

namespace {

s32 ReadS32(const u8* p)
{
    u32 u = 0;
    for (s32 i = 3; i >= 0; --i) {
        // Built byte by byte from the highest down, so neither alignment nor the host's byte order
        // matters: 80 BB 00 00 gives 0xBB80, that is 48000.
        u = (u << 8) | p[i];
    }
    return static_cast<s32>(u);
}

}  // namespace

bool LipSyncReadEnvelope(const u8* pBlock, u32 uSize, FaceHostLipSyncClip* pClip)
{
    if (pBlock == nullptr || uSize < LIPSYNC_SAMPLES_OFFSET) {
        return false;
    }
    const s32 nRate = ReadS32(pBlock + LIPSYNC_RATE_OFFSET);
    const s32 nCount = ReadS32(pBlock + LIPSYNC_COUNT_OFFSET);
    // The size was checked to be at least 44, so the subtraction cannot wrap; adding 44 to the
    // count instead could overflow. A block of 100 bytes may hold up to 56 samples.
    if (nRate <= 0 || nCount <= 0 || static_cast<u32>(nCount) > uSize - LIPSYNC_SAMPLES_OFFSET) {
        return false;
    }
    pClip->fGain = LIPSYNC_CLIP_GAIN;
    pClip->nSampleRate = nRate;
    pClip->fStartProgress = 0.0f;
    pClip->nSampleCount = nCount;
    pClip->pSamples = pBlock + LIPSYNC_SAMPLES_OFFSET;
    return true;
}

void LipSyncList::Clear()
{
    m_nPlayIndex = -1;
    m_nPlayCount = 0;
    m_fPlayTime = -1.0f;
    m_anPlayWords[0] = m_anPlayWords[1] = 0;
    m_bLoaded = 0;
    m_nFileCount = 0;
    m_nLookupCount = 0;
    m_ppLookupNames = nullptr;
    std::memset(m_apTable, 0, sizeof(m_apTable));
    std::memset(m_anTableSize, 0, sizeof(m_anTableSize));
    std::memset(m_szExt, 0, sizeof(m_szExt));
}

s32 LipSyncList::Load(const CatAssetInfo* pPack, bool bEnv, s32 nStart)
{
    Release();
    // The old arrays are gone by now, so a failed load leaves no names to search.
    const s32 nCount = CatGetFileCount(pPack, LIPSYNC_SECTION, nullptr);
    if (nCount > 0) {
        const size_t n = static_cast<size_t>(nCount);
        m_ppBlocks = new (std::nothrow) u8*[n];
        m_pSizes = new (std::nothrow) s32[n];
        m_ppNames = new (std::nothrow) const char*[n];
        // If just one of the three allocations failed, Release frees the others; delete[] accepts
        // null.
        if (m_ppBlocks == nullptr || m_pSizes == nullptr || m_ppNames == nullptr) {
            Release();
            return 0;
        }
        m_nFileCount = nCount;
        for (s32 i = 0; i < nCount; ++i) {
            m_ppBlocks[i] = static_cast<u8*>(CatGetFile(pPack, i, LIPSYNC_SECTION, &m_pSizes[i], &m_ppNames[i]));
        }
    }
    // Also called for an empty section: the null block array skips the loop, and the list still
    // counts as loaded.
    SetEntries(m_ppBlocks, m_pSizes, m_nFileCount, m_ppNames, bEnv, nStart);
    return m_nFileCount;
}

void LipSyncList::SetEntries(u8* const* ppBlocks, const s32* pSizes, s32 nCount, const char* const* ppNames,
                             bool bEnv, s32 nStart)
{
    for (s32 i = 0; ppBlocks != nullptr && i < nCount; ++i) {
        // Added in 64 bits so that a large start cannot overflow before the range tests.
        const s64 k = static_cast<s64>(nStart) + i;
        if (k >= LIPSYNC_MAX_ENTRIES) {
            break;
        }
        if (k < 0) {
            continue;
        }
        m_apTable[k] = ppBlocks[i];
        m_anTableSize[k] = pSizes != nullptr ? pSizes[i] : 0;
    }
    // The names are borrowed, not copied: the caller's array must outlive the lookups.
    m_ppLookupNames = ppNames;
    m_bLoaded = 1;
    m_nLookupCount = nCount;
    std::strcpy(m_szExt, bEnv ? ".env" : ".lsd");
}

const u8* LipSyncList::Find(const char* pszCue, u32* puSize) const
{
    if (pszCue == nullptr || m_ppLookupNames == nullptr) {
        return nullptr;
    }
    // The key is formed in 32 bytes: a longer cue matches nothing.
    const size_t uCue = strnlen(pszCue, LIPSYNC_KEY_BYTES);
    const size_t uExt = std::strlen(m_szExt);
    // The terminator needs a byte too: 27 characters plus ".env" make 31 and fit, 28 make 32 and
    // do not.
    if (uCue + uExt >= static_cast<size_t>(LIPSYNC_KEY_BYTES)) {
        return nullptr;
    }
    char szKey[LIPSYNC_KEY_BYTES];
    std::memcpy(szKey, pszCue, uCue);
    std::memcpy(szKey + uCue, m_szExt, uExt + 1);
    for (s32 k = 0; k < m_nLookupCount; ++k) {
        const char* pszName = m_ppLookupNames[k];
        if (pszName == nullptr || std::strcmp(pszName, szKey) != 0) {
            continue;
        }
        if (k >= LIPSYNC_MAX_ENTRIES) {
            return nullptr;
        }
        const u8* pBlock = m_apTable[k];
        const s32 nSize = m_anTableSize[k];
        FaceHostLipSyncClip clip;
        // The sign is tested before the cast, since a negative size would turn into a huge
        // unsigned one. A match that fails here ends the search; a later entry of the same name is
        // not tried.
        if (nSize <= 0 || !LipSyncReadEnvelope(pBlock, static_cast<u32>(nSize), &clip)) {
            return nullptr;
        }
        if (puSize != nullptr) {
            *puSize = static_cast<u32>(nSize);
        }
        return pBlock;
    }
    return nullptr;
}

void LipSyncList::Release()
{
    // Cleared before the arrays are freed, because after Load it points into m_ppNames. Find tests
    // it first, so the block pointers left in m_apTable are out of its reach.
    m_ppLookupNames = nullptr;
    m_nLookupCount = 0;
    delete[] m_ppBlocks;
    delete[] m_pSizes;
    delete[] m_ppNames;
    m_ppBlocks = nullptr;
    m_pSizes = nullptr;
    m_ppNames = nullptr;
    m_nFileCount = 0;
}
