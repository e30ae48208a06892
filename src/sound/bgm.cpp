/*
 * Starts and stops music, effects and voices by passing bank, cue, callback and fade on to the
 * sound system. PlayBgm stores the music name that StopBgm later uses, and any stop by name clears
 * it. TakeBgmFade hands out two long-lived callbacks in turn so that consecutive pieces of music
 * can overlap while fading. The system effects are thin wrappers that differ in their cue name.
 */
#include "sound/bgm.h"

#include <cstdio>
#include <cstring>

#include "data/collectibles.h"
#include "data/flag_store.h"
#include "data/game_text.h"
#include "platform/state_label.h"
#include "sound/game_sound.h"
#include "sound/sound_state.h"

namespace {

char s_szBgmName[BGM_NAME_BYTES] = {};
KORVEX::ISoundPlaybackCallback s_aBgmFade[2];
s32 s_iNextBgmFade = 0;

bool IsGiven(const char* pszName)
{
    return pszName != nullptr && pszName[0] != '\0';
}

s32 PlaySystemSe(const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames)
{
    return PlaySe(GetSystemSeBank(), pszCue, pCallback, iFadeFrames);
}

}  // namespace

s32 PlayBgm(const char* pszName, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames)
{
    if (IsGiven(pszName)) {
        // The caller may hand back our own buffer (a replay); copy through a local.
        char szName[BGM_NAME_BYTES];
        // Formatting straight into s_szBgmName would be undefined when pszName points there, as
        // snprintf may not read from its own output buffer.
        std::snprintf(szName, sizeof(szName), "%s", pszName);
        std::memcpy(s_szBgmName, szName, sizeof(szName));
        char szFlag[BGM_FLAG_NAME_BYTES];
        MakeBgmFlagName(szFlag, pszName);
        // Written just once per flag, so a value already there is kept.
        if (!GetFlag(szFlag)) {
            SetFlag(szFlag, 1);
        }
    }
    return PlaySound(GetBgmBankName(), pszName, pCallback, 1.0f, iFadeFrames);
}

s32 PlayBgmOnce(const char* pszName, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames)
{
    // The remembered name stays as it was, so StopBgm still aims at the music last started through
    // PlayBgm.
    return PlaySound(GetBgmBankName(), pszName, pCallback, 1.0f, iFadeFrames);
}

s32 PlayBgmCue(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames)
{
    return PlaySoundCue(iCueId, pCallback, 1.0f, iFadeFrames);
}

s32 StopBgmByName(const char* pszName, s32 iFadeFrames)
{
    // The stop must come before the name is cleared: StopBgm passes s_szBgmName itself, and
    // clearing first would hand on an empty name.
    const s32 iResult = StopSound(GetBgmBankName(), pszName, iFadeFrames);
    // Cleared whatever the stop returned, and even if another name was given.
    s_szBgmName[0] = '\0';
    return iResult;
}

s32 StopBgm(s32 iFadeFrames)
{
    if (!IsBgmSet()) {
        return -1;
    }
    return StopBgmByName(s_szBgmName, iFadeFrames);
}

bool IsBgmSet()
{
    // Tells whether a name is remembered, not whether music is sounding: PlayBgm stores the name
    // before it tries to play.
    return s_szBgmName[0] != '\0';
}

const char* GetSoundText(const char* pszKey, s32 iOccurrence)
{
    return GetTableText(TEXT_KIND_SOUNDTEXT, pszKey, iOccurrence);
}

const char* GetBgmName()
{
    // Points to the live buffer, which the next PlayBgm or stop changes; copy it to keep the name.
    return s_szBgmName;
}

