// Writes the costume stage table "BREAK" (64 bytes), filling the record the
// playable character reads (chara/cplayable.h). Counts are written as given,
// so that tests can state more stages, groups or textures than the table
// holds; a caller cuts the bytes to write a short table.
#pragma once

#include <initializer_list>
#include <vector>

#include "chara/cplayable.h"

// A stage record listing the groups and texture entries (seven of each at
// most are written; the counts are written as given, or the list's size).
StageRecord MakeStageRecord(std::initializer_list<u8> groups, std::initializer_list<u8> textures,
                            s32 nStatedGroups = -1, s32 nStatedTextures = -1);
StageTable MakeStageTable(s32 nStages, s32 nShredTexture, std::initializer_list<StageRecord> stages);
std::vector<u8> WriteCostumeBreak(const StageTable& table);
