// The save machine and the settings behind the program's save host (see cgamesavehost.h).
#include "data/cgamesavehost.h"

#include "data/config_data.h"
#include "data/save_machine.h"

namespace {

CGameSaveHost g_Host;

}  // namespace

CGameSaveHost& GetGameSaveHost() { return g_Host; }

void CGameSaveHost::StartSystemLoad() { ::StartSystemLoad(); }

s32 CGameSaveHost::SystemSaveLoadProc() { return ::SystemSaveLoadProc(); }

void CGameSaveHost::EndSystemSaveLoad() { ::EndSystemSaveLoad(); }

s32 CGameSaveHost::GetScreenSizeIndex() { return ::GetScreenSizeIndex(); }

s32 CGameSaveHost::GetWindowMode() { return ::GetWindowMode(); }

void CGameSaveHost::UpdateDeviceFollow() { ::UpdateDeviceFollow(); }
