/*
 * Checks the follow camera CBackCamera, and wall avoidance in CLockOnCamera, by posing casts
 * around the origin, running updates and comparing angles, distances and scales with values worked
 * out by hand. The fixture restarts the camera behind a player at the origin. Some tests then
 * drive whole frames with Update, while others call a single step such as CalcHeading, GetZoomRate
 * or AvoidWalls directly. A derived fixture adds a field whose wall and ceiling meshes are built
 * in memory and must be attached before the camera can collide with them.
 */
#include <cmath>
#include <deque>

#include "camera_fixture.h"
#include "stage/cbackcamera.h"
#include "stage/cfieldctrl.h"
#include "stage/clockoncamera.h"
#include "stage/stage_fixture.h"

namespace {

// SetTarget gives the camera the address of m_player, so the player is declared before the camera
// and outlives it when the fixture is destroyed.
class BackCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        PlaceCast(&m_player, 0.0f, 0.0f, 0.0f);
        Chara(&m_player);
        Restart();
    }
    // Puts the camera back in one known pose, so that each case of a table can start from the same
    // angles. The eye is 450 behind the player at height 205 and looks at a point 130 above the
    // player's origin. Start comes last, once the cast, eye and look point are set. The wall tests
    // use the same eye and look point for their expected values.
    void Restart()
    {
        m_cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
        m_cam.SetTarget(&m_player);
        // Behind the player, where the start pose puts it.
        m_cam.SetPosition(Vector4(0.0f, 205.0f, -450.0f, 0.0f));
        m_cam.SetTarget(Vector4(0.0f, 130.0f, 0.0f, 0.0f));
        m_cam.Start();
    }
    Vector4 Rotation() const
    {
        Vector4 r;
        m_cam.GetRotation(&r);
        return r;
    }

    CCast m_player;
    CBackCamera m_cam;
};

// Signed difference of two angles the short way round, within -pi to pi, so that a yaw crossing
// the wrap does not read as nearly a full turn. fmod leaves a value strictly between -2 pi and 2
// pi, so one correction is enough. For example a = 3 and b = -3 give 6, which becomes 6 - 6.283 =
// -0.283.
f32 AngleDiff(f32 a, f32 b)
{
    f32 d = std::fmod(a - b, CAMERA_TWO_PI);
    if (d > CAMERA_PI) {
        d -= CAMERA_TWO_PI;
    } else if (d < -CAMERA_PI) {
        d += CAMERA_TWO_PI;
    }
    return d;
}

TEST_F(BackCameraTest, RightStickTurnsByDeadZoneSpeedAndReverse)
{
    // A stick pushed to positive x lowers the yaw and one pushed to positive y raises the pitch;
    // the reverse settings flip both signs. The full-stick yaw at speed 1, 0.0753982, is 0.3 times
    // the 0.25132743 that appears in the other rows, where speed 2 has 0.55 and speed 0 has 0.15
    // in its place. At x = 0.75 half of that remains.
    const struct {
        s32 iSpeed;
        bool bReverseH, bReverseV;
        f32 x, y;
        f32 fYaw, fPitch;  // change in one frame
    } cases[] = {
        {1, false, false, 1.0f, 0.0f, -0.0753982f, 0.0f},
        {1, false, false, 0.0f, 1.0f, 0.0f, 0.0336599f},
        {2, false, false, 0.75f, 0.0f, -0.55f * 0.5f * 0.25132743f, 0.0f},
        {0, false, false, 0.75f, 0.0f, -0.15f * 0.5f * 0.25132743f, 0.0f},
        {0, false, false, 0.0f, 0.75f, 0.0f, 0.0f},  // inside speed 0's vertical dead zone of 0.8
        {1, true, true, 1.0f, 1.0f, 0.0753982f, -0.0336599f},
    };
    for (const auto& c : cases) {
        Restart();
        SetCameraSpeed(c.iSpeed);
        SetCameraReverseH(c.bReverseH ? 1 : 0);
        SetCameraReverseV(c.bReverseV ? 1 : 0);
        SetRightStick(c.x, c.y);
        const Vector4 before = Rotation();
        m_cam.Update();
        const Vector4 after = Rotation();
        EXPECT_NEAR(AngleDiff(after.y, before.y), c.fYaw, 1e-5f) << c.iSpeed << " " << c.x;
        EXPECT_NEAR(after.x - before.x, c.fPitch, 1e-5f) << c.iSpeed << " " << c.y;
        EXPECT_FALSE(m_cam.IsMovedByInput());  // cleared at the end of the update
    }
}

