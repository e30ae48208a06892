// The character-select panel driven directly, as its hosts do: its pack
// loaded from a data folder, one quest whose character mask says who may go,
// the best tower floors, and scripted pad input and pointer.
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/config_data.h"
#include "data/flag_store.h"
#include "data/fname_registry.h"
#include "system/ctask.h"
#include "data/game_state.h"
#include "data/scenario_tables.h"
#include "data/ui_assets.h"
#include "front/front_fixture.h"
#include "graphics/kmd/cmodelinst.h"
#include "menu/char_sel.h"
#include "platform/clock.h"
#include "platform/headless/game_platform_headless.h"
#include "sound/game_sound.h"
#include "sound/sound_engine.h"
#include "sound/sys_voice.h"
#include "sound/voice_data.h"
#include "system/achievement.h"
#include "system/name_hash.h"
#include "tools/charsel_package_writer.h"
#include "tools/flag_table_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/sound_demo_writer.h"
#include "support/audio_headless.h"
#include "ui/loading_screen.h"
#include "ui/tutorial.h"
#include "ui/ui_load_fixture.h"

using namespace fronttest;

namespace {

// The mask of the given characters.
u32 Mask(std::initializer_list<s32> charas)
{
    // Bit n stands for character n, so Mask({1, 5, 6}) is 0x02 | 0x20 | 0x40 = 0x62. An empty list
    // gives 0, a quest nobody may enter.
    u32 u = 0;
    for (s32 c : charas) {
        u |= 1u << c;
    }
    return u;
}

// Fixture for the one shared panel that GetMenuCharSel returns. Since that panel, the flag stores,
// the quest table and the platform are global, SetUp puts each into a known state and TearDown
// undoes it. Tests then go through LoadPanel, OpenActive and Press, and read the outcome back from
// the panel.
class CharSelTest : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        InitGameData(false);
        // With page 4 unseen the panel opens that tutorial itself, which would get in the way of
        // scripted input. The tutorial test clears this mark again.
        MarkTutorialSeen(4);
        SetGameMode(1);
        SetCheatSwitch(0, false);
        plat::SetGamePlatform(&m_platform);
        ASSERT_TRUE(InitGamePlatform());
        // The answer to the request arrives through a platform callback, so the callbacks have to
        // run before the table can be ready.
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        ASSERT_TRUE(IsAchievementTableReady());
        // By default all ten characters may go; a test that needs fewer calls SetQuest again
        // before it opens the panel.
        SetQuest("q1_05", Mask({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // The stores outlive a single test, so they are zeroed here to keep flags set by one test
        // from reaching the next.
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = WriteFlagTable({{FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "SET_ACCE009"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        // With -1 the portraits show a character's real level; with 0 they show 01.
        // PortraitsSettleWithTheLevelDigits covers both.
        SetFlag("SET_ACCE009", -1);
        // Registers the path under which LoadPanel writes its package, so the panel's own load
        // request finds the file by name.
        CFnameListWriter list;
        list.Group("UI").Entry({"CHARSEL"}, DEMO_CHARSEL_UI_PATH);
        AddList(list);
        // Requests made for the loader's task go straight to the queue.
        SetLoaderTask(&m_loaderTask);
    }
    // The panel is released first because Release can count the decided party and unlock an
    // achievement, which needs the platform still up. A test may already have released it, so
    // Release has to bear a second call.
    void TearDown() override
    {
        Sel().Release();
        SetLoaderTask(nullptr);
        ReleaseFlagTable();
        BindQuestTable(nullptr, 0);
        SetCurQuest(-1);
        SetGameMode(0);
        SetCheatSwitch(0, false);
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
        UiLoadTest::TearDown();
    }

    static CMenuCharSel& Sel() { return GetMenuCharSel(); }

    // Builds a table of one quest and makes it current. The bytes are kept in m_quests so that
    // they last as long as the binding; assigning new ones may replace the old storage, so the
    // table must be bound again straight after.
    void SetQuest(const std::string& name, u32 uMask)
    {
        QuestDesc q;
        q.name = name;
        q.uCharaMask = uMask;
        m_quests = WriteQuestTable({q});
        BindQuestTable(m_quests.data(), m_quests.size());
        SetCurQuest(0);
    }
    // The panel loaded from the package bytes and bound.
    void LoadPanel(const std::vector<u8>& package)
    {
        // The order matters: the file must exist before Load asks for it, PumpLoads carries the
        // request out, and Bind works on what was loaded. A failed ASSERT here leaves only this
        // helper, not the calling test.
        WriteData(DEMO_CHARSEL_UI_PATH, package);
        Sel().Init();
        Sel().Load();
        ASSERT_TRUE(PumpLoads());
        Sel().Bind();
    }
    void LoadPanel() { LoadPanel(WriteUiPackage(CharSelUiElements())); }

    // One frame: pointer and pad sampled, then the panel stepped and drawn.
    void Frame()
    {
        // Input is sampled before anything is stepped, so a tap queued by Press acts within the
        // same frame. The message box is updated ahead of the panel, which holds still while a
        // notice is open.
        m_in.Sample();
        *GetPadState() = m_pad.Next();
        MsgBoxUpdate();
        Sel().Update();
        Sel().Animate(1.0f);
        Sel().Draw();
    }
    // The condition is tested before each frame, so one that already holds costs no frame. It is
    // evaluated once more for the return value, which matters when the condition has side effects,
    // as in the voice test. The limit turns a panel that never gets there into a failure instead
    // of a hang.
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
    // Opened and appeared until input is taken.
    void OpenActive(s32 iMode, s32 iThreshold)
    {
        // The phases seen in these tests are 1 while appearing, 2 while taking input and 3 while
        // closing. Keys pressed before phase 2 would not test the selection, hence the wait.
        Sel().Open(iMode, iThreshold);
        Sel().PlayAppear(0);
        ASSERT_TRUE(FramesUntil([] { return Sel().GetPhase() == 2; }));
    }
    // True for a decision and for a cancel alike, so callers check afterwards which result it was.
    bool RunToResult()
    {
        return FramesUntil([] { return Sel().GetResult() != CHARSEL_RESULT_NONE; });
    }
    // Rectangles are in 1920 by 1080 layout units and the cursor in 960 by 544 pixels: a centre at
    // (960, 540) becomes pixel (480, 272). The shift fDx is in layout units too, so -100 moves the
    // pointer 50 pixels left.
    void PointAt(const std::string& name, f32 fDx = 0.0f)
    {
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        ASSERT_TRUE(FindCharSelRectCentre(name, &fX, &fY)) << name;
        SetCursorPosition(s32((fX + fDx) * 960.0f / 1920.0f), s32(fY * 544.0f / 1080.0f));
    }
    // A corner clear of the icons, so that hovering does not pull the cursor back while the pad is
    // being tested.
    void PointAway() { SetCursorPosition(2, 2); }
    // A left click over two frames.
    void PressLeftFrame()
    {
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 0});
        Frame();
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 0});
        Frame();
    }

    static CModelInst* Row(s32 iRow) { return Sel().GetUi().GetCast().GetModelInst(iRow, -1); }
    // The texture entry a material of a row shows (-1: not overridden).
    static s32 Entry(s32 iRow, const char* pszMaterial)
    {
        // The overrides end at the first null one. A row without a model instance also gives -1,
        // so a missing row reads like one that shows its own texture.
        CModelInst* p = Row(iRow);
        for (s32 i = 0; p != nullptr && p->GetOverride(i) != nullptr; ++i) {
            if (p->GetOverride(i)->uMaterialKey == CalcNameHash(pszMaterial)) {
                return p->GetOverride(i)->iEntry;
            }
        }
        return -1;
    }
    // Whether motion n of a set plays on a row.
    static bool Plays(s32 iRow, const char* pszSet, s32 n)
    {
        CModelInst* p = Row(iRow);
        return p != nullptr && p->GetMotion(0) == GetCharSelUiAsset().GetMotion(n, pszSet);
    }
    // Row and column in one number: 12 is row 1, column 2, which is slot 1 * 5 + 2 = 7. The column
    // stays below 5, so the two cannot run together.
    static s32 Cell() { return Sel().GetCursorRow() * 10 + Sel().GetCursorColumn(); }

    CTask m_loaderTask;
    plat::HeadlessGamePlatform m_platform;
    PadScript m_pad;
    std::vector<u8> m_quests;
    std::vector<u8> m_flags;
};

}  // namespace

