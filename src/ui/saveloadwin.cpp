// The save/load window: opening, the state handlers, choosing with keys and
// the pointer, and the draw.
#include "ui/saveloadwin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/game_text.h"
#include "data/save_machine.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/screen_fade.h"
#include "graphics/sprite_draw.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"

namespace {

// Shows a scrolling list of save slots and reports which one the player picked. Open copies the
// slot records and starts the list, frame and scroll bar; Step then runs one state handler a frame
// and advances those parts, and Draw lays the labels over the list's model. Choosing picks by pad
// or pointer and raises the message box whose answer Confirming or Deleting waits for. The
// handlers share the cursor, the first visible row and the records; the owner reads the decided
// flag and the cursor once PollIdle returns true.
constexpr const char* kRowRects[SAVE_VISIBLE_ROWS] = {"list_01", "list_02", "list_03", "list_04", "list_05",
                                                      "list_06", "list_07", "list_08", "list_09", "list_10"};
constexpr const char* kBarRect[1] = {"list_bar"};
constexpr s32 kWheelUp = 4;
constexpr s32 kWheelDown = 5;
constexpr s32 kHeadingSave = 7;
constexpr s32 kHeadingLoad = 8;
constexpr f32 kVeilAlpha = 0.6f;

// A text of outside bytes, copied bounded and terminated.
void CopyBounded(char* pszOut, size_t uOut, const char* pIn, size_t uIn)
{
    // The scan stops at uIn or uOut - 1, whichever is smaller, so an unterminated source is not
    // read past its field and one byte stays free for the zero. A null source gives an empty
    // string. uOut must be at least 1, or the subtraction wraps.
    const size_t uLength = pIn != nullptr ? strnlen(pIn, std::min(uIn, uOut - 1)) : 0;
    if (uLength > 0) {
        std::memcpy(pszOut, pIn, uLength);
    }
    pszOut[uLength] = 0;
}

const char* HelpText(const char* pszLabel)
{
    const char* psz = GetHelpText(pszLabel, 0);
    return psz != nullptr ? psz : "";
}

}  // namespace

SaveLoadWin& GetSaveLoadWin()
{
    static SaveLoadWin s_window;
    return s_window;
}

SaveLoadWin::SaveLoadWin()
    : m_iState(SAVEWIN_IDLE),
      m_iMode(SAVEWIN_MODE_LOAD),
      m_pList(nullptr),
      m_bDecided(0),
      m_iCursor(0),
      m_iFirstRow(0),
      m_iCount(0),
      m_aRecord{},
      m_bDim(1)
{
    m_frame.ClearText();
}

void SaveLoadWin::ClearRecords()
{
    for (SaveLoadRecord& r : m_aRecord) {
        r = SaveLoadRecord{};
    }
}

void SaveLoadWin::Init()
{
    m_pList = &GetSaveLoadUi();
    m_iState = SAVEWIN_IDLE;
    m_iMode = SAVEWIN_MODE_LOAD;
    m_bDecided = 0;
    m_bDim = 1;
    m_iCursor = 0;
    m_iFirstRow = 0;
    m_iCount = 0;
    ClearRecords();
    m_frame.Reset();
    m_scroll.Reset();
}

void SaveLoadWin::Build(const CatAssetInfo* pPack)
{
    m_frame.SetMemArea(0);
    m_scroll.SetMemArea(0);
    m_frame.Build(pPack, "COMMON_WIN_B");
    m_scroll.BuildScroll(pPack);
}

void SaveLoadWin::Release()
{
    // Idle makes Step and Draw return at once, so neither touches the released frame and scroll
    // bar.
    m_iState = SAVEWIN_IDLE;
    ClearRecords();
    m_frame.Release();
    m_scroll.Release();
}

// Also runs while the window is open, when a deletion hands the rebuilt records back, so it leaves
// the cursor and m_iCount alone. Records from n upward keep what they held.
void SaveLoadWin::SetSlotTexts(const SaveSlotEntry* pRecords, s32 n)
{
    if (pRecords == nullptr) {
        return;
    }
    n = std::clamp(n, 0, SAVE_SLOT_COUNT);
    for (s32 i = 0; i < n; ++i) {
        const SaveSlotEntry& in = pRecords[i];
        SaveLoadRecord& out = m_aRecord[i];
        char szTitle[SAVE_LABEL_BYTES];
        CopyBounded(szTitle, sizeof(szTitle), in.szDate, sizeof(in.szDate));
        // Rows count from 1, so slot 0 reads FILE 01. The precision bounds the label to 5 + 2 + 4
        // + 200 characters, which fits its 256 bytes.
        std::snprintf(out.szLabel, sizeof(out.szLabel), "%s%02d    %.200s", "FILE ", i + 1, szTitle);
        CopyBounded(out.szDescription, sizeof(out.szDescription), in.szDescription, sizeof(in.szDescription));
        out.uUsed = in.uUsed;
    }
}

