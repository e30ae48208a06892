// The scene task and its runner on fake services: the loading steps, the
// results to the flow, restarts at a new label and damaged scenarios.
#include "scene_fixture.h"

#include <algorithm>
#include <functional>

#include "data/data_fault.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "tools/fname_list_writer.h"

namespace advscene {
namespace {

// Drives AdvSceneTask and its runner by hand, in a fixed order per frame, on fake services and on
// packs the test supplies. Start creates a root and the scene task; RunTask repeats TaskFrame
// until the scene task is gone and returns the result left on the root. No scheduler runs here, so
// Sync makes the functions a task set for its next frame the current ones, and TaskFrame stands in
// for the loader. The steps passed through are collected in m_aSteps, which the tests compare with
// the expected path.
int Nothing(CTask*) { return 0; }

// Call Packs before the first frame, as the default supplies none. A second Start in one test
// needs the old root killed and m_aSteps and m_bLoaded cleared first; Start does none of this.
class SceneTaskTest : public AdvSceneTest {
protected:
    void TearDown() override
    {
        // A test that stopped half way leaves the task in use. Its pending functions are made
        // current before Kill, and the base class then kills the root above it.
        if (m_pTask != nullptr && m_pTask->IsInUse()) {
            m_pTask->m_Current = m_pTask->m_Next;
            m_pTask->Kill();
        }
        AdvSceneTest::TearDown();
    }
    void Start(const std::string& label)
    {
        SetAdvScenarioKind(0);
        SetAdvScenarioLabel(label.c_str());
        m_pRoot = CreateRootTask(&Nothing);
        ASSERT_NE(m_pRoot, nullptr);
        m_pTask = CreateTask(m_pRoot, &AdvSceneTask, nullptr, 0, 0, 0, 0);
        ASSERT_NE(m_pTask, nullptr);
        Sync();
    }
    static void SyncOne(CTask* p)
    {
        if (p != nullptr && p->IsInUse()) p->m_Current = p->m_Next;
    }
    void Sync()
    {
        SyncOne(m_pRoot);
        SyncOne(m_pTask);
        SyncOne(Runner());
    }
    // Null until the scene task has a child and again once the task has ended. The bank requests
    // are faked and add no child, so the first child is taken as the runner.
    CTask* Runner() const
    {
        return m_pTask != nullptr && m_pTask->IsInUse() ? m_pTask->GetFirstChild() : nullptr;
    }
    // One frame: the runner's update, the scene task, the runner's locked
    // update, the drawing; the packs go in once the task asks for them.
    void TaskFrame()
    {
        CTask* pRunner = Runner();
        if (pRunner != nullptr && pRunner->m_Current.pfnUpdate != nullptr) pRunner->m_Current.pfnUpdate(pRunner);
        if (m_pTask->IsInUse()) {
            // Noted before the task runs, so the list holds the step each frame began with; the
            // step it moves to appears one entry later.
            m_aSteps.push_back(m_pTask->GetStep());
            AdvSceneTask(m_pTask);
        }
        // The faked requests start no loader, so its result is put in here for the task to find in
        // its next frame.
        if (m_pTask->IsInUse() && m_pTask->GetStep() == ADV_SCENE_STEP_CREATE_BANKS) {
            m_pTask->m_iResult = 1;  // the banks' loader child
        }
        // The packs go in between the frame that reached this step and the one that carries it
        // out; the flag prevents a second load, also after a restart.
        if (m_pTask->IsInUse() && m_pTask->GetStep() == ADV_SCENE_STEP_SETUP_SCENARIO && !m_bLoaded) {
            m_bLoaded = true;
            m_fnPacks(GetAdvSceneData().cScript);
        }
        // Fetched again, since the scene task may have created or ended its runner since the top
        // of the frame.
        pRunner = Runner();
        if (pRunner != nullptr && pRunner->IsInUse()) {
            AdvRunTask(pRunner);
            if (pRunner->IsInUse() && pRunner->m_Current.pfnOverlayDraw != nullptr) {
                pRunner->m_Current.pfnOverlayDraw(pRunner);
            }
        }
        // Done last, so functions set during this frame take effect in the next one.
        Sync();
    }
    // Frames until the scene task has gone; the root's result.
    s32 RunTask(s32 iLimit = 1200)
    {
        // The limit turns a scene that never ends into a failed check instead of a hang.
        for (s32 i = 0; i < iLimit && m_pTask->IsInUse(); ++i) TaskFrame();
        EXPECT_FALSE(m_pTask->IsInUse()) << "the scene did not end";
        return m_pRoot->GetResult();
    }
    void Packs(const std::vector<SceneScriptDesc>& scripts, const std::vector<ScenarioTableDesc>& tables)
    {
        // Captures copies, because the lists are often temporaries and are read only frames later.
        m_fnPacks = [this, scripts, tables](CAdvScript& s) { LoadPacks(s, scripts, tables); };
    }
    bool Visited(s32 iStep) const { return std::find(m_aSteps.begin(), m_aSteps.end(), iStep) != m_aSteps.end(); }

