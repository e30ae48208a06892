/*
 * Drives a real camera manager frame by frame and checks which camera leads, where its eye and
 * target stand, and which effects are laid over it. The fixture registers a manager with a player
 * at the origin and a recording stream camera; tests then move casts, script the fake character
 * queries or send requests, call Update, and read the active camera back. Requests wait in one set
 * of bits until an Update turns them into active effects, so most checks depend on how many
 * updates have run. The last tests reach the same manager through the links used by sound and
 * characters.
 */
#include <cmath>
#include <vector>

#include "camera_fixture.h"
#include "stage/chara_camera_links.h"
#include "stage/stage_se_camera.h"
#include "tools/rail_path_writer.h"

namespace {

// A stream camera that records what the manager asks of it.
class FakeStreamCamera : public CStreamCameraBase {
public:
    // Only counts the call: the fake is a member of the fixture, so nothing may be freed here.
    void Release() override { ++nReleases; }
    void SetWorkBuffer(void* p) override { pBuffer = p; }
    void SetTarget(CCast* p) override { pChara = p; }
    void SetPlaybackKind(s32 i) override { iKind = i; }
    // Records the range and marks a motion as attached and running. The motion pointer is never
    // looked at, which lets the tests pass null for it.
    void Setup(CKcm* /*pMotion*/, bool bLoopIn, f32 fStartIn, f32 fEndIn) override
    {
        bLoop = bLoopIn;
        fStart = fStartIn;
        fEnd = fEndIn;
        bAttached = true;
        bFinished = false;
    }
    void SetStart(f32 f) override { fStart = f; }
    void SetEnd(f32 f) override { fEnd = f; }
    void SetLoop(bool b) override { bLoop = b; }
    void ClearMotion() override { bAttached = false; }
    // With nothing attached the camera also counts as finished, so ClearMotion ends a motion too.
    bool IsFinished() override { return bFinished || !bAttached; }
    void Step() override
    {
        ++nSteps;
        // While the motion runs, the eye's x equals the number of steps taken. After the end,
        // steps are still counted but the pose stays, so x tells at which step the motion stopped.
        if (!bFinished) {
            SetPosition(Vector4(static_cast<f32>(nSteps), 0.0f, 0.0f, 0.0f));
        }
    }

    void* pBuffer = nullptr;
    CCast* pChara = nullptr;
    s32 iKind = 0;
    bool bLoop = false;
    f32 fStart = 0.0f;
    f32 fEnd = 0.0f;
    bool bAttached = false;
    bool bFinished = false;
    s32 nSteps = 0;
    s32 nReleases = 0;
};

// Base of the manager tests: one player known to the fake queries and a manager that is registered
// globally for the length of a test.
class CameraMgrTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        PlaceCast(&m_player, 0.0f, 0.0f, 0.0f);
        // Looks idle but creates the player's entry in the fake queries; without it the player
        // would not count as a character.
        Chara(&m_player);
        m_mgr.SetStreamCamera(&m_stream);
        m_mgr.Init();
        SetCameraMgr(&m_mgr);
        m_mgr.SetPlayer(&m_player);
        // The back camera starts behind the player, looking along +z.
        m_mgr.GetBackCamera()->SetPosition(Vector4(0.0f, 205.0f, -450.0f, 0.0f));
        m_mgr.GetBackCamera()->SetTarget(Vector4(0.0f, 130.0f, 0.0f, 0.0f));
        m_mgr.Reset();
    }
    void TearDown() override
    {
        // The manager goes first, while the arenas still exist and before the base class checks
        // that no bytes are left in use.
        m_mgr.Release();
        CameraTest::TearDown();
    }
    Vector4 Eye() const
    {
        // Read through GetCamera(nullptr), which gives the leading camera, so the same helper
        // serves in each mode.
        Vector4 v;
        m_mgr.GetCamera(nullptr)->GetPosition(&v);
        return v;
    }
    Vector4 Target() const
    {
        Vector4 v;
        m_mgr.GetCamera(nullptr)->GetTarget(&v);
        return v;
    }
    // A rail along x at z = fZ, switched on around the origin.
    void SetRail(f32 fZ)
    {
        // The data and the sphere are members rather than locals because the path refers to them
        // by pointer after this helper has returned.
        m_railData = WriteRailPathData({{{-2000.0f, 0.0f, fZ}, {2000.0f, 0.0f, fZ}}});
        m_railSphere.vCentre = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        m_railSphere.fRadius = 1000.0f;
        RailCameraPath path;
        Matrix44 identity;
        identity.InitIdentity();
        path.path.Init(identity, m_railData.data(), m_railData.size());
        path.pSpheres = &m_railSphere;
        path.nSpheres = 1;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(m_mgr.GetRailCamera()->SetPaths(&path, 1));
    }
    // A fixed camera at the origin looking along +z: the effects show plainly.
    void UseFixedView()
    {
        const Vector4 target(0.0f, 0.0f, 100.0f, 0.0f);
        const Vector4 eye(0.0f, 0.0f, 0.0f, 0.0f);
        m_mgr.SetFixCamera(false, &target, &eye);
    }

    CCast m_player;
    FakeStreamCamera m_stream;
    // Declared after the player and the stream camera, to which it holds pointers, so that it is
    // destroyed before them.
    CCameraMgr m_mgr;
    std::vector<u8> m_railData;
    Sphere m_railSphere;
};

