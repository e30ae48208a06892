// The setup menu top and its command list, driven frame by frame with
// scripted pad input. No setup pack is loaded: the layout rows stay empty,
// so every clip counts as ended at once and the state steps show directly.
#include <cstring>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "data/game_state.h"
#include "front/front_fixture.h"
#include "menu/char_sel.h"
#include "menu/setup_lily_rank.h"
#include "menu/setup_medal_collection.h"
#include "menu/setup_menu_setup.h"
#include "menu/setup_menu_top.h"
#include "sound/sys_voice.h"
#include "system/mouse_input.h"
#include "system/name_hash.h"
#include "ui/common_widgets.h"
#include "ui/loading_screen.h"
#include "ui/tutorial.h"

using namespace fronttest;

namespace {

// The pad bit that flips the command list between a character's two forms. The list tests send it
// straight to the list and then read IsTransformed().
constexpr u32 kFormKey = 0x800;

// The equipment screen's character viewer, idle.
const SetupViewerOps kTopIdleViewer = {
    [] {}, [] {}, [] {}, [](u8) {}, [] { return true; }, [] { return false; }, [](s32) {},
    [](f32) {}, [](f32) {}, [](f32) {}, [](s32, const s32*, u8) {}, [] {}, [] {}, [] {}};

// Answers the party lookup that the command list makes when it opens in a stage. The slot argument
// is ignored, so a test picks the leader by setting iLeader before List().Open().
class FakeLeader : public CSysVoiceLinks {
public:
    s32 GetLeaderCharaNo(s32) override { return iLeader; }
    // Character number plus 10 for the second form: 2 is character 2 as he is, 15 is character 5
    // transformed.
    s32 iLeader = 0;
};

// Works on the global menu objects, which outlive a single test, so what SetUp links or switches
// on must be undone in TearDown or it leaks into the next test.
class SetupMenuTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        InitSystemData();
        InitGameData(false);
        // The marks must come after InitSystemData(), which clears them. Without them a tutorial
        // page would open on the first frames and hold back the scripted input.
        MarkTutorialSeen(SETUP_TUTORIAL_PAGE);
        MarkTutorialSeen(SETUP_COMMAND_TUTORIAL_PAGE);
        for (s32 iPage : {SETUP_SET_TUTORIAL_PAGE, LILY_TUTORIAL_PAGE, MEDAL_TUTORIAL_PAGE}) {
            MarkTutorialSeen(iPage);
        }
        // Short, distinct values, so a help line read back names its source. The command list puts
        // the character's name in front of COMMAND_TEXT_D0, giving for example "N8:keys".
        std::vector<TextTableEntry> help = {TextEntry("HELP_TEXT_SETUP_TOP_U0", "U0"),
                                            TextEntry("HELP_TEXT_SETUP_TOP_U1", "U1"),
                                            TextEntry("COMMAND_TEXT_U0", "CU0"),
                                            TextEntry("COMMAND_TEXT_D0", ":keys")};
        for (s32 i = 0; i < SETUP_COMMANDS; ++i) {
            const std::string key = "HELP_TEXT_SETUP_TOP_D" + std::to_string(i);
            help.push_back(TextEntry(key.c_str(), "D" + std::to_string(i)));
        }
        std::vector<TextTableEntry> names;
        // Two names for each character, n for the plain form and g for the transformed one:
        // character 7 gets "n07" = "N7" and "g07" = "G7".
        for (s32 i = 0; i < SETUP_CHARAS; ++i) {
            char szKey[8];
            std::snprintf(szKey, sizeof(szKey), "n%02d", static_cast<int>(i));
            names.push_back(TextEntry(szKey, "N" + std::to_string(i)));
            std::snprintf(szKey, sizeof(szKey), "g%02d", static_cast<int>(i));
            names.push_back(TextEntry(szKey, "G" + std::to_string(i)));
        }
        // The old texts are released before the files are swapped, then loaded and bound again.
        // Top().Init() comes later, so the menu starts with these tables in place.
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(help);
        m_texts.files["NAME"] = WriteTextTable(names);
        InitGameTexts();
        BindGameTextTables();
        // The link points into the fixture object, which dies after the test, so TearDown has to
        // clear it.
        SetSysVoiceLinks(&m_leader);
        SetSetupViewerOps(&kTopIdleViewer);
        SetMouseDecideDisabled(false);
        Top().Init();
        Top().Bind();
    }
    void TearDown() override
    {
        // The menu goes first, while the viewer and leader links it was set up with are still in
        // place.
        Top().Release();
        SetSetupViewerOps(nullptr);
        SetSysVoiceLinks(nullptr);
        // The party is global too, and the stage tests fill it.
        ClearParty();
        SetMouseDecideDisabled(false);
        FrontTest::TearDown();
    }
    static CSetupMenuTop& Top() { return GetSetupMenuTop(); }
    static CSetupMenuCommandList& List() { return GetSetupMenuCommandList(); }

    void Frame()
    {
        // Input is sampled before the update, so a button tapped just before this call counts in
        // this very frame.
        SampleInput();
        Top().Update();
        Top().Animate(1.0f);
    }
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    // Frames until the launcher is idle again (at most 400); *pbShown tells
    // whether a page controller ran on the way (idle comes both after a page
    // shown and after one given up).
    bool TutorialToIdle(bool* pbShown)
    {
        *pbShown = GetTutorialLauncher().GetController() != nullptr;
        // Frame() steps the menu and not the loading screen, which therefore gets its own update
        // in each pass.
        for (s32 i = 0; i < 400 && !GetTutorialLauncher().IsIdle(); ++i) {
            Frame();
            GetLoadingScreen().Update();
            *pbShown = *pbShown || GetTutorialLauncher().GetController() != nullptr;
        }
        return GetTutorialLauncher().IsIdle();
    }
    // Open and run to the selecting state.
    void OpenToSelecting()
    {
        Top().Open();
        // Ten frames are plenty, since clips without a layout end at once.
        for (s32 i = 0; i < 10 && Top().GetState() != SETUP_STATE_SELECTING; ++i) {
            Frame();
        }
        // A failed ASSERT here leaves this helper, not the calling test, which runs on and may
        // report further failures of its own.
        ASSERT_EQ(Top().GetState(), SETUP_STATE_SELECTING);
    }
    static std::string HelpLine(s32 i)
    {
        // A line with no text reads as "", because building a std::string from a null pointer is
        // undefined.
        const char* psz = GetHelpWinUi().GetLine(i).pszText;
        return psz != nullptr ? psz : "";
    }

    // Cancels the running child screen until the list is back (at most 400 frames).
    void CancelChild()
    {
        // The mode is checked before each tap, so no further cancel is sent once the list is back:
        // there it would close the whole menu.
        for (s32 i = 0; i < 400 && Top().GetMode() == SETUP_MODE_CHILD; ++i) {
            Tap(kCancel);
            Frame();
        }
    }
    FakeLeader m_leader;
};

