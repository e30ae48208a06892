// Action changes: the built-in tables, SetAction's entry effects and death
// gate, the change hook, the landing rules and event actions.
#include <functional>
#include <memory>

#include "action_fixture.h"

namespace actiontest {
namespace {

// These tests request actions on a real character and check the state that each request leaves
// behind. Make loads a set of actions in which every built-in motion has a body slot, and spawns
// the character; a test then sets fields directly, calls SetAction, AfterCollision or
// RequestEventAction, and reads the core state, the motion and the recorded voices. An action is a
// pair of category and number, written (4, 1) here. The first two tests pin the built-in motion
// and parameter tables, and the later ones rely on those values. Direct writes to the state have
// to follow Make, and often SetAction too, because entering an action changes the same fields.
class Actions : public ActionTest {
protected:
    // The actions are loaded before Spawn, because without a table of its own a character does not
    // enter any action. Motions share 32 body slots by index modulo 32, so emptying one slot
    // removes every motion that maps to it.
    std::unique_ptr<ActChara> Make()
    {
        auto c = std::make_unique<ActChara>();
        LoadActions(c.get(), AllMotions());
        c->Spawn();
        return c;
    }
};

TEST_F(Actions, MotionMapMatchesItsTable)
{
    using Pairs = std::vector<std::pair<s32, s32>>;
    // The outer index is the category and the inner one the action number; each pair holds the
    // motion index and whether it loops. A motion of -1 means the action has none. Category 3 is
    // empty, so a lookup there finds nothing.
    const Pairs table[ACTION_CATEGORY_COUNT] = {
        {{0, 1}, {1, 1}, {2, 1}},
        {{3, 1}, {5, 1}, {4, 1}, {6, 1}},
        {{7, 1}, {8, 1}, {9, 0}},
        {},
        {{10, 0}, {11, 0}, {12, 0}, {13, 1}, {14, 0}, {15, 0}, {16, 1}, {17, 0}},
        {{15, 0}},
        {{0, 0},  {0, 0},  {39, 0}, {42, 0}, {40, 0}, {41, 0}, {43, 0}, {46, 0}, {44, 0}, {45, 0},
         {53, 0}, {54, 1}, {55, 0}, {56, 0}, {57, 0}, {58, 0}, {59, 1}, {60, 0}, {65, 0}, {66, 1},
         {67, 0}, {68, 1}, {69, 0}, {61, 0}, {62, 0}, {63, 1}, {64, 0}, {70, 0}, {71, 1}, {72, 0},
         {73, 1}, {74, 0}, {75, 0}, {76, 1}, {77, 0}, {50, 0}, {51, 1}, {52, 0}, {47, 0}, {48, 1},
         {49, 0}, {2, 1},  {69, 0}, {77, 0}, {59, 1}, {60, 0}, {52, 0}, {78, 1}},
        {{80, 0}, {81, 1}, {-1, 0}, {0, 0}, {47, 0}, {50, 0}},
        {{0, 1}, {0, 1}, {116, 0}, {117, 0}, {-1, 0}, {118, 0}},
        {{33, 0}, {34, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}},
    };
    const ActionMotionMap* pMap = GetBuiltinActionMotionMap();
    for (s32 c = 0; c < ACTION_CATEGORY_COUNT; ++c) {
        for (size_t n = 0; n < table[c].size(); ++n) {
            const ActionMotionPair* p = FindActionMotionPair(pMap, c, s32(n));
            ASSERT_NE(p, nullptr) << c << "." << n;
            EXPECT_EQ(p->nMotion, table[c][n].first) << c << "." << n;
            EXPECT_EQ(p->bLoop, table[c][n].second) << c << "." << n;
        }
        // The number just past the end of a row and the number -1 must both give null, which pins
        // the length of each category as well as its contents.
        EXPECT_EQ(FindActionMotionPair(pMap, c, s32(table[c].size())), nullptr) << c;
        EXPECT_EQ(FindActionMotionPair(pMap, c, -1), nullptr) << c;
    }
    EXPECT_EQ(FindActionMotionPair(pMap, 10, 0), nullptr);
    EXPECT_EQ(FindActionMotionPair(pMap, -1, 0), nullptr);
}

TEST_F(Actions, ParameterTableMatchesItsTable)
{
    // One row covers several action numbers that share the same values. Each pair in open names a
    // target category and the time from which it may be requested; a category that is not listed
    // stays closed.
    struct Row {
        s32 iCat;
        std::vector<s32> numbers;
        f32 fGravity, fTurn;
        u8 bFollow;
        bool bCancel;  // word A 0 and word B no end; else both never
        std::vector<std::pair<s32, f32>> open;
    };
    // Example: in (4, 1) a request for category 3 opens at 3, categories 4 and 8 are open from 0,
    // and the other seven stay closed. A listed window has no end.
    const std::vector<Row> rows = {
        {0, {0, 1, 2}, 3, 32, 1, true, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {8, 0}}},
        {1, {0, 1, 2, 3}, 4.5f, 32, 1, true, {{2, 0}, {3, 0}, {4, 0}, {8, 0}}},
        {2, {0}, 3, 32, 1, true, {{3, 0}, {4, 0}, {8, 0}}},
        {2, {1}, 7.5f, 32, 1, true, {{2, 0}, {3, 0}, {4, 0}, {8, 0}}},
        {2, {2}, 3, 32, 0, false, {{1, 7}, {2, 7}, {3, 0}, {4, 0}, {8, 0}}},
        {4, {0}, 3, 32, 0, false, {}},
        {4, {1}, 3, 32, 0, true, {{3, 3}, {4, 0}, {8, 0}}},
        {4, {2, 6}, 3, 32, 0, true, {{3, 0}, {4, 0}, {8, 0}}},
        {4, {3, 5}, 2.25f, 32, 0, true, {{3, 0}, {4, 0}, {8, 0}}},
        {4, {4, 7}, 3, 32, 0, false, {{1, 7}, {2, 7}, {3, 3}, {8, 3}}},
        {5, {0}, 2.25f, 32, 0, false, {{3, 5}, {8, 5}, {4, 3}}},
        {6, {2, 3, 4, 5, 6, 7, 8, 9, 13}, 3, 0, 0, false, {{3, 5}, {4, 3}}},
        {6, {10}, 0.09f, 0, 0, false, {{5, 5}}},
        {6, {11}, 2.25f, 0, 0, false, {{5, 0}}},
        {6, {12, 14, 15, 17, 18, 19, 22, 24, 26, 27, 28, 31, 32, 34}, 3, 0, 0, false, {{5, 5}}},
        {6, {16, 20, 21, 25, 29, 30, 33, 42, 43}, 3, 0, 0, false, {{5, 0}}},
        {6, {0, 1, 23, 35, 36, 37, 38, 39, 40, 41, 44, 45, 46, 47}, 3, 0, 0, false, {}},
        {7, {0, 1, 2}, 3, 32, 0, false, {}},
        {8, {0, 1, 2, 3, 4, 5}, 0, 0, 0, false, {}},
        {9, {0, 1, 2, 3, 4, 5}, 0, 32, 0, false, {}},
    };
    s32 nChecked = 0;
    for (const Row& r : rows) {
        for (s32 n : r.numbers) {
            const ActionParam* p = GetActionParam(r.iCat, n);
            ASSERT_NE(p, nullptr) << r.iCat << "." << n;
            ++nChecked;
            EXPECT_FLOAT_EQ(p->fGravity, r.fGravity) << r.iCat << "." << n;
            EXPECT_FLOAT_EQ(p->fTurnSpeed, r.fTurn) << r.iCat << "." << n;
            EXPECT_EQ(p->bFollowRot, r.bFollow) << r.iCat << "." << n;
            EXPECT_EQ(p->fWordA, r.bCancel ? 0.0f : ACTION_WINDOW_NEVER) << r.iCat << "." << n;
            EXPECT_EQ(p->fWordB, r.bCancel ? ACTION_WINDOW_NO_END : ACTION_WINDOW_NEVER) << r.iCat << "." << n;
            for (s32 c = 0; c < ACTION_CATEGORY_COUNT; ++c) {
                // Both limits start as never, so a window that is open in the table but missing
                // from the row is reported as well.
                f32 fFrom = ACTION_WINDOW_NEVER;
                f32 fUntil = ACTION_WINDOW_NEVER;
                for (const auto& w : r.open) {
                    if (w.first == c) {
                        fFrom = w.second;
                        fUntil = ACTION_WINDOW_NO_END;
                    }
                }
                EXPECT_EQ(p->afOpenFrom[c], fFrom) << r.iCat << "." << n << " for " << c;
                EXPECT_EQ(p->afOpenUntil[c], fUntil) << r.iCat << "." << n << " for " << c;
            }
        }
    }
    // These three records hold plain zeros instead of the never value, so they do not fit the rows
    // above and are checked on their own.
    for (s32 n = 3; n <= 5; ++n) {  // every word 0
        const ActionParam* p = GetActionParam(7, n);
        ASSERT_NE(p, nullptr);
        ++nChecked;
        EXPECT_EQ(p->fGravity, 0.0f);
        EXPECT_EQ(p->fWordA, 0.0f);
        EXPECT_EQ(p->fWordB, 0.0f);
        EXPECT_EQ(p->afOpenFrom[1], 0.0f);
    }
    // The terms are the record counts of categories 0, 1, 2, 4, 5, 6, 7, 8 and 9, together 85.
    // Category 3 has no records, and the lookups below check its absence and the limits.
    EXPECT_EQ(nChecked, 3 + 4 + 3 + 8 + 1 + 48 + 6 + 6 + 6) << "every record of the table";
    EXPECT_EQ(GetActionParam(3, 0), nullptr);
    EXPECT_EQ(GetActionParam(6, 48), nullptr);
    EXPECT_EQ(GetActionParam(10, 0), nullptr);
}

TEST_F(Actions, EntryEffects)
{
    // before changes the fresh character ahead of the request, and check looks at the result. A
    // check may request further actions itself to test a repeat.
    struct Case {
        const char* pszName;
        std::function<void(ActChara*)> before;
        s32 iCat, iNo;
        std::function<void(ActChara*)> check;
    };
    const Case cases[] = {
        {"take-off", nullptr, 4, 1,
         [](ActChara* c) {
             // Taking off sets the upward speed to 28 and plays voice row 3 with priority 10.
             EXPECT_EQ(c->Core().vVelocity.y, 28.0f);
             EXPECT_EQ(c->voices, std::vector<std::string>{"3,10"});
         }},
        {"air jump", [](ActChara* c) { c->C().nAirJumpsLeft = 1; c->C().vPushVel.y = 4.0f; }, 4, 5,
         [](ActChara* c) {
             // The jump uses up the one air jump left and sets the speed to 30. The upward push of
             // 4 is cleared, so it cannot add to the jump.
             EXPECT_EQ(c->Core().vVelocity.y, 30.0f);
             EXPECT_EQ(c->Core().nAirJumpsLeft, 0);
             EXPECT_EQ(c->Core().vPushVel.y, 0.0f);
         }},
        {"air recovery", [](ActChara* c) { c->C().vKnockVel.y = 9.0f; }, 5, 0,
         [](ActChara* c) {
             EXPECT_EQ(c->Core().vVelocity.y, 25.0f);
             EXPECT_EQ(c->Core().vKnockVel.y, 0.0f);
         }},
        {"ready stance outside events plays the stand", nullptr, 0, 1,
         [](ActChara* c) { EXPECT_TRUE(c->IsAction(0, 0)); }},
        {"stunned stand", [](ActChara* c) { c->SetCondition(CHARA_COND_STUN); }, 0, 0,
         [](ActChara* c) {
             // The request for the stand is turned into (6, 41) while the stun lasts.
             EXPECT_TRUE(c->IsAction(6, 41));
             ASSERT_FALSE(c->voices.empty());
             EXPECT_EQ(c->voices.back(), "4,-1");
         }},
        {"dash start resets the ramp", [](ActChara* c) { c->C().fDashRamp = 0.7f; }, 2, 0,
         [](ActChara* c) { EXPECT_EQ(c->Core().fDashRamp, 0.0f); }},
        {"partner attack costs 50 once", [](ActChara* c) { c->S().fGauge = 50.0f; }, 8, 0,
         [](ActChara* c) {
             EXPECT_EQ(c->GetPercentGauge(), 0.0f);
             EXPECT_TRUE(c->IsGaugeEmptied());
             c->SetAction(8, 0, nullptr, -1, false);
             EXPECT_EQ(c->GetPercentGauge(), 0.0f);
         }},
        {"special attack", [](ActChara* c) { c->S().fGauge = 100.0f; c->bTransformed = true; }, 3, 5,
         [](ActChara* c) {
             EXPECT_EQ(c->GetPercentGauge(), 0.0f);
             EXPECT_TRUE(c->IsFieldTinted());
             EXPECT_TRUE(c->IsGaugeEmptied());
             EXPECT_EQ(c->Core().bFormChangePending, 1);
             // The gauge is refilled before the same request is repeated. It stays at 100, so the
             // cost is taken on coming from another action and not on a repeat.
             c->S().fGauge = 100.0f;
             c->SetAction(3, 5, nullptr, -1, false);
             EXPECT_EQ(c->GetPercentGauge(), 100.0f) << "already in (3, 5)";
         }},
        {"heavy attack", [](ActChara* c) { c->S().fStageMeter = 50.0f; c->C().vKnockVel.x = 3.0f; }, 3, 1,
         [](ActChara* c) {
             // The attack takes 10 of the 50 in the meter; the loop below sets the maximum to 100.
             EXPECT_EQ(c->GetStageMeter(), 40.0f);
             EXPECT_EQ(c->Core().bMeterAttack, 1);
             EXPECT_EQ(c->Core().vKnockVel.x, 0.0f);
             EXPECT_EQ(c->Core().nAttackChainCount, 1);
             EXPECT_EQ(c->Core().nAttackEntryCount, 1);
             EXPECT_EQ(c->Core().fChargeThreshold, 99999.0f) << "no action record";
             c->SetAction(3, 0, nullptr, -1, false);
             // The chain counts each attack, while the entry count rises only when category 3 is
             // entered from another category.
             EXPECT_EQ(c->Core().nAttackChainCount, 2);
             EXPECT_EQ(c->Core().nAttackEntryCount, 1) << "same category";
         }},
        {"damage 10 drops body collision", [](ActChara* c) { c->SetFlag(1); }, 6, 10,
         [](ActChara* c) { EXPECT_FALSE(c->TestFlag(1)); }},
        {"damage 12 keeps body collision", [](ActChara* c) { c->SetFlag(1); }, 6, 12,
         [](ActChara* c) { EXPECT_TRUE(c->TestFlag(1)); }},
        {"held keeps body collision", [](ActChara* c) { c->SetFlag(1); c->SetCondition(CHARA_COND_HOLD); }, 6, 11,
         [](ActChara* c) { EXPECT_TRUE(c->TestFlag(1)); }},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.pszName);
        // Each case gets its own character, so flags, gauges and counters cannot leak from one
        // case into the next.
        auto c = Make();
        c->S().fMaxStageMeter = 100.0f;
        // Lines recorded while the character was made are dropped, since the take-off case
        // compares the whole list.
        c->voices.clear();
        if (t.before) {
            t.before(c.get());
        }
        c->SetAction(t.iCat, t.iNo, nullptr, -1, false);
        t.check(c.get());
    }
}

