/*
 * Gives the host access to single fields of a FaceInstance: layer visibility, opacity and fades,
 * image size, skip bits and drawing settings. Calls that take a layer id go through FindLayer and
 * return 0 when no record matches. Calls that take a record index go through LayerAt, which places
 * the base layer after the last record. The setters only store values and rebuild no mesh or
 * table.
 */
#include "portrait/face_interface.h"

#include "portrait/face_memory.h"

namespace {

// The first record with the id wins, so later records sharing it can't be reached by id. The scan
// stops before index nLayerCount, so the extra record there isn't searched.
FaceLayerRecord* FindLayer(const FaceInstance* p, s32 nLayerId)
{
    for (s32 i = 0; p->pLayers != nullptr && i < p->nLayerCount; ++i) {
        if (p->pLayers[i].nLayerId == nLayerId) {
            return &p->pLayers[i];
        }
    }
    return nullptr;
}

f32 FaceInterfaceClamp01(f32 f)
{
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// Record i's value, the base layer's for i = nLayerCount, else nNone.
template <class F>
s32 LayerAt(const FaceInstance* p, s32 i, s32 nBase, s32 nNone, F get)
{
    // With 3 records, indices 0 to 2 read a record, 3 gives the base value, and −1 or 4 gives
    // nNone.
    if (i >= 0 && i < p->nLayerCount && p->pLayers != nullptr) {
        return get(p->pLayers[i]);
    }
    return i == p->nLayerCount ? nBase : nNone;
}

}  // namespace

s32 FaceGetInfo(const FaceInstance* p, s32 nId)
{
    if (nId == 0) {
        return p->nModelType;
    }
    if (nId == 1) {
        return p->nChannelCount;
    }
    FaceSetLastError(FACE_ERROR_ARGUMENT);
    return -1;
}

s32 FaceGetLayerState(const FaceInstance* p, s32 nLayerId, s32 nQuery, s32* pOut)
{
    if (nQuery == 2) {
        *pOut = p->nLayerCount;
        return 1;
    }
    const FaceLayerRecord* r = FindLayer(p, nLayerId);
    if (r == nullptr) {
        return 0;
    }
    *pOut = nQuery == 0 ? r->bVisible : 0;
    return 1;
}

s32 FaceSetLayerVisible(FaceInstance* p, s32 nLayerId, s32 nSelector, s32 nValue)
{
    FaceLayerRecord* r = FindLayer(p, nLayerId);
    if (r == nullptr) {
        return 0;
    }
    if (nSelector == 0) {
        r->bVisible = static_cast<u8>(nValue);
    }
    return 1;
}

s32 FaceSetLayerOpacity(FaceInstance* p, s32 nLayerId, s32 nSelector, f32 fValue)
{
    FaceLayerRecord* r = FindLayer(p, nLayerId);
    if (r == nullptr) {
        return 0;
    }
    if (nSelector == 1) {
        r->fOpacity = fValue;
    }
    return 1;
}

s32 FaceGetLayerOpacity(const FaceInstance* p, s32 nLayerId, s32 nSelector, f32* pOut)
{
    const FaceLayerRecord* r = FindLayer(p, nLayerId);
    if (r == nullptr) {
        return 0;
    }
    // Other selectors still return 1 but leave *pOut untouched, so the caller's own value stays in
    // it.
    if (nSelector == 1) {
        *pOut = r->fOpacity;
    }
    return 1;
}

s32 FaceSetLayerFade(FaceInstance* p, s32 nLayerId, s32 nWhich, f32 fDuration, f32 fDelay)
{
    if (FindLayer(p, nLayerId) == nullptr) {
        return 0;
    }
    if (nWhich == 0 || nWhich == 1) {
        // Indexed by layer id, not by record, so records sharing an id share one fade pair.
        FaceLayerFade& f = (nWhich == 0 ? p->asLayerFadeIn : p->asLayerFadeOut)[nLayerId];
        f.fDuration = FaceInterfaceClamp01(fDuration);
        f.fDelay = FaceInterfaceClamp01(fDelay);
    }
    return 1;
}

s32 FaceGetImageSize(const FaceInstance* p, s32* pWidth, s32* pHeight)
{
    if (p == nullptr) {
        *pWidth = *pHeight = 512;
        return 0;
    }
    if (p->nImageWidth == 0 || p->nImageHeight == 0) {
        *pWidth = *pHeight = 0;
        return 0;
    }
    *pWidth = p->nImageWidth;
    *pHeight = p->nImageHeight;
    return 1;
}

s32 FaceGetLayerSlotCount(const FaceInstance* p)
{
    // Without records the count is 0, so a loop over it doesn't visit the base layer.
    return p->nLayerCount > 0 ? p->nLayerCount + 1 : 0;
}

s32 FaceGetLayerIdAt(const FaceInstance* p, s32 i)
{
    return LayerAt(p, i, FACE_BASE_LAYER_ID, -1, [](const FaceLayerRecord& r) { return r.nLayerId; });
}

s32 FaceGetLayerMeshAt(const FaceInstance* p, s32 i)
{
    return LayerAt(p, i, 0, 0, [p](const FaceLayerRecord& r) {
        // The unsigned compare also catches negative indices (−1 becomes 4294967295). Either way
        // the result is mesh 0, the same fallback the mesh build uses.
        return static_cast<u32>(r.nMeshIndex) < static_cast<u32>(p->nMeshCount) ? r.nMeshIndex : 0;
    });
}

s32 FaceGetLayerDrawKindAt(const FaceInstance* p, s32 i)
{
    return LayerAt(p, i, 1, -1, [](const FaceLayerRecord& r) { return r.nDrawKind; });
}

s32 FaceGetLayerZMapAt(const FaceInstance* p, s32 i)
{
    return LayerAt(p, i, 0, -1, [](const FaceLayerRecord& r) { return r.nZMapId; });
}

s32 FaceGetLayerTorsoMapAt(const FaceInstance* p, s32 i)
{
    return LayerAt(p, i, 0, -1, [](const FaceLayerRecord& r) { return r.nTorsoMapId; });
}

void FaceSetSkipBit(FaceInstance* p, s32 n, s32 bSet)
{
    // The unsigned modulo keeps the shift in 0..31 for negative n too: 33 gives bit 1, −1 gives
    // bit 31.
    const u32 uBit = 1u << (static_cast<u32>(n) % 32);
    p->nSkipMask = bSet ? (p->nSkipMask | uBit) : (p->nSkipMask & ~uBit);
}

s32 FaceTestSkipBit(const FaceInstance* p, s32 n)
{
    return (p->nSkipMask >> (static_cast<u32>(n) % 32)) & 1u;
}

void FaceSetFaceAlphaRef(FaceInstance* p, f32 fValue)
{
    p->fFaceAlphaRef = fValue;
}

void FaceSetDrawMode(FaceInstance* p, s32 nMode)
{
    p->nDrawMode = nMode;
}
