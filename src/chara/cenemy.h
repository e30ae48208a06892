// Enemies on an action stage: CEnemy, one slot owning a whole playable
// character as its body and a table-driven brain, and CEnemyMgr, the
// stage's fixed pool of 44 slots. The manager places spawn requests
// (CEnemySpawn, from the enemy scenes and the event sequences) into slots,
// loads a body or reuses one of the same key, updates the living enemies
// each frame, counts defeats, pays out drops, money and experience, keeps
// the scenes' counts in step as enemies fall, feeds the mini-map, answers
// distance queries and draws the small hit-point gauges.
//
// Slot memory: one arena-3 block; plain slots 0..count-1 get 71,680 bytes
// each, physics slots count..count+n-1 get 470,016 bytes each.
//
// Threads: the update runs on "MainThread" beside the party job; the scene
// counts it changes are guarded by the scene's mutexes. DrawInfo runs on
// "DispThread" in the stage's draw pass.
#pragma once

#include "base/types.h"
#include "chara/chara_facial.h"
#include "chara/cplayable.h"
#include "chara/cscriptai.h"
#include "system/matrix.h"
#include "system/vector.h"
#include "chara/chara_world.h"

class CCamera;
class CEnemyScene;
struct CharaResource;

constexpr s32 ENEMY_SLOTS = 44;
constexpr s32 ENEMY_FACIAL_RECORDS = 4;
constexpr s32 ENEMY_PLAIN_SLOT_BYTES = 71680;
constexpr s32 ENEMY_PHYSICS_SLOT_BYTES = 470016;
constexpr s32 ENEMY_BODY_LOAD_LIMIT = 2101248;  // what any enemy body may use
constexpr s32 ENEMY_DEFEAT_ACHIEVEMENT_COUNT = 999;
constexpr s32 ENEMY_DEFEAT_ACHIEVEMENT = 28;
constexpr s32 ENEMY_SLOT_ARENA = 3;
constexpr s32 ENEMY_APPEAR_EFFECT = 39;
constexpr s32 ENEMY_FALL_EFFECT = 40;

// A spawn request (in memory).
struct CEnemySpawn {
    u32 uKey = 0;         // name hash of the enemy's character
    u32 uVariantKey = 0;  // name hash of the resource variant
    u8 bKind = 0;         // non-zero: cast kind 2, not pushable
    s32 nLevel = 0;
    s32 nAppearEffect = 0;
    s32 nEntryIndex = 0;
    s32 nDropMode = 0;
    u8 bPhysics = 0;
    u8 bVersus = 0;
    Vector4 vPosition;
    Vector4 vRotation;  // radians
    Vector4 vScale;
    CEnemyScene* pScene = nullptr;
    CCharaWorldEvents* pEventCtrl = nullptr;
    CharaResource* pResource = nullptr;
};

// A slot's hold: held, marked for removal once its wait has run out.
struct EnemyHoldState {
    u8 bHeld = 0;
    u8 bMarked = 0;
    f32 fTimer = 0.0f;
    f32 fWait = 0.0f;
};

class CEnemy {
public:
    CEnemy();
    virtual ~CEnemy();
    CEnemy(const CEnemy&) = delete;
    CEnemy& operator=(const CEnemy&) = delete;

    virtual void Reset();
    virtual void Release();
    virtual void Start();
    virtual void Stop();
    virtual void Update();

    // Loads (or reuses) the body for the request. False when the body needs
    // more working memory than the slot has: the slot is then left unloaded.
    bool Load(const CEnemySpawn& req, const PlayableSetup& setup, FacialController* pFacial);
    void Place(const Vector4& pos, const Vector4& rot, const Vector4& scale, s32 nAppearEffect);
    void Hold();
    void Remove(u8 bSilent);
    void UpdateSceneCounts(bool bRespawn);
    // The defeat reported to the event controller (the enemy's key).
    void ReportDefeat();
    s32 PlayEffect(s32 nEffect);
    // The gauge of this enemy as taken by CaptureGauge: the draw pass runs on
    // "DispThread" beside the next frame's update and never reads the live
    // character.
    void DrawInfo(const Matrix44& view, const Matrix44& projection);
    // Under the shared draw mutex: whether the gauge shows, and its anchor,
    // fill and class taken from the character.
    void CaptureGauge(bool bShown);

    CCharacter* GetCharacter() const { return m_pChara; }
    CPlayableCharacter* GetPlayable() { return m_nLoaded != 0 ? &m_body : nullptr; }
    CPlayableCharacter* GetBody() { return &m_body; }
    CScriptAI* GetBrain() { return &m_brain; }
    void SetField(CCharaWorldField* p) { m_pField = p; }
    void SetItemCtrl(CCharaWorldItems* p) { m_pItems = p; }
    void SetCamera(CCamera* p) { m_pCamera = p; }
    CCamera* GetCamera() const { return m_pCamera; }
    void SetMemory(u8* p, s32 nSize)
    {
        m_pMemory = p;
        m_nMemorySize = nSize;
    }
    bool IsPhysics() const { return m_bPhysics != 0; }
    bool IsHeld() const { return m_nHeld != 0; }
    bool IsCounted() const { return m_bCounted != 0; }
    bool IsRemoved() const { return m_bRemoved != 0; }
    CEnemyScene* GetScene() const { return m_pScene; }
    s32 GetEntryIndex() const { return m_nEntryIndex; }
    s32 GetDropMode() const { return m_nDropMode; }
    void SetCounted() { m_bCounted = 1; }
    EnemyHoldState& HoldState() { return m_hold; }
    // Once per defeat: the scene's counts follow the fall only once.
    bool TakeSceneCount();
    s32 GetId() const { return m_nId; }

