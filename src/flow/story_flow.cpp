// The story flow (see story_flow.h).
#include "flow/story_flow.h"

#include <cstring>

#include "data/chara_keys.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/quest_table.h"
#include "data/quest_unlocks.h"
#include "ui/save_flows.h"
#include "data/save_machine.h"
#include "data/scenario_events.h"
#include "flow/flow_shared.h"
#include "front/world_map_task.h"
#include "sound/bgm.h"
#include "stage/actstage.h"
#include "system/format_text.h"

namespace {

constexpr const char* kFlow = "story flow";
constexpr s32 kBitBeforeQuest = 1;
constexpr s32 kBitAfterQuest = 2;
constexpr s32 kBitAfterScene = 3;
constexpr s32 kBitBeforeMapA = 4;
constexpr s32 kBitBeforeMapB = 5;
constexpr s32 kBitTown = 6;

StoryFlowState s_state = {};
s32 s_aiBlock[FLOW_BLOCK_WORDS] = {};

void ClearBlock()
{
    std::memset(s_aiBlock, 0, sizeof(s_aiBlock));
}

bool IsCurQuestNamed(const char* pszName)
{
    const char* pszQuest = GetQuestName(-1);
    return pszQuest != nullptr && std::strcmp(pszQuest, pszName) == 0;
}

// Stays until the child's result; then refreshes the counters and goes on.
void WaitSceneThen(CTask* pTask, s32 iNext)
{
    if (TakeChildResult(pTask, nullptr)) {
        RefreshProgressCounters();
        pTask->SetStep(iNext);
    }
}

void StopMusicAndEnd(CTask* pTask)
{
    StopBgm(FLOW_MUSIC_FADE_FRAMES);
    pTask->SetStep(STORY_STEP_END);
}

void OpenNewsWhen(s32 iChara, s32 iNews, bool bDue)
{
    char szFlag[32];
    FormatText32(szFlag, 31, "Op_adv507_n%02d_%02d", iChara, iNews);
    if (bDue && !GetFlag(szFlag)) {
        SetFlag(szFlag, 1);
    }
}

void StartForcedWorldMap(CTask* pTask)
{
    ClearBlock();
    const s32 iQuest = FindQuestIndex(s_state.iVariant == 1 ? "q1_01" : "q1_00");
    s_aiBlock[0] = 1;
    s_aiBlock[1] = iQuest;
    s_aiBlock[2] = GetQuestDungeon(iQuest);
    StepAfterStart(pTask, StartWorldMapChild(pTask, s_aiBlock), STORY_STEP_FORCED_MAP_WAIT, STORY_STEP_FORCED_MAP_WAIT,
                   STORY_STEP_END, kFlow, "the world map");
}

// STORY_STEP_AFTER_QUEST_SCENES: where the story goes after a stage and its scenes.
void AfterQuestScenes(CTask* pTask)
{
    if (GetFlag("Ending")) {
        SetFlag("Ending", 0);
        pTask->SetStep(STORY_STEP_SAVE_QUESTION);
    } else if (s_state.iVariant == 1 && !GetFlag("q1_00") && FindQuestIndex("q1_00") >= 0) {
        // The other opening's quest, when the data holds it: a forced board
        // without its quest would offer nothing to take and never close.
        s_state.iVariant = 0;
        pTask->SetStep(STORY_STEP_PROLOGUE);
    } else if (s_state.iVariant == 0 && !GetFlag("q1_01") && FindQuestIndex("q1_01") >= 0) {
        s_state.iVariant = 1;
        pTask->SetStep(STORY_STEP_PROLOGUE);
    } else if (s_state.iMode != STORY_MODE_NEW || s_state.bOpeningPlayed) {
        RefreshProgressCounters();
        pTask->SetStep(STORY_STEP_BEFORE_MAP_A);
    } else {
        pTask->SetStep(STORY_STEP_OPENING_MOVIE);
    }
}

void AfterWorldMap(CTask* pTask)
{
    s32 iResult = 0;
    if (!TakeChildResult(pTask, &iResult)) {
        return;
    }
    switch (iResult) {
    case WORLD_RESULT_TITLE:
        StopMusicAndEnd(pTask);
        break;
    case WORLD_RESULT_CITY:
        pTask->SetStep(STORY_STEP_TOWN);
        break;
    case WORLD_RESULT_CHARA_EVENT:
        pTask->SetStep(STORY_STEP_CHARA_NEWS);
        break;
    default:
        pTask->SetStep(STORY_STEP_BEFORE_QUEST);
        break;
    }
}

void PlayCharaNews(CTask* pTask)
{
    char szName[32];
    FormatText32(szName, 31, "adv507_n%02d_%02d", GetFlagValue("Chara_Id"), GetFlagValue("City_Id"));
    StepAfterStart(pTask, PlaySceneNamed(pTask, szName), STORY_STEP_CHARA_NEWS_WAIT, STORY_STEP_WORLD_MAP,
                   STORY_STEP_END, kFlow, "the story-scene player");
}

void PlayAt(CTask* pTask, s32 iBit, s32 iPlayed, s32 iNone)
{
    StepAfterStart(pTask, PlaySceneAt(pTask, iBit), iPlayed, iNone, STORY_STEP_END, kFlow, "the story-scene player");
}

void StartMovie(CTask* pTask, const char* pszGroup, const char* pszTag, s32 iNext)
{
    StepAfterStart(pTask, StartMovieChild(pTask, pszGroup, pszTag), iNext, iNext, STORY_STEP_END, kFlow,
                   "the movie player");
}

// STORY_STEP_INIT: forget the previous run, read mode and variant from the parameter block.
void StoryTaskInit(CTask* pTask)
{
    s_state = {};
    GetGameSaveFlow().Reset();
    const s32* piParams = static_cast<const s32*>(pTask->GetUserArea());
    s_state.iMode = piParams[0] == STORY_MODE_NEW ? STORY_MODE_NEW : STORY_MODE_CONTINUED;
    s_state.iVariant = piParams[1] == 1 ? 1 : 0;
    pTask->SetKillFunc(&StoryTaskKill);
    pTask->SetStep(STORY_STEP_CHOOSE_START);
}

void StepStory(CTask* pTask)
{
    switch (pTask->GetStep()) {
    case STORY_STEP_INIT:
        StoryTaskInit(pTask);
        break;
    case STORY_STEP_CHOOSE_START:
        if (s_state.iMode == STORY_MODE_NEW) {
            pTask->SetStep(STORY_STEP_PROLOGUE);
        } else {
            RefreshProgressCounters();
            pTask->SetStep(STORY_STEP_BEFORE_MAP_A);
        }
        break;
    case STORY_STEP_PROLOGUE:
        StepAfterStart(pTask, PlaySceneNamed(pTask, s_state.iVariant == 1 ? "adv000_2" : "adv000_1"),
                       STORY_STEP_PROLOGUE_WAIT, STORY_STEP_FORCED_MAP, STORY_STEP_END, kFlow,
                       "the story-scene player");
        break;
    case STORY_STEP_PROLOGUE_WAIT:
        WaitSceneThen(pTask, STORY_STEP_FORCED_MAP);
        break;
    case STORY_STEP_FORCED_MAP:
        StartForcedWorldMap(pTask);
        break;
    case STORY_STEP_FORCED_MAP_WAIT:
        if (TakeChildResult(pTask, nullptr)) {
            pTask->SetStep(STORY_STEP_BEFORE_QUEST);
        }
        break;
    case STORY_STEP_BEFORE_QUEST:
        SetFlag("Quest_Id", static_cast<s32>(GetQuestKey(-1)));
        PlayAt(pTask, kBitBeforeQuest, STORY_STEP_BEFORE_QUEST_WAIT, STORY_STEP_STAGE);
        break;
    case STORY_STEP_BEFORE_QUEST_WAIT:
        WaitSceneThen(pTask, STORY_STEP_STAGE);
        break;
    case STORY_STEP_STAGE:
        ClearBlock();
        ClearStageHandOver();
        StepAfterStart(pTask, StartStageChild(pTask, s_aiBlock), STORY_STEP_STAGE_WAIT, STORY_STEP_STAGE_WAIT,
                       STORY_STEP_END, kFlow, "the action stage");
        break;
    case STORY_STEP_STAGE_WAIT:
        if (TakeChildResult(pTask, nullptr)) {
            UpdateQuestOutcomeFlags();
            RefreshProgressCounters();
            pTask->SetStep(STORY_STEP_AFTER_QUEST);
        }
        break;
    case STORY_STEP_AFTER_QUEST:
        PlayAt(pTask, kBitAfterQuest, STORY_STEP_AFTER_QUEST_WAIT,
               GetFlag("Ending") ? STORY_STEP_ENDING_MOVIE : STORY_STEP_AFTER_SCENE);
        break;
    case STORY_STEP_AFTER_QUEST_WAIT: {
        s32 iResult = 0;
        if (TakeChildResult(pTask, &iResult)) {
            RefreshProgressCounters();
            pTask->SetStep(iResult == SCENE_RESULT_ENDING ? STORY_STEP_ENDING_MOVIE : STORY_STEP_AFTER_SCENE);
        }
        break;
    }
    case STORY_STEP_AFTER_SCENE:
        PlayAt(pTask, kBitAfterScene, STORY_STEP_AFTER_SCENE_WAIT, STORY_STEP_AFTER_QUEST_SCENES);
        break;
    case STORY_STEP_AFTER_SCENE_WAIT:
        WaitSceneThen(pTask, STORY_STEP_AFTER_QUEST_SCENES);
        break;
    case STORY_STEP_AFTER_QUEST_SCENES:
        AfterQuestScenes(pTask);
        break;
    case STORY_STEP_OPENING_MOVIE:
        StartMovie(pTask, "OPENING", "OPENING", STORY_STEP_OPENING_MOVIE_WAIT);
        break;
    case STORY_STEP_OPENING_MOVIE_WAIT:
        if (TakeChildResult(pTask, nullptr)) {
            SetFlag("OpeningMovie", 1);
            s_state.bOpeningPlayed = true;
            pTask->SetStep(STORY_STEP_BEFORE_MAP_A);
        }
        break;
    case STORY_STEP_BEFORE_MAP_A:
        PlayAt(pTask, kBitBeforeMapA, STORY_STEP_BEFORE_MAP_A_WAIT, STORY_STEP_BEFORE_MAP_B);
        break;
    case STORY_STEP_BEFORE_MAP_A_WAIT:
        WaitSceneThen(pTask, STORY_STEP_BEFORE_MAP_B);
        break;
    case STORY_STEP_BEFORE_MAP_B:
        PlayAt(pTask, kBitBeforeMapB, STORY_STEP_BEFORE_MAP_B_WAIT, STORY_STEP_WORLD_MAP);
        break;
    case STORY_STEP_BEFORE_MAP_B_WAIT:
        WaitSceneThen(pTask, STORY_STEP_WORLD_MAP);
        break;
    case STORY_STEP_WORLD_MAP:
        EvaluateQuestUnlocks();
        ClearBlock();
        StepAfterStart(pTask, StartWorldMapChild(pTask, s_aiBlock), STORY_STEP_WORLD_MAP_WAIT,
                       STORY_STEP_WORLD_MAP_WAIT, STORY_STEP_END, kFlow, "the world map");
        break;
    case STORY_STEP_WORLD_MAP_WAIT:
        AfterWorldMap(pTask);
        break;
    case STORY_STEP_TOWN:
        PlayAt(pTask, kBitTown, STORY_STEP_TOWN_WAIT, STORY_STEP_WORLD_MAP);
        break;
    case STORY_STEP_TOWN_WAIT:
        WaitSceneThen(pTask, STORY_STEP_WORLD_MAP);
        break;
    case STORY_STEP_CHARA_NEWS:
        PlayCharaNews(pTask);
        break;
    case STORY_STEP_CHARA_NEWS_WAIT:
        WaitSceneThen(pTask, STORY_STEP_WORLD_MAP);
        break;
    case STORY_STEP_ENDING_MOVIE:
        StartMovie(pTask, "ENDING", "STAFFROLL", STORY_STEP_ENDING_MOVIE_WAIT);
        break;
    case STORY_STEP_ENDING_MOVIE_WAIT:
        if (TakeChildResult(pTask, nullptr)) {
            pTask->SetStep(STORY_STEP_AFTER_SCENE);
        }
        break;
    case STORY_STEP_SAVE_QUESTION:
        AskYesNo("SAVE_CONFIRM");
        pTask->SetStep(STORY_STEP_SAVE_ANSWER);
        break;
    case STORY_STEP_SAVE_ANSWER:
        if (bool bYes = false; TakeYesNoAnswer(&bYes)) {
            if (bYes) {
                pTask->SetStep(STORY_STEP_SAVE_START);
            } else {
                StopMusicAndEnd(pTask);
            }
        }
        break;
    case STORY_STEP_SAVE_START:
        GetGameSaveFlow().m_iState = 0;
        pTask->SetStep(STORY_STEP_SAVING);
        break;
    case STORY_STEP_SAVING:
        if (GetGameSaveFlow().IsIdle()) {
            if (GetGameSaveFlow().m_iResult == SAVE_RESULT_DONE) {
                StopMusicAndEnd(pTask);
            } else {
                pTask->SetStep(STORY_STEP_SAVE_QUESTION);
            }
        }
        break;
    default:
        break;
    }
}

}  // namespace

