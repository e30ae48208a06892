/*
 * Runs the emitter node types through one shared state, with a registered kind supplying what
 * differs by type. Building takes two passes: MeasureEmitter records a byte size under the node's
 * index, then CreateEmitter carves the same pieces in the same order. At run time Attach binds a
 * parent to a slot, the spawn step runs the slot timers, which call back into SpawnParticles, the
 * update ages particles and settles the finished flag, and the draw calls hand over to the runner
 * picked at creation. Slots, timers and the random source live in the state, so reset and attach
 * must precede spawning.
 */
#include "effect/runtime/bm3_emitter.h"

#include <cstring>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_draw_loop.h"
#include "effect/stage/bm3_particle_pass.h"

namespace {

// Offsets into the node records, one set per node type. CreateEmitter takes a depth-sort offset of
// 0 to mean that the record has no such field.
constexpr Bm3EmitterFields FIELDS_2 = {314, 360, 620, 688, 508};
constexpr Bm3EmitterFields FIELDS_3 = {218, 260, 524, 592, 408};
constexpr Bm3EmitterFields FIELDS_4 = {122, 160, 324, 392, 216};
constexpr Bm3EmitterFields FIELDS_6 = {266, 312, 588, 656, 460};
constexpr Bm3EmitterFields FIELDS_7 = {0, 292, 588, 688, 440};

// Indexed by node type; an entry is null until a kind is registered. The pointers are kept as
// given, so a kind must outlive its registration and the states built with it.
const Bm3EmitterKind* g_apKinds[BM3_NODE_TYPE_LIMIT] = {};

// Shared by every node; never written.
constexpr f32 ZERO4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 ZERO3[3] = {0.0f, 0.0f, 0.0f};
constexpr f32 IDENTITY3[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
constexpr f32 IDENTITY4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const CBm3File* FileOf(const Bm3CreateContext* c)
{
    // Null without a gather node. Bm3ReadEmissionSettings answers false for a null file, which is
    // what stops both build passes before they use it.
    return c->pGatherNode != nullptr ? c->pGatherNode->pFile : nullptr;
}

// Affectors of type 15 whose source word is 4: each takes a model.
u32 CountModelAffectors(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    // The count sizes the model array, and CreateEmitter fills that array with the same test on
    // the same children. Change one test without the other and the fill could run past the array.
    u32 n = 0;
    for (u32 i = 0; i < pNode->uChildCount; ++i) {
        const Bm3FileNode* p = pFile->GetChild(pNode, i);
        if (p != nullptr && p->uType == BM3_NODE_TARGET && pFile->GetField<u32>(p, BM3_AFFECTOR_SOURCE) == 4) {
            ++n;
        }
    }
    return n;
}

Bm3AffectorIterator IteratorOf(const CBm3File* pFile, const Bm3FileNode* pNode, const Bm3CreateContext* c)
{
    // Stage sizes, counts and fill are all asked with this iterator, so both passes must build it
    // from the same step modes or the measured bytes and the carved bytes part ways.
    return Bm3AffectorIterator{pFile, pNode, Bm3FirstMotionModule(pFile, pNode), c->bStepModeA, c->bStepModeB};
}

u32 SlotStride(u32 uType)
{
    // Strip slots are a type of their own, so slots are stepped by this stride and not by indexing
    // a Bm3EmitterSlot pointer.
    return uType == BM3_NODE_STRIP ? sizeof(Bm3StripSlot) : sizeof(Bm3EmitterSlot);
}

// Particles of a node: perSlot = trunc(c x capacityScale), at least 1, and
// slotCount x perSlot; false when the total does not fit 32 bits.
bool Sizes(const Bm3EmissionSettings& s, const Bm3CreateContext* c, u32* puPerSlot, u32* puTotal)
{
    // A capacity of 0 means that the count did not fit 32 bits, not that the node is empty; an
    // empty schedule still gives 1.
    const u32 uCapacity = Bm3EmissionCapacity(s, c->uTimeLimit);
    if (uCapacity == 0) {
        return false;
    }
    const f64 fScaled = static_cast<f64>(static_cast<f32>(uCapacity) * c->fCapacityScale);
    // Capacity 10 at scale 0.25 gives 2.5, so 2 per slot; capacity 3 gives 0.75, so 1. A product
    // that is not a number also fails the comparison and gives 1. Clamping to 2^32 keeps the
    // conversion defined, and that value is then refused by the range test below.
    u64 uPerSlot = fScaled >= 1.0 ? static_cast<u64>(fScaled < 4294967296.0 ? fScaled : 4294967296.0) : 1;
    // Formed in 64 bits, since 2^32 times a 32-bit slot count still fits there; the range test
    // needs the unwrapped product.
    const u64 uTotal = uPerSlot * c->uSlotCount;
    if (uPerSlot > 0xFFFFFFFFu || uTotal > 0xFFFFFFFFu) {
        return false;
    }
    *puPerSlot = static_cast<u32>(uPerSlot);
    *puTotal = static_cast<u32>(uTotal);
    return true;
}

// The node's own pieces, in carve order; the same walk measures and carves.
struct Pieces {
    Bm3EmitterSlot* pSlots = nullptr;
    u32* puDrawn = nullptr;
    Bm3Particle* pParticles = nullptr;
    u8* pBlocks = nullptr;
    Bm3StageList* apLists[3] = {};
    const void** ppAffectorModels = nullptr;
};

void TakeLists(Bm3Layout* L, const u32 auCounts[3], Pieces* p)
{
    for (u32 i = 0; i < 3; ++i) {
        // An empty list takes no bytes and its pointer stays null, so whoever walks the stage
        // lists must expect null entries.
        if (auCounts[i] == 0) {
            continue;
        }
        // The function array is taken ahead of its list header. Both passes go through here, which
        // keeps their order the same.
        auto* pArray = static_cast<Bm3StageFunc*>(L->Take(BM3_AREA_NODE, u64{sizeof(Bm3StageFunc)} * auCounts[i]));
        auto* pList = static_cast<Bm3StageList*>(L->Take(BM3_AREA_NODE, sizeof(Bm3StageList)));
        if (pList != nullptr && pArray != nullptr) {
            Bm3InitStageList(pList, pArray, auCounts[i]);
            p->apLists[i] = pList;
        }
    }
}

void TakeCommon(Bm3Layout* L, u32 uType, u32 uSlotCount, u32 uTotal, Pieces* p)
{
    // The products are widened first: 0x40000000 drawn indices of 4 bytes are 2^32 bytes, which
    // would wrap to 0 in 32 bits and measure as nothing.
    p->pSlots = static_cast<Bm3EmitterSlot*>(L->Take(BM3_AREA_NODE, u64{SlotStride(uType)} * uSlotCount));
    p->puDrawn = static_cast<u32*>(L->Take(BM3_AREA_NODE, u64{sizeof(u32)} * uTotal));
    p->pParticles = static_cast<Bm3Particle*>(L->Take(BM3_AREA_NODE, u64{sizeof(Bm3Particle)} * uTotal));
}

// ---- Parent transforms of the two placements ----

void SpawnFromRoot(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], const Bm3EmitterState* s,
                   const void* pParent)
{
    // The outputs are set to neutral first, so the early return below still leaves a usable
    // transform.
    Bm3NeutralParentTransform(afPosition, afRotation, afScale);
    if (s->pfnParentCopy == nullptr || pParent == nullptr) {
        return;
    }
    const auto* r = static_cast<const Bm3Root*>(pParent);
    // The copy function takes an owner transform, so the root's fields are gathered into a
    // temporary one, its basis standing as the matrix. The cast relies on CreateEmitter choosing
    // this function for nodes that are not under a generator.
    Bm3OwnerTransform t{};
    std::memcpy(t.afScale, r->afScale, sizeof(t.afScale));
    std::memcpy(t.afRotation, r->afRotation, sizeof(t.afRotation));
    std::memcpy(t.afPosition, r->afPosition, sizeof(t.afPosition));
    std::memcpy(t.afMatrix, r->afBasis, sizeof(t.afMatrix));
    s->pfnParentCopy(afPosition, afRotation, afScale, &t);
}

void SpawnFromGenerator(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], const Bm3EmitterState* s,
                        const void* pParent)
{
    // Here the parent is a generator's particle. The evaluator and its data were stored in the
    // state by CreateEmitter, which sets pfnParentEval for this placement and not for the other.
    Bm3SpawnUnderParticle(afPosition, afRotation, afScale, s->pfnParentEval, s->pParentEval, pParent);
}

