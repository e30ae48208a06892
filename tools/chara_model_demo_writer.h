// The meshes, textures and motions of the demo characters, written into
// their packs by chara_data_writer:
//
//   model pack   "HEAD" (model, textures), the "CHARA_ACC" accessory's model
//                and texture under its key, and for a character without a
//                costume pack "BODY"
//   costume pack "BODY" (model, textures), the "COS_ACC" accessory's model
//                and texture under its key
//   motion pack  the motions "stand", "walk" and "dash" that the action
//                table's body list names
//   weapon pack  the weapon model and texture under its key
//
// Every mesh is a skinned prism of its own vertex count, so the draws of
// each part are told apart in the device's record. Bodies carry the nodes
// "root", "hips", "ido" (the move node, never keyed: walking moves the
// character, not its motion) and "head".
#pragma once

#include <vector>

#include "base/types.h"
#include "tools/atk_data_writer.h"

constexpr s32 DEMO_CHARA_BODY_VERTICES = 8;    // party bodies: a square prism
constexpr s32 DEMO_ENEMY_BODY_VERTICES = 10;   // enemy bodies: a pentagonal prism
constexpr s32 DEMO_CHARA_HEAD_VERTICES = 6;
constexpr s32 DEMO_CHARA_WEAPON_VERTICES = 12;
constexpr s32 DEMO_CHARA_ACCESSORY_VERTICES = 14;

// Frame counts of the three body motions.
constexpr s16 DEMO_STAND_FRAMES = 40;
constexpr s16 DEMO_WALK_FRAMES = 30;
constexpr s16 DEMO_DASH_FRAMES = 20;

// A prism of nSides sides from y 0 to fHeight with radius fRadius; the
// lower ring is bound to the first node, the upper ring to the second.
std::vector<u8> WriteDemoPrismModel(s32 nSides, f32 fRadius, f32 fBottom, f32 fHeight,
                                    const std::vector<const char*>& nodes);
std::vector<u8> WriteDemoCharaBody(s32 nVertices);
std::vector<u8> WriteDemoCharaHead();
std::vector<u8> WriteDemoCharaWeapon();
std::vector<u8> WriteDemoCharaAccessory();
// A texture bundle of nImages small images.
std::vector<u8> WriteDemoCharaTextures(s32 nImages);
// "stand", "walk" or "dash" over the body's joints.
std::vector<u8> WriteDemoBodyMotion(const char* pszName);

// An action table whose body list is {"stand", "walk", "dash"}: standing
// rows play "stand", walking rows "walk", dashing rows "dash", every other
// row "stand"; all rows at speed 1 to the motion's end, attachments shown.
// With nModelEffect >= 0 the walking and dashing rows start that 3-D model
// effect once, at the character, on their first frame. The attack rows 20
// and 21 play the swing sound and the swing effect as they start.
ActionFileSpec DemoCharaActionSpec(s32 nModelEffect = -1);