void SaveLoadWin::PlaceScrollBar()
{
    Vector4 pos = m_pList->GetScrollAnchor();
    // The same raise that Open gives the list. Step calls this after updating the list, so the bar
    // takes the anchor of the current frame.
    pos.y += SAVE_LIST_RAISE;
    m_scroll.SetPosition(pos);
}

bool SaveLoadWin::Open(const SaveSlotEntry* pRecords, s32 n, s32 iMode)
{
    if (m_iState != SAVEWIN_IDLE) {
        return false;
    }
    // Cleared first because SetSlotTexts writes no more than n records; with a null pRecords every
    // slot then shows as empty and not as it was last time.
    ClearRecords();
    SetSlotTexts(pRecords, n);
    // Saving offers all slots whatever n is, since an unused one is a valid target; loading offers
    // just the records passed in.
    m_iCount = iMode == SAVEWIN_MODE_SAVE ? SAVE_SLOT_COUNT : std::clamp(n, 0, SAVE_SLOT_COUNT);
    m_iMode = iMode;
    // A shorter list than last time keeps the cursor on it.
    m_iCursor = std::clamp(m_iCursor, 0, std::max(0, m_iCount - 1));
    // Keeps the cursor among the ten visible rows: with the cursor on 12 the first row may be 3 to
    // 12, so a remembered 0 becomes 3.
    m_iFirstRow = std::clamp(m_iFirstRow, std::max(0, m_iCursor - (SAVE_VISIBLE_ROWS - 1)), m_iCursor);
    if (m_pList == nullptr) {
        m_pList = &GetSaveLoadUi();
    }
    m_bDim = 1;
    m_iState = SAVEWIN_STARTING;
    m_bDecided = 0;
    m_pList->SetPosition(Vector4(0.0f, SAVE_LIST_RAISE, 0.0f, 0.0f));
    m_pList->Open();
    PlaceScrollBar();
    m_scroll.SetRange(m_iCount, SAVE_VISIBLE_ROWS);
    m_scroll.SetPos(m_iFirstRow);
    m_scroll.Open();
    m_scroll.SetLength(SAVE_SCROLL_LENGTH);
    m_frame.SetOffset(0.0f);
    m_frame.Open();
    // A start value; the first Step moves the highlight to the cursor's own row.
    m_pList->SetRowHighlight(0, true);
    for (s32 r = 1; r < SAVE_VISIBLE_ROWS; ++r) {
        m_pList->SetRowHighlight(r, false);
    }
    m_frame.SetText(PanelText());
    GetHelpWinUi().Open("", HelpText("SAVE_HELP_DOWN"), 760.0f, 940.0f);
    GetHelpWinUi().CollapseLine1();
    GetMenuTitleUi().Open(iMode == SAVEWIN_MODE_SAVE ? kHeadingSave : kHeadingLoad);
    return true;
}

bool SaveLoadWin::OpenSave(const SaveSlotEntry* pRecords, s32 n) { return Open(pRecords, n, SAVEWIN_MODE_SAVE); }

bool SaveLoadWin::OpenLoad(const SaveSlotEntry* pRecords, s32 n) { return Open(pRecords, n, SAVEWIN_MODE_LOAD); }

bool SaveLoadWin::PollIdle()
{
    if (m_iState != SAVEWIN_IDLE) {
        return false;
    }
    // Undoes what Starting switched off. Closing does not do it, so an owner that stops polling
    // before this returns true leaves the mouse switches set.
    SetMouseDecideDisabled(false);
    SetMouseWheelDisabled(false);
    return true;
}

// Callers set m_bDecided beforehand, as the owner reads it after the closing animation. All three
// parts play out together, but Closing watches the list alone.
void SaveLoadWin::Close()
{
    m_pList->PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH);
    m_frame.PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH);
    m_scroll.PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH);
    CloseMenuUi(&GetMenuTitleUi());
    m_iState = SAVEWIN_CLOSING;
}

// ---- handlers

