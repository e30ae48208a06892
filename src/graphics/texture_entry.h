// One texture of a texture set: the device texture with its level-0 surface,
// the sampler codes it is drawn with, its format and how it was made, and the
// entry that readers use (itself, or the entry of another set it is linked to).
#pragma once

#include <cstdint>

#include "base/types.h"

namespace plat {
class Texture;
class Surface;
struct TextureLoadParams;
}  // namespace plat

// Addressing codes (device value = code + 1).
constexpr s32 TEX_ADDRESS_WRAP = 0;
constexpr s32 TEX_ADDRESS_MIRROR = 1;
constexpr s32 TEX_ADDRESS_CLAMP = 2;
// Filter codes (device value = code).
constexpr s32 TEX_FILTER_NONE = 0;
constexpr s32 TEX_FILTER_POINT = 1;
constexpr s32 TEX_FILTER_LINEAR = 2;

constexpr u8 TEX_KIND_NONE = 0;
constexpr u8 TEX_KIND_IMAGE = 1;
constexpr u8 TEX_KIND_TARGET = 2;
constexpr u8 TEX_KIND_DEPTH = 3;

// Formats of render targets by format index (the numbers are the device's).
constexpr s32 TEX_FORMAT_A8R8G8B8 = 21;
constexpr s32 TEX_FORMAT_R8G8B8 = 20;
constexpr s32 TEX_FORMAT_D24S8 = 75;
constexpr s32 TEX_FORMAT_INDEX_COUNT = 3;
// Format of format index 0..2 (A8R8G8B8, R8G8B8, D24S8); 0 outside.
s32 GetTargetFormat(s32 iFormatIndex);

// How an entry makes its texture from an image file: sizes rounded up to
// powers of two and scaled linearly, the file's levels and format, managed.
plat::TextureLoadParams GetImageLoadParams();

// A new entry holds no texture, clamps in U and V, filters linear with no
// mip filter, has kind 0 and both creation words 0. Device objects are made
// on the renderer's device (render_host.h); without one every making
// operation fails.
struct TextureEntry {
    // Makes the texture from one image file in memory, which must stay there
    // while the entry may be re-created (kind image; words: address, size).
    // False when the entry already has a texture, the image cannot be read,
    // the texture cannot be made or its level-0 surface cannot be had; the
    // file's format is stored whenever the image could be read.
    bool LoadFromMemory(const void* pImage, u32 uSize);
    // One-level render target in the default pool, format by index 0..2
    // (kind target; word A = height). False when creation or the surface fails.
    bool CreateRenderTarget(s32 iWidth, s32 iHeight, s32 iFormatIndex);
    // One-level D24S8 depth-stencil target in the default pool (kind depth;
    // words: width, height). False on failure.
    bool CreateDepthTarget(s32 iWidth, s32 iHeight);
    // Releases the surface and then the texture (each when present) and nulls
    // both; kind, format and creation words stay for a later re-creation.
    void ReleaseTexture();

    plat::Texture* GetTexture() const { return pTexture; }
    // Size of level 0; 0 when there is no texture or it cannot be described.
    s32 GetWidth() const;
    s32 GetHeight() const;
    // Both sizes; on failure 0 goes to each out value given and false returns.
    bool GetSize(s32* piWidth, s32* piHeight) const;

    plat::Texture* pTexture = nullptr;
    plat::Surface* pSurface = nullptr;
    s32 iAddressU = TEX_ADDRESS_CLAMP;
    s32 iAddressV = TEX_ADDRESS_CLAMP;
    s32 iMagFilter = TEX_FILTER_LINEAR;
    s32 iMinFilter = TEX_FILTER_LINEAR;
    s32 iMipFilter = TEX_FILTER_NONE;
    s32 iFormat = 0;
    u8 uKind = TEX_KIND_NONE;
    uintptr_t uCreateA = 0;  // image: file address; target: height; depth: width
    u32 uCreateB = 0;  // image: file size; depth: height
    TextureEntry* pResolved = nullptr;
};
