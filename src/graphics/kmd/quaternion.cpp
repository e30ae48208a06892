/*
 * Converts rotation matrices and angles to quaternions and blends between two quaternions.
 * QuaternionFromAngles chains the pieces: angles become a matrix, the matrix a quaternion, and
 * that is normalised to remove rounding error. QuaternionSlerp gets its angle and sines from the
 * lane-wise vector helpers. Functions with a pOut parameter return it, so calls can be nested.
 */
#include "graphics/kmd/quaternion.h"

#include <bit>
#include <cmath>

namespace {

// Below this cosine the two rotations are far enough apart for a true slerp.
constexpr f32 kSlerpLinearCos = std::bit_cast<f32>(0x3F7FFF58u);  // 0.99999

}  // namespace

SimdVec VectorSin(SimdVec v)
{
    return SimdVec{std::sin(v[0]), std::sin(v[1]), std::sin(v[2]), std::sin(v[3])};
}

SimdVec VectorATan(SimdVec v)
{
    return SimdVec{std::atan(v[0]), std::atan(v[1]), std::atan(v[2]), std::atan(v[3])};
}

SimdVec VectorATan2(SimdVec y, SimdVec x)
{
    return SimdVec{std::atan2(y[0], x[0]), std::atan2(y[1], x[1]), std::atan2(y[2], x[2]),
                   std::atan2(y[3], x[3])};
}

Vector4* QuaternionFromMatrix(Vector4* pOut, const Matrix44& m)
{
    const f32 m00 = m.row[0].x, m01 = m.row[0].y, m02 = m.row[0].z;
    const f32 m10 = m.row[1].x, m11 = m.row[1].y, m12 = m.row[1].z;
    const f32 m20 = m.row[2].x, m21 = m.row[2].y, m22 = m.row[2].z;
    // 4w^2, 4x^2, 4y^2, 4z^2
    const f32 tw = 1.0f + m00 + m11 + m22;
    const f32 tx = 1.0f + m00 - m11 - m22;
    const f32 ty = 1.0f - m00 + m11 - m22;
    const f32 tz = 1.0f - m00 - m11 + m22;
    f32 x, y, z, w;
    // The four terms add up to 4, so the largest is at least 1 and the divisor s at least 2. A
    // half turn about x has m00 = 1 and m11 = m22 = -1: tw = 0, tx = 4, s = 4, giving x = 1 and
    // zeros elsewhere.
    if (tw >= tx && tw >= ty && tw >= tz) {
        const f32 s = 2.0f * std::sqrt(tw);
        w = 0.25f * s;
        x = (m12 - m21) / s;
        y = (m20 - m02) / s;
        z = (m01 - m10) / s;
    } else if (tx >= ty && tx >= tz) {
        const f32 s = 2.0f * std::sqrt(tx);
        x = 0.25f * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
        w = (m12 - m21) / s;
    } else if (ty >= tz) {
        const f32 s = 2.0f * std::sqrt(ty);
        y = 0.25f * s;
        x = (m01 + m10) / s;
        z = (m12 + m21) / s;
        w = (m20 - m02) / s;
    } else {
        const f32 s = 2.0f * std::sqrt(tz);
        z = 0.25f * s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        w = (m01 - m10) / s;
    }
    pOut->Set(x, y, z, w);
    return pOut;
}

Vector4* QuaternionNormalize(Vector4* pOut, const Vector4& q)
{
    const f32 fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Dividing by a zero length would fill the result with NaN.
    if (fLength == 0.0f) {
        pOut->Set(0.0f, 0.0f, 0.0f, 0.0f);
        return pOut;
    }
    pOut->Set(q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength);
    return pOut;
}

Vector4* QuaternionSlerp(Vector4* pOut, const Vector4& q0, const Vector4& q1, f32 t)
{
    f32 c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    f32 fSign = 1.0f;
    // q and -q are the same rotation, so a negative cosine is flipped here and q1's weight negated
    // below to take the shorter arc.
    if (c < 0.0f) {
        c = -c;
        fSign = -1.0f;
    }
    f32 w0, w1;
    // This bound keeps the sine divisor away from zero, and a cosine rounded above 1 goes to the
    // linear branch instead of a negative square root.
    if (c < kSlerpLinearCos) {
        const f32 fSinOmega = std::sqrt(1.0f - c * c);
        const f32 fOmega = SimdGetX(VectorATan2(SimdSplat(fSinOmega), SimdSplat(c)));
        // One call yields both numerators and the divisor; the fourth lane is unused. For c = 0
        // and t = 0.5 both weights are sin(45°) / sin(90°), about 0.707.
        const SimdVec s = VectorSin(SimdSet((1.0f - t) * fOmega, t * fOmega, fOmega, 0.0f));
        w0 = s[0] / s[2];
        w1 = s[1] / s[2];
    } else {
        w0 = 1.0f - t;
        w1 = t;
    }
    w1 *= fSign;
    pOut->Set(q0.x * w0 + q1.x * w1, q0.y * w0 + q1.y * w1, q0.z * w0 + q1.z * w1, q0.w * w0 + q1.w * w1);
    return pOut;
}

Vector4* QuaternionFromAngles(Vector4* pOut, const Vector4& angles)
{
    Matrix44 m;
    MakeRotationMatrixFromVec(&m, angles);
    Vector4 q;
    QuaternionFromMatrix(&q, m);
    return QuaternionNormalize(pOut, q);
}
