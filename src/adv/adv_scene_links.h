// What the flows get of the story scenes: the scene task they start as a
// child (registered by the composition root as the "FlowScene" link).
#pragma once

#include "data/flow_links.h"

CFlowSceneLinks& GetAdvFlowSceneLinks();
