// Helpers over the device layer's numbers.
#include "platform/gfx_enums.h"

namespace plat {

// Answers sizing and validity questions about raw device-layer codes: how many vertices a draw
// uses, whether a number is a render state, and how many bytes a vertex element or a whole
// fixed-function vertex takes. The functions share no state and do not call one another, so they
// can be used in any order. Unknown input is reported through the return value, false or 0, so a
// caller that divides by a size or indexes with it must test for 0 first.
u32 VerticesForPrimitives(PrimitiveType type, u32 uPrimitiveCount)
{
    // The arithmetic is 64-bit so that large counts do not wrap: 0x60000000 triangles in a list
    // need 0x120000000 vertices, which would become 0x20000000 in 32 bits.
    const u64 n = uPrimitiveCount;
    u64 v = 0;
    switch (type) {
    case PRIM_POINT_LIST: v = n; break;
    case PRIM_LINE_LIST: v = n * 2; break;
    // A strip shares vertices, so 4 lines take 5. Zero primitives must give 0, not the 1 that n +
    // 1 would yield.
    case PRIM_LINE_STRIP: v = n == 0 ? 0 : n + 1; break;
    case PRIM_TRIANGLE_LIST: v = n * 3; break;
    case PRIM_TRIANGLE_STRIP:
    case PRIM_TRIANGLE_FAN: v = n == 0 ? 0 : n + 2; break;
    default: return 0;
    }
    // A count that does not fit saturates to the largest u32 instead of wrapping to a small,
    // plausible one.
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(v);
}

// The codes have gaps (10 and 138, for example), so being below RENDER_STATE_SLOTS is not enough.
// A state added to the enum must be listed here too, or it is rejected.
bool IsRenderState(u32 uState)
{
    switch (uState) {
    case RS_DEPTH_ENABLE: case RS_FILL_MODE: case RS_SHADE_MODE: case RS_DEPTH_WRITE_ENABLE:
    case RS_ALPHA_TEST_ENABLE: case RS_LAST_PIXEL: case RS_SRC_BLEND: case RS_DEST_BLEND:
    case RS_CULL_MODE: case RS_DEPTH_FUNC: case RS_ALPHA_REF: case RS_ALPHA_FUNC:
    case RS_DITHER_ENABLE: case RS_ALPHA_BLEND_ENABLE: case RS_FOG_ENABLE: case RS_SPECULAR_ENABLE:
    case RS_FOG_COLOR: case RS_FOG_TABLE_MODE: case RS_FOG_START: case RS_FOG_END:
    case RS_FOG_DENSITY: case RS_RANGE_FOG_ENABLE: case RS_STENCIL_ENABLE: case RS_STENCIL_FAIL:
    case RS_STENCIL_DEPTH_FAIL: case RS_STENCIL_PASS: case RS_STENCIL_FUNC: case RS_STENCIL_REF:
    case RS_STENCIL_MASK: case RS_STENCIL_WRITE_MASK: case RS_TEXTURE_FACTOR:
    case RS_CLIPPING: case RS_LIGHTING: case RS_AMBIENT: case RS_FOG_VERTEX_MODE:
    case RS_COLOR_VERTEX: case RS_LOCAL_VIEWER: case RS_NORMALIZE_NORMALS:
    case RS_DIFFUSE_MATERIAL_SOURCE: case RS_SPECULAR_MATERIAL_SOURCE:
    case RS_AMBIENT_MATERIAL_SOURCE: case RS_EMISSIVE_MATERIAL_SOURCE: case RS_VERTEX_BLEND:
    case RS_CLIP_PLANE_ENABLE: case RS_POINT_SIZE: case RS_POINT_SIZE_MIN:
    case RS_POINT_SPRITE_ENABLE: case RS_POINT_SCALE_ENABLE: case RS_POINT_SCALE_A:
    case RS_POINT_SCALE_B: case RS_POINT_SCALE_C: case RS_MULTISAMPLE_ANTIALIAS:
    case RS_MULTISAMPLE_MASK: case RS_PATCH_EDGE_STYLE: case RS_DEBUG_MONITOR_TOKEN:
    case RS_POINT_SIZE_MAX: case RS_INDEXED_VERTEX_BLEND_ENABLE: case RS_COLOR_WRITE_ENABLE:
    case RS_TWEEN_FACTOR: case RS_BLEND_OP: case RS_POSITION_DEGREE: case RS_NORMAL_DEGREE:
    case RS_SCISSOR_TEST_ENABLE: case RS_SLOPE_SCALE_DEPTH_BIAS: case RS_ANTIALIASED_LINE_ENABLE:
    case RS_MIN_TESSELLATION_LEVEL: case RS_MAX_TESSELLATION_LEVEL: case RS_ADAPTIVE_TESS_X:
    case RS_ADAPTIVE_TESS_Y: case RS_ADAPTIVE_TESS_Z: case RS_ADAPTIVE_TESS_W:
    case RS_ENABLE_ADAPTIVE_TESSELLATION: case RS_TWO_SIDED_STENCIL_MODE:
    case RS_CCW_STENCIL_FAIL: case RS_CCW_STENCIL_DEPTH_FAIL: case RS_CCW_STENCIL_PASS:
    case RS_CCW_STENCIL_FUNC: case RS_COLOR_WRITE_ENABLE1: case RS_COLOR_WRITE_ENABLE2:
    case RS_COLOR_WRITE_ENABLE3: case RS_BLEND_FACTOR: case RS_SRGB_WRITE_ENABLE:
    case RS_DEPTH_BIAS: case RS_SEPARATE_ALPHA_BLEND_ENABLE: case RS_SRC_BLEND_ALPHA:
    case RS_DEST_BLEND_ALPHA: case RS_BLEND_OP_ALPHA:
        return true;
    default:
        // The wrap states are two runs of eight, 128..135 and 198..205, of which only the first
        // code has a name.
        return (uState >= RS_WRAP0 && uState < RS_WRAP0 + 8) || (uState >= RS_WRAP8 && uState < RS_WRAP8 + 8);
    }
}

u32 DeclTypeSize(u32 uType)
{
    switch (uType) {
    case DECLTYPE_FLOAT1: return 4;
    case DECLTYPE_FLOAT2: return 8;
    case DECLTYPE_FLOAT3: return 12;
    case DECLTYPE_FLOAT4: return 16;
    case DECLTYPE_COLOR: return 4;
    case DECLTYPE_UBYTE4: return 4;
    case DECLTYPE_SHORT2: return 4;
    case DECLTYPE_SHORT4: return 8;
    case DECLTYPE_UBYTE4N: return 4;
    case DECLTYPE_SHORT2N: return 4;
    case DECLTYPE_SHORT4N: return 8;
    case DECLTYPE_USHORT2N: return 4;
    case DECLTYPE_USHORT4N: return 8;
    case DECLTYPE_UDEC3: return 4;
    case DECLTYPE_DEC3N: return 4;
    case DECLTYPE_FLOAT16_2: return 4;
    case DECLTYPE_FLOAT16_4: return 8;
    default: return 0;
    }
}

// Adds up the parts the bits select. 0x142 is position 12, diffuse 4 and one two-float texture set
// 8, so 24 bytes.
u32 VertexFormatStride(u32 uFvf)
{
    u32 uSize = 0;
    switch (uFvf & FVF_POSITION_MASK) {
    case 0: break;
    case FVF_XYZ: uSize = 12; break;
    case FVF_XYZRHW: uSize = 16; break;
    // FVF_XYZW shares bit 0x002 with FVF_XYZ; the mask includes 0x4000 to tell 16 bytes from 12.
    case FVF_XYZW: uSize = 16; break;
    // Each step from B1 to B5 adds one 4-byte blend value to the 12-byte position.
    case FVF_XYZB1: uSize = 16; break;
    case FVF_XYZB2: uSize = 20; break;
    case FVF_XYZB3: uSize = 24; break;
    case FVF_XYZB4: uSize = 28; break;
    case FVF_XYZB5: uSize = 32; break;
    default: return 0;
    }
    if ((uFvf & FVF_POSITION_MASK) == 0) {
        return 0;  // a vertex format needs a position
    }
    if (uFvf & FVF_NORMAL) uSize += 12;
    if (uFvf & FVF_PSIZE) uSize += 4;
    if (uFvf & FVF_DIFFUSE) uSize += 4;
    if (uFvf & FVF_SPECULAR) uSize += 4;
    const u32 uTexCount = (uFvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // The four-bit count can reach 15, but bits 16..31 hold size codes for eight sets only; a
    // ninth would shift by 32, which is undefined.
    if (uTexCount > 8) {
        return 0;
    }
    for (u32 i = 0; i < uTexCount; ++i) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static const u32 kSetBytes[4] = {8, 12, 16, 4};
        uSize += kSetBytes[(uFvf >> (16 + 2 * i)) & 3];
    }
    return uSize;
}

}  // namespace plat
