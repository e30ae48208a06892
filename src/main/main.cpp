// The process entry: the program takes no command-line options; the entry
// point is given only the instance handle.
#include "cmain.h"

int main()
{
    return WinMain(plat::GetProcessInstance(), nullptr, "", plat::SHOW_DEFAULT);
}
