// What the immediate drawers and screen captures need of the device code
// (system/csystem.h, system/frame_present.h): the two shared index buffers,
// the ring of dynamic vertex buffers with its write offset, the off-screen
// colour and depth targets as texture entries, and the off-screen binding of
// the frame. The device code owns all of them: it makes them at device
// creation, releases and makes them again around a reset, and advances the
// ring once a frame.
//
// By default every call goes to the device code. A test bed may register its
// own callbacks instead (SetDeviceDrawHost); an unset callback keeps the
// default.
//
// The sequential index buffer holds 0, 1, 2, ...; the quad index buffer
// v, v+1, v+2, v+2, v+1, v+3 for each quad with first vertex v = 4q. Their
// sizes and the ring's are read from the buffers themselves.
#pragma once

#include "base/types.h"

namespace plat {
class IndexBuffer;
class VertexBuffer;
}  // namespace plat

struct TextureEntry;

struct DeviceDrawHost {
    plat::IndexBuffer* (*pfnGetSequentialIndices)() = nullptr;
    plat::IndexBuffer* (*pfnGetQuadIndices)() = nullptr;
    // The ring's current buffer and the write offset into it (each lock advances it).
    plat::VertexBuffer* (*pfnGetRingBuffer)() = nullptr;
    u32 (*pfnGetRingOffset)() = nullptr;
    void (*pfnSetRingOffset)(u32 uOffset) = nullptr;
    TextureEntry* (*pfnGetOffscreenColorEntry)() = nullptr;
    TextureEntry* (*pfnGetOffscreenDepthEntry)() = nullptr;
    // Whether the off-screen targets are bound for the current pass.
    bool (*pfnIsOffscreenBound)() = nullptr;
    // Marks them not bound (their surfaces stay where they are).
    void (*pfnUnmarkOffscreenBound)() = nullptr;
    // Binds them again with the depth choice they were bound with.
    void (*pfnRebindOffscreenTarget)() = nullptr;
};

// Replaces the whole table (unset entries fall back to the device code).
void SetDeviceDrawHost(const DeviceDrawHost& host);

plat::IndexBuffer* GetDrawSequentialIndices();  // null when none
plat::IndexBuffer* GetDrawQuadIndices();
plat::VertexBuffer* GetVertexRingBuffer();
u32 GetVertexRingOffset();
void SetVertexRingOffset(u32 uOffset);
bool IsOffscreenTargetBound();
void UnmarkOffscreenTargetBound();
void RebindOffscreenTarget();

// The off-screen colour and depth targets of the device code as texture
// entries (kinds target and depth, clamped, linear, resolving to themselves),
// refreshed on every call; null while the targets do not exist. The entries
// only view the device code's objects: they hold no reference and are never
// registered for recovery.
TextureEntry* GetOffscreenColorEntry();
TextureEntry* GetOffscreenDepthEntry();
