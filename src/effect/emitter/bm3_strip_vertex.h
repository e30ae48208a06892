// Strip vertices (node type 7): a strip point becomes two vertices, at
// position + side and position - side. This file holds the side stages of
// the draw list (they compute the half-width vector `side`), the plain
// point writers, the degenerate join vertices that let all strips of an
// instance form one triangle strip, and the smoothing that subdivides
// sharply turning segments along a uniform Catmull-Rom curve.
//
// Vertex layout (little-endian; L texture layers):
//   0   position x, y, z (f32)
//   12  colour r | g << 8 | b << 16 | a << 24 (saturated bytes)
//   16  L >= 1: layer 0 u, v (f32), then its colour r, g, b, a (f32)
//   40  L = 2:  layer 1 u, v, then its colour
//   16 + 24L   with layerCombine 5: 36 bytes no strip writer fills
// u runs across the strip (u + width on the plus side, u on the minus
// side) and v along it (v + stripParam x height).
//
// Writers do not check room: the draw loop reserves 2 x stride per point,
// stride per join vertex and 2 x stride per subpoint before it writes.
#pragma once

#include "base/types.h"
#include "effect/stage/bm3_stage.h"

// ---- Side stages (draw list; no slot) ----
// s = size[0], P = the parent scale's x; camera right R, up U and position
// C are rows 0, 1 and 3 of the draw target's camera matrix.

// Rotated: the point's x axis turned by its angles (Z, then X, then Y),
// scaled by s and the parent scale, turned by the parent quaternion.
void Bm3StageApplyStripSideRotated(Bm3StageDrawContext* pContext, f32 fWidth);
// The x axis turned about Y, then Z (the X angle is not used).
void Bm3StageApplyStripSideRotated2(Bm3StageDrawContext* pContext, f32 fWidth);
// R x P x s (x width).
void Bm3StageApplyStripSideView(Bm3StageDrawContext* pContext, f32 fWidth);
void Bm3StageApplyStripSideViewUnscaled(Bm3StageContext* pContext);
// n(cross(n(position - C), U)) x P x s (x width); n() leaves a zero vector zero.
void Bm3StageApplyStripSideCamera(Bm3StageDrawContext* pContext, f32 fWidth);
void Bm3StageApplyStripSideCameraUnscaled(Bm3StageContext* pContext);
// As Camera with the draw context's eye in place of C.
void Bm3StageApplyStripSideEye(Bm3StageDrawContext* pContext, f32 fWidth);
void Bm3StageApplyStripSideEyeUnscaled(Bm3StageContext* pContext);

// ---- Plain writers ----
// Write the point's plus-side vertex at pOut and its minus-side vertex at
// pOut + stride (setting corner colours 0 and 1's alpha to the context's
// alpha first); answer pOut + 2 x stride.
u8* Bm3StripWritePoint0(Bm3StageDrawContext* pContext, u8* pOut, u32 uStride);
u8* Bm3StripWritePoint1(Bm3StageDrawContext* pContext, u8* pOut, u32 uStride);
u8* Bm3StripWritePoint2(Bm3StageDrawContext* pContext, u8* pOut, u32 uStride);
// The plain writer of a layer count (0, 1, 2; others: null).
using Bm3StripPointWriter = u8* (*)(Bm3StageDrawContext* pContext, u8* pOut, u32 uStride);
Bm3StripPointWriter Bm3StripPlainWriter(u32 uLayers);

// ---- Join vertices ----
// One vertex at position + side (start) or position - side (end); the
// stride - 12 bytes after the position are zero. Answer pOut + stride.
u8* Bm3StripWriteJoinStart(Bm3StageDrawContext* pContext, u8* pOut, u32 uStride);
u8* Bm3StripWriteJoinEnd(Bm3StageDrawContext* pContext, u8* pOut, u32 uStride);

// ---- Smoothing ----

// Four point pairs of scratch: slot k at apSlot[k]; slots 2j and 2j + 1
// hold the plus- and minus-side vertex of window point j.
struct Bm3StripWindow {
    u8* apSlot[8];
};
// Points the window at eight consecutive slots of uStride bytes from pBase.
void Bm3StripInitWindow(Bm3StripWindow* pWindow, u8* pBase, u32 uStride);

