// The common UI holder (load, build and release order), the shared widgets
// and the notice window with scripted keys.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/fname_registry.h"
#include "data/loader.h"
#include "graphics/kmd/cmodelinst.h"
#include "platform/image_file.h"
#include "platform/pixel_ops.h"
#include "support/art_alpha.h"
#include "system/pad_input.h"
#include "tools/fname_list_writer.h"
#include "tools/mouse_rect_writer.h"
#include "tools/ui_package_writer.h"
#include "ui/common_ui_package.h"
#include "ui/generalui.h"
#include "ui/mouse_rect.h"
#include "ui/msgbox.h"
#include "ui/saveloadwin.h"
#include "ui/loading_screen.h"
#include "ui/tutorial_list.h"
#include "ui/common_widgets.h"
#include "ui/common_windows.h"
#include "ui_fixture.h"

namespace {

// Base of the tests that need the common UI. SetUp does not load the package: a test that needs
// built widgets calls BuildCommon itself, and the others work on the holder as UiTest leaves it.
class CommonUi : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
    }
    void TearDown() override
    {
        // The common UI goes before the base fixture takes down what it stands on. Release must
        // also accept a holder in which nothing was built, since some tests never call
        // BuildCommon.
        GetCommonUi().Release();
        UiTest::TearDown();
    }
    // The demo common package in the common UI's own pack, then Build.
    void BuildCommon()
    {
        CatAssetInfo* pPack = GetCommonUiPack();
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(COMMON_UI_POOL), CommonUiPackage()), 0);
        GetCommonUi().Build();
    }
    // One frame of the notice window's owner: logic, then the draw.
    static bool NoticeFrame(u32 uKeys = 0)
    {
        GetCurrentPadInput()->uTrigger = uKeys;
        CCommonWinTypeC& win = GetCommonWinC();
        win.Calc();
        win.Update(1.0f);
        GetCurrentPadInput()->uTrigger = 0;
        return win.DrawScreen();
    }
    // Frames until the notice window takes input (at most 60).
    static bool RunUntilLooping()
    {
        for (s32 f = 0; f < 60; ++f) {
            NoticeFrame();
            CCommonWinTypeC& win = GetCommonWinC();
            // Together these conditions demand state 1 of button 0 when it is selected and state 2
            // when it is not. A button whose state has not caught up with its selection keeps the
            // loop running.
            if (win.IsLooping() && win.GetButton(0).IsState(2) == !win.GetButton(0).IsSelected() &&
                (win.GetButton(0).IsState(1) || win.GetButton(0).IsState(2))) {
                return true;
            }
        }
        return false;
    }
    static bool RunUntilClosed()
    {
        // The limit turns a window that never closes into a failed check instead of an endless
        // test.
        for (s32 f = 0; f < 100; ++f) {
            NoticeFrame();
            if (!GetCommonWinC().IsOpen()) {
                return true;
            }
        }
        return false;
    }
};

// Load is tried in three stages: without a registry, with a registry that lacks the entry, and
// with the entry present. Only the last may succeed, and the first two must fail by returning
// false.
TEST_F(CommonUi, LoadNeedsTheRegistryEntry)
{
    InitLoadQueue();
    EXPECT_FALSE(GetCommonUi().Load()) << "no registry";
    ASSERT_TRUE(InitFnameRegistry());
    CFnameListWriter other;
    // A group with the right name but another key shows that both parts of the lookup count.
    other.Group("UI").Entry({"TITLE"}, "ui/title.cat");
    const std::vector<u8> otherList = other.Build();
    ParseFnameList(ByteView(otherList.data(), otherList.size()), nullptr);
    EXPECT_FALSE(GetCommonUi().Load()) << "no \"UI\"/\"COMMON\" entry";
    CFnameListWriter list;
    list.Group("UI").Entry({"COMMON"}, DEMO_COMMON_UI_PATH);
    const std::vector<u8> image = list.Build();
    ParseFnameList(ByteView(image.data(), image.size()), nullptr);
    EXPECT_TRUE(GetCommonUi().Load());
    InitLoadQueue();
    TermFnameRegistry();
}

