/*
 * Checks the camera's view and projection matrices, its clip planes with the box tests built on
 * them, and the mapping from screen to view space. Each test makes its own CCamera, sets a lens or
 * a placement, and calls Update or BuildView before it reads a matrix, since the setters alone do
 * not rebuild one. The default eye stands at z 550 and looks down -z, so a world z of 540 lies 10
 * units in front of it. Points are row vectors: a product applies its left matrix first, and row 3
 * holds the translation. The viewport is the one piece of state outside the camera, and the last
 * test clears it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphics/ccamera.h"
#include "graphics/render_state.h"
#include "graphics/kmd/ckcm.h"
#include "system/matrix_fast.h"

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;

Vector4 Transformed(const Vector4& p, const Matrix44& m)
{
    Vector4 out;
    TransformPoint(&out, p, m);
    return out;
}

Matrix44 Identity()
{
    Matrix44 m;
    m.InitIdentity();
    return m;
}

TEST(Camera, ResetAndTheViewOfTheOrigin)
{
    CCamera camera;
    EXPECT_EQ(camera.GetViewMode(), CCamera::VIEW_LOOKAT);
    EXPECT_EQ(camera.GetProjectionMode(), CCamera::PROJ_PERSPECTIVE);
    Vector4 v;
    camera.GetPosition(&v);
    EXPECT_EQ(v.z, 550.0f);
    camera.GetUp(&v);
    EXPECT_EQ(v.y, 1.0f);
    f32 fNear = 0, fFar = 0;
    camera.GetNearFar(&fNear, &fFar);
    EXPECT_EQ(fNear, 1.0f);
    EXPECT_EQ(fFar, 16384.0f);
    EXPECT_EQ(camera.GetFov(), 0.7853982f);
    EXPECT_EQ(camera.GetAspectTo(nullptr), 1.7777778f);
    f32 fAspect = 0;
    // The comparison takes its arguments by reference, so fAspect is read only after the call has
    // written it, whichever argument is evaluated first.
    EXPECT_EQ(camera.GetAspectTo(&fAspect), fAspect);
    EXPECT_EQ(camera.GetViewHistory(), -1);
    EXPECT_FALSE(camera.ArePlanesValid());

    camera.Update();
    Matrix44 view;
    camera.GetView(&view);
    const Vector4 origin = Transformed(Vector4(0, 0, 0, 1), view);
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    // View space keeps -z as forward, so a point 550 units ahead has z -550.
    EXPECT_NEAR(origin.z, -550.0f, 1e-3f);
    EXPECT_TRUE(camera.ArePlanesValid());
}

TEST(Camera, ProjectionFromFilmSizeAndFocalLength)
{
    CKcm lens;   // default film: 24 mm
    CCamera camera;
    // The angle is 2 * atan(film / 2 / focal length): 24 mm film at 12 mm gives 2 * atan(1), a
    // quarter turn. Its half-angle tangent of 1 keeps the expected values below simple.
    camera.SetFov(lens.FovFromFocalLength(12.0f));
    EXPECT_NEAR(camera.GetFov(), kPi / 2, 1e-6f);
    camera.SetNearFar(2.0f, 200.0f);
    camera.Update();

    Matrix44 view, projection, both;
    camera.GetView(&view);
    camera.GetProjection(&projection);
    // View first, then projection; the swapped order would give a different matrix.
    Mat44Multiply(&both, view, projection);
    struct Case {
        Vector4 world;
        f32 fX, fY, fDepth;
    };
    // At distance 10 the visible half height is 10 * tan(45 degrees) = 10 and the half width 10 *
    // a, so the first two cases land exactly on the top and left edges. World z 548 is at the near
    // distance 2, and 350 at the far distance 200.
    const f32 a = camera.GetAspect();
    for (const Case& c : {Case{Vector4(0, 10, 540, 1), 0.0f, 1.0f, -1.0f},
                          Case{Vector4(-10 * a, 0, 540, 1), -1.0f, 0.0f, -1.0f},
                          Case{Vector4(0, 0, 548, 1), 0.0f, 0.0f, 0.0f},
                          Case{Vector4(0, 0, 350, 1), 0.0f, 0.0f, 1.0f}}) {
        Vector4 clip;
        SimdStore(&clip, SimdTransform(SimdLoad(c.world), SimdLoadMat(both)));
        EXPECT_NEAR(clip.x / clip.w, c.fX, 1e-5f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(clip.y / clip.w, c.fY, 1e-5f) << c.world.y;
        // A negative fDepth marks a case whose depth is not checked.
        if (c.fDepth >= 0.0f) {
            EXPECT_NEAR(clip.z / clip.w, c.fDepth, 1e-5f) << "depth runs 0 at near to 1 at far";
        }
    }

    // Unproject undoes the projection (y and depth as it takes them).
    const Vector4 p(3.0f, -4.0f, 500.0f, 1.0f);
    Vector4 clip, back;
    SimdStore(&clip, SimdTransform(SimdLoad(p), SimdLoadMat(both)));
    // Unproject expects y growing downwards and depth running from 1 at near to 0 at far, the
    // reverse of the projected values, hence the flipped sign and the 1 - z.
    camera.Unproject(&back, clip.x / clip.w, -clip.y / clip.w, 1.0f - clip.z / clip.w);
    EXPECT_NEAR(back.x, 3.0f, 1e-2f);
    EXPECT_NEAR(back.y, -4.0f, 1e-2f);
    EXPECT_NEAR(back.z, 500.0f, 1e-2f);
}

TEST(Camera, ClipBitsOfBoxes)
{
    CCamera camera;
    camera.SetNearFar(1.0f, 100.0f);
    camera.Update();
    const Matrix44 world = Identity();
    const Vector4 half(0.5f, 0.5f, 0.5f, 0.0f);
    // Where the left side plane crosses z = -10 in view space, and how far a
    // box of half size 0.5 reaches along its normal.
    const f32 hx = std::tan(camera.GetFov() / 2) * camera.GetAspect();
    const Vector4& left = camera.GetPlane(CCamera::PLANE_LEFT);
    // The box's corner farthest along the normal adds up the absolute components. The y part is
    // left out because the left plane stands upright and its normal has no y.
    const f32 fReach = (std::fabs(left.x) + std::fabs(left.z)) * 0.5f;
    // Solves left.x * x + left.z * -10 = reach for x. With the default lens this is about -8.23,
    // while the plane itself crosses at about -7.36. Since left.x is negative, adding 0.05 moves
    // the box back within reach and subtracting 0.05 puts it wholly outside.
    const f32 fOutside = (fReach + 10.0f * left.z) / left.x;   // dist == reach

    struct Case {
        const char* pszName;
        Vector4 centre;
        u32 uBits;
    };
    // A bit is set only when the whole box lies beyond a plane, so straddling boxes give 0: a
    // centre at z 450.2 is 99.8 away and spans 99.3 to 100.3 across the far distance of 100.
    const Case cases[] = {
        {"10 in front", Vector4(0, 0, 540, 1), 0},
        {"200 in front", Vector4(0, 0, 350, 1), CLIP_DEPTH},
        {"behind the eye: outside every side too", Vector4(0, 0, 560, 1), CLIP_DEPTH | CLIP_SIDE | CLIP_UPDOWN},
        {"straddling the near plane", Vector4(0, 0, 549, 1), 0},
        {"straddling the far plane", Vector4(0, 0, 450.2f, 1), 0},
        {"far left", Vector4(-100, 0, 540, 1), CLIP_SIDE},
        {"far right", Vector4(100, 0, 540, 1), CLIP_SIDE},
        {"far up", Vector4(0, 100, 540, 1), CLIP_UPDOWN},
        {"far down and right", Vector4(100, -100, 540, 1), CLIP_SIDE | CLIP_UPDOWN},
        {"across the left plane", Vector4(-10.0f * hx, 0, 540, 1), 0},
        {"just inside reach", Vector4(fOutside + 0.05f, 0, 540, 1), 0},
        {"just past reach", Vector4(fOutside - 0.05f, 0, 540, 1), CLIP_SIDE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(camera.ClipBoxDefault(world, c.centre, half, 0), c.uBits) << c.pszName;
    }
    // The world matrix moves the box; explicit near and far replace the camera's.
    Matrix44 moved;
    Mat44Translation(&moved, -100.0f, 0.0f, 0.0f);
    // The translation by -100 cancels the centre's x of 100, leaving the box straight ahead.
    EXPECT_EQ(camera.ClipBox(moved, Vector4(100, 0, 540, 1), half, 1.0f, 100.0f, 0), 0u);
    // At distance 200 this box is beyond the camera's own far of 100 but within the 300 passed
    // here.
    EXPECT_EQ(camera.ClipBox(world, Vector4(0, 0, 350, 1), half, 1.0f, 300.0f, 0), 0u);
}

TEST(Camera, OrthographicClipBits)
{
    CCamera camera;
    camera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_ORTHO);
    camera.Update();
    const Matrix44 world = Identity();
    const Vector4 half(0.5f, 0.5f, 0.5f, 0.0f);
    // The default box reaches 5 units each way. A centre at 6 leaves the nearest face at 5.5,
    // outside; one at 5.4 brings it to 4.9, inside.
    EXPECT_EQ(camera.ClipBoxDefault(world, Vector4(6, 0, 0, 1), half, 0), CLIP_SIDE);
    EXPECT_EQ(camera.ClipBoxDefault(world, Vector4(5.4f, 0, 0, 1), half, 0), 0u);
    EXPECT_EQ(camera.ClipBoxDefault(world, Vector4(-6, 0, 0, 1), half, 0), CLIP_SIDE);
    EXPECT_EQ(camera.ClipBoxDefault(world, Vector4(0, -6, 0, 1), half, 0), CLIP_UPDOWN);
    EXPECT_EQ(camera.ClipBoxDefault(world, Vector4(0, 5.4f, 0, 1), half, 0), 0u);

    Matrix44 projection, expected;
    camera.GetProjection(&projection);
    Mat44OrthoOffCenter(&expected, -5, 5, -5, 5, 1, 16384);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(projection.row[r].x, expected.row[r].x);
        EXPECT_EQ(projection.row[r].w, expected.row[r].w);
    }
}

TEST(Camera, PlanesAreRebuiltOnlyAfterLensChanges)
{
    CCamera camera;
    camera.Update();
    const Vector4 top = camera.GetPlane(CCamera::PLANE_TOP);
    EXPECT_GT(top.y, 0.0f) << "normals point out of the volume";
    EXPECT_GT(top.z, 0.0f);
    EXPECT_EQ(top.w, 1.0f);

    camera.SetPosition(Vector4(10, 20, 30, 1));
    camera.SetProjectionMode(CCamera::PROJ_ORTHO);
    camera.SetOrthoBox(-1, 1, 1, -1);
    EXPECT_TRUE(camera.ArePlanesValid()) << "placement, projection mode and box keep the planes";
    camera.Update();
    // The planes were still valid, so Update skipped them; they keep describing the perspective
    // volume even in orthographic mode.
    EXPECT_EQ(camera.GetPlane(CCamera::PLANE_TOP).y, top.y) << "not rebuilt for the orthographic mode";

    for (int i = 0; i < 3; ++i) {
        // A fresh camera for each setter, updated first so its planes start valid; the
        // invalidation can then come only from the one setter under test.
        CCamera lens;
        lens.Update();
        if (i == 0) {
            lens.SetFov(kPi / 2);
        } else if (i == 1) {
            lens.SetAspect(1.0f);
        } else {
            lens.SetNearFar(5.0f, 10.0f);
        }
        EXPECT_FALSE(lens.ArePlanesValid()) << i;
        lens.Update();
        EXPECT_TRUE(lens.ArePlanesValid()) << i;
        if (i == 0) {
            // A quarter-turn field of view tilts the top plane by 45 degrees, so its unit normal
            // has y = cos(45 degrees).
            EXPECT_NEAR(lens.GetPlane(CCamera::PLANE_TOP).y, std::sqrt(0.5f), 1e-6f);
        }
    }
}

TEST(Camera, PreviousViewFollowsFromTheThirdBuild)
{
    CCamera camera;
    Matrix44 views[3], prev;
    for (int i = 0; i < 3; ++i) {
        camera.SetPosition(Vector4(0, 0, 100.0f + 10.0f * i, 1));
        camera.BuildView();
        camera.GetView(&views[i]);
        camera.GetPrevView(&prev);
        if (i < 2) {
            // The first two builds do not yet supply a previous view equal to the current one.
            EXPECT_NE(prev.row[3].z, views[i].row[3].z) << "build " << i;
        }
    }
    EXPECT_EQ(camera.GetViewHistory(), 1);
    // After the third build, made with the eye at z 120, the previous view is the second one, made
    // at z 110.
    EXPECT_EQ(prev.row[3].z, views[1].row[3].z);

    Matrix44 m, out;
    Mat44Translation(&m, 0, 0, 5);
    camera.MulPrevView(&out, m);
    // The matrix is applied before the previous view, so its z offset of 5 adds directly to the
    // view's translation.
    EXPECT_FLOAT_EQ(out.row[3].z, views[1].row[3].z + 5.0f);
}

TEST(Camera, AngleModeLooksDownItsTurnedAxis)
{
    CCamera camera;
    camera.Reset(CCamera::VIEW_ANGLES, CCamera::PROJ_PERSPECTIVE);
    const Vector4 position(7, 8, 9, 1);
    camera.SetPosition(position);
    camera.SetRotation(Vector4(0, kPi / 2, 0, 0));   // yaw a quarter turn
    camera.Update();
    Matrix44 view, camMatrix, product;
    camera.GetView(&view);
    camera.GetCameraMatrix(&camMatrix);
    // The camera matrix is the inverse of the view, so their product must be the identity.
    Mat44Multiply(&product, camMatrix, view);
    const Matrix44 identity = Identity();
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(product.row[r].x, identity.row[r].x, 1e-5f);
        EXPECT_NEAR(product.row[r].y, identity.row[r].y, 1e-5f);
        EXPECT_NEAR(product.row[r].z, identity.row[r].z, 1e-5f);
    }
    // A positive quarter yaw turns forward from -z to -x, so the point 10 units towards -x lies
    // straight ahead.
    const Vector4 ahead = Transformed(Vector4(7 - 10, 8, 9, 1), view);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-4f);

    // Roll turns first: with roll and yaw the camera's up is its turned y.
    camera.SetRotation(Vector4(0, kPi / 2, kPi / 2, 0));
    camera.BuildView();
    camera.GetView(&view);
    // Roll takes up from +y to -x, then yaw takes -x to +z, so one step along world z reads as
    // view y 1. With yaw first, up would end at -x instead.
    const Vector4 side = Transformed(Vector4(7, 8, 9 + 1, 1), view);
    EXPECT_NEAR(side.y, 1.0f, 1e-4f);

    // Unknown view mode leaves the view.
    camera.SetViewMode(7);
    camera.SetPosition(Vector4(0, 0, 0, 1));
    camera.BuildView();
    Matrix44 kept;
    camera.GetView(&kept);
    // The kept translation x is -8, as the turned right axis is world y and the eye was at y 8; a
    // rebuild at the origin would give 0.
    EXPECT_EQ(kept.row[3].x, view.row[3].x);
}

TEST(Camera, ScreenToViewUsesTheViewport)
{
    CCamera camera;
    camera.SetNearFar(2.0f, 100.0f);
    SetViewport(10.0f, 20.0f, 200.0f, 100.0f);
    Vector4 p;
    // The viewport's centre is (10 + 200 / 2, 20 + 100 / 2) = (110, 70), which maps to the middle
    // of the near plane. The returned z is the positive near distance, not a view-space -z.
    camera.ScreenToView(&p, 110.0f, 70.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 2.0f);
    const f32 t = std::tan(camera.GetFov() / 2);
    // The top right corner, 10 + 200 across and 20 down, gives the full half width and half height
    // at the near distance 2.
    camera.ScreenToView(&p, 210.0f, 20.0f);
    EXPECT_FLOAT_EQ(p.x, t * 2.0f * camera.GetAspect());
    EXPECT_FLOAT_EQ(p.y, -t * 2.0f) << "the top row lies at -y: y grows downwards";
    SetViewport(0.0f, 0.0f, 0.0f, 0.0f);
    camera.ScreenToView(&p, 480.0f, 272.0f);
    EXPECT_EQ(p.x, 0.0f) << "the layout screen while no viewport is set";
}

}  // namespace