int StoryTaskProc(CTask* pTask)
{
    if (pTask->GetStep() >= STORY_STEP_END) {
        return EndFlowTask(pTask);
    }
    StepStory(pTask);
    return 0;
}

int StoryTaskKill(CTask* /*pTask*/)
{
    return 0;
}

StoryFlowState GetStoryFlowState()
{
    return s_state;
}

void UpdateQuestOutcomeFlags()
{
    SetFlag("Quest_Id", static_cast<s32>(GetQuestKey(-1)));
    SetFlag("Irregular_Quest", IsIrregularQuest(-1) ? 1 : 0);
    SetFlag("Quest_Clear", 0);
    SetFlag("Quest_Failed", 0);
    SetFlag("Ending", 0);
    const s32 iResult = GetStageResult();
    if (iResult == STAGE_RESULT_CLEAR) {
        SetFlag("Quest_Clear", 1);
        const char* pszQuest = GetQuestName(-1);
        if (pszQuest != nullptr) {
            SetFlag(pszQuest, 1);
        }
        if (!IsCurQuestNamed("q3_00")) {
            for (s32 i = 0; i < GetPartyCount(); ++i) {
                const s32 iChara = GetPartyCharaId(i);
                SetQuestCounter(iChara, GetQuestCounter(iChara) + 1);
            }
            if (IsCurQuestNamed("q3_06")) {
                SetFlag("Ending", 1);
            }
        } else {
            // The first tower-story quest can be taken again.
            char szFlag[UNLOCK_FLAG_NAME_BYTES];
            SetFlag(FormatUnlockFlagName(szFlag, pszQuest), 0);
        }
        if (GetFlag("q1_02")) {
            SetFlag("n08_Henshin", 1);
        }
        if (GetFlag("q1_03")) {
            SetFlag("n09_Henshin", 1);
        }
        if (GetFlag("q3_06")) {
            SetFlag("Clear_Flag", 1);
        }
    } else if (iResult == STAGE_RESULT_FAILED) {
        SetFlag("Quest_Failed", 1);
    }
}

void RefreshProgressCounters()
{
    SetFlag("Irregular_ClearCnt", CountClearedQuestsOfCategory(QUEST_CATEGORY_IRREGULAR_CLEAR));
    SetFlag("Irregular_ChkCnt", CountClearedQuestsOfCategory(QUEST_CATEGORY_IRREGULAR_CHECK));
    SetFlag("Pair_ClearCnt", CountClearedQuestsOfCategory(QUEST_CATEGORY_PAIR));
    SetFlag("Skill_ClearCnt", CountClearedQuestsOfCategory(QUEST_CATEGORY_SKILL));
    SetFlag("adv301_Cnt", CountSeenEventsWithPrefix("adv301"));
    SetFlag("adv304_Cnt", CountSeenEventsWithPrefix("adv304"));
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        OpenNewsWhen(c, 0, GetPlayCounter(c) > 5);
        OpenNewsWhen(c, 1, GetPlayCounter(c) > 11);
        OpenNewsWhen(c, 2, GetQuestCounter(c) > 3);
    }
}
