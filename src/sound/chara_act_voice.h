// Character action voices: the short lines fighting characters shout with
// their actions. A character takes its player once (AcquireActVoice, by its
// key) and asks it to play action rows; the player picks one line of the row
// at random and plays it from the character's voice bank (enemies: the
// action effect bank), in 3-D at the character when asked, following it.
// Playable characters (CCharaActVoiceM) speak one line at a time by
// priority; enemies share one CCharaActVoiceE per kind, one line per enemy,
// eight enemies at once.
//
// The sets are the voice-key records (system/voice_key_table.h) of the
// current voice language: key, cue list (cue index by line index) and a
// group table of ACT_VOICE_ROW_COUNT rows. Rows outside 0..35 and line
// indexes beyond a row's entries answer -1. Called on the stage's update
// thread; no lock.
#pragma once

#include "system/vector.h"
#include "system/voice_key_table.h"
#include "base/types.h"

constexpr s32 ACT_VOICE_ROW_COUNT = 36;
constexpr s32 ACT_VOICE_ENEMY_ENTRIES = 8;
constexpr s32 ACT_VOICE_ENEMY_OBJECTS = 8;
constexpr s32 ACT_VOICE_COOLDOWN = 15;       // frames rows 1 and 2 are refused after one of them
constexpr s32 ACT_VOICE_CHANCE_STEP = 30;    // enemy row 7 refusal chance per line
constexpr s32 ACT_VOICE_TEXT_FIRST = 56;     // line indexes 56..83 show their text
constexpr s32 ACT_VOICE_TEXT_LAST = 83;

struct ActVoiceSource {
    Vector4 vPos;
    Vector4 vFront;
    u32 nOwner;       // identity of the speaking character
    u8 bPositional;   // play and move the line in 3-D
};

using ActVoiceSet = VoiceKeyRecord;

// The stage display's action-line texts. The default shows nothing.
class CActVoiceLinks {
public:
    virtual ~CActVoiceLinks() = default;
    // Text of action line iIndex (0..27) of the character uKey.
    virtual void ShowActVoiceText(s32 /*iIndex*/, u32 /*uKey*/) {}
};
// Null restores the default; the object must outlive its registration.
void SetActVoiceLinks(CActVoiceLinks* pLinks);

// The silent player: every call does nothing and answers -1 or false.
class CCharaActVoice {
public:
    virtual ~CCharaActVoice() = default;
    virtual void Setup(bool /*bEnemySide*/, u32 /*uKey*/) {}
    virtual s32 PlayIndex(s32 /*iCueIndex*/, const ActVoiceSource& /*src*/, s32 /*iPriority*/) { return -1; }
    virtual s32 PlayAction(s32 /*iRow*/, const ActVoiceSource& /*src*/, s32 /*iPriority*/) { return -1; }
    virtual s32 PlayCue(s32 /*iCueId*/, const ActVoiceSource& /*src*/, s32 /*iPriority*/) { return -1; }
    virtual void Stop() {}
    virtual bool IsPlaying() { return false; }
    virtual s32 GetActionRow(s32 /*i*/) { return -1; }
    virtual bool Update(const ActVoiceSource& /*src*/) { return false; }
    virtual void SetChara(u32 /*uKey*/) {}
    virtual void SetPartner(u32 /*uKey*/) {}
};

// A playable character's player.
class CCharaActVoiceM : public CCharaActVoice {
public:
    void Setup(bool bEnemySide, u32 uKey) override;
    s32 PlayIndex(s32 iCueIndex, const ActVoiceSource& src, s32 iPriority) override;
    s32 PlayAction(s32 iRow, const ActVoiceSource& src, s32 iPriority) override;
    s32 PlayCue(s32 iCueId, const ActVoiceSource& src, s32 iPriority) override;
    void Stop() override;
    bool IsPlaying() override;
    // i = 0..4: rows {6, 7, 11, 8, 9}; -1 otherwise.
    s32 GetActionRow(s32 i) override;
    bool Update(const ActVoiceSource& src) override;
    void SetChara(u32 uKey) override;
    void SetPartner(u32 uKey) override;
    void Tick();
    void ForgetLine();
    void Release();

    s32 nCueId = 0;         // 0: none
    s32 nVoice = -1;
    const ActVoiceSet* pSet = nullptr;
    u32 nKey = 0;
    s32 nBank = -1;
    s32 nLastCue = 0;
    u16 nPriority = 0;
    s16 nPartnerKind = 0;   // 0, 1 or 2
    s16 nCooldown = 0;
    u8 bEnemySide = 0;
    u8 bEnemySet = 0;
    u8 bUsed = 0;
    u8 b3D = 0;
};

// The shared player of one enemy kind.
class CCharaActVoiceE : public CCharaActVoice {
public:
    struct Entry {
        u32 nOwner = 0;
        s32 nCueId = 0;
        s32 nVoice = -1;  // -1: free
        u16 nPriority = 0;
    };

    void Setup(bool bEnemySide, u32 uKey) override;
    s32 PlayIndex(s32 iCueIndex, const ActVoiceSource& src, s32 iPriority) override;
    s32 PlayAction(s32 iRow, const ActVoiceSource& src, s32 iPriority) override;
    s32 PlayCue(s32 iCueId, const ActVoiceSource& src, s32 iPriority) override;
    // i = 0..4: rows {6, 6, 6, 6, 1}; -1 otherwise.
    s32 GetActionRow(s32 i) override;
    bool Update(const ActVoiceSource& src) override;
    void Tick();
    void FreeEntries();
    void Release();

    Entry aEntry[ACT_VOICE_ENEMY_ENTRIES] = {};
    const ActVoiceSet* pSet = nullptr;
    u32 nKey = 0;
    s32 nBank = -1;
    s32 nChance = 0;        // 0..100
    u8 bUsed = 0;
};

// Never null: a free or matching player, else the silent one.
CCharaActVoice* AcquireActVoice(bool bEnemySide, u32 uKey);
CCharaActVoiceM* GetPartyActVoice(s32 i);   // null outside 0..1
CCharaActVoiceM* GetEnemySideActVoice();    // the playable on the enemy side
CCharaActVoiceE* GetEnemyActVoice(s32 i);   // null outside 0..7
CCharaActVoice* GetSilentActVoice();
void StopPartyActVoices();
void TickActVoices();
void ResetActVoiceState();
void ResetCharaActVoices();
void ReleaseEnemyActVoices();
void SetEnemyVoiceMute(bool bMute);
void SetActVoiceFlag(bool bFlag);
bool GetActVoiceFlag();

// The partner kind of two character keys: 1, 2 or 0.
s32 GetActVoicePartnerKind(u32 uOwnKey, u32 uPartnerKey);
