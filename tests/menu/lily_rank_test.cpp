// The lily-rank list, driven frame by frame with scripted pad input. No
// setup pack is loaded: the rows stay empty, so every clip counts as ended
// at once and the state steps show directly.
#include <cstdio>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "data/game_state.h"
#include "front/front_fixture.h"
#include "menu/char_sel.h"
#include "menu/setup_lily_rank.h"
#include "menu/setup_menu_top.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/mouse_input.h"
#include "system/name_hash.h"
#include "ui/msgbox.h"

using namespace fronttest;

namespace {

// Runs the shared list object returned by GetSetupMenuLilyRank against a fake talk player and a
// headless platform. SetUp builds the game data, achievement table and texts, then calls Init and
// Bind; a test sets pair values, opens the list and feeds it one button per frame. The list's
// tables are read from the pair values when it opens, so a changed value needs a new Open before
// it shows. Because the list outlives each test, TearDown takes back the fake player, the party
// and the mouse setting. The two LilyTables tests call the table functions directly, without the
// fixture.
constexpr u32 kTalkKey = 0x100;
constexpr u32 kBonusKey = 0x800;

struct TalkCall {
    s32 iA;
    s32 iB;
    s32 iTalk;
};

// Stands in for the real talk player and keeps the arguments of each Start in order. Start leaves
// bActive alone, so consecutive talk keys each reach Start; a test that needs a talk in progress
// sets bActive by hand.
class RecordingTalk : public CLilyTalkPlayer {
public:
    bool IsActive() override { return bActive; }
    void Stop() override
    {
        ++iStops;
        bActive = false;
    }
    void Start(s32 iA, s32 iB, s32 iTalk) override { calls.push_back({iA, iB, iTalk}); }
    std::vector<TalkCall> calls;
    bool bActive = false;
    s32 iStops = 0;
};

// One stored value serves both directions of a pair: after SetPair(0, 1, v) the tables give the
// same rank at [0][1] and [1][0].
void SetPair(s32 a, s32 b, s32 iValue) { GetGameData()->aiPairValues[GetPairIndex(a, b)] = iValue; }

void AllPairsAt(s32 iValue)
{
    for (s32 a = 0; a < SETUP_CHARAS; ++a) {
        // Starting b at a + 1 visits each unordered pair once and never pairs a character with
        // itself.
        for (s32 b = a + 1; b < SETUP_CHARAS; ++b) {
            SetPair(a, b, iValue);
        }
    }
}

// A pair value giving the rank (the lowest value of that rank).
s32 ValueOfRank(s32 iRank)
{
    // Indexed by rank, with slot 0 as a filler because ranks start at 1. Rank 9 gives 22, and the
    // values 22 to 24 stay in that rank until 25 begins rank 10. The index is not checked, so
    // iRank must lie between 0 and 10.
    constexpr s32 kLowest[11] = {0, 0, 3, 6, 9, 12, 15, 18, 20, 22, 25};
    return kLowest[iRank];
}

class LilyRankTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        InitSystemData();
        InitGameData(false);
        AllPairsAt(0);
        MarkTutorialSeen(LILY_TUTORIAL_PAGE);
        // The platform has to be in place before InitGamePlatform. The achievement request is then
        // answered by running the callbacks, which is why the table is checked only after them.
        plat::SetGamePlatform(&m_platform);
        ASSERT_TRUE(InitGamePlatform());
        ASSERT_TRUE(RequestAchievementState());
        RunGamePlatformCallbacks();
        ASSERT_TRUE(IsAchievementTableReady());
        std::vector<TextTableEntry> help = {TextEntry("HELP_TEXT_LILY_U0", "U0"),
                                            TextEntry("HELP_TEXT_LILY_D0", " and "),
                                            TextEntry("HELP_TEXT_LILY_D1", "."),
                                            TextEntry("LILY_WIN_FONT_NONE", "none"),
                                            TextEntry("LILY_WIN_FONT_0", "b0"),
                                            TextEntry("LILY_WIN_FONT_1", "b1"),
                                            TextEntry("LILY_WIN_FONT_2", "b2"),
                                            TextEntry("LILY_WIN_FONT_3", "b3")};
        std::vector<TextTableEntry> names;
        for (s32 i = 0; i < SETUP_CHARAS; ++i) {
            char szKey[16];
            // Gives the keys n00, n01 and so on. The stage test hashes "n05" and "n02" to name
            // characters 5 and 2, so this format and that test must change together.
            std::snprintf(szKey, sizeof(szKey), "n%02d", static_cast<int>(i));
            names.push_back(TextEntry(szKey, "N" + std::to_string(i)));
        }
        // Texts loaded earlier are dropped first, so the HELP and NAME tables written here are the
        // ones InitGameTexts picks up.
        ReleaseGameTexts();
        m_texts.files["HELP"] = WriteTextTable(help);
        m_texts.files["NAME"] = WriteTextTable(names);
        InitGameTexts();
        BindGameTextTables();
        SetLilyTalkPlayer(&m_talk);
        SetMouseDecideDisabled(false);
        // The list shows the character under the character select's cursor:
        // start from slot 0 whatever an earlier screen left there.
        GetMenuCharSel().Init();
        Lily().Init();
        Lily().Bind();
    }
    void TearDown() override
    {
        Lily().Release();
        EXPECT_TRUE(CloseBox());
        // The fake player is a member of this fixture and dies with it, so the global pointer must
        // not keep pointing at it.
        SetLilyTalkPlayer(nullptr);
        ClearParty();
        SetMouseDecideDisabled(false);
        ShutdownGamePlatform();
        UnregisterPlatformCallbackRecord();
        plat::SetGamePlatform(nullptr);
        FrontTest::TearDown();
    }
    static CSetupMenuLilyRank& Lily() { return GetSetupMenuLilyRank(); }
    // Input is sampled before Update so that a press is acted on in the same frame; Animate then
    // advances by a step of 1.
    void Frame()
    {
        SampleInput();
        Lily().Update();
        Lily().Animate(1.0f);
    }
    void Tap(u32 uButtons)
    {
        m_pad.Tap(uButtons);
        Frame();
    }
    // Opening takes a few frames of state steps. The limit of five turns a list that gets stuck
    // into a failed assertion rather than an endless loop.
    void OpenToBrowsing()
    {
        Lily().Open();
        for (s32 i = 0; i < 5 && Lily().GetState() != LILY_BROWSING; ++i) {
            Frame();
        }
        ASSERT_EQ(Lily().GetState(), LILY_BROWSING);
    }
    plat::HeadlessGamePlatform m_platform;
    RecordingTalk m_talk;
};

