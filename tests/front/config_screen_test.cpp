// The configuration screen driven as its hosts drive it: the exit check and
// its restore, the save and display requests at closing, the tab strip, the
// mouse flags, and the sound/camera, game and video pages.
#include <cmath>
#include <map>

#include "data/config_data.h"
#include "data/data_links.h"
#include "data/sys_autosave.h"
#include "front/config_key_page.h"
#include "front/config_voice_page.h"
#include "front/config_pages.h"
#include "front/config_ui_root.h"
#include "front/front_fixture.h"
#include "graphics/kmd/cmodelinst.h"
#include "platform/window.h"
#include "system/app_state.h"
#include "system/cgamemem.h"
#include "tools/config_package_writer.h"
#include "ui/ccommonui.h"
#include "ui/common_ui_package.h"
#include "ui/msgbox.h"

namespace {

using namespace fronttest;

// The music volume arrives at the sound links under this category: volume 0 set to 51 is read back
// as volumes[kBgmCategory] == 0.51f.
constexpr s32 kBgmCategory = 3;

// Stands in for the game's sound side and keeps the last rate given for each category. A category
// that was never reported reads as 0.0f through operator[], the same as a muted one, so a mute
// check says more when a nonzero rate of the same category is checked near it.
class CVolumeLog : public CDataSoundLinks {
public:
    void SetCategoryVolume(s32 iCategory, f32 fRate) override { volumes[iCategory] = fRate; }
    std::map<s32, f32> volumes;
};

// A key page that can report an action without a binding.
class CFakeKeyPage : public cConfigUi_Page {
public:
    CFakeKeyPage() : cConfigUi_Page(2, 1, -1) {}
    bool HasUnboundAction() const override { return bUnbound; }
    // Flipped by the test while the screen is open; the root has to ask again at each attempt to
    // leave for the change to show.
    bool bUnbound = false;

protected:
    // Reports no rectangles, so the root has nothing of this page for the pointer to hit.
    const char* const* GetRects(s32* piCount) const override
    {
        *piCount = 0;
        return nullptr;
    }
    bool OnPointer(const ConfigPageInput&, bool*) override { return false; }
    bool OnSideKeys(u32) override { return false; }
    void UpdateHelpText() override {}
    s32 GetCursorNode(s32) const override { return -1; }
};

// Base of the screen tests. SetUp fills the global state the screen reads (common UI pack, help
// texts, cheat flags, settings, sound links); a test then calls Bind, changes settings, calls
// Open, plays frames through Tap or Frame, and closes with Leave or with Tap(kCancel) plus Answer.
// The root, the message box, the settings and the autosave outlive a test, so TearDown has to put
// back whatever a test can leave behind.
class ConfigScreen : public FrontTest {
protected:
    void SetUp() override
    {
        // Runs first because the steps below already use the base's input and text members.
        FrontTest::SetUp();
        MsgBoxReset();
        // The assertion stops SetUp if the pack does not load, and googletest then skips the test
        // body, so no test runs on a half-built common UI.
        ASSERT_EQ(LoadImage(GetCommonUiPack(), GetGameMem()->GetPool(COMMON_UI_POOL),
                            CommonUiPackage()),
                  0);
        GetCommonUi().Build();
        std::vector<std::vector<MouseRectDesc>> groups = DemoMouseRectGroups();
        m_in.BindRects(WriteMouseRectFile(groups));
        std::vector<TextTableEntry> texts = FrontHelpTexts();
        // These texts are their own keys, so a test can compare the description window with the
        // key name and know which entry was chosen.
        for (const char* pszKey : {"CONFIG_TOP_RSTEAM", "RS_CONFIG_EXITCHECK", "RS_CONFIG_KEYCON_ERROR",
                                   "RS_CONFIG_RESET_WIN", "CONFIG_NG_LANG_DEFAULT", "CONFIG_NG_LANG_CHANGE",
                                   "RS_CONFIG_DEVICE", "RS_CONFIG_KEYCON_WAIT", "RS_KEYCON_CAUTION",
                                   "RS_CONFIG_HELP_KEY_USED_ALREADY"}) {
            texts.push_back(TextEntry(pszKey, pszKey));
        }
        // The same key is added three times with numbered texts, so the text shown tells which of
        // the entries was picked: volume 66 shows "vol 2" and 65 shows "vol 1".
        for (s32 i = 0; i < 3; ++i) {
            texts.push_back(TextEntry("RS_CONFIG_SOUNDCAM_VOL", "vol " + std::to_string(i)));
            texts.push_back(TextEntry("RS_CONFIG_VIDEO_SCREEN", "mode " + std::to_string(i)));
        }
        for (s32 i = 0; i < 6; ++i) {
            texts.push_back(TextEntry("RS_CONFIG_CHEATS", "cheat " + std::to_string(i)));
        }
        // The tables already loaded are dropped first, then the new HELP file is put in place, and
        // InitGameTexts and BindGameTextTables come after it, so that they work from the file with
        // the added entries.
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(texts);
        InitGameTexts();
        BindGameTextTables();
        ReleaseFlagTable();
        // BindFlagTable is given a pointer and a size, so the bytes are kept in a member that
        // lasts as long as the test and not in a local of SetUp.
        m_flags = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatHenshin"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatMuteki"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatTeppeki"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatAtkKill"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatExe"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "CheatSkill"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        // Gives each test the same starting settings. Tests that need another value set it before
        // Open, so that it belongs to the snapshot and does not count as a change.
        SetDefaultConfig();
        // The links are registered by address and m_sound dies with the fixture, which is why
        // TearDown sets them back to null.
        SetDataSoundLinks(&m_sound);
        ClearDisplayRequest();
        // A fresh autosave object is idle, so IsIdle() turning false later in a test means that
        // this test's closing started a save.
        GetSysAutoSave() = CSysAutoSave();
        SetMouseButtonsDisabled(false);
    }
    void TearDown() override
    {
        // Some tests have already released the root in their body, so Release has to accept a
        // second call.
        Root().Release();
        // One test installs m_keys as the key page. That object is a member of the fixture, so the
        // root's own page must be back before the fixture is destroyed, or the root would keep a
        // dangling pointer.
        Root().SetPage(CONFIG_TAB_KEYS, &Root().GetKeyPage());
        SetDataSoundLinks(nullptr);
        MsgBoxReset();
        ClearDisplayRequest();
        GetSysAutoSave() = CSysAutoSave();
        SetMouseButtonsDisabled(false);
        FrontTest::TearDown();
    }
    // Clears the mode along with the pending flag, so that a size or mode read after a closing was
    // written by that closing and not by an earlier case.
    static void ClearDisplayRequest()
    {
        GetAppState().bDisplayChangePending = 0;
        GetAppState().iDisplayChangeStep = 0;
        GetAppState().pendingMode = DisplayMode{};
    }
    // The root is a single object shared by the tests, which is why open state, tab and rows carry
    // over until Release and Init.
    static CConfigUiRoot& Root() { return *GetConfigUiRoot(); }

    // Init, the package into the root's pack, Bind (a package the loader
    // refuses leaves the pack empty).
    void Bind(const std::vector<u8>& package)
    {
        Root().Init();
        CatAssetInfo* pPack = Root().GetPack();
        ASSERT_NE(pPack, nullptr);
        // The result is not checked on purpose: the damaged package test sends refused packages
        // through here and expects Bind and the frames after it to cope with an empty pack.
        LoadImage(pPack, GetGameMem()->GetPool(CONFIG_POOL_NAME), package);
        Root().Bind();
    }
    void Bind() { Bind(ConfigPackage()); }
    // The configuration screen's package, drawn once per test program.
    static const std::vector<u8>& ConfigPackage()
    {
        // Drawn at the first call and then shared, so it is handed out as const; a test that needs
        // a different package cuts a copy or writes its own.
        static const std::vector<u8> s_package = WriteUiPackage(ConfigUiElements());
        return s_package;
    }

