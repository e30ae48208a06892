// The quest board and its party selection driven as the world map drives
// them: the quest bundle and the character-select panel loaded from a data
// folder, a quest table with regular and irregular quests, the help and name
// texts, scripted pad and pointer input frame by frame.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/config_data.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/quest_table.h"
#include "data/scenario_tables.h"
#include "data/ui_assets.h"
#include "front/front_fixture.h"
#include "graphics/kmd/cmodelinst.h"
#include "menu/char_sel.h"
#include "menu/quest_top.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/ctask.h"
#include "system/name_hash.h"
#include "tools/charsel_package_writer.h"
#include "tools/quest_package_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/world_package_writer.h"
#include "ui/ui_load_fixture.h"

using namespace fronttest;

namespace {

constexpr u32 kTutorialKey = 0x1;

// A quest of dungeon 0: "qt_NN", title "Quest NN".
QuestDesc MakeQuest(s32 i, bool bIrregular = false, s16 iPartySize = 1)
{
    QuestDesc q;
    char szName[16];
    std::snprintf(szName, sizeof(szName), "qt_%02d", static_cast<int>(i));
    q.name = szName;
    // Skips the three characters "qt_" so that the title reuses the padded number: i = 7 gives the
    // name "qt_07" and the title "Quest 07".
    q.title = std::string("Quest ") + (szName + 3);
    q.area = "Quarry";
    // Bits 0 to 9 are set, one per character number, so the mask admits ten characters unless a
    // test narrows it.
    q.uCharaMask = 0x3FF;
    q.iNumber = iPartySize;
    q.iIrregular = bIrregular ? 1 : 0;
    // Offset by 40 so that the drawn value cannot be mistaken for the quest's index: quest 0 shows
    // "40".
    q.iValue = s16(40 + i);
    q.objective = "Objective " + std::to_string(i);
    q.description = "Heading " + std::to_string(i);
    q.client = "Client " + std::to_string(i);
    q.iRewardCount = 2;
    // The keys are hashes of names that SetUp puts into the NAME table, which is how the detail
    // window comes to draw "Aster" and "Aster II".
    q.rewardKeys = {CalcNameHash("n00"), CalcNameHash("g00")};
    return q;
}

// Fixture that runs the shared board and character panel against data written in memory. A test
// calls SetQuests, then LoadBoard, then OpenReady, in that order: LoadBoard lists the quests from
// the table SetQuests has bound, and OpenReady needs a bound board with its list filled. From
// there Press and FramesUntil advance the game one Frame at a time, and checks read either the
// board's state or the texts recorded while it drew.
class QuestTopTest : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        InitGameData(false);
        // QUEST_TUTORIAL_PAGE is a different page and stays unseen, since the irregular quest test
        // expects that one to open by itself.
        MarkTutorialSeen(4);
        SetGameMode(0);
        SetCheatSwitch(0, false);
        plat::SetGamePlatform(&m_platform);
        // The platform object must be set before this call, and the callbacks are run right after
        // the achievement request so that its answer can arrive before the test body starts.
        ASSERT_TRUE(InitGamePlatform());
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        s_drawn.clear();
        // Routes the board's text output into s_drawn, so tests compare strings, colours and flags
        // and need no rendered picture.
        SetQuestTopTextDrawer(&RecordText);

        // QUEST_TEXT_U3 stands in the table twice on purpose. The first occurrence is the normal
        // help line of the party selection, the second replaces it while cheat switch 0 is on, so
        // the order of these two entries matters.
        std::vector<TextTableEntry> help = {
            TextEntry("QUEST_TEXT_U1", "list up"),     TextEntry("QUEST_TEXT_D1", "list down"),
            TextEntry("QUEST_TEXT_U3", "party up"),    TextEntry("QUEST_TEXT_U3", "party up (cheat)"),
            TextEntry("QUEST_TEXT_D3", "party down"),  TextEntry("QUEST_TEXT_NUM", " chars"),
            TextEntry("IRREGULAR_QUEST", "unknown")};
        m_texts.files["HELP"] = WriteTextTable(help);
        m_texts.files["NAME"] = WriteTextTable({TextEntry("n00", "Aster"), TextEntry("g00", "Aster II")});
        // The text files are filled in before the links are set and the texts initialised. m_texts
        // is a fixture member, so TearDown has to take the link away again before the fixture is
        // destroyed.
        SetGameTextLinks(&m_texts);
        InitGameTexts();
        BindGameTextTables();

