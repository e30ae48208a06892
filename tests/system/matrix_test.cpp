/*
 * Pins down the conventions of the matrix code: row vectors, translation in row 3, the left matrix
 * of a product applied first, and positive angles turning counter-clockwise. Rotations are tested
 * on points whose images can be worked out by hand, then composites are compared with products of
 * the single-axis matrices, so the later tests lean on the earlier ones. The rest covers how each
 * row helper treats w, what happens to bad indexes, and the FloatMatrix type, which keeps its
 * sixteen floats in the same row order.
 */
#include <gtest/gtest.h>

#include "system/matrix.h"
#include "system/matrix_fast.h"
#include "system/math_expect.h"

namespace {

constexpr f32 kQuarter = kPiF / 2.0f;

}  // namespace

TEST(Matrix44, SingleAxisRotationsTurnCounterClockwise)
{
    struct Case {
        const char* pszName;
        // The three builders share one signature, so a single loop can run them all.
        Matrix44* (*pBuild)(Matrix44*, f32);
        Vector4 in;
        Vector4 out;
    };
    // Each turn carries one axis onto the next: x to y about z, y to z about x, and x to -z about
    // y.
    const Case cases[] = {
        {"Z", Mat44RotationZ, Vector4(1, 0, 0, 1), Vector4(0, 1, 0, 1)},
        {"Y", Mat44RotationY, Vector4(1, 0, 0, 1), Vector4(0, 0, -1, 1)},
        {"X", Mat44RotationX, Vector4(0, 1, 0, 1), Vector4(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Matrix44 m;
        c.pBuild(&m, kQuarter);
        ExpectVec4Near(Apply(m, c.in), c.out.x, c.out.y, c.out.z, c.out.w);
    }
}

TEST(Matrix44, ThreeAngleRotationsApplyInTheirOrder)
{
    // Quarter turns on all three axes, point (1, 2, 3):
    //   Rx: (x, y, z) -> (x, -z, y); Ry: -> (z, y, -x); Rz: -> (-y, x, z).
    const Vector4 angles(kQuarter, kQuarter, kQuarter, 0);
    const Vector4 p(1, 2, 3, 1);
    struct Case {
        const char* pszOrder;
        Matrix44 m;
        Vector4 out;
    };
    Matrix44 xyz, xyzVec, xzy, xzyVec, zxy;
    MakeRotationMatrix(&xyz, angles.x, angles.y, angles.z);
    MakeRotationMatrixFromVec(&xyzVec, angles);
    Mat44RotationXZY(&xzy, angles.x, angles.y, angles.z);
    Mat44RotationXZYFromVec(&xzyVec, angles);
    Mat44RotationZXY(&zxy, angles.x, angles.y, angles.z);
    // The point shows the order. For x z y: (1, 2, 3) goes to (1, -3, 2), then (3, 1, 2), then (2,
    // 1, -3). Any two orders here end at different points.
    const Case cases[] = {
        {"x y z", xyz, Vector4(3, 2, -1, 1)},    {"x y z (vector)", xyzVec, Vector4(3, 2, -1, 1)},
        {"x z y", xzy, Vector4(2, 1, -3, 1)},    {"x z y (vector)", xzyVec, Vector4(2, 1, -3, 1)},
        {"z x y", zxy, Vector4(1, -3, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszOrder);
        ExpectVec4Near(Apply(c.m, p), c.out.x, c.out.y, c.out.z, c.out.w);
    }
    // Distinct angles: the composite equals the product of the single turns.
    Matrix44 rx, ry, rz, t, expected, built;
    // Equal quarter turns cannot show two angles being swapped; three different ones can.
    Mat44RotationX(&rx, 0.3f);
    Mat44RotationY(&ry, -1.1f);
    Mat44RotationZ(&rz, 2.0f);
    // t only holds the intermediate rx x ry. Mat44Multiply returns its output, which lets the
    // calls nest.
    Mat44Multiply(&expected, *Mat44Multiply(&t, rx, ry), rz);
    ExpectMatNear(*MakeRotationMatrix(&built, 0.3f, -1.1f, 2.0f), expected, 1e-6f);
}

TEST(Matrix44, ProductsApplyTheLeftMatrixFirst)
{
    Matrix44 t, rz, m;
    Mat44Translation(&t, 1, 0, 0);
    Mat44RotationZ(&rz, kQuarter);
    Mat44Multiply(&m, t, rz);
    // The origin moves to (1, 0, 0) and is then turned to (0, 1, 0). In the other order it would
    // end at (1, 0, 0).
    ExpectVec4Near(Apply(m, Vector4(0, 0, 0, 1)), 0, 1, 0, 1);

    // Member forms and an output that is also an input.
    Matrix44 viaMember;
    t.MatrixMul(&viaMember, rz);
    ExpectMatNear(viaMember, m, 0);
    Matrix44 pre = rz;
    pre.PreMultiply(t);  // t x rz
    ExpectMatNear(pre, m, 0);
    Matrix44 aliased = t;
    // The output is also the left input, so the product must not read rows it has already
    // overwritten.
    Mat44Multiply(&aliased, aliased, rz);
    ExpectMatNear(aliased, m, 0);

    // Multiplying by a translation.
    Matrix44 mt, expected, tr;
    // The 9 must have no effect: the XYZ form below takes no w and has to give the same matrix.
    const Vector4 v(4, 5, 6, 9);
    MatrixMulTranslate(&mt, rz, v);
    Mat44Multiply(&expected, rz, *MakeTranslationMatrix(&tr, v));
    ExpectMatNear(mt, expected, 0);
    Mat44MulTranslationXYZ(&mt, rz, 4, 5, 6);
    ExpectMatNear(mt, expected, 0);
}

TEST(Matrix44, RowsAndTranslation)
{
    Matrix44 m = Identity();
    Mat44Translate(&m, Vector4(1, 2, 3, 7));
    // x, y and z are added but w is taken from the vector; adding it to the identity's 1 would
    // give 8. The next call shows the same, with w going from 7 to 1.
    ExpectVec4Near(m.row[3], 1, 2, 3, 7, 0);
    Mat44Translate(&m, Vector4(1, 1, 1, 1));
    ExpectVec4Near(m.row[3], 2, 3, 4, 1, 0);

    Matrix44 out;
    MatrixAddTranslation(&out, m, Vector4(10, 10, 10, 55));
    // Here w stays that of the matrix and the 55 is dropped.
    ExpectVec4Near(out.row[3], 12, 13, 14, 1, 0);
    Mat44WithTranslationXYZ(&out, m, 7, 8, 9);
    ExpectVec4Near(out.row[3], 7, 8, 9, 1, 0);  // w kept
    // With w = 1 a kept value and a constant 1 look the same, so 3 is used to tell them apart.
    m.row[3].w = 3;
    Mat44WithTranslationXYZ(&out, m, 7, 8, 9);
    EXPECT_EQ(out.row[3].w, 3.0f);
    Mat44WithTranslation(&out, m, Vector4(1, 1, 1, 0));
    // The vector form replaces all four lanes, so w becomes 0.
    ExpectVec4Near(out.row[3], 1, 1, 1, 0, 0);
    Mat44WithRow0(&out, m, Vector4(9, 9, 9, 9));
    ExpectVec4Near(out.row[0], 9, 9, 9, 9, 0);
    // The other rows are copied from m, whose row 1 is still that of the identity.
    ExpectVec4Near(out.row[1], 0, 1, 0, 0, 0);
    Mat44WithRow1(&out, m, Vector4(8, 8, 8, 8));
    ExpectVec4Near(out.row[1], 8, 8, 8, 8, 0);
    Mat44SetTranslation(&out, Vector4(4, 3, 2, 1));
    Vector4 t;
    ExpectVec4Near(*Mat44GetTranslation(&t, out), 4, 3, 2, 1, 0);

    // Element (column, row), rows by index; bad indexes are harmless.
    Mat44Zero(&out);
    Mat44SetElement(&out, 1, 2, 5.0f);
    EXPECT_EQ(out.row[2].y, 5.0f);
    // Writes with a column or row outside 0 to 3 are dropped.
    Mat44SetElement(&out, 4, 0, 6.0f);
    Mat44SetElement(&out, 0, -1, 6.0f);
    out.SetRow(4, Vector4(1, 1, 1, 1));
    for (s32 r = 0; r < 4; ++r) {
        // y is left out because row 2 holds the 5 written above.
        EXPECT_EQ(out.row[r].x + out.row[r].z + out.row[r].w, 0.0f) << r;
    }
    out.SetRow(0, Vector4(1, 2, 3, 4));
    // Reads with a bad index fall back to row 0, unlike writes, which do nothing.
    ExpectVec4Near(out.GetRow(9), 1, 2, 3, 4, 0);
    EXPECT_EQ(out.GetRowPtr(3), &out.row[3]);
    EXPECT_EQ(out.GetRowPtr(-2), &out.row[0]);
    ExpectVec4Near(*Mat44GetRow(&t, out, 2), 0, 5, 0, 0, 0);

    Mat44Set(&out, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ExpectVec4Near(out.row[1], 5, 6, 7, 8, 0);
    ExpectVec4Near(out.row[3], 13, 14, 15, 16, 0);
}

TEST(Matrix44, TransformsAndScale)
{
    Matrix44 m;
    Mat44Set(&m, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Vector4 r;
    // The input's w is replaced by 1 (point) or 0 (normal); no division.
    TransformPoint(&r, Vector4(1, 1, 1, 99), m);
    // x is 1 + 5 + 9 + 13 = 28. The normal below leaves out row 3 and gives 15.
    ExpectVec4Near(r, 28, 32, 36, 40, 0);
    Mat44TransformNormal(&r, Vector4(1, 1, 1, 99), m);
    ExpectVec4Near(r, 15, 18, 21, 24, 0);
    m.TransformPoint(&r, Vector3(1, 1, 1));
    // The member form gives the same x, y and z but sets w to 0, so its result is not a point
    // ready for another full transform.
    ExpectVec4Near(r, 28, 32, 36, 0, 0);

    Matrix44 s, rot, world;
    Mat44Scaling(&s, Vector4(2, 3, 4, 0));
    MakeRotationMatrix(&rot, 0.4f, 1.2f, -0.7f);
    // With the scale on the left each row of the product is a unit row times its factor, so the
    // row lengths give back 2, 3 and 4.
    Mat44Multiply(&world, s, rot);
    ExpectVec4Near(*Mat44GetScale(&r, world), 2, 3, 4, 1);
    ExpectVec4Near(*Mat44GetScale(&r, *Mat44ScalingUniform(&s, 0.5f)), 0.5f, 0.5f, 0.5f, 1, 0);
}

TEST(Matrix44, WorldMatrixScalesTurnsThenMoves)
{
    // Point (1, 1, 1): scale -> (1, 2, 3); quarter turns x, y, z -> (3, 2, -1);
    // then moved by (10, 20, 30).
    Matrix44 w;
    MakeWorldMatrix(&w, Vector4(1, 2, 3, 0), Vector4(kQuarter, kQuarter, kQuarter, 0), Vector4(10, 20, 30, 0));
    ExpectVec4Near(Apply(w, Vector4(1, 1, 1, 1)), 13, 22, 29, 1, 1e-5f);
    Matrix44 s, r, t, expected, tmp;
    Mat44Scaling(&s, Vector4(0.5f, 2, 1, 0));
    MakeRotationMatrix(&r, 0.2f, -0.9f, 1.7f);
    Mat44Translation(&t, -3, 4, 5);
    // The uneven scale makes the order matter: turning before scaling would give another matrix.
    Mat44Multiply(&expected, *Mat44Multiply(&tmp, s, r), t);
    MakeWorldMatrix(&w, Vector4(0.5f, 2, 1, 0), Vector4(0.2f, -0.9f, 1.7f, 0), Vector4(-3, 4, 5, 0));
    ExpectMatNear(w, expected, 1e-6f);
}

TEST(Matrix44, OrthoAndQuaternion)
{
    // 960 x 544 layout with y up, depth 0 at near, 1 at far (looking down -z).
    Matrix44 o;
    Mat44OrthoOffCenter(&o, 0, 960, 0, 544, 0, 100);
    ExpectVec4Near(Apply(o, Vector4(0, 0, 0, 1)), -1, -1, 0, 1);
    ExpectVec4Near(Apply(o, Vector4(960, 544, -100, 1)), 1, 1, 1, 1);
    ExpectVec4Near(Apply(o, Vector4(480, 272, -50, 1)), 0, 0, 0.5f, 1);

    // A quaternion of a quarter turn about z is RotationZ.
    Matrix44 q, rz;
    // Sine and cosine of 45 degrees, since a quaternion holds half the angle. w is the last lane.
    const f32 h = std::sqrt(0.5f);
    Mat44RotationQuaternion(&q, Vector4(0, 0, h, h));
    ExpectMatNear(q, *Mat44RotationZ(&rz, kQuarter), 1e-6f);
    // Identity quaternion, and a half turn about x.
    ExpectMatNear(*Mat44RotationQuaternion(&q, Vector4(0, 0, 0, 1)), Identity(), 0);
    // A half turn about x negates y and z. These values are exact, so the tolerance is 0.
    ExpectVec4Near(Apply(*Mat44RotationQuaternion(&q, Vector4(1, 0, 0, 0)), Vector4(0, 1, 2, 1)), 0, -1, -2, 1, 0);
}

TEST(FloatMatrix, StorageAndLookAt)
{
    FloatMatrix f;
    f.Set(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // The index is row x 4 + column, here 2 x 4 + 1 = 9. An index out of range reads as 0.
    EXPECT_EQ(FloatArrayElement(f.m, 1, 2), 9.0f);  // column 1, row 2
    EXPECT_EQ(FloatArrayElement(f.m, 4, 0), 0.0f);
    EXPECT_EQ(FloatArrayElement(f.m, 0, -1), 0.0f);
    FloatMatrix g;
    g.FromArray(f.m);
    EXPECT_EQ(g.m[15], 15.0f);
    g.Zero();
    EXPECT_EQ(g.m[5], 0.0f);
    g.Assign(f);
    EXPECT_EQ(g.m[7], 7.0f);

    // Same view as the register builder for an ordinary camera.
    FloatMatrixLookAtRH(&f, Vector3(3, 4, 12), Vector3(1, 1, 1), Vector3(0, 1, 0));
    Matrix44 m;
    Mat44LookAtStore(&m, Vector4(3, 4, 12, 1), Vector4(1, 1, 1, 1), Vector4(0, 1, 0, 0));
    for (s32 i = 0; i < 16; ++i) {
        // Steps through the four lanes from x, which relies on them lying one after another in
        // Vector4.
        const f32* pRow = &m.row[i / 4].x;
        EXPECT_NEAR(f.m[i], pRow[i % 4], 1e-5f) << i;
    }
    // Eye on the target: the safe normalise falls back to the x axis.
    FloatMatrixLookAtRH(&f, Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 1, 0));
    // The basis vectors are stored as columns, so element 2 is row 0 of the third column.
    EXPECT_EQ(f.m[2], 1.0f);  // z.x
}
