/*
 * Draws one portrait by resetting the per-draw state, morphing the layer points from the channel
 * values, setting the head pose and then issuing the pieces through DrawPass. Without layer
 * records the pieces run in a fixed order: face block, brows, hair, lash shadows. With records,
 * the record order decides, and DrawPass carries the face and lash opacities from one record to
 * later ones. Blend, stencil and hook changes are mirrored in the instance as they are made, so
 * they must go through the DrawPass helpers to keep the mirror true.
 */
#include "portrait/face_draw.h"

#include <cstring>

#include "portrait/face_attach.h"
#include "portrait/face_backend.h"
#include "portrait/face_features.h"
#include "portrait/face_layer_mesh.h"
#include "portrait/face_layers.h"
#include "portrait/face_memory.h"
#include "portrait/face_runtime.h"
#include "portrait/face_shared.h"
#include "portrait/face_world.h"

namespace {

// Steps of the draw that a skip bit leaves out.
enum : u32 {
    // The bits combine freely in the instance's skip mask: 0x3 leaves out both teeth and eyes.
    SKIP_TEETH = 0x1,
    SKIP_EYES = 0x2,
    SKIP_MOUTH_SHADOW = 0x4,
    SKIP_FACE = 0x8,
    SKIP_LIDS = 0x10,
    SKIP_LIPS = 0x20,
    SKIP_HAIR = 0x40,
    SKIP_LASH_SHADOW = 0x80,
    SKIP_BROWS = 0x100,
    SKIP_GLASSES = 0x200,
};

constexpr s32 RIGHT = 0;
constexpr s32 LEFT = 1;

// One draw's running values.
struct DrawPass {
    FaceInstance* p;
    FaceHostContext* pContext;
    const FaceLayerRecord* pRecord;   // the record being visited, null without records
    // Opacity of the pieces around the face mesh. It is the face record's opacity to the fourth
    // power, or 0 when that record is hidden, while fFaceOpacity keeps the plain value for the
    // mesh itself.
    f32 fFaceAlpha;
    f32 fFaceOpacity;
    f32 fLashAlpha;
    f32 fLashMax;                     // running maximum of the lashes-over layers' opacities

    bool Skip(u32 uBit) const { return (p->nSkipMask & uBit) != 0; }
    bool StencilMode() const { return p->nDrawMode == 1; }
    bool HookMode() const { return p->nDrawMode == 0; }
    // Tests bit 0 alone, so other bits of the model type do not affect the choice.
    bool Is3d() const { return (p->nModelType & 1) != 0; }
    FaceTexture* Slot(s32 n) const { return FaceGetPartTexture(p, n); }

    void Blend(s32 nMode, f32 fAlphaRef)
    {
        FaceHostSetBlend(pContext, nMode, fAlphaRef);
        p->nCurBlend = nMode;
        p->fCurAlphaRef = fAlphaRef;
    }
    // The stencil is only set in stencil mode.
    void Stencil(s32 nMode)
    {
        if (StencilMode()) {
            FaceHostSetStencil(pContext, nMode);
            p->nCurStencil = nMode;
        }
    }
    // The host's pass hooks are empty in this program: a hook call only
    // moves the mirror.
    void Hook(s32 nMode) { p->nCurHookMode = nMode; }

