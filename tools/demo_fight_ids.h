// What the demo set's fights play: the numbers of the fight effects (effect
// pack "act", tools/demo_effect_pack_writer.h) -- the attack rows' hit
// effects and the numbers the game itself plays -- and the action sound
// bank's cues the attack data names (tools/sound_demo_writer.h).
#pragma once

#include "base/types.h"

constexpr u32 DEMO_FX_HIT = 5;              // the party's first hit
constexpr u32 DEMO_FX_HEAVY_HIT = 6;        // the party's second hit
constexpr u32 DEMO_FX_HIT_RING = 7;         // every party hit's second effect
constexpr u32 DEMO_FX_ENEMY_HIT = 8;        // the common attack's hit
constexpr u32 DEMO_FX_SWING = 9;            // the party's attack rows swing
constexpr u32 DEMO_FX_ENEMY_APPEAR = 39;
constexpr u32 DEMO_FX_ENEMY_FALL = 40;
constexpr u32 DEMO_FX_STAGE_START = 72;
constexpr u32 DEMO_FX_STAGE_CLEAR = 76;

// The hit sounds of the demo attacks, cues of the action sound bank
// ("ACTSE"): the common attack's, the party's first and second hit's.
constexpr const char* DEMO_ENEMY_HIT_CUE = "se_hit_s";
constexpr const char* DEMO_HIT_CUE = "se_hit_m";
constexpr const char* DEMO_HEAVY_HIT_CUE = "se_hit_l";
constexpr const char* DEMO_SWING_CUE = "se_swing";    // an attack's swing
// Where a shot ends in its blast: the blast's own start sound. Burst objects
// play no hit sound of their own, and a start sound on the flight's hit cue
// one pass after that hit would be merged into it and never heard.
constexpr const char* DEMO_BLAST_CUE = "se_blast";

// The demo enemy kinds, by their character keys: the keys of enemy voice
// records, so that their battle calls are found. A brute that closes in
// and strikes, and a caster that throws shots from afar, strikes when
// caught and steps back.
constexpr const char* DEMO_BRUTE_KEY = "en00_00";
constexpr const char* DEMO_CASTER_KEY = "en01_00";
// The beasts' leader, met last on the quarry floor: a brute grown large
// and tough, with the brute's body, moves and brain. Its key is the one
// the quarry's boss scene spawns after the fight, so the scene shows the
// beast the party has just brought down.
constexpr const char* DEMO_BOSS_KEY = "en28_00";
// The warden of the deep, met under the quarry in the irregular quest
// "q2_05": a brute of the deep, stone-skinned and crystal-horned, with the
// brute's moves and brain. Its key is the one the deep's boss scene spawns
// after the fight, facing the pair.
constexpr const char* DEMO_DEEP_BOSS_KEY = "en27_00";
// The actions (category 9) the two bosses play in their scenes, as the
// stage's canned boss scenes ask them; each turns the boss's scene camera.
constexpr s32 DEMO_BOSS_SCENE_ACTION = 5;
constexpr s32 DEMO_DEEP_BOSS_SCENE_ACTION = 4;
// Their calls, cues of the action sound bank after the numbered ones: two
// for each kind (an attack call and a cry).
constexpr const char* DEMO_BRUTE_CALL_CUES[2] = {"en00_call", "en00_cry"};
constexpr const char* DEMO_CASTER_CALL_CUES[2] = {"en01_call", "en01_cry"};

// The two lines of the quarry's boss scene (the voice cues its event
// sequence plays, in the action sound bank after the calls) and their
// captions, shown while they sound with the second voice language.
struct DemoSceneLine {
    const char* pszCue;
    const char* pszCaption;
};
constexpr DemoSceneLine DEMO_BOSS_SCENE_LINES[2] = {
    {"99_07950", "So you are the ones who emptied my quarry."},
    {"99_07960", "Enjoy it while you can. The deep is waking."},
};
// The four lines of the deep's boss scene, played won or lost, with their
// captions (in the action sound bank after the quarry's two).
constexpr DemoSceneLine DEMO_DEEP_SCENE_LINES[4] = {
    {"99_05780", "So the tremors drew you down here."},
    {"99_05790", "Every blow on the quarry's floor was a knock on my door."},
    {"99_05800", "The beasts you chased were only fleeing from me."},
    {"99_05810", "Go back up and tell them: the deep is awake."},
};
