/*
 * Packs mesh descriptions into one model image. Each mesh appends its strings, vertices, indices
 * and triangle areas to four separate buffers, and its table entry records offsets relative to
 * them. Once all meshes are in, the buffers are joined behind the header and mesh table, and their
 * starts are noted in the header. The header is thus written twice, first to hold its place and
 * last with the starts filled in.
 */
#include "tools/effect_model_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/table_bytes.h"

namespace {

constexpr u32 HEADER_BYTES = 0x40;

// Pads by the buffer's own size: 6 bytes aligned to 4 gain two zeros, 8 gain none. The alignment
// must not be 0.
void Align(CTableBytes* pOut, size_t uAlign)
{
    while (pOut->Size() % uAlign != 0) {
        pOut->U8(0);
    }
}

// Cumulative triangle areas of a mesh.
std::vector<f32> AreaTable(const Bm3MeshDesc& mesh)
{
    std::vector<f32> table;
    f32 fSum = 0.0f;
    // One or two indices left over at the end form no triangle: seven indices give two table
    // entries.
    for (size_t t = 0; t + 3 <= mesh.indices.size(); t += 3) {
        const f32* p[3];
        for (u32 k = 0; k < 3; ++k) {
            const u32 i = mesh.indices[t + k];
            // An index past the vertices counts as vertex 0 here, though the index itself is
            // written unchanged. A mesh with a triangle needs at least one vertex for this.
            p[k] = i < mesh.vertices.size() ? mesh.vertices[i].afPosition : mesh.vertices[0].afPosition;
        }
        const f32 e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const f32 e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const f32 c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // Half the length of the edges' cross product: edges (1,0,0) and (0,2,0) give (0,0,2) and
        // so an area of 1. A following triangle of area 3 is entered as 4.
        fSum += 0.5f * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        table.push_back(fSum);
    }
    return table;
}

}  // namespace

std::vector<u8> WriteBm3Model(const Bm3ModelDesc& desc, Bm3ModelLayout* pLayout)
{
    const size_t uMeshes = desc.meshes.size();
    std::vector<Bm3MeshEntry> entries(uMeshes);
    CTableBytes strings;
    CTableBytes vertices;
    CTableBytes indices;
    CTableBytes areas;
    std::vector<u32> indexOffsets;
    for (size_t m = 0; m < uMeshes; ++m) {
        const Bm3MeshDesc& mesh = desc.meshes[m];
        Bm3MeshEntry& e = entries[m];
        e = Bm3MeshEntry{};
        std::memcpy(e.auColor, mesh.auColor, 4);
        e.uWord0C = mesh.uWord0C;
        for (u32 l = 0; l < 2; ++l) {
            e.auTextureName[l] = BM3_MODEL_NO_NAME;
            if (mesh.textureNames[l]) {
                e.auTextureName[l] = static_cast<u32>(strings.Size());
                strings.CString(*mesh.textureNames[l]);
            }
        }
        e.uVertexStride = mesh.uVertexStride;
        e.uVertexCount = static_cast<u32>(mesh.vertices.size());
        Align(&vertices, 4);
        e.uVertices = static_cast<u32>(vertices.Size());
        for (const Bm3VertexDesc& v : mesh.vertices) {
            // Each vertex takes exactly the stride. A stride below 12 cuts the position short, and
            // the normal is written only when all its 12 bytes fit.
            std::vector<u8> bytes(mesh.uVertexStride, 0);
            std::memcpy(bytes.data(), v.afPosition, std::min<size_t>(12, bytes.size()));
            if (bytes.size() >= BM3_MODEL_NORMAL_OFFSET + 12) {
                std::memcpy(bytes.data() + BM3_MODEL_NORMAL_OFFSET, v.afNormal, 12);
            }
            vertices.Raw(bytes.data(), bytes.size());
        }
        e.uIndexCount = static_cast<u32>(mesh.indices.size());
        Align(&indices, 4);
        e.uIndices = static_cast<u32>(indices.Size());
        indexOffsets.push_back(e.uIndices);
        // The vertex count picks the width, not the index values, so in a 16-bit mesh an index of
        // 65541 is stored as 5.
        const bool bWide = e.uVertexCount > BM3_MODEL_MAX_16BIT_VERTICES;
        for (u32 i : mesh.indices) {
            if (bWide) {
                indices.U32(i);
            } else {
                indices.U16(static_cast<u16>(i));
            }
        }
        // A table given by the description is used as it is, and its last entry becomes the total
        // area even if it does not match the triangles.
        const std::vector<f32> table = mesh.areaTable.empty() ? AreaTable(mesh) : mesh.areaTable;
        e.uAreaTable = static_cast<u32>(areas.Size());
        e.fTotalArea = table.empty() ? 0.0f : table.back();
        areas.Raw(table.data(), table.size() * sizeof(f32));
    }

    Bm3ModelHeader header{};
    header.uMagic = BM3_MODEL_MAGIC;
    header.uVersion = BM3_MODEL_VERSION;
    // The count is stored in one byte, so 255 meshes is the limit.
    header.uMeshCount = static_cast<u8>(uMeshes);
    CTableBytes out;
    out.Raw(&header, sizeof(header));
    Align(&out, HEADER_BYTES);
    header.areas.uMeshTable = static_cast<u32>(out.Size());
    out.Raw(entries.data(), entries.size() * sizeof(Bm3MeshEntry));
    header.areas.uStrings = static_cast<u32>(out.Size());
    out.Raw(strings.Bytes().data(), strings.Size());
    Align(&out, 4);
    header.areas.uVertices = static_cast<u32>(out.Size());
    out.Raw(vertices.Bytes().data(), vertices.Size());
    Align(&out, 4);
    header.areas.uIndices = static_cast<u32>(out.Size());
    out.Raw(indices.Bytes().data(), indices.Size());
    Align(&out, 4);
    header.areas.uAreaTables = static_cast<u32>(out.Size());
    out.Raw(areas.Bytes().data(), areas.Size());
    std::memcpy(out.Bytes().data(), &header, sizeof(header));
    if (pLayout != nullptr) {
        pLayout->areas = header.areas;
        pLayout->meshEntries.clear();
        pLayout->meshIndices.clear();
        for (size_t m = 0; m < uMeshes; ++m) {
            // Unlike the entries' own offsets, these count from the start of the image: an index
            // area at 400 and a mesh at 8 within it give 408.
            pLayout->meshEntries.push_back(header.areas.uMeshTable + static_cast<u32>(m * sizeof(Bm3MeshEntry)));
            pLayout->meshIndices.push_back(header.areas.uIndices + indexOffsets[m]);
        }
    }
    return std::move(out.Bytes());
}
