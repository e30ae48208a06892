// The renderer's 18 fixed vertex declarations and its own description of a
// vertex element, matched against them.
//
// Declarations 0..7 serve the 2-D and primitive drawers by fixed index;
// 8..17 are found for models by element matching (FindVertexDeclaration).
// The device objects are created by InitRenderStates (render_state.h).
#pragma once

#include "platform/device.h"
#include "base/types.h"

constexpr s32 VERTEX_DECL_COUNT = 18;
constexpr s32 VERTEX_DECL_MAX_ELEMENTS = 6;  // elements before the end marker

// Component type codes of VertexElementDesc.
constexpr s32 VERTEX_TYPE_UBYTE = 0;
constexpr s32 VERTEX_TYPE_UBYTE_NORM = 2;
constexpr s32 VERTEX_TYPE_SHORT = 5;
constexpr s32 VERTEX_TYPE_HALF = 6;
constexpr s32 VERTEX_TYPE_FLOAT = 7;
constexpr s32 VERTEX_TYPE_COLOR = 8;

// Usage codes of VertexElementDesc.
constexpr s32 VERTEX_USAGE_POSITION = 0;
constexpr s32 VERTEX_USAGE_NORMAL = 1;
constexpr s32 VERTEX_USAGE_TEXCOORD = 2;
constexpr s32 VERTEX_USAGE_COLOR = 3;
constexpr s32 VERTEX_USAGE_BLEND_INDICES = 4;
constexpr s32 VERTEX_USAGE_BLEND_WEIGHT = 5;
constexpr s32 VERTEX_USAGE_PSIZE = 6;
constexpr s32 VERTEX_USAGE_FOG = 7;
constexpr s32 VERTEX_USAGE_BINORMAL = 8;
constexpr s32 VERTEX_USAGE_TANGENT = 9;

// One vertex element as models, the technique lookup and the drawers describe it.
struct VertexElementDesc {
    u16 uStream;
    u16 uOffset;
    s32 iType;        // component type code
    s16 iCount;       // components, 1..4
    s32 iUsage;       // usage code
    s16 iUsageIndex;
};

// The declaration's elements: a pointer to its list (end marker included)
// and the number before the marker. Null for an index outside 0..17.
const plat::VertexElement* GetVertexDeclElements(s32 iIndex, s32* piCount = nullptr);
// Bytes per vertex that the drawing code streams declaration iIndex with (0 outside 0..17).
u32 GetVertexDeclStride(s32 iIndex);

// Device element type of a (type, count) pair; -1 for a pair with none.
s32 MapVertexElementType(s32 iType, s32 iCount);
// Device usage of a usage code; -1 for an unknown code.
s32 MapVertexElementUsage(s32 iUsage);

// Index of the first declaration whose elements match the list in number,
// order, usage, usage index, stream and type (offsets are not compared);
// -1 when none does or the list is null with a count above 0.
s32 FindVertexDeclaration(const VertexElementDesc* pElements, s32 iCount);
