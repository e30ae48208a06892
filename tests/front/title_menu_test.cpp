// The title screen's widgets on the title package: press start, the menu's
// entries, locked modes, the new-game path with its parameter words, the
// sub-menu's first choice, quitting, and damaged packages.
#include <algorithm>
#include <cmath>

#include "support/art_alpha.h"
#include "front/front_fixture.h"
#include "front/title_task.h"
#include "platform/image_file.h"
#include "system/app_state.h"
#include "ui/msgbox.h"
#include "system/scene_switcher.h"

namespace {

using namespace fronttest;

std::vector<UiElementDesc>::const_iterator FindElement(const std::vector<UiElementDesc>& elements, const char* pszName)
{
    return std::find_if(elements.begin(), elements.end(), [&](const UiElementDesc& e) { return e.name == pszName; });
}

class TitleMenu : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        ResetSceneState();
        ClearQuitRequest();
    }
    void TearDown() override
    {
        Title().Release();
        MsgBoxReset();
        ClearQuitRequest();
        ResetSceneState();
        FrontTest::TearDown();
    }
    static CTitleScreen& Title() { return GetTitleScreen(); }
    CTitleBaseJntUi& Menu() { return Title().GetMenu(); }

    void Build(const std::vector<u8>& package)
    {
        Title().Init();
        if (!package.empty()) {
            LoadImage(Title().GetPack(), GetGameMem()->GetPool(TITLE_POOL_NAME), package);
        }
        Title().Bind();
    }
    void Build() { Build(WriteUiPackage(TitleUiElements())); }

    // One frame as the title task runs it, with the message box stepped as
    // the common user interface steps it.
    void Frame()
    {
        SampleInput();
        MsgBoxUpdate();
        Title().Update(1.0f);
        Title().Calc();
        Title().Draw();
    }
    // Frames until the condition holds (at most 200).
    template <class F>
    bool Until(F done)
    {
        for (s32 f = 0; f < 200; ++f) {
            if (done()) {
                return true;
            }
            Frame();
        }
        return done();
    }
    void OpenMenu()
    {
        Title().OpenMenu();
        Title().ResetMenuResult();
        ASSERT_TRUE(Until([&] { return Menu().IsLooping(); }));
    }
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    std::string Help() { return Menu().GetHelpTextPtr() ? Menu().GetHelpTextPtr() : "(null)"; }
};

TEST_F(TitleMenu, PressIsTakenOnlyWhileTheLogoLoops)
{
    Build();
    CTitleLogo& logo = Title().GetLogo();
    Title().OpenLogo();
    ASSERT_TRUE(logo.IsState(0));
    Tap(kDecide);
    EXPECT_EQ(Title().GetPressResult(), -1) << "not looping yet";
    ASSERT_TRUE(Until([&] { return logo.IsLooping(); }));
    Tap(kStart);
    EXPECT_EQ(Title().GetPressResult(), 0) << "start counts as decide";
    Title().AcceptPress();
    EXPECT_TRUE(logo.IsState(4));
    ASSERT_TRUE(Until([&] { return !logo.IsPlaying(); })) << "the accept flash ends";
}

// The new-game question and the content switches' panel and description
// stand over the menu: nothing of the menu shows through their windows.
TEST(TitleArt, TheWindowsOverTheMenuAreOpaque)
{
    const std::vector<UiElementDesc> elements = TitleUiElements();
    for (const char* pszName : {"CONFIRM", "DLC", "WIN_DLC"}) {
        SCOPED_TRACE(pszName);
        const auto window = FindElement(elements, pszName);
        ASSERT_NE(window, elements.end());
        ASSERT_FALSE(window->textureImages.empty());
        ASSERT_FALSE(window->textureImages[0].empty());
        EXPECT_EQ(test_support::LeastInnerAlpha(window->textureImages[0][0]), 1.0f);
    }
}

