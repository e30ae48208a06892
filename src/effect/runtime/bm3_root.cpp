/*
 * Builds, steps and draws the root of one effect instance's node tree. Bm3RootMeasure adds up the
 * bytes and leaves counts in the create context; Bm3RootCreate then needs that same context, since
 * RootLayout repeats its walk from those counts. Each Bm3RootUpdate advances the clock and runs
 * spawn and update over the top-level nodes. Bm3RootDraw lets the nodes fill the root's record
 * buffers, orders the result and hands it to the batching code. A null pNodes means an empty or
 * failed tree, which counts as done.
 */
#include "bm3_root.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_file.h"

namespace {

constexpr s32 BM3_ROOT_TICK_MAX = std::numeric_limits<s32>::max();
constexpr s32 BM3_ROOT_TICK_MIN = std::numeric_limits<s32>::min();

// Signed 32-bit overflow is undefined in C++, so the sum is made in 64 bits and then clamped:
// 2147483000 + 10000 gives 2147483647, not a negative time that would look like an early one.
s32 Bm3RootAddTicks(s32 a, s32 b)
{
    const s64 v = s64{a} + b;
    return static_cast<s32>(v > BM3_ROOT_TICK_MAX ? BM3_ROOT_TICK_MAX : v < BM3_ROOT_TICK_MIN ? BM3_ROOT_TICK_MIN : v);
}

const CBm3File* ContextFile(const Bm3CreateContext* c)
{
    return c->pBinding != nullptr ? c->pBinding->root.pFile : nullptr;
}

// With the counts at zero and bFailed unset, a later Bm3RootCreate on this context carves nothing
// and leaves an empty tree instead of using counts from an abandoned measure.
void ClearCounts(Bm3CreateContext* c)
{
    c->uDrawCountA = 0;
    c->uDrawCountB = 0;
    c->uDrawCountC = 0;
}

// The count must fit 32 bits, because uRecordCapacity and the order array's entries are u32. That
// bound also keeps the byte products in RootLayout inside 64 bits.
u64 RecordCount(const Bm3CreateContext* c, bool* pbOverflow)
{
    const u64 k = c->uDrawCountA + c->uDrawCountB + c->uDrawCountC;
    *pbOverflow = k < c->uDrawCountA || k > 0xFFFFFFFFu;
    return k;
}

// The root's own pieces in carve order: the draw records, the deferred
// records (20-byte form), the order array, the vertex-buffer request (render
// area), then the top-level list. Carving, the root's fields and the
// request are written as the pieces come.
bool RootLayout(Bm3Root* r, const CBm3File* pFile, const Bm3FileNode* pRootNode, Bm3CreateContext* c, Bm3Layout* L,
                u64 k, Bm3NodeList** ppList)
{
    void* pRecords = L->Take(BM3_AREA_NODE, k * sizeof(Bm3DrawRecord));
    // The condition must give the same answer in both passes; otherwise the node area measured
    // would not match what is carved here.
    void* pDeferred = c->bDeferredDraw != 0 ? L->Take(BM3_AREA_NODE, k * sizeof(Bm3DeferredRecord)) : nullptr;
    void* pOrder = L->Take(BM3_AREA_NODE, k * sizeof(u32));
    void* pEntry = nullptr;
    void* pRequest = nullptr;
    if (c->uVertexBytes != 0) {
        pEntry = L->Take(BM3_AREA_RENDER, sizeof(Bm3ReferenceEntry));
        pRequest = L->Take(BM3_AREA_RENDER, sizeof(Bm3VertexBufferRecord));
    }
    if (L->IsCarving()) {
        // Take answers null on failure, so this test has to come before the pieces are written.
        // The request also needs the binding's pWork, whose resource list it is linked into.
        if (L->Failed() || (pEntry != nullptr && c->pBinding->pWork == nullptr)) {
            return false;
        }
        r->pDrawRecords = static_cast<Bm3DrawRecord*>(pRecords);
        r->pDeferredRecords = static_cast<Bm3DeferredRecord*>(pDeferred);
        r->puOrder = static_cast<u32*>(pOrder);
        r->uRecordCapacity = static_cast<u32>(k);
        if (pEntry != nullptr) {
            auto* pLink = static_cast<Bm3ReferenceEntry*>(pEntry);
            auto* pRecord = static_cast<Bm3VertexBufferRecord*>(pRequest);
            pRecord->uSize = static_cast<u32>(c->uVertexBytes);
            pLink->iKind = BM3_RES_VERTEX_BUFFER;
            pLink->pRecord = pRecord;
            Bm3ListPrepend(&c->pBinding->pWork->resourceList, &pLink->link);
            c->pBinding->pVertexRequest = pLink;
        }
    }
    // While measuring, r and all pieces are null and only the layout's byte totals change; this
    // last step therefore runs in both passes, after the write block that only carving enters.
    return Bm3NodeListLayout(pFile, pRootNode, L, BM3_PLACE_ROOT, ppList) && !L->Failed();
}

void IdentityTransform(Bm3Root* r)
{
    for (f32& f : r->afScale) f = 1.0f;
    std::memset(r->afRotation, 0, sizeof(r->afRotation));
    std::memset(r->afPosition, 0, sizeof(r->afPosition));
    std::memset(r->afBasis, 0, sizeof(r->afBasis));
    r->afBasis[0] = r->afBasis[4] = r->afBasis[8] = 1.0f;
}

// The whole top-level list spawns before any of it updates, and both calls get the same context
// and step.
void Pass(Bm3Root* r, Bm3UpdateContext* u)
{
    Bm3NodeListSpawn(r->pNodes, u);
    Bm3NodeListUpdate(r->pNodes, u);
}

// The identity order is the starting point for the sorts, and is itself the final order when the
// plain form is drawn unsorted.
void Iota(u32* puOrder, u32 m)
{
    for (u32 i = 0; i < m; ++i) {
        puOrder[i] = i;
    }
}

}  // namespace

