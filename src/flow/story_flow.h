// The story (scene 5): a task step machine that strings together the
// prologue, the world map, the story scenes picked from the "EVENT" table,
// the action stage, the opening movie (played once), the ending with its
// staff roll and the save question, then reports result 1 to the scene
// switcher and kills itself.
//
// The scene switcher creates the task with the scene's 64-byte block in
// its user area: word 0 the start mode (0 new game, 1 continued game; any
// other value counts as continued), word 1 the prologue variant (0 or 1).
// Children (the story-scene player, the world map, the action stage and the
// movie player) are started one at a time with plain calls (flow_shared.h).
// Runs in the update-under-lock slot on "MainThread"; no lock.
#pragma once

#include "system/ctask.h"
#include "base/types.h"

// Steps of the story task (0..33).
constexpr s32 STORY_STEP_END = 33;

enum StoryMode : s32 {
    STORY_MODE_NEW = 0,
    STORY_MODE_CONTINUED = 1,
};

// The task procedure: answers 1 on the pass in which it kills itself.
int StoryTaskProc(CTask* pTask);
int StoryTaskKill(CTask* pTask);

// After every story stage: "Quest_Id", "Irregular_Quest", "Quest_Clear",
// "Quest_Failed", "Ending", the quest's own flag, the party's quest
// counters, the "q3_00" relock and the transformation flags.
void UpdateQuestOutcomeFlags();
// The category counters, the seen counts of "adv301" and "adv304" and the
// character news opened by the play and quest counters.
void RefreshProgressCounters();

// The story state, for diagnostics and tests.
struct StoryFlowState {
    s32 iMode;
    s32 iVariant;
    bool bOpeningPlayed;  // the opening movie played in this task
};
StoryFlowState GetStoryFlowState();
