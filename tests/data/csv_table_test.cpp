#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/ccsvtable.h"

namespace {

// The grid as text, one row a line, cells in brackets, fillers as "-".
std::string Dump(const CCsvTable& table)
{
    std::string out;
    for (s32 r = 0; r < table.GetRowCount(); ++r) {
        for (s32 c = 0; c < table.GetColumnCount(); ++c) {
            const CsvCell cell = table.GetCell(c, r);
            out += cell.pText ? "[" + std::string(cell.pText, static_cast<size_t>(cell.iLength)) + "]" : "-";
        }
        out += "\n";
    }
    return out;
}

}  // namespace

TEST(CsvTable, GridsOfEdgeTexts)
{
    struct Case {
        std::string text;
        std::string grid;
    };
    const Case cases[] = {
        {"a,b\r\nc\r\n", "[a][b]\n[c]-\n"},
        {"a,bc", "[a][bc]\n"},                       // no final line feed: last byte kept
        {"a,b\nc,", "[a][b]\n[c][]\n"},              // final comma: an empty last cell
        {"a,b,\n", "[a][b][]\n"},                    // trailing comma before a line feed
        {"a\n\nb\n", "[a]\n[]\n[b]\n"},              // an empty line: one empty cell
        {"x,\"y,z\"\n", "[x][\"y][z\"]\n"},          // quotes are ordinary characters
        {",\n", "[][]\n"},
        {"\n", "[]\n"},
        {"x", "[x]\n"},
        {",", "[][]\n"},
        {"\r\n", "[]\n"},
        {"a\r,b\r\n", "[a\r][b]\n"},                 // only the row's last cell loses its CR
        {"a,b\r", "[a][b\r]\n"},                     // a CR that is the last byte stays
        {"a\rb\nc", "[a\rb]\n[c]\n"},
        {"\x83\x41,\x83\x43\n", "[\x83\x41][\x83\x43]\n"},
    };
    for (const Case& c : cases) {
        CCsvTable table;
        ASSERT_TRUE(table.Parse(c.text.data(), static_cast<s32>(c.text.size()))) << c.text;
        EXPECT_EQ(Dump(table), c.grid) << c.text;
    }
}

TEST(CsvTable, CellsPointIntoTheTextWhichStaysUntouched)
{
    std::vector<char> text = {'a', ',', 'b', 'c'};
    const std::vector<char> before = text;
    CCsvTable table;
    ASSERT_TRUE(table.Parse(text.data(), static_cast<s32>(text.size())));
    EXPECT_EQ(text, before);
    EXPECT_EQ(table.GetCell(1, 0).pText, text.data() + 2);
    EXPECT_EQ(table.GetCell(1, 0).iLength, 2);

    const char comma[] = {'a', ','};
    ASSERT_TRUE(table.Parse(comma, 2));
    EXPECT_EQ(table.GetCell(1, 0).pText, comma + 2);  // starts at the end of the text

    // Outside the grid: a filler.
    EXPECT_EQ(table.GetCell(2, 0).pText, nullptr);
    EXPECT_EQ(table.GetCell(0, 1).pText, nullptr);
    EXPECT_EQ(table.GetCell(-1, 0).pText, nullptr);
}

TEST(CsvTable, EmptyInputAndRelease)
{
    CCsvTable table;
    ASSERT_TRUE(table.Parse("a,b", 3));
    EXPECT_FALSE(table.Parse("a,b", 0));
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_FALSE(table.Parse("a", -1));
    EXPECT_FALSE(table.Parse(nullptr, 5));
    ASSERT_TRUE(table.Parse("a\nb", 3));
    EXPECT_EQ(table.GetRowCount(), 2);
    table.Release();
    EXPECT_EQ(table.GetRowCount(), 0);
    s32 row = -1;
    EXPECT_EQ(table.FindRows(&row, 1, 0, "a"), 0);
}

namespace {

s32 s_iAllocs = 0;
bool s_bRefuse = false;
const char* s_pszLabel = nullptr;

void* CountingAlloc(size_t uBytes, const char* pszLabel)
{
    s_pszLabel = pszLabel;
    if (s_bRefuse) {
        return nullptr;
    }
    ++s_iAllocs;
    return ::operator new(uBytes);
}

void CountingFree(void* p)
{
    --s_iAllocs;
    ::operator delete(p);
}

}  // namespace

TEST(CsvTable, GridMemoryComesFromTheRegisteredSource)
{
    SetCsvGridMemory({CountingAlloc, CountingFree});
    {
        CCsvTable table;
        ASSERT_TRUE(table.Parse("a,b\nc", 5));
        EXPECT_EQ(s_iAllocs, 1);
        EXPECT_STREQ(s_pszLabel, "CCsvTable");
        ASSERT_TRUE(table.Parse("d", 1));
        EXPECT_EQ(s_iAllocs, 1);
        s_bRefuse = true;
        EXPECT_FALSE(table.Parse("e", 1));  // no memory: the table stays empty
        EXPECT_EQ(table.GetRowCount(), 0);
        EXPECT_EQ(s_iAllocs, 0);
        s_bRefuse = false;
        ASSERT_TRUE(table.Parse("f", 1));
    }
    EXPECT_EQ(s_iAllocs, 0);  // the destructor gave the grid back
    SetCsvGridMemory({nullptr, nullptr});
}

TEST(CsvTable, FindRowsPassesOverStartMatches)
{
    const std::string text = "k,1\nx,2\ny,3\nk,4\nz\nk,6\n";
    CCsvTable table;
    ASSERT_TRUE(table.Parse(text.data(), static_cast<s32>(text.size())));
    s32 rows[4] = {-1, -1, -1, -1};
    EXPECT_EQ(table.FindRows(rows, 4, 0, "k"), 3);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 3);
    EXPECT_EQ(rows[2], 5);

    struct Case {
        s32 iStart;
        s32 iMax;
        s32 iColumn;
        const char* pszText;
        std::vector<s32> rows;
    };
    const Case cases[] = {
        {1, 2, 0, "k", {3, 5}},
        {3, 2, 0, "k", {}},
        {0, 1, 0, "k", {0}},             // stops once n are stored
        {-1, 2, 0, "k", {}},
        {0, 0, 0, "k", {}},
        {0, 4, 1, "", {4}},              // the filler of row 4 matches an empty text
        {0, 4, 0, "kk", {}},             // exact length
        {0, 4, 1, "3", {2}},
        {0, 4, 2, "", {}},               // no such column
    };
    for (const Case& c : cases) {
        s32 out[4] = {-1, -1, -1, -1};
        const s32 n = table.FindRowsFrom(out, c.iStart, c.iMax, c.iColumn, c.pszText,
                                         static_cast<s32>(std::strlen(c.pszText)));
        EXPECT_EQ(std::vector<s32>(out, out + n), c.rows) << c.iStart << "/" << c.iMax << "/" << c.pszText;
    }
}
