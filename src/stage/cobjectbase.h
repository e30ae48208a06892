// CObjectBase: one placed stage object (a crate, barrier, door, prop), a
// cast of kind CAST_KIND_OBJECT built from a placement record. Its name
// gives its model ("%s", or "%s_a" drawn translucent in the second pass),
// texture set ("%s"; "%s_b%d" makes it breakable with break kind d;
// "%s_e%d" picks a state effect; "%s_d" draws it without depth writes),
// motion "%s" and clips "%s_in", "%s_loop", "%s_out".
//
// Life: Reset, Setup (hidden) -> Appear when its appear clauses hold ->
// struck (damage applied at its next Step; whole: back to its placed
// position) -> Vanish at 0 hit points, or EndByEvent by its end clause;
// it stays shown but no longer steps. Restore puts it back hidden and
// whole. Stepped on the stage's update thread; drawn on the draw thread.
#pragma once

#include "actor/ccast.h"
#include "actor/cdamagectrl.h"
#include "base/types.h"
#include "stage/fieldobj_clauses.h"
#include "stage/fieldobj_record.h"

class CCameraMgr;
class CEventCtrl;
class CFieldCtrl;
class CItemCtrl;
class CKmo;
struct CatAssetInfo;
struct MatAnimRecord;

constexpr s32 OBJECT_HIT_MEMORY = 10;
constexpr s32 OBJECT_SHAKE_FRAMES = 8;
constexpr f32 OBJECT_DRAW_FAR_SQ = 2.0736e8f;  // 14400 units
constexpr f32 OBJECT_DRAW_NEAR_SQ = 10000.0f;  // 100 units
constexpr s32 OBJECT_BARRIER_SE_CUE = 91;
constexpr s32 OBJECT_BARRIER_MESSAGE = 12;
constexpr s32 OBJECT_MAP_POINT = 3;

enum ObjectClipState : s16 {
    OBJECT_CLIP_NONE = 0,
    OBJECT_CLIP_IN = 1,
    OBJECT_CLIP_LOOP = 2,
    OBJECT_CLIP_OUT = 3,
};

// The effect of a state-effect row (0 appear, 1 vanish) for an effect
// index; -1 when the index or row is outside the table.
s32 GetObjectStateEffect(s32 iRow, s32 iIndex);
// The break effect of a break kind; -1 outside 0..3.
s32 GetObjectBreakEffect(s32 iBreakKind);

class CObjectBase : public CCast {
public:
    CObjectBase() { ZeroObject(); }
    ~CObjectBase() override = default;

    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void DrawPassB(const Matrix44& view, const Matrix44& projection) override;
    bool ReceiveHit(CAtkObj* pAttack) override;
    // Keeps the current position; only the bounding box moves there.
    virtual void SetPositionAndBounds(const Vector4& position);

    // The pack the model came from, or null (no model: the record is skipped).
    virtual CatAssetInfo* Setup(const ObjectSetupRecord& setup, const ObjectShapeRecord& shape, const char* pszName);
    virtual void Step(f32 fStep);
    virtual void DrawNoDepth(const Matrix44& view, const Matrix44& projection);
    // Broken: break effect, barrier sound, "out" clip, vanish effect.
    virtual void Vanish();
    // Taken away by the end clause.
    virtual void EndByEvent();

    void Appear();
    void Restore();
    bool TestAppear(CEventCtrl* pEvents, const Vector4& point) const;
    bool TestEnd(CEventCtrl* pEvents, const Vector4& point);
    void PlayStateEffect(s32 iRow);

    // The hit memory's array and the one model row come from the owner's blocks.
    void InitHitMemory(CCast** ppArray) { m_damage.Init(OBJECT_HIT_MEMORY, ppArray); }