KORVEX::ISoundPlaybackCallback* TakeBgmFade()
{
    KORVEX::ISoundPlaybackCallback* pFade = &s_aBgmFade[s_iNextBgmFade];
    // Flips between 0 and 1, so the callback handed out last time is left alone and this one is
    // the older of the two.
    s_iNextBgmFade ^= 1;
    // Detached from its former voice first, then reset, so the next music starts with a callback
    // that carries no fade over.
    SoundForgetCallback(pFade);
    pFade->OnStop();
    pFade->nFadeMode = KORVEX::ISoundPlaybackCallback::FADE_NONE;
    return pFade;
}

void ClearBgmName()
{
    s_szBgmName[0] = '\0';
    for (KORVEX::ISoundPlaybackCallback& cb : s_aBgmFade) {
        SoundForgetCallback(&cb);
        cb.OnStop();
        cb.nFadeMode = KORVEX::ISoundPlaybackCallback::FADE_NONE;
    }
    // The next TakeBgmFade starts again with the first callback.
    s_iNextBgmFade = 0;
}

s32 PlaySe(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames)
{
    return PlaySound(pszBank, pszCue, pCallback, 1.0f, iFadeFrames);
}

s32 PlayVoice(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback)
{
    const s32 iVoice = PlaySound(pszBank, pszCue, pCallback, 1.0f, 0);
    // A voice that could not start is not logged.
    if (iVoice >= 0) {
        plat::LogVoiceEvent(pszBank, pszCue);
    }
    return iVoice;
}

// Each use below defines one function with the signature declared in the header; a new effect
// needs a line here and a declaration there.
#define ORV_SYSTEM_SE(fn, cue)                                               \
    s32 fn(KORVEX::ISoundPlaybackCallback* pCallback, s32 iFadeFrames)      \
    {                                                                        \
        return PlaySystemSe(cue, pCallback, iFadeFrames);                    \
    }
ORV_SYSTEM_SE(PlaySeCancel, "CANCEL")
ORV_SYSTEM_SE(PlaySeCancel2, "CANCEL2")
ORV_SYSTEM_SE(PlaySeComplete, "COMPLETE")
ORV_SYSTEM_SE(PlaySeCursor, "CURSOR")
ORV_SYSTEM_SE(PlaySeDecide, "DECIDE")
ORV_SYSTEM_SE(PlaySeEncounter, "ENCNT_ATTACK")
ORV_SYSTEM_SE(PlaySeLoveUp, "sys_love_up")
ORV_SYSTEM_SE(PlaySeCursor2, "CURSOR2")
ORV_SYSTEM_SE(PlaySeEquip, "EQUIP")
ORV_SYSTEM_SE(PlaySeError, "ERROR")
ORV_SYSTEM_SE(PlaySeImproper, "IMPROPER")
ORV_SYSTEM_SE(PlaySeMenuClose, "MENU_CLOSE")
ORV_SYSTEM_SE(PlaySeMenuOpen, "MENU_OPEN")
ORV_SYSTEM_SE(PlaySeMenuOpen2, "MENU_OPEN2")
ORV_SYSTEM_SE(PlaySeSet, "SET")
ORV_SYSTEM_SE(PlaySeWndOpen, "WND_OPEN")
ORV_SYSTEM_SE(PlaySeWndClose, "WND_CLOSE")
ORV_SYSTEM_SE(PlaySeWndPage, "WND_PAGE")
ORV_SYSTEM_SE(PlaySeRanking, "sys_ranking")
#undef ORV_SYSTEM_SE

s32 SysSeDecide() { return PlaySystemSe("DECIDE", nullptr, 0); }
s32 SysSeCursor() { return PlaySystemSe("CURSOR", nullptr, 0); }
s32 SysSeError() { return PlaySystemSe("ERROR", nullptr, 0); }
s32 SysSeCancel() { return PlaySystemSe("CANCEL", nullptr, 0); }
// This cue and the next have no variant that takes a callback or a fade.
s32 SysSePause() { return PlaySystemSe("sys_pause", nullptr, 0); }
s32 SysSeScreenChange() { return PlaySystemSe("sys_gamen_seni", nullptr, 0); }
