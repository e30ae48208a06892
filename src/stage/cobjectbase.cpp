/*
 * Turns a placement record and a name into a stage prop that can appear, be struck, break and be
 * put back. Setup finds the model, textures and clips by name; Appear then switches the object on,
 * and from there Step animates it and applies queued damage. ReceiveHit only adds to the pending
 * damage, so a blow costs hit points in ApplyDamage, inside Step. m_bActive gates stepping and
 * m_bShown gates drawing, which lets an ended object stay visible until Restore. Draw and
 * DrawPassB divide the shown objects between them by m_bTranslucent.
 */
#include "stage/cobjectbase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/catkobj.h"
#include "actor/ccastctrl.h"
#include "data/boot_groups.h"
#include "effect/cbm3ctrl.h"
#include "graphics/ccamera.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_state.h"
#include "sound/se_slots.h"
#include "stage/ccameramgr.h"
#include "stage/cfieldctrl.h"
#include "stage/fieldobj_links.h"
#include "system/ccatasset.h"
#include "system/cvsync.h"
#include "system/geometry.h"
#include "system/name_hash.h"
#include "system/random_gen.h"

namespace {

// Appear (row 0) and vanish (row 1) effects by effect index.
constexpr s32 kCobjectbaseStateEffect[2][2] = {{0, 2}, {1, -1}};
constexpr s32 kBreakEffect[4] = {0, 0, 0, 0};
constexpr s32 kTextureVariants = 4;  // "%s_b0".."%s_b3"
constexpr s32 kEffectVariants = 1;   // "%s_e0"

// Squared distance over x, y and z; w is ignored, so points with w 0 and w 1 can be mixed. Compare
// it with squared limits such as OBJECT_DRAW_FAR_SQ.
f32 DistSq(const Vector4& a, const Vector4& b)
{
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// pszOut must have room for OBJECT_FILE_NAME_SIZE bytes. A longer name is cut to fit and still
// terminated.
void MakeName(char* pszOut, const char* pszName, const char* pszSuffix)
{
    std::snprintf(pszOut, OBJECT_FILE_NAME_SIZE, "%s%s", pszName, pszSuffix);
}

// The pack count is checked before the lookup, and null is returned while no boot pack is loaded;
// Setup skips a null pack.
CatAssetInfo* BootPack()
{
    return GetBootGroupSet().GetPackCount() > 0 ? GetBootGroupSet().GetAssetInfo("BOOTSTRAP") : nullptr;
}

}  // namespace

// Index 0 appears with effect 0 and vanishes with effect 1; index 1 appears with effect 2 and has
// no vanish effect, so it gives -1 for row 1.
s32 GetObjectStateEffect(s32 iRow, s32 iIndex)
{
    if (iRow < 0 || iRow > 1 || iIndex < 0 || iIndex > 1) {
        return -1;
    }
    return kCobjectbaseStateEffect[iRow][iIndex];
}

s32 GetObjectBreakEffect(s32 iBreakKind)
{
    return iBreakKind >= 0 && iBreakKind < 4 ? kBreakEffect[iBreakKind] : -1;
}

// Puts each plain field back to "nothing set up", with -1 for handles and indexes because 0 is a
// valid one. m_damage is not touched here; Release deals with it separately.
void CObjectBase::ZeroObject()
{
    m_fMaxHitPoints = m_fHitPoints = 0.0f;
    m_bAppeared = m_bActive = m_bShown = m_bBreakable = 0;
    m_bTranslucent = m_bNoDepth = 0;
    m_bBreakEffect = 0;
    m_nBreakEffect = -1;
    m_nBreakKind = -1;
    m_bStateEffect = 0;
    m_nEffectIndex = -1;
    m_iEffectHandle = -1;
    m_nClipState = OBJECT_CLIP_NONE;
    m_pMotion = nullptr;
    m_apClip[0] = m_apClip[1] = m_apClip[2] = nullptr;
    m_vPlacedPosition = Vector4();
    m_vPlacedRotation = Vector4();
    m_vPlacedScale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    m_bPendingHit = 0;
    m_fPendingDamage = 0.0f;
    m_nShake = 0;
    m_nKindNumber = 0;
    m_uNameKey = 0;
    m_nKeptValue = -1;
    m_nKept2 = -1;
    m_bBarrier = 0;
    m_pField = nullptr;
    m_pCameraMgr = nullptr;
    m_pItemCtrl = nullptr;
    m_iGrid = -1;
    m_bGridCamera = 0;
    for (s32 i = 0; i < 3; ++i) {
        m_aiMesh[i] = -1;
        m_abMeshCamera[i] = 0;
    }
    for (Vector4& v : m_avCorner) {
        v = Vector4();
    }
    ClearAreaClause(&m_appear);
    ClearAreaClause(&m_appear2);
    ClearTimerClause(&m_end);
}

void CObjectBase::Reset()
{
    // The base reset goes first so that the flags, kind and shape set below are the ones that
    // remain.
    CCast::Reset();
    ZeroObject();
    ClearFlag(CAST_FLAG_PUSHABLE);
    SetFlag(CAST_FLAG_HEAVY);
    SetKind(CAST_KIND_OBJECT);
    SetShape(SHAPE_CAPSULE);
}

void CObjectBase::Release()
{
    ZeroObject();
    m_damage.Release();
    CCast::Release();
}

void CObjectBase::Update(f32 fStep)
{
    // Placed objects are stepped by their controller (Step); the per-frame
    // jolt after a hit is computed here for a caller that wants it, and the
    // position is handed on to SetPositionAndBounds, which keeps a stage
    // object where it stands.
    (void)fStep;
    if (m_nShake <= 0) {
        return;
    }
    // The sign follows the parity of the counter: 8 gives -1, 7 gives +1, so successive jolts go
    // to opposite sides. x and z share the sign but draw separate amounts of 5 to 7.
    const f32 fSign = (m_nShake & 1) != 0 ? 1.0f : -1.0f;
    RandomGen& rng = GetRandomGen();
    // Each jolt starts from the placed position and not from the last jolt, so the offsets do not
    // add up.
    Vector4 p = m_vPlacedPosition;
    p.x += fSign * rng.GetFloatRange(5.0f, 7.0f);
    p.z += fSign * rng.GetFloatRange(5.0f, 7.0f);
    p.y += rng.GetFloatRange(0.0f, 2.0f);
    --m_nShake;
    SetPositionAndBounds(p);
}

void CObjectBase::SetPositionAndBounds(const Vector4& position)
{
    // Once Setup has linked a field, the argument is ignored and the current position is set
    // again. The argument counts only while m_pField is null.
    if (m_pField != nullptr) {
        Vector4 keep = m_vPosition;
        SetPosition(keep);
    } else {
        SetPosition(position);
    }
    UpdateSweepBounds();
}

// Both early returns come before any member is written, so a failed Setup leaves the object as it
// was. Setup does not clear the appeared, active or shown flags; a reused object needs Reset or
// Restore first to start hidden.
CatAssetInfo* CObjectBase::Setup(const ObjectSetupRecord& setup, const ObjectShapeRecord& shapeIn,
                                 const char* pszName)
{
    if (pszName == nullptr) {
        return nullptr;
    }
    // Worked on as a copy, because the texture name found below can override the record's break
    // and effect values.
    ObjectShapeRecord shape = shapeIn;
    char szFile[OBJECT_FILE_NAME_SIZE];

    // 1. The model: the boot pack, then the field's common pack; plain or
    // translucent ("%s_a").
    CatAssetInfo* apPacks[2] = {BootPack(), setup.pField != nullptr ? setup.pField->GetCommonPack() : nullptr};
    CatAssetInfo* pPack = nullptr;
    CKmd_Toon* pModel = nullptr;
    bool bTranslucent = false;
    // Both names are tried in one pack before the next pack is looked at, so "crate_a" in the boot
    // pack wins over a plain "crate" in the common pack.
    for (CatAssetInfo* p : apPacks) {
        if (p == nullptr) {
            continue;
        }
        pModel = CatFindModel(p, pszName, 0);
        if (pModel == nullptr) {
            MakeName(szFile, pszName, "_a");
            pModel = CatFindModel(p, szFile, 0);
            bTranslucent = pModel != nullptr;
        }
        if (pModel != nullptr) {
            pPack = p;
            break;
        }
    }
    if (pModel == nullptr) {
        return nullptr;
    }

    // 3. The texture set, first found wins.
    bool bNoDepth = false;
    // From here on the lookups use only the pack that gave the model, so the textures, motion and
    // clips come from the same pack as the model.
    CTexture* pTexture = CatFindTexture(pPack, pszName, 0);
    for (s32 d = 0; pTexture == nullptr && d < kTextureVariants; ++d) {
        std::snprintf(szFile, sizeof(szFile), "%s_b%d", pszName, d);
        pTexture = CatFindTexture(pPack, szFile, 0);
        // With bObjectOut 0 the texture name decides: finding "crate_b2" makes the object
        // breakable with 1 hit point and break kind 2. Otherwise the texture is still used, but
        // the record's own values stand.
        if (pTexture != nullptr && setup.bObjectOut == 0) {
            shape.bBreakable = 1;
            shape.fHitPoints = 1.0f;
            shape.nBreakKind = static_cast<s16>(d);
            shape.nKept2 = static_cast<s16>(d);
            m_nKeptValue = -1;
        }
    }
    for (s32 e = 0; pTexture == nullptr && e < kEffectVariants; ++e) {
        std::snprintf(szFile, sizeof(szFile), "%s_e%d", pszName, e);
        pTexture = CatFindTexture(pPack, szFile, 0);
        // This search can only yield index 0, as there is one variant; state effect 1 has to come
        // from the shape record.
        if (pTexture != nullptr && setup.bEffectOut == 0) {
            shape.nEffect = static_cast<s16>(e);
        }
    }
    if (pTexture == nullptr) {
        MakeName(szFile, pszName, "_d");
        pTexture = CatFindTexture(pPack, szFile, 0);
        bNoDepth = pTexture != nullptr;
    }

    // 4. Motion and clips; the first clip found starts the row.
    m_pMotion = CatFindMotion(pPack, pszName, 0);
    static const char* const kClipSuffix[3] = {"_in", "_loop", "_out"};
    const MatAnimRecord* pStart = nullptr;
    for (s32 i = 0; i < 3; ++i) {
        MakeName(szFile, pszName, kClipSuffix[i]);
        s32 iSize = 0;
        // Slots keep their meaning (0 in, 1 loop, 2 out) when a clip is missing: the slot is null
        // and its users test for that.
        m_apClip[i] = static_cast<const MatAnimRecord*>(CatFindMatAnim(pPack, szFile, 0, &iSize));
        if (pStart == nullptr) {
            pStart = m_apClip[i];
        }
    }

    // 5. Row 0.
    CModelSetup model;
    model.nRow = 0;
    model.pModel = reinterpret_cast<CKmd*>(pModel);
    model.pTextureSet = pTexture;
    model.pMatAnim = pStart;
    model.pWork = setup.pWork;
    model.nWorkSize = setup.nWorkSize;
    SetModel(model);

    // 6. Links, placement, keys.
    m_pField = setup.pField;
    m_pCameraMgr = setup.pCameraMgr;
    m_pItemCtrl = setup.pItemCtrl;
    m_vPlacedPosition = setup.vPosition;
    m_vPlacedRotation = setup.vRotation;
    m_vPlacedScale = setup.vScale;
    SetRotation(m_vPlacedRotation);
    SetScale(m_vPlacedScale);
    SetPosition(m_vPlacedPosition);
    // Copies the position that SetPosition has just stored, so it has to come after it.
    SetSavedPosition(m_vPosition);
    m_nKindNumber = setup.nKind;
    m_uNameKey = CalcNameHash(pszName);
    if (setup.bObjectOut != 0) {
        m_nKeptValue = setup.nKeptValue;
    }
    // Compares the name as passed in, so a barrier whose model was found as "barrier_a" still
    // counts as one. The match is exact and case-sensitive.
    m_bBarrier = std::strcmp(pszName, "barrier") == 0 ? 1 : 0;

    // 7.
    m_bBreakable = shape.bBreakable;
    m_bTranslucent = bTranslucent ? 1 : 0;
    m_bNoDepth = bNoDepth ? 1 : 0;
    SetHitPoints(shape.fHitPoints);

    // 8. Shape.
    SetShape(shape.nShape);
    SetRadius(shape.fRadius);
    SetBoxHalf(shape.vHalf);
    SetPushPower(shape.fPushPower);
    SetHeight(shape.fHeight);
    // A push power of 1 or less switches the body hit off; above that the flag is left as it was,
    // not set.
    if (shape.fPushPower <= 1.0f) {
        ClearFlag(CAST_FLAG_BODY_HIT);
    }
    SetPosition(m_vPlacedPosition);

    // 9.
    m_appear = setup.appear;
    m_appear2 = setup.appear2;
    m_end = setup.end;
    m_nKept2 = shape.nKept2;

    // 10. Indexes outside their tables count as none.
    m_nBreakKind = shape.nBreakKind;
    // Kinds 0 to 3 all map to effect 0, which sets m_bBreakEffect. Kind -1 gives -1 and leaves it
    // 0, and that flag is what Vanish and GetBreakEffect test.
    const s32 nBreakEffect = GetObjectBreakEffect(shape.nBreakKind);
    m_bBreakEffect = nBreakEffect >= 0 ? 1 : 0;
    m_nBreakEffect = static_cast<s16>(nBreakEffect);
    const bool bEffectInTable = shape.nEffect >= 0 && shape.nEffect <= 1;
    m_bStateEffect = bEffectInTable ? 1 : 0;
    m_nEffectIndex = bEffectInTable ? shape.nEffect : -1;

    // 11.
    m_iEffectHandle = -1;
    m_nClipState = OBJECT_CLIP_NONE;

    // 12. The box corners, also the corners of both appear clauses.
    const Vector4& half = shape.vHalf;
    Vector4 a;
    Vector4 b;
    // a is the half width and b the half depth, turned by the placed yaw only; pitch, roll and
    // scale do not enter. The corners run round the box, alternating bottom and top, so that four
    // points span its full height. With half (2, 1, 3), yaw 0 and the object at the origin they
    // are (2, -1, 3), (2, 1, -3), (-2, -1, -3) and (-2, 1, 3).
    Vec4RotateY(&a, Vector4(half.x, 0.0f, 0.0f, 0.0f), m_vPlacedRotation.y);
    Vec4RotateY(&b, Vector4(0.0f, 0.0f, half.z, 0.0f), m_vPlacedRotation.y);
    const Vector4& p = m_vPlacedPosition;
    m_avCorner[0] = Vector4(p.x + a.x + b.x, p.y - half.y, p.z + a.z + b.z, 1.0f);
    m_avCorner[1] = Vector4(p.x + a.x - b.x, p.y + half.y, p.z + a.z - b.z, 1.0f);
    m_avCorner[2] = Vector4(p.x - a.x - b.x, p.y - half.y, p.z - a.z - b.z, 1.0f);
    m_avCorner[3] = Vector4(p.x - a.x + b.x, p.y + half.y, p.z - a.z + b.z, 1.0f);
    // Must follow the copying of the clauses in step 9, which would otherwise overwrite these
    // corners with the record's.
    for (s32 i = 0; i < 4; ++i) {
        m_appear.avCorner[i] = m_avCorner[i];
        m_appear2.avCorner[i] = m_avCorner[i];
    }
    CalcWorldMatrix();
    UpdateSweepBounds();
    return pPack;
}

// piMesh and pbMeshCamera must each point to three entries. ZeroObject sets the ids to -1, the
// value GetMeshId also returns for a kind out of range.
void CObjectBase::SetCollision(s32 iGrid, u8 bGridCamera, const s32* piMesh, const u8* pbMeshCamera)
{
    m_iGrid = iGrid;
    m_bGridCamera = bGridCamera;
    for (s32 i = 0; i < 3; ++i) {
        m_aiMesh[i] = piMesh[i];
        m_abMeshCamera[i] = pbMeshCamera[i];
    }
}

// With a negative kind in the second clause, only the first one counts. Otherwise nJoinMode 0
// requires both and any other value accepts either: first false and second true gives false in
// mode 0 and true in mode 1.
bool CObjectBase::TestAppear(CEventCtrl* pEvents, const Vector4& point) const
{
    CStageObjectLinks& links = StageObjectLinks();
    // A -1 (waiting for a button) counts as not holding.
    const bool r1 = links.TestCondition(pEvents, m_appear, point) == 1;
    if (m_appear2.nKind < 0) {
        return r1;
    }
    const bool r2 = links.TestCondition(pEvents, m_appear2, point) == 1;
    const bool bEither = m_appear2.nJoinMode != 0;
    if (r2) {
        return bEither || r1;
    }
    return r1 && bEither;
}

bool CObjectBase::TestEnd(CEventCtrl* pEvents, const Vector4& point)
{
    // As in TestAppear, only a result of exactly 1 counts as holding.
    return StageObjectLinks().TestTimerCondition(pEvents, m_end, point) == 1;
}

// m_nClipState has to agree with the clip on row 0: Step reads it to move from "in" to "loop", and
// Restore to know whether a clip needs stopping. Callers check pClip for null first.
void CObjectBase::StartClip(const MatAnimRecord* pClip, s16 nState)
{
    PlayRowMatAnim(0, pClip, 0.0f, -1.0f, 1.0f);
    m_nClipState = nState;
}

void CObjectBase::Appear()
{
    // Vanish and EndByEvent later clear only m_bActive, so an ended object still counts as
    // appeared and shown. Restore clears all three.
    m_bAppeared = m_bActive = m_bShown = 1;
    if (m_pMotion != nullptr) {
        // The random start between 0 and 10 keeps copies of the same object from moving in step.
        const f32 fStart = GetRandomGen().GetFloatRange(0.0f, 10.0f);
        SetMotion(m_pMotion, true, fStart, -1.0f, 1.0f, 0.0f, -1.0f, 0);
    }
    // Without an "in" clip the loop starts at once. With neither, the state stays as it was and
    // Step has no clip change to make.
    if (m_apClip[0] != nullptr) {
        StartClip(m_apClip[0], OBJECT_CLIP_IN);
    } else if (m_apClip[1] != nullptr) {
        StartClip(m_apClip[1], OBJECT_CLIP_LOOP);
    }
    PlayStateEffect(0);
}

void CObjectBase::Step(f32 fStep)
{
    // An inactive object leaves before joining cast list 0, animating or taking damage.
    if (m_bActive == 0) {
        return;
    }
    SaveTransform();
    if (CCastCtrl* pList = GetCastCtrl(0)) {
        pList->Append(this);
    }
    for (s32 r = 0; r < GetModelRowCount(); ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->UpdateMatAnim(fStep);
        }
    }
    Animate(1.0f);
    CalcNodes();
    // Runs before the clip test below: if the damage breaks the object, Vanish puts a present
    // "out" clip on row 0 and changes the state, so the loop clip cannot replace it in this step.
    ApplyDamage();
    if (m_nClipState == OBJECT_CLIP_IN && IsMatAnimEnd(0)) {
        if (m_apClip[1] != nullptr) {
            PlayRowMatAnim(0, m_apClip[1], 0.0f, -1.0f, 1.0f);
        }
        // The state advances even when there is no loop clip, so the end of the "in" clip is
        // handled just once.
        m_nClipState = OBJECT_CLIP_LOOP;
    }
}

