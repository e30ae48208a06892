#include "system/matrix_fast.h"

#include "system/float_math.h"

namespace {

constexpr SimdVec kMatrixFastAxisW = {0.0f, 0.0f, 0.0f, 1.0f};

// a x b on x, y, z; w = 0.
SimdVec Cross3(SimdVec a, SimdVec b)
{
    const SimdVec a1 = __builtin_shufflevector(a, a, 1, 2, 0, 3);
    const SimdVec b1 = __builtin_shufflevector(b, b, 1, 2, 0, 3);
    const SimdVec c = a * b1 - a1 * b;  // (z, x, y) of the cross product
    return SimdSetW(__builtin_shufflevector(c, c, 1, 2, 0, 3), 0.0f);
}

SimdMat Transposed(const SimdMat& m)
{
    const SimdVec t0 = __builtin_shufflevector(m.r[0], m.r[1], 0, 4, 1, 5);  // m00 m10 m01 m11
    const SimdVec t1 = __builtin_shufflevector(m.r[2], m.r[3], 0, 4, 1, 5);  // m20 m30 m21 m31
    const SimdVec t2 = __builtin_shufflevector(m.r[0], m.r[1], 2, 6, 3, 7);  // m02 m12 m03 m13
    const SimdVec t3 = __builtin_shufflevector(m.r[2], m.r[3], 2, 6, 3, 7);  // m22 m32 m23 m33
    return SimdMat{{__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
                    __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)}};
}

}  // namespace

Matrix44* Mat44LookAtStore(Matrix44* pOut, const Vector4& eye, const Vector4& target, const Vector4& up)
{
    return SimdStoreMat(pOut, Mat44LookAt(SimdLoad(eye), SimdLoad(target), SimdLoad(up)));
}

SimdMat Mat44LookAt(SimdVec eye, SimdVec target, SimdVec up)
{
    return Mat44LookTo(eye, eye - target, up);
}

SimdMat Mat44LookTo(SimdVec eye, SimdVec back, SimdVec up)
{
    const SimdVec z = SimdNormalize3(back);
    const SimdVec x = SimdNormalize3(Cross3(up, z));
    const SimdVec y = Cross3(z, x);
    // The basis as columns, the eye moved into row 3.
    SimdMat basis{{SimdSetW(x, 0.0f), SimdSetW(y, 0.0f), SimdSetW(z, 0.0f), kMatrixFastAxisW}};
    basis = Transposed(basis);
    basis.r[3] = SimdSet(-SimdGetX(SimdDot3(x, eye)), -SimdGetX(SimdDot3(y, eye)), -SimdGetX(SimdDot3(z, eye)),
                         1.0f);
    return basis;
}

Matrix44* Mat44PerspectiveFovStore(Matrix44* pOut, f32 fFovY, f32 fAspect, f32 fNear, f32 fFar)
{
    return SimdStoreMat(pOut, Mat44PerspectiveFov(fFovY, fAspect, fNear, fFar));
}

SimdMat Mat44PerspectiveFov(f32 fFovY, f32 fAspect, f32 fNear, f32 fFar)
{
    f32 s, c;
    SinCos(fFovY / 2.0f, &s, &c);
    const f32 h = c / s;
    const f32 w = h / fAspect;
    const f32 q = fFar / (fNear - fFar);
    return SimdMat{{SimdSet(w, 0.0f, 0.0f, 0.0f), SimdSet(0.0f, h, 0.0f, 0.0f), SimdSet(0.0f, 0.0f, q, -1.0f),
                    SimdSet(0.0f, 0.0f, q * fNear, 0.0f)}};
}

Matrix44* Mat44Inverse(Matrix44* pOut, const Matrix44& m)
{
    return SimdStoreMat(pOut, Mat44InverseDet(SimdLoadMat(m), nullptr));
}

