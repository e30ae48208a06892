/*
 * Runs a referenced effect file as a child list of the node that names it. The build has two
 * passes that must visit nodes in the same order: measuring takes a node index and records sizes
 * under it, and creation takes the same index and relies on those sizes. Both passes, the duration
 * query and the draws swap the context's pGatherNode for the referenced file's and put it back
 * afterwards. The per-frame operations forward to the children list, most of them gated by the
 * state's finished flag, and are reached through the table Bm3SubEffectNodeOps returns.
 */
#include "effect/runtime/bm3_subeffect.h"

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_generator.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"

namespace {

// The file of the context's current gather node. It matches the record being built only because
// the walks below restore pGatherNode when they leave a referenced file.
const CBm3File* Bm3SubeffectFileOf(const Bm3CreateContext* c)
{
    return c->pGatherNode != nullptr ? c->pGatherNode->pFile : nullptr;
}

// The referenced file's gather node and its root record, or false.
bool Target(const Bm3FileNode* pNode, const Bm3CreateContext* c, Bm3GatherNode** ppGather, const Bm3FileNode** ppTop)
{
    const void* pImage = FindSubEffectFile(pNode, c);
    if (pImage == nullptr) {
        return false;
    }
    Bm3GatherNode* pGather = Bm3FindGatherChild(c->pGatherNode, pImage);
    if (pGather == nullptr || pGather->pFile == nullptr) {
        return false;
    }
    // The outputs are written only once both are known, so a false return leaves the caller's null
    // pointers alone.
    const Bm3FileNode* pTop = Bm3FileGetRootNode(pGather->pFile);
    if (pTop == nullptr) {
        return false;
    }
    *ppGather = pGather;
    *ppTop = pTop;
    return true;
}

Bm3SubEffectState* Bm3SubeffectS(void* p)
{
    return static_cast<Bm3SubEffectState*>(p);
}

// These adapters give the state functions the table's signatures; the record argument is dropped
// because the state keeps what it needs from creation.
void Bm3SubeffectOpSpawn(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3SubEffectSpawn(Bm3SubeffectS(p), c); }
void Bm3SubeffectOpUpdate(void* p, const Bm3FileNode*, Bm3UpdateContext* c) { Bm3SubEffectUpdate(Bm3SubeffectS(p), c); }
void Bm3SubeffectOpDraw(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3SubEffectDraw(Bm3SubeffectS(p), d); }
void Bm3SubeffectOpDrawDeferred(void* p, const Bm3FileNode*, Bm3DrawContext* d) { Bm3SubEffectDrawDeferred(Bm3SubeffectS(p), d); }
void Bm3SubeffectOpReset(void* p, const Bm3FileNode*, const u32*) { Bm3SubEffectReset(Bm3SubeffectS(p)); }
bool Bm3SubeffectOpIsFinished(void* p, const Bm3FileNode*, const u32*) { return Bm3SubEffectIsFinished(Bm3SubeffectS(p)); }
bool Bm3SubeffectOpCreate(void* p, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    return CreateSubEffect(Bm3SubeffectS(p), pNode, c, ePlace);
}
void Bm3SubeffectOpAttach(void* p, const void* pParent) { Bm3SubEffectAttach(Bm3SubeffectS(p), pParent); }
void Bm3SubeffectOpRelease(void* p) { Bm3SubEffectRelease(Bm3SubeffectS(p)); }
void Bm3SubeffectOpResume(void* p) { Bm3SubEffectResume(Bm3SubeffectS(p)); }
u32 Bm3SubeffectOpCountCapacity(void* p) { return Bm3SubEffectCountCapacity(Bm3SubeffectS(p)); }
u32 Bm3SubeffectOpCountLive(void* p) { return Bm3SubEffectCountLive(Bm3SubeffectS(p)); }

constexpr Bm3NodeOps BM3_SUBEFFECT_SLOT_OPS = {Bm3SubeffectOpSpawn, Bm3SubeffectOpUpdate, Bm3SubeffectOpDraw, Bm3SubeffectOpDrawDeferred, Bm3SubeffectOpReset, Bm3SubeffectOpIsFinished};

const Bm3NodeTypeOps SUB_EFFECT_OPS = {{BM3_SUBEFFECT_SLOT_OPS, BM3_SUBEFFECT_SLOT_OPS}, sizeof(Bm3SubEffectState), true, MeasureSubEffect,
                                       Bm3SubeffectOpCreate, Bm3SubeffectOpAttach, Bm3SubeffectOpRelease, Bm3SubeffectOpResume, GetSubEffectDuration,
                                       Bm3SubeffectOpCountCapacity, Bm3SubeffectOpCountLive};

// The visible byte is read through the parent gather node's file: s->node is a record of the file
// that holds the reference, not of the file it leads to.
bool Draws(const Bm3SubEffectState* s, const Bm3DrawContext* d)
{
    if (s->finished != 0 || s->node == nullptr || d == nullptr) {
        return false;
    }
    const Bm3GatherNode* g = s->gatherNode;
    return g != nullptr && g->pParent != nullptr && g->pParent->pFile != nullptr &&
           g->pParent->pFile->GetField<u8>(s->node, BM3_SUB_VISIBLE) != 0;
}

}  // namespace

