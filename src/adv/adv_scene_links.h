// What the title screen gets of the story scenes: the scene task it starts
// as a child for the tower intro (registered by the composition root as the
// "FlowScene" link).
#pragma once

#include "data/flow_links.h"

CFlowSceneLinks& GetAdvFlowSceneLinks();