    // One frame as the title runs it.
    void Frame()
    {
        // Input is sampled first so that the box and the root both work on this frame's keys, and
        // the box is updated before the root so that the root sees the box's state of the same
        // frame. Drawing the box last puts it over the screen.
        SampleInput();
        MsgBoxUpdate();
        // Overwritten by each frame, so it tells about the last frame only. Check it straight
        // after the Tap or Frame in question.
        m_bChanged = Root().Update();
        Root().Animate(1.0f);
        Root().Draw();
        MsgBoxDraw();
    }
    // Tests the condition before each frame, so a condition that already holds costs no frame.
    // After 200 frames it gives up and returns the last check, which turns a screen that never
    // gets there into a failed assertion and not an endless loop.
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
    // Plays exactly one frame, so what is read right after it is the result of this press. Buttons
    // may be combined, as in Tap(kPagePrev | kPageNext), to press them in the same frame.
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    // Needs a tab that has a page, since the pointer is dereferenced unchecked; PageLooping is the
    // one that copes with a null page.
    cConfigUi_Page& CurrentPage() { return *Root().GetPage(Root().GetTab()); }
    // The current page in its idle loop (a tab without a page counts).
    bool PageLooping()
    {
        const cConfigUi_Page* pPage = Root().GetPage(Root().GetTab());
        return pPage == nullptr || pPage->IsLooping();
    }
    // Waits for the tab strip and the page to reach their idle loops, so that the next Tap meets a
    // screen that has finished opening. Settings written before this call are in the snapshot that
    // the exit check compares with; settings written after it count as changes.
    void Open(bool bInStage = false)
    {
        Root().Open(bInStage);
        ASSERT_TRUE(Until([&] { return Root().GetTabStrip().IsLooping() && PageLooping(); }));
    }
    // The open box answered with the keys once it takes input.
    void Answer(u32 uKeys)
    {
        ASSERT_TRUE(Until([] { return MsgBoxGetState() == MSGBOX_INPUT; }));
        // The direction goes in before the decide key, each with its own box update, so the cursor
        // has moved by the time the choice is confirmed. PAD_RIGHT | PAD_DECIDE gives two updates,
        // right and then decide; PAD_DECIDE alone gives 0 for the first value, which is skipped,
        // and confirms the choice the box starts on.
        for (u32 uKey : {uKeys & ~PAD_DECIDE, uKeys & PAD_DECIDE}) {
            if (uKey == 0) {
                continue;
            }
            SampleInput();
            // Written after SampleInput, which would otherwise replace it, and cleared again so
            // that the key is not still there for the next reader. Only the box is updated here:
            // the root takes up the answer in the frames the caller plays next, usually through
            // Until.
            GetCurrentPadInput()->uTrigger = uKey;
            MsgBoxUpdate();
            GetCurrentPadInput()->uTrigger = 0;
        }
    }
    // Fits only a screen with no changes and no unbound action. If a question or a notice came up
    // instead, nobody would answer it and the wait would fail after 200 frames; those tests use
    // Tap(kCancel) and Answer.
    void Leave()
    {
        Tap(kCancel);
        ASSERT_TRUE(Until([&] { return !Root().IsActive(); }));
    }
    // Goes forward only and relies on the wrap after the last tab, so eight presses are enough to
    // go round the seven tabs. The cheat tab is reached only when a cheat has been obtained,
    // because the page keys pass over it otherwise.
    void GoToTab(s32 iTab)
    {
        for (s32 i = 0; i < 8 && Root().GetTab() != iTab; ++i) {
            Tap(kPageNext);
        }
        ASSERT_EQ(Root().GetTab(), iTab);
        ASSERT_TRUE(Until([&] { return PageLooping(); }));
    }
    // Presses down only, so a row above the cursor is reached by wrapping round, and a row more
    // than ten presses away fails the check below.
    void GoToRow(s32 iRow)
    {
        for (s32 i = 0; i < 10 && CurrentPage().GetRow() != iRow; ++i) {
            Tap(kDown);
        }
        ASSERT_EQ(CurrentPage().GetRow(), iRow);
    }
    // The pointer at x (0 left edge .. 1 right edge) across a rectangle of section 6.
    void PointInRect(const char* pszName, f32 fAcross)
    {
        MouseRectDesc r;
        ASSERT_TRUE(FindConfigRect(pszName, &r)) << pszName;
        // A rectangle's fX and fY are its centre, so the left edge lies half a width before it.
        const f32 fLeft = r.fX - r.fWidth * 0.5f;
        const f32 fX = fLeft + r.fWidth * fAcross;
        // The window's pixel nearest that point inside the rectangle (a point
        // on its edge is outside).
        s32 iX = s32(fX * 960.0f / 1920.0f);
        // One window pixel covers two layout units, and the conversion cuts off the fraction. With
        // a left edge at 100 and a width of 10, fAcross 0.004 gives 100.04, pixel 50, which is 100
        // again and on the edge, so the pixel moves to 51 (102, inside).
        if (f32(iX) * 1920.0f / 960.0f <= fLeft) ++iX;
        // The same for the other side: in that rectangle fAcross 1.0 gives 110, pixel 55, which
        // lies on the right edge, so 54 (108) is used.
        if (f32(iX) * 1920.0f / 960.0f >= fLeft + r.fWidth) --iX;
        SetCursorPosition(iX, s32(r.fY * 544.0f / 1080.0f));
    }

    // The draws of one frame in the pages' grey (0.4, 0.4, 0.4).
    s32 GreyDrawsOfAFrame()
    {
        // The record goes on growing over the test, so the position before the frame marks where
        // this frame's draws begin. The call plays a real frame and moves the screen on by one.
        const size_t uMark = Draws().size();
        Frame();
        const std::vector<plat::DrawRecord> draws = Draws();
        s32 nGrey = 0;
        for (size_t i = uMark; i < draws.size(); ++i) {
            const f32* pColour = draws[i].PsConstant(167);  // the model colour
            // Compared with a small tolerance, as the colour is a float that has gone through the
            // draw constants.
            nGrey += std::fabs(pColour[0] - 0.4f) < 1e-4f && std::fabs(pColour[2] - 0.4f) < 1e-4f ? 1 : 0;
        }
        return nGrey;
    }

