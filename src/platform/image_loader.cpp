// Textures from image files in memory.
#include "platform/image_loader.h"

#include <algorithm>
#include <cstring>

#include "platform/pixel_ops.h"

namespace plat {
namespace {

u32 RoundUpPow2(u32 v)
{
    u32 p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

u32 PickSize(u32 uAsked, u32 uFile)
{
    if (uAsked == SIZE_DEFAULT || uAsked == 0) return RoundUpPow2(uFile);
    if (uAsked == SIZE_DEFAULT_NONPOW2 || uAsked == SIZE_FROM_FILE) return uFile;
    return uAsked;
}

u32 FullChain(u32 uWidth, u32 uHeight)
{
    u32 n = 1;
    for (u32 s = std::max(uWidth, uHeight); s > 1; s /= 2) ++n;
    return n;
}

u32 ScaleFilter(u32 uFilter)
{
    return uFilter == IMAGE_FILTER_POINT ? IMAGE_FILTER_POINT : IMAGE_FILTER_LINEAR;
}

// The image at the new size. IMAGE_FILTER_NONE does not scale: the image sits
// at the top left and the rest is transparent black.
ColorImage Fit(const ColorImage& image, u32 uWidth, u32 uHeight, u32 uFilter)
{
    if (uFilter != IMAGE_FILTER_NONE) return ScaleImage(image, uWidth, uHeight, ScaleFilter(uFilter));
    ColorImage out;
    out.Resize(uWidth, uHeight);
    for (u32 y = 0; y < std::min(uHeight, image.uHeight); ++y) {
        for (u32 x = 0; x < std::min(uWidth, image.uWidth); ++x) out.At(x, y) = image.At(x, y);
    }
    return out;
}

void ApplyColorKey(ColorImage* pImage, u32 uKey)
{
    if (uKey == 0) return;
    for (ColorF& c : pImage->pixels) {
        if (ArgbFromColor(c) == uKey) c = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

// Writes every level of pTexture from the decoded image.
Result FillTexture(Texture* pTexture, const DecodedImage& image, Format eFormat, const TextureLoadParams& params,
                   u32 uLockFlags)
{
    const u32 uLevels = pTexture->GetLevelCount();
    const u32 uFileLevels = static_cast<u32>(image.levels.size());
    ColorImage previous;
    for (u32 i = 0; i < uLevels; ++i) {
        SurfaceDesc desc;
        pTexture->GetLevelDesc(i, &desc);
        LockedRect locked;
        const Result eLock = pTexture->LockRect(i, &locked, nullptr, uLockFlags);
        if (eLock != RESULT_OK) return eLock;
        u8* pBits = static_cast<u8*>(locked.pBits);
        const u32 uPitch = static_cast<u32>(locked.iPitch);
        const bool bFromFile = i < uFileLevels;
        const bool bNeedImage = i + 1 < uLevels && i + 1 >= uFileLevels;  // the next level is built from this one
        if (bFromFile && image.info.eFormat == eFormat && params.uColorKey == 0 &&
            image.levels[i].uWidth == desc.uWidth && image.levels[i].uHeight == desc.uHeight) {
            const ImageLevel& level = image.levels[i];
            const u32 uRows = FormatRowCount(eFormat, level.uHeight);
            for (u32 y = 0; y < uRows; ++y) {
                std::memcpy(pBits + static_cast<size_t>(y) * uPitch, level.bytes.data() + static_cast<size_t>(y) * level.uPitch,
                            std::min(level.uPitch, uPitch));
            }
            if (bNeedImage) DecodeImage(eFormat, level.bytes.data(), level.uPitch, level.uWidth, level.uHeight, &previous);
        } else {
            ColorImage source;
            if (bFromFile) {
                const ImageLevel& level = image.levels[i];
                if (!DecodeImage(image.info.eFormat, level.bytes.data(), level.uPitch, level.uWidth, level.uHeight,
                                 &source)) {
                    pTexture->UnlockRect(i);
                    return RESULT_INVALID_DATA;
                }
                ApplyColorKey(&source, params.uColorKey);
                source = Fit(source, desc.uWidth, desc.uHeight, params.uFilter);
            } else {
                source = Fit(previous, desc.uWidth, desc.uHeight,
                             params.uMipFilter == IMAGE_FILTER_NONE ? IMAGE_FILTER_POINT : params.uMipFilter);
            }
            if (!EncodeImage(source, eFormat, pBits, uPitch)) {
                pTexture->UnlockRect(i);
                return RESULT_INVALID_CALL;  // a target format without colour
            }
            if (bNeedImage) previous = std::move(source);
        }
        pTexture->UnlockRect(i);
    }
    return RESULT_OK;
}

}  // namespace

Result CreateTextureFromMemory(Device* pDevice, const void* pData, size_t uSize, const TextureLoadParams& params,
                               Texture** ppTexture, ImageInfo* pSourceInfo)
{
    if (ppTexture == nullptr) return RESULT_INVALID_CALL;
    *ppTexture = nullptr;
    if (pDevice == nullptr || pData == nullptr || uSize == 0) return RESULT_INVALID_CALL;
    DecodedImage image;
    const Result eDecode = DecodeImageFile(pData, uSize, &image);
    if (eDecode != RESULT_OK) return eDecode;

    DeviceCaps caps;
    pDevice->GetDeviceCaps(&caps);
    u32 uWidth = std::min(PickSize(params.uWidth, image.info.uWidth), caps.uMaxTextureWidth);
    u32 uHeight = std::min(PickSize(params.uHeight, image.info.uHeight), caps.uMaxTextureHeight);
    Format eFormat = params.eFormat == FMT_UNKNOWN ? image.info.eFormat : params.eFormat;
    if (IsBlockFormat(eFormat)) {
        uWidth = (uWidth + 3) & ~3u;
        uHeight = (uHeight + 3) & ~3u;
    }
    const u32 uChain = FullChain(uWidth, uHeight);
    u32 uLevels = params.uMipLevels;
    if (uLevels == SIZE_FROM_FILE) {
        uLevels = image.info.uMipLevels;
    } else if (uLevels == 0 || uLevels == SIZE_DEFAULT) {
        uLevels = uChain;
    }
    uLevels = std::clamp<u32>(uLevels, 1, uChain);

    // A default-pool texture that cannot be locked is filled through a system-memory copy.
    const bool bStaged = params.ePool == POOL_DEFAULT && (params.uUsage & USAGE_DYNAMIC) == 0;
    const Pool eFillPool = bStaged ? POOL_SYSTEM_MEM : params.ePool;
    const u32 uFillUsage = bStaged ? 0 : params.uUsage;
    Texture* pFill = nullptr;
    Result e = pDevice->CreateTexture(uWidth, uHeight, uLevels, uFillUsage, eFormat, eFillPool, &pFill);
    if (e == RESULT_INVALID_CALL && params.eFormat == FMT_UNKNOWN && eFormat != FMT_A8R8G8B8 &&
        !IsBlockFormat(eFormat)) {
        eFormat = FMT_A8R8G8B8;  // the file's format is not offered
        e = pDevice->CreateTexture(uWidth, uHeight, uLevels, uFillUsage, eFormat, eFillPool, &pFill);
    }
    if (e != RESULT_OK) return e;
    e = FillTexture(pFill, image, eFormat, params, (params.uUsage & USAGE_DYNAMIC) && !bStaged ? static_cast<u32>(LOCK_DISCARD) : 0u);
    if (e == RESULT_OK && bStaged) {
        Texture* pTarget = nullptr;
        e = pDevice->CreateTexture(uWidth, uHeight, uLevels, params.uUsage, eFormat, POOL_DEFAULT, &pTarget);
        if (e == RESULT_OK) e = pDevice->UpdateTexture(pFill, pTarget);
        SafeRelease(pFill);
        pFill = pTarget;
        if (e != RESULT_OK) SafeRelease(pFill);
    }
    if (e != RESULT_OK) {
        SafeRelease(pFill);
        return e;
    }
    if (pSourceInfo != nullptr) *pSourceInfo = image.info;
    *ppTexture = pFill;
    return RESULT_OK;
}

Result CreateFittedTexture(Device* pDevice, u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat,
                           Pool ePool, Texture** ppTexture)
{
    if (ppTexture == nullptr) return RESULT_INVALID_CALL;
    *ppTexture = nullptr;
    if (pDevice == nullptr) return RESULT_INVALID_CALL;
    if (uWidth == 0) uWidth = 256;
    if (uHeight == 0) uHeight = 256;
    DeviceCaps caps;
    pDevice->GetDeviceCaps(&caps);
    uWidth = std::min(uWidth, caps.uMaxTextureWidth);
    uHeight = std::min(uHeight, caps.uMaxTextureHeight);
    if (IsBlockFormat(eFormat)) {
        uWidth = (uWidth + 3) & ~3u;
        uHeight = (uHeight + 3) & ~3u;
    }
    uLevels = std::min(uLevels, FullChain(uWidth, uHeight));
    Format aTry[4] = {eFormat, FMT_UNKNOWN, FMT_UNKNOWN, FMT_UNKNOWN};
    if (eFormat == FMT_R8G8B8) {
        aTry[1] = FMT_X8R8G8B8;
        aTry[2] = FMT_A8R8G8B8;
    } else if (eFormat == FMT_D24S8) {
        aTry[1] = FMT_D24X8;
        aTry[2] = FMT_D16;
    } else if (!IsDepthFormat(eFormat) && eFormat != FMT_A8R8G8B8) {
        aTry[1] = FMT_A8R8G8B8;
    }
    Result e = RESULT_INVALID_CALL;
    for (Format eTry : aTry) {
        if (eTry == FMT_UNKNOWN) break;
        e = pDevice->CreateTexture(uWidth, uHeight, uLevels, uUsage, eTry, ePool, ppTexture);
        if (e != RESULT_INVALID_CALL) break;
    }
    return e;
}

}  // namespace plat
