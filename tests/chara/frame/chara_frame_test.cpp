// The character frame: slot order, own step under hit-stop, held and
// event-driven frames, knock-back and push decay, displacement,
// interpolation modes, visibility and the previous-frame rule.
#include <cstring>
#include <memory>

#include "chara_fixture.h"
#include "graphics/ccamera.h"

namespace charatest {
namespace {

using Frame = CharaTest;

// The slots one full frame must log, in this order. The lists are compared as a whole, so a
// missing, repeated or swapped slot fails, and so does another logging override such as SetShown
// being called during the frame. UpdateEventDriven is absent because it belongs to the other kind
// of frame.
const std::vector<std::string> kFullOrder = {
    "StepTimers",    "StepConditions", "UpdateBuffs",         "ProcessHits",         "Think",
    "StepGauges",    "StepTurn",       "ApplyVelocity",       "UpdateLockOn",        "UpdateMotionEffects",
    "UpdateMotionSounds", "UpdateMovement", "UpdateAction",   "ApplyGravity",        "FallRecovery",
    "UpdateCharge",
};

// Looks for the pointer among the casts appended to list 0; list 1 is not searched. The tests use
// it after Update to see whether the frame put the character on the list.
bool Registered(CCast* p)
{
    CCastCtrl* pList = GetCastCtrl(0);
    for (s32 i = 0; i < pList->GetCount(); ++i) {
        if (pList->GetAppended(i) == p) {
            return true;
        }
    }
    return false;
}

TEST_F(Frame, ActiveFrameRunsTheSlotsInOrder)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    // Drops whatever Spawn logged, so the comparison sees the frame alone.
    c->log.clear();
    c->Update(0.5f);
    EXPECT_EQ(c->log, kFullOrder);
    EXPECT_TRUE(Registered(c.get()));
}

// Hold takes seven slots out of the full order: gauges, turn, lock-on, motion effects, motion
// sounds, movement and action. The rest keep their relative order, and the knock-back still moves
// the character and decays.
TEST_F(Frame, HeldCharacterOnlyAppliesVelocityButStillDecays)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->SetCondition(CHARA_COND_HOLD);
    c->C().vKnockVel = Vector4(10.0f, 0.0f, 0.0f, 0.0f);
    c->C().fKnockKeep = 0.5f;
    c->log.clear();
    // The move uses the velocity from before the decay: 10 x 0.5 gives 5, where the decayed 7.5
    // would give 3.75.
    const f32 x0 = c->GetHitCentre()->x;
    c->Update(0.5f);
    EXPECT_TRUE(c->IsHeld());
    const std::vector<std::string> held = {"StepTimers",   "StepConditions", "UpdateBuffs",  "ProcessHits",
                                           "Think",        "ApplyVelocity",  "ApplyGravity", "FallRecovery",
                                           "UpdateCharge"};
    EXPECT_EQ(c->log, held);
    // s = 0.5: moved by 5, speed x (1 - 0.5 x 0.5)
    EXPECT_FLOAT_EQ(c->GetHitCentre()->x - x0, 5.0f);
    EXPECT_FLOAT_EQ(c->Core().vKnockVel.x, 7.5f);
    // a held character animates with step 0
    c->Animate(0.5f);
}

// Three cases side by side. A character that was not spawned runs no slot but is still registered.
// One that is event-driven and not spawned is not registered either. A spawned event-driven one
// registers and runs UpdateEventDriven alone, so its brain gets no step.
TEST_F(Frame, InactiveAndEventDrivenFrames)
{
    auto idle = std::make_unique<TestChara>();
    auto evt = std::make_unique<TestChara>();
    auto evtIdle = std::make_unique<TestChara>();
    RecordingBrain brain;
    evt->SetBrain(&brain);
    evt->Spawn();
    evt->SetEventDriven(true);
    evtIdle->SetEventDriven(true);
    idle->Update(0.5f);
    evt->log.clear();
    // A value no default would give: it must turn up in fPrevFrame, which shows that the
    // event-driven frame still records the previous frame.
    evt->C().fFrame = 7.0f;
    evt->Update(0.5f);
    evtIdle->Update(0.5f);
    EXPECT_TRUE(idle->log.empty());
    EXPECT_TRUE(Registered(idle.get()));
    EXPECT_FALSE(Registered(evtIdle.get()));
    EXPECT_EQ(evt->log, (std::vector<std::string>{"UpdateEventDriven"}));
    EXPECT_TRUE(Registered(evt.get()));
    EXPECT_TRUE(brain.steps.empty());
    EXPECT_EQ(evt->Core().fPrevFrame, 7.0f);
}