// With four commands, up from 0 gives 3 and down from 3 gives 0.
TEST_F(SetupMenuTest, CursorWrapsBetweenFirstAndLastCommand)
{
    OpenToSelecting();
    Tap(kUp);
    EXPECT_EQ(Top().GetCursor(), 3);
    EXPECT_EQ(HelpLine(1), "D3");
    Tap(kDown);
    EXPECT_EQ(Top().GetCursor(), 0);
    Tap(kDown);
    EXPECT_EQ(Top().GetCursor(), 1);
    EXPECT_EQ(HelpLine(1), "D1");
}

TEST_F(SetupMenuTest, DecideGoesThroughThePanelAndCancelReturnsWithTheSameHelp)
{
    OpenToSelecting();
    Tap(kDown);
    Tap(kDecide);
    // The panel is a sub-state. The main state stays at selecting, and cancel steps back one level
    // instead of closing the menu.
    EXPECT_EQ(Top().GetSubState(), SETUP_SUB_CHARA);
    EXPECT_EQ(Top().GetState(), SETUP_STATE_SELECTING);
    EXPECT_EQ(HelpLine(0), "U1");
    Tap(kCancel);
    EXPECT_EQ(Top().GetSubState(), SETUP_SUB_COMMAND);
    EXPECT_TRUE(Top().IsOpen());
    EXPECT_EQ(HelpLine(0), "U0");
    EXPECT_EQ(HelpLine(1), "D1");
    EXPECT_TRUE(IsMouseDecideDisabled());
}

