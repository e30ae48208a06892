// Attack selection over combo tables, the entry into the chosen attack and
// the combined special's conditions.
#include <functional>
#include <memory>

#include "action_fixture.h"

namespace actiontest {
namespace {

using Combo = ActionTest;

AtkComboStep Step(s32 nCode, s32 nAttack = 0, u32 uMask = 0, s32 nLevel = 0, s32 nCond = 0)
{
    // The mask is the third argument here but the last field of AtkComboStep, so Step(2, 0, 0, 12)
    // asks for level 12 with an empty mask. A swapped pair at a call would still compile.
    return AtkComboStep{nCode, nAttack, nLevel, nCond, uMask};
}
constexpr s32 kLink = 1;

// g: group, r: row, s: step.
void Put(AtkFileSpec* p, s32 g, s32 r, s32 s, AtkComboStep st)
{
    // Rows are added empty up to r, so a case may fill row 1 without naming row 0. The step index
    // is not grown and must lie inside a ComboRow.
    while (p->combo[g].size() <= size_t(r)) {
        p->combo[g].push_back(ComboRow{});
    }
    p->combo[g][size_t(r)][size_t(s)] = st;
}

struct Found {
    bool b;
    s32 g, r, s, c;
};

Found Select(ActChara* c, s32 iType)
{
    Found f{false, -1, -1, -1, -1};
    f32 fCost = 0.0f;
    f.b = c->SelectAttack(iType, &f.g, &f.r, &f.s, &f.c, &fCost);
    return f;
}

class ComboTest : public ActionTest {
protected:
    std::unique_ptr<ActChara> Make(const AtkFileSpec& atkIn)
    {
        auto c = std::make_unique<ActChara>();
        LoadActions(c.get(), AllMotions());
        // Works on a copy, so the caller's spec stays as it was and can build further characters.
        // For an empty list eight default entries are loaded, so that attack numbers 0 to 7 name a
        // loaded entry.
        AtkFileSpec atk = atkIn;
        if (atk.entries.empty()) {
            atk.entries.resize(8);
        }
        LoadAttack(c.get(), atk);
        c->Spawn();
        return c;
    }
};

// Type t asks for a step of code t + 2: type 0 looks for code 2, type 11 for code 13. Code 1 is no
// answer but a link, which sends the walk on to those steps of the next row whose bits are set in
// its mask.
TEST_F(ComboTest, WalksTheStringsOutsideAttacks)
{
    struct Case {
        const char* pszName;
        std::function<void(AtkFileSpec*)> build;
        s32 iType;
        s32 nMode;
        Found expect;
    };
    const Case cases[] = {
        {"direct", [](AtkFileSpec* p) { Put(p, 0, 0, 0, Step(2)); }, 0, 1, {true, 0, 0, 0, 0}},
        {"second step answers", [](AtkFileSpec* p) { Put(p, 0, 0, 0, Step(3)); Put(p, 0, 0, 1, Step(2)); }, 0, 1,
         {true, 0, 0, 1, 0}},
        {"link to the next row",
         [](AtkFileSpec* p) {
             // Mask 0x2 has bit 1 alone, so step 1 of row 1 answers although step 0 there carries
             // code 2 as well.
             Put(p, 0, 0, 0, Step(kLink, 0, 0x2));
             Put(p, 0, 1, 0, Step(2));
             Put(p, 0, 1, 1, Step(2));
         },
         0, 1, {true, 0, 1, 1, 0}},
        {"back to the first row for its next link",
         [](AtkFileSpec* p) {
             // This link leads to step 0 of row 1, whose code 3 does not answer type 0. The walk
             // then takes up row 0 again at step 1, and the mask 0x2 there reaches step 1 of row
             // 1.
             Put(p, 0, 0, 0, Step(kLink, 0, 0x1));
             Put(p, 0, 0, 1, Step(kLink, 0, 0x2));
             Put(p, 0, 1, 0, Step(3));
             Put(p, 0, 1, 1, Step(2));
         },
         0, 1, {true, 0, 1, 1, 0}},
        {"tried links end the walk",
         [](AtkFileSpec* p) {
             // Both links lead to the same unsuitable step. The walk has to give up once they are
             // tried, or it would go round between the two rows.
             Put(p, 0, 0, 0, Step(kLink, 0, 0x1));
             Put(p, 0, 0, 1, Step(kLink, 0, 0x1));
             Put(p, 0, 1, 0, Step(3));
         },
         0, 1, {false, -1, -1, -1, -1}},
        {"level needed", [](AtkFileSpec* p) { Put(p, 0, 0, 0, Step(2, 0, 0, 12)); Put(p, 0, 0, 1, Step(2, 0, 0, 11)); },
         0, 1, {true, 0, 0, 1, 0}},
        {"hit condition", [](AtkFileSpec* p) { Put(p, 0, 0, 0, Step(2, 0, 0, 0, 1)); Put(p, 0, 0, 1, Step(2, 0, 0, 0, 2)); },
         0, 1, {true, 0, 0, 1, 0}},
        {"air string", [](AtkFileSpec* p) { Put(p, 0, 0, 0, Step(2)); Put(p, 1, 0, 3, Step(2)); }, 0, 2,
         {true, 1, 0, 3, 0}},
        {"second cursor", [](AtkFileSpec* p) { Put(p, 2, 0, 4, Step(2)); }, 0, 1, {true, 2, 0, 4, 1}},
        {"types past 22 ask code 4", [](AtkFileSpec* p) { Put(p, 0, 0, 2, Step(4)); }, 40, 1, {true, 0, 0, 2, 0}},
        {"restarting links end", [](AtkFileSpec* p) { Put(p, 0, 0, 0, Step(kLink, 0, 0x2000)); }, 0, 1,
         {false, -1, -1, -1, -1}},
    };
    for (const Case& t : cases) {
        AtkFileSpec atk;
        t.build(&atk);
        auto c = Make(atk);
        // Mode 1 is the ground and 2 the air. In the air case the answer in group 0 is passed over
        // for step 3 of group 1.
        c->SetActionModeValue(t.nMode);
        const Found f = Select(c.get(), t.iType);
        EXPECT_EQ(f.b, t.expect.b) << t.pszName;
        if (t.expect.b) {
            EXPECT_EQ(f.g, t.expect.g) << t.pszName;
            EXPECT_EQ(f.r, t.expect.r) << t.pszName;
            EXPECT_EQ(f.s, t.expect.s) << t.pszName;
            EXPECT_EQ(f.c, t.expect.c) << t.pszName;
        }
    }
}

// While a step is running, its mask limits what may follow. The low bits name steps of the next
// row, 0x4000 applies them to the step's own row instead, and 0x2000 opens the strings from the
// start.
TEST_F(ComboTest, ContinuesTheRunningString)
{
    AtkFileSpec atk;
    Put(&atk, 0, 0, 0, Step(2, 1, 0x2));       // first hit: row 1 step 1 may follow
    Put(&atk, 0, 0, 1, Step(3, 2, 0x4000 | 0x4));  // resumes in its own row
    Put(&atk, 0, 0, 2, Step(2, 3));
    Put(&atk, 0, 0, 3, Step(4, 4, 0x2000));     // restarts the strings
    Put(&atk, 0, 1, 0, Step(2, 5));
    Put(&atk, 0, 1, 1, Step(2, 6));
    Put(&atk, 0, 1, 2, Step(3, 7));
    auto c = Make(atk);

    ASSERT_TRUE(c->SelectActionByRequest(0, false));
    EXPECT_TRUE(c->IsAction(3, 0));
    EXPECT_EQ(c->GetCurAction(), c->Atk().GetEntry(1));
    Found f = Select(c.get(), 0);
    EXPECT_TRUE(f.b && f.r == 1 && f.s == 1) << "only the masked step of the next row";
    EXPECT_FALSE(Select(c.get(), 1).b) << "row 1 step 2 is not in the mask";

    // A step with the resume bit goes on from its own row.
    c->Cursor(0).pStep = &c->Combo().aaaSteps[0][0][1];
    // Mask 0x4 in row 0 reaches step 2 with code 2. Read against the next row it would reach step
    // 2 of row 1, whose code 3 does not answer type 0.
    f = Select(c.get(), 0);
    EXPECT_TRUE(f.b && f.r == 0 && f.s == 2) << f.r << "," << f.s;
    // A step with the restart bit starts the ground string again.
    c->Cursor(0).pStep = &c->Combo().aaaSteps[0][0][3];
    c->Cursor(0).nRow = 0;
    f = Select(c.get(), 0);
    EXPECT_TRUE(f.b && f.r == 0 && f.s == 0);
    f = Select(c.get(), 2);
    EXPECT_TRUE(f.b && f.r == 0 && f.s == 3) << "restart: type 2 finds code 4 in row 0";
}

TEST_F(ComboTest, WindowsAndActiveCursors)
{
    AtkFileSpec atk;
    Put(&atk, 0, 0, 0, Step(2));
    Put(&atk, 0, 0, 1, Step(3));
    Put(&atk, 0, 0, 2, Step(4));
    // Steps 0 to 2 hold codes 2, 3 and 4, so types 0, 1 and 2 have a matching step throughout. A
    // refusal below therefore comes from the character's state and not from the table.
    auto c = Make(atk);
    // In a damage reaction no attack window is open: type 0 finds nothing,
    // types 2 and 3 are still looked up.
    c->SetAction(6, 0, nullptr, -1, false);
    EXPECT_FALSE(Select(c.get(), 0).b);
    EXPECT_TRUE(Select(c.get(), 2).b);
    EXPECT_TRUE(Select(c.get(), 1).b == false);
    // A cursor at rest that is still active refuses all but type 1.
    c->SetAction(0, 0, nullptr, -1, false);
    c->Cursor(0).bActive = 1;
    EXPECT_FALSE(Select(c.get(), 0).b);
    EXPECT_TRUE(Select(c.get(), 1).b);
    // Dead: nothing.
    c->Cursor(0).bActive = 0;
    c->S().fHp = 0.0f;
    EXPECT_FALSE(Select(c.get(), 0).b);
}

TEST_F(ComboTest, SkillsAndTheirCost)
{
    AtkFileSpec atk;
    Put(&atk, 4, 0, 7, Step(19, 2, 0x1));
    Put(&atk, 4, 1, 0, Step(2, 3));
    auto c = Make(atk);
    c->SetSkillId(0, 7);

    EXPECT_FALSE(Select(c.get(), 18).b) << "no skill for type 18";
    EXPECT_EQ(c->nCostAsked, 0) << "refused before the cost is asked";
    c->S().fSp = 10.0f;
    EXPECT_FALSE(Select(c.get(), 17).b) << "10 SP, cost 20";
    c->S().fSp = 30.0f;
    // Select drops the cost, so SelectAttack is called directly. It reports the 20 SP without
    // taking them: 30 are still there when the skill is entered below, which leaves 10.
    f32 fCost = 0.0f;
    s32 g = -1, r = -1, s = -1, k = -1;
    EXPECT_TRUE(c->SelectAttack(17, &g, &r, &s, &k, &fCost));
    EXPECT_EQ(fCost, 20.0f);
    EXPECT_TRUE(g == 4 && r == 0 && s == 7 && k == 0);
    c->SetActionModeValue(2);
    EXPECT_FALSE(Select(c.get(), 17).b) << "skills only on the ground";
    c->SetActionModeValue(1);

    // Entering the skill takes its cost once; the step after it does not.
    ASSERT_TRUE(c->SelectActionByRequest(17, false));
    EXPECT_TRUE(c->IsAction(3, 4));
    EXPECT_FLOAT_EQ(c->GetSp(), 10.0f);
    // Type 0 follows the skill's mask 0x1 to step 0 of row 1, still in group 4. The 10 SP left
    // would not pay a cost of 20, so this step must not ask for it again.
    ASSERT_TRUE(c->SelectActionByRequest(0, false));
    EXPECT_TRUE(c->IsAction(3, 4));
    EXPECT_EQ(c->GetComboRowIndex(), 1);
    EXPECT_FLOAT_EQ(c->GetSp(), 10.0f);

    // Character flag 5 makes skills free.
    auto free = Make(atk);
    free->SetSkillId(0, 7);
    free->SetCharaFlag(5);
    ASSERT_TRUE(free->SelectActionByRequest(17, false));
    EXPECT_FLOAT_EQ(free->GetSp(), 100.0f);
}

// Type 21 needs no step in the combo table; it is decided by the character's state. A transformed
// character passes without gauge unless flag 0 is set, which asks for 50. An untransformed one
// needs party flag 1 and enough gauge: 40 fails, 60 passes.
TEST_F(ComboTest, FormChangeSpecial)
{
    struct Case {
        bool bTransformed, bFlag0, bParty1;
        f32 fGauge;
        bool bExpect;
    };
    const Case cases[] = {
        {true, false, false, 0.0f, true},  {true, true, false, 49.0f, false}, {true, true, false, 50.0f, true},
        {false, false, false, 100.0f, false}, {false, false, true, 40.0f, false}, {false, false, true, 60.0f, true},
    };
    for (const Case& t : cases) {
        auto c = Make(AtkFileSpec{});
        c->bTransformed = t.bTransformed;
        c->bPartyFlag1 = t.bParty1;
        if (t.bFlag0) {
            c->SetCharaFlag(0);
        }
        c->S().fGauge = t.fGauge;
        const Found f = Select(c.get(), 21);
        EXPECT_EQ(f.b, t.bExpect) << t.bTransformed << t.bFlag0 << t.bParty1 << " " << t.fGauge;
        // The position is written even when the selection is refused, so a caller must go by the
        // return value.
        EXPECT_TRUE(f.g == 5 && f.r == 0 && f.s == 0 && f.c == 0);
    }

    // In (3, 4) it is offered once the attack row has reached its end.
    AtkFileSpec atk;
    Put(&atk, 4, 0, 0, Step(23, 1, 0));
    // Make fills in entries only for an empty list, so the list is sized here before entry 1 gets
    // its attack row.
    atk.entries.resize(8);
    AtkAttackRow row{};
    row.fRowEnd = 5.0f;  // frame 10
    atk.entries[1].attackRows.push_back(row);
    auto c = Make(atk);
    // Skill id 0 selects step 0 of group 4 by its place. The step's code 23 belongs to type 21 and
    // is not the 19 of type 17, yet the skill is entered.
    c->SetSkillId(0, 0);
    c->fSkillCost = 0.0f;
    c->bPartyFlag1 = true;
    c->S().fGauge = 100.0f;
    ASSERT_TRUE(c->SelectActionByRequest(17, false));
    ASSERT_TRUE(c->IsAction(3, 4));
    // Frame 9 is still short of the row end at 10; in the next step reaching exactly 10 is enough.
    c->SetStep(8.0f, 9.0f);
    EXPECT_FALSE(Select(c.get(), 21).b);
    c->SetStep(9.0f, 10.0f);
    const Found f = Select(c.get(), 21);
    EXPECT_TRUE(f.b && f.g == 5);
}

TEST_F(ComboTest, EntryNumbersAndCursors)
{
    AtkFileSpec atk;
    Put(&atk, 0, 0, 0, Step(13, 1, 0x2000));  // type 11, then the string again
    Put(&atk, 1, 0, 0, Step(13, 2));
    Put(&atk, 0, 0, 1, Step(4, 3));   // type 2
    Put(&atk, 2, 0, 0, Step(2, 4));   // type 0 on cursor 1
    Put(&atk, 0, 0, 2, Step(5, 64));  // type 3: entry past the table
    Put(&atk, 0, 0, 3, Step(6, 9));   // type 4: entry past the loaded ones
    auto c = Make(atk);

    c->C().nReqAttackType = 11;
    ASSERT_TRUE(c->SelectActionByRequest(11, false));
    EXPECT_TRUE(c->IsAction(3, 1)) << "heavy on the ground";
    EXPECT_EQ(c->GetComboCursorIndex(), 0);
    EXPECT_EQ(c->Cursor(0).bActive, 1);

    auto air = Make(atk);
    air->SetActionModeValue(2);
    air->C().nReqAttackType = 11;
    ASSERT_TRUE(air->SelectActionByRequest(11, false));
    EXPECT_TRUE(air->IsAction(3, 3)) << "heavy in the air";
    EXPECT_EQ(air->GetCurAction(), air->Atk().GetEntry(2));

    // Type 2 keeps the current number; ending the running attack first.
    ASSERT_TRUE(c->SelectActionByRequest(2, true));
    EXPECT_TRUE(c->IsAction(3, 1));
    EXPECT_EQ(c->nEndRunning, 1);
    // The step being left is remembered, although the cursor has moved on to step 1.
    EXPECT_EQ(c->PrevStep(), &c->Combo().aaaSteps[0][0][0]);

    // On the ground choosing cursor 1 clears cursor 0.
    auto two = Make(atk);
    two->SetAction(0, 0, nullptr, -1, false);
    two->Cursor(0).pRows = two->Combo().aaaSteps[0];
    two->Cursor(0).nGroup = 0;
    // Changes only the spec. The character two is already built, so its loaded table is edited
    // directly below; the changed spec serves again for bad.
    Put(&atk, 0, 0, 0, Step(0));
    two->Combo().aaaSteps[0][0][1] = Step(0);  // nothing left for type 0 in group 0
    two->Combo().aaaSteps[0][0][0] = Step(0);
    ASSERT_TRUE(two->SelectActionByRequest(0, false));
    EXPECT_EQ(two->GetComboCursorIndex(), 1);
    EXPECT_EQ(two->Cursor(0).pRows, nullptr);
    EXPECT_TRUE(two->IsAction(3, 0));

    // Steps naming an entry outside the table select nothing.
    auto bad = Make(atk);
    // An unchanged serial shows that no action was entered. Eight entries are loaded, so attack
    // number 9 of type 4 lies past the last index 7.
    const s32 nSerial = bad->Core().nActionSerial;
    EXPECT_FALSE(bad->SelectActionByRequest(3, false));
    EXPECT_FALSE(bad->SelectActionByRequest(4, false));
    EXPECT_EQ(bad->Core().nActionSerial, nSerial);
    EXPECT_EQ(bad->Cursor(0).bActive, 0);
}

// The first pair meets the conditions with the gauge at exactly 50. Each case then builds the same
// pair and breaks one condition, so a refusal can be laid to that one.
TEST_F(ComboTest, CombinedSpecialConditions)
{
    auto partner = Make(AtkFileSpec{});
    auto c = Make(AtkFileSpec{});
    c->pPartner = partner.get();
    partner->bPartyFlag2 = true;
    c->S().fGauge = 50.0f;
    EXPECT_TRUE(c->CanUseSpecial());

    struct Case {
        const char* pszName;
        std::function<void(ActChara*, ActChara*)> spoil;
    };
    // Motion 116 lies in slot 116 % 32 = 20 of the partner's own motion table, which is the slot
    // cleared below.
    const Case cases[] = {
        {"in the air", [](ActChara* a, ActChara*) { a->SetActionModeValue(2); }},
        {"brain waits", [](ActChara* a, ActChara*) { a->SetBrainWait(1.0f); }},
        {"jumping", [](ActChara* a, ActChara*) { a->C().nActionCat = 4; }},
        {"partner attack", [](ActChara* a, ActChara*) { a->C().nActionCat = 8; }},
        {"special attack", [](ActChara* a, ActChara*) { a->C().nActionCat = 3; a->C().nActionNo = 5; }},
        {"no partner", [](ActChara* a, ActChara*) { a->pPartner = nullptr; }},
        {"partner dead", [](ActChara*, ActChara* p) { p->S().fHp = 0.0f; }},
        {"partner not ready", [](ActChara*, ActChara* p) { p->bPartyFlag2 = false; }},
        {"partner lacks the motion", [](ActChara*, ActChara* p) { p->GetOwnMotionTable()[116 % 32] = nullptr; }},
        {"gauge", [](ActChara* a, ActChara*) { a->S().fGauge = 49.0f; }},
    };
    for (const Case& t : cases) {
        auto p = Make(AtkFileSpec{});
        auto a = Make(AtkFileSpec{});
        a->pPartner = p.get();
        p->bPartyFlag2 = true;
        a->S().fGauge = 50.0f;
        // Runs after the set-up, which would otherwise write over what the case changed, such as
        // the gauge.
        t.spoil(a.get(), p.get());
        EXPECT_FALSE(a->CanUseSpecial()) << t.pszName;
    }
}

}  // namespace
}  // namespace actiontest
