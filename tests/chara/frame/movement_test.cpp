// Walk and dash displacement of a character: the move of each walk and dash
// number, turning by the heading, the accel/decel smoothing and the frame
// moving the character by it.
#include <cmath>
#include <memory>

#include "chara/chara_facial.h"
#include "chara/motion_event_keys.h"
#include "chara_fixture.h"
#include "graphics/cblur.h"

namespace charatest {
namespace {

// Runs the real movement step inside the instrumented frame.
class WalkChara : public TestChara {
public:
    // The qualified call goes past TestChara to the step of CCharacter. Being public, it also lets
    // the tests run one step without a whole frame.
    void UpdateMovement() override { CCharacter::UpdateMovement(); }
};

class Movement : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        c = std::make_unique<WalkChara>();
        // Speed 10 at an own step of 0.5 gives a full displacement of 5 for each step, the number
        // the expected values build on.
        c->S().fMoveSpeed = 10.0f;
        c->SetOwnStep(0.5f);
        // A blend of 1 takes the whole change in one step, which switches the smoothing off until
        // a test lowers it.
        c->C().fAccelBlend = 1.0f;
        c->C().fDecelBlend = 1.0f;
        c->C().fDashRamp = 0.5f;
    }
    void TearDown() override
    {
        c.reset();
        CharaTest::TearDown();
    }
    // Writes the action fields directly, without the side effects of entering an action. The
    // previous category matters because the smoothing treats leaving a walk differently from
    // leaving a dash.
    void Act(s32 nCat, s32 nNo, s32 nPrevCat = 0)
    {
        c->C().nActionCat = nCat;
        c->C().nActionNo = nNo;
        c->C().nPrevActionCat = nPrevCat;
    }
    // One movement step from a zero walk displacement, as the frame starts it.
    Vector4 Step()
    {
        // Just the current displacement is cleared. vPrevWalkVel carries over from step to step,
        // and the smoothing starts from it.
        c->C().vWalkVel = Vector4();
        c->UpdateMovement();
        return c->Core().vWalkVel;
    }
    std::unique_ptr<WalkChara> c;
};

