// CPlayableCharacter: every character that fights or is shown as a full 3-D
// character (party members, enemies, story and viewer characters). It adds
// to CCharacter (a virtual base) the whole-character load from the packs
// "MODEL", "COS", "MOTION_0" and "WEAPON_0", the two-pass drawing of hair,
// head, body, weapons and accessories with a light that follows the face,
// the ground shadow and the marker with its HP bar, effects started at
// nodes, and the costume stages that break a costume as its meter runs down.
//
// Life: constructed (by a subclass or an enemy) -> Reset -> SetPack, Load
// -> physics chains built by the owner -> Spawn -> frames (Update, Calc,
// the draw passes) -> Release -> destroyed; a released playable can be
// loaded again after Reset. Update thread except the draw passes, which
// read the per-frame matrices written at the end of Calc under the shared
// draw lock.
#pragma once

#include "base/types.h"
#include "chara/ccharacter.h"
#include "effect/cbm3ctrl.h"
#include "graphics/ctexture.h"
#include "graphics/game_shader_constants.h"
#include "chara/chara_world.h"

class FacialController;
struct CatAssetInfo;
struct TextureEntry;

// What the party module, the enemy manager or the viewer hand to Load.
struct PlayableSetup {
    s32 nWord0;  // the callers' own word
    CCharaWorldCamera* pCameraMgr;
    s32 nWord2;  // the callers' own word
    u8 bPartyMember;

    PlayableSetup() { Clear(); }
    void Clear()
    {
        nWord0 = 0;
        pCameraMgr = nullptr;
        nWord2 = 0;
        bPartyMember = 0;
    }
};

// "BREAK": the costume stage table (64 bytes, little-endian).
constexpr s32 STAGE_MAX = 3;
constexpr s32 STAGE_LIST_MAX = 7;

struct StageRecord {
    u8 nGroups;                     // at most 7
    u8 anGroup[STAGE_LIST_MAX];     // body mesh groups drawn in this stage
    u8 nTextures;                   // at most 7
    u8 anTexture[STAGE_LIST_MAX];   // entries of the body texture set
};
static_assert(sizeof(StageRecord) == 16);

struct StageTable {
    s32 nStages;       // a table of fewer than 2 stages is not used
    s32 nShredTexture; // entry of the body texture set lent to the shreds
    s32 anUnused[2];
    StageRecord aStage[STAGE_MAX];
};
static_assert(sizeof(StageTable) == 64);

struct PlayableSoundSlot {
    s32 hSound;   // -1 free
    void* pKeep;  // kept by a stop that is not forced
    f32 fTime;
};

constexpr s32 PLAYABLE_SOUND_SLOTS = 16;
constexpr s32 PLAYABLE_MARKER_ROW = 11;
constexpr s32 PLAYABLE_SHRED_FIRST = 65;
constexpr s32 PLAYABLE_SHRED_COUNT = 4;
constexpr s32 PLAYABLE_TRACKED_EFFECTS = 16;

// Own flag bits.
enum : s32 {
    PLAYABLE_FLAG_AUTO_MOVE = 2,
    PLAYABLE_FLAG_PARTY = 3,
    PLAYABLE_FLAG_KEEP_SOUNDS = 4,
};

// Work-buffer bytes of row n's model instance (rows 0..11), null outside.
const s32* GetRowWorkSize(s32 iRow);
// The sum of the twelve row sizes.
s32 GetPlayableWorkSize();
s32 GetPlayableExtraSize();
// Bytes a row's carve takes for a model of nNodes nodes and nJoints joints
// (instance arrays and the cast's node tables).
s32 CalcRowCarve(s32 nNodes, s32 nJoints);

class CPlayableCharacter : public virtual CCharacter {
public:
    CPlayableCharacter();
    ~CPlayableCharacter() override;