    f32 GetHitPoints() const { return m_fHitPoints; }
    f32 GetMaxHitPoints() const { return m_fMaxHitPoints; }
    void SetHitPoints(f32 fMax)
    {
        m_fMaxHitPoints = fMax;
        m_fHitPoints = fMax;
    }
    bool IsAppeared() const { return m_bAppeared != 0; }
    bool IsActive() const { return m_bActive != 0; }
    bool IsShown() const { return m_bShown != 0; }
    bool IsBreakable() const { return m_bBreakable != 0; }
    bool IsTranslucent() const { return m_bTranslucent != 0; }
    bool HasNoDepthTexture() const { return m_bNoDepth != 0; }
    s32 GetBreakKind() const { return m_nBreakKind; }
    s32 GetBreakEffect() const { return m_bBreakEffect != 0 ? m_nBreakEffect : -1; }
    s32 GetEffectIndex() const { return m_bStateEffect != 0 ? m_nEffectIndex : -1; }
    s32 GetStateEffectHandle() const { return m_iEffectHandle; }
    s16 GetClipState() const { return m_nClipState; }
    s32 GetShakeCount() const { return m_nShake; }
    s32 GetKindNumber() const { return m_nKindNumber; }
    u32 GetNameKey() const { return m_uNameKey; }
    bool IsBarrier() const { return m_bBarrier != 0; }
    const Vector4& GetCorner(s32 i) const { return m_avCorner[i & 3]; }
    const EventAreaClause& GetAppearClause(s32 i) const { return i == 0 ? m_appear : m_appear2; }

    // Collision links given by the object controller: grid holder index and
    // camera flag, mesh ids (0 wall, 1 ceiling, 2 ground) and their flags.
    void SetCollision(s32 iGrid, u8 bGridCamera, const s32* piMesh, const u8* pbMeshCamera);
    s32 GetGridIndex() const { return m_iGrid; }
    u8 GetGridCameraFlag() const { return m_bGridCamera; }
    s32 GetMeshId(s32 iKind) const { return iKind >= 0 && iKind < 3 ? m_aiMesh[iKind] : -1; }
    u8 GetMeshCameraFlag(s32 iKind) const { return iKind >= 0 && iKind < 3 ? m_abMeshCamera[iKind] : 0; }

private:
    void ZeroObject();
    void ApplyDamage();
    // The shared part of Vanish and EndByEvent: inactive, "out" clip,
    // vanish effect; false when it was not active.
    bool Withdraw();
    void StartClip(const MatAnimRecord* pClip, s16 nState);
    bool CameraTooNearOrFar() const;
    Vector4 PlayEffect(s32 iEffect, s32* pHandle);

    f32 m_fMaxHitPoints;
    f32 m_fHitPoints;
    u8 m_bAppeared;
    u8 m_bActive;
    u8 m_bShown;
    u8 m_bBreakable;
    u8 m_bTranslucent;
    u8 m_bNoDepth;
    u8 m_bBreakEffect;
    s16 m_nBreakEffect;
    s16 m_nBreakKind;
    u8 m_bStateEffect;
    s16 m_nEffectIndex;
    s32 m_iEffectHandle;
    s16 m_nClipState;
    CKmo* m_pMotion;
    const MatAnimRecord* m_apClip[3];  // in, loop, out
    Vector4 m_vPlacedPosition;
    Vector4 m_vPlacedRotation;
    Vector4 m_vPlacedScale;
    u8 m_bPendingHit;
    f32 m_fPendingDamage;
    s32 m_nShake;
    s32 m_nKindNumber;
    u32 m_uNameKey;
    s32 m_nKeptValue;
    s16 m_nKept2;
    u8 m_bBarrier;
    CFieldCtrl* m_pField;
    CCameraMgr* m_pCameraMgr;
    CItemCtrl* m_pItemCtrl;
    s32 m_iGrid;
    u8 m_bGridCamera;
    s32 m_aiMesh[3];
    u8 m_abMeshCamera[3];
    Vector4 m_avCorner[4];
    EventAreaClause m_appear;
    EventAreaClause m_appear2;
    EventTimerClause m_end;
    CDamageCtrl m_damage;
};
