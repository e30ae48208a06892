/*
 * Draws rectangles, sprites and vertex lists at once, one device draw per call. A drawer locks a
 * range of the vertex ring, writes clip-space vertices, sets the technique for the current 2-D
 * draw type, sends its constants, unlocks and draws through DrawRange and DrawBuffered.
 * InitSpriteTechniques has to run first: until then the shared technique slots are null, and the
 * drawers send no constants. Device failures end up in the shared draw-error flags, while refused
 * draws do not.
 */
#include "graphics/sprite_draw.h"

#include <cstring>
#include <iterator>

#include "graphics/draw_host.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "graphics/vertex_decl.h"
#include "platform/device.h"
#include "system/matrix.h"
#include "system/shared_state.h"

using namespace plat;

namespace {

// Standard constants the 2-D drawers send (indices in the control's lists).
constexpr s32 VS_MAT_WVP = 2;
constexpr s32 VS_LIGHT_COL = 10;
constexpr s32 VS_COLOR_SCALE = 14;
constexpr s32 VS_PARAM = 16;
constexpr s32 PS_LIGHT_DIR = 3;
constexpr s32 PS_LIGHT_COL = 4;
constexpr s32 PS_ALPHA_REF = 14;
constexpr s32 PS_FOG_COLOR = 15;
constexpr s32 PS_FOG_PARAM = 16;

// The row is the draw type and the column is plain or rotated: type 0 uses 73 plain and 77
// rotated. Types 11 and 12 have the same number in both columns.
constexpr s32 TECHNIQUE_NUMBERS[DRAW_TYPE_2D_COUNT][2] = {
    {73, 77}, {72, 76}, {14, 15}, {16, 17}, {18, 19}, {20, 21}, {59, 60},
    {61, 62}, {63, 64}, {65, 66}, {67, 68}, {88, 88}, {109, 109},
};

SpriteTechniques g_Techniques;
Sprite2DConstants g_Constants;

// Serves the technique lookup in InitSpriteTechniques, not the layout of the ring: the colour is
// four bytes here but four floats in SpriteVertex. The drawers pass a SPRITE_DECL index to
// SetTechnique instead.
constexpr VertexElementDesc TEXTURED_ELEMENTS[] = {
    {0, 0, VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_POSITION, 0},
    {0, 12, VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, 0},
    {0, 16, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_COLOR, 0},
};
constexpr VertexElementDesc COLOURED_ELEMENTS[] = {
    {0, 0, VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_POSITION, 0},
    {0, 12, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_COLOR, 0},
};

constexpr u32 CORNERS = 4;
// 36 - 4 = 32 bytes. This works because uCorner is the last member, so it has to stay last.
constexpr u32 NO_CORNER_BYTES = sizeof(SpriteVertex) - sizeof(u32);

bool IsDeviceError(Result e) { return e == RESULT_OUT_OF_VIDEO_MEMORY || e == RESULT_DRIVER_INTERNAL_ERROR; }

void SendVector(s32 iKind, s32 iIndex, const Vector4* pVectors, s32 iCount)
{
    // The vectors are handed over as one flat run of floats, which relies on Vector4 being four
    // packed floats with x first.
    SetShaderConstantRegs(iKind, iIndex, 0, iCount, &pVectors[0].x);
}

void SendVector(s32 iKind, s32 iIndex, const Vector4& v) { SendVector(iKind, iIndex, &v, 1); }

void SendAlphaRef()
{
    SendVector(SHADER_CONST_PIXEL, PS_ALPHA_REF, Vector4(GetRenderStateCache().fAlphaRef, 0.0f, 0.0f, 0.0f));
}

void SendFogDefaults()
{
    const Vector4 vOne(1.0f, 0.0f, 0.0f, 0.0f);
    SendVector(SHADER_CONST_PIXEL, PS_FOG_COLOR, vOne);
    SendVector(SHADER_CONST_PIXEL, PS_FOG_PARAM, vOne);
}

// Parameter and colour scale, and the matrix of a rotated quad.
void SendCommon(const Matrix44* pWvp)
{
    // An unrotated quad is already in clip space, so its drawer passes null and no matrix is sent.
    if (pWvp != nullptr) {
        SetShaderConstantRegs(SHADER_CONST_VERTEX, VS_MAT_WVP, 0, 4, &pWvp->row[0].x);
    }
    SendVector(SHADER_CONST_VERTEX, VS_PARAM, g_Constants.vParam);
    SendVector(SHADER_CONST_VERTEX, VS_COLOR_SCALE, g_Constants.vColorScale);
}

// Corner i (0..3, strip order) of a quad, in clip space.
struct Corner {
    f32 fX, fY;
};

// Not rotated: the corners themselves. Rotated: the corners of a quad about
// its centre in pixels, with pWvp turning, scaling and placing it.
void QuadCorners(f32 fX, f32 fY, f32 fWidth, f32 fHeight, f32 fAngle, Corner* pCorners, Matrix44* pWvp,
                 bool* pbRotated)
{
    *pbRotated = !(fAngle == 0.0f);  // NaN counts as rotated
    if (!*pbRotated) {
        // Bit 0 of i is the column and bit 1 the row, giving top-left, top-right, bottom-left,
        // bottom-right. The texture coordinates in DrawSpriteQuad are picked with the same bits,
        // so the two must agree.
        for (u32 i = 0; i < CORNERS; ++i) {
            const f32 c = f32(i & 1), r = f32(i >> 1);
            // Maps 0..1 to -1..1 and flips y, as clip space points up. With x 0.25 and width 0.5
            // the corners are at -0.5 and 0.5; with y 0 and height 1 they are at 1 and -1.
            pCorners[i] = {2.0f * fX - 1.0f + 2.0f * fWidth * c, -(2.0f * fY - 1.0f + 2.0f * fHeight * r)};
        }
        return;
    }
    const f32 fW = f32(GetScreenWidth());
    const f32 fH = f32(GetScreenHeight());
    // These are the full size in pixels, yet act as half extents because clip space is 2 wide.
    // Width 0.5 on a 960-pixel screen gives corners at -480 and 480, which the 1/960 scale turns
    // into -0.5 and 0.5, half the screen.
    const f32 fHalfW = fWidth * fW, fHalfH = fHeight * fH;
    pCorners[0] = {-fHalfW, fHalfH};
    pCorners[1] = {fHalfW, fHalfH};
    pCorners[2] = {-fHalfW, -fHalfH};
    pCorners[3] = {fHalfW, -fHalfH};
    Matrix44 mRot, mScale, mMove, mTmp;
    Mat44RotationZ(&mRot, fAngle);
    Mat44Scaling(&mScale, Vector4(1.0f / fW, 1.0f / fH, 1.0f, 1.0f));
    // Moves the quad's centre into place: x 0.25 with width 0.5 gives -0.5 + 0.5 = 0, the middle
    // of the screen.
    Mat44Translation(&mMove, 2.0f * fX - 1.0f + fWidth, 1.0f - 2.0f * fY - fHeight, 0.0f);
    // The turn comes first, while units are still square pixels. Scaling before it would skew the
    // quad on a screen that is not square, and moving before it would swing the quad around the
    // screen centre.
    Mat44Multiply(&mTmp, mRot, mScale);
    Mat44Multiply(pWvp, mTmp, mMove);
}

// Indices a draw of iCount reads, or -1 for a bad kind or count.
s32 IndicesNeeded(s32 iKind, s32 iCount)
{
    // The kind check also keeps the PRIMITIVES lookup in DrawBuffered inside its table.
    if (iCount < 0 || iKind < DRAW_KIND_TRIANGLE_STRIP || iKind > DRAW_KIND_LINE_STRIP) {
        return -1;
    }
    // 0 lets DrawBuffered accept points without an index buffer.
    return iKind == DRAW_KIND_POINT_LIST ? 0 : iCount;
}

u32 IndexCapacity(IndexBuffer* pIndices)
{
    IndexBufferDesc desc;
    if (pIndices == nullptr || pIndices->GetDesc(&desc) != RESULT_OK) {
        // Capacity 0 makes the callers refuse a draw that needs indices.
        return 0;
    }
    // A 65,536-byte buffer of 16-bit indices holds 32,768 of them.
    return desc.uSize / (desc.eFormat == FMT_INDEX32 ? 4u : 2u);
}

// Stream 0 = the locked range with the stride, then the draw of iIndices
// over the iVertices written; false when it failed.
bool DrawRange(const LockedVertexRange& range, u32 uStride, s32 iKind, IndexBuffer* pIndices, s32 iIndices,
               s32 iVertices)
{
    Device* pDevice = GetRenderDevice();
    if (pDevice == nullptr) {
        return false;
    }
    // The stream offset already points at the locked range, so indices count from 0 within it and
    // the draw needs no base vertex.
    pDevice->SetStreamSource(0, range.pBuffer, range.uOffset, uStride);
    return DrawBuffered(iKind, pIndices, iIndices, nullptr, 0, QuadVertexRangeEnd(iIndices, iVertices));
}

// A sprite (plain or with corner indices): the vertices, the technique and the constants, then the draw.
void DrawSpriteQuad(const SpriteQuad* pQuad, f32 fAngle, bool bCorner)
{
    const SpriteQuad& q = pQuad != nullptr ? *pQuad : DEFAULT_SPRITE_QUAD;
    LockedVertexRange range;
    // The index buffer is tested before the lock, because a successful lock uses up ring space
    // even if no draw follows.
    if (GetDrawSequentialIndices() == nullptr || LockDynamicVertices(CORNERS * sizeof(SpriteVertex), &range) == nullptr) {
        return;
    }
    Corner aCorners[CORNERS];
    Matrix44 mWvp;
    bool bRotated = false;
    QuadCorners(q.fX, q.fY, q.fWidth, q.fHeight, fAngle, aCorners, &mWvp, &bRotated);
    u8* pWrite = static_cast<u8*>(range.pWrite);
    for (u32 i = 0; i < CORNERS; ++i) {
        const u32 c = i & 1, r = i >> 1;
        SpriteVertex v;
        v.fX = aCorners[i].fX;
        v.fY = aCorners[i].fY;
        v.fZ = q.fDepth;
        v.uU = FloatToHalfTexCoord(c == 0 ? q.fLeftU : q.fRightU);
        v.uV = FloatToHalfTexCoord(r == 0 ? q.fTopV : q.fBottomV);
        v.fRed = q.fRed;
        v.fGreen = q.fGreen;
        v.fBlue = q.fBlue;
        v.fAlpha = q.fAlpha;
        v.uCorner = i;
        // The plain form leaves the last four bytes of each slot unwritten, but slots stay 36
        // bytes apart to match the stride given to DrawRange.
        std::memcpy(pWrite + i * sizeof(SpriteVertex), &v, bCorner ? sizeof(SpriteVertex) : NO_CORNER_BYTES);
    }

    const s32 iType = Get2DDrawType();
    const bool bType = iType >= 0 && iType < DRAW_TYPE_2D_COUNT;
    // The type is checked before it indexes either table; a type outside them gives a null
    // technique, for which no constants are sent.
    TechniqueRecord* pTechnique = !bType ? nullptr : bRotated ? g_Techniques.apRotated[iType] : g_Techniques.apPlain[iType];
    SetTechniquePass(0);
    SetTechnique(pTechnique, bCorner ? SPRITE_DECL_CORNER : SPRITE_DECL_PLAIN);
    if (pTechnique != nullptr) {
        SendCommon(bRotated ? &mWvp : nullptr);
        // The same pixel constant carries different data by type: the colour pair for 4, 7 and 8
        // to 10, the first two luminance vectors for 6, and the screen size for 12. Types 8 to 10
        // also get all three luminance vectors through PS_LIGHT_DIR.
        switch (iType) {
        case 4:
        case 7:
            SendVector(SHADER_CONST_PIXEL, PS_LIGHT_COL, g_Constants.avColorPair, 2);
            break;
        case 6:
            SendVector(SHADER_CONST_PIXEL, PS_LIGHT_COL, g_Constants.avLuminance, 2);
            break;
        case 8:
        case 9:
        case 10:
            SendVector(SHADER_CONST_PIXEL, PS_LIGHT_COL, g_Constants.avColorPair, 2);
            SendVector(SHADER_CONST_PIXEL, PS_LIGHT_DIR, g_Constants.avLuminance, 3);
            break;
        case 12:
            // Only vertices of the corner form carry uCorner, and only that form gets the screen
            // size.
            if (bCorner) {
                const Vector4 vScreen(f32(GetScreenWidth()), f32(GetScreenHeight()), 1.0f, 1.0f);
                SendVector(SHADER_CONST_VERTEX, VS_LIGHT_COL, vScreen);
                SendVector(SHADER_CONST_PIXEL, PS_LIGHT_COL, vScreen);
            }
            break;
        default:
            break;
        }
        SendFogDefaults();
        SendAlphaRef();
    }
    // The buffer has to be unlocked before the device draws from it. The range keeps its buffer
    // and offset, which DrawRange still needs.
    UnlockDynamicVertices(&range);
    DrawRange(range, sizeof(SpriteVertex), DRAW_KIND_TRIANGLE_STRIP, GetDrawSequentialIndices(), CORNERS, CORNERS);
}

}  // namespace

