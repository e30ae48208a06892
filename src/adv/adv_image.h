// AdvImage: one picture of a story scene (a background or a mob figure). The
// scene requests the picture file into a memory block of the image's own
// while it loads, builds the textures from it once the load is done and
// releases both when the scene ends:
//
//   AdvImage img;  img.Clear();
//   img.RequestBg(12);            // "UI"/"ADVBG"/"0012" into a 1,638,400-byte block
//   ... the load queue runs ...
//   img.Build();                  // one texture per image of the file
//   img.Release();
//
// The file is carved from the block by the load request, so a file larger
// than the block is refused by the loader: pData stays null, Build fails and
// the picture counts as absent. Nothing is ever written past the block.
//
// The loader writes pData and nDataSize while the request runs: an image
// must stay in place (and unreleased) until its load has finished.
#pragma once

#include "base/types.h"
#include "graphics/ctexture.h"
#include "system/block_allocator.h"
#include "system/cmemory.h"

constexpr s32 ADV_BG_BLOCK_SIZE = 1638400;   // one background picture file
constexpr s32 ADV_MOB_BLOCK_SIZE = 266304;   // one mob picture file
constexpr s32 ADV_PICTURE_NONE = -1;

class AdvImage {
public:
    AdvImage() = default;
    ~AdvImage() { Release(); }
    AdvImage(const AdvImage&) = delete;
    AdvImage& operator=(const AdvImage&) = delete;

    // No picture, no data, an empty texture set and no block. What the
    // image still held is given back first.
    void Clear();
    // Queues the background picture n ("UI"/"ADVBG"/"%04d"). False, nothing
    // changed, when the registry has no entry, the block cannot be had or
    // the queue is full.
    bool RequestBg(s32 n);
    // Queues the mob picture n ("UI"/"ADVMOB"/"%03d"); as RequestBg.
    bool RequestMob(s32 n);
    // The textures of the loaded file; false when no file was loaded (absent
    // or refused) or it holds no image.
    bool Build();
    // Textures, block and allocator given back; the data pointer is dropped.
    void Release();

    CTexture& GetTextures() { return m_Texture; }
    const CTexture& GetTextures() const { return m_Texture; }
    s32 GetTextureCount() const { return m_Texture.GetCount(); }
    s32 GetPictureNo() const { return m_nPictureNo; }
    const void* GetData() const { return m_pData; }
    s32 GetDataSize() const { return m_nDataSize; }
    bool HoldsBlock() const { return m_Block.IsHeld(); }
    const u8* GetBlockBase() const { return m_Block.m_pData; }

private:
    bool Request(s32 n, const char* pszFormat, const char* pszTag, s32 iBlockSize, const char* pszLabel);

    CTexture m_Texture;
    MemAllocInfo m_Block;
    BlockAllocator<128> m_Allocator;
    s32 m_nPictureNo = ADV_PICTURE_NONE;
    void* m_pData = nullptr;
    s32 m_nDataSize = 0;
};