TEST_F(CameraMgrTest, DisabledManagerTouchesNothing)
{
    m_mgr.Update();
    m_mgr.SetEnabled(false);
    const Vector4 eye = Eye();
    const f32 fYaw = ViewYaw(*m_mgr.GetCamera(nullptr));
    m_player.SetPosition(Vector4(300.0f, 0.0f, 300.0f, 0.0f));
    // Sent while the manager is disabled: the request is noted in the request bits, but the next
    // Update neither uses it up nor makes it active, as the last two checks show.
    m_mgr.MoveEye(&eye, 0, 0);
    EXPECT_FALSE(m_mgr.Update());
    EXPECT_EQ(Eye().x, eye.x);
    EXPECT_EQ(Eye().z, eye.z);
    EXPECT_EQ(ViewYaw(*m_mgr.GetCamera(nullptr)), fYaw);
    EXPECT_EQ(m_mgr.GetRequestBits(), CAMERA_FX_MOVE_EYE);
    EXPECT_EQ(m_mgr.GetActiveBits(), 0u);
}

TEST_F(CameraMgrTest, RailEntryKeepsTheBackViewWithin120DegreesAndCutsBeyond)
{
    m_mgr.Update();
    const Vector4 backEye = Eye();
    // Rail behind the player: the rail view looks the same way as the back camera.
    SetRail(-600.0f);
    // Update answers true in the frame that moves onto the rail or off it, and false while the
    // rail camera simply stays.
    EXPECT_TRUE(m_mgr.Update());
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_RAIL);
    EXPECT_GT(Eye().z, -600.0f);  // continued from the back camera's eye, easing
    EXPECT_LT(Eye().z, backEye.z + 1.0f);
    // Off the rail: back to the back camera, keeping the view.
    m_mgr.GetRailCamera()->SetPaths(nullptr, 0);
    const Vector4 railEye = Eye();
    EXPECT_TRUE(m_mgr.Update());
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_BACK);
    // The back camera takes over close to the rail camera's last eye instead of jumping to a place
    // of its own.
    EXPECT_LT(Vec4Distance3(Eye(), railEye), 100.0f);

    // Rail ahead of the player: the views oppose each other; a cut.
    SetRail(600.0f);
    EXPECT_TRUE(m_mgr.Update());
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_RAIL);
    // The eye is on the rail in the very first frame, with no easing, and the target stands 100
    // above the player's feet.
    EXPECT_NEAR(Eye().z, 600.0f, 1e-3f);
    EXPECT_NEAR(Target().y, 100.0f, 1e-3f);
    EXPECT_FALSE(m_mgr.Update());  // staying on the rail is no switch
}

TEST_F(CameraMgrTest, LockOnFollowsTheTargetAndLosingItReturnsKeepingTheView)
{
    CCast& enemy = m_aCasts[0];
    PlaceCast(&enemy, 0.0f, 0.0f, 500.0f, 0.0f, CAST_KIND_ENEMY);
    Chara(&enemy);
    Chara(&m_player).pLockTarget = &enemy;
    m_mgr.Update();
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_LOCKON);
    EXPECT_EQ(m_mgr.GetLockOnCamera()->GetLockTarget(), &enemy);
    // Gives the lock-on camera time to move away from where the back camera would stand, so that
    // the two eyes can be told apart.
    for (s32 i = 0; i < 30; ++i) {
        m_mgr.Update();
    }
    const Vector4 lockEye = Eye();
    // Where a freshly started back camera would put its eye.
    CBackCamera fresh;
    // Builds the comparison: a back camera started from the lock-on eye without any view being
    // kept.
    fresh.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    fresh.SetTarget(&m_player);
    fresh.SetPosition(lockEye);
    fresh.Start();
    Vector4 freshEye;
    fresh.GetPosition(&freshEye);
    // Guards the test itself: if a fresh start landed near the lock-on eye, the closing comparison
    // would prove nothing.
    ASSERT_GT(Vec4Distance3(freshEye, lockEye), 50.0f);

    Chara(&m_player).pLockTarget = nullptr;
    // Losing the lock target changes the mode, yet Update answers false here, unlike a change onto
    // or off the rail.
    EXPECT_FALSE(m_mgr.Update());
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_BACK);
    // Keeping the view must leave the eye less than half as far from the lock-on eye as a fresh
    // start would.
    EXPECT_LT(Vec4Distance3(Eye(), lockEye), 0.5f * Vec4Distance3(freshEye, lockEye));
}

