// The tower's floor-50 report driven as the tower menu drives it: the tower
// bundle loaded from a data folder, the ten characters' best floors and
// stamps, scripted pad input frame by frame, cues and texts recorded.
#include <functional>
#include <string>
#include <vector>

#include "data/collectibles.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/ui_assets.h"
#include "front/front_fixture.h"
#include "graphics/kmd/cmodelinst.h"
#include "data/config_data.h"
#include "data/quest_table.h"
#include "menu/char_sel.h"
#include "menu/tower_class_select.h"
#include "menu/tower_menu_top.h"
#include "system/mouse_input.h"
#include "tools/charsel_package_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/setup_package_writer.h"
#include "ui/tutorial.h"
#include "system/ctask.h"
#include "tools/tower_package_writer.h"
#include "ui/msgbox.h"
#include "ui/ui_load_fixture.h"

using namespace fronttest;

namespace {

// Cue names and sound names share this list in call order, so one count or one emptiness check
// covers both recorders.
std::vector<std::string> s_cues;
// Cleared just before each Draw in Frame and MenuFrame, so it holds the strings of the latest
// frame alone.
std::vector<std::string> s_texts;

// The first argument is dropped, so tests tell cues apart by name alone.
void RecordCue(const char*, const char* pszCue) { s_cues.push_back(pszCue); }
void RecordSe(const char* pszName) { s_cues.push_back(pszName); }
// Keeps the string and ignores the numbers, so these tests check what is written, not where or how
// large. The long parameter list is there to match the drawer's function type.
void RecordTextString(const char* pszText, f32, f32, f32, f32, f32, f32, f32, f32, s32, f32, f32, f32)
{
    s_texts.push_back(pszText);
}

// Fixture for the report screen on its own. SetUp puts the shared tower state into a known
// condition and hooks the recorders; a test then calls LoadReport, opens the report and steps it
// with Frame, Press or FramesUntil. The state is global, so whatever is set here has to be undone
// in TearDown or it reaches the next test.
class TowerTest : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        InitGameData(false);
        SetTowerCleanMarker(false);
        s_cues.clear();
        s_texts.clear();
        SetTowerCuePlayer(&RecordCue);
        SetTowerTextDrawer(&RecordTextString);

        SetTowerSeObserver(&RecordSe);
        MarkTutorialSeen(2);
        SetCheatSwitch(0, false);
        SetTowerMenuByte(0);
        SetTowerRecordShown(false);
        // ACCE114 is the flag the tests read to see whether the reward was given. The loop below
        // adds one stamp flag for each of the ten characters.
        std::vector<FlagDefDesc> defs = {{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "ACCE114"},
                                         {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv506_03"}};
        for (s32 c = 0; c < 10; ++c) {
            char sz[16];
            // Gives "TowerGoal_00" to "TowerGoal_09": twelve characters and the terminator, which
            // fit in sz.
            std::snprintf(sz, sizeof(sz), "TowerGoal_%02d", static_cast<int>(c));
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, sz});
        }
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            // Attach before clearing: the memset writes through whatever GetFlagStore returns at
            // that moment, so the other order would wipe a store attached earlier and leave the
            // one used here as it was.
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        // The table bytes live in a member, so they outlast the binding, which TearDown ends with
        // ReleaseFlagTable.
        m_flags = WriteFlagTable(defs);
        BindFlagTable(m_flags.data(), m_flags.size());

        // TOWER_CHAR_SEL_U0 appears twice on purpose. The second entry is the line shown with
        // cheat switch 0 on, as AFloorChoiceEndsWithTheFloorQuestAndParty checks, so the order of
        // the two matters.
        m_texts.files["HELP"] = WriteTextTable({TextEntry("TOWER_TEXT_U1", "report up"),
                                                TextEntry("TOWER_TEXT_D1", "report down"),
                                                TextEntry("TOWER_50TEXT_ATO", "left:"),
                                                TextEntry("TOWER_50TEXT_CHAR", "to go"),
                                                TextEntry("TOWER_TEXT_U0", "list up"),
                                                TextEntry("TOWER_TEXT_D0", "list down"),
                                                TextEntry("TOWER_CHAR_SEL_U0", "party up"),
                                                TextEntry("TOWER_CHAR_SEL_U0", "party up (cheat)"),
                                                TextEntry("TOWER_CHAR_SEL_D0", "party down"),
                                                TextEntry("TITLE_BACK_CONFIRM", "back?"),
                                                TextEntry("TOWER_DATA_RESET_WIN", "reset?")});
        // The links come first, then init, then bind. A text file added to m_texts afterwards
        // needs the release, init and bind sequence again, as TowerMenuTest does for NAME.
        SetGameTextLinks(&m_texts);
        InitGameTexts();
        BindGameTextTables();

