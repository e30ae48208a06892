// Action motions: turning an action into the motion of every model-row
// group, the camera motion and the playback values; the current motion;
// the timed motion events (effects, attached and model effects, sounds,
// voices, fades and cancel flags) and the clean-up of what a motion started
// when the next one begins.
#include <cmath>
#include <cstring>

#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_links.h"
#include "chara/motion_event_keys.h"
#include "effect/cbm3ctrl.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/se_slots.h"
#include "system/random_gen.h"
#include "system/shared_state.h"

namespace {

constexpr f32 kCcharacterMotionDegToRad = 0.0174532925f;
// Lies just above -2, so that -2 counts as "not given" despite rounding while -1 is still used as
// a value.
constexpr f32 kRowFallback = -1.99f;  // a row value below this takes the set's
// Model-effect handles are kept beside effect-bank handles in the same
// slots; this bit tells them apart.
constexpr s32 kModelEffectHandle = 0x40000000;

// Copies one raw record into a key struct, so T must be plain data no larger than the record. When
// there is no record, *pOut is left untouched; callers that ignore the result depend on having
// zeroed the key first.
template <class T>
bool ReadKey(const ActionEventRecord* pEvents, s32 iList, s32 i, T* pOut)
{
    const u8* p = pEvents->GetRecord(iList, i);
    if (p == nullptr) {
        return false;
    }
    std::memcpy(pOut, p, sizeof(T));
    return true;
}

// Takes the bits of the word as a float instead of converting the number: 0x3F800000 gives 1.0.
f32 RowWordFloat(const ActionRow& row, s32 i)
{
    f32 f = 0.0f;
    std::memcpy(&f, &row.anWord[i], sizeof(f));
    return f;
}

// A negative start or end frame of a fade or cancel key is open.
f32 OpenEnded(f32 fStored) { return fStored < 0.0f ? CHARA_OPEN_FRAME : fStored * 2.0f; }

Vector3 ToVector3(const Vector4& v) { return Vector3{v.x, v.y, v.z}; }

// (x, y, z) turned by a heading (yaw): forward (0, 0, 1) becomes (sin, 0, cos).
Vector4 TurnByYaw(f32 x, f32 y, f32 z, f32 fYaw)
{
    const f32 s = std::sin(fYaw);
    const f32 c = std::cos(fYaw);
    return Vector4(x * c + z * s, y, -x * s + z * c, 0.0f);
}

}  // namespace

// ---- model effects

s32 CCharacter::PlayModelEffect(const Effect3DParams& request, bool bHold)
{
    CEff3DCtrl_New* pCtrl = GetEff3DCtrl();
    if (pCtrl == nullptr || request.nEffect < 0 || !pCtrl->Play(request, bHold)) {
        return -1;
    }
    // Effect 5 becomes 0x40000005. The failure value -1 has this bit set too, so a handle must be
    // tested for being negative before the bit is tested.
    return kModelEffectHandle | request.nEffect;
}

// The handle holds the effect's number, not a separate instance, so removing the bit gives back
// the number that the controller stops.
void CCharacter::StopModelEffect(s32 hEffect)
{
    if (CEff3DCtrl_New* pCtrl = GetEff3DCtrl()) {
        pCtrl->StopEffect(hEffect & ~kModelEffectHandle);
    }
}

// ---- the motion of an action