    // ---- own operations
    virtual void ReturnToStand() { CCharacter::SetAction(0, 0, nullptr, -1, false); }
    virtual void ReturnToStandAlt() { CCharacter::SetAction(0, 0, nullptr, -1, false); }
    virtual void OnStateReset() {}
    virtual void ApplyPhysicsPose();
    virtual void PushLightSet();
    virtual void PopLightSet();
    virtual void DrawModelRow(s32 iRow, const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                              u8 a, u8 cullTest, u8 toon);
    virtual void DrawBodyRows(const Matrix44& view, const Matrix44& projection, const Matrix44& world, u8 a,
                              u8 cullTest, u8 toon);
    virtual void DrawHeadRows(const Matrix44& view, const Matrix44& projection, const Matrix44& world, u8 a,
                              u8 cullTest, u8 toon);
    virtual void DrawWeapons(const Matrix44& view, const Matrix44& projection, u8 a, u8 cullTest, u8 toon);
    virtual void DrawAccessories(const Matrix44& view, const Matrix44& projection, u8 a, u8 cullTest, u8 toon);
    virtual void SetWeaponMotionArg(void* p) { m_pWeaponMotionArg = p; }
    virtual void UpdateHpMarker();
    virtual CPlayableCharacter* GetPartner() { return m_pPartner; }
    virtual void SetPartner(CPlayableCharacter* p) { m_pPartner = p; }
    virtual s32 CalcStage();
    virtual void UpdateStage();
    virtual f32 GetStageStep();
    virtual f32 GetDrawLift() { return 0.0f; }
    virtual Matrix44* GetWeaponMatrices() { return m_amWeapon; }
    // World matrix of the named node in the row's current instance (null
    // without an instance or node); the result lives until the next call.
    virtual const Matrix44* GetRowNodeMatrix(s32 iRow, const char* pszNode);
    virtual void OnLoaded() {}
    virtual bool StartBreakEvent(s32 a, const Vector4* pEventPos, const Vector4* pEventRot);
    virtual void CalcAttachMatrix(const CharaAttachEntry* pEntry, Matrix44* pOut, const Matrix44* pWorld,
                                  const Matrix44* pNode);
    virtual void CalcFaceLightDir();
    virtual void SetHeadMatrix(const Matrix44* p) { m_mHeadMatrix = *p; }
    virtual void SetStage(s32 a);
    // Hands the character to an event sequence: effects stopped, state
    // cleared, standing, driven by the event.
    virtual void EnterEventMode();
    // Takes the character back from an event: the break bit cleared (>= 0),
    // motions and material animation stopped, voices resumed, its sound
    // slots stopped (stopSounds; kept sounds only when full), the action
    // voice stopped (full), the camera back to play, the physics rebuilt.
    virtual void LeaveEventMode(s32 breakBit, s32 a, s32 b, u8 stopSounds, u8 full);
    // Stops the sounds of the slots whose time lies in [from, to) and frees
    // the slots of sounds that ended; nothing while own flag 4 is set.
    virtual void StopSoundsInRange(f32 fFrom, f32 fTo);
    // Physics set-up after loading, rebuild from the current nodes, refresh
    // without the costume file.
    // The common test of form change and return: grounded, not waiting,
    // not in (3, 5) or (3, 4), not in a jump or category 8.
    bool CanChangeFormNow();
    // Whether the party frame should turn the character back: transformed
    // with an empty gauge (never with character flag 0).
    bool ShouldReturnForm();
    // Full HP and SP with a voice and two effects at the lower back; nothing
    // for a defeated or dead character.
    void RecoverAll();
    // Full HP and no longer defeated (the party revives its partner).
    void Revive();
    // Class 0..7 of the ground under the event position, also kept in
    // nGroundKind; nothing without a field (the class is left as it was).
    s32 ProbeGroundKind();
    s32 GetGroundKind() const { return m_nGroundKind; }
    void SetupPhysics();
    void RebuildPhysics(s32 keepBustBase);
    void RefreshPhysics();

