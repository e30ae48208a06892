/*
 * Builds, edits and multiplies 4 x 4 matrices and applies them to vectors. Vectors are rows
 * multiplied from the left, so in a product a x b the effect of a comes first, and translation
 * sits in row 3. The Make functions that return a SimdMat do the arithmetic by value, and most
 * Mat44 functions wrap them and store the finished result through pOut, which they also return.
 * Angles are in radians.
 */
#include "system/matrix.h"

#include "system/float_math.h"
#include "system/matrix_fast.h"

namespace {

SimdMat Rows(SimdVec r0, SimdVec r1, SimdVec r2, SimdVec r3)
{
    return SimdMat{{r0, r1, r2, r3}};
}

constexpr SimdVec kAxisX = {1.0f, 0.0f, 0.0f, 0.0f};
constexpr SimdVec kAxisY = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr SimdVec kAxisZ = {0.0f, 0.0f, 1.0f, 0.0f};
constexpr SimdVec kAxisW = {0.0f, 0.0f, 0.0f, 1.0f};

// The whole of m is loaded before anything is stored, so pOut may be m itself. iRow is not checked
// and must be 0..3.
Matrix44* StoreWithRow(Matrix44* pOut, const Matrix44& m, s32 iRow, SimdVec v)
{
    SimdMat r = SimdLoadMat(m);
    r.r[iRow] = v;
    return SimdStoreMat(pOut, r);
}

}  // namespace

// ---- Matrix44 members ----

Matrix44& Matrix44::InitIdentity()
{
    SimdStoreMat(this, MakeIdentity());
    return *this;
}

Matrix44* Matrix44::MatrixMul(Matrix44* pOut, const Matrix44& b) const
{
    return Mat44Multiply(pOut, *this, b);
}

// The other matrix becomes the left factor, so its effect is applied before the one already held
// here.
Matrix44& Matrix44::PreMultiply(const Matrix44& other)
{
    Mat44Multiply(this, other, *this);
    return *this;
}

Vector4* Matrix44::TransformPoint(Vector4* pOut, const Vector3& p) const
{
    // The w of 1 brings the translation row in; the result's w is then replaced by 0. There is no
    // divide by w, so a projection needs the free TransformPoint, which keeps the computed w.
    const SimdVec r = SimdTransform(SimdSet(p.x, p.y, p.z, 1.0f), SimdLoadMat(*this));
    return SimdStore(pOut, SimdSetW(r, 0.0f));
}

// ---- FloatMatrix ----

FloatMatrix& FloatMatrix::Zero()
{
    for (f32& f : m) {
        f = 0.0f;
    }
    return *this;
}

FloatMatrix& FloatMatrix::Set(f32 e00, f32 e01, f32 e02, f32 e03, f32 e10, f32 e11, f32 e12, f32 e13,
                              f32 e20, f32 e21, f32 e22, f32 e23, f32 e30, f32 e31, f32 e32, f32 e33)
{
    // The arguments are gathered by value first, so they may come from this matrix's own elements.
    const f32 a[16] = {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33};
    return FromArray(a);
}

FloatMatrix& FloatMatrix::Assign(const FloatMatrix& o)
{
    *this = o;
    return *this;
}

FloatMatrix& FloatMatrix::FromArray(const f32* pArray)
{
    for (s32 i = 0; i < 16; ++i) {
        m[i] = pArray[i];
    }
    return *this;
}

// Column comes before row in the arguments, though storage runs row by row: column 3, row 1 reads
// element 7. An index outside 0..3 reads nothing and gives 0.
f32 FloatArrayElement(const f32* pArray, s32 iColumn, s32 iRow)
{
    if (iColumn < 0 || iColumn > 3 || iRow < 0 || iRow > 3) {
        return 0.0f;
    }
    return pArray[iRow * 4 + iColumn];
}

FloatMatrix* FloatMatrixLookAtRH(FloatMatrix* pOut, const Vector3& eye, const Vector3& target,
                                 const Vector3& up)
{
    Vector3 z, x, y, t;
    // The z axis points from the target back to the eye, so the view looks along -z. The order
    // matters: x needs z, and y needs both. An up vector parallel to z makes the first cross
    // product zero and leaves no usable x axis.
    Vector3NormalizeSafe(&z, *Vector3Sub(&t, eye, target));
    Vector3NormalizeSafe(&x, *Vector3Cross(&t, up, z));
    Vector3NormalizeSafe(&y, *Vector3Cross(&t, z, x));
    // The axes form the columns, and the last row moves the eye to the origin. With the eye at (0,
    // 0, 5), the target at the origin and up along +y, the axes are the unit axes and the last row
    // is (0, 0, -5, 1).
    pOut->Set(x.x, y.x, z.x, 0.0f,  //
              x.y, y.y, z.y, 0.0f,  //
              x.z, y.z, z.z, 0.0f,  //
              -Vector3Dot(x, eye), -Vector3Dot(y, eye), -Vector3Dot(z, eye), 1.0f);
    return pOut;
}

