/*
 * Turns a model emitter's listed particles into instance records and an index list in the pass's
 * buffer set, then appends one draw record that points at them. The plain, depth-sorted and
 * single-particle loops share one path: Bm3DrawLoopModelOpen checks the node and gathers the
 * pointers, the slot's owner is set into a stage context, Step runs the draw list and writes
 * record k, and Finish ties list and records together. The multi-particle loops reuse one context,
 * so the owner must be set before Step and the module offset and per-particle fields restored
 * after it. Bm3SelectModelDrawLoop chooses the loop for a node.
 */
#include "effect/stage/bm3_draw_loop_model.h"

#include <cstring>

#include "effect/emitter/bm3_model_particle_kind.h"
#include "effect/emitter/bm3_model_particle_node.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_draw_loop.h"

namespace {

// Pointers and factors gathered once per call by Bm3DrawLoopModelOpen. It borrows from the node
// state, the pass and the model block and owns nothing, so it lives no longer than the call.
struct ModelLoop {
    Bm3EmitterState* s;
    Bm3DrawContext* d;
    Bm3ModelBlock* m;
    Bm3ModelInstanceRecord* pInstances;     // the buffer set's instance records
    u32* puList;                // the buffer set's index list
    u32 uPerCopy;               // particles per slot: the slot of record k is k / uPerCopy
    Bm3DrawOwnerFactors owner;
};

// Fills L only when every check passes. The capacity test is what lets Step write pInstances[k]
// for any k below particleTotal without a further check. Room in the record buffer is not tested
// here; each loop does that itself before it writes.
bool Bm3DrawLoopModelOpen(Bm3DrawContext* d, void* pState, bool bParticles, ModelLoop* L)
{
    auto* s = static_cast<Bm3EmitterState*>(pState);
    if (d == nullptr || s == nullptr || s->node == nullptr || s->pFile == nullptr || s->slotCount == 0 ||
        s->drawnIndices == nullptr || s->particles == nullptr) {
        return false;
    }
    Bm3ModelBlock* m = Bm3ModelBlockOf(&s->kindData);
    if (m == nullptr || d->uPassIndex >= m->bufferSets || m->particleCapacity < s->particleTotal) {
        return false;
    }
    const Bm3ModelNodeView n(s->pFile, s->node);
    L->s = s;
    L->d = d;
    L->m = m;
    L->pInstances = m->instanceBuffers[d->uPassIndex];
    L->puList = m->indexLists[d->uPassIndex];
    // With 120 particles in 4 slots this gives 30, so record 65 belongs to slot 65 / 30 = 2. A
    // quotient of 0 is raised to 1 because the loops divide by it.
    const u32 uPerCopy = s->particleTotal / s->slotCount;
    L->uPerCopy = uPerCopy > 0 ? uPerCopy : 1;
    L->owner = Bm3DrawOwnerFactors{n.colorInheritance(), n.alphaInheritance(), n.alphaInheritMode(), bParticles};
    return true;
}

void Put4(f32* pOut, f32 a, f32 b, f32 c, f32 e)
{
    pOut[0] = a;
    pOut[1] = b;
    pOut[2] = c;
    pOut[3] = e;
}

// The particle step of record k: the draw list from a zero basis, then the
// instance record from the context (the position row from the particle).
void Step(const ModelLoop& L, u32 k, Bm3StageDrawContext* c)
{
    const Bm3Particle& p = L.s->particles[k];
    // The context still holds the previous particle's values, so data pointer, index, cursor,
    // position and basis are all set again before the draw list runs.
    c->pData = p.pData;
    c->uParticle = k;
    c->uCursor = 0;
    std::memcpy(c->afPosition, p.afPosition, sizeof(c->afPosition));
    std::memset(c->afBasis, 0, sizeof(c->afBasis));
    if (L.s->stageLists[2] != nullptr) {
        Bm3RunStageList(L.s->stageLists[2], c);
    }
    c->uCursor = 0;
    c->aafColor[0][3] = c->fAlpha;
    Bm3ModelInstanceRecord& r = L.pInstances[k];
    const f32* b = c->afBasis;
    Put4(&r.afWorld[0], b[0], b[1], b[2], 0.0f);
    Put4(&r.afWorld[4], b[3], b[4], b[5], 0.0f);
    Put4(&r.afWorld[8], b[6], b[7], b[8], 0.0f);
    // The translation comes from the stored particle, not from the context, so a change the draw
    // list makes to the context's position does not reach the instance record.
    Put4(&r.afWorld[12], p.afPosition[0], p.afPosition[1], p.afPosition[2], 1.0f);
    Put4(r.afColor, c->aafColor[0][0], c->aafColor[0][1], c->aafColor[0][2], c->fAlpha);
    for (u32 l = 0; l < 2; ++l) {
        // uvMatrix4 rows (a, b, 0, 0), (c, e, 0, 0), (0, 0, 1, 0), (tu, tv, 0, 1).
        const f32* u = c->aLayers[l].afUvMatrix4;
        r.afUvTrans[l][0] = u[12];
        r.afUvTrans[l][1] = u[13];
        Put4(r.afUvAxes[l], u[0], u[4], u[1], u[5]);
        std::memcpy(r.aafLayerColor[l], c->aafLayerColor[l], sizeof(r.aafLayerColor[l]));
    }
}

// Fills a mesh draw record and appends the draw record that names it.
void Finish(const ModelLoop& L, Bm3ModelDrawRecord* pRecord, const u32* puOrder, u32 uCount, f32 fSortKey)
{
    const Bm3ModelBlock* m = L.m;
    *pRecord = Bm3ModelDrawRecord{m->drawModel,
                                 &m->material,
                                 m->meshVertexBuffers,
                                 m->meshIndexBuffers,
                                 reinterpret_cast<const f32*>(L.pInstances),
                                 BM3_MODEL_INSTANCE_FLOATS,
                                 puOrder,
                                 uCount,
                                 m->meshStates,
                                 &m->renderState,
                                 m->nodeParams,
                                 m->layer0Textures,
                                 m->layer1Textures};
    Bm3DrawRecord* r = Bm3DrawContextNextRecord(L.d);
    if (r == nullptr) {
        return;
    }
    *r = Bm3DrawRecord{BM3_DRAW_MODEL, L.s->node->uFileOffset, pRecord, 0, fSortKey, 0, uCount};
}

f32 Bm3DrawLoopModelSortKey(const ModelLoop& L)
{
    return Bm3ModelNodeView(L.s->pFile, L.s->node).sortKey();
}

// Walks slots and index list in step: uNext runs on across slots, since the list holds each slot's
// particles one after the other. A slot with no drawn particles takes nothing from the list and
// can be skipped without moving uNext.
void Bm3DrawLoopModelDrawPlain(Bm3DrawContext* d, void* pState, bool bParticles)
{
    ModelLoop L{};
    // A full record buffer is caught before the first Step, so instance records and index list are
    // not overwritten for a draw that could not be recorded.
    if (!Bm3DrawLoopModelOpen(d, pState, bParticles, &L) || d->pDrawCursor == nullptr || d->pDrawCursor >= d->pDrawEnd) {
        return;
    }
    Bm3EmitterState* s = L.s;
    Bm3StageDrawContext c{};
    Bm3DrawLoopPrepare(&c, s, d);
    f32 afBasis[9];
    u32 uNext = 0;
    u32 n = 0;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, i);
        if (pSlot == nullptr || pSlot->uDrawnCount == 0) {
            continue;
        }
        Bm3DrawLoopSetOwner(&c, s, d, pSlot, L.owner, afBasis);
        // The second condition keeps slot counts that add up to more than drawnCount from reading
        // past the list.
        for (u32 j = 0; j < pSlot->uDrawnCount && uNext < s->drawnCount; ++j) {
            const u32 k = s->drawnIndices[uNext++];
            if (k >= s->particleTotal) {
                continue;
            }
            Step(L, k, &c);
            // n counts only accepted particles, so a skipped index leaves no gap in the list.
            L.puList[n++] = k;
            c.uModule = s->uFirstAffector;
            Bm3DrawLoopResetParticle(&c);
        }
    }
    Finish(L, &L.m->drawRecords[0], L.puList, n, Bm3DrawLoopModelSortKey(L));
}

