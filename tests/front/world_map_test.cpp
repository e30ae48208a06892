// The world map screen on its package and a scenario fixture: the main
// menu's keys, pointer and results; the dungeon list's order, scrolling,
// arrows, NEW marks and refusals; the city menu's flags and the mouse-decide
// setting; the map's glide and hidden spots; the quest rate's text; the
// shared state bodies; damaged packages.
#include <cmath>
#include <cstring>

#include "data/collectibles.h"
#include "data/scenario_events.h"
#include "data/quest_table.h"
#include "data/scenario_tables.h"
#include "front/front_fixture.h"
#include "front/world_map_task.h"
#include "front/world_map_top.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/loader.h"
#include "ui/save_flows.h"
#include "graphics/kmd/cmodelinst.h"
#include "menu/game_news_top.h"
#include "menu/setup_menu_top.h"
#include "menu/sound_top.h"
#include "sound/bgm.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "graphics/screen_fade.h"
#include "system/ctask.h"
#include "system/program_hooks.h"
#include "ui/common_ui_package.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"
#include "tools/scenario_table_writer.h"
#include "tools/world_package_writer.h"

namespace {

using namespace fronttest;

// pszFormat must take one int. Results of 32 characters or more are cut to 31 by snprintf; the
// names built here are far shorter. Name2("Op_d%02d", 5) gives "Op_d05".
std::string Name2(const char* pszFormat, s32 i)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszFormat, i);
    return sz;
}

// Dungeons with an unlocked quest in the fixture (4, 7 and 9 stay closed).
const std::vector<s32> kOpenDungeons = {10, 2, 5, 0, 8, 3, 1, 6};

// Drives the screen object directly, without a task. A test sets flags and tables first, then
// calls Build, OpenWorld and Frame in that order, because the marks, the list and the rate text
// are worked out from the flags bound by then.
class WorldMap : public FrontTest {
protected:
    // Each table is written into a member buffer and then bound by pointer and size, so the bytes
    // stay in place until TearDown binds nullptr.
    void SetUp() override
    {
        FrontTest::SetUp();
        // The index is the section number the input code looks rects up by. The world's screens
        // use 1 to 3 and the other sections stay empty.
        std::vector<std::vector<MouseRectDesc>> groups(10);
        groups[1] = WorldMenuRects();
        groups[2] = DungeonListRects();
        groups[3] = CityMenuRects();
        m_in.BindRects(WriteMouseRectFile(groups));
        // This setting is global and the city menu changes it, so each test starts from a known
        // value and TearDown puts it back.
        SetMouseDecideDisabled(false);

        // Flags: one quest per dungeon ("dNN", unlocked by "Op_dNN"), the
        // rated quests "r0".."r7", the city and one character's news.
        std::vector<FlagDefDesc> flags = {{FLAG_KIND_INT32, FLAG_SCOPE_WORK, "City_Id"},
                                            {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "Chara_Id"},
                                            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_adv507_n00_00"},
                                            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv507_n00_00"}};
        std::vector<QuestDesc> quests;
        // Quest d belongs to dungeon d, so a quest's index and its dungeon's number are the same
        // here. Setting "Op_dNN" opens that quest and setting "dNN" clears it; a dungeon is NEW
        // while it has an open quest that is not cleared.
        for (s32 d = 0; d < 11; ++d) {
            flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, Name2("d%02d", d)});
            flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, Name2("Op_d%02d", d)});
            QuestDesc q;
            q.name = Name2("d%02d", d);
            q.iDungeon = s16(d);
            quests.push_back(q);
        }
        for (s32 r = 0; r < 8; ++r) {
            flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, Name2("r%d", r)});
        }
        // The table already in force is let go before the fixture's own flags are written and
        // bound.
        ReleaseFlagTable();
        m_flags = WriteFlagTable(flags);
        BindFlagTable(m_flags.data(), m_flags.size());
        m_quests = WriteQuestTable(quests);
        BindQuestTable(m_quests.data(), m_quests.size());
        // Flags are set by name, so this has to follow BindFlagTable.
        for (s32 d : kOpenDungeons) {
            SetFlag(Name2("Op_d%02d", d).c_str(), 1);
        }

        std::vector<TextTableEntry> help = FrontHelpTexts();
        // Seven entries share one key and are told apart by their order, so "world 3" is the help
        // line for cursor 3.
        for (s32 i = 0; i < 7; ++i) {
            help.push_back(TextEntry("WORLD_MENU_HELP", "world " + std::to_string(i)));
        }
        // These texts equal their keys, so a test can read from the help bar which key was looked
        // up.
        for (const char* pszKey : {"WORLD_TOP_HELP", "DUNGEON_TOP_HELP", "DUNGEON_MENU_HELP", "CITY_TOP_HELP",
                                   "CITY_MENU_HELP", "NEWS_TOP_HELP", "NEWS_MENU_HELP", "TITLE_BACK_CONFIRM"}) {
            help.push_back(TextEntry(pszKey, pszKey));
        }
        std::vector<TextTableEntry> stage;
        for (s32 d = 0; d < 11; ++d) {
            stage.push_back(TextEntry(Name2("DUNGEON%02d", d).c_str(), Name2("Dungeon %d", d)));
        }
        m_texts.files["STAGE"] = WriteTextTable(stage);
        BindHelp(help);

        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without the common UI package.
        ASSERT_EQ(LoadImage(GetCommonUiPack(), GetGameMem()->GetPool(COMMON_UI_POOL),
                            CommonUiPackage()),
                  0);
        GetCommonUi().Build();
    }
    void TearDown() override
    {
        // The screen is released while its tables are still bound. They are then unbound before
        // the member buffers holding their bytes are destroyed.
        Top().Release();
        BindEventTable(nullptr, 0);
        BindQuestTable(nullptr, 0);
        BindQuestEvTable(nullptr, 0);
        SetMouseDecideDisabled(false);
        FrontTest::TearDown();
    }
    static CWorldMapTop& Top() { return GetWorldMapTop(); }

    // Init comes first because it readies the pack that the image is loaded into. An empty package
    // skips the load, and a failed load is ignored, so Bind also runs on missing or damaged data,
    // which the damaged-package test relies on.
    void Build(const std::vector<u8>& package)
    {
        Top().Init();
        if (!package.empty()) {
            LoadImage(Top().GetPack(), GetGameMem()->GetPool(WORLD_POOL_NAME), package);
        }
        Top().Bind();
    }
    void Build() { Build(WriteUiPackage(WorldUiElements())); }
    // The world opened with the open dungeons listed, as the task opens it.
    void OpenWorld()
    {
        Top().OpenWorld();
        s32 aiIds[DUNGEON_COUNT] = {};
        bool abAny[DUNGEON_COUNT] = {};
        // n is the number of dungeons with an open quest. abAny[i] tells whether dungeon aiIds[i]
        // still has an uncleared one; it is turned into bytes because the list takes u8 marks.
        const s32 n = ListOpenDungeons(aiIds, abAny);
        u8 abNew[DUNGEON_COUNT] = {};
        for (s32 i = 0; i < n; ++i) {
            abNew[i] = abAny[i] ? 1 : 0;
        }
        Top().SetDungeonList(n, aiIds, abNew);
        // The same marks feed the main menu's NEW on entry 0, so the list and the menu agree about
        // what is new.
        Top().SetQuestNewMark(abNew, n);
        ASSERT_TRUE(Until([&] { return Top().IsOpened(); }));
    }
    // Input is sampled before the updates, so a tap or pointer move made just before the call acts
    // in this same frame. Drawing comes last, after Calc has worked out the poses.
    void Frame()
    {
        SampleInput();
        GetCommonUi().Update(1.0f);
        GetCommonUi().Calc();
        Top().Update(1.0f);
        Top().Calc();
        Top().Draw();
    }
    template <class F>
    bool Until(F done)
    {
        // The condition is tested before each frame, so a state already reached costs no frame.
        // After 200 frames it is tested once more, which lets the last frame count.
        for (s32 f = 0; f < 200; ++f) {
            if (done()) {
                return true;
            }
            Frame();
        }
        return done();
    }
    // Runs the frame itself, so the cursor or result can be checked straight after the call.
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    void PointAtWorld(const std::string& name)
    {
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        ASSERT_TRUE(FindWorldRectCentre(name, &fX, &fY)) << name;
        // Rects are laid out on 1920 x 1080 and the cursor moves on 960 x 544, so a centre at
        // (1200, 540) becomes (600, 272). The move is only seen at the next Frame.
        SetCursorPosition(s32(fX * 960.0f / 1920.0f), s32(fY * 544.0f / 1080.0f));
    }
    void OpenList()
    {
        Top().OpenDungeonList();
        // A result left from an earlier visit would stop the list from taking input, so it is
        // dropped on opening.
        Top().ResetDungeonResult();
        // State 2 is the list's settled state. Keys tapped before it is reached could be lost
        // while the list is still coming in.
        ASSERT_TRUE(Until([&] { return Top().GetDungeonList().IsState(2); }));
    }
    // Reads the whole list in its kept order, not just the rows inside the scrolling window.
    std::vector<s32> ListedIds()
    {
        std::vector<s32> out;
        for (s32 i = 0; i < Top().GetDungeonList().GetCount(); ++i) {
            out.push_back(Top().GetDungeonList().GetId(i));
        }
        return out;
    }
    static std::string Line2()
    {
        const char* psz = GetHelpWinUi().GetLine(1).pszText;
        // Building a std::string from a null pointer is undefined, so an empty line becomes a
        // visible marker that a failed comparison can print.
        return psz != nullptr ? psz : "(null)";
    }
    static std::string Line1()
    {
        const char* psz = GetHelpWinUi().GetLine(0).pszText;
        return psz != nullptr ? psz : "(null)";
    }
    // The text tables are torn down and set up again from the new file, so this also works in the
    // middle of a test to swap the help texts.
    void BindHelp(const std::vector<TextTableEntry>& help)
    {
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(help);
        InitGameTexts();
        BindGameTextTables();
    }

    // Backing bytes of the bound quest, quest-event and event tables. Refilling one means binding
    // it again, since the data may move.
    std::vector<u8> m_quests;
    std::vector<u8> m_questEvs;
    std::vector<u8> m_events;
};

