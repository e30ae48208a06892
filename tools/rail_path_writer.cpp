/*
 * Packs lines of points into one block with two tables, addressed by offsets in the header. The
 * total size is worked out first and the buffer zero-filled, so records are copied straight to
 * their places and fields that are not set stay zero.
 */
#include "tools/rail_path_writer.h"

#include <cstring>

#include "system/rail_path.h"

std::vector<u8> WriteRailPathData(const std::vector<std::vector<Vector3>>& lines)
{
    size_t uPointCount = 0;
    for (const std::vector<Vector3>& line : lines) {
        uPointCount += line.size();
    }
    const size_t uLineOffset = sizeof(PathDataHeader);
    // Two lines of 3 and 2 points put the line table at 16, the points at 16 + 2 * 16 = 48 and the
    // end at 48 + 5 * 48 = 288.
    const size_t uPointOffset = uLineOffset + lines.size() * sizeof(PathLineRecord);
    std::vector<u8> bytes(uPointOffset + uPointCount * sizeof(PathPointRecord), 0);

    PathDataHeader header{};
    header.uLineTableOffset = static_cast<u32>(uLineOffset);
    header.uPointTableOffset = static_cast<u32>(uPointOffset);
    std::memcpy(bytes.data(), &header, sizeof(header));

    // Runs on across lines, so a line's first point is an index into the whole table. An empty
    // line gets count 0 and the same start as the next.
    u32 uFirst = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        PathLineRecord record{};
        record.uFirstPoint = uFirst;
        record.uPointCount = static_cast<u32>(lines[i].size());
        std::memcpy(bytes.data() + uLineOffset + i * sizeof(PathLineRecord), &record, sizeof(record));
        for (const Vector3& p : lines[i]) {
            PathPointRecord point{};
            point.fX = p.x;
            point.fY = p.y;
            point.fZ = p.z;
            std::memcpy(bytes.data() + uPointOffset + uFirst * sizeof(PathPointRecord), &point, sizeof(point));
            ++uFirst;
        }
    }
    return bytes;
}