void Bm3DrawLoopModelDrawSorted(Bm3DrawContext* d, void* pState, bool bParticles)
{
    ModelLoop L{};
    if (!Bm3DrawLoopModelOpen(d, pState, bParticles, &L) || L.s->depthKeys == nullptr || L.s->sortedIndices == nullptr ||
        d->pDrawCursor == nullptr || d->pDrawCursor >= d->pDrawEnd) {
        return;
    }
    Bm3EmitterState* s = L.s;
    static constexpr f32 IDENTITY4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const f32* v = d->pView != nullptr ? d->pView : IDENTITY4;
    const u32 n = s->drawnCount < s->particleTotal ? s->drawnCount : s->particleTotal;
    // Keys are stored by particle index and sortedIndices by list position, so the sort moves only
    // the indexes and looks each key up through them. With the identity view the key is the
    // particle's z: (1, 2, 5) gives 5. All indexes are checked in this pass, before any instance
    // record is written.
    for (u32 i = 0; i < n; ++i) {
        const u32 k = s->drawnIndices[i];
        if (k >= s->particleTotal) {
            return;     // a listed index outside the node: nothing is drawn
        }
        const f32* p = s->particles[k].afPosition;
        s->depthKeys[k] = p[0] * v[2] + p[1] * v[6] + p[2] * v[10] - v[14];
        s->sortedIndices[i] = k;
    }
    Bm3DepthCombSort(s->sortedIndices, n, s->depthKeys);
    Bm3StageDrawContext c{};
    Bm3DrawLoopPrepare(&c, s, d);
    f32 afBasis[9];
    u32 uListed = 0;
    for (u32 i = 0; i < n; ++i) {
        const u32 k = s->sortedIndices[i];
        const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, k / L.uPerCopy);
        if (pSlot == nullptr) {
            continue;
        }
        // Neighbours in depth order can come from different slots, so the owner is set for each
        // particle rather than once per slot as in the plain loop.
        Bm3DrawLoopSetOwner(&c, s, d, pSlot, L.owner, afBasis);
        Step(L, k, &c);
        L.puList[uListed++] = k;
        c.uModule = s->uFirstAffector;
        Bm3DrawLoopResetParticle(&c);
    }
    Finish(L, &L.m->drawRecords[0], L.puList, uListed, Bm3DrawLoopModelSortKey(L));
}

