/*
 * Lays out model vertices and converts their file data in place. BuildKmdVertexElements turns
 * format flags into an element list and a stride, and the other steps take offsets and sizes from
 * that list. KmdVertexDataBytes uses it to size the file data; interleaved data then belongs to
 * ConvertPackedVertices and planar data to InterleaveVertices. Both swap colour bytes and rewrite
 * texture coordinates, so a buffer must go through one of them exactly once.
 */
#include "graphics/kmd/kmd_vertex.h"

#include <bit>
#include <cstring>
#include <limits>

#include "graphics/kmd/kmd_format.h"
#include "system/cmemory.h"

namespace {

u32 ElementSize(const VertexElementDesc& e)
{
    switch (e.iType) {
    case VERTEX_TYPE_FLOAT: return 4u * u32(e.iCount);
    case VERTEX_TYPE_HALF: return 2u * u32(e.iCount);
    default: return u32(e.iCount);  // bytes
    }
}

// Rounds up to a multiple of 16: 36 becomes 48, while 0 and 48 stay as they are.
u64 Padded16(u64 uBytes)
{
    return (uBytes + 15u) & ~u64(15u);
}

// The element's offset is the stride before it is added, so the order of calls fixes the layout.
// pElements must have room for one more entry.
void Append(VertexElementDesc* pElements, s32* piCount, u32* puStride, s32 iType, s16 iCount, s32 iUsage,
            s16 iIndex)
{
    VertexElementDesc& e = pElements[*piCount];
    e.uStream = 0;
    e.uOffset = static_cast<u16>(*puStride);
    e.iType = iType;
    e.iCount = iCount;
    e.iUsage = iUsage;
    e.iUsageIndex = iIndex;
    *puStride += ElementSize(e);
    ++*piCount;
}

void SwapColour(u8* p)
{
    const u8 u = p[0];
    p[0] = p[2];
    p[2] = u;
}

// Old and new forms both take four bytes, so offsets and stride stay valid. The pair s = 512, t =
// -512 becomes u = 0.5, v = 0.5.
void ConvertTexcoord(u8* p)
{
    const s16 s = KmdLoad<s16>(p);
    const s16 t = KmdLoad<s16>(p + 2);
    KmdStore<u16>(p, FloatToHalf(f32(s) / 1024.0f));
    KmdStore<u16>(p + 2, FloatToHalf(f32(t) / 1024.0f + 1.0f));
}

// Planar arrays in file order: usage and usage index of each, and whether the flags have it.
struct PlanarArray {
    s32 iUsage;
    s16 iIndex;
};
// This order decides where each planar array starts. It differs from the element list, where blend
// data directly follows the position.
constexpr PlanarArray PLANAR_ORDER[] = {
    {VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_NORMAL, 0},       {VERTEX_USAGE_TEXCOORD, 0},
    {VERTEX_USAGE_TEXCOORD, 1}, {VERTEX_USAGE_TEXCOORD, 2},     {VERTEX_USAGE_COLOR, 0},
    {VERTEX_USAGE_BLEND_WEIGHT, 0}, {VERTEX_USAGE_BLEND_INDICES, 0},
};

const VertexElementDesc* FindElement(const VertexElementDesc* pElements, s32 iElements, s32 iUsage, s16 iIndex)
{
    for (s32 i = 0; i < iElements; ++i) {
        if (pElements[i].iUsage == iUsage && pElements[i].iUsageIndex == iIndex) {
            return &pElements[i];
        }
    }
    return nullptr;
}

}  // namespace

u16 FloatToHalf(f32 f)
{
    const u32 b = std::bit_cast<u32>(f);
    u32 m = b & 0x7FFFFFFFu;
    u32 uMagnitude;
    // Larger values, infinities and NaNs saturate here; rounding them below could carry into bit
    // 15, which the mask would drop.
    if (m > 0x47FFEFFFu) {
        uMagnitude = 0x7FFFu;
    } else {
        if (m < 0x38800000u) {
            // Too small for a normal half: the implicit leading 1 is made explicit and shifted
            // down. 2^-15 has exponent field 112, so the shift is 1 and the result 0x0200. C++
            // leaves shifts of 32 or more undefined, hence the guard, which also handles zero.
            const u32 uShift = 113u - (m >> 23);
            m = uShift < 32u ? ((b & 0x007FFFFFu) | 0x00800000u) >> uShift : 0u;
        } else {
            // Changes the exponent bias from 127 to 15: 1.0f is 0x3F800000, becomes 0x07800000
            // here and 0x3C00 after the shift by 13.
            m -= 0x38000000u;
        }
        // Adding 0x0FFF rounds to nearest; the extra bit lifts an exact tie only when the kept
        // value is odd.
        uMagnitude = ((m + 0x0FFFu + ((m >> 13) & 1u)) >> 13) & 0x7FFFu;
    }
    return static_cast<u16>(uMagnitude | ((b >> 16) & 0x8000u));
}

