// CCharacter: the frame events of the current attack action (event windows
// by kind, the speed, snap, switch and build-up events, the demo hit mark)
// and the two launches, the attack objects of hit rows and the shots of
// shot rows.
#include <cmath>
#include <cstring>

#include "actor/catkobj.h"
#include "chara/ccharacter.h"
#include "chara/shot_emitter.h"
#include "system/matrix.h"

namespace {

constexpr f32 kCcharacterEventsDegToRad = 0.017453292f;
// Heights at or below this count as no ground; the snap event compares with a strict greater-than.
constexpr f32 kNoGround = -65536.0f;

// Reads the word's bits as a float rather than converting its number, so 0x3F800000 gives 1.0. The
// memcpy keeps this free of aliasing trouble.
f32 EventFloat(u32 uWord)
{
    f32 f;
    std::memcpy(&f, &uWord, sizeof(f));
    return f;
}

Vector4 Vec3(const f32* p) { return Vector4(p[0], p[1], p[2], 0.0f); }

// A vector turned by a heading (the yaw of a rotation).
Vector4 TurnByHeading(const Vector4& v, f32 fYaw)
{
    Matrix44 m;
    Mat44RotationY(&m, fYaw);
    Vector4 out;
    Mat44TransformNormal(&out, v, m);
    out.w = 0.0f;
    return out;
}

}  // namespace

namespace {

// The first frame event of the kind that FindActionEvent describes.
const AtkFrameEvent* FindEventRecord(CCharacter* pChara, s32 iKind, bool bFrameTest, s32 nWord, bool bTestWord,
                                     u32 uDataKey, bool bTestKey)
{
    const AtkActionEntry* pAction = pChara->GetCurAction();
    // Only actions of category 3 have their events looked at here, so the speed, switch and demo
    // lookups find nothing in other categories.
    if (pAction == nullptr || pAction->frameEvents.empty() || pChara->GetActionCat() != 3) {
        return nullptr;
    }
    const f32 fFrame = pChara->Core().fFrame;
    for (const AtkFrameEvent& ev : pAction->frameEvents) {
        // The word and the data key narrow the search only when their test flags are set;
        // otherwise the values passed for them are ignored.
        if (ev.nKind != iKind || (bTestWord && ev.nWord != nWord) || (bTestKey && ev.uDataKey != uDataKey)) {
            continue;
        }
        if (bFrameTest) {
            // A negative start stands for the end frame of the body's motion. The window is closed
            // at both ends, and a negative end leaves it open: start 10 and end 12 match frames 10
            // to 12, start 10 and end -1 match from 10 onward.
            const f32 fStart =
                ev.fStart < 0.0f ? pChara->GetMotionEndFrame(pChara->GetBodyRow()) : Frames(ev.fStart);
            const f32 fEnd = Frames(ev.fEnd);
            if (fStart > fFrame || (fEnd >= 0.0f && fFrame > fEnd)) {
                continue;
            }
        }
        // A failed condition moves on to the next event, so several events of one kind can serve
        // as alternatives, with table order deciding between them.
        if (pChara->TestRowConds(pAction, ev.head.nCondKey, nullptr) &&
            pChara->TestFlagConds(ev.head.nState0, ev.head.nState1)) {
            return &ev;
        }
    }
    return nullptr;
}

}  // namespace

// Both outputs are optional and are written only on success, so a caller that ignores the result
// must preset them.
bool CCharacter::FindActionEvent(s32 iKind, u32* puValue, s32* pnWord, bool bFrameTest, s32 nWord, bool bTestWord,
                                 u32 uDataKey, bool bTestKey)
{
    const AtkFrameEvent* pEvent = FindEventRecord(this, iKind, bFrameTest, nWord, bTestWord, uDataKey, bTestKey);
    if (pEvent == nullptr) {
        return false;
    }
    if (puValue != nullptr) {
        *puValue = pEvent->uValue;
    }
    if (pnWord != nullptr) {
        *pnWord = pEvent->nWord;
    }
    return true;
}

