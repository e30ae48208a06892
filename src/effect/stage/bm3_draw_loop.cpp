/*
 * Turns an emitter's drawn particles into vertices in the draw context's vertex memory and appends
 * a draw record for them. Three kinds of loop share the same steps: plain order, order by view
 * depth, and one particle named by the context. They check the node state and the room before
 * writing anything, prepare a stage context, point it at the parent of the particle's slot, then
 * run the stage list and the vertex writer. The record comes last because it needs the start of
 * the vertices and how many were drawn. Bm3SelectDrawLoop picks the loop, and the model particle
 * loops reuse the context steps.
 */
#include "effect/stage/bm3_draw_loop.h"

#include <cstring>

#include "effect/runtime/bm3_root.h"

namespace {

// One row per node type, chosen by Bm3GetDrawLoopParams. Apart from the record kind, the members
// are handed to GetField to find the settings in the node, so a row must match its type's field
// layout.
constexpr Bm3DrawLoopParams PARAMS_2 = {0, 314, 508, 512, 516, 612};
constexpr Bm3DrawLoopParams PARAMS_3 = {1, 218, 408, 412, 416, 516};
constexpr Bm3DrawLoopParams PARAMS_4 = {2, 122, 216, 220, 224, 316};

constexpr f32 BM3_DRAW_LOOP_ZERO4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 BM3_DRAW_LOOP_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};

using Loop = Bm3DrawLoopFrame;

// Fills the frame that the later steps rely on without checking again: node, file, drawn indices
// and particles are non-null and slotCount is not 0. On false the frame may be partly written and
// must not be used.
bool Open(Bm3DrawContext* d, void* pState, bool bParticles, Loop* L)
{
    auto* s = static_cast<Bm3EmitterState*>(pState);
    if (d == nullptr || s == nullptr || s->node == nullptr || s->pFile == nullptr ||
        !Bm3GetDrawLoopParams(s->node->uType, &L->params) || s->slotCount == 0 || s->drawnIndices == nullptr ||
        s->particles == nullptr) {
        return false;
    }
    const Bm3DrawDesc& r = s->kindData.render;
    const u64 uBytes = u64{r.vertexStride} * r.verticesPerParticle;
    // The product is formed in 64 bits and refused if it does not fit the u32 that keeps it. A
    // stride of 32 with 4 vertices gives 128 bytes per particle.
    if (uBytes > 0xFFFFFFFFu) {
        return false;
    }
    L->s = s;
    L->d = d;
    L->uBytesPerParticle = static_cast<u32>(uBytes);
    // Slots own equal runs of particle indices, so index / uPerSlot is the slot: 100 particles in
    // 4 slots give 25, and particle 60 belongs to slot 2. The minimum of 1 keeps that division
    // valid when there are fewer particles than slots.
    const u32 uPerSlot = s->particleTotal / s->slotCount;
    L->uPerSlot = uPerSlot > 0 ? uPerSlot : 1;
    L->fColorInheritance = s->pFile->GetField<f32>(s->node, L->params.uColorInheritance);
    L->fAlphaInheritance = s->pFile->GetField<f32>(s->node, L->params.uAlphaInheritance);
    L->iAlphaInheritMode = s->pFile->GetField<s32>(s->node, L->params.uAlphaInheritMode);
    L->bParticles = bParticles;
    return true;
}

// Room for n particles and one record; nothing is written otherwise.
bool HasRoom(const Loop& L, u32 n)
{
    // The fill is compared with the size before the subtraction, which would otherwise wrap to a
    // huge amount of room. The need is computed in 64 bits, so a large n cannot wrap either.
    const Bm3DrawContext* d = L.d;
    const u64 uNeed = u64{n} * L.uBytesPerParticle;
    return d->pVertexMemory != nullptr && d->pDrawCursor != nullptr && d->pDrawCursor < d->pDrawEnd &&
           d->uVertexFill <= d->uVertexBytes && uNeed <= u64{d->uVertexBytes} - d->uVertexFill;
}

