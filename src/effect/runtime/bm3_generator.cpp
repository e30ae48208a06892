// The generator node's state and creation: sizes, both build passes, the
// stage lists, attaching slots, duration and the subtree index spans.
#include "effect/runtime/bm3_generator.h"

#include <cassert>

#include "effect/emitter/bm3_generator_bindings.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_root.h"

namespace {

// Builds a generator node in two passes over the same file tree: a measuring walk that adds up
// bytes and records index spans, and a creation walk that carves the same pieces and fills in the
// state. Both passes derive the particle capacity from the emission settings, the node's duration
// and the parent's time limit, then hand their particle total down as the children's slot count.
// The measure has to run first, because creation reads the size and span tables it leaves in the
// create context. After creation, each attach binds a parent to the next slot in turn.
const CBm3File* Bm3GeneratorFileOf(const Bm3CreateContext* c)
{
    return c->pGatherNode != nullptr ? c->pGatherNode->pFile : nullptr;
}

// The result sizes the affector model array. CreateGenerator fills that array with the same test,
// so both tests have to change together or the fill runs past the end.
u32 Bm3GeneratorCountModelAffectors(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    u32 n = 0;
    for (u32 i = 0; i < pNode->uChildCount; ++i) {
        const Bm3FileNode* p = pFile->GetChild(pNode, i);
        if (p != nullptr && p->uType == BM3_NODE_TARGET && pFile->GetField<u32>(p, BM3_AFFECTOR_SOURCE) == 4) {
            ++n;
        }
    }
    return n;
}

// Capacity of one slot. The interval schedule is sized over the node's
// duration (or its longest particle life when the duration is unbounded),
// cut to the time the parent lives; the keyed schedule by its keys.
u32 Capacity(const Bm3EmissionSettings& s, u32 uDuration, u32 uTimeLimit)
{
    if (s.uKeyedMode != 0) {
        return Bm3EmissionCapacity(s, uTimeLimit);
    }
    // Added in 64 bits, since lifetime plus range can pass the 32-bit limit. A duration of 0 means
    // unbounded.
    const s64 L = uDuration != 0 ? static_cast<s64>(uDuration) : static_cast<s64>(s.iLifetime) + s.iLifetimeRange;
    const s64 iLimit = uTimeLimit != 0 && uTimeLimit < L ? static_cast<s64>(uTimeLimit) : L;
    const s64 kc = static_cast<s64>(Bm3EmissionsPerWindow(s.iWindow, s.fInterval)) * s.iCountPerEmission;
    const s64 iCycle = static_cast<s64>(s.iWindow) + s.iWindowDelay;
    s64 c = 1;
    if (iCycle > 0) {
        // Windows begun within the limit, rounded up: a limit of 25000 with a cycle of 10000 gives
        // 3.
        const s64 n = iLimit / iCycle + (iLimit % iCycle != 0 ? 1 : 0);
        if (s.uEmitForever != 0) {
            // With 8 particles per window and 3 windows this is 24. The floor is one emission's
            // worth, for a window that yields fewer.
            c = n * kc > s.iCountPerEmission ? n * kc : s.iCountPerEmission;
        } else if (iLimit < iCycle) {
            c = kc;
        } else {
            // The window cap applies here: 8 particles per window, 3 windows and a cap of 2 give
            // 16.
            const s64 m = (n < s.iMaxWindows ? n : s.iMaxWindows) * kc;
            c = m > s.iCountPerEmission ? m : s.iCountPerEmission;
        }
    }
    // 0 is the failure value. Both build passes test for it, where a truncated count would pass as
    // a small capacity.
    if (c > 0xFFFFFFFFll) {
        return 0;
    }
    return c > 1 ? static_cast<u32>(c) : 1;
}

// The node's own pieces, in carve order; the same walk measures and carves.
struct Bm3GeneratorPieces {
    Bm3EmitterSlot* pSlots = nullptr;
    Bm3GeneratorParticle* pParticles = nullptr;
    // Stage data of all particles in one run; null when the stages take no bytes.
    u8* pData = nullptr;
    u8* pScratch = nullptr;
    Bm3StageList* apLists[3] = {};
    const void** ppModels = nullptr;
};

// Phases without stages get a null entry and take no bytes. After a failed take the remaining
// entries are not written, so a caller has to test the layout for failure before it reads the
// array.
void Bm3GeneratorTakeLists(Bm3Layout* L, const u32 auCounts[3], Bm3StageList* apLists[3])
{
    for (u32 i = 0; i < 3; ++i) {
        apLists[i] = nullptr;
        if (auCounts[i] == 0) {
            continue;
        }
        auto* pArray = static_cast<Bm3StageFunc*>(L->Take(BM3_AREA_NODE, u64{sizeof(Bm3StageFunc)} * auCounts[i]));
        auto* pList = static_cast<Bm3StageList*>(L->Take(BM3_AREA_NODE, sizeof(Bm3StageList)));
        if (L->Failed()) {
            return;
        }
        // A list is initialised only when both pieces came back, so the walk also works where Take
        // hands out no memory.
        if (pList != nullptr && pArray != nullptr) {
            Bm3InitStageList(pList, pArray, auCounts[i]);
            apLists[i] = pList;
        }
    }
}

// MeasureGenerator and CreateGenerator both come through here, so a piece added or resized in this
// function is counted and carved alike. The counts are widened to 64 bits before they are
// multiplied, because the particle total alone may fill 32 bits.
void TakeOwn(Bm3Layout* L, u32 uSlots, u64 uTotal, u32 t, const u32 auCounts[3], u32 uModels, Bm3GeneratorPieces* p)
{
    p->pSlots = static_cast<Bm3EmitterSlot*>(L->Take(BM3_AREA_NODE, u64{sizeof(Bm3EmitterSlot)} * uSlots));
    p->pParticles =
        static_cast<Bm3GeneratorParticle*>(L->Take(BM3_AREA_NODE, u64{sizeof(Bm3GeneratorParticle)} * uTotal));
    if (t > 0) {
        p->pData = static_cast<u8*>(L->Take(BM3_AREA_NODE, u64{t} * uTotal));
        p->pScratch = static_cast<u8*>(L->Take(BM3_AREA_NODE, t));
    }
    // The lists whenever they hold stages: stages whose slots take no bytes still run.
    Bm3GeneratorTakeLists(L, auCounts, p->apLists);
    if (uModels > 0) {
        p->ppModels = static_cast<const void**>(L->Take(BM3_AREA_NODE, u64{sizeof(void*)} * uModels));
    }
}

// ---- Node-type operations ----

Bm3GeneratorState* Bm3GeneratorS(void* p)
{
    return static_cast<Bm3GeneratorState*>(p);
}

// These adapters fit the generator's functions to the untyped signatures of the table. The file
// node is dropped, as the state holds its own pointer to it.
void Bm3GeneratorOpSpawn(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3GeneratorSpawn(Bm3GeneratorS(p), c); }
void Bm3GeneratorOpUpdate(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3GeneratorUpdate(Bm3GeneratorS(p), c); }
void Bm3GeneratorOpDraw(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3GeneratorDraw(Bm3GeneratorS(p), d); }
void Bm3GeneratorOpDrawDeferred(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3GeneratorDrawDeferred(Bm3GeneratorS(p), d); }
void Bm3GeneratorOpReset(void* p, const Bm3FileNode*, const u32*) { Bm3GeneratorReset(Bm3GeneratorS(p)); }
bool Bm3GeneratorOpIsFinished(void* p, const Bm3FileNode*, const u32*) { return Bm3GeneratorIsFinished(Bm3GeneratorS(p)); }
// Creation passes the file node on, because the state has no node pointer until CreateGenerator
// stores one.
bool Bm3GeneratorOpCreate(void* p, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    return CreateGenerator(Bm3GeneratorS(p), pNode, c, ePlace);
}
void Bm3GeneratorOpAttach(void* p, const void* pParent) { AttachGenerator(Bm3GeneratorS(p), pParent); }
void Bm3GeneratorOpRelease(void* p) { Bm3GeneratorRelease(Bm3GeneratorS(p)); }
void Bm3GeneratorOpResume(void* p) { Bm3GeneratorResume(Bm3GeneratorS(p)); }
u32 Bm3GeneratorOpCountCapacity(void* p) { return Bm3GeneratorCountCapacity(Bm3GeneratorS(p)); }
u32 Bm3GeneratorOpCountLive(void* p) { return Bm3GeneratorCountLive(Bm3GeneratorS(p)); }

// Both placements share the operations: each reads the placement the
// state was created in.
constexpr Bm3NodeOps BM3_GENERATOR_SLOT_OPS = {Bm3GeneratorOpSpawn, Bm3GeneratorOpUpdate, Bm3GeneratorOpDraw, Bm3GeneratorOpDrawDeferred, Bm3GeneratorOpReset, Bm3GeneratorOpIsFinished};

const Bm3NodeTypeOps GENERATOR_OPS = {{BM3_GENERATOR_SLOT_OPS, BM3_GENERATOR_SLOT_OPS}, sizeof(Bm3GeneratorState), true, MeasureGenerator,
                                      Bm3GeneratorOpCreate, Bm3GeneratorOpAttach, Bm3GeneratorOpRelease, Bm3GeneratorOpResume, GetGeneratorDuration,
                                      Bm3GeneratorOpCountCapacity, Bm3GeneratorOpCountLive};

}  // namespace