        // Maps bundle names to paths only. The files themselves are written later, by LoadReport
        // or by TowerMenuTest::SetUp, so each test can choose their contents.
        CFnameListWriter list;
        list.Group("UI")
            .Entry({"TOWER"}, DEMO_TOWER_UI_PATH)
            .Entry({"CHARSEL"}, DEMO_CHARSEL_UI_PATH)
            .Entry({"SETUP"}, DEMO_SETUP_UI_PATH)
            .Entry({"SETUP_UI", "bg00"}, DEMO_SETUP_BG_PATH);
        AddList(list);
        SetLoaderTask(&m_loaderTask);
    }
    void TearDown() override
    {
        // The screens are released before the tower bundle they draw from, and the loader task is
        // detached after both. The base fixture goes last because it was set up first.
        Top().Release();
        GetMenuCharSel().Release();
        Report().Release();
        GetTowerUiAsset().Release();
        SetTowerSeObserver(nullptr);
        BindQuestTable(nullptr, 0);
        SetCurQuest(-1);
        ClearParty();
        SetTowerMenuByte(0);
        SetTowerRecordShown(false);
        // m_loaderTask is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed. The same holds for m_texts below.
        SetLoaderTask(nullptr);
        SetTowerCuePlayer(nullptr);
        SetTowerTextDrawer(nullptr);
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        ReleaseFlagTable();
        SetTowerCleanMarker(false);
        UiLoadTest::TearDown();
    }

    static CZavTowerMenuClassSelect& Report() { return GetTowerClassSelect(); }
    static CZavTowerMenuTop& Top() { return GetTowerMenuTop(); }
    static CMenuCharSel& Sel() { return GetMenuCharSel(); }

    // Takes the raw bundle bytes so that a test can pass a damaged one. The order matters: the
    // file exists before the request, the pump runs after both load calls, and the shared bundle
    // is bound before the report that uses it.
    void LoadReport(const std::vector<u8>& bundle)
    {
        WriteData(DEMO_TOWER_UI_PATH, bundle);
        Report().Init();
        GetTowerUiAsset().Request(GetLoaderTask());
        Report().Load();
        PumpLoads();
        GetTowerUiAsset().Bind();
        Report().Bind();
    }
    void LoadReport() { LoadReport(WriteUiPackage(TowerUiElements())); }

    // One frame of the report without the menu around it: loads, input, message box, update,
    // animation, drawing. Top is not updated here, so the report is stepped directly.
    void Frame()
    {
        PumpLoads();
        m_in.Sample();
        // The screens read both the pad snapshot and the live record.
        const PadSnapshot pad = m_pad.Next();
        *GetPadState() = pad;
        // Trigger and repeat are copied from the same snapshot, so both input paths agree within a
        // frame.
        GetCurrentPadInput()->uTrigger = pad.uTrigger;
        GetCurrentPadInput()->uRepeat = pad.uRepeat;
        // The box is stepped before the report, so the report sees this frame's box state and not
        // the last one's.
        MsgBoxUpdate();
        Report().Update();
        Report().Animate(1.0f);
        s_texts.clear();
        Report().Draw();
    }
    // The condition is tested before each frame, so one that already holds costs no frame. It is
    // tested once more at the end, which gives false after iLimit frames without success. A
    // condition may therefore run again after it first held, so its side effects must allow for
    // that.
    bool FramesUntil(const std::function<bool()>& done, s32 iLimit = 200)
    {
        for (s32 i = 0; i < iLimit && !done(); ++i) {
            Frame();
        }
        return done();
    }
    // Queues the buttons and runs exactly one frame, so a check right after it sees the direct
    // reaction to the press.
    void Press(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    static s32 Count(const std::string& cue)
    {
        s32 n = 0;
        for (const std::string& s : s_cues) {
            n += s == cue ? 1 : 0;
        }
        return n;
    }
    // The count line is expected as the first string of the frame. With nothing drawn the result
    // is empty, so a comparison fails cleanly instead of reading front() of an empty vector.
    static std::string CountText() { return s_texts.empty() ? "" : s_texts.front(); }
    // The notice closed with decide, within a bound.
    bool CloseNotice()
    {
        // Decide is tapped on every check while the box is open, so the test need not know on
        // which frame the box starts to take input. Once it is closed no further tap is queued,
        // which keeps a stray decide away from the report.
        return FramesUntil([this] {
            if (!MsgBoxIsClosed()) {
                m_pad.Tap(kDecide);
            }
            return MsgBoxIsClosed();
        });
    }

    // Handed out by address in SetUp, so it must live as long as the loads of the test.
    CTask m_loaderTask;
    PadScript m_pad;
    FrontTextLinks m_texts;
    std::vector<u8> m_flags;
};

}  // namespace

