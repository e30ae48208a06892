// Music ("BGM") with the one remembered music name, and the named effects
// and voices that menus and scenes play by name. Volumes are 1.0; fades are
// in frames.
#pragma once

#include "sound/sound_callback.h"
#include "base/types.h"

constexpr s32 BGM_NAME_BYTES = 32;  // at most 31 characters and the terminator

// Remembers the name (cut to 31 characters), sets the flag "bgm" + its first
// three characters unless set, and plays the "BGM" cue with a fade-in. A
// null or empty name plays the cue without remembering. The voice or -1.
s32 PlayBgm(const char* pszName, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
// Plays a "BGM" cue without remembering it or setting a flag.
s32 PlayBgmOnce(const char* pszName, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlayBgmCue(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
// Stops (fades out) the "BGM" cue of that name and forgets the music name.
s32 StopBgmByName(const char* pszName, s32 iFadeFrames);
// The same for the remembered name; nothing (-1) when none is remembered.
s32 StopBgm(s32 iFadeFrames);
bool IsBgmSet();
const char* GetBgmName();  // "" when none
// The callbacks the screens' music plays with, two taken in turn: a voice
// without one cannot fade, and a stop with a fade would cut it at once.
// With two, a music fading out keeps its callback while the next one fades
// in; the one taken is let go of by the music it followed before (that
// music, if still fading, stops at once).
KORVEX::ISoundPlaybackCallback* TakeBgmFade();
// Forgets the music name and lets go of the screens' music callbacks (their
// voices play on without fades; start-up and tests).
void ClearBgmName();
// A text of the music titles' table (SOUNDTEXT) by key and occurrence; null
// when there is none.
const char* GetSoundText(const char* pszKey, s32 iOccurrence);

s32 PlaySe(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlayVoice(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback);

// System effects of the bank "SYSTEM".
s32 PlaySeCancel(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeCancel2(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeComplete(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeCursor(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeDecide(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeEncounter(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeLoveUp(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeCursor2(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeEquip(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeError(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeImproper(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeMenuClose(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeMenuOpen(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeMenuOpen2(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeSet(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeWndOpen(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeWndClose(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeWndPage(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
s32 PlaySeRanking(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames);
// Without callback or fade (menus).
s32 SysSeDecide();
s32 SysSeCursor();
s32 SysSeError();
s32 SysSeCancel();
s32 SysSePause();
s32 SysSeScreenChange();
