// The tower's floor-50 report (see tower_class_select.h).
#include "menu/tower_class_select.h"

#include <cstdio>
#include <cstring>

#include "data/collectibles.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/ui_assets.h"
#include "graphics/font.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "sound/game_sound.h"
#include "system/name_hash.h"
#include "system/pad_input.h"
#include "ui/cmenubaseui.h"
#include "ui/common_widgets.h"
#include "ui/msgbox.h"

namespace {

constexpr const char* kPanelSet = "TOWER_50";
constexpr const char* kEffectSet = "TOWER_50_EFF";
constexpr const char* kCharaSet = "TOWER_MIN_CHAR";
// Serves both as the name of the save flag and, hashed, as the key of the item's text.
constexpr const char* kRewardFlag = "ACCE114";
constexpr s32 kPanelModel = 4;
constexpr s32 kEffectModel = 5;
constexpr s32 kCharaModel = 6;
constexpr s32 kItemTextTable = 7;
constexpr f32 kTowerClassSelectHelpWidth1 = 760.0f;
constexpr f32 kTowerClassSelectHelpWidth2 = 940.0f;
constexpr s32 kTowerClassSelectTextFlags = static_cast<s32>(0x8000000Au);

// Looks of a character row.
constexpr s32 kLookStamped = 0;
// The look values are clip numbers within kCharaSet. Open starts a row on 0 or 1, StampingPass
// plays 4 once, and Update then loops 2 or 3.
constexpr s32 kLookUnstamped = 1;
constexpr s32 kLookAtTop = 2;
constexpr s32 kLookBelowTop = 3;
constexpr s32 kLookStamping = 4;

// Starts on DrawString and returns to it when null is set, so Draw can call through it without a
// test.
TowerTextDrawer s_towerClassSelectPfnDrawText = &DrawString;

void PlayOnSoundSystem(const char* pszBank, const char* pszCue) { PlaySound(pszBank, pszCue, nullptr, 1.0f, 0); }
TowerCuePlayer s_pfnPlayCue = &PlayOnSoundSystem;

// With a top floor of 50, a best floor of 49 gives false and 50 gives true.
bool AtTop(s32 iBestFloor) { return iBestFloor > TOWER_TOP_FLOOR - 1; }

// Guards the row index, so an out-of-range row or a layout without rows yields null, which the
// callers take as a row with no model.
CModelInst* RowInst(CGame3DUi_Cat& layout, s32 iRow)
{
    if (iRow < 0 || iRow >= layout.GetRowCount()) {
        return nullptr;
    }
    return layout.GetCast().GetModelInst(iRow, -1);
}

}  // namespace

void SetTowerTextDrawer(TowerTextDrawer pfnDraw) { s_towerClassSelectPfnDrawText = pfnDraw != nullptr ? pfnDraw : &DrawString; }
TowerTextDrawer GetTowerTextDrawer() { return s_towerClassSelectPfnDrawText; }

void SetTowerCuePlayer(TowerCuePlayer pfnPlay) { s_pfnPlayCue = pfnPlay != nullptr ? pfnPlay : &PlayOnSoundSystem; }
void PlayTowerCue(const char* pszBank, const char* pszCue) { s_pfnPlayCue(pszBank, pszCue); }

// The flag is set before the notice opens, so a second call returns at once and leaves the buffer
// untouched. That lets Update call this repeatedly while the reward is marked due.
void GiveTowerReward(char* pszMessage)
{
    if (GetFlagValue(kRewardFlag) != 0) {
        return;
    }
    SetFlag(kRewardFlag, 1);
    const char* pszItem = GetTableTextByKey(kItemTextTable, CalcNameHash(kRewardFlag), 0);
    const char* pszNote = GetTutorialText("Op_Acce", 0);
    // Both parts come from data texts: the join is cut to the buffer.
    std::snprintf(pszMessage, TOWER_MESSAGE_BYTES, "%s%s", pszItem != nullptr ? pszItem : "",
                  pszNote != nullptr ? pszNote : "");
    MsgBoxSetText(pszMessage);
    MsgBoxOpen(MSGBOX_NOTICE);
}

// The old motions go even when the set lacks motion n, so a missing clip leaves the row without a
// motion instead of running the previous one.
void PlayTowerRowClip(CGame3DUi_Cat& layout, s32 iRow, const char* pszSet, s32 n, bool bLoop, bool bMatAnim)
{
    if (RowInst(layout, iRow) == nullptr) {
        return;
    }
    layout.ClearRowMotions(iRow);
    if (CKmo* pMotion = AsMotion(GetTowerUiAsset().GetMotion(n, pszSet))) {
        layout.SetMotion(iRow, pMotion, bLoop, 0.0f, -1.0f, 1.0f);
    }
    if (bMatAnim) {
        // The data is cast without a type check, so item n of the set must be a material animation
        // record.
        if (const void* pAnim = GetTowerUiAsset().GetData(n, pszSet)) {
            layout.SetMatAnim(iRow, static_cast<const MatAnimRecord*>(pAnim), 0.0f, -1.0f, 1.0f);
        }
    }
}