        CFnameListWriter list;
        list.Group("UI").Entry({"CHARSEL"}, DEMO_CHARSEL_UI_PATH).Entry({"QUEST"}, DEMO_QUEST_UI_PATH);
        AddList(list);
        // Only the character panel's bundle is written here. The quest bundle's bytes are left to
        // LoadBoard, so that a test can supply a damaged one under the same path.
        WriteData(DEMO_CHARSEL_UI_PATH, WriteUiPackage(CharSelUiElements()));
        SetLoaderTask(&m_loaderTask);
    }
    void TearDown() override
    {
        // Board and panel outlive the fixture because their getters return shared objects, so what
        // one test loaded must be released before the next one starts.
        Board().Release();
        GetMenuCharSel().Release();
        SetLoaderTask(nullptr);
        SetQuestTopTextDrawer(nullptr);
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        ReleaseFlagTable();
        // The table was bound to bytes owned by m_quests, which go away with the fixture, so the
        // binding is taken back here.
        BindQuestTable(nullptr, 0);
        // The current quest, the party and the cheat switch are global game state that tests
        // change. They are put back so that the outcome does not depend on test order.
        SetCurQuest(-1);
        ClearParty();
        SetCheatSwitch(0, false);
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
        UiLoadTest::TearDown();
    }

    static CQuestInfoTop& Board() { return GetQuestInfoTop(); }
    static CMenuCharSel& Sel() { return GetMenuCharSel(); }

    // The quests (with a cleared flag and an unlock flag each, the given
    // ones cleared) and the flag "adv503_n00".
    void SetQuests(const std::vector<QuestDesc>& quests, const std::vector<s32>& cleared = {})
    {
        // The bytes go into a member, not a local, so the pointer handed to the bind call stays
        // valid after this function returns. A second call in the same test replaces the bytes and
        // binds again.
        m_quests = WriteQuestTable(quests);
        BindQuestTable(m_quests.data(), m_quests.size());
        std::vector<FlagDefDesc> defs = {{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv503_n00"}};
        for (const QuestDesc& q : quests) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, q.name});
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_" + q.name});
        }
        // Each scope is detached from any attached store and the store then in use is zeroed.
        // Otherwise cleared marks could carry over from an earlier SetQuests call, such as the
        // first pass of the six and seven quest loop.
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        m_flags = WriteFlagTable(defs);
        BindFlagTable(m_flags.data(), m_flags.size());
        // Every quest starts unlocked, so the board's count equals the number of quests a test
        // passes in.
        for (const QuestDesc& q : quests) {
            SetFlag(("Op_" + q.name).c_str(), 1);
        }
        // The entries are indices into quests, not quest numbers in the list: {7, 5} sets the
        // flags "qt_07" and "qt_05". Each must be below quests.size().
        for (s32 i : cleared) {
            SetFlag(quests[size_t(i)].name.c_str(), 1);
        }
    }
    // The board loaded from the bundle bytes and bound, with the dungeon's
    // quests listed as the world map lists them.
    void LoadBoard(const std::vector<u8>& bundle)
    {
        WriteData(DEMO_QUEST_UI_PATH, bundle);
        Board().Init();
        Sel().Init();
        Board().Load();
        Sel().Load();
        // Binding comes after the loads have finished. ASSERT_TRUE leaves only the function it
        // stands in and needs a void return type, which is why the loading helpers return void.
        ASSERT_TRUE(PumpLoads());
        Board().Bind();
        Sel().Bind();
        s32 aiList[QUEST_LIST_CAPACITY] = {};
        const s32 n = ListDungeonQuests(0, aiList, QUEST_LIST_CAPACITY, nullptr);
        // The list is taken over in the order ListDungeonQuests gives, which puts the last record
        // first: with n quests, list index k is quest n - 1 - k.
        Board().SetList(0, aiList, n);
    }
    void LoadBoard() { LoadBoard(WriteUiPackage(QuestUiElements())); }

    // One frame as the world map runs it.
    void Frame()
    {
        // Loads and input come first, and the scripted pad state is written after the sample so
        // that it is what the updates below see. Message box and tutorial launcher run before the
        // board, so the board meets their state of the same frame.
        PumpLoads();
        m_in.Sample();
        *GetPadState() = m_pad.Next();
        MsgBoxUpdate();
        GetTutorialLauncher().Update();
        GetLoadingScreen().Update();
        Board().Update();
        Sel().Animate(1.0f);
        Board().Animate(1.0f);
        // Cleared just before drawing, so s_drawn holds the texts of the latest frame only and a
        // text that has vanished is not found any more.
        s_drawn.clear();
        Board().Draw();
    }
    bool FramesUntil(const std::function<bool()>& done, s32 iLimit = 400)
    {
        // The condition is tested before each frame, so one that already holds costs no frame. It
        // is tested once more on return, so success in the very last frame still counts. The
        // predicate may run twice in the same state and should have no side effects.
        for (s32 i = 0; i < iLimit && !done(); ++i) {
            Frame();
        }
        return done();
    }
    void Press(u32 uButtons)
    {
        // The tap is followed by exactly one frame, so a test can check the cursor or the phase
        // directly after the call.
        m_pad.Tap(uButtons);
        Frame();
    }
    // Opened and run until the list takes input.
    void OpenReady(bool bForced = false)
    {
        Board().Open(bForced);
        ASSERT_TRUE(FramesUntil([] { return Board().GetListPhase() == QUEST_LIST_READY; }));
    }
    // Decided and run until the party selection takes picks.
    void DecideToParty()
    {
        Press(kDecide);
        // Both conditions are needed. The mode can already be QUEST_MODE_CHILD while the panel is
        // still on its way to phase 2, as right after a forced opening, and picks pressed then
        // would come too early.
        ASSERT_TRUE(FramesUntil([] { return Board().GetMode() == QUEST_MODE_CHILD && Sel().GetPhase() == 2; }));
    }
    bool Drawn(const std::string& text) const
    {
        // Compares whole strings, so "Quest 0" does not match a drawn "Quest 00".
        for (const DrawnText& d : s_drawn) {
            if (d.text == text) {
                return true;
            }
        }
        return false;
    }
    const DrawnText* Find(const std::string& text) const
    {
        // Returns the first match as a pointer into s_drawn. It must not be used after another
        // Frame, which clears that list.
        for (const DrawnText& d : s_drawn) {
            if (d.text == text) {
                return &d;
            }
        }
        return nullptr;
    }
    static std::string HelpLine(s32 i)
    {
        const char* psz = GetHelpWinUi().GetLine(i).pszText;
        // A null line becomes "", because building a std::string from a null pointer is undefined.
        // A missing help line therefore shows up as a failed comparison.
        return psz != nullptr ? psz : "";
    }
    // The texture entry a material of a board row shows (-1: not overridden).
    static s32 Entry(s32 iRow, const char* pszMaterial)
    {
        CModelInst* p = Board().GetLayout().GetCast().GetModelInst(iRow, -1);
        // The overrides are walked until GetOverride returns null. A missing model ends in -1 just
        // as an untouched material does, so a check against a real entry number also proves that
        // the row's model exists.
        for (s32 i = 0; p != nullptr && p->GetOverride(i) != nullptr; ++i) {
            if (p->GetOverride(i)->uMaterialKey == CalcNameHash(pszMaterial)) {
                return p->GetOverride(i)->iEntry;
            }
        }
        return -1;
    }
    // Runs a tutorial page that cannot be loaded until the launcher is idle.
    bool TutorialToIdle()
    {
        return FramesUntil([] { return GetTutorialLauncher().IsIdle(); });
    }

    // The task, the platform and the texts are handed out by address in SetUp, and the two byte
    // vectors in SetQuests. TearDown withdraws them all before these members are destroyed.
    CTask m_loaderTask;
    plat::HeadlessGamePlatform m_platform;
    PadScript m_pad;
    FrontTextLinks m_texts;
    std::vector<u8> m_quests;
    std::vector<u8> m_flags;
};

}  // namespace