TEST_F(WorldMap, MainMenuWrapsTakesTheHoverOverKeysAndAnswersEachResult)
{
    Build();
    OpenWorld();
    CWorldMenuUi& menu = Top().GetMenu();
    EXPECT_EQ(Line2(), "world 0");
    Tap(kUp);
    EXPECT_EQ(menu.GetCursor(), 6) << "up from 0 wraps";
    EXPECT_EQ(Line2(), "world 6");
    Tap(kDown);
    EXPECT_EQ(menu.GetCursor(), 0) << "down from 6 wraps";
    // The cursor is on 0, so the key alone would move it to 1. Ending on 5, the entry under the
    // pointer, shows which of the two wins.
    PointAtWorld("world_config");
    Tap(kDown);
    EXPECT_EQ(menu.GetCursor(), 5) << "the pointer wins over the key";
    // If the pointer stayed on the entry it would hold the cursor at 5, and the checks below that
    // a key does not move it would prove nothing.
    PointAway();
    Frame();

    struct Case {
        u32 uButton;
        s32 iResult;
    };
    for (const Case& c : {Case{kStart, WORLD_MENU_SAVE}, Case{kCancel, WORLD_MENU_CANCELLED},
                          Case{kDecide, WORLD_MENU_DECIDED}}) {
        // The result of the case before would block this case's button, as the last check in the
        // loop shows.
        Top().ResetMenuResult();
        Tap(c.uButton);
        EXPECT_EQ(Top().GetMenuResult(), c.iResult) << c.uButton;
        Tap(kDown);
        EXPECT_EQ(menu.GetCursor(), 5) << "a menu with a result takes no keys";
    }
    // NEW: entry 0 from the open uncleared quests; entry 1 without events or news stays off.
    EXPECT_TRUE(menu.GetNewFlag(0));
    EXPECT_FALSE(menu.GetNewFlag(1));
    for (s32 i = 2; i < WORLD_MENU_ENTRIES; ++i) {
        EXPECT_FALSE(menu.GetNewFlag(i));
    }
    // The selected entry slides to 23, the others rest at 0.
    EXPECT_FLOAT_EQ(menu.GetSlide(5), WORLD_MENU_SLIDE);
    EXPECT_FLOAT_EQ(menu.GetSlide(0), 0.0f);
}

// A notice of the system's own over the main menu: no key reaches the
// menu while it is up, nor in the pass it closes.
TEST_F(WorldMap, TheMainMenuTakesNoKeysUnderAMessageBox)
{
    Build();
    OpenWorld();
    CWorldMenuUi& menu = Top().GetMenu();
    MsgBoxSetText("not saved");
    MsgBoxOpen(MSGBOX_NOTICE);
    // Either key leaking through would show: the first would move the cursor to 1, the second
    // would leave a decided result.
    Tap(kDown);
    Tap(kDecide);
    EXPECT_EQ(menu.GetCursor(), 0);
    EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_NONE);
    ASSERT_TRUE(CloseBox());
    Tap(kDown);
    EXPECT_EQ(menu.GetCursor(), 0) << "the pass the notice closes";
    Tap(kDown);
    EXPECT_EQ(menu.GetCursor(), 1);
}

// The chosen entry's plate slides right; its NEW mark slides with it, so it
// keeps the place beside the name that an entry at rest shows.
TEST_F(WorldMap, TheMainMenusNewMarkRidesOnItsSlidPlate)
{
    Build();
    OpenWorld();
    CWorldMenuUi& menu = Top().GetMenu();
    ASSERT_EQ(menu.GetCursor(), 0);
    // Exact comparison works because the slide ends on the constant itself rather than only
    // approaching it.
    ASSERT_TRUE(Until([&] { return menu.GetSlide(0) == WORLD_MENU_SLIDE; }));
    // Until stops as soon as the value matches. One more frame lets the node matrices be read from
    // a frame that began with the plate already at its end.
    Frame();
    // Gives the x translation of a numbered node from row 3 of its matrix, which is where this
    // matrix type keeps the position.
    auto worldX = [&](const char* pszFormat, s32 i) {
        const s32 iNode = menu.FindNodeIndex(0, NumberedName(pszFormat, i).c_str());
        EXPECT_GE(iNode, 0) << pszFormat << i;
        Matrix44 m;
        m.InitIdentity();
        menu.GetNodeMatrix(&m, 0, iNode);
        return m.GetRowPtr(3)->GetX();
    };
    // Entry 0 chosen (slid by 23), entry 1 at rest: the same NEW place on
    // both plates.
    const f32 fSlidGap = worldX("j_new_%02d", 0) - worldX("j_menu_%02d", 0);
    const f32 fRestGap = worldX("j_new_%02d", 1) - worldX("j_menu_%02d", 1);
    EXPECT_NEAR(worldX("j_menu_%02d", 0) - worldX("j_menu_%02d", 1), WORLD_MENU_SLIDE, 0.01f) << "the plate slid";
    EXPECT_NEAR(fSlidGap, fRestGap, 0.01f);
}