// The forward walk 1.0 gets the full 5, while the other three directions get a third of it. Dash
// 2.0 is scaled by the ramp of 0.5 to 2.5, dash 2.1 runs at the full 5 and dash 2.2 does not move.
TEST_F(Movement, WalkAndDashNumbersMoveInTheCharactersFrame)
{
    struct Case {
        s32 nCat, nNo;
        f32 x, z;  // at step 0.5, speed 10
    };
    const Case cases[] = {
        {1, 0, 0.0f, 5.0f}, {1, 1, -5.0f / 3.0f, 0.0f}, {1, 2, 0.0f, -5.0f / 3.0f}, {1, 3, 5.0f / 3.0f, 0.0f},
        {2, 0, 0.0f, 2.5f}, {2, 1, 0.0f, 5.0f},         {2, 2, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nCat << "." << k.nNo);
        // Without this the step would blend from the displacement of the case before.
        c->C().vPrevWalkVel = Vector4();
        Act(k.nCat, k.nNo);
        const Vector4 v = Step();
        EXPECT_NEAR(v.x, k.x, 1e-4f);
        EXPECT_NEAR(v.y, 0.0f, 1e-4f);
        EXPECT_NEAR(v.z, k.z, 1e-4f);
        // Each step stores its result as the previous displacement, which the next step blends
        // from.
        EXPECT_NEAR(c->Core().vPrevWalkVel.z, k.z, 1e-4f);
    }
    // Facing +x (heading 90 degrees) the forward walk goes along +x.
    c->C().vPrevWalkVel = Vector4();
    c->SetRotation(Vector4(0.0f, 1.5707964f, 0.0f, 0.0f));
    Act(1, 0);
    const Vector4 v = Step();
    EXPECT_NEAR(v.x, 5.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    // A character whose own step is (near) zero builds nothing.
    c->SetOwnStep(0.0001f);
    // Speed 10 times a step of 0.0001 would still give 0.001, so an exact zero shows that the step
    // is cut off and not merely small.
    EXPECT_FLOAT_EQ(Step().x, 0.0f);
}

TEST_F(Movement, SmoothingSpeedsUpAndSlowsDownByTheModeFactors)
{
    c->C().fAccelBlend = 0.25f;
    c->C().fDecelBlend = 0.5f;
    Act(1, 0);
    // From rest toward 5 with the accel blend of 0.25: 0 + 5 x 0.25 = 1.25.
    EXPECT_NEAR(Step().z, 1.25f, 1e-4f);  // a quarter of the way from rest
    Act(2, 1, 1);
    // The ordinary blend toward 5 would give 1.25 + 3.75 x 0.25 = 2.1875. With a walk as the
    // previous category the value stays at 1.25.
    EXPECT_NEAR(Step().z, 1.25f, 1e-4f);  // speeding up right after a walk keeps the walk
    Act(0, 0, 2);
    // Coming from a dash, the target is zero and the decel blend applies: 1.25 x 0.5 = 0.625.
    EXPECT_NEAR(Step().z, 0.625f, 1e-4f);  // standing again slows by half
    Act(1, 0);
    c->C().vPrevWalkVel = Vector4(0.0f, 0.0f, 5.0f, 0.0f);
    Act(0, 0, 1);
    // The decel blend alone would leave 2.5 of the 5. With a walk as the previous category the
    // smoothing is skipped.
    EXPECT_NEAR(Step().z, 0.0f, 1e-4f);  // letting go of a walk stops at once
    // A jump take-off blends toward a slower displacement by 0.0375.
    c->C().vPrevWalkVel = Vector4(0.0f, 0.0f, 10.0f, 0.0f);
    Act(4, 0, 0);
    // The take-off uses its own factor instead of the decel blend: 10 - 10 x 0.0375 = 9.625.
    EXPECT_NEAR(Step().z, 9.625f, 1e-3f);
}

TEST_F(Movement, AFrameInTheWalkActionMovesTheCharacter)
{
    c->Spawn();
    // Set after Spawn, because Spawn enters the stand when no action is set and would replace a
    // walk chosen too late to be seen by it.
    Act(1, 0);
    c->C().fWalkScale2 = 1.0f;  // as entering an action sets it
    c->C().vMoveInput = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    const Vector4 start = *c->GetPosition();
    for (s32 i = 0; i < 4; ++i) {
        c->Update(1.0f);
        c->CommitCollisionPos();
    }
    EXPECT_GT(c->Core().vWalkVel.z, 0.0f);
    EXPECT_GT(c->GetPosition()->z - start.z, 1.0f);
    EXPECT_NEAR(c->GetPosition()->x, start.x, 1e-4f);
}

// A character whose face and buffs are recorded.
class KeyChara : public WalkChara {
public:
    FacialController* GetFacialCtrl() override { return pFacial; }
    // Records the key in place of adding the buff, so a test can compare which buffs a step asked
    // for.
    void AddBuff(u32 uKey) override { buffs.push_back(uKey); }
    FacialController* pFacial = nullptr;
    std::vector<u32> buffs;
};

// The camera link with the shakes and view requests recorded.
class KeyCamera : public TestCameraLinks {
public:
    void StartShake(CCharaWorldCamera*, f32 fStrength, f32 fTime, bool bPlayer, const Vector4*) override
    {
        shakes.push_back({fStrength, fTime, bPlayer ? 1.0f : 0.0f});
    }
    void SetOverrideOffset(CCharaWorldCamera*, const Vector4& v, f32 a, f32 b) override { Log(0, v, a, b); }
    void HoldTarget(CCharaWorldCamera*) override { Log(1, Vector4(), 0, 0); }
    void SetOverrideOffset2(CCharaWorldCamera*, const Vector4& v, f32 a, f32 b) override { Log(2, v, a, b); }
    void SetOverrideMode(CCharaWorldCamera*, f32 f) override { Log(3, Vector4(), 0, f); }
    // Each view request becomes one row: the kind, the vector, then the two numbers. The kinds 0
    // to 3 match the camera key kinds, so rows can be compared with the keys that caused them.
    void Log(s32 k, const Vector4& v, f32 a, f32 b) { views.push_back({f32(k), v.x, v.y, v.z, a, b}); }
    std::vector<std::vector<f32>> shakes;
    std::vector<std::vector<f32>> views;
};

// Appends the key's raw bytes to the chosen list, so Key must be a plain struct with the layout
// the reader expects. uPresent marks the record as holding events.
template <typename Key>
void AddKey(ActionEventRecord* r, s32 iList, const Key& key)
{
    const u8* p = reinterpret_cast<const u8*>(&key);
    r->aList[iList].insert(r->aList[iList].end(), p, p + sizeof(key));
    r->uPresent = 1;
}

class MotionKeys : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        // Has to follow the base SetUp, so that the recording link is the one in place when the
        // steps run.
        SetCharaCameraLinks(&m_keyCamera);
        c = std::make_unique<KeyChara>();
        c->S().fMoveSpeed = 10.0f;
        // The character reads the record through this pointer, so keys added later in a test take
        // effect on the next step.
        c->Motion().pCurMotionEvents = &m_events;
    }
    void TearDown() override
    {
        c.reset();
        // The blur is shared and not part of the character, so a running one would carry over into
        // the next test.
        GetBlur().Stop();
        CharaTest::TearDown();
    }
    // One movement step over the frames (from, to].
    void StepTo(f32 fFrom, f32 fTo)
    {
        c->C().fPrevFrame = fFrom;
        c->C().fFrame = fTo;
        c->C().vWalkVel = Vector4();
        c->UpdateMovement();
    }
    CCharaWorldCamera* Mgr() { return &m_world; }  // only passed back to the link
    CCharaWorldCamera m_world;
    KeyCamera m_keyCamera;
    ActionEventRecord m_events;
    std::unique_ptr<KeyChara> c;
};