u32 DrawPriorityOffset(const Bm3EmitterState* s)
{
    Bm3EmitterFields f{};
    return Bm3GetEmitterFields(s->node->uType, &f) ? f.uDrawPriority : 0;
}

// ---- Node-type operations ----

Bm3EmitterState* S(void* p)
{
    return static_cast<Bm3EmitterState*>(p);
}

void OpSpawn(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3EmitterSpawn(S(p), c); }
void OpUpdate(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3EmitterUpdate(S(p), c); }
void OpDraw(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3EmitterDraw(S(p), d); }
void OpDrawDeferred(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3EmitterDrawDeferred(S(p), d); }
void OpReset(void* p, const Bm3FileNode*, const u32*) { ResetEmitter(S(p)); }
bool OpIsFinished(void* p, const Bm3FileNode*, const u32*) { return Bm3EmitterIsFinished(S(p)); }

bool OpCreate(void* p, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    return CreateEmitter(S(p), pNode, c, ePlace);
}
void OpAttach(void* p, const void* pParent) { Attach(S(p), pParent); }
// The slots, particles and lists are carved from the instance's layout, so there is nothing of
// theirs to free.
void OpRelease(void*) {}
void OpResume(void* p) { Bm3EmitterResume(S(p)); }

bool Runs(const Bm3EmitterState* s)
{
    // The null test must come first: a node skipped at creation has a null node pointer and its
    // settings were not read.
    return s->node != nullptr && s->settings.uEnabled != 0 && s->pKind != nullptr;
}