// A step of 1 gives 10000 ticks and 0.00019 gives 1, the fraction being dropped. Converting NaN or
// an out-of-range float to an integer is undefined, so those inputs are answered before the cast.
s32 Bm3StepTicks(f32 fStep)
{
    const f32 f = fStep * 10000.0f;
    if (!(f == f)) {
        return 0;
    }
    // As a float this literal rounds up to 2147483648, so the test catches every value too big for
    // s32; the largest float that passes is 2147483520.
    if (f >= 2147483647.0f) {
        return BM3_ROOT_TICK_MAX;
    }
    if (f <= -2147483648.0f) {
        return BM3_ROOT_TICK_MIN;
    }
    return static_cast<s32>(f);
}

// ---- The build protocol ----

void Bm3InitCreateContext(Bm3CreateContext* c, Bm3EffectBinding* pBinding, u32 uRenderCopies)
{
    std::memset(static_cast<void*>(c), 0, sizeof(*c));
    c->fCapacityScale = 1.0f;
    c->pBinding = pBinding;
    c->pGatherNode = pBinding != nullptr ? &pBinding->root : nullptr;
    c->uRenderCopies = uRenderCopies;
}

// Rounds up to the next multiple of 16: 1 gives 16, 16 stays 16, 20 gives 32 and 0 stays 0. The
// block limit is itself a multiple of 16, so rounding a permitted size never exceeds it.
u64 Bm3CarveSize(u64 uBytes)
{
    if (uBytes > BM3_MAX_BLOCK_BYTES) {
        return BM3_MAX_BLOCK_BYTES + BM3_CARVE_ALIGN;  // more than any block: the carve fails
    }
    return (uBytes + BM3_CARVE_ALIGN - 1) & ~u64{BM3_CARVE_ALIGN - 1};
}

