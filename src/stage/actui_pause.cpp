// The stage's pause menu.
#include "stage/actui_pause.h"

#include "data/game_state.h"
#include "data/game_text.h"
#include "graphics/ctexture.h"
#include "graphics/quad_verts.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "system/ccatasset.h"
#include "stage/pause_links.h"
#include "system/main_window.h"
#include "system/pad_input.h"
#include "ui/common_widgets.h"
#include "ui/common_windows.h"
#include "ui/menu_child.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "ui/tutorial_list.h"

namespace {

CLink<CPauseMenuLinks> s_pauseMenusLink("PauseMenus");

// Mouse rectangles of the items, in item order.
const char* const kItemRects[ActUiCtrl::PAUSE_ITEMS] = {
    "pause_setup", "pause_viewer", "pause_config", "pause_restart",
    "pause_abanon", "pause_tuto", "pause_exit", "pause_close",
};

constexpr s32 kHeadingPicture = 5;
constexpr f32 kHelpWidth1 = 760.0f;
constexpr f32 kHelpWidth2 = 940.0f;

// Item rows (PAUSE_ITEM_X ... in the header): eight rows of the picture,
// each an eighth of its height and 0.664062 of its width.
constexpr f32 kItemU = 0.664062f;
// Each row is one eighth of the texture height, so item 3 covers v from 0.375 to 0.5.
constexpr f32 kItemV = 0.125f;
// Scales red, green and blue of the items the cursor is not on; their alpha stays 1.
constexpr f32 kGrey = 0.6f;
constexpr f32 kDimAlpha = 0.6f;
// The dim is a colour rectangle; the items are pictures, drawn as plain
// textured sprites.
constexpr s32 kDimBlend = 1;
constexpr s32 kItemBlend = 0;

// Null means nobody listens, which PlayScreenSe tests before each call.
ActUiCtrl::ScreenSeObserver s_pfnObserveSe = nullptr;

CPauseMenuLinks& Menus() { return s_pauseMenusLink.Get(); }

}  // namespace

CLink<CPauseMenuLinks>& PauseMenusLink() { return s_pauseMenusLink; }
void SetPauseMenuLinks(CPauseMenuLinks* pLinks) { s_pauseMenusLink.Set(pLinks); }

