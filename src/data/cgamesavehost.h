// The save machine (save_machine.h) and the settings block (config_data.h)
// as the program's start-up and frame loop see them (system/program_hooks.h):
// the system file is loaded before the window exists, the saved screen size
// and window mode choose the window, and the input device follows the game
// pad once a frame. The composition root registers it.
#pragma once

#include "system/program_hooks.h"

class CGameSaveHost : public CSystemSaveHost {
public:
    void StartSystemLoad() override;
    s32 SystemSaveLoadProc() override;
    void EndSystemSaveLoad() override;
    s32 GetScreenSizeIndex() override;
    s32 GetWindowMode() override;
    void UpdateDeviceFollow() override;
};

CGameSaveHost& GetGameSaveHost();