const SpriteTechniques& GetSpriteTechniques() { return g_Techniques; }

s32 GetSpriteTechniqueNumber(s32 iType, bool bRotated)
{
    return iType >= 0 && iType < DRAW_TYPE_2D_COUNT ? TECHNIQUE_NUMBERS[iType][bRotated ? 1 : 0] : -1;
}

const Sprite2DConstants& GetSprite2DConstants() { return g_Constants; }

void InitSpriteTechniques()
{
    const s32 iTechniques = GetShaderControl()->GetTechniqueCount();
    for (s32 iType = 0; iType < DRAW_TYPE_2D_COUNT; ++iType) {
        // Type 1 is the one without a texture, so it is looked up with the layout that has no
        // texture coordinate.
        const bool bTextured = iType != 1;
        const VertexElementDesc* pElements = bTextured ? TEXTURED_ELEMENTS : COLOURED_ELEMENTS;
        const s32 iCount = bTextured ? s32(std::size(TEXTURED_ELEMENTS)) : s32(std::size(COLOURED_ELEMENTS));
        for (s32 iRotated = 0; iRotated < 2; ++iRotated) {
            const s32 iNumber = TECHNIQUE_NUMBERS[iType][iRotated];
            // A number beyond the bank's count leaves its slot null. With 70 techniques, types 0,
            // 1, 11 and 12 would stay empty, as their numbers start at 72, while the others end at
            // 68.
            TechniqueRecord* pRecord = iNumber <= iTechniques ? FindTechnique(iNumber, pElements, iCount, 1) : nullptr;
            (iRotated ? g_Techniques.apRotated : g_Techniques.apPlain)[iType] = pRecord;
        }
    }
    g_Constants.vParam = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    g_Constants.vColorScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    g_Constants.avColorPair[0] = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    g_Constants.avColorPair[1] = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    // The three weights add up to 1, so white keeps a luminance of 1.
    g_Constants.avLuminance[0] = Vector4(0.299f, 0.587f, 0.114f, 0.0f);
    g_Constants.avLuminance[1] = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    g_Constants.avLuminance[2] = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    GetRenderStateCache().iDrawType2D = 0;
}