u32 OpCountCapacity(void* p)
{
    const Bm3EmitterState* s = S(p);
    if (!Runs(s) || s->pKind->pfnDrawSize == nullptr) {
        return 0;
    }
    // The upper bound: the size as if every slot and every particle of the node were drawn.
    return s->pKind->pfnDrawSize(s->node, &s->kindData, s->slotCount, s->particleTotal);
}

u32 OpCountLive(void* p)
{
    const Bm3EmitterState* s = S(p);
    if (!Runs(s) || s->pKind->pfnDrawSize == nullptr) {
        return 0;
    }
    // Slots without drawn particles are left out: active slots drawing 5, 0 and 2 particles count
    // as 2 slots.
    u32 n = 0;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        n += Bm3EmitterSlotAt(s, i)->uDrawnCount != 0 ? 1 : 0;
    }
    return s->pKind->pfnDrawSize(s->node, &s->kindData, n, s->drawnCount);
}

// One set serves both placements, because the state itself carries the placement and the functions
// chosen from it.
constexpr Bm3NodeOps SLOT_OPS = {OpSpawn, OpUpdate, OpDraw, OpDrawDeferred, OpReset, OpIsFinished};

const Bm3NodeTypeOps EMITTER_OPS = {{SLOT_OPS, SLOT_OPS}, sizeof(Bm3EmitterState), true, MeasureEmitter,
                                    OpCreate, OpAttach, OpRelease, OpResume, GetDuration,
                                    OpCountCapacity, OpCountLive};

}  // namespace

// ---- Kinds ----

bool Bm3IsEmitterType(u32 uType)
{
    return uType == BM3_NODE_QUAD || uType == BM3_NODE_SPRITE || uType == BM3_NODE_POINT ||
           uType == BM3_NODE_MESH || uType == BM3_NODE_STRIP;
}

const Bm3EmitterKind* Bm3SetEmitterKind(u32 uType, const Bm3EmitterKind* pKind)
{
    // This test also guards the table index, as a type outside the five would reach past or into
    // unrelated entries.
    if (!Bm3IsEmitterType(uType)) {
        return nullptr;
    }
    const Bm3EmitterKind* pOld = g_apKinds[uType];
    g_apKinds[uType] = pKind;
    // The old kind is returned so that a caller can put it back; null means either no earlier kind
    // or a refused type. States already created keep the kind they stored, and registering null
    // makes later measuring skip the type.
    return pOld;
}

const Bm3EmitterKind* Bm3GetEmitterKind(u32 uType)
{
    return Bm3IsEmitterType(uType) ? g_apKinds[uType] : nullptr;
}

const Bm3NodeTypeOps* Bm3EmitterNodeOps()
{
    return &EMITTER_OPS;
}

