// Tutorial pages with scripted input: a page of each kind to its end, the
// page texts split on the page escape, the seen mark and its save, the wait
// on the autosave, and pages whose record is cut short or of no kind.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/game_text.h"
#include "graphics/font.h"
#include "graphics/ctexture.h"
#include "support/demo_font.h"
#include "system/ccatasset.h"
#include "tools/mouse_rect_writer.h"
#include "tools/text_table_writer.h"
#include "tools/tutorial_art.h"
#include "tools/tutorial_package_writer.h"
#include "tools/ui_package_writer.h"
#include "ui_load_fixture.h"

namespace {

// Stands in for the game's text files from memory. A test fills the map before the tables are
// bound, and the view handed out points straight into the map's bytes, so an entry must not be
// changed or erased while something still reads it.
class CTutorialTexts : public CGameTextLinks {
public:
    ByteView FindTextFile(const char* pszName) override
    {
        // A name with no entry gives an empty view, so a missing file looks the same as a file
        // without bytes.
        const auto it = files.find(pszName);
        return it == files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    std::map<std::string, std::vector<u8>> files;
};

class Tutorials : public UiLoadTest {
protected:
    // The base set-up runs first because it makes the data folder and the registry that the steps
    // below write into. The texts are put in the map and linked before the tables are bound, since
    // binding reads through the link.
    void SetUp() override
    {
        UiLoadTest::SetUp();
        // One key may hold several texts. The two "tuto04" entries become three text pages,
        // "Move.", "Attack." and "Guard.", because the first one carries a page escape.
        m_texts.files["TUTORIAL"] = WriteTextTable({
            TextEntry("tuto04", "Move.\\p\r\n\nAttack."),  // two pages
            TextEntry("tuto04", "Guard."),
            TextEntry("tuto05", "First text.\\pIts second page."),
            TextEntry("tuto05", "Second text."),
        });
        SetGameTextLinks(&m_texts);
        BindGameTextTables();
        CFnameListWriter list;
        list.Group("UI").Entry({"TUTORIAL", "base"}, "tuto/base.cat");
        WriteData("tuto/base.cat", WriteTutorialBasePackage());
        // The record starts with the page number and the kind, followed by the number of texts
        // (kinds 0 and 1) or pictures (kind 2). The last argument is the number of pictures packed
        // with it.
        AddPage(list, 4, WriteTutorialPackage({4, 0, 2, 0}, 0));
        AddPage(list, 5, WriteTutorialPackage({5, 1, 2, 0}, 2));
        AddPage(list, 6, WriteTutorialPackage({6, 2, 3, 1}, 3));
        AddPage(list, 7, WriteTutorialPackage({7, 2, 1, 0}, 1));
        // Apart from its length this is a good record of kind 2, shaped like page 7's, so if the
        // page is refused it is the cut to 10 bytes that did it.
        std::vector<u8> cut = WriteTutorialPageRecord({8, 2, 1, 0});
        cut.resize(10);
        AddPage(list, 8, WriteTutorialPackageFromRecord(cut, 1));
        // Kind 3 has no controller. The record is whole, so this page gets past the length test
        // that stops page 8.
        AddPage(list, 9, WriteTutorialPackage({9, 3, 1, 0}, 1));
        // The list is parsed once, here, so an entry added to the writer after this line would not
        // reach the registry.
        AddList(list);
    }
    // Takes the set-up down in reverse: the tables go while their link is still set, then the
    // link, then the base. The map is a member and outlives all three steps.
    void TearDown() override
    {
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        UiLoadTest::TearDown();
    }
    // Registers a page and writes its file under one name. Page 4 becomes "tuto04", which is also
    // the key of its texts, so the two digits must match on both sides.
    void AddPage(CFnameListWriter& list, s32 iPage, const std::vector<u8>& package)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "tuto%02d", iPage);
        list.Entry({"TUTORIAL", szName}, std::string("tuto/") + szName + ".cat");
        WriteData(std::string("tuto/") + szName + ".cat", package);
    }
    // One frame: the loads, the page, the message box, the loading screen.
    void Frame(u32 uTrigger = 0)
    {
        // Empties the whole queue, so a load asked for in one frame has ended before the launcher
        // updates in the next.
        PumpLoads();
        SetKeys(uTrigger);
        // The launcher updates before the message box. A box that closes in this frame is
        // therefore noticed by the page's controller in the next one at the earliest.
        m_launcher.Update();
        MsgBoxUpdate();
        GetLoadingScreen().Update();
        GetLoadingScreen().Draw();
        m_launcher.Draw();
        MsgBoxDraw();
        // A trigger lasts one frame. Left set, it would be taken as a new press by the next
        // frame's reader.
        ClearKeys();
    }
    // Tests the condition before each frame and once more after the last, so a condition that
    // already holds costs no frame and iMax frames give iMax + 1 tests. The bound turns a page
    // that hangs into a failed test.
    template <class F>
    bool FramesUntil(F done, s32 iMax = 400)
    {
        for (s32 f = 0; f < iMax; ++f) {
            if (done()) {
                return true;
            }
            Frame();
        }
        return done();
    }
    bool UntilIdle() { return FramesUntil([&] { return m_launcher.IsIdle(); }); }
    // Controllers are shared objects looked up by kind, not owned by a launcher. The result is
    // dereferenced unchecked, so slot 2 must hold a TutorialControllerC.
    static TutorialControllerC& KindC() { return *dynamic_cast<TutorialControllerC*>(GetTutorialController(2)); }
    static TutorialControllerB& KindB() { return *dynamic_cast<TutorialControllerB*>(GetTutorialController(1)); }
    // Element 1 is the left arrow and 2 the right one; element 0 is the panel, whose clip the
    // tests read.
    static bool ArrowShown(s32 i) { return GetTutorialPageUi().IsVisible(i); }

