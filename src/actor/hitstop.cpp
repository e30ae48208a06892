// Hit-stop and slow motion records and their per-frame advance.
#include "actor/hitstop.h"

#include <cstring>

#include "actor/ccast.h"
#include "system/cvsync.h"

namespace {

SlowMotionRecord s_slow = {0.0f, 0.0f, 1.0f, 0};
HitStopRecord s_stop = {};

// Picks the scale for one object. With slow motion at 0.5 and a hit-stop of 0.25, an ordinary
// object gets 0.125, an exempt one 0.5, and an event-driven character under bEventRule 1.0, which
// drops the slow motion as well.
f32 ScaleFor(CCast* pObject, bool bEventRule)
{
    const f32 fBase = s_slow.fSlowScale;
    if (s_stop.bStopRunning == 0) {
        return fBase;
    }
    // Has to precede the exemption test: free entries are null, so a null object would match one
    // there and pass as exempt.
    if (pObject == nullptr) {
        return s_stop.fStopScale * fBase;
    }
    if (bEventRule && ToCharaPart(pObject) != nullptr && pObject->IsEventDriven()) {
        return 1.0f;
    }
    if (IsHitStopExempt(pObject)) {
        return fBase;
    }
    return s_stop.fStopScale * fBase;
}

}  // namespace

void ResetSlowMotion()
{
    // The fill leaves fSlowScale at 0, which would freeze each step multiplied by it, so it must
    // go back to 1 right after.
    std::memset(&s_slow, 0, sizeof(s_slow));
    s_slow.fSlowScale = 1.0f;
}

bool StartSlowMotion(f32 fTime, f32 fScale)
{
    const bool bWasRunning = s_slow.bSlowRunning != 0;
    if (bWasRunning && s_slow.fSlowTime > fTime) {
        return true;
    }
    s_slow.fSlowTime = fTime;
    s_slow.fSlowTarget = fScale <= SLOW_MOTION_MIN_SCALE ? SLOW_MOTION_MIN_SCALE : fScale;
    s_slow.bSlowRunning = 1;
    return bWasRunning;
}

// fSlowScale is not touched here; it returns to 1 at the next UpdateSlowMotion, which finds the
// record idle.
bool StopSlowMotion()
{
    const bool bWasRunning = s_slow.bSlowRunning != 0;
    s_slow.fSlowTime = 0.0f;
    s_slow.fSlowTarget = 1.0f;
    if (bWasRunning) {
        SetTimeScale(1.0f);
    }
    s_slow.bSlowRunning = 0;
    return bWasRunning;
}

void UpdateSlowMotion()
{
    if (s_slow.bSlowRunning == 0) {
        s_slow.fSlowScale = 1.0f;
        return;
    }
    if (s_slow.fSlowTime <= 0.0f) {
        s_slow.fSlowScale = 1.0f;
        s_slow.bSlowRunning = 0;
        return;
    }
    const f32 s = GetFrameStep();
    s_slow.fSlowTime -= s;
    // Below this test the time was above 0 before the subtraction and is negative now, so s is
    // above 0 and safe as a divisor. Example: target 0.5, 0.25 left, step 1 gives -0.75 and a
    // scale of 0.5 + 0.5 * 0.75 = 0.875. The record ends on the next update.
    if (s_slow.fSlowTime >= 0.0f) {
        s_slow.fSlowScale = s_slow.fSlowTarget;
        return;
    }
    // The time ended inside this frame: the rest of the frame runs at 1.
    s_slow.fSlowScale = s_slow.fSlowTarget + (1.0f - s_slow.fSlowTarget) * (-s_slow.fSlowTime) / s;
}

bool IsSlowMotionRunning() { return s_slow.bSlowRunning != 0; }

f32 GetSlowMotionScale() { return s_slow.fSlowScale; }

void ClearHitStop() { std::memset(static_cast<void*>(&s_stop), 0, sizeof(s_stop)); }

// Exempt objects add up: starting again while a stop runs keeps those already listed.
void StartHitStop(const CCast* pObject, f32 fScale, f32 fTime)
{
    AddHitStopExempt(pObject);
    s_stop.fStopScale = fScale;
    s_stop.fStopTime = fTime;
    s_stop.bStopRunning = 1;
}

void AddHitStopExempt(const CCast* pObject)
{
    if (IsHitStopExempt(pObject)) {
        return;  // also a null object: it matches a free entry
    }
    for (const CCast*& p : s_stop.apStopExempt) {
        if (p == nullptr) {
            p = pObject;
            return;
        }
    }
}

bool IsHitStopExempt(const CCast* pObject)
{
    for (const CCast* p : s_stop.apStopExempt) {
        if (p == pObject) {
            return true;
        }
    }
    return false;
}

bool IsHitStopActive() { return s_stop.bStopRunning != 0; }

void UpdateHitStop()
{
    // A stop started with a time of 0 or less does not enter this branch, so it lasts until
    // EndHitStop is called.
    if (s_stop.fStopTime > 0.0f) {
        s_stop.fStopTime -= GetFrameStep();
        if (s_stop.fStopTime <= 0.0f) {
            EndHitStop();
        }
    }
}

void EndHitStop()
{
    s_stop.bStopRunning = 0;
    for (const CCast*& p : s_stop.apStopExempt) {
        p = nullptr;
    }
}

f32 GetHitStopScale(CCast* pObject) { return ScaleFor(pObject, true); }

f32 GetHitStopScaleForEffects(CCast* pOwner) { return ScaleFor(pOwner, false); }

const SlowMotionRecord& GetSlowMotionRecord() { return s_slow; }

const HitStopRecord& GetHitStopRecord() { return s_stop; }
