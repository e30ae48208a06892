// The party of an action stage: one or two members, each a CPartySlot with
// a normal and a transformed form (story playables 0/1 for member 0, 2/3
// for member 1). The leader is driven by the pad brain; the partner waits
// off the field, regenerates, revives, can be swapped in and comments on
// play. The module loads and builds the party, runs its per-frame work,
// transforms and swaps the leader, hands out gauge, experience and
// counters, fills the in-stage display's status records (through the
// "PartyStage" link), unlocks the party's achievements, plays the party's
// voice lines and answers the queries of the stage, enemies, events and
// result screen.
//
// Life per stage: InitParty (child set-up) -> LoadParty (load step) ->
// BuildParty (build) -> PlaceParty -> frames (PartyJobUpdate on the worker
// job, PartyPostStep/PartyPostStep2 after the join, PartyFrame in the world
// update, PartyStatsFrame in the stage calculation) -> ReleaseParty. The
// leader and partner change only through TransformLeader, SwapLeader,
// ResetPartyForRetry and BuildParty.
//
// Threads: PartyJobUpdate touches only the leader (and the partner in
// category 8 or under an event sequence) on a job worker while the enemies
// update; everything else runs on the update thread after the join.
#pragma once

#include "base/types.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CBrainPad;
class CCamera;
class CCharaActVoice;
class CCharacter;
class CPlayableCharacter;
class CStoryPlayable;
struct FormRecord;

constexpr s32 PARTY_SLOTS = 2;
constexpr s32 PARTY_KEYS_MAX = 4;
constexpr f32 PARTY_REVIVE_TIME = 60.0f * 60.0f;  // 60 s of scaled frame units
constexpr f32 PARTY_REVIVE_TIME_BONUS = 20.0f * 60.0f;
constexpr f32 PARTY_DEFEAT_GAUGE = 0.55f;

class CPartySlot {
public:
    CPartySlot() { Clear(); }

    void Clear();
    // No current form, or the current form is down.
    bool IsDown() const;
    // The other form takes the field.
    void ChangeForm();
    // The current form takes over from pOld.
    void TakeOver(CStoryPlayable* pOld);
    // The voice player and both forms learn the partner's current form.
    void RefreshPartnerLink();
    // Fills the current form's gauge up to 100; the rest is answered.
    f32 AddGaugeOverflow(f32 x);
    // x times the slot's rate to both forms.
    void AddExperience(f32 x);
    // Form 0's rate; with a form 1, 0 when that one's is 0, else the larger.
    f32 GetExpRate() const;
    // The current form and its linked partner, sorted by depth key (larger
    // first), each first pass then each second pass.
    void DrawWithCamera(const CCamera* pCamera);

    CStoryPlayable* m_apForm[2];
    CStoryPlayable* m_pCurrent;
    CPartySlot* m_pPartner;
    CBrainPad* m_pBrain;
    CCharaActVoice* m_pVoice;
    s32 m_nForm;
    f32 m_fReviveTimer;
};

// Slot 0 or 1 (the objects, not the leader/partner roles); null outside.
CPartySlot* GetPartyMemberSlot(s32 i);

// ---- set-up and teardown
void InitParty();
void LoadParty();
void BuildParty();
void ReleaseParty();
void PlaceParty(const Vector4& pos, const Vector4& rot);
void ResetPartyForRetry(const Vector4& pos, const Vector4& rot);
void PlacePartyAtContinue(const Vector4& pos, const Vector4& rot);

// ---- per frame
void PartyJobUpdate(f32 dt);
void PartyPostStep();
void PartyPostStep2();
void PartyFrame();
void PartyStatsFrame();
// The status records of the in-stage display (each member's current form)
// and the leader index: every stats frame, and once when a stage is built
// so the display starts from the party it shows.
void WritePartyStatus();

// ---- changes
// 0 transformation, 1 swap, -1 none.
s32 GetPartyChangeRequest();
void TransformLeader();
// False (nothing changes but the refusal cue and the leader's requests
// cleared) without a partner or with the partner down.
bool SwapLeader();

// ---- queries
CCharacter* GetLeaderCharacter();
CStoryPlayable* GetLeaderPlayable();
CPartySlot* GetLeaderSlot();
CStoryPlayable* GetPartnerPlayable();
CStoryPlayable* GetLeaderForm();
s32 GetLeaderCharaNo(bool bNoTransform);
s32 GetPartnerCharaNo();
bool IsPartyDown();
bool IsLeaderDown();
bool IsPartnerDown();
bool HasPartnerInField();
s32 GetFormLevel(s32 iMember, s32 iForm);
f32 GetFormStat(s32 iMember, s32 iForm);
s32 GetFormRecord(s32 iMember, s32 iForm);
f32 GetMemberExpRate(s32 iMember);
s32 GetPartyMinLevel();
bool IsLeaderVoiceDone();
bool IsPartnerVoiceBusy();
s32 GetPartyMemberCount();
s32 GetPartyLeaderIndex();
// The party counter: the defeat tallies of the four forms.
s32 GetPartyCounter();

// ---- accumulators (cleared at the end of every party frame)
void CountPartyDefeat();
void AddPartyGauge();
void AddPartyExperience(f32 x);
void BlockGaugeBonus();

// ---- chatter
void NoteBigEnemyEntry();
void NoteBigEnemyDefeat();
void NoteEnemyEvent();
void NoteSkillLine();
void HoldChatter();
// VS mode voice groups.
void PlayVsSkillVoice();
void PlayVsHurtVoice(bool bFlag);
void ReleaseChatter();

// ---- rewards and drops
// Adds the rolled amount to the item's count and answers it (0: nothing
// added); the enemies scatter coins by the answer.
s32 RollDropAmount(s32 iItem, s32 nLow, s32 nHigh);
bool RollDropChance(s32 nPercent);
void FillGaugesOnce();
void FillAllGauges();
void AddMemberExperience(s32 iMember, s32 nAmount);

// ---- voice lines
void PlayIntroLine();
void PlayEventLine();
void PlayGiveUpLine();
void SkipLeaderVoice();

// ---- stage bookkeeping
void WritePartyClearTotals();
void WriteBackPartyLevels();
void VictoryPose();
void ApplyCheatSwitches();

// The secondary-motion chains of a loaded playable, from its resource set.
void BuildPhysics(CPlayableCharacter* p);

// The working block (from the fixed arena 2) shared with the character
// viewer; null before InitParty.
u8* GetPartyWorkBlock(s32* pnSize);
void SetPartyWorkBlock(u8* pBlock, s32 nSize);
// Clears the module's words (the viewer does this when it opens).
void ClearPartyWords();
// The stage-changed byte: raised when a character's costume stage changes
// or is refused a break; cleared with the module's words.
void MarkPartyStageChanged();
bool IsPartyStageChanged();