TEST_F(SetupMenuTest, ChildRunsAfterThePanelAndTheCursorStaysOnReturn)
{
    OpenToSelecting();
    Tap(kDown);
    Tap(kDown);  // lily rank
    Tap(kDecide);
    Tap(kDecide);  // the panel's pick
    EXPECT_EQ(Top().GetMode(), SETUP_MODE_CHILD);
    EXPECT_EQ(Top().GetActiveChild(), &GetSetupMenuLilyRank());
    CancelChild();
    EXPECT_EQ(Top().GetMode(), SETUP_MODE_LIST);
    EXPECT_EQ(Top().GetCursor(), 2);
    EXPECT_EQ(Top().GetSubState(), SETUP_SUB_COMMAND);
    EXPECT_EQ(HelpLine(1), "D2");
    // The mode returns to the list first; one more frame is allowed for the state to reach
    // selecting.
    Frame();
    EXPECT_EQ(Top().GetState(), SETUP_STATE_SELECTING);
}

TEST_F(SetupMenuTest, MedalCommandOpensAtOnce)
{
    OpenToSelecting();
    // Up from command 0 wraps to 3, the medals. This command skips the character panel, so a
    // single decide starts the child.
    Tap(kUp);
    Tap(kDecide);
    EXPECT_EQ(Top().GetSubState(), SETUP_SUB_COMMAND);
    EXPECT_EQ(Top().GetMode(), SETUP_MODE_CHILD);
    EXPECT_EQ(Top().GetActiveChild(), &GetSetupMedalCollection());
}

TEST_F(SetupMenuTest, InAStageEveryCommandOpensItsChildAtOnce)
{
    Top().SetStageParty(CalcNameHash("n00"), CalcNameHash("n01"), 1);
    // Outside a stage both of these commands stop at the panel first, so the unchanged sub-state
    // after one decide shows the difference.
    for (s32 iCommand : {0, 2}) {
        SCOPED_TRACE(iCommand);
        Top().Open();
        Frame();
        for (s32 i = 0; i < iCommand; ++i) {
            Tap(kDown);
        }
        Tap(kDecide);
        EXPECT_EQ(Top().GetSubState(), SETUP_SUB_COMMAND);
        EXPECT_EQ(Top().GetMode(), SETUP_MODE_CHILD);
        EXPECT_EQ(Top().GetActiveChild(), GetSetupMenuChild(iCommand));
        CancelChild();
        Frame();
        // Closes the menu so that the next pass can open it afresh.
        Tap(kCancel);
        Frame();
        EXPECT_FALSE(Top().IsOpen());
    }
}

TEST_F(SetupMenuTest, MouseDecideSettingComesBackAfterClosing)
{
    // Both starting values are needed: false shows that the menu undoes its own change, true that
    // it does not simply clear the setting.
    for (bool bBefore : {false, true}) {
        SetMouseDecideDisabled(bBefore);
        OpenToSelecting();
        EXPECT_TRUE(IsMouseDecideDisabled());
        Tap(kDecide);
        Tap(kCancel);  // back from the panel
        Tap(kCancel);  // the menu closes
        Frame();
        EXPECT_FALSE(Top().IsOpen());
        EXPECT_EQ(IsMouseDecideDisabled(), bBefore);
        EXPECT_TRUE(Top().IsTutorialOn());
    }
}

TEST_F(SetupMenuTest, TutorialPageOpensTheFirstTimeAndOnItsKey)
{
    // Wipes the seen marks that SetUp made.
    InitSystemData();  // page 7 never seen
    Top().Open();
    for (s32 i = 0; i < 10 && GetTutorialLauncher().IsIdle(); ++i) {
        Frame();
    }
    ASSERT_FALSE(GetTutorialLauncher().IsIdle());
    EXPECT_EQ(GetTutorialLauncher().GetPage(), SETUP_TUTORIAL_PAGE);
    const s32 iState = Top().GetState();
    Tap(kDown);  // input waits while the page loads or shows
    EXPECT_EQ(Top().GetCursor(), 0);
    EXPECT_EQ(Top().GetState(), iState);
    // The page cannot be loaded here: it is given up and, though never
    // marked seen, does not come back by itself.
    bool bShown = false;
    ASSERT_TRUE(TutorialToIdle(&bShown));
    EXPECT_FALSE(bShown) << "given up, not shown";
    EXPECT_FALSE(IsTutorialSeen(SETUP_TUTORIAL_PAGE));
    // Ten idle frames with the page still unseen show that giving up, not a seen mark, keeps it
    // from returning.
    for (s32 i = 0; i < 10; ++i) {
        Frame();
    }
    EXPECT_TRUE(GetTutorialLauncher().IsIdle());
    Tap(0x1);
    EXPECT_FALSE(GetTutorialLauncher().IsIdle());
    EXPECT_EQ(GetTutorialLauncher().GetPage(), SETUP_TUTORIAL_PAGE) << "its key opens it again";
    ASSERT_TRUE(TutorialToIdle(&bShown));
    EXPECT_FALSE(bShown);
    EXPECT_FALSE(IsTutorialSeen(SETUP_TUTORIAL_PAGE));
}

