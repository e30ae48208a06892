// CCast model rows: the one-block layout, model attachment, and the row
// operations that forward to a row's current model instance.
//
// Block layout: the row table, then for each row with instances its
// instances followed by five per-instance pointer tables (node index, node
// flags A, node flags B, group order, group mask), each piece padded to 16
// bytes. CalcModelRowSize and CreateModelRows share RowPieces.
#include <cstring>
#include <new>

#include "actor/ccast.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"

namespace {

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16 and 17 becomes 32.
constexpr size_t Pad16(size_t n) { return (n + 15) & ~size_t(15); }

constexpr s32 kTables = 5;

// Instance count of a row from its counts entry (its low 16 bits; 1 without counts).
s32 RowCount(const s32* pCounts, s32 i)
{
    if (pCounts == nullptr) {
        return 1;
    }
    // The upper half of the entry is ignored: 0x00010002 gives 2 instances. The low half is read
    // as signed, so 0xFFFF becomes -1 and then 0, an empty row.
    const s16 n = static_cast<s16>(pCounts[i] & 0xFFFF);
    return n < 0 ? 0 : n;
}

size_t InstancesSize(s32 n) { return Pad16(size_t(n) * sizeof(CModelInst)); }
size_t TableSize(s32 n) { return Pad16(size_t(n) * sizeof(void*)); }

}  // namespace

// Gives the bytes a caller must supply as pBlock to CreateModelRows for the same row count and
// counts array. The two must be changed together, since CreateModelRows does not check the size of
// a block it is given.
s32 CCast::CalcModelRowSize(s32 nRows, const s32* pCounts)
{
    if (nRows <= 0) {
        return 0;
    }
    size_t uSize = Pad16(size_t(nRows) * sizeof(CModelRow));
    for (s32 i = 0; i < nRows; ++i) {
        const s32 n = RowCount(pCounts, i);
        if (n > 0) {
            // With 8-byte pointers a row of 3 instances needs 24 bytes per pointer table, padded
            // to 32, so 160 for the five tables on top of the instances.
            uSize += InstancesSize(n) + kTables * TableSize(n);
        }
    }
    // A size that does not fit in s32 is reported as 0, which CreateModelRows treats as a failed
    // allocation.
    return uSize > size_t(0x7FFFFFFF) ? 0 : static_cast<s32>(uSize);
}

// Lays the rows out in pBlock, or in a block from the arena when pBlock is null. Rows already
// present are neither released nor freed, so Release has to run first if there are some. A
// supplied block must be aligned for CModelInst and outlive the cast's use of it.
void CCast::CreateModelRows(s32 nRows, void* pBlock, s32 nIgnored, const s32* pCounts)
{
    (void)nIgnored;
    m_nModelRows = nRows < 0 ? 0 : nRows;
    m_pModelRows = nullptr;
    m_bOwnsModelRows = 0;
    if (m_nModelRows == 0) {
        return;
    }
    if (pBlock == nullptr) {
        const s32 nSize = CalcModelRowSize(m_nModelRows, pCounts);
        pBlock = nSize > 0 ? ArenaAlloc(CAST_ROW_ARENA, nSize, 16, "CCast rows") : nullptr;
        if (pBlock == nullptr) {
            return;  // row count set, no table: every row operation finds nothing
        }
        // This is set only for the arena block; it is what lets Release tell it from a block that
        // belongs to the caller.
        m_bOwnsModelRows = 1;
    }
    u8* pCursor = static_cast<u8*>(pBlock);
    m_pModelRows = reinterpret_cast<CModelRow*>(pCursor);
    // The cursor must advance by the same padded sizes that CalcModelRowSize adds up, otherwise
    // the last row runs past the end of the block.
    pCursor += Pad16(size_t(m_nModelRows) * sizeof(CModelRow));
    for (s32 i = 0; i < m_nModelRows; ++i) {
        CModelRow& row = m_pModelRows[i];
        std::memset(static_cast<void*>(&row), 0, sizeof(row));
        const s32 n = RowCount(pCounts, i);
        row.nCount = static_cast<s16>(n);
        row.nCurrent = 0;
        // An empty row takes no space and keeps null pointers from the memset, which is why the
        // accessors test nCount and the tables before use.
        if (n == 0) {
            continue;
        }
        row.pInstances = reinterpret_cast<CModelInst*>(pCursor);
        for (s32 k = 0; k < n; ++k) {
            // The block is raw memory, so each instance is constructed in place. No destructor is
            // run on them later; ReleaseModelRow calls their Release instead.
            CModelInst* pInst = new (&row.pInstances[k]) CModelInst();
            pInst->Init();
            pInst->SetInterpolation(m_bInterpolate != 0);
        }
        pCursor += InstancesSize(n);
        void** apTables[kTables];
        for (s32 t = 0; t < kTables; ++t) {
            apTables[t] = reinterpret_cast<void**>(pCursor);
            // Null entries mean that nothing is attached yet. SetGroupBuffers and
            // AllocGroupBuffers fill only null entries, and SetModelEx frees a non-null node table
            // if the row owns it.
            std::memset(pCursor, 0, TableSize(n));
            pCursor += TableSize(n);
        }
        row.ppNodeIndex = reinterpret_cast<s32**>(apTables[0]);
        row.ppNodeFlagsA = reinterpret_cast<u8**>(apTables[1]);
        row.ppNodeFlagsB = reinterpret_cast<u8**>(apTables[2]);
        row.ppGroupOrder = reinterpret_cast<u8**>(apTables[3]);
        row.ppGroupMask = reinterpret_cast<u8**>(apTables[4]);
    }
}