TEST_F(CameraMgrTest, CameraMotionHoldsItsLastFrameUntilChooseMode)
{
    EXPECT_NE(m_stream.pBuffer, nullptr);
    // The work buffer handed to the stream camera has to be aligned to 16 bytes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_stream.pBuffer) % 16, 0u);
    // A null character stands for the player, and the end of -1 is passed on to the stream camera
    // unchanged.
    m_mgr.PlayCameraMotion(nullptr, nullptr, 1, 0.0f, -1.0f, false);
    EXPECT_TRUE(m_mgr.IsStreamMode());
    EXPECT_EQ(m_mgr.GetCamera(nullptr), &m_stream);
    EXPECT_EQ(m_stream.pChara, &m_player);
    EXPECT_EQ(m_stream.iKind, 1);
    EXPECT_EQ(m_stream.fEnd, -1.0f);
    EXPECT_FALSE(m_mgr.IsCameraMotionFinished());
    m_mgr.Update();
    m_mgr.Update();
    // The manager steps the stream camera once in each Update.
    EXPECT_EQ(m_stream.nSteps, 2);
    // The motion ends: the stream camera stays, on its last pose, with no effects laid over it.
    m_stream.bFinished = true;
    // Strong and with distance ignored, so that only the finished stream camera can keep it from
    // showing in the eye.
    m_mgr.Shake(5.0f, 8.0f, true, nullptr);
    for (s32 i = 0; i < 5; ++i) {
        m_mgr.Update();
    }
    EXPECT_TRUE(m_mgr.IsCameraMotionFinished());
    EXPECT_TRUE(m_mgr.IsStreamMode());
    // Two steps ran before the end, so x stays 2 through the five later updates.
    EXPECT_EQ(Eye().x, 2.0f);
    EXPECT_EQ(Eye().y, 0.0f);
    m_mgr.ChooseMode(false);
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_BACK);
    EXPECT_FALSE(m_mgr.IsCameraMotionPlaying());

    // Stop detaches only while playing; a special attack names its character.
    CCast& other = m_aCasts[1];
    PlaceCast(&other, 0.0f, 0.0f, 0.0f);
    m_mgr.StopCameraMotion();
    m_mgr.PlayCameraMotion(nullptr, &other, 2, 3.0f, 20.0f, true);
    EXPECT_EQ(m_stream.pChara, &other);
    EXPECT_TRUE(m_stream.bLoop);
    m_mgr.StopCameraMotion();
    EXPECT_FALSE(m_stream.bAttached);
    // Stopping takes the motion off the stream camera, but the manager still reports one as
    // playing.
    EXPECT_TRUE(m_mgr.IsCameraMotionPlaying());
}

TEST_F(CameraMgrTest, WithoutStreamCameraNoMotionPlays)
{
    m_mgr.SetStreamCamera(nullptr);
    m_mgr.PlayCameraMotion(nullptr, nullptr, 1, 0.0f, -1.0f, false);
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_BACK);
    // Reported as finished although nothing ever ran, so a caller waiting for the end does not
    // wait for ever.
    EXPECT_TRUE(m_mgr.IsCameraMotionFinished());
    EXPECT_FALSE(m_mgr.IsCameraMotionPlaying());
}

TEST_F(CameraMgrTest, ShakeIsAttenuatedWithDistanceAndDroppedBeyond2500)
{
    // Strength is full up to 800 units and falls in a straight line to nothing at 2500. At 1000
    // units that leaves 1 - 200 / 1700 of 5, about 4.41.
    const struct {
        f32 fDistance;
        bool bIgnoreDistance;
        f32 fStrength;  // 0: dropped
    } cases[] = {{1000.0f, false, 5.0f * (1.0f - 200.0f / 1700.0f)},
                 {700.0f, false, 5.0f},
                 {2600.0f, false, 0.0f},
                 {2600.0f, true, 5.0f}};
    for (const auto& c : cases) {
        m_mgr.Init();
        m_mgr.Reset();
        // Restart the shake state: a fresh manager run until the old shake ends.
        for (s32 i = 0; i < 20; ++i) {
            // A shake of 8 loses 0.5 a frame and so lasts 16 frames; 20 updates are enough to end
            // the one from the previous case.
            m_mgr.Update();
        }
        const Vector4 eye = Eye();
        // Moved along x alone, so the distance to the eye is exactly the one in the table.
        const Vector4 source(eye.x + c.fDistance, eye.y, eye.z, 0.0f);
        const f32 fBefore = m_mgr.GetShakeStrength();
        m_mgr.Shake(5.0f, 8.0f, c.bIgnoreDistance, &source);
        if (c.fStrength == 0.0f) {
            // A dropped shake leaves the old strength in place and does not start the timer, so
            // strength alone does not tell whether a shake is running.
            EXPECT_EQ(m_mgr.GetShakeStrength(), fBefore) << c.fDistance;
            EXPECT_LE(m_mgr.GetShakeTimer(), 0.0f) << c.fDistance;
        } else {
            EXPECT_NEAR(m_mgr.GetShakeStrength(), c.fStrength, 1e-4f) << c.fDistance;
            EXPECT_FLOAT_EQ(m_mgr.GetShakeTimer(), 8.0f);
        }
    }
    EXPECT_NEAR(5.0f * (1.0f - 200.0f / 1700.0f), 4.4118f, 1e-4f);
}