// ---- matrix values ----

SimdMat MakeIdentity()
{
    return Rows(kAxisX, kAxisY, kAxisZ, kAxisW);
}

SimdMat MakeScalingMatrix(f32 fX, f32 fY, f32 fZ)
{
    return Rows(SimdSet(fX, 0.0f, 0.0f, 0.0f), SimdSet(0.0f, fY, 0.0f, 0.0f), SimdSet(0.0f, 0.0f, fZ, 0.0f),
                kAxisW);
}

SimdMat MakeTranslationXYZ(f32 fX, f32 fY, f32 fZ)
{
    return Rows(kAxisX, kAxisY, kAxisZ, SimdSet(fX, fY, fZ, 1.0f));
}

SimdMat MakeRotationX(f32 fAngle)
{
    f32 s, c;
    SinCos(fAngle, &s, &c);
    // A positive angle turns +y towards +z.
    return Rows(kAxisX, SimdSet(0.0f, c, s, 0.0f), SimdSet(0.0f, -s, c, 0.0f), kAxisW);
}

SimdMat MakeRotationY(f32 fAngle)
{
    f32 s, c;
    SinCos(fAngle, &s, &c);
    // A positive angle turns +z towards +x, the same sense as YawFromVector: a quarter turn takes
    // (0, 0, 1) to (1, 0, 0).
    return Rows(SimdSet(c, 0.0f, -s, 0.0f), kAxisY, SimdSet(s, 0.0f, c, 0.0f), kAxisW);
}

SimdMat MakeRotationZ(f32 fAngle)
{
    f32 s, c;
    SinCos(fAngle, &s, &c);
    // A positive angle turns +x towards +y.
    return Rows(SimdSet(c, s, 0.0f, 0.0f), SimdSet(-s, c, 0.0f, 0.0f), kAxisZ, kAxisW);
}

// Maps left..right and bottom..top to -1..1, and view z from -near..-far to 0..1. With left 0 and
// right 960, x = 0 gives -1 and x = 960 gives 2 - 1 = 1. Each pair must differ, because all three
// differences are divisors.
SimdMat MakeOrthoOffCenterRH(f32 fLeft, f32 fRight, f32 fBottom, f32 fTop, f32 fNear, f32 fFar)
{
    const f32 fWidth = fRight - fLeft;
    const f32 fHeight = fTop - fBottom;
    const f32 fDepth = fNear - fFar;
    return Rows(SimdSet(2.0f / fWidth, 0.0f, 0.0f, 0.0f), SimdSet(0.0f, 2.0f / fHeight, 0.0f, 0.0f),
                SimdSet(0.0f, 0.0f, 1.0f / fDepth, 0.0f),
                SimdSet(-(fLeft + fRight) / fWidth, -(fTop + fBottom) / fHeight, fNear / fDepth, 1.0f));
}

// Expects a unit quaternion, as nothing is normalised here and another length distorts the result.
// The quaternion (0, 0, 0.7071, 0.7071) gives a first row of about (0, 1, 0), a quarter turn about
// Z in the sense of MakeRotationZ.
SimdMat MakeRotationQuaternion(SimdVec q)
{
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    return Rows(SimdSet(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w,
                        2.0f * x * z - 2.0f * y * w, 0.0f),
                SimdSet(2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
                        2.0f * y * z + 2.0f * x * w, 0.0f),
                SimdSet(2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                        1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f),
                kAxisW);
}

SimdMat MakeMatrixProduct(const SimdMat& a, const SimdMat& b)
{
    // Each row of a is carried through b, which is why a acts first on a row vector.
    return Rows(SimdTransform(a.r[0], b), SimdTransform(a.r[1], b), SimdTransform(a.r[2], b),
                SimdTransform(a.r[3], b));
}

// ---- construct, copy, set ----

Matrix44* Mat44Identity(Matrix44* pOut)
{
    return SimdStoreMat(pOut, MakeIdentity());
}

Matrix44* Mat44Zero(Matrix44* pOut)
{
    return SimdStoreMat(pOut, Rows(SimdZero(), SimdZero(), SimdZero(), SimdZero()));
}

Matrix44* Mat44Set(Matrix44* pOut, f32 e00, f32 e01, f32 e02, f32 e03, f32 e10, f32 e11, f32 e12,
                   f32 e13, f32 e20, f32 e21, f32 e22, f32 e23, f32 e30, f32 e31, f32 e32, f32 e33)
{
    return SimdStoreMat(pOut, Rows(SimdSet(e00, e01, e02, e03), SimdSet(e10, e11, e12, e13),
                                   SimdSet(e20, e21, e22, e23), SimdSet(e30, e31, e32, e33)));
}

