// Binds a "TIT" height grid block in place and answers the ground height
// under a point: layers of cells over the XZ plane, a query walking down
// from the layer of its height to the first non-empty cell, four lookups
// blended bilinearly. Read checks every offset and count of the block
// against its size, so the lookups read only checked bytes.
#pragma once

#include "base/types.h"
#include "stage/height_grid_format.h"
#include "system/matrix.h"

class CHeightGrid {
public:
    CHeightGrid() = default;

    // A null block unbinds and returns true. A block with the wrong magic
    // or version, or with a header, layer table or layer cells outside its
    // size, returns false and keeps the previous binding.
    bool Read(const void* pBlock, u32 uSize);
    bool IsBound() const { return m_pBlock != nullptr; }

    // Interpolated ground height under the point, or -FLT_MAX. With a
    // matrix the point is moved into the grid's space and the height is
    // scaled and raised by the matrix.
    f32 GetHeight(const Vector4& point, u32* pAttribute = nullptr, const Matrix44* pMatrix = nullptr) const;
    // Height of one cell column (walking down the layers), or -FLT_MAX.
    f32 LookUp(f32 fX, f32 fY, f32 fZ, u32* pAttribute = nullptr) const;

private:
    const u8* m_pBlock = nullptr;
    const TitGridHeader* m_pHeader = nullptr;
    const TitLayer* m_pLayers = nullptr;
};
