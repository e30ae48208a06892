// The news viewer on its package: the grid's wrapping, the pointer, the
// locked and read reports, the chosen report, the narrowed long title, the
// kept selection, bounded text keys, a package without its models, and the
// titles drawn on the report rows the pointer picks.
#include <functional>
#include <string>
#include <vector>

#include "data/flag_store.h"
#include "data/game_text.h"
#include "front/front_fixture.h"
#include "menu/game_news_top.h"
#include "system/ctask.h"
#include "tools/flag_table_writer.h"
#include "tools/news_package_writer.h"
#include "ui/ui_load_fixture.h"

using namespace fronttest;

namespace {

// Loads a small news package through the real loader and plays the viewer from grid to report list
// to exit. The long title has 31 characters, one more than fits at normal width. LoadViewer writes
// the package and runs Init, Load and Bind; Frame then feeds pad and pointer, updates, animates
// and draws, while RecordText collects the drawn strings in s_drawn. That list keeps growing until
// a test clears it. Flags decide which reports are locked or read, and SetUp clears the flag
// stores so that each test starts with the reports locked.
const std::string kLongTitle(31, 'L');

class NewsTop : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        s_drawn.clear();
        SetNewsTextDrawer(&RecordText);
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            // Detaching any store and then zeroing the one in use removes flags set by earlier
            // tests, in every scope.
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        std::vector<FlagDefDesc> defs;
        for (s32 c = 0; c < NEWS_GRID; ++c) {
            for (s32 r = 0; r < NEWS_REPORTS; ++r) {
                char sz[32];
                std::snprintf(sz, sizeof(sz), "Op_adv507_n%02d_%02d", c, r);
                defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, sz});
                // Skipping the three characters "Op_" gives the second flag of the same report:
                // Op_adv507_n00_00 unlocks it and adv507_n00_00 marks it as read.
                defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, sz + 3});
            }
        }
        m_flags = WriteFlagTable(defs);
        BindFlagTable(m_flags.data(), m_flags.size());
        m_texts.files["HELP"] = WriteTextTable({TextEntry("NEWS_HATENA", "???")});
        // Titles are written for character 0 only, the one the grid starts on, and their order is
        // the report order.
        m_texts.files["NEWSTEXT"] = WriteTextTable(NewsTitleTexts(0, {"First report", "Second report", kLongTitle}));
        SetGameTextLinks(&m_texts);
        InitGameTexts();
        BindGameTextTables();
        CFnameListWriter list;
        // Ties the name GAMENEWS to the path where LoadViewer writes its package, which is how the
        // loader finds it.
        list.Group("UI").Entry({"GAMENEWS"}, DEMO_NEWS_UI_PATH);
        AddList(list);
        SetLoaderTask(&m_loaderTask);
        std::vector<std::vector<MouseRectDesc>> groups(16);
        groups[NEWS_RECT_SECTION] = NewsRects();
        m_in.BindRects(WriteMouseRectFile(groups));
        // Parks the pointer in the corner, away from the cells and rows, so that it doesn't
        // compete with the pad.
        SetCursorPosition(2, 2);
    }
    void TearDown() override
    {
        // The viewer goes first, while the texts, flags and loader it was set up with are still
        // there.
        News().Release();
        SetLoaderTask(nullptr);
        SetNewsTextDrawer(nullptr);
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
        }
        *GetPadState() = PadSnapshot();
        UiLoadTest::TearDown();
    }
    static CGameNewsTop& News() { return GetGameNewsTop(); }

    // The order is fixed: the data is written before Load asks for it, and Bind comes only after
    // the loads have been pumped to their end. The viewer must have been released before a second
    // call in the same test.
    void LoadViewer(const std::vector<u8>& package)
    {
        WriteData(DEMO_NEWS_UI_PATH, package);
        News().Init();
        News().Load();
        ASSERT_TRUE(PumpLoads());
        News().Bind();
    }
    void LoadViewer() { LoadViewer(WriteUiPackage(NewsUiElements())); }
    // The pad snapshot is put in place before Update reads it, and drawing comes last so that the
    // recorded texts show the result of this frame's input.
    void Frame()
    {
        m_in.Sample();
        *GetPadState() = m_pad.Next();
        News().Update();
        News().Animate(1.0f);
        News().Draw();
    }
    // The condition is tested before each frame, so nothing runs if it already holds, and once
    // more at the end, so success in the very last frame counts. The limit stops a phase that
    // never arrives from hanging the run.
    bool FramesUntil(const std::function<bool()>& done, s32 iLimit = 300)
    {
        for (s32 i = 0; i < iLimit && !done(); ++i) {
            Frame();
        }
        return done();
    }
    void Press(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    void OpenToGrid()
    {
        News().Open();
        ASSERT_TRUE(News().IsOpen());
        ASSERT_TRUE(FramesUntil([] { return News().GetPhase() == NEWS_PHASE_CHARA; }));
    }
    void PointAtNews(const std::string& name)
    {
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        // Rectangle centres are in a 1920 by 1080 space and the cursor in 960 by 544, hence the
        // scaling below.
        ASSERT_TRUE(FindNewsRectCentre(name, &fX, &fY)) << name;
        SetCursorPosition(s32(fX * 960.0f / 1920.0f), s32(fY * 544.0f / 1080.0f));
    }
    static bool Drawn(const std::string& text)
    {
        for (const DrawnText& d : s_drawn) {
            if (d.text == text) {
                return true;
            }
        }
        return false;
    }

    CTask m_loaderTask;
    PadScript m_pad;
    FrontTextLinks m_texts;
    std::vector<u8> m_flags;
};

}  // namespace