TEST_F(CharSelTest, SlotsMapToCharactersBothWays)
{
    // Indexed by slot. Character 8 sits at the end of the upper row in slot 4, which shifts
    // characters 4 to 7 to slots 5 to 8; the others have the same number as their slot.
    const s32 kChara[10] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};
    for (s32 s = 0; s < 10; ++s) {
        EXPECT_EQ(CMenuCharSel::SlotToChara(s), kChara[s]);
        EXPECT_EQ(CMenuCharSel::CharaToSlot(kChara[s]), s);
    }
    s32 iRow = 0;
    s32 iColumn = 0;
    // Five slots make a row, so slot 7 is row 1, column 2. Slot 10 is one past the last and must
    // be refused.
    EXPECT_TRUE(CMenuCharSel::SlotToCell(7, &iRow, &iColumn));
    EXPECT_EQ(iRow * 10 + iColumn, 12);
    EXPECT_FALSE(CMenuCharSel::SlotToCell(10, &iRow, &iColumn));
    EXPECT_EQ(CMenuCharSel::SlotToChara(-1), -1);
}

TEST_F(CharSelTest, OpenPlacesTheCursorByMode)
{
    struct Case {
        const char* pszWhat;
        s32 iMode;
        s32 iThreshold;
        u32 uQuestMask;
        std::vector<s32> towerFloors;  // characters 0..9
        s32 iCell;                     // row * 10 + column
        bool bSingle;
    };
    // Cells follow slots, not character numbers. Characters 6 and 4 are slots 7 and 5, so the
    // cursor starts at 10; characters 3, 8 and 2 are slots 3, 4 and 2, so it starts at 2. In the
    // tower case character 1 with floor 4 misses the threshold of 5, while character 7 with floor
    // 7 is slot 8, cell 13. The quest mask there names character 0 and must have no effect.
    const Case kCases[] = {
        {"quest: only character 9", CHARSEL_MODE_QUEST, -1, Mask({9}), {}, 14, true},
        {"quest: nobody in row 0", CHARSEL_MODE_QUEST, -1, Mask({6, 4}), {}, 10, false},
        {"quest: first of row 0 in slot order", CHARSEL_MODE_QUEST, -1, Mask({3, 8, 2}), {}, 2, false},
        {"quest: nobody at all", CHARSEL_MODE_QUEST, -1, 0, {}, 10, false},
        {"tower: reached the threshold", CHARSEL_MODE_TOWER, 5, Mask({0}), {0, 4, 0, 0, 0, 0, 0, 7, 0, 0}, 13, false},
        {"tower: nobody reached it", CHARSEL_MODE_TOWER, 50, Mask({0}), {}, 10, false},
        {"setup", CHARSEL_MODE_SETUP, -1, 0, {}, 0, false},
    };
    LoadPanel();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        SetQuest("q1_05", c.uQuestMask);
        for (s32 i = 0; i < 10; ++i) {
            // Each floor is reset first so that nothing carries over from the case before;
            // characters past the end of the list stay reset.
            ResetBestTowerFloor(i);
            if (i < s32(c.towerFloors.size())) {
                RaiseBestTowerFloor(i, c.towerFloors[size_t(i)]);
            }
        }
        // The panel is opened again for each case without a release between, so Open itself has to
        // clear what the last case left.
        Sel().Open(c.iMode, c.iThreshold);
        EXPECT_EQ(Cell(), c.iCell);
        EXPECT_EQ(Sel().IsSingleLayout(), c.bSingle);
        EXPECT_EQ(Sel().GetFirstSlot(), Sel().GetCursorRow() * 5 + Sel().GetCursorColumn());
        EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_NONE);
    }
}

