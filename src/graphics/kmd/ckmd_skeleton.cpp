// The skeleton of a model: nodes linked to the joint matrices of a motion,
// node world matrices down the parent chain, skin matrices (inverse bind x
// node matrix), and the per-frame update with the texture-scroll phases.
//
// Node links are kept in the model's shape block (the image's link words
// stay 0). A parent index that does not name an earlier node (a damaged
// table, or a node marked through SetNodeInfo) makes the node a root, so
// that no matrix is read from outside the computed ones.
#include <bit>
#include <cmath>
#include <cstring>

#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/ckmo.h"
#include "system/matrix_fast.h"

namespace {

// Added per call of Update and not scaled by elapsed time, so 300 updates move a phase by 1
// whatever the frame rate.
const f32 SCROLL_STEP = std::bit_cast<f32>(0x3B5A740Eu);  // 1/300 per update

// Copied byte by byte, so the table need not be aligned for Matrix44. The index is not checked
// here; callers stay within the node count.
Matrix44 InverseBind(const u8* pInvBinds, s32 i)
{
    Matrix44 m;
    std::memcpy(&m, pInvBinds + size_t(i) * KMD_MATRIX_BYTES, sizeof(Matrix44));
    return m;
}

}  // namespace

// The joint matrix carries a translation relative to the rest position, since CKmo::WriteJoint
// subtracts the bind position. With a bind and node position of 5, a key of 7 is written as 2, and
// adding 5 here gives 7 again.
Matrix44* ComposeJointMatrix(Matrix44* pOut, const Matrix44& joint, const Vector4& position)
{
    *pOut = joint;
    pOut->row[3].x += position.x;
    pOut->row[3].y += position.y;
    pOut->row[3].z += position.z;
    return pOut;
}

const Matrix44* CKmd::GetNodeLink(s32 i) const
{
    return (m_ppLinks != nullptr && m_nodes.Has(i)) ? m_ppLinks[i] : nullptr;
}

void CKmd::BindMotion(const CKmo* pMotion, Matrix44* pJoints)
{
    if (m_ppLinks == nullptr) {
        return;
    }
    // Links already in use are kept, so a second motion replaces only those nodes whose keys it
    // contains and the others go on following the first. Passing null joints clears them all.
    if (!m_uLinksInUse || pJoints == nullptr) {
        for (s32 i = 0; i < m_nodes.GetCount(); ++i) {
            m_ppLinks[i] = nullptr;
        }
    }
    if (pMotion == nullptr || pJoints == nullptr) {
        return;
    }
    const u32* puKeys = pMotion->GetJointKeys();
    const s32 iJoints = puKeys ? pMotion->GetJointCount() : 0;
    for (s32 i = 0; i < m_nodes.GetCount(); ++i) {
        const u32 uKey = m_nodes.GetKey(i);
        for (s32 j = 0; j < iJoints; ++j) {
            // Nodes and joints are matched by key, not by index; when a key occurs twice in the
            // motion, the first joint wins.
            if (puKeys[j] == uKey) {
                m_ppLinks[i] = pJoints + j;
                break;
            }
        }
    }
    // Set even if no key matched. From then on CalcNodeMatrices follows the links, and a node
    // without one stays in its rest position.
    m_uLinksInUse = 1;
}

// Computes all node matrices in one pass in index order, which works because a parent is accepted
// only if its index is lower and its matrix is thus already finished. A null pMask lets every node
// follow its joint.
void CKmd::CalcNodeMatrices(const u8* pMask)
{
    const s32 iNodes = m_nodes.GetCount();
    if (!IsLoaded() || m_pNodeMatrices == nullptr || m_pInvBinds == nullptr || iNodes < 1) {
        return;
    }
    if (m_pJointMatrices == nullptr) {
        m_captured.InitIdentity();
    }
    for (s32 i = 0; i < iNodes; ++i) {
        const Vector4 p(m_nodes.GetPosition(i, 0), m_nodes.GetPosition(i, 1), m_nodes.GetPosition(i, 2), 1.0f);
        Matrix44 local;
        Mat44TranslationFromVector(&local, p);
        if (m_pJointMatrices != nullptr) {
            // Without links in use, joint i drives node i directly.
            const Matrix44* pJoint = m_uLinksInUse ? m_ppLinks[i] : &m_pJointMatrices[i];
            if (pJoint == nullptr) {
                if (i == m_iCapturedNode) {
                    m_captured = local;
                }
            } else if (i == m_iCapturedNode) {
                // The captured node's joint pose goes into m_captured while local keeps the plain
                // rest translation. Its motion is thereby taken out of the skeleton and does not
                // reach its children. pMask has no say here.
                ComposeJointMatrix(&m_captured, *pJoint, p);
            } else if (pMask == nullptr || pMask[i] != 0) {
                // A mask byte of 0 leaves the node at its rest translation, though it still
                // follows its parent.
                ComposeJointMatrix(&local, *pJoint, p);
            }
        }
        const s32 iParent = m_nodes.GetParent(i);
        if (iParent >= 0 && iParent < i) {
            Mat44Multiply(&m_pNodeMatrices[i], local, m_pNodeMatrices[iParent]);
        } else {
            m_pNodeMatrices[i] = local;
        }
    }
}