    // ---- CCharacter operations replaced
    void Reset() override;
    void Release() override;
    void Spawn() override;
    // Clears the state and leaves the character active, out of event mode,
    // thinking and standing.
    void ClearState() override;
    // Walks along vAutoMove while auto-moving, else the brain thinks.
    void Think() override;
    void StartAutoMove() override;
    // Stats from the level row of the character parameters: multipliers
    // and party camera ranges and height only for a party member. Without
    // a level row every stat is left as it was.
    void InitStats(u8 partyMember = 0) override;
    // SP cost of skill n of this character (0 with character flag 5),
    // halved by ability 3; the base cost without the halving.
    f32 GetSkillCost(s32 n) override;
    f32 GetBaseSkillCost(s32 n) override;
    // Attack with the power condition, abilities 11 (element 5) and 12
    // (transformed) each doubling it, times the attack buff rate.
    f32 GetAttackPower(s32 iKind) override;
    void StopAutoMove() override;
    bool CanFormChange() override;
    bool CanFormReturn() override { return CanChangeFormNow(); }
    // A dead character is invincible on the ground in (7, 2) at once, else
    // once its death time passes three seconds.
    bool IsInvincible(s32 iAtkKind) override;
    void UpdateCharge() override;
    // An air recovery starts its effect at the lower back.
    void OnActionEntered(s32 iCat, s32 iNo) override;
    virtual void OnChargeUpdated() {}
    void Update(f32 dt) override;
    void Calc() override;
    void AfterCalc() override { CalcAttachMatrices(); }
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void DrawPassB(const Matrix44& view, const Matrix44& projection) override;
    void DrawPassC(const Matrix44& view, const Matrix44& projection) override;
    void DrawPassD(const Matrix44& view, const Matrix44& projection) override;
    bool DrawSecondPass(const Matrix44& view, const Matrix44& projection) override;
    bool CalcWorldMatrix() override;
    void OnRowAnimated(s32 r, f32 fStep) override;
    void GetNodeMatrix(Matrix44* pOut, s32 r, s32 iNode) override;
    void DrawBody(const Matrix44& view, const Matrix44& projection) override;
    void DrawHpGauge(const Matrix44& view, const Matrix44& projection) override;
    void RefillStats() override;
    void PlayWeaponMotion(s32 entry, s32 motion, s32 a, s32 b, s32 c, s32 secondForm) override;
    s32 GetWeaponEntryRow(s32 n) override { return n >= 0 && n <= 4 ? n + 5 : -1; }
    void* SpareGetter() override { return nullptr; }
    void Deactivate(bool bNow) override;
    bool IsDeadSlot() override { return m_bDefeated != 0; }
    bool IsTransformed() override { return m_bTransformed != 0; }
    bool GetPartyFlag1() override { return m_bPartyFlag1 != 0; }
    bool GetPartyFlag2() override { return m_bPartyFlag2 != 0; }
    CCharacter* GetPartnerChara() override { return m_pPartner; }
    void ProcessHits() override;
    FacialController* GetFacialCtrl() override { return m_pFacial; }
    bool GetFacialState() override;
    void ApplyPendingStage() override;
    void SetStageNow(s32 a) override;
    void StepStageBack() override;
    // Defence with the last-stage penalty; critical rate with its bonus.
    f32 GetDefence() override;
    f32 GetCritical() override;

    // ---- per-frame matrices (the cast's after-calc step)
    void CalcAttachMatrices();

    // ---- loading (cplayable_load.cpp)
    // nWorkLimit: the bytes left in the caller's buffer (-1: no limit beyond
    // the playable work size). False when a row found no room within it
    // (that row is left without its instance).
    bool Load(u32 uCharaName, s32 nLevel, const PlayableSetup* pSetup, u8** ppWorkCursor, s32* pnWorkUsed,
              CCatAsset* pMotionPacks, s32 nWorkLimit = -1);
    void LoadActionData(CCatAsset* pSet, CatAssetInfo* pMotionPack);
    bool LoadAiData(CCatAsset* pSet, CatAssetInfo* pMotionPack);
    void ResolveMotions(s32 iKind, s32* pnMaxJoints, CatAssetInfo* pMotionPack, CatAssetInfo** ppExtraPacks);
    s32 GetAttachJointCount(u32 uKey);
    void BindAttachRow(u32 uKey, s32 iRow);
    void SetStageTable(const StageTable* pSrc);
    const StageTable* GetStageTable() const { return m_pStageTable; }
    // "BREAK" data of nSize bytes (or null) as SetStageTable takes it: the
    // stage count held to 3, the group and texture counts to 7; a table
    // cut short is not used.
    void SetStageTableData(const void* pData, s32 nSize);
    // The character parameters Load chose ("MOTION_0" before "MODEL").
    const void* GetCharaParamData(s32* pnSize) const
    {
        if (pnSize != nullptr) {
            *pnSize = m_nCharaParamSize;
        }
        return m_pCharaParamData;
    }

    // ---- effects (cplayable_draw.cpp)
    s32 PlayEffectAtNode(s32 iEffectId, s32 iNode, u8 bPersistent, u8 bAttach);
    s32 PlayEffectAtNodeKey(s32 iEffectId, u32 uNodeKey, u8 bPersistent, u8 bAttach);
    s32 PlayShredEffect();
    void LendShredTexture();
    void StopEffectInstances(s32 iEffectId, u8 bWithPersistent);