// Refuses a repeat from an attack already in the hit memory, an object that cannot break, and
// attacks owned by an enemy; an attack without an owner is accepted. Hits between two steps add
// up: powers 3 and 5 against 10 hit points leave 2 at the next Step.
bool CObjectBase::ReceiveHit(CAtkObj* pAttack)
{
    if (pAttack == nullptr || m_damage.HasHitFrom(pAttack) || m_bBreakable == 0) {
        return false;
    }
    const CCast* pOwner = pAttack->GetOwner();
    if (pOwner != nullptr && pOwner->GetKind() == CAST_KIND_ENEMY) {
        return false;
    }
    m_damage.Add(pAttack);
    m_bPendingHit = 1;
    m_fPendingDamage += pAttack->GetPower();
    return true;
}

void CObjectBase::ApplyDamage()
{
    if (m_bPendingHit == 0) {
        return;
    }
    // An object already at 0 is skipped, so Vanish is not called again, and one set up with 0 hit
    // points cannot be broken by damage.
    if (m_fHitPoints != 0.0f) {
        f32 f = m_fHitPoints - m_fPendingDamage;
        // Clamped to 0 and the maximum: 10 points less 15 gives 0, not -5, which lets the exact
        // comparison below detect the break.
        f = f < 0.0f ? 0.0f : (f > m_fMaxHitPoints ? m_fMaxHitPoints : f);
        m_fHitPoints = f;
        if (f == 0.0f) {
            Vanish();
        }
    }
    // Tested again because the block above may just have used up the points; only a survivor is
    // put back in place and starts its shake count.
    if (m_fHitPoints != 0.0f) {
        SetPosition(m_vPlacedPosition);
        SetSavedPosition(m_vPosition);
        m_nShake = OBJECT_SHAKE_FRAMES;
    }
    m_bPendingHit = 0;
    m_fPendingDamage = 0.0f;
}