TEST_F(CameraMgrTest, WeakerShakeWaitsForHalfTheRunningOne)
{
    UseFixedView();
    m_mgr.Shake(5.0f, 8.0f, true, nullptr);
    // Weaker than the running shake and too early, so it is ignored.
    m_mgr.Shake(3.0f, 8.0f, true, nullptr);
    EXPECT_EQ(m_mgr.GetShakeStrength(), 5.0f);
    // The timer falls by 0.5 a frame whatever the time scale.
    SetTimeScale(0.25f);
    Vector4 previous = m_mgr.GetShakeOffset();
    s32 nFlips = 0;
    for (s32 i = 0; i < 7; ++i) {
        m_mgr.Update();
        // A negative dot product means the offset points against the one before; the shake has to
        // swing to the other side in every frame.
        nFlips += Vec4Dot3(m_mgr.GetShakeOffset(), previous) < 0.0f ? 1 : 0;
        previous = m_mgr.GetShakeOffset();
        // The fixed eye is at the origin, so whatever x it shows is the shake's offset.
        EXPECT_NEAR(Eye().x, m_mgr.GetShakeOffset().x, 1e-4f);  // laid over the still eye
    }
    EXPECT_EQ(nFlips, 7);
    // Seven frames take 3.5 off the 8, leaving 4.5. That is still more than half of 8, so the
    // weaker shake that follows is refused once more.
    EXPECT_FLOAT_EQ(m_mgr.GetShakeTimer(), 4.5f);
    m_mgr.Shake(3.0f, 8.0f, true, nullptr);
    EXPECT_EQ(m_mgr.GetShakeStrength(), 5.0f);
    m_mgr.Update();
    // The eighth frame brought the timer to 4.0, exactly half, and now the weaker shake replaces
    // the stronger one.
    m_mgr.Shake(3.0f, 8.0f, true, nullptr);
    EXPECT_EQ(m_mgr.GetShakeStrength(), 3.0f);
    // Once over, the shake is taken off again.
    for (s32 i = 0; i < 17; ++i) {
        // The accepted shake starts again at 8 and lasts 16 frames, so 17 updates pass its end.
        m_mgr.Update();
    }
    EXPECT_EQ(Eye().x, 0.0f);
    EXPECT_EQ(Eye().y, 0.0f);
}

TEST_F(CameraMgrTest, MoveEyeDriftsThenDecaysAndLeavesItsLastEye)
{
    UseFixedView();
    const Vector4 back(0.0f, 0.0f, -100.0f, 0.0f);  // camera space: backwards
    // Each frame covers 0.3 of what is left to -100: first 30, then 0.3 * 70 = 21, then 0.3 * 49 =
    // 14.7.
    const f32 aDrift[] = {-30.0f, -51.0f, -65.7f};  // rate 0.3 towards -100
    for (f32 f : aDrift) {
        // Asked again before each update, because a request not repeated counts as released. The 1
        // picks the drift rate 0.3 and the 2 the decay of 0.85.
        m_mgr.MoveEye(&back, 1, 2);
        m_mgr.Update();
        EXPECT_NEAR(Eye().z, f, 1e-3f);
        EXPECT_EQ(m_mgr.GetRequestBits(), 0u);  // a request lasts one frame
    }
    // Released: the velocity decays by 0.85 a frame until below 1.
    s32 nFrames = 0;
    // The limit of 100 frames keeps a decay that never ends from hanging the test.
    while ((m_mgr.GetActiveBits() & CAMERA_FX_MOVE_EYE) != 0 && nFrames < 100) {
        m_mgr.Update();
        ++nFrames;
        // The decay runs from the full offset of -100, not from the -65.7 the drift had reached,
        // so the first released frame stands at -85.
        EXPECT_NEAR(Eye().z, -100.0f * std::pow(0.85f, static_cast<f32>(nFrames)), 1e-2f) << nFrames;
    }
    // 100 * 0.85^28 is about 1.06 and 100 * 0.85^29 about 0.90, so the 29th frame is the first
    // below 1.
    EXPECT_EQ(nFrames, 29);
    const f32 fLast = Eye().z;
    EXPECT_LT(std::fabs(fLast), 1.0f);
    EXPECT_NE(fLast, 0.0f);
    m_mgr.Update();
    EXPECT_EQ(Eye().z, fLast);  // the ended effect's eye stays
}

