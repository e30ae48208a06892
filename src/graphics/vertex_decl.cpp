/*
 * Keeps the fixed table of vertex layouts and answers questions about it in both directions. By
 * index it hands out a layout's device element list or its stride; from a described element list
 * it finds the index. For that search the renderer's own usage and type codes are first mapped to
 * device codes and then compared with the table. The table is constant and its order is part of
 * the contract, because callers use fixed indexes and the first match wins.
 */
#include "graphics/vertex_decl.h"

using namespace plat;

namespace {

// Every element built here lies in stream 0 with the default method, so a described element in
// another stream can match no declaration.
constexpr VertexElement E(u16 uOffset, u8 uType, u8 uUsage, u8 uIndex = 0)
{
    return VertexElement{0, uOffset, uType, DECLMETHOD_DEFAULT, uUsage, uIndex};
}
constexpr VertexElement END = VERTEX_ELEMENT_END;

// The array has one place more than the largest element count, for the end marker, which iCount
// leaves out.
struct DeclDesc {
    VertexElement aElements[VERTEX_DECL_MAX_ELEMENTS + 1];
    s32 iCount;
    u32 uStride;
};

constexpr u8 F1 = DECLTYPE_FLOAT1, F2 = DECLTYPE_FLOAT2, F3 = DECLTYPE_FLOAT3, F4 = DECLTYPE_FLOAT4;
constexpr u8 H2 = DECLTYPE_FLOAT16_2, H4 = DECLTYPE_FLOAT16_4, UB4 = DECLTYPE_UBYTE4, UB4N = DECLTYPE_UBYTE4N;
constexpr u8 POS = DECLUSAGE_POSITION, TEX = DECLUSAGE_TEXCOORD, COL = DECLUSAGE_COLOR, NRM = DECLUSAGE_NORMAL;
constexpr u8 BW = DECLUSAGE_BLEND_WEIGHT, BI = DECLUSAGE_BLEND_INDICES, PSZ = DECLUSAGE_PSIZE;

// The position in this table is the declaration index, so entries must not be reordered. Offsets
// are packed without gaps and the stride is their end: in entry 1 the position takes 12 bytes, the
// two-float texture coordinate 8 and the four-float colour 16, giving offsets 0, 12, 20 and stride
// 36.
const DeclDesc g_aDecls[VERTEX_DECL_COUNT] = {
    {{E(0, F3, POS), E(12, F4, COL), END}, 2, 28},
    {{E(0, F3, POS), E(12, F2, TEX), E(20, F4, COL), END}, 3, 36},
    {{E(0, F3, POS), E(12, H2, TEX), E(16, F4, COL), END}, 3, 32},
    {{E(0, F3, POS), E(12, H2, TEX), E(16, F4, COL), E(32, UB4, COL, 1), END}, 4, 36},
    {{E(0, F3, POS), E(12, H2, TEX), E(16, H2, TEX, 1), E(20, F4, COL), END}, 4, 36},
    {{E(0, F3, POS), E(12, H2, TEX), E(16, UB4N, NRM), E(20, F4, COL), END}, 4, 36},
    {{E(0, F3, POS), E(12, UB4N, NRM), E(16, F4, COL), END}, 3, 32},
    {{E(0, F3, POS), E(12, F1, PSZ), E(16, H4, TEX), E(24, F4, COL), END}, 4, 40},
    {{E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, UB4N, NRM), E(24, UB4N, COL), E(28, H2, TEX), END},
     6, 32},
    {{E(0, F3, POS), E(12, UB4N, NRM), E(16, UB4N, COL), E(20, H2, TEX), END}, 4, 24},
    {{E(0, F3, POS), E(12, UB4N, COL), E(16, H2, TEX), END}, 3, 20},
    {{E(0, F3, POS), E(12, UB4N, COL), END}, 2, 16},
    {{E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, UB4N, COL), E(24, H2, TEX), END}, 5, 28},
    {{E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, UB4N, NRM), E(24, H2, TEX), END}, 5, 28},
    {{E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, UB4N, NRM), E(24, H2, TEX), E(28, H2, TEX, 1), END},
     6, 32},
    {{E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, H2, TEX), END}, 4, 24},
    {{E(0, F3, POS), E(12, UB4N, NRM), E(16, H2, TEX), END}, 3, 20},
    {{E(0, F3, POS), E(12, H2, TEX), END}, 2, 16},
};

}  // namespace

