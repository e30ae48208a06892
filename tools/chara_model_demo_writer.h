// The meshes, textures and motions of the demo characters, written into
// their packs by chara_data_writer:
//
//   model pack   "HEAD" (model, textures), the "CHARA_ACC" accessory's model
//                and texture under its key, and for a character without a
//                costume pack "BODY"
//   costume pack "BODY" (model, textures), the "COS_ACC" accessory's model
//                and texture under its key
//   motion pack  the body motions that the action table's body list names
//   weapon pack  the weapon model and texture under its key (and a second
//                one for the left hand of a character holding two)
//
// Bodies are skinned figures on one skeleton (DEMO_BODY_JOINTS nodes):
// "root", "hips", "ido" (the move node, never keyed: walking moves the
// character, not its motion), "chest", "head", and upper arm, forearm,
// thigh and shin on each side. Every part is a solid bound to one node and
// painted from the model's texture, which carries the colours of its
// character and, for heads, the face. A party body has three mesh groups
// (the body, the coat, the shoulder guards), the groups that the costume's
// break stages take away one by one. The head is a model of its own, drawn
// at the body's "head" node.
//
// Each mesh has a vertex count of its own, so that the draws of each part
// are told apart in the device's record: the first group of a body spans
// all of its vertices.
#pragma once

#include <vector>

#include "base/types.h"
#include "tools/atk_data_writer.h"

constexpr s32 DEMO_BODY_JOINTS = 13;
constexpr s32 DEMO_CHARA_BODY_VERTICES = 1066;  // party bodies
constexpr s32 DEMO_ENEMY_BODY_VERTICES = 1113;  // enemy bodies, with head and horns
constexpr s32 DEMO_CHARA_HEAD_VERTICES = 291;
constexpr s32 DEMO_CHARA_WEAPON_VERTICES = 131;
constexpr s32 DEMO_CHARA_ACCESSORY_VERTICES = 56;

// Frame counts of the body motions.
constexpr s16 DEMO_STAND_FRAMES = 40;
constexpr s16 DEMO_WALK_FRAMES = 30;
constexpr s16 DEMO_DASH_FRAMES = 20;
// The action row the skills play: a rising cut ("rise").
constexpr s32 DEMO_SKILL_ACTION_ROW = 22;

// The looks of the demo figures: the two party characters, the two
// enemy kinds (a brute and a lean caster) and the deep's warden (a brute of
// the deep in stone and crystal).
// DEMO_LOOK_FIGHTER_FIRST + k is the look of character key index k (0..19)
// for the fighters that have none of their own (DemoLookOfKey).
enum DemoLookId : s32 {
    DEMO_LOOK_N00,
    DEMO_LOOK_N01,
    DEMO_LOOK_E00,
    DEMO_LOOK_E01,
    DEMO_LOOK_E02,
    DEMO_LOOK_FIGHTER_FIRST
};
constexpr s32 DEMO_FIGHTER_KEYS = 20;
// The look a fighter's model wears, by its character key index (0..9 the
// characters, 10..19 their second forms): the two party characters keep
// theirs in either form; the others dress in their pictures' colours.
DemoLookId DemoLookOfKey(s32 iKeyIndex);

// The enemies' figures are drawn smaller than the party's solids: every
// enemy's hit-point gauge stands 160 above its feet, whatever its size,
// and at full size a brute's head (147 to 172, horns to 184) and the
// caster's (154 to 185, its horn to 204) took the bar across their eyes,
// where it read as a line drawn over the face. At these sizes each figure,
// horns and all, stays under the bar.
constexpr f32 kDemoBruteFigureScale = 0.86f;
constexpr f32 kDemoCasterFigureScale = 0.78f;

// A party body (DEMO_CHARA_BODY_VERTICES) or, for an enemy's look, the
// enemy's whole figure with its head (the brute's DEMO_ENEMY_BODY_VERTICES).
std::vector<u8> WriteDemoCharaBody(DemoLookId eLook);
std::vector<u8> WriteDemoCharaHead(DemoLookId eLook);
// The first weapon of character iChara (0..9), along +y from its grip at
// the origin: the party's two hold swords (DEMO_CHARA_WEAPON_VERTICES),
// the other eight their own kinds (axe, crescent spear, war hammer, dagger,
// staff, sling, great shield, short bow), each with a vertex count of its
// own. Any other number gives the sword.
std::vector<u8> WriteDemoCharaWeapon(s32 iChara);
// Whether the character holds its weapon in both hands, one in each (the
// twin daggers).
bool DemoCharaHoldsTwoWeapons(s32 iChara);
std::vector<u8> WriteDemoCharaAccessory();
// A texture bundle of nImages copies of the look's painted texture.
std::vector<u8> WriteDemoCharaTextures(DemoLookId eLook, s32 nImages);
// The names of the body motions, in the order of the action table's body
// list, and one of them over the body's joints.
const std::vector<const char*>& DemoBodyMotionNames();
std::vector<u8> WriteDemoBodyMotion(const char* pszName);
// The party's costume-break camera, kept in each party character's motion
// pack under DEMO_COSBRK_CAM_NAME: a slow turn round the character's front
// at chest height, closing in. Its frames follow the break action's body
// frames, one a pass, and it is as long as that action's motion, so the
// costume-break scene holds its cut-in for about this many passes.
constexpr s32 DEMO_COSBRK_CAM_FRAMES = DEMO_STAND_FRAMES;
constexpr const char* DEMO_COSBRK_CAM_NAME = "cosbrk_cam";
std::vector<u8> WriteDemoCostumeBreakCamera();
// The bosses' scene cameras, kept in the boss's motion pack under
// DEMO_BOSS_SCENE_CAM_NAME and turned by its scene action (category 9). The
// frames are in the boss's own space (its feet at the origin, facing +z)
// and all hold one view, so the shot stays put while the action and the
// stand after it loop the body's frames.
// The deep's warden meets the pair 900 to 960 ahead of it: the view looks
// over the pair's left shoulders, the pair near, the warden facing them
// and the camera across the hall.
// The beasts' leader stands alone at the quarry floor's middle: the view is
// in front of it, a little to its left, short of the floor's wall at
// z 300, so it faces the camera wherever the fight left the party.
constexpr const char* DEMO_BOSS_SCENE_CAM_NAME = "boss_scene_cam";
std::vector<u8> WriteDemoDeepBossSceneCamera();
std::vector<u8> WriteDemoBossSceneCamera();

// An action table whose body list is DemoBodyMotionNames(): standing rows
// play "stand", walking rows "walk", dashing rows "dash", the attack rows
// the swings, the hit, fall, death and victory rows theirs; all rows at
// speed 1 to the motion's end, attachments shown. With nModelEffect >= 0
// the walking and dashing rows start that 3-D model effect once, at the
// character, on their first frame. The attack rows 20 and 21 play the
// swing sound, the swing effect and the speaker's battle call (voice key
// 0) as they start.
ActionFileSpec DemoCharaActionSpec(s32 nModelEffect = -1);