TEST_F(WorldMap, DungeonListKeepsTheFixedOrderScrollsAndShowsItsArrows)
{
    Build();
    // Given in any order, with repeats and ids that are no dungeon.
    const s32 aiIds[] = {6, 1, 3, 8, 0, 5, 2, 10, 6, 42, -1};
    // Each byte belongs to the id at the same index, so dungeons 1 and 5 are marked. The marks on
    // 42 and -1 have to vanish along with their ids.
    const u8 abNew[] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1};
    Top().OpenWorld();
    Top().SetDungeonList(11, aiIds, abNew);
    CWorldMenuSubUi& list = Top().GetDungeonList();
    EXPECT_EQ(ListedIds(), (std::vector<s32>{0, 5, 8, 3, 1, 6, 2, 10}));
    // One plate group per entry, up to the seven the model has.
    const u8* pMask = list.GetGroupMask(0);
    ASSERT_NE(pMask, nullptr);
    for (s32 g = 0; g < WORLD_LIST_PLATES; ++g) {
        EXPECT_EQ(pMask[g], 1) << g;
    }
    ASSERT_TRUE(Until([&] { return Top().IsOpened(); }));
    OpenList();
    EXPECT_EQ(list.GetRowName(0), std::string("Dungeon 0"));
    // Dungeon 5 was given at index 5 and is listed at row 1, so the mark has moved with its id
    // through the reordering.
    EXPECT_TRUE(list.GetRowNew(1)) << "dungeon 5 carries its byte";
    EXPECT_FALSE(list.GetUpArrow().IsPlaying());
    EXPECT_TRUE(list.GetDownArrow().IsState(UI_STATE_APPEAR) || list.GetDownArrow().IsState(UI_STATE_SHOWN));

    // Down to the last row of the window, then one more: the window scrolls.
    for (s32 i = 0; i < 5; ++i) {
        Tap(kDown);
    }
    EXPECT_EQ(list.GetTop(), 0);
    Tap(kDown);
    EXPECT_EQ(list.GetCursor(), 6);
    EXPECT_EQ(list.GetTop(), 1);
    EXPECT_EQ(list.GetSelectedDungeon(), 2);
    EXPECT_EQ(list.GetRowName(0), std::string("Dungeon 5"));
    EXPECT_TRUE(list.GetUpArrow().IsInOrLoop());
    Tap(kDown);
    // With eight entries and six rows the top can be at most 8 - 6 = 2.
    EXPECT_EQ(list.GetTop(), 2);
    EXPECT_TRUE(list.GetDownArrow().IsState(UI_STATE_VANISH)) << "no rows remain below";
    Tap(kDown);
    EXPECT_EQ(list.GetCursor(), 0) << "down from the last wraps";
    EXPECT_EQ(list.GetTop(), 0);
    EXPECT_TRUE(list.GetUpArrow().IsState(UI_STATE_OUT));
    // Wrapping upward has to bring the window along: cursor 7 is only visible once the top is 2.
    Tap(kUp);
    EXPECT_EQ(list.GetCursor(), 7);
    EXPECT_EQ(list.GetTop(), 2);
    // The pointer on row 3 of the window.
    PointAtWorld("qutitle_04");
    Frame();
    EXPECT_EQ(list.GetCursor(), 5);
    EXPECT_EQ(list.GetSelectedDungeon(), 6);
}

TEST_F(WorldMap, DungeonListRefusesADungeonWithoutQuestsAndFollowsTheQuestState)
{
    // Set before Build so that the list is made with the quest already cleared. Its unlock flag
    // stays set, so dungeon 5 is still listed but loses its NEW mark.
    SetFlag("d05", 1);  // dungeon 5's only quest is cleared
    Build();
    OpenWorld();
    CWorldMenuSubUi& list = Top().GetDungeonList();
    EXPECT_EQ(ListedIds(), (std::vector<s32>{0, 5, 8, 3, 1, 6, 2, 10})) << "closed dungeons left out";
    OpenList();
    EXPECT_TRUE(list.GetRowNew(0));
    EXPECT_FALSE(list.GetRowNew(1)) << "every quest of dungeon 5 is cleared";

    // Dungeon 4 has no open quest: deciding it is refused and the list stays.
    const s32 aiIds[] = {4, 0};
    // Dungeon 4 is passed in as NEW although its quest is closed. The refusal below therefore
    // comes from the quest state and not from this byte.
    const u8 abNew[] = {1, 1};
    Top().SetDungeonList(2, aiIds, abNew);
    Top().SelectDungeon(4);
    // The list is already open with the rows of the earlier eight entries, so the row names have
    // to be fetched again for the new contents.
    list.RefreshNames();
    ASSERT_EQ(ListedIds(), (std::vector<s32>{0, 4}));
    // Shrinking from eight entries to two must also switch off the plates that were in use before.
    for (s32 g = 0; g < WORLD_LIST_PLATES; ++g) {
        EXPECT_EQ(list.GetGroupMask(0)[g], g < 2 ? 1 : 0) << "plate " << g;
    }
    EXPECT_EQ(list.GetCursor(), 1);
    Tap(kDecide);
    EXPECT_EQ(Top().GetDungeonResult(), WORLD_MENU_NONE);
    EXPECT_TRUE(list.IsState(2));
    Tap(kUp);
    Tap(kDecide);
    EXPECT_EQ(Top().GetDungeonResult(), WORLD_MENU_DECIDED);
    EXPECT_EQ(Top().GetSelectedDungeon(), 0);
    // The decision is dropped first, so the result checked next can only have come from the save
    // button.
    Top().ResetDungeonResult();
    Tap(kStart);
    EXPECT_EQ(Top().GetDungeonResult(), WORLD_MENU_SAVE);
}

TEST_F(WorldMap, CityMenuFollowsDueEventsAndGivesTheMouseBackOnARefusal)
{
    // This event is due only when City_Id is 2, so of the cities only entry 2 should be enabled.
    m_events = WriteEventTable({{"town2", EVENT_TIMING_CITY, 0, 0, 0, 0, {{"City_Id", "==2"}}}});
    BindEventTable(m_events.data(), m_events.size());
    // Unlocks the news item while its seen flag "adv507_n00_00" is still 0, which makes the news
    // entry both enabled and NEW.
    SetFlag("Op_adv507_n00_00", 1);
    Build();
    OpenWorld();
    EXPECT_TRUE(Top().GetMenu().GetNewFlag(1)) << "a city event is due";
    Top().OpenCityMenu();
    CWorldCityMenuUi& city = Top().GetCityMenu();
    EXPECT_TRUE(IsMouseDecideDisabled()) << "the menu reads clicks itself";
    ASSERT_TRUE(Until([&] { return city.IsLooping(); }));
    // An entry is usable exactly when it has something new here: city 2 through its event and the
    // last entry through the news item.
    for (s32 i = 0; i < WORLD_CITY_ENTRIES; ++i) {
        const bool bCity2 = i == 2;
        EXPECT_EQ(city.GetEnabled(i), bCity2 || i == WORLD_CITY_NEWS) << i;
        EXPECT_EQ(city.GetNewFlag(i), bCity2 || i == WORLD_CITY_NEWS) << i;
    }
    // City 0 has no event: refused, the left button is decide again.
    Tap(kDecide);
    EXPECT_EQ(Top().GetCityResult(), WORLD_MENU_NONE);
    EXPECT_FALSE(IsMouseDecideDisabled());
    // Up from 0 wraps to the news; the pointer on city 2 and a click decide it.
    Tap(kUp);
    EXPECT_EQ(Top().GetCityCursor(), WORLD_CITY_NEWS);
    // "city_tiska" is the rect of city 2. A frame runs before the click so that the cursor has
    // followed the pointer.
    PointAtWorld("city_tiska");
    Frame();
    EXPECT_EQ(Top().GetCityCursor(), 2);
    // Press and release each get a frame of their own, so the menu sees a whole click.
    PressLeft();
    Frame();
    ReleaseLeft();
    Frame();
    EXPECT_EQ(Top().GetCityResult(), WORLD_MENU_DECIDED);
    // The map follows the city cursor; the news entry hides the marker and keeps the offset.
    Top().FocusSpot(false);
    // The top bit marks a city and the low bits hold its index. It keeps city 2 apart from dungeon
    // 2, which is reported as plain 2. The cast lets the value be compared as unsigned.
    EXPECT_EQ(u32(Top().GetMap().GetFocusedSpot()), 0x80000002u);
}