    void Teeth();
    void Eyes();
    void FaceBlock();
    void Brows(f32 fAlpha);
    void Hair();
    void LashShadows();
    void ExtraLayer(s32 i);
    void Epilogue();
};

void DrawPass::Teeth()
{
    // The teeth sit at the mouth of the reference frame, scaled by the
    // portrait frame's local scale there.
    const FaceFrame& ref = p->asRefFrame;
    // With the reference points (0.6, 0.53) and (0.4, 0.53) that the draw data build sets, this
    // midpoint is (0.5, 0.53).
    const f32 afCentre[2] = {(ref.afPoint[0][0] + ref.afPoint[1][0]) * 0.5f,
                             (ref.afPoint[0][1] + ref.afPoint[1][1]) * 0.5f};
    f32 afScale[2] = {1.0f, 1.0f}, afMapped[2];
    FaceMapPoint(&p->asFaceFrame, afScale, afMapped, afCentre, &p->asRefFrame);
    const f32 sx = afScale[0] * p->afShape[14], sy = afScale[1] * p->afShape[15];
    // The lower row moves with the mouth: an opening of 0.2 at sy = 0.5 gives an offset of 0.095.
    // The upper row stays put and gets a quarter of the lower row's depth offset.
    FaceDrawTeeth(p, sx, sy, 3, Slot(3), p->fMouthOpen * sy - 0.005f, p->fTeethDrop * -0.08f, 0, fFaceAlpha);
    FaceDrawTeeth(p, sx, sy, 4, Slot(4), 0.0f, p->fTeethDrop * -0.02f, 1, fFaceAlpha);
}

void DrawPass::Eyes()
{
    // The depth is written afresh on every draw, so a z stored in the eye positions beforehand is
    // lost; x and y are kept.
    p->afEyePosR[2] = p->fEyeZ;
    p->afEyePosL[2] = p->fEyeZ;
    if (!Is3d()) {
        Stencil(1);
        FaceDrawFlatEye(p, RIGHT, p->afEyePosR, fFaceAlpha, 0);
        FaceDrawFlatEye(p, LEFT, p->afEyePosL, fFaceAlpha, 0);
        // Hook mode draws the flat eyes a second time. The base of 160 shifts their draw ids to
        // 161, 163, 165 and 166, 168, 170, so the first pass's records survive.
        if (HookMode()) {
            Hook(0);
            FaceDrawFlatEye(p, RIGHT, p->afEyePosR, fFaceAlpha, 160);
            FaceDrawFlatEye(p, LEFT, p->afEyePosL, fFaceAlpha, 160);
            Hook(-1);
        }
        return;
    }
    FaceDrawEyeball(p, RIGHT, p->afEyePosR, p->afHeadAngle, fFaceAlpha);
    FaceDrawCreaseShadow(p, RIGHT, Slot(2), p->afLidR[0], p->fLidFloorR, fFaceAlpha);
    FaceDrawEyeball(p, LEFT, p->afEyePosL, p->afHeadAngle, fFaceAlpha);
    FaceDrawCreaseShadow(p, LEFT, Slot(2), p->afLidL[0], p->fLidFloorL, fFaceAlpha);
}

// The order matters because the pieces are blended: teeth, eyes and mouth shadow come first, the
// face mesh goes over them, and lids and lips over the mesh.
void DrawPass::FaceBlock()
{
    if (!Skip(SKIP_TEETH)) {
        Teeth();
    }
    if (!Skip(SKIP_EYES)) {
        Eyes();
    }
    if (!Skip(SKIP_MOUTH_SHADOW)) {
        Stencil(-1);
        FaceDrawMouthShadow(p, Slot(2), fFaceAlpha);
    }
    if (!Skip(SKIP_FACE)) {
        Blend(0, p->fFaceAlphaRef);
        Stencil(0);
        FaceDrawLayerMesh(p, 0, Slot(0), 0.0f, 1.0f, fFaceOpacity, 30, p->pChannelState);
    }
    if (!Skip(SKIP_LIDS)) {
        // This alpha reference stays in force for the lips and whatever follows, until another
        // Blend call replaces it.
        Blend(0, 0.04f);
        Stencil(0);
        const bool bPasses = FaceEyelidPasses() != 0;
        // Either four passes of ring kind 1, each with its own lid closure and alpha, or a single
        // pass of kind 2 with entry 0. The passes share one draw id per eye, so the last one
        // leaves the record.
        const s32 nPasses = bPasses ? 4 : 1;
        const s32 nKind = bPasses ? 1 : 2;
        for (s32 k = 0; k < nPasses; ++k) {
            FaceDrawEyeRing(p, RIGHT, Slot(0), p->afLidR[k], p->afLidAlphaR[k], p->fLidFloorR, fFaceAlpha, nKind, 0,
                            11);
            if (Is3d()) {
                FaceDrawLidBlur(p, RIGHT, Slot(20), p->afLidR[k], p->afLidAlphaR[k], p->fLidFloorR, fFaceAlpha);
            }
            FaceDrawEyeRing(p, LEFT, Slot(0), p->afLidL[k], p->afLidAlphaL[k], p->fLidFloorL, fFaceAlpha, nKind, 0,
                            13);
            if (Is3d()) {
                FaceDrawLidBlur(p, LEFT, Slot(20), p->afLidL[k], p->afLidAlphaL[k], p->fLidFloorL, fFaceAlpha);
            }
        }
        if (HookMode()) {
            Hook(1);
            // An alpha of exactly 1 makes FaceDrawEyeRing use the lid's own alpha, so this pass
            // ignores the face's fade.
            FaceDrawEyeRing(p, RIGHT, Slot(0), p->afLidR[0], p->afLidAlphaR[0], p->fLidFloorR, 1.0f, 3, 0, 171);
            FaceDrawEyeRing(p, LEFT, Slot(0), p->afLidL[0], p->afLidAlphaL[0], p->fLidFloorL, 1.0f, 3, 0, 173);
            Hook(-1);
        }
    }
    if (!Skip(SKIP_LIPS)) {
        Stencil(-1);
        FaceDrawMouth(p, Slot(1), fFaceAlpha);
        FaceDrawMapOverlays(p);
    }
}

void DrawPass::Brows(f32 fAlpha)
{
    if (Skip(SKIP_BROWS) || Is3d()) {
        return;
    }
    FaceDrawBrow(p, RIGHT, Slot(14), fAlpha);
    FaceDrawBrow(p, LEFT, Slot(15), fAlpha);
}

// Serves both ways of drawing. Without a record the hair is opaque and masked, and the lashes use
// the initial alpha of 1; with a record, that record supplies stencil, opacity and visibility.
void DrawPass::Hair()
{
    if (Is3d() || Skip(SKIP_HAIR)) {
        return;
    }
    f32 fOpacity = 1.0f;
    bool bVisible = true;
    if (pRecord != nullptr) {
        Stencil(pRecord->bMask ? 3 : -1);
        if (pRecord->bLashesOver) {
            // A hidden record yields 0 here, which also suppresses the lash rings below.
            fLashAlpha = pRecord->fOpacity * static_cast<f32>(pRecord->bVisible);
        }
        fOpacity = pRecord->fOpacity;
        bVisible = pRecord->bVisible != 0;
    } else {
        Stencil(3);
    }
    if (bVisible && fOpacity > 0.0f) {
        FaceDrawLayerFlat(p, 2, Slot(5), 0.0f, 1.0f, fOpacity, 32);
        // The backdrop belongs directly after the layer that carries the mask; ExtraLayer does the
        // same when that layer is not the hair.
        if (HookMode() && p->nMaskLayerId == 2) {
            FaceDrawBackdrop(p);
        }
    }
    if ((pRecord == nullptr || pRecord->bLashesOver) && fLashAlpha != 0.0f) {
        Stencil(-1);
        FaceDrawEyeRing(p, RIGHT, Slot(1), p->afLidR[0], p->afLidAlphaR[0], p->fLidFloorR, fLashAlpha, 0, 0, 12);
        FaceDrawEyeRing(p, LEFT, Slot(1), p->afLidL[0], p->afLidAlphaL[0], p->fLidFloorL, fLashAlpha, 0, 0, 14);
    }
}

void DrawPass::LashShadows()
{
    if (Skip(SKIP_LASH_SHADOW)) {
        return;
    }
    Stencil(-1);
    FaceDrawLashShadow(p, RIGHT, Slot(2), p->afLidR[0], p->afLidAlphaR[0], p->fLidFloorR, fFaceAlpha);
    FaceDrawLashShadow(p, LEFT, Slot(2), p->afLidL[0], p->afLidAlphaL[0], p->fLidFloorL, fFaceAlpha);
}

void DrawPass::ExtraLayer(s32 i)
{
    if (!FaceDrawExtraLayer(p, i)) {
        return;
    }
    const FaceLayerRecord& r = p->pLayers[i];
    if (HookMode() && r.nLayerId == p->nMaskLayerId) {
        FaceDrawBackdrop(p);
    }
    if (r.nLayerId == p->nLashLayerId) {
        fLashAlpha = r.fOpacity;
        // If several records carry the lash layer's id, lashes never get fainter from one to the
        // next: opacities 0.7 then 0.4 draw at 0.7 both times.
        fLashMax = r.fOpacity > fLashMax ? r.fOpacity : fLashMax;
        FaceDrawEyeRing(p, RIGHT, Slot(1), p->afLidR[0], p->afLidAlphaR[0], p->fLidFloorR, fLashMax, 0, 0, 172);
        FaceDrawEyeRing(p, LEFT, Slot(1), p->afLidL[0], p->afLidAlphaL[0], p->fLidFloorL, fLashMax, 0, 0, 174);
    }
}

void DrawPass::Epilogue()
{
    Blend(0, 0.0f);
    if (!Skip(SKIP_GLASSES) && p->pGlasses != nullptr) {
        FaceDrawGlasses(p);
    }
    FaceDrawColourOverlays(p);
}

}  // namespace