bool Bm3GetEmitterFields(u32 uType, Bm3EmitterFields* pOut)
{
    // An unknown type leaves the output untouched, which is why the callers here clear it
    // beforehand.
    switch (uType) {
    case BM3_NODE_QUAD: *pOut = FIELDS_2; return true;
    case BM3_NODE_SPRITE: *pOut = FIELDS_3; return true;
    case BM3_NODE_POINT: *pOut = FIELDS_4; return true;
    case BM3_NODE_MESH: *pOut = FIELDS_6; return true;
    case BM3_NODE_STRIP: *pOut = FIELDS_7; return true;
    default: return false;
    }
}

const void* Bm3FindModel(const Bm3GatherNode* pGather, const char* pszName)
{
    if (pGather == nullptr || pGather->pModels == nullptr || pszName == nullptr || pszName[0] == '\0') {
        return nullptr;
    }
    const Bm3ReferenceArray& a = *pGather->pModels;
    // The search below finds the first entry whose key is not less than this one, so the array
    // must be ascending by key. With keys 3, 7, 9, a search for 7 ends at index 1 and matches; a
    // search for 8 ends at index 2, finds 9 and gives null.
    const u32 uKey = Bm3NameKey(pszName);
    u32 lo = 0, hi = a.uCount;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (a.pFirst[mid].uKey < uKey) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // Only the entry of the name's own key: a neighbour's model is not this name's.
    if (lo == a.uCount || a.pFirst[lo].uKey != uKey || a.pFirst[lo].pRecord == nullptr) {
        return nullptr;
    }
    return static_cast<const Bm3NameRecord*>(a.pFirst[lo].pRecord)->pImage;
}

// ---- Creation ----

s64 MeasureEmitter(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    u32 uIndex = 0;
    // The index is taken before any test can leave, because CreateEmitter takes one for the same
    // node as well. Skipping it for a rejected node would shift the sizes of the nodes that
    // follow.
    if (!Bm3TakeNodeIndex(c, &uIndex)) {
        return -1;
    }
    // Every early return below leaves this 0, and CreateEmitter reads 0 as a node to skip.
    c->auSizeTable[uIndex] = 0;
    const CBm3File* pFile = FileOf(c);
    Bm3EmissionSettings s{};
    if (!Bm3ReadEmissionSettings(pFile, pNode, &s) || s.uEnabled == 0) {
        return -1;
    }
    const Bm3EmitterKind* pKind = Bm3GetEmitterKind(pNode->uType);
    if (pKind == nullptr) {
        return -1;
    }
    u32 uPerSlot = 0, uTotal = 0;
    if (!Sizes(s, c, &uPerSlot, &uTotal)) {
        // The other rejections drop just this node; setting the flag is what turns a -1 into a
        // failed build.
        c->bFailed = 1;     // more particles than 32 bits count: the build fails
        return -1;
    }
    const u32 uCounted = c->uMeasuredEmitters;
    const u64 uExtra = pKind->pfnMeasure(c, pNode, c->uSlotCount, uTotal);
    // The kind accepts a node by raising the counter during its measure call. An unchanged counter
    // means it declined, and its returned size is ignored.
    if (c->uMeasuredEmitters == uCounted) {
        return -1;
    }
    Bm3Layout L = Bm3Layout::Measuring();
    Pieces p;
    TakeCommon(&L, pNode->uType, c->uSlotCount, uTotal, &p);
    const Bm3AffectorIterator it = IteratorOf(pFile, pNode, c);
    const u32 t = pKind->pfnStageDataSize(&it, pNode);
    if (t > 0) {
        L.Take(BM3_AREA_NODE, u64{t} * uTotal);
    }
    u32 auCounts[3] = {};
    pKind->pfnStageCounts(auCounts, &it, pNode);
    TakeLists(&L, auCounts, &p);
    if (const u32 m = CountModelAffectors(pFile, pNode); m > 0) {
        L.Take(BM3_AREA_NODE, u64{sizeof(void*)} * m);
    }
    // The kind's own bytes come on top of the pieces walked here, and the sum must fit the 32-bit
    // table entry.
    const u64 uSize = L.Bytes(BM3_AREA_NODE) + uExtra;
    if (L.Failed() || uSize > 0xFFFFFFFFu) {
        c->bFailed = 1;     // the size table cannot hold it: the build fails
        return -1;
    }
    c->auSizeTable[uIndex] = static_cast<u32>(uSize);
    return static_cast<s64>(uSize);
}

