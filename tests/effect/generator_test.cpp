// Generator nodes over the test emitter kind: sizes and creation in both
// placements, emission into child slots, parent death, pauses, start
// delays, the finished rules, reset and resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "effect/emitter/bm3_generator_bindings.h"
#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_generator.h"
#include "effect/runtime/bm3_root.h"
#include "test_emitter_kind.h"
#include "tools/effect_file_writer.h"

namespace {

// A keyed generator: keys at 0.0 (uFirst particles) and 1.0 (none), one
// period of uLifetime frames.
Bm3NodeDesc& KeyedGenerator(Bm3NodeDesc& parent, f32 fFirst, s32 iLifetime = 20)
{
    Bm3NodeDesc& g = parent.AddChild(BM3_NODE_GENERATOR);
    g.SetU32(G_KEYED, 1);
    g.SetCurve(G_KEYS, {{0, 0.0f, 0.0f, fFirst, 0.0f}, {0, 0.0f, 0.0f, 0.0f, 1.0f}});
    g.SetU32(G_KEY_REPEAT, 1);
    g.SetU32(G_LIFETIME, static_cast<u32>(iLifetime));
    return g;
}

// One emission of iCount test-kind particles in one window of 10 frames.
Bm3NodeDesc& Emitter(Bm3NodeDesc& parent, s32 iCount = 2, s32 iLifetime = 5)
{
    Bm3NodeDesc& n = parent.AddChild(BM3_NODE_QUAD);
    n.SetU8(Q_ENABLED, 1);
    n.SetU32(Q_COUNT, static_cast<u32>(iCount));
    n.SetU32(Q_WINDOW, 10);
    n.SetF32(Q_INTERVAL, 10.0f);
    n.SetU32(Q_MAX_WINDOWS, 1);
    n.SetU32(Q_LIFETIME, static_cast<u32>(iLifetime));
    return n;
}

class Bm3GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTestKind();
        Bm3ResetSeedCounters();
        Bm3RootInit(&m_root, nullptr);
        m_root.iDuration = 0;
        for (u32 i = 0; i < 16; i += 5) m_afIdentity[i] = 1.0f;
    }
    void TearDown() override { RemoveTestKind(); }

    // Measures and creates the root's first child (a generator) with
    // uSlots slots in the given placement; attaches it to the root below
    // the root.
    bool Build(const Bm3FileDesc& d, u32 uSlots = 1, Bm3Placement ePlace = BM3_PLACE_ROOT, f32 fScale = 1.0f)
    {
        m_image = WriteBm3File(d);
        m_file = std::make_unique<CBm3File>(m_image.data(), m_image.size());
        EXPECT_TRUE(m_file->Relocate());
        m_gather.pFile = m_file.get();
        m_pNode = m_file->GetChild(m_file->GetRootNode(), 0);
        m_pContext = std::make_unique<Bm3CreateContext>();
        Bm3CreateContext& c = *m_pContext;
        Bm3InitCreateContext(&c, nullptr, 1);
        c.pGatherNode = &m_gather;
        c.uSlotCount = uSlots;
        c.uNodeIndex = 1;
        c.fCapacityScale = fScale;
        m_iMeasured = Bm3NodeMeasure(m_pNode, &c);
        m_uMeasuredIndex = c.uNodeIndex;
        const u64 uBytes = static_cast<u64>(std::max<s64>(m_iMeasured, 0));
        m_block.assign(static_cast<size_t>(uBytes) + 64, 0);
        Bm3SetCreateAreas(&c, m_block.data(), uBytes, 0);
        c.uNodeIndex = 1;
        c.uSlotCount = uSlots;
        m_state.assign(sizeof(Bm3GeneratorState), 0);
        const bool bOk = Bm3NodeCreate(m_state.data(), m_pNode, &c, ePlace);
        if (bOk && ePlace == BM3_PLACE_ROOT) {
            AttachGenerator(G(), &m_root);
        }
        return bOk;
    }

    Bm3GeneratorState* G() { return reinterpret_cast<Bm3GeneratorState*>(m_state.data()); }
    Bm3EmitterState* Child(u32 i) { return static_cast<Bm3EmitterState*>(G()->children->pEntries[i].pState); }
    Bm3GeneratorState* ChildGenerator(u32 i)
    {
        return static_cast<Bm3GeneratorState*>(G()->children->pEntries[i].pState);
    }

    void Step(f32 fDt, u8 bStop = 0, u8 bPaused = 0)
    {
        Bm3UpdateContext u{};
        u.fDt = fDt;
        u.fUniformScale = 1.0f;
        u.bStopRequested = bStop;
        u.bPaused = bPaused;
        std::memcpy(u.afView, m_afIdentity, sizeof(m_afIdentity));
        std::memcpy(u.afInverseView, m_afIdentity, sizeof(m_afIdentity));
        Bm3GeneratorSpawn(G(), &u);
        Bm3GeneratorUpdate(G(), &u);
    }

    Bm3Root m_root{};
    f32 m_afIdentity[16] = {};
    std::vector<u8> m_image;
    std::unique_ptr<CBm3File> m_file;
    Bm3GatherNode m_gather{};
    const Bm3FileNode* m_pNode = nullptr;
    std::unique_ptr<Bm3CreateContext> m_pContext;
    std::vector<u8> m_block;
    std::vector<u8> m_state;
    s64 m_iMeasured = 0;
    u32 m_uMeasuredIndex = 0;
};

