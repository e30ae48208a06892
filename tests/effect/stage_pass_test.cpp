// Stage lists and the spawn and update passes: ring records, lifetimes,
// birth offsets, wrap, held particles, start delay, drawn order, the slot and
// module cursors, and the per-particle context.
#include <gtest/gtest.h>

#include <vector>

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
};
std::vector<Seen> g_seen;

void RecordInit(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageInitContext*>(p);
    g_seen.push_back({c->uParticle, c->uSerial, 0, 0, 0, 0, {}, {}});
    c->uCursor += 8;
}

void RecordUpdate(Bm3StageContext* p)
{
    auto* c = static_cast<Bm3StageUpdateContext*>(p);
    const Bm3FileNode* pModule = c->pFile->GetChild(c->pNode, c->uModule);
    Seen s{c->uParticle, 0, c->fDt, c->uFirstUpdate, c->fAgeRatio, pModule ? pModule->uType : 0, {}, {}};
    for (u32 i = 0; i < 3; ++i) {
        s.afColorAtEntry[i] = c->afColor[i];
        s.afPositionAtEntry[i] = c->afPosition[i];
        // Leave something behind for the next particle to not see.
        c->afColor[i] = 0.25f;
        c->afPosition[i] = 99.0f;
    }
    g_seen.push_back(s);
    c->uCursor += 8;
}

// A motion-module stage: moves the module cursor on.
void NextModule(Bm3StageContext* p)
{
    p->uModule = Bm3NextMotionModuleFrom(p->pFile, p->pNode, p->uModule + 1);
}

class EffectStagePass : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        Bm3FileDesc d;
        Bm3NodeDesc& quad = d.root.AddChild(BM3_NODE_QUAD);
        quad.AddChild(BM3_NODE_REFERENCE);      // not a motion module
        quad.AddChild(BM3_NODE_GRAVITY);
        quad.AddChild(BM3_NODE_DRAG);
        m_image = WriteBm3File(d);
        m_file.Attach(m_image.data(), m_image.size());
        ASSERT_TRUE(m_file.Relocate());
        m_pNode = m_file.GetChild(m_file.GetRootNode(), 0);

        m_data.assign(CAPACITY * SLOT_BYTES, 0);
        m_particles.assign(CAPACITY, Bm3Particle{});
        for (u32 i = 0; i < CAPACITY; ++i) {
            m_particles[i].pData = m_data.data() + i * SLOT_BYTES;
        }
        m_live.assign(CAPACITY, 0);
        Bm3InitStageList(&m_init, m_initArray, 1);
        u32 uIndex = 0;
        ASSERT_TRUE(Bm3AppendStage(&m_init, &uIndex, RecordInit));
        Bm3InitStageList(&m_update, m_updateArray, 1);
        uIndex = 0;
        ASSERT_TRUE(Bm3AppendStage(&m_update, &uIndex, RecordUpdate));

        m_copy = Bm3EmitterCopy{};
        m_copy.uFirst = 2;
        m_copy.uEnd = 6;
        m_copy.uNext = 2;
        m_copy.uOwnerLive = 1;
        m_copy.pOwner = &m_owner;
        m_owner = Bm3OwnerTransform{};
        m_owner.afPosition[0] = 5.0f;

        m_set = Bm3ParticleSet{};
        m_set.pFile = &m_file;
        m_set.pNode = m_pNode;
        m_set.pInitStages = &m_init;
        m_set.pUpdateStages = &m_update;
        m_set.pCopies = &m_copy;
        m_set.uCopyCount = 1;
        m_set.pParticles = m_particles.data();
        m_set.uParticleCapacity = CAPACITY;
        m_set.puLiveIndices = m_live.data();
        m_set.eOwnerVariant = BM3_OWNER_TRANSFORM;
        Bm3RandSeed(&m_set.random, 1);
        m_frame = Bm3StepParams{};
        m_frame.fDt = 1.0f;
        m_frame.fGlobalScale = 1.0f;
    }

    void Spawn(u32 n, const f32* pfOffsets = nullptr, s32 iBase = 1, bool bLooping = false)
    {
        Bm3SpawnParticles(&m_set, &m_copy, n, pfOffsets, iBase, 0, bLooping);
    }
    std::vector<u32> Live() const { return std::vector<u32>(m_live.begin(), m_live.begin() + m_set.uLiveCount); }

    static constexpr u32 CAPACITY = 8;
    static constexpr u32 SLOT_BYTES = 8;
    std::vector<u8> m_image;
    CBm3File m_file;
    const Bm3FileNode* m_pNode = nullptr;
    std::vector<u8> m_data;
    std::vector<Bm3Particle> m_particles;
    std::vector<u32> m_live;
    Bm3StageFunc m_initArray[1];
    Bm3StageFunc m_updateArray[1];
    Bm3StageList m_init{};
    Bm3StageList m_update{};
    Bm3EmitterCopy m_copy{};
    Bm3OwnerTransform m_owner{};
    Bm3ParticleSet m_set{};
    Bm3StepParams m_frame{};
};

TEST(EffectStageLifetime, Draws)
{
    const struct {
        u32 uDraw;
        s32 iBase;
        s32 iRange;
        s32 iTicks;
    } cases[] = {
        {7, 3, 2, 40000},           // 7 mod 4 = 3; 3 + 3 - 2
        {7, 3, 0, 30000},           // no range
        {7, 3, -5, 30000},          // a negative range counts as 0
        {0, 0, 0, 10000},           // 0 counts as one unit
        {0, 1, 5, 10000},           // below 0 counts as one unit
        {0xFFFFFFFD, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},   // 64-bit sum, saturated ticks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bm3DrawLifetime(c.uDraw, c.iBase, c.iRange), c.iTicks) << c.uDraw << " " << c.iBase << " " << c.iRange;
    }
}

