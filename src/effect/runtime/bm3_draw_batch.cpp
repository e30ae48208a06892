/*
 * Turns draw records into the commands and draw entries of one render copy, joining neighbours
 * whose vertices lie end to end and whose descriptors match into a single entry. The sort
 * functions permute an index array the caller has already filled and leave the records in place;
 * the ordered batch can then walk the records through such an array. Both batch functions share
 * one loop and differ only in how position i finds its record. Entries point into the descriptors,
 * which must therefore outlive them.
 */
#include "bm3_draw_batch.h"

#include <cmath>

#include "effect/runtime/bm3_list.h"
#include "effect/runtime/bm3_shader_bank.h"

namespace {

constexpr f32 TOLERANCE = 0.001f;

bool Near(f32 a, f32 b)
{
    // The bound is strict: 1.0 and 1.0005 are near, 1.0 and 1.002 are not. A NaN is near nothing,
    // itself included, so a descriptor holding one never joins a run.
    return std::fabs(a - b) < TOLERANCE;
}

// The runtime's comb sort over an index array; bLaterFirst(e, l) tells
// whether the later index l must come before the earlier e.
template <class LaterFirst>
void CombSortOrder(u32* puOrder, u32 uCount, LaterFirst bLaterFirst)
{
    // The sort works on positions, while the predicate receives the record indices stored there.
    Bm3CombSort(
        uCount, [&](u32 i, u32 j) { return bLaterFirst(puOrder[i], puOrder[j]); },
        [puOrder](u32 i, u32 j) {
            const u32 t = puOrder[i];
            puOrder[i] = puOrder[j];
            puOrder[j] = t;
        });
}

bool TexturesMatch(const Bm3TextureBinding& a, const Bm3TextureBinding& b)
{
    const bool bA = a.pRecord != nullptr;
    const bool bB = b.pRecord != nullptr;
    // Without a record on either side, address and filter are not compared. With two records it is
    // the bound reference that counts, so different names bound to the same texture still match.
    if (!bA && !bB) {
        return true;
    }
    return bA && bB && a.pRecord->pTextureRef == b.pRecord->pTextureRef && a.uAddress == b.uAddress &&
           a.uFilter == b.uFilter;
}

struct Writer {
    Bm3DrawArrays* pArrays;
    Bm3VertexBuffer* pVertexBuffer;
    u32 uEntries = 0;

    bool Command(u32 uKind, const void* pValue)
    {
        Bm3DrawCommandArray* pArray = pArrays->pCommands;
        // A full array drops the command and leaves those already stored untouched.
        if (pArray == nullptr || pArrays->uFilled >= pArray->uCapacity) {
            return false;
        }
        pArray->pFirst[pArrays->uFilled++] = Bm3DrawCommand{uKind, pValue};
        return true;
    }

    void Entry(const Bm3DrawRecord& r, u32 uVertexCount)
    {
        if (pArrays->pEntries == nullptr || uEntries >= pArrays->uEntryCapacity) {
            return;
        }
        const auto* pDesc = static_cast<const Bm3DrawDesc*>(r.pObject);
        Bm3DrawEntry& e = pArrays->pEntries[uEntries];
        e.pDesc = pDesc;
        e.uSixVertexForm = pDesc->sixVertexForm;
        e.pVertexBuffer = pVertexBuffer;
        e.uVertexOffset = r.uVertexOffset;
        e.uVertexStride = pDesc->vertexStride;
        e.uVertexCount = uVertexCount;
        e.pProgram = pDesc->drawResource != nullptr ? pDesc->drawResource->pProgram : nullptr;
        // These are addresses inside the first record's descriptor, so a joined run is drawn with
        // that record's values.
        e.pFloats = &pDesc->drawFloat1;
        e.pTexture0 = &pDesc->texture0;
        e.pTexture1 = &pDesc->texture1;
        // The slot is taken only once its command is stored; otherwise the next entry overwrites
        // it.
        if (Command(BM3_CMD_ENTRY, &e)) {
            ++uEntries;
        }
    }
};

// Batches the records the accessor yields, at positions 0 .. uCount - 1.
template <class At>
void Batch(Bm3EffectBinding* pBinding, u32 uCopy, u32 uCount, At at)
{
    // aDraw holds two copies, so a higher index would reach past it.
    if (uCopy > 1) {
        return;
    }
    Writer w{&pBinding->aDraw[uCopy], nullptr};
    if (pBinding->pVertexRequest != nullptr && pBinding->pVertexRequest->iKind == BM3_RES_VERTEX_BUFFER) {
        w.pVertexBuffer = static_cast<Bm3VertexBufferRecord*>(pBinding->pVertexRequest->pRecord)->pBuffer;
    }
    u32 i = 0;
    while (i < uCount) {
        const Bm3DrawRecord& r = at(i);
        ++i;
        if (r.uKind == BM3_DRAW_MODEL || r.uKind == BM3_DRAW_GPU) {
            if (r.pObject != nullptr) {
                w.Command(r.uKind == BM3_DRAW_MODEL ? BM3_CMD_MODEL : BM3_CMD_GPU, r.pObject);
            }
            continue;
        }
        if (r.uKind > BM3_DRAW_GPU || r.pObject == nullptr) {
            continue;
        }
        const auto* pDesc = static_cast<const Bm3DrawDesc*>(r.pObject);
        u64 uTotal = r.uVertexCount;
        // A BM3_DRAW_SINGLE record takes in no followers.
        if (r.uKind != BM3_DRAW_SINGLE) {
            while (i < uCount) {
                const Bm3DrawRecord& next = at(i);
                // With offset 0, 6 vertices and stride 24, the next record must start at byte 144;
                // if it adds 6 more, the one after must start at 288. The 64-bit sum cannot wrap
                // round to a small offset that would match by accident.
                const u64 uEnd = u64{r.uVertexOffset} + uTotal * pDesc->vertexStride;
                // Each candidate is compared with the run's first descriptor, not the previous
                // one, so small float differences cannot add up along a run. The null test must
                // come before the dereference.
                if (next.pObject == nullptr || next.uKind > BM3_DRAW_SINGLE || next.uVertexOffset != uEnd ||
                    !Bm3DrawDescMatches(*pDesc, *static_cast<const Bm3DrawDesc*>(next.pObject))) {
                    break;
                }
                uTotal += next.uVertexCount;
                ++i;
            }
        }
        w.Entry(r, static_cast<u32>(uTotal > 0xFFFFFFFFu ? 0xFFFFFFFFu : uTotal));
    }
}

}  // namespace