TEST_F(QuestTopTest, ListsLastFirstAndScrollsPastSixWithTheBar)
{
    std::vector<QuestDesc> quests;
    for (s32 i = 0; i < 8; ++i) {
        quests.push_back(MakeQuest(i));
    }
    // With eight quests the list index of quest q is 7 - q, so the two cleared quests 7 and 5
    // stand in rows 0 and 2.
    SetQuests(quests, {7, 5});
    LoadBoard();
    ASSERT_EQ(Board().GetCount(), 8);
    EXPECT_EQ(Board().GetQuest(0), 7) << "last record first";
    OpenReady();
    EXPECT_TRUE(Board().IsOpen());
    EXPECT_EQ(HelpLine(0), "list up");
    EXPECT_EQ(HelpLine(1), "list down");
    // Rows 0..5 show quests 7..2; 7 and 5 are cleared.
    const bool kNew[6] = {false, true, false, true, true, true};
    for (s32 r = 0; r < 6; ++r) {
        EXPECT_EQ(Board().GetRowNew(r), kNew[r]) << r;
    }
    Frame();
    EXPECT_TRUE(Drawn("Quest 07"));
    EXPECT_TRUE(Drawn("Quest 02"));
    EXPECT_FALSE(Drawn("Quest 01")) << "six rows";

    // The window moves only once the cursor would leave its six rows. Seven presses bring the
    // cursor to 7, so the top becomes 7 - 5 = 2 and row 5 shows list index 7, which is quest 0.
    for (s32 i = 0; i < 7; ++i) {
        Press(kDown);
    }
    EXPECT_EQ(Board().GetCursor(), 7);
    EXPECT_EQ(Board().GetTop(), 2);
    EXPECT_EQ(Board().GetScrollBar().GetPos(), 2);
    EXPECT_TRUE(Board().GetRowNew(5)) << "quest 0 at the bottom row";
    Frame();
    EXPECT_TRUE(Drawn("Quest 00"));
    EXPECT_FALSE(Drawn("Quest 07"));
    Press(kDown);
    EXPECT_EQ(Board().GetCursor(), 0) << "wraps to the first";
    EXPECT_EQ(Board().GetTop(), 0);
    Press(kUp);
    EXPECT_EQ(Board().GetCursor(), 7) << "wraps to the last";
    EXPECT_EQ(Board().GetTop(), 2);
    // The pointer over a visible row moves the cursor there.
    for (const MouseRectDesc& r : DungeonListRects()) {
        if (r.name == "qutitle_02") {
            // Converts from 1920x1080 layout units to 960x544 pointer coordinates, so a layout y
            // of 540 becomes 272.
            SetCursorPosition(s32(r.fX * 960.0f / 1920.0f), s32(r.fY * 544.0f / 1080.0f));
        }
    }
    Frame();
    // The rect names count from 1, so "qutitle_02" is row 1. With the top at 2 that is list index
    // 3.
    EXPECT_EQ(Board().GetCursor(), 3);
    // Takes the pointer off the rows first, so that hovering does not set the cursor while the
    // four presses move it from 3 to 7.
    SetCursorPosition(2, 2);
    Press(kDown);
    Press(kDown);
    Press(kDown);
    Press(kDown);
    ASSERT_EQ(Board().GetCursor(), 7);

    // The highlighted row slides out towards 19, the others back to 0.
    for (s32 i = 0; i < 6; ++i) {
        // Six frames give the slide time to finish. The cursor is at 7 and the top at 2, so the
        // highlighted row is 5.
        Frame();
    }
    EXPECT_FLOAT_EQ(Board().GetRowSlide(5), QUEST_ROW_SLIDE);
    EXPECT_FLOAT_EQ(Board().GetRowSlide(0), 0.0f);

    // Leaving closes the board undecided.
    Press(kCancel);
    EXPECT_EQ(Board().GetListPhase(), QUEST_LIST_LEFT);
    ASSERT_TRUE(FramesUntil([] { return !Board().IsOpen(); }));
    EXPECT_EQ(Board().IsDecided(), 0);
}

