#include "movie/flow_media_links.h"

#include "graphics/screen_fade.h"
#include "movie/movie_task.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"

namespace {

constexpr const char* kSceneBanks[] = {"ADVSE", "ADV_VOICE", "ADV_VOICEen"};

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

void CGameFlowMediaLinks::ClearFade()
{
    ::ClearFade();
}

void CGameFlowMediaLinks::FadeInFromBlack(f32 fFrames)
{
    FadeInBlack(fFrames, 1.0f);
}

bool CGameFlowMediaLinks::RequestSceneBanks(CTask* pTask)
{
    bool bQueued = false;
    for (const char* pszBank : kSceneBanks) {
        bQueued = RequestSoundBank(pTask, pszBank, nullptr) >= 0 || bQueued;
    }
    return bQueued;
}

void CGameFlowMediaLinks::CreateSceneBanks()
{
    for (const char* pszBank : kSceneBanks) {
        CreateSoundBank(pszBank);
    }
}

void CGameFlowMediaLinks::ReleaseSceneBanks()
{
    for (const char* pszBank : kSceneBanks) {
        UnloadSoundBank(pszBank);
    }
}