// Over the city menu the news viewer puts its own lines on the help bar
// (they used to stay the cities'); backing out gives the world's lines back.
// A text table without the news lines keeps the cities' up.
TEST_F(WorldMap, TheNewsViewerShowsItsOwnHelpLines)
{
    Build();
    OpenWorld();
    Top().OpenCityMenu();
    ASSERT_EQ(Line1(), "CITY_TOP_HELP");
    Top().OpenNewsOver();
    EXPECT_EQ(Line1(), "NEWS_TOP_HELP");
    EXPECT_EQ(Line2(), "NEWS_MENU_HELP");
    Top().CloseNewsOver();
    EXPECT_EQ(Line1(), "WORLD_TOP_HELP");
    EXPECT_EQ(Line2(), "world 0");

    // Built anew without NEWS_TOP_HELP and NEWS_MENU_HELP, so the lookup of the viewer's lines
    // finds nothing and the bar must keep what it shows.
    std::vector<TextTableEntry> help = FrontHelpTexts();
    for (const char* pszKey : {"WORLD_TOP_HELP", "CITY_TOP_HELP", "CITY_MENU_HELP"}) {
        help.push_back(TextEntry(pszKey, pszKey));
    }
    BindHelp(help);
    Top().OpenCityMenu();
    Top().OpenNewsOver();
    EXPECT_EQ(Line1(), "CITY_TOP_HELP");
    EXPECT_EQ(Line2(), "CITY_MENU_HELP");
}

TEST_F(WorldMap, CityMenuOpenedWithTheMouseDecideOffRestoresOff)
{
    // Set before the city menu opens, because the menu has to remember the value it found and give
    // that back instead of always turning the mouse decide on.
    SetMouseDecideDisabled(true);
    Build();
    OpenWorld();
    Top().OpenCityMenu();
    ASSERT_TRUE(Until([&] { return Top().GetCityMenu().IsLooping(); }));
    // City 0 has no event, so this is a refusal, the first of the two ways of giving the setting
    // back. The cancel below is the other.
    Tap(kDecide);
    EXPECT_TRUE(IsMouseDecideDisabled());
    Tap(kCancel);
    EXPECT_EQ(Top().GetCityResult(), WORLD_MENU_CANCELLED);
    EXPECT_TRUE(IsMouseDecideDisabled());
}

TEST_F(WorldMap, MapGlidesToASpotAndSnapsOnThePredictedFrame)
{
    Build();
    OpenWorld();
    CWorldMapUi& map = Top().GetMap();
    for (s32 n = 0; n < 11; ++n) {
        // The model names its nodes after other numbers than the dungeon ids in one case: dungeon
        // 10 sits on node "j_d_12".
        const s32 iNode = map.FindNodeIndex(0, Name2("j_d_%02d", n == 10 ? 12 : n).c_str());
        ASSERT_GE(iNode, 0);
        const Matrix44* pWorld = map.GetModelInst(0, -1)->GetWorldMatrix(iNode);
        // A hidden spot is scaled to nothing, which shows as zeros on the diagonal of its world
        // matrix.
        const bool bHidden = pWorld->row[0].x == 0.0f && pWorld->row[1].y == 0.0f;
        EXPECT_EQ(bHidden, n == 4 || n == 7 || n == 9) << "dungeon " << n;
        EXPECT_EQ(map.IsDungeonListed(n), !bHidden) << n;
    }

    // Settled on city 0 (238, 14), the map glides to dungeon 2 (604, -188).
    // The x delta is the larger: |366 x 0.9^k| < 0.03 first holds for k = 90,
    // so 90 frames glide and the 91st snaps.
    map.FocusCity(0);
    // The glide must start from a settled offset, or the distance of 366 used for the frame count
    // would be wrong.
    ASSERT_TRUE(Until([&] { return map.GetOffset().x == 238.0f && map.GetOffset().y == 14.0f; }));
    // Each frame leaves nine tenths of the distance. 366 x 0.9^89 is about 0.0310, still above the
    // limit of 0.03, and 366 x 0.9^90 is about 0.0279, so the logarithms round up to 90.
    const f64 fGlides = std::ceil(std::log(0.03 / 366.0) / std::log(0.9));
    ASSERT_EQ(fGlides, 90.0);
    // The y distance is 14 + 188 = 202 and must be under the limit by the same frame, otherwise y
    // would decide when the snap comes.
    ASSERT_LT(std::fabs(202.0 * std::pow(0.9, 90.0)), 0.03);
    // FocusSpot(true) takes the dungeon from the list's selection, so the selection is made first.
    Top().GetDungeonList().SelectDungeon(2);
    Top().FocusSpot(true);
    EXPECT_EQ(map.GetFocusedSpot(), 2);
    EXPECT_TRUE(map.GetPlacePlayer().IsVisible(0));
    for (s32 f = 0; f < 90; ++f) {
        Frame();
    }
    // After 90 frames the offset is close but not equal, which shows that the snap has not
    // happened a frame early.
    EXPECT_NE(map.GetOffset().x, 604.0f);
    EXPECT_LT(std::fabs(map.GetOffset().x - 604.0f), 0.03f);
    Frame();
    EXPECT_EQ(map.GetOffset().x, 604.0f);
    EXPECT_EQ(map.GetOffset().y, -188.0f);

    // Focusing it again restarts nothing; the news entry hides the marker only.
    Frame();
    const s32 iClip = map.GetPlacePlayer().GetCurClip(0);
    Top().FocusSpot(true);
    EXPECT_EQ(map.GetPlacePlayer().GetCurClip(0), iClip);
    map.FocusCity(WORLD_CITY_NEWS);
    EXPECT_FALSE(map.GetPlacePlayer().IsVisible(0));
    // The target still belongs to dungeon 2, so choosing the news leaves the map where it is.
    EXPECT_EQ(map.GetTargetOffset().x, 604.0f);
    map.FocusCity(1);
    // Only the target is read here, since it changes at once while the offset would need many
    // frames to arrive.
    EXPECT_EQ(map.GetTargetOffset().x, -56.0f);
    EXPECT_EQ(map.GetTargetOffset().y, -68.0f);
}