bool CreateEmitter(Bm3EmitterState* s, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    u32 uIndex = 0;
    if (!Bm3TakeNodeIndex(c, &uIndex)) {
        return false;
    }
    s->ePlace = ePlace;
    // A skipped node is a success, so the rest of the instance still builds. The null node pointer
    // keeps the later operations away from it, and it counts as finished.
    if (c->auSizeTable[uIndex] == 0) {
        s->node = nullptr;
        s->finished = 1;
        return true;
    }
    const CBm3File* pFile = FileOf(c);
    s->pFile = pFile;
    s->node = pNode;
    s->slotCount = c->uSlotCount;
    s->pKind = Bm3GetEmitterKind(pNode->uType);
    s->pParentEval = c->pParentEval;
    // The order of these tests matters: Sizes works from the settings that the call before it has
    // just read.
    if (s->pKind == nullptr || !Bm3ReadEmissionSettings(pFile, pNode, &s->settings) ||
        !Sizes(s->settings, c, &s->uPerSlot, &s->particleTotal) || s->slotCount == 0) {
        return false;
    }
    Bm3EmitterFields f{};
    Bm3GetEmitterFields(pNode->uType, &f);
    s->uDepthSort = f.uDepthSort != 0 ? pFile->GetField<u8>(pNode, f.uDepthSort) : 0;
    s->uSlotStride = SlotStride(pNode->uType);

    // From here on each Take must match MeasureEmitter in size, or the node outgrows the bytes
    // reserved for it.
    Bm3Layout L = Bm3Layout::Carving(c);
    Pieces p;
    TakeCommon(&L, pNode->uType, s->slotCount, s->particleTotal, &p);
    if (L.Failed()) {
        return false;
    }
    s->slots = p.pSlots;
    s->drawnIndices = p.puDrawn;
    s->particles = p.pParticles;
    for (u32 j = 0; j < s->slotCount; ++j) {
        Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, j);
        // Each slot owns a fixed run of the particle array: with 4 per slot, slot 0 has 0..3 and
        // slot 1 has 4..7, the end being exclusive. Attach sets the head within it.
        pSlot->uRingBase = j * s->uPerSlot;
        pSlot->uRingEnd = pSlot->uRingBase + s->uPerSlot;
    }
    const Bm3AffectorIterator it = IteratorOf(pFile, pNode, c);
    s->uFirstAffector = it.uFirstAffector;
    const u32 t = s->pKind->pfnStageDataSize(&it, pNode);
    // Stage-data blocks only when the slots take bytes; the lists whenever
    // they hold stages (stages whose slots are 0 bytes still run).
    if (t > 0) {
        auto* pBlocks = static_cast<u8*>(L.Take(BM3_AREA_NODE, u64{t} * s->particleTotal));
        if (pBlocks == nullptr) {
            return false;
        }
        for (u32 j = 0; j < s->particleTotal; ++j) {
            // Particle j keeps block j for good; a ring position reused by a later particle reuses
            // its block too.
            s->particles[j].pData = pBlocks + u64{j} * t;
        }
    }
    u32 auCounts[3] = {};
    s->pKind->pfnStageCounts(auCounts, &it, pNode);
    TakeLists(&L, auCounts, &p);
    if (L.Failed()) {
        return false;
    }
    for (u32 i = 0; i < 3; ++i) {
        s->stageLists[i] = p.apLists[i];
    }
    // The lists must be carved and stored before they are filled, and a list with no stages is
    // passed as null.
    s->pKind->pfnStageFill(s->stageLists, &it, pNode);
    // The second init gets the whole state, so it runs after the kind data is set up and is not
    // reached if that fails.
    if (!s->pKind->pfnInit(c, pNode, &s->kindData, s->particleTotal) || !s->pKind->pfnInitSecond(c, pNode, s)) {
        return false;
    }
    s->drawFunction = s->pKind->pfnChooseWriter(c, pNode, &s->kindData);
    // Only the pair for the node's placement is set. The parent pointer is untyped, and this
    // choice is what makes the later casts to a root or an owner record agree with it.
    if (ePlace == BM3_PLACE_GENERATOR) {
        s->pfnParentEval = Bm3SelectParentEval(pFile, pNode);
        s->parentTransform = SpawnFromGenerator;
    } else {
        s->pfnParentCopy = Bm3SelectParentCopy(pFile, pNode);
        s->parentTransform = SpawnFromRoot;
    }
    s->parentMatrixFn = Bm3SelectParentMatrix(pFile, pNode);
    const bool bDeferred = c->bDeferredDraw != 0;
    // A kind may bring its own runner; otherwise the shared draw loop is picked from the state,
    // which is why the writer and parent functions are set first.
    s->runner = s->pKind->pfnSelectRunner != nullptr ? s->pKind->pfnSelectRunner(s, bDeferred, ePlace)
                                                     : Bm3SelectDrawLoop(s, bDeferred, ePlace);
    if (pFile->GetField<u32>(pNode, f.uModelSource) == 4) {
        // A name that is not found leaves a null model and creation goes on.
        s->model = Bm3FindModel(c->pGatherNode, pFile->GetNodeName(pNode, BM3_EMITTER_MODEL_NAME));
    }
    if (const u32 m = CountModelAffectors(pFile, pNode); m > 0) {
        s->affectorModels = static_cast<const void**>(L.Take(BM3_AREA_NODE, u64{sizeof(void*)} * m));
        if (s->affectorModels == nullptr) {
            return false;
        }
        s->uAffectorModelCount = m;
        u32 j = 0;
        for (u32 i = 0; i < pNode->uChildCount; ++i) {
            const Bm3FileNode* pChild = pFile->GetChild(pNode, i);
            if (pChild != nullptr && pChild->uType == BM3_NODE_TARGET &&
                pFile->GetField<u32>(pChild, BM3_AFFECTOR_SOURCE) == 4) {
                // An affector whose model is missing still uses up an entry, holding null, so
                // entry j stays with the j-th model affector in child order.
                s->affectorModels[j++] =
                    Bm3FindModel(c->pGatherNode, pFile->GetNodeName(pChild, BM3_AFFECTOR_MODEL_NAME));
            }
        }
    }
    // Last, because the reset reads the node, file and placement stored above to choose the seed.
    ResetEmitter(s);
    return true;
}

