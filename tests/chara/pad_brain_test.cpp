// The pad brain with scripted pad records: dead zone, the camera heading
// held under a non-back camera, button pairs, press counting and the modes.
#include <cmath>

#include "chara/party_fixture.h"
#include "chara/chara_links.h"
#include "system/pad_input.h"

namespace partytest {
namespace {

// A leader that records what the brain asks of it.
class PadChara : public CStoryPlayable {
public:
    bool RequestMove(const Vector4& d) override
    {
        moves.push_back(d);
        return true;
    }
    bool RequestAttack(s32 n) override
    {
        attacks.push_back(n);
        return true;
    }
    bool RequestTransform() override
    {
        others.push_back(100);
        return true;
    }
    bool RequestSpecial() override
    {
        others.push_back(101);
        return true;
    }
    bool RequestSwap() override
    {
        others.push_back(102);
        return true;
    }
    bool RequestEvade() override
    {
        others.push_back(103);
        return true;
    }
    bool CanAttack(s32) override { return true; }
    void HoldAttack(s32 i) override { holds.push_back(i); }
    void Struggle() override { ++nStruggles; }
    void FaceCharacter(CCast* p) override { faced.push_back(p); }
    s32 GetAttackWindow() override { return nWindow; }
    void Clear()
    {
        moves.clear();
        attacks.clear();
        others.clear();
        holds.clear();
        nStruggles = 0;
    }

    std::vector<Vector4> moves;
    std::vector<s32> attacks;
    std::vector<s32> others;
    std::vector<s32> holds;
    std::vector<CCast*> faced;
    s32 nStruggles = 0;
    s32 nWindow = -1;
};

u8 Axis(f32 f) { return static_cast<u8>(STICK_REST + static_cast<s32>(std::lround(f * 127.0f))); }

class PadBrain : public PartyTest {
protected:
    void SetUp() override
    {
        PartyTest::SetUp();
        const s32 aAssign[5] = {0x200, 0x400, 0x100, 0x800, 0x40};
        for (s32 i = 0; i < 5; ++i) {
            SetButtonAssign(i, aAssign[i]);
        }
        m_brain.Reset();
        m_brain.SetCameraMgr(&m_cameraToken);
        m_chara.SetBrain(&m_brain);
        Pad(0, 0);
    }
    void TearDown() override
    {
        Pad(0, 0);
        PartyTest::TearDown();
    }
    // One step with the record: buttons held, newly pressed, released, stick.
    void Pad(u32 uHold, u32 uTrigger, u32 uRelease = 0, f32 x = 0.0f, f32 y = 0.0f)
    {
        PadInput* p = GetCurrentPadInput();
        p->uHold = uHold;
        p->uTrigger = uTrigger;
        p->uRelease = uRelease;
        p->uLeftX = Axis(x);
        p->uLeftY = Axis(y);
        p->uRightX = STICK_REST;
        p->uRightY = STICK_REST;
        p->uInputOff = 0;
    }
    void Step(u32 uHold, u32 uTrigger, u32 uRelease = 0, f32 x = 0.0f, f32 y = 0.0f)
    {
        Pad(uHold, uTrigger, uRelease, x, y);
        m_brain.Think(0.5f);
    }