// Puts back the values that stages may change for one particle, so that nothing carries over to
// the next: zero rotation, size and scale, white layer colours, full alpha and the whole 0 to 1
// texture rectangle.
void ResetParticle(Bm3StageDrawContext* c)
{
    std::memset(c->afRotation, 0, sizeof(c->afRotation));
    std::memset(c->afSize, 0, sizeof(c->afSize));
    std::memset(c->afScale, 0, sizeof(c->afScale));
    for (f32* pColor : c->aafLayerColor) {
        std::memcpy(pColor, BM3_DRAW_LOOP_WHITE, sizeof(BM3_DRAW_LOOP_WHITE));
    }
    c->fAlpha = 1.0f;
    for (Bm3LayerState& layer : c->aLayers) {
        layer.afUvRect[0] = 0.0f;
        layer.afUvRect[1] = 0.0f;
        layer.afUvRect[2] = 1.0f;
        layer.afUvRect[3] = 1.0f;
    }
}

void Prepare(const Loop& L, Bm3StageDrawContext* c)
{
    c->pData = nullptr;
    c->pFile = L.s->pFile;
    c->pNode = L.s->node;
    c->uModule = L.s->uFirstAffector;
    c->pTarget = L.d;
    c->pfTargetScale = &L.d->afScale[0];
    c->pfNoRotation = BM3_DRAW_LOOP_ZERO4;
    // These stay null until SetOwner runs for a slot, so it has to come before the first particle
    // is drawn.
    c->pfParentPos = c->pfParentRot = c->pfParentScale = c->pfParentMatrix = nullptr;
    // The camera position: the inverse view's translation row.
    std::memcpy(c->afEye, &L.d->afInverseView[12], sizeof(c->afEye));
    // These colours are set once per loop; ResetParticle restores only the layer colours.
    for (f32* pColor : c->aafColor) {
        std::memcpy(pColor, BM3_DRAW_LOOP_WHITE, sizeof(BM3_DRAW_LOOP_WHITE));
    }
    ResetParticle(c);
}

// Colour and alpha to inherit and the parent pointers of a slot's parent.
void SetOwner(const Loop& L, const Bm3EmitterSlot* pSlot, Bm3StageDrawContext* c, f32 afBasis[9])
{
    Bm3SetDrawOwner(L.s, pSlot, L.d, L.bParticles, L.fColorInheritance, L.fAlphaInheritance, L.iAlphaInheritMode, c,
                    afBasis);
}

// What the per-particle step reads of the node, taken once for a loop: no
// stage or writer changes the node state, so none of it is read again after
// each of their calls (through the pointers the compiler must assume it is).
struct Walk {
    const Bm3Particle* pParticles;
    const Bm3StageList* pList;
    Bm3VertexWriter writer;
    u32 uStride;
    u32 uBytesPerParticle;
};

Walk WalkOf(const Loop& L)
{
    return Walk{L.s->particles, L.s->stageLists[2], L.s->drawFunction, L.s->kindData.render.vertexStride,
                L.uBytesPerParticle};
}

// Runs the draw list of record k and writes its vertices at pDest. Always
// inlined: it is the body of every loop's per-particle step.
inline __attribute__((always_inline)) u8* DrawParticle(const Walk& W, u32 k, u8* pDest, Bm3StageDrawContext* c)
{
    const Bm3Particle& p = W.pParticles[k];
    c->pData = p.pData;
    c->uParticle = k;
    std::memcpy(c->afPosition, p.afPosition, sizeof(c->afPosition));
    // The loops put the module cursor back after each particle.
    Bm3RunStages(W.pList, c);
    // The writer must find the cursor at 0, not where the stages left it.
    c->uCursor = 0;
    // Without a writer the destination still moves on by one particle. With one, its return value
    // is the next destination, while the loops here raise uVertexFill by uBytesPerParticle, so the
    // two agree only if the writer advances by that same amount.
    u8* pNext = pDest + W.uBytesPerParticle;
    if (W.writer != nullptr) {
        pNext = W.writer(c, pDest, W.uStride);
    }
    return pNext;
}

// uFirst is a byte offset into the vertex memory and uCount a number of vertices. If no record is
// left, the vertices stay counted in uVertexFill but nothing refers to them.
void Append(const Loop& L, f32 fKey, u32 uFirst, u32 uCount)
{
    Bm3DrawRecord* r = Bm3DrawContextNextRecord(L.d);
    if (r == nullptr) {
        return;
    }
    *r = Bm3DrawRecord{L.params.uRecordKind, L.s->node->uFileOffset, &L.s->kindData.render, 0, fKey, uFirst,
                       uCount};
}

