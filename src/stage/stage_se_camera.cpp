/*
 * Answers the sound layer's listener queries by looking the camera manager up anew on each call,
 * keeping no pointer to it.
 */
#include "stage/stage_se_camera.h"

#include "stage/ccameramgr.h"

namespace {

CStageSeCamera s_seCamera;

}  // namespace

bool CStageSeCamera::HasCameraMgr()
{
    return GetCameraMgr() != nullptr;
}

bool CStageSeCamera::GetCameraPosition(Vector3* pOut)
{
    const CCameraMgr* pMgr = GetCameraMgr();
    const CCamera* pCamera = pMgr != nullptr ? pMgr->GetCamera(nullptr) : nullptr;
    // On failure pOut is left as it was.
    if (pCamera == nullptr || pOut == nullptr) {
        return false;
    }
    Vector4 position;
    pCamera->GetPosition(&position);
    pOut->CopyFrom(position);
    return true;
}

CStageSeCamera* GetStageSeCamera()
{
    return &s_seCamera;
}
