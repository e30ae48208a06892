// One texture of a texture set: the device texture with its level-0 surface,
// the sampler codes it is drawn with, its format and how it was made, and the
// entry that readers use (itself, or the entry of another set it is linked to).
#pragma once

#include <cstdint>

#include "system/types.h"

namespace plat {
class Texture;
class Surface;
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

struct TextureEntry {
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