s32 FaceDraw(FaceInstance* p, s32 x, s32 y, s32 nWidth, s32 nHeight)
{
    // An instance whose drawing data was never built has nothing to draw.
    if (nWidth < 1 || nHeight < 1 || p == nullptr || p->pbDrawn == nullptr) {
        FaceSetLastError(FACE_ERROR_ARGUMENT);
        return 0;
    }
    // Cleared before anything is drawn, so a flag set afterwards belongs to this draw and skipped
    // pieces read as not drawn.
    std::memset(p->pbDrawn, 0, FACE_DRAW_IDS);
    p->anViewport[0] = x;
    p->anViewport[1] = y;
    p->anViewport[2] = nWidth;
    p->anViewport[3] = nHeight;

    DrawPass d = {p, FaceGetHostContext(), nullptr, 1.0f, 1.0f, 1.0f, 0.0f};
    FaceHostBeginDraw(d.pContext, x, y, nWidth, nHeight);
    d.Blend(0, 0.01f);
    // Called directly because the Stencil helper does nothing outside stencil mode, and both modes
    // must start from the same state.
    FaceHostSetStencil(d.pContext, -1);
    p->nCurStencil = -1;
    d.Hook(-1);
    p->nCurPassKind = 0;
    std::memcpy(p->anCurHookRect, p->anViewport, sizeof(p->anCurHookRect));

    // Channel values (eased where the channel asks) and the mouth opening.
    p->fMouthOpen = 0.0f;
    if (p->pChannels != nullptr && p->pChannelInput != nullptr && p->pChannelState != nullptr) {
        FaceMouthOpenSum(p->pChannels, &p->fMouthOpen, p->pChannelInput, p->nChannelCount, p->pChannelState);
    }
    const bool bRecords = p->nLayerCount > 0 && p->pLayers != nullptr;
    if (bRecords) {
        FaceMorphLayers(p->pChannelState, p);
    } else {
        FaceMorphDefault(p->pChannelState, p);
    }

    // The lash shadows follow the face when it comes after the hair.
    bool bFaceLast = !bRecords && d.Is3d();
    if (bRecords) {
        bFaceLast = true;
        // The later of layers 0 and 2 decides. Order 2, 0 gives true, so the shadows are drawn
        // again after the face; order 0, 2 gives false and leaves them to the hair's case.
        for (s32 i = 0; i < p->nLayerCount; ++i) {
            if (p->pLayers[i].nLayerId == 2) {
                bFaceLast = false;
            } else if (p->pLayers[i].nLayerId == 0) {
                bFaceLast = true;
            }
        }
    }

    // The pose becomes the base world matrix. The eye and backdrop pieces save it, multiply their
    // own offset onto it and restore it.
    FaceSetWorldPose(p->afHeadPivot[0], p->afHeadPivot[1], p->afHeadPivot[2], p->afHeadAngle[0], p->afHeadAngle[1],
                     p->afHeadAngle[2], p->afHeadOffset[0], p->afHeadOffset[1], p->afHeadOffset[2]);
    FaceApplyWorld();

    if (!bRecords) {
        d.FaceBlock();
        d.Brows(1.0f);
        d.Hair();
        d.LashShadows();
        d.Epilogue();
        return 1;
    }
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        const FaceLayerRecord& r = p->pLayers[i];
        // Must be set before the switch, since Hair reads its stencil, opacity and visibility
        // through it.
        d.pRecord = &r;
        if (FaceGetLayerDepths(p, r.nLayerId) == nullptr) {
            continue;
        }
        const bool bShown = r.bVisible != 0 && r.fOpacity != 0.0f;
        switch (r.nLayerId) {
        case 0: {
            // Raising the opacity to the fourth power makes the surrounding pieces fade sooner
            // than the mesh: at 0.5 they get 0.0625.
            const f32 o2 = r.fOpacity * r.fOpacity;
            // Assigned even when the face is not shown, so lash shadows drawn by a later hair
            // record vanish with it.
            d.fFaceAlpha = static_cast<f32>(r.bVisible) * o2 * o2;
            d.fFaceOpacity = r.fOpacity;
            if (bShown) {
                d.FaceBlock();
                if (bFaceLast) {
                    d.LashShadows();
                }
            }
            break;
        }
        case 1:
            if (bShown) {
                d.Brows(r.fOpacity);
            }
            break;
        case 2:
            // Called without testing bShown because Hair checks visibility itself and must still
            // update the lash alpha.
            d.Hair();
            d.LashShadows();
            break;
        default:
            d.ExtraLayer(i);
            break;
        }
    }
    d.Epilogue();
    return 1;
}
