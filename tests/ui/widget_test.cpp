// The widget base: building from a package element, the state machine, the
// show flags, the owned blocks, and the projection to the virtual screen.
#include "graphics/kmd/cmodelinst.h"
#include "system/fixed_arena.h"
#include "ui/common_widgets.h"
#include "ui_fixture.h"

namespace {

class Widget : public UiTest {
protected:
    void TearDown() override
    {
        // The widget lets go of its model rows and blocks while the base fixture they came from is
        // still up.
        m_ui.Release();
        UiTest::TearDown();
    }
    // Frames until the widget reaches state n (at most iLimit); -1 when it never does.
    s32 FramesUntil(s32 n, s32 iLimit = 100)
    {
        // One update always runs before the state is looked at, so the smallest result is 1, even
        // for a widget already in state n.
        for (s32 f = 1; f <= iLimit; ++f) {
            m_ui.Update(1.0f);
            m_ui.Calc();
            if (m_ui.GetCurState() == n) {
                return f;
            }
        }
        return -1;
    }
    CStandardUi m_ui;
};

TEST_F(Widget, OpenPlaysInOnceThenLoopsAndCloseEndsIdleWithTheRowHidden)
{
    CatAssetInfo* pPack = LoadElements({Standard("WIN")});
    ASSERT_NE(pPack, nullptr);
    m_ui.Reset();
    m_ui.Build(pPack, "WIN");
    ASSERT_EQ(m_ui.GetModelRowCount(), 1);
    EXPECT_TRUE(m_ui.IsStateEnd()) << "idle";

    ASSERT_TRUE(OpenMenuUi(&m_ui));
    EXPECT_EQ(m_ui.GetCurState(), UI_STATE_IN);
    EXPECT_EQ(m_ui.GetNextState(), UI_STATE_LOOP);
    EXPECT_FALSE(OpenMenuUi(&m_ui)) << "already in: no restart";
    const s32 iFrames = FramesUntil(UI_STATE_LOOP);
    // The clip has 10 frames and each update advances by 1.0; the bound of 9 leaves room for the
    // frame in which the state starts.
    EXPECT_GE(iFrames, 9) << "the in state plays its 10 frames first";
    EXPECT_EQ(m_ui.GetNextState(), UI_STATE_NONE);
    // A next state of NONE does not end a looping state. The wait of 200 frames is there to show
    // that, and -1 is the wanted answer.
    EXPECT_EQ(FramesUntil(UI_STATE_NONE, 200), -1) << "a looping state never ends by itself";
    EXPECT_TRUE(m_ui.IsLooping());

    ASSERT_TRUE(CloseMenuUi(&m_ui));
    EXPECT_TRUE(m_ui.IsState(UI_STATE_OUT));
    EXPECT_GT(FramesUntil(UI_STATE_NONE), 0);
    EXPECT_FALSE(m_ui.GetModelInst(0)->IsVisible()) << "idle after out hides row 0";
    // Closing needs a state to leave: an idle widget refuses and stays idle.
    EXPECT_FALSE(CloseMenuUi(&m_ui)) << "closing an idle widget";
}

TEST_F(Widget, AStateWithoutAnEntryHidesTheRowAndLeavesTheWidgetIdle)
{
    CatAssetInfo* pPack = LoadElements({Standard("WIN")});
    m_ui.Reset();
    m_ui.Build(pPack, "WIN");
    // Starts from a playing, shown row, so that the first pass of the loop has something to hide.
    ASSERT_TRUE(m_ui.PlayState(0, UI_STATE_LOOP, 1.0f, UI_PLAY_BOTH));
    // States 3 and 7 have no entry in the table, -1 and 100 lie outside it, and all four must
    // behave alike.
    for (s32 n : {3, 7, -1, 100}) {
        EXPECT_FALSE(m_ui.PlayState(0, n, 1.0f, UI_PLAY_BOTH)) << n;
        // The number is taken over even though PlayState returns false, so the current state alone
        // does not tell whether anything plays.
        EXPECT_EQ(m_ui.GetCurState(), n);
        EXPECT_EQ(m_ui.GetNextState(), UI_STATE_NONE);
        EXPECT_FALSE(m_ui.GetRowShowFlag(0));
        EXPECT_FALSE(m_ui.GetModelInst(0)->IsVisible());
    }
    // The base class has no table at all.
    CMenuBaseUi bare;
    bare.Reset();
    bare.Build(pPack, "WIN");
    EXPECT_FALSE(bare.PlayState(0, 0, 1.0f, UI_PLAY_BOTH));
    bare.Release();
}

TEST_F(Widget, EveryModelFileIsARowAndAShownRowDrawsFromTheNextFrame)
{
    CatAssetInfo* pPack = LoadElements({Standard("MULTI", 3)});
    m_ui.Reset();
    m_ui.Build(pPack, "MULTI");
    ASSERT_EQ(m_ui.GetModelRowCount(), 3);
    // Build gives a motion binding to row 0 alone; the other rows exist as instances without one.
    EXPECT_TRUE(m_ui.GetModelInst(0)->IsBound());
    EXPECT_FALSE(m_ui.GetModelInst(1)->IsBound());
    EXPECT_FALSE(m_ui.GetModelInst(2)->IsBound());
    for (s32 r = 0; r < 3; ++r) {
        EXPECT_FALSE(m_ui.GetModelInst(r)->IsVisible()) << r;
    }
    m_ui.Update(1.0f);
    m_ui.Calc();
    // The draw count keeps growing, so each check compares it with the value taken just before the
    // draw.
    size_t uBefore = DrawCount();
    m_ui.DrawScreen();
    EXPECT_EQ(DrawCount(), uBefore) << "hidden rows draw nothing";

    ASSERT_TRUE(OpenMenuUi(&m_ui));
    m_ui.Update(1.0f);
    m_ui.Calc();
    uBefore = DrawCount();
    m_ui.DrawScreen();
    EXPECT_EQ(DrawCount(), uBefore) << "the frame the state started in still shows nothing";
    // The instance is already visible after the first frame, yet its draw comes one frame later;
    // code that tests visibility cannot take it to mean that the row was drawn.
    EXPECT_TRUE(m_ui.GetModelInst(0)->IsVisible());
    m_ui.Update(1.0f);
    m_ui.Calc();
    uBefore = DrawCount();
    m_ui.DrawScreen();
    EXPECT_EQ(DrawCount(), uBefore + 1) << "row 0 is drawn one frame later";

    // Rows past 15 have no show flag.
    m_ui.SetRowShowFlag(16, true);
    m_ui.SetRowShowFlag(-1, true);
    EXPECT_FALSE(m_ui.GetRowShowFlag(16));
    // A row past the table is refused in the same way as a state without an entry.
    EXPECT_FALSE(m_ui.PlayState(20, 9, 1.0f, UI_PLAY_BOTH));
}

TEST_F(Widget, MissingPackNameOrElementGivesAnEmptyWidgetThatDoesNothing)
{
    CatAssetInfo* pPack = LoadElements({Standard("WIN")});
    struct Case {
        const CatAssetInfo* pPack;
        const char* pszName;
    } cases[] = {{nullptr, "WIN"}, {pPack, nullptr}, {pPack, "NOT_THERE"}};
    for (const Case& c : cases) {
        CStandardUi ui;
        ui.Reset();
        ui.Build(c.pPack, c.pszName);
        EXPECT_EQ(ui.GetModelRowCount(), 0);
        // OpenMenuUi may return true for a widget without rows; what must not happen is that it
        // opens and also has a model instance.
        EXPECT_FALSE(OpenMenuUi(&ui) && ui.GetModelInst(0) != nullptr);
        ui.Update(1.0f);
        ui.Calc();
        const size_t uBefore = DrawCount();
        EXPECT_FALSE(ui.DrawScreen());
        EXPECT_EQ(DrawCount(), uBefore);
        EXPECT_TRUE(ui.IsStateEnd());
        ui.Release();
    }
}

TEST_F(Widget, APackageWithATruncatedSectionIsRefusedAndBuildsNothing)
{
    // The package is complete before the cut, so the missing half is the one reason for the
    // refusal.
    std::vector<u8> image = WriteUiPackage({Standard("WIN")});
    // Cut in half: the later sections run past the end of the archive.
    image.resize(image.size() / 2);
    CatAssetInfo* pPack = LoadPackage(image, "CUT");
    EXPECT_EQ(pPack, nullptr);
    m_ui.Reset();
    // Looks the package up by name instead of passing the null pointer from above, so Build meets
    // whatever the set holds under "CUT" after the refusal.
    m_ui.Build(m_Set.GetAssetInfo("CUT"), "WIN");
    EXPECT_EQ(m_ui.GetModelRowCount(), 0);
}

TEST_F(Widget, ArenaBlocksAreOwnedAndGivenBackSoARebuildDoesNotLeak)
{
    CatAssetInfo* pPack = LoadElements({Standard("WIN")});
    // Counts are taken relative to this, since the loaded package may already hold blocks in the
    // arena.
    const size_t uBase = ArenaBlocks(0);
    for (s32 k = 0; k < 3; ++k) {
        // The memory area is chosen afresh before each build, so the blocks are counted in area 0
        // in all three rounds.
        m_ui.SetMemArea(0);
        m_ui.Reset();
        m_ui.Build(pPack, "WIN");
        ASSERT_TRUE(m_ui.GetModelInst(0)->IsBound());
        EXPECT_EQ(ArenaBlocks(0), uBase + 2) << "row block and node buffer";
        // Without letting go of the first build, the count would reach uBase + 4 here.
        m_ui.Build(pPack, "WIN");  // a second build lets go of the first
        EXPECT_EQ(ArenaBlocks(0), uBase + 2);
        m_ui.Release();
        EXPECT_EQ(ArenaBlocks(0), uBase);
    }
    // The node buffer holds every node of the model, with the cast's tables.
    EXPECT_GE(CalcModelInstBufSize(3), CModelInst::CalcBlockSize(3, 3) + 16 + 32);
    EXPECT_EQ(CalcModelInstBufSize(0), 0);
    // A size that does not fit comes back as 0 rather than as a wrapped, too small number.
    EXPECT_EQ(CalcModelInstBufSize(0x7FFFFFF), 0) << "past 2 GiB";
}

TEST_F(Widget, ProjectionMapsTheViewAxisToTheScreenCentre)
{
    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    // At z = 0 one unit is one pixel, with the origin at (480, 272) and y pointing up: (240, -136)
    // gives 480 + 240 = 720 and 272 + 136 = 408. A point on the view axis stays at the centre at
    // any depth.
    struct Case {
        Vector4 point;
        f32 fX, fY;
    } cases[] = {{Vector4(0, 0, 0, 1), 480, 272},
                 {Vector4(0, 0, -50, 1), 480, 272},
                 {Vector4(480, 0, 0, 1), 960, 272},
                 {Vector4(-480, 272, 0, 1), 0, 0},
                 {Vector4(240, -136, 0, 1), 720, 408}};
    for (const Case& c : cases) {
        // The preset 7 and 9 can be told from computed values, so a write to z or w would be
        // noticed.
        Vector4 out(-1, -1, 7, 9);
        ProjectToScreen(&out, c.point, view, projection);
        EXPECT_NEAR(out.x, c.fX, 1e-3f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(out.y, c.fY, 1e-3f);
        EXPECT_EQ(out.z, 7.0f) << "only x and y are written";
        EXPECT_EQ(out.w, 9.0f);
    }
    // x = w maps to the right edge whatever the matrices.
    Matrix44 identity;
    Mat44Identity(&identity);
    Vector4 out;
    // With identity matrices x / w = 1, and (1 + 1) / 2 * 960 = 960.
    ProjectToScreen(&out, Vector4(1, 0, 0, 1), identity, identity);
    EXPECT_FLOAT_EQ(out.x, 960.0f);
}

}  // namespace
