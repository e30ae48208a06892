// CMenuBaseUi: building from a layout element, the state machine, the
// per-frame steps and the projection to the virtual screen.
#include "ui/cmenubaseui.h"

#include <cstdint>
#include <cstring>

#include "data/game_text.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/ccatasset.h"
#include "system/ctask.h"
#include "system/fixed_arena.h"
#include "ui/ccommonui.h"

namespace {

// Rounds up to a multiple of 16: 0 stays 0, 1 becomes 16 and 17 becomes 32.
constexpr size_t Pad16(size_t n) { return (n + 15) & ~size_t(15); }

}  // namespace

s32 CalcModelInstBufSize(s32 iNodes)
{
    if (iNodes <= 0) {
        return 0;
    }
    const s32 iArrays = CModelInst::CalcBlockSize(iNodes, iNodes);
    if (iArrays < 0) {
        return 0;
    }
    // The cast carves its node index and two flag tables after the arrays.
    const size_t n = size_t(iNodes);
    // For 10 nodes this adds 48 bytes of indexes (40 rounded up), two flag tables of 16 each and
    // 16 spare bytes for alignment, so 96 on top of the arrays. The sum is made in size_t so that
    // the limit can be tested before narrowing.
    const size_t uTotal = size_t(iArrays) + Pad16(n * sizeof(s32)) + 2 * Pad16(n) + 16;
    return uTotal <= size_t(INT32_MAX) ? s32(uTotal) : 0;
}

CKmo* FindUiMotion(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    return pPack != nullptr && pszName != nullptr ? CatFindMotion(pPack, pszName, n) : nullptr;
}

const MatAnimRecord* FindUiMatAnim(const CatAssetInfo* pPack, const char* pszName, s32 n)
{
    if (pPack == nullptr || pszName == nullptr) {
        return nullptr;
    }
    // The pack checked every record when it made its objects.
    return static_cast<const MatAnimRecord*>(CatFindMatAnim(pPack, pszName, n, nullptr));
}

void FillUiState(CUiStateEntry* pEntry, const CatAssetInfo* pPack, const char* pszName, s32 iOccurrence, bool bLoop,
                 s32 iNext, bool bMatAnim)
{
    pEntry->fStart = 0.0f;
    pEntry->fEnd = -1.0f;
    pEntry->bLoop = bLoop ? 1 : 0;
    // A motion the package lacks leaves a null here, but the entry itself still exists, so
    // PlayState accepts the state.
    pEntry->pMotion = FindUiMotion(pPack, pszName, iOccurrence);
    pEntry->pMatAnim = bMatAnim ? FindUiMatAnim(pPack, pszName, iOccurrence) : nullptr;
    pEntry->iNext = iNext;
}

// pTable must have room for three entries. Entry 2 has no follow-up, so when it ends Calc plays
// UI_STATE_NONE and the row is hidden.
void FillStandardStates(CUiStateEntry* pTable, const CatAssetInfo* pPack, const char* pszName)
{
    FillUiState(&pTable[0], pPack, pszName, 0, false, UI_STATE_LOOP);
    FillUiState(&pTable[1], pPack, pszName, 1, true, UI_STATE_NONE);
    FillUiState(&pTable[2], pPack, pszName, 2, false, UI_STATE_NONE);
}

// ---- lifetime

CMenuBaseUi::CMenuBaseUi()
    : m_iCurState(UI_STATE_NONE),
      m_iNextState(UI_STATE_NONE),
      m_iMemArea(UI_NO_ARENA),
      m_abShow{},
      m_pRowBlock(nullptr),
      m_pNodeBlock(nullptr)
{
}

CMenuBaseUi::~CMenuBaseUi() = default;

// The arena number and the two block pointers are left alone: an arena set before Reset still
// holds for Build, and blocks are given back by Release, not here.
void CMenuBaseUi::Reset()
{
    CCast::Reset();
    m_iCurState = UI_STATE_NONE;
    m_iNextState = UI_STATE_NONE;
    std::memset(m_abShow, 0, sizeof(m_abShow));
}