Bm3FileDesc OneGenerator(f32 fFirst = 3.0f, u32 uMode = 0, s32 iChildLifetime = 5)
{
    Bm3FileDesc d;
    d.uDuration = 0;
    Bm3NodeDesc& g = KeyedGenerator(d.root, fFirst);
    g.SetU32(G_MODE, uMode);
    Emitter(g, 2, iChildLifetime);
    Emitter(g, 2, iChildLifetime);
    return d;
}

// ---- Sizes and creation ----

TEST_F(Bm3GeneratorTest, KeyedGeneratorSizesItsChildrenPerParticleAndUsesItsBlockExactly)
{
    ASSERT_TRUE(Build(OneGenerator()));
    EXPECT_EQ(G()->slotCount, 1u);
    EXPECT_EQ(G()->particleTotal, 3u);
    ASSERT_NE(G()->children, nullptr);
    ASSERT_EQ(G()->children->uCount, 2u);
    EXPECT_EQ(Child(0)->slotCount, 3u);
    EXPECT_EQ(Child(1)->slotCount, 3u);
    // Both passes took the same pieces and the same indices.
    EXPECT_EQ(m_pContext->auBytesLeft[BM3_AREA_NODE], 0u);
    EXPECT_EQ(m_pContext->uNodeIndex, m_uMeasuredIndex);
    EXPECT_EQ(m_uMeasuredIndex, 4u);

    // The first spawn emits three particles and gives each one slot of every child.
    Step(1.0f);
    EXPECT_EQ(G()->slots[0].uEmittedCount, 3u);
    EXPECT_EQ(G()->liveCount, 3u);
    EXPECT_EQ(Child(0)->activeSlots, 3u);
    EXPECT_EQ(Child(1)->activeSlots, 3u);
    for (u32 j = 0; j < 3; ++j) {
        EXPECT_EQ(Bm3EmitterSlotAt(Child(0), j)->pParent, &G()->particles[j]);
        EXPECT_EQ(G()->particles[j].parent, &m_root);
        EXPECT_EQ(G()->particles[j].record.uEnabled, 1);
    }
}

TEST_F(Bm3GeneratorTest, NestedGeneratorTakesOneRingPerParentParticle)
{
    Bm3FileDesc d;
    d.uDuration = 0;
    Bm3NodeDesc& outer = KeyedGenerator(d.root, 4.0f);
    Emitter(KeyedGenerator(outer, 5.0f));
    ASSERT_TRUE(Build(d));
    Bm3GeneratorState* pInner = ChildGenerator(0);
    ASSERT_EQ(pInner->slotCount, 4u);
    EXPECT_EQ(pInner->particleTotal, 20u);
    for (u32 j = 0; j < 4; ++j) {
        EXPECT_EQ(pInner->slots[j].uRingBase, 5 * j);
        EXPECT_EQ(pInner->slots[j].uRingEnd, 5 * j + 5);
    }
    EXPECT_EQ(static_cast<Bm3EmitterState*>(pInner->children->pEntries[0].pState)->slotCount, 20u);
    // Every outer particle starts an inner slot; the inner particles start
    // their emitter slots and remember the outer particle they follow.
    Step(1.0f);
    Step(1.0f);
    EXPECT_EQ(pInner->activeSlots, 4u);
    EXPECT_EQ(pInner->slots[2].pParent, &G()->particles[2]);
    EXPECT_EQ(pInner->particles[10].record.pOwnerParent, &G()->particles[2].record);
}