// Once the menu comes, the name stands aside whole: its frame inside the
// screen (y -272..272) and above the menu's panel.
TEST_F(TitleMenu, TheNameStandsWholeOnScreenAboveTheMenuWhenAside)
{
    const std::vector<UiElementDesc> elements = TitleUiElements();
    const auto title = FindElement(elements, "TITLE");
    const auto help = FindElement(elements, "HELP");
    ASSERT_NE(title, elements.end());
    ASSERT_NE(help, elements.end());
    const auto name = std::find_if(title->modelQuads.at(0).begin(), title->modelQuads.at(0).end(),
                                   [](const UiQuadDesc& q) { return q.node == "j_logo"; });
    const auto rest = std::find_if(title->nodes.begin(), title->nodes.end(),
                                   [](const UiNodeDesc& n) { return n.name == "j_logo"; });
    ASSERT_NE(name, title->modelQuads[0].end());
    ASSERT_NE(rest, title->nodes.end());
    const UiQuadDesc& panel = help->modelQuads.at(0).at(0);
    const f32 fPanelTop = panel.fY + panel.fH * 0.5f;

    Build();
    CTitleLogo& logo = Title().GetLogo();
    Title().OpenLogo();
    ASSERT_TRUE(Until([&] { return logo.IsLooping(); }));
    Title().MoveLogoAside();
    ASSERT_TRUE(Until([&] { return logo.IsState(3); })) << "aside, looping";
    Frame();
    const s32 iNode = logo.FindNodeIndex(0, "j_logo");
    ASSERT_GE(iNode, 0);
    Matrix44 m;
    m.InitIdentity();
    logo.GetNodeMatrix(&m, 0, iNode);
    // The quad's corners are bound at the node's rest place.
    const f32 fUp = name->fY + name->fH * 0.5f - rest->fY;
    const f32 fDown = name->fY - name->fH * 0.5f - rest->fY;
    const f32 fTop = m.GetRowPtr(3)->GetY() + m.GetRowPtr(1)->GetY() * fUp;
    const f32 fBottom = m.GetRowPtr(3)->GetY() + m.GetRowPtr(1)->GetY() * fDown;
    EXPECT_LE(fTop, 272.0f) << "the frame's top edge is on screen";
    EXPECT_GE(fBottom, fPanelTop) << "the frame stands clear of the menu's panel";
    EXPECT_GT(fTop, fBottom) << "the name is shown, not flattened";
}

TEST_F(TitleMenu, CursorWrapsByKeysAndTheHoverWinsOverTheKeys)
{
    Build();
    OpenMenu();
    EXPECT_EQ(Menu().GetCursor(), 0);
    EXPECT_EQ(Help(), "help 0");
    Tap(kUp);
    EXPECT_EQ(Menu().GetCursor(), 5) << "up from 0 wraps";
    EXPECT_EQ(Help(), "help 5");
    Tap(kDown);
    EXPECT_EQ(Menu().GetCursor(), 0) << "down from 5 wraps";
    // A held key repeats after 12 frames.
    m_pad.Hold(kDown);
    for (s32 f = 0; f < 12; ++f) {
        Frame();
    }
    EXPECT_EQ(Menu().GetCursor(), 1);
    Frame();
    EXPECT_EQ(Menu().GetCursor(), 2);
    m_pad.Release();
    // Hover and a repeat in the same frame: the pointer wins.
    PointAt("Top_Exit");
    Tap(kUp);
    EXPECT_EQ(Menu().GetCursor(), 5);
    // Cancel in the entry list does nothing.
    Tap(kCancel);
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_LIST);
    EXPECT_EQ(Menu().GetResult(), -1);
}

// A notice of the system's own (a failed save of the settings) over the
// list: the list takes no key until it is closed.
TEST_F(TitleMenu, TheListTakesNoKeysUnderAMessageBox)
{
    Build();
    OpenMenu();
    MsgBoxSetText("not saved");
    MsgBoxOpen(MSGBOX_NOTICE);
    Tap(kDown);
    Tap(kDecide);
    EXPECT_EQ(Menu().GetCursor(), 0);
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_LIST) << "the press that closes the notice opens no entry";
    ASSERT_TRUE(CloseBox());
    Tap(kDown);
    EXPECT_EQ(Menu().GetCursor(), 1);
}

