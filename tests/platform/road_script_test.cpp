// The road script: parsing (a bad line refuses the whole script), input put
// into the devices pass by pass, waits and loops on the state label, and
// failures that name the label expected and the one found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/road_script.h"
#include "platform/state_label.h"

namespace {

// The road takes its handlers as plain function pointers, which cannot carry a test's own data, so
// what they are told is kept in globals that SetUp clears before each test.
std::vector<int> g_quits;
void RecordQuit(int iCode) { g_quits.push_back(iCode); }
// Holds the poll count handed over by each device loss; a line that gives no count is recorded as
// 0.
std::vector<int> g_losses;
void RecordLoss(int iPolls) { g_losses.push_back(iPolls); }
int g_iFills = 0;
void RecordFill() { ++g_iFills; }

// The label source for the tests that drive the state label directly. The road tests hand their
// label to Step instead.
const char* g_pszLabel = "";
const char* CurrentLabel() { return g_pszLabel; }

// Gives each test its own input system, an acquired keyboard and a road that reports quits to
// RecordQuit. Tests load a script, play it with Pass and look at the keys after each pass.
class RoadScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_quits.clear();
        g_losses.clear();
        g_iFills = 0;
        g_pszLabel = "";
        m_road.SetQuitHandler(&RecordQuit);
        m_keyboard = m_input.CreateKeyboard();
        ASSERT_NE(m_keyboard, nullptr);
        // The keyboard has to be acquired before its state can be read, and its cooperation level
        // is set before that.
        m_keyboard->SetCooperation(plat::COOP_NONEXCLUSIVE | plat::COOP_FOREGROUND);
        m_keyboard->Acquire();
    }
    // One test makes m_input the global input system. Clearing it here, before the members are
    // destroyed, keeps that pointer from outliving its object.
    void TearDown() override { plat::SetInput(nullptr); }

    void Load(const std::string& sBody)
    {
        std::string sError;
        ASSERT_TRUE(m_road.LoadText("orvalquent-road 1\n" + sBody, &sError)) << sError;
    }
    // One pass with the label given: the road steps, then the devices pump.
    void Pass(const std::string& sLabel)
    {
        // The order matters: the input a line gives must be in place before the pump for KeyDown
        // to see it in the same pass.
        m_road.Step(&m_input, sLabel);
        m_input.Pump();
    }
    bool KeyDown(int iKey)
    {
        // Starts zeroed, so a failed read reports the test failure and then counts as a key that
        // is up.
        std::uint8_t aKeys[plat::KEYBOARD_STATE_SIZE] = {};
        EXPECT_TRUE(plat::Succeeded(m_keyboard->GetState(aKeys)));
        return (aKeys[iKey] & plat::KEY_DOWN_BIT) != 0;
    }

    plat::HeadlessInput m_input;
    plat::KeyboardDevice* m_keyboard = nullptr;
    plat::RoadScript m_road;
};

TEST_F(RoadScriptTest, ALineThatCannotBeReadRefusesTheWholeScript)
{
    struct Case {
        const char* pszName;
        const char* pszText;
    };
    // Some values sit just past a limit: 4294967296 is one more than 32 bits hold, 40000 is beyond
    // a signed 16-bit stick or pointer value, and the long checksum has 17 hex digits where 64
    // bits take 16. Others have a good line before or after the bad one, to show that no part of
    // such a script is kept.
    const Case kCases[] = {
        {"no magic", "tap k\n"},
        {"other magic", "orvalquent-headless-script 1\ntap k\n"},
        {"unknown command", "orvalquent-road 1\ntap k\njump 3\n"},
        {"unknown key", "orvalquent-road 1\ntap shift-k\n"},
        {"zero passes", "orvalquent-road 1\nidle 0\n"},
        {"wait without a bound", "orvalquent-road 1\nwait title/menu\n"},
        {"words after the arguments", "orvalquent-road 1\nhold w 30 40\n"},
        {"until without end", "orvalquent-road 1\nuntil stage/result 100\ntap j\n"},
        {"end without until", "orvalquent-road 1\ntap j\nend\n"},
        {"stick out of range", "orvalquent-road 1\nstick left 40000 0\n"},
        {"quit code out of range", "orvalquent-road 1\nquit 300\n"},
        {"only comments", "orvalquent-road 1\n# nothing\n\n"},
        {"shot without a name", "orvalquent-road 1\nshot\n"},
        {"shot name with a path", "orvalquent-road 1\nshot ../title\n"},
        {"shot name with a slash", "orvalquent-road 1\nshot a/b\n"},
        {"unknown window act", "orvalquent-road 1\nwindow close\n"},
        {"window act missing", "orvalquent-road 1\nwindow\n"},
        {"unknown device act", "orvalquent-road 1\ndevice reset\n"},
        {"device lost too long", "orvalquent-road 1\ndevice lose 601\n"},
        {"device lost negative polls", "orvalquent-road 1\ndevice lose -1\n"},
        {"device full with a count", "orvalquent-road 1\ndevice full 2\n"},
        {"pointer without y", "orvalquent-road 1\npointer 10\n"},
        {"pointer out of range", "orvalquent-road 1\npointer 40000 0\n"},
        {"seed out of range", "orvalquent-road 1\nseed 4294967296\ntap k\n"},
        {"negative seed", "orvalquent-road 1\nseed -1\ntap k\n"},
        {"seed not a number", "orvalquent-road 1\nseed 12a\ntap k\n"},
        {"seed missing", "orvalquent-road 1\nseed\ntap k\n"},
        {"two seeds", "orvalquent-road 1\nseed 1\nseed 2\ntap k\n"},
        {"checksum missing", "orvalquent-road 1\nexpect checksum\n"},
        {"checksum not hex", "orvalquent-road 1\nexpect checksum 12g4\n"},
        {"checksum too long", "orvalquent-road 1\nexpect checksum 10123456789abcdef\n"},
        {"aim without a bound", "orvalquent-road 1\naim numpad6\n"},
        {"aim with an unknown key", "orvalquent-road 1\naim turn 60\n"},
        {"seek without a reach", "orvalquent-road 1\nseek 60\n"},
        {"seek with a negative reach", "orvalquent-road 1\nseek 60 -1\n"},
    };
    // The same road takes all the cases in turn. Each refusal must give a message and leave the
    // road unloaded, so a caller can both explain the refusal and tell that there is nothing to
    // play.
    for (const Case& c : kCases) {
        std::string sError;
        EXPECT_FALSE(m_road.LoadText(c.pszText, &sError)) << c.pszName;
        EXPECT_FALSE(sError.empty()) << c.pszName;
        EXPECT_FALSE(m_road.IsLoaded()) << c.pszName;
    }
    std::string sError;
    // The comment and the blank line are skipped, leaving tap, hold and two quits as the 4
    // commands. The quit code may be left out.
    EXPECT_TRUE(m_road.LoadText("orvalquent-road 1\n# comment\n\ntap k\nhold w 3\nquit\nquit 4\n", &sError)) << sError;
    EXPECT_EQ(m_road.GetCommandCount(), 4u);
}

