/*
 * Routes each request to a registered callback or, where that is unset, to the device code, and
 * presents the off-screen targets as texture entries. The choice is made per call and per
 * callback, so a partly filled table mixes both sources. The two view entries are shared statics
 * that ViewEntry refills on request.
 */
#include "graphics/draw_host.h"

#include "graphics/texture_entry.h"
#include "platform/device.h"
#include "system/csystem.h"
#include "system/frame_present.h"
#include "system/shared_state.h"

namespace {

DeviceDrawHost g_DrawHost;
TextureEntry g_OffscreenColor;
TextureEntry g_OffscreenDepth;

// Fills a view entry from the device code's texture and surface.
TextureEntry* ViewEntry(TextureEntry* pEntry, plat::Texture* pTexture, plat::Surface* pSurface, s32 iFormat,
                        u8 uKind)
{
    // Returns before touching the entry, which keeps its old pointers, so callers must go by the
    // returned pointer and not by one kept from an earlier call.
    if (pTexture == nullptr) {
        return nullptr;
    }
    pEntry->pTexture = pTexture;
    pEntry->pSurface = pSurface;
    pEntry->iFormat = iFormat;
    pEntry->uKind = uKind;
    // What these two fields hold depends on the kind: at 1280 by 720 a depth view gets 1280 and
    // 720, a target view 720 and 0.
    pEntry->uCreateA = uintptr_t(uKind == TEX_KIND_DEPTH ? GetScreenWidth() : GetScreenHeight());
    pEntry->uCreateB = uKind == TEX_KIND_DEPTH ? u32(GetScreenHeight()) : 0;
    pEntry->pResolved = pEntry;
    return pEntry;
}

}  // namespace

void SetDeviceDrawHost(const DeviceDrawHost& host) { g_DrawHost = host; }

plat::IndexBuffer* GetDrawSequentialIndices()
{
    return g_DrawHost.pfnGetSequentialIndices ? g_DrawHost.pfnGetSequentialIndices() : GetSequentialIndexBuffer();
}

plat::IndexBuffer* GetDrawQuadIndices()
{
    return g_DrawHost.pfnGetQuadIndices ? g_DrawHost.pfnGetQuadIndices() : GetQuadIndexBuffer();
}

plat::VertexBuffer* GetVertexRingBuffer()
{
    return g_DrawHost.pfnGetRingBuffer ? g_DrawHost.pfnGetRingBuffer() : GetDynamicVertexBuffer();
}

u32 GetVertexRingOffset()
{
    return g_DrawHost.pfnGetRingOffset ? g_DrawHost.pfnGetRingOffset() : GetDynamicWriteOffset();
}

// Reading and writing choose their source separately, so a table that sets only one of the two
// offset callbacks would read one offset and advance another.
void SetVertexRingOffset(u32 uOffset)
{
    if (g_DrawHost.pfnSetRingOffset) {
        g_DrawHost.pfnSetRingOffset(uOffset);
    } else {
        SetDynamicWriteOffset(uOffset);
    }
}

bool IsOffscreenTargetBound()
{
    return g_DrawHost.pfnIsOffscreenBound ? g_DrawHost.pfnIsOffscreenBound() : IsOffscreenBound();
}

void UnmarkOffscreenTargetBound()
{
    if (g_DrawHost.pfnUnmarkOffscreenBound) {
        g_DrawHost.pfnUnmarkOffscreenBound();
    } else {
        MarkOffscreenUnbound();
    }
}

void RebindOffscreenTarget()
{
    if (g_DrawHost.pfnRebindOffscreenTarget) {
        g_DrawHost.pfnRebindOffscreenTarget();
    } else {
        // The depth choice is asked for only now, so it has to survive the unmarking that came
        // before.
        BindOffscreenTarget(IsOffscreenBoundWithDepth());
    }
}

TextureEntry* GetOffscreenColorEntry()
{
    if (g_DrawHost.pfnGetOffscreenColorEntry) {
        return g_DrawHost.pfnGetOffscreenColorEntry();
    }
    return ViewEntry(&g_OffscreenColor, GetOffscreenColorTexture(), GetOffscreenColorSurface(),
                     GetTargetFormat(GetOffscreenFormat()), TEX_KIND_TARGET);
}

TextureEntry* GetOffscreenDepthEntry()
{
    if (g_DrawHost.pfnGetOffscreenDepthEntry) {
        return g_DrawHost.pfnGetOffscreenDepthEntry();
    }
    return ViewEntry(&g_OffscreenDepth, GetOffscreenDepthTexture(), GetOffscreenDepthSurface(), TEX_FORMAT_D24S8,
                     TEX_KIND_DEPTH);
}
