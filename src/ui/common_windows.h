// The common windows: the frame with one text (CCommonWinTypeB, element
// "COMMON_WIN_B") and the notice window (CCommonWinTypeC, "COMMON_WIN_C")
// that asks a yes/no question with two buttons (CCmnWinBtn) outside the
// message box. The global notice window (GetCommonWinC) is built by the
// common UI; its owner sets the text, opens it, runs Calc and Update every
// frame, draws it with DrawScreen and reads the answer once IsOpen is false.
//
// Notice window states: closed -> Open (invisible for two draws) -> IN ->
// LOOP with input -> a button flashes -> OUT -> closed. The answer (1 yes,
// 0 no) stays until the next decision; cancel always answers 0.
#pragma once

#include "ui/common_widgets.h"

constexpr s32 UI_BUTTON_STATES = 6;
constexpr s32 UI_BUTTON_FIRST_OCCURRENCE = 3;   // the buttons' states are occurrences 3..8
constexpr s32 UI_NOTICE_DRAW_DELAY = 2;

// A window button: 0 once -> 2; 1 loop (selected); 2 loop (not selected);
// 3 once (decide flash); 4 once; 5 once.
class CCmnWinBtn : public CMenuBaseUi {
public:
    void Reset() override;
    void Release() override;
    const CUiStateEntry* GetStateEntry(s32 n) const override
    {
        return n >= 0 && n < UI_BUTTON_STATES ? &m_aState[n] : nullptr;
    }

    // One row from occurrence a + 1 of the element; button a's label entry
    // (2 for button 0, 3 for button 1) of that set on the material's layer 0.
    void BuildButton(const CatAssetInfo* pPack, const char* pszName, s32 a);
    void Show();
    void Hide();
    void Select(bool bSelected);
    void Flash();
    void Step();
    bool IsSelected() const { return m_bSelected != 0; }
    bool IsShown() const { return m_bShown != 0; }

private:
    CUiStateEntry m_aState[UI_BUTTON_STATES];
    u8 m_bShown = 0;
    u8 m_bSelected = 0;
};

// Shared parts of the two windows: offset, anchor nodes and text.
class CCommonWinBase : public CStandardUi {
public:
    enum { NODE_ROOT, NODE_UP, NODE_DOWN, NODE_MAIN, NODE_COUNT };

    void SetText(const char* pszText) { m_pszText = pszText; }
    void ClearText() { m_pszText = nullptr; }
    const char* GetText() const { return m_pszText; }
    f32 GetOffset() const { return m_fOffset; }
    s32 GetTextNode() const { return m_iTextNode; }

protected:
    void ResetWindow();
    // Node indexes and their base y from the model.
    void FindNodes(const char* pszTextNode);
    // Draws the text at the text node raised by fRaise.
    void DrawTextAt(const Matrix44& view, const Matrix44& projection, f32 fRaise, s32 iFlags);

    f32 m_fOffset = 0.0f;
    f32 m_afBaseY[NODE_COUNT] = {};
    s32 m_iTextNode = -1;
    s32 m_aiNode[NODE_COUNT] = {-1, -1, -1, -1};
    const char* m_pszText = "none";
};

class CCommonWinTypeB : public CCommonWinBase {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }
    // Places the parts: each frame after the motion, by hand on this
    // widget's own instance (the shared model stays as loaded).
    void AdjustPose(s32 iValue) override;
    void SetOffset(f32 fY) { m_fOffset = fY; }
};

class CCommonWinTypeC : public CCommonWinBase {
public:
    ~CCommonWinTypeC() override;
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    bool DrawScreen();
    // Selects button 0 (yes) for false, button 1 (no) for true.
    void SelectFirst(bool bFlag);
    s32 GetAnswer() const { return m_iAnswer; }
    bool IsOpen() const { return m_bOpen != 0; }
    bool IsBuilt() const { return m_bBuilt != 0; }
    s32 GetDrawDelay() const { return m_iDrawDelay; }
    CCmnWinBtn& GetButton(s32 i) { return m_aButton[i == 1 ? 1 : 0]; }

private:
    void InputStep();
    void PlaceButtons();
    // Both buttons flash (only the selected one shows it) and the selection decides.
    void Decide();

    s32 m_iAnswer = 0;
    CCmnWinBtn m_aButton[2];
    u8 m_bOpen = 0;
    u8 m_bBuilt = 0;
    s32 m_iDrawDelay = 0;
};

CCommonWinTypeC& GetCommonWinC();