namespace ActUiCtrl {

void SetScreenSeObserver(ScreenSeObserver pfnObserve) { s_pfnObserveSe = pfnObserve; }

// The cue goes to the system bank first and the observer is told afterwards, on the same thread
// and before this returns.
void PlayScreenSe(const char* pszCue)
{
    PlaySe(GetSystemSeBank(), pszCue, nullptr, 0);
    if (s_pfnObserveSe != nullptr) {
        s_pfnObserveSe(pszCue);
    }
}

CPauseMenu& GetPauseMenu()
{
    static CPauseMenu s_menu;
    return s_menu;
}

void CPauseMenu::Init()
{
    m_iState = PAUSE_STATE_TOP;
    m_iCursor = 0;
    m_iResult = PAUSE_RESULT_NONE;
    m_bDecided = 0;
    m_pChild = nullptr;
}

// A null pack clears the texture instead of keeping the one bound before.
void CPauseMenu::BindPack(const CatAssetInfo* pPack)
{
    m_pTexture = pPack != nullptr ? CatFindTexture(pPack, "PAUSE_UI_MENU", 0) : nullptr;
}

// Moves the cursor and rewrites the second help line to match it. The index is not checked here,
// so callers must pass 0 to PAUSE_ITEMS - 1.
void CPauseMenu::Select(s32 i)
{
    m_iCursor = i;
    GetHelpWinUi().SetLine2(GetHelpText("PAUSE_ITEM", i), kHelpWidth2);
}

// Shared return path from a closed screen or a refused question. It leaves the result and the
// decided flag alone; selecting the current item again writes its help line anew and keeps the
// cursor where it was.
void CPauseMenu::BackToTop()
{
    m_iState = PAUSE_STATE_TOP;
    GetMenuTitleUi().Open(kHeadingPicture);
    Select(m_iCursor);
    CHelpWinUi& help = GetHelpWinUi();
    help.SetLine1(GetHelpText("PAUSE_TOP", 0), kHelpWidth1);
    help.Open();
}

void CPauseMenu::ShowTop()
{
    // Update does nothing while this flag is set, so every way of re-opening the menu has to pass
    // through here.
    m_bDecided = 0;
    BackToTop();
}

void CPauseMenu::Open()
{
    m_iResult = PAUSE_RESULT_NONE;
    m_pChild = nullptr;
    ShowTop();
}

void CPauseMenu::ReturnFromViewer()
{
    m_iResult = PAUSE_RESULT_NONE;
    ShowTop();
    PlayScreenSe("CANCEL");
}

void CPauseMenu::OpenSetupChild(bool bMedals)
{
    m_iResult = PAUSE_RESULT_NONE;
    m_pChild = Menus().GetSetupChild(bMedals);
    ShowTop();
    // This must follow ShowTop, which sets the top state. A null child is accepted here:
    // UpdateChild then decides for resume on the next update.
    m_iState = PAUSE_STATE_CHILD;
    if (m_pChild != nullptr) {
        m_pChild->Open();
    }
    PlayScreenSe("DECIDE");
}

// Ends this opening of the menu. The result stays readable, and Update idles until ShowTop clears
// the flag.
void CPauseMenu::Decide(s32 iResult)
{
    m_iResult = iResult;
    m_bDecided = 1;
}

// Common to a mouse click and the decide key. An item either opens a screen by changing the state,
// asks a question, or decides at once; an index outside the enum does nothing.
void CPauseMenu::Perform(s32 iItem)
{
    switch (iItem) {
    case PAUSE_ITEM_SETUP:
        PlayScreenSe("DECIDE");
        m_iState = PAUSE_STATE_SETUP;
        Menus().SetupOpen();
        break;
    case PAUSE_ITEM_VIEWER:
        PlayScreenSe("DECIDE");
        Decide(PAUSE_RESULT_VIEWER);
        break;
    case PAUSE_ITEM_CONFIG:
        PlayScreenSe("DECIDE");
        m_iState = PAUSE_STATE_CONFIG;
        Menus().ConfigOpen(true);
        break;
    case PAUSE_ITEM_RESTART:
        // Text and default answer are prepared before the box opens. The answer is not known yet:
        // UpdateQuestion polls for it in the following updates.
        MsgBoxSetText(GetHelpText("PAUSE_RESTART", 0));
        MsgBoxSetDefaultAnswer(false);
        MsgBoxOpen(MSGBOX_YESNO);
        m_iState = PAUSE_STATE_RESTART_ASK;
        break;
    case PAUSE_ITEM_RETIRE:
        // When retiring is refused the state stays at the top page, so the player can go on
        // choosing.
        if (!CanRetireHere()) {
            PlayScreenSe("ERROR");
            break;
        }
        MsgBoxSetText(GetHelpText("PAUSE_RETIRE", 0));
        MsgBoxSetDefaultAnswer(false);
        MsgBoxOpen(MSGBOX_YESNO);
        m_iState = PAUSE_STATE_RETIRE_ASK;
        break;
    case PAUSE_ITEM_TUTORIAL:
        PlayScreenSe("DECIDE");
        m_iState = PAUSE_STATE_TUTORIAL;
        GetTutorialListWin().Open();
        break;
    case PAUSE_ITEM_QUIT:
        PlayScreenSe("DECIDE");
        // Neither the state nor the result changes; UpdateTop simply stands still for as long as
        // the common window is open.
        RequestQuit(false);
        break;
    case PAUSE_ITEM_CLOSE:
        PlayScreenSe("DECIDE");
        Decide(PAUSE_RESULT_RESUME);
        break;
    default:
        break;
    }
}

void CPauseMenu::UpdateTop()
{
    // The quit confirmation owns the input while it is open, and so does a
    // notice of the system's own (a failed save of the settings).
    if (GetCommonWinC().IsOpen() || !MsgBoxIsClosed()) {
        return;
    }
    // Repeat bits drive the cursor, so a held key keeps scrolling. Decisions use trigger bits
    // instead, so holding a button does not fire them again.
    const u32 uRepeat = GetPadRepeat();
    const u32 uTrigger = GetPadTrigger();
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iHover = rects.HitHover(PAUSE_RECT_GROUP, kItemRects, PAUSE_ITEMS, nullptr);
    const s32 iClick = rects.HitClick(PAUSE_RECT_GROUP, kItemRects, PAUSE_ITEMS, nullptr);
    // A negative index means no item was hit. Once the mouse is on an item, the frame ends in this
    // branch and the pad keys below are not looked at.
    if (iHover >= 0 || iClick >= 0) {
        if (iHover >= 0 && iHover < PAUSE_ITEMS && iHover != m_iCursor) {
            PlayScreenSe("CURSOR");
            Select(iHover);
        }
        // The clicked index is performed directly, not the cursor. Hover is handled first, so the
        // cursor has normally reached the item by then.
        if (iClick >= 0 && iClick < PAUSE_ITEMS) {
            Perform(iClick);
        }
        return;
    }
    // One action per frame, in this priority: viewer, close, decide, down, up.
    if ((uTrigger & PAUSE_KEY_VIEWER) != 0) {
        Decide(PAUSE_RESULT_VIEWER);
    } else if ((uTrigger & (PAD_CANCEL | PAUSE_KEY_PAUSE)) != 0) {
        Decide(PAUSE_RESULT_RESUME);
    } else if ((uTrigger & PAD_DECIDE) != 0) {
        Perform(m_iCursor);
    } else if ((uRepeat & PAD_DOWN) != 0) {
        PlayScreenSe("CURSOR");
        // Wraps at the end: from item 7 down goes to 0, and below up goes from 0 to 7.
        Select(m_iCursor + 1 < PAUSE_ITEMS ? m_iCursor + 1 : 0);
    } else if ((uRepeat & PAD_UP) != 0) {
        PlayScreenSe("CURSOR");
        Select(m_iCursor > 0 ? m_iCursor - 1 : PAUSE_ITEMS - 1);
    }
}

void CPauseMenu::UpdateChild()
{
    CTutorialLauncher& launcher = GetTutorialLauncher();
    if (!launcher.IsIdle()) {
        // The launcher runs before the pad state is emptied, so the blank snapshot affects just
        // what comes after it.
        launcher.Update();
        // The child sees no input while a tutorial page is up.
        *GetPadState() = PadSnapshot();
    }
    if (m_pChild != nullptr) {
        m_pChild->Animate(1.0f);
        m_pChild->Update();
    }
    // Without a child there is nothing to wait for.
    if (m_pChild == nullptr || m_pChild->IsFinished() == 1) {
        // The child was opened straight from play, so its end resumes the stage instead of showing
        // the top page.
        Decide(PAUSE_RESULT_RESUME);
    }
}

// Polls the message box each frame. Answer 1 decides with the given result; any other answer
// returns to the top page with the cursor still on the item that asked.
void CPauseMenu::UpdateQuestion(s32 iYesResult)
{
    if (!MsgBoxIsClosed()) {
        return;
    }
    if (MsgBoxGetAnswer() == 1) {
        Decide(iYesResult);
    } else {
        BackToTop();
    }
}

void CPauseMenu::Update()
{
    // Once decided, nothing until the next opening.
    if (m_bDecided != 0) {
        return;
    }
    switch (m_iState) {
    case PAUSE_STATE_TOP:
        UpdateTop();
        break;
    case PAUSE_STATE_SETUP:
        Menus().SetupAnimate(1.0f);
        Menus().SetupUpdate();
        // The screen closes itself; the menu notices by asking after each update. Configuration
        // and the tutorial list work the same way.
        if (!Menus().IsSetupOpen()) {
            BackToTop();
        }
        break;
    case PAUSE_STATE_CONFIG:
        Menus().ConfigAnimate(1.0f);
        Menus().ConfigUpdate();
        if (!Menus().IsConfigOpen()) {
            BackToTop();
        }
        break;
    case PAUSE_STATE_TUTORIAL:
        GetTutorialListWin().Update();
        if (GetTutorialListWin().IsClosed()) {
            BackToTop();
        }
        break;
    case PAUSE_STATE_CHILD:
        UpdateChild();
        // A finished child skips the heading step below, while the other states still step it in
        // the frame they decide.
        if (m_bDecided != 0) {
            return;
        }
        break;
    case PAUSE_STATE_RESTART_ASK:
        UpdateQuestion(PAUSE_RESULT_RESTART);
        break;
    case PAUSE_STATE_RETIRE_ASK:
        UpdateQuestion(PAUSE_RESULT_RETIRE);
        break;
    default:
        break;
    }
    CMenuTitleUi& heading = GetMenuTitleUi();
    heading.Update(1.0f);
    heading.Calc();
}

void CPauseMenu::DrawItems()
{
    // One shared quad is rewritten and drawn for each item in turn, so its vertices must be
    // complete before every DrawQuadVerts.
    QuadVerts* pQuad = GetQuadVerts();
    Set2DRenderState(kItemBlend);
    BindTextureToStage(m_pTexture, 0, 0);
    for (s32 i = 0; i < PAUSE_ITEMS; ++i) {
        // Centres run from 31 to 451. Rows are 64 high but only 60 apart, so neighbours overlap by
        // 4 and the later item lies on top.
        const f32 fCentreY = PAUSE_ITEM_TOP + PAUSE_ITEM_PITCH * f32(i);
        SetQuadVertsCenterRect(pQuad, {PAUSE_ITEM_X, fCentreY, PAUSE_ITEM_HALF_W, PAUSE_ITEM_HALF_H});
        SetQuadVertsZ(pQuad, 0.0f);
        SetQuadVertsUv(pQuad, {0.0f, kItemV * f32(i), kItemU, kItemV * f32(i + 1)});
        const f32 fShade = i == m_iCursor ? 1.0f : kGrey;
        SetQuadVertsColor(pQuad, Vector4(fShade, fShade, fShade, 1.0f));
        DrawQuadVerts();
    }
}

void CPauseMenu::Draw()
{
    // Black at alpha 0.6, drawn first in every state so that the screens come out above it.
    const RectQuad dim = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, kDimAlpha};
    Set2DRenderState(kDimBlend);
    DrawRect(&dim, 0.0f);
    // The two question states have no case of their own, so nothing but the dim is drawn here
    // while a box is asking.
    switch (m_iState) {
    case PAUSE_STATE_TOP:
        DrawItems();
        GetHelpWinUi().DrawScreen();
        GetMenuTitleUi().DrawScreen();
        break;
    case PAUSE_STATE_SETUP:
        Menus().SetupDraw();
        break;
    case PAUSE_STATE_CONFIG:
        Menus().ConfigDraw();
        break;
    case PAUSE_STATE_TUTORIAL:
        GetHelpWinUi().DrawScreen();
        GetTutorialListWin().Draw();
        break;
    case PAUSE_STATE_CHILD:
        if (m_pChild != nullptr) {
            m_pChild->Draw();
        }
        // Drawn after the child so that a tutorial page covers it.
        GetTutorialLauncher().Draw();
        break;
    default:
        break;
    }
}

}  // namespace ActUiCtrl
