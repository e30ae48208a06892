// The effect runtime's public face: the host's callback table and its
// request blocks, initialisation and shutdown, instance creation by
// effect-file name, the four per-frame instance operations, the scene
// parameters the host writes for each pass and the frame brackets of a
// draw pass. The instance layer (effect_layer.h) is the only caller.
//
// The runtime includes nothing of the game: it draws through the platform's
// graphics device (platform/device.h), and textures reach it as device
// textures through the callbacks. Callback request blocks carry textures as
// plain addresses (the game's device textures).
//
// Calling order: the callbacks (one table, Bm3SetHostCallbacks, or the
// sixteen setters), Bm3Init, then any number of create / update / draw /
// restart / destroy calls with Bm3BeginFrame and Bm3EndFrame around each
// pass of draws, and Bm3Shutdown last, after every instance is destroyed.
// No locks: the host keeps update and draw apart.
#pragma once

#include "base/types.h"

namespace plat {
class Device;
class Texture;
}

// Scene parameters of the pass being drawn; the host writes them.
struct Bm3SceneParams {
    f32 afView[16] = {};
    f32 afProjection[16] = {};
    s32 iScreenWidth = 0;
    s32 iScreenHeight = 0;
    f32 fNear = 1.0f;
    f32 fFar = 10000.0f;
    f32 fFovDegrees = 45.0f;
    f32 afLightDir[3] = {-1.0f, -1.0f, 0.2f};
    f32 afLightColor[3] = {0.6f, 0.6f, 0.6f};
    f32 afAmbient[3] = {0.3f, 0.3f, 0.3f};
    f32 afConstant[3] = {0.1f, 0.1f, 0.1f};
    f32 afDepthRange[2] = {0.0f, 1.0f};
    f32 fUpdateFactor = 1.0f;
    plat::Texture* pColorTarget = nullptr;   // the game's off-screen colour target ("@backbuffer0")
    plat::Texture* pDepthSurface = nullptr;  // the scene depth the mesh draws read on stage 2
};

// Host part of an instance record: written by the host before each update
// and draw; the internal part stays the runtime's.
struct Bm3Instance {
    f32 fStep = 1.0f;
    u8 bStopRequest = 0;
    f32 afPosition[3] = {};
    f32 afRotation[3] = {};
    f32 afScale[3] = {1.0f, 1.0f, 1.0f};
    const f32* pMatrix = nullptr;  // 16 floats; replaces the transform when set
    f32 afOffset[3] = {};
    f32 afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    void* pInternal = nullptr;
};

struct Bm3AllocRequest {
    u32 uSize;
    u32 uAlignment;
    void* pResult;
};

struct Bm3FreeRequest {
    void* pAddress;
};

struct Bm3FileRequest {
    const char* pszName;
    const void* pImage;
    u32 uSize;
    u32 uUserValue;
};

struct Bm3FileReleaseRequest {
    const char* pszName;
    const void* pImage;
    u32 uUserValue;
};

struct Bm3TextureRequest {
    const char* pszName;
    u8 uRequest;
    void* pTexture;
    void* pUserValue;
};

struct Bm3TextureReleaseRequest {
    void* pUserValue;
    void* pTexture;
};

struct Bm3InitBlock {
    const void* pAddress;
    u32 uSize;
    u32 uThird;
};

struct Bm3ShutdownRequest {
    const void* pAddress;
    u32 uThird;
};

struct Bm3RenderTargetRequest {
    void* pTexture;
    void* pUserValue;
    const char* pszBinding;
    const char* pszEffect;
    void* pResult;
};

struct Bm3InitParams {
    u32 uInstanceCount;     // not read
    u8 bBuffered;
    void* pGraphics;        // the graphics object; must be given, kept only
    plat::Device* pDevice;
};

struct Bm3InstanceDesc {
    const char* pszName;
    const void* pImage = nullptr;  // null: the runtime finds the file through the effect-file callback
    u32 uSize = 0;                 // the image's bytes, when an image is given
};

using Bm3AllocFunc = void (*)(Bm3AllocRequest* pRequest);
using Bm3FreeFunc = void (*)(Bm3FreeRequest* pRequest);
using Bm3FileFunc = void (*)(Bm3FileRequest* pRequest);
using Bm3FileReleaseFunc = void (*)(Bm3FileReleaseRequest* pRequest);
using Bm3TextureFunc = void (*)(Bm3TextureRequest* pRequest);
using Bm3TextureReleaseFunc = void (*)(Bm3TextureReleaseRequest* pRequest);
using Bm3InitFunc = void (*)(Bm3InitBlock* pBlock);
using Bm3ShutdownFunc = void (*)(Bm3ShutdownRequest* pRequest);
using Bm3RenderTargetFunc = void (*)(Bm3RenderTargetRequest* pRequest);