// Reads the stored node matrices, so CalcNodeMatrices must have run for this pose first. The
// inverse bind matrix takes a vertex into the node's space and the node matrix takes it to its
// posed place, hence the order of the product.
void CKmd::CalcSkinMatrices(Matrix44* pOut) const
{
    if (!IsLoaded() || m_nodes.GetCount() < 1 || pOut == nullptr || m_pNodeMatrices == nullptr ||
        m_pInvBinds == nullptr) {
        return;
    }
    for (s32 i = 0; i < m_nodes.GetCount(); ++i) {
        Mat44Multiply(&pOut[i], InverseBind(m_pInvBinds, i), m_pNodeMatrices[i]);
    }
}

void CKmd::PreMultiplyNodeMatrices(const Matrix44* pMatrices, const s32* piNodes, s32 iCount)
{
    if (!IsLoaded() || m_nodes.GetCount() < 1 || pMatrices == nullptr || piNodes == nullptr ||
        m_pNodeMatrices == nullptr || m_pInvBinds == nullptr) {
        return;
    }
    for (s32 k = 0; k < iCount; ++k) {
        const s32 v = piNodes[k];
        if (m_nodes.Has(v)) {
            // pMatrices is indexed by node number, not by position in the list: a list of {4}
            // reads pMatrices[4]. Children already computed are not updated, and a node listed
            // twice is multiplied twice.
            Mat44Multiply(&m_pNodeMatrices[v], pMatrices[v], m_pNodeMatrices[v]);
        }
    }
}

void CKmd::CalcSkinMatrix(Matrix44* pOut, s32 i, const Matrix44& m) const
{
    if (IsLoaded() && m_pInvBinds != nullptr && m_nodes.Has(i)) {
        Mat44Multiply(pOut, InverseBind(m_pInvBinds, i), m);
    }
}

// Links each listed node to the model's own joint matrix of the same index. Once links are in use,
// nodes left without one no longer follow their joint.
void CKmd::LinkNodes(const s32* piNodes, s32 iCount)
{
    if (m_ppLinks == nullptr || piNodes == nullptr) {
        return;
    }
    for (s32 k = 0; k < iCount; ++k) {
        const s32 v = piNodes[k];
        if (m_nodes.Has(v)) {
            m_ppLinks[v] = m_pJointMatrices != nullptr ? m_pJointMatrices + v : nullptr;
        }
    }
    m_uLinksInUse = 1;
}

void CKmd::UnlinkNodes(const s32* piNodes, s32 iCount)
{
    if (m_ppLinks == nullptr) {
        return;
    }
    // A null list means all nodes.
    if (piNodes == nullptr) {
        for (s32 i = 0; i < m_nodes.GetCount(); ++i) {
            m_ppLinks[i] = nullptr;
        }
    } else {
        for (s32 k = 0; k < iCount; ++k) {
            if (m_nodes.Has(piNodes[k])) {
                m_ppLinks[piNodes[k]] = nullptr;
            }
        }
    }
    // The flag drops even when only some nodes were listed. CalcNodeMatrices then goes back to
    // joint i for node i, and the next BindMotion clears the links that remain.
    m_uLinksInUse = 0;
}

void CKmd::ScrollPhase(f32* pfPhase, s16 iSpeed) const
{
    if (iSpeed == 0) {
        return;
    }
    // The phase at which the offset has moved by one whole texture: speed 51 is 0.2 per unit of
    // phase, so the period is 5. The absolute value lets negative speeds wrap as well, and speed 0
    // has returned above, before the division.
    const f32 fPeriod = std::fabs(1.0f / (f32(iSpeed) / 255.0f));
    *pfPhase += SCROLL_STEP;
    // The period is subtracted instead of setting the phase to 0, so the overshoot is kept and the
    // scroll does not jerk: 5.002 becomes 0.002 with a period of 5.
    if (*pfPhase > fPeriod) {
        *pfPhase -= fPeriod;
    }
}

void CKmd::Update()
{
    if (!IsLoaded()) {
        return;
    }
    // Done before the freeze test, so m_uScrollFrozen stops only the texture scroll and skinning
    // goes on.
    if (m_pSkinMatrices != nullptr) {
        CalcSkinMatrices(m_pSkinMatrices);
    }
    if (m_uScrollFrozen) {
        return;
    }
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        for (s32 e = 0; e < m_pGroups[g].iEntryCount; ++e) {
            DrawEntry& entry = m_pGroups[g].pEntries[e];
            if (entry.iKind != KMD_ENTRY_MATERIAL) {
                continue;
            }
            const KmdMaterialView material(entry.pData);
            for (s32 j = 0; j < material.GetSlotCount(); ++j) {
                // The same slots are passed over as in ApplyMaterial, so a slot without a texture
                // keeps its phase.
                if (SlotTexture(material, j) == nullptr) {
                    continue;
                }
                ScrollPhase(&entry.afScrollU[j], material.GetScrollU(j));
                ScrollPhase(&entry.afScrollV[j], material.GetScrollV(j));
            }
        }
    }
}
