// The composition root: the one place that creates, registers and tears
// down the game's services. Lower layers reach higher ones only through the
// upward links of base/link.h; this file registers every link of the game,
// all of them listed in one table with their owners: the links, the pack
// object builders, the scene switcher's scene procedures, its opening-movie
// flag reader and the logos' movie task. A call down or sideways (within
// one library) is a plain call, never a link; a setter left for it only
// puts a test's stand-in in place. The party and the shots reach the
// stage's field and camera manager through their own links; the field,
// camera manager and item controller that the stage hands down to the
// enemies are data those pass back into their links, not registrations.
//
//   int main() { return RunGame(); }
//
// RunGame composes the services, fills the start-up tables, starts the game
// platform, runs the entry point, then stops the platform and takes every
// registration back. Tests start the same program through ComposeGame with
// the fakes they need given in GameServiceOverrides.
#pragma once

#include "base/types.h"
#include "system/program_hooks.h"

class CDataSoundLinks;
class CDataUiLinks;
class CDataGameLinks;
class CLoadingScreenLinks;
class CSubtitleLinks;
class CBootGroupLinks;

struct LinkRow {
    const char* pszName;   // the link's name (base/link.h)
    const char* pszOwner;  // what implements it
};

// The table of every upward link of the game.
const LinkRow* GetLinkTable(s32* piCount);

// Services a test replaces; null keeps the game's own.
struct GameServiceOverrides {
    CSystemSaveHost* pSaveHost = nullptr;
    CRenderHooks* pRenderHooks = nullptr;
    CSceneHooks* pSceneHooks = nullptr;
    CDeviceClientHooks* pDeviceClientHooks = nullptr;
    CDataSoundLinks* pDataSound = nullptr;
    CDataUiLinks* pDataUi = nullptr;
    CDataGameLinks* pDataGame = nullptr;
    CLoadingScreenLinks* pLoadingScreen = nullptr;
    CSubtitleLinks* pSubtitle = nullptr;
    CBootGroupLinks* pBootGroup = nullptr;
};

// Registers every implemented link (and the pack object builders) and marks
// them implemented, so a debug build aborts when one of them answers from
// its default. Call it between runs of the program, never while one runs.
void ComposeGame(const GameServiceOverrides* pOverrides = nullptr);
// Every registration taken back and the marks cleared.
void DecomposeGame();

// The names of the links that the table marks implemented but that are not
// registered, and of listed links missing from the table; at most iCapacity
// are written. The number found.
s32 FindUnwiredLinks(const char** ppszNames, s32 iCapacity);
// Writes each of them to the error stream; true when there is none.
bool ReportUnwiredLinks();

// The whole process: compose, the start-up tables, the game platform, the
// entry point, the platform stopped, decompose. The entry point's result.
int RunGame();

// The scene hooks this root answers, each from its owner: the root task and
// the scene state, the help texts (the quit question's "CLOSE_TEXT"), the
// mouse rectangles, the notice window and the action stage's pause menu.
class CGameSceneHooks : public CSceneHooks {
public:
    const char* GetHelpText(const char* pszKey) override;
    void StartRootTask() override;
    void ResetSceneState() override;
    s32 RequestStagePauseMenu() override;
    void ResetMouseRects() override;
    bool IsNoticeWindowAvailable() override;
    bool IsNoticeWindowOpen() override;
    bool OpenNoticeWindow(const char* pszText) override;
};

// Takes one registration back by its table name (diagnostics and tests of
// the wiring); false for a name the table does not have.
bool RemoveRegistration(const char* pszName);