// Follows the written files through the game's own path: the name list is parsed, the package is
// loaded and built, and the rectangle file is bound. It thus checks that the demo writers and the
// readers agree.
TEST_F(CommonUi, TheDemoDataSetCarriesTheCommonPackageAndTheRectangleFile)
{
    // The process id in the folder name keeps test programs that run at the same time out of each
    // other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("orv_ui_demo_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WriteDemoUiFiles(folder.string()));
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector,
    // which the checks after it then catch.
    auto ReadAll = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(InitFnameRegistry());
    const std::vector<u8> list = ReadAll(folder / "Fnames" / "ui.fnm");
    ParseFnameList(ByteView(list.data(), list.size()), nullptr);
    const FnameEntry* pCommon = FindFilePath("UI", "COMMON");
    const FnameEntry* pRect = FindFilePath("MENU", "RECT");
    ASSERT_NE(pCommon, nullptr);
    ASSERT_NE(pRect, nullptr);
    // Looks for the path inside szPath instead of comparing the whole, so a prefix in front of it
    // is accepted.
    EXPECT_NE(std::string(pCommon->szPath).find(DEMO_COMMON_UI_PATH), std::string::npos);
    // The two entries belong to the registry, so it is shut down only after their last use.
    TermFnameRegistry();

    CatAssetInfo* pPack = GetCommonUiPack();
    ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool(COMMON_UI_POOL), ReadAll(folder / DEMO_COMMON_UI_PATH)), 0);
    GetCommonUi().Build();
    EXPECT_TRUE(GetCommonWinC().IsBuilt());
    EXPECT_GT(GetMenuTitleUi().GetModelRowCount(), 0);
    EXPECT_TRUE(GetMsgBoxLayout(2)->GetInstance(0)->IsBound());
    const std::vector<u8> rects = ReadAll(folder / DEMO_MOUSE_RECT_PATH);
    GetMouseRectTable().BindImage(rects.data(), rects.size());
    EXPECT_EQ(GetMouseRectTable().GetRectCount(8), 10);
    EXPECT_EQ(GetMouseRectTable().GetRectCount(15), 5);
    EXPECT_EQ(GetMouseRectTable().GetRectCount(13), 2);
    EXPECT_EQ(GetMouseRectTable().GetRectCount(14), 11);
    // The table was bound to the bytes of rects, a local vector, so it is reset before that vector
    // goes.
    GetMouseRectTable().Reset();
    std::filesystem::remove_all(folder);
}

// Checks the whole life of the holder: built, run for a frame, released, then initialised again.
// After Release the widgets must be unbound, since the package they pointed into is gone.
TEST_F(CommonUi, BuildAndReleaseKeepTheirOrder)
{
    BuildCommon();
    EXPECT_TRUE(GetLoadingScreen().IsBound());
    EXPECT_TRUE(GetLoadingScreen().GetLayout().GetInstance(1)->IsBound()) << "the indicator";
    EXPECT_TRUE(GetTutorialListWin().GetLayout().IsBound());
    // The save/load window comes after the list and before the notice window.
    EXPECT_GT(GetSaveLoadWin().GetFrame().GetModelRowCount(), 0);
    EXPECT_TRUE(GetCommonWinC().IsBuilt());
    EXPECT_EQ(GetCommonWinC().GetModelRowCount(), 3) << "one row per model file of the element";
    EXPECT_EQ(GetCommonWinC().GetButton(1).GetModelRowCount(), 1);
    EXPECT_EQ(GetSaveLoadUi().GetMemArea(), 0);

    GetCommonUi().Update(1.0f);
    GetCommonUi().Calc();

    // The pool is fetched before Release and read after it: its areas are emptied, but the pool
    // record itself remains.
    GameMemPool* pPool = GetGameMem()->GetPool(COMMON_UI_POOL);
    GetCommonUi().Release();
    EXPECT_FALSE(GetTutorialListWin().GetLayout().IsBound());
    EXPECT_FALSE(GetLoadingScreen().IsBound()) << "nothing keeps pointing into the released package";
    for (s32 k = 0; k < POOL_AREA_COUNT; ++k) {
        EXPECT_EQ(pPool->aAreas[k].iSize, 0) << "the pool is released as a whole";
    }
    EXPECT_EQ(GetCommonUiPack(), nullptr) << "the pack set is gone until the next Init";
    EXPECT_FALSE(GetCommonWinC().IsBuilt());
    // Init makes the pack record again; every shared widget is empty.
    GetCommonUi().Init();
    EXPECT_NE(GetCommonUiPack(), nullptr);
    EXPECT_EQ(GetSaveLoadWin().GetState(), SAVEWIN_IDLE);
}