Matrix44* Mat44SetElement(Matrix44* pOut, s32 iColumn, s32 iRow, f32 fValue)
{
    // An index outside 0..3 leaves the matrix untouched. The row goes through a plain array so
    // that the column can be used as an index.
    if (iColumn >= 0 && iColumn < 4 && iRow >= 0 && iRow < 4) {
        f32 a[4];
        std::memcpy(a, &pOut->row[iRow], sizeof(a));
        a[iColumn] = fValue;
        std::memcpy(static_cast<void*>(&pOut->row[iRow]), a, sizeof(a));
    }
    return pOut;
}

// ---- rows ----

Vector4* Mat44GetRow(Vector4* pOut, const Matrix44& m, s32 i)
{
    *pOut = m.GetRow(i);
    return pOut;
}

Vector4* Mat44GetTranslation(Vector4* pOut, const Matrix44& m)
{
    *pOut = m.row[3];
    return pOut;
}

Matrix44* Mat44SetTranslation(Matrix44* pM, const Vector4& v)
{
    // Copies w as well, so v.w should be 1 if the matrix is to remain an ordinary transform.
    pM->row[3] = v;
    return pM;
}

Matrix44* Mat44WithTranslation(Matrix44* pOut, const Matrix44& m, const Vector4& v)
{
    return StoreWithRow(pOut, m, 3, SimdLoad(v));
}

Matrix44* Mat44WithTranslationXYZ(Matrix44* pOut, const Matrix44& m, f32 fX, f32 fY, f32 fZ)
{
    // Keeps the w that m already had, unlike Mat44WithTranslation, which takes it from v.
    return StoreWithRow(pOut, m, 3, SimdSet(fX, fY, fZ, m.row[3].w));
}

Matrix44* Mat44WithRow0(Matrix44* pOut, const Matrix44& m, const Vector4& v)
{
    return StoreWithRow(pOut, m, 0, SimdLoad(v));
}

Matrix44* Mat44WithRow1(Matrix44* pOut, const Matrix44& m, const Vector4& v)
{
    return StoreWithRow(pOut, m, 1, SimdLoad(v));
}

Matrix44* Mat44Translate(Matrix44* pM, const Vector4& v)
{
    const Vector4& t = pM->row[3];
    // The new w is v.w, not the old one and not a sum; MatrixAddTranslation writes 1 instead. The
    // right side is complete before the row that t refers to is overwritten.
    pM->row[3] = Vector4(t.x + v.x, t.y + v.y, t.z + v.z, v.w);
    return pM;
}

Matrix44* MatrixAddTranslation(Matrix44* pOut, const Matrix44& m, const Vector4& v)
{
    const Vector4& t = m.row[3];
    return StoreWithRow(pOut, m, 3, SimdSet(t.x + v.x, t.y + v.y, t.z + v.z, 1.0f));
}

// ---- builders ----

Matrix44* Mat44Scaling(Matrix44* pOut, const Vector4& v)
{
    return SimdStoreMat(pOut, MakeScalingMatrix(v.x, v.y, v.z));
}

Matrix44* Mat44ScalingUniform(Matrix44* pOut, f32 s)
{
    return SimdStoreMat(pOut, MakeScalingMatrix(s, s, s));
}

Matrix44* Mat44Translation(Matrix44* pOut, f32 fX, f32 fY, f32 fZ)
{
    return SimdStoreMat(pOut, MakeTranslationXYZ(fX, fY, fZ));
}

Matrix44* MakeTranslationMatrix(Matrix44* pOut, const Vector4& v)
{
    return SimdStoreMat(pOut, MakeTranslationXYZ(v.x, v.y, v.z));
}

Matrix44* Mat44RotationX(Matrix44* pOut, f32 fAngle)
{
    return SimdStoreMat(pOut, MakeRotationX(fAngle));
}

Matrix44* Mat44RotationY(Matrix44* pOut, f32 fAngle)
{
    return SimdStoreMat(pOut, MakeRotationY(fAngle));
}

Matrix44* Mat44RotationZ(Matrix44* pOut, f32 fAngle)
{
    return SimdStoreMat(pOut, MakeRotationZ(fAngle));
}

Matrix44* MakeRotationMatrixFromVec(Matrix44* pOut, const Vector4& v)
{
    return MakeRotationMatrix(pOut, v.x, v.y, v.z);
}

Matrix44* MakeRotationMatrix(Matrix44* pOut, f32 fX, f32 fY, f32 fZ)
{
    // Turns about X, then Y, then Z. With quarter turns about X and Y, (0, 1, 0) goes to (0, 0, 1)
    // and then to (1, 0, 0); swapping the factors would give another result.
    const SimdMat xy = MakeMatrixProduct(MakeRotationX(fX), MakeRotationY(fY));
    return SimdStoreMat(pOut, MakeMatrixProduct(xy, MakeRotationZ(fZ)));
}

