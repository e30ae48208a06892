/*
 * Splits a value into three base-3 digits and packs the parts they call for back to back.
 */
#include "effect/stage/bm3_inherit_layout.h"

bool Bm3GetInheritLayout(u32 uValue, Bm3InheritLayout* pOut)
{
    if (uValue == 0 || uValue > BM3_INHERIT_VALUES) {
        return false;
    }
    const u32 p = uValue / 9;
    const u32 s = (uValue / 3) % 3;
    const u32 r = uValue % 3;
    u32 uAt = 0;
    auto take = [&uAt](bool bPresent, u32 uBytes) {
        if (!bPresent) {
            return BM3_INHERIT_NONE;
        }
        const u32 uOffset = uAt;
        uAt += uBytes;
        return uOffset;
    };
    // Value 13 is p = s = r = 1: offsets 0, 12, 24 and 40, slot 76 bytes.
    pOut->uPosition = take(p == 1, 12);
    pOut->uScale = take(s == 1, 12);
    pOut->uRotation = take(r == 1, 16);
    pOut->uMatrix = take(r == 1 || s == 1, 36);
    pOut->uSlotBytes = uAt;
    return true;
}
