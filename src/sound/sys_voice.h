// The system voices' bank binding and character-key mapping: which slot
// holds the system voice bank ("SYS_VOICE" or "SYS_VOICEen") and which
// voice bank a character speaks from in the current voice language.
#pragma once

#include "base/types.h"

// Slot 0 and no last line (the sound set-up calls it).
void ResetSysVoice();
// The slot of the system voice bank of the current language (FindSoundBank).
void BindSysVoiceBank();
void SetSysVoiceBank(s32 iSlot);
s32 GetSysVoiceBank();
// ((bank << 16) & 0x0FFFFFFF) | (cue index & 0xFFFF).
s32 SysVoiceCueId(s32 iCueIndex);
// The voice bank name key of a character key: in Japanese "g00".."g09" give
// "n00".."n09"; in English both families give "n00en".."n09en". Any other
// key is answered unchanged.
u32 GetVoiceCharaKey(u32 uCharaKey);
