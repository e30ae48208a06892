/*
 * Runs one flow task at a time under a scripted switcher and records what the flow asks for. A
 * test queues results in the shared script, starts the flow below the switcher and runs frames
 * until the flow's result lands there. Each child the flow starts logs its request on one pass,
 * then takes the next queued result and posts it to the flow on the following pass. The queues
 * must be filled after SetUp, which replaces the script.
 */
#include "flowkit/flow_fixture.h"

#include <cstring>

#include "front/world_map_task.h"
#include "stage/actstage.h"
#include "ui/save_flows.h"

namespace flowtest {

// One script for the fixture, the children and the message box; it outlives each test, so SetUp
// has to replace it.
Script& S()
{
    static Script s_script;
    return s_script;
}

void Log(const std::string& entry)
{
    S().log.push_back(entry);
}

namespace {

s32 PopScene()
{
    if (S().sceneResults.empty()) {
        return SCENE_RESULT_END;
    }
    const s32 iResult = S().sceneResults.front();
    S().sceneResults.pop_front();
    return iResult;
}

// Each child logs on its first pass and posts on its second.
bool FirstPass(CTask* pTask)
{
    // Relies on a new task being at step 0; once the step is 1, each later pass falls through to
    // the posting half.
    if (pTask->GetStep() != 0) {
        return false;
    }
    pTask->SetStep(1);
    return true;
}

int Post(CTask* pTask, s32 iResult)
{
    pTask->SetParentResult(iResult);
    pTask->Kill();
    return 1;
}

int FakeScene(CTask* pTask)
{
    if (FirstPass(pTask)) {
        Log("scene:" + std::string(GetSceneStartLabel()) + "#" + std::to_string(GetSceneScriptFile()));
        return 0;
    }
    // Set before the result is posted, so the flow already finds the event marked when it reads
    // that result.
    SetFlag(GetSceneStartLabel(), 1);  // the player marks the event seen
    return Post(pTask, PopScene());
}

int FakeWorldMap(CTask* pTask)
{
    if (FirstPass(pTask)) {
        // Word 0 is 1 for a forced quest, word 1 the quest index and word 2 the dungeon: {1, q, 3}
        // logs "map:forced <name of q> dungeon 3".
        const s32* piBlock = static_cast<const s32*>(pTask->GetUserArea());
        const char* pszQuest = GetQuestName(piBlock[1]);
        Log(piBlock[0] == 1 ? "map:forced " + std::string(pszQuest ? pszQuest : "?") + " dungeon " +
                                  std::to_string(piBlock[2])
                            : "map");
        return 0;
    }
    if (S().mapTurns.empty()) {
        return Post(pTask, WORLD_RESULT_TITLE);
    }
    const MapTurn turn = S().mapTurns.front();
    S().mapTurns.pop_front();
    // An empty name keeps the current quest, but both flags below are written on every queued
    // turn, as 0 by default.
    if (!turn.quest.empty()) {
        SetCurQuest(FindQuestIndex(turn.quest.c_str()));
    }
    SetFlag("Chara_Id", turn.iChara);
    SetFlag("City_Id", turn.iCity);
    return Post(pTask, turn.iResult);
}

int FakeStage(CTask* pTask)
{
    if (FirstPass(pTask)) {
        const char* pszQuest = GetQuestName(-1);
        Log("stage:" + std::string(pszQuest ? pszQuest : "?"));
        return 0;
    }
    StageTurn turn{STAGE_RESULT_CLEAR, 0};
    if (!S().stages.empty()) {
        turn = S().stages.front();
        S().stages.pop_front();
    }
    // The outcome travels through this global and the tower floor; the posted result is 1 whether
    // or not the stage was cleared.
    g_nStageResult = turn.iResult;
    SetStageTowerRunFloor(turn.iFloor);
    return Post(pTask, 1);
}

int FakeMovie(CTask* pTask)
{
    if (FirstPass(pTask)) {
        Log("movie:" + std::string(reinterpret_cast<const char*>(pTask->GetUserWord(0))) + "/" +
            reinterpret_cast<const char*>(pTask->GetUserWord(1)));
        return 0;
    }
    return Post(pTask, 1);
}

}  // namespace

// The stand-in switcher, doing the common user interface's work as well.
int StandInSwitcher(CTask*)
{
    CGameSaveFlow& save = GetGameSaveFlow();
    // State 0 means started and -1 finished, so each start is answered and logged once.
    if (save.m_iState == 0) {
        s32 iResult = SAVE_RESULT_DONE;
        if (!S().saves.empty()) {
            iResult = S().saves.front();
            S().saves.pop_front();
        }
        Log("save:" + std::to_string(iResult));
        save.m_iResult = iResult;
        save.m_iState = -1;
    }
    if (GetUnlockNotice().m_iState == 0) {
        // Counted before the clear, so the entry tells how many notices were waiting.
        Log("notices:" + std::to_string(GetUnlockNoticeCount()));
        ClearUnlockNotices();
        GetUnlockNotice().m_iState = -1;
    }
    if (GetSysAutoSave().m_iState == 0) {
        Log("system-save");
        GetSysAutoSave().m_iState = -1;
    }
    return 0;
}

int IdleTask(CTask*)
{
    return 0;
}

FlowChildTasks ScriptedChildren()
{
    return {&FakeScene, &FakeStage, &FakeWorldMap, &FakeMovie};
}

void ResetFlowChildren()
{
    SetFlowChildTasks(nullptr);
    g_nStageResult = 0;
    SetStageTowerRunFloor(0);
}

void FlowTest::SetUp()
{
    UnlockTest::SetUp();
    S() = Script{};
    plat::SetClock(&m_clock);
    // Initialised again once the clock is swapped, here and in TearDown, so that it follows the
    // clock now in place.
    InitMicrosecondClock();
    plat::SetGamePlatform(&m_platform);
    m_platform.Init();
    RequestAchievementState();
    m_platform.RunCallbacks();
    LoaderReset();
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
    ResetGameState();
    ClearParty();
    SetCurQuest(-1);
    ResetFlowChildren();
    const FlowChildTasks children = ScriptedChildren();
    SetFlowChildTasks(&children);
    SetFlowMsgBox(&m_msgBox);
    StartTaskThreads();
}

void FlowTest::TearDown()
{
    // The threads stop first, as they start last in SetUp, so no task runs while shared state is
    // taken apart.
    StopTaskThreads();
    ResetFlowChildren();
    SetFlowMsgBox(nullptr);
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    GetSysAutoSave().Snapshot(SYS_SAVE_KIND_ALL);
    plat::SetGamePlatform(nullptr);
    plat::SetClock(nullptr);
    InitMicrosecondClock();
    SetCurQuest(-1);
    SetGameMode(GAME_MODE_STORY);
    m_pSwitcher = nullptr;
    UnlockTest::TearDown();
}

void FlowTest::ClearChildren()
{
    // An empty table, not a null pointer: null would bring back the flows' own children.
    const FlowChildTasks none = {};
    SetFlowChildTasks(&none);
}

void FlowTest::Start(TaskFunc pfnFlow, s32 iWord0, s32 iWord1)
{
    CTask* pRoot = CreateRootTask(&IdleTask);
    ASSERT_NE(pRoot, nullptr);
    m_pSwitcher = CreateTask(pRoot, &StandInSwitcher, nullptr, 0, 0, 0, 0);
    ASSERT_NE(m_pSwitcher, nullptr);
    s32 aiBlock[FLOW_BLOCK_WORDS] = {iWord0, iWord1};
    ASSERT_NE(CreateTaskWithParams(m_pSwitcher, pfnFlow, nullptr, aiBlock), nullptr);
    // Cleared last, so the log holds only what follows the start.
    S().log.clear();
}

std::vector<std::string> FlowTest::RunToEnd(s32 iLimit)
{
    // The end is tested before each frame, so no frame runs after the flow has posted its result.
    for (s32 i = 0; i < iLimit && !HasEnded(); ++i) {
        RunTaskFrame();
    }
    EXPECT_TRUE(HasEnded()) << "the flow did not end within " << iLimit << " frames";
    return S().log;
}

}  // namespace flowtest
