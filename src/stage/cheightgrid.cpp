/*
 * Answers height queries straight from a block of memory that the caller owns. Read checks the
 * block and then keeps pointers into it without copying, so the block must stay alive and
 * unchanged while it is bound. GetHeight moves a point into grid space and asks LookUp for the
 * four corners around it, and LookUp picks a layer and walks down until a cell has content.
 * -FLT_MAX is the shared answer for no ground.
 */
#include "stage/cheightgrid.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "system/matrix_fast.h"

namespace {

// Truncation toward zero kept inside the range where it is defined; NaN
// answers -1 (outside every layer).
s64 Trunc(f32 f)
{
    constexpr f32 kLimit = 1.0e15f;
    // The negated test also catches NaN. Values between -1 and 0 would truncate to 0, a valid
    // index, so LookUp rejects negative distances before it calls this.
    if (!(f > -kLimit)) {
        return -1;
    }
    if (f > kLimit) {
        return static_cast<s64>(kLimit);
    }
    return static_cast<s64>(f);
}

}  // namespace

bool CHeightGrid::Read(const void* pBlock, u32 uSize)
{
    if (pBlock == nullptr) {
        m_pBlock = nullptr;
        m_pHeader = nullptr;
        m_pLayers = nullptr;
        return true;
    }
    const u8* pBytes = static_cast<const u8*>(pBlock);
    // The structures are later read in place through casts, which needs 4-byte alignment; the
    // offsets inside the block are held to the same rule.
    if ((reinterpret_cast<uintptr_t>(pBytes) & 3u) != 0 || uSize < sizeof(TitHeader)) {
        return false;
    }
    TitHeader header;
    std::memcpy(&header, pBytes, sizeof(header));
    if (header.uMagic != TIT_MAGIC || header.uZero != 0 || header.uVersion != TIT_VERSION) {
        return false;
    }
    // The offset is compared with the size first, so the unsigned subtraction after it cannot wrap
    // to a huge remainder.
    if ((header.uGridHeader & 3u) != 0 || header.uGridHeader > uSize ||
        uSize - header.uGridHeader < sizeof(TitGridHeader)) {
        return false;
    }
    TitGridHeader grid;
    std::memcpy(&grid, pBytes + header.uGridHeader, sizeof(grid));
    // Dividing the remaining bytes by the entry size avoids a count times size product that could
    // overflow.
    if ((header.uLayerTable & 3u) != 0 || header.uLayerTable > uSize ||
        grid.uLayers > (uSize - header.uLayerTable) / sizeof(TitLayer)) {
        return false;
    }
    for (u32 i = 0; i < grid.uLayers; ++i) {
        TitLayer layer;
        std::memcpy(&layer, pBytes + header.uLayerTable + i * sizeof(TitLayer), sizeof(layer));
        // LookUp skips layers without columns too, so their cell offset is never followed and
        // needs no check.
        if (layer.uColumns == 0) {
            continue;
        }
        // The product is taken in 64 bits: 65536 by 65536 cells would wrap to 0 in 32 bits and
        // pass the test.
        const u64 uCells = static_cast<u64>(layer.uColumns) * layer.uRows;
        if ((layer.uCells & 3u) != 0 || layer.uCells > uSize || uCells > (uSize - layer.uCells) / sizeof(TitCell)) {
            return false;
        }
    }
    // The members change only after all checks have passed, which is what keeps the previous
    // binding intact on failure.
    m_pBlock = pBytes;
    m_pHeader = reinterpret_cast<const TitGridHeader*>(pBytes + header.uGridHeader);
    m_pLayers = reinterpret_cast<const TitLayer*>(pBytes + header.uLayerTable);
    return true;
}

