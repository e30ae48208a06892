// The message box: the one modal text window of the program (a paged text,
// a yes/no question, a notice with one button, a wait box). A module of
// global state driven from the system task: MsgBoxUpdate in the
// update-under-lock pass every frame, MsgBoxDraw on the draw thread.
//
// Users: MsgBoxSetText (the text is not copied: it stays valid until the box
// has closed), optionally MsgBoxSetDefaultAnswer, MsgBoxOpen, one poll of
// MsgBoxIsClosed per frame, then MsgBoxGetAnswer compared with 1.
//
// Layouts: seven layout players bound by MsgBoxBuild to elements of the
// common package ("NOTIFY_WIN_A", "NOTIFY_WIN_B", "NOTIFY_WIN_C", "CUR_LENGTH",
// "CUR_WIDTH", "CUR_R", "CUR_L") and unbound by MsgBoxRelease.
//
// Bad arguments: an open while a box is open, or of a type outside 0..4, is
// ignored; a null text shows as "".
#pragma once

#include "base/types.h"

struct CatAssetInfo;

enum MsgBoxType : s32 {
    MSGBOX_PAGED = 0,       // window A, left-aligned, vertically centred
    MSGBOX_PAGED_TOP = 1,   // window B, left- and top-aligned
    MSGBOX_YESNO = 2,       // window C with both buttons
    MSGBOX_NOTICE = 3,      // window C with the first button
    MSGBOX_WAIT = 4,        // window C without buttons, closed by MsgBoxForceClose
};
constexpr s32 MSGBOX_TYPE_COUNT = 5;

enum MsgBoxState : s32 {
    MSGBOX_CLOSED = 0,
    MSGBOX_OPENING = 1,
    MSGBOX_APPEARING = 2,
    MSGBOX_INPUT = 3,
    MSGBOX_CLOSING = 4,
};

constexpr f32 MSGBOX_LINE_STEP = 12.0f;     // window growth per extra line, up and down
constexpr f32 MSGBOX_TEXT_WIDTH = 520.0f;   // texts of window C are squeezed to this width

void MsgBoxBuild(const CatAssetInfo* pPack);
void MsgBoxRelease();
void MsgBoxSetText(const char* pszText);
void MsgBoxSetPages(const char* const* ppszPages, s32 iCount);
void MsgBoxOpen(s32 iType);
void MsgBoxUpdate();
void MsgBoxDraw();
bool MsgBoxIsClosed();
s32 MsgBoxGetAnswer();
s32 MsgBoxGetPage();
void MsgBoxSetDefaultAnswer(bool bYes);
void MsgBoxForceClose();
void MsgBoxSetLeaderVoice();

// For owners and tests.
s32 MsgBoxGetState();
s32 MsgBoxGetType();
// The text of the page shown ("" when there is none).
const char* MsgBoxGetText();
s32 MsgBoxGetLineCount();
f32 MsgBoxGetTextAlpha();
// The y offset of the window's node "j_up" applied this frame (line growth).
f32 MsgBoxGetGrowth();
// Every box closed at once and the module state back to its start values
// (start-up and tests); the layouts stay bound.
void MsgBoxReset();

// Line breaks of a text: "\n" bytes and the two-character escape
// backslash-n; the second byte of a Shift-JIS double-byte character never
// counts.
s32 CountMsgBoxBreaks(const char* pszText);

class GeneralUIBase;
// The players, for owners that attach to them and for tests: 0 window A,
// 1 window B, 2 window C, 3 length cursor, 4 width cursor, 5 right arrow, 6
// left arrow; null outside.
GeneralUIBase* GetMsgBoxLayout(s32 i);