// Plays the effect with the object's current position, rotation and scale. The handle is -1 when
// there is no effect controller; pass null for pHandle when the effect need not be stopped later.
Vector4 CObjectBase::PlayEffect(s32 iEffect, s32* pHandle)
{
    EffectParam param;
    param.Init(nullptr);
    param.uEffectId = static_cast<u32>(iEffect);
    param.position = m_vPosition;
    param.position.w = 1.0f;
    param.rotation = m_vRotation;
    param.scale = m_vScale;
    const s32 iHandle = GetBm3Ctrl() != nullptr ? GetBm3Ctrl()->Play(param) : -1;
    if (pHandle != nullptr) {
        *pHandle = iHandle;
    }
    return param.position;
}

// Clears the active flag and reports whether it was set, so whichever of Vanish and EndByEvent
// comes first runs its ending and a second call does nothing. Clips, sounds and effects are left
// to those callers.
bool CObjectBase::Withdraw()
{
    if (m_bActive == 0) {
        return false;
    }
    m_bActive = 0;
    return true;
}

void CObjectBase::Vanish()
{
    if (!Withdraw()) {
        return;
    }
    if (m_bBreakEffect != 0) {
        // No handle is kept, so the break effect is not killed by PlayStateEffect below or by
        // Restore.
        PlayEffect(m_nBreakEffect, nullptr);
    }
    if (m_bBarrier != 0) {
        RequestSe(GetActSeCue91(), 1, nullptr, nullptr);
    }
    if (m_apClip[2] != nullptr) {
        StartClip(m_apClip[2], OBJECT_CLIP_OUT);
    }
    PlayStateEffect(1);
}

