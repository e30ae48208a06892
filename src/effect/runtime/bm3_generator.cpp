#include "effect/runtime/bm3_generator.h"

#include <cassert>
#include <cstring>

#include "effect/emitter/bm3_generator_bindings.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_root.h"

namespace {

constexpr f32 ZERO4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 ZERO3[3] = {0.0f, 0.0f, 0.0f};
constexpr f32 WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr f32 IDENTITY3[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

const CBm3File* FileOf(const Bm3CreateContext* c)
{
    return c->pGatherNode != nullptr ? c->pGatherNode->pFile : nullptr;
}

u32 CountModelAffectors(const CBm3File* pFile, const Bm3FileNode* pNode)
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
    const s64 L = uDuration != 0 ? static_cast<s64>(uDuration) : static_cast<s64>(s.iLifetime) + s.iLifetimeRange;
    const s64 iLimit = uTimeLimit != 0 && uTimeLimit < L ? static_cast<s64>(uTimeLimit) : L;
    const s64 kc = static_cast<s64>(Bm3EmissionsPerWindow(s.iWindow, s.fInterval)) * s.iCountPerEmission;
    const s64 iCycle = static_cast<s64>(s.iWindow) + s.iWindowDelay;
    s64 c = 1;
    if (iCycle > 0) {
        const s64 n = iLimit / iCycle + (iLimit % iCycle != 0 ? 1 : 0);
        if (s.uEmitForever != 0) {
            c = n * kc > s.iCountPerEmission ? n * kc : s.iCountPerEmission;
        } else if (iLimit < iCycle) {
            c = kc;
        } else {
            const s64 m = (n < s.iMaxWindows ? n : s.iMaxWindows) * kc;
            c = m > s.iCountPerEmission ? m : s.iCountPerEmission;
        }
    }
    if (c > 0xFFFFFFFFll) {
        return 0;
    }
    return c > 1 ? static_cast<u32>(c) : 1;
}

// The node's own pieces, in carve order; the same walk measures and carves.
struct Pieces {
    Bm3EmitterSlot* pSlots = nullptr;
    Bm3GeneratorParticle* pParticles = nullptr;
    u8* pData = nullptr;
    u8* pScratch = nullptr;
    Bm3StageList* apLists[3] = {};
    const void** ppModels = nullptr;
};

void TakeLists(Bm3Layout* L, const u32 auCounts[3], Bm3StageList* apLists[3])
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
        if (pList != nullptr && pArray != nullptr) {
            Bm3InitStageList(pList, pArray, auCounts[i]);
            apLists[i] = pList;
        }
    }
}

void TakeOwn(Bm3Layout* L, u32 uSlots, u64 uTotal, u32 t, const u32 auCounts[3], u32 uModels, Pieces* p)
{
    p->pSlots = static_cast<Bm3EmitterSlot*>(L->Take(BM3_AREA_NODE, u64{sizeof(Bm3EmitterSlot)} * uSlots));
    p->pParticles =
        static_cast<Bm3GeneratorParticle*>(L->Take(BM3_AREA_NODE, u64{sizeof(Bm3GeneratorParticle)} * uTotal));
    if (t > 0) {
        p->pData = static_cast<u8*>(L->Take(BM3_AREA_NODE, u64{t} * uTotal));
        p->pScratch = static_cast<u8*>(L->Take(BM3_AREA_NODE, t));
    }
    // The lists whenever they hold stages: stages whose slots take no bytes still run.
    TakeLists(L, auCounts, p->apLists);
    if (uModels > 0) {
        p->ppModels = static_cast<const void**>(L->Take(BM3_AREA_NODE, u64{sizeof(void*)} * uModels));
    }
}

// ---- The parent a slot follows ----

struct ParentFrame {
    const f32* pfScale;
    const f32* pfRotation;
    const f32* pfPosition;
    const f32* pfMatrix;
    const f32* pfColor;
    f32 fOffset;
    bool bRunning;
    // Below a generator: what the slot's particles become when it does not run.
    bool bDead;
};

bool RootEnded(const Bm3Root* r)
{
    return r->iDuration != 0 && r->iDuration < r->iTime;
}