TEST_F(WorldMap, QuestRateDrawsOneDecimalAndZeroWithoutCountedQuests)
{
    std::vector<QuestEvDesc> records;
    for (s32 r = 0; r < 8; ++r) {
        records.push_back({Name2("r%d", r), 0, 1});
    }
    // The last field tells whether a record counts. Seven of eight counted quests are cleared,
    // giving 87.5%; including this one would give 7 of 9, about 77.8%.
    records.push_back({"uncounted", 0, 0});
    m_questEvs = WriteQuestEvTable(records);
    BindQuestEvTable(m_questEvs.data(), m_questEvs.size());
    for (s32 r = 0; r < 7; ++r) {
        SetFlag(Name2("r%d", r).c_str(), 1);
    }
    Build();
    EXPECT_STREQ(Top().GetQuestRate().GetText(), "87.5%");

    // Without a table the counted total is zero, and the rate must still come out as a number. The
    // text is made while binding, so the screen is released and built again.
    BindQuestEvTable(nullptr, 0);
    Top().Release();
    Build();
    EXPECT_STREQ(Top().GetQuestRate().GetText(), "0.0%");
}

TEST_F(WorldMap, SharedStateBodiesActOnlyFromTheirStates)
{
    Build();
    CWorldCitySpotUi& spot = Top().GetCitySpot();
    EXPECT_TRUE(spot.Open());
    EXPECT_FALSE(spot.Open()) << "already coming in";
    ASSERT_TRUE(Until([&] { return spot.IsState(2); }));
    spot.PlayNewsLoop();
    EXPECT_TRUE(spot.IsState(3));
    // State 3 is the news loop. A caller has to go through PlayBackFromNews before Close can take
    // effect.
    EXPECT_FALSE(spot.Close()) << "the second loop is closed only after returning to 2";
    spot.PlayBackFromNews();
    EXPECT_TRUE(IsUiState2(spot));
    EXPECT_TRUE(spot.Close());
    EXPECT_TRUE(spot.IsState(4));
    // PlayState forces each state directly. The shared close must refuse all three and leave the
    // state as it was, so it can be called without checking first.
    for (s32 n : {1, 3, 5}) {
        spot.PlayState(0, n, 1.0f, UI_PLAY_BOTH);
        EXPECT_FALSE(CloseFromInOrLoop2(&spot)) << n;
        EXPECT_TRUE(spot.IsState(n));
    }
    CWorldLeftUi& left = Top().GetLeft();
    EXPECT_FALSE(left.Close()) << "not open";
    left.Open();
    EXPECT_TRUE(left.Close());
    // State numbers are private to each widget: 2 is the closing state here, while for the city
    // spot it is the settled loop and closing is 4.
    EXPECT_TRUE(left.IsState(2));
}

TEST_F(WorldMap, ForcedModeShowsTheChosenDungeonAndTheFrameOfTheMenu)
{
    Build();
    OpenWorld();
    // Forced mode leaves out the map and the list.
    OpenList();
    Frame();
    // DrawCount is a running total, so the cost of one frame is the difference around it. The
    // frame before lets the freshly opened list settle into the measurement.
    size_t uBefore = DrawCount();
    Frame();
    const size_t uNormal = DrawCount() - uBefore;
    Top().SetForcedQuest(true);
    uBefore = DrawCount();
    Frame();
    EXPECT_LT(DrawCount() - uBefore, uNormal);
    Top().SetForcedQuest(false);
    Top().CloseDungeonList();
    // Results left over from the first half are cleared so that they cannot influence the forced
    // part.
    Top().SetMenuResult(0);
    Top().SetDungeonResult(0);
    Top().SelectDungeon(10);
    // Dungeon 10 is the last of eight entries. Cursor 7 needs a top of 2 to be inside the six-row
    // window.
    EXPECT_EQ(Top().GetDungeonList().GetCursor(), 7);
    EXPECT_EQ(Top().GetDungeonList().GetTop(), 2) << "the selected row is kept inside the window";
    Top().OpenDungeonList();
    Top().ShowDungeon();
    Top().SetForcedQuest(true);
    EXPECT_TRUE(Top().GetDungeonBg().IsState(0));
    EXPECT_TRUE(Top().GetDungeonList().IsState(3));
    uBefore = DrawCount();
    for (s32 f = 0; f < 20; ++f) {
        Frame();
    }
    // Forced mode draws less than a normal frame but must not leave the screen without any
    // drawing.
    EXPECT_GT(DrawCount(), uBefore);
    Top().CloseForQuest();
    EXPECT_TRUE(Top().GetMenu().IsState(6));
}

// Packages cut short or missing elements bind without reading past their
// bytes (the sanitizer watches): the widgets stay empty and the menus still
// answer cancel; a release gives back every arena block.
TEST_F(WorldMap, DamagedPackagesLeaveEmptyWidgetsThatStillAnswer)
{
    Top().Init();
    EXPECT_FALSE(Top().Load()) << "no registry entry";
    const std::vector<u8> whole = WriteUiPackage(WorldUiElements());
    // The list starts with one empty package, for which Build skips the load altogether.
    std::vector<std::vector<u8>> cases = {{}};
    // The cuts fall at 7 bytes, at a third, at half and one byte before the end, so they break the
    // data at different depths.
    for (size_t uCut : {size_t(7), whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        cases.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(uCut));
    }
    for (const char* pszMissing : {"MAP", "MENU", "MENU_01", "QUEST", "DUN_BG", "CITY", "CITY_W", "PLACE"}) {
        std::vector<UiElementDesc> elements = WorldUiElements();
        // Leaves a well-formed package with just one element gone, so only the lookup of that
        // element fails.
        std::erase_if(elements, [&](const UiElementDesc& e) { return e.name == pszMissing; });
        cases.push_back(WriteUiPackage(elements));
    }
    std::vector<size_t> blocks;
    for (s32 a = 0; a < ARENA_COUNT; ++a) {
        // The baseline is taken before the first Build. Each pass must come back to these same
        // counts, so a leak is reported for the case that caused it.
        blocks.push_back(ArenaBlocks(a));
    }
    // The intact package goes last as a control: the same steps and the same block counts have to
    // hold for it too.
    cases.push_back(whole);
    for (size_t c = 0; c < cases.size(); ++c) {
        Build(cases[c]);
        Top().OpenWorld();
        const s32 aiIds[] = {0, 5};
        const u8 abNew[] = {1, 0};
        Top().SetDungeonList(2, aiIds, abNew);
        // A fixed number of frames is used because an empty widget need not reach the state a wait
        // would look for.
        for (s32 f = 0; f < 20; ++f) {
            Frame();
        }
        Top().GetDungeonList().SelectDungeon(5);
        Top().FocusSpot(true);
        Top().ShowDungeon();
        Top().OpenCityMenu();
        for (s32 f = 0; f < 20; ++f) {
            Frame();
        }
        Top().CloseCityMenu();
        // The main menu has to be back in its input loop after the city menu closes, even when its
        // own element is missing, or the cancel below would not be taken.
        EXPECT_TRUE(Top().GetMenu().IsLooping()) << c;
        Tap(kCancel);
        EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_CANCELLED) << c;
        Top().CloseAll();
        Top().Release();
        for (s32 a = 0; a < ARENA_COUNT; ++a) {
            EXPECT_EQ(ArenaBlocks(a), blocks[size_t(a)]) << "arena " << a << " after case " << c;
        }
    }
}

}  // namespace

// ---- the world-map task, frame by frame