f32 SortKey(const Loop& L)
{
    return L.s->pFile->GetField<f32>(L.s->node, L.params.uSortKey);
}

// The stage lists' step: the node's draw list over the context, then the
// node's vertex writer, and the context put back for the next particle.
struct StageStep {
    Walk W;
    u32 uFirstAffector;

    void Slot(const Bm3StageDrawContext&) {}
    u8* Particle(u32 k, u8* pDest, Bm3StageDrawContext* c)
    {
        u8* pNext = DrawParticle(W, k, pDest, c);
        // Stages may have moved the module index, so the next particle has to start again from the
        // node's first affector.
        c->uModule = uFirstAffector;
        ResetParticle(c);
        return pNext;
    }
};

void DrawPlain(Bm3DrawContext* d, void* pState, bool bParticles)
{
    Bm3DrawLoopFrame L{};
    Bm3StageDrawContext c{};
    if (!Bm3OpenPlainLoop(d, pState, bParticles, &L, &c)) {
        return;
    }
    StageStep step{WalkOf(L), L.s->uFirstAffector};
    Bm3WalkPlainLoop(L, &c, step);
}

// Works in three passes: a depth key for the listed particles, a sort of a copy of the index list,
// then drawing in sorted order. drawnIndices itself keeps its slot order.
void DrawSorted(Bm3DrawContext* d, void* pState, bool bParticles)
{
    Loop L{};
    if (!Open(d, pState, bParticles, &L) || L.s->depthKeys == nullptr || L.s->sortedIndices == nullptr ||
        !HasRoom(L, L.s->drawnCount)) {
        return;
    }
    Bm3EmitterState* s = L.s;
    static constexpr f32 IDENTITY4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const f32* m = d->pView != nullptr ? d->pView : IDENTITY4;
    // drawnIndices holds the slots' entries one after another, so uNext runs on across slots and
    // is not reset for each.
    u32 uNext = 0;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, i);
        for (u32 j = 0; pSlot != nullptr && j < pSlot->uDrawnCount && uNext < s->drawnCount; ++j) {
            const u32 k = s->drawnIndices[uNext++];
            if (k < s->particleTotal) {
                const f32* p = s->particles[k].afPosition;
                // The key is the position along the view matrix's third column. The m[14] term is
                // the same for all particles, so it shifts the keys without deciding their order.
                // With the identity matrix the key is simply z.
                s->depthKeys[k] = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] - m[14];
            }
        }
    }
    std::memcpy(s->sortedIndices, s->drawnIndices, sizeof(u32) * s->particleTotal);
    // The copy holds particleTotal entries, so a larger drawnCount is cut to that.
    const u32 n = s->drawnCount < s->particleTotal ? s->drawnCount : s->particleTotal;
    for (u32 i = 0; i < n; ++i) {
        // The indices go on to address depthKeys and particles, so they are checked before the
        // sort reads a key and before any vertex is written.
        if (s->sortedIndices[i] >= s->particleTotal) {
            return;     // a listed index outside the node: nothing is drawn
        }
    }
    Bm3DepthCombSort(s->sortedIndices, n, s->depthKeys);
    const u32 uFirst = d->uVertexFill;
    Bm3StageDrawContext c{};
    Prepare(L, &c);
    f32 afBasis[9];
    const Walk W = WalkOf(L);
    u8* pDest = d->pVertexMemory + d->uVertexFill;
    u32 uDrawn = 0;
    for (u32 i = 0; i < n; ++i) {
        const u32 k = s->sortedIndices[i];
        const u32 uSlot = k / L.uPerSlot;
        const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, uSlot);
        if (pSlot == nullptr) {
            continue;
        }
        // Neighbours in depth order may come from different slots, so the parent is set again for
        // each particle.
        SetOwner(L, pSlot, &c, afBasis);
        pDest = DrawParticle(W, k, pDest, &c);
        c.uModule = s->uFirstAffector;
        d->uVertexFill += L.uBytesPerParticle;
        // Skipped particles use no vertex memory and are not counted, so the record covers one
        // unbroken run.
        ++uDrawn;
        ResetParticle(&c);
    }
    Append(L, SortKey(L), uFirst, uDrawn * s->kindData.render.verticesPerParticle);
}