// A row without a model counts as ended; otherwise Update would wait forever for a panel that
// failed to bind.
bool IsTowerRowEnd(CGame3DUi_Cat& layout, s32 iRow)
{
    if (RowInst(layout, iRow) == nullptr) {
        return true;
    }
    CCast& cast = layout.GetCast();
    return cast.IsMotionEnd(iRow) && cast.IsMatAnimEnd(iRow);
}

// ---- life cycle

void CZavTowerMenuClassSelect::ClearState()
{
    // Zero means closed, no pending stamps and no face texture. The raw fill also means State must
    // not gain members that own resources.
    std::memset(static_cast<void*>(&m_s), 0, sizeof(m_s));
    for (s32 i = 0; i < TOWER_REPORT_CHARAS; ++i) {
        // Node index 0 passes the >= 0 test in RefreshJoints, so "not found" has to be -1, which
        // the zero fill cannot give.
        m_s.aiCharaNode[i] = -1;
        Mat44Identity(&m_s.amChara[i]);
    }
    m_s.iFontNode = -1;
    Mat44Identity(&m_s.mFont);
    m_s.vFontScale = Vector4{1.0f, 1.0f, 1.0f, 0.0f};
}

void CZavTowerMenuClassSelect::Init()
{
    ClearState();
    m_Layout.Reset();
    m_iResult = 0;
}

// Leaves m_iResult alone; Init and Open are what set it back to 0.
void CZavTowerMenuClassSelect::Release()
{
    m_Layout.Release();
    ClearState();
}

void CZavTowerMenuClassSelect::Bind()
{
    m_Layout.CreateModelRows(TOWER_REPORT_ROWS);
    for (s32 r = 0; r < TOWER_REPORT_ROWS; ++r) {
        // Row 0 takes model 4, row 1 model 5, and rows 2..11 share model 6.
        const s32 iModel = r == TOWER_REPORT_ROW_PANEL ? kPanelModel
                           : r == TOWER_REPORT_ROW_EFFECT ? kEffectModel
                                                          : kCharaModel;
        CKmd_Toon* pModel = AsModel(GetTowerUiAsset().GetModel(iModel, nullptr));
        CTexture* pTextures = AsTexture(GetTowerUiAsset().GetTexture(iModel, nullptr));
        if (pModel != nullptr && pTextures != nullptr) {
            m_Layout.SetModel(pModel, pTextures, r);
        }
    }
}

void CZavTowerMenuClassSelect::PlayRowAnim(s32 iRow, const char* pszSet, s32 n, bool bLoop)
{
    PlayTowerRowClip(m_Layout, iRow, pszSet, n, bLoop, true);
}

