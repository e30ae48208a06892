// What the renderer reads of the code around it: the program's device and
// screen size (system/csystem.h, system/shared_state.h), the off-screen
// colour target (draw_host.h) and the camera's placement. A test bed that
// draws through a device of its own (a recording wrapper, say) names it with
// SetRenderDeviceOverride; null goes back to the program's device.
#pragma once

#include "base/types.h"
#include "system/matrix.h"

namespace plat {
class Device;
}  // namespace plat

struct TextureEntry;
class CCamera;

// A camera's placement as the shader constants read it.
struct ShaderCameraView {
    Vector4 vPosition;
    Vector4 vTarget;
    Matrix44 mView;
};

void SetRenderDeviceOverride(plat::Device* pDevice);
plat::Device* GetRenderDevice();  // null when none
s32 GetRenderScreenWidth();
s32 GetRenderScreenHeight();
TextureEntry* GetRenderOffscreenColorEntry();
// Fills *pOut from the camera; false for a null camera or output.
bool ReadShaderCamera(const CCamera* pCamera, ShaderCameraView* pOut);
