// Frame pacing and the frame-time values game logic reads.
//
// Each pass ends with PaceFrame on the main thread: it busy-waits on the
// microsecond clock (no sleep; one Clock::Spin per turn) until the time since
// the previous pass's end reaches one period of the target rate minus the
// lateness carried in. Lateness up to one period is paid off by shorter
// waits; more than one period (at most three are stored) lets the next pass
// end as soon as its work is done and is then dropped. The step multiplier
// (GetElapsedFrames) is the pass's length in periods, held to 1.0..3.0.
// On the game clock (plat::GameClock) PaceFrame waits for nothing: it ends
// the clock's pass, and every pass is one period (multiplier 1.0).
//
// The getters are read from every thread without locks; the values change
// only between task frames.
#pragma once

#include "base/types.h"

constexpr s32 FRAME_RATE_MODE_COUNT = 5;

// Target rate of the mode (60, 30, 20, 15, 60). An index outside 0..4 is
// ignored: the mode stays as it was.
void SetFrameRateMode(s32 iIndex);
s32 GetFrameRateMode();
s32 GetFrameRate();
f32 GetFrameRateF();
f32 GetElapsedFrames();
// Pins the step multiplier (held to 1.0..3.0) until the next PaceFrame.
void SetElapsedFrames(f32 fFrames);

// Constant step 0.5 and unit 1.0; the time scale (slow motion) and the stage
// speed default to 1.0.
f32 GetFrameStep();
f32 GetFrameUnit();
f32 GetTimeScale();
void SetTimeScale(f32 fScale);
f32 GetScaledFrameStep();
f32 GetScaledFrameUnit();
f32 GetStageSpeed();
void SetStageSpeed(f32 fSpeed);

// System start: the next PaceFrame only records the time (multiplier 1.0);
// frame start = now, lateness 0.
void ResetPacing();
void PaceFrame();
// Pacing state, for tests and diagnostics.
s32 GetFrameLateness();
u64 GetFrameStartTime();