Matrix44* Mat44RotationXZY(Matrix44* pOut, f32 fX, f32 fY, f32 fZ)
{
    // The arguments stay in x, y, z order, but the turn about Z is applied before the one about Y.
    const SimdMat xz = MakeMatrixProduct(MakeRotationX(fX), MakeRotationZ(fZ));
    return SimdStoreMat(pOut, MakeMatrixProduct(xz, MakeRotationY(fY)));
}

Matrix44* Mat44RotationXZYFromVec(Matrix44* pOut, const Vector4& v)
{
    return Mat44RotationXZY(pOut, v.x, v.y, v.z);
}

Matrix44* Mat44RotationZXY(Matrix44* pOut, f32 fX, f32 fY, f32 fZ)
{
    // Here Z is applied first, then X, and Y last.
    const SimdMat zx = MakeMatrixProduct(MakeRotationZ(fZ), MakeRotationX(fX));
    return SimdStoreMat(pOut, MakeMatrixProduct(zx, MakeRotationY(fY)));
}

Matrix44* Mat44RotationQuaternion(Matrix44* pOut, const Vector4& q)
{
    return SimdStoreMat(pOut, MakeRotationQuaternion(SimdLoad(q)));
}

Matrix44* Mat44OrthoOffCenter(Matrix44* pOut, f32 fLeft, f32 fRight, f32 fBottom, f32 fTop, f32 fNear,
                              f32 fFar)
{
    return SimdStoreMat(pOut, MakeOrthoOffCenterRH(fLeft, fRight, fBottom, fTop, fNear, fFar));
}

Matrix44* MakeWorldMatrix(Matrix44* pOut, const Vector4& scale, const Vector4& angles,
                          const Vector4& position)
{
    Matrix44 rotation;
    SimdStoreMat(&rotation, MakeMatrixProduct(MakeRotationX(angles.x), MakeRotationY(angles.y)));
    Mat44MulRotationZ(&rotation, rotation, angles.z);
    // Scaling is the left factor, so it works along the object's own axes before any turn, and the
    // position is added last, unscaled. With scale 2, a quarter turn about Y and position (10, 0,
    // 0), the point (0, 0, 1) becomes (0, 0, 2), (2, 0, 0) and finally (12, 0, 0).
    const SimdMat sr = MakeMatrixProduct(MakeScalingMatrix(scale.x, scale.y, scale.z), SimdLoadMat(rotation));
    return SimdStoreMat(pOut, MakeMatrixProduct(sr, MakeTranslationXYZ(position.x, position.y, position.z)));
}

// ---- products ----

Matrix44* Mat44Multiply(Matrix44* pOut, const Matrix44& a, const Matrix44& b)
{
    // Both factors are loaded before the store, so pOut may be either of them; PreMultiply relies
    // on this.
    return SimdStoreMat(pOut, MakeMatrixProduct(SimdLoadMat(a), SimdLoadMat(b)));
}

Matrix44* MatrixMulTranslate(Matrix44* pOut, const Matrix44& m, const Vector4& v)
{
    return Mat44MulTranslation(pOut, m, v);
}

Matrix44* Mat44MulTranslationXYZ(Matrix44* pOut, const Matrix44& m, f32 fX, f32 fY, f32 fZ)
{
    return Mat44MulTranslation(pOut, m, Vector4(fX, fY, fZ, 1.0f));
}

// ---- transforms and measures ----

Vector4* TransformPoint(Vector4* pOut, const Vector4& v, const Matrix44& m)
{
    // Whatever w the caller left in v is replaced by 1, so translation always counts.
    return SimdStore(pOut, SimdTransform(SimdSetW(SimdLoad(v), 1.0f), SimdLoadMat(m)));
}

Vector4* Mat44TransformNormal(Vector4* pOut, const Vector4& v, const Matrix44& m)
{
    // A w of 0 cancels row 3, so directions ignore translation. Scale still applies, and the
    // result is not normalised.
    return SimdStore(pOut, SimdTransform(SimdSetW(SimdLoad(v), 0.0f), SimdLoadMat(m)));
}

Vector4* Mat44GetScale(Vector4* pOut, const Matrix44& m)
{
    // Each scale is the length of one of the first three rows, which is right when scaling was
    // applied before rotation, as in MakeWorldMatrix. Lengths are not negative, so the sign of a
    // mirrored axis is lost: a row (0, 0, -2) gives 2.
    return SimdStore(pOut, SimdSet(SimdGetX(SimdLength3(SimdLoad(m.row[0]))),
                                   SimdGetX(SimdLength3(SimdLoad(m.row[1]))),
                                   SimdGetX(SimdLength3(SimdLoad(m.row[2]))), 1.0f));
}
