// The instance layer driving the real runtime: its callback table, the
// shader bank it hands over, instances built from registered files.
#include "runtime_fixture.h"

#include <cstdlib>

#include "effect/effect_layer.h"
#include "stand_in_nodes.h"
#include "tools/demo_effect_pack_writer.h"

namespace {

// Drives the effect layer from start-up to teardown on the real runtime and checks what reaches
// the runtime's bindings and the recorded frame. StartLayer hands the layer a graphics device, a
// shader bank and two heap blocks, and has to succeed before anything is registered. The tests
// then register file images and textures, create instances from them, play an effect by its id,
// step it with EffectUpdateAll and draw it with EffectDrawPass0. TearDown destroys the effects
// while the fixture and heap blocks still exist, and only then frees that memory.
class Bm3LayerRuntime : public RuntimeTest {
protected:
    // std::aligned_alloc expects a size that is a multiple of the alignment, so both heap sizes
    // have to stay divisible by 16.
    static constexpr u32 HEAP0_BYTES = 3145728;
    static constexpr u32 HEAP1_BYTES = 1024 * 1024;

    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_pHeap0 = std::aligned_alloc(16, HEAP0_BYTES);
        m_pHeap1 = std::aligned_alloc(16, HEAP1_BYTES);
    }

    void TearDown() override
    {
        // Runs a second time after tests that already destroyed everything, and for the first time
        // after a failed ASSERT left a test early. Either way the layer lets go of its heaps
        // before the blocks below are freed.
        EffectDestroyAll();
        EffectSetUpdateHook(nullptr);
        RuntimeTest::TearDown();
        std::free(m_pHeap0);
        std::free(m_pHeap1);
        RemoveStandIns();
    }

    // The bank's size comes in separately from its data pointer so that a test can announce fewer
    // bytes than the bank holds. When EffectInit refuses, the function returns at once and heap 1
    // is not created.
    bool StartLayer(u32 uBankSize)
    {
        EffectInitParams params{};
        params.pGraphics = &m_graphics;
        params.pDevice = m_pDevice;
        params.pColorTarget = MakeTexture();
        params.iScreenWidth = 320;
        params.iScreenHeight = 240;
        params.pHeapBlock = m_pHeap0;
        params.uHeapSize = HEAP0_BYTES;
        params.uHeapRecords = 8000;
        params.pShaderBank = Host().bank.data();
        params.uShaderBankSize = uBankSize;
        if (!EffectInit(params)) {
            return false;
        }
        EXPECT_TRUE(EffectCreateHeap(1, m_pHeap1, HEAP1_BYTES, 1000));
        EffectSelectHeap(1, true);
        return true;
    }

    void* m_pHeap0 = nullptr;
    void* m_pHeap1 = nullptr;
};

TEST_F(Bm3LayerRuntime, RegisteredFilesBecomeInstancesThatBindTheLayersTextures)
{
    ASSERT_TRUE(StartLayer(static_cast<u32>(Host().bank.size())));
    EXPECT_EQ(Bm3GetSceneParams()->iScreenWidth, 320);
    const std::vector<u8> image = WriteBm3File(FileWith({"smoke"}));
    plat::Texture* pSmoke = MakeTexture();
    ASSERT_TRUE(EffectRegisterFile("BM_EFF_A", static_cast<u32>(image.size()), image.data()));
    ASSERT_TRUE(EffectRegisterTexture("smoke", pSmoke));
    // File and texture are registered before the instances, so the binding checked below must
    // already lead to pSmoke without an update in between.
    EffectRegisterInstances(EffectRegisterDesc{1, "BM_EFF_A", 2, 0});
    EffectRecord* pRecord = EffectFindInstance(1, 1);
    ASSERT_NE(pRecord, nullptr);
    ASSERT_NE(pRecord->pInstance, nullptr);
    const Bm3ReferenceArray* pTextures = Bm3GetInstanceInternal(pRecord->pInstance)->binding.root.pTextures;
    ASSERT_NE(pTextures, nullptr);
    const auto* pName = static_cast<const Bm3NameRecord*>(pTextures->pFirst[0].pRecord);
    ASSERT_NE(pName->pTextureRef, nullptr);
    EXPECT_EQ(pName->pTextureRef->pTexture, pSmoke);

    // An instance without nodes ends with its first update.
    const s32 h = EffectPlay(CBm3PlayDesc{});
    // A play description left at its defaults is refused with -1; usable handles start at 0.
    EXPECT_EQ(h, -1);
    CBm3PlayDesc desc;
    desc.uEffectId = 1;
    const s32 iHandle = EffectPlay(desc);
    ASSERT_GE(iHandle, 0);
    EffectUpdateAll(0.5f);
    EXPECT_TRUE(EffectIsEnded(iHandle));
    EffectDrawPass0();

    EffectDestroyInstances();
    EffectDestroyAll();
    // Instances and played effects are both gone here, so a block still in use on heap 1 would be
    // a leak.
    EXPECT_EQ(EffectHeapGetStats(EffectGetHeap(1)).uUsedBlocks, 0u);
}