const VertexElement* GetVertexDeclElements(s32 iIndex, s32* piCount)
{
    if (iIndex < 0 || iIndex >= VERTEX_DECL_COUNT) {
        if (piCount) *piCount = 0;
        return nullptr;
    }
    if (piCount) *piCount = g_aDecls[iIndex].iCount;
    // Points into the constant table, so the caller neither frees nor changes it.
    return g_aDecls[iIndex].aElements;
}

u32 GetVertexDeclStride(s32 iIndex)
{
    return (iIndex >= 0 && iIndex < VERTEX_DECL_COUNT) ? g_aDecls[iIndex].uStride : 0;
}

s32 MapVertexElementType(s32 iType, s32 iCount)
{
    if (iCount < 1 || iCount > 4) {
        return -1;
    }
    switch (iType) {
    case VERTEX_TYPE_UBYTE:
        return iCount == 4 ? DECLTYPE_UBYTE4 : -1;
    case VERTEX_TYPE_UBYTE_NORM:
        return iCount == 4 ? DECLTYPE_UBYTE4N : -1;
    case VERTEX_TYPE_SHORT:
        return iCount == 2 ? DECLTYPE_SHORT2 : iCount == 4 ? DECLTYPE_SHORT4 : -1;
    case VERTEX_TYPE_HALF:
        return iCount == 2 ? DECLTYPE_FLOAT16_2 : iCount == 4 ? DECLTYPE_FLOAT16_4 : -1;
    case VERTEX_TYPE_FLOAT:
        // Relies on the four float types having consecutive codes: count 3 gives DECLTYPE_FLOAT1 +
        // 2, which is DECLTYPE_FLOAT3.
        return DECLTYPE_FLOAT1 + (iCount - 1);
    case VERTEX_TYPE_COLOR:
        return iCount == 4 ? DECLTYPE_COLOR : -1;
    default:
        return -1;
    }
}

s32 MapVertexElementUsage(s32 iUsage)
{
    // Indexed directly by the VERTEX_USAGE codes, so the order here must follow their numbers.
    static constexpr s32 aMap[] = {DECLUSAGE_POSITION, DECLUSAGE_NORMAL,      DECLUSAGE_TEXCOORD,
                                   DECLUSAGE_COLOR,    DECLUSAGE_BLEND_INDICES, DECLUSAGE_BLEND_WEIGHT,
                                   DECLUSAGE_PSIZE,    DECLUSAGE_FOG,         DECLUSAGE_BINORMAL,
                                   DECLUSAGE_TANGENT};
    if (iUsage < 0 || iUsage >= s32(sizeof(aMap) / sizeof(aMap[0]))) {
        return -1;
    }
    return aMap[iUsage];
}

s32 FindVertexDeclaration(const VertexElementDesc* pElements, s32 iCount)
{
    if (iCount < 0 || (iCount > 0 && pElements == nullptr)) {
        return -1;
    }
    for (s32 d = 0; d < VERTEX_DECL_COUNT; ++d) {
        const DeclDesc& decl = g_aDecls[d];
        // Comparing the counts first also keeps the element loop inside the table's array.
        if (decl.iCount != iCount) {
            continue;
        }
        bool bMatch = true;
        for (s32 i = 0; i < iCount && bMatch; ++i) {
            const VertexElement& de = decl.aElements[i];
            const VertexElementDesc& e = pElements[i];
            // An unknown usage or type maps to -1, which equals no value in the table, so such an
            // element makes the declaration fail without a separate check.
            bMatch = MapVertexElementUsage(e.iUsage) == de.uUsage && e.iUsageIndex == de.uUsageIndex &&
                     e.uStream == de.uStream && MapVertexElementType(e.iType, e.iCount) == de.uType;
        }
        if (bMatch) {
            return d;
        }
    }
    return -1;
}
