/*
 * Fills the four corners of a 2D quad with positions, depth, colour and texture coordinates, and
 * draws it. The setters work on whichever quad they are handed and ignore null, but DrawQuadVerts
 * draws only the shared one from GetQuadVerts. That quad keeps its values between draws, so a
 * caller must set each attribute it depends on.
 */
#include "graphics/quad_verts.h"

#include "graphics/render_state.h"

namespace {

QuadVerts g_Quad;

// Corner i at (x[i & 1], y[i >> 1]) in layout units.
void SetCorners(QuadVerts* pQuad, f32 fLeft, f32 fTop, f32 fRight, f32 fBottom)
{
    if (pQuad == nullptr) {
        return;
    }
    // Bit 0 of i picks right and bit 1 picks bottom, so corners 0 to 3 are top-left, top-right,
    // bottom-left and bottom-right.
    for (s32 i = 0; i < 4; ++i) {
        pQuad->aCorners[i].fX = LayoutToScreenX((i & 1) != 0 ? fRight : fLeft);
        pQuad->aCorners[i].fY = LayoutToScreenY((i >> 1) != 0 ? fBottom : fTop);
    }
}

}  // namespace

QuadVerts* GetQuadVerts() { return &g_Quad; }

bool DrawQuadVerts() { return DrawVertices2D(g_Quad.aCorners, 4, false); }

void SetQuadVertsScreenRect(QuadVerts* pQuad, const QuadRect& rect)
{
    SetCorners(pQuad, rect.fLeft, rect.fTop, rect.fRight, rect.fBottom);
}

void SetQuadVertsCenterRect(QuadVerts* pQuad, const QuadCenterRect& rect)
{
    // A centre x of 100 with half width 20 spans 80 to 120.
    SetCorners(pQuad, rect.fCenterX - rect.fHalfWidth, rect.fCenterY - rect.fHalfHeight,
               rect.fCenterX + rect.fHalfWidth, rect.fCenterY + rect.fHalfHeight);
}

void SetQuadVertsZ(QuadVerts* pQuad, f32 fZ)
{
    if (pQuad == nullptr) {
        return;
    }
    for (Vertex2D& v : pQuad->aCorners) v.fDepth = fZ;
}

void SetQuadVertsColor(QuadVerts* pQuad, const Vector4& vColor)
{
    if (pQuad == nullptr) {
        return;
    }
    for (Vertex2D& v : pQuad->aCorners) {
        v.fRed = vColor.x;
        v.fGreen = vColor.y;
        v.fBlue = vColor.z;
        v.fAlpha = vColor.w;
    }
}

void SetQuadVertsWhite(QuadVerts* pQuad) { SetQuadVertsColor(pQuad, Vector4(1.0f, 1.0f, 1.0f, 1.0f)); }

void SetQuadVertsUv(QuadVerts* pQuad, const QuadRect& uv)
{
    if (pQuad == nullptr) {
        return;
    }
    // Uses the corner numbering of SetCorners; a different order here would mirror or twist the
    // texture.
    for (s32 i = 0; i < 4; ++i) {
        pQuad->aCorners[i].fU = (i & 1) != 0 ? uv.fRight : uv.fLeft;
        pQuad->aCorners[i].fV = (i >> 1) != 0 ? uv.fBottom : uv.fTop;
    }
}

void SetQuadVertsFullUv(QuadVerts* pQuad) { SetQuadVertsUv(pQuad, {0.0f, 0.0f, 1.0f, 1.0f}); }

void BindTextureToStage(const CTexture* pSet, s32 iIndex, s32 iStage)
{
    // With a null set no call is made for the stage.
    if (pSet != nullptr) {
        SetTextureOfSet(pSet->GetEntries(), pSet->GetCount(), iIndex, iStage);
    }
}