TEST_F(CameraMgrTest, RateIndicesOutsideTheTableAreClamped)
{
    UseFixedView();
    const Vector4 back(0.0f, 0.0f, -100.0f, 0.0f);
    // The rate 0.02 of -100 gives the -2 expected after one frame.
    m_mgr.MoveEye(&back, 9, 0);  // as index 4: 0.02
    m_mgr.Update();
    EXPECT_NEAR(Eye().z, -2.0f, 1e-4f);
    // Drops the eye's drift, which would otherwise run on into the second half; the fixed view is
    // then set up afresh.
    m_mgr.RestartCamera();
    UseFixedView();
    m_mgr.MoveTarget(&back, -7, 0);  // as index 0: 1.0
    m_mgr.Update();
    // The target starts at z = 100, and the rate 1.0 takes the whole -100 in one frame.
    EXPECT_NEAR(Target().z, 0.0f, 1e-4f);
}

TEST_F(CameraMgrTest, FrozenTargetGlidesBackAtLeastTenUnitsAFrame)
{
    m_mgr.Update();
    // The player walks 60 units a frame to x = 300 while the target is held, which leaves a gap to
    // glide back over.
    for (s32 i = 0; i < 5; ++i) {
        m_mgr.FreezeTarget(3);
        m_player.SetPosition(Vector4(60.0f * static_cast<f32>(i + 1), 0.0f, 0.0f, 0.0f));
        m_mgr.Update();
    }
    // Holding the target works by switching off the back camera's following; it must come on again
    // when the glide ends.
    EXPECT_FALSE(m_mgr.GetBackCamera()->IsFollowTarget());
    Vector4 previous = Target();
    s32 nFrames = 0;
    while ((m_mgr.GetActiveBits() & CAMERA_FX_FREEZE_TARGET) != 0 && nFrames < 200) {
        m_mgr.Update();
        ++nFrames;
        const f32 fMoved = Vec4Distance3(Target(), previous);
        // The frame that ends the effect covers only the remaining distance, which may be under
        // 10, so the minimum is checked just while the effect is active.
        if ((m_mgr.GetActiveBits() & CAMERA_FX_FREEZE_TARGET) != 0) {
            EXPECT_GE(fMoved, 10.0f - 1e-3f) << nFrames;
        }
        previous = Target();
    }
    EXPECT_TRUE(m_mgr.GetBackCamera()->IsFollowTarget());
    // More than three frames shows a glide rather than a cut; the upper bound shows that it ended
    // by itself and not through the loop's limit.
    EXPECT_GT(nFrames, 3);
    EXPECT_LT(nFrames, 200);
}

TEST_F(CameraMgrTest, LockOnSearchScoresAndKeepsTheEarlierOnTies)
{
    m_mgr.Update();
    CCast* a = &m_aCasts[0];
    CCast* b = &m_aCasts[1];
    CCast* c = &m_aCasts[2];
    PlaceCast(a, -100.0f, 0.0f, 300.0f, 0.0f, CAST_KIND_ENEMY);
    PlaceCast(b, 100.0f, 0.0f, 300.0f, 0.0f, CAST_KIND_ENEMY);
    PlaceCast(c, 0.0f, 0.0f, 200.0f, 0.0f, CAST_KIND_ENEMY);
    Chara(a);
    Chara(b);
    Chara(c);
    // The three casts are known characters by now, but the search looks only at those in the draw
    // list.
    EXPECT_EQ(m_mgr.FindLockOnTarget(), nullptr);  // empty draw list
    // a and b stand as mirror images, 100 to each side of the view and equally deep, so they score
    // the same and the order in the list decides.
    AddToDrawList(b);
    AddToDrawList(a);
    EXPECT_EQ(m_mgr.FindLockOnTarget(), b);
    GetCastCtrl(1)->Clear();
    AddToDrawList(a);
    AddToDrawList(b);
    EXPECT_EQ(m_mgr.FindLockOnTarget(), a);
    // The nearer one scores higher, unless it cannot be taken.
    AddToDrawList(c);
    // c was added last and still wins, so the list order matters only between equal scores.
    EXPECT_EQ(m_mgr.FindLockOnTarget(), c);
    // Each entry spoils c in one way. The search must then fall back to a, the earlier of the two
    // equal ones. The lambdas capture nothing, which lets them be stored as plain function
    // pointers.
    const struct {
        const char* pszWhy;
        void (*spoil)(CCast*, FakeChara*);
    } cases[] = {
        {"dead", [](CCast*, FakeChara* f) { f->nHp = 0; }},
        {"inactive", [](CCast*, FakeChara* f) { f->bActive = false; }},
        {"own kind", [](CCast* p, FakeChara*) { p->SetKind(CAST_KIND_PARTY); }},
        {"behind the camera", [](CCast* p, FakeChara*) { p->SetPosition(Vector4(0.0f, 0.0f, -900.0f, 0.0f)); }},
        {"beyond 3500", [](CCast* p, FakeChara*) { p->SetPosition(Vector4(0.0f, 0.0f, 3500.0f, 0.0f)); }},
    };
    for (const auto& k : cases) {
        // c and its scripted answers are rebuilt in each pass, or the fault of the previous case
        // would still exclude it.
        PlaceCast(c, 0.0f, 0.0f, 200.0f, 0.0f, CAST_KIND_ENEMY);
        Chara(c) = FakeChara();
        k.spoil(c, &Chara(c));
        EXPECT_EQ(m_mgr.FindLockOnTarget(), a) << k.pszWhy;
    }
    // Without a player nothing is found, even though the draw list still holds casts that could be
    // taken.
    m_mgr.SetPlayer(nullptr);
    EXPECT_EQ(m_mgr.FindLockOnTarget(), nullptr);
}

