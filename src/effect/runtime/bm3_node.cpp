/*
 * Dispatches the operations of effect nodes and builds the child lists that hold them. A list is
 * laid out twice by the same code, first to measure bytes and then to carve memory, so both passes
 * must meet the same children in the same order. Carving copies the six per-frame operations into
 * each entry; the list walks call those copies, while create, attach, release, resume and the
 * counts look up the type's table at each call. The table of installed overrides is shared by all
 * lists.
 */
#include "bm3_node.h"

#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_generator.h"
#include "effect/runtime/bm3_subeffect.h"
#include "effect/runtime/bm3_gpu_node.h"
#include "effect/runtime/bm3_root.h"

namespace {

// Built-in operations per runtime type. The emitter kinds (2, 3, 4, 6, 7)
// run their common node code over the kind registered for their type, the
// generator (0), the GPU particle emitter (5, which takes no size-table
// index) and the sub-effect reference (17) their own.

const Bm3NodeTypeOps* BuiltIn(u32 uType)
{
    // This switch alone decides what a runtime type is: a type added here is also counted, given
    // an entry and given state. Its value must be below BM3_NODE_TYPE_LIMIT, since it indexes
    // g_apOps.
    switch (uType) {
    case BM3_NODE_GENERATOR:
        return Bm3GeneratorNodeOps();
    case BM3_NODE_QUAD:
    case BM3_NODE_SPRITE:
    case BM3_NODE_POINT:
    case BM3_NODE_MESH:
    case BM3_NODE_STRIP:
        return Bm3EmitterNodeOps();
    case BM3_NODE_GPU:
        return Bm3GpuNodeOps();
    case BM3_NODE_REFERENCE:
        return Bm3SubEffectNodeOps();
    default:
        return nullptr;
    }
}

// Installed overrides by type; null means the built-in operations apply.
const Bm3NodeTypeOps* g_apOps[BM3_NODE_TYPE_LIMIT] = {};

// Null for a null record as well as for a type without operations, so the callers below need only
// one test for both.
const Bm3NodeTypeOps* OpsOf(const Bm3FileNode* pNode)
{
    return pNode != nullptr ? Bm3GetNodeTypeOps(pNode->uType) : nullptr;
}

const u32 ZERO_WORD = 0;

}  // namespace

bool Bm3IsRuntimeNodeType(u32 uType)
{
    return BuiltIn(uType) != nullptr;
}

const Bm3NodeTypeOps* Bm3GetNodeTypeOps(u32 uType)
{
    // Tested before the table is indexed, because a type read from a record may be any 32-bit
    // value.
    if (!Bm3IsRuntimeNodeType(uType)) {
        return nullptr;
    }
    return g_apOps[uType] != nullptr ? g_apOps[uType] : BuiltIn(uType);
}

// Entries already built keep their copied per-frame slots, while attach, release and the other
// looked-up calls switch at once. Measuring and carving both take uStateSize from the installed
// table, so a change between the two passes could make their sizes differ.
const Bm3NodeTypeOps* Bm3SetNodeTypeOps(u32 uType, const Bm3NodeTypeOps* pOps)
{
    if (!Bm3IsRuntimeNodeType(uType)) {
        return nullptr;
    }
    const Bm3NodeTypeOps* pOld = Bm3GetNodeTypeOps(uType);
    g_apOps[uType] = pOps;
    return pOld;
}

// Leaves *pOps untouched when the record has no operations.
void Bm3FillNodeOps(const Bm3FileNode* pNode, Bm3NodeOps* pOps, Bm3Placement ePlace)
{
    if (const Bm3NodeTypeOps* p = OpsOf(pNode)) {
        *pOps = p->aSlots[ePlace == BM3_PLACE_GENERATOR ? 1 : 0];
    }
}

// A record without operations measures 0, which differs from the -1 of an inert node:
// Bm3NodeListMeasure counts 0 as running.
s64 Bm3NodeMeasure(const Bm3FileNode* pNode, Bm3CreateContext* pContext)
{
    const Bm3NodeTypeOps* p = OpsOf(pNode);
    return p != nullptr ? p->pfnMeasure(pNode, pContext) : 0;
}

