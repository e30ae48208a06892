#include "graphics/render_host.h"

namespace {

constexpr s32 DEFAULT_SCREEN_WIDTH = 960;
constexpr s32 DEFAULT_SCREEN_HEIGHT = 544;

RenderHost g_Host;

}  // namespace

void SetRenderHost(const RenderHost& host) { g_Host = host; }

const RenderHost& GetRenderHost() { return g_Host; }

plat::Device* GetRenderDevice() { return g_Host.pfnGetDevice ? g_Host.pfnGetDevice() : nullptr; }

s32 GetRenderScreenWidth() { return g_Host.pfnGetScreenWidth ? g_Host.pfnGetScreenWidth() : DEFAULT_SCREEN_WIDTH; }

s32 GetRenderScreenHeight()
{
    return g_Host.pfnGetScreenHeight ? g_Host.pfnGetScreenHeight() : DEFAULT_SCREEN_HEIGHT;
}

TextureEntry* GetRenderOffscreenColorEntry()
{
    return g_Host.pfnGetOffscreenColorEntry ? g_Host.pfnGetOffscreenColorEntry() : nullptr;
}

bool ReadShaderCamera(const CCamera* pCamera, ShaderCameraView* pOut)
{
    if (pCamera == nullptr || pOut == nullptr || g_Host.pfnReadCamera == nullptr) {
        return false;
    }
    return g_Host.pfnReadCamera(pCamera, pOut);
}