void DrawRect(const RectQuad* pRect, f32 fAngle)
{
    LockedVertexRange range;
    // A null rectangle draws nothing, unlike a null sprite, which has a default. The lock stands
    // last so that a skipped call takes no ring space.
    if (pRect == nullptr || GetDrawSequentialIndices() == nullptr ||
        LockDynamicVertices(CORNERS * sizeof(RectVertex), &range) == nullptr) {
        return;
    }
    Corner aCorners[CORNERS];
    Matrix44 mWvp;
    bool bRotated = false;
    QuadCorners(pRect->fX, pRect->fY, pRect->fWidth, pRect->fHeight, fAngle, aCorners, &mWvp, &bRotated);
    RectVertex* pWrite = static_cast<RectVertex*>(range.pWrite);
    for (u32 i = 0; i < CORNERS; ++i) {
        const RectVertex v = {aCorners[i].fX,    aCorners[i].fY, pRect->fDepth, pRect->fRed,
                              pRect->fGreen, pRect->fBlue,   pRect->fAlpha};
        std::memcpy(pWrite + i, &v, sizeof(v));
    }

    const s32 iType = Get2DDrawType();
    const bool bType = iType >= 0 && iType < DRAW_TYPE_2D_COUNT;
    TechniqueRecord* pTechnique = !bType ? nullptr : bRotated ? g_Techniques.apRotated[iType] : g_Techniques.apPlain[iType];
    SetTechniquePass(0);
    SetTechnique(pTechnique, SPRITE_DECL_RECT);
    if (pTechnique != nullptr) {
        SendCommon(bRotated ? &mWvp : nullptr);
        // Sent for whatever draw type is set, where a sprite chooses by type; the fog constants
        // are not sent here.
        SendVector(SHADER_CONST_PIXEL, PS_LIGHT_COL, g_Constants.avColorPair, 2);
        SendAlphaRef();
    }
    UnlockDynamicVertices(&range);
    DrawRange(range, sizeof(RectVertex), DRAW_KIND_TRIANGLE_STRIP, GetDrawSequentialIndices(), CORNERS, CORNERS);
}

