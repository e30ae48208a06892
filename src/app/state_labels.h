// The program's state label (platform/state_label.h): "scene/screen", read
// once a pass from the scenes' own state, e.g. "title/menu",
// "worldmap/quest_board", "stage/play", "stage/result".
#pragma once

#include "base/types.h"
#include "platform/state_label.h"

// The label of this pass (a static buffer, valid until the next call).
const char* ComposeStateLabel();
// The checksum of the game's state: the game-wide state block, the game
// data block (the party's levels among it), every flag store, each party
// member's current form's level, HP and position, and the game clock's time
// and pass (the state log's pass without a game clock).
u64 ComposeStateChecksum();
// Where the living foe nearest the leader stands against the play camera
// and the leader (plat::FoeSight; no foe off a fight's play).
plat::FoeSight ComposeFoeSight();
// Makes ComposeStateLabel the program's label source,
// ComposeStateChecksum its checksum source and ComposeFoeSight its sight
// source.
void InstallStateLabels();
