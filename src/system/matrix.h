// 4 x 4 float matrices. Row vectors: a point p becomes p x M, matrices are
// stored row by row and row 3 holds the translation, so A x B applies A
// first. Angles are in radians; rotations are
//   about X: (1, 0, 0), (0, c, s), (0, -s, c)
//   about Y: (c, 0, -s), (0, 1, 0), (s, 0, c)
//   about Z: (c, s, 0), (-s, c, 0), (0, 0, 1)
// Output arguments come first and may be the same object as an input:
// results are computed in registers and stored once.
#pragma once

#include "system/simd.h"
#include "system/vector.h"

struct alignas(16) Matrix44Base {
    Vector4 row[4];

    // Leaves the elements unset.
    Matrix44Base() : row{Vector4(kNoInit), Vector4(kNoInit), Vector4(kNoInit), Vector4(kNoInit)} {}

    Matrix44Base& Assign(const Matrix44Base& m)
    {
        *this = m;
        return *this;
    }
};

struct alignas(16) Matrix44 : Matrix44Base {
    // Leaves the elements unset; InitIdentity gives the identity.
    Matrix44() = default;

    Matrix44& Assign(const Matrix44& m)
    {
        *this = m;
        return *this;
    }
    Matrix44& InitIdentity();

    // Row i (0..3); any other index reads row 0 and SetRow ignores it.
    Vector4* GetRowPtr(s32 i) { return &row[RowIndex(i)]; }
    const Vector4* GetRowPtr(s32 i) const { return &row[RowIndex(i)]; }
    Vector4 GetRow(s32 i) const { return row[RowIndex(i)]; }
    void SetRow(s32 i, const Vector4& v)
    {
        if (i >= 0 && i < 4) {
            row[i] = v;
        }
    }

    // pOut = this x b.
    Matrix44* MatrixMul(Matrix44* pOut, const Matrix44& b) const;
    // this = other x this.
    Matrix44& PreMultiply(const Matrix44& other);
    // (p.x, p.y, p.z, 1) x this, with the result's w set to 0.
    Vector4* TransformPoint(Vector4* pOut, const Vector3& p) const;

private:
    static s32 RowIndex(s32 i) { return (i >= 0 && i < 4) ? i : 0; }
};
static_assert(sizeof(Matrix44) == 64 && alignof(Matrix44) == 16);

// Sixteen floats row by row, without alignment; same conventions as Matrix44.
struct FloatMatrix {
    f32 m[16];

    FloatMatrix& Zero();
    FloatMatrix& Set(f32 e00, f32 e01, f32 e02, f32 e03, f32 e10, f32 e11, f32 e12, f32 e13, f32 e20,
                     f32 e21, f32 e22, f32 e23, f32 e30, f32 e31, f32 e32, f32 e33);
    FloatMatrix& Assign(const FloatMatrix& o);
    // Sixteen floats row by row.
    FloatMatrix& FromArray(const f32* pArray);
};
static_assert(sizeof(FloatMatrix) == 64);

// Element (column, row) of sixteen floats stored row by row; 0 for an index
// outside 0..3.
f32 FloatArrayElement(const f32* pArray, s32 iColumn, s32 iRow);
// Right-handed view matrix from Vector3 eye, target and up; each basis
// vector is normalised with Vector3NormalizeSafe.
FloatMatrix* FloatMatrixLookAtRH(FloatMatrix* pOut, const Vector3& eye, const Vector3& target,
                                 const Vector3& up);

// Loads and stores between memory and registers.
inline SimdMat SimdLoadMat(const Matrix44Base& m)
{
    return SimdMat{{SimdLoad(m.row[0]), SimdLoad(m.row[1]), SimdLoad(m.row[2]), SimdLoad(m.row[3])}};
}
inline Matrix44* SimdStoreMat(Matrix44* pOut, const SimdMat& m)
{
    for (s32 i = 0; i < 4; ++i) {
        SimdStore(&pOut->row[i], m.r[i]);
    }
    return pOut;
}

// Matrix values.
SimdMat MakeIdentity();
SimdMat MakeScalingMatrix(f32 fX, f32 fY, f32 fZ);
SimdMat MakeTranslationXYZ(f32 fX, f32 fY, f32 fZ);
SimdMat MakeRotationX(f32 fAngle);
SimdMat MakeRotationY(f32 fAngle);
SimdMat MakeRotationZ(f32 fAngle);
// Right-handed orthographic projection, depth 0..1.
SimdMat MakeOrthoOffCenterRH(f32 fLeft, f32 fRight, f32 fBottom, f32 fTop, f32 fNear, f32 fFar);
// Rotation of a unit quaternion (x, y, z, w).
SimdMat MakeRotationQuaternion(SimdVec q);
// a x b
SimdMat MakeMatrixProduct(const SimdMat& a, const SimdMat& b);

