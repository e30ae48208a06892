/*
 * Keeps the table of sound calls the story widgets use, with small adapters that fill in the
 * callback and fade arguments.
 */
#include "adv/adv_ui_sound.h"

#include "sound/bgm.h"

namespace {

s32 GamePlaySe(const char* pszBank, const char* pszCue) { return PlaySe(pszBank, pszCue, nullptr, 0); }
s32 GamePlaySeCancel() { return PlaySeCancel(nullptr, 0); }
s32 GamePlaySeCursor() { return PlaySeCursor(nullptr, 0); }
bool GameStopVoice(KORVEX::ISoundPlaybackCallback* pCallback) { return pCallback->Stop(0); }

// Filled by position: the cancel and cursor entries share a signature, so swapping them would
// still compile.
const AdvUiSound kGameSound = {PlayVoice, GamePlaySe, GamePlaySeCancel, GamePlaySeCursor, GameStopVoice};
const AdvUiSound* s_pSound = &kGameSound;

}  // namespace

const AdvUiSound& GetAdvUiSound() { return *s_pSound; }

void SetAdvUiSound(const AdvUiSound* pSound) { s_pSound = pSound != nullptr ? pSound : &kGameSound; }
