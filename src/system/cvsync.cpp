// Frame pacing (see cvsync.h).
#include "system/cvsync.h"

#include "platform/clock.h"
#include "system/micro_clock.h"

namespace {

constexpr s32 kFrameRates[FRAME_RATE_MODE_COUNT] = {60, 30, 20, 15, 60};
constexpr f32 kFrameStep = 0.5f;
constexpr f32 kFrameUnit = 1.0f;
// The last stretch of a frame wait that is spun rather than slept, so a
// sleep that wakes late still ends the pass on time. The real clock's sleeps
// run with a minimal timer slack, so they wake within tens of microseconds
// (about 40 on a loaded virtual machine, nine wakes in ten); every
// microsecond spun is a microsecond of a core per pass.
constexpr u64 kSpinMicroseconds = 60;

s32 s_iFrameRateMode = 0;
f32 s_fElapsedFrames = 1.0f;
f32 s_fTimeScale = 1.0f;
f32 s_fStageSpeed = 1.0f;

u64 s_uFrameStart = 0;
s32 s_iLateness = 0;
bool s_bFirstFrame = true;

}  // namespace

void SetFrameRateMode(s32 iIndex)
{
    if (iIndex >= 0 && iIndex < FRAME_RATE_MODE_COUNT) {
        s_iFrameRateMode = iIndex;
    }
}

s32 GetFrameRateMode()
{
    return s_iFrameRateMode;
}

s32 GetFrameRate()
{
    return kFrameRates[s_iFrameRateMode];
}

f32 GetFrameRateF()
{
    return static_cast<f32>(GetFrameRate());
}

f32 GetElapsedFrames()
{
    return s_fElapsedFrames;
}

void SetElapsedFrames(f32 fFrames)
{
    s_fElapsedFrames = fFrames > 3.0f ? 3.0f : (fFrames >= 1.0f ? fFrames : 1.0f);
}

f32 GetFrameStep()
{
    return kFrameStep;
}

f32 GetFrameUnit()
{
    return kFrameUnit;
}

f32 GetTimeScale()
{
    return s_fTimeScale;
}

void SetTimeScale(f32 fScale)
{
    s_fTimeScale = fScale;
}

f32 GetScaledFrameStep()
{
    return kFrameStep * s_fTimeScale;
}

f32 GetScaledFrameUnit()
{
    return kFrameUnit * s_fTimeScale;
}

f32 GetStageSpeed()
{
    return s_fStageSpeed;
}

void SetStageSpeed(f32 fSpeed)
{
    s_fStageSpeed = fSpeed;
}

void ResetPacing()
{
    s_bFirstFrame = true;
    s_uFrameStart = GetMicroseconds();
    s_iLateness = 0;
}

void PaceFrame()
{
    // On the game clock a pass is one period, whatever it took.
    if (plat::GameClock* pGame = plat::GetGameClock()) {
        pGame->EndPass(static_cast<u64>(1000000.0f / GetFrameRateF()));
        s_uFrameStart = GetMicroseconds();
        s_bFirstFrame = false;
        s_iLateness = 0;
        s_fElapsedFrames = 1.0f;
        return;
    }
    const u64 uPrevious = s_uFrameStart;
    u64 uNow = GetMicroseconds();
    s_uFrameStart = uNow;
    if (s_bFirstFrame) {
        s_fElapsedFrames = 1.0f;
        s_bFirstFrame = false;
        return;
    }
    const f32 fPeriod = 1000000.0f / GetFrameRateF();
    const s64 iPeriod = static_cast<s64>(fPeriod);
    u64 uElapsed = 0;
    for (;;) {
        uElapsed = uNow - uPrevious;
        if (uElapsed != 0) {
            s_fElapsedFrames = static_cast<f32>(uElapsed) / fPeriod;
            const f64 fDue = (static_cast<f64>(uElapsed) + s_iLateness) / fPeriod;
            if (fDue >= 1.0) {
                break;
            }
        }
        // Sleep through most of the wait and spin only the last stretch: the
        // pass still ends on the first microsecond that is due, without
        // keeping a core busy.
        const f64 fLeft = fPeriod - (static_cast<f64>(uElapsed) + s_iLateness);
        const u64 uLeft = fLeft > 0.0 ? static_cast<u64>(fLeft) : 0;
        if (uLeft > kSpinMicroseconds) {
            plat::GetClock().Sleep(uLeft - kSpinMicroseconds);
        } else {
            plat::GetClock().Spin();
        }
        uNow = GetMicroseconds();
        s_uFrameStart = uNow;
    }
    s64 iLateness = s_iLateness > iPeriod ? 0 : s_iLateness;
    iLateness += static_cast<s64>(uElapsed) - iPeriod;
    if (iLateness < 0) {
        iLateness = 0;
    } else if (iLateness > 3 * iPeriod) {
        iLateness = 3 * iPeriod;
    }
    s_iLateness = static_cast<s32>(iLateness);
    if (s_fElapsedFrames < 1.0f) {
        s_fElapsedFrames = 1.0f;
    } else if (s_fElapsedFrames > 3.0f) {
        s_fElapsedFrames = 3.0f;
    }
}

s32 GetFrameLateness()
{
    return s_iLateness;
}

u64 GetFrameStartTime()
{
    return s_uFrameStart;
}