TEST_F(TitleMenu, TheHighlightIsAVisiblePictureDrawnAtTheCurrentEntry)
{
    Build();
    OpenMenu();
    const CModelInst* pSelect = Menu().GetSelect().GetModelInst(0, -1);
    ASSERT_NE(pSelect, nullptr);
    ASSERT_NE(pSelect->GetTexture(), nullptr);
    const TextureEntry* pEntry = pSelect->GetTexture()->GetEntry(0);
    ASSERT_NE(pEntry, nullptr);
    const u32 uHighlight = Serial(pEntry->GetTexture());
    // The highlight's placement (its world-view-projection) in the next frame.
    auto placement = [&]() {
        const size_t uMark = Draws().size();
        Frame();
        const std::vector<plat::DrawRecord> draws = Draws();
        for (size_t i = uMark; i < draws.size(); ++i) {
            if (draws[i].Ok() && draws[i].Texture(0) == uHighlight) {
                const f32* p = draws[i].VsConstant(8);
                return std::vector<f32>(p, p + 16);
            }
        }
        return std::vector<f32>();
    };
    const std::vector<f32> atStory = placement();
    ASSERT_EQ(atStory.size(), 16u) << "the highlight is drawn";
    Tap(kUp);
    ASSERT_EQ(Menu().GetCursor(), 5);
    const std::vector<f32> atQuit = placement();
    ASSERT_EQ(atQuit.size(), 16u);
    EXPECT_NE(atStory, atQuit) << "the highlight moves with the cursor";
    // The picture is not empty: some texel of it is opaque (RGBA or BGRA:
    // alpha is every fourth byte).
    plat::Texture* pTexture = pEntry->GetTexture();
    ASSERT_NE(pTexture, nullptr);
    plat::SurfaceDesc desc{};
    ASSERT_EQ(pTexture->GetLevelDesc(0, &desc), plat::RESULT_OK);
    plat::LockedRect locked{};
    ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, 0), plat::RESULT_OK);
    u32 uOpaque = 0;
    for (u32 y = 0; y < desc.uHeight; ++y) {
        const u8* pRow = static_cast<const u8*>(locked.pBits) + size_t(y) * size_t(locked.iPitch);
        for (u32 x = 0; x < desc.uWidth; ++x) {
            uOpaque += pRow[4 * x + 3] > 128 ? 1u : 0u;
        }
    }
    pTexture->UnlockRect(0);
    EXPECT_GT(uOpaque, desc.uWidth * desc.uHeight / 2) << "a highlight that shows";
}

TEST_F(TitleMenu, LockedModesAnswerOnlyWithTheErrorAndHelpSix)
{
    Build();
    OpenMenu();
    for (s32 iEntry : {TITLE_ENTRY_VS, TITLE_ENTRY_TOWER}) {
        while (Menu().GetCursor() != iEntry) {
            Tap(kDown);
        }
        EXPECT_EQ(Help(), "help 6") << iEntry;
        Tap(kDecide);
        EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_LIST) << iEntry;
        EXPECT_EQ(Menu().GetResult(), -1);
        EXPECT_EQ(GetSaveMode(), SAVE_MODE_NONE) << "no load starts";
    }
    // Unlocked, its own help text.
    SetFlag("TowerMode", 1);
    Tap(kUp);
    Tap(kDown);
    EXPECT_EQ(Help(), "help 2");
}

TEST_F(TitleMenu, ModesWithoutASlotFileShowTheNoticeAndWithOneStartALoad)
{
    SetFlag("VSMode", 1);
    Build();
    OpenMenu();
    Tap(kDown);
    Tap(kDecide);
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_NO_DATA);
    Frame();
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_NO_DATA_WAIT) << "the notice is up";
    EXPECT_FALSE(MsgBoxIsClosed());
    Frame();
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_NO_DATA_WAIT);
    MsgBoxForceClose();
    ASSERT_TRUE(Until([&] { return Menu().GetSubState() == TITLE_SUB_LIST; })) << "back once it closes";

    WriteSlotFile(7);
    Tap(kDecide);
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_MODE_LOAD);
    EXPECT_EQ(GetSaveMode(), SAVE_MODE_GAME_LOAD);
}

