// Model instance: the three motion slots, their cross-fades and the pose.
//
// Each slot poses the nodes its joints reach (pairs joint -> node, built
// when a slot's motion changes), slot 0 first, so a node reached by several
// slots shows the highest. A cross-fade happens inside one slot only: from
// the held pose of its previous motion to the new motion, over the blend
// length in frames of the new motion. Each slot keeps its own map from the
// joints of its motion to those of its previous motion.
#include <cmath>

#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmodelinst.h"

// Resets frame, loop frame, speed, end frame and blend timer, so calls such as SetSpeed or
// SetEndFrame must follow this one. The blend length is kept from before. The outgoing motion
// becomes the source of the cross-fade, held at its last frame; a fade still running loses its
// older source.
void CModelInst::SetMotion(CKmo* pMotion, bool bLoop, s32 iSlot)
{
    if (!ValidSlot(iSlot)) {
        return;
    }
    const s32 s = iSlot;
    m_apPrevMotion[s] = m_apMotion[s];
    m_afPrevFrame[s] = m_afFrame[s];
    m_bMotionSetChanged = true;
    // Matters when the end was lowered below the current frame: a 100-frame motion at frame 60
    // whose end was set to 40 is held at 40.
    if (m_apPrevMotion[s] != nullptr && f32(m_apPrevMotion[s]->GetFrameCount()) > m_afEnd[s] &&
        m_afPrevFrame[s] >= m_afEnd[s]) {
        m_afPrevFrame[s] = m_afEnd[s];  // stopped early: held at its stop frame
    }
    m_afLoopFrame[s] = 0.0f;
    m_afFrame[s] = 0.0f;
    m_abLoop[s] = bLoop;
    m_afSpeed[s] = 1.0f;
    m_afEnd[s] = 0.0f;
    m_afBlendTimer[s] = 0.0f;
    m_apMotion[s] = pMotion;
    if (pMotion != nullptr) {
        m_afEnd[s] = f32(pMotion->GetFrameCount());
        if (m_iCapturedNode >= 0) {
            pMotion->SetJointBlendEnabled(m_iCapturedNode, 0);  // the captured joint is never cross-faded
        }
    }
}

void CModelInst::ClearMotions()
{
    for (s32 s = 0; s < MODELINST_SLOTS; ++s) {
        ClearMotion(s);
    }
}

// The end, speed, loop and blend settings stay as they were. The pairs are not rebuilt either, as
// m_bMotionSetChanged is not set; UpdateMotion just skips the empty slot.
void CModelInst::ClearMotion(s32 iSlot)
{
    if (ValidSlot(iSlot)) {
        m_apMotion[iSlot] = nullptr;
        m_afFrame[iSlot] = 0.0f;
        m_apPrevMotion[iSlot] = nullptr;
        m_afPrevFrame[iSlot] = 0.0f;
    }
}

// The getters accept a slot number out of range and answer null, 0 or false for it.
CKmo* CModelInst::GetMotion(s32 iSlot) const { return ValidSlot(iSlot) ? m_apMotion[iSlot] : nullptr; }
CKmo* CModelInst::GetPreviousMotion(s32 iSlot) const { return ValidSlot(iSlot) ? m_apPrevMotion[iSlot] : nullptr; }
f32 CModelInst::GetMotionFrame(s32 iSlot) const { return ValidSlot(iSlot) ? m_afFrame[iSlot] : 0.0f; }
f32 CModelInst::GetEndFrame(s32 iSlot) const { return ValidSlot(iSlot) ? m_afEnd[iSlot] : 0.0f; }
f32 CModelInst::GetSpeed(s32 iSlot) const { return ValidSlot(iSlot) ? m_afSpeed[iSlot] : 0.0f; }
f32 CModelInst::GetBlendFrames(s32 iSlot) const { return ValidSlot(iSlot) ? m_afBlendLength[iSlot] : 0.0f; }
f32 CModelInst::GetBlendTimer(s32 iSlot) const { return ValidSlot(iSlot) ? m_afBlendTimer[iSlot] : 0.0f; }
bool CModelInst::IsLooping(s32 iSlot) const { return ValidSlot(iSlot) && m_abLoop[iSlot]; }

// Poses the instance at once. The zero step keeps frames and fades of all slots from advancing,
// but the clamp or wrap at the end frame still applies, and hand poses are reset as in any other
// update.
void CModelInst::SetMotionFrame(f32 fFrame, s32 iSlot)
{
    if (!ValidSlot(iSlot)) {
        return;
    }
    m_afFrame[iSlot] = fFrame;
    UpdateMotion(0.0f);
    UpdateMatrices(nullptr);
}

void CModelInst::SetEndFrame(f32 fFrame, s32 iSlot)
{
    if (ValidSlot(iSlot)) m_afEnd[iSlot] = fFrame;
}
void CModelInst::SetLoopFrame(f32 fFrame, s32 iSlot)
{
    if (ValidSlot(iSlot)) m_afLoopFrame[iSlot] = fFrame;
}
void CModelInst::SetSpeed(f32 fSpeed, s32 iSlot)
{
    if (ValidSlot(iSlot)) m_afSpeed[iSlot] = fSpeed;
}
void CModelInst::SetBlendFrames(f32 fFrames, s32 iSlot)
{
    if (ValidSlot(iSlot)) m_afBlendLength[iSlot] = fFrames;
}

