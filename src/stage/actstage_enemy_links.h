// The running stage's answers to its enemies and enemy scenes
// (CEnemyStageLinks): the event controller's clause tests and tallies, the
// item drops, the mini-map points, the party's leader and accumulators.
#pragma once

#include "chara/enemy_links.h"

CEnemyStageLinks* GetActStageEnemyLinks();