TEST_F(SetupMenuTest, InAStageTheTutorialPageNeverOpensByItself)
{
    // With the marks wiped, the stage setting is what keeps the page shut.
    InitSystemData();
    Top().SetStageParty(0, 0, 1);
    OpenToSelecting();
    Frame();
    EXPECT_TRUE(GetTutorialLauncher().IsIdle());
}

TEST(SetupCommandListPictures, EntriesOfIdFormAndPage)
{
    struct Case {
        s32 iId;
        bool bForm;
        s32 iPage;
        s32 iMark, iName, iList;
    };
    // Marks start at 0 and names at 20, each adding the id and 10 for the second form. Lists start
    // at 40, or 70 for the second form, plus 3 per id plus the page: id 8, second form, page 2
    // gives 70 + 24 + 2 = 96. The blocks 0-19, 20-39 and 40-99 therefore never overlap.
    const Case cases[] = {
        {0, false, 0, 0, 20, 40},  {0, false, 2, 0, 20, 42},  {0, true, 1, 10, 30, 71},
        {8, false, 0, 8, 28, 64},  {8, true, 2, 18, 38, 96},  {9, false, 1, 9, 29, 68},
        {9, true, 0, 19, 39, 97},  {9, true, 2, 19, 39, 99},
    };
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: id 8, second form, page 2 reads
        // 812.
        SCOPED_TRACE(c.iId * 100 + c.bForm * 10 + c.iPage);
        EXPECT_EQ(CSetupMenuCommandList::MarkPicture(c.iId, c.bForm), c.iMark);
        EXPECT_EQ(CSetupMenuCommandList::NamePicture(c.iId, c.bForm), c.iName);
        EXPECT_EQ(CSetupMenuCommandList::ListPicture(c.iId, c.bForm, c.iPage), c.iList);
    }
}

// Drives the command list directly, without the menu top's update, so its states can be checked
// after each single frame.
class CommandListTest : public SetupMenuTest {
protected:
    void ListFrame(u32 uTap)
    {
        m_pad.Tap(uTap);
        SampleInput();
        List().Update();
    }
    void OpenList(s32 iSlot)
    {
        // The slot must be set before Open(), which takes the character from it.
        GetMenuCharSel().SetCurrentSlot(iSlot);
        List().Open();
        ListFrame(0);
        ASSERT_EQ(List().GetState(), CMDLIST_BROWSING);
    }
};

TEST_F(CommandListTest, CharacterChangeWrapsAndResetsFormAndPage)
{
    OpenList(9);  // slot 9 is character 9
    EXPECT_EQ(List().GetCharaId(), 9);
    ListFrame(kFormKey);
    ListFrame(kDown);
    EXPECT_TRUE(List().IsTransformed());
    EXPECT_EQ(List().GetPage(), 1);
    ListFrame(kPageNext);
    EXPECT_EQ(List().GetCharaId(), 0);
    EXPECT_FALSE(List().IsTransformed());
    EXPECT_EQ(List().GetPage(), 0);
    // An empty frame lets the character change settle before the next key; the other tests do the
    // same.
    ListFrame(0);
    EXPECT_EQ(List().GetState(), CMDLIST_BROWSING);
    ListFrame(kPagePrev);
    EXPECT_EQ(List().GetCharaId(), 9);
    ListFrame(0);
    // Up from page 0 wraps to 2, the last of three pages.
    ListFrame(kUp);
    EXPECT_EQ(List().GetPage(), 2);
}

TEST_F(CommandListTest, TransformedNameOnlyForTheFirstEightCharacters)
{
    OpenList(4);  // slot 4 is character 8
    EXPECT_EQ(List().GetCharaId(), 8);
    ListFrame(kFormKey);
    EXPECT_TRUE(List().IsTransformed());
    // The fixture supplies a "G8" as well, so "N8" shows that the list chooses the plain name by
    // character, not because a text is lacking.
    EXPECT_STREQ(List().GetHelpLine(), "N8:keys");
    ListFrame(kPageNext);
    ListFrame(0);
    ListFrame(kPageNext);  // 9 -> 0
    ListFrame(0);
    ListFrame(kPagePrev);
    ListFrame(0);
    ListFrame(kPagePrev);
    ListFrame(0);
    EXPECT_EQ(List().GetCharaId(), 8);
    // Page keys follow character numbers, not slots: 8 steps back to 7, although the slot before
    // it holds character 3.
    ListFrame(kPagePrev);
    ListFrame(0);
    // Pressed again because each character change drops the transformed form.
    ListFrame(kFormKey);
    EXPECT_EQ(List().GetCharaId(), 7);
    EXPECT_STREQ(List().GetHelpLine(), "G7:keys");
    EXPECT_EQ(HelpLine(1), "G7:keys");
    EXPECT_EQ(HelpLine(0), "CU0");
}

