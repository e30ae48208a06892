/*
 * Drives the mouth from a clip of byte samples and runs an expression on the same clock. Starting
 * a clip resets the state, and each FaceStepLipSync call then maps elapsed time to lead-in,
 * talking, tail or done. While talking, FaceStepMouthShapes cross-fades the shape weights;
 * sMouthKeep falls to 0 in the lead-in and returns to 1 in the tail. FaceStepExpression reads
 * nStart and bResync, which FaceStepLipSync changes, so it has to run first in a frame to notice a
 * new start or a seek.
 */
#include "portrait/face_lipsync.h"

#include "portrait/face_commands.h"
#include "portrait/face_ease.h"
#include "portrait/face_memory.h"

namespace {

constexpr s32 LOUDNESS_TAPS = 61;       // 1.8 s of history, 30 ms apart
constexpr s32 LOUDNESS_STEP_MS = 30;
constexpr s32 MAX_SEGMENT_MS = 2000;
constexpr s32 EXPRESSION_OFF_MS = 500;
constexpr s32 EXPRESSION_MIN_LEAD = 10;

f32 FaceLipsyncClamp01(f32 f)
{
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

s32 FaceLipsyncElapsed(u32 nTime, u32 nStart)
{
    // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 gives 32.
    return static_cast<s32>(nTime - nStart);
}

// The sample under a time of the clip, clamped to its first and last.
u8 Sample(const FaceHostLipSyncClip* c, s32 nMs)
{
    // At 8000 samples per second, 250 ms is sample 2000. The product needs 64 bits for long clips.
    s64 i = static_cast<s64>(nMs) * c->nSampleRate / 1000;
    i = i < 0 ? 0 : i >= c->nSampleCount ? c->nSampleCount - 1 : i;
    return c->pSamples[i];
}

// The low two bits pick the shape, and 3 folds onto 2 so the result fits the three shape weights:
// byte 5 gives 1, byte 255 gives 2. FaceClipLoudness reads the same byte as a whole.
s32 ShapeOf(u8 b)
{
    const s32 n = b & 3;
    return n == 3 ? 2 : n;
}

bool PlayableClip(const FaceHostLipSyncClip* c)
{
    return c != nullptr && c->pSamples != nullptr && c->nSampleCount > 0 && c->nSampleRate > 0;
}

// The channel vector of an expression's entries (others 0) to targets.
void MoveToExpression(FaceInstance* p, const FaceExpression& e, const f32* pValues, s32 nDuration, f32 fGain)
{
    f32* s = p->pfChannelScratch;
    if (s == nullptr) {
        return;
    }
    // The scratch vector is shared, so it is cleared first. Null values therefore move all
    // channels to 0, and of a channel listed twice the later entry counts.
    for (s32 i = 0; i < p->nChannelCount; ++i) {
        s[i] = 0.0f;
    }
    for (s32 j = 0; pValues != nullptr && e.pChannelsA != nullptr && j < e.nCountA; ++j) {
        const s32 c = e.pChannelsA[j];
        if (c >= 0 && c < p->nChannelCount) {
            s[c] = pValues[j];
        }
    }
    FaceSetChannelTargets(p, nDuration, s, fGain);
}

}  // namespace

void FaceStartLipSync(FaceInstance* p, FaceHostLipSyncClip* c, s32 nLead, s32 nTail)
{
    // Lead and tail must be positive because the step divides by them.
    if (p == nullptr || nLead <= 0 || nTail <= 0 || !PlayableClip(c)) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    // The clamped gain is written back into the caller's clip, and the clip pointer is kept for
    // later steps, so the clip must outlive the playback.
    c->fGain = FaceLipsyncClamp01(c->fGain);
    FaceLipSync& l = p->sLipSync;
    FaceMouthShapes& m = l.sMouth;
    m.nElapsed = 0;
    m.nStart = 0;
    m.nSegment = 0;
    m.nPrevShape = 0;
    m.nShape = 0;
    m.fFallWeight = m.fRiseWeight = 0.0f;
    m.pClip = c;
    l.nElapsed = 0;
    // 0 marks a clock that has not started; the first step puts its own time here.
    l.nStart = 0;
    // The lead-in fades from the value now in effect, so a start in the middle of a tail does not
    // jump.
    l.sMouthKeep.fFrom = l.sMouthKeep.fValue;
    l.sMouthKeep.fTo = 0.0f;
    l.nLead = nLead;
    l.nTail = nTail;
    const s64 lDuration = static_cast<s64>(c->nSampleCount) * 1000 / c->nSampleRate;
    l.nDuration = lDuration > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(lDuration);
    l.fProgress = c->fStartProgress;
    l.nPhase = FACE_LIP_FINISHED;
    l.bResync = 0;
    // Arms both timed moves of the active expression for this clip; each is cleared once it has
    // fired.
    if (p->bExpressionOn) {
        p->sExprTiming.bPendingStart = 1;
        p->sExprTiming.bPendingEnd = 1;
    }
}

void FaceStopLipSync(FaceInstance* p)
{
    if (p == nullptr) {
        return;
    }
    // With all three lengths at 0, the next step falls through to the final stage, which leaves
    // the stopped phase in place.
    p->sLipSync.nDuration = 0;
    p->sLipSync.nLead = 0;
    p->sLipSync.nTail = 0;
    p->sLipSync.nPhase = FACE_LIP_STOPPED;
}

void FaceHoldLipSync(FaceInstance* p)
{
    if (p != nullptr) {
        p->sLipSync.nPhase = FACE_LIP_HELD;
    }
}

void FaceResumeLipSync(FaceInstance* p)
{
    if (p != nullptr) {
        // The resync rebuilds the start time from the stored progress, so the time spent held is
        // not counted as played.
        p->sLipSync.bResync = 1;
        p->sLipSync.nPhase = FACE_LIP_TALKING;
    }
}

void FaceSetLipSyncProgress(FaceInstance* p, f32 fProgress)
{
    if (p != nullptr) {
        p->sLipSync.fProgress = FaceLipsyncClamp01(fProgress);
        p->sLipSync.bResync = 1;
    }
}

f32 FaceGetLipSyncProgress(const FaceInstance* p)
{
    return p != nullptr ? p->sLipSync.fProgress : 0.0f;
}

s32 FaceGetLipSyncPhase(const FaceInstance* p)
{
    return p != nullptr ? p->sLipSync.nPhase : FACE_LIP_FINISHED;
}

f32 FaceClipLoudness(const FaceHostLipSyncClip* c, s32 nMs)
{
    return static_cast<f32>(Sample(c, nMs)) / 255.0f;
}

s32 FaceClipShape(const FaceHostLipSyncClip* c, s32 nMs)
{
    return ShapeOf(Sample(c, nMs));
}

s32 FaceStepMouthShapes(FaceMouthShapes* m, s32 t)
{
    const FaceHostLipSyncClip* c = m->pClip;
    if (!PlayableClip(c)) {
        return 1;
    }
    f32 L = 0.0f;
    // Runs from the oldest tap to the one at t, so recent samples weigh most. Constant full
    // loudness gives 0.5, then 0.85, and approaches 0.5 / 0.3, about 1.67, so L can exceed 1. Taps
    // at or before time 0 are left out.
    for (s32 k = 0; k < LOUDNESS_TAPS; ++k) {
        const s32 u = t - (LOUDNESS_TAPS - 1 - k) * LOUDNESS_STEP_MS;
        if (u > 0) {
            L = 0.5f * FaceClipLoudness(c, u) + 0.7f * L;
        }
    }
    if (m->nStart == 0) {
        m->nStart = static_cast<u32>(t);
    }
    m->nElapsed = t - static_cast<s32>(m->nStart);
    // The two weights add up to gain times loudness. A fresh clip has nSegment 0, so its first
    // call goes to the other branch and sets up a segment.
    if (m->nElapsed < m->nSegment) {
        const f32 k = FaceEase(static_cast<f32>(m->nElapsed) / static_cast<f32>(m->nSegment));
        m->fRiseWeight = c->fGain * L * k;
        m->fFallWeight = c->fGain * L * (1.0f - k);
        m->afShape[m->nShape] = m->fRiseWeight;
        m->afShape[m->nPrevShape] = m->fFallWeight;
    } else {
        m->nStart = static_cast<u32>(t);
        m->nPrevShape = m->nShape;
        s32 i = 1;
        s32 nShape = FaceClipShape(c, t + i);
        // Looks ahead one millisecond at a time for the next different shape, and the distance
        // becomes the fade length. A change 120 ms ahead gives a 120 ms fade that ends as the new
        // shape begins. The limit bounds the search when the shape stays the same.
        while (nShape == m->nPrevShape && i < MAX_SEGMENT_MS) {
            ++i;
            nShape = FaceClipShape(c, t + i);
        }
        m->nShape = nShape;
        m->nSegment = i;
        // The roles have just swapped, so the shape that was rising keeps its last weight under
        // its new role and the mouth does not jump on this step.
        m->afShape[m->nShape] = m->fFallWeight;
        m->afShape[m->nPrevShape] = m->fRiseWeight;
    }
    return 1;
}

s32 FaceStepLipSync(FaceLipSync* l, u32 nTime)
{
    if (l->bResync == 1) {
        // With a duration of 4000, progress 0.5 and a lead of 200, 2000 ms count as played and the
        // start lands 2200 ms before nTime.
        const s32 nPlayed = static_cast<s32>(static_cast<f32>(l->nDuration) * l->fProgress);
        l->sMouth.nStart = 0;
        l->bResync = 0;
        l->nStart = nTime - static_cast<u32>(nPlayed) - static_cast<u32>(l->nLead);
        l->nElapsed = nPlayed + l->nLead;
    }
    if (l->nStart == 0) {
        l->nStart = nTime;
    }
    // While held, the elapsed time stays frozen but the stages below still run, so the mouth keeps
    // its shape.
    if (l->nPhase != FACE_LIP_HELD) {
        l->nElapsed = FaceLipsyncElapsed(nTime, l->nStart);
    }
    // A talking step writes at most two of the weights, and the other stages write none, so old
    // values must be cleared here.
    for (f32& f : l->sMouth.afShape) {
        f = 0.0f;
    }
    const s32 e = l->nElapsed;
    const s64 lTalkEnd = static_cast<s64>(l->nLead) + l->nDuration;
    FaceTweenValue& keep = l->sMouthKeep;
    if (e < l->nLead) {
        keep.fTo = 0.0f;
        keep.fValue = keep.fFrom + (keep.fTo - keep.fFrom) * FaceEase(static_cast<f32>(e) / static_cast<f32>(l->nLead));
        l->nPhase = FACE_LIP_LEAD_IN;
        return 1;
    }
    if (e < lTalkEnd) {
        // Set here as well as in the lead-in, because a seek can enter this stage directly.
        keep.fFrom = keep.fValue = 0.0f;
        FaceStepMouthShapes(&l->sMouth, e - l->nLead);
        l->fProgress = static_cast<f32>(e - l->nLead) / static_cast<f32>(l->nDuration);
        if (l->nPhase != FACE_LIP_HELD) {
            l->nPhase = FACE_LIP_TALKING;
        }
        return 2;
    }
    if (e < lTalkEnd + l->nTail) {
        keep.fTo = 1.0f;
        const f32 t = static_cast<f32>(e - lTalkEnd) / static_cast<f32>(l->nTail);
        keep.fValue = keep.fFrom + (1.0f - keep.fFrom) * FaceEase(t);
        l->fProgress = 1.0f;
        l->nPhase = FACE_LIP_TAIL_OUT;
        return 3;
    }
    keep.fFrom = keep.fValue = 1.0f;
    // Keeps a stopped clip distinguishable from one that ran to its end.
    if (l->nPhase != FACE_LIP_STOPPED) {
        l->nPhase = FACE_LIP_FINISHED;
    }
    return 4;
}

s32 FaceStepLipSyncOnly(FaceInstance* p, u32 nTime, f32* pShapes)
{
    const s32 n = FaceStepLipSync(&p->sLipSync, nTime);
    for (s32 j = 0; j < 3; ++j) {
        pShapes[j] = p->sLipSync.sMouth.afShape[j];
    }
    return n;
}

s32 FaceStepExpression(FaceInstance* p, u32 nTime, FaceLipSync* l, FaceExpressionTiming* x)
{
    if (!p->bExpressionOn) {
        return 0;
    }
    if (l->bResync == 1) {
        // Must match the calculation in FaceStepLipSync, or the expression drifts away from the
        // mouth after a seek.
        const s32 nPlayed = static_cast<s32>(static_cast<f32>(l->nDuration) * l->fProgress);
        x->nStart = nTime - static_cast<u32>(nPlayed) - static_cast<u32>(l->nLead);
    }
    if (l->nStart == 0) {
        x->nStart = nTime;
    }
    if (l->nPhase != FACE_LIP_HELD) {
        x->nElapsed = FaceLipsyncElapsed(nTime, x->nStart);
    }
    if (x->nRow < 0 || x->nRow >= p->nExpressionCount || p->pExpressions == nullptr) {
        return 1;
    }
    const FaceExpression& E = p->pExpressions[x->nRow];
    // With a lead of 300 and nStartLead 100, the talk pose starts at 200 ms. A negative result is
    // replaced by a small positive delay.
    s64 a = static_cast<s64>(l->nLead) - E.nStartLead;
    if (a < 0) {
        a = EXPRESSION_MIN_LEAD;
    }
    // With a duration of 3000, nEndLead 200 and a lead of 300, the rest pose starts at 3100 ms.
    s64 b = static_cast<s64>(l->nDuration) - E.nEndLead + l->nLead;
    if (b < 0) {
        b = EXPRESSION_MIN_LEAD;
    }
    if (x->nElapsed > a && x->bPendingStart) {
        MoveToExpression(p, E, E.pTalkA, E.nTalkDuration, E.fTalkGain);
        x->bPendingStart = 0;
        // Returning here keeps both moves out of one step; if the end is already due, it follows
        // on the next.
        return 1;
    }
    if (x->nElapsed > b && x->bPendingEnd) {
        MoveToExpression(p, E, E.pRestA, E.nEndDuration, E.fEndGain);
        x->bPendingEnd = 0;
    }
    return 1;
}

s32 FacePlayExpression(FaceInstance* p, s32 nRow)
{
    if (p == nullptr || p->nExpressionCount <= 0 || p->pExpressions == nullptr || nRow >= p->nExpressionCount) {
        return -1;
    }
    // Row -2 only asks for the number of expressions. Any other negative row fades all channels to
    // 0 and switches the expression off.
    if (nRow == -2) {
        return p->nExpressionCount;
    }
    if (nRow < 0) {
        if (p->pfChannelScratch != nullptr) {
            for (s32 i = 0; i < p->nChannelCount; ++i) {
                p->pfChannelScratch[i] = 0.0f;
            }
            FaceSetChannelTargets(p, EXPRESSION_OFF_MS, p->pfChannelScratch, 1.0f);
        }
        p->bExpressionOn = 0;
        return 1;
    }
    const FaceExpression& E = p->pExpressions[nRow];
    // Selecting a row moves to its rest pose at once; the talk pose waits until FaceStartLipSync
    // arms it.
    MoveToExpression(p, E, E.pRestA, E.nRestDuration, E.fRestGain);
    p->sExprTiming.nRow = nRow;
    p->bExpressionOn = 1;
    return 1;
}

void FaceSetChannelTargetsManual(FaceInstance* p, s32 nDuration, const f32* pValues, f32 fIdleGain)
{
    if (nDuration <= 0 || p->sChannelTween.pfCurrent == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return;
    }
    FaceSetChannelTargets(p, nDuration, pValues, fIdleGain);
    // Switched off so that a pending expression move cannot replace the targets just set.
    p->bExpressionOn = 0;
}
