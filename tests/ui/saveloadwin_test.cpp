// The save/load window: labels, key moves with wrap and paging, the wheel,
// and the confirmations through the message box.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/mouse_rect_writer.h"
#include "ui/common_ui_package.h"
#include "ui/msgbox.h"
#include "ui/saveloadwin.h"
#include "ui_fixture.h"

namespace {

class SaveWin : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_in.Start();
        m_in.BindRects(WriteMouseRectFile(DemoMouseRectGroups()));
        MsgBoxReset();
        CatAssetInfo* pPack = GetCommonUiPack();
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(COMMON_UI_POOL), CommonUiPackage()), 0);
        GetCommonUi().Build();
    }
    void TearDown() override
    {
        MsgBoxReset();
        m_in.Stop();
        UiTest::TearDown();
    }
    // n records: slot i used when bUsed(i), dated 2015/01/(i + 1).
    static std::vector<SaveSlotEntry> Records(s32 n, bool (*bUsed)(s32))
    {
        std::vector<SaveSlotEntry> v(size_t(n > 0 ? n : 0));
        for (s32 i = 0; i < n; ++i) {
            SaveSlotEntry& e = v[size_t(i)];
            std::memset(&e, 0, sizeof(e));
            e.uUsed = bUsed(i) ? 1 : 0;
            std::snprintf(e.szDate, sizeof(e.szDate), e.uUsed ? "2015/01/%02d" : "NONE", i % 31 + 1);
            std::snprintf(e.szDescription, sizeof(e.szDescription), "save %d", i);
        }
        return v;
    }
    static bool AllUsed(s32) { return true; }
    static bool NoneUsed(s32) { return false; }
    static bool EvenUsed(s32 i) { return i % 2 == 0; }
    // One frame: input, the window, the message box.
    void Frame(u32 uTrigger = 0, u32 uRepeat = 0)
    {
        m_in.Sample();
        GetCurrentPadInput()->uTrigger = uTrigger;
        GetCurrentPadInput()->uRepeat = uRepeat;
        GetSaveLoadWin().Step();
        MsgBoxUpdate();
        GetCurrentPadInput()->uTrigger = 0;
        GetCurrentPadInput()->uRepeat = 0;
        GetSaveLoadWin().Draw();
        MsgBoxDraw();
    }
    bool Until(bool (*pDone)(), s32 iLimit = 100)
    {
        for (s32 f = 0; f < iLimit; ++f) {
            if (pDone()) {
                return true;
            }
            Frame();
        }
        return pDone();
    }
    static bool Choosing() { return GetSaveLoadWin().GetState() == SAVEWIN_CHOOSING; }
    static bool Idle() { return GetSaveLoadWin().GetState() == SAVEWIN_IDLE; }
    static bool BoxTakesInput() { return MsgBoxGetState() == MSGBOX_INPUT; }
    // Moves the cursor with repeated keys until it reaches slot n.
    void MoveTo(s32 n)
    {
        for (s32 k = 0; k < 60 && GetSaveLoadWin().GetCursor() != n; ++k) {
            Frame(0, PAD_DOWN);
        }
    }
    UiInput m_in;
};

TEST_F(SaveWin, LabelsAreFileNumberAndDateWithOutsideTextsBounded)
{
    std::vector<SaveSlotEntry> v = Records(60, EvenUsed);
    std::memset(v[1].szDate, 'A', sizeof(v[1].szDate));                 // no terminator
    std::memset(v[1].szDescription, 'B', sizeof(v[1].szDescription));
    ASSERT_TRUE(GetSaveLoadWin().OpenSave(v.data(), 60));
    SaveLoadWin& win = GetSaveLoadWin();
    EXPECT_STREQ(win.GetRecord(0).szLabel, "FILE 01    2015/01/01");
    EXPECT_STREQ(win.GetRecord(2).szLabel, "FILE 03    2015/01/03");
    EXPECT_STREQ(win.GetRecord(3).szLabel, "FILE 04    NONE");
    EXPECT_LT(strnlen(win.GetRecord(1).szLabel, SAVE_LABEL_BYTES), size_t(SAVE_LABEL_BYTES));
    EXPECT_EQ(strnlen(win.GetRecord(1).szDescription, SAVE_DESCRIPTION_BYTES), size_t(SAVE_DESCRIPTION_BYTES - 1));
    EXPECT_EQ(win.GetCount(), 50);
    EXPECT_FALSE(win.OpenSave(v.data(), 50)) << "already open";
    EXPECT_FALSE(win.OpenLoad(v.data(), 50));

    // A load list is clamped to 50 records and counts what it was given.
    SaveLoadWin other;
    other.Init();
    ASSERT_TRUE(other.OpenLoad(v.data(), 8));
    EXPECT_EQ(other.GetCount(), 8);
    EXPECT_EQ(other.GetRecord(9).szLabel[0], 0) << "rows past the list are empty";
}