    CTutorialTexts m_texts;
    CTutorialLauncher m_launcher;
};

// The demo data's pages as the data builder writes them, with their texts.
class DemoTutorials : public Tutorials {
protected:
    // Calls UiLoadTest::SetUp and skips the one of Tutorials, so the registry holds the demo pages
    // without the hand-made ones under the same numbers. The inherited TearDown still fits, as the
    // texts are linked the same way.
    void SetUp() override
    {
        UiLoadTest::SetUp();
        m_texts.files["TUTORIAL"] = WriteTextTable(DemoTutorialTexts());
        SetGameTextLinks(&m_texts);
        BindGameTextTables();
        CFnameListWriter list;
        list.Group("UI").Entry({"TUTORIAL", "base"}, "tuto/base.cat");
        WriteData("tuto/base.cat", WriteTutorialBasePackage());
        for (const DemoTutorialPage& p : DemoTutorialPages()) {
            AddPage(list, p.iPage, WriteDemoTutorialPage(p));
        }
        AddList(list);
    }
};

}  // namespace

TEST_F(Tutorials, TextPagesSplitOnThePageEscape)
{
    TutorialControllerA a;
    a.AddPageText("one part");
    // The escape is a backslash and a p as two characters in the text. One call gives two pages
    // here, so the three calls make 1 + 2 + 1 = 4.
    a.AddPageText("left\\p\n\r\nright");
    // A null text still takes a page, an empty one, which keeps the later page numbers in step
    // with the texts.
    a.AddPageText(nullptr);
    ASSERT_EQ(a.GetTextPageCount(), 4);
    EXPECT_STREQ(a.GetTextPage(0), "one part");
    EXPECT_STREQ(a.GetTextPage(1), "left");
    EXPECT_STREQ(a.GetTextPage(2), "right") << "line feeds after the break are dropped";
    EXPECT_STREQ(a.GetTextPage(3), "");

    // A Shift-JIS character whose second byte is a backslash is no escape.
    TutorialControllerA sjis;
    // The bytes are 0x95 0x5C 0x70. The second belongs to the character begun by 0x95, so a search
    // byte by byte would find a break here and make two pages.
    sjis.AddPageText("\x95\\p");
    ASSERT_EQ(sjis.GetTextPageCount(), 1);
    EXPECT_STREQ(sjis.GetTextPage(0), "\x95\\p");
}

