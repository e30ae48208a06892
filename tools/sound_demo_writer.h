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

// The music cue names of the demo bank: 62 cues, "051_Kessenroji" at 50 and
// "052_jingle_quest_clear" at 51.
std::vector<std::string> DemoMusicCueNames();

// False when a file cannot be written.
bool WriteSoundDemoData(const std::string& sFolder);

// The story scenes' banks "ADVSE" (effects) and "ADV_VOICE"/"ADV_VOICEen"
// (talk-line voices) under sound/, with their registry
// list Fnames/advsound.fnm. False when a file cannot be written.
bool WriteStorySoundBanks(const std::string& sFolder, const std::vector<std::string>& voiceCues,
                          const std::vector<std::string>& effectCues);