TEST_F(CameraMgrTest, FixedModeKeepsThePreviousPoseAndBuildsAtOnce)
{
    m_mgr.Update();
    const Vector4 eye = Eye();
    const Vector4 target = Target();
    m_mgr.SetMode(CAMERA_MODE_FIX, false);
    EXPECT_EQ(m_mgr.GetCamera(nullptr), m_mgr.GetFixCamera());
    // No Update has run since the change of mode, so the pose must have been copied by SetMode
    // itself.
    EXPECT_EQ(Eye().x, eye.x);
    EXPECT_EQ(Eye().y, eye.y);
    EXPECT_EQ(Eye().z, eye.z);
    EXPECT_EQ(Target().y, target.y);

    const Vector4 newTarget(500.0f, 0.0f, 0.0f, 1.0f);
    const Vector4 newEye(500.0f, 100.0f, -300.0f, 1.0f);
    EXPECT_TRUE(m_mgr.SetFixCamera(true, &newTarget, &newEye));
    Matrix44 view;
    m_mgr.GetCamera(nullptr)->GetView(&view);
    Vector4 local;
    // The eye is the origin of camera space, so a view built from the new pose turns newEye into
    // zeros. A view left from the old pose would not.
    TransformPoint(&local, newEye, view);
    EXPECT_NEAR(local.x, 0.0f, 1e-3f);  // the view already stands at the new eye
    EXPECT_NEAR(local.z, 0.0f, 1e-3f);

    // Unknown modes change nothing.
    m_mgr.SetMode(5, false);
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_FIX);
}

TEST_F(CameraMgrTest, PauseViewShowsTheKeptPoseAtOnce)
{
    // Another camera leads (the fixed one, far from where the back camera
    // last looked); opening the pause view switches to the back camera,
    // which must show that pose before any further update.
    m_mgr.Update();
    // Chosen far from the player at the origin, so that a back camera showing its own old view
    // could not pass by chance.
    const Vector4 target(800.0f, 0.0f, 600.0f, 1.0f);
    const Vector4 eye(800.0f, 150.0f, 300.0f, 1.0f);
    ASSERT_TRUE(m_mgr.SetFixCamera(false, &target, &eye));
    ASSERT_TRUE(m_mgr.EnterPauseView());
    ASSERT_EQ(m_mgr.GetCamera(nullptr), m_mgr.GetBackCamera());
    Matrix44 view;
    m_mgr.GetBackCamera()->GetView(&view);
    Vector4 local;
    TransformPoint(&local, eye, view);
    EXPECT_NEAR(local.x, 0.0f, 1e-2f);
    EXPECT_NEAR(local.y, 0.0f, 1e-2f);
    EXPECT_NEAR(local.z, 0.0f, 1e-2f);
    // The target has to lie on the line of sight, with x and y at 0. Its depth is compared without
    // sign, so the check does not depend on which way the view axis points.
    TransformPoint(&local, target, view);
    EXPECT_NEAR(local.x, 0.0f, 1e-2f);
    EXPECT_NEAR(local.y, 0.0f, 1e-2f);
    EXPECT_NEAR(std::fabs(local.z), 335.41f, 0.1f);  // on the axis, |(0, -150, 300)| away
}

// The viewer's camera: the pause view turns with the right stick wherever
// the party stands, on a rail path or locked on to an enemy, and the stage's
// next choice of camera takes both back.
TEST_F(CameraMgrTest, PauseViewKeepsTheBackCameraOnARailAndWhileLockedOn)
{
    CCast& enemy = m_aCasts[0];
    PlaceCast(&enemy, 0.0f, 0.0f, 500.0f, 0.0f, CAST_KIND_ENEMY);
    Chara(&enemy);
    // The rail comes first and the lock-on second, on the same manager, so each pass also has to
    // cope with what the one before left behind.
    for (s32 iCase = 0; iCase < 2; ++iCase) {
        SCOPED_TRACE(iCase == 0 ? "on a rail" : "locked on");
        if (iCase == 0) {
            SetRail(-600.0f);
        } else {
            // The paths are removed before the lock-on is scripted, so that the rail no longer has
            // a claim on the camera.
            m_mgr.GetRailCamera()->SetPaths(nullptr, 0);
            Chara(&m_player).pLockTarget = &enemy;
            m_mgr.Update();  // off the rail: the back camera first
        }
        m_mgr.Update();
        ASSERT_EQ(m_mgr.GetMode(), iCase == 0 ? CAMERA_MODE_RAIL : CAMERA_MODE_LOCKON);
        ASSERT_TRUE(m_mgr.EnterPauseView());
        Vector4 before;
        m_mgr.GetBackCamera()->GetRotation(&before);
        SetRightStick(1.0f, 0.0f);
        for (s32 f = 0; f < 10; ++f) {
            m_mgr.Update();
        }
        SetRightStick(0.0f, 0.0f);
        // The reason for the rail or lock-on camera still holds through the ten updates, yet the
        // back camera keeps the lead until ChooseMode is called.
        EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_BACK);
        EXPECT_EQ(m_mgr.GetBackCamera()->GetState(), CBackCamera::STATE_PAUSE);
        Vector4 after;
        m_mgr.GetBackCamera()->GetRotation(&after);
        EXPECT_GT(std::fabs(after.y - before.y), 0.1f) << "the stick turns the view";
        m_mgr.ChooseMode(false);
        // Neither the rail nor the lock target was touched meanwhile, so the updates find them
        // again and return to the earlier mode.
        m_mgr.Update();
        m_mgr.Update();
        EXPECT_EQ(m_mgr.GetMode(), iCase == 0 ? CAMERA_MODE_RAIL : CAMERA_MODE_LOCKON);
    }
    Chara(&m_player).pLockTarget = nullptr;
}

