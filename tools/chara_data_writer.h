// Writes the character's small named data items: "CHARA_ACC", "COS_ACC"
// and "WEAPON_PARAM" (attachment entries), "CHARA_SCALE", "DEMO_PARAM" and
// "FACIAL", filling the records the character declares (chara/chara_data.h).
// Each writer takes the count to state separately, so that tests can write
// a count past the bytes that follow.
#pragma once

#include <string>
#include <vector>

#include "chara/chara_data.h"

// One attachment entry (angles in degrees, as in the data).
CharaAttachEntry MakeCharaAttach(u32 uKey, u32 uFlags, f32 fAngleX = 0.0f, f32 fAngleY = 0.0f,
                                 f32 fAngleZ = 0.0f);
// Count word, twelve bytes, the entries ("CHARA_ACC", "COS_ACC", "WEAPON_PARAM").
std::vector<u8> WriteCharaAttachItem(const std::vector<CharaAttachEntry>& entries, s32 nStatedCount);
std::vector<u8> WriteCharaAttachItem(const std::vector<CharaAttachEntry>& entries);

std::vector<u8> WriteCharaScale(const CharaScaleHead& head, const std::vector<CharaScaleEntry>& entries);

// A demo record for a slot and motion whose conditions are all off.
CharaDemoRecord MakeCharaDemoRecord(s32 iSlot, s32 iMotion, s32 iParam = 0);
std::vector<u8> WriteCharaDemoParam(const std::vector<CharaDemoRecord>& records, s32 nStatedCount);
std::vector<u8> WriteCharaDemoParam(const std::vector<CharaDemoRecord>& records);

struct FacialDataDesc {
    std::vector<FacialPattern> eyes;
    std::vector<FacialPattern> mouths;
    std::vector<FacialExpressionData> expressions;
    // Counts written in the head; -1: the vector's size (any other value as given).
    s32 nStatedEyes = -1;
    s32 nStatedMouths = -1;
    s32 nStatedExpressions = -1;
};
std::vector<u8> WriteFacialData(const FacialDataDesc& desc);

// The demo party's data archives (characters "n00" and "n01", written
// alike): the model pack "chara/<key>_h0.cat" ("CHARA_ACC", "CHARA_SCALE",
// "DEMO_PARAM", "FACIAL", "physics_here", "physics_bust", the head and the
// ring accessory), the costume pack "chara/<key>_c0.cat" ("physics_cos",
// "COS_ACC", "BREAK", the body and the ribbon), the
// motion pack "chara/<key>_m0.cat" ("ANIME", "ATTACK", "AI" and the body
// motions) and the weapon pack "weapon/wep_<key>.cat" ("WEAPON_PARAM" and
// the character's own weapon, two of them for the one holding two); and the two demo enemy kinds (tools/demo_fight_ids.h): each
// a model pack "chara/<key>_h0.cat" ("CHARA_PARAM", the body) and a motion
// pack "chara/<key>_m0.cat" ("ANIME", "ATTACK", "AI", the body motions).
// The meshes and motions are those of chara_model_demo_writer.h. The boot
// file list registers the packs.
bool WriteDemoCharaFiles(const std::string& sFolder);

// The "CHARA_PARAM" of a VS fighter's model pack ("n00".."n09",
// "g00".."g08"): a level row for each VS difficulty, levels 1 to
// DEMO_VS_LEVELS; a key the character table does not hold takes the
// default figures below.
constexpr s16 DEMO_VS_LEVELS = 3;
constexpr s32 DEMO_FIGHTER_DEFAULT_HP = 900;
constexpr s16 DEMO_FIGHTER_DEFAULT_ATTACK = 12;
std::vector<u8> BuildDemoFighterParam(const std::string& sKey);
