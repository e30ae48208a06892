// Movement against the field on a fake field: the early exit, walls with
// and without sliding, inside corners, ledges, steps, ceilings, and the
// single probes.
#include <cmath>

#include "fake_field.h"
#include "hits_fixture.h"

namespace hitstest {
namespace {

// Runs MoveAgainstField and the single probes of a HitChara over the fake field, and checks touch
// flags, end points and attributes. The height log and sweep counters show which queries a move
// made. SetUp has to run the base first, because that installs its own stage link, which the field
// stage then replaces. Move packs one query and leaves the attributes and wall contacts in members
// for the test to read. Log and counters keep growing until a test clears them.
class Field : public HitsTest {
protected:
    void SetUp() override
    {
        HitsTest::SetUp();
        SetCharaStageLinks(&m_fieldStage);
        m_chara = std::make_unique<HitChara>();
        // any non-null controller: the stage link hands out the fake field
        m_chara->SetFieldCtrl(&m_worldField);
        m_chara->SetRadius(30.0f);
    }
    void TearDown() override
    {
        // The character goes first, while the cast lists and arenas that the base releases still
        // exist.
        m_chara.reset();
        HitsTest::TearDown();
    }
    u32 Move(const Vector4& a, const Vector4& b, Vector4* pOut, u8 bCoarse = 0, f32 fRadius = 30.0f)
    {
        CharaMoveQuery q;
        q.Set(a, b, m_pCast, fRadius, 1, bCoarse, 0, 5.0f);
        // No surface in these tests uses 0xFFFF, so an attribute the move did not write stands
        // out.
        m_groundAttr = 0xFFFF;
        m_wallAttr = 0xFFFF;
        return m_chara->MoveAgainstField(q, pOut, &m_groundAttr, &m_wallAttr, 0.0f, m_wallContact, true);
    }

    FakeField m_field;
    CCharaWorldField m_worldField;  // the field handle the character holds
    FieldStage m_fieldStage{&m_field};
    std::unique_ptr<HitChara> m_chara;
    // Stays null except in CeilingCapsTheHeight, which needs a body with a height.
    CCast* m_pCast = nullptr;
    u32 m_groundAttr = 0;
    u32 m_wallAttr = 0;
    // After a wall hit, [0] holds the wall's normal and [1] the contact point.
    Vector4 m_wallContact[2];
};

// The body sinks 1.5 into the ground it stands on, and two height queries are enough to put it
// back at 0. The empty wall counter shows that no sweep ran.
TEST_F(Field, StandingOnFlatGroundReturnsAtOnce)
{
    Vector4 out;
    const u32 f = Move(Vector4(10.0f, 0.0f, 10.0f, 0.0f), Vector4(10.0f, -1.5f, 10.0f, 0.0f), &out);
    EXPECT_EQ(f, TOUCH_HIT_GROUND);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.x, 10.0f);
    EXPECT_EQ(m_field.heightLog.size(), 2u) << "only the two early-exit queries";
    EXPECT_EQ(m_field.anSweeps[CHARA_MESH_WALL], 0);
}

TEST_F(Field, VerticalMoveSkipsTheHorizontalSweep)
{
    Vector4 out;
    const u32 f = Move(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 50.0f, 0.0f, 0.0f), &out);
    EXPECT_EQ(f, 0u) << "rising 50 never snaps to the ground";
    EXPECT_FLOAT_EQ(out.y, 50.0f);
    // the vertical sweep only: start and end reference, no hit
    EXPECT_EQ(m_field.anSweeps[CHARA_MESH_WALL], 2);
}

