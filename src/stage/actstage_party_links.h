// The running stage's answers to the party and its pad brain
// (CPartyStageLinks): the stage's camera manager and field, the camera
// manager's calls, the in-stage display's status records and counters, the
// stage jingle and the item counts.
#pragma once

#include "chara/party_links.h"

CPartyStageLinks* GetActStagePartyLinks();
