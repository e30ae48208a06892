// The first-person, fixed and rail cameras.
#include <cmath>
#include <vector>

#include "camera_fixture.h"
#include "stage/cfixcamera.h"
#include "stage/crailcamera.h"
#include "tools/rail_path_writer.h"

namespace {

Matrix44 Identity()
{
    Matrix44 m;
    m.InitIdentity();
    return m;
}

// Leaves w unchecked; a tolerance of 0 demands exact equality.
void ExpectVec(const Vector4& v, f32 x, f32 y, f32 z, f32 fTol, const char* pszWhat)
{
    EXPECT_NEAR(v.x, x, fTol) << pszWhat;
    EXPECT_NEAR(v.y, y, fTol) << pszWhat;
    EXPECT_NEAR(v.z, z, fTol) << pszWhat;
}

class FpsCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        PlaceCast(&m_player, 10.0f, 0.0f, 0.0f);
        Matrix44 world;
        // The matrix puts the body at height 150 while the cast's position has height 0, so the
        // eye's height tells which of the two the camera used.
        Mat44Translation(&world, 10.0f, 150.0f, 0.0f);
        m_player.SetWorldMatrix(world);
        m_cam.Reset(CCamera::VIEW_ANGLES, CCamera::PROJ_PERSPECTIVE);
    }
    CCast m_player;
    CFpsCamera m_cam;
};

TEST_F(FpsCameraTest, EyeFollowsTheHeadNodeOrTheBody)
{
    // No "head" node: the body's own matrix, moved 20 along the facing.
    Chara(&m_player);
    m_cam.SetTarget(&m_player);
    EXPECT_EQ(m_cam.GetHeadNode(), -1);
    m_cam.Update();
    Vector4 eye, rotation;
    m_cam.GetPosition(&eye);
    // Height 150 comes from the matrix, and z is 0 + 20.
    ExpectVec(eye, 10.0f, 150.0f, 20.0f, 1e-4f, "body");
    m_cam.GetRotation(&rotation);
    // A player with yaw 0 gives a camera yaw of pi: the two angles are half a turn apart.
    EXPECT_NEAR(rotation.y, CAMERA_PI, 1e-6f);

    Chara(&m_player).iHeadNode = 3;
    Mat44Translation(&Chara(&m_player).head, 0.0f, 170.0f, 5.0f);
    // The same target is set again after its head node changes, and the camera then reports the
    // new index.
    m_cam.SetTarget(&m_player);
    EXPECT_EQ(m_cam.GetHeadNode(), 3);
    m_cam.Update();
    m_cam.GetPosition(&eye);
    // The head matrix now replaces the body's: z is 5 + 20 = 25, and x is 0 instead of 10.
    ExpectVec(eye, 0.0f, 170.0f, 25.0f, 1e-4f, "head");
}

TEST_F(FpsCameraTest, StickOffsetsTurnThreeDegreesPerScaledStepUpTo45)
{
    Chara(&m_player);
    m_cam.SetTarget(&m_player);
    SetRightStick(1.0f, -1.0f);
    m_cam.ApplyStick();
    // Three degrees in radians, halved: what one call adds at full stick and time scale 1.
    const f32 kStep = 0.05235988f * 0.5f;
    EXPECT_NEAR(m_cam.GetLookOffset().y, -kStep, 1e-6f);
    EXPECT_NEAR(m_cam.GetLookOffset().x, kStep, 1e-6f);
    SetTimeScale(0.5f);
    m_cam.ApplyStick();
    // Unlike the lock-on camera's stick, this one follows the time scale: at 0.5 the second call
    // adds half a step, 1.5 steps in all.
    EXPECT_NEAR(m_cam.GetLookOffset().y, -kStep * 1.5f, 1e-6f);
    SetTimeScale(1.0f);
    // Sixty steps of 1.5 degrees would make 90, well past the 45 degree limit.
    for (s32 i = 0; i < 60; ++i) {
        m_cam.ApplyStick();
    }
    EXPECT_FLOAT_EQ(m_cam.GetLookOffset().y, -0.7853982f);
    EXPECT_FLOAT_EQ(m_cam.GetLookOffset().x, 0.7853982f);
    m_cam.Update();
    Vector4 rotation;
    m_cam.GetRotation(&rotation);
    // The look offset is added to the yaw of pi that the player's facing gives.
    EXPECT_NEAR(rotation.y, CAMERA_PI - 0.7853982f, 1e-5f);
    EXPECT_NEAR(rotation.x, 0.7853982f, 1e-5f);
    // Start drops the offset, so the view faces the player's way again.
    m_cam.Start();
    EXPECT_EQ(m_cam.GetLookOffset().y, 0.0f);
}