TEST_F(Field, GroundSamplingOrder)
{
    Vector4 out;
    // Starting 30 above the ground keeps the early exit from answering, which would leave two log
    // entries instead of twelve.
    Move(Vector4(0.0f, 30.0f, 0.0f, 0.0f), Vector4(0.0f, 25.0f, 0.0f, 0.0f), &out, 0, 100.0f);
    // Hs, Ht, Hf, He, then the eight samples from (0, -r) clockwise to (-0.707r, -0.707r)
    ASSERT_EQ(m_field.heightLog.size(), 12u);
    // The samples lie on a ring at 0.99 of the radius: 99 for 100 here, 49.5 for 50 in the ledge
    // test.
    const f32 r = 99.0f;
    const f32 d = 0.707f * r;
    const f32 expect[8][2] = {{0.0f, -r}, {d, -d}, {r, 0.0f}, {d, d}, {0.0f, r}, {-d, d}, {-r, 0.0f}, {-d, -d}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(m_field.heightLog[4 + i].x, expect[i][0], 1e-3f) << i;
        EXPECT_NEAR(m_field.heightLog[4 + i].z, expect[i][1], 1e-3f) << i;
        EXPECT_FLOAT_EQ(m_field.heightLog[4 + i].y, 30.0f + 5.0f) << "the higher of E and F, plus the lift";
    }
    // Without this the second move's queries would be added to the first twelve and the indices
    // below would be off.
    m_field.heightLog.clear();
    Move(Vector4(0.0f, 30.0f, 0.0f, 0.0f), Vector4(0.0f, 25.0f, 0.0f, 0.0f), &out, 1, 100.0f);
    ASSERT_EQ(m_field.heightLog.size(), 8u) << "coarse: four samples";
    // Entry 5 is the second sample. Finding it straight out along x shows that the coarse ring
    // steps by quarter turns, leaving out the diagonal found there in the full ring.
    EXPECT_NEAR(m_field.heightLog[5].x, r, 1e-3f);
}