// Draws the particle whose index is in d->uValue, without consulting drawnIndices. The sort key is
// 0, and the context is used once, so it needs no reset afterwards.
void DrawOne(Bm3DrawContext* d, void* pState, bool bParticles)
{
    Loop L{};
    if (!Open(d, pState, bParticles, &L)) {
        return;
    }
    Bm3EmitterState* s = L.s;
    const u32 k = d->uValue;
    const Bm3EmitterSlot* pSlot = k < s->particleTotal ? Bm3EmitterSlotAt(s, k / L.uPerSlot) : nullptr;
    if (pSlot == nullptr || !HasRoom(L, 1)) {
        return;
    }
    const u32 uFirst = d->uVertexFill;
    Bm3StageDrawContext c{};
    Prepare(L, &c);
    f32 afBasis[9];
    SetOwner(L, pSlot, &c, afBasis);
    DrawParticle(WalkOf(L), k, d->pVertexMemory + d->uVertexFill, &c);
    d->uVertexFill += L.uBytesPerParticle;
    Append(L, 0.0f, uFirst, s->kindData.render.verticesPerParticle);
}

}  // namespace

// Room is checked for the whole drawnCount at once, so a walk that stays within it needs no check
// per particle. On false the stage context is left untouched.
bool Bm3OpenPlainLoop(Bm3DrawContext* d, void* pState, bool bParticles, Bm3DrawLoopFrame* L, Bm3StageDrawContext* c)
{
    if (!Open(d, pState, bParticles, L) || !HasRoom(*L, L->s->drawnCount)) {
        return false;
    }
    Prepare(*L, c);
    return true;
}

void Bm3DrawLoopFrameOwner(const Bm3DrawLoopFrame& L, const Bm3EmitterSlot* pSlot, Bm3StageDrawContext* c,
                           f32 afBasis[9])
{
    SetOwner(L, pSlot, c, afBasis);
}

// uFirst must be the value of uVertexFill from before the first particle. Ten particles of 4
// vertices give a record of 40.
void Bm3ClosePlainLoop(const Bm3DrawLoopFrame& L, u32 uFirst, u32 uDrawn)
{
    Append(L, SortKey(L), uFirst, uDrawn * L.s->kindData.render.verticesPerParticle);
}

// On an unknown type pOut is left as it was.
bool Bm3GetDrawLoopParams(u32 uType, Bm3DrawLoopParams* pOut)
{
    switch (uType) {
    case BM3_NODE_QUAD: *pOut = PARAMS_2; return true;
    case BM3_NODE_SPRITE: *pOut = PARAMS_3; return true;
    case BM3_NODE_POINT: *pOut = PARAMS_4; return true;
    default: return false;
    }
}

// Sorts the indices by ascending key and leaves the keys in place. Entries far apart are swapped
// first, then the gap shrinks to 1 and passes repeat until one makes no swap. For 20 entries the
// gaps are 15, 11, 8, 6, 4, 3, 2, 1. Equal keys may change their relative order.
void Bm3DepthCombSort(u32* puIndices, u32 uCount, const f32* pfKeys)
{
    u32 uGap = uCount;
    bool bSwapped = false;
    while (uGap > 1 || bSwapped) {
        uGap = uGap * 10 / 13;
        if (uGap == 0) {
            // 1 * 10 / 13 is 0, which would compare entries with themselves, so the gap stays at 1
            // for the final passes.
            uGap = 1;
        } else if (uGap == 9 || uGap == 10) {
            uGap = 11;
        }
        bSwapped = false;
        for (u32 i = 0; i + uGap < uCount; ++i) {
            if (pfKeys[puIndices[i]] > pfKeys[puIndices[i + uGap]]) {
                const u32 t = puIndices[i];
                puIndices[i] = puIndices[i + uGap];
                puIndices[i + uGap] = t;
                bSwapped = true;
            }
        }
    }
}

void Bm3DrawParticlesOnParticles(Bm3DrawContext* d, void* p) { DrawPlain(d, p, true); }
void Bm3DrawParticlesOnRoot(Bm3DrawContext* d, void* p) { DrawPlain(d, p, false); }
void Bm3DrawSortedParticlesOnParticles(Bm3DrawContext* d, void* p) { DrawSorted(d, p, true); }
void Bm3DrawSortedParticlesOnRoot(Bm3DrawContext* d, void* p) { DrawSorted(d, p, false); }
void Bm3DrawOneParticleOnParticles(Bm3DrawContext* d, void* p) { DrawOne(d, p, true); }
void Bm3DrawOneParticleOnRoot(Bm3DrawContext* d, void* p) { DrawOne(d, p, false); }