void CCharacter::PlayActionMotion(s32 iCat, s32 iNo, bool bNoBlend, CCharaWorldCamera* pCamera)
{
    // On this early return the last motion stays current and what it started goes on.
    if (!IsActive() || iCat < 0) {
        return;
    }
    CharaCore& core = m_core;
    CharaCurMotion& cm = m_curMotion;
    // The old state is noted now because the slots and parameters are overwritten before step 5
    // compares them.
    const bool bHadMotion = cm.pCurMotion != nullptr;
    const f32 fOldLoopBack = cm.fCurMotionParam[0];
    const f32 fOldEnd = cm.fCurMotionParam[1];

    // 1. Motion index, loop flag and parameters.
    s32 iMotion = -1;
    bool bLoop = false;
    // Starts from the last motion's parameters, so they are written back unchanged when no row,
    // pair or set is found.
    f32 afParam[5] = {cm.fCurMotionParam[0], cm.fCurMotionParam[1], cm.fCurMotionParam[2], cm.fCurMotionParam[3],
                      cm.fCurMotionParam[4]};
    if (iCat == 3) {
        const AtkActionEntry* pAction = GetCurAction();
        const AtkMotionRow* pRow = nullptr;
        if (pAction != nullptr) {
            for (const AtkMotionRow& row : pAction->motionRows) {
                if (TestRowConds(pAction, row.head.nCondKey, nullptr) &&
                    TestFlagConds(row.head.nState0, row.head.nState1)) {
                    pRow = &row;  // the last that holds wins
                }
            }
        }
        if (pRow != nullptr) {
            iMotion = pRow->nMotion;
            bLoop = pRow->bLoop != 0;
            if (const CActionTable* pSet = FindActionSet(iMotion, 0)) {
                const ActionRow& set = pSet->aRows[iMotion];
                const f32 fLoopBack = Frames(pRow->fLoopBack);
                const f32 fEnd = Frames(pRow->fEnd);
                // A row value overrides the one of the set unless it lies below the fallback
                // limit: a row speed of 1.5 is used as it is, while -2 takes word 11 of the set.
                // Loop-back and end are converted to frames before the test.
                afParam[0] = fLoopBack < kRowFallback ? pSet->GetLoopBackFrame(iMotion) : fLoopBack;
                afParam[1] = fEnd < kRowFallback ? pSet->GetEndFrame(iMotion) : fEnd;
                afParam[2] = pRow->fSpeed < kRowFallback ? RowWordFloat(set, 11) : pRow->fSpeed;
                afParam[3] = pRow->fBlend < kRowFallback ? RowWordFloat(set, 12) : pRow->fBlend;
                afParam[4] = pRow->fValue5 < kRowFallback ? RowWordFloat(set, 13) : pRow->fValue5;
            }
        }
    } else if (const ActionMotionPair* pPair = FindActionMotionPair(m_ppActionMotionMap, iCat, iNo)) {
        // An action past the built-in map (only event sequences name one)
        // has no motion: it plays nothing and what the last one started ends.
        iMotion = pPair->nMotion;
        bLoop = pPair->bLoop != 0;
        if (const CActionTable* pSet = FindActionSet(iMotion, 0)) {
            const ActionRow& set = pSet->aRows[iMotion];
            afParam[0] = pSet->GetLoopBackFrame(iMotion);
            afParam[1] = pSet->GetEndFrame(iMotion);
            afParam[2] = RowWordFloat(set, 11);
            afParam[3] = RowWordFloat(set, 12);
            afParam[4] = RowWordFloat(set, 13);
        }
    }
    if (iCat == 0 && core.nPrevActionCat == 9) {
        // Going from category 9 to category 0 switches without a blend.
        afParam[3] = 0.0f;
    }

    // 2. The slots of every group; the record of the set holding the body.
    void** ppCameras = nullptr;
    const CActionTable* pBodySet = nullptr;
    const s32* pRecord = nullptr;
    const ActionEventRecord* pEvents = nullptr;
    CKmo** appGroupMotions[7] = {};
    // The index is checked before it is used on the rows. Outside the range pRecord stays null,
    // which the later steps read as "nothing to play".
    if (iMotion >= 0 && iMotion < ACTION_ROW_COUNT) {
        for (s32 g = 0; g < 8; ++g) {
            CKmo** ppMotions = nullptr;
            void** ppCams = nullptr;
            // Each group is looked up on its own and may come from a different set. Groups 0 to 6
            // supply model motions and group 7 the camera motion. Flags, word 14 and events come
            // from the set found for group 0, the body.
            const CActionTable* pSet = FindActionSet(iMotion, g, &ppMotions, &ppCams);
            cm.nCurMotionSlot[g] = pSet != nullptr ? pSet->aRows[iMotion].anWord[g] : -1;
            if (g < 7) {
                appGroupMotions[g] = pSet != nullptr ? ppMotions : nullptr;
            } else if (pSet != nullptr) {
                ppCameras = ppCams;
            }
            if (g == 0 && pSet != nullptr) {
                pBodySet = pSet;
            }
        }
        if (pBodySet != nullptr) {
            const ActionRow& row = pBodySet->aRows[iMotion];
            cm.uFlags = u32(row.anWord[8]);
            cm.nWord14 = row.anWord[14];
            // Set together with pBodySet, so a record that is not null means the body set can be
            // used without another test.
            pRecord = cm.nCurMotionSlot;
            pEvents = pBodySet->GetEvents(iMotion);
        }
    }
    for (s32 i = 0; i < 5; ++i) {
        cm.fCurMotionParam[i] = afParam[i];
    }

    // 3. What the last motion started goes.
    ClearActionEffects(iMotion != cm.nCurMotionIndex);

    // 4. Playback values.
    f32 fSpeed = 1.0f;
    f32 fBlend = 0.0f;
    f32 fLoopBack = 0.0f;
    f32 fEnd = -1.0f;
    if (pRecord != nullptr) {
        fLoopBack = afParam[0];
        fEnd = afParam[1];
        fSpeed = afParam[2];
        fBlend = afParam[3];
    }
    if (bNoBlend) {
        fBlend = 0.0f;
    }
    // These cases come after bNoBlend, so 42 to 46 blend even when the caller asked for none. For
    // 42 and 43 the loop-back moves as well, and the start frame with it: 10 becomes 13.
    if (iCat == 6) {
        if (iNo == 42 || iNo == 43) {
            fBlend = 5.0f;
            fLoopBack += 3.0f;
        } else if (iNo >= 44 && iNo <= 46) {
            fBlend = 7.0f;
        } else if (iNo == 47) {
            fBlend = 0.0f;
        }
    }
    // The motion table is flat, with CHARA_MOTION_GROUP_SLOTS entries for each group. If that were
    // 100, group 2 with slot 5 would be entry 205. An absent table or a slot out of range gives
    // null.
    auto groupMotion = [&](s32 g) -> CKmo* {
        const s32 nSlot = cm.nCurMotionSlot[g];
        if (pRecord == nullptr || appGroupMotions[g] == nullptr || nSlot < 0 || nSlot >= CHARA_MOTION_GROUP_SLOTS) {
            return nullptr;
        }
        return appGroupMotions[g][g * CHARA_MOTION_GROUP_SLOTS + nSlot];
    };

    // 5. Start frame.
    const s32 rBody = GetBodyRow();
    CKmo* pBodyMotion = groupMotion(0);
    f32 fStart = fLoopBack;
    if (iCat == 2) {
        if (iNo == 0 && !(fLoopBack > 0.0f)) {
            // Without a loop-back frame above 0, action 0 of category 2 plays once, whatever the
            // map says.
            bLoop = false;
        }
        CModelInst* pInst = GetModelInst(rBody, -1);
        bool bKeep = bNoBlend;
        // Action 1 can have another index and still use the motion the body is already playing. If
        // loop-back and end match too, playback goes on from the current frame, so there is no
        // visible restart. In category 2, bNoBlend keeps the frame in the same way.
        if (iNo == 1 && bHadMotion && iMotion != cm.nCurMotionIndex && pInst != nullptr && pBodyMotion != nullptr &&
            pInst->GetMotion(0) == pBodyMotion && fLoopBack == fOldLoopBack && fEnd == fOldEnd) {
            bKeep = true;
        }
        if (bKeep) {
            // Must be read before PlayRowMotion below starts the motion anew.
            fStart = GetMotionFrame(rBody);
            fBlend = 0.0f;
        }
    }

    // 6. The rows.
    if (pBodyMotion != nullptr) {
        PlayRowMotion(rBody, pBodyMotion, bLoop, fLoopBack, fEnd, fSpeed, fBlend, fStart, 0);
    }
    const s32 rHair = GetHairRow();
    // The hair row can be the same as the body or head row; it is then left out, so that the
    // body's motion is not replaced by the hair's.
    if (rHair >= 0 && rHair != rBody && rHair != GetHeadRow()) {
        if (pRecord == nullptr) {
            SetModelVisible(rHair, true);
        } else {
            PlayRowMotion(rHair, groupMotion(1), bLoop, fLoopBack, fEnd, fSpeed, fBlend, fStart, 0);
            SetModelVisible(rHair, (cm.uFlags & (1u << 1)) != 0);
        }
    }
    if (pRecord != nullptr) {
        for (s32 g = 2; g <= 6; ++g) {
            // Group 2 uses attachment 0 and group 6 attachment 4. A row out of range or equal to
            // the body row is skipped, and bit g of the flags decides whether the row is shown.
            const s32 r = pBodySet->aAttach[g - 2].nModelRow;
            if (r < 0 || r >= GetModelRowCount() || r == rBody) {
                continue;
            }
            PlayRowMotion(r, groupMotion(g), bLoop, fLoopBack, fEnd, fSpeed, fBlend, fStart, 0);
            SetModelVisible(r, (cm.uFlags & (1u << g)) != 0);
        }
    }

    // 7. Physics and the camera motion.
    if (pBodySet != nullptr) {
        m_physics.SetKindEnabled(0, 0);
        m_physics.SetKindEnabled(3, 0);
        m_physics.SetKindEnabled(1, 0);
    }
    const s32 nCamSlot = cm.nCurMotionSlot[7];
    // nCurMotionSlot[7] may still hold the slot of an earlier motion when the index was out of
    // range. ppCameras is null in that case, which stops the call.
    if (pCamera != nullptr && iMotion >= 0 && ppCameras != nullptr && nCamSlot >= 0 &&
        nCamSlot < CHARA_OWN_CAMERA_MOTIONS && ppCameras[nCamSlot] != nullptr) {
        CharaCameraLink().Get().PlayCameraMotion(pCamera, static_cast<CKcm*>(ppCameras[nCamSlot]), this, 2, fLoopBack, fEnd,
                                            bLoop);
    }

    // 8. Pose now; the root starts where the body is.
    Animate(0.0f);
    // The new pose must be worked out before BodyNodeOffset is read, or the offset would still
    // belong to the old motion.
    CalcNodes();
    const Vector4 vBody = BodyNodeOffset(rBody);
    core.vBodyPos = vBody;
    // Both root positions get the same value, so the first root step of the new motion is zero and
    // not the jump from the old pose to the new one.
    core.vPrevRootPos = vBody;
    // The character is moved to where the motion's root begins, with the offset turned into its
    // own rotation. Offsets of up to one unit are ignored.
    if (pEvents != nullptr && pEvents->uApplyStartRoot != 0 &&
        std::sqrt(vBody.x * vBody.x + vBody.y * vBody.y + vBody.z * vBody.z) > 1.0f) {
        Matrix44 rot;
        MakeRotationMatrixFromVec(&rot, *GetRotation());
        Vector4 d;
        Mat44TransformNormal(&d, vBody, rot);
        MoveTo(GetPosition()->Add(d));
    }
    const s32 nOffsets = pEvents != nullptr ? pEvents->GetCount(MOTION_EVENT_START_OFFSETS) : 0;
    // The records add up, with angles in degrees. The offset is turned by the heading from before
    // the added angle: at a heading of 90 degrees, z = 100 moves the character 100 along +x. An
    // event-driven character is moved through its placement instead of its position.
    if (nOffsets > 0) {
        f32 x = 0.0f;
        f32 y = 0.0f;
        f32 z = 0.0f;
        f32 fAngle = 0.0f;
        for (s32 i = 0; i < nOffsets; ++i) {
            MotionStartOffset o{};
            if (ReadKey(pEvents, MOTION_EVENT_START_OFFSETS, i, &o)) {
                x += o.fX;
                y += o.fY;
                z += o.fZ;
                fAngle += o.fAngle * kCcharacterMotionDegToRad;
            }
        }
        if (!IsEventDriven()) {
            Vector4 rot = *GetRotation();
            MoveTo(GetPosition()->Add(TurnByYaw(x, y, z, rot.y)));
            rot.y += fAngle;
            SetRotation(rot);
        } else {
            Vector4 pos;
            Vector4 rot;
            GetPlacement(&pos, &rot);
            pos = pos.Add(TurnByYaw(x, y, z, rot.y));
            rot.y += fAngle;
            SetEventTransform(pos, rot);
        }
    }

    // 9. Bookkeeping.
    core.vMotionStart = Vector4();
    core.fPrevFrame = pRecord != nullptr ? fLoopBack - 1.0f : -1.0f;
    core.fFrame = pRecord != nullptr ? fLoopBack : 0.0f;
    core.bMotionEndSeen = 0;
    // Written after the zero step above, for which Animate does not compare speeds. From the next
    // real step on, Animate sends this speed to each row if the body's differs.
    core.fMotionSpeed = fSpeed;
    // A null record marks "no motion"; SetActionMotionFrame tests it before using the slots.
    cm.pCurMotion = pRecord;
    cm.pCurMotionEvents = pRecord != nullptr ? pEvents : nullptr;
    // Replaced this late because steps 3 and 5 still compare with the index of the last motion.
    cm.nCurMotionIndex = iMotion;
    cm.bCurMotionLoop = bLoop ? 1 : 0;
    // The frame is read back from the body, as playback may have gone on from another frame than
    // the loop-back. The previous frame is set one lower, so the first event range ends at the
    // start frame instead of being empty.
    core.fFrame = GetBodyMotionFrame();
    core.fPrevFrame = core.fFrame - 1.0f;
}

