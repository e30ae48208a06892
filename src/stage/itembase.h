// CItemBase: one dropped item (a medal, a recovery item or a key item), a
// cast of kind CAST_KIND_ITEM with two model rows. It rises out of the
// ground or is thrown out bouncing, waits (blinking before its life runs
// out), flies to the party leader when the leader comes near, and is
// picked; the controller (CItemCtrl) grants it and empties its position.
//
// States: 0 inactive, 1 rising, 2 flying, 3 waiting, 4 attracted,
// 5 picked, 6 blinking. Updated on the stage's update thread.
#pragma once

#include "actor/ccast.h"
#include "base/types.h"

class CFieldCtrl;
struct CatAssetInfo;

constexpr s32 ITEM_KIND_MEDAL = 0;
constexpr s32 ITEM_KIND_RECOVERY = 1;
constexpr s32 ITEM_KIND_KEY = 2;
constexpr s32 ITEM_KINDS = 3;
constexpr s32 ITEM_WORK_SIZE = 1024;

constexpr f32 ITEM_SPIN = 0.034906585f;
constexpr f32 ITEM_GRAVITY = 2.05f;
constexpr f32 ITEM_THROW_SPEED = 30.5f;
constexpr f32 ITEM_BOUNCE_DAMPING = 0.45f;
constexpr s32 ITEM_BOUNCES = 2;
constexpr f32 ITEM_ATTRACT_LIFT = 35.5f;
constexpr f32 ITEM_ATTRACT_ACCEL = 7.5f;
constexpr f32 ITEM_ATTRACT_MAX_SPEED = 60.0f;
constexpr f32 ITEM_ATTRACT_RADIUS = 200.0f;
constexpr f32 ITEM_KEY_RADIUS = 120.0f;
constexpr f32 ITEM_CATCH_RADIUS = 60.0f;
constexpr f32 ITEM_LIFE_SECONDS = 120.0f;
constexpr f32 ITEM_BLINK_LIFE = 90.0f;
constexpr f32 ITEM_HEIGHT_ABOVE_GROUND = 30.0f;
constexpr f32 ITEM_FLOOR = -5000.0f;
constexpr f32 ITEM_WALL_RADIUS = 30.0f;
constexpr f32 ITEM_RISE_SCALE_STEP = 0.066f;

enum ItemState : s32 {
    ITEM_STATE_INACTIVE = 0,
    ITEM_STATE_RISING = 1,
    ITEM_STATE_FLYING = 2,
    ITEM_STATE_WAITING = 3,
    ITEM_STATE_ATTRACTED = 4,
    ITEM_STATE_PICKED = 5,
    ITEM_STATE_BLINKING = 6,
};

// The models of a kind: row 0 and row 1 (null: none).
const char* GetItemModelName(s32 iKind, s32 iRow);

// What the controller hands to an item it spawns.
struct CItemSpawnInfo {
    u8 bNoExpiry = 0;
    u8 bRise = 0;
    void* pWork = nullptr;
    s32 nWorkSize = 0;
    CFieldCtrl* pField = nullptr;
};

class CItemBase : public CCast {
public:
    CItemBase() { ZeroItem(); }
    ~CItemBase() override = default;

    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void DrawPassB(const Matrix44& view, const Matrix44& projection) override;

    virtual void SetupModels(const CItemSpawnInfo& info, s32 iKind, CatAssetInfo* pPack);
    virtual void Setup(const CItemSpawnInfo& info, CatAssetInfo* pPack, s32 iKind, const Vector4& position,
                       u8 bSpawnFlag);
    virtual void Launch(const CItemSpawnInfo& info, CatAssetInfo* pPack, s32 iKind, const Vector4& position,
                        const Vector4& velocity);
    virtual void SetState(s32 iState) { m_nState = iState; }
    virtual void Clear();
    virtual s32 GetKind() const { return m_nItemKind; }
    virtual bool IsActive() const { return m_nState != ITEM_STATE_INACTIVE; }
    virtual bool IsPicked() const { return m_nState == ITEM_STATE_PICKED; }
    virtual bool IsKeyItem() const { return m_bKeyItem != 0; }
    virtual bool IsExpired() const { return m_fLife == 0.0f; }
    virtual u8 GetSpawnFlag() const { return m_bSpawnFlag; }
    virtual void SetSpawnFlag(u8 b) { m_bSpawnFlag = b; }

    s32 GetState() const { return m_nState; }
    f32 GetLife() const { return m_fLife; }
    bool IsVisible() const { return m_bVisible != 0; }
    s32 GetBlinkPeriod() const { return m_nBlinkPeriod; }
    f32 GetBaseHeight() const { return m_fBaseHeight; }
    s32 GetPickNumber() const { return m_nPickNumber; }
    void SetPickNumber(s32 n) { m_nPickNumber = n; }
    s32 GetBounceCount() const { return m_nBounces; }
    const Vector4& GetVelocity() const { return m_vVelocity; }
    f32 GetAttractSpeed() const { return m_fAttractSpeed; }
    bool HasModelRow(s32 r) const { return r >= 0 && r < 2 && m_abRow[r] != 0; }

private:
    void ZeroItem();
    void StepFlying(f32 fStep);
    void StepWaiting(const Vector4& leaderPoint);
    void StepAttracted(f32 fStep, const Vector4& leaderPoint);
    void StartAttract();
    void DrawRow(s32 r, const Matrix44& view, const Matrix44& projection);

    s32 m_nItemKind;
    s32 m_nState;
    f32 m_fAttractSpeed;
    f32 m_fLife;
    f32 m_fBlinkCount;
    s32 m_nBlinkPeriod;
    f32 m_fBaseHeight;
    u8 m_bVisible;
    u8 m_bKeyItem;
    u8 m_bNoExpiry;
    u8 m_bRise;
    u8 m_bSpawnFlag;
    s32 m_nPickNumber;
    CFieldCtrl* m_pField;
    s32 m_nBounces;
    Vector4 m_vVelocity;
    u8 m_abRow[2];
};
