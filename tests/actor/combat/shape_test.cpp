// Shape-pair tests: contact, depth, the share of the push, result bits and
// degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "actor/shape_collide.h"
#include "combat_harness.h"

namespace {

// Builds two casts at known places, calls CollideWith once per arrangement and checks the returned
// bits and how far each hit centre moved. No frame and no commit runs here, so a push stays
// visible as the difference between hit centre and position. Sizes are chosen so that contact and
// depth can be worked out by hand from radii, half extents and distances. The last test checks the
// span helpers on plain numbers.
class ShapePairs : public combat::CombatTest {};

using combat::Place;
using combat::TestCast;

constexpr f32 kPi = 3.14159265f;

// Returns a field-kind cast owned by the caller. Sector width and box half extents are not set
// here, so tests of those shapes set them afterwards, as do tests that need an attack object.
std::unique_ptr<TestCast> Make(s32 nShape, f32 x, f32 y, f32 z, f32 fRadius = 50.0f, f32 fHeight = 100.0f)
{
    auto p = std::make_unique<TestCast>(CAST_KIND_FIELD, nShape);
    p->SetRadius(fRadius);
    p->SetHeight(fHeight);
    Place(p.get(), x, y, z);
    return p;
}

// The push a cast has received so far. It works only before a commit, which makes the position
// equal to the hit centre again.
Vector4 Moved(CCast* p) { return p->GetHitCentre()->Sub(*p->GetPosition()); }

struct PairCase {
    const char* pszName;
    std::function<void(TestCast*, TestCast*)> setup;  // adjusts two spheres at x 0 and 90
    // Bit 1 means a was pushed, bit 2 means b was pushed and bit 4 reports a contact without a
    // push; 3 is both pushed.
    s32 nBits;
    f32 fMoveA;  // signed x movement of a's hit centre
    f32 fMoveB;
};

TEST_F(ShapePairs, PairTableGivesBitsAndPushShares)
{
    // Radii 50 + 50 less the distance 90 give depth 10, halved to 5. Of that a takes 5 * 50 / 105
    // = 2.38 and b the remaining 2.62.
    const f32 fShare = 5.0f * 50.0f / 105.0f;
    // A heavy cast on either side makes a take the whole depth of 10. In the last row the
    // resistance of -50 brings the sum to 0, so the ratio falls back to 50 / 100 and each side
    // moves 2.5.
    const PairCase cases[] = {
        {"spheres 90 apart: depth 10 halved, a takes 50/105", [](TestCast*, TestCast*) {}, 3, -fShare,
         5.0f - fShare},
        {"exactly touching spheres", [](TestCast*, TestCast* b) { Place(b, 100.0f, 0.0f, 0.0f); }, 0, 0.0f, 0.0f},
        {"heavy a: ratio 1, depth whole", [](TestCast* a, TestCast*) { a->SetFlag(CAST_FLAG_HEAVY); }, 1,
         -10.0f, 0.0f},
        {"heavy b: ratio 1, depth whole", [](TestCast*, TestCast* b) { b->SetFlag(CAST_FLAG_HEAVY); }, 1,
         -10.0f, 0.0f},
        {"attack object: contact only", [](TestCast* a, TestCast*) { a->SetKind(CAST_KIND_ATTACK); }, 4, 0.0f,
         0.0f},
        {"inactive cast: nothing", [](TestCast*, TestCast* b) { b->ClearFlag(CAST_FLAG_ACTIVE); }, 0, 0.0f,
         0.0f},
        {"b not pushable: only a moves", [](TestCast*, TestCast* b) { b->ClearFlag(CAST_FLAG_PUSHABLE); }, 1,
         -fShare, 0.0f},
        {"shape outside the table", [](TestCast*, TestCast* b) { b->SetShape(7); }, 0, 0.0f, 0.0f},
        {"negative shape", [](TestCast* a, TestCast*) { a->SetShape(-1); }, 0, 0.0f, 0.0f},
        {"zero push sum: ratio power/100",
         [](TestCast* a, TestCast*) { a->SetPushResist(-50.0f); }, 3, -2.5f, 2.5f},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        auto a = Make(SHAPE_SPHERE, 0.0f, 0.0f, 0.0f);
        auto b = Make(SHAPE_SPHERE, 90.0f, 0.0f, 0.0f);
        // Runs after both casts are placed, so a case can move one of them or change a flag
        // without building its own pair.
        c.setup(a.get(), b.get());
        EXPECT_EQ(a->CollideWith(b.get()), c.nBits);
        EXPECT_NEAR(Moved(a.get()).x, c.fMoveA, 1e-4f);
        EXPECT_NEAR(Moved(b.get()).x, c.fMoveB, 1e-4f);
        EXPECT_EQ(Moved(a.get()).z, 0.0f);
    }
}

TEST_F(ShapePairs, ExactlyTouchingCapsulesCollideWhereSpheresDoNot)
{
    // An attack object reports the contact itself (depth 0 pushes nothing).
    auto spheres = std::make_pair(Make(SHAPE_SPHERE, 0, 0, 0), Make(SHAPE_SPHERE, 100, 0, 0));
    spheres.first->SetKind(CAST_KIND_ATTACK);
    EXPECT_EQ(spheres.first->CollideWith(spheres.second.get()), 0);

    // The distance of 100 equals the two radii together. The capsule test counts that as contact,
    // while the sphere test needs a real overlap.
    auto capsules = std::make_pair(Make(SHAPE_CAPSULE, 0, 0, 0, 50, 300), Make(SHAPE_CAPSULE, 100, 0, 0, 50, 300));
    capsules.first->SetKind(CAST_KIND_ATTACK);
    EXPECT_EQ(capsules.first->CollideWith(capsules.second.get()), 4);
    EXPECT_EQ(capsules.second->CollideWith(capsules.first.get()), 4) << "either order";
}

TEST_F(ShapePairs, AttackObjectsNeverPushWhateverTheShapes)
{
    for (s32 sa = 0; sa < SHAPE_COUNT; ++sa) {
        for (s32 sb = 0; sb < SHAPE_COUNT; ++sb) {
            SCOPED_TRACE(testing::Message() << "shapes " << sa << " " << sb);
            auto a = Make(sa, 0, 0, 0);
            auto b = Make(sb, 30, 0, 0);
            // A full circle makes a sector's facing irrelevant, and half extents of 40 reach
            // across the distance of 30, so every pair of shapes overlaps. Setting both on every
            // cast lets one loop body serve all shapes.
            a->SetSectorWidth(2.0f * kPi);
            b->SetSectorWidth(2.0f * kPi);
            a->SetBoxHalf(Vector4(40, 40, 40, 0));
            b->SetBoxHalf(Vector4(40, 40, 40, 0));
            b->SetKind(CAST_KIND_ATTACK);
            EXPECT_EQ(a->CollideWith(b.get()), 4);
            EXPECT_EQ(a->GetHitCentre()->x, 0.0f);
            EXPECT_EQ(b->GetHitCentre()->x, 30.0f);
        }
    }
}

TEST_F(ShapePairs, SectorTouchingABoxIsAnAttackContactEvenWhenInactive)
{
    auto sector = Make(SHAPE_SECTOR, 0, 0, 0, 100, 200);
    sector->SetSectorWidth(kPi / 2);  // facing +z
    auto box = Make(SHAPE_BOX, 0, 0, 120, 50, 100);
    // The near face of the box lies at z 120 - 30 = 90, inside the sector's radius of 100.
    box->SetBoxHalf(Vector4(30, 50, 30, 0));
    // An inactive sphere gives 0 in the pair table above, but this pair still reports its contact,
    // and neither cast is an attack object.
    box->ClearFlag(CAST_FLAG_ACTIVE);
    EXPECT_EQ(sector->CollideWith(box.get()), 4);
    EXPECT_EQ(box->CollideWith(sector.get()), 4) << "the pair is ordered by shape";

    // The same distance as before, so only the direction of the arc can turn the contact down.
    Place(box.get(), 0, 0, -120);  // behind the sector
    EXPECT_EQ(sector->CollideWith(box.get()), 0);
}

TEST_F(ShapePairs, SectorsTouchOnlyWhenTheirArcsFaceEachOther)
{
    struct {
        const char* pszName;
        // Rotation 0 faces +z and pi faces -z, with b standing at z 60. In the last case a looks
        // at b while b looks away, which shows that one matching arc is not enough.
        f32 fFacingA, fFacingB;
        s32 nBits;
    } const cases[] = {
        {"back to back", kPi, 0.0f, 0},
        {"face to face", 0.0f, kPi, 3},
        {"both facing +z", 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        auto a = Make(SHAPE_SECTOR, 0, 0, 0);
        auto b = Make(SHAPE_SECTOR, 0, 0, 60);
        a->SetSectorWidth(kPi / 2);
        b->SetSectorWidth(kPi / 2);
        a->GetRotation()->y = c.fFacingA;
        b->GetRotation()->y = c.fFacingB;
        EXPECT_EQ(a->CollideWith(b.get()), c.nBits);
    }
}

TEST_F(ShapePairs, OverlappingBoxesArePushedAFixedThirteen)
{
    // Without the turn, half extents of 40 would overlap by 70, 30 and 1. The push adds up to 13
    // each time, so it does not depend on the depth.
    for (f32 x : {10.0f, 50.0f, 79.0f}) {
        SCOPED_TRACE(x);
        auto a = Make(SHAPE_BOX, 0, 0, 0);
        auto b = Make(SHAPE_BOX, x, 0, 0);
        a->SetBoxHalf(Vector4(40, 40, 40, 0));
        b->SetBoxHalf(Vector4(40, 40, 40, 0));
        b->GetRotation()->y = 0.3f;
        EXPECT_EQ(a->CollideWith(b.get()), 3);
        // Adds the sizes of both moves, so the check holds however the push is shared between the
        // two.
        const f32 fTotal = std::fabs(Moved(a.get()).x) + std::fabs(Moved(b.get()).x);
        EXPECT_NEAR(fTotal, 13.0f, 1e-3f);
    }
    auto a = Make(SHAPE_BOX, 0, 0, 0);
    auto b = Make(SHAPE_BOX, 0, 0, 0);
    a->SetBoxHalf(Vector4(40, 40, 40, 0));
    b->SetBoxHalf(Vector4(40, 40, 40, 0));
    // Half the diagonal is 40 * 1.414 = 56.6, and with the other box's 40 that gives 96.6. A
    // distance of 95 therefore touches and 100 does not; unturned boxes would already part at 80.
    b->GetRotation()->y = kPi / 4;  // turned: its corner reaches further
    Place(b.get(), 95, 0, 0);
    EXPECT_EQ(a->CollideWith(b.get()), 3) << "the corner of the turned box reaches 96.6";
    Place(b.get(), 100, 0, 0);
    EXPECT_EQ(a->CollideWith(b.get()), 0);
}

TEST_F(ShapePairs, DegenerateInputNeverFaults)
{
    // Coincident centres: the two casts part along the fallback diagonal.
    auto a = Make(SHAPE_SPHERE, 10, 0, 10);
    auto b = Make(SHAPE_SPHERE, 10, 0, 10);
    EXPECT_EQ(a->CollideWith(b.get()), 3);
    const Vector4 ma = Moved(a.get()), mb = Moved(b.get());
    // Coincident centres have a zero-length direction, and normalising that without a fallback
    // would give NaN.
    EXPECT_FALSE(std::isnan(ma.x) || std::isnan(mb.x));
    EXPECT_LT(ma.x, 0.0f);
    EXPECT_GT(mb.x, 0.0f);
    // Equal x and z show that the fallback direction is the diagonal.
    EXPECT_NEAR(ma.x, ma.z, 1e-5f);

    // Identical boxes and centred boxes on one spot: parallel axes, zero gaps.
    for (s32 nShape : {SHAPE_BOX, SHAPE_CENTRED_BOX}) {
        auto p = Make(nShape, 0, 0, 0);
        auto q = Make(nShape, 0, 0, 0);
        p->SetBoxHalf(Vector4(40, 40, 40, 0));
        q->SetBoxHalf(Vector4(40, 40, 40, 0));
        EXPECT_EQ(p->CollideWith(q.get()), 3) << nShape;
        EXPECT_FALSE(std::isnan(p->GetHitCentre()->x));
    }
    // Zero-sized everything.
    auto z1 = Make(SHAPE_CAPSULE, 0, 0, 0, 0, 0);
    auto z2 = Make(SHAPE_SECTOR, 0, 0, 0, 0, 0);
    // Only the contact bit is checked; whether a push is reported for zero-sized shapes is left
    // open.
    EXPECT_EQ(z1->CollideWith(z2.get()) & 4, 0);
    EXPECT_FALSE(std::isnan(z1->GetHitCentre()->x));
}

TEST_F(ShapePairs, CapsuleDepthComesFromItsSegmentNotItsEnds)
{
    // A sphere beside the middle of a 1000-high capsule, 90 from its axis:
    // depth 10 (halved to 5), pushing the two apart.
    auto sphere = Make(SHAPE_SPHERE, 0, 500, 90, 50, 100);
    // The end spheres are centred at y 50 and 950, hundreds of units from the sphere, so measuring
    // against them alone would find no contact.
    auto capsule = Make(SHAPE_CAPSULE, 0, 0, 0, 50, 1000);
    EXPECT_EQ(sphere->CollideWith(capsule.get()), 3);
    EXPECT_GT(Moved(sphere.get()).z, 0.0f);
    EXPECT_LT(Moved(capsule.get()).z, 0.0f);
    // The two move in opposite directions, so the difference adds up both shares and does not
    // depend on the ratio.
    EXPECT_NEAR(Moved(sphere.get()).z - Moved(capsule.get()).z, 5.0f, 1e-3f);

    // A sector level with the middle of a tall capsule, 60 from its axis:
    // reach 130, depth 70, halved to 35 in total.
    auto body = Make(SHAPE_CAPSULE, 0, 0, 0, 50, 400);
    auto sector = Make(SHAPE_SECTOR, 0, 100, 60, 80, 200);
    sector->GetRotation()->y = kPi;  // facing the capsule (-z)
    sector->SetSectorWidth(kPi / 2);
    EXPECT_EQ(body->CollideWith(sector.get()), 3);
    EXPECT_NEAR(Moved(sector.get()).z - Moved(body.get()).z, 35.0f, 1e-3f);
}

TEST_F(ShapePairs, CapsuleAgainstBoxTriesTheBottomThenTheTop)
{
    auto capsule = Make(SHAPE_CAPSULE, 0, 0, 0, 50, 400);  // centres at y 50 and 350
    auto box = Make(SHAPE_CENTRED_BOX, 80, 300, 0, 50, 100);  // box centre y 350
    // The box spans x 40 to 120 and y 310 to 390. The upper sphere reaches x 50 at the height of
    // the box centre, while the lower one, centred at y 50, ends far below it.
    box->SetBoxHalf(Vector4(40, 40, 40, 0));
    EXPECT_EQ(capsule->CollideWith(box.get()), 3) << "only the upper sphere reaches the box";
    EXPECT_LT(Moved(capsule.get()).x, 0.0f);
    EXPECT_GT(Moved(box.get()).x, 0.0f);
}

TEST(CombatSpans, SpansOverlapWithBoundsInEitherOrder)
{
    f32 out[2] = {};
    // The bounds 10, 0 are put in order first; 0 to 10 and 5 to 20 then share 5 to 10, which is
    // written to out.
    EXPECT_TRUE(SpanIntersect(10, 0, 5, 20, out));
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 10.0f);
    EXPECT_TRUE(OverlapSpan(0, 10, 10, 20)) << "closed spans touch";
    // In order, the second span is 10.5 to 20 and starts half a unit after the first one ends.
    EXPECT_FALSE(OverlapSpan(0, 10, 20, 10.5f));
    EXPECT_FALSE(OverlapSpan(0, 1, 2, 3));
}

}  // namespace
