// Stage lists and the spawn and update passes: ring records, birth offsets,
// wrap, held particles, start delay, drawn order, the slot and module
// cursors, and the per-particle context.
#include <gtest/gtest.h>

#include <vector>

#include "effect/runtime/bm3_root.h"
#include "effect/stage/bm3_particle_pass.h"
#include "tools/effect_file_writer.h"

namespace {

// What the recording stages saw, one row per call.
struct Seen {
    u32 uParticle;
    u32 uSerial;
    f32 fDt;
    u8 uFirstUpdate;
    f32 fAgeRatio;
    u32 uModuleType;
    f32 afColorAtEntry[3];
    f32 afPositionAtEntry[3];
    // True when the velocity slot is null and the first velocity component is 0, as expected at
    // the start of each particle.
    bool bVelocitySlotClear;
};
std::vector<Seen> g_seen;

// Logs particle and serial; the other fields stay at neutral values, as initialising has no step
// or age. The cast requires that this stage sits only in an init list.
void RecordInit(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageInitContext*>(p);
    g_seen.push_back({c->uParticle, c->uSerial, 0, 0, 0, 0, {}, {}, true});
    // Moves past the stage's own 8 bytes of particle data, the whole of SLOT_BYTES here.
    c->uCursor += 8;
}

void RecordUpdate(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    // The module the cursor stands on, or null once the cursor has run past the last child, which
    // is logged as type 0.
    const Bm3FileNode* pModule = c->pFile->GetChild(c->pNode, c->uModule);
    Seen s{c->uParticle, 0, c->fDt, c->uFirstUpdate, c->fAgeRatio, pModule ? pModule->uType : 0, {}, {},
           c->pfVelocitySlot == nullptr && c->afVelocity[0] == 0.0f};
    for (u32 i = 0; i < 3; ++i) {
        // Entry values are copied before they are overwritten, so the row shows what the pass
        // supplied and not what this stage left.
        s.afColorAtEntry[i] = c->afColor[i];
        s.afPositionAtEntry[i] = c->afPosition[i];
        // Leave something behind for the next particle to not see.
        c->afColor[i] = 0.25f;
        c->afPosition[i] = 99.0f;
        c->afVelocity[i] = 7.0f;
    }
    c->pfVelocitySlot = c->afVelocity;
    g_seen.push_back(s);
    c->uCursor += 8;
}

// A motion-module stage: moves the module cursor on.
void NextModule(Bm3StageContext* p)
{
    // Searches from the child after the current one, skipping children that are not motion
    // modules.
    p->uModule = Bm3NextMotionModuleFrom(p->pFile, p->pNode, p->uModule + 1);
}

// A node of one slot whose ring is records 2..5 of 8, below a generator
// particle at (5, 0, 0).
class EffectStagePass : public ::testing::Test {
protected:
    // Builds the emitter state by hand instead of through an instance, so ring, owner and stage
    // lists can be set to exact values. The state holds pointers to the other members, which
    // therefore stay where they are for the whole test.
    void SetUp() override
    {
        g_seen.clear();
        Bm3FileDesc d;
        Bm3NodeDesc& quad = d.root.AddChild(BM3_NODE_QUAD);
        // Pushes gravity to child 1, so a module cursor that started at child 0 would show up in
        // the log.
        quad.AddChild(BM3_NODE_REFERENCE);      // not a motion module
        quad.AddChild(BM3_NODE_GRAVITY);
        quad.AddChild(BM3_NODE_DRAG);
        m_image = WriteBm3File(d);
        m_file.Attach(m_image.data(), m_image.size());
        ASSERT_TRUE(m_file.Relocate());

        m_data.assign(CAPACITY * SLOT_BYTES, 0);
        m_particles.assign(CAPACITY, Bm3Particle{});
        for (u32 i = 0; i < CAPACITY; ++i) {
            m_particles[i].pData = m_data.data() + i * SLOT_BYTES;
        }
        m_drawn.assign(CAPACITY, 0);
        Bm3InitStageList(&m_init, m_initArray, 1);
        // Appending moves this index on, so it goes back to 0 before the second list is filled.
        u32 uIndex = 0;
        ASSERT_TRUE(Bm3AppendStage(&m_init, &uIndex, RecordInit));
        Bm3InitStageList(&m_update, m_updateArray, 1);
        uIndex = 0;
        ASSERT_TRUE(Bm3AppendStage(&m_update, &uIndex, RecordUpdate));

        m_owner = Bm3OwnerRecord{};
        m_owner.uEnabled = 1;
        // An age above 0 and below the lifetime makes the owner born and alive; the largest
        // lifetime keeps it so.
        m_owner.iAge = 1;
        m_owner.iLifetime = 0x7FFFFFFF;
        m_owner.transform.afPosition[0] = 5.0f;
        m_owner.transform.afRotation[3] = 1.0f;
        m_slot = Bm3EmitterSlot{};
        m_slot.pParent = &m_owner;
        // The end is exclusive: 2 to 6 gives four records, while particle storage has eight, so a
        // write outside the ring would land in a neighbour's record.
        m_slot.uRingBase = 2;
        m_slot.uRingEnd = 6;
        m_slot.uRingHead = 2;

        m_state = Bm3EmitterState{};
        m_state.pFile = &m_file;
        m_state.node = m_file.GetChild(m_file.GetRootNode(), 0);
        m_state.uFirstAffector = Bm3FirstMotionModule(&m_file, m_state.node);
        m_state.stageLists[0] = &m_init;
        m_state.stageLists[1] = &m_update;
        m_state.slots = &m_slot;
        m_state.slotCount = 1;
        m_state.activeSlots = 1;
        m_state.uSlotStride = sizeof(Bm3EmitterSlot);
        m_state.particles = m_particles.data();
        m_state.particleTotal = CAPACITY;
        m_state.drawnIndices = m_drawn.data();
        m_state.ePlace = BM3_PLACE_GENERATOR;
        m_state.settings.iLifetime = 1;
        Bm3RandSeed(&m_state.random, 1);
    }

