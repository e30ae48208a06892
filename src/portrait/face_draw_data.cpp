/*
 * Builds what drawing an instance needs beyond its loaded data and releases it again. The build
 * goes through frames, host meshes, variant meshes, mask and lash layers, draw lists, per-id
 * records and work vectors, and stops at the first failure with the finished parts left in place.
 * The draw lists name the ids that the drawing records, so the two must be changed together.
 * Several fields may point at the same mesh, which is why the release first gathers the pointers
 * and removes duplicates.
 */
#include "portrait/face_draw_data.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "portrait/face_backend.h"
#include "portrait/face_layer_mesh.h"
#include "portrait/face_memory.h"
#include "portrait/face_mesh_build.h"
#include "portrait/face_setup.h"
#include "portrait/face_shared.h"

namespace {

// The id under which FaceDrawBackdrop records its draw.
constexpr s32 BACKDROP_ID = 176;

s32 OutOfMemory()
{
    FaceSetLastError(FACE_ERROR_MEMORY);
    return 0;
}

bool Is3d(const FaceInstance* p)
{
    return (p->nModelType & 1) != 0;
}

// Ids beyond the list's capacity are dropped silently, and the count never passes
// FACE_DRAW_LIST_SIZE.
void Append(s32* pList, s32* pCount, std::initializer_list<s32> ids)
{
    for (s32 id : ids) {
        if (*pCount < FACE_DRAW_LIST_SIZE) {
            pList[(*pCount)++] = id;
        }
    }
}

template <class T>
s32 AllocRecord(T** pp, size_t uCount)
{
    // Freeing the old array first lets a build run again without leaking. After a failed
    // allocation the pointer is null, so the release can still handle it.
    FaceFree(*pp);
    *pp = static_cast<T*>(FaceCalloc(uCount, sizeof(T)));
    return *pp != nullptr ? 1 : OutOfMemory();
}

s32 BuildDrawRecords(FaceInstance* p)
{
    // One element per draw id, so the records are indexed by the id directly. The chain stops at
    // the first failed allocation.
    const size_t n = FACE_DRAW_IDS;
    return AllocRecord(&p->apDrawMatrix, n) && AllocRecord(&p->afDrawAlphaRef, n) &&
           AllocRecord(&p->anDrawBlend, n) && AllocRecord(&p->anDrawStencil, n) &&
           AllocRecord(&p->anDrawPassKind, n) && AllocRecord(&p->anDrawHookMode, n) &&
           AllocRecord(&p->anDrawHookX, n) && AllocRecord(&p->anDrawHookWidth, n) &&
           AllocRecord(&p->anDrawHookY, n) && AllocRecord(&p->anDrawHookHeight, n) && AllocRecord(&p->pbDrawn, n);
}

s32 BuildVariants(FaceInstance* p)
{
    if (p->nVariantPartCount <= 0 || p->pVariantParts == nullptr) {
        return 1;
    }
    if (!AllocRecord(&p->ppVariantPartMesh, static_cast<size_t>(p->nVariantPartCount))) {
        return 0;
    }
    for (s32 i = 0; i < p->nVariantPartCount; ++i) {
        // The part id's range picks the builder: 161 to 200 a grid mesh, 201 to 320 a quad, 321 to
        // 340 an anchor mesh with flag 0, and 341 upward one with flag 1. An id of 160 or less
        // keeps a null entry.
        const s32 e = p->pVariantParts[i].nPartId;
        s32 bOk = 1;
        if (e > 320) {
            bOk = FaceBuildAnchorPartMesh(p, i, e > 340 ? 1 : 0);
        } else if (e > 200) {
            bOk = FaceBuildVariantQuad(p, i);
        } else if (e > 160) {
            bOk = FaceBuildVariantGridMesh(p, i);
        }
        if (!bOk) {
            return 0;
        }
    }
    // Copies pointers only, so the default meshes must already exist. From here on they are
    // reachable through several fields.
    FaceHostMesh* const apDefault[FACE_PART_TYPES] = {
        p->pMeshTeethLower, p->pMeshTeethUpper, p->apEyeQuadR[2], p->apEyeQuadL[2], p->apEyeQuadR[0],
        p->apEyeQuadL[0],   p->apEyeQuadR[4],   p->apEyeQuadL[4], p->pMeshBrowR,    p->pMeshBrowL};
    for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
        p->apPartTypeDefault[t] = p->apPartTypeCurrent[t] = apDefault[t];
    }
    return 1;
}

void ScanLayerFlags(FaceInstance* p)
{
    // Layer 2 is the default for both roles and stays so for a 3-D model. Where several records
    // carry a flag, the last one wins.
    p->nMaskLayerId = p->nLashLayerId = 2;
    if (Is3d(p) || p->pLayers == nullptr) {
        return;
    }
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        if (p->pLayers[i].bMask) {
            p->nMaskLayerId = p->pLayers[i].nLayerId;
        }
        if (p->pLayers[i].bLashesOver) {
            p->nLashLayerId = p->pLayers[i].nLayerId;
        }
    }
}

