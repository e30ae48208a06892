/*
 * Answers, for a draw id, which mesh, texture and recorded draw settings a face instance uses,
 * without changing the instance. Mesh and texture are worked out from the instance's parts, with
 * second-pass ids mapped back to the pieces they repeat. The recorded values come from arrays
 * indexed by the unmapped id, after a shared check that sets the last error on a bad argument. The
 * draw list and its count both depend on the draw mode, so they match only when read in the same
 * mode.
 */
#include "support/portrait/face_draw_query.h"

#include "portrait/face_layers.h"
#include "portrait/face_memory.h"

namespace {

constexpr s32 DRAW_ID_HOOK_EYES = 160;   // ids 161..170: the flat eyes' second pass
constexpr s32 DRAW_ID_LAYER_FIRST = 30;  // face layer; 33..160 extra layers (id + 30)
constexpr s32 DRAW_ID_LAYER_LAST = 160;

bool Is3d(const FaceInstance* p) { return (p->nModelType & 1) != 0; }

// Records exist once the drawing data is built; otherwise a bad argument.
bool Recorded(const FaceInstance* p, s32 nDrawId)
{
    // The getters below return 0 or null when this fails. A recorded value can be 0 too, so the
    // result alone does not show a failure; the last error does.
    if (p == nullptr || p->pbDrawn == nullptr || nDrawId < 0 || nDrawId >= FACE_DRAW_IDS) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return false;
    }
    return true;
}

FaceHostMesh* LayerMesh(const FaceInstance* p, s32 nLayerId)
{
    if (p->ppLayerMesh == nullptr || nLayerId < 0 || nLayerId >= p->nLayerTableSize) {
        return nullptr;
    }
    return p->ppLayerMesh[nLayerId];
}

// Part slot of the eye pieces 1..10 (right 1..5, left 6..10).
s32 EyeSlot(const FaceInstance* p, s32 nDrawId)
{
    const s32 e = nDrawId >= 6 ? 1 : 0;
    // The place of the piece within its eye, 0 to 4: id 8 gives e = 1 and k = 2.
    const s32 k = nDrawId - (e == 0 ? 1 : 6);
    if (Is3d(p)) {
        // The side is not used here: in 3D both eyes take the same slots.
        static constexpr s32 kSlots3d[5] = {16, 17, 18, 17, 19};
        return kSlots3d[k];
    }
    static constexpr s32 kSlotsFlat[5] = {8, 17, 6, 17, 10};
    // Slot 17 serves both eyes; the other slots are one higher for the left eye. Id 3 gives 6, id
    // 8 gives 7, and id 7 gives 17.
    return (k == 1 || k == 3) ? kSlotsFlat[k] : kSlotsFlat[k] + e;
}

}  // namespace

s32 FaceGetDrawListCount(const FaceInstance* p)
{
    if (p == nullptr || p->pbDrawn == nullptr) {
        return 0;
    }
    return p->nDrawMode == 0 ? p->nDrawListCountB : p->nDrawListCountA;
}

const s32* FaceGetDrawList(const FaceInstance* p)
{
    // Null under the same condition that makes the count 0, so a loop bounded by the count does
    // not touch it.
    if (p == nullptr || p->pbDrawn == nullptr) {
        return nullptr;
    }
    return p->nDrawMode == 0 ? p->anDrawListB : p->anDrawListA;
}

FaceHostMesh* FaceGetDrawMesh(const FaceInstance* p, s32 nDrawId)
{
    if (p == nullptr) {
        return nullptr;
    }
    // The lower test is strict because id 160 is still a layer, number 130. Id 163 becomes 3, the
    // third right piece.
    if (nDrawId > DRAW_ID_HOOK_EYES && nDrawId <= DRAW_ID_HOOK_EYES + 10) {
        nDrawId -= DRAW_ID_HOOK_EYES;
    }
    if (nDrawId >= 1 && nDrawId <= 10) {
        return nDrawId <= 5 ? p->apEyeQuadR[nDrawId - 1] : p->apEyeQuadL[nDrawId - 6];
    }
    if (nDrawId >= DRAW_ID_LAYER_FIRST && nDrawId <= DRAW_ID_LAYER_LAST) {
        return LayerMesh(p, nDrawId - DRAW_ID_LAYER_FIRST);
    }
    // Ids 171 to 174 return the same ring meshes as 11 to 14, and 175 the same layer mesh as 30.
    switch (nDrawId) {
    case 0: return p->pMeshLips;
    case 11: case 171: return p->apEyeRingR[0];
    case 12: case 172: return p->apEyeRingR[1];
    case 13: case 173: return p->apEyeRingL[0];
    case 14: case 174: return p->apEyeRingL[1];
    case 15: return p->pMeshBrowR;
    case 16: return p->pMeshBrowL;
    case 17: return p->pMeshTeethUpper;
    case 18: return p->pMeshTeethLower;
    case 19: case 20: return p->apMeshCrease[nDrawId - 19];
    case 21: return p->pMeshMouthShadow;
    case 22: case 23: return p->apMeshLashShadow[nDrawId - 22];
    case 24: case 25: return p->apMeshLidBlur[nDrawId - 24];
    case 175: return LayerMesh(p, 0);
    case 176: return p->pMeshBackdrop;
    default: return nullptr;   // 26..29 are never drawn
    }
}

