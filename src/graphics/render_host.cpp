/*
 * Forwards the renderer's questions about device, screen size, off-screen target and camera to the
 * program's own functions, with one static pointer that can take the device's place.
 */
#include "graphics/render_host.h"

#include "graphics/ccamera.h"
#include "graphics/draw_host.h"
#include "system/csystem.h"
#include "system/shared_state.h"

namespace {

plat::Device* s_pDeviceOverride = nullptr;

}  // namespace

void SetRenderDeviceOverride(plat::Device* pDevice) { s_pDeviceOverride = pDevice; }

plat::Device* GetRenderDevice() { return s_pDeviceOverride ? s_pDeviceOverride : GetDevice(); }

s32 GetRenderScreenWidth() { return GetScreenWidth(); }

s32 GetRenderScreenHeight() { return GetScreenHeight(); }

TextureEntry* GetRenderOffscreenColorEntry() { return GetOffscreenColorEntry(); }

bool ReadShaderCamera(const CCamera* pCamera, ShaderCameraView* pOut)
{
    // Both pointers are tested before anything is written, so on false the caller's view is
    // unchanged.
    if (pCamera == nullptr || pOut == nullptr) {
        return false;
    }
    pCamera->GetPosition(&pOut->vPosition);
    pCamera->GetTarget(&pOut->vTarget);
    pCamera->GetView(&pOut->mView);
    return true;
}
