// The backlog with scripted pad sequences: the first view, cursor and
// scrolling, the arrows and slide bar, voice replay with two alternating
// callbacks, and closing through mode 2.
#include "advui_fixture.h"

namespace advui {
namespace {

// Drives the backlog widget with scripted pad input and checks its cursor, scrolling, replay,
// closing and drawing. The fixture builds the widget from the story and common packages, the tests
// fill the backlog store through OpenLog, and Frame then feeds one frame of input at a time.
// Results are read back from the widget's getters, from the calls recorded by FakeSound and from
// the number of draw records. The store must be filled before the widget opens, since the first
// view is expected to stand on the newest entries.
class Backlog : public AdvUiTest {
protected:
    void SetUp() override
    {
        AdvUiTest::SetUp();
        // The common package's objects have to exist before BuildCommonParts takes the slide bar
        // and sound icon from them.
        LoadCommon();
        m_pPack = StoryPack();
        ASSERT_NE(m_pPack, nullptr);
        m_Log.Reset();
        m_Log.Build(m_pPack, "LOG");
        m_Log.BuildCommonParts(GetCommonUiPack());
        ASSERT_NE(m_Log.GetModelInst(0), nullptr);
    }
    void TearDown() override
    {
        // The widget is let go before the base class takes down the test bed that its packs were
        // loaded into.
        m_Log.Release();
        AdvUiTest::TearDown();
    }

    // One frame with the given pad words.
    void Frame(u32 uTrigger = 0, u32 uRepeat = 0)
    {
        GetPadState()->uTrigger = uTrigger;
        GetPadState()->uRepeat = uRepeat;
        m_Log.Update(1.0f);
        m_Log.Calc();
        GetPadState()->uTrigger = 0;
        GetPadState()->uRepeat = 0;
    }
    // Opens and runs until the backlog takes input.
    void OpenLog(s32 iCount)
    {
        AddBacklog(iCount);
        m_Log.Open();
        for (s32 i = 0; i < 20 && !m_Log.IsLooping(); ++i) Frame();
        ASSERT_TRUE(m_Log.IsLooping());
        for (s32 i = 0; i < 5; ++i) Frame();  // the rows reach their loops
    }
    std::vector<std::string> RowTexts() const
    {
        std::vector<std::string> out;
        // With fewer entries than rows only the filled rows are read: one entry gives min(3, 1) =
        // 1 text. A null text becomes "(null)" because a std::string cannot be built from a null
        // pointer.
        for (s32 r = 0; r < std::min(ADV_LOG_ROWS, m_Log.GetCount()); ++r) {
            out.push_back(m_Log.GetRow(r).GetText() != nullptr ? m_Log.GetRow(r).GetText() : "(null)");
        }
        return out;
    }
    // Returns -1 when no row is selected. A second selected row fails the expectation, but the
    // scan goes on and the last one found is returned.
    s32 SelectedRow() const
    {
        s32 iRow = -1;
        for (s32 r = 0; r < ADV_LOG_ROWS; ++r) {
            if (m_Log.GetRow(r).IsSelected()) {
                EXPECT_EQ(iRow, -1) << "one selected row";
                iRow = r;
            }
        }
        return iRow;
    }
    size_t DrawsOfLog()
    {
        m_Log.DrawScreen();  // rows shown by a state draw from the next draw on
        const size_t before = DrawCount();
        m_Log.DrawScreen();
        return DrawCount() - before;
    }

    CatAssetInfo* m_pPack = nullptr;
    CAdvBackLogUi m_Log;
};

TEST_F(Backlog, AHundredEntriesOpenOnTheLastThreeAndTheThirdUpScrolls)
{
    // Three rows show entries 97 to 99, so the top is 97 and the cursor 99. Two steps up bring the
    // cursor to row 0, and only the third has to move the top, to 96.
    OpenLog(100);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"line 97", "line 98", "line 99"}));
    EXPECT_EQ(m_Log.GetCursor(), 99);
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_EQ(m_Log.GetSlideBar().GetPos(), 97);
    EXPECT_TRUE(m_Log.GetDownArrow().IsState(ADV_ARROW_END));
    EXPECT_TRUE(m_Log.GetUpArrow().IsState(ADV_ARROW_MORE));
    EXPECT_TRUE(m_Log.GetRow(2).IsState(ADV_ROW_LOOP00));
    EXPECT_TRUE(m_Log.GetRow(0).IsState(ADV_ROW_LOOP01));

    Frame(0, PAD_UP);
    Frame(0, PAD_UP);
    EXPECT_EQ(m_Log.GetCursor(), 97);
    EXPECT_EQ(m_Log.GetTop(), 97) << "two steps move only the highlight";
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_TRUE(m_Log.GetRow(0).IsState(ADV_ROW_LOOP00));
    EXPECT_TRUE(m_Log.GetRow(2).IsState(ADV_ROW_LOOP01));
    EXPECT_EQ(m_Log.GetSlideBar().GetPos(), 97);
    EXPECT_TRUE(m_Log.GetUpArrow().IsState(ADV_ARROW_ON));

    Frame(0, PAD_UP);
    EXPECT_EQ(m_Log.GetCursor(), 96);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"line 96", "line 97", "line 98"}));
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(m_Log.GetSlideBar().GetPos(), 96) << "the slide bar follows the top";
    EXPECT_EQ(FakeSound::Count("cursor"), 3);

    // Down at the bottom again, then no further.
    for (s32 i = 0; i < 5; ++i) Frame(0, PAD_DOWN);
    EXPECT_EQ(m_Log.GetCursor(), 99);
    EXPECT_EQ(m_Log.GetTop(), 97);
    EXPECT_EQ(FakeSound::Count("cursor"), 6) << "the cursor sound only when the cursor moves";
    for (s32 i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(m_Log.GetDownArrow().IsState(ADV_ARROW_END)) << "the flash ends in the stored state";
}