bool Bm3NodeCreate(void* pState, const Bm3FileNode* pNode, Bm3CreateContext* pContext, Bm3Placement ePlace)
{
    const Bm3NodeTypeOps* p = OpsOf(pNode);
    // A record without operations counts as a failed create. Lists from Bm3NodeListLayout hold no
    // such records.
    return p != nullptr && p->pfnCreate(pState, pNode, pContext, ePlace);
}

void Bm3NodeAttach(const Bm3NodeEntry& entry, const void* pParent)
{
    if (const Bm3NodeTypeOps* p = OpsOf(entry.pNode)) {
        p->pfnAttach(entry.pState, pParent);
    }
}

void Bm3NodeRelease(const Bm3NodeEntry& entry)
{
    if (const Bm3NodeTypeOps* p = OpsOf(entry.pNode)) {
        p->pfnRelease(entry.pState);
    }
}

void Bm3NodeResume(const Bm3NodeEntry& entry)
{
    if (const Bm3NodeTypeOps* p = OpsOf(entry.pNode)) {
        p->pfnResume(entry.pState);
    }
}

u32 Bm3NodeGetDuration(const Bm3FileNode* pNode, Bm3CreateContext* pContext)
{
    const Bm3NodeTypeOps* p = OpsOf(pNode);
    return p != nullptr ? p->pfnGetDuration(pNode, pContext) : 0;
}

u32 Bm3NodeCountCapacity(const Bm3NodeEntry& entry)
{
    const Bm3NodeTypeOps* p = OpsOf(entry.pNode);
    return p != nullptr ? p->pfnCountCapacity(entry.pState) : 0;
}

u32 Bm3NodeCountLive(const Bm3NodeEntry& entry)
{
    const Bm3NodeTypeOps* p = OpsOf(entry.pNode);
    return p != nullptr ? p->pfnCountLive(entry.pState) : 0;
}

u32 Bm3NodeStateSize(u32 uType)
{
    const Bm3NodeTypeOps* p = Bm3GetNodeTypeOps(uType);
    return p != nullptr ? p->uStateSize : 0;
}

// The node itself is not counted, and a child of another type is skipped with everything below it.
// A generator holding two quads and a motion module counts 2; an owner whose only child is that
// generator counts 3.
u32 Bm3NodeCountNodes(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    u32 uCount = 0;
    for (u32 i = 0; i < pNode->uChildCount; ++i) {
        const Bm3FileNode* pChild = pFile->GetChild(pNode, i);
        if (pChild != nullptr && Bm3IsRuntimeNodeType(pChild->uType)) {
            uCount += 1 + Bm3NodeCountNodes(pFile, pChild);
        }
    }
    return uCount;
}

// Its filter must match the one in Bm3NodeListLayout, which sizes the entry array from this count
// and then fills it.
u32 Bm3NodeRuntimeChildren(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    if (pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    u32 uCount = 0;
    for (u32 i = 0; i < pNode->uChildCount; ++i) {
        const Bm3FileNode* pChild = pFile->GetChild(pNode, i);
        if (pChild != nullptr && Bm3IsRuntimeNodeType(pChild->uType)) {
            ++uCount;
        }
    }
    return uCount;
}

// ---- List walks ----

void Bm3NodeListSpawn(const Bm3NodeList* pList, Bm3UpdateContext* pContext)
{
    // The null test sits in the loop condition, so a null list makes no rounds; the other walks do
    // the same.
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        const Bm3NodeEntry& e = pList->pEntries[i];
        // Called without a null check, so each entry needs all its slots filled, as carving does
        // from the type's table.
        e.ops.pfnSpawn(e.pState, e.pNode, pContext);
    }
}

void Bm3NodeListUpdate(const Bm3NodeList* pList, Bm3UpdateContext* pContext)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        const Bm3NodeEntry& e = pList->pEntries[i];
        e.ops.pfnUpdate(e.pState, e.pNode, pContext);
    }
}

