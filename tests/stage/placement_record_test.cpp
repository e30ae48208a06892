// Placement records: the fixed tag order, the shapes and their sizes, the
// rotation wrap, the default appear clause, and damaged records read
// without running past the data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actor/ccast.h"
#include "stage/fieldobj_record.h"
#include "tools/placement_writer.h"

namespace {

constexpr f32 kPi = 3.1415927f;

struct Read {
    bool bOk = false;
    size_t uEnd = 0;
    ObjectSetupRecord setup;
    ObjectShapeRecord shape;
    char szName[OBJECT_NAME_CHARS + 1] = {};
};

// The first record of a block.
Read ReadFirst(const std::vector<u8>& block)
{
    Read r;
    r.uEnd = sizeof(u32);
    r.bOk = ReadObjectRecord(ByteView(block.data(), block.size()), &r.uEnd, &r.setup, &r.shape, r.szName,
                             sizeof(r.szName));
    return r;
}

TEST(PlacementRecordTest, ShapesScaleAndTagsInTheirOrder)
{
    CPlacementWriter w;
    w.Object("crate", {1, 2, 3}, {0, 90, 0}, {2, 3, 4})
        .Box({1, 1, 1}, {10, 20, 30})
        .ObjectOut(30, 7, 2, 5)
        .EffectOut(1)
        .AppearOut(PlacementClause::Text(5, "FLAG_A"))
        .AppearOut2(1, PlacementClause::Value(8, 4))
        .EndOut(PlacementClause::Text(3, "boss"))
        .CameraOut();
    const Read r = ReadFirst(w.Build());
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.uEnd, w.Build().size()) << "every tag consumed";
    EXPECT_STREQ(r.szName, "crate");
    EXPECT_EQ(r.shape.nShape, SHAPE_BOX);
    EXPECT_FLOAT_EQ(r.shape.vHalf.x, 10 * 1.5f * 0.5f * 2);
    EXPECT_FLOAT_EQ(r.shape.vHalf.y, 20 * 3.0f);
    EXPECT_FLOAT_EQ(r.shape.vHalf.z, 30 * 1.5f * 0.5f * 4);
    EXPECT_FLOAT_EQ(r.shape.vCentre.z, 4.0f);
    EXPECT_FLOAT_EQ(r.shape.fPushPower, 50.0f);
    EXPECT_EQ(r.shape.bBreakable, 1);
    EXPECT_FLOAT_EQ(r.shape.fHitPoints, 30.0f);
    EXPECT_EQ(r.setup.nKeptValue, 7);
    EXPECT_EQ(r.shape.nBreakKind, 2);
    EXPECT_EQ(r.shape.nKept2, 5);
    EXPECT_EQ(r.shape.nEffect, 1);
    EXPECT_EQ(r.setup.bObjectOut, 1);
    EXPECT_EQ(r.setup.bEffectOut, 1);
    EXPECT_EQ(r.setup.bCameraOut, 1);
    EXPECT_EQ(r.setup.appear.nKind, 5);
    EXPECT_STREQ(r.setup.appear.szFlagName, "FLAG_A");
    EXPECT_EQ(r.setup.appear2.nKind, 8);
    EXPECT_EQ(r.setup.appear2.nValue, 4);
    EXPECT_EQ(r.setup.appear2.nJoinMode, 1);
    EXPECT_EQ(r.setup.end.nKind, 3);
    EXPECT_NEAR(r.setup.vRotation.y, kPi / 2, 1e-6f);

    // Capsule wins over sphere over box.
    CPlacementWriter c;
    c.Object("pole", {}, {}, {2, 3, 1}).Box({}, {1, 1, 1}).Sphere({}, 5).Capsule({}, 40, 10);
    const Read rc = ReadFirst(c.Build());
    ASSERT_TRUE(rc.bOk);
    EXPECT_EQ(rc.shape.nShape, SHAPE_CAPSULE);
    EXPECT_FLOAT_EQ(rc.shape.fHeight, 120.0f);
    EXPECT_FLOAT_EQ(rc.shape.fRadius, 30.0f);
}

