// The console-style configuration menu: its layer stack, the root's rows and
// reset, and each page layer's effect on the settings, driven through a
// synthetic package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/config_data.h"
#include "data/sys_autosave.h"
#include "front/config_menu_top.h"
#include "front_fixture.h"
#include "tools/ui_package_writer.h"
#include "ui/ccommonui.h"
#include "ui/common_ui_package.h"
#include "ui/msgbox.h"

namespace {

using namespace fronttest;

// Builds one element whose nodes all get the same placement and whose clips are all alike: the
// tests here read rows and settings, not positions.
UiElementDesc Element(const char* pszName, s32 iModels, s32 iClips, std::vector<std::string> nodes,
                      s32 iEntries = 12)
{
    UiElementDesc e(pszName);
    e.iModelCount = iModels;
    for (const std::string& n : nodes) {
        e.nodes.push_back({n, 1.0f, 1.0f, 0.0f});
    }
    e.iTextureEntries = iEntries;
    for (s32 j = 0; j < iClips; ++j) {
        e.clips.push_back(UiClipDesc(4));
    }
    return e;
}

// The names are the ones the layers look up. The root has eight row nodes, enough for its longest
// form with the cheat row; the voice page has ten numbered pairs and the "etc" pair, eleven rows
// in all.
std::vector<UiElementDesc> MenuElements()
{
    std::vector<std::string> menu = {"j_cur"};
    for (s32 i = 0; i < 8; ++i) {
        menu.push_back("j_menu_0" + std::to_string(i));
    }
    std::vector<std::string> voice;
    for (s32 i = 0; i < 10; ++i) {
        voice.push_back("j_cha_0" + std::to_string(i));
        voice.push_back("j_cha_0" + std::to_string(i) + "_s");
    }
    voice.push_back("j_cha_etc");
    voice.push_back("j_cha_etc_s");
    return {Element("CONFIG_BACK", 9, 6, menu),
            Element("CONFIG_VOLUME", 1, 6, {"j_gauge_00", "j_gauge_01", "j_gauge_02"}),
            Element("CONFIG_VOICE", 12, 20, voice),
            Element("CONFIG_KEY", 1, 8, {"font_00", "font_01", "font_02", "font_03", "font_04", "j_select1"}),
            Element("CONFIG_KEY_SUB", 1, 7, {"font_00", "font_01", "font_02", "font_03", "font_04"}),
            Element("CONFIG_CAMERA", 1, 6, {"j_sl_tujo_00_s", "j_sl_reverse_00_s", "j_sl_slow_s"}),
            Element("CONFIG_VISIBLE", 1, 8, {"j_sl_on_00_s", "j_sl_off_00_s"}),
            Element("CONFIG_CHEAT", 1, 9, {"j_sl_on_00_s", "j_sl_off_00_s"}),
            Element("CONFIG_LANGUAGE", 1, 4, {"j_sl_english_00_s", "j_sl_japanese_00_s"})};
}

// The menu is one global object, so rows, locks, cheat flags and stacked layers would carry over
// from test to test. SetUp puts the root on row 1 with default settings, and TearDown undoes the
// rest.
class ConfigMenu : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        MsgBoxReset();
        ASSERT_EQ(LoadImage(GetCommonUiPack(), GetGameMem()->GetPool(COMMON_UI_POOL),
                            CommonUiPackage()),
                  0);
        GetCommonUi().Build();
        // The six cheat flags of the system flags.
        std::vector<FlagDefDesc> flags;
        for (s32 i = 0; i < CONFIG_MENU_CHEATS; ++i) {
            flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, GetCheatFlagName(i)});
        }
        // Released before m_flags is overwritten, since the old table may be bound to those same
        // bytes. The new bytes stay in the member so that they outlive SetUp.
        ReleaseFlagTable();
        m_flags = WriteFlagTable(flags);
        BindFlagTable(m_flags.data(), m_flags.size());
        SetDefaultConfig();
        CatAssetInfo* pPack = LoadElements(MenuElements());
        ASSERT_NE(pPack, nullptr);
        Top().Bind(pPack);
        // Setting a row takes both calls: the row itself, then the commit that Press also makes at
        // the end of a frame.
        Top().GetBaseLayer().SetRow(1);
        Top().GetBaseLayer().CommitCursor();
    }
    void TearDown() override
    {
        // PopLayer returns null once the stack is empty, which ends the loop; the layers come off
        // before the package is unbound.
        while (Top().PopLayer() != nullptr) {
        }
        Top().Unbind();
        Top().GetLanguageLayer().SetLocked(false);
        Top().GetBaseLayer().SetLanguageLocked(false);
        for (s32 i = 0; i < CONFIG_MENU_CHEATS; ++i) {
            SetCheatFlag(i, 0);
        }
        MsgBoxReset();
        SetDefaultConfig();
        FrontTest::TearDown();
    }
    static CConfigMenuTop& Top() { return GetConfigMenuTop(); }

    // One frame of the top layer with the buttons pressed.
    void Press(u32 uButtons)
    {
        // The layer is fetched once, so a layer that closes itself in Update still finishes this
        // frame. The button counts as both trigger and repeat, so each call acts as a new press;
        // Press(0) is a frame without input.
        ConfigLayer* pLayer = Top().GetTopLayer();
        ASSERT_NE(pLayer, nullptr);
        ConfigMenuInput in;
        in.uTrigger = uButtons;
        in.uRepeat = uButtons;
        pLayer->Update(in);
        pLayer->Animate();
        pLayer->CommitCursor();
    }
    // The root entered and a page opened from it by its row.
    void OpenPage(s32 iRow)
    {
        // Counts from row 1, so the root must stand there: row 4 takes three downs. The cheat page
        // also needs a cheat flag set beforehand, because the root settles its row count in Enter.
        // On return the stack holds the root with the page above it.
        ConfigBaseLayer& base = Top().GetBaseLayer();
        base.Enter();
        for (s32 r = 1; r <= CONFIG_MENU_PAGE_COUNT; ++r) {
            Top().GetPageLayer(r)->Enter();
        }
        ASSERT_TRUE(Top().PushLayer(&base));
        for (s32 i = 1; i < iRow; ++i) {
            Press(kDown);
        }
        ASSERT_EQ(base.GetRow(), iRow);
        Press(kDecide);
        ASSERT_EQ(Top().GetTopLayer(), Top().GetPageLayer(iRow));
    }
};

