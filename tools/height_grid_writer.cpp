/*
 * Collects layers of cells in memory and lays them out as one block. AddLayer returns the index
 * that SetCell and Fill take. Nothing is placed until Build, which writes the two headers, the
 * table of layer records and then the cells of each layer in the order added.
 */
#include "tools/height_grid_writer.h"

#include <cstring>

CHeightGridWriter::CHeightGridWriter(const TitGridHeader& grid) : m_grid(grid) {}

s32 CHeightGridWriter::AddLayer(f32 fX, f32 fZ, u32 uColumns, u32 uRows)
{
    Layer layer{TitLayer{fX, fZ, uColumns, uRows, 0},
                std::vector<TitCell>(static_cast<size_t>(uColumns) * uRows, TitCell{0, TIT_EMPTY_CELL, 0})};
    m_layers.push_back(std::move(layer));
    return static_cast<s32>(m_layers.size()) - 1;
}

CHeightGridWriter& CHeightGridWriter::SetCell(s32 iLayer, u32 uColumn, u32 uRow, u16 uHeight, u8 uAttribute)
{
    // An unknown layer, column or row is ignored without an error, and the chain of calls goes on.
    if (iLayer >= 0 && static_cast<size_t>(iLayer) < m_layers.size()) {
        Layer& layer = m_layers[static_cast<size_t>(iLayer)];
        if (uColumn < layer.record.uColumns && uRow < layer.record.uRows) {
            layer.cells[static_cast<size_t>(uRow) * layer.record.uColumns + uColumn] = TitCell{uHeight, uAttribute, 0};
        }
    }
    return *this;
}

CHeightGridWriter& CHeightGridWriter::Fill(s32 iLayer, u16 uHeight, u8 uAttribute)
{
    if (iLayer >= 0 && static_cast<size_t>(iLayer) < m_layers.size()) {
        for (TitCell& cell : m_layers[static_cast<size_t>(iLayer)].cells) {
            cell = TitCell{uHeight, uAttribute, 0};
        }
    }
    return *this;
}

CHeightGridWriter& CHeightGridWriter::Magic(u32 uMagic)
{
    m_uMagic = uMagic;
    return *this;
}

CHeightGridWriter& CHeightGridWriter::Version(u16 uVersion)
{
    m_uVersion = uVersion;
    return *this;
}

std::vector<u8> CHeightGridWriter::Build() const
{
    TitHeader header{m_uMagic, 0, m_uVersion, sizeof(TitHeader), sizeof(TitHeader) + sizeof(TitGridHeader)};
    TitGridHeader grid = m_grid;
    // The real layer count replaces whatever the caller's grid header held.
    grid.uLayers = static_cast<u32>(m_layers.size());
    // Running offset from the start of the block, first pointing just past the layer table. Each
    // layer takes the current value and moves it on by its cells, so a 4 x 4 layer puts the next
    // one 16 cells later. After the loop it is the size of the whole block.
    u32 uCells = header.uLayerTable + static_cast<u32>(m_layers.size() * sizeof(TitLayer));
    std::vector<TitLayer> records;
    for (const Layer& layer : m_layers) {
        TitLayer record = layer.record;
        record.uCells = uCells;
        uCells += static_cast<u32>(layer.cells.size() * sizeof(TitCell));
        records.push_back(record);
    }
    std::vector<u8> out(uCells);
    std::memcpy(out.data(), &header, sizeof(header));
    std::memcpy(out.data() + header.uGridHeader, &grid, sizeof(grid));
    for (size_t i = 0; i < records.size(); ++i) {
        std::memcpy(out.data() + header.uLayerTable + i * sizeof(TitLayer), &records[i], sizeof(TitLayer));
        // A layer with no columns or rows keeps its record but has nothing to copy, and its data
        // pointer may be null.
        if (!m_layers[i].cells.empty()) {
            std::memcpy(out.data() + records[i].uCells, m_layers[i].cells.data(),
                        m_layers[i].cells.size() * sizeof(TitCell));
        }
    }
    return out;
}