TEST_F(Frame, OwnHitStopBlendsTheOvershoot)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    EXPECT_TRUE(c->SetOwnHitStop(0.2f, 0.1f, true));
    c->Update(0.5f);
    EXPECT_NEAR(c->GetOwnStep(), 0.32f, 1e-6f);
    EXPECT_NEAR(c->Core().fHitStopTime, -0.3f, 1e-6f);
    c->Update(0.5f);
    EXPECT_FLOAT_EQ(c->GetOwnStep(), 0.5f);
    // Within the stop the step is t x scale.
    c->SetOwnHitStop(2.0f, 0.25f, true);
    c->Update(0.5f);
    EXPECT_FLOAT_EQ(c->GetOwnStep(), 0.125f);
    EXPECT_FLOAT_EQ(c->Core().fHitStopTime, 1.5f);
    // Clearing takes effect at once: the own step is back at 0.5 without another Update.
    c->ClearOwnHitStop(true);
    EXPECT_EQ(c->Core().fHitStopTime, 0.0f);
    EXPECT_FLOAT_EQ(c->GetOwnStep(), 0.5f);
}

TEST_F(Frame, StageSpeedAndGlobalHitStopScaleTheStep)
{
    auto c = std::make_unique<TestChara>();
    auto other = std::make_unique<TestChara>();
    c->Spawn();
    SetStageSpeed(0.5f);
    // The arguments are the exempt object, the scale and the time. The two factors multiply, so c
    // steps 0.5 x 0.5 x 0.2 = 0.05, while the exempt one gets 0.5 x 0.5 = 0.25.
    StartHitStop(other.get(), 0.2f, 10.0f);
    c->Update(0.5f);
    EXPECT_FLOAT_EQ(c->GetOwnStep(), 0.5f * 0.5f * 0.2f);
    // The exempt object runs at the stage speed only.
    other->Spawn();
    other->Update(0.5f);
    EXPECT_FLOAT_EQ(other->GetOwnStep(), 0.25f);
}

// With false as the last argument the stop is not kept on the character: the call returns false
// and fHitStopTime stays 0. For the camera player it starts the global slow motion instead, for
// others nothing.
TEST_F(Frame, HitStopOfTheCameraPlayerDrivesSlowMotion)
{
    auto c = std::make_unique<TestChara>();
    auto npc = std::make_unique<TestChara>();
    CCharaWorldCamera* pMgr = &m_worldCamera;
    c->SetCameraMgr(pMgr);
    npc->SetCameraMgr(pMgr);
    m_camera.pPlayer = c.get();
    EXPECT_TRUE(c->IsCameraPlayer());
    EXPECT_FALSE(npc->IsCameraPlayer());
    // The other character goes first, because slow motion is global and would already be running
    // after the player's call.
    EXPECT_FALSE(npc->SetOwnHitStop(10.0f, 0.3f, false));
    EXPECT_FALSE(IsSlowMotionRunning());
    EXPECT_FALSE(c->SetOwnHitStop(10.0f, 0.3f, false));
    EXPECT_TRUE(IsSlowMotionRunning());
    EXPECT_EQ(c->Core().fHitStopTime, 0.0f);
    c->ClearOwnHitStop(false);
    EXPECT_FALSE(IsSlowMotionRunning());
}

