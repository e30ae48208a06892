/*
 * Turns caller-supplied vertex records into compact ring-buffer vertices and draws them at once.
 * The setters only change the shared g_Prim, which the next draw reads; InitPrimTechniques must
 * run before DrawPrim can find a technique for a type. A draw checks its settings and buffer
 * limits first, then locks ring space, converts the records, unlocks, sets the technique and
 * constants, binds the stream and issues the call. An early failure therefore leaves shader
 * constants and bindings as they were.
 */
#include "graphics/prim_drawer.h"

#include <cstring>

#include "graphics/draw_host.h"
#include "graphics/render_host.h"
#include "graphics/sprite_draw.h"
#include "graphics/std_shader_constants.h"
#include "graphics/vertex_decl.h"
#include "platform/device.h"

using namespace plat;

namespace {

PrimDrawer g_Prim;

// uStride is the size of a converted vertex in the ring, uInputSize that of the caller's record;
// the two differ wherever components are packed.
struct PrimTypeInfo {
    u32 uStride;
    s32 iDeclaration;
    s32 iTechnique;
    u32 uInputSize;
};
// Indexed by PRIM_VERTEX_*, in step with TYPE_ELEMENTS. Each stride must equal the end of the
// type's element list and the bytes WriteVertex produces: type 0 has 12 for position, 4 for two
// halves and 16 for colour, which makes 32.
constexpr PrimTypeInfo TYPES[PRIM_VERTEX_TYPE_COUNT] = {
    {32, 2, 5, sizeof(PrimVertexTex)},       {28, 0, 4, sizeof(PrimVertexColor)},
    {36, 5, 23, sizeof(PrimVertexNormalTex)}, {32, 6, 22, sizeof(PrimVertexNormal)},
    {36, 5, 24, sizeof(PrimVertexNormalTex)}, {36, 4, 35, sizeof(PrimVertexTwoTex)},
    {28, 0, 83, sizeof(PrimVertexColor)},
};

// Element lists of the ring vertices.
constexpr VertexElementDesc POSITION = {0, 0, VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_POSITION, 0};
constexpr VertexElementDesc ELEMENTS_TEX[] = {
    POSITION,
    {0, 12, VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, 0},
    {0, 16, VERTEX_TYPE_FLOAT, 4, VERTEX_USAGE_COLOR, 0},
};
constexpr VertexElementDesc ELEMENTS_COLOR[] = {
    POSITION,
    {0, 12, VERTEX_TYPE_FLOAT, 4, VERTEX_USAGE_COLOR, 0},
};
constexpr VertexElementDesc ELEMENTS_NORMAL_TEX[] = {
    POSITION,
    {0, 12, VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, 0},
    {0, 16, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_NORMAL, 0},
    {0, 20, VERTEX_TYPE_FLOAT, 4, VERTEX_USAGE_COLOR, 0},
};
constexpr VertexElementDesc ELEMENTS_NORMAL[] = {
    POSITION,
    {0, 12, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_NORMAL, 0},
    {0, 16, VERTEX_TYPE_FLOAT, 4, VERTEX_USAGE_COLOR, 0},
};
constexpr VertexElementDesc ELEMENTS_TWO_TEX[] = {
    POSITION,
    {0, 12, VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, 0},
    {0, 16, VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, 1},
    {0, 20, VERTEX_TYPE_FLOAT, 4, VERTEX_USAGE_COLOR, 0},
};

struct ElementList {
    const VertexElementDesc* pElements;
    s32 iCount;
};
// Takes the count from the array type, so a list can gain an element without a separate number to
// update.
template <size_t N>
constexpr ElementList List(const VertexElementDesc (&a)[N])
{
    return {a, s32(N)};
}
constexpr ElementList TYPE_ELEMENTS[PRIM_VERTEX_TYPE_COUNT] = {
    List(ELEMENTS_TEX),        List(ELEMENTS_COLOR),    List(ELEMENTS_NORMAL_TEX), List(ELEMENTS_NORMAL),
    List(ELEMENTS_NORMAL_TEX), List(ELEMENTS_TWO_TEX), List(ELEMENTS_COLOR),
};

bool ValidType(s32 iType) { return iType >= 0 && iType < PRIM_VERTEX_TYPE_COUNT; }

// Writer of ring vertices: appends values in order.
struct RingWriter {
    // Next byte to write. Each method moves it on by what it wrote, so the call order in
    // WriteVertex has to match the offsets in the element lists.
    u8* p;
    void Floats(const f32* pValues, u32 uCount)
    {
        std::memcpy(p, pValues, uCount * sizeof(f32));
        p += uCount * sizeof(f32);
    }
    void Float3(f32 x, f32 y, f32 z)
    {
        const f32 af[3] = {x, y, z};
        Floats(af, 3);
    }
    void Half2(f32 u, f32 v)
    {
        const u16 au[2] = {FloatToHalfTexCoord(u), FloatToHalfTexCoord(v)};
        std::memcpy(p, au, sizeof(au));
        p += sizeof(au);
    }
    void Normal(const Vector4& n)
    {
        // The zero fourth byte fills the four-component element and keeps the colour behind it at
        // its declared offset.
        const u8 au[4] = {PackNormalComponent(n.x), PackNormalComponent(n.y), PackNormalComponent(n.z), 0};
        std::memcpy(p, au, sizeof(au));
        p += sizeof(au);
    }
    // Reads four floats starting at x, which relies on x, y, z and w lying next to each other in
    // Vector4.
    void Color(const Vector4& c) { Floats(&c.x, 4); }
};

// Converts one input record of a type into its ring vertex.
void WriteVertex(s32 iType, const u8* pInput, u8* pOut)
{
    RingWriter w{pOut};
    switch (iType) {
    case PRIM_VERTEX_TEX: {
        PrimVertexTex v;
        // Copying into a local first means the caller's array needs no particular alignment.
        std::memcpy(&v, pInput, sizeof(v));
        w.Float3(v.fX, v.fY, v.fZ);
        w.Half2(v.fU, v.fV);
        // Takes fRed to fAlpha as one run of four floats, so their order in the record matters.
        w.Floats(&v.fRed, 4);
        break;
    }
    case PRIM_VERTEX_COLOR:
    case PRIM_VERTEX_COLOR2:
        // This record already has the ring layout, seven floats or 28 bytes, so it is copied
        // whole.
        std::memcpy(pOut, pInput, sizeof(PrimVertexColor));
        break;
    case PRIM_VERTEX_NORMAL_TEX:
    case PRIM_VERTEX_NORMAL_TEX2: {
        PrimVertexNormalTex v;
        std::memcpy(&v, pInput, sizeof(v));
        w.Float3(v.vPosition.x, v.vPosition.y, v.vPosition.z);
        w.Half2(v.fU, v.fV);
        w.Normal(v.vNormal);
        w.Color(v.vColor);
        break;
    }
    case PRIM_VERTEX_NORMAL: {
        PrimVertexNormal v;
        std::memcpy(&v, pInput, sizeof(v));
        w.Float3(v.vPosition.x, v.vPosition.y, v.vPosition.z);
        w.Normal(v.vNormal);
        w.Color(v.vColor);
        break;
    }
    case PRIM_VERTEX_TWO_TEX: {
        PrimVertexTwoTex v;
        std::memcpy(&v, pInput, sizeof(v));
        w.Float3(v.fX, v.fY, v.fZ);
        w.Half2(v.fU0, v.fV0);
        w.Half2(v.fU1, v.fV1);
        w.Floats(&v.fRed, 4);
        break;
    }
    default:
        break;
    }
}

}  // namespace

