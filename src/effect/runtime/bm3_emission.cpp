#include "effect/runtime/bm3_emission.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "effect/runtime/bm3_root.h"

namespace {

// Record offsets of the settings per emitting type; enabled 0 = no such field.
struct SettingOffsets {
    u32 uType;
    u16 uEnabled, uParticleLoop, uEmitForever, uKeysLoop;
    u16 uStartDelay, uStartDelayRange, uLifetime, uLifetimeRange;
    u16 uCount, uWindow, uMaxWindows, uWindowDelay, uWindowDelayRange, uKeyRepeat;
    u16 uInterval, uKeyedMode, uKeyCount;
};

constexpr SettingOffsets OFFSETS[] = {
    {0, 0, 105, 106, 107, 120, 124, 128, 132, 144, 148, 152, 156, 160, 164, 220, 256, 264},
    {2, 312, 313, 315, 316, 340, 344, 348, 352, 364, 368, 372, 376, 380, 384, 520, 616, 624},
    {3, 216, 217, 219, 220, 240, 244, 248, 252, 264, 268, 272, 276, 280, 284, 420, 520, 528},
    {4, 120, 121, 123, 124, 140, 144, 148, 152, 164, 168, 172, 176, 180, 184, 228, 320, 328},
    {6, 264, 265, 267, 268, 292, 296, 300, 304, 316, 320, 324, 328, 332, 336, 472, 584, 592},
    {7, 248, 249, 250, 251, 272, 276, 280, 284, 296, 300, 304, 308, 312, 316, 452, 584, 592},
};

const SettingOffsets* OffsetsOf(u32 uType)
{
    for (const SettingOffsets& o : OFFSETS) {
        if (o.uType == uType) {
            return &o;
        }
    }
    return nullptr;
}

constexpr s32 TICK_MAX = std::numeric_limits<s32>::max();
constexpr s32 TICK_MIN = std::numeric_limits<s32>::min();

s32 Saturate(s64 v)
{
    return v > TICK_MAX ? TICK_MAX : (v < TICK_MIN ? TICK_MIN : static_cast<s32>(v));
}

// Wrapping 32-bit arithmetic, as the record's integers are combined.
s32 Wrap(u32 v)
{
    s32 r;
    std::memcpy(&r, &v, sizeof(r));
    return r;
}

void Emit(Bm3UpdateContext* pContext, f32 fDt, u32 uCount, Bm3EmitFn pfnEmit, void* pState, void* pSlot)
{
    const f32 fSaved = pContext->fDt;
    pContext->fDt = fDt;
    pfnEmit(pState, pSlot, pContext, uCount);
    pContext->fDt = fSaved;
}

// The interval schedule cannot use time: every emission would follow the
// last at once and a step would never end.
bool IntervalStands(const Bm3EmissionSettings& s)
{
    return s.iCountPerEmission <= 0 || s.iWindow < 0 || (s.iWindow == 0 && s.iWindowDelay <= 0);
}

}  // namespace

bool Bm3IsEmittingType(u32 uType)
{
    return OffsetsOf(uType) != nullptr;
}