void Bm3MeasureAdd(Bm3CreateContext* c, u64* puTotal, u64 uBytes)
{
    // The first test keeps the subtraction in the second from wrapping. On failure the total is
    // pinned to the limit, so further non-zero additions fail too, and bFailed stays set.
    if (uBytes > BM3_MAX_BLOCK_BYTES || *puTotal > BM3_MAX_BLOCK_BYTES - uBytes) {
        c->bFailed = 1;
        *puTotal = BM3_MAX_BLOCK_BYTES;
        return;
    }
    *puTotal += uBytes;
}

// The block must hold uNodeBytes + uRenderBytes; nothing here checks it. A null block leaves both
// cursors null, which makes every carve fail.
void Bm3SetCreateAreas(Bm3CreateContext* c, u8* pBlock, u64 uNodeBytes, u64 uRenderBytes)
{
    c->apCursor[BM3_AREA_NODE] = pBlock;
    c->auBytesLeft[BM3_AREA_NODE] = uNodeBytes;
    c->apCursor[BM3_AREA_RENDER] = pBlock != nullptr ? pBlock + uNodeBytes : nullptr;
    c->auBytesLeft[BM3_AREA_RENDER] = uRenderBytes;
}

void* Bm3Carve(Bm3CreateContext* c, Bm3Area eArea, u64 uBytes)
{
    const u32 a = eArea == BM3_AREA_RENDER ? 1 : 0;
    const u64 uSize = Bm3CarveSize(uBytes);
    // The rounded size is compared, so a 20-byte piece needs 32 bytes left. A failed carve moves
    // nothing and does not set bFailed; the caller has to record it, as Bm3Layout::Take does.
    if (uBytes == 0 || uSize > c->auBytesLeft[a] || c->apCursor[a] == nullptr) {
        return nullptr;
    }
    void* p = c->apCursor[a];
    std::memset(p, 0, static_cast<size_t>(uSize));
    c->apCursor[a] += uSize;
    c->auBytesLeft[a] -= uSize;
    return p;
}

// Indexes up to 1023 are handed out; the next request fails the context and returns index 0, the
// root's own entry, so the result must be checked before the index is used.
bool Bm3TakeNodeIndex(Bm3CreateContext* c, u32* puIndex)
{
    if (c->uNodeIndex >= BM3_SIZE_TABLE_ENTRIES) {
        c->bFailed = 1;
        *puIndex = 0;
        return false;
    }
    *puIndex = c->uNodeIndex++;
    return true;
}

void* Bm3Layout::Take(Bm3Area eArea, u64 uBytes)
{
    const u32 a = eArea == BM3_AREA_RENDER ? 1 : 0;
    const u64 uSize = Bm3CarveSize(uBytes);
    // An area's total never passes the block limit, so the subtraction cannot wrap. The failure
    // flag is never cleared, which lets a caller take several pieces and test Failed() once at the
    // end.
    if (uBytes == 0 || uSize > BM3_MAX_BLOCK_BYTES - m_auBytes[a]) {
        m_bFailed = true;   // a carve of nothing fails in both passes alike
        return nullptr;
    }
    // Null is the normal answer while measuring, so callers must judge success by Failed() and not
    // by the pointer.
    if (m_pContext == nullptr) {
        m_auBytes[a] += uSize;
        return nullptr;
    }
    void* p = Bm3Carve(m_pContext, eArea, uBytes);
    if (p == nullptr) {
        m_bFailed = true;
        return nullptr;
    }
    m_auBytes[a] += uSize;
    return p;
}

// ---- The root ----

void Bm3RootInit(Bm3Root* pRoot, const CBm3File* pFile)
{
    std::memset(static_cast<void*>(pRoot), 0, sizeof(*pRoot));
    pRoot->pFile = pFile;
    pRoot->fCapacityScale = 1.0f;
    pRoot->fUniformScale = 1.0f;
    pRoot->iDuration = Bm3FileGetDurationTicks(pFile);
    IdentityTransform(pRoot);
}

