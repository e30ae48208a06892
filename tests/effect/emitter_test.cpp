// Emitter nodes over the test kind: sizes and creation, slot start, the
// frame operations and the particle draw loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_draw_loop.h"
#include "test_emitter_kind.h"
#include "tools/effect_file_writer.h"

namespace {

// Type-2 record fields.
constexpr u32 ENABLED = 312, LOOP = 313, DEPTH_SORT = 314, KEYS_LOOP = 316;
// Offsets into the node record; a test must use the setter that matches the field's width, so the
// flags at 312 to 316 go through SetU8. Times are written as whole frames here but run in steps of
// 1/10000 frame: a START_DELAY of 5 shows up as -50000 in the slot.
constexpr u32 START_DELAY = 340, LIFETIME = 348, FIXED_SEED = 360, COUNT = 364, WINDOW = 368;
constexpr u32 MAX_WINDOWS = 372, WINDOW_DELAY = 376, KEY_REPEAT = 384, PRIORITY = 508;
constexpr u32 ALPHA_INHERIT = 512, ALPHA_MODE = 612, COLOR_INHERIT = 516, INTERVAL = 520, KEYED = 616, USE_FIXED_SEED = 620, KEY_COUNT = 624;

// One emission of `count` particles per window of 10 frames, lifetime 30.
Bm3FileDesc OneEmitter(s32 iCount = 3, u8 uDepthSort = 0)
{
    // WINDOW and INTERVAL are both 10, so one window holds a single emission, and MAX_WINDOWS of 1
    // ends the timer after it. Tests that need a longer sequence change these fields on
    // root.children[0] before they build.
    Bm3FileDesc d;
    d.uDuration = 0;
    Bm3NodeDesc& n = d.root.AddChild(BM3_NODE_QUAD);
    n.SetU8(ENABLED, 1);
    n.SetU8(DEPTH_SORT, uDepthSort);
    n.SetU32(COUNT, static_cast<u32>(iCount));
    n.SetU32(WINDOW, 10);
    n.SetF32(INTERVAL, 10.0f);
    n.SetU32(MAX_WINDOWS, 1);
    n.SetU32(LIFETIME, 30);
    n.SetF32(PRIORITY, 2.5f);
    return d;
}

// Takes one emitter through the whole cycle: Build writes and relocates a file, measures the node
// and creates it in m_block; then a test calls Attach to start a slot and Step to run frames. The
// test kind logs what the emitter asks of it in KindWorld(), which is shared, so tests that build
// or step more than once clear the logs they compare.
class Bm3EmitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kind has to be installed before any Build, since measuring looks it up by node type.
        // Restarting the seed counters makes automatic seeds independent of the tests that ran
        // earlier.
        InstallTestKind();
        Bm3ResetSeedCounters();
        Bm3RootInit(&m_root, nullptr);
        m_root.iDuration = 0;
    }
    void TearDown() override { RemoveTestKind(); }

    // Measures and creates the root's first child with uSlots slots.
    bool Build(const Bm3FileDesc& d, u32 uSlots = 1, Bm3Placement ePlace = BM3_PLACE_ROOT, u8 bDeferred = 0)
    {
        // A second Build in the same test replaces the image, file, context, block and state. Slot
        // or particle pointers taken from S() before it must not be used afterwards.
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
        c.bDeferredDraw = bDeferred;
        // The measure returns -1 for an inert node and for a failed one. The signed result is
        // therefore clamped to 0 before it is cast; otherwise -1 would become a huge allocation
        // size.
        m_iMeasured = MeasureEmitter(m_pNode, &c);
        m_block.assign(static_cast<size_t>(std::max<s64>(m_iMeasured, 0)) + 64, 0);
        // The creation is offered exactly the measured bytes, not the 64 spare ones behind them,
        // so auBytesLeft shows whether both passes agree on the size.
        Bm3SetCreateAreas(&c, m_block.data(), static_cast<u64>(std::max<s64>(m_iMeasured, 0)), 0);
        // Set back so that the creation starts at the index the measure started from; the node's
        // size sits at that index in auSizeTable.
        c.uNodeIndex = 1;
        m_state = std::make_unique<Bm3EmitterState>();
        return CreateEmitter(m_state.get(), m_pNode, &c, ePlace);
    }

    Bm3EmitterState* S() { return m_state.get(); }

    void Step(f32 fDt, u8 bStop = 0)
    {
        // Spawn and update share one context, in this order, so a particle emitted in a step is
        // also aged in that step. fDt is in frames: 1.0 adds 10000 to an age. The live total
        // starts at 0 through the value initialisation and is read once both calls are done.
        Bm3UpdateContext u{};
        u.fDt = fDt;
        u.fUniformScale = 1.0f;
        u.bStopRequested = bStop;
        Bm3EmitterSpawn(S(), &u);
        Bm3EmitterUpdate(S(), &u);
        m_uLive = u.uLiveTotal;
    }

    // A draw pass over a vertex buffer of uBytes and uRecords record slots.
    struct Pass {
        // Filled with 0xAB so that a stray write shows when the bytes are compared with an earlier
        // copy. The extra byte lies outside the size given to the draw context.
        std::vector<u8> vertices;
        std::vector<Bm3DrawRecord> records;
        std::vector<Bm3DeferredRecord> deferred;
        Bm3DrawContext d{};
        f32 afView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

        Pass(u32 uBytes, u32 uRecords)
            : vertices(uBytes + 1, 0xAB), records(uRecords), deferred(uRecords)
        {
            // The cursor moves towards the end pointer as records are appended. With uRecords of 0
            // both are equal from the start, which is how a test gets a pass without record room.
            d.pDrawCursor = records.data();
            d.pDrawEnd = records.data() + records.size();
            d.pDeferredCursor = deferred.data();
            d.pDeferredEnd = deferred.data() + deferred.size();
            d.pVertexMemory = uBytes != 0 ? vertices.data() : nullptr;
            d.uVertexBytes = uBytes;
            // The context points into this object's own array, so a Pass must stay where it was
            // built: a copy would still read the first one's matrix. Tests can change afView after
            // construction and the draw sees it.
            d.pView = afView;
            d.afScale[0] = d.afScale[1] = d.afScale[2] = 1.0f;
            // Elements 12 to 14 are the translation of the inverse view, which is the camera
            // position; the per-particle test finds 4, 5, 6 again as the eye.
            d.afInverseView[12] = 4.0f;
            d.afInverseView[13] = 5.0f;
            d.afInverseView[14] = 6.0f;
        }
        u32 Appended() const { return static_cast<u32>(d.pDrawCursor - records.data()); }
        u32 Index(u32 i) const
        {
            // Counts strides from the start of the buffer, not from a record's uVertexOffset: with
            // 32 bytes already filled, the plain-loop test finds its first particle at Index(2).
            // The copy through memcpy avoids a misaligned or aliased read of the byte buffer.
            u32 v;
            std::memcpy(&v, vertices.data() + i * TEST_KIND_STRIDE, sizeof(v));
            return v;
        }
    };

    Bm3Root m_root{};
    std::vector<u8> m_image;
    std::unique_ptr<CBm3File> m_file;
    Bm3GatherNode m_gather{};
    const Bm3FileNode* m_pNode = nullptr;
    std::unique_ptr<Bm3CreateContext> m_pContext;
    // Backs the slots, particles and lists that m_state points to, so it has to live as long as
    // the state is used.
    std::vector<u8> m_block;
    std::unique_ptr<Bm3EmitterState> m_state;
    // -1 covers both an inert node and a failed measure; bFailed in the context tells them apart.
    s64 m_iMeasured = 0;
    u32 m_uLive = 0;
};