TEST_F(TowerTest, ReportWithNoCharacterAtTheTopCountsTenSilentlyAndLeavesOnDownOrCancel)
{
    LoadReport();
    // Both keys use the same loaded report, so the second round also shows that Open works again
    // after a finished visit.
    for (const u32 uKey : {kCancel, kDown}) {
        SCOPED_TRACE(uKey);
        Report().Open();
        Frame();
        EXPECT_EQ(CountText(), "left: 10 to go");
        ASSERT_TRUE(FramesUntil([] { return Report().GetState() == TOWER_REPORT_SHOWN; }));
        // Twenty more frames show that the count stays at 10 when no stamp is due.
        for (s32 i = 0; i < 20; ++i) {
            Frame();
        }
        EXPECT_EQ(CountText(), "left: 10 to go");
        Press(kDecide);
        EXPECT_EQ(Report().IsFinished(), 0) << "decide does nothing here";
        Press(uKey);
        EXPECT_NE(Report().IsFinished(), 0);
    }
    // Covers both rounds, including the leaving itself. The reward flag stays 0 because SetUp left
    // the clean marker off.
    EXPECT_TRUE(s_cues.empty());
    EXPECT_EQ(GetFlagValue("ACCE114"), 0);
}

TEST_F(TowerTest, NewTopCharactersAreStampedInOnePassThenTheRewardComesOnce)
{
    // Two characters reach floor 50 and the clean marker is set, so stamps and reward are both due
    // on the same visit and their order can be checked.
    RaiseBestTowerFloor(2, 50);
    RaiseBestTowerFloor(5, 50);
    SetTowerCleanMarker(true);
    LoadReport();
    Report().Open();
    Frame();
    EXPECT_EQ(CountText(), "left: 10 to go") << "the count before the new stamps";
    ASSERT_TRUE(FramesUntil([] { return Report().IsStampedNow(); }));
    EXPECT_TRUE(IsTowerGoalStamped(2));
    EXPECT_TRUE(IsTowerGoalStamped(5));
    EXPECT_FALSE(IsTowerGoalStamped(0));
    // Two stamps given in one pass make one sound, and the count falls from 10 to 10 - 2 = 8 at
    // once.
    EXPECT_EQ(Count("KP_REPORT"), 1);
    EXPECT_EQ(CountText(), "left: 8 to go");
    EXPECT_EQ(GetFlagValue("ACCE114"), 0) << "no reward while the stamps are given";
    ASSERT_TRUE(FramesUntil([] { return !MsgBoxIsClosed(); }));
    // The flag is already set when the notice appears; it does not wait for the notice to be
    // closed.
    EXPECT_EQ(GetFlagValue("ACCE114"), 1);
    Press(kCancel);
    EXPECT_EQ(Report().IsFinished(), 0) << "the notice holds the screen";
    ASSERT_TRUE(CloseNotice());
    Press(kCancel);
    EXPECT_NE(Report().IsFinished(), 0);

    // The next visit: nothing new, no sound, no second notice.
    Report().Open();
    // The cue list is not cleared between the visits, so a count still at 1 after forty frames
    // means the second visit was silent.
    for (s32 i = 0; i < 40; ++i) {
        Frame();
    }
    EXPECT_TRUE(MsgBoxIsClosed());
    EXPECT_EQ(Count("KP_REPORT"), 1);
    EXPECT_EQ(CountText(), "left: 8 to go");
}

TEST_F(TowerTest, ACharacterStillAnimatingIsStampedOnTheNextVisit)
{
    RaiseBestTowerFloor(1, 50);
    RaiseBestTowerFloor(7, 50);
    LoadReport();
    Report().Open();
    // Row of character 7 busy with a looping clip when the pass runs.
    Report().PlayRowAnim(TOWER_REPORT_ROW_FIRST_CHARA + 7, "TOWER_MIN_CHAR", 2, true);
    ASSERT_TRUE(FramesUntil([] { return Report().IsStampedNow(); }));
    // The pass skips a busy row instead of waiting for it: character 1 gets its stamp, character 7
    // keeps its flag at 0 and stays due.
    EXPECT_TRUE(IsTowerGoalStamped(1));
    EXPECT_FALSE(IsTowerGoalStamped(7));
    Press(kCancel);
    ASSERT_NE(Report().IsFinished(), 0);
    Report().Open();
    ASSERT_TRUE(FramesUntil([] { return IsTowerGoalStamped(7); }));
    // One sound for each visit that gave a stamp, so two in all.
    EXPECT_EQ(Count("KP_REPORT"), 2);
}

