// A character's action motions on a real body row: the start frame of the
// dash run, the damage motions' offsets and the playback values the row
// receives.
#include <cstring>

#include "chara/ccharacter.h"
#include "graphics/kmd/modelinst/modelinst_fixture.h"

namespace {

// Drives SetAction on a character with one body model and checks which frame, speed and end frame
// its motion then has. The tests write rows into the character's own action table and motions into
// the slots those rows name, spawn the character, then switch actions and read the playback back.
// Loop-back and end frames are stored at half the played value, so 2 in a row plays as 4, while
// speed is taken as stored.
class MotionChara : public CCharacter {
public:
    MotionChara()
    {
        Reset();
        SetKind(CAST_KIND_PARTY);
    }
    ~MotionChara() override { Release(); }
    CActionTable& Own() { return m_ownActionTable; }
};

// Words 1 to 7 stay at -1 and word 0 names the motion slot. The three floats are copied bit for
// bit starting at word 9, and word 8 stays zero.
ActionRow Row(s32 nSlot, f32 fLoopBack, f32 fEnd, f32 fSpeed)
{
    ActionRow row{};
    for (s32 i = 0; i < 8; ++i) {
        row.anWord[i] = -1;
    }
    row.anWord[0] = nSlot;
    const f32 af[3] = {fLoopBack, fEnd, fSpeed};
    std::memcpy(&row.anWord[9], af, sizeof(af));
    return row;
}

class ActionMotion : public ModelInstTest {
protected:
    void SetUp() override
    {
        ModelInstTest::SetUp();
        m_pRun = Motion(JointBody(40, {"root"}));
        m_pOther = Motion(JointBody(40, {"root"}));
        m_chara = std::make_unique<MotionChara>();
        const s32 counts[3] = {0, 0, 1};  // row 2: the body
        m_chara->CreateModelRows(3, nullptr, 0, counts);
        CModelSetup setup;
        setup.nRow = 2;
        setup.pModel = Build(SkinnedModel());
        m_chara->SetModel(setup);
        ClearActionTable(&m_chara->Own());
        m_chara->BindActionData();
    }
    void TearDown() override
    {
        // The character goes before the base fixture, whose model and motions it was given.
        m_chara.reset();
        ModelInstTest::TearDown();
    }
    f32 BodyFrame() { return m_chara->GetMotionFrame(2); }

    CKmo* m_pRun = nullptr;
    CKmo* m_pOther = nullptr;
    std::unique_ptr<MotionChara> m_chara;
};

TEST_F(ActionMotion, DashRunKeepsTheFrameOfTheSameBodyMotion)
{
    MotionChara& c = *m_chara;
    c.Own().aRows[7] = Row(0, 0.0f, -1.0f, 1.0f);  // dash start
    c.Own().aRows[8] = Row(1, 0.0f, -1.0f, 1.0f);  // dash run: another slot, the same motion
    c.GetOwnMotionTable()[0] = m_pRun;
    c.GetOwnMotionTable()[1] = m_pRun;
    c.Spawn();
    c.SetAction(2, 0, nullptr, -1, false);
    ASSERT_EQ(c.GetModelInst(2, -1)->GetMotion(0), m_pRun);
    c.SetMotionFrame(6.0f, 2);
    // Both slots hold the same motion and both rows the same frames, so the switch carries frame 6
    // over instead of restarting at 0.
    c.SetAction(2, 1, nullptr, -1, false);
    EXPECT_FLOAT_EQ(BodyFrame(), 6.0f) << "no jump in frame";
    EXPECT_FLOAT_EQ(c.Core().fFrame, 6.0f);
    EXPECT_FLOAT_EQ(c.Core().fPrevFrame, 5.0f);

    // Another body motion, or other frames, start from the loop-back frame.
    c.GetOwnMotionTable()[1] = m_pOther;
    c.SetAction(2, 0, nullptr, -1, false);
    c.SetMotionFrame(6.0f, 2);
    c.SetAction(2, 1, nullptr, -1, false);
    EXPECT_FLOAT_EQ(BodyFrame(), 0.0f);
    c.GetOwnMotionTable()[1] = m_pRun;
    c.Own().aRows[8] = Row(1, 2.0f, -1.0f, 1.0f);
    // Row 8 now loops back to 2 where row 7 has 0, so the run starts at 2 x 2 = 4 although the
    // motion is the same.
    c.SetAction(2, 0, nullptr, -1, false);
    c.SetMotionFrame(6.0f, 2);
    c.SetAction(2, 1, nullptr, -1, false);
    EXPECT_FLOAT_EQ(BodyFrame(), 4.0f) << "loop-back 2 stored, 4 played";
    // With the no-blend flag a dash always keeps the frame.
    c.SetMotionFrame(9.0f, 2);
    c.SetAction(2, 2, nullptr, -1, true);
    EXPECT_FLOAT_EQ(BodyFrame(), 9.0f);
}

TEST_F(ActionMotion, DamageOffsetsAndSpeed)
{
    MotionChara& c = *m_chara;
    // Stored 1 plays as 2 and action (6, 42) adds 3 frames, giving 5; (6, 14) has no such offset
    // and starts at 2.
    c.Own().aRows[69] = Row(0, 1.0f, -1.0f, 0.5f);  // (6, 42)
    c.Own().aRows[57] = Row(1, 1.0f, 15.0f, 2.0f);  // (6, 14)
    c.GetOwnMotionTable()[0] = m_pRun;
    c.GetOwnMotionTable()[1] = m_pOther;
    c.Spawn();
    c.SetAction(6, 42, nullptr, -1, false);
    EXPECT_FLOAT_EQ(BodyFrame(), 5.0f) << "loop-back 2 plus 3";
    EXPECT_FLOAT_EQ(c.GetMotionSpeed(2), 0.5f);
    EXPECT_FLOAT_EQ(c.Core().fMotionSpeed, 0.5f);
    c.SetAction(6, 14, nullptr, -1, false);
    EXPECT_FLOAT_EQ(BodyFrame(), 2.0f);
    // The stored end of 15 is doubled like the loop-back.
    EXPECT_FLOAT_EQ(c.GetMotionEndFrame(2), 30.0f);
    EXPECT_EQ(c.GetModelInst(2, -1)->GetMotion(0), m_pOther);
}

}  // namespace