bool Bm3ReadEmissionSettings(const CBm3File* pFile, const Bm3FileNode* pNode, Bm3EmissionSettings* pOut)
{
    std::memset(pOut, 0, sizeof(*pOut));
    const SettingOffsets* o = pNode != nullptr ? OffsetsOf(pNode->uType) : nullptr;
    if (o == nullptr || pFile == nullptr) {
        return false;
    }
    auto U8 = [&](u32 uOff) { return pFile->GetField<u8>(pNode, uOff); };
    auto S32 = [&](u32 uOff) { return pFile->GetField<s32>(pNode, uOff); };
    pOut->uEnabled = o->uEnabled != 0 ? U8(o->uEnabled) : 1;
    pOut->uParticleLoop = U8(o->uParticleLoop);
    pOut->uEmitForever = U8(o->uEmitForever);
    pOut->uKeysLoop = U8(o->uKeysLoop);
    pOut->iStartDelay = S32(o->uStartDelay);
    pOut->iStartDelayRange = S32(o->uStartDelayRange);
    pOut->iLifetime = S32(o->uLifetime);
    pOut->iLifetimeRange = S32(o->uLifetimeRange);
    pOut->iCountPerEmission = S32(o->uCount);
    pOut->iWindow = S32(o->uWindow);
    pOut->iMaxWindows = S32(o->uMaxWindows);
    pOut->iWindowDelay = S32(o->uWindowDelay);
    pOut->iWindowDelayRange = S32(o->uWindowDelayRange);
    pOut->iKeyRepeat = S32(o->uKeyRepeat);
    pOut->fInterval = pFile->GetField<f32>(pNode, o->uInterval);
    pOut->uKeyedMode = pFile->GetField<u32>(pNode, o->uKeyedMode);
    // The count word must agree with the array the file holds: a count the
    // data block cannot hold reads as no keys.
    const u32 uStored = pFile->GetField<u32>(pNode, o->uKeyCount);
    const Bm3ArrayRef keys = pFile->GetNodeArray(pNode, o->uKeyCount, sizeof(Bm3CurveKey));
    if (uStored != 0 && keys.pFirst != nullptr && keys.uCount == uStored) {
        pOut->pKeys = reinterpret_cast<const Bm3CurveKey*>(keys.pFirst);
        pOut->uKeyCount = keys.uCount;
    }
    return true;
}

// ---- Draws ----

u32 Bm3RandBelow(Bm3Rand* pRandom, u32 n)
{
    const u32 uDraw = Bm3RandNext(pRandom);
    return n != 0 ? uDraw % n : 0;
}

s32 Bm3FramesToTicks(s64 iFrames)
{
    return Saturate(iFrames * BM3_TICKS_PER_UNIT);
}

s32 Bm3DrawLifetimeTicks(Bm3Rand* pRandom, s32 iBase, s32 iRange)
{
    // In 64 bits: 2 x range and the sum cannot wrap. A negative range has no
    // spread, and a lifetime of 0 or less lasts one unit, so every particle
    // has a span to age over (and a looping one to wrap within).
    const s64 iSpread = iRange > 0 ? iRange : 0;
    const u32 uDraw = Bm3RandNext(pRandom);
    const s64 r = iSpread > 0 ? static_cast<s64>(uDraw % static_cast<u64>(2 * iSpread)) : 0;
    const s64 v = r - iSpread + iBase;
    return Bm3FramesToTicks(v > 0 ? v : 1);
}

s32 Bm3DrawStartDelayTicks(Bm3Rand* pRandom, s32 iBase, s32 iRange)
{
    const u32 r = Bm3RandBelow(pRandom, 2u * static_cast<u32>(iRange));
    s32 d = Wrap(r - static_cast<u32>(iRange) + static_cast<u32>(iBase));
    if (d < 0) {
        d = 0;
    }
    return Bm3FramesToTicks(-static_cast<s64>(d));
}

s32 Bm3DrawPauseTicks(Bm3Rand* pRandom, s32 iDelay, s32 iRange)
{
    const u32 r = Bm3RandBelow(pRandom, static_cast<u32>(iRange));
    return Bm3FramesToTicks(Wrap(static_cast<u32>(iDelay) + r));
}

s32 Bm3IntervalTicks(f32 fInterval)
{
    const s32 i = Bm3StepTicks(fInterval);
    return i > 0 ? i : 1;
}