// Returns the node-area bytes of the whole tree, 0 for a tree with no draw records, or -1 when it
// cannot be built. Render-area bytes are not in the result; they are added to uRenderExtra.
s64 Bm3RootMeasure(Bm3Root*, const Bm3FileNode* pRootNode, Bm3CreateContext* c)
{
    const CBm3File* pFile = ContextFile(c);
    if (pFile == nullptr || pRootNode == nullptr) {
        ClearCounts(c);
        return -1;
    }
    const Bm3FileHeader& h = pFile->Header();
    c->bDeferredDraw = h.uDrawRecordForm == 1 ? 1 : 0;
    c->bStepModeA = h.uStepModeA == 1 ? 1 : 0;
    c->bStepModeB = h.uStepModeB == 1 ? 1 : 0;
    c->uTimeLimit = Bm3FileGetDuration(pFile);
    // Entry 0 of the size table belongs to the root, so nodes count from 1. Bm3RootCreate restarts
    // at the same values so that each pass numbers from the same point.
    c->uNodeIndex = 1;
    c->uSlotCount = 1;

    bool bRuns = false;
    u64 uNodeBytes = 0;
    for (u32 i = 0; i < pRootNode->uChildCount; ++i) {
        const Bm3FileNode* pChild = pFile->GetChild(pRootNode, i);
        if (pChild == nullptr) {
            continue;
        }
        const s64 r = Bm3NodeMeasure(pChild, c);
        // A child with a negative result is left out without failing the build; a child that needs
        // 0 bytes still counts as one that runs.
        if (r >= 0) {
            bRuns = true;
            Bm3MeasureAdd(c, &uNodeBytes, static_cast<u64>(r));
        }
    }
    bool bOverflow = false;
    const u64 k = RecordCount(c, &bOverflow);
    // The vertex total must fit 32 bits because RootLayout stores it in the request's 32-bit size.
    if (!bRuns || c->bFailed != 0 || bOverflow || c->uVertexBytes > 0xFFFFFFFFu) {
        ClearCounts(c);
        return -1;
    }
    // An instance that counts no draw record stays empty: its creation
    // carves nothing, so it needs no bytes.
    if (k == 0) {
        c->auSizeTable[0] = 0;
        return 0;
    }
    Bm3Layout layout = Bm3Layout::Measuring();
    Bm3NodeList* pNone = nullptr;
    RootLayout(nullptr, pFile, pRootNode, c, &layout, k, &pNone);
    const u64 uOwn = layout.Bytes(BM3_AREA_NODE);
    Bm3MeasureAdd(c, &c->uRenderExtra, layout.Bytes(BM3_AREA_RENDER));
    if (layout.Failed()) {
        c->bFailed = 1;
    }
    u64 uTotal = uOwn;
    Bm3MeasureAdd(c, &uTotal, uNodeBytes);
    if (c->bFailed != 0 || uOwn > 0xFFFFFFFFu) {
        ClearCounts(c);
        return -1;
    }
    // Only the root's own share goes into the table; the children's bytes are in the returned
    // total alone.
    c->auSizeTable[0] = static_cast<u32>(uOwn);
    return static_cast<s64>(uTotal);
}

bool Bm3RootCreate(Bm3Root* pRoot, const Bm3FileNode* pRootNode, Bm3CreateContext* c)
{
    const CBm3File* pFile = ContextFile(c);
    // The fields are set to the empty state first and pNodes is assigned last, so any failure
    // below leaves a root that Bm3RootIsDone reports as done and Bm3RootDraw skips.
    pRoot->pNodes = nullptr;
    pRoot->pFile = pFile;
    pRoot->fCapacityScale = c->fCapacityScale;
    pRoot->iDuration = Bm3FileGetDurationTicks(pFile);
    pRoot->iTime = 0;
    pRoot->bStopRequested = 0;
    pRoot->fUniformScale = 1.0f;
    pRoot->pDrawRecords = nullptr;
    pRoot->pDeferredRecords = nullptr;
    pRoot->puOrder = nullptr;
    pRoot->uRecordCapacity = 0;
    IdentityTransform(pRoot);

    bool bOverflow = false;
    const u64 k = RecordCount(c, &bOverflow);
    if (bOverflow || c->bFailed != 0 || pFile == nullptr || pRootNode == nullptr) {
        return false;
    }
    if (k == 0) {
        return true;
    }
    Bm3Layout layout = Bm3Layout::Carving(c);
    Bm3NodeList* pList = nullptr;
    if (!RootLayout(pRoot, pFile, pRootNode, c, &layout, k, &pList)) {
        return false;
    }
    c->uNodeIndex = 1;
    c->uSlotCount = 1;
    if (!Bm3NodeListCreate(pList, c, BM3_PLACE_ROOT) || c->bFailed != 0) {
        return false;
    }
    Bm3NodeListAttach(pList, pRoot);
    pRoot->pNodes = pList;
    return true;
}

