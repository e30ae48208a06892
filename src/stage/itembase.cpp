/*
 * Carries a dropped item from its spawn to the point where CItemCtrl takes it away. Setup or
 * Launch loads the models and sets the first state; Update then runs the step for m_nState, and
 * the step moves the item and picks the next state. A thrown item goes from flying straight to
 * attracted, while a placed one waits for the leader to come near. Picked is an end state here:
 * the item rests in it until it is granted. The draw methods read the visibility and row flags
 * left by these steps.
 */
#include "stage/itembase.h"

#include <cfloat>
#include <cmath>

#include "actor/ccastctrl.h"
#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmodelinst.h"
#include "stage/cfieldctrl.h"
#include "stage/fieldobj_links.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"

namespace {

constexpr const char* kModelName[ITEM_KINDS][2] = {
    {"ITEM_MEDAL", nullptr},
    {"ITEM_RIPO", nullptr},
    {"ITEM_KEY", "ITEM_KEY_A"},
};

f32 Length3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector4 RaisedPoint(CCast* pCast)
{
    Vector4 p = *pCast->GetPosition();
    p.y += pCast->GetHalfHeight();
    return p;
}

}  // namespace

const char* GetItemModelName(s32 iKind, s32 iRow)
{
    // Also catches -1, the kind of an empty item. A bad index and a row without a model give the
    // same null, so one test serves callers for both.
    if (iKind < 0 || iKind >= ITEM_KINDS || iRow < 0 || iRow > 1) {
        return nullptr;
    }
    return kModelName[iKind][iRow];
}

void CItemBase::ZeroItem()
{
    m_nItemKind = -1;
    m_nState = ITEM_STATE_INACTIVE;
    m_fAttractSpeed = 0.0f;
    m_fLife = 0.0f;
    m_fBlinkCount = 0.0f;
    m_nBlinkPeriod = 0;
    m_fBaseHeight = 0.0f;
    m_bVisible = m_bKeyItem = m_bNoExpiry = m_bRise = m_bSpawnFlag = 0;
    m_nPickNumber = -1;
    m_pField = nullptr;
    m_nBounces = 0;
    m_vVelocity = Vector4();
    m_abRow[0] = m_abRow[1] = 0;
}

void CItemBase::Reset()
{
    CCast::Reset();
    ZeroItem();
    CreateModelRows(2, nullptr, 0, nullptr);
    SetKind(CAST_KIND_ITEM);
    ClearFlag(CAST_FLAG_BODY_HIT);
    ClearFlag(CAST_FLAG_SECOND_PASS);
}

void CItemBase::Release()
{
    ZeroItem();
    CCast::Release();
}

void CItemBase::Clear()
{
    m_nItemKind = -1;
    m_nState = ITEM_STATE_INACTIVE;
    m_bVisible = 0;
    m_bKeyItem = 0;
    m_fLife = 0.0f;
    m_nPickNumber = -1;
    m_vVelocity = Vector4();
    m_fAttractSpeed = 0.0f;
    m_nBounces = 0;
}

// A row whose name is null or whose model is not in the pack is skipped, and the other row is
// still set up. Kind and state are left empty for Setup to fill in.
void CItemBase::SetupModels(const CItemSpawnInfo& info, s32 iKind, CatAssetInfo* pPack)
{
    s32 nUsed = 0;
    for (s32 r = 0; r < 2; ++r) {
        const char* pszName = GetItemModelName(iKind, r);
        if (pszName == nullptr) {
            continue;
        }
        CKmd_Toon* pModel = CatFindModel(pPack, pszName, 0);
        if (pModel == nullptr) {
            continue;
        }
        s32 iClipSize = 0;
        CModelSetup setup;
        setup.nRow = r;
        setup.pModel = reinterpret_cast<CKmd*>(pModel);
        setup.pTextureSet = CatFindTexture(pPack, pszName, 0);
        setup.pMatAnim = static_cast<const MatAnimRecord*>(CatFindMatAnim(pPack, pszName, 0, &iClipSize));
        // The rows share the item's work buffer one after the other.
        const s32 nStart = (nUsed + 15) & ~15;
        // Example with 1024 bytes: if row 0 uses 100, row 1 starts at 112, the next multiple of
        // 16, and may use 912. With nothing left, the row gets a null buffer of size 0.
        setup.pWork = info.pWork != nullptr && nStart < info.nWorkSize ? static_cast<u8*>(info.pWork) + nStart
                                                                       : nullptr;
        setup.nWorkSize = setup.pWork != nullptr ? info.nWorkSize - nStart : 0;
        s32 nRowUsed = 0;
        SetModelEx(setup, &nRowUsed, -1, nullptr);
        nUsed = nStart + nRowUsed;
        if (CKmo* pMotion = CatFindMotion(pPack, pszName, 0)) {
            PlayRowMotion(r, pMotion, true, 0.0f, -1.0f, 1.0f, 0.0f, -1.0f, 0);
        }
        m_abRow[r] = 1;
    }
    m_nItemKind = -1;
    m_bNoExpiry = info.bNoExpiry;
    m_bRise = info.bRise;
    m_pField = info.pField;
    m_nState = ITEM_STATE_INACTIVE;
}