TEST_F(CameraTest, FixedCameraPlacesAndKeepsItsPose)
{
    CFixCamera cam;
    cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    EXPECT_FLOAT_EQ(cam.GetFov(), 0.8975979f);
    // The look-at point comes first and the eye second, as the checks below show.
    cam.Setup(Vector4(1.0f, 2.0f, 3.0f, 1.0f), Vector4(4.0f, 5.0f, 6.0f, 1.0f));
    // Repeated updates must not drift the pose, hence the zero tolerance below.
    for (s32 i = 0; i < 3; ++i) {
        cam.Update();
    }
    Vector4 eye, target;
    cam.GetPosition(&eye);
    cam.GetTarget(&target);
    ExpectVec(eye, 4.0f, 5.0f, 6.0f, 0.0f, "eye");
    ExpectVec(target, 1.0f, 2.0f, 3.0f, 0.0f, "target");
    // The eye went in with w = 1 and comes back with w = 0.
    EXPECT_EQ(eye.w, 0.0f);
    Matrix44 view;
    cam.GetView(&view);
    Vector4 local;
    TransformPoint(&local, target, view);
    EXPECT_LT(local.z, 0.0f);  // the target lies ahead (the view looks along -z)
}

class RailCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        PlaceCast(&m_player, 100.0f, 50.0f, 300.0f);
        m_cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
        m_cam.SetTarget(&m_player);
    }
    void TearDown() override
    {
        // The camera lets go of its paths while the buffers they point into still exist; the
        // members are destroyed only after TearDown.
        m_cam.Release();
        CameraTest::TearDown();
    }
    // One path whose lines are given; sphere j around line j.
    void SetPath(const std::vector<std::vector<Vector3>>& lines, const std::vector<Sphere>& spheres)
    {
        // Data and spheres are stored in members because the path receives raw pointers into them,
        // which must stay valid after this helper returns.
        m_data = WriteRailPathData(lines);
        m_spheres = spheres;
        RailCameraPath path;
        // With an identity matrix the line points are already world coordinates.
        path.path.Init(Identity(), m_data.data(), m_data.size());
        path.pSpheres = m_spheres.data();
        path.nSpheres = static_cast<s32>(m_spheres.size());
        ASSERT_TRUE(m_cam.SetPaths(&path, 1));
    }
    // Yaw 0 faces +z and a quarter turn faces +x, as the lead case below relies on.
    void MovePlayer(f32 x, f32 y, f32 z, f32 fYaw = 0.0f)
    {
        m_player.SetPosition(Vector4(x, y, z, 0.0f));
        m_player.SetRotation(Vector4(0.0f, fYaw, 0.0f, 1.0f));
    }
    void Pose(Vector4* pEye, Vector4* pTarget)
    {
        m_cam.GetPosition(pEye);
        m_cam.GetTarget(pTarget);
    }

    CCast m_player;
    CRailCamera m_cam;
    std::vector<u8> m_data;
    std::vector<Sphere> m_spheres;
};

Sphere MakeSphere(f32 x, f32 y, f32 z, f32 r)
{
    Sphere s;
    s.vCentre = Vector4(x, y, z, 0.0f);
    s.fRadius = r;
    return s;
}

TEST_F(RailCameraTest, OnPathNeedsTheSphereAndTheReach)
{
    EXPECT_FALSE(m_cam.IsOnPath(Vector4(0.0f, 0.0f, 0.0f, 0.0f)));  // no paths
    SetPath({{{-1000.0f, 0.0f, 0.0f}, {1000.0f, 0.0f, 0.0f}}}, {MakeSphere(0.0f, 0.0f, 0.0f, 2000.0f)});
    const struct {
        f32 z;
        bool bOn;
    } cases[] = {{500.0f, true}, {1199.0f, true}, {1300.0f, false}, {2100.0f, false}};
    // The rail runs along x, so z is the distance from it. At 1300 the point is still inside the
    // sphere of 2000 but beyond the rail's reach; at 2100 it is outside the sphere too.
    for (const auto& c : cases) {
        EXPECT_EQ(m_cam.IsOnPath(Vector4(0.0f, 0.0f, c.z, 0.0f)), c.bOn) << c.z;
    }
}