TEST(NewsGrid, SlotsMapToCharactersAndFlagsNeedValidIds)
{
    // The slot order is not the character order: the top row holds 0, 1, 2, 3, 8 and the bottom
    // row 4, 5, 6, 7, 9. Slots outside the grid give -1.
    const s32 kExpected[NEWS_GRID] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};
    for (s32 g = 0; g < NEWS_GRID; ++g) {
        EXPECT_EQ(NewsGridToChara(g), kExpected[g]) << g;
    }
    EXPECT_EQ(NewsGridToChara(-1), -1);
    EXPECT_EQ(NewsGridToChara(NEWS_GRID), -1);
    // Characters end at 9 and reports at 2, so both calls are one past the end and must simply
    // return false.
    EXPECT_FALSE(IsNewsUnlocked(10, 0));
    EXPECT_FALSE(IsNewsSeen(0, 3));
}

TEST_F(NewsTop, GridWrapsAndThePointerPicksACell)
{
    LoadViewer();
    OpenToGrid();
    for (s32 i = 0; i < 4; ++i) {
        Press(kRight);
    }
    EXPECT_EQ(News().GetColumn(), 4);
    Press(kRight);
    EXPECT_EQ(News().GetColumn(), 0) << "right from column 4 wraps";
    EXPECT_EQ(News().GetRow(), 0);
    Press(kDown);
    EXPECT_EQ(News().GetRow(), 1);
    // The index is row * 5 + column, so the first cell of the second row is 5.
    EXPECT_EQ(News().GetGridIndex(), 5);
    Press(kDown);
    EXPECT_EQ(News().GetRow(), 0) << "down from row 1 wraps";
    Press(kLeft);
    EXPECT_EQ(News().GetColumn(), 4) << "left from column 0 wraps";
    // The key carries the grid slot, 04, although that slot stands for character 8; 02 is the
    // report.
    EXPECT_STREQ(News().GetTextKey(2), "NEWS_NAME_04_02");
    // The third cell of the second row: index 7, which is 1 * 5 + 2.
    PointAtNews("arccicon_d03");
    Frame();
    EXPECT_EQ(News().GetGridIndex(), 7);
    EXPECT_EQ(News().GetRow(), 1);
    EXPECT_EQ(News().GetColumn(), 2);
}