TEST_F(CharSelTest, AloneCharacterNineGoesToTheLockedButtonAndDepartsAlone)
{
    SetQuest("q1_05", Mask({9}));
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    EXPECT_EQ(Cell(), 14);
    Frame();
    EXPECT_TRUE(IsMouseDecideDisabled()) << "the panel tests clicks itself";
    // With a single candidate there is no second pick to make: the first decide takes character 9
    // and sends the cursor to the button, and the next one departs.
    Press(kDecide);
    EXPECT_EQ(Sel().GetPicks(), 1);
    EXPECT_EQ(Sel().GetCursorRow(), CHARSEL_BUTTON_ROW);
    EXPECT_TRUE(Sel().IsButtonLocked());
    Press(kUp);
    Press(kLeft);
    EXPECT_EQ(Sel().GetCursorRow(), CHARSEL_BUTTON_ROW) << "the lock holds the cursor";
    Press(kDecide);
    EXPECT_EQ(Sel().GetPhase(), 3);
    EXPECT_FALSE(IsMouseDecideDisabled()) << "given back at closing";
    EXPECT_EQ(Sel().GetMouseTakeover(), 2);
    ASSERT_TRUE(RunToResult());
    EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_DECIDE);
    EXPECT_EQ(Sel().GetFirstChara(), 9);
    EXPECT_EQ(Sel().GetSecondChara(), -1);
}