void ResetEmitter(Bm3EmitterState* s)
{
    if (s->node == nullptr) {
        return;
    }
    // The slots themselves are not cleared: with no active slot nothing walks them, and Attach
    // restarts a slot before it counts as active. The finished flag is left alone as well; Attach
    // lowers it.
    s->activeSlots = 0;
    s->nextSlot = 0;
    s->drawnCount = 0;
    Bm3EmitterFields f{};
    Bm3GetEmitterFields(s->node->uType, &f);
    const bool bFixed = s->pFile->GetField<u32>(s->node, f.uUseFixedSeed) != 0;
    const u32 uFixed = s->pFile->GetField<u32>(s->node, f.uFixedSeed);
    const Bm3SeedVariant eVariant = s->ePlace == BM3_PLACE_GENERATOR ? BM3_SEED_UNDER_GENERATOR : BM3_SEED_UNDER_ROOT;
    // Seeding again starts the random sequence over. The node type and placement take part in the
    // choice of seed.
    Bm3RandSeed(&s->random, Bm3ChooseSeed(bFixed, uFixed, s->node->uType, eVariant));
}

// ---- Slots ----

Bm3EmitterSlot* Bm3EmitterSlotAt(const Bm3EmitterState* s, u32 i)
{
    // Null for an index out of range. The loops here stay below activeSlots, which Attach holds to
    // slotCount, and so use the result untested.
    if (s->slots == nullptr || i >= s->slotCount) {
        return nullptr;
    }
    return reinterpret_cast<Bm3EmitterSlot*>(reinterpret_cast<u8*>(s->slots) + u64{i} * s->uSlotStride);
}