// Returns the float held in the bits of the active event's value word, or the neutral 1.0 when no
// event of kind 4 applies.
f32 CCharacter::GetActionSpeedEvent()
{
    u32 uValue = 0;
    if (!FindActionEvent(4, &uValue, nullptr, true, 0, false, 0, false)) {
        return 1.0f;
    }
    return EventFloat(uValue);
}

// Walks the events itself instead of using FindEventRecord, because it needs the moment a start
// frame is passed and not an open window. The outputs are written only when it returns true.
bool CCharacter::ApplyActionSnapEvent(Vector4* pPoint, Vector4* pVector)
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return false;
    }
    for (const AtkFrameEvent& ev : pAction->frameEvents) {
        if (ev.nKind != 6) {
            continue;
        }
        const f32 fStart = Frames(ev.fStart);
        // The start must lie in the half-open span from the previous frame up to, but not
        // including, the current one. With frames 9 and 10.5 a start of 10 fires; once the
        // previous frame is 10.5 it no longer does. A start equal to the current frame waits for
        // the next step.
        if (fStart < m_core.fPrevFrame || fStart >= m_core.fFrame) {
            continue;
        }
        if (!TestRowConds(pAction, ev.head.nCondKey, nullptr) || !TestFlagConds(ev.head.nState0, ev.head.nState1)) {
            continue;
        }
        CCast* pSource = this;
        // The value word acts as a switch: any float that is not about zero takes the position of
        // the lock-on target. Without a target the character's own position is used.
        if (std::fabs(EventFloat(ev.uValue)) >= 1e-4f && m_core.pLockOnTarget != nullptr) {
            pSource = m_core.pLockOnTarget;
        }
        *pPoint = *pSource->GetPosition();
        *pVector = Vector4(ev.afValue[0], ev.afValue[1], ev.afValue[2], 0.0f);
        // The fourth value asks for the point to be put on the ground; near zero keeps the
        // source's own height.
        if (std::fabs(ev.afValue[3]) < 1e-4f) {
            return true;
        }
        // This zero stays when there is no field controller, and since it is above kNoGround the
        // point's height then becomes 0. A probe that finds no ground leaves the height alone.
        f32 h = 0.0f;
        if (m_core.pFieldCtrl != nullptr) {
            Vector4 q = *pPoint;
            // The probe starts higher by this character's height, even when the point came from
            // the lock-on target.
            q.y += GetHeight();
            h = GetSnapGroundHeight(q);
        }
        if (h > kNoGround) {
            pPoint->y = h;
        }
        return true;
    }
    return false;
}

bool CCharacter::GetActionSwitchEvent(s32* piSelector, s32* piWord)
{
    const AtkFrameEvent* pEvent = FindEventRecord(this, 7, true, 0, false, 0, false);
    if (pEvent == nullptr) {
        return false;
    }
    const f32 fSel = EventFloat(pEvent->uValue);
    // The selector is written only when the value is within 1e-4 of 0, 1 or 2. For other values
    // the function still returns true and leaves the caller's selector as it was.
    for (s32 n = 0; n < 3; ++n) {
        if (std::fabs(fSel - static_cast<f32>(n)) < 1e-4f) {
            *piSelector = n;
        }
    }
    // The +28 word.
    std::memcpy(piWord, &pEvent->afValue[0], sizeof(*piWord));
    return true;
}

// Adds up every active event of kind 8, unlike the lookups that stop at the first match. The
// output needs room for ATK_CONDITION_COUNT values and is cleared first, so it is valid on the
// early return too.
void CCharacter::GetConditionBuildUp(f32 fPower, f32* pafOut)
{
    for (s32 i = 0; i < ATK_CONDITION_COUNT; ++i) {
        pafOut[i] = 0.0f;
    }
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr || m_core.nActionCat != 3) {
        return;
    }
    const f32 fFrame = m_core.fFrame;
    for (const AtkFrameEvent& ev : pAction->frameEvents) {
        if (ev.nKind != 8) {
            continue;
        }
        // A negative start is not replaced by the motion's end frame here, as it is in
        // FindEventRecord; it simply counts as already begun.
        const f32 fEnd = Frames(ev.fEnd);
        if (Frames(ev.fStart) > fFrame || (fEnd >= 0.0f && fFrame > fEnd)) {
            continue;
        }
        if (!TestRowConds(pAction, ev.head.nCondKey, nullptr) || !TestFlagConds(ev.head.nState0, ev.head.nState1)) {
            continue;
        }
        const s32 n = static_cast<s32>(ev.uValue);
        if (n < 0 || n >= ATK_CONDITION_COUNT) {
            continue;  // a condition index the data cannot mean
        }
        // Each event gives a part scaled by power plus a fixed part. With power 20 and values 0.5
        // and 3 it adds 13, and a second event for the same condition adds on top.
        pafOut[n] += ev.afValue[0] * fPower + ev.afValue[1];
    }
}

