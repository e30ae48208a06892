#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <cfloat>
#include <cmath>
#include <thread>

#include "stage/cfieldctrl.h"
#include "stage/stage_shot_links.h"
#include "stage_fixture.h"
#include "tools/height_grid_writer.h"

namespace {

// A flat grid: cells 10 x 10 from (-200, -200), base -100, one layer;
// column c has height value aColumn(c) (100 is y = 0), attribute 1.
template <class F>
std::vector<u8> FlatGrid(u32 uColumns, F height)
{
    CHeightGridWriter w(TitGridHeader{1.0f, -200.0f, -100.0f, -200.0f, 10.0f, 1000.0f, 10.0f, 0});
    const s32 l = w.AddLayer(-200.0f, -200.0f, uColumns, 40);
    for (u32 c = 0; c < uColumns; ++c) {
        for (u32 r = 0; r < 40; ++r) {
            w.SetCell(l, c, r, height(-200.0f + 10.0f * static_cast<f32>(c)), 1);
        }
    }
    return w.Build();
}
std::vector<u8> FloorGrid()
{
    return FlatGrid(40, [](f32) -> u16 { return 100; });
}

class FieldProbeTest : public StageMemTest {
protected:
    void SetUp() override
    {
        StageMemTest::SetUp();
        m_field.Init();
    }
    void TearDown() override
    {
        m_field.Release();
        StageMemTest::TearDown();
    }
    // Attaches a wall mesh (may be empty), a ceiling mesh and a grid.
    void Attach(const CTouchMeshWriter* pWalls, const CTouchMeshWriter* pCeiling, const std::vector<u8>& grid)
    {
        FieldCollisionFiles files;
        if (pWalls != nullptr) {
            m_blocks.emplace_back(pWalls->Build());
            files.aMesh[FIELD_MESH_WALL] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
        }
        if (pCeiling != nullptr) {
            m_blocks.emplace_back(pCeiling->Build());
            files.aMesh[FIELD_MESH_CEILING] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
        }
        m_blocks.emplace_back(grid);
        files.grid = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
        m_field.AttachCollision(files);
    }
    static CTouchMeshWriter Mesh() { return CTouchMeshWriter(-400.0f, -400.0f, 16, 16, 50.0f); }
    u32 Move(const Vector4& s, const Vector4& e, Vector4* pOut, u8 bSingle = 0, CCast* pCast = nullptr)
    {
        CTouchQuery q;
        q.Clear();
        q.Set(s, e, pCast, 20.0f, 1, bSingle, 0, 0.0f);
        return m_field.MoveWithCollision(q, pOut, nullptr, nullptr, 0, nullptr, false, 0);
    }

