/*
 * Stores what the host registers on an instance: texture and map pointers, depth and pivot values,
 * line colour and the chosen part variants. Pointers are kept as given; nothing here copies or
 * frees what they point to. A texture call for one layer or part writes both the texture slot and
 * an entry in the mode table, where fixed parts come first and layers follow. Selecting a variant
 * computes a part id, finds its record, writes the mesh into the field for that part type and then
 * refreshes the copies of the current meshes.
 */
#include "portrait/face_register.h"

#include "portrait/face_memory.h"
#include "portrait/face_shared.h"

namespace {

void BadArgument()
{
    FaceSetLastError(FACE_ERROR_ARGUMENT);
}

void SetPartMode(FaceInstance* p, s32 nEntry, s32 nMode)
{
    // A missing mode table or an entry outside it is passed over without an error; the texture is
    // then stored without its mode. Layer n uses entry 30 + n, so with 10 layer ids the last valid
    // entry is 40.
    if (p->pPartTextureMode != nullptr && nEntry >= 0 && nEntry < p->nLayerIdCount + FACE_FIXED_PARTS + 1) {
        p->pPartTextureMode[nEntry] = nMode;
    }
}

void SetLayerTexture(FaceInstance* p, s32 nLayerId, FaceTexture* pTexture, s32 nMode)
{
    if (nLayerId < 0 || nLayerId > p->nLayerIdCount) {
        BadArgument();
        return;
    }
    p->apLayerTexture[nLayerId] = pTexture;
    SetPartMode(p, FACE_FIXED_PARTS + nLayerId, nMode);
}

void SetPartTexture(FaceInstance* p, s32 nPart, FaceTexture* pTexture, s32 nMode)
{
    if (nPart < 0 || nPart >= FACE_PART_SLOTS) {
        BadArgument();
        return;
    }
    p->apPartTexture[nPart] = pTexture;
    SetPartMode(p, nPart, nMode);
}

// The field that holds the current mesh of a part type.
FaceHostMesh** CurrentMesh(FaceInstance* p, s32 nType)
{
    // Gives the address of the field, so that FaceResolvePartVariant can replace the mesh in
    // place. The default branch serves type 9 but would catch other numbers too, so callers keep
    // the type within 0..9.
    switch (nType) {
    case 0:
        return &p->pMeshTeethLower;
    case 1:
        return &p->pMeshTeethUpper;
    case 2:
        return &p->apEyeQuadR[2];
    case 3:
        return &p->apEyeQuadL[2];
    case 4:
        return &p->apEyeQuadR[0];
    case 5:
        return &p->apEyeQuadL[0];
    case 6:
        return &p->apEyeQuadR[4];
    case 7:
        return &p->apEyeQuadL[4];
    case 8:
        return &p->pMeshBrowR;
    default:
        return &p->pMeshBrowL;
    }
}

}  // namespace

void FaceSetBaseMaps(FaceInstance* p, s32 nCount, const s32* pIds, s32 nWidth, s32 nHeight,
                     const void* const* ppMaps)
{
    if (nCount < 0 || nCount > FACE_BASE_MAPS || nWidth <= 0 || nHeight <= 0 ||
        (nCount > 0 && (pIds == nullptr || ppMaps == nullptr))) {
        BadArgument();
        return;
    }
    for (s32 i = 0; i < nCount; ++i) {
        if (pIds[i] < 0 || pIds[i] >= FACE_BASE_MAPS) {
            BadArgument();
            return;
        }
        p->apBaseMap[pIds[i]] = ppMaps[i];
    }
    // Base maps 0 and 2 also become Z maps 0 and 2, and base map 1 becomes torso map 0. This
    // happens even with a count of 0, so it replaces maps put in those slots earlier by
    // FaceSetZMap or FaceSetTorsoMap.
    p->apZMap[0] = p->apBaseMap[0];
    p->apZMap[2] = p->apBaseMap[2];
    p->apTorsoMap[0] = p->apBaseMap[1];
    p->nBaseMapWidth = nWidth;
    p->nBaseMapHeight = nHeight;
}

void FaceSetZMap(FaceInstance* p, s32 nId, const void* pMap)
{
    if (nId < 0 || nId >= FACE_Z_MAPS) {
        BadArgument();
        return;
    }
    p->apZMap[nId] = pMap;
}

void FaceSetTorsoMap(FaceInstance* p, s32 nId, const void* pMap)
{
    if (nId < 0 || nId >= FACE_TORSO_MAPS) {
        BadArgument();
        return;
    }
    p->apTorsoMap[nId] = pMap;
}

void FaceSetLayerTexture(FaceInstance* p, s32 nLayerId, FaceTexture* pTexture)
{
    SetLayerTexture(p, nLayerId, pTexture, FACE_TEXTURE_OWN);
}

void FaceSetLayerTextureAlt(FaceInstance* p, s32 nLayerId, FaceTexture* pTexture)
{
    SetLayerTexture(p, nLayerId, pTexture, FACE_TEXTURE_OWN_ALT);
}

void FaceSetPartTexture(FaceInstance* p, s32 nPart, FaceTexture* pTexture)
{
    SetPartTexture(p, nPart, pTexture, FACE_TEXTURE_OWN);
}

void FaceSetPartTextureAlt(FaceInstance* p, s32 nPart, FaceTexture* pTexture)
{
    SetPartTexture(p, nPart, pTexture, FACE_TEXTURE_OWN_ALT);
}