TEST_F(BackCameraTest, AutomaticTurnHeldAfterStickThenFadesBackIn)
{
    SetRightStick(0.0f, 1.0f);  // pitch only: the yaw stays the heading's
    m_cam.Update();
    SetRightStick(0.0f, 0.0f);
    // The look point lies 90 degrees to the right of the test eye.
    const Vector4 eye(-100.0f, 0.0f, 0.0f, 0.0f);
    const Vector4 rotation(0.0f, 0.0f, 0.0f, 1.0f);
    const struct {
        s32 iFrame;     // updates since the one with input
        f32 fFactor;    // share of the full turn
    } cases[] = {{1, 0.0f}, {35, 0.0f}, {36, 1.0f / 35.0f}, {52, 17.0f / 35.0f}, {69, 34.0f / 35.0f}, {70, 1.0f}};
    // Counts the update with input as the first, so the first case is measured without a further
    // update and the case of 36 after 35 more. From there the expected share is (iFrame - 35) /
    // 35, held between 0 and 1: 52 gives 17/35, and 70 is the first full turn.
    s32 iFrame = 1;
    for (const auto& c : cases) {
        while (iFrame < c.iFrame) {
            m_cam.Update();
            ++iFrame;
        }
        Vector4 out;
        f32 fTurn = 0.0f;
        m_cam.CalcHeading(&out, &fTurn, rotation, eye, eye);
        EXPECT_NEAR(fTurn, CAMERA_PI * 0.5f * c.fFactor, 1e-4f) << c.iFrame;
    }
}

TEST_F(BackCameraTest, HeadingFacesPartnerAndHoldsWhileWalkingBackwards)
{
    CCast partner;
    PlaceCast(&partner, 100.0f, 0.0f, -100.0f, 0.0f, CAST_KIND_ENEMY);
    Chara(&partner);
    const Vector4 eye(0.0f, 0.0f, -100.0f, 0.0f);
    const Vector4 rotation(0.0f, 0.0f, 0.0f, 1.0f);
    Vector4 out;
    // Starts away from zero, so the first expectation of 0 can only pass if CalcHeading writes the
    // turn.
    f32 fTurn = 1.0f;
    // Standing still outside an action arms both rules; the look point is ahead.
    m_cam.CalcHeading(&out, &fTurn, rotation, eye, eye);
    EXPECT_NEAR(fTurn, 0.0f, 1e-5f);
    // An action of category 6 with an active partner faces the partner.
    Chara(&m_player).iActionCategory = 6;
    // Seen from the eye at (0, 0, -100), the partner at (100, 0, -100) lies straight along +x, a
    // quarter turn from the heading along +z. The player at the origin is dead ahead, so an
    // inactive partner brings the turn back to 0.
    Chara(&m_player).pPartner = &partner;
    m_cam.CalcHeading(&out, &fTurn, rotation, eye, eye);
    EXPECT_NEAR(fTurn, CAMERA_PI * 0.5f, 1e-4f);
    Chara(&partner).bActive = false;
    m_cam.CalcHeading(&out, &fTurn, rotation, eye, eye);
    EXPECT_NEAR(fTurn, 0.0f, 1e-5f);

    // Walking backwards holds the heading even with the look point to the side.
    Chara(&m_player).iActionCategory = -1;
    m_player.SetPosition(Vector4(50.0f, 0.0f, 0.0f, 0.0f));
    // The player faces +z but has moved from z = 10 to z = 0, which makes this a backward step.
    // Setting the saved position to the current one below ends the movement, and the turn to the
    // look point, 50 across and 100 ahead, comes through again.
    m_player.SetSavedPosition(Vector4(50.0f, 0.0f, 10.0f, 0.0f));
    m_cam.CalcHeading(&out, &fTurn, rotation, eye, eye);
    EXPECT_NEAR(fTurn, 0.0f, 1e-5f);
    m_player.SetSavedPosition(*m_player.GetPosition());
    m_cam.CalcHeading(&out, &fTurn, rotation, eye, eye);
    EXPECT_NEAR(fTurn, std::atan2(50.0f, 100.0f), 1e-4f);
}

