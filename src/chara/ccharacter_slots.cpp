// The character's sound and effect slots, the transform slots, the action
// voice, the three fades with their shader values, the view test, the
// carried pull and the small switches on the charge, guard, field and cast.
#include <cmath>
#include <cstring>

#include "chara/ccharacter.h"
#include "chara/chara_effect_bank.h"
#include "chara/chara_facial.h"
#include "chara/chara_links.h"
#include "effect/cbm3ctrl.h"
#include "graphics/ccamera.h"
#include "graphics/game_shader_constants.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/chara_act_voice.h"
#include "sound/se_slots.h"
#include "system/cvsync.h"
#include "system/name_hash.h"
#include "system/random_gen.h"

namespace {

constexpr u32 kHipsEffectId = 32;
constexpr u32 kGuardBreakEffectId = 90;
constexpr f32 kNearFadeMax = 7.5f;
// Half of kNearFadeMax: UpdateDistanceFade runs its two ramps one after the other, each taking one
// half of the counter. Change both constants together.
constexpr f32 kNearFadeHalf = 3.75f;
constexpr f32 kNearFadeRange = 600.0f;
constexpr f32 kAppearLength = 30.0f;

CCharaEffectBank s_defaultBank;
// Never null, since SetCharaEffectBank falls back to the default bank. The pointer does not own
// its bank, so a replacement must outlive its use or be taken out by passing null.
CCharaEffectBank* s_pBank = &s_defaultBank;

CLink<CCharaStageLinks> s_stageLink("CharaStage");

f32 CcharacterSlotsDot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v / |v|, or v itself when it has no length.
Vector4 Normalized3(const Vector4& v)
{
    // The length test avoids a division by zero, for instance when the camera stands exactly on
    // its target. Callers then get a zero vector, whose dot products are 0.
    const f32 f = std::sqrt(CcharacterSlotsDot3(v, v));
    return f > 0.0f ? Vector4(v.x / f, v.y / f, v.z / f, 0.0f) : Vector4(v.x, v.y, v.z, 0.0f);
}

}  // namespace

// ---- the effect bank seam and the stage link

s32 CCharaEffectBank::Play(const EffectParam& param) { return GetBm3Ctrl()->Play(param); }
void CCharaEffectBank::Stop(s32 hEffect, bool bForce) { GetBm3Ctrl()->Stop(hEffect, bForce); }
void CCharaEffectBank::Kill(s32 hEffect, bool bForce) { GetBm3Ctrl()->Kill(hEffect, bForce); }
s32 CCharaEffectBank::GetEffectId(s32 hEffect) { return GetBm3Ctrl()->GetEffectId(hEffect); }
void CCharaEffectBank::Show(s32 hEffect) { GetBm3Ctrl()->Show(hEffect); }
void CCharaEffectBank::Hide(s32 hEffect) { GetBm3Ctrl()->Hide(hEffect); }
bool CCharaEffectBank::IsEnded(s32 hEffect) { return GetBm3Ctrl()->IsEnded(hEffect); }

CCharaEffectBank& GetCharaEffectBank() { return *s_pBank; }
void SetCharaEffectBank(CCharaEffectBank* pBank) { s_pBank = pBank != nullptr ? pBank : &s_defaultBank; }
// The character code plays, stops and kills effects through these three, so a bank set with
// SetCharaEffectBank receives those calls in place of the effect controller.
s32 EffectBankPlay(const EffectParam& param) { return GetCharaEffectBank().Play(param); }
void EffectBankStop(s32 hEffect, bool bForce) { GetCharaEffectBank().Stop(hEffect, bForce); }
void EffectBankKill(s32 hEffect, bool bForce) { GetCharaEffectBank().Kill(hEffect, bForce); }

CLink<CCharaStageLinks>& CharaStageLink() { return s_stageLink; }
void SetCharaStageLinks(CCharaStageLinks* pLinks) { s_stageLink.Set(pLinks); }

