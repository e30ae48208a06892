// CMenuBaseUi: the base of every menu widget. A widget is a cast whose model
// rows hold the layout models of one element of a UI package; its look and
// animation come from data: a table of animation states says which motion
// (section 2, occurrence n) and which material animation (section 6,
// occurrence n) state n plays, and named anchor nodes ("j_...", "font_00",
// ...) mark where code draws texts, cursors and bars.
//
// Lifetime: construct; SetMemArea when the blocks must come from a fixed
// arena; Reset; Build once the package is loaded; each frame Calc and
// Update(dt) in the update pass and Draw (or DrawScreen) on the draw thread;
// Release before the package's pool is released. A widget built with an
// arena other than 2 owns its row block and its row-0 node buffer and gives
// both back in Release, so building again after a release does not leak.
//
// States: idle (-1) -> PlayState(n) -> n -> when n ends (Calc), its follow-up
// or idle. Playing a state without an entry hides the row and leaves the
// widget idle. Logic runs in the update pass, Draw on the draw thread; the
// two never overlap, so no lock.
#pragma once

#include "actor/ccast.h"
#include "base/types.h"
#include "system/matrix.h"

struct CatAssetInfo;
class CKmo;
struct MatAnimRecord;

// The virtual screen every 2-D widget is laid out on.
constexpr f32 UI_SCREEN_WIDTH = 960.0f;
constexpr f32 UI_SCREEN_HEIGHT = 544.0f;

constexpr s32 UI_SHOW_FLAGS = 16;       // rows with a show flag
constexpr s32 UI_NO_ARENA = 2;          // the cast allocates (and owns) its blocks itself
constexpr s32 UI_NODE_ARENA = 0;        // arena of row 0's node buffer

// State numbers shared by every widget class.
enum : s32 {
    UI_STATE_NONE = -1,
    UI_STATE_IN = 0,
    UI_STATE_LOOP = 1,
    UI_STATE_OUT = 2,
    UI_STATE_DECIDE = 3,
    UI_STATE_APPEAR = 5,
    UI_STATE_SHOWN = 6,
    UI_STATE_VANISH = 7,
};

// PlayState modes.
enum : s32 {
    UI_PLAY_BOTH = -1,      // motion and material animation
    UI_PLAY_MOTION = 0,
    UI_PLAY_MATANIM = 1,
};

// One animation state.
struct CUiStateEntry {
    f32 fStart = 0.0f;                      // first frame of the motion
    f32 fEnd = -1.0f;                       // last frame; -1: the motion's last frame
    u8 bLoop = 0;                           // the state never ends by itself
    CKmo* pMotion = nullptr;                // section 2 of the package; null for none
    const MatAnimRecord* pMatAnim = nullptr;  // section 6; null for none
    s32 iNext = -1;                         // follow-up state, -1 none
};

// Bytes of the node buffer of an instance of a model with at most n nodes:
// the instance's own arrays and the cast's node tables carved after them,
// with room to align the block to 16. 0 for n <= 0 or a size past 2 GiB.
s32 CalcModelInstBufSize(s32 iNodes);

// Motion and material animation of occurrence n of an element (section 2 and
// section 6); null when the package lacks them.
CKmo* FindUiMotion(const CatAssetInfo* pPack, const char* pszName, s32 n);
const MatAnimRecord* FindUiMatAnim(const CatAssetInfo* pPack, const char* pszName, s32 n);
// Fills entry i of a table with occurrence iOccurrence of the element, frame
// 0 to the motion's last frame.
void FillUiState(CUiStateEntry* pEntry, const CatAssetInfo* pPack, const char* pszName, s32 iOccurrence, bool bLoop,
                 s32 iNext, bool bMatAnim = true);
// The standard three-state table: 0 once -> 1, 1 loop, 2 once.
void FillStandardStates(CUiStateEntry* pTable, const CatAssetInfo* pPack, const char* pszName);

class CMenuBaseUi : public CCast {
public:
    CMenuBaseUi();
    ~CMenuBaseUi() override;

    // ---- CCast operations the widget replaces
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;

    // ---- the widget's own operations
    virtual void ClearState();
    virtual void Build(const CatAssetInfo* pPack, const char* pszName);
    virtual bool Open() { return true; }
    virtual bool Close() { return IsPlaying(); }
    virtual const CUiStateEntry* GetStateEntry(s32 n) const
    {
        (void)n;
        return nullptr;
    }