TEST(PlacementRecordTest, SphereAloneAndBoxAfterSphereLeftUnread)
{
    CPlacementWriter w;
    w.Object("ball", {}, {}, {2, 1, 1}).Sphere({0, 0, 0}, 10);
    const Read r = ReadFirst(w.Build());
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.shape.nShape, SHAPE_SPHERE);
    EXPECT_FLOAT_EQ(r.shape.fRadius, 10 * 1.5f * 2);
    EXPECT_EQ(r.uEnd, w.Build().size());
    EXPECT_EQ(r.setup.appear.nKind, EVENT_AREA_ALWAYS) << "no AppearOut: out at the first event update";
    EXPECT_EQ(r.setup.appear2.nKind, -1);
    EXPECT_EQ(r.setup.end.nKind, -1);
    EXPECT_EQ(r.shape.bBreakable, 0);
    EXPECT_FLOAT_EQ(r.shape.fHitPoints, 1.0f);
    EXPECT_EQ(r.shape.nBreakKind, -1);
    EXPECT_EQ(r.shape.nEffect, -1);

    // "Box" written after "Sphere" is no longer expected: the record ends
    // in front of it, where the next record's name would be read.
    CPlacementWriter late;
    late.Object("ball", {}, {}, {1, 1, 1}).Sphere({}, 10).Extra(CPlacementWriter::Tag("Box", CPlacementWriter::Floats({0, 0, 0, 1, 1, 1})));
    const std::vector<u8> bytes = late.Build();
    const Read rl = ReadFirst(bytes);
    ASSERT_TRUE(rl.bOk);
    EXPECT_EQ(rl.shape.nShape, SHAPE_SPHERE);
    EXPECT_EQ(rl.uEnd, bytes.size() - (1 + 3 + 24));
    EXPECT_EQ(bytes[rl.uEnd], 3u) << "the unread tag's length byte";
}

TEST(PlacementRecordTest, RotationsWrapToMinusPiExclusivePiInclusive)
{
    const struct {
        f32 fDegrees;
        f32 fRadians;
    } cases[] = {{-180.0f, kPi}, {180.0f, kPi}, {0.0f, 0.0f}, {-90.0f, -kPi / 2}, {270.0f, -kPi / 2},
                 {-270.0f, kPi / 2}, {90.0f, kPi / 2}};
    for (const auto& c : cases) {
        EXPECT_NEAR(WrapObjectAngle(c.fDegrees), c.fRadians, 1e-5f) << c.fDegrees;
    }
    EXPECT_GT(WrapObjectAngle(-180.0f), 0.0f) << "-180 degrees is stored as +pi";
}

TEST(PlacementRecordTest, DamagedRecordsStopWithoutReadingPastTheEnd)
{
    CPlacementWriter full;
    full.Object("crate", {1, 2, 3}).Box({}, {1, 1, 1}).ObjectOut(30).AppearOut(PlacementClause::Text(5, "F")).EndOut(
        PlacementClause::Value(1, 9));
    const std::vector<u8> whole = full.Build();
    // A cut anywhere never reads past it (the sanitizer watches the copy,
    // which ends exactly at the cut): the fixed part and any tag payload cut
    // short fail; a cut between tags, or inside a tag's text, ends the
    // record in front of it.
    const size_t uFixed = sizeof(u32) + 1 + 5 + 36;
    for (size_t uCut = sizeof(u32); uCut < whole.size(); ++uCut) {
        std::vector<u8> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(uCut));
        cut.shrink_to_fit();
        const Read r = ReadFirst(cut);
        if (uCut < uFixed) {
            EXPECT_FALSE(r.bOk) << "cut at " << uCut;
        }
        if (r.bOk) {
            EXPECT_LE(r.uEnd, uCut);
        }
    }
    std::vector<u8> lastPayload(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(ReadFirst(lastPayload).bOk) << "the end clause's value cut short";
    EXPECT_TRUE(ReadFirst(whole).bOk);

    // A name length past the end of the data.
    std::vector<u8> longName = {1, 0, 0, 0, 200, 'a', 'b'};
    EXPECT_FALSE(ReadFirst(longName).bOk);

    // A 40-character name is read whole; one past 63 is cut to 63.
    const std::string s40(40, 'n');
    CPlacementWriter w40;
    w40.Object(s40, {});
    const Read r40 = ReadFirst(w40.Build());
    ASSERT_TRUE(r40.bOk);
    EXPECT_EQ(std::string(r40.szName), s40);
    CPlacementWriter w100;
    w100.Object(std::string(100, 'q'), {});
    const Read r100 = ReadFirst(w100.Build());
    ASSERT_TRUE(r100.bOk);
    EXPECT_EQ(std::string(r100.szName).size(), size_t(OBJECT_NAME_CHARS));
    EXPECT_EQ(r100.uEnd, w100.Build().size());
}

}  // namespace
