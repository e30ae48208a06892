/*
 * Checks how the lock-on camera frames a player and a locked enemy: when it switches between far
 * and near framing, how the right stick turns it, how its zoom rate grows and where it puts eye
 * and look-at point. The fixture sets both casts on the z axis, so the enemy's z is the distance
 * between them. Tests move the enemy or the stick, step the camera and read its state back. Near
 * framing takes 21 updates to set in after a lock, so tests that need it run those first.
 */
#include <cmath>

#include "camera_fixture.h"
#include "stage/clockoncamera.h"

namespace {

class LockOnCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        PlaceCast(&m_player, 0.0f, 0.0f, 0.0f);
        PlaceCast(&m_enemy, 0.0f, 0.0f, 300.0f, 0.0f, CAST_KIND_ENEMY);
        Chara(&m_player);
        Chara(&m_enemy);
        m_cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
        m_cam.SetTarget(&m_player);
        m_cam.SetLockTarget(&m_enemy);
        m_cam.SetPosition(Vector4(0.0f, 200.0f, -400.0f, 0.0f));
        // The qualified name runs the base class's Start, whatever the lock-on class declares
        // itself.
        m_cam.CGameCamera::Start();
    }
    // The saved position follows the new one, so the jump doesn't count as movement, which would
    // raise the zoom rate.
    void MoveEnemy(f32 z)
    {
        m_enemy.SetPosition(Vector4(0.0f, 0.0f, z, 0.0f));
        m_enemy.SetSavedPosition(*m_enemy.GetPosition());
    }
    f32 Yaw() const
    {
        Vector4 r;
        m_cam.GetRotation(&r);
        return r.y;
    }
    f32 Pitch() const
    {
        Vector4 r;
        m_cam.GetRotation(&r);
        return r.x;
    }

    CCast m_player;
    CCast m_enemy;
    // Declared after the casts it is given pointers to, so it is destroyed before them.
    CLockOnCamera m_cam;
};

TEST_F(LockOnCameraTest, NewTargetKeepsFarFramingFor20Frames)
{
    for (s32 i = 0; i < 20; ++i) {
        m_cam.Update();
        EXPECT_FALSE(m_cam.IsNear()) << i;
        EXPECT_EQ(m_cam.GetHeadingKind(), CLockOnCamera::HEADING_FAR);
    }
    // The 21st update is the first near one, as the enemy at 300 is closer than 400.
    m_cam.Update();
    EXPECT_TRUE(m_cam.IsNear());
    EXPECT_EQ(m_cam.GetHeadingKind(), CLockOnCamera::HEADING_NEAR);

    // The same target again keeps the lock time; a new one restarts it.
    m_cam.SetLockTarget(&m_enemy);
    m_cam.Update();
    EXPECT_TRUE(m_cam.IsNear());
    CCast other;
    PlaceCast(&other, 0.0f, 0.0f, 300.0f, 0.0f, CAST_KIND_ENEMY);
    m_cam.SetLockTarget(&other);
    EXPECT_EQ(m_cam.GetLockTimer(), 0.0f);
    m_cam.Update();
    EXPECT_FALSE(m_cam.IsNear());
}

TEST_F(LockOnCameraTest, NearStateHasHysteresisBetween400And600)
{
    for (s32 i = 0; i < 21; ++i) {
        m_cam.Update();
    }
    ASSERT_TRUE(m_cam.IsNear());
    const struct {
        f32 fDistance;
        bool bNear;
    } steps[] = {{500.0f, true}, {600.0f, true}, {601.0f, false}, {500.0f, false}, {400.0f, false}, {399.0f, true}};
    // The order matters, since each row starts from the state the row before left: 500 is near on
    // the way out but far after 601.
    for (const auto& s : steps) {
        MoveEnemy(s.fDistance);
        m_cam.Update();
        EXPECT_EQ(m_cam.IsNear(), s.bNear) << s.fDistance;
    }
}

