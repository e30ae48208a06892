// Vectors: Vector4 (16-byte aligned x, y, z, w), Vector3 and Vector2, and
// the operations on vectors in memory. Vectors are row vectors; "3" in a
// name means the operation uses x, y and z only.
#pragma once

#include <bit>
#include <cstring>

#include "system/simd.h"
#include "base/types.h"

// Tag for constructors that leave their elements unset.
struct NoInitTag {
};
inline constexpr NoInitTag kNoInit{};

struct alignas(16) Vector4 {
    f32 x, y, z, w;

    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(f32 fX, f32 fY, f32 fZ, f32 fW) : x(fX), y(fY), z(fZ), w(fW) {}
    explicit Vector4(NoInitTag) {}

    Vector4& Assign(const Vector4& v)
    {
        *this = v;
        return *this;
    }
    void Set(f32 fX, f32 fY, f32 fZ, f32 fW)
    {
        x = fX;
        y = fY;
        z = fZ;
        w = fW;
    }
    // Sets the four elements from raw 32-bit patterns.
    void SetWords(u32 uX, u32 uY, u32 uZ, u32 uW);

    void SetX(f32 f) { x = f; }
    void SetY(f32 f) { y = f; }
    void SetZ(f32 f) { z = f; }
    void SetW(f32 f) { w = f; }
    f32 GetX() const { return x; }
    f32 GetY() const { return y; }
    f32 GetZ() const { return z; }
    f32 GetW() const { return w; }