// ---- sound effects

s32 CCharacter::RequestSe(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pFront)
{
    // The camera's own character is heard wherever the camera is.
    if (IsCameraPlayer()) {
        return ::RequestSe(iCueId, iPriority, nullptr, nullptr);
    }
    return ::RequestSe(iCueId, iPriority, pPos, pFront);
}

s32 CCharacter::PlaySeAt(s32 iCueId, s32 iPriority, const Vector3* pPos, const Vector3* pFront)
{
    // Same rule as RequestSe: the camera's own character plays without position or direction.
    if (IsCameraPlayer()) {
        return ::PlaySeAt(iCueId, iPriority, nullptr, nullptr);
    }
    return ::PlaySeAt(iCueId, iPriority, pPos, pFront);
}

// ---- effects

void CCharacter::GetEffectColor(u32 uEffectId, s32 iChannel, Vector4* pOut)
{
    // Without an action table pOut keeps what it held, so the play methods send the colour set by
    // EffectParam::Init. With a table, the result is white unless a matching entry is found.
    if (m_pOwnActionTable == nullptr || pOut == nullptr) {
        return;
    }
    RandomGen& rng = GetRandomGen();
    // Channels 32 to 34 draw one of two colours at random and 35 one of three: about a third goes
    // to channel 0 and the rest is split evenly between 1 and 2. The draw comes before the table
    // search, so random numbers are used up even if the effect has no entry.
    switch (iChannel) {
    case 32: iChannel = (rng.NextByte() & 1) != 0 ? 0 : 1; break;
    case 33: iChannel = (rng.NextByte() & 1) != 0 ? 1 : 2; break;
    case 34: iChannel = (rng.NextByte() & 1) != 0 ? 0 : 2; break;
    case 35:
        if (rng.GetIntRange(0, 100) < 33) {
            iChannel = 0;
        } else {
            iChannel = rng.GetIntRange(0, 100) < 50 ? 1 : 2;
        }
        break;
    default: break;
    }
    *pOut = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    if (iChannel < 0 || iChannel > 2) {
        return;
    }
    const CActionTable& t = *m_pOwnActionTable;
    s32 n = t.nColorCount;
    // Keeps the loop inside the colour array when the count in the data is larger.
    if (n > ACTION_COLOR_MAX) {
        n = ACTION_COLOR_MAX;
    }
    for (s32 i = 0; i < n; ++i) {
        const u8* p = t.aColors[i].abData;
        u32 uId = 0;
        std::memcpy(&uId, p, 4);
        if (uId != uEffectId) {
            continue;
        }
        u16 c[4];
        // An entry is a 4-byte effect id followed by three colours of four 16-bit values, 8 bytes
        // each, so channel 2 starts at byte 20. Divided by 255, a stored 255 gives 1.0 and 510
        // gives 2.0: values above one are possible.
        std::memcpy(c, p + 4 + iChannel * 8, sizeof(c));
        *pOut = Vector4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        return;
    }
}

// Plays on a node of the body model. A null pScale keeps the scale from Init; the returned handle
// is what StopEffect expects.
s32 CCharacter::PlayBodyEffect(u32 uEffectId, s32 iNode, const Vector4* pScale, s32 iChannel, u8 uFlag)
{
    EffectParam p;
    p.Init(this);
    p.uEffectId = uEffectId;
    p.iModelRow = GetBodyRow();
    p.iNode = iNode;
    if (pScale != nullptr) {
        p.scale = *pScale;
    }
    GetEffectColor(uEffectId, iChannel, &p.color);
    p.bPersistent = uFlag;
    return EffectBankPlay(p);
}

