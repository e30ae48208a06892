/*
 * Forwards the flows' two media requests, for the movie task's function and for stopping the
 * music, through one static object.
 */
#include "movie/flow_media_links.h"

#include "movie/movie_task.h"
#include "sound/bgm.h"

namespace {

CGameFlowMediaLinks s_links;

}  // namespace

CGameFlowMediaLinks& GetGameFlowMediaLinks()
{
    return s_links;
}

TaskFunc CGameFlowMediaLinks::GetMovieTask()
{
    return &MovieTask;
}

void CGameFlowMediaLinks::StopMusic(s32 iFadeFrames)
{
    StopBgm(iFadeFrames);
}