// Needs node, pFile and placement set beforehand. Slots and particles keep their old contents;
// with activeSlots at 0 the loops over active slots visit none of them until AttachGenerator
// starts a slot afresh.
void Bm3GeneratorSeed(Bm3GeneratorState* s)
{
    const bool bFixed = s->pFile->GetField<u32>(s->node, BM3_GEN_FIXED_SEED_FLAG) != 0;
    const u32 uFixed = s->pFile->GetField<u32>(s->node, BM3_GEN_FIXED_SEED);
    const Bm3SeedVariant eVariant = s->placement != 0 ? BM3_SEED_UNDER_GENERATOR : BM3_SEED_UNDER_ROOT;
    Bm3RandSeed(&s->random, Bm3ChooseSeed(bFixed, uFixed, BM3_NODE_GENERATOR, eVariant));
    s->activeSlots = 0;
    s->liveCount = 0;
    s->nextSlot = 0;
}

const Bm3NodeTypeOps* Bm3GeneratorNodeOps()
{
    return &GENERATOR_OPS;
}

// ---- Index bookkeeping ----

void Bm3RecordSubtreeIndices(Bm3CreateContext* c, u32 uIndex)
{
    // Called once the children have taken their indices. The node's own index is not counted: own
    // index 5 and next free index 9 give a span of 3.
    if (uIndex < BM3_SIZE_TABLE_ENTRIES) {
        c->auSpanTable[uIndex] = c->uNodeIndex > uIndex ? c->uNodeIndex - uIndex - 1 : 0;
    }
}

