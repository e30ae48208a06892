// Small shared values and hooks: the back-buffer size, the render pass
// mode, the positional-sound distance, the frame-range test and a few
// trivial helpers that many classes share. Each value has one writer
// (named below); everything else only reads.
#pragma once

#include "base/types.h"

// Current back-buffer size in pixels; 960 x 544 until the device code sets it.
void SetBackBufferSize(s32 iWidth, s32 iHeight);
s32 GetScreenWidth();
s32 GetScreenHeight();

// Back-buffer size recorded when the device was created (0 x 0 before).
void SetDeviceBackBufferSize(s32 iWidth, s32 iHeight);
s32 GetDeviceBackBufferWidth();
s32 GetDeviceBackBufferHeight();

// Render pass mode 0..2: start-up sets 2; the story scenes and the
// render-to-texture pass save it, set 0 and restore it.
void SetRenderPassMode(s32 iMode);
s32 GetRenderPassMode();

// Maximum distance of positional sound effects; the sound engine's start-up
// sets it (3500.0), nothing else writes it. 0 before.
void SetSeMaxDistance(f32 fDistance);
f32 GetSeMaxDistance();


// The frame-range test: true when start = end = value; false when start >
// end; otherwise (value - start) / (end - start) lies in [0, 1).
bool IsInRange(f32 fStart, f32 fEnd, f32 fValue);
