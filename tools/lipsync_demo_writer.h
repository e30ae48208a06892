// The demo scenario's lip-sync pack: one envelope for every voice line of
// the demo scene scripts, written as "<folder>/adv/lipsync_mp.cat" with its
// registry entries "LIPSYNC"/"MP" and "LIPSYNCen"/"MP" (both voice
// languages read it) in Fnames/lipsync.fnm.
#pragma once

#include <string>
#include <vector>

// The voice cues of the demo story's talk lines and those named by
// {VOICE:cue} in the parser's demo scripts, in order.
std::vector<std::string> DemoVoiceCues();
bool WriteDemoLipSyncPack(const std::string& sFolder);