// Knock-back and push follow the same rule: move by v x s, then scale v by 1 - s x (1 - keep). For
// 8 with keep 0.9 and s = 0.5 that is a move of 4 and a factor of 0.95, leaving 7.6. With keep 0
// the factor is 0.5, so 0.2 becomes 0.1.
TEST_F(Frame, KnockAndPushDecayThresholds)
{
    struct Case {
        Vector4 v;
        f32 fKeep;
        f32 fMoveX;   // frame move along x at s = 0.5
        f32 fAfterX;  // velocity x afterwards
    };
    const Case cases[] = {
        {Vector4(0.09f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.09f},  // |v|^2 not above 0.01: untouched
        {Vector4(0.2f, 0.0f, 0.0f, 0.0f), 0.0f, 0.1f, 0.1f},
        {Vector4(8.0f, 0.0f, 0.0f, 0.0f), 0.9f, 4.0f, 7.6f},
    };
    for (const Case& t : cases) {
        // Each pass builds a new character, so only one of the two velocities is set and their
        // moves cannot add up.
        for (s32 iPush = 0; iPush < 2; ++iPush) {
            auto c = std::make_unique<TestChara>();
            c->Spawn();
            if (iPush == 0) {
                c->C().vKnockVel = t.v;
                c->C().fKnockKeep = t.fKeep;
            } else {
                c->SetPushVelocity(t.v, t.fKeep);
            }
            const f32 x0 = c->GetHitCentre()->x;
            c->Update(0.5f);
            const Vector4& after = iPush == 0 ? c->Core().vKnockVel : c->Core().vPushVel;
            EXPECT_NEAR(c->GetHitCentre()->x - x0, t.fMoveX, 1e-5f) << "push " << iPush << " v " << t.v.x;
            EXPECT_NEAR(after.x, t.fAfterX, 1e-5f) << "push " << iPush << " v " << t.v.x;
        }
    }
}

TEST_F(Frame, KnockEffectStopsWhenSlow)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->C().hKnockEffect = 3;
    c->C().vKnockVel = Vector4(20.0f, 0.0f, 0.0f, 0.0f);  // 400 after decay: kept
    c->C().fKnockKeep = 1.0f;
    c->Update(0.5f);
    EXPECT_EQ(c->Core().hKnockEffect, 3);
    // The keep factor is still 1, so the speed does not decay: the squared speed is 81 against 400
    // before. The two values only bracket the limit. A handle of -1 means no effect is held.
    c->C().vKnockVel = Vector4(9.0f, 0.0f, 0.0f, 0.0f);
    c->Update(0.5f);
    EXPECT_EQ(c->Core().hKnockEffect, -1);
}

// Sets the walk velocity and shake inside the frame, where the action logic does.
class WalkingChara : public TestChara {
public:
    // These values have to be written from inside the frame: as PerFrameResets shows, a walk scale
    // or extra velocity set before Update is reset before it counts.
    void UpdateMovement() override
    {
        C().vWalkVel = Vector4(10.0f, 0.0f, 0.0f, 0.0f);
        C().fWalkScale = fWalkScale;
        C().vExtraVel = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
        // Added rather than assigned, so that what earlier slots put into the frame move is kept.
        C().vFrameMove.AddAssign(Vector4(0.0f, 2.0f, 0.0f, 0.0f));
    }
    f32 fWalkScale = 1.0f;
};

// The walk adds 10 x fWalkScale x fWalkScale2 along x, halved by a running shake: 10 x 0.5 x 0.5 =
// 2.5 in the second row. None of the three parts is multiplied by the step of 0.5, so the extra
// velocity gives exactly 1 along z and the direct frame move exactly 2 along y.
TEST_F(Frame, DisplacementAssembly)
{
    struct Case {
        f32 fWalkScale;
        f32 fWalkScale2;
        f32 fShake;
        s32 iCat;
        f32 fX;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f, 0, 10.0f},
        {0.5f, 0.5f, 0.0f, 0, 2.5f},
        {1.0f, 1.0f, 3.0f, 0, 5.0f},  // shaking halves the walk
        {1.0f, 1.0f, 3.0f, 6, 10.0f}, // except in a damage action
    };
    for (const Case& t : cases) {
        auto c = std::make_unique<WalkingChara>();
        c->Spawn();
        // Puts the category in place before the frame; the fixture's SetAction writes it to the
        // core, where the shake rule finds it.
        c->SetAction(t.iCat, 0, nullptr, -1, false);
        // This is the member of WalkingChara that UpdateMovement copies into the core, not the
        // core field, which the frame resets.
        c->fWalkScale = t.fWalkScale;
        c->C().fWalkScale2 = t.fWalkScale2;
        c->C().fShakeTime = t.fShake;
        const Vector4 p0 = *c->GetHitCentre();
        c->Update(0.5f);
        const Vector4& p = *c->GetHitCentre();
        EXPECT_FLOAT_EQ(p.x - p0.x, t.fX) << t.fWalkScale << " " << t.fShake << " " << t.iCat;
        EXPECT_FLOAT_EQ(p.y - p0.y, 2.0f);
        EXPECT_FLOAT_EQ(p.z - p0.z, 1.0f);
        // The walk velocity is a per-frame value.
        EXPECT_EQ(c->Core().vWalkVel.x, 10.0f);
        EXPECT_EQ(c->Core().fAttackReq[0], -1.0f);
    }
}