s32 AllocWorkVectors(FaceInstance* p)
{
    // The extra element keeps the request above zero bytes when there are no channels; 5 channels
    // allocate 6 elements.
    const size_t n = static_cast<size_t>(p->nChannelCount > 0 ? p->nChannelCount : 0) + 1;
    return AllocRecord(&p->pfChannelScratch, n) && AllocRecord(&p->pfChannelTarget, n) &&
           AllocRecord(&p->pActiveChannels, n) && AllocRecord(&p->pActiveChannelsMasked, n);
}

void SetHeadPivot(FaceInstance* p)
{
    const f32 afRef[2] = {0.5f, 0.25f};
    f32 afScale[2], afOut[2];
    FaceMapPoint(&p->asFaceFrame, afScale, afOut, afRef, &p->asRefFrame);
    // Maps the 0..1 face square onto view space from -2 to 2: 0.5 becomes 0 and 0.25 becomes -1.
    p->afHeadPivot[0] = 4.0f * afOut[0] - 2.0f;
    p->afHeadPivot[1] = 4.0f * afOut[1] - 2.0f;
    if (p->pChannelState != nullptr && p->nChannelCount > 0) {
        // The channels are zeroed here so that the rest points set up afterwards start from a
        // neutral face.
        std::memset(p->pChannelState, 0, static_cast<size_t>(p->nChannelCount) * sizeof(f32));
    }
}

}  // namespace

void FaceBuildDrawLists(FaceInstance* p)
{
    s32* a = p->anDrawListA;
    s32* b = p->anDrawListB;
    s32& na = p->nDrawListCountA;
    s32& nb = p->nDrawListCountB;
    na = nb = 0;
    if (Is3d(p)) {
        for (s32* pList : {a, b}) {
            s32& n = pList == a ? na : nb;
            // Both lists get the same ids for a 3-D model. The layer records are not consulted.
            Append(pList, &n, {17, 18, 1, 2, 3, 4, 5, 19, 6, 7, 8, 9, 10, 20, 21, 30, 11, 12, 24, 13, 14, 25, 0});
        }
        return;
    }
    if (p->nLayerCount <= 0 || p->pLayers == nullptr) {
        Append(a, &na, {17, 18, 1, 3, 5, 6, 8, 10, 21, 30, 11, 13, 0, 32, 12, 14, 22, 23});
        return;
    }
    // Walks the records in the order FaceDraw does, so the lists follow the real drawing sequence.
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        const s32 k = p->pLayers[i].nLayerId;
        const bool bMask = k == p->nMaskLayerId;
        const bool bLash = k == p->nLashLayerId;
        switch (k) {
        case 0:
            Append(a, &na, {17, 18, 1, 3, 5, 6, 8, 10, 21, 30, 11, 13, 0});
            // The hook list adds the second flat-eye pass (161 to 170) and the extra lid rings 171
            // and 173.
            Append(b, &nb, {17, 18, 1, 3, 5, 6, 8, 10, 161, 163, 165, 166, 168, 170, 21, 30, 175, 11, 13, 171, 173, 0});
            break;
        case 1:
            Append(a, &na, {15, 16});
            Append(b, &nb, {15, 16});
            break;
        case 2:
            Append(a, &na, {32});
            Append(b, &nb, {32});
            if (bMask) {
                Append(b, &nb, {BACKDROP_ID});
            }
            if (bLash) {
                Append(a, &na, {12, 14});
                Append(b, &nb, {12, 14});
            }
            Append(a, &na, {22, 23});
            Append(b, &nb, {22, 23});
            break;
        default:
            // Layer 3 becomes id 33, layer 4 id 34, and so on.
            Append(a, &na, {k + 30});
            Append(b, &nb, {k + 30});
            if (bMask) {
                Append(b, &nb, {BACKDROP_ID});
            }
            if (bLash) {
                // The lash rings of a layer other than the hair have their own ids, the ones
                // ExtraLayer passes; the hair uses 12 and 14.
                Append(b, &nb, {172, 174});
            }
            break;
        }
    }
}