TEST_F(TowerTest, AShortOrIncompletePackageRunsWithoutItsMissingParts)
{
    // The erase by index comes before pop_back, though removing the last element would not shift
    // index 3. The index depends on the order in TowerUiElements, so a change there must be
    // matched here.
    std::vector<UiElementDesc> missing = TowerUiElements();
    missing.erase(missing.begin() + 3);  // no "TOWER_TEX2"
    missing.pop_back();                  // no "TOWER_MIN_CHAR"
    std::vector<u8> whole = WriteUiPackage(TowerUiElements());
    // Three kinds of damage: a well-formed bundle lacking two elements, one cut at half its
    // length, and one cut after 40 bytes. Each must still let the report open, settle and close.
    const std::vector<std::vector<u8>> packages = {
        WriteUiPackage(missing), std::vector<u8>(whole.begin(), whole.begin() + whole.size() / 2),
        std::vector<u8>(whole.begin(), whole.begin() + 40)};
    RaiseBestTowerFloor(3, 50);
    for (const std::vector<u8>& bytes : packages) {
        LoadReport(bytes);
        Report().Open();
        ASSERT_TRUE(FramesUntil([] { return Report().GetState() == TOWER_REPORT_SHOWN && !Report().HasNewStamps(); }));
        Press(kCancel);
        EXPECT_NE(Report().IsFinished(), 0);
        // Repeats the part of TearDown that unloads the screens, so the next LoadReport starts
        // from nothing. Flags are not reset, so a stamp given in one round still stands in the
        // next. The sound observer stays off from here on, so later rounds do not record those
        // sounds.
        Top().Release();
        GetMenuCharSel().Release();
        Report().Release();
        GetTowerUiAsset().Release();
        SetTowerSeObserver(nullptr);
        BindQuestTable(nullptr, 0);
        SetCurQuest(-1);
        ClearParty();
        SetTowerMenuByte(0);
        SetTowerRecordShown(false);
    }
}

namespace {

// The tower menu with its floors "floor00".."floor49" (floor i: shown
// number 100 + i, two target names) and the panel, as the tower flow runs
// them.
class TowerMenuTest : public TowerTest {
protected:
    void SetUp() override
    {
        TowerTest::SetUp();
        std::vector<QuestDesc> floors;
        for (s32 i = 0; i < TOWER_FLOORS; ++i) {
            QuestDesc q;
            char sz[16];
            std::snprintf(sz, sizeof(sz), "floor%02d", static_cast<int>(i));
            q.name = sz;
            // 0x3FF has bits 0 to 9 set, one for each of the ten characters.
            q.uCharaMask = 0x3FF;
            q.iNumber = 1;
            q.iValue = s16(100 + i);
            q.objective = "Climb " + std::to_string(i);
            q.iRewardCount = 2;
            // Hashes of the two NAME entries added below; they come out as "Aster\nWraith" in the
            // floor's name text.
            q.rewardKeys = {CalcNameHash("n00"), CalcNameHash("g00")};
            floors.push_back(q);
        }
        m_quests = WriteQuestTable(floors);
        BindQuestTable(m_quests.data(), m_quests.size());
        m_texts.files["NAME"] = WriteTextTable({TextEntry("n00", "Aster"), TextEntry("g00", "Wraith")});
        ReleaseGameTexts();
        InitGameTexts();
        BindGameTextTables();
        // All four files must exist before Reload, which pumps the loads and asserts that they
        // finish.
        WriteData(DEMO_TOWER_UI_PATH, WriteUiPackage(TowerUiElements()));
        WriteData(DEMO_CHARSEL_UI_PATH, WriteUiPackage(CharSelUiElements()));
        WriteData(DEMO_SETUP_UI_PATH, WriteUiPackage(SetupUiElements()));
        WriteData(DEMO_SETUP_BG_PATH, WriteSetupBackground());
        MarkTutorialSeen(7);
        // The pointer away from the floor windows, wherever a test left it.
        SetCursorPosition(2, 2);
        // No tutorial page left open by an earlier test.
        GetTutorialLauncher() = CTutorialLauncher();
        Reload();
    }
    // The menu's task re-created as the tower flow does after a stage.
    void Reload()
    {
        // Releases both screens, then initialises, loads and binds them, with one pump between
        // load and bind. Flags, best floors and the menu byte are left alone, which lets a test
        // reopen the menu as a later visit. A failed ASSERT here leaves only this helper, not the
        // calling test.
        Top().Release();
        Sel().Release();
        Sel().Init();
        Top().Init();
        Top().Load();
        Sel().Load();
        ASSERT_TRUE(PumpLoads());
        Top().Bind();
        Sel().Bind();
    }
    // Like Frame, but steps Top instead of the report. Report is not updated here, so when a test
    // sees it advance, Top has driven it as a child. The panel's animation is stepped separately,
    // before Top's.
    void MenuFrame()
    {
        PumpLoads();
        m_in.Sample();
        const PadSnapshot pad = m_pad.Next();
        *GetPadState() = pad;
        GetCurrentPadInput()->uTrigger = pad.uTrigger;
        GetCurrentPadInput()->uRepeat = pad.uRepeat;
        MsgBoxUpdate();
        Top().Update();
        Sel().Animate(1.0f);
        Top().Animate(1.0f);
        s_texts.clear();
        Top().Draw();
    }
    bool MenuUntil(const std::function<bool()>& done, s32 iLimit = 300)
    {
        for (s32 i = 0; i < iLimit && !done(); ++i) {
            MenuFrame();
        }
        return done();
    }
    void Key(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        MenuFrame();
    }
    // The best floor of character 0 (the others at 0).
    static void SetBest(s32 iFloor)
    {
        // Reset first, so that a best floor lower than the previous one also takes hold.
        ResetBestTowerFloor(0);
        RaiseBestTowerFloor(0, iFloor);
    }
    // iFloor counts from 1 while GetCurrent counts from 0, so OpenToList(6) stands on index 5.
    // Cues from the opening are dropped at the end, so a test sees just those it causes itself.
    void OpenToList(s32 iFloor)
    {
        Top().Open(iFloor, false);
        ASSERT_TRUE(MenuUntil([] { return Top().GetStep() == TOWER_STEP_FLOOR_LIST; }));
        s_cues.clear();
    }
    // Answers the open question box yes or no.
    void Answer(bool bYes)
    {
        ASSERT_FALSE(MsgBoxIsClosed());
        // The default answer is set before the box reaches its input state, and decide then
        // confirms it. The extra frame after closing lets the menu act on the answer before the
        // test looks.
        MsgBoxSetDefaultAnswer(bYes);
        ASSERT_TRUE(MenuUntil([] { return MsgBoxGetState() == MSGBOX_INPUT; }));
        Key(kDecide);
        ASSERT_TRUE(MenuUntil([] { return MsgBoxIsClosed(); }));
        MenuFrame();
    }
    static std::string HelpLine(s32 i)
    {
        const char* psz = GetHelpWinUi().GetLine(i).pszText;
        // A missing line becomes an empty string, since a std::string must not be built from null.
        return psz != nullptr ? psz : "";
    }
    // The pointer over a floor window rectangle (k = 0..9, the lowest floor
    // at the bottom).
    static void PointAtWindow(s32 k)
    {
        // Scales 1920x1080 layout units to 960x544 pointer units. x is 1400 * 960 / 1920 = 700;
        // for k = 6, y is (160 + 76 * 3) * 544 / 1080, cut to 195. k counts slots in the window,
        // so it equals the floor index only while the list starts at floor 0.
        SetCursorPosition(s32(1400.0f * 960.0f / 1920.0f), s32((160.0f + 76.0f * f32(9 - k)) * 544.0f / 1080.0f));
    }