    CTask* m_pTask = nullptr;
    std::vector<s32> m_aSteps;
    bool m_bLoaded = false;
    std::function<void(CAdvScript&)> m_fnPacks = [](CAdvScript&) {};
};

TEST_F(SceneTaskTest, ScenarioWithoutAssetsSkipsTheListLoadsAndPostsFive)
{
    Packs(Scripts({"{C28:Met:ON}"}), SceneTables());
    Start("L0");
    EXPECT_EQ(RunTask(), 5);
    // REQUEST_SCENARIO is followed directly by SETUP_SCENARIO, which is how the skipped list loads
    // show. The run can last several frames, so only these nine entries are compared in order and
    // the last one separately.
    const std::vector<s32> prefix = {ADV_SCENE_STEP_START,         ADV_SCENE_STEP_REQUEST_BANKS,
                                     ADV_SCENE_STEP_CREATE_BANKS,  ADV_SCENE_STEP_REQUEST_SCENARIO,
                                     ADV_SCENE_STEP_SETUP_SCENARIO, ADV_SCENE_STEP_START_LABEL,
                                     ADV_SCENE_STEP_CLOSE_LOADING, ADV_SCENE_STEP_START_RUNNER,
                                     ADV_SCENE_STEP_RUN};
    ASSERT_GE(m_aSteps.size(), prefix.size());
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), m_aSteps.begin()));
    EXPECT_EQ(m_aSteps.back(), ADV_SCENE_STEP_END);
    EXPECT_EQ(GetFlagValue("Met"), 1);
    const std::vector<std::string> expected = {
        "loading screen 1", "fast on",        "request ADVSE",       "request ADV_VOICE", "request ADV_VOICEen",
        "create ADVSE",     "create ADV_VOICE", "create ADV_VOICEen", "close loading screen", "fast off",
        "unload ADVSE",     "unload ADV_VOICE", "unload ADV_VOICEen"};
    // The whole log is compared, so order counts too: fast loading goes off after the loading
    // screen closes, and the unloads come last.
    EXPECT_EQ(FakeServices::log, expected);
    // The scene's switch is back and the pools are gone.
    EXPECT_TRUE(IsAdvSceneIdle());
    EXPECT_EQ(GetAdvSceneData().cScript.nScriptFiles, 0);
}

TEST_F(SceneTaskTest, EndingGivesSevenAndFullCompletionUnlocksTheAchievement)
{
    FakeServices::fCompletion = 100.0f;
    // C41 sets Ending and stops the script there: the C28 behind it never runs, so Met stays 0.
    Packs(Scripts({"{C41:}{C28:Met:ON}"}), SceneTables());
    Start("L0");
    EXPECT_EQ(RunTask(), 7);
    EXPECT_EQ(GetFlagValue("Ending"), 1);
    EXPECT_EQ(GetFlagValue("Met"), 0);
    EXPECT_EQ(FakeServices::Count("achievement 2"), 1);
}