// Forward motion counts as ended one frame early: with end frame 30 it is true from 29. Backward
// motion ends when the frame has come down to the end frame. SetMotion leaves frame 0 and the end
// at the frame count, which already counts as ended for a negative speed, so backward play needs
// both set first.
bool CModelInst::IsMotionEnd(s32 iSlot) const
{
    if (m_pModel == nullptr || !ValidSlot(iSlot)) {
        return true;
    }
    if (m_abLoop[iSlot]) {
        return false;
    }
    if (m_apMotion[iSlot] == nullptr) {
        return true;
    }
    if (m_afSpeed[iSlot] < 0.0f) {
        return m_afEnd[iSlot] >= m_afFrame[iSlot];
    }
    return m_afFrame[iSlot] >= m_afEnd[iSlot] - 1.0f;
}

// SetMotion reads the captured node, so a motion set before this call keeps its blending on that
// joint.
void CModelInst::SetCapturedNode(s32 iNode)
{
    if (m_pModel != nullptr) {
        m_pModel->SetCapturedNode(iNode);
        m_iCapturedNode = iNode;
    } else {
        m_iCapturedNode = -1;
    }
}

void CModelInst::GetCapturedMatrix(Matrix44* pOut) const
{
    if (pOut == nullptr) {
        return;
    }
    if (m_pModel != nullptr) {
        m_pModel->GetCapturedMatrix(pOut);
    } else {
        pOut->InitIdentity();
    }
}

// Matches joints to nodes by key and stores them slot after slot. Slot s owns the pairs from
// m_aiPairBound[s] up to, not including, m_aiPairBound[s + 1]; 30, 0 and 5 pairs give upper bounds
// 30, 30 and 35. The capacity n also limits the node search, and GetKey does not check its index,
// so n must not exceed the model's node count.
void CModelInst::BuildPairs()
{
    const KmdNodeTable nodes = m_pModel->GetNodes();
    const s32 n = m_iPairCapacity;
    s32 i = 0;
    for (s32 s = 0; s < MODELINST_SLOTS; ++s) {
        const CKmo* pMotion = m_apMotion[s];
        const u32* puKeys = pMotion != nullptr ? pMotion->GetJointKeys() : nullptr;
        const s32 iJoints = puKeys != nullptr ? pMotion->GetJointCount() : 0;
        s32 d = -1;
        // Joints past the joint buffer are never evaluated, so they pose nothing.
        for (s32 k = 0; k < iJoints && k < m_iJointCount && i < n; ++k) {
            if (!pMotion->IsJointEnabled(k)) {
                continue;
            }
            s32 l = -1;
            // The search starts just after the last node found, so joints in node order match on
            // the first comparison. Only when nothing follows does it go back: after node 4, a
            // joint for node 2 is tried against 5 and up, then 3, then 2.
            for (s32 c = d + 1; c < n && l < 0; ++c) {
                if (nodes.GetKey(c) == puKeys[k]) l = c;
            }
            for (s32 c = d - 1; c >= 0 && l < 0; --c) {
                if (nodes.GetKey(c) == puKeys[k]) l = c;
            }
            if (l < 0) {
                continue;
            }
            m_piPairJoint[i] = k;
            m_piPairNode[i] = l;
            ++i;
            d = l;
        }
        m_aiPairBound[s + 1] = i;
    }
}

// Gives each joint of the new motion the index of the joint with the same key in the previous
// motion, or -1 if there is none. A slot lacking either motion keeps its old map, which is rebuilt
// once SetMotion has flagged a change.
void CModelInst::BuildJointMaps()
{
    for (s32 s = 0; s < MODELINST_SLOTS; ++s) {
        const CKmo* pMotion = m_apMotion[s];
        const CKmo* pPrev = m_apPrevMotion[s];
        if (pMotion == nullptr || pPrev == nullptr) {
            continue;
        }
        const u32* puKeys = pMotion->GetJointKeys();
        const u32* puPrevKeys = pPrev->GetJointKeys();
        const s32 iJoints = puKeys != nullptr ? pMotion->GetJointCount() : 0;
        const s32 iPrevJoints = puPrevKeys != nullptr ? pPrev->GetJointCount() : 0;
        s32* pMap = m_apiJointMap[s];
        for (s32 j = 0; j < iJoints && j < m_iJointCount; ++j) {
            pMap[j] = -1;
            for (s32 k = 0; k < iPrevJoints; ++k) {
                if (puPrevKeys[k] == puKeys[j]) {
                    pMap[j] = k;
                    break;
                }
            }
        }
    }
}