TEST_F(Tutorials, TextsStopAtTheBufferAndTheSixteenPages)
{
    TutorialControllerA a;
    const std::string longText(3000, 'x');
    a.AddPageText(longText.c_str());
    EXPECT_EQ(a.GetBytesUsed(), TUTORIAL_TEXT_BYTES);
    // The terminator counts as a used byte, so the longest text is one character shorter than the
    // buffer.
    EXPECT_EQ(std::string(a.GetTextPage(0)).size(), size_t(TUTORIAL_TEXT_BYTES - 1));
    // With the buffer full a text is dropped whole: not even an empty page is added for it.
    a.AddPageText("more");
    EXPECT_EQ(a.GetTextPageCount(), 1) << "no room left";

    TutorialControllerA b;
    std::string many;
    // Twenty breaks and the closing "end" would make 21 pages from 63 characters, so it is the
    // page limit that stops this text and not the buffer.
    for (s32 i = 0; i < 20; ++i) {
        many += "p\\p";
    }
    many += "end";
    b.AddPageText(many.c_str());
    EXPECT_EQ(b.GetTextPageCount(), TUTORIAL_MAX_PAGES);
    b.AddPageText("x");
    EXPECT_EQ(b.GetTextPageCount(), TUTORIAL_MAX_PAGES);
}

TEST_F(Tutorials, KindZeroRunsInTheMessageBoxAndIsMarkedSeen)
{
    ASSERT_FALSE(IsTutorialSeen(4));
    m_launcher.Open(4);
    EXPECT_FALSE(m_launcher.IsIdle());
    // The second open is dropped, not queued: page 5 does not follow when page 4 ends.
    m_launcher.Open(5);
    EXPECT_EQ(m_launcher.GetPage(), 4) << "an open while loading is ignored";
    ASSERT_TRUE(FramesUntil([&] { return m_launcher.GetController() != nullptr; }));
    EXPECT_TRUE(IsTutorialSeen(4)) << "marked when the controller starts";
    EXPECT_EQ(GetSysAutoSave().m_iState, 0) << "a new mark is saved";
    // State 0 is a save in progress and -1 is none. Frame has no step that runs the autosave, so
    // the test ends it by hand; otherwise the page would wait for it until the frame bound.
    GetSysAutoSave().m_iState = -1;
    auto& a = *dynamic_cast<TutorialControllerA*>(GetTutorialController(0));
    EXPECT_EQ(a.GetTextPageCount(), 3);
    ASSERT_TRUE(FramesUntil([] { return MsgBoxGetState() == MSGBOX_INPUT; }));
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_PAGED);
    // Decide turns pages 0 and 1 and closes the box on page 2. The wait for input is skipped after
    // the last page because the box does not come back to it.
    for (s32 p = 0; p < 3; ++p) {
        EXPECT_EQ(MsgBoxGetPage(), p);
        Frame(PAD_DECIDE);
        if (p < 2) {
            ASSERT_TRUE(FramesUntil([] { return MsgBoxGetState() == MSGBOX_INPUT; })) << "page " << p + 1;
            EXPECT_FALSE(MsgBoxIsClosed());
        }
    }
    ASSERT_TRUE(FramesUntil([] { return MsgBoxIsClosed(); })) << "decide on the last page closes the box";
    EXPECT_NE(m_launcher.GetController(), nullptr) << "the page ends with its box, not before";
    ASSERT_TRUE(UntilIdle());
    EXPECT_FALSE(GetTutorialPackLoader().HasPack()) << "the package is released";

    // Seen already: no second save.
    m_launcher.Open(4);
    ASSERT_TRUE(FramesUntil([&] { return m_launcher.GetController() != nullptr; }));
    EXPECT_EQ(GetSysAutoSave().m_iState, -1);
    // The box of the first run is still reported closed at this point. Waiting for that to change
    // makes sure the forced close below hits the new box.
    ASSERT_TRUE(FramesUntil([] { return !MsgBoxIsClosed(); })) << "the page opens its box";
    MsgBoxForceClose();
    ASSERT_TRUE(UntilIdle());
}