// ---- Sizes and creation ----

TEST_F(Bm3EmitterTest, CreationCarvesExactlyTheMeasuredBytesAndCallsTheKindInOrder)
{
    for (u8 uSort : {0, 1}) {
        SCOPED_TRACE(uSort);
        // The log carries over from the previous round of the loop, and the comparison below
        // expects one build alone.
        KindWorld().calls.clear();
        ASSERT_TRUE(Build(OneEmitter(3, uSort), 4, BM3_PLACE_GENERATOR));
        EXPECT_GT(m_iMeasured, 0);
        EXPECT_EQ(m_pContext->auSizeTable[1], static_cast<u32>(m_iMeasured));
        EXPECT_EQ(m_pContext->auBytesLeft[BM3_AREA_NODE], 0u);
        EXPECT_EQ(m_pContext->uMeasuredEmitters, 1u);
        // The pair "size" and "counts" comes twice, once for the measuring pass and once for the
        // creation, so a kind has to give the same answers both times.
        EXPECT_EQ(KindWorld().calls, (std::vector<std::string>{"measure", "size", "counts", "size", "counts", "fill",
                                                               "init", "init2", "writer"}));
        EXPECT_EQ(S()->slotCount, 4u);
        EXPECT_EQ(S()->particleTotal, 12u);
        for (u32 j = 0; j < 4; ++j) {
            // All slots share one particle array, cut into equal rings with an exclusive end: with
            // 3 particles per slot, slot 2 owns records 6, 7 and 8.
            EXPECT_EQ(Bm3EmitterSlotAt(S(), j)->uRingBase, 3 * j);
            EXPECT_EQ(Bm3EmitterSlotAt(S(), j)->uRingEnd, 3 * j + 3);
        }
        // Stage data is one packed run, here 8 bytes per particle, so particle 5 starts 40 bytes
        // after particle 0.
        EXPECT_EQ(S()->particles[5].pData, S()->particles[0].pData + 5 * 8);
        EXPECT_EQ(S()->depthKeys != nullptr, uSort != 0);
        EXPECT_EQ(S()->runner, uSort != 0 ? Bm3DrawSortedParticlesOnParticles : Bm3DrawParticlesOnParticles);
    }
}

// Checks a ring that must hold several overlapping windows, multiplied by the slots that a parent
// generator asks for.
TEST_F(Bm3EmitterTest, AnEmitterBelowAGeneratorOfCapacityTwentyGetsTwentySlots)
{
    Bm3FileDesc d = OneEmitter(2);
    Bm3NodeDesc& n = d.root.children[0];
    n.SetU32(WINDOW, 10);
    n.SetF32(INTERVAL, 3.0f);
    n.SetU32(WINDOW_DELAY, 5);
    n.SetU32(MAX_WINDOWS, 4);
    ASSERT_TRUE(Build(d, 20, BM3_PLACE_GENERATOR));
    EXPECT_EQ(S()->slotCount, 20u);
    // An interval of 3 in a 10-frame window gives emissions at 0, 3, 6 and 9. Window and delay
    // make a cycle of 15 frames, so a lifetime of 30 spans two cycles: 2 particles x 4 emissions x
    // 2 cycles = 16 records per slot.
    EXPECT_EQ(S()->particleTotal, 20u * 16);
}

