// The message box: global state, the 5 x 5 handler table, the per-frame
// functions and the draws of each type.
#include "ui/msgbox.h"

#include <algorithm>

#include "graphics/font.h"
#include "graphics/render_state.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/cvsync.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/generalui.h"
#include "ui/mouse_rect.h"

namespace {

// The seven layouts; global objects for the program's lifetime.
GeneralUI<1, 3> s_winA;
GeneralUI<1, 3> s_winB;
GeneralUI<3, 8> s_winC;
GeneralUI<1, 10> s_curLength;
GeneralUI<1, 10> s_curWidth;
GeneralUI<1, 4> s_curR;
GeneralUI<1, 4> s_curL;

constexpr s32 kWindowC = 2;
// Window clips, button clips and arrow clips.
enum : s32 { CLIP_IN = 0, CLIP_LOOP = 1, CLIP_OUT = 2 };
// Window C numbers its clips in one run: instance 0 plays 0..2 and the two button instances play
// 3..7, so the BTN values go on from CLIP_OUT and must not restart at 0.
enum : s32 { BTN_IN = 3, BTN_ON = 4, BTN_OFF = 5, BTN_DECIDED = 6, BTN_OUT = 7 };
enum : s32 { ARROW_APPEAR = 0, ARROW_LOOP = 1, ARROW_PUSHED = 2, MSGBOX_ARROW_OUT = 3 };
constexpr s32 kYes = 1;  // window C instance of the yes button
constexpr s32 kNo = 2;
constexpr u32 kPageLeft = 0x40;
constexpr u32 kPageRight = 0x80;
constexpr u32 kPadCancel2 = 0x2;
constexpr f32 kStickThreshold = 0.7f;
// Limits the width check in DrawPageText to the first eight lines; a longer line further down does
// not narrow the text.
constexpr s32 kSqueezeLines = 8;
constexpr const char* kMsgboxDecideBank = "SYSTEM";
constexpr const char* kMsgboxDecideCue = "sys_gamen_seni";

using SubStep = void (*)();

// The box keeps its own copy of a single text: callers pass texts of tables
// and packs that may be released while the box still fades out and draws.
constexpr s32 MSGBOX_TEXT_BYTES = 2048;

// A lead byte of a two-byte glyph.
bool IsLeadByte(u8 c)
{
    // The lead byte ranges of Shift-JIS. The gap 0xA0..0xDF holds the single-byte half-width
    // katakana, which must not swallow the byte after them.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Copies as much of the text as fits the buffer (terminator included)
// without splitting a two-byte glyph.
void CopyBoxText(char* pDest, s32 iCapacity, const char* pszText)
{
    s32 i = 0;
    while (pszText[i] != 0) {
        // A lead byte right before the terminator counts as one byte, so that the loop does not
        // step over the end of the text.
        const s32 n = IsLeadByte(static_cast<u8>(pszText[i])) && pszText[i + 1] != 0 ? 2 : 1;
        // One byte is held back for the terminator. With a capacity of 5 and "abc" followed by a
        // two-byte glyph, i is 3 and n is 2; 5 is more than 4, so the copy ends as "abc" rather
        // than with half a glyph.
        if (i + n > iCapacity - 1) {
            break;
        }
        for (s32 k = 0; k < n; ++k) {
            pDest[i + k] = pszText[i + k];
        }
        i += n;
    }
    pDest[i] = 0;
}

// All the state of the box. The initialisers are also the values MsgBoxReset puts back, so a new
// field needs a start value that means "no box".
struct MsgBoxGlobals {
    s32 iState = MSGBOX_CLOSED;
    s32 iType = 0;
    s32 iWindow = 0;
    // Points either at apszSingle or at the caller's own array. Only a single text is copied; an
    // array given to MsgBoxSetPages and its strings must stay alive until the box has closed.
    const char* const* ppPages = nullptr;
    s32 iPageCount = 0;
    const char* apszSingle[1] = {""};
    char szSingle[MSGBOX_TEXT_BYTES] = {};
    s32 iPage = 0;
    s32 iLines = 1;
    f32 fAlpha = 0.0f;
    f32 fAlphaStep = 0.0f;
    // 1 is yes, 0 is no and -1 is none yet. In a yes/no box it follows the highlight during input,
    // so it is final only once the box has closed.
    s32 iAnswer = -1;
    s32 iDefaultAnswer = 1;
    bool bLeaderVoice = false;
    bool bForceClose = false;
    bool bPageTurn = false;
    bool bSavedMouseDecide = false;
    bool bMouseDecideSaved = false;
    // The step run within MSGBOX_INPUT by the yes/no and notice boxes: first the one that reads
    // the input, then FlashWait. Null means that input has not begun.
    SubStep pfnSubStep = nullptr;
    s32 iDecided = kYes;
    f32 fGrowth = 0.0f;
};
MsgBoxGlobals g;

GeneralUIBase& Window(s32 i)
{
    switch (i) {
    case 0: return s_winA;
    case 1: return s_winB;
    default: return s_winC;
    }
}
GeneralUIBase& CurWindow() { return Window(g.iWindow); }

const char* PageText()
{
    // Covers a box opened with no pages and a null entry in the array, so the line count, the
    // measuring and the draw get a real string.
    if (g.ppPages == nullptr || g.iPage < 0 || g.iPage >= g.iPageCount || g.ppPages[g.iPage] == nullptr) {
        return "";
    }
    return g.ppPages[g.iPage];
}

s32 LinesOf(const char* pszText)
{
    // A text with two breaks counts as 3 lines in a wait box but as 2 in the other types, where
    // texts with no break and with one break both count as 1.
    const s32 iBreaks = CountMsgBoxBreaks(pszText);
    if (g.iType == MSGBOX_WAIT) {
        return iBreaks + 1;
    }
    return iBreaks > 1 ? iBreaks : 1;
}

void HideAll()
{
    // The same seven players are listed in MsgBoxRelease and GetMsgBoxLayout; a new layout has to
    // be added to all three.
    GeneralUIBase* apAll[] = {&s_winA, &s_winB, &s_winC, &s_curLength, &s_curWidth, &s_curR, &s_curL};
    for (GeneralUIBase* p : apAll) {
        for (s32 i = 0; i < p->GetInstanceNum(); ++i) {
            p->SetVisible(i, false);
        }
    }
}

void SaveMouseDecide(bool bDisabled)
{
    // Keeps the setting found at opening so that RestoreMouseDecide can put it back. A second save
    // before the restore would overwrite it with the box's own value.
    g.bSavedMouseDecide = IsMouseDecideDisabled();
    g.bMouseDecideSaved = true;
    SetMouseDecideDisabled(bDisabled);
}

void RestoreMouseDecide()
{
    // The flag makes this harmless for the types that saved nothing and for a second call, as when
    // MsgBoxReset follows a box that has already restored the setting.
    if (g.bMouseDecideSaved) {
        SetMouseDecideDisabled(g.bSavedMouseDecide);
        g.bMouseDecideSaved = false;
    }
}

// ---- common

void CommonFrame()
{
    GeneralUIBase& win = CurWindow();
    win.Update(GetScaledFrameStep());
    // The first line fits the window as it is, and each further line moves the upper and lower
    // edges apart by one step each: 3 lines give 2 * 12 = 24, so "j_up" goes up by 24 and "j_down"
    // down by 24.
    g.fGrowth = f32(g.iLines - 1) * MSGBOX_LINE_STEP;
    win.MoveNode(0, "j_up", 0.0f, g.fGrowth, 0.0f);
    win.MoveNode(0, "j_down", 0.0f, -g.fGrowth, 0.0f);
    // The sign of the step chooses fade in or fade out. At 0.1 a full fade takes about ten frames,
    // and the clamp lets the step go on being added after the fade has ended.
    g.fAlpha = std::clamp(g.fAlpha + g.fAlphaStep, 0.0f, 1.0f);
}

void DrawPageText(const char* pszNode, f32 fRaise, s32 iFlags, bool bSqueeze)
{
    GeneralUIBase& win = CurWindow();
    Vector4 pos = win.GetNodePosition(0, pszNode, false);
    pos.y += fRaise;
    const Vector4 scale = win.GetNodeScale(0, pszNode);
    Vector4 screen;
    ProjectToUiScreen(&screen, pos);
    const char* pszText = PageText();
    SetFont(0);
    f32 fScaleX = scale.x;
    if (bSqueeze) {
        f32 afWidths[64] = {};
        const s32 iLines = MeasureText(pszText, afWidths, fScaleX, nullptr, scale.y);
        f32 fWidest = 0.0f;
        for (s32 i = 0; i < iLines && i < kSqueezeLines; ++i) {
            fWidest = std::max(fWidest, afWidths[i]);
        }
        // The widths were measured with the scale already applied, so the ratio corrects it
        // directly: a widest line of 650 gives 520 / 650 = 0.8 of the scale. Only the horizontal
        // scale shrinks, and narrower texts are never stretched.
        if (fWidest > MSGBOX_TEXT_WIDTH) {
            fScaleX *= MSGBOX_TEXT_WIDTH / fWidest;
        }
    }
    DrawString(pszText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, g.fAlpha, fScaleX, scale.y, iFlags, 0.0f, 0.0f, 0.0f);
}

// ---- paged boxes (types 0 and 1)

void PagedClose()
{
    CurWindow().Play(0, CLIP_OUT, false, true);
    s_curR.Play(0, MSGBOX_ARROW_OUT, false, true);
    s_curL.Play(0, MSGBOX_ARROW_OUT, false, true);
    // Turns the fade in into a fade out. This must happen once per box, which holds because the
    // state leaves MSGBOX_INPUT here.
    g.fAlphaStep = -g.fAlphaStep;
    g.iState = MSGBOX_CLOSING;
    PlaySeWndClose(nullptr, 0);
}

void TurnPage(GeneralUIBase& arrow)
{
    // A page turn goes back through PagedOpen, which restarts the text fade and counts the new
    // page's lines. g.iPage must already hold the new page.
    g.iState = MSGBOX_OPENING;
    g.bPageTurn = true;
    arrow.Play(0, ARROW_PUSHED, false, true);
    PlaySeWndPage(nullptr, 0);
}

// Runs for the first page and again after each page turn. The arrows show where one can go: of
// three pages, page 0 has only the right arrow, page 1 both and page 2 only the left one.
bool PagedOpen()
{
    g.fAlpha = 0.0f;
    g.fAlphaStep = 0.1f;
    g.iLines = LinesOf(PageText());
    g.iState = MSGBOX_APPEARING;
    CurWindow().SetVisible(0, true);
    s_curR.SetVisible(0, false);
    s_curL.SetVisible(0, false);
    if (g.iPage > 0) {
        s_curL.SetVisible(0, true);
    }
    if (g.iPage < g.iPageCount - 1) {
        s_curR.SetVisible(0, true);
        // After a turn the right arrow may still be playing its pushed clip, which the appear clip
        // would cut off.
        if (!g.bPageTurn) {
            s_curR.Play(0, ARROW_APPEAR, false, true);
        }
    }
    return true;
}

bool PagedAppear()
{
    // After a page turn the window is already in its loop clip, so there is no opening clip to
    // wait for and input resumes at once.
    if (!g.bPageTurn) {
        if (!CurWindow().IsClipEnd(0)) {
            return true;
        }
        CurWindow().Play(0, CLIP_LOOP, true, true);
    }
    g.iState = MSGBOX_INPUT;
    return true;
}

bool PagedInput()
{
    u32 uKeys = GetButtonTrigger();
    static constexpr const char* kPageRects[2] = {"page_l", "page_r"};
    // The returned index follows the order of kPageRects, 0 for left and 1 for right; a click then
    // goes on as the matching page key.
    const s32 iClick = GetMouseRectTable().HitClick(MOUSE_RECT_GROUP_PAGES, kPageRects, 2, nullptr);
    if (iClick == 0) {
        uKeys |= kPageLeft;
    } else if (iClick == 1) {
        uKeys |= kPageRight;
    }
    // A forced close acts as a cancel press, which the tests below look at last. If a page key
    // wins this frame, the flag stays set and is read again at the next input.
    if (g.bForceClose) {
        uKeys |= PAD_CANCEL;
    }
    // The stick counts only in a frame in which a button or a rectangle registered.
    if (uKeys != 0 && !IsStickAsCursorKeys()) {
        StickVector v;
        GetPadStick(&v, 0);
        if (v.fX < -kStickThreshold) {
            uKeys |= PAD_LEFT;
        } else if (v.fX > kStickThreshold) {
            uKeys |= PAD_RIGHT;
        }
    }
    if ((uKeys & (PAD_DECIDE | kPageRight | PAD_RIGHT)) != 0) {
        ++g.iPage;
        if (g.iPage < g.iPageCount) {
            TurnPage(s_curR);
        } else {
            // Going past the last page closes the box. The index is put back first, for example
            // from 3 to 2 of three pages, because PageText would otherwise return "" and the text
            // would vanish instead of fading out.
            g.iPage = g.iPageCount > 0 ? g.iPageCount - 1 : 0;
            PagedClose();
            RestoreMouseDecide();
        }
    } else if ((uKeys & (kPageLeft | PAD_LEFT)) != 0) {
        if (g.iPage > 0) {
            --g.iPage;
            TurnPage(s_curL);
        }
    } else if ((uKeys & (PAD_CANCEL | kPadCancel2)) != 0) {
        PagedClose();
        RestoreMouseDecide();
    }
    return true;
}

bool PagedClosing()
{
    // Only the window's closing clip is waited for. The box counts as closed from here on, and the
    // force flag is cleared so that it does not outlive the box.
    if (CurWindow().IsClipEnd(0)) {
        CurWindow().SetVisible(0, false);
        s_curR.SetVisible(0, false);
        s_curL.SetVisible(0, false);
        g.iState = MSGBOX_CLOSED;
        g.bForceClose = false;
    }
    return true;
}

void PagedFrame()
{
    CommonFrame();
    GeneralUIBase& win = CurWindow();
    win.MoveNode(0, "j_main", 0.0f, g.fGrowth, 0.0f);
    win.MoveNode(0, "font_00", 0.0f, g.fGrowth, 0.0f);
    GeneralUIBase* apArrow[2] = {&s_curR, &s_curL};
    static constexpr const char* kAnchors[2] = {"j_r", "j_l"};
    for (s32 k = 0; k < 2; ++k) {
        // When the appear or the pushed clip has ended, the arrow falls back to its loop.
        if (apArrow[k]->IsClipEnd(0)) {
            apArrow[k]->Play(0, ARROW_LOOP, true, true);
        }
        apArrow[k]->Update(1.0f);
        // The anchors belong to the window, so the arrows are attached after CommonFrame has
        // updated it and moved its nodes for this frame.
        apArrow[k]->AttachToNodeOf(&win, 0, kAnchors[k], 0);
    }
}

void PagedDraw()
{
    CurWindow().Draw();
    s_curR.Draw();
    s_curL.Draw();
    // Type 0 centres the text vertically on its node; type 1 passes no alignment flag.
    const s32 iFlags = g.iType == MSGBOX_PAGED ? TEXT_VALIGN_CENTER : 0;
    DrawPageText("font_00", g.fGrowth, iFlags, false);
}

// ---- window C: yes/no, notice, wait

void Highlight()
{
    // Yes is lit for an answer of 1 and no for 0; with -1 both would show as off.
    s_winC.Play(kYes, g.iAnswer == 1 ? BTN_ON : BTN_OFF, true, true);
    s_winC.Play(kNo, g.iAnswer == 0 ? BTN_ON : BTN_OFF, true, true);
}

// Takes over as the sub step after a decision, so no more input is read while the pressed button
// plays its decided clip. When that clip ends, the window and both buttons play their closing
// clips together.
void FlashWait()
{
    if (!s_winC.IsClipEnd(g.iDecided)) {
        return;
    }
    s_winC.Play(0, CLIP_OUT, false, true);
    s_winC.Play(kYes, BTN_OUT, false, true);
    s_winC.Play(kNo, BTN_OUT, false, true);
    g.iState = MSGBOX_CLOSING;
}

void ChoiceStep()
{
    static constexpr const char* kRects[2] = {"sel2_yes", "sel2_no"};
    u32 uKeys = GetButtonTrigger();
    if (g.bForceClose) {
        uKeys |= PAD_CANCEL;
    }
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iClick = rects.HitClick(MOUSE_RECT_GROUP_YESNO, kRects, 2, nullptr);
    if (iClick >= 0) {
        uKeys |= PAD_DECIDE;
        // Setting the answer here lets a click decide in one go, whichever button was highlighted.
        // The tests on iClick below keep the direction keys and a cancel of the same frame from
        // changing it.
        g.iAnswer = iClick == 0 ? 1 : 0;  // the clicked button decides
    }
    const s32 iHover = rects.HitHover(MOUSE_RECT_GROUP_YESNO, kRects, 2, nullptr);
    if (iHover >= 0 && iClick < 0) {
        const s32 iAnswer = iHover == 0 ? 1 : 0;
        // The highlight and the cursor sound react only to a change, not to each frame the mouse
        // rests on a button.
        if (iAnswer != g.iAnswer) {
            g.iAnswer = iAnswer;
            Highlight();
            PlaySeCursor(nullptr, 0);
        }
        return;
    }
    if ((uKeys & (PAD_LEFT | PAD_RIGHT)) != 0 && iClick < 0) {
        // With two buttons, left and right both switch to the other one. This relies on the answer
        // being 0 or 1, which YesNoInput sees to before the first step.
        g.iAnswer = 1 - g.iAnswer;
        Highlight();
        PlaySeCursor(nullptr, 0);
    } else if ((uKeys & (PAD_DECIDE | PAD_CANCEL)) != 0) {
        // Cancel answers no whatever is highlighted, so the yes button has to be switched off
        // here; the no button gets its decided clip below.
        if ((uKeys & PAD_CANCEL) != 0 && iClick < 0) {
            g.iAnswer = 0;
            s_winC.Play(kYes, BTN_OFF, true, true);
        }
        g.iDecided = g.iAnswer == 1 ? kYes : kNo;
        s_winC.Play(g.iDecided, BTN_DECIDED, false, true);
        g.pfnSubStep = FlashWait;
        if (g.iAnswer == 1) {
            PlaySe(kMsgboxDecideBank, kMsgboxDecideCue, nullptr, 0);
            PlayLeaderOrMenuVoice(g.bLeaderVoice);
        } else {
            PlaySeCancel(nullptr, 0);
            PlayLeaderOrAnyVoice2(g.bLeaderVoice);
        }
        // The mouse setting is put back at the decision, before the closing clips have run.
        // MsgBoxIsClosed still returns false until ButtonClose is done.
        RestoreMouseDecide();
    }
}

void NoticeStep()
{
    const u32 uKeys = GetButtonTrigger();
    // Decide, cancel and a forced close all do the same here, since a notice has only one way out.
    if ((uKeys & (PAD_DECIDE | PAD_CANCEL)) == 0 && !g.bForceClose) {
        return;
    }
    g.iDecided = kYes;
    s_winC.Play(kYes, BTN_DECIDED, false, true);
    g.iAnswer = 1;
    g.pfnSubStep = FlashWait;
    PlaySe(kMsgboxDecideBank, kMsgboxDecideCue, nullptr, 0);
    PlayLeaderOrMenuVoice(g.bLeaderVoice);
    RestoreMouseDecide();
}

bool ButtonOpen()
{
    for (s32 i = 0; i < s_winC.GetInstanceNum(); ++i) {
        s_winC.SetVisible(i, true);
    }
    // Exchanges entries 2 and 3 for the no button while the box is up. ButtonClose makes the same
    // call to undo it, so the two must stay paired.
    s_winC.SwapTextures(kNo, 2, 3);
    s_winC.Play(0, CLIP_IN, false, true);
    s_winC.Play(kYes, BTN_IN, false, true);
    s_winC.Play(kNo, BTN_IN, false, true);
    g.iState = MSGBOX_APPEARING;
    g.iLines = LinesOf(PageText());
    return true;
}

bool NoticeOpen()
{
    // The common opening shows and starts both buttons; the second one is then hidden and the
    // first is attached to "j_cur_01" instead of the "j_cur_00" that YesNoFrame uses. This type
    // runs CommonFrame, which leaves that attachment alone.
    ButtonOpen();
    s_winC.SetVisible(kNo, false);
    s_winC.AttachToNode(0, "j_cur_01", kYes);
    return true;
}

bool ButtonAppear()
{
    if (s_winC.IsClipEnd(0)) {
        s_winC.Play(0, CLIP_LOOP, true, true);
        // Highlight reads g.iAnswer, so the default is put there just for the call. Going back to
        // -1 keeps MsgBoxGetAnswer from reporting an answer before input has begun.
        g.iAnswer = g.iDefaultAnswer;
        Highlight();
        g.iAnswer = -1;
        g.iState = MSGBOX_INPUT;
    }
    return true;
}

bool YesNoInput()
{
    // True only in the first input frame: the cursor starts on the default answer, and ChoiceStep
    // already reads the input of that same frame.
    if (g.pfnSubStep == nullptr) {
        g.iAnswer = g.iDefaultAnswer;
        g.pfnSubStep = ChoiceStep;
    }
    g.pfnSubStep();
    return true;
}

bool NoticeInput()
{
    if (g.pfnSubStep == nullptr) {
        g.pfnSubStep = NoticeStep;
    }
    g.pfnSubStep();
    return true;
}

bool ButtonClose()
{
    // The state stays at closing until the window's own clip has ended; the buttons' clips are not
    // asked.
    if (!s_winC.IsClipEnd(0)) {
        return true;
    }
    for (s32 i = 0; i < s_winC.GetInstanceNum(); ++i) {
        s_winC.SetVisible(i, false);
    }
    g.iState = MSGBOX_CLOSED;
    s_winC.SwapTextures(kNo, 2, 3);
    g.pfnSubStep = nullptr;
    g.bForceClose = false;
    // The voice choice and the default answer hold for one box only. Callers set them again for
    // each box, after the previous one has closed.
    g.bLeaderVoice = false;
    g.iDefaultAnswer = 1;
    return true;
}

bool NoticeClose()
{
    const bool bWasOpen = g.iState != MSGBOX_CLOSED;
    ButtonClose();
    if (bWasOpen && g.iState == MSGBOX_CLOSED) {
        // A notice reports 1 only from the button press until it closes, and -1 afterwards; its
        // callers wait for MsgBoxIsClosed instead of reading an answer.
        g.iAnswer = -1;
    }
    return true;
}

bool WaitOpen()
{
    s_winC.SetVisible(0, true);
    s_winC.Play(0, CLIP_IN, false, true);
    g.fAlpha = 0.0f;
    g.fAlphaStep = 0.1f;
    g.iLines = LinesOf(PageText());
    g.iState = MSGBOX_APPEARING;
    return true;
}

bool WaitAppear()
{
    if (s_winC.IsClipEnd(0)) {
        s_winC.Play(0, CLIP_LOOP, true, true);
        g.iState = MSGBOX_INPUT;
    }
    return true;
}

bool WaitInput()
{
    // Neither buttons nor mouse are read here; a wait box goes away only through MsgBoxForceClose.
    if (g.bForceClose) {
        s_winC.Play(0, CLIP_OUT, false, true);
        g.iState = MSGBOX_CLOSING;
        g.fAlphaStep = -g.fAlphaStep;
        PlaySeWndClose(nullptr, 0);
    }
    return true;
}

bool WaitClose()
{
    if (s_winC.IsClipEnd(0)) {
        // Each forced close ends one page. With two pages the first close leads from page 0 to
        // page 1 and opens the window again, and the second one closes the box.
        ++g.iPage;
        g.bForceClose = false;
        g.iState = g.iPage < g.iPageCount ? MSGBOX_OPENING : MSGBOX_CLOSED;
        if (g.iState == MSGBOX_CLOSED) {
            s_winC.SetVisible(0, false);
        }
    }
    return true;
}

void YesNoFrame()
{
    CommonFrame();
    // Attached again in each frame, after the window has been updated, so that both buttons keep
    // to its moving nodes.
    s_winC.AttachToNode(0, "j_cur_00", kYes);
    s_winC.AttachToNode(0, "j_cur_02", kNo);
}

void CentredDraw()
{
    s_winC.Draw();
    DrawPageText("font_01", 0.0f, TEXT_ALIGN_CENTER | TEXT_VALIGN_CENTER, true);
}

void NoticeDraw()
{
    // The single button shows entry 4 of its set in place of entry 2.
    s_winC.SwapTextures(kYes, 2, 4);
    CentredDraw();
    s_winC.SwapTextures(kYes, 2, 4);
}

bool Closed() { return false; }

using Handler = bool (*)();
// Rows follow MsgBoxType and columns MsgBoxState, 0 closed to 4 closing. Changing the order of
// either enum means changing the rows or columns here, and the rows of kFrames and kDraws.
constexpr Handler kHandlers[MSGBOX_TYPE_COUNT][5] = {
    {Closed, PagedOpen, PagedAppear, PagedInput, PagedClosing},
    {Closed, PagedOpen, PagedAppear, PagedInput, PagedClosing},
    {Closed, ButtonOpen, ButtonAppear, YesNoInput, ButtonClose},
    {Closed, NoticeOpen, ButtonAppear, NoticeInput, NoticeClose},
    {Closed, WaitOpen, WaitAppear, WaitInput, WaitClose},
};
using FrameFn = void (*)();
constexpr FrameFn kFrames[MSGBOX_TYPE_COUNT] = {PagedFrame, PagedFrame, YesNoFrame, CommonFrame, CommonFrame};
constexpr FrameFn kDraws[MSGBOX_TYPE_COUNT] = {PagedDraw, PagedDraw, CentredDraw, NoticeDraw, CentredDraw};

}  // namespace

s32 CountMsgBoxBreaks(const char* pszText)
{
    if (pszText == nullptr) {
        return 0;
    }
    s32 iBreaks = 0;
    for (const u8* p = reinterpret_cast<const u8*>(pszText); *p != 0; ++p) {
        const u8 c = *p;
        // A lead byte: its second byte is part of the character.
        if (IsLeadByte(c)) {
            // A text cut off in the middle of a glyph ends here; stepping over the missing second
            // byte would run past the terminator.
            if (p[1] == 0) {
                break;
            }
            // The second byte can have the value of a backslash: the bytes 0x83 0x5C followed by
            // "n" are one glyph and a letter, not a line break.
            ++p;
            continue;
        }
        if (c == '\n') {
            ++iBreaks;
        } else if (c == '\\' && p[1] == 'n') {
            ++iBreaks;
            ++p;
        }
    }
    return iBreaks;
}

void MsgBoxBuild(const CatAssetInfo* pPack)
{
    s_winA.Bind(pPack, "NOTIFY_WIN_A", true);
    s_winB.Bind(pPack, "NOTIFY_WIN_B", true);
    s_winC.Bind(pPack, "NOTIFY_WIN_C", true);
    s_curLength.Bind(pPack, "CUR_LENGTH", true);
    s_curWidth.Bind(pPack, "CUR_WIDTH", true);
    s_curR.Bind(pPack, "CUR_R", true);
    s_curL.Bind(pPack, "CUR_L", true);
}

void MsgBoxRelease()
{
    GeneralUIBase* apAll[] = {&s_winA, &s_winB, &s_winC, &s_curLength, &s_curWidth, &s_curR, &s_curL};
    for (GeneralUIBase* p : apAll) {
        p->Unbind();
    }
}

void MsgBoxReset()
{
    // Must come before the assignment, which wipes the saved mouse setting and the flag that says
    // there is one.
    RestoreMouseDecide();
    g = MsgBoxGlobals();
}

void MsgBoxSetText(const char* pszText)
{
    // The buffer holds 2047 bytes and the terminator; a longer text is cut at a glyph boundary.
    CopyBoxText(g.szSingle, MSGBOX_TEXT_BYTES, pszText != nullptr ? pszText : "");
    g.apszSingle[0] = g.szSingle;
    g.ppPages = g.apszSingle;
    g.iPageCount = 1;
}

void MsgBoxSetPages(const char* const* ppszPages, s32 iCount)
{
    g.ppPages = ppszPages;
    // A null array or a negative count becomes no pages, for which PageText returns "".
    g.iPageCount = ppszPages != nullptr && iCount > 0 ? iCount : 0;
}

void MsgBoxOpen(s32 iType)
{
    if (g.iState != MSGBOX_CLOSED || iType < 0 || iType >= MSGBOX_TYPE_COUNT) {
        return;
    }
    g.iType = iType;
    // Types 0 to 2 have the window of the same number; the notice and the wait box, types 3 and 4,
    // share window C with the yes/no box.
    g.iWindow = iType <= MSGBOX_YESNO ? iType : kWindowC;
    g.iState = MSGBOX_OPENING;
    g.iAnswer = -1;
    g.bForceClose = false;
    g.iPage = 0;
    g.fAlpha = 0.0f;
    g.fAlphaStep = 0.1f;
    g.pfnSubStep = nullptr;
    // Leaves nothing of an earlier box on screen. A draw that comes before the first MsgBoxUpdate
    // shows no window, and the text has an alpha of 0; the opening handler makes the needed parts
    // visible.
    HideAll();
    CurWindow().Play(0, CLIP_IN, false, true);
    g.bPageTurn = false;
    if (iType == MSGBOX_PAGED || iType == MSGBOX_PAGED_TOP) {
        PlaySeWndOpen(nullptr, 0);
    } else if (iType == MSGBOX_YESNO || iType == MSGBOX_NOTICE) {
        PlaySeSet(nullptr, 0);
    }
    if (iType == MSGBOX_PAGED_TOP || iType == MSGBOX_YESNO) {
        // While these two types are up the mouse decide is disabled, and for the notice it is
        // enabled. The plain paged box and the wait box leave the setting as it is.
        SaveMouseDecide(true);
    } else if (iType == MSGBOX_NOTICE) {
        SaveMouseDecide(false);
    }
}

void MsgBoxUpdate()
{
    // Also keeps the state within the five columns of the handler table.
    if (g.iState <= MSGBOX_CLOSED || g.iState > MSGBOX_CLOSING) {
        return;
    }
    const s32 iType = g.iType;
    // The frame function runs after the handler, so a clip, page or line count set by the handler
    // already takes effect in this frame.
    if (kHandlers[iType][g.iState]()) {
        kFrames[iType]();
    }
}

void MsgBoxDraw()
{
    if (g.iState != MSGBOX_CLOSED) {
        // The box stands over whatever the screen that opened it drew, even
        // windows placed nearer than its own layout.
        ClearDepth();
        kDraws[g.iType]();
    }
}

bool MsgBoxIsClosed() { return g.iState == MSGBOX_CLOSED; }
s32 MsgBoxGetAnswer() { return g.iAnswer; }
s32 MsgBoxGetPage() { return g.iPage; }
// MsgBoxOpen does not touch this value, so it can be set before or after that call, as long as it
// is done before the opening clip ends and ButtonAppear reads it.
void MsgBoxSetDefaultAnswer(bool bYes) { g.iDefaultAnswer = bYes ? 1 : 0; }
// Only a box that is up can be closed: a request with none up is dropped, so
// that it cannot close the next box the moment it opens.
void MsgBoxForceClose()
{
    if (g.iState != MSGBOX_CLOSED) {
        g.bForceClose = true;
    }
}
void MsgBoxSetLeaderVoice() { g.bLeaderVoice = true; }
s32 MsgBoxGetState() { return g.iState; }
s32 MsgBoxGetType() { return g.iType; }
const char* MsgBoxGetText() { return PageText(); }
s32 MsgBoxGetLineCount() { return g.iLines; }
f32 MsgBoxGetTextAlpha() { return g.fAlpha; }
f32 MsgBoxGetGrowth() { return g.fGrowth; }

GeneralUIBase* GetMsgBoxLayout(s32 i)
{
    GeneralUIBase* apAll[] = {&s_winA, &s_winB, &s_winC, &s_curLength, &s_curWidth, &s_curR, &s_curL};
    return i >= 0 && i < 7 ? apAll[i] : nullptr;
}
