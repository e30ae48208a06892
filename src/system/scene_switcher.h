// The scene switcher: a child of the root task that keeps exactly one scene
// task as its own child and replaces it when a scene is requested.
//
//   RequestScene(SCENE_BOOT);             // the root's first frame
//   SceneSwitcherProc(pSwitcher);         // every frame (update slot)
//
// A scene ends by posting a non-zero result to the switcher and killing
// itself; the switcher reads the result in its next update, decides the next
// scene from the current one and starts it in the same update:
//
//   1 boot -> 8 logo -> 6 opening movie ("OpeningMovie" set) or 2 title
//   2 title -> the scene the title posted (3, 4, 5 or 6)
//   3 VS, 4 tower, 5 story, 6 opening movie -> 2 title
//
// Scene tasks live in higher layers: each scene id's procedure is registered
// with SetSceneProc by the composition root. A requested id outside the table
// leads to the logo. A known scene whose procedure is not registered (the
// composition root registers every scene's) ends the run cleanly: one line naming the scene
// goes to standard error and the quit request is set.
//
// Everything runs in "MainThread" task updates (and at start-up); no lock.
#pragma once

#include "system/ctask.h"
#include "base/types.h"

enum SceneId : s32 {
    SCENE_NONE = 0,
    SCENE_BOOT = 1,
    SCENE_TITLE = 2,
    SCENE_VS = 3,
    SCENE_TOWER = 4,
    SCENE_STORY = 5,
    SCENE_OPENING_MOVIE = 6,
    SCENE_LOGO = 8,
};
constexpr s32 SCENE_ID_MAX = 8;
constexpr s32 SCENE_REQUEST_NONE = -1;
constexpr s32 SCENE_PARAM_SIZE = TASK_USER_AREA_SIZE;
constexpr s32 SCENE_PARAM_WORDS = SCENE_PARAM_SIZE / 4;

// What the switcher needs of higher layers: the scene procedures (post-update
// slot) and the flag that sends the logo to the opening movie. Scene 6 is the
// movie task, given the words "OPENING", "OPENING", 0, 0.
void SetSceneProc(s32 iScene, TaskFunc pfnProc);  // ids 1..8; others ignored
TaskFunc GetSceneProc(s32 iScene);                // null when none
void ClearSceneProcs();
void SetOpeningMovieFlagReader(bool (*pfnRead)());
// The reader of the "OpeningMovie" flag; null when none is set.
bool (*GetOpeningMovieFlagReader())();

// "BOOT", "TITLE", ... for a scene id; "UNKNOWN" for others.
const char* GetSceneName(s32 iScene);

// Current 0, request 0 (replaced by 1 before the switcher first runs), block cleared.
void ResetSceneState();
void RequestScene(s32 iScene);
bool IsSceneRequested();
s32 GetRequestedScene();
s32 GetCurrentScene();
// Word iIndex (0..15) of the block handed to the next scene; others ignored.
void SetSceneParam(s32 iValue, s32 iIndex);
const s32* GetSceneParams();

// Observer of every scene started (diagnostics and tests); null removes it.
typedef void (*SceneObserver)(s32 iScene);
void SetSceneObserver(SceneObserver pfnObserver);

// The switcher's update.
int SceneSwitcherProc(CTask* pSwitcher);
// The current scene's posted result: 0 nothing; otherwise cleared and the
// next scene requested.
void DecideNextScene(CTask* pSwitcher);
// Kills the switcher's children and starts the requested scene.
void StartRequestedScene(CTask* pSwitcher);