ParentFrame ViewParent(const Bm3GeneratorState* s, const void* pParent)
{
    ParentFrame v{ZERO3, ZERO4, ZERO3, IDENTITY3, WHITE, 0.0f, false, true};
    if (pParent == nullptr) {
        return v;
    }
    if (s->placement != 0) {
        const auto* p = static_cast<const Bm3GeneratorParticle*>(pParent);
        const Bm3OwnerRecord& r = p->record;
        const bool bAgeOk = r.uHeld != 0 || r.uLooping != 0 || r.iAge <= r.iLifetime;
        v = ParentFrame{r.transform.afScale, r.transform.afRotation, r.transform.afPosition, r.transform.afMatrix,
                        r.afColor, r.fTimeOffset, false, false};
        v.bRunning = p->dead == 0 && bAgeOk && r.uEnabled != 0 && r.iAge > 0;
        v.bDead = p->dead != 0 || (r.uHeld == 0 && r.uLooping == 0 && r.iLifetime < r.iAge);
        return v;
    }
    const auto* r = static_cast<const Bm3Root*>(pParent);
    v = ParentFrame{r->afScale, r->afRotation, r->afPosition, r->afBasis, WHITE, 0.0f, !RootEnded(r), true};
    return v;
}

void CopyRootTransform(Bm3OwnerTransform* pOut, const Bm3Root* r)
{
    std::memcpy(pOut->afScale, r->afScale, sizeof(pOut->afScale));
    std::memcpy(pOut->afRotation, r->afRotation, sizeof(pOut->afRotation));
    std::memcpy(pOut->afPosition, r->afPosition, sizeof(pOut->afPosition));
    std::memcpy(pOut->afMatrix, r->afBasis, sizeof(pOut->afMatrix));
}

void SpawnFromRoot(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], Bm3GeneratorState* s, const void* pParent)
{
    Bm3NeutralParentTransform(afPosition, afRotation, afScale);
    if (s->pfnParentCopy == nullptr || pParent == nullptr) {
        return;
    }
    CopyRootTransform(&s->rootTransform, static_cast<const Bm3Root*>(pParent));
    s->pfnParentCopy(afPosition, afRotation, afScale, &s->rootTransform);
}

void SpawnFromGenerator(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], Bm3GeneratorState* s,
                        const void* pParent)
{
    Bm3NeutralParentTransform(afPosition, afRotation, afScale);
    if (s->pfnParentEval == nullptr || pParent == nullptr) {
        return;
    }
    const auto* o = static_cast<const Bm3OwnerRecord*>(pParent);
    if (s->pParentEval != nullptr) {
        s->pfnParentEval(afPosition, afRotation, afScale, s->pParentEval, o);
        return;
    }
    Bm3CopyParentTransform(afPosition, afRotation, afScale, &o->transform);
}

// ---- The live window of a slot ----

template <class F>
void ForLiveWindow(Bm3GeneratorState* s, const Bm3EmitterSlot* pSlot, F f)
{
    if (pSlot->uRingBase >= pSlot->uRingEnd || pSlot->uRingEnd > s->particleTotal ||
        pSlot->uRingHead < pSlot->uRingBase || pSlot->uRingHead > pSlot->uRingEnd) {
        return;
    }
    const u32 uRange = pSlot->uRingEnd - pSlot->uRingBase;
    const u32 uHead = pSlot->uRingHead - pSlot->uRingBase;
    const u32 uLive = pSlot->uEmittedCount < uRange ? pSlot->uEmittedCount : uRange;
    for (u32 j = 0; j < uLive; ++j) {
        const u32 i = pSlot->uRingBase + (uHead + uRange - uLive + j) % uRange;
        f(s->particles[i], i);
    }
}

bool Ends(const Bm3OwnerRecord& q)
{
    return q.uHeld == 0 && q.uLooping == 0 && q.iLifetime < q.iAge;
}

bool InLife(const Bm3OwnerRecord& q)
{
    return q.iAge > 0 && (q.iAge <= q.iLifetime || q.uHeld != 0 || q.uLooping != 0);
}

s32 AddTicks(s32 a, s32 b)
{
    const s64 v = static_cast<s64>(a) + b;
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<s32>(v));
}