TEST_F(Field, WallsStopAndSlide)
{
    m_field.walls.push_back({Vector4(100.0f, 0.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), Vector4(), 9});
    Vector4 out;
    // head-on (c = -1): stopped, no slide
    u32 f = Move(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(200.0f, 0.0f, 0.0f, 0.0f), &out);
    EXPECT_EQ(f, TOUCH_HIT_WALL | TOUCH_HIT_GROUND);
    EXPECT_NEAR(out.x, 70.0f, 1e-3f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
    EXPECT_EQ(m_wallAttr, 9u);
    EXPECT_FLOAT_EQ(m_wallContact[0].x, -1.0f);
    EXPECT_NEAR(m_wallContact[1].x, 100.0f, 1e-3f);
    EXPECT_EQ(m_groundAttr, 5u);

    // at 45 degrees: slid along the wall by the remaining length x |cos|
    f = Move(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(200.0f, 0.0f, 200.0f, 0.0f), &out);
    EXPECT_EQ(f, TOUCH_HIT_WALL | TOUCH_HIT_GROUND);
    // The whole move is about 282.8 long and stops after 99.0 at (70, 70). The remaining 183.8
    // times 0.707 gives 130, so the slide ends at z 200, the z that was asked for.
    const f32 fRemaining = std::sqrt(2.0f) * 200.0f - std::sqrt(2.0f) * 70.0f;
    EXPECT_NEAR(out.x, 70.0f, 1e-3f);
    EXPECT_NEAR(out.z, 70.0f + fRemaining * std::sqrt(0.5f), 1e-2f);

    // almost head-on (c <= -0.99): not slid
    f = Move(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(200.0f, 0.0f, 20.0f, 0.0f), &out);
    EXPECT_NEAR(out.z, 7.0f, 1e-3f) << "stopped where the sweep stopped";
}

TEST_F(Field, NormalAlongTheMoveIsNotSlid)
{
    // a wall whose reported normal points along the move (c >= 0)
    m_field.walls.push_back({Vector4(100.0f, 0.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f),
                             Vector4(0.6f, 0.0f, 0.8f, 1.0f), 0});
    Vector4 out;
    Move(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(200.0f, 0.0f, 100.0f, 0.0f), &out);
    EXPECT_NEAR(out.x, 70.0f, 1e-3f);
    EXPECT_NEAR(out.z, 35.0f, 1e-3f);
}

// The first wall stops the body at (70, 52.5), and sliding on towards z 150 runs into the second
// wall, which holds the centre at z 70. The move is then given up and the start returned, not the
// first stopping point, though the wall flag stays set.
TEST_F(Field, InsideCornerRefusesTheMove)
{
    m_field.walls.push_back({Vector4(100.0f, 0.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), Vector4(), 0});
    m_field.walls.push_back({Vector4(0.0f, 0.0f, 100.0f, 0.0f), Vector4(0.0f, 0.0f, -1.0f, 0.0f), Vector4(), 0});
    Vector4 out;
    const u32 f = Move(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(200.0f, 0.0f, 150.0f, 0.0f), &out);
    EXPECT_TRUE((f & TOUCH_HIT_WALL) != 0);
    EXPECT_NEAR(out.x, 0.0f, 1e-3f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m_wallContact[0].z, -1.0f) << "the second wall's contact";
}

TEST_F(Field, LedgeSamplesPullBackByAFifth)
{
    m_field.ground = {{-1000.0f, -1000.0f, 100.0f, 1000.0f, 0.0f}};
    Vector4 out;
    const f32 r = 49.5f;
    const f32 d = 0.707f * r;
    u32 f = Move(Vector4(90.0f, 0.0f, 0.0f, 0.0f), Vector4(95.0f, 0.0f, 0.0f, 0.0f), &out, 0, 50.0f);
    EXPECT_EQ(f, TOUCH_HIT_GROUND);
    // The ring reaches x 144.5 straight out and about 130 on the two diagonals, all past the edge
    // at 100. The pulls are 9.9 and twice 7.0, so x ends near 71.1; the z parts of the diagonals
    // cancel.
    EXPECT_NEAR(out.x, 95.0f - 0.2f * r - 2.0f * 0.2f * d, 1e-3f) << "three samples over the edge add up";
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
    f = Move(Vector4(90.0f, 0.0f, 0.0f, 0.0f), Vector4(95.0f, 0.0f, 0.0f, 0.0f), &out, 1, 50.0f);
    EXPECT_NEAR(out.x, 95.0f - 0.2f * r, 1e-3f) << "coarse: only the sample straight out";
}

TEST_F(Field, StepIsTakenOnlyWhenFlat)
{
    m_field.ground = {{-1000.0f, -1000.0f, 1000.0f, 1000.0f, 0.0f, 0.0f, 5},
                      {120.0f, -1000.0f, 1000.0f, 1000.0f, 20.0f, 0.0f, 8}};
    Vector4 out;
    u32 f = Move(Vector4(95.0f, 30.0f, 0.0f, 0.0f), Vector4(95.0f, 25.0f, 0.0f, 0.0f), &out, 0, 50.0f);
    EXPECT_EQ(f, TOUCH_HIT_GROUND);
    EXPECT_FLOAT_EQ(out.y, 20.0f);
    EXPECT_EQ(m_groundAttr, 5u) << "the attribute under E, not the step's";

    // a slope edge: the sample further out disagrees by more than 0.05
    m_field.ground[1].fSlopeX = 1.0f;
    f = Move(Vector4(95.0f, 30.0f, 0.0f, 0.0f), Vector4(95.0f, 25.0f, 0.0f, 0.0f), &out, 0, 50.0f);
    // The sample at x 144.5 now finds 44.5 and the diagonals about 30, so the step is refused and
    // the body stays in the air at 25.
    EXPECT_EQ(f, 0u);
    EXPECT_FLOAT_EQ(out.y, 25.0f);
}

TEST_F(Field, CeilingCapsTheHeight)
{
    HitChara body;
    body.SetHeight(100.0f);
    m_pCast = &body;
    m_field.roofs.push_back(150.0f);
    Vector4 out;
    const u32 f = Move(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 30.0f, 0.0f, 0.0f), &out);
    EXPECT_EQ(f, TOUCH_HIT_ROOF);
    // This comes to 19.5, so the rise of 30 is cut short rather than refused. That is still well
    // above the ground, hence the roof flag alone.
    EXPECT_FLOAT_EQ(out.y, 150.0f - 130.0f - 0.5f);
}

