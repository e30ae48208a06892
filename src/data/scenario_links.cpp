/*
 * Answers the quest questions of the game links by forwarding them to the free quest functions,
 * through one static object that registration hands to SetDataGameLinks.
 */
#include "data/scenario_links.h"

#include "data/quest_table.h"
#include "data/quest_unlocks.h"

namespace {

CScenarioGameLinks s_scenarioLinks;

}  // namespace

s32 CScenarioGameLinks::GetQuestIndexOf(s32 iNumber, s32 iKind)
{
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::GetQuestIndexOf(iNumber, iKind);
}

s32 CScenarioGameLinks::FindQuestIndex(const char* pszName)
{
    return ::FindQuestIndex(pszName);
}

s32 CScenarioGameLinks::GetQuestStageKind(s32 iQuest)
{
    return iQuest >= 0 ? ::GetQuestStageKind(iQuest) : 0;
}

s32 CScenarioGameLinks::GetQuestMissionKind(s32 iQuest)
{
    return iQuest >= 0 ? ::GetQuestMissionKind(iQuest) : 0;
}

f32 CScenarioGameLinks::GetQuestCompletionRate()
{
    return ::GetQuestCompletionRate();
}

CScenarioGameLinks& GetScenarioGameLinks()
{
    return s_scenarioLinks;
}

void RegisterScenarioGameLinks()
{
    SetDataGameLinks(&s_scenarioLinks);
}