TEST_F(SceneTaskTest, JumpRestartsAtTheWholeLabelAfterTwoFramesWithoutReloadingBanks)
{
    // At 40 characters, a label cut to 31 would match no script and Met would stay 0.
    const std::string sLong(40, 'x');  // longer than a flow's 31-character label
    Packs({{"L0", ScriptSjis("{BEGIN}{C43:" + sLong + "}{END}")}, {sLong, ScriptSjis("{BEGIN}{C28:Met:ON}{END}")}},
          SceneTables());
    Start("L0");
    EXPECT_EQ(RunTask(), 5);
    EXPECT_EQ(GetFlagValue("Met"), 1);
    EXPECT_EQ(FakeServices::Count("request ADVSE"), 1);
    // Screen 0 belongs to the restart; the first loading shows screen 1.
    EXPECT_EQ(FakeServices::Count("loading screen 0"), 1);
    // The jump from the run, two frames of the restart, the label again.
    const auto it = std::find(m_aSteps.begin(), m_aSteps.end(), ADV_SCENE_STEP_RESTART);
    ASSERT_NE(it, m_aSteps.end());
    EXPECT_EQ(*(it - 1), ADV_SCENE_STEP_RUN);
    EXPECT_EQ(*(it + 1), ADV_SCENE_STEP_RESTART);
    EXPECT_EQ(*(it + 2), ADV_SCENE_STEP_START_LABEL);
}

TEST_F(SceneTaskTest, DamagedScenarioEndsWithFive)
{
    struct Case {
        const char* pszName;
        std::vector<SceneScriptDesc> scripts;
        bool bTables;
        std::string label;
    };
    // The refused script is 8 bytes long: two stray bytes, then a BEGIN whose brace is never
    // closed.
    const std::vector<Case> cases = {
        {"empty script pack", {}, true, ""},
        {"empty script pack with a label", {}, true, "L0"},
        {"no tables", Scripts({"{C28:Met:ON}"}), false, "L0"},
        {"script refused", {{"L0", std::string("\xFF\xFE{BEGIN", 8)}}, true, "L0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_aSteps.clear();
        // Without this the second case would never get its packs, as TaskFrame loads them only
        // while the flag is false.
        m_bLoaded = false;
        const std::vector<ScenarioTableDesc> tables =
            c.bTables ? SceneTables() : std::vector<ScenarioTableDesc>{};
        Packs(c.scripts, tables);
        Start(c.label);
        EXPECT_EQ(RunTask(), 5);
        // Each Start makes a new root, and TearDown knows only the last one.
        m_pRoot->KillTree();
        m_pRoot = nullptr;
    }
}

// A story script archive the file list does not name, or one that holds no
// label: the scene still ends with 5, and one line names what is wrong.
TEST_F(SceneTaskTest, MissingOrDamagedStoryScriptIsNamedOnce)
{
    const std::string kAdvice = "; copy the game data into the data folder again\n";
    // Started before the task exists, so the text holds what all its steps write; comparing it
    // whole also proves that the line comes only once.
    testing::internal::CaptureStderr();
    Packs({}, SceneTables());
    Start("L0");
    EXPECT_EQ(RunTask(), 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "data: SCENARIO/SCRIPT/MAIN is not in the file list (Fnames)" + kAdvice);
    m_pRoot->KillTree();
    m_pRoot = nullptr;

    // Listed, but no label in it: the listed file is named.
    ResetDataFaults();
    ASSERT_TRUE(InitFnameRegistry());
    CFnameListWriter list;
    list.Group("SCENARIO").Entry({"SCRIPT", "MAIN"}, "adv/main.cat");
    // Held in a named vector because ParseFnameList gets only a view of these bytes.
    const std::vector<u8> image = list.Build();
    ASSERT_EQ(ParseFnameList(ByteView(image.data(), image.size()), nullptr), 1);
    m_aSteps.clear();
    m_bLoaded = false;
    Packs({}, SceneTables());
    testing::internal::CaptureStderr();
    Start("L0");
    EXPECT_EQ(RunTask(), 5);
    // Taken before the clean-up, so nothing written there can enter the comparison.
    const std::string sErr = testing::internal::GetCapturedStderr();
    LoaderReset();  // the request for the listed file was never served
    TermFnameRegistry();
    EXPECT_EQ(sErr, "data: " + std::string(GetFnameDataFolder()) + "/adv/main.cat is damaged" + kAdvice);
}

}  // namespace
}  // namespace advscene