    // Lifetime and looping go through the settings, from which the spawn copies them into each
    // particle. Changing them later affects only new particles.
    void Spawn(u32 n, f32 fOffset = 0.0f, s32 iLifetime = 1, u8 uLooping = 0)
    {
        m_state.settings.iLifetime = iLifetime;
        m_state.settings.uParticleLoop = uLooping;
        Bm3SpawnParticles(&m_state, &m_slot, n, fOffset);
    }
    // Runs one pass with a fresh context, so the live total kept here is that of this pass alone.
    void Update(f32 fDt = 1.0f)
    {
        Bm3UpdateContext u{};
        u.fDt = fDt;
        u.fUniformScale = 1.0f;
        Bm3UpdateParticles(&m_state, &u);
        m_uLiveTotal = u.uLiveTotal;
    }
    std::vector<u32> Drawn() const { return std::vector<u32>(m_drawn.begin(), m_drawn.begin() + m_state.drawnCount); }

    static constexpr u32 CAPACITY = 8;
    static constexpr u32 SLOT_BYTES = 8;
    std::vector<u8> m_image;
    CBm3File m_file;
    std::vector<u8> m_data;
    std::vector<Bm3Particle> m_particles;
    std::vector<u32> m_drawn;
    Bm3StageFunc m_initArray[1];
    Bm3StageFunc m_updateArray[1];
    Bm3StageList m_init{};
    Bm3StageList m_update{};
    Bm3OwnerRecord m_owner{};
    Bm3EmitterSlot m_slot{};
    Bm3EmitterState m_state{};
    u32 m_uLiveTotal = 0;
};

TEST_F(EffectStagePass, RingRecordsAndOldestFirst)
{
    // Six births into a ring of four: serials 0 and 1 would be overwritten within the burst, so
    // they are not made at all.
    Spawn(6, 0.0f, 4);
    ASSERT_EQ(g_seen.size(), 4u) << "only the last ring's worth of one burst is made";
    // Serial s lands in record 2 + s % 4, so serials 2, 3, 4, 5 take records 4, 5, 2, 3.
    const u32 auRecord[] = {4, 5, 2, 3};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(g_seen[i].uParticle, auRecord[i]);
        EXPECT_EQ(g_seen[i].uSerial, i + 2);
    }
    // The two skipped births still count as emitted, which keeps serials and ring positions in
    // step: the head is 2 + 6 % 4 = 4.
    EXPECT_EQ(m_slot.uEmittedCount, 6u);
    EXPECT_EQ(m_slot.uRingHead, 4u);
    EXPECT_EQ(m_particles[2].iLifetime, 40000);
    EXPECT_EQ(m_particles[2].iAge, 0);

    Update();
    // Oldest first: serials 2, 3, 4, 5 sit in records 4, 5, 2, 3.
    EXPECT_EQ(Drawn(), (std::vector<u32>{4, 5, 2, 3}));
    EXPECT_EQ(m_slot.uDrawnCount, 4u);
    EXPECT_EQ(m_uLiveTotal, 4u);