bool Bm3SkipSubtreeIndices(Bm3CreateContext* c, u32 uIndex)
{
    const u32 uSpan = uIndex < BM3_SIZE_TABLE_ENTRIES ? c->auSpanTable[uIndex] : 0;
    // Compared with the room left instead of adding first, so a large span cannot wrap the sum.
    // This relies on uNodeIndex not exceeding the table size.
    if (uSpan > BM3_SIZE_TABLE_ENTRIES - c->uNodeIndex) {
        c->bFailed = 1;
        return false;
    }
    // With own index 5, next index 6 and a span of 3 the next sibling starts at 9, just as if the
    // subtree had been built.
    c->uNodeIndex += uSpan;
    return true;
}

bool Bm3SubtreeIndicesMatch(Bm3CreateContext* c, u32 uIndex)
{
    const bool bMatch = uIndex < BM3_SIZE_TABLE_ENTRIES && c->uNodeIndex == uIndex + 1 + c->auSpanTable[uIndex];
    // The assert stops a debug build; where asserts are compiled out, the flag below fails the
    // build instead.
    assert(bMatch && "the create pass gave a subtree other indices than the measure pass");
    if (!bMatch) {
        c->bFailed = 1;
    }
    return bMatch;
}

// ---- Creation ----

u32 Bm3GeneratorPerSlot(u32 uCapacity, f32 fCapacityScale)
{
    // Scaled in single precision with the same steps as Bm3GeneratorMeasuredTotal. Capacity 10 at
    // scale 0.25 gives 2.5 and so 2 particles; capacity 3 gives 0.75 and is raised to 1.
    const f64 f = static_cast<f64>(static_cast<f32>(static_cast<f64>(uCapacity)) * fCapacityScale);
    // Clamped before the cast, since converting an out-of-range float to an integer is undefined.
    // A NaN fails the first comparison and yields 1.
    const u64 u = f >= 1.0 ? static_cast<u64>(f < 4294967295.0 ? f : 4294967295.0) : 1;
    return static_cast<u32>(u);
}