// Ages one particle of a running slot by the slot's part of the step.
void AgeParticle(Bm3GeneratorParticle& p, s32 iStep)
{
    Bm3OwnerRecord& q = p.record;
    if (q.uHeld != 0 || q.uLooping != 0 || q.iLifetime >= q.iAge) {
        if (q.iLifetime >= q.iAge) {
            q.iAge = AddTicks(q.iAge, iStep);
        }
        // A lifetime of no length has nothing to wrap within: the particle ends.
        if (q.uLooping != 0 && q.iAge > q.iLifetime && q.iLifetime > 0) {
            q.iAge = (q.iAge - 1) % q.iLifetime + 1;
        }
    }
}

// ---- Node-type operations ----

Bm3GeneratorState* S(void* p)
{
    return static_cast<Bm3GeneratorState*>(p);
}

void OpSpawn(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3GeneratorSpawn(S(p), c); }
void OpUpdate(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3GeneratorUpdate(S(p), c); }
void OpDraw(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3GeneratorDraw(S(p), d); }
void OpDrawDeferred(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3GeneratorDrawDeferred(S(p), d); }
void OpReset(void* p, const Bm3FileNode*, const u32*) { Bm3GeneratorReset(S(p)); }
bool OpIsFinished(void* p, const Bm3FileNode*, const u32*) { return Bm3GeneratorIsFinished(S(p)); }
bool OpCreate(void* p, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    return CreateGenerator(S(p), pNode, c, ePlace);
}
void OpAttach(void* p, const void* pParent) { AttachGenerator(S(p), pParent); }
void OpRelease(void* p) { Bm3GeneratorRelease(S(p)); }
void OpResume(void* p) { Bm3GeneratorResume(S(p)); }
u32 OpCountCapacity(void* p) { return Bm3GeneratorCountCapacity(S(p)); }
u32 OpCountLive(void* p) { return Bm3GeneratorCountLive(S(p)); }

// Both placements share the operations: each reads the placement the
// state was created in.
constexpr Bm3NodeOps SLOT_OPS = {OpSpawn, OpUpdate, OpDraw, OpDrawDeferred, OpReset, OpIsFinished};

const Bm3NodeTypeOps GENERATOR_OPS = {{SLOT_OPS, SLOT_OPS}, sizeof(Bm3GeneratorState), true, MeasureGenerator,
                                      OpCreate, OpAttach, OpRelease, OpResume, GetGeneratorDuration,
                                      OpCountCapacity, OpCountLive};

void Seed(Bm3GeneratorState* s)
{
    const bool bFixed = s->pFile->GetField<u32>(s->node, BM3_GEN_FIXED_SEED_FLAG) != 0;
    const u32 uFixed = s->pFile->GetField<u32>(s->node, BM3_GEN_FIXED_SEED);
    const Bm3SeedVariant eVariant = s->placement != 0 ? BM3_SEED_UNDER_GENERATOR : BM3_SEED_UNDER_ROOT;
    Bm3RandSeed(&s->random, Bm3ChooseSeed(bFixed, uFixed, BM3_NODE_GENERATOR, eVariant));
    s->activeSlots = 0;
    s->liveCount = 0;
    s->nextSlot = 0;
}

}  // namespace

const Bm3NodeTypeOps* Bm3GeneratorNodeOps()
{
    return &GENERATOR_OPS;
}

// ---- Index bookkeeping ----

void Bm3RecordSubtreeIndices(Bm3CreateContext* c, u32 uIndex)
{
    if (uIndex < BM3_SIZE_TABLE_ENTRIES) {
        c->auSpanTable[uIndex] = c->uNodeIndex > uIndex ? c->uNodeIndex - uIndex - 1 : 0;
    }
}

bool Bm3SkipSubtreeIndices(Bm3CreateContext* c, u32 uIndex)
{
    const u32 uSpan = uIndex < BM3_SIZE_TABLE_ENTRIES ? c->auSpanTable[uIndex] : 0;
    if (uSpan > BM3_SIZE_TABLE_ENTRIES - c->uNodeIndex) {
        c->bFailed = 1;
        return false;
    }
    c->uNodeIndex += uSpan;
    return true;
}

