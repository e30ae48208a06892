// What the story flow and the flows' shared pieces (flow_common.h) need of
// the layers above them: the child tasks they start. These are upward links
// (base/link.h) that the composition root registers. Left unregistered,
// the defaults answer "no owner": a null task procedure; a flow that meets
// one ends itself (see
// flow_common.h). Every object must outlive its registration; null goes
// back to the default.
//
// Children post their result words to the flow (system/ctask.h):
//   story scene     SceneResult (flow_common.h)
//   world map       WorldMapResult, any other value: a quest was taken and
//                   made current
//   action stage    any non-zero word when the stage is over; the outcome
//                   is GetStageResult() (FlowStageResult, others)
//   movie           1 when the movie has ended or was skipped
#pragma once

#include "base/link.h"
#include "system/ctask.h"
#include "base/types.h"

// The story-scene player (update-under-lock slot). It reads the script
// file and start label of flow_common.h.
class CFlowSceneLinks {
public:
    virtual ~CFlowSceneLinks() = default;
    virtual TaskFunc GetAdvSceneTask() { return nullptr; }
};

// The action stage (plain update slot, started with a cleared 64-byte block
// by the story, with none by the tower and VS).
class CFlowStageLinks {
public:
    virtual ~CFlowStageLinks() = default;
    virtual TaskFunc GetActionStageTask() { return nullptr; }
    virtual s32 GetStageResult() { return 0; }
};

// The world map (update-under-lock slot, a 64-byte block: word 0 the
// forced-quest marker, word 1 the quest index, word 2 its dungeon).
class CFlowWorldMapLinks {
public:
    virtual ~CFlowWorldMapLinks() = default;
    virtual TaskFunc GetWorldMapTask() { return nullptr; }
};

// Movies and music.
class CFlowMediaLinks {
public:
    virtual ~CFlowMediaLinks() = default;
    // Words: registry group (text), tag (text), no-skip word, skip delay.
    virtual TaskFunc GetMovieTask() { return nullptr; }
    virtual void StopMusic(s32 /*iFadeFrames*/) {}
};

void SetFlowSceneLinks(CFlowSceneLinks* pLinks);
void SetFlowStageLinks(CFlowStageLinks* pLinks);
void SetFlowWorldMapLinks(CFlowWorldMapLinks* pLinks);
void SetFlowMediaLinks(CFlowMediaLinks* pLinks);

CFlowSceneLinks& FlowScene();
CFlowStageLinks& FlowStage();
CFlowWorldMapLinks& FlowWorldMap();
CFlowMediaLinks& FlowMedia();
