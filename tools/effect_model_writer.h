// Writer of effect model data ("BR3M", version 35), filling the records of
// src/effect/runtime/bm3_model.h.
//
//   Bm3MeshDesc mesh;                            // one triangle
//   mesh.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0)};
//   mesh.indices = {0, 1, 2};
//   mesh.textureNames[0] = "smoke";
//   std::vector<u8> image = WriteBm3Model({{mesh}});
//
// The image holds the header (0x40 bytes), the mesh table, the string area,
// the vertex area, the index area (16-bit indices up to 65535 vertices,
// 32-bit above) and the area-table area. Each mesh's cumulative area table
// is computed from its triangles unless given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "effect/runtime/bm3_model.h"

struct Bm3VertexDesc {
    f32 afPosition[3] = {};
    f32 afNormal[3] = {0.0f, 1.0f, 0.0f};
};

inline Bm3VertexDesc Bm3Vertex(f32 x, f32 y, f32 z)
{
    Bm3VertexDesc v;
    v.afPosition[0] = x;
    v.afPosition[1] = y;
    v.afPosition[2] = z;
    return v;
}

struct Bm3MeshDesc {
    u8 auColor[4] = {255, 255, 255, 255};      // red, green, blue, alpha
    u32 uWord0C = 0;
    std::optional<std::string> textureNames[2];
    u32 uVertexStride = 32;                     // at least 28
    std::vector<Bm3VertexDesc> vertices;
    std::vector<u32> indices;
    std::vector<f32> areaTable;                 // empty: computed
};

struct Bm3ModelDesc {
    std::vector<Bm3MeshDesc> meshes;
};

// Where the parts of a written image lie, for tests that damage one.
struct Bm3ModelLayout {
    Bm3ModelAreaOffsets areas{};
    std::vector<u32> meshEntries;               // file offset of each mesh entry
    std::vector<u32> meshIndices;               // file offset of each mesh's index array
};

std::vector<u8> WriteBm3Model(const Bm3ModelDesc& desc, Bm3ModelLayout* pLayout = nullptr);