s32 CCharacter::PlayEffectAt(u32 uEffectId, const Vector4& pos, const Vector4* pRot, const Vector4* pScale,
                             s32 iChannel, u8 uFlag)
{
    EffectParam p;
    p.Init(this);
    p.uEffectId = uEffectId;
    p.position = pos;
    if (pRot != nullptr) {
        p.rotation = *pRot;
    }
    if (pScale != nullptr) {
        p.scale = *pScale;
    }
    GetEffectColor(uEffectId, iChannel, &p.color);
    p.bPersistent = uFlag;
    return EffectBankPlay(p);
}

void CCharacter::StopEffect(s32 hEffect, bool bNow)
{
    // A negative handle means no effect, so callers may pass one that was never filled. bNow
    // chooses between killing the effect and asking it to stop.
    if (hEffect < 0) {
        return;
    }
    if (bNow) {
        EffectBankKill(hEffect, true);
    } else {
        EffectBankStop(hEffect, true);
    }
}

s32 CCharacter::PlayCastEffect(s32 iEffectId, s32 iRow, u32 uNodeKey)
{
    if (iEffectId < 0) {
        return -1;
    }
    EffectParam p;
    p.Init(this);
    p.uEffectId = static_cast<u32>(iEffectId);
    p.iModelRow = iRow;
    // With a node key the effect is tied to that node of the model row, or to node -1 if the model
    // is missing. With key 0 it gets the character's position and rotation as they are at this
    // moment.
    if (uNodeKey != 0) {
        const CModelInst* pInst = GetModelInst(iRow, -1);
        p.iNode = pInst != nullptr ? pInst->FindNodeById(uNodeKey) : -1;
    } else {
        p.position = *GetPosition();
        p.rotation = *GetRotation();
    }
    return EffectBankPlay(p);
}

void CCharacter::PlayHipsEffect()
{
    // The old effect has to go first: the next line overwrites the only handle to it, and after
    // that it could no longer be stopped from here.
    StopHipsEffect(false);
    m_core.hHipsEffect = PlayCastEffect(kHipsEffectId, GetBodyRow(), CalcNameHash("hips"));
}

// bKeep forgets the handle but lets the effect play on. Either way the character holds no hips
// effect afterwards.
void CCharacter::StopHipsEffect(bool bKeep)
{
    const s32 h = m_core.hHipsEffect;
    // A handle whose effect ended may already play another effect: that one stays.
    if (!bKeep && h >= 0 && GetCharaEffectBank().GetEffectId(h) == static_cast<s32>(kHipsEffectId)) {
        EffectBankKill(h, false);
    }
    m_core.hHipsEffect = -1;
}

// ---- transform slots

bool CCharacter::SetPos(const Vector4& v)
{
    // The Set and Get pairs for position, rotation and scale always report true. The getters write
    // through pOut without a test, so it must point to a vector.
    SetPosition(v);
    return true;
}

bool CCharacter::GetPos(Vector4* pOut)
{
    *pOut = *GetPosition();
    return true;
}

bool CCharacter::SetRot(const Vector4& v)
{
    SetRotation(v);
    return true;
}

bool CCharacter::GetRot(Vector4* pOut)
{
    *pOut = *GetRotation();
    return true;
}

bool CCharacter::SetScl(const Vector4& v)
{
    SetScale(v);
    return true;
}

bool CCharacter::GetScl(Vector4* pOut)
{
    *pOut = *GetScale();
    return true;
}

// ---- action voice

void CCharacter::InitActionVoice()
{
    m_pVoicePlayer = AcquireActVoice(true, GetCharaName());
    m_core.bVoiceOn = 1;
    const s32 iHead = FindBodyNode("head");
    // A body without a head node uses node 0, so GetVoiceSource always has an index to work with.
    m_nHeadNode = iHead >= 0 ? iHead : 0;
}