TEST_F(Field, NoGridNoGround)
{
    m_field.bGrid = false;
    Vector4 out;
    const u32 f = Move(Vector4(0.0f, 5.0f, 0.0f, 0.0f), Vector4(10.0f, 0.0f, 0.0f, 0.0f), &out);
    EXPECT_EQ(f, 0u);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    // Preset to 3 so that the 0 below proves the call writes it. The ground rectangle is still in
    // place and would have given 5.
    u32 a = 3;
    EXPECT_EQ(m_chara->GetGroundHeight(Vector4(), &a, true), -FLT_MAX);
    EXPECT_EQ(a, 0u);
}

TEST_F(Field, SingleProbes)
{
    m_field.bGroundMesh = true;
    m_field.fGroundMeshY = 10.0f;
    CharaMoveQuery q;
    q.Set(Vector4(5.0f, 50.0f, 5.0f, 0.0f), Vector4(5.0f, -50.0f, 5.0f, 0.0f), nullptr, 50.0f, 1, 0, 0, 0.0f);
    Vector4 p;
    Vector4 n;
    u32 a = 0;
    EXPECT_EQ(m_chara->ProbeGroundBelow(q, &p, &n, &a, true), TOUCH_HIT_GROUND);
    EXPECT_FLOAT_EQ(p.y, 10.0f);
    EXPECT_FLOAT_EQ(n.y, 1.0f) << "normalised";
    EXPECT_EQ(a, 77u);
    // height form: the grid's ground (0) is above the end (-50)
    EXPECT_EQ(m_chara->ProbeGroundBelow(q, &p, nullptr, &a, true), TOUCH_HIT_GROUND);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // An end at 1 stays above the grid's ground at 0, so nothing is touched.
    q.vEnd.y = 1.0f;
    EXPECT_EQ(m_chara->ProbeGroundBelow(q, &p, nullptr, &a, true), 0u);
    EXPECT_FLOAT_EQ(p.y, 1.0f) << "the out point starts as the end";

    m_field.walls.push_back({Vector4(100.0f, 0.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), Vector4(), 4});
    q.Set(Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(200.0f, 0.0f, 0.0f, 0.0f), nullptr, 30.0f, 1, 0, 0, 0.0f);
    EXPECT_EQ(m_chara->ProbeWall(q, &p, &n, &a, 0.0f, true), TOUCH_HIT_WALL);
    EXPECT_NEAR(p.x, 70.0f, 1e-3f);
    EXPECT_EQ(a, 4u);
    EXPECT_FLOAT_EQ(m_chara->GetGroundHeight(Vector4(), &a, false), 0.0f);

    // no field controller: no probe answers
    m_chara->SetFieldCtrl(nullptr);
    EXPECT_EQ(m_chara->ProbeWall(q, &p, &n, &a, 0.0f, true), 0u);
}

}  // namespace
}  // namespace hitstest

namespace hitstest {
namespace {

// The early exit's ground answers only the early exit: a body carried over
// an edge where no ground is found reports no ground contact.
TEST_F(Field, EarlyExitGroundIsNotCarriedIntoTheMove)
{
    m_field.ground = {{-1000.0f, -1000.0f, 0.0f, 1000.0f, 0.0f}};
    Vector4 out;
    // The start at x -1 stands on the ground, which ends at x 0. With a radius of 1, no sample
    // around x 200 can reach back to it.
    const u32 f = Move(Vector4(-1.0f, 0.0f, 0.0f, 0.0f), Vector4(200.0f, 0.0f, 0.0f, 0.0f), &out, 0, 1.0f);
    EXPECT_EQ(f & TOUCH_HIT_GROUND, 0u);
}

}  // namespace
}  // namespace hitstest