TEST_F(CharSelTest, KeyMovesSkipAndStayWithinTheCandidates)
{
    // Row 0 holds only character 1; row 1 holds characters 5 and 6.
    SetQuest("q1_05", Mask({1, 5, 6}));
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    EXPECT_EQ(Cell(), 1);
    // Whichever way the search goes round row 0, it meets no other candidate.
    Press(kRight);
    Press(kLeft);
    EXPECT_EQ(Cell(), 1) << "one candidate: left and right do nothing";
    // Character 5 is slot 6, directly below character 1 in slot 1.
    Press(kDown);
    EXPECT_EQ(Cell(), 11) << "column kept: character 5";
    Press(kRight);
    EXPECT_EQ(Cell(), 12);
    // From column 2 the search passes columns 3, 4 and 0 before it finds character 5 in column 1.
    Press(kRight);
    EXPECT_EQ(Cell(), 11) << "wrapped past the unselectable cells";
    EXPECT_EQ(Sel().GetFirstChara(), 5) << "the pick in progress follows the cursor";

    // Nobody selectable in row 0 but the first pick: up passes over it to the button.
    Press(kUp);
    EXPECT_EQ(Cell(), 1);
    // Picking character 1 uses up row 0, so the cursor has to look for the second pick in row 1.
    Press(kDecide);
    EXPECT_EQ(Cell(), 11) << "re-seated on the other row";
    Press(kUp);
    EXPECT_EQ(Sel().GetCursorRow(), CHARSEL_BUTTON_ROW);
    Press(kUp);
    EXPECT_EQ(Cell(), 11) << "from the button past the empty row 0";
}

TEST_F(CharSelTest, AnUnloadableTutorialPageOpensOnceThenTheKeysWork)
{
    // No package for page 4 in the registry: the launcher gives up without
    // marking it seen, and the panel must not open it again every frame.
    GetSystemData()->auTutorialSeen[4 - 1] = 0;
    SetQuest("q1_05", Mask({1, 5, 6}));
    LoadPanel();
    Sel().Open(CHARSEL_MODE_QUEST, -1);
    Sel().PlayAppear(0);
    CTutorialLauncher& launcher = GetTutorialLauncher();
    // Counts the changes from idle to busy that happen inside Frame, which are the openings made
    // by the panel. The launcher is updated only afterwards, so its return to idle is not counted,
    // yet a second opening would be.
    s32 nOpens = 0;
    for (s32 f = 0; f < 300; ++f) {
        const bool bWasIdle = launcher.IsIdle();
        Frame();
        nOpens += bWasIdle && !launcher.IsIdle() ? 1 : 0;
        PumpLoads();
        launcher.Update();
        GetLoadingScreen().Update();
    }
    EXPECT_EQ(nOpens, 1);
    ASSERT_TRUE(launcher.IsIdle());
    EXPECT_EQ(Sel().GetPhase(), 2);
    const s32 iCell = Cell();
    Press(kDown);
    EXPECT_NE(Cell(), iCell) << "the panel takes input again";
}

TEST_F(CharSelTest, AnEmptyRowUndoesTheMoveSilently)
{
    // Characters 4 and 6 are slots 5 and 7, both in row 1. Without a pick the button is no target
    // either, so up and down have nowhere to go; once a pick is made, the same move goes on to the
    // button.
    SetQuest("q1_05", Mask({4, 6}));
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    EXPECT_EQ(Cell(), 10);
    Press(kUp);
    EXPECT_EQ(Cell(), 10);
    Press(kDown);
    EXPECT_EQ(Cell(), 10);
}

TEST_F(CharSelTest, PickingCharacterEightReseatsFromRowZerosStart)
{
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    // Four steps from slot 0 reach slot 4, where character 8 is shown.
    for (s32 i = 0; i < 4; ++i) {
        Press(kRight);
    }
    ASSERT_EQ(Cell(), 4);
    Press(kDecide);
    EXPECT_EQ(Sel().GetFirstChara(), 8);
    EXPECT_EQ(Cell(), 0) << "past slot 4 and round to column 0";
    EXPECT_EQ(Sel().GetSecondChara(), 0);
    Press(kDecide);
    EXPECT_EQ(Sel().GetPicks(), 2);
    // Cancel takes back the latest pick only, so the first one stays and just the second portrait
    // empties.
    Press(kCancel);
    EXPECT_EQ(Sel().GetPicks(), 1);
    EXPECT_EQ(Sel().GetPortraitState(1), CHARSEL_PORTRAIT_EMPTY);
}