u64 Bm3GeneratorMeasuredTotal(u32 uCapacity, u32 uSlots, f32 fCapacityScale)
{
    const u64 uProduct = u64{uCapacity} * uSlots;
    const f64 f = static_cast<f64>(static_cast<f32>(static_cast<f64>(uProduct)) * fCapacityScale);
    // The upper clamp lies just below 2^64, so the cast stays defined; negative values and NaN
    // become 0 and leave the built size to decide.
    const u64 uScaled = f >= 0.0 ? static_cast<u64>(f < 1.8e19 ? f : 1.8e19) : 0;
    // Never less than the creation builds: slots x perSlot.
    const u64 uBuilt = u64{Bm3GeneratorPerSlot(uCapacity, fCapacityScale)} * uSlots;
    // Either side can win at scale 0.25 with 3 slots: capacity 10 gives 7 against 6, capacity 1
    // gives 0 against 3.
    return uScaled > uBuilt ? uScaled : uBuilt;
}

bool Bm3AllocStageLists(Bm3StageList* apLists[3], Bm3CreateContext* c, const u32 auCounts[3])
{
    Bm3Layout L = Bm3Layout::Carving(c);
    Bm3GeneratorTakeLists(&L, auCounts, apLists);
    return !L.Failed();
}

// Returns 0 for an unbounded duration as well as for unreadable settings. Both build passes call
// this, and the result becomes the children's time limit.
u32 GetGeneratorDuration(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    const CBm3File* pFile = Bm3GeneratorFileOf(c);
    Bm3EmissionSettings s{};
    if (!Bm3ReadEmissionSettings(pFile, pNode, &s)) {
        return 0;
    }
    if (pFile->GetField<u32>(pNode, BM3_GEN_LIFETIME_MODE) != 1) {
        return Bm3EmissionDuration(s);
    }
    u32 uMax = 0;
    for (u32 i = 0; i < pNode->uChildCount; ++i) {
        const Bm3FileNode* pChild = pFile->GetChild(pNode, i);
        // One child without a known or bounded duration makes the whole node unbounded. Children
        // of 2000 and 5000 give 5000; 2000 and 0 give 0.
        if (pChild == nullptr || !Bm3IsRuntimeNodeType(pChild->uType)) {
            return 0;
        }
        const u32 d = Bm3NodeGetDuration(pChild, c);
        if (d == 0) {
            return 0;
        }
        uMax = d > uMax ? d : uMax;
    }
    return uMax;
}

