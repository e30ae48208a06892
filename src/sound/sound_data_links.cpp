/*
 * Hands the data layer's sound requests on: a volume goes straight to its category, and a
 * character key is turned into a resident bank request.
 */
#include "sound/sound_data_links.h"

#include "sound/game_sound.h"
#include "sound/sys_voice.h"
#include "system/ctask.h"

namespace {

CGameSoundDataLinks s_soundDataLinks;

}  // namespace

void CGameSoundDataLinks::SetCategoryVolume(s32 iCategory, f32 fRate)
{
    SetSoundCategoryVolume(iCategory, fRate);
}

void CGameSoundDataLinks::RequestCharaVoiceBank(u32 uCharaKey)
{
    RequestResidentBank(GetLoaderTask(), GetVoiceCharaKey(uCharaKey));
}

CGameSoundDataLinks& GetGameSoundDataLinks()
{
    return s_soundDataLinks;
}