namespace {

// The root only serves as the parent that receives the result. TaskFrame calls the world map's
// function itself and does not run this one.
int NoTask(CTask*) { return 0; }

// The quest board as the task sees it: opens, stays open for a few frames,
// then closes with the decision the test chose.
class FakeBoard : public CWorldQuestBoard {
public:
    void Load() override { ++iLoads; }
    void Bind() override { ++iBinds; }
    // Copies the ids, so a test can still look at them after the task has ended.
    void SetList(s32 iDungeon, const s32* piQuests, s32 iCount) override
    {
        iListDungeon = iDungeon;
        list.assign(piQuests, piQuests + iCount);
    }
    void Open(bool bForced) override
    {
        ++iOpens;
        bOpenForced = bForced;
        // Three calls of Update bring this to zero, and from then on IsOpen is false.
        iFrames = 3;
    }
    void Update() override { iFrames = iFrames > 0 ? iFrames - 1 : 0; }
    bool IsOpen() override { return iFrames > 0; }
    // Answers the same whether the board is open or closed, so a test can choose the outcome
    // before the board opens.
    bool IsDecided() override { return bDecide; }
    // iListDungeon starts at -1 so that a list that was not set differs from one set for dungeon
    // 0.
    s32 iLoads = 0, iBinds = 0, iOpens = 0, iFrames = 0, iListDungeon = -1;
    bool bOpenForced = false, bDecide = false;
    std::vector<s32> list;
};

// The in-game quit window of the scene hooks.
class QuitWindowHooks : public CSceneHooks {
public:
    bool IsNoticeWindowAvailable() override { return true; }
    bool IsNoticeWindowOpen() override { return bOpen; }
    bool OpenNoticeWindow(const char* pszText) override
    {
        text = pszText != nullptr ? pszText : "";
        // Stays up until a test clears bOpen. Nothing else happens on closing, which is how the
        // task sees a refusal.
        bOpen = true;
        return true;
    }
    bool bOpen = false;
    std::string text;
};

class WorldMapTask : public WorldMap {
protected:
    // The platform comes before the code that uses it: the achievement request is made on it and
    // RunCallbacks delivers the answer. The board and hooks are in place before Start creates the
    // task.
    void SetUp() override
    {
        WorldMap::SetUp();
        plat::SetGamePlatform(&m_platform);
        m_platform.Init();
        RequestAchievementState();
        m_platform.RunCallbacks();
        LoaderReset();
        MsgBoxReset();
        GetGameSaveFlow().Reset();
        GetUnlockNotice().Reset();
        GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
        // Without this the tutorial would open over the main menu and swallow the input of the
        // tests. The first-visit test clears the mark again.
        MarkTutorialSeen(WORLD_TUTORIAL_PAGE);
        InitFadeSystem();
        // The world map's sections and the message box's yes/no buttons.
        std::vector<std::vector<MouseRectDesc>> groups(16);
        groups[1] = WorldMenuRects();
        groups[2] = DungeonListRects();
        groups[3] = CityMenuRects();
        // Binding replaces the rects bound by the base fixture, so the three world sections are
        // listed again beside the message box's section 13.
        groups[13] = {{"sel2_yes", 760, 700, 300, 80, 1, 1}, {"sel2_no", 1160, 700, 300, 80, 1, 1}};
        m_in.BindRects(WriteMouseRectFile(groups));
        SetWorldQuestBoard(&m_board);
        SetSceneHooks(&m_hooks);
        // No quest is current at the start, so a value seen later must have been set by the task.
        SetCurQuest(-1);
    }
    void TearDown() override
    {
        // The tasks go first, child before root, while the board, hooks and platform are still
        // set, because killing the task runs the release of its screens. A task that has already
        // ended is left alone.
        if (m_pTask != nullptr && m_pTask->IsInUse()) {
            m_pTask->Kill();
        }
        if (m_pRoot != nullptr) {
            m_pRoot->Kill();
        }
        SetSceneHooks(nullptr);
        SetWorldQuestBoard(nullptr);
        ClearFade();
        ReleaseFadeSystem();
        MsgBoxReset();
        GetGameSaveFlow().Reset();
        GetUnlockNotice().Reset();
        SetCurQuest(-1);
        plat::SetGamePlatform(nullptr);
        WorldMap::TearDown();
    }
    void Start(s32 iForced = 0, s32 iQuest = 0, s32 iDungeon = 0)
    {
        m_pRoot = CreateRootTask(&NoTask);
        ASSERT_NE(m_pRoot, nullptr);
        // The first three words are forced mode, quest and dungeon; the other thirteen are zero.
        s32 aiBlock[16] = {iForced, iQuest, iDungeon};
        m_pTask = CreateTaskWithParams(m_pRoot, &WorldMapTaskProc, nullptr, aiBlock);
        ASSERT_NE(m_pTask, nullptr);
        EndTaskFrame();
    }
    // One frame of the task: its step, then (once set) its animate and draw
    // functions, then the frame's end. The world package goes in while the
    // task loads (the registry of the test has none).
    void TaskFrame()
    {
        // After the end the task must not be stepped again, so waits that go on polling do nothing
        // here.
        if (m_bEnded) {
            return;
        }
        SampleInput();
        GetCommonUi().Update(1.0f);
        GetCommonUi().Calc();
        MsgBoxUpdate();
        UpdateFade(1.0f);
        // The step is noted before the call because the call may move on. The image has to go in
        // after the load step has run and before the bind step reads the pack.
        const s32 iBefore = m_pTask->GetStep();
        // A return of 1 means the task has ended. That last call is neither drawn nor recorded in
        // m_steps.
        if (WorldMapTaskProc(m_pTask) == 1) {
            m_bEnded = true;
            return;
        }
        if (iBefore == WORLD_STEP_LOAD) {
            LoadImage(Top().GetPack(), GetGameMem()->GetPool(WORLD_POOL_NAME), WriteUiPackage(WorldUiElements()));
        }
        // The animate and draw functions need bound screens, which the steps before this one do
        // not promise.
        if (m_pTask->GetStep() >= WORLD_STEP_OPENING) {
            WorldMapAnimate(m_pTask);
            WorldMapDrawOverlay(m_pTask);
        }
        EndTaskFrame();
        // Records the step the task is in after its call, so a step left within the same call does
        // not appear.
        m_steps.push_back(GetWorldMapTaskState().iStep);
    }
    template <class F>
    bool TaskUntil(F done, s32 iLimit = 400)
    {
        // Slow paths that end with a fade pass a larger limit. As in Until, the condition is
        // tested once more after the last frame.
        for (s32 f = 0; f < iLimit; ++f) {
            if (done()) {
                return true;
            }
            TaskFrame();
        }
        return done();
    }
    static s32 Step() { return GetWorldMapTaskState().iStep; }
    // Returns at once if the task is already in that step, so it cannot by itself prove that the
    // step was left and entered again.
    bool UntilStep(s32 iStep) { return TaskUntil([&] { return Step() == iStep; }); }
    void TaskTap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        TaskFrame();
    }
    bool Saw(s32 iStep) const { return std::find(m_steps.begin(), m_steps.end(), iStep) != m_steps.end(); }
    // The result the task posted to its parent.
    s32 Result() const { return m_pRoot->GetResult(); }
    // The main menu settled, its menu looping and taking input.
    void ReachMenu()
    {
        ASSERT_TRUE(UntilStep(WORLD_STEP_MENU));
        // The step is reached before the menu has finished coming in, and a key tapped in between
        // would be lost.
        ASSERT_TRUE(TaskUntil([&] { return Top().GetMenu().IsLooping(); }));
    }
    void Pick(s32 iCursor)
    {
        // Places the cursor directly instead of tapping down to it, so the menu has to be looping
        // already for the decide to count.
        Top().SetMenuCursor(iCursor);
        TaskTap(kDecide);
    }

    plat::HeadlessGamePlatform m_platform;
    FakeBoard m_board;
    QuitWindowHooks m_hooks;
    CTask* m_pRoot = nullptr;
    CTask* m_pTask = nullptr;
    bool m_bEnded = false;
    // Grows over the whole test. A test that cares about a later stretch clears it first.
    std::vector<s32> m_steps;
};

}  // namespace