TEST_F(CameraMgrTest, PauseViewFpsInputAndRestart)
{
    EXPECT_TRUE(m_mgr.EnterPauseView());
    EXPECT_EQ(m_mgr.GetMode(), CAMERA_MODE_BACK);
    EXPECT_EQ(m_mgr.GetBackCamera()->GetState(), CBackCamera::STATE_PAUSE);
    m_mgr.ChooseMode(false);
    EXPECT_EQ(m_mgr.GetBackCamera()->GetState(), CBackCamera::STATE_NORMAL);

    SetRightStick(1.0f, 0.0f);
    m_mgr.UpdateFpsInput();
    // The stick is pushed, but UpdateFpsInput ignores it unless the first-person camera leads.
    EXPECT_EQ(m_mgr.GetFpsCamera()->GetLookOffset().y, 0.0f);  // not in first person
    m_mgr.SetMode(CAMERA_MODE_FPS, false);
    m_mgr.UpdateFpsInput();
    // Pushing the stick to the right gives a negative yaw offset.
    EXPECT_LT(m_mgr.GetFpsCamera()->GetLookOffset().y, 0.0f);
    m_mgr.RestartCamera();
    EXPECT_EQ(m_mgr.GetFpsCamera()->GetLookOffset().y, 0.0f);

    m_mgr.FreezeEye();
    // FreezeEye is only a request; it takes an update to become an active effect that
    // RestartCamera can then be seen to clear.
    m_mgr.Update();
    EXPECT_NE(m_mgr.GetActiveBits(), 0u);
    m_mgr.RestartCamera();
    EXPECT_EQ(m_mgr.GetActiveBits(), 0u);
}

TEST_F(CameraMgrTest, SoundLayerMeasuresFromTheActiveCamera)
{
    CStageSeCamera* p = GetStageSeCamera();
    Vector3 pos;
    SetCameraMgr(nullptr);
    EXPECT_FALSE(p->HasCameraMgr());
    // Without a manager the call reports failure, so a caller must look at the result before using
    // the position.
    EXPECT_FALSE(p->GetCameraPosition(&pos));
    SetCameraMgr(&m_mgr);
    EXPECT_TRUE(p->HasCameraMgr());
    UseFixedView();
    const Vector4 eye(10.0f, 20.0f, 30.0f, 0.0f);
    const Vector4 target(0.0f, 0.0f, 0.0f, 0.0f);
    // Replaces the eye from UseFixedView. The position is read back without an Update in between,
    // so SetFixCamera must take effect at once.
    m_mgr.SetFixCamera(false, &target, &eye);
    ASSERT_TRUE(p->GetCameraPosition(&pos));
    EXPECT_EQ(pos.x, 10.0f);
    EXPECT_EQ(pos.y, 20.0f);
    EXPECT_EQ(pos.z, 30.0f);
}