CModelRow* CCast::GetModelRow(s32 r) const
{
    if (m_pModelRows == nullptr || r < 0 || r >= m_nModelRows) {
        return nullptr;
    }
    return &m_pModelRows[r];
}

CModelInst* CCast::GetModelInst(s32 r, s32 n) const
{
    CModelRow* pRow = GetModelRow(r);
    if (pRow == nullptr || pRow->nCount <= 0 || pRow->pInstances == nullptr) {
        return nullptr;
    }
    if (n == -1) {
        n = pRow->nCurrent;
    }
    if (n < 0 || n >= pRow->nCount) {
        return nullptr;
    }
    return &pRow->pInstances[n];
}

void CCast::SetModel(const CModelSetup& setup) { SetModelEx(setup, nullptr, 0, nullptr); }

// Puts three tables in one piece: the node indices, then flags A, then flags B. Since the index
// table comes first, its pointer is also the start of the piece and is the one passed to
// ArenaFree. With 20 nodes that is 80 + 32 + 32 = 144 bytes.
void CCast::AttachNodeTables(CModelRow& row, s32 n, s32 nNodes, u8* pBlock, s32 nUsed, s32* pOutUsed,
                             s32 nWorkSize)
{
    const size_t uIndex = Pad16(size_t(nNodes) * sizeof(s32));
    const size_t uFlags = Pad16(size_t(nNodes));
    const size_t uTotal = uIndex + 2 * uFlags;
    u8* pTables = nullptr;
    if (pBlock != nullptr) {
        // The tables follow the nUsed bytes the instance has already taken. With nUsed 100 they
        // start at 112, and 20 nodes end at 256, so a work block of 256 bytes just holds them and
        // 256 is reported as used.
        const size_t uStart = Pad16(size_t(nUsed > 0 ? nUsed : 0));
        // Tables that do not fit in the work block come from the arena
        // instead of running past its end.
        if (nWorkSize >= 0 && uStart + uTotal <= size_t(nWorkSize)) {
            pTables = pBlock + uStart;
            row.bOwnsNodeTables = 0;
            if (pOutUsed != nullptr) {
                *pOutUsed = static_cast<s32>(uStart + uTotal);
            }
        } else if (pOutUsed != nullptr) {
            *pOutUsed = nWorkSize;
        }
    }
    if (pTables == nullptr) {
        pTables = static_cast<u8*>(ArenaAlloc(CAST_ROW_ARENA, static_cast<s32>(uTotal), 16, "CCast nodes"));
        // Without memory the entries of this instance stay null, as SetModelEx left them, and
        // GetRowBuffer then returns null for instance 0.
        if (pTables == nullptr) {
            return;
        }
        row.bOwnsNodeTables = 1;
    }
    s32* piIndex = reinterpret_cast<s32*>(pTables);
    for (s32 i = 0; i < nNodes; ++i) {
        piIndex[i] = i;
    }
    row.ppNodeIndex[n] = piIndex;
    row.ppNodeFlagsA[n] = pTables + uIndex;
    row.ppNodeFlagsB[n] = pTables + uIndex + uFlags;
    // All nodes start with both flags at 1; SetNodeFlag changes them one at a time.
    std::memset(row.ppNodeFlagsA[n], 1, size_t(nNodes));
    std::memset(row.ppNodeFlagsB[n], 1, size_t(nNodes));
}