void DrawSprite(const SpriteQuad* pQuad, f32 fAngle) { DrawSpriteQuad(pQuad, fAngle, true); }

void DrawSpritePlain(const SpriteQuad* pQuad, f32 fAngle) { DrawSpriteQuad(pQuad, fAngle, false); }

bool DrawVertices2D(const Vertex2D* pVertices, s32 iCount, bool bQuads)
{
    if (pVertices == nullptr || iCount <= 0) {
        return false;
    }
    // A count that is not a multiple of 4 falls back to a strip even with bQuads set: 6 vertices
    // become one strip of 4 triangles.
    const bool bQuadMode = bQuads && iCount % 4 == 0;
    IndexBuffer* pIndices = bQuadMode ? GetDrawQuadIndices() : GetDrawSequentialIndices();
    // 8 vertices as quads need 12 indices, two triangles of three for each quad.
    const s32 iIndices = bQuadMode ? QuadIndexCount(iCount) : iCount;
    // Refused before anything is written when the index buffer cannot take it.
    if (u32(iIndices) > IndexCapacity(pIndices) || u64(iCount) * sizeof(SpriteVertex) > UINT32_MAX) {
        return false;
    }
    LockedVertexRange range;
    // The product was checked in 64 bits above, so it cannot wrap here.
    if (LockDynamicVertices(u32(iCount) * sizeof(SpriteVertex), &range) == nullptr) {
        return false;
    }
    u8* pWrite = static_cast<u8*>(range.pWrite);
    for (s32 i = 0; i < iCount; ++i) {
        const Vertex2D& in = pVertices[i];
        SpriteVertex v;
        // The same mapping as an unrotated quad: 0, 0.5 and 1 become -1, 0 and 1 in x, and 1, 0
        // and -1 in y.
        v.fX = 2.0f * in.fX - 1.0f;
        v.fY = -(2.0f * in.fY - 1.0f);
        v.fZ = in.fDepth;
        v.uU = FloatToHalfTexCoord(in.fU);
        v.uV = FloatToHalfTexCoord(in.fV);
        v.fRed = in.fRed;
        v.fGreen = in.fGreen;
        v.fBlue = in.fBlue;
        v.fAlpha = in.fAlpha;
        std::memcpy(pWrite + size_t(i) * sizeof(SpriteVertex), &v, NO_CORNER_BYTES);
    }

    const s32 iType = Get2DDrawType();
    // Vertex lists take no angle, so just the plain slots are used and no matrix is sent.
    TechniqueRecord* pTechnique = iType >= 0 && iType < DRAW_TYPE_2D_COUNT ? g_Techniques.apPlain[iType] : nullptr;
    SetTechniquePass(0);
    SetTechnique(pTechnique, SPRITE_DECL_PLAIN);
    if (pTechnique != nullptr) {
        SendCommon(nullptr);
        SendVector(SHADER_CONST_PIXEL, PS_LIGHT_COL, g_Constants.avColorPair, 2);
        SendFogDefaults();
        SendAlphaRef();
    }
    UnlockDynamicVertices(&range);
    return DrawRange(range, sizeof(SpriteVertex), bQuadMode ? DRAW_KIND_TRIANGLE_LIST : DRAW_KIND_TRIANGLE_STRIP,
                     pIndices, iIndices, iCount);
}