TEST_F(QuestTopTest, TheListSettlesOnceItsNamesHaveFadedInAndItsRowsHaveSlid)
{
    SetQuests({MakeQuest(0), MakeQuest(1), MakeQuest(2)});
    LoadBoard();
    // Opened directly and not through OpenReady, because the state before the list takes input is
    // part of what is checked.
    Board().Open(false);
    EXPECT_FALSE(Board().IsListSettled()) << "rows still opening";
    ASSERT_TRUE(FramesUntil([] { return Board().GetListPhase() == QUEST_LIST_READY; }));
    EXPECT_FALSE(Board().IsListSettled()) << "the cursor's row has only begun to slide out";
    ASSERT_TRUE(FramesUntil([] { return Board().IsListSettled(); }));
    EXPECT_FLOAT_EQ(Board().GetRowSlide(0), QUEST_ROW_SLIDE);
    EXPECT_FLOAT_EQ(Board().GetListAlpha(), 1.0f);
    // A cursor move sets two rows sliding: unsettled until both are home.
    Press(kDown);
    EXPECT_FALSE(Board().IsListSettled());
    ASSERT_TRUE(FramesUntil([] { return Board().IsListSettled(); }));
    EXPECT_FLOAT_EQ(Board().GetRowSlide(0), 0.0f);
    EXPECT_FLOAT_EQ(Board().GetRowSlide(1), QUEST_ROW_SLIDE);
    // Closing is never settled.
    Press(kCancel);
    EXPECT_FALSE(Board().IsListSettled());
}