// Binds a model to instance n of the row, or to the current one for -1, then gives it node tables.
// With a work block, *pOutUsed is first set to the full block size, so each early return reports
// the block as used up; only tables placed in the block lower the figure. Without a work block
// *pOutUsed is not written.
void CCast::SetModelEx(const CModelSetup& setup, s32* pOutUsed, s32 n, CModelInst* pParent)
{
    CModelInst* pInst = GetModelInst(setup.nRow, n);
    const bool bBlock = setup.pWork != nullptr;
    if (bBlock && pOutUsed != nullptr) {
        *pOutUsed = setup.nWorkSize;
    }
    if (pInst == nullptr || setup.pModel == nullptr) {
        return;
    }
    // The instance number must be resolved here because it indexes the per-instance tables below,
    // where -1 would be out of bounds.
    if (n == -1) {
        n = m_pModelRows[setup.nRow].nCurrent;
    }
    const s32 nJoints = setup.nUseNodeCount != 0 ? setup.nNodeCount : 0;
    const s32 nUsed = pInst->SetModel(setup.pModel, setup.pTextureSet, nJoints, setup.nAttach != 0, pParent,
                                      setup.pWork, setup.nWorkSize);
    pInst->BindMatAnim();
    pInst->ClearModelDrawFlag(0);
    // SetInterpolation reaches only current instances, so this one may still hold an older setting
    // from before it was given a model.
    pInst->SetInterpolation(m_bInterpolate != 0);
    m_nRestartValue = setup.nRestart;
    const s32 nNodes = pInst->GetNodeCount();
    // An instance with a parent gets no node tables of its own, nor does one that has no nodes or
    // failed to bind.
    if (nNodes <= 0 || pParent != nullptr || !pInst->IsBound()) {
        return;
    }
    CModelRow& row = m_pModelRows[setup.nRow];
    // Tables of an earlier attachment to this instance go first.
    if (row.bOwnsNodeTables != 0 && row.ppNodeIndex[n] != nullptr) {
        ArenaFree(CAST_ROW_ARENA, row.ppNodeIndex[n]);
    }
    // The entries are cleared before the attach because that can fail, and a freed pointer left
    // here would be freed again by ReleaseModelRow.
    row.ppNodeIndex[n] = nullptr;
    row.ppNodeFlagsA[n] = nullptr;
    row.ppNodeFlagsB[n] = nullptr;
    AttachNodeTables(row, n, nNodes, static_cast<u8*>(setup.pWork), nUsed, pOutUsed, setup.nWorkSize);
}

// Empties a row but keeps its slot, count and pointer tables, which belong to the row block.
// Release must call this while that block still exists. A row index out of range is ignored.
void CCast::ReleaseModelRow(s32 r)
{
    CModelRow* pRow = GetModelRow(r);
    if (pRow == nullptr) {
        return;
    }
    if (pRow->bOwnsNodeTables != 0 && pRow->ppNodeIndex != nullptr) {
        for (s32 k = 0; k < pRow->nCount; ++k) {
            if (pRow->ppNodeIndex[k] != nullptr) {
                // One call frees all three node tables, since flags A and B lie in the same piece
                // behind the index table.
                ArenaFree(CAST_ROW_ARENA, pRow->ppNodeIndex[k]);
            }
            pRow->ppNodeIndex[k] = nullptr;
            pRow->ppNodeFlagsA[k] = nullptr;
            pRow->ppNodeFlagsB[k] = nullptr;
        }
        pRow->bOwnsNodeTables = 0;
    }
    FreeGroupBuffers(r);
    for (s32 k = 0; k < pRow->nCount && pRow->pInstances != nullptr; ++k) {
        pRow->pInstances[k].Release();
    }
}

// Lighter than ReleaseModelRow: only the current instance of each row is released, and the node
// and group tables stay in place.
void CCast::ReleaseModels()
{
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->Release();
        }
    }
}

// ---- motions

void CCast::SetMotion(CKmo* pMotion, bool bLoop, f32 fLoopStart, f32 fEnd, f32 fSpeed, f32 fBlend, f32 fStart,
                      s32 iSlot)
{
    SetRowMotion(0, pMotion, bLoop, fLoopStart, fEnd, fSpeed, fBlend, fStart, iSlot);
}