// Position, packed normal and texture set 0 get offsets 0, 12 and 16 and a stride of 20. With
// every element present the list has eight entries, exactly KMD_VERTEX_ELEMENTS_MAX.
s32 BuildKmdVertexElements(u16 uFlags, VertexElementDesc* pElements, u32* puStride)
{
    s32 iCount = 0;
    u32 uStride = 0;
    if (uFlags & KMD_FLAG_POSITION) {
        Append(pElements, &iCount, &uStride, VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_POSITION, 0);
    }
    if (uFlags & KMD_FLAG_SKIN) {
        Append(pElements, &iCount, &uStride, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_BLEND_WEIGHT, 0);
        Append(pElements, &iCount, &uStride, VERTEX_TYPE_UBYTE, 4, VERTEX_USAGE_BLEND_INDICES, 0);
    }
    if (uFlags & KMD_FLAG_NORMAL) {
        if (uFlags & KMD_FLAG_PACKED_NORMAL) {
            Append(pElements, &iCount, &uStride, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_NORMAL, 0);
        } else {
            Append(pElements, &iCount, &uStride, VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_NORMAL, 0);
        }
    }
    if (uFlags & KMD_FLAG_COLOR) {
        Append(pElements, &iCount, &uStride, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_COLOR, 0);
    }
    const u16 auUv[3] = {KMD_FLAG_UV0, KMD_FLAG_UV1, KMD_FLAG_UV2};
    for (s16 i = 0; i < 3; ++i) {
        if (uFlags & auUv[i]) {
            Append(pElements, &iCount, &uStride, VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, i);
        }
    }
    *puStride = uStride;
    return iCount;
}

u64 KmdVertexDataBytes(u16 uFlags, u32 uCount)
{
    VertexElementDesc aElements[KMD_VERTEX_ELEMENTS_MAX];
    u32 uStride = 0;
    const s32 iElements = BuildKmdVertexElements(uFlags, aElements, &uStride);
    if (uFlags & KMD_FLAG_INTERLEAVED) {
        return u64(uCount) * uStride;
    }
    u64 uBytes = 0;
    for (s32 i = 0; i < iElements; ++i) {
        // Each array is padded on its own: three vertices with position and one texture set take
        // 48 + 16 = 64 bytes, against 48 interleaved.
        uBytes += Padded16(u64(uCount) * ElementSize(aElements[i]));
    }
    return uBytes;
}

void ConvertPackedVertices(u8* pData, u32 uCount, const VertexElementDesc* pElements, s32 iElements, u32 uStride)
{
    for (u32 v = 0; v < uCount; ++v) {
        u8* pVertex = pData + size_t(v) * uStride;
        for (s32 i = 0; i < iElements; ++i) {
            if (pElements[i].iUsage == VERTEX_USAGE_COLOR) {
                SwapColour(pVertex + pElements[i].uOffset);
            } else if (pElements[i].iUsage == VERTEX_USAGE_TEXCOORD) {
                ConvertTexcoord(pVertex + pElements[i].uOffset);
            }
        }
    }
}

bool InterleaveVertices(u8* pData, u32 uCount, const VertexElementDesc* pElements, s32 iElements, u32 uStride)
{
    const u64 uBytes = u64(uCount) * uStride;
    // The size is passed to MemAlloc as s32, so a larger total is refused before the cast.
    if (uBytes > u64(std::numeric_limits<s32>::max())) {
        return false;
    }
    MemAllocInfo temp;
    // Allocating before any conversion is what leaves pData untouched on failure. With zero bytes
    // nothing is allocated, copied back or freed.
    if (uBytes != 0 && !CMemory::MemAlloc(&temp, s32(uBytes), MEM_KIND_MODEL, 16, "CKmd::InterleaveVertices")) {
        return false;
    }

    // Where each element's array starts in the file's data.
    const u8* apArray[KMD_VERTEX_ELEMENTS_MAX] = {};
    u64 uAt = 0;
    for (const PlanarArray& a : PLANAR_ORDER) {
        const VertexElementDesc* pElement = FindElement(pElements, iElements, a.iUsage, a.iIndex);
        if (pElement == nullptr) {
            continue;
        }
        u8* pArray = pData + uAt;
        const u32 uSize = ElementSize(*pElement);
        for (u32 v = 0; v < uCount; ++v) {
            if (a.iUsage == VERTEX_USAGE_COLOR) {
                SwapColour(pArray + size_t(v) * uSize);
            } else if (a.iUsage == VERTEX_USAGE_TEXCOORD) {
                ConvertTexcoord(pArray + size_t(v) * uSize);
            }
        }
        // Filed under the element's index in the list, which turns file order into declaration
        // order for the copy below.
        apArray[pElement - pElements] = pArray;
        uAt += Padded16(u64(uCount) * uSize);
    }

    for (u32 v = 0; v < uCount; ++v) {
        u8* pVertex = temp.m_pData + size_t(v) * uStride;
        for (s32 i = 0; i < iElements; ++i) {
            const u32 uSize = ElementSize(pElements[i]);
            // With three vertices of position and one texture set, vertex 1 takes bytes 12 and 52
            // onwards of pData into the record at 16.
            std::memcpy(pVertex + pElements[i].uOffset, apArray[i] + size_t(v) * uSize, uSize);
        }
    }
    if (uBytes != 0) {
        // Records are gathered apart because writing them straight into pData would overwrite
        // arrays not yet read. They fit, since only padding is dropped.
        std::memcpy(pData, temp.m_pData, size_t(uBytes));
        CMemory::MemFree(&temp);
    }
    return true;
}
