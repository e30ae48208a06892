// The stage's worlds as the characters hold them. A character keeps these
// handles and hands them back to its upward links (chara_links.h,
// party_links.h, enemy_links.h, shot_emitter.h); it never looks inside. The
// stage's classes derive from them, and the stage's link objects, which the
// composition root registers, turn a handle back into their own class.
#pragma once

// The camera manager: the camera player, the active camera, camera motions,
// shakes and the view requests of an action.
class CCharaWorldCamera {};

// The stage field: its parts, its focus on a character, the ground below a
// point, its collision queries and the shots' sweeps.
class CCharaWorldField {};

// The stage's event controller: the enemy scenes' clause tests, defeat
// tallies and target marks.
class CCharaWorldEvents {};

// The stage's item controller: the enemies' drops.
class CCharaWorldItems {};
