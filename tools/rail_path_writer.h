// Writer of rail-path data blocks (the layout read by system/rail_path.h):
// a 16-byte header with the line-table offset at +4 and the point-table
// offset at +12, 16-byte line records, then 48-byte point records.
#pragma once

#include <vector>

#include "base/types.h"
#include "system/vector.h"

// One block holding the given lines, each a list of local points; the
// lines' points follow one another in the point table.
std::vector<u8> WriteRailPathData(const std::vector<std::vector<Vector3>>& lines);
