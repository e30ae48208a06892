// The camera manager's view effects (the shake and the four override
// channels), its lock-on search and its look rotations.
#include <algorithm>
#include <cmath>

#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "stage/ccameramgr.h"
#include "system/random_gen.h"

namespace {

// Rates of the effect requests' indices.
constexpr f32 kEffectRates[5] = {1.0f, 0.3f, 0.15f, 0.075f, 0.02f};

// Rate indices come from action-table rows; keep them inside the table.
s32 ClampRateIndex(s32 i)
{
    return std::clamp(i, 0, 4);
}

// Index 0 goes the whole way in one step, index 4 only 2 percent of it; 9 reads as 4.
f32 Rate(s32 i)
{
    return kEffectRates[ClampRateIndex(i)];
}

Vector4 Turned(const Matrix44& m, const Vector4& v)
{
    Vector4 out;
    Mat44TransformNormal(&out, v, m);
    return out;
}

Vector4 Plus(const Vector4& a, const Vector4& b)
{
    return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w);
}

// The draw order z, y, x fixes which axis gets which number of the random sequence.
Vector4 RandomOffset(f32 a)
{
    RandomGen& r = GetRandomGen();
    const f32 z = r.GetFloatRange(-a, a);
    const f32 y = r.GetFloatRange(-a, a);
    const f32 x = r.GetFloatRange(-a, a);
    return Vector4(x, y, z, 0.0f);
}

}  // namespace

// Pitch is linear in the unit height, not an arcsine: n.y = 0.5 gives -CAMERA_PI / 4, straight up
// gives -CAMERA_PI / 2. Yaw 0 looks along +z.
void CCameraMgr::DirectionToRotation(Matrix44* pOut, const Vector4& dir)
{
    Vector4 n;
    Vec4Normalize3(&n, dir);
    MakeRotationMatrixFromVec(pOut, Vector4(-n.y * CAMERA_PI * 0.5f, std::atan2(n.x, n.z), 0.0f, 0.0f));
}

void CCameraMgr::LookRotation(Matrix44* pOut, const Vector4& from, const Vector4& to)
{
    const Vector4 d = to.Sub(from);
    // Points this close give no usable direction, so the result is the identity.
    if (Vec4LengthSq3(d) < 0.001f) {
        Mat44Identity(pOut);
        return;
    }
    DirectionToRotation(pOut, d);
}

void CCameraMgr::LookRotationFlat(Matrix44* pOut, const Vector4& from, const Vector4& to)
{
    Vector4 a = from;
    Vector4 b = to;
    a.w = 0.0f;
    b.w = 0.0f;
    LookRotation(pOut, a, b);
}

void CCameraMgr::PulseZoom(f32 fScale, f32 fTime, f32 fEaseTime)
{
    if (m_iMode == CAMERA_MODE_BACK) {
        m_back.PulseZoom(fScale, fTime, fEaseTime);
    }
}

// The request lasts one step, as StepViewEffects clears it; a caller holds the offset by calling
// again each frame. Null keeps the stored velocity, which a release may have faded already.
void CCameraMgr::MoveEye(const Vector4* pVelocity, s32 iDriftRate, s32 iReleaseRate)
{
    m_uRequest |= CAMERA_FX_MOVE_EYE;
    if (pVelocity != nullptr) {
        m_vVelocity0 = *pVelocity;
    }
    m_iDrift0 = ClampRateIndex(iDriftRate);
    m_iRelease0 = ClampRateIndex(iReleaseRate);
}

void CCameraMgr::MoveTarget(const Vector4* pVelocity, s32 iDriftRate, s32 iReleaseRate)
{
    m_uRequest |= CAMERA_FX_MOVE_TARGET;
    if (pVelocity != nullptr) {
        m_vVelocity2 = *pVelocity;
    }
    m_iDrift2 = ClampRateIndex(iDriftRate);
    m_iRelease2 = ClampRateIndex(iReleaseRate);
}

