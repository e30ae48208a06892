// Module tables and the generator's lists, motion modules, compose stages,
// parent transforms and emit stages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effect/emitter/bm3_generator_bindings.h"
#include "effect/emitter/bm3_parent_transform.h"
#include "effect/emitter/bm3_shape_bindings.h"
#include "effect/stage/bm3_stage_compose.h"
#include "effect/stage/bm3_stage_emit.h"
#include "effect_test_kit.h"
#include "tools/effect_file_writer.h"

namespace {

// A generator record (the root) with the given selectors and children.
struct Generator {
    // The image is a member so that the bytes handed to Attach live as long as file and pNode. The
    // calls have a fixed order: attach, relocate, and only then ask for the root node.
    explicit Generator(const Bm3FileDesc& desc) : image(WriteBm3File(desc))
    {
        file.Attach(image.data(), image.size());
        // EXPECT is used because the ASSERT macros contain a return statement that a constructor
        // does not accept. A failed relocation is therefore reported, but construction goes on.
        EXPECT_TRUE(file.Relocate());
        pNode = file.GetRootNode();
    }
    std::vector<u8> image;
    CBm3File file;
    const Bm3FileNode* pNode = nullptr;
};

// Lists built the way a create builds them.
struct BuiltLists {
    // The members build on each other: auCount sizes arrays, each entry of lists points into its
    // array, and apLists points into lists. A copied object would still point into the one it was
    // copied from, so keep it in place.
    u32 auCount[BM3_PHASE_COUNT] = {};
    u32 uSlotBytes = 0;
    std::vector<Bm3StageFunc> arrays[BM3_PHASE_COUNT];
    Bm3StageList lists[BM3_PHASE_COUNT] = {};
    // An entry stays null for a phase without stages. Code that walks the lists has to test for
    // that, as RunAll does.
    Bm3StageList* apLists[BM3_PHASE_COUNT] = {};

    BuiltLists(const Generator& g, Bm3GeneratorBuildFlags flags = {0, 0})
    {
        uSlotBytes = Bm3GeneratorSlotSize(&g.file, g.pNode);
        // Counting comes first because the arrays get exactly this many entries. Counting and
        // building must agree on every selector, or the build would run out of room or leave null
        // entries behind.
        Bm3GeneratorCountStages(auCount, &g.file, g.pNode);
        for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
            if (auCount[ph] == 0) {
                continue;
            }
            arrays[ph].assign(auCount[ph], nullptr);
            Bm3InitStageList(&lists[ph], arrays[ph].data(), auCount[ph]);
            apLists[ph] = &lists[ph];
        }
        // All three lists are filled in one pass, so every list has to be set up before this call.
        Bm3GeneratorBuildStages(apLists, &g.file, g.pNode, flags);
    }
};

// Runs the three lists over a zeroed block; the cursor each leaves.
void RunAll(const Generator& g, BuiltLists& b, u32 auCursor[BM3_PHASE_COUNT])
{
    // The 16 spare bytes keep the block from being empty when a mode owns no slot bytes, so data()
    // still points at real storage.
    std::vector<u8> block(b.uSlotBytes + 16, 0);
    Bm3Rand rand;
    Bm3RandSeed(&rand, 1);
    Bm3StageInitContext init{};
    init.pFile = &g.file;
    init.pNode = g.pNode;
    init.pData = block.data();
    init.pRandom = &rand;
    // (1, 1, 1) is also the direction that an emit stage without the outward flag leaves, so init
    // stages start from a usable, non-zero direction.
    init.afEmitDir[0] = init.afEmitDir[1] = init.afEmitDir[2] = 1.0f;
    Bm3StageUpdateContext update{};
    update.pFile = &g.file;
    update.pNode = g.pNode;
    update.pData = block.data();
    update.pRandom = &rand;
    Bm3StageDrawContext draw{};
    draw.pFile = &g.file;
    draw.pNode = g.pNode;
    draw.pData = block.data();
    // The contexts share one block and run in the order init, update, draw, so the later phases
    // see the slot data that the init stages wrote.
    Bm3StageContext* apContext[BM3_PHASE_COUNT] = {&init, &update, &draw};
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        Bm3StageContext* c = apContext[ph];
        // Every phase walks the same modules and slots again, so both the module and the cursor go
        // back to the start for each list.
        c->uModule = Bm3FirstMotionModule(&g.file, g.pNode);
        c->uCursor = 0;
        // Run by hand to read the cursor before the runner's reset.
        for (u32 i = 0; b.apLists[ph] != nullptr && i < b.apLists[ph]->uCount; ++i) {
            b.apLists[ph]->pStages[i](c);
        }
        auCursor[ph] = c->uCursor;
    }
}