// Unlike Vanish, this plays no break effect.
void CObjectBase::EndByEvent()
{
    if (!Withdraw()) {
        return;
    }
    if (m_apClip[2] != nullptr) {
        StartClip(m_apClip[2], OBJECT_CLIP_OUT);
    }
    PlayStateEffect(1);
    // The sound and message need a vanish effect: index 0 has effect 1 and passes, while index 1
    // or no state effect gives -1 and the barrier goes silently.
    if (m_bBarrier != 0 && GetObjectStateEffect(1, GetEffectIndex()) >= 0) {
        RequestSe(GetActSeCue91(), 1, nullptr, nullptr);
        StageObjectLinks().ShowBarrierMessage(OBJECT_BARRIER_MESSAGE);
    }
}

void CObjectBase::PlayStateEffect(s32 iRow)
{
    if (m_bStateEffect == 0) {
        return;
    }
    const s32 iEffect = GetObjectStateEffect(iRow, m_nEffectIndex);
    // One handle serves both rows, so the running effect is killed before a new one takes its
    // place. For index 1 the vanish row has no effect, and the call only ends the appear effect.
    if (m_iEffectHandle >= 0) {
        if (GetBm3Ctrl() != nullptr) {
            GetBm3Ctrl()->Kill(m_iEffectHandle, true);
        }
        m_iEffectHandle = -1;
    }
    if (iEffect >= 0) {
        PlayEffect(iEffect, &m_iEffectHandle);
    }
}

