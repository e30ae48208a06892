// CStoryPlayable: a character the player controls on an action stage. The
// four of them are globals (GetStoryPlayable) that the party module loads
// into its slots: member 0's normal and transformed forms are playables 0
// and 1, member 1's are 2 and 3. Over the playable character it adds the
// experience and level-ups of the level table, the experience rate, the
// money and drop factors, stats from the character table and equipment, the
// per-stage tallies with the all-time combo record (flag "MaxComboCnt"), a
// talk voice, the action voices' own rules, and the pair link of the two
// pair characters' transformed forms (numbers 18 and 19), which are drawn
// and driven together with their partner.
//
// Life: constructed at start-up -> ResetStory (party start) -> Load ->
// SetPair -> Spawn (enter a stage) -> frames -> Release. Update thread; the
// draw passes on the draw side as for every playable.
#pragma once

#include "base/types.h"
#include "chara/cplayable.h"
#include "data/chara_status.h"

class CCharaActVoice;
class CModelInst;

constexpr s32 STORY_PLAYABLE_COUNT = 4;
constexpr s32 STORY_MAX_LEVEL = 99;
constexpr s32 STORY_EXP_CAP = 999999999;
constexpr s32 STORY_DEFEAT_CAP = 9999;
constexpr f32 STORY_DAMAGE_CAP = 9999999.0f;
constexpr s32 STORY_HITS_CAP = 99999;

// The hit-chain record carried across a form change or a leader swap.
struct StoryChainStatus {
    u32 nHits = 0;
    f32 fDamage = 0.0f;
    f32 fTimer = 0.0f;
    u8 bFrozen = 0;
};

class CStoryPlayable : public CPlayableCharacter {
public:
    CStoryPlayable();
    ~CStoryPlayable() override;

    // ---- own operations
    virtual void ClearTallies();
    virtual void PlayTalkVoice(s32 iKind, s32 iPriority);

    // The playable's reset, then every own member cleared.
    void ResetStory();
    // The character's restart (state and meters) with the stage's tallies
    // kept: a continue goes on with the stage's totals.
    void RestartKeepingTallies();
    // Loads the character of the key into the block (nBlockSize bytes) and
    // answers the bytes used. A block too small for the load refuses it:
    // nothing is loaded, the playable stays empty and 0 is answered with
    // *pbRefused set.
    s32 Load(u32 uKey, const PlayableSetup* pSetup, u8* pBlock, s32 nBlockSize, bool* pbRefused = nullptr);
    void SetPair(u32 uKey, CStoryPlayable* pPartner);
    void UpdateTransformFlag(u32 uKey);
    void LinkPairModels();
    void GetStatus(StoryChainStatus* pOut);
    void SetStatus(const StoryChainStatus& status);
    // True when at least one level was gained.
    bool AddExp(s32 nAmount);
    f32 GetExpRate();
    f32 GetMoneyFactor() const { return m_bDoubleMoney != 0 ? 2.0f : 1.0f; }
    f32 GetDropFactor() const { return m_bDoubleDrop != 0 ? 2.0f : 1.0f; }
    // Level, experience, class, equipment and skills from a form record,
    // then the stats.
    void ApplySaveRecord(const FormRecord& record);
    void SetTalkVoice(CCharaActVoice* pVoice);
    bool IsTalkVoiceIdle();
    void StopTalkVoice();
    // The party gives the action-voice player; null: none.
    void SetActionVoicePlayer(CCharaActVoice* pVoice) { m_pVoicePlayer = pVoice; }
    s32 GetMaxLevel() const { return STORY_MAX_LEVEL; }

    // ---- what the pad brain asks of the character (virtual so that a
    // test can watch them)
    // Change request 0 (transformation); false when dead or not allowed.
    virtual bool RequestTransform() { return RequestFormChange(); }
    // Change request 1 (leader swap); false when dead.
    virtual bool RequestSwap();
    virtual bool RequestEvade() { return RequestDash(); }
    // Keeps the charge of attack input 0 or 1.
    virtual void HoldAttack(s32 i) { (void)RequestAttackInput(i); }
    virtual bool CanAttack(s32 n);
    // While held, takes 5 from the hold's time.
    virtual void Struggle();
    // The window of the first usable attack entry, -1 without one.
    virtual s32 GetAttackWindow() { return m_nAttackWindow; }
    virtual s32 GetActionSerial() { return m_core.nActionSerial; }
    virtual bool IsChargeReady(s32 i) { return (i == 0 || i == 1) && m_core.bChargeDone[i] != 0; }
    // Turns to face the other one unless in category 3.
    virtual void FaceCharacter(CCast* pOther);
    void SetAttackWindow(s32 n) { m_nAttackWindow = n; }