TEST_F(QuestTopTest, TheDownArrowOnlyPastSixQuests)
{
    s32 aiArrow[2] = {};
    for (s32 n : {6, 7}) {
        SCOPED_TRACE(n);
        std::vector<QuestDesc> quests;
        for (s32 i = 0; i < n; ++i) {
            quests.push_back(MakeQuest(i));
        }
        SetQuests(quests);
        LoadBoard();
        OpenReady();
        // Read while the list stands at its top, before scrolling. The index n - 6 files the state
        // for six quests under 0 and for seven under 1.
        aiArrow[n - 6] = Board().GetDownArrow().GetCurState();
        for (s32 i = 0; i < n - 1; ++i) {
            Press(kDown);
        }
        // The cursor ends on the last quest: with six the top stays 0, with seven it becomes 1.
        EXPECT_EQ(Board().GetTop(), n - 6);
        // Released inside the loop so that the second pass loads from a clean start. TearDown
        // releases again, so Release has to accept a second call in a row.
        Board().Release();
        Sel().Release();
    }
    EXPECT_NE(aiArrow[0], aiArrow[1]) << "appears with seven, vanishes with six";
}

TEST_F(QuestTopTest, SetListKeepsToTheCapacity)
{
    SetQuests({MakeQuest(0)});
    LoadBoard();
    std::vector<s32> many(150, 0);
    for (s32 i = 0; i < 150; ++i) {
        many[size_t(i)] = i;
    }
    // The quest table holds a single record here, yet indices up to 99 are stored as given.
    // SetList limits only the count, and reading past the end yields -1.
    Board().SetList(0, many.data(), 150);
    EXPECT_EQ(Board().GetCount(), QUEST_LIST_CAPACITY);
    EXPECT_EQ(Board().GetQuest(99), 99);
    EXPECT_EQ(Board().GetQuest(100), -1);
    // A negative count and a null list with a positive count both have to leave an empty list,
    // also when the board held entries before.
    Board().SetList(0, many.data(), -3);
    EXPECT_EQ(Board().GetCount(), 0);
    Board().SetList(0, nullptr, 5);
    EXPECT_EQ(Board().GetCount(), 0);
}

TEST_F(QuestTopTest, DetailWindowShowsTheQuestUnderTheCursor)
{
    SetQuests({MakeQuest(0, false, 2)});
    LoadBoard();
    OpenReady();
    Frame();
    const DrawnText* pHeading = Find("Heading 0");
    ASSERT_NE(pHeading, nullptr);
    // Only the top bit is set. The cast is needed because the constant does not fit into a
    // positive s32.
    EXPECT_EQ(pHeading->iFlags, s32(0x80000000u));
    EXPECT_FLOAT_EQ(pHeading->fLineSpacing, -2.0f);
    const DrawnText* pClient = Find("Client 0");
    ASSERT_NE(pClient, nullptr);
    // This red value marks a regular quest's client. An irregular one is drawn with red 1.0 and
    // green 0.47, so the colour tells the two kinds apart.
    EXPECT_FLOAT_EQ(pClient->fRed, 0.82f);
    EXPECT_TRUE(Drawn("40")) << "the shown number";
    EXPECT_TRUE(Drawn("Quarry"));
    EXPECT_TRUE(Drawn("2 chars")) << "party size with QUEST_TEXT_NUM";
    EXPECT_TRUE(Drawn("Objective 0"));
    EXPECT_TRUE(Drawn("Aster"));
    EXPECT_TRUE(Drawn("Aster II"));
    EXPECT_EQ(Entry(QUEST_ROW_START, "KLD7_start_00"), 0);
    EXPECT_EQ(Entry(QUEST_ROW_LIST, "KLD7_q_win_00"), 0);
    EXPECT_EQ(Board().GetDetailTextureSet(), 0);
    EXPECT_EQ(Board().GetRowClip(QUEST_ROW_DETAIL), 1);
}

