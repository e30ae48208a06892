// The running stage's answers to the in-stage display (ActUiCtrl peers):
// the party's live queries, the pause menu and the result screen objects,
// and the tower run's kept floor.
#pragma once

#include "stage/actui_links.h"

ActUiCtrl::CActUiPeers* GetActStagePeers();