void Bm3NodeListDraw(const Bm3NodeList* pList, Bm3DrawContext* pContext)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        const Bm3NodeEntry& e = pList->pEntries[i];
        e.ops.pfnDraw(e.pState, e.pNode, pContext);
    }
}

void Bm3NodeListDrawDeferred(const Bm3NodeList* pList, Bm3DrawContext* pContext)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        const Bm3NodeEntry& e = pList->pEntries[i];
        e.ops.pfnDrawDeferred(e.pState, e.pNode, pContext);
    }
}

void Bm3NodeListReset(const Bm3NodeList* pList)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        const Bm3NodeEntry& e = pList->pEntries[i];
        e.ops.pfnReset(e.pState, e.pNode, &ZERO_WORD);
    }
}

// An owner without runtime children therefore counts as finished at once.
bool Bm3NodeListIsFinished(const Bm3NodeList* pList)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        const Bm3NodeEntry& e = pList->pEntries[i];
        if (!e.ops.pfnIsFinished(e.pState, e.pNode, &ZERO_WORD)) {
            return false;
        }
    }
    return true;
}

bool Bm3NodeListCreate(const Bm3NodeList* pList, Bm3CreateContext* pContext, Bm3Placement ePlace)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        const Bm3NodeEntry& e = pList->pEntries[i];
        if (!Bm3NodeCreate(e.pState, e.pNode, pContext, ePlace)) {
            // Entries after the failing one are not created, and those before it are not undone
            // here.
            return false;
        }
    }
    return true;
}

void Bm3NodeListAttach(const Bm3NodeList* pList, const void* pParent)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        Bm3NodeAttach(pList->pEntries[i], pParent);
    }
}

// Calls each type's release on its state; the entries and the list itself stay as they are.
void Bm3NodeListRelease(const Bm3NodeList* pList)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        Bm3NodeRelease(pList->pEntries[i]);
    }
}

void Bm3NodeListResume(const Bm3NodeList* pList)
{
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        Bm3NodeResume(pList->pEntries[i]);
    }
}

u32 Bm3NodeListCountCapacity(const Bm3NodeList* pList)
{
    u32 uSum = 0;
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        uSum += Bm3NodeCountCapacity(pList->pEntries[i]);
    }
    return uSum;
}

// Sums what each type reports for its own state; the walk itself does not descend into child
// lists.
u32 Bm3NodeListCountLive(const Bm3NodeList* pList)
{
    u32 uSum = 0;
    for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
        uSum += Bm3NodeCountLive(pList->pEntries[i]);
    }
    return uSum;
}

// ---- Building a child list ----

bool Bm3NodeListLayout(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3Layout* pLayout, Bm3Placement ePlace,
                       Bm3NodeList** ppList)
{
    *ppList = nullptr;
    const u32 n = Bm3NodeRuntimeChildren(pFile, pOwner);
    // Takes no memory, not even for a list header, and still succeeds; *ppList stays null, which
    // the walks accept.
    if (n == 0) {
        return true;
    }
    // The order of the Take calls is the memory layout: header, entry array, then one state per
    // runtime child in record order. Both passes run through these same calls, which is what keeps
    // the measured and carved sizes equal.
    auto* pList = static_cast<Bm3NodeList*>(pLayout->Take(BM3_AREA_NODE, sizeof(Bm3NodeList)));
    // Multiplied in 64 bits, so a large child count cannot wrap the size.
    auto* pEntries = static_cast<Bm3NodeEntry*>(pLayout->Take(BM3_AREA_NODE, u64{sizeof(Bm3NodeEntry)} * n));
    u32 j = 0;
    for (u32 i = 0; i < pOwner->uChildCount; ++i) {
        const Bm3FileNode* pChild = pFile->GetChild(pOwner, i);
        if (pChild == nullptr || !Bm3IsRuntimeNodeType(pChild->uType)) {
            continue;
        }
        void* pState = pLayout->Take(BM3_AREA_NODE, Bm3NodeStateSize(pChild->uType));
        // Entries are written only while carving and only if every Take so far succeeded; when
        // measuring there is no memory behind the pointers.
        if (pLayout->IsCarving() && !pLayout->Failed()) {
            Bm3NodeEntry& e = pEntries[j];
            e.pState = pState;
            Bm3FillNodeOps(pChild, &e.ops, ePlace);
            e.pNode = pChild;
        }
        // Counts kept children only, so entries stay packed: with children quad, motion module,
        // mesh, the mesh gets entry 1 although its record index is 2.
        ++j;
    }
    // Measuring answers true whatever happened, so a caller that cares has to ask the layout's
    // Failed() itself, as Bm3NodeListMeasure does.
    if (!pLayout->IsCarving()) {
        return true;
    }
    if (pLayout->Failed()) {
        return false;
    }
    // The header is filled and handed out only after every state was taken, so a failed carve
    // leaves *ppList null.
    pList->pEntries = pEntries;
    pList->uCount = n;
    *ppList = pList;
    return true;
}

