/*
 * Checks the collision, angle and projection helpers against values worked out by hand. Most tests
 * walk a table of cases and print the case's name or input on failure. The boundary rule differs
 * between functions: the overlap tests are false when shapes just touch, while the point test and
 * the contact tests are true. Output pointers are filled with odd values beforehand, so an
 * untouched output can be told from a written one. The projection test changes the shared
 * back-buffer size and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "system/geometry.h"
#include "system/matrix_fast.h"
#include "system/shared_state.h"
#include "system/math_expect.h"

TEST(Geometry, SphereAndCapsuleEdges)
{
    // The w components take no part: the first point below has w = 9 and still counts as lying on
    // the surface.
    const Sphere unit2 = {Vector4(0, 0, 0, 0), 2.0f};
    // A point on the surface is inside; just beyond is not.
    EXPECT_TRUE(IsPointInSphere(Vector4(2, 0, 0, 9), unit2));
    EXPECT_TRUE(IsPointInSphere(Vector4(0, -2, 0, 0), unit2));
    EXPECT_FALSE(IsPointInSphere(Vector4(2.0001f, 0, 0, 0), unit2));

    // Two spheres that just touch do not overlap.
    struct SphereCase {
        f32 fDistance;
        bool bOverlap;
    };
    // The radii add up to 1 + 2 = 3, so distance 3 only touches and 2.999 overlaps.
    for (const SphereCase& c : {SphereCase{3.0f, false}, SphereCase{2.999f, true}, SphereCase{0.0f, true}}) {
        const Sphere a = {Vector4(0, 0, 0, 0), 1.0f};
        const Sphere b = {Vector4(0, c.fDistance, 0, 0), 2.0f};
        EXPECT_EQ(SphereSphereOverlap(a, b), c.bOverlap) << c.fDistance;
    }

    // Capsule along x from 0 to 10, radius 1; the sphere's radius 2 or 1.
    const Capsule cap = {Vector4(0, 0, 0, 0), Vector4(10, 0, 0, 0), 1.0f};
    struct CapsuleCase {
        const char* pszWhere;
        Vector4 centre;
        f32 fRadius;
        bool bOverlap;
    };
    // Each distance is measured to the nearest point of the axis segment and compared with the sum
    // of the radii. Beside the capsule that is 3 against 2 + 1, which touches; past B it is 12 -
    // 10 = 2 against 1 + 1. The cases beyond A and B show that the ends are round caps and not an
    // endless cylinder.
    const CapsuleCase caseTable[] = {
        {"beside, touching", Vector4(5, 3, 0, 0), 2.0f, false},
        {"beside, inside", Vector4(5, 2.9f, 0, 0), 2.0f, true},
        {"past B, touching", Vector4(12, 0, 0, 0), 1.0f, false},
        {"past B, inside", Vector4(11.9f, 0, 0, 0), 1.0f, true},
        {"before A, inside", Vector4(-1.5f, 0, 0, 0), 1.0f, true},
        {"before A, touching", Vector4(0, 0, -2, 0), 1.0f, false},
    };
    for (const CapsuleCase& c : caseTable) {
        EXPECT_EQ(SphereCapsuleOverlap(Sphere{c.centre, c.fRadius}, cap), c.bOverlap) << c.pszWhere;
    }
}

TEST(Geometry, CapsuleContactIncludesTouching)
{
    // Both radii are 1 and the axes run parallel 2 apart, so the capsules just touch, and here
    // that counts as contact.
    const Capsule a = {Vector4(0, 0, 0, 0), Vector4(10, 0, 0, 0), 1.0f};
    Capsule b = {Vector4(2, 2, 0, 0), Vector4(8, 2, 0, 0), 1.0f};
    Vector4 pa, pb;
    f32 s = -1, t = -1, d = -1;
    ASSERT_TRUE(CapsuleCapsuleContact(a, b, &pa, &pb, &s, &t, &d));
    // This is the plain distance between the axes, not its square, which would be 4.
    EXPECT_EQ(d, 2.0f);
    EXPECT_EQ(t, 0.0f);  // parallel: s = 0 first, then clamped back
    // From s = 0 the nearest t on b would be -2/6, which is clamped to 0. Solving again for s from
    // b's start at x = 2 gives 2/10 = 0.2.
    EXPECT_EQ(s, 0.2f);
    ExpectVec3Near(pa, 2, 0, 0, 0);
    ExpectVec3Near(pb, 2, 2, 0, 0);
    // Each output is optional, so a caller that needs only the answer may pass null for all of
    // them.
    EXPECT_TRUE(CapsuleCapsuleContact(a, b, nullptr, nullptr, nullptr, nullptr, nullptr));

    // Apart: false, and the outputs are left alone.
    b.vA.y = b.vB.y = 2.01f;
    pa = Vector4(7, 7, 7, 7);
    s = t = d = -1;
    EXPECT_FALSE(CapsuleCapsuleContact(a, b, &pa, &pb, &s, &t, &d));
    ExpectVec4Near(pa, 7, 7, 7, 7, 0);
    EXPECT_EQ(s, -1.0f);
    EXPECT_EQ(d, -1.0f);
}

TEST(Geometry, ClosestPointsOfSegments)
{
    // s and t are the expected positions along the first and second segment, from 0 at p to 1 at
    // q, and fDistSq is the squared distance between the two points.
    struct Case {
        const char* pszName;
        Vector4 p1, q1, p2, q2;
        f32 s, t, fDistSq;
    };
    const f32 tiny = 5e-5f;  // shorter than 1e-4
    // The last row clamps both values: the nearest t would be 3 and becomes 1, and s stops at 1
    // because the second segment lies at x = 3. The points (1, 0, 0) and (3, -2, 1) differ by (2,
    // -2, 1), so the squared distance is 4 + 4 + 1 = 9.
    const Case cases[] = {
        {"crossing", Vector4(0, 0, 0, 0), Vector4(2, 0, 0, 0), Vector4(1, -1, 1, 0), Vector4(1, 1, 1, 0), 0.5f,
         0.5f, 1.0f},
        {"both points", Vector4(0, 0, 0, 0), Vector4(tiny, 0, 0, 0), Vector4(0, 3, 0, 0), Vector4(0, 3, tiny, 0),
         0.0f, 0.0f, 9.0f},
        {"first a point", Vector4(1, 1, 0, 0), Vector4(1, 1, tiny, 0), Vector4(0, 0, 0, 0), Vector4(2, 0, 0, 0),
         0.0f, 0.5f, 1.0f},
        {"second a point", Vector4(0, 0, 0, 0), Vector4(4, 0, 0, 0), Vector4(5, 1, 0, 0), Vector4(5, 1, tiny, 0),
         1.0f, 0.0f, 2.0f},
        {"parallel", Vector4(0, 0, 0, 0), Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(1, 1, 0, 0), 0.0f,
         0.0f, 1.0f},
        {"parallel, t below 0", Vector4(0, 0, 0, 0), Vector4(2, 0, 0, 0), Vector4(1, 1, 0, 0), Vector4(3, 1, 0, 0),
         0.5f, 0.0f, 1.0f},
        {"t above 1", Vector4(0, 0, 0, 0), Vector4(1, 0, 0, 0), Vector4(3, -3, 1, 0), Vector4(3, -2, 1, 0), 1.0f,
         1.0f, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Vector4 c1, c2;
        f32 s = -1, t = -1;
        const f32 fDistSq = ClosestPointsSegments(c.p1, c.q1, c.p2, c.q2, &c1, &c2, &s, &t);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(t, c.t, 1e-6f);
        EXPECT_NEAR(fDistSq, c.fDistSq, 1e-5f);
        Vector4 e1, e2;
        // The expected points come from the table's s and t, not from the returned ones, so an
        // error in the parameters cannot hide one in the points.
        Vec4Lerp(&e1, c.p1, c.q1, c.s);
        Vec4Lerp(&e2, c.p2, c.q2, c.t);
        ExpectVec3Near(c1, e1.x, e1.y, e1.z);
        ExpectVec3Near(c2, e2.x, e2.y, e2.z);
    }
    // Degenerate segments give exactly their start points.
    Vector4 c1, c2;
    // Also shows that s and t may be null.
    ClosestPointsSegments(Vector4(1, 2, 3, 0), Vector4(1, 2, 3 + tiny, 0), Vector4(4, 5, 6, 0),
                          Vector4(4 + tiny, 5, 6, 0), &c1, &c2, nullptr, nullptr);
    ExpectVec3Near(c1, 1, 2, 3, 0);
    ExpectVec3Near(c2, 4, 5, 6, 0);
}

TEST(Geometry, SphereAgainstRotatedBox)
{
    // half holds the box's half extents. contact is expected with w = 1 and is compared only when
    // bContact is set.
    struct Case {
        const char* pszName;
        Vector4 angles;
        Vector4 half;
        Vector4 centre;
        f32 fRadius;
        bool bContact;
        f32 fDepth;
        Vector4 contact;
    };
    const f32 kQuarter = kPiF / 2.0f;
    // A centre at (1.5, 1.5) exceeds the faces at 1 by 0.5 on two axes, and sqrt(0.25 + 0.25) =
    // sqrt(0.5), about 0.707.
    const f32 kDiag = std::sqrt(0.5f);
    // Outside the box the depth is the radius less the excess distance, so 1 - 0.5 = 0.5 for the
    // +x case. Inside, the depth is the whole radius. An axis with zero extent is left out, so in
    // the flat case a centre at y = 5 has no excess: the depth is 1 and the contact lies at 5 - 1
    // = 4.
    const Case cases[] = {
        {"inside: one radius towards the box centre", Vector4(), Vector4(1, 1, 1, 0), Vector4(0, 0, 0.5f, 0), 1.0f,
         true, 1.0f, Vector4(0, 0, -0.5f, 1)},
        {"outside +x", Vector4(), Vector4(1, 1, 1, 0), Vector4(1.5f, 0, 0, 0), 1.0f, true, 0.5f,
         Vector4(1, 0, 0, 1)},
        {"outside -x: turned towards the box", Vector4(), Vector4(1, 1, 1, 0), Vector4(-1.5f, 0, 0, 0), 1.0f, true,
         0.5f, Vector4(-1, 0, 0, 1)},
        {"just touching", Vector4(), Vector4(1, 1, 1, 0), Vector4(0, 0, 2, 0), 1.0f, true, 0.0f,
         Vector4(0, 0, 1, 1)},
        {"apart", Vector4(), Vector4(1, 1, 1, 0), Vector4(2.01f, 0, 0, 0), 1.0f, false, 0, Vector4()},
        // Beyond two faces: depth from the whole excess, direction from the
        // last axis (y) only.
        {"edge region", Vector4(), Vector4(1, 1, 1, 0), Vector4(1.5f, 1.5f, 0, 0), 1.0f, true, 1.0f - kDiag,
         Vector4(1.5f, 1.5f - kDiag, 0, 1)},
        // Long side along local x, turned onto world y.
        {"rotated", Vector4(0, 0, kQuarter, 0), Vector4(2, 1, 1, 0), Vector4(0, 2.5f, 0, 0), 1.0f, true, 0.5f,
         Vector4(0, 2, 0, 1)},
        {"flat box: zero extent skipped", Vector4(), Vector4(1, 0, 1, 0), Vector4(0, 5, 0, 0), 1.0f, true, 1.0f,
         Vector4(0, 4, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const RotatedBox box = {c.angles, Vector4(0, 0, 0, 0), c.half};
        Vector4 contact(9, 9, 9, 9);
        f32 fDepth = -9;
        EXPECT_EQ(SphereBoxContact(box, Sphere{c.centre, c.fRadius}, &contact, &fDepth), c.bContact);
        if (c.bContact) {
            EXPECT_NEAR(fDepth, c.fDepth, 1e-5f);
            ExpectVec4Near(contact, c.contact.x, c.contact.y, c.contact.z, c.contact.w, 1e-5f);
        }
    }
    // The box centre moves the test with it.
    const RotatedBox moved = {Vector4(), Vector4(10, 0, 0, 0), Vector4(1, 1, 1, 0)};
    Vector4 contact;
    EXPECT_TRUE(SphereBoxContact(moved, Sphere{Vector4(11.5f, 0, 0, 0), 1.0f}, &contact, nullptr));
    ExpectVec3Near(contact, 11, 0, 0);
    EXPECT_FALSE(SphereBoxContact(moved, Sphere{Vector4(1.5f, 0, 0, 0), 1.0f}, nullptr, nullptr));
}

TEST(Geometry, YawAndTurns)
{
    // Yaw is 0 along +z and grows towards +x; y is ignored, and a vector with no x or z part gives
    // 0.
    struct Case {
        Vector4 v;
        f32 fYaw;
    };
    const Case cases[] = {
        {Vector4(1, 0, 0, 0), kPiF / 2.0f}, {Vector4(0, 0, 1, 0), 0.0f},       {Vector4(0, 7, 0, 0), 0.0f},
        {Vector4(-1, 0, 0, 0), -kPiF / 2.0f}, {Vector4(0, 0, -1, 0), kPiF}, {Vector4(1, 0, 1, 0), kPiF / 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(YawFromVector(c.v), c.fYaw) << c.v.x << "," << c.v.z;
    }
    // The difference is (2, -7, 0), which points along +x once y is ignored.
    EXPECT_EQ(YawBetween(Vector4(1, 5, 1, 0), Vector4(3, -2, 1, 0)), kPiF / 2.0f);

    // Turning (0, 0, 1) by a yaw gives a direction of that yaw.
    Vector4 r;
    RotateVectorY(&r, Vector4(0, 0, 1, 0), 0.6f);
    EXPECT_NEAR(YawFromVector(r), 0.6f, 1e-6f);

    // Same sense as Mat44RotationY; Vec4RotateY clears w, RotateVectorY keeps it.
    ExpectVec4Near(*Vec4RotateY(&r, Vector4(1, 2, 0, 7), kPiF / 2.0f), 0, 2, -1, 0);
    ExpectVec4Near(*RotateVectorY(&r, Vector4(1, 2, 0, 7), kPiF / 2.0f), 0, 2, -1, 7);
    Matrix44 ry;
    Mat44RotationY(&ry, 0.9f);
    const Vector4 viaMatrix = Apply(ry, Vector4(1, 2, 3, 1));
    RotateVectorY(&r, Vector4(1, 2, 3, 1), 0.9f);
    ExpectVec3Near(r, viaMatrix.x, viaMatrix.y, viaMatrix.z);
    // Turning about z takes +x to +y and leaves z and w as they were.
    ExpectVec4Near(*Vec4RotateZ(&r, Vector4(1, 0, 5, 7), kPiF / 2.0f), 0, 1, 5, 7);
}

TEST(Geometry, WorldToScreen)
{
    // The back-buffer size is shared with other tests, so it is saved here and restored last.
    // Failed EXPECT checks do not leave the test, so the restore is still reached.
    const s32 iOldW = GetScreenWidth(), iOldH = GetScreenHeight();
    SetBackBufferSize(960, 544);
    Matrix44 view, proj;
    Mat44LookAtStore(&view, Vector4(0, 0, 10, 1), Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0));
    Mat44PerspectiveFovStore(&proj, kPiF / 2.0f, 960.0f / 544.0f, 1.0f, 100.0f);

    struct Case {
        const char* pszWhere;
        Vector4 pos;
        f32 fX, fY;
    };
    // At distance 10 a 90-degree view spans 10 units up and 10 x aspect across.
    const Case cases[] = {
        {"look point: screen centre", Vector4(0, 0, 0, 0), 480, 272},
        {"top edge", Vector4(0, 10, 0, 0), 480, 0},
        {"left half", Vector4(-5 * 960.0f / 544.0f, -5, 0, 0), 240, 408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhere);
        Matrix44 world;
        // The rotation is arbitrary: only the matrix's translation decides the projected point, so
        // the expected values ignore the angles.
        MakeWorldMatrix(&world, Vector4(1, 1, 1, 0), Vector4(0.3f, 0.2f, 0.1f, 0), c.pos);
        Vector4 out(9, 9, 9, 9);
        const f32 fW = WorldToScreen(&out, world, view, proj);
        EXPECT_NEAR(out.x, c.fX, 1e-3f);
        EXPECT_NEAR(out.y, c.fY, 1e-3f);
        EXPECT_EQ(out.w, 0.0f);
        EXPECT_NEAR(fW, 0.1f, 1e-6f);  // clip w (10) x 0.01
        EXPECT_GT(out.z, 0.0f);
        EXPECT_LT(out.z, 1.0f);
    }
    // Follows the back-buffer size.
    SetBackBufferSize(1280, 720);
    // The identity matrix puts the point at the origin, which the view looks at, so it lands on
    // half of the new width and height.
    Matrix44 world;
    Mat44Identity(&world);
    Vector4 out;
    WorldToScreen(&out, world, view, proj);
    EXPECT_NEAR(out.x, 640.0f, 1e-3f);
    EXPECT_NEAR(out.y, 360.0f, 1e-3f);
    SetBackBufferSize(iOldW, iOldH);
}