// Covers the ring size of a keyed node with and without KEYS_LOOP, and a key count far larger than
// its ring.
TEST_F(Bm3EmitterTest, AKeyedNodeHoldsItsTruncatedKeyCountsPerRepeat)
{
    Bm3FileDesc d = OneEmitter();
    Bm3NodeDesc& n = d.root.children[0];
    n.SetU32(KEYED, 1);
    n.SetU32(KEY_REPEAT, 3);
    n.SetU32(LIFETIME, 10);
    n.SetU8(LOOP, 1);
    // Each key is truncated before the sum: 2.7 and 1.2 give 2 + 1 = 3, and three repeats make 9.
    // Rounding would give 3 + 1 = 4 and a ring of 12. The last value of a key is its place in the
    // period, so the first step fires just the key at 0 and makes particles 0 and 1.
    n.SetCurve(KEY_COUNT, {{1, 0.0f, 0.0f, 2.7f, 0.0f}, {1, 0.0f, 0.0f, 1.2f, 1.0f}});
    ASSERT_TRUE(Build(d));
    EXPECT_EQ(S()->particleTotal, 9u);
    Attach(S(), &m_root);
    Step(1.0f);
    EXPECT_EQ(KindWorld().initRuns, (std::vector<u32>{0, 1}));
    EXPECT_EQ(S()->particles[1].uLooping, 1);
    n.SetU8(KEYS_LOOP, 1);
    ASSERT_TRUE(Build(d));
    EXPECT_EQ(S()->particleTotal, 1u);

    // A key of a billion particles into a ring of one makes one particle.
    n.SetCurve(KEY_COUNT, {{1, 0.0f, 0.0f, 1.0e9f, 0.0f}});
    ASSERT_TRUE(Build(d));
    KindWorld().initRuns.clear();
    Attach(S(), &m_root);
    Step(1.0f);
    EXPECT_EQ(KindWorld().initRuns.size(), 1u);
    // The emitted count records what the key asked for, while the number of initialised particles
    // is bounded by the ring. The head rests on the exclusive end, 1, and does not go back to 0 at
    // once.
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 0)->uEmittedCount, 1000000000u);
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 0)->uRingHead, 1u);
}

// Three reasons for an inert node lead to the same state. Being inert is not an error: Build still
// returns true.
TEST_F(Bm3EmitterTest, InertNodesCostNothingAndCreateInert)
{
    struct Case {
        const char* pszName;
        Bm3FileDesc d;
        bool bKind;
        bool bCounts;
    };
    Bm3FileDesc disabled = OneEmitter();
    disabled.root.children[0].SetU8(ENABLED, 0);
    for (const Case& c : {Case{"disabled", disabled, true, true}, Case{"no kind", OneEmitter(), false, true},
                          Case{"kind refuses", OneEmitter(), true, false}}) {
        SCOPED_TRACE(c.pszName);
        // Set in every round, because the "no kind" case leaves the type without a kind for the
        // case after it.
        Bm3SetEmitterKind(BM3_NODE_QUAD, c.bKind ? &TestEmitterKind() : nullptr);
        KindWorld().bCountNode = c.bCounts;
        ASSERT_TRUE(Build(c.d));
        EXPECT_EQ(m_iMeasured, -1);
        EXPECT_EQ(m_pContext->auSizeTable[1], 0u);
        // An inert node still uses up its index, so the nodes after it keep the same indices in
        // both passes.
        EXPECT_EQ(m_pContext->uNodeIndex, 2u);
        EXPECT_EQ(S()->node, nullptr);
        EXPECT_EQ(S()->finished, 1);
        EXPECT_TRUE(Bm3EmitterIsFinished(S()));
        Attach(S(), &m_root);
        Step(1.0f);
        EXPECT_EQ(S()->activeSlots, 0u);
    }
}

// Unlike an inert node, these cases report an error: the first two through bFailed during the
// measure, the last through the result of the creation.
TEST_F(Bm3EmitterTest, OversizedNodesAndFailingKindsFailTheCreation)
{
    // 2^30 particles per emission in each of 8 slots: past 32 bits. The
    // measure fails the build (the root gives up on a failed context).
    Build(OneEmitter(0x40000000), 8);
    // 2^30 x 8 is 2^33. In 32-bit arithmetic that product would wrap to 0 and look like a tiny
    // node.
    EXPECT_EQ(m_iMeasured, -1);
    EXPECT_EQ(m_pContext->bFailed, 1);

    // No slot to carve.
    Build(OneEmitter(), 0, BM3_PLACE_GENERATOR);
    EXPECT_EQ(m_iMeasured, -1);
    EXPECT_EQ(m_pContext->bFailed, 1);

    KindWorld().bInitFails = true;
    EXPECT_FALSE(Build(OneEmitter()));
    // The flag belongs to the shared kind, not to this fixture's node, so it is put back by hand.
    KindWorld().bInitFails = false;
}

TEST_F(Bm3EmitterTest, AutomaticSeedsDifferAndAFixedSeedRepeats)
{
    ASSERT_TRUE(Build(OneEmitter()));
    // Copied by value, because the reset writes a new generator state into the same member. The
    // comparison covers the state as seeded, before any particle has drawn from it.
    const Bm3Rand first = S()->random;
    ResetEmitter(S());
    EXPECT_NE(std::memcmp(&first, &S()->random, sizeof(Bm3Rand)), 0);

    Bm3FileDesc d = OneEmitter();
    d.root.children[0].SetU32(USE_FIXED_SEED, 1);
    d.root.children[0].SetU32(FIXED_SEED, 1234);
    ASSERT_TRUE(Build(d));
    const Bm3Rand fixed = S()->random;
    ResetEmitter(S());
    EXPECT_EQ(std::memcmp(&fixed, &S()->random, sizeof(Bm3Rand)), 0);
}

TEST_F(Bm3EmitterTest, AModelNameFindsOnlyItsOwnEntry)
{
    // Keys ascending; the records carry the images.
    const u32 kA = Bm3NameKey("alpha"), kB = Bm3NameKey("beta");
    // The array has to be in ascending key order, and which name hashes lower is not fixed here,
    // so the names are placed by comparing their keys. Entry i then belongs to apNames[i] and
    // aiImages[i].
    const char* apNames[2] = {kA < kB ? "alpha" : "beta", kA < kB ? "beta" : "alpha"};
    Bm3NameRecord records[2]{};
    int aiImages[2] = {1, 2};
    Bm3ReferenceEntry entries[2]{};
    for (u32 i = 0; i < 2; ++i) {
        records[i].pImage = &aiImages[i];
        entries[i].pRecord = &records[i];
        entries[i].uKey = Bm3NameKey(apNames[i]);
    }
    Bm3ReferenceArray array{entries, 2};
    Bm3GatherNode g{};
    g.pModels = &array;
    EXPECT_EQ(Bm3FindModel(&g, apNames[0]), &aiImages[0]);
    EXPECT_EQ(Bm3FindModel(&g, apNames[1]), &aiImages[1]);
    EXPECT_EQ(Bm3FindModel(&g, "gamma"), nullptr);
    EXPECT_EQ(Bm3FindModel(&g, ""), nullptr);
    EXPECT_EQ(Bm3FindModel(nullptr, "alpha"), nullptr);
}