    // Bursts one at a time wrap the same way: serial 6 takes record 2.
    g_seen.clear();
    // The next birth goes to record 2 + 6 % 4 = 4, replacing serial 2, the oldest particle, and
    // moves the head on to 5.
    Spawn(1, 0.0f, 4);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].uParticle, 4u);
    EXPECT_EQ(g_seen[0].uSerial, 6u);
    EXPECT_EQ(m_slot.uRingHead, 5u);
}

TEST_F(EffectStagePass, BirthOffsetsShortenTheFirstStep)
{
    // An offset is time still to pass before birth, stored as a negative age: 0.25 units become
    // -2500 ticks and 1.5 become -15000.
    Spawn(1, 0.25f, 2);
    Spawn(1, 1.5f, 2);
    EXPECT_EQ(m_particles[2].iAge, -2500);
    EXPECT_EQ(m_particles[3].iAge, -15000);
    g_seen.clear();
    // Ages move by 10000 ticks, to 7500 and -5000. The first particle has lived 0.75 of this step
    // and gets that as its dt; the second is still unborn.
    Update();
    // The second is born after this step: neither updated nor listed.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(Drawn(), (std::vector<u32>{2}));
    EXPECT_EQ(g_seen[0].uFirstUpdate, 1);
    EXPECT_FLOAT_EQ(g_seen[0].fDt, 0.75f);
    EXPECT_FLOAT_EQ(g_seen[0].fAgeRatio, 7500.0f / 20000.0f);

    g_seen.clear();
    Update();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].uFirstUpdate, 0);
    EXPECT_FLOAT_EQ(g_seen[0].fDt, 1.0f);
    EXPECT_EQ(g_seen[1].uFirstUpdate, 1);
    // The second particle goes from -5000 to 5000, so its first step is 0.5 long.
    EXPECT_FLOAT_EQ(g_seen[1].fDt, 0.5f);
}

TEST_F(EffectStagePass, WrapHoldAndDeath)
{
    Spawn(1, 0.0f, 1, 1);      // looping
    Spawn(2, 0.0f, 1, 0);
    // Records 2, 3 and 4 now hold a looping, a plain and a held particle, each with a lifetime of
    // 10000 ticks.
    m_particles[4].uHeld = 1;
    Update(2.5f);
    EXPECT_EQ(m_particles[2].iAge, 5000) << "25000 wraps around 10000";
    // The held particle may run past its lifetime and stays listed, where the plain one in record
    // 3 dies.
    EXPECT_EQ(m_particles[4].iAge, 25000);
    EXPECT_EQ(Drawn(), (std::vector<u32>{2, 4})) << "record 3 died";
    Update(2.5f);
    // 5000 + 25000 = 30000 comes back as 10000 and not as 0, so wrapped ages run from just above 0
    // up to and including the lifetime.
    EXPECT_EQ(m_particles[2].iAge, 10000) << "a wrapped age is at most the lifetime";
    EXPECT_EQ(m_particles[4].iAge, 25000) << "a held particle stops ageing";
    EXPECT_EQ(Drawn(), (std::vector<u32>{2, 4}));

    // A lifetime of 0 or less spans one unit: a looping particle wraps
    // within it and its age ratio stays finite.
    m_particles[2].iLifetime = 0;
    m_particles[4].iLifetime = -20000;
    m_particles[4].uHeld = 0;
    m_particles[4].uLooping = 1;
    m_particles[4].iAge = 5;
    g_seen.clear();
    // Both wrap around 10000 ticks: 10000 + 25000 = 35000 gives 5000, and 5 + 25000 = 25005 gives
    // 5005. The ratio divides by the same span, so 5005 becomes 0.5005.
    Update(2.5f);
    EXPECT_EQ(m_particles[2].iAge, 5000);
    EXPECT_EQ(m_particles[4].iAge, 5005);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_FLOAT_EQ(g_seen[0].fAgeRatio, 0.5f);
    EXPECT_FLOAT_EQ(g_seen[1].fAgeRatio, 0.5005f);
}