void SaveLoadWin::Starting()
{
    m_iState = SAVEWIN_APPEARING;
    // The window reads the mouse itself.
    SetMouseDecideDisabled(true);
    SetMouseWheelDisabled(true);
}

void SaveLoadWin::Appearing()
{
    // No choice is taken until the list's opening clip has ended.
    if (m_pList->IsStateEnd()) {
        m_pList->PlayState(0, UI_STATE_LOOP, 1.0f, UI_PLAY_BOTH);
        m_iState = SAVEWIN_CHOOSING;
    }
}

void SaveLoadWin::Confirming()
{
    if (!MsgBoxIsClosed()) {
        return;
    }
    // Any answer but 1 goes back to the list with the cursor where it was.
    if (MsgBoxGetAnswer() == 1) {
        m_bDecided = 1;
        Close();
    } else {
        m_iState = SAVEWIN_CHOOSING;
    }
}

void SaveLoadWin::Deleting()
{
    if (!MsgBoxIsClosed()) {
        return;
    }
    // Both answers lead back to choosing. The delete has to come before the refresh, which
    // rebuilds the records from what the save machine then holds.
    m_iState = SAVEWIN_CHOOSING;
    if (MsgBoxGetAnswer() == 1) {
        DeleteSaveSlot(m_iCursor);
        RefreshSlotList();
    }
}

void SaveLoadWin::Closing()
{
    if (m_pList->IsStateEnd()) {
        m_iState = SAVEWIN_IDLE;
    }
}

// A slot without a save has no description to show: its panel reads the
// empty slot's title, as its row does, in place of a blank frame.
const char* SaveLoadWin::PanelText() const
{
    const SaveLoadRecord& r = m_aRecord[m_iCursor];
    return r.uUsed != 0 ? r.szDescription : SAVE_EMPTY_TITLE;
}

// Fetches the description afresh, so that PanelText finds it current at the end of Choosing; a
// null one becomes an empty text.
void SaveLoadWin::CursorMoved()
{
    SaveLoadRecord& r = m_aRecord[m_iCursor];
    const char* pszDescription = GetSlotDescription(m_iCursor);
    CopyBounded(r.szDescription, sizeof(r.szDescription), pszDescription, SAVE_DESCRIPTION_BYTES);
    PlaySeCursor(nullptr, 0);
}

// Loading an empty slot gives the error sound and stays in the list. Saving to an empty slot is
// decided at once. A used slot is asked about first in either mode, and Confirming then sets the
// decided flag.
void SaveLoadWin::DecideSlot()
{
    const bool bUsed = m_aRecord[m_iCursor].uUsed != 0;
    if (m_iMode == SAVEWIN_MODE_LOAD && !bUsed) {
        PlaySeError(nullptr, 0);
        return;
    }
    if (m_iMode == SAVEWIN_MODE_SAVE && !bUsed) {
        m_bDecided = 1;
        Close();
        PlaySeDecide(nullptr, 0);
        return;
    }
    MsgBoxSetText(HelpText(m_iMode == SAVEWIN_MODE_SAVE ? "SAVE_OVERWRITE" : "SAVE_LOAD"));
    MsgBoxOpen(MSGBOX_YESNO);
    m_iState = SAVEWIN_CONFIRMING;
    PlaySeDecide(nullptr, 0);
}