// Moves the body and the first two weapon rows, which use groups 2 and 3, to the same frame.
// fFrame and fPrevFrame are not changed here; Animate reads fFrame again afterwards.
void CCharacter::SetActionMotionFrame(f32 fFrame)
{
    const s32 rBody = GetBodyRow();
    if (CModelInst* pInst = GetModelInst(rBody, -1)) {
        pInst->SetMotionFrame(fFrame, 0);
    }
    for (s32 g = 2; g <= 3; ++g) {
        if (m_curMotion.pCurMotion == nullptr || m_curMotion.nCurMotionSlot[g] < 0) {
            continue;
        }
        if (CModelInst* pInst = GetModelInst(GetWeaponEntryRow(g - 2), -1)) {
            pInst->SetMotionFrame(fFrame, 0);
        }
    }
}

// ---- clean-up

void CCharacter::ClearActionEffects(bool bMotionChanged)
{
    CharaCore& c = m_core;
    ClearDemoFlags();
    // The once-marks are cleared only for a different motion. Starting the same motion again keeps
    // them, so its once-only keys stay silent.
    if (bMotionChanged) {
        for (CharaMotionEventSlot& s : c.aMotionEvents) {
            s.bFlagA = 0;
            s.bFlagB = 0;
        }
        for (CharaMotionSoundSlot& s : c.aMotionSounds) {
            s.bFlagB = 0;
        }
    }
    for (CharaMotionEventSlot& s : c.aMotionEvents) {
        // Effects of the first kind stop in both cases; no keep flag is tested for them.
        if (s.hEffectA >= 0) {
            EffectBankStop(s.hEffectA, true);
            s.hEffectA = -1;
        }
    }
    c.nMotionEventCountA = 0;
    for (CharaMotionEventSlot& s : c.aMotionEvents) {
        // bFlagC marks an attached effect that is to be kept. It outlives a restart of the same
        // motion but not a change to another one.
        if (s.hEffectB < 0 || (s.bFlagC != 0 && !bMotionChanged)) {
            continue;
        }
        // The bit tells which system owns the handle. A bank effect that has not aged since it was
        // started is killed; an older one is stopped.
        if ((s.hEffectB & kModelEffectHandle) != 0) {
            StopModelEffect(s.hEffectB);
        } else if (s.fAttachedAge > 0.0001f) {
            EffectBankStop(s.hEffectB, true);
        } else {
            EffectBankKill(s.hEffectB, true);
        }
        s.hEffectB = -1;
        s.fAttachedAge = 0.0f;
        s.bFlagC = 0;
        if (c.nMotionEventCountB > 0) {
            --c.nMotionEventCountB;
        }
    }
    // Sounds: stop what is not kept; the kept ones move down in order.
    s32 nKept = 0;
    const s32 nUsed = c.nMotionSoundCount < CHARA_MOTION_SOUND_SLOTS ? c.nMotionSoundCount : CHARA_MOTION_SOUND_SLOTS;
    for (s32 i = 0; i < nUsed; ++i) {
        CharaMotionSoundSlot& s = c.aMotionSounds[i];
        // With slots 0 and 2 kept and 1 not, slot 2 moves down to 1 and slot 2 is cleared below.
        // bFlagB is not moved, because it belongs to the key with that index and not to the sound
        // held in the slot.
        if (s.bFlagA != 0 && !bMotionChanged) {
            if (i != nKept) {
                CharaMotionSoundSlot& d = c.aMotionSounds[nKept];
                d.hSound = s.hSound;
                d.bFlagA = s.bFlagA;
                d.nEventIndex = s.nEventIndex;
            }
            ++nKept;
            continue;
        }
        if (s.hSound >= 0) {
            StopSeVoice(s.hSound);
        }
    }
    // The handles from the first free slot on are reset, including those just moved down, so that
    // a sound is not held twice.
    for (s32 i = nKept; i < CHARA_MOTION_SOUND_SLOTS; ++i) {
        CharaMotionSoundSlot& s = c.aMotionSounds[i];
        s.hSound = -1;
        s.bFlagA = 0;
        s.nEventIndex = -1;
    }
    c.nMotionSoundCount = nKept;
}