TEST_F(Actions, RepeatedRequestRestartsTheAction)
{
    auto c = Make();
    c->SetAction(4, 1, nullptr, -1, false);
    // Times and speed are moved away from their entry values so that a restart shows. The action
    // time returns to 0 and the speed to 28, but the category time stays at 5 because the category
    // does not change.
    c->C().fActionTime = 5.0f;
    c->C().fCategoryTime = 5.0f;
    c->C().vVelocity.y = 3.0f;
    const s32 nSerial = c->Core().nActionSerial;
    c->SetAction(4, 1, nullptr, -1, false);
    EXPECT_EQ(c->Core().fActionTime, 0.0f);
    EXPECT_EQ(c->Core().fCategoryTime, 5.0f);
    EXPECT_EQ(c->Core().vVelocity.y, 28.0f);
    EXPECT_EQ(c->Core().nActionSerial, nSerial + 1);
}

TEST_F(Actions, DeathGate)
{
    auto c = Make();
    // With no health left the request for (4, 1) is replaced by the death action (7, 0), which
    // plays motion 80.
    c->S().fHp = 0.0f;
    c->SetAction(4, 1, nullptr, -1, false);
    EXPECT_TRUE(c->IsAction(7, 0));
    EXPECT_EQ(c->CurMotion().nCurMotionIndex, 80);

    // In (7, 1) without a (7, 0) motion a new (7, 0) is refused.
    c->SetAction(7, 1, nullptr, -1, false);
    // Motion 80 sits in slot 80 % 32 = 16. Motion 81 is in slot 17 and stays loaded, which is why
    // it is still the current motion after (7, 2) below.
    c->GetOwnMotionTable()[80 % 32] = nullptr;
    c->SetAction(7, 0, nullptr, -1, false);
    EXPECT_TRUE(c->IsAction(7, 1));
    // (7, 2) plays nothing and stays.
    c->SetAction(7, 2, nullptr, -1, false);
    EXPECT_TRUE(c->IsAction(7, 2));
    EXPECT_EQ(c->CurMotion().nCurMotionIndex, 81);
    const s32 nSerial = c->Core().nActionSerial;
    c->SetAction(7, 0, nullptr, -1, false);
    EXPECT_TRUE(c->IsAction(7, 2));
    // A refused request must leave the serial alone, or it would look like a new action.
    EXPECT_EQ(c->Core().nActionSerial, nSerial);

    // Dying without a motion of its own plays the damage motion (6, 14).
    auto d = Make();
    d->GetOwnMotionTable()[80 % 32] = nullptr;
    d->S().fHp = 0.0f;
    d->SetAction(7, 0, nullptr, -1, false);
    EXPECT_TRUE(d->IsAction(7, 0));
    // Motion 57 is the table entry for (6, 14). Only the motion is borrowed; the action itself
    // remains (7, 0).
    EXPECT_EQ(d->CurMotion().nCurMotionIndex, 57);

    // Driven by an event sequence the dead act on.
    auto e = Make();
    e->S().fHp = 0.0f;
    // The event flag lifts the death gate, so (9, 2) is entered with health at 0.
    e->SetEventDriven(true);
    e->SetAction(9, 2, nullptr, -1, false);
    EXPECT_TRUE(e->IsAction(9, 2));
}

