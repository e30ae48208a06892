// The table-driven enemy brain: the AI table's reading, the weighted pick
// with immediate rows, use limits and the candidate cap, the think
// intervals, and chained rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "chara/cscriptai.h"
#include "chara/playable/playable_fixture.h"
#include "system/random_gen.h"
#include "tools/atk_data_writer.h"
#include "tools/enemy_scene_writer.h"

namespace {

using AiRow = std::array<u8, AI_ACTION_ROW_BYTES>;
using LevelRow = std::array<u8, AI_LEVEL_ROW_BYTES>;

// Words are copied by byte offset, word i at 4 * i, because a row is a plain byte array with no
// promise of alignment for an s32.
void SetWord(u8* p, s32 i, s32 v) { std::memcpy(p + 4 * i, &v, 4); }

// A row allowed at every level 1..100, in every band and situation type 0.
AiRow MakeRow(s32 nWeight, s32 nKind = 4, s32 nParam = 0, s32 nLimit = -1, s32 nLimitOff = -1, s32 nChain = 0)
{
    // The row starts zeroed, so a word that is not set below reads as 0. A test that needs another
    // level range overwrites the two level words afterwards.
    AiRow r = {};
    SetWord(r.data(), AI_ROW_LEVEL_LOW, 1);
    SetWord(r.data(), AI_ROW_LEVEL_HIGH, 100);
    for (s32 b = 0; b < 4; ++b) {
        SetWord(r.data(), AI_ROW_BAND + b, 1);
    }
    SetWord(r.data(), AI_ROW_WEIGHT, nWeight);
    SetWord(r.data(), AI_ROW_LIMIT, nLimit);
    SetWord(r.data(), AI_ROW_LIMIT_OFF, nLimitOff);
    SetWord(r.data(), AI_ROW_KIND, nKind);
    SetWord(r.data(), AI_ROW_PARAM, nParam);
    SetWord(r.data(), AI_ROW_CHAIN, nChain);
    return r;
}

// The brain is driven through a real playable of the enemy kind. The table, the character and the
// brain live for one test, and most tests either bind a table built from MakeRow rows or reset the
// brain and set its fields by hand.
class ScriptAi : public playable::PlayableTest {
protected:
    void SetUp() override
    {
        playable::PlayableTest::SetUp();
        m_table = std::make_unique<CAiTable>();
        m_chara = NewPlayable();
        m_chara->SetKind(CAST_KIND_ENEMY);
        m_brain = std::make_unique<CScriptAI>();
        m_chara->SetBrain(m_brain.get());
    }
    void TearDown() override
    {
        // The character holds a bare pointer to the brain, so it is detached before the brain is
        // destroyed and before the base fixture tears the character down.
        m_chara->SetBrain(nullptr);
        m_brain.reset();
        playable::PlayableTest::TearDown();
    }
    // Reads an AI file (version word first) into the table and binds it.
    bool Bind(const AiFileSpec& spec, s32 nLevel = 1, size_t nCut = 0)
    {
        std::vector<u8> file = BuildAiFile(spec);
        // nCut drops bytes from the end only, so the version word stays readable and the failure
        // comes from the missing tail.
        file.resize(file.size() - nCut);
        s32 nVersion = 0;
        std::memcpy(&nVersion, file.data(), 4);
        // The version word is passed apart from the bytes that follow it. The file buffer is gone
        // once Bind returns, so later picks have to work from what the table itself holds.
        const bool bOk = ReadAiTable(nVersion, ByteView(file.data() + 4, file.size() - 4), m_table.get(), nullptr);
        // The table is bound even when the read failed, which lets a test look at how the brain
        // behaves on the table a refused file leaves behind. Start comes after the binding because
        // it refills the use counters of the bound rows.
        m_brain->BindTable(m_table.get(), nLevel, 1);
        m_brain->Start();
        // No Evaluate has run, so the situation is set by hand. Band 0 is one that a MakeRow row
        // allows, and without a matching bit the row would not pass.
        m_brain->nSituation = BRAIN_SIT_BAND0;
        return bOk;
    }
    static AiFileSpec Spec(std::vector<AiRow> rows)
    {
        AiFileSpec spec;
        const s32 d[3] = {300, 600, 900};
        std::memcpy(spec.abHead, d, sizeof(d));
        spec.actions = std::move(rows);
        return spec;
    }