TEST_F(QuestTopTest, IrregularQuestOpensItsTutorialOnceAndHidesItsObjective)
{
    // Row 0: the irregular quest (listed first), row 1: a regular one.
    SetQuests({MakeQuest(0), MakeQuest(1, true)});
    LoadBoard();
    OpenReady();
    Frame();
    EXPECT_FALSE(GetTutorialLauncher().IsIdle()) << "page 6 opens by itself";
    EXPECT_EQ(GetTutorialLauncher().GetPage(), QUEST_TUTORIAL_PAGE);
    EXPECT_EQ(Board().GetDetailTextureSet(), 5);
    EXPECT_EQ(Entry(QUEST_ROW_START, "KLD7_start_00"), 1);
    EXPECT_EQ(Entry(QUEST_ROW_LIST, "KLD7_q_win_00"), 1);
    EXPECT_EQ(Entry(QUEST_ROW_LIST, "KLD7_q_win_01"), 0);
    EXPECT_EQ(Board().GetRowClip(QUEST_ROW_DETAIL), 2);
    // Neither deciding nor moving may reach the list while the tutorial page is open, so phase and
    // cursor have to stay as they were.
    Press(kDecide);
    EXPECT_EQ(Board().GetListPhase(), QUEST_LIST_READY) << "no input while the page is up";
    Press(kDown);
    EXPECT_EQ(Board().GetCursor(), 0);

    // The page cannot be loaded here: it is given up and, though never
    // marked seen, does not come back by itself.
    ASSERT_TRUE(TutorialToIdle());
    EXPECT_FALSE(IsTutorialSeen(QUEST_TUTORIAL_PAGE));
    Frame();
    EXPECT_TRUE(GetTutorialLauncher().IsIdle()) << "once per opening";
    const DrawnText* pClient = Find("Client 1");
    ASSERT_NE(pClient, nullptr);
    EXPECT_FLOAT_EQ(pClient->fRed, 1.0f);
    EXPECT_FLOAT_EQ(pClient->fGreen, 0.47f);
    EXPECT_TRUE(Drawn("unknown"));
    EXPECT_FALSE(Drawn("Objective 1"));

    // Its story scene seen: the objective shows.
    SetFlag("adv503_n00", 1);
    Frame();
    EXPECT_TRUE(Drawn("unknown")) << "only q2_05..q2_14 have a scene";
    SetFlag("qt_01", 1);
    Frame();
    EXPECT_TRUE(Drawn("Objective 1")) << "cleared";
    // The cleared mark is taken back so that the quest counts as uncleared again for the remaining
    // steps.
    SetFlag("qt_01", 0);

    // Button 0x1 opens it again.
    Press(kTutorialKey);
    EXPECT_FALSE(GetTutorialLauncher().IsIdle());
    ASSERT_TRUE(TutorialToIdle());

    // The regular quest under the cursor takes the regular looks back.
    Press(kDown);
    EXPECT_EQ(Board().GetCursor(), 1);
    EXPECT_EQ(Board().GetDetailTextureSet(), 0);
    EXPECT_EQ(Entry(QUEST_ROW_START, "KLD7_start_00"), 0);
    EXPECT_EQ(Board().GetRowClip(QUEST_ROW_DETAIL), 1);
    Press(kTutorialKey);
    EXPECT_TRUE(GetTutorialLauncher().IsIdle()) << "only for an irregular quest";
}

TEST_F(QuestTopTest, DecideWritesTheCurrentQuestAndThePartyWithItsForms)
{
    SetQuests({MakeQuest(0, false, 2), MakeQuest(1, false, 2)});
    LoadBoard();
    OpenReady();
    // The list is reversed, so index 0 is quest 1 and one step down reaches quest 0.
    Press(kDown);
    ASSERT_EQ(Board().GetCursorQuest(), 0);
    DecideToParty();
    // The current quest is already written when the party selection opens, before any character
    // has been picked.
    EXPECT_EQ(GetCurQuest(), 0);
    EXPECT_TRUE(GetQuestSetCharTop().IsTwoChara());
    EXPECT_EQ(HelpLine(0), "party up");
    EXPECT_EQ(HelpLine(1), "party down");
    // Character 0 in its second form, then character 1, then the button.
    SetCheatSwitch(0, true);
    Press(kForm);
    Press(kDecide);
    Press(kDecide);
    Press(kDecide);
    ASSERT_TRUE(FramesUntil([] { return !Board().IsOpen(); }));
    EXPECT_EQ(Board().IsDecided(), 1);
    EXPECT_EQ(GetPartyCount(), 2);
    EXPECT_EQ(GetPartyCharaId(0), 0);
    EXPECT_EQ(GetPartyOutfit(0), 1);
    EXPECT_EQ(GetPartyCharaId(1), 1);
    EXPECT_EQ(GetPartyOutfit(1), 0);
}