// Traces two key lines pass by pass. The tap takes 3 + 6 = 9 passes in all, so the hold begins in
// pass 10 and ends after pass 11.
TEST_F(RoadScriptTest, ATapHoldsTheKeyItsPassesThenReleasesItForAsManyMore)
{
    Load("tap k 3\nhold w 2\n");
    std::vector<bool> k;
    std::vector<bool> w;
    // Twelve passes are one more than both lines need, so the last one shows w coming up again.
    for (int i = 0; i < 12; ++i) {
        Pass("x");
        k.push_back(KeyDown(plat::KEY_K));
        w.push_back(KeyDown(plat::KEY_W));
    }
    // k: down 3 passes, up 6 (the tap's gap); then w down 2 passes.
    EXPECT_EQ(k, (std::vector<bool>{true, true, true, false, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(w, (std::vector<bool>{false, false, false, false, false, false, false, false, false, true, true, false}));
    EXPECT_TRUE(m_road.IsFinished());
    EXPECT_FALSE(m_road.HasFailed());
}

TEST_F(RoadScriptTest, WaitGoesOnOnceTheLabelMatchesAndFailsWhenItsBoundRunsOut)
{
    // Passes 1 and 2 do not match. Pass 3 does, and it plays the next line at once: a wait that is
    // met takes no pass of its own, so enter is down in that same pass.
    Load("wait title/menu 5\npress enter\n");
    Pass("title/notice");
    Pass("title/notice");
    EXPECT_FALSE(KeyDown(plat::KEY_ENTER));
    Pass("title/menu");
    EXPECT_TRUE(KeyDown(plat::KEY_ENTER));
    EXPECT_TRUE(m_road.IsFinished());

    Load("log start\nwait stage/*  3\n");
    for (int i = 0; i < 3; ++i) {
        Pass("worldmap/menu");
        EXPECT_FALSE(m_road.HasFailed()) << i;
    }
    Pass("worldmap/menu");
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_EQ(m_road.GetExitCode(), plat::ROAD_FAILURE_EXIT_CODE);
    EXPECT_NE(m_road.GetFailure().find("line 3"), std::string::npos) << m_road.GetFailure();
    EXPECT_NE(m_road.GetFailure().find("'stage/*'"), std::string::npos) << m_road.GetFailure();
    EXPECT_NE(m_road.GetFailure().find("found 'worldmap/menu'"), std::string::npos) << m_road.GetFailure();
    // A failing road asks the program to quit, once, with the failure code. The first script had
    // no quit line, so this is the sole entry.
    EXPECT_EQ(g_quits, (std::vector<int>{plat::ROAD_FAILURE_EXIT_CODE}));
}

// Unlike wait, expect has no bound: one pass under another label is enough to fail the road, and
// the tap after it is never played.
TEST_F(RoadScriptTest, ExpectFailsAtOnceOnAnotherLabel)
{
    Load("expect title/menu\ntap k\n");
    Pass("title/config");
    EXPECT_TRUE(m_road.HasFailed());
    EXPECT_FALSE(KeyDown(plat::KEY_K)) << "nothing after a failed line plays";
}

TEST_F(RoadScriptTest, TheSeedLineSetsTheRoadsSeedWithoutTakingAPass)
{
    Load("tap k\n");
    EXPECT_EQ(m_road.GetSeed(), plat::ROAD_DEFAULT_SEED) << "a road without a seed line";
    // 4294967295 is the largest seed a script can give. The seed is a setting of the road and not
    // a step in it, so the command count stays at 1.
    Load("seed 4294967295\ntap k\n");
    EXPECT_EQ(m_road.GetSeed(), 4294967295u);
    EXPECT_EQ(m_road.GetCommandCount(), 1u);
    Pass("title/menu");
    EXPECT_TRUE(KeyDown(plat::KEY_K)) << "the first pass plays the tap";
    // The seed is known as soon as the script is loaded, before any pass, so its place among the
    // other lines makes no difference.
    Load("tap k\nseed 0\n");
    EXPECT_EQ(m_road.GetSeed(), 0u) << "anywhere in the road";
}

// Stands in for the checksum of the program's state; tests set it and hand CurrentChecksum over as
// the source.
std::uint64_t g_uChecksum = 0;
std::uint64_t CurrentChecksum() { return g_uChecksum; }

TEST_F(RoadScriptTest, ExpectChecksumComparesTheStatesChecksumAndLogsIt)
{
    // The checksum source is global state outside the fixture. It is reset before use, and again
    // at the end so that later tests do not inherit it.
    plat::ResetStateLabel();
    plat::SetStateChecksumSource(&CurrentChecksum);
    g_uChecksum = 0x00c0ffee12345678ull;
    // Leading zeros and letter case do not count when reading: the first value has 14 digits and
    // the second is in capitals. Logs and messages print 16 lower-case digits. The second value
    // ends in 79 where the state has 78, so it must fail.
    Load("expect checksum c0ffee12345678\ntap k\nexpect checksum 00C0FFEE12345679\ntap j\n");
    // Logging is on for the first pass alone, so the captured text can show that a checksum that
    // matches is logged too, not just one that fails.
    plat::SetStateLogEnabled(true);
    testing::internal::CaptureStderr();
    Pass("title/menu");
    const std::string sLog = testing::internal::GetCapturedStderr();
    plat::SetStateLogEnabled(false);
    EXPECT_FALSE(m_road.HasFailed()) << m_road.GetFailure();
    EXPECT_TRUE(KeyDown(plat::KEY_K));
    EXPECT_NE(sLog.find("checksum expect 00c0ffee12345678\n"), std::string::npos) << sLog;
    // The default tap, its hold and its gap, has to run out before the second expect is reached.
    // The loop allows that many passes and stops as soon as the road fails.
    for (int i = 0; i < plat::ROAD_TAP_HOLD_PASSES + plat::ROAD_TAP_PASSES && !m_road.HasFailed(); ++i) {
        Pass("title/menu");
    }
    EXPECT_TRUE(m_road.HasFailed()) << "the second checksum is one off";
    EXPECT_NE(m_road.GetFailure().find("expected checksum 00c0ffee12345679, found 00c0ffee12345678"),
              std::string::npos)
        << m_road.GetFailure();
    EXPECT_FALSE(KeyDown(plat::KEY_J));
    plat::ResetStateLabel();
}

// A scripted sequence of sights and the position of the next one. Sights sets both, and each call
// of CurrentSight moves one step on.
std::vector<plat::FoeSight> g_sights;
std::size_t g_uSight = 0;
// The sight of each call in turn (the last one repeats).
plat::FoeSight CurrentSight()
{
    // Past the end the index stays on the last entry, so a list of one describes a situation that
    // never changes. An empty list makes at() throw, so Sights must be given at least one.
    const plat::FoeSight e = g_sights.at(g_uSight < g_sights.size() ? g_uSight : g_sights.size() - 1);
    ++g_uSight;
    return e;
}
// The leading true says that play is going on. The default distance of 1000 lies well outside the
// reach of 150 used by the seek tests, so a foe counts as near only where a test says so.
plat::FoeSight Sight(bool bFoe, bool bTurnable, bool bAhead, float fAngle = 0.0f, float fDistance = 1000.0f)
{
    return plat::FoeSight{true, bFoe, bTurnable, bAhead, fAngle, fDistance};
}
// The situations that aim and seek tell apart: foe ahead, foe aside, no foe alive, a camera that
// cannot be turned, and no play at all.
const plat::FoeSight kAhead = Sight(true, true, true);
const plat::FoeSight kAside = Sight(true, true, false);
const plat::FoeSight kNoFoe = Sight(false, true, false);
const plat::FoeSight kOnRail = Sight(true, false, false);
const plat::FoeSight kOff{};

class RoadSightTest : public RoadScriptTest {
protected:
    void SetUp() override
    {
        // The reset drops the sources that were set, so it has to come before the sight source is
        // put in.
        RoadScriptTest::SetUp();
        plat::ResetStateLabel();
        plat::SetStateSightSource(&CurrentSight);
    }
    void TearDown() override
    {
        // Takes the sight source out again, so that tests without sights do not read from
        // g_sights.
        plat::ResetStateLabel();
        RoadScriptTest::TearDown();
    }
    void Sights(std::vector<plat::FoeSight> sights)
    {
        g_sights = std::move(sights);
        g_uSight = 0;
    }
    // The walk keys down after a pass, as "wsad" letters.
    std::string WalkKeys()
    {
        // The letters come in the fixed order w, s, a, d whatever was pressed first, so expected
        // strings must keep it: "wa" and "sd", never "aw" or "ds".
        std::string s;
        if (KeyDown(plat::KEY_W)) s += 'w';
        if (KeyDown(plat::KEY_S)) s += 's';
        if (KeyDown(plat::KEY_A)) s += 'a';
        if (KeyDown(plat::KEY_D)) s += 'd';
        return s;
    }
};

// The aim holds its key while the foe is aside of the back camera's view,
// and only then: it ends (the key up) at the first pass a foe is ahead,
// none is alive, the camera cannot be turned or the play is over, or when
// its passes run out, and never fails the road.
TEST_F(RoadSightTest, AimHoldsItsKeyWhileTheFoeIsAsideUpToItsBound)
{
    struct Case {
        const char* pszName;
        std::vector<plat::FoeSight> sights;
        std::vector<bool> turn;  // numpad6 down in passes 1..6
        int iTapPass;            // the pass the next line's key goes down
    };
    const std::vector<bool> kNever(6, false);
    // One sight is used per pass. With aside, aside, ahead, the key is down in passes 1 and 2;
    // pass 3 sees the foe ahead, lets the key up and plays the tap at once. With the foe aside
    // throughout, the bound of 4 ends the aim after pass 4 and the tap comes in pass 5.
    const Case kCases[] = {
        {"ahead at once: no pass taken", {kAhead}, kNever, 1},
        {"no foe: no pass taken", {kNoFoe}, kNever, 1},
        {"a rail camera: no pass taken", {kOnRail}, kNever, 1},
        {"aside, then ahead", {kAside, kAside, kAhead}, {true, true, false, false, false, false}, 3},
        {"aside, then the fight over", {kAside, kOff}, {true, false, false, false, false, false}, 2},
        {"aside throughout: the bound", {kAside}, {true, true, true, true, false, false}, 5},
    };
    for (const Case& c : kCases) {
        Sights(c.sights);
        Load("aim numpad6 4\ntap k 1\n");
        std::vector<bool> turn;
        int iTapPass = 0;
        // Six passes cover the latest tap, in pass 5, and show k up again in pass 6 before the
        // next case is loaded.
        for (int i = 1; i <= 6; ++i) {
            Pass("stage/play");
            turn.push_back(KeyDown(plat::KEY_NUMPAD_6));
            // Keeps the first pass with k down, which tells how many passes the aim took before
            // the road went on.
            if (iTapPass == 0 && KeyDown(plat::KEY_K)) {
                iTapPass = i;
            }
        }
        EXPECT_EQ(turn, c.turn) << c.pszName;
        EXPECT_EQ(iTapPass, c.iTapPass) << c.pszName;
        EXPECT_FALSE(m_road.HasFailed()) << c.pszName << ": " << m_road.GetFailure();
    }
    // With the source gone the sight must fall back to no play, the same answer that ends an aim
    // or a seek.
    plat::ResetStateLabel();
    EXPECT_FALSE(plat::GetFoeSight().bPlay) << "no source: no fight in play";
}

// The seek's first stride goes the foe's way against the camera's heading:
// ahead is w, to the left (positive) a, and a key for each half of the stick
// leaning more than 22.5 degrees.
TEST_F(RoadSightTest, SeekWalksTheWayOfTheFoeOnTheEightWaysOfTheKeys)
{
    const float kPi = 3.14159265f;
    struct Case {
        float fAngle;
        const char* pszKeys;
    };
    // Both 0.3 cases test the threshold: 0.3 radians is about 17 degrees, under 22.5, so the side
    // key stays up and "w" is left. In the same way a quarter turn plus 0.3 gives "a" without "s".
    // At 45 degrees both halves lean far enough, giving "wa". Half a turn is "s" from either side.
    const Case kCases[] = {
        {0.0f, "w"},          {0.3f, "w"},           {-0.3f, "w"},         {kPi / 4, "wa"},
        {kPi / 2, "a"},       {-kPi / 2, "d"},       {3 * kPi / 4, "sa"},  {-3 * kPi / 4, "sd"},
        {kPi, "s"},           {-kPi, "s"},           {kPi / 2 + 0.3f, "a"}, {-kPi / 4, "wd"},
    };
    for (const Case& c : kCases) {
        Sights({Sight(true, true, true, c.fAngle)});
        // The bound of one pass gives a single step in the direction seen. The foe is 1000 away
        // with a reach of 150, so it is the bound and not the distance that ends the seek.
        Load("seek 1 150\n");
        Pass("stage/play");
        EXPECT_EQ(WalkKeys(), c.pszKeys) << "angle " << c.fAngle;
        Pass("stage/play");
        EXPECT_EQ(WalkKeys(), "") << "angle " << c.fAngle << ": the keys up at the seek's end";
    }
}

// Strides of ROAD_SEEK_STRIDE_PASSES on the way seen at each stride's start,
// a pass of the keys up between them; w while no foe is alive; the keys up
// once the leader is within reach, the play is over or the passes run out.
TEST_F(RoadSightTest, SeekWalksInStridesUntilTheFoeIsWithinReach)
{
    const int n = plat::ROAD_SEEK_STRIDE_PASSES;
    const float kLeft = 1.5707964f;
    // The foe ahead in the first stride, to the left from the second on.
    std::vector<plat::FoeSight> sights(n + 1, Sight(true, true, true, 0.0f));
    sights.push_back(Sight(true, true, true, kLeft));
    Sights(sights);
    Load("seek 40 150\ntap k 1\n");
    std::vector<std::string> keys;
    // Two strides of n passes and the key-up pass after each make 2n + 2. The bound of 40 has to
    // stay above that, or the seek would end early.
    for (int i = 0; i < 2 * n + 2; ++i) {
        Pass("stage/play");
        keys.push_back(WalkKeys());
    }
    std::vector<std::string> expected(n, "w");
    expected.push_back("");
    expected.insert(expected.end(), n, "a");
    expected.push_back("");
    EXPECT_EQ(keys, expected);

    struct Case {
        const char* pszName;
        std::vector<plat::FoeSight> sights;
        std::vector<std::string> keys;  // passes 1..4
        int iTapPass;
    };
    // The reach includes its own limit: a distance of 150 with a reach of 150 ends the seek before
    // any pass is taken. In the second case two passes go left, then the third sight, at 100, ends
    // the seek and lets the tap play in pass 3. The aside foe still gives "w" because seek goes by
    // the angle, which is 0 there, and not by whether the foe is in view.
    const Case kCases[] = {
        {"within reach at once", {Sight(true, true, true, 0.0f, 150.0f)}, {"", "", "", ""}, 1},
        {"within reach after two passes",
         {Sight(true, true, true, kLeft), Sight(true, true, true, kLeft), Sight(true, true, true, kLeft, 100.0f)},
         {"a", "a", "", ""},
         3},
        {"no foe yet: straight on", {kNoFoe}, {"w", "w", "w", ""}, 4},
        {"the play over", {kAside, kOff}, {"w", "", "", ""}, 2},
        {"the bound", {kAside}, {"w", "w", "w", ""}, 4},
    };
    for (const Case& c : kCases) {
        Sights(c.sights);
        Load("seek 3 150\ntap k 1\n");
        std::vector<std::string> seen;
        int iTapPass = 0;
        // On past the tap, so that its key is up again for the next case.
        for (int i = 1; i <= 4 + plat::ROAD_TAP_PASSES + 1; ++i) {
            Pass("stage/play");
            // The first four passes are compared with the case; the rest just let the tap run out.
            if (i <= 4) {
                seen.push_back(WalkKeys());
            }
            if (iTapPass == 0 && KeyDown(plat::KEY_K)) {
                iTapPass = i;
            }
        }
        EXPECT_TRUE(m_road.IsFinished()) << c.pszName;
        EXPECT_EQ(seen, c.keys) << c.pszName;
        EXPECT_EQ(iTapPass, c.iTapPass) << c.pszName;
        EXPECT_FALSE(m_road.HasFailed()) << c.pszName << ": " << m_road.GetFailure();
    }
}

// A label that came and went between two lines still counts for the next
// seen line, and only once: the next seen line looks from there on.
TEST_F(RoadScriptTest, SeenLooksBackOverThePassesSinceTheLastSeenLine)
{
    Load("idle 3\nseen stage/scene_caption\nidle 2\nseen stage/scene_caption\ntap k\n");
    for (const char* psz : {"stage/scene", "stage/scene_caption", "stage/scene"}) {
        Pass(psz);
    }
    Pass("stage/clear");
    EXPECT_FALSE(m_road.HasFailed()) << m_road.GetFailure();
    Pass("stage/clear");
    Pass("stage/clear");
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_NE(m_road.GetFailure().find("line 5"), std::string::npos) << m_road.GetFailure();
    EXPECT_FALSE(KeyDown(plat::KEY_K));
}

// The voices started between two seen lines count for the next one, by
// bank and cue: a line of one voice language does not pass for the other's.
class RoadVoiceTest : public RoadScriptTest {
protected:
    void SetUp() override
    {
        // Voices, events and skills are noted outside the fixture. The record is reset at both
        // ends of a test, since one left over from an earlier test could satisfy a seen line here.
        plat::ResetStateLabel();
        RoadScriptTest::SetUp();
    }
    void TearDown() override
    {
        RoadScriptTest::TearDown();
        plat::ResetStateLabel();
    }
};

TEST_F(RoadVoiceTest, SeenLooksOverTheVoicesStartedSinceTheLastSeenLine)
{
    Load("idle 2\nseen voice/SYS_VOICEen/*\nidle 1\nseen voice/SYS_VOICEen/*\ntap k\n");
    Pass("worldmap/setup");
    plat::LogVoiceEvent("SYS_VOICEen", "3");
    Pass("worldmap/setup");
    Pass("worldmap/setup");
    EXPECT_FALSE(m_road.HasFailed()) << m_road.GetFailure();
    plat::LogVoiceEvent("SYS_VOICE", "3");
    Pass("worldmap/setup");
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_NE(m_road.GetFailure().find("line 5"), std::string::npos) << m_road.GetFailure();
    EXPECT_FALSE(KeyDown(plat::KEY_K));
}

TEST_F(RoadVoiceTest, SeenLooksOverTheStageEventsBegunSinceTheLastSeenLine)
{
    // Stage events use the same look-back as voices, under the prefix event/. Without a star the
    // name has to match in full, so Effect1 does not count for Effect0.
    Load("idle 2\nseen event/Effect0\nidle 1\nseen event/Effect0\ntap k\n");
    Pass("stage/play");
    plat::LogStageEvent("Effect0");
    Pass("stage/play");
    Pass("stage/play");
    EXPECT_FALSE(m_road.HasFailed()) << m_road.GetFailure();
    plat::LogStageEvent("Effect1");  // another event
    Pass("stage/play");
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_NE(m_road.GetFailure().find("line 5"), std::string::npos) << m_road.GetFailure();
}

TEST_F(RoadVoiceTest, SeenLooksOverTheSkillsStartedSinceTheLastSeenLine)
{
    // The first number given to LogSkillEvent is the one a seen line names. The second seen line
    // would take any skill, but the one logged was already used by the first, so it fails.
    Load("idle 2\nseen skill/1\nidle 1\nseen skill/*\ntap k\n");
    Pass("stage/play");
    plat::LogSkillEvent(1, 2000);
    Pass("stage/play");
    Pass("stage/play");
    EXPECT_FALSE(m_road.HasFailed()) << m_road.GetFailure();
    Pass("stage/play");  // no skill since
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_NE(m_road.GetFailure().find("line 5"), std::string::npos) << m_road.GetFailure();
}

TEST_F(RoadVoiceTest, OnlyTheNewestVoicesAreKeptUntilTaken)
{
    // Logs two more than are kept, numbered from 0. The oldest two, 0 and 1, fall out, which
    // leaves 2 at the front and the last number at the back.
    for (std::size_t i = 0; i < plat::HEARD_VOICES_KEPT + 2; ++i) {
        plat::LogVoiceEvent("ADV_VOICEen", std::to_string(i).c_str());
    }
    const std::vector<std::string> heard = plat::TakeHeardVoices();
    ASSERT_EQ(heard.size(), plat::HEARD_VOICES_KEPT);
    EXPECT_EQ(heard.front(), "voice/ADV_VOICEen/2");
    EXPECT_EQ(heard.back(), "voice/ADV_VOICEen/" + std::to_string(plat::HEARD_VOICES_KEPT + 1));
    // Taking the list also empties it, which is what makes a voice count for one seen line and not
    // the next.
    EXPECT_TRUE(plat::TakeHeardVoices().empty());
}

TEST_F(RoadScriptTest, UntilRepeatsItsLinesUntilTheLabelAndFailsPastItsBudget)
{
    // The indented tap is the loop's body. Each round takes 7 passes, so in 40 passes the presses
    // start in passes 1, 8, 15, 22, 29 and 36, six in all.
    Load("until stage/fight_end 100\n  tap j 1\nend\npress x\n");
    int nPresses = 0;
    bool bWasDown = false;
    for (int i = 0; i < 40; ++i) {
        Pass("stage/play");
        const bool bDown = KeyDown(plat::KEY_J);
        // Counts the moments when j goes from up to down, so a key held over several passes would
        // still be one press.
        nPresses += bDown && !bWasDown ? 1 : 0;
        bWasDown = bDown;
    }
    EXPECT_EQ(nPresses, 6) << "a tap of one pass and its gap of six: one press every seven passes";
    EXPECT_FALSE(KeyDown(plat::KEY_X));
    // The loop finishes the round it is in before it goes on. Seven passes are one full round,
    // enough for x to be pressed wherever the round stood when the label changed.
    for (int i = 0; i < 7; ++i) {
        Pass("stage/fight_end");
    }
    EXPECT_TRUE(KeyDown(plat::KEY_X));
    EXPECT_TRUE(m_road.IsFinished());
    EXPECT_FALSE(m_road.HasFailed());

    // The label never comes, so the budget of 20 runs out. The limit of 25 leaves room for one
    // more round of 5 if the budget is passed in the middle of one.
    Load("until stage/result 20\n  idle 5\nend\n");
    for (int i = 0; i < 25 && !m_road.HasFailed(); ++i) {
        Pass("stage/play");
    }
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_NE(m_road.GetFailure().find("until 'stage/result'"), std::string::npos) << m_road.GetFailure();
}

TEST_F(RoadScriptTest, WhileRepeatsItsLinesAsLongAsTheLabelMatches)
{
    // The label is looked at before the body runs for the first time. Skipping the loop takes no
    // pass, so x is already down in pass 1.
    Load("while worldmap/loading_ready 50\n  tap k 1\nend\npress x\n");
    Pass("stage/play");
    EXPECT_FALSE(KeyDown(plat::KEY_K)) << "a while loop whose label does not match is skipped";
    EXPECT_TRUE(KeyDown(plat::KEY_X));

    // Here the label keeps matching. Running out of passes is a failure of the road, not a quiet
    // way out of the loop.
    Load("while worldmap/loading_ready 20\n  tap k 1\nend\n");
    Pass("worldmap/loading_ready");
    EXPECT_TRUE(KeyDown(plat::KEY_K));
    for (int i = 0; i < 25 && !m_road.HasFailed(); ++i) {
        Pass("worldmap/loading_ready");
    }
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_NE(m_road.GetFailure().find("while 'worldmap/loading_ready'"), std::string::npos) << m_road.GetFailure();
}

TEST_F(RoadScriptTest, ARoadThatEndsWhileTheProgramRunsOnFails)
{
    // A quit without a code passes 0 to the handler. The handler just notes it and the test goes
    // on making passes, like a program that does not stop when asked.
    Load("quit\n");
    Pass("title/menu");
    EXPECT_EQ(g_quits, (std::vector<int>{0}));
    EXPECT_TRUE(m_road.IsFinished());
    // The program is given ROAD_END_GRACE further passes to stop in. Those raise no failure; the
    // very next one does.
    for (std::uint32_t i = 0; i < plat::ROAD_END_GRACE; ++i) {
        Pass("title/menu");
    }
    EXPECT_FALSE(m_road.HasFailed());
    Pass("title/menu");
    EXPECT_TRUE(m_road.HasFailed());
}

TEST_F(RoadScriptTest, AProgramThatEndsBeforeTheRoadsLastLineFailsTheRoad)
{
    // Played to its end: the program's end changes nothing.
    Load("quit\n");
    Pass("title/menu");
    // End tells the road that the program has stopped. With its last line already played, there is
    // nothing left to miss.
    m_road.End();
    EXPECT_FALSE(m_road.HasFailed());
    EXPECT_EQ(m_road.GetExitCode(), 0);

    // Cut short (a closed window, a stop signal, the game quitting on its own).
    Load("idle 5\nwait stage/result 600\nquit\n");
    for (int i = 0; i < 7; ++i) {
        Pass("stage/play");
    }
    m_road.End();
    ASSERT_TRUE(m_road.HasFailed());
    EXPECT_EQ(m_road.GetExitCode(), plat::ROAD_FAILURE_EXIT_CODE);
    EXPECT_NE(m_road.GetFailure().find("ended at line 3"), std::string::npos) << m_road.GetFailure();

    // No road, no failure.
    m_road.Reset();
    m_road.End();
    EXPECT_FALSE(m_road.HasFailed());
}

TEST_F(RoadScriptTest, PadAndMouseLinesReachTheirDevices)
{
    // All four lines play in a single pass, since none of them takes one. The stick is given as x
    // then y, and 32767 is the largest value it can take.
    Load("pad plug 0\npadpress a\nstick left 0 32767\nmousedown 1\n");
    Pass("x");
    plat::PadState pad;
    ASSERT_TRUE(m_input.GetPadState(0, pad));
    EXPECT_EQ(pad.uButtons, plat::PAD_BUTTON_A);
    EXPECT_EQ(pad.iThumbLY, 32767);
    // The mouse is created after the pass that pressed its button, and still reads it as down: the
    // button is kept by the input system and not by the device object.
    plat::MouseDevice* pMouse = m_input.CreateMouse();
    ASSERT_NE(pMouse, nullptr);
    pMouse->SetCooperation(plat::COOP_NONEXCLUSIVE | plat::COOP_FOREGROUND);
    pMouse->Acquire();
    plat::MouseState mouse;
    ASSERT_TRUE(plat::Succeeded(pMouse->GetState(mouse)));
    EXPECT_EQ(mouse.aButtons[1], plat::KEY_DOWN_BIT);
}

TEST_F(RoadScriptTest, AShotIsAskedOnceWithoutTakingAPass)
{
    std::string sName;
    // A shot request is kept outside the road for whoever writes the picture, so the test first
    // makes sure that none is waiting.
    EXPECT_FALSE(plat::TakeRoadShotRequest(&sName)) << "no shot before the road asks one";
    Load("shot title_menu-2\ntap k 1\n");
    Pass("title/menu");
    EXPECT_TRUE(KeyDown(plat::RoadKeyFromName("k"))) << "the shot line took no pass of its own";
    ASSERT_TRUE(plat::TakeRoadShotRequest(&sName));
    EXPECT_EQ(sName, "title_menu-2");
    EXPECT_FALSE(plat::TakeRoadShotRequest(&sName)) << "a shot is written once";
}

// The window's acts reach the window as its messages and the input system
// as a change of focus: the foreground mouse lets go while another window
// has the focus and can be taken again once it is back.
TEST_F(RoadScriptTest, DeviceLinesLoseTheDeviceInTheirPassWithoutTakingOne)
{
    m_road.SetDeviceLossHandler(&RecordLoss);
    // An idle of one pass closes each pass, so the two losses come one pass apart. Without a
    // number the handler is given 0; otherwise it is given the number as written.
    Load("device lose\nidle 1\ndevice lose 45\nidle 1\n");
    Pass("x");
    EXPECT_EQ(g_losses, std::vector<int>({0}));
    Pass("x");
    EXPECT_EQ(g_losses, std::vector<int>({0, 45}));
    // Loading another road keeps the handler, as it keeps the quit handler.
    Load("device lose 2\nidle 1\n");
    Pass("x");
    EXPECT_EQ(g_losses, std::vector<int>({0, 45, 2}));
    m_road.SetDeviceLossHandler(nullptr);
}

// A full card is its own act: the loss handler hears nothing of it, and a
// road without a full handler passes the line by.
TEST_F(RoadScriptTest, DeviceFullLinesFillTheCardInTheirPassWithoutTakingOne)
{
    // The loss handler is set here just to show that it stays silent when the card is filled.
    m_road.SetDeviceLossHandler(&RecordLoss);
    m_road.SetDeviceFullHandler(&RecordFill);
    Load("device full\ntap k 1\n");
    Pass("x");
    EXPECT_EQ(g_iFills, 1);
    EXPECT_TRUE(KeyDown(plat::RoadKeyFromName("k"))) << "the device line took no pass of its own";
    EXPECT_TRUE(g_losses.empty());
    // With the handler taken away the line must be skipped without failing or calling anything, so
    // the count stays at 1.
    m_road.SetDeviceFullHandler(nullptr);
    Load("device full\nidle 1\n");
    Pass("x");
    EXPECT_EQ(g_iFills, 1);
    m_road.SetDeviceLossHandler(nullptr);
}

TEST_F(RoadScriptTest, WindowLinesReachTheWindowAndTheForegroundDevices)
{
    plat::HeadlessWindowSystem windows;
    std::vector<plat::Message> seen;
    // The window procedure is a plain function pointer, so its lambda cannot capture the local
    // vector. A static pointer can be used without a capture and leads it there.
    static std::vector<plat::Message>* s_pSeen = nullptr;
    s_pSeen = &seen;
    plat::WindowClass cls;
    cls.pszName = "RoadTest";
    cls.pfnProc = [](plat::WindowHandle h, u32 uMessage, std::uintptr_t wParam, std::intptr_t lParam) {
        s_pSeen->push_back({h, uMessage, wParam, lParam});
        return std::intptr_t{0};
    };
    ASSERT_TRUE(windows.RegisterWindowClass(cls));
    const plat::WindowHandle hWindow = windows.CreateWindow("RoadTest", "t", 0, 0, 0, 640, 360, nullptr);
    ASSERT_NE(hWindow, nullptr);
    m_road.SetWindowSystem(&windows);
    // A change of focus has to reach the input system as well as the window, so both are
    // connected: the windows through the road, the input as the global one that TearDown clears.
    plat::SetInput(&m_input);
    plat::MouseDevice* pMouse = m_input.CreateMouse();
    ASSERT_NE(pMouse, nullptr);
    pMouse->SetCooperation(plat::COOP_NONEXCLUSIVE | plat::COOP_FOREGROUND);
    ASSERT_TRUE(plat::Succeeded(pMouse->Acquire()));
    // Empties the list and then drains the window's queue, so each check below sees the messages
    // of one pass. This is apart from the device pump that Pass does.
    auto Pump = [&]() {
        seen.clear();
        plat::Message msg;
        while (windows.PeekMessage(&msg)) {
            windows.DispatchMessage(msg);
        }
    };

    // Each idle ends a pass, so the script makes four: blur with a pointer move, focus, minimise,
    // restore. The checks below follow in that order.
    Load("window blur\npointer 100 -20\nidle 1\nwindow focus\nidle 1\nwindow minimise\nidle 1\n"
         "window restore\nidle 1\n");
    Pass("x");
    // The input system hears of the lost focus during the pass itself, before the window's
    // messages have been dispatched.
    EXPECT_FALSE(m_input.IsMouseAcquired()) << "the foreground mouse lets go with the focus";
    EXPECT_FALSE(plat::Succeeded(pMouse->Acquire())) << "nor can it be taken while another window has the focus";
    Pump();
    // The order is part of the check: deactivation, then the loss of focus, then the mouse move,
    // as the script has the blur first. The y of -20 shows that coordinates keep their sign when
    // packed into lParam.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].uMessage, plat::MSG_ACTIVATE);
    EXPECT_EQ(plat::LowWord(seen[0].wParam), plat::ACTIVATE_INACTIVE);
    EXPECT_EQ(seen[1].uMessage, plat::MSG_KILL_FOCUS);
    EXPECT_EQ(seen[2].uMessage, plat::MSG_MOUSE_MOVE);
    EXPECT_EQ(plat::PointParamX(seen[2].lParam), 100);
    EXPECT_EQ(plat::PointParamY(seen[2].lParam), -20);
    EXPECT_FALSE(windows.GetRecord(hWindow)->bFocused);

    Pass("x");
    // The return of the focus allows the mouse to be taken again, but the program has to ask for
    // it with Acquire.
    EXPECT_TRUE(plat::Succeeded(pMouse->Acquire())) << "the mouse can be taken once the focus is back";
    Pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].uMessage, plat::MSG_ACTIVATE);
    EXPECT_EQ(plat::LowWord(seen[0].wParam), plat::ACTIVATE_ACTIVE);
    EXPECT_EQ(seen[1].uMessage, plat::MSG_SET_FOCUS);
    EXPECT_TRUE(windows.GetRecord(hWindow)->bFocused);

    Pass("x");
    Pump();
    EXPECT_TRUE(windows.IsMinimized(hWindow));
    ASSERT_EQ(seen.size(), 2u) << "minimising takes the focus away";
    EXPECT_EQ(seen[1].uMessage, plat::MSG_KILL_FOCUS);

    Pass("x");
    Pump();
    EXPECT_FALSE(windows.IsMinimized(hWindow));
    ASSERT_EQ(seen.size(), 2u) << "restoring gives the focus back";
    EXPECT_EQ(plat::LowWord(seen[0].wParam), plat::ACTIVATE_ACTIVE);
    EXPECT_TRUE(windows.GetRecord(hWindow)->bFocused);
}

TEST(StateLabel, ALineIsLoggedOnlyWhenTheLabelChanges)
{
    // The pass count starts again from 1 here, which the numbers looked for in the log depend on.
    plat::ResetStateLabel();
    plat::SetStateLogEnabled(true);
    plat::SetStateLabelSource(&CurrentLabel);
    testing::internal::CaptureStderr();
    // Four steps: the first label, the same again, a new one, then an empty one. Passes 1, 3 and 4
    // log a line and pass 2 stays silent.
    g_pszLabel = "title/notice";
    plat::StepStateLabel();
    plat::StepStateLabel();
    g_pszLabel = "title/menu";
    plat::StepStateLabel();
    g_pszLabel = "";
    plat::StepStateLabel();
    // Scene events are logged when they happen and do not depend on a change of label.
    plat::LogSceneEvent("TITLE", "end");
    const std::string sLog = testing::internal::GetCapturedStderr();
    // This test has no fixture to clean up after it, so it drops the label source and turns the
    // log off itself. With the source gone the label reads "-".
    plat::ResetStateLabel();
    plat::SetStateLogEnabled(false);
    EXPECT_EQ(plat::GetStateLabel(), "-");
    EXPECT_NE(sLog.find("pass 1 "), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("screen title/notice\n"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("pass 3 "), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("screen title/menu\n"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("pass 2 "), std::string::npos) << "no line when nothing changed: " << sLog;
    EXPECT_NE(sLog.find("screen -\n"), std::string::npos) << "an empty label is shown as '-': " << sLog;
    EXPECT_NE(sLog.find("scene TITLE end"), std::string::npos) << sLog;
}

TEST(StateLabel, LeavingTheStageLogsTheChecksumOnce)
{
    plat::ResetStateLabel();
    plat::SetStateLogEnabled(true);
    plat::SetStateLabelSource(&CurrentLabel);
    plat::SetStateChecksumSource(&CurrentChecksum);
    g_uChecksum = 0xabcdef;
    testing::internal::CaptureStderr();
    // The label enters the stage in pass 2, moves within it in passes 3 and 4 and leaves it in
    // pass 5. Changes inside the stage log no checksum, and neither does the move between two
    // world map labels in pass 6.
    for (const char* psz : {"worldmap/quest_board", "stage/play", "stage/result", "stage/done", "worldmap/menu",
                            "worldmap/quest_board"}) {
        g_pszLabel = psz;
        plat::StepStateLabel();
    }
    const std::string sLog = testing::internal::GetCapturedStderr();
    plat::ResetStateLabel();
    plat::SetStateLogEnabled(false);
    const std::string sLine = "state: pass 5 t=";
    const size_t uAt = sLog.find("checksum stage_end 0000000000abcdef\n");
    ASSERT_NE(uAt, std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("checksum", uAt + 1), std::string::npos) << "once: " << sLog;
    // Searching back from the checksum, the nearest line start must be the one that reads pass 5.
    // Had another pass logged the checksum, the two positions would differ.
    EXPECT_EQ(sLog.rfind(sLine, uAt), sLog.rfind("state: ", uAt)) << "in the pass that left the stage: " << sLog;
    EXPECT_LT(uAt, sLog.find("screen worldmap/menu")) << "before the new label's line: " << sLog;
}

}  // namespace
