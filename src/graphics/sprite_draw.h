// Immediate 2-D drawing: coloured rectangles, textured sprites and a caller's
// list of textured vertices. Each call writes its vertices into the ring of
// dynamic vertex buffers (draw_host.h), binds the technique of the current
// 2-D draw type (Set2DRenderState, render_state.h), sends a few constants and
// issues one draw; nothing is batched.
//
// Positions are screen fractions: x and y from 0 (left, top) to 1 (right,
// bottom) whatever the back-buffer size; depth passes through. Callers that
// lay out on the 960 x 544 layout screen divide by it (LayoutToScreenX/Y).
// The texture of a sprite is whatever the caller bound at stage 0.
//
//   Set2DRenderState(0);
//   SetStageTexture(0, tex.GetEntry(0));
//   SpriteQuad q = {LayoutToScreenX(100), LayoutToScreenY(50), 1.0f, ...};
//   DrawSprite(&q, 0.0f);
//
// Limits: the vertices of one frame must fit the ring buffer (2 MiB: 58,254
// vertices of 36 bytes), a strip the 32,768 indices of the sequential index
// buffer, quads the 5,461 quads of the quad index buffer. A draw that would
// pass any of them is skipped (false) and writes nothing.
//
// Draw errors: a draw that fails with out-of-video-memory or a driver error
// sets draw-error bit 0 (render_state.h), which leads to a device reset.
#pragma once

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/draw_host.h"
#include "graphics/texture_entry.h"
#include "base/types.h"
#include "system/vector.h"

namespace plat {
class IndexBuffer;
class VertexBuffer;
}  // namespace plat

constexpr f32 LAYOUT_SCREEN_WIDTH = 960.0f;
constexpr f32 LAYOUT_SCREEN_HEIGHT = 544.0f;
// Layout-screen pixels to screen fractions.
inline f32 LayoutToScreenX(f32 fX) { return fX / LAYOUT_SCREEN_WIDTH; }
inline f32 LayoutToScreenY(f32 fY) { return fY / LAYOUT_SCREEN_HEIGHT; }

struct SpriteQuad {
    f32 fX, fY, fDepth, fWidth, fHeight;
    f32 fLeftU, fRightU, fTopV, fBottomV;
    f32 fRed, fGreen, fBlue, fAlpha;
};
static_assert(sizeof(SpriteQuad) == 13 * sizeof(f32));

struct RectQuad {
    f32 fX, fY, fDepth, fWidth, fHeight;
    f32 fRed, fGreen, fBlue, fAlpha;
};
static_assert(sizeof(RectQuad) == 9 * sizeof(f32));

struct Vertex2D {
    f32 fX, fY, fDepth, fU, fV;
    f32 fRed, fGreen, fBlue, fAlpha;
};
static_assert(sizeof(Vertex2D) == 9 * sizeof(f32));

struct UvRect {
    f32 fLeftU, fRightU, fTopV, fBottomV;
    void SetFull()
    {
        fLeftU = 0.0f;
        fRightU = 1.0f;
        fTopV = 0.0f;
        fBottomV = 1.0f;
    }
};

// The whole screen with the whole texture at depth 1, white.
constexpr SpriteQuad DEFAULT_SPRITE_QUAD = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f,
                                            1.0f, 1.0f, 1.0f, 1.0f};

// Vertices in the ring.
struct RectVertex {
    f32 fX, fY, fZ;
    f32 fRed, fGreen, fBlue, fAlpha;
};
static_assert(sizeof(RectVertex) == 28);

struct SpriteVertex {
    f32 fX, fY, fZ;
    u16 uU, uV;  // half floats
    f32 fRed, fGreen, fBlue, fAlpha;
    u32 uCorner;  // 0..3; not written by the plain sprite and the vertex list
};
static_assert(sizeof(SpriteVertex) == 36);

constexpr s32 DRAW_TYPE_2D_COUNT = 13;
constexpr s32 SPRITE_DECL_RECT = 0;
constexpr s32 SPRITE_DECL_PLAIN = 2;
constexpr s32 SPRITE_DECL_CORNER = 3;

