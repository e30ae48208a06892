// The wiring of the root task, the scene switcher and the boot scene (see
// boot_wiring.h).
#include "app/boot_wiring.h"

#include "app/boot_links.h"
#include "data/boot_task.h"
#include "data/flag_store.h"
#include "flow/story_flow.h"
#include "flow/tower_flow.h"
#include "flow/vs_flow.h"
#include "front/logo_task.h"
#include "front/title_task.h"
#include "movie/movie_task.h"
#include "system/root_task.h"
#include "system/scene_switcher.h"

namespace {

// Both link objects are static because WireBoot hands out their addresses, which have to stay
// valid while the tasks use them.
CGameRootTaskLinks s_rootLinks;
CGameBootTaskLinks s_bootLinks;

bool ReadOpeningMovieFlag()
{
    // The flag is looked up at each call, not when wiring, because the flag store is bound later,
    // when its table loads.
    return GetFlag("OpeningMovie");
}

}  // namespace

void WireBoot()
{
    SetRootTaskLinks(&s_rootLinks);
    SetBootTaskLinks(&s_bootLinks);
    // Clearing first means a repeated WireBoot starts from an empty table.
    ClearSceneProcs();
    SetSceneProc(SCENE_BOOT, &BootTask);
    SetSceneProc(SCENE_LOGO, &LogoTask);
    SetSceneProc(SCENE_TITLE, &TitleTask);
    SetSceneProc(SCENE_VS, &VsTaskProc);
    SetSceneProc(SCENE_TOWER, &TowerTaskProc);
    SetSceneProc(SCENE_STORY, &StoryTaskProc);
    SetSceneProc(SCENE_OPENING_MOVIE, &MovieTask);
    SetOpeningMovieFlagReader(&ReadOpeningMovieFlag);
    // MovieTask serves twice: as the opening-movie scene and as the logo's movie.
    SetLogoMovieTask(&MovieTask);
}

void UnwireBoot()
{
    SetRootTaskLinks(nullptr);
    SetBootTaskLinks(nullptr);
    ClearSceneProcs();
    SetLogoMovieTask(nullptr);
}
