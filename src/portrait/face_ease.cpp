/*
 * Turns linear progress into a sine-shaped ease, exact at 0, 0.5 and 1; an input of 0.25 gives
 * about 0.146.
 */
#include "portrait/face_ease.h"

#include <cmath>

f32 FaceEase(f32 x)
{
    if (x <= 0.0f) {
        return 0.0f;
    }
    if (x >= 1.0f) {
        return 1.0f;
    }
    if (x == 0.5f) {
        return 0.5f;
    }
    const f32 fDegrees = 180.0f * x - 90.0f;
    return 0.5f + 0.5f * std::sin(fDegrees * 3.1415927f / 180.0f);
}

f32 FaceEaseTwice(f32 x)
{
    return FaceEase(FaceEase(x));
}
