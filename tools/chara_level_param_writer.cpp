/*
 * Lays a parameter head and its level rows end to end in one byte buffer, copying the structs'
 * memory as it stands.
 */
#include "chara_level_param_writer.h"

#include <cstring>

CharaLevelRow MakeCharaLevelRow(s16 nLevel)
{
    CharaLevelRow row{};
    row.nLevel = nLevel;
    return row;
}

std::vector<u8> BuildCharaLevelParamFile(const CharaLevelParamSpec& spec)
{
    CharaParamHead head{};
    head.uSubNameKey = spec.uSubNameKey;
    // A stated count changes only this word; the buffer is still sized by the rows.
    head.nLevelRows = spec.count.value_or(s32(spec.rows.size()));
    head.uWord2 = spec.uWord2;
    head.uWord3 = spec.uWord3;
    std::vector<u8> out(sizeof(head) + spec.rows.size() * sizeof(CharaLevelRow));
    std::memcpy(out.data(), &head, sizeof(head));
    if (!spec.rows.empty()) {
        std::memcpy(out.data() + sizeof(head), spec.rows.data(), spec.rows.size() * sizeof(CharaLevelRow));
    }
    return out;
}
