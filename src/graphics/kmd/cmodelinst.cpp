// Model instance: lifetime, binding, the node arrays and their accessors.
#include "graphics/kmd/cmodelinst.h"

#include <atomic>
#include <bit>
#include <cstdint>

#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"

namespace {

// Binds an instance to a shared CKmd and keeps the arrays that hold this object's pose. SetModel
// sizes one block with LayoutFor, takes it from the caller or the arena, and CarveArrays points
// the members into it. The setters change local and user matrices; UpdateMatrices lends them to
// the model, which fills the world array and the skin buffer that is not current. FlipBuffers then
// swaps the two skin buffers, so it belongs after UpdateMatrices. An instance bound with a
// matching parent holds copies of the parent's array pointers and skips UpdateMatrices.
constexpr s32 INSTANCE_ARENA = 2;

// Serial source: every Init takes the next value (mod 32). Instances are
// set up by several tasks and jobs, so the counter is atomic.
std::atomic<u32> s_uSerialCounter{0};

// Rounds up to a multiple of 16: 20 becomes 32, 16 stays 16. Each part of a block is rounded, so
// the part after it starts aligned too.
size_t CmodelinstAlign16(size_t u) { return (u + 15u) & ~size_t(15u); }

// The fields stand in the order in which CarveArrays walks the block; a new part has to go into
// LayoutFor, Total and CarveArrays together.
struct BlockLayout {
    size_t uNodeArray;   // one of the five
    size_t uPairs;
    size_t uJoints;
    size_t uMap;         // one of the three
    size_t uUserList;
    size_t Total() const { return MODELINST_BUFFERS * uNodeArray + uPairs + uJoints + MODELINST_SLOTS * uMap + uUserList; }
};

// iJoints must have passed through JointCountFor, since a negative value would become a huge size.
// For 3 nodes and 3 joints the pairs take 2 x 4 x 3 = 24 bytes, rounded to 32, and each joint map
// 12, rounded to 16.
BlockLayout LayoutFor(s32 iNodes, s32 iJoints)
{
    const size_t n = size_t(iNodes > 0 ? iNodes : 0);
    const size_t m = size_t(iJoints);
    BlockLayout l;
    l.uNodeArray = CmodelinstAlign16(sizeof(Matrix44) * n);
    l.uPairs = CmodelinstAlign16(2 * sizeof(s32) * n);
    l.uJoints = CmodelinstAlign16(sizeof(Matrix44) * m);
    l.uMap = CmodelinstAlign16(sizeof(s32) * m);
    l.uUserList = CmodelinstAlign16(sizeof(s32) * n);
    return l;
}

// Joint-buffer count for a requested count: the node count for 0 (or less), at least 1.
s32 JointCountFor(s32 iRequested, s32 iNodes)
{
    const s32 m = iRequested > 0 ? iRequested : iNodes;
    return m > 0 ? m : 1;
}

}  // namespace

// Counts no padding, so it is enough for a block that starts on a 16-byte boundary; another start
// costs up to 15 bytes more in SetModel. The result is -1 when the total does not fit an s32.
s32 CModelInst::CalcBlockSize(s32 iNodes, s32 iJoints)
{
    const size_t u = LayoutFor(iNodes, JointCountFor(iJoints, iNodes)).Total();
    return u <= size_t(INT32_MAX) ? s32(u) : -1;
}

void CModelInst::ResetSerialCounter() { s_uSerialCounter = 0; }