bool DrawBuffered(s32 iKind, IndexBuffer* pIndices, s32 iCount, u32* pResult, s32 iMinIndex, s32 iMaxIndex)
{
    static constexpr PrimitiveType PRIMITIVES[] = {PRIM_TRIANGLE_STRIP, PRIM_TRIANGLE_LIST, PRIM_TRIANGLE_FAN,
                                                   PRIM_POINT_LIST,     PRIM_LINE_LIST,     PRIM_LINE_STRIP};
    Device* pDevice = GetRenderDevice();
    const s32 iIndices = IndicesNeeded(iKind, iCount);
    // A draw refused by the checks below keeps this value, so both the return value and *pResult
    // report a failure.
    Result eResult = RESULT_INVALID_CALL;
    // The order matters: -1 is ruled out before the cast to unsigned, and a need of 0 passes
    // without looking at the index buffer, which may then be null.
    if (pDevice != nullptr && iIndices >= 0 && (iIndices == 0 || u32(iIndices) <= IndexCapacity(pIndices))) {
        const PrimitiveType ePrimitive = PRIMITIVES[iKind];
        if (ePrimitive == PRIM_POINT_LIST) {
            eResult = pDevice->DrawPrimitive(ePrimitive, 0, u32(iCount));
        } else {
            u32 uPrimitives = 0;
            // Leftover indices are dropped: 10 give 3 triangles as a list, and 4 give 2 as a
            // strip. The strip and fan cases test the count first, as 1 - 2 cast to unsigned would
            // be a huge number.
            switch (ePrimitive) {
            case PRIM_TRIANGLE_LIST: uPrimitives = u32(iCount / 3); break;
            case PRIM_LINE_LIST: uPrimitives = u32(iCount / 2); break;
            case PRIM_LINE_STRIP: uPrimitives = iCount > 1 ? u32(iCount - 1) : 0; break;
            default: uPrimitives = iCount > 2 ? u32(iCount - 2) : 0; break;
            }
            // A quad draw of 12 indices over 8 vertices arrives with 0 and 7 and gives 8; iCount
            // would claim 12. Equal bounds mean no range was given.
            const u32 uVertices = iMinIndex < iMaxIndex ? u32(iMaxIndex - iMinIndex + 1) : u32(iCount);
            pDevice->SetIndices(pIndices);
            eResult = pDevice->DrawIndexedPrimitive(ePrimitive, 0, u32(iMinIndex), uVertices, 0, uPrimitives);
        }
        // Other failures, such as an invalid call, are returned to the caller without raising the
        // flag.
        if (IsDeviceError(eResult)) {
            SetDrawErrorFlags(DRAW_ERROR_DEVICE);
        }
    }
    if (pResult != nullptr) {
        *pResult = u32(eResult);
    }
    return Succeeded(eResult);
}