u32 Bm3EmissionsPerWindow(s32 iWindow, f32 fInterval)
{
    // Single-precision quotient, double-precision ceiling, back to single
    // precision, then the low 32 bits of a 64-bit truncation. A quotient
    // that is not a finite number or lies past the 64-bit range gives 0.
    const f32 q = static_cast<f32>(iWindow) / fInterval;
    u32 k = 0;
    if (std::isfinite(q)) {
        const f32 c = static_cast<f32>(std::ceil(static_cast<f64>(q)));
        if (c > -9.2e18f && c < 9.2e18f) {
            k = static_cast<u32>(static_cast<u64>(static_cast<s64>(c)));
        }
    }
    return k > 1 ? k : 1;
}

// ---- Timers ----

void Bm3StartTimer(Bm3EmissionTimer* pTimer, const Bm3EmissionSettings& s)
{
    std::memset(pTimer, 0, sizeof(*pTimer));
    if (s.uKeyedMode != 0) {
        pTimer->key.iRepeatsLeft = s.iKeyRepeat;
        pTimer->key.iPeriod = Bm3FramesToTicks(s.iLifetime);
        return;
    }
    const u32 k = Bm3EmissionsPerWindow(s.iWindow, s.fInterval);
    const u64 uLimit = u64{k} * static_cast<u32>(s.iMaxWindows) * static_cast<u32>(s.iCountPerEmission);
    const u32 uLimit32 = static_cast<u32>(uLimit);
    Bm3IntervalTimer& t = pTimer->interval;
    t.uEmitLimit = uLimit32 > 1 ? uLimit32 : 1;
    t.iWindowLeft = Bm3FramesToTicks(s.iWindow);
    t.iNextEmission = Bm3IntervalTicks(s.fInterval);
}

bool Bm3TimerFinished(const Bm3EmissionTimer& t, const Bm3EmissionSettings& s)
{
    if (s.uKeyedMode != 0) {
        return t.key.uDone != 0 || s.uKeyCount == 0 || (s.uKeysLoop == 0 && t.key.iRepeatsLeft == 0);
    }
    return t.interval.uDone != 0 || (s.uEmitForever == 0 && t.interval.uEmittedTotal >= t.interval.uEmitLimit);
}

void Bm3SetTimerDone(Bm3EmissionTimer* pTimer, const Bm3EmissionSettings& s, u8 uDone)
{
    if (s.uKeyedMode != 0) {
        pTimer->key.uDone = uDone;
    } else {
        pTimer->interval.uDone = uDone;
    }
}

void Bm3StepKeyTimer(Bm3UpdateContext* pContext, const Bm3EmissionSettings& s, Bm3EmissionTimer* pTimer,
                     Bm3EmitFn pfnEmit, void* pState, void* pSlot)
{
    Bm3KeyTimer& t = pTimer->key;
    t.uDone = pContext->bStopRequested;
    if (t.uDone != 0 || s.uKeyCount == 0 || (s.uKeysLoop == 0 && t.iRepeatsLeft == 0)) {
        return;
    }
    const s32 P = t.iPeriod;
    if (P <= 0) {
        return;     // a period of no length neither wraps nor emits
    }
    const f32 fReciprocal = 1.0f / static_cast<f32>(P);
    const f32 g = static_cast<f32>(t.iTimeInPeriod) * fReciprocal;
    const s64 iNext = static_cast<s64>(t.iTimeInPeriod) + Bm3StepTicks(pContext->fDt);
    f32 f;
    // The step that runs the last period out starts no further period, also
    // when the step before stopped exactly on the period's end: no key of a
    // period after the last fires.
    bool bEnds = false;
    if (iNext > P) {
        t.iRepeatsLeft = t.iRepeatsLeft - 1 > 0 ? t.iRepeatsLeft - 1 : 0;
        if (t.iRepeatsLeft == 0) {
            t.iTimeInPeriod = P;
            f = 1.0f;
            bEnds = s.uKeysLoop == 0;
        } else {
            t.iTimeInPeriod = static_cast<s32>(iNext % P);
            f = static_cast<f32>(t.iTimeInPeriod) * fReciprocal;
        }
    } else {
        t.iTimeInPeriod = Saturate(iNext);
        f = static_cast<f32>(t.iTimeInPeriod) * fReciprocal;
    }
    const u32 n = s.uKeyCount;
    auto Time = [&](u32 i) { return Bm3EmissionKey(s, i).fTime; };
    if (Time(0) > g || g > Time(n - 1)) {
        return;
    }
    u32 q = 0;
    while (q < n && Time(q) < g) {
        ++q;
    }
    auto Fire = [&](const Bm3CurveKey& key) {
        // The key's count truncated; a negative count (or not a number) is none.
        const f32 c = key.fValue;
        const u32 uCount = c >= 1.0f ? (c < 4294967295.0f ? static_cast<u32>(c) : 0xFFFFFFFFu) : 0u;
        Emit(pContext, 0.0f, uCount, pfnEmit, pState, pSlot);
    };
    if (f > g || bEnds) {
        for (u32 i = q; i < n && Time(i) < f; ++i) {
            Fire(Bm3EmissionKey(s, i));
        }
        return;
    }
    for (u32 i = q; i < n; ++i) {
        Fire(Bm3EmissionKey(s, i));
    }
    for (u32 i = 0; i < n && Time(i) < f; ++i) {
        Fire(Bm3EmissionKey(s, i));
    }
}

