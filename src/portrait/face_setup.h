// Finishing an instance after its textures and maps are registered.
#pragma once

#include "base/types.h"
#include "portrait/face_instance.h"

// Builds the drawing data (meshes, draw records) of an instance for its
// model type: 1, or 0 on failure. Provided by the mesh build.
s32 FaceBuildDrawData(FaceInstance* pInst, s32 nModelType);

// Draw data, automatic-animation state, lip-sync channels 5, 6, 7, the
// block's settings and channel waves, and its look ranges: 1, or 0 when
// the draw data or the automatic state could not be built (the host then
// destroys the instance).
s32 FaceSetup(FaceInstance* pInst);
