// Textures from image files in memory.
#include "platform/image_loader.h"

#include <algorithm>
#include <cstring>

#include "platform/pixel_ops.h"

namespace plat {
namespace {

// Turns an image file in memory into a texture, or into the bytes such a texture would hold. Both
// routes decode the file, let PlanTexture settle size, format and level count, and call FillLevel
// once per level, writing to a locked texture or to a plain buffer. Levels must be filled in order
// from the largest, because a ColorImage passed from call to call carries the one that the next is
// built from. CreateFittedTexture stands apart: it loads no image and only adjusts a request to
// what the device accepts.
u32 RoundUpPow2(u32 v)
{
    // 300 gives 512, 256 stays 256 and 0 gives 1. The loop's upper bound stops the shift at the
    // top bit, since one more would make p zero and the loop endless.
    u32 p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Rounding up applies to the default alone; an explicit size is used as given, even when it is not
// a power of two.
u32 PickSize(u32 uAsked, u32 uFile)
{
    if (uAsked == SIZE_DEFAULT || uAsked == 0) return RoundUpPow2(uFile);
    if (uAsked == SIZE_DEFAULT_NONPOW2 || uAsked == SIZE_FROM_FILE) return uFile;
    return uAsked;
}

// Counts halvings of the longer side down to 1: 256 x 64 has 9 levels, and 5 x 3 has 3 (5, 2, 1).
u32 ImageLoaderFullChain(u32 uWidth, u32 uHeight)
{
    u32 n = 1;
    for (u32 s = std::max(uWidth, uHeight); s > 1; s /= 2) ++n;
    return n;
}

// Everything but point sampling, the default filter included, becomes linear. Fit deals with
// IMAGE_FILTER_NONE before calling this.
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
    // Copies only the overlap, so a source larger than the target is cropped at the right and
    // bottom.
    for (u32 y = 0; y < std::min(uHeight, image.uHeight); ++y) {
        for (u32 x = 0; x < std::min(uWidth, image.uWidth); ++x) out.At(x, y) = image.At(x, y);
    }
    return out;
}

// The comparison is on the whole 0xAARRGGBB value, alpha included: the key 0xFFFF00FF clears
// opaque magenta but not half-transparent magenta.
void ApplyColorKey(ColorImage* pImage, u32 uKey)
{
    if (uKey == 0) return;
    for (ColorF& c : pImage->pixels) {
        if (ArgbFromColor(c) == uKey) c = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

// The texture a file makes: its size, format and level count.
struct TexturePlan {
    u32 uWidth, uHeight, uLevels;
    Format eFormat;
};

// The order matters: size, device limit, block rounding, then the level count, which depends on
// the final size.
TexturePlan PlanTexture(const ImageInfo& info, const TextureLoadParams& params, u32 uMaxWidth, u32 uMaxHeight)
{
    TexturePlan plan;
    // The limit is applied after rounding: a file width of 3000 becomes 4096, and on a device
    // limited to 2048 it ends at 2048.
    plan.uWidth = std::min(PickSize(params.uWidth, info.uWidth), uMaxWidth);
    plan.uHeight = std::min(PickSize(params.uHeight, info.uHeight), uMaxHeight);
    plan.eFormat = params.eFormat == FMT_UNKNOWN ? info.eFormat : params.eFormat;
    if (IsBlockFormat(plan.eFormat)) {
        // Block formats store 4 x 4 pixel blocks, so sides go up to a multiple of 4: 5 becomes 8,
        // 8 stays 8.
        plan.uWidth = (plan.uWidth + 3) & ~3u;
        plan.uHeight = (plan.uHeight + 3) & ~3u;
    }
    const u32 uChain = ImageLoaderFullChain(plan.uWidth, plan.uHeight);
    plan.uLevels = params.uMipLevels;
    if (plan.uLevels == SIZE_FROM_FILE) {
        plan.uLevels = info.uMipLevels;
    } else if (plan.uLevels == 0 || plan.uLevels == SIZE_DEFAULT) {
        plan.uLevels = uChain;
    }
    // Keeps the count within what the size allows. A file with 10 levels loaded at 64 x 64 gets 7.
    plan.uLevels = std::clamp<u32>(plan.uLevels, 1, uChain);
    return plan;
}

// Writes level i (uWidth x uHeight, uLevels in all) of a texture in eFormat
// from the decoded image: the file's level copied as it is when it matches,
// else decoded, keyed and scaled, or built from the level above (*pPrevious,
// which this leaves holding level i when the next level needs it).
Result FillLevel(const DecodedImage& image, u32 i, u32 uLevels, u32 uWidth, u32 uHeight, Format eFormat,
                 const TextureLoadParams& params, u8* pBits, u32 uPitch, ColorImage* pPrevious)
{
    const u32 uFileLevels = static_cast<u32>(image.levels.size());
    const bool bFromFile = i < uFileLevels;
    // With 3 file levels and 5 texture levels this is true for i = 2 and 3: level 2 seeds level 3,
    // and level 3 seeds level 4. Earlier levels have a successor in the file, and the last has
    // none.
    const bool bNeedImage = i + 1 < uLevels && i + 1 >= uFileLevels;  // the next level is built from this one
    // A straight copy avoids decoding and encoding again, which could lose quality in block
    // formats. A colour key rules it out because pixels may have to change.
    if (bFromFile && image.info.eFormat == eFormat && params.uColorKey == 0 && image.levels[i].uWidth == uWidth &&
        image.levels[i].uHeight == uHeight) {
        const ImageLevel& level = image.levels[i];
        const u32 uRows = FormatRowCount(eFormat, level.uHeight);
        for (u32 y = 0; y < uRows; ++y) {
            // Goes row by row because the two pitches may differ. Copying the smaller one overruns
            // neither side.
            std::memcpy(pBits + static_cast<size_t>(y) * uPitch, level.bytes.data() + static_cast<size_t>(y) * level.uPitch,
                        std::min(level.uPitch, uPitch));
        }
        if (bNeedImage) DecodeImage(eFormat, level.bytes.data(), level.uPitch, level.uWidth, level.uHeight, pPrevious);
        return RESULT_OK;
    }
    ColorImage source;
    if (bFromFile) {
        const ImageLevel& level = image.levels[i];
        if (!DecodeImage(image.info.eFormat, level.bytes.data(), level.uPitch, level.uWidth, level.uHeight, &source)) {
            return RESULT_INVALID_DATA;
        }
        // Keying comes before scaling: a filter would blend key pixels with their neighbours, and
        // they would no longer equal the key. Levels built from this one inherit the cleared
        // pixels.
        ApplyColorKey(&source, params.uColorKey);
        source = Fit(source, uWidth, uHeight, params.uFilter);
    } else {
        // Without scaling, a smaller level would be just the top left corner of the one above, so
        // IMAGE_FILTER_NONE is replaced by point sampling here.
        source = Fit(*pPrevious, uWidth, uHeight, params.uMipFilter == IMAGE_FILTER_NONE ? IMAGE_FILTER_POINT : params.uMipFilter);
    }
    if (!EncodeImage(source, eFormat, pBits, uPitch)) return RESULT_INVALID_CALL;  // a target format without colour
    // Moved only after encoding, which still needs the pixels.
    if (bNeedImage) *pPrevious = std::move(source);
    return RESULT_OK;
}

// Writes every level of pTexture from the decoded image.
Result FillTexture(Texture* pTexture, const DecodedImage& image, Format eFormat, const TextureLoadParams& params,
                   u32 uLockFlags)
{
    const u32 uLevels = pTexture->GetLevelCount();
    ColorImage previous;
    for (u32 i = 0; i < uLevels; ++i) {
        SurfaceDesc desc;
        pTexture->GetLevelDesc(i, &desc);
        LockedRect locked;
        const Result eLock = pTexture->LockRect(i, &locked, nullptr, uLockFlags);
        if (eLock != RESULT_OK) return eLock;
        const Result e = FillLevel(image, i, uLevels, desc.uWidth, desc.uHeight, eFormat, params,
                                   static_cast<u8*>(locked.pBits), static_cast<u32>(locked.iPitch), &previous);
        // Unlocked before the result is tested, so a level that fails is not left locked.
        pTexture->UnlockRect(i);
        if (e != RESULT_OK) return e;
    }
    return RESULT_OK;
}

}  // namespace

// On success the caller receives the texture and must release it. *ppTexture is cleared first and
// set at the very end, so failure paths leave it null.
Result CreateTextureFromMemory(Device* pDevice, const void* pData, size_t uSize, const TextureLoadParams& params,
                               Texture** ppTexture, ImageInfo* pSourceInfo)
{
    if (ppTexture == nullptr) return RESULT_INVALID_CALL;
    *ppTexture = nullptr;
    if (pDevice == nullptr || pData == nullptr || uSize == 0) return RESULT_INVALID_CALL;
    DecodedImage image;
    // Decoding comes before any device call, so a bad file creates no texture.
    const Result eDecode = DecodeImageFile(pData, uSize, &image);
    if (eDecode != RESULT_OK) return eDecode;

    DeviceCaps caps;
    pDevice->GetDeviceCaps(&caps);
    const TexturePlan plan = PlanTexture(image.info, params, caps.uMaxTextureWidth, caps.uMaxTextureHeight);
    const u32 uWidth = plan.uWidth, uHeight = plan.uHeight, uLevels = plan.uLevels;
    Format eFormat = plan.eFormat;

    // A default-pool texture that cannot be locked is filled through a system-memory copy.
    const bool bStaged = params.ePool == POOL_DEFAULT && (params.uUsage & USAGE_DYNAMIC) == 0;
    const Pool eFillPool = bStaged ? POOL_SYSTEM_MEM : params.ePool;
    // The staging copy is made without the requested usage, which is applied to the final texture
    // below.
    const u32 uFillUsage = bStaged ? 0 : params.uUsage;
    Texture* pFill = nullptr;
    Result e = pDevice->CreateTexture(uWidth, uHeight, uLevels, uFillUsage, eFormat, eFillPool, &pFill);
    // The substitute is tried only if the caller left the format open. An explicit format or a
    // block format fails instead of being changed silently. Updating eFormat also makes
    // FillTexture encode to the new format.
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
        // The staging texture is done with whether or not the update worked. From here on pFill
        // stands for the default-pool texture.
        SafeRelease(pFill);
        pFill = pTarget;
        if (e != RESULT_OK) SafeRelease(pFill);
    }
    if (e != RESULT_OK) {
        SafeRelease(pFill);
        return e;
    }
    // Describes the source file, not the texture, whose size, format and level count may differ.
    if (pSourceInfo != nullptr) *pSourceInfo = image.info;
    *ppTexture = pFill;
    return RESULT_OK;
}

// Follows the same plan and level code as the device route, with MAX_IMAGE_SIZE in place of the
// device limits. The result is built in a local and moved out at the end, so a failure leaves
// *pImage alone.
Result BuildTextureImage(const void* pData, size_t uSize, const TextureLoadParams& params, DecodedImage* pImage)
{
    if (pData == nullptr || uSize == 0 || pImage == nullptr) return RESULT_INVALID_CALL;
    DecodedImage file;
    const Result eDecode = DecodeImageFile(pData, uSize, &file);
    if (eDecode != RESULT_OK) return eDecode;
    const TexturePlan plan = PlanTexture(file.info, params, MAX_IMAGE_SIZE, MAX_IMAGE_SIZE);
    DecodedImage out;
    out.info = file.info;
    out.info.uWidth = plan.uWidth;
    out.info.uHeight = plan.uHeight;
    out.info.uMipLevels = plan.uLevels;
    out.info.eFormat = plan.eFormat;
    out.levels.resize(plan.uLevels);
    ColorImage previous;
    for (u32 i = 0; i < plan.uLevels; ++i) {
        ImageLevel& level = out.levels[i];
        // Halves per level but never below 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        level.uWidth = std::max(1u, plan.uWidth >> i);
        level.uHeight = std::max(1u, plan.uHeight >> i);
        level.uPitch = FormatRowPitch(plan.eFormat, level.uWidth);
        level.bytes.assign(static_cast<size_t>(level.uPitch) * FormatRowCount(plan.eFormat, level.uHeight), 0);
        const Result e = FillLevel(file, i, plan.uLevels, level.uWidth, level.uHeight, plan.eFormat, params,
                                   level.bytes.data(), level.uPitch, &previous);
        if (e != RESULT_OK) return e;
    }
    *pImage = std::move(out);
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
    // Only an excessive count is cut; 0 passes through to CreateTexture as it is.
    uLevels = std::min(uLevels, ImageLoaderFullChain(uWidth, uHeight));
    // Candidates are tried in order up to the first FMT_UNKNOWN. If eFormat itself is FMT_UNKNOWN,
    // nothing is tried and the call returns RESULT_INVALID_CALL.
    Format aTry[4] = {eFormat, FMT_UNKNOWN, FMT_UNKNOWN, FMT_UNKNOWN};
    if (eFormat == FMT_R8G8B8) {
        aTry[1] = FMT_X8R8G8B8;
        aTry[2] = FMT_A8R8G8B8;
    } else if (eFormat == FMT_D24S8) {
        // The substitutes give up stencil first, then depth precision. Other depth formats get no
        // substitute, as a colour format could not serve in their place.
        aTry[1] = FMT_D24X8;
        aTry[2] = FMT_D16;
    } else if (!IsDepthFormat(eFormat) && eFormat != FMT_A8R8G8B8) {
        aTry[1] = FMT_A8R8G8B8;
    }
    Result e = RESULT_INVALID_CALL;
    for (Format eTry : aTry) {
        if (eTry == FMT_UNKNOWN) break;
        e = pDevice->CreateTexture(uWidth, uHeight, uLevels, uUsage, eTry, ePool, ppTexture);
        // RESULT_INVALID_CALL is taken as a refusal of the format and leads to the next one. Other
        // failures, such as lack of memory, are returned at once.
        if (e != RESULT_INVALID_CALL) break;
    }
    return e;
}

}  // namespace plat