    std::vector<u8> m_quests;
};

}  // namespace

TEST_F(TowerMenuTest, OpenPlacesTheCurrentFloorAndTheWindowOfTen)
{
    struct Case {
        s32 iBest, iFloor, iCurrent, iFirst, iLast;
    };
    // Floor 50 with best 30 is held to index 30, the first floor not yet beaten. The window ends
    // at the current floor, so index 14 gives 5 to 14, and it never starts below 0, so index 0
    // gives 0 to 9.
    for (const Case& c : {Case{0, 1, 0, 0, 9}, Case{30, 50, 30, 21, 30}, Case{45, 15, 14, 5, 14},
                          Case{50, 50, 49, 40, 49}}) {
        SCOPED_TRACE(c.iFloor);
        SetBest(c.iBest);
        Top().Open(c.iFloor, false);
        EXPECT_EQ(Top().GetCurrent(), c.iCurrent);
        EXPECT_EQ(Top().GetFirst(), c.iFirst);
        EXPECT_EQ(Top().GetLast(), c.iLast);
        EXPECT_EQ(Top().GetStep(), TOWER_STEP_OPEN);
        EXPECT_TRUE(Top().IsActive());
    }
    EXPECT_STREQ(Top().GetFloorNames(3), "Aster\nWraith");
    EXPECT_STREQ(Top().GetFloorDescription(3), "Climb 3");
}

TEST_F(TowerMenuTest, TheListShowsTheCurrentFloorAndMovesWithinTheReachableTens)
{
    // Best 12 unlocks indexes 0 to 12 for play, while the list can move through the whole ten up
    // to 19.
    SetBest(12);
    OpenToList(1);
    ASSERT_EQ(s_texts.size(), 3u);
    EXPECT_EQ(s_texts[0], "100");
    EXPECT_EQ(s_texts[2], "Aster\nWraith");
    Key(kDown);
    EXPECT_EQ(Top().GetCurrent(), 0);
    EXPECT_TRUE(s_cues.empty()) << "down from 0 is silent";
    for (s32 i = 0; i < 15; ++i) {
        Key(kUp);
    }
    EXPECT_EQ(Top().GetCurrent(), 15) << "locked floors inside an unlocked ten are reachable";
    // Going up drags the window along with the cursor at its top: 15 - 9 = 6.
    EXPECT_EQ(Top().GetFirst(), 6);
    EXPECT_EQ(Top().GetLast(), 15);
    s_cues.clear();
    // Index 15 lies above the best floor 12, so decide is refused with a cue and the panel stays
    // shut.
    Key(kDecide);
    EXPECT_EQ(s_cues, std::vector<std::string>{"CANCEL"});
    EXPECT_FALSE(Top().IsPanelOpen());
}