TEST_F(Bm3GeneratorTest, EmittersTwoGeneratorsDownSpawnWhereTheirChainOfParentsStands)
{
    // Root at (3, 4, 5): the outer particles stand there, the inner ones on
    // them, and the emitter below the inner generator spawns there too,
    // each evaluation following its particle's own parent up the chain.
    Bm3FileDesc d;
    d.uDuration = 0;
    Emitter(KeyedGenerator(KeyedGenerator(d.root, 2.0f), 1.0f), 1);
    m_root.afPosition[0] = 3.0f;
    m_root.afPosition[1] = 4.0f;
    m_root.afPosition[2] = 5.0f;
    ASSERT_TRUE(Build(d));
    KindWorld().initSpawnPositions.clear();
    Step(1.0f);
    ASSERT_EQ(KindWorld().initSpawnPositions.size(), 2u);
    for (const std::vector<f32>& p : KindWorld().initSpawnPositions) {
        EXPECT_EQ(p, (std::vector<f32>{3.0f, 4.0f, 5.0f}));
    }
    const Bm3GeneratorState* pInner = ChildGenerator(0);
    EXPECT_FLOAT_EQ(pInner->particles[1].record.transform.afPosition[1], 4.0f);
}

TEST_F(Bm3GeneratorTest, CapacityScaleMeasuresTheScaledProductAndBuildsPerSlot)
{
    EXPECT_EQ(Bm3GeneratorMeasuredTotal(3, 3, 0.5f), 4u);
    EXPECT_EQ(Bm3GeneratorPerSlot(3, 0.5f) * 3, 3u);
    // Never fewer reserved than built, and never a slot without a particle.
    EXPECT_EQ(Bm3GeneratorMeasuredTotal(1, 3, 0.5f), 3u);
    EXPECT_EQ(Bm3GeneratorPerSlot(1, 0.1f), 1u);

    Bm3FileDesc d;
    d.uDuration = 0;
    Emitter(KeyedGenerator(d.root, 3.0f));
    ASSERT_TRUE(Build(d, 3, BM3_PLACE_GENERATOR, 0.5f));
    EXPECT_EQ(m_pContext->uGeneratorParticles, 4u);
    EXPECT_EQ(G()->particleTotal, 3u);
    EXPECT_EQ(G()->placement, 1u);
}

TEST_F(Bm3GeneratorTest, GeneratorsWithoutRunnableChildrenAreEmptyAndInert)
{
    struct Case {
        const char* what;
        int iChildren;      // 0: none; 1: one disabled emitter; 2: an affector module only
        bool bEmpty;
    };
    for (const Case& k : {Case{"no child records", 0, true}, Case{"only a disabled emitter", 1, true},
                          Case{"only an affector module", 2, false}}) {
        SCOPED_TRACE(k.what);
        Bm3FileDesc d;
        d.uDuration = 0;
        Bm3NodeDesc& g = KeyedGenerator(d.root, 3.0f);
        if (k.iChildren == 1) Emitter(g).SetU8(Q_ENABLED, 0);
        if (k.iChildren == 2) g.AddChild(BM3_NODE_GRAVITY);
        ASSERT_TRUE(Build(d));
        EXPECT_EQ(m_iMeasured < 0, k.bEmpty);
        EXPECT_EQ(G()->empty != 0, k.bEmpty);
        EXPECT_EQ(m_pContext->uNodeIndex, m_uMeasuredIndex);
        if (k.bEmpty) {
            // Reset on an empty generator changes nothing, not even the seed counter.
            const std::vector<u8> before = m_state;
            Bm3GeneratorReset(G());
            EXPECT_EQ(m_state, before);
            EXPECT_TRUE(Bm3GeneratorIsFinished(G()));
            Step(1.0f);
            EXPECT_EQ(G()->slots, nullptr);
        } else {
            EXPECT_EQ(G()->children, nullptr);
            Step(1.0f);
            EXPECT_EQ(G()->slots[0].uEmittedCount, 3u);
        }
    }
}

