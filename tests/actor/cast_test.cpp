// CCast: defaults, collision body, sweep rectangles, colour fades, world
// matrix, camera range and contact pushes.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/ccast.h"
#include "graphics/ccamera.h"

namespace {

// EXPECT_FLOAT_EQ allows 4 units in the last place, so the expected values can be written as plain
// decimals.
void ExpectVec(const Vector4& v, f32 x, f32 y, f32 z, f32 w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// The looser tolerance of 1e-4 absorbs the rounding of several chained matrix products; the row
// number in the message locates a mismatch.
void ExpectMatNear(const Matrix44& a, const Matrix44& b)
{
    for (int r = 0; r < 4; ++r) {
        const Vector4 ra = a.GetRow(r), rb = b.GetRow(r);
        EXPECT_NEAR(ra.x, rb.x, 1e-4f) << "row " << r;
        EXPECT_NEAR(ra.y, rb.y, 1e-4f) << "row " << r;
        EXPECT_NEAR(ra.z, rb.z, 1e-4f) << "row " << r;
        EXPECT_NEAR(ra.w, rb.w, 1e-4f) << "row " << r;
    }
}

TEST(Cast, ResetGivesTheBodyDefaultsAndTheFirstMoveDerivesTheCapsule)
{
    CCast cast;
    EXPECT_EQ(cast.GetFlags(), 0u) << "constructed zeroed";
    cast.Reset();
    EXPECT_EQ(cast.GetRadius(), 50.0f);
    EXPECT_EQ(cast.GetHeight(), 160.0f);
    EXPECT_EQ(cast.GetPushPower(), 50.0f);
    EXPECT_EQ(cast.GetPushResist(), 55.0f);
    EXPECT_EQ(cast.GetFactor(), 1.0f);
    EXPECT_EQ(cast.GetFlags(), 0x2Fu);
    EXPECT_EQ(cast.GetShape(), SHAPE_CAPSULE);
    EXPECT_EQ(cast.GetKind(), 0);
    EXPECT_EQ(cast.GetListIndex(), -1);
    EXPECT_TRUE(cast.GetInterpolation());
    ExpectVec(*cast.GetScale(), 1, 1, 1, 1);
    ExpectVec(*cast.GetRotation(), 0, 0, 0, 1);
    ExpectVec(cast.GetColor(), 1, 1, 1, 1);
    // Before any move the capsule and the sweep rectangle sit on the origin.
    ExpectVec(*cast.GetCapsuleBottom(), 0, 0, 0, 0);
    ExpectVec(*cast.GetCapsuleTop(), 0, 0, 0, 0);
    ExpectVec(*cast.GetSweepCorner(0), 0, 0, 0, 0);
    ExpectVec(*cast.GetSweepCorner(1), 0, 0, 0, 0);

    // The w of 7 is there to be wiped: SetPosition writes 0 into the caller's own vector.
    Vector4 p(0, 0, 0, 7);
    cast.SetPosition(p);
    EXPECT_EQ(p.w, 0.0f) << "the caller's vector loses its w";
    // The capsule's end points lie one radius inside the height: the bottom at 50, the top at 160
    // - 50 = 110.
    EXPECT_FLOAT_EQ(cast.GetCapsuleBottom()->y, 50.0f);
    EXPECT_FLOAT_EQ(cast.GetCapsuleTop()->y, 110.0f);
    ExpectVec(*cast.GetHitCentre(), 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(cast.GetHalfHeight(), 80.0f);
    // The y scale alone stretches the height: 160 * 2 = 320.
    cast.SetScale(Vector4(1, 2, 1, 1));
    EXPECT_FLOAT_EQ(cast.GetScaledHeight(), 320.0f);
}

TEST(Cast, SweepRectangleIsASquareWhenStillAndSpansTheMoveOtherwise)
{
    CCast cast;
    cast.Reset();
    // Moving to the same point on both sides of SaveTransform makes the saved and current
    // positions equal, so the sweep is that of a body at rest.
    cast.MoveTo(Vector4(10, 0, 20, 0));
    cast.SaveTransform();
    cast.MoveTo(Vector4(10, 0, 20, 0));
    // Upright capsule: extent = radius 50, square of side 150 around the centre.
    ExpectVec(*cast.GetSweepCorner(0), -65, 0, -55, 0);
    // The half side is 1.5 * 50 = 75, so the centre (10, 20) gives 85 and 95 here, and -65 and -55
    // for corner 0.
    ExpectVec(*cast.GetSweepCorner(1), 85, 0, 95, 0);

    // The step is relative: (10, 0, 20) plus (-30, 5, 40) gives (-20, 5, 60), and its w of 9 is
    // dropped.
    cast.MoveCollision(Vector4(-30, 5, 40, 9));
    EXPECT_EQ(cast.GetHitCentre()->w, 0.0f);
    ExpectVec(*cast.GetHitCentre(), -20, 5, 60, 0);
    // The rectangle covers both ends of the move: x runs from the new -20 to the old 10 and z from
    // the old 20 to the new 60, each widened by 75.
    EXPECT_FLOAT_EQ(cast.GetSweepCorner(0)->x, -20 - 75.0f);
    EXPECT_FLOAT_EQ(cast.GetSweepCorner(1)->x, 10 + 75.0f);
    EXPECT_FLOAT_EQ(cast.GetSweepCorner(0)->z, 20 - 75.0f);
    EXPECT_FLOAT_EQ(cast.GetSweepCorner(1)->z, 60 + 75.0f);

    // Boxes use the larger of the x and z half extents.
    cast.SetShape(SHAPE_BOX);
    // The larger of 4 and 8 counts, and 8 * 1.5 = 12; the y half extent of 100 plays no part.
    cast.SetBoxHalf(Vector4(4, 100, 8, 0));
    cast.MoveTo(Vector4(0, 0, 0, 0));
    cast.SaveTransform();
    cast.UpdateSweepBounds();
    ExpectVec(*cast.GetSweepCorner(1), 12, 0, 12, 0);

    // A tilted capsule adds its ground length.
    cast.SetShape(SHAPE_CAPSULE);
    cast.MoveTo(Vector4(0, 0, 0, 0));
    cast.SaveTransform();
    // With the bottom at x 0 the axis covers 30 on the ground, so the extent is 50 + 30 = 80
    // before the factor 1.5.
    cast.GetCapsuleTop()->x = 30;
    cast.UpdateSweepBounds();
    EXPECT_FLOAT_EQ(cast.GetSweepCorner(1)->x, 1.5f * 80.0f);
}

TEST(Cast, ColourFadeFromWhiteAndToAColour)
{
    CCast cast;
    cast.Reset();
    const Vector4 grey(0.5f, 0.25f, 0.0f, 0.3f);
    // A fade from white with time 0 lands on the target at once, alpha included.
    cast.StartColorFadeFromWhite(grey, 0.0f);
    ExpectVec(cast.GetColor(), 0.5f, 0.25f, 0.0f, 0.3f);
    EXPECT_TRUE(cast.TestFlag(CAST_FLAG_FADE_WHITE));
    EXPECT_FALSE(cast.TestFlag(CAST_FLAG_FADE_COLOR));

    cast.StartColorFadeFromWhite(grey, 2.0f);
    ExpectVec(cast.GetColor(), 1, 1, 1, 1);
    // Colour rates are the distance from white divided by the time, (1 - 0.5) / 2 = 0.25 for red.
    // Alpha has the undivided 1 - 0.3 = 0.7.
    ExpectVec(cast.GetFadeRate(), 0.25f, 0.375f, 0.5f, 0.7f);
    cast.UpdateColorFade(1.0f);
    ExpectVec(cast.GetColor(), 0.75f, 0.625f, 0.5f, 1.0f);  // alpha held at 1
    cast.UpdateColorFade(1.5f);  // overshoots: held on the target
    ExpectVec(cast.GetColor(), 0.5f, 0.25f, 0.0f, 1.0f);
    cast.UpdateColorFade(1.0f);  // ended: nothing changes, flags stay
    ExpectVec(cast.GetColor(), 0.5f, 0.25f, 0.0f, 1.0f);
    // The flag tells which kind of fade was started last, not that one is still running.
    EXPECT_TRUE(cast.TestFlag(CAST_FLAG_FADE_WHITE));

    // Towards a brighter target than white: reached on the first update.
    cast.StartColorFadeFromWhite(Vector4(2, 2, 2, 1), 4.0f);
    // The colour 1 is already below the target 2, which this downward fade takes as arrived,
    // although 4 seconds were asked for.
    cast.UpdateColorFade(0.1f);
    ExpectVec(cast.GetColor(), 2, 2, 2, 1);

    // A colour fade with time 0 changes nothing but takes the flag.
    cast.ResetColor();
    EXPECT_FALSE(cast.TestFlag(CAST_FLAG_FADE_WHITE));
    cast.StartColorFade(grey, 0.0f);
    ExpectVec(cast.GetColor(), 1, 1, 1, 1);
    EXPECT_TRUE(cast.TestFlag(CAST_FLAG_FADE_COLOR));
    cast.UpdateColorFade(1.0f);
    ExpectVec(cast.GetColor(), 1, 1, 1, 1);

    // Upward colour fade from a dark colour stops on the target.
    cast.StartColorFadeFromWhite(Vector4(0, 0, 0, 1), 0.0f);
    cast.StartColorFade(Vector4(1, 0.5f, 0.2f, 1), 2.0f);
    cast.UpdateColorFade(1.0f);
    // One of two seconds has passed, so each colour channel stands halfway between 0 and its
    // target.
    ExpectVec(cast.GetColor(), 0.5f, 0.25f, 0.1f, 1.0f);
    cast.UpdateColorFade(5.0f);
    ExpectVec(cast.GetColor(), 1.0f, 0.5f, 0.2f, 1.0f);

    // Inactive casts do not fade.
    cast.StartColorFade(grey, 1.0f);
    cast.ClearFlag(CAST_FLAG_ACTIVE);
    cast.UpdateColorFade(0.5f);
    ExpectVec(cast.GetColor(), 1.0f, 0.5f, 0.2f, 1.0f);

    // The query compares the target and time of the last start; that the cast is inactive does not
    // matter.
    EXPECT_TRUE(cast.IsColorFadeTo(grey, 1.0f));
    EXPECT_FALSE(cast.IsColorFadeTo(grey, 2.0f));
    cast.StartColorFade(Vector4(0.0f, 0, 0, 1), 1.0f);
    // 0.0f == -0.0f holds for floats, but their sign bits differ, so this counts as another fade.
    EXPECT_FALSE(cast.IsColorFadeTo(Vector4(-0.0f, 0, 0, 1), 1.0f)) << "compared bit for bit";
}

TEST(Cast, WorldMatrixIsScaleThenXYZRotationsThenTranslation)
{
    CCast cast;
    cast.Reset();
    cast.SetScale(Vector4(2, 3, 4, 1));
    // Three different angles and uneven scales make a swapped multiplication order show up in the
    // result.
    cast.SetRotation(Vector4(0.3f, -0.7f, 1.1f, 0));
    cast.MoveTo(Vector4(5, 6, 7, 0));
    ASSERT_TRUE(cast.CalcWorldMatrix());
    Matrix44 s, rx, ry, rz, t, m;
    Mat44Scaling(&s, Vector4(2, 3, 4, 1));
    Mat44RotationX(&rx, 0.3f);
    Mat44RotationY(&ry, -0.7f);
    Mat44RotationZ(&rz, 1.1f);
    Mat44Translation(&t, 5, 6, 7);
    // The product is built from left to right, so the leftmost matrix acts first on a row vector.
    Mat44Multiply(&m, s, rx);
    Mat44Multiply(&m, m, ry);
    Mat44Multiply(&m, m, rz);
    Mat44Multiply(&m, m, t);
    ExpectMatNear(cast.GetWorldMatrixRef(), m);

    // Without TRS_MATRIX (or ACTIVE) Calc keeps what SetWorldMatrix put.
    Matrix44 given;
    Mat44Translation(&given, 1, 2, 3);
    cast.SetWorldMatrix(given);
    // The cast still holds position (5, 6, 7), so a recalculation would visibly replace the given
    // translation (1, 2, 3).
    cast.ClearFlag(CAST_FLAG_TRS_MATRIX);
    cast.Calc();
    ExpectMatNear(cast.GetWorldMatrixRef(), given);
    cast.SetFlag(CAST_FLAG_TRS_MATRIX);
    cast.ClearFlag(CAST_FLAG_ACTIVE);
    EXPECT_FALSE(cast.CalcWorldMatrix());
    ExpectMatNear(cast.GetWorldMatrixRef(), given);
}

TEST(Cast, PushByContactMovesAwayOnTheGroundAndFallsBackWhenCentred)
{
    CCast cast;
    cast.Reset();
    cast.MoveTo(Vector4(3, 10, 4, 0));
    // The contact's height of 99 is ignored. On the ground the cast is 5 away, (3, 4), so a push
    // of 10 adds (6, 8) and gives (9, 12). False means a direction was found.
    EXPECT_FALSE(cast.PushByContact(Vector4(0, 99, 0, 0), 10.0f, false));
    ExpectVec(*cast.GetHitCentre(), 9, 10, 12, 0);
    EXPECT_FLOAT_EQ(cast.GetPosition()->x, 3.0f) << "only the hit centre moves";
    cast.CommitCollisionPos();
    EXPECT_FLOAT_EQ(cast.GetPosition()->x, 9.0f);

    const f32 d = std::sqrt(0.5f);
    // Contact and centre coincide, so there is no direction; the fallback diagonal of length 1 is
    // taken and the call returns true.
    EXPECT_TRUE(cast.PushByContact(*cast.GetHitCentre(), 1.0f, true));
    EXPECT_NEAR(cast.GetHitCentre()->x, 9 - d, 1e-5f);
    EXPECT_NEAR(cast.GetHitCentre()->z, 12 - d, 1e-5f);
    CCast other;
    other.Reset();
    // The second cast starts exactly on the first one's centre to force the fallback again. With
    // the last argument false it goes the opposite way, so x returns from 9 - d to 9.
    other.MoveTo(*cast.GetHitCentre());
    EXPECT_TRUE(other.PushFromCast(&cast, 1.0f, false));
    EXPECT_NEAR(other.GetHitCentre()->x, 9.0f, 1e-5f);
}

TEST(Cast, CameraRangeReportsBehindNearAndDistance)
{
    CCamera camera;
    camera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    camera.SetPosition(Vector4(0, 0, 0, 1));
    // The camera looks along -z from the origin, so a case's z of -0.5 lies 0.5 ahead.
    camera.SetTarget(Vector4(0, 0, -10, 1));
    CCast cast;
    cast.Reset();
    struct Case {
        f32 z, range;
        bool bNear, bBehind;
    } cases[] = {
        {-0.5f, 0.4f, false, false},   // exactly 0.5 ahead, outside range
        {-0.5f, 0.6f, true, false},    // within range
        {-0.4f, 0.0f, true, false},    // closer than 0.5 ahead
        {-0.1f, 0.0f, true, true},     // closer than 0.15: behind
        {5.0f, 0.0f, true, true},      // behind the eye
        {-100.0f, 50.0f, false, false},
    };
    for (const Case& c : cases) {
        cast.MoveTo(Vector4(0, 0, c.z, 0));
        // Both flags start as true so that the false cases prove the call writes them.
        bool bNear = true, bBehind = true;
        f32 fDist = 0;
        cast.TestCameraRange(&camera, c.range, &bNear, &bBehind, &fDist);
        EXPECT_EQ(bNear, c.bNear) << c.z;
        EXPECT_EQ(bBehind, c.bBehind) << c.z;
        // The distance carries no sign: 5 behind the eye is reported as 5.
        EXPECT_FLOAT_EQ(fDist, std::fabs(c.z));
    }
}

TEST(Cast, ReleaseZeroesAndHideCountGatesDrawing)
{
    CCast cast;
    cast.Reset();
    EXPECT_TRUE(cast.IsDrawable());
    EXPECT_TRUE(cast.ReceiveHit(nullptr));
    cast.Release();
    EXPECT_EQ(cast.GetFlags(), 0u);
    EXPECT_EQ(cast.GetRadius(), 0.0f);
    Matrix44 v;
    v.InitIdentity();
    EXPECT_FALSE(cast.Draw(v, v)) << "not active after Release";
}

}  // namespace
