// The graphics device and the start and stop of the runtime services
// around it.
//
// Device objects every frame uses: two 64 KiB index buffers of 16-bit
// indices (managed, write-only; the sequential one holds 0..32767, the quad
// one v, v+1, v+2, v+2, v+1, v+3 for each quad q = 0..5460 with v = 4q), a
// ring of two 2 MiB dynamic vertex buffers (their two pointers in a small
// block of the memory arena) and an off-screen colour target of the
// back-buffer size with a depth-stencil target (D24S8) of the same size.
//
// Created once by InitSystem (after the window, before the services that
// need it), reset by ResetDevice (chardware.h), released by TermSystem; all
// on the main thread while the task threads are idle. The device is made
// multithreaded: "DispThread" draws with it between those times.
#pragma once

#include "platform/device.h"
#include "base/types.h"

constexpr u32 INDEX_BUFFER_BYTES = 65536;
constexpr u32 SEQUENTIAL_INDEX_COUNT = 32768;
constexpr u32 QUAD_INDEX_QUADS = 5461;
constexpr u32 DYNAMIC_VERTEX_BUFFER_BYTES = 2097152;
constexpr s32 DYNAMIC_VERTEX_BUFFER_COUNT = 2;

// Creates the graphics system, the device (hardware with hardware vertex
// processing, then hardware with software processing, then the reference
// device, each multithreaded), the buffers and the off-screen targets at the
// back-buffer size. 0, or -1 on any failure.
s32 CreateDevice();
// CreateDevice, then the 1 ms timer period, the microsecond clock, the frame
// state, the job workers, the task threads, the file table, keyboard and
// mouse, the render defaults and the recovery lists. -1 when the device
// cannot be created (nothing else is started then).
s32 InitSystem();
// Stops and releases in this order: timer period, off-screen binding, job
// workers, task threads, files, keyboard, mouse, shaders, off-screen
// targets, device buffers, the device and the graphics system; the recovery
// lists are emptied last.
void TermSystem();

// Steps shared with ResetDevice and TermSystem.
bool CreateDirect3DDevice(s32 iWidth, s32 iHeight);
bool CreateDeviceBuffers(s32 iWidth, s32 iHeight);
void ReleaseDeviceBuffers();
bool CreateOffscreenTargets();
void ReleaseOffscreenTargets();

void SetExclusiveFullScreen(bool bExclusive);
bool IsExclusiveFullScreen();
// 0 A8R8G8B8 (what start-up selects), 1 R8G8B8; other values are ignored.
void SetOffscreenFormat(s32 iIndex);
s32 GetOffscreenFormat();

// The device and graphics system (null before CreateDevice / after TermSystem).
plat::Device* GetDevice();
plat::Display* GetGraphicsSystem();
plat::DeviceType GetCreatedDeviceType();
// The desktop mode read at device creation (its format is the back buffer's).
const plat::DisplayMode& GetDesktopDisplayMode();
// The presentation parameters in use.
const plat::PresentParams& GetPresentParams();
void SetPresentParams(const plat::PresentParams& rParams);

plat::IndexBuffer* GetSequentialIndexBuffer();
plat::IndexBuffer* GetQuadIndexBuffer();
// The current buffer of the ring (null when it could not be made) and the
// write offset into it, for the drawing code.
plat::VertexBuffer* GetDynamicVertexBuffer();
s32 GetDynamicVertexBufferIndex();
u32 GetDynamicWriteOffset();
void SetDynamicWriteOffset(u32 uOffset);
// Next buffer of the ring, write offset 0 (once a frame after Present).
void AdvanceDynamicVertexBuffer();

// The off-screen targets (null while released).
plat::Texture* GetOffscreenColorTexture();
plat::Surface* GetOffscreenColorSurface();
plat::Texture* GetOffscreenDepthTexture();
plat::Surface* GetOffscreenDepthSurface();

// Base of the game's long-lived objects (models, motions, the movie player):
// its only operation is the virtual destructor.
class CSystem {
public:
    virtual ~CSystem() = default;
};
