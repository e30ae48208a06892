// The running stage's answers to its events and event sequences
// (CEventStageLinks): the party, the placed objects, the dropped items and
// the in-stage display of the stage object.
#pragma once

#include "stage/event_links.h"

CEventStageLinks& GetActStageEventLinks();
