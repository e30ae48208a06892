// The equipment screen driven frame by frame with scripted pad input. No
// setup pack is loaded, so the rows are empty and every clip ends at once;
// the viewer is a fake and the texts are recorded instead of drawn.
#include <cstring>
#include <string>
#include <vector>

#include "data/equip_param.h"
#include "data/game_data.h"
#include "data/item_tables.h"
#include "front/front_fixture.h"
#include "graphics/font.h"
#include "menu/char_sel.h"
#include "menu/setup_menu_setup.h"
#include "system/name_hash.h"
#include "tools/equip_param_writer.h"
#include "tools/font_pack_writer.h"
#include "tools/image_writer.h"
#include "tools/texture_bundle_writer.h"
#include "ui/msgbox.h"

using namespace fronttest;

namespace {

// Raw pad bit that the view mode test taps to bring up the viewer.
constexpr u32 kView = 0x800;

// The viewer: idle until asked to show, ready when the test says so.
struct FakeViewer {
    // The state is static because the lambdas in the ops table capture nothing. It outlives a
    // test, so SetUp puts the idle, ready and send count values back before the table is
    // installed.
    static inline bool bIdle = true;
    static inline bool bReady = false;
    static inline s32 iCharaForm = -1;
    static inline s32 nSets = 0;  // yaw/height/zoom sends
    static const SetupViewerOps ops;
};
// The entries are positional and must keep the member order of SetupViewerOps. The show entry
// clears bIdle but leaves bReady alone, so a test can hold the viewer in its loading phase for as
// long as it likes.
const SetupViewerOps FakeViewer::ops = {
    [] {}, [] { FakeViewer::bIdle = true; }, [] { FakeViewer::bIdle = true; FakeViewer::bReady = false; },
    [](u8) { FakeViewer::bIdle = false; }, [] { return FakeViewer::bIdle; }, [] { return FakeViewer::bReady; },
    [](s32 i) { FakeViewer::iCharaForm = i; }, [](f32) { ++FakeViewer::nSets; }, [](f32) {}, [](f32) {},
    [](s32, const s32*, u8) {}, [] {}, [] {}, [] {}};

// Fixture around the one shared screen object. SetUp prepares flags, weapon table, viewer and
// character record before Init and Bind, and the tests then step the screen one frame at a time
// and compare its working copy with the record.
class SetupScreenTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        InitGameData(false);
        MarkTutorialSeen(SETUP_SET_TUTORIAL_PAGE);
        // Character 0's first two weapons are owned.
        std::vector<FlagDefDesc> defs = {{FLAG_KIND_INT8, FLAG_SCOPE_GAME, "SET_ACCE009", -1}};
        std::vector<std::string> names;
        // Stops at two names, which become bit flags set to 1 below. These owned weapons are what
        // gives the weapon list its two entries.
        for (s32 i = 0; i < GetWeaponCount() && names.size() < 2; ++i) {
            if (GetWeaponDef(i)->iChara == 0) {
                names.push_back(GetWeaponDef(i)->szName);
            }
        }
        for (const std::string& n : names) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, n.c_str()});
        }
        m_flags = WriteFlagTable(defs);
        // The table's bytes are kept in a member, so the bound pointer stays valid while the test
        // runs.
        BindFlagTable(m_flags.data(), m_flags.size());
        SetFlag("SET_ACCE009", -1);
        for (const std::string& n : names) {
            SetFlag(n.c_str(), 1);
        }
        ClearEquipTables();
        // The second weapon's values are chosen for the status test: -50 makes the first value
        // worse than the worn weapon's, and 20000 pushes the second past the 9999 that can be
        // shown.
        Load(LoadWeaponTable, WriteWeaponTable({{U("n00w0"), U("n00"), 0, {0, 0, 0, 0, 0}},
                                                {U("n00w1"), U("n00"), 0, {-50, 20000, 0, 0, 0}}}));
        FakeViewer::bIdle = true;
        FakeViewer::bReady = false;
        FakeViewer::nSets = 0;
        SetSetupViewerOps(&FakeViewer::ops);
        SetSetupTextDrawer(&RecordText);
        s_drawn.clear();
        CharaRecord* p = GetCharaData(0);
        // Wearing the first weapon gives the tests a known start: the list opens on entry 0, and a
        // change to n00w1 proves that something was equipped or written.
        p->aForms[0].uWeaponKey = U("n00w0");
        // The screen opens on the character under the character select's
        // cursor: start from slot 0 whatever an earlier screen left there.
        GetMenuCharSel().Init();
        Screen().Init();
        Screen().Bind();
    }
    // The screen is released first, while the viewer ops and the text drawer are still installed,
    // and the tables it was bound over are cleared after it.
    void TearDown() override
    {
        Screen().Release();
        SetSetupViewerOps(nullptr);
        SetSetupTextDrawer(nullptr);
        ClearEquipTables();
        if (m_bFont) {
            ReleaseFonts();
        }
        MsgBoxForceClose();
        FrontTest::TearDown();
    }
    // The bytes move into m_tables before the loader gets their address. When a later Load grows
    // m_tables, the inner vectors are moved and their buffers stay where they are, so pointers
    // from earlier loads remain valid.
    template <typename F>
    void Load(F loader, std::vector<u8> bytes)
    {
        m_tables.push_back(std::move(bytes));
        ASSERT_TRUE(loader(m_tables.back().data(), m_tables.back().size()));
    }
    static CSetupMenuSetup& Screen() { return GetSetupMenuSetup(); }
    // Input is sampled first so that Update sees the pad state set just before the call. Animate
    // then advances the clips by one frame.
    void Frame()
    {
        SampleInput();
        Screen().Update();
        Screen().Animate(1.0f);
    }
    void Tap(u32 u)
    {
        m_pad.Tap(u);
        Frame();
    }
    // Outside a stage the party is passed as zeros. In a stage it starts with character 0, and a
    // nonzero uKey2P adds a second member. One frame is enough to become active because the
    // opening clip ends at once.
    void OpenActive(bool bInStage = false, u32 uKey2P = 0)
    {
        Screen().SetStageParty(bInStage ? 1 : 0, bInStage ? CharaFormKey(0, false) : 0, uKey2P);
        Screen().Open();
        Frame();
        ASSERT_EQ(Screen().GetState(), SETSCR_ACTIVE);
    }
    // Font 0 with the glyphs ' ', 'A' (20 wide) and 'B'.
    void LoadFont()
    {
        InitFonts();
        // Set before the assertions below, which return from this helper when they fail, so
        // TearDown still releases the fonts.
        m_bFont = true;
        const std::vector<u8> pixels(16 * 16 * 4, 200);
        m_font = WriteTextureBundle({WritePng(16, 16, 4, pixels), WritePng(16, 16, 4, pixels)});
        ASSERT_TRUE(LoadFontPages(m_font.data(), m_font.size(), 0));
        const std::vector<u8> list = WriteFontCharacterList({' ', 'A', 'B'});
        // The widths pair with the character list by position: 10 for the space, 20 for 'A' and 30
        // for 'B'.
        const std::vector<u8> widths = WriteFontWidthBlock(FontWidthDesc{1, 32, 32, 32, 32, {10, 20, 30}});
        ASSERT_TRUE(BuildFontGlyphs(list.data(), list.size(), widths.data(), widths.size(), 0, FONT_BOOT_BLEND_TYPE));
        SetFont(0);
    }

    std::vector<std::vector<u8>> m_tables;
    std::vector<u8> m_font;
    bool m_bFont = false;
};

