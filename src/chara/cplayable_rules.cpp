// The playable character's own rules: spawning and clearing its state,
// walking by itself, handing the character to an event sequence and taking
// it back, its sound slots and its secondary-motion physics set-up.
#include <cstring>

#include "chara/chara_field.h"
#include "chara/chara_links.h"
#include "chara/chara_param.h"
#include "chara/cplayable.h"
#include "data/equip_param.h"
#include "system/name_hash.h"
#include "effect/cbm3ctrl.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/chara_act_voice.h"
#include "sound/game_sound.h"
#include "system/cvsync.h"
#include "system/shared_state.h"

namespace {

// Own flag bit of the auto-move; the body row (hair and head are rows 0
// and 1), without whose instance leaving an event does nothing more.
constexpr s32 kAutoMoveFlag = PLAYABLE_FLAG_AUTO_MOVE;
constexpr s32 kBodyRow = 2;

// Effects at the lower back: air recovery, then the two of a full recovery.
constexpr s32 kAirRecoverEffect = 60;
constexpr s32 kRecoverEffectA = 59;
constexpr s32 kRecoverEffectB = 35;

// Ground class k (1..7) is polygon attribute bit 15 + k; class 0 is none.
constexpr u32 GroundClassMask(s32 k) { return k <= 0 ? 0u : 1u << (15 + k); }
// Counts class 0 as well, so the highest class is 7.
constexpr s32 kGroundClasses = 8;

// The hash is computed on the first call and kept, so playing an effect does not hash the name
// again.
u32 LowerBackKey()
{
    static const u32 s_uKey = CalcNameHash("lback");
    return s_uKey;
}

}  // namespace

void CPlayableCharacter::Spawn()
{
    CCharacter::Spawn();
    OnStateReset();
    Matrix44 m;
    m.InitIdentity();
    SetWorldMatrix(m);
}

// Event mode is left first, with all sounds stopped, while the state it depends on is still there;
// the base clear and the resets follow.
void CPlayableCharacter::ClearState()
{
    if (IsEventDriven()) {
        LeaveEventMode(GetBreakBit(), 0, 0, 1, 1);
    }
    CCharacter::ClearState();
    SetActive(true);
    // Repeated here because LeaveEventMode returns before clearing this when the character has no
    // body instance.
    SetEventDriven(false);
    SetThinkOff(false);
    SetBrainWait(0.0f);
    SetHideTime(0.0f);
    SetNoHitTime(0.0f);
    SetAction(0, 0, nullptr, -1, false);
    OnStateReset();
    m_core.fDeadTime = 0.0f;
}

// During auto-move the base thinking is skipped altogether, and the stored move vector is
// requested again on each call until StopAutoMove clears the flag.
void CPlayableCharacter::Think()
{
    if (TestOwnFlag(kAutoMoveFlag)) {
        RequestNudge(m_vAutoMove);
        return;
    }
    CCharacter::Think();
}

void CPlayableCharacter::StartAutoMove()
{
    PlayMotionDirect(1, 0);
    SetOwnFlag(kAutoMoveFlag);
}

void CPlayableCharacter::StopAutoMove()
{
    PlayMotionDirect(0, 0);
    ClearOwnFlag(kAutoMoveFlag);
}

// Shared by both directions of the form change: action mode 1, no brain wait left, and none of the
// listed actions or categories running.
bool CPlayableCharacter::CanChangeFormNow()
{
    const CharaCore& c = m_core;
    return c.nActionMode == 1 && c.fBrainWait <= 0.0f && !IsAction(3, 5) && !IsAction(3, 4) && c.nActionCat != 8 &&
           c.nActionCat != 4;
}

bool CPlayableCharacter::CanFormChange()
{
    // The gauge of 50 percent is needed only to transform; a character already transformed may
    // change back with any gauge.
    return TestCharaFlag(11) && CanChangeFormNow() && (IsTransformed() || GetPercentGauge() >= 50.0f);
}

bool CPlayableCharacter::ShouldReturnForm()
{
    if (TestCharaFlag(0)) {
        return false;
    }
    return IsTransformed() && m_stats.fGauge <= 0.0f && CanChangeFormNow();
}

// At zero HP the base rule is not asked. The character can still be hit until its dead time passes
// three seconds' worth of frames, 180 at 60 frames per second, unless action 7, 2 is running in
// mode 1.
bool CPlayableCharacter::IsInvincible(s32 iAtkKind)
{
    if (m_stats.fHp <= 0.0f) {
        return (m_core.nActionMode == 1 && IsAction(7, 2)) || m_core.fDeadTime > 3.0f * GetFrameRateF();
    }
    return CCharacter::IsInvincible(iAtkKind);
}

void CPlayableCharacter::UpdateCharge()
{
    CCharacter::UpdateCharge();
    OnChargeUpdated();
}

void CPlayableCharacter::OnActionEntered(s32 iCat, s32 iNo)
{
    (void)iNo;
    if (iCat == 5) {
        PlayEffectAtNodeKey(kAirRecoverEffect, LowerBackKey(), 1, 1);
    }
}