LockedVertexRange* LockDynamicVertices(u32 uSize, LockedVertexRange* pRange)
{
    VertexBuffer* pBuffer = GetVertexRingBuffer();
    const u32 uOffset = GetVertexRingOffset();
    VertexBufferDesc desc;
    // The offset is compared with the size before the subtraction, which would otherwise wrap.
    // Comparing with the space left also avoids an overflow in offset plus size: at offset 80 of
    // 100 bytes, a request for 36 is refused because 20 remain.
    if (pRange == nullptr || uSize == 0 || pBuffer == nullptr ||
        pBuffer->GetDesc(&desc) != RESULT_OK || uOffset > desc.uSize || uSize > desc.uSize - uOffset) {
        return nullptr;
    }
    void* pWrite = nullptr;
    if (pBuffer->Lock(uOffset, uSize, &pWrite, LOCK_DISCARD) != RESULT_OK) {
        return nullptr;
    }
    pRange->pWrite = pWrite;
    pRange->uOffset = uOffset;
    pRange->pBuffer = pBuffer;
    // The offset moves only after a successful lock, and does so at once, so the next lock gets
    // the bytes after these even if this draw fails. On failure neither *pRange nor the offset
    // changes.
    SetVertexRingOffset(uOffset + uSize);
    return pRange;
}