TEST_F(WorldMapTask, NormalVisitLoadsEveryScreenAndSettlesOnTheMainMenu)
{
    Start();
    ReachMenu();
    EXPECT_FALSE(GetWorldMapTaskState().bForced);
    EXPECT_EQ(m_board.iLoads, 1);
    EXPECT_EQ(m_board.iBinds, 1);
    EXPECT_EQ(GetGameNewsTop().GetLayout().GetRowCount(), 2) << "the news viewer was bound";
    EXPECT_EQ(GetGameMode(), 0);
    EXPECT_TRUE(Top().IsOpened());
    for (s32 s : {WORLD_STEP_START, WORLD_STEP_LOAD, WORLD_STEP_BIND, WORLD_STEP_SETTLE, WORLD_STEP_CLOSE_LOADING,
                   WORLD_STEP_OPEN_WORLD, WORLD_STEP_OPENING, WORLD_STEP_UNLOCKS, WORLD_STEP_UNLOCK_NOTICE,
                   WORLD_STEP_CLEAR_RATE}) {
        // The start step is excused because steps are recorded after the call, and the task has
        // left it by then.
        EXPECT_TRUE(s == WORLD_STEP_START || Saw(s)) << "step " << s;
    }
    EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_NONE);
}

TEST_F(WorldMapTask, ForcedVisitGoesStraightToTheBoardAndPostsOnlyTheQuest)
{
    // Forced mode, quest 5, dungeon 3. The two numbers differ so that mixing them up would show in
    // the checks below.
    Start(1, 5, 3);
    ASSERT_TRUE(UntilStep(WORLD_STEP_BOARD));
    EXPECT_FALSE(Saw(WORLD_STEP_MENU)) << "the main menu is skipped";
    EXPECT_TRUE(m_board.bOpenForced);
    EXPECT_EQ(m_board.iListDungeon, 3);
    EXPECT_EQ(GetCurQuest(), 5);
    EXPECT_EQ(GetGameNewsTop().GetLayout().GetRowCount(), 0) << "no news viewer in forced mode";
    // A board closed without a decision goes back to the (hidden) list,
    // never to the main menu.
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_DUNGEON_LIST; }));
    // Cancel and decide are tapped in turn, since either one might otherwise lead out to the main
    // menu or end the visit.
    for (s32 f = 0; f < 30; ++f) {
        TaskTap(f % 2 == 0 ? kCancel : kDecide);
    }
    EXPECT_FALSE(Saw(WORLD_STEP_MENU));
    EXPECT_FALSE(m_bEnded);
}

TEST_F(WorldMapTask, TakenQuestPostsOneAfterTheBoardDecides)
{
    {
        Start();
        ReachMenu();
        Pick(0);
        ASSERT_TRUE(TaskUntil([&] { return Top().GetDungeonList().IsState(2); }));
        // Set before the decide because the fake board closes by itself after three updates and
        // its answer is read then.
        m_board.bDecide = true;
        TaskTap(kDecide);
        // The limit is higher than usual because the screen fades out before the task ends.
        ASSERT_TRUE(TaskUntil([&] { return m_bEnded; }, 600)) << "step " << Step() << " fading " << IsFading();
        EXPECT_EQ(Result(), WORLD_RESULT_QUEST);
        ASSERT_EQ(m_board.list.size(), 1u) << "the dungeon's one open quest";
        EXPECT_EQ(GetQuestDungeon(m_board.list[0]), m_board.iListDungeon);
        EXPECT_EQ(Step(), -1) << "the kill function released the screens";
    }
}

TEST_F(WorldMapTask, CityChoiceSetsCityIdAndPostsTwo)
{
    // Only city 1 has an event, so the cursor must leave city 0, where a decide would be refused.
    m_events = WriteEventTable({{"town1", EVENT_TIMING_CITY, 0, 0, 0, 0, {{"City_Id", "==1"}}}});
    BindEventTable(m_events.data(), m_events.size());
    Start();
    ReachMenu();
    Pick(1);
    ASSERT_TRUE(TaskUntil([&] { return Top().GetCityMenu().IsLooping(); }));
    m_pad.Tap(kDown);
    TaskFrame();
    // A second frame passes so that the move to city 1 is complete before the decide is tapped.
    TaskFrame();
    TaskTap(kDecide);
    ASSERT_TRUE(TaskUntil([&] { return m_bEnded; }, 600)) << "step " << Step() << " fading " << IsFading();
    EXPECT_EQ(Result(), WORLD_RESULT_CITY);
    EXPECT_EQ(GetFlagValue("City_Id"), 1);
}

TEST_F(WorldMapTask, ChosenNewsReportPostsThreeWithCharaAndReport)
{
    SetFlag("Op_adv507_n00_00", 1);
    Start();
    ReachMenu();
    Pick(1);
    ASSERT_TRUE(TaskUntil([&] { return Top().GetCityMenu().IsLooping(); }));
    TaskTap(kUp);
    TaskFrame();
    ASSERT_EQ(Top().GetCityCursor(), 4) << "up from the first city wraps to the news";
    TaskTap(kDecide);
    ASSERT_TRUE(TaskUntil([&] { return GetGameNewsTop().GetPhase() == NEWS_PHASE_CHARA; }));
    EXPECT_EQ(Step(), WORLD_STEP_NEWS);
    // The viewer has two levels: this decide picks the character and the next one picks a report
    // from that character's list.
    TaskTap(kDecide);
    ASSERT_EQ(GetGameNewsTop().GetPhase(), NEWS_PHASE_LIST);
    TaskTap(kDecide);
    ASSERT_TRUE(TaskUntil([&] { return m_bEnded; }, 600)) << "step " << Step() << " fading " << IsFading();
    EXPECT_EQ(Result(), WORLD_RESULT_CHARA_EVENT);
    EXPECT_EQ(GetFlagValue("Chara_Id"), 0);
    EXPECT_EQ(GetFlagValue("City_Id"), 0);
}

TEST_F(WorldMapTask, CancelAsksBackToTitleWithNoFirstAndNoStaysYesLeaves)
{
    Start();
    ReachMenu();
    TaskTap(kCancel);
    // The answer is negative until the box can give one, so waiting for zero or more means that
    // the cursor can be read.
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_TITLE_QUESTION && MsgBoxGetAnswer() >= 0; }));
    EXPECT_EQ(MsgBoxGetType(), MSGBOX_YESNO);
    EXPECT_EQ(MsgBoxGetAnswer(), 0) << "the cursor starts on no";
    // Closing with the cursor on no counts as no, so the task goes back to the menu.
    MsgBoxForceClose();
    ASSERT_TRUE(UntilStep(WORLD_STEP_MENU));
    EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_NONE);
    EXPECT_FALSE(m_bEnded);

    ASSERT_TRUE(TaskUntil([&] { return Top().GetMenu().IsLooping(); }));
    TaskTap(kCancel);
    // Waits for the input state this time, because the click that follows has to be taken by the
    // box.
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_TITLE_QUESTION && MsgBoxGetState() == MSGBOX_INPUT; }));
    // The yes button's position (760, 700) on 1920 x 1080 becomes (380, 352) on the cursor's 960 x
    // 544, with the fraction dropped.
    SetCursorPosition(760 * 960 / 1920, 700 * 544 / 1080);
    // The hover needs a frame to move the choice from no to yes before the button goes down.
    TaskFrame();
    PressLeft();
    TaskFrame();
    ReleaseLeft();
    ASSERT_TRUE(TaskUntil([&] { return m_bEnded; }, 600)) << "step " << Step() << " answer " << MsgBoxGetAnswer();
    EXPECT_EQ(Result(), WORLD_RESULT_TITLE);
}