TEST(LilyTables, RankOfPairValueAndTalkLimit)
{
    InitGameData(false);
    AllPairsAt(0);
    const struct {
        s32 iValue;
        s32 iRank;
    } kCases[] = {{0, 1}, {2, 1}, {3, 2}, {21, 8}, {22, 9}, {24, 9}, {25, 10}, {999, 10}};
    for (const auto& c : kCases) {
        SetPair(0, 1, c.iValue);
        LilyTables t{};
        BuildLilyTables(&t);
        EXPECT_EQ(t.aaRank[0][1], c.iRank) << c.iValue;
        EXPECT_EQ(t.aaRank[1][0], c.iRank) << c.iValue;
    }
    // Indexed by rank. The limit is the number of the highest talk open at that rank, counted from
    // 0, so a limit of 2 means the three talks 0, 1 and 2.
    const s32 kLimits[11] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4};
    for (s32 r = 0; r <= 10; ++r) {
        EXPECT_EQ(GetLilyTalkLimit(r), kLimits[r]) << r;
    }
}

// Position is the place shown and may be shared, while the row is unique. Partner 7 takes position
// 0, partners 1 and 5 share position 1, and the next partner gets 3 because three stand ahead of
// it. Character 3 has no entry in its own list, marked by -1.
TEST(LilyTables, EqualRanksSharePositionInIdOrderWithoutOwnEntry)
{
    InitGameData(false);
    AllPairsAt(0);
    // Character 3: partner 7 highest, 1 and 5 equal second, the rest lowest.
    SetPair(3, 7, ValueOfRank(9));
    SetPair(3, 1, ValueOfRank(5));
    SetPair(3, 5, ValueOfRank(5));
    LilyTables t{};
    BuildLilyTables(&t);
    EXPECT_EQ(t.aaPosition[3][3], -1);
    EXPECT_EQ(t.aaRow[3][3], -1);
    EXPECT_EQ(t.aaPosition[3][7], 0);
    EXPECT_EQ(t.aaPosition[3][1], 1);
    EXPECT_EQ(t.aaPosition[3][5], 1);
    EXPECT_EQ(t.aaPosition[3][0], 3);
    // Ties fall back to id order: 1 comes before 5, and the lowest-ranked partners follow as 0, 2,
    // 4, 6, 8, 9 with 3 itself left out.
    const s32 kList[LILY_LIST] = {7, 1, 5, 0, 2, 4, 6, 8, 9};
    for (s32 row = 0; row < LILY_LIST; ++row) {
        EXPECT_EQ(LilyPartnerOnRow(t, 3, row), kList[row]) << row;
    }
    // Rows run from 0 to 8, so 9 is just past the end. The result 0 is also a valid partner id, so
    // a caller can't tell a failed lookup by the result alone.
    EXPECT_EQ(LilyPartnerOnRow(t, 3, 9), 0) << "no partner: 0";
    EXPECT_EQ(LilyPartnerOnRow(t, 12, 0), 0) << "bad id: 0";
}