void Attach(Bm3EmitterState* s, const void* pParent)
{
    if (s == nullptr || !Runs(s) || s->slotCount == 0) {
        return;
    }
    // Slots are handed out in turn. With 3 slots the fourth attach takes slot 0 again, replacing
    // its parent and restarting its timer.
    Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, s->nextSlot % s->slotCount);
    // A node that had run out comes back to life when a parent is attached.
    s->finished = 0;
    Bm3StartTimer(&pSlot->timer, s->settings);
    pSlot->pParent = pParent;
    pSlot->uRingHead = pSlot->uRingBase;
    pSlot->uDrawnCount = 0;
    pSlot->uEmittedCount = 0;
    // The delay is stored as 0 or a negative tick count: base 5 with range 0 gives -50000. The
    // draw advances the node's random source even when the range is 0.
    pSlot->iStartDelay = Bm3DrawStartDelayTicks(&s->random, s->settings.iStartDelay, s->settings.iStartDelayRange);
    s->nextSlot = s->nextSlot + 1 >= s->slotCount ? 0 : s->nextSlot + 1;
    // Filling starts at slot 0 after a reset, so the active slots are the first activeSlots of the
    // array.
    s->activeSlots = s->activeSlots + 1 < s->slotCount ? s->activeSlots + 1 : s->slotCount;
    // The kind's hook comes last and sees the slot already restarted.
    if (s->pKind->pfnSlotStart != nullptr) {
        s->pKind->pfnSlotStart(pSlot, s);
    }
}

void SpawnParticles(void* pState, void* pSlot, Bm3UpdateContext* c, u32 uCount)
{
    // The timers put the emission's offset within the step into the context's dt for this call, so
    // it is not the frame's length here.
    Bm3SpawnParticles(static_cast<Bm3EmitterState*>(pState), static_cast<Bm3EmitterSlot*>(pSlot), uCount, c->fDt);
}

u32 GetDuration(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    Bm3EmissionSettings s{};
    if (!Bm3ReadEmissionSettings(FileOf(c), pNode, &s)) {
        // The same 0 stands for no bound in Bm3EmissionDuration, so a caller cannot tell the two
        // apart.
        return 0;
    }
    return Bm3EmissionDuration(s);
}

// ---- The parent ----

Bm3ParentView Bm3ViewParent(const Bm3EmitterState* s, const void* pParent)
{
    // Without a parent the view is neutral and not live, so spawning passes the slot over. The
    // pointers refer to shared constants and stay valid.
    Bm3ParentView v{ZERO3, ZERO4, ZERO3, IDENTITY3, nullptr, 0.0f, false};
    if (pParent == nullptr) {
        return v;
    }
    if (s->ePlace == BM3_PLACE_GENERATOR) {
        const auto* o = static_cast<const Bm3OwnerRecord*>(pParent);
        // The view points into the parent's record and copies no arrays, so it must not be kept
        // beyond the parent's life.
        v = Bm3ParentView{o->transform.afScale, o->transform.afRotation, o->transform.afPosition,
                          o->transform.afMatrix, o->afColor, o->fTimeOffset, false};
        // A particle of age 0 is not yet a live parent. With a lifetime of 50000 ticks it is live
        // at age 50000 and not at 50001, unless it is held or looping.
        v.bLive = o->uEnabled != 0 && o->iAge > 0 &&
                  (o->iAge <= o->iLifetime || o->uHeld != 0 || o->uLooping != 0);
        return v;
    }
    const auto* r = static_cast<const Bm3Root*>(pParent);
    v = Bm3ParentView{r->afScale, r->afRotation, r->afPosition, r->afBasis, nullptr, 0.0f, false};
    // A root with duration 0 has no end; otherwise its last tick, time equal to duration, still
    // counts as live.
    v.bLive = r->iDuration == 0 || r->iTime <= r->iDuration;
    return v;
}

// ---- Frame operations ----

void Bm3EmitterSpawn(Bm3EmitterState* s, Bm3UpdateContext* c)
{
    if (s->finished != 0 || !Runs(s) || c->bPaused != 0) {
        return;
    }
    for (u32 i = 0; i < s->activeSlots; ++i) {
        Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, i);
        // Done ahead of the parent test, so that a slot whose parent has died is stopped too; its
        // timer is not stepped below and would not take up the request there.
        if (c->bStopRequested != 0) {
            Bm3SetTimerDone(&pSlot->timer, s->settings, 1);
        }
        const Bm3ParentView parent = Bm3ViewParent(s, pSlot->pParent);
        if (!parent.bLive) {
            continue;
        }
        f32 fStep = 0.0f;
        if (!Bm3SlotStep(pSlot, parent, s->ePlace, c->fDt, false, &fStep)) {
            continue;
        }
        const f32 fSaved = c->fDt;
        // The timers read their step from the context, so the slot's own step is lent to it and
        // the frame's value put back for the next slot.
        c->fDt = fStep;
        Bm3StepTimer(c, s->settings, &s->random, &pSlot->timer, SpawnParticles, s, pSlot,
                     Bm3SlotRingLength(*pSlot));
        c->fDt = fSaved;
    }
}