// Technique records of each 2-D draw type: plain, and rotated (an angle given).
struct SpriteTechniques {
    TechniqueRecord* apPlain[DRAW_TYPE_2D_COUNT];
    TechniqueRecord* apRotated[DRAW_TYPE_2D_COUNT];
};
const SpriteTechniques& GetSpriteTechniques();
// Technique numbers of the table.
s32 GetSpriteTechniqueNumber(s32 iType, bool bRotated);  // -1 outside 0..12

// The fixed 2-D constant values.
struct Sprite2DConstants {
    Vector4 vParam;         // (0, 0, 0, 0)
    Vector4 vColorScale;    // (1, 1, 1, 1)
    Vector4 avColorPair[2]; // (0, 0, 0, 1), (1, 1, 1, 1)
    Vector4 avLuminance[3]; // (0.299, 0.587, 0.114, 0), (1, 1, 1, 1), (0, 0, 0, 0)
};
const Sprite2DConstants& GetSprite2DConstants();

// A locked range of the ring.
struct LockedVertexRange {
    void* pWrite;
    u32 uOffset;  // of the range in the buffer
    plat::VertexBuffer* pBuffer;
};

// Fills the technique slots from the shader bank and sets the 2-D constants
// and draw type 0 (run when the bank is built).
void InitSpriteTechniques();
// Empties the technique slots (shutdown, before the bank goes).
void ReleaseSpriteTechniques();

void DrawRect(const RectQuad* pRect, f32 fAngle);
// Null quad: DEFAULT_SPRITE_QUAD.
void DrawSprite(const SpriteQuad* pQuad, f32 fAngle);
void DrawSpritePlain(const SpriteQuad* pQuad, f32 fAngle);
// As separate quads (4 vertices each: top-left, top-right, bottom-left,
// bottom-right) when bQuads is set and the count is a multiple of 4, else as
// one strip. The draw's success.
bool DrawVertices2D(const Vertex2D* pVertices, s32 iCount, bool bQuads);

// Draw kinds of DrawBuffered.
constexpr s32 DRAW_KIND_TRIANGLE_STRIP = 0;
constexpr s32 DRAW_KIND_TRIANGLE_LIST = 1;
constexpr s32 DRAW_KIND_TRIANGLE_FAN = 2;
constexpr s32 DRAW_KIND_POINT_LIST = 3;
constexpr s32 DRAW_KIND_LINE_LIST = 4;
constexpr s32 DRAW_KIND_LINE_STRIP = 5;
// Draws iCount vertices (points) or indices (the others) of what stream 0
// holds: points without indices, the rest through the index buffer. The
// vertex range is maxIndex - minIndex + 1 when minIndex < maxIndex, else
// iCount. False for a bad kind or count, an index buffer too short for the
// count or a device failure; *pResult (may be null) gets the device result.
bool DrawBuffered(s32 iKind, plat::IndexBuffer* pIndices, s32 iCount, u32* pResult, s32 iMinIndex, s32 iMaxIndex);
// Indices a draw of iCount with the quad index buffer reads (count + count / 2).
inline s32 QuadIndexCount(s32 iCount) { return iCount + iCount / 2; }
// The maxIndex that bounds a draw of iIndices indices to the iVertices
// written: quads read more indices than vertices, and the device must not be
// told to read vertices past the ring. 0 (the count itself) otherwise.
inline s32 QuadVertexRangeEnd(s32 iIndices, s32 iVertices) { return iIndices > iVertices ? iVertices - 1 : 0; }

// Locks uSize bytes of the ring's current buffer at its write offset
// (discard) and advances the offset. Null (nothing locked) when there is no
// ring or the bytes would run past the buffer's end.
LockedVertexRange* LockDynamicVertices(u32 uSize, LockedVertexRange* pRange);
void UnlockDynamicVertices(LockedVertexRange* pRange);

// Bit 0: the draw-error flag; any other bit: false.
bool TestDrawError(s32 iBit);

// IEEE 754 half precision, rounded to nearest even; magnitudes above the
// largest half (bits above 0x47FFEFFF, infinities and NaNs included) give
// 0x7FFF with the sign; values below the smallest normal half give denormals.
u16 FloatToHalfTexCoord(f32 f);
