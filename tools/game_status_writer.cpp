/*
 * Writes uCountA filler rows of 0xEE bytes, then the keyed rows, whose 36 bytes after the key come
 * from data and, past its end, from uFill.
 */
#include "tools/game_status_writer.h"

#include "tools/table_bytes.h"

std::vector<u8> WriteGameStatus(u32 uCountA, const std::vector<GameStatusRowDesc>& rows)
{
    CTableBytes out;
    out.U32(uCountA);
    for (u32 i = 0; i < uCountA * 20; ++i) {
        out.U8(0xEE);
    }
    out.U32(static_cast<u32>(rows.size()));
    for (const GameStatusRowDesc& row : rows) {
        out.U32(row.uKey);
        for (size_t i = 0; i < 36; ++i) {
            out.U8(i < row.data.size() ? row.data[i] : row.uFill);
        }
    }
    return std::move(out.Bytes());
}
