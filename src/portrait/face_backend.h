// The portrait drawing backend: the host functions the runtime draws with.
//
// Every function takes the host context the runtime was given at FaceInit
// first and goes through that context's device. Meshes live in plain memory
// and are drawn from it with one indexed draw each, so they hold no device
// object and survive a device reset. The backend keeps one process-wide
// state, the current texture; the states and transforms it sets stay on the
// device after a draw. Portraits are drawn from one thread at a time.
#pragma once

#include "base/types.h"
#include "platform/device.h"
#include "portrait/face_memory.h"

// The host's view of the screen: the back-buffer width, the 16:9 height of
// that width, the graphics system and the device.
struct FaceHostContext {
    s32 nScreenWidth;
    s32 nScreenHeight;
    plat::Display* pDisplay;   // carried, not used for drawing
    plat::Device* pDevice;
};

// A portrait texture: the device texture it holds (the loader makes and
// frees these).
struct FaceTexture {
    plat::Texture* pTexture;
};

// Vertex formats: position and one texture-coordinate set, with a diffuse
// colour between them when the mesh has colours.
inline constexpr u32 FACE_HOST_FVF = plat::FVF_XYZ | plat::FVF_TEX1;                            // 0x102
inline constexpr u32 FACE_HOST_FVF_COLOURS = plat::FVF_XYZ | plat::FVF_DIFFUSE | plat::FVF_TEX1;  // 0x142

// A mesh in plain memory. Vertices: x, y, z (f32), the ARGB colour word
// with colours, then u, v (f32); 24 bytes with colours, 20 without.
struct FaceHostMesh {
    s32 nColumns;
    s32 nRows;
    s32 nVertexCount;
    s32 nIndexCount;        // three per triangle
    u8 bHasColours;
    u8* pVertices;          // nVertexCount × stride bytes
    u16* pIndices;
    f32* pColours;          // r, g, b, a per vertex (with colours only)
    f32 afTint[4];          // r, g, b, a; 1 at creation
};

// Bytes from one vertex to the next.
u32 FaceHostMeshStride(const FaceHostMesh* pMesh);

// The allocator of mesh records and arrays (null: the global heap). Tests
// install a failing one.
void FaceHostSetMeshAllocator(FaceAllocHook pAlloc, FaceFreeHook pFree);

// A record with arrays of the given sizes; with colours every colour word is
// opaque white and every float colour (1, 1, 1, 1). Positions, texture
// coordinates and indices are the caller's. Null when a count is negative,
// the vertices do not fit 16-bit indices or an allocation fails (nothing is
// kept then).
FaceHostMesh* FaceHostCreateMesh(FaceHostContext* pContext, s32 nColumns, s32 nRows, s32 nVertexCount,
                                 s32 nIndexCount, s32 bColours);
// A grid of c × r cells over −1..1: vertex (i, j) of row i (top to bottom)
// and column j at i·(c + 1) + j, position (2j/c − 1, 1 − 2i/r, 0), texture
// coordinates (j/c, 1 − i/r); cell (i, j) gives the triangles (a, a+1, b)
// and (a+1, b+1, b) with a = i·(c+1) + j, b = a + c + 1. Null for c or r
// below 1 or on failure.
FaceHostMesh* FaceHostCreateGridMesh(FaceHostContext* pContext, s32 nColumns, s32 nRows, s32 bColours);
// Frees the arrays and the record; nothing for null.
void FaceHostFreeMesh(FaceHostContext* pContext, FaceHostMesh* pMesh);

// Vertex-count (x, y, z) floats into the positions.
void FaceHostSetMeshPositions(FaceHostContext* pContext, FaceHostMesh* pMesh, const f32* pPositions);
// The vertex array, its stride written to *pStride.
u8* FaceHostGetMeshVertices(FaceHostContext* pContext, FaceHostMesh* pMesh, u32* pStride);
// Index-count indices.
void FaceHostSetMeshIndices(FaceHostContext* pContext, FaceHostMesh* pMesh, const u16* pIndices);
// Vertex-count (u, v) pairs, stored as (u, 1 − v).
void FaceHostSetMeshUVs(FaceHostContext* pContext, FaceHostMesh* pMesh, const f32* pUVs);
// Vertex-count (r, g, b, a) colours, then FaceHostApplyMeshColours.
void FaceHostSetMeshColours(FaceHostContext* pContext, FaceHostMesh* pMesh, const f32* pColours);
// The tint, then FaceHostApplyMeshColours.
void FaceHostSetMeshTint(FaceHostContext* pContext, FaceHostMesh* pMesh, f32 r, f32 g, f32 b, f32 a);
// With colours: each vertex's word = A<<24 | R<<16 | G<<8 | B from
// trunc(colour × tint × 255), low 8 bits kept; returns the vertex count.
// Without colours nothing (0).
s32 FaceHostApplyMeshColours(FaceHostContext* pContext, FaceHostMesh* pMesh);
// A channel packed as the colour words are: trunc(255 × f), low 8 bits.
u32 FaceHostPackColour(f32 r, f32 g, f32 b, f32 a);

// One indexed triangle-list draw from the mesh's memory with fixed-function
// shading (shaders, vertex format restored afterwards); nothing while no
// texture is bound. The checked form is the same.
void FaceHostDrawMesh(FaceHostContext* pContext, FaceHostMesh* pMesh);
void FaceHostDrawMeshChecked(FaceHostContext* pContext, FaceHostMesh* pMesh);

// The device's world transform (16 floats, row-major, row vectors).
void FaceHostSetWorldMatrix(FaceHostContext* pContext, const f32* pMatrix);
// Projection, view and fixed states of one portrait draw: the drawing
// space −2..2 fills the w × h pixel rectangle centred x pixels right of
// and y pixels above the screen centre.
void FaceHostBeginDraw(FaceHostContext* pContext, s32 x, s32 y, s32 w, s32 h);
// Current texture (null: none, and nothing is drawn) bound to stage 0.
void FaceHostSetTexture(FaceHostContext* pContext, FaceTexture* pTexture);
// −1: no blending, no alpha test. 2: multiply (ZERO, SRCCOLOR). Other
// modes: SRCALPHA, INVSRCALPHA. With blending the alpha test passes alpha
// above trunc(255 × reference).
void FaceHostSetBlend(FaceHostContext* pContext, s32 nMode, f32 fAlphaRef);
// 0: always, pass sets 0. 1: always, reference 1, pass replaces. 3: equal
// to 0, pass keeps. Other modes: stencil off. Masks are 1 and fail and
// depth-fail keep in every mode.
void FaceHostSetStencil(FaceHostContext* pContext, s32 nMode);

// The product a × b of two matrices.
plat::Matrix4 FaceHostMatrixMultiply(const plat::Matrix4& a, const plat::Matrix4& b);
// Left-handed orthographic projection of a w × h view, depth zn..zf to 0..1.
plat::Matrix4 FaceHostOrthoLH(f32 w, f32 h, f32 zn, f32 zf);
plat::Matrix4 FaceHostScaling(f32 x, f32 y, f32 z);

// The host context the runtime draws through (remembered by FaceInit).
void FaceSetHostContext(FaceHostContext* pContext);
FaceHostContext* FaceGetHostContext();