// Key times count double here too: the shakes at 5 fire at frame 10, the face key at 6 fires at
// frame 12 and the blur at 3 starts at frame 6. A key fires when its frame is after the step's
// start and not beyond its end.
TEST_F(MotionKeys, ShakeFacialAndBlurKeysFireOnTheFrameThatPassesThem)
{
    AddKey(&m_events, MOTION_EVENT_SHAKES, MotionShakeKey{0, 5.0f, 2, 0});
    AddKey(&m_events, MOTION_EVENT_SHAKES, MotionShakeKey{0, 5.0f, 1, 1});  // the camera player's only
    FacialController face;
    // The face key finds its expression by uKey among the first nExpressions entries, so the count
    // has to cover index 1.
    face.nExpressions = 2;
    face.expressions[1].uKey = 0xFACEu;
    c->pFacial = &face;
    AddKey(&m_events, MOTION_EVENT_FACIAL_KEYS, MotionFacialKey{0, 6.0f, 0xFACEu, 1});
    AddKey(&m_events, MOTION_EVENT_BLURS, MotionBlurKey{3.0f, 9.0f, 0.3f, 0.5f, 0});

    StepTo(0.0f, 7.9f);
    EXPECT_TRUE(m_keyCamera.shakes.empty()) << "no camera manager: no shake";
    EXPECT_EQ(face.pPending, nullptr) << "frame 12 not reached";
    EXPECT_TRUE(GetBlur().IsActive()) << "the blur starts at frame 6 with or without a camera";
    EXPECT_FLOAT_EQ(GetBlur().GetAlpha(), 0.5f);
    // Stopped by hand so the later check can show that the blur is not started again by steps past
    // frame 6.
    GetBlur().Stop();

    c->SetCameraMgr(Mgr());
    StepTo(9.0f, 10.0f);
    ASSERT_EQ(m_keyCamera.shakes.size(), 1u) << "the key for everyone; not the player's own";
    EXPECT_FLOAT_EQ(m_keyCamera.shakes[0][0], ResolveShakeStrength(2, 20.0f));
    EXPECT_FLOAT_EQ(m_keyCamera.shakes[0][1], 8.0f);
    // The step starts at frame 10, which the window leaves out, so the shake stays quiet while the
    // face key at 12 fires.
    StepTo(10.0f, 12.0f);
    EXPECT_EQ(m_keyCamera.shakes.size(), 1u) << "a passed key does not fire again";
    EXPECT_EQ(face.pPending, &face.expressions[1]);
    EXPECT_EQ(face.bBlinkRequest, 1);
    EXPECT_FALSE(GetBlur().IsActive());

    m_keyCamera.pPlayer = c.get();
    // Frame 10 is passed once more, now as the camera player. Both shake keys fire, which takes
    // the count from 1 to 3.
    StepTo(9.5f, 10.0f);
    EXPECT_EQ(m_keyCamera.shakes.size(), 3u) << "the camera player gets both";
}

