// The field probes the game cameras make to keep their eye out of walls,
// ceilings and floors: one query each, no cast, radius 0.
#pragma once

#include "base/types.h"
#include "system/vector.h"

class CFieldCtrl;

// A wall between the points (mask 0x20800000); *pHit the hit point.
// bObjects adds the placed objects' meshes (switch 1).
bool CameraWallProbe(CFieldCtrl* pField, const Vector4& from, const Vector4& to, bool bObjects, u8 uSingleRay,
                     Vector4* pHit);
// A ceiling between the points, stage meshes only.
bool CameraCeilingProbe(CFieldCtrl* pField, const Vector4& from, const Vector4& to, Vector4* pHit);
// Ground between the points: bMesh tests the ground meshes (a normal is
// wanted), else the height grids. bObjects adds the placed objects.
bool CameraGroundProbe(CFieldCtrl* pField, const Vector4& from, const Vector4& to, bool bMesh, bool bObjects,
                       Vector4* pHit);