    CVolumeLog m_sound;
    // A member and not a local of the test, so that it is still alive when TearDown takes it out
    // of the root.
    CFakeKeyPage m_keys;
    // What Root().Update() returned in the last frame: whether that frame changed a setting.
    bool m_bChanged = false;
};

TEST_F(ConfigScreen, LeavingWithoutAChangeSavesNothingAndRestoresTheMouseFlags)
{
    struct Case {
        bool bInStage;
        bool bPrior;      // decide and wheel flags before opening
        bool bCancelOff;  // the cancel flag after closing
    };
    // Two openings from the title with the flags off and on, and one from a stage. Decide and
    // wheel must come back as they were in each case, while the cancel flag depends on where the
    // screen was opened: it ends up disabled after the stage and enabled after the title.
    for (const Case& c : {Case{false, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        Bind();
        // Puts the flags into a known state first, so that a case does not start with what the
        // case before it left.
        SetMouseButtonsDisabled(false);
        SetMouseDecideDisabled(c.bPrior);
        SetMouseWheelDisabled(c.bPrior);
        Open(c.bInStage);
        EXPECT_TRUE(IsMouseDecideDisabled());
        EXPECT_TRUE(IsMouseWheelDisabled());
        Leave();
        EXPECT_EQ(Root().GetStep(), CONFIG_STEP_CLOSE);
        EXPECT_TRUE(MsgBoxIsClosed()) << "no exit question";
        EXPECT_TRUE(GetSysAutoSave().IsIdle()) << "no save";
        EXPECT_EQ(GetAppState().bDisplayChangePending, 0) << "no display request";
        EXPECT_EQ(IsMouseDecideDisabled(), c.bPrior) << c.bInStage;
        EXPECT_EQ(IsMouseWheelDisabled(), c.bPrior) << c.bInStage;
        EXPECT_EQ(IsMouseCancelDisabled(), c.bCancelOff) << c.bInStage;
        // Bind runs Init on the root again, so each case gives the root back before the next one
        // starts.
        Root().Release();
    }
}

TEST_F(ConfigScreen, NoAtTheExitQuestionRestoresAndReappliesYesKeepsAndSaves)
{
    Bind();
    // Set before Open, so the snapshot holds 50 and a no at the exit question has to bring 50
    // back.
    SetVolume0(50);
    Open();
    // The screen opens on tab 0, row 0, the volume applied under kBgmCategory, and one press is
    // one step.
    Tap(kRight);
    EXPECT_EQ(GetVolume0(), 51);
    EXPECT_FLOAT_EQ(m_sound.volumes[kBgmCategory], 0.51f) << "applied at once";
    Tap(kCancel);
    EXPECT_EQ(Root().GetStep(), CONFIG_STEP_EXIT_QUESTION);
    // The cursor starts on yes, so left moves it to no before the decide key.
    Answer(PAD_LEFT | PAD_DECIDE);
    ASSERT_TRUE(Until([&] { return !Root().IsActive(); }));
    EXPECT_EQ(GetVolume0(), 50) << "the snapshot is back";
    EXPECT_FLOAT_EQ(m_sound.volumes[kBgmCategory], 0.5f) << "and applied";
    EXPECT_TRUE(GetSysAutoSave().IsIdle()) << "nothing differs, nothing saved";

    // Opens again from the restored 50, so the same press leads to 51 once more and the two
    // answers can be compared.
    Open();
    Tap(kRight);
    Tap(kCancel);
    Answer(PAD_DECIDE);  // the cursor starts on yes
    ASSERT_TRUE(Until([&] { return !Root().IsActive(); }));
    EXPECT_EQ(GetVolume0(), 51);
    EXPECT_FALSE(GetSysAutoSave().IsIdle()) << "the save started";
}

TEST_F(ConfigScreen, ClosingAsksForADisplayChangeOnlyForAModeOrAWindowSizeChange)
{
    plat::WindowSystem* pWindows = plat::GetWindowSystem();
    struct Case {
        s32 iMode0, iSize0, iMode1, iSize1;
        bool bRequest;
        s32 iWidth, iHeight;
    };
    // Settings at opening, then settings at closing, then the request expected. A new size in mode
    // 0 asks for that size (index 3 is 1024 x 576), and a change to mode 2 asks for the whole
    // screen whatever the index says. In modes 1 and 2 a new size alone asks for nothing.
    const Case cases[] = {
        {0, 5, 0, 3, true, 1024, 576},
        {0, 5, 2, 5, true, pWindows->GetScreenWidth(), pWindows->GetScreenHeight()},
        {1, 5, 1, 3, false, 0, 0},
        {2, 5, 2, 8, false, 0, 0},
    };
    for (const Case& c : cases) {
        ClearDisplayRequest();
        Bind();
        SetWindowMode(c.iMode0);
        SetScreenSizeIndex(c.iSize0);
        Open();
        // Written straight into the settings after Open, past the video page, so the closing check
        // alone has to find the difference.
        SetWindowMode(c.iMode1);
        SetScreenSizeIndex(c.iSize1);
        Tap(kCancel);
        // The question comes up in all four cases, because a changed size counts as a change to be
        // saved even where no display change follows.
        Answer(PAD_DECIDE);
        ASSERT_TRUE(Until([&] { return !Root().IsActive(); }));
        const AppState& s = GetAppState();
        EXPECT_EQ(s.bDisplayChangePending != 0, c.bRequest) << c.iMode1 << " " << c.iSize1;
        if (c.bRequest) {
            EXPECT_EQ(s.pendingMode.iWidth, c.iWidth);
            EXPECT_EQ(s.pendingMode.iHeight, c.iHeight);
            EXPECT_EQ(s.pendingMode.iWindowMode, c.iMode1);
        }
        EXPECT_EQ(GetScreenSizeIndex(), c.iSize1) << "stored either way";
        Root().Release();
    }

    // A change already pending: refused, and not asked again later.
    ClearDisplayRequest();
    // A request that is still waiting, with a width no case produces, so that any overwriting of
    // it would show.
    GetAppState().bDisplayChangePending = 1;
    GetAppState().pendingMode.iWidth = 777;
    Bind();
    SetWindowMode(0);
    SetScreenSizeIndex(5);
    Open();
    // In mode 0 this size change would raise a request if none were pending.
    SetScreenSizeIndex(0);
    Tap(kCancel);
    Answer(PAD_DECIDE);
    ASSERT_TRUE(Until([&] { return !Root().IsActive(); }));
    // The earlier request is taken as handled here. The frames that follow would bring out a
    // refused request that had been put aside for later; the flag must stay 0 and the width 777.
    GetAppState().bDisplayChangePending = 0;
    for (s32 f = 0; f < 5; ++f) {
        Frame();
    }
    EXPECT_EQ(GetAppState().bDisplayChangePending, 0);
    EXPECT_EQ(GetAppState().pendingMode.iWidth, 777);
}

TEST_F(ConfigScreen, PageKeysSkipTheCheatTabUntilACheatIsObtained)
{
    Bind();
    Open();
    GoToTab(4);
    Tap(kPageNext);
    EXPECT_EQ(Root().GetTab(), 6) << "4 -> 6";
    Tap(kPagePrev);
    EXPECT_EQ(Root().GetTab(), 4) << "6 -> 4";
    // Both keys in one frame: previous alone would move down from tab 4, so landing on 6 shows
    // that next is taken.
    Tap(kPagePrev | kPageNext);
    EXPECT_EQ(Root().GetTab(), 6) << "next wins";
    // The pointer has to obey the same rule as the keys: pressing the cheat tab leaves tab 6
    // current, while the game tab pressed below is taken.
    PointInRect("topcate_cheat", 0.5f);
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(Root().GetTab(), 6) << "the cheat tab refuses a click";
    PointInRect("topcate_game", 0.5f);
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(Root().GetTab(), 1) << "another tab takes it";
    PointAway();
    Leave();

    // The flag is set while the screen is closed but still bound, so the next Open has to look at
    // the cheats again for the tab to be reachable.
    SetCheatFlag(2, 1);
    Open();
    EXPECT_EQ(Root().GetTab(), 1) << "reopens on the tab it left";
    GoToTab(4);
    Tap(kPageNext);
    EXPECT_EQ(Root().GetTab(), 5);
}

TEST_F(ConfigScreen, AnUnboundActionKeepsThePlayerOnTheScreen)
{
    CFakeKeyPage& keys = m_keys;
    // TearDown puts the root's own key page back, also when an assertion ends this test early.
    Root().SetPage(CONFIG_TAB_KEYS, &keys);
    Bind();
    Open();
    keys.bUnbound = true;
    // Tries both ways out, closing the screen and changing the tab. Tab 0 is showing, so the root
    // has to ask the key page even though it is not the current one.
    for (u32 uKey : {kCancel, kPageNext}) {
        Tap(uKey);
        EXPECT_EQ(Root().GetStep(), CONFIG_STEP_NOTICE) << uKey;
        EXPECT_EQ(Root().GetTab(), 0);
        // Takes the notice away without a key; the root must then find its own way back to
        // browsing.
        MsgBoxForceClose();
        ASSERT_TRUE(Until([&] { return Root().GetStep() == CONFIG_STEP_BROWSE; }));
    }
    // With the action still unbound, the cancel inside Leave would raise the notice again and the
    // screen would not close.
    keys.bUnbound = false;
    Leave();
    Root().Release();
}

TEST_F(ConfigScreen, VolumesStopAtTheEndsAndBarsGiveTheirEdges)
{
    Bind();
    SetVolume0(95);
    Open();
    // A held key repeats on frames 0, 12, 16, 20, 24, 28.
    m_pad.Hold(kRight);
    s32 iChanges = 0;
    // Frames 0 to 24 hold five repeats, at 0, 12, 16, 20 and 24, which take the volume from 95 to
    // 100. The sixth, at frame 28, falls in the loop below and must report no change.
    for (s32 f = 0; f <= 24; ++f) {
        Frame();
        iChanges += m_bChanged ? 1 : 0;
    }
    EXPECT_EQ(iChanges, 5);
    EXPECT_EQ(GetVolume0(), 100);
    for (s32 f = 25; f <= 28; ++f) {
        Frame();
        EXPECT_FALSE(m_bChanged) << "no change past 100";
    }
    EXPECT_EQ(GetVolume0(), 100);
    m_pad.Release();

    // Close to the edges but not on them: 0.004 of the bar must still give 0 and 0.999 must give
    // 100, so the ends can be reached with the pointer.
    PointInRect("se_vol_bar", 0.004f);
    PressLeft();
    Frame();
    EXPECT_EQ(CurrentPage().GetRow(), 1) << "the hover moves the row";
    EXPECT_EQ(GetVolume1(), 0) << "left edge";
    // The volume of this row is applied under category 19, again in the same frame as the change.
    EXPECT_FLOAT_EQ(m_sound.volumes[19], 0.0f);
    // The pointer moves with the button still down and no new press, so the bar has to follow a
    // drag.
    PointInRect("se_vol_bar", 0.999f);
    Frame();
    EXPECT_EQ(GetVolume1(), 100) << "right edge, button still held";
    ReleaseLeft();
    PointAway();
    Frame();
}

TEST_F(ConfigScreen, LanguageIsLockedInAStageAndTheResetQuestionStartsOnNo)
{
    Bind();
    SetVoiceLanguage(1);
    SetVolume0(40);
    // Opened as from a stage, which is what locks the language row.
    Open(true);
    EXPECT_EQ(CurrentPage().GetGreyFlag(cConfigUi_SoundCam::LANGUAGE_GROUP), 1);
    GoToRow(4);
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "CONFIG_NG_LANG_CHANGE");
    Tap(kRight);
    EXPECT_EQ(GetVoiceLanguage(), 1) << "keys do nothing";
    PointInRect("lang_en", 0.5f);
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(GetVoiceLanguage(), 1) << "a click does nothing";
    PointAway();

    // Five presses from row 4: 3, 2, 1, 0 and then 8, the reset row.
    Tap(kUp);
    Tap(kUp);
    Tap(kUp);
    Tap(kUp);
    Tap(kUp);
    ASSERT_EQ(CurrentPage().GetRow(), 8) << "up from 0 wraps to the reset row";
    Tap(kDecide);
    EXPECT_TRUE(Root().IsPageBusy());
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "");
    // Unlike the exit question, this one starts on no, so the decide key alone changes nothing.
    Answer(PAD_DECIDE);  // no
    ASSERT_TRUE(Until([&] { return !Root().IsPageBusy(); }));
    EXPECT_EQ(GetVolume0(), 40) << "no changes nothing";
    Tap(kDecide);
    // Right moves the cursor from no to yes before the decide key.
    Answer(PAD_RIGHT | PAD_DECIDE);  // yes
    ASSERT_TRUE(Until([&] { return !Root().IsPageBusy(); }));
    EXPECT_EQ(GetVolume0(), 100);
    EXPECT_EQ(GetVoiceLanguage(), 1) << "kept in a stage";
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "") << "empty until the next change";
}

// Locked in a stage the language row shows neither choice lit, so it must
// read as greyed there too (it looked like a row with nothing chosen);
// outside a stage it is drawn like the other rows.
TEST_F(ConfigScreen, TheLanguageRowIsDrawnGreyOnlyInAStage)
{
    Bind();
    // Opens, counts the grey draws of one idle frame and leaves. No setting is changed in between,
    // so Leave meets no question and the two counts come from the same starting state.
    auto greyDraws = [&](bool bInStage) {
        Open(bInStage);
        const s32 nGrey = GreyDrawsOfAFrame();
        Leave();
        return nGrey;
    };
    const s32 nOutside = greyDraws(false);
    const s32 nInStage = greyDraws(true);
    // The six other tabs and the reset button off the cursor either way.
    EXPECT_GE(nOutside, 7);
    EXPECT_GT(nInStage, nOutside) << "the language row's own draw, greyed";
}

TEST_F(ConfigScreen, GamePageTogglesWrapsAndResets)
{
    Bind();
    SetMessageSpeed(3);
    // Starts the wait at its upper end, so that the single press right at the end of the test has
    // nowhere to go.
    SetAutoWait(100);
    Open();
    GoToTab(1);
    // The first row's switch starts on, so left turns it off. Right then turns it on again, since
    // both keys flip a switch and do not stand for off and on.
    Tap(kLeft);
    EXPECT_EQ(IsShowMarker(), 0);
    Tap(kRight);
    EXPECT_EQ(IsShowMarker(), 1) << "either key flips";
    // Pressing the choice that is already set must not report a change, otherwise a click without
    // effect would count as one.
    PointInRect("btn_on01", 0.5f);
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_FALSE(m_bChanged) << "already on";
    PointAway();
    // The message speed goes round at both ends, from 3 to 0 and from 0 to 3, while the wait on
    // the row below stops at its end.
    GoToRow(4);
    Tap(kRight);
    EXPECT_EQ(GetMessageSpeed(), 0) << "3 -> 0";
    Tap(kLeft);
    EXPECT_EQ(GetMessageSpeed(), 3) << "0 -> 3";
    Tap(kDown);
    Tap(kRight);
    EXPECT_FALSE(m_bChanged) << "the wait stops at 100";
    EXPECT_EQ(GetAutoWait(), 100);
}