void CCharacter::GetVoiceSource(ActVoiceSource* pOut)
{
    pOut->nOwner = static_cast<u32>(m_core.nSerial);
    // The camera's own character speaks without a place in the world. Position and front are not
    // written then, which is why callers start from a zeroed ActVoiceSource.
    if (IsCameraPlayer()) {
        pOut->bPositional = 0;
        return;
    }
    pOut->bPositional = 1;
    Matrix44 m = GetWorldMatrixRef();
    GetBodyNodeMatrix(&m, m_nHeadNode);
    Mat44GetTranslation(&pOut->vPos, m);
    pOut->vPos.w = 1.0f;
    const f32 a = GetRotation()->y;
    // Heading to direction with 0 along +z: a = 0 gives (0, 0, 1) and a quarter turn gives (1, 0,
    // 0). This matches the atan2(x, z) used where headings are made.
    pOut->vFront = Vector4(std::sin(a), 0.0f, std::cos(a), 0.0f);
}

// Plays a voice by table row and keeps the handle in hActionVoice, replacing the last one; -1 from
// the player means nothing started. Unlike PlayVoiceCue it does not look at bVoiceOn.
bool CCharacter::PlayActionVoice(s32 iRow, s32 iPriority)
{
    if (m_pVoicePlayer == nullptr) {
        return false;
    }
    ActVoiceSource src{};
    GetVoiceSource(&src);
    m_core.hActionVoice = m_pVoicePlayer->PlayAction(iRow, src, iPriority);
    return m_core.hActionVoice != -1;
}

void CCharacter::PlayVoiceCue(s32 iCueId, s32 iPriority)
{
    if (m_core.bVoiceOn == 0 || m_pVoicePlayer == nullptr) {
        return;
    }
    ActVoiceSource src{};
    GetVoiceSource(&src);
    m_core.hActionVoice = m_pVoicePlayer->PlayCue(iCueId, src, iPriority);
}

// Turns the key into a row of the voice player's table first, then follows the same path as
// PlayActionVoice.
void CCharacter::PlayActionVoiceByKey(s32 iKey, s32 iPriority)
{
    if (m_pVoicePlayer != nullptr) {
        PlayActionVoice(m_pVoicePlayer->GetActionRow(iKey), iPriority);
    }
}

bool CCharacter::IsVoicePlaying() { return m_pVoicePlayer != nullptr && m_pVoicePlayer->IsPlaying(); }

void CCharacter::StartTalk()
{
    // The controller is lent and may be absent; the facial helpers then do nothing, so callers
    // need no test of their own.
    if (FacialController* p = GetFacialCtrl()) {
        p->SetTalk();
    }
}

void CCharacter::StopTalk()
{
    if (FacialController* p = GetFacialCtrl()) {
        p->ClearTalk();
    }
}

// ---- the lent facial controller

void CCharacter::StepFacial(f32 fStep)
{
    (void)fStep;  // the controller blinks on the scaled frame step
    if (FacialController* p = GetFacialCtrl()) {
        p->Update();
    }
}

void CCharacter::ApplyFacial()
{
    if (FacialController* p = GetFacialCtrl()) {
        p->Apply();
    }
}

void CCharacter::ResetFacial()
{
    if (FacialController* p = GetFacialCtrl()) {
        p->Release();
    }
}

void CCharacter::ReleaseFacial() { ResetFacial(); }

void CCharacter::SetFacialDefault()
{
    if (FacialController* p = GetFacialCtrl()) {
        p->SetExpression(0, 1);
    }
}

// ---- body fade

namespace {

// Starts over whatever fade was running. fStart and fEnd are both times counted from now, not a
// delay and a length: fStart 5 with fEnd 15 waits 5 and then fades over 10.
void StartBodyFade(CharaBodyFade* pFade, f32 fFrom, f32 fTo, f32 fEnd, f32 fStart)
{
    pFade->bOn = 1;
    pFade->fFrom = fFrom;
    pFade->fTo = fTo;
    // Set at once, so that a draw before the next UpdateFade already shows the starting value.
    pFade->fValue = fFrom;
    pFade->fTime = 0.0f;
    pFade->fStart = fStart;
    pFade->fEnd = fEnd;
}

}  // namespace

