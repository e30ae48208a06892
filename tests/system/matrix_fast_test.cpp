/*
 * Checks the camera, projection, axis rotation, inverse and shortcut product builders, mostly by
 * what they do to points and not by their raw elements. Points are row vectors, so translation
 * sits in row 3 and the left matrix of a product acts first. Shortcuts are compared with the full
 * product they replace; a tolerance of 0 there demands the same floats, while a small one allows
 * for different rounding. Several cases pass one matrix as both input and output, which the
 * builders have to support.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "system/matrix_fast.h"
#include "system/math_expect.h"

namespace {

// Projected depth and screen position after the divide by w.
Vector4 Project(const Matrix44& m, const Vector4& p)
{
    // The undivided w stays in the fourth lane, next to the divided x, y and z.
    Vector4 c = Apply(m, p);
    return Vector4(c.x / c.w, c.y / c.w, c.z / c.w, c.w);
}

}  // namespace

TEST(MatrixFast, LookAt)
{
    Matrix44 v;
    // The camera looks down -z from z = 550, so its axes match the world axes and only the
    // translation of -550 is left.
    Mat44LookAtStore(&v, Vector4(0, 0, 550, 1), Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0));
    ExpectMatNear(v, MatRows(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, -550, 1)),
                  0);

    // A general camera: the eye goes to the origin, the target onto -z at
    // the eye's distance, up stays in the upper half, and the basis is
    // orthonormal.
    const Vector4 eye(10, 5, -3, 1), target(2, 1, 4, 1), up(0, 1, 0, 0);
    Mat44LookAtStore(&v, eye, target, up);
    ExpectVec3Near(Apply(v, eye), 0, 0, 0);
    const f32 fDist = Vec4Distance3(eye, target);
    // The distance here is about 11.4 and its rounding error grows with it, hence the wider
    // tolerance.
    ExpectVec3Near(Apply(v, target), 0, 0, -fDist, 1e-4f);
    Vector4 upView;
    Mat44TransformNormal(&upView, up, v);
    // up is not at right angles to the view direction, so it may lean in y and z but must have no
    // sideways part in x.
    EXPECT_GT(upView.y, 0.0f);
    EXPECT_NEAR(upView.x, 0.0f, 1e-6f);
    Matrix44 vt, prod;
    Mat44Transpose(&vt, v);
    vt.row[3] = Vector4(0, 0, 0, 1);
    // Transposing moved the translation from row 3 into the w lanes. Clearing them leaves the
    // transpose of the rotation part alone.
    vt.row[0].w = vt.row[1].w = vt.row[2].w = 0;
    Matrix44 rot = v;
    rot.row[3] = Vector4(0, 0, 0, 1);
    // A matrix times its transpose is the identity only if its rows have unit length and are at
    // right angles to each other.
    ExpectMatNear(*Mat44Multiply(&prod, rot, vt), Identity(), 1e-6f);

    // LookTo takes the back direction directly.
    const Matrix44 lookTo = MatValue(Mat44LookTo(SimdLoad(eye), SimdLoad(eye) - SimdLoad(target), SimdLoad(up)));
    ExpectMatNear(lookTo, v, 0);
}

TEST(MatrixFast, PerspectiveMapsNearToZeroAndFarToOne)
{
    Matrix44 p;
    // With near 1 and far 100, q = 100 / (1 - 100). A point at z = -1 gets depth -q + q = 0; at z
    // = -100 it gets 9900 / 99 = 100, which divided by w = 100 gives 1.
    Mat44PerspectiveFovStore(&p, kPiF / 2.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_NEAR(p.row[0].x, 1.0f, 1e-6f);  // w
    EXPECT_NEAR(p.row[1].y, 1.0f, 1e-6f);  // h
    EXPECT_EQ(p.row[2].z, 100.0f / -99.0f);  // q
    // This -1 copies -z into w, so points in front of the camera divide by a positive distance.
    EXPECT_EQ(p.row[2].w, -1.0f);
    EXPECT_EQ(p.row[3].z, 100.0f / -99.0f * 1.0f);
    EXPECT_EQ(p.row[3].w, 0.0f);

    struct Case {
        Vector4 point;
        f32 fDepth;
    };
    const Case cases[] = {
        {Vector4(0, 0, -1, 1), 0.0f},
        {Vector4(0, 0, -100, 1), 1.0f},
        {Vector4(3, -2, -100, 1), 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Project(p, c.point).z, c.fDepth, 1e-6f) << c.point.z;
    }
    // The frustum edge at 45 degrees lands on the screen edge.
    EXPECT_NEAR(Project(p, Vector4(10, 0, -10, 1)).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Project(p, Vector4(0, -10, -10, 1)).y, -1.0f, 1e-5f);

    // Aspect narrows x only.
    Mat44PerspectiveFovStore(&p, kPiF / 2.0f, 2.0f, 1.0f, 100.0f);
    // Half of the 1.0 above: the x scale is the y scale divided by the aspect of 2.
    EXPECT_NEAR(p.row[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.row[1].y, 1.0f, 1e-6f);
}

TEST(MatrixFast, RotationAboutAnAxis)
{
    Matrix44 m;
    struct Case {
        Vector4 axis;
        f32 fAngle;
        Vector4 in;
        Vector4 out;
    };
    // The third turn about (1, 1, 1) cycles the axes x to y to z, so it shows up a wrong sign in
    // the off-diagonal terms. The 7 in the first axis shows that w takes no part in the zero test.
    const Case cases[] = {
        {Vector4(0, 0, 0, 7), 1.0f, Vector4(1, 2, 3, 1), Vector4(1, 2, 3, 1)},       // zero axis: identity
        {Vector4(-0.0f, 0, 0, 0), 1.0f, Vector4(1, 2, 3, 1), Vector4(1, 2, 3, 1)},  // -0 is zero
        {Vector4(0, 0, 2, 0), kPiF / 2.0f, Vector4(1, 0, 0, 1), Vector4(0, 1, 0, 1)},  // axis normalised
        {Vector4(1, 1, 1, 0), 2.0f * kPiF / 3.0f, Vector4(1, 0, 0, 1), Vector4(0, 1, 0, 1)},
        {Vector4(0, 3, 0, 0), kPiF / 2.0f, Vector4(1, 0, 0, 1), Vector4(0, 0, -1, 1)},  // as RotationY
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.axis.x << "," << c.axis.y << "," << c.axis.z);
        Mat44RotationAxis(&m, c.axis, c.fAngle);
        ExpectVec4Near(Apply(m, c.in), c.out.x, c.out.y, c.out.z, c.out.w, 1e-6f);
    }
    // The zero test is exact: a NaN axis is not zero and is not caught.
    Mat44RotationAxis(&m, Vector4(NAN, 0, 0, 0), 1.0f);
    EXPECT_TRUE(std::isnan(m.row[0].x));
    // Agrees with the single-axis builder.
    Matrix44 rx;
    Mat44RotationX(&rx, 0.7f);
    ExpectMatNear(*Mat44RotationAxis(&m, Vector4(5, 0, 0, 0), 0.7f), rx, 1e-6f);
    // Mat44RotationNormal is given an axis that already has unit length, unlike the 5 above.
    ExpectMatNear(MatValue(Mat44RotationNormal(SimdSet(1, 0, 0, 0), 0.7f)), rx, 1e-6f);
}

TEST(MatrixFast, InverseTimesMatrixIsIdentity)
{
    Matrix44 world, persp, view, general;
    MakeWorldMatrix(&world, Vector4(2, 0.5f, 3, 0), Vector4(0.3f, -1.2f, 2.2f, 0), Vector4(100, -40, 7, 0));
    Mat44PerspectiveFovStore(&persp, 0.9f, 16.0f / 9.0f, 1.0f, 1000.0f);
    Mat44LookAtStore(&view, Vector4(3, 100, -20, 1), Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0));
    // None of the sixteen elements is 0, so no cofactor drops out as it would with an affine
    // matrix.
    Mat44Set(&general, 4, -2, 1, 0.5f, 3, 6, -4, 2, 2, 1, 8, -1, 1, 3, -2, 5);
    const Matrix44* cases[] = {&world, &persp, &view, &general};
    for (const Matrix44* pM : cases) {
        Matrix44 inv, prod;
        Mat44Inverse(&inv, *pM);
        // Both orders are checked, with the inverse on the right and on the left.
        ExpectMatNear(*Mat44Multiply(&prod, *pM, inv), Identity(), 1e-4f);
        ExpectMatNear(*Mat44Multiply(&prod, inv, *pM), Identity(), 1e-4f);
    }
    // In place.
    Matrix44 m = general, inv;
    Mat44Inverse(&inv, general);
    Mat44Inverse(&m, m);
    // Tolerance 0: writing over the input must not change a single element.
    ExpectMatNear(m, inv, 0);

    // The determinant in all lanes.
    Matrix44 s;
    Mat44Scaling(&s, Vector4(2, 3, 4, 0));
    SimdVec det;
    const Matrix44 sInv = MatValue(Mat44InverseDet(SimdLoadMat(s), &det));
    for (s32 i = 0; i < 4; ++i) {
        // The scale matrix has 1 in its last corner, so the determinant is 2 x 3 x 4 x 1.
        EXPECT_EQ(det[i], 24.0f) << i;
    }
    EXPECT_EQ(sInv.row[1].y, 1.0f / 3.0f);
    Mat44InverseDet(SimdLoadMat(general), &det);
    EXPECT_NEAR(det[0], 1081.0f, 1e-3f);

    // A singular matrix is not detected: the result is not finite.
    Matrix44 zero;
    Mat44Zero(&zero);
    Mat44Inverse(&inv, zero);
    for (s32 r = 0; r < 4; ++r) {
        EXPECT_FALSE(std::isfinite(inv.row[r].x)) << r;
        EXPECT_FALSE(std::isfinite(inv.row[r].w)) << r;
    }
}

TEST(MatrixFast, TransposeAndFastProducts)
{
    Matrix44 m, t;
    Mat44Set(&m, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat44Transpose(&t, m);
    ExpectVec4Near(t.row[0], 1, 5, 9, 13, 0);
    ExpectVec4Near(t.row[3], 4, 8, 12, 16, 0);

    Matrix44 tr, expected, fast;
    // The 99 must not reach the matrix; the row below has w = 1.
    const Vector4 v(4, -5, 6, 99);
    Mat44TranslationFromVector(&tr, v);
    ExpectVec4Near(tr.row[3], 4, -5, 6, 1, 0);
    Mat44Multiply(&expected, m, tr);
    // Each row gains its own w times v. Row 0 becomes (1 + 4 x 4, 2 - 4 x 5, 3 + 4 x 6, 4) = (17,
    // -18, 27, 4).
    ExpectMatNear(*Mat44MulTranslation(&fast, m, v), expected, 0);

    Matrix44 rz;
    Mat44RotationZ(&rz, 0.8f);
    Mat44Multiply(&expected, m, rz);
    // A z turn on the right mixes only the x and y columns.
    ExpectMatNear(*Mat44MulRotationZ(&fast, m, 0.8f), expected, 1e-5f);
    // In place, and infinities outside the turned columns stay untouched.
    m.row[1].z = INFINITY;
    Mat44MulRotationZ(&m, m, 0.8f);
    // A full product would add infinity x 0, a NaN, into x and y of this row, and z would survive
    // only by luck of its other terms; the shortcut must leave z and w alone.
    EXPECT_EQ(m.row[1].z, INFINITY);
    EXPECT_EQ(m.row[1].w, 8.0f);

    // 5 + 12 + 21 + 32 = 70, read from lane 2 because the sum is expected outside lane 0 too.
    EXPECT_EQ(SimdDot4(SimdSet(1, 2, 3, 4), SimdSet(5, 6, 7, 8))[2], 70.0f);
    EXPECT_EQ(SimdGetZ(SimdSetZ(SimdZero(), 3.0f)), 3.0f);
    Vector4 a(1, 2, 3, 4);
    Vec4SetZ(&a, 9);
    Vec4AddX(&a, 0.5f);
    ExpectVec4Near(a, 1.5f, 2, 9, 4, 0);
}
