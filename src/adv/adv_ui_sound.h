// The sounds the story widgets play (the mode-mark effect, the backlog's
// cursor and cancel effects and its voice replay), gathered in one table so
// that the widgets reach the game sound interface in one place. The default
// table is the game's; a test may put in its own to follow the calls.
#pragma once

#include "base/types.h"
#include "sound/sound_callback.h"

struct AdvUiSound {
    // A cue of a bank with a playback callback; the voice handle or negative.
    s32 (*pfnPlayVoice)(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback);
    // An effect of a bank without callback or fade.
    s32 (*pfnPlaySe)(const char* pszBank, const char* pszCue);
    s32 (*pfnPlaySeCancel)();
    s32 (*pfnPlaySeCursor)();
    // Stops the callback's voice at once; false when it follows none.
    bool (*pfnStopVoice)(KORVEX::ISoundPlaybackCallback* pCallback);
};

const AdvUiSound& GetAdvUiSound();
// Null puts the game's table back. The table must outlive its use.
void SetAdvUiSound(const AdvUiSound* pSound);