// The row block goes back to the arena that m_iMemArea names now, so SetMemArea must not be called
// with another arena between Build and Release. Clearing the pointers makes a second call do
// nothing.
void CMenuBaseUi::FreeOwnedBlocks()
{
    if (m_pNodeBlock != nullptr) {
        ArenaFree(UI_NODE_ARENA, m_pNodeBlock);
        m_pNodeBlock = nullptr;
    }
    if (m_pRowBlock != nullptr) {
        ArenaFree(m_iMemArea, m_pRowBlock);
        m_pRowBlock = nullptr;
    }
}

void CMenuBaseUi::Release()
{
    // The cast lets go of its rows and model instances before the blocks under them are freed.
    CCast::Release();
    FreeOwnedBlocks();
    m_iCurState = UI_STATE_NONE;
    m_iNextState = UI_STATE_NONE;
    std::memset(m_abShow, 0, sizeof(m_abShow));
}

// Hides the widget but keeps its rows and models, so it can be played again without a build. The
// show flags are cleared too, or the next draw would make a row visible again.
void CMenuBaseUi::ClearState()
{
    m_iCurState = UI_STATE_NONE;
    m_iNextState = UI_STATE_NONE;
    std::memset(m_abShow, 0, sizeof(m_abShow));
    for (s32 r = 0; r < m_nModelRows; ++r) {
        SetModelVisible(r, false);
    }
}

// ---- building

void CMenuBaseUi::BuildRows(const CatAssetInfo* pPack, const char* pszName, s32 nRows, s32 iOccurrence)
{
    // A second build lets go of the first one's rows and blocks.
    if (m_pModelRows != nullptr || m_pRowBlock != nullptr || m_pNodeBlock != nullptr) {
        // The rows are released while their memory still exists, since row 0's instance may work
        // in the node block.
        for (s32 r = 0; r < m_nModelRows && m_pModelRows != nullptr; ++r) {
            ReleaseModelRow(r);
        }
        // Only an array the cast allocated itself is freed here; one placed in m_pRowBlock is left
        // to FreeOwnedBlocks, so neither is freed twice.
        if (m_bOwnsModelRows != 0 && m_pModelRows != nullptr) {
            ArenaFree(CAST_ROW_ARENA, m_pModelRows);
        }
        m_pModelRows = nullptr;
        m_nModelRows = 0;
        m_bOwnsModelRows = 0;
        FreeOwnedBlocks();
    }
    // This test follows the clean-up, so building from an element without models leaves the widget
    // empty instead of keeping its old rows.
    if (nRows <= 0) {
        return;
    }
    void* pBlock = nullptr;
    if (m_iMemArea != UI_NO_ARENA) {
        const s32 iSize = CalcModelRowSize(nRows, nullptr);
        pBlock = iSize > 0 ? ArenaAlloc(m_iMemArea, iSize, 16, "CMenuBaseUi rows") : nullptr;
        if (pBlock == nullptr) {
            return;  // refused: the widget stays without rows
        }
        m_pRowBlock = pBlock;
    }
    CreateModelRows(nRows, pBlock, 0, nullptr);

    CModelSetup setup;
    // Only row 0 is given a model here, even when nRows is larger.
    setup.nRow = 0;
    setup.pModel = CatFindModel(pPack, pszName, iOccurrence);
    setup.pTextureSet = CatFindTexture(pPack, pszName, iOccurrence);
    // With UI_NO_ARENA no work buffer is passed and the cast finds its own memory. Otherwise the
    // buffer is sized from the model's node count, and it comes from UI_NODE_ARENA whatever arena
    // holds the rows.
    if (m_iMemArea != UI_NO_ARENA && setup.pModel != nullptr) {
        const s32 iSize = CalcModelInstBufSize(setup.pModel->GetNodeCount());
        m_pNodeBlock = iSize > 0 ? ArenaAlloc(UI_NODE_ARENA, iSize, 16, "CMenuBaseUi nodes") : nullptr;
        if (m_pNodeBlock == nullptr) {
            setup.pModel = nullptr;  // no room: row 0 stays without a model
        }
        setup.pWork = m_pNodeBlock;
        setup.nWorkSize = iSize;
    }
    SetModel(setup);
    // Rows start hidden; playing a state raises a row's show flag, and the draw then makes it
    // visible.
    for (s32 r = 0; r < m_nModelRows; ++r) {
        SetModelVisible(r, false);
    }
}

void CMenuBaseUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    BuildRows(pPack, pszName, CatGetModelCount(pPack, pszName), 0);
}

void CMenuBaseUi::BuildFromOccurrence(const CatAssetInfo* pPack, const char* pszName, s32 k)
{
    if (pPack == nullptr || pszName == nullptr) {
        return;
    }
    BuildRows(pPack, pszName, 1, k);
}

void CMenuBaseUi::BindCurWidth() { Build(GetCommonUiPack(), "CUR_WIDTH"); }

// ---- states

bool CMenuBaseUi::PlayState(s32 iRow, s32 n, f32 fSpeed, s32 iMode)
{
    const CUiStateEntry* pEntry = GetStateEntry(n);
    // One state number serves the whole widget, so playing a state on any row replaces it. It is
    // stored before the entry is tested, and that is how playing UI_STATE_NONE makes the widget
    // idle.
    m_iCurState = n;
    m_iNextState = UI_STATE_NONE;
    // Rows from 16 on have no show flag, so playing a state on them does not make them visible.
    const bool bFlagRow = iRow >= 0 && iRow < UI_SHOW_FLAGS;
    if (pEntry == nullptr) {
        SetModelVisible(iRow, false);
        if (bFlagRow) {
            m_abShow[iRow] = 0;
        }
        return false;
    }
    m_iNextState = pEntry->iNext;
    if (iMode == UI_PLAY_BOTH || iMode == UI_PLAY_MOTION) {
        PlayRowMotion(iRow, pEntry->pMotion, pEntry->bLoop != 0, pEntry->fStart, pEntry->fEnd, fSpeed, 0.0f,
                      pEntry->fStart, 0);
    }
    // In motion-only mode a running material animation is left as it is, and the state's end still
    // waits for it.
    if (iMode == UI_PLAY_BOTH || iMode == UI_PLAY_MATANIM) {
        if (pEntry->pMatAnim != nullptr) {
            PlayRowMatAnim(iRow, pEntry->pMatAnim, 0.0f, -1.0f, fSpeed);
        } else {
            // A state without a material animation must not wait for the
            // previous state's one (a looping one would never end).
            StopMatAnim(iRow);
        }
    }
    if (bFlagRow) {
        // The row is not made visible at once: DrawRowsWith does that after its next draw, so
        // Update can pose the new motion first.
        m_abShow[iRow] = 1;
    }
    return true;
}

bool CMenuBaseUi::IsStateEnd()
{
    CModelInst* pInst = GetModelInst(0, -1);
    // An idle widget, or one without a model in row 0, counts as ended, so code that waits for the
    // end does not hang.
    if (!IsPlaying() || pInst == nullptr) {
        return true;
    }
    return pInst->IsMotionEnd(0) && pInst->IsMatAnimEnd();
}

void CMenuBaseUi::SetRowShowFlag(s32 iRow, bool bFlag)
{
    if (iRow >= 0 && iRow < UI_SHOW_FLAGS) {
        m_abShow[iRow] = bFlag ? 1 : 0;
    }
}

bool CMenuBaseUi::PlayAppear()
{
    // A false result means either that the widget is already appearing or shown, or that the state
    // has no entry.
    if (m_iCurState == UI_STATE_APPEAR || m_iCurState == UI_STATE_SHOWN) {
        return false;
    }
    return PlayState(0, UI_STATE_APPEAR, 1.0f, UI_PLAY_BOTH);
}