TEST_F(ConfigScreen, DevicePageTakesThePadOnlyWhileOneIsConnected)
{
    Bind();
    Open();
    GoToTab(3);
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "RS_CONFIG_DEVICE");
    // Tries both side keys, as either could move a choice of two.
    for (u32 uKey : {kRight, kLeft}) {
        Tap(uKey);
        EXPECT_EQ(GetInputDevice(), 0) << "no pad: the side keys do nothing";
        EXPECT_FALSE(m_bChanged);
    }
    PointInRect("contoroll_pad", 0.5f);
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(GetInputDevice(), 0) << "a click without a pad is refused";
    PointAway();
    Frame();

    // The event only tells the input system; the frame after it samples the input, and
    // IsPadConnected is checked after that.
    m_in.input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    Frame();
    ASSERT_TRUE(IsPadConnected());
    Tap(kRight);
    EXPECT_EQ(GetInputDevice(), 1);
    EXPECT_TRUE(m_bChanged);
    // The pad goes away while it is the chosen device. The choice must not be stuck there: left
    // has to bring back the keyboard without a pad.
    m_in.input.Apply({plat::InputEventKind::PAD_UNPLUG, 0});
    Frame();
    ASSERT_FALSE(IsPadConnected());
    Tap(kLeft);
    EXPECT_EQ(GetInputDevice(), 0) << "back to the keyboard is always possible";

    m_in.input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    Frame();
    PointInRect("contoroll_pad", 0.5f);
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(GetInputDevice(), 1) << "a click with a pad takes it";
    PointAway();
    Frame();

    Tap(kDown);
    ASSERT_EQ(CurrentPage().GetRow(), 1);
    // A further frame is played before the flag is read, so that the page has been updated with
    // the cursor on its new row.
    Frame();
    EXPECT_EQ(CurrentPage().GetGreyFlag(cConfigUi_Device::RESET_GROUP), 0) << "lit on its row";
    Tap(kDecide);
    EXPECT_TRUE(Root().IsPageBusy());
    Answer(PAD_RIGHT | PAD_DECIDE);  // yes
    ASSERT_TRUE(Until([&] { return !Root().IsPageBusy(); }));
    EXPECT_EQ(GetInputDevice(), 0) << "reset picks the keyboard";
}

TEST_F(ConfigScreen, CheatRowsPassOverCheatsNotObtainedAndResetTurnsAllOff)
{
    // Only cheat 3 is obtained, and before Bind, so the greys and labels checked first are the
    // work of Bind and not of Open.
    SetCheatFlag(3, 1);
    Bind();
    cConfigUi_Cheat& cheat = Root().GetCheatPage();
    EXPECT_EQ(cheat.GetGreyFlag(cConfigUi_Cheat::LABEL_GROUP + 0), 1);
    EXPECT_EQ(cheat.GetGreyFlag(cConfigUi_Cheat::SWITCH_GROUP + 5), 1);
    EXPECT_EQ(cheat.GetGreyFlag(cConfigUi_Cheat::LABEL_GROUP + 3), 0);
    CTexture* pUnknown = CatFindTexture(Root().GetPack(), "CONF_SEL_05_RS_UNKNOWN", 0);
    CTexture* pOwn = CatFindTexture(Root().GetPack(), "CONF_SEL_05_RS", 0);
    ASSERT_NE(pUnknown, nullptr);
    ASSERT_NE(pOwn, nullptr);
    // The unknown picture has the one entry 0, which is used for each cheat not obtained. An
    // obtained cheat keeps the entry of its own number, and entries after the six labels, such as
    // 8, stay as they are.
    EXPECT_EQ(cheat.GetLabelSet().GetEntry(0), pUnknown->GetEntry(0)) << "label of a cheat not obtained";
    EXPECT_EQ(cheat.GetLabelSet().GetEntry(3), pOwn->GetEntry(3));
    EXPECT_EQ(cheat.GetLabelSet().GetEntry(8), pOwn->GetEntry(8));
    Open();
    GoToTab(CONFIG_TAB_CHEAT);
    ASSERT_EQ(CurrentPage().GetRow(), 0) << "the cursor starts on row 0 even so";
    Tap(kRight);
    EXPECT_FALSE(m_bChanged);
    EXPECT_EQ(GetCheatSwitch(0), 0);

    const struct {
        u32 uKey;
        s32 iRow;
    } kMoves[] = {{kDown, 3}, {kDown, 6}, {kDown, 0}, {kUp, 6}, {kUp, 3}, {kUp, 6}};
    for (const auto& m : kMoves) {
        Tap(m.uKey);
        EXPECT_EQ(CurrentPage().GetRow(), m.iRow);
    }
    // From the reset row the first press wraps to row 0 and the second passes over 1 and 2 to row
    // 3.
    Tap(kDown);
    Tap(kDown);
    ASSERT_EQ(CurrentPage().GetRow(), 3);
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "cheat 3");
    Tap(kLeft);
    EXPECT_EQ(GetCheatSwitch(3), 1);

    // The rectangles count from 1 and the rows from 0: btn_on04 belongs to row 3, which is already
    // on, and btn_on01 to row 0, which is not obtained.
    for (const char* pszButton : {"btn_on04", "btn_on01"}) {
        PointInRect(pszButton, 0.5f);
        Frame();
        PressLeft();
        Frame();
        ReleaseLeft();
        Frame();
        EXPECT_FALSE(m_bChanged) << pszButton << ": already on, or not obtained";
    }
    EXPECT_EQ(GetCheatSwitch(0), 0);
    EXPECT_EQ(CurrentPage().GetRow(), 3) << "hovering a cheat not obtained leaves the cursor";
    PointInRect("btn_off04", 0.5f);
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(GetCheatSwitch(3), 0);
    PointAway();
    Frame();

    // Switch 0 is turned on although its cheat is not obtained, so that the reset is seen to go
    // through all the switches and not only those the player can reach.
    SetCheatSwitch(0, true);
    SetCheatSwitch(3, true);
    Tap(kDown);
    Tap(kDecide);
    Answer(PAD_RIGHT | PAD_DECIDE);  // yes
    ASSERT_TRUE(Until([&] { return !Root().IsPageBusy(); }));
    for (s32 k = 0; k < cConfigUi_Cheat::CHEATS; ++k) {
        EXPECT_EQ(GetCheatSwitch(k), 0) << k;
    }
}

// The world map binds the package when it loads; a cheat obtained later (the
// notice sends the player to the settings) must show in the tab strip and
// on its row as soon as the screen opens.
TEST_F(ConfigScreen, ACheatObtainedAfterBindingShowsWhenTheScreenOpens)
{
    Bind();
    const CatAssetInfo* pPack = Root().GetPack();
    const CTexture* pTabs = CatFindTexture(pPack, "CONF_TAB_RS", 0);
    const CTexture* pUnknown = CatFindTexture(pPack, "CONF_SEL_05_RS_UNKNOWN", 0);
    const CTexture* pOwn = CatFindTexture(pPack, "CONF_SEL_05_RS", 0);
    ASSERT_NE(pTabs, nullptr);
    ASSERT_NE(pUnknown, nullptr);
    ASSERT_NE(pOwn, nullptr);
    const CModelInst* pStrip = Root().GetTabStrip().GetModelInst(0, -1);
    ASSERT_NE(pStrip, nullptr);
    // Asserted before the cheat is given; without this difference the equal entries checked after
    // Open would prove nothing.
    ASSERT_NE(pStrip->GetTexture()->GetEntry(CONFIG_TAB_CHEAT), pTabs->GetEntry(CONFIG_TAB_CHEAT))
        << "no cheat yet: the strip shows the stand-in tab";

    // No Bind after this: Open alone has to bring the tab strip, the greys and the labels up to
    // date.
    SetCheatFlag(2, 1);
    Open();
    EXPECT_EQ(pStrip->GetTexture()->GetEntry(CONFIG_TAB_CHEAT), pTabs->GetEntry(CONFIG_TAB_CHEAT));
    cConfigUi_Cheat& cheat = Root().GetCheatPage();
    for (s32 k = 0; k < cConfigUi_Cheat::CHEATS; ++k) {
        const u8 uGrey = k == 2 ? 0 : 1;
        EXPECT_EQ(cheat.GetGreyFlag(cConfigUi_Cheat::LABEL_GROUP + k), uGrey) << k;
        EXPECT_EQ(cheat.GetGreyFlag(cConfigUi_Cheat::SWITCH_GROUP + k), uGrey) << k;
        // Cheat 2 shows entry 2 of its own labels, and the other five show entry 0 of the unknown
        // picture.
        EXPECT_EQ(cheat.GetLabelSet().GetEntry(k), (k == 2 ? pOwn : pUnknown)->GetEntry(k == 2 ? 2 : 0)) << k;
    }
    GoToTab(CONFIG_TAB_CHEAT);
    GoToRow(2);
    Tap(kRight);
    EXPECT_EQ(GetCheatSwitch(2), 1) << "the obtained cheat's row takes the switch";
}

// Adds raw key and pad events to the screen tests. Tap presses a button for one frame, while the
// capture depends on what is held and what is let go, so Key and PadButtons send the down and the
// up apart with a frame after each.
class KeyPage : public ConfigScreen {
protected:
    void SetUp() override
    {
        ConfigScreen::SetUp();
        // The base SetUp has just written the default settings, and the key tables in them are put
        // to use here before the screen is bound.
        ApplyKeyConfig();
        Bind();
    }
    cConfigUi_Keycon& Keys() { return Root().GetKeyPage(); }
    // The key stays down until the matching call with false, so each true needs its false before
    // the capture can move on.
    void Key(s32 iCode, bool bDown)
    {
        m_in.input.Apply({bDown ? plat::InputEventKind::KEY_DOWN : plat::InputEventKind::KEY_UP, iCode});
        Frame();
    }
    void PadButtons(u32 uBits, bool bDown)
    {
        m_in.input.Apply(
            {bDown ? plat::InputEventKind::PAD_BUTTONS_DOWN : plat::InputEventKind::PAD_BUTTONS_UP, 0, s32(uBits)});
        Frame();
    }
    // Allows 30 presses where GoToRow stops at 10, as this page has 20 action rows and the reset
    // row.
    void ToKeyRow(s32 iRow)
    {
        for (s32 i = 0; i < 30 && Keys().GetRow() != iRow; ++i) {
            Tap(kDown);
        }
        ASSERT_EQ(Keys().GetRow(), iRow);
    }
    // Besides the row and the first row shown, checks that the cursor's slot lies in 0..8,
    // whatever the view has just done.
    void ExpectView(s32 iRow, s32 iFirst)
    {
        EXPECT_EQ(Keys().GetRow(), iRow);
        EXPECT_EQ(Keys().GetFirst(), iFirst);
        EXPECT_GE(Keys().GetCursorSlot(), 0);
        EXPECT_LE(Keys().GetCursorSlot(), 8);
    }
    void Click(const char* pszRect, f32 fAcross = 0.5f)
    {
        PointInRect(pszRect, fAcross);
        Frame();
        PressLeft();
        Frame();
        ReleaseLeft();
        Frame();
    }
};