TEST_F(Backlog, OneOrTwoEntriesDoNotMoveAndDrawNoSlideBar)
{
    OpenLog(1);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"line 0"}));
    EXPECT_EQ(SelectedRow(), 0);
    Frame(0, PAD_UP);
    Frame(0, PAD_DOWN);
    EXPECT_EQ(m_Log.GetCursor(), 0);
    EXPECT_EQ(FakeSound::Count("cursor"), 0);
    EXPECT_TRUE(m_Log.GetUpArrow().IsState(ADV_ARROW_END));
    EXPECT_TRUE(m_Log.GetDownArrow().IsState(ADV_ARROW_END));

    // The draws grow by a row from two to three entries and by the slide
    // bar from three to four.
    std::vector<size_t> draws;
    // Each count starts from a released and rebuilt widget, so nothing from the previous opening
    // enters the draw counts.
    for (s32 n : {2, 3, 4}) {
        m_Log.Release();
        m_Log.Reset();
        m_Log.Build(m_pPack, "LOG");
        m_Log.BuildCommonParts(GetCommonUiPack());
        OpenLog(n);
        EXPECT_EQ(m_Log.GetCursor(), n - 1);
        EXPECT_EQ(SelectedRow(), std::min(n, 3) - 1) << "the newest entry is selected";
        draws.push_back(DrawsOfLog());
    }
    CBkLogSelWinUi& row = const_cast<CBkLogSelWinUi&>(m_Log.GetRow(0));
    CSlideBUi& bar = const_cast<CSlideBUi&>(m_Log.GetSlideBar());
    // With four entries open, both row 0 and the slide bar are showing. Each is drawn alone to
    // learn its own cost, which must equal the growth from two to three and from three to four
    // entries.
    const size_t before = DrawCount();
    row.DrawScreen();
    const size_t rowDraws = DrawCount() - before;
    bar.DrawScreen();
    const size_t barDraws = DrawCount() - before - rowDraws;
    ASSERT_GT(rowDraws, 0u);
    ASSERT_GT(barDraws, 0u);
    EXPECT_EQ(draws[1] - draws[0], rowDraws);
    EXPECT_EQ(draws[2] - draws[1], barDraws);
}

TEST_F(Backlog, DecideAlternatesTheCallbacksAndStopsThePreviousVoice)
{
    // Entry 99 has its voice in the story bank and entry 98 only in the system bank. The first
    // decide therefore makes one voice call, and the second needs two.
    FakeSound::voices = {std::string(GetAdvVoiceBankName()) + "/v99", std::string(GetSysVoiceBankName()) + "/v98"};
    OpenLog(100);
    const KORVEX::ISoundPlaybackCallback* pFirst = m_Log.GetCallback(1);
    const KORVEX::ISoundPlaybackCallback* pSecond = m_Log.GetCallback(0);

    Frame(PAD_DECIDE);
    EXPECT_EQ(m_Log.GetCurrentCallback(), pFirst);
    ASSERT_EQ(FakeSound::Count("voice"), 1);
    EXPECT_EQ(FakeSound::calls.back().cue, "v99");
    EXPECT_EQ(FakeSound::calls.back().pCallback, pFirst);
    EXPECT_GE(m_Log.GetReplayHandle(), 0);
    EXPECT_TRUE(m_Log.GetSoundIcon().IsState(UI_STATE_IN));

    // A second decide while it plays: stop first, the other callback next.
    Frame(0, PAD_UP);
    // Dropping the cursor sound and the first replay lets the indices below start at the stop
    // call.
    FakeSound::calls.clear();
    Frame(PAD_DECIDE);
    ASSERT_EQ(FakeSound::calls.size(), 3u) << "stop, the story bank, the system bank";
    EXPECT_EQ(FakeSound::calls[0].what, "stop");
    EXPECT_EQ(FakeSound::calls[0].pCallback, pFirst);
    EXPECT_EQ(FakeSound::calls[1].bank, GetAdvVoiceBankName());
    EXPECT_EQ(FakeSound::calls[2].bank, GetSysVoiceBankName());
    EXPECT_EQ(FakeSound::calls[2].pCallback, pSecond);
    EXPECT_EQ(m_Log.GetCurrentCallback(), pSecond);
    EXPECT_GE(m_Log.GetReplayHandle(), 0);

    // The voice ends: the icon closes and the handle is let go.
    const_cast<KORVEX::ISoundPlaybackCallback*>(pSecond)->OnStop();
    Frame();
    EXPECT_LT(m_Log.GetReplayHandle(), 0);
    EXPECT_TRUE(m_Log.GetSoundIcon().IsState(UI_STATE_OUT));
}

