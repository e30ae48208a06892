// The pad brain: stick and buttons to the leader's requests.
#include "chara/cbrainpad.h"

#include <cmath>

#include "chara/chara_links.h"
#include "chara/cstoryplayable.h"
#include "chara/party_links.h"
#include "data/config_data.h"
#include "sound/game_sound.h"
#include "sound/se_slots.h"
#include "system/cvsync.h"
#include "system/pad_input.h"

namespace {

// Passed to GetStickVector for both sticks. Control cuts each axis again with kAxisDeadZone,
// Struggle does not.
constexpr s32 kDeadZoneByte = 32;
constexpr f32 kAxisDeadZone = 0.3f;
constexpr f32 kPressGap = 12.0f;  // 24 steps of 0.5
constexpr s32 kLockOnHoldFrames = 8;
// Between two unit vectors a dot product of 0.9 is an angle of about 26 degrees.
constexpr f32 kSwingDot = 0.9f;
constexpr s32 kRefusalCue = 24;

// Fixed button pairs (not assignable).
constexpr u32 kTransformA = 0x400;
constexpr u32 kTransformB = 0x80;
struct PairRule {
    u32 uBits;
    s32 nAttack;  // -1: the special action
};
// Order matters: the first pair that is fully held ends the search. With 0x1C0 held, 0x140 matches
// before 0x180, so the special action wins over attack 17.
constexpr PairRule kPairs[] = {
    {0x840, 21}, {0x140, -1}, {0x180, 17}, {0x880, 18}, {0x280, 19},
};
constexpr u32 kStruggleButtons = 0x100 | PAD_CANCEL | PAD_DECIDE | 0x800;
constexpr u32 kStruggleDirections = PAD_UP | PAD_RIGHT | PAD_DOWN | PAD_LEFT;

u32 Assign(s32 n) { return static_cast<u32>(GetButtonAssign(n)); }

f32 Dot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void PlayRefusalSound()
{
    // The bank index goes in the upper 16 bits and the cue in the lower ones: bank 2 gives
    // 0x20018. A negative index means the bank was not found, and the request is dropped.
    const s32 iBank = FindSoundBank("SYSTEM");
    if (iBank >= 0) {
        RequestSe((iBank << 16) | kRefusalCue, 0, nullptr, nullptr);
    }
}

CBrainPad* GetPadBrain()
{
    static CBrainPad s_padBrain;
    return &s_padBrain;
}

void SetPadBrainMode(s32 nMode) { GetPadBrain()->SetMode(nMode); }

s32 GetPadBrainMode() { return GetPadBrain()->GetMode(); }

// The base call also forgets the character, so Think does nothing until SetSecondWord binds one
// again. The camera manager has to be given again as well; without it the heading falls to 0 and
// the lock-on button is ignored.
void CBrainPad::Reset()
{
    CBrainBase::Reset();
    m_pCameraMgr = nullptr;
    m_fHeading = 0.0f;
    m_bMoved = 0;
    m_nMode = PAD_BRAIN_CONTROL;
    m_nSerialSeen = 0;
    m_afTimer[0] = m_afTimer[1] = 0.0f;
    m_anCount[0] = m_anCount[1] = 0;
    m_abArmed[0] = m_abArmed[1] = 0;
    m_vPrevRight = Vector4();
    m_vPrevLeft = Vector4();
}

CStoryPlayable* CBrainPad::Owner() const { return dynamic_cast<CStoryPlayable*>(pChara); }

// The step argument is unused: the press timers advance by GetFrameStep inside Control.
void CBrainPad::Think(f32 fStep)
{
    (void)fStep;
    if (pChara == nullptr) {
        return;
    }
    if (m_nMode == PAD_BRAIN_CONTROL) {
        Control();
    } else if (m_nMode == PAD_BRAIN_STRUGGLE) {
        Struggle();
    }
}

bool CBrainPad::Control()
{
    CStoryPlayable* p = Owner();
    if (p == nullptr) {
        return false;
    }
    const u32 uTrig = GetButtonTrigger();
    const u32 uHold = GetButtonHold();
    const u32 uRel = GetButtonRelease();
    const u32 uA0 = Assign(0);
    const u32 uA1 = Assign(1);
    const u32 uA2 = Assign(2);
    const u32 uA3 = Assign(3);
    const u32 uA4 = Assign(4);
    StickVector stick;
    const bool bInput = GetStickVector(&stick, 0, kDeadZoneByte);

    // 1. Stick.
    f32 x = std::fabs(stick.fX) < kAxisDeadZone ? 0.0f : stick.fX;
    f32 y = std::fabs(stick.fY) < kAxisDeadZone ? 0.0f : stick.fY;
    // The axes were cut separately, so a stick at (0.2, 0.9) becomes (0, 0.9), a straight push,
    // and (0.2, 0.2) is no movement at all.
    const bool bMoved = bInput && (x != 0.0f || y != 0.0f);

    // 2. Heading and direction.
    Vector4 vMove;
    if (bMoved) {
        s32 iMode = PARTY_CAMERA_BACK;
        Vector4 eye;
        Vector4 target;
        // With no view, both points sit at the origin and atan2(0, 0) makes the heading 0, so the
        // stick then works along the world axes.
        if (m_pCameraMgr == nullptr || !PartyStageLink().Get().GetCameraView(m_pCameraMgr, &iMode, &eye, &target)) {
            eye = Vector4();
            target = Vector4();
        }
        // In the other camera modes the heading is taken only when the push starts and kept until
        // the stick is let go, so a camera change does not turn a running character.
        if (m_bMoved == 0 || iMode == PARTY_CAMERA_BACK || iMode == PARTY_CAMERA_LOCK_ON) {
            m_fHeading = std::atan2(target.x - eye.x, target.z - eye.z);
        }
        m_bMoved = 1;
        // Negative y is away from the camera: heading 0 with stick (0, -1) gives angle 0 and the
        // move (0, 0, 1). The result has length 1 however far the stick is tilted.
        const f32 a = m_fHeading + std::atan2(-x, -y);
        vMove = Vector4(std::sin(a), 0.0f, std::cos(a), 0.0f);
    } else {
        m_bMoved = 0;
    }

    // 3. A new action restarts the press counts.
    const s32 nSerial = p->GetActionSerial();
    // A count of 2 or more drops to 1 and a lower one to 0, so a running series carries one press
    // into the new action. Arming happens only here: a button let go and pressed again cannot
    // charge until the next action starts.
    if (nSerial != m_nSerialSeen) {
        m_nSerialSeen = nSerial;
        for (s32 i = 0; i < 2; ++i) {
            m_anCount[i] = m_anCount[i] >= 2 ? 1 : 0;
            m_abArmed[i] = 1;
        }
    }

    // 4. Press counting: index 0 is assignment 3, index 1 assignment 2.
    const u32 auButton[2] = {uA3, uA2};
    for (s32 i = 0; i < 2; ++i) {
        if ((uTrig & auButton[i]) != 0) {
            // The timer holds the time since this button's last press. A gap above 12 starts a new
            // series at 1; a gap of exactly 12 still continues the old one.
            m_anCount[i] = m_afTimer[i] > kPressGap ? 1 : m_anCount[i] + 1;
            m_afTimer[i] = 0.0f;
        } else if ((uRel & auButton[i]) != 0) {
            m_abArmed[i] = 0;
        }
    }

    // 5. The press limit.
    const s32 nQuarter = p->GetAttackWindow() / 4;
    // A window of 16 gives a limit of 4; a window below 4 divides down to 0 and falls back to 3.
    const s32 nLimit = nQuarter > 0 ? nQuarter : 3;

    // 6.
    m_afTimer[0] += GetFrameStep();
    m_afTimer[1] += GetFrameStep();

    // 7. Lock-on: a long hold recentres; a short press turns to a target.
    if (m_pCameraMgr != nullptr && PartyStageLink().Get().HasBackCamera(m_pCameraMgr) && (uRel & uA4) != 0) {
        // Judged on release, when the length of the hold is known. A short press that finds no
        // target does nothing.
        if (GetHeldFrames(uA4) >= kLockOnHoldFrames) {
            PartyStageLink().Get().RequestRecentre(m_pCameraMgr);
        } else if (CCast* pTarget = CharaCameraLink().Get().FindLockOnTarget(m_pCameraMgr)) {
            p->FaceCharacter(pTarget);
            PartyStageLink().Get().RequestRecentre(m_pCameraMgr);
        }
    }

    // 8. Button pairs.
    bool bRequested = false;
    bool bAccepted = false;
    // Both must be down and one of them newly pressed, so either order works and keeping them held
    // does not repeat the request.
    if ((uHold & kTransformA) != 0 && (uHold & kTransformB) != 0 && (uTrig & (kTransformA | kTransformB)) != 0) {
        bRequested = true;
        bAccepted = p->RequestTransform();
    } else if ((uHold & PAD_DOWN) == 0) {
        for (const PairRule& r : kPairs) {
            if ((uHold & r.uBits) != r.uBits) {
                continue;
            }
            if ((uTrig & r.uBits) != 0) {
                bRequested = true;
                // The joint attack is refused while the leader changes:
                // the change would replace the leader mid-way and leave
                // the partner hidden and held.
                if (r.nAttack < 0) {
                    bAccepted = !PartyStageLink().Get().IsLeaderChanging() && p->RequestSpecial();
                } else {
                    bAccepted = p->RequestAttack(r.nAttack);
                }
            }
            // Leaves the loop even when the held pair was not pressed this step, so a pair further
            // down cannot fire in its place.
            break;
        }
    } else if ((uTrig & PAD_DOWN) != 0) {
        bRequested = true;
        bAccepted = p->RequestSwap();
    }
    // Only the transformation, the pairs and the swap sound a refusal; the single buttons below
    // fail silently.
    if (bRequested && !bAccepted) {
        PlayRefusalSound();
    }

    // 9. Single buttons.
    if (!bRequested) {
        // Skipped after a pair request, even a refused one, so the press that completes a pair
        // does not also start a single attack.
        if ((uTrig & uA1) != 0) {
            p->RequestEvade();
        } else if ((uTrig & uA3) != 0) {
            // With a limit of 3, presses 1 and 2 ask for attack 0 and press 3 for attack 8, or for
            // 0 again if 8 is not possible.
            p->RequestAttack(m_anCount[0] < nLimit ? 0 : (p->CanAttack(8) ? 8 : 0));
        } else if ((uTrig & uA2) != 0) {
            p->RequestAttack(m_anCount[1] < nLimit ? 1 : (p->CanAttack(9) ? 9 : 1));
        } else if ((uTrig & uA0) != 0) {
            p->RequestAttack(22);
        } else {
            bool bDone = false;
            if ((uHold & uA3) != 0 && m_abArmed[0] != 0) {
                bDone = p->RequestAttack(10);
            }
            if (!bDone && (uHold & uA2) != 0 && m_abArmed[1] != 0) {
                bDone = p->RequestAttack(11);
            }
            // The charged attack goes out on release, and only if no earlier request of this step
            // was accepted.
            if (!bDone && (uRel & uA3) != 0 && p->IsChargeReady(0)) {
                bDone = p->RequestAttack(12);
            }
            if (!bDone && (uRel & uA2) != 0 && p->IsChargeReady(1)) {
                p->RequestAttack(13);
            }
        }
    }

    // 10. Charge holds.
    if ((uHold & uA3) != 0 && m_abArmed[0] != 0) {
        p->HoldAttack(0);
    }
    if ((uHold & uA2) != 0 && m_abArmed[1] != 0) {
        p->HoldAttack(1);
    }

    // 11. Movement.
    return bMoved ? p->RequestMove(vMove) : false;
}

void CBrainPad::Struggle()
{
    CStoryPlayable* p = Owner();
    if (p == nullptr) {
        return;
    }
    Vector4* apPrev[2] = {&m_vPrevRight, &m_vPrevLeft};
    const s32 aiStick[2] = {1, 0};
    for (s32 i = 0; i < 2; ++i) {
        StickVector s;
        if (GetStickVector(&s, aiStick[i], kDeadZoneByte)) {
            const Vector4 v(s.fX, s.fY, 0.0f, 0.0f);
            // The comparison is with the previous step, so a stick held still at full tilt gives 1
            // and does not count. A centred stick stores the z axis, which gives 0 against any
            // stick vector, so the next push counts at once.
            if (Dot3(v, *apPrev[i]) < kSwingDot) {
                p->Struggle();
            }
            *apPrev[i] = v;
        } else {
            *apPrev[i] = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
        }
    }
    // Buttons and directions are tested apart from the sticks, so one step can add up to four
    // struggles.
    const u32 uTrig = GetButtonTrigger();
    if ((uTrig & kStruggleButtons) != 0) {
        p->Struggle();
    }
    if ((uTrig & kStruggleDirections) != 0) {
        p->Struggle();
    }
}
