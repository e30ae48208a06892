// Numbers of the graphics device layer.
//
// The game's data and code pass these numbers through unchanged: blend
// presets, comparison and stencil indices, sampler and addressing codes,
// texture formats stored in texture entries, render-state codes such as the
// depth bias of the outline pass, shader token streams, result codes that the
// frame loop compares against. Every enumeration below therefore carries
// exactly the numbers that data uses; do not renumber them.
#pragma once

#include "base/types.h"

namespace plat {

// ---------------------------------------------------------------- results --
// Result of every device call. Success values have the top bit clear.
enum Result : u32 {
    RESULT_OK = 0x00000000u,
    RESULT_FAIL = 0x80004005u,               // unspecified failure
    RESULT_OUT_OF_MEMORY = 0x8007000Eu,      // system memory exhausted
    RESULT_OUT_OF_VIDEO_MEMORY = 0x8876017Cu,
    RESULT_WAS_STILL_DRAWING = 0x8876021Cu,
    RESULT_DRIVER_INTERNAL_ERROR = 0x88760827u,
    RESULT_NOT_FOUND = 0x88760866u,
    RESULT_MORE_DATA = 0x88760867u,
    RESULT_DEVICE_LOST = 0x88760868u,
    RESULT_DEVICE_NOT_RESET = 0x88760869u,
    RESULT_NOT_AVAILABLE = 0x8876086Au,
    RESULT_INVALID_DEVICE = 0x8876086Bu,
    RESULT_INVALID_CALL = 0x8876086Cu,
    RESULT_INVALID_DATA = 0x88760B59u,       // an image file that cannot be read
};

inline bool Failed(Result r) { return (static_cast<u32>(r) & 0x80000000u) != 0; }
inline bool Succeeded(Result r) { return !Failed(r); }

// ------------------------------------------------------- device creation --
enum DeviceType : u32 {
    DEVICE_HARDWARE = 1,
    DEVICE_REFERENCE = 2,
    DEVICE_SOFTWARE = 3,
};

// Behaviour flags of device creation (bits may be combined).
enum CreateFlags : u32 {
    CREATE_FPU_PRESERVE = 0x00000002u,
    CREATE_MULTITHREADED = 0x00000004u,
    CREATE_PURE_DEVICE = 0x00000010u,
    CREATE_SOFTWARE_VERTEX_PROCESSING = 0x00000020u,
    CREATE_HARDWARE_VERTEX_PROCESSING = 0x00000040u,
    CREATE_MIXED_VERTEX_PROCESSING = 0x00000080u,
};

enum SwapEffect : u32 {
    SWAP_DISCARD = 1,
    SWAP_FLIP = 2,
    SWAP_COPY = 3,
};

// Presentation intervals (PresentParams::uPresentationInterval).
enum PresentInterval : u32 {
    PRESENT_INTERVAL_DEFAULT = 0x00000000u,
    PRESENT_INTERVAL_ONE = 0x00000001u,
    PRESENT_INTERVAL_TWO = 0x00000002u,
    PRESENT_INTERVAL_THREE = 0x00000004u,
    PRESENT_INTERVAL_FOUR = 0x00000008u,
    PRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
};

// ------------------------------------------------------------- resources --
enum Pool : u32 {
    POOL_DEFAULT = 0,     // video memory: lost on reset; a live one blocks Reset
    POOL_MANAGED = 1,     // kept by the device, survives Reset
    POOL_SYSTEM_MEM = 2,  // system memory, lockable, not bindable as a texture
    POOL_SCRATCH = 3,     // system memory, any format, never bound
};

// Usage bits of resources, and the query bits of Display::CheckDeviceFormat.
enum Usage : u32 {
    USAGE_NONE = 0,
    USAGE_RENDER_TARGET = 0x00000001u,
    USAGE_DEPTH_STENCIL = 0x00000002u,
    USAGE_WRITE_ONLY = 0x00000008u,
    USAGE_SOFTWARE_PROCESSING = 0x00000010u,
    USAGE_DONOT_CLIP = 0x00000020u,
    USAGE_POINTS = 0x00000040u,
    USAGE_DYNAMIC = 0x00000200u,
    USAGE_AUTOGEN_MIPMAP = 0x00000400u,
    USAGE_QUERY_FILTER = 0x00020000u,
    USAGE_QUERY_VERTEX_TEXTURE = 0x00100000u,
};

enum ResourceType : u32 {
    RESOURCE_SURFACE = 1,
    RESOURCE_VOLUME = 2,
    RESOURCE_TEXTURE = 3,
    RESOURCE_VOLUME_TEXTURE = 4,
    RESOURCE_CUBE_TEXTURE = 5,
    RESOURCE_VERTEX_BUFFER = 6,
    RESOURCE_INDEX_BUFFER = 7,
};

enum LockFlags : u32 {
    LOCK_NONE = 0,
    LOCK_READ_ONLY = 0x00000010u,
    LOCK_NO_SYSLOCK = 0x00000800u,
    LOCK_NO_OVERWRITE = 0x00001000u,  // dynamic buffers: no data in use is touched
    LOCK_DISCARD = 0x00002000u,       // dynamic resources: old contents are dropped
    LOCK_DONOT_WAIT = 0x00004000u,
    LOCK_NO_DIRTY_UPDATE = 0x00008000u,
};

enum ClearFlags : u32 {
    CLEAR_TARGET = 0x00000001u,
    CLEAR_DEPTH = 0x00000002u,
    CLEAR_STENCIL = 0x00000004u,
};

enum BackBufferType : u32 {
    BACK_BUFFER_MONO = 0,
};

// ------------------------------------------------------------------ draws --
enum PrimitiveType : u32 {
    PRIM_POINT_LIST = 1,
    PRIM_LINE_LIST = 2,
    PRIM_LINE_STRIP = 3,
    PRIM_TRIANGLE_LIST = 4,
    PRIM_TRIANGLE_STRIP = 5,
    PRIM_TRIANGLE_FAN = 6,
};

// Vertices (or indices) that `uPrimitiveCount` primitives of `type` use; 0 for an unknown type.
u32 VerticesForPrimitives(PrimitiveType type, u32 uPrimitiveCount);

// ----------------------------------------------------------- render state --
// Render-state codes. The value of each state is a 32-bit word; float states
// (depth bias, point sizes, fog range) carry the float's bit pattern.
enum RenderStateType : u32 {
    RS_DEPTH_ENABLE = 7,          // DepthBufferMode
    RS_FILL_MODE = 8,             // FillMode
    RS_SHADE_MODE = 9,
    RS_DEPTH_WRITE_ENABLE = 14,
    RS_ALPHA_TEST_ENABLE = 15,
    RS_LAST_PIXEL = 16,
    RS_SRC_BLEND = 19,            // Blend
    RS_DEST_BLEND = 20,           // Blend
    RS_CULL_MODE = 22,            // CullMode
    RS_DEPTH_FUNC = 23,           // Compare
    RS_ALPHA_REF = 24,            // 0..255
    RS_ALPHA_FUNC = 25,           // Compare
    RS_DITHER_ENABLE = 26,
    RS_ALPHA_BLEND_ENABLE = 27,
    RS_FOG_ENABLE = 28,
    RS_SPECULAR_ENABLE = 29,
    RS_FOG_COLOR = 34,
    RS_FOG_TABLE_MODE = 35,
    RS_FOG_START = 36,
    RS_FOG_END = 37,
    RS_FOG_DENSITY = 38,
    RS_RANGE_FOG_ENABLE = 48,
    RS_STENCIL_ENABLE = 52,
    RS_STENCIL_FAIL = 53,         // StencilOp
    RS_STENCIL_DEPTH_FAIL = 54,   // StencilOp
    RS_STENCIL_PASS = 55,         // StencilOp
    RS_STENCIL_FUNC = 56,         // Compare
    RS_STENCIL_REF = 57,
    RS_STENCIL_MASK = 58,
    RS_STENCIL_WRITE_MASK = 59,
    RS_TEXTURE_FACTOR = 60,
    RS_WRAP0 = 128,               // .. RS_WRAP0 + 7
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOG_VERTEX_MODE = 140,
    RS_COLOR_VERTEX = 141,
    RS_LOCAL_VIEWER = 142,
    RS_NORMALIZE_NORMALS = 143,
    RS_DIFFUSE_MATERIAL_SOURCE = 145,   // MaterialSource
    RS_SPECULAR_MATERIAL_SOURCE = 146,
    RS_AMBIENT_MATERIAL_SOURCE = 147,
    RS_EMISSIVE_MATERIAL_SOURCE = 148,
    RS_VERTEX_BLEND = 151,
    RS_CLIP_PLANE_ENABLE = 152,
    RS_POINT_SIZE = 154,          // float
    RS_POINT_SIZE_MIN = 155,      // float
    RS_POINT_SPRITE_ENABLE = 156,
    RS_POINT_SCALE_ENABLE = 157,
    RS_POINT_SCALE_A = 158,       // float
    RS_POINT_SCALE_B = 159,       // float
    RS_POINT_SCALE_C = 160,       // float
    RS_MULTISAMPLE_ANTIALIAS = 161,
    RS_MULTISAMPLE_MASK = 162,
    RS_PATCH_EDGE_STYLE = 163,
    RS_DEBUG_MONITOR_TOKEN = 165,
    RS_POINT_SIZE_MAX = 166,      // float
    RS_INDEXED_VERTEX_BLEND_ENABLE = 167,
    RS_COLOR_WRITE_ENABLE = 168,  // ColorWrite bits
    RS_TWEEN_FACTOR = 170,
    RS_BLEND_OP = 171,            // BlendOp
    RS_POSITION_DEGREE = 172,
    RS_NORMAL_DEGREE = 173,
    RS_SCISSOR_TEST_ENABLE = 174,
    RS_SLOPE_SCALE_DEPTH_BIAS = 175,  // float
    RS_ANTIALIASED_LINE_ENABLE = 176,
    RS_MIN_TESSELLATION_LEVEL = 178,
    RS_MAX_TESSELLATION_LEVEL = 179,
    RS_ADAPTIVE_TESS_X = 180,
    RS_ADAPTIVE_TESS_Y = 181,
    RS_ADAPTIVE_TESS_Z = 182,
    RS_ADAPTIVE_TESS_W = 183,
    RS_ENABLE_ADAPTIVE_TESSELLATION = 184,
    RS_TWO_SIDED_STENCIL_MODE = 185,
    RS_CCW_STENCIL_FAIL = 186,
    RS_CCW_STENCIL_DEPTH_FAIL = 187,
    RS_CCW_STENCIL_PASS = 188,
    RS_CCW_STENCIL_FUNC = 189,
    RS_COLOR_WRITE_ENABLE1 = 190,
    RS_COLOR_WRITE_ENABLE2 = 191,
    RS_COLOR_WRITE_ENABLE3 = 192,
    RS_BLEND_FACTOR = 193,
    RS_SRGB_WRITE_ENABLE = 194,
    RS_DEPTH_BIAS = 195,          // float
    RS_WRAP8 = 198,               // .. RS_WRAP8 + 7
    RS_SEPARATE_ALPHA_BLEND_ENABLE = 206,
    RS_SRC_BLEND_ALPHA = 207,     // Blend
    RS_DEST_BLEND_ALPHA = 208,    // Blend
    RS_BLEND_OP_ALPHA = 209,      // BlendOp
};
constexpr u32 RENDER_STATE_SLOTS = 210;  // render-state codes are below this
// True for a code that names a render state.
bool IsRenderState(u32 uState);

enum DepthBufferMode : u32 { DEPTH_OFF = 0, DEPTH_ON = 1, DEPTH_W = 2 };
enum FillMode : u32 { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum ShadeMode : u32 { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum CullMode : u32 { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };

// Comparison functions (depth, alpha and stencil tests).
enum Compare : u32 {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESS_EQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOT_EQUAL = 6,
    CMP_GREATER_EQUAL = 7,
    CMP_ALWAYS = 8,
};

enum Blend : u32 {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRC_COLOR = 3,
    BLEND_INV_SRC_COLOR = 4,
    BLEND_SRC_ALPHA = 5,
    BLEND_INV_SRC_ALPHA = 6,
    BLEND_DEST_ALPHA = 7,
    BLEND_INV_DEST_ALPHA = 8,
    BLEND_DEST_COLOR = 9,
    BLEND_INV_DEST_COLOR = 10,
    BLEND_SRC_ALPHA_SAT = 11,
    BLEND_BOTH_SRC_ALPHA = 12,
    BLEND_BOTH_INV_SRC_ALPHA = 13,
    BLEND_BLEND_FACTOR = 14,
    BLEND_INV_BLEND_FACTOR = 15,
};

enum BlendOp : u32 {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REV_SUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};

enum StencilOp : u32 {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    STENCILOP_INCR_SAT = 4,
    STENCILOP_DECR_SAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};

enum MaterialSource : u32 { MATERIAL_SOURCE_MATERIAL = 0, MATERIAL_SOURCE_COLOR1 = 1, MATERIAL_SOURCE_COLOR2 = 2 };

enum ColorWrite : u32 {
    COLOR_WRITE_RED = 0x1u,
    COLOR_WRITE_GREEN = 0x2u,
    COLOR_WRITE_BLUE = 0x4u,
    COLOR_WRITE_ALPHA = 0x8u,
};

// ---------------------------------------------------------- sampler state --
enum SamplerStateType : u32 {
    SAMP_ADDRESS_U = 1,       // TextureAddress
    SAMP_ADDRESS_V = 2,
    SAMP_ADDRESS_W = 3,
    SAMP_BORDER_COLOR = 4,
    SAMP_MAG_FILTER = 5,      // TextureFilter
    SAMP_MIN_FILTER = 6,
    SAMP_MIP_FILTER = 7,
    SAMP_MIPMAP_LOD_BIAS = 8, // float
    SAMP_MAX_MIP_LEVEL = 9,
    SAMP_MAX_ANISOTROPY = 10,
    SAMP_SRGB_TEXTURE = 11,
    SAMP_ELEMENT_INDEX = 12,
    SAMP_DMAP_OFFSET = 13,
};
constexpr u32 SAMPLER_STATE_SLOTS = 14;

enum TextureAddress : u32 {
    ADDRESS_WRAP = 1,
    ADDRESS_MIRROR = 2,
    ADDRESS_CLAMP = 3,
    ADDRESS_BORDER = 4,
    ADDRESS_MIRROR_ONCE = 5,
};

enum TextureFilter : u32 {
    FILTER_NONE = 0,
    FILTER_POINT = 1,
    FILTER_LINEAR = 2,
    FILTER_ANISOTROPIC = 3,
};

// Sampler numbers: pixel samplers 0..15, then the displacement-map sampler
// and the four vertex-texture samplers.
constexpr u32 PIXEL_SAMPLER_COUNT = 16;
constexpr u32 DISPLACEMENT_SAMPLER = 256;
constexpr u32 VERTEX_SAMPLER0 = 257;
constexpr u32 VERTEX_SAMPLER_COUNT = 4;

// ---------------------------------------------------- texture-stage state --
// Fixed-function texture blending of stages 0..7.
enum TextureStageStateType : u32 {
    TSS_COLOR_OP = 1,         // TextureOp
    TSS_COLOR_ARG1 = 2,       // TextureArg
    TSS_COLOR_ARG2 = 3,
    TSS_ALPHA_OP = 4,
    TSS_ALPHA_ARG1 = 5,
    TSS_ALPHA_ARG2 = 6,
    TSS_BUMP_ENV_MAT00 = 7,
    TSS_BUMP_ENV_MAT01 = 8,
    TSS_BUMP_ENV_MAT10 = 9,
    TSS_BUMP_ENV_MAT11 = 10,
    TSS_TEX_COORD_INDEX = 11,
    TSS_BUMP_ENV_LSCALE = 22,
    TSS_BUMP_ENV_LOFFSET = 23,
    TSS_TEXTURE_TRANSFORM_FLAGS = 24,
    TSS_COLOR_ARG0 = 26,
    TSS_ALPHA_ARG0 = 27,
    TSS_RESULT_ARG = 28,
    TSS_CONSTANT = 32,
};
constexpr u32 TEXTURE_STAGE_STATE_SLOTS = 33;
constexpr u32 TEXTURE_STAGE_COUNT = 8;

enum TextureOp : u32 {
    TOP_DISABLE = 1,
    TOP_SELECT_ARG1 = 2,
    TOP_SELECT_ARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE_2X = 5,
    TOP_MODULATE_4X = 6,
    TOP_ADD = 7,
    TOP_ADD_SIGNED = 8,
    TOP_ADD_SIGNED_2X = 9,
    TOP_SUBTRACT = 10,
    TOP_ADD_SMOOTH = 11,
    TOP_BLEND_DIFFUSE_ALPHA = 12,
    TOP_BLEND_TEXTURE_ALPHA = 13,
    TOP_BLEND_FACTOR_ALPHA = 14,
    TOP_BLEND_TEXTURE_ALPHA_PM = 15,
    TOP_BLEND_CURRENT_ALPHA = 16,
    TOP_PREMODULATE = 17,
    TOP_MODULATE_ALPHA_ADD_COLOR = 18,
    TOP_MODULATE_COLOR_ADD_ALPHA = 19,
    TOP_MODULATE_INV_ALPHA_ADD_COLOR = 20,
    TOP_MODULATE_INV_COLOR_ADD_ALPHA = 21,
    TOP_BUMP_ENV_MAP = 22,
    TOP_BUMP_ENV_MAP_LUMINANCE = 23,
    TOP_DOT_PRODUCT3 = 24,
    TOP_MULTIPLY_ADD = 25,
    TOP_LERP = 26,
};

enum TextureArg : u32 {
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    TA_TEMP = 5,
    TA_CONSTANT = 6,
    TA_COMPLEMENT = 0x10,       // modifier bit
    TA_ALPHA_REPLICATE = 0x20,  // modifier bit
};

// ------------------------------------------------------------- transforms --
enum TransformType : u32 {
    TRANSFORM_VIEW = 2,
    TRANSFORM_PROJECTION = 3,
    TRANSFORM_TEXTURE0 = 16,    // .. TRANSFORM_TEXTURE0 + 7
    TRANSFORM_WORLD = 256,      // world matrix n is TRANSFORM_WORLD + n, n < 256
};

// ---------------------------------------------------------- vertex input --
// Element types of a vertex declaration.
enum DeclType : u8 {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_COLOR = 4,       // 4 bytes B, G, R, A read as (R, G, B, A)
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_SHORT2 = 6,
    DECLTYPE_SHORT4 = 7,
    DECLTYPE_UBYTE4N = 8,
    DECLTYPE_SHORT2N = 9,
    DECLTYPE_SHORT4N = 10,
    DECLTYPE_USHORT2N = 11,
    DECLTYPE_USHORT4N = 12,
    DECLTYPE_UDEC3 = 13,
    DECLTYPE_DEC3N = 14,
    DECLTYPE_FLOAT16_2 = 15,
    DECLTYPE_FLOAT16_4 = 16,
    DECLTYPE_UNUSED = 17,     // only in the end marker
};
// Bytes of one element of `type`; 0 for an unknown type or DECLTYPE_UNUSED.
u32 DeclTypeSize(u32 uType);

enum DeclMethod : u8 {
    DECLMETHOD_DEFAULT = 0,
    DECLMETHOD_PARTIAL_U = 1,
    DECLMETHOD_PARTIAL_V = 2,
    DECLMETHOD_CROSS_UV = 3,
    DECLMETHOD_UV = 4,
    DECLMETHOD_LOOKUP = 5,
    DECLMETHOD_LOOKUP_PRESAMPLED = 6,
};

enum DeclUsage : u8 {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLEND_WEIGHT = 1,
    DECLUSAGE_BLEND_INDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_PSIZE = 4,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_TESS_FACTOR = 8,
    DECLUSAGE_POSITIONT = 9,
    DECLUSAGE_COLOR = 10,
    DECLUSAGE_FOG = 11,
    DECLUSAGE_DEPTH = 12,
    DECLUSAGE_SAMPLE = 13,
};

// Fixed-function vertex format bits (the portrait meshes use 0x102 and 0x142).
enum VertexFormatBits : u32 {
    FVF_XYZ = 0x002u,
    FVF_XYZRHW = 0x004u,
    FVF_XYZB1 = 0x006u,
    FVF_XYZB2 = 0x008u,
    FVF_XYZB3 = 0x00Au,
    FVF_XYZB4 = 0x00Cu,
    FVF_XYZB5 = 0x00Eu,
    FVF_XYZW = 0x4002u,
    FVF_POSITION_MASK = 0x400Eu,
    FVF_NORMAL = 0x010u,
    FVF_PSIZE = 0x020u,
    FVF_DIFFUSE = 0x040u,
    FVF_SPECULAR = 0x080u,
    FVF_TEXCOUNT_MASK = 0xF00u,
    FVF_TEXCOUNT_SHIFT = 8,
    FVF_TEX1 = 0x100u,
    FVF_TEX2 = 0x200u,
    FVF_LASTBETA_UBYTE4 = 0x1000u,
    FVF_LASTBETA_COLOR = 0x8000u,
};
// Bytes of one vertex of a fixed-function format; 0 for an invalid format.
u32 VertexFormatStride(u32 uFvf);

// ----------------------------------------------------------------- loader --
// Special values of the texture loader (image_loader.h).
constexpr u32 SIZE_DEFAULT = 0xFFFFFFFFu;          // from the file, rounded up to a power of two
constexpr u32 SIZE_DEFAULT_NONPOW2 = 0xFFFFFFFEu;  // from the file, as it is
constexpr u32 SIZE_FROM_FILE = 0xFFFFFFFDu;        // from the file (sizes and mip levels)

enum ImageFilter : u32 {
    IMAGE_FILTER_DEFAULT = 0xFFFFFFFFu,  // box for mips, triangle-like (linear) otherwise
    IMAGE_FILTER_NONE = 1,               // no scaling: pixels outside the source are transparent black
    IMAGE_FILTER_POINT = 2,
    IMAGE_FILTER_LINEAR = 3,
    IMAGE_FILTER_TRIANGLE = 4,
    IMAGE_FILTER_BOX = 5,
};

}  // namespace plat
