// Layout players: one body for every GeneralUI<A,B>, instantiated below for
// the players the game holds.
#include "ui/generalui.h"

#include <cmath>

#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "system/ccatasset.h"
#include "system/fixed_arena.h"
#include "ui/ccommonui.h"
#include "ui/cmenubaseui.h"

namespace {

// Plays clips on a fixed set of model instances and draws them with the common UI camera. Binding
// first fills the clip tables, whose joint counts size the node buffer that each instance with a
// model then takes from the arena; from then until Unbind the sources are locked. A play request
// puts a clip's motion and material animation on an instance, and the per-frame step advances
// both, rebuilds the matrices and starts a follow-up once the motion has ended. Attachments are
// plain pointers to matrices held elsewhere and are read at draw time, so whatever they point to
// must outlive them.
s32 JointsOf(const CKmo* pMotion) { return pMotion != nullptr ? pMotion->GetJointCount() : 0; }

f32 GeneraluiLength3(const Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The diagonal of a node matrix to (sx, sy, sz, 1.0); nothing for null.
void SetDiagonal(Matrix44* pM, f32 fSx, f32 fSy, f32 fSz)
{
    // The node setters hand over the result of a lookup unchecked, so an unknown node ends here
    // without effect.
    if (pM == nullptr) {
        return;
    }
    // Only the diagonal is written. The translation in row 3 and any off-diagonal terms stay, so
    // the result is a plain scale only for a node without rotation.
    pM->row[0].x = fSx;
    pM->row[1].y = fSy;
    pM->row[2].z = fSz;
    pM->row[3].w = 1.0f;
}

}  // namespace

// The -1 values carry meaning: a source of -1 stands for the part's own index, and a current clip
// of -1 keeps TakeFollowUp from looking up a follow-up before the first Play.
template <s32 A, s32 B>
GeneralUI<A, B>::GeneralUI()
{
    for (s32 i = 0; i < A; ++i) {
        m_aInst[i].Init();
        m_aiInstSource[i] = -1;
        m_aiCurClip[i] = -1;
    }
    for (s32 j = 0; j < B; ++j) {
        m_aiClipSource[j] = -1;
        m_auNext[j] = UI_NO_FOLLOW;
    }
}

template <s32 A, s32 B>
void GeneralUI<A, B>::SetMemArea(s32 iArena)
{
    // The arena stays fixed while any buffer taken from it is held.
    for (s32 i = 0; i < A; ++i) {
        // ReleaseOne returns buffers to whatever arena m_iMemArea names at that time, so a change
        // while a buffer is held would free it into the wrong arena.
        if (m_apNodeBuffer[i] != nullptr) {
            return;
        }
    }
    m_iMemArea = iArena;
}

// ---- binding

template <s32 A, s32 B>
void GeneralUI<A, B>::ReleaseOne(s32 i)
{
    // The instance was given this buffer in SetModel, so it lets go before the memory returns to
    // the arena.
    m_aInst[i].Release();
    if (m_apNodeBuffer[i] != nullptr) {
        ArenaFree(m_iMemArea, m_apNodeBuffer[i]);
    }
    // Clearing the pointer makes a second release harmless and lets SetMemArea accept a new arena
    // again.
    m_apNodeBuffer[i] = nullptr;
    m_aiNodeBufferSize[i] = 0;
}

template <s32 A, s32 B>
void GeneralUI<A, B>::BindOne(s32 i, CKmd* pModel, CTexture* pTextureSet, s32 iNodes, bool bVisible)
{
    // The old model goes before the new one is tried, so a failed bind leaves the instance empty
    // and never with its former model.
    ReleaseOne(i);
    m_aInst[i].Init();
    if (pModel == nullptr) {
        m_aInst[i].SetVisible(bVisible);
        return;
    }
    // Room for every node of the model and every joint of the clips.
    const s32 iRoom = pModel->GetNodeCount() > iNodes ? pModel->GetNodeCount() : iNodes;
    // Only the buffer grows to the larger count; SetModel still gets iNodes. A model of 30 nodes
    // with clips of 20 joints gets a buffer for 30 and is bound with 20.
    const s32 iSize = CalcModelInstBufSize(iRoom);
    void* pBuffer = iSize > 0 ? ArenaAlloc(m_iMemArea, iSize, 16, "GeneralUI nodes") : nullptr;
    if (pBuffer == nullptr) {
        return;
    }
    m_aInst[i].SetModel(pModel, pTextureSet, iNodes, false, nullptr, pBuffer, iSize);
    // The buffer is recorded in the members only after a successful bind. Until then nothing else
    // knows of it, so it has to be freed here.
    if (!m_aInst[i].IsBound()) {
        ArenaFree(m_iMemArea, pBuffer);
        return;
    }
    m_apNodeBuffer[i] = pBuffer;
    m_aiNodeBufferSize[i] = iSize;
    m_aInst[i].BindMatAnim();
    m_aInst[i].SetBlendFrames(0.0f, 0);
    m_aInst[i].SetVisible(bVisible);
}

// Clips are looked up before instances because the largest joint count among them is needed to
// size every node buffer.
template <s32 A, s32 B>
void GeneralUI<A, B>::Bind(const CatAssetInfo* pPack, const char* pszName, bool bVisible)
{
    s32 n = -1;
    for (s32 j = 0; j < B; ++j) {
        // A clip bound by hand keeps its entry and adds nothing to the joint count.
        if (m_aiClipSource[j] == UI_BY_HAND) {
            continue;
        }
        const s32 iOccurrence = m_aiClipSource[j] == -1 ? j : m_aiClipSource[j];
        m_apLabel[j] = FindUiMatAnim(pPack, pszName, iOccurrence);
        m_apMotion[j] = FindUiMotion(pPack, pszName, iOccurrence);
        // A clip without a motion counts no joints.
        const s32 iJoints = JointsOf(m_apMotion[j]);
        n = iJoints > n ? iJoints : n;
    }
    // The count is 0 when no motion was found and -1 when all clips are bound by hand; both become
    // 1.
    if (n <= 0) {
        n = 1;
    }
    for (s32 i = 0; i < A; ++i) {
        if (m_aiInstSource[i] == UI_BY_HAND) {
            continue;
        }
        const s32 iOccurrence = m_aiInstSource[i] == -1 ? i : m_aiInstSource[i];
        CKmd* pModel = pPack != nullptr && pszName != nullptr ? CatFindModel(pPack, pszName, iOccurrence) : nullptr;
        CTexture* pTexture =
            pPack != nullptr && pszName != nullptr ? CatFindTexture(pPack, pszName, iOccurrence) : nullptr;
        BindOne(i, pModel, pTexture, n, bVisible);
        // Binding drops the attachments of the instances it handles, so they have to be made after
        // this call. Instances bound by hand keep theirs.
        m_apFirst[i] = nullptr;
        m_apSecond[i] = nullptr;
    }
    // Set even when the package held nothing by that name; the sources stay locked until Unbind.
    m_bBound = 1;
}

// Works only for an instance whose source is UI_BY_HAND. Unlike Bind, it leaves the attachments as
// they are.
template <s32 A, s32 B>
void GeneralUI<A, B>::BindInstance(s32 i, CKmd* pModel, CTexture* pTextureSet, s32 iNodes, bool bVisible)
{
    if (!ValidI(i) || m_aiInstSource[i] != UI_BY_HAND) {
        return;
    }
    BindOne(i, pModel, pTextureSet, iNodes > 0 ? iNodes : 1, bVisible);
    m_bBound = 1;
}

// Changes the table entry only. An instance already playing clip j takes the new motion at its
// next Play.
template <s32 A, s32 B>
void GeneralUI<A, B>::SetClip(s32 j, CKmo* pMotion, const MatAnimRecord* pLabel)
{
    if (!ValidJ(j) || m_aiClipSource[j] != UI_BY_HAND) {
        return;
    }
    m_apMotion[j] = pMotion;
    m_apLabel[j] = pLabel;
    m_bBound = 1;
}

// Hands over the source's model, texture and clip pointers, while each own instance gets its own
// node buffer and so its own pose. The receiving slots must be marked UI_BY_HAND beforehand, since
// SetClip and BindInstance skip the others. Nothing here keeps the source's data alive.
template <s32 A, s32 B>
void GeneralUI<A, B>::ShareFrom(s32 iOwnInstance, s32 iOwnClip, GeneralUIBase* pSource, s32 iSourceInstance,
                                s32 iSourceClip, s32 nInstances, s32 nClips, bool bVisible)
{
    if (pSource == nullptr) {
        return;
    }
    // With no clips to share this stays -1, which BindInstance raises to 1.
    s32 n = -1;
    for (s32 k = 0; k < nClips; ++k) {
        CKmo* pMotion = pSource->GetClipMotion(iSourceClip + k);
        SetClip(iOwnClip + k, pMotion, pSource->GetClipLabel(iSourceClip + k));
        const s32 iJoints = JointsOf(pMotion);
        n = iJoints > n ? iJoints : n;
    }
    for (s32 k = 0; k < nInstances; ++k) {
        CModelInst* pInst = pSource->GetInstance(iSourceInstance + k);
        if (pInst == nullptr) {
            continue;
        }
        BindInstance(iOwnInstance + k, pInst->GetModel(), pInst->GetTexture(), n, bVisible);
    }
}

// Ignored once anything is bound. As BindInstance and SetClip also set the flag, all sources have
// to be chosen before the first of those calls.
template <s32 A, s32 B>
void GeneralUI<A, B>::SetInstanceSource(s32 i, s32 iOccurrence)
{
    if (ValidI(i) && m_bBound == 0) {
        m_aiInstSource[i] = iOccurrence;
    }
}

template <s32 A, s32 B>
void GeneralUI<A, B>::SetClipSource(s32 j, s32 iOccurrence)
{
    if (ValidJ(j) && m_bBound == 0) {
        m_aiClipSource[j] = iOccurrence;
    }
}

template <s32 A, s32 B>
void GeneralUI<A, B>::SetNextClip(s32 j, s32 iNext, bool bLoop)
{
    if (ValidJ(j)) {
        // Clip 4 with looping gives 0x80000004. UI_NO_FOLLOW with looping gives 0xFFFFFFFF, which
        // differs from the plain "none" word but is still refused by the range test in
        // TakeFollowUp.
        m_auNext[j] = (u32(iNext) & UI_NO_FOLLOW) | (bLoop ? UI_FOLLOW_LOOP : 0u);
    }
}

// Returns to the freshly constructed state apart from the arena, which is kept. Sources and
// follow-ups are wiped too, so an owner that binds again has to set them again.
template <s32 A, s32 B>
void GeneralUI<A, B>::Unbind()
{
    for (s32 i = 0; i < A; ++i) {
        ReleaseOne(i);
        m_apFirst[i] = nullptr;
        m_apSecond[i] = nullptr;
        m_aiInstSource[i] = -1;
        m_aiCurClip[i] = -1;
    }
    for (s32 j = 0; j < B; ++j) {
        m_apMotion[j] = nullptr;
        m_apLabel[j] = nullptr;
        m_auNext[j] = UI_NO_FOLLOW;
        m_aiClipSource[j] = -1;
    }
    m_bBound = 0;
}

// ---- playing

template <s32 A, s32 B>
void GeneralUI<A, B>::Play(s32 i, s32 j, bool bLoop, bool bRestart)
{
    if (!ValidI(i) || !ValidJ(j)) {
        return;
    }
    CModelInst& inst = m_aInst[i];
    // Remembered even for a clip without a motion, because TakeFollowUp finds the follow-up word
    // through it.
    m_aiCurClip[i] = j;
    inst.SetMotion(m_apMotion[j], bLoop, 0);
    if (m_apLabel[j] != nullptr) {
        inst.PlayMatAnim(m_apLabel[j], 1.0f, 0.0f, -1.0f);
    } else {
        inst.GetMatAnim().Stop();  // the clip has no material animation: the last one stops
    }
    // Without a restart nothing is posed here, and the matrices keep the last pose until the next
    // StepMatrices.
    if (bRestart) {
        // Posed now, so the next draw already shows the new clip.
        inst.SetMotionFrame(0.0f, 0);
        inst.SetMatAnimFrame(0.0f);
        // Same order as in Update: the matrices are built from the pose, so the motion has to be
        // stepped first.
        inst.UpdateMotion(1.0f);
        inst.UpdateMatAnim(1.0f);
        inst.UpdateMatrices(nullptr);
        inst.FlipBuffers();
    }
}

template <s32 A, s32 B>
bool GeneralUI<A, B>::IsClipEnd(s32 i) const
{
    // A bad index counts as ended, so an owner waiting for the end of a clip is not held up by it.
    return !ValidI(i) || m_aInst[i].IsMotionEnd(0);
}

template <s32 A, s32 B>
void GeneralUI<A, B>::TakeFollowUp(s32 i, bool bRestart)
{
    const s32 c = m_aiCurClip[i];
    if (c < 0 || c >= B || m_auNext[c] == UI_NO_FOLLOW || !m_aInst[i].IsMotionEnd(0)) {
        return;
    }
    // The lower 31 bits name the clip. In a player with 10 clips a value of 12 is refused, and the
    // instance stays on its ended clip.
    const u32 uWord = m_auNext[c];
    const u32 uNext = uWord & UI_NO_FOLLOW;
    if (uNext >= u32(B)) {
        return;  // names no clip of this player
    }
    Play(i, s32(uNext), (uWord & UI_FOLLOW_LOOP) != 0, bRestart);
}

// Both animations take the same time step, which keeps material changes in line with the motion.
template <s32 A, s32 B>
void GeneralUI<A, B>::StepMotion(s32 i, f32 fDt)
{
    m_aInst[i].UpdateMotion(fDt);
    m_aInst[i].UpdateMatAnim(fDt);
}

template <s32 A, s32 B>
void GeneralUI<A, B>::StepMatrices(s32 i)
{
    m_aInst[i].UpdateMatrices(nullptr);
    m_aInst[i].FlipBuffers();
}

// The follow-up is tested after the step, so a clip that ends in this call is replaced in this
// call. The restart poses the new clip itself, which is why the matrices need no second pass here.
template <s32 A, s32 B>
void GeneralUI<A, B>::Update(f32 fDt)
{
    for (s32 i = 0; i < A; ++i) {
        StepMotion(i, fDt);
        StepMatrices(i);
        TakeFollowUp(i, true);
    }
}

// Leaves the matrices to ApplyMatrices, except when a follow-up starts: Play then poses that
// instance at once.
template <s32 A, s32 B>
void GeneralUI<A, B>::Advance(f32 fDt)
{
    for (s32 i = 0; i < A; ++i) {
        StepMotion(i, fDt);
        TakeFollowUp(i, true);
    }
}

template <s32 A, s32 B>
void GeneralUI<A, B>::ApplyMatrices()
{
    for (s32 i = 0; i < A; ++i) {
        StepMatrices(i);
    }
}

// Here the follow-up comes before the step and without a restart. A clip that ends in this call
// therefore stays visible to IsClipEnd until the next call, which switches and steps the new clip.
template <s32 A, s32 B>
void GeneralUI<A, B>::UpdateInstance(s32 i, f32 fDt)
{
    if (!ValidI(i)) {
        return;
    }
    TakeFollowUp(i, false);
    StepMotion(i, fDt);
    StepMatrices(i);
}

// ---- drawing

template <s32 A, s32 B>
void GeneralUI<A, B>::DrawOne(s32 i, bool bBothAttachments)
{
    Matrix44 world;
    // Without a first attachment the second is ignored as well, and the model is drawn in its own
    // space.
    if (m_apFirst[i] == nullptr) {
        Mat44Identity(&world);
    } else if (bBothAttachments && m_apSecond[i] != nullptr) {
        // Row vectors: a point goes through the second attachment, then the first.
        Mat44Multiply(&world, *m_apSecond[i], *m_apFirst[i]);
    } else {
        world = *m_apFirst[i];
    }
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    m_aInst[i].DrawWithTextureList(view, projection, world, nullptr, nullptr, false, true);
}

template <s32 A, s32 B>
void GeneralUI<A, B>::Draw()
{
    for (s32 i = 0; i < A; ++i) {
        DrawOne(i, true);
    }
}

// Uses only the first attachment, while Draw combines both.
template <s32 A, s32 B>
void GeneralUI<A, B>::DrawInstance(s32 i)
{
    if (ValidI(i)) {
        DrawOne(i, false);
    }
}

// ---- nodes

template <s32 A, s32 B>
s32 GeneralUI<A, B>::NodeOf(s32 i, const char* pszNode) const
{
    // The answer -1 can be passed straight on to SkinMatrixOf, which turns it into null.
    if (!ValidI(i) || pszNode == nullptr || !m_aInst[i].IsBound()) {
        return -1;
    }
    return m_aInst[i].FindNode(pszNode);
}

template <s32 A, s32 B>
Matrix44* GeneralUI<A, B>::SkinMatrixOf(s32 i, s32 iNode) const
{
    // The instance index is tested first because the node count is read from that array element.
    if (!ValidI(i) || iNode < 0 || iNode >= m_aInst[i].GetNodeCount()) {
        return nullptr;
    }
    Matrix44* pSkin = m_aInst[i].GetSkinMatrices();
    return pSkin != nullptr ? &pSkin[iNode] : nullptr;
}

// Adds to what the skin matrix holds at the moment: two moves of 5 on an x of 10 give 20 if the
// matrix is not rebuilt in between. Returns 0 when moved and -1 when there is no such matrix.
template <s32 A, s32 B>
s32 GeneralUI<A, B>::MoveNode(s32 i, const char* pszNode, f32 fDx, f32 fDy, f32 fDz)
{
    Matrix44* pM = SkinMatrixOf(i, NodeOf(i, pszNode));
    if (pM == nullptr) {
        return -1;
    }
    pM->row[3].x += fDx;
    pM->row[3].y += fDy;
    pM->row[3].z += fDz;
    return 0;
}

// Writes through the attachment pointer. After AttachToNode that is the world matrix of the
// carrying node itself, so everything else hanging there moves too.
template <s32 A, s32 B>
void GeneralUI<A, B>::MoveAttachment(s32 i, f32 fDx, f32 fDy, f32 fDz)
{
    if (!ValidI(i) || m_apFirst[i] == nullptr) {
        return;
    }
    m_apFirst[i]->row[3].x += fDx;
    m_apFirst[i]->row[3].y += fDy;
    m_apFirst[i]->row[3].z += fDz;
}

// Acts on the node's local matrix, whereas SetNodeSkinScale acts on its skin matrix.
template <s32 A, s32 B>
void GeneralUI<A, B>::SetNodeScale(s32 i, const char* pszNode, f32 fSx, f32 fSy, f32 fSz)
{
    const s32 iNode = NodeOf(i, pszNode);
    SetDiagonal(iNode >= 0 ? m_aInst[i].GetLocalMatrix(iNode) : nullptr, fSx, fSy, fSz);
}

template <s32 A, s32 B>
void GeneralUI<A, B>::SetNodeSkinScale(s32 i, const char* pszNode, f32 fSx, f32 fSy, f32 fSz)
{
    SetDiagonal(SkinMatrixOf(i, NodeOf(i, pszNode)), fSx, fSy, fSz);
}

template <s32 A, s32 B>
Vector4 GeneralUI<A, B>::GetNodePosition(s32 i, const char* pszNode, bool bWithAttachments)
{
    const s32 iNode = NodeOf(i, pszNode);
    const Matrix44* pM = iNode >= 0 ? m_aInst[i].GetWorldMatrix(iNode) : nullptr;
    if (pM == nullptr) {
        return Vector4();
    }
    Vector4 p = pM->row[3];
    // Applies the attachments in the order DrawOne uses, the second and then the first, so the
    // point matches where Draw puts the node.
    if (bWithAttachments && m_apFirst[i] != nullptr) {
        Vector4 q;
        if (m_apSecond[i] != nullptr) {
            TransformPoint(&q, p, *m_apSecond[i]);
            p = q;
        }
        TransformPoint(&q, p, *m_apFirst[i]);
        p = q;
    }
    return p;
}

template <s32 A, s32 B>
Vector4 GeneralUI<A, B>::GetNodeSkinPosition(s32 i, const char* pszNode)
{
    const Matrix44* pM = SkinMatrixOf(i, NodeOf(i, pszNode));
    return pM != nullptr ? pM->row[3] : Vector4();
}

template <s32 A, s32 B>
Vector4 GeneralUI<A, B>::GetNodeScale(s32 i, const char* pszNode)
{
    const s32 iNode = NodeOf(i, pszNode);
    const Matrix44* pM = iNode >= 0 ? m_aInst[i].GetWorldMatrix(iNode) : nullptr;
    if (pM == nullptr) {
        return Vector4();
    }
    // The length of each axis row is the scale along that axis, whatever the rotation: a row of
    // (0, 2, 0) gives 2. The sign of a mirrored axis is lost, and attachments are not counted.
    return Vector4(GeneraluiLength3(pM->row[0]), GeneraluiLength3(pM->row[1]), GeneraluiLength3(pM->row[2]), 1.0f);
}

// The pointer leads into the instance's own matrices, so it must not be kept across Unbind or a
// new bind.
template <s32 A, s32 B>
Matrix44* GeneralUI<A, B>::GetNodeWorldMatrix(s32 i, const char* pszNode)
{
    const s32 iNode = NodeOf(i, pszNode);
    return iNode >= 0 ? m_aInst[i].GetWorldMatrix(iNode) : nullptr;
}

template <s32 A, s32 B>
Matrix44* GeneralUI<A, B>::GetNodeSkinMatrix(s32 i, const char* pszNode)
{
    return SkinMatrixOf(i, NodeOf(i, pszNode));
}

// ---- textures

template <s32 A, s32 B>
void GeneralUI<A, B>::SwapTextures(s32 i, s32 iEntryA, s32 iEntryB)
{
    // The change is made in the texture set itself, so it shows on every instance bound to the
    // same set.
    CTexture* pSet = ValidI(i) ? m_aInst[i].GetTexture() : nullptr;
    if (pSet == nullptr) {
        return;
    }
    TextureEntry* pA = pSet->GetEntry(iEntryA);
    TextureEntry* pB = pSet->GetEntry(iEntryB);
    if (pA == nullptr || pB == nullptr) {
        return;
    }
    pSet->SetEntry(pB, iEntryA);
    pSet->SetEntry(pA, iEntryB);
}

// Returns the entry held before, which the caller needs in order to put it back later.
template <s32 A, s32 B>
TextureEntry* GeneralUI<A, B>::ReplaceTextureEntry(s32 i, s32 iEntry, TextureEntry* pEntry)
{
    CTexture* pSet = ValidI(i) ? m_aInst[i].GetTexture() : nullptr;
    if (pSet == nullptr) {
        return nullptr;
    }
    TextureEntry* pBefore = pSet->GetEntry(iEntry);
    pSet->SetEntry(pEntry, iEntry);
    return pBefore;
}

template <s32 A, s32 B>
TextureEntry* GeneralUI<A, B>::CopyTextureEntry(s32 i, s32 iEntry, const CTexture* pOther, s32 iSourceEntry)
{
    CTexture* pSet = ValidI(i) ? m_aInst[i].GetTexture() : nullptr;
    if (pSet == nullptr || pOther == nullptr) {
        return nullptr;
    }
    TextureEntry* pBefore = pSet->GetEntry(iEntry);
    // The source entry is passed on without a test; the caller checks that it exists.
    pSet->SetEntry(pOther->GetEntry(iSourceEntry), iEntry);
    return pBefore;
}

template <s32 A, s32 B>
void GeneralUI<A, B>::SetVisible(s32 i, bool bVisible)
{
    if (ValidI(i)) {
        m_aInst[i].SetVisible(bVisible);
    }
}

// ---- attachments

template <s32 A, s32 B>
void GeneralUI<A, B>::AttachToNodeOf(GeneralUIBase* pSource, s32 k, const char* pszNode, s32 i)
{
    if (!ValidI(i) || pSource == nullptr) {
        return;
    }
    // The second matrix is the one the source instance itself hangs by, as it stands now.
    // Attaching or rebinding the source later is not followed, so this call has to be repeated
    // then.
    m_apFirst[i] = pSource->GetNodeWorldMatrix(k, pszNode);
    m_apSecond[i] = pSource->GetAttachMatrix(k);
}

template <s32 A, s32 B>
void GeneralUI<A, B>::AttachToNode(s32 k, const char* pszNode, s32 i)
{
    // A null name means node 0 here, although NodeOf alone would answer -1 for it.
    AttachToNodeIndex(k, pszNode != nullptr ? NodeOf(k, pszNode) : 0, i);
}

template <s32 A, s32 B>
void GeneralUI<A, B>::AttachToNodeIndex(s32 k, s32 iNode, s32 i)
{
    if (!ValidI(i) || !ValidI(k)) {
        return;
    }
    // Both matrices belong to the same node of instance k: the drawn points pass through its skin
    // matrix first and its world matrix second.
    m_apFirst[i] = m_aInst[k].GetWorldMatrix(iNode);
    m_apSecond[i] = SkinMatrixOf(k, iNode);
}

template <s32 A, s32 B>
void GeneralUI<A, B>::Detach(s32 i)
{
    if (ValidI(i)) {
        m_apFirst[i] = nullptr;
        m_apSecond[i] = nullptr;
    }
}

// Replaces only the first attachment; call Detach before it if an old second one should go. The
// matrix is read again at each draw, so it has to stay alive.
template <s32 A, s32 B>
void GeneralUI<A, B>::SetAttachMatrix(s32 i, Matrix44* pMatrix)
{
    if (ValidI(i)) {
        m_apFirst[i] = pMatrix;
    }
}

// The member bodies are in this file alone, so a new pair of sizes needs a line here as well as
// its extern line in the header, or it will not link.
template class GeneralUI<1, 3>;
template class GeneralUI<1, 4>;
template class GeneralUI<1, 5>;
template class GeneralUI<2, 10>;
template class GeneralUI<3, 8>;
template class GeneralUI<1, 10>;
template class GeneralUI<3, 14>;
template class GeneralUI<4, 4>;
template class GeneralUI<9, 6>;
template class GeneralUI<1, 6>;
template class GeneralUI<12, 20>;
template class GeneralUI<1, 8>;
template class GeneralUI<1, 7>;
template class GeneralUI<1, 9>;