    std::unique_ptr<CAiTable> m_table;
    playable::TestPlayable* m_chara = nullptr;
    std::unique_ptr<CScriptAI> m_brain;
};

TEST_F(ScriptAi, OnlyVersion101AndWholeFilesGiveRows)
{
    AiFileSpec spec = Spec({MakeRow(10)});
    EXPECT_TRUE(Bind(spec));
    EXPECT_EQ(m_brain->ActionCount(), 1);
    EXPECT_FLOAT_EQ(m_brain->afBand[0], 300.0f);
    // 1800 is 300 + 600 + 900, the sum of the three words Spec puts in the head, while the first
    // threshold is the first word alone.
    EXPECT_FLOAT_EQ(m_brain->afBand[3], 1800.0f);
    EXPECT_FLOAT_EQ(m_brain->afBand[4], 100900.0f);
    EXPECT_FLOAT_EQ(m_brain->fLockRange, 300.0f) << "rule 1: lock-on at distance 0";
    EXPECT_EQ(m_brain->PickRow(), 0);

    spec.nVersion = 100;
    EXPECT_FALSE(Bind(spec));
    // The same table object held one row a moment ago, so a count of 0 shows that a refused read
    // also clears the earlier rows.
    EXPECT_EQ(m_brain->ActionCount(), 0);
    EXPECT_EQ(m_brain->PickRow(), -1) << "no rows: nothing picked";

    spec.nVersion = 101;
    EXPECT_FALSE(Bind(spec, 1, 10)) << "a short file binds as an empty table";
    EXPECT_EQ(m_brain->PickRow(), -1);
}

TEST_F(ScriptAi, AStoredCountOf60ReadsFiftyRows)
{
    // Rows of weight 0 cannot be drawn, and only the last row is immediate. A pick of 49 therefore
    // proves that the reading went right up to the row cap and that the stored count of 60 did not
    // carry it further.
    std::vector<AiRow> rows(AI_ACTION_ROW_MAX, MakeRow(0));
    rows[49] = MakeRow(-1);
    AiFileSpec spec = Spec(rows);
    spec.nStoredCount = 60;
    ASSERT_TRUE(Bind(spec));
    EXPECT_EQ(m_brain->ActionCount(), AI_ACTION_ROW_MAX);
    EXPECT_EQ(m_brain->PickRow(), 49);
}

TEST_F(ScriptAi, WeightedPickFollowsTheRandomRemainder)
{
    Bind(Spec({MakeRow(10), MakeRow(30)}));
    for (u32 uState = 1; uState < 200; uState += 7) {
        RandomGen copy;
        copy.SetState(uState);
        // The weights sum to 40, so remainders 0 to 9 fall to row 0 and 10 to 39 to row 1. The
        // copy is seeded alike and foretells the draw, which holds only as long as the pick uses
        // the generator's first positive integer; an extra draw before it would break the test.
        const s32 r = copy.GetPositiveInt() % 40;
        GetRandomGen().SetState(uState);
        EXPECT_EQ(m_brain->PickRow(), r < 10 ? 0 : 1) << r;
    }
}

TEST_F(ScriptAi, ImmediateRowsZeroWeightsAndTheCandidateCap)
{
    Bind(Spec({MakeRow(10), MakeRow(0), MakeRow(-1), MakeRow(5)}));
    EXPECT_EQ(m_brain->PickRow(), 2) << "a passing -1 row wins over earlier candidates";

    Bind(Spec({MakeRow(-5), MakeRow(0)}));
    EXPECT_EQ(m_brain->PickRow(), -1) << "weights that sum to nothing pick nothing";

    // Each row weighs 1, so every candidate has the same chance and row 32 would turn up among the
    // 399 seeds if it were let in.
    std::vector<AiRow> rows(33, MakeRow(1));
    Bind(Spec(rows));
    for (u32 uState = 1; uState < 400; ++uState) {
        GetRandomGen().SetState(uState);
        const s32 j = m_brain->PickRow();
        ASSERT_GE(j, 0);
        EXPECT_LT(j, SCRIPT_AI_CANDIDATES) << "the 33rd passing row is not a candidate";
    }
}

TEST_F(ScriptAi, LevelsUseLimitsAndTheirRefill)
{
    // An immediate row limited to level 1 makes the level test visible at once: it is picked
    // whenever the level passes and nothing is picked when it fails.
    AiRow low = MakeRow(-1);
    SetWord(low.data(), AI_ROW_LEVEL_LOW, 1);
    SetWord(low.data(), AI_ROW_LEVEL_HIGH, 1);
    Bind(Spec({low}), 0);
    EXPECT_EQ(m_brain->PickRow(), 0) << "level 0 is compared as level 1";
    Bind(Spec({low}), 2);
    EXPECT_EQ(m_brain->PickRow(), -1);

    // Row 0 is immediate, so it wins for as long as it has uses left. The six rounds give row 0
    // twice and then row 1 four times, because row 1 is the only one left to draw.
    Bind(Spec({MakeRow(-1, 4, 0, 2, 0), MakeRow(3, 4, 0, -1, -1)}));
    s32 nFirst = 0;
    for (s32 i = 0; i < 6; ++i) {
        const s32 j = m_brain->PickRow();
        ASSERT_GE(j, 0);
        nFirst += j == 0 ? 1 : 0;
        // Picking and executing go together, since taking a row is what counts its use down.
        m_brain->ExecuteRow(j);
    }
    EXPECT_EQ(nFirst, 2) << "use limit 2: at most twice between starts";
    EXPECT_EQ(m_brain->PickRow(), 1) << "limit words -1 and -1 never run out";
    m_brain->Start();
    EXPECT_EQ(m_brain->PickRow(), 0) << "Start refills the counters";
}

TEST_F(ScriptAi, IntervalsComeFromTheBaseInterval)
{
    AiFileSpec spec = Spec({MakeRow(10)});
    LevelRow lv = {};
    // The four interval words are all 60, so it makes no difference which of them the current band
    // reads.
    for (s32 c = AI_LEVEL_INTERVAL; c < AI_LEVEL_INTERVAL + 4; ++c) {
        SetWord(lv.data(), c, 60);
    }
    spec.levels = {lv};
    Bind(spec);
    // The extremes start far outside the expected range, so the first sample replaces both.
    f32 fLow = 1e9f, fHigh = -1e9f;
    for (s32 i = 0; i < 500; ++i) {
        const f32 f = m_brain->NewInterval();
        fLow = std::min(fLow, f);
        fHigh = std::max(fHigh, f);
    }
    // A stored 60 gives a middle of 30 with a tenth either way, 27 to 33. The two tighter checks
    // below make sure the 500 samples really spread to both ends and do not sit at 30.
    EXPECT_GE(fLow, 27.0f);
    EXPECT_LE(fHigh, 33.0f);
    EXPECT_LT(fLow, 28.0f);
    EXPECT_GT(fHigh, 32.0f);
    m_brain->nSituation = BRAIN_SIT_DAMAGE;
    EXPECT_FLOAT_EQ(m_brain->NewInterval(), 0.0f) << "index 18 is zero in this table";
}

TEST_F(ScriptAi, ChainedRowsThinkFourTimesSoonerAndTheNextRowFollows)
{
    // Row 0 carries the chain word and row 1 has weight 0, so row 1 can be reached only by
    // following row 0 and not by a draw.
    AiFileSpec spec = Spec({MakeRow(-1, 4, 1000, -1, -1, 1), MakeRow(0, 4, 1000)});
    Bind(spec);
    // An interval of 1000 keeps the two short Think calls from reaching a new decision, so only
    // the clock moves.
    m_brain->fInterval = 1000.0f;
    m_brain->fElapsed = 0.0f;
    m_brain->Think(1.0f);
    EXPECT_FLOAT_EQ(m_brain->fElapsed, 1.0f);
    m_brain->ExecuteRow(0);
    EXPECT_EQ(m_brain->iCurRow, 0);
    EXPECT_FLOAT_EQ(m_brain->fActionTime, 1000.0f);
    m_brain->Think(1.0f);
    // The clock stood at 1 and one unit of time counts as four under the chained row: 1 + 4 * 1 =
    // 5.
    EXPECT_FLOAT_EQ(m_brain->fElapsed, 5.0f) << "a chained row's clock runs four times as fast";

    m_brain->ChooseAction();
    EXPECT_EQ(m_brain->iCurRow, 1) << "the next row follows even with weight 0";
    // Row 0 is put back as the current row so that the chain would lead to row 1 again if the
    // status did not prevent it. MakeRow allows situation type 0 only, so no row passes and the
    // current one stays.
    m_brain->iCurRow = 0;
    m_chara->SetCondition(2);
    m_brain->ChooseAction();
    EXPECT_EQ(m_brain->iCurRow, 0) << "status 2: no chain, and only situation type 8 holds";
}

TEST_F(ScriptAi, RowKindsSetTheBaseState)
{
    Bind(Spec({MakeRow(-1, 1, -1), MakeRow(0, 7, 2), MakeRow(0, 99)}));
    m_brain->fInterval = 12.0f;
    m_brain->ExecuteRow(0);
    EXPECT_EQ(m_brain->nState, 4) << "kind 1: move into band 1";
    EXPECT_FLOAT_EQ(m_brain->fActionTime, 12.0f) << "-1 takes the current interval";
    m_brain->ExecuteRow(1);
    EXPECT_EQ(m_brain->nState, 13) << "kind 7: step";
    // State 13 from the step is still set. The unknown kind leaves it alone, yet the row is
    // recorded as the current one.
    const s32 nBefore = m_brain->nState;
    m_brain->ExecuteRow(2);
    EXPECT_EQ(m_brain->nState, nBefore) << "a kind above 8 requests nothing";
    EXPECT_EQ(m_brain->iCurRow, 2);
}

TEST_F(ScriptAi, BandsStopDistancesAndStatesOfTheBase)
{
    CScriptAI& b = *m_brain;
    // No table is bound here, so the thresholds are those Reset gives, with the first at 350 and
    // the last at 3000, and not the 300 of the Spec head.
    b.Reset();
    b.SetSecondWord(m_chara);
    struct Case {
        f32 fDistance;
        u32 uBit;
        s32 nBand;
    };
    // 349 and 350 lie either side of the first threshold: a distance equal to it already belongs
    // to the farther band. The order matters for the last case, which sets no band bit and can
    // only report band 3 because the case before it left that value.
    const Case cases[] = {{349.0f, BRAIN_SIT_BAND0, 0}, {350.0f, BRAIN_SIT_BAND1, 1},
                          {999.0f, BRAIN_SIT_BAND2, 2}, {2999.0f, BRAIN_SIT_BAND3, 3},
                          {3000.0f, 0, 3}};
    for (const Case& c : cases) {
        b.fDistance = c.fDistance;
        b.Evaluate();
        EXPECT_EQ(b.nSituation & (BRAIN_SIT_BAND0 | BRAIN_SIT_BAND1 | BRAIN_SIT_BAND2 | BRAIN_SIT_BAND3), c.uBit)
            << c.fDistance;
        EXPECT_EQ(b.GetRangeClass(), c.nBand) << "at 3000 or more the band keeps its value";
    }
    // Approach 2 has a fixed stop distance whatever the seed, while approach 6 draws one above
    // 1000 and up to 3000, so several seeds are tried.
    for (u32 u = 1; u < 50; ++u) {
        GetRandomGen().SetState(u);
        b.StartApproach(2);
        EXPECT_FLOAT_EQ(b.fStopDistance, 10.0f);
        b.StartApproach(6);
        EXPECT_GT(b.fStopDistance, 1000.0f);
        EXPECT_LE(b.fStopDistance, 3000.0f);
    }
    for (s32 n : {9, 10, 12, 14, 15, 17, 18, 19}) {
        b.nState = n;
        b.Act();
        EXPECT_EQ(b.nState, 0) << n << " ends in the frame it runs";
    }
    b.nState = 11;
    for (s32 i = 0; i < 5; ++i) {
        b.Act();
    }
    EXPECT_EQ(b.nState, 11) << "state 11 never ends by itself";
}

TEST_F(ScriptAi, DirectedJumpKindsAndASeededRunRepeatsItsChoices)
{
    CScriptAI& b = *m_brain;
    b.Reset();
    b.SetSecondWord(m_chara);
    // With no rotation the character faces along +z, so the kinds are quarter turns from there:
    // kind 0 gives (0, 1) in x and z, kind 1 (1, 0), kind 2 (0, -1) and kind 3 (-1, 0).
    m_chara->SetRotationAndTarget(Vector4());
    const f32 kHalfPi = 1.5707964f;
    for (s32 k = 0; k <= 3; ++k) {
        // The state is cleared each time, so 13 has to come from this call and not from the
        // previous kind.
        b.nState = 0;
        b.StartDirectedJump(k);
        EXPECT_EQ(b.nState, 13);
        EXPECT_NEAR(b.vJumpDir.x, std::sin(f32(k) * kHalfPi), 1e-5f) << k;
        EXPECT_NEAR(b.vJumpDir.z, std::cos(f32(k) * kHalfPi), 1e-5f) << k;
    }
    b.StartDirectedJump(5);
    EXPECT_FLOAT_EQ(Vec4LengthSq3(b.vJumpDir), 0.0f) << "kind 5 jumps in place";
    // Kind 4 draws its heading from the game generator: one seed, one choice.
    std::vector<Vector4> runs[2];
    // Both runs start from the same generator state and draw four headings in the same order, so
    // they must agree entry by entry. The unit length shows that the heading is a real direction
    // and not the zero vector of kind 5.
    for (auto& run : runs) {
        GetRandomGen().SetState(99);
        for (s32 i = 0; i < 4; ++i) {
            b.StartDirectedJump(4);
            run.push_back(b.vJumpDir);
        }
    }
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_FLOAT_EQ(runs[0][i].x, runs[1][i].x) << i;
        EXPECT_FLOAT_EQ(runs[0][i].z, runs[1][i].z) << i;
        EXPECT_NEAR(Vec4LengthSq3(runs[0][i]), 1.0f, 1e-5f);
    }
}