// Leftovers from outside the frame must not survive it. Request bits go to 0, the walk scale to 1
// and the attack request to -1, and the stale extra velocity is dropped before it can move the
// character.
TEST_F(Frame, PerFrameResets)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->C().uRequestBits = 0xFFFF;
    c->C().fWalkScale = 0.2f;
    c->C().fAttackReq[1] = 3.0f;
    c->C().vExtraVel = Vector4(4.0f, 0.0f, 0.0f, 0.0f);
    const f32 x0 = c->GetHitCentre()->x;
    c->Update(0.5f);
    EXPECT_EQ(c->GetRequestBits(), 0u);
    EXPECT_EQ(c->Core().fWalkScale, 1.0f);
    EXPECT_EQ(c->Core().fAttackReq[1], -1.0f);
    EXPECT_EQ(c->GetHitCentre()->x, x0);
}

TEST_F(Frame, InterpolationModes)
{
    auto player = std::make_unique<TestChara>();
    auto other = std::make_unique<TestChara>();
    CCharaWorldCamera* pMgr = &m_worldCamera;
    player->SetCameraMgr(pMgr);
    m_camera.pPlayer = player.get();
    player->Spawn();
    other->Spawn();
    // Mode 0 switches interpolation on, and the player's mode is shared.
    player->Update(0.5f);
    EXPECT_TRUE(player->GetInterpolation());
    player->SetInterpMode(1);
    player->Update(0.5f);
    EXPECT_FALSE(player->GetInterpolation());
    EXPECT_EQ(CCharacter::GetSharedInterpMode(), 1);
    // Switched on first, so that the false below can only come from the frame, which takes over
    // the shared mode 1.
    other->SetInterpolation(true);
    other->Update(0.5f);
    EXPECT_EQ(other->GetInterpMode(), 1);
    EXPECT_FALSE(other->GetInterpolation());
    // Mode 2: on while the body motion moves less than a frame per step.
    other->SetInterpMode(2);
    other->C().fMotionSpeed = 1.0f;
    ASSERT_NE(other->GetModelInst(2, -1), nullptr);
    other->Animate(0.5f);
    EXPECT_TRUE(other->GetInterpolation());
    other->Animate(1.0f);
    EXPECT_FALSE(other->GetInterpolation());
}

// The step used inside Animate is not visible directly, so mode 2 serves as the probe:
// interpolation on means speed x step was below 1, off means it was not.
TEST_F(Frame, AnimateStepRules)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->C().fMotionSpeed = 1.0f;
    CCharacter::SetSharedInterpMode(2);  // taken over by the frame
    // A held character animates with step 0 (interpolation on at speed x 0 < 1).
    c->SetCondition(CHARA_COND_HOLD);
    c->Update(0.5f);
    // Cleared so that Animate has to switch it on; a step of 4 taken unchanged would leave it off.
    c->SetInterpolation(false);
    c->Animate(4.0f);
    EXPECT_TRUE(c->GetInterpolation());
    // An event-driven character ignores the hit-stop and takes dt.
    c->ClearCondition(CHARA_COND_HOLD);
    c->SetEventDriven(true);
    // A scale of 0 with no exempt object. The event-driven character still advances 2 frames, so
    // interpolation goes off; the normal one advances 2 x 0 = 0 and it comes back on.
    StartHitStop(nullptr, 0.0f, 10.0f);
    c->Animate(2.0f);
    EXPECT_FALSE(c->GetInterpolation());
    // Otherwise the hit-stop scale reaches the animation.
    c->SetEventDriven(false);
    c->Animate(2.0f);
    EXPECT_TRUE(c->GetInterpolation());
}

