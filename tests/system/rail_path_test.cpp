/*
 * Exercises projection of world points onto polyline paths and the way back from a stored position
 * to a world point. Most tests build path bytes with the writer, bind them to a matrix through
 * Init, let FindPathPosition fill a line, segment and parameter t, and feed that record to
 * GetPathPosition. Lower-level checks take one line out with GetPathLine and call the
 * nearest-point search and segment projection directly. The last test corrupts or cuts the bytes
 * and expects both directions to refuse without touching their outputs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/matrix_fast.h"
#include "system/rail_path.h"
#include "system/math_expect.h"
#include "tools/rail_path_writer.h"

namespace {

// Line 0: an L in the x-z plane; line 1: a single point; line 2: empty;
// line 3: a straight run with a repeated point.
std::vector<u8> MakeFixture()
{
    return WriteRailPathData({
        {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 0, 10)},
        {Vector3(4, 5, 6)},
        {},
        {Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(5, 0, 0), Vector3(10, 0, 0)},
    });
}

struct Placed {
    s32 iSegment;
    f32 fT;
    Vector4 world;
};

// Goes to the path and back, so a case checks the stored segment and t as well as the point they
// stand for. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
Placed Place(const RailPath& path, const Vector4& world, s32 iLine)
{
    RailPosition pos;
    EXPECT_TRUE(FindPathPosition(path, &pos, world, iLine));
    EXPECT_EQ(pos.iLine, iLine);
    Placed p = {pos.iSegment, pos.fT, Vector4()};
    EXPECT_TRUE(GetPathPosition(path, pos, &p.world));
    return p;
}

}  // namespace

TEST(RailPath, ProjectionRules)
{
    const std::vector<u8> bytes = MakeFixture();
    RailPath path;
    Matrix44 identity;
    path.Init(identity.InitIdentity(), bytes.data(), bytes.size());

    struct Case {
        const char* pszRule;
        Vector4 pos;
        s32 iLine;
        s32 iSegment;
        f32 fT;
        Vector4 onPath;
    };
    const Case cases[] = {
        {"nearest is the start: forward segment", Vector4(3, 5, 0, 1), 0, 0, 0.3f, Vector4(3, 0, 0, 1)},
        {"nearest is the corner, nearer the second leg", Vector4(12, 0, 4, 1), 0, 1, 0.4f, Vector4(10, 0, 4, 1)},
        {"level with the corner: the segment ending there", Vector4(11, 0, -1, 1), 0, 0, 1.0f,
         Vector4(10, 0, 0, 1)},
        {"before the start: t raised to 0", Vector4(-3, 0, 1, 1), 0, 0, 0.0f, Vector4(0, 0, 0, 1)},
        {"past the end: the last segment at t = 1", Vector4(10, 2, 15, 1), 0, 1, 1.0f, Vector4(10, 0, 10, 1)},
        {"single point: that point", Vector4(0, 0, 0, 1), 1, 0, 0.0f, Vector4(4, 5, 6, 1)},
        {"repeated point: the first of the pair", Vector4(6, 1, 0, 1), 3, 0, 1.0f, Vector4(5, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszRule);
        const Placed p = Place(path, c.pos, c.iLine);
        EXPECT_EQ(p.iSegment, c.iSegment);
        EXPECT_NEAR(p.fT, c.fT, 1e-6f);
        ExpectVec4Near(p.world, c.onPath.x, c.onPath.y, c.onPath.z, c.onPath.w, 1e-5f);
    }

    // Projecting from the second of two equal points: the segment behind it
    // has no length, and its parameter is 0 rather than undefined.
    PathLine line;
    ASSERT_TRUE(GetPathLine(path, 3, &line));
    RailPosition pos;
    // Index 2 is passed by hand because the nearest-point search would pick point 1 of the pair.
    // The answer is the end of segment 1, which is the same place as point 2.
    ASSERT_TRUE(ProjectOnPathSegment(&pos, Vector4(5, 1, 0, 1), line, 2));
    EXPECT_EQ(pos.iLine, 3);
    EXPECT_EQ(pos.iSegment, 1);
    EXPECT_EQ(pos.fT, 1.0f);
}

TEST(RailPath, NearestPointTakesTheFirstOfEqualOnes)
{
    // All three points are 5 away from the origin, so index 0 must win the tie. From (4, 0, 0) the
    // middle point is only 1 away and index 1 is returned.
    const std::vector<u8> bytes = WriteRailPathData({{Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(-5, 0, 0)}});
    RailPath path;
    Matrix44 identity;
    path.Init(identity.InitIdentity(), bytes.data(), bytes.size());
    PathLine line;
    ASSERT_TRUE(GetPathLine(path, 0, &line));
    f32 fDist = 0;
    EXPECT_EQ(FindNearestPathPoint(line, Vector4(0, 0, 0, 1), &fDist), 0);
    EXPECT_EQ(fDist, 5.0f);
    EXPECT_EQ(FindNearestPathPoint(line, Vector4(4, 0, 0, 1), &fDist), 1);

    PathLine empty = {0, 0, ByteView()};
    EXPECT_EQ(FindNearestPathPoint(empty, Vector4(), &fDist), -1);
    // With no points the distance stays at the largest finite f32, so a caller comparing distances
    // never prefers an empty line.
    EXPECT_EQ(fDist, 3.4028235e38f);
    RailPosition pos;
    EXPECT_FALSE(ProjectOnPathSegment(&pos, Vector4(), empty, 0));
    // The line has points 0 to 2, so index 3 is the first one out of range.
    EXPECT_FALSE(ProjectOnPathSegment(&pos, Vector4(), line, 3));
}

TEST(RailPath, WorldPlacementAndPositionRecord)
{
    const std::vector<u8> bytes = MakeFixture();
    // Turned a quarter about y and moved: local +x becomes world -z.
    Matrix44 rot, world;
    Mat44RotationY(&rot, kPiF / 2.0f);
    Mat44MulTranslation(&world, rot, Vector4(100, 0, 50, 0));
    RailPath path;
    path.Init(world, bytes.data(), bytes.size());

    RailPosition pos;
    // Marker values show which fields a successful search writes: only the last tail word may
    // change among those checked below.
    pos.uWord = 0xABCD;
    pos.auTail[0] = pos.auTail[1] = pos.auTail[2] = 7;
    // Local (3, 5, 0) seen from the world.
    Vector4 w;
    TransformPoint(&w, Vector4(3, 5, 0, 1), world);
    ASSERT_TRUE(FindPathPosition(path, &pos, w, 0));
    EXPECT_EQ(pos.iSegment, 0);
    EXPECT_NEAR(pos.fT, 0.3f, 1e-5f);
    EXPECT_EQ(pos.auTail[2], 0u);  // the tail's last word is cleared
    EXPECT_EQ(pos.auTail[1], 7u);
    EXPECT_EQ(pos.uWord, 0xABCDu);
    Vector4 onPath;
    ASSERT_TRUE(GetPathPosition(path, pos, &onPath));
    // Local (3, 0, 0) turns to (0, 0, -3), and the move by (100, 0, 50) makes it (100, 0, 47).
    ExpectVec4Near(onPath, 100, 0, 47, 1, 1e-4f);

    RailPosition copy;
    copy.Assign(pos);
    EXPECT_EQ(copy.fT, pos.fT);
    copy.Reset();
    EXPECT_EQ(copy.iSegment, 0);
    EXPECT_EQ(copy.fT, 0.0f);
    EXPECT_EQ(copy.auTail[0], 0u);
    EXPECT_EQ(copy.avTail[1].z, 0.0f);
    // Reset leaves uWord alone, so the value brought over by Assign is still there.
    EXPECT_EQ(copy.uWord, 0xABCDu);
    const RailPosition fresh;
    EXPECT_EQ(fresh.auTail[2] + fresh.auTail[0], 0u);
    EXPECT_EQ(fresh.avTail[0].x, 0.0f);

    // An empty line places nothing and leaves the position alone.
    EXPECT_FALSE(FindPathPosition(path, &pos, w, 2));
    EXPECT_EQ(pos.iLine, 0);
    EXPECT_NEAR(pos.fT, 0.3f, 1e-5f);
}

TEST(RailPath, DamagedDataIsRefused)
{
    const std::vector<u8> good = MakeFixture();
    Matrix44 identity;
    identity.InitIdentity();
    const size_t uLine0 = sizeof(PathDataHeader);

    struct Case {
        const char* pszDamage;
        size_t uOffset;  // where a u32 is overwritten (or the size cut)
        u32 uValue;
        bool bCut;
        s32 iLine;
    };
    // A count of 9 is one more than the eight points stored. The values near the top of the u32
    // range would wrap in 32-bit offset or size sums and could then look small enough to pass a
    // bounds check.
    const Case cases[] = {
        {"line index past the table", 0, 0, false, 400},
        {"negative line index", 0, 0, false, -1},
        {"line table offset past the end", 4, 0xFFFFFFF0u, false, 0},
        {"point table offset past the end", 12, 0x7FFFFFFFu, false, 0},
        {"first point past the table", uLine0 + 0, 0xFFFFFFFFu, false, 0},
        {"point count past the table", uLine0 + 4, 9, false, 0},
        {"huge point count", uLine0 + 4, 0xFFFFFFFFu, false, 0},
        {"header cut short", 15, 0, true, 0},
        {"last point cut short", good.size() - 1, 0, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszDamage);
        std::vector<u8> bytes = good;
        size_t uSize = bytes.size();
        // The first two rows have offset and value both 0, which leaves the bytes intact: there
        // only the line index is bad.
        if (c.bCut) {
            uSize = c.uOffset;
        } else if (c.uValue != 0 || c.uOffset != 0) {
            std::memcpy(bytes.data() + c.uOffset, &c.uValue, sizeof(u32));
        }
        // Exactly the bytes in use, so ASan sees any read past them.
        std::vector<u8> exact(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(uSize));
        RailPath path;
        path.Init(identity, exact.data(), exact.size());
        RailPosition pos;
        pos.fT = 0.25f;
        EXPECT_FALSE(FindPathPosition(path, &pos, Vector4(1, 0, 0, 1), c.iLine));
        EXPECT_EQ(pos.fT, 0.25f);
        // GetPathPosition takes its line from the record, so the bad index has to be stored there
        // for it to meet the same damage.
        pos.iLine = c.iLine;
        Vector4 out(9, 9, 9, 9);
        EXPECT_FALSE(GetPathPosition(path, pos, &out));
        EXPECT_EQ(out.x, 9.0f);
    }

    // A position naming a segment the line does not have.
    RailPath path;
    path.Init(identity, good.data(), good.size());
    RailPosition pos;
    pos.iLine = 0;
    Vector4 out;
    for (s32 iSegment : {-1, 3, 1000}) {
        pos.iSegment = iSegment;
        EXPECT_FALSE(GetPathPosition(path, pos, &out)) << iSegment;
    }
    // The last point as a segment is that point.
    pos.iSegment = 2;
    // No point follows the last one, so t must have no effect; the zero tolerance below demands
    // the exact point.
    pos.fT = 0.7f;
    ASSERT_TRUE(GetPathPosition(path, pos, &out));
    ExpectVec4Near(out, 10, 0, 10, 1, 0);
}
