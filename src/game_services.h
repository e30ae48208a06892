// The game's services registered with the layers below them, before the
// entry point runs:
//
//   int main() { RegisterGameServices(); return WinMain(...); }
//
// The save host: the system file read before the window exists (from the
// data folder of the settings file), the saved screen size and window mode,
// the input device's game-pad follow each frame (data/cgamesavehost.h).
// The renderer: its program hooks and its view of the device (render_hooks.h),
// the camera's viewport. The scene hooks of the loader: the data and content
// folders of the file-name registry and of the save files after the settings
// file is read, and the loader's reset in the system start-up. The pack
// builders of textures, motions and camera motions, and the loading glue of
// the text tables.
//
// Not registered here yet: the rest of the scene hooks (root task, notice
// window, mouse rectangles, stage pause menu, platform callbacks) and the
// device clients (effects, face portraits); their defaults stay in place.
#pragma once

#include "system/program_hooks.h"

// The scene hooks this library answers; the others keep their defaults.
class CGameSceneHooks : public CSceneHooks {
public:
    void SetDataFolders(const char* pszDataPath, const char* pszDlcPath) override;
    void ResetLoader() override;
};

CGameSceneHooks& GetGameSceneHooks();

// Registers everything above; nothing is created or allocated. Call it
// between runs of the program, never while one runs.
void RegisterGameServices();
