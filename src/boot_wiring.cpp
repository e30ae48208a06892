// The wiring of the root task, the scene switcher and the boot scene (see
// boot_wiring.h).
#include "boot_wiring.h"

#include "boot_links.h"
#include "data/boot_task.h"
#include "data/flag_store.h"
#include "front/logo_task.h"
#include "system/root_task.h"
#include "system/scene_switcher.h"

namespace {

CGameRootTaskLinks s_rootLinks;
CGameBootTaskLinks s_bootLinks;

bool ReadOpeningMovieFlag()
{
    return GetFlag("OpeningMovie");
}

// Services of the root task and the boot scene that this program does not
// have yet; their links answer with the do-nothing defaults.
constexpr UnbuiltService kUnbuilt[] = {
    {"scene 2: TitleTaskProc", "front end"},
    {"scene 3: VS flow task", "story, tower and VS flows"},
    {"scene 4: tower flow task", "story, tower and VS flows"},
    {"scene 5: story flow task", "story, tower and VS flows"},
    {"scene 6 and movie logos: MovieTaskProc", "sound and movie"},
    {"root: effect bank init, release", "effect runtime"},
    {"root: common user interface init, update, post-update, release", "user-interface framework"},
    {"root: mouse-rectangle manager update, post-update", "user-interface framework"},
    {"root: system message box update, draw", "user-interface framework"},
    {"root: save/load window draw", "user-interface framework"},
    {"root: notice window (system-window task)", "user-interface framework"},
    {"boot: common user interface load and bind", "user-interface framework"},
    {"boot: menu rectangles load and bind", "user-interface framework"},
};

}  // namespace

void WireBoot()
{
    SetRootTaskLinks(&s_rootLinks);
    SetBootTaskLinks(&s_bootLinks);
    ClearSceneProcs();
    SetSceneProc(SCENE_BOOT, &BootTask);
    SetSceneProc(SCENE_LOGO, &LogoTask);
    SetOpeningMovieFlagReader(&ReadOpeningMovieFlag);
    SetLogoMovieTask(nullptr);
}

void UnwireBoot()
{
    SetRootTaskLinks(nullptr);
    SetBootTaskLinks(nullptr);
    ClearSceneProcs();
    SetLogoMovieTask(nullptr);
}

const UnbuiltService* GetUnbuiltBootServices(s32* piCount)
{
    if (piCount != nullptr) {
        *piCount = static_cast<s32>(sizeof(kUnbuilt) / sizeof(kUnbuilt[0]));
    }
    return kUnbuilt;
}