TEST_F(CharSelTest, WithdrawingTheFirstPickFromTheButtonReturnsToItsCell)
{
    SetQuest("q1_05", Mask({2, 3}));
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    Press(kRight);
    ASSERT_EQ(Cell(), 3);
    // From slot 3 the search for the second pick passes slots 4, 0 and 1 and ends on character 2
    // in slot 2.
    Press(kDecide);
    EXPECT_EQ(Cell(), 2);
    Press(kDown);
    ASSERT_EQ(Sel().GetCursorRow(), CHARSEL_BUTTON_ROW) << "row 1 is empty: on to the button";
    // The cursor goes back to the character that was withdrawn, cell 3, and not to cell 2 where it
    // stood before the button. The cancel is spent on the pick, so the panel stays open.
    Press(kCancel);
    EXPECT_EQ(Sel().GetPicks(), 0);
    EXPECT_EQ(Cell(), 3);
    EXPECT_EQ(Sel().GetPhase(), 2);
    Press(kDown);
    EXPECT_EQ(Cell(), 3) << "free to move again, row 1 still empty";
}

TEST_F(CharSelTest, RestrictedQuestsKeepKeysOffTheButton)
{
    struct Case {
        const char* pszQuest;
        s32 iRowAfterDown;
    };
    // The mask leaves row 1 empty, so after one pick a press of down would normally pass on to the
    // button. In q3_00 and q3_06 it must stay in row 0 instead.
    for (const Case& c : {Case{"q1_05", CHARSEL_BUTTON_ROW}, Case{"q3_00", 0}, Case{"q3_06", 0}}) {
        SCOPED_TRACE(c.pszQuest);
        SetQuest(c.pszQuest, Mask({0, 1}));
        LoadPanel();
        OpenActive(CHARSEL_MODE_QUEST, -1);
        Press(kDecide);
        ASSERT_EQ(Cell(), 1);
        Press(kDown);
        EXPECT_EQ(Sel().GetCursorRow(), c.iRowAfterDown);
        Sel().Release();
    }
}

TEST_F(CharSelTest, TowerCharactersBelowTheThresholdAreOutOfReach)
{
    // Against the threshold of 3, characters 0 and 2 with floor 5 qualify and character 1 between
    // them with floor 2 does not, so key moves and re-seating both have something to skip.
    RaiseBestTowerFloor(0, 5);
    RaiseBestTowerFloor(1, 2);
    RaiseBestTowerFloor(2, 5);
    LoadPanel();
    OpenActive(CHARSEL_MODE_TOWER, 3);
    EXPECT_TRUE(Plays(CHARSEL_ROW_SLOT0 + 1, "CHARSEL_UI_HISI", 6)) << "dimmed";
    EXPECT_TRUE(Plays(CHARSEL_ROW_SLOT0 + 0, "CHARSEL_UI_HISI", 1)) << "available";
    EXPECT_EQ(Entry(CHARSEL_ROW_BUTTON, "KLD7_start_00"), 2);
    Press(kRight);
    EXPECT_EQ(Cell(), 2) << "keys skip character 1";
    PointAt("cselicon_u02");
    Frame();
    EXPECT_EQ(Cell(), 2) << "hover does not take it";
    PointAt("cselicon_u01");
    Frame();
    EXPECT_EQ(Cell(), 0) << "hover takes a selectable one";
    // A click on character 1 decides for the cursor's character.
    PointAt("cselicon_u02");
    Frame();
    // The pointer rests on character 1 but the cursor is still on character 0, so the click counts
    // as decide for character 0.
    PressLeftFrame();
    EXPECT_EQ(Sel().GetPicks(), 1);
    EXPECT_EQ(Sel().GetFirstChara(), 0);
    EXPECT_EQ(Cell(), 2) << "the re-seat skips character 1";
    PointAway();
    Press(kDecide);
    EXPECT_EQ(Sel().GetSecondChara(), 2);
    // Two cancels withdraw the two picks one by one; only the third, with none left, closes the
    // panel.
    Press(kCancel);
    Press(kCancel);
    EXPECT_EQ(Sel().GetPicks(), 0);
    Press(kCancel);
    EXPECT_EQ(Sel().GetPhase(), 3) << "tower mode leaves on cancel";
    ASSERT_TRUE(RunToResult());
    EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_CANCEL);
}

