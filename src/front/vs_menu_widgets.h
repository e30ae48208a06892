// The VS menu's list and text widgets, CMenuBaseUi widgets over elements of
// the "UI"/"VSMODE" pack:
//
//   CVsMenuBgUi        "BG"         the background
//   CVsMenuTitleUi     "TITLE"      the title
//   CVsMenuHelpUi      "HELP"       the help bar, two text lines
//   CVsMenuSettingUi   "SETTING"    the choices made so far, four lines
//   CVsMenuChapter00   "CHAPTER00"  the title card that opens the VS mode
//   CVsMenuChapter01   "CHAPTER01"  difficulty (three rows, up/down)
//   CVsMenuChapter02   "CHAPTER02"  method (two rows, up/down)
//   CVsMenuChapter03   "CHAPTER03"  start (two rows, left/right)
//   CVsMenuChapter04   "CHAPTER04"  after the final (three rows, up/down)
//   CVsMenuSelectBar   "SELECT"     one row of a list menu, labelled from
//                                   the pack's "SELECT_DATA0n" texture
//
// List results: -1 none, 0 decided (the entry is the cursor), 1 cancelled,
// 3 setup menu requested (pad bit 0x800). The owner resets the result
// before it reads again; the cursor keeps its place between openings and
// wraps at both ends. The after menu reads only decide and the directions
// and does not wait for the tutorial launcher.
//
// A widget built without its element has no states and draws nothing; its
// node indices stay -1 so nothing is placed or drawn at them.
#pragma once

#include "front/title_widgets.h"
#include "front/vs_state.h"
#include "ui/cmenubaseui.h"
#include "base/types.h"

struct CatAssetInfo;
class CTexture;

constexpr s32 VS_MOUSE_SECTION = 10;
constexpr s32 VS_TEXT_BYTES = 64;
constexpr u32 VS_SETUP_BUTTON = 0x800;

enum VsMenuResult : s32 {
    VS_RESULT_NONE = -1,
    VS_RESULT_DECIDED = 0,
    VS_RESULT_CANCELLED = 1,
    VS_RESULT_SETUP = 3,
};


// "%s%s" of two texts into a buffer of VS_TEXT_BYTES, cut and always
// terminated; a null text counts as empty.
void JoinVsText(char* pszOut, const char* pszA, const char* pszB);

// A text line drawn at a node of row 0.
struct VsTextLine {
    s32 iNode = -1;
    Vector4 vPos;
    Vector4 vScale;
};

class CVsMenuBgUi : public CTitleTableUi {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;
};

class CVsMenuTitleUi : public CVsMenuBgUi {
};

class CVsMenuHelpUi : public CTitleTableUi {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    bool Open() override;
    bool Close() override;

    void SetTexts(const char* pszLine1, const char* pszLine2);
    void SetText1(const char* pszText) { m_apszText[0] = pszText; }
    void SetText2(const char* pszText) { m_apszText[1] = pszText; }
    const char* GetText(s32 i) const { return i >= 0 && i < 2 ? m_apszText[i] : nullptr; }

private:
    VsTextLine m_aLine[2];
    const char* m_apszText[2] = {};
};

class CVsMenuSettingUi : public CTitleTableUi {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    bool Open() override;
    bool Close() override;

    // Lines 1..3 from the current choices (what Draw shows while looping).
    void RefreshLines();
    const char* GetLine(s32 i) const { return i >= 0 && i < 4 ? m_aszText[i] : ""; }

private:
    VsTextLine m_aLine[4];
    char m_aszText[4][VS_TEXT_BYTES] = {};
};

// The title card: result 0 once its closing has ended, whether decided or
// left to run.
class CVsMenuChapter00 : public CTitleTableUi {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    void Calc() override;
    bool Open() override;
    bool Close() override;

    void ResetResult() { m_iResult = VS_RESULT_NONE; }
    s32 GetResult() const { return m_iResult; }
    f32 GetTimer() const { return m_fTimer; }

private:
    s32 m_iResult = VS_RESULT_NONE;
    f32 m_fTimer = 0.0f;
};

class CVsMenuSelectBar : public CTitleTableUi {
public:
    void Reset() override;
    void Calc() override;
    bool Open() override;
    bool Close() override;

    void BuildWithLabel(const CatAssetInfo* pPack, const char* pszName, const char* pszLabel);
    void SetLabel(s32 n);
    void SetAnimStateToPlay(s32 n) { m_iStoredState = n; }
    bool PlayStoredAnimState() { return PlayState(0, m_iStoredState, 1.0f, UI_PLAY_BOTH); }
    s32 GetStoredState() const { return m_iStoredState; }
    const CTexture* GetLabelTexture() const { return m_pLabel; }

private:
    s32 m_iStoredState = 0;
    const CTexture* m_pLabel = nullptr;
};

// What tells the four list menus apart.
struct VsListDesc {
    const char* pszLabel;                 // "DATA01".."DATA04"
    s32 nEntries;
    const char* const* ppszRects;         // section 10, one per entry
    u32 uPrevKey;                         // repeat bit moving -1
    u32 uNextKey;                         // repeat bit moving +1
    bool bFullInput;                      // cancel, 0x800 and the tutorial wait
};

constexpr s32 VS_LIST_MAX = 3;

class CVsMenuListUi : public CTitleTableUi {
public:
    explicit CVsMenuListUi(const VsListDesc& desc) : m_desc(desc) {}
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void ResetResult() { m_iResult = VS_RESULT_NONE; }
    s32 GetResult() const { return m_iResult; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetEntryCount() const { return m_desc.nEntries; }
    CVsMenuSelectBar& GetBar(s32 i) { return m_aBar[i >= 0 && i < VS_LIST_MAX ? i : 0]; }

private:
    void MoveCursor(s32 iCursor);

    VsListDesc m_desc;
    s32 m_iResult = VS_RESULT_NONE;
    s32 m_iCursor = 0;
    CVsMenuSelectBar m_aBar[VS_LIST_MAX];
    s32 m_aiNode[VS_LIST_MAX] = {-1, -1, -1};
};

class CVsMenuChapter01 : public CVsMenuListUi {
public:
    CVsMenuChapter01();
};
class CVsMenuChapter02 : public CVsMenuListUi {
public:
    CVsMenuChapter02();
};
class CVsMenuChapter03 : public CVsMenuListUi {
public:
    CVsMenuChapter03();
};
class CVsMenuChapter04 : public CVsMenuListUi {
public:
    CVsMenuChapter04();
};