u64 Bm3NodeListBytes(const CBm3File* pFile, const Bm3FileNode* pOwner)
{
    Bm3Layout layout = Bm3Layout::Measuring();
    Bm3NodeList* pList = nullptr;
    // The placement does not affect the size: it only selects operations, and those are copied
    // only while carving.
    Bm3NodeListLayout(pFile, pOwner, &layout, BM3_PLACE_ROOT, &pList);
    return layout.Bytes(BM3_AREA_NODE);
}

// Returns -1 only when the context is marked failed, which may have happened before this call. If
// all children are inert the result is still the list's own size, and *pbRuns is what tells the
// caller that nothing runs.
s64 Bm3NodeListMeasure(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3CreateContext* pContext,
                       bool* pbRuns)
{
    *pbRuns = false;
    Bm3Layout layout = Bm3Layout::Measuring();
    Bm3NodeList* pNone = nullptr;
    Bm3NodeListLayout(pFile, pOwner, &layout, BM3_PLACE_ROOT, &pNone);
    if (layout.Failed()) {
        pContext->bFailed = 1;
    }
    u64 uTotal = 0;
    Bm3MeasureAdd(pContext, &uTotal, layout.Bytes(BM3_AREA_NODE));
    // A null owner skips this loop; the layout above already treated it as having no children.
    for (u32 i = 0; pOwner != nullptr && i < pOwner->uChildCount; ++i) {
        const Bm3FileNode* pChild = pFile->GetChild(pOwner, i);
        if (pChild == nullptr) {
            continue;
        }
        const s64 r = Bm3NodeMeasure(pChild, pContext);
        // An inert child adds nothing here, but its entry and state are already in the layout's
        // bytes. With 200 layout bytes and children measuring 64, -1 and 0, the total is 264 and
        // *pbRuns is true.
        if (r >= 0) {
            *pbRuns = true;
            Bm3MeasureAdd(pContext, &uTotal, static_cast<u64>(r));
        }
    }
    return pContext->bFailed != 0 ? -1 : static_cast<s64>(uTotal);
}

bool Bm3NodeListCarve(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3CreateContext* pContext,
                      Bm3Placement ePlace, Bm3NodeList** ppList)
{
    Bm3Layout layout = Bm3Layout::Carving(pContext);
    return Bm3NodeListLayout(pFile, pOwner, &layout, ePlace, ppList);
}

bool Bm3NodeListBuild(const CBm3File* pFile, const Bm3FileNode* pOwner, Bm3CreateContext* pContext,
                      Bm3Placement ePlace, Bm3NodeList** ppList)
{
    // Create starts only once the whole list is carved, matching the measure side, which adds the
    // list's bytes before its children's. If a create fails the result is false, but *ppList still
    // points to the carved list.
    return Bm3NodeListCarve(pFile, pOwner, pContext, ePlace, ppList) &&
           Bm3NodeListCreate(*ppList, pContext, ePlace);
}
