// The demo scenario's lip-sync pack: one envelope for every voice line of
// the demo scene scripts, written as "<folder>/adv/lipsync_mp.cat" with its
// registry entry "LIPSYNC"/"MP" in Fnames/lipsync.fnm.
#pragma once

#include <string>
#include <vector>

// The voice cues named by {VOICE:cue} in the demo scene scripts, in order.
std::vector<std::string> DemoVoiceCues();
bool WriteDemoLipSyncPack(const std::string& sFolder);