TEST_F(NewsTop, LockedReportRefusesAndAChosenReportEndsWithCharaAndReport)
{
    // Only report 1 is unlocked, so the first decide in the list falls on the locked report 0 and
    // must change nothing.
    SetFlag("Op_adv507_n00_01", 1);
    LoadViewer();
    OpenToGrid();
    Press(kDecide);
    ASSERT_EQ(News().GetPhase(), NEWS_PHASE_LIST);
    Press(kDecide);
    EXPECT_EQ(News().GetPhase(), NEWS_PHASE_LIST) << "report 0 is locked: the list stays";
    EXPECT_EQ(News().GetExitKind(), NEWS_EXIT_NONE);
    Press(kDown);
    EXPECT_EQ(News().GetSelected(0), 1);
    Press(kDecide);
    EXPECT_EQ(News().GetPhase(), NEWS_PHASE_CLOSING);
    // The choice starts a closing phase; the exit kind and the chosen ids are read once the viewer
    // has closed.
    ASSERT_TRUE(FramesUntil([] { return !News().IsOpen(); }));
    EXPECT_EQ(News().GetExitKind(), NEWS_EXIT_CHOSEN);
    EXPECT_EQ(News().GetChosenChara(), 0);
    EXPECT_EQ(News().GetChosenEvent(), 1);
}

TEST_F(NewsTop, CancelOnTheGridBacksOut)
{
    LoadViewer();
    OpenToGrid();
    Press(kCancel);
    ASSERT_TRUE(FramesUntil([] { return !News().IsOpen(); }));
    EXPECT_EQ(News().GetExitKind(), NEWS_EXIT_BACK);
}

TEST_F(NewsTop, TitlesLockedMarksAndTheNarrowedLongTitle)
{
    SetFlag("Op_adv507_n00_00", 1);
    SetFlag("adv507_n00_00", 1);  // read
    SetFlag("Op_adv507_n00_02", 1);
    LoadViewer();
    OpenToGrid();
    // Drops what was drawn while opening, so the checks see a single frame.
    s_drawn.clear();
    Frame();
    ASSERT_TRUE(Drawn("First report"));
    EXPECT_TRUE(Drawn("???")) << "report 1 is locked";
    EXPECT_FALSE(Drawn("Second report"));
    for (const DrawnText& d : s_drawn) {
        EXPECT_EQ(d.iFlags, NEWS_TEXT_FLAGS);
        EXPECT_FLOAT_EQ(d.fScaleY, 0.8f) << d.text;
        if (d.text == kLongTitle) {
            // A title of 31 characters is squeezed to 30/31 of the normal width scale, about
            // 0.774, so that it takes the room of 30. Its height scale stays at 0.8 like the
            // others.
            EXPECT_FLOAT_EQ(d.fScaleX, 0.8f * 30.0f / 31.0f);
        } else {
            EXPECT_FLOAT_EQ(d.fScaleX, 0.8f) << d.text;
        }
    }
    EXPECT_TRUE(Drawn(kLongTitle));
}

TEST_F(NewsTop, BackingOutOfAListKeepsItsSelectionWithinTheViewing)
{
    LoadViewer();
    OpenToGrid();
    // No report is unlocked here, and the list still opens and moves: the lock matters only when a
    // report is chosen.
    Press(kDecide);
    Press(kUp);
    EXPECT_EQ(News().GetSelected(0), 2) << "up from 0 wraps to 2";
    EXPECT_EQ(News().GetFirstVisible(0), 0);
    EXPECT_EQ(News().GetLastVisible(0), 2);
    // Cancel in the list goes back to the grid without closing the viewer, which is why the
    // selection can survive.
    Press(kCancel);
    EXPECT_EQ(News().GetPhase(), NEWS_PHASE_CHARA);
    Press(kDecide);
    EXPECT_EQ(News().GetSelected(0), 2) << "kept for the next list";
    // The rectangle names count from 1, so repotitle_01 is report 0. The pointer overrides the
    // kept selection.
    PointAtNews("repotitle_01");
    Frame();
    EXPECT_EQ(News().GetSelected(0), 0);
}