    // ---- party queries
    bool IsDown() { return IsDead() || IsDefeated(); }
    f32 GetExtraGaugeA() const { return m_stats.fStageMeter; }
    f32 GetExtraGaugeB() const { return m_stats.fCharge; }
    bool IsGaugeLocked() const { return HasAbility(10); }
    // Stats from the character table with the flag (0: rebuild).
    virtual void InitStatsWith(s32 nFlag);

    // ---- CCharacter / playable operations replaced
    void InitStats(u8 nFlag = 0) override { InitStatsWith(nFlag); }
    void Spawn() override;
    // The stage's experience starts at 0 and the next level's need is taken
    // from the level table for the present level (0 at the highest). Spawn
    // runs it; the party's build runs it for forms it never spawns.
    void EnterStage();
    void RefillStats() override;
    void Deactivate(bool bNow) override;
    void ProcessHits() override;
    void SetAction(s32 iCat, s32 iNo, CCharaWorldCamera* pCamera, s32 iReqKind, bool bNoBlend) override;
    // Marks the action voices ready; the party gives the player.
    void InitActionVoice() override;
    bool PlayActionVoice(s32 iKind, s32 iPriority) override;
    void PlayActionVoiceByKey(s32 iKey, s32 iPriority) override;
    void AddStageMeter(f32 x) override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void UpdateEventDriven() override;

    // ---- accessors
    s32 GetNextExp() const { return m_nNextExp; }
    s32 GetExpToNext() const { return m_nExpToNext; }
    s32 GetStageExp() const { return m_nStageExp; }
    s32 GetDefeats() const { return m_nDefeats; }
    void AddDefeats(s32 n);
    f32 GetDamageTakenTotal() const { return m_fDamageTaken; }
    f32 GetDamageDealt() const { return m_fDamageDealt; }
    s32 GetHitsTaken() const { return m_nHitsTaken; }
    s32 GetTrackedCombo() const { return m_nTrackedCombo; }
    s32 GetBestCombo() const { return m_nBestCombo; }
    s32 GetVanishCount() const { return m_nVanishes; }
    CStoryPlayable* GetPairPartner() const { return m_pPairPartner; }
    bool IsPaired() const { return m_bPaired != 0; }
    bool IsLoaded() const { return m_bLoaded != 0; }
    const FormRecord& GetFormRecord() const { return m_form; }
    CModelInst* GetShapeSource(s32 i) const { return i == 0 || i == 1 ? m_apShapeSource[i] : nullptr; }
    bool IsShownThrough() const { return m_bShownThrough != 0; }
    // Equipment effect bytes.
    void SetExpBytes(bool bNoExp, bool bTriple)
    {
        m_bNoExp = bNoExp ? 1 : 0;
        m_bTripleExp = bTriple ? 1 : 0;
    }
    void SetFactorBytes(bool bDoubleMoney, bool bDoubleDrop)
    {
        m_bDoubleMoney = bDoubleMoney ? 1 : 0;
        m_bDoubleDrop = bDoubleDrop ? 1 : 0;
    }
    void SetVoiceLock(bool b) { m_bVoiceLock = b ? 1 : 0; }

protected:
    // Pair link hooks on the partner.
    void CopyEventStateToPartner();

    s32 m_nNextExp = 0;
    s32 m_nExpToNext = 0;
    s32 m_nStageExp = 0;
    // tallies
    s32 m_nDefeats = 0;
    f32 m_fDamageTaken = 0.0f;
    f32 m_fDamageDealt = 0.0f;
    s32 m_nHitsTaken = 0;
    s32 m_nTrackedCombo = 0;
    s32 m_nVanishes = 0;
    s32 m_nBestCombo = 0;
    u32 m_nLastComboSeen = 0;
    // pair link
    CStoryPlayable* m_pPairPartner = nullptr;
    CCatAsset* m_pPartnerResource = nullptr;
    u8 m_bPaired = 0;
    // voices
    CCharaActVoice* m_pTalkVoice = nullptr;
    u8 m_bTalkVoice = 0;
    u8 m_bVoicesReady = 0;
    u8 m_bVoiceLock = 0;
    // equipment effect bytes
    u8 m_bNoExp = 0;
    u8 m_bTripleExp = 0;
    u8 m_bDoubleMoney = 0;
    u8 m_bDoubleDrop = 0;
    u8 m_bLoaded = 0;
    // Levels, experience, equipment and skills as the save record gives them.
    FormRecord m_form = {};
    // Pair link: the instances the two body rows take their shape from, and
    // whether the body is shown through.
    CModelInst* m_apShapeSource[2] = {};
    u8 m_bShownThrough = 0;
    s32 m_nAttackWindow = -1;
};

// Playable 0..3; null outside.
CStoryPlayable* GetStoryPlayable(s32 i);