void Bm3EmitterUpdate(Bm3EmitterState* s, Bm3UpdateContext* c)
{
    if (s->finished != 0 || !Runs(s)) {
        return;
    }
    Bm3UpdateParticles(s, c);
    // Tested after the particles are updated, since the answer depends on the drawn count.
    s->finished = Bm3EmitterIsFinished(s) ? 1 : 0;
}

void Bm3EmitterDraw(Bm3EmitterState* s, Bm3DrawContext* d)
{
    if (s->finished == 0 && Runs(s) && d->pDrawCursor != nullptr && s->drawnCount != 0 && s->runner != nullptr) {
        s->runner(d, s);
    }
}

void Bm3EmitterDrawDeferred(Bm3EmitterState* s, Bm3DrawContext* d)
{
    if (s->finished != 0 || !Runs(s)) {
        return;
    }
    // A kind's hook that returns true has dealt with the node, and no record per particle is
    // written.
    if (s->pKind->pfnDeferredHook != nullptr && s->pKind->pfnDeferredHook(d, s)) {
        return;
    }
    const f32* m = d->pView != nullptr ? d->pView : IDENTITY4;     // 4 x 4, rows
    const f32 fPriority = s->pFile->GetField<f32>(s->node, DrawPriorityOffset(s));
    u32 uNext = 0;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, i);
        for (u32 j = 0; j < pSlot->uDrawnCount && uNext < s->drawnCount; ++j) {
            // The index array is packed across slots: if slot 0 draws 2 and slot 1 draws 3, their
            // indices sit at 0..1 and 2..4. One running position therefore serves all slots and
            // must not restart with the slot.
            const u32 k = s->drawnIndices[uNext++];
            Bm3DeferredRecord* r = Bm3DrawContextNextDeferred(d);
            // No record left: the node's remaining particles are dropped for this frame.
            if (r == nullptr) {
                return;
            }
            const f32* p = s->particles[k].afPosition;
            // Each particle gets its own key, so particles of different emitters can interleave
            // once sorted. The record also carries index k, which tells the runner which particle
            // to draw.
            const f32 fKey = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] - m[14];
            *r = Bm3DeferredRecord{s->runner, s, fKey, fPriority, k};
        }
    }
}

bool Bm3EmitterIsFinished(const Bm3EmitterState* s)
{
    if (s->node == nullptr || s->settings.uEnabled == 0) {
        return true;
    }
    // Asked before the finished flag: a node without any attached parent is still waiting, not
    // finished.
    if (s->activeSlots == 0) {
        return false;
    }
    if (s->finished != 0) {
        return true;
    }
    for (u32 i = 0; i < s->activeSlots; ++i) {
        if (!Bm3TimerFinished(Bm3EmitterSlotAt(s, i)->timer, s->settings)) {
            return false;
        }
    }
    // Ended timers are not enough, as particles already emitted must also be gone from the drawn
    // set.
    return s->drawnCount == 0;
}

void Bm3EmitterResume(Bm3EmitterState* s)
{
    if (s->node == nullptr || s->settings.uEnabled == 0) {
        return;
    }
    for (u32 i = 0; i < s->activeSlots; ++i) {
        // This lifts a stop request but restores no used-up schedule: an interval timer that has
        // emitted 30 of 30 still tests as finished below.
        Bm3SetTimerDone(&Bm3EmitterSlotAt(s, i)->timer, s->settings, 0);
    }
    s->finished = 0;
    if (s->activeSlots == 0) {
        return;
    }
    for (u32 i = 0; i < s->activeSlots; ++i) {
        if (!Bm3TimerFinished(Bm3EmitterSlotAt(s, i)->timer, s->settings)) {
            return;
        }
    }
    // Reached when no timer can emit again. The node goes on while particles are still drawn, and
    // the next updates settle the flag.
    s->finished = s->drawnCount == 0 ? 1 : 0;
}