TEST_F(SetupScreenTest, DecideEquipsAndCancelWritesBackOutsideStages)
{
    OpenActive();
    CSetupEquipState& data = Screen().GetData();
    ASSERT_EQ(data.GetListCount(true, 0), 2);
    Tap(PAD_DECIDE);
    ASSERT_TRUE(Screen().IsListOpen());
    EXPECT_EQ(Screen().GetListCursor().iCursor, 0) << "on the worn weapon";
    Tap(PAD_DOWN);
    EXPECT_EQ(Screen().GetListCursor().iCursor, 1);
    Tap(PAD_DECIDE);
    EXPECT_FALSE(Screen().IsListOpen());
    // The item of slot 0 is read at word 2, and the accessory test reads slot 3 at word 5: in both
    // cases the word is the slot plus two.
    EXPECT_EQ(static_cast<u32>(data.GetWord(0, 2)), U("n00w1"));
    EXPECT_EQ(GetCharaData(0)->aForms[0].uWeaponKey, U("n00w0")) << "not yet written";
    // Deciding in the list changed just the screen's working copy. Outside a stage the cancel
    // frame copies it to the character record, which is checked before another frame runs.
    Tap(PAD_CANCEL);
    EXPECT_EQ(GetCharaData(0)->aForms[0].uWeaponKey, U("n00w1"));
    Frame();
    EXPECT_EQ(Screen().IsFinished(), 1);
}