    CFieldCtrl m_field;
    std::deque<AlignedBlock> m_blocks;
};

TEST_F(FieldProbeTest, WallsStopSlideAndCancelInCorners)
{
    CTouchMeshWriter walls = Mesh();
    AddWallX(walls, 100.0f, -200.0f, 200.0f, -50.0f, 150.0f);
    Attach(&walls, nullptr, FloorGrid());
    Vector4 out;
    // Head-on: stop one radius before the wall, no slide.
    u32 uFlags = Move(P(0, 0, 0), P(90.0f, 0, 0), &out);
    EXPECT_EQ(uFlags, FIELD_HIT_GROUND | FIELD_HIT_WALL);
    EXPECT_NEAR(out.x, 80.0f, 1e-3f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
    EXPECT_NEAR(out.y, 0.0f, 1e-3f);

    // Glancing: slide along the wall by the rest times the cosine to it.
    const Vector4 e = P(90.0f, 0, 45.0f);
    const f32 fLen = std::sqrt(90.0f * 90.0f + 45.0f * 45.0f);
    const Vector4 stop(100.0f - 20.0f * 90.0f / fLen, 0.0f, 50.0f - 20.0f * 45.0f / fLen, 1.0f);
    const f32 fRest = fLen - std::sqrt(stop.x * stop.x + stop.z * stop.z);
    uFlags = Move(P(0, 0, 0), e, &out);
    EXPECT_EQ(uFlags, FIELD_HIT_GROUND | FIELD_HIT_WALL);
    EXPECT_NEAR(out.x, stop.x, 1e-2f);
    EXPECT_NEAR(out.z, stop.z + fRest * 45.0f / fLen, 1e-2f);

    // A second wall in front of the slide forms an inner corner: cancelled.
    m_field.Release();
    GetTouchPolyMgr()->UnregisterAll();
    m_field.Init();
    CTouchMeshWriter corner = Mesh();
    AddWallX(corner, 100.0f, -200.0f, 200.0f, -50.0f, 150.0f);
    AddWallZ(corner, 60.0f, -200.0f, 100.0f, -50.0f, 150.0f);
    Attach(&corner, nullptr, FloorGrid());
    uFlags = Move(P(0, 0, 0), e, &out);
    EXPECT_TRUE(uFlags & FIELD_HIT_WALL);
    EXPECT_NEAR(out.x, 0.0f, 1e-3f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
}

TEST_F(FieldProbeTest, VerticalMovePushesOutOfSlantedWalls)
{
    CTouchMeshWriter walls = Mesh();
    // y = x + 30, facing (-0.707, 0.707, 0), flagged as wall.
    walls.AddQuad({-50.0f, -20.0f, -100.0f}, {-50.0f, -20.0f, 100.0f}, {50.0f, 80.0f, 100.0f},
                  {50.0f, 80.0f, -100.0f}, TOUCH_WALL);
    Attach(&walls, nullptr, FloorGrid());
    Vector4 out;
    const u32 uFlags = Move(P(0, 100.0f, 0), P(0, 0, 0), &out);
    EXPECT_FALSE(uFlags & FIELD_HIT_WALL);  // the horizontal step did not run
    EXPECT_NEAR(out.x, -20.0f * 0.70710677f, 1e-2f);
    EXPECT_NEAR(out.y, 30.0f + 20.0f - 20.0f + 20.0f * 0.70710677f, 1e-2f);
}

TEST_F(FieldProbeTest, GroundRingPullsFromGapsAndRaisesOnAgreedSteps)
{
    struct Case {
        const char* pszName;
        std::vector<u8> grid;
        Vector4 end;
        Vector4 expect;
    } cases[] = {
        // Ground ends at x = 30 (and the blend loses the last column):
        // the sample at +x misses and pulls 0.2 x 19.8 back.
        {"gap", FlatGrid(23, [](f32) -> u16 { return 100; }), P(15.0f, 0, 0), P(15.0f - 0.2f * 19.8f, 0, 0)},
        // A flat step of 3 from x = 20: both samples agree.
        {"step", FlatGrid(40, [](f32 x) -> u16 { return x >= 20.0f ? 103 : 100; }), P(5.0f, 2.0f, 0),
         P(5.0f, 3.0f, 0)},
        // A slope from x = 20: the samples disagree, no raise.
        {"slope", FlatGrid(40, [](f32 x) -> u16 { return x >= 20.0f ? static_cast<u16>(103 + (x - 20.0f)) : 100; }),
         P(5.0f, 2.0f, 0), P(5.0f, 0.0f, 0)},
    };
    for (Case& c : cases) {
        m_field.Release();
        m_field.Init();
        Attach(nullptr, nullptr, c.grid);
        Vector4 out;
        const u32 uFlags = Move(P(0, 0, 0), c.end, &out, 1);
        EXPECT_EQ(uFlags, FIELD_HIT_GROUND) << c.pszName;
        EXPECT_NEAR(out.x, c.expect.x, 1e-3f) << c.pszName;
        EXPECT_NEAR(out.y, c.expect.y, 1e-3f) << c.pszName;
        EXPECT_NEAR(out.z, c.expect.z, 1e-3f) << c.pszName;
    }
}

TEST_F(FieldProbeTest, CeilingsClampAndSnapsReachTheStart)
{
    CTouchMeshWriter ceiling = Mesh();
    AddCeiling(ceiling, -200.0f, -200.0f, 200.0f, 200.0f, 60.0f);
    Attach(nullptr, &ceiling, FloorGrid());
    Vector4 out;
    // Without a cast the test spans only the move: no ceiling.
    u32 uFlags = Move(P(0, 0, 0), P(0, 50.0f, 0), &out);
    EXPECT_EQ(uFlags, 0u);  // 50 up: neither end's ground is within reach
    EXPECT_NEAR(out.y, 50.0f, 1e-3f);
    // With a cast it reaches its scaled height (height x scale y) plus 30 further.
    CCast cast;
    cast.SetHeight(10.0f);
    cast.SetScale(Vector4(1.0f, 2.0f, 1.0f, 1.0f));
    uFlags = Move(P(0, 0, 0), P(0, 50.0f, 0), &out, 0, &cast);
    EXPECT_TRUE(uFlags & FIELD_HIT_CEILING);
    EXPECT_NEAR(out.y, 60.0f - 50.0f - 0.5f, 1e-3f);
    // A shorter cast under the same ceiling is not held.
    cast.SetScale(Vector4(1.0f, 0.25f, 1.0f, 1.0f));
    uFlags = Move(P(0, 0, 0), P(0, 25.0f, 0), &out, 0, &cast);
    EXPECT_FALSE(uFlags & FIELD_HIT_CEILING);
    // Start and end snap to the same point: the start, ground flag only.
    out = P(1, 1, 1);
    uFlags = Move(P(10.0f, 0, 10.0f), P(10.0f, -5.0f, 10.0f), &out);
    EXPECT_EQ(uFlags, FIELD_HIT_GROUND);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
}

TEST_F(FieldProbeTest, ProbesAnswerFromTheGridAndMeshes)
{
    CTouchMeshWriter ground = Mesh();
    AddFloor(ground, -100.0f, -100.0f, 100.0f, 100.0f, 0.0f, TOUCH_GROUND | 0x5u);
    FieldCollisionFiles files;
    m_blocks.emplace_back(ground.Build());
    files.aMesh[FIELD_MESH_GROUND] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
    m_blocks.emplace_back(FloorGrid());
    files.grid = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};

    // Before the grid holder exists: no ground, attribute 0.
    u32 uAttr = 7;
    EXPECT_EQ(m_field.GetHeight(P(0, 0, 0), &uAttr, false, 0), -FLT_MAX);
    EXPECT_EQ(uAttr, 0u);
    m_field.AttachCollision(files);
    EXPECT_FLOAT_EQ(m_field.GetHeight(P(0, 10.0f, 0), &uAttr, true, 0), 0.0f);
    EXPECT_EQ(uAttr, 1u);

    CTouchQuery q;
    q.Clear();
    Vector4 pt, n;
    // A height probe ignores ground below the segment's end.
    q.Set(P(0, 50.0f, 0), P(0, 10.0f, 0), nullptr, 50.0f, 1, 0, 0, 0.0f);
    EXPECT_EQ(m_field.ProbeGround(q, &pt, nullptr, nullptr, false, 0), 0u);
    q.Set(P(0, 50.0f, 0), P(0, -10.0f, 0), nullptr, 50.0f, 1, 0, 0, 0.0f);
    EXPECT_EQ(m_field.ProbeGround(q, &pt, nullptr, nullptr, false, 0), FIELD_HIT_GROUND);
    EXPECT_FLOAT_EQ(pt.y, 0.0f);
    // A triangle probe reports the triangle's flags.
    uAttr = 0;
    EXPECT_EQ(m_field.ProbeGround(q, &pt, &n, &uAttr, false, 0), FIELD_HIT_GROUND);
    EXPECT_EQ(uAttr, TOUCH_GROUND | 0x5u);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    // The ground normal from the collection, and the flag with no ground.
    EXPECT_EQ(m_field.GetGroundNormal(P(10.0f, 5.0f, 10.0f), &pt, &n, false, 0), FIELD_HIT_GROUND);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    EXPECT_EQ(m_field.GetGroundNormal(P(500.0f, 5.0f, 10.0f), &pt, nullptr, false, 0), FIELD_HIT_GROUND);
    EXPECT_EQ(pt.y, -FLT_MAX);
}

// Object answers: a grid at height 40 over x > 50 and a ceiling whose hit
// lies at world y 70 (y 10 in the object's own space).
class FakeObjects : public CFieldObjectProbe {
public:
    f32 GetGridHeight(const Vector4& p, u32* pAttr, u8) override
    {
        if (p.x <= 50.0f) {
            return -FLT_MAX;
        }
        if (pAttr != nullptr) {
            *pAttr = 9;
        }
        return 40.0f;
    }
    void TestMesh(CHitInfo* pOut, const Vector4&, const Vector4& q, const Vector4&, s32 iKind, const CTouchQuery*,
                  u32, u8) override
    {
        pOut->Clear();
        if (iKind == FIELD_MESH_CEILING && q.y > 70.0f) {
            pOut->bHit = 1;
            pOut->vWorld = P(q.x, 70.0f, q.z);
            pOut->vLocal = P(0, 10.0f, 0);
            pOut->vNormal = Vector4(0, -1.0f, 0, 0);
        }
    }
};

TEST_F(FieldProbeTest, ObjectsAnswerFirstAndClampWithTheWorldHeight)
{
    Attach(nullptr, nullptr, FloorGrid());
    FakeObjects objects;
    m_field.SetObjectProbe(&objects);
    u32 uFlags = 0;
    u32 uAttr = 0;
    EXPECT_FLOAT_EQ(m_field.GetGroundHeight(P(60.0f, 0, 0), &uAttr, nullptr, 0, &uFlags), 40.0f);
    EXPECT_EQ(uFlags, FIELD_HIT_OBJECT);
    EXPECT_EQ(uAttr, 9u);
    uFlags = 0;
    EXPECT_FLOAT_EQ(m_field.GetGroundHeight(P(0, 0, 0), &uAttr, nullptr, 0, &uFlags), 0.0f);
    EXPECT_EQ(uFlags, 0u);

    CTouchQuery q;
    q.Clear();
    q.Set(P(0, 0, 0), P(0, 80.0f, 0), nullptr, 20.0f, 1, 0, 0, 0.0f);
    Vector4 out;
    uFlags = m_field.MoveWithCollision(q, &out, nullptr, nullptr, 0, nullptr, true, 0);
    EXPECT_TRUE(uFlags & FIELD_HIT_CEILING);
    EXPECT_NEAR(out.y, 69.5f, 1e-3f);
}

TEST_F(FieldProbeTest, ProbesFromTwoThreads)
{
    CTouchMeshWriter walls = Mesh();
    AddWallX(walls, 100.0f, -200.0f, 200.0f, -50.0f, 150.0f);
    CTouchMeshWriter ground = Mesh();
    AddFloor(ground, -200.0f, -200.0f, 200.0f, 200.0f, 0.0f);
    FieldCollisionFiles files;
    m_blocks.emplace_back(walls.Build());
    files.aMesh[FIELD_MESH_WALL] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
    m_blocks.emplace_back(ground.Build());
    files.aMesh[FIELD_MESH_GROUND] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
    m_blocks.emplace_back(FloorGrid());
    files.grid = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
    m_field.AttachCollision(files);

    std::atomic<s32> iWrong{0};
    auto run = [&](f32 fZ) {
        for (s32 i = 0; i < 300; ++i) {
            Vector4 out;
            CTouchQuery q;
            q.Clear();
            q.Set(P(0, 0, fZ), P(90.0f, 0, fZ), nullptr, 20.0f, 1, 0, 0, 0.0f);
            m_field.MoveWithCollision(q, &out, nullptr, nullptr, 0, nullptr, true, 0);
            if (std::fabs(out.x - 80.0f) > 1e-3f) {
                ++iWrong;
            }
            Vector4 pt, n;
            q.Set(P(5.0f, 50.0f, fZ), P(5.0f, -50.0f, fZ), nullptr, 20.0f, 1, 0, 0, 0.0f);
            if (m_field.ProbeGround(q, &pt, &n, nullptr, true, 0) != FIELD_HIT_GROUND ||
                m_field.GetGroundNormal(P(5.0f, 10.0f, fZ), &pt, &n, true, 0) != FIELD_HIT_GROUND) {
                ++iWrong;
            }
        }
    };
    std::thread a(run, -30.0f);
    std::thread b(run, 30.0f);
    a.join();
    b.join();
    EXPECT_EQ(iWrong.load(), 0);
}

}  // namespace

namespace {

// The shots' view of the field: the move stops at a wall and reports it,
// the probes give the wall's and the floor's normals, and a wall that lets
// shots through is not met.
TEST_F(FieldProbeTest, ShotLinksMeetWallsAndFloor)
{
    CTouchMeshWriter walls = Mesh();
    AddWallX(walls, 100.0f, -200.0f, 200.0f, -50.0f, 150.0f);
    AddWallX(walls, -100.0f, -200.0f, 200.0f, -50.0f, 150.0f, TOUCH_WALL | 0x00800000u);
    CTouchMeshWriter ground = Mesh();
    AddFloor(ground, -200.0f, -200.0f, 200.0f, 200.0f, 0.0f);
    FieldCollisionFiles files;
    m_blocks.emplace_back(walls.Build());
    files.aMesh[FIELD_MESH_WALL] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
    m_blocks.emplace_back(ground.Build());
    files.aMesh[FIELD_MESH_GROUND] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
    m_blocks.emplace_back(FloorGrid());
    files.grid = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
    m_field.AttachCollision(files);
    CStageShotLinks& links = *GetStageShotLinks();
    Vector4 point, normal;
    u32 uFlags = links.MoveShot(&m_field, P(0, 50, 0), P(150, 50, 0), 10.0f, &point);
    EXPECT_NE(uFlags & SHOT_FLAG_WALL, 0u);
    EXPECT_LT(point.x, 100.0f);
    links.ProbeWall(&m_field, P(0, 50, 0), P(150, 50, 0), 10.0f, &normal);
    EXPECT_LT(normal.x, 0.0f);

    uFlags = links.MoveShot(&m_field, P(0, 50, 0), P(-150, 50, 0), 10.0f, &point);
    EXPECT_EQ(uFlags & SHOT_FLAG_WALL, 0u);
    EXPECT_FLOAT_EQ(point.x, -150.0f);

    uFlags = links.MoveShot(&m_field, P(0, 30, 0), P(0, -30, 0), 10.0f, &point);
    EXPECT_NE(uFlags & SHOT_FLAG_GROUND, 0u);
    links.ProbeGround(&m_field, P(0, 30, 0), P(0, -30, 0), 10.0f, &normal);
    EXPECT_GT(normal.y, 0.0f);
}

}  // namespace