TEST_F(ConfigMenu, StackHoldsFourLayersAndPopsInReverse)
{
    ConfigLayer* apLayer[] = {&Top().GetBaseLayer(), &Top().GetVolumeLayer(), &Top().GetVoiceLayer(),
                              &Top().GetKeyLayer()};
    for (ConfigLayer* p : apLayer) {
        EXPECT_TRUE(Top().PushLayer(p));
    }
    // A refused push leaves the stack as it was: the count stays 4 and the pops below still start
    // with the key layer.
    EXPECT_FALSE(Top().PushLayer(&Top().GetCameraLayer())) << "a fifth layer";
    EXPECT_EQ(Top().GetLayerCount(), 4);
    for (s32 i = 3; i >= 0; --i) {
        EXPECT_EQ(Top().PopLayer(), apLayer[i]);
    }
    EXPECT_EQ(Top().PopLayer(), nullptr);
    EXPECT_EQ(Top().GetLayerCount(), 0);
}

TEST_F(ConfigMenu, RootHasACheatRowOnlyWhenACheatIsObtainedAndItsLastRowResets)
{
    ConfigBaseLayer& base = Top().GetBaseLayer();
    base.Enter();
    // Six pages and the reset row; an obtained cheat adds a seventh page and moves the reset to
    // row 8. The count changes only with the next Enter, hence the second call.
    EXPECT_EQ(base.GetRowCount(), 7);
    SetCheatFlag(3, 1);
    base.Enter();
    EXPECT_EQ(base.GetRowCount(), 8);

    // 0 differs from the default of 1, so the reset shows in the value read back.
    SetCameraSpeed(0);
    ASSERT_TRUE(Top().PushLayer(&base));
    Press(kUp);  // wraps to the last row
    EXPECT_EQ(base.GetRow(), 8);
    Press(kDecide);
    EXPECT_EQ(GetCameraSpeed(), 1) << "the defaults are back";
    EXPECT_EQ(Top().GetTopLayer(), &base) << "the reset row opens no page";
}

TEST_F(ConfigMenu, ResetKeepsALockedVoiceLanguageAndSaysSo)
{
    ConfigBaseLayer& base = Top().GetBaseLayer();
    base.SetLanguageLocked(true);
    // The language is moved off its default first; otherwise a reset that ignored the lock would
    // go unnoticed.
    const s32 iOther = GetVoiceLanguage() == 0 ? 1 : 0;
    SetVoiceLanguage(iOther);
    base.Enter();
    ASSERT_TRUE(Top().PushLayer(&base));
    Press(kUp);
    Press(kDecide);
    EXPECT_EQ(GetVoiceLanguage(), iOther);
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_NOTICE);
    EXPECT_NE(MsgBoxGetState(), MSGBOX_CLOSED);
    const s32 iRow = base.GetRow();
    Press(kDown);
    EXPECT_EQ(base.GetRow(), iRow) << "the root waits while the notice is open";
}