s32 FaceBuildDrawData(FaceInstance* p, s32 nModelType)
{
    p->fFaceAlphaRef = 0.0f;
    p->asRefFrame = FaceFrame{{{0.6f, 0.53f}, {0.4f, 0.53f}, {0.58f, 0.31f}, {0.42f, 0.31f}}};
    // Set before the first Is3d call, which reads it to choose the frame and later the 3-D meshes.
    p->nModelType = nModelType;
    p->nDrawMode = 1;
    p->bLayerMoves = 1;
    if (Is3d(p)) {
        FaceCurveCentres(p->aCurve, &p->asFaceFrame);
    } else {
        FaceFlatFrame(p, &p->asFaceFrame);
    }
    if (!FaceBuildLayerMeshes(p) || !FaceBuildMouthMesh(p) || !FaceBuildEyeRingMeshes(p, 0) ||
        !FaceBuildEyeRingMeshes(p, 1) || !FaceBuildBrowMesh(p, 0) || !FaceBuildBrowMesh(p, 1) ||
        !FaceBuildTeethMeshes(p) || !FaceBuildMouthShadowMesh(p) || !FaceBuildEyeQuads(p)) {
        return 0;
    }
    // Must follow the mesh builders, because it stores their results as the defaults of the part
    // types.
    if (!BuildVariants(p)) {
        return 0;
    }
    // Must precede the draw lists, which compare each layer with the mask and lash ids found here.
    ScanLayerFlags(p);
    FaceBuildDrawLists(p);
    if (!BuildDrawRecords(p)) {
        return 0;
    }
    if (!FaceBuildLashShadowMesh(p, 0) || !FaceBuildLashShadowMesh(p, 1)) {
        return 0;
    }
    if (Is3d(p) && (!FaceBuildCreaseMeshes(p) || !FaceBuildLidBlurMesh(p, 0) || !FaceBuildLidBlurMesh(p, 1))) {
        return 0;
    }
    FaceBuildAllChannelOffsets(p);
    SetHeadPivot(p);
    if (p->nLayerCount > 0) {
        FaceResetPoints(p);
    } else {
        FaceMorphDefault(p->pChannelState, p);
    }
    return AllocWorkVectors(p);
}

// Empties the mesh fields into one list, frees each distinct mesh once, then frees the record
// arrays and nulls their pointers. The arrays holding the layer and variant mesh pointers are left
// for the instance data's release.
void FaceFreeDrawData(FaceInstance* p)
{
    std::vector<FaceHostMesh*> meshes;
    const auto Take = [&meshes](FaceHostMesh*& m) {
        if (m != nullptr) {
            meshes.push_back(m);
        }
        m = nullptr;
    };
    for (s32 i = 0; p->ppLayerMesh != nullptr && i < p->nLayerTableSize; ++i) {
        Take(p->ppLayerMesh[i]);
    }
    for (s32 i = 0; p->ppVariantPartMesh != nullptr && i < p->nVariantPartCount; ++i) {
        Take(p->ppVariantPartMesh[i]);
    }
    for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
        Take(p->apPartTypeDefault[t]);
        Take(p->apPartTypeCurrent[t]);
    }
    for (s32 q = 0; q < 5; ++q) {
        Take(p->apEyeQuadR[q]);
        Take(p->apEyeQuadL[q]);
    }
    for (s32 e = 0; e < 2; ++e) {
        Take(p->apEyeRingR[e]);
        Take(p->apEyeRingL[e]);
        Take(p->apMeshCrease[e]);
        Take(p->apMeshLashShadow[e]);
        Take(p->apMeshLidBlur[e]);
    }
    for (FaceHostMesh** pp : {&p->pFaceMeshRef, &p->pHairMeshRef, &p->pMeshLips, &p->pMeshBrowR, &p->pMeshBrowL,
                              &p->pMeshTeethUpper, &p->pMeshTeethLower, &p->pMeshMouthShadow, &p->pMeshBackdrop}) {
        Take(*pp);
    }
    // Sorting brings equal pointers together, as unique needs. A right eye quad that is also a
    // part type's default and current mesh appears three times here and is freed once.
    std::sort(meshes.begin(), meshes.end());
    meshes.erase(std::unique(meshes.begin(), meshes.end()), meshes.end());
    for (FaceHostMesh* m : meshes) {
        FaceHostFreeMesh(FaceGetHostContext(), m);
    }
    const auto Free = [](auto*& pp) {
        FaceFree(pp);
        pp = nullptr;
    };
    Free(p->apDrawMatrix);
    Free(p->afDrawAlphaRef);
    Free(p->anDrawBlend);
    Free(p->anDrawStencil);
    Free(p->anDrawPassKind);
    Free(p->anDrawHookMode);
    Free(p->anDrawHookX);
    Free(p->anDrawHookWidth);
    Free(p->anDrawHookY);
    Free(p->anDrawHookHeight);
    Free(p->pbDrawn);
    Free(p->pfChannelScratch);
    Free(p->pfChannelTarget);
    Free(p->pActiveChannels);
    Free(p->pActiveChannelsMasked);
}

s32 FaceSetEyeRingInset(FaceInstance* p, f32 fInset, f32 fOutset, s32 nEye)
{
    if (p == nullptr || nEye < 0 || nEye > 1) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return 0;
    }
    p->aLineCurve[nEye].afParam[0] = fInset;
    p->aLineCurve[nEye].afParam[1] = fOutset;
    // The UVs depend on the two parameters just stored, so they are rebuilt at once for this eye.
    return FaceBuildEyeRingUVs(p, nEye);
}