s64 MeasureGenerator(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    u32 i = 0;
    // The index is taken before any child is visited, and creation does the same, so both passes
    // number the tree alike.
    if (!Bm3TakeNodeIndex(c, &i)) {
        return -1;
    }
    // Cleared up front: a return before the size is stored leaves 0, which tells the creation to
    // build this node empty.
    c->auSizeTable[i] = 0;
    c->auSpanTable[i] = 0;
    const CBm3File* pFile = Bm3GeneratorFileOf(c);
    Bm3EmissionSettings s{};
    if (pFile == nullptr || pNode->uChildCount == 0 || !Bm3ReadEmissionSettings(pFile, pNode, &s)) {
        return -1;
    }
    const u32 D = GetGeneratorDuration(pNode, c);
    const u32 uSlots = c->uSlotCount;
    const u32 uCapacity = Capacity(s, D, c->uTimeLimit);
    const u64 uTotal = Bm3GeneratorMeasuredTotal(uCapacity, uSlots, c->fCapacityScale);
    if (uCapacity == 0 || uTotal > 0xFFFFFFFFu) {
        c->bFailed = 1;     // more particles than 32 bits count: the build fails
        Bm3RecordSubtreeIndices(c, i);
        return -1;
    }
    const u32 uSavedSlots = c->uSlotCount;
    const u32 uSavedLimit = c->uTimeLimit;
    // Each particle this node can hold needs a slot in every child: a total of 30 particles gives
    // the children 30 slots. Both values are restored afterwards for the node's siblings.
    c->uSlotCount = static_cast<u32>(uTotal);
    c->uTimeLimit = D;
    bool bRuns = false;
    const s64 iSubtree = Bm3NodeListMeasure(pFile, pNode, c, &bRuns);
    c->uSlotCount = uSavedSlots;
    c->uTimeLimit = uSavedLimit;
    // Recorded before the result is tested, because a subtree that yields nothing has still taken
    // indices the creation must skip.
    Bm3RecordSubtreeIndices(c, i);
    if (iSubtree < 0 || !bRuns) {
        return -1;
    }
    c->uGeneratorSlots += uSlots;
    c->uGeneratorParticles += uTotal;

    const u32 t = Bm3GeneratorSlotSize(pFile, pNode);
    u32 auCounts[3] = {};
    Bm3GeneratorCountStages(auCounts, pFile, pNode);
    Bm3Layout L = Bm3Layout::Measuring();
    Bm3GeneratorPieces p;
    TakeOwn(&L, uSlots, uTotal, t, auCounts, Bm3GeneratorCountModelAffectors(pFile, pNode), &p);
    // The table entry covers the node's pieces and its child list, while the sum below adds only
    // the pieces to what the list measure returned.
    const u64 uOwn = L.Bytes(BM3_AREA_NODE) + Bm3NodeListBytes(pFile, pNode);
    if (L.Failed() || uOwn > 0xFFFFFFFFu) {
        c->bFailed = 1;
        return -1;
    }
    c->auSizeTable[i] = static_cast<u32>(uOwn);
    u64 uSum = static_cast<u64>(iSubtree);
    Bm3MeasureAdd(c, &uSum, L.Bytes(BM3_AREA_NODE));
    return c->bFailed != 0 ? -1 : static_cast<s64>(uSum);
}

