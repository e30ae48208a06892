#include "system/float_math.h"

#include <cmath>

f32 SinF(f32 fAngle)
{
    return static_cast<f32>(std::sin(static_cast<f64>(fAngle)));
}

f32 CosF(f32 fAngle)
{
    return static_cast<f32>(std::cos(static_cast<f64>(fAngle)));
}

f32 TanF(f32 fAngle)
{
    return static_cast<f32>(std::tan(static_cast<f64>(fAngle)));
}

f32 SqrtF(f32 f)
{
    return static_cast<f32>(std::sqrt(static_cast<f64>(f)));
}

f32 Atan2F(f32 fY, f32 fX)
{
    return static_cast<f32>(std::atan2(static_cast<f64>(fY), static_cast<f64>(fX)));
}

f32 FabsF(f32 f)
{
    return static_cast<f32>(std::fabs(static_cast<f64>(f)));
}

f32 Sin(f32 fAngle)
{
    return SinF(fAngle);
}

f32 Cos(f32 fAngle)
{
    return SinF(fAngle + kHalfPiF);
}

void SinCos(f32 fAngle, f32* pSin, f32* pCos)
{
    const f64 d = static_cast<f64>(fAngle);
    if (pSin && pCos) {
        // Both from one call: the C library's sincos gives the same values
        // as its sin and cos, at about the cost of one of them.
        f64 s = 0.0, c = 0.0;
        sincos(d, &s, &c);
        *pSin = static_cast<f32>(s);
        *pCos = static_cast<f32>(c);
        return;
    }
    if (pSin) {
        *pSin = static_cast<f32>(std::sin(d));
    }
    if (pCos) {
        *pCos = static_cast<f32>(std::cos(d));
    }
}