// Fading out runs the value from 1 to 0 and fading in from 0 to 1. Zero is also what
// SetFadeDrawParams sends when no body fade is on.
void CCharacter::StartFadeOut(f32 fEnd, f32 fStart) { StartBodyFade(&m_core.bodyFade, 1.0f, 0.0f, fEnd, fStart); }
void CCharacter::StartFadeIn(f32 fEnd, f32 fStart) { StartBodyFade(&m_core.bodyFade, 0.0f, 1.0f, fEnd, fStart); }

void CCharacter::StartFadeOutFromCurrent(f32 fEnd, f32 fStart)
{
    // Begins at the present value, so interrupting a running fade causes no jump.
    StartBodyFade(&m_core.bodyFade, m_core.bodyFade.fValue, 0.0f, fEnd, fStart);
}

void CCharacter::ClearFade() { m_core.bodyFade = CharaBodyFade{}; }

bool CCharacter::IsFadeDone() const
{
    // A fade that was never started or was cleared counts as done, so waiting on it cannot hang.
    return m_core.bodyFade.bOn == 0 || m_core.bodyFade.fTime >= m_core.bodyFade.fEnd;
}

void CCharacter::UpdateFade()
{
    CharaBodyFade& f = m_core.bodyFade;
    if (f.bOn == 0) {
        return;
    }
    if (f.fEnd > f.fTime) {
        // Advances by the character's own step, so the fade follows that character's time, and
        // stops exactly at fEnd so the ratio below cannot pass 1.
        f.fTime += m_fOwnStep;
        if (f.fTime > f.fEnd) {
            f.fTime = f.fEnd;
        }
    }
    if (f.fTime - f.fStart >= 0.0f) {
        // A window without length reaches its end value at once.
        const f32 fLength = f.fEnd - f.fStart;
        // With fStart 5 and fEnd 15, a time of 10 gives t = 0.5. Before fStart the value stays at
        // fFrom.
        const f32 t = fLength > 0.0f ? (f.fTime - f.fStart) / fLength : 1.0f;
        f.fValue = t * (f.fTo - f.fFrom) + f.fFrom;
    }
    // Only a fade that ends at 0 switches itself off. One that ends at 1 stays on, and
    // SetFadeDrawParams keeps sending that 1 until ClearFade or a new fade.
    if (f.fValue == f.fTo && f.fValue == 0.0f) {
        f.bOn = 0;
    }
}

// ---- distance fade and appear timer

void CCharacter::UpdateDistanceFade(bool bVisible, bool bForceFade, f32 fDistance)
{
    (void)bForceFade;
    CharaNearFade& n = m_core.distanceFade;
    // Uses the frame step, not m_fOwnStep as the body fade and the appear timer do.
    const f32 fStep = GetFrameStep();
    if (bVisible) {
        // A visible character counts back down, but beyond its radius plus 600 the counter drops
        // to 0 at once. While not visible it counts up.
        n.fNearFade = fDistance > GetRadius() + kNearFadeRange ? 0.0f : n.fNearFade - fStep;
    } else {
        n.fNearFade += fStep;
    }
    if (n.fNearFade < 0.0f) {
        n.fNearFade = 0.0f;
    }
    // The model is hidden only once the counter passes its maximum. It is shown again on the first
    // update that does not pass it, so the way back is faded too.
    if (n.fNearFade > kNearFadeMax) {
        n.fNearFade = kNearFadeMax;
        SetShown(false);
    } else {
        SetShown(true);
    }
    // A fills over the first half and B over the second. A counter of 1.5 gives A = 0.4 and B = 0;
    // 5.0 gives A = 1 and B = 1.25 / 3.75, about 0.33.
    n.fNearFadeA = n.fNearFade / kNearFadeHalf < 1.0f ? n.fNearFade / kNearFadeHalf : 1.0f;
    n.fNearFadeB = n.fNearFade < kNearFadeHalf ? 0.0f : (n.fNearFade - kNearFadeHalf) / kNearFadeHalf;
    n.bOn = n.fNearFade > 0.0f ? 1 : 0;
}

