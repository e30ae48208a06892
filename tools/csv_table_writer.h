// Writes comma-separated tables as CCsvTable reads them: cells joined by
// commas, each row ended by a line feed. The format has no quoting, so a
// cell cannot hold a comma or a line feed.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

using CsvRows = std::vector<std::vector<std::string>>;

// The table's bytes; empty when a cell holds a comma or a line feed.
std::vector<u8> WriteCsvTable(const CsvRows& rows);
