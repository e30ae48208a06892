// Texture sets: a counted array of texture entries, made in one of three
// ways that never change afterwards:
//   - from a texture bundle in memory (LoadInMemory): one texture per image
//     file; the bundle must stay in memory while the set lives, since image
//     entries are made again from it after a device reset;
//   - as render targets (CreateRenderTarget);
//   - empty (CreateEmpty): entries without textures of their own, pointed one
//     by one at entries of other sets (LinkEntry, SetEntry).
// Every reader goes through an entry's resolved pointer (GetEntry).
//
//   CTexture tex;  tex.Init();                 // empty (state 0), recoverable
//   tex.LoadInMemory(pBundle, uSize, "name");  // ready (state 3)
//   SetTextureOfSet(tex.GetEntries(), tex.GetCount(), 0, 0);
//   tex.Release();                             // empty again
//
// A making operation refuses a ready set (-1): release it first. While the
// set is recoverable, its entries are registered with the recovery manager
// when they are allocated and unregistered when they are released, so that
// the manager never holds an entry that is gone. The destructor releases what
// an owner left behind for the same reason.
//
// Bundles are checked against the bytes given: a header, offset table or
// image range outside them refuses the whole bundle (-1) and leaves the set
// empty. An image the device cannot read or make leaves its entry without a
// texture and does not stop the load.
//
// No lock: sets are made, used and released by their owners' task code and
// drawn on the display thread; owners keep those apart.
#pragma once

#include <cstddef>

#include "graphics/texture_entry.h"
#include "system/cat_handles.h"
#include "system/cmemory.h"

// Texture bundle header (little-endian); the image offsets (u32 each, from
// the data offset, ascending) follow it.
struct TextureBundleHeader {
    u32 uDataOffset;  // +0 image data, from the start of the bundle
    u32 uCount;       // +4 images
    u32 uDataEnd;     // +8 end of the last image, from the data offset
};
static_assert(sizeof(TextureBundleHeader) == 12);
static_assert(offsetof(TextureBundleHeader, uCount) == 4);
static_assert(offsetof(TextureBundleHeader, uDataEnd) == 8);

// One image of a bundle.
struct TextureBundleImage {
    const u8* pData;
    u32 uSize;
};

// Checks the bundle and returns its image count, or -1 when the header, the
// offset table or an image range does not lie within the bytes or the
// offsets are not ascending. With pImages (room for the count), fills in
// each image.
s32 ReadTextureBundle(const void* pBundle, size_t uSize, TextureBundleImage* pImages);

constexpr s32 TEXTURE_STATE_EMPTY = 0;
constexpr s32 TEXTURE_STATE_READY = 3;
constexpr s32 TEXTURE_NAME_SIZE = 64;

class CTexture : public CCatTexture {
public:
    CTexture() = default;  // blank: Init before use
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Empty and recoverable.
    void Init();
    // ReleaseEntries, then no entries, count 0, format index -1, no render-target flag.
    void Release();
    // Unregisters (when registered) and releases every entry and frees the
    // array; a render-target set also gives back its memory block. State 0.
    void ReleaseEntries();

    s32 GetCount() const { return m_pEntries != nullptr ? m_iCount : 0; }
    // Builds the set from a bundle of iSize bytes: the image count, or -1 for
    // a set that is not empty, a bundle without images or a damaged one. The
    // name (may be null) is kept, cut to 63 bytes.
    s32 LoadInMemory(const void* pBundle, size_t uSize, const char* pszName);
    // iCount render targets; no-alpha forces format index 1. 1, or -1 for a
    // set that is not empty. The label is not kept.
    s32 CreateRenderTarget(s32 iWidth, s32 iHeight, const char* pszLabel, u8 bNoAlpha, s32 iFormatIndex,
                           s32 iCount);
    // iCount entries that resolve to nothing (a count of 0 or less: none). 1, or -1.
    s32 CreateEmpty(const char* pszLabel, s32 iCount);
    // Points entry iDest at the resolved entry iSource of another set (null
    // when iSource is outside it). -1 without entries, for a null set or an
    // iDest outside this set; else 1.
    s32 LinkEntry(const CTexture* pOther, s32 iSource, s32 iDest);
    // Points entry iIndex at pEntry. -1 without entries, for a null entry or
    // an index outside the set; else 1.
    s32 SetEntry(TextureEntry* pEntry, s32 iIndex);
    // The resolved entry iIndex; null outside the set or without entries.
    TextureEntry* GetEntry(s32 iIndex) const;
    // Level-0 size of the resolved entry's texture; 0 when there is none.
    s32 GetWidth(s32 iIndex) const;
    s32 GetHeight(s32 iIndex) const;
    // Sampler codes of the resolved entry; nothing outside the set.
    void SetAddressU(s32 iIndex, s32 iCode);
    void SetAddressV(s32 iIndex, s32 iCode);
    void SetMagFilter(s32 iIndex, s32 iCode);
    void SetMinFilter(s32 iIndex, s32 iCode);
    // Acts on entries allocated afterwards.
    void SetRecoverable(u8 bFlag) { m_bRecoverable = bFlag; }

    // Draws the off-screen scene picture into render-target entry iIndex. -1
    // for an index outside the set or an entry without a surface; else 1.
    s32 CaptureScreen(s32 iIndex);
    // First half of CaptureScreen: makes the resolved entry's surface render
    // target 0 with no depth, having noted and unmarked the off-screen
    // binding and the render pass mode. -1 without a surface; else 1.
    s32 BeginRenderToEntry(s32 iIndex);

    TextureEntry* GetEntries() const { return m_pEntries; }
    s32 GetState() const { return m_iState; }
    s32 GetFormatIndex() const { return m_iFormatIndex; }
    bool IsRenderTarget() const { return m_iRenderTarget != 0; }
    bool IsRecoverable() const { return m_bRecoverable != 0; }
    const char* GetName() const { return m_szName; }
    MemAllocInfo& GetMemory() { return m_Memory; }

private:
    // Allocates iCount new entries and registers them when recoverable.
    // False (no entries) when the array cannot be had.
    bool AllocEntries(s32 iCount);
    TextureEntry* EntryAt(s32 iIndex) const;  // the array's entry, null outside

    TextureEntry* m_pEntries = nullptr;
    MemAllocInfo m_Memory;
    char m_szName[TEXTURE_NAME_SIZE] = {};
    s32 m_iCount = 0;
    s32 m_iFormatIndex = -1;
    s32 m_iRenderTarget = 0;
    s32 m_iState = TEXTURE_STATE_EMPTY;
    s32 m_iSavedOffscreen = 0;
    s32 m_iSavedPassMode = 0;
    u8 m_bRecoverable = 0;
    u8 m_bRegistered = 0;  // the current entries are in the recovery manager's list
};

// A pack's texture sets (the handle turned back; null stays null).
inline CTexture* AsTexture(CCatTexture* p) { return static_cast<CTexture*>(p); }
inline CTexture* CatGetTexture(const CatAssetInfo* pPack, s32 i) { return AsTexture(CatGetTextureHandle(pPack, i)); }
inline CTexture* CatFindTexture(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    return AsTexture(CatFindTextureHandle(pPack, pszName, n));
}