// Per-particle order takes precedence over the node's depth sort flag. A null state or a node type
// without parameters gets a plain loop, whose opening checks then draw nothing.
Bm3Runner Bm3SelectDrawLoop(const Bm3EmitterState* s, bool bPerParticleOrder, Bm3Placement ePlace)
{
    const bool bParticles = ePlace == BM3_PLACE_GENERATOR;
    if (bPerParticleOrder) {
        return bParticles ? Bm3DrawOneParticleOnParticles : Bm3DrawOneParticleOnRoot;
    }
    Bm3DrawLoopParams params{};
    if (s != nullptr && s->node != nullptr && s->pFile != nullptr && Bm3GetDrawLoopParams(s->node->uType, &params) &&
        s->pFile->GetField<u8>(s->node, params.uDepthSort) != 0) {
        return bParticles ? Bm3DrawSortedParticlesOnParticles : Bm3DrawSortedParticlesOnRoot;
    }
    return bParticles ? Bm3DrawParticlesOnParticles : Bm3DrawParticlesOnRoot;
}

// ---- Shared with the model particle loops ----

void Bm3DrawLoopPrepare(Bm3StageDrawContext* c, Bm3EmitterState* s, Bm3DrawContext* d)
{
    // Only s and d are filled because Prepare reads nothing else of the frame; anything more it
    // came to use would be zero here.
    Loop L{};
    L.s = s;
    L.d = d;
    Prepare(L, c);
}

void Bm3DrawLoopResetParticle(Bm3StageDrawContext* c)
{
    ResetParticle(c);
}

void Bm3DrawLoopSetOwner(Bm3StageDrawContext* c, Bm3EmitterState* s, Bm3DrawContext* d, const Bm3EmitterSlot* pSlot,
                         const Bm3DrawOwnerFactors& f, f32 afBasis[9])
{
    Bm3SetDrawOwner(s, pSlot, d, f.bParticles, f.fColorInheritance, f.fAlphaInheritance, f.iAlphaInheritMode, c,
                    afBasis);
}
// pSlot must not be null. The context may keep a pointer to afBasis, so the caller's array has to
// live as long as the context is used with this parent.
void Bm3SetDrawOwner(const Bm3EmitterState* s, const Bm3EmitterSlot* pSlot, const Bm3DrawContext* d, bool bParticles,
                     f32 fColorInheritance, f32 fAlphaInheritance, s32 iAlphaInheritMode, Bm3StageDrawContext* c,
                     f32 afBasis[9])
{
    const Bm3ParentView parent = Bm3ViewParent(s, pSlot->pParent);
    // White stands in when the parent is not a particle or has no colour; the colour weights 1 - t
    // and t then add up to 1.
    const f32* pColor = bParticles && parent.pfColor != nullptr ? parent.pfColor : BM3_DRAW_LOOP_WHITE;
    const f32 t = fColorInheritance;
    c->afInheritColor[0] = 1.0f - t;
    c->afInheritColor[1] = pColor[0] * t;
    c->afInheritColor[2] = pColor[1] * t;
    c->afInheritColor[3] = pColor[2] * t;
    c->afInheritColor[4] = 1.0f;
    const f32 a = fAlphaInheritance;
    // With parent alpha 0.5 and a = 0.8, mode 1 gives scale 0.4 and bias 0, so the parent's alpha
    // only multiplies. Other modes give scale 0.2 and bias 0.4, a blend towards the parent's
    // alpha.
    if (iAlphaInheritMode == 1) {
        c->fAlphaScale = pColor[3] * a;
        c->fAlphaBias = 0.0f;
    } else {
        c->fAlphaScale = 1.0f - a;
        c->fAlphaBias = pColor[3] * a;
    }
    c->pfParentPos = parent.pfPosition;
    c->pfParentRot = parent.pfRotation;
    c->pfParentScale = parent.pfScale;
    if (s->parentMatrixFn != nullptr) {
        s->parentMatrixFn(parent.pfScale, parent.pfRotation, d->afScale[0], parent.pfBasis, afBasis);
        c->pfParentMatrix = afBasis;
    } else {
        c->pfParentMatrix = parent.pfBasis;
    }
}