void Bm3RootUpdate(Bm3Root* pRoot, Bm3UpdateContext* u)
{
    // Bm3RootRestart sets the time back to 0, so the pre-roll runs again after a restart.
    const bool bFirst = pRoot->iTime == 0;
    pRoot->iTime = Bm3RootAddTicks(pRoot->iTime, Bm3StepTicks(u->fDt));
    // The limit itself still runs: with a duration of 300000 ticks, time 300000 is updated and
    // 300001 is not. Bm3RootIsDone uses the same comparison.
    if (pRoot->iDuration != 0 && pRoot->iTime > pRoot->iDuration) {
        return;
    }
    pRoot->fUniformScale = u->fUniformScale;
    u->bStopRequested = pRoot->bStopRequested;
    const s32 p = Bm3FileGetPreRollCount(pRoot->pFile);
    if (bFirst && p > 0) {
        u->bPaused = 0;
        const Bm3FileHeader& h = pRoot->pFile->Header();
        if (h.uStepModeA == 1 || h.uStepModeB == 1) {
            const f32 fDt = u->fDt;
            // With a pre-roll of 700, one pass takes a step of 100, then 600 passes take 1 each,
            // then the real step follows. With 5 there is no lumped pass, just five single ones
            // and the real step. The root's clock counts only the real step.
            const s32 iLumped = p > BM3_PRE_ROLL_PASSES ? p - BM3_PRE_ROLL_PASSES : 0;
            if (iLumped > 0) {
                u->fDt = static_cast<f32>(iLumped);
                Pass(pRoot, u);
            }
            u->fDt = 1.0f;
            for (s32 i = iLumped; i < p; ++i) {
                Pass(pRoot, u);
            }
            u->fDt = fDt;
            Pass(pRoot, u);
        } else {
            u->fDt = u->fDt + static_cast<f32>(p);
            Pass(pRoot, u);
        }
        return;
    }
    // A near-zero step still makes a pass, with bPaused telling the nodes that no time goes by.
    u->bPaused = std::fabs(u->fDt) < 0.000001f ? 1 : 0;
    Pass(pRoot, u);
}

Bm3DrawRecord* Bm3DrawContextNextRecord(Bm3DrawContext* d)
{
    if (d->pDrawCursor == nullptr || d->pDrawCursor >= d->pDrawEnd) {
        return nullptr;
    }
    return d->pDrawCursor++;
}

Bm3DeferredRecord* Bm3DrawContextNextDeferred(Bm3DrawContext* d)
{
    if (d->pDeferredCursor == nullptr || d->pDeferredCursor >= d->pDeferredEnd) {
        return nullptr;
    }
    return d->pDeferredCursor++;
}

