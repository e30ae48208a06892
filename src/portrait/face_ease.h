// The easing of every portrait tween: the cosine ease-in-out of 0..1.
#pragma once

#include "base/types.h"

// 0 for x ≤ 0, 1 for x ≥ 1, else 0.5 + 0.5 × sin((180x − 90) degrees).
f32 FaceEase(f32 x);
// FaceEase of FaceEase of x.
f32 FaceEaseTwice(f32 x);