TEST_F(KeyPage, KeyboardCaptureWaitsForReleaseSwapsAndCancels)
{
    Open();
    GoToTab(CONFIG_TAB_KEYS);
    ToKeyRow(15);
    // Eight rows are shown at once, so with row 15 at the bottom the first is 15 - 7 = 8.
    EXPECT_EQ(Keys().GetFirst(), 8);
    Key(44, true);  // held before the capture starts
    Tap(kDecide);
    EXPECT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_WAIT_RELEASE) << "waits for every key to be up";
    Frame();
    EXPECT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_WAIT_RELEASE);
    Key(44, false);
    EXPECT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_CAPTURE);
    EXPECT_STREQ(Keys().GetWindow().GetText(), "RS_CONFIG_KEYCON_WAIT");
    // Code 38 is the L key and belongs to action 14, so it cannot simply be stored for action 15:
    // the page asks whether to swap.
    Key(38, true);
    ASSERT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_SWAP_QUESTION) << "L is held by action 14";
    EXPECT_EQ(Keys().GetSwap().iHolder, 14);
    EXPECT_EQ(Keys().GetSwap().iHolderSlot, 0);
    Answer(PAD_DECIDE);  // the question starts on yes
    ASSERT_TRUE(Until([&] { return Keys().GetStep() != cConfigUi_Keycon::KEY_STEP_SWAP_QUESTION; }));
    EXPECT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_RELEASE) << "waits for the key to be let go";
    // A swap gives each action the other's code: 15 takes 38 and 14 takes the 37 that 15 had. No
    // action loses its key that way. The arguments are action, slot and device, with 0 for the
    // keyboard table and 1 for the pad's.
    EXPECT_EQ(GetKeyConfig(15, 0, 0), 38);
    EXPECT_EQ(GetKeyConfig(14, 0, 0), 37);
    Key(38, false);
    EXPECT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_BROWSE);

    // A free key goes straight in; a right click cancels a capture.
    Tap(kDecide);
    // No key is held this time, so the wait for release ends within a frame and the capture
    // begins.
    Frame();
    ASSERT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_CAPTURE);
    Key(45, true);
    EXPECT_EQ(GetKeyConfig(15, 0, 0), 45);
    Key(45, false);
    ASSERT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_BROWSE);
    Tap(kDecide);
    Frame();
    ASSERT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_CAPTURE);
    // Button 1 is the right one. It ends the capture, so the 45 stored just before has to stay.
    m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 1});
    Frame();
    m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 1});
    ASSERT_TRUE(Until([&] { return Keys().GetStep() == cConfigUi_Keycon::KEY_STEP_BROWSE; }));
    EXPECT_EQ(GetKeyConfig(15, 0, 0), 45) << "cancelled: nothing stored";

    // Reset restores the defaults.
    Tap(kUp);
    for (s32 i = 0; i < 30 && Keys().GetRow() != cConfigUi_Keycon::RESET_ROW; ++i) {
        Tap(kDown);
    }
    Tap(kDecide);
    ASSERT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_RESET_QUESTION);
    Answer(PAD_RIGHT | PAD_DECIDE);  // yes
    ASSERT_TRUE(Until([&] { return Keys().GetStep() == cConfigUi_Keycon::KEY_STEP_BROWSE; }));
    // Both actions are back on the codes they had before the swap, 37 and 38.
    EXPECT_EQ(GetKeyConfig(15, 0, 0), 37);
    EXPECT_EQ(GetKeyConfig(14, 0, 0), 38);
}

TEST_F(KeyPage, PadCaptureSwapsPadCodes)
{
    m_in.input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    Frame();
    // The device is chosen and its table applied before Open, so that the page opens on the pad
    // table and the capture listens to the pad.
    SetInputDevice(1);
    ApplyKeyConfig();
    Open();
    GoToTab(CONFIG_TAB_KEYS);
    ToKeyRow(15);
    PadButtons(plat::PAD_BUTTON_A, true);
    Tap(kDecide);
    EXPECT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_WAIT_RELEASE);
    PadButtons(plat::PAD_BUTTON_A, false);
    EXPECT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_CAPTURE);
    PadButtons(plat::PAD_BUTTON_B, true);
    ASSERT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_SWAP_QUESTION) << "B (11) is action 14's";
    // B is let go while the question is still open, so after the answer there is no button left to
    // wait for and the page goes back to browsing.
    PadButtons(plat::PAD_BUTTON_B, false);
    Answer(PAD_DECIDE);
    ASSERT_TRUE(Until([&] { return Keys().GetStep() == cConfigUi_Keycon::KEY_STEP_BROWSE; }));
    // Read from the pad table (the last argument is 1): action 15 takes B's 11, and action 14 gets
    // the 12 that 15 had.
    EXPECT_EQ(GetKeyConfig(15, 0, 1), 11);
    EXPECT_EQ(GetKeyConfig(14, 0, 1), 12);
}

TEST_F(KeyPage, AnActionLeftUnboundKeepsThePlayerOnTheScreen)
{
    Open();
    GoToTab(CONFIG_TAB_KEYS);
    // Code 0 in both slots of the keyboard table leaves action 3 with nothing bound. SetKeyConfig
    // takes action, slot, code and device, so the code comes before the device.
    SetKeyConfig(3, 0, 0, 0);
    SetKeyConfig(3, 1, 0, 0);
    EXPECT_TRUE(Keys().HasUnboundAction());
    Tap(kCancel);
    EXPECT_EQ(Root().GetStep(), CONFIG_STEP_NOTICE);
    EXPECT_TRUE(Root().IsActive());
}

TEST_F(KeyPage, WheelAndBarKeepRowFirstAndSlotInRange)
{
    Open();
    GoToTab(CONFIG_TAB_KEYS);
    ExpectView(0, 0);
    // The first row shown runs from 0 to 12, and a step past either end goes to the other. The row
    // moves along with the view, 0 to 12 and back, and so keeps its slot.
    Wheel(1);  // up with first 0
    Frame();
    ExpectView(12, 12);
    Wheel(-1);  // down with first 12
    Frame();
    ExpectView(0, 0);

    PointInRect("default_button", 0.5f);
    Frame();
    ExpectView(cConfigUi_Keycon::RESET_ROW, 0);
    // The cursor is on the reset row, which is not part of the scrolling list, so the wheel must
    // move the list without taking the cursor along. Twelve steps lead to 12, the thirteenth wraps
    // to 0 and the fourteenth gives 1.
    for (s32 i = 0; i < 14; ++i) {
        Wheel(-1);
        Frame();
        EXPECT_EQ(Keys().GetRow(), cConfigUi_Keycon::RESET_ROW) << "only the view moves";
        EXPECT_LE(Keys().GetFirst(), cConfigUi_Keycon::LAST_FIRST);
    }
    EXPECT_EQ(Keys().GetFirst(), 1) << "0 -> 12 -> wrapped to 0 -> 1";
    // Two steps up from 1: first 0, then the wrap to 12.
    Wheel(1);
    Frame();
    Wheel(1);
    Frame();
    ExpectView(cConfigUi_Keycon::RESET_ROW, 12);
    PointAway();
    Frame();
    Tap(kUp);
    // Up from the reset row goes to the last action, 19, which is shown in slot 7 when the first
    // row is 12.
    ExpectView(19, 12);

    PointInRect("scroll_bar", 0.5f);
    MouseRectDesc bar;
    ASSERT_TRUE(FindConfigRect("scroll_bar", &bar));
    // Window y grows downwards, so subtracting 0.45 of the height from the centre gives a point
    // one twentieth below the top of the bar.
    SetCursorPosition(s32(bar.fX * 960.0f / 1920.0f), s32((bar.fY - bar.fHeight * 0.45f) * 544.0f / 1080.0f));
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    // Pressing near the top brings the first row to 0. Row 19 would then be out of view, so the
    // cursor is held to the last row shown, 7.
    ExpectView(7, 0);
}

TEST_F(KeyPage, ADeviceChangeRestoresTheOtherTableAndDefaultsWhenTheCopyIsBadToo)
{
    Open();
    GoToTab(CONFIG_TAB_KEYS);
    Leave();
    // Pad code 24 is the one named "NONE". It is written while the screen is closed, so the
    // snapshot taken at the next Open holds the unbound table too and cannot be used to restore
    // it.
    SetKeyConfig(2, 0, 24, 1);  // the pad table stored with action 2 unbound
    Open();
    ASSERT_EQ(Keys().GetStep(), cConfigUi_Keycon::KEY_STEP_CAUTION) << "the caution";
    MsgBoxForceClose();
    ASSERT_TRUE(Until([&] { return Keys().GetStep() == cConfigUi_Keycon::KEY_STEP_BROWSE; }));
    EXPECT_FALSE(cConfigUi_Keycon::HasUnboundButton());
    EXPECT_EQ(GetKeyConfig(2, 0, 1), 17) << "the defaults, since the snapshot is unbound too";
    // The defaults put in by the page differ from the snapshot, which counts as a change. The
    // question appears and not the notice, because no action is unbound any more.
    Tap(kCancel);
    EXPECT_EQ(Root().GetStep(), CONFIG_STEP_EXIT_QUESTION) << "the screen can be left";
}