bool Bm3SubtreeIndicesMatch(Bm3CreateContext* c, u32 uIndex)
{
    const bool bMatch = uIndex < BM3_SIZE_TABLE_ENTRIES && c->uNodeIndex == uIndex + 1 + c->auSpanTable[uIndex];
    assert(bMatch && "the create pass gave a subtree other indices than the measure pass");
    if (!bMatch) {
        c->bFailed = 1;
    }
    return bMatch;
}

// ---- Creation ----

u32 Bm3GeneratorPerSlot(u32 uCapacity, f32 fCapacityScale)
{
    const f64 f = static_cast<f64>(static_cast<f32>(static_cast<f64>(uCapacity)) * fCapacityScale);
    const u64 u = f >= 1.0 ? static_cast<u64>(f < 4294967295.0 ? f : 4294967295.0) : 1;
    return static_cast<u32>(u);
}

u64 Bm3GeneratorMeasuredTotal(u32 uCapacity, u32 uSlots, f32 fCapacityScale)
{
    const u64 uProduct = u64{uCapacity} * uSlots;
    const f64 f = static_cast<f64>(static_cast<f32>(static_cast<f64>(uProduct)) * fCapacityScale);
    const u64 uScaled = f >= 0.0 ? static_cast<u64>(f < 1.8e19 ? f : 1.8e19) : 0;
    // Never less than the creation builds: slots x perSlot.
    const u64 uBuilt = u64{Bm3GeneratorPerSlot(uCapacity, fCapacityScale)} * uSlots;
    return uScaled > uBuilt ? uScaled : uBuilt;
}

bool Bm3AllocStageLists(Bm3StageList* apLists[3], Bm3CreateContext* c, const u32 auCounts[3])
{
    Bm3Layout L = Bm3Layout::Carving(c);
    TakeLists(&L, auCounts, apLists);
    return !L.Failed();
}

