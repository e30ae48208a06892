// The program's entry: WinMain surveys the display, reads the settings file,
// loads the system save before any window exists, chooses the window size
// and mode, creates the window, starts every runtime service in a fixed
// order, runs the frame loop until the exit flag is set and shuts the
// services down in a fixed order.
//
// The program has no command-line options: of the entry's arguments only
// the instance handle is used.
//
// The state, paths and helpers this unit shares with the rest of the game
// (AppState, ReadSettings, GetDataPath, GetDlcPath, JoinPath, MakeDataPath,
// FormatText64, ChooseDisplaySize, the quit request and exit flag) live in
// system/app_state.h so that every library can reach them; they are part of
// this interface.
#pragma once

#include "platform/window.h"
#include "system/app_state.h"
#include "base/types.h"

// 1 when the window or the device cannot be created, else 0 after shutdown.
int WinMain(plat::InstanceHandle hInstance, plat::InstanceHandle hPrevInstance, const char* pszCommandLine,
            int iShowCommand);

// Everything before the frame loop: the survey, the settings (their data
// and content folders handed to the scene hooks), the system save, the
// size, the window, InitGame, the task draw pass on. 1 when the window or
// the device cannot be created (nothing to shut down then), else 0.
int StartProgram(plat::InstanceHandle hInstance);

// One pass of the frame loop: the quit request becomes the exit flag,
// messages are pumped, a minimised window pauses, then (unless a display
// change is running) the frame is begun, the task frame runs (unless
// paused), the frame is composed, ended, presented and paced; then the
// display-change machine, the delayed pause, the present switch and (unless
// a display change was running) the error box are stepped.
void RunFramePass();

// Start-up: clears the quit request, sets the decide and cancel keys, then
// InitSystems and StartGameTasks. False when the device cannot be created.
bool InitGame();
// The memory arena, the back-buffer size and mode, the render pass mode and
// off-screen format, the game shader's defaults, InitSystem (device,
// services), the default shader constant, the decide and cancel keys, frame
// rate mode 0, the random seed, the asynchronous file reader, the sprite
// state, the fixed arenas, the portrait runtime, the loader, the resident
// pack registry, the renderer's recovery, the scene state and the mouse
// hook. -1 when the device cannot be created (the list stops there), else 0.
s32 InitSystems();
// The root task (created here only, once), then the mouse rectangles reset.
void StartGameTasks();

// A root task still alive killed (KillRootTask), then ReleaseGameResources,
// then ShutdownSystems.
void ShutdownGame();
// The mouse rectangles reset, the start-up shader pack released.
void ReleaseGameResources();
// The sprite resources, the fixed arenas, TermSystem, the memory arena.
void ShutdownSystems();

// The boot scene's shader pack "shader/initLoad.cat": read whole into a
// block of the memory arena and handed to the shader bank. False when the
// file cannot be opened or read, or no block can be had (nothing is kept).
bool LoadStartupShaderPack();
void ReleaseStartupShaderPack();
