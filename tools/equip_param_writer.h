// Writers of the boot pack's equipment and character tables: the four parts
// of "EQUIP_PARAM" and "CHARA_PARAM".
#pragma once

#include <vector>

#include "data/equip_param.h"
#include "base/types.h"

// An "EQUIP_PARAM" part: u32 count, u32 offset of the records (from the
// part's start; 8 puts them right after the head, a larger one leaves
// zeros between), then the records.
std::vector<u8> WriteCostumeTable(const std::vector<CostumeParam>& records, u32 uOffset = 8);
std::vector<u8> WriteWeaponTable(const std::vector<WeaponParam>& records, u32 uOffset = 8);
std::vector<u8> WriteBodyTable(const std::vector<BodyParam>& records, u32 uOffset = 8);
std::vector<u8> WriteAccessoryTable(const std::vector<AccessoryParam>& records, u32 uOffset = 8);

struct CharaParamDesc {
    CharaParamKey key{};
    SkillStep aSteps[SKILL_STEP_COUNT] = {};
    std::vector<LevelRow> rows;
};

// Where WriteCharaParam put things, for tests that damage a file on purpose.
struct CharaParamLayout {
    u32 uOffsetArray = 0;              // file offset of the block offsets
    std::vector<u32> blockOffsets;     // file offset of each block
};

// "CHARA_PARAM": u32 count, u32 offset of the block offsets, the offsets,
// then per character a block {key record, steps, rows offsets from the
// block, row count} followed by its key record, 4 steps and rows.
std::vector<u8> WriteCharaParam(const std::vector<CharaParamDesc>& charas, CharaParamLayout* pLayout = nullptr);