// Turning angle (radians) between two segment vectors: 0 when either is
// shorter than 1e-3 (squared length below 1e-6); NaN when the arc cosine
// cannot be taken.
f32 Bm3StripTurnAngle(const f32 afD1[3], const f32 afD2[3]);
// Subpoints a segment with turning angle fAngle gets for a threshold:
// ceil(angle / threshold) - 1, at most 99; none below the threshold, for a
// near-zero or NaN angle or a threshold that is not positive.
u32 Bm3StripSubdivisions(f32 fAngle, f32 fThreshold);

// Writes n subpoints between window points P1 and P2 (apPair[1], apPair[2]),
// with neighbours P0 and P3, t = 1/(n+1), 2/(n+1), ...: positions on the
// uniform Catmull-Rom curve per side, colour bytes lerped and truncated,
// layer u, v lerped and layer colours taken from P1. Answers the output
// after the subpoints (2 x stride each).
u8* Bm3StripWriteSubpoints0(u8* pOut, u8* const apPair[4], u32 n, u32 uStride);
u8* Bm3StripWriteSubpoints1(u8* pOut, u8* const apPair[4], u32 n, u32 uStride);
u8* Bm3StripWriteSubpoints2(u8* pOut, u8* const apPair[4], u32 n, u32 uStride);
using Bm3StripSubpointWriter = u8* (*)(u8* pOut, u8* const apPair[4], u32 n, u32 uStride);

// The smoothing writer for point i of a strip: writes the point's pair into
// the scratch at *ppScratch (with the plain writer of its layer count),
// then emits what the window makes final (Bm3StripSmoothStep). Every pair
// reaches the output one point late, after the subpoints of the segment
// that ends at it. Answers the scratch pair it wrote. bFirst is 1 only for
// the first point of a draw call; a first strip point written with bFirst 0
// is preceded by a join vertex (a copy of its plus side).
u8* Bm3StripWriteSmoothPoint0(Bm3StageDrawContext* pContext, f32 fThreshold, u8** ppScratch, u8** ppOut,
                              const Bm3StripWindow* pWindow, u32 i, u32 uStride, u8 bFirst);
u8* Bm3StripWriteSmoothPoint1(Bm3StageDrawContext* pContext, f32 fThreshold, u8** ppScratch, u8** ppOut,
                              const Bm3StripWindow* pWindow, u32 i, u32 uStride, u8 bFirst);
u8* Bm3StripWriteSmoothPoint2(Bm3StageDrawContext* pContext, f32 fThreshold, u8** ppScratch, u8** ppOut,
                              const Bm3StripWindow* pWindow, u32 i, u32 uStride, u8 bFirst);
using Bm3StripSmoothWriter = u8* (*)(Bm3StageDrawContext* pContext, f32 fThreshold, u8** ppScratch, u8** ppOut,
                                     const Bm3StripWindow* pWindow, u32 i, u32 uStride, u8 bFirst);
// The smoothing writer of a layer count (0, 1, 2; others: null).
Bm3StripSmoothWriter Bm3StripSmoothWriterFor(u32 uLayers);

// The window step after point i's pair was written at the scratch cursor.
void Bm3StripSmoothStep(Bm3StripSubpointWriter pfnSubpoints, f32 fThreshold, u8** ppScratch, u8** ppOut,
                        const Bm3StripWindow* pWindow, u32 i, u32 uStride, u8 bFirst);
// Ends a smoothed strip of uPoints points whose last pair is pLast: with
// three or more points, the last segment (window points 1 to 2) gets its
// subpoints with the end tangent (P2 - P1) / 2; then the last pair is
// copied out. A strip of fewer than three points gets no subpoints here
// (the window's third point would not be one of its points).
void Bm3StripSmoothFinish(f32 fThreshold, const u8* pLast, u8** ppOut, const Bm3StripWindow* pWindow, u32 uLayers,
                          u32 uStride, u32 uPoints);