FaceTexture* FaceGetDrawTexture(const FaceInstance* p, s32 nDrawId)
{
    if (p == nullptr) {
        return nullptr;
    }
    if (nDrawId > DRAW_ID_HOOK_EYES && nDrawId <= DRAW_ID_HOOK_EYES + 10) {
        nDrawId -= DRAW_ID_HOOK_EYES;
    }
    if (nDrawId >= 1 && nDrawId <= 10) {
        return FaceGetPartTexture(p, EyeSlot(p, nDrawId));
    }
    // Starts at 33 because ids 30 and 32 take part textures in the switch below; 33 reads layer 3.
    if (nDrawId > 32 && nDrawId <= DRAW_ID_LAYER_LAST) {
        return FaceGetLayerTexture(p, nDrawId - DRAW_ID_LAYER_FIRST);
    }
    s32 nSlot = -1;
    switch (nDrawId) {
    case 0: case 12: case 14: case 172: case 174: nSlot = 1; break;
    case 11: case 13: case 30: case 171: case 173: case 175: nSlot = 0; break;
    case 15: nSlot = 14; break;
    case 16: nSlot = 15; break;
    case 17: nSlot = 4; break;
    case 18: nSlot = 3; break;
    case 19: case 20: case 21: case 22: case 23: nSlot = 2; break;
    case 24: case 25: nSlot = 20; break;
    case 32: nSlot = 5; break;
    default: break;   // the backdrop has none; 26..29 and 31 are never drawn
    }
    return nSlot < 0 ? nullptr : FaceGetPartTexture(p, nSlot);
}

const f32* FaceGetDrawMatrix(const FaceInstance* p, s32 nDrawId)
{
    return Recorded(p, nDrawId) ? p->apDrawMatrix[nDrawId] : nullptr;
}

f32 FaceGetDrawAlphaRef(const FaceInstance* p, s32 nDrawId)
{
    return Recorded(p, nDrawId) ? p->afDrawAlphaRef[nDrawId] : 0.0f;
}

s32 FaceGetDrawBlend(const FaceInstance* p, s32 nDrawId)
{
    return Recorded(p, nDrawId) ? p->anDrawBlend[nDrawId] : 0;
}

s32 FaceIsDrawn(const FaceInstance* p, s32 nDrawId)
{
    return Recorded(p, nDrawId) ? p->pbDrawn[nDrawId] : 0;
}

s32 FaceGetDrawPassKind(const FaceInstance* p, s32 nDrawId)
{
    return Recorded(p, nDrawId) ? p->anDrawPassKind[nDrawId] : 0;
}

s32 FaceGetDrawStencil(const FaceInstance* p, s32 nDrawId)
{
    return Recorded(p, nDrawId) ? p->anDrawStencil[nDrawId] : 0;
}

s32 FaceGetDrawHook(const FaceInstance* p, s32 nDrawId, s32* pX, s32* pY, s32* pWidth, s32* pHeight)
{
    // On a bad argument the outputs are left untouched, so callers that ignore the result need
    // their own defaults. Each output pointer may be null.
    if (!Recorded(p, nDrawId)) {
        return 0;
    }
    if (pX != nullptr) *pX = p->anDrawHookX[nDrawId];
    if (pY != nullptr) *pY = p->anDrawHookY[nDrawId];
    if (pWidth != nullptr) *pWidth = p->anDrawHookWidth[nDrawId];
    if (pHeight != nullptr) *pHeight = p->anDrawHookHeight[nDrawId];
    return p->anDrawHookMode[nDrawId];
}
