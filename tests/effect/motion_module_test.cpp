// Motion modules (Gravity, Wind, Vortex, PointForce, Drag, Target), the
// collision module and the demo burst that falls under gravity.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_collision_module.h"
#include "effect/stage/bm3_motion_module.h"
#include "effect_test_kit.h"
#include "runtime_fixture.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"

namespace {

// One point-sprite node with one motion module; init and update contexts
// over one block, the module cursor on the module.
struct ModuleFixture : ::testing::Test {
    // Kept as a member so that the bytes handed to file.Attach() live as long as the file and the
    // node pointer taken from it.
    std::vector<u8> image;
    CBm3File file;
    const Bm3FileNode* pNode = nullptr;
    // Slot memory shared by init and update: what a birth stage writes at cursor 0 is what the
    // step stage reads back. 128 bytes hold 32 floats; the highest index the tests read is 21, in
    // the collision slot.
    std::vector<u8> block = std::vector<u8>(128, 0);
    Bm3Rand rand{};
    // Module() leaves these step parameters alone, so a test that sets uZeroStep has to put it
    // back before it builds its next module.
    Bm3StepParams frame{1.0f, 1.0f, {0, 0, 0}, 0};
    Bm3Particle particle{};
    // Stands for "no rotation" in both the particle and the parent. It is not a unit quaternion,
    // but Bm3QuatRotate returns the vector unchanged for it, as QuaternionAndEulerTurns checks.
    const f32 afZero4[4] = {0, 0, 0, 0};
    f32 afParentPos[3] = {0, 0, 0};
    f32 afParentScale[3] = {1, 1, 1};
    // Copied into the update context by each Step(). Module() does not clear it, so a velocity set
    // for one module is still there for the next one in the same test.
    f32 afVelocity[3] = {0, 0, 0};
    Bm3StageInitContext init{};
    Bm3StageUpdateContext update{};