bool CMenuBaseUi::PlayVanish()
{
    if (m_iCurState != UI_STATE_APPEAR && m_iCurState != UI_STATE_SHOWN) {
        return false;
    }
    return PlayState(0, UI_STATE_VANISH, 1.0f, UI_PLAY_BOTH);
}

bool CMenuBaseUi::PlayAppearFromLoop()
{
    if (m_iCurState != UI_STATE_LOOP && m_iCurState != UI_STATE_DECIDE) {
        return false;
    }
    return PlayState(0, UI_STATE_APPEAR, 1.0f, UI_PLAY_BOTH);
}

bool CMenuBaseUi::PlayLoop() { return PlayState(0, UI_STATE_LOOP, 1.0f, UI_PLAY_BOTH); }

bool OpenMenuUi(CMenuBaseUi* pUi)
{
    // A widget that is still playing its out state is neither in nor looping, so it can be
    // reopened before it has finished closing.
    if (pUi->IsInOrLoop()) {
        return false;
    }
    return pUi->PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH);
}

bool CloseMenuUi(CMenuBaseUi* pUi)
{
    // This also refuses a widget in the decide state, since that is not in or loop either.
    if (!pUi->IsInOrLoop()) {
        return false;
    }
    return pUi->PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH);
}

// Unlike opening and closing, this has no check on the current state and restarts the animation if
// it is already playing.
bool PlayDecideAnim(CMenuBaseUi* pUi) { return pUi->PlayState(0, UI_STATE_DECIDE, 1.0f, UI_PLAY_BOTH); }

// ---- per frame

void CMenuBaseUi::Update(f32 fStep)
{
    if (m_nModelRows <= 0 || m_pModelRows == nullptr) {
        return;
    }
    // The draw pass reads the motions and node matrices (text and widget
    // anchors) on its own thread: only the skin matrices are double-buffered.
    CSharedDrawLock lock;
    // The rows are walked twice, with AdjustPose between: motions first, then the subclass's
    // changes, then the matrices. Merging the loops would compute matrices that miss the moved
    // anchors.
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->UpdateMotion(fStep);
            pInst->UpdateMatAnim(fStep);
        }
    }
    // Subclasses move their anchors after the motion.
    AdjustPose(0);
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->UpdateMatrices(nullptr);
        }
    }
}

void CMenuBaseUi::Calc()
{
    // Row 0 alone decides when the state ends, and without an instance there the state does not
    // advance.
    if (m_nModelRows > 0 && IsPlaying()) {
        CModelInst* pInst = GetModelInst(0, -1);
        if (pInst != nullptr && pInst->IsMotionEnd(0) && pInst->IsMatAnimEnd()) {
            // With the standard table, state 0 is followed by 1, which loops, and state 2 by
            // UI_STATE_NONE. GetStateEntry must therefore accept -1 and return null for it. The
            // follow-up plays on row 0 at speed 1, whatever speed the ended state had.
            PlayState(0, m_iNextState, 1.0f, UI_PLAY_BOTH);
        }
    }
    CSharedDrawLock lock;
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->FlipBuffers();
        }
    }
    CalcWorldMatrix();
}

void CMenuBaseUi::DrawRowsWith(const Matrix44& view, const Matrix44& projection, const u8* pOrder, const u8* pMask)
{
    const Matrix44 world = m_mWorld;
    for (s32 r = 0; r < m_nModelRows; ++r) {
        CModelInst* pInst = GetModelInst(r, -1);
        if (pInst == nullptr) {
            continue;
        }
        // A table from the caller applies to all rows, so it must suit each row's model; order and
        // mask fall back to the row's own separately.
        const u8* pRowOrder = pOrder != nullptr ? pOrder : GetGroupOrder(r);
        const u8* pRowMask = pMask != nullptr ? pMask : GetGroupMask(r);
        pInst->DrawWithTextureList(view, projection, world, reinterpret_cast<const s8*>(pRowOrder), pRowMask, false,
                                   true);
        // A row a state has just shown is drawn from the next frame on.
        if (r < UI_SHOW_FLAGS && m_abShow[r] != 0) {
            pInst->SetVisible(true);
            // The flag works once; left set, it would undo a later hiding of the row at the next
            // draw.
            m_abShow[r] = 0;
        }
    }
}