TEST_F(TitleMenu, SubMenuStartsOnContinueOnlyWhenASlotFileExists)
{
    Build();
    EXPECT_EQ(Menu().GetSubMenu().GetChoice(), 0);
    Title().Release();
    WriteSlotFile(0);
    Build();
    EXPECT_EQ(Menu().GetSubMenu().GetChoice(), 1);
}

TEST_F(TitleMenu, NewGameConfirmPostsWordsAndCancelsStepBack)
{
    Build();
    OpenMenu();
    Tap(kDecide);
    ASSERT_EQ(Menu().GetSubState(), TITLE_SUB_NEW_GAME);
    CTitleSubMenuUi& sub = Menu().GetSubMenu();
    ASSERT_TRUE(Until([&] { return sub.IsChoosing(); }));
    // Cancel in the sub-menu closes it.
    Tap(kCancel);
    Frame();
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_LIST);
    ASSERT_TRUE(Until([&] { return Menu().IsLooping(); }));

    Tap(kDecide);
    ASSERT_TRUE(Until([&] { return sub.IsChoosing(); }));
    sub.ResetResult();
    Tap(kDecide);  // new game (choice 0)
    Frame();
    ASSERT_EQ(Menu().GetSubState(), TITLE_SUB_CONFIRM);
    CTitleSubMenu2Ui& choice = Menu().GetConfirm().GetChoice();
    ASSERT_TRUE(Until([&] { return choice.IsChoosing(); }));
    Tap(kDown);
    EXPECT_EQ(choice.GetChoice(), 1);
    // Cancel in the confirm window: back to the sub-menu, its choice kept.
    Tap(kCancel);
    Frame();
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_NEW_GAME);
    EXPECT_EQ(sub.GetChoice(), 0);
    ASSERT_TRUE(Until([&] { return sub.IsChoosing(); }));
    Tap(kDecide);
    Frame();
    ASSERT_EQ(Menu().GetSubState(), TITLE_SUB_CONFIRM);
    ASSERT_TRUE(Until([&] { return choice.IsChoosing(); }));
    EXPECT_EQ(choice.GetChoice(), 0) << "the choice starts again on 0";
    PointAt("New_Candi");
    Frame();
    EXPECT_EQ(choice.GetChoice(), 1) << "hover selects";
    Tap(kDecide);
    Frame();
    Frame();
    EXPECT_EQ(Menu().GetResult(), 0);
    EXPECT_EQ(Title().GetMenuCursor(), TITLE_ENTRY_STORY);
    EXPECT_EQ(GetSceneParams()[0], 0);
    EXPECT_EQ(GetSceneParams()[1], 1);
}

// The sub-menu's cursor is drawn from the pass it opens in, so a key pressed
// while the window still comes in counts: the cursor moves at once and the
// lit plate follows when the window settles. The press that opened the
// window decides nothing in it.
TEST_F(TitleMenu, SubMenuTakesAStepWhileItComesIn)
{
    Build();
    OpenMenu();
    CTitleSubMenuUi& sub = Menu().GetSubMenu();
    ASSERT_EQ(sub.GetChoice(), 0) << "no slot file: new game first";
    Tap(kDecide);
    ASSERT_EQ(Menu().GetSubState(), TITLE_SUB_NEW_GAME);
    EXPECT_EQ(sub.GetResult(), -1) << "the opening press is not the sub-menu's";
    ASSERT_TRUE(sub.IsState(0)) << "still coming in";
    Tap(kDown);
    EXPECT_TRUE(sub.IsState(0)) << "the step does not cut the window's opening";
    EXPECT_EQ(sub.GetChoice(), 1);
    ASSERT_TRUE(Until([&] { return sub.IsChoosing(); }));
    EXPECT_TRUE(sub.IsState(3)) << "the plate lights continue";
    EXPECT_EQ(sub.GetResult(), -1);
}