u32 GetGeneratorDuration(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    const CBm3File* pFile = FileOf(c);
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
    if (!Bm3TakeNodeIndex(c, &i)) {
        return -1;
    }
    c->auSizeTable[i] = 0;
    c->auSpanTable[i] = 0;
    const CBm3File* pFile = FileOf(c);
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
    c->uSlotCount = static_cast<u32>(uTotal);
    c->uTimeLimit = D;
    bool bRuns = false;
    const s64 iSubtree = Bm3NodeListMeasure(pFile, pNode, c, &bRuns);
    c->uSlotCount = uSavedSlots;
    c->uTimeLimit = uSavedLimit;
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
    Pieces p;
    TakeOwn(&L, uSlots, uTotal, t, auCounts, CountModelAffectors(pFile, pNode), &p);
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
    const CBm3File* pFile = FileOf(c);
    s->node = pNode;
    s->pFile = pFile;
    s->placement = ePlace == BM3_PLACE_GENERATOR ? 1 : 0;
    s->children = nullptr;
    s->slotCount = 0;
    s->particleTotal = 0;
    if (pFile == nullptr) {
        return false;
    }
    Seed(s);
    u32 i = 0;
    if (!Bm3TakeNodeIndex(c, &i)) {
        return false;
    }
    if (c->auSizeTable[i] == 0 || pNode->uChildCount == 0) {
        s->empty = 1;
        s->finished = 1;
        return c->auSizeTable[i] != 0 || Bm3SkipSubtreeIndices(c, i);
    }
    if (!Bm3ReadEmissionSettings(pFile, pNode, &s->settings)) {
        return false;
    }
    const u32 D = GetGeneratorDuration(pNode, c);
    s->slotCount = c->uSlotCount;
    const u32 uCapacity = Capacity(s->settings, D, c->uTimeLimit);
    s->uPerSlot = Bm3GeneratorPerSlot(uCapacity, c->fCapacityScale);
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
    c->pParentEval = &s->eval;
    const bool bChildren = Bm3NodeListCreate(s->children, c, BM3_PLACE_GENERATOR);
    c->uTimeLimit = uSavedLimit;
    c->uSlotCount = s->slotCount;
    c->pParentEval = pSavedEval;
    if (!bChildren || !Bm3SubtreeIndicesMatch(c, i)) {
        return false;
    }

    const u32 t = Bm3GeneratorSlotSize(pFile, pNode);
    u32 auCounts[3] = {};
    Bm3GeneratorCountStages(auCounts, pFile, pNode);
    const u32 uModels = CountModelAffectors(pFile, pNode);
    Bm3Layout L = Bm3Layout::Carving(c);
    Pieces p;
    TakeOwn(&L, s->slotCount, s->particleTotal, t, auCounts, uModels, &p);
    if (L.Failed()) {
        return false;
    }
    s->slots = p.pSlots;
    s->particles = p.pParticles;
    s->scratch = p.pScratch;
    s->stageBytes = t;
    for (u32 j = 0; j < s->slotCount; ++j) {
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
        s->parentTransform = SpawnFromGenerator;
        s->pParentEval = pSavedEval;
    } else {
        s->pfnParentCopy = Bm3SelectParentCopy(pFile, pNode);
        s->parentTransform = SpawnFromRoot;
    }
    s->parentMatrixFn = Bm3SelectParentMatrix(pFile, pNode);

    if (pFile->GetField<u32>(pNode, BM3_GEN_MODEL_SOURCE) == 4) {
        s->model = Bm3FindModel(c->pGatherNode, pFile->GetNodeName(pNode, BM3_GEN_MODEL_NAME));
    }
    if (uModels > 0) {
        s->affectorModels = p.ppModels;
        u32 j = 0;
        for (u32 k = 0; k < pNode->uChildCount; ++k) {
            const Bm3FileNode* pChild = pFile->GetChild(pNode, k);
            if (pChild != nullptr && pChild->uType == BM3_NODE_TARGET &&
                pFile->GetField<u32>(pChild, BM3_AFFECTOR_SOURCE) == 4) {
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
    e.pScratch = s->scratch;
    e.uSlotBytes = t;
    e.fUniformScale = 1.0f;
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
    Bm3EmitterSlot* pSlot = &s->slots[s->nextSlot % s->slotCount];
    s->finished = 0;
    Bm3StartTimer(&pSlot->timer, s->settings);
    pSlot->pParent = pParent;
    pSlot->uRingHead = pSlot->uRingBase;
    pSlot->uDrawnCount = 0;
    pSlot->uEmittedCount = 0;
    pSlot->iStartDelay = Bm3DrawStartDelayTicks(&s->random, s->settings.iStartDelay, s->settings.iStartDelayRange);
    s->nextSlot = s->nextSlot + 1 >= s->slotCount ? 0 : s->nextSlot + 1;
    s->activeSlots = s->activeSlots + 1 < s->slotCount ? s->activeSlots + 1 : s->slotCount;
}

void SpawnGeneratorParticles(void* pState, void* pSlotArg, Bm3UpdateContext*, u32 uCount)
{
    auto* s = static_cast<Bm3GeneratorState*>(pState);
    auto* pSlot = static_cast<Bm3EmitterSlot*>(pSlotArg);
    if (s == nullptr || pSlot == nullptr || s->empty != 0) {
        return;
    }
    Bm3RandNext(&s->random);
    if (pSlot->uRingBase >= pSlot->uRingEnd || pSlot->uRingEnd > s->particleTotal) {
        return;
    }
    const u32 uRange = pSlot->uRingEnd - pSlot->uRingBase;
    f32 afPos[3], afRot[4], afScale[3];
    Bm3NeutralParentTransform(afPos, afRot, afScale);
    if (s->parentTransform != nullptr) {
        s->parentTransform(afPos, afRot, afScale, s, pSlot->pParent);
    }
    Bm3StageInitContext ctx{};
    ctx.pFile = s->pFile;
    ctx.pNode = s->node;
    ctx.uModule = s->uFirstAffector;
    ctx.pRandom = &s->random;
    ctx.pfEmitterPos = afPos;
    ctx.pfEmitterRot = afRot;
    ctx.pfEmitterScale = afScale;
    ctx.afEmitDir[0] = ctx.afEmitDir[1] = ctx.afEmitDir[2] = 1.0f;
    ctx.pModel = s->model;
    ctx.ppTargetModels = s->affectorModels;
    // Particles past the ring's length would be overwritten within this
    // call: only the last ring's worth is made.
    if (uCount > uRange) {
        pSlot->uEmittedCount += uCount - uRange;
        uCount = uRange;
    }
    const u8 uHold = (s->uLifetimeMode == 1 || s->settings.uEmitForever != 0 || s->settings.uKeysLoop != 0) ? 1 : 0;
    const Bm3OwnerRecord* pUp =
        s->placement != 0 ? static_cast<const Bm3OwnerRecord*>(pSlot->pParent) : nullptr;
    for (u32 k = 0; k < uCount; ++k) {
        const u32 i = pSlot->uRingBase + pSlot->uEmittedCount % uRange;
        Bm3GeneratorParticle& p = s->particles[i];
        Bm3OwnerRecord& q = p.record;
        q.uLooping = s->settings.uParticleLoop;
        q.iLifetime = Bm3DrawLifetimeTicks(&s->random, s->settings.iLifetime, s->settings.iLifetimeRange);
        q.iAge = 0;
        q.uHeld = uHold;
        q.uEnabled = 0;
        q.fTimeOffset = 0.0f;
        q.pOwnerParent = pUp;
        // Until its first update the particle stands where it was spawned.
        std::memcpy(q.transform.afPosition, afPos, sizeof(afPos));
        std::memcpy(q.transform.afRotation, afRot, sizeof(afRot));
        std::memcpy(q.transform.afScale, afScale, sizeof(afScale));
        Bm3QuatScaleRows(afRot, afScale, q.transform.afMatrix);
        std::memcpy(q.afColor, WHITE, sizeof(WHITE));
        p.owner = s;
        p.dead = 0;
        p.born = 0;
        p.parent = pSlot->pParent;
        Bm3NodeListAttach(s->children, &p);
        ctx.uSerial = pSlot->uEmittedCount;
        ++pSlot->uEmittedCount;
        ctx.pData = q.pData;
        ctx.uParticle = i;
        Bm3RunStageList(s->stageLists[BM3_PHASE_INIT], &ctx);
        ctx.uModule = s->uFirstAffector;
        ctx.uTargetModelIndex = 0;
        pSlot->uRingHead = i + 1;
    }
}

// ---- Frame operations ----

void Bm3GeneratorSpawn(Bm3GeneratorState* s, Bm3UpdateContext* c)
{
    if (s->finished != 0 || s->empty != 0 || c->bPaused != 0) {
        return;
    }
    s->liveCount = 0;
    // What the children's parent evaluations see during their own Spawn.
    s->eval.fDt = c->fDt;
    s->eval.fUniformScale = c->fUniformScale;
    s->eval.pfCameraMatrix = c->afInverseView;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        Bm3EmitterSlot* pSlot = &s->slots[i];
        if (c->bStopRequested != 0) {
            Bm3SetTimerDone(&pSlot->timer, s->settings, 1);
        }
        if (s->placement == 0 && pSlot->pParent != nullptr) {
            CopyRootTransform(&s->rootTransform, static_cast<const Bm3Root*>(pSlot->pParent));
        }
        const ParentFrame parent = ViewParent(s, pSlot->pParent);
        if (!parent.bRunning) {
            ForLiveWindow(s, pSlot, [&](Bm3GeneratorParticle& q, u32) {
                q.dead = parent.bDead ? 1 : 0;
                q.record.uEnabled = 0;
            });
            continue;
        }
        f32 o = parent.fOffset;
        if (pSlot->iStartDelay < 0) {
            o += static_cast<f32>(-static_cast<s64>(pSlot->iStartDelay)) * 0.0001f;
            if (c->fDt <= o) {
                continue;
            }
        }
        const f32 fSaved = c->fDt;
        c->fDt = fSaved - o;
        Bm3StepTimer(c, s->settings, &s->random, &pSlot->timer, SpawnGeneratorParticles, s, pSlot);
        const s32 iStep = Bm3StepTicks(c->fDt);
        ForLiveWindow(s, pSlot, [&](Bm3GeneratorParticle& p, u32) {
            Bm3OwnerRecord& q = p.record;
            const bool bWasUnborn = q.iAge < 0;
            AgeParticle(p, iStep);
            p.born = InLife(q) && bWasUnborn ? 1 : 0;
            if (InLife(q)) {
                q.uEnabled = 1;
                q.fTimeOffset = o;
                ++c->uLiveTotal;
                ++s->liveCount;
            } else {
                if (s->uLifetimeMode == 0) {
                    p.dead = Ends(q) ? 1 : 0;
                }
                q.uEnabled = 0;
            }
        });
        c->fDt = fSaved;
    }
    Bm3NodeListSpawn(s->children, c);
}

void Bm3GeneratorUpdate(Bm3GeneratorState* s, Bm3UpdateContext* c)
{
    if (s->finished != 0 || s->empty != 0) {
        return;
    }
    Bm3StepParams frame{};
    frame.fDt = c->fDt;
    frame.fGlobalScale = c->fUniformScale;
    std::memcpy(frame.afTarget, c->afHostVector, sizeof(frame.afTarget));
    Bm3StageUpdateContext ctx{};
    ctx.pFile = s->pFile;
    ctx.pNode = s->node;
    ctx.uModule = s->uFirstAffector;
    ctx.pRandom = &s->random;
    ctx.pFrame = &frame;
    ctx.pfNoRotation = ZERO4;
    ctx.pfCameraMatrix = c->afInverseView;
    const f32 W = s->fColorWeight;
    const f32 A = s->fAlphaWeight;
    f32 afMatrix[9];
    for (u32 i = 0; i < s->activeSlots; ++i) {
        Bm3EmitterSlot* pSlot = &s->slots[i];
        const ParentFrame parent = ViewParent(s, pSlot->pParent);
        if (!parent.bRunning) {
            continue;
        }
        // The slot's step: less the parent's offset, and in the step in which
        // its start delay runs out only the part after the delay (as Spawn).
        f32 fStep = c->fDt - parent.fOffset;
        if (pSlot->iStartDelay < 0) {
            pSlot->iStartDelay = AddTicks(pSlot->iStartDelay, Bm3StepTicks(fStep));
            if (pSlot->iStartDelay < 0) {
                continue;
            }
            fStep = static_cast<f32>(pSlot->iStartDelay) * 0.0001f;
        }
        if (s->parentMatrixFn != nullptr) {
            s->parentMatrixFn(parent.pfScale, parent.pfRotation, c->fUniformScale, parent.pfMatrix, afMatrix);
        } else {
            std::memcpy(afMatrix, parent.pfMatrix, sizeof(afMatrix));
        }
        ctx.pfParentPos = parent.pfPosition;
        ctx.pfParentRot = parent.pfRotation;
        ctx.pfParentScale = parent.pfScale;
        ctx.pfParentMatrix = afMatrix;
        ForLiveWindow(s, pSlot, [&](Bm3GeneratorParticle& p, u32 uIndex) {
            Bm3OwnerRecord& q = p.record;
            Bm3Particle view{};
            view.iLifetime = q.iLifetime;
            view.iAge = q.iAge;
            view.uHeld = q.uHeld;
            view.uLooping = q.uLooping;
            std::memcpy(view.afPosition, q.transform.afPosition, sizeof(view.afPosition));
            view.pData = q.pData;
            ctx.pData = q.pData;
            ctx.uParticle = uIndex;
            ctx.fDt = fStep;
            ctx.pParticle = &view;
            ctx.fAgeRatio = static_cast<f32>(q.iAge) / static_cast<f32>(Bm3LifeSpan(q.iLifetime));
            ctx.uFirstUpdate = p.born;
            ctx.pfRotation = ZERO3;
            ctx.pfVelocitySlot = nullptr;
            for (u32 k = 0; k < 3; ++k) {
                ctx.afVelocity[k] = 0.0f;
                ctx.afScale[k] = c->fUniformScale;
                ctx.afPosition[k] = parent.pfPosition[k];
                ctx.afColor[k] = 1.0f;
                ctx.afFrameScale[k] = c->fUniformScale;
                ctx.afFrameTarget[k] = c->afHostVector[k];
                ctx.afWorldScale[k] = 1.0f;
            }
            ctx.fAlpha = 1.0f;
            std::memcpy(ctx.afWorldMatrix, IDENTITY3, sizeof(IDENTITY3));
            ctx.afWorldRotation[0] = ctx.afWorldRotation[1] = ctx.afWorldRotation[2] = 0.0f;
            ctx.afWorldRotation[3] = 1.0f;
            Bm3RunStageList(s->stageLists[BM3_PHASE_UPDATE], &ctx);
            ctx.uModule = s->uFirstAffector;
            std::memcpy(q.transform.afScale, ctx.afWorldScale, sizeof(q.transform.afScale));
            std::memcpy(q.transform.afRotation, ctx.afWorldRotation, sizeof(q.transform.afRotation));
            std::memcpy(q.transform.afPosition, ctx.afPosition, sizeof(q.transform.afPosition));
            std::memcpy(q.transform.afMatrix, ctx.afWorldMatrix, sizeof(q.transform.afMatrix));
            for (u32 k = 0; k < 3; ++k) {
                q.afColor[k] = ctx.afColor[k] * (1.0f - W) + parent.pfColor[k] * W;
            }
            q.afColor[3] = ctx.fAlpha * (1.0f - A) + parent.pfColor[3] * A;
        });
    }
    Bm3NodeListUpdate(s->children, c);
    s->finished = Bm3GeneratorIsFinished(s) ? 1 : 0;
}

bool Bm3GeneratorIsFinished(const Bm3GeneratorState* s)
{
    if (s->finished != 0 || s->empty != 0) {
        return true;
    }
    auto* m = const_cast<Bm3GeneratorState*>(s);
    if (s->uLifetimeMode != 0) {
        for (u32 i = 0; i < s->activeSlots; ++i) {
            if (!Bm3TimerFinished(s->slots[i].timer, s->settings)) {
                return false;
            }
        }
        return Bm3NodeListIsFinished(s->children);
    }
    const Bm3EmissionTimer& t0 = s->slots[0].timer;
    const u8 uDone0 = s->settings.uKeyedMode != 0 ? t0.key.uDone : t0.interval.uDone;
    if (uDone0 != 0) {
        if (s->liveCount == 0) {
            return true;
        }
        const Bm3OwnerRecord& q0 = s->particles[0].record;
        if (q0.uHeld != 0 || q0.uLooping != 0) {
            return Bm3NodeListIsFinished(s->children);
        }
    }
    u64 uSum = 0;
    bool bLive = false;
    for (u32 i = 0; i < s->activeSlots && !bLive; ++i) {
        uSum += s->slots[i].uEmittedCount;
        ForLiveWindow(m, &s->slots[i], [&](Bm3GeneratorParticle& p, u32) {
            const Bm3OwnerRecord& q = p.record;
            if (p.dead == 0 && (q.uHeld != 0 || q.uLooping != 0 || q.iAge <= q.iLifetime)) {
                bLive = true;
            }
        });
    }
    if (bLive || uSum == 0) {
        return false;
    }
    return s->liveCount == 0;
}

void Bm3GeneratorDraw(Bm3GeneratorState* s, Bm3DrawContext* d)
{
    if (s->finished == 0 && s->empty == 0) {
        Bm3NodeListDraw(s->children, d);
    }
}

void Bm3GeneratorDrawDeferred(Bm3GeneratorState* s, Bm3DrawContext* d)
{
    if (s->finished == 0 && s->empty == 0) {
        Bm3NodeListDrawDeferred(s->children, d);
    }
}

void Bm3GeneratorReset(Bm3GeneratorState* s)
{
    if (s->empty != 0) {
        return;
    }
    Seed(s);
    Bm3NodeListReset(s->children);
}

// ---- Subtree walks ----

void Bm3GeneratorResume(Bm3GeneratorState* s)
{
    if (s->empty != 0) {
        return;
    }
    for (u32 i = 0; i < s->slotCount; ++i) {
        Bm3SetTimerDone(&s->slots[i].timer, s->settings, 0);
    }
    Bm3NodeListResume(s->children);
    s->finished = 0;
    s->finished = Bm3GeneratorIsFinished(s) ? 1 : 0;
}

void Bm3GeneratorRelease(Bm3GeneratorState* s)
{
    Bm3NodeListRelease(s->children);
}

u32 Bm3GeneratorCountCapacity(const Bm3GeneratorState* s)
{
    return Bm3NodeListCountCapacity(s->children);
}

u32 Bm3GeneratorCountLive(const Bm3GeneratorState* s)
{
    return s->finished != 0 ? 0 : Bm3NodeListCountLive(s->children);
}