// Every family the generator's record selects, with its number of values.
const struct {
    // The three members tie a family to its place in the record: uSelector is the field that wild
    // and test descriptors write the mode number into, and uValues counts the modes without row 0.
    // Shape has 8 values, so its table has 9 rows.
    Bm3ModuleFamily eFamily;
    u32 uSelector;
    u32 uValues;
} GENERATOR_FAMILIES[] = {
    {BM3_FAMILY_INHERIT, BM3_GEN_SEL_INHERIT, 17}, {BM3_FAMILY_SHAPE, BM3_GEN_SEL_SHAPE, 8},
    {BM3_FAMILY_POS, BM3_GEN_SEL_POS, 14},         {BM3_FAMILY_ROT, BM3_GEN_SEL_ROT, 13},
    {BM3_FAMILY_SCALE, BM3_GEN_SEL_SCALE, 28},     {BM3_FAMILY_COLOR, BM3_GEN_SEL_COLOR, 4},
    {BM3_FAMILY_ALPHA, BM3_GEN_SEL_ALPHA, 6},
};

// Each round sets a single selector, so slot size, stage counts and cursor can be compared
// directly with one table row. It checks that sizing, counting, building and running all read that
// row alike.
TEST(EffectModules, EveryGeneratorModeAgreesWithItsTable)
{
    for (const auto& fam : GENERATOR_FAMILIES) {
        const Bm3ModuleTable& table = Bm3GetModuleTable(BM3_NODE_GENERATOR, fam.eFamily);
        ASSERT_EQ(table.uCount, fam.uValues + 1) << "family " << fam.eFamily << ": row 0 and every value";
        // Every registered mode, and one past the end (which selects nothing).
        for (u32 uMode = 0; uMode <= table.uCount; ++uMode) {
            Bm3FileDesc d;
            d.root.SetU32(fam.uSelector, uMode);
            // An inner ratio of 0.5 and unit sizes give the shape modes a real volume to work in.
            // The other families are built with the same values, which they do not select.
            d.root.SetF32(BM3_GEN_SHAPE_INNER, 0.5f);
            for (u32 c = 0; c < 3; ++c) {
                d.root.SetF32(BM3_GEN_SHAPE_SIZE + 4 * c, 1.0f);
            }
            Generator g(d);
            BuiltLists b(g);
            const Bm3ModuleMode* pMode = Bm3GetModuleMode(table, uMode);
            // For a table of 9 rows the loop runs from 0 to 9, and exactly the two ends must give
            // no mode.
            EXPECT_EQ(pMode == nullptr, uMode == 0 || uMode == table.uCount) << fam.eFamily << "/" << uMode;
            EXPECT_EQ(b.uSlotBytes, pMode ? pMode->uSlotBytes : 0u) << fam.eFamily << "/" << uMode;
            for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
                const bool bHas = pMode != nullptr && pMode->aStage[ph] != nullptr;
                // The update list holds a compose stage whatever is selected. A mode with a stage
                // in all three phases therefore gives the counts 1, 2 and 1.
                const u32 uCompose = ph == BM3_PHASE_UPDATE ? 1 : 0;
                EXPECT_EQ(b.auCount[ph], (bHas ? 1u : 0u) + uCompose) << fam.eFamily << "/" << uMode << " phase " << ph;
                if (bHas) {
                    // Alpha and colour follow the compose stage in the update list.
                    const bool bAfterCompose = ph == BM3_PHASE_UPDATE && (fam.eFamily == BM3_FAMILY_ALPHA ||
                                                                         fam.eFamily == BM3_FAMILY_COLOR);
                    // Only one mode is selected, so its stage can be in just two places: index 0,
                    // or index 1 when the compose stage comes first.
                    EXPECT_EQ(b.apLists[ph]->pStages[bAfterCompose ? 1 : 0], pMode->aStage[ph])
                        << fam.eFamily << "/" << uMode << " phase " << ph;
                }
            }
            u32 auCursor[BM3_PHASE_COUNT];
            RunAll(g, b, auCursor);
            for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
                // This covers the compose stage too: it owns no slot bytes, so it must leave the
                // cursor where it was. A mode without slot bytes has to end at 0.
                EXPECT_EQ(auCursor[ph], b.uSlotBytes) << fam.eFamily << "/" << uMode << " phase " << ph;
            }
        }
    }
}

