/*
 * Hands out the story scene's task through one static object behind an abstract interface.
 */
#include "adv/adv_scene_links.h"

#include "adv/adv_scene.h"

namespace {

class CAdvFlowSceneLinks final : public CFlowSceneLinks {
public:
    TaskFunc GetAdvSceneTask() override { return AdvSceneTask; }
};

CAdvFlowSceneLinks s_links;

}  // namespace

CFlowSceneLinks& GetAdvFlowSceneLinks() { return s_links; }