void CCast::SetRowMotion(s32 r, CKmo* pMotion, bool bLoop, f32 fLoopStart, f32 fEnd, f32 fSpeed, f32 fBlend,
                         f32 fStart, s32 iSlot)
{
    PlayRowMotion(r, pMotion, bLoop, fLoopStart, fEnd, fSpeed, fBlend, fStart, iSlot);
}

// Starts a motion on the current instance of a row. The motion is set first because the frame,
// loop, speed, blend and end values that follow belong to the slot it occupies.
void CCast::PlayRowMotion(s32 r, CKmo* pMotion, bool bLoop, f32 fLoopStart, f32 fEnd, f32 fSpeed, f32 fBlend,
                          f32 fStart, s32 iSlot)
{
    CModelInst* pInst = GetModelInst(r, -1);
    if (pInst == nullptr) {
        return;
    }
    pInst->SetMotion(pMotion, bLoop, iSlot);
    // A negative start means the motion begins at its loop start: fLoopStart 12 with fStart -1
    // starts at frame 12, while fStart 0 starts at frame 0.
    pInst->SetMotionFrame(fStart < 0.0f ? fLoopStart : fStart, iSlot);
    pInst->SetLoopFrame(fLoopStart, iSlot);
    pInst->SetSpeed(fSpeed, iSlot);
    pInst->SetBlendFrames(fBlend, iSlot);
    // A negative end leaves the end frame as SetMotion set it.
    if (fEnd >= 0.0f) {
        pInst->SetEndFrame(fEnd, iSlot);
    }
    // Posed at once so the first draw shows the new motion.
    pInst->UpdateMotion(0.0f);
    // AdjustPose has to come between the motion step and the matrices, so that a subclass's change
    // to the pose is part of what is drawn.
    AdjustPose(0);
    pInst->UpdateMatrices(GetRowBuffer(r));
    pInst->FlipBuffers();
}

void CCast::ClearRowMotions(s32 r)
{
    if (CModelInst* pInst = GetModelInst(r, -1)) {
        pInst->ClearMotions();
    }
}

void CCast::SetMotionFrame(f32 fFrame, s32 r)
{
    if (CModelInst* pInst = GetModelInst(r, -1)) {
        pInst->SetMotionFrame(fFrame, 0);
    }
}

f32 CCast::GetMotionFrame(s32 r) const
{
    const CModelInst* pInst = GetModelInst(r, -1);
    return pInst != nullptr ? pInst->GetMotionFrame(0) : 0.0f;
}

f32 CCast::GetMotionEndFrame(s32 r) const
{
    const CModelInst* pInst = GetModelInst(r, -1);
    return pInst != nullptr ? pInst->GetEndFrame(0) : 0.0f;
}

f32 CCast::GetMotionSpeed(s32 r) const
{
    const CModelInst* pInst = GetModelInst(r, -1);
    return pInst != nullptr ? pInst->GetSpeed(0) : 0.0f;
}

void CCast::SetMotionSpeed(f32 fSpeed, s32 r)
{
    if (CModelInst* pInst = GetModelInst(r, -1)) {
        pInst->SetSpeed(fSpeed, 0);
    }
}

// ---- material animation

void* CCast::PlayMatAnim(const MatAnimRecord* pAnim, f32 fStart, f32 fEnd, f32 fSpeed)
{
    return PlayRowMatAnim(0, pAnim, fStart, fEnd, fSpeed);
}

// The result is null whether or not the animation was started, so callers cannot use it to detect
// success. The argument order also changes on the way: the instance takes the speed before start
// and end.
void* CCast::PlayRowMatAnim(s32 r, const MatAnimRecord* pAnim, f32 fStart, f32 fEnd, f32 fSpeed)
{
    if (CModelInst* pInst = GetModelInst(r, -1)) {
        pInst->PlayMatAnim(pAnim, fSpeed, fStart, fEnd);
    }
    return nullptr;
}

// A row without an instance answers false, so a loop that waits for true would not finish on it.
bool CCast::IsMatAnimEnd(s32 r) const
{
    const CModelInst* pInst = GetModelInst(r, -1);
    return pInst != nullptr && pInst->IsMatAnimEnd();
}