// ---- motion events

bool CCharacter::TestRangeConds(const ActionEventRecord* pEvents, s32 iIndex, CCharacter* pOther)
{
    // With no record there is no condition that could fail.
    if (pEvents == nullptr) {
        return true;
    }
    for (const ActionNameCondRow& row : pEvents->nameConds) {
        // A row applies to the indexes from nFrom to nTo, both included, and a negative nTo has no
        // upper end: 3 to 5 covers 3, 4 and 5. Each row that covers the index must hold, except
        // that kind 4 is passed over. An index no row covers passes.
        if (row.nFrom > iIndex || (row.nTo >= 0 && row.nTo < iIndex)) {
            continue;
        }
        if (row.nKind != 4 && !TestNameCond(row.nKind, row.nSubject, row.uNameKey, row.nCompare, pOther)) {
            return false;
        }
    }
    return true;
}

// Key i works with slot i. Starts and ends are found by testing whether their frame lies in the
// span from fPrevFrame to fFrame, so a key is not missed when the motion advances by more than one
// frame.
void CCharacter::UpdateMotionEffects()
{
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;
    if (pEvents == nullptr || pEvents->uPresent == 0) {
        return;
    }
    CharaCore& c = m_core;
    const f32 fPrev = c.fPrevFrame;
    const f32 fCur = c.fFrame;
    auto passed = [&](f32 f) { return IsInRange(fPrev, fCur, f); };

    // Effect keys (one slot per key; keys past the slots are not played).
    const s32 nEffects = pEvents->GetCount(MOTION_EVENT_EFFECTS);
    for (s32 i = 0; i < nEffects && i < CHARA_MOTION_EVENT_SLOTS; ++i) {
        // Zeroed because the result of ReadKey is not tested.
        MotionEffectKey k{};
        ReadKey(pEvents, MOTION_EVENT_EFFECTS, i, &k);
        // A failed condition skips the end test as well, so an effect already started runs on for
        // as long as the condition fails or until ClearActionEffects.
        if (!TestRangeConds(pEvents, k.nCond, nullptr) || !TestFlagCond(k.nFlagCond)) {
            continue;
        }
        CharaMotionEventSlot& s = c.aMotionEvents[i];
        if (s.hEffectA < 0) {
            if (!passed(Frames(k.fStart)) || (k.fEnd == MOTION_END_ONCE && s.bFlagA != 0)) {
                continue;
            }
            EffectParam param;
            param.Init(this);
            param.uEffectId = u32(k.nEffect);
            GetEffectColor(u32(k.nEffect), 0, &param.color);
            const s32 h = EffectBankPlay(param);
            // A once-only effect leaves a mark, so a looping motion does not play it again. A
            // "forget" effect leaves nothing and plays on each pass. For other ends the handle is
            // kept, so the effect can be stopped.
            if (k.fEnd == MOTION_END_ONCE) {
                s.bFlagA = 1;
            } else if (k.fEnd != MOTION_END_FORGET && h >= 0) {
                s.hEffectA = h;
                ++c.nMotionEventCountA;
            }
        } else if (passed(Frames(k.fEnd) + 1.0f) || (k.fEnd < 0.0f && passed(0.0f))) {
            // The end frame still belongs to the effect: an end at frame 20 stops it when 21 is
            // passed. A negative end stops it when the motion passes frame 0.
            EffectBankStop(s.hEffectA, true);
            s.hEffectA = -1;
            if (c.nMotionEventCountA > 0) {
                --c.nMotionEventCountA;
            }
        }
    }

    // Attached-effect keys.
    const bool bFreeOfHitStop = IsHitStopExempt(this) || IsAction(3, 5);
    const s32 nAttached = pEvents->GetCount(MOTION_EVENT_ATTACHED);
    for (s32 i = 0; i < nAttached && i < CHARA_MOTION_EVENT_SLOTS; ++i) {
        MotionAttachedKey k{};
        ReadKey(pEvents, MOTION_EVENT_ATTACHED, i, &k);
        if (!TestRangeConds(pEvents, k.nCond, nullptr) || !TestFlagCond(k.nFlagCond)) {
            continue;
        }
        CharaMotionEventSlot& s = c.aMotionEvents[i];
        if (s.hEffectB >= 0) {
            // The age follows the own step, so it stands still while the character does.
            // ClearActionEffects uses it to tell a fresh effect from an older one.
            s.fAttachedAge += m_fOwnStep;
            // A frame lower than the previous one means the motion went back and may have jumped
            // over the end frame, so the effect ends then too. An effect marked "keep" is not
            // ended here.
            if (k.fEnd != MOTION_END_KEEP && (passed(Frames(k.fEnd) + 1.0f) || fCur < fPrev)) {
                if ((s.hEffectB & kModelEffectHandle) != 0) {
                    StopModelEffect(s.hEffectB);
                } else {
                    EffectBankStop(s.hEffectB, true);
                }
                s.hEffectB = -1;
                s.fAttachedAge = 0.0f;
                s.bFlagC = 0;
                if (c.nMotionEventCountB > 0) {
                    --c.nMotionEventCountB;
                }
            }
            continue;
        }
        if (!passed(Frames(k.fStart)) || (k.fEnd == MOTION_END_ONCE && s.bFlagB != 0)) {
            continue;
        }
        // True for "keep" and for a real end frame: in these cases someone must stop the effect
        // later, so the handle is needed.
        const bool bHold = k.fEnd != MOTION_END_ONCE && k.fEnd != MOTION_END_FORGET;
        Vector4 color(1.0f, 1.0f, 1.0f, 1.0f);
        GetEffectColor(u32(k.nEffect), k.nChannel, &color);
        const Vector4 keyRot(k.afRotation[0] * kCcharacterMotionDegToRad, k.afRotation[1] * kCcharacterMotionDegToRad, k.afRotation[2] * kCcharacterMotionDegToRad,
                             0.0f);
        s32 h = -1;
        // Numbers from the base upwards name model effects, counted from the base. They are placed
        // at the character itself; the key's offset and node are not used for them.
        if (k.nEffect >= MOTION_MODEL_EFFECT_BASE) {
            Effect3DParams req;
            req.nEffect = k.nEffect - MOTION_MODEL_EFFECT_BASE;
            req.vPosition = *GetPosition();
            req.vRotation = GetRotation()->Add(keyRot);
            req.vScale = Vector4(k.afScale[0], k.afScale[1], k.afScale[2], 1.0f);
            req.vColor = color;
            h = PlayModelEffect(req, bHold);
        } else {
            EffectParam param;
            param.Init(this);
            param.uEffectId = u32(k.nEffect);
            param.positionOffset = Vector4(k.afOffset[0], k.afOffset[1], k.afOffset[2], 1.0f);
            param.rotationOffset = keyRot;
            param.scale = Vector4(k.afScale[0], k.afScale[1], k.afScale[2], 1.0f);
            param.color = color;
            // An effect of a character exempt from hit-stop, or in action 5 of category 3, does
            // not follow the time scale.
            param.bFollowTimeScale = bFreeOfHitStop ? 0 : 1;
            if (k.nSource == -1) {
                param.position = *GetPosition();
                param.rotation = *GetRotation();
            } else {
                // Sources 1 to 5 mean weapon rows 0 to 4, and other values the body. If the node
                // is not in that row, the weapon rows are searched in order and the first match is
                // taken together with its row.
                s32 r = (k.nSource >= 1 && k.nSource <= 5) ? GetWeaponEntryRow(k.nSource - 1) : GetBodyRow();
                s32 iNode = FindNodeById(r, k.uNodeKey);
                for (s32 w = 0; iNode < 0 && w < 5; ++w) {
                    const s32 rw = GetWeaponEntryRow(w);
                    const s32 n = rw >= 0 ? FindNodeById(rw, k.uNodeKey) : -1;
                    if (n >= 0) {
                        r = rw;
                        iNode = n;
                    }
                }
                if (iNode < 0) {
                    if (k.uNodeKey != 0) {
                        continue;  // the node is nowhere: the key is skipped
                    }
                    // Key 0 names no particular node, so node 0 of the chosen row serves.
                    iNode = 0;
                }
                // An attached effect is given the row and node. Otherwise the node's present place
                // is copied once, with the character's rotation instead of the node's.
                if (k.bAttach != 0) {
                    param.iModelRow = r;
                    param.iNode = iNode;
                } else {
                    Matrix44 m;
                    m.InitIdentity();
                    GetNodeMatrix(&m, r, iNode);
                    param.position = m.row[3];
                    param.position.w = 1.0f;
                    param.rotation = *GetRotation();
                }
            }
            h = EffectBankPlay(param);
        }
        // The mark is set even if the effect could not be played, so the key is not tried again.
        if (k.fEnd == MOTION_END_ONCE) {
            s.bFlagB = 1;
        }
        // A failed start leaves the slot free and the count unchanged.
        if (bHold && h >= 0) {
            s.hEffectB = h;
            s.bFlagC = k.fEnd == MOTION_END_KEEP ? 1 : 0;
            s.fAttachedAge = 0.0f;
            ++c.nMotionEventCountB;
        }
    }
}