TEST_F(QuestTopTest, ATwoCharacterQuestWithOnePickWritesAPartyOfOne)
{
    QuestDesc q = MakeQuest(0, false, 2);
    // Leaves only characters 2 and 3 to choose from, so the first pick is character 2.
    q.uCharaMask = (1u << 2) | (1u << 3);
    SetQuests({q});
    LoadBoard();
    OpenReady();
    DecideToParty();
    Press(kDecide);
    // One of two places is still free, so the confirm button has to be reached by moving down. The
    // party is then written with the single pick.
    Press(kDown);
    ASSERT_EQ(Sel().GetCursorRow(), CHARSEL_BUTTON_ROW);
    Press(kDecide);
    ASSERT_TRUE(FramesUntil([] { return !Board().IsOpen(); }));
    EXPECT_EQ(Board().IsDecided(), 1);
    EXPECT_EQ(GetPartyCount(), 1);
    EXPECT_EQ(GetPartyCharaId(0), 2);
    EXPECT_EQ(GetPartyOutfit(0), 0);
}

TEST_F(QuestTopTest, LeavingThePartyReturnsToTheSameRow)
{
    std::vector<QuestDesc> quests;
    for (s32 i = 0; i < 9; ++i) {
        quests.push_back(MakeQuest(i));
    }
    SetQuests(quests);
    LoadBoard();
    OpenReady();
    for (s32 i = 0; i < 7; ++i) {
        Press(kDown);
    }
    ASSERT_EQ(Board().GetTop(), 2);
    DecideToParty();
    // MakeQuest asks for one character by default, so the selection opens in its single form.
    EXPECT_FALSE(GetQuestSetCharTop().IsTwoChara());
    Press(kCancel);
    ASSERT_TRUE(FramesUntil([] { return Board().GetListPhase() == QUEST_LIST_READY; }));
    EXPECT_EQ(Board().GetMode(), QUEST_MODE_LIST);
    EXPECT_TRUE(Board().IsOpen());
    EXPECT_EQ(Board().GetCursor(), 7);
    EXPECT_EQ(Board().GetTop(), 2);
    EXPECT_EQ(HelpLine(0), "list up");
    EXPECT_EQ(Board().IsDecided(), 0);
    // And the party can be set after all.
    DecideToParty();
    Press(kDecide);
    Press(kDecide);
    Press(kDecide);
    ASSERT_TRUE(FramesUntil([] { return !Board().IsOpen(); }));
    EXPECT_EQ(Board().IsDecided(), 1);
    // Cursor 7 in a reversed list of nine quests is quest 8 - 7 = 1. It shows that the second
    // decision still refers to the restored row.
    EXPECT_EQ(GetCurQuest(), 1);
}

TEST_F(QuestTopTest, ForcedModeGoesStraightToThePartyAndCannotBeLeft)
{
    SetQuests({MakeQuest(0)});
    LoadBoard();
    SetCheatSwitch(0, true);
    // The world map makes the story's quest current before it opens the board.
    SetCurQuest(0);
    Board().Open(true);
    // Checked before any frame has run: the forced opening skips the list phases within Open
    // itself.
    EXPECT_EQ(Board().GetMode(), QUEST_MODE_CHILD);
    EXPECT_TRUE(GetQuestSetCharTop().IsForced());
    EXPECT_EQ(HelpLine(0), "party up (cheat)") << "occurrence 1 with cheat switch 0";
    EXPECT_EQ(HelpLine(1), "party down");
    EXPECT_FALSE(MsgBoxIsClosed()) << "the panel's notice";
    MsgBoxForceClose();
    // The notice has to be gone and the panel in phase 2 before the presses below can count as
    // input to the selection.
    ASSERT_TRUE(FramesUntil([] { return MsgBoxIsClosed() && Sel().GetPhase() == 2; }));
    Press(kCancel);
    Press(kCancel);
    EXPECT_EQ(Board().GetMode(), QUEST_MODE_CHILD);
    EXPECT_TRUE(Board().IsOpen());
    Press(kDecide);
    Press(kDecide);
    Press(kDecide);
    ASSERT_TRUE(FramesUntil([] { return !Board().IsOpen(); }));
    EXPECT_EQ(Board().IsDecided(), 1);
    // The quest's own party size is 1, yet the forced selection is expected to write two
    // characters.
    EXPECT_EQ(GetPartyCount(), 2);
}