PrimDrawer& GetPrimDrawer() { return g_Prim; }

u32 GetPrimVertexStride(s32 iType) { return ValidType(iType) ? TYPES[iType].uStride : 0; }

s32 GetPrimDeclaration(s32 iType) { return ValidType(iType) ? TYPES[iType].iDeclaration : -1; }

s32 GetPrimTechniqueNumber(s32 iType) { return ValidType(iType) ? TYPES[iType].iTechnique : -1; }

void SetPrimVertexType(s32 iType) { g_Prim.iVertexType = iType; }

void SetPrimKind(s32 iKind) { g_Prim.iKind = iKind; }

void SetPrimWorld(const Matrix44& m) { g_Prim.mWorld = m; }

void SetPrimView(const Matrix44& m) { g_Prim.mView = m; }

void SetPrimProjection(const Matrix44& m) { g_Prim.mProjection = m; }

bool DrawPrim(const void* pVertices, s32 iCount)
{
    const s32 iType = g_Prim.iVertexType;
    // The check guards the array index; for an invalid type the null passed on does not matter,
    // because the call below rejects the type itself.
    return DrawPrimWithTechnique(pVertices, iCount, ValidType(iType) ? g_Prim.apTechnique[iType] : nullptr);
}

bool DrawPrimWithTechnique(const void* pVertices, s32 iCount, TechniqueRecord* pTechnique)
{
    const s32 iType = g_Prim.iVertexType;
    const s32 iKind = g_Prim.iKind;
    if (pVertices == nullptr || iCount <= 0 || !ValidType(iType) || iKind < 0 || iKind >= PRIM_KIND_COUNT) {
        return false;
    }
    const PrimTypeInfo& info = TYPES[iType];
    // 8 quad vertices go through the quad indices, while 6 fall back to sequential indices and are
    // drawn as two plain triangles.
    const bool bQuads = iKind == PRIM_KIND_QUADS && iCount % 4 == 0;
    IndexBuffer* pIndices = bQuads ? GetDrawQuadIndices() : GetDrawSequentialIndices();
    const s32 iIndices = bQuads ? QuadIndexCount(iCount) : iCount;
    // Half the buffer size is its capacity at two bytes an index. The byte total is formed in 64
    // bits because 200,000,000 vertices of 36 bytes would wrap in 32 bits and lock far too little.
    IndexBufferDesc desc;
    if (pIndices == nullptr || pIndices->GetDesc(&desc) != RESULT_OK || u32(iIndices) > desc.uSize / 2 ||
        u64(iCount) * info.uStride > UINT32_MAX) {
        return false;  // the buffers cannot take it: nothing is written
    }
    LockedVertexRange range;
    if (LockDynamicVertices(u32(iCount) * info.uStride, &range) == nullptr) {
        return false;
    }
    const u8* pInput = static_cast<const u8*>(pVertices);
    u8* pOut = static_cast<u8*>(range.pWrite);
    for (s32 i = 0; i < iCount; ++i) {
        // Input and output advance by different steps: for type 0 each 36-byte record becomes a
        // 32-byte vertex.
        WriteVertex(iType, pInput + size_t(i) * info.uInputSize, pOut + size_t(i) * info.uStride);
    }
    UnlockDynamicVertices(&range);

    SetTechnique(pTechnique, info.iDeclaration);
    // The store has to be filled before ApplyConstants, or the draw would use the matrices left by
    // earlier drawing.
    StdShaderConstants& std = GetStdShaderConstants();
    std.mWorld = g_Prim.mWorld;
    std.mView = g_Prim.mView;
    std.mProjection = g_Prim.mProjection;
    std.vParam = Vector4(g_Prim.fPointSize, 0.0f, 0.0f, 0.0f);
    GetShaderControl()->ApplyConstants(pTechnique, 0);
    if (Device* pDevice = GetRenderDevice()) {
        pDevice->SetStreamSource(0, range.pBuffer, range.uOffset, info.uStride);
    }
    // Indexed by PRIM_KIND_*. Quads map to a triangle list because the quad indices already split
    // them into triangles.
    static constexpr s32 DRAW_KINDS[PRIM_KIND_COUNT] = {DRAW_KIND_TRIANGLE_LIST, DRAW_KIND_TRIANGLE_STRIP,
                                                        DRAW_KIND_TRIANGLE_FAN, DRAW_KIND_TRIANGLE_LIST};
    return DrawBuffered(DRAW_KINDS[iKind], pIndices, iIndices, nullptr, 0, QuadVertexRangeEnd(iIndices, iCount));
}