TEST_F(NewsTop, PackageWithoutModelsOrTexturesBindsAndDrawsNoRows)
{
    std::vector<UiElementDesc> elements = NewsUiElements();
    // The elements stay in the package but lose their models and textures, so the layout still
    // finds its two rows while having nothing to draw for them.
    for (UiElementDesc& e : elements) {
        e.iModelCount = 0;
        e.iTextureSets = 0;
    }
    LoadViewer(WriteUiPackage(elements));
    EXPECT_EQ(News().GetLayout().GetRowCount(), 2);
    OpenToGrid();
    Press(kCancel);
    ASSERT_TRUE(FramesUntil([] { return !News().IsOpen(); }));
    EXPECT_EQ(News().GetExitKind(), NEWS_EXIT_BACK);

    // Nothing in the registry at all: the same.
    News().Release();
    // An empty package: the viewer must still bind and reach the grid.
    LoadViewer(std::vector<u8>());
    OpenToGrid();
}

// The titles stand on their report rows: each drawn where the row's mouse
// rectangle lies (the old layout put its title nodes over the world map,
// far from the rows the pointer picks).
TEST_F(NewsTop, EachTitleIsDrawnInsideItsReportRow)
{
    for (const char* pszFlag : {"Op_adv507_n00_00", "Op_adv507_n00_01", "Op_adv507_n00_02"}) {
        SetFlag(pszFlag, 1);
    }
    LoadViewer();
    OpenToGrid();
    const char* const kTitles[NEWS_REPORTS] = {"First report", "Second report", kLongTitle.c_str()};
    // Checks the positions twice: first in the grid phase with no press, then in the list that
    // decide opens.
    for (const u32 uStep : {0u, kDecide}) {
        if (uStep != 0) {
            Press(uStep);
            ASSERT_EQ(News().GetPhase(), NEWS_PHASE_LIST);
        }
        s_drawn.clear();
        Frame();
        for (s32 i = 0; i < NEWS_REPORTS; ++i) {
            const DrawnText* pTitle = nullptr;
            for (const DrawnText& d : s_drawn) {
                if (d.text == kTitles[i]) pTitle = &d;
            }
            ASSERT_NE(pTitle, nullptr) << kTitles[i];
            const MouseRectDesc* pRow = nullptr;
            // Held in a local variable because pRow points into it until the end of the loop body.
            const std::vector<MouseRectDesc> rects = NewsRects();
            for (const MouseRectDesc& r : rects) {
                if (r.name == "repotitle_0" + std::to_string(i + 1)) pRow = &r;
            }
            ASSERT_NE(pRow, nullptr);
            // Rectangles: 1920 x 1080, centred; texts: 960 x 544, top left.
            const f32 fLeft = (pRow->fX - pRow->fWidth * 0.5f) * 0.5f;
            // Turns the centred rectangle into edges in text space: x is halved and y is scaled by
            // 544/1080. A row centred at x 600 and 400 wide would span 200 to 400.
            const f32 fRight = (pRow->fX + pRow->fWidth * 0.5f) * 0.5f;
            const f32 fTop = (pRow->fY - pRow->fHeight * 0.5f) * (544.0f / 1080.0f);
            const f32 fBottom = (pRow->fY + pRow->fHeight * 0.5f) * (544.0f / 1080.0f);
            EXPECT_GT(pTitle->fX, fLeft) << kTitles[i];
            // Being inside the row isn't enough: the title must begin within the first quarter of
            // its width.
            EXPECT_LT(pTitle->fX, fLeft + (fRight - fLeft) * 0.25f) << kTitles[i] << ": starts near the row's left end";
            EXPECT_GT(pTitle->fY, fTop) << kTitles[i];
            EXPECT_LT(pTitle->fY, fBottom) << kTitles[i];
        }
    }
}