TEST_F(Bm3GeneratorTest, StageListsAreBuiltWithoutStageData)
{
    // A generator with no module selected has no stage data, yet its update
    // list holds the compose stage that gives its particles their frame.
    ASSERT_TRUE(Build(OneGenerator()));
    EXPECT_EQ(G()->stageBytes, 0u);
    EXPECT_EQ(G()->scratch, nullptr);
    ASSERT_NE(G()->stageLists[BM3_PHASE_UPDATE], nullptr);
    Step(1.0f);
    const f32* m = G()->particles[0].record.transform.afMatrix;
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[4], 1.0f);
    EXPECT_FLOAT_EQ(m[8], 1.0f);

    // Bm3AllocStageLists: entries before header, a list only for a count.
    std::vector<u8> block(4096);
    Bm3CreateContext c{};
    Bm3SetCreateAreas(&c, block.data(), block.size(), 0);
    Bm3StageList* apLists[3] = {};
    const u32 auCounts[3] = {2, 0, 1};
    ASSERT_TRUE(Bm3AllocStageLists(apLists, &c, auCounts));
    ASSERT_NE(apLists[0], nullptr);
    EXPECT_EQ(apLists[1], nullptr);
    EXPECT_EQ(apLists[2]->uCount, 1u);
    EXPECT_LT(reinterpret_cast<u8*>(apLists[0]->pStages), reinterpret_cast<u8*>(apLists[0]));
    Bm3SetCreateAreas(&c, block.data(), 16, 0);
    EXPECT_FALSE(Bm3AllocStageLists(apLists, &c, auCounts));
}

// ---- Frame operations ----

TEST_F(Bm3GeneratorTest, ParentStateDecidesWhatHappensToASlotsParticles)
{
    struct Case {
        const char* what;
        u8 uAlive, uDead;
        bool bParticlesDead, bAged;
    };
    for (const Case& k : {Case{"running", 1, 0, false, true}, Case{"not alive, not dead", 0, 0, false, false},
                          Case{"dead", 0, 1, true, false}}) {
        SCOPED_TRACE(k.what);
        Bm3ResetSeedCounters();
        ASSERT_TRUE(Build(OneGenerator(), 1, BM3_PLACE_GENERATOR));
        Bm3GeneratorParticle parent{};
        parent.record.uEnabled = 1;
        parent.record.iAge = 1;
        parent.record.iLifetime = 1000000;
        AttachGenerator(G(), &parent);
        Step(1.0f);
        ASSERT_EQ(G()->liveCount, 3u);
        const s32 iAge = G()->particles[0].record.iAge;
        parent.record.uEnabled = k.uAlive;
        parent.dead = k.uDead;
        Step(1.0f);
        for (u32 j = 0; j < 3; ++j) {
            const Bm3GeneratorParticle& p = G()->particles[j];
            EXPECT_EQ(p.dead != 0, k.bParticlesDead);
            EXPECT_EQ(p.record.uEnabled != 0, k.bAged);
            EXPECT_EQ(p.record.iAge != iAge, k.bAged);
        }
    }
}

TEST_F(Bm3GeneratorTest, ParticlesThatDiedStayDeadWhileTheirParentIsNotAlive)
{
    Bm3FileDesc d;
    d.uDuration = 0;
    Emitter(KeyedGenerator(d.root, 3.0f, 2));
    ASSERT_TRUE(Build(d, 1, BM3_PLACE_GENERATOR));
    Bm3GeneratorParticle parent{};
    parent.record.uEnabled = 1;
    parent.record.iAge = 1;
    parent.record.iLifetime = 1000000;
    AttachGenerator(G(), &parent);
    for (int i = 0; i < 3; ++i) Step(1.0f);
    ASSERT_EQ(G()->particles[0].dead, 1);
    parent.record.uEnabled = 0;
    Step(1.0f);
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(G()->particles[j].dead, 1);
}