void CCharacter::MarkDemoHit(CCastCharaPart* pVictimPart)
{
    CCharacter* pVictim = CharacterOf(pVictimPart);
    if (pVictim == nullptr) {
        return;
    }
    s32 nFlag = -1;
    // The victim's character name is the data key, so the events of one action can set different
    // flags for different victims. The frame test is off, so the hit counts at any frame of the
    // action.
    if (FindActionEvent(12, nullptr, &nFlag, false, 0, false, pVictim->GetCharaName(), true)) {
        SetDemoFlag(nFlag);
    }
}

const AtkHitShape* CCharacter::FindRowHitShape(const AtkHitRow& row)
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr) {
        return nullptr;
    }
    const s32 nShapes = static_cast<s32>(pAction->hitShapes.size());
    // The row's shape range is clipped to the table instead of being refused: with 5 shapes, a
    // range of 3 to 9 tries 3 and 4. An empty table or a reversed range gives null, and the first
    // shape whose conditions hold wins.
    const s32 iLast = row.nShapeLast < nShapes ? row.nShapeLast : nShapes - 1;
    for (s32 i = row.nShapeFirst < 0 ? 0 : row.nShapeFirst; i <= iLast; ++i) {
        const AtkHitShape& shape = pAction->hitShapes[size_t(i)];
        if (TestRowConds(pAction, shape.head.nCondKey, nullptr) &&
            TestFlagConds(shape.head.nState0, shape.head.nState1)) {
            return &shape;
        }
    }
    return nullptr;
}