    // Call before Build; 2 lets the cast allocate its own blocks.
    void SetMemArea(s32 iArena) { m_iMemArea = iArena; }
    s32 GetMemArea() const { return m_iMemArea; }
    // The same as Build with exactly one row, bound to occurrence k.
    void BuildFromOccurrence(const CatAssetInfo* pPack, const char* pszName, s32 k);
    // Build from the common package's element "CUR_WIDTH".
    void BindCurWidth();

    bool PlayState(s32 iRow, s32 n, f32 fSpeed, s32 iMode);
    bool IsStateEnd();
    bool IsPlaying() const { return m_iCurState >= 0; }
    bool IsState(s32 n) const { return m_iCurState == n; }
    bool IsInOrLoop() const { return m_iCurState == UI_STATE_IN || m_iCurState == UI_STATE_LOOP; }
    bool IsLooping() const { return m_iCurState == UI_STATE_LOOP; }
    s32 GetCurState() const { return m_iCurState; }
    s32 GetNextState() const { return m_iNextState; }
    void SetRowShowFlag(s32 iRow, bool bFlag);
    bool GetRowShowFlag(s32 iRow) const { return iRow >= 0 && iRow < UI_SHOW_FLAGS && m_abShow[iRow] != 0; }

    bool PlayAppear();
    bool PlayVanish();
    bool PlayAppearFromLoop();
    bool PlayLoop();

    // Draw with caller-given mesh-group order and mask tables for every row.
    bool DrawWithGroupTables(const Matrix44& view, const Matrix44& projection, const u8* pOrder, const u8* pMask);
    // Draw with the common UI camera.
    bool DrawScreen();

    // Position (translation row) of a node of row 0's world matrices; false
    // when the node is absent.
    bool GetNodePos(s32 iNode, Vector4* pOut) const;

protected:
    // The row loop of Draw; null tables take each row's own.
    void DrawRowsWith(const Matrix44& view, const Matrix44& projection, const u8* pOrder, const u8* pMask);
    // Frees the blocks this widget took from the arenas.
    void FreeOwnedBlocks();
    void BuildRows(const CatAssetInfo* pPack, const char* pszName, s32 nRows, s32 iOccurrence);

    s32 m_iCurState;
    s32 m_iNextState;
    s32 m_iMemArea;
    u8 m_abShow[UI_SHOW_FLAGS];
    void* m_pRowBlock;      // from m_iMemArea (not 2)
    void* m_pNodeBlock;     // from arena 0
};

// Shared state functions.
bool OpenMenuUi(CMenuBaseUi* pUi);
bool CloseMenuUi(CMenuBaseUi* pUi);
bool PlayDecideAnim(CMenuBaseUi* pUi);

// A widget that remembers which of two looks to show (1 selected, 2 not).
class CSelectableUi : public CMenuBaseUi {
public:
    void SetAnimStateToPlay(s32 n) { m_iStoredState = n; }
    bool PlayStoredAnimState() { return PlayState(0, m_iStoredState, 1.0f, UI_PLAY_BOTH); }
    s32 GetStoredState() const { return m_iStoredState; }

protected:
    s32 m_iStoredState = UI_STATE_LOOP;
};

// Group tables naming every mesh group of a model in order, each drawn and
// each choosing colour entry 0: what a colour draw reads to grey or tint a
// widget group by group (CModelInst::DrawWithColors draws every group
// unchanged when it is given no tables). They cover the first
// UI_EVERY_GROUP groups; a model with more is drawn without colours.
constexpr s32 UI_EVERY_GROUP = 128;
struct UiEveryGroupTables {
    s8 aiOrder[UI_EVERY_GROUP];
    u8 auShown[UI_EVERY_GROUP];
    s8 aiFirstColour[UI_EVERY_GROUP];
};
const UiEveryGroupTables& EveryGroupTables();

// Projects a point to the 960 x 544 virtual screen (pixels, origin top left,
// y down). Only x and y of the output are written; nothing for w = 0.
void ProjectToScreen(Vector4* pOut, const Vector4& point, const Matrix44& view, const Matrix44& projection);

// Text lookups the widgets share.
const char* GetTutorialText(const char* pszKey, s32 iOccurrence);
const char* GetNewsText(const char* pszKey);
const char* GetTutorialTextByKey(u32 uKey, s32 iOccurrence);
const char* GetBukiTextByKey(u32 uKey, s32 iOccurrence);