TEST_F(RailCameraTest, PoseSitsOnTheRailAndLeadsThePlayer)
{
    SetPath({{{-1000.0f, 0.0f, 0.0f}, {1000.0f, 0.0f, 0.0f}}}, {MakeSphere(0.0f, 0.0f, 0.0f, 2000.0f)});
    // The e columns are the expected eye, the t columns the expected target. In the lead case the
    // player is 300 from the rail, so the target moves 100 along x, from 100 to 200, and sits 100
    // above the player.
    const struct {
        const char* pszName;
        f32 x, y, z, fYaw;
        f32 ex, ey, ez, tx, ty, tz;
    } cases[] = {
        // Facing away from the rail: the lead point projects to the same rail point.
        {"ahead", 100.0f, 50.0f, 300.0f, 0.0f, 100.0f, 50.0f, 0.0f, 100.0f, 150.0f, 300.0f},
        // Facing along the rail: the target leads by a third of the distance.
        {"lead", 100.0f, 0.0f, 300.0f, CAMERA_PI * 0.5f, 100.0f, 0.0f, 0.0f, 200.0f, 100.0f, 300.0f},
        // High above the rail: the eye stays within 200 of it.
        {"high", 100.0f, 500.0f, 300.0f, 0.0f, 100.0f, 200.0f, 0.0f, 100.0f, 600.0f, 300.0f},
        // On the rail point: the target is the player raised by 100.
        {"on rail", 100.0f, 0.0f, 0.0f, CAMERA_PI * 0.5f, 100.0f, 0.0f, 0.0f, 100.0f, 100.0f, 0.0f},
    };
    for (const auto& c : cases) {
        MovePlayer(c.x, c.y, c.z, c.fYaw);
        // Start takes the pose at once, so no row is eased from the one before.
        m_cam.Start();
        Vector4 eye, target, up;
        Pose(&eye, &target);
        m_cam.GetUp(&up);
        ExpectVec(eye, c.ex, c.ey, c.ez, 1e-3f, c.pszName);
        ExpectVec(target, c.tx, c.ty, c.tz, 1e-3f, c.pszName);
        ExpectVec(up, 0.0f, 1.0f, 0.0f, 0.0f, c.pszName);
    }
}

TEST_F(RailCameraTest, MovingAlongALineSmoothsAndChangingLinesCuts)
{
    SetPath({{{-1000.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {{0.0f, 100.0f, 500.0f}, {1000.0f, 100.0f, 500.0f}}},
            {MakeSphere(-500.0f, 0.0f, 0.0f, 600.0f), MakeSphere(500.0f, 0.0f, 500.0f, 600.0f)});
    MovePlayer(-300.0f, 0.0f, 200.0f);
    m_cam.Start();
    EXPECT_EQ(m_cam.GetCurrentLine(), 0);
    // Same line: the eye eases towards the new rail point.
    MovePlayer(-200.0f, 0.0f, 200.0f);
    m_cam.Update();
    Vector4 eye, target;
    Pose(&eye, &target);
    // Strictly between the old and the new rail point: the eye has moved but not arrived.
    EXPECT_GT(eye.x, -300.0f);
    EXPECT_LT(eye.x, -200.0f);
    // Into the second sphere: a cut to that line's own pose.
    MovePlayer(300.0f, 0.0f, 300.0f);
    m_cam.Update();
    EXPECT_EQ(m_cam.GetCurrentLine(), 1);
    Pose(&eye, &target);
    // The exact pose after one update is what proves the cut. The player's height 0 is below the
    // rail, and the eye stays at the rail's 100.
    ExpectVec(eye, 300.0f, 100.0f, 500.0f, 1e-3f, "cut eye");
    ExpectVec(target, 300.0f, 100.0f, 300.0f, 1e-3f, "cut target");
}

TEST_F(RailCameraTest, BadPathSetsLeaveNoPaths)
{
    std::vector<u8> data = WriteRailPathData({{{0.0f, 0.0f, 0.0f}}});
    RailCameraPath path;
    path.path.Init(Identity(), data.data(), data.size());
    path.nSpheres = 1;  // spheres missing
    EXPECT_FALSE(m_cam.SetPaths(&path, 1));
    EXPECT_EQ(m_cam.GetPathCount(), 0);
    const Sphere s = MakeSphere(0.0f, 0.0f, 0.0f, 100.0f);
    path.pSpheres = &s;
    EXPECT_FALSE(m_cam.SetPaths(&path, -1));
    // Only one path stands behind the pointer, so the count must be refused before the array is
    // read that far.
    EXPECT_FALSE(m_cam.SetPaths(&path, CRailCamera::MAX_PATHS + 1));
    // The same holds for spheres: the pointer leads to a single one, so the count alone has to
    // reject the set.
    path.nSpheres = CRailCamera::MAX_SPHERES + 1;
    EXPECT_FALSE(m_cam.SetPaths(&path, 1));
    EXPECT_EQ(m_cam.GetPathCount(), 0);
    // A sphere whose line index lies past the line table never counts.
    path.nSpheres = 1;
    Sphere two[2] = {MakeSphere(0.0f, 0.0f, 0.0f, 10.0f), MakeSphere(0.0f, 0.0f, 0.0f, 100.0f)};
    path.pSpheres = two;
    path.nSpheres = 2;
    // One line with two spheres is accepted; the extra sphere is ignored when positions are
    // tested.
    ASSERT_TRUE(m_cam.SetPaths(&path, 1));
    // 50 is inside the second sphere of radius 100, which has no line, and outside the first of
    // radius 10; 5 is inside the first, so it counts.
    EXPECT_FALSE(m_cam.IsOnPath(Vector4(50.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(m_cam.IsOnPath(Vector4(5.0f, 0.0f, 0.0f, 0.0f)));
}

}  // namespace