// Resets the run-time state but keeps the model, clips, clauses and links, so Appear can follow
// without another Setup.
void CObjectBase::Restore()
{
    m_fHitPoints = m_fMaxHitPoints;
    m_bAppeared = m_bActive = m_bShown = 0;
    m_bPendingHit = 0;
    m_fPendingDamage = 0.0f;
    m_nShake = 0;
    SetRotation(m_vPlacedRotation);
    SetScale(m_vPlacedScale);
    SetPosition(m_vPlacedPosition);
    SetSavedPosition(m_vPosition);
    // Row 0 shows mesh group 0 and hides group 1.
    const CModelInst* pInst = GetModelInst(0, -1);
    // Without a model the group count is 0.
    const s32 nGroups = pInst != nullptr && pInst->GetModel() != nullptr ? pInst->GetModel()->GetGroupCount() : 0;
    SetGroupVisible(0, 0, nGroups, true);
    SetGroupVisible(0, 1, nGroups, false);
    if (m_iEffectHandle >= 0 && GetBm3Ctrl() != nullptr) {
        GetBm3Ctrl()->Kill(m_iEffectHandle, true);
    }
    m_iEffectHandle = -1;
    if (m_nClipState != OBJECT_CLIP_NONE) {
        StopMatAnim(0);
        m_nClipState = OBJECT_CLIP_NONE;
    }
}

