// Emission: when the slots of a particle-emitting node emit, and how many
// particles they may hold.
//
// Every emitting node type (the generator 0 and the emitter kinds 2, 3, 4,
// 6, 7) carries the same group of emission settings at its own offsets of
// the record; they are read once into Bm3EmissionSettings. Each slot of such
// a node starts with a Bm3EmissionTimer in one of two layouts: the key timer
// (a table of keys fired at fractions of a period, the period repeated
// keyRepeat times or forever) or the interval timer (windows of a fixed
// length with one emission every interval inside, random pauses between
// windows). Time is integer ticks, 10000 to a frame, so schedules do not
// drift; only the key fractions and the emission offsets pass through floats.
//
// Degenerate settings never hang or divide by zero: an interval of 0 ticks
// or less counts as one tick; a key period of 0 ticks or less neither wraps
// nor emits; an interval schedule whose windows and pauses take no time
// (window < 0, or window 0 without a positive pause) or whose emissions
// carry no particle never emits; a window and pause of no time end the
// step; every capacity is at least 1.
#pragma once

#include <cstring>

#include "base/types.h"
#include "effect/emitter/bm3_rand.h"
#include "effect/runtime/bm3_file.h"

struct Bm3UpdateContext;

struct Bm3EmissionSettings {
    u8 uEnabled;                // the generator has no such field: always 1
    u8 uParticleLoop;
    u8 uEmitForever;
    u8 uKeysLoop;
    s32 iStartDelay;            // frames
    s32 iStartDelayRange;
    s32 iLifetime;
    s32 iLifetimeRange;
    s32 iCountPerEmission;
    s32 iWindow;
    s32 iMaxWindows;
    s32 iWindowDelay;
    s32 iWindowDelayRange;
    s32 iKeyRepeat;
    f32 fInterval;              // frames
    u32 uKeyedMode;             // non-zero: the key table drives emission
    const Bm3CurveKey* pKeys;   // count in the fourth float, time (0..1) in the fifth
    u32 uKeyCount;              // 0 when the table is missing
};

// Key i of the settings' table, copied out: the table lies in the file's
// data block, which need not be aligned for the key's floats.
inline Bm3CurveKey Bm3EmissionKey(const Bm3EmissionSettings& s, u32 i)
{
    Bm3CurveKey k;
    std::memcpy(&k, reinterpret_cast<const u8*>(s.pKeys) + u64{i} * sizeof(Bm3CurveKey), sizeof(k));
    return k;
}

// Reads the settings of a node of an emitting type; false (settings
// cleared, enabled 0) for any other type or a null node.
bool Bm3ReadEmissionSettings(const CBm3File* pFile, const Bm3FileNode* pNode, Bm3EmissionSettings* pOut);
bool Bm3IsEmittingType(u32 uType);

struct Bm3KeyTimer {
    s32 iRepeatsLeft;
    u32 uUnused;
    s32 iPeriod;                // ticks of one period
    s32 iTimeInPeriod;          // ticks
    u8 uDone;
    u8 auPad[3];
    u32 auSpare[2];
};

struct Bm3IntervalTimer {
    s32 iWindowLeft;            // ticks left in the current window
    s32 iNextEmission;          // ticks until the next emission
    s32 iPauseLeft;             // ticks left of the pause after a window
    u32 uEmittedTotal;
    s32 iEmittedInWindow;
    u32 uEmitLimit;
    u8 uDone;
    u8 auPad[3];
};

// The two layouts share the words; the node's keyed mode picks one.
union Bm3EmissionTimer {
    Bm3KeyTimer key;
    Bm3IntervalTimer interval;
};
static_assert(sizeof(Bm3EmissionTimer) == 28);

// Called by the timers once per emission with the particles to create.
// The update context's dt during the call is the time from the start of
// the part of the frame being run to the emission (0 for the key timer).
using Bm3EmitFn = void (*)(void* pState, void* pSlot, Bm3UpdateContext* pContext, u32 uCount);

// One draw rand(n): a step of the source taken modulo n; 0 when n is 0 (the step is still taken).
u32 Bm3RandBelow(Bm3Rand* pRandom, u32 n);
// Lifetime of a new particle in ticks: v = rand(2 range) - range + base in
// 64 bits (a range of 0 or less draws nothing from the spread but still
// takes its step), v of 0 or less becoming 1, times 10000 (saturated).
s32 Bm3DrawLifetimeTicks(Bm3Rand* pRandom, s32 iBase, s32 iRange);
// A slot's start delay in ticks: minus max(0, rand(2 range) - range + base) x 10000.
s32 Bm3DrawStartDelayTicks(Bm3Rand* pRandom, s32 iBase, s32 iRange);
// The pause after a window: (delay + rand(range)) x 10000 ticks.
s32 Bm3DrawPauseTicks(Bm3Rand* pRandom, s32 iDelay, s32 iRange);

// v frames as ticks, saturated to the tick range.
s32 Bm3FramesToTicks(s64 iFrames);
// The interval in ticks as the timers use it: trunc(interval x 10000), at least 1.
s32 Bm3IntervalTicks(f32 fInterval);
// Emissions per window: ceil(window / interval) as the timers and the
// capacity take it, at least 1.
u32 Bm3EmissionsPerWindow(s32 iWindow, f32 fInterval);

// Starts a slot's timer in the node's mode.
void Bm3StartTimer(Bm3EmissionTimer* pTimer, const Bm3EmissionSettings& s);
// The timer has ended its emission (done, or its schedule is used up).
bool Bm3TimerFinished(const Bm3EmissionTimer& t, const Bm3EmissionSettings& s);
// The end-request byte of the timer's layout.
void Bm3SetTimerDone(Bm3EmissionTimer* pTimer, const Bm3EmissionSettings& s, u8 uDone);

// The two schedules for the update context's current dt.
void Bm3StepKeyTimer(Bm3UpdateContext* pContext, const Bm3EmissionSettings& s, Bm3EmissionTimer* pTimer,
                     Bm3EmitFn pfnEmit, void* pState, void* pSlot);
// uHeld: particles the slot holds. One interval step makes at most about
// that many twice over: emissions whose particles the same step would
// overwrite are passed over (their time and counts still run), and a step
// that has made eight slots' worth ends there.
void Bm3StepIntervalTimer(Bm3UpdateContext* pContext, const Bm3EmissionSettings& s, Bm3Rand* pRandom,
                          Bm3EmissionTimer* pTimer, Bm3EmitFn pfnEmit, void* pState, void* pSlot, u32 uHeld);
// The node's mode picks the schedule.
void Bm3StepTimer(Bm3UpdateContext* pContext, const Bm3EmissionSettings& s, Bm3Rand* pRandom, Bm3EmissionTimer* pTimer,
                  Bm3EmitFn pfnEmit, void* pState, void* pSlot, u32 uHeld);

// Particles one slot must hold (at least 1), or 0 when the count does not
// fit 32 bits. uTimeLimit: frames the parent lives (0: no limit).
u32 Bm3EmissionCapacity(const Bm3EmissionSettings& s, u32 uTimeLimit);

// The longest time, in frames, a node can keep particles alive after it
// starts; 0 means no bound. 32-bit wrapping arithmetic throughout.
u32 Bm3EmissionDuration(const Bm3EmissionSettings& s);
