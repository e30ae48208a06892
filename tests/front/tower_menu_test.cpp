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
#include "front_fixture.h"
#include "menu/tower_class_select.h"
#include "system/ctask.h"
#include "tools/tower_package_writer.h"
#include "ui/msgbox.h"
#include "ui/ui_load_fixture.h"

using namespace fronttest;

namespace {

// Drives the tower report through whole visits and checks what a player would see, hear and be
// given. A test raises best floors, loads a bundle, opens the report and steps frames until a
// condition holds, then looks at stamps, cues, the drawn count and the reward flag. The recorders
// write to these two file-level lists: cues pile up over the whole test, while texts hold only the
// latest frame. The report is one shared object, so the fixture must release it and unhook the
// recorders after each test.
std::vector<std::string> s_cues;
std::vector<std::string> s_texts;

// Keeps the second argument only, so tests match cues by that name alone.
void RecordCue(const char*, const char* pszCue) { s_cues.push_back(pszCue); }
void RecordText(const char* pszText, f32, f32, f32, f32, f32, f32, f32, f32, s32, f32, f32, f32)
{
    s_texts.push_back(pszText);
}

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
        SetTowerTextDrawer(&RecordText);

        std::vector<FlagDefDesc> defs = {{FLAG_KIND_BIT, FLAG_SCOPE_GAME, "ACCE114"}};
        // Defines one bit per character, TowerGoal_00 to TowerGoal_09, beside the reward bit
        // ACCE114.
        for (s32 c = 0; c < 10; ++c) {
            char sz[16];
            std::snprintf(sz, sizeof(sz), "TowerGoal_%02d", static_cast<int>(c));
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, sz});
        }
        // Drops any attached store, then zeroes what GetFlagStore returns, so a stamp or reward
        // from an earlier test cannot change the counts here.
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        // The table bytes sit in a member because the bind receives just a pointer and a size; a
        // local buffer would be gone once SetUp returns.
        m_flags = WriteFlagTable(defs);
        BindFlagTable(m_flags.data(), m_flags.size());

        // The last two entries surround the number in the count line: "left:" and "to go" give
        // "left: 10 to go".
        m_texts.files["HELP"] = WriteTextTable({TextEntry("TOWER_TEXT_U1", "report up"),
                                                TextEntry("TOWER_TEXT_D1", "report down"),
                                                TextEntry("TOWER_50TEXT_ATO", "left:"),
                                                TextEntry("TOWER_50TEXT_CHAR", "to go")});
        SetGameTextLinks(&m_texts);
        InitGameTexts();
        BindGameTextTables();

        CFnameListWriter list;
        // Ties the name TOWER to the same path that LoadReport writes its bytes to, so the two
        // must stay in step.
        list.Group("UI").Entry({"TOWER"}, DEMO_TOWER_UI_PATH);
        AddList(list);
        SetLoaderTask(&m_loaderTask);
    }
    void TearDown() override
    {
        // The report goes before the asset it was bound to, the same order the package test uses
        // between loads.
        Report().Release();
        ReleaseTowerUiAsset();
        // The loader task is a member of this fixture, so its address must not stay registered
        // after the test.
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

    // The order matters: the bytes must be in place before the request, and the loads pumped
    // before the asset and then the report are bound. Damaged bundles take the same path, so
    // nothing is asserted here.
    void LoadReport(const std::vector<u8>& bundle)
    {
        WriteData(DEMO_TOWER_UI_PATH, bundle);
        Report().Init();
        RequestTowerUiAsset(GetLoaderTask());
        Report().Load();
        PumpLoads();
        BindTowerUiAsset();
        Report().Bind();
    }
    void LoadReport() { LoadReport(WriteUiPackage(TowerUiElements())); }

    void Frame()
    {
        PumpLoads();
        m_in.Sample();
        // The screens read both the pad snapshot and the live record.
        const PadSnapshot pad = m_pad.Next();
        *GetPadState() = pad;
        GetCurrentPadInput()->uTrigger = pad.uTrigger;
        GetCurrentPadInput()->uRepeat = pad.uRepeat;
        // The message box runs before the report, so the report's update sees the box as this
        // frame's input left it.
        MsgBoxUpdate();
        Report().Update();
        Report().Animate(1.0f);
        // Cleared just before drawing, so CountText reads this frame's line and not an older one.
        s_texts.clear();
        Report().Draw();
    }
    // Tests the condition before each frame and once more at the end, so a condition that already
    // holds costs no frame, and one met by the last allowed frame still counts. The condition may
    // run twice in a row with no frame between.
    bool FramesUntil(const std::function<bool()>& done, s32 iLimit = 200)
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
    static s32 Count(const std::string& cue)
    {
        s32 n = 0;
        for (const std::string& s : s_cues) {
            n += s == cue ? 1 : 0;
        }
        return n;
    }
    // Relies on the count line being the first text drawn; a frame that draws nothing gives an
    // empty string.
    static std::string CountText() { return s_texts.empty() ? "" : s_texts.front(); }
    // The notice closed with decide, within a bound.
    bool CloseNotice()
    {
        // The condition itself queues the tap that the following frame consumes, so decide is
        // offered again on each frame until the box has closed.
        return FramesUntil([this] {
            if (!MsgBoxIsClosed()) {
                m_pad.Tap(kDecide);
            }
            return MsgBoxIsClosed();
        });
    }

    CTask m_loaderTask;
    PadScript m_pad;
    FrontTextLinks m_texts;
    std::vector<u8> m_flags;
};

}  // namespace

