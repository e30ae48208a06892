// Model-effect packs: `cat` archives whose models are effect objects. Each
// model carries an extra record in the name table (its base number in the
// first three characters, "3D" at characters 4 and 5 for a scene effect);
// its motions are named "<model>_<n>" and a motion may carry a material
// animation of the same name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/matanim_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"

struct EffectModelDesc {
    std::string name;                       // model, texture set and motion-name stem
    KmdDesc model;
    std::optional<std::string> extra;       // the name table's extra record; unset: none
    std::vector<MotionBodyDesc> motions;    // written as "<name>_0", "<name>_1", ...
    std::optional<MatAnimDesc> clip;        // written under "<name>_0" when set
};

std::vector<u8> WriteModelEffectPack(const std::vector<EffectModelDesc>& models);

// The demo set's effect: model "DEMO_EFFECT", base number 0, a scene effect
// with two motions, under "effect/demo_effect.cat", listed in group "EFFECT"
// with tags ("DEMO_MODEL", "MODELEFFECT", "DEMO_EFFECT") in Fnames/effect.fnm.
constexpr const char* DEMO_EFFECT_PACK = "effect/demo_effect.cat";
// The common effect pack (tools/demo_effect_pack_writer.h), listed under tag "act".
constexpr const char* DEMO_ACT_PACK = "effect/act.cat";
std::vector<u8> WriteDemoModelEffectPack();
// The demo character "n00"'s own effects: model "dust" (a flat ring of
// DEMO_CHARA_EFFECT_VERTICES vertices), base number 0, a scene effect with
// one motion "dust_0" and a material animation "dust_0" that fades it out,
// listed with tags ("n00", "MODELEFFECT", "n00"), the
// way the action stage looks up the effects of its characters.
constexpr const char* DEMO_CHARA_EFFECT_PACK = "effect/n00_effect.cat";
constexpr s32 DEMO_CHARA_EFFECT_VERTICES = 16;
std::vector<u8> WriteDemoCharaEffectPack();
bool WriteDemoModelEffectFiles(const std::string& sFolder);
