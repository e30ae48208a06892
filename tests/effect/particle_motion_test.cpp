// Transform inheritance, position stages and the walk that puts one motion
// stage per module into each list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "effect/emitter/bm3_module_table.h"
#include "effect/emitter/bm3_point_sprite_kind.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/stage/bm3_motion_module.h"
#include "effect/stage/bm3_stage_inherit.h"
#include "effect/stage/bm3_stage_position.h"
#include "effect_test_kit.h"
#include "tools/effect_file_writer.h"

namespace {

// A file whose root holds one node description; the node and its index.
struct NodeFile {
    // The image is written first because the file is attached to its bytes; image is declared
    // before file so that it is built first and destroyed last.
    explicit NodeFile(const Bm3FileDesc& d) : image(WriteBm3File(d))
    {
        file.Attach(image.data(), image.size());
        // A constructor cannot use the ASSERT macros, which return from the function, so a refused
        // image is reported here and construction goes on.
        EXPECT_TRUE(file.Relocate());
        pNode = file.GetChild(file.GetRootNode(), 0);
    }
    std::vector<u8> image;
    CBm3File file;
    const Bm3FileNode* pNode = nullptr;
};

// Contexts of the three lists over one block, with an owner whose values
// differ from the ones at birth.
struct StageFixture : ::testing::Test {
    // Storage for one module's slot at a time: each Run starts at byte 0, and the largest
    // inheritance slot is 76 bytes, so 256 leaves room.
    std::vector<u8> block = std::vector<u8>(256, 0);
    Bm3Rand rand{};
    Bm3Particle particle{};
    Bm3StepParams frame{1.0f, 1.0f, {0, 0, 0}, 0};
    // Its address matters as much as its zeros. The tests compare pointers with it to tell a mode
    // without rotation from one that copied a zero quaternion.
    const f32 afZero4[4] = {0, 0, 0, 0};
    const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // At birth: position, a quarter turn about Z, scale.
    f32 afBirthPos[3] = {1, 2, 3};
    f32 afBirthRot[4] = {0, 0, 0.70710677f, 0.70710677f};
    f32 afBirthScale[3] = {2, 3, 4};
    // The owner now.
    f32 afOwnerPos[3] = {10, 20, 30};
    // A quarter turn about X, while the one at birth is about Z, so a stage that takes the wrong
    // rotation shows up in the values.
    f32 afOwnerRot[4] = {0.70710677f, 0, 0, 0.70710677f};
    f32 afOwnerScale[3] = {5, 5, 5};
    // A quarter turn about Z, on purpose not the matrix of afOwnerRot and afOwnerScale. A mode
    // that rebuilds the matrix from those parts can therefore be told from one that leaves the
    // owner's basis in place.
    f32 afOwnerBasis[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // Four scales are in play and all differ: 2, 3, 4 at birth, 5 for the owner, 2 for the frame
    // and 7 for the draw target.
    f32 afTargetScale[3] = {7, 7, 7};
    Bm3StageInitContext init{};
    Bm3StageUpdateContext update{};
    Bm3StageDrawContext draw{};

    // Wires the three contexts to the fixture's own arrays. The contexts hold plain pointers into
    // the fixture, so a test can change an array afterwards and the stages see the new value.
    void SetUp() override
    {
        Bm3RandSeed(&rand, 3);
        init.pRandom = &rand;
        init.pfEmitterPos = afBirthPos;
        init.pfEmitterRot = afBirthRot;
        init.pfEmitterScale = afBirthScale;
        // Velocity bases are multiplied by this per component, so ones leave them as the record
        // gives them.
        init.afEmitDir[0] = init.afEmitDir[1] = init.afEmitDir[2] = 1.0f;
        update.pRandom = &rand;
        update.pFrame = &frame;
        update.pParticle = &particle;
        update.pfNoRotation = afZero4;
        for (f32& f : update.afFrameScale) f = 2.0f;
        draw.pfNoRotation = afZero4;
        draw.pfTargetScale = afTargetScale;
        // All three contexts share one block, as what the init stage writes is what the update and
        // draw stages read. The casts give the braced list a single element type, which the loop
        // needs.
        for (Bm3StageContext* c : {static_cast<Bm3StageContext*>(&init), static_cast<Bm3StageContext*>(&update),
                                   static_cast<Bm3StageContext*>(&draw)}) {
            c->pData = block.data();
        }
        Owner();
    }
    // Points both contexts at the owner's live values.
    void Owner()
    {
        // Stages redirect these pointers into the slot or to a fallback, so this must run again
        // before each inheritance stage. Otherwise a stage would start from what the previous one
        // left.
        update.pfParentPos = draw.pfParentPos = afOwnerPos;
        update.pfParentRot = draw.pfParentRot = afOwnerRot;
        update.pfParentScale = draw.pfParentScale = afOwnerScale;
        update.pfParentMatrix = draw.pfParentMatrix = afOwnerBasis;
    }
    // Runs one stage on its own, from the start of the block. A mode may have no stage for a
    // phase; the cursor then stays at 0, which still equals the slot size because the inheritance
    // modes without an init stage (2, 6 and 8) have empty slots.
    void Run(Bm3StageContext* c, Bm3StageFunc f)
    {
        c->uCursor = 0;
        if (f != nullptr) {
            f(c);
        }
    }
    // dt and the first-update flag are the two inputs the integrators branch on or scale by, so
    // every step sets both and nothing carries over from the step before.
    void Step(Bm3StageFunc f, f32 dt, bool bFirst = false)
    {
        update.fDt = dt;
        update.uFirstUpdate = bFirst ? 1 : 0;
        Run(&update, f);
    }
};

// ---- Transform inheritance ----

using InheritStages = StageFixture;

TEST_F(InheritStages, TableHoldsEachModesSlot)
{
    // Mode m = 9 p + 3 s + r: a kept position (p 1) takes 12 bytes, a kept
    // scale (s 1) 12, a kept rotation (r 1) 16, and a 3 x 3 matrix 36
    // bytes when rotation or scale is kept.
    const u32 auSlot[] = {52, 0, 48, 64, 48, 0, 52, 0, 12, 64, 12, 60, 76, 60, 12, 64, 12};
    const Bm3ModuleTable& t = Bm3InheritTable();
    // Row 0 counts as an entry although it resolves to null, which gives 18 entries for the 17
    // usable modes. The row number is the mode number.
    ASSERT_EQ(t.uCount, 18u);
    EXPECT_EQ(Bm3GetModuleMode(t, 0), nullptr);
    for (u32 m = 1; m <= 17; ++m) {
        const Bm3ModuleMode* pMode = Bm3GetModuleMode(t, m);
        ASSERT_NE(pMode, nullptr);
        // Mode 13 is 9 + 3 + 1: position 12, scale 12, rotation 16 and matrix 36 make 76. Mode 9
        // keeps only the position and needs 12. Mode 8 is 3 x 2 + 2, keeps nothing and needs 0.
        EXPECT_EQ(pMode->uSlotBytes, auSlot[m - 1]) << "mode " << m;
        // Only a mode that keeps nothing can go without an init stage; these are the three rows
        // whose slot size is 0.
        EXPECT_EQ(pMode->aStage[BM3_PHASE_INIT] == nullptr, m == 2 || m == 6 || m == 8) << "mode " << m;
        EXPECT_NE(pMode->aStage[BM3_PHASE_UPDATE], nullptr);
        EXPECT_NE(pMode->aStage[BM3_PHASE_DRAW], nullptr);
    }
    EXPECT_EQ(Bm3GetModuleMode(t, 18), nullptr);
    EXPECT_EQ(t.pModes[13].aStage[BM3_PHASE_UPDATE], Bm3StageSetInherit13);
    // Every emitting node type has the same table.
    for (u32 uType : {BM3_NODE_GENERATOR, BM3_NODE_QUAD, BM3_NODE_SPRITE, BM3_NODE_POINT, BM3_NODE_MESH,
                      BM3_NODE_STRIP}) {
        // Addresses are compared, so an equal copy of the table would not pass.
        EXPECT_EQ(&Bm3GetModuleTable(uType, BM3_FAMILY_INHERIT), &t) << uType;
    }
}

TEST_F(InheritStages, MatrixIsTheQuaternionTurnOfTheScaledPoint)
{
    // The unit quaternion of (1, 2, 3, 4): no part is zero and no two are equal, so a swapped
    // component or a wrong sign changes the result.
    const f32 q[4] = {0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f};
    const f32 s[3] = {2.0f, 0.5f, 3.0f};
    f32 m[9];
    Bm3BuildParticleMatrix(q, s, m);
    const f32 p[3] = {0.3f, -1.2f, 2.5f};
    const f32 sp[3] = {p[0] * s[0], p[1] * s[1], p[2] * s[2]};
    f32 afTurned[3];
    Bm3QuatRotate(q, sp, afTurned);
    for (u32 i = 0; i < 3; ++i) {
        // The point is a row vector: component i of the result comes from column i, that is from
        // m[i], m[3 + i] and m[6 + i]. Scale is applied before the turn.
        EXPECT_NEAR(p[0] * m[i] + p[1] * m[3 + i] + p[2] * m[6 + i], afTurned[i], 1e-5f) << i;
    }
    // The all-zero quaternion stands for no rotation and must give the bare scale on the diagonal,
    // exactly, without going through a normalisation.
    Bm3BuildParticleMatrix(afZero4, s, m);
    const f32 afDiag[9] = {2, 0, 0, 0, 0.5f, 0, 0, 0, 3};
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(m[i], afDiag[i]) << i;
}

// What the update and draw stages of a mode leave in the parent pointers.
TEST_F(InheritStages, ModesKeepFollowOrDropEachPart)
{
    f32 afKeptRotTimes2[9], afKept5[9], afKept13[9], afOwnerRotKeptScale[9];
    // The expected matrices are built from the values at birth, the frame scale and the owner's
    // rotation. The loop below moves only the owner's position, so they hold for every case.
    Bm3BuildParticleMatrix(afBirthRot, update.afFrameScale, afKeptRotTimes2);
    Bm3BuildParticleMatrix(afZero4, afBirthScale, afKept5);
    Bm3BuildParticleMatrix(afBirthRot, afBirthScale, afKept13);
    Bm3BuildParticleMatrix(afOwnerRot, afBirthScale, afOwnerRotKeptScale);
    enum Rot { OWNER_ROT, KEPT_ROT, NO_ROT };
    enum Scl { OWNER_SCALE, KEPT_SCALE, FRAME_SCALE };
    struct Case {
        u32 uMode;
        bool bKeptPos;
        Rot eRot;
        Scl eScale;
        const f32* pfMatrix;    // null: the owner basis stays
    } cases[] = {
        {13, true, KEPT_ROT, KEPT_SCALE, afKept13},     // everything kept
        {9, true, OWNER_ROT, OWNER_SCALE, nullptr},     // only the place at birth
        {5, false, NO_ROT, KEPT_SCALE, afKept5},        // diagonal of the kept scale
        {7, false, KEPT_ROT, FRAME_SCALE, afKeptRotTimes2},
        {3, false, OWNER_ROT, KEPT_SCALE, afOwnerRotKeptScale},
        {2, false, NO_ROT, OWNER_SCALE, nullptr},       // no matrix: the owner basis
        {17, true, NO_ROT, FRAME_SCALE, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uMode);
        const Bm3ModuleMode* pMode = Bm3GetModuleMode(Bm3InheritTable(), k.uMode);
        ASSERT_NE(pMode, nullptr);
        Run(&init, pMode->aStage[BM3_PHASE_INIT]);
        // The init stage has to pass over the whole slot, or the next module's stage would read
        // from the wrong place. Mode 2 has no init stage and a slot of 0 bytes, so this holds for
        // it too.
        EXPECT_EQ(init.uCursor, pMode->uSlotBytes);
        // Two updates with the owner moved in between: kept parts do not follow.
        for (int i = 0; i < 2; ++i) {
            Owner();
            // The owner moves after the pointers were set. A following mode still sees it, since
            // it keeps the pointer, while a kept position must stay at 1, 2, 3.
            afOwnerPos[0] += 1.0f;
            Step(pMode->aStage[BM3_PHASE_UPDATE], 1.0f);
            EXPECT_EQ(update.uCursor, pMode->uSlotBytes);
            if (k.bKeptPos) {
                ExpectVec(update.pfParentPos, 1, 2, 3, "kept position");
            } else {
                // Following means that the owner's pointer is left in place, so the address is
                // checked and not the values.
                EXPECT_EQ(update.pfParentPos, afOwnerPos);
            }
            // A null here marks the kept rotation. It lies inside the slot at an address the test
            // does not assume, so its values are compared instead.
            const f32* pfRot = k.eRot == OWNER_ROT ? afOwnerRot : (k.eRot == NO_ROT ? afZero4 : nullptr);
            if (pfRot != nullptr) {
                EXPECT_EQ(update.pfParentRot, pfRot);
            } else {
                for (u32 j = 0; j < 4; ++j) EXPECT_EQ(update.pfParentRot[j], afBirthRot[j]);
            }
            if (k.eScale == OWNER_SCALE) {
                EXPECT_EQ(update.pfParentScale, afOwnerScale);
            } else if (k.eScale == FRAME_SCALE) {
                // Without a scale the update list falls back to the frame's scale array in its own
                // context; the draw list below falls back to the target's scale.
                EXPECT_EQ(update.pfParentScale, update.afFrameScale);
            } else {
                ExpectVec(update.pfParentScale, 2, 3, 4, "kept scale");
            }
            if (k.pfMatrix == nullptr) {
                EXPECT_EQ(update.pfParentMatrix, afOwnerBasis);
            } else {
                for (u32 j = 0; j < 9; ++j) EXPECT_NEAR(update.pfParentMatrix[j], k.pfMatrix[j], 1e-6f) << j;
            }
        }
        // The draw list points at the same slot parts; no scale is the target scale.
        const f32* pfPos = update.pfParentPos;
        const f32* pfRotSlot = update.pfParentRot;
        const f32* pfScaleSlot = update.pfParentScale;
        const f32* pfUpdateMatrix = update.pfParentMatrix;
        Owner();
        Run(&draw, pMode->aStage[BM3_PHASE_DRAW]);
        EXPECT_EQ(draw.uCursor, pMode->uSlotBytes);
        // The draw stage hands on the matrix in the slot and builds none, so its contents depend
        // on the init and update stages having run first.
        EXPECT_EQ(draw.pfParentMatrix, k.pfMatrix != nullptr ? pfUpdateMatrix : afOwnerBasis);
        EXPECT_EQ(draw.pfParentScale, k.eScale == FRAME_SCALE   ? afTargetScale
                                      : k.eScale == OWNER_SCALE ? afOwnerScale
                                                                : pfScaleSlot);
        EXPECT_EQ(draw.pfParentRot, k.eRot == NO_ROT ? afZero4 : (k.eRot == OWNER_ROT ? afOwnerRot : pfRotSlot));
        EXPECT_EQ(draw.pfParentPos, k.bKeptPos ? pfPos : afOwnerPos);
        // Undoes the two moves of this case (10 to 12), so that each case starts with the same
        // owner.
        afOwnerPos[0] = 10.0f;
    }
}

TEST_F(InheritStages, IntegrationRules)
{
    // With dt 1 and an acceleration of -2 the half step gives -2 / 2 = -1 and the whole step -2,
    // so the two rules cannot be mistaken for each other. All values are exact in binary, which
    // allows EXPECT_EQ.
    const f32 a[3] = {0, -2, 0};
    struct Case {
        const char* pszName;
        void (*pfn)(f32*, f32*, const f32*, const Bm3StageUpdateContext*);
        bool bFirst;
        f32 fValueY, fRateY;
    } cases[] = {
        {"verlet", Bm3IntegrateVerlet, false, -1.0f, -2.0f},
        {"verlet, first update", Bm3IntegrateVerlet, true, -1.0f, -2.0f},
        {"semi-implicit", Bm3IntegrateSemiImplicitAfterBirth, false, -2.0f, -2.0f},
        {"semi-implicit, first update", Bm3IntegrateSemiImplicitAfterBirth, true, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        f32 v[3] = {0, 0, 0}, r[3] = {0, 0, 0};
        update.fDt = 1.0f;
        update.uFirstUpdate = k.bFirst ? 1 : 0;
        // Verlet moves the value by rate x dt plus half the acceleration, then raises the rate.
        // The semi-implicit rule raises the rate first and moves by the new rate, and on the first
        // update it changes neither.
        k.pfn(v, r, a, &update);
        EXPECT_EQ(v[1], k.fValueY) << k.pszName;
        EXPECT_EQ(r[1], k.fRateY) << k.pszName;
    }
    f32 v[3] = {1, 1, 1};
    const f32 r[3] = {2, 0, -1};
    // Half a second at rate (2, 0, -1) adds (1, 0, -0.5), but only from the second update on: (1,
    // 1, 1) becomes (2, 1, 0.5).
    update.fDt = 0.5f;
    update.uFirstUpdate = 1;
    Bm3IntegrateEulerAfterBirth(v, r, &update);
    ExpectVec(v, 1, 1, 1, "held on the first update");
    update.uFirstUpdate = 0;
    Bm3IntegrateEulerAfterBirth(v, r, &update);
    ExpectVec(v, 2, 1, 0.5f, "moved after it");
}

// ---- Position stages, through the point sprite's bindings ----

constexpr u32 POS_BASE = 436, POS_RANGE = 448, VEL_BASE = 460, ACC_BASE = 484, POS_CURVE = 512, SPEED_CURVE = 528;

// Adds a real node to the fixture, since position stages read their settings from the record. Node
// must be called before Update or Slot; it may be called again to switch mode within a test.
struct PositionStages : StageFixture {
    // Held through a pointer because the contexts keep the address of the file in it. Replacing it
    // makes those addresses stale, so Node points the contexts at the new file straight after.
    std::unique_ptr<NodeFile> pFile;
    const Bm3ModuleMode* pMode = nullptr;

    // A point-sprite node with these settings; the row of position mode m.
    void Node(u32 m, const std::function<void(Bm3NodeDesc&)>& fill)
    {
        Bm3FileDesc d;
        Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
        n.SetU32(BM3_POINT_SEL_POS, m);
        fill(n);
        pFile = std::make_unique<NodeFile>(d);
        for (Bm3StageContext* c : {static_cast<Bm3StageContext*>(&init), static_cast<Bm3StageContext*>(&update),
                                   static_cast<Bm3StageContext*>(&draw)}) {
            c->pFile = &pFile->file;
            c->pNode = pFile->pNode;
        }
        pMode = Bm3GetModuleMode(Bm3GetModuleTable(BM3_NODE_POINT, BM3_FAMILY_POS), m);
        ASSERT_NE(pMode, nullptr);
        // A parent at the origin with the identity basis makes world and local position equal, so
        // tests that do not care about the parent can read either.
        update.pfParentPos = afZero4;
        update.pfParentMatrix = afIdentity;
        // The block is not cleared between calls, so the init stage must write over what the
        // previous mode left. The mode 10 half of the acceleration test relies on this after mode
        // 4 left a speed of -2.
        Run(&init, pMode->aStage[BM3_PHASE_INIT]);
        ASSERT_EQ(init.uCursor, pMode->uSlotBytes);
    }
    void Update(f32 dt, bool bFirst = false)
    {
        Step(pMode->aStage[BM3_PHASE_UPDATE], dt, bFirst);
        ASSERT_EQ(update.uCursor, pMode->uSlotBytes);
    }
    // Floats 0 to 2 are the position; in the modes with a velocity, floats 3 to 5 hold it.
    f32* Slot() { return reinterpret_cast<f32*>(block.data()); }
};

TEST_F(PositionStages, AccelerationHalfStepsAndWholeStepsAfterBirth)
{
    const auto acc = [](Bm3NodeDesc& n) { n.SetVec3(ACC_BASE, 0, -2, 0); };
    Node(4, acc);
    // Mode 4 acts on the first update already, with the half step: position -2 x 1 x 1 / 2 = -1
    // and velocity -2.
    Update(1.0f, true);
    ExpectVec(Slot() + 3, 0, -2, 0, "velocity, mode 4");
    EXPECT_EQ(Slot()[1], -1.0f);
    EXPECT_EQ(update.afPosition[1], -1.0f);
    EXPECT_EQ(update.pfVelocitySlot, Slot() + 3);
    ExpectVec(update.afVelocity, 0, -2, 0, "published velocity");

    Node(10, acc);
    // Cleared so that the check below proves the stage set it again and did not merely inherit the
    // pointer from mode 4.
    update.pfVelocitySlot = nullptr;
    Update(1.0f, true);
    ExpectVec(Slot(), 0, 0, 0, "mode 10 holds still on its first update");
    ExpectVec(Slot() + 3, 0, 0, 0, "and gains no speed");
    EXPECT_EQ(update.pfVelocitySlot, Slot() + 3) << "the velocity is published all the same";
    Update(1.0f);
    ExpectVec(Slot() + 3, 0, -2, 0, "velocity, mode 10");
    // The speed is raised to -2 before the move, so the whole step lands at -2 and not at the -1
    // of mode 4.
    EXPECT_EQ(Slot()[1], -2.0f);
}

TEST_F(PositionStages, VelocityBaseIsScaledPerComponentByTheEmitDirection)
{
    init.afEmitDir[0] = 0.6f;
    init.afEmitDir[1] = 0.8f;
    init.afEmitDir[2] = 0.0f;
    // Per component this is (0.6 x 0, 0.8 x 0, 0 x 5), all zero. A product with the direction's
    // length or a turn of the base towards it would give a velocity.
    Node(3, [](Bm3NodeDesc& n) { n.SetVec3(VEL_BASE, 0, 0, 5); });
    ExpectVec(Slot() + 3, 0, 0, 0, "outward direction");
    init.afEmitDir[0] = init.afEmitDir[1] = init.afEmitDir[2] = 1.0f;
    // The emit direction is read at birth, inside Node, so it has to be set before the call.
    Node(3, [](Bm3NodeDesc& n) { n.SetVec3(VEL_BASE, 0, 0, 5); });
    ExpectVec(Slot() + 3, 0, 0, 5, "unit direction");
    Update(0.5f);
    EXPECT_EQ(Slot()[2], 2.5f);
    Node(9, [](Bm3NodeDesc& n) { n.SetVec3(VEL_BASE, 0, 0, 5); });
    Update(0.5f, true);
    EXPECT_EQ(Slot()[2], 0.0f) << "mode 9 holds its first update";
    EXPECT_EQ(update.afVelocity[2], 5.0f);
}

TEST_F(PositionStages, WorldPositionIsTheLocalPointThroughTheParent)
{
    init.afEmitPos[0] = 1;
    init.afEmitPos[1] = 2;
    init.afEmitPos[2] = 3;
    Node(2, [](Bm3NodeDesc& n) {
        n.SetVec3(POS_BASE, 1, 0, 0);
        n.SetVec3(POS_RANGE, 0, 0, 0);
    });
    ExpectVec(init.afStartPos, 2, 2, 3, "start = base + emit offset");
    // Rows: x -> (0, 2, 0), y -> (-2, 0, 0), z -> (0, 0, 2); then + T.
    const f32 m[9] = {0, 2, 0, -2, 0, 0, 0, 0, 2};
    const f32 t[3] = {10, 20, 30};
    // The first update goes through the identity parent. The second must start from the same local
    // point, so a stage that wrote the world position back into its slot would fail below.
    Update(1.0f);
    update.pfParentMatrix = m;
    update.pfParentPos = t;
    Update(1.0f);
    // The local point (2, 2, 3) gives 2 x (0, 2, 0) + 2 x (-2, 0, 0) + 3 x (0, 0, 2) = (-4, 4, 6),
    // to which the parent's position is added.
    ExpectVec(update.afPosition, 10 - 4, 20 + 4, 30 + 6, "p M + T");
    // Mode 1 without an emit shape: the world position is the parent's.
    init.afEmitPos[0] = init.afEmitPos[1] = init.afEmitPos[2] = 0;
    Node(1, [](Bm3NodeDesc&) {});
    update.pfParentMatrix = m;
    update.pfParentPos = t;
    Update(1.0f);
    ExpectVec(update.afPosition, 10, 20, 30, "mode 1");
    // Mode 1 has nothing to do at draw time that shows here, yet its draw stage must step over the
    // 12 bytes of its slot.
    Run(&draw, pMode->aStage[BM3_PHASE_DRAW]);
    EXPECT_EQ(draw.uCursor, 12u);
}

TEST_F(PositionStages, CurvesDelayedCurvesAndSpeedCurves)
{
    init.afEmitPos[0] = 5;
    const auto curve = [](Bm3NodeDesc& n) {
        n.SetCurve3(POS_CURVE, {Key3(0, 0, 1, 0), Key3(1, 0, 3, 0)});
        n.SetCurve3(SPEED_CURVE, {Key3(0, 2, 4, 6), Key3(1, 2, 4, 6)});
    };
    Node(5, curve);
    ExpectVec(Slot(), 5, 1, 0, "curve(0) + emit offset at birth");
    ExpectVec(init.afStartPos, 5, 1, 0, "start");
    update.fAgeRatio = 0.5f;
    Update(0.1f);
    // The emit offset is added when the position is published. Storing the sum would add it once
    // more on every update.
    ExpectVec(Slot(), 0, 2, 0, "the slot keeps the bare curve value");
    ExpectVec(update.afPosition, 5, 2, 0, "published with the emit offset");

    Node(11, curve);
    // The age ratio is still 0.5. Up to age 10000 the curve is held at its start, 1; one step
    // later it is read at the ratio and gives 2.
    for (const auto& [iAge, fY] : {std::pair{10000, 1.0f}, std::pair{10001, 2.0f}}) {
        particle.iAge = iAge;
        Update(0.1f);
        EXPECT_EQ(update.afPosition[1], fY) << "age " << iAge;
    }
    // Speed curve along the start direction (1, 1, 1): each part by curve x dt.
    init.afEmitPos[0] = 0;
    // Both keys of the speed curve are (2, 4, 6), so the age ratio does not matter: one step of
    // 0.5 moves the particle from the origin by (1, 2, 3).
    Node(7, curve);
    ExpectVec(Slot() + 3, 1, 1, 1, "direction");
    Update(0.5f);
    ExpectVec(update.afPosition, 1, 2, 3, "mode 7");
}

// ---- Motion-stage selection ----

TEST(MotionSelection, OneStagePerModuleInEveryListAndCursorsInStep)
{
    Bm3FileDesc d;
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
    AddMotionModule(n, BM3_NODE_GRAVITY).SetF32(bm3_gravity::STRENGTH, 1.0f);
    n.AddChild(BM3_NODE_REFERENCE);     // not a motion module
    // Written disabled: it still takes a stage in each list but no slot bytes.
    AddMotionModule(n, BM3_NODE_COLLISION, false);
    AddMotionModule(n, BM3_NODE_GRAVITY).SetF32(bm3_gravity::STRENGTH, 3.0f);
    NodeFile f(d);
    EXPECT_EQ(Bm3CountMotionModules(&f.file, f.pNode), 3u);
    // Two Gravity records of 32 bytes each; the disabled Collision adds nothing.
    EXPECT_EQ(Bm3MotionModuleSlotBytes(&f.file, f.pNode), 64u);

    std::vector<Bm3StageFunc> arrays[3];
    Bm3StageList lists[3];
    Bm3StageList* ap[3];
    for (u32 ph = 0; ph < 3; ++ph) {
        arrays[ph].assign(3, nullptr);
        Bm3InitStageList(&lists[ph], arrays[ph].data(), 3);
        ap[ph] = &lists[ph];
    }
    u32 auIndex[3] = {};
    // Each call gets all three lists but has its own index, which must end at the number of motion
    // modules.
    Bm3SelectMotionInitStages(ap, &auIndex[0], &f.file, f.pNode);
    Bm3SelectMotionStepStages(ap, &auIndex[1], &f.file, f.pNode);
    Bm3SelectMotionDrawStages(ap, &auIndex[2], &f.file, f.pNode);
    const Bm3StageFunc expect[3][3] = {
        {Bm3StageInitGravity, Bm3StageSkipMotionModule, Bm3StageInitGravity},
        {Bm3StageStepGravity, Bm3StageSkipMotionModule, Bm3StageStepGravity},
        {Bm3StageSkipGravity, Bm3StageSkipMotionModule, Bm3StageSkipGravity},
    };
    for (u32 ph = 0; ph < 3; ++ph) {
        EXPECT_EQ(auIndex[ph], 3u);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(lists[ph].pStages[i], expect[ph][i]) << ph << "/" << i;
    }

    // Run the lists: the second Gravity stage reads the second record.
    std::vector<u8> block(64, 0);
    Bm3Rand rand;
    Bm3RandSeed(&rand, 1);
    const f32 afZero[4] = {0, 0, 0, 0};
    Bm3StepParams frame{1.0f, 1.0f, {0, 0, 0}, 0};
    Bm3StageInitContext init{};
    init.pRandom = &rand;
    Bm3StageUpdateContext update{};
    update.pFrame = &frame;
    update.fDt = 1.0f;
    update.pfParentRot = update.pfNoRotation = afZero;
    Bm3StageDrawContext draw{};
    for (Bm3StageContext* c : {static_cast<Bm3StageContext*>(&init), static_cast<Bm3StageContext*>(&update),
                               static_cast<Bm3StageContext*>(&draw)}) {
        c->pFile = &f.file;
        c->pNode = f.pNode;
        c->pData = block.data();
        // Starts at the first motion module rather than at child 0, since the first child need not
        // be one. Here they are the same.
        c->uModule = Bm3FirstMotionModule(&f.file, f.pNode);
    }
    EXPECT_EQ(init.uModule, 0u);
    // Stage by stage: where each cursor stands after it.
    // The next motion module after each stage (the child count at the end);
    // the draw list moves it only at the disabled module's skip.
    const u32 auModuleAfter[3] = {2, 3, 4};
    // Gravity's draw stage only passes its slot and leaves uModule at 0. The skip of the disabled
    // module moves it from 0 to 2, past the Reference node at 1, and the last stage leaves it
    // there.
    const u32 auDrawModuleAfter[3] = {0, 2, 2};
    for (u32 i = 0; i < 3; ++i) {
        lists[0].pStages[i](&init);
        EXPECT_EQ(init.uModule, auModuleAfter[i]) << "init " << i;
        lists[1].pStages[i](&update);
        EXPECT_EQ(update.uModule, auModuleAfter[i]) << "update " << i;
        lists[2].pStages[i](&draw);
        EXPECT_EQ(draw.uModule, auDrawModuleAfter[i]) << "draw " << i;
    }
    EXPECT_EQ(init.uCursor, 64u);
    EXPECT_EQ(update.uCursor, 64u);
    EXPECT_EQ(draw.uCursor, 64u);
    // A Gravity record is 8 floats with the strength at index 6, so the second one is found at 8 +
    // 6.
    const f32* s = reinterpret_cast<const f32*>(block.data());
    EXPECT_EQ(s[6], 1.0f) << "first gravity's strength";
    EXPECT_EQ(s[8 + 6], 3.0f) << "second gravity's strength";
    EXPECT_EQ(update.afPosition[1], 0.0f) << "direction 0: no pull";
}

TEST(MotionSelection, EnableBytesNullChildrenAndEmptyLists)
{
    // Target is enabled by byte 73 alone.
    Bm3FileDesc d;
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
    Bm3NodeDesc& t = n.AddChild(BM3_NODE_TARGET);
    t.SetU8(73, 1);
    Bm3NodeDesc& g = n.AddChild(BM3_NODE_DRAG);
    g.SetU8(57, 1);     // the enable byte of other types; Drag's is 56
    NodeFile f(d);
    // The 36 bytes are Target's alone. Drag counts as disabled and adds none, yet both are counted
    // as modules below.
    EXPECT_EQ(Bm3MotionModuleSlotBytes(&f.file, f.pNode), 36u);
    EXPECT_EQ(Bm3CountMotionModules(&f.file, f.pNode), 2u);

    // A node whose module list the index cannot give (a file not parsed):
    // every child is passed over, nothing counted, nothing read.
    CBm3File unparsed;
    Bm3FileNode fake{};
    fake.uChildCount = 3;
    EXPECT_EQ(Bm3CountMotionModules(&unparsed, &fake), 0u);
    EXPECT_EQ(Bm3MotionModuleSlotBytes(&unparsed, &fake), 0u);
    // The child count is the answer for no motion module, here 3, and 0 for the node without
    // children at the end.
    EXPECT_EQ(Bm3FirstMotionModule(&unparsed, &fake), 3u);
    u8 auBlock[32] = {};
    Bm3StageContext c{};
    c.pData = auBlock;
    c.pFile = &unparsed;
    c.pNode = &fake;
    f32* pfSlot = nullptr;
    // The caller gets null and must do no work, but the cursor still moves by the slot size so
    // that later stages find their own slots.
    EXPECT_EQ(Bm3EnterMotionModule(&c, 32, &pfSlot), nullptr);
    EXPECT_EQ(c.uCursor, 32u) << "the slot is passed over all the same";

    Bm3FileDesc empty;
    empty.root.AddChild(BM3_NODE_POINT);
    NodeFile e(empty);
    EXPECT_EQ(Bm3CountMotionModules(&e.file, e.pNode), 0u);
    EXPECT_EQ(Bm3FirstMotionModule(&e.file, e.pNode), 0u);
}

TEST(MotionSelection, ModesOutsideATableGiveNoStageNorSlot)
{
    // One past the last inheritance mode, then values with the top bit set, which a signed
    // comparison would let through. The valid pair needs 76 bytes for inheritance mode 13 and 36
    // for position mode 4, 112 together.
    for (const auto& [uInherit, uPos, uStages, uBytes] :
         {std::tuple{18u, 15u, 0u, 0u}, std::tuple{0xFFFFFFFFu, 0x80000000u, 0u, 0u}, std::tuple{13u, 4u, 2u, 112u}}) {
        Bm3FileDesc d;
        Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_POINT);
        n.SetU32(BM3_POINT_SEL_INHERIT, uInherit);
        n.SetU32(BM3_POINT_SEL_POS, uPos);
        NodeFile f(d);
        const Bm3AffectorIterator it{&f.file, f.pNode, Bm3FirstMotionModule(&f.file, f.pNode), 0, 0};
        u32 auCounts[3];
        Bm3PointSpriteKind().pfnStageCounts(auCounts, &it, f.pNode);
        EXPECT_EQ(Bm3PointSpriteSlotBytes(&it, f.pNode), uBytes) << uInherit << "/" << uPos;
        for (u32 ph = 0; ph < 3; ++ph) EXPECT_EQ(auCounts[ph], uStages) << uInherit << "/" << uPos << " list " << ph;
        std::vector<Bm3StageFunc> arrays[3];
        Bm3StageList lists[3];
        Bm3StageList* ap[3];
        for (u32 ph = 0; ph < 3; ++ph) {
            // One entry more than the count, left null, shows whether filling writes past what
            // counting announced.
            arrays[ph].assign(auCounts[ph] + 1, nullptr);
            Bm3InitStageList(&lists[ph], arrays[ph].data(), auCounts[ph]);
            ap[ph] = &lists[ph];
        }
        Bm3PointSpriteKind().pfnStageFill(ap, &it, f.pNode);
        for (u32 ph = 0; ph < 3; ++ph) EXPECT_EQ(arrays[ph][auCounts[ph]], nullptr) << "nothing past the count";
    }
}

}  // namespace