void UnlockDynamicVertices(LockedVertexRange* pRange)
{
    // pBuffer is not cleared, so a second call would unlock the buffer again; pair each successful
    // lock with one call.
    if (pRange != nullptr && pRange->pBuffer != nullptr) {
        pRange->pBuffer->Unlock();
    }
}

bool TestDrawError(s32 iBit) { return iBit == 0 && (GetDrawErrorFlags() & DRAW_ERROR_DEVICE) != 0; }

u16 FloatToHalfTexCoord(f32 f)
{
    u32 x;
    std::memcpy(&x, &f, sizeof(x));
    // Moves the sign from bit 31 to bit 15; the rest works on the magnitude alone.
    const u32 uSign = (x >> 16) & 0x8000u;
    const u32 uAbs = x & 0x7FFFFFFFu;
    // Without the sign, float bits sort like their magnitudes, so one integer comparison also
    // catches infinities and NaNs.
    if (uAbs > 0x47FFEFFFu) {
        return u16(uSign | 0x7FFFu);
    }
    // 0x38800000 is 2^-14, the smallest normal half.
    if (uAbs < 0x38800000u) {
        // Denormal half: the mantissa with its leading bit, shifted and rounded to nearest even.
        const u32 uExp = uAbs >> 23;
        // For 2^-15 the exponent field is 112 and the shift 14, so 0x800000 becomes 0x200, which
        // is 512 steps of 2^-24.
        const u32 uShift = 126u - uExp;
        // Anything below 2^-25 rounds to a signed zero. Leaving here also keeps the shifts below
        // 32 bits, since a zero input would give 126.
        if (uShift > 24) {
            return u16(uSign);
        }
        const u32 uMant = (uAbs & 0x7FFFFFu) | 0x800000u;
        u32 uHalf = uMant >> uShift;
        const u32 uRest = uMant & ((1u << uShift) - 1u);
        const u32 uTie = 1u << (uShift - 1u);
        // Rounds up past the halfway point, or exactly on it when the kept value is odd. A carry
        // from 0x3FF to 0x400 gives the smallest normal half, so it needs no special case.
        if (uRest > uTie || (uRest == uTie && (uHalf & 1u) != 0)) {
            ++uHalf;
        }
        return u16(uSign | uHalf);
    }
    // Adding 0xC8000000 subtracts 112 from the exponent field through unsigned wrap-around: 1.0 is
    // 0x3F800000, becomes 0x07800000 and ends as 0x3C00.
    const u32 uRebased = uAbs + 0xC8000000u;  // exponent bias 127 -> 15
    // Adds just under half a step, plus 1 when the lowest kept bit is odd, so an exact tie carries
    // only from an odd value.
    return u16(uSign | ((uRebased + 0x0FFFu + ((uRebased >> 13) & 1u)) >> 13));
}