void Bm3SortDrawRecords(u32* puOrder, u32 uCount, const Bm3DrawRecord* pRecords)
{
    // Ascending depth, with near-equal depths kept in index order: depths 2.0, 1.0, 1.0005 give
    // the order 1, 2, 0.
    CombSortOrder(puOrder, uCount, [pRecords](u32 ie, u32 il) {
        const f32 e = pRecords[ie].fDepth;
        const f32 l = pRecords[il].fDepth;
        if (Near(l, e)) {
            return il < ie;
        }
        return e > l;
    });
}

void Bm3SortDeferredByKey(u32* puOrder, u32 uCount, const Bm3DeferredRecord* pRecords)
{
    // Ascending and exact, with no tolerance or index tie-break, so the order among equal keys is
    // not guaranteed.
    CombSortOrder(puOrder, uCount, [pRecords](u32 ie, u32 il) { return pRecords[ie].fKey > pRecords[il].fKey; });
}

void Bm3SortDeferredByKeys(u32* puOrder, u32 uCount, const Bm3DeferredRecord* pRecords)
{
    CombSortOrder(puOrder, uCount, [pRecords](u32 ie, u32 il) {
        const Bm3DeferredRecord& e = pRecords[ie];
        const Bm3DeferredRecord& l = pRecords[il];
        // The second key decides only when the first keys are near, and the index only when both
        // are.
        if (Near(e.fKey, l.fKey)) {
            if (Near(e.fSecondKey, l.fSecondKey)) {
                return il < ie;
            }
            return e.fSecondKey > l.fSecondKey;
        }
        return e.fKey > l.fKey;
    });
}

void Bm3BatchDrawRecords(Bm3EffectBinding* pBinding, u32 uCopy, const Bm3DrawRecord* pFirst,
                         const Bm3DrawRecord* pEnd)
{
    // pEnd is exclusive; a null, empty or reversed range adds nothing.
    if (pFirst == nullptr || pEnd <= pFirst) {
        return;
    }
    Batch(pBinding, uCopy, static_cast<u32>(pEnd - pFirst), [pFirst](u32 i) -> const Bm3DrawRecord& { return pFirst[i]; });
}

void Bm3BatchOrderedDrawRecords(Bm3EffectBinding* pBinding, u32 uCopy, const Bm3DrawRecord* pRecords,
                                const u32* puOrder, u32 uCount)
{
    // Neighbours here are neighbours in puOrder, so the chosen order decides which records can
    // join.
    Batch(pBinding, uCopy, uCount,
          [pRecords, puOrder](u32 i) -> const Bm3DrawRecord& { return pRecords[puOrder[i]]; });
}

bool Bm3DrawDescMatches(const Bm3DrawDesc& a, const Bm3DrawDesc& b)
{
    // A descriptor without a draw resource matches nothing, not even itself, so its record always
    // gets its own entry.
    if (a.sixVertexForm != b.sixVertexForm || a.vertexStride != b.vertexStride || a.drawResource == nullptr ||
        b.drawResource == nullptr) {
        return false;
    }
    if (!TexturesMatch(a.texture0, b.texture0) || !TexturesMatch(a.texture1, b.texture1)) {
        return false;
    }
    if (a.blendMode != b.blendMode || a.drawWord1 != b.drawWord1 || a.drawWord2 != b.drawWord2) {
        return false;
    }
    if (!Near(a.drawFloat0, b.drawFloat0)) {
        return false;
    }
    if (a.drawByte0 != b.drawByte0 || a.drawByte1 != b.drawByte1 || a.drawByte2 != b.drawByte2) {
        return false;
    }
    // Both lists must name the fields in the same order, and the loop bound must equal their
    // length.
    const f32 afA[] = {a.drawFloat1, a.drawFloat3, a.drawVector0[0], a.drawVector0[1], a.drawVector0[2],
                       a.drawFloat2, a.drawVector1[0], a.drawVector1[1], a.drawVector1[2]};
    const f32 afB[] = {b.drawFloat1, b.drawFloat3, b.drawVector0[0], b.drawVector0[1], b.drawVector0[2],
                       b.drawFloat2, b.drawVector1[0], b.drawVector1[1], b.drawVector1[2]};
    for (u32 i = 0; i < 9; ++i) {
        if (!Near(afA[i], afB[i])) {
            return false;
        }
    }
    return true;
}