TEST_F(Bm3LayerRuntime, TheLayersPassesStepAndDrawTheNodeTreeUntilItsDurationPasses)
{
    InstallStandIns();
    ASSERT_TRUE(StartLayer(static_cast<u32>(Host().bank.size())));
    Bm3FileDesc d;
    d.uDuration = 2;
    AddStandIn(d.root, BM3_NODE_QUAD, 64, 16);
    const std::vector<u8> image = WriteBm3File(d);
    ASSERT_TRUE(EffectRegisterFile("BM_EFF_B", static_cast<u32>(image.size()), image.data()));
    EffectRegisterInstances(EffectRegisterDesc{2, "BM_EFF_B", 1, 0});
    const std::vector<u8> vs = MakeEffectBankShader(0, 0);
    const std::vector<u8> ps = MakeEffectBankShader(1, 0);
    Bm3VertexElement elements[BM3_MAX_VERTEX_ELEMENTS];
    Bm3ProgramDesc program{};
    program.uKey = 11;
    program.pVertexTokens = vs.data();
    program.uVertexSize = static_cast<u32>(vs.size());
    program.pPixelTokens = ps.data();
    program.uPixelSize = static_cast<u32>(ps.size());
    program.pElements = elements;
    program.uElementCount = Bm3BuildVertexElements(0, elements);
    Bm3MaterialDesc material{};
    material.pProgram = Bm3CreateShaderProgram(Renderer(), program);
    ASSERT_NE(material.pProgram, nullptr);
    Bm3DrawDesc desc{};
    desc.sixVertexForm = 1;
    desc.vertexStride = 16;
    desc.drawResource = &material;
    // Six vertices of 16 bytes take 96 bytes, so the second record starts exactly where the first
    // ends. That lets both go out as one draw of 12 vertices, which is the 4 triangles expected
    // below.
    World().script = {Bm3DrawRecord{0, 0, &desc, 0, 0.0f, 0, 6}, Bm3DrawRecord{0, 0, &desc, 0, 0.0f, 96, 6}};

    CBm3PlayDesc play;
    play.uEffectId = 2;
    const s32 iHandle = EffectPlay(play);
    ASSERT_GE(iHandle, 0);
    EffectUpdateAll(0.5f);
    ASSERT_FALSE(World().spawnDt.empty());
    EXPECT_FALSE(EffectIsEnded(iHandle));
    const size_t uBefore = Frame().draws.size();
    EffectDrawPass0();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), uBefore + 1);   // the two records share one draw
    EXPECT_EQ(f.draws.back().uPrimitiveCount, 4u);
    // The first 0.5 step must leave the effect running. Eight more bring the total to 4.5, well
    // past the duration of 2, and the bound makes an effect that does not end fail instead of
    // hanging the test.
    for (int i = 0; i < 8 && !EffectIsEnded(iHandle); ++i) {
        EffectUpdateAll(0.5f);
    }
    EXPECT_TRUE(EffectIsEnded(iHandle));

    EffectDestroyInstances();
    EffectDestroyAll();
}

TEST_F(Bm3LayerRuntime, TheDemoPacksGeneratorAndSubEffectPlayAndDraw)
{
    ASSERT_TRUE(StartLayer(static_cast<u32>(Host().bank.size())));
    const std::vector<u8> sprites = WriteBm3File(DemoActSpriteEffect());
    const std::vector<u8> carriers = WriteBm3File(DemoActGeneratorEffect());
    const std::vector<u8> again = WriteBm3File(DemoActReferenceEffect());
    ASSERT_TRUE(EffectRegisterTexture("spark", MakeTexture()));
    ASSERT_TRUE(EffectRegisterFile(DEMO_ACT_SPRITE_FILE, static_cast<u32>(sprites.size()), sprites.data()));
    ASSERT_TRUE(EffectRegisterFile("BM_EFF_3", static_cast<u32>(carriers.size()), carriers.data()));
    ASSERT_TRUE(EffectRegisterFile("BM_EFF_4", static_cast<u32>(again.size()), again.data()));
    EffectRegisterInstances(EffectRegisterDesc{DEMO_ACT_GENERATOR_EFFECT, "BM_EFF_3", 1, 0});
    EffectRegisterInstances(EffectRegisterDesc{DEMO_ACT_REFERENCE_EFFECT, "BM_EFF_4", 1, 0});
    struct Case {
        u32 uEffect;
        u32 uPrimitives;
    };
    // A sprite is a quad of two triangles, hence the factor 2. The generator case multiplies the
    // carriers by the burst each one carries, while the reference case expects a single burst.
    for (const Case& k : {Case{DEMO_ACT_GENERATOR_EFFECT, DEMO_ACT_CARRIERS * DEMO_ACT_CARRIED_BURST * 2},
                          Case{DEMO_ACT_REFERENCE_EFFECT, DEMO_ACT_BURST * 2}}) {
        SCOPED_TRACE(k.uEffect);
        CBm3PlayDesc play;
        play.uEffectId = k.uEffect;
        const s32 iHandle = EffectPlay(play);
        ASSERT_GE(iHandle, 0);
        EffectUpdateAll(1.0f);
        const size_t uBefore = Frame().draws.size();
        EffectDrawPass0();
        const plat::FrameRecord f = Frame();
        ASSERT_EQ(f.draws.size(), uBefore + 1);
        const plat::DrawRecord& d = f.draws.back();
        ASSERT_TRUE(d.Ok()) << d.pszError;
        EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_LIST);
        EXPECT_EQ(d.uPrimitiveCount, k.uPrimitives);
        EXPECT_NE(d.auTextures[0], 0u);
        for (int i = 0; i < 80 && !EffectIsEnded(iHandle); ++i) EffectUpdateAll(1.0f);
        EXPECT_TRUE(EffectIsEnded(iHandle));
    }
    EffectDestroyInstances();
    EffectDestroyAll();
}

TEST_F(Bm3LayerRuntime, ABankShorterThanItsSectionsStopsTheLayer)
{
    // Only the announced size shrinks, by 16 bytes; the data pointer is the same as in the other
    // tests. The refusal therefore has to come from checking sizes.
    EXPECT_FALSE(StartLayer(static_cast<u32>(Host().bank.size() - 16)));
    EXPECT_FALSE(EffectIsReady());
}

}  // namespace