void CModelInst::EvaluateSlot(s32 s, f32 fDt)
{
    CKmo* pMotion = m_apMotion[s];
    // The joint buffer is this instance's output slot in the motion; the
    // limit lets evaluation fill all of it.
    pMotion->SetOutput(m_pJointBuffer, m_iSerial, m_iJointCount);
    pMotion->SetJointLimit(m_iJointCount - 1, m_iSerial);

    // The step scales with the slot's speed and drives both the frame and the fade, so a motion at
    // double speed also fades in twice as fast.
    const f32 fStep = m_afSpeed[s] * fDt;
    f32 w = 1.0f;
    f32 pf = 0.0f;
    CKmo* pPrev = m_apPrevMotion[s];
    if (pPrev != nullptr) {
        pf = m_afPrevFrame[s];
        if (m_afBlendLength[s] == 0.0f) {
            pPrev = nullptr;
            w = 0.0f;
            pf = 0.0f;
        } else {
            // The timer moves before the weight is taken. With length 10 and step 2 the weights
            // are 0.2, 0.4, 0.6 and 0.8; on the fifth update w stays 1 and the source is dropped.
            m_afBlendTimer[s] += fStep;
            if (m_afBlendTimer[s] >= m_afBlendLength[s]) {
                m_afBlendTimer[s] = m_afBlendLength[s];
                m_apPrevMotion[s] = nullptr;  // the fade is over; this update still passes the source
            } else {
                w = m_afBlendTimer[s] / m_afBlendLength[s];
            }
        }
    }
    const f32 cf = m_afFrame[s];
    const s32* pMap = m_apiJointMap[s];
    const s32 iInterpolate = m_bInterpolation ? 1 : 0;
    // Both poses come from one motion object, so one frame is set on it and the other is passed as
    // an argument. Where the roles swap, the weight becomes 1 - w: at w = 0.25 the call gets 0.75.
    if (pPrev == pMotion) {
        // Restarted in its own slot: the later frame of the two evaluates.
        if (pf > cf) {
            pMotion->SetFrame(cf);
            pMotion->EvaluateBlend(pPrev, w, pf, 0, m_iSerial, pMap, iInterpolate);
        } else {
            pPrev->SetFrame(pf);
            pPrev->EvaluateBlend(pMotion, 1.0f - w, cf, 0, m_iSerial, pMap, iInterpolate);
        }
    } else {
        if (pPrev != nullptr) {
            pPrev->SetFrame(pf);
        }
        pMotion->SetFrame(cf);
        pMotion->EvaluateBlend(pPrev, w, pf, 0, m_iSerial, pMap, iInterpolate);
    }

    // The slots share one joint buffer, so the result must be copied out before the next slot
    // evaluates. Later slots overwrite nodes that earlier ones posed.
    Matrix44* pLocal = m_apBuffer[MODELINST_LOCAL];
    for (s32 j = m_aiPairBound[s]; j < m_aiPairBound[s + 1]; ++j) {
        pLocal[m_piPairNode[j]] = m_pJointBuffer[m_piPairJoint[j]];
    }

    f32& f = m_afFrame[s];
    const f32 fEnd = m_afEnd[s];
    // The frame advances after the pose is taken, so a new motion shows frame 0 on its first
    // update.
    f += fStep;
    if (m_abLoop[s]) {
        // The overshoot is carried past the loop point: with end 30 and loop frame 10, 31.5
        // becomes 11.5. If a large step still lands beyond the end, the frame restarts at the loop
        // frame.
        if (f > fEnd) {
            f = f - fEnd + m_afLoopFrame[s];
            if (f > fEnd) {
                f = m_afLoopFrame[s];
            }
        }
    } else if (m_afSpeed[s] < 0.0f) {
        // Backward play stops at the end frame, but never below 0.
        if (f <= fEnd) {
            f = fEnd >= 0.0f ? fEnd : 0.0f;
        }
    } else if (f > fEnd) {
        f = fEnd;
    }
}

void CModelInst::UpdateMotion(f32 fDt)
{
    if (m_pModel == nullptr || m_pParent != nullptr || m_piPairNode == nullptr) {
        return;
    }
    Matrix44* pLocal = m_apBuffer[MODELINST_LOCAL];
    // Pairs past the last slot's bound are hand poses. They must be reset before BuildPairs runs,
    // because it may overwrite the entries that name their nodes.
    for (s32 j = m_aiPairBound[MODELINST_SLOTS]; j < m_iDrivenCount; ++j) {
        pLocal[m_piPairNode[j]].InitIdentity();  // hand poses last one update
    }
    m_iDrivenCount = m_aiPairBound[MODELINST_SLOTS];
    if (m_bMotionSetChanged) {
        m_bMotionSetChanged = false;
        BuildPairs();
        BuildJointMaps();
    }
    m_iDrivenCount = m_aiPairBound[MODELINST_SLOTS];
    bool bPosed = false;
    for (s32 s = 0; s < MODELINST_SLOTS; ++s) {
        if (m_apMotion[s] != nullptr) {
            EvaluateSlot(s, fDt);
            bPosed = true;
        }
    }
    m_bPosed = bPosed;
}