    // Writes a one-node effect to memory, loads it back and rebuilds both contexts around it. It
    // can be called again within a test: the generator is reseeded and the slots return to 0.
    // Context fields set by hand, such as afScale or pfVelocitySlot, are lost, so set them after
    // this call. A failed ASSERT returns from this helper alone; the calling test goes on.
    void Module(u32 uType, const std::function<void(Bm3NodeDesc&)>& fill, bool bEnabled = true)
    {
        Bm3FileDesc d;
        Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
        fill(AddMotionModule(n, uType, bEnabled));
        image = WriteBm3File(d);
        file.Attach(image.data(), image.size());
        ASSERT_TRUE(file.Relocate());
        pNode = file.GetChild(file.GetRootNode(), 0);
        // The same seed for each module, so the random sequence does not depend on what ran
        // earlier in the test.
        Bm3RandSeed(&rand, 5);
        init = {};
        update = {};
        init.pRandom = update.pRandom = &rand;
        update.pFrame = &frame;
        update.pParticle = &particle;
        update.pfNoRotation = update.pfParentRot = afZero4;
        update.pfParentPos = afParentPos;
        update.pfParentScale = afParentScale;
        // The two context types share a base, which carries the file, node and slot pointers;
        // setting them in one loop keeps birth and update on the same data.
        for (Bm3StageContext* c : {static_cast<Bm3StageContext*>(&init), static_cast<Bm3StageContext*>(&update)}) {
            c->pFile = &file;
            c->pNode = pNode;
            c->pData = block.data();
        }
        // Filled in place rather than reallocated, because both contexts already hold
        // block.data().
        std::fill(block.begin(), block.end(), u8{0});
    }
    void Init(Bm3StageFunc f)
    {
        // Stages advance the cursor by the size of their slot, so it goes back to 0 before a run.
        // The tests then compare it with the slot size to see how much was claimed.
        init.uCursor = 0;
        init.uModule = Bm3FirstMotionModule(&file, pNode);
        f(&init);
    }
    // One update from base position p: the module's offset is added to it.
    void Step(Bm3StageFunc f, const f32 p[3], f32 dt, f32 fAgeRatio = 0.5f)
    {
        update.uCursor = 0;
        update.uModule = Bm3FirstMotionModule(&file, pNode);
        update.fDt = dt;
        update.fAgeRatio = fAgeRatio;
        for (u32 i = 0; i < 3; ++i) {
            // Position and velocity are written afresh on each call. Whatever carries over between
            // steps therefore sits in the slot block, and afPosition ends as the base plus the
            // module's own offset.
            update.afPosition[i] = p[i];
            update.afVelocity[i] = afVelocity[i];
        }
        f(&update);
    }
    // Views the block as floats: index 6 is byte 24. The tests use these indices directly, so a
    // change to a module's slot layout has to be followed here.
    f32* Slot() { return reinterpret_cast<f32*>(block.data()); }
};

const f32 ORIGIN[3] = {0, 0, 0};

Bm3CurveKey LinearKey(f32 t, f32 v)
{
    // The arguments come as time, value, but the key stores the value before the time.
    return {1, 0, 0, v, t};
}

// ---- Shared conventions ----

TEST(MotionConventions, QuaternionAndEulerTurns)
{
    const f32 afZero[4] = {0, 0, 0, 0};
    const f32 v[3] = {1, 2, 3};
    f32 out[3];
    Bm3QuatRotate(afZero, v, out);
    ExpectVec(out, 1, 2, 3, "the all-zero quaternion turns nothing");
    // The sine and cosine of 45 degrees, so with w last {0, 0, h, h} is a quarter turn about z.
    const f32 h = 0.70710677f;
    struct Case {
        f32 q[4];
        f32 v[3];
        f32 r[3];
    } quats[] = {
        {{0, 0, h, h}, {1, 0, 0}, {0, -1, 0}},     // the formula's own handedness
        {{h, 0, 0, h}, {0, 1, 0}, {0, 0, -1}},
        {{0, h, 0, h}, {0, 0, 1}, {-1, 0, 0}},
    };
    // These results run the opposite way to the Euler ones below: a quarter turn about z takes +x
    // to -y here and to +y there. Angles and quaternions cannot be swapped without minding the
    // sign.
    for (const Case& k : quats) {
        Bm3QuatRotate(k.q, k.v, out);
        ExpectVec(out, k.r[0], k.r[1], k.r[2], "quaternion");
    }
    const f32 q90 = 1.5707964f;
    struct Euler {
        f32 a[3];
        f32 v[3];
        f32 r[3];
    } eulers[] = {
        {{0, 0, q90}, {1, 0, 0}, {0, 1, 0}},
        {{q90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, q90, 0}, {0, 0, 1}, {1, 0, 0}},
        // X first, then Y: y -> z -> x.
        {{q90, q90, 0}, {0, 1, 0}, {1, 0, 0}},
        // X first, then Z: y -> z, which Z leaves.
        {{q90, 0, q90}, {0, 1, 0}, {0, 0, 1}},
    };
    // The two-angle cases pin the order of the turns. With Y applied before X, {q90, q90, 0} would
    // leave +y at +z instead of taking it on to +x.
    for (const Euler& k : eulers) {
        Bm3EulerRotateXYZ(k.a, k.v, out);
        ExpectVec(out, k.r[0], k.r[1], k.r[2], "euler");
    }
}

// ---- Gravity ----

using GravityModule = ModuleFixture;

// Constant strength gives an offset of strength x t x t, without the factor of one half. With
// strength 2 and steps of 0.5, t is 0.5 and then 1, so y moves by -0.5 and then by -2.
TEST_F(GravityModule, ConstantStrengthGrowsWithTheSquareOfTime)
{
    Module(BM3_NODE_GRAVITY, [](Bm3NodeDesc& m) {
        m.SetF32(bm3_gravity::STRENGTH, 2.0f);
        m.SetVec3(bm3_gravity::DIR, 0, -5, 0);     // normalised at birth
    });
    Init(Bm3StageInitGravity);
    EXPECT_EQ(init.uCursor, BM3_GRAVITY_SLOT);
    const f32 base[3] = {1, 1, 1};
    // The same base goes into both steps. The slot holds the whole offset since birth, not the
    // part added by one step, so the second result does not build on the first position.
    Step(Bm3StageStepGravity, base, 0.5f);
    ExpectVec(Slot(), 0, -0.5f, 0, "first offset");
    ExpectVec(update.afPosition, 1, 0.5f, 1, "added to the base position");
    Step(Bm3StageStepGravity, base, 0.5f);
    ExpectVec(Slot(), 0, -2.0f, 0, "second offset");
    EXPECT_EQ(update.uCursor, BM3_GRAVITY_SLOT);
}

// In the accumulating form slot 7 is the speed and slot 6 the distance. With strength 3 and dt 1
// the speed goes 3, 6 and the distance 3, 9. A zero step leaves the constant form at 9, while the
// curve form still integrates: speed 9, distance 18.
TEST_F(GravityModule, AccumulatedSpeedHoldsOnAZeroStepUnlessACurveDrivesIt)
{
    for (const bool bCurve : {false, true}) {
        SCOPED_TRACE(bCurve);
        Module(BM3_NODE_GRAVITY, [&](Bm3NodeDesc& m) {
            m.SetU8(bm3_gravity::ACCUMULATE, 1);
            m.SetF32(bm3_gravity::STRENGTH, 3.0f);
            m.SetU32(bm3_gravity::STRENGTH_SRC, bCurve ? 1 : 0);
            // Both keys hold 3, so the curve yields the same strength as the constant and the two
            // passes can differ only in how they treat the zero step.
            m.SetCurve(bm3_gravity::STRENGTH_CURVE, {LinearKey(0, 3), LinearKey(1, 3)});
            m.SetVec3(bm3_gravity::DIR, 0, 0, 1);
        });
        Init(Bm3StageInitGravity);
        EXPECT_EQ(Slot()[6], 0.0f) << "accumulating: no strength stored";
        Step(Bm3StageStepGravity, ORIGIN, 1.0f);
        EXPECT_EQ(Slot()[7], 3.0f) << "speed";
        EXPECT_EQ(Slot()[6], 3.0f) << "distance grows by the whole speed";
        Step(Bm3StageStepGravity, ORIGIN, 1.0f);
        EXPECT_EQ(Slot()[6], 9.0f);
        // dt stays 1 in the next step, so the flag alone is what stops the constant form.
        frame.uZeroStep = 1;
        Step(Bm3StageStepGravity, ORIGIN, 1.0f);
        EXPECT_EQ(Slot()[6], bCurve ? 18.0f : 9.0f);
        EXPECT_EQ(update.afPosition[2], Slot()[6]);
        // frame outlives Module(), so a flag left set would carry over into the next pass.
        frame.uZeroStep = 0;
    }
}

// ---- Wind ----

using WindModule = ModuleFixture;

// Velocity is kept at slot 3 and the offset at slot 0. Inside the box the wind adds 2 x dt to the
// velocity, and the velocity then moves the offset. Outside, the first part is skipped but the
// second still runs, so the offset goes from 2 to 4.
TEST_F(WindModule, RegionBoxAndSizeDivision)
{
    Module(BM3_NODE_WIND, [](Bm3NodeDesc& m) {
        m.SetF32(bm3_wind::STRENGTH, 2.0f);
        m.SetVec3(bm3_wind::DIR, 1, 0, 0);
        m.SetU32(bm3_wind::REGION, 1);
        m.SetVec3(bm3_wind::HALF, 1, 1, 1);
    });
    Init(Bm3StageInitWind);
    EXPECT_EQ(init.uCursor, BM3_WIND_SLOT);
    Step(Bm3StageStepWind, ORIGIN, 1.0f);
    ExpectVec(Slot() + 3, 2, 0, 0, "velocity gained inside");
    ExpectVec(Slot(), 2, 0, 0, "offset");
    // Outside the box: no new velocity, but the drift goes on.
    const f32 far[3] = {0, 5, 0};
    Step(Bm3StageStepWind, far, 1.0f);
    ExpectVec(Slot() + 3, 2, 0, 0, "velocity kept");
    ExpectVec(Slot(), 4, 0, 0, "still drifting");
    ExpectVec(update.afPosition, 4, 5, 0, "position");

    // Divided by the particle's size; a size of 0 gives no push.
    for (const auto& [fSize, fVel] : {std::pair{0.5f, 4.0f}, std::pair{0.0f, 0.0f}, std::pair{1e-7f, 0.0f}}) {
        Module(BM3_NODE_WIND, [](Bm3NodeDesc& m) {
            m.SetF32(bm3_wind::STRENGTH, 2.0f);
            m.SetVec3(bm3_wind::DIR, 1, 0, 0);
            m.SetU8(bm3_wind::BY_SIZE, 1);
        });
        Init(Bm3StageInitWind);
        // Set after Module(), which clears the update context.
        update.afScale[0] = fSize;
        Step(Bm3StageStepWind, ORIGIN, 1.0f);
        EXPECT_EQ(Slot()[3], fVel) << "size " << fSize;
        EXPECT_TRUE(std::isfinite(update.afPosition[0]));
    }
}

// ---- Vortex ----

using VortexModule = ModuleFixture;

// Slot 0 holds the accumulated offset, slot 3 the last step and slot 9 the axis. The turn acts on
// the base plus the offset so far, and the difference it makes becomes the last step: (0, 0, -1)
// minus (1, 0, 0) is (-1, 0, -1).
TEST_F(VortexModule, TurnsAboutTheAxisAndLeavesTheAxisAlone)
{
    Module(BM3_NODE_VORTEX, [](Bm3NodeDesc& m) {
        m.SetVec3(bm3_vortex::AXIS, 0, 2, 0);
        m.SetF32(bm3_vortex::SPEED, 1.5707964f);
    });
    Init(Bm3StageInitVortex);
    ExpectVec(Slot() + 9, 0, 1, 0, "axis normalised");
    const f32 p[3] = {1, 0, 0};
    Step(Bm3StageStepVortex, p, 1.0f);
    // A quarter turn about +Y (right-handed): (1, 0, 0) -> (0, 0, -1).
    ExpectVec(Slot() + 3, -1, 0, -1, "last step");
    ExpectVec(update.afPosition, 0, 0, -1, "position");
    // On the axis: nothing, not even the accumulated offset.
    const f32 onAxis[3] = {1, 7, 1};     // with the offset: (0, 7, 0)
    // The axis test uses base plus offset: (1, 7, 1) + (-1, 0, -1) lies on the y axis. The stage
    // then leaves afPosition at the bare base, without adding the offset, and keeps the stored
    // offset as it was.
    Step(Bm3StageStepVortex, onAxis, 1.0f);
    ExpectVec(update.afPosition, 1, 7, 1, "on the axis");
    ExpectVec(Slot(), -1, 0, -1, "offset untouched");

    // Outside a constant radius: drifts by the last step.
    Module(BM3_NODE_VORTEX, [](Bm3NodeDesc& m) {
        m.SetVec3(bm3_vortex::AXIS, 0, 1, 0);
        m.SetF32(bm3_vortex::SPEED, 1.5707964f);
        m.SetU32(bm3_vortex::RADIUS_MODE, 1);
        m.SetF32(bm3_vortex::RADIUS, 2.0f);
    });
    Init(Bm3StageInitVortex);
    Step(Bm3StageStepVortex, p, 1.0f);
    ExpectVec(Slot() + 3, -1, 0, -1, "inside the radius");
    const f32 out[3] = {5, 0, 0};
    // With the stored offset the point is (4, 0, -1), about 4.1 from the axis and beyond the
    // radius of 2. No new turn is computed; the last step (-1, 0, -1) is added once more, giving
    // (-2, 0, -2).
    Step(Bm3StageStepVortex, out, 1.0f);
    ExpectVec(Slot(), -2, 0, -2, "outside: the last step again");

    // No axis at all: no division by zero, only the drift.
    Module(BM3_NODE_VORTEX, [](Bm3NodeDesc& m) { m.SetF32(bm3_vortex::SPEED, 1.0f); });
    Init(Bm3StageInitVortex);
    // With a zero axis nothing has been turned yet, so the last step is still 0 and the drift adds
    // nothing. The finite check on the slot floats catches a NaN that the position alone might not
    // show.
    Step(Bm3StageStepVortex, p, 1.0f);
    ExpectVec(update.afPosition, 1, 0, 0, "no axis");
    for (u32 i = 0; i < 15; ++i) EXPECT_TRUE(std::isfinite(Slot()[i])) << i;
}

// ---- PointForce ----

using PointForceModule = ModuleFixture;

TEST_F(PointForceModule, SpeedIsClampedToTheDistance)
{
    for (const auto& [fStrength, u32Mode, fX] :
         {std::tuple{-10.0f, 0u, 2.0f}, std::tuple{1.0f, 0u, 4.75f}, std::tuple{-10.0f, 1u, 3.0f},
          std::tuple{-10.0f, 2u, 4.0f}}) {
        SCOPED_TRACE(fStrength);
        SCOPED_TRACE(u32Mode);
        Module(BM3_NODE_POINT_FORCE, [&](Bm3NodeDesc& m) {
            m.SetF32(bm3_point_force::STRENGTH, fStrength);
            // The mode changes how the limited speed becomes a move, not the speed itself: from x
            // = 4 and strength -10, mode 0 ends at 2, mode 1 at 3, and mode 2 does not move in
            // this first step.
            m.SetU32(bm3_point_force::INTEGRATION, u32Mode);
        });
        Init(Bm3StageInitPointForce);
        EXPECT_EQ(Slot()[9], fStrength);
        const f32 p[3] = {4, 0, 0};
        Step(Bm3StageStepPointForce, p, 0.5f);
        // Strength after the step: 1.5 x the constant; clamped to 4, then x dt.
        EXPECT_EQ(Slot()[9], fStrength * 1.5f);
        EXPECT_NEAR(update.afPosition[0], fX, 1e-5f);
    }
}

// ---- Drag ----

using DragModule = ModuleFixture;

// Slot 6 holds the factor. Each step closes part of its gap to 1: 0.5 + 0.5 x 0.5 = 0.75, then
// 0.75 + 0.25 x 0.5 = 0.875. The removed distance adds up as 2 x 0.75 = 1.5 and then 1.5 + 2 x
// 0.875 = 3.25. The factor is updated before it is used.
TEST_F(DragModule, FactorApproachesOneAndRemovesVelocity)
{
    Module(BM3_NODE_DRAG, [](Bm3NodeDesc& m) { m.SetF32(bm3_drag::RATE, 0.5f); });
    Init(Bm3StageInitDrag);
    EXPECT_EQ(Slot()[6], 0.5f);
    afVelocity[2] = 2.0f;
    Step(Bm3StageStepDrag, ORIGIN, 1.0f);
    EXPECT_EQ(Slot()[6], 0.75f);
    ExpectVec(update.afPosition, 0, 0, -1.5f, "velocity x dt x factor removed");
    Step(Bm3StageStepDrag, ORIGIN, 1.0f);
    EXPECT_EQ(Slot()[6], 0.875f);
    ExpectVec(update.afPosition, 0, 0, -3.25f, "accumulated removal");
    // Many steps bring the factor up against 1, where rounding must not carry it past the limit
    // and remove more than the whole velocity.
    for (int i = 0; i < 40; ++i) {
        Step(Bm3StageStepDrag, ORIGIN, 1.0f);
        EXPECT_LE(Slot()[6], 1.0f);
    }
    // A large rate overshoots to above 1 without the limit.
    Module(BM3_NODE_DRAG, [](Bm3NodeDesc& m) { m.SetF32(bm3_drag::RATE, 3.0f); });
    Init(Bm3StageInitDrag);
    // Written by hand so that the step starts from a known factor: 0.5 + 0.5 x 3 = 2, which the
    // limit brings back to 1.
    Slot()[6] = 0.5f;
    Step(Bm3StageStepDrag, ORIGIN, 1.0f);
    EXPECT_EQ(Slot()[6], 1.0f);
}

// ---- Target ----

using TargetModule = ModuleFixture;

TEST_F(TargetModule, ClosesTheDistanceBetweenStartAndEnd)
{
    struct Case {
        f32 fStart, fEnd, fRatio, fX;
    } cases[] = {
        {0.25f, 0.75f, 0.2f, 0.0f},     // before the start: no move
        {0.25f, 0.75f, 0.5f, 4.0f},     // half of the remaining distance
        {0.25f, 0.75f, 0.8f, 8.0f},     // on the target from the end on
        {0.5f, 0.5f, 0.5f, 8.0f},       // no span: the whole move from the start
        {0.5f, 0.25f, 0.6f, 8.0f},
        {0.5f, 0.25f, 0.4f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fRatio);
        Module(BM3_NODE_TARGET, [&](Bm3NodeDesc& m) {
            m.SetF32(bm3_target::START, k.fStart);
            m.SetF32(bm3_target::END, k.fEnd);
            m.SetVec3(bm3_target::OFFSET, 8, 0, 0);
        });
        Init(Bm3StageInitTarget);
        ExpectVec(Slot() + 3, 8, 0, 0, "target");
        // One step from a fresh slot, so the expected x follows from the age ratio alone and not
        // from moves made earlier.
        Step(Bm3StageStepTarget, ORIGIN, 0.1f, k.fRatio);
        EXPECT_NEAR(update.afPosition[0], k.fX, 1e-5f);
        EXPECT_TRUE(std::isfinite(update.afPosition[0]));
    }
}

TEST_F(TargetModule, MeshModelsByTheModulesOwnPlace)
{
    // Two mesh targets, the first disabled: the second takes the second
    // model whatever the first does; a table too short is not read past.
    const std::vector<u8> model = SmallModel();
    // The first entry is null, so taking the disabled module's model by mistake would give no
    // point at all.
    const void* apModels[2] = {nullptr, model.data()};
    Bm3FileDesc d;
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
    AddMotionModule(n, BM3_NODE_TARGET, false).SetU32(bm3_target::SHAPE, BM3_TARGET_SHAPE_MESH);
    Bm3NodeDesc& t = AddMotionModule(n, BM3_NODE_TARGET);
    t.SetU32(bm3_target::SHAPE, BM3_TARGET_SHAPE_MESH);
    t.SetVec3(bm3_target::MESH_SCALE, 1, 1, 1);
    t.SetU32(bm3_target::MODE, 3);     // no offset: the target is 0
    image = WriteBm3File(d);
    file.Attach(image.data(), image.size());
    ASSERT_TRUE(file.Relocate());
    pNode = file.GetChild(file.GetRootNode(), 0);
    Bm3RandSeed(&rand, 9);
    init = {};
    init.pFile = &file;
    init.pNode = pNode;
    init.pData = block.data();
    init.pRandom = &rand;
    // Three tables: one long enough, one that ends before index 1, and none. With a table the
    // stage works out index 1 itself, although the context starts at 0; without a table the index
    // stays 0.
    for (const auto& [pTable, uCount, bPoint] :
         {std::tuple{static_cast<const void* const*>(apModels), 2u, true},
          std::tuple{static_cast<const void* const*>(apModels), 1u, false},
          std::tuple{static_cast<const void* const*>(nullptr), 0u, false}}) {
        SCOPED_TRACE(uCount);
        // Bytes of 0xFF read as NaN floats, so the checks for 0 below pass only if the birth stage
        // really writes the point.
        std::fill(block.begin(), block.end(), u8{0xFF});
        init.ppTargetModels = pTable;
        init.uTargetModelCount = uCount;
        init.uTargetModelIndex = 0;
        init.uCursor = 0;
        // Set directly instead of through Init(), which would start from the node's first motion
        // module.
        init.uModule = 1;   // the second module's stage
        Bm3StageInitTarget(&init);
        EXPECT_EQ(init.uCursor, BM3_TARGET_SLOT);
        EXPECT_EQ(init.uTargetModelIndex, pTable != nullptr ? 1u : 0u);
        const f32* pt = Slot() + 6;
        if (bPoint) {
            // A point of the model's triangle (0,0,0), (1,0,0), (0,1,0).
            EXPECT_GE(pt[0], 0.0f);
            EXPECT_GE(pt[1], 0.0f);
            EXPECT_LE(pt[0] + pt[1], 1.0f + 1e-5f);
            EXPECT_EQ(pt[2], 0.0f);
        } else {
            ExpectVec(pt, 0, 0, 0, "no model: the point stays 0");
        }
    }
}

// ---- Collision ----

using CollisionModule = ModuleFixture;

// A collision module of the given shape at collider position c.
void CollisionRecord(Bm3NodeDesc& m, u32 uShape, const f32 c[3], const f32 size[3], f32 fBounce)
{
    m.SetU32(bm3_collision::SHAPE, uShape);
    // Written for each shape, though it is meaningful for the plane; axis 2 gives the normal (0,
    // 1, 0).
    m.SetU32(bm3_collision::PLANE_AXIS, 2);
    m.SetVec3(bm3_collision::POSITION, c[0], c[1], c[2]);
    // The first component serves as the sphere's radius. For a box the three are half extents:
    // size 1 puts its faces at -1 and +1.
    m.SetVec3(bm3_collision::SIZE, size[0], size[1], size[2]);
    m.SetVec3(bm3_collision::BOUNCE, fBounce, fBounce, fBounce);
}

TEST_F(CollisionModule, PlaneKeepsAFallingParticleAboveAndBouncesIt)
{
    const f32 c[3] = {0, 10, 0}, size[3] = {0, 0, 0};
    for (const bool bVelocity : {true, false}) {
        SCOPED_TRACE(bVelocity);
        Module(BM3_NODE_COLLISION, [&](Bm3NodeDesc& m) {
            CollisionRecord(m, 0, c, size, 0.0f);
            // Overrides the zero bounce just set. The factor on the normal's axis turns a speed of
            // -4 into +2.
            m.SetVec3(bm3_collision::BOUNCE, 0, 0.5f, 0);
        });
        Init(Bm3StageInitCollision);
        ExpectVec(Slot() + 3, 0, 1, 0, "normal of axis 2");
        // The x scale acts as the particle's radius.
        update.afScale[0] = 0.5f;
        f32 afSlotVelocity[3] = {0, -4, 0};
        update.pfVelocitySlot = nullptr;
        afVelocity[1] = -4.0f;
        const f32 p12[3] = {0, 12, 0};
        Step(Bm3StageStepCollision, p12, 0.1f);
        ExpectVec(update.afPosition, 0, 12, 0, "first update: recorded only");
        ExpectVec(Slot() + 18, 0, 12, 0, "last position");
        // Without a velocity slot the position is still corrected, and the local array keeps its
        // -4 since nothing points to it.
        update.pfVelocitySlot = bVelocity ? afSlotVelocity : nullptr;
        const f32 p[3] = {0, 10.3f, 0};
        Step(Bm3StageStepCollision, p, 0.1f);
        EXPECT_NEAR(Slot()[21], 0.3f, 1e-5f) << "side measured above the plane";
        // Penetration 0.2: lifted by twice that.
        ExpectVec(Slot() + 15, 0, 0.4f, 0, "offset");
        ExpectVec(update.afPosition, 0, 10.7f, 0, "position");
        ExpectVec(Slot() + 18, 0, 10.7f, 0, "last position");
        ExpectVec(afSlotVelocity, 0, bVelocity ? 2.0f : -4.0f, 0, "velocity");
    }
}

// Each path has three base positions: the first is recorded, the second settles where the particle
// stands, the third makes the crossing. The plane case ends 0.5 below y = 10 and is mirrored to
// 10.5, with the radius left out of the sum.
TEST_F(CollisionModule, CrossingsBetweenTwoUpdates)
{
    struct Case {
        const char* pszName;
        u32 uShape;
        f32 c[3], size[3];
        f32 fRadius;
        f32 path[3][3];         // base positions of three updates
        f32 fBounce;
        f32 afVelocity[3];      // the context's copy, also the slot's start
        f32 afPosition[3];      // after the third update
        f32 afSlotVelocity[3];
    } cases[] = {
        // A thin plane crossed: mirrored by the distance past it.
        {"plane", 0, {0, 10, 0}, {0, 0, 0}, 0.1f, {{0, 11, 0}, {0, 10.5f, 0}, {0, 9.5f, 0}}, 1.0f,
         {0, -4, 0}, {0, 10.5f, 0}, {0, 4, 0}},
        // Through a sphere between two updates: only the velocity turns.
        {"sphere", 1, {0, 0, 0}, {1, 0, 0}, 0.1f, {{-3, 0, 0}, {-2, 0, 0}, {2, 0, 0}}, 1.0f,
         {4, 0, 0}, {2, 0, 0}, {-4, 0, 0}},
        // Head-on into a box: held at the face, the normal speed gone.
        {"box", 2, {0, 0, 0}, {1, 1, 1}, 0.0f, {{-4, 0, 0}, {-3, 0, 0}, {-0.5f, 0, 0}}, 0.0f,
         {2.5f, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
        // Leaving a box from inside: the exit point is the hit, on the +x
        // face; the offset repeats the step past it.
        {"box from inside", 2, {0, 0, 0}, {1, 1, 1}, 0.0f, {{0.2f, 0, 0}, {0.5f, 0, 0}, {2, 0, 0}}, 0.0f,
         {1.5f, 0, 0}, {3, 0, 0}, {0, 0, 0}},
        // A box missed: nothing changes.
        {"box missed", 2, {0, 0, 0}, {1, 1, 1}, 0.0f, {{-4, 3, 0}, {-3, 3, 0}, {-0.5f, 3, 0}}, 0.0f,
         {2.5f, 0, 0}, {-0.5f, 3, 0}, {2.5f, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        Module(BM3_NODE_COLLISION, [&](Bm3NodeDesc& m) { CollisionRecord(m, k.uShape, k.c, k.size, k.fBounce); });
        Init(Bm3StageInitCollision);
        update.afScale[0] = k.fRadius;
        f32 afSlotVelocity[3];
        for (u32 i = 0; i < 3; ++i) {
            // The context's copy and the slot start out equal, but the stage's result is read from
            // the slot; Step() refreshes the context's copy each time.
            afVelocity[i] = afSlotVelocity[i] = k.afVelocity[i];
        }
        // Points at a local of this pass, so it has to be set again after each Module() call.
        update.pfVelocitySlot = afSlotVelocity;
        for (const auto& p : k.path) {
            Step(Bm3StageStepCollision, p, 0.25f);
        }
        ExpectVec(update.afPosition, k.afPosition[0], k.afPosition[1], k.afPosition[2], "position", 1e-4f);
        ExpectVec(afSlotVelocity, k.afSlotVelocity[0], k.afSlotVelocity[1], k.afSlotVelocity[2], "velocity", 1e-4f);
    }
}

// The side found on the second update decides which way the wall pushes. At x = 1 the centre is
// inside the radius of 2, so a later contact drives the particle inwards: 1.8 + 0.5 is 0.3 too
// far, and 1.8 - 0.6 is 1.2.
TEST_F(CollisionModule, SphereKeepsAParticleInsideThatStartedInside)
{
    const f32 c[3] = {0, 0, 0}, size[3] = {2, 0, 0};
    Module(BM3_NODE_COLLISION, [&](Bm3NodeDesc& m) { CollisionRecord(m, 1, c, size, 0.0f); });
    Init(Bm3StageInitCollision);
    update.afScale[0] = 0.5f;
    const f32 a[3] = {0.5f, 0, 0}, b[3] = {1.0f, 0, 0}, e[3] = {1.8f, 0, 0};
    Step(Bm3StageStepCollision, a, 0.1f);
    Step(Bm3StageStepCollision, b, 0.1f);
    EXPECT_LT(Slot()[21], 0.0f) << "started inside";
    // Reaches 1.8 + 0.5 past the wall at 2: pushed back in by twice 0.3.
    Step(Bm3StageStepCollision, e, 0.1f);
    ExpectVec(update.afPosition, 1.2f, 0, 0, "kept inside");
}

// ---- The demo burst ----

class DemoBurst : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so the tests can rely on a runtime
        // that is up.
        ASSERT_TRUE(Init());
    }
};

// The sprite centres (the mean of each quad's four corners) of the latest
// draw (the record holds every draw since the last present).
std::vector<std::array<f32, 3>> SpriteCentres(Bm3Instance* p, const plat::FrameRecord& f)
{
    std::vector<std::array<f32, 3>> centres;
    if (f.draws.empty() || !f.draws.back().Ok()) {
        // ADD_FAILURE instead of ASSERT, because a fatal assertion cannot be used in a function
        // that returns a value. The empty result then stops the caller at its size check.
        ADD_FAILURE() << "no draw";
        return centres;
    }
    const plat::DrawRecord& d = f.draws.back();
    const Bm3EffectBinding& b = Bm3GetInstanceInternal(p)->binding;
    if (b.pVertexRequest == nullptr) {
        ADD_FAILURE() << "no vertex request";
        return centres;
    }
    auto* pRecord = static_cast<Bm3VertexBufferRecord*>(b.pVertexRequest->pRecord);
    const u32 uStride = d.aStreams[0].uStride;
    // Two triangles to a quad, each quad taking six vertices in the stream.
    const u32 uQuads = d.uPrimitiveCount / 2;
    for (plat::VertexBuffer* pb : pRecord->pBuffer->apBuffers) {
        void* pData = nullptr;
        // The record can hold several buffers; the serial picks the one this draw read from. If
        // none matches or the lock fails, the result stays empty.
        if (pb == nullptr || pb->GetSerial() != d.aStreams[0].uBuffer ||
            pb->Lock(d.aStreams[0].uOffset, uQuads * 6 * uStride, &pData, 0) != plat::RESULT_OK) {
            continue;
        }
        const u8* v = static_cast<const u8*>(pData);
        for (u32 q = 0; q < uQuads; ++q, v += 6 * uStride) {
            std::array<f32, 3> c{};
            // The first four of the six vertices are the distinct corners. Averaging all six would
            // count two corners twice and shift the centre.
            for (u32 k = 0; k < 4; ++k) {
                for (u32 i = 0; i < 3; ++i) {
                    f32 x;
                    // Copied byte by byte, which needs no alignment; the position is read as three
                    // floats at the start of the vertex.
                    std::memcpy(&x, v + k * uStride + 4 * i, 4);
                    c[i] += x * 0.25f;
                }
            }
            centres.push_back(c);
        }
        pb->Unlock();
    }
    return centres;
}

// Follows one burst over four frames by index, which relies on the sprites keeping their order in
// the buffer. The count is asserted for each frame, so the later indexing stays in range.
TEST_F(DemoBurst, SpritesFallUnderGravity)
{
    Host().textures["spark"] = MakeTexture();
    AddFile("sprites", DemoActSpriteEffect());
    Bm3Instance* p = Create("sprites");
    ASSERT_NE(p, nullptr);
    std::vector<std::vector<std::array<f32, 3>>> frames;
    for (int n = 0; n < 4; ++n) {
        Bm3UpdateInstance(p);
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        frames.push_back(SpriteCentres(p, Frame()));
        ASSERT_EQ(frames.back().size(), DEMO_ACT_BURST) << "frame " << n;
    }
    // Offset -g t^2 with t growing by the step (1) each frame: the first
    // difference is -g (2 t + 1), the second -2 g; x and z stay.
    const f32 g = DEMO_ACT_GRAVITY;
    for (u32 i = 0; i < DEMO_ACT_BURST; ++i) {
        SCOPED_TRACE(i);
        for (u32 n = 1; n < frames.size(); ++n) {
            // Gravity acts along y, so a change in x or z would mean that the offset went to the
            // wrong axis or that the sprites were reordered.
            EXPECT_NEAR(frames[n][i][0], frames[0][i][0], 1e-3f);
            EXPECT_NEAR(frames[n][i][2], frames[0][i][2], 1e-3f);
        }
        const f32 d1 = frames[1][i][1] - frames[0][i][1];
        const f32 d2 = frames[2][i][1] - frames[1][i][1];
        const f32 d3 = frames[3][i][1] - frames[2][i][1];
        // With t = 1 in the first frame and 2 in the second, the fall between them is g x (4 - 1).
        EXPECT_LE(d1, -g * 3.0f + 1e-3f) << "t of the first frame is a whole step: -g (2 + 1)";
        // The next falls are 5 g and 7 g, so successive differences drop by 2 g. This holds
        // whatever t the first frame had, which makes it the stricter test of the square law.
        EXPECT_NEAR(d2 - d1, -2.0f * g, 1e-3f);
        EXPECT_NEAR(d3 - d2, -2.0f * g, 1e-3f);
        // Within the emit sphere of radius 1 at the first frame, less the first fall.
        EXPECT_LE(std::fabs(frames[0][i][0]), 1.0f + 1e-4f);
    }
}

}  // namespace