// Both exit keys are tried on one loaded report, which also shows that it can be reopened without
// loading again.
TEST_F(TowerTest, ReportWithNoCharacterAtTheTopCountsTenSilentlyAndLeavesOnDownOrCancel)
{
    LoadReport();
    for (const u32 uKey : {kCancel, kDown}) {
        SCOPED_TRACE(uKey);
        Report().Open();
        Frame();
        EXPECT_EQ(CountText(), "left: 10 to go");
        ASSERT_TRUE(FramesUntil([] { return Report().GetState() == TOWER_REPORT_SHOWN; }));
        // Extra frames after the shown state give a late stamp, cue or count change time to
        // appear.
        for (s32 i = 0; i < 20; ++i) {
            Frame();
        }
        EXPECT_EQ(CountText(), "left: 10 to go");
        Press(kDecide);
        EXPECT_EQ(Report().IsFinished(), 0) << "decide does nothing here";
        Press(uKey);
        EXPECT_NE(Report().IsFinished(), 0);
    }
    EXPECT_TRUE(s_cues.empty());
    EXPECT_EQ(GetFlagValue("ACCE114"), 0);
}

// Characters 2 and 5 reach floor 50, so the count goes from 10 to 8. Both stamps share one pass
// and hence one KP_REPORT cue.
TEST_F(TowerTest, NewTopCharactersAreStampedInOnePassThenTheRewardComesOnce)
{
    RaiseBestTowerFloor(2, 50);
    RaiseBestTowerFloor(5, 50);
    // The marker is set here, where the reward is expected; the first test leaves it false and
    // expects none.
    SetTowerCleanMarker(true);
    LoadReport();
    Report().Open();
    Frame();
    EXPECT_EQ(CountText(), "left: 10 to go") << "the count before the new stamps";
    ASSERT_TRUE(FramesUntil([] { return Report().IsStampedNow(); }));
    EXPECT_TRUE(IsTowerGoalStamped(2));
    EXPECT_TRUE(IsTowerGoalStamped(5));
    EXPECT_FALSE(IsTowerGoalStamped(0));
    EXPECT_EQ(Count("KP_REPORT"), 1);
    EXPECT_EQ(CountText(), "left: 8 to go");
    EXPECT_EQ(GetFlagValue("ACCE114"), 0) << "no reward while the stamps are given";
    // The flag is still 0 when the stamps land and must be 1 by the time the notice is first seen
    // open.
    ASSERT_TRUE(FramesUntil([] { return !MsgBoxIsClosed(); }));
    EXPECT_EQ(GetFlagValue("ACCE114"), 1);
    Press(kCancel);
    EXPECT_EQ(Report().IsFinished(), 0) << "the notice holds the screen";
    ASSERT_TRUE(CloseNotice());
    Press(kCancel);
    EXPECT_NE(Report().IsFinished(), 0);

    // The next visit: nothing new, no sound, no second notice.
    Report().Open();
    // Stamps and reward persist from the first visit, so the cue total must stay at 1 and the
    // count starts at 8.
    for (s32 i = 0; i < 40; ++i) {
        Frame();
    }
    EXPECT_TRUE(MsgBoxIsClosed());
    EXPECT_EQ(Count("KP_REPORT"), 1);
    EXPECT_EQ(CountText(), "left: 8 to go");
}

