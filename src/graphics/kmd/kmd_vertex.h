// Vertex data of "kmd0" images: the element list a format's flags give, the
// bytes its vertex data takes in the file, and the conversion (in place) to
// what the vertex declaration reads.
//
// File forms: interleaved (KMD_FLAG_INTERLEAVED) is one record per vertex in
// element order; planar is one array per element, each padded to a multiple
// of 16 bytes, in the order positions, normals, texture coordinate sets 0..2,
// colours, blend weights, blend indices. In both, a texture coordinate is two
// signed 16-bit numbers with 10 fraction bits and the colour's first and
// third bytes are swapped against the declaration's order.
//
// Converted form: interleaved in element order, texture coordinates as half
// floats (u = s / 1024, v = t / 1024 + 1), colour bytes in declaration order.
#pragma once

#include "graphics/vertex_decl.h"
#include "base/types.h"

constexpr s32 KMD_VERTEX_ELEMENTS_MAX = 8;

// Nearest half float (ties to even); magnitudes above the largest half give 0x7FFF.
u16 FloatToHalf(f32 f);

// Appends the elements of the flags in declaration order (position, blend
// weights, blend indices, normal, colour, texture coordinate sets 0..2),
// each at the stride so far. Returns the element count; *puStride gets the
// vertex size.
s32 BuildKmdVertexElements(u16 uFlags, VertexElementDesc* pElements, u32* puStride);

// Bytes the file's vertex data takes for uCount vertices: uCount x stride
// interleaved, the sum of the padded arrays planar.
u64 KmdVertexDataBytes(u16 uFlags, u32 uCount);

// Converts interleaved vertex data in place.
void ConvertPackedVertices(u8* pData, u32 uCount, const VertexElementDesc* pElements, s32 iElements, u32 uStride);
// Converts planar vertex data in place: its arrays become interleaved
// records at the start of pData. False (data untouched) when the temporary
// array cannot be had.
bool InterleaveVertices(u8* pData, u32 uCount, const VertexElementDesc* pElements, s32 iElements, u32 uStride);