// Every mode of every family registered for every particle-owning node type
// keeps the slot rule: row 0 selects nothing, a row that owns slot bytes has
// a stage in each list, and each of its stages, run over a zeroed block,
// moves the cursor by exactly the row's slot bytes.
TEST(EffectModules, EveryRegisteredModeKeepsTheSlotRule)
{
    for (const u32 uType : {BM3_NODE_GENERATOR, BM3_NODE_QUAD, BM3_NODE_SPRITE, BM3_NODE_POINT, BM3_NODE_MESH,
                            BM3_NODE_STRIP}) {
        Bm3FileDesc d;
        if (uType != BM3_NODE_GENERATOR) {
            // A generator is tested as the root itself, while the other types need a node of their
            // own below it.
            d.root.AddChild(uType);
        }
        Generator g(d);
        const Bm3FileNode* pNode = uType == BM3_NODE_GENERATOR ? g.pNode : g.file.GetChild(g.pNode, 0);
        ASSERT_NE(pNode, nullptr);
        for (u32 f = 0; f < BM3_FAMILY_COUNT; ++f) {
            const Bm3ModuleTable& table = Bm3GetModuleTable(uType, static_cast<Bm3ModuleFamily>(f));
            ASSERT_GE(table.uCount, 1u) << uType << "/" << f;
            EXPECT_EQ(Bm3GetModuleMode(table, 0), nullptr);
            EXPECT_EQ(Bm3GetModuleMode(table, table.uCount), nullptr) << "past the end selects nothing";
            for (u32 v = 1; v < table.uCount; ++v) {
                const Bm3ModuleMode* pMode = Bm3GetModuleMode(table, v);
                ASSERT_NE(pMode, nullptr);
                // Every mode gets a new zeroed block, so nothing left by another mode can
                // influence it, while its own three phases share the block.
                std::vector<u8> block(pMode->uSlotBytes + 16, 0);
                Bm3Rand rand;
                Bm3RandSeed(&rand, 1);
                // The stages are called outside a full run, so each pointer they may read through
                // has to lead to real data. One array of four zeros is long enough for vectors and
                // for rotations with four components.
                const f32 afZero[4] = {0, 0, 0, 0};
                const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                Bm3StepParams frame{1.0f, 1.0f, {0, 0, 0}, 0};
                Bm3StageInitContext init{};
                init.pRandom = &rand;
                init.pfEmitterPos = init.pfEmitterScale = afZero;
                init.pfEmitterRot = afZero;
                init.afEmitDir[0] = init.afEmitDir[1] = init.afEmitDir[2] = 1.0f;
                Bm3StageUpdateContext update{};
                update.pRandom = &rand;
                update.pFrame = &frame;
                update.pfNoRotation = update.pfParentPos = update.pfParentRot = update.pfParentScale = afZero;
                update.pfParentMatrix = afIdentity;
                update.pfRotation = afZero;
                Bm3StageDrawContext draw{};
                draw.pfNoRotation = draw.pfParentPos = draw.pfParentRot = draw.pfParentScale = afZero;
                draw.pfParentMatrix = afIdentity;
                Bm3StageContext* apContext[BM3_PHASE_COUNT] = {&init, &update, &draw};
                for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
                    // Stages find their data through the running cursor, so an owner of slot bytes
                    // must pass over them in each list. If a mode with 16 bytes had no draw stage,
                    // the next module's draw stage would start at 0 and read the wrong slot.
                    if (pMode->uSlotBytes > 0) {
                        EXPECT_NE(pMode->aStage[ph], nullptr) << uType << "/" << f << "/" << v << " phase " << ph;
                    }
                    if (pMode->aStage[ph] == nullptr) {
                        continue;
                    }
                    Bm3StageContext* c = apContext[ph];
                    c->pFile = &g.file;
                    c->pNode = pNode;
                    c->pData = block.data();
                    // The mode is run alone, so its slot starts at 0 in each phase and the cursor
                    // afterwards is exactly the number of bytes it passed.
                    c->uCursor = 0;
                    c->uModule = Bm3FirstMotionModule(&g.file, pNode);
                    pMode->aStage[ph](c);
                    EXPECT_EQ(c->uCursor, pMode->uSlotBytes) << uType << "/" << f << "/" << v << " phase " << ph;
                }
            }
        }
    }
}