void CCast::StopMatAnim(s32 r)
{
    if (CModelInst* pInst = GetModelInst(r, -1)) {
        pInst->GetMatAnim().Stop();
    }
}

void CCast::SetMatAnimFrame(s32 r, f32 fFrame)
{
    CModelInst* pInst = GetModelInst(r, -1);
    // Seeking works only while the animation is playing; in other states the call does nothing.
    if (pInst == nullptr || pInst->GetMatAnim().GetState(0) != MATANIM_PLAYING) {
        return;
    }
    const f32 fEnd = pInst->GetMatAnim().GetEnd(0);
    // A frame at or past the end is set to one before it: with an end of 30, frame 45 becomes 29.
    pInst->SetMatAnimFrame(fFrame < fEnd ? fFrame : fEnd - 1.0f);
}

// ---- instance switches and nodes

void CCast::SetInterpolation(bool bOn)
{
    // The value is stored as well as passed on, so that instances created or given a model later
    // pick it up.
    m_bInterpolate = bOn ? 1 : 0;
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->SetInterpolation(bOn);
        }
    }
}

bool CCast::SetModelVisible(s32 r, bool bOn)
{
    CModelInst* pInst = GetModelInst(r, -1);
    if (pInst == nullptr) {
        return false;
    }
    pInst->SetVisible(bOn);
    return true;
}

// Unlike most row operations this covers all instances of the row, so the setting holds when
// another one becomes current. SetModelCamera does the same.
void CCast::SetRowCullTest(s32 r, bool bOn)
{
    const CModelRow* pRow = GetModelRow(r);
    for (s32 k = 0; pRow != nullptr && pRow->pInstances != nullptr && k < pRow->nCount; ++k) {
        pRow->pInstances[k].SetCullTest(bOn);
    }
}

s32 CCast::GetRowInstanceCount(s32 r) const
{
    const CModelRow* pRow = GetModelRow(r);
    return pRow != nullptr ? pRow->nCount : 0;
}

s32 CCast::GetNodeCount(s32 r) const
{
    const CModelInst* pInst = GetModelInst(r, -1);
    return pInst != nullptr ? pInst->GetNodeCount() : 0;
}

s32 CCast::FindNodeById(s32 r, u32 uKey) const
{
    const CModelInst* pInst = GetModelInst(r, -1);
    return pInst != nullptr ? pInst->FindNodeById(uKey) : -1;
}

s32 CCast::FindNodeIndex(s32 r, const char* pszName) const
{
    if (pszName == nullptr) {
        return -1;
    }
    // The name is looked up by its hash, so the result rests on the key and is -1 when the row has
    // no instance.
    return FindNodeById(r, CalcNameHash(pszName));
}

void CCast::SetMoveNode(s32 r, s32 iNode)
{
    if (CModelInst* pInst = GetModelInst(r, -1)) {
        pInst->SetCapturedNode(iNode);
        // Stored only when an instance took the node, so m_nMoveNode keeps its old value for an
        // empty row. It is one value for the whole cast: the last row set wins.
        m_nMoveNode = iNode;
    }
}

void CCast::SetMoveNodeByName(s32 r, const char* pszName)
{
    const CModelInst* pInst = GetModelInst(r, -1);
    if (pInst != nullptr && pszName != nullptr) {
        SetMoveNode(r, pInst->FindNode(pszName));
    }
}

void CCast::SetNodeFlag(s32 r, s32 iNode, u8 uValue)
{
    const CModelRow* pRow = GetModelRow(r);
    if (pRow == nullptr || pRow->nCount <= 0 || pRow->ppNodeFlagsA == nullptr) {
        return;
    }
    // The flags belong to instance 0, whichever instance is current; GetRowBuffer hands out the
    // same table A.
    u8* pA = pRow->ppNodeFlagsA[0];
    u8* pB = pRow->ppNodeFlagsB[0];
    // The tables hold one byte per node of instance 0's model.
    if (pA == nullptr || pB == nullptr || iNode < 0 || iNode >= pRow->pInstances[0].GetNodeCount()) {
        return;
    }
    pA[iNode] = uValue;
    pB[iNode] = uValue;
}

void CCast::SetModelCamera(CCamera* pCamera)
{
    for (s32 r = 0; r < m_nModelRows; ++r) {
        const CModelRow* pRow = GetModelRow(r);
        for (s32 k = 0; pRow != nullptr && pRow->pInstances != nullptr && k < pRow->nCount; ++k) {
            pRow->pInstances[k].SetCamera(pCamera);
        }
    }
}