TEST_F(CameraMgrTest, CharactersRequestsReachTheManager)
{
    CStageCharaCamera* p = GetStageCharaCamera();
    CCast other;
    PlaceCast(&other, 100.0f, 0.0f, 0.0f);
    // No manager: every request is dropped.
    p->StartShake(nullptr, 5.0f, 8.0f, true, nullptr);
    p->Punch(nullptr, 1.5f, 40.0f, 25.0f);
    p->SetFollowCast(nullptr, &other);
    p->SetOverrideOffset(nullptr, Vector4(0.0f, 0.0f, -100.0f, 0.0f), 1.0f, 2.0f);
    EXPECT_FALSE(p->GetLockOnFlag(nullptr));

    // True although nobody is locked on, and false once the manager is disabled: in this test the
    // flag follows whether the manager is enabled.
    EXPECT_TRUE(p->GetLockOnFlag(&m_mgr));
    m_mgr.SetEnabled(false);
    EXPECT_FALSE(p->GetLockOnFlag(&m_mgr));
    m_mgr.SetEnabled(true);

    // The follow cast is the second focus of the back and lock-on cameras.
    p->SetFollowCast(&m_mgr, &other);
    EXPECT_EQ(m_mgr.GetBackCamera()->GetSubTarget(), &other);
    EXPECT_EQ(m_mgr.GetLockOnCamera()->GetSubTarget(), &other);
    p->SetFollowCast(&m_mgr, nullptr);
    EXPECT_EQ(m_mgr.GetBackCamera()->GetSubTarget(), nullptr);

    // The zoom punch goes to the back camera.
    p->Punch(&m_mgr, 1.5f, 40.0f, 25.0f);
    EXPECT_FLOAT_EQ(m_mgr.GetBackCamera()->GetPulseScale(), 1.5f);
    EXPECT_GT(m_mgr.GetBackCamera()->GetPulseTimer(), 0.0f);

    // A shake from 1000 units is weakened unless the camera player asks.
    UseFixedView();
    // The fixed eye stands at the origin, so the source is exactly 1000 units away.
    const Vector4 source(1000.0f, 0.0f, 0.0f, 0.0f);
    p->StartShake(&m_mgr, 5.0f, 8.0f, false, &source);
    EXPECT_NEAR(m_mgr.GetShakeStrength(), 5.0f * (1.0f - 200.0f / 1700.0f), 1e-4f);
    // At 5.0 it is stronger than the running 4.41 and replaces it at once.
    p->StartShake(&m_mgr, 5.0f, 8.0f, true, &source);
    EXPECT_FLOAT_EQ(m_mgr.GetShakeStrength(), 5.0f);
    // Outlasts the shake's 16 frames, so that it cannot disturb the eye positions measured below.
    for (s32 i = 0; i < 20; ++i) {
        m_mgr.Update();
    }

    // The override offset drifts the eye with the words as rate indices;
    // words outside 0..4 (NaN among them) are clamped.
    const struct {
        f32 fDrift;
        f32 fEyeZ;
    } cases[] = {{1.0f, -30.0f}, {9.0f, -2.0f}, {-3.0f, -100.0f}, {std::nanf(""), -100.0f}};
    for (const auto& c : cases) {
        // Clears the drift of the previous case, so each one starts with the eye at z = 0.
        m_mgr.RestartCamera();
        UseFixedView();
        // After one frame the eye shows the rate times -100: word 1 gives -30, 9 is taken as 4 and
        // gives -2, and both -3 and NaN are taken as 0 and give the full -100.
        p->SetOverrideOffset(&m_mgr, Vector4(0.0f, 0.0f, -100.0f, 0.0f), c.fDrift, 2.0f);
        EXPECT_EQ(m_mgr.GetRequestBits(), CAMERA_FX_MOVE_EYE);
        m_mgr.Update();
        EXPECT_NEAR(Eye().z, c.fEyeZ, 1e-3f) << c.fDrift;
    }
}

TEST_F(CameraMgrTest, CharactersCameraKeysHoldOrDriftTheEyeAndTheTarget)
{
    CStageCharaCamera* p = GetStageCharaCamera();
    p->HoldTarget(nullptr);
    p->SetOverrideOffset2(nullptr, Vector4(0.0f, 50.0f, 0.0f, 0.0f), 1.0f, 2.0f);
    p->SetOverrideMode(nullptr, 2.0f);
    m_mgr.Update();
    EXPECT_EQ(m_mgr.GetRequestBits(), 0u) << "no manager: dropped";

    // Each call is paired with the single bit it must raise. The names do not match the effects:
    // HoldTarget freezes the eye, and SetOverrideMode freezes the target. The rate word of 9 and
    // the NaN are out of range on purpose and must not stop the request.
    const struct {
        void (*pAsk)(CStageCharaCamera*, CCameraMgr*);
        u32 uBit;
    } cases[] = {
        {[](CStageCharaCamera* l, CCameraMgr* m) { l->HoldTarget(m); }, CAMERA_FX_FREEZE_EYE},
        {[](CStageCharaCamera* l, CCameraMgr* m) { l->SetOverrideOffset2(m, Vector4(0, 50, 0, 0), 1.0f, 9.0f); },
         CAMERA_FX_MOVE_TARGET},
        {[](CStageCharaCamera* l, CCameraMgr* m) { l->SetOverrideMode(m, std::nanf("")); }, CAMERA_FX_FREEZE_TARGET},
    };
    for (const auto& c : cases) {
        m_mgr.RestartCamera();
        UseFixedView();
        c.pAsk(p, &m_mgr);
        // Compared for equality, so a call that raised a second bit as well would fail.
        EXPECT_EQ(m_mgr.GetRequestBits(), c.uBit);
        m_mgr.Update();
        EXPECT_EQ(m_mgr.GetRequestBits(), 0u) << "a request lasts one frame";
    }
}

}  // namespace