void Bm3StepIntervalTimer(Bm3UpdateContext* pContext, const Bm3EmissionSettings& s, Bm3Rand* pRandom,
                          Bm3EmissionTimer* pTimer, Bm3EmitFn pfnEmit, void* pState, void* pSlot, u32 uHeld)
{
    Bm3IntervalTimer& t = pTimer->interval;
    t.uDone = pContext->bStopRequested;
    if (t.uDone != 0 || (s.uEmitForever == 0 && t.uEmittedTotal >= t.uEmitLimit) || IntervalStands(s)) {
        return;
    }
    s32 n = Bm3StepTicks(pContext->fDt);
    if (n <= 0) {
        return;
    }
    s32 iOffset = 0;
    const u32 c = static_cast<u32>(s.iCountPerEmission);
    const s32 iInterval = Bm3IntervalTicks(s.fInterval);
    const u64 uHold = uHeld > 0 ? uHeld : 1;
    u64 uMade = 0;     // particles made in this step, at most a slot's worth per emission
    auto EmitOnce = [&] {
        Emit(pContext, static_cast<f32>(iOffset) * 0.0001f, c, pfnEmit, pState, pSlot);
        uMade += std::min<u64>(c, uHold);
        t.uEmittedTotal += c;
        t.iEmittedInWindow = Wrap(static_cast<u32>(t.iEmittedInWindow) + c);
    };
    // A slot holds uHeld particles; what one step makes beyond that
    // overwrites the step's own earlier particles. Where the step would make
    // more than twice that, the emissions before the last slot's worth are
    // passed over: their time and counts run, but nothing is made. (A step
    // no longer than the shortest lifetime never makes that many.)
    const u64 uKeepEmissions = (uHold + c - 1) / c;
    auto PassOver = [&](u32 uEmissions, s32 iTicks) {
        t.uEmittedTotal += static_cast<u32>(u64{uEmissions} * c);
        t.iEmittedInWindow = Wrap(static_cast<u32>(t.iEmittedInWindow) + static_cast<u32>(u64{uEmissions} * c));
        iOffset += iTicks;
        t.iWindowLeft -= iTicks;
        n -= iTicks;
    };
    const s32 iWindowTicks = Bm3FramesToTicks(s.iWindow);
    // Emissions of one whole window (at its start, then every interval
    // before its end), and whether every pause after a window is empty, so
    // that windows follow each other without a draw deciding when.
    const u64 uPerWindow = iWindowTicks > 0 ? 1 + static_cast<u64>(iWindowTicks - 1) / iInterval : 1;
    const bool bBackToBack =
        iWindowTicks > 0 && s.iWindowDelayRange >= 0 &&
        static_cast<s64>(s.iWindowDelay) + (s.iWindowDelayRange > 1 ? s.iWindowDelayRange - 1 : 0) <= 0;
    while (n > 0) {
        if (uMade > 8 * uHold) {
            // Only windows whose pauses a draw decides can get here: the
            // rest of the step is dropped.
            return;
        }
        if (t.iPauseLeft > 0) {
            if (t.iPauseLeft >= n) {
                t.iPauseLeft -= n;
                return;
            }
            n -= t.iPauseLeft;
            t.iPauseLeft = 0;
            // One emission where the pause ends; the rest of the step is dropped.
            EmitOnce();
            return;
        }
        if (t.iEmittedInWindow == 0) {
            if (bBackToBack && t.iWindowLeft == iWindowTicks && t.iNextEmission == iInterval) {
                // Whole windows that begin in this step, up to the one that
                // reaches the emission limit.
                u64 uWindows = static_cast<u64>(n - 1) / static_cast<u64>(iWindowTicks) + 1;
                const u64 uWindowParticles = uPerWindow * c;
                if (s.uEmitForever == 0) {
                    const u64 uLeft = u64{t.uEmitLimit} - t.uEmittedTotal;
                    uWindows = std::min(uWindows, (uLeft + uWindowParticles - 1) / uWindowParticles);
                }
                const u64 uKeepWindows = (uHold + uWindowParticles - 1) / uWindowParticles + 1;
                if (uWindows * uWindowParticles > 2 * uHold && uWindows > uKeepWindows) {
                    const u64 uSkip = uWindows - uKeepWindows;
                    PassOver(static_cast<u32>(uSkip * uPerWindow), static_cast<s32>(uSkip * iWindowTicks));
                    t.iWindowLeft = iWindowTicks;
                    t.iEmittedInWindow = 0;
                }
            }
            EmitOnce();     // a window begins
            continue;
        }
        if (t.iWindowLeft != 0 && t.iNextEmission <= t.iWindowLeft) {
            // Emissions of this window still ahead in this step: at the next
            // emission, then every interval before both ends.
            const s64 iEnd = std::min<s64>(n, t.iWindowLeft);
            if (t.iNextEmission < iEnd) {
                const u64 uAhead = static_cast<u64>(iEnd - t.iNextEmission - 1) / iInterval + 1;
                if (uAhead * c > 2 * uHold && uAhead > uKeepEmissions) {
                    const u64 uSkip = uAhead - uKeepEmissions;
                    PassOver(static_cast<u32>(uSkip),
                             static_cast<s32>(t.iNextEmission + static_cast<s64>(uSkip - 1) * iInterval));
                    t.iNextEmission = iInterval;
                    continue;
                }
            }
            if (t.iNextEmission >= n) {
                t.iNextEmission -= n;
                t.iWindowLeft -= n;
                return;
            }
            iOffset += t.iNextEmission;
            t.iWindowLeft -= t.iNextEmission;
            n -= t.iNextEmission;
            if (t.iWindowLeft != 0) {
                EmitOnce();
                t.iNextEmission = iInterval;
            }
            continue;
        }
        if (t.iWindowLeft >= n) {
            t.iNextEmission -= n;
            t.iWindowLeft -= n;
            return;
        }
        iOffset += t.iWindowLeft;
        n -= t.iWindowLeft;
        t.iWindowLeft = Bm3FramesToTicks(s.iWindow);
        t.iNextEmission = iInterval;
        t.iPauseLeft = Bm3DrawPauseTicks(pRandom, s.iWindowDelay, s.iWindowDelayRange);
        t.iEmittedInWindow = 0;
        if (s.uEmitForever == 0 && t.uEmittedTotal >= t.uEmitLimit) {
            return;
        }
        if (t.iWindowLeft == 0 && t.iPauseLeft <= 0) {
            return;     // a window and pause of no time: the next window waits for the next step
        }
    }
}