TEST_F(EffectStagePass, StartDelayAndDeadOwners)
{
    Spawn(1, 0.0f, 5);
    // The delay counts up towards 0. The first step moves it to -5000 and nothing runs; the second
    // crosses 0 with 5000 ticks over, the 0.5 seen as dt.
    m_slot.iStartDelay = -15000;
    Update();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(m_slot.iStartDelay, -5000);
    g_seen.clear();
    Update();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_FLOAT_EQ(g_seen[0].fDt, 0.5f) << "only the part after the delay counts";

    // An owner particle that is not born, or is over, makes the slot sit out.
    for (const s32 iAge : {0, 0x7FFFFFFF}) {
        m_owner.iAge = iAge;
        m_owner.iLifetime = 1000;
        g_seen.clear();
        Update();
        EXPECT_TRUE(g_seen.empty()) << iAge;
        EXPECT_EQ(m_slot.uDrawnCount, 0u) << iAge;
    }
    m_owner.iAge = 100;
    m_owner.iLifetime = 0x7FFFFFFF;
    // The start delay is used up by now, so the owner's offset alone shortens the step: 1 - 0.25 =
    // 0.75.
    m_owner.fTimeOffset = 0.25f;
    Update();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_FLOAT_EQ(g_seen[0].fDt, 0.75f) << "the owner's time offset shortens the step";
}

TEST_F(EffectStagePass, ContextIsResetForEveryParticle)
{
    // Update list: the recorder, then a module stage twice; the recorder of
    // every particle sees the first motion module and fresh values.
    Bm3StageFunc array[3];
    Bm3StageList list;
    Bm3InitStageList(&list, array, 3);
    u32 uIndex = 0;
    ASSERT_TRUE(Bm3AppendStage(&list, &uIndex, RecordUpdate));
    ASSERT_TRUE(Bm3AppendStage(&list, &uIndex, NextModule));
    // Two moves take the cursor from gravity to drag and then past the end. Without a reset, the
    // recorder would find no module for the second particle.
    ASSERT_TRUE(Bm3AppendStage(&list, &uIndex, NextModule));
    m_state.stageLists[1] = &list;
    Spawn(3, 0.0f, 2);
    // Drops the rows written by the init stage, leaving only those of the update.
    g_seen.clear();
    Update();
    ASSERT_EQ(g_seen.size(), 3u);
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.uModuleType, BM3_NODE_GRAVITY);
        EXPECT_EQ(s.afColorAtEntry[0], 1.0f);
        EXPECT_EQ(s.afPositionAtEntry[0], 5.0f) << "the owner's position";
        EXPECT_TRUE(s.bVelocitySlotClear);
    }
    // What the last stage leaves in the context's position is written back to the particle, while
    // colour and velocity start afresh each time.
    EXPECT_EQ(m_particles[2].afPosition[0], 99.0f) << "the list's position is kept";
}

TEST(EffectStageList, SlotCursorAndCapacity)
{
    Bm3StageFunc array[5];
    Bm3StageList list;
    Bm3InitStageList(&list, array, 5);
    u32 uIndex = 0;
    for (Bm3StageFunc f : {Bm3StageSkip4, Bm3StageSkip12, Bm3StageSkip24, Bm3StageSkip36, Bm3StageSkip48}) {
        ASSERT_TRUE(Bm3AppendStage(&list, &uIndex, f));
    }
    Bm3StageContext ctx{};
    // A stale cursor. Running a list starts it at 0, so the sum is 4 + 12 + 24 + 36 + 48 = 124 and
    // not 201.
    ctx.uCursor = 77;
    Bm3RunStageList(&list, &ctx);
    EXPECT_EQ(ctx.uCursor, 124u);
    // The cursor is put back to 0 even when there is no list to run.
    Bm3RunStageList(nullptr, &ctx);
    EXPECT_EQ(ctx.uCursor, 0u) << "a null list runs nothing";
    // A sixth stage for an array of five. Debug builds are expected to stop with this message; in
    // a release build the macro only makes the call.
    EXPECT_DEBUG_DEATH(Bm3AppendStage(&list, &uIndex, Bm3StageSkip4), "past its list");
}

}  // namespace