bool CMenuBaseUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (m_nModelRows <= 0 || m_pModelRows == nullptr) {
        return false;
    }
    DrawRowsWith(view, projection, nullptr, nullptr);
    return true;
}

bool CMenuBaseUi::DrawWithGroupTables(const Matrix44& view, const Matrix44& projection, const u8* pOrder,
                                      const u8* pMask)
{
    if (m_nModelRows <= 0 || m_pModelRows == nullptr) {
        return false;
    }
    DrawRowsWith(view, projection, pOrder, pMask);
    return true;
}

bool CMenuBaseUi::DrawScreen()
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    // Draw is virtual, so a subclass's own drawing is used here too.
    return Draw(view, projection);
}

bool CMenuBaseUi::GetNodePos(s32 iNode, Vector4* pOut) const
{
    const CModelInst* pInst = GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr ? pInst->GetWorldMatrix(iNode) : nullptr;
    if (pNode == nullptr) {
        return false;
    }
    *pOut = pNode->row[3];
    return true;
}

// ---- projection

const UiEveryGroupTables& EveryGroupTables()
{
    // The tables are filled once, on first use, and then shared. The last index, 127, is also the
    // largest an s8 can hold.
    static const UiEveryGroupTables s_tables = [] {
        UiEveryGroupTables t{};
        for (s32 g = 0; g < UI_EVERY_GROUP; ++g) {
            t.aiOrder[g] = static_cast<s8>(g);
            t.auShown[g] = 1;
            t.aiFirstColour[g] = 0;
        }
        return t;
    }();
    return s_tables;
}

void ProjectToScreen(Vector4* pOut, const Vector4& point, const Matrix44& view, const Matrix44& projection)
{
    Matrix44 m;
    Mat44Identity(&m);
    // With row vectors the point sits in the translation row of an identity matrix, so after both
    // products row 3 holds the projected point.
    m.row[3] = Vector4(point.x, point.y, point.z, 1.0f);
    Matrix44 viewed;
    Matrix44 projected;
    Mat44Multiply(&viewed, m, view);
    Mat44Multiply(&projected, viewed, projection);
    const Vector4 t = projected.row[3];
    if (t.w == 0.0f) {
        return;
    }
    // The division gives -1 to 1 across the screen: 0.5 in x becomes 0.5 * 480 + 480 = 720. In y,
    // 0.5 becomes 544 - 408 = 136, because the screen's y runs downwards.
    pOut->x = t.x / t.w * (UI_SCREEN_WIDTH * 0.5f) + UI_SCREEN_WIDTH * 0.5f;
    pOut->y = UI_SCREEN_HEIGHT - (t.y / t.w * (UI_SCREEN_HEIGHT * 0.5f) + UI_SCREEN_HEIGHT * 0.5f);
}

// ---- texts

const char* GetTutorialText(const char* pszKey, s32 iOccurrence)
{
    return GetTableText(TEXT_KIND_TUTORIAL, pszKey, iOccurrence);
}

// The occurrence is fixed at 0, so later entries under the same key cannot be reached through this
// function.
const char* GetNewsText(const char* pszKey) { return GetTableText(TEXT_KIND_NEWSTEXT, pszKey, 0); }

const char* GetTutorialTextByKey(u32 uKey, s32 iOccurrence)
{
    return GetTableTextByKey(TEXT_KIND_TUTORIAL, uKey, iOccurrence);
}

const char* GetBukiTextByKey(u32 uKey, s32 iOccurrence) { return GetTableTextByKey(TEXT_KIND_BUKI, uKey, iOccurrence); }