// The host's callback table as one object; Bm3SetHostCallbacks installs all
// sixteen entries (a null entry is unset and behaves as a failure).
struct Bm3HostCallbacks {
    Bm3AllocFunc pfnAlloc;
    Bm3FreeFunc pfnFree;
    Bm3AllocFunc pfnAllocKind2;
    Bm3FreeFunc pfnFreeKind2;
    Bm3AllocFunc pfnAllocKind1;
    Bm3FreeFunc pfnFreeKind1;
    Bm3TextureFunc pfnTexture;
    Bm3TextureReleaseFunc pfnTextureRelease;
    Bm3FileFunc pfnEffectFile;
    Bm3FileReleaseFunc pfnEffectFileRelease;
    Bm3FileFunc pfnModelFile;
    Bm3FileReleaseFunc pfnModelFileRelease;
    Bm3InitFunc pfnInit;
    Bm3ShutdownFunc pfnShutdown;
    Bm3RenderTargetFunc pfnRenderTarget;
    u32 uUserValue;
};
void Bm3SetHostCallbacks(const Bm3HostCallbacks& callbacks);

// Callback setters: each stores its function and answers true.
bool Bm3SetAllocFunc(Bm3AllocFunc pFunc);
bool Bm3SetFreeFunc(Bm3FreeFunc pFunc);
bool Bm3SetAllocFuncKind1(Bm3AllocFunc pFunc);
bool Bm3SetFreeFuncKind1(Bm3FreeFunc pFunc);
bool Bm3SetAllocFuncKind2(Bm3AllocFunc pFunc);
bool Bm3SetFreeFuncKind2(Bm3FreeFunc pFunc);
bool Bm3SetTextureFunc(Bm3TextureFunc pFunc);
bool Bm3SetTextureReleaseFunc(Bm3TextureReleaseFunc pFunc);
bool Bm3SetEffectFileFunc(Bm3FileFunc pFunc);
bool Bm3SetEffectFileReleaseFunc(Bm3FileReleaseFunc pFunc);
bool Bm3SetModelFileFunc(Bm3FileFunc pFunc);
bool Bm3SetModelFileReleaseFunc(Bm3FileReleaseFunc pFunc);
bool Bm3SetInitFunc(Bm3InitFunc pFunc);
bool Bm3SetShutdownFunc(Bm3ShutdownFunc pFunc);
bool Bm3SetRenderTargetFunc(Bm3RenderTargetFunc pFunc);
bool Bm3SetUserValue(u32 uValue);

// False when the allocate callback gives no memory, the renderer cannot be
// made (no graphics object or device), the init callback is missing or
// answers no address, or the shader bank it answers does not fit its size.
bool Bm3Init(const Bm3InitParams& params);
// Releases the GPU emitters' resources, calls the shutdown callback and
// destroys the renderer; callbacks and registries stay.
void Bm3Shutdown();

// Null for a null name, a name of 128 characters or more, an unknown or
// refused file or no memory; every reference taken is given back then.
Bm3Instance* Bm3CreateInstance(const Bm3InstanceDesc& desc);
// Null does nothing.
void Bm3DestroyInstance(Bm3Instance* pInstance);

void Bm3UpdateInstance(Bm3Instance* pInstance);
void Bm3DrawInstance(Bm3Instance* pInstance);
bool Bm3IsInstanceDone(Bm3Instance* pInstance);
void Bm3RestartInstance(Bm3Instance* pInstance);

Bm3SceneParams* Bm3GetSceneParams();
void Bm3BeginFrame();
// Ends the scene and clears the renderer's requested state and shadow.
void Bm3EndFrame();
// Buffered mode only: the current parameters go to slot k and the other slot becomes k.
void Bm3FlipSceneParams();
// Device loss and reset of one instance (null does nothing).
void Bm3ReleaseDeviceResources(Bm3Instance* pInstance);
void Bm3RestoreDeviceResources(Bm3Instance* pInstance);

struct Bm3Statistics;
// Fills the buffer totals and answers the block.
const Bm3Statistics* Bm3GetStatistics();
// Zeroes the draw counters and the GPU particle count.
void Bm3ResetFrameStatistics();
