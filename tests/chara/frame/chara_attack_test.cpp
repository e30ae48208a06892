// Attack steps of the current action on a real character: hit rows
// launched over their windows with their lives, hit-stop, shot and push
// rows, the charge of the attack inputs, the pending request and the
// inputs marked outside attacks.
#include <cstring>
#include <memory>

#include "actor/catkobj.h"
#include "chara/chara_effect_bank.h"
#include "chara/shot_emitter.h"
#include "chara_fixture.h"

namespace charatest {
namespace {

// One recorded launch. fFrame is the action frame at which it was made, which lets a test compare
// the time of the launch as well as its life.
struct Launch {
    s32 nKind;
    s32 iRow;
    f32 fLife;
    f32 fFrame;
};

// The attack steps as the base runs them; the launches and attack
// requests are recorded.
class AttackChara : public TestChara {
public:
    AttackChara() : TestChara(CAST_KIND_ENEMY) {}
    // The qualified calls here and below go straight to CCharacter and pass over whatever
    // TestChara does for these steps.
    bool TakeAttackRequest(s32 iKind) override { return CCharacter::TakeAttackRequest(iKind); }
    bool IsInChargeWindow(bool* pbStarts) override { return CCharacter::IsInChargeWindow(pbStarts); }
    void UpdateCharge() override { CCharacter::UpdateCharge(); }
    void LaunchActionAttack(s32 nKind, s32 iRow, f32 fLife, s32 nLastId, CAtkObj** ppOut) override
    {
        // Recorded before the base call, which still runs and makes the real attack object, so a
        // test can look at both the record and the object.
        launches.push_back({nKind, iRow, fLife, C().fFrame});
        CCharacter::LaunchActionAttack(nKind, iRow, fLife, nLastId, ppOut);
    }
    // Only notes the type and reports success. No new action starts, so the entry set up by the
    // test stays the current one.
    bool RequestAttack(s32 iType) override
    {
        requested.push_back(iType);
        return true;
    }
    // The table is borrowed. The test that sets it must take it away again before the table is
    // destroyed.
    void SetComboTable(const CAtkComboTable* p) { m_pComboTable = p; }
    CAtkObj* RowAttack(size_t i) const { return i < m_ahRowAttack.size() ? m_ahRowAttack[i] : nullptr; }

    std::vector<Launch> launches;
    std::vector<s32> requested;
};

class AttackTest : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        SetCharaEffectBank(&m_bank);
        InitShotEmitters();
        m_pChara = std::make_unique<AttackChara>();
        m_pChara->SetCurAction(&m_entry);
        // Category 3 makes the character count as attacking; the charge test later switches to 0
        // to leave the attack.
        m_pChara->C().nActionCat = 3;
        m_pChara->C().nActionNo = 1;
        // One shape is enough for the rows made by HitRow, whose shape range is zero-filled and so
        // names shape 0.
        m_entry.hitShapes.resize(1);
        m_entry.hitShapes[0].fRadius = 10.0f;
    }
    void TearDown() override
    {
        // Emitters go first, then the character, and the effect bank is unset last, so it stays
        // available while the other two are torn down.
        ReleaseShotEmitters();
        m_pChara.reset();
        SetCharaEffectBank(nullptr);
        CharaTest::TearDown();
    }
    // Runs the frames 1..nLast, each step one frame.
    void RunFrames(s32 nLast, void (CCharacter::*pfnStep)())
    {
        for (s32 f = 1; f <= nLast; ++f) {
            m_pChara->C().fPrevFrame = static_cast<f32>(f - 1);
            m_pChara->C().fFrame = static_cast<f32>(f);
            (m_pChara.get()->*pfnStep)();
        }
    }
    AtkHitRow HitRow(f32 fStart, f32 fEnd, s32 nCount, f32 fInterval)
    {
        AtkHitRow row{};
        row.fStart = fStart;
        row.fEnd = fEnd;
        row.nHitCount = nCount;
        row.fInterval = fInterval;
        row.nPower = 10;
        return row;
    }

    NullBank m_bank;
    AtkActionEntry m_entry;
    std::unique_ptr<AttackChara> m_pChara;
};