TEST_F(ScriptAi, LockOnOnlyWithinTheLockRange)
{
    CScriptAI& b = *m_brain;
    b.Reset();
    b.SetSecondWord(m_chara);
    m_chara->S().fHp = 100.0f;  // a dead character never locks on
    playable::TestPlayable* pOther = NewPlayable();
    pOther->SetKind(CAST_KIND_PARTY);
    CCast* pHeld = nullptr;
    struct Case {
        f32 fLockRange, fDistance;
        s32 nState;
        bool bHeldBefore, bHeldAfter;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 0, false, false},    // the reset range never locks on
        {0.0f, 100.0f, 0, true, false},     // and drops a lock-on
        {500.0f, 100.0f, 0, false, true},   // within the range it locks on
        {500.0f, 500.0f, 0, true, false},   // at the range it lets go
        {500.0f, 100.0f, 7, true, false},   // circling never keeps a lock
    };
    for (const Case& t : cases) {
        // Each case starts without a lock and takes one only if it asks for it, so the result does
        // not depend on the case before.
        m_chara->RequestLockOff();
        if (t.bHeldBefore) {
            ASSERT_TRUE(m_chara->RequestLockOn(pOther));
        }
        b.pTarget = pOther;
        b.pTargetChara = pOther;
        b.fLockRange = t.fLockRange;
        b.fDistance = t.fDistance;
        b.nState = t.nState;
        b.nPrevState = t.nState;
        b.Act();
        EXPECT_EQ(m_chara->GetLockOnTarget(&pHeld), t.bHeldAfter)
            << t.fLockRange << " " << t.fDistance << " state " << t.nState;
    }
    // The last lock is dropped so that the character holds nothing on pOther when the fixture is
    // torn down.
    m_chara->RequestLockOff();
}

