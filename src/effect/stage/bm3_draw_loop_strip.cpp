/*
 * Draws the copies of a strip emitter as one triangle strip in the pass's vertex buffer.
 * Bm3DrawLoopStripOpen validates the node, its index list and the space for the worst case, so the
 * loops after it write without further bounds checks. For each copy with two or more points,
 * StartCopy sets the owner and runs the copy's list, then DrawPoint prepares the shared context
 * for each point and a writer turns it into vertices. The plain loop writes its own joins and
 * counts vertices as it goes, while the smooth loop hands each point to a windowed writer and
 * derives the count from the bytes written. Bm3DrawLoopStripAppend then records the whole range
 * once.
 */
#include "effect/stage/bm3_draw_loop_strip.h"

#include <cstring>

#include "effect/emitter/bm3_strip_kind.h"
#include "effect/emitter/bm3_strip_vertex.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_draw_loop.h"

namespace {

constexpr f32 BM3_DRAW_LOOP_STRIP_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr f32 DEGREES_TO_RADIANS = 0.017453292f;
constexpr u32 SUBPOINT_VERTICES = 198;     // 99 subpoints of two vertices per segment

// Result of the opening check, shared by the helpers of one call. uDrawn and uLastDrawn are
// counted up from their zero defaults, so each call needs a fresh object.
struct Strips {
    Bm3EmitterState* s = nullptr;
    Bm3DrawContext* d = nullptr;
    const Bm3StripCopyStages* pCopyLists = nullptr;
    u32 uStride = 0;
    u32 uLayers = 0;
    u32 uDrawn = 0;             // copies with two or more live points
    u32 uLastDrawn = 0;         // index of the last of them
    bool bParticles = false;
};

// A missing slot counts as 0 points, so a copy that passes the callers' test for at least two
// points has a slot that can be used without a null check.
u32 LiveOf(const Bm3EmitterState* s, u32 i)
{
    const Bm3EmitterSlot* p = Bm3EmitterSlotAt(s, i);
    return p != nullptr ? p->uDrawnCount : 0;
}

// Checks the instance and that the buffer holds its worst case.
bool Bm3DrawLoopStripOpen(Bm3DrawContext* d, void* pState, bool bParticles, bool bSmooth, Strips* S)
{
    auto* s = static_cast<Bm3EmitterState*>(pState);
    if (d == nullptr || s == nullptr || s->node == nullptr || s->pFile == nullptr || s->drawnIndices == nullptr ||
        s->particles == nullptr) {
        return false;
    }
    S->pCopyLists = Bm3StripGetCopyStages(&s->kindData);
    if (S->pCopyLists == nullptr) {
        return false;
    }
    S->s = s;
    S->d = d;
    S->bParticles = bParticles;
    S->uStride = s->kindData.render.vertexStride;
    S->uLayers = Bm3StripLayerCount(s->pFile, s->node);
    // The stride must have room for 16 bytes plus 24 per layer, 64 for two layers. The upper bound
    // keeps it within the smooth loop's scratch buffer.
    if (S->uStride < 16 + 24 * S->uLayers || S->uStride > BM3_STRIP_MAX_STRIDE) {
        return false;
    }
    // Points of drawn copies (T) and the drawn copies (D); every listed
    // index must lie inside the node.
    u64 T = 0, uListed = 0;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        const u32 n = LiveOf(s, i);
        // Copies with a single point are not drawn, but their entries still take up places in the
        // index list and so count towards the range checked below.
        uListed += n;
        if (n >= 2) {
            T += n;
            ++S->uDrawn;
            S->uLastDrawn = i;
        }
    }
    // Leaving on T == 0 also guarantees at least one drawn copy, so uDrawn - 1 below cannot wrap.
    // The second test lets the loops step through drawnIndices without a bound of their own.
    if (T == 0 || uListed > s->drawnCount) {
        return false;
    }
    for (u32 j = 0; j < uListed; ++j) {
        if (s->drawnIndices[j] >= s->particleTotal) {
            return false;
        }
    }
    // Strips of 5 and 3 points give T = 8 and two copies: 2 * 8 + 2 * 1 = 18 vertices. Smoothing
    // adds 198 for each of the 8 - 2 = 6 segments, 1206 in all. The sums are 64-bit so that large
    // counts cannot wrap and pass the test.
    u64 V = 2 * T + 2 * (u64{S->uDrawn} - 1);
    if (bSmooth) {
        V += SUBPOINT_VERTICES * (T - S->uDrawn);
    }
    const u64 uNeed = V * S->uStride;
    // The fill is compared with the buffer size first, because the unsigned subtraction after it
    // would wrap if the fill were larger.
    return d->pVertexMemory != nullptr && d->pDrawCursor != nullptr && d->pDrawCursor < d->pDrawEnd &&
           d->uVertexFill <= d->uVertexBytes && uNeed <= u64{d->uVertexBytes} - d->uVertexFill;
}