// Does nothing at zero HP, so it cannot bring a character back; Revive is the way to do that.
void CPlayableCharacter::RecoverAll()
{
    if (IsDeadSlot() || m_stats.fHp <= 0.0f) {
        return;
    }
    AddHp(m_stats.fMaxHp);
    AddSp(2000.0f);
    PlayActionVoice(18, 20);
    PlayEffectAtNodeKey(kRecoverEffectA, LowerBackKey(), 1, 1);
    PlayEffectAtNodeKey(kRecoverEffectB, LowerBackKey(), 1, 1);
}

void CPlayableCharacter::EnterEventMode()
{
    StopAllEffects(true);
    ClearStateOnly();
    SetEventDriven(true);
    RequestStand();
}

// Hands the character back from an event. The break bit is cleared even when there is no body
// instance; everything after that needs one. stopSounds empties the sound slots, and full also
// stops kept sounds and the voice player.
void CPlayableCharacter::LeaveEventMode(s32 breakBit, s32 a, s32 b, u8 stopSounds, u8 full)
{
    (void)a, (void)b;
    if (breakBit >= 0) {
        ClearBreakBit(breakBit);
    }
    if (GetModelInst(kBodyRow) == nullptr) {
        return;
    }
    for (s32 r : {kBodyRow, 0, 1}) {
        if (CModelInst* p = GetModelInst(r)) {
            p->ClearMotions();
        }
    }
    StopMatAnim(1);
    SetEventDriven(false);
    ResumeSounds();
    if (stopSounds != 0) {
        for (PlayableSoundSlot& s : m_aSound) {
            // Without full, a sound with pKeep set plays on, but its slot is emptied like the
            // others, so StopSoundsInRange can no longer reach it.
            if (s.hSound >= 0 && (full != 0 || s.pKeep == nullptr)) {
                StopSoundVoice(s.hSound, 0);
            }
            s.hSound = -1;
            s.pKeep = nullptr;
        }
    }
    if (full != 0 && GetVoicePlayer() != nullptr) {
        GetVoicePlayer()->Stop();
    }
    CCharaCameraLinks& camera = CharaCameraLink().Get();
    CCharaWorldCamera* pCamera = GetCameraMgr();
    camera.StopCameraMotion(pCamera);
    camera.RestoreMode(pCamera);
    if (CBm3Ctrl* pBank = GetBm3Ctrl()) {
        pBank->ShowPersistent();
        pBank->ResumeAll();
    }
    if (IsCameraPlayer()) {
        camera.RestartCamera(pCamera);
    }
    // Physics comes last, after the motions have been cleared, so that the rebuild does not start
    // from the event's pose.
    RefreshPhysics();
    RebuildPhysics(1);
}

void CPlayableCharacter::StopSoundsInRange(f32 fFrom, f32 fTo)
{
    if (TestOwnFlag(PLAYABLE_FLAG_KEEP_SOUNDS)) {
        return;
    }
    for (PlayableSoundSlot& s : m_aSound) {
        if (s.hSound < 0) {
            continue;
        }
        // A voice that has ended by itself only frees its slot; only a running one is tested
        // against the time range.
        if (!IsSoundVoiceActive(s.hSound)) {
            s.hSound = -1;
        } else if (IsInRange(fFrom, fTo, s.fTime)) {
            StopSoundVoice(s.hSound, 0);
            s.hSound = -1;
        }
    }
}

void CPlayableCharacter::SetupPhysics()
{
    m_physics.SetOwner(this);
    m_physics.Setup();
    m_physics.RestoreNodes();
}

void CPlayableCharacter::RebuildPhysics(s32 keepBustBase)
{
    // Node matrices are calculated first so that the physics is built on current positions.
    CCharacter::CalcNodes();
    m_physics.Build(keepBustBase);
}

void CPlayableCharacter::RefreshPhysics() { m_physics.Refresh(); }