TEST_F(CommandListTest, InAStageTheTransformedLeaderOpensTransformed)
{
    List().SetStageParty(0, 0, 1);
    SetPartyMember(0, 3, 0);
    SetPartyMember(1, 5, 0);
    SetPartyCount(2);
    m_leader.iLeader = 15;  // character 5, second form
    List().Open();
    EXPECT_EQ(List().GetCharaId(), 5);
    EXPECT_TRUE(List().IsTransformed());
    // The leader, second in the party, is moved to the front, so member 3 becomes entry 1 and is
    // the one the next-page key reaches.
    EXPECT_EQ(List().GetPartyId(1), 3);
    ListFrame(0);
    ListFrame(kPageNext);
    EXPECT_EQ(List().GetCharaId(), 3);
    EXPECT_FALSE(List().IsTransformed());
}

TEST_F(CommandListTest, InAStageWithOneMemberPageKeysDoNothing)
{
    List().SetStageParty(0, 0, 1);
    SetPartyMember(0, 2, 0);
    SetPartyCount(1);
    m_leader.iLeader = 2;
    List().Open();
    ListFrame(0);
    ListFrame(kPageNext);
    // Checked right after the key, with no settling frame, so that a change wrongly begun could
    // still show in the state.
    EXPECT_EQ(List().GetState(), CMDLIST_BROWSING);
    EXPECT_EQ(List().GetCharaId(), 2);
}

TEST_F(CommandListTest, CancelFinishesTheScreen)
{
    OpenList(0);
    ListFrame(kCancel);
    EXPECT_EQ(List().GetState(), CMDLIST_IDLE);
    EXPECT_EQ(List().IsFinished(), 1);
}

TEST(SetupText, LongTextsAreCutAndEnded)
{
    // Eight spare bytes filled with 'x' reveal a write past the limit. The two texts total 400
    // characters, so they are cut to SETUP_HELP_BYTES - 1 plus the end mark.
    char buf[SETUP_HELP_BYTES + 8];
    std::memset(buf, 'x', sizeof(buf));
    const std::string a(200, 'a');
    const std::string b(200, 'b');
    JoinSetupText(buf, SETUP_HELP_BYTES, a.c_str(), b.c_str());
    EXPECT_EQ(std::strlen(buf), size_t(SETUP_HELP_BYTES - 1));
    EXPECT_EQ(buf[SETUP_HELP_BYTES], 'x');
    // A null part counts as empty text.
    JoinSetupText(buf, SETUP_HELP_BYTES, nullptr, "z");
    EXPECT_STREQ(buf, "z");
}

TEST(SetupShared, LayoutNamesAndSlotMapping)
{
    EXPECT_STREQ(GetSetupLayoutName(0), "SETUP_UI_TOP");
    EXPECT_STREQ(GetSetupLayoutName(17), "SETUP_SKILL_WIN");
    EXPECT_STREQ(GetSetupLayoutName(25), "YUBI");
    EXPECT_EQ(GetSetupLayoutName(26), nullptr);
    EXPECT_EQ(GetSetupLayoutName(-1), nullptr);
    // Character 8 sits in slot 4 and pushes 4 to 7 one slot back, so slot 5 holds character 4.
    const s32 expected[10] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};
    for (s32 i = 0; i < 10; ++i) {
        EXPECT_EQ(SetupSlotToChara(i), expected[i]);
    }
    Matrix44 m;
    Mat44Translation(&m, 1.0f, 2.0f, 3.0f);
    Matrix44 out;
    // The scale reaches the translation as well as the axes: x goes from 1 to 2 and z from 3 to 6.
    ScaleMatrixUniform(&out, m, 2.0f);
    Vector4 t;
    Mat44GetTranslation(&t, out);
    EXPECT_FLOAT_EQ(t.x, 2.0f);
    EXPECT_FLOAT_EQ(t.z, 6.0f);
}

}  // namespace
