// The media side of the flows' links (data/flow_links.h): the movie task
// and the music stop. The composition root registers GetGameFlowMediaLinks() with
// SetFlowMediaLinks.
#pragma once

#include "data/flow_links.h"

class CGameFlowMediaLinks : public CFlowMediaLinks {
public:
    // MovieTask.
    TaskFunc GetMovieTask() override;
    // StopBgm.
    void StopMusic(s32 iFadeFrames) override;
};
CGameFlowMediaLinks& GetGameFlowMediaLinks();