// There are three outcomes: identity for a missing instance, the model's matrix when it has a
// model, and an untouched *pOut for an instance without one. Callers should fill *pOut beforehand.
void CCast::GetRowModelMatrix(Matrix44* pOut, s32 r) const
{
    const CModelInst* pInst = GetModelInst(r, -1);
    if (pInst == nullptr) {
        pOut->InitIdentity();
    } else if (pInst->GetModel() != nullptr) {
        *pOut = pInst->GetModel()->GetModelMatrix();
    }
}

void CCast::GetNodeMatrix(Matrix44* pOut, s32 r, s32 iNode)
{
    const CModelInst* pInst = GetModelInst(r, -1);
    if (pInst == nullptr) {
        pOut->InitIdentity();
        return;
    }
    if (!pInst->IsBound()) {
        return;
    }
    // A node the model lacks (a failed name lookup gives -1) leaves out unwritten.
    if (const Matrix44* pNode = pInst->GetWorldMatrix(iNode)) {
        // The node matrix is combined with m_mWorld as last built, so after a move the result lags
        // until CalcWorldMatrix has run again.
        Mat44Multiply(pOut, *pNode, m_mWorld);
    }
}

void CCast::SetToonValue(s32 iA, s32 iB)
{
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->SetToonValues(iA, iB);
        }
    }
}

// Answers from the first row that has a current instance and ignores the rest. That is enough
// after SetToonValue, which gives every such row the same pair.
bool CCast::GetToonValue(s32* piA, s32* piB) const
{
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (const CModelInst* pInst = GetModelInst(r, -1)) {
            return pInst->GetToonValues(piA, piB);
        }
    }
    return false;
}

// ---- group and node tables

u8* CCast::GetGroupOrder(s32 r) const
{
    const CModelRow* pRow = GetModelRow(r);
    // The draw takes its order from the table of instance 0. Null is a normal result until group
    // buffers have been set.
    return (pRow != nullptr && pRow->nCount > 0 && pRow->ppGroupOrder != nullptr) ? pRow->ppGroupOrder[0] : nullptr;
}

u8* CCast::GetGroupMask(s32 r) const
{
    const CModelRow* pRow = GetModelRow(r);
    return (pRow != nullptr && pRow->nCount > 0 && pRow->ppGroupMask != nullptr) ? pRow->ppGroupMask[0] : nullptr;
}

u8* CCast::GetRowBuffer(s32 r) const
{
    const CModelRow* pRow = GetModelRow(r);
    return (pRow != nullptr && pRow->nCount > 0 && pRow->ppNodeFlagsA != nullptr) ? pRow->ppNodeFlagsA[0] : nullptr;
}

// Gives every instance of the row an order and a mask buffer where it has none. Buffers carved
// from pBlock stay the caller's property; with a null block they come from the cast arena and the
// row owns them. The contents are not initialised here.
void CCast::SetGroupBuffers(s32 r, s32 nOrderBytes, s32 nMaskBytes, void* pBlock, s32* pUsedCount)
{
    CModelRow* pRow = GetModelRow(r);
    if (pRow == nullptr || pRow->nCount <= 0 || pRow->ppGroupOrder == nullptr || nOrderBytes < 0 ||
        nMaskBytes < 0) {
        return;
    }
    if (pBlock == nullptr) {
        AllocGroupBuffers(r, nOrderBytes, nMaskBytes, CAST_ROW_ARENA);
        return;
    }
    u8* pCursor = static_cast<u8*>(pBlock);
    for (s32 k = 0; k < pRow->nCount; ++k) {
        if (pRow->ppGroupOrder[k] == nullptr) {
            // The size of pBlock is not checked. For 20 order bytes and 20 mask bytes each
            // instance needs 32 + 32, so three instances without buffers need 192 bytes.
            pRow->ppGroupOrder[k] = pCursor;
            pCursor += Pad16(size_t(nOrderBytes));
            // The count is added to, not set, so one counter can run over several rows; the caller
            // has to start it at 0.
            if (pUsedCount != nullptr) {
                *pUsedCount += static_cast<s32>(Pad16(size_t(nOrderBytes)));
            }
        }
        if (pRow->ppGroupMask[k] == nullptr) {
            pRow->ppGroupMask[k] = pCursor;
            pCursor += Pad16(size_t(nMaskBytes));
            if (pUsedCount != nullptr) {
                *pUsedCount += static_cast<s32>(Pad16(size_t(nMaskBytes)));
            }
        }
    }
}

