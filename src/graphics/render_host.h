// What the renderer needs from code that is built around it: the device and
// back-buffer size (device creation and reset), the off-screen colour target,
// the camera's placement, and the drawers that fill their technique slots once
// the shader bank is built. The owners register these at start-up; until then
// the defaults answer: no device (every device call is skipped), a 960 x 544
// screen, no off-screen entry, no camera, no drawers.
#pragma once

#include "system/matrix.h"
#include "base/types.h"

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

struct RenderHost {
    plat::Device* (*pfnGetDevice)() = nullptr;
    s32 (*pfnGetScreenWidth)() = nullptr;
    s32 (*pfnGetScreenHeight)() = nullptr;
    TextureEntry* (*pfnGetOffscreenColorEntry)() = nullptr;
    // Fills *pOut from the camera; false when it cannot.
    bool (*pfnReadCamera)(const CCamera* pCamera, ShaderCameraView* pOut) = nullptr;
    // Run at the end of building the shader bank, in this order.
    void (*pfnInitSpriteTechniques)() = nullptr;
    void (*pfnInitPrimTechniques)() = nullptr;
};

// Replaces the whole table (unset entries fall back to the defaults).
void SetRenderHost(const RenderHost& host);
const RenderHost& GetRenderHost();

plat::Device* GetRenderDevice();  // null when none
s32 GetRenderScreenWidth();
s32 GetRenderScreenHeight();
TextureEntry* GetRenderOffscreenColorEntry();
bool ReadShaderCamera(const CCamera* pCamera, ShaderCameraView* pOut);