TEST(EffectModules, BareGeneratorAndOutOfRangeSelectors)
{
    Bm3FileDesc d;
    Generator bare(d);
    BuiltLists b(bare);
    EXPECT_EQ(b.uSlotBytes, 0u);
    EXPECT_EQ(b.auCount[BM3_PHASE_INIT], 0u);
    EXPECT_EQ(b.auCount[BM3_PHASE_DRAW], 0u);
    // This has to be an ASSERT: the next line reads the first stage and needs the list to exist.
    ASSERT_EQ(b.auCount[BM3_PHASE_UPDATE], 1u) << "the compose stage, with a slot size of 0";
    EXPECT_EQ(b.apLists[BM3_PHASE_UPDATE]->pStages[0], Bm3StageComposeBillboard);

    // Every selector far out of range: an inert node, nothing selected.
    Bm3FileDesc wild;
    for (const auto& fam : GENERATOR_FAMILIES) {
        wild.root.SetU32(fam.uSelector, 0xFFFFFFFF);
    }
    // An orientation outside the known values still needs a compose stage, so it falls back to the
    // Euler form. The first build flag, set in the next lines, picks the XYZ order instead of ZXY.
    wild.root.SetU32(BM3_GEN_ORIENTATION, 7);
    Generator g(wild);
    BuiltLists w(g, {1, 0});
    EXPECT_EQ(w.uSlotBytes, 0u);
    EXPECT_EQ(w.auCount[BM3_PHASE_INIT] + w.auCount[BM3_PHASE_DRAW], 0u);
    EXPECT_EQ(w.apLists[BM3_PHASE_UPDATE]->pStages[0], Bm3StageComposeEulerXYZ);

    // The compose choice: mode 2 axis-aligned, by the header flag.
    Bm3FileDesc axis;
    axis.root.SetU32(BM3_GEN_ORIENTATION, 2);
    Generator a(axis);
    // The node is the same in both calls, so the flag alone decides between the XYZ and ZXY
    // variants.
    EXPECT_EQ(Bm3GeneratorComposeStage(&a.file, a.pNode, {1, 0}), Bm3StageComposeAxisBillboardXYZ);
    EXPECT_EQ(Bm3GeneratorComposeStage(&a.file, a.pNode, {0, 0}), Bm3StageComposeAxisBillboardZXY);
}

// Three rules are checked together: only motion children are counted, a disabled one still takes a
// stage but no bytes, and the stages of each phase pass over the same total.
TEST(EffectModules, MotionModules)
{
    Bm3FileDesc d;
    // A reference child is not a motion module, so the four children give a count of only 3.
    d.root.AddChild(BM3_NODE_REFERENCE);
    d.root.AddChild(BM3_NODE_COLLISION).SetU8(57, 1);  // enabled, 88 bytes
    d.root.AddChild(BM3_NODE_GRAVITY);                 // disabled
    d.root.AddChild(BM3_NODE_TARGET).SetU8(73, 1);     // enabled, 36 bytes
    Generator g(d);
    EXPECT_EQ(Bm3CountMotionModules(&g.file, g.pNode), 3u);
    // 88 for the collision plus 36 for the target; the disabled gravity module adds nothing.
    EXPECT_EQ(Bm3MotionModuleSlotBytes(&g.file, g.pNode), 124u);
    BuiltLists b(g);
    EXPECT_EQ(b.uSlotBytes, 124u);
    EXPECT_EQ(b.auCount[BM3_PHASE_INIT], 3u);
    // One stage for each of the three modules and the compose stage.
    EXPECT_EQ(b.auCount[BM3_PHASE_UPDATE], 4u);
    // The disabled module is second in the list and gets a skip stage, which keeps the walk over
    // the modules in step with the stages. Without it the target's stage would be run against the
    // gravity node.
    EXPECT_EQ(b.apLists[BM3_PHASE_INIT]->pStages[1], Bm3StageSkipMotionModule);
    u32 auCursor[BM3_PHASE_COUNT];
    RunAll(g, b, auCursor);
    for (u32 ph = 0; ph < BM3_PHASE_COUNT; ++ph) {
        EXPECT_EQ(auCursor[ph], 124u) << "phase " << ph;
    }
}