// The new game / continue window, on the story entry's sub-menu anchor: the
// cursor's arrow at its widest nudge and the two plates stand inside the
// window's frame with a margin, and the window's top stays under the
// name's frame while the name stands aside above the menu.
TEST(TitleSubMenuArt, TheWindowHoldsTheCursorAndPlatesClearOfItsFrameAndOfTheName)
{
    const std::vector<UiElementDesc> elements = TitleUiElements();
    const auto sub = FindElement(elements, "SUBMENU");
    const auto title = FindElement(elements, "TITLE");
    ASSERT_NE(sub, elements.end());
    ASSERT_NE(title, elements.end());
    const std::vector<UiQuadDesc>& quads = sub->modelQuads.at(0);
    const auto window = std::find_if(quads.begin(), quads.end(), [](const UiQuadDesc& q) { return q.iMaterial == 0; });
    ASSERT_NE(window, quads.end());

    // The frame's width in layout units: along the picture's middle row, the
    // edge texels from its left up to the first texel of the body's colour
    // (the frame is as many texels wide on every side).
    plat::DecodedImage image;
    const std::vector<u8>& png = sub->textureImages.at(0).at(0);
    ASSERT_EQ(plat::DecodeImageFile(png.data(), png.size(), &image), plat::RESULT_OK);
    const plat::ImageLevel& l = image.levels.at(0);
    auto texel = [&](u32 x) { return &l.bytes[size_t(l.uHeight / 2) * l.uPitch + 4 * size_t(x)]; };
    const u8* pBody = texel(l.uWidth / 2);
    u32 uEdge = 0;
    while (uEdge < l.uWidth / 2 && !std::equal(pBody, pBody + 4, texel(uEdge))) {
        ++uEdge;
    }
    const f32 fEdgeX = f32(uEdge) * window->fW / f32(l.uWidth);
    const f32 fEdgeY = f32(uEdge) * window->fH / f32(l.uHeight);
    ASSERT_GT(fEdgeX, 0.0f);
    ASSERT_GT(fEdgeY, 0.0f);
    const f32 fInLeft = window->fX - window->fW * 0.5f + fEdgeX;
    const f32 fInRight = window->fX + window->fW * 0.5f - fEdgeX;
    const f32 fInTop = window->fY + window->fH * 0.5f - fEdgeY;
    const f32 fInBottom = window->fY - window->fH * 0.5f + fEdgeY;
    constexpr f32 kMargin = 4.0f;  // five pixels of the 1280-wide window

    // The cursor: the arrow's quad at the choice's node, nudged by its loop.
    const std::vector<UiElementDesc> common = CommonUiElements();
    const auto cursor = FindElement(common, "CUR_WIDTH");
    ASSERT_NE(cursor, common.end());
    const UiQuadDesc& arrow = cursor->modelQuads.at(0).at(0);
    f32 fNudge = 0.0f;
    for (const UiClipDesc& clip : cursor->clips) {
        for (const UiNodeKeyDesc& k : clip.nodeKeys) {
            if (k.iList == 0) fNudge = std::max({fNudge, std::abs(k.fFrom), std::abs(k.fTo)});
        }
    }
    for (const UiNodeDesc& n : sub->nodes) {
        SCOPED_TRACE(n.name);
        EXPECT_GE(n.fX - arrow.fW * 0.5f - fNudge, fInLeft + kMargin) << "the arrow clear of the left edge";
        EXPECT_LE(n.fY + arrow.fH * 0.5f, fInTop - kMargin);
        EXPECT_GE(n.fY - arrow.fH * 0.5f, fInBottom + kMargin);
    }
    for (const UiQuadDesc& q : quads) {
        if (q.iMaterial == 0) continue;
        SCOPED_TRACE("material " + std::to_string(q.iMaterial));
        EXPECT_GE(q.fX - q.fW * 0.5f, fInLeft + kMargin);
        EXPECT_LE(q.fX + q.fW * 0.5f, fInRight - kMargin) << "the plate's frame clear of the window's";
        EXPECT_LE(q.fY + q.fH * 0.5f, fInTop - kMargin);
        EXPECT_GE(q.fY - q.fH * 0.5f, fInBottom + kMargin);
    }

    // The name aside: its quad bound at its node's rest place, raised and
    // scaled by the aside loop (clip 3).
    const auto name = std::find_if(title->modelQuads.at(0).begin(), title->modelQuads.at(0).end(),
                                   [](const UiQuadDesc& q) { return q.node == "j_logo"; });
    const auto rest = std::find_if(title->nodes.begin(), title->nodes.end(),
                                   [](const UiNodeDesc& n) { return n.name == "j_logo"; });
    ASSERT_NE(name, title->modelQuads[0].end());
    ASSERT_NE(rest, title->nodes.end());
    f32 fRise = 0.0f, fScale = 1.0f;
    for (const UiNodeKeyDesc& k : title->clips.at(3).nodeKeys) {
        if (k.node == "j_logo" && k.iList == 1) fRise = k.fFrom;
        if (k.node == "j_logo" && k.iList == 7) fScale = k.fFrom;
    }
    const f32 fNameBottom = rest->fY + fRise + fScale * (name->fY - name->fH * 0.5f - rest->fY);
    EXPECT_LE(kTitleSubAnchorY + window->fY + window->fH * 0.5f, fNameBottom - 2.0f)
        << "the window's top stands apart from the name's frame";
}