// The rate is used after the requests stop, when StepChannels leads the target back.
void CCameraMgr::FreezeTarget(s32 iReturnRate)
{
    m_uRequest |= CAMERA_FX_FREEZE_TARGET;
    m_iReturn3 = ClampRateIndex(iReturnRate);
}

void CCameraMgr::Shake(f32 fStrength, f32 fDuration, bool bIgnoreDistance, const Vector4* pSource)
{
    if (m_pActive == nullptr) {
        return;
    }
    // A stronger shake still in its first half is not replaced. The new strength is compared
    // before the distance fade.
    if (m_fShakeTimer > 0.0f && m_fShakeStrength > fStrength && m_fShakeTimer / m_fShakeDuration > 0.5f) {
        return;
    }
    Vector4 position, target;
    m_pActive->GetPosition(&position);
    m_pActive->GetTarget(&target);
    if (!bIgnoreDistance && pSource != nullptr) {
        const f32 d = Vec4Distance3(position, *pSource);
        if (d > 2500.0f) {
            return;
        }
        // Full strength below 800, zero at 2500: at 1650 the factor is 1 - 850 / 1700 = 0.5.
        if (d >= 800.0f) {
            fStrength *= 1.0f - (d - 800.0f) / 1700.0f;
        }
    }
    m_fShakeStrength = fStrength;
    m_fShakeDuration = fDuration;
    m_fShakeTimer = fDuration;
    m_vShakeOffset = RandomOffset(std::min(Vec4Distance3(position, target) / 300.0f, 1.0f));
}

// Channels 0 and 1 drive the eye, 2 and 3 the target. A channel starts on a request and, once the
// requests stop, releases until its active bit drops. The rising order lets channel 1 override 0
// and channel 3 override 2.
void CCameraMgr::StepChannels(const Vector4& p, Vector4* pEye, Vector4* pTarget, Vector4* pTrueTarget,
                              bool* pbEyeKept, bool* pbTargetKept)
{
    const Vector4& t = *pTrueTarget;
    for (s32 c = 0; c < 4; ++c) {
        const u32 uBit = 1u << c;
        const bool bRequested = (m_uRequest & uBit) != 0;
        // Starts from the camera's present point so that the blend doesn't jump; a request renewed
        // during the release keeps the channel's own point.
        if (bRequested && (m_uActive & uBit) == 0) {
            switch (c) {
            case 0:
                m_vEye0 = p;
                break;
            case 1:
                m_vEye1 = p;
                break;
            case 2:
                m_vTarget2 = t;
                break;
            default:
                m_vTarget3 = t;
                break;
            }
            m_uActive |= uBit;
        }
        if (bRequested) {
            Matrix44 m;
            if (c == 0) {
                LookRotationFlat(&m, p, t);
                m_vEye0 = LerpVec(m_vEye0, Plus(p, Turned(m, m_vVelocity0)), Rate(m_iDrift0));
            } else if (c == 2) {
                LookRotationFlat(&m, p, t);
                m_vTarget2 = LerpVec(m_vTarget2, Plus(t, Turned(m, m_vVelocity2)), Rate(m_iDrift2));
            }
        } else if ((m_uActive & uBit) != 0) {
            Matrix44 m;
            switch (c) {
            case 0:
                LookRotationFlat(&m, p, t);
                // The offset fades by the release rate and ends below length 1: 10 at rate 0.3
                // goes 7, 4.9, 3.43, 2.4, 1.68, 1.18 and ends at 0.82.
                m_vVelocity0 = m_vVelocity0.Scale(1.0f - Rate(m_iRelease0));
                m_vEye0 = Plus(p, Turned(m, m_vVelocity0));
                // The ending step writes its point here, as the cleared bit skips the block below.
                // The false flag makes StepViewEffects save this eye instead of the camera's own.
                if (Vec4LengthSq3(m_vVelocity0) < 1.0f) {
                    *pEye = m_vEye0;
                    *pbEyeKept = false;
                    m_uActive &= ~uBit;
                }
                break;
            // No fade: the frozen eye is given once more, then the channel ends.
            case 1:
                *pEye = m_vEye1;
                *pbEyeKept = false;
                m_uActive &= ~uBit;
                break;
            case 2:
                LookRotationFlat(&m, p, t);
                m_vVelocity2 = m_vVelocity2.Scale(1.0f - Rate(m_iRelease2));
                m_vTarget2 = Plus(t, Turned(m, m_vVelocity2));
                if (Vec4LengthSq3(m_vVelocity2) < 1.0f) {
                    *pTarget = m_vTarget2;
                    *pbTargetKept = false;
                    m_uActive &= ~uBit;
                }
                break;
            default: {
                Vector4 d = t.Sub(m_vTarget3);
                const f32 fLen = Vec4Length3(d);
                if (fLen < 10.0f) {
                    m_vTarget3 = t;
                    *pTarget = m_vTarget3;
                    *pbTargetKept = false;
                    m_uActive &= ~uBit;
                    break;
                }
                // Moves at least 10 units, or the return would slow without end: at rate 0.15, 100
                // away moves 15, but 40 away gives 6, raised to 10.
                d = d.Scale(Rate(m_iReturn3));
                const f32 fStep = Vec4Length3(d);
                if (fStep < 10.0f) {
                    d = fStep > 0.0f ? d.Scale(10.0f / fStep) : t.Sub(m_vTarget3).Scale(10.0f / fLen);
                }
                m_vTarget3 = Plus(m_vTarget3, d);
                break;
            }
            }
        }
        if ((m_uActive & uBit) != 0) {
            switch (c) {
            case 0:
                *pEye = m_vEye0;
                break;
            case 1:
                *pEye = m_vEye1;
                break;
            case 2:
                *pTarget = m_vTarget2;
                break;
            default:
                *pTarget = m_vTarget3;
                break;
            }
        }
    }
}