TEST_F(KeyPage, OutOfRangeCodesReadAsUnbound)
{
    // Both slots must be bad for the action to count as unbound; one good code is enough to bind
    // it.
    SetKeyConfig(5, 0, 999, 0);
    SetKeyConfig(5, 1, -3, 0);
    EXPECT_TRUE(cConfigUi_Keycon::HasUnboundKey());
    // Mends the keyboard side of action 5 through slot 0 before the pad table is spoilt, so that
    // each check is about one table.
    SetKeyConfig(5, 0, 76, 0);
    SetKeyConfig(6, 0, 77, 1);
    SetKeyConfig(6, 1, -1, 1);
    EXPECT_TRUE(cConfigUi_Keycon::HasUnboundButton());
    EXPECT_EQ(KeyconKeyName(999), nullptr);
    EXPECT_EQ(KeyconPadName(77), nullptr);
    EXPECT_STREQ(KeyconKeyName(38), "l Key");
    EXPECT_STREQ(KeyconPadName(24), "NONE");
    // Gives action 6 one good pad code, so that no unbound action gets in the way of changing
    // tabs. Slot 1 of both actions keeps its bad code, and that is what the frames below have to
    // draw.
    SetKeyConfig(6, 0, 20, 1);
    Open();
    GoToTab(CONFIG_TAB_KEYS);
    for (s32 i = 0; i < 3; ++i) {
        Frame();  // names of codes not in the table draw as "NONE"
    }
}

TEST_F(ConfigScreen, VoiceGroupsMuteAtOnceAndTheListScrolls)
{
    Bind();
    Open();
    GoToTab(6);
    cConfigUi_Voice& voice = Root().GetVoicePage();
    GoToRow(3);
    // The switches start on, so one press mutes the group, and the rate 0 must arrive without
    // waiting for the screen to close.
    Tap(kRight);
    EXPECT_EQ(GetVoiceSwitch(3), 0);
    EXPECT_EQ(m_sound.volumes[8], 0.0f) << "row 3 is category 8";
    Tap(kLeft);
    EXPECT_GT(m_sound.volumes[8], 0.0f);

    const struct {
        u32 uKey;
        s32 iRow;
        s32 iFirst;
    } kMoves[] = {{kDown, 4, 0}, {kDown, 5, 0}, {kDown, 6, 0}, {kDown, 7, 0}, {kDown, 8, 1},
                  {kDown, 9, 2}, {kDown, 10, 3}, {kDown, 11, 3}, {kDown, 0, 0}, {kUp, 11, 0},
                  {kUp, 10, 3}};
    for (const auto& m : kMoves) {
        Tap(m.uKey);
        EXPECT_EQ(voice.GetRow(), m.iRow);
        EXPECT_EQ(voice.GetFirst(), m.iFirst);
    }
    // Row 10 stands for several categories, 15 to 18, and they must be muted together.
    Tap(kRight);
    for (s32 c = 15; c <= 18; ++c) {
        EXPECT_EQ(m_sound.volumes[c], 0.0f) << c;
    }
    // The view goes from 3 round to 0 and the cursor keeps its slot: row 10 was in slot 7 and
    // becomes row 7. The step up below does the reverse.
    Wheel(-1);  // down with first 3
    Frame();
    EXPECT_EQ(voice.GetFirst(), 0);
    EXPECT_EQ(voice.GetRow(), 7);
    Wheel(1);  // up with first 0
    Frame();
    EXPECT_EQ(voice.GetFirst(), 3);
    EXPECT_EQ(voice.GetRow(), 10);

    // The rectangles belong to the slots on screen, not to fixed rows: with the first row at 3,
    // the topmost switch is row 3.
    PointInRect("btn_on01", 0.5f);  // row 3, already on
    Frame();
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_FALSE(m_bChanged);
    EXPECT_EQ(voice.GetRow(), 3);
    PointInRect("default_button", 0.5f);
    Frame();
    EXPECT_EQ(voice.GetRow(), cConfigUi_Voice::RESET_ROW);
    // Five steps are more than the view has positions, so the wrap is passed while the cursor must
    // stay on the reset row.
    for (s32 i = 0; i < 5; ++i) {
        Wheel(-1);
        Frame();
        EXPECT_EQ(voice.GetRow(), cConfigUi_Voice::RESET_ROW) << "only the view moves";
        EXPECT_LE(voice.GetFirst(), 3);
    }
    PointAway();
    Frame();
    Tap(kDecide);
    Answer(PAD_RIGHT | PAD_DECIDE);  // yes
    ASSERT_TRUE(Until([&] { return !Root().IsPageBusy(); }));
    EXPECT_EQ(GetVoiceSwitch(10), 1);
    EXPECT_GT(m_sound.volumes[17], 0.0f) << "sounding again at once";
}

TEST_F(ConfigScreen, TheTabsOtherThanTheCurrentOneAreDrawnGrey)
{
    Bind();
    Open();
    // Two tabs are tried because the grey has to move with the current tab; at least the six tabs
    // that are not current must be grey each time.
    for (const s32 iTab : {0, 2}) {
        GoToTab(iTab);
        EXPECT_GE(GreyDrawsOfAFrame(), 6) << "tab " << iTab << ": the six other tabs";
    }
}

TEST(ConfigArt, TheRectanglesLieOverWhatTheyPick)
{
    const std::vector<UiElementDesc> elements = ConfigUiElements();
    // A missing element is recorded as a failure, and the first element is returned so that the
    // reference stays valid and the other checks still run. The list must therefore not be empty.
    auto element = [&](const std::string& name) -> const UiElementDesc& {
        for (const UiElementDesc& e : elements) {
            if (e.name == name) return e;
        }
        ADD_FAILURE() << name;
        return elements.front();
    };
    // The rectangle's centre in layout units lies inside the quad.
    auto over = [](const char* pszRect, const UiQuadDesc& q) {
        MouseRectDesc r;
        if (!FindConfigRect(pszRect, &r)) return ::testing::AssertionFailure() << "no " << pszRect;
        const f32 fX = LayoutXOfRect(r.fX), fY = LayoutYOfRect(r.fY);
        // The centre may be off by up to half the quad's size on either axis, so a rectangle may
        // differ in size from the picture as long as it points at the right one.
        if (std::fabs(fX - q.fX) > q.fW / 2 || std::fabs(fY - q.fY) > q.fH / 2) {
            return ::testing::AssertionFailure() << pszRect << " at (" << fX << ", " << fY << "), the quad at (" << q.fX
                                                 << ", " << q.fY << ")";
        }
        return ::testing::AssertionSuccess();
    };
    // The tabs, one mesh group each.
    static constexpr const char* kTabs[] = {"topcate_sound",  "topcate_game",  "topcate_video", "topcate_device",
                                            "topcate_control", "topcate_cheat", "topcate_voice"};
    // The group number of a tab's quad is used as an index into kTabs, so the groups must run from
    // 0 to 6 in the order of the names.
    for (const UiQuadDesc& q : element("CONF_TAB_RS").modelQuads[0]) {
        EXPECT_TRUE(over(kTabs[q.iGroup], q));
    }
    // Every page's reset button: the quad of its reset group.
    const struct {
        const char* pszPage;
        s32 iResetGroup;
    } pages[] = {{"CONF_SEL_00_RS", cConfigUi_SoundCam::RESET_GROUP}, {"CONF_SEL_01_RS", cConfigUi_Game::RESET_GROUP},
                 {"CONF_SEL_02_RS", cConfigUi_Video::RESET_GROUP},    {"CONF_SEL_04_RS", cConfigUi_Keycon::RESET_GROUP},
                 {"CONF_SEL_06_RS", cConfigUi_Voice::RESET_GROUP}};
    for (const auto& page : pages) {
        s32 nReset = 0;
        for (const UiQuadDesc& q : element(page.pszPage).modelQuads[0]) {
            if (q.iGroup == page.iResetGroup) {
                EXPECT_TRUE(over("default_button", q)) << page.pszPage;
                ++nReset;
            }
        }
        // Exactly one: with none, the loop above would have checked nothing, and with two, the
        // grey would fall on something else as well.
        EXPECT_EQ(nReset, 1) << page.pszPage << ": its reset button is the page's reset group";
    }
    // The sound page's gauges and the key page's cells.
    for (const UiQuadDesc& q : element("CONF_SEL_00_RS").modelQuads[0]) {
        static constexpr const char* kBars[] = {"bgm_vol_bar", "se_vol_bar", "voice_vol_bar", "movie_vol_bar"};
        for (s32 i = 0; i < 4; ++i) {
            // The gauges are found by node name, j_gauge_00 to j_gauge_03, in the order of the
            // volume rows.
            if (q.node == NumberedName("j_gauge_%02d", i)) {
                EXPECT_TRUE(over(kBars[i], q));
            }
        }
    }
    std::vector<UiQuadDesc> cells;
    const UiElementDesc& keys = element("CONF_SEL_04_RS");
    for (const UiQuadDesc& q : keys.modelQuads[0]) {
        // The cells have no number to go by, so they are picked by their material and taken in
        // drawing order: left and right of the first row, then of the second. For i = 0, remap_L01
        // must lie over cells[0] and remap_R01 over cells[1].
        if (keys.materials[size_t(q.iMaterial)] == "key_cell") cells.push_back(q);
    }
    // Eight rows of two cells. Asserted, because the loop below reads up to index 15.
    ASSERT_EQ(cells.size(), 16u);
    for (s32 i = 0; i < 8; ++i) {
        EXPECT_TRUE(over(NumberedName("remap_L%02d", i + 1).c_str(), cells[size_t(2 * i)]));
        EXPECT_TRUE(over(NumberedName("remap_R%02d", i + 1).c_str(), cells[size_t(2 * i + 1)]));
    }
}