// Builds a spawn description from the hit row and its first valid shape, then passes it to the
// attack controller. The early returns do not touch ppOut, so the caller should clear its pointer
// beforehand.
void CCharacter::LaunchActionAttack(s32 nKind, s32 iRow, f32 fLife, s32 nLastId, CAtkObj** ppOut)
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr || iRow < 0 || size_t(iRow) >= pAction->hitRows.size()) {
        return;
    }
    const AtkHitRow& row = pAction->hitRows[size_t(iRow)];
    if (!TestRowConds(pAction, row.head.nCondKey, nullptr)) {
        return;
    }
    const AtkHitShape* pShape = FindRowHitShape(row);
    // Limits the kind to 0 to 2, which lets the default branch below mean kind 2 alone.
    if (pShape == nullptr || pShape->nKind < 0 || pShape->nKind > 2) {
        return;
    }
    const f32 fRowPower = static_cast<f32>(row.nPower);
    // The row's power works in tenths of the attack power: attack 50 with row power 20 gives 100.
    const f32 fPower = GetAttackPower(0) * fRowPower * 0.1f;
    CAtkSpawn s;
    switch (pShape->nKind) {
    case 0:
        s.nShape = SHAPE_SPHERE;
        s.fRadius = pShape->fRadius;
        s.fHeight = pShape->fRadius;
        break;
    case 1:
        s.nShape = SHAPE_SECTOR;
        s.fRadius = pShape->fRadius;
        s.fHeight = pShape->fSectorHeight;
        // The table holds degrees and the spawn takes radians, so 90 becomes about 1.571.
        s.fSectorWidth = static_cast<f32>(pShape->nAngle) * kCcharacterEventsDegToRad;
        break;
    default:
        s.nShape = SHAPE_CAPSULE;
        s.fRadius = pShape->fRadius;
        s.fHeight = pShape->fRadius;
        s.vLocalA = Vec3(pShape->afOffset);
        s.vLocalB = Vec3(pShape->afSegEnd);
        break;
    }
    s.nAtkKind = nKind;
    s.nAttr1 = -1;
    s.nReaction = row.nReaction;
    s.nAttr3 = -1;
    s.nHitMode = ATK_HIT_PERSISTENT;
    s.nAtkFlags = m_core.fTimeSinceReset > 210.0f ? 1u : 0u;
    s.fPower = fPower;
    // Each 9999 flag replaces its value outright. Without the flags, break damage follows the
    // scaled power while fPowerAlt takes the row's plain power.
    s.fBreakDamage = row.bBreak9999 != 0 ? 9999.0f : fPower;
    s.fPowerAlt = row.bPowerAlt9999 != 0 ? 9999.0f : fRowPower;
    s.fCritRate = GetCritical();
    // Build-up, shakes and hit stop are worked out from the row's own power, so the character's
    // attack power does not change them.
    GetConditionBuildUp(fRowPower, s.afCondition);
    s.vKnock = Vec3(row.afKnock);
    s.fKnockKeep = row.fKeep;
    s.bKnockAlongHeading = row.bKnockHeading != 0 ? 1 : 0;
    s.nWord0 = row.nWord;
    s.fLife = fLife;
    s.fOwnerShake = ResolveShakeStrength(row.nOwnerShake, fRowPower);
    s.fShake = ResolveShakeStrength(row.nVictimShake, fRowPower);
    s.fHitStop = ResolveHitStopTime(row.fHitStopCode, fRowPower);
    s.nHits = row.nHitCount;
    s.anHitEffect[0] = row.anHitEffect[0];
    s.anHitEffect[1] = row.anHitEffect[1];
    // The cue table runs parallel to the hit rows but may be shorter; a row beyond its end keeps
    // the cue defaults of the spawn description.
    if (size_t(iRow) < pAction->hitRowCues.size()) {
        s.pHitSe = pAction->hitRowCues[size_t(iRow)].pCue;
        s.pHitSeSet = pAction->hitRowCues[size_t(iRow)].pCueSet;
    }
    s.nLastId = nLastId;
    s.nCondIndex = row.head.nCondKey;
    s.pAction = pAction;
    m_atkCtrl.Spawn(s, ppOut);
}