void SaveLoadWin::Choosing()
{
    // The highest first row that still fills the page: 40 for 50 slots, 0 for ten or fewer.
    const s32 iLastFirst = std::max(0, m_iCount - SAVE_VISIBLE_ROWS);
    const u32 uTrigger = GetButtonTrigger();
    const u32 uRepeat = GetButtonRepeat();
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iHover = rects.HitHover(MOUSE_RECT_GROUP_SAVELOAD, kRowRects, SAVE_VISIBLE_ROWS, nullptr);
    const s32 iClick = rects.HitClick(MOUSE_RECT_GROUP_SAVELOAD, kRowRects, SAVE_VISIBLE_ROWS, nullptr);
    MouseRectHit barHit = {};
    const s32 iPress = rects.HitPress(MOUSE_RECT_GROUP_SAVELOAD, kBarRect, 1, &barHit);
    const s32 iWheelCode = GetMouseWheelCode();
    const s32 iWheel = iWheelCode == kWheelUp || iWheelCode == kWheelDown ? iWheelCode : 0;

    if (m_iCount <= 0) {
        // An empty load list: only leaving it makes sense.
        if ((uTrigger & PAD_CANCEL) != 0) {
            m_bDecided = 0;
            Close();
            PlaySeCancel(nullptr, 0);
        }
        return;
    }
    // The pad counts only in a frame in which the pointer hits neither a row nor the bar and the
    // wheel is still, so the two do not move the cursor against each other.
    if (iHover < 0 && iClick < 0 && iPress < 0 && iWheel == 0) {
        bool bMoved = false;
        if ((uTrigger & PAD_DECIDE) != 0) {
            DecideSlot();
        } else if ((uTrigger & PAD_CANCEL) != 0) {
            m_bDecided = 0;
            Close();
            PlaySeCancel(nullptr, 0);
        } else if ((uTrigger & SAVE_DELETE_KEY) != 0) {
            if (m_aRecord[m_iCursor].uUsed != 0) {
                m_iState = SAVEWIN_DELETING;
                MsgBoxSetText(HelpText("SAVE_DELETE"));
                // A file is deleted only on a deliberate yes: the question
                // opens on no, so a decide pressed twice keeps the file.
                MsgBoxSetDefaultAnswer(false);
                MsgBoxOpen(MSGBOX_YESNO);
                PlaySeMenuOpen(nullptr, 0);
            } else {
                PlaySeError(nullptr, 0);
            }
        } else if ((uRepeat & PAD_UP) != 0) {
            // Up from slot 0 wraps to the end: of 50 slots the cursor goes to 49 and the first row
            // to 40.
            if (--m_iCursor < 0) {
                m_iCursor = m_iCount - 1;
                m_iFirstRow = std::max(m_iFirstRow, m_iCursor - (SAVE_VISIBLE_ROWS - 1));
            }
            m_iFirstRow = std::min(m_iFirstRow, m_iCursor);
            bMoved = true;
        } else if ((uRepeat & PAD_DOWN) != 0) {
            // Down from the last slot wraps to the top. Otherwise the page scrolls once the cursor
            // passes the tenth row: from 9 to 10 the first row goes from 0 to 1.
            if (++m_iCursor >= m_iCount) {
                m_iCursor = 0;
                m_iFirstRow = 0;
            }
            m_iFirstRow = std::max(m_iFirstRow, m_iCursor - (SAVE_VISIBLE_ROWS - 1));
            bMoved = true;
        } else if ((uRepeat & PAD_LEFT) != 0) {
            // Goes back ten slots and stops at 0 without wrapping: from 13 with first row 8 it
            // lands on 3 and the first row follows to 3. On slot 0 nothing moves and no sound
            // plays.
            if (m_iCursor != 0) {
                m_iCursor -= SAVE_VISIBLE_ROWS;
                if (m_iCursor < 0) {
                    m_iCursor = 0;
                    m_iFirstRow = 0;
                }
                m_iFirstRow = std::min(m_iFirstRow, m_iCursor);
                bMoved = true;
            }
        } else if ((uRepeat & PAD_RIGHT) != 0) {
            if (m_iCursor != m_iCount - 1) {
                // Stops at the last slot: from 45 of 50 it lands on 49, with the first row at 40.
                m_iCursor = std::min(m_iCursor + SAVE_VISIBLE_ROWS, m_iCount - 1);
                m_iFirstRow = std::max(m_iFirstRow, m_iCursor - (SAVE_VISIBLE_ROWS - 1));
                bMoved = true;
            }
        }
        if (bMoved) {
            CursorMoved();
        }
    } else {
        // A list shorter than ten has rows without a slot, hence the test against m_iCount. The
        // test against the cursor keeps the sound from repeating while the pointer rests on a row.
        if (iHover >= 0 && m_iFirstRow + iHover < m_iCount && m_iFirstRow + iHover != m_iCursor) {
            m_iCursor = m_iFirstRow + iHover;
            CursorMoved();
        }
        if (iClick >= 0 && m_iFirstRow + iClick < m_iCount) {
            m_iCursor = m_iFirstRow + iClick;
            DecideSlot();
        }
        // Cursor and page move together, so the highlight stays on its screen row. At the ends the
        // list wraps: with 50 slots, first row 40 goes to 0, and upward 0 goes to 40 with the
        // cursor on 49.
        if (iWheel == kWheelDown) {
            ++m_iCursor;
            if (++m_iFirstRow > iLastFirst) {
                m_iCursor = 0;
                m_iFirstRow = 0;
            }
        } else if (iWheel == kWheelUp) {
            --m_iCursor;
            if (--m_iFirstRow < 0) {
                m_iCursor = m_iCount - 1;
                m_iFirstRow = iLastFirst;
            }
        }
        if (iPress >= 0) {
            // Turns the press into a first row: with 50 slots and fTop 0.5, 40 * 0.509 is 20.36,
            // so 20. With fewer than ten slots the product is negative and the clamp gives 0.
            const s32 iFirst = std::clamp(s32(f32(m_iCount - SAVE_VISIBLE_ROWS) * (barHit.fTop + 0.009f)), 0, iLastFirst);
            if (iFirst != m_iFirstRow) {
                m_iCursor += iFirst - m_iFirstRow;
                m_iFirstRow = iFirst;
                m_iCursor = std::clamp(m_iCursor, 0, m_iCount - 1);
                CursorMoved();
            }
        }
        m_iCursor = std::clamp(m_iCursor, 0, m_iCount - 1);
    }
    // Refreshed on every pass and not just after CursorMoved, since the wheel and a deletion
    // change the shown slot or its record without calling it.
    m_scroll.SetPos(m_iFirstRow);
    m_frame.SetText(PanelText());
}