// Clears what one point's draw list may have set, so it does not carry over to the next. Colours
// are not among these fields: they start white once per call and keep whatever a list last wrote.
void ResetPoint(Bm3StageDrawContext* c)
{
    std::memset(c->afRotation, 0, sizeof(c->afRotation));
    std::memset(c->afSize, 0, sizeof(c->afSize));
    std::memset(c->afScale, 0, sizeof(c->afScale));
    std::memset(c->afSide, 0, sizeof(c->afSide));
    c->fAlpha = 1.0f;
}

void Bm3DrawLoopStripPrepare(const Strips& S, Bm3StageDrawContext* c)
{
    // Static because the context keeps a pointer to it after this function returns.
    static constexpr f32 NO_ROTATION[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    c->pFile = S.s->pFile;
    c->pNode = S.s->node;
    c->uModule = S.s->uFirstAffector;
    c->pTarget = S.d;
    c->pfTargetScale = &S.d->afScale[0];
    c->pfNoRotation = NO_ROTATION;
    std::memcpy(c->afEye, &S.d->afInverseView[12], sizeof(c->afEye));
    for (f32* pColor : c->aafColor) {
        std::memcpy(pColor, BM3_DRAW_LOOP_STRIP_WHITE, sizeof(BM3_DRAW_LOOP_STRIP_WHITE));
    }
    for (f32* pColor : c->aafLayerColor) {
        std::memcpy(pColor, BM3_DRAW_LOOP_STRIP_WHITE, sizeof(BM3_DRAW_LOOP_STRIP_WHITE));
    }
    for (Bm3LayerState& layer : c->aLayers) {
        // Each layer starts with the full 0 to 1 texture rectangle.
        layer.afUvRect[0] = 0.0f;
        layer.afUvRect[1] = 0.0f;
        layer.afUvRect[2] = 1.0f;
        layer.afUvRect[3] = 1.0f;
    }
    ResetPoint(c);
}

// Owner setup and the copy draw list of copy i; answers the copy's step
// of stripParam.
f32 StartCopy(const Strips& S, u32 i, Bm3StageDrawContext* c, f32 afBasis[9])
{
    const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(S.s, i);
    const CBm3File* pFile = S.s->pFile;
    Bm3SetDrawOwner(S.s, pSlot, S.d, S.bParticles, pFile->GetField<f32>(S.s->node, BM3_STRIP_COLOR_INHERIT),
                    pFile->GetField<f32>(S.s->node, BM3_STRIP_ALPHA_INHERIT),
                    pFile->GetField<s32>(S.s->node, BM3_STRIP_ALPHA_INHERIT_MODE), c, afBasis);
    // The parameter runs from 0 at the first point to about 1 at the last: 5 points give a step of
    // 1 / 4, so 0, 0.25, 0.5, 0.75, 1. The count must be at least 1, or the unsigned subtraction
    // wraps; callers pass only copies with two or more.
    const f32 m = static_cast<f32>(pSlot->uDrawnCount - 1);
    if (S.pCopyLists->apLists[2] != nullptr) {
        c->pData = static_cast<const Bm3StripCopy*>(pSlot)->pStripData;
        c->uCursor = 0;
        // While the copy's list runs, uParticle holds the copy's index; DrawPoint later sets it to
        // the particle's.
        c->uParticle = i;
        Bm3RunStageList(S.pCopyLists->apLists[2], c);
    }
    // The point lists run on the same context, so the module offset goes back to the first
    // affector before they start.
    c->uModule = S.s->uFirstAffector;
    return 1.0f / (m > 1.0f ? m : 1.0f);
}

// The point reset and draw list of particle k at its place along the strip.
void DrawPoint(const Strips& S, u32 k, f32 fParam, Bm3StageDrawContext* c)
{
    const Bm3Particle& p = S.s->particles[k];
    ResetPoint(c);
    c->pData = p.pData;
    c->uCursor = 0;
    c->uParticle = k;
    std::memcpy(c->afPosition, p.afPosition, sizeof(c->afPosition));
    c->fStripParam = fParam;
    if (S.s->stageLists[2] != nullptr) {
        Bm3RunStageList(S.s->stageLists[2], c);
    }
    c->uModule = S.s->uFirstAffector;
}

// uFirst is a byte offset into the vertex memory, while uCount is a number of vertices.
void Bm3DrawLoopStripAppend(const Strips& S, u32 uFirst, u32 uCount)
{
    Bm3DrawRecord* r = Bm3DrawContextNextRecord(S.d);
    if (r == nullptr) {
        return;
    }
    const f32 fKey = S.s->pFile->GetField<f32>(S.s->node, BM3_STRIP_SORT_KEY);
    *r = Bm3DrawRecord{BM3_DRAW_SINGLE, S.s->node->uFileOffset, &S.s->kindData.render, 0, fKey, uFirst, uCount};
}

void Bm3DrawLoopStripDrawPlain(Bm3DrawContext* d, void* pState, bool bParticles)
{
    Strips S;
    if (!Bm3DrawLoopStripOpen(d, pState, bParticles, false, &S)) {
        return;
    }
    Bm3EmitterState* s = S.s;
    // A writer set on the instance takes precedence over the stock one for its layer count.
    const Bm3VertexWriter write = s->drawFunction != nullptr ? s->drawFunction : Bm3StripPlainWriter(S.uLayers);
    Bm3StageDrawContext c{};
    Bm3DrawLoopStripPrepare(S, &c);
    const u32 uFirst = d->uVertexFill;
    u32 uCount = 0, uNext = 0;
    bool bFirstCopy = true;
    f32 afBasis[9];
    for (u32 i = 0; i < s->activeSlots; ++i) {
        const u32 n = LiveOf(s, i);
        if (n < 2) {
            // The skipped copy's entries must still be passed over, or later strips would draw its
            // points. With copies of 1 and 4 points, the second strip starts at list entry 1.
            uNext += n;
            continue;
        }
        const f32 fStep = StartCopy(S, i, &c, afBasis);
        u8* pOut = d->pVertexMemory + d->uVertexFill;
        f32 fParam = 0.0f;
        for (u32 j = 0; j < n; ++j) {
            DrawPoint(S, s->drawnIndices[uNext++], fParam, &c);
            fParam += fStep;
            // The join vertex is written from the context, so it has to come after DrawPoint has
            // loaded the strip's first point and before that point's own pair.
            if (j == 0 && !bFirstCopy) {
                pOut = Bm3StripWriteJoinStart(&c, pOut, S.uStride);
                d->uVertexFill += S.uStride;
                ++uCount;
            }
            pOut = write(&c, pOut, S.uStride);
            d->uVertexFill += 2 * S.uStride;
            uCount += 2;
        }
        // The context still holds the strip's last point here. Together with the next strip's
        // start vertex this makes two extra vertices per join, which keeps the strip's winding.
        // The last drawn copy has nothing to join to.
        if (i != S.uLastDrawn) {
            Bm3StripWriteJoinEnd(&c, pOut, S.uStride);
            d->uVertexFill += S.uStride;
            ++uCount;
        }
        bFirstCopy = false;
    }
    Bm3DrawLoopStripAppend(S, uFirst, uCount);
}

void DrawSmooth(Bm3DrawContext* d, void* pState, bool bParticles)
{
    Strips S;
    if (!Bm3DrawLoopStripOpen(d, pState, bParticles, true, &S)) {
        return;
    }
    Bm3EmitterState* s = S.s;
    const Bm3StripSmoothWriter write = Bm3StripSmoothWriterFor(S.uLayers);
    // The node stores the angle in degrees: 30 becomes about 0.5236 radians.
    const f32 fThreshold = s->pFile->GetField<f32>(s->node, BM3_STRIP_SMOOTH_ANGLE) * DEGREES_TO_RADIANS;
    // Room for 8 vertices at the largest stride that the opening check accepts. The window points
    // into this array, so both must live until the last strip is finished.
    alignas(16) u8 aScratch[8 * BM3_STRIP_MAX_STRIDE] = {};
    Bm3StripWindow window{};
    Bm3StripInitWindow(&window, aScratch, S.uStride);
    Bm3StageDrawContext c{};
    Bm3DrawLoopStripPrepare(S, &c);
    const u32 uFirst = d->uVertexFill;
    u32 uNext = 0;
    u8 bFirstPoint = 1;
    const u8* pLast = nullptr;      // the last pair of the previous strip
    f32 afBasis[9];
    for (u32 i = 0; i < s->activeSlots; ++i) {
        const u32 n = LiveOf(s, i);
        if (n < 2) {
            uNext += n;
            continue;
        }
        const f32 fStep = StartCopy(S, i, &c, afBasis);
        u8* const pStart = d->pVertexMemory + d->uVertexFill;
        u8* pOut = pStart;
        u8* pScratch = window.apSlot[0];
        // Repeats the second vertex of the previous strip's last pair to begin the join. The first
        // drawn strip has no predecessor and starts directly with its points.
        if (pLast != nullptr) {
            std::memcpy(pOut, pLast + S.uStride, S.uStride);
            pOut += S.uStride;
        }
        f32 fParam = 0.0f;
        const u8* pPair = nullptr;
        for (u32 j = 0; j < n; ++j) {
            DrawPoint(S, s->drawnIndices[uNext++], fParam, &c);
            fParam += fStep;
            // bFirstPoint is 1 only for the very first point of the whole instance; j restarts at
            // 0 for each strip and marks where that strip begins.
            pPair = write(&c, fThreshold, &pScratch, &pOut, &window, j, S.uStride, bFirstPoint);
            bFirstPoint = 0;
            c.uModule = s->uFirstAffector;
        }
        Bm3StripSmoothFinish(fThreshold, pPair, &pOut, &window, S.uLayers, S.uStride, n);
        pLast = pPair;
        // The finishing call can also move pOut, so the fill is advanced only after it, by
        // everything written for this strip including the join.
        d->uVertexFill += static_cast<u32>(pOut - pStart);
    }
    Bm3DrawLoopStripAppend(S, uFirst, (d->uVertexFill - uFirst) / S.uStride);
}

}  // namespace

void Bm3DrawStripsOnParticles(Bm3DrawContext* d, void* p) { Bm3DrawLoopStripDrawPlain(d, p, true); }
void Bm3DrawStripsOnRoot(Bm3DrawContext* d, void* p) { Bm3DrawLoopStripDrawPlain(d, p, false); }
void Bm3DrawSmoothStripsOnParticles(Bm3DrawContext* d, void* p) { DrawSmooth(d, p, true); }
void Bm3DrawSmoothStripsOnRoot(Bm3DrawContext* d, void* p) { DrawSmooth(d, p, false); }

// A null state or node gets a plain loop, whose opening check then returns without drawing.
Bm3Runner Bm3SelectStripDrawLoop(const Bm3EmitterState* s, Bm3Placement ePlace)
{
    const bool bParticles = ePlace == BM3_PLACE_GENERATOR;
    if (s != nullptr && s->node != nullptr && Bm3StripIsSmoothed(s->pFile, s->node)) {
        return bParticles ? Bm3DrawSmoothStripsOnParticles : Bm3DrawSmoothStripsOnRoot;
    }
    return bParticles ? Bm3DrawStripsOnParticles : Bm3DrawStripsOnRoot;
}