    // ---- small accessors
    void SetFacialController(FacialController* p) { m_pFacial = p; }
    void SetFacialExpression(u32 uKey, u8 bBlink);
    bool TestOwnFlag(s32 n) const { return n >= 0 && n < 32 && (m_uOwnFlags & (1u << n)) != 0; }
    void SetOwnFlag(s32 n) { if (n >= 0 && n < 32) m_uOwnFlags |= 1u << n; }
    void ClearOwnFlag(s32 n) { if (n >= 0 && n < 32) m_uOwnFlags &= ~(1u << n); }
    bool TestBreakBit(s32 i) const { return TestRequestFlag(i + 2); }
    void SetBreakBit(s32 i) { SetRequestFlag(i + 2); }
    void ClearBreakBit(s32 i) { ClearStateBit(i + 2); }
    void ClearStateBit(s32 n);
    s32 GetBreakBit() const;
    s32 GetFormRequest() const;
    void ClearFormRequests();
    void SetMaxHpRaw(f32 f) { m_stats.fMaxHp = f; }
    void SetMaxStageMeterRaw(f32 f) { m_stats.fMaxStageMeter = f; }
    void SetNoHitTime(f32 f) { m_core.fNoHitTime = f; }
    f32 GetHpRatio() const { return m_stats.fMaxHp != 0.0f ? m_stats.fHp / m_stats.fMaxHp : 0.0f; }
    f32 GetMaxStageMeter() const { return m_stats.fMaxStageMeter; }
    void SetCostumeId(s32 n) { m_nCostumeId = n; }
    s32 GetCostumeId() const { return m_nCostumeId; }
    s32 GetStage() const { return m_nStage; }
    s32 GetPendingStage() const { return m_nPendingStage; }
    bool IsDefeated() const { return m_bDefeated != 0; }
    void SetDrawWeapons(bool b) { m_bDrawWeapons = b ? 1 : 0; }
    bool GetDrawWeapons() const { return m_bDrawWeapons != 0; }
    // The worn costume (equipment word 3) and the weapon table's first
    // word (word 2) from an eleven-word equipment record.
    void ApplyEquipment(const s32* pEquip);
    // Takes the other's world matrix, head matrix and weapon attach
    // matrices, so that this body is drawn in its pose.
    void CopyPoseFrom(const CPlayableCharacter* pOther);
    void SetPartyFlags(bool bTransformed, bool b1, bool b2)
    {
        m_bTransformed = bTransformed ? 1 : 0;
        m_bPartyFlag1 = b1 ? 1 : 0;
        m_bPartyFlag2 = b2 ? 1 : 0;
    }
    const Matrix44& GetHeadMatrix() const { return m_mHeadMatrix; }
    const Vector4& GetFaceLightDir() const { return m_vFaceLightDir; }
    CTexture* GetStageTextures(s32 s) { return s >= 0 && s < STAGE_MAX ? &m_aStageTextures[s] : nullptr; }
    TextureEntry* GetShredTexture() const { return m_pShredTexture; }
    const PlayableSoundSlot& GetSoundSlot(s32 i) const { return m_aSound[i]; }
    // Records a sound in slot i (0..15; others ignored).
    void SetSoundSlot(s32 i, s32 hSound, void* pKeep, f32 fTime)
    {
        if (i >= 0 && i < PLAYABLE_SOUND_SLOTS) {
            m_aSound[i] = PlayableSoundSlot{hSound, pKeep, fTime};
        }
    }
    void SetAutoMoveDir(const Vector4& v) { m_vAutoMove = v; }

    // Scene light i (0..1) of the character drawing; null outside.
    static CharLightSet* GetSceneLight(s32 i);
    // Copies the record into scene light i; outside 0..1 ignored.
    static void SetSceneLight(const CharLightSet* pLight, s32 i);

protected:
    void ZeroLeadingBlock();
    void StepPhysics();
    // The body draw sequence with toon set or not.
    void DrawBodySequence(const Matrix44& view, const Matrix44& projection, u8 toon);
    // Whether an effect request is live (tracked handles of this character).
    void TrackEffect(s32 hEffect, s32 iEffectId, u8 bPersistent);

    // leading block: cleared by construction and reset
    s32 m_nCostumeId;
    void* m_pWeaponMotionArg;
    s32 m_nGroundKind;
    PlayableSoundSlot m_aSound[PLAYABLE_SOUND_SLOTS];
    Matrix44 m_mHeadMatrix;
    Vector4 m_vAutoMove;
    Vector4 m_vFaceLightDir;
    u8 m_bTransformed;
    u8 m_bPartyFlag1;
    u8 m_bPartyFlag2;
    u32 m_uOwnFlags;
    FacialController* m_pFacial;
    CPlayableCharacter* m_pPartner;
    CharLightSet m_savedLight;
    u8 m_bDrawWeapons;
    EffectParam m_effect;
    // stage words
    s32 m_nStage;
    s32 m_nPendingStage;
    u8 m_bDefeated;
    const StageTable* m_pStageTable;
    StageTable m_stageTable;
    CTexture m_aStageTextures[STAGE_MAX];
    TextureEntry* m_pShredTexture;
    // effects this character started that are never stacked
    struct TrackedEffect {
        s32 hEffect;
        s32 iEffectId;
        u8 bPersistent;
    };
    TrackedEffect m_aTracked[PLAYABLE_TRACKED_EFFECTS];
    const void* m_pCharaParamData;
    s32 m_nCharaParamSize;
    Matrix44 m_mNodeScratch;
};