TEST_F(CharSelTest, NoticeShowsAtOpenAndCancelWithoutAPickStays)
{
    LoadPanel();
    // Has to be set before Open, which is where the notice is raised.
    Sel().SetNoLeave(1);
    Sel().Open(CHARSEL_MODE_QUEST, -1);
    EXPECT_FALSE(MsgBoxIsClosed());
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_NOTICE);
    Sel().PlayAppear(0);
    Frame();
    EXPECT_EQ(Sel().GetPhase(), 1) << "nothing runs under the notice";
    // Closing the box may take some frames, and the panel goes on appearing only once it is gone.
    MsgBoxForceClose();
    FramesUntil([] { return MsgBoxIsClosed(); });
    ASSERT_TRUE(FramesUntil([] { return Sel().GetPhase() == 2; }));
    Press(kCancel);
    EXPECT_EQ(Sel().GetPhase(), 2);
    EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_NONE);

    // The same open panel now obeys cancel, which shows that the setting is read at the key press
    // and not just at opening.
    Sel().SetNoLeave(0);
    Press(kCancel);
    EXPECT_EQ(Sel().GetPhase(), 3);
    ASSERT_TRUE(RunToResult());
    EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_CANCEL);
}

TEST_F(CharSelTest, FormChangeNeedsTheCheatAndSwapsTheTextures)
{
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    for (s32 i = 0; i < 4; ++i) {
        Press(kRight);
    }
    // The icon's row follows the slot (4) while its texture entry follows the character: 8 in the
    // first form and 8 + 10 = 18 in the second.
    const s32 iIcon = CHARSEL_ROW_SLOT0 + 4;
    EXPECT_EQ(Entry(iIcon, "KLD7_cha_"), 8);
    Press(kForm);
    EXPECT_EQ(Entry(iIcon, "KLD7_cha_"), 8) << "cheat switch 0 off";
    EXPECT_FALSE(Sel().GetSlotFlag(8));

    SetCheatSwitch(0, true);
    Press(kForm);
    EXPECT_EQ(Entry(iIcon, "KLD7_cha_"), 18);
    EXPECT_TRUE(Sel().GetSlotFlag(8)) << "character 8 is shown in slot 4";
    EXPECT_FALSE(Sel().GetSlotFlag(4));
    EXPECT_TRUE(Sel().GetSlotFlag(12));
    EXPECT_EQ(Sel().GetCharaForm(-1), 1);
    Press(kForm);
    EXPECT_EQ(Entry(iIcon, "KLD7_cha_"), 8);
    // Switches to the second form again before picking, so that the portrait is seen to take over
    // the form chosen on the icon.
    Press(kForm);
    Press(kDecide);
    EXPECT_EQ(Entry(CHARSEL_ROW_PORTRAIT1, "KLD7_cha"), 18);
    EXPECT_EQ(Entry(CHARSEL_ROW_PORTRAIT1, "KLD7_cha_name"), 18);
    EXPECT_EQ(Sel().GetCharaForm(8), 1);
}

TEST_F(CharSelTest, PortraitsSettleWithTheLevelDigits)
{
    // Level 37 should give the digits 3 and 7. When the flag is 0 the panel shows 01 instead,
    // whatever the level.
    GetCharaData(0)->aForms[0].iLevel = 37;
    struct Case {
        s32 iAcce009;  // flag "SET_ACCE009"
        s32 iTens;
        s32 iUnits;
    };
    for (const Case& c : {Case{-1, 3, 7}, Case{0, 0, 1}}) {
        SCOPED_TRACE(c.iAcce009);
        SetFlag("SET_ACCE009", c.iAcce009);
        LoadPanel();
        OpenActive(CHARSEL_MODE_QUEST, -1);
        Press(kDecide);
        EXPECT_EQ(Sel().GetPortraitState(0), CHARSEL_PORTRAIT_FLASH);
        // Two waits are needed: the portrait first leaves its flash, then its settled motion
        // starts. The digits are read after both.
        ASSERT_TRUE(FramesUntil([] { return Sel().GetPortraitState(0) == CHARSEL_PORTRAIT_PICKED; }));
        ASSERT_TRUE(FramesUntil([] { return Plays(CHARSEL_ROW_PORTRAIT1, "CHARSEL_UI_BA", 2); }));
        EXPECT_EQ(Entry(CHARSEL_ROW_PORTRAIT1, "KLD7_lv_00"), c.iTens);
        EXPECT_EQ(Entry(CHARSEL_ROW_PORTRAIT1, "KLD7_lv_01"), c.iUnits);
        EXPECT_TRUE(Plays(CHARSEL_ROW_SLOT0, "CHARSEL_UI_HISI", 5)) << "the picked look";
        Sel().Release();
    }
}

