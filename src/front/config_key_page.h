// The key configuration page of the configuration screen ("CONF_SEL_04_RS"):
// the 20 remappable actions, two binding slots each, for the current input
// device (keyboard table or game-pad table). A binding is captured by
// pressing the key or pad input itself; a code another action holds is
// swapped after a yes/no question; the reset entry (row 20) puts both tables
// back to their defaults. Eight of the 21 rows are visible.
//
// Steps: 0 browsing, 1 wait for release, 2 capture, 4 swap question,
// 5 wait for release, 6 reset question, 7 caution notice (the other
// device's table had an action without a binding and is restored),
// 8 wait for release. A right click cancels a capture.
#pragma once

#include "front/config_frame.h"
#include "graphics/ctexture.h"
#include "ui/common_widgets.h"

constexpr s32 KEYCON_ACTIONS = 20;
constexpr s32 KEYCON_NAME_COUNT = 144;
constexpr s32 KEYCON_PAD_NAME_COUNT = 25;

// Display name of a keyboard scan code, null when the key table has none.
const char* KeyconKeyName(s32 iCode);
// Display name of a pad code 0..24, null outside.
const char* KeyconPadName(s32 iCode);
// Action of a list row (null map outside 0..19: -1).
s32 KeyconRowAction(s32 iRow);

class cConfigUi_Keycon : public cConfigUi_ScrollPage {
public:
    static constexpr s32 ROWS = KEYCON_ACTIONS + 1;
    static constexpr s32 RESET_ROW = KEYCON_ACTIONS;
    // The key page's steps (m_iStep).
    enum KeyStep : s32 {
        KEY_STEP_BROWSE = STEP_BROWSE,
        KEY_STEP_WAIT_RELEASE = 1,        // a cell chosen: every key or button up first
        KEY_STEP_CAPTURE = 2,             // the next key or button pressed is bound
        KEY_STEP_SWAP_QUESTION = 4,       // the key is held by another action: swap them?
        KEY_STEP_RELEASE = 5,             // bound or cancelled: the key let go, then browse
        KEY_STEP_RESET_QUESTION = 6,
        KEY_STEP_CAUTION = 7,             // the other device's table has an action without a binding
        KEY_STEP_CAUTION_RELEASE = 8,
    };
    static constexpr s32 LAST_FIRST = KEYCON_ACTIONS - VISIBLE;
    static constexpr s32 GROUPS = 26;
    static constexpr s32 RESET_GROUP = 25;
    static constexpr s32 IMAGES = 12;

    struct SwapRecord {
        s32 iNew = -1;
        s32 iOld = -1;
        s32 iAction = -1;
        s32 iHolder = -1;
        s32 iSlot = -1;
        s32 iHolderSlot = -1;
    };

    cConfigUi_Keycon() : cConfigUi_ScrollPage(ROWS, GROUPS, RESET_GROUP, RESET_ROW) {}
    void Reset() override;
    void Release() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    void ClearState() override;
    void OpenAll(bool bInStage) override;
    void CloseAll() override;
    bool UpdateInput() override;
    bool HasUnboundAction() const override { return HasUnboundKey() || HasUnboundButton(); }

    // An action whose two keyboard slots (two pad slots) are unbound; a code
    // the name table does not hold counts as unbound.
    static bool HasUnboundKey();
    static bool HasUnboundButton();

    s32 GetFirst() const { return m_iFirst; }
    s32 GetColumn() const { return m_iColumn; }
    // The visible index of the cursor row (8 on the reset entry).
    s32 GetCursorSlot() const { return m_iRow == RESET_ROW ? 8 : m_iRow - m_iFirst; }
    const SwapRecord& GetSwap() const { return m_swap; }
    CSlideBUi& GetScrollBar() { return m_slide; }
    const CTexture& GetLabelSet() const { return m_work; }

protected:
    void FindNodes() override;
    void CalcNodes() override;
    const char* const* GetRects(s32* piCount) const override;
    bool OnPointer(const ConfigPageInput&, bool*) override { return false; }
    bool OnSideKeys(u32) override { return false; }
    void UpdateHelpText() override;
    void DrawExtra(const Matrix44& view, const Matrix44& projection) override;

private:
    bool Browse();
    void Capture(bool bPad);
    void AskResetQuestion();
    bool IsInputReleased(bool bPad) const;
    void RestoreOtherTable(bool bPadTable);
    void LinkRowIcons();

    CTexture m_icons;
    s32 m_aiSelect[VISIBLE] = {};
    s32 m_aiFont[VISIBLE][2] = {};
    s32 m_iColumn = 0;
    SwapRecord m_swap;
};