TEST_F(Bm3GeneratorTest, ParticlesBlendTheParentsColourAndAlphaByTheirWeights)
{
    Bm3FileDesc d = OneGenerator();
    d.root.children[0].SetF32(216, 0.5f);      // colour weight
    d.root.children[0].SetF32(212, 0.25f);     // alpha weight
    ASSERT_TRUE(Build(d, 1, BM3_PLACE_GENERATOR));
    Bm3GeneratorParticle parent{};
    parent.record.uEnabled = 1;
    parent.record.iAge = 1;
    parent.record.iLifetime = 1000000;
    const f32 afParent[4] = {0.0f, 0.2f, 0.4f, 0.0f};
    std::memcpy(parent.record.afColor, afParent, sizeof(afParent));
    AttachGenerator(G(), &parent);
    Step(1.0f);
    const f32* c = G()->particles[0].record.afColor;
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.6f);
    EXPECT_FLOAT_EQ(c[2], 0.7f);
    EXPECT_FLOAT_EQ(c[3], 0.75f);
    EXPECT_EQ(G()->particles[0].parent, &parent);
    EXPECT_EQ(G()->particles[0].record.pOwnerParent, &parent.record);
}

// The generator's rotation, scale, colour and alpha modules read its own
// record: a Rand of zero range gives each particle exactly the base.
TEST_F(Bm3GeneratorTest, ParticlesTakeRotationScaleColourAndAlphaFromTheGeneratorsModules)
{
    Bm3FileDesc d = OneGenerator();
    Bm3NodeDesc& g = d.root.children[0];
    g.SetU32(BM3_GEN_ORIENTATION, 1);       // free Euler rotation
    g.SetU32(BM3_GEN_SEL_ROT, 1);           // Rand
    g.SetF32(412 + 8, 90.0f);               // rotation base z, degrees
    g.SetU32(BM3_GEN_SEL_SCALE, 2);         // Rand
    const f32 afScale[3] = {2.0f, 3.0f, 4.0f};
    const f32 afColor[3] = {0.25f, 0.5f, 0.75f};
    for (u32 k = 0; k < 3; ++k) {
        g.SetF32(484 + 4 * k, afScale[k]);
        g.SetF32(72 + 4 * k, afColor[k]);
    }
    g.SetU32(BM3_GEN_SEL_COLOR, 1);         // Rand
    g.SetU32(BM3_GEN_SEL_ALPHA, 2);         // Rand
    g.SetF32(244, 0.4f);
    ASSERT_TRUE(Build(d));
    EXPECT_EQ(G()->stageBytes, 12u + 12u + 4u + 12u) << "scale, rotation, alpha and colour slots";
    Step(1.0f);
    const Bm3OwnerRecord& q = G()->particles[0].record;
    for (u32 k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(q.afColor[k], afColor[k]) << k;
        EXPECT_NEAR(q.transform.afScale[k], afScale[k], 1e-5f) << k;
    }
    EXPECT_FLOAT_EQ(q.afColor[3], 0.4f);
    // A quarter turn about z: the scaled x row points along +y, the y row along -x.
    const f32 afRows[9] = {0.0f, 2.0f, 0.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f};
    for (u32 i = 0; i < 9; ++i) {
        EXPECT_NEAR(q.transform.afMatrix[i], afRows[i], 1e-5f) << i;
    }
}

TEST_F(Bm3GeneratorTest, PausedStepSpawnsNothingButStillUpdates)
{
    ASSERT_TRUE(Build(OneGenerator()));
    Step(0.0f, 0, 1);
    EXPECT_EQ(G()->slots[0].uEmittedCount, 0u);
    EXPECT_EQ(Child(0)->activeSlots, 0u);
    Step(1.0f);
    ASSERT_EQ(G()->liveCount, 3u);
    const u32 uEmitterSpawns = Bm3EmitterSlotAt(Child(0), 0)->uEmittedCount;
    const s32 iAge = G()->particles[0].record.iAge;
    G()->particles[0].record.afColor[0] = -7.0f;
    Step(0.0f, 0, 1);
    // Neither the generator nor its children spawned or aged ...
    EXPECT_EQ(G()->slots[0].uEmittedCount, 3u);
    EXPECT_EQ(Bm3EmitterSlotAt(Child(0), 0)->uEmittedCount, uEmitterSpawns);
    EXPECT_EQ(G()->particles[0].record.iAge, iAge);
    // ... but the update stages ran and rewrote the particle's colour.
    EXPECT_FLOAT_EQ(G()->particles[0].record.afColor[0], 1.0f);
}