void CCharacter::ClearDistanceFade() { m_core.distanceFade = CharaNearFade{}; }

// Restarts the timer from 0 even if one is running.
void CCharacter::StartAppear()
{
    m_core.appear.bOn = 1;
    m_core.appear.bDone = 0;
    m_core.appear.fTime = 0.0f;
    m_core.appear.fEnd = kAppearLength;
}

void CCharacter::UpdateAppear()
{
    CharaAppearTimer& a = m_core.appear;
    if (a.bOn == 0 || a.bDone != 0 || a.fTime >= a.fEnd) {
        return;
    }
    a.fTime += m_fOwnStep;
    if (a.fTime >= a.fEnd) {
        // bOn stays set after the end, so SetFadeDrawParams goes on sending a full 1 and ignores
        // the distance fade until ClearAppear is called.
        a.bDone = 1;
        a.fTime = a.fEnd;
    }
}

void CCharacter::ClearAppear() { m_core.appear = CharaAppearTimer{}; }

// Hands the fades to the shader before drawing. The body fade has its own value, while the appear
// timer and the distance fade share the other two, with the appear timer taking precedence. The
// result tells whether a fade was on; ResetFadeDrawParams sets the fade values back to zero.
bool CCharacter::SetFadeDrawParams()
{
    const CharaCore& c = m_core;
    const bool bBody = c.bodyFade.bOn != 0;
    const f32 a = bBody ? c.bodyFade.fValue : 0.0f;
    f32 b = 0.0f;
    f32 cc = 0.0f;
    bool bOther = false;
    if (c.appear.bOn != 0) {
        b = cc = c.appear.fEnd > 0.0f ? c.appear.fTime / c.appear.fEnd : 1.0f;
        bOther = true;
    } else if (c.distanceFade.fNearFade > 0.0f) {
        b = c.distanceFade.fNearFadeB;
        cc = c.distanceFade.fNearFadeA;
        bOther = true;
    }
    SetShaderVec28(Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    SetShaderVec29(Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    // The body value goes into x and z, the first distance ramp into y and the second into w. The
    // appear timer fills y and w alike.
    SetShaderVec30(Vector4(a, cc, a, b));
    return bBody || bOther;
}

void CCharacter::ResetFadeDrawParams() { SetShaderVec30(Vector4(0.0f, 0.0f, 0.0f, 0.0f)); }

// ---- view test

void CCharacter::TestCameraRange(const CCamera* pCamera, f32 fNear, bool* pbOffView, bool* pbBehind,
                                 f32* pfDistance) const
{
    bool bOff = false;
    bool bBehind = false;
    Vector4 eye;
    Vector4 aim;
    if (pCamera != nullptr) {
        pCamera->GetPosition(&eye);
        pCamera->GetTarget(&aim);
    }
    const Vector4 view = Normalized3(aim.Sub(eye));
    const Vector4& pos = m_vPosition;
    // The middle of the body: m_vPosition is taken as its foot, with heights added along y.
    const Vector4 c(pos.x, pos.y + GetHalfHeight(), pos.z, 0.0f);
    const Vector4 toC = c.Sub(eye);
    const f32 fDistance = std::sqrt(CcharacterSlotsDot3(toC, toC));
    // Cosine of the angle between the view direction and the line to the body. Below 0.5 it is
    // more than 60 degrees off the axis and out of view; below 0.15, about 81 degrees, it also
    // counts as behind. So behind always implies out of view.
    const f32 d = CcharacterSlotsDot3(view, Normalized3(toC));
    if (d < 0.15f) {
        bBehind = true;
    }
    if (d < 0.5f) {
        bOff = true;
    } else {
        const f32 fNearSq = fNear * fNear;
        const Vector4 top(pos.x, pos.y + GetHeight(), pos.z, 0.0f);
        const Vector4 toTop = top.Sub(eye);
        const Vector4 toPos = Vector4(pos.x, pos.y, pos.z, 0.0f).Sub(eye);
        // Within the view angle, a character is still reported as out of view when its top, middle
        // or foot is nearer to the eye than fNear. Squared lengths are compared to save the roots.
        bOff = CcharacterSlotsDot3(toTop, toTop) < fNearSq || CcharacterSlotsDot3(toC, toC) < fNearSq || CcharacterSlotsDot3(toPos, toPos) < fNearSq;
    }
    // Each result is optional; pass null for those not wanted.
    if (pbOffView != nullptr) {
        *pbOffView = bOff;
    }
    if (pbBehind != nullptr) {
        *pbBehind = bBehind;
    }
    if (pfDistance != nullptr) {
        *pfDistance = fDistance;
    }
}

// ---- other

void CCharacter::SetEventTransform(const Vector4& pos, const Vector4& rot)
{
    m_core.vEventPos = pos;
    m_core.vEventRot = rot;
}

bool CCharacter::CalcCarriedStep(Vector4* pOut)
{
    CCast* pCarrier = m_core.pCarrier;
    // Without a carrier pOut is not written, so check the result before using it.
    if (pCarrier == nullptr) {
        return false;
    }
    const Vector4& kp = *pCarrier->GetPosition();
    const Vector4 centre(kp.x, kp.y + pCarrier->GetHalfHeight(), kp.z, 0.0f);
    const Vector4& pos = *GetPosition();
    // Only the horizontal direction counts. A character straight above or below the centre gets a
    // zero direction, and the anchor becomes the centre itself.
    const Vector4 dir = Normalized3(Vector4(pos.x - centre.x, 0.0f, pos.z - centre.z, 0.0f));
    const Vector4 anchor = centre.Add(dir.Scale(1.5f * pCarrier->GetRadius()));
    // Covers 15 percent of the way to the anchor, which lies 1.5 radii from the carrier at half
    // its height, on the side where the character already is. The pull thus weakens as it gets
    // closer.
    Vector4 s = Vector4(anchor.x - pos.x, anchor.y - pos.y, anchor.z - pos.z, 0.0f).Scale(0.15f);
    const f32 fLen = std::sqrt(CcharacterSlotsDot3(s, s));
    // Capped before the time step is applied, so the limit is 400 per unit of step: a gap of 4000
    // gives 600, cut to 400, and a step of 0.5 makes it 200.
    if (fLen > 400.0f) {
        s = s.Scale(400.0f / fLen);
    }
    s = s.Scale(m_fOwnStep);
    s.w = 1.0f;
    *pOut = s;
    return true;
}

void CCharacter::SetChargeScale(s32 iSelector, f32 fScale)
{
    m_core.nChargeSelector = iSelector;
    if (std::fabs(m_core.fChargeScale - fScale) >= 1e-4f) {
        // Adds only the difference to the previous scale: with a base of 100, going from 1.0 to
        // 1.5 adds 50. The old scale must still be in fChargeScale here, so it is replaced
        // afterwards. Changes under 0.0001 are ignored.
        AddCharge((fScale - m_core.fChargeScale) * m_stats.fChargeBase);
        m_core.fChargeScale = fScale;
    }
    // A nonzero selector adds the full scaled base on top, on every call and even when the scale
    // is unchanged: 150 more in the same example.
    if (iSelector != 0) {
        AddCharge(m_stats.fChargeBase * fScale);
    }
}

void CCharacter::BreakGuard()
{
    m_stats.nAbility[0] = 0;
    EffectParam p;
    // Cleared instead of filled by Init(this), and no row, node or position is set here, unlike
    // the other effects of the character.
    p.Clear();
    p.uEffectId = kGuardBreakEffectId;
    EffectBankPlay(p);
    PlayActionVoice(8, -1);
    CharaStageLink().Get().SetPartyGaugeHold();
}

void CCharacter::SetPushable(bool bOn)
{
    if (bOn) {
        SetFlag(CAST_FLAG_PUSHABLE);
    } else {
        ClearFlag(CAST_FLAG_PUSHABLE);
    }
}

void CCharacter::FaceCast(CCast* pOther)
{
    // An attack keeps its heading, so the call has no effect in category 3.
    if (pOther == nullptr || m_core.nActionCat == 3) {
        return;
    }
    const Vector4& a = *GetPosition();
    const Vector4& b = *pOther->GetPosition();
    const f32 fHeading = std::atan2(b.x - a.x, b.z - a.z);
    // Current and target rotation are set together, so no turn is left to play out. Pitch and roll
    // become zero. A cast straight along +x gives a heading of pi / 2.
    SetRotationAndTarget(Vector4(0.0f, fHeading, 0.0f, 0.0f));
}

bool CCharacter::WasHitByParty() const
{
    // The null test must stay first, since a character that was not hit has no attacker to ask.
    return m_hit.pHitAttacker != nullptr && m_hit.pHitAttacker->GetKind() == CAST_KIND_PARTY;
}

bool CCharacter::TestComboStepCond(s32 iCode, bool bBlocked) const
{
    // A blocked step fails whatever its code. Otherwise codes 1 and 2 are opposites on whether the
    // attack hits now, 3 looks at the group of the combo cursor, and unknown codes pass.
    if (bBlocked) {
        return false;
    }
    switch (iCode) {
    case 1: return m_core.bAttackHitNow != 0;
    case 2: return m_core.bAttackHitNow == 0;
    case 3: return m_pComboCursor != nullptr && (m_pComboCursor->nGroup == 2 || m_pComboCursor->nGroup == 3);
    default: return true;
    }
}

void CCharacter::TintField(const Vector4& colour, f32 fTime)
{
    // Set even without a field, so the flag says that tinting was asked for, not that parts were
    // changed.
    m_core.bFieldTinted = 1;
    CCharaWorldField* pField = m_core.pFieldCtrl;
    if (pField == nullptr) {
        return;
    }
    CCharaStageLinks& links = CharaStageLink().Get();
    const s32 n = links.GetFieldPartCount(pField);
    for (s32 i = 0; i < n; ++i) {
        // A part index may yield null; such gaps are skipped.
        if (CCast* pPart = links.GetFieldPart(pField, i)) {
            pPart->StartColorFadeFromWhite(colour, fTime);
        }
    }
}

void CCharacter::UntintField()
{
    CCharaWorldField* pField = m_core.pFieldCtrl;
    if (pField != nullptr) {
        CCharaStageLinks& links = CharaStageLink().Get();
        const s32 n = links.GetFieldPartCount(pField);
        for (s32 i = 0; i < n; ++i) {
            if (CCast* pPart = links.GetFieldPart(pField, i)) {
                // Fades each part back to plain white over 10, whatever colour TintField used, so
                // that colour need not be remembered.
                pPart->StartColorFade(Vector4(1.0f, 1.0f, 1.0f, 1.0f), 10.0f);
            }
        }
    }
    m_core.bFieldTinted = 0;
}

void CCharacter::StartFieldFocus()
{
    // As with the tint, the flag is set whether or not a field exists; only the call to the stage
    // link depends on it. StopFieldFocus mirrors this.
    m_core.bFieldFocus = 1;
    if (m_core.pFieldCtrl != nullptr) {
        CharaStageLink().Get().StartFieldFocus(m_core.pFieldCtrl, this);
    }
}

void CCharacter::StopFieldFocus()
{
    m_core.bFieldFocus = 0;
    if (m_core.pFieldCtrl != nullptr) {
        CharaStageLink().Get().StopFieldFocus(m_core.pFieldCtrl);
    }
}