void CCharacter::UpdateMotionSounds()
{
    PlayMotionSoundEvents();
    CheckActionVoice();
}

// Runs sound keys first, then voice-key keys, then plain voice keys. The aMotionSounds array has
// two uses: handles fill it in the order the sounds start, while bFlagB is indexed by the key's
// number.
void CCharacter::PlayMotionSoundEvents()
{
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;
    if (pEvents == nullptr || pEvents->uPresent == 0 || m_curMotion.nCurMotionIndex < 0) {
        return;
    }
    CharaCore& c = m_core;
    const f32 fPrev = c.fPrevFrame;
    const f32 fCur = c.fFrame;
    auto passed = [&](f32 f) { return IsInRange(fPrev, fCur, f); };
    const Vector3 pos = ToVector3(*GetPosition());
    const bool bStill = fPrev == fCur;

    // 1. Sound keys.
    const s32 nSounds = s32(pEvents->soundKeys.size() < pEvents->soundRefs.size() ? pEvents->soundKeys.size()
                                                                                  : pEvents->soundRefs.size());
    for (s32 i = 0; i < nSounds; ++i) {
        const ActionSoundKey& key = pEvents->soundKeys[size_t(i)];
        const ActionSoundRefs& refs = pEvents->soundRefs[size_t(i)];
        s32 nCond = 0;
        f32 fFrame = 0.0f;
        MotionSoundKeyTail tail{};
        std::memcpy(&nCond, key.abHead, 4);
        std::memcpy(&fFrame, key.abHead + 4, 4);
        std::memcpy(&tail, key.abMid, sizeof(tail));
        if (!TestRangeConds(pEvents, nCond, nullptr) || !TestFlagCond(tail.nFlagCond)) {
            continue;
        }
        s32 iSlot = -1;
        // Looks for a sound of this key that is still held. Its slot prevents a second start and
        // serves to stop the sound at its end frame.
        for (s32 n = 0; n < c.nMotionSoundCount && n < CHARA_MOTION_SOUND_SLOTS; ++n) {
            if (c.aMotionSounds[n].nEventIndex == i && c.aMotionSounds[n].hSound >= 0) {
                iSlot = n;
            }
        }
        // An unmoved frame fires only while it rests on the body motion's end.
        const bool bMayFire = !bStill || fPrev == GetMotionEndFrame(GetBodyRow());
        if (bMayFire && passed(Frames(fFrame)) && iSlot < 0) {
            s32 anCue[4];
            s32 nCues = 0;
            for (const CAtkCueSet* pSet : refs.apCueSet) {
                if (pSet != nullptr) {
                    anCue[nCues++] = GetGroundMaterialCue(pSet);
                }
            }
            // Plain cues are used only when the key has no ground-material set. Among several cues
            // one is drawn at random; a single cue needs no draw.
            if (nCues == 0) {
                for (const CAtkCue* pCue : refs.apCue) {
                    if (pCue != nullptr) {
                        anCue[nCues++] = pCue->nCueId;
                    }
                }
            }
            const s32 nCue = nCues == 0 ? -1 : anCue[nCues > 1 ? RandInt(nCues) : 0];
            if (tail.fEnd == MOTION_END_ONCE) {
                // Once-marks exist for the first 16 keys only.
                if (i < CHARA_MOTION_SOUND_SLOTS && c.aMotionSounds[i].bFlagB == 0) {
                    c.aMotionSounds[i].bFlagB = 1;
                    RequestSe(nCue, 0, &pos, nullptr);
                }
            } else if (tail.fEnd == MOTION_END_FORGET) {
                RequestSe(nCue, 0, &pos, nullptr);
            } else if (c.nMotionSoundCount < CHARA_MOTION_SOUND_SLOTS) {
                // Sounds with a real end or marked "keep" need a slot, and once the slots are used
                // up such a key is not played. bFlagA lets ClearActionEffects leave the sound
                // running when the same motion starts again.
                const bool bKeep = tail.fEnd == MOTION_END_KEEP;
                const s32 h = PlaySeAt(nCue, bKeep ? 1 : 0, &pos, nullptr);
                if (h >= 0) {
                    CharaMotionSoundSlot& s = c.aMotionSounds[c.nMotionSoundCount++];
                    s.hSound = h;
                    s.bFlagA = bKeep ? 1 : 0;
                    s.nEventIndex = s16(i);
                }
            }
        } else if (iSlot >= 0 && tail.fEnd != MOTION_END_FORGET && passed(Frames(tail.fEnd))) {
            // The slot stays used until the next motion.
            StopSeVoice(c.aMotionSounds[iSlot].hSound);
            c.aMotionSounds[iSlot].hSound = -1;
        }
    }

    // 2. Voice-key keys.
    bool bVoiced = false;
    const s32 nVoiceKeys = pEvents->GetCount(MOTION_EVENT_VOICE_KEYS);
    for (s32 i = 0; i < nVoiceKeys; ++i) {
        MotionVoiceKeyKey k{};
        ReadKey(pEvents, MOTION_EVENT_VOICE_KEYS, i, &k);
        // Each key that passes is played, and one is enough to skip the plain voice keys below.
        if (TestRangeConds(pEvents, k.nCond, nullptr) && TestFlagCond(k.nFlagCond) &&
            IsInRangeNormalized(fPrev, fCur, Frames(k.fFrame))) {
            PlayActionVoiceByKey(k.nKey, k.nPriority);
            bVoiced = true;
        }
    }
    if (bVoiced) {
        return;
    }

    // 3. Voice keys: the first that fires picks one of its voices.
    const size_t nVoices = pEvents->voiceKeys.size() < pEvents->voiceRefs.size() ? pEvents->voiceKeys.size()
                                                                                 : pEvents->voiceRefs.size();
    for (size_t i = 0; i < nVoices; ++i) {
        const ActionVoiceKey& key = pEvents->voiceKeys[i];
        MotionVoiceKeyHead head{};
        std::memcpy(&head, key.abHead, sizeof(head));
        if (!TestRangeConds(pEvents, head.nCond, nullptr) || !TestFlagCond(head.nFlagCond) ||
            !IsInRangeNormalized(fPrev, fCur, Frames(head.fFrame))) {
            continue;
        }
        s32 anCue[4];
        s32 nCues = 0;
        for (s32 v = 0; v < 4; ++v) {
            const CAtkCue* pCue = pEvents->voiceRefs[i].apVoice[v];
            // A voice counts only if the key names it and its cue is present, so the cues are
            // packed without gaps before one is drawn.
            if (key.anVoice[v] != -1 && pCue != nullptr) {
                anCue[nCues++] = pCue->nCueId;
            }
        }
        if (nCues > 0) {
            PlayVoiceCue(anCue[nCues > 1 ? RandInt(nCues) : 0], head.nPriority);
        }
        // The first key that fires ends the search, even if it had no usable cue.
        break;
    }
}

