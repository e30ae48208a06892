// CVsMenuTournamentUi: the tournament board ("TOURNA" of the VS pack), the
// ten slot icons at the nodes "j_entry_00".."j_entry_09" and the bracket
// model whose groups 1..28 light up along the winners' paths (group 0 is
// always shown).
//
// Modes: 0 display only, 1 placing the fighter being placed (pointer on the
// rectangles "place_01".."place_10" of section 10, left/right over the free
// slots), 2 waiting over random entrants, 3 waiting over them again,
// 4 the winner's path running (5 layout units per Calc, not scaled by the
// frame time; decide jumps to its end), 5 waiting for decide after the path.
// Results: -1 none, 0 decided, 1 cancelled, 3 setup menu (pad 0x800).
#pragma once

#include "front/vs_fighter_widgets.h"
#include "front/vs_state.h"

constexpr s32 VS_PATH_SPEED = 5;
constexpr s32 VS_BOARD_ORDER_BYTES = 35;

enum VsBoardMode : s32 {
    VS_BOARD_DISPLAY = 0,
    VS_BOARD_PLACE = 1,
    VS_BOARD_RANDOM = 2,
    VS_BOARD_WAIT_AGAIN = 3,
    VS_BOARD_PATH = 4,
    VS_BOARD_PATH_DONE = 5,
};

// Icon patterns of the placeholders.
constexpr s32 VS_ICON_UNDECIDED = 19;
constexpr s32 VS_ICON_PLAYER = 20;
constexpr s32 VS_ICON_EMPTY = 21;

class CVsMenuTournamentUi : public CTitleTableUi {
public:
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
    void SetMode(s32 iMode) { m_iMode = iMode; }
    s32 GetMode() const { return m_iMode; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetWinningSlot() const { return m_iWinSlot; }

    // Value -3, -2, -1: the placeholder patterns; 0..18 that fighter.
    void SetSlotPicture(s32 iSlot, s32 iValue);
    s32 GetSlotPicture(s32 iSlot) const;
    // The bracket line's group shown or hidden, remembered in the VS state.
    void SetLine(s32 iGroup, bool bOn);
    void ApplyLines();
    void ResetLines();

    // ---- layouts
    void ShowUndecided();
    void ShowPlayerPlaceholder();
    void StartPlacement();
    void DrawRandomEntrants();
    void WaitAgain() { m_iMode = VS_BOARD_WAIT_AGAIN; }
    void StartWinnerPath();
    void RedrawSlots();

    CVsMenuCharaIcon& GetIcon(s32 iSlot) { return m_aIcon[iSlot >= 0 && iSlot < VS_SLOTS ? iSlot : 0]; }

private:
    void OpenUnlessShown();
    void MoveCursorTo(s32 iSlot);
    void CalcPlacement();
    void CalcWaiting();
    void CalcPath();
    void AimLeg();

    s32 m_iResult = VS_RESULT_NONE;
    s32 m_iCursor = 0;
    s32 m_iMode = VS_BOARD_DISPLAY;
    CVsMenuCharaIcon m_aIcon[VS_SLOTS];
    s32 m_aiNode[VS_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    s32 m_aiPicture[VS_SLOTS] = {};
    // The winner's path.
    s32 m_iLeg = 0;
    s32 m_nLegs = 0;
    f32 m_fTargetX = 0.0f;
    f32 m_fTargetY = 0.0f;
    f32 m_fSpeedX = 0.0f;
    f32 m_fSpeedY = 0.0f;
    f32 m_fFinalX = 0.0f;
    f32 m_fFinalY = 0.0f;
    const VsWinPath* m_pPath = nullptr;
    s32 m_iWinSlot = 0;
};
