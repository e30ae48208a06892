// Four-wide float values held in registers. The stored types (Vector4,
// Matrix44) are loaded into these, worked on lane by lane and stored once.
// Built on the compiler's vector extension, so it compiles to SIMD code on
// every target without platform intrinsics.
#pragma once

#include <cmath>

#include "base/types.h"

typedef f32 SimdVec __attribute__((vector_size(16)));
typedef s32 SimdInt __attribute__((vector_size(16)));

// A matrix value: four rows, row vectors (p x M), translation in row 3.
struct SimdMat {
    SimdVec r[4];
};

inline SimdVec SimdSet(f32 fX, f32 fY, f32 fZ, f32 fW)
{
    return SimdVec{fX, fY, fZ, fW};
}
inline SimdVec SimdZero()
{
    return SimdVec{0.0f, 0.0f, 0.0f, 0.0f};
}
// The same value in every lane.
inline SimdVec SimdSplat(f32 f)
{
    return SimdVec{f, f, f, f};
}

inline f32 SimdGetX(SimdVec v) { return v[0]; }
inline f32 SimdGetY(SimdVec v) { return v[1]; }
inline f32 SimdGetZ(SimdVec v) { return v[2]; }
inline f32 SimdGetW(SimdVec v) { return v[3]; }

inline SimdVec SimdSetX(SimdVec v, f32 s) { v[0] = s; return v; }
inline SimdVec SimdSetY(SimdVec v, f32 s) { v[1] = s; return v; }
inline SimdVec SimdSetZ(SimdVec v, f32 s) { v[2] = s; return v; }
inline SimdVec SimdSetW(SimdVec v, f32 s) { v[3] = s; return v; }

inline SimdVec SimdAdd(SimdVec a, SimdVec b) { return a + b; }
inline SimdVec SimdSub(SimdVec a, SimdVec b) { return a - b; }
inline SimdVec SimdScale(SimdVec v, f32 s) { return v * SimdSplat(s); }
// a + (b - a) t
inline SimdVec SimdLerp(SimdVec a, SimdVec b, f32 t)
{
    return a + (b - a) * SimdSplat(t);
}
inline SimdVec SimdAbs(SimdVec v)
{
    const SimdInt mask = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    return (SimdVec)((SimdInt)v & mask);
}

// Dot product of x, y, z in every lane.
inline SimdVec SimdDot3(SimdVec a, SimdVec b)
{
    const SimdVec p = a * b;
    return SimdSplat(p[0] + p[1] + p[2]);
}
// Dot product of all four lanes in every lane.
inline SimdVec SimdDot4(SimdVec a, SimdVec b)
{
    const SimdVec p = a * b;
    return SimdSplat(p[0] + p[1] + p[2] + p[3]);
}
// Length of x, y, z in every lane.
inline SimdVec SimdLength3(SimdVec v)
{
    return SimdSplat(std::sqrt(SimdDot3(v, v)[0]));
}
// All four lanes divided by the length of x, y, z. A zero length gives the
// zero vector; an infinite length gives NaN in every lane.
inline SimdVec SimdNormalize3(SimdVec v)
{
    const f32 fLength = SimdLength3(v)[0];
    if (fLength == 0.0f) {
        return SimdZero();
    }
    if (std::isinf(fLength)) {
        return SimdSplat(NAN);
    }
    return v / SimdSplat(fLength);
}
// Square root of x; the other lanes 0.
inline SimdVec SimdSqrtX(SimdVec v)
{
    return SimdVec{std::sqrt(v[0]), 0.0f, 0.0f, 0.0f};
}
// (x, y, z, w) x M.
inline SimdVec SimdTransform(SimdVec v, const SimdMat& m)
{
    return SimdSplat(v[0]) * m.r[0] + SimdSplat(v[1]) * m.r[1] + SimdSplat(v[2]) * m.r[2] +
           SimdSplat(v[3]) * m.r[3];
}
