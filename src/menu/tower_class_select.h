// CZavTowerMenuClassSelect (GetTowerClassSelect): the tower's floor-50
// report, a child screen of the tower menu. It shows the ten characters,
// stamps those that reached floor 50 since the last visit (with an effect
// and the "KP_REPORT" sound), tells how many still have to get there and
// hands out the tower reward item once. It offers no choice: cancel or down
// closes it.
//
// The tower menu loads the "UI"/"TOWER" bundle and runs this child's Init,
// Load, Bind and Release with its own; Open when it hands the screen over,
// then Update, Animate and Draw each frame until IsFinished.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "ui/menu_child.h"
#include "ui/ui_set3d.h"

constexpr s32 TOWER_REPORT_CHARAS = 10;
constexpr s32 TOWER_REPORT_ROWS = 12;
constexpr s32 TOWER_REPORT_ROW_PANEL = 0;
constexpr s32 TOWER_REPORT_ROW_EFFECT = 1;
constexpr s32 TOWER_REPORT_ROW_FIRST_CHARA = 2;
constexpr s32 TOWER_MESSAGE_BYTES = 128;

enum TowerReportState : s32 {
    TOWER_REPORT_CLOSED = 0,
    TOWER_REPORT_OPENING = 1,
    TOWER_REPORT_SHOWN = 2,
};

// What the tower screens draw their texts with: DrawString's arguments.
// Tests put a recorder here; null restores DrawString.
using TowerTextDrawer = void (*)(const char* pszText, f32 fX, f32 fY, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha,
                                 f32 fScaleX, f32 fScaleY, s32 iFlags, f32 fDepth, f32 fCharSpacing,
                                 f32 fLineSpacing);
void SetTowerTextDrawer(TowerTextDrawer pfnDraw);
TowerTextDrawer GetTowerTextDrawer();

// How the tower screens play a named cue of a bank (the system sound
// effects or voices). Tests put a recorder here; null restores the sound
// system.
using TowerCuePlayer = void (*)(const char* pszBank, const char* pszCue);
void SetTowerCuePlayer(TowerCuePlayer pfnPlay);
void PlayTowerCue(const char* pszBank, const char* pszCue);

// The reward notice "<item name><tutorial text>" into a buffer of
// TOWER_MESSAGE_BYTES, cut to fit and always terminated; then shown, with
// the flag "ACCE114" set, when that flag is still 0.
void GiveTowerReward(char* pszMessage);

// Plays a set's clip on a row of a tower layout: motion n of the set, with
// its material animation n when bMatAnim; the row's motions are cleared
// first. Missing items are skipped.
void PlayTowerRowClip(CGame3DUi_Cat& layout, s32 iRow, const char* pszSet, s32 n, bool bLoop, bool bMatAnim);
// True when the row's motion and material animation have ended (or it has
// no model).
bool IsTowerRowEnd(CGame3DUi_Cat& layout, s32 iRow);

class CZavTowerMenuClassSelect : public CMenuChildBase {
public:
    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 IsFinished() override { return m_iResult; }
    s32 Open() override;
    void Load() override {}
    void Bind() override;
    virtual void UpdateInput();

    void PlayRowAnim(s32 iRow, const char* pszSet, s32 n, bool bLoop);

    // ---- state, for tests
    s32 GetState() const { return m_s.iState; }
    bool HasNewStamps() const { return m_s.bNewStamps != 0; }
    bool IsStampedNow() const { return m_s.bStampedNow != 0; }
    // The count the report's text shows this frame.
    s32 GetShownCount() const;
    CGame3DUi_Cat& GetLayout() { return m_Layout; }

private:
    struct State {
        s32 aiCharaNode[TOWER_REPORT_CHARAS];
        s32 iState;
        Matrix44 amChara[TOWER_REPORT_CHARAS];
        s32 aiBestFloor[TOWER_REPORT_CHARAS];
        s32 iFontNode;
        Matrix44 mFont;
        Vector4 vFontScale;
        u8 bNewStamps;
        u8 bStampedNow;
        s32 iUnstamped;
        s32 iBelowTop;
        u8 bRewardDue;
        char szMessage[TOWER_MESSAGE_BYTES];
        class CTexture* pFaces;
    };

    void ClearState();
    void StampingPass();
    void RefreshJoints();

    State m_s{};
    CGame3DUi_Cat m_Layout;
};

CZavTowerMenuClassSelect& GetTowerClassSelect();
