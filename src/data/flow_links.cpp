/*
 * Keeps the one registered scene link and answers it through FlowScene.
 */
#include "data/flow_links.h"

namespace {

CLink<CFlowSceneLinks> s_scene("FlowScene");

}  // namespace

void SetFlowSceneLinks(CFlowSceneLinks* pLinks) { s_scene.Set(pLinks); }
CFlowSceneLinks& FlowScene() { return s_scene.Get(); }
