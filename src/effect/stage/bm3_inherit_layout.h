// Slot layout of the transform-inheritance module. A value is 9p + 3s + r
// with p (position) 0 following, 1 fixed at birth; s (scale) and r
// (rotation) 0 following, 1 fixed, 2 not inherited; 0 (all following) is no
// module. The slot holds, in this order, the position (12 bytes) when p = 1,
// the scale (12) when s = 1, the rotation quaternion (16) when r = 1, and a
// 3 x 3 rotation-scale matrix (36) when r = 1 or s = 1.
#pragma once

#include "base/types.h"

constexpr u32 BM3_INHERIT_VALUES = 17;
constexpr u32 BM3_INHERIT_NONE = 0xFFFFFFFF;    // the part is not in the slot

struct Bm3InheritLayout {
    u32 uPosition;      // byte offset in the slot, or BM3_INHERIT_NONE
    u32 uScale;
    u32 uRotation;
    u32 uMatrix;
    u32 uSlotBytes;
};

// Layout of a value 1..17; false for 0 and values past 17.
bool Bm3GetInheritLayout(u32 uValue, Bm3InheritLayout* pOut);
