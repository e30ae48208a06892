/*
 * Sorts collision triangles into a fixed grid of square x/z cells and serialises the grid to one
 * byte block. AddTriangle files each triangle once and leaves reach values in the cells it
 * overlaps. Build then writes the header, a table of one offset per cell, and the cells' records
 * in the same row-major order. CellOffset computes the offsets from the triangle counts at the
 * time of the call, so a later AddTriangle can move them.
 */
#include "tools/touch_mesh_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Counts below 1 become 1, so the grid has at least one cell and the clamps below keep a valid
// range. The cell size is divided by later and must be above zero.
CTouchMeshWriter::CTouchMeshWriter(f32 fOriginX, f32 fOriginZ, s32 iCellsX, s32 iCellsZ, f32 fCellSize)
    : m_fOriginX(fOriginX), m_fOriginZ(fOriginZ), m_iCellsX(std::max(iCellsX, 1)), m_iCellsZ(std::max(iCellsZ, 1)),
      m_fCellSize(fCellSize), m_cells(static_cast<size_t>(m_iCellsX) * static_cast<size_t>(m_iCellsZ))
{
}

s32 CTouchMeshWriter::CellX(f32 fX) const
{
    // With origin -100 and size 50, x = -30 gives floor(1.4) = 1. Positions outside the grid land
    // in the nearest edge cell, so x = 100 on four cells gives 4, clamped to 3.
    const s32 i = static_cast<s32>(std::floor((fX - m_fOriginX) / m_fCellSize));
    return std::clamp(i, 0, m_iCellsX - 1);
}

s32 CTouchMeshWriter::CellZ(f32 fZ) const
{
    const s32 i = static_cast<s32>(std::floor((fZ - m_fOriginZ) / m_fCellSize));
    return std::clamp(i, 0, m_iCellsZ - 1);
}

CTouchMeshWriter& CTouchMeshWriter::AddTriangle(const Vec3& v0, const Vec3& v1, const Vec3& v2, u32 uFlags)
{
    TouchTriangle tri{};
    const f32 ax = v1[0] - v0[0], ay = v1[1] - v0[1], az = v1[2] - v0[2];
    const f32 bx = v2[0] - v0[0], by = v2[1] - v0[1], bz = v2[2] - v0[2];
    f32 n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const f32 fLen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (f32& c : n) {
        // A triangle without area keeps a zero normal instead of dividing by zero.
        c = fLen > 0.0f ? c / fLen : 0.0f;
    }
    std::memcpy(tri.afNormal, n, sizeof(n));
    tri.uFlags = uFlags;
    const Vec3* v[3] = {&v0, &v1, &v2};
    for (s32 i = 0; i < 3; ++i) {
        tri.afVertex[i][0] = (*v[i])[0];
        tri.afVertex[i][1] = (*v[i])[1];
        tri.afVertex[i][2] = (*v[i])[2];
        tri.afVertex[i][3] = 1.0f;
    }
    const s32 iLowX = CellX(std::min({v0[0], v1[0], v2[0]}));
    const s32 iHighX = CellX(std::max({v0[0], v1[0], v2[0]}));
    const s32 iLowZ = CellZ(std::min({v0[2], v1[2], v2[2]}));
    const s32 iHighZ = CellZ(std::max({v0[2], v1[2], v2[2]}));
    m_cells[static_cast<size_t>(iLowZ * m_iCellsX + iLowX)].triangles.push_back(tri);
    // Walks the cells of the bounding box, not of the exact outline. Reaches are zero or negative,
    // and min keeps the farthest: a triangle spanning columns 1 to 3 gives column 3 a reach of 1 -
    // 3 = -2.
    for (s32 z = iLowZ; z <= iHighZ; ++z) {
        for (s32 x = iLowX; x <= iHighX; ++x) {
            Cell& cell = m_cells[static_cast<size_t>(z * m_iCellsX + x)];
            cell.iReachX = std::min(cell.iReachX, iLowX - x);
            cell.iReachZ = std::min(cell.iReachZ, iLowZ - z);
        }
    }
    return *this;
}

CTouchMeshWriter& CTouchMeshWriter::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, u32 uFlags)
{
    AddTriangle(a, b, c, uFlags);
    return AddTriangle(a, c, d, uFlags);
}

u32 CTouchMeshWriter::CellOffset(s32 iX, s32 iZ) const
{
    u32 uOffset = CellTableOffset() + static_cast<u32>(m_cells.size()) * 4u;
    const size_t uWanted = static_cast<size_t>(iZ * m_iCellsX + iX);
    // Sums the records before the wanted cell; an index past the last cell yields the block's
    // total size.
    for (size_t i = 0; i < uWanted && i < m_cells.size(); ++i) {
        uOffset += static_cast<u32>(sizeof(TouchCellHeader) + m_cells[i].triangles.size() * sizeof(TouchTriangle));
    }
    return uOffset;
}

std::vector<u8> CTouchMeshWriter::Build() const
{
    TouchBlockHeader header{};
    header.iCellsX = m_iCellsX;
    header.iCellsZ = m_iCellsZ;
    header.fOriginX = m_fOriginX;
    header.fOriginZ = m_fOriginZ;
    header.fUnused18 = m_fOriginX + m_fCellSize * static_cast<f32>(m_iCellsX);
    header.fUnused1C = m_fOriginZ + m_fCellSize * static_cast<f32>(m_iCellsZ);
    header.fCellsPerUnitX = 1.0f / m_fCellSize;
    header.fCellsPerUnitZ = 1.0f / m_fCellSize;
    header.uCellTable = CellTableOffset();
    header.uCellData = CellTableOffset() + static_cast<u32>(m_cells.size()) * 4u;
    std::vector<u8> out(sizeof(header));
    std::memcpy(out.data(), &header, sizeof(header));
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const u32 uOffset = CellOffset(static_cast<s32>(i % static_cast<size_t>(m_iCellsX)),
                                       static_cast<s32>(i / static_cast<size_t>(m_iCellsX)));
        const u8* p = reinterpret_cast<const u8*>(&uOffset);
        out.insert(out.end(), p, p + 4);
    }
    for (const Cell& cell : m_cells) {
        // Empty cells still get a header, as CellOffset counts one for each cell.
        TouchCellHeader ch{static_cast<u32>(cell.triangles.size()), 0, cell.iReachX, cell.iReachZ};
        const u8* p = reinterpret_cast<const u8*>(&ch);
        out.insert(out.end(), p, p + sizeof(ch));
        for (const TouchTriangle& tri : cell.triangles) {
            const u8* t = reinterpret_cast<const u8*>(&tri);
            out.insert(out.end(), t, t + sizeof(tri));
        }
    }
    return out;
}