TEST_F(AttackTest, HitRowLaunchesOverItsWindow)
{
    // Row times count in units of two action frames: start 5 is frame 10, and an interval of 2
    // puts the hits at 10, 14 and 18. The window ends at 2 * 10 + 1 = 21, and its 11 frames are
    // shared out as 11 / 3 for each hit.
    m_entry.hitRows = {HitRow(5.0f, 10.0f, 3, 2.0f)};
    RunFrames(30, &CCharacter::RunHitRows);
    const auto& l = m_pChara->launches;
    ASSERT_EQ(l.size(), 3u);
    const f32 afHit[3] = {10.0f, 14.0f, 18.0f};
    for (s32 j = 0; j < 3; ++j) {
        // Launched in the step that passes the hit frame; the life runs to
        // the sub-window's end.
        EXPECT_EQ(l[size_t(j)].fFrame, afHit[j] + 1.0f);
        EXPECT_NEAR(l[size_t(j)].fLife, afHit[j] + 11.0f / 3.0f - (afHit[j] + 1.0f), 1e-4f);
        EXPECT_EQ(l[size_t(j)].nKind, 1);
    }
    EXPECT_NE(m_pChara->RowAttack(0), nullptr);
}

TEST_F(AttackTest, SlowedSpanLengthensTheLifeAndLivesAreAtLeastOne)
{
    m_entry.hitRows = {HitRow(5.0f, 10.0f, 1, 0.0f)};  // one hit at 10, window to 21
    AtkSpeedRow slow{};
    slow.fFactor = 0.5f;
    slow.fStart = 7.0f;  // 14 .. 18 of the window
    slow.fEnd = 9.0f;
    m_entry.speedRows = {slow};
    RunFrames(12, &CCharacter::RunHitRows);
    ASSERT_EQ(m_pChara->launches.size(), 1u);
    // The hit at frame 10 is launched at 11, which leaves 10 frames up to 21. The four frames from
    // 14 to 18 pass at half speed and take eight, adding 4, so the life is 14.
    EXPECT_NEAR(m_pChara->launches[0].fLife, (21.0f - 11.0f) + 4.0f, 1e-4f);

    // A short window never gives a life below 1.
    m_pChara->launches.clear();
    m_entry.speedRows.clear();
    // The window runs from 10 to 11 and gives each of the two hits half a frame. The second hit,
    // at 10.5, would end at 11, the very frame of its launch, so its life of 0 is raised to 1.
    m_entry.hitRows = {HitRow(5.0f, 5.0f, 2, 0.25f)};
    RunFrames(12, &CCharacter::RunHitRows);
    ASSERT_EQ(m_pChara->launches.size(), 2u);
    EXPECT_FLOAT_EQ(m_pChara->launches[1].fLife, 1.0f);
}

TEST_F(AttackTest, RowsWithoutShapeOrCountLaunchNothing)
{
    AtkHitRow noShape = HitRow(5.0f, 10.0f, 3, 2.0f);
    // Shapes 4 to 6 do not exist, as the entry has just one. The second row has a valid shape but
    // a hit count of 0.
    noShape.nShapeFirst = 4;
    noShape.nShapeLast = 6;
    m_entry.hitRows = {noShape, HitRow(5.0f, 10.0f, 0, 2.0f)};
    RunFrames(30, &CCharacter::RunHitRows);
    EXPECT_TRUE(m_pChara->launches.empty());
}

TEST_F(AttackTest, HitStopShotAndPushRowsFireOnceAtTheirFrame)
{
    AtkHitStopRow stop{};
    stop.fStart = 5.0f;
    stop.fEnd = 8.0f;
    stop.fScale = 0.1f;
    m_entry.hitStopRows = {stop};
    // Start 5 is action frame 10, so nine frames must not trigger the stop and the tenth must. The
    // stop time is not doubled: it is 8 - 5 = 3.
    RunFrames(9, &CCharacter::RunHitStopRows);
    EXPECT_FALSE(IsHitStopActive());
    RunFrames(10, &CCharacter::RunHitStopRows);
    EXPECT_TRUE(IsHitStopActive());
    EXPECT_FLOAT_EQ(GetHitStopRecord().fStopScale, 0.1f);
    EXPECT_FLOAT_EQ(GetHitStopRecord().fStopTime, 3.0f);
    EXPECT_TRUE(IsHitStopExempt(m_pChara.get()));

    m_entry.shotPatterns.resize(1);
    AtkShotRow shot{};
    shot.fFire = 4.0f;
    shot.fLife = 10.0f;
    shot.afDir[2] = 1.0f;
    shot.nBurstFirst = -1;
    shot.nBurstLast = -1;
    AtkShotRow unused = shot;
    unused.nPatternFirst = -1;  // no emitter
    // Both rows pass their fire frame within the 20 frames, but the one without a pattern makes no
    // emitter, and the other makes one and not one for each later frame.
    m_entry.shotRows = {shot, unused};
    RunFrames(20, &CCharacter::RunShotRows);
    EXPECT_EQ(GetShotEmitterCount(), 1);

    AtkPushRow push{};
    push.fFrame = 3.0f;
    push.afPush[2] = 50.0f;
    push.fKeep = 0.9f;
    m_entry.pushRows = {push};
    // A quarter turn about y carries the forward push of 50 along z over to x. The full 50 is
    // still there at the end, so this step sets the speed and the keep factor without applying
    // that factor itself.
    m_pChara->SetRotation(Vector4(0, 3.14159265f / 2.0f, 0, 0));
    RunFrames(8, &CCharacter::RunPushRows);
    EXPECT_NEAR(m_pChara->C().vPushVel.x, 50.0f, 1e-3f);
    EXPECT_NEAR(m_pChara->C().vPushVel.z, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m_pChara->C().fPushKeep, 0.9f);
}