f32 CHeightGrid::LookUp(f32 fX, f32 fY, f32 fZ, u32* pAttribute) const
{
    if (!IsBound()) {
        return -FLT_MAX;
    }
    const TitGridHeader& h = *m_pHeader;
    const f32 fAbove = fY - h.fBaseHeight;
    if (!(fAbove >= 0.0f) || h.uLayers == 0) {
        return -FLT_MAX;
    }
    s64 iLayer = Trunc(fAbove / h.fLayerThickness);
    // A point above the stack starts at the top layer: with 3 layers of thickness 100, a point 950
    // above the base gives 9 and becomes 2.
    if (iLayer < 0 || iLayer >= static_cast<s64>(h.uLayers)) {
        iLayer = static_cast<s64>(h.uLayers) - 1;
    }
    for (; iLayer >= 0; --iLayer) {
        const TitLayer& layer = m_pLayers[iLayer];
        // Points before the layer's corner are rejected before truncation, since -0.4 cells would
        // otherwise land in cell 0.
        if (layer.uColumns == 0 || !(fX >= layer.fX) || !(fZ >= layer.fZ)) {
            continue;
        }
        const s64 iColumn = Trunc((fX - layer.fX) / h.fCellWidth);
        const s64 iRow = Trunc((fZ - layer.fZ) / h.fCellDepth);
        if (iColumn < 0 || iRow < 0 || iColumn >= layer.uColumns || iRow >= layer.uRows) {
            continue;
        }
        const TitCell* pCells = reinterpret_cast<const TitCell*>(m_pBlock + layer.uCells);
        const TitCell& cell = pCells[iRow * layer.uColumns + iColumn];
        if (cell.uAttribute == TIT_EMPTY_CELL) {
            continue;
        }
        // Written only on a hit, so the caller's value survives a query that finds nothing.
        if (pAttribute != nullptr) {
            *pAttribute = cell.uAttribute;
        }
        // For layer 2 of thickness 100, cell height 30, unit 0.5 and base -50 this gives 200 + 15
        // - 50 = 165.
        return static_cast<f32>(iLayer) * h.fLayerThickness + static_cast<f32>(cell.uHeight) * h.fHeightUnit +
               h.fBaseHeight;
    }
    return -FLT_MAX;
}

f32 CHeightGrid::GetHeight(const Vector4& point, u32* pAttribute, const Matrix44* pMatrix) const
{
    if (!IsBound()) {
        return -FLT_MAX;
    }
    const TitGridHeader& h = *m_pHeader;
    f32 fScale = 1.0f;
    f32 fOffset = 0.0f;
    Vector4 p(point.x, point.y, point.z, 1.0f);
    if (pMatrix != nullptr) {
        // Mapping the height back uses only the length of the y row and the y translation, which
        // fits a matrix that keeps the grid upright.
        fOffset = pMatrix->row[3].y;
        fScale = Vec4Length3(pMatrix->row[1]);
        Matrix44 inverse;
        Mat44Inverse(&inverse, *pMatrix);
        Vector4 moved;
        TransformPoint(&moved, p, inverse);
        p = moved;
    }
    if (!(p.x >= h.fMinX) || !(p.z >= h.fMinZ)) {
        return -FLT_MAX;
    }
    // Half a layer is added so that a point slightly under a layer's floor still tries that layer
    // first: 60 above the base with thickness 100 becomes 110, layer 1.
    const f32 fY = p.y + h.fLayerThickness * 0.5f;
    const f32 h00 = LookUp(p.x, fY, p.z, pAttribute);
    const f32 h10 = LookUp(p.x + h.fCellWidth, fY, p.z, pAttribute);
    const f32 h01 = LookUp(p.x, fY, p.z + h.fCellDepth, pAttribute);
    const f32 h11 = LookUp(p.x + h.fCellWidth, fY, p.z + h.fCellDepth, pAttribute);
    const f32 dx = p.x - h.fMinX;
    const f32 dz = p.z - h.fMinZ;
    // The position inside the cell from 0 to 1: dx 250 with width 100 gives 0.5. It is measured
    // from the grid's minimum, so it matches LookUp's cells when layer corners lie whole cells
    // from there.
    const f32 fx = (dx - std::trunc(dx / h.fCellWidth) * h.fCellWidth) / h.fCellWidth;
    const f32 fz = (dz - std::trunc(dz / h.fCellDepth) * h.fCellDepth) / h.fCellDepth;
    // Blends along x on both z edges, then along z: corners 10, 20, 30, 40 with both fractions 0.5
    // give 15 and 35, then 25.
    const f32 a = h00 + (h10 - h00) * fx;
    const f32 b = h01 + (h11 - h01) * fx;
    return (a + (b - a) * fz) * fScale + fOffset;
}