void CModelInst::Init()
{
    for (Matrix44*& p : m_apBuffer) p = nullptr;
    m_pParent = nullptr;
    m_pJointBuffer = nullptr;
    m_bPosed = false;
    m_abSkinValid[0] = m_abSkinValid[1] = false;
    m_bMotionSetChanged = false;
    m_iCurrentSkin = 0;
    m_bGroupCulling = true;
    m_pModel = nullptr;
    m_pTextureSet = nullptr;
    m_bToon = false;
    m_pToonModel = nullptr;
    // fetch_add returns the value before the step: the first Init after a reset gets 0, the 33rd
    // gets 0 again.
    m_iSerial = s32(s_uSerialCounter.fetch_add(1) % MODELINST_SERIALS);
    for (MaterialTextureOverride& o : m_aOverride) o = MaterialTextureOverride{};
    for (s32 s = 0; s < MODELINST_SLOTS; ++s) {
        m_apMotion[s] = m_apPrevMotion[s] = nullptr;
        m_afFrame[s] = m_afEnd[s] = m_afLoopFrame[s] = m_afPrevFrame[s] = m_afBlendTimer[s] = 0.0f;
        m_abLoop[s] = false;
        m_afSpeed[s] = 1.0f;
        m_afBlendLength[s] = 10.0f;
        m_apiJointMap[s] = nullptr;
    }
    for (s32& b : m_aiPairBound) b = 0;
    m_iDrivenCount = 0;
    m_iPairCapacity = 0;
    m_piPairJoint = m_piPairNode = nullptr;
    m_piUserNodes = nullptr;
    m_iCapturedNode = -1;
    m_iUserNodeCount = 0;
    m_spare = ModelInstSpareRecord{-1, {-1, -1}, {0.0f, 0.0f, 0.0f, 0.0f}, 0};
    m_bInterpolation = false;
    m_pCamera = nullptr;
    m_bVisible = true;
    m_bOwnsBuffers = false;
    m_iJointCount = 0;
    m_iNodeCount = 0;
    m_pOwnedBlock = nullptr;
    m_matAnim.Reset();
}

// Without nodes the node parts have size 0, so skipping them leaves p right for the joint parts.
// The skin and world arrays are not filled here; m_abSkinValid keeps GetSkinMatrices from handing
// out a skin buffer too early.
void CModelInst::CarveArrays(u8* pBlock, s32 iNodes, s32 iJoints, bool bNodeArrays)
{
    const BlockLayout l = LayoutFor(iNodes, iJoints);
    u8* p = pBlock;
    if (bNodeArrays) {
        for (Matrix44*& pArray : m_apBuffer) {
            pArray = reinterpret_cast<Matrix44*>(p);
            p += l.uNodeArray;
        }
        for (s32 i = 0; i < iNodes; ++i) {
            m_apBuffer[MODELINST_LOCAL][i].InitIdentity();
            m_apBuffer[MODELINST_USER][i].InitIdentity();
        }
        m_piPairJoint = reinterpret_cast<s32*>(p);
        m_piPairNode = m_piPairJoint + iNodes;
        p += l.uPairs;
        for (s32 i = 0; i < iNodes; ++i) {
            m_piPairJoint[i] = m_piPairNode[i] = i;
        }
        m_iPairCapacity = iNodes;
    }
    m_pJointBuffer = reinterpret_cast<Matrix44*>(p);
    p += l.uJoints;
    for (s32 i = 0; i < iJoints; ++i) {
        m_pJointBuffer[i].InitIdentity();
    }
    for (s32*& pMap : m_apiJointMap) {
        pMap = reinterpret_cast<s32*>(p);
        p += l.uMap;
        for (s32 i = 0; i < iJoints; ++i) pMap[i] = i;
    }
    if (bNodeArrays) {
        m_piUserNodes = reinterpret_cast<s32*>(p);
        for (s32 i = 0; i < iNodes; ++i) m_piUserNodes[i] = -1;
    }
    m_iJointCount = iJoints;
}