TEST_F(BackCameraTest, ZoomWidensWithEnemiesBossesAndSpeed)
{
    CCast* enemies = m_aCasts;
    // Each row changes what is added to the base rate of 0.9. The distances 799 and 801 sit on
    // either side of the range within which enemies count, and enemies without hit points or of
    // the party's kind add nothing. A move of 25 adds 0.15, but 80 adds 0.3 and not the 0.48 that
    // proportion would give, so the share for speed is capped.
    const struct {
        const char* pszName;
        s32 nEnemies;
        f32 fDistance;
        s32 nHp, nClass, iKind;
        f32 fMoved;  // the player's move since its saved position
        f32 fExpected;
    } cases[] = {
        {"none", 0, 0.0f, 100, 0, CAST_KIND_ENEMY, 0.0f, 0.9f},
        {"ten", 10, 500.0f, 100, 0, CAST_KIND_ENEMY, 0.0f, 1.005f},
        {"boss", 1, 799.0f, 100, 2, CAST_KIND_ENEMY, 0.0f, 1.95f},
        {"too far", 10, 801.0f, 100, 0, CAST_KIND_ENEMY, 0.0f, 0.9f},
        {"dead", 10, 500.0f, 0, 0, CAST_KIND_ENEMY, 0.0f, 0.9f},
        {"own kind", 10, 500.0f, 100, 0, CAST_KIND_PARTY, 0.0f, 0.9f},
        {"half speed", 0, 0.0f, 100, 0, CAST_KIND_ENEMY, 25.0f, 0.9f + 0.15f},
        {"full speed", 0, 0.0f, 100, 0, CAST_KIND_ENEMY, 80.0f, 0.9f + 0.3f},
    };
    for (const auto& c : cases) {
        // Cleared for each case because the same casts are placed and listed again; enemies left
        // from the row before would change the rate.
        GetCastCtrl(1)->Clear();
        for (s32 i = 0; i < c.nEnemies; ++i) {
            PlaceCast(&enemies[i], c.fDistance, 0.0f, 0.0f, 0.0f, c.iKind);
            Chara(&enemies[i]).nHp = c.nHp;
            Chara(&enemies[i]).nEnemyClass = c.nClass;
            AddToDrawList(&enemies[i]);
        }
        // The player stays at the origin and only the saved position moves back, so the distance
        // between the two is exactly fMoved.
        m_player.SetSavedPosition(Vector4(-c.fMoved, 0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(m_cam.GetZoomRate(), c.fExpected, 1e-5f) << c.pszName;
    }
    // A taller player widens it; the actions (3, 4), (3, 5) and category 8 fix it.
    m_player.SetSavedPosition(*m_player.GetPosition());
    // The extra height of 0.4 widens the rate by 0.2.
    m_player.SetScale(Vector4(1.0f, 1.4f, 1.0f, 1.0f));
    EXPECT_NEAR(m_cam.GetZoomRate(), 0.9f + 0.2f, 1e-5f);
    Chara(&m_player).iActionCategory = 8;
    EXPECT_NEAR(m_cam.GetZoomRate(), 0.9f + 0.2f, 1e-5f);
}

TEST_F(BackCameraTest, EnemyCountScalesTheEyeOffsetOnlyWithoutPulse)
{
    Vector4 v(0.0f, 100.0f, -400.0f, 0.0f);
    // The vector is scaled in place, so z has to come through this call unchanged for the second
    // expectation to start from -400. With a count of 10 and the flag set, the factor is 1 + 0.3 -
    // 0.2 = 1.1, which gives -440.
    m_cam.ScaleByEnemyCount(&v);
    EXPECT_FLOAT_EQ(v.z, -400.0f);  // no enemy manager
    SetCameraEnemyCount(&m_enemies);
    m_enemies.nCount = 10;
    m_enemies.bFlag = true;
    m_cam.ScaleByEnemyCount(&v);
    EXPECT_FLOAT_EQ(v.z, -400.0f * (1.0f + 0.3f - 0.2f));
}

TEST_F(BackCameraTest, ZoomPulseHoldsEasesAndRefusesWeakerPulses)
{
    // The timer starts at 40 and falls by 0.5 per update at normal speed, so 30 updates bring it
    // to 25, where easing is about to begin. The weaker pulse of 1.2 is refused while 1.5 is
    // running.
    m_cam.PulseZoom(1.5f, 40.0f, 25.0f);
    m_cam.PulseZoom(1.2f, 40.0f, 25.0f);
    EXPECT_FLOAT_EQ(m_cam.GetPulseScale(), 1.5f);
    for (s32 i = 0; i < 30; ++i) {
        m_cam.Update();
    }
    EXPECT_FLOAT_EQ(m_cam.GetPulseScale(), 1.5f);  // timer 25: not yet easing
    // Half-speed slow motion halves the pulse's pace.
    SetTimeScale(0.5f);
    for (s32 i = 0; i < 50; ++i) {
        m_cam.Update();
    }
    // Fifty updates at half speed take 0.25 each, so 25 falls to 12.5. Half of the easing time is
    // left, and with it half of the extra 0.5, which gives a scale of 1.25. The 25 normal updates
    // that follow use up the remaining 12.5, and only then is a pulse of 1.2 accepted.
    EXPECT_NEAR(m_cam.GetPulseTimer(), 12.5f, 1e-4f);
    EXPECT_NEAR(m_cam.GetPulseScale(), 1.25f, 1e-5f);
    SetTimeScale(1.0f);
    for (s32 i = 0; i < 25; ++i) {
        m_cam.Update();
    }
    EXPECT_FLOAT_EQ(m_cam.GetPulseScale(), 1.0f);
    m_cam.PulseZoom(1.2f, 40.0f, 25.0f);
    EXPECT_FLOAT_EQ(m_cam.GetPulseScale(), 1.2f);
}

TEST_F(BackCameraTest, PauseViewLimitsHeightZoomRollAndDistance)
{
    m_cam.SetPauseView();
    EXPECT_EQ(m_cam.GetState(), CBackCamera::STATE_PAUSE);
    SetHold(PAD_UP | 0x40 | 0x100);
    for (s32 i = 0; i < 100; ++i) {
        m_cam.Update();
    }
    EXPECT_FLOAT_EQ(m_cam.GetTargetOffsetY(), 30.0f);
    EXPECT_FLOAT_EQ(m_cam.GetPauseZoom(), 0.2f);
    EXPECT_FLOAT_EQ(m_cam.GetPauseRoll(), CAMERA_PI);
    Vector4 e, t;
    m_cam.GetPosition(&e);
    m_cam.GetTarget(&t);
    EXPECT_GE(Vec4Distance3(e, t), 130.0f - 1e-3f);

    // The opposite inputs are held for longer, 150 updates against 100, because each value now has
    // to cross its whole range: the offset from 30 to 200, the zoom from 0.2 to 2.0 and the roll
    // from pi to -pi.
    SetHold(PAD_DOWN | 0x80 | 0x800);
    for (s32 i = 0; i < 150; ++i) {
        m_cam.Update();
    }
    EXPECT_FLOAT_EQ(m_cam.GetTargetOffsetY(), 200.0f);
    EXPECT_FLOAT_EQ(m_cam.GetPauseZoom(), 2.0f);
    EXPECT_FLOAT_EQ(m_cam.GetPauseRoll(), -CAMERA_PI);

    // Start leaves the pause view with the default offsets.
    m_cam.Start();
    EXPECT_EQ(m_cam.GetState(), CBackCamera::STATE_NORMAL);
    EXPECT_FLOAT_EQ(m_cam.GetTargetOffsetY(), 130.0f);
}

TEST_F(BackCameraTest, RecentreSwingsTheViewBehindThePlayer)
{
    m_player.SetRotation(Vector4(0.0f, CAMERA_PI * 0.5f, 0.0f, 1.0f));
    m_cam.RequestRecentre();
    m_cam.Update();
    EXPECT_FLOAT_EQ(m_cam.GetSwingTimer(), 14.0f);
    // Taken after the first update, so the swing has already begun; the angle still left must more
    // than halve over the next 60 updates.
    const f32 fBefore = std::fabs(AngleDiff(ViewYaw(m_cam), CAMERA_PI * 0.5f));
    for (s32 i = 0; i < 60; ++i) {
        m_cam.Update();
    }
    EXPECT_LT(std::fabs(AngleDiff(ViewYaw(m_cam), CAMERA_PI * 0.5f)), fBefore * 0.5f);
}

// A wall at z = fZ facing +z, over x in [x0, x1].
void AddWallFacingPlusZ(CTouchMeshWriter& w, f32 fZ, f32 x0, f32 x1, f32 y0, f32 y1)
{
    // The corner order sets the facing. The first two edges run up and then towards smaller x, and
    // (0, h, 0) x (-w, 0, 0) = (0, 0, wh) points to +z. This needs x0 < x1 and y0 < y1; swapping
    // one pair turns the wall round.
    w.AddQuad({x1, y0, fZ}, {x1, y1, fZ}, {x0, y1, fZ}, {x0, y0, fZ}, TOUCH_WALL);
}

class BackCameraWallTest : public BackCameraTest {
protected:
    void SetUp() override
    {
        BackCameraTest::SetUp();
        ASSERT_TRUE(GetTouchPolyMgr()->Init(CTouchPolyMgr::STAGE_SLOTS));
        m_field.Init();
    }
    // Undoes SetUp in reverse: the field lets go of its collision before the polygon manager is
    // shut down, and the base fixture goes last.
    void TearDown() override
    {
        m_field.Release();
        GetTouchPolyMgr()->Term();
        BackCameraTest::TearDown();
    }
    // Builds the given meshes and connects the field to m_cam; a null pointer leaves that kind of
    // mesh out. A camera made by the test itself still needs its own SetFieldCtrl.
    void Attach(const CTouchMeshWriter* pWalls, const CTouchMeshWriter* pCeiling)
    {
        FieldCollisionFiles files;
        if (pWalls != nullptr) {
            m_blocks.emplace_back(pWalls->Build());
            files.aMesh[FIELD_MESH_WALL] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
        }
        if (pCeiling != nullptr) {
            m_blocks.emplace_back(pCeiling->Build());
            files.aMesh[FIELD_MESH_CEILING] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
        }
        m_field.AttachCollision(files);
        m_cam.SetFieldCtrl(&m_field);
    }
    static CTouchMeshWriter Mesh() { return CTouchMeshWriter(-800.0f, -800.0f, 32, 32, 50.0f); }

    CFieldCtrl m_field;
    // Owns the mesh data that each FieldFile refers to by pointer and size. A deque keeps its
    // existing elements in place when it grows, so adding the ceiling does not move the wall's
    // block. It is destroyed before m_field, which is why TearDown releases the field first.
    std::deque<AlignedBlock> m_blocks;
};

TEST_F(BackCameraWallTest, WallPullsTheEyeInFrontOfIt)
{
    CTouchMeshWriter walls = Mesh();
    AddWallFacingPlusZ(walls, -200.0f, -300.0f, 300.0f, -100.0f, 400.0f);
    Attach(&walls, nullptr);
    const Vector4 eye(0.0f, 205.0f, -450.0f, 0.0f);
    const Vector4 target(0.0f, 130.0f, 0.0f, 0.0f);
    Vector4 e2, t2;
    bool bHit = false;
    m_cam.AvoidWalls(eye, target, eye, target, eye, target, &e2, &t2, &bHit);
    ASSERT_TRUE(bHit);
    // 3 units in front of the wall along the view, the target lowered in
    // proportion to the part of the view cut off.
    const f32 fLen = std::sqrt(75.0f * 75.0f + 450.0f * 450.0f);
    // The view line meets the wall at height 130 + 75 * 200 / 450 = 163.3. Three units back
    // towards the target give about y = 162.8 and z = -197.0.
    const Vector4 c(0.0f, 130.0f + 75.0f * 200.0f / 450.0f - 3.0f * 75.0f / fLen, -200.0f + 3.0f * 450.0f / fLen,
                    0.0f);
    EXPECT_NEAR(e2.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e2.y, c.y, 0.05f);
    EXPECT_NEAR(e2.z, c.z, 0.05f);
    // The share of the view cut off, about 0.56 here. It blends the target's height between its
    // own 130 and the corrected eye's 162.8, giving about 148.5, while the target's z stays as it
    // was.
    const f32 fT = Vec4Distance3(c, eye) / fLen;
    EXPECT_NEAR(t2.y, c.y * fT + 130.0f * (1.0f - fT), 0.05f);
    EXPECT_NEAR(t2.z, 0.0f, 1e-3f);

    // A whole frame keeps the eye on the target's side of the wall.
    for (s32 i = 0; i < 30; ++i) {
        m_cam.Update();
        Vector4 e;
        m_cam.GetPosition(&e);
        ASSERT_GT(e.z, -200.0f) << i;
    }
}

TEST_F(BackCameraWallTest, NoWallBetweenLeavesTheEyeAndALowCeilingPushesItDown)
{
    CTouchMeshWriter walls = Mesh();
    // This wall stands at z = -600, behind the eye at -450, so it does not cross the view and the
    // hit below comes from the ceiling alone.
    AddWallFacingPlusZ(walls, -600.0f, -300.0f, 300.0f, -100.0f, 400.0f);
    CTouchMeshWriter ceiling = Mesh();
    AddCeiling(ceiling, -300.0f, -600.0f, 300.0f, -100.0f, 230.0f);
    Attach(&walls, &ceiling);
    const Vector4 eye(0.0f, 205.0f, -450.0f, 0.0f);
    const Vector4 target(0.0f, 130.0f, 0.0f, 0.0f);
    Vector4 e2, t2;
    bool bHit = false;
    m_cam.AvoidWalls(eye, target, eye, target, eye, target, &e2, &t2, &bHit);
    ASSERT_TRUE(bHit);
    // The eye at 205 is brought down to 50 below the ceiling at 230, and the target keeps its
    // height.
    EXPECT_NEAR(e2.y, 180.0f, 0.01f);
    EXPECT_FLOAT_EQ(t2.y, 130.0f);
    // An eye well below the ceiling stays.
    const Vector4 low(0.0f, 100.0f, -450.0f, 0.0f);
    m_cam.AvoidWalls(low, target, low, target, low, target, &e2, &t2, &bHit);
    // bHit is still true from the call before, so this also shows that AvoidWalls clears it when
    // nothing is in the way.
    EXPECT_FALSE(bHit);
    EXPECT_FLOAT_EQ(e2.y, 100.0f);
}

TEST_F(BackCameraWallTest, LockOnProbesFromThePlayersCentre)
{
    CTouchMeshWriter walls = Mesh();
    AddWallFacingPlusZ(walls, -200.0f, -300.0f, 300.0f, -100.0f, 400.0f);
    Attach(&walls, nullptr);
    CCast& enemy = m_aCasts[0];
    PlaceCast(&enemy, 0.0f, 0.0f, 400.0f, 0.0f, CAST_KIND_ENEMY);
    CLockOnCamera cam;
    cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    cam.SetTarget(&m_player);
    cam.SetLockTarget(&enemy);
    const Vector4 eye(0.0f, 200.0f, -450.0f, 0.0f);
    const Vector4 target(0.0f, 80.0f, 160.0f, 0.0f);
    Vector4 e2, t2;
    // Starts as true so that the first call has to clear it. Attach gave the field to m_cam only,
    // so this camera has nothing to collide with until its own SetFieldCtrl.
    bool bHit = true;
    cam.AvoidWalls(eye, target, eye, target, eye, target, &e2, &t2, &bHit);
    EXPECT_FALSE(bHit);  // no field yet
    cam.SetFieldCtrl(&m_field);
    cam.AvoidWalls(eye, target, eye, target, eye, target, &e2, &t2, &bHit);
    ASSERT_TRUE(bHit);
    // 5 units in front of the wall on the line from the body centre (0, 80, 0).
    const f32 fLen = std::sqrt(120.0f * 120.0f + 450.0f * 450.0f);
    EXPECT_NEAR(e2.z, -200.0f + 5.0f * 450.0f / fLen, 0.05f);
    // About 132.0. The look point at z = 160 is kept well away from the body centre so the two
    // starting points can be told apart: a line from the look point would meet the wall near
    // height 150.8 instead of 133.3.
    EXPECT_NEAR(e2.y, 80.0f + 120.0f * 200.0f / 450.0f - 5.0f * 120.0f / fLen, 0.05f);
    EXPECT_NEAR(t2.z, 160.0f, 1e-3f);
}

}  // namespace