const Bm3NodeTypeOps* Bm3SubEffectNodeOps()
{
    return &SUB_EFFECT_OPS;
}

const void* FindSubEffectFile(const Bm3FileNode* pNode, const Bm3CreateContext* c)
{
    const CBm3File* pFile = Bm3SubeffectFileOf(c);
    if (pFile == nullptr || pNode == nullptr) {
        return nullptr;
    }
    const char* pszName = pFile->GetNodeName(pNode, BM3_SUB_NAME);
    const Bm3ReferenceArray* a = c->pGatherNode->pEffects;
    if (pszName == nullptr || pszName[0] == '\0' || a == nullptr) {
        return nullptr;
    }
    // Lower bound over entries that must be sorted by ascending key. With keys 10, 20, 30 and uKey
    // 20, mid 1 sets hi to 1, mid 0 sets lo to 1, and the search stops at entry 1.
    const u32 uKey = Bm3NameKey(pszName);
    u32 lo = 0, hi = a->uCount;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (a->pFirst[mid].uKey < uKey) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // Only the entry of the name's own key: a neighbour's file is not this name's.
    if (lo == a->uCount || a->pFirst[lo].uKey != uKey || a->pFirst[lo].pRecord == nullptr) {
        return nullptr;
    }
    return static_cast<const Bm3NameRecord*>(a->pFirst[lo].pRecord)->pImage;
}

// Compares image pointers, not contents, and looks at direct children only.
Bm3GatherNode* Bm3FindGatherChild(const Bm3GatherNode* pParent, const void* pImage)
{
    if (pParent == nullptr || pParent->pChildren == nullptr || pImage == nullptr) {
        return nullptr;
    }
    for (u32 i = 0; i < pParent->pChildren->uCount; ++i) {
        Bm3GatherNode* p = &pParent->pChildren->pFirst[i];
        if (p->pImage == pImage) {
            return p;
        }
    }
    return nullptr;
}

s64 MeasureSubEffect(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    u32 i = 0;
    // The index is taken before the lookup can fail, as in CreateSubEffect, so both passes number
    // the following nodes alike.
    if (!Bm3TakeNodeIndex(c, &i)) {
        return -1;
    }
    // Zero stands for nothing to build until the measure succeeds; creation tests this entry.
    c->auSizeTable[i] = 0;
    c->auSpanTable[i] = 0;
    Bm3GatherNode* pGather = nullptr;
    const Bm3FileNode* pTop = nullptr;
    if (!Target(pNode, c, &pGather, &pTop)) {
        return -1;
    }
    // Names and nested references of the children must resolve in their own file, so its gather
    // node is current for the walk and the holder's is back before any return.
    Bm3GatherNode* pSaved = c->pGatherNode;
    c->pGatherNode = pGather;
    bool bRuns = false;
    const s64 iTotal = Bm3NodeListMeasure(pGather->pFile, pTop, c, &bRuns);
    const u64 uOwn = Bm3NodeListBytes(pGather->pFile, pTop);
    c->pGatherNode = pSaved;
    // Recorded ahead of the checks below, so a tree that was walked but will not be built can
    // still be skipped.
    Bm3RecordSubtreeIndices(c, i);
    // A file whose top level holds no runtime node has nothing to build:
    // its entry stays 0 and the creation takes the nothing-to-run path.
    if (iTotal < 0 || !bRuns || uOwn > 0xFFFFFFFFu) {
        return -1;
    }
    // The entry takes the bytes of this list alone; the total goes back to the caller.
    c->auSizeTable[i] = static_cast<u32>(uOwn);
    return iTotal;
}

bool CreateSubEffect(Bm3SubEffectState* s, const Bm3FileNode* pNode, Bm3CreateContext* c, Bm3Placement ePlace)
{
    // Starts as finished with null pointers, so a return before the file is found leaves a state
    // that spawn, update and draw ignore.
    s->finished = 1;
    s->children = nullptr;
    s->gatherNode = nullptr;
    s->node = nullptr;
    u32 i = 0;
    if (!Bm3TakeNodeIndex(c, &i)) {
        return false;
    }
    Bm3GatherNode* pGather = nullptr;
    const Bm3FileNode* pTop = nullptr;
    const bool bFound = Target(pNode, c, &pGather, &pTop);
    if (bFound) {
        s->node = pNode;
        s->finished = 0;
        s->gatherNode = pGather;
    }
    if (c->auSizeTable[i] == 0) {
        // Nothing to run (or nothing found): skip exactly the indices the
        // measure pass gave the referenced tree.
        return Bm3SkipSubtreeIndices(c, i);
    }
    // A non-zero size means the measure pass found the file. Not finding it now means the passes
    // disagree, so the build fails.
    if (!bFound) {
        return false;
    }
    Bm3GatherNode* pSaved = c->pGatherNode;
    c->pGatherNode = pGather;
    const bool bBuilt = Bm3NodeListBuild(pGather->pFile, pTop, c, ePlace, &s->children);
    c->pGatherNode = pSaved;
    return bBuilt && Bm3SubtreeIndicesMatch(c, i);
}