// ---- Slots ----

TEST_F(Bm3EmitterTest, AttachStartsSlotsRoundRobin)
{
    Bm3FileDesc d = OneEmitter();
    d.root.children[0].SetU32(START_DELAY, 5);
    ASSERT_TRUE(Build(d, 3, BM3_PLACE_GENERATOR));
    Bm3OwnerRecord parents[4]{};
    // Four parents on three slots: the fourth wraps round to slot 0 and replaces parents[0]. The
    // active count stays at 3 and the next slot to be taken is 1.
    for (Bm3OwnerRecord& p : parents) Attach(S(), &p);
    EXPECT_EQ(S()->activeSlots, 3u);
    EXPECT_EQ(S()->nextSlot, 1u);
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 0)->pParent, &parents[3]);
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 1)->iStartDelay, -50000);
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 1)->timer.interval.uEmitLimit, 3u);
}

// ---- Frame operations ----

TEST_F(Bm3EmitterTest, ParticlesSpawnIntoTheRingAndAreListedOldestFirst)
{
    Bm3FileDesc d = OneEmitter(1);
    d.root.children[0].SetF32(INTERVAL, 1.0f);
    d.root.children[0].SetU32(MAX_WINDOWS, 2);
    // One particle a frame for 10 frames of life needs 10 records. Two windows of 10 frames leave
    // enough emissions to run past the end of that ring.
    d.root.children[0].SetU32(LIFETIME, 10);
    ASSERT_TRUE(Build(d));
    ASSERT_EQ(S()->particleTotal, 10u);
    Attach(S(), &m_root);
    Step(1.0f);
    EXPECT_EQ(KindWorld().initRuns, (std::vector<u32>{0}));
    EXPECT_EQ(S()->drawnCount, 1u);
    EXPECT_EQ(m_uLive, 1u);
    for (int i = 0; i < 11; ++i) Step(1.0f);
    // Twelve emissions in a ring of ten: the two oldest records were reused.
    const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(S(), 0);
    EXPECT_EQ(pSlot->uEmittedCount, 12u);
    // Emissions 11 and 12 went into records 0 and 1, so the head stands on record 2, now the
    // oldest. Listing from the head onwards gives 2 to 9, then 0 and 1.
    EXPECT_EQ(pSlot->uRingHead, 2u);
    EXPECT_EQ(std::vector<u32>(S()->drawnIndices, S()->drawnIndices + S()->drawnCount),
              (std::vector<u32>{2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
}

// Builds a particle in a chosen state, with age and lifetime in 1/10000 frame. The caller passes
// the record's own pData back in, since overwriting it would cut the particle off from its stage
// data.
Bm3Particle Particle(s32 iLifetime, s32 iAge, u8 uHeld, u8 uLoop, u8* pData)
{
    Bm3Particle p{};
    p.iLifetime = iLifetime;
    p.iAge = iAge;
    p.uHeld = uHeld;
    p.uLooping = uLoop;
    p.pData = pData;
    return p;
}

TEST_F(Bm3EmitterTest, AgeingLoopsHoldsEndsAndShortensTheBirthStep)
{
    Bm3FileDesc d = OneEmitter(4);
    d.root.children[0].SetU32(MAX_WINDOWS, 1);
    ASSERT_TRUE(Build(d));
    Attach(S(), &m_root);
    Step(0.0001f);   // emits four particles of age -1 at the start
    Bm3Particle* p = S()->particles;
    // 0: loops; 1: ends; 2: held past its lifetime; 3: newborn later in the step.
    p[0] = Particle(100000, 95000, 0, 1, p[0].pData);
    p[1] = Particle(100000, 95000, 0, 0, p[1].pData);
    p[2] = Particle(100000, 120000, 1, 0, p[2].pData);
    p[3] = Particle(100000, -3000, 0, 0, p[3].pData);
    KindWorld().updateRuns.clear();
    KindWorld().updateSteps.clear();
    KindWorld().updateAges.clear();
    Step(1.0f);
    // 95000 + 10000 = 105000 passes the lifetime of 100000; the loop takes the lifetime off and
    // leaves 5000, which the update sees as 0.05. Particle 1 reaches the same 105000 without
    // looping, so it ends and gets no update.
    EXPECT_EQ(p[0].iAge, 5000);
    EXPECT_EQ(p[1].iAge, 105000);
    EXPECT_EQ(p[2].iAge, 120000);
    EXPECT_EQ(p[3].iAge, 7000);
    EXPECT_EQ(KindWorld().updateRuns, (std::vector<u32>{0, 2, 3}));
    EXPECT_FLOAT_EQ(KindWorld().updateAges[0], 0.05f);
    EXPECT_FLOAT_EQ(KindWorld().updateAges[1], 1.2f);
    // The index is the position in the run, not the particle: the third entry is particle 3. It
    // was born 3000 into the step, so 7000 of the 10000 remain and it is advanced by 0.7 only.
    EXPECT_FLOAT_EQ(KindWorld().updateSteps[2], 0.7f);
    Step(1.0f);
    EXPECT_EQ(p[1].iAge, 105000);   // over: it stays where it ended
    EXPECT_EQ(p[2].iAge, 120000);

    // A looping particle without a lifetime wraps within one unit.
    p[0] = Particle(0, 5, 0, 1, p[0].pData);
    p[1] = Particle(-20000, 5, 0, 1, p[1].pData);
    Step(1.0f);
    // The wrap here is over a whole frame, 10000: 5 + 10000 = 10005 comes back to 5. Zero and
    // negative lifetimes behave alike, and neither particle may drop out of the list or be listed
    // twice.
    EXPECT_EQ(p[0].iAge, 5);
    EXPECT_EQ(p[1].iAge, 5);
    const std::vector<u32> listed(S()->drawnIndices, S()->drawnIndices + S()->drawnCount);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 0u), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 1u), 1);
}