// ---- per frame

void SaveLoadWin::Step()
{
    if (m_iState == SAVEWIN_IDLE || m_pList == nullptr) {
        return;
    }
    switch (m_iState) {
    case SAVEWIN_STARTING: Starting(); break;
    case SAVEWIN_APPEARING: Appearing(); break;
    case SAVEWIN_CHOOSING: Choosing(); break;
    case SAVEWIN_CONFIRMING: Confirming(); break;
    case SAVEWIN_DELETING: Deleting(); break;
    case SAVEWIN_CLOSING: Closing(); break;
    default: Idle(); break;
    }
    m_pList->Calc();
    m_pList->Update(1.0f);
    m_frame.Calc();
    m_frame.Update(1.0f);
    m_scroll.Calc();
    m_scroll.Update(1.0f);
    PlaceScrollBar();
    // Clearing all rows first saves remembering which one was lit. The handlers keep the cursor
    // within nine of the first row, so the difference is a valid row.
    for (s32 r = 0; r < SAVE_VISIBLE_ROWS; ++r) {
        m_pList->SetRowHighlight(r, false);
    }
    m_pList->SetRowHighlight(m_iCursor - m_iFirstRow, true);
}

void SaveLoadWin::Draw()
{
    if (m_iState == SAVEWIN_IDLE || m_pList == nullptr) {
        return;
    }
    if (m_bDim != 0) {
        // A full-screen rectangle blended by its alpha, with the colour
        // rectangles' states (not whatever was drawn last).
        DrawFadeRect(0.0f, 0.0f, 0.0f, kVeilAlpha);
    }
    m_pList->DrawScreen();
    const CModelInst* pInst = m_pList->GetModelInst(0);
    // Row r uses the node r places after font_00, so the model must hold its ten label nodes in
    // sequence. Without the model or that node no labels are drawn.
    const s32 iFont = pInst != nullptr ? pInst->FindNode("font_00") : -1;
    if (iFont >= 0) {
        SetFont(0);
        for (s32 r = 0; r < SAVE_VISIBLE_ROWS; ++r) {
            const Matrix44* pNode = pInst->GetWorldMatrix(iFont + r);
            const s32 iSlot = m_iFirstRow + r;
            if (pNode == nullptr || iSlot >= SAVE_SLOT_COUNT) {
                continue;
            }
            Vector4 screen;
            ProjectToUiScreen(&screen, pNode->row[3]);
            const Vector4 sx = pNode->row[0];
            const Vector4 sy = pNode->row[1];
            // The lengths of the matrix's first two rows are the node's scales whatever its
            // rotation, so the text is sized with its row.
            const f32 fScaleX = std::sqrt(sx.x * sx.x + sx.y * sx.y + sx.z * sx.z);
            const f32 fScaleY = std::sqrt(sy.x * sy.x + sy.y * sy.y + sy.z * sy.z);
            DrawString(m_aRecord[iSlot].szLabel, screen.x, screen.y - SAVE_LIST_RAISE, 1.0f, 1.0f, 1.0f, 1.0f,
                       fScaleX, fScaleY, TEXT_VALIGN_CENTER, 0.0f, 0.0f, 0.0f);
        }
    }
    if (m_iCount > SAVE_VISIBLE_ROWS) {
        m_scroll.DrawScreen();
    }
    m_frame.DrawScreen();
    GetMenuTitleUi().DrawScreen();
    GetHelpWinUi().DrawScreen();
}
