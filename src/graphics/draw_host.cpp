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

u32* GetVertexRingOffset() { return g_DrawHost.pfnGetRingOffset ? g_DrawHost.pfnGetRingOffset() : nullptr; }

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