    CCharaWorldCamera m_cameraToken;
    CBrainPad m_brain;
    PadChara m_chara;
};

TEST_F(PadBrain, StickInsideTheDeadZoneMakesNoMoveRequest)
{
    Step(0, 0, 0, 0.28f, -0.28f);
    EXPECT_TRUE(m_chara.moves.empty());
    EXPECT_FALSE(m_brain.IsMoved());
    Step(0, 0, 0, 0.0f, -0.6f);
    ASSERT_EQ(m_chara.moves.size(), 1u);
    // No camera answers: heading 0, the stick's up is +z.
    EXPECT_NEAR(m_chara.moves[0].z, 1.0f, 1e-5f);
    EXPECT_NEAR(m_chara.moves[0].x, 0.0f, 1e-5f);
}

TEST_F(PadBrain, HeadingIsHeldUnderANonBackCameraUntilTheStickIsReleased)
{
    m_stage.bCamera = true;
    m_stage.nMode = 0;  // back camera looking along +x
    m_stage.eye = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    m_stage.target = Vector4(10.0f, 0.0f, 0.0f, 1.0f);
    Step(0, 0, 0, 0.0f, -1.0f);
    ASSERT_EQ(m_chara.moves.size(), 1u);
    EXPECT_NEAR(m_chara.moves[0].x, 1.0f, 1e-4f);
    // A rail camera now looks along +z; while pushing, the heading stays.
    m_stage.nMode = 5;
    m_stage.target = Vector4(0.0f, 0.0f, 10.0f, 1.0f);
    Step(0, 0, 0, 0.0f, -1.0f);
    ASSERT_EQ(m_chara.moves.size(), 2u);
    EXPECT_NEAR(m_chara.moves[1].x, 1.0f, 1e-4f) << "held heading";
    // Released and pushed again: the camera's new heading.
    Step(0, 0, 0, 0.0f, 0.0f);
    Step(0, 0, 0, 0.0f, -1.0f);
    ASSERT_EQ(m_chara.moves.size(), 3u);
    EXPECT_NEAR(m_chara.moves[2].z, 1.0f, 1e-4f);
    // A back camera turns the heading with it even while pushing.
    m_stage.nMode = 0;
    m_stage.target = Vector4(-10.0f, 0.0f, 0.0f, 1.0f);
    Step(0, 0, 0, 0.0f, -1.0f);
    EXPECT_NEAR(m_chara.moves[3].x, -1.0f, 1e-4f);
}

TEST_F(PadBrain, ButtonPairsComeBeforeSingleButtons)
{
    struct Case {
        u32 uHold;
        u32 uTrigger;
        std::vector<s32> attacks;
        std::vector<s32> others;
    };
    const Case cases[] = {
        {0x840, 0x800, {21}, {}},           // 0x800 held with 0x40, 0x800 pressed
        {0x180, 0x080, {17}, {}},
        {0x880, 0x080, {18}, {}},
        {0x280, 0x200, {19}, {}},
        {0x140, 0x040, {}, {101}},          // the special action
        {0x480, 0x080, {}, {100}},          // the transformation
        {0x850, 0x800, {0}, {}},            // down held: no pair, the single button
        {0x490, 0x400, {}, {100}},          // ...except the transformation
        {0x010, 0x010, {}, {102}},          // down pressed: the leader swap
        {0x400, 0x400, {}, {103}},          // assignment 1: evade
        {0x200, 0x200, {22}, {}},           // assignment 0
    };
    for (const Case& c : cases) {
        m_brain.Reset();
        m_chara.SetBrain(&m_brain);
        m_chara.Clear();
        Step(c.uHold, c.uTrigger);
        EXPECT_EQ(m_chara.attacks, c.attacks) << std::hex << c.uHold << " " << c.uTrigger;
        EXPECT_EQ(m_chara.others, c.others) << std::hex << c.uHold << " " << c.uTrigger;
    }
}

TEST_F(PadBrain, ThirdPressWithinTwentyFourStepsAsksForTheFinisher)
{
    auto press = [&] {
        m_chara.Clear();
        Step(0x800, 0x800);
        return m_chara.attacks.empty() ? -1 : m_chara.attacks[0];
    };
    auto wait = [&](s32 n) {
        for (s32 i = 0; i < n; ++i) {
            Step(0, 0, i == 0 ? 0x800 : 0);
        }
    };
    EXPECT_EQ(press(), 0);
    wait(3);
    EXPECT_EQ(press(), 0);
    wait(20);
    EXPECT_EQ(press(), 8) << "third press, L = 3";
    // A gap of more than 24 steps starts the count again.
    wait(30);
    EXPECT_EQ(press(), 0);
    // With an attack window of 8, L = 2: the second press finishes.
    m_chara.nWindow = 8;
    wait(2);
    EXPECT_EQ(press(), 8);
}

// The camera manager's lock-on pick.
class LockOnPick : public CCharaCameraLinks {
public:
    CCast* FindLockOnTarget(CCharaWorldCamera*) override { return pTarget; }
    CCast* pTarget = nullptr;
};

TEST_F(PadBrain, ShortLockOnPressTurnsToATargetAndDoesNothingWithoutOne)
{
    LockOnPick pick;
    SetCharaCameraLinks(&pick);
    m_stage.bCamera = true;
    // Released after a short press, no target: not even a recentre.
    Step(0, 0, 0x40);
    EXPECT_EQ(m_stage.nRecentres, 0);
    EXPECT_TRUE(m_chara.faced.empty());
    // With a target: the leader faces it and the camera recentres.
    CCast target;
    pick.pTarget = &target;
    Step(0, 0, 0x40);
    EXPECT_EQ(m_stage.nRecentres, 1);
    ASSERT_EQ(m_chara.faced.size(), 1u);
    EXPECT_EQ(m_chara.faced[0], &target);
    // No back camera: the lock-on press is not read.
    m_stage.bCamera = false;
    Step(0, 0, 0x40);
    EXPECT_EQ(m_stage.nRecentres, 1);
    SetCharaCameraLinks(nullptr);
}

TEST_F(PadBrain, OnlyModesZeroAndTwoPassInput)
{
    m_brain.SetMode(PAD_BRAIN_NO_INPUT);
    Step(0x840, 0x800, 0, 0.0f, -1.0f);
    Step(0x100, 0x100 | PAD_UP);
    EXPECT_TRUE(m_chara.moves.empty());
    EXPECT_TRUE(m_chara.attacks.empty());
    EXPECT_TRUE(m_chara.others.empty());
    EXPECT_EQ(m_chara.nStruggles, 0);
    // Struggle: a button and a direction count once each; a swing of the
    // stick counts once more.
    m_brain.SetMode(PAD_BRAIN_STRUGGLE);
    Step(0x100, 0x100 | PAD_UP);
    EXPECT_EQ(m_chara.nStruggles, 2);
    Step(0, 0, 0, 0.0f, -1.0f);
    EXPECT_EQ(m_chara.nStruggles, 3);
    EXPECT_TRUE(m_chara.attacks.empty());
}

TEST_F(PadBrain, GlobalModeFollowsTheLeaderBeingHeld)
{
    MakeParty(1);
    EXPECT_EQ(GetPadBrainMode(), PAD_BRAIN_CONTROL);
    SetPadBrainMode(PAD_BRAIN_NO_INPUT);
    EXPECT_EQ(GetPadBrain()->GetMode(), PAD_BRAIN_NO_INPUT);
    InitParty();
    EXPECT_EQ(GetPadBrainMode(), PAD_BRAIN_CONTROL) << "the party start resets it";
}

}  // namespace
}  // namespace partytest