void Bm3RootDraw(Bm3Root* pRoot, Bm3DrawContext* d)
{
    if (Bm3RootIsDone(pRoot) || pRoot->pDrawRecords == nullptr) {
        return;
    }
    for (f32& f : d->afScale) f = pRoot->fUniformScale;
    const u32 k = pRoot->uRecordCapacity;
    const bool bSort = Bm3FileIsDrawRecordSort(pRoot->pFile);
    // In this form the nodes write deferred records first. These are sorted, and their functions
    // then write the draw records.
    if (Bm3FileIsDrawRecordForm(pRoot->pFile)) {
        if (pRoot->pDeferredRecords == nullptr) {
            return;
        }
        d->pDeferredCursor = pRoot->pDeferredRecords;
        d->pDeferredEnd = pRoot->pDeferredRecords + k;
        Bm3NodeListDrawDeferred(pRoot->pNodes, d);
        const u32 m = static_cast<u32>(d->pDeferredCursor - pRoot->pDeferredRecords);
        if (m == 0) {
            return;
        }
        Iota(pRoot->puOrder, m);
        if (bSort) {
            Bm3SortDeferredByKeys(pRoot->puOrder, m, pRoot->pDeferredRecords);
        } else {
            Bm3SortDeferredByKey(pRoot->puOrder, m, pRoot->pDeferredRecords);
        }
        // The draw cursor is set only now because the functions called below are what fill the
        // draw records. They run in sorted order, so the records come out already ordered and the
        // batch call needs no order array.
        d->pDrawCursor = pRoot->pDrawRecords;
        d->pDrawEnd = pRoot->pDrawRecords + k;
        for (u32 i = 0; i < m; ++i) {
            const Bm3DeferredRecord& r = pRoot->pDeferredRecords[pRoot->puOrder[i]];
            d->uValue = r.uValue;
            if (r.pfnFunction != nullptr) {
                r.pfnFunction(d, r.pArgument);
            }
        }
        Bm3BatchDrawRecords(d->pBinding, d->uPassIndex, pRoot->pDrawRecords, d->pDrawCursor);
        return;
    }
    d->pDrawCursor = pRoot->pDrawRecords;
    d->pDrawEnd = pRoot->pDrawRecords + k;
    Bm3NodeListDraw(pRoot->pNodes, d);
    // The cursor's advance is the number of records written. It cannot exceed the capacity as long
    // as nodes write through Bm3DrawContextNextRecord, so puOrder has room for it.
    const u32 m = static_cast<u32>(d->pDrawCursor - pRoot->pDrawRecords);
    if (m == 0) {
        return;
    }
    Iota(pRoot->puOrder, m);
    if (bSort) {
        Bm3SortDrawRecords(pRoot->puOrder, m, pRoot->pDrawRecords);
    }
    Bm3BatchOrderedDrawRecords(d->pBinding, d->uPassIndex, pRoot->pDrawRecords, pRoot->puOrder, m);
}

bool Bm3RootIsDone(const Bm3Root* pRoot)
{
    if (pRoot == nullptr || pRoot->pNodes == nullptr) {
        return true;
    }
    if (pRoot->iDuration != 0 && pRoot->iTime > pRoot->iDuration) {
        return true;
    }
    return Bm3NodeListIsFinished(pRoot->pNodes);
}

// Reuses the existing tree and buffers without a new build. The nodes are reset first and then
// attached to the root again.
void Bm3RootRestart(Bm3Root* pRoot)
{
    pRoot->iDuration = Bm3FileGetDurationTicks(pRoot->pFile);
    pRoot->iTime = 0;
    pRoot->bStopRequested = 0;
    Bm3NodeListReset(pRoot->pNodes);
    Bm3NodeListAttach(pRoot->pNodes, pRoot);
}

// Clearing the flag alone would only affect what the next Bm3RootUpdate passes down; the nodes are
// also told to resume.
void Bm3RootCancelStop(Bm3Root* pRoot)
{
    pRoot->bStopRequested = 0;
    Bm3NodeListResume(pRoot->pNodes);
}

// Only the nodes are released here. The record buffers were carved from the instance's block and
// are not freed singly.
void Bm3RootRelease(Bm3Root* pRoot)
{
    Bm3NodeListRelease(pRoot->pNodes);
}

u32 Bm3RootCountCapacity(const Bm3Root* pRoot)
{
    return Bm3NodeListCountCapacity(pRoot->pNodes);
}

// A root that is done reports 0 without asking its nodes, whereas Bm3RootCountCapacity asks them
// in either case.
u32 Bm3RootCountLive(const Bm3Root* pRoot)
{
    return Bm3RootIsDone(pRoot) ? 0 : Bm3NodeListCountLive(pRoot->pNodes);
}
