// CGameCamera::AvoidWalls: a wall between target and eye pulls the eye in
// front of it; otherwise a low ceiling or a high floor pushes it down or up.
#include <cmath>

#include "stage/camera_probes.h"
#include "stage/cgamecamera.h"

// The probes run in a fixed order and the first that applies decides the pose; the outputs are
// filled beforehand, so an early return leaves them valid.
void CGameCamera::AvoidWalls(const Vector4& eye, const Vector4& target, const Vector4& /*desiredEye*/,
                             const Vector4& /*desiredTarget*/, const Vector4& /*prevEye*/,
                             const Vector4& /*prevTarget*/, Vector4* pEye, Vector4* pTarget, bool* pbHit)
{
    *pEye = eye;
    *pTarget = target;
    *pbHit = false;
    if (m_pField == nullptr) {
        return;
    }
    Vector4 e = eye;
    Vector4 t = target;
    e.w = 0.0f;
    t.w = 0.0f;
    Vector4 u;
    Vec4Normalize3(&u, t.Sub(e));
    const Vector4 u3(u.x * 3.0f, u.y * 3.0f, u.z * 3.0f, 0.0f);

    Vector4 hit;
    // The ray runs 3 units past the eye, so a wall just behind it counts too; adding u3 to the hit
    // puts the eye 3 units on the target's side.
    if (CameraWallProbe(m_pField, t, e.Sub(u3), true, 1, &hit)) {
        const Vector4 c(hit.x + u3.x, hit.y + u3.y, hit.z + u3.z, 0.0f);
        const f32 fFull = Vec4Distance3(t, e);
        // The share of the line the eye gave up: moved 100 of 400 units, f is 0.25 and the
        // target's height goes a quarter of the way to the new eye's.
        const f32 f = fFull > 0.0f ? Vec4Distance3(c, e) / fFull : 0.0f;
        Vector4 ground;
        Vector4 newEye = c;
        if (CameraGroundProbe(m_pField, c, Vector4(c.x, c.y - 50.0f, c.z, 0.0f), true, true, &ground)) {
            newEye.Set(ground.x, ground.y + 50.0f, ground.z, 0.0f);
        }
        Vector4 newTarget = t;
        newTarget.y = newEye.y * f + t.y * (1.0f - f);
        *pEye = newEye;
        *pTarget = KeepFacing(newEye, newTarget, e, t);
        *pbHit = true;
        return;
    }
    Vector4 ceiling;
    if (CameraCeilingProbe(m_pField, t, Vector4(e.x, e.y + 50.0f, e.z, 0.0f), &ceiling) &&
        e.y > ceiling.y - 50.0f) {
        pEye->Set(ceiling.x, ceiling.y - 50.0f, ceiling.z, 0.0f);
        *pbHit = true;
        return;
    }
    Vector4 ground;
    // Only an eye at most 50 units above the target is lifted: over ground at 80, an eye at 100
    // goes to 130.
    if (CameraGroundProbe(m_pField, t, Vector4(e.x, e.y - 50.0f, e.z, 0.0f), false, true, &ground) &&
        e.y <= t.y + 50.0f && ground.y + 50.0f > e.y) {
        pEye->Set(ground.x, ground.y + 50.0f, ground.z, 0.0f);
        *pbHit = true;
    }
}