    // The defeat callbacks a body is given (context: the slot's id).
    static void OnVanish(s32 nId, bool bSilent);
    static void OnKillingBlow(s32 nId, s32 nSilent);
    static CEnemy* FromId(s32 nId);

private:
    void ClearBlock();

    CPlayableCharacter m_body;
    CScriptAI m_brain;
    CCamera* m_pCamera;
    // The gauge the draw pass shows (CaptureGauge).
    u8 m_bGaugeShown = 0;
    s32 m_nGaugeClass = 0;
    f32 m_fGaugeRatio = 0.0f;
    Vector4 m_vGaugeAnchor = {};
    s32 m_nId;
    // cleared by construction, Reset and Release
    CCharacter* m_pChara;
    s32 m_nHeld;
    s32 m_nLoaded;
    CCharaWorldField* m_pField;
    u8 m_bPhysics;
    u8 m_bCounted;
    u8 m_bRemoved;
    u8 m_bSceneCounted;
    u8* m_pMemory;
    s32 m_nMemorySize;
    s32 m_nEntryIndex;
    s32 m_nDropMode;
    CEnemyScene* m_pScene;
    CCharaWorldItems* m_pItems;
    CCharaWorldEvents* m_pEvent;
    EnemyHoldState m_hold;
};

class CEnemyMgr {
public:
    CEnemyMgr();
    virtual ~CEnemyMgr();
    CEnemyMgr(const CEnemyMgr&) = delete;
    CEnemyMgr& operator=(const CEnemyMgr&) = delete;

    void Init();
    // False when the arena could not give the block (no slot can then load).
    bool AllocSlotMemory(s32 nPlain, s32 nPhysics);
    void SetBossDemand(s32 m) { m_nBossDemand = m; }
    void Setup(const PlayableSetup& setup);
    void SetField(CCharaWorldField* p);
    void SetItemCtrl(CCharaWorldItems* p);
    CPlayableCharacter* Spawn(const CEnemySpawn* pReq);
    void Update(f32 fStep);
    void AnimateOne(s32 i);
    void CalcAll();
    void SyncAll() {}
    void StopAll();
    void Release();
    void AddMapPoints();
    void DrawInfo(const Matrix44& view, const Matrix44& projection);
    // Under the shared draw mutex (the stage's per-frame calculation): which
    // gauges the next draws show, from the live characters.
    void CaptureGauges();
    void HoldScene(s32 nSceneNumber);
    void StopBrains();
    CCharacter* FindNearest(const Vector4& pos);
    s32 CountWithin(const Vector4& pos, f32 fRadius, u8* pbPhysics);
    s32 CountLiving();
    void RemoveScene(s32 nSceneIndex);

    // ---- queries
    CEnemy* GetSlot(s32 i) { return i >= 0 && i < ENEMY_SLOTS ? &m_aSlot[i] : nullptr; }
    s32 GetSlotState(s32 i) const { return i >= 0 && i < ENEMY_SLOTS ? m_anState[i] : 0; }
    const CEnemySpawn* GetSlotRequest(s32 i) const { return i >= 0 && i < ENEMY_SLOTS ? &m_aRequest[i] : nullptr; }
    u8* GetSlotMemory(s32 i) const { return i >= 0 && i < ENEMY_SLOTS ? m_apSlotMemory[i] : nullptr; }
    s32 GetActiveCount() const { return m_nActive; }
    s32 GetPlainCount() const { return m_nPlain; }
    s32 GetPhysicsCount() const { return m_nPhysics; }
    s32 GetTotalSlots() const { return m_nTotal; }
    s32 GetBossDemand() const { return m_nBossDemand; }
    s32 GetDefeatCount() const { return m_nDefeats; }
    CPlayableCharacter* GetEngagedEnemy() const { return m_pEngaged; }
    f32 GetCirclingPhase() const { return m_fCirclingPhase; }
    void SetCirclingPhase(f32 f) { m_fCirclingPhase = f; }
    CCharaWorldCamera* GetCameraMgr() const { return m_pCameraMgr; }
    // The slot range a request may use, [*pnFirst, *pnEnd).
    void GetSlotRange(bool bPhysicsSlot, s32* pnFirst, s32* pnEnd) const;
    // Whether an enemy at that position is near enough the leader for a
    // gauge: within 1,500 units and 250 above or below.
    static bool IsInGaugeRange(const Vector4& enemy, const Vector4& leader);
    u8 m_bAnyGauge = 0;
    // The stage-data flag byte handed to every enemy's character.
    void SetStageFlagByte(u8 b) { m_bStageFlag = b; }

private:
    // One active slot of the frame's update.
    void UpdateSlot(s32 i, const Matrix44& cameraMatrix);
    void ResetFacials();
    bool IsBigRequest(const CEnemySpawn& req) const;

    CCharaWorldCamera* m_pCameraMgr;
    CPlayableCharacter* m_pEngaged;
    s32 m_nActive;
    s32 m_nTotal;
    s32 m_nPlain;
    s32 m_nPhysics;
    s32 m_nBossDemand;
    s32 m_nDefeats;
    CEnemy m_aSlot[ENEMY_SLOTS];
    FacialController m_aFacial[ENEMY_FACIAL_RECORDS];
    s32 m_anState[ENEMY_SLOTS];
    CEnemySpawn m_aRequest[ENEMY_SLOTS];
    PlayableSetup m_setup;
    CCharaWorldItems* m_pItems;
    CCharaWorldField* m_pField;
    u8* m_pSlotBlock;
    u8* m_apSlotMemory[ENEMY_SLOTS];
    f32 m_fCirclingPhase;
    u8 m_bStageFlag;
};

// The manager that last ran Init; null before and after its Release.
CEnemyMgr* GetEnemyMgr();