// Cofactors from 2 x 2 sub-determinants. With the transpose t (columns of m
// as rows), pair the upper two rows of t against the lower two: for each pair
// of m's columns (i, j) the vector D_ij holds the minor of rows 2, 3 of m in
// its first two lanes and the minor of rows 0, 1 in its last two. Each row of
// the adjugate is then three products of a column of m with such vectors.
SimdMat Mat44InverseDet(const SimdMat& m, SimdVec* pDet)
{
    const SimdMat t = Transposed(m);  // t.r[j] = column j of m = (m0j, m1j, m2j, m3j)

    // Per column j: X_j = (m2j, m2j, m0j, m0j), Y_j = (m3j, m3j, m1j, m1j),
    // K_j = (m1j, m0j, m3j, m2j).
    SimdVec X[4], Y[4], K[4];
    for (s32 j = 0; j < 4; ++j) {
        X[j] = __builtin_shufflevector(t.r[j], t.r[j], 2, 2, 0, 0);
        Y[j] = __builtin_shufflevector(t.r[j], t.r[j], 3, 3, 1, 1);
        K[j] = __builtin_shufflevector(t.r[j], t.r[j], 1, 0, 3, 2);
    }
    // D_ij = (c, c, s, s): c the minor of rows 2, 3, s of rows 0, 1, columns i, j.
    const SimdVec D01 = X[0] * Y[1] - Y[0] * X[1];
    const SimdVec D02 = X[0] * Y[2] - Y[0] * X[2];
    const SimdVec D03 = X[0] * Y[3] - Y[0] * X[3];
    const SimdVec D12 = X[1] * Y[2] - Y[1] * X[2];
    const SimdVec D13 = X[1] * Y[3] - Y[1] * X[3];
    const SimdVec D23 = X[2] * Y[3] - Y[2] * X[3];

    const SimdVec kPlusMinus = {1.0f, -1.0f, 1.0f, -1.0f};
    const SimdVec kMinusPlus = {-1.0f, 1.0f, -1.0f, 1.0f};
    SimdMat adj;
    adj.r[0] = (K[1] * D23 - K[2] * D13 + K[3] * D12) * kPlusMinus;
    adj.r[1] = (K[0] * D23 - K[2] * D03 + K[3] * D02) * kMinusPlus;
    adj.r[2] = (K[0] * D13 - K[1] * D03 + K[3] * D01) * kPlusMinus;
    adj.r[3] = (K[0] * D12 - K[1] * D02 + K[2] * D01) * kMinusPlus;

    // Row 0 of m against its cofactors (column 0 of the adjugate).
    const SimdVec cof0 = SimdSet(adj.r[0][0], adj.r[1][0], adj.r[2][0], adj.r[3][0]);
    const SimdVec det = SimdDot4(m.r[0], cof0);
    if (pDet) {
        *pDet = det;
    }
    const SimdVec inv = SimdSplat(1.0f) / det;
    for (SimdVec& r : adj.r) {
        r = r * inv;
    }
    return adj;
}

Matrix44* Mat44Transpose(Matrix44* pOut, const Matrix44& m)
{
    return SimdStoreMat(pOut, Transposed(SimdLoadMat(m)));
}

Matrix44* Mat44RotationAxis(Matrix44* pOut, const Vector4& axis, f32 fAngle)
{
    if (Vec3IsZero(axis)) {
        return Mat44Identity(pOut);
    }
    return SimdStoreMat(pOut, Mat44RotationAxisUnchecked(SimdLoad(axis), fAngle));
}

SimdMat Mat44RotationAxisUnchecked(SimdVec axis, f32 fAngle)
{
    return Mat44RotationNormal(SimdNormalize3(axis), fAngle);
}

SimdMat Mat44RotationNormal(SimdVec n, f32 fAngle)
{
    f32 s, c;
    SinCos(fAngle, &s, &c);
    const f32 t = 1.0f - c;
    const f32 x = n[0], y = n[1], z = n[2];
    return SimdMat{{SimdSet(c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0.0f),
                    SimdSet(t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0.0f),
                    SimdSet(t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0.0f), kMatrixFastAxisW}};
}

Matrix44* Mat44TranslationFromVector(Matrix44* pOut, const Vector4& v)
{
    return SimdStoreMat(pOut, MakeTranslationXYZ(v.x, v.y, v.z));
}

Matrix44* Mat44MulTranslation(Matrix44* pOut, const Matrix44& m, const Vector4& v)
{
    // r x T(v) = (r.x + r.w v.x, r.y + r.w v.y, r.z + r.w v.z, r.w).
    const SimdVec t = SimdSetW(SimdLoad(v), 0.0f);
    SimdMat r = SimdLoadMat(m);
    for (SimdVec& row : r.r) {
        const SimdVec moved = row + SimdSplat(row[3]) * t;
        row = __builtin_shufflevector(moved, row, 0, 1, 2, 7);
    }
    return SimdStoreMat(pOut, r);
}

Matrix44* Mat44MulRotationZ(Matrix44* pOut, const Matrix44& m, f32 fAngle)
{
    // r x Rz = (r.x c - r.y s, r.x s + r.y c, r.z, r.w).
    f32 s, c;
    SinCos(fAngle, &s, &c);
    const SimdVec cs = {c, c, 0.0f, 0.0f};
    const SimdVec sn = {-s, s, 0.0f, 0.0f};
    SimdMat r = SimdLoadMat(m);
    for (SimdVec& row : r.r) {
        const SimdVec swapped = __builtin_shufflevector(row, row, 1, 0, 2, 3);
        const SimdVec turned = row * cs + swapped * sn;
        row = __builtin_shufflevector(turned, row, 0, 1, 6, 7);
    }
    return SimdStoreMat(pOut, r);
}