TEST_F(Tutorials, TheOpenPageWaitsWhileTheSystemDataIsSaved)
{
    m_launcher.Open(7);
    ASSERT_TRUE(FramesUntil([&] { return m_launcher.GetController() != nullptr; }));
    ASSERT_EQ(GetSysAutoSave().m_iState, 0);
    // The save is left at 0 on purpose, and the step is taken now to be compared after 30 frames.
    // In this controller step 2 takes input, 3 turns the picture and 4 closes the panel.
    const s32 iStep = KindC().GetStepNumber();
    for (s32 f = 0; f < 30; ++f) {
        Frame();
    }
    EXPECT_EQ(KindC().GetStepNumber(), iStep) << "nothing moves while the autosave is busy";
    EXPECT_FALSE(KindC().IsBound());
    GetSysAutoSave().m_iState = -1;
    ASSERT_TRUE(FramesUntil([] { return KindC().GetStepNumber() == 2; }));
    // One picture: no arrows, decide closes at once.
    EXPECT_FALSE(ArrowShown(1));
    EXPECT_FALSE(ArrowShown(2));
    Frame(PAD_DECIDE);
    EXPECT_EQ(KindC().GetStepNumber(), 4);
    ASSERT_TRUE(UntilIdle());
    // The end of a page gives back the shared base package and unbinds the panel, besides
    // releasing the page's own package.
    EXPECT_FALSE(GetTutorialBaseLoader().HasPack());
    EXPECT_FALSE(GetTutorialPageUi().IsBound());
}

TEST_F(Tutorials, KindTwoTurnsPicturesWithArrows)
{
    m_launcher.Open(6);
    ASSERT_TRUE(FramesUntil([&] { return m_launcher.GetController() != nullptr; }));
    GetSysAutoSave().m_iState = -1;
    ASSERT_TRUE(FramesUntil([] { return KindC().GetStepNumber() == 2; }));
    EXPECT_TRUE(IsLoadingScreenClosed());
    EXPECT_EQ(GetTutorialPageUi().GetCurClip(0), 2) << "first clip 1, then the idle loop";
    EXPECT_FALSE(ArrowShown(1)) << "no left arrow on the first picture";
    EXPECT_TRUE(ArrowShown(2));

    Frame(PAD_LEFT);
    EXPECT_EQ(KindC().GetCurrentPicture(), 0) << "left on the first picture does nothing";
    EXPECT_EQ(KindC().GetStepNumber(), 2);

    // The picture number changes in the frame of the press, while step 3 plays the turn. The next
    // key has to wait for step 2.
    Frame(PAD_RIGHT);
    EXPECT_EQ(KindC().GetCurrentPicture(), 1);
    EXPECT_EQ(KindC().GetStepNumber(), 3);
    ASSERT_TRUE(FramesUntil([] { return KindC().GetStepNumber() == 2; }));
    EXPECT_TRUE(ArrowShown(1));
    // The bit 0x80 turns forward like PAD_RIGHT, here from picture 1 to 2, and 0x40 below turns
    // back from 2 to 1.
    Frame(0x80);
    ASSERT_TRUE(FramesUntil([] { return KindC().GetStepNumber() == 2; }));
    EXPECT_EQ(KindC().GetCurrentPicture(), 2);
    EXPECT_FALSE(ArrowShown(2)) << "no right arrow on the last picture";
    Frame(0x40);
    ASSERT_TRUE(FramesUntil([] { return KindC().GetStepNumber() == 2; }));
    EXPECT_EQ(KindC().GetCurrentPicture(), 1);
    // Cancel closes from a middle picture too; the last one need not have been reached.
    Frame(PAD_CANCEL);
    EXPECT_EQ(KindC().GetStepNumber(), 4);
    EXPECT_EQ(GetTutorialPageUi().GetCurClip(0), 5);
    ASSERT_TRUE(UntilIdle());
}