// The page model draws from the entries of its working set, where the page
// links the six labels in as entries 0..5 (the unknown picture over those of
// cheats not obtained): any other picture there would vanish with them. Each
// row's label and switch are quads of the groups the page greys.
TEST(ConfigArt, TheCheatPageDrawsItsLabelsFromEntriesZeroToFiveAndNothingElseFromThem)
{
    const std::vector<UiElementDesc> elements = ConfigUiElements();
    const UiElementDesc* pCheat = nullptr;
    const UiElementDesc* pUnknown = nullptr;
    for (const UiElementDesc& e : elements) {
        if (e.name == "CONF_SEL_05_RS") pCheat = &e;
        if (e.name == "CONF_SEL_05_RS_UNKNOWN") pUnknown = &e;
    }
    ASSERT_NE(pCheat, nullptr);
    ASSERT_NE(pUnknown, nullptr);
    ASSERT_EQ(pCheat->modelQuads.size(), 1u);
    s32 anLabels[cConfigUi_Cheat::CHEATS] = {};
    s32 anSwitches[cConfigUi_Cheat::CHEATS] = {};
    bool bPage = false;
    for (const UiQuadDesc& q : pCheat->modelQuads[0]) {
        // at() throws for a material without a texture entry, so such a quad fails the test and is
        // not read past the table.
        const s32 iEntry = pCheat->materialTextures.at(size_t(q.iMaterial));
        if (iEntry < cConfigUi_Cheat::CHEATS) {
            EXPECT_EQ(q.iGroup, cConfigUi_Cheat::LABEL_GROUP + iEntry) << "label " << iEntry;
            // Rows are 37 units apart downwards from y 184, so label 3 belongs at 184 - 111 = 73,
            // give or take half its own height.
            EXPECT_NEAR(q.fY, 184.0f - 37.0f * f32(iEntry), q.fH / 2) << "label " << iEntry << " on its row";
            ++anLabels[iEntry];
        } else if (q.iGroup >= cConfigUi_Cheat::SWITCH_GROUP &&
                   q.iGroup < cConfigUi_Cheat::SWITCH_GROUP + cConfigUi_Cheat::CHEATS) {
            ++anSwitches[q.iGroup - cConfigUi_Cheat::SWITCH_GROUP];
        } else if (q.iGroup == 0 && q.fW >= 800.0f) {
            bPage = true;
        }
        EXPECT_LT(iEntry, cConfigUi_Cheat::IMAGES);
    }
    EXPECT_TRUE(bPage) << "the page's panel";
    // One label and one switch for each cheat: a missing quad would leave a row blank, and a
    // second one would be drawn twice.
    for (s32 k = 0; k < cConfigUi_Cheat::CHEATS; ++k) {
        EXPECT_EQ(anLabels[k], 1) << k;
        EXPECT_EQ(anSwitches[k], 1) << k;
    }
    // Six labels, all different and none the unknown picture.
    ASSERT_EQ(pUnknown->textureImages.size(), 1u);
    ASSERT_EQ(pUnknown->textureImages[0].size(), 1u);
    ASSERT_FALSE(pCheat->textureImages.empty());
    const std::vector<std::vector<u8>>& set = pCheat->textureImages[0];
    ASSERT_GE(set.size(), size_t(cConfigUi_Cheat::IMAGES));
    for (s32 k = 0; k < cConfigUi_Cheat::CHEATS; ++k) {
        EXPECT_NE(set[size_t(k)], pUnknown->textureImages[0][0]) << k;
        // Compares each label with those before it, which covers every pair once.
        for (s32 j = 0; j < k; ++j) {
            EXPECT_NE(set[size_t(k)], set[size_t(j)]) << j << " " << k;
        }
    }
}

// Options and their shades stay inside the rows' band (x -380..380) and each
// option's rectangle lies over its shade.
// The sound page's picture is cut round the language row: the row's band
// (its label and both choices) is the one quad of the group the page greys
// in a stage; the pieces of the page's picture still tile the whole page,
// each showing its own part of the picture, with no gap and no overlap.
TEST(ConfigArt, TheSoundPagesLanguageRowIsAQuadOfItsOwnGroup)
{
    const std::vector<UiElementDesc> elements = ConfigUiElements();
    const UiElementDesc* pSound = nullptr;
    for (const UiElementDesc& e : elements) {
        if (e.name == "CONF_SEL_00_RS") pSound = &e;
    }
    ASSERT_NE(pSound, nullptr);
    ASSERT_EQ(pSound->modelQuads.size(), 1u);
    // 184 - 148 = 36, so the choices, 14 units to either side, reach from y 22 to y 50.
    const f32 fRowY = 184.0f - 37.0f * 4.0f;  // row 4
    std::vector<const UiQuadDesc*> pieces;
    const UiQuadDesc* pLanguage = nullptr;
    s32 nLanguage = 0;
    for (const UiQuadDesc& q : pSound->modelQuads[0]) {
        if (q.iGroup == cConfigUi_SoundCam::LANGUAGE_GROUP) {
            pLanguage = &q;
            ++nLanguage;
        }
        // The page picture's pieces: its material 0, all but the reset button.
        if (q.iMaterial == 0 && q.iGroup != cConfigUi_SoundCam::RESET_GROUP) {
            pieces.push_back(&q);
        }
    }
    ASSERT_EQ(nLanguage, 1);
    EXPECT_EQ(pLanguage->iMaterial, 0) << "a part of the page's own picture";
    EXPECT_GE(pLanguage->fY + pLanguage->fH / 2, fRowY + 14.0f) << "the choices' full height";
    EXPECT_LE(pLanguage->fY - pLanguage->fH / 2, fRowY - 14.0f);
    EXPECT_LE(pLanguage->fX - pLanguage->fW / 2, -360.0f) << "from the label";
    EXPECT_GE(pLanguage->fX + pLanguage->fW / 2, 155.0f) << "to the second choice";
    // The page: x -400..400, y 200..-140, on v 0..256/288 of its picture.
    f32 fArea = 0.0f;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const UiQuadDesc& q = *pieces[i];
        const f32 fLeft = q.fX - q.fW / 2, fRight = q.fX + q.fW / 2;
        const f32 fTop = q.fY + q.fH / 2, fBottom = q.fY - q.fH / 2;
        EXPECT_GE(fLeft, -400.0f - 1e-3f);
        EXPECT_LE(fRight, 400.0f + 1e-3f);
        EXPECT_LE(fTop, 200.0f + 1e-3f);
        EXPECT_GE(fBottom, -140.0f - 1e-3f);
        // A piece's texture range must follow from its place on the page, so that cutting the
        // picture shows no seam. The left edge -400 gives u 0 and the right edge 400 gives u 1;
        // the top 200 gives v 0 and the bottom -140 gives 256/288, about 0.889.
        EXPECT_NEAR(q.afUv[0], (fLeft + 400.0f) / 800.0f, 1e-5f) << i;
        EXPECT_NEAR(q.afUv[2], (fRight + 400.0f) / 800.0f, 1e-5f) << i;
        EXPECT_NEAR(q.afUv[1], (200.0f - fTop) / 340.0f * (256.0f / 288.0f), 1e-5f) << i;
        EXPECT_NEAR(q.afUv[3], (200.0f - fBottom) / 340.0f * (256.0f / 288.0f), 1e-5f) << i;
        // The pieces lie within the page and do not overlap, so an area sum of 800 x 340 = 272000
        // can only mean that nothing is left uncovered.
        fArea += q.fW * q.fH;
        for (size_t j = 0; j < i; ++j) {
            const UiQuadDesc& o = *pieces[j];
            // Two rectangles are apart when the distance of their centres on one axis is at least
            // half the sum of their sizes there; touching edges count as apart.
            const bool bApart = std::fabs(q.fX - o.fX) >= (q.fW + o.fW) / 2 - 1e-3f ||
                                std::fabs(q.fY - o.fY) >= (q.fH + o.fH) / 2 - 1e-3f;
            EXPECT_TRUE(bApart) << "pieces " << j << " and " << i << " overlap";
        }
    }
    EXPECT_NEAR(fArea, 800.0f * 340.0f, 1.0f) << "the pieces cover the page";
    // Groups draw in their order: the row's highlight and its two shades
    // lie over the band, so they are in a later group, and not one the page
    // greys.
    s32 nOver = 0;
    for (const UiQuadDesc& q : pSound->modelQuads[0]) {
        // Leaves out the page's own picture and whatever has its centre outside the language band;
        // what remains is drawn on top of the row.
        if (q.iMaterial == 0 || std::fabs(q.fY - fRowY) >= pLanguage->fH / 2) continue;
        EXPECT_GT(q.iGroup, cConfigUi_SoundCam::LANGUAGE_GROUP) << q.node;
        EXPECT_NE(q.iGroup, cConfigUi_SoundCam::RESET_GROUP) << q.node;
        ++nOver;
    }
    EXPECT_EQ(nOver, 3) << "j_select_04, j_sl_eng_00_s, j_sl_japan_00_s";
}

TEST(ConfigArt, OptionsLieInsideTheRowsUnderTheirRectangles)
{
    const std::vector<UiElementDesc> elements = ConfigUiElements();
    for (const UiElementDesc& e : elements) {
        // rfind with position 0 matches only at the start of the name, so this keeps the pages'
        // elements and passes over the rest of the package.
        if (e.modelQuads.empty() || e.name.rfind("CONF_SEL_", 0) != 0) continue;
        for (const UiQuadDesc& q : e.modelQuads[0]) {
            // The shades are known by the "_s" at the end of their node name.
            if (q.node.size() > 2 && q.node.compare(q.node.size() - 2, 2, "_s") == 0) {
                EXPECT_GE(q.fX - q.fW / 2, -380.0f) << e.name << " " << q.node;
                EXPECT_LE(q.fX + q.fW / 2, 380.0f) << e.name << " " << q.node;
            }
        }
    }
    // A few rows of two pages. The rectangles count from 1 and the nodes from 0, so btn_off04 goes
    // with j_sl_off_03_s.
    const struct {
        const char* pszPage;
        const char* pszShade;
        const char* pszRect;
    } kCases[] = {{"CONF_SEL_01_RS", "j_sl_slow_s", "msgdisp_slow"}, {"CONF_SEL_01_RS", "j_sl_avg_s", "msgdisp_avg"},
                  {"CONF_SEL_01_RS", "j_sl_fast_s", "msgdisp_fast"}, {"CONF_SEL_01_RS", "j_sl_all_s", "msgdisp_all"},
                  {"CONF_SEL_01_RS", "j_sl_off_03_s", "btn_off04"},  {"CONF_SEL_05_RS", "j_sl_on_00_s", "btn_on01"},
                  {"CONF_SEL_05_RS", "j_sl_off_05_s", "btn_off06"}};
    for (const auto& c : kCases) {
        const UiQuadDesc* pShade = nullptr;
        for (const UiElementDesc& e : elements) {
            if (e.name != c.pszPage || e.modelQuads.empty()) continue;
            for (const UiQuadDesc& q : e.modelQuads[0]) {
                if (q.node == c.pszShade) pShade = &q;
            }
        }
        ASSERT_NE(pShade, nullptr) << c.pszShade;
        MouseRectDesc r;
        ASSERT_TRUE(FindConfigRect(c.pszRect, &r)) << c.pszRect;
        // Stricter than the check that a centre lies over a quad: here the two centres must agree
        // within one layout unit.
        EXPECT_NEAR(LayoutXOfRect(r.fX), pShade->fX, 1.0f) << c.pszRect;
        EXPECT_NEAR(LayoutYOfRect(r.fY), pShade->fY, 1.0f) << c.pszRect;
    }
}

