// The flows run frame by frame on the task threads under a stand-in for
// the scene switcher, over scripted children: story scenes, the world map,
// the action stage and the movie task post the results a test
// queues, and everything they are asked to do goes into one log.
//
// The stand-in also plays the common user interface's part: it finishes a
// started game save with the next queued result, empties a started notice
// flow and finishes a started system autosave.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "data/flow_common.h"
#include "data/loader.h"
#include "data/quest_table.h"
#include "data/sys_autosave.h"
#include "data/save_machine.h"
#include "data/collectibles.h"
#include "data/flows/unlock_fixture.h"
#include "flow/flow_shared.h"
#include "platform/clock.h"
#include "platform/headless/game_platform_headless.h"
#include "system/achievement.h"
#include "system/ctask.h"
#include "system/micro_clock.h"

namespace flowtest {

// Entries in the order they were written.
using Log_t = std::vector<std::string>;

// One turn of the world map: what it posts, the quest it makes current
// (none: ""), and the "Chara_Id" and "City_Id" it sets.
struct MapTurn {
    s32 iResult;
    std::string quest;
    s32 iChara = 0;
    s32 iCity = 0;
};

// One stage: its outcome and the tower floor reached, left where the stage
// leaves them (g_nStageResult, the tower run's floor).
struct StageTurn {
    s32 iResult;
    s32 iFloor = 0;
};

struct Script {
    std::vector<std::string> log;
    std::deque<s32> sceneResults;   // default 5
    std::deque<MapTurn> mapTurns;   // none left: -1
    std::deque<StageTurn> stages;   // none left: cleared
    std::deque<bool> answers;       // yes/no box; none left: no
    std::deque<s32> saves;          // game save results; none left: saved
    bool bBoxOpen = false;
    bool bYes = false;
};
Script& S();

void Log(const std::string& entry);

// The stand-in scene switcher (see above) and a root task that does nothing.
int StandInSwitcher(CTask* pTask);
int IdleTask(CTask* pTask);

// The scripted story scene, stage, world map and movie.
FlowChildTasks ScriptedChildren();
// The flows' own children and the stage's outcome and tower floor back.
void ResetFlowChildren();
// The save question's box: it logs each question and closes on the first
// poll with the next queued answer.
class CFakeMsgBox : public CFlowMsgBox {
public:
    void SetText(const char*) override {}
    void Open(s32 iType) override
    {
        Log("ask:" + std::to_string(iType));
        S().bBoxOpen = true;
    }
    bool IsClosed() override
    {
        if (S().bBoxOpen) {
            S().bBoxOpen = false;
            S().bYes = !S().answers.empty() && S().answers.front();
            if (!S().answers.empty()) {
                S().answers.pop_front();
            }
        }
        return true;
    }
    bool IsYes() override { return S().bYes; }
};
class FlowTest : public UnlockTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The flow task under the stand-in switcher, with the scene block.
    void Start(TaskFunc pfnFlow, s32 iWord0 = 0, s32 iWord1 = 0);
    // Runs frames until the flow has posted its result to the stand-in (at
    // most iLimit frames); the log entries since the start.
    std::vector<std::string> RunToEnd(s32 iLimit = 400);
    bool HasEnded() const { return m_pSwitcher != nullptr && m_pSwitcher->GetResult() == 1; }

    void Events(const std::vector<EventDesc>& events) { ScenarioTest::Events(events); }
    // No child can be started.
    static void ClearChildren();

    plat::VirtualClock m_clock;
    plat::HeadlessGamePlatform m_platform;
    CTask* m_pSwitcher = nullptr;
    CFakeMsgBox m_msgBox;
};

}  // namespace flowtest