// The box is 960 wide and 544 high around the origin, with y pointing up. The world origin must
// therefore land at half of each, 480 and 272, on the UI screen.
TEST_F(CommonUi, CameraIsOrthographicOverTheVirtualScreen)
{
    CCamera* pCamera = GetCommonUiCamera();
    ASSERT_EQ(pCamera, GetCommonUi().GetCamera());
    EXPECT_EQ(pCamera->GetProjectionMode(), CCamera::PROJ_ORTHO);
    EXPECT_EQ(pCamera->GetViewMode(), CCamera::VIEW_LOOKAT);
    f32 l = 0, r = 0, t = 0, b = 0;
    pCamera->GetOrthoBox(&l, &r, &t, &b);
    EXPECT_EQ(l, -480.0f);
    EXPECT_EQ(r, 480.0f);
    EXPECT_EQ(t, 272.0f);
    EXPECT_EQ(b, -272.0f);
    Vector4 out;
    ProjectToUiScreen(&out, Vector4(0, 0, 0, 1));
    EXPECT_NEAR(out.x, 480.0f, 1e-3f);
    EXPECT_NEAR(out.y, 272.0f, 1e-3f);
}

TEST_F(CommonUi, ScrollBarRangeGivesRatioAndStep)
{
    struct Case {
        s32 n, m;
        f32 fRatio, fStep;
    } cases[] = {{50, 10, 0.2f, 0.02f}, {1000, 10, 0.06f, 0.94f / 990.0f}, {5, 10, 1.0f, 0.0f},
                 {10, 10, 1.0f, 0.0f},  {0, 10, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        CSlideBUi bar;
        bar.Reset();
        EXPECT_EQ(bar.GetLength(), 294.0f);
        bar.SetRange(c.n, c.m);
        EXPECT_NEAR(bar.GetRatio(), c.fRatio, 1e-6f) << c.n << "/" << c.m;
        EXPECT_NEAR(bar.GetStep(), c.fStep, 1e-6f) << c.n << "/" << c.m;
    }
}

TEST_F(CommonUi, ScrollBarPlacesItsThumbFromRatioStepAndFirstRow)
{
    BuildCommon();
    CSlideBUi bar;
    bar.Reset();
    // This is the bar's own method, not the fixture's. It needs the package that the fixture's
    // BuildCommon has already loaded.
    bar.BuildCommon();
    bar.SetRange(50, 10);
    bar.SetPos(20);
    bar.Open();
    bar.Update(1.0f);
    CModelInst* pInst = bar.GetModelInst(0);
    const f32 fBar = pInst->GetLocalMatrix(pInst->FindNode("j_bar"))->row[3].y;
    // L 294: up = 2, thumb half = 29.4, step offset 294 x 0.02 x 20.
    EXPECT_NEAR(fBar, 145.0f + 2.0f - 29.4f - 117.6f, 1e-3f);
    EXPECT_NEAR(pInst->GetLocalMatrix(pInst->FindNode("j_main_down"))->row[3].y, 2.0f, 1e-3f);
    EXPECT_NEAR(pInst->GetLocalMatrix(pInst->FindNode("j_bar_up"))->row[3].y, 2.0f - (147.0f - 29.4f), 1e-3f);
    // The bar is a local object, so it is released here, before TearDown drops the package it was
    // built from.
    bar.Release();
}

TEST_F(CommonUi, SharedWidgetsHeadingHelpBarAndListHighlights)
{
    BuildCommon();
    CMenuTitleUi& title = GetMenuTitleUi();
    ASSERT_NE(title.GetSwapSet(), nullptr);
    ASSERT_TRUE(title.Open(7));
    const MaterialTextureOverride* pOverride = title.GetModelInst(0)->GetOverride(0);
    EXPECT_EQ(pOverride->iEntry, 7) << "heading 7 from the swap set";
    EXPECT_EQ(pOverride->pTextureSet, title.GetSwapSet());
    // A refused Open must be noticed by the caller, because the heading on screen stays the old
    // one.
    EXPECT_FALSE(title.Open(8)) << "already shown";

    CHelpWinUi& help = GetHelpWinUi();
    ASSERT_TRUE(help.Open("line one", nullptr, 300.0f, 960.0f));
    EXPECT_EQ(help.GetLine(1).pszText, nullptr);
    help.CollapseLine1();
    help.Update(1.0f);
    help.Calc();
    CModelInst* pInst = help.GetModelInst(0);
    const s32 iUp = pInst->FindNode("j_help_win_up");
    // The first element of the matrix is the x scale, so a collapsed line is hidden by a scale of
    // 0.
    EXPECT_NEAR(pInst->GetWorldMatrix(iUp)->row[0].x, 0.0f, 1e-6f) << "collapsed";
    help.ResetLineScale();
    // The matrices change only with the next Update, so the check has to come after it.
    help.Update(1.0f);
    EXPECT_NEAR(pInst->GetWorldMatrix(iUp)->row[0].x, 1.0f, 1e-6f);
    help.ClearState();
    EXPECT_EQ(help.GetLine(0).pszText, nullptr);

    CSaveLoad& list = GetSaveLoadUi();
    list.Open();
    list.Update(1.0f);
    list.Calc();
    CModelInst* pList = list.GetModelInst(0);
    // Row 12 must act on j_select_00, not on a node carrying its own number, while row 3 keeps the
    // matching name.
    for (s32 r : {3, 12}) {
        const s32 iNode = pList->FindNode(r == 3 ? "j_select_03" : "j_select_00");
        list.SetRowHighlight(r, false);
        // The highlight is written straight into the skin matrices, so no further Update is
        // needed. Testing off before on makes sure that the 1 found afterwards comes from the
        // second call.
        EXPECT_EQ(pList->GetSkinMatrices()[iNode].row[0].x, 0.0f) << r;
        list.SetRowHighlight(r, true);
        EXPECT_EQ(pList->GetSkinMatrices()[iNode].row[1].y, 1.0f) << r;
    }
    // The demo layout puts the scroll bar at x 42, left of the rows.
    EXPECT_NEAR(list.GetScrollAnchor().x, 42.0f, 1e-3f);
}

// The medal screens' pointing finger comes from the common package: a model
// and a motion for each of its six states, its picture ending at its node
// (the fingertip) and the grow-in state giving way to its loop.
TEST_F(CommonUi, PointingFingerIsInTheCommonPackage)
{
    BuildCommon();
    CYubiIconUi finger;
    finger.Reset();
    finger.Build(GetCommonUiPack(), "YUBI");
    CModelInst* pInst = finger.GetModelInst(0);
    ASSERT_NE(pInst, nullptr) << "no finger in the common package";
    for (s32 n = 0; n < UI_YUBI_STATES; ++n) {
        ASSERT_NE(finger.GetStateEntry(n), nullptr) << n;
        EXPECT_NE(finger.GetStateEntry(n)->pMotion, nullptr) << "state " << n;
    }
    const std::vector<UiElementDesc> elements = CommonUiElements();
    const auto it = std::find_if(elements.begin(), elements.end(), [](const UiElementDesc& e) { return e.name == "YUBI"; });
    ASSERT_NE(it, elements.end());
    ASSERT_FALSE(it->modelQuads.empty());
    ASSERT_FALSE(it->modelQuads[0].empty());
    const UiQuadDesc& q = it->modelQuads[0][0];
    // fX is the middle of the quad, so this sum is its right edge. A quad 40 wide would need fX =
    // -20 for its tip to sit on the node.
    EXPECT_NEAR(q.fX + q.fW * 0.5f, 0.0f, 1e-4f) << "the tip at the node";
    EXPECT_GT(q.fW, 0.0f);

    // Starts the grow-in state. The loop below never asks for state 2, so reaching it shows that
    // the finger moves on by itself. Sixty frames are the limit, and the loop ends as soon as the
    // state is reached.
    ASSERT_TRUE(finger.PlayState(0, 0, 1.0f, UI_PLAY_BOTH));
    for (s32 f = 0; f < 60 && !finger.IsState(2); ++f) {
        finger.Update(1.0f);
        finger.Calc();
    }
    EXPECT_TRUE(finger.IsState(2)) << "grown in, then looping";
    finger.Release();
}

// Opens the same window three times to cover the ways of answering: yes by keys, cancel, and
// decide on the default. Each round waits for the window to settle before it sends keys and for it
// to close before the next Open, because an Open during an earlier one is refused.
TEST_F(CommonUi, NoticeWindowIsInvisibleForTwoDrawsAndAnswersFromKeys)
{
    BuildCommon();
    CCommonWinTypeC& win = GetCommonWinC();
    EXPECT_STREQ(win.GetText(), "none");
    win.SetText("Quit the game?");
    ASSERT_TRUE(win.Open());
    EXPECT_FALSE(win.Open()) << "already opening";
    EXPECT_FALSE(NoticeFrame());
    EXPECT_FALSE(NoticeFrame());
    EXPECT_TRUE(NoticeFrame()) << "drawn from the third frame";
    ASSERT_TRUE(RunUntilLooping());
    EXPECT_TRUE(win.GetButton(1).IsSelected()) << "no is the default";

    NoticeFrame(PAD_LEFT);
    EXPECT_TRUE(win.GetButton(0).IsSelected());
    NoticeFrame(PAD_DECIDE);
    EXPECT_TRUE(win.GetButton(0).IsState(UI_STATE_DECIDE)) << "the selected button flashes";
    EXPECT_FALSE(win.GetButton(1).IsState(UI_STATE_DECIDE));
    // The answer is there in the frame of the key press, while the window still has its closing
    // frames to play.
    EXPECT_EQ(win.GetAnswer(), 1);
    ASSERT_TRUE(RunUntilClosed());
    EXPECT_EQ(win.GetAnswer(), 1) << "kept after closing";

    // Cancel answers no, also with yes selected.
    ASSERT_TRUE(win.Open());
    ASSERT_TRUE(RunUntilLooping());
    // Selecting yes first makes the cancel check mean something: the answer must be 0 and the
    // selection must move back to no.
    win.SelectFirst(false);
    NoticeFrame(PAD_CANCEL);
    EXPECT_EQ(win.GetAnswer(), 0);
    EXPECT_TRUE(win.GetButton(1).IsSelected());
    ASSERT_TRUE(RunUntilClosed());

    // Decide on the default answers no.
    ASSERT_TRUE(win.Open());
    ASSERT_TRUE(RunUntilLooping());
    NoticeFrame(PAD_RIGHT);
    NoticeFrame(PAD_RIGHT);
    // The previous round ended with no selected, and the window opens on no again. After the two
    // presses of right, decide still has to give 0.
    NoticeFrame(PAD_DECIDE);
    EXPECT_EQ(win.GetAnswer(), 0);
    ASSERT_TRUE(RunUntilClosed());
}

TEST_F(CommonUi, WindowFrameBPlacesItsPartsByTheOffsetAndShowsNoneWithoutText)
{
    BuildCommon();
    CCommonWinTypeB frame;
    frame.Reset();
    EXPECT_STREQ(frame.GetText(), "none");
    frame.Build(GetCommonUiPack(), "COMMON_WIN_B");
    CModelInst* pInst = frame.GetModelInst(0);
    ASSERT_NE(pInst, nullptr);
    // Reads the matrix afresh at each call, so the same lambda serves before and after the offset
    // changes.
    auto WorldY = [&](const char* pszNode) { return pInst->GetWorldMatrix(pInst->FindNode(pszNode))->row[3].y; };
    frame.Update(1.0f);
    // The parts hang under root: root at 30, j_up 36 above its base, j_down 36 below.
    EXPECT_NEAR(WorldY("root"), 30.0f, 1e-4f);
    EXPECT_NEAR(WorldY("j_up") - WorldY("root"), 60.0f + 36.0f, 1e-4f);
    frame.SetOffset(10.0f);
    // Two updates are run on purpose: adding the offset anew in each frame would put root at 50
    // instead of 40.
    frame.Update(1.0f);
    frame.Update(1.0f);
    EXPECT_NEAR(WorldY("root"), 40.0f, 1e-4f) << "placed, not moved further each frame";
    // The offset counts twice for the lower part: root rises by 10 and j_down rises by 10 more
    // against it, so its distance shrinks from 96 to 86.
    EXPECT_NEAR(WorldY("j_down") - WorldY("root"), -60.0f - 36.0f + 10.0f, 1e-4f);
    Vector4 pos;
    ASSERT_TRUE(pInst->GetNodeInfo(&pos, pInst->FindNode("j_up"), nullptr));
    // The node's own position in the model must still be 60. The offset belongs to this instance,
    // and writing it into the model would move other instances as well.
    EXPECT_EQ(pos.y, 60.0f) << "the shared model stays as loaded";
    frame.Release();
}

// The notice window with the pointer: a hover selects, a click decides for
// the button under it.
class NoticeMouse : public CommonUi {
protected:
    void SetUp() override
    {
        CommonUi::SetUp();
        m_in.Start();
        // Fourteen groups are needed to reach index 13, the one that holds the notice window's two
        // buttons. The others stay empty.
        std::vector<std::vector<MouseRectDesc>> groups(14);
        groups[13] = {{"sel2_yes", 480, 540, 400, 200, 1, 1}, {"sel2_no", 1440, 540, 400, 200, 1, 1}};
        m_in.BindRects(WriteMouseRectFile(groups));
    }
    void TearDown() override
    {
        m_in.Stop();
        CommonUi::TearDown();
    }
    // One frame with input sampled as the game does.
    void Frame()
    {
        m_in.Sample();
        CCommonWinTypeC& win = GetCommonWinC();
        win.Calc();
        win.Update(1.0f);
        win.DrawScreen();
    }
    // Stricter than RunUntilLooping, since both buttons must have come to rest in state 1 or 2:
    // the pointer may go to either of them.
    bool Settle()
    {
        for (s32 f = 0; f < 60; ++f) {
            Frame();
            CCommonWinTypeC& win = GetCommonWinC();
            const s32 s0 = win.GetButton(0).GetCurState();
            const s32 s1 = win.GetButton(1).GetCurState();
            if (win.IsLooping() && (s0 == 1 || s0 == 2) && (s1 == 1 || s1 == 2)) {
                return true;
            }
        }
        return false;
    }
    bool Closed()
    {
        for (s32 f = 0; f < 100; ++f) {
            Frame();
            if (!GetCommonWinC().IsOpen()) {
                return true;
            }
        }
        return false;
    }
    UiInput m_in;
};

TEST_F(NoticeMouse, HoverSelectsAndAClickDecidesForItsButton)
{
    BuildCommon();
    CCommonWinTypeC& win = GetCommonWinC();
    ASSERT_TRUE(win.Open());
    ASSERT_TRUE(Settle());
    // The cursor uses the 960 x 544 screen and the rectangles a larger scale: 240 x 2 = 480 and
    // 272 x 1080 / 544 = 540, the point given for the yes rectangle.
    SetCursorPosition(240, 272);  // over yes
    Frame();
    EXPECT_TRUE(win.GetButton(0).IsSelected()) << "hover";
    // Press and release are put in separate frames, so each is sampled on its own as with a real
    // click.
    m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 0});
    Frame();
    m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 0});
    Frame();
    EXPECT_EQ(win.GetAnswer(), 1);
    ASSERT_TRUE(Closed());

    // A click on no while yes is selected answers no.
    ASSERT_TRUE(win.Open());
    ASSERT_TRUE(Settle());
    // With the default left in place, an answer of 0 would not show that the pointer chose the
    // button.
    win.SelectFirst(false);
    SetCursorPosition(720, 272);
    Frame();
    m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 0});
    Frame();
    m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 0});
    Frame();
    EXPECT_EQ(win.GetAnswer(), 0);
    ASSERT_TRUE(Closed());
}