// The window shows three of the nine rows. Up from row 0 wraps to row 8 and pulls the window to
// 6..8. Three steps down from row 0 reach row 3, and the window moves only as far as needed, to
// 1..3.
TEST_F(LilyRankTest, CursorWrapsBothWaysAndScrollsTheWindow)
{
    OpenToBrowsing();
    Tap(kUp);
    EXPECT_EQ(Lily().GetCursor(), 8);
    EXPECT_EQ(Lily().GetFirst(), 6);
    EXPECT_EQ(Lily().GetLast(), 8);
    Tap(kDown);
    EXPECT_EQ(Lily().GetCursor(), 0);
    EXPECT_EQ(Lily().GetFirst(), 0);
    for (s32 i = 0; i < 3; ++i) {
        Tap(kDown);
    }
    EXPECT_EQ(Lily().GetCursor(), 3);
    EXPECT_EQ(Lily().GetFirst(), 1) << "the cursor is the last visible row";
}

TEST_F(LilyRankTest, TalkKeyStepsThroughTheUnlockedTalksAndDecidePlaysTheNewest)
{
    // Rank 6 has a talk limit of 2. The other pairs stay at rank 1, which puts partner 1 on the
    // first row, under the cursor.
    SetPair(0, 1, ValueOfRank(6));
    OpenToBrowsing();
    ASSERT_EQ(Lily().GetPartner(), 1);
    for (s32 i = 0; i < 4; ++i) {
        Tap(kTalkKey);
    }
    ASSERT_EQ(m_talk.calls.size(), 4u);
    // After talk 2, the limit, the fourth press starts again at talk 0.
    const s32 kTalks[4] = {0, 1, 2, 0};
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(m_talk.calls[i].iA, 0);
        EXPECT_EQ(m_talk.calls[i].iB, 1);
        EXPECT_EQ(m_talk.calls[i].iTalk, kTalks[i]) << i;
    }
    Tap(kDecide);
    ASSERT_EQ(m_talk.calls.size(), 5u);
    // Decide goes straight to the limit, talk 2, wherever the talk key has got to in its steps.
    EXPECT_EQ(m_talk.calls[4].iTalk, 2);
    // A decide while a talk plays only stops it.
    m_talk.bActive = true;
    Tap(kDecide);
    // The count still being five shows that nothing was started; bActive turned false through the
    // fake's Stop.
    EXPECT_EQ(m_talk.calls.size(), 5u);
    EXPECT_FALSE(m_talk.bActive);
    // A cursor move starts the steps over.
    Tap(kTalkKey);
    Tap(kDown);
    EXPECT_EQ(Lily().GetTalkCounter(), 0);
}