namespace {

// The curves a context hands out through a pass's cache are the file's own:
// per node, per offset and per key form, also past the cache's capacity and
// for a context whose file is not the cache's.
TEST(StagePass, CachedCurvesAreTheFilesViews)
{
    Bm3FileDesc d;
    Bm3NodeDesc& quad = d.root.AddChild(BM3_NODE_QUAD);
    quad.SetCurve(0x590, {{1, 0, 0, 2.0f, 0.0f}, {1, 0, 0, 4.0f, 1.0f}});
    quad.SetCurve3(0x5B0, {{{1, 1, 1}, {}, {}, {1.0f, 2.0f, 3.0f}, 0.0f}, {{1, 1, 1}, {}, {}, {3.0f, 6.0f, 9.0f}, 1.0f}});
    // Offset 64 is used on the quad and on its gravity child with different keys, so a cache that
    // looked at the offset alone would mix them up.
    quad.SetCurve(64, {{1, 0, 0, 30.0f, 0.0f}});
    quad.AddChild(BM3_NODE_GRAVITY).SetCurve(64, {{1, 0, 0, 10.0f, 0.0f}, {1, 0, 0, 20.0f, 1.0f}});
    const std::vector<u8> image = WriteBm3File(d);
    CBm3File file(image.data(), image.size());
    ASSERT_TRUE(Bm3FileRelocate(&file));
    const Bm3FileNode* pQuad = file.GetChild(file.GetRootNode(), 0);
    ASSERT_NE(pQuad, nullptr);
    const Bm3FileNode* pGravity = file.GetChild(pQuad, 0);
    ASSERT_NE(pGravity, nullptr);

    Bm3CurveCache cache;
    Bm3ResetCurveCache(&cache, &file);
    Bm3StageContext c{};
    c.pFile = &file;
    c.pCurves = &cache;
    // Compares the cached answer with the file's own for one node and offset, by key count and by
    // evaluated value with equal random inputs.
    auto expectSame = [&](const Bm3FileNode* pNode, u32 uOffset) {
        SCOPED_TRACE(uOffset);
        c.pNode = pNode;
        // Both key forms are requested at the same offset, so an entry cached for one form must
        // not be handed out for the other.
        const CBm3Curve one = Bm3StageCurve(&c, uOffset);
        const CBm3Curve3 three = Bm3StageCurve3(&c, uOffset);
        EXPECT_EQ(one.KeyCount(), file.GetCurve(pNode, uOffset).KeyCount());
        EXPECT_EQ(three.KeyCount(), file.GetCurve3(pNode, uOffset).KeyCount());
        EXPECT_EQ(one.EvaluateRand(0.25f, 7, 0.5f), file.GetCurve(pNode, uOffset).EvaluateRand(0.25f, 7, 0.5f));
        f32 afA[3], afB[3];
        const f32 afRange[3] = {0.5f, 1.0f, 2.0f};
        three.EvaluateRand(0.75f, 7, afRange, afA);
        file.GetCurve3(pNode, uOffset).EvaluateRand(0.75f, 7, afRange, afB);
        for (u32 k = 0; k < 3; ++k) {
            EXPECT_EQ(afA[k], afB[k]) << k;
        }
    };
    // Twice each: the second answer comes from the cache.
    for (u32 uRound = 0; uRound < 2; ++uRound) {
        expectSame(pQuad, 0x590);
        expectSame(pQuad, 0x5B0);
        expectSame(pQuad, 64);
        expectSame(pGravity, 64);
    }
    c.pNode = pQuad;
    // Checks against fixed numbers too, as the comparison above would miss an error common to both
    // sides: halfway between 2 and 4 is 3.
    EXPECT_FLOAT_EQ(Bm3StageCurve(&c, 0x590).Evaluate(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(Bm3StageCurve3(&c, 0x5B0).EvaluateFirst(0.5f), 2.0f);
    // The quad's single key gives 30 at any time, while the gravity child at the same offset gives
    // 15, halfway between 10 and 20.
    EXPECT_FLOAT_EQ(Bm3StageCurve(&c, 64).Evaluate(0.5f), 30.0f);
    c.pNode = pGravity;
    EXPECT_FLOAT_EQ(Bm3StageCurve(&c, 64).Evaluate(0.5f), 15.0f);
    // Far more lookups than the cache holds.
    for (u32 i = 0; i < 3 * Bm3CurveCache::CAPACITY; ++i) {
        // Steps through offsets for which the file mostly sets no curve, so the answers for absent
        // curves have to agree as well.
        expectSame(pQuad, 0x400 + 16 * i);
    }
    // The first curve has to come out right whether or not its entry outlasted the flood of
    // lookups.
    expectSame(pQuad, 0x590);
    // A cache of another file is not used.
    Bm3FileDesc other;
    other.root.AddChild(BM3_NODE_QUAD).SetCurve(0x590, {{1, 0, 0, 50.0f, 0.0f}});
    const std::vector<u8> otherImage = WriteBm3File(other);
    CBm3File otherFile(otherImage.data(), otherImage.size());
    ASSERT_TRUE(Bm3FileRelocate(&otherFile));
    // Only the context's file changes; pCurves still belongs to the first one. Using it would give
    // 3 at this offset instead of the 50 stored in the second file.
    c.pFile = &otherFile;
    c.pNode = otherFile.GetChild(otherFile.GetRootNode(), 0);
    EXPECT_FLOAT_EQ(Bm3StageCurve(&c, 0x590).Evaluate(0.5f), 50.0f);
}

}  // namespace
