#include "data/flow_links.h"

namespace {

CLink<CFlowSceneLinks> s_scene("FlowScene");
CLink<CFlowStageLinks> s_stage("FlowStage");
CLink<CFlowWorldMapLinks> s_worldMap("FlowWorldMap");
CLink<CFlowMediaLinks> s_media("FlowMedia");

}  // namespace

void SetFlowSceneLinks(CFlowSceneLinks* pLinks) { s_scene.Set(pLinks); }
void SetFlowStageLinks(CFlowStageLinks* pLinks) { s_stage.Set(pLinks); }
void SetFlowWorldMapLinks(CFlowWorldMapLinks* pLinks) { s_worldMap.Set(pLinks); }
void SetFlowMediaLinks(CFlowMediaLinks* pLinks) { s_media.Set(pLinks); }

CFlowSceneLinks& FlowScene() { return s_scene.Get(); }
CFlowStageLinks& FlowStage() { return s_stage.Get(); }
CFlowWorldMapLinks& FlowWorldMap() { return s_worldMap.Get(); }
CFlowMediaLinks& FlowMedia() { return s_media.Get(); }