TEST_F(LilyRankTest, BonusLinesFollowTheRank)
{
    const struct {
        s32 iRank;
        const char* pszText;
    } kCases[] = {{2, "none"}, {3, "b0"}, {5, "b0\nb1"}, {7, "b0\nb1\nb2"}, {10, "b0\nb1\nb2\nb3"}};
    for (const auto& c : kCases) {
        // The value is set before the list is opened again, since opening rebuilds the ranks that
        // the bonus text is made from.
        SetPair(0, 1, ValueOfRank(c.iRank));
        OpenToBrowsing();
        Tap(kBonusKey);
        EXPECT_EQ(std::string(Lily().GetMessage()), c.pszText) << c.iRank;
        EXPECT_FALSE(MsgBoxIsClosed());
        // The message box is shared, so it has to be fully closed before the next case checks that
        // its own box is open.
        ASSERT_TRUE(CloseBox());
    }
    // Six bytes hold "b0\nb1", which is five characters, and the terminator. The full text for
    // rank 10 has eleven characters, so the rest must be dropped.
    char szSmall[6];
    FormatLilyBonus(szSmall, sizeof(szSmall), 10);
    EXPECT_EQ(std::string(szSmall), "b0\nb1") << "cut and ended";
}

TEST_F(LilyRankTest, AchievementSixOnlyWithEveryPairAtTheTopRank)
{
    AllPairsAt(ValueOfRank(10));
    // Ten characters make 90 ordered pairs. One pair at 24, a single point short of rank 10, takes
    // away both of its directions and leaves 88.
    SetPair(4, 6, 24);  // rank 9: 88 ordered pairs at rank 10
    OpenToBrowsing();
    EXPECT_EQ(Lily().GetTables().iTopPairs, 88);
    EXPECT_FALSE(IsAchievementUnlocked(LILY_ACHIEVEMENT));
    SetPair(4, 6, 25);
    // No frame is run after this call: Open itself recounts the pairs and unlocks the achievement.
    Lily().Open();
    EXPECT_EQ(Lily().GetTables().iTopPairs, LILY_PAIRS);
    EXPECT_TRUE(IsAchievementUnlocked(LILY_ACHIEVEMENT));
}

TEST_F(LilyRankTest, PageKeysStepTheCharacterOutsideAStage)
{
    OpenToBrowsing();
    const s32 iStart = Lily().GetMain();
    Tap(kPagePrev);
    // Adding 9 modulo 10 is one step back without going negative: from 0 it gives 9. The two steps
    // forward that follow end one past the start.
    EXPECT_EQ(Lily().GetMain(), (iStart + 9) % 10);
    Tap(kPageNext);
    Tap(kPageNext);
    EXPECT_EQ(Lily().GetMain(), (iStart + 1) % 10);
    EXPECT_EQ(GetHelpWinUi().GetLine(0).pszText, std::string("U0"));
}

TEST_F(LilyRankTest, InAStageTheListStartsWithPlayerOneAndSwitchesOnlyWithTwoMembers)
{
    const u32 uKey5 = CalcNameHash("n05");
    const u32 uKey2 = CalcNameHash("n02");
    SetPartyCount(1);
    // The members are given as name hashes, with 0 for no second member, and the last argument
    // puts the list in a stage. This comes before Open, which picks the character to show.
    Lily().SetStageParty(uKey5, 0, 1);
    OpenToBrowsing();
    EXPECT_EQ(Lily().GetMain(), 5);
    Tap(kPageNext);
    EXPECT_EQ(Lily().GetMain(), 5) << "one member: no switch";
    SetPartyCount(2);
    Lily().SetStageParty(uKey5, uKey2, 1);
    OpenToBrowsing();
    Tap(kPageNext);
    EXPECT_EQ(Lily().GetMain(), 2);
    // With two members the page keys move only between those two, so one step back from character
    // 2 is character 5 again.
    Tap(kPagePrev);
    EXPECT_EQ(Lily().GetMain(), 5);
}

TEST_F(LilyRankTest, CancelClosesAndRestoresTheMouseDecideSetting)
{
    OpenToBrowsing();
    EXPECT_TRUE(IsMouseDecideDisabled());
    Tap(kCancel);
    // The setting comes back in the same frame as the cancel press, before the list goes idle. It
    // returns to false because SetUp had set it to false before the list was opened.
    EXPECT_FALSE(IsMouseDecideDisabled());
    Frame();
    EXPECT_EQ(Lily().GetState(), LILY_IDLE);
    EXPECT_EQ(Lily().IsFinished(), 1);
}

}  // namespace
