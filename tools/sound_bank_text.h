// A bank pair from a short readable description. One statement a line;
// '#' starts a comment; words are separated by spaces.
//
//   bank SYSTEM                  the sound bank's name (its wave bank: SYSTEM_W)
//   streaming                    the waves go to an "AWB" file of their own
//   wave beep tone 440 0.25      a sine tone: Hz, seconds
//   wave hi voice 120 0.5        a synthesised voice: pitch Hz, seconds
//   wave ding chime 880 0.3      a chime that fades out: Hz, seconds
//     options after a wave:  rate <Hz> (22050)  bits 8|16 (16)
//                            channels <1..7> (1)  adpcm (mono or stereo)
//   cue DECIDE beep category 2   a cue of one wave
//   cue HIT beep|ding category 19    a cue of several variations
//     options after a cue:   loop <count>|forever  volume <gain> (1.0)
//
// Categories are indices of the standard settings (CSoundSettingsWriter::Standard).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct SoundBankText {
    std::string name;           // the sound bank's name
    std::vector<u8> acb;        // the "ACB" file
    std::vector<u8> awb;        // the "AWB" file of a streaming bank; empty otherwise
};

// Builds the bank pair. False, with the line and the reason in *pError, for a
// description that does not read (unknown statements or waves, a number out
// of range, a cue naming no wave, no bank, no cue).
bool BuildSoundBankFromText(const std::string& text, SoundBankText* pOut, std::string* pError);
