// The quest answers that the saved blocks, the game-wide state and the save
// machine ask through CDataGameLinks (data_links.h), served from the quest
// tables. The other operations keep their do-nothing defaults here; a piece
// that serves them derives from this class and registers its own object.
//
//   RegisterScenarioGameLinks();   // once, at start-up
#pragma once

#include "data/data_links.h"

class CScenarioGameLinks : public CDataGameLinks {
public:
    s32 GetQuestIndexOf(s32 iNumber, s32 iKind) override;
    s32 FindQuestIndex(const char* pszName) override;
    // A negative index answers 0 here (the links never mean the current quest).
    s32 GetQuestStageKind(s32 iQuest) override;
    s32 GetQuestMissionKind(s32 iQuest) override;
    f32 GetQuestCompletionRate() override;
};

CScenarioGameLinks& GetScenarioGameLinks();
// SetDataGameLinks with the object above.
void RegisterScenarioGameLinks();
