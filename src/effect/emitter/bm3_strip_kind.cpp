/*
 * Supplies the service table of an emitter kind that draws its particles as one triangle strip,
 * with a stretch of strip for each emitter slot, called a copy here. Two families of stage lists
 * are at work: the particles' own, and the copies', which animate the strip data held by each
 * slot. The record of the copy lists is carved in the render init, its address is stored in the
 * kind data, the second init fills it, and the copy start and update run it, so those steps must
 * come in that order. The measuring pass counts beforehand what the two inits carve, and the two
 * sides must change together.
 */
#include "effect/emitter/bm3_strip_kind.h"

#include <cstring>

#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/emitter/bm3_strip_vertex.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_draw_loop_strip.h"

namespace {

// Kind-data words: the copy lists' address (two words), the smoothing flag.
constexpr u32 WORD_COPY_STAGES = 0;
// Sits just past the two words of the stored address; a lower index would overwrite part of that
// pointer.
constexpr u32 WORD_SMOOTHED = 2;
constexpr u32 TICKS_PER_UNIT = 10000;

constexpr auto Bm3StripKindFileOf = Bm3ContextFile;

// Measuring and init both build their iterator here, so the stage counts and slot sizes of the two
// passes come from the same inputs.
Bm3AffectorIterator Bm3StripKindIteratorOf(const CBm3File* pFile, const Bm3FileNode* pNode, const Bm3CreateContext* c)
{
    return Bm3AffectorIterator{pFile, pNode, Bm3FirstMotionModule(pFile, pNode), c->bStepModeA, c->bStepModeB};
}

// The address is copied bytewise because the kind data is a plain word array, not a pointer field.
void SetCopyStages(Bm3EmitterKindData* k, Bm3StripCopyStages* p)
{
    std::memcpy(&k->auWords[WORD_COPY_STAGES], &p, sizeof(p));
}

Bm3StripCopy* AsCopy(Bm3EmitterSlot* p)
{
    return static_cast<Bm3StripCopy*>(p);
}

// Arena bytes of the copy side: the copy lists with their records, the
// copies' stage data and the copy-lists record, in carve sizes.
u64 CopySideBytes(const Bm3AffectorIterator& it, const Bm3FileNode* pNode, u32 uCopies)
{
    // Mirrors the carves of Bm3StripInitRender and Bm3StripSetupCopyStages one by one. Counts of
    // 3, 0 and 2 give two stage arrays and two list records, with nothing for the empty list.
    u32 auCounts[3] = {};
    Bm3StripCountCopyStages(auCounts, &it, pNode);
    u64 uBytes = Bm3CarveSize(sizeof(Bm3StripCopyStages));
    for (u32 n : auCounts) {
        if (n != 0) {
            uBytes += Bm3CarveSize(u64{sizeof(Bm3StageFunc)} * n) + Bm3CarveSize(sizeof(Bm3StageList));
        }
    }
    const u32 S = Bm3StripCopySlotBytes(&it, pNode);
    if (S != 0) {
        // Widened before the multiplication, so a large slot size times many copies does not wrap
        // at 32 bits.
        uBytes += Bm3CarveSize(u64{S} * uCopies);
    }
    return uBytes;
}

// The particle lists exist only when the particles own stage data.
void CountParticleLists(u32 auCounts[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    if (Bm3StripParticleSlotBytes(it, pNode) == 0) {
        auCounts[0] = auCounts[1] = auCounts[2] = 0;
        return;
    }
    Bm3StripCountParticleStages(auCounts, it, pNode);
}

void BuildParticleLists(Bm3StageList* apLists[3], const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
{
    // Must be the same test as in CountParticleLists: where that reported zero stages, there is no
    // room to append any.
    if (Bm3StripParticleSlotBytes(it, pNode) != 0) {
        Bm3StripBuildParticleStages(apLists, it, pNode);
    }
}

Bm3Runner SelectRunner(const Bm3EmitterState* s, bool bDeferred, Bm3Placement ePlace)
{
    (void)bDeferred;    // strips are always drawn per instance
    return Bm3SelectStripDrawLoop(s, ePlace);
}

}  // namespace

Bm3StripCopyStages* Bm3StripGetCopyStages(const Bm3EmitterKindData* k)
{
    Bm3StripCopyStages* p = nullptr;
    if (k != nullptr) {
        std::memcpy(&p, &k->auWords[WORD_COPY_STAGES], sizeof(p));
    }
    return p;
}

bool Bm3StripKindIsSmoothed(const Bm3EmitterKindData* k)
{
    return k != nullptr && k->auWords[WORD_SMOOTHED] != 0;
}

// C is the number of copies and N the points of all copies together. The plain sum equals 2N + 2(C
// - 1): two vertices a point and two more for each copy after the first. With C = 2 and N = 10
// that is 22. Smoothing adds 198 vertices for each gap between neighbouring points of a copy: 5
// points a copy leave 4 gaps, so 4 * 2 * 198 = 1584 more, 1606 in all. The early return also keeps
// N / C from dividing by zero.
u64 Bm3StripVertexBudget(bool bSmoothed, u32 C, u32 N)
{
    if (C == 0 || N == 0) {
        return 0;
    }
    u64 V = (u64{C} + N) * 2 - 2;
    const u32 uPerCopy = N / C;
    if (bSmoothed && uPerCopy > 1) {
        V += u64{uPerCopy - 1} * C * 198;
    }
    return V;
}

// Adds the emitter's needs to the context's running totals and returns only the node-area bytes of
// the copy side. A missing file or node returns before any total is touched. One draw is counted
// however many copies there are.
u64 Bm3StripEstimate(Bm3CreateContext* c, const Bm3FileNode* pNode, u32 C, u32 N)
{
    const CBm3File* pFile = Bm3StripKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    ++c->uMeasuredEmitters;
    c->uStripPoints += N;
    ++c->uStripEmitters;
    Bm3MeasureAdd(c, &c->uRenderExtra, Bm3ProgramRequestBytes());
    // The smoothing flag is read from the file because no kind data is passed in here;
    // Bm3StripVertexBytes uses the flag stored at init instead.
    const u64 V = Bm3StripVertexBudget(Bm3StripIsSmoothed(pFile, pNode), C, N);
    Bm3MeasureAdd(c, &c->uVertexBytes, V * Bm3StripStride(pFile, pNode));
    Bm3MeasureAdd(c, &c->uDrawCountA, 1);
    return CopySideBytes(Bm3StripKindIteratorOf(pFile, pNode, c), pNode, C);
}

u32 Bm3StripVertexBytes(const Bm3FileNode*, const Bm3EmitterKindData* k, u32 C, u32 N)
{
    if (k == nullptr) {
        return 0;
    }
    const u64 uBytes = Bm3StripVertexBudget(Bm3StripKindIsSmoothed(k), C, N) * k->render.vertexStride;
    // Saturates instead of wrapping, so an oversized request cannot turn into a small one.
    return uBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(uBytes);
}

Bm3MaterialDesc* Bm3StripAddDrawResource(Bm3CreateContext* c, const Bm3FileNode* pNode, u8 uPayload)
{
    // The false places the request at the end of the resource list, whereas the sprite kind links
    // its own at the front.
    return Bm3LinkProgramRequest(c, pNode, 5, uPayload, false);
}

bool Bm3StripInitRender(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData* k, u32 uParticleTotal)
{
    (void)uParticleTotal;
    const CBm3File* pFile = Bm3StripKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr || k == nullptr) {
        return false;
    }
    Bm3DrawDesc& d = k->render;
    auto u32At = [&](u32 o) { return pFile->GetField<u32>(pNode, o); };
    auto f32At = [&](u32 o) { return pFile->GetField<f32>(pNode, o); };
    auto u8At = [&](u32 o) { return pFile->GetField<u8>(pNode, o); };
    const u8 uAlphaTest = u8At(BM3_STRIP_ALPHA_TEST);
    d.blendMode = u32At(BM3_STRIP_BLEND);
    d.drawWord1 = u32At(BM3_STRIP_DEPTH_COMPARE);
    // With the alpha test off, the file's compare value is ignored and 7 is used.
    d.drawWord2 = uAlphaTest != 0 ? u32At(BM3_STRIP_ALPHA_COMPARE) : 7;
    d.drawFloat0 = f32At(BM3_STRIP_ALPHA_REF);
    d.drawByte0 = u8At(BM3_STRIP_FLAG_BYTE);
    d.drawByte1 = u8At(BM3_STRIP_DEPTH_WRITE);
    d.drawByte2 = uAlphaTest;
    d.drawFloat1 = f32At(512);
    // Three consecutive floats each, from offsets 168, 172, 176 and 876, 880, 884. The fourth
    // component of drawVector1 is not in the file data read here and is set to zero below.
    for (u32 i = 0; i < 3; ++i) {
        d.drawVector0[i] = f32At(168 + 4 * i);
        d.drawVector1[i] = f32At(876 + 4 * i);
    }
    d.drawFloat2 = f32At(516);
    d.drawFloat3 = f32At(544);
    d.drawVector1[3] = 0.0f;
    d.drawByte3 = u8At(BM3_STRIP_RENDER_BYTE);
    d.sixVertexForm = 2;        // the primitive word: a triangle strip
    d.vertexStride = Bm3StripStride(pFile, pNode);
    d.verticesPerParticle = 2;
    d.drawResource = Bm3StripAddDrawResource(c, pNode, 0);
    k->auWords[WORD_SMOOTHED] = Bm3StripIsSmoothed(pFile, pNode) ? 1 : 0;
    auto* pCopyStages = static_cast<Bm3StripCopyStages*>(Bm3Carve(c, BM3_AREA_NODE, sizeof(Bm3StripCopyStages)));
    if (pCopyStages == nullptr) {
        return false;
    }
    SetCopyStages(k, pCopyStages);
    // Cleared first because binding stops at the first layer without a name and would leave old
    // contents in place.
    d.texture0 = Bm3TextureBinding{};
    d.texture1 = Bm3TextureBinding{};
    Bm3BindLayerTextures(&d.texture0, &d.texture1, c, pNode,
                         {BM3_STRIP_TEXTURE_NAME_0, BM3_STRIP_SAMPLER_0A, BM3_STRIP_SAMPLER_0B},
                         {BM3_STRIP_TEXTURE_NAME_1, BM3_STRIP_SAMPLER_1A, BM3_STRIP_SAMPLER_1B});
    return true;
}

bool Bm3StripSetupCopyStages(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterState* s)
{
    const CBm3File* pFile = Bm3StripKindFileOf(c);
    if (pFile == nullptr || pNode == nullptr || s == nullptr) {
        return false;
    }
    const Bm3AffectorIterator it = Bm3StripKindIteratorOf(pFile, pNode, c);
    const u32 S = Bm3StripCopySlotBytes(&it, pNode);
    if (S != 0) {
        const u64 uSize = u64{S} * s->slotCount;
        // One block serves all slots. Zero slots with a nonzero data size fails just as an
        // exhausted area does.
        auto* pBlock = uSize != 0 ? static_cast<u8*>(Bm3Carve(c, BM3_AREA_NODE, uSize)) : nullptr;
        if (pBlock == nullptr) {
            return false;
        }
        for (u32 i = 0; i < s->slotCount; ++i) {
            // Slot i owns the S bytes from i * S: with S = 48, slot 3 starts at byte 144.
            AsCopy(Bm3EmitterSlotAt(s, i))->pStripData = pBlock + u64{i} * S;
        }
    }
    u32 auCounts[3] = {};
    Bm3StripCountCopyStages(auCounts, &it, pNode);
    Bm3StripCopyStages* pCopyStages = Bm3StripGetCopyStages(&s->kindData);
    if (pCopyStages == nullptr) {
        return true;
    }
    for (u32 i = 0; i < 3; ++i) {
        // A null entry marks an empty list, which the copy start and update test for before
        // running it.
        pCopyStages->apLists[i] = nullptr;
        if (auCounts[i] == 0) {
            continue;
        }
        auto* pArray = static_cast<Bm3StageFunc*>(Bm3Carve(c, BM3_AREA_NODE, u64{sizeof(Bm3StageFunc)} * auCounts[i]));
        // The list record is carved only once its array exists, so the single null test below
        // covers both failures.
        auto* pList = pArray != nullptr ? static_cast<Bm3StageList*>(Bm3Carve(c, BM3_AREA_NODE, sizeof(Bm3StageList)))
                                        : nullptr;
        if (pList == nullptr) {
            return false;
        }
        Bm3InitStageList(pList, pArray, auCounts[i]);
        pCopyStages->apLists[i] = pList;
    }
    // Each list has exactly the capacity counted above, so the builder must append the same stages
    // the counter counted.
    Bm3StripBuildCopyStages(pCopyStages->apLists, &it, pNode);
    return true;
}

Bm3VertexWriter Bm3StripGetVertexWriter(Bm3CreateContext* c, const Bm3FileNode* pNode, Bm3EmitterKindData*)
{
    return Bm3StripPlainWriter(Bm3StripLayerCount(Bm3StripKindFileOf(c), pNode));
}

void Bm3StripCopyStart(Bm3EmitterSlot* pSlot, Bm3EmitterState* s)
{
    const Bm3StripCopyStages* pLists = s != nullptr ? Bm3StripGetCopyStages(&s->kindData) : nullptr;
    if (pSlot == nullptr || pLists == nullptr || s->node == nullptr) {
        return;
    }
    Bm3StripCopy* p = AsCopy(pSlot);
    p->uStripHold = 0;
    // Drawn even when the range is zero, so the random stream advances equally either way. The
    // init stages share this generator; moving the draw after them would change their values.
    const u32 uDraw = Bm3RandNext(&s->random);
    const s32 iBase = s->pFile->GetField<s32>(s->node, BM3_STRIP_LIFETIME);
    const s32 iRange = s->pFile->GetField<s32>(s->node, BM3_STRIP_LIFETIME_RANGE);
    // The lifetime falls in base - range to base + range - 1. Base 100, range 20 and a draw of 57
    // give 57 % 40 = 17, then 17 + 100 - 20 = 97. Unsigned arithmetic avoids signed overflow, and
    // a zero span skips the modulo.
    const u32 uSpan = 2u * static_cast<u32>(iRange);
    const u32 uOffset = uSpan != 0 ? uDraw % uSpan : 0;
    s32 k = static_cast<s32>(uOffset + static_cast<u32>(iBase) - static_cast<u32>(iRange));
    if (k == 0) {
        k = 1;
    }
    // Scaled in 64 bits and clamped: 97 units become 970000 ticks, while anything above 214748
    // units hits the limit.
    const s64 iTicks = s64{k} * TICKS_PER_UNIT;
    p->iStripLifetime = iTicks > 0x7FFFFFFF ? 0x7FFFFFFF : (iTicks < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<s32>(iTicks));
    p->iStripAge = 0;
    p->uStripLoop = 1;
    Bm3StageInitContext ctx{};
    ctx.pData = p->pStripData;
    // The slot's index comes from its byte distance divided by the runtime stride, since slots are
    // larger than the base type: 288 bytes at stride 96 is slot 3.
    ctx.uParticle = static_cast<u32>((reinterpret_cast<u8*>(pSlot) - reinterpret_cast<u8*>(s->slots)) /
                                     (s->uSlotStride != 0 ? s->uSlotStride : 1));
    ctx.pFile = s->pFile;
    ctx.pNode = s->node;
    ctx.uModule = s->uFirstAffector;
    ctx.pRandom = &s->random;
    ctx.afEmitDir[0] = ctx.afEmitDir[1] = ctx.afEmitDir[2] = 1.0f;
    if (pLists->apLists[0] != nullptr) {
        Bm3RunStageList(pLists->apLists[0], &ctx);
    }
}

void Bm3StripCopyUpdate(Bm3EmitterSlot* pSlot, Bm3UpdateContext* c, Bm3StageUpdateContext* pStage,
                        Bm3EmitterState* s)
{
    const Bm3StripCopyStages* pLists = s != nullptr ? Bm3StripGetCopyStages(&s->kindData) : nullptr;
    if (pSlot == nullptr || c == nullptr || pStage == nullptr || pLists == nullptr) {
        return;
    }
    Bm3StripCopy* p = AsCopy(pSlot);
    // A lifetime of 0 or less counts as one time unit, so a looping age
    // always wraps back into its span.
    const s32 L = Bm3LifeSpan(p->iStripLifetime);
    s32& A = p->iStripAge;
    // A copy that does not loop stops aging once past L, so its ratio can end slightly above 1.
    if (!(p->uStripHold == 0 && p->uStripLoop == 0 && A > L)) {
        if (A <= L) {
            const s64 v = s64{A} + Bm3StepTicks(c->fDt);
            A = v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<s32>(v));
        }
        if (p->uStripLoop != 0 && A > L) {
            // Wraps into 1..L, so an age of exactly L stays put. With L = 10000, age 9000 and a
            // step of 3000, 12000 becomes 11999 % 10000 + 1 = 2000.
            A = (A - 1) % L + 1;
        }
    }
    pStage->fDt = c->fDt;
    pStage->fAgeRatio = static_cast<f32>(A) / static_cast<f32>(L);
    pStage->pData = p->pStripData;
    // The caller's context is reused, so the cursor must return to the start of this copy's data
    // before its list runs.
    pStage->uCursor = 0;
    if (pLists->apLists[1] != nullptr) {
        Bm3RunStageList(pLists->apLists[1], pStage);
    }
    // Leaves the context at the first module again for the next list run with it.
    pStage->uModule = s->uFirstAffector;
}

// Queues one record for the whole emitter, with a sort key taken straight from the file. The
// answer is true even when no record could be had, so it does not tell whether anything was
// queued.
bool Bm3StripQueueDraw(Bm3DrawContext* d, Bm3EmitterState* s)
{
    if (d == nullptr || s == nullptr || s->node == nullptr) {
        return true;
    }
    if (Bm3DeferredRecord* r = Bm3DrawContextNextDeferred(d)) {
        *r = Bm3DeferredRecord{s->runner, s, 0.0f, s->pFile->GetField<f32>(s->node, BM3_STRIP_SORT_KEY), 0};
    }
    return true;
}

const Bm3EmitterKind& Bm3StripKind()
{
    // Filled by position: the entries must keep the order of the fields in Bm3EmitterKind.
    static const Bm3EmitterKind KIND = {Bm3StripEstimate,        Bm3StripParticleSlotBytes, CountParticleLists,
                                        BuildParticleLists,      Bm3StripInitRender,        Bm3StripSetupCopyStages,
                                        Bm3StripGetVertexWriter, Bm3StripVertexBytes,       SelectRunner,
                                        Bm3StripCopyStart,       Bm3StripCopyUpdate,        Bm3StripQueueDraw};
    return KIND;
}