TEST_F(CharSelTest, ReleaseCountsTheDecidedPartyOnly)
{
    LoadPanel();
    // Cancelled: nothing counted.
    OpenActive(CHARSEL_MODE_QUEST, -1);
    Press(kCancel);
    ASSERT_TRUE(RunToResult());
    Sel().Release();
    for (s32 c = 0; c < 10; ++c) {
        EXPECT_EQ(GetPickCounter(c), 0);
    }

    // Decided pair 0 and 1 with 2..9 already used: the last two complete the set.
    for (s32 c = 2; c < 10; ++c) {
        SetPickCounter(c, 1);
    }
    // The first round uses characters 0 and 1 for the first time and so completes the set. The
    // second raises their counters to 2 but must not report the achievement to the platform again.
    for (s32 round = 0; round < 2; ++round) {
        LoadPanel();
        OpenActive(CHARSEL_MODE_QUEST, -1);
        Press(kDecide);
        Press(kDecide);
        Press(kDecide);
        ASSERT_TRUE(RunToResult());
        EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_DECIDE);
        EXPECT_EQ(Sel().GetSecondChara(), 1);
        // Counting happens at release and not at the decision, so the counters are read only after
        // this call.
        Sel().Release();
        EXPECT_EQ(GetPickCounter(0), round + 1);
        EXPECT_EQ(GetPickCounter(1), round + 1);
        EXPECT_EQ(GetPickCounter(2), 1);
        EXPECT_TRUE(IsAchievementUnlocked(CHARSEL_ACHIEVEMENT_ALL_USED));
        EXPECT_EQ(m_platform.GetRecord().uSetAchievementCalls, 1u) << "unlocked once";
    }
}

TEST_F(CharSelTest, SetupModeSitsFurtherLeftWithoutTheButton)
{
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    // The translation is in row 3 of the matrix. Slot 3's x is kept from quest mode to measure how
    // far setup mode shifts the same slot.
    const f32 fQuestX = Sel().GetPlacedSlotMatrix(3).row[3].x;
    EXPECT_NE(Sel().GetPlacedButtonMatrix().row[3].x, 0.0f) << "placed while its motion plays";
    Sel().Release();

    LoadPanel();
    Sel().Open(CHARSEL_MODE_SETUP, -1);
    Sel().PlayAppear(0);
    ASSERT_TRUE(FramesUntil([] { return Sel().GetPhase() == 2; }));
    EXPECT_FLOAT_EQ(fQuestX - Sel().GetPlacedSlotMatrix(3).row[3].x, 47.0f);
    EXPECT_EQ(Sel().GetPlacedButtonMatrix().row[3].x, 0.0f) << "never placed";
    EXPECT_EQ(Entry(CHARSEL_ROW_CURSOR, "KLD7_cur00"), 23);

    // Keys move freely and wrap; the cursor slot is read at draw.
    Sel().SetActive(1);
    // Left from column 0 wraps to column 4 and up from row 0 wraps to row 1, giving cell 14, slot
    // 9. There is no button row to stop at in this mode.
    Press(kLeft);
    Press(kUp);
    EXPECT_EQ(Cell(), 14);
    EXPECT_EQ(Sel().GetCursorSlot(), 9);
    EXPECT_TRUE(Plays(CHARSEL_ROW_SLOT0, "CHARSEL_UI_HISI", 1)) << "available while active";
    // Hover uses the rectangles moved 100 units left.
    PointAt("cselicon_u02", -100.0f);
    Frame();
    EXPECT_EQ(Sel().GetCursorSlot(), 1);
    Sel().SetActive(0);
    Frame();
    EXPECT_TRUE(Plays(CHARSEL_ROW_SLOT0, "CHARSEL_UI_HISI", 6)) << "dimmed while inactive";
}

TEST_F(CharSelTest, BothPickMarkersUseTheFirstMarkerRow)
{
    LoadPanel();
    OpenActive(CHARSEL_MODE_QUEST, -1);
    Press(kDecide);
    Press(kDecide);
    ASSERT_EQ(Sel().GetPicks(), 2);
    // Taken before one more frame is drawn; an unchanged value afterwards shows that drawing does
    // not move the second marker row.
    const f32 fMarker2 = Row(CHARSEL_ROW_MARKER2)->GetWorldMatrix(0)->row[3].x;
    Frame();
    EXPECT_FLOAT_EQ(Row(CHARSEL_ROW_MARKER1)->GetWorldMatrix(0)->row[3].x,
                    Sel().GetPlacedSlotMatrix(Sel().GetSecondSlot()).row[3].x)
        << "drawn last at the second pick";
    EXPECT_FLOAT_EQ(Row(CHARSEL_ROW_MARKER2)->GetWorldMatrix(0)->row[3].x, fMarker2) << "never placed";
}