TEST_F(Actions, WithoutOwnActionsOnlyTheHookRuns)
{
    // The character is built directly and not through Make, so it has no action table.
    ActChara c;
    c.Spawn();
    c.SetCharaFlag(12);
    c.C().vVelocity.y = 7.0f;
    c.SetAction(4, 1, nullptr, -1, false);
    EXPECT_FALSE(c.TestCharaFlag(12));
    // The hook clears flag 12 and saves the velocity of 7, but no action is entered: the category
    // stays -1 and the take-off speed of 28 is not applied.
    EXPECT_EQ(c.Core().vSavedVelocity.y, 7.0f) << "the change hook ran";
    EXPECT_EQ(c.GetActionCat(), -1);
    EXPECT_EQ(c.Core().vVelocity.y, 7.0f);
}

TEST_F(Actions, LandingRules)
{
    struct Case {
        s32 iCat, iNo;
        f32 fVelY;
        s32 iExpectCat, iExpectNo;
    };
    // In category 4 the vertical speed decides: (4, 5) goes on while rising at 1 and becomes (4,
    // 7) when falling at -1. Category 5 lands in (4, 4) even with an upward speed of 3. Actions
    // (6, 12) and (4, 4) are already landed and stay.
    const Case cases[] = {
        {6, 15, -1, 6, 17}, {6, 11, -1, 6, 12}, {6, 29, -1, 6, 31}, {6, 12, -1, 6, 12}, {4, 5, 1, 4, 5},
        {4, 5, -1, 4, 7},   {4, 2, -1, 4, 4},   {4, 4, -1, 4, 4},   {5, 0, 3, 4, 4},
    };
    for (const Case& t : cases) {
        auto c = Make();
        c->SetActionMode(2);
        EXPECT_EQ(c->Core().fDecelBlend, 0.0375f);
        c->SetAction(t.iCat, t.iNo, nullptr, -1, false);
        // The speed is set after SetAction because entering (4, 5) or (5, 0) writes its own upward
        // speed.
        c->C().vVelocity.y = t.fVelY;
        c->C().nAirJumpsLeft = 0;
        // The pending mode 1 is taken over on landing and then cleared. The blend goes from 0.0375
        // in mode 2 to 0.15, the mode time restarts, and the air jumps are refilled from 0 to
        // their maximum.
        c->C().nPendingActionMode = 1;
        c->C().fActionModeTime = 4.0f;
        c->AfterCollision();
        EXPECT_TRUE(c->IsAction(t.iExpectCat, t.iExpectNo)) << t.iCat << "." << t.iNo << " -> " << c->GetActionCat()
                                                            << "." << c->GetActionNo();
        EXPECT_EQ(c->GetActionMode(), 1);
        EXPECT_EQ(c->Core().nAirJumpsLeft, c->Core().nMaxAirJumps);
        EXPECT_EQ(c->Core().fDecelBlend, 0.15f);
        EXPECT_EQ(c->Core().fActionModeTime, 0.0f);
        EXPECT_EQ(c->Core().nPendingActionMode, 0);
    }
    // Nothing pending: the mode stays.
    auto c = Make();
    c->AfterCollision();
    EXPECT_EQ(c->GetActionMode(), 1);
}