// Each scroll arrow shows only while floors the list can reach lie beyond
// its edge, and points that way (the length cursor points up unturned: the
// up arrow's node keeps the screen's up, the down arrow's is turned over).
TEST_F(TowerMenuTest, TheListsArrowsShowOnlyWhereReachableFloorsLieBeyondThem)
{
    struct Case {
        s32 iBest, iFloor, iUps;
        bool bUp, bDown;
    };
    // best 0: floors 1..10 only; best 12: floors up to 20 (a floor asked for
    // above 13 opens at 13); best 50: all.
    for (const Case& c : {Case{0, 1, 0, false, false}, Case{0, 1, 9, false, false}, Case{12, 1, 0, true, false},
                          Case{12, 1, 15, true, true}, Case{12, 1, 19, false, true}, Case{12, 20, 0, true, true},
                          Case{50, 50, 0, false, true}, Case{50, 25, 0, true, true}}) {
        SCOPED_TRACE(std::to_string(c.iBest) + " " + std::to_string(c.iFloor) + " " + std::to_string(c.iUps));
        SetBest(c.iBest);
        // Each case starts from freshly loaded screens, so no arrow state carries over from the
        // case before.
        Reload();
        OpenToList(c.iFloor);
        // With best 12, fifteen ups give the window 6 to 15, with floors left on both sides up to
        // 19. Nineteen ups give 10 to 19, so nothing is left above and the up arrow goes.
        for (s32 i = 0; i < c.iUps; ++i) {
            Key(kUp);
        }
        ASSERT_EQ(Top().GetStep(), TOWER_STEP_FLOOR_LIST);
        EXPECT_EQ(Top().ShowsUpArrow(), c.bUp);
        EXPECT_EQ(Top().ShowsDownArrow(), c.bDown);
    }
    // Both nodes stand unturned: the length cursor turns its own arrow down
    // in the clips the lower arrow plays.
    CModelInst* pMain = Top().GetLayout().GetCast().GetModelInst(TOWER_ROW_MAIN, -1);
    ASSERT_NE(pMain, nullptr);
    const Matrix44* pUp = pMain->GetWorldMatrix(pMain->FindNode("j_cur_00"));
    const Matrix44* pDown = pMain->GetWorldMatrix(pMain->FindNode("j_cur_01"));
    ASSERT_NE(pUp, nullptr);
    ASSERT_NE(pDown, nullptr);
    // row[1] is the node's own up axis, so a positive y means it is not turned over; row[3] holds
    // its position.
    EXPECT_GT(pUp->row[1].y, 0.0f) << "the up arrow's node is turned over";
    EXPECT_GT(pDown->row[1].y, 0.0f) << "the down arrow's node is turned over";
    EXPECT_GT(pUp->row[3].y, pDown->row[3].y) << "the up arrow stands above the down arrow";
}

TEST_F(TowerMenuTest, MovingPastTheTopOpensTheReportAndClosingItReturnsToTheList)
{
    SetBest(50);
    OpenToList(50);
    ASSERT_EQ(Top().GetCurrent(), 49);
    // Up on the last floor does not move the cursor. It marks the report as pending and starts the
    // leaving step; the child runs only some frames later, hence the wait.
    Key(kUp);
    EXPECT_EQ(Top().GetCurrent(), 49);
    EXPECT_EQ(Top().GetStep(), TOWER_STEP_LEAVING);
    EXPECT_TRUE(Top().IsReportPending());
    ASSERT_TRUE(MenuUntil([] { return Top().IsChildRunning(); }));
    // Character 0 has best floor 50, so this visit may give a stamp. Waiting until no new stamps
    // remain makes the cancel land on a settled report.
    ASSERT_TRUE(MenuUntil([] { return Report().GetState() == TOWER_REPORT_SHOWN && !Report().HasNewStamps(); }));
    Key(kCancel);
    EXPECT_FALSE(Top().IsChildRunning());
    // The list comes back through its entry step, so it is not ready for input on the frame the
    // report closes.
    EXPECT_EQ(Top().GetStep(), TOWER_STEP_LIST_IN);
    ASSERT_TRUE(MenuUntil([] { return Top().GetStep() == TOWER_STEP_FLOOR_LIST; }));
    EXPECT_EQ(Top().GetCurrent(), 49);
}