void Bm3StepTimer(Bm3UpdateContext* pContext, const Bm3EmissionSettings& s, Bm3Rand* pRandom, Bm3EmissionTimer* pTimer,
                  Bm3EmitFn pfnEmit, void* pState, void* pSlot, u32 uHeld)
{
    if (s.uKeyedMode != 0) {
        Bm3StepKeyTimer(pContext, s, pTimer, pfnEmit, pState, pSlot);
    } else {
        Bm3StepIntervalTimer(pContext, s, pRandom, pTimer, pfnEmit, pState, pSlot, uHeld);
    }
}

// ---- Sizes ----

u32 Bm3EmissionCapacity(const Bm3EmissionSettings& s, u32 uTimeLimit)
{
    s64 c = 0;
    if (s.uKeyedMode != 0) {
        if (s.uKeyCount == 0) {
            c = 0;
        } else if (s.uKeysLoop != 0) {
            c = 1;
        } else {
            s64 iSum = 0;
            for (u32 i = 0; i < s.uKeyCount; ++i) {
                const f32 f = Bm3EmissionKey(s, i).fValue;
                iSum += f >= 1.0f && f < 4294967296.0f ? static_cast<s64>(f) : 0;
            }
            c = static_cast<s64>(s.iKeyRepeat) * iSum;
        }
    } else {
        const s64 iMaxLife = static_cast<s64>(s.iLifetime) + s.iLifetimeRange;
        const s64 iLimit = uTimeLimit != 0 && uTimeLimit < iMaxLife ? static_cast<s64>(uTimeLimit) : iMaxLife;
        const s64 kc = static_cast<s64>(Bm3EmissionsPerWindow(s.iWindow, s.fInterval)) * s.iCountPerEmission;
        const s64 iPeriod = static_cast<s64>(s.iWindow) + s.iWindowDelay;
        if (iPeriod <= 0) {
            c = 1;  // windows that take no time: no schedule to size
        } else {
            const s64 n = iLimit > 0 ? (iLimit + iPeriod - 1) / iPeriod : 0;
            if (s.uEmitForever != 0) {
                c = n * kc > s.iCountPerEmission ? n * kc : s.iCountPerEmission;
            } else if (iLimit < iPeriod) {
                c = kc;
            } else {
                const s64 m = (n < s.iMaxWindows ? n : s.iMaxWindows) * kc;
                c = m > s.iCountPerEmission ? m : s.iCountPerEmission;
            }
        }
    }
    if (c > 0xFFFFFFFFll) {
        return 0;
    }
    return c > 1 ? static_cast<u32>(c) : 1;
}

u32 Bm3EmissionDuration(const Bm3EmissionSettings& s)
{
    auto U = [](s32 v) { return static_cast<u32>(v); };
    if (s.uKeyedMode == 0) {
        if (s.uEmitForever != 0) {
            return 0;
        }
        return (U(s.iWindow) + U(s.iWindowDelay) + U(s.iWindowDelayRange)) * U(s.iMaxWindows) + U(s.iLifetimeRange) +
               U(s.iLifetime) + U(s.iStartDelayRange) + U(s.iStartDelay) - U(s.iWindowDelay) -
               U(s.iWindowDelayRange) - 1u;
    }
    if (s.uKeyCount == 0 || s.uKeysLoop != 0) {
        return 0;
    }
    const f32 fLast = static_cast<f32>(s.iLifetime) * Bm3EmissionKey(s, s.uKeyCount - 1).fTime;
    const u32 uLast = std::isfinite(fLast) && fLast > -2147483648.0f && fLast < 2147483648.0f
                          ? static_cast<u32>(static_cast<s32>(fLast))
                          : 0u;
    return uLast + U(s.iKeyRepeat) * U(s.iLifetime) + U(s.iLifetimeRange) + U(s.iStartDelayRange) + U(s.iStartDelay);
}