TEST_F(CharSelTest, ADamagedPackageStillAnswersCancel)
{
    std::vector<UiElementDesc> missing = CharSelUiElements();
    missing.erase(missing.begin() + 1, missing.end());  // the board alone
    std::vector<u8> cut = WriteUiPackage(CharSelUiElements());
    cut.resize(cut.size() / 3);
    // Three kinds of damage: a valid package with only its first element, one cut to a third of
    // its bytes, and an empty file. Loading must still finish for each, as LoadPanel asserts it.
    const std::vector<u8> kPackages[] = {WriteUiPackage(missing), cut, {}};
    for (const std::vector<u8>& package : kPackages) {
        SCOPED_TRACE(package.size());
        LoadPanel(package);
        OpenActive(CHARSEL_MODE_QUEST, -1);
        Press(kDecide);
        // One cancel takes back the pick, if decide made one, and the other leaves the panel.
        Press(kCancel);
        Press(kCancel);
        ASSERT_TRUE(RunToResult());
        EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_CANCEL);
        Sel().Release();
    }
}

namespace {

// The panel with the demo sound set booted, so that its voices play. The
// sound runs on a virtual clock that the test moves, so a line lasts as many
// frames however fast the machine draws them.
class CharSelVoiceTest : public CharSelTest {
protected:
    // The virtual clock and the headless audio are in place before any sound starts. The demo data
    // can be written only after the base SetUp has run, and its name list is parsed so that the
    // requests below find the files. Settings are loaded before the sound system starts, and the
    // banks are created only once their data is in.
    void SetUp() override
    {
        plat::SetClock(&m_clock);
        plat::UseHeadlessAudio();
        CharSelTest::SetUp();
        ASSERT_TRUE(WriteSoundDemoData(m_sRoot));
        std::ifstream in(m_sRoot + "/Fnames/sound.fnm", std::ios::binary);
        const std::vector<u8> list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ParseFnameList(ByteView(list.data(), list.size()), nullptr);
        SetVoiceLanguage(1);
        SoundSysSetup();
        ASSERT_TRUE(RequestSoundSettings(&m_loaderTask));
        ASSERT_TRUE(PumpLoads());
        ASSERT_TRUE(SoundSysStart());
        ASSERT_GT(RequestBootSoundBanks(&m_loaderTask), 0);
        ASSERT_TRUE(PumpLoads());
        ASSERT_GT(CreateBootSoundBanks(), 0);
    }
    void TearDown() override
    {
        // Sound is stopped while its data and the platform still exist. The clock is handed back
        // last, before m_clock is destroyed with the fixture.
        StopSysVoice();
        SoundSysShutdown();
        ClearVoiceTables();
        CharSelTest::TearDown();
        plat::UseHeadlessAudio(false);
        plat::SetClock(nullptr);
    }
    // A frame's worth of time lets the sound run on.
    void SoundFrame()
    {
        // Microseconds: 16667 is one frame at 60 frames a second.
        m_clock.Advance(16667);
        SoundUpdate();
    }
    plat::VirtualClock m_clock;
};

}  // namespace

TEST_F(CharSelVoiceTest, TheResultWaitsForTheDepartureLineUnlessDecideCutsItShort)
{
    for (const bool bCut : {false, true}) {
        SCOPED_TRACE(bCut);
        LoadPanel();
        OpenActive(CHARSEL_MODE_QUEST, -1);
        Press(kDecide);
        Press(kDecide);
        Press(kDecide);
        ASSERT_EQ(Sel().GetPhase(), 3);
        ASSERT_TRUE(IsSysVoicePlaying()) << "the departure line";
        // Frame does not advance the virtual clock, so the line cannot end during these 60 frames.
        // The panel gets time to finish closing, and the line alone holds the result back.
        for (s32 i = 0; i < 60; ++i) {
            Frame();
        }
        EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_NONE) << "withheld while the line plays";
        if (bCut) {
            Press(kDecide);
            EXPECT_EQ(Sel().GetResult(), CHARSEL_RESULT_DECIDE);
            // The stopped voice is checked only after the sound system has had an update.
            SoundUpdate();
            EXPECT_FALSE(IsSysVoicePlaying()) << "the line was stopped";
        } else {
            // The line ends by itself as the sound runs.
            EXPECT_TRUE(FramesUntil(
                [this] {
                    // Stepping the sound inside the condition advances the clock once per panel
                    // frame. The limit of 2000 frames gives the line about 33 seconds to end.
                    SoundFrame();
                    return Sel().GetResult() != CHARSEL_RESULT_NONE;
                },
                2000));
        }
        Sel().Release();
    }
}