bool CCameraMgr::StepShake(const Vector4& p, const Vector4& t, Vector4* pEye, Vector4* pTarget)
{
    if (m_fShakeTimer <= 0.0f) {
        return false;
    }
    const f32 a = std::min(Vec4Distance3(p, t) / 300.0f, 1.0f);
    Vector4 v;
    // Looks for an offset that points against the last one, so that the view swings back; the
    // tenth draw is taken regardless.
    for (s32 i = 0; i < 10; ++i) {
        v = RandomOffset(a);
        if (Vec4Dot3(v, m_vShakeOffset) < 0.0f) {
            break;
        }
    }
    // The shake fades with the time left: strength 4 with 15 of 30 left scales by 2. Eye and
    // target move alike, so the view shifts without turning.
    m_vShakeOffset = v.Scale(m_fShakeTimer / m_fShakeDuration * m_fShakeStrength);
    *pEye = Plus(*pEye, m_vShakeOffset);
    *pTarget = Plus(*pTarget, m_vShakeOffset);
    m_fShakeTimer -= CameraFrameStep();
    return true;
}

void CCameraMgr::StepViewEffects()
{
    if (m_pActive == nullptr) {
        return;
    }
    Vector4 p, t;
    m_pActive->GetPosition(&p);
    m_pActive->GetTarget(&t);
    Vector4 eye = p;
    Vector4 target = t;
    bool bEyeKept = true;
    bool bTargetKept = true;
    bool bApplied = false;
    if ((m_uRequest | m_uActive) != 0) {
        StepChannels(p, &eye, &target, &t, &bEyeKept, &bTargetKept);
        bApplied = true;
    }
    if (StepShake(p, t, &eye, &target)) {
        bApplied = true;
    }
    if (!bApplied) {
        return;
    }
    // An effect can push the eye through a wall, so these modes correct the changed view before it
    // is set.
    if (m_iMode == CAMERA_MODE_BACK || m_iMode == CAMERA_MODE_LOCKON) {
        CGameCamera& cam = m_iMode == CAMERA_MODE_BACK ? static_cast<CGameCamera&>(m_back) : m_lockOn;
        Vector4 e2, t2;
        bool bHit = false;
        cam.AvoidWalls(eye, target, eye, target, p, t, &e2, &t2, &bHit);
        eye = e2;
        target = t2;
        if ((m_uRequest & CAMERA_FX_FREEZE_TARGET) != 0) {
            cam.SetFollowTarget(false);
            // The frozen target is then saved below, whatever the kept flag says.
            t = target;
        } else {
            cam.SetFollowTarget(true);
        }
    }
    m_pActive->SetPosition(eye);
    m_pActive->SetTarget(target);
    m_pActive->BuildView();
    m_pActive->BuildProjection();
    // Saves the camera's own view while a channel holds or fades, and the effect's view on the
    // step it ends.
    m_vSavedEye = bEyeKept ? p : eye;
    m_vSavedTarget = bTargetKept ? t : target;
    m_bSavedValid = 1;
    // Cleared last, because the freeze test above still reads it.
    m_uRequest = 0;
}