void InitPrimTechniques()
{
    const s32 iTechniques = GetShaderControl()->GetTechniqueCount();
    for (s32 t = 0; t < PRIM_VERTEX_TYPE_COUNT; ++t) {
        const ElementList& list = TYPE_ELEMENTS[t];
        // A technique number above the bank's count leaves the slot null, and DrawPrim then draws
        // with whatever shaders are bound.
        g_Prim.apTechnique[t] = TYPES[t].iTechnique <= iTechniques && list.pElements != nullptr && list.iCount > 0
                                    ? FindTechnique(TYPES[t].iTechnique, list.pElements, list.iCount, 1)
                                    : nullptr;
    }
    // Calling this again also discards the caller's type, kind and world; view and projection are
    // left alone.
    g_Prim.iVertexType = PRIM_VERTEX_TEX;
    g_Prim.iKind = PRIM_KIND_STRIP;
    g_Prim.fPointSize = 0.1f;
    g_Prim.mWorld.InitIdentity();
}

u8 PackNormalComponent(f32 fN)
{
    // Maps -1 to 0, 0 to 127 and 1 to 254, so 255 is reached only by inputs slightly above 1.
    const f32 f = (fN + 1.0f) * 127.0f;
    if (!(f > 0.0f)) {
        return 0;  // below the range, or NaN
    }
    // The limit comes before the cast because converting a float too large for a byte is
    // undefined.
    return f >= 255.0f ? u8(255) : u8(f);
}
