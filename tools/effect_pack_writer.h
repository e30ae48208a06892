// Writer of effect packs: `cat` archives of registry group "EFFECT" holding
// the labelled effect files (first, as the bank expects), the texture-name
// table "BM_EFF_TEX_ID", the texture bundle "BM_EFF_TEX" and model data
// files "BM_EFF_MODEL" named by their label.
//
//   EffectPackDesc pack;
//   pack.effects.push_back({"  7 2D  3", WriteBm3File(...)});   // file "BM_EFF_7"
//   pack.textureNames = {"spark"};
//   pack.textureImages = {WritePng(...)};
//   std::vector<u8> image = WriteEffectPack(pack);
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct EffectPackEffect {
    std::string label;  // 9 characters: number, "2D" mark, instance count
    std::vector<u8> data;
    std::string name;   // "" : the name the label counts under ("BM_EFF_7")
};

struct EffectPackModel {
    std::string label;  // the name the effect files use for the model data
    std::vector<u8> data;
};

struct EffectPackDesc {
    std::vector<EffectPackEffect> effects;
    std::vector<std::string> textureNames;
    std::vector<std::vector<u8>> textureImages;  // the bundle's entries, in name order
    std::vector<EffectPackModel> models;
};

// The texture-name table: the count word (names - 1 unless given) and one
// 40-byte record per name.
std::vector<u8> WriteEffectTexIdTable(const std::vector<std::string>& names, s64 iCount = -1);
std::vector<u8> WriteEffectPack(const EffectPackDesc& desc);