s32 CZavTowerMenuClassSelect::Open()
{
    CHelpWinUi& help = GetHelpWinUi();
    help.ClearState();
    help.Open(GetHelpText("TOWER_TEXT_U1", 0), GetHelpText("TOWER_TEXT_D1", 0), kTowerClassSelectHelpWidth1, kTowerClassSelectHelpWidth2);

    for (s32 c = 0; c < TOWER_REPORT_CHARAS; ++c) {
        // Best floors are read once here; the looks, the counts and the stamping all work from
        // this copy until the next Open.
        m_s.aiBestFloor[c] = GetCharaTowerFloor(c);
    }
    CModelInst* pPanel = RowInst(m_Layout, TOWER_REPORT_ROW_PANEL);
    for (s32 c = 0; c < TOWER_REPORT_CHARAS; ++c) {
        char szJoint[24];
        // Gives "j_geha_n00" to "j_geha_n09", the panel joints the character rows are drawn at.
        std::snprintf(szJoint, sizeof(szJoint), "j_geha_n%02d", static_cast<int>(c));
        m_s.aiCharaNode[c] = pPanel != nullptr ? pPanel->FindNode(szJoint) : -1;
    }
    m_s.iFontNode = pPanel != nullptr ? pPanel->FindNode("font_00") : -1;
    m_s.pFaces = AsTexture(GetTowerUiAsset().GetTexture(0, "TOWER_TEX2"));
    if (m_s.pFaces != nullptr) {
        for (s32 c = 0; c < TOWER_REPORT_CHARAS; ++c) {
            if (CModelInst* pRow = RowInst(m_Layout, TOWER_REPORT_ROW_FIRST_CHARA + c)) {
                // The character rows share one model, so the index c passed with the common
                // texture is what tells them apart.
                pRow->SetMaterialTexture("KLD7_geha", 0, m_s.pFaces, c);
                pRow->SetMaterialTexture("KLD7_geha_s", 0, m_s.pFaces, c);
            }
        }
    }

    m_s.bNewStamps = 0;
    m_s.iUnstamped = 0;
    m_s.iBelowTop = 0;
    for (s32 c = 0; c < TOWER_REPORT_CHARAS; ++c) {
        const bool bTop = AtTop(m_s.aiBestFloor[c]);
        const bool bStamped = IsTowerGoalStamped(c);
        // The stamped look needs both conditions. A character at the top without a stamp starts
        // unstamped, so that StampingPass can show the change.
        PlayRowAnim(TOWER_REPORT_ROW_FIRST_CHARA + c, kCharaSet, bTop && bStamped ? kLookStamped : kLookUnstamped,
                    false);
        if (bTop && !bStamped) {
            m_s.bNewStamps = 1;
        }
        // Both counts are taken before any stamping. If 3 of the 10 are at the top and 1 of those
        // is stamped, iUnstamped is 9 and iBelowTop is 7.
        m_s.iUnstamped += bStamped ? 0 : 1;
        m_s.iBelowTop += bTop ? 0 : 1;
    }
    // The end of this one-shot clip is what moves Update from opening to shown.
    PlayRowAnim(TOWER_REPORT_ROW_PANEL, kPanelSet, 0, false);
    m_s.iState = TOWER_REPORT_OPENING;
    m_s.bStampedNow = 0;
    m_s.bRewardDue = GetTowerCleanMarker() ? 1 : 0;
    m_iResult = 0;
    return 0;
}

// ---- per frame

void CZavTowerMenuClassSelect::UpdateInput()
{
    // Only sets the result that IsFinished returns; iState stays as it is, and the owner of the
    // screen reacts to the result.
    if ((GetButtonTrigger() & (PAD_CANCEL | PAD_DOWN)) != 0) {
        GetHelpWinUi().ClearState();
        m_iResult = 1;
    }
}

void CZavTowerMenuClassSelect::Update()
{
    // The reward waits until the stamping clips are over. bRewardDue stays set afterwards, and the
    // flag test in GiveTowerReward stops a repeat.
    if (m_s.iState == TOWER_REPORT_SHOWN && m_s.bStampedNow == 0 && MsgBoxIsClosed() && m_s.bRewardDue != 0) {
        GiveTowerReward(m_s.szMessage);
    }
    // While a message box is up the rest is skipped, so its button presses cannot also close the
    // report.
    if (!MsgBoxIsClosed()) {
        return;
    }
    // No input is taken during the opening, so the report cannot be left before StampingPass has
    // had its turn.
    if (m_s.iState == TOWER_REPORT_SHOWN && m_s.bNewStamps == 0) {
        UpdateInput();
    }
    RefreshJoints();
    // Runs when the opening clip ends, and again when the stamping clip started by StampingPass
    // ends. The first pass goes to the stamps if there are any, the second to the idle loops.
    if ((m_s.iState == TOWER_REPORT_OPENING || m_s.iState == TOWER_REPORT_SHOWN) &&
        IsTowerRowEnd(m_Layout, TOWER_REPORT_ROW_PANEL)) {
        if (m_s.bNewStamps != 0) {
            StampingPass();
        } else {
            PlayRowAnim(TOWER_REPORT_ROW_PANEL, kPanelSet, 1, true);
            for (s32 c = 0; c < TOWER_REPORT_CHARAS; ++c) {
                const s32 iRow = TOWER_REPORT_ROW_FIRST_CHARA + c;
                // A row still in a one-shot clip is left to play on instead of being cut off by
                // the loop.
                if (IsTowerRowEnd(m_Layout, iRow)) {
                    PlayRowAnim(iRow, kCharaSet, AtTop(m_s.aiBestFloor[c]) ? kLookAtTop : kLookBelowTop, true);
                }
            }
            // Stops Draw from showing the effect and lets the reward check at the top of Update
            // pass.
            m_s.bStampedNow = 0;
        }
        m_s.iState = TOWER_REPORT_SHOWN;
    }
    m_Layout.Calc();
}

