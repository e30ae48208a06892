// The shared textured quad of the in-game display, placed from layout
// pixels (960 x 544) and drawn as a strip of four corners (top-left,
// top-right, bottom-left, bottom-right), with the texture the caller bound
// at stage 0.
//
//   QuadVerts* pQuad = GetQuadVerts();
//   SetQuadVertsScreenRect(pQuad, {100, 50, 164, 114});
//   SetQuadVertsZ(pQuad, 0.0f);  SetQuadVertsWhite(pQuad);  SetQuadVertsFullUv(pQuad);
//   BindTextureToStage(&set, 2, 0);
//   DrawQuadVerts();
//
// Display thread only; the setters do nothing for a null quad.
#pragma once

#include "graphics/ctexture.h"
#include "graphics/sprite_draw.h"
#include "system/vector.h"

struct QuadVerts {
    Vertex2D aCorners[4];
};

// {left, top, right, bottom}: layout units, or texture coordinates.
struct QuadRect {
    f32 fLeft, fTop, fRight, fBottom;
};
// {centre x, centre y, half width, half height} in layout units.
struct QuadCenterRect {
    f32 fCenterX, fCenterY, fHalfWidth, fHalfHeight;
};

QuadVerts* GetQuadVerts();
// The shared quad as a strip of 4 vertices; the draw's success.
bool DrawQuadVerts();
void SetQuadVertsScreenRect(QuadVerts* pQuad, const QuadRect& rect);
void SetQuadVertsCenterRect(QuadVerts* pQuad, const QuadCenterRect& rect);
void SetQuadVertsZ(QuadVerts* pQuad, f32 fZ);
void SetQuadVertsColor(QuadVerts* pQuad, const Vector4& vColor);  // r, g, b, a
void SetQuadVertsWhite(QuadVerts* pQuad);
void SetQuadVertsUv(QuadVerts* pQuad, const QuadRect& uv);
void SetQuadVertsFullUv(QuadVerts* pQuad);

// Binds entry iIndex of a set to sampler stage iStage through the stage
// cache; nothing for a null or empty set or an index outside it.
void BindTextureToStage(const CTexture* pSet, s32 iIndex, s32 iStage);