bool CreateGenerator(Bm3GeneratorState* s, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    const CBm3File* pFile = Bm3GeneratorFileOf(c);
    s->node = pNode;
    s->pFile = pFile;
    s->placement = ePlace == BM3_PLACE_GENERATOR ? 1 : 0;
    s->children = nullptr;
    s->slotCount = 0;
    s->particleTotal = 0;
    if (pFile == nullptr) {
        return false;
    }
    // Has to follow the assignments above, as the seed is read through the file and node and
    // depends on the placement.
    Bm3GeneratorSeed(s);
    u32 i = 0;
    if (!Bm3TakeNodeIndex(c, &i)) {
        return false;
    }
    if (c->auSizeTable[i] == 0 || pNode->uChildCount == 0) {
        s->empty = 1;
        s->finished = 1;
        // Building a node empty counts as success, provided its subtree's indices can be skipped.
        return c->auSizeTable[i] != 0 || Bm3SkipSubtreeIndices(c, i);
    }
    if (!Bm3ReadEmissionSettings(pFile, pNode, &s->settings)) {
        return false;
    }
    const u32 D = GetGeneratorDuration(pNode, c);
    s->slotCount = c->uSlotCount;
    const u32 uCapacity = Capacity(s->settings, D, c->uTimeLimit);
    s->uPerSlot = Bm3GeneratorPerSlot(uCapacity, c->fCapacityScale);
    // Can be smaller than the measured total, for example 6 against 7, so the children may get
    // fewer slots than were measured but not more.
    const u64 uTotal = u64{s->slotCount} * s->uPerSlot;
    if (uCapacity == 0 || s->slotCount == 0 || uTotal > 0xFFFFFFFFu) {
        return false;
    }
    s->particleTotal = static_cast<u32>(uTotal);

    if (!Bm3NodeListCarve(pFile, pNode, c, BM3_PLACE_GENERATOR, &s->children)) {
        return false;
    }
    const u32 uSavedLimit = c->uTimeLimit;
    const Bm3GeneratorEval* pSavedEval = c->pParentEval;
    c->uSlotCount = s->particleTotal;
    c->uTimeLimit = D;
    // A generator child stores this address, yet the record is only filled in at the end of this
    // function. Children must not evaluate it during creation, and the state must not move
    // afterwards.
    c->pParentEval = &s->eval;
    const bool bChildren = Bm3NodeListCreate(s->children, c, BM3_PLACE_GENERATOR);
    // Restored before the result is tested, so the context is right for the caller on failure too.
    c->uTimeLimit = uSavedLimit;
    c->uSlotCount = s->slotCount;
    c->pParentEval = pSavedEval;
    if (!bChildren || !Bm3SubtreeIndicesMatch(c, i)) {
        return false;
    }

    const u32 t = Bm3GeneratorSlotSize(pFile, pNode);
    u32 auCounts[3] = {};
    Bm3GeneratorCountStages(auCounts, pFile, pNode);
    const u32 uModels = Bm3GeneratorCountModelAffectors(pFile, pNode);
    Bm3Layout L = Bm3Layout::Carving(c);
    Bm3GeneratorPieces p;
    TakeOwn(&L, s->slotCount, s->particleTotal, t, auCounts, uModels, &p);
    if (L.Failed()) {
        return false;
    }
    s->slots = p.pSlots;
    s->particles = p.pParticles;
    s->scratch = p.pScratch;
    s->stageBytes = t;
    for (u32 j = 0; j < s->slotCount; ++j) {
        // Rings lie back to back and the end is exclusive: with 4 particles per slot, slot 2 owns
        // particles 8 to 11.
        s->slots[j].uRingBase = j * s->uPerSlot;
        s->slots[j].uRingEnd = s->slots[j].uRingBase + s->uPerSlot;
    }
    for (u32 j = 0; j < s->particleTotal; ++j) {
        s->particles[j].owner = s;
        s->particles[j].record.pData = t > 0 ? p.pData + u64{j} * t : nullptr;
    }
    for (u32 j = 0; j < 3; ++j) {
        s->stageLists[j] = p.apLists[j];
    }
    Bm3GeneratorBuildStages(s->stageLists, pFile, pNode, Bm3GeneratorBuildFlags{c->bStepModeA, c->bStepModeB});
    s->uFirstAffector = Bm3FirstMotionModule(pFile, pNode);

    if (s->placement != 0) {
        s->pfnParentEval = Bm3SelectParentEval(pFile, pNode);
        s->parentTransform = Bm3GeneratorSpawnFromGenerator;
        // The saved pointer is the parent generator's evaluation; the context's field was pointed
        // at this node's own record while the children were built.
        s->pParentEval = pSavedEval;
    } else {
        s->pfnParentCopy = Bm3SelectParentCopy(pFile, pNode);
        s->parentTransform = Bm3GeneratorSpawnFromRoot;
    }
    s->parentMatrixFn = Bm3SelectParentMatrix(pFile, pNode);

    if (pFile->GetField<u32>(pNode, BM3_GEN_MODEL_SOURCE) == 4) {
        s->model = Bm3FindModel(c->pGatherNode, pFile->GetNodeName(pNode, BM3_GEN_MODEL_NAME));
    }
    if (uModels > 0) {
        s->affectorModels = p.ppModels;
        s->uAffectorModelCount = uModels;
        u32 j = 0;
        for (u32 k = 0; k < pNode->uChildCount; ++k) {
            const Bm3FileNode* pChild = pFile->GetChild(pNode, k);
            if (pChild != nullptr && pChild->uType == BM3_NODE_TARGET &&
                pFile->GetField<u32>(pChild, BM3_AFFECTOR_SOURCE) == 4) {
                // Filled in child order, so an entry's position is the affector's rank among the
                // children that passed the test.
                s->affectorModels[j++] =
                    Bm3FindModel(c->pGatherNode, pFile->GetNodeName(pChild, BM3_AFFECTOR_MODEL_NAME));
            }
        }
    }
    s->uLifetimeMode = pFile->GetField<u32>(pNode, BM3_GEN_LIFETIME_MODE);
    s->fAlphaWeight = pFile->GetField<f32>(pNode, BM3_GEN_ALPHA_WEIGHT);
    s->fColorWeight = pFile->GetField<f32>(pNode, BM3_GEN_COLOR_WEIGHT);

    Bm3GeneratorEval& e = s->eval;
    e.pFile = pFile;
    e.pNode = pNode;
    e.pUpdateStages = s->stageLists[BM3_PHASE_UPDATE];
    e.pRandom = &s->random;
    // Holds a single particle's stage data, so evaluations through this record must not overlap.
    e.pScratch = s->scratch;
    e.uSlotBytes = t;
    e.fUniformScale = 1.0f;
    // Exactly one kind of parent link is set up: the parent's evaluation below a generator, or the
    // stored root transform below the root.
    e.pParent = s->placement != 0 ? pSavedEval : nullptr;
    e.pParentParticle = nullptr;
    e.pParentTransform = s->placement != 0 ? nullptr : &s->rootTransform;
    return true;
}