void CZavTowerMenuClassSelect::StampingPass()
{
    // Played once, not looped: its end brings Update back to start the idle loops.
    PlayRowAnim(TOWER_REPORT_ROW_PANEL, kPanelSet, 2, false);
    bool bAny = false;
    for (s32 c = 0; c < TOWER_REPORT_CHARAS; ++c) {
        const s32 iRow = TOWER_REPORT_ROW_FIRST_CHARA + c;
        // A row still playing keeps its stamp for the next visit.
        if (!IsTowerRowEnd(m_Layout, iRow) || !AtTop(m_s.aiBestFloor[c]) || IsTowerGoalStamped(c)) {
            continue;
        }
        PlayRowAnim(iRow, kCharaSet, kLookStamping, false);
        // Recorded as soon as the clip starts, so closing the report during the animation does not
        // lose the stamp.
        StampTowerGoal(c);
        m_s.bStampedNow = 1;
        // There is one effect row for all characters; several stamps in the same pass restart it
        // and show a single effect.
        PlayRowAnim(TOWER_REPORT_ROW_EFFECT, kEffectSet, 0, false);
        bAny = true;
    }
    // One sound for the whole pass, however many rows were stamped.
    if (bAny) {
        PlayTowerCue(GetSysSeBankName(), "KP_REPORT");
    }
    // Cleared even if no row was stamped, otherwise Update would return here and not reach the
    // idle loops. The next Open works it out again from the saved stamps.
    m_s.bNewStamps = 0;
}

// Copies the panel's joint matrices for Draw. A missing node or matrix keeps the last value, which
// is identity after ClearState.
void CZavTowerMenuClassSelect::RefreshJoints()
{
    CModelInst* pPanel = RowInst(m_Layout, TOWER_REPORT_ROW_PANEL);
    if (pPanel == nullptr) {
        return;
    }
    for (s32 c = 0; c < TOWER_REPORT_CHARAS; ++c) {
        if (const Matrix44* p = m_s.aiCharaNode[c] >= 0 ? pPanel->GetWorldMatrix(m_s.aiCharaNode[c]) : nullptr) {
            m_s.amChara[c] = *p;
        }
    }
    if (const Matrix44* p = m_s.iFontNode >= 0 ? pPanel->GetWorldMatrix(m_s.iFontNode) : nullptr) {
        m_s.mFont = *p;
        Mat44GetScale(&m_s.vFontScale, *p);
    }
}

void CZavTowerMenuClassSelect::Animate(f32 fDt) { m_Layout.UpdateAll(fDt); }

// The text counts down as stamps are given: with 9 unstamped and 7 below the top it shows 9 during
// the opening and 7 from then on.
s32 CZavTowerMenuClassSelect::GetShownCount() const
{
    if (m_s.iState == TOWER_REPORT_OPENING && m_s.iUnstamped != m_s.iBelowTop) {
        return m_s.iUnstamped;
    }
    return m_s.iBelowTop;
}

// ---- drawing

void CZavTowerMenuClassSelect::Draw()
{
    m_Layout.DrawRow(TOWER_REPORT_ROW_PANEL);
    // Goes from the last character to the first, so where rows overlap the draw order favours the
    // lower index.
    for (s32 c = TOWER_REPORT_CHARAS - 1; c >= 0; --c) {
        m_Layout.DrawModelRow(TOWER_REPORT_ROW_FIRST_CHARA + c, m_s.amChara[c]);
    }
    GetHelpWinUi().Draw(m_Layout.GetViewMatrix(), m_Layout.GetProjMatrix());

    SetFont(0);
    const char* pszBefore = GetHelpText("TOWER_50TEXT_ATO", 0);
    const char* pszAfter = GetHelpText("TOWER_50TEXT_CHAR", 0);
    char szText[TOWER_MESSAGE_BYTES];
    // Missing texts become empty strings, and a long line is cut to the buffer. The count sits
    // between the two texts with a space on each side.
    std::snprintf(szText, sizeof(szText), "%s %d %s", pszBefore != nullptr ? pszBefore : "",
                  static_cast<int>(GetShownCount()), pszAfter != nullptr ? pszAfter : "");
    Vector4 vPos;
    Vector4 vScreen;
    Mat44GetTranslation(&vPos, m_s.mFont);
    // The text is drawn in screen coordinates, so the 3D position of the font joint is projected
    // first; its scale is used directly, with the width cut to three quarters.
    m_Layout.ProjectToScreen(vPos, &vScreen);
    s_towerClassSelectPfnDrawText(szText, vScreen.x, vScreen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_s.vFontScale.x * 0.75f, m_s.vFontScale.y,
                  kTowerClassSelectTextFlags, 0.0f, -64.0f, -64.0f);

    // Drawn after the panel, characters and text, and only from the stamping pass until Update
    // starts the idle loops.
    if (m_s.iState == TOWER_REPORT_SHOWN && m_s.bStampedNow != 0) {
        m_Layout.DrawRow(TOWER_REPORT_ROW_EFFECT);
    }
}

CZavTowerMenuClassSelect& GetTowerClassSelect()
{
    static CZavTowerMenuClassSelect s_report;
    return s_report;
}
