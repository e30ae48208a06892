/*
 * Turns the cameras' line tests into field queries and the field's answers into yes or no. Each
 * probe fills a cleared query with the two points and passes the caller's hit pointer on to the
 * field; normals and attributes land in locals and are dropped.
 */
#include "stage/camera_probes.h"

#include "stage/cfieldctrl.h"

namespace {

constexpr u32 kCameraWallMask = 0x20800000u;

CTouchQuery MakeQuery(const Vector4& from, const Vector4& to, u8 uSingleRay)
{
    CTouchQuery q;
    q.Clear();
    q.Set(from, to, nullptr, 0.0f, 0, uSingleRay, 0, 0.0f);
    return q;
}

}  // namespace

bool CameraWallProbe(CFieldCtrl* pField, const Vector4& from, const Vector4& to, bool bObjects, u8 uSingleRay,
                     Vector4* pHit)
{
    const CTouchQuery q = MakeQuery(from, to, uSingleRay);
    Vector4 normal;
    u32 uAttribute = 0;
    return pField->TestWalls(q, pHit, &normal, &uAttribute, kCameraWallMask, bObjects, bObjects ? 1 : 0) != 0;
}

bool CameraCeilingProbe(CFieldCtrl* pField, const Vector4& from, const Vector4& to, Vector4* pHit)
{
    const CTouchQuery q = MakeQuery(from, to, 0);
    Vector4 normal;
    return pField->TestCeilings(q, pHit, &normal, false, 0) != 0;
}

bool CameraGroundProbe(CFieldCtrl* pField, const Vector4& from, const Vector4& to, bool bMesh, bool bObjects,
                       Vector4* pHit)
{
    const CTouchQuery q = MakeQuery(from, to, 0);
    Vector4 normal;
    // The normal is never read: its pointer being null or not is what picks the kind of ground.
    const u32 uFlags = pField->ProbeGround(q, pHit, bMesh ? &normal : nullptr, nullptr, bObjects, bObjects ? 1 : 0);
    return (uFlags & FIELD_HIT_GROUND) != 0;
}
