/*
 * Makes, measures and releases the device textures held by texture entries, either from an image
 * file in memory or as render and depth targets. Each making method gets the renderer's device,
 * creates the texture, takes its level-0 surface and only then records the kind and creation
 * words, so those describe the last making that fully succeeded. The format is written earlier and
 * can change in a call that fails. When only the surface step fails, the texture stays in the
 * entry until ReleaseTexture.
 */
#include "graphics/texture_entry.h"

#include "graphics/render_host.h"
#include "platform/image_loader.h"

using namespace plat;

namespace {

// Takes the level-0 surface of the entry's texture.
bool TakeSurface(TextureEntry* pEntry)
{
    // The null test comes first because GetSurfaceLevel is called through the texture. The surface
    // taken here is released on its own in ReleaseTexture.
    return pEntry->pTexture != nullptr && pEntry->pTexture->GetSurfaceLevel(0, &pEntry->pSurface) == RESULT_OK;
}

}  // namespace

s32 GetTargetFormat(s32 iFormatIndex)
{
    static constexpr s32 FORMATS[TEX_FORMAT_INDEX_COUNT] = {TEX_FORMAT_A8R8G8B8, TEX_FORMAT_R8G8B8,
                                                             TEX_FORMAT_D24S8};
    return iFormatIndex >= 0 && iFormatIndex < TEX_FORMAT_INDEX_COUNT ? FORMATS[iFormatIndex] : 0;
}

TextureLoadParams GetImageLoadParams()
{
    TextureLoadParams params;
    params.uFilter = IMAGE_FILTER_LINEAR;
    params.uMipFilter = IMAGE_FILTER_NONE;
    return params;
}

bool TextureEntry::LoadFromMemory(const void* pImage, u32 uSize)
{
    Device* pDevice = GetRenderDevice();
    if (pTexture != nullptr || pDevice == nullptr || pImage == nullptr) {
        return false;
    }
    ImageInfo info;
    if (ReadImageInfo(pImage, uSize, &info) != RESULT_OK) {
        return false;
    }
    const Result eCreate = CreateTextureFromMemory(pDevice, pImage, uSize, GetImageLoadParams(), &pTexture);
    iFormat = s32(info.eFormat);
    if (eCreate != RESULT_OK) {
        // Back to null so that the entry counts as empty; otherwise the check at the top would
        // refuse the next load.
        pTexture = nullptr;
        return false;
    }
    if (!TakeSurface(this)) {
        return false;
    }
    uCreateA = reinterpret_cast<uintptr_t>(pImage);
    uCreateB = uSize;
    uKind = TEX_KIND_IMAGE;
    return true;
}

bool TextureEntry::CreateRenderTarget(s32 iWidth, s32 iHeight, s32 iFormatIndex)
{
    Device* pDevice = GetRenderDevice();
    const s32 iTargetFormat = GetTargetFormat(iFormatIndex);
    // Negative sizes must be stopped before the casts below, where -1 would become 4294967295.
    // Format 0 is GetTargetFormat's answer for an unknown index.
    if (pDevice == nullptr || iWidth < 0 || iHeight < 0 || iTargetFormat == 0) {
        return false;
    }
    iFormat = iTargetFormat;
    if (CreateFittedTexture(pDevice, u32(iWidth), u32(iHeight), 1, USAGE_RENDER_TARGET, Format(iTargetFormat),
                            POOL_DEFAULT, &pTexture) != RESULT_OK ||
        !TakeSurface(this)) {
        return false;
    }
    uKind = TEX_KIND_TARGET;
    uCreateA = uintptr_t(iHeight);
    return true;
}

bool TextureEntry::CreateDepthTarget(s32 iWidth, s32 iHeight)
{
    Device* pDevice = GetRenderDevice();
    if (pDevice == nullptr || iWidth < 0 || iHeight < 0) {
        return false;
    }
    iFormat = TEX_FORMAT_D24S8;
    if (CreateFittedTexture(pDevice, u32(iWidth), u32(iHeight), 1, USAGE_DEPTH_STENCIL, FMT_D24S8, POOL_DEFAULT,
                            &pTexture) != RESULT_OK ||
        !TakeSurface(this)) {
        return false;
    }
    uKind = TEX_KIND_DEPTH;
    uCreateA = uintptr_t(iWidth);
    uCreateB = u32(iHeight);
    return true;
}

void TextureEntry::ReleaseTexture()
{
    // SafeRelease also leaves both pointers null, so a second call finds nothing to release.
    SafeRelease(pSurface);
    SafeRelease(pTexture);
}

bool TextureEntry::GetSize(s32* piWidth, s32* piHeight) const
{
    SurfaceDesc desc;
    if (pTexture == nullptr || pTexture->GetLevelDesc(0, &desc) != RESULT_OK) {
        if (piWidth != nullptr) *piWidth = 0;
        if (piHeight != nullptr) *piHeight = 0;
        return false;
    }
    if (piWidth != nullptr) *piWidth = s32(desc.uWidth);
    if (piHeight != nullptr) *piHeight = s32(desc.uHeight);
    return true;
}

s32 TextureEntry::GetWidth() const
{
    s32 iWidth = 0;
    // The result can be ignored because GetSize writes 0 on failure.
    GetSize(&iWidth, nullptr);
    return iWidth;
}

s32 TextureEntry::GetHeight() const
{
    s32 iHeight = 0;
    GetSize(nullptr, &iHeight);
    return iHeight;
}