// The stage lists must not depend on the size of the stage data: with 0 bytes per particle pData
// is null, yet the init and update stages still run for both particles.
TEST_F(Bm3EmitterTest, StageListsAreBuiltAndRunAlsoWithoutStageData)
{
    KindWorld().uStageBytes = 0;
    ASSERT_TRUE(Build(OneEmitter(2)));
    EXPECT_EQ(m_pContext->auBytesLeft[BM3_AREA_NODE], 0u) << "measured and carved alike";
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_NE(S()->stageLists[i], nullptr) << i;
        EXPECT_EQ(S()->stageLists[i]->uCount, 1u) << i;
    }
    EXPECT_EQ(S()->particles[0].pData, nullptr);
    Attach(S(), &m_root);
    Step(1.0f);
    EXPECT_EQ(KindWorld().initRuns, (std::vector<u32>{0, 1}));
    EXPECT_EQ(KindWorld().updateRuns, (std::vector<u32>{0, 1}));
}

TEST_F(Bm3EmitterTest, AStartDelayCountsDownInUpdateAndStartsMidFrame)
{
    ASSERT_TRUE(Build(OneEmitter(1)));
    Attach(S(), &m_root);
    Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(S(), 0);
    // Written after Attach, which sets the delay from the node record. Each step adds 10000:
    // -25000, -15000, -5000, then 5000.
    pSlot->iStartDelay = -25000;
    Step(1.0f);
    EXPECT_EQ(pSlot->iStartDelay, -15000);
    Step(1.0f);
    EXPECT_EQ(pSlot->iStartDelay, -5000);
    EXPECT_TRUE(KindWorld().initRuns.empty());
    Step(1.0f);
    EXPECT_EQ(pSlot->iStartDelay, 5000);
    ASSERT_EQ(KindWorld().updateSteps.size(), 1u);
    // The delay ends halfway through the third step, so the particle gets only the 5000 past zero,
    // half a frame. From the next step on it gets the full frame.
    EXPECT_FLOAT_EQ(KindWorld().updateSteps[0], 0.5f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(KindWorld().updateSteps[1], 1.0f);
}

TEST_F(Bm3EmitterTest, FinishedFollowsTheTimersAndTheListedParticles)
{
    ASSERT_TRUE(Build(OneEmitter(1)));
    EXPECT_FALSE(Bm3EmitterIsFinished(S()));   // no slot started yet
    Attach(S(), &m_root);
    Step(1.0f);
    EXPECT_FALSE(Bm3EmitterIsFinished(S()));
    Step(1.0f, 1);                              // stop: nothing more is emitted
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 0)->timer.interval.uDone, 1);
    // The lifetime is 30 frames, so 40 steps are enough; the bound keeps the test from hanging if
    // the node does not finish.
    for (int i = 0; i < 40 && S()->finished == 0; ++i) Step(1.0f);
    EXPECT_EQ(S()->finished, 1);
    EXPECT_TRUE(Bm3EmitterIsFinished(S()));
    EXPECT_EQ(KindWorld().initRuns.size(), 1u);
    // Withdrawing the request clears the timer's end; its one emission was
    // made, so the node stays finished.
    Bm3EmitterResume(S());
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 0)->timer.interval.uDone, 0);
    EXPECT_EQ(S()->finished, 1);
    // A reset keeps the node finished in its byte but reports it not started.
    ResetEmitter(S());
    EXPECT_FALSE(Bm3EmitterIsFinished(S()));
}

// The counterpart to the resume in the test above: there the only emission was already made and
// the node stays finished, here a key and repeats are still to come.
TEST_F(Bm3EmitterTest, ResumeReopensAKeyTimerWithRepeatsLeft)
{
    Bm3FileDesc d = OneEmitter();
    Bm3NodeDesc& n = d.root.children[0];
    n.SetU32(KEYED, 1);
    n.SetU32(KEY_REPEAT, 3);
    n.SetU32(LIFETIME, 10);
    n.SetCurve(KEY_COUNT, {{1, 0.0f, 0.0f, 1.0f, 0.0f}, {1, 0.0f, 0.0f, 1.0f, 0.5f}});
    ASSERT_TRUE(Build(d));
    // No slot started: resuming leaves the node not finished.
    Bm3EmitterResume(S());
    EXPECT_EQ(S()->finished, 0);
    Attach(S(), &m_root);
    Step(1.0f);
    Step(1.0f, 1);
    const Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(S(), 0);
    EXPECT_EQ(pSlot->timer.key.uDone, 1);
    // A stop request closes the timer without using up repeats, which is what lets the resume open
    // it again.
    EXPECT_EQ(pSlot->timer.key.iRepeatsLeft, 3);
    const u32 uBefore = pSlot->uEmittedCount;
    Step(6.0f, 1);
    EXPECT_EQ(pSlot->uEmittedCount, uBefore);
    Bm3EmitterResume(S());
    EXPECT_EQ(pSlot->timer.key.uDone, 0);
    EXPECT_EQ(S()->finished, 0);
    // The key at half the period fires on the next step that passes it.
    Step(6.0f);
    // Half of the 10-frame period is frame 5. The 6-frame step passes it but does not reach the
    // repeat at frame 10, so exactly one particle is added.
    EXPECT_EQ(pSlot->uEmittedCount, uBefore + 1);
}