// The first part does not depend on m_bActive, so an object that has ended but is still shown
// keeps its matrix and colour fade up to date. Only an active barrier adds a map point.
void CObjectBase::Calc()
{
    for (s32 r = 0; r < GetModelRowCount(); ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->FlipBuffers();
        }
    }
    CalcWorldMatrix();
    UpdateColorFade(GetScaledFrameStep());
    m_damage.Update();
    if (m_bActive != 0 && m_bBarrier != 0) {
        StageObjectLinks().AddMapPoint(m_vPosition, OBJECT_MAP_POINT);
    }
}

// Without a camera nothing is culled. The far limit is measured to the base alone, the near limit
// to the base, middle and top. For height 300 at the origin, an eye at (60, 310, 0) is far from
// the base but has a squared distance of 3700 to the top, under 10000, so the object is hidden.
bool CObjectBase::CameraTooNearOrFar() const
{
    const CCamera* pCamera = m_pCameraMgr != nullptr ? m_pCameraMgr->GetCamera(nullptr) : nullptr;
    if (pCamera == nullptr) {
        return false;
    }
    Vector4 eye;
    pCamera->GetPosition(&eye);
    if (DistSq(eye, m_vPosition) > OBJECT_DRAW_FAR_SQ) {
        return true;
    }
    const Vector4 top(m_vPosition.x, m_vPosition.y + m_fHeight, m_vPosition.z, 0.0f);
    const Vector4 centre(m_vPosition.x, m_vPosition.y + m_fHeight * 0.5f, m_vPosition.z, 0.0f);
    return DistSq(eye, top) < OBJECT_DRAW_NEAR_SQ || DistSq(eye, centre) < OBJECT_DRAW_NEAR_SQ ||
           DistSq(eye, m_vPosition) < OBJECT_DRAW_NEAR_SQ;
}

