// What the immediate drawers and screen captures need of the device code:
// the two shared index buffers, the ring of dynamic vertex buffers with its
// write offset, the off-screen depth entry and the off-screen binding of the
// frame. The device code owns all of them (it makes them at device creation,
// releases and makes them again around a reset, and advances the ring once a
// frame); it registers these callbacks at start-up. Until then the defaults
// answer: no buffers (nothing is drawn), no depth entry, targets not bound.
//
// The device and the off-screen colour entry come from render_host.h.
#pragma once

#include "system/types.h"

namespace plat {
class IndexBuffer;
class VertexBuffer;
}  // namespace plat

struct TextureEntry;

// The sequential index buffer holds 0, 1, 2, ...; the quad index buffer
// v, v+1, v+2, v+2, v+1, v+3 for each quad with first vertex v = 4q. Their
// sizes and the ring's are read from the buffers themselves.
struct DeviceDrawHost {
    plat::IndexBuffer* (*pfnGetSequentialIndices)() = nullptr;
    plat::IndexBuffer* (*pfnGetQuadIndices)() = nullptr;
    // The ring's current buffer and its write offset (each lock advances it).
    plat::VertexBuffer* (*pfnGetRingBuffer)() = nullptr;
    u32* (*pfnGetRingOffset)() = nullptr;
    TextureEntry* (*pfnGetOffscreenDepthEntry)() = nullptr;
    // Whether the off-screen targets are bound for the current pass.
    bool (*pfnIsOffscreenBound)() = nullptr;
    // Marks them not bound (their surfaces stay where they are).
    void (*pfnUnmarkOffscreenBound)() = nullptr;
    // Binds them again with the depth choice they were bound with.
    void (*pfnRebindOffscreenTarget)() = nullptr;
};

// Replaces the whole table (unset entries fall back to the defaults).
void SetDeviceDrawHost(const DeviceDrawHost& host);
const DeviceDrawHost& GetDeviceDrawHost();

plat::IndexBuffer* GetDrawSequentialIndices();  // null when none
plat::IndexBuffer* GetDrawQuadIndices();
plat::VertexBuffer* GetVertexRingBuffer();
u32* GetVertexRingOffset();  // null when none
bool IsOffscreenTargetBound();
void UnmarkOffscreenTargetBound();
void RebindOffscreenTarget();