TEST_F(ConfigMenu, CancelOnTheRootClosesItAfterItsClosingClip)
{
    ConfigBaseLayer& base = Top().GetBaseLayer();
    base.Enter();
    ASSERT_TRUE(Top().PushLayer(&base));
    Press(kCancel);
    EXPECT_TRUE(base.IsClosing());
    bool bPopped = false;
    // Cancel only starts the closing, so frames are run until the root leaves the stack. The loop
    // must stop there, because Press fails when there is no top layer.
    for (s32 f = 0; f < 200 && !bPopped; ++f) {
        GetSysAutoSave().m_iState = -1;  // no save device here: the save finishes at once
        Press(0);
        bPopped = Top().GetLayerCount() == 0;
    }
    EXPECT_TRUE(bPopped);
}

// Each page layer opened from its root row, a key pressed, the setting read.
struct PageCase {
    const char* pszName;
    s32 iRow;       // root row of the page
    s32 iDown;      // rows moved down inside the page first
    u32 uKey;       // pressed then
    // May exceed the steps available, to show that a setting stops at its end.
    s32 iPresses;
    s32 (*pfnRead)();
    s32 iExpected;
};

// Three presses on camera speed go from the default 1 to 2 and stay there; with wrapping they
// would go 2, 0, 1 and the case would fail. Two-way options get a single press.
const PageCase kPageCases[] = {
    {"music step up to its top", 1, 0, kRight, 6, &GetVolumeStep0, 4},
    {"voice step down to 0", 1, 2, kLeft, 9, &GetVolumeStep2, 0},
    {"camera left-right reversed", 4, 1, kRight, 1, &GetCameraReverseH, 1},
    {"camera speed up to fast", 4, 2, kRight, 3, &GetCameraSpeed, 2},
    {"markers hidden", 5, 0, kRight, 1, &IsShowMarker, 0},
    {"message speed to slow", 5, 4, kLeft, 3, &GetMessageSpeed, 0},
    {"voice language toggled", 6, 0, kRight, 1, &GetVoiceLanguage, 1},
};

TEST_F(ConfigMenu, PageLayersWriteTheSettings)
{
    for (const PageCase& c : kPageCases) {
        SCOPED_TRACE(c.pszName);
        SetDefaultConfig();
        // Set by hand so that the toggle case, which expects 1, doesn't depend on the default
        // language.
        SetVoiceLanguage(0);
        // The case before left the root on its own page's row, while OpenPage counts from row 1.
        Top().GetBaseLayer().SetRow(1);
        Top().GetBaseLayer().CommitCursor();
        OpenPage(c.iRow);
        ConfigLayer* pPage = Top().GetTopLayer();
        // The page's row is put back too, so iDown counts from the first row: two downs reach row
        // 3.
        pPage->SetRow(1);
        pPage->CommitCursor();
        for (s32 i = 0; i < c.iDown; ++i) {
            Press(kDown);
        }
        for (s32 i = 0; i < c.iPresses; ++i) {
            Press(c.uKey);
        }
        EXPECT_EQ(c.pfnRead(), c.iExpected);
        Press(kCancel);
        EXPECT_EQ(Top().GetTopLayer(), &Top().GetBaseLayer()) << "cancel closes the page";
        // Cancel removed only the page; the root has to go as well, since the next OpenPage pushes
        // it again.
        while (Top().PopLayer() != nullptr) {
        }
    }
}

TEST_F(ConfigMenu, CheatsNotObtainedCannotBeSwitched)
{
    // The flag says a cheat is obtained, the switch whether it is on. One flag is enough for the
    // root to show row 7, so the page can open while cheat 0 is still not obtained.
    SetCheatFlag(1, 1);
    SetCheatSwitch(0, true);
    SetCheatSwitch(1, true);
    OpenPage(7);
    ConfigLayer* pPage = Top().GetTopLayer();
    ASSERT_EQ(pPage, &Top().GetCheatLayer());
    pPage->SetRow(1);
    pPage->CommitCursor();
    Press(kRight);
    // Right would switch an obtained cheat off, as it does for cheat 1 below, so a switch still at
    // 1 shows the press was refused.
    EXPECT_EQ(GetCheatSwitch(0), 1) << "cheat 0 is not obtained";
    Press(kDown);
    Press(kRight);
    EXPECT_EQ(GetCheatSwitch(1), 0) << "cheat 1 switched off";
    Press(kLeft);
    EXPECT_EQ(GetCheatSwitch(1), 1);
}