// Checks and allocates before it writes the binding fields, so a failed call leaves the instance
// unbound. An earlier binding is gone by then, with its motions, camera and visibility, because
// Release runs Init. A return of 0 can mean success or failure; IsBound tells them apart.
s32 CModelInst::SetModel(CKmd* pModel, CTexture* pTextureSet, s32 iJoints, bool bToon, CModelInst* pParent,
                         void* pBlock, s32 iBlockSize)
{
    if (m_pModel != nullptr) {
        Release();
    }
    if (pModel == nullptr) {
        return 0;
    }
    const s32 n = pModel->GetNodeCount();
    // Equal node counts are needed because ValidNode tests this instance's own count before
    // indexing the parent's arrays. A parent that fails a test is ignored and the instance gets
    // its own arrays.
    const bool bParent = pParent != nullptr && pParent != this && pParent->IsBound() && pParent->GetNodeCount() == n;
    const s32 m = JointCountFor(iJoints, n);
    const BlockLayout layout = LayoutFor(n, m);
    const size_t uNeed = bParent ? 0 : layout.Total();

    // The arrays come from the caller's block (16-byte aligned within it) or from arena 2.
    u8* pArrays = nullptr;
    size_t uUsed = 0;
    if (pBlock != nullptr && uNeed > 0) {
        const uintptr_t uAddress = reinterpret_cast<uintptr_t>(pBlock);
        // Distance to the next 16-byte boundary: an address ending in hex 4 gives 12, an aligned
        // one 0.
        const size_t uPad = (16u - (uAddress & 15u)) & 15u;
        // uNeed is compared first so that the unsigned subtraction cannot wrap. With 100 bytes, a
        // need of 96 and a pad of 8, 8 > 4 refuses the block.
        if (iBlockSize < 0 || uNeed > size_t(iBlockSize) || uPad > size_t(iBlockSize) - uNeed) {
            return 0;  // the block cannot hold the arrays
        }
        pArrays = static_cast<u8*>(pBlock) + uPad;
        uUsed = uPad + uNeed;
    } else if (pBlock == nullptr && uNeed > 0) {
        if (uNeed > size_t(INT32_MAX)) {
            return 0;
        }
        m_pOwnedBlock = ArenaAlloc(INSTANCE_ARENA, s32(uNeed), 16, "CModelInst::SetModel");
        if (m_pOwnedBlock == nullptr) {
            return 0;
        }
        pArrays = static_cast<u8*>(m_pOwnedBlock);
    }

    m_pModel = pModel;
    m_pTextureSet = pTextureSet;
    m_iNodeCount = n;
    pModel->UnlinkNodes(nullptr, 0);
    if (bParent) {
        m_pParent = pParent;
        // Copies the pointers as they are now, so the parent must keep its binding while this
        // instance uses them. The pair lists, joint buffer and joint maps stay null.
        for (s32 i = 0; i < MODELINST_BUFFERS; ++i) {
            m_apBuffer[i] = pParent->m_apBuffer[i];
        }
    }
    // Records only that no block was passed; Release goes by m_pOwnedBlock, which stays null when
    // a parent's arrays are used.
    m_bOwnsBuffers = pBlock == nullptr;
    if (!bParent) {
        CarveArrays(pArrays, n, m, n > 0);
    }
    pModel->SetJointMatrices(m_pJointBuffer);
    if (bToon) {
        // The cast gives null for a model of another class, which leaves m_bToon false and makes
        // the SetToonValues call below do nothing.
        m_pToonModel = dynamic_cast<CKmd_Toon*>(pModel);
        m_bToon = m_pToonModel != nullptr;
        SetToonValues(4, 0);
    }
    return pBlock != nullptr ? s32(uUsed) : 0;
}

void CModelInst::Release()
{
    // Has to come before Init, which clears the pointer. A caller's block is left to the caller.
    if (m_pOwnedBlock != nullptr) {
        ArenaFree(INSTANCE_ARENA, m_pOwnedBlock);
    }
    Init();
}

void CModelInst::SetTexture(CTexture* pTextureSet)
{
    if (pTextureSet != nullptr && m_pModel != nullptr) {
        m_pModel->SetTextures(pTextureSet);
        m_pTextureSet = pTextureSet;
    }
}

void CModelInst::SetToonValues(s32 iA, s32 iB)
{
    if (m_bToon && m_pToonModel != nullptr) {
        // The bits pass through unchanged, not the numeric value: 0x3F800000 arrives as 1.0f.
        m_pToonModel->SetOutlineDepthBias(std::bit_cast<f32>(iA), std::bit_cast<f32>(iB));
    }
}

bool CModelInst::GetToonValues(s32* piA, s32* piB) const
{
    if (!m_bToon || m_pToonModel == nullptr) {
        return false;
    }
    f32 fA = 0.0f, fB = 0.0f;
    m_pToonModel->GetOutlineDepthBias(&fA, &fB);
    if (piA) *piA = std::bit_cast<s32>(fA);
    if (piB) *piB = std::bit_cast<s32>(fB);
    return true;
}

// SetModel does not do this and Init undoes it, so it is needed after each bind: without a model
// the animation neither advances nor applies.
void CModelInst::BindMatAnim() { m_matAnim.Bind(m_pModel); }

void CModelInst::PlayMatAnim(const MatAnimRecord* pRecord, f32 fSpeed, f32 fStart, f32 fEnd)
{
    m_matAnim.Play(pRecord, fSpeed, fStart, fEnd);
}

// ---- nodes

s32 CModelInst::GetNodeCount() const { return m_pModel != nullptr ? m_pModel->GetNodeCount() : 0; }

s32 CModelInst::FindNode(const char* pszName) const
{
    return (m_pModel != nullptr && pszName != nullptr) ? m_pModel->FindNodeByName(pszName) : -1;
}

