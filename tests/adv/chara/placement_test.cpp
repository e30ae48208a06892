// Placement rectangles at four back-buffer widths against values worked out
// apart from the code, in the same single-precision steps.
#include <gtest/gtest.h>

#include "adv/adv_character.h"
#include "system/shared_state.h"

namespace {

// The expected values for one back-buffer width W: an x for each type, and sizes and y values that
// several types share.
struct Width {
    s32 W;
    s16 anX[ADV_PLACEMENT_TYPES];
    s16 nS0, nA, nS2, nS3, nS5;  // the size classes
    s16 nY24, nY48, nY70;        // the three raised y values
};

// Sizes are cut, not rounded: 1088 at a width of 1920 scales to 725.33 at 1280 and 362.67 at 640,
// and the table holds 725 and 362.
const Width kWidths[] = {
    {640,
     {-229, 222, -149, 149, 0, -216, 200, -139, 120, 0, -174, 174, -95, 95,
      0, -220, 218, -78, 76, -4, 249, 34, 192, 121, -233, -118, 121, 235},
     309, 362, 415, 335, 271, -26, -13, -9},
    {1280,
     {-458, 445, -298, 298, 0, -433, 400, -277, 240, 0, -348, 349, -190, 190,
      0, -439, 436, -157, 152, -9, 498, 69, 384, 243, -466, -236, 243, 469},
     619, 725, 831, 672, 543, -53, -26, -18},
    {1366,
     {-489, 474, -318, 318, 0, -462, 427, -296, 257, 0, -372, 372, -203, 203,
      0, -469, 465, -167, 162, -9, 531, 74, 410, 259, -497, -252, 259, 501},
     661, 774, 887, 717, 579, -56, -28, -19},
    {1920,
     {-688, 667, -448, 448, 0, -649, 600, -416, 361, 0, -523, 523, -286, 286,
      0, -658, 654, -236, 228, -14, 749, 105, 577, 365, -700, -355, 365, 704},
     928, 1088, 1248, 1008, 814, -80, -40, -27},
};

TEST(AdvPlacement, EveryTypeAtFourWidths)
{
    for (const Width& c : kWidths) {
        for (s32 t = 0; t < ADV_PLACEMENT_TYPES; ++t) {
            // Types 0 to 4, 24 and 27 match no branch below and keep this size and y. Type 1 at
            // 1280, for example, is {445, −53, 619, 619}.
            s16 nSize = c.nS0;
            s16 y = c.nY24;
            if (t >= 5 && t <= 9) {
                nSize = c.nA, y = 0;
            } else if (t >= 10 && t <= 14) {
                nSize = c.nS2, y = 0;
            } else if (t == 15 || t == 16) {
                nSize = c.nS3, y = c.nY48;
            } else if (t == 17 || t == 18 || t == 25 || t == 26) {
                // These four have the size of types 5 to 9 but the y of types 15 and 16.
                nSize = c.nA, y = c.nY48;
            } else if (t >= 19 && t <= 23) {
                nSize = c.nS5, y = c.nY70;
            }
            // The rectangle starts with values that no type has, so a field left unwritten shows
            // up.
            AdvPlacementRect rc{9, 9, 9, 9};
            GetCharaPlacementAt(&rc, t, c.W);
            EXPECT_EQ(c.anX[t], rc.x) << "W " << c.W << " type " << t;
            EXPECT_EQ(y, rc.y) << "W " << c.W << " type " << t;
            EXPECT_EQ(nSize, rc.w) << "W " << c.W << " type " << t;
            // Placements are square, so one size is checked against both w and h.
            EXPECT_EQ(nSize, rc.h) << "W " << c.W << " type " << t;
        }
    }
}

TEST(AdvPlacement, TypesOutsideTheTableAreEmpty)
{
    // The types run from 0 to 27, which makes 28 the first one outside. The function has to write
    // zeros there and not leave the 9s standing.
    for (s32 t : {28, 29, 34, 1000, -1}) {
        AdvPlacementRect rc{9, 9, 9, 9};
        GetCharaPlacementAt(&rc, t, 1280);
        // The OR of the four fields is 0 only when each of them is 0.
        EXPECT_EQ(0, rc.x | rc.y | rc.w | rc.h) << "type " << t;
    }
}

TEST(AdvPlacement, FollowsTheCurrentBackBuffer)
{
    // GetCharaPlacement takes its width from the shared back-buffer size. That size is put back
    // before the checks so that later tests find the usual one. The result of 1088 depends on the
    // width of 1920 and not on the height.
    SetBackBufferSize(1920, 1080);
    AdvPlacementRect rc{};
    GetCharaPlacement(&rc, 9);
    SetBackBufferSize(960, 544);
    EXPECT_EQ(0, rc.x);
    EXPECT_EQ(0, rc.y);
    EXPECT_EQ(1088, rc.w);
    EXPECT_EQ(1088, rc.h);
}

}  // namespace