TEST_F(EffectStagePass, RingRecordsAndOldestFirst)
{
    Spawn(6, nullptr, 4);
    ASSERT_EQ(g_seen.size(), 6u);
    const u32 auRecord[] = {2, 3, 4, 5, 2, 3};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(g_seen[i].uParticle, auRecord[i]);
        EXPECT_EQ(g_seen[i].uSerial, i);
    }
    EXPECT_EQ(m_copy.uEmitted, 6u);
    EXPECT_EQ(m_copy.uNext, 4u);
    EXPECT_EQ(m_particles[2].iLifetime, 40000);
    EXPECT_EQ(m_particles[2].iAge, 0);

    g_seen.clear();
    Bm3UpdateParticles(&m_set, &m_frame);
    // Oldest first: serials 2, 3, 4, 5 sit in records 4, 5, 2, 3.
    EXPECT_EQ(Live(), (std::vector<u32>{4, 5, 2, 3}));
    EXPECT_EQ(m_copy.uLiveCount, 4u);
    EXPECT_EQ(m_frame.uLiveTotal, 4u);
}

TEST_F(EffectStagePass, BirthOffsetsShortenTheFirstStep)
{
    const f32 afOffsets[] = {0.25f, 1.5f};
    Spawn(2, afOffsets, 2);
    EXPECT_EQ(m_particles[2].iAge, -2500);
    EXPECT_EQ(m_particles[3].iAge, -15000);
    g_seen.clear();
    Bm3UpdateParticles(&m_set, &m_frame);
    // The second is born after this step: neither updated nor listed.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(Live(), (std::vector<u32>{2}));
    EXPECT_EQ(g_seen[0].uFirstUpdate, 1);
    EXPECT_FLOAT_EQ(g_seen[0].fDt, 0.75f);
    EXPECT_FLOAT_EQ(g_seen[0].fAgeRatio, 7500.0f / 20000.0f);

    g_seen.clear();
    Bm3UpdateParticles(&m_set, &m_frame);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].uFirstUpdate, 0);
    EXPECT_FLOAT_EQ(g_seen[0].fDt, 1.0f);
    EXPECT_EQ(g_seen[1].uFirstUpdate, 1);
    EXPECT_FLOAT_EQ(g_seen[1].fDt, 0.5f);
}

TEST_F(EffectStagePass, WrapHoldAndDeath)
{
    Spawn(1, nullptr, 1, true);      // looping
    Spawn(2, nullptr, 1, false);
    m_particles[4].uHeld = 1;
    m_frame.fDt = 2.5f;
    Bm3UpdateParticles(&m_set, &m_frame);
    EXPECT_EQ(m_particles[2].iAge, 5000) << "25000 wraps around 10000";
    EXPECT_EQ(m_particles[4].iAge, 25000);
    EXPECT_EQ(Live(), (std::vector<u32>{2, 4})) << "record 3 died";
    Bm3UpdateParticles(&m_set, &m_frame);
    EXPECT_EQ(m_particles[2].iAge, 10000) << "a wrapped age is at most the lifetime";
    EXPECT_EQ(m_particles[4].iAge, 25000) << "a held particle stops ageing";
    EXPECT_EQ(Live(), (std::vector<u32>{2, 4}));
}

TEST_F(EffectStagePass, StartDelayAndDeadOwners)
{
    Spawn(1, nullptr, 5);
    m_copy.iStartDelay = -15000;
    Bm3UpdateParticles(&m_set, &m_frame);
    EXPECT_TRUE(Live().empty());
    g_seen.clear();
    Bm3UpdateParticles(&m_set, &m_frame);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_FLOAT_EQ(g_seen[0].fDt, 0.5f) << "only the part after the delay counts";

    // An owner particle that is not born makes the copy sit out.
    Bm3OwnerRecord owner{};
    owner.iLifetime = 10000;
    owner.iAge = 0;
    owner.uEnabled = 1;
    m_set.eOwnerVariant = BM3_OWNER_PARTICLE;
    m_copy.pOwner = &owner;
    g_seen.clear();
    Bm3UpdateParticles(&m_set, &m_frame);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(m_copy.uLiveCount, 0u);
    owner.iAge = 100;
    owner.fTimeOffset = 0.25f;
    Bm3UpdateParticles(&m_set, &m_frame);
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
    ASSERT_TRUE(Bm3AppendStage(&list, &uIndex, NextModule));
    m_set.pUpdateStages = &list;
    Spawn(3, nullptr, 2);
    g_seen.clear();
    Bm3UpdateParticles(&m_set, &m_frame);
    ASSERT_EQ(g_seen.size(), 3u);
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.uModuleType, BM3_NODE_GRAVITY);
        EXPECT_EQ(s.afColorAtEntry[0], 1.0f);
        EXPECT_EQ(s.afPositionAtEntry[0], 5.0f) << "the owner's position";
    }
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
    ctx.uCursor = 77;
    Bm3RunStageList(&list, &ctx);
    EXPECT_EQ(ctx.uCursor, 124u);
    Bm3RunStageList(nullptr, &ctx);
    EXPECT_EQ(ctx.uCursor, 0u) << "a null list runs nothing";
    EXPECT_DEBUG_DEATH(Bm3AppendStage(&list, &uIndex, Bm3StageSkip4), "past its list");
}

}  // namespace