// An update context with Euler angles, unit scale and a parent matrix.
struct ComposeCase {
    // The context points into arrays of the same object, so a copy would go on reading the angles
    // and matrices of the original.
    ComposeCase(f32 x, f32 y, f32 z)
    {
        afAngles[0] = x;
        afAngles[1] = y;
        afAngles[2] = z;
        ctx.pfRotation = afAngles;
        ctx.pfParentMatrix = afParent;
        ctx.pfCameraMatrix = afCamera;
        // The context starts zeroed, and a scale of 0 would flatten every matrix the compose
        // stages build, so unit scale is set here.
        for (f32& s : ctx.afScale) s = 1.0f;
    }
    f32 afAngles[3];
    f32 afParent[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    f32 afCamera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Bm3StageUpdateContext ctx{};
};

TEST(EffectCompose, EulerAndBillboard)
{
    ComposeCase id(0, 0, 0);
    Bm3StageComposeEulerZXY(&id.ctx);
    // The quaternion keeps its scalar part last, at index 3, so no rotation reads as (0, 0, 0, 1).
    EXPECT_EQ(id.ctx.afWorldRotation[3], 1.0f);
    EXPECT_EQ(id.ctx.afWorldRotation[0], 0.0f);
    EXPECT_EQ(id.ctx.afWorldScale[1], 1.0f);
    EXPECT_EQ(id.ctx.afWorldMatrix[4], 1.0f);

    // Y can stay at 0 because the two orders already differ in whether X or Z is applied first.
    // With both angles non-zero, one product has an entry of size sin 0.5 * sin 0.7, about 0.31,
    // where the other has 0.
    ComposeCase zxy(0.5f, 0.0f, 0.7f);
    ComposeCase xyz(0.5f, 0.0f, 0.7f);
    Bm3StageComposeEulerZXY(&zxy.ctx);
    Bm3StageComposeEulerXYZ(&xyz.ctx);
    f32 fDiff = 0.0f;
    for (u32 i = 0; i < 9; ++i) {
        fDiff += std::fabs(zxy.ctx.afWorldMatrix[i] - xyz.ctx.afWorldMatrix[i]);
    }
    EXPECT_GT(fDiff, 0.1f);

    // The camera-facing form ignores X and Y and the parent rotation.
    ComposeCase plain(0.0f, 0.0f, 0.3f);
    ComposeCase tilted(1.0f, 2.0f, 0.3f);
    // The parent is turned into a quarter turn about Z. If it had any effect on the camera-facing
    // form, the tilted matrix would differ clearly from the plain one.
    tilted.afParent[0] = 0;
    tilted.afParent[1] = 1;
    tilted.afParent[3] = -1;
    tilted.afParent[4] = 0;
    Bm3StageComposeBillboard(&plain.ctx);
    Bm3StageComposeBillboard(&tilted.ctx);
    for (u32 i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(plain.ctx.afWorldMatrix[i], tilted.ctx.afWorldMatrix[i]);
    }
    // Rows of length 2: the world scale, the quaternion from the unit rows.
    ComposeCase big(0, 0, 0);
    for (f32& s : big.ctx.afScale) s = 2.0f;
    Bm3StageComposeEulerXYZ(&big.ctx);
    EXPECT_FLOAT_EQ(big.ctx.afWorldScale[0], 2.0f);
    EXPECT_FLOAT_EQ(big.ctx.afWorldRotation[3], 1.0f);
}

TEST(EffectParent, MatrixChoiceAndSpawnFunctions)
{
    // The table shows how the three values combine: with p and r at 0, s alone moves from uniform
    // to vector scale to the full matrix, while r = 1 with s = 0 has a function of its own. The
    // other combinations listed use the full matrix.
    const struct {
        u32 p, r, s;
        Bm3ParentMatrixFn matrix;
        // The flag is needed because the matrix alone does not tell the cases apart: 0, 1, 1 and
        // 1, 1, 1 both use the full matrix, but only the first has neither an evaluation nor a
        // copy function.
        bool bKeep;
    } cases[] = {
        {0, 0, 0, Bm3ParentMatrixUniform, false},   {0, 0, 1, Bm3ParentMatrixScaleVec, false},
        {0, 0, 2, Bm3ParentMatrixFull, false},      {0, 1, 0, Bm3ParentMatrixRotUniform, false},
        {0, 1, 1, Bm3ParentMatrixFull, true},       {1, 1, 1, Bm3ParentMatrixFull, false},
        {0, 3, 0, Bm3ParentMatrixFull, false},
    };
    for (const auto& c : cases) {
        Bm3FileDesc d;
        // p, r and s go into three neighbouring words of the record, at 200, 204 and 208.
        d.root.SetU32(200, c.p);
        d.root.SetU32(204, c.r);
        d.root.SetU32(208, c.s);
        Generator g(d);
        EXPECT_EQ(Bm3SelectParentMatrix(&g.file, g.pNode), c.matrix) << c.p << c.r << c.s;
        EXPECT_EQ(Bm3SelectParentEval(&g.file, g.pNode) == nullptr, c.bKeep);
        EXPECT_EQ(Bm3SelectParentCopy(&g.file, g.pNode) == nullptr, c.bKeep);
    }
    // The 9s make an untouched array recognisable, and they also show that the neutral form really
    // writes its values instead of finding them there.
    f32 afPos[3] = {9, 9, 9};
    f32 afRot[4] = {9, 9, 9, 9};
    f32 afScale[3] = {9, 9, 9};
    Bm3CopyParentTransform(afPos, afRot, afScale, nullptr);
    EXPECT_EQ(afPos[0], 9.0f) << "untouched without a record";
    Bm3NeutralParentTransform(afPos, afRot, afScale);
    EXPECT_EQ(afPos[0], 0.0f);
    EXPECT_EQ(afRot[3], 1.0f);
    EXPECT_EQ(afScale[2], 1.0f);
}

// An update stage that writes its slot and a position (to show the scratch copy).
void WriteSlot(Bm3StageContext* p)
{
    // Stages receive the base context, so this cast is valid only while the function stands in an
    // update list.
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    // The slot is changed in place, so the particle's own data would go from 5 to 6 if the
    // evaluation ran on it and not on a copy.
    Bm3SlotFloats(p)[0] += 1.0f;
    c->afPosition[0] = Bm3SlotFloats(p)[0];
    // The number is thrown away; the draw only makes it visible which random source the evaluation
    // uses.
    Bm3RandNext(c->pRandom);
    // One float was used, so the cursor moves by its 4 bytes, as the slot rule demands.
    p->uCursor += 4;
}

// An update stage that leaves the age ratio in the position's y.
void RecordRatio(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    // This stage owns no slot bytes and leaves the cursor alone.
    c->afPosition[1] = c->fAgeRatio;
}

TEST(EffectParent, EvaluationLeavesTheParticleUntouched)
{
    Bm3FileDesc d;
    Generator g(d);
    // The compose stage is last because it builds the world transform from what the stages before
    // it leave in the context.
    Bm3StageFunc array[3] = {WriteSlot, RecordRatio, Bm3StageComposeEulerZXY};
    Bm3StageList list;
    list.pStages = array;
    list.uCount = 3;
    Bm3Rand rand;
    Bm3RandSeed(&rand, 3);
    const Bm3Rand before = rand;
    // The scratch block is exactly as large as the one slot that WriteSlot owns, and the same size
    // of 4 is passed along with it below.
    u8 scratch[4] = {};
    f32 afData[1] = {5.0f};
    Bm3OwnerRecord particle{};
    particle.iLifetime = 20000;
    particle.iAge = 5000;
    particle.pData = reinterpret_cast<u8*>(afData);
    // The copy is taken after the last field is set, so the byte comparison at the end covers the
    // whole record, age and data pointer included.
    const Bm3OwnerRecord saved = particle;
    Bm3OwnerTransform parent{};
    parent.afPosition[0] = 100.0f;
    parent.afRotation[3] = 1.0f;
    parent.afScale[0] = parent.afScale[1] = parent.afScale[2] = 1.0f;
    Bm3GeneratorEval gen{&g.file, g.pNode, &list, &rand, scratch, 4, 1.0f, 1.0f, nullptr, nullptr, nullptr, &parent};
    f32 afPos[3];
    f32 afRot[4];
    f32 afScale[3];
    Bm3EvalParentTransform(afPos, afRot, afScale, &gen, &particle);
    // 5 from the particle's block plus the 1 that WriteSlot adds to the copy. The parent's x of
    // 100 is not part of the result.
    EXPECT_EQ(afPos[0], 6.0f);
    EXPECT_FLOAT_EQ(afRot[3], 1.0f);
    EXPECT_FLOAT_EQ(afScale[0], 1.0f);
    EXPECT_EQ(afData[0], 5.0f) << "the particle's block is not written";
    EXPECT_EQ(std::memcmp(&particle, &saved, sizeof(particle)), 0);
    EXPECT_NE(rand.w, before.w) << "the generator's random source advances";
    // A step of 1.0 counts as 10000 units of age, so the copy goes from 5000 to 15000 of 20000, a
    // ratio of 0.75.
    EXPECT_FLOAT_EQ(afPos[1], 15000.0f / 20000.0f) << "the copy aged by one step";

    // A looping particle without a lifetime wraps within one unit.
    particle.iLifetime = 0;
    // Without a lifetime there is nothing to divide by, so one unit of 10000 takes its place: 5000
    // + 10000 = 15000 wraps to 5000, which gives the ratio 0.5 expected below.
    particle.uLooping = 1;
    Bm3EvalParentTransform(afPos, afRot, afScale, &gen, &particle);
    EXPECT_FLOAT_EQ(afPos[1], 0.5f);
    EXPECT_EQ(particle.iAge, 5000);
}

TEST(EffectEmit, DirectionsAndRotations)
{
    const f32 afNone[3] = {0, 0, 0};
    f32 afDir[3];
    const f32 p1[3] = {0.5f, -0.5f, 0.2f};
    // The component with the largest absolute value picks the face, and ties go to the later axis,
    // so |0.5| against |-0.5| chooses y. The face is positive only for a value above zero, which
    // is why the zero point ends on -z.
    Bm3EmitBoxDirection(afNone, p1, afDir);
    ExpectVec(afDir, 0, -1, 0, "tie of x and y: the y face, negative");
    const f32 p0[3] = {0, 0, 0};
    Bm3EmitBoxDirection(afNone, p0, afDir);
    ExpectVec(afDir, 0, 0, -1, "zero point: -z");
    const f32 p2[3] = {0.7f, 0.1f, 0.7f};
    Bm3EmitBoxDirection(afNone, p2, afDir);
    ExpectVec(afDir, 0, 0, 1, "tie of x and z: +z");
    const f32 pAxis[3] = {0, 3, 0};
    // The cylinder stands along Y, so only x and z count for its direction. Both are 0 here, and
    // normalising that length would divide by zero.
    Bm3EmitCylinderDirection(afNone, pAxis, afDir);
    ExpectVec(afDir, 0, 0, 0, "a point on the cylinder axis has no direction");

    // The angles are in degrees and turn x towards y, y towards z and z towards x. Each row uses a
    // single axis, so the order in which several angles are applied plays no part.
    const struct {
        f32 afRot[3];
        f32 afIn[3];
        f32 afOut[3];
    } turns[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& t : turns) {
        f32 afOut[3];
        Bm3EmitRotate(t.afRot, t.afIn, afOut);
        ExpectVec(afOut, t.afOut[0], t.afOut[1], t.afOut[2], "rotation");
    }
}

TEST(EffectEmit, StagesWriteOffsetAndDirection)
{
    Bm3Rand rand;
    Bm3RandSeed(&rand, 6);
    Bm3StageInitContext ctx{};
    ctx.pRandom = &rand;
    const f32 afSize[3] = {1, 1, 1};
    const f32 afRot[3] = {0, 0, 0};
    // A ratio of 1 puts the point on the surface of the unit sphere, so the length taken below is
    // not zero and the outward direction is simply the point divided by it.
    Bm3StageEmitSphere(&ctx, 1.0f, afSize, 1);
    const f32 fLen = std::sqrt(ctx.afEmitPos[0] * ctx.afEmitPos[0] + ctx.afEmitPos[1] * ctx.afEmitPos[1] +
                               ctx.afEmitPos[2] * ctx.afEmitPos[2]);
    ExpectVec(ctx.afEmitDir, ctx.afEmitPos[0] / fLen, ctx.afEmitPos[1] / fLen, ctx.afEmitPos[2] / fLen, "outward");
    // The context still holds the sphere's direction, so finding (1, 1, 1) afterwards shows that a
    // stage without the outward flag writes that value and does not just leave the old one.
    Bm3StageEmitBox(&ctx, 0.0f, afSize, afRot, 0);
    ExpectVec(ctx.afEmitDir, 1, 1, 1, "no outward flag");

    // Model shapes without model data write nothing.
    Bm3StageInitContext bare{};
    bare.pRandom = &rand;
    // The direction is preset and the position is zero, so a write to either by one of the three
    // calls would show. The outward flag is on to make sure that it has no effect without a model.
    bare.afEmitDir[0] = bare.afEmitDir[1] = bare.afEmitDir[2] = 1.0f;
    Bm3StageEmitMeshSurface(&bare, afSize, 1);
    Bm3StageEmitMeshVertex(&bare, afSize, 1);
    Bm3StageEmitMeshVertexSeq(&bare, afSize, 1);
    ExpectVec(bare.afEmitPos, 0, 0, 0, "no model");
    ExpectVec(bare.afEmitDir, 1, 1, 1, "no model");
    EXPECT_EQ(bare.uCursor, 0u) << "emit stages own no slot";
}

// Shape fields of a made-up record layout: each binding reads its own field.
constexpr Bm3EmitShapeFields TEST_SHAPE_FIELDS = {100, 104, 116, 124, 132, 144, 148};

// The table is built for a list of record offsets, so the same shapes can serve records with
// different layouts. The fields are placed at offsets made up for this test, and two modes are run
// to see that each value is taken from its own place.
TEST(EffectEmit, ShapeTableBindsTheGivenFields)
{
    Bm3FileDesc d;
    d.root.SetF32(104, 2.0f);                       // size (2, 1, 1)
    d.root.SetF32(108, 1.0f);
    d.root.SetF32(112, 1.0f);
    d.root.SetF32(124, 180.0f);                     // latitude bounds: the -Y pole
    d.root.SetF32(128, 180.0f);
    // The rotation starts at 132, so offset 140 is its third component, the angle about Z.
    d.root.SetF32(140, 90.0f);                      // rotation (0, 0, 90)
    d.root.SetU8(144, 1);                           // outward
    d.root.SetF32(100, 1.0f);                       // inner ratio: the surface
    Generator g(d);
    const Bm3ModuleTable& table = Bm3EmitShapeTable<TEST_SHAPE_FIELDS>();
    // Row 0, which selects nothing, and the eight shapes.
    ASSERT_EQ(table.uCount, 9u);
    for (u32 v = 1; v < table.uCount; ++v) {
        // Shapes act only when a particle is created, so they have an init stage, no update stage
        // and no slot to pass over.
        EXPECT_NE(table.pModes[v].aStage[BM3_PHASE_INIT], nullptr) << v;
        EXPECT_EQ(table.pModes[v].aStage[BM3_PHASE_UPDATE], nullptr) << v;
        EXPECT_EQ(table.pModes[v].uSlotBytes, 0u) << v;
    }
    Bm3Rand rand;
    Bm3RandSeed(&rand, 9);
    Bm3StageInitContext ctx{};
    ctx.pFile = &g.file;
    ctx.pNode = g.pNode;
    ctx.pRandom = &rand;

    // Sphere sector: on the -Y pole whatever the rotation.
    table.pModes[2].aStage[BM3_PHASE_INIT](&ctx);
    // If the rotation of 90 degrees about Z were applied, the pole at (0, -1, 0) would end up at
    // (1, 0, 0). Finding it at y = -1 shows that this shape does not use the field.
    EXPECT_NEAR(ctx.afEmitPos[1], -1.0f, 1e-3f);
    EXPECT_NEAR(ctx.afEmitDir[1], -1.0f, 1e-3f);

    // Box: the local point lies on x only (y and z half extents are 0, no
    // shell); turned by 90 degrees about Z.
    d.root.SetF32(108, 0.0f);
    d.root.SetF32(112, 0.0f);
    d.root.SetF32(100, 0.0f);
    // The first image was written when g was constructed and does not follow later changes to d,
    // so the new values need a generator of their own.
    Generator box(d);
    ctx.pFile = &box.file;
    ctx.pNode = box.pNode;
    table.pModes[5].aStage[BM3_PHASE_INIT](&ctx);
    // The local point is (x, 0, 0), and the turn about Z carries it to (0, x, 0). Only y may
    // therefore differ from 0.
    EXPECT_NEAR(ctx.afEmitPos[0], 0.0f, 1e-5f);
    EXPECT_NEAR(ctx.afEmitPos[2], 0.0f, 1e-5f);
    EXPECT_GT(std::fabs(ctx.afEmitPos[1]), 0.0f);
    // The direction is turned together with the point: a local point on the +x side has the +x
    // face, which becomes +y, and the negative side becomes -y in the same way.
    EXPECT_NEAR(ctx.afEmitDir[1], ctx.afEmitPos[1] > 0.0f ? 1.0f : -1.0f, 1e-5f) << "the face of local x, turned";
    EXPECT_EQ(ctx.uCursor, 0u);
}

}  // namespace
