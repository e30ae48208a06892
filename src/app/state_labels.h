// The program's state label (platform/state_label.h): "scene/screen", read
// once a pass from the scenes' own state, e.g. "title/menu",
// "worldmap/quest_board", "stage/play", "stage/result".
#pragma once

// The label of this pass (a static buffer, valid until the next call).
const char* ComposeStateLabel();
// Makes ComposeStateLabel the program's label source.
void InstallStateLabels();
