// Scalar maths on floats. Each function evaluates in double precision and
// rounds the result to float, so every caller sees the same values.
#pragma once

#include "base/types.h"

// Quarter turn as the float nearest pi / 2 (1.5707964).
inline constexpr f32 kHalfPiF = 0x1.921fb6p+0f;
// Largest finite float (3.4028235e38); "no distance yet" in nearest searches.
inline constexpr f32 kFloatMax = 0x1.fffffep+127f;

f32 SinF(f32 fAngle);
f32 CosF(f32 fAngle);
f32 TanF(f32 fAngle);
f32 SqrtF(f32 f);
f32 Atan2F(f32 fY, f32 fX);
f32 FabsF(f32 f);

// Sine of the angle (as SinF).
f32 Sin(f32 fAngle);
// Cosine taken as the sine of the angle plus a quarter turn (float sum).
f32 Cos(f32 fAngle);

// Sine and cosine of one angle at once; either output may be null.
void SinCos(f32 fAngle, f32* pSin, f32* pCos);