TEST_F(Bm3EmitterTest, DeadParentsStopTheirSlots)
{
    ASSERT_TRUE(Build(OneEmitter(1), 2, BM3_PLACE_GENERATOR));
    Bm3OwnerRecord live{}, dead{};
    live.uEnabled = 1;
    live.iAge = 10;
    live.iLifetime = 1000000;
    live.transform.afRotation[3] = 1.0f;
    // Copied so that the two parents differ in age alone: 2000000 is past the lifetime of 1000000,
    // and the slot following that parent emits nothing.
    dead = live;
    dead.iAge = 2000000;
    Attach(S(), &live);
    Attach(S(), &dead);
    Step(1.0f);
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 0)->uEmittedCount, 1u);
    EXPECT_EQ(Bm3EmitterSlotAt(S(), 1)->uEmittedCount, 0u);
}

TEST_F(Bm3EmitterTest, DeferredRecordsCarryTheViewDepthOfEachParticle)
{
    ASSERT_TRUE(Build(OneEmitter(2)));
    m_root.afPosition[2] = 12.0f;
    Attach(S(), &m_root);
    Step(1.0f);
    // Deferred drawing writes no vertices, so the pass has no buffer, and its single record slot
    // tests the bound.
    Pass pass(0, 1);
    pass.afView[14] = 5.0f;
    Bm3EmitterDrawDeferred(S(), &pass.d);
    // Only one record fits: the second is not written.
    ASSERT_EQ(pass.d.pDeferredCursor - pass.deferred.data(), 1);
    const Bm3DeferredRecord& r = pass.deferred[0];
    EXPECT_EQ(r.pfnFunction, S()->runner);
    EXPECT_EQ(r.pArgument, S());
    // The key is the particle's z less the view's z translation: 12 - 5 = 7. The second key is the
    // node's PRIORITY, 2.5, and uValue is the particle's index, which the runner later reads from
    // the draw context.
    EXPECT_FLOAT_EQ(r.fKey, 7.0f);
    EXPECT_FLOAT_EQ(r.fSecondKey, 2.5f);
    EXPECT_EQ(r.uValue, 0u);
}

// ---- Draw loops ----

// The draw needs the particles nearest the far end first: ascending depth
// keys, every index kept exactly once. Equal keys may come in any order
// between themselves, so ties are checked by the key order and the set of
// indexes, not by their positions.
void ExpectSortedByDepth(const std::vector<u32>& input, const std::vector<u32>& sorted, const std::vector<f32>& keys)
{
    // In a helper a failed ASSERT returns from the helper only, not from the test, so a caller
    // that goes on to index the list has to check its size again.
    ASSERT_EQ(sorted.size(), input.size());
    for (size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_LE(keys[sorted[i - 1]], keys[sorted[i]]) << "at " << i;
    }
    std::vector<u32> a = input, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "an index lost or doubled";
}

TEST(Bm3DepthCombSort, ItemsWithTiesComeOutInAscendingDepth)
{
    const std::vector<f32> keys = {5, 3, 3, 9, 1, 3, 7, 1, 5, 0, 3, 2};
    // Twelve items with ties: the exact order of the distinct keys, the tied
    // indexes as sets.
    std::vector<u32> v = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    // The sort moves the indexes and leaves the keys alone; keys[v[i]] is what ends up ascending.
    Bm3DepthCombSort(v.data(), static_cast<u32>(v.size()), keys.data());
    ExpectSortedByDepth({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, v, keys);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0], 9u) << "the one key 0";
    EXPECT_EQ((std::set<u32>{v[1], v[2]}), (std::set<u32>{4, 7})) << "the two keys 1";
    EXPECT_EQ(v[3], 11u) << "the one key 2";
    EXPECT_EQ((std::set<u32>{v[4], v[5], v[6], v[7]}), (std::set<u32>{1, 2, 5, 10})) << "the four keys 3";
    EXPECT_EQ((std::set<u32>{v[8], v[9]}), (std::set<u32>{0, 8})) << "the two keys 5";
    EXPECT_EQ(v[10], 6u);
    EXPECT_EQ(v[11], 3u);

    // Lists of every length up to the first gaps of 9, 10 and 11 and beyond,
    // in ascending, descending, all-equal and mixed orders, and a subset of
    // the indexes (the drawn particles need not be all of them).
    std::vector<f32> many(40);
    // Gives just five different keys, from -1.5 to 2.5, so longer lists are full of ties and
    // contain negative depths.
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<f32>((i * 7) % 5) - 1.5f;
    for (u32 n = 0; n <= 30; ++n) {
        SCOPED_TRACE(n);
        std::vector<u32> up(n), down(n), odd;
        for (u32 i = 0; i < n; ++i) {
            up[i] = i;
            down[i] = n - 1 - i;
            // Even indexes only, which leaves gaps in the set. Beyond 20 items the values start
            // again at 0, so these lists also hold repeated indexes, and the sort must keep both
            // copies.
            odd.push_back(2 * i % 40);
        }
        for (const std::vector<u32>* pInput : {&up, &down, &odd}) {
            std::vector<u32> out = *pInput;
            Bm3DepthCombSort(out.data(), n, many.data());
            ExpectSortedByDepth(*pInput, out, many);
        }
        const std::vector<f32> same(40, 2.0f);
        std::vector<u32> out = down;
        Bm3DepthCombSort(out.data(), n, same.data());
        ExpectSortedByDepth(down, out, same);
    }

    std::vector<u32> one = {3};
    Bm3DepthCombSort(one.data(), 1, keys.data());
    // With a count of 0 the list pointer must not be read.
    Bm3DepthCombSort(nullptr, 0, keys.data());
    EXPECT_EQ(one, (std::vector<u32>{3}));
}

