// The process entry: the composition root runs the whole program. The
// program takes no command-line options.
#include "app/composition_root.h"

int main()
{
    return RunGame();
}