// A busy row is skipped, not waited for: the first pass stamps 1 and leaves 7 for the next visit.
// Each of the two passes plays its own cue, which makes 2.
TEST_F(TowerTest, ACharacterStillAnimatingIsStampedOnTheNextVisit)
{
    RaiseBestTowerFloor(1, 50);
    RaiseBestTowerFloor(7, 50);
    LoadReport();
    Report().Open();
    // Row of character 7 busy with a looping clip when the pass runs.
    Report().PlayRowAnim(TOWER_REPORT_ROW_FIRST_CHARA + 7, "TOWER_MIN_CHAR", 2, true);
    ASSERT_TRUE(FramesUntil([] { return Report().IsStampedNow(); }));
    EXPECT_TRUE(IsTowerGoalStamped(1));
    EXPECT_FALSE(IsTowerGoalStamped(7));
    Press(kCancel);
    ASSERT_NE(Report().IsFinished(), 0);
    Report().Open();
    ASSERT_TRUE(FramesUntil([] { return IsTowerGoalStamped(7); }));
    EXPECT_EQ(Count("KP_REPORT"), 2);
}

// Three damaged bundles are tried: one well formed but lacking two elements, one cut to half its
// bytes, and one cut to 40 bytes. Each must still reach the shown state and leave on cancel.
TEST_F(TowerTest, AShortOrIncompletePackageRunsWithoutItsMissingParts)
{
    std::vector<UiElementDesc> missing = TowerUiElements();
    // Picks the elements by position, so a change to the order in TowerUiElements changes which
    // parts are missing.
    missing.erase(missing.begin() + 3);  // no "TOWER_TEX2"
    missing.pop_back();                  // no "TOWER_MIN_CHAR"
    std::vector<u8> whole = WriteUiPackage(TowerUiElements());
    const std::vector<std::vector<u8>> packages = {
        WriteUiPackage(missing), std::vector<u8>(whole.begin(), whole.begin() + whole.size() / 2),
        std::vector<u8>(whole.begin(), whole.begin() + 40)};
    // Raised once for all three bundles. Flags are not cleared between them, so a stamp given with
    // the first bundle is already there for the others.
    RaiseBestTowerFloor(3, 50);
    for (const std::vector<u8>& bytes : packages) {
        LoadReport(bytes);
        Report().Open();
        // Waits for pending stamps to finish as well as for the shown state, so that cancel is
        // pressed on a settled screen.
        ASSERT_TRUE(FramesUntil([] { return Report().GetState() == TOWER_REPORT_SHOWN && !Report().HasNewStamps(); }));
        Press(kCancel);
        EXPECT_NE(Report().IsFinished(), 0);
        // Undoes the load before the next bundle is written to the same path. After the last one,
        // TearDown releases both again, so a repeated release has to be harmless.
        Report().Release();
        ReleaseTowerUiAsset();
    }
}