// The windows that stand over another screen (the save/load list's rows and
// its description frame, the message box's and the notice's windows) are
// opaque inside their edges: the screen behind does not show through them.
TEST(CommonUiArt, WindowsOverAnotherScreenAreOpaque)
{
    const std::vector<UiElementDesc> elements = CommonUiElements();
    const struct {
        const char* pszElement;
        size_t uEntry;  // in texture set 0
    } windows[] = {{"SAVELOAD", 0},     {"COMMON_WIN_B", 0}, {"NOTIFY_WIN_A", 0},
                   {"NOTIFY_WIN_B", 0}, {"NOTIFY_WIN_C", 2}, {"COMMON_WIN_C", 2}};
    for (const auto& w : windows) {
        const auto it = std::find_if(elements.begin(), elements.end(),
                                     [&](const UiElementDesc& e) { return e.name == w.pszElement; });
        // These checks must be ASSERTs: going on would dereference the end iterator or index past
        // the last picture.
        ASSERT_NE(it, elements.end()) << w.pszElement;
        ASSERT_FALSE(it->textureImages.empty()) << w.pszElement;
        ASSERT_GT(it->textureImages[0].size(), w.uEntry) << w.pszElement;
        // The least alpha is compared, so a single see-through pixel inside the edge is enough to
        // fail.
        EXPECT_EQ(test_support::LeastInnerAlpha(it->textureImages[0][w.uEntry]), 1.0f) << w.pszElement;
    }
}

// A message box window fades in and out with its text: it never stands
// whole and empty while one box closes and the next opens.
TEST(CommonUiArt, MessageWindowsFadeWithTheirText)
{
    const std::vector<UiElementDesc> elements = CommonUiElements();
    for (const char* pszElement : {"NOTIFY_WIN_C", "COMMON_WIN_C"}) {
        const auto it = std::find_if(elements.begin(), elements.end(),
                                     [&](const UiElementDesc& e) { return e.name == pszElement; });
        ASSERT_NE(it, elements.end()) << pszElement;
        // Clip 2 is read below, so fewer than three clips must end the test here.
        ASSERT_GE(it->clips.size(), 3u) << pszElement;
        EXPECT_EQ(it->clips[0].fAlphaFrom, 0.0f) << pszElement << ": in starts unseen";
        EXPECT_EQ(it->clips[0].fAlphaTo, 1.0f) << pszElement << ": in ends whole";
        EXPECT_EQ(it->clips[2].fAlphaFrom, 1.0f) << pszElement << ": out starts whole";
        EXPECT_EQ(it->clips[2].fAlphaTo, 0.0f) << pszElement << ": out ends unseen";
    }
}

}  // namespace