    Vector4 Add(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vector4 Sub(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vector4 Scale(f32 s) const { return Vector4(x * s, y * s, z * s, w * s); }
    Vector4& AddAssign(const Vector4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4& DivAssign(f32 s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
};
static_assert(sizeof(Vector4) == 16 && alignof(Vector4) == 16);

struct Vector3 {
    f32 x, y, z;

    Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3(f32 fX, f32 fY, f32 fZ) : x(fX), y(fY), z(fZ) {}

    void InitXYZ(f32 fX, f32 fY, f32 fZ) { Set(fX, fY, fZ); }
    Vector3& Assign(const Vector3& v)
    {
        *this = v;
        return *this;
    }
    // x, y and z of a Vector4.
    Vector3& CopyFrom(const Vector4& v)
    {
        Set(v.x, v.y, v.z);
        return *this;
    }
    void Set(f32 fX, f32 fY, f32 fZ)
    {
        x = fX;
        y = fY;
        z = fZ;
    }
    void Clear() { Set(0.0f, 0.0f, 0.0f); }
    Vector3& AddAssign(const Vector3& v)
    {
        Set(x + v.x, y + v.y, z + v.z);
        return *this;
    }
    Vector3& SubAssign(const Vector3& v)
    {
        Set(x - v.x, y - v.y, z - v.z);
        return *this;
    }
    Vector3& ScaleAssign(f32 s)
    {
        Set(x * s, y * s, z * s);
        return *this;
    }
    Vector3& DivAssign(f32 s)
    {
        Set(x / s, y / s, z / s);
        return *this;
    }
    // Address of x, y or z for index 0, 1, 2; of x for any other index.
    f32* Component(s32 i) { return i == 1 ? &y : i == 2 ? &z : &x; }
    const f32* Component(s32 i) const { return i == 1 ? &y : i == 2 ? &z : &x; }
};
static_assert(sizeof(Vector3) == 12);

struct Vector2 {
    f32 x, y;

    Vector2() : x(0.0f), y(0.0f) {}
    Vector2(f32 fX, f32 fY) : x(fX), y(fY) {}

    void InitXY(f32 fX, f32 fY)
    {
        x = fX;
        y = fY;
    }
    Vector2& Assign(const Vector2& v)
    {
        *this = v;
        return *this;
    }
    // Address of y for index 1, of x otherwise.
    f32* Component(s32 i) { return i == 1 ? &y : &x; }
    const f32* Component(s32 i) const { return i == 1 ? &y : &x; }
};
static_assert(sizeof(Vector2) == 8);

// A 16-byte constant given as four 32-bit patterns.
struct alignas(16) Vec4Const {
    u32 auWord[4];

    static constexpr Vec4Const FromFloats(f32 fX, f32 fY, f32 fZ, f32 fW);
    Vector4 Load() const;
};
static_assert(sizeof(Vec4Const) == 16);

constexpr Vec4Const Vec4Const::FromFloats(f32 fX, f32 fY, f32 fZ, f32 fW)
{
    return Vec4Const{{std::bit_cast<u32>(fX), std::bit_cast<u32>(fY),
                      std::bit_cast<u32>(fZ), std::bit_cast<u32>(fW)}};
}

// A 16-byte head (its owner's words, left unset) and two vectors (a
// position and a scale), zero at construction.
struct Vec4PairRecord {
    u32 auHead[4];
    Vector4 vPos;
    Vector4 vScale;

    Vec4PairRecord() {}
};
static_assert(sizeof(Vec4PairRecord) == 48);

// Loads and stores between memory and registers.
inline SimdVec SimdLoad(const Vector4& v)
{
    SimdVec r;
    std::memcpy(&r, &v, sizeof(r));
    return r;
}
inline Vector4* SimdStore(Vector4* pOut, SimdVec v)
{
    std::memcpy(static_cast<void*>(pOut), &v, sizeof(v));
    return pOut;
}
inline Vector4 SimdToVector4(SimdVec v)
{
    return Vector4(v[0], v[1], v[2], v[3]);
}

// Copy, set, components.
Vector4* Vec4Copy(Vector4* pOut, const Vector4& v);
Vector4* Vec4Set(Vector4* pOut, f32 fX, f32 fY, f32 fZ, f32 fW);
Vector4* Vec4Zero(Vector4* pOut);
// (0, 0, 0, 1)
Vector4* MakeZeroPoint(Vector4* pOut);
inline void Vec4SetX(Vector4* pV, f32 s) { pV->x = s; }
inline void Vec4SetY(Vector4* pV, f32 s) { pV->y = s; }
inline void Vec4SetZ(Vector4* pV, f32 s) { pV->z = s; }
inline void Vec4SetW(Vector4* pV, f32 s) { pV->w = s; }
inline f32 Vec4GetX(const Vector4& v) { return v.x; }
inline f32 Vec4GetY(const Vector4& v) { return v.y; }
inline f32 Vec4GetZ(const Vector4& v) { return v.z; }
inline f32 Vec4GetW(const Vector4& v) { return v.w; }
// x <- x + s in place.
inline void Vec4AddX(Vector4* pV, f32 s) { pV->x += s; }

// Four-component arithmetic.
Vector4* Vec4Add(Vector4* pOut, const Vector4& a, const Vector4& b);
Vector4 Vec4Sum(const Vector4& a, const Vector4& b);
Vector4* Vec4Sub(Vector4* pOut, const Vector4& a, const Vector4& b);
// a + (b - a) t
Vector4* Vec4Lerp(Vector4* pOut, const Vector4& a, const Vector4& b, f32 t);

// Three-component measures.
f32 Vec4Dot3(const Vector4& a, const Vector4& b);
f32 Vec4LengthSq3(const Vector4& v);
f32 Vec4Length3(const Vector4& v);
f32 Vec4DistanceSq3(const Vector4& a, const Vector4& b);
f32 Vec4Distance3(const Vector4& a, const Vector4& b);

// Three-component changes; w is kept. A zero vector normalises to zero.
Vector4* Vec4Normalize3(Vector4* pOut, const Vector4& v);
Vector4* Vec4Scale3(Vector4* pOut, const Vector4& v, f32 s);
// a x b on x, y, z; w = 1.
Vector4* CrossProduct(Vector4* pOut, const Vector4& a, const Vector4& b);
// True when x, y and z are all exactly zero (-0 counts, NaN does not).
bool Vec3IsZero(const Vector4& v);

// Vector3 helpers.
f32 Vector3Length(const Vector3& v);
f32 Vector3LengthSq(const Vector3& v);
f32 Vector3Dot(const Vector3& a, const Vector3& b);
Vector3* Vector3Cross(Vector3* pOut, const Vector3& a, const Vector3& b);
Vector3* Vector3Sub(Vector3* pOut, const Vector3& a, const Vector3& b);
// Unit vector, or (1, 0, 0) when the length is below 0.000001.
Vector3* Vector3NormalizeSafe(Vector3* pOut, const Vector3& v);