TEST_F(Actions, LeavingAnAttack)
{
    auto c = Make();
    c->SetActionModeValue(2);
    c->SetAction(3, 0, nullptr, -1, false);
    c->C().bVelocityFromAttack = 1;
    c->C().vVelocity = Vector4(1.0f, 2.0f, 3.0f, 0.0f);
    c->C().bAttackHitNow = 1;
    c->C().fKnockKeep = 0.95f;
    c->C().fPushKeep = 0.99f;
    // Going from one attack to the next moves the hit flag from now to before and raises the chain
    // to 2. The old velocity is saved before it is cleared, and both keep factors, 0.95 and 0.99,
    // go to 0.9.
    c->SetAction(3, 1, nullptr, -1, false);
    EXPECT_EQ(c->Core().bAttackHitBefore, 1) << "the chain goes on";
    EXPECT_EQ(c->Core().bAttackHitNow, 0);
    EXPECT_EQ(c->Core().nAttackChainCount, 2);
    EXPECT_EQ(c->Core().vSavedVelocity.y, 2.0f);
    EXPECT_EQ(c->Core().vVelocity.y, 0.0f) << "the attack's drive ends";
    EXPECT_FLOAT_EQ(c->Core().fKnockKeep, 0.9f);
    EXPECT_FLOAT_EQ(c->Core().fPushKeep, 0.9f);
    // The hit flag is set again so that the next change has something to carry over. Leaving
    // category 3 drops it and resets the chain to 0.
    c->C().bAttackHitNow = 1;
    c->SetAction(4, 3, nullptr, -1, false);
    EXPECT_EQ(c->Core().bAttackHitBefore, 0);
    EXPECT_EQ(c->Core().nAttackChainCount, 0);
    EXPECT_TRUE(c->TestFlag(1));
}

