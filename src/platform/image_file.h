// Image files in memory: recognising them, reading their headers and
// decoding their pixels. DDS is read by our own code; PNG, TGA, BMP and JPEG
// headers are checked by our own code (a file cut short is refused before any
// pixel is decoded) and their pixels decoded by the system's image library.
//
// Error contract: every call returns RESULT_OK, or RESULT_INVALID_DATA for a
// file that is not one of these formats, is damaged or is cut short, or
// RESULT_INVALID_CALL for null arguments. Nothing is read outside the bytes.
#pragma once

#include <vector>

#include "platform/device.h"

namespace plat {

// Image file kinds (the numbers the texture loader reports).
enum ImageFileFormat : u32 {
    IMAGE_FILE_BMP = 0,
    IMAGE_FILE_JPG = 1,
    IMAGE_FILE_TGA = 2,
    IMAGE_FILE_PNG = 3,
    IMAGE_FILE_DDS = 4,
};

// What an image file's header says.
struct ImageInfo {
    u32 uWidth;
    u32 uHeight;
    u32 uDepth;           // 1
    u32 uMipLevels;       // levels stored in the file (1 except for DDS)
    Format eFormat;       // the file's own pixel format (see below)
    ResourceType eResourceType;  // RESOURCE_TEXTURE
    ImageFileFormat eImageFileFormat;
};
// The format of a file without one of its own follows its channels: grey L8,
// grey with alpha A8L8, colour R8G8B8, colour with alpha A8R8G8B8.

// One level of a decoded image, in the image's format.
struct ImageLevel {
    u32 uWidth = 0, uHeight = 0;
    u32 uPitch = 0;  // bytes per row (of blocks)
    std::vector<u8> bytes;
};

struct DecodedImage {
    ImageInfo info{};
    std::vector<ImageLevel> levels;  // info.uMipLevels levels, largest first
};

// Largest width or height the loader accepts.
constexpr u32 MAX_IMAGE_SIZE = 16384;

Result ReadImageInfo(const void* pData, size_t uSize, ImageInfo* pInfo);
Result DecodeImageFile(const void* pData, size_t uSize, DecodedImage* pImage);

// DDS only (used by the two above).
Result ReadDdsInfo(const void* pData, size_t uSize, ImageInfo* pInfo);
Result DecodeDds(const void* pData, size_t uSize, DecodedImage* pImage);

// Writes what a render target holds to a PNG file (RGB, top row first):
// RESULT_OK, RESULT_INVALID_CALL for null arguments or a format that cannot
// be read back, or RESULT_INVALID_DATA when the file cannot be written.
Result WriteRenderTargetPng(Device* pDevice, Surface* pRenderTarget, const char* pszPath);

}  // namespace plat