TEST_F(Tutorials, KindOnePicturesFollowTheMessageBoxPages)
{
    m_launcher.Open(5);
    ASSERT_TRUE(FramesUntil([&] { return m_launcher.GetController() != nullptr; }));
    GetSysAutoSave().m_iState = -1;
    EXPECT_EQ(KindB().GetTextPageCount(), 3);
    EXPECT_EQ(KindB().GetPagePicture(0), 0);
    EXPECT_EQ(KindB().GetPagePicture(1), 0) << "both pages of text 0 show picture 0";
    EXPECT_EQ(KindB().GetPagePicture(2), 1);
    // The box and the panel run their own animations, so a key is sent only when both are ready
    // for it.
    ASSERT_TRUE(FramesUntil([] { return MsgBoxGetState() == MSGBOX_INPUT && KindB().GetStepNumber() == 2; }));
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_PAGED_TOP);
    EXPECT_FALSE(ArrowShown(1));
    EXPECT_FALSE(ArrowShown(2));

    // The first decide goes to text page 1, which keeps picture 0. The second goes to page 2 and
    // brings picture 1.
    for (s32 p = 0; p < 2; ++p) {
        Frame(PAD_DECIDE);
        ASSERT_TRUE(FramesUntil([] { return MsgBoxGetState() == MSGBOX_INPUT && KindB().GetStepNumber() == 2; }));
    }
    EXPECT_EQ(MsgBoxGetPage(), 2);
    EXPECT_EQ(KindB().GetCurrentPicture(), 1);
    Frame(PAD_LEFT);  // the box turns back a page
    ASSERT_TRUE(FramesUntil([] { return MsgBoxGetPage() == 1; }));
    // The picture may still be turning or may have finished already, so either state ends the
    // wait. In both the picture number must be 0 by then.
    ASSERT_TRUE(FramesUntil([] { return KindB().GetStepNumber() == 3 || KindB().GetCurrentPicture() == 0; }));
    EXPECT_EQ(KindB().GetCurrentPicture(), 0);
    ASSERT_TRUE(FramesUntil([] { return MsgBoxGetState() == MSGBOX_INPUT && KindB().GetStepNumber() == 2; }));

    MsgBoxForceClose();
    ASSERT_TRUE(UntilIdle()) << "closing the box closes the panel";
    EXPECT_FALSE(GetTutorialPageUi().IsBound());
}

TEST_F(Tutorials, ACutRecordAndAnUnknownKindFinishCleanly)
{
    for (s32 iPage : {8, 9, 10}) {  // 10 has no package at all
        m_launcher.Open(iPage);
        // Open accepts a page without knowing whether it can be shown. Even page 10 is busy at
        // first and is given up in a later update.
        EXPECT_FALSE(m_launcher.IsIdle()) << iPage;
        // Idle comes both after a page shown and after one given up: watch
        // for a controller on the way.
        bool bShown = false;
        // The condition also records what it sees, which works because FramesUntil calls it before
        // every frame.
        ASSERT_TRUE(FramesUntil([&] {
            bShown = bShown || m_launcher.GetController() != nullptr;
            return m_launcher.IsIdle();
        })) << iPage;
        EXPECT_FALSE(bShown) << iPage << ": no controller ran";
        EXPECT_FALSE(GetTutorialPackLoader().HasPack()) << iPage;
        EXPECT_FALSE(IsTutorialSeen(iPage)) << "nothing was shown";
        EXPECT_FALSE(GetLoadingScreen().IsReady()) << "its loading screen has closed";
    }
}

TEST_F(Tutorials, OnePageAtATimeAcrossLaunchers)
{
    CTutorialLauncher other;
    m_launcher.Open(7);
    ASSERT_TRUE(FramesUntil([&] { return m_launcher.GetController() != nullptr; }));
    other.Open(6);
    EXPECT_TRUE(other.IsIdle()) << "the shared pack loader holds another page";
    GetSysAutoSave().m_iState = -1;
    ASSERT_TRUE(FramesUntil([] { return KindC().GetStepNumber() == 2; }));
    Frame(PAD_CANCEL);
    ASSERT_TRUE(UntilIdle());
    other.Open(6);
    EXPECT_FALSE(other.IsIdle());
    // Frame updates m_launcher and not this one, so the second launcher is driven by hand: its
    // loads first, then one update to start the controller.
    PumpLoads();
    other.Update();
    EXPECT_NE(other.GetController(), nullptr) << "free again once the first page has ended";
    GetSysAutoSave().m_iState = -1;
    // Leave it through cancel so the fixture finds everything released.
    bool bCancelled = false;
    for (s32 f = 0; f < 400 && !other.IsIdle(); ++f) {
        PumpLoads();
        // The controller is tested first because KindC is the same object the first page used; its
        // step says something about this page only once this launcher runs it.
        const bool bInput = other.GetController() != nullptr && KindC().GetStepNumber() == 2;
        bCancelled = bCancelled || bInput;
        SetKeys(bInput ? PAD_CANCEL : 0);
        other.Update();
        // The loading screen has to be stepped here as well, since the page reaches input after
        // that screen has closed. No message box is needed for kind 2.
        GetLoadingScreen().Update();
        ClearKeys();
    }
    EXPECT_TRUE(other.IsIdle());
    EXPECT_TRUE(bCancelled) << "the second page was shown and closed by cancel";
}

