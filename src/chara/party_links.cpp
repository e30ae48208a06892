// The party's upward link to the action stage.
#include "chara/party_links.h"

namespace {

CLink<CPartyStageLinks> s_partyStageLink("PartyStage");

}  // namespace

CLink<CPartyStageLinks>& PartyStageLink() { return s_partyStageLink; }
void SetPartyStageLinks(CPartyStageLinks* pLinks) { s_partyStageLink.Set(pLinks); }
