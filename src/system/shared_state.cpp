/*
 * Keeps a few process-wide values in file-local statics behind setter and getter pairs, and adds a
 * stateless range test. The setters store their arguments without checking or locking, so a reader
 * gets the last value written, or the initialiser below if none was.
 */
#include "system/shared_state.h"

namespace {

// Constant-initialised: no start-up work.
s32 s_iScreenWidth = 960;
s32 s_iScreenHeight = 544;
s32 s_iDeviceBackBufferWidth = 0;
s32 s_iDeviceBackBufferHeight = 0;
s32 s_iRenderPassMode = 0;
f32 s_fSeMaxDistance = 0.0f;


}  // namespace

void SetBackBufferSize(s32 iWidth, s32 iHeight)
{
    s_iScreenWidth = iWidth;
    s_iScreenHeight = iHeight;
}

s32 GetScreenWidth()
{
    return s_iScreenWidth;
}

s32 GetScreenHeight()
{
    return s_iScreenHeight;
}

void SetDeviceBackBufferSize(s32 iWidth, s32 iHeight)
{
    s_iDeviceBackBufferWidth = iWidth;
    s_iDeviceBackBufferHeight = iHeight;
}

s32 GetDeviceBackBufferWidth()
{
    return s_iDeviceBackBufferWidth;
}

s32 GetDeviceBackBufferHeight()
{
    return s_iDeviceBackBufferHeight;
}

void SetRenderPassMode(s32 iMode)
{
    s_iRenderPassMode = iMode;
}

s32 GetRenderPassMode()
{
    return s_iRenderPassMode;
}

void SetSeMaxDistance(f32 fDistance)
{
    s_fSeMaxDistance = fDistance;
}

f32 GetSeMaxDistance()
{
    return s_fSeMaxDistance;
}


bool IsInRange(f32 fStart, f32 fEnd, f32 fValue)
{
    // Taken first because equal ends would make the division below divide by zero.
    if (fStart == fEnd) {
        return fValue == fEnd;
    }
    if (fStart > fEnd) {
        return false;
    }
    // Half-open: for 10 to 20, value 10 gives t = 0 and passes, 20 gives t = 1 and fails.
    const f32 t = (fValue - fStart) / (fEnd - fStart);
    return t >= 0.0f && t < 1.0f;
}