s32 CModelInst::FindNodeById(u32 uKey) const { return m_pModel != nullptr ? m_pModel->FindNode(uKey) : -1; }

Matrix44* CModelInst::GetMatrixBuffer(s32 i) const
{
    return (i >= 0 && i < MODELINST_BUFFERS) ? m_apBuffer[i] : nullptr;
}

Matrix44* CModelInst::GetLocalMatrix(s32 iNode) const
{
    return (ValidNode(iNode) && m_apBuffer[MODELINST_LOCAL]) ? &m_apBuffer[MODELINST_LOCAL][iNode] : nullptr;
}

Matrix44* CModelInst::GetWorldMatrix(s32 iNode) const
{
    return (ValidNode(iNode) && m_apBuffer[MODELINST_WORLD]) ? &m_apBuffer[MODELINST_WORLD][iNode] : nullptr;
}

Matrix44* CModelInst::GetUserMatrix(s32 iNode) const
{
    return (ValidNode(iNode) && m_apBuffer[MODELINST_USER]) ? &m_apBuffer[MODELINST_USER][iNode] : nullptr;
}

void CModelInst::GetNodePosition(s32 iNode, Vector4* pOut) const
{
    if (const Matrix44* pWorld = GetWorldMatrix(iNode); pWorld != nullptr && pOut != nullptr) {
        *pOut = pWorld->row[3];
    }
}

void CModelInst::GetNodeWorldMatrix(s32 iNode, Matrix44* pOut) const
{
    if (pOut == nullptr || m_pModel == nullptr || iNode < 0 || iNode >= GetNodeCount()) {
        return;
    }
    // Identity is the answer for a valid node without a world array; a node out of range has
    // already returned with *pOut untouched.
    pOut->InitIdentity();
    if (const Matrix44* pWorld = GetWorldMatrix(iNode)) {
        *pOut = *pWorld;
    }
}

void CModelInst::SetLocalMatrix(s32 iNode, const Matrix44& m)
{
    if (!ValidNode(iNode)) {
        return;
    }
    Matrix44* pLocal = GetLocalMatrix(iNode);
    // A caller may edit the matrix from GetLocalMatrix in place and pass it back: the copy is
    // skipped, but the node is still listed below.
    if (pLocal != nullptr && pLocal != &m) {
        *pLocal = m;
    }
    // Hand-posed nodes follow the motion pairs: with 3 pairs, posing node 7 makes it entry 3,
    // unless it is already listed. The capacity, equal to the node count, stops writes past the
    // array.
    if (m_piPairNode != nullptr && m_iDrivenCount < m_iPairCapacity) {
        bool bListed = false;
        for (s32 j = 0; j < m_iDrivenCount && !bListed; ++j) {
            bListed = m_piPairNode[j] == iNode;
        }
        if (!bListed) {
            m_piPairNode[m_iDrivenCount++] = iNode;
        }
    }
    m_bPosed = true;
}

void CModelInst::SetWorldMatrix(s32 iNode, const Matrix44& m)
{
    if (Matrix44* pWorld = GetWorldMatrix(iNode)) {
        *pWorld = m;
    }
}

void CModelInst::SetUserMatrix(s32 iNode, const Matrix44& m)
{
    Matrix44* pUser = GetUserMatrix(iNode);
    if (pUser == nullptr) {
        return;
    }
    if (pUser != &m) {
        *pUser = m;
    }
    if (m_piUserNodes == nullptr) {
        return;  // shares its parent's arrays: the parent applies the user matrices
    }
    // A listed node stays listed until Init, so writing identity is how to cancel its effect.
    for (s32 i = 0; i < m_iUserNodeCount; ++i) {
        if (m_piUserNodes[i] == iNode) {
            return;
        }
    }
    if (m_iUserNodeCount < m_iNodeCount) {
        m_piUserNodes[m_iUserNodeCount++] = iNode;
    }
}

// Changes row 3 alone and does not list the node; it enters m_piUserNodes through SetUserMatrix.
void CModelInst::SetUserTranslation(s32 iNode, const Vector4& v)
{
    if (Matrix44* pUser = GetUserMatrix(iNode)) {
        pUser->row[3] = v;
    }
}

