// Format support of the checked graphics system.
#include "platform/checked/format_support.h"

namespace plat {

bool IsRenderTargetFormat(Format eFormat)
{
    switch (eFormat) {
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5:
    case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_A2R10G10B10: case FMT_A2B10G10R10: case FMT_A8B8G8R8:
    case FMT_X8B8G8R8: case FMT_G16R16: case FMT_A16B16G16R16: case FMT_R16F: case FMT_G16R16F:
    case FMT_A16B16G16R16F: case FMT_R32F: case FMT_G32R32F: case FMT_A32B32G32R32F:
        return true;
    default:
        return false;
    }
}

bool IsDisplayFormat(Format eFormat)
{
    return eFormat == FMT_X8R8G8B8 || eFormat == FMT_R5G6B5 || eFormat == FMT_X1R5G5B5 ||
           eFormat == FMT_A2R10G10B10;
}

// The first test that fails decides. Buffer types return before any usage bit is looked at, so
// uUsage matters only for textures and surfaces.
bool CheckedSupportsFormat(Format eFormat, u32 uUsage, ResourceType eType, bool bVertexTextureFetch)
{
    const FormatInfo* pInfo = GetFormatInfo(eFormat);
    if (pInfo == nullptr) return false;
    if (eType == RESOURCE_VERTEX_BUFFER) return eFormat == FMT_VERTEX_DATA;
    if (eType == RESOURCE_INDEX_BUFFER) return eFormat == FMT_INDEX16 || eFormat == FMT_INDEX32;
    if (eType != RESOURCE_TEXTURE && eType != RESOURCE_SURFACE) return false;
    // One of the three properties is enough to pass: colour, a non-zero block size or depth.
    if (!pInfo->bColor && pInfo->uBlockBytes == 0 && !pInfo->bDepth) return false;
    if ((uUsage & USAGE_RENDER_TARGET) && !IsRenderTargetFormat(eFormat)) return false;
    if ((uUsage & USAGE_DEPTH_STENCIL) && !pInfo->bDepth) return false;
    // Together with the line above, this ties depth formats and USAGE_DEPTH_STENCIL to each other:
    // a depth format asked for with uUsage 0 is refused, and so is a colour format without bDepth
    // asked for with the depth bit.
    if (pInfo->bDepth && !(uUsage & USAGE_DEPTH_STENCIL)) return false;
    // bVertexTextureFetch comes from the caller; when it is false, no format passes this query.
    if (uUsage & USAGE_QUERY_VERTEX_TEXTURE) {
        // Vertex samplers read float formats only.
        if (!bVertexTextureFetch || !pInfo->bFloat || pInfo->bDepth) return false;
    }
    return true;
}

}  // namespace plat
