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

// Steps of the story task. A scene step plays the story scene of its timing
// bit and goes on to the wait that follows it, or straight past the wait
// when the "EVENT" table has no scene there.
enum StoryStep : s32 {
    STORY_STEP_INIT = 0,                // the parameter block read
    STORY_STEP_CHOOSE_START = 1,        // a new game to the prologue, a continued one to the map's scenes
    STORY_STEP_PROLOGUE = 2,            // "adv000_1" or "adv000_2" by the variant
    STORY_STEP_PROLOGUE_WAIT = 3,
    STORY_STEP_FORCED_MAP = 4,          // the world map with the variant's first quest forced
    STORY_STEP_FORCED_MAP_WAIT = 5,
    STORY_STEP_BEFORE_QUEST = 6,        // the scene before the quest
    STORY_STEP_BEFORE_QUEST_WAIT = 7,
    STORY_STEP_STAGE = 8,               // the action stage
    STORY_STEP_STAGE_WAIT = 9,          // then the quest outcome flags
    STORY_STEP_AFTER_QUEST = 10,        // the scene after the quest
    STORY_STEP_AFTER_QUEST_WAIT = 11,   // an ending result goes to the ending
    STORY_STEP_AFTER_SCENE = 12,        // the scene after that scene
    STORY_STEP_AFTER_SCENE_WAIT = 13,
    STORY_STEP_AFTER_QUEST_SCENES = 14, // the save question, the other prologue, the opening or the map
    STORY_STEP_OPENING_MOVIE = 15,      // "OPENING", once
    STORY_STEP_OPENING_MOVIE_WAIT = 16,
    STORY_STEP_BEFORE_MAP_A = 17,       // the two scenes before the free world map
    STORY_STEP_BEFORE_MAP_A_WAIT = 18,
    STORY_STEP_BEFORE_MAP_B = 19,
    STORY_STEP_BEFORE_MAP_B_WAIT = 20,
    STORY_STEP_WORLD_MAP = 21,          // the free world map, after the quest unlocks
    STORY_STEP_WORLD_MAP_WAIT = 22,     // its result: title, town, character news or a quest
    STORY_STEP_TOWN = 23,               // the town's scene
    STORY_STEP_TOWN_WAIT = 24,
    STORY_STEP_CHARA_NEWS = 25,         // the character news scene of "Chara_Id" and "City_Id"
    STORY_STEP_CHARA_NEWS_WAIT = 26,
    STORY_STEP_ENDING_MOVIE = 27,       // the staff roll
    STORY_STEP_ENDING_MOVIE_WAIT = 28,
    STORY_STEP_SAVE_QUESTION = 29,      // "SAVE_CONFIRM"
    STORY_STEP_SAVE_ANSWER = 30,
    STORY_STEP_SAVE_START = 31,
    STORY_STEP_SAVING = 32,             // a failed save asks again
    STORY_STEP_END = 33,                // result 1 to the scene switcher
};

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
