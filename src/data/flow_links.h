// The one upward link of the scene hand-over (flow_common.h): the
// story-scene player's task, which the title screen starts as a child to
// play the tower intro (the player's library is not below the title's).
// The flows above the front end (src/flow) start the player with a plain
// call. The composition root registers it; left unregistered, the default
// answers a null task procedure and the title reports the scene missing.
// The object must outlive its registration; null goes back to the default.
//
// The player posts a SceneResult (flow_common.h) when the scene is over.
#pragma once

#include "base/link.h"
#include "system/ctask.h"

// The story-scene player (update-under-lock slot). It reads the script
// file and start label of flow_common.h.
class CFlowSceneLinks {
public:
    virtual ~CFlowSceneLinks() = default;
    virtual TaskFunc GetAdvSceneTask() { return nullptr; }
};

void SetFlowSceneLinks(CFlowSceneLinks* pLinks);
CFlowSceneLinks& FlowScene();
