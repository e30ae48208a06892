// A grid of cells over comma-separated text, without copying or terminating
// anything: each cell is a pointer into the text and a length, so the text
// must stay in place while the table is used. No quoting and no escaping: a
// comma always separates cells and a line feed always ends a row. A carriage
// return just before a row's line feed is not part of the row's last cell.
#pragma once

#include <cstddef>

#include "base/types.h"

struct CsvCell {
    const char* pText;  // first character; null for a filler cell
    s32 iLength;
};

// Where CCsvTable takes its grid from (label "CCsvTable", general data,
// alignment 4). Null functions mean the system heap.
struct CsvGridMemory {
    void* (*pfnAlloc)(size_t uBytes, const char* pszLabel);
    void (*pfnFree)(void* pBlock);
};
void SetCsvGridMemory(const CsvGridMemory& memory);

class CCsvTable {
public:
    CCsvTable() = default;
    virtual ~CCsvTable();
    CCsvTable(const CCsvTable&) = delete;
    CCsvTable& operator=(const CCsvTable&) = delete;

    // Rows and columns 0, no grid (an existing grid is forgotten, not freed).
    void Reset();
    // Releases any grid and builds one for iSize bytes at pText; a size of 0
    // or less (or a grid that cannot be allocated) leaves the table empty.
    // Returns whether a grid was built.
    bool Parse(const char* pText, s32 iSize);
    void Release();

    s32 GetRowCount() const { return m_iRows; }
    s32 GetColumnCount() const { return m_iColumns; }
    // The cell at (column, row); a filler {null, 0} outside the grid.
    CsvCell GetCell(s32 iColumn, s32 iRow) const;

    // Rows whose cell in iColumn has exactly the given bytes, in row order:
    // the first iStart matches are passed over, up to iMax following ones are
    // stored in piRows. Returns the number stored; 0 for iStart < 0 or iMax < 1.
    s32 FindRows(s32* piRows, s32 iMax, s32 iColumn, const char* pszText) const;
    s32 FindRowsFrom(s32* piRows, s32 iStart, s32 iMax, s32 iColumn, const char* pText, s32 iLength) const;

private:
    s32 m_iRows = 0;
    s32 m_iColumns = 0;
    CsvCell* m_pGrid = nullptr;
};