TEST_F(TowerMenuTest, OpeningAfterTheTopFloorGoesStraightToTheReport)
{
    SetBest(50);
    // With true as the second argument the menu skips the intro and the list, and the report runs
    // after a single frame.
    Top().Open(50, true);
    EXPECT_EQ(Top().GetStep(), TOWER_STEP_LEAVING);
    MenuFrame();
    EXPECT_TRUE(Top().IsChildRunning());
    EXPECT_EQ(Top().GetChildIndex(), TOWER_CHILD_REPORT);
    ASSERT_TRUE(MenuUntil([] { return Report().GetState() == TOWER_REPORT_SHOWN && !Report().HasNewStamps(); }));
    EXPECT_TRUE(IsTowerGoalStamped(0));
    Key(kCancel);
    ASSERT_TRUE(MenuUntil([] { return Top().GetStep() == TOWER_STEP_FLOOR_LIST; }));
    EXPECT_FALSE(Top().IsReportPending());
}

TEST_F(TowerMenuTest, HoveringALockedFloorMovesThereAndDecidingPlaysCancel)
{
    SetBest(2);
    OpenToList(1);
    // Best 2 leaves index 6 locked, and the window starts at 0, so slot 6 is floor 6.
    PointAtWindow(6);
    MenuFrame();
    EXPECT_EQ(Top().GetCurrent(), 6);
    // The pointer is moved off and the cues cleared, so the decide is judged by the cursor's floor
    // and not mixed up with the hover.
    SetCursorPosition(2, 2);
    MenuFrame();
    s_cues.clear();
    Key(kDecide);
    EXPECT_EQ(s_cues, std::vector<std::string>{"CANCEL"});
}

TEST_F(TowerMenuTest, DataResetKeepsTheCurrentFloorWhichThenIsLocked)
{
    SetBest(20);
    OpenToList(6);
    Key(0x100);
    Answer(true);
    EXPECT_EQ(GetCharaTowerFloor(0), 0);
    EXPECT_EQ(Top().GetMaximum(), 0);
    // The reset drops the best floor from 20 to 0 but leaves the cursor on index 5. Code after a
    // reset must therefore expect a current floor above the maximum.
    EXPECT_EQ(Top().GetCurrent(), 5);
    s_cues.clear();
    Key(kDecide);
    EXPECT_EQ(s_cues, std::vector<std::string>{"CANCEL"});
}

TEST_F(TowerMenuTest, TitleReturnNoChangesNothingYesEndsWithExitKindOneAfterTheFade)
{
    SetBest(5);
    OpenToList(3);
    Key(kCancel);
    Answer(false);
    // No leaves step and floor as they were, and the same key can ask again.
    EXPECT_EQ(Top().GetStep(), TOWER_STEP_FLOOR_LIST);
    EXPECT_EQ(Top().GetCurrent(), 2);
    Key(kCancel);
    Answer(true);
    EXPECT_EQ(Top().GetStep(), TOWER_STEP_LEAVING);
    EXPECT_TRUE(Top().IsActive()) << "the fade and row 0's leaving clip still run";
    ASSERT_TRUE(MenuUntil([] { return !Top().IsActive(); }));
    // The menu stays active until the fade has ended, so the exit kind is read after that.
    EXPECT_TRUE(Top().GetFade().IsFadeOutEnd());
    EXPECT_EQ(Top().GetExitKind(), TOWER_EXIT_TITLE);
}

TEST_F(TowerMenuTest, AFloorChoiceEndsWithTheFloorQuestAndParty)
{
    SetBest(10);
    // Switched on before the menu opens; it selects the second TOWER_CHAR_SEL_U0 line, checked
    // below.
    SetCheatSwitch(0, true);
    OpenToList(8);
    Key(kDecide);
    ASSERT_TRUE(Top().IsPanelOpen());
    EXPECT_EQ(HelpLine(0), "party up (cheat)");
    EXPECT_EQ(Sel().GetMode(), CHARSEL_MODE_TOWER);
    // Decide is tapped on every check, up to 600 frames, which carries the panel to its end
    // without fixing how many confirmations it needs.
    ASSERT_TRUE(MenuUntil(
        [this] {
            m_pad.Tap(kDecide);
            return !Top().IsActive();
        },
        600));
    EXPECT_EQ(Top().GetExitKind(), TOWER_EXIT_STAGE);
    EXPECT_EQ(GetTowerFloor(), 8);
    // GetTowerFloor counts from 1 and the quest lookup from 0, so floor 8 belongs to index 7.
    EXPECT_EQ(GetCurQuest(), GetQuestIndexOf(7, QUEST_INDEX_FLOOR));
    EXPECT_GE(GetPartyCount(), 1);
    EXPECT_EQ(GetPartyCharaId(0), Sel().GetFirstChara());
}