// The confirm window's two choices stand side by side: left and right step
// them as up and down do; the sub-menu's stand one above the other.
TEST_F(TitleMenu, ConfirmChoiceStepsWithEveryArrowKey)
{
    Build();
    OpenMenu();
    Tap(kDecide);
    CTitleSubMenuUi& sub = Menu().GetSubMenu();
    ASSERT_TRUE(Until([&] { return sub.IsChoosing(); }));
    Tap(kRight);
    EXPECT_EQ(sub.GetChoice(), 0) << "left and right leave the stacked sub-menu alone";
    Tap(kDecide);
    Frame();
    ASSERT_EQ(Menu().GetSubState(), TITLE_SUB_CONFIRM);
    CTitleSubMenu2Ui& choice = Menu().GetConfirm().GetChoice();
    ASSERT_TRUE(Until([&] { return choice.IsChoosing(); }));
    struct Step {
        u32 uKey;
        s32 iChoice;
    };
    for (const Step& step : {Step{kRight, 1}, Step{kRight, 0}, Step{kLeft, 1}, Step{kLeft, 0}, Step{kUp, 1},
                             Step{kDown, 0}}) {
        Tap(step.uKey);
        EXPECT_EQ(choice.GetChoice(), step.iChoice) << "key " << step.uKey;
    }
    EXPECT_EQ(choice.GetResult(), -1) << "stepping decides nothing";
}

TEST_F(TitleMenu, QuitEndsAtOnceWithoutAQuestion)
{
    Build();
    OpenMenu();
    Tap(kUp);
    ASSERT_EQ(Menu().GetCursor(), TITLE_ENTRY_QUIT);
    Tap(kDecide);
    EXPECT_TRUE(IsQuitRequested());
}

TEST_F(TitleMenu, ConfigurationEntryReturnsWhenTheScreenIsNotActive)
{
    Build();
    OpenMenu();
    for (s32 i = 0; i < TITLE_ENTRY_CONFIG; ++i) {
        Tap(kDown);
    }
    Tap(kDecide);
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_CONFIG_OPEN);
    Frame();
    Frame();
    EXPECT_EQ(Menu().GetSubState(), TITLE_SUB_LIST) << "the screen closed at once";
}

