/*
 * Provides scripted node operations that log their calls into one file-wide world, so that a
 * fixture can drive the node tree and read back what happened. Installing clears the world and
 * registers a group and a leaf operation table with the runtime. Measure has to run before Create:
 * it leaves a node's size in the context's table, and Create takes the same index and compares its
 * real use with that size. Group slots only forward to the child list, while leaf slots write what
 * the world's script and keys ask for. Removal clears the world again, so results must be read
 * before it.
 */
#include "stand_in_nodes.h"

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_file.h"

namespace {

StandInWorld g_world;

const CBm3File* FileOf(const Bm3CreateContext* c)
{
    return c->pGatherNode->pFile;
}

u32 Field(const Bm3CreateContext* c, const Bm3FileNode* pNode, u32 uOffset)
{
    return FileOf(c)->GetField<u32>(pNode, uOffset);
}

void Spawn(void*, const Bm3FileNode*, Bm3UpdateContext* u)
{
    g_world.trace.push_back("spawn");
    g_world.spawnDt.push_back(u->fDt);
    g_world.spawnStop.push_back(u->bStopRequested);
}
void SpawnInGenerator(void* p, const Bm3FileNode* n, Bm3UpdateContext* u)
{
    Spawn(p, n, u);
}
void Update(void*, const Bm3FileNode*, Bm3UpdateContext*)
{
    g_world.trace.push_back("update");
}
void GroupSpawn(void* p, const Bm3FileNode*, Bm3UpdateContext* u)
{
    Bm3NodeListSpawn(static_cast<StandInState*>(p)->pList, u);
}
void GroupUpdate(void* p, const Bm3FileNode*, Bm3UpdateContext* u)
{
    Bm3NodeListUpdate(static_cast<StandInState*>(p)->pList, u);
}
void GroupDraw(void* p, const Bm3FileNode*, Bm3DrawContext* d)
{
    Bm3NodeListDraw(static_cast<StandInState*>(p)->pList, d);
}
void GroupDrawDeferred(void* p, const Bm3FileNode*, Bm3DrawContext* d)
{
    Bm3NodeListDrawDeferred(static_cast<StandInState*>(p)->pList, d);
}

void LeafDraw(void*, const Bm3FileNode*, Bm3DrawContext* d)
{
    for (const Bm3DrawRecord& r : g_world.script) {
        if (Bm3DrawRecord* p = Bm3DrawContextNextRecord(d)) {
            *p = r;
        }
    }
}

void WriteOne(Bm3DrawContext* d, void* pArgument)
{
    g_world.deferredCalls.push_back(d->uValue);
    const auto i = static_cast<size_t>(reinterpret_cast<uintptr_t>(pArgument));
    // The index may lie past the script when there are more keys than records; the call is then
    // still logged in deferredCalls but writes nothing.
    if (i < g_world.script.size()) {
        if (Bm3DrawRecord* p = Bm3DrawContextNextRecord(d)) {
            *p = g_world.script[i];
        }
    }
}

void LeafDrawDeferred(void*, const Bm3FileNode*, Bm3DrawContext* d)
{
    for (u32 i = 0; i < g_world.deferredKeys.size(); ++i) {
        // A null entry means no room, and the key is dropped. The value is 100 plus the key's
        // position, so the third key carries 102 and the call order can be read back from
        // deferredCalls.
        if (Bm3DeferredRecord* p = Bm3DrawContextNextDeferred(d)) {
            *p = Bm3DeferredRecord{WriteOne, reinterpret_cast<void*>(uintptr_t{i}), g_world.deferredKeys[i], 0.0f,
                                   100 + i};
        }
    }
}

void Reset(void*, const Bm3FileNode*, const u32* puZero)
{
    if (*puZero == 0) {
        g_world.trace.push_back("reset");
    }
}
bool Finished(void*, const Bm3FileNode*, const u32*)
{
    return g_world.bFinished;
}

// One traversal for both passes: the measure side counts what the create side carves.
s64 Measure(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    u32 uIndex = 0;
    // The index is taken before descending, so a parent precedes its children. Create does the
    // same, which is what lets both passes meet at the same table entry.
    if (!Bm3TakeNodeIndex(c, &uIndex)) {
        return -1;
    }
    const u32 uOwn = Field(c, pNode, STAND_IN_OWN);
    const u32 uDraws = Field(c, pNode, STAND_IN_DRAWS);
    const u32 uRender = Field(c, pNode, STAND_IN_RENDER);
    u64 uBytes = uOwn != 0 ? Bm3CarveSize(uOwn) : 0;
    s64 iChildren = 0;
    if (pNode->uType == BM3_NODE_GENERATOR) {
        bool bRuns = false;
        const s64 iList = Bm3NodeListMeasure(FileOf(c), pNode, c, &bRuns);
        if (iList < 0) {
            return -1;
        }
        uBytes += Bm3NodeListBytes(FileOf(c), pNode);
        iChildren = iList - static_cast<s64>(Bm3NodeListBytes(FileOf(c), pNode));
    }
    c->uDrawCountA += uDraws;
    c->uVertexBytes += u64{uDraws} * STAND_IN_VERTEX_BYTES;
    if (uRender != 0) {
        c->uRenderExtra += Bm3CarveSize(uRender);
    }
    c->auSizeTable[uIndex] = static_cast<u32>(uBytes);
    return static_cast<s64>(uBytes) + iChildren;
}

bool Create(void* pState, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    auto* s = static_cast<StandInState*>(pState);
    if (!Bm3TakeNodeIndex(c, &s->uIndex)) {
        return false;
    }
    s->pNode = pNode;
    s->ePlace = ePlace;
    const u64 uLeftBefore = c->auBytesLeft[BM3_AREA_NODE];
    const u32 uOwn = Field(c, pNode, STAND_IN_OWN);
    // Zero bytes means no carve at all, matching Measure, which adds nothing for it.
    if (uOwn != 0 && Bm3Carve(c, BM3_AREA_NODE, uOwn) == nullptr) {
        return false;
    }
    const u32 uRender = Field(c, pNode, STAND_IN_RENDER);
    if (uRender != 0 && Bm3Carve(c, BM3_AREA_RENDER, uRender) == nullptr) {
        return false;
    }
    if (pNode->uType == BM3_NODE_GENERATOR) {
        if (!Bm3NodeListCarve(FileOf(c), pNode, c, BM3_PLACE_GENERATOR, &s->pList)) {
            return false;
        }
        // Taken before Bm3NodeListCreate, because the children carve from the same area and their
        // bytes belong to their own table entries.
        s->uCarved = static_cast<u32>(uLeftBefore - c->auBytesLeft[BM3_AREA_NODE]);
        if (s->uCarved != c->auSizeTable[s->uIndex]) {
            ++g_world.uCarveMismatches;
        }
        return Bm3NodeListCreate(s->pList, c, BM3_PLACE_GENERATOR);
    }
    s->uCarved = static_cast<u32>(uLeftBefore - c->auBytesLeft[BM3_AREA_NODE]);
    if (s->uCarved != c->auSizeTable[s->uIndex]) {
        ++g_world.uCarveMismatches;
    }
    return true;
}

void Attach(void* p, const void*)
{
    auto* s = static_cast<StandInState*>(p);
    g_world.trace.push_back("attach");
    Bm3NodeListAttach(s->pList, nullptr);
}
void Release(void* p)
{
    g_world.trace.push_back("release");
    Bm3NodeListRelease(static_cast<StandInState*>(p)->pList);
}
void Resume(void*)
{
    g_world.trace.push_back("resume");
}
u32 Duration(const Bm3FileNode*, Bm3CreateContext*)
{
    return 0;
}
u32 Capacity(void* p)
{
    auto* s = static_cast<StandInState*>(p);
    return 1 + Bm3NodeListCountCapacity(s->pList);
}

const Bm3NodeOps GROUP_SLOTS = {GroupSpawn, GroupUpdate, GroupDraw, GroupDrawDeferred, Reset, Finished};
const Bm3NodeOps LEAF_ROOT = {Spawn, Update, LeafDraw, LeafDrawDeferred, Reset, Finished};
// Gives the same trace as LEAF_ROOT; only the spawn function's address differs, so the pointer
// tells which placement's slots were chosen.
const Bm3NodeOps LEAF_GENERATOR = {SpawnInGenerator, Update, LeafDraw, LeafDrawDeferred, Reset, Finished};

const Bm3NodeTypeOps GROUP = {{GROUP_SLOTS, GROUP_SLOTS}, sizeof(StandInState), true, Measure, Create, Attach,
                              Release, Resume, Duration, Capacity, Capacity};
const Bm3NodeTypeOps LEAF = {{LEAF_ROOT, LEAF_GENERATOR}, sizeof(StandInState), true, Measure, Create, Attach,
                             Release, Resume, Duration, Capacity, Capacity};

}  // namespace

StandInWorld& World()
{
    return g_world;
}

void InstallStandIns()
{
    g_world = StandInWorld{};
    Bm3SetNodeTypeOps(BM3_NODE_GENERATOR, &GROUP);
    Bm3SetNodeTypeOps(BM3_NODE_QUAD, &LEAF);
}

void RemoveStandIns()
{
    Bm3SetNodeTypeOps(BM3_NODE_GENERATOR, nullptr);
    Bm3SetNodeTypeOps(BM3_NODE_QUAD, nullptr);
    g_world = StandInWorld{};
}

Bm3NodeDesc& AddStandIn(Bm3NodeDesc& parent, u32 uType, u32 uOwn, u32 uDraws, u32 uRender)
{
    Bm3NodeDesc& n = parent.AddChild(uType);
    n.SetU32(STAND_IN_OWN, uOwn);
    n.SetU32(STAND_IN_DRAWS, uDraws);
    n.SetU32(STAND_IN_RENDER, uRender);
    return n;
}