// ---- Slots ----

void AttachGenerator(Bm3GeneratorState* s, const void* pParent)
{
    if (s == nullptr || s->empty != 0 || s->slotCount == 0 || s->slots == nullptr) {
        return;
    }
    // Slots are handed out in rotation. With 3 slots the fourth attach takes slot 0 again,
    // replacing whatever it was running.
    Bm3EmitterSlot* pSlot = &s->slots[s->nextSlot % s->slotCount];
    // Attaching revives a generator that had finished, since its frame operations return at once
    // while this flag is set.
    s->finished = 0;
    Bm3StartTimer(&pSlot->timer, s->settings);
    pSlot->pParent = pParent;
    // Together with the zero emitted count this empties the ring; the old particles stay in memory
    // but fall outside the live window.
    pSlot->uRingHead = pSlot->uRingBase;
    pSlot->uDrawnCount = 0;
    pSlot->uEmittedCount = 0;
    pSlot->iStartDelay = Bm3DrawStartDelayTicks(&s->random, s->settings.iStartDelay, s->settings.iStartDelayRange);
    s->nextSlot = s->nextSlot + 1 >= s->slotCount ? 0 : s->nextSlot + 1;
    // Grows up to slotCount and stays there. Slots fill from 0 after a reset, so the active ones
    // are always the first activeSlots entries.
    s->activeSlots = s->activeSlots + 1 < s->slotCount ? s->activeSlots + 1 : s->slotCount;
}
