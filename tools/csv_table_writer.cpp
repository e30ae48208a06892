/*
 * Flattens rows of cells into one byte buffer, passing each accepted cell to LogWrittenText on the
 * way.
 */
#include "tools/csv_table_writer.h"

#include "tools/text_table_writer.h"

std::vector<u8> WriteCsvTable(const CsvRows& rows)
{
    std::vector<u8> out;
    for (const std::vector<std::string>& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (row[i].find_first_of(",\n") != std::string::npos) {
                return {};
            }
            LogWrittenText(row[i]);
            if (i > 0) out.push_back(',');
            out.insert(out.end(), row[i].begin(), row[i].end());
        }
        // A row without cells still gets its line feed.
        out.push_back('\n');
    }
    return out;
}
