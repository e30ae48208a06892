#include "graphics/draw_host.h"

namespace {

DeviceDrawHost g_DrawHost;

}  // namespace

void SetDeviceDrawHost(const DeviceDrawHost& host) { g_DrawHost = host; }

const DeviceDrawHost& GetDeviceDrawHost() { return g_DrawHost; }

plat::IndexBuffer* GetDrawSequentialIndices()
{
    return g_DrawHost.pfnGetSequentialIndices ? g_DrawHost.pfnGetSequentialIndices() : nullptr;
}

plat::IndexBuffer* GetDrawQuadIndices()
{
    return g_DrawHost.pfnGetQuadIndices ? g_DrawHost.pfnGetQuadIndices() : nullptr;
}

plat::VertexBuffer* GetVertexRingBuffer()
{
    return g_DrawHost.pfnGetRingBuffer ? g_DrawHost.pfnGetRingBuffer() : nullptr;
}

bool GetVertexRingOffset(u32* puOffset)
{
    const bool bRing = g_DrawHost.pfnGetRingOffset != nullptr && g_DrawHost.pfnSetRingOffset != nullptr;
    *puOffset = bRing ? g_DrawHost.pfnGetRingOffset() : 0;
    return bRing;
}

void SetVertexRingOffset(u32 uOffset)
{
    if (g_DrawHost.pfnSetRingOffset) {
        g_DrawHost.pfnSetRingOffset(uOffset);
    }
}

bool IsOffscreenTargetBound() { return g_DrawHost.pfnIsOffscreenBound && g_DrawHost.pfnIsOffscreenBound(); }

void UnmarkOffscreenTargetBound()
{
    if (g_DrawHost.pfnUnmarkOffscreenBound) {
        g_DrawHost.pfnUnmarkOffscreenBound();
    }
}

void RebindOffscreenTarget()
{
    if (g_DrawHost.pfnRebindOffscreenTarget) {
        g_DrawHost.pfnRebindOffscreenTarget();
    }
}