// Where the rows are drawn: each label (at the point the window draws it)
// between the heading and the help bar and inside its row's mouse
// rectangle, the rows one under the other, and the description's text to
// the right of every row.
TEST_F(SaveWin, RowsStandOnScreenUnderTheirRectanglesWithTheDescriptionBeside)
{
    std::vector<SaveSlotEntry> v = Records(50, AllUsed);
    ASSERT_TRUE(GetSaveLoadWin().OpenSave(v.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    SaveLoadWin& win = GetSaveLoadWin();
    const CModelInst* pInst = GetSaveLoadUi().GetModelInst(0);
    ASSERT_NE(pInst, nullptr);
    const s32 iFont = pInst->FindNode("font_00");
    ASSERT_GE(iFont, 0);
    // The rectangles' space (1920 x 1080) in screen units (960 x 544).
    const f32 fUnitX = 1920.0f / 960.0f;
    const f32 fUnitY = 1080.0f / 544.0f;
    f32 fRowsRight = -1.0e9f;
    f32 fPrevY = -1.0e9f;
    for (s32 r = 0; r < SAVE_VISIBLE_ROWS; ++r) {
        const Matrix44* pNode = pInst->GetWorldMatrix(iFont + r);
        ASSERT_NE(pNode, nullptr) << r;
        Vector4 screen;
        ProjectToUiScreen(&screen, pNode->row[3]);
        const f32 fX = screen.x;
        const f32 fY = screen.y - SAVE_LIST_RAISE;
        EXPECT_GT(fY, 40.0f) << "row " << r << " under the heading";
        EXPECT_LT(fY, 544.0f - 60.0f) << "row " << r << " over the help bar";
        EXPECT_GT(fY, fPrevY + 20.0f) << "row " << r << " under the one before";
        fPrevY = fY;
        char szRect[16];
        std::snprintf(szRect, sizeof(szRect), "list_%02d", r + 1);
        const MouseRectRecord* pRect = GetMouseRectTable().FindRect(MOUSE_RECT_GROUP_SAVELOAD, szRect);
        ASSERT_NE(pRect, nullptr) << szRect;
        ASSERT_EQ(pRect->uAnchorX, 1);
        ASSERT_EQ(pRect->uAnchorY, 0);
        const f32 fLeft = (pRect->fX - pRect->fWidth * 0.5f) / fUnitX;
        const f32 fRight = (pRect->fX + pRect->fWidth * 0.5f) / fUnitX;
        const f32 fTop = pRect->fY / fUnitY;
        const f32 fBottom = (pRect->fY + pRect->fHeight) / fUnitY;
        EXPECT_TRUE(fX > fLeft && fX < fRight && fY > fTop && fY < fBottom)
            << szRect << " (" << fLeft << ".." << fRight << ", " << fTop << ".." << fBottom << ") misses the label at ("
            << fX << ", " << fY << ")";
        fRowsRight = std::max(fRowsRight, fRight);
    }
    const CModelInst* pFrame = win.GetFrame().GetModelInst(0, -1);
    ASSERT_NE(pFrame, nullptr);
    const Matrix44* pText = pFrame->GetWorldMatrix(pFrame->FindNode("font_00"));
    ASSERT_NE(pText, nullptr);
    Vector4 text;
    ProjectToUiScreen(&text, pText->row[3]);
    EXPECT_GT(text.x, fRowsRight) << "the description stands beside the rows, not over them";
    EXPECT_LT(text.x, 960.0f - 200.0f) << "with room for its lines";
}

TEST_F(SaveWin, KeysWrapAndPageThroughFiftySlots)
{
    std::vector<SaveSlotEntry> v = Records(50, AllUsed);
    ASSERT_TRUE(GetSaveLoadWin().OpenSave(v.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    SaveLoadWin& win = GetSaveLoadWin();
    ASSERT_EQ(win.GetCursor(), 0);
    Frame(0, PAD_UP);
    EXPECT_EQ(win.GetCursor(), 49);
    EXPECT_EQ(win.GetFirstRow(), 40) << "40..49 visible";
    Frame(0, PAD_DOWN);
    EXPECT_EQ(win.GetCursor(), 0);
    EXPECT_EQ(win.GetFirstRow(), 0);
    Frame(0, PAD_LEFT);
    EXPECT_EQ(win.GetCursor(), 0) << "page up on slot 0 does nothing";
    for (s32 k = 0; k < 4; ++k) Frame(0, PAD_RIGHT);
    EXPECT_EQ(win.GetCursor(), 40);
    EXPECT_EQ(win.GetFirstRow(), 31);
    MoveTo(45);
    Frame(0, PAD_RIGHT);
    EXPECT_EQ(win.GetCursor(), 49);
    Frame(0, PAD_RIGHT);
    EXPECT_EQ(win.GetCursor(), 49) << "on the last slot page down does nothing";
    Frame(0, PAD_LEFT);
    EXPECT_EQ(win.GetCursor(), 39);
    EXPECT_EQ(win.GetFirstRow(), 39);
    EXPECT_STREQ(win.GetFrame().GetText(), win.GetRecord(39).szDescription);
}

// The panel beside the rows: a used slot's description; an empty slot's
// title "NONE" in place of a blank frame, also when the save machine still
// holds a text for it (a damaged file listed empty) and when a slot is
// emptied while the window is open (a deleted save).
TEST_F(SaveWin, AnEmptySlotsPanelReadsNone)
{
    SaveLoadWin& win = GetSaveLoadWin();
    std::vector<SaveSlotEntry> v = Records(50, EvenUsed);
    std::memset(v[1].szDescription, 0, sizeof(v[1].szDescription));
    ASSERT_TRUE(win.OpenLoad(v.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    EXPECT_STREQ(win.GetFrame().GetText(), "save 0");
    Frame(0, PAD_DOWN);
    EXPECT_STREQ(win.GetFrame().GetText(), "NONE") << "no description";
    Frame(0, PAD_DOWN);
    // A move reads the description again from the save machine (which holds
    // none here): a used slot shows that, whatever it is.
    EXPECT_STRNE(win.GetFrame().GetText(), "NONE");
    Frame(0, PAD_DOWN);
    EXPECT_STREQ(win.GetFrame().GetText(), "NONE") << "a text left for an empty slot";
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(Idle));

    // Opening on an empty slot, in either mode.
    ASSERT_TRUE(win.OpenSave(v.data(), 50));
    EXPECT_STREQ(win.GetFrame().GetText(), "NONE");
    ASSERT_TRUE(Until(Choosing));
    Frame(0, PAD_UP);
    EXPECT_STRNE(win.GetFrame().GetText(), "NONE");
    std::vector<SaveSlotEntry> emptied = v;
    emptied[2].uUsed = 0;
    std::snprintf(emptied[2].szDate, sizeof(emptied[2].szDate), "NONE");
    win.SetSlotTexts(emptied.data(), 50);
    Frame();
    EXPECT_STREQ(win.GetFrame().GetText(), "NONE") << "emptied while open";
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(Idle));
}

TEST_F(SaveWin, TheWheelNeverShowsANegativeSlotWithFewSaves)
{
    std::vector<SaveSlotEntry> v = Records(5, AllUsed);
    ASSERT_TRUE(GetSaveLoadWin().OpenLoad(v.data(), 5));
    ASSERT_TRUE(Until(Choosing));
    SaveLoadWin& win = GetSaveLoadWin();
    for (s32 k = 0; k < 12; ++k) {
        m_in.input.Apply({plat::InputEventKind::MOUSE_WHEEL, k < 6 ? 1 : -1});
        Frame();
        EXPECT_GE(win.GetFirstRow(), 0) << k;
        EXPECT_GE(win.GetCursor(), 0) << k;
        EXPECT_LT(win.GetCursor(), 5) << k;
    }
    // Fifty slots: the wheel moves cursor and first row together.
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(Idle));
    std::vector<SaveSlotEntry> all = Records(50, AllUsed);
    ASSERT_TRUE(win.OpenSave(all.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    const s32 iCursor = win.GetCursor();
    const s32 iFirst = win.GetFirstRow();
    s32 iCode = 0;
    for (s32 k = 0; k < 2 && iCode != 5; ++k) {
        m_in.input.Apply({plat::InputEventKind::MOUSE_WHEEL, k == 0 ? -1 : 1});
        Frame();
        iCode = win.GetFirstRow() == iFirst + 1 ? 5 : 0;
    }
    EXPECT_EQ(win.GetFirstRow(), iFirst + 1) << "one wheel direction scrolls down";
    EXPECT_EQ(win.GetCursor(), iCursor + 1);
}

TEST_F(SaveWin, SavingAsksBeforeOverwritingAndLoadingRefusesEmptySlots)
{
    SaveLoadWin& win = GetSaveLoadWin();
    std::vector<SaveSlotEntry> v = Records(50, EvenUsed);
    // Save on an empty slot: no question.
    ASSERT_TRUE(win.OpenSave(v.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    MoveTo(1);
    Frame(PAD_DECIDE);
    EXPECT_TRUE(MsgBoxIsClosed());
    EXPECT_TRUE(win.IsDecided());
    ASSERT_TRUE(Until(Idle));
    EXPECT_TRUE(win.PollIdle());
    EXPECT_EQ(win.GetCursor(), 1) << "the chosen slot";

    // Save on a used slot: the question; cancelling it returns to the list.
    ASSERT_TRUE(win.OpenSave(v.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    EXPECT_EQ(win.GetCursor(), 1) << "kept between openings";
    MoveTo(2);
    Frame(PAD_DECIDE);
    EXPECT_EQ(win.GetState(), SAVEWIN_CONFIRMING);
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_YESNO);
    ASSERT_TRUE(Until(BoxTakesInput));
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(Choosing));
    EXPECT_FALSE(win.IsDecided());
    // ... and yes overwrites.
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(BoxTakesInput));
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(Idle));
    EXPECT_TRUE(win.IsDecided());

    // Load: an empty slot is refused and the window stays.
    ASSERT_TRUE(win.OpenLoad(v.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    MoveTo(3);
    Frame(PAD_DECIDE);
    EXPECT_EQ(win.GetState(), SAVEWIN_CHOOSING);
    EXPECT_TRUE(MsgBoxIsClosed());
    MoveTo(4);
    Frame(PAD_DECIDE);
    EXPECT_EQ(win.GetState(), SAVEWIN_CONFIRMING);
    ASSERT_TRUE(Until(BoxTakesInput));
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(Idle));
    EXPECT_TRUE(win.IsDecided());
    EXPECT_EQ(win.GetCursor(), 4);

    // Delete asks too; on an empty slot it is refused.
    ASSERT_TRUE(win.OpenLoad(v.data(), 50));
    ASSERT_TRUE(Until(Choosing));
    MoveTo(5);
    Frame(SAVE_DELETE_KEY);
    EXPECT_EQ(win.GetState(), SAVEWIN_CHOOSING);
    MoveTo(6);
    Frame(SAVE_DELETE_KEY);
    EXPECT_EQ(win.GetState(), SAVEWIN_DELETING);
    ASSERT_TRUE(Until(BoxTakesInput));
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(Choosing));
    // The question opens on no: decide at once keeps the file.
    Frame(SAVE_DELETE_KEY);
    EXPECT_EQ(win.GetState(), SAVEWIN_DELETING);
    ASSERT_TRUE(Until(BoxTakesInput));
    Frame(PAD_DECIDE);
    ASSERT_TRUE(Until(Choosing));
    EXPECT_NE(MsgBoxGetAnswer(), 1);
    EXPECT_NE(win.GetRecord(6).uUsed, 0u) << "the file kept";
    Frame(PAD_CANCEL);
    ASSERT_TRUE(Until(Idle));
    EXPECT_FALSE(win.IsDecided());
}

}  // namespace