TEST_F(Bm3GeneratorTest, StartDelayGivesTheSameStepToSpawnAndUpdate)
{
    Bm3FileDesc d = OneGenerator();
    d.root.children[0].SetU32(G_START_DELAY, 2);
    ASSERT_TRUE(Build(d));
    EXPECT_EQ(G()->slots[0].iStartDelay, -20000);
    Step(1.5f);
    // Spawn skipped the slot (1.5 <= 2.0); Update counted the delay down.
    EXPECT_EQ(G()->slots[0].uEmittedCount, 0u);
    EXPECT_EQ(G()->slots[0].iStartDelay, -5000);
    Step(1.5f);
    // Both give the slot the 1.0 after the delay: the keys fire and the
    // particles are aged by it; Update leaves the delay at that part.
    EXPECT_EQ(G()->slots[0].uEmittedCount, 3u);
    EXPECT_EQ(G()->particles[0].record.iAge, 10000);
    EXPECT_EQ(G()->slots[0].iStartDelay, 10000);
    Step(1.5f);
    EXPECT_EQ(G()->particles[0].record.iAge, 25000);
}

TEST_F(Bm3GeneratorTest, LifetimeModeOneFinishesWithItsTimersAndChildren)
{
    ASSERT_TRUE(Build(OneGenerator(3.0f, 1, 40)));
    Step(1.0f);
    EXPECT_EQ(G()->particles[0].record.uHeld, 1);
    // Past the generator's own lifetime its particles hold and its children
    // keep it going until they are done.
    bool bSawTimersDoneChildrenRunning = false;
    for (int i = 0; i < 60 && !Bm3GeneratorIsFinished(G()); ++i) {
        Step(1.0f);
        const bool bTimers = Bm3TimerFinished(G()->slots[0].timer, G()->settings);
        const bool bChildren = Bm3NodeListIsFinished(G()->children);
        if (bTimers && !bChildren) {
            bSawTimersDoneChildrenRunning = true;
            EXPECT_FALSE(Bm3GeneratorIsFinished(G()));
        }
    }
    EXPECT_TRUE(bSawTimersDoneChildrenRunning);
    EXPECT_TRUE(Bm3GeneratorIsFinished(G()));
    EXPECT_TRUE(Bm3NodeListIsFinished(G()->children));
    EXPECT_EQ(Bm3GeneratorCountLive(G()), 0u);
}

TEST_F(Bm3GeneratorTest, LifetimeModeZeroFinishesWhenItsParticlesEnd)
{
    ASSERT_TRUE(Build(OneGenerator(3.0f, 0)));
    EXPECT_FALSE(Bm3GeneratorIsFinished(G()));     // nothing emitted yet
    int iSteps = 0;
    while (!Bm3GeneratorIsFinished(G()) && iSteps < 100) {
        Step(1.5f);
        ++iSteps;
    }
    // Lifetime 20 frames: 14 steps of 1.5 take the particles past it.
    EXPECT_EQ(iSteps, 14);
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(G()->particles[j].dead, 1);
    EXPECT_EQ(G()->slots[0].uEmittedCount, 3u);
}

TEST_F(Bm3GeneratorTest, LoopingParticleWithLifetimeWraps)
{
    Bm3FileDesc d = OneGenerator(1.0f);
    d.root.children[0].SetU8(G_LOOP, 1);
    ASSERT_TRUE(Build(d));
    for (int i = 0; i < 25; ++i) Step(1.0f);
    const Bm3OwnerRecord& q = G()->particles[0].record;
    EXPECT_EQ(q.iLifetime, 200000);
    EXPECT_EQ(q.iAge, 50000);
    EXPECT_EQ(q.uEnabled, 1);
}

TEST_F(Bm3GeneratorTest, ResetReseedsAndForgetsSlotsAndRestartsTheSameSequence)
{
    ASSERT_TRUE(Build(OneGenerator()));
    Step(1.0f);
    std::vector<s32> first;
    for (u32 j = 0; j < 3; ++j) first.push_back(G()->particles[j].record.iLifetime);
    Bm3ResetSeedCounters();
    Bm3GeneratorReset(G());
    EXPECT_EQ(G()->activeSlots, 0u);
    EXPECT_EQ(Child(0)->activeSlots, 0u);
    AttachGenerator(G(), &m_root);
    Step(1.0f);
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(G()->particles[j].record.iLifetime, first[j]);
}