// The span from 5 to 8 covers frames 10 to 16. Unlike the shakes, a camera key acts on each step
// that touches its span, and only for the camera player with a camera manager set.
TEST_F(MotionKeys, CameraKeysDriveTheCameraPlayersViewWhileTheirSpanOverlapsTheFrame)
{
    AddKey(&m_events, MOTION_EVENT_CAMERA_KEYS, MotionCameraKey{0, 5.0f, 8.0f, 0, {1, 2, 3}, 2, 3});
    AddKey(&m_events, MOTION_EVENT_CAMERA_KEYS, MotionCameraKey{0, 5.0f, 8.0f, 1, {}, 0, 0});
    AddKey(&m_events, MOTION_EVENT_CAMERA_KEYS, MotionCameraKey{0, 5.0f, 8.0f, 2, {4, 5, 6}, 1, 4});
    AddKey(&m_events, MOTION_EVENT_CAMERA_KEYS, MotionCameraKey{0, 5.0f, 8.0f, 3, {}, 9, 2});
    AddKey(&m_events, MOTION_EVENT_CAMERA_KEYS, MotionCameraKey{0, 5.0f, 8.0f, 4, {}, 0, 0});
    AddKey(&m_events, MOTION_EVENT_CAMERA_KEYS, MotionCameraKey{0, 20.0f, 30.0f, 0, {}, 0, 0});
    c->SetCameraMgr(Mgr());
    StepTo(10.0f, 11.0f);
    EXPECT_TRUE(m_keyCamera.views.empty()) << "not the camera player";

    m_keyCamera.pPlayer = c.get();
    StepTo(8.0f, 10.0f);
    // Kinds 0 to 3 give one request each, in list order. Kind 3 passes on its last number, 2, and
    // not the 9 before it. Kind 4 asks for nothing, and the sixth key starts at frame 40.
    const std::vector<std::vector<f32>> want = {
        {0, 1, 2, 3, 2, 3}, {1, 0, 0, 0, 0, 0}, {2, 4, 5, 6, 1, 4}, {3, 0, 0, 0, 0, 2}};
    EXPECT_EQ(m_keyCamera.views, want);
    m_keyCamera.views.clear();
    StepTo(16.0f, 17.0f);
    EXPECT_EQ(m_keyCamera.views.size(), 4u) << "frame 16 is the span's end, both ends included";
    m_keyCamera.views.clear();
    StepTo(17.0f, 18.0f);
    EXPECT_TRUE(m_keyCamera.views.empty());
    c->SetCameraMgr(nullptr);
    StepTo(8.0f, 10.0f);
    EXPECT_TRUE(m_keyCamera.views.empty()) << "no camera manager";
}

// The speed row from 5 to 10 applies from frame 10 until past frame 21 at the latest, and the
// status rows at 6 fire at frame 12. Buff 32 has nTarget 1 and is not given to the attacker, so
// just 31 is recorded.
TEST_F(MotionKeys, AttackSpeedRowsAndStatusRows)
{
    AtkActionEntry entry;
    AtkSpeedRow slow{};
    slow.fFactor = 0.5f;
    slow.fStart = 5.0f;
    slow.fEnd = 10.0f;
    entry.speedRows = {slow};
    AtkStatusRow own{};
    own.fFrame = 6.0f;
    own.uBuffKey = 31;
    AtkStatusRow other = own;
    other.uBuffKey = 32;
    other.nTarget = 1;
    entry.statusRows = {own, other};
    c->SetCurAction(&entry);
    c->C().nActionCat = 3;
    struct Case {
        f32 fFrom, fTo;
        f32 fSpeed;
        std::vector<u32> buffs;
    };
    const Case cases[] = {
        {0.0f, 9.0f, 1.0f, {}},      // before the row's span: untouched
        {9.0f, 12.0f, 0.5f, {31}},  // inside; the status frame 12 passed
        {12.0f, 19.0f, 0.5f, {}},   // still inside
        {19.0f, 21.0f, 1.0f, {}},   // end x 2 + 1 passed: the motion's own speed
    };
    for (const Case& t : cases) {
        c->C().fMotionSpeed = 1.0f;
        // Picks out the step from 12 to 19, which starts with the speed already lowered by the
        // row. The expected value is still 0.5, and applying the factor a second time would give
        // 0.25.
        if (t.fTo > 12.0f && t.fTo < 20.0f) {
            c->C().fMotionSpeed = 0.5f;
        }
        c->buffs.clear();
        StepTo(t.fFrom, t.fTo);
        EXPECT_FLOAT_EQ(c->C().fMotionSpeed, t.fSpeed) << t.fTo;
        EXPECT_EQ(c->buffs, t.buffs) << t.fTo;
    }
    c->C().nActionCat = 1;
    c->C().fMotionSpeed = 1.0f;
    // The same frames gave 0.5 in the attack category, so the category alone makes the difference.
    StepTo(9.0f, 12.0f);
    EXPECT_FLOAT_EQ(c->C().fMotionSpeed, 1.0f) << "only attacks read the action's rows";
    // The entry is local to this test while the character lives until TearDown, so the pointer is
    // dropped before the entry goes away.
    c->SetCurAction(nullptr);
}

}  // namespace
}  // namespace charatest