TEST_F(TowerMenuTest, TheRewardIsGivenOnceWhenTheListIsFirstShown)
{
    SetBest(3);
    SetTowerCleanMarker(true);
    Top().Open(1, false);
    ASSERT_TRUE(MenuUntil([] { return !MsgBoxIsClosed(); }));
    EXPECT_EQ(GetFlagValue("ACCE114"), 1);
    ASSERT_TRUE(MenuUntil([this] {
        // Tapping stops once the notice is closed, so no decide reaches the floor list and opens
        // the panel.
        if (!MsgBoxIsClosed()) {
            m_pad.Tap(kDecide);
        }
        return MsgBoxIsClosed();
    }));
    for (s32 i = 0; i < 20; ++i) {
        MenuFrame();
    }
    EXPECT_TRUE(MsgBoxIsClosed()) << "given once";
}

TEST_F(TowerMenuTest, TheFirstVisitGreetsAndDecideSkipsTheIntro)
{
    SetBest(5);
    Top().Open(1, false);
    // Checked before any frame has run: Open itself plays this cue.
    EXPECT_EQ(Count("n10sys010020"), 1);
    ASSERT_TRUE(MenuUntil([] { return Top().GetStep() == TOWER_STEP_INTRO_MIDDLE; }));
    Key(kDecide);
    EXPECT_EQ(Top().GetStep(), TOWER_STEP_LIST_IN);
    EXPECT_EQ(Count("DECIDE"), 1);
    ASSERT_TRUE(MenuUntil([] { return Top().GetStep() == TOWER_STEP_FLOOR_LIST; }));
    // Either of the two cues may be played, so the test accepts both names but requires exactly
    // one play in total.
    EXPECT_EQ(Count("n10sys010010") + Count("n11sys010010"), 1);
    EXPECT_NE(GetTowerMenuByte(), 0);
    EXPECT_TRUE(IsTowerRecordShown());

    // Greeted: no greeting, and decide in step 2 past frame 5 goes to the list.
    s_cues.clear();
    // The menu byte and the record mark set by the first visit survive Reload, and they make the
    // second opening a greeted one.
    Reload();
    Top().Open(1, false);
    ASSERT_TRUE(MenuUntil([] {
        return Top().GetStep() == TOWER_STEP_GREETING &&
               Top().GetLayout().GetCast().GetMotionFrame(TOWER_ROW_MAIN) >= 5.0f;
    }));
    Key(kDecide);
    // A greeted visit jumps straight to the floor list, while the first visit passed through the
    // list's entry step.
    EXPECT_EQ(Top().GetStep(), TOWER_STEP_FLOOR_LIST);
    EXPECT_TRUE(s_cues.empty());
}

TEST_F(TowerMenuTest, TheSetupMenuRunsAsChildOneAndLeavesBackToTheList)
{
    SetBest(5);
    OpenToList(1);
    Key(0x800);
    EXPECT_TRUE(Top().IsChildRunning());
    EXPECT_EQ(Top().GetChildIndex(), TOWER_CHILD_SETUP);
    EXPECT_EQ(Count("WND_PAGE"), 1);
    // Cancel is repeated until the child has ended, since leaving may take more than one press or
    // fall in a step that ignores it.
    ASSERT_TRUE(MenuUntil(
        [this] {
            m_pad.Tap(kCancel);
            return !Top().IsChildRunning();
        },
        600));
    ASSERT_TRUE(MenuUntil([] { return Top().GetStep() == TOWER_STEP_FLOOR_LIST; }));
}

TEST_F(TowerMenuTest, ATutorialPageStandsOverTheFloorList)
{
    OpenToList(1);
    // The list's windows lie nearer than a page's picture and message box:
    // the depth is cleared before the page, and only while one is up.
    auto depthClears = [this] {
        u32 n = 0;
        for (const plat::ClearRecord& c : Checked()->GetCurrentFrame().clears) {
            // Equality, not a bit test: clears that also touch other buffers are not counted.
            n += c.uFlags == plat::CLEAR_DEPTH ? 1u : 0u;
        }
        return n;
    };
    // Later counts are compared with this baseline, so depth clears already in the frame record do
    // not matter.
    const u32 uBefore = depthClears();
    MenuFrame();
    EXPECT_EQ(depthClears(), uBefore) << "no page: nothing cleared";
    // Opened directly, although SetUp marked page 2 as seen; the assert below proves that the page
    // is really up.
    GetTutorialLauncher().Open(2);
    ASSERT_FALSE(GetTutorialLauncher().IsIdle());
    MenuFrame();
    EXPECT_EQ(depthClears(), uBefore + 1);
}
