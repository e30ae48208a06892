// The scene switcher (see scene_switcher.h).
#include "system/scene_switcher.h"

#include <cstdio>
#include <cstring>

#include "platform/state_label.h"
#include "system/app_state.h"

namespace {

struct SceneState {
    s32 iCurrent = SCENE_NONE;
    s32 iRequest = SCENE_REQUEST_NONE;
    alignas(16) s32 aiParams[SCENE_PARAM_WORDS]{};
};

SceneState s_scene;
// Indexed directly by scene id, so slots 0 and 7 exist but IsKnownScene keeps them from being
// used.
TaskFunc s_apfnProcs[SCENE_ID_MAX + 1]{};
bool (*s_pfnOpeningMovieFlag)() = nullptr;
SceneObserver s_sceneSwitcherPfnObserver = nullptr;

constexpr const char* kOpeningMovieName = "OPENING";

bool IsKnownScene(s32 iScene)
{
    // Id 7 is a gap in SceneId.
    return iScene >= SCENE_BOOT && iScene <= SCENE_ID_MAX && iScene != 7;
}

// Only the title's result picks the scene, so a title result of 4 leads to the tower. For the
// others any non-zero result just means finished.
s32 NextSceneAfter(s32 iCurrent, s32 iResult)
{
    switch (iCurrent) {
    case SCENE_BOOT:
        return SCENE_LOGO;
    case SCENE_TITLE:
        // Passed on unchecked; StartRequestedScene turns an unknown id into the logo.
        return iResult;
    case SCENE_LOGO:
        return (s_pfnOpeningMovieFlag != nullptr && s_pfnOpeningMovieFlag()) ? SCENE_OPENING_MOVIE : SCENE_TITLE;
    default:
        return SCENE_TITLE;
    }
}

}  // namespace

void SetSceneProc(s32 iScene, TaskFunc pfnProc)
{
    if (IsKnownScene(iScene)) {
        s_apfnProcs[iScene] = pfnProc;
    }
}

TaskFunc GetSceneProc(s32 iScene)
{
    return IsKnownScene(iScene) ? s_apfnProcs[iScene] : nullptr;
}

void ClearSceneProcs()
{
    for (TaskFunc& pfn : s_apfnProcs) {
        pfn = nullptr;
    }
    // The flag reader goes with the procedures, but the scene observer stays registered.
    s_pfnOpeningMovieFlag = nullptr;
}

void SetOpeningMovieFlagReader(bool (*pfnRead)())
{
    s_pfnOpeningMovieFlag = pfnRead;
}

bool (*GetOpeningMovieFlagReader())()
{
    return s_pfnOpeningMovieFlag;
}

const char* GetSceneName(s32 iScene)
{
    switch (iScene) {
    case SCENE_BOOT: return "BOOT";
    case SCENE_TITLE: return "TITLE";
    case SCENE_VS: return "VS";
    case SCENE_TOWER: return "TOWER";
    case SCENE_STORY: return "STORY";
    case SCENE_OPENING_MOVIE: return "OPENING_MOVIE";
    case SCENE_LOGO: return "LOGO";
    default: return "UNKNOWN";
    }
}

void ResetSceneState()
{
    s_scene.iCurrent = SCENE_NONE;
    // 0 is not SCENE_REQUEST_NONE, so it counts as a pending request. If nothing replaced it, the
    // switcher would treat it as an unknown id and go to the logo.
    s_scene.iRequest = 0;
    std::memset(s_scene.aiParams, 0, sizeof(s_scene.aiParams));
}

void RequestScene(s32 iScene)
{
    s_scene.iRequest = iScene;
}

bool IsSceneRequested()
{
    return s_scene.iRequest != SCENE_REQUEST_NONE;
}

s32 GetRequestedScene()
{
    return s_scene.iRequest;
}

s32 GetCurrentScene()
{
    return s_scene.iCurrent;
}

void SetSceneParam(s32 iValue, s32 iIndex)
{
    if (iIndex >= 0 && iIndex < SCENE_PARAM_WORDS) {
        s_scene.aiParams[iIndex] = iValue;
    }
}

const s32* GetSceneParams()
{
    return s_scene.aiParams;
}

void SetSceneObserver(SceneObserver pfnObserver)
{
    s_sceneSwitcherPfnObserver = pfnObserver;
}

int SceneSwitcherProc(CTask* pSwitcher)
{
    // A request made elsewhere takes precedence over the running scene's result, which is then not
    // looked at in this update.
    if (!IsSceneRequested()) {
        DecideNextScene(pSwitcher);
    }
    StartRequestedScene(pSwitcher);
    return 0;
}

void DecideNextScene(CTask* pSwitcher)
{
    const s32 iResult = pSwitcher->GetResult();
    if (iResult == 0) {
        return;
    }
    // Cleared so that the same result does not choose a scene again in the next update.
    pSwitcher->ClearResult();
    RequestScene(NextSceneAfter(s_scene.iCurrent, iResult));
}

void StartRequestedScene(CTask* pSwitcher)
{
    if (!IsSceneRequested()) {
        return;
    }
    // Happens before the request is checked, so the old scene is gone even on the early returns
    // below.
    pSwitcher->KillChildren();
    const s32 iScene = s_scene.iRequest;
    if (!IsKnownScene(iScene)) {
        // Only replaces the request; the logo itself starts in the next update.
        RequestScene(SCENE_LOGO);
        return;
    }
    const TaskFunc pfnProc = s_apfnProcs[iScene];
    if (pfnProc == nullptr) {
        // No procedure was registered for it: end the run cleanly.
        std::fprintf(stderr, "scene %d (%s) has no procedure; the run ends here\n", iScene, GetSceneName(iScene));
        s_scene.iRequest = SCENE_REQUEST_NONE;
        SetQuitRequest();
        return;
    }
    CTask* pScene = nullptr;
    if (iScene == SCENE_OPENING_MOVIE) {
        // The movie task gets these fixed words instead of the parameter block, which is still
        // cleared below.
        pScene = CreateTask(pSwitcher, pfnProc, nullptr, reinterpret_cast<TaskWord>(kOpeningMovieName),
                            reinterpret_cast<TaskWord>(kOpeningMovieName), 0, 0);
    } else {
        pScene = CreateTaskWithParams(pSwitcher, pfnProc, nullptr, s_scene.aiParams);
    }
    if (pScene == nullptr) {
        return;  // every task record is taken: the request stays for the next frame
    }
    // The first scene has no predecessor, so no end is logged.
    if (s_scene.iCurrent != SCENE_NONE) {
        plat::LogSceneEvent(GetSceneName(s_scene.iCurrent), "end");
    }
    plat::LogSceneEvent(GetSceneName(iScene), "start");
    s_scene.iCurrent = iScene;
    s_scene.iRequest = SCENE_REQUEST_NONE;
    // Parameters serve one start only. Set them before the switcher runs, or they go to the scene
    // after.
    std::memset(s_scene.aiParams, 0, sizeof(s_scene.aiParams));
    // Called last, so the observer sees the new current scene and a request it makes is not
    // overwritten.
    if (s_sceneSwitcherPfnObserver != nullptr) {
        s_sceneSwitcherPfnObserver(iScene);
    }
}
