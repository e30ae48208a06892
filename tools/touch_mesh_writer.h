// Writes collision-mesh blocks (the records of stage/touch_format.h):
//
//   CTouchMeshWriter w(-100.0f, -100.0f, 4, 4, 50.0f);   // origin, cells, cell size
//   w.AddTriangle(v0, v1, v2, TOUCH_GROUND);            // normal from the winding
//   std::vector<u8> block = w.Build();
//
// A triangle is stored in the cell of its lowest x and z corner; every cell
// it overlaps gets a reach-back to that cell, so queries there see it.
// The normal is normalise((v1 - v0) x (v2 - v0)): a floor is wound so that
// it faces up.
#pragma once

#include <array>
#include <vector>

#include "base/types.h"
#include "stage/touch_format.h"

class CTouchMeshWriter {
public:
    using Vec3 = std::array<f32, 3>;

    CTouchMeshWriter(f32 fOriginX, f32 fOriginZ, s32 iCellsX, s32 iCellsZ, f32 fCellSize);

    CTouchMeshWriter& AddTriangle(const Vec3& v0, const Vec3& v1, const Vec3& v2, u32 uFlags);
    // Two triangles (a, b, c) and (a, c, d).
    CTouchMeshWriter& AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, u32 uFlags);

    std::vector<u8> Build() const;

    // Byte offsets in what Build writes, for tests that damage a block.
    static constexpr u32 CellTableOffset() { return sizeof(TouchBlockHeader); }
    u32 CellOffset(s32 iX, s32 iZ) const;

private:
    struct Cell {
        std::vector<TouchTriangle> triangles;
        s32 iReachX = 0;
        s32 iReachZ = 0;
    };
    s32 CellX(f32 fX) const;
    s32 CellZ(f32 fZ) const;

    f32 m_fOriginX, m_fOriginZ;
    s32 m_iCellsX, m_iCellsZ;
    f32 m_fCellSize;
    std::vector<Cell> m_cells;
};