TEST_F(Bm3EmitterTest, TheSelectorPicksByOrderDepthSortAndPlacement)
{
    ASSERT_TRUE(Build(OneEmitter(1, 1)));
    // The per-particle request comes first: it wins although this node has DEPTH_SORT set. Without
    // it, depth sort and then placement decide, and a null state falls back to the plain loop.
    EXPECT_EQ(Bm3SelectDrawLoop(S(), true, BM3_PLACE_ROOT), Bm3DrawOneParticleOnRoot);
    EXPECT_EQ(Bm3SelectDrawLoop(S(), true, BM3_PLACE_GENERATOR), Bm3DrawOneParticleOnParticles);
    EXPECT_EQ(Bm3SelectDrawLoop(S(), false, BM3_PLACE_ROOT), Bm3DrawSortedParticlesOnRoot);
    EXPECT_EQ(Bm3SelectDrawLoop(S(), false, BM3_PLACE_GENERATOR), Bm3DrawSortedParticlesOnParticles);
    ASSERT_TRUE(Build(OneEmitter(1, 0)));
    EXPECT_EQ(Bm3SelectDrawLoop(S(), false, BM3_PLACE_ROOT), Bm3DrawParticlesOnRoot);
    EXPECT_EQ(Bm3SelectDrawLoop(nullptr, false, BM3_PLACE_ROOT), Bm3DrawParticlesOnRoot);
    ASSERT_TRUE(Build(OneEmitter(1, 0), 1, BM3_PLACE_ROOT, 1));
    EXPECT_EQ(S()->runner, Bm3DrawOneParticleOnRoot);
}