TEST_F(Actions, ComboCursorsOnActionChanges)
{
    // Leaving attacks clears the cursors; with an action-data kind of 1 or
    // 3 only on the ground.
    for (s32 nKind : {0, 1}) {
        auto c = Make();
        c->nDataKind = nKind;
        c->SetActionModeValue(2);
        c->Cursor(0).bActive = 1;
        c->SetAction(4, 3, nullptr, -1, false);
        // In mode 2 the cursor survives for kind 1 and is cleared for kind 0. The later change to
        // (0, 0) in mode 1 clears it for both.
        EXPECT_EQ(c->Cursor(0).bActive, nKind == 1 ? 1 : 0) << nKind;
        c->SetActionModeValue(1);
        c->SetAction(0, 0, nullptr, -1, false);
        EXPECT_EQ(c->Cursor(0).bActive, 0) << nKind;
    }
}

TEST_F(Actions, EventActionsOutsideTheTablesAreRefused)
{
    auto c = Make();
    c->SetEventDriven(true);
    struct Case {
        s32 iCat, iNo;
        bool bTaken;
    };
    // The pairs sit on either side of the last number: 47 for category 6, and 5 for categories 9
    // and 3. Category 3 takes requests up to 5 although it has no built-in motions.
    const Case cases[] = {{6, 47, true}, {6, 48, false}, {9, 5, true},  {9, 6, false}, {3, 5, true},
                          {3, 6, false}, {10, 0, false}, {-2, 0, false}, {0, -1, false}};
    for (const Case& t : cases) {
        // Each case starts from (0, 2) again, so a refused request can be seen to leave the action
        // unchanged.
        c->SetAction(0, 2, nullptr, -1, false);
        EXPECT_EQ(c->RequestEventAction(t.iCat, t.iNo), t.bTaken) << t.iCat << "." << t.iNo;
        if (!t.bTaken) {
            EXPECT_TRUE(c->IsAction(0, 2)) << t.iCat << "." << t.iNo;
        }
    }
    // Entered directly, such an action plays nothing and opens no window.
    c->SetAction(12, 3, nullptr, -1, false);
    EXPECT_TRUE(c->IsAction(12, 3));
    EXPECT_EQ(c->CurMotion().nCurMotionIndex, -1);
    EXPECT_EQ(c->CurMotion().pCurMotion, nullptr);
    EXPECT_FALSE(c->CanRequest(1, -1));
    EXPECT_FALSE(c->IsInCancelWindow());
    // Here the category exists but number 60 lies past its last record, 47, so the missing record
    // must close the window just as an unknown category does.
    c->SetAction(6, 60, nullptr, -1, false);
    EXPECT_FALSE(c->CanRequest(5, -1));
}

}  // namespace
}  // namespace actiontest
