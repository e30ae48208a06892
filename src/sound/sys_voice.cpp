#include "sound/sys_voice.h"

#include <cstdio>

#include "data/chara_keys.h"
#include "data/config_data.h"
#include "data/game_text.h"
#include "sound/game_sound.h"
#include "system/name_hash.h"

namespace {

s32 s_nSysVoiceBank = 0;

}  // namespace

void ResetSysVoice()
{
    s_nSysVoiceBank = 0;
}

void BindSysVoiceBank()
{
    s_nSysVoiceBank = FindSoundBank(GetSysVoiceBankName());
}

void SetSysVoiceBank(s32 iSlot)
{
    s_nSysVoiceBank = iSlot;
}

s32 GetSysVoiceBank()
{
    return s_nSysVoiceBank;
}

s32 SysVoiceCueId(s32 iCueIndex)
{
    return static_cast<s32>((static_cast<u32>(s_nSysVoiceBank) << 16) & 0x0FFFFFFFu) | (iCueIndex & 0xFFFF);
}

u32 GetVoiceCharaKey(u32 uCharaKey)
{
    const s32 iIndex = FindCharaKey(uCharaKey);
    if (iIndex < 0) {
        return uCharaKey;
    }
    const s32 iChara = iIndex % CHARA_COUNT;
    if (GetVoiceLanguage() == 1) {
        return GetCharaKey(iChara);
    }
    char szName[8];
    std::snprintf(szName, sizeof(szName), "n%02den", static_cast<int>(iChara));
    return CalcNameHash(szName);
}
