// The medal collection: child 3 of the setup menu. The 30 medals as a grid
// of six rows of five, two rows at a time, with each medal's name, count and
// description; an obtained medal opens its reward screen.
#pragma once

#include "base/types.h"
#include "menu/setup_medal_rewards.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/menu_child.h"
#include "ui/ui_set3d.h"

constexpr s32 MEDAL_GRID_ROWS = 6;
constexpr s32 MEDAL_GRID_COLUMNS = 5;
constexpr s32 MEDAL_GRID_CELLS = 10;  // two visible rows
constexpr s32 MEDAL_GRID_MEDALS = 30;
constexpr s32 MEDAL_NAME_BYTES = 64;
constexpr s32 MEDAL_INFO_BYTES = 256;
constexpr s32 MEDAL_TUTORIAL_PAGE = 11;
constexpr s32 MEDAL_RECT_SECTION = 5;

enum : s32 {
    MEDAL_GRID_IDLE = 0,
    MEDAL_GRID_OPENING = 1,
    MEDAL_GRID_BROWSING = 2,
    MEDAL_GRID_CLOSING = 3,
};
enum : s32 {
    MEDAL_MODE_GRID = 0,
    MEDAL_MODE_REWARDS = 1,
};

class CSetupMenuMedalCollection : public CMenuChildBase {
public:
    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 Open() override;
    void Load() override;
    void Bind() override;
    virtual void HandleInput();
    virtual void RefreshGrid();
    virtual void PlayClip(s32 iRow, s32 iClip, s32 iNameIndex, bool bLoop);
    void SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage);

    s32 GetState() const { return m_s.iState; }
    s32 GetMode() const { return m_s.iMode; }
    s32 GetRow() const { return m_s.iRow; }
    s32 GetColumn() const { return m_s.iColumn; }
    s32 GetFirst() const { return m_s.iFirst; }
    s32 GetLast() const { return m_s.iLast; }
    s32 GetSelected() const { return m_s.iSelected; }
    // The selected medal's shown name: its name, or "MEDAL_TEXT_QUESTION"
    // while its count is 0.
    const char* GetShownName() const;
    CGame3DUi_Cat& GetLayout() { return m_Layout; }

private:
    struct State {
        s32 iState;
        s32 iMode;
        u8 bInStage;
        u32 uKey1P;
        u32 uKey2P;
        s32 iRow;
        s32 iFirst;
        s32 iLast;
        s32 iColumn;
        s32 iSelected;
        char aszName[MEDAL_GRID_MEDALS][MEDAL_NAME_BYTES];
        char aszInfo[MEDAL_GRID_MEDALS][MEDAL_INFO_BYTES];
        s32 aiCount[MEDAL_GRID_MEDALS];
        s32 aiCellNode[MEDAL_GRID_CELLS];
        Matrix44 amCell[MEDAL_GRID_CELLS];
        s32 iFontNode0;
        s32 iScrollNode;
        s32 iFontNode1;
        Matrix44 mFont0;
        Matrix44 mScroll;
        Matrix44 mFont1;
        Vector4 vScale0;
        Vector4 vScale1;
        u8 bSavedMouseDecide;
        u8 bTutorialTried;  // the page opened by itself since Open
    };
    void ClearBlock();
    void SetHelp();
    void CellLooks(s32 iMoment);  // 0 opening, 1 idle, 2 closing
    void CopyJoints();

    State m_s{};
    CGame3DUi_Cat m_Layout;
    CSlideBUi m_Bar;
    CYubiIconUi m_Yubi;
};

CSetupMenuMedalCollection& GetSetupMedalCollection();