TEST_F(AttackTest, FollowRowAttacksKeepsTheObjectOnTheBody)
{
    m_entry.hitShapes[0].nSource = -1;
    m_entry.hitShapes[0].afOffset[2] = 30.0f;
    // The hit lies at frame 0 and its window is long, so two frames are enough to launch the
    // object and have it alive for the follow step.
    m_entry.hitRows = {HitRow(0.0f, 20.0f, 1, 0.0f)};
    m_pChara->SetHeight(100.0f);
    RunFrames(2, &CCharacter::RunHitRows);
    CAtkObj* pObj = m_pChara->RowAttack(0);
    ASSERT_NE(pObj, nullptr);
    m_pChara->SetPosition(Vector4(500, 0, 0, 0));
    // The object is placed anew from the body: x is the new 500, y the height of 100 and z the
    // shape's offset of 30.
    m_pChara->FollowRowAttacks();
    EXPECT_NEAR(pObj->GetPosition()->x, 500.0f, 1e-3f);
    EXPECT_NEAR(pObj->GetPosition()->y, 100.0f, 1e-3f);
    EXPECT_NEAR(pObj->GetPosition()->z, 30.0f, 1e-3f);
    // A dead object is let go; stopping the attachments ends live ones.
    m_pChara->StopAttackAttachments();
    EXPECT_FALSE(pObj->IsAlive());
    EXPECT_EQ(m_pChara->RowAttack(0), nullptr);
}

TEST_F(AttackTest, ChargeCompletesOnceAndSurvivesARelease)
{
    CharaCore& c = m_pChara->C();
    c.fChargeThreshold = 5.0f;
    // A value of 0 or more stands for an attack input in progress, and -1 for none.
    c.fAttackReq[0] = 2.0f;
    c.fAttackReq[1] = -1.0f;
    for (s32 i = 0; i < 5; ++i) {
        m_pChara->UpdateCharge();
    }
    EXPECT_EQ(c.bChargeDone[0], 1);
    // The whole list is compared, so a second request after the threshold is reached would fail as
    // well.
    EXPECT_EQ(m_pChara->requested, std::vector<s32>{12});
    c.fAttackReq[0] = -1.0f;
    m_pChara->UpdateCharge();
    EXPECT_EQ(c.bChargeDone[0], 1);  // kept inside the attack
    EXPECT_FLOAT_EQ(c.fChargeTime[0], 0.0f);
    c.nActionCat = 0;
    m_pChara->UpdateCharge();
    EXPECT_EQ(c.bChargeDone[0], 0);
    // The entry has no input row, so there is no charge to complete; the large value keeps a real
    // charge time from ever reaching it.
    EXPECT_FLOAT_EQ(m_pChara->GetChargeTime(), 99999.0f);
}

TEST_F(AttackTest, ChargeStepAppliesTheSwitchAndSnapEvents)
{
    CharaCore& c = m_pChara->C();
    c.fAttackReq[0] = c.fAttackReq[1] = -1.0f;
    AtkFrameEvent sw{};
    sw.nKind = 7;
    sw.fEnd = -1.0f;
    const f32 fSel = 2.0f;
    // The two values of this event are stored crosswise: the selector is a float whose bits sit in
    // uValue, and the scale is an integer whose bits sit in afValue[0]. Copying the bytes keeps
    // the bits, where an assignment would convert the number.
    std::memcpy(&sw.uValue, &fSel, sizeof(fSel));
    const s32 nScale = 3;
    std::memcpy(&sw.afValue[0], &nScale, sizeof(nScale));
    AtkFrameEvent snap{};
    snap.nKind = 6;
    snap.fStart = 5.0f;
    snap.fEnd = -1.0f;
    snap.afValue[0] = 40.0f;
    m_entry.frameEvents = {sw, snap};
    m_pChara->SetPosition(Vector4(100, 0, 0, 0));
    // The snap's start of 5 is frame 10, which this step passes, so the body moves by 40 from 100
    // to 140. The switch began at 0 and, with an end of -1, still holds at frame 11.
    c.fPrevFrame = 10.0f;
    c.fFrame = 11.0f;
    m_pChara->UpdateCharge();
    EXPECT_EQ(c.nChargeSelector, 2);
    EXPECT_FLOAT_EQ(c.fChargeScale, 3.0f);
    EXPECT_NEAR(m_pChara->GetPosition()->x, 140.0f, 1e-3f);
    // Without events the selector and scale go back to 0 and 1.
    m_entry.frameEvents.clear();
    m_pChara->UpdateCharge();
    EXPECT_EQ(c.nChargeSelector, 0);
    EXPECT_FLOAT_EQ(c.fChargeScale, 1.0f);
}