TEST_F(ScriptAi, AKeptTargetIsRechosenAfter150AndTheTimeRestartsOnlyOnAChange)
{
    CScriptAI& b = *m_brain;
    b.Reset();
    b.SetSecondWord(m_chara);  // an enemy: its target is the party leader
    playable::TestPlayable* pOld = NewPlayable();
    playable::TestPlayable* pLeader = NewPlayable();
    for (playable::TestPlayable* p : {pOld, pLeader}) {
        p->SetKind(CAST_KIND_PARTY);
        p->S().fHp = 100.0f;
    }
    m_links.pLeader = pLeader;
    b.pTarget = pOld;
    // The age is compared before the frame's time is added. 149 is below 150, so the target stays
    // and the time becomes 149.5; that still passes on the next call, which ends at 150.5; only
    // the third call finds 150 reached and chooses again.
    b.fTargetTime = 149.0f;
    b.PickTarget(0.5f);
    EXPECT_EQ(b.pTarget, pOld) << "kept below 150";
    b.PickTarget(1.0f);
    EXPECT_EQ(b.pTarget, pOld);
    EXPECT_FLOAT_EQ(b.fTargetTime, 150.5f);
    b.PickTarget(1.0f);
    EXPECT_EQ(b.pTarget, pLeader) << "re-chosen at 150";
    EXPECT_FLOAT_EQ(b.fTargetTime, 0.0f) << "a new target restarts the time";
    b.fTargetTime = 200.0f;
    b.PickTarget(1.0f);
    EXPECT_EQ(b.pTarget, pLeader);
    EXPECT_FLOAT_EQ(b.fTargetTime, 201.0f) << "the same target chosen again: the time runs on";
    // The link is cleared because it points at a playable of this test.
    m_links.pLeader = nullptr;
}

