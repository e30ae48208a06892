// Movie files for tests and the demo data, encoded with FFmpeg's libraries:
// MPEG-1 video and MPEG-1 layer II sound in an MPEG program stream (".mpg"),
// which the movie player's decoder reads. The picture is one plain colour
// with a white bar moving along its top quarter (the centre stays plain, so
// a test can check the decoded colour there); the sound is a sine tone.
// The demo's movies draw a scene instead (bScene: a sky going from the
// plain colour to dusk, a sun rising, hills scrolling past and a ball
// bouncing over them) and play a short tune (bTune).
#pragma once

#include <string>

#include "base/types.h"

struct MovieSpec {
    u32 uWidth = 160;        // multiples of 16
    u32 uHeight = 96;
    u32 uFrameRate = 30;     // 24, 25, 30, 50 or 60
    u32 uFrames = 30;        // 0: no video stream
    u8 aColour[3] = {40, 120, 200};  // R, G, B of the plain picture
    bool bMovingBar = true;
    bool bScene = false;     // the moving scene in place of the plain picture
    f32 fToneHz = 440.0f;
    bool bTune = false;      // a rising tune of plucked notes from fToneHz in place of the steady tone
    u32 uAudioMs = 0;        // sound length; 0: as long as the video (no video: no sound stream)
    u32 uSampleRate = 44100;
    u32 uChannels = 2;       // 1 or 2
};

// Writes the movie; false (and no complete file) when encoding fails.
bool WriteMovieFile(const std::string& sPath, const MovieSpec& rSpec);

// Puts the demo movies (the opening, the logo and the staff roll) into the
// demo data folder and lists them in the file-name list written there: group
// "OPENING" with tags "MOVIE"/"OPENING", group "LOGO" with tags
// "MOVIE"/"DEMO_LOGO", group "ENDING" with tags "MOVIE"/"STAFFROLL".
// False when a file cannot be written.
bool WriteDemoMovies(const std::string& sDataFolder);