TEST(ConfigArt, TheVideoPageDrawsTheChosenSizesLabelBetweenItsArrows)
{
    const std::vector<UiElementDesc> elements = ConfigUiElements();
    const UiElementDesc* pVideo = nullptr;
    const UiElementDesc* pLabels = nullptr;
    for (const UiElementDesc& e : elements) {
        if (e.name == "CONF_SEL_02_RS") pVideo = &e;
        if (e.name == "CONF_RESO_LIST") pLabels = &e;
    }
    ASSERT_NE(pVideo, nullptr);
    ASSERT_NE(pLabels, nullptr);
    f32 fLeft = 0.0f, fRight = 0.0f, fRowY = 0.0f;
    for (const UiNodeDesc& n : pVideo->nodes) {
        // The arrows' nodes give the room for the label and the height of its row.
        if (n.name == "j_cur_l") fLeft = n.fX, fRowY = n.fY;
        if (n.name == "j_cur_r") fRight = n.fX;
    }
    ASSERT_LT(fLeft, fRight);
    ASSERT_FALSE(pVideo->modelQuads.empty());
    bool bDrawn = false;
    for (const UiQuadDesc& q : pVideo->modelQuads[0]) {
        const size_t m = size_t(q.iMaterial);
        // A material without a texture entry counts as entry 0, so the list is not read past its
        // end.
        const s32 iEntry = m < pVideo->materialTextures.size() ? pVideo->materialTextures[m] : 0;
        if (iEntry == cConfigUi_Video::LABEL_ENTRY) {
            EXPECT_GT(q.fX - q.fW / 2, fLeft);
            EXPECT_LT(q.fX + q.fW / 2, fRight);
            EXPECT_NEAR(q.fY, fRowY, q.fH);
            bDrawn = true;
        }
    }
    EXPECT_TRUE(bDrawn) << "no quad shows the size's label: the row reads blank between its arrows";
    // A picture for every size, no two alike.
    ASSERT_EQ(pLabels->textureImages.size(), 1u);
    const std::vector<std::vector<u8>>& labels = pLabels->textureImages[0];
    ASSERT_EQ(labels.size(), size_t(CONFIG_SIZE_COUNT));
    for (size_t i = 1; i < labels.size(); ++i) {
        EXPECT_NE(labels[i], labels[i - 1]) << i;
    }
}

TEST_F(ConfigScreen, VideoLabelFollowsTheSizeAndAnOutOfRangeSizeReadsAsDefault)
{
    Bind();
    Open();
    GoToTab(2);
    cConfigUi_Video& video = Root().GetVideoPage();
    const CTexture* pLabels = CatFindTexture(Root().GetPack(), "CONF_RESO_LIST", 0);
    ASSERT_NE(pLabels, nullptr);
    // Each size has its own texture set, which differs in what lies at LABEL_ENTRY; the page shows
    // a size by changing the model's set.
    for (s32 n = 0; n < CONFIG_SIZE_COUNT; ++n) {
        EXPECT_EQ(video.GetSizeTextures(n)->GetEntry(cConfigUi_Video::LABEL_ENTRY), pLabels->GetEntry(n)) << n;
    }
    // Starts at the last size, so that one press tests the wrap and the press back tests it the
    // other way.
    SetScreenSizeIndex(9);
    Tap(kRight);
    EXPECT_EQ(GetScreenSizeIndex(), 0) << "9 -> 0";
    Frame();  // the next frame's Calc shows it
    EXPECT_EQ(video.GetModelInst(0, -1)->GetTexture(), video.GetSizeTextures(0));
    Tap(kLeft);
    EXPECT_EQ(GetScreenSizeIndex(), 9) << "0 -> 9";
    Frame();
    EXPECT_EQ(video.GetModelInst(0, -1)->GetTexture(), video.GetSizeTextures(9));

    // A damaged system file: the screen reads the default label, and the
    // settings load holds the field to its range.
    GetConfigData()->iScreenSizeIndex = 40;
    Frame();
    EXPECT_EQ(video.GetModelInst(0, -1)->GetTexture(), video.GetSizeTextures(CONFIG_DEFAULT_SIZE));
    // Until here only the picture fell back to the default; this call corrects the stored value
    // itself.
    HoldConfigToRanges();
    EXPECT_EQ(GetScreenSizeIndex(), CONFIG_DEFAULT_SIZE);
}

TEST_F(ConfigScreen, ReopeningKeepsTabAndRowsOnlyInitResetsThem)
{
    Bind();
    Open();
    // Rows are set on two pages, so that reopening is seen to keep the row of the page that is not
    // showing as well.
    GoToRow(3);
    GoToTab(2);
    GoToRow(1);
    Leave();
    Open();
    EXPECT_EQ(Root().GetTab(), 2);
    EXPECT_EQ(Root().GetVideoPage().GetRow(), 1);
    EXPECT_EQ(Root().GetSoundPage().GetRow(), 3);
    Leave();
    // Release and a new Bind, which runs Init, are what put the tab and the rows back to 0;
    // closing alone must not.
    Root().Release();
    Bind();
    EXPECT_EQ(Root().GetTab(), 0);
    EXPECT_EQ(Root().GetSoundPage().GetRow(), 0);
    EXPECT_EQ(Root().GetVideoPage().GetRow(), 0);
}

// The description is chosen again as the screen opens: after a restore on
// leaving, or when the pause menu's in-stage rules gave way to the title's,
// it tells about the values the page now shows.
TEST_F(ConfigScreen, ReopeningDescribesTheValuesThePageOpensWith)
{
    Bind();
    // 66 and 65 lie on either side of the border between two descriptions, so a single step
    // changes the text and the restore has to change it back.
    SetVolume0(66);
    Open();
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "vol 2");
    Tap(kLeft);
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "vol 1") << "65 is medium";
    Tap(kCancel);
    Answer(PAD_LEFT | PAD_DECIDE);  // no: the snapshot's 66 is back
    ASSERT_TRUE(Until([&] { return !Root().IsActive(); }));
    ASSERT_EQ(GetVolume0(), 66);
    Open();
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "vol 2");
    Leave();

    // The same row is opened under both rules without a new Bind, so a text kept from the stage
    // would show when the title opens it.
    Open(true);
    GoToRow(4);
    EXPECT_STREQ(CurrentPage().GetWindow().GetText(), "CONFIG_NG_LANG_CHANGE");
    Leave();
    Open(false);
    EXPECT_STRNE(CurrentPage().GetWindow().GetText(), "CONFIG_NG_LANG_CHANGE") << "the language is free again";
}

// Packages cut short or missing elements bind and run without reading past
// their bytes (the sanitizer watches); without pictures the screen closes
// at once and gives the mouse flags back.
TEST_F(ConfigScreen, DamagedPackagesBuildWithoutReadingOutOfBounds)
{
    const std::vector<u8>& whole = ConfigPackage();
    std::vector<std::vector<u8>> cases;
    // Nothing at all, a few bytes, a third, a half, and all but the last byte, so that the data
    // ends at quite different places.
    for (size_t uCut : {size_t(0), size_t(9), whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        cases.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(uCut));
    }
    for (const char* pszMissing : {"CONF_BASE_RS", "CONF_TAB_RS", "CONF_WIN_RS", "CONF_CUR_L_RS", "CONF_SEL_00_RS",
                                   "CONF_SEL_02_RS", "CONF_RESO_LIST"}) {
        std::vector<UiElementDesc> elements = ConfigUiElements();
        // These packages are written whole and only lack one element, so they load, and it is Bind
        // and the page code that have to cope with the gap.
        std::erase_if(elements, [&](const UiElementDesc& e) { return e.name == pszMissing; });
        cases.push_back(WriteUiPackage(elements));
    }
    for (size_t c = 0; c < cases.size(); ++c) {
        Bind(cases[c]);
        SetMouseDecideDisabled(false);
        // Opened directly and not through the fixture's Open, which insists on idle loops that a
        // screen without pictures does not reach.
        Root().Open(false);
        // The taps are only queued here, and the Frame at the end of the pass plays them. They
        // change the tab twice, try a setting and cancel, so a screen that did open runs through
        // its main paths within the 40 frames.
        for (s32 f = 0; f < 40; ++f) {
            if (f == 10) {
                m_pad.Tap(kPageNext);
            }
            if (f == 12) {
                m_pad.Tap(kPageNext);
            }
            if (f == 14) {
                m_pad.Tap(kRight);
            }
            if (f == 20) {
                m_pad.Tap(kCancel);
            }
            Frame();
        }
        // Where the screen did work, the cancel may have brought up a question; it is closed by
        // force so that the root can finish.
        MsgBoxForceClose();
        EXPECT_TRUE(Until([&] { return !Root().IsActive(); })) << c;
        EXPECT_FALSE(IsMouseDecideDisabled()) << c;
        Root().Release();
    }
}

}  // namespace