TEST_F(ScriptAi, AStuckApproachJumpsAlongItsHeading)
{
    CScriptAI& b = *m_brain;
    b.Reset();
    b.SetSecondWord(m_chara);
    m_chara->S().fHp = 100.0f;
    m_chara->S().fMoveSpeed = 40.0f;
    struct Case {
        f32 fTimer;
        f32 fMoved;
        bool bJump;
    };
    // A jump needs both a timer of at least 5 and a way from the start shorter than the move speed
    // of 40. 39 units after 5 count as stuck, 40 do not, and 4.9 is too early even without any
    // movement.
    const Case cases[] = {{4.9f, 0.0f, false}, {5.0f, 39.0f, true}, {5.0f, 40.0f, false}, {9.0f, 0.0f, true}};
    for (const Case& t : cases) {
        // Request bits stay set until they are cleared, so a jump asked in one case would
        // otherwise be read again in the next.
        m_chara->C().uRequestBits = 0;
        m_chara->SetPos(Vector4(t.fMoved, 0.0f, 0.0f, 1.0f));
        b.nState = b.nPrevState = 2;
        b.nSubMode = 0;
        b.nSituation = 0;
        b.fStateTimer = t.fTimer;
        // 500 is far beyond the stop distance of 10, so the approach is not ended by arrival
        // before the stuck test matters.
        b.fDistance = 500.0f;
        b.fStopDistance = 10.0f;
        b.vApproachStart = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        b.Act();
        EXPECT_EQ(m_chara->TestRequest(CHARA_REQ_JUMP), t.bJump) << t.fTimer << " moved " << t.fMoved;
    }
}

