// Walk and dash displacement of a character: the move of each walk and dash
// number, turning by the heading, the accel/decel smoothing and the frame
// moving the character by it.
#include <cmath>
#include <memory>

#include "chara_fixture.h"

namespace charatest {
namespace {

// Runs the real movement step inside the instrumented frame.
class WalkChara : public TestChara {
public:
    void UpdateMovement() override { CCharacter::UpdateMovement(); }
};

class Movement : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        c = std::make_unique<WalkChara>();
        c->S().fMoveSpeed = 10.0f;
        c->SetOwnStep(0.5f);
        c->C().fAccelBlend = 1.0f;
        c->C().fDecelBlend = 1.0f;
        c->C().fDashRamp = 0.5f;
    }
    void TearDown() override
    {
        c.reset();
        CharaTest::TearDown();
    }
    void Act(s32 nCat, s32 nNo, s32 nPrevCat = 0)
    {
        c->C().nActionCat = nCat;
        c->C().nActionNo = nNo;
        c->C().nPrevActionCat = nPrevCat;
    }
    // One movement step from a zero walk displacement, as the frame starts it.
    Vector4 Step()
    {
        c->C().vWalkVel = Vector4();
        c->UpdateMovement();
        return c->Core().vWalkVel;
    }
    std::unique_ptr<WalkChara> c;
};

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
        c->C().vPrevWalkVel = Vector4();
        Act(k.nCat, k.nNo);
        const Vector4 v = Step();
        EXPECT_NEAR(v.x, k.x, 1e-4f);
        EXPECT_NEAR(v.y, 0.0f, 1e-4f);
        EXPECT_NEAR(v.z, k.z, 1e-4f);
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
    EXPECT_FLOAT_EQ(Step().x, 0.0f);
}

TEST_F(Movement, SmoothingSpeedsUpAndSlowsDownByTheModeFactors)
{
    c->C().fAccelBlend = 0.25f;
    c->C().fDecelBlend = 0.5f;
    Act(1, 0);
    EXPECT_NEAR(Step().z, 1.25f, 1e-4f);  // a quarter of the way from rest
    Act(2, 1, 1);
    EXPECT_NEAR(Step().z, 1.25f, 1e-4f);  // speeding up right after a walk keeps the walk
    Act(0, 0, 2);
    EXPECT_NEAR(Step().z, 0.625f, 1e-4f);  // standing again slows by half
    Act(1, 0);
    c->C().vPrevWalkVel = Vector4(0.0f, 0.0f, 5.0f, 0.0f);
    Act(0, 0, 1);
    EXPECT_NEAR(Step().z, 0.0f, 1e-4f);  // letting go of a walk stops at once
    // A jump take-off blends toward a slower displacement by 0.0375.
    c->C().vPrevWalkVel = Vector4(0.0f, 0.0f, 10.0f, 0.0f);
    Act(4, 0, 0);
    EXPECT_NEAR(Step().z, 9.625f, 1e-3f);
}

TEST_F(Movement, AFrameInTheWalkActionMovesTheCharacter)
{
    c->Spawn();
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

}  // namespace
}  // namespace charatest