// Derives the stats from the row of the stored level. Without such a row it returns at once and
// all stats keep their values.
void CPlayableCharacter::InitStats(u8 partyMember)
{
    const u8* pRow = FindLevelRow(m_stats.nLevel);
    if (pRow == nullptr) {
        return;
    }
    // Rows are read in place from the loaded data: copied, never cast.
    CharaLevelRow row;
    std::memcpy(&row, pRow, sizeof(row));
    // Multipliers stay at 1 unless the character is a party member and has its own: a row value of
    // 200 HP with 1.5 gives 300.
    f32 h = 1.0f, a = 1.0f, d = 1.0f;
    if (partyMember != 0) {
        if (const f32* pMul = GetStatMultipliers()) {
            h = pMul[0], a = pMul[1], d = pMul[2];
        }
    }
    CharaStats& st = m_stats;
    st.fMaxHp = static_cast<f32>(row.nMaxHp) * h;
    // With a maximum of 0, the clamp at the end also brings any positive SP down to 0.
    st.fMaxSp = 0.0f;
    st.fAttack = static_cast<f32>(row.nAttack) * a;
    st.fDefence = static_cast<f32>(row.nDefence) * d;
    // A base of 0 in the row is stored as -1, which sets it apart from real thresholds; the same
    // value is copied to every condition threshold below.
    st.fCondThresholdBase = row.nCondBase == 0 ? -1.0f : static_cast<f32>(row.nCondBase);
    st.fChargeBase = static_cast<f32>(row.nChargeBase);
    st.fCharge = st.fChargeBase;

    const f32 fScaleX = GetScale()->x;
    SetPushResist(static_cast<f32>(row.nPushResist) * fScaleX);
    SetPushPower(static_cast<f32>(row.nPushPower) * fScaleX);
    const f32 fRadius = static_cast<f32>(row.nRadius);
    SetRadius(fRadius);
    SetSectorWidth(fRadius);
    if (partyMember != 0) {
        // Party members see 50 units past their own radius, so a radius of 40 gives 90; others get
        // fixed values.
        SetViewRange(fRadius + 50.0f);
        SetViewRangeDamaged(fRadius + 50.0f);
        SetHeight(static_cast<f32>(row.nHeight));
    } else {
        SetViewRange(5.0f);
        SetViewRangeDamaged(5.0f);
        SetHeight(160.0f);
    }

    // An ability index past the 16 ability bytes is ignored.
    std::memset(st.nAbility, 0, sizeof(st.nAbility));
    if (row.nAbility >= 0 && row.nAbility < CHARA_ABILITIES) {
        ++st.nAbility[row.nAbility];
    }
    // Ability 0 brings ability 1 with it, so a check for 1 also holds for characters whose row
    // names only 0.
    if (st.nAbility[0] > 0) {
        ++st.nAbility[1];
    }

    st.fMoveSpeed = row.fMoveSpeed;
    // Copied byte by byte, so the word keeps its bit pattern instead of being converted as a
    // number.
    std::memcpy(&st.anLevelWords[0], &row.uMoveWord, sizeof(row.uMoveWord));
    st.anLevelWords[1] = row.nMoveWord1;
    st.anLevelWords[2] = row.nMoveWord2;
    for (f32& f : m_core.fCondThreshold) {
        f = st.fCondThresholdBase;
    }
    st.fMaxStageMeter = static_cast<f32>(FindCostumeParam(static_cast<u32>(m_nCostumeId)).iValue);
    st.fStageMeter = st.fMaxStageMeter;
    // Only lowers HP that is above the new maximum; a higher maximum does not heal.
    if (st.fHp > st.fMaxHp) {
        st.fHp = st.fMaxHp;
    }
    if (st.fSp > st.fMaxSp) {
        st.fSp = st.fMaxSp;
    }
}

f32 CPlayableCharacter::GetBaseSkillCost(s32 n)
{
    if (TestCharaFlag(5)) {
        return 0.0f;
    }
    return static_cast<f32>(GetSkillSpCost(GetCharaName(), n));
}

f32 CPlayableCharacter::GetSkillCost(s32 n)
{
    const f32 f = GetBaseSkillCost(n);
    // Halves the base cost, so 300 becomes 150; a cost of 0 from flag 5 stays 0.
    return HasAbility(3) ? f * 0.5f : f;
}

f32 CPlayableCharacter::GetAttackPower(s32 iKind)
{
    // The doublings multiply: condition, ability 11 on kind 5 and ability 12 while transformed
    // together give 2 * 2 * 2 = 8, before the buff rate and base attack are applied.
    f32 c = HasCondition(CHARA_COND_POWER) ? 2.0f : 1.0f;
    if (iKind == 5 && HasAbility(11)) {
        c *= 2.0f;
    }
    if (HasAbility(12) && IsTransformed()) {
        c *= 2.0f;
    }
    f32 r = 1.0f;
    GetBuffRate(CHARA_BUFF_ATTACK, &r);
    return r * c * m_stats.fAttack;
}

void CPlayableCharacter::Revive()
{
    SetHp(m_stats.fMaxHp);
    m_bDefeated = 0;
}

// Probes from 50 units above to 50 below the event position and stores the class found. Without a
// field probe the last stored class is returned unchanged.
s32 CPlayableCharacter::ProbeGroundKind()
{
    if (GetFieldProbe() == nullptr) {
        return m_nGroundKind;
    }
    const Vector4& pos = m_core.vEventPos;
    CharaMoveQuery query;
    query.vStart = pos;
    query.vEnd = pos;
    query.vStart.y += 50.0f;
    query.vEnd.y -= 50.0f;
    query.pCast = this;
    Vector4 vPoint, vNormal;
    u32 uAttr = 0;
    ProbeGroundBelow(query, &vPoint, &vNormal, &uAttr, true);
    const u32 uGround = uAttr;
    s32 k = kGroundClasses - 1;
    // Tries classes from 7 downwards, so the highest one wins: with bits 17 and 20 set, classes 2
    // and 5 both match and 5 is taken. An attribute with none of these bits ends at 0.
    while (k > 0 && (uGround & GroundClassMask(k)) != GroundClassMask(k)) {
        --k;
    }
    m_nGroundKind = k;
    return k;
}