TEST_F(Backlog, UnknownAndEmptyCuesLeaveTheIconClosed)
{
    OpenLog(3);  // "v2" is in no bank
    Frame(PAD_DECIDE);
    EXPECT_EQ(FakeSound::Count("voice"), 2) << "both banks asked";
    EXPECT_LT(m_Log.GetReplayHandle(), 0);
    EXPECT_FALSE(m_Log.GetSoundIcon().IsInOrLoop());
    EXPECT_EQ(FakeSound::Count("cancel"), 0);

    // The cue is emptied while the backlog is open, and the next decide already goes by the new
    // value. The voice count stays at 2 because no bank is asked for an empty cue.
    CopyBacklogVoice(2, "");
    Frame(PAD_DECIDE);
    EXPECT_EQ(FakeSound::Count("voice"), 2);
    EXPECT_EQ(FakeSound::Count("cancel"), 1) << "a line without voice gives the cancel sound";
}

TEST_F(Backlog, CancelStopsTheReplayAndClosesThroughModeTwo)
{
    FakeSound::voices = {std::string(GetAdvVoiceBankName()) + "/v4"};
    OpenLog(5);
    Frame(PAD_DECIDE);
    ASSERT_GE(m_Log.GetReplayHandle(), 0);
    const KORVEX::ISoundPlaybackCallback* pPlaying = m_Log.GetCurrentCallback();
    FakeSound::calls.clear();

    Frame(PAD_CANCEL);
    ASSERT_GE(FakeSound::calls.size(), 2u);
    EXPECT_EQ(FakeSound::calls[0].what, "cancel");
    EXPECT_EQ(FakeSound::calls[1].what, "stop");
    EXPECT_EQ(FakeSound::calls[1].pCallback, pPlaying);
    EXPECT_FALSE(pPlaying->IsActive());
    EXPECT_EQ(m_Log.GetMode(), ADV_LOG_CLOSING);
    EXPECT_TRUE(m_Log.IsState(UI_STATE_OUT));
    // Rows leave by the variant they looped in: 00 for the selected row, 01 for the others.
    EXPECT_TRUE(m_Log.GetRow(0).IsState(ADV_ROW_OUT01));
    EXPECT_TRUE(m_Log.GetRow(2).IsState(ADV_ROW_OUT00));

    s32 iFrames = 0;
    // Decide is pressed in every closing frame. As the calls were cleared before the cancel, a
    // voice count of 0 shows that none of these presses started a replay.
    while (!m_Log.IsClosed() && iFrames < 30) {
        Frame(PAD_DECIDE);  // ignored while closing
        ++iFrames;
    }
    EXPECT_TRUE(m_Log.IsClosed());
    EXPECT_GE(iFrames, IN_FRAMES);
    EXPECT_EQ(FakeSound::Count("voice"), 0);
    EXPECT_EQ(DrawsOfLog(), 0u) << "nothing is drawn while closed";
}

TEST_F(Backlog, TheSelectedRowIsColouredAndTheOthersWhite)
{
    LoadFont();
    OpenLog(3);
    for (s32 r : {2, 0, 1}) {
        // The text state keeps only the last drawn colour, so it is marked again before each row.
        // Without that, row 1 would pass on the white left by row 0 even if it drew no text.
        MarkTextState();
        const_cast<CBkLogSelWinUi&>(m_Log.GetRow(r)).DrawScreen();
        if (r == 2) {
            ExpectTextColour(0.95f, 0.55f, 0.97f, 0.0f);
        } else {
            ExpectTextColour(1.0f, 1.0f, 1.0f, 0.0f);
        }
    }
    EXPECT_STREQ(m_Log.GetRow(0).GetName(), "Speaker");
    EXPECT_EQ(m_Log.GetRow(1).GetName(), nullptr) << "an empty name binds none";
}

}  // namespace
}  // namespace advui