// Construct, copy, set.
Matrix44* Mat44Identity(Matrix44* pOut);
Matrix44* Mat44Zero(Matrix44* pOut);
Matrix44* Mat44Set(Matrix44* pOut, f32 e00, f32 e01, f32 e02, f32 e03, f32 e10, f32 e11, f32 e12,
                   f32 e13, f32 e20, f32 e21, f32 e22, f32 e23, f32 e30, f32 e31, f32 e32, f32 e33);
// Element at (column, row); an index outside 0..3 changes nothing.
Matrix44* Mat44SetElement(Matrix44* pOut, s32 iColumn, s32 iRow, f32 fValue);

// Rows.
Vector4* Mat44GetRow(Vector4* pOut, const Matrix44& m, s32 i);
Vector4* Mat44GetTranslation(Vector4* pOut, const Matrix44& m);
// Row 3 = v (all four elements).
Matrix44* Mat44SetTranslation(Matrix44* pM, const Vector4& v);
// Copy of m with row 3 = v.
Matrix44* Mat44WithTranslation(Matrix44* pOut, const Matrix44& m, const Vector4& v);
// Copy of m with row 3's x, y, z replaced, w kept.
Matrix44* Mat44WithTranslationXYZ(Matrix44* pOut, const Matrix44& m, f32 fX, f32 fY, f32 fZ);
Matrix44* Mat44WithRow0(Matrix44* pOut, const Matrix44& m, const Vector4& v);
Matrix44* Mat44WithRow1(Matrix44* pOut, const Matrix44& m, const Vector4& v);
// Row 3: x, y, z += v's, w = v.w.
Matrix44* Mat44Translate(Matrix44* pM, const Vector4& v);
// Copy of m with row 3 = (m30 + v.x, m31 + v.y, m32 + v.z, 1).
Matrix44* MatrixAddTranslation(Matrix44* pOut, const Matrix44& m, const Vector4& v);

// Builders.
Matrix44* Mat44Scaling(Matrix44* pOut, const Vector4& v);
Matrix44* Mat44ScalingUniform(Matrix44* pOut, f32 s);
Matrix44* Mat44Translation(Matrix44* pOut, f32 fX, f32 fY, f32 fZ);
Matrix44* MakeTranslationMatrix(Matrix44* pOut, const Vector4& v);
Matrix44* Mat44RotationX(Matrix44* pOut, f32 fAngle);
Matrix44* Mat44RotationY(Matrix44* pOut, f32 fAngle);
Matrix44* Mat44RotationZ(Matrix44* pOut, f32 fAngle);
// Rx(v.x) x Ry(v.y) x Rz(v.z): x first, then y, then z.
Matrix44* MakeRotationMatrixFromVec(Matrix44* pOut, const Vector4& v);
// Rx(ax) x Ry(ay) x Rz(az).
Matrix44* MakeRotationMatrix(Matrix44* pOut, f32 fX, f32 fY, f32 fZ);
// Rx(ax) x Rz(az) x Ry(ay).
Matrix44* Mat44RotationXZY(Matrix44* pOut, f32 fX, f32 fY, f32 fZ);
Matrix44* Mat44RotationXZYFromVec(Matrix44* pOut, const Vector4& v);
// Rz(az) x Rx(ax) x Ry(ay): roll, pitch, yaw.
Matrix44* Mat44RotationZXY(Matrix44* pOut, f32 fX, f32 fY, f32 fZ);
// Rotation of a unit quaternion (x, y, z, w).
Matrix44* Mat44RotationQuaternion(Matrix44* pOut, const Vector4& q);
Matrix44* Mat44OrthoOffCenter(Matrix44* pOut, f32 fLeft, f32 fRight, f32 fBottom, f32 fTop, f32 fNear,
                              f32 fFar);
// S(scale) x Rx x Ry x Rz x T(position): the world matrix of a placed object.
Matrix44* MakeWorldMatrix(Matrix44* pOut, const Vector4& scale, const Vector4& angles,
                          const Vector4& position);

// Products.
// pOut = a x b.
Matrix44* Mat44Multiply(Matrix44* pOut, const Matrix44& a, const Matrix44& b);
// m x T(v.x, v.y, v.z).
Matrix44* MatrixMulTranslate(Matrix44* pOut, const Matrix44& m, const Vector4& v);
Matrix44* Mat44MulTranslationXYZ(Matrix44* pOut, const Matrix44& m, f32 fX, f32 fY, f32 fZ);

// Transforms.
// (v.x, v.y, v.z, 1) x m, no division by w; w as computed.
Vector4* TransformPoint(Vector4* pOut, const Vector4& v, const Matrix44& m);
// (v.x, v.y, v.z, 0) x m.
Vector4* Mat44TransformNormal(Vector4* pOut, const Vector4& v, const Matrix44& m);

// Measures: lengths of rows 0, 1, 2 as x, y, z; w = 1.
Vector4* Mat44GetScale(Vector4* pOut, const Matrix44& m);