TEST_F(Bm3EmitterTest, ThePlainLoopDrawsSlotBySlotIntoOneRecord)
{
    Bm3FileDesc d = OneEmitter(2);
    d.root.children[0].SetF32(COLOR_INHERIT, 1.0f);
    ASSERT_TRUE(Build(d, 2, BM3_PLACE_GENERATOR));
    Bm3OwnerRecord parents[2]{};
    const f32 afColors[2][4] = {{0.5f, 0.25f, 1.0f, 0.5f}, {0.1f, 0.2f, 0.3f, 1.0f}};
    for (u32 i = 0; i < 2; ++i) {
        parents[i].uEnabled = 1;
        parents[i].iAge = 10;
        parents[i].iLifetime = 1000000;
        parents[i].transform.afRotation[3] = 1.0f;
        std::memcpy(parents[i].afColor, afColors[i], sizeof(afColors[i]));
    }
    // Attached in reverse, so that slot 0 follows parents[1]. A draw that paired slots with
    // parents by array position would show the wrong colours below.
    Attach(S(), &parents[1]);
    Attach(S(), &parents[0]);
    Step(1.0f);
    ASSERT_EQ(S()->drawnCount, 4u);
    Pass pass(1000, 4);
    // Stands for vertices written by an earlier draw: the loop has to append behind them and
    // report 32 as its offset.
    pass.d.uVertexFill = 32;
    Bm3EmitterDraw(S(), &pass.d);
    ASSERT_EQ(pass.Appended(), 1u);
    const Bm3DrawRecord& r = pass.records[0];
    EXPECT_EQ(r.uKind, 0u);
    EXPECT_EQ(r.pObject, &S()->kindData.render);
    EXPECT_FLOAT_EQ(r.fDepth, 2.5f);
    EXPECT_EQ(r.uVertexOffset, 32u);
    EXPECT_EQ(r.uVertexCount, 4u);
    EXPECT_EQ(pass.d.uVertexFill, 32u + 4 * TEST_KIND_STRIDE);
    EXPECT_EQ(KindWorld().written, (std::vector<u32>{0, 1, 2, 3}));
    EXPECT_EQ(pass.Index(2), 0u);
    EXPECT_EQ(pass.Index(5), 3u);
    EXPECT_EQ(KindWorld().drawRuns, (std::vector<u32>{0, 1, 2, 3}));
    // Slot 0 follows parents[1]; full colour inheritance takes the parent's colour.
    EXPECT_EQ(KindWorld().drawnInherit[0], (std::vector<f32>{0.0f, 0.1f, 0.2f, 0.3f, 1.0f}));
    // The first value is one minus the colour weight, 0 here, and the next three are the weight
    // times the parent's colour. The last stays 1 although this parent's alpha is 0.5, because
    // alpha is inherited through ALPHA_INHERIT, which this test does not set.
    EXPECT_EQ(KindWorld().drawnInherit[2], (std::vector<f32>{0.0f, 0.5f, 0.25f, 1.0f, 1.0f}));
    // No stage sets the corner colours: they are white.
    EXPECT_EQ(KindWorld().drawnColors[3], (std::vector<f32>{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(Bm3EmitterTest, AlphaInheritanceMultipliesInModeOneAndBlendsOtherwise)
{
    struct Case {
        s32 iMode;
        Bm3Placement ePlace;
        f32 fScale;
        f32 fBias;
    };
    // Inheritance 0.5; the parent particle's alpha is 0.5, the root's is 1.
    for (const Case& c : {Case{1, BM3_PLACE_GENERATOR, 0.25f, 0.0f}, Case{0, BM3_PLACE_GENERATOR, 0.5f, 0.25f},
                          Case{1, BM3_PLACE_ROOT, 0.5f, 0.0f}, Case{2, BM3_PLACE_ROOT, 0.5f, 0.5f}}) {
        SCOPED_TRACE(c.iMode);
        Bm3FileDesc d = OneEmitter(1);
        d.root.children[0].SetF32(ALPHA_INHERIT, 0.5f);
        d.root.children[0].SetU32(ALPHA_MODE, static_cast<u32>(c.iMode));
        ASSERT_TRUE(Build(d, 1, c.ePlace));
        Bm3OwnerRecord parent{};
        parent.uEnabled = 1;
        parent.iAge = 10;
        parent.iLifetime = 1000000;
        parent.transform.afRotation[3] = 1.0f;
        parent.afColor[3] = 0.5f;
        Attach(S(), c.ePlace == BM3_PLACE_GENERATOR ? static_cast<const void*>(&parent) : &m_root);
        Step(1.0f);
        KindWorld().drawnAlpha.clear();
        Pass pass(1000, 1);
        Bm3EmitterDraw(S(), &pass.d);
        ASSERT_EQ(KindWorld().drawnAlpha.size(), 1u);
        EXPECT_FLOAT_EQ(KindWorld().drawnAlpha[0].first, c.fScale);
        EXPECT_FLOAT_EQ(KindWorld().drawnAlpha[0].second, c.fBias);
    }
}

TEST_F(Bm3EmitterTest, ALoopThatCannotDrawEverythingLeavesThePassUnchanged)
{
    // The same emitter state serves all the cases, and the exact fit at the end shows that the
    // refused draws left it drawable.
    ASSERT_TRUE(Build(OneEmitter(3)));
    Attach(S(), &m_root);
    Step(1.0f);
    struct Case {
        const char* pszName;
        u32 uBytes;
        u32 uRecords;
    };
    for (const Case& c : {Case{"one particle short", 3 * TEST_KIND_STRIDE - 1, 2}, Case{"no buffer", 0, 2},
                          Case{"no record room", 1000, 0}}) {
        SCOPED_TRACE(c.pszName);
        Pass pass(c.uBytes, c.uRecords);
        const std::vector<u8> before = pass.vertices;
        S()->runner(&pass.d, S());
        EXPECT_EQ(pass.Appended(), 0u);
        EXPECT_EQ(pass.d.uVertexFill, 0u);
        EXPECT_EQ(pass.vertices, before);
    }
    // The limit is inclusive: three strides hold three particles, while one byte less draws none
    // of them, not just two.
    Pass exact(3 * TEST_KIND_STRIDE, 1);
    S()->runner(&exact.d, S());
    EXPECT_EQ(exact.Appended(), 1u);
    EXPECT_EQ(exact.d.uVertexFill, 3 * TEST_KIND_STRIDE);
}

TEST_F(Bm3EmitterTest, TheSortedLoopDrawsByViewDepth)
{
    ASSERT_TRUE(Build(OneEmitter(4, 1)));
    Attach(S(), &m_root);
    Step(1.0f);
    const f32 afZ[4] = {3.0f, -1.0f, 3.0f, 0.5f};
    // Moved after the step, so the order has to come from the positions at draw time. Less the
    // view's 1, the keys are 2, -2, 2 and -0.5: particle 1 is drawn first, then 3. Particles 0 and
    // 2 tie, so their order is not checked.
    for (u32 i = 0; i < 4; ++i) S()->particles[i].afPosition[2] = afZ[i];
    Pass pass(1000, 1);
    pass.afView[14] = 1.0f;
    Bm3EmitterDraw(S(), &pass.d);
    ASSERT_EQ(pass.Appended(), 1u);
    EXPECT_FLOAT_EQ(S()->depthKeys[1], -2.0f);
    EXPECT_EQ(pass.records[0].uVertexCount, 4u);
    // The record carries the node's priority, not a particle's depth; depth orders the vertices
    // within the record.
    EXPECT_FLOAT_EQ(pass.records[0].fDepth, 2.5f);
    ASSERT_EQ(KindWorld().written.size(), 4u);
    EXPECT_EQ(KindWorld().written[0], 1u);
    EXPECT_EQ(KindWorld().written[1], 3u);
    EXPECT_EQ(pass.Index(0), 1u);
}

TEST_F(Bm3EmitterTest, ThePerParticleLoopDrawsOneRecordOfKeyZero)
{
    ASSERT_TRUE(Build(OneEmitter(3), 1, BM3_PLACE_ROOT, 1));
    Attach(S(), &m_root);
    Step(1.0f);
    Pass exact(TEST_KIND_STRIDE + 8, 2);
    exact.d.uVertexFill = 8;
    // Selects the one particle to draw, as the uValue of a deferred record does. The 8 bytes
    // already filled plus one stride use the buffer up exactly.
    exact.d.uValue = 2;
    S()->runner(&exact.d, S());
    ASSERT_EQ(exact.Appended(), 1u);
    EXPECT_FLOAT_EQ(exact.records[0].fDepth, 0.0f);
    EXPECT_EQ(exact.records[0].uVertexCount, 1u);
    EXPECT_EQ(exact.records[0].uVertexOffset, 8u);
    EXPECT_EQ(KindWorld().written, (std::vector<u32>{2}));
    // The eye is the camera position; below the root nothing is inherited here.
    EXPECT_EQ(KindWorld().drawnEye[0], (std::vector<f32>{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(KindWorld().drawnInherit[0], (std::vector<f32>{1.0f, 0.0f, 0.0f, 0.0f, 1.0f}));

    // One byte short: 8 + stride does not fit into stride + 7, so neither a record nor the fill
    // mark may change.
    Pass shortBy1(TEST_KIND_STRIDE + 7, 2);
    shortBy1.d.uVertexFill = 8;
    shortBy1.d.uValue = 1;
    S()->runner(&shortBy1.d, S());
    EXPECT_EQ(shortBy1.Appended(), 0u);
    EXPECT_EQ(shortBy1.d.uVertexFill, 8u);

    // A record index outside the node draws nothing.
    Pass outside(1000, 2);
    // Valid indexes end at particleTotal - 1, so this is the first value that must be refused,
    // with plenty of buffer and record room left.
    outside.d.uValue = S()->particleTotal;
    S()->runner(&outside.d, S());
    EXPECT_EQ(outside.Appended(), 0u);
}

}  // namespace