TEST_F(SetupScreenTest, InStageNothingChangesOrIsWrittenBack)
{
    OpenActive(true);
    Tap(PAD_DECIDE);
    EXPECT_FALSE(Screen().IsListOpen());
    EXPECT_FALSE(MsgBoxIsClosed()) << "notice instead of the list";
    MsgBoxForceClose();
    // The forced close may need updates to complete. The limit of 30 turns a box that stays open
    // into a failed assertion instead of an endless loop.
    for (s32 i = 0; i < 30 && !MsgBoxIsClosed(); ++i) {
        MsgBoxUpdate();
    }
    ASSERT_TRUE(MsgBoxIsClosed());
    // One party member: the character does not change.
    Tap(0x80);
    EXPECT_EQ(Screen().GetChara(), 0);
    Screen().GetData().EquipItem(0, 1);  // even an edit of the working copy stays there
    Tap(0x100);
    Tap(PAD_CANCEL);
    EXPECT_EQ(GetCharaData(0)->aForms[0].uWeaponKey, U("n00w0"));
    EXPECT_EQ(Screen().IsFinished(), 1);
}

TEST_F(SetupScreenTest, CharacterWrapsAndPageKeepsTheSide)
{
    OpenActive();
    // 0x40 steps back and 0x80 steps forward through characters 0 to 9, so one step back from 0
    // gives 9 and one step forward returns to 0.
    m_pad.Tap(0x40);
    Frame();
    EXPECT_EQ(Screen().GetChara(), 9);
    m_pad.Tap(0x80);
    Frame();
    EXPECT_EQ(Screen().GetChara(), 0);
    for (s32 i = 0; i < 7; ++i) {
        Tap(PAD_DOWN);
    }
    ASSERT_EQ(Screen().GetSlot(), 7);
    EXPECT_TRUE(Screen().IsSideB());
    // Turning the page keeps the side but not the row: equip slot 7 leads to skill slot 3, and
    // turning back lands on equip slot 6, not 7.
    Tap(0x20);
    EXPECT_FALSE(Screen().IsEquipPage());
    EXPECT_EQ(Screen().GetSlot(), 3);
    Tap(0x8);
    EXPECT_TRUE(Screen().IsEquipPage());
    EXPECT_EQ(Screen().GetSlot(), 6);
    // Six taps go from slot 6 to slot 0 and the seventh wraps to 10, the last of the eleven equip
    // slots.
    Tap(PAD_UP);
    Tap(PAD_UP);
    Tap(PAD_UP);
    Tap(PAD_UP);
    Tap(PAD_UP);
    Tap(PAD_UP);
    Tap(PAD_UP);
    EXPECT_EQ(Screen().GetSlot(), 10) << "wraps below 0";
}

