// The system voices: the short lines characters say outside the story
// scenes (menus, picks, stage events, two-line exchanges, dialogues of up to
// seven lines). Every line is a cue of the system voice bank ("SYS_VOICE"
// or "SYS_VOICEen") chosen through the cue-index tables of the voice
// language (voice_data.h); most lines play as the one "last system voice".
//
// Character slots: 0..9 the ten characters in their first form, 10..17 the
// second forms of 0..7, 18 and 19 repeat 8 and 9. Out-of-range slots, lines
// and table indexes play nothing (-1 or 0); so does every line while the
// language has no voice table.
#pragma once

#include "base/types.h"

// ---- Banks and keys ----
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

// What the system voices need of the party (playable characters). The
// default has no party: leader and partner are slot 0.
class CSysVoiceLinks {
public:
    virtual ~CSysVoiceLinks() = default;
    // Character slot of the party's leader / partner, + 10 in the second form.
    virtual s32 GetLeaderCharaNo(s32 /*iFlag*/) { return 0; }
    virtual s32 GetPartnerCharaNo(s32 /*iFlag*/) { return 0; }
};
// Null restores the default; the object must outlive its registration.
void SetSysVoiceLinks(CSysVoiceLinks* pLinks);
// The party leader's character slot (+ 10 in the second form) through the links.
s32 GetLeaderCharaNo(s32 iFlag);

// ---- The last system voice ----
// The voice, or -1.
s32 PlaySysVoiceLine(s32 iCueIndex);
bool IsSysVoiceSounding();
bool IsSysVoicePlaying();
void StopSysVoice();
void PauseSysVoiceCue(s32 iCueId);
void ResumeSysVoiceCue(s32 iCueId);
s32 GetLastSysVoice();
s32 GetLastSysVoiceCue();

// ---- Character lines ----
// The cue index of a slot's line; -1 outside the table or without one.
s32 GetCharaLineCue(s32 iSlot, s32 iLine);
s32 PlayCharaLine(s32 iLine);                   // of the voice character; 0 when none
void SetVoiceChara(s32 iSlot);
s32 GetVoiceChara();
s32 PlayRandomCharaLine(s32 iLine);
s32 PlayAnyCharaVoice(s32 iLine);
s32 PlayCharaFormVoice(s32 iChara, bool bSecond, s32 iLine);
s32 PlayCharaSlotVoice(s32 iSlot, s32 iLine);

// ---- Fixed entry points ----
s32 PlayMenuVoice();
s32 PlayAnyVoiceLine2();
s32 PlayNoticeVoice();
// The title's line of event 0..4 (press start, configuration, VS, tower,
// new game) said by a random character; 0 for other events.
s32 PlayTitleVoice(s32 iEvent);
s32 PlayCharaVoiceLine1(s32 iChara, bool bSecond);
s32 PlaySelectVoice(s32 iChara, bool bSecond);
s32 PlayCharaVoiceLine4(s32 iChara, bool bSecond);
s32 PlayCharaVoiceLine6(s32 iChara, bool bSecond);
s32 PlayCharaVoiceByType(s32 iChara, bool bSecond, s32 iType);
s32 PlayCharaSlotLine4(s32 iSlot);
s32 PlayAnyCharaVoiceByIndex(s32 i);
s32 PlayLeaderOrMenuVoice(bool bLeader);
s32 PlayLeaderOrAnyVoice2(bool bLeader);

// ---- Menus and set-up ----
void SetMenuVoiceChara(s32 iSlot);
s32 PlayMenuKeyVoice(s32 iKey);
s32 PlayMenuCharaLine28();
void SetSetupVoiceChara(s32 iSlot);
s32 PlaySetupVoice(s32 iType);
s32 PlayRandomSpecialVoice();
s32 PlaySpecialVoice();
s32 PlayCharaOrSpecialVoice(s32 iChara, bool bFlag);

// ---- Events ----
s32 PlayEventVoice(s32 iType);
s32 PlayVoiceByCallbackIndex(s32 i);
s32 PlayLeaderLineByIndex(s32 i);
s32 PlayCharaReplyVoice(s32 iSlot);
s32 PlayQuestVoice(s32 n);   // n 12..15
s32 GetQuestKind();
s32 PlayAnnounce(s32 i);
s32 PlayAnnounce2(s32 i, s32 iFlag);
bool IsAnnounceActive();
void StopAnnounce();
// The quest cues, built in: (row, index) for the voice language.
s32 GetQuestVoiceCue(s32 iRow, s32 i);

// ---- Dialogues ----
void StartDialog(s32 iCharaA, s32 iCharaB, s32 iKey);
void StartDialogByIndex(s32 iCharaA, s32 iCharaB, s32 i);
bool IsDialogRunning();
void StopDialog();
void CancelDialog();
void UpdateDialog();

// ---- Voice sequences ----
s32 StartVoiceSequence(s32 i, bool bForce);
bool IsVoiceSequencePlaying();
void StopVoiceSequence(s32 iFadeFrames);
bool PauseVoiceSequence();
bool ResumeVoiceSequence();
void UpdateVoiceSequence();
void SetVoiceSequenceSelector(s32 n);
void StartStageVoiceSequence();
void StartVoiceSequence6();
void StartVoiceSequence9();
void StartVoiceSequence12();
void StartVoiceSequence15();
void StartVoiceSequence18();
void StartVoiceSequence30();
void RestartVoiceSequence21();
void RestartVoiceSequence24();

// Player state (tests and diagnostics).
struct VoicePlayerState {
    s32 nState;     // 0 idle, 1 gap, 2 prepare, 3 waiting to start, 4 playing
    s32 nCounter;   // lines done
    f32 fTimer;
    s32 nRow;       // -1: none
    f32 fDelay;     // sequences: start delay
    s32 nLastIndex; // sequences: last index started
    s32 nVoice;
    s32 nCueId;
};
// Both players idle with nothing remembered (tests).
void ResetVoicePlayers();
const VoicePlayerState& GetDialogState();
const VoicePlayerState& GetSequenceState();