void FaceSetBaseTexture(FaceInstance* p, FaceTexture* pTexture)
{
    // Only modes change; own textures stay in their slots. A later FaceSetLayerTexture switches
    // just its one layer back to its own texture.
    for (s32 i = 0; i < FACE_PART_SLOTS; ++i) {
        SetPartMode(p, i, FACE_TEXTURE_BASE);
    }
    for (s32 i = 0; i < p->nLayerIdCount; ++i) {
        SetPartMode(p, FACE_FIXED_PARTS + i, FACE_TEXTURE_BASE);
    }
    p->apLayerTexture[FACE_BASE_LAYER_ID] = pTexture;
}

void FaceSetDepth(FaceInstance* p, f32 fDepthScale, f32 fPivotDepth)
{
    p->fDepthScale = fDepthScale;
    // Below version 39 the eye depth follows the scale: 0.4 gives 0.2 and overwrites an earlier
    // FaceSetEyeZ. From 39 on, fEyeZ is left alone.
    if (p->nVersion < 39) {
        p->fEyeZ = fDepthScale * 0.5f;
    }
    p->afHeadPivot[2] = fPivotDepth;
}

void FaceSetTeethDrop(FaceInstance* p, f32 fValue)
{
    p->fTeethDrop = fValue;
}

void FaceSetEyeZ(FaceInstance* p, f32 fValue)
{
    p->fEyeZ = fValue;
}

void FaceSetHeadPivot(FaceInstance* p, f32 x, f32 y, f32 z)
{
    if (p == nullptr) {
        return;
    }
    // 0.5 becomes 0 and 0.25 becomes −1; FaceGetHeadPivot reverses this with (v + 2) / 4. The
    // depth is stored unscaled.
    p->afHeadPivot[0] = x * 4.0f - 2.0f;
    p->afHeadPivot[1] = y * 4.0f - 2.0f;
    p->afHeadPivot[2] = z;
}

void FaceDefaultHeadPivot(FaceInstance* p)
{
    if (p == nullptr) {
        return;
    }
    const f32 afPoint[2] = {0.5f, 0.25f};
    f32 afScale[2], afMapped[2];
    FaceMapPoint(&p->asFaceFrame, afScale, afMapped, afPoint, &p->asRefFrame);
    p->afHeadPivot[0] = afMapped[0] * 4.0f - 2.0f;
    p->afHeadPivot[1] = afMapped[1] * 4.0f - 2.0f;
}

void FaceGetHeadPivot(const FaceInstance* p, f32* pX, f32* pY, f32* pZ)
{
    *pX = (p->afHeadPivot[0] + 2.0f) * 0.25f;
    *pY = (p->afHeadPivot[1] + 2.0f) * 0.25f;
    *pZ = p->afHeadPivot[2];
}

void FaceSetLineColor(FaceInstance* p, f32 r, f32 g, f32 b)
{
    for (FaceLineCurve& c : p->aLineCurve) {
        c.afParam[3] = r;   // parameters 4..6
        c.afParam[4] = g;
        c.afParam[5] = b;
    }
}

void FaceResolvePartVariant(FaceInstance* p, s32 nType, FaceHostMesh** ppCurrent, s32 nVariant)
{
    FaceHostMesh* pDefault = p->apPartTypeDefault[nType];
    if (pDefault == nullptr) {
        return;
    }
    if (nVariant == 0) {
        p->anPartTypeVariant[nType] = 0;
        *ppCurrent = pDefault;
        return;
    }
    // Each type owns a run of 20 ids starting at 161, and variants count from 1: type 2, variant 3
    // gives 161 + 40 + 2 = 203. If no record has the id, the mesh and the stored variant number
    // both stay as they were.
    const s32 nId = FACE_VARIANT_PART_ID + FACE_VARIANTS_PER_TYPE * nType + nVariant - 1;
    for (s32 k = 0; k < p->nVariantPartCount; ++k) {
        if (p->pVariantParts[k].nPartId == nId) {
            p->anPartTypeVariant[nType] = nVariant;
            *ppCurrent = p->ppVariantPartMesh != nullptr ? p->ppVariantPartMesh[k] : nullptr;
            return;
        }
    }
}

void FaceSelectPartVariant(FaceInstance* p, s32 nType, s32 nVariant)
{
    if (nType >= 0 && nType < FACE_PART_TYPES) {
        FaceResolvePartVariant(p, nType, CurrentMesh(p, nType), nVariant);
    } else if (nType == FACE_PART_TYPES) {
        // Teeth (0, 1) and brows (8, 9) keep their variants. An eye type without a default mesh or
        // a matching record is skipped while the others still change.
        for (s32 t = 2; t <= 7; ++t) {
            FaceResolvePartVariant(p, t, CurrentMesh(p, t), nVariant);
        }
    }
    // FaceResolvePartVariant writes only the field it is given, so calling it directly leaves
    // these copies behind until the next selection.
    for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
        p->apPartTypeCurrent[t] = *CurrentMesh(p, t);
    }
}

s32 FaceGetPartVariant(const FaceInstance* p, s32 nType)
{
    if (p == nullptr || nType < 0 || nType >= FACE_PART_TYPES) {
        return 0;
    }
    return p->anPartTypeVariant[nType];
}

FaceHostMesh* const* FaceGetPartVariantMeshes(const FaceInstance* p)
{
    return p->nVariantPartCount > 0 ? p->apPartTypeCurrent : nullptr;
}
