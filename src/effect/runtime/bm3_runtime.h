// The effect runtime's public face: the host's callback table and its
// request blocks, initialisation and shutdown, instance creation by
// effect-file name, the four per-frame instance operations, the scene
// parameters the host writes for each pass and the frame brackets of a
// draw pass. The instance layer (effect_layer.h) is the only caller.
//
// Device objects (the graphics object, the device, surfaces, textures) are
// opaque words here: the runtime includes nothing of the game.
#pragma once

#include "base/types.h"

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
    void* pColorTarget = nullptr;
    void* pDepthSurface = nullptr;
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
    u32 uInstanceCount;
    u8 bBuffered;
    void* pGraphics;
    void* pDevice;
};

struct Bm3InstanceDesc {
    const char* pszName;
    const void* pImage;  // null: the runtime asks the effect-file callback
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

bool Bm3Init(const Bm3InitParams& params);
void Bm3Shutdown();

// Null for a null name, an unknown file or no memory.
Bm3Instance* Bm3CreateInstance(const Bm3InstanceDesc& desc);
// Null does nothing.
void Bm3DestroyInstance(Bm3Instance* pInstance);

void Bm3UpdateInstance(Bm3Instance* pInstance);
void Bm3DrawInstance(Bm3Instance* pInstance);
bool Bm3IsInstanceDone(Bm3Instance* pInstance);
void Bm3RestartInstance(Bm3Instance* pInstance);

Bm3SceneParams* Bm3GetSceneParams();
void Bm3BeginFrame();
void Bm3EndFrame();
