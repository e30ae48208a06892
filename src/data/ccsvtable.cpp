/*
 * Splits comma-separated text into a grid of pointer-and-length cells that refer back to the
 * caller's text. Parse walks the text twice through the same view, first to size the grid and then
 * to fill it, and corrects the last row afterwards. Lookups and searches read the finished grid,
 * which the table owns until the next Parse, Release or destruction.
 */
#include "data/ccsvtable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void* HeapAlloc(size_t uBytes, const char*)
{
    return std::malloc(uBytes);
}

void HeapFree(void* pBlock)
{
    std::free(pBlock);
}

// Install the two functions as a matching pair while no table holds a grid, because GridFree uses
// whichever function is set at the time of the free.
CsvGridMemory s_memory = {nullptr, nullptr};

void* GridAlloc(size_t uBytes)
{
    return (s_memory.pfnAlloc ? s_memory.pfnAlloc : HeapAlloc)(uBytes, "CCsvTable");
}

void GridFree(void* pBlock)
{
    (s_memory.pfnFree ? s_memory.pfnFree : HeapFree)(pBlock);
}

// The text as the parser sees it: its last byte stands in as a line feed, so
// every row ends with one.
struct ParseView {
    const char* pText;
    s32 iSize;
    char At(s32 i) const { return i == iSize - 1 ? '\n' : pText[i]; }
};

}  // namespace

void SetCsvGridMemory(const CsvGridMemory& memory)
{
    s_memory = memory;
}

CCsvTable::~CCsvTable()
{
    Release();
}

void CCsvTable::Reset()
{
    m_iRows = 0;
    m_iColumns = 0;
    m_pGrid = nullptr;
}

void CCsvTable::Release()
{
    if (m_pGrid != nullptr) {
        GridFree(m_pGrid);
    }
    Reset();
}

bool CCsvTable::Parse(const char* pText, s32 iSize)
{
    Release();
    if (pText == nullptr || iSize <= 0) {
        return false;
    }
    const ParseView text{pText, iSize};
    const char cLast = pText[iSize - 1];

    // Counting pass.
    s32 iRows = 0;
    s32 iColumns = 0;
    // Starts at 1 because a row has one cell more than it has commas.
    s32 iCells = 1;
    s32 iLastRowCells = 0;
    for (s32 i = 0; i < iSize; ++i) {
        const char c = text.At(i);
        if (c == ',') {
            ++iCells;
        } else if (c == '\n') {
            ++iRows;
            iLastRowCells = iCells;
            iColumns = iCells > iColumns ? iCells : iColumns;
            iCells = 1;
        }
    }
    // A closing comma was read as a line feed, so the empty cell after it is still uncounted:
    // "a,b," counted 2 cells and needs 3 columns.
    if (cLast == ',' && iLastRowCells + 1 > iColumns) {
        iColumns = iLastRowCells + 1;
    }

    // Multiplied in 64 bits and capped so that the byte size fits an s32; the s32 cell indices
    // used later then fit as well.
    const u64 uCells = static_cast<u64>(iRows) * static_cast<u64>(iColumns);
    if (uCells > static_cast<u64>(INT32_MAX) / sizeof(CsvCell)) {
        return false;
    }
    CsvCell* pGrid = static_cast<CsvCell*>(GridAlloc(static_cast<size_t>(uCells) * sizeof(CsvCell)));
    if (pGrid == nullptr) {
        return false;
    }
    for (u64 i = 0; i < uCells; ++i) {
        pGrid[i] = CsvCell{nullptr, 0};
    }

    // Filling pass.
    s32 iRow = 0;
    s32 iColumn = 0;
    s32 iCellStart = 0;
    for (s32 i = 0; i < iSize; ++i) {
        const char c = text.At(i);
        if (c != ',' && c != '\n') {
            continue;
        }
        CsvCell& cell = pGrid[iRow * iColumns + iColumn];
        cell = CsvCell{pText + iCellStart, i - iCellStart};
        iCellStart = i + 1;
        if (c == ',') {
            ++iColumn;
            continue;
        }
        // A carriage return is no separator, so it lies inside this cell and the length is at
        // least 1 before it shrinks.
        if (i > 0 && text.At(i - 1) == '\r') {
            --cell.iLength;
        }
        ++iRow;
        iColumn = 0;
    }

    CsvCell* pLastRow = pGrid + (iRows - 1) * iColumns;
    if (cLast == ',') {
        // This empty cell points at the end of the text, unlike a filler, whose pointer is null.
        pLastRow[iLastRowCells] = CsvCell{pText + iSize, 0};
    } else if (cLast != '\n') {
        // The view hid the last character behind the line feed, so it is given back: in "a,bc" the
        // last cell was stored as "b" and becomes "bc".
        ++pLastRow[iLastRowCells - 1].iLength;
    }

    m_pGrid = pGrid;
    m_iRows = iRows;
    m_iColumns = iColumns;
    return true;
}

CsvCell CCsvTable::GetCell(s32 iColumn, s32 iRow) const
{
    if (m_pGrid == nullptr || iColumn < 0 || iColumn >= m_iColumns || iRow < 0 || iRow >= m_iRows) {
        return CsvCell{nullptr, 0};
    }
    return m_pGrid[iRow * m_iColumns + iColumn];
}

s32 CCsvTable::FindRows(s32* piRows, s32 iMax, s32 iColumn, const char* pszText) const
{
    if (pszText == nullptr) {
        return 0;
    }
    return FindRowsFrom(piRows, 0, iMax, iColumn, pszText, static_cast<s32>(std::strlen(pszText)));
}

s32 CCsvTable::FindRowsFrom(s32* piRows, s32 iStart, s32 iMax, s32 iColumn, const char* pText, s32 iLength) const
{
    if (piRows == nullptr || iStart < 0 || iMax <= 0 || iLength < 0 || (pText == nullptr && iLength > 0) ||
        iColumn < 0 || iColumn >= m_iColumns) {
        return 0;
    }
    s32 iStored = 0;
    for (s32 iRow = 0; iRow < m_iRows && iStored < iMax; ++iRow) {
        const CsvCell& cell = m_pGrid[iRow * m_iColumns + iColumn];
        // An empty search text also matches filler cells; the length test keeps their null pointer
        // away from memcmp.
        if (cell.iLength != iLength || (iLength > 0 && std::memcmp(cell.pText, pText, iLength) != 0)) {
            continue;
        }
        if (iStart > 0) {
            --iStart;
            continue;
        }
        piRows[iStored++] = iRow;
    }
    return iStored;
}