// Draws the particle whose index is the pass's uValue. Draw record and list entry are both taken
// at index k, so calls for different particles in one pass do not overwrite what earlier appended
// records point at.
void Bm3DrawLoopModelDrawOne(Bm3DrawContext* d, void* pState, bool bParticles)
{
    ModelLoop L{};
    if (!Bm3DrawLoopModelOpen(d, pState, bParticles, &L)) {
        return;
    }
    Bm3EmitterState* s = L.s;
    const u32 k = d->uValue;
    const Bm3EmitterSlot* pSlot = k < s->particleTotal ? Bm3EmitterSlotAt(s, k / L.uPerCopy) : nullptr;
    if (pSlot == nullptr || k >= L.m->drawRecordCount || d->pDrawCursor == nullptr || d->pDrawCursor >= d->pDrawEnd) {
        return;
    }
    Bm3StageDrawContext c{};
    Bm3DrawLoopPrepare(&c, s, d);
    f32 afBasis[9];
    Bm3DrawLoopSetOwner(&c, s, d, pSlot, L.owner, afBasis);
    Step(L, k, &c);
    L.puList[k] = k;
    Finish(L, &L.m->drawRecords[k], &L.puList[k], 1, 0.0f);
}

}  // namespace

// A runner takes only the context and the state, so each entry point fixes the placement flag for
// its loop.
void Bm3DrawModelParticlesOnParticles(Bm3DrawContext* d, void* p) { Bm3DrawLoopModelDrawPlain(d, p, true); }
void Bm3DrawModelParticlesOnRoot(Bm3DrawContext* d, void* p) { Bm3DrawLoopModelDrawPlain(d, p, false); }
void Bm3DrawOneModelParticleOnParticles(Bm3DrawContext* d, void* p) { Bm3DrawLoopModelDrawOne(d, p, true); }
void Bm3DrawOneModelParticleOnRoot(Bm3DrawContext* d, void* p) { Bm3DrawLoopModelDrawOne(d, p, false); }
void Bm3DrawSortedModelParticlesOnParticles(Bm3DrawContext* d, void* p) { Bm3DrawLoopModelDrawSorted(d, p, true); }
void Bm3DrawSortedModelParticlesOnRoot(Bm3DrawContext* d, void* p) { Bm3DrawLoopModelDrawSorted(d, p, false); }

Bm3Runner Bm3SelectModelDrawLoop(const Bm3EmitterState* s, bool bPerParticleOrder, Bm3Placement ePlace)
{
    const bool bParticles = ePlace == BM3_PLACE_GENERATOR;
    if (bPerParticleOrder) {
        return bParticles ? Bm3DrawOneModelParticleOnParticles : Bm3DrawOneModelParticleOnRoot;
    }
    // A null state or node falls through to a plain loop, which returns without drawing because
    // its opening check rejects the same nulls.
    if (s != nullptr && s->node != nullptr && s->pFile != nullptr &&
        s->pFile->GetField<u8>(s->node, BM3_MODEL_DEPTH_SORT) != 0) {
        return bParticles ? Bm3DrawSortedModelParticlesOnParticles : Bm3DrawSortedModelParticlesOnRoot;
    }
    return bParticles ? Bm3DrawModelParticlesOnParticles : Bm3DrawModelParticlesOnRoot;
}
