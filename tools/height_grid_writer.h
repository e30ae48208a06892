// Writes "TIT" height grid blocks (the records of stage/height_grid_format.h):
//
//   CHeightGridWriter w(TitGridHeader{unit, minX, base, minZ, cellW, layerH, cellD, 0});
//   s32 l = w.AddLayer(x, z, columns, rows);   // cells start empty (0xFF)
//   w.SetCell(l, column, row, height, attribute);
//   std::vector<u8> block = w.Build();
//
// Magic and Version replace the header's values, for tests of bad blocks.
#pragma once

#include <vector>

#include "base/types.h"
#include "stage/height_grid_format.h"

class CHeightGridWriter {
public:
    explicit CHeightGridWriter(const TitGridHeader& grid);

    s32 AddLayer(f32 fX, f32 fZ, u32 uColumns, u32 uRows);
    CHeightGridWriter& SetCell(s32 iLayer, u32 uColumn, u32 uRow, u16 uHeight, u8 uAttribute);
    // Every cell of a layer.
    CHeightGridWriter& Fill(s32 iLayer, u16 uHeight, u8 uAttribute);
    CHeightGridWriter& Magic(u32 uMagic);
    CHeightGridWriter& Version(u16 uVersion);

    std::vector<u8> Build() const;

private:
    struct Layer {
        TitLayer record;
        std::vector<TitCell> cells;
    };
    TitGridHeader m_grid;
    std::vector<Layer> m_layers;
    u32 m_uMagic = TIT_MAGIC;
    u16 m_uVersion = TIT_VERSION;
};