TEST_F(LockOnCameraTest, StickTurnsYawOnlyWhenNearWithoutFrameFactor)
{
    SetRightStick(1.0f, 0.0f);
    f32 fBefore = Yaw();
    m_cam.UpdateInput();
    // The remainder wraps the difference into -pi..pi, so a yaw that passes the wrap point doesn't
    // read as a full turn.
    EXPECT_NEAR(std::remainder(Yaw() - fBefore, CAMERA_TWO_PI), 0.0f, 1e-6f);  // far: no horizontal turn

    SetRightStick(0.0f, 0.0f);
    for (s32 i = 0; i < 21; ++i) {
        m_cam.Update();
    }
    MoveEnemy(600.0f);
    m_cam.Update();
    ASSERT_TRUE(m_cam.IsNear());
    SetRightStick(1.0f, 0.0f);
    SetTimeScale(0.5f);  // no frame factor applies to the stick
    fBefore = Yaw();
    m_cam.UpdateInput();
    EXPECT_NEAR(std::remainder(Yaw() - fBefore, CAMERA_TWO_PI), -0.0589049f, 1e-5f);
    EXPECT_TRUE(m_cam.IsMovedByInput());
}

TEST_F(LockOnCameraTest, PitchStaysWithinItsNarrowLimits)
{
    const struct {
        f32 y;
        f32 fPitch;
    } cases[] = {{2.0f, 0.2617994f}, {-2.0f, -0.7853982f}};
    // Thirty calls are enough to reach each limit: 15 degrees one way, 45 the other.
    for (const auto& c : cases) {
        SetRightStick(0.0f, c.y);
        for (s32 i = 0; i < 30; ++i) {
            m_cam.UpdateInput();
        }
        EXPECT_NEAR(Pitch(), c.fPitch, 1e-6f) << c.y;
    }
    // Inside the vertical dead zone of 0.8 nothing moves.
    SetRightStick(0.0f, 0.75f);
    // Pitch still rests on the -45 degree limit, so an upward push would have room to show.
    const f32 fBefore = Pitch();
    m_cam.UpdateInput();
    EXPECT_EQ(Pitch(), fBefore);
}

TEST_F(LockOnCameraTest, ZoomWidensWithOpponentsAndMovement)
{
    EXPECT_FLOAT_EQ(m_cam.GetZoomRate(), 1.0f);
    for (s32 i = 0; i < 10; ++i) {
        CCast& c = m_aCasts[i];
        PlaceCast(&c, 1299.0f, 0.0f, 0.0f, 0.0f, CAST_KIND_ENEMY);
        Chara(&c);
        AddToDrawList(&c);
    }
    EXPECT_NEAR(m_cam.GetZoomRate(), 1.075f, 1e-5f);
    // The target moved half of k = 50 since its saved position.
    m_enemy.SetSavedPosition(Vector4(0.0f, 0.0f, 275.0f, 0.0f));
    // The enemy is at 300 and was saved at 275: a move of 25 adds 0.075 to the ten opponents'
    // 0.075.
    EXPECT_NEAR(m_cam.GetZoomRate(), 1.075f + 0.075f, 1e-5f);
    // Without a locked target the rate is 1.
    m_cam.SetLockTarget(nullptr);
    EXPECT_FLOAT_EQ(m_cam.GetZoomRate(), 1.0f);
}

TEST_F(LockOnCameraTest, DesiredPoseFramesBothCharacters)
{
    MoveEnemy(500.0f);
    Vector4 eye, target;
    m_cam.CalcDesired(Vector4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, &eye, &target);
    // 0.4 of the way between the body centres (height 160).
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    EXPECT_NEAR(target.y, 80.0f, 1e-4f);
    // 0.4 * 500 = 200.
    EXPECT_NEAR(target.z, 200.0f, 1e-4f);
    // The eye backs off by half the distance plus 200; the zoom only lifts it.
    EXPECT_NEAR(eye.z, 200.0f - 450.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 80.0f + 120.0f, 1e-3f);
}

}  // namespace