// Resolves the pattern, the optional burst, the origin and the direction of a shot row before
// anything is started, so a row that fails a check launches nothing.
void CCharacter::LaunchActionShot(s32 iRow, s32 nStartWord)
{
    const AtkActionEntry* pAction = GetCurAction();
    if (pAction == nullptr || iRow < 0 || size_t(iRow) >= pAction->shotRows.size()) {
        return;
    }
    const AtkShotRow& row = pAction->shotRows[size_t(iRow)];
    if (!TestRowConds(pAction, row.head.nCondKey, nullptr)) {
        return;
    }
    // Pattern and burst ranges must lie inside their tables.
    const s32 nPatterns = static_cast<s32>(pAction->shotPatterns.size());
    if (row.nPatternFirst < 0 || row.nPatternLast >= nPatterns || row.nPatternFirst > row.nPatternLast) {
        return;
    }
    const AtkShotPattern* pPattern = nullptr;
    for (s32 i = row.nPatternFirst; i <= row.nPatternLast; ++i) {
        const AtkShotPattern& p = pAction->shotPatterns[size_t(i)];
        // There is no break, so the last matching pattern wins, whereas FindRowHitShape takes the
        // first. Table order therefore matters in the opposite way here.
        if (TestRowConds(pAction, p.head.nCondKey, nullptr) && TestFlagConds(p.head.nState0, p.head.nState1)) {
            pPattern = &p;
        }
    }
    if (pPattern == nullptr) {
        return;
    }
    const AtkShotBurst* pBurst = nullptr;
    const AtkCueRefs* pBurstCues = nullptr;
    // A negative index at either end means the row has no burst, and the shot goes on without one.
    // An index past the table cancels the whole shot.
    if (row.nBurstFirst >= 0 && row.nBurstLast >= 0) {
        const s32 nBursts = static_cast<s32>(pAction->shotBursts.size());
        if (row.nBurstFirst >= nBursts || row.nBurstLast >= nBursts) {
            return;
        }
        for (s32 i = row.nBurstFirst; i <= row.nBurstLast; ++i) {
            const AtkShotBurst& b = pAction->shotBursts[size_t(i)];
            if (TestRowConds(pAction, b.head.nCondKey, nullptr) && TestFlagConds(b.head.nState0, b.head.nState1)) {
                pBurst = &b;
                // The cues are set together with the burst, including to null, so that they never
                // belong to an earlier match.
                pBurstCues = size_t(i) < pAction->burstCues.size() ? &pAction->burstCues[size_t(i)] : nullptr;
            }
        }
    }
    // The origin row and its node; the weapons' rows stand in for a missing node.
    s32 rOrigin = -1;
    // Origin 0 is the body and 1 to 5 are weapon entries 0 to 4. Other values leave the row at -1,
    // so a named node is then looked for only among the weapons.
    if (row.nOrigin == 0) {
        rOrigin = GetBodyRow();
    } else if (row.nOrigin >= 1 && row.nOrigin <= 5) {
        rOrigin = GetWeaponEntryRow(row.nOrigin - 1);
    }
    s32 iNode = -1;
    if (row.uOriginNode != 0) {
        iNode = rOrigin >= 0 ? FindNodeById(rOrigin, row.uOriginNode) : -1;
        for (s32 n = 0; iNode < 0 && n < CHARA_WEAPON_ENTRIES; ++n) {
            const s32 r = GetWeaponEntryRow(n);
            const s32 i = r >= 0 ? FindNodeById(r, row.uOriginNode) : -1;
            if (i >= 0) {
                rOrigin = r;
                iNode = i;
            }
        }
        // A node that is named but found nowhere stops the shot; it does not fall back to the
        // body's position.
        if (iNode < 0) {
            return;
        }
    }
    const Vector4 offset = Vec3(row.afOffset);
    const Vector4 dir = Vec3(row.afDir);
    const f32 fYaw = GetRotation()->y;
    Vector4 start;
    Vector4 direction;
    if (row.uOriginNode == 0) {
        start = GetPosition()->Add(TurnByHeading(offset, fYaw));
        start.w = 0.0f;
        direction = TurnByHeading(dir, fYaw);
    } else {
        Matrix44 m;
        GetNodeMatrix(&m, rOrigin, iNode);
        Vector4 turned;
        // The offset is transformed as a normal, without the translation, so the node's position
        // has to be added separately below.
        Mat44TransformNormal(&turned, offset, m);
        Vector4 t;
        Mat44GetTranslation(&t, m);
        start = Vector4(t.x + turned.x, t.y + turned.y, t.z + turned.z, 0.0f);
        // The start always follows the node in this branch, but the direction does so only with
        // this flag; otherwise it is turned by the character's heading.
        if (row.bDirInNode != 0) {
            Mat44TransformNormal(&direction, dir, m);
            direction.w = 0.0f;
        } else {
            direction = TurnByHeading(dir, fYaw);
        }
    }
    f32 afBuild[ATK_CONDITION_COUNT];
    GetConditionBuildUp(static_cast<f32>(row.nPower), afBuild);
    // In category 3, action numbers 0 to 5 double as the element index, which also selects the
    // attack power passed on. Number 7, or another category, gives element 0.
    const s32 nElement =
        (m_core.nActionCat == 3 && m_core.nActionNo >= 0 && m_core.nActionNo <= 5) ? m_core.nActionNo : 0;
    const AtkCueRefs* pRowCues = size_t(iRow) < pAction->shotRowCues.size() ? &pAction->shotRowCues[size_t(iRow)]
                                                                           : nullptr;
    StartShot(this, &m_atkCtrl, row, pRowCues, *pPattern, start, direction, afBuild, pBurst, pBurstCues, nElement,
              GetAttackPower(nElement), nStartWord, GetCritical());
}
