/*
 * Builds the pose matrices that place portrait parts and keeps the current world matrix they
 * combine into. FaceSetWorldPose starts afresh from one pose, FaceMulWorldPose puts a further pose
 * in front of what is there, and FaceApplyWorld hands the result to the backend; changing the
 * matrix alone does not reach the backend. There is a single saved copy, so a second FaceSaveWorld
 * before the restore replaces the first.
 */
#include "portrait/face_world.h"

#include <cmath>
#include <cstring>

#include "portrait/face_backend.h"

namespace {

f32 g_matWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
f32 g_matWorldSaved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Sine and cosine of an angle in degrees, converted in single precision;
// an angle of exactly 0 gives a sine of exactly 0.
void SinCos(f32 fDegrees, f32* pSin, f32* pCos)
{
    const f32 fRad = fDegrees * 3.1415927f / 180.0f;
    *pSin = fDegrees != 0.0f ? std::sin(fRad) : 0.0f;
    *pCos = std::cos(fRad);
}

}  // namespace

void FacePoseMatrix(f32* m, f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 ox, f32 oy, f32 oz,
                    bool bDepthShift)
{
    f32 sx, cx, sy, cy, sz, cz;
    SinCos(ax, &sx, &cx);
    SinCos(ay, &sy, &cy);
    SinCos(az, &sz, &cz);
    // The upper 3×3 is Rx × Ry × Rz, so with row vectors a point turns about x first, then y, then
    // z. With ax = 90 and the others 0, m[6] is −1 and (0, 1, 0) goes to (0, 0, −1).
    const f32 sysx = sy * sx;
    const f32 cxsy = cx * sy;
    m[0] = cy * cz;
    m[1] = -cy * sz;
    m[2] = sy;
    m[3] = 0.0f;
    m[4] = cx * sz + cz * sysx;
    m[5] = cz * cx - sz * sysx;
    m[6] = -cy * sx;
    m[7] = 0.0f;
    m[8] = sz * sx - cz * cxsy;
    m[9] = cz * sx + sz * cxsy;
    m[10] = cx * cy;
    m[11] = 0.0f;
    const f32 ozShifted = bDepthShift ? oz - FACE_DEPTH_SHIFT : oz;
    // Chosen so that the pivot itself lands on pivot + offset whatever the angles. For pivot (0,
    // 10, 0), az = 90 and no offset, m[12] is −10 and m[13] is 10, which sends (0, 10, 0) back to
    // (0, 10, 0).
    m[12] = px + ox - (px * m[0] + py * m[4] + pz * m[8]);
    m[13] = py + oy - (px * m[1] + py * m[5] + pz * m[9]);
    m[14] = pz + ozShifted - (px * m[2] + py * m[6] + pz * m[10]);
    m[15] = 1.0f;
}

void FaceSetWorldPose(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 ox, f32 oy, f32 oz)
{
    FacePoseMatrix(g_matWorld, px, py, pz, ax, ay, az, ox, oy, oz, true);
}

void FaceMulWorldPose(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 ox, f32 oy, f32 oz)
{
    f32 matPose[16];
    FacePoseMatrix(matPose, px, py, pz, ax, ay, az, ox, oy, oz, false);
    // The new pose is the left factor, so it acts on a point before the poses already in the
    // matrix.
    FaceMatrixMultiply(g_matWorld, matPose, g_matWorld);
}

void FaceMatrixMultiply(f32* pOut, const f32* pA, const f32* pB)
{
    // Summed in a local array because FaceMulWorldPose passes the same matrix as factor and
    // result; writing in place would overwrite elements still to be read.
    f32 r[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            f32 s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += pA[row * 4 + k] * pB[k * 4 + col];
            }
            r[row * 4 + col] = s;
        }
    }
    std::memcpy(pOut, r, sizeof(r));
}

void FaceSaveWorld()
{
    std::memcpy(g_matWorldSaved, g_matWorld, sizeof(g_matWorld));
}

void FaceRestoreWorld()
{
    std::memcpy(g_matWorld, g_matWorldSaved, sizeof(g_matWorld));
}

void FaceApplyWorld()
{
    FaceHostSetWorldMatrix(FaceGetHostContext(), g_matWorld);
}

void FaceCopyWorld(f32* pOut)
{
    std::memcpy(pOut, g_matWorld, sizeof(g_matWorld));
}

f32* FaceCopyWorldEnd(f32* pOut)
{
    FaceCopyWorld(pOut);
    return pOut + 16;
}

const f32* FaceGetWorld()
{
    // This is the live matrix, not a snapshot: later pose calls show through the pointer.
    return g_matWorld;
}
