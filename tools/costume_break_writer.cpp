/*
 * Builds the costume stage table in memory and hands out its raw bytes: stage records are made
 * first, gathered into a table, then copied exactly as they lie in memory, in the host's byte
 * order.
 */
#include "tools/costume_break_writer.h"

#include <cstring>

StageRecord MakeStageRecord(std::initializer_list<u8> groups, std::initializer_list<u8> textures, s32 nStatedGroups,
                            s32 nStatedTextures)
{
    StageRecord r{};
    s32 i = 0;
    for (u8 g : groups) {
        if (i < STAGE_LIST_MAX) {
            r.anGroup[i++] = g;
        }
    }
    // A negative stated count means the list's own size, taken before clipping: nine groups store
    // the first seven but state nine.
    r.nGroups = static_cast<u8>(nStatedGroups >= 0 ? nStatedGroups : static_cast<s32>(groups.size()));
    i = 0;
    for (u8 t : textures) {
        if (i < STAGE_LIST_MAX) {
            r.anTexture[i++] = t;
        }
    }
    r.nTextures = static_cast<u8>(nStatedTextures >= 0 ? nStatedTextures : static_cast<s32>(textures.size()));
    return r;
}

StageTable MakeStageTable(s32 nStages, s32 nShredTexture, std::initializer_list<StageRecord> stages)
{
    StageTable t{};
    t.nStages = nStages;
    t.nShredTexture = nShredTexture;
    s32 i = 0;
    for (const StageRecord& r : stages) {
        if (i < STAGE_MAX) {
            t.aStage[i++] = r;
        }
    }
    return t;
}

std::vector<u8> WriteCostumeBreak(const StageTable& table)
{
    std::vector<u8> out(sizeof(StageTable));
    std::memcpy(out.data(), &table, sizeof(StageTable));
    return out;
}