TEST_F(ScriptAi, CirclingDashesRoundTheTargetAtFourFifthsOfTheFirstThreshold)
{
    CScriptAI& b = *m_brain;
    b.Reset();
    b.SetSecondWord(m_chara);
    m_chara->S().fHp = 100.0f;
    m_chara->S().fMoveSpeed = 40.0f;
    m_chara->C().nActionCat = 2;
    const f32 r = 0.8f * b.afBand[0];
    ASSERT_FLOAT_EQ(r, 280.0f) << "the first threshold after a reset is 350";
    // fPeriod is the time of one full turn, 280 * pi / 40 or about 22. The circumference is 2 * pi
    // * 280, so the goal travels at 80, twice the move speed. A quarter turn takes it from (0,
    // -280) to (-280, 0), and a turn and a quarter must end at the same goal.
    const f32 fPeriod = r * 3.14159265f / 40.0f;
    struct Case {
        f32 fTimer;
        Vector4 pos;
        f32 x, z;  // the move asked
    };
    const Case cases[] = {
        {0.0f, Vector4(0.0f, 0.0f, -380.0f, 1.0f), 0.0f, 1.0f},          // goal (0, -280)
        {fPeriod * 0.25f, Vector4(-280.0f, 0.0f, 100.0f, 1.0f), 0.0f, -1.0f},  // goal (-280, 0)
        {fPeriod * 1.25f, Vector4(-280.0f, 0.0f, 100.0f, 1.0f), 0.0f, -1.0f},  // one turn later
    };
    // The positions are chosen 100 units from the goal along z alone, so the expected move is a
    // pure +z or -z and any error in the goal's angle shows in x.
    for (const Case& t : cases) {
        m_chara->SetPos(t.pos);
        m_chara->C().vMoveInput = Vector4();
        b.vTargetPos = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        b.nState = b.nPrevState = 7;
        b.fStateTimer = t.fTimer;
        b.Act();
        EXPECT_NEAR(m_chara->Core().vMoveInput.x, t.x, 1e-3f) << t.fTimer;
        EXPECT_NEAR(m_chara->Core().vMoveInput.z, t.z, 1e-3f) << t.fTimer;
        EXPECT_EQ(b.nState, 7) << "circling goes on";
    }
}