TEST_F(DemoTutorials, EveryPageOpensWithItsTextsAndPictures)
{
    const std::vector<DemoTutorialPage>& pages = DemoTutorialPages();
    ASSERT_EQ(pages.size(), 16u) << "the list's sixteen rows";
    for (size_t i = 0; i < pages.size(); ++i) {
        const DemoTutorialPage& p = pages[i];
        SCOPED_TRACE(p.iPage);
        // Pages are numbered from 1 without gaps, so index 0 is page 1 and index 15 is page 16.
        ASSERT_EQ(p.iPage, s32(i) + 1);
        EXPECT_NE(std::string(p.pszTitle), "");
        EXPECT_EQ(DemoTutorialPictures(p.iPage).size(), size_t(p.iPictures));
        m_launcher.Open(p.iPage);
        ASSERT_TRUE(FramesUntil([&] { return m_launcher.GetController() != nullptr; }));
        // Each page is opened for the first time here, so each one starts a save that has to be
        // ended before the page can move.
        GetSysAutoSave().m_iState = -1;
        if (p.iKind == 2) {
            ASSERT_TRUE(FramesUntil([] { return KindC().GetStepNumber() == 2; }));
            EXPECT_EQ(KindC().GetPageCount(), p.iPictures);
            const CTexture* pSet = CatFindTexture(GetTutorialPackLoader().GetPack(), "TUTO", 0);
            ASSERT_NE(pSet, nullptr);
            EXPECT_EQ(pSet->GetCount(), p.iPictures);
            Frame(PAD_CANCEL);
        } else {
            ASSERT_FALSE(p.texts.empty());
            // Serves kinds 0 and 1 alike, which works as long as the kind 1 controller derives
            // from TutorialControllerA.
            auto& a = *dynamic_cast<TutorialControllerA*>(m_launcher.GetController());
            // There may be more pages than texts, because each page escape inside a text adds one.
            ASSERT_GE(a.GetTextPageCount(), s32(p.texts.size()));
            for (s32 k = 0; k < a.GetTextPageCount(); ++k) {
                const std::string page = a.GetTextPage(k);
                EXPECT_NE(page, "") << "text page " << k;
                // A page is read on its own: it must not stop in mid-sentence.
                EXPECT_TRUE(!page.empty() && std::string(".!?").find(page.back()) != std::string::npos)
                    << "text page " << k << " ends a sentence: \"" << page << "\"";
            }
            if (p.iKind == 1) {
                EXPECT_EQ(s32(p.texts.size()), p.iPictures) << "a picture for each text";
                const CTexture* pSet = CatFindTexture(GetTutorialPackLoader().GetPack(), "TUTO", 0);
                ASSERT_NE(pSet, nullptr);
                EXPECT_EQ(pSet->GetCount(), p.iPictures);
            }
            ASSERT_TRUE(FramesUntil([] { return MsgBoxGetState() == MSGBOX_INPUT; }));
            MsgBoxForceClose();
        }
        ASSERT_TRUE(UntilIdle());
        EXPECT_TRUE(IsTutorialSeen(p.iPage));
    }
}

TEST(DemoTutorialList, RowsLieUnderTheirMouseRectanglesAndDrawTheirOwnEntries)
{
    UiElementDesc list("TUTO_LIST");
    // The sizes are set before the drawing call. The 17 entries are the locked row's and one for
    // each of the 16 titles.
    list.iTextureSets = 2;
    list.iTextureEntries = 17;
    DrawTutorialList(&list);
    ASSERT_EQ(list.modelQuads.size(), 1u);
    ASSERT_EQ(list.textureImages.size(), 2u);
    EXPECT_EQ(list.textureImages[1].size(), 17u) << "the locked row and sixteen titles";
    // Group 8 of the demo's mouse rectangles: 1920 x 1080, centred across,
    // from the top; the UI camera shows 960 x 544 units, y up.
    const std::vector<MouseRectDesc> rects = DemoMouseRectGroups()[8];
    for (s32 r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        // Rectangles are numbered from 1 and materials from 0, so row 0 pairs "list_01" with
        // "tl_row_00".
        const std::string name = "list_0" + std::to_string(r + 1);
        const MouseRectDesc* pRect = nullptr;
        for (const MouseRectDesc& d : rects) {
            pRect = d.name == name ? &d : pRect;
        }
        ASSERT_NE(pRect, nullptr);
        const f32 fUiX = LayoutXOfRect(pRect->fX);
        // Half the height is added because the rectangle's y is its top edge while the quad's is
        // its centre. Across, fX is the centre already and goes in as it is.
        const f32 fUiY = LayoutYOfRect(pRect->fY + pRect->fHeight * 0.5f);
        const UiQuadDesc* pQuad = nullptr;
        for (const UiQuadDesc& q : list.modelQuads[0]) {
            if (list.materials[size_t(q.iMaterial)] == "tl_row_0" + std::to_string(r)) {
                pQuad = &q;
            }
        }
        ASSERT_NE(pQuad, nullptr);
        EXPECT_NEAR(pQuad->fX, fUiX, 2.0f);
        EXPECT_NEAR(pQuad->fY, fUiY, 2.0f);
        // 1920 pixels across show 960 units, so a rectangle 400 pixels wide should cover a quad of
        // about 200 units, give or take 10.
        EXPECT_NEAR(pQuad->fW, pRect->fWidth * 0.5f, 10.0f);
        // The list swaps row r's title onto texture entry r: only that row draws it.
        EXPECT_EQ(list.materialTextures[size_t(pQuad->iMaterial)], r);
        for (size_t m = 0; m < list.materials.size(); ++m) {
            if (s32(m) != pQuad->iMaterial) {
                EXPECT_NE(list.materialTextures[m], r) << list.materials[m];
            }
        }
    }
}