void CItemBase::Setup(const CItemSpawnInfo& info, CatAssetInfo* pPack, s32 iKind, const Vector4& position,
                      u8 bSpawnFlag)
{
    if (iKind == -1) {
        return;
    }
    // Must run first: it stores the field that the height probe below uses, and it resets
    // m_nItemKind to -1, so the kind is written after it.
    SetupModels(info, iKind, pPack);
    m_nItemKind = iKind;
    Vector4 p = position;
    if (m_pField != nullptr) {
        const f32 h = m_pField->GetHeight(position, nullptr, true, 0);
        if (h >= FIELD_NO_GROUND) {
            p.y = h + ITEM_HEIGHT_ABOVE_GROUND;
        }
    }
    SetPosition(p);
    SetSavedPosition(*GetPosition());
    if (iKind == ITEM_KIND_KEY) {
        m_bKeyItem = 1;
        // 0 also reads as expired in IsExpired, so a caller that removes expired items has to test
        // IsKeyItem first.
        m_fLife = 0.0f;
    } else {
        m_bKeyItem = 0;
        m_fLife = GetFrameRateF() * ITEM_LIFE_SECONDS;
    }
    m_nState = ITEM_STATE_WAITING;
    m_bVisible = 1;
    // The base already lies above the ground and the rise adds the same height again: ground 100
    // gives base 130 and a rise that ends at 160.
    m_fBaseHeight = p.y;
    m_bSpawnFlag = bSpawnFlag;
    SetScale(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    if (m_bRise != 0) {
        SetScale(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        m_nState = ITEM_STATE_RISING;
    }
}

// Takes models, ground height and life from Setup, then overwrites state and scale, so bRise has
// no effect on a thrown item. The length of the velocity is dropped: (1, 3, 0) has length 3.16 and
// becomes about (9.6, 28.9, 0). A zero velocity stays zero.
void CItemBase::Launch(const CItemSpawnInfo& info, CatAssetInfo* pPack, s32 iKind, const Vector4& position,
                       const Vector4& velocity)
{
    Setup(info, pPack, iKind, position, 0);
    Vector4 v(velocity.x, velocity.y, velocity.z, 0.0f);
    const f32 fLength = Length3(v);
    if (fLength > 0.0f) {
        v = v.Scale(ITEM_THROW_SPEED / fLength);
    }
    v.w = 1.0f;
    m_vVelocity = v;
    SetScale(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    m_bVisible = 1;
    m_nState = ITEM_STATE_FLYING;
    m_nBounces = ITEM_BOUNCES;
}

// Visibility is forced on because a blinking item may be in its hidden phase when the leader comes
// near.
void CItemBase::StartAttract()
{
    m_nState = ITEM_STATE_ATTRACTED;
    m_fAttractSpeed = 0.0f;
    m_bVisible = 1;
    m_vVelocity = Vector4(0.0f, ITEM_ATTRACT_LIFT, 0.0f, 1.0f);
}

void CItemBase::Update(f32 fStep)
{
    CCharacter* pLeader = StageObjectLinks().GetLeaderCharacter();
    // Without a leader even the life countdown stands still, and the item is not appended to the
    // cast list.
    if (pLeader == nullptr || !IsActive()) {
        return;
    }
    const bool bFast = m_nState == ITEM_STATE_FLYING || m_nState == ITEM_STATE_ATTRACTED;
    // ITEM_SPIN is 2 degrees in radians; at fStep 1 a flying or attracted item turns 18 degrees.
    GetRotation()->y += ITEM_SPIN * fStep * (bFast ? 9.0f : 1.0f);
    const Vector4 leaderPoint = RaisedPoint(pLeader);
    switch (m_nState) {
    case ITEM_STATE_RISING: {
        // Per frame, slowed with the item's time scale like its step.
        const f32 fScale = GetHitStopScale(this);
        Vector4 p = *GetPosition();
        // At a frame rate of 30 and time scale 1 this is 2 units a frame. After 15 frames the item
        // has risen 30 and its scale is 0.99, which the end of the rise sets to exactly 1.
        p.y += ITEM_HEIGHT_ABOVE_GROUND / GetFrameRateF() * 2.0f * fScale;
        Vector4 s = *GetScale();
        s.x += ITEM_RISE_SCALE_STEP * fScale;
        s.y += ITEM_RISE_SCALE_STEP * fScale;
        s.z += ITEM_RISE_SCALE_STEP * fScale;
        SetScale(s);
        if (p.y >= m_fBaseHeight + ITEM_HEIGHT_ABOVE_GROUND) {
            p.y = m_fBaseHeight + ITEM_HEIGHT_ABOVE_GROUND;
            SetScale(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
            m_nState = ITEM_STATE_WAITING;
        }
        SetPosition(p);
        break;
    }
    case ITEM_STATE_FLYING:
        StepFlying(fStep);
        break;
    case ITEM_STATE_WAITING:
    case ITEM_STATE_BLINKING:
        StepWaiting(leaderPoint);
        break;
    case ITEM_STATE_ATTRACTED:
        StepAttracted(fStep, leaderPoint);
        break;
    default:
        break;
    }
    if (CCastCtrl* pList = GetCastCtrl(0)) {
        pList->Append(this);
    }
}

// Moves with the velocity from before this step's gravity. The wall test comes before the ground
// probe because a hit changes x and z, and the ground must be measured at the corrected point.
void CItemBase::StepFlying(f32 fStep)
{
    const Vector4 from = *GetPosition();
    Vector4 to = from.Add(Vector4(m_vVelocity.x, m_vVelocity.y, m_vVelocity.z, 0.0f).Scale(fStep));
    m_vVelocity.y -= ITEM_GRAVITY * fStep;
    f32 fGround = -FLT_MAX;
    if (m_pField != nullptr) {
        CTouchQuery query;
        query.Clear();
        query.Set(from, to, this, ITEM_WALL_RADIUS, 1, 0, 0, 0.0f);
        Vector4 hitPoint;
        if (m_pField->TestWalls(query, &hitPoint, nullptr, nullptr, 0, true, 0) & FIELD_HIT_WALL) {
            to.x = hitPoint.x;
            to.z = hitPoint.z;
            m_vVelocity.x = 0.0f;
            m_vVelocity.z = 0.0f;
        }
        fGround = m_pField->GetHeight(to, nullptr, true, 0);
    }
    const bool bHasGround = fGround >= FIELD_NO_GROUND;
    if ((bHasGround && to.y < fGround + ITEM_HEIGHT_ABOVE_GROUND) || to.y < ITEM_FLOOR) {
        const bool bFell = to.y < ITEM_FLOOR;
        to.y = bHasGround ? fGround + ITEM_HEIGHT_ABOVE_GROUND : ITEM_FLOOR;
        --m_nBounces;
        m_vVelocity.y = -m_vVelocity.y * ITEM_BOUNCE_DAMPING;
        // Landing at -20 gives 9 upward and the item flies on; landing at -2 gives 0.9 and ends
        // the flight. With ITEM_BOUNCES at 2 the second landing ends it in any case. An item below
        // ITEM_FLOOR is sent to the leader instead of falling on.
        if (m_vVelocity.y <= 1.0f || m_nBounces <= 0 || bFell) {
            StartAttract();
        }
    }
    SetPosition(to);
}

void CItemBase::StepWaiting(const Vector4& leaderPoint)
{
    if (m_nState == ITEM_STATE_BLINKING) {
        if (m_nBlinkPeriod < 1) {
            m_nBlinkPeriod = 1;
        }
        const s32 nWhole = static_cast<s32>(m_fBlinkCount);
        if (nWhole % m_nBlinkPeriod == 0) {
            m_bVisible = m_bVisible != 0 ? 0 : 1;
            if (m_nBlinkPeriod > 1) {
                // Period 2 switches visibility every second frame. At count 30 this gives 2 - 1 =
                // 1, a switch every frame, and the test above then keeps it from being computed
                // again; at 60 it would be 0, a zero divisor.
                m_nBlinkPeriod = 2 - static_cast<s32>(m_fBlinkCount / 30.0f);
            }
        }
        m_fBlinkCount += 1.0f;
    }
    const Vector4 d = RaisedPoint(this).Sub(leaderPoint);
    const f32 fDistance = Length3(d);
    if (m_bKeyItem != 0) {
        if (fDistance <= ITEM_KEY_RADIUS) {
            m_nState = ITEM_STATE_PICKED;
        }
        // A key item has no life to run out.
        return;
    }
    if (fDistance <= ITEM_ATTRACT_RADIUS) {
        StartAttract();
        return;
    }
    if (m_bNoExpiry != 0) {
        return;
    }
    // The global time scale stays 1 during hit-stop: the item's own scale
    // stops the countdown with its movement.
    m_fLife -= GetScaledFrameUnit() * GetHitStopScale(this);
    if (m_fLife <= ITEM_BLINK_LIFE && m_nState == ITEM_STATE_WAITING) {
        m_nState = ITEM_STATE_BLINKING;
        m_fBlinkCount = 0.0f;
        m_nBlinkPeriod = 2;
    }
    // IsExpired compares with exactly 0, so a negative remainder has to be brought back to it.
    if (m_fLife < 0.0f) {
        m_fLife = 0.0f;
    }
}

void CItemBase::StepAttracted(f32 fStep, const Vector4& target)
{
    const Vector4 p = *GetPosition();
    const Vector4 toTarget = target.Sub(p);
    // Catch radius and top speed are both 60 and both scale with fStep, so a straight step at top
    // speed from outside the radius cannot pass the target.
    if (Length3(toTarget) < ITEM_CATCH_RADIUS * fStep) {
        m_fAttractSpeed = 0.0f;
        m_nState = ITEM_STATE_PICKED;
        return;
    }
    // Steered along the whole direction to the target: steering only in
    // the horizontal plane would leave the item hovering at the height its
    // lift carried it to, never within the catch radius.
    const f32 fReach = m_fAttractSpeed * fStep;
    Vector4 dir(toTarget.x, toTarget.y, toTarget.z, 0.0f);
    dir = dir.Scale(1.0f / Length3(dir));
    Vector4 d = dir.Scale(fReach).Add(Vector4(m_vVelocity.x, m_vVelocity.y, m_vVelocity.z, 0.0f).Scale(fStep));
    const f32 fLength = Length3(d);
    // The lift bends the direction, but the length is set back to fReach. On the first step the
    // speed is 0 and the item stays in place.
    d = fLength > 0.0f ? d.Scale(fReach / fLength) : Vector4();
    SetPosition(p.Add(d));
    if (m_vVelocity.y > 0.0f) {
        // At fStep 1 the lift of 35.5 is used up in the 18th step; from then on the item heads
        // straight for the target.
        m_vVelocity.y -= ITEM_GRAVITY * fStep;
        if (m_vVelocity.y < 0.0f) {
            m_vVelocity.y = 0.0f;
        }
    }
    if (m_fAttractSpeed < ITEM_ATTRACT_MAX_SPEED) {
        // At fStep 1 the speed reaches 60 after 8 steps. A larger step may overshoot the limit,
        // and the next call pins it.
        m_fAttractSpeed += ITEM_ATTRACT_ACCEL * fStep;
    } else {
        m_fAttractSpeed = ITEM_ATTRACT_MAX_SPEED;
    }
}

void CItemBase::Calc()
{
    // Medals (0) and items without a kind (-1) add no map point.
    if (m_nItemKind == ITEM_KIND_RECOVERY) {
        StageObjectLinks().AddMapPoint(*GetPosition(), 2);
    } else if (m_nItemKind > 0) {
        StageObjectLinks().AddMapPoint(*GetPosition(), 7);
    }
    CCast::Calc();
}

// r must be 0 or 1. The hidden phase of a blink takes effect here, for both rows alike.
void CItemBase::DrawRow(s32 r, const Matrix44& view, const Matrix44& projection)
{
    if (m_bVisible == 0 || m_abRow[r] == 0) {
        return;
    }
    if (CModelInst* pInst = GetModelInst(r, -1)) {
        pInst->Draw(view, projection, GetWorldMatrixRef(), reinterpret_cast<const s8*>(GetGroupOrder(r)),
                    GetGroupMask(r), false, true);
    }
}

bool CItemBase::Draw(const Matrix44& view, const Matrix44& projection)
{
    DrawRow(0, view, projection);
    return true;
}

void CItemBase::DrawPassB(const Matrix44& view, const Matrix44& projection) { DrawRow(1, view, projection); }