// Packages cut short or missing elements bind without reading past their
// bytes (the sanitizer watches) and the widgets stay empty where data is
// gone. Without the help, sub-menu or DLC elements the logo still waits for
// a press and the menu still answers; whatever the damage, releasing the
// screen gives back every arena block it took.
TEST_F(TitleMenu, DamagedPackagesBuildWithoutReadingOutOfBounds)
{
    struct Case {
        std::string sWhat;
        std::vector<u8> bytes;
        bool bAnswers;
    };
    const std::vector<u8> whole = WriteUiPackage(TitleUiElements());
    std::vector<Case> cases;
    for (size_t uCut : {size_t(0), size_t(7), size_t(12), whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(uCut),
                         std::vector<u8>(whole.begin(), whole.begin() + std::ptrdiff_t(uCut)), false});
    }
    for (const char* pszMissing : {"HELP", "SUBMENU", "SUBMENU2", "DLC", "WIN_DLC", "TITLE"}) {
        std::vector<UiElementDesc> elements = TitleUiElements();
        std::erase_if(elements, [&](const UiElementDesc& e) { return e.name == pszMissing; });
        const std::string sMissing = pszMissing;
        cases.push_back({"without " + sMissing, WriteUiPackage(elements), sMissing != "HELP" && sMissing != "TITLE"});
    }
    cases.push_back({"whole", whole, true});
    std::vector<size_t> blocks;
    for (s32 a = 0; a < ARENA_COUNT; ++a) {
        blocks.push_back(ArenaBlocks(a));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        Build(c.bytes);
        CTitleLogo& logo = Title().GetLogo();
        if (c.bAnswers) {
            Title().OpenLogo();
            ASSERT_TRUE(Until([&] { return logo.IsLooping(); })) << "the logo never waits for a press";
            Tap(kStart);
            EXPECT_EQ(Title().GetPressResult(), 0);
            Title().AcceptPress();
            ASSERT_TRUE(Until([&] { return !logo.IsPlaying(); })) << "the accept flash never ends";
            OpenMenu();
            Tap(kUp);
            EXPECT_EQ(Menu().GetCursor(), TITLE_ENTRY_QUIT) << "up from the first entry wraps";
            Tap(kDecide);
            EXPECT_TRUE(IsQuitRequested());
            ClearQuitRequest();
        } else {
            // Both widgets opened at once and a decide on the way: whatever
            // is left of them is driven over their empty parts.
            Title().OpenLogo();
            Title().OpenMenu();
            for (s32 f = 0; f < 30; ++f) {
                if (f == 10) {
                    m_pad.Tap(kDecide);
                }
                Frame();
            }
            ClearQuitRequest();
        }
        Title().Release();
        for (s32 a = 0; a < ARENA_COUNT; ++a) {
            EXPECT_EQ(ArenaBlocks(a), blocks[size_t(a)]) << "arena " << a;
        }
    }
}

}  // namespace

namespace {

// The new game / continue window: in the states of a choice (1 and 2 for
// the first, 3 and 4 for the second) the only quad drawn besides the
// window and the two labels is the plate lighting that choice's row, drawn
// before its label so that the label stays readable on it.
TEST(TitleSubMenuArt, ThePlateLightsTheCursorsChoiceUnderItsLabel)
{
    const std::vector<UiElementDesc> elements = TitleUiElements();
    const auto sub = FindElement(elements, "SUBMENU");
    ASSERT_NE(sub, elements.end());
    ASSERT_EQ(sub->modelQuads.size(), 1u);
    const std::vector<UiQuadDesc>& quads = sub->modelQuads[0];
    const struct {
        s32 iState;
        s32 iChoice;
    } kCases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("state " + std::to_string(c.iState));
        ASSERT_LT(size_t(c.iState), sub->clips.size());
        const std::vector<f32>& alpha = sub->clips[size_t(c.iState)].materialAlpha;
        const s32 iLabel = 1 + c.iChoice;  // materials 1 and 2: the two labels
        size_t uLabel = quads.size();
        std::vector<size_t> extras;
        for (size_t q = 0; q < quads.size(); ++q) {
            const s32 m = quads[q].iMaterial;
            if (m == iLabel) uLabel = q;
            const bool bDrawn = alpha.empty() || (size_t(m) < alpha.size() && alpha[size_t(m)] > 0.0f);
            if (bDrawn && m > 2) extras.push_back(q);
        }
        ASSERT_LT(uLabel, quads.size());
        ASSERT_EQ(extras.size(), 1u);
        EXPECT_EQ(quads[extras[0]].fY, quads[uLabel].fY) << "the plate is on the other choice's row";
        EXPECT_LT(extras[0], uLabel) << "the plate is drawn over the label";
    }
}

