/*
 * Builds small collision meshes in memory, registers them as blocks with the shared collision
 * registry and checks what probes against them report. Most tests take the same path: a writer
 * lays out a grid and its triangles, the built bytes go into 16-aligned storage, registration
 * returns a slot id, and that id selects the mesh in later queries. A result record is reused from
 * one probe to the next, so a miss must overwrite what the last hit left. The registry is shared
 * state that the fixture sets up and tears down round each test, which is why the first id is 0.
 */
#include <gtest/gtest.h>
#include <functional>

#include "stage_fixture.h"

namespace {

class TouchPolyTest : public StageMemTest {
protected:
    // Returns the slot id, or -1 when the block is refused or no slot is left. The tests keep a
    // block in scope for as long as they probe its id.
    s32 Register(const AlignedBlock& block) { return GetTouchPolyMgr()->Register(block.Data(), block.uSize); }
};

TEST_F(TouchPolyTest, CellRangeTruncatesTowardZeroAndRejectsOneSidedMisses)
{
    // Four by four cells of 10 units from the origin, so the grid covers 0 to 40 in x and z.
    CTouchMeshWriter w(0.0f, 0.0f, 4, 4, 10.0f);
    AlignedBlock block(w.Build());
    const s32 id = Register(block);
    ASSERT_EQ(id, 0);
    TouchCellRange r{};
    // Here -5 / 10 is -0.5, which truncates to column 0, where rounding down would give -1; 15 /
    // 10 is 1.5, giving row 1. A point just outside the low side therefore still gets a cell.
    ASSERT_TRUE(GetTouchPolyMgr()->GetCellRange(P(-5.0f, 0, 15.0f), P(-5.0f, 0, 15.0f), &r, id));
    EXPECT_EQ(r.iLowX, 0);
    EXPECT_EQ(r.iHighX, 0);
    EXPECT_EQ(r.iLowZ, 1);
    // Entirely left of the grid, however long.
    EXPECT_FALSE(GetTouchPolyMgr()->GetCellRange(P(-30.0f, 0, -500.0f), P(-20.0f, 0, 900.0f), &r, id));
    // Entirely beyond the high z side.
    EXPECT_FALSE(GetTouchPolyMgr()->GetCellRange(P(5.0f, 0, 40.0f), P(35.0f, 0, 45.0f), &r, id));
    // Crossing the grid: clamped to its cells.
    ASSERT_TRUE(GetTouchPolyMgr()->GetCellRange(P(35.0f, 0, -80.0f), P(-90.0f, 0, 95.0f), &r, id));
    // The ends come in no particular order: x runs from 35 down to -90. Unclamped, the columns
    // would be -9 to 3 and the rows -8 to 9.
    EXPECT_EQ(r.iLowX, 0);
    EXPECT_EQ(r.iHighX, 3);
    EXPECT_EQ(r.iLowZ, 0);
    EXPECT_EQ(r.iHighZ, 3);
}

TEST_F(TouchPolyTest, ReachBackWidensTheRangeAndFindsATriangleStoredInALowerCell)
{
    CTouchMeshWriter w(0.0f, 0.0f, 4, 4, 10.0f);
    AddFloor(w, 1.0f, 1.0f, 29.0f, 9.0f, 0.0f);  // stored in cell (0, 0), overlapping columns 0..2
    AlignedBlock block(w.Build());
    const s32 id = Register(block);
    TouchCellRange r{};
    // The point lies in column 2, but the triangles under it are stored in column 0. The range
    // must reach back two columns, or the probe below would miss the floor.
    ASSERT_TRUE(GetTouchPolyMgr()->GetCellRange(P(25.0f, 0, 5.0f), P(25.0f, 0, 5.0f), &r, id));
    EXPECT_EQ(r.iLowX, 0);
    EXPECT_EQ(r.iHighX, 2);
    CHitInfo hit;
    GetTouchPolyMgr()->TestGround(&hit, P(25.0f, 10.0f, 5.0f), P(25.0f, -10.0f, 5.0f), id);
    ASSERT_TRUE(hit.bHit);
    EXPECT_FLOAT_EQ(hit.vWorld.y, 0.0f);
    EXPECT_FLOAT_EQ(hit.fDistance, 10.0f);
    // Each triangle is tested once: the list holds one hit.
    CHitInfo aHits[8];
    // The array, its capacity and the number of hits so far. The range spans three columns, yet
    // the triangle under the point must not be added once for each.
    CHitList list{aHits, 8, 0};
    GetTouchPolyMgr()->TestSegment(TouchSegment{P(25.0f, 10.0f, 5.0f), P(25.0f, -10.0f, 5.0f)}, id, TOUCH_GROUND, 0,
                                   &list);
    EXPECT_EQ(list.iCount, 1);
}

TEST_F(TouchPolyTest, OnlyFrontFacesOfTheWantedKindAreHit)
{
    CTouchMeshWriter w(-100.0f, -100.0f, 4, 4, 50.0f);
    AddFloor(w, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
    AddCeiling(w, -50.0f, -50.0f, 50.0f, 50.0f, 100.0f);
    AlignedBlock block(w.Build());
    const s32 id = Register(block);
    CHitInfo hit;
    // The centre of the square lies on the edge its two triangles share, so this also needs points
    // on an edge to count as inside.
    GetTouchPolyMgr()->TestGround(&hit, P(0, 50.0f, 0), P(0, -50.0f, 0), id);
    EXPECT_TRUE(hit.bHit);
    EXPECT_FLOAT_EQ(hit.vNormal.y, 1.0f);
    // From below the floor faces away.
    GetTouchPolyMgr()->TestGround(&hit, P(0, -50.0f, 0), P(0, 50.0f, 0), id);
    EXPECT_FALSE(hit.bHit);
    // A miss leaves a distance larger than any in these meshes, so a caller comparing distances
    // never prefers it to a hit.
    EXPECT_FLOAT_EQ(hit.fDistance, 99999.0f);
    EXPECT_FLOAT_EQ(hit.vWorld.y, 50.0f);  // no hit: the segment's end
    // A downward probe never hits the downward-facing ceiling.
    GetTouchPolyMgr()->TestCeiling(&hit, P(0, 150.0f, 0), P(0, 50.0f, 0), id);
    EXPECT_FALSE(hit.bHit);
    GetTouchPolyMgr()->TestCeiling(&hit, P(0, 50.0f, 0), P(0, 150.0f, 0), id);
    ASSERT_TRUE(hit.bHit);
    EXPECT_FLOAT_EQ(hit.vWorld.y, 100.0f);
    // A zero-length segment finds nothing.
    GetTouchPolyMgr()->TestGround(&hit, P(0, 0, 0), P(0, 0, 0), id);
    EXPECT_FALSE(hit.bHit);
}

TEST_F(TouchPolyTest, WallFlagsDecideWhatIsHit)
{
    // The exclude mask drops a wall that carries one of the mask's bits and not walls as such: the
    // extra bit matters only while the mask is given, and a plain wall is hit even with it.
    struct Case {
        u32 uFlags;
        u32 uExclude;
        bool bHit;
    } const cases[] = {
        {TOUCH_WALL, 0, true},
        {TOUCH_WALL | TOUCH_SWITCHABLE, 0, false},       // inactive switchable wall
        {TOUCH_WALL | 0x00800000u, TOUCH_WALL_PASS_MASK, false},
        {TOUCH_WALL | 0x00800000u, 0, true},
        {TOUCH_WALL, TOUCH_WALL_PASS_MASK, true},
        {TOUCH_GROUND, 0, false},
    };
    for (const Case& c : cases) {
        // Empties the registry so that each case has only its own mesh in it. On the first pass
        // there is nothing to remove and the call returns false, which does not matter here.
        GetTouchPolyMgr()->UnregisterAll();
        CTouchMeshWriter w(-200.0f, -200.0f, 8, 8, 50.0f);
        AddWallX(w, 100.0f, -50.0f, 50.0f, -50.0f, 50.0f, c.uFlags);
        AlignedBlock block(w.Build());
        const s32 id = Register(block);
        CHitInfo hit;
        // The move ends at x = 90, 10 short of the wall; it hits because the radius of 20 carries
        // the reach to 110.
        GetTouchPolyMgr()->TestWall(&hit, P(0, 0, 0), P(90.0f, 0, 0), 20.0f, id, c.uExclude, false);
        EXPECT_EQ(hit.bHit != 0, c.bHit) << std::hex << c.uFlags << " " << c.uExclude;
        if (hit.bHit) {
            EXPECT_EQ(hit.pTriangle->uFlags, c.uFlags);
        }
    }
}

TEST_F(TouchPolyTest, SideRayReplacesTheCentreRayOnlyWhenNearerByTheMargin)
{
    // Main wall at x = 100; a short wall in front of the left side ray.
    struct Case {
        // The centre ray stops a full radius before its wall, at 100 - 20 = 80. A side ray stops
        // 0.707 of the radius before its own, about 14.14, so the two are equal for a wall at
        // 94.14. At 95 the side stop would be 80.86, behind the centre's; at 93 it is 78.86 and
        // wins.
        f32 fNearX;
        f32 fStopX;
        f32 fStopZ;
    } const cases[] = {
        {95.0f, 80.0f, 0.0f},                    // 95 > 100 - 0.293 r: centre kept
        {93.0f, 93.0f - 20.0f * 0.707f, 0.0f},   // nearer by more: side ray wins
    };
    for (const Case& c : cases) {
        GetTouchPolyMgr()->UnregisterAll();
        CTouchMeshWriter w(-200.0f, -200.0f, 8, 8, 50.0f);
        AddWallX(w, 100.0f, -50.0f, 50.0f, -50.0f, 50.0f);
        // The short wall spans z -15 to -5, so the centre ray at z = 0 passes beside it.
        AddWallX(w, c.fNearX, -15.0f, -5.0f, -50.0f, 50.0f);
        AlignedBlock block(w.Build());
        const s32 id = Register(block);
        CHitInfo hit;
        GetTouchPolyMgr()->TestWall(&hit, P(0, 0, 0), P(90.0f, 0, 0), 20.0f, id, 0, false);
        ASSERT_TRUE(hit.bHit);
        EXPECT_NEAR(hit.vWorld.x, c.fStopX, 1e-3f) << c.fNearX;
        // The reported place is where the mover's centre stops, so z stays 0 even when the side
        // ray decides.
        EXPECT_NEAR(hit.vWorld.z, c.fStopZ, 1e-3f) << c.fNearX;
        EXPECT_NEAR(hit.vNormal.x, -1.0f, 1e-5f);
        // A single ray sees only the main wall.
        GetTouchPolyMgr()->TestWall(&hit, P(0, 0, 0), P(90.0f, 0, 0), 20.0f, id, 0, true);
        ASSERT_TRUE(hit.bHit);
        EXPECT_NEAR(hit.vWorld.x, 80.0f, 1e-3f);
    }
}

TEST_F(TouchPolyTest, WorldMatrixMovesTheProbeAndTheHit)
{
    CTouchMeshWriter w(-100.0f, -100.0f, 4, 4, 50.0f);
    AddFloor(w, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
    AlignedBlock block(w.Build());
    const s32 id = Register(block);
    Matrix44 m;
    // The floor now spans x 250 to 350 at y = 100. The probe is carried into the mesh's own space,
    // where x = 310 becomes 10, and the hit is given in both spaces; unconverted, 310 would lie
    // outside the grid.
    Mat44Translation(&m, 300.0f, 100.0f, 0.0f);
    GetTouchPolyMgr()->SetMatrix(m, id);
    CHitInfo hit;
    GetTouchPolyMgr()->TestGround(&hit, P(310.0f, 150.0f, 0), P(310.0f, 50.0f, 0), id);
    ASSERT_TRUE(hit.bHit);
    EXPECT_NEAR(hit.vWorld.y, 100.0f, 1e-4f);
    EXPECT_NEAR(hit.vWorld.x, 310.0f, 1e-4f);
    EXPECT_NEAR(hit.vLocal.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.vLocal.x, 10.0f, 1e-4f);
    // Ids that are not registered are ignored and find nothing.
    GetTouchPolyMgr()->SetMatrix(m, 5);
    GetTouchPolyMgr()->TestGround(&hit, P(0, 50.0f, 0), P(0, -50.0f, 0), 5);
    EXPECT_FALSE(hit.bHit);
}

TEST_F(TouchPolyTest, ColumnCollectionAndHitLists)
{
    CTouchMeshWriter w(-100.0f, -100.0f, 4, 4, 50.0f);
    AddFloor(w, -40.0f, -40.0f, -10.0f, -10.0f, 0.0f);    // two triangles, in cell (1, 1)
    AddFloor(w, -40.0f, -40.0f, -10.0f, -10.0f, 80.0f);   // two more above
    AddWallX(w, -20.0f, -40.0f, -10.0f, 0.0f, 80.0f);     // not ground
    AlignedBlock block(w.Build());
    const s32 id = Register(block);
    CHitInfo aHits[8];
    // The two floors give four ground triangles; the wall in the same cell is left out.
    EXPECT_EQ(GetTouchPolyMgr()->CollectGroundDown(aHits, 8, P(-30.0f, 40.0f, -30.0f), id), 4);
    // The floors lie 40 below and 40 above the start, yet both are gathered and the distance is 0:
    // this call collects the column's ground without ranking it by height.
    EXPECT_FLOAT_EQ(aHits[0].fDistance, 0.0f);
    EXPECT_FLOAT_EQ(aHits[0].vNormal.y, 1.0f);
    // Looking both ways gives eight entries for the same four triangles. With room for three,
    // gathering stops at three and returns that count.
    EXPECT_EQ(GetTouchPolyMgr()->CollectGroundBoth(aHits, 8, P(-30.0f, 40.0f, -30.0f), id), 8);
    EXPECT_EQ(GetTouchPolyMgr()->CollectGroundBoth(aHits, 3, P(-30.0f, 40.0f, -30.0f), id), 3);
    // Outside the grid nothing is gathered.
    EXPECT_EQ(GetTouchPolyMgr()->CollectGroundDown(aHits, 8, P(-300.0f, 0, 0), id), 0);

    // A full list keeps the nearer hits; sorting puts the nearest first.
    CHitInfo a[2];
    a[0].fDistance = 7.0f;
    a[1].fDistance = 5.0f;
    // Capacity 2 and already full. The 6 takes the place of the farthest hit, the 7, without
    // reordering the list; the 9 is farther than both and is dropped.
    CHitList list{a, 2, 2};
    CHitInfo h;
    h.fDistance = 6.0f;
    CTouchPolyMgr::InsertHit(&list, h);
    EXPECT_FLOAT_EQ(a[0].fDistance, 6.0f);
    h.fDistance = 9.0f;
    CTouchPolyMgr::InsertHit(&list, h);
    EXPECT_FLOAT_EQ(a[0].fDistance, 6.0f);
    EXPECT_FLOAT_EQ(a[1].fDistance, 5.0f);
    CTouchPolyMgr::SortHits(a, 2);
    EXPECT_FLOAT_EQ(a[0].fDistance, 5.0f);
}

TEST_F(TouchPolyTest, RegistryCountsSlotsAndSharesBlocks)
{
    CTouchMeshWriter w(-100.0f, -100.0f, 4, 4, 50.0f);
    AddFloor(w, -50.0f, -50.0f, 50.0f, 50.0f, 0.0f);
    AlignedBlock block(w.Build());
    EXPECT_EQ(GetTouchPolyMgr()->Register(nullptr, 100), -1);
    // With nothing registered there is nothing to remove, and the result says so.
    EXPECT_FALSE(GetTouchPolyMgr()->UnregisterAll());
    for (s32 i = 0; i < CTouchPolyMgr::STAGE_SLOTS; ++i) {
        // The same bytes may fill every slot: each registration gets the next id, and the one
        // after the last slot is refused.
        ASSERT_EQ(Register(block), i);
    }
    EXPECT_EQ(Register(block), -1);
    CHitInfo hit;
    // The last and the first of the shared registrations both answer on their own.
    GetTouchPolyMgr()->TestGround(&hit, P(0, 10.0f, 0), P(0, -10.0f, 0), 31);
    EXPECT_TRUE(hit.bHit);
    GetTouchPolyMgr()->TestGround(&hit, P(0, 10.0f, 0), P(0, -10.0f, 0), 0);
    EXPECT_TRUE(hit.bHit);
    EXPECT_TRUE(GetTouchPolyMgr()->UnregisterAll());
    EXPECT_EQ(GetTouchPolyMgr()->GetCount(), 0);
    GetTouchPolyMgr()->TestGround(&hit, P(0, 10.0f, 0), P(0, -10.0f, 0), 0);
    EXPECT_FALSE(hit.bHit);
}

TEST_F(TouchPolyTest, DamagedBlocksAreRefused)
{
    CTouchMeshWriter w(0.0f, 0.0f, 2, 2, 10.0f);
    AddFloor(w, 1.0f, 1.0f, 9.0f, 9.0f, 0.0f);
    const std::vector<u8> good = w.Build();
    // Byte offset of the first cell's record: its triangle count comes first, its two reach-back
    // values at +8 and +12. These are zero or negative, so a positive one is refused.
    const u32 uCell0 = w.CellOffset(0, 0);
    // Overwrites one 32-bit value at a byte offset, using memcpy because the vector holds plain
    // bytes.
    auto put = [](std::vector<u8>& b, u32 uAt, u32 v) { std::memcpy(b.data() + uAt, &v, 4); };
    struct Case {
        const char* pszName;
        std::function<void(std::vector<u8>&)> damage;
    };
    // Several values are picked to defeat 32-bit arithmetic: 0x10000 times 0x10001 wraps to
    // 0x10000, which looks like a modest cell count. The count of 3 is just one more than the two
    // triangles the floor stores.
    const Case cases[] = {
        {"cell table past the end", [&](std::vector<u8>& b) { put(b, 0x28, static_cast<u32>(b.size()) + 4u); }},
        {"cell table runs off", [&](std::vector<u8>& b) { put(b, 0x28, static_cast<u32>(b.size()) - 8u); }},
        {"cell count overflow", [&](std::vector<u8>& b) { put(b, 0x08, 0x10000u); put(b, 0x0C, 0x10001u); }},
        {"negative cell count", [&](std::vector<u8>& b) { put(b, 0x08, 0xFFFFFFFFu); }},
        {"cell offset past the end", [&](std::vector<u8>& b) { put(b, 0x34, static_cast<u32>(b.size())); }},
        {"misaligned cell offset", [&](std::vector<u8>& b) { put(b, 0x34, uCell0 + 1u); }},
        {"triangle count too large", [&](std::vector<u8>& b) { put(b, uCell0, 3u); }},
        {"triangle count wraps", [&](std::vector<u8>& b) { put(b, uCell0, 0x80000000u); }},
        {"reach-back forward", [&](std::vector<u8>& b) { put(b, uCell0 + 8u, 1u); }},
        {"reach-back past the grid", [&](std::vector<u8>& b) { put(b, uCell0 + 12u, 0xFFFFFFF0u); }},
        {"truncated header", [&](std::vector<u8>& b) { b.resize(0x30); }},
        {"truncated triangles", [&](std::vector<u8>& b) { b.resize(b.size() - 4); }},
    };
    {
        AlignedBlock block(good);
        EXPECT_EQ(Register(block), 0);
    }
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one kind of damage is tested at a time.
        std::vector<u8> bytes = good;
        c.damage(bytes);
        AlignedBlock block(bytes);
        EXPECT_EQ(Register(block), -1) << c.pszName;
        CHitInfo hit;
        // The intact floor in slot 0 lies right under this probe, so the miss shows that -1 does
        // not fall back to another registered mesh.
        GetTouchPolyMgr()->TestGround(&hit, P(5.0f, 10.0f, 5.0f), P(5.0f, -10.0f, 5.0f), -1);
        EXPECT_FALSE(hit.bHit);
    }
    // Only the intact block counts: a refused one takes up no slot.
    EXPECT_EQ(GetTouchPolyMgr()->GetCount(), 1);
}

TEST_F(TouchPolyTest, QueryDefaults)
{
    CTouchQuery q;
    // Fills the query with values other than the defaults first, so the checks see what Clear
    // writes and not what a new query happens to hold.
    q.Set(P(1, 2, 3), P(4, 5, 6), nullptr, 7.0f, 0, 1, 1, 9.0f);
    q.Clear();
    EXPECT_FLOAT_EQ(q.fRadius, 50.0f);
    EXPECT_EQ(q.bSlide, 1);
    EXPECT_EQ(q.bSingleRay, 0);
    EXPECT_EQ(q.bHeadWalls, 0);
    EXPECT_FLOAT_EQ(q.vEnd.x, 0.0f);
}

}  // namespace