TEST_F(SetupScreenTest, ViewModeChangesOneValuePerFrameAndCancelOnlyLeavesIt)
{
    OpenActive();
    Tap(kView);
    ASSERT_FALSE(FakeViewer::bIdle);
    Frame();  // loading: start values
    EXPECT_EQ(Screen().GetViewValues().fHeight, 75.0f);
    EXPECT_EQ(FakeViewer::iCharaForm, 0);
    FakeViewer::bReady = true;
    // Three controls are held together, yet a frame changes one value, in the order zoom, turn,
    // height. Here 0x40 takes the frame for zoom, so turn and height must keep their values.
    m_pad.Hold(0x40 | 0x20 | PAD_UP);
    Frame();
    Frame();
    const SetupViewValues v = Screen().GetViewValues();
    EXPECT_LT(v.fZoom, 0.0f);
    EXPECT_EQ(v.fTurn, 0.0f);
    EXPECT_EQ(v.fHeight, 75.0f);
    // Without the zoom bit the turn is next in line, and the held up key still leaves the height
    // at 75.
    m_pad.Hold(0x20 | PAD_UP);
    Frame();
    EXPECT_GT(Screen().GetViewValues().fTurn, 0.0f);
    EXPECT_EQ(Screen().GetViewValues().fHeight, 75.0f);
    m_pad.Release();
    Tap(PAD_CANCEL);
    EXPECT_TRUE(FakeViewer::bIdle);
    EXPECT_EQ(Screen().GetState(), SETSCR_ACTIVE);
    EXPECT_FALSE(Screen().IsFinished());

    // The pure step: limits per side.
    SetupViewValues w;
    // The step function works on a plain struct without the screen, so each limit can be
    // approached directly from a value just beside it.
    w.fHeight = 109.0f;
    StepSetupViewValues(&w, 0x10, 0.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(w.fHeight, 110.0f);
    w.fHeight = 20.0f;
    // No button is pressed here: a height below this side's lower limit is still pulled up, from
    // 20 to 40.
    StepSetupViewValues(&w, 0, 0.0f, 0.0f, 1.0f, true);
    EXPECT_EQ(w.fHeight, 40.0f);
    w.fZoom = 399.0f;
    // Both a zoom button and analog values are given. The zoom ends at its limit of 400 and uses
    // up the step, so the turn stays 0.
    StepSetupViewValues(&w, 0x80, 0.9f, -0.9f, 1.0f, false);
    EXPECT_EQ(w.fZoom, 400.0f);
    EXPECT_EQ(w.fTurn, 0.0f) << "zoom came first";
}

TEST_F(SetupScreenTest, StatusShowsPreviewColoursAndCapsValueTwo)
{
    OpenActive();
    Tap(PAD_DECIDE);
    Tap(PAD_DOWN);  // n00w1: stat 1 -50, stat 2 +20000
    s_drawn.clear();
    Screen().DrawStatus();
    // Six values for each form: indices 0 to 5 belong to form A and 6 to 11 to form B.
    ASSERT_EQ(s_drawn.size(), 12u);
    const StatusPreview& now = Screen().GetData().GetStatus(0);
    const DrawnText& s1 = s_drawn[0];
    const DrawnText& s2 = s_drawn[1];
    // The highlighted row feeds the preview without being decided on, so the current status and
    // the preview can be compared side by side.
    EXPECT_LT(Screen().GetData().GetPreviewStatus(0).afStat[0], now.afStat[0]);
    EXPECT_EQ(s1.fRed, 1.0f);
    EXPECT_EQ(s1.fGreen, 0.32f) << "worse";
    EXPECT_EQ(s2.text, "9999");
    EXPECT_EQ(s2.fRed, 0.31f) << "better";
    EXPECT_EQ(s_drawn[6].fRed, 1.0f);
    EXPECT_EQ(s_drawn[6].fGreen, 1.0f) << "form B unchanged: white";
    // The cap of 9999 applies to index 1; the same 12345 at index 2 is shown in full.
    StatusPreview big{};
    big.afStat[1] = 12345.0f;
    big.afStat[2] = 12345.0f;
    EXPECT_EQ(SetupStatusShown(1, big), 9999);
    EXPECT_EQ(SetupStatusShown(2, big), 12345);
    // Rows lie 32 apart and are centred on 0. Four rows sit at -48, -16, 16 and 48, three rows at
    // -32, 0 and 32.
    EXPECT_EQ(SetupListRowOffset(0, 4), -48);
    EXPECT_EQ(SetupListRowOffset(3, 4), 48);
    EXPECT_EQ(SetupListRowOffset(0, 3), -32);
    EXPECT_EQ(Screen().GetListRectCount(), 2) << "one mouse row per visible entry";
}

TEST_F(SetupScreenTest, FittedTextNeverWiderThanTheBox)
{
    LoadFont();
    s_drawn.clear();
    std::string longText = "A";
    f32 afLong[64] = {};
    // Adds one 'A' at a time until the text is more than twice as wide as the box, so shrinking is
    // certain to be needed. The assertion after the loop catches a font that measures too narrow
    // within 200 steps.
    for (s32 i = 0; i < 200; ++i) {
        MeasureText(longText.c_str(), afLong, 1.0f, nullptr, 0.75f);
        if (afLong[0] > 2.0f * SETUP_FIT_WIDTH) {
            break;
        }
        longText += "A";
    }
    ASSERT_GT(afLong[0], 2.0f * SETUP_FIT_WIDTH);
    DrawFittedText(longText.c_str(), 10.0f, 20.0f, 1.0f, 0.75f);
    DrawFittedText("AA", 10.0f, 20.0f, 1.0f, 0.75f);
    // A null text is skipped, which is why three calls leave two recorded texts.
    DrawFittedText(nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(s_drawn.size(), 2u);
    f32 afW[64] = {};
    // Measures the text again at the scale it was drawn with. The width is reduced through the X
    // scale alone, the Y scale stays at 0.75, and the 0.01 allows for float rounding.
    MeasureText(s_drawn[0].text.c_str(), afW, s_drawn[0].fScaleX, nullptr, 0.75f);
    EXPECT_LE(afW[0], SETUP_FIT_WIDTH + 0.01f);
    EXPECT_LT(s_drawn[0].fScaleX, 1.0f);
    EXPECT_EQ(s_drawn[0].fScaleY, 0.75f);
    EXPECT_EQ(s_drawn[1].fScaleX, 1.0f);
}

TEST_F(SetupScreenTest, DamagedRecordDrawsEmptySlotNames)
{
    // The texts are released, replaced and bound again so that lookups see the new HELP table. Its
    // single entry gives the empty name a mark that can be counted.
    ReleaseGameTexts();
    m_texts.files["HELP"] = WriteTextTable({TextEntry("NONE_HAVE_ARMS_FONT", "-")});
    InitGameTexts();
    BindGameTextTables();
    CharaRecord* p = GetCharaData(0);
    // This key matches no row of the weapon table, so the slot has no name to show and the list
    // finds no worn entry to start on.
    p->aForms[0].uWeaponKey = 0xDEADBEEF;
    p->aForms[0].aiSpare[0] = 99;  // no such skill
    OpenActive();
    Tap(PAD_DECIDE);
    EXPECT_EQ(Screen().GetListCursor().iCursor, 0) << "no entry matches: first entry";
    Tap(PAD_CANCEL);
    auto countNone = [] {
        s32 n = 0;
        for (const DrawnText& t : s_drawn) {
            n += t.text == "-" ? 1 : 0;
        }
        return n;
    };
    s_drawn.clear();
    Screen().DrawNames();
    EXPECT_EQ(countNone(), SETUP_EQUIP_SLOTS) << "every slot shows the empty name";
    Tap(0x20);  // skills page
    ASSERT_FALSE(Screen().IsEquipPage());
    s_drawn.clear();
    Screen().DrawNames();
    EXPECT_EQ(countNone(), SETUP_SKILL_SLOTS);
}

TEST_F(SetupScreenTest, AccessorySlotsAndListShowAccessoryNames)
{
    ReleaseGameTexts();
    m_texts.files["HELP"] = WriteTextTable({TextEntry("NONE_HAVE_ARMS_FONT", "-")});
    m_texts.files["BUKI"] = WriteTextTable({TextEntry("NOITEM", "Empty"), TextEntry("ACCE001", "Spirit ring")});
    InitGameTexts();
    BindGameTextTables();
    // One accessory row gives the accessory list exactly one entry, so its name can be counted
    // both in the list and later in the slot.
    Load(LoadAccessoryTable, WriteAccessoryTable({{U("ACCE001"), {0, 2, 0, 0, 0}, 0}}));
    auto count = [](const char* psz) {
        s32 n = 0;
        for (const DrawnText& t : s_drawn) {
            n += t.text == psz ? 1 : 0;
        }
        return n;
    };
    OpenActive();
    s_drawn.clear();
    Screen().DrawNames();
    // The six empty accessory slots and the five others make up all eleven equip slots.
    EXPECT_EQ(count("Empty"), 6) << "three empty accessory slots in each form";
    EXPECT_EQ(count("-"), 5) << "weapon, hairs and costumes without a text";
    for (s32 i = 0; i < 3; ++i) {
        Tap(PAD_DOWN);
    }
    ASSERT_EQ(Screen().GetSlot(), 3);
    Tap(PAD_DECIDE);
    ASSERT_TRUE(Screen().IsListOpen());
    s_drawn.clear();
    Screen().DrawNames();
    EXPECT_EQ(count("Spirit ring"), 1) << "the list's one row";
    Tap(PAD_DECIDE);
    ASSERT_FALSE(Screen().IsListOpen());
    EXPECT_EQ(static_cast<u32>(Screen().GetData().GetWord(0, 5)), U("ACCE001"));
    s_drawn.clear();
    Screen().DrawNames();
    EXPECT_EQ(count("Spirit ring"), 1) << "the slot names what it wears";
    EXPECT_EQ(count("Empty"), 5);
}

TEST_F(SetupScreenTest, PictureBrightnessFollowsSideAndViewer)
{
    OpenActive();
    // Brightness moves as the screen is drawn, so Draw is repeated without frames in between. Ten
    // draws are enough to settle on the target, which allows exact comparison.
    for (s32 i = 0; i < 10; ++i) {
        Screen().Draw();
    }
    EXPECT_EQ(Screen().GetBrightness(0), 1.0f);
    EXPECT_EQ(Screen().GetBrightness(1), 0.3f);
    // Set directly on the fake instead of through the view button: the dimming follows what the
    // viewer reports.
    FakeViewer::bIdle = false;  // view mode: both dim
    for (s32 i = 0; i < 10; ++i) {
        Screen().Draw();
    }
    EXPECT_EQ(Screen().GetBrightness(0), 0.3f);
    // Characters 8 and 9 have one picture, dimmed to half only.
    FakeViewer::bIdle = true;
    Tap(0x40);
    Tap(0x40);
    ASSERT_EQ(Screen().GetChara(), 8);
    FakeViewer::bIdle = false;
    for (s32 i = 0; i < 10; ++i) {
        Screen().Draw();
    }
    EXPECT_EQ(Screen().GetBrightness(0), 0.5f);
}

TEST_F(SetupScreenTest, InStageArrowsSwitchBetweenTheTwoPartyMembers)
{
    // The arrows now step through the party instead of all characters: forward from 0 gives 3, not
    // 1, and back gives 0 again.
    OpenActive(true, CharaFormKey(3, false));
    EXPECT_EQ(Screen().GetChara(), 0);
    Tap(0x80);
    EXPECT_EQ(Screen().GetChara(), 3);
    Tap(0x40);
    EXPECT_EQ(Screen().GetChara(), 0);
}

}  // namespace
