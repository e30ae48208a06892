// Requests: the windows in which each is accepted, the bits it raises, the
// state condition codes, name and row conditions, and the turn request.
#include <cmath>
#include <memory>

#include "chara_fixture.h"

namespace charatest {
namespace {

using Requests = CharaTest;

constexpr f32 kPi = 3.14159265358979f;

// Builds a spawned character already in the given action. Time, mode and air jumps are written
// after SetAction, so these values hold whatever the action start put there. Mode 1 is the
// grounded default; tests that need a character in the air pass 2.
std::unique_ptr<TestChara> InAction(s32 iCat, s32 iNo, f32 fTime, s32 nMode = 1)
{
    auto c = std::make_unique<TestChara>();
    c->Spawn();
    c->SetAction(iCat, iNo, nullptr, -1, false);
    c->C().fActionTime = fTime;
    c->SetActionModeValue(nMode);
    c->C().nAirJumpsLeft = 1;
    // Clearing the recorded actions and the request bits comes last, so a later check sees only
    // what the request under test did and nothing from the setup.
    c->actions.clear();
    c->C().uRequestBits = 0;
    return c;
}

// Each row builds its own character, so no row depends on the one before it. Rows come in pairs
// around a threshold where there is one: (2, 2) refuses a walk at 6.9 and accepts it at 7.0, so
// the opening time itself already counts.
TEST_F(Requests, CanRequestByTheActionWindows)
{
    struct Case {
        s32 iCat, iNo;
        f32 fTime;
        s32 c, n;
        bool bExpect;
    };
    const Case cases[] = {
        {0, 0, 0.0f, 1, -1, true},  {0, 0, 0.0f, 5, -1, false}, {0, 0, 0.0f, 7, -1, false},
        {1, 2, 3.0f, 1, -1, false}, {1, 2, 3.0f, 2, -1, true},  {2, 1, 0.0f, 2, -1, false},  // dashing
        {2, 2, 6.9f, 1, -1, false}, {2, 2, 7.0f, 1, -1, true},  {2, 2, 7.0f, 2, -1, true},
        {4, 0, 9.0f, 4, 0, false},  {4, 1, 2.9f, 3, -1, false}, {4, 1, 3.0f, 3, -1, true},
        {4, 4, 7.0f, 1, -1, true},  {5, 0, 4.9f, 8, -1, false}, {6, 10, 5.0f, 5, -1, true},
        {6, 10, 4.0f, 5, -1, false},{6, 11, 0.0f, 5, -1, true}, {6, 41, 50.0f, 5, -1, false},
        {7, 0, 50.0f, 0, -1, false},{7, 4, 0.0f, 0, -1, false}, {8, 0, 0.0f, 1, -1, false},
        {9, 0, 0.0f, 9, -1, true},  {0, 0, 0.0f, 9, -1, true},  {0, 0, 0.0f, 12, -1, false},
        {7, 1, 0.0f, 7, 2, true},   {7, 0, 0.0f, 7, 2, false},
    };
    for (const Case& t : cases) {
        auto c = InAction(t.iCat, t.iNo, t.fTime);
        EXPECT_EQ(c->CanRequest(t.c, t.n), t.bExpect)
            << "in " << t.iCat << "." << t.iNo << " at " << t.fTime << " ask " << t.c << "." << t.n;
    }
}

TEST_F(Requests, CanRequestRefusals)
{
    // Held, stunned: refused, except (7, 2) from (7, 1).
    for (s32 n : {2, 4}) {
        auto c = InAction(0, 0, 0.0f);
        // The same requests are accepted from (0, 0) in the table above, so a refusal here can
        // only come from the condition bit: 1 << 2 is 0x4 and 1 << 4 is 0x10.
        c->C().uConditionBits = 1u << n;
        EXPECT_FALSE(c->CanRequest(1, -1)) << n;
        EXPECT_FALSE(c->CanRequest(9, -1)) << n;
    }
    auto dying = InAction(7, 1, 0.0f);
    dying->C().uConditionBits = 1u << 2;
    EXPECT_TRUE(dying->CanRequest(7, 2));
    // No action yet.
    auto fresh = std::make_unique<TestChara>();
    // This character was neither spawned nor given an action, and the query still has to answer
    // instead of reading an action that is not there.
    EXPECT_FALSE(fresh->CanRequest(1, -1));
    // Jumps need a motion, and air jumps left in the air.
    auto air = InAction(4, 3, 5.0f, 2);
    // InAction leaves one air jump, so this is accepted. Only the counter changes before the
    // second call, which ties the refusal to it.
    EXPECT_TRUE(air->CanRequest(4, 5));
    air->C().nAirJumpsLeft = 0;
    EXPECT_FALSE(air->CanRequest(4, 5));
    auto noMotion = InAction(0, 0, 0.0f);
    noMotion->missingMotions = {10};  // (4, 0) plays motion 10
    EXPECT_FALSE(noMotion->CanRequest(4, 0));
    EXPECT_FALSE(noMotion->CanRequest(5, -1));
    // Partner attacks need a partner.
    auto solo = InAction(0, 0, 0.0f);
    EXPECT_FALSE(solo->CanRequest(8, -1));
    // The character serves as its own partner. A set pointer is enough for this check, so no
    // second character is needed.
    solo->pPartner = solo.get();
    EXPECT_TRUE(solo->CanRequest(8, -1));
}

// An attack action with rows in half frames.
AtkActionEntry AttackEntry(f32 fHitStart, f32 fHitEnd, f32 fRowEnd, f32 fCancelStart, f32 fCancelEnd)
{
    AtkActionEntry e;
    // Zero-filling the row keeps the fields not set below at 0, so only the five times given by
    // the caller shape the windows.
    AtkAttackRow row = {};
    row.fHitStart = fHitStart;
    row.fHitEnd = fHitEnd;
    row.fRowEnd = fRowEnd;
    row.fCancelStart = fCancelStart;
    row.fCancelEnd = fCancelEnd;
    e.attackRows.push_back(row);
    return e;
}

// Frames are compared with twice the row values. An attack request passes when either the current
// or the previous frame lies in the hit window, so a step that crosses the end of the window is
// still served.
TEST_F(Requests, AttackWindowsFromTheAttackRows)
{
    // In frames this is a hit window from 10 up to 20, a row end at 30 and a cancel window from
    // 24. The -1 as cancel end means that the window stays open.
    const AtkActionEntry entry = AttackEntry(5.0f, 10.0f, 15.0f, 12.0f, -1.0f);
    struct Case {
        s32 iNo;
        f32 fPrev, fFrame;
        s32 c, n;
        bool bExpect;
    };
    // Rows for (3, 4) show that a request for one attack, (3, 5), can be refused at the same frame
    // where an open request, (3, -1), is accepted.
    const Case cases[] = {
        {0, 9.0f, 10.0f, 3, -1, true},    // frame in [10, 20)
        {0, 19.0f, 20.0f, 3, -1, true},   // previous frame still in
        {0, 20.0f, 21.0f, 8, -1, false},
        {0, 8.0f, 9.0f, 3, -1, false},
        {0, 29.0f, 30.0f, 4, 0, true},    // row end 30 reached on the ground
        {0, 28.0f, 29.0f, 4, 0, false},
        {0, 9.0f, 10.0f, 1, -1, false},   // anything else
        {4, 9.0f, 10.0f, 3, 5, false},
        {4, 9.0f, 10.0f, 3, -1, true},
        {5, 9.0f, 10.0f, 4, 0, false},
    };
    for (const Case& t : cases) {
        auto c = InAction(3, t.iNo, 0.0f);
        // The windows are read from the current action's rows, so the entry has to be attached
        // before the request is asked.
        c->SetCurAction(&entry);
        c->C().fPrevFrame = t.fPrev;
        c->C().fFrame = t.fFrame;
        EXPECT_EQ(c->CanRequest(t.c, t.n), t.bExpect) << "3." << t.iNo << " frame " << t.fFrame << " ask " << t.c;
    }
    // Cancel window: previous frame from 24 on, no end.
    auto c = InAction(3, 0, 0.0f);
    c->SetCurAction(&entry);
    // The current frame has reached 24 but the previous one has not, and the answer is still no.
    // Unlike the hit window, the cancel window looks at the previous frame alone, so it opens one
    // update later.
    c->C().fPrevFrame = 23.0f;
    c->C().fFrame = 24.0f;
    EXPECT_FALSE(c->IsInCancelWindow());
    c->C().fPrevFrame = 24.0f;
    // A frame this far on shows that the negative end sets no upper limit.
    c->C().fFrame = 500.0f;
    EXPECT_TRUE(c->IsInCancelWindow());
    EXPECT_EQ(c->GetAttackRowTime(), 20.0f);
    // The row end is reached by the frame, or by the end of the body motion
    // (a body row without a motion counts as ended).
    EXPECT_TRUE(c->IsPastAttackRowEnd());
    // Without an entry there is no row to measure: the row end counts as not reached and the row
    // time is -1, which callers must not take for a real time.
    c->SetCurAction(nullptr);
    EXPECT_FALSE(c->IsPastAttackRowEnd());
    EXPECT_EQ(c->GetAttackRowTime(), -1.0f);
    auto stand = InAction(0, 0, 0.0f);
    // The same entry on a standing character gives no row end, so having attack rows attached is
    // not enough; the character must also be in an attack action.
    stand->SetCurAction(&entry);
    EXPECT_FALSE(stand->IsPastAttackRowEnd());
}

// A bit mostly records that something was asked, not that it was granted: a walk during a landing
// returns false and still leaves 0x1. The special, death end, no-action and stand requests leave
// no bit in these cases.
TEST_F(Requests, RequestsAndTheirBits)
{
    struct Case {
        const char* pszName;
        s32 iCat, iNo;
        f32 fTime;
        // A plain function pointer accepts only lambdas that capture nothing, so whatever a lambda
        // needs beyond the character must have static storage.
        bool (*pfn)(TestChara*);
        bool bResult;
        u32 uBits;
        std::vector<ActionCall> actions;
    };
    const Vector4 fwd(0.0f, 0.0f, 1.0f, 0.0f);
    // Static so that the captureless lambdas below can use it. It points along +z, the way a
    // character with rotation 0 faces, so the forward move needs no turn first.
    static Vector4 s_fwd;
    s_fwd = fwd;
    // True with an empty action list means accepted without starting an action, as when standing
    // is asked of a character that already stands. Displace expects 0x802, which is its own 0x800
    // together with the turn bit 0x2.
    const Case cases[] = {
        {"walk 2 from stand", 0, 0, 0.0f, [](TestChara* c) { return c->RequestWalk(2); }, true, 0x1, {{1, 2}}},
        {"walk 7 from stand", 0, 0, 0.0f, [](TestChara* c) { return c->RequestWalk(7); }, true, 0x1, {}},
        {"walk in a landing", 4, 4, 0.0f, [](TestChara* c) { return c->RequestWalk(0); }, false, 0x1, {}},
        {"dash from walk", 1, 0, 0.0f, [](TestChara* c) { return c->RequestDash(); }, true, 0x10, {{2, 0}}},
        {"dash while dashing", 2, 1, 0.0f, [](TestChara* c) { return c->RequestDash(); }, false, 0x10, {}},
        {"jump from stand", 0, 0, 0.0f, [](TestChara* c) { return c->RequestJump(); }, true, 0x20, {{4, 0}}},
        {"jump in take-off", 4, 0, 9.0f, [](TestChara* c) { return c->RequestJump(); }, false, 0x20, {}},
        {"lock off", 0, 0, 0.0f, [](TestChara* c) { return c->RequestLockOff(); }, true, 0x8, {}},
        {"move forward", 0, 0, 0.0f, [](TestChara* c) { return c->RequestMove(s_fwd); }, true, 0x1, {{1, 0}}},
        {"move in damage", 6, 2, 0.0f, [](TestChara* c) { return c->RequestMove(s_fwd); }, false, 0x1, {}},
        {"turn in stand", 0, 0, 0.0f, [](TestChara* c) { return c->RequestTurnTo(s_fwd); }, true, 0x2, {}},
        {"turn in damage", 6, 2, 0.0f, [](TestChara* c) { return c->RequestTurnTo(s_fwd); }, false, 0x2, {}},
        {"recover unstunned", 0, 0, 0.0f, [](TestChara* c) { return c->RequestRecover(); }, false, 0x1000, {}},
        {"displace", 6, 2, 0.0f, [](TestChara* c) { return c->RequestDisplace(s_fwd, 2.0f); }, true, 0x802, {}},
        {"special without data", 0, 0, 0.0f, [](TestChara* c) { return c->RequestSpecial(); }, false, 0, {}},
        {"death end from 7.1", 7, 1, 0.0f, [](TestChara* c) { return c->RequestDeathEnd(); }, true, 0, {{7, 2}}},
        {"death end from 7.0", 7, 0, 0.0f, [](TestChara* c) { return c->RequestDeathEnd(); }, false, 0, {}},
        {"no action", 0, 0, 0.0f, [](TestChara* c) { return c->RequestNoAction(); }, true, 0, {{-1, 0}}},
        {"stand from walk", 1, 1, 0.0f, [](TestChara* c) { return c->RequestStand(); }, true, 0, {{0, 0}}},
        {"stand while standing", 0, 1, 0.0f, [](TestChara* c) { return c->RequestStand(); }, true, 0, {}},
    };
    for (const Case& t : cases) {
        auto c = InAction(t.iCat, t.iNo, t.fTime);
        EXPECT_EQ(t.pfn(c.get()), t.bResult) << t.pszName;
        EXPECT_EQ(c->GetRequestBits(), t.uBits) << t.pszName;
        // The whole list is compared, so an extra action fails the case just as a missing one
        // does.
        EXPECT_EQ(c->actions, t.actions) << t.pszName;
    }
}

TEST_F(Requests, JumpInTheAirFallsBackToRecovery)
{
    auto c = InAction(6, 11, 0.0f, 2);
    // With no air jump left (4, 5) is refused, but (6, 11) admits category 5 from time 0, so the
    // jump request succeeds as the recovery (5, 0).
    c->C().nAirJumpsLeft = 0;
    EXPECT_TRUE(c->RequestJump());
    EXPECT_EQ(c->actions, (std::vector<ActionCall>{{5, 0}}));
    auto air = InAction(4, 3, 0.0f, 2);
    EXPECT_TRUE(air->RequestJump());
    EXPECT_EQ(air->actions, (std::vector<ActionCall>{{4, 5}}));
    // In the air with no stand: the stand request becomes a peak.
    auto fall = InAction(6, 11, 0.0f, 2);
    // The knock velocity is set only to show that it is dropped: x goes from 5 to 0 when the stand
    // request turns into (4, 2).
    fall->C().vKnockVel = Vector4(5.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(fall->RequestStand());
    EXPECT_EQ(fall->actions, (std::vector<ActionCall>{{4, 2}}));
    EXPECT_EQ(fall->Core().vKnockVel.x, 0.0f);
}

TEST_F(Requests, MoveTurnsFirstAndSteersJumps)
{
    // At 90 degrees to the facing, in a window that does not turn the
    // character, walking waits for the turn.
    auto c = InAction(2, 2, 7.0f);
    c->C().vTargetRot.y = kPi / 2.0f;
    // The direction +x is a heading of 90 degrees while the rotation is still 0. The request
    // answers true although no action has started, so true does not prove that the character is
    // walking.
    EXPECT_TRUE(c->RequestMove(Vector4(1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(c->actions.empty());
    // Within a cancel window the heading follows at once.
    auto s = InAction(0, 0, 0.0f);
    EXPECT_TRUE(s->RequestMove(Vector4(1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(s->GetRotation()->y, kPi / 2.0f, 1e-6f);
    EXPECT_EQ(s->actions, (std::vector<ActionCall>{{1, 0}}));
    EXPECT_EQ(s->Core().vMoveInput.x, 1.0f);
    // Without a walk motion the move dashes.
    auto d = InAction(0, 0, 0.0f);
    // With this motion missing (1, 0) cannot play, and the move falls through to (2, 0) instead of
    // failing.
    d->missingMotions = {3};
    d->RequestMove(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(d->actions, (std::vector<ActionCall>{{2, 0}}));
    // A rising jump steers its velocity, limited to 30.
    auto j = InAction(4, 1, 0.0f, 2);
    // The limit covers x and z only. With y at 28 the full length afterwards is about 41, so
    // limiting all three components would wrongly slow the rise.
    j->C().vVelocity = Vector4(25.0f, 28.0f, 0.0f, 0.0f);
    j->RequestMove(Vector4(0.0f, 0.0f, 40.0f, 0.0f));
    const Vector4& v = j->Core().vVelocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 30.0f, 1e-4f);
    EXPECT_EQ(v.y, 28.0f);
    // The stage's fade-out mode refuses moves, without a bit.
    auto f = InAction(0, 0, 0.0f);
    const s32 mode = 1;
    f->SetStageMode(&mode);
    // This refusal comes before the bit is raised. A move refused during damage differs: it leaves
    // 0x1 behind.
    EXPECT_FALSE(f->RequestMove(Vector4(0.0f, 0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(f->GetRequestBits(), 0u);
}

// The new target is the current rotation plus the shortest signed difference, cut to 8 times the
// step in degrees. From 90 to 95 with step 0.5 the difference of 5 is cut to 4, giving 94.
TEST_F(Requests, TurnToClampsAndWraps)
{
    struct Case {
        f32 fCurDeg;
        f32 fWantDeg;
        f32 fStep;       // own step; the limit is 8 x step degrees
        f32 fExpectDeg;  // in [-180, 180)
    };
    const Case cases[] = {
        {0.0f, 170.0f, 0.5f, 4.0f},
        {0.0f, -170.0f, 0.5f, -4.0f},
        {170.0f, -170.0f, 10.0f, -170.0f},  // across the seam: +20
        {-170.0f, 170.0f, 1.0f, -178.0f},   // across the seam the other way: -8
        {90.0f, 95.0f, 0.5f, 94.0f},
        {179.0f, -179.0f, 0.5f, -179.0f},   // 179 + 2 wraps to -179
    };
    for (const Case& t : cases) {
        auto c = InAction(0, 0, 0.0f);
        // Only the current rotation is set here, not the target, because the turn is measured from
        // where the character faces now.
        c->GetRotation()->y = t.fCurDeg * kPi / 180.0f;
        c->SetOwnStep(t.fStep);
        // Headings run from +z towards +x, so sine goes into x and cosine into z; 90 degrees gives
        // the direction (1, 0, 0).
        const f32 w = t.fWantDeg * kPi / 180.0f;
        EXPECT_TRUE(c->RequestTurnTo(Vector4(std::sin(w), 0.0f, std::cos(w), 0.0f)));
        EXPECT_NEAR(c->Core().vTargetRot.y * 180.0f / kPi, t.fExpectDeg, 1e-3f) << t.fCurDeg << " -> " << t.fWantDeg;
        EXPECT_TRUE(c->TestRequest(CHARA_REQ_TURN));
    }
    // Within 1 degree nothing changes, the bit still rises.
    auto c = InAction(0, 0, 0.0f);
    // An arbitrary value that the request would overwrite if it computed a target. The direction
    // below is only about 0.57 degrees off the facing, inside the dead zone, so 2.0 must survive.
    c->C().vTargetRot.y = 2.0f;
    c->RequestTurnTo(Vector4(0.01f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(c->Core().vTargetRot.y, 2.0f);
    EXPECT_TRUE(c->TestRequest(CHARA_REQ_TURN));
}

TEST_F(Requests, AttackRequests)
{
    auto c = InAction(0, 0, 0.0f);
    // A recognisable earlier type, so the test can tell a restored value from one the refused
    // request left behind.
    c->C().nReqAttackType = 4;
    c->bTakeAttack = false;
    EXPECT_FALSE(c->RequestAttack(10));
    EXPECT_EQ(c->Core().nReqAttackType, 4);  // given back for 10 and 11
    // For type 2 a failed take does not restore the old value: the field keeps 2 although the
    // request returned false.
    EXPECT_FALSE(c->RequestAttack(2));
    EXPECT_EQ(c->Core().nReqAttackType, 2);
    c->bTakeAttack = true;
    // Type 12 goes into the second field and is taken with kind 1. The request returns false even
    // though the take itself is allowed to succeed.
    EXPECT_FALSE(c->RequestAttack(12));
    EXPECT_EQ(c->Core().nReqAttackType2, 12);
    EXPECT_EQ(c->takeKinds.back(), 1);
    EXPECT_TRUE(c->RequestAttack(0));
    EXPECT_TRUE(c->TestRequest(CHARA_REQ_ATTACK));
    // Refused where the window is shut: nothing taken.
    auto d = InAction(6, 2, 0.0f);
    // Emptied so that the check below proves the window is tested before any take is tried.
    d->takeKinds.clear();
    EXPECT_FALSE(d->RequestAttack(0));
    EXPECT_TRUE(d->takeKinds.empty());
}

// The same call follows two paths. Outside an attack the accept bytes decide; inside one the input
// rows of the current action do, and only while a window is open.
TEST_F(Requests, AttackInputOutsideAndInsideAttacks)
{
    AtkComboStep step = {};
    step.nCode = 2;
    AtkActionEntry entry = AttackEntry(0.0f, 10.0f, 20.0f, 0.0f, -1.0f);
    AtkInputRow input = {};
    input.nInputKind = 4;  // mark 0 for step code 2
    entry.inputRows.push_back(input);
    // No combo step: false, no bit.
    auto none = InAction(0, 0, 0.0f);
    EXPECT_FALSE(none->RequestAttackInput(0));
    EXPECT_EQ(none->GetRequestBits(), 0u);
    // Outside attacks the accept bytes answer.
    auto c = InAction(0, 0, 0.0f);
    c->pComboStep = &step;
    c->SetCurAction(&entry);
    // The step is set to 0.5 so the mark can be recognised: fAttackReq[1] ends at one step's
    // length, not at a sum over the accepted calls.
    c->SetOwnStep(0.5f);
    c->C().bInputAccept[1] = 1;
    EXPECT_FALSE(c->RequestAttackInput(0));
    EXPECT_TRUE(c->RequestAttackInput(1));
    EXPECT_TRUE(c->RequestAttackInput(2));
    EXPECT_EQ(c->Core().fAttackReq[1], 0.5f);
    // The bits are read after all three calls, so 0xC0 is the combined result, 0x40 and 0x80, and
    // not the work of a single request.
    EXPECT_EQ(c->GetRequestBits(), 0xC0u);
    // In an attack: the input rows decide, within a window.
    auto a = InAction(3, 0, 0.0f);
    a->pComboStep = &step;
    a->SetCurAction(&entry);
    EXPECT_FALSE(a->RequestAttackInput(0));  // no window
    a->bChargeWindow = true;
    a->bChargeStarts = true;
    // The answer is false, yet bInputHeld[0] is 1 afterwards, so a refused input can still leave
    // state behind.
    EXPECT_FALSE(a->RequestAttackInput(1));
    EXPECT_EQ(a->Core().bInputHeld[0], 1);
    EXPECT_TRUE(a->RequestAttackInput(0));
}

TEST_F(Requests, LockOnEventAndFormRequests)
{
    auto c = InAction(0, 0, 0.0f);
    auto t = std::make_unique<TestChara>(CAST_KIND_ENEMY);
    EXPECT_TRUE(c->RequestLockOn(t.get()));
    CCast* p = nullptr;
    EXPECT_TRUE(c->GetLockOnTarget(&p));
    EXPECT_EQ(p, t.get());
    EXPECT_EQ(c->GetRequestBits(), 0x4u);
    // It is the asking character whose HP drops to 0, not the target's. The bits are cleared next,
    // or the 0x4 of the first lock-on would hide whether this refusal raised one.
    c->S().fHp = 0.0f;
    c->C().uRequestBits = 0;
    EXPECT_FALSE(c->RequestLockOn(t.get()));
    EXPECT_EQ(c->GetRequestBits(), 0u);
    // Event actions only for an event-driven character, with the camera manager.
    auto e = InAction(0, 0, 0.0f);
    CCharaWorldCamera* pMgr = &m_worldCamera;
    e->SetCameraMgr(pMgr);
    // The camera manager is already set, so the refusal can only come from the character not being
    // event-driven.
    EXPECT_FALSE(e->RequestEventAction(9, 3));
    EXPECT_TRUE(e->actions.empty());
    e->SetEventDriven(true);
    EXPECT_TRUE(e->RequestEventAction(9, 3));
    EXPECT_EQ(e->actions, (std::vector<ActionCall>{{9, 3}}));
    // The manager set on the character is handed on with the action.
    EXPECT_EQ(e->actionCameras.back(), pMgr);
    // Form change: by the rule of flag 0 or CanFormChange.
    auto f = InAction(0, 0, 0.0f);
    // Set beforehand to show that an accepted form change also clears the emptied-gauge state.
    f->SetGaugeEmptied(1);
    EXPECT_FALSE(f->RequestFormChange());
    f->bCanFormChange = true;
    EXPECT_TRUE(f->RequestFormChange());
    EXPECT_TRUE(f->TestRequestFlag(0));
    EXPECT_FALSE(f->IsGaugeEmptied());
    auto g = InAction(0, 0, 0.0f);
    // With flag 0 set the current form decides: a transformed character is refused, and an
    // untransformed one is accepted although bCanFormChange was never turned on.
    g->SetCharaFlag(0);
    g->bTransformed = true;
    EXPECT_FALSE(g->RequestFormChange());
    g->bTransformed = false;
    EXPECT_TRUE(g->RequestFormChange());
    EXPECT_FALSE(g->RequestFormReturn());
    g->bCanFormReturn = true;
    EXPECT_TRUE(g->RequestFormReturn());
    EXPECT_TRUE(g->TestRequestFlag(1));
    // Recover shortens the stun by 5.
    auto s = InAction(0, 0, 0.0f);
    s->SetActionMode(2);
    s->SetCondition(CHARA_COND_STUN);
    EXPECT_TRUE(s->RequestRecover());
    // The stun started at 90, and one accepted request takes off 5.
    EXPECT_EQ(s->Core().fConditionTime[4], 85.0f);
}

TEST_F(Requests, ThinkLetsTheBrainThink)
{
    auto c = InAction(0, 0, 0.0f);
    RecordingBrain brain;
    c->SetBrain(&brain);
    c->SetOwnStep(0.25f);
    // Input left over from an earlier update. Think must clear it, or the character would go on
    // moving when the brain asks for nothing.
    c->C().vMoveInput = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    c->Think();
    EXPECT_EQ(brain.steps, (std::vector<f32>{0.25f}));
    EXPECT_EQ(c->Core().vMoveInput.x, 0.0f);
    c->SetBrainWait(3.0f);
    c->Think();
    // The wait is lifted before thinking is switched off, so each of the two blocks is tested
    // alone. The count of 1 at the end covers both skipped calls.
    c->SetBrainWait(0.0f);
    c->SetThinkOff(true);
    c->Think();
    EXPECT_EQ(brain.steps.size(), 1u);
}

TEST_F(Requests, StateConditionCodes)
{
    struct Case {
        s32 iCode;
        bool bExpect;
    };
    // The character: HP 60 of 100, charge 1 done, no marks, react flag
    // clear, roll 10, not in an attack.
    const Case cases[] = {
        {0, true},   {1, true},   {2, false},  {3, true},   {6, true},   {7, false},  {8, false},
        {9, false},  {10, true},  {11, false}, {12, false}, {13, false}, {14, false}, {15, false},
        {16, true},  {17, false}, {20, false}, {21, false}, {22, true},  {25, true},  {26, true},
        {-1, true},
    };
    // One fixed state answers the whole table, so the three values set here have to match it: HP
    // 60, for instance, lies outside the bands of codes 8, 9 and 12, which are therefore false.
    // Codes 0 and -1 pass.
    auto c = InAction(0, 0, 0.0f);
    c->S().fHp = 60.0f;
    c->C().bChargeDone[1] = 1;
    c->C().nAttackRoll = 10;
    for (const Case& t : cases) {
        EXPECT_EQ(c->TestFlagCond(t.iCode), t.bExpect) << t.iCode;
    }
    // In an attack with no follow-up: 1 false, 2 true.
    auto a = InAction(3, 0, 0.0f);
    EXPECT_FALSE(a->TestFlagCond(1));
    EXPECT_TRUE(a->TestFlagCond(2));
    // HP percent bands, marks, react flag, previous combo step.
    a->S().fHp = 20.0f;
    EXPECT_TRUE(a->TestFlagCond(12));
    a->S().fHp = 100.0f;
    EXPECT_TRUE(a->TestFlagCond(8));
    EXPECT_TRUE(a->TestFlagCond(9));
    a->C().fAttackReq[1] = 0.5f;
    EXPECT_TRUE(a->TestFlagCond(13));
    a->C().bReactFlag = 1;
    EXPECT_TRUE(a->TestFlagCond(14));
    AtkComboStep prev = {};
    for (s32 code : {2, 3, 10, 15, 1, 16}) {
        // The same step object is reused and set again for each code. The values 10 and 15 are the
        // edges of the accepted range; 1 and 16 lie just outside the accepted codes.
        prev.nCode = code;
        a->SetPrevComboStep(&prev);
        EXPECT_EQ(a->TestFlagCond(15), code == 2 || code == 3 || (code >= 10 && code <= 15)) << code;
    }
    a->C().bChargeDone[0] = 1;
    // Both codes must hold. Code 0 passes, so the second one decides: 7 fails once a charge is
    // done, while 14 passes because the react flag is still set from above.
    EXPECT_FALSE(a->TestFlagConds(0, 7));
    EXPECT_TRUE(a->TestFlagConds(0, 14));
}

// The state code defaults to 0, which passes, so a row built without it tests the name alone.
AtkNameCondRow NameRow(s32 nFrom, s32 nTo, s32 nKind, s32 nSubject, u32 uKey, s32 nCompare, s32 nState0 = 0)
{
    AtkNameCondRow r = {};
    r.nState0 = nState0;
    r.nFrom = nFrom;
    r.nTo = nTo;
    r.nKind = nKind;
    r.nSubject = nSubject;
    r.uNameKey = uKey;
    r.nCompare = nCompare;
    return r;
}

TEST_F(Requests, NameConditions)
{
    auto me = InAction(0, 0, 0.0f);
    auto other = std::make_unique<TestChara>(CAST_KIND_ENEMY);
    // Three different keys, so a match shows which name a kind reads: kind 2 the character name,
    // kind 0 the sub name, kind 3 the form name.
    me->SetCharaName(0x1111);
    me->SetSubName(0x2222);
    me->uFormName = 0x3333;
    other->SetCharaName(0x4444);
    struct Case {
        s32 iKind, iSubject;
        u32 uKey;
        s32 iCompare;
        bool bWithOther;
        bool bExpect;
    };
    // Compare 0 wants the names equal and 1 wants them different. Whatever cannot be judged
    // passes: an absent other character, a name of 0, an unknown kind, subject or compare value.
    const Case cases[] = {
        {2, 0, 0x1111, 0, true, true},  {2, 0, 0x1111, 1, true, false}, {2, 0, 0x9999, 0, true, false},
        {0, 0, 0x2222, 0, true, true},  {3, 0, 0x3333, 0, true, true},  {3, 0, 0x3334, 0, true, false},
        {2, 1, 0x4444, 0, true, true},  {2, 1, 0x4444, 1, true, false}, {2, 1, 0x4444, 1, false, true},
        {0, 1, 0x5555, 0, true, true},  // the other's second name is 0
        {2, 2, 0x9999, 0, true, true},  {1, 0, 0x9999, 0, true, true},  {2, 0, 0x9999, 7, true, true},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(me->TestNameCond(t.iKind, t.iSubject, t.uKey, t.iCompare, t.bWithOther ? other.get() : nullptr),
                  t.bExpect)
            << t.iKind << " " << t.iSubject << " " << std::hex << t.uKey << " " << t.iCompare;
    }
}

// A condition applies only when the asked row lies within its range, and -1 as the upper end
// leaves the range open. Row 1 passes although the condition for row 3 would fail, because that
// one is not consulted.
TEST_F(Requests, RowConditions)
{
    auto me = InAction(0, 0, 0.0f);
    me->SetCharaName(0x1111);
    AtkActionEntry entry;
    entry.nameConds.push_back(NameRow(0, 2, 2, 0, 0x1111, 0));       // rows 0..2: my name
    entry.nameConds.push_back(NameRow(3, 3, 2, 0, 0x9999, 0));       // row 3: another name
    // Kind 4 is not one of the name kinds, so the key 0x9999 is never held against the character
    // and only the state code counts.
    entry.nameConds.push_back(NameRow(4, -1, 4, 0, 0x9999, 0, 7));   // rows 4..: state code 7 only
    EXPECT_TRUE(me->TestRowConds(nullptr, 3, nullptr));
    EXPECT_TRUE(me->TestRowConds(&entry, 1, nullptr));
    EXPECT_FALSE(me->TestRowConds(&entry, 3, nullptr));
    EXPECT_TRUE(me->TestRowConds(&entry, 9, nullptr));
    me->C().bChargeDone[0] = 1;  // code 7 now false
    EXPECT_FALSE(me->TestRowConds(&entry, 9, nullptr));
    EXPECT_TRUE(me->TestRangeConds(&entry, 9, nullptr));  // state codes not tested
    EXPECT_FALSE(me->TestRangeConds(&entry, 3, nullptr));
    // Through the cast hook, as the attack pass asks.
    CCast* pCast = me.get();
    // Called through the base pointer, the query must reach the same test and give the same
    // refusal.
    EXPECT_FALSE(pCast->TestRowConds(&entry, 3, nullptr));
}

TEST_F(Requests, MotionValueQueries)
{
    auto c = InAction(3, 0, 0.0f);
    // A null output pointer is allowed; the caller then gets only the yes or no.
    EXPECT_FALSE(c->GetMotionRangeValue(nullptr));
    AtkActionEntry entry;
    AtkValueRange r = {};
    // The bounds are in half frames, so the range covers frames 10 to 20. Frame 20 still counts,
    // unlike in the hit window of an attack row. The value is doubled as well: 1.5 is returned as
    // 3.0.
    r.fStart = 5.0f;
    r.fEnd = 10.0f;
    r.fValue = 1.5f;
    entry.valueRanges.push_back(r);
    c->SetCurAction(&entry);
    f32 f = 0.0f;
    c->C().fFrame = 20.0f;  // inclusive end
    EXPECT_TRUE(c->GetMotionRangeValue(&f));
    EXPECT_EQ(f, 3.0f);
    c->C().fFrame = 21.0f;
    EXPECT_FALSE(c->GetMotionRangeValue(&f));
    EXPECT_FALSE(c->GetMotionWindowValue(&f));
    AtkWindowWord w = {};
    const f32 fFactor = 0.75f;
    // The word is an integer field that holds the bits of a float. A plain assignment would
    // convert 0.75 to 0, so the bytes are copied.
    std::memcpy(&w.nWord, &fFactor, 4);
    // The word is added after the entry was attached and is still found, because the query reads
    // the entry itself at the time of the call.
    entry.windowWords.push_back(w);
    EXPECT_TRUE(c->GetMotionWindowValue(&f));
    EXPECT_EQ(f, 0.75f);
    EXPECT_TRUE(c->GetMotionWindowValue(nullptr));
}

}  // namespace
}  // namespace charatest