// The longest duration among the file's top-level runtime nodes, so 30, 90 and 60 give 90. It is 0
// when the name leads to no file or the file has no such node.
u32 GetSubEffectDuration(const Bm3FileNode* pNode, Bm3CreateContext* c)
{
    Bm3GatherNode* pGather = nullptr;
    const Bm3FileNode* pTop = nullptr;
    if (!Target(pNode, c, &pGather, &pTop)) {
        return 0;
    }
    Bm3GatherNode* pSaved = c->pGatherNode;
    c->pGatherNode = pGather;
    u32 uMax = 0;
    for (u32 k = 0; k < pTop->uChildCount; ++k) {
        const Bm3FileNode* pChild = pGather->pFile->GetChild(pTop, k);
        if (pChild != nullptr && Bm3IsRuntimeNodeType(pChild->uType)) {
            const u32 d = Bm3NodeGetDuration(pChild, c);
            uMax = d > uMax ? d : uMax;
        }
    }
    c->pGatherNode = pSaved;
    return uMax;
}

void Bm3SubEffectAttach(Bm3SubEffectState* s, const void* pParent)
{
    // Without children the flag keeps its present value.
    if (s->children == nullptr) {
        return;
    }
    s->finished = 0;
    Bm3NodeListAttach(s->children, pParent);
}

void Bm3SubEffectSpawn(Bm3SubEffectState* s, Bm3UpdateContext* c)
{
    if (s->finished == 0) {
        Bm3NodeListSpawn(s->children, c);
    }
}

void Bm3SubEffectUpdate(Bm3SubEffectState* s, Bm3UpdateContext* c)
{
    if (s->finished != 0) {
        return;
    }
    // The children run first and are tested after. Once set, the flag stops further updates and
    // draws until an attach, reset or resume clears it.
    Bm3NodeListUpdate(s->children, c);
    s->finished = Bm3NodeListIsFinished(s->children) ? 1 : 0;
}

void Bm3SubEffectDraw(Bm3SubEffectState* s, Bm3DrawContext* d)
{
    if (!Draws(s, d)) {
        return;
    }
    // Restoring matters because whatever is drawn next with this context looks its names up
    // through pGatherNode.
    Bm3GatherNode* pSaved = d->pGatherNode;
    d->pGatherNode = s->gatherNode;
    Bm3NodeListDraw(s->children, d);
    d->pGatherNode = pSaved;
}

void Bm3SubEffectDrawDeferred(Bm3SubEffectState* s, Bm3DrawContext* d)
{
    if (!Draws(s, d)) {
        return;
    }
    Bm3GatherNode* pSaved = d->pGatherNode;
    d->pGatherNode = s->gatherNode;
    Bm3NodeListDrawDeferred(s->children, d);
    d->pGatherNode = pSaved;
}

void Bm3SubEffectReset(Bm3SubEffectState* s)
{
    s->finished = 0;
    Bm3NodeListReset(s->children);
}

// Asks the children too, so the answer can turn true before an update has stored it in the flag.
bool Bm3SubEffectIsFinished(const Bm3SubEffectState* s)
{
    return s->finished != 0 || Bm3NodeListIsFinished(s->children);
}

void Bm3SubEffectResume(Bm3SubEffectState* s)
{
    Bm3NodeListResume(s->children);
    // The flag is cleared before asking, because Bm3SubEffectIsFinished answers true on a set flag
    // without looking at the children.
    s->finished = 0;
    s->finished = Bm3SubEffectIsFinished(s) ? 1 : 0;
}

// The state's own pointers and flag are left as they were.
void Bm3SubEffectRelease(Bm3SubEffectState* s)
{
    Bm3NodeListRelease(s->children);
}

// Unlike the live count, this ignores the finished flag.
u32 Bm3SubEffectCountCapacity(const Bm3SubEffectState* s)
{
    return Bm3NodeListCountCapacity(s->children);
}

u32 Bm3SubEffectCountLive(const Bm3SubEffectState* s)
{
    return s->finished != 0 ? 0 : Bm3NodeListCountLive(s->children);
}
