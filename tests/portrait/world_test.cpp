// The world matrix of portrait drawing.
#include <cmath>

#include "portrait/face_world.h"
#include "portrait_fixture.h"

namespace {

class FaceWorldTest : public PortraitTest {
protected:
    void TearDown() override
    {
        // The world matrix outlives a test, so it is put back to the identity here.
        // FACE_DEPTH_SHIFT as the z offset cancels the shift that FaceSetWorldPose subtracts, and
        // saving afterwards replaces the stored copy too.
        FaceSetWorldPose(0, 0, 0, 0, 0, 0, 0, 0, FACE_DEPTH_SHIFT);
        FaceSaveWorld();
        PortraitTest::TearDown();
    }
    // Points are row vectors with a w of 1: the rows of the matrix are the images of the axes, and
    // elements 12 to 14 hold the offset.
    static void Transform(const f32* m, const f32 p[3], f32 out[3])
    {
        for (s32 c = 0; c < 3; ++c) {
            out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
        }
    }
};

TEST_F(FaceWorldTest, ZeroAnglesGiveIdentityRotationAndTheOffset)
{
    // Without a rotation the pivot cancels out, so its values must not show up anywhere in the
    // matrix.
    FaceSetWorldPose(0.3f, 0.4f, 0.5f, 0, 0, 0, 1.0f, 2.0f, 3.0f);
    const f32* m = FaceGetWorld();
    const f32 ident[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (s32 i = 0; i < 12; ++i) {
        EXPECT_EQ(ident[i], m[i]) << i;
    }
    EXPECT_FLOAT_EQ(1.0f, m[12]);
    EXPECT_FLOAT_EQ(2.0f, m[13]);
    EXPECT_FLOAT_EQ(3.0f - FACE_DEPTH_SHIFT, m[14]);
    EXPECT_EQ(1.0f, m[15]);

    f32 pose[16];
    // With the last argument false the depth shift is left out, so z stays at 3.
    FacePoseMatrix(pose, 0.3f, 0.4f, 0.5f, 0, 0, 0, 1.0f, 2.0f, 3.0f, false);
    EXPECT_FLOAT_EQ(3.0f, pose[14]);
}

TEST_F(FaceWorldTest, RotationTurnsAboutThePivot)
{
    FaceSetWorldPose(1.0f, 2.0f, 0.5f, 20.0f, -35.0f, 90.0f, 0.25f, 0.5f, 0.0f);
    const f32* m = FaceGetWorld();
    const f32 pivot[3] = {1.0f, 2.0f, 0.5f};
    f32 out[3];
    Transform(m, pivot, out);
    // The pivot itself is not moved by the rotation, only by the offset: 1 + 0.25 = 1.25 and 2 +
    // 0.5 = 2.5.
    EXPECT_NEAR(1.25f, out[0], 1e-5);
    EXPECT_NEAR(2.5f, out[1], 1e-5);
    EXPECT_NEAR(0.5f - FACE_DEPTH_SHIFT, out[2], 1e-5);

    // A z angle of 90 degrees alone sends the x axis to −y (row vectors).
    f32 r[16];
    FacePoseMatrix(r, 0, 0, 0, 0, 0, 90.0f, 0, 0, 0, false);
    EXPECT_NEAR(0.0f, r[0], 1e-6);
    EXPECT_NEAR(-1.0f, r[1], 1e-6);
    EXPECT_EQ(0.0f, r[2]) << "a zero angle has a sine of exactly 0";
    EXPECT_EQ(0.0f, r[6]);
}

TEST_F(FaceWorldTest, MultiplyMayAliasItsOutput)
{
    f32 a[16], b[16], expect[16];
    for (s32 i = 0; i < 16; ++i) {
        a[i] = static_cast<f32>(i + 1);
        // Small whole numbers from -3 to 3 keep all products and sums exact in floats, so the
        // results can be compared for equality.
        b[i] = static_cast<f32>((i * 5) % 7) - 3.0f;
    }
    FaceMatrixMultiply(expect, a, b);
    EXPECT_EQ(1 * b[0] + 2 * b[4] + 3 * b[8] + 4 * b[12], expect[0]);
    EXPECT_EQ(13 * b[3] + 14 * b[7] + 15 * b[11] + 16 * b[15], expect[15]);
    f32 c[16];
    std::memcpy(c, b, sizeof(b));
    // The output is first the right operand and then the left one. Writing elements before all
    // inputs were read would spoil later sums.
    FaceMatrixMultiply(c, a, c);
    EXPECT_EQ(0, std::memcmp(c, expect, sizeof(c)));
    std::memcpy(c, a, sizeof(a));
    FaceMatrixMultiply(c, c, b);
    EXPECT_EQ(0, std::memcmp(c, expect, sizeof(c)));
}

TEST_F(FaceWorldTest, SaveAndRestoreAroundAMultiplyKeepTheMatrix)
{
    FaceSetWorldPose(0.5f, 0.5f, 0.0f, 10.0f, 20.0f, 30.0f, 0.1f, 0.2f, 0.3f);
    f32 before[16];
    FaceCopyWorld(before);
    FaceSaveWorld();
    FaceMulWorldPose(0.2f, 0.1f, 0.0f, 5.0f, 0.0f, -7.0f, 1.0f, 0.0f, 0.0f);
    f32 during[16];
    // The returned pointer is just past the 16 floats written, so a caller can go on filling a
    // buffer from there.
    EXPECT_EQ(during + 16, FaceCopyWorldEnd(during));
    EXPECT_NE(0, std::memcmp(before, during, sizeof(before)));
    f32 pose[16], expect[16];
    FacePoseMatrix(pose, 0.2f, 0.1f, 0.0f, 5.0f, 0.0f, -7.0f, 1.0f, 0.0f, 0.0f, false);
    // The new pose is the left factor, so with row vectors it acts on a point before the matrix
    // that was already set.
    FaceMatrixMultiply(expect, pose, before);
    EXPECT_EQ(0, std::memcmp(expect, during, sizeof(expect)));
    FaceRestoreWorld();
    EXPECT_EQ(0, std::memcmp(before, FaceGetWorld(), sizeof(before)));
}

}  // namespace