// A character whose attacks are available by type and whose requests are logged.
class ChoosyChara : public playable::TestPlayable {
public:
    // Only the answer matters to this test, so the output pointers are left unwritten.
    bool SelectAttack(s32 iType, s32*, s32*, s32*, s32*, f32*) override { return avail.count(iType) != 0; }
    bool RequestAttack(s32 iType) override
    {
        asked.push_back(iType);
        return true;
    }
    std::set<s32> avail;
    std::vector<s32> asked;
};

TEST_F(ScriptAi, TheAttackChoiceTakesOnlyPairsWhoseGatePassesElseABasicAttack)
{
    ChoosyChara c;
    c.S().fHp = 100.0f;
    CScriptAI& b = *m_brain;
    b.Reset();
    b.SetSecondWord(&c);
    b.pTarget = m_chara;
    struct Case {
        std::set<s32> avail;
        s32 nGate0, nGate1, nGate2;  // rates 4, 5 and 6 (band 0)
        s32 nWant;
    };
    const Case cases[] = {
        {{8, 0}, 100, 0, 0, 8},        // pair 0's gate passes: its available half
        {{9, 0}, 100, 0, 0, 9},
        {{10, 11, 0}, 100, 0, 0, 0},   // pair 1 gated out: a basic attack
        {{10, 0}, 0, 100, 0, 10},
        {{12, 1}, 0, 0, 100, 12},      // the band's gate opens pair 2
        {{1}, 100, 100, 100, 1},       // no pair available: the available basic attack
    };
    for (const Case& t : cases) {
        // A gate of 100 lets its pair through and one of 0 holds it back, so the outcome is the
        // same for all 20 seeds even though the choice draws random numbers. Attack types 8 and 9
        // form pair 0, 10 and 11 pair 1, and 12 belongs to pair 2.
        const s32 aRates[10] = {0, 0, -1, -1, t.nGate0, t.nGate1, t.nGate2, 0, 0, 0};
        c.avail = t.avail;
        for (u32 seed = 1; seed <= 20; ++seed) {
            GetRandomGen().SetState(seed);
            // The log is emptied for each seed, so a size of 1 means that StartAttack made exactly
            // one request.
            c.asked.clear();
            b.StartAttack(0, aRates);
            ASSERT_EQ(c.asked.size(), 1u);
            EXPECT_EQ(c.asked[0], t.nWant) << "seed " << seed;
            EXPECT_EQ(b.nState, 8);
        }
    }
    // c is destroyed at the end of this test while the brain lives on until the teardown, so the
    // brain is handed back to the fixture's character.
    b.SetSecondWord(m_chara);
}

}  // namespace

