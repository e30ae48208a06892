// The media side of the flows' links (data/flow_links.h): the movie task,
// the music stop and the global fade. The
// composition root registers GetGameFlowMediaLinks() with
// SetFlowMediaLinks.
#pragma once

#include "data/flow_links.h"

class CGameFlowMediaLinks : public CFlowMediaLinks {
public:
    // MovieTask.
    TaskFunc GetMovieTask() override;
    // StopBgm.
    void StopMusic(s32 iFadeFrames) override;
    void ClearFade() override;
    // FadeInBlack at full alpha scale.
    void FadeInFromBlack(f32 fFrames) override;
};
CGameFlowMediaLinks& GetGameFlowMediaLinks();
