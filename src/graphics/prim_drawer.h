// Immediate primitives built on the fly (lines of gauges, screen-filling
// shapes, trails): the caller picks one of seven vertex types and a
// primitive kind, sets world, view and projection, and hands over an array
// of input records; the drawer converts them into the ring of dynamic vertex
// buffers, binds the technique of the vertex type, sends the standard
// constants through the shader control and draws. Settings persist between
// calls; one call is one draw.
//
//   SetPrimVertexType(PRIM_VERTEX_COLOR);
//   SetPrimKind(PRIM_KIND_STRIP);
//   SetPrimWorld(world); SetPrimView(view); SetPrimProjection(proj);
//   DisableAlphaTest();
//   DrawPrim(aVertices, 4);
//
// The world, view, projection and the parameter vector (point size, 0, 0, 0)
// stay in the standard constant store after a draw. The ring and index-buffer
// limits of sprite_draw.h apply: a draw past them is skipped (false).
// Display thread only, inside the draw passes.
#pragma once

#include "graphics/cdynamicshaderbankbase.h"
#include "system/matrix.h"
#include "system/vector.h"

constexpr s32 PRIM_VERTEX_TEX = 0;          // PrimVertexTex
constexpr s32 PRIM_VERTEX_COLOR = 1;        // PrimVertexColor
constexpr s32 PRIM_VERTEX_NORMAL_TEX = 2;   // PrimVertexNormalTex
constexpr s32 PRIM_VERTEX_NORMAL = 3;       // PrimVertexNormal
constexpr s32 PRIM_VERTEX_NORMAL_TEX2 = 4;  // PrimVertexNormalTex, another technique
constexpr s32 PRIM_VERTEX_TWO_TEX = 5;      // PrimVertexTwoTex
constexpr s32 PRIM_VERTEX_COLOR2 = 6;       // PrimVertexColor, another technique
constexpr s32 PRIM_VERTEX_TYPE_COUNT = 7;

constexpr s32 PRIM_KIND_LIST = 0;
constexpr s32 PRIM_KIND_STRIP = 1;
constexpr s32 PRIM_KIND_FAN = 2;
// Groups of 4 (top-left, top-right, bottom-left, bottom-right) through the
// quad index buffer when the count is a multiple of 4, else a triangle list.
constexpr s32 PRIM_KIND_QUADS = 3;
constexpr s32 PRIM_KIND_COUNT = 4;

// Input records by vertex type.
struct PrimVertexTex {
    f32 fX, fY, fZ, fU, fV, fRed, fGreen, fBlue, fAlpha;
};
struct PrimVertexColor {
    f32 fX, fY, fZ, fRed, fGreen, fBlue, fAlpha;
};
struct PrimVertexNormalTex {
    Vector3 vPosition;
    f32 fU, fV;
    Vector4 vNormal;
    Vector4 vColor;
};
struct PrimVertexNormal {
    Vector3 vPosition;
    Vector4 vNormal;
    Vector4 vColor;
};
struct PrimVertexTwoTex {
    f32 fX, fY, fZ, fU0, fV0, fU1, fV1, fRed, fGreen, fBlue, fAlpha;
};

struct PrimDrawer {
    s32 iVertexType = PRIM_VERTEX_TEX;
    s32 iKind = PRIM_KIND_STRIP;
    f32 fPointSize = 0.1f;
    Matrix44 mWorld, mView, mProjection;
    TechniqueRecord* apTechnique[PRIM_VERTEX_TYPE_COUNT] = {};
};
PrimDrawer& GetPrimDrawer();

// Bytes of one ring vertex, declaration and technique number of a vertex type (0 / -1 outside 0..6).
u32 GetPrimVertexStride(s32 iType);
s32 GetPrimDeclaration(s32 iType);
s32 GetPrimTechniqueNumber(s32 iType);

// Stored as given; a type outside 0..6 or a kind outside 0..3 makes every
// draw fail until a valid one is set.
void SetPrimVertexType(s32 iType);
void SetPrimKind(s32 iKind);
void SetPrimWorld(const Matrix44& m);
void SetPrimView(const Matrix44& m);
void SetPrimProjection(const Matrix44& m);

// Draws iCount input records of the current vertex type with its technique.
bool DrawPrim(const void* pVertices, s32 iCount);
// The same with the given technique (null: whatever shaders are bound).
bool DrawPrimWithTechnique(const void* pVertices, s32 iCount, TechniqueRecord* pTechnique);

// Fills the technique slots from the shader bank and sets the start-up
// settings (type 0, kind strip, point size 0.1, world identity).
void InitPrimTechniques();

// Normal component -1..1 as a byte: (n + 1) x 127, truncated; held to 0..255.
u8 PackNormalComponent(f32 fN);