CCast* CCameraMgr::FindLockOnTarget()
{
    const CCastCtrl* pList = GetCastCtrl(1);
    if (m_pPlayer == nullptr || pList == nullptr || m_pActive == nullptr) {
        return nullptr;
    }
    CCameraCharaQuery& q = GetCameraCharaQuery();
    const s32 nCount = pList->GetCount();
    Vector4 eye, rotation;
    m_pActive->GetPosition(&eye);
    m_pActive->GetRotation(&rotation);
    const f32 fFov = m_pActive->GetFov();
    const s32 iKind = m_pPlayer->GetKind();
    const Vector4 forward(std::sin(rotation.y), 0.0f, std::cos(rotation.y), 0.0f);
    const f32 fPlayerYaw = m_pPlayer->GetRotation()->y;
    const Vector4 facing(std::sin(fPlayerYaw), 0.0f, std::cos(fPlayerYaw), 0.0f);
    const Vector4& playerPos = *m_pPlayer->GetPosition();
    CCast* pBest = nullptr;
    f32 fBest = 0.0f;
    for (s32 i = 0; i < nCount; ++i) {
        CCast* pCast = pList->GetAppended(i);
        if (pCast == nullptr || !q.IsCharacter(pCast) || !q.IsActive(pCast) || q.IsDead(pCast) ||
            pCast->GetKind() == iKind) {
            continue;
        }
        const Vector4& pos = *pCast->GetPosition();
        Vector4 v(pos.x - eye.x, pos.y + pCast->GetHeight() - eye.y, pos.z - eye.z, 0.0f);
        // The limit is 3500 units, squared.
        if (Vec4LengthSq3(v) > 12250000.0f) {
            continue;
        }
        Vec4Normalize3(&v, v);
        // With a field of view of CAMERA_PI / 3 the dot product must reach 2/3, about 48 degrees
        // off the level forward direction.
        if (Vec4Dot3(v, forward) < 1.0f - fFov / CAMERA_PI) {
            continue;
        }
        Vector4 dir;
        Vec4Normalize3(&dir, pos.Sub(playerPos));
        // 850 away straight ahead scores 2000 - 1000 + 1000 = 2000; 340 away but behind scores
        // 2000 - 400 - 1000 = 600.
        const f32 fScore =
            2000.0f - Vec4Distance3(playerPos, pos) * 2000.0f / 1700.0f + 1000.0f * Vec4Dot3(dir, facing);
        // Scores can be negative, so the first candidate is taken whatever it has; a tie keeps the
        // earlier one.
        if (pBest == nullptr || fScore > fBest) {
            pBest = pCast;
            fBest = fScore;
        }
    }
    return pBest;
}
