// Hit-stop and slow motion: two global time effects that slow the action of
// a stage without touching the frame rate or the global time scale (which
// stays 1.0). Characters, attack controllers, shot emitters, items and
// effects ask for their scale each frame (GetHitStopScale) and multiply it
// into their own step.
//
// Slow motion: one scale below 1 for a time; its last frame is blended
// towards 1. Hit-stop: a further scale for everybody except up to eight
// exempt objects, for a time (0 or less: until EndHitStop).
//
// Life: ResetSlowMotion and ClearHitStop at the root task's start and at
// each stage set-up; UpdateSlowMotion then UpdateHitStop once a frame at the
// end of the stage's update phase. Plain globals written only on the task
// update thread; read by the party's animation job while nothing writes.
#pragma once

#include "base/types.h"

class CCast;

constexpr s32 HIT_STOP_EXEMPT_MAX = 8;
constexpr f32 SLOW_MOTION_MIN_SCALE = 0.01f;

struct SlowMotionRecord {
    f32 fSlowTime;    // time left in frame-step units
    f32 fSlowTarget;  // scale while running, never below 0.01
    f32 fSlowScale;   // current scale (1.0 when idle)
    u8 bSlowRunning;
};

struct HitStopRecord {
    const CCast* apStopExempt[HIT_STOP_EXEMPT_MAX];  // null = free
    f32 fStopScale;                                  // scale of everyone else
    f32 fStopTime;                                   // not above 0: no limit
    u8 bStopRunning;
};

void ResetSlowMotion();
// Nothing changes when a slow motion runs with more time left than fTime;
// else it (re)starts with fTime and fScale (0.01 at least). The scale acts
// from the next UpdateSlowMotion. Returns whether one was running.
bool StartSlowMotion(f32 fTime, f32 fScale);
// Returns whether one was running; the global time scale goes back to 1.0.
bool StopSlowMotion();
void UpdateSlowMotion();
bool IsSlowMotionRunning();
f32 GetSlowMotionScale();

void ClearHitStop();
// The object (may be null) becomes exempt; scale and time are overwritten.
void StartHitStop(const CCast* pObject, f32 fScale, f32 fTime);
// Nothing when listed already or all eight entries are taken.
void AddHitStopExempt(const CCast* pObject);
bool IsHitStopExempt(const CCast* pObject);
bool IsHitStopActive();
void UpdateHitStop();
// Not running, no exempt objects; scale and time are left as they were.
void EndHitStop();

// The time scale of an object: the slow-motion scale, times the hit-stop
// scale while one runs unless the object is exempt; an event-driven
// character runs at 1.0 during a hit-stop. Null gets the full hit-stop.
f32 GetHitStopScale(CCast* pObject);
// As GetHitStopScale without the event-driven rule (effects by owner).
f32 GetHitStopScaleForEffects(CCast* pOwner);

// The records, for diagnostics and tests.
const SlowMotionRecord& GetSlowMotionRecord();
const HitStopRecord& GetHitStopRecord();