TEST_F(WorldMapTask, SaveReturnsToWhereItWasAsked)
{
    Start();
    ReachMenu();
    TaskTap(kStart);
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_SAVE; }));
    // The save step is shared, so the step to go back to is kept in the task's state. The second
    // half asks from the dungeon list and must return there.
    EXPECT_EQ(GetWorldMapTaskState().iReturnStep, WORLD_STEP_MENU);
    GetGameSaveFlow().m_iState = -1;  // the save window has finished
    ASSERT_TRUE(UntilStep(WORLD_STEP_MENU));
    EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_NONE);

    ASSERT_TRUE(TaskUntil([&] { return Top().GetMenu().IsLooping(); }));
    Pick(0);
    ASSERT_TRUE(TaskUntil([&] { return Top().GetDungeonList().IsState(2); }));
    TaskTap(kStart);
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_SAVE; }));
    EXPECT_EQ(GetWorldMapTaskState().iReturnStep, WORLD_STEP_DUNGEON_LIST);
    GetGameSaveFlow().m_iState = -1;
    ASSERT_TRUE(UntilStep(WORLD_STEP_DUNGEON_LIST));
    EXPECT_EQ(Top().GetDungeonResult(), WORLD_MENU_NONE);
}

TEST_F(WorldMapTask, QuitAsksThroughTheInGameWindowAndRefusedStays)
{
    Start();
    ReachMenu();
    Pick(6);
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_QUIT_QUESTION; }));
    EXPECT_TRUE(m_hooks.bOpen);
    // Several frames go by to show that the task waits on the window and does not treat its
    // opening as an answer.
    for (s32 f = 0; f < 5; ++f) {
        TaskFrame();
    }
    EXPECT_EQ(Step(), WORLD_STEP_QUIT_QUESTION) << "waits while the window is up";
    m_hooks.bOpen = false;  // refused
    ASSERT_TRUE(UntilStep(WORLD_STEP_MENU));
    EXPECT_FALSE(m_bEnded);
    EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_NONE);
}

TEST_F(WorldMapTask, FullClearRateUnlocksAchievementOneAndEmptyDataDoesNot)
{
    Start();
    ReachMenu();
    EXPECT_FALSE(IsAchievementUnlocked(WORLD_CLEAR_ACHIEVEMENT)) << "0 of 0 counted quests";
    // Start makes a new pair of tasks and overwrites both pointers, so TearDown would not reach
    // the first pair.
    m_pTask->Kill();
    m_pRoot->Kill();

    std::vector<QuestEvDesc> records;
    for (s32 r = 0; r < 2; ++r) {
        // Both counted quests are cleared, 2 of 2, which is the full rate. The table is bound
        // before the second Start because the rate is worked out during the visit.
        records.push_back({Name2("r%d", r), 0, 1});
        SetFlag(Name2("r%d", r).c_str(), 1);
    }
    m_questEvs = WriteQuestEvTable(records);
    BindQuestEvTable(m_questEvs.data(), m_questEvs.size());
    m_bEnded = false;
    Start();
    ReachMenu();
    EXPECT_TRUE(IsAchievementUnlocked(WORLD_CLEAR_ACHIEVEMENT));
}

TEST_F(WorldMapTask, FirstVisitOpensTutorialPageFiveAndTheMenuTakesNoInputMeanwhile)
{
    // Pages count from 1 and the array from 0. This undoes the mark made in SetUp.
    GetSystemData()->auTutorialSeen[WORLD_TUTORIAL_PAGE - 1] = 0;
    Start();
    ASSERT_TRUE(UntilStep(WORLD_STEP_MENU));
    ASSERT_TRUE(TaskUntil([&] { return !GetTutorialLauncher().IsIdle(); }));
    TaskTap(kDecide);
    EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_NONE) << "the decide was cleared";
    EXPECT_EQ(Step(), WORLD_STEP_MENU);
}

TEST_F(WorldMapTask, DungeonWithMoreThanAHundredOpenQuestsListsTheFirstHundredFromTheLast)
{
    std::vector<FlagDefDesc> flags;
    std::vector<QuestDesc> quests;
    // Replaces the fixture's flags and quests: 120 quests, all in dungeon 0, twenty more than the
    // list holds.
    for (s32 q = 0; q < 120; ++q) {
        flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, Name2("m%03d", q)});
        flags.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, Name2("Op_m%03d", q)});
        QuestDesc d;
        d.name = Name2("m%03d", q);
        d.iDungeon = 0;
        quests.push_back(d);
    }
    ReleaseFlagTable();
    m_flags = WriteFlagTable(flags);
    BindFlagTable(m_flags.data(), m_flags.size());
    m_quests = WriteQuestTable(quests);
    BindQuestTable(m_quests.data(), m_quests.size());
    for (s32 q = 0; q < 120; ++q) {
        SetFlag(Name2("Op_m%03d", q).c_str(), 1);
    }
    Start(1, 0, 0);
    ASSERT_TRUE(UntilStep(WORLD_STEP_BOARD));
    ASSERT_EQ(m_board.list.size(), size_t(WORLD_QUEST_LIST_CAPACITY));
    EXPECT_EQ(m_board.list.front(), 119) << "last record first";
    // The list is filled from record 119 downward and stops after 100 entries, at 119 - 99 = 20.
    // Records 0 to 19 are left out.
    EXPECT_EQ(m_board.list.back(), 20);
}

TEST_F(WorldMapTask, SetupEntryRunsTheSetupMenuUntilItIsLeft)
{
    // Otherwise the setup menu would open its own tutorial first and would not be selecting yet.
    MarkTutorialSeen(SETUP_TUTORIAL_PAGE);
    Start();
    ReachMenu();
    // Forgets the steps on the way to the menu, so Saw only reports what followed the choice.
    m_steps.clear();
    Pick(2);
    ASSERT_TRUE(TaskUntil([&] { return GetSetupMenuTop().GetState() == SETUP_STATE_SELECTING; }));
    EXPECT_TRUE(Saw(WORLD_STEP_OPEN_SETUP));
    EXPECT_FALSE(GetSetupMenuTop().IsTutorialOn());
    // The condition taps cancel itself, so each round runs two frames. Repeating it covers cancels
    // that arrive while the menu is not taking input.
    ASSERT_TRUE(TaskUntil([&] {
        TaskTap(kCancel);
        return !GetSetupMenuTop().IsOpen();
    }, 50));
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_MENU; }));
    EXPECT_EQ(Top().GetMenuResult(), WORLD_MENU_NONE);
    // The mouse setting must be back to normal after the setup menu, or clicks would no longer
    // decide in the world map.
    EXPECT_FALSE(IsMouseDecideDisabled());
}

TEST_F(WorldMapTask, SoundTestLeftWithoutMusicStartsTheWorldMusicAgain)
{
    Start();
    ReachMenu();
    EXPECT_STREQ(GetBgmName(), "002_WorldMap");
    Pick(3);
    ASSERT_TRUE(TaskUntil([&] { return Step() == WORLD_STEP_SOUND_TEST && GetSoundTop().IsOpen(); }));
    ClearBgmName();  // the sound test stops the music
    // The outcome is not checked here; the wait for the menu step below fails if the sound test
    // was not left.
    TaskUntil([&] {
        TaskTap(kCancel);
        return Step() != WORLD_STEP_SOUND_TEST;
    }, 50);
    ASSERT_TRUE(UntilStep(WORLD_STEP_MENU));
    EXPECT_STREQ(GetBgmName(), "002_WorldMap");
}