// The locked mode's label keeps its padlock clear of the selection arrow: the
// arrow is the white mark at the highlight's left end (the highlight centred
// on the entry's anchor, at its widest pulse while lit), the padlock the
// leftmost ink of the label's picture, shown on the VS entry's plate.
TEST(TitleArt, LockedPadlockStandsClearOfTheSelectionArrow)
{
    const std::vector<UiElementDesc> elements = TitleUiElements();
    const auto menu = FindElement(elements, "MENU");
    const auto select = FindElement(elements, "SELECT");
    ASSERT_NE(menu, elements.end());
    ASSERT_NE(select, elements.end());
    // Columns of a picture, from the left, where some texel passes the test.
    auto columns = [](const std::vector<u8>& png, bool (*ink)(const u8*), s32* pFirst, s32* pLast, s32* pWidth) {
        plat::DecodedImage image;
        ASSERT_EQ(plat::DecodeImageFile(png.data(), png.size(), &image), plat::RESULT_OK);
        ASSERT_EQ(image.info.eFormat, plat::FMT_A8R8G8B8);
        const plat::ImageLevel& l = image.levels.at(0);
        *pFirst = -1;
        *pLast = -1;
        *pWidth = s32(l.uWidth);
        for (u32 x = 0; x < l.uWidth; ++x) {
            for (u32 y = 0; y < l.uHeight; ++y) {
                if (ink(&l.bytes[size_t(y) * l.uPitch + 4 * size_t(x)])) {
                    if (*pFirst < 0) *pFirst = s32(x);
                    *pLast = s32(x);
                    break;
                }
            }
        }
    };
    // The label: entry 6 of the menu's set, on the VS plate (material 1).
    ASSERT_GT(menu->textureImages.at(0).size(), 6u);
    s32 iLockFirst = 0, iLockLast = 0, iLockWidth = 0;
    columns(menu->textureImages[0][6], [](const u8* p) { return p[3] > 128; }, &iLockFirst, &iLockLast, &iLockWidth);
    ASSERT_GE(iLockFirst, 0);
    const auto plate = std::find_if(menu->modelQuads.at(0).begin(), menu->modelQuads[0].end(),
                                    [](const UiQuadDesc& q) { return q.iMaterial == 1; });
    ASSERT_NE(plate, menu->modelQuads[0].end());
    const f32 fPadlockLeft = plate->fX - 0.5f * plate->fW + f32(iLockFirst) * plate->fW / f32(iLockWidth);

    // The arrow: pure white texels of the highlight's picture.
    s32 iArrowFirst = 0, iArrowLast = 0, iArrowWidth = 0;
    columns(select->textureImages.at(0).at(0),
            [](const u8* p) { return p[3] > 128 && p[0] == 255 && p[1] == 255 && p[2] == 255; }, &iArrowFirst,
            &iArrowLast, &iArrowWidth);
    ASSERT_GE(iArrowFirst, 0);
    ASSERT_LT(iArrowLast, iArrowWidth / 2) << "the arrow is at the left end";
    const UiQuadDesc& bar = select->modelQuads.at(0).at(0);
    f32 fPulse = 1.0f;
    for (const UiNodeKeyDesc& k : select->clips.at(1).nodeKeys) {
        if (k.iList == 6) fPulse = std::max({fPulse, k.fFrom, k.fTo});
    }
    const f32 fArrowRight = plate->fX + fPulse * (bar.fX - 0.5f * bar.fW + f32(iArrowLast + 1) * bar.fW / f32(iArrowWidth));
    EXPECT_GT(fPadlockLeft, fArrowRight + 4.0f) << "padlock from " << fPadlockLeft << ", arrow to " << fArrowRight;
}

}  // namespace