TEST_F(AttackTest, ChargeWindowJumpFrameAndLevel)
{
    AtkInputRow in{};
    in.fStart = 5.0f;
    in.fEnd = 10.0f;
    in.fCharge = 30.0f;
    // Kind 3 belongs to the second attack input: the level is found at index 1, and index 0 stays
    // at 0.
    in.nInputKind = 3;
    in.nLevel = 4;
    m_entry.inputRows = {in};
    CharaCore& c = m_pChara->C();
    EXPECT_FLOAT_EQ(m_pChara->GetChargeTime(), 30.0f);
    EXPECT_FLOAT_EQ(m_pChara->GetChargeLevelValue(1), 4.0f);
    EXPECT_FLOAT_EQ(m_pChara->GetChargeLevelValue(0), 0.0f);
    m_pChara->SetOwnStep(1.0f);
    struct Case {
        f32 fPrev, fCur;
        bool bIn, bStarts;
    } cases[] = {
        {5, 6, false, false}, {8, 9, true, true}, {10, 11, true, true}, {15, 16, true, false}, {21, 22, false, false},
    };
    for (const Case& k : cases) {
        c.fPrevFrame = k.fPrev;
        c.fFrame = k.fCur;
        bool bStarts = true;
        EXPECT_EQ(m_pChara->IsInChargeWindow(&bStarts), k.bIn) << k.fCur;
        EXPECT_EQ(bStarts, k.bStarts) << k.fCur;
    }
    // A running charge time alone gives no jump. Once the charge is marked done the jump goes to
    // the row's end, 2 * 10 = 20, unless the row forbids it; -1 means no jump.
    c.fChargeTime[1] = 1.0f;
    EXPECT_FLOAT_EQ(m_pChara->GetChargeJumpFrame(1.0f), -1.0f);
    c.bChargeDone[1] = 1;
    EXPECT_FLOAT_EQ(m_pChara->GetChargeJumpFrame(1.0f), 20.0f);
    m_entry.inputRows[0].nNoJump = 1;
    EXPECT_FLOAT_EQ(m_pChara->GetChargeJumpFrame(1.0f), -1.0f);
}

TEST_F(AttackTest, TakeAttackRequestWaitsForTheRowEnd)
{
    CharaCore& c = m_pChara->C();
    // With -1 in both fields nothing is pending, so there is nothing to take.
    c.nReqAttackType = -1;
    c.nReqAttackType2 = -1;
    EXPECT_FALSE(m_pChara->TakeAttackRequest(0));
    AtkAttackRow row{};
    row.fRowEnd = 20.0f;
    m_entry.attackRows = {row};
    c.nReqAttackType = 0;
    c.fFrame = 10.0f;
    EXPECT_FALSE(m_pChara->TakeAttackRequest(0));  // before the row's end
}

TEST_F(AttackTest, InputAcceptFromTheOpeningRows)
{
    auto table = std::make_unique<CAtkComboTable>();
    *table = CAtkComboTable{};
    m_pChara->SetComboTable(table.get());
    CharaCore& c = m_pChara->C();
    // Both flags start at 1, so the zeros below show that an empty table clears them and does not
    // just leave them alone.
    c.bInputAccept[0] = c.bInputAccept[1] = 1;
    m_pChara->InitInputAccept();
    EXPECT_EQ(c.bInputAccept[0], 0);
    EXPECT_EQ(c.bInputAccept[1], 0);
    // Code 14 opens the first input and code 15 the second. They are found at different steps of
    // the opening row, and each call works out both flags afresh, so removing the 14 closes the
    // first input again.
    table->aaaSteps[1][0][4].nCode = 14;
    m_pChara->InitInputAccept();
    EXPECT_EQ(c.bInputAccept[0], 1);
    EXPECT_EQ(c.bInputAccept[1], 0);
    table->aaaSteps[1][0][4].nCode = 0;
    table->aaaSteps[0][0][12].nCode = 15;
    m_pChara->InitInputAccept();
    EXPECT_EQ(c.bInputAccept[0], 0);
    EXPECT_EQ(c.bInputAccept[1], 1);
    // The table is local to this test and is gone before TearDown destroys the character, so the
    // pointer must not stay behind.
    m_pChara->SetComboTable(nullptr);
}

}  // namespace
}  // namespace charatest