TEST_F(ConfigMenu, LockedLanguageShowsTheNoticeAndClosesAfterIt)
{
    Top().GetLanguageLayer().SetLocked(true);
    OpenPage(6);
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_NOTICE);
    EXPECT_NE(MsgBoxGetState(), MSGBOX_CLOSED);
    const s32 iLanguage = GetVoiceLanguage();
    Press(kRight);
    EXPECT_EQ(GetVoiceLanguage(), iLanguage) << "no change while the notice is open";
    // Ends the notice without a button press; the empty frame that follows is enough for the page
    // to close itself.
    MsgBoxForceClose();
    MsgBoxReset();
    Press(0);
    EXPECT_EQ(Top().GetTopLayer(), &Top().GetBaseLayer());
}

TEST_F(ConfigMenu, VoiceSwitchesAreAllOnWhileOpenAndWrittenBackOnClose)
{
    SetVoiceSwitch(4, false);
    OpenPage(2);
    ConfigVoiceLayer& voice = Top().GetVoiceLayer();
    // The real switches are forced on, while the page keeps the player's choices in its own copy,
    // read with IsOn. Switch n belongs to row n + 1.
    EXPECT_EQ(GetVoiceSwitch(4), 1) << "every sample is heard while the page is open";
    EXPECT_FALSE(voice.IsOn(4));
    // Row 5 is the first of the second line: up goes to row 1, left wraps to row 8.
    voice.SetRow(5);
    voice.CommitCursor();
    Press(kLeft);
    EXPECT_EQ(voice.GetRow(), 8);
    // The rows stand four to a line: 1 to 4, 5 to 8, 9 to 11. The last line has no fourth column,
    // so there up and down wrap between rows 4 and 8, while the third column wraps between 3 and
    // 11.
    Press(kDown);
    EXPECT_EQ(voice.GetRow(), 4) << "down from row 8 goes to row 4";
    Press(kUp);
    EXPECT_EQ(voice.GetRow(), 8) << "up from row 4 goes to row 8";
    voice.SetRow(3);
    voice.CommitCursor();
    Press(kUp);
    EXPECT_EQ(voice.GetRow(), 11) << "up from row 3 goes to row 11";
    Press(kDown);
    EXPECT_EQ(voice.GetRow(), 3) << "down from row 11 goes to row 3";
    voice.SetRow(5);
    voice.CommitCursor();
    Press(kDecide);
    EXPECT_TRUE(voice.IsOn(4));
    voice.SetRow(1);
    voice.CommitCursor();
    Press(kDecide);
    EXPECT_FALSE(voice.IsOn(0));
    // Closing copies the page's choices to the real switches: 0 was turned off and 4 turned on
    // above.
    Press(kCancel);
    EXPECT_EQ(GetVoiceSwitch(0), 0);
    EXPECT_EQ(GetVoiceSwitch(4), 1);
}

TEST_F(ConfigMenu, KeyLayerSwapsFunctionsAndWritesTheAssignmentBack)
{
    OpenPage(3);
    ConfigKeyLayer& key = Top().GetKeyLayer();
    // With the defaults each button holds the function of its own number, which gives the swap
    // below a known start.
    for (s32 b = 0; b < CONFIG_MENU_KEY_BUTTONS; ++b) {
        EXPECT_EQ(key.GetSlot(b), b);
    }
    key.SetRow(1);
    key.CommitCursor();
    Press(kDecide);
    ASSERT_TRUE(key.IsSubOpen());
    // The list opens at the button's present function, 0, so two downs choose function 2. Button 2
    // held it and gets 0 in exchange, so no function is lost or doubled.
    Press(kDown);
    Press(kDown);
    Press(kDecide);
    EXPECT_FALSE(key.IsSubOpen());
    EXPECT_EQ(key.GetSlot(0), 2);
    EXPECT_EQ(key.GetSlot(2), 0) << "the button that had the function takes the old one";
    // The flag row flips with left or right.
    const s32 iFlag = GetKeyConfigFlag();
    key.SetRow(6);
    key.CommitCursor();
    Press(kLeft);
    // The flag changes at once, whereas the button assignment is read only after cancel has closed
    // the page.
    EXPECT_NE(GetKeyConfigFlag(), iFlag);
    Press(kCancel);
    EXPECT_EQ(GetButtonAssign(2), 0x200);
    EXPECT_EQ(GetButtonAssign(0), 0x100);
}

}  // namespace