// A VS opponent facing a player who stands still within its reach: at every
// difficulty it keeps striking, never leaving a long gap between blows.
// Thinking every 9 time units (108 at level 1), a strike in four fifths of
// the decisions (half at level 1), with pauses of 10 (120 at level 1), a
// gap of 3000 frames of 0.5 would be a long run of decisions without one.
TEST_F(ScriptAi, TheDemoFighterKeepsStrikingAPlayerWhoStandsStill)
{
    // The game generator is shared, so its state is put back at the end and later tests do not
    // depend on this long run.
    const u32 uSavedRandom = GetRandomGen().GetState();
    const std::vector<u8> ai = BuildDemoFighterAiFile();
    s32 nVersion = 0;
    std::memcpy(&nVersion, ai.data(), 4);
    ASSERT_TRUE(ReadAiTable(nVersion, ByteView(ai.data() + 4, ai.size() - 4), m_table.get(), nullptr));
    playable::TestPlayable* pPlayer = NewPlayable();
    pPlayer->SetKind(CAST_KIND_PARTY);
    pPlayer->S().fHp = 100.0f;
    pPlayer->SetPos(Vector4(140.0f, 0.0f, 0.0f, 1.0f));
    m_chara->S().fHp = 100.0f;
    m_chara->SetPos(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    m_links.pLeader = pPlayer;
    constexpr s32 kFrames = 12000;
    constexpr s32 kLongestGap = 3000;
    for (s32 nLevel : {1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << "level " << nLevel);
        // Each level has its own fixed seed, which makes a failure repeatable.
        GetRandomGen().SetState(1234u + u32(nLevel));
        m_brain->BindTable(m_table.get(), nLevel, 1);
        m_brain->Start();
        s32 nStrikes = 0;
        s32 nLastStrike = 0;
        s32 nGap = 0;
        for (s32 f = 1; f <= kFrames; ++f) {
            // Each row taken counts its use down, the unlimited ones too.
            s32 nUsesBefore = 0;
            for (s32 j = 0; j < m_brain->ActionCount(); ++j) {
                // Strikes are seen from the outside by adding up the uses left in the rows of kind
                // 6. If the sum is lower after Think, a strike row was taken in that frame.
                nUsesBefore += m_brain->ActionWord(j, AI_ROW_KIND) == 6 ? m_brain->anUses[j] : 0;
            }
            m_brain->Think(0.5f);
            s32 nUsesAfter = 0;
            for (s32 j = 0; j < m_brain->ActionCount(); ++j) {
                nUsesAfter += m_brain->ActionWord(j, AI_ROW_KIND) == 6 ? m_brain->anUses[j] : 0;
            }
            if (nUsesAfter < nUsesBefore) {
                ++nStrikes;
                // The first gap counts from frame 0, so a slow first strike is measured as well.
                nGap = std::max(nGap, f - nLastStrike);
                nLastStrike = f;
            }
        }
        // The stretch after the last strike counts too. Without a single strike the gap would be
        // 12001 and fail the limit.
        nGap = std::max(nGap, kFrames + 1 - nLastStrike);
        EXPECT_EQ(m_brain->nBand, 0) << "the player stands within band 0";
        EXPECT_GE(nStrikes, 5);
        EXPECT_LE(nGap, kLongestGap) << "frames without a strike";
    }
    m_links.pLeader = nullptr;
    GetRandomGen().SetState(uSavedRandom);
}
