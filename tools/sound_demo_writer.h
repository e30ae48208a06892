// The demo data set's sound: the "SOUND" files (settings, music, system
// effects, system voices and action effects in both voice languages) and
// the subtitle pack "TEXT"/"JIMAKU", with a registry list naming them.
//
//   <folder>/Fnames/sound.fnm    groups "SOUND" and "TEXT"
//   <folder>/sound/...           "ACF", "ACB", "AWB" and voice-table files
//   <folder>/text/jimaku.cat     one subtitle section naming action cues
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// The music cue names of the demo bank: 62 cues "NNN_track<N-1>", with
// the names the game plays by name in their places ("001_Title",
// "002_WorldMap", "051_Kessenroji", "052_jingle_quest_clear", ...). Each
// plays a few seconds of a looped tune (jingles play once).
std::vector<std::string> DemoMusicCueNames();

// The peak every demo tune is written at (about -11 dB of full scale):
// with a voice line over it (at most -3 dB) the mix stays under full scale.
constexpr f32 DEMO_MUSIC_PEAK = 0.28f;

// The result screen's music, a cue after the numbered ones.
constexpr const char* DEMO_RESULT_MUSIC_CUE = "bgm05";

// The action bank's cues ("ACTSE"): 196, the game's numbered cues among
// them (hit 151, guard 81, ...) and the attack data's hit and swing cues,
// then the demo enemies' calls (tools/demo_fight_ids.h) from cue
// DEMO_ACTION_CUE_COUNT on, in the order brute call, brute cry, caster
// call, caster cry, then the pickup sounds of the item kinds
// (PICKUP_SE_CUES, sound/se_slots.h), the shots' blast (DEMO_BLAST_CUE),
// then the lines of the boss scenes (DEMO_BOSS_SCENE_LINES, then
// DEMO_DEEP_SCENE_LINES).
constexpr size_t DEMO_ACTION_CUE_COUNT = 196;
std::vector<std::string> DemoActionCueNames();

// False when a file cannot be written.
bool WriteSoundDemoData(const std::string& sFolder);

// The story scenes' banks "ADVSE" (effects) and "ADV_VOICE"/"ADV_VOICEen"
// (talk-line voices, each voice cue a spoken line of the length beside it)
// under sound/, with their registry list Fnames/advsound.fnm. False when a
// file cannot be written.
bool WriteStorySoundBanks(const std::string& sFolder, const std::vector<std::string>& voiceCues,
                          const std::vector<f32>& voiceSeconds, const std::vector<std::string>& effectCues);