// A page opened from the tutorial list stands over the list's upper rows:
// its left and right arrows (the "CUR_L" and "CUR_R" quads on the panel's
// "j_l" and "j_r", at the 1.5 scale of a pushed arrow) lie beside the
// page's frame, and clear of the list's window and every row.
TEST(DemoTutorialList, ThePageArrowsLieBesideThePageAndClearOfTheList)
{
    UiElementDesc list("TUTO_LIST");
    list.iTextureSets = 2;
    list.iTextureEntries = 17;
    DrawTutorialList(&list);
    const UiElementDesc panel = TutorialPanelElement();
    ASSERT_FALSE(panel.modelQuads.empty());
    const UiQuadDesc& frame = panel.modelQuads[0][0];
    // A missing node is reported with ADD_FAILURE because the ASSERT macros cannot be used in a
    // function that returns a value. The zero node returned lets the test run on.
    auto node = [&](const char* pszName) {
        for (const UiNodeDesc& n : panel.nodes) {
            if (n.name == pszName) return n;
        }
        ADD_FAILURE() << "no node " << pszName;
        return UiNodeDesc{pszName, 0, 0, 0};
    };
    auto arrowQuad = [&](const char* pszElement) {
        for (const UiElementDesc& e : CommonUiElements()) {
            if (e.name == pszElement && !e.modelQuads.empty() && !e.modelQuads[0].empty()) return e.modelQuads[0][0];
        }
        ADD_FAILURE() << "no element " << pszElement;
        return UiQuadDesc{};
    };
    for (const auto& [pszNode, pszArrow] : {std::pair{"j_l", "CUR_L"}, std::pair{"j_r", "CUR_R"}}) {
        SCOPED_TRACE(pszNode);
        const UiNodeDesc n = node(pszNode);
        const UiQuadDesc q = arrowQuad(pszArrow);
        // Half the size times the scale of 1.5 is 0.75 of it: an arrow 40 units wide reaches 30 to
        // each side of its centre.
        const f32 fHalfW = q.fW * 0.75f, fHalfH = q.fH * 0.75f;
        const f32 x0 = n.fX + q.fX - fHalfW, x1 = n.fX + q.fX + fHalfW;
        const f32 y0 = n.fY + q.fY - fHalfH, y1 = n.fY + q.fY + fHalfH;
        // Beside the frame: outside it across, within its height.
        EXPECT_TRUE(x1 <= frame.fX - frame.fW * 0.5f || x0 >= frame.fX + frame.fW * 0.5f);
        EXPECT_GE(y0, frame.fY - frame.fH * 0.5f);
        EXPECT_LE(y1, frame.fY + frame.fH * 0.5f);
        for (const UiQuadDesc& l : list.modelQuads[0]) {
            // Two upright rectangles are apart when one lies wholly left, right, below or above
            // the other, so one true term is enough. Edges that just touch count as apart.
            const bool bApart = x1 <= l.fX - l.fW * 0.5f || x0 >= l.fX + l.fW * 0.5f || y1 <= l.fY - l.fH * 0.5f ||
                                y0 >= l.fY + l.fH * 0.5f;
            EXPECT_TRUE(bApart) << "over the list's " << list.materials[size_t(l.iMaterial)];
        }
    }
}