// Ends the talk once the action's voice has finished. A handle of -1 means no action voice is
// pending, so StopTalk is called once per voice and not on each silent frame.
void CCharacter::CheckActionVoice()
{
    if (m_pVoicePlayer == nullptr || m_core.hActionVoice == -1) {
        return;
    }
    if (!IsVoicePlaying()) {
        m_core.hActionVoice = -1;
        StopTalk();
    }
}

void CCharacter::UpdateMotionFlags()
{
    const ActionEventRecord* pEvents = m_curMotion.pCurMotionEvents;
    if (pEvents == nullptr || pEvents->uPresent == 0) {
        return;
    }
    CharaCore& c = m_core;
    auto passed = [&](f32 f) { return IsInRange(c.fPrevFrame, c.fFrame, f); };
    const s32 nFades = pEvents->GetCount(MOTION_EVENT_FADES);
    for (s32 i = 0; i < nFades; ++i) {
        MotionFadeKey k{};
        ReadKey(pEvents, MOTION_EVENT_FADES, i, &k);
        if (!passed(OpenEnded(k.fStart))) {
            continue;
        }
        // The fade lasts from the current frame to its end, with 2 as the shortest time. Stored 10
        // and 15 mean frames 20 and 30: reached at frame 20 the fade takes 10, at frame 29 it
        // would take 2 and not 1.
        f32 fTime = OpenEnded(k.fEnd) - c.fFrame;
        fTime = fTime < 2.0f ? 2.0f : fTime;
        if (k.bFadeIn != 0) {
            StartFadeIn(fTime, 0.0f);
        } else {
            StartFadeOut(fTime, 0.0f);
        }
    }
    const s32 nCancels = pEvents->GetCount(MOTION_EVENT_CANCELS);
    for (s32 i = 0; i < nCancels; ++i) {
        MotionCancelKey k{};
        ReadKey(pEvents, MOTION_EVENT_CANCELS, i, &k);
        if (!passed(OpenEnded(k.fStart))) {
            continue;
        }
        // This step can raise flag 12 but does not lower it.
        if (k.bRaise12 != 0) {
            SetCharaFlag(12);
        }
        // Zero raises flag 13 and any other value clears it. If several keys pass in one frame,
        // the last one decides.
        if (k.bKeep13 == 0) {
            SetCharaFlag(13);
        } else {
            ClearCharaFlag(13);
        }
    }
}
