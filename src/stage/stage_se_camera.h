// The sound layer's view of the stage camera: positional sound effects are
// measured against the active camera of the registered camera manager.
// The composition root registers the object with SetSeCameraLinks.
#pragma once

#include "sound/se_slots.h"

class CStageSeCamera final : public CSeCameraLinks {
public:
    // True once a camera manager is registered (GetCameraMgr).
    bool HasCameraMgr() override;
    // The active camera's position; false without a manager or camera.
    bool GetCameraPosition(Vector3* pOut) override;
};

// The one object the root registers for the "SeCamera" link.
CStageSeCamera* GetStageSeCamera();