// The demo's text pages run in the message box's windows A (kind 0) and B
// (kind 1): at the text node's scale 1, in the demo font, every line of
// every page starts right of the left page arrow and ends left of the right
// one, each arrow taken at the 1.5 scale of a pushed arrow.
TEST(DemoTutorialText, EveryLineRunsBetweenTheMessageBoxPageArrows)
{
    InitFonts();
    // Releases the fonts on every way out, including the early returns of the ASSERT lines below.
    struct FontsGone {
        ~FontsGone() { ReleaseFonts(); }
    } fontsGone;
    ASSERT_TRUE(LoadDemoMeasuringFont());
    // Kept in a local for the whole test, because the lookup below returns pointers into it.
    const std::vector<UiElementDesc> elements = CommonUiElements();
    auto element = [&](const char* pszName) -> const UiElementDesc* {
        for (const UiElementDesc& e : elements) {
            if (e.name == pszName) return &e;
        }
        ADD_FAILURE() << "no element " << pszName;
        return nullptr;
    };
    auto node = [](const UiElementDesc& e, const char* pszName) {
        for (const UiNodeDesc& n : e.nodes) {
            if (n.name == pszName) return n;
        }
        ADD_FAILURE() << e.name << " has no node " << pszName;
        return UiNodeDesc{pszName, 0, 0, 0};
    };
    const UiElementDesc* pLeft = element("CUR_L");
    const UiElementDesc* pRight = element("CUR_R");
    ASSERT_TRUE(pLeft != nullptr && pRight != nullptr);
    ASSERT_FALSE(pLeft->modelQuads.empty() || pLeft->modelQuads[0].empty());
    ASSERT_FALSE(pRight->modelQuads.empty() || pRight->modelQuads[0].empty());
    const UiQuadDesc& left = pLeft->modelQuads[0][0];
    const UiQuadDesc& right = pRight->modelQuads[0][0];
    s32 nLines = 0;
    for (const DemoTutorialPage& p : DemoTutorialPages()) {
        // Pages of kind 2 show pictures without a message box, so they have no lines to measure.
        if (p.iKind != 0 && p.iKind != 1) continue;
        const UiElementDesc* pWindow = element(p.iKind == 0 ? "NOTIFY_WIN_A" : "NOTIFY_WIN_B");
        ASSERT_NE(pWindow, nullptr);
        const f32 fStart = node(*pWindow, "font_00").fX;
        const f32 fLeftArrowEnd = node(*pWindow, "j_l").fX + left.fX + left.fW * 0.75f;
        const f32 fRightArrowStart = node(*pWindow, "j_r").fX + right.fX - right.fW * 0.75f;
        EXPECT_GE(fStart, fLeftArrowEnd) << p.pszTitle << ": the text starts under the left arrow";
        for (const std::string& text : p.texts) {
            // The page escape splits a text into the box's pages.
            for (size_t uFrom = 0; uFrom <= text.size();) {
                // Without a further escape the find gives npos, and min turns that into the end of
                // the text. For "a\pb" the pages are 0 to 1 and 3 to 4; then uFrom is 6, past the
                // size of 4, and the loop ends.
                const size_t uEscape = std::min(text.find("\\p", uFrom), text.size());
                const std::string page = text.substr(uFrom, uEscape - uFrom);
                uFrom = uEscape + 2;
                f32 afWidths[TEXT_MAX_LINES] = {};
                const s32 iLines = MeasureText(page.c_str(), afWidths, 1.0f, nullptr, 1.0f);
                for (s32 i = 0; i < iLines; ++i) {
                    ++nLines;
                    // Lines run right from the text node, so a line's end is the start plus its
                    // measured width.
                    EXPECT_LE(fStart + afWidths[i], fRightArrowStart)
                        << p.pszTitle << ": line " << i + 1 << " of \"" << page << "\" runs under the right arrow";
                }
            }
        }
    }
    // Keeps the test from passing on nothing, as it would if no page matched or the measuring
    // returned no lines.
    EXPECT_GE(nLines, 20) << "the text pages' lines were all measured";
}
