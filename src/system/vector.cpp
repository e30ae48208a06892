/*
 * Implements the vector operations declared in the header. Most Vector4 functions load their
 * operands into registers, compute there and store once, while the Vector3 ones work on plain
 * floats. Functions that take pOut return it, so calls can be nested. They read their inputs
 * before writing the result, so pOut may be one of the inputs; keep that order when changing them.
 */
#include "system/vector.h"

#include "system/float_math.h"

void Vector4::SetWords(u32 uX, u32 uY, u32 uZ, u32 uW)
{
    x = std::bit_cast<f32>(uX);
    y = std::bit_cast<f32>(uY);
    z = std::bit_cast<f32>(uZ);
    w = std::bit_cast<f32>(uW);
}

// Moves bit patterns, not numeric values: the word 0x3F800000 becomes 1.0.
Vector4 Vec4Const::Load() const
{
    // Left unset because the next line writes all four elements.
    Vector4 v(kNoInit);
    v.SetWords(auWord[0], auWord[1], auWord[2], auWord[3]);
    return v;
}

Vector4* Vec4Copy(Vector4* pOut, const Vector4& v)
{
    *pOut = v;
    return pOut;
}

Vector4* Vec4Set(Vector4* pOut, f32 fX, f32 fY, f32 fZ, f32 fW)
{
    pOut->Set(fX, fY, fZ, fW);
    return pOut;
}

Vector4* Vec4Zero(Vector4* pOut)
{
    return SimdStore(pOut, SimdZero());
}

Vector4* MakeZeroPoint(Vector4* pOut)
{
    // With w = 1, SimdTransform adds the matrix's translation row in full; with w = 0 it would
    // drop out.
    return SimdStore(pOut, SimdSet(0.0f, 0.0f, 0.0f, 1.0f));
}

Vector4* Vec4Add(Vector4* pOut, const Vector4& a, const Vector4& b)
{
    return SimdStore(pOut, SimdAdd(SimdLoad(a), SimdLoad(b)));
}

Vector4 Vec4Sum(const Vector4& a, const Vector4& b)
{
    return SimdToVector4(SimdAdd(SimdLoad(a), SimdLoad(b)));
}

Vector4* Vec4Sub(Vector4* pOut, const Vector4& a, const Vector4& b)
{
    return SimdStore(pOut, SimdSub(SimdLoad(a), SimdLoad(b)));
}

// t is not clamped: 0 gives a, and 1.5 goes half the distance past b.
Vector4* Vec4Lerp(Vector4* pOut, const Vector4& a, const Vector4& b, f32 t)
{
    return SimdStore(pOut, SimdLerp(SimdLoad(a), SimdLoad(b), t));
}

f32 Vec4Dot3(const Vector4& a, const Vector4& b)
{
    return SimdGetX(SimdDot3(SimdLoad(a), SimdLoad(b)));
}

f32 Vec4LengthSq3(const Vector4& v)
{
    return Vec4Dot3(v, v);
}

f32 Vec4Length3(const Vector4& v)
{
    return SimdGetX(SimdLength3(SimdLoad(v)));
}

f32 Vec4DistanceSq3(const Vector4& a, const Vector4& b)
{
    // The w difference is computed too, but SimdDot3 leaves it out of the sum.
    const SimdVec d = SimdSub(SimdLoad(a), SimdLoad(b));
    return SimdGetX(SimdDot3(d, d));
}

f32 Vec4Distance3(const Vector4& a, const Vector4& b)
{
    return SimdGetX(SimdLength3(SimdSub(SimdLoad(a), SimdLoad(b))));
}

Vector4* Vec4Normalize3(Vector4* pOut, const Vector4& v)
{
    // SimdNormalize3 divides w as well, or zeroes it for a zero length, so w is saved first and
    // put back: (3, 0, 4, 7) becomes (0.6, 0, 0.8, 7).
    const f32 fW = v.w;
    return SimdStore(pOut, SimdSetW(SimdNormalize3(SimdLoad(v)), fW));
}

Vector4* Vec4Scale3(Vector4* pOut, const Vector4& v, f32 s)
{
    // The factor 1 in the last lane is what keeps w.
    const SimdVec r = SimdLoad(v) * SimdSet(s, s, s, 1.0f);
    return SimdStore(pOut, r);
}

Vector4* CrossProduct(Vector4* pOut, const Vector4& a, const Vector4& b)
{
    const f32 fX = a.y * b.z - a.z * b.y;
    const f32 fY = a.z * b.x - a.x * b.z;
    const f32 fZ = a.x * b.y - a.y * b.x;
    return SimdStore(pOut, SimdSet(fX, fY, fZ, 1.0f));
}

bool Vec3IsZero(const Vector4& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

f32 Vector3LengthSq(const Vector3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

f32 Vector3Length(const Vector3& v)
{
    return SqrtF(Vector3LengthSq(v));
}

f32 Vector3Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3* Vector3Cross(Vector3* pOut, const Vector3& a, const Vector3& b)
{
    pOut->Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    return pOut;
}

Vector3* Vector3Sub(Vector3* pOut, const Vector3& a, const Vector3& b)
{
    pOut->Set(a.x - b.x, a.y - b.y, a.z - b.z);
    return pOut;
}

Vector3* Vector3NormalizeSafe(Vector3* pOut, const Vector3& v)
{
    const f32 fLength = Vector3Length(v);
    // Tested before the reciprocal, which a zero length would make infinite. Unlike
    // Vec4Normalize3, a very short input yields a fixed unit vector rather than zero.
    if (fLength < 0.000001f) {
        pOut->Set(1.0f, 0.0f, 0.0f);
        return pOut;
    }
    const f32 fInv = 1.0f / fLength;
    pOut->Set(v.x * fInv, v.y * fInv, v.z * fInv);
    return pOut;
}
