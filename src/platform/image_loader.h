// Textures from image files in memory, and textures fitted to what a device
// can make. The file's header gives width, height, format and mip levels;
// sizes are rounded up to powers of two unless asked otherwise; pixels are
// converted, scaled and the missing mip levels built as asked.
//
// Results: RESULT_OK; RESULT_INVALID_DATA for an image that cannot be read
// (unknown kind, damaged or cut short); RESULT_INVALID_CALL for bad
// arguments; a device failure (such as RESULT_OUT_OF_VIDEO_MEMORY) as the
// device gave it. On failure *ppTexture is null and nothing is left behind.
#pragma once

#include "platform/device.h"
#include "platform/image_file.h"

namespace plat {

// How to make a texture from a file (the defaults: sizes rounded up to a
// power of two, the file's mip levels and format, managed pool).
struct TextureLoadParams {
    u32 uWidth = SIZE_DEFAULT;       // SIZE_DEFAULT or 0: file width rounded up to a power of two;
    u32 uHeight = SIZE_DEFAULT;      // SIZE_DEFAULT_NONPOW2 / SIZE_FROM_FILE: as in the file; else as given
    u32 uMipLevels = SIZE_FROM_FILE; // SIZE_FROM_FILE: the file's; 0 or SIZE_DEFAULT: the whole chain; else n
    u32 uUsage = 0;
    Format eFormat = FMT_UNKNOWN;    // FMT_UNKNOWN: the file's format
    Pool ePool = POOL_MANAGED;
    u32 uFilter = IMAGE_FILTER_DEFAULT;     // scaling of the file's levels
    u32 uMipFilter = IMAGE_FILTER_DEFAULT;  // building the levels the file lacks
    u32 uColorKey = 0;               // 0xAARRGGBB made transparent black; 0 = none
};

Result CreateTextureFromMemory(Device* pDevice, const void* pData, size_t uSize, const TextureLoadParams& params,
                               Texture** ppTexture, ImageInfo* pSourceInfo = nullptr);

// The levels CreateTextureFromMemory writes for the file and parameters on a
// device that takes every size up to MAX_IMAGE_SIZE and every format: the
// file's levels that match copied as they are, the others decoded, scaled,
// built and encoded as the loader does. pImage->info holds the texture's size,
// format and level count (the file's kind is kept). Results as
// CreateTextureFromMemory's (RESULT_INVALID_CALL also for a target format
// without colour); on failure *pImage is left as it was.
Result BuildTextureImage(const void* pData, size_t uSize, const TextureLoadParams& params, DecodedImage* pImage);

// Makes a texture, adjusting what the device cannot take: sizes of 0 become
// 256, a format without support becomes the nearest one offered (R8G8B8 ->
// X8R8G8B8 -> A8R8G8B8), levels beyond the whole chain are cut.
Result CreateFittedTexture(Device* pDevice, u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat,
                           Pool ePool, Texture** ppTexture);

}  // namespace plat