// True means the arguments were accepted, not that memory was found: a failed allocation leaves
// its entry null. The arena number is remembered per row because FreeGroupBuffers must return the
// buffers to the same arena.
bool CCast::AllocGroupBuffers(s32 r, s32 nOrderBytes, s32 nMaskBytes, s32 iArena)
{
    CModelRow* pRow = GetModelRow(r);
    if (iArena < 0 || iArena >= ARENA_COUNT || pRow == nullptr || pRow->nCount <= 0 ||
        pRow->ppGroupOrder == nullptr || nOrderBytes < 0 || nMaskBytes < 0) {
        return false;
    }
    for (s32 k = 0; k < pRow->nCount; ++k) {
        if (pRow->ppGroupOrder[k] == nullptr) {
            pRow->ppGroupOrder[k] = static_cast<u8*>(ArenaAlloc(iArena, nOrderBytes, 16, "CCast groups"));
            if (pRow->ppGroupOrder[k] != nullptr) {
                pRow->bOwnsOrder = 1;
                pRow->nOrderArena = iArena;
            }
        }
        if (pRow->ppGroupMask[k] == nullptr) {
            pRow->ppGroupMask[k] = static_cast<u8*>(ArenaAlloc(iArena, nMaskBytes, 16, "CCast groups"));
            if (pRow->ppGroupMask[k] != nullptr) {
                pRow->bOwnsMask = 1;
                pRow->nMaskArena = iArena;
            }
        }
    }
    return true;
}

// Frees the buffers the row owns and forgets the borrowed ones. The ownership marks are cleared
// only after the loop, as they decide for each instance what may be freed. With the entries null
// again, new buffers can be set.
bool CCast::FreeGroupBuffers(s32 r)
{
    CModelRow* pRow = GetModelRow(r);
    if (pRow == nullptr) {
        return false;
    }
    for (s32 k = 0; k < pRow->nCount && pRow->ppGroupOrder != nullptr; ++k) {
        if (pRow->bOwnsOrder != 0 && pRow->ppGroupOrder[k] != nullptr) {
            ArenaFree(pRow->nOrderArena, pRow->ppGroupOrder[k]);
        }
        if (pRow->bOwnsMask != 0 && pRow->ppGroupMask[k] != nullptr) {
            ArenaFree(pRow->nMaskArena, pRow->ppGroupMask[k]);
        }
        pRow->ppGroupOrder[k] = nullptr;
        pRow->ppGroupMask[k] = nullptr;
    }
    pRow->bOwnsOrder = 0;
    pRow->bOwnsMask = 0;
    return true;
}

// Copies into the buffers of instance 0, which must exist already. The sizes are not checked
// against those buffers, so they may not exceed what SetGroupBuffers or AllocGroupBuffers was
// given. A null source leaves that table as it is.
void* CCast::SetGroupTables(s32 r, const u8* pOrder, const u8* pMask, s32 nOrderBytes, s32 nMaskBytes)
{
    u8* pOrderBuf = GetGroupOrder(r);
    u8* pMaskBuf = GetGroupMask(r);
    if (pOrderBuf == nullptr || pMaskBuf == nullptr) {
        return nullptr;
    }
    if (pOrder != nullptr && nOrderBytes > 0) {
        std::memcpy(pOrderBuf, pOrder, size_t(nOrderBytes));
    }
    if (pMask != nullptr && nMaskBytes > 0) {
        std::memcpy(pMaskBuf, pMask, size_t(nMaskBytes));
    }
    return pOrderBuf;
}

// The caller supplies the group count as the bound, since the row does not record the size of its
// mask; a count larger than the buffer would let the write go past its end.
bool CCast::SetGroupVisible(s32 r, s32 iGroup, s32 nCount, bool bOn)
{
    if (GetModelRow(r) == nullptr || iGroup < 0 || iGroup >= nCount) {
        return false;
    }
    u8* pMask = GetGroupMask(r);
    if (pMask == nullptr) {
        return false;
    }
    pMask[iGroup] = bOn ? 1 : 0;
    return true;
}