TEST_F(Bm3GeneratorTest, ResumeAfterAnEndRequestLetsTheTimersRunOn)
{
    // An interval generator: one particle a frame for ten frames.
    Bm3FileDesc d;
    d.uDuration = 0;
    Bm3NodeDesc& g = d.root.AddChild(BM3_NODE_GENERATOR);
    g.SetU32(G_COUNT, 1);
    g.SetU32(G_WINDOW, 10);
    g.SetF32(G_INTERVAL, 1.0f);
    g.SetU32(G_MAX_WINDOWS, 1);
    g.SetU32(G_LIFETIME, 30);
    Emitter(g);
    ASSERT_TRUE(Build(d));
    Step(1.0f);
    Step(1.0f);
    const u32 uBefore = G()->slots[0].uEmittedCount;
    Step(1.0f, 1);
    EXPECT_EQ(G()->slots[0].timer.interval.uDone, 1);
    EXPECT_EQ(G()->slots[0].uEmittedCount, uBefore);
    Bm3GeneratorResume(G());
    EXPECT_EQ(G()->slots[0].timer.interval.uDone, 0);
    EXPECT_EQ(G()->finished, 0);
    Step(1.0f);
    EXPECT_GT(G()->slots[0].uEmittedCount, uBefore);
    // Resume on a generator whose emission has ended and whose particles
    // are gone finds it finished again.
    for (int i = 0; i < 60; ++i) Step(1.0f);
    ASSERT_TRUE(Bm3GeneratorIsFinished(G()));
    Bm3GeneratorResume(G());
    EXPECT_EQ(G()->finished, 1);
}

TEST_F(Bm3GeneratorTest, CountsSumTheChildrenAndAFinishedGeneratorCountsNoLive)
{
    ASSERT_TRUE(Build(OneGenerator()));
    Step(1.0f);
    const u32 uCapacity = Bm3GeneratorCountCapacity(G());
    EXPECT_GT(uCapacity, 0u);
    EXPECT_EQ(uCapacity, Bm3NodeCountCapacity(G()->children->pEntries[0]) * 2);
    EXPECT_GT(Bm3GeneratorCountLive(G()), 0u);
    EXPECT_EQ(Bm3GeneratorCountLive(G()), Bm3NodeListCountLive(G()->children));
    G()->finished = 1;
    EXPECT_EQ(Bm3GeneratorCountLive(G()), 0u);
    EXPECT_EQ(Bm3GeneratorCountCapacity(G()), uCapacity);
}

TEST_F(Bm3GeneratorTest, DurationInLifetimeModeOneIsTheChildrensLongest)
{
    struct Case {
        const char* what;
        std::vector<s32> childLifetimes;    // emitter children; -1: an affector module
        u32 uExpected;
    };
    // An emitter of one 10-frame window: duration 10 + lifetime - 1.
    for (const Case& k : {Case{"two emitters", {5, 40}, 49}, Case{"no children", {}, 0},
                          Case{"an affector module", {5, -1}, 0}}) {
        SCOPED_TRACE(k.what);
        Bm3FileDesc d;
        d.uDuration = 0;
        Bm3NodeDesc& g = KeyedGenerator(d.root, 1.0f);
        g.SetU32(G_MODE, 1);
        for (s32 l : k.childLifetimes) {
            if (l < 0) {
                g.AddChild(BM3_NODE_GRAVITY);
            } else {
                Emitter(g, 1, l);
            }
        }
        const std::vector<u8> image = WriteBm3File(d);
        CBm3File file(image.data(), image.size());
        ASSERT_TRUE(file.Relocate());
        Bm3GatherNode gather{};
        gather.pFile = &file;
        Bm3CreateContext c{};
        c.pGatherNode = &gather;
        EXPECT_EQ(GetGeneratorDuration(file.GetChild(file.GetRootNode(), 0), &c), k.uExpected);
    }
}

}  // namespace