bool CObjectBase::Draw(const Matrix44& view, const Matrix44& projection)
{
    // Translucent objects are left to DrawPassB, whose test is the reverse, so an object is drawn
    // in one pass only.
    if (m_bShown == 0 || m_bTranslucent != 0 || CameraTooNearOrFar()) {
        return false;
    }
    // The caller's render mode is saved here and must be put back after either branch, or later
    // draws would run in mode 3.
    const u32 uMode = GetRenderMode();
    SetRenderMode(3);
    bool bDrawn = true;
    if (m_bNoDepth != 0) {
        DrawNoDepth(view, projection);
    } else {
        bDrawn = CCast::Draw(view, projection);
    }
    SetRenderMode(uMode);
    return bDrawn;
}

void CObjectBase::DrawPassB(const Matrix44& view, const Matrix44& projection)
{
    if (m_bShown == 0 || m_bTranslucent == 0 || CameraTooNearOrFar()) {
        return;
    }
    const u32 uMode = GetRenderMode();
    SetRenderMode(3);
    if (m_bNoDepth != 0) {
        DrawNoDepth(view, projection);
    } else {
        CCast::Draw(view, projection);
    }
    SetRenderMode(uMode);
}

// Draws the rows itself instead of through CCast::Draw, so it has to apply the fade colour on its
// own.
void CObjectBase::DrawNoDepth(const Matrix44& view, const Matrix44& projection)
{
    if (TestFlag(CAST_FLAG_FADE_WHITE) || TestFlag(CAST_FLAG_FADE_COLOR)) {
        SetModelColor(m_vColor);
    }
    // With depth writes off, the object leaves the depth buffer unchanged and does not hide what
    // is drawn after it. They must be switched on again after the loop.
    SetZWrite(0);
    for (s32 r = 0; r < GetModelRowCount(); ++r) {
        CModelInst* pInst = GetModelInst(r, -1);
        if (pInst == nullptr) {
            continue;
        }
        pInst->Draw(view, projection, m_mWorld, reinterpret_cast<const s8*>(GetGroupOrder(r)), GetGroupMask(r),
                    false, true);
    }
    SetZWrite(1);
    // Back to white whether or not a fade was applied, so the tint does not carry over to the next
    // model.
    SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
}