// After the first UpdateMatrices buffer 0 is current but only buffer 1 is valid, so the fallback
// returns buffer 1 until the flip.
Matrix44* CModelInst::GetSkinMatrices() const
{
    if (m_abSkinValid[m_iCurrentSkin]) {
        return m_apBuffer[m_iCurrentSkin];
    }
    return m_abSkinValid[1 - m_iCurrentSkin] ? m_apBuffer[1 - m_iCurrentSkin] : nullptr;
}

// Writes the current buffer, not the next one, and leaves its valid flag alone, so the change
// drops out of use at the next flip.
void CModelInst::SetSkinMatrix(s32 iNode, const Matrix44& world)
{
    if (ValidNode(iNode) && m_pModel != nullptr && m_apBuffer[m_iCurrentSkin] != nullptr) {
        m_pModel->CalcSkinMatrix(&m_apBuffer[m_iCurrentSkin][iNode], iNode, world);
    }
}

void CModelInst::ResetSkinBuffers()
{
    m_iCurrentSkin = 0;
    m_abSkinValid[0] = m_abSkinValid[1] = false;
}

bool CModelInst::GetNodeInfo(Vector4* pPosition, s32 iNode, s32* piParent) const
{
    if (m_pModel == nullptr || pPosition == nullptr || iNode < 0) {
        return false;
    }
    return m_pModel->GetNodeInfo(iNode, piParent, pPosition);
}

bool CModelInst::SetNodeInfo(const Vector4* pPosition, s32 iNode, bool bDetach)
{
    if (m_pModel == nullptr || pPosition == nullptr || iNode < 0) {
        return false;
    }
    return m_pModel->SetNodeInfo(iNode, bDetach ? 1 : 0, pPosition);
}

void CModelInst::ClearModelDrawFlag(u8 uFlag)
{
    if (m_pModel != nullptr) {
        m_pModel->ClearConstantsFlag(uFlag);
    }
}

void CModelInst::UpdateMatrices(const u8* pMask)
{
    if (m_pModel == nullptr || m_pParent != nullptr) {
        return;
    }
    // The model is shared, so its joint matrices are remembered here and put back at the end.
    Matrix44* pSource = m_pModel->GetJointMatrices();
    Matrix44* pWorld = m_apBuffer[MODELINST_WORLD];
    m_pModel->SetJointMatrices(m_bPosed ? m_apBuffer[MODELINST_LOCAL] : nullptr);
    m_pModel->SetNodeMatrixBuffer(pWorld);
    m_pModel->LinkNodes(m_piPairNode, m_iDrivenCount);
    m_pModel->CalcNodeMatrices(pMask);
    // Takes the same list as LinkNodes, so m_iDrivenCount and the list must not change between the
    // two calls.
    m_pModel->UnlinkNodes(m_piPairNode, m_iDrivenCount);
    const s32 iNext = 1 - m_iCurrentSkin;
    if (m_apBuffer[iNext] != nullptr) {
        // Runs after CalcNodeMatrices, so that children do not inherit a user matrix, and before
        // CalcSkinMatrices, so that the skin shows it.
        m_pModel->PreMultiplyNodeMatrices(m_apBuffer[MODELINST_USER], m_piUserNodes, m_iUserNodeCount);
        m_pModel->CalcSkinMatrices(m_apBuffer[iNext]);
        m_abSkinValid[iNext] = true;
    }
    m_pModel->SetJointMatrices(pSource);
}

// Toggles without asking whether a new buffer was written: two flips after one update bring the
// older pose back. Committing here keeps material frames in step; commits at frames 5 and 6 leave
// 5 applied.
void CModelInst::FlipBuffers()
{
    m_iCurrentSkin = 1 - m_iCurrentSkin;
    m_matAnim.Commit();
}

bool CModelInst::GetPair(s32 j, s32* piJoint, s32* piNode) const
{
    if (m_piPairNode == nullptr || j < 0 || j >= m_iDrivenCount) {
        return false;
    }
    // The last bound ends the motion pairs. SetLocalMatrix adds entries beyond it without writing
    // m_piPairJoint, so the stored joint says nothing about them.
    if (piJoint) *piJoint = j < m_aiPairBound[MODELINST_SLOTS] ? m_piPairJoint[j] : -1;
    if (piNode) *piNode = m_piPairNode[j];
    return true;
}

// The map has GetJointBufferCount() entries; it is null before binding and for an instance bound
// to a parent's arrays.
const s32* CModelInst::GetPreviousJointMap(s32 iSlot) const
{
    return ValidSlot(iSlot) ? m_apiJointMap[iSlot] : nullptr;
}
