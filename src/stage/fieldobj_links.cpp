#include "stage/fieldobj_links.h"

namespace {

CStageObjectLinks s_default;
CStageObjectLinks* s_pLinks = &s_default;

}  // namespace

void SetStageObjectLinks(CStageObjectLinks* pLinks) { s_pLinks = pLinks != nullptr ? pLinks : &s_default; }

CStageObjectLinks& StageObjectLinks() { return *s_pLinks; }