// Runs the same loop from frame 60 back to 2 without and with wrapping. Without it fPrevFrame
// simply becomes 2; with it the backward jump leaves 1, below the current frame.
TEST_F(Frame, PreviousFrameWrapRule)
{
    for (u8 bWrap = 0; bWrap < 2; ++bWrap) {
        auto c = std::make_unique<TestChara>();
        c->Spawn();
        c->SetFrameWrap(bWrap);
        c->fScriptFrame = 60.0f;
        c->Animate(0.5f);
        c->Update(0.5f);
        EXPECT_EQ(c->Core().fPrevFrame, 60.0f);
        c->fScriptFrame = 2.0f;  // looped back
        c->Animate(0.5f);
        c->Update(0.5f);
        EXPECT_EQ(c->Core().fPrevFrame, bWrap ? 1.0f : 2.0f);
    }
}

// A motion event record with hide ranges (list 9: 12-byte entries, start
// and end in half frames at +4 and +8).
ActionEventRecord HideRanges(std::initializer_list<std::pair<f32, f32>> ranges)
{
    ActionEventRecord r;
    for (const auto& p : ranges) {
        // Zeroed, so the first four bytes, which no range value fills, are defined.
        u8 entry[12] = {};
        std::memcpy(entry + 4, &p.first, 4);
        std::memcpy(entry + 8, &p.second, 4);
        // Index 8 is list 9 counted from one. Entries are appended back to back, in the order
        // given.
        r.aList[8].insert(r.aList[8].end(), entry, entry + 12);
    }
    return r;
}

TEST_F(Frame, VisibilityHideRanges)
{
    // In frames the ranges are doubled: 10 up to but not including 20, and from 60 on, where the
    // end of -1 means no end.
    const ActionEventRecord events = HideRanges({{5.0f, 10.0f}, {30.0f, -1.0f}});
    struct Case {
        f32 fFrame;
        bool bShown;
    };
    const Case cases[] = {{9.9f, true}, {10.0f, false}, {19.9f, false}, {20.0f, true}, {60.0f, false}, {1e6f, false}};
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->Motion().pCurMotionEvents = &events;
    for (const Case& t : cases) {
        // Each row starts shown, because UpdateVisibility only hides. Without this, frame 20 would
        // still be hidden from the row at 19.9.
        c->SetShown(true);
        c->C().fFrame = t.fFrame;
        c->UpdateVisibility();
        EXPECT_EQ(c->IsShown(), t.bShown) << t.fFrame;
    }
    // Without hide ranges SetShown is not called; a hidden character stays as it is.
    const ActionEventRecord none;
    c->Motion().pCurMotionEvents = &none;
    c->log.clear();
    c->UpdateVisibility();
    EXPECT_TRUE(c->log.empty());
    c->SetShown(false);
    c->Motion().pCurMotionEvents = &events;
    // Frame 0 lies outside both ranges, and even so the hidden character is not shown again.
    c->C().fFrame = 0.0f;
    c->log.clear();
    c->UpdateVisibility();
    EXPECT_TRUE(c->log.empty());
}

// The camera sits at the origin and looks along +z, so the sign of z decides between ahead and
// behind. The results are read from the arguments the fixture's UpdateDistanceFade records.
TEST_F(Frame, VisibilityCameraRangeAndForcedFade)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    CCamera camera;
    camera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    camera.SetPosition(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    camera.SetTarget(Vector4(0.0f, 0.0f, 100.0f, 1.0f));
    m_camera.pCamera = &camera;
    c->SetCameraMgr(&m_worldCamera);
    // Behind the camera: not visible.
    c->SetPosition(Vector4(0.0f, 0.0f, -500.0f, 0.0f));
    c->UpdateVisibility();
    EXPECT_FALSE(c->fadeVisible);
    EXPECT_FALSE(c->fadeForced);
    // Well ahead: visible.
    c->SetPosition(Vector4(0.0f, 0.0f, 500.0f, 0.0f));
    c->UpdateVisibility();
    EXPECT_TRUE(c->fadeVisible);
    // No range: no test at all.
    c->SetViewRange(0.0f);
    c->SetPosition(Vector4(0.0f, 0.0f, -500.0f, 0.0f));
    c->UpdateVisibility();
    EXPECT_TRUE(c->fadeVisible);
    // The stage mode 1 forces the fade.
    const s32 mode = 1;
    c->SetStageMode(&mode);
    c->UpdateVisibility();
    EXPECT_TRUE(c->fadeForced);
}

}  // namespace
}  // namespace charatest
