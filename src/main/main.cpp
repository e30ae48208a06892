// The process entry: the game's services are registered, then the entry
// point runs. The program takes no command-line options; the entry point is
// given only the instance handle.
#include "cmain.h"
#include "game_services.h"

int main()
{
    RegisterGameServices();
    return WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT);
}