TEST_F(QuestTopTest, DamagedBundlesBindWithoutReadingOutOfBounds)
{
    SetQuests({MakeQuest(0), MakeQuest(1)});
    const std::vector<u8> whole = WriteUiPackage(QuestUiElements());
    UiElementDesc bare("QUEST_UI");
    // Keeps the element's name but strips its content, so the lookup by name can succeed while
    // there is no model or texture to bind.
    bare.iModelCount = 0;
    bare.iTextureSets = 0;
    struct Case {
        const char* pszWhat;
        std::vector<u8> bytes;
    };
    const Case kCases[] = {
        {"no models or textures", WriteUiPackage({bare})},
        {"cut short", std::vector<u8>(whole.begin(), whole.begin() + s32(whole.size() / 3))},
        {"empty", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        // LoadBoard asserts that the loads finish, so damaged content must still count as a
        // completed load and only the binding has to cope with it.
        LoadBoard(c.bytes);
        Board().Open(false);
        for (s32 i = 0; i < 5; ++i) {
            Frame();
        }
        EXPECT_EQ(Board().GetListPhase(), QUEST_LIST_READY) << "clips that cannot play end at once";
        // The cursor works on the quest list alone, so it has to move even when there is nothing
        // to display.
        Press(kDown);
        EXPECT_EQ(Board().GetCursor(), 1);
        Press(kCancel);
        ASSERT_TRUE(FramesUntil([] { return !Board().IsOpen(); }));
        Board().Release();
        Sel().Release();
    }
}
// The cursor, the arrows and the NEW icons stand where the list's nodes
// are (row 2's "j_q_cur_%02d", "j_q_new_%02d", "j_cur_up", "j_scroll"),
// through the frames of the list: not at the layout's origin.
TEST_F(QuestTopTest, TheCursorAndTheNewIconsStandAtTheirRowsNodes)
{
    std::vector<QuestDesc> quests;
    for (s32 i = 0; i < 8; ++i) {
        quests.push_back(MakeQuest(i));
    }
    // Quest 6 is cleared and stands in row 1. Its icon's position is checked below all the same,
    // as the placement does not depend on the NEW state.
    SetQuests(quests, {6});
    LoadBoard();
    OpenReady();
    CModelInst* pList = Board().GetLayout().GetCast().GetModelInst(QUEST_ROW_LIST, -1);
    ASSERT_NE(pList, nullptr);
    auto nodeAt = [&](const std::string& name, Vector4* pOut) {
        const s32 i = pList->FindNode(name.c_str());
        // FindNode gives a negative index for an unknown name, so no matrix is asked for then. The
        // lambda returns false when node or matrix is missing and leaves the output untouched.
        const Matrix44* p = i >= 0 ? pList->GetWorldMatrix(i) : nullptr;
        if (p != nullptr) {
            *pOut = p->row[3];
        }
        return p != nullptr;
    };
    auto expectAt = [&](const CMenuBaseUi& part, const std::string& node) {
        Vector4 v;
        ASSERT_TRUE(nodeAt(node, &v)) << node;
        // Guards the comparison below: if the node lay at the origin, a part that was never placed
        // would pass as well.
        ASSERT_GT(std::abs(v.x) + std::abs(v.y), 1.0f) << node << " lies off the origin in the demo layout";
        const Vector4& w = part.GetWorldMatrixRef().row[3];
        EXPECT_NEAR(w.x, v.x, 0.5f) << node;
        EXPECT_NEAR(w.y, v.y, 0.5f) << node;
    };
    // Repeated over several frames because the highlighted row is still sliding after the list
    // becomes ready, and the parts have to follow their nodes in each of them.
    for (s32 f = 0; f < 3; ++f) {
        Frame();
        expectAt(Board().GetCursorUi(), "j_q_cur_00");
        for (s32 r = 0; r < 6; ++r) {
            expectAt(Board().GetNewIcon(r), NumberedName("j_q_new_%02d", r));
        }
    }
    Press(kDown);
    Frame();
    expectAt(Board().GetCursorUi(), "j_q_cur_01");
}
