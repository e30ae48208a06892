// The GPU particle emitter (node type 5): the kit, the emitter's resources
// and passes on the headless device, and the node's state in an instance.
#include <cmath>
#include <cstring>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_gpu_emitter.h"
#include "effect/runtime/bm3_gpu_kit.h"
#include "effect/runtime/bm3_gpu_node.h"
#include "effect/runtime/bm3_instance.h"
#include "effect/runtime/bm3_root.h"
#include "platform/shader_tokens.h"
#include "runtime_fixture.h"

namespace {

// Fixture for a file whose root has the GPU particle node as its only child. A test plays that
// file, reaches the node's state and emitter through the instance, and uses Step to look at the
// recorded passes. Creation problems show as a null emitter, not as a null instance, so tests
// check the two separately.
class Bm3GpuTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
    }

    // Builds the file description with the node as the root's only child; StateOf relies on this
    // by reading the first node entry. A nonzero uDeferred goes into the draw record form, and in
    // that form the emitter is created but issues no point draws.
    static Bm3FileDesc GpuFile(const Bm3NodeDesc& node, u8 uDeferred = 0)
    {
        Bm3FileDesc d;
        d.uDuration = 0;
        d.uDrawRecordForm = uDeferred;
        d.root.children.push_back(node);
        return d;
    }

    Bm3Instance* Play(const std::string& sName, const Bm3NodeDesc& node, u8 uDeferred = 0)
    {
        AddFile(sName, GpuFile(node, uDeferred));
        return Create(sName.c_str());
    }

    // Walks from the instance's internal part through its binding to the root's node list and
    // takes entry 0. The cast is valid only because GpuFile puts a GPU node there; another node
    // type in first place would be read as the wrong state.
    static Bm3GpuEmitterState* StateOf(Bm3Instance* p)
    {
        const Bm3Root& root = Bm3GetInstanceInternal(p)->binding.pWork->root;
        if (root.pNodes == nullptr || root.pNodes->uCount == 0) return nullptr;
        return static_cast<Bm3GpuEmitterState*>(root.pNodes->pEntries[0].pState);
    }
    // The state holds the address of the place where the emitter is delivered, so two levels are
    // followed. Null comes back both when there is no state and when the emitter was refused,
    // which is what the failure tests look for.
    static Bm3GpuEmitter* EmitterOf(Bm3Instance* p)
    {
        Bm3GpuEmitterState* s = StateOf(p);
        return s != nullptr && s->ppRequestOutput != nullptr ? *s->ppRequestOutput : nullptr;
    }

    // One update and one draw of the instance; the frame's recorded point draws.
    std::vector<plat::DrawRecord> Step(Bm3Instance* p, bool bUpdate = true)
    {
        if (bUpdate) Bm3UpdateInstance(p);
        // Presenting first closes the record of the previous step, so the draws collected below
        // belong to this step alone. Without it the second Step of the ten-particle test would
        // also count the three draws of the first.
        m_pChecked->Present(nullptr, nullptr, nullptr, nullptr);
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        std::vector<plat::DrawRecord> out;
        // The initial, update and draw passes of the emitter all use point lists, so this filter
        // keeps the emitter's work, in order, and drops draws of other kinds.
        for (const plat::DrawRecord& d : Frame().draws) {
            if (d.ePrimitive == plat::PRIM_POINT_LIST) out.push_back(d);
        }
        return out;
    }

    // Copies one run of floats from the start of level 0. The count is in floats, not texels: a
    // one-channel 128 x 128 texture needs 16384, while a four-channel one needs four times its
    // texel count.
    static std::vector<f32> ReadFloats(plat::Texture* t, u32 uFloats)
    {
        std::vector<f32> out(uFloats);
        plat::LockedRect r{};
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a vector.
        EXPECT_EQ(t->LockRect(0, &r, nullptr, plat::LOCK_READ_ONLY), plat::RESULT_OK);
        std::memcpy(out.data(), r.pBits, 4 * static_cast<size_t>(uFloats));
        t->UnlockRect(0);
        return out;
    }
};

// Runs on a device that reports three simultaneous render targets, which is too few for the kit.
class Bm3GpuThreeTargets : public Bm3GpuTest {
protected:
    void AdjustConfig(plat::CheckedConfig* c) override { c->uSimultaneousRenderTargets = 3; }
};

// Kit failure has to be soft. The kit keeps null pointers, the instance is still created, and the
// node simply has no emitter, so nothing is drawn and no particles are counted.
TEST_F(Bm3GpuThreeTargets, TheKitFailsAndTheNodeStaysInert)
{
    EXPECT_FALSE(Bm3GpuKitCreate(Bm3GetGpuKit()));
    EXPECT_EQ(Bm3GetGpuKit()->pNoise, nullptr);
    EXPECT_EQ(Bm3GetGpuKit()->pPointVS, nullptr);
    Bm3Instance* p = Play("gpu", Bm3GpuNodeDesc(10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(EmitterOf(p), nullptr);
    EXPECT_EQ(Bm3GpuEmitterLiveCount(), 0u);
    EXPECT_TRUE(Step(p).empty());
    EXPECT_EQ(Bm3Global().stats.uGpuParticles, 0u);
}

TEST_F(Bm3GpuTest, TheKitHoldsValidProgramsNoiseAndWhite)
{
    const struct {
        Bm3GpuProgram e;
        plat::ShaderKind eKind;
    } programs[] = {{BM3_GPU_POINT_VS, plat::SHADER_VERTEX},
                    {BM3_GPU_INIT_PS, plat::SHADER_PIXEL},
                    {BM3_GPU_UPDATE_PS, plat::SHADER_PIXEL},
                    {BM3_GPU_DRAW_VS, plat::SHADER_VERTEX},
                    {BM3_GPU_DRAW_PS, plat::SHADER_PIXEL}};
    // Each program is validated as the kind of shader it will be bound as, and must be shader
    // model 3. The draw pass depends on that level because its vertex shader samples the state
    // texture.
    for (const auto& x : programs) {
        const Bm3ShaderTokens t = Bm3GpuProgramTokens(x.e);
        plat::ShaderInfo info{};
        ASSERT_EQ(plat::ValidateShaderTokens(t.pTokens, t.uBytes, x.eKind, &info), plat::RESULT_OK) << x.e;
        EXPECT_EQ(info.uMajor, 3u);
    }
    Bm3GpuKit* k = Bm3GetGpuKit();
    ASSERT_TRUE(Bm3GpuKitCreate(k));
    EXPECT_TRUE(Bm3GpuKitCreate(k));            // once only
    EXPECT_EQ(k->fMaxPointSize, 256.0f);
    const std::vector<f32> noise = ReadFloats(k->pNoise, 128 * 128);
    // The range is half open: -1 may occur, 1 may not.
    for (f32 f : noise) {
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The contents depend only on the seed: a second creation repeats them.
    Bm3GpuKitRelease(k);
    // Release must clear the pointer as well, so the comparison below reads a texture that was
    // created again.
    EXPECT_EQ(k->pNoise, nullptr);
    ASSERT_TRUE(Bm3GpuKitCreate(k));
    EXPECT_EQ(ReadFloats(k->pNoise, 128 * 128), noise);
    u32 uWhite = 0;
    plat::LockedRect r{};
    ASSERT_EQ(k->pWhite->LockRect(0, &r, nullptr, plat::LOCK_READ_ONLY), plat::RESULT_OK);
    std::memcpy(&uWhite, r.pBits, 4);
    k->pWhite->UnlockRect(0);
    EXPECT_EQ(uWhite, 0xFFFFFFFFu);
}

// Follows one emitter through its first draw, a repeated draw and a restart. Particle states live
// in square textures used in two sets: an update reads one set and writes the other, and the draw
// reads the set written last.
TEST_F(Bm3GpuTest, TenParticlesMakeFourByFourStatesAndTenPointsAPass)
{
    Bm3NodeDesc n = Bm3GpuNodeDesc(10);
    n.SetU32(152, 3);       // delay
    n.SetU32(176, 2);       // spread
    Bm3Instance* p = Play("gpu", n);
    ASSERT_NE(p, nullptr);
    Bm3GpuEmitter* e = EmitterOf(p);
    ASSERT_NE(e, nullptr);
    // The side is the smallest whole number whose square holds the count: 3 x 3 = 9 is too small
    // for ten particles, 4 x 4 = 16 is enough. The six spare texels get no point, as the passes
    // still draw ten.
    EXPECT_EQ(e->uSide, 4u);
    for (plat::Texture* t : e->apTarget) {
        plat::SurfaceDesc desc{};
        ASSERT_EQ(t->GetLevelDesc(0, &desc), plat::RESULT_OK);
        EXPECT_EQ(desc.uWidth, 4u);
        EXPECT_EQ(desc.uHeight, 4u);
        EXPECT_EQ(desc.eFormat, plat::FMT_A16B16G16R16F);
        EXPECT_EQ(desc.uUsage & plat::USAGE_RENDER_TARGET, plat::USAGE_RENDER_TARGET);
    }
    plat::VertexBufferDesc vb{};
    ASSERT_EQ(e->pVertexBuffer->GetDesc(&vb), plat::RESULT_OK);
    // One vertex of 36 bytes for each particle; the spare texels have none.
    EXPECT_EQ(vb.uSize, 10u * 36u);

    // First draw: the initial pass, one update and the draw, ten points each.
    const std::vector<plat::DrawRecord> first = Step(p);
    ASSERT_EQ(first.size(), 3u);
    for (const plat::DrawRecord& d : first) {
        EXPECT_TRUE(d.Ok()) << d.pszError;
        EXPECT_EQ(d.uPrimitiveCount, 10u);
    }
    const plat::DrawRecord& init = first[0];
    EXPECT_EQ(init.auRenderTargets[0], e->apSurface[0]->GetSerial());
    EXPECT_EQ(init.auRenderTargets[1], e->apSurface[1]->GetSerial());
    EXPECT_EQ(init.auRenderTargets[2], 0u);
    EXPECT_EQ(init.uDepthStencil, 0u);
    // The viewport has to match the state texture, not the back buffer, so that each point lands
    // on its own texel. Clip space is 2 units wide, so a texel of a side of 4 is 0.5 and a quarter
    // of it the 0.125 expected below.
    EXPECT_EQ(init.pStates->viewport.uWidth, 4u);
    EXPECT_FLOAT_EQ(init.VsConstant(0)[0], -0.125f);    // a quarter texel of a side of 4, in clip units
    EXPECT_FLOAT_EQ(init.VsConstant(0)[1], 0.125f);
    EXPECT_FLOAT_EQ(init.PsConstant(5)[0], 3.0f);       // lifeDelay: delay, range, spread, side
    EXPECT_FLOAT_EQ(init.PsConstant(5)[2], 2.0f);
    EXPECT_FLOAT_EQ(init.PsConstant(5)[3], 4.0f);
    EXPECT_FLOAT_EQ(init.PsConstant(6)[0], 60.0f);      // ageParam: life, range, N
    EXPECT_FLOAT_EQ(init.PsConstant(6)[2], 10.0f);
    const plat::DrawRecord& update = first[1];
    EXPECT_EQ(update.auRenderTargets[0], e->apSurface[2]->GetSerial());    // set 0 -> set 1
    // The update reads set 0, which the initial pass has just filled, so the initial pass must
    // come first. Sampler 3 reads apTarget[4], which belongs to neither of the two sets.
    EXPECT_EQ(update.Texture(1), e->apTarget[0]->GetSerial());
    EXPECT_EQ(update.Texture(3), e->apTarget[4]->GetSerial());
    EXPECT_FLOAT_EQ(update.PsConstant(4)[0], 1.0f);     // dt of the one update
    const plat::DrawRecord& draw = first[2];
    // The vertex shader fetches the particle state from apTarget[2], the texture the update has
    // just written. Reading set 0 here would show the particles one step behind.
    EXPECT_EQ(draw.Texture(plat::VERTEX_SAMPLER0), e->apTarget[2]->GetSerial());
    EXPECT_EQ(draw.RenderState(plat::RS_ALPHA_BLEND_ENABLE), 1u);
    EXPECT_EQ(draw.RenderState(plat::RS_POINT_SPRITE_ENABLE), 1u);
    // The saved initial states are copied once; the shape textures are gone.
    EXPECT_EQ(Frame().copies.size(), 2u);
    // Only the initial pass needs the shape, so its textures are dropped after the first draw.
    // Tests that inspect them must do so before any Step.
    EXPECT_EQ(e->pShapePosition, nullptr);
    EXPECT_EQ(Bm3Global().stats.uGpuParticles, 10u);
    // The pass put back the render target and the point states it changed.
    u32 uSprite = 1;
    // The variable starts at 1 so that the check cannot pass merely because the query left it
    // untouched.
    m_pDevice->GetRenderState(plat::RS_POINT_SPRITE_ENABLE, &uSprite);
    EXPECT_EQ(uSprite, 0u);

    // Two draws without an update between them: the second only draws.
    const std::vector<plat::DrawRecord> again = Step(p, false);
    // With no update pending there is no pass and no change of sets, so the same texture is drawn
    // again. Drawing an instance twice in this way does not advance its particles.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].uVertexShader, draw.uVertexShader);
    EXPECT_EQ(again[0].Texture(plat::VERTEX_SAMPLER0), e->apTarget[2]->GetSerial());

    // A restart copies the initial states back and steps once before drawing.
    Bm3RestartInstance(p);
    const std::vector<plat::DrawRecord> restarted = Step(p);
    // One update and one draw: the initial pass does not run again, since its result comes from
    // the saved states through two texture copies. The update then reads set 0, which means the
    // restart also resets which set is current.
    ASSERT_EQ(restarted.size(), 2u);
    EXPECT_EQ(Frame().copies.size(), 2u);
    EXPECT_EQ(restarted[0].Texture(1), e->apTarget[0]->GetSerial());
}

// The pattern texture has one texel for each frame of the pattern. With source 0 the grid code
// gives the width: 5 makes 8 x 8 = 64 texels and 3 makes 2 x 2 = 4, while 9 gives a single cell.
// With source 1 the width is the sum of the repeats, 3 + 2 = 5, and an empty table still gives one
// texel. A negative repeat is refused with width 0 even though 3 - 1 is positive.
TEST_F(Bm3GpuTest, PatternTexturesFromGridsAndRepeats)
{
    struct Case {
        const char* psz;
        u32 uSource, uGrid;
        std::vector<s32> repeats;
        u32 uWidth;            // 0: refused
    };
    const Case cases[] = {
        {"grid 8x8", 0, 5, {}, 64}, {"grid 2x2", 0, 3, {}, 4},   {"one cell", 0, 9, {}, 1},
        {"repeats", 1, 0, {3, 2}, 5}, {"no entries", 1, 0, {}, 1}, {"negative repeat", 1, 0, {3, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.psz);
        Bm3NodeDesc n = Bm3GpuNodeDesc(4);
        n.SetU32(484, c.uSource);
        n.SetU32(488, c.uGrid);
        // The table is left out altogether when there are no entries, which is how the "no
        // entries" case reaches its one-texel result.
        if (!c.repeats.empty()) {
            std::vector<Bm3PatternEntry> entries;
            s32 iSum = 0;
            for (size_t i = 0; i < c.repeats.size(); ++i) {
                // The first float differs between entries (0, then 0.1) so that the filled texels
                // show which rectangle they came from.
                entries.push_back({c.repeats[i], 0.1f * static_cast<f32>(i), 0.5f, 0.25f, 0.125f});
                iSum += c.repeats[i];
            }
            n.SetPatternTable(496, 0, iSum, entries);
        }
        // The size and fill functions read the file form of a node, so the description is written
        // out and relocated before the node is looked up.
        const std::vector<u8> image = WriteBm3File(GpuFile(n));
        CBm3File file(image.data(), image.size());
        ASSERT_TRUE(file.Relocate());
        const Bm3FileNode* pNode = file.GetChild(file.GetRootNode(), 0);
        const Bm3GpuPatternSize size = Bm3GpuPatternSizeOf(file, pNode);
        ASSERT_EQ(size.uWidth, c.uWidth);
        // A refused pattern has no texels to fill, so the case ends here.
        if (c.uWidth == 0) continue;
        std::vector<f32> texels(4 * size.uWidth);
        ASSERT_TRUE(Bm3GpuPatternFill(file, pNode, size.uWidth, texels.data()));
        if (c.uGrid == 5) {
            // A texel holds the cell's corner and then its size. Texel 9, for example, is column 1
            // of row 1, so its corner is (0.125, 0.125) and its size 0.125 both ways.
            for (u32 i = 0; i < 64; ++i) {
                EXPECT_FLOAT_EQ(texels[4 * i + 0], static_cast<f32>(i % 8) / 8.0f);
                EXPECT_FLOAT_EQ(texels[4 * i + 1], static_cast<f32>(i / 8) / 8.0f);
                EXPECT_FLOAT_EQ(texels[4 * i + 2], 0.125f);
                EXPECT_FLOAT_EQ(texels[4 * i + 3], 0.125f);
            }
        }
        // The negative case has two entries as well, but it has already left the loop at width 0.
        if (c.repeats.size() == 2) {
            // The first rectangle three times, then the second twice.
            for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(texels[4 * i], i < 3 ? 0.0f : 0.1f) << i;
        }
    }
}

// The table stores its total width next to the entries, and the two must agree. A mismatch costs
// the node its emitter, while the instance is still created and can be stepped.
TEST_F(Bm3GpuTest, APatternWidthThatDisagreesWithTheRepeatsRefusesTheEmitter)
{
    Bm3NodeDesc n = Bm3GpuNodeDesc(4);
    n.SetU32(484, 1);
    n.SetPatternTable(496, 0, 7, {{3, 0, 0, 1, 1}, {2, 0, 0, 1, 1}});   // width 7, repeats 5
    Bm3Instance* p = Play("gpu", n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(EmitterOf(p), nullptr);
    EXPECT_TRUE(Step(p).empty());
}

TEST_F(Bm3GpuTest, TheAlphaTableSamplesTheCurveAtIOver256)
{
    Bm3NodeDesc n = Bm3GpuNodeDesc(4);
    n.SetU32(448, 1);
    // Two keys running from 0 at time 0 to 1 at time 1, so a sample equals its own time and the
    // table can be checked directly.
    n.SetCurve(456, {{1, 0, 0, 0.0f, 0.0f}, {1, 0, 0, 1.0f, 1.0f}});
    Bm3Instance* p = Play("gpu", n);
    ASSERT_NE(p, nullptr);
    Bm3GpuEmitter* e = EmitterOf(p);
    ASSERT_NE(e, nullptr);
    const std::vector<f32> alpha = ReadFloats(e->pAlpha, 256);
    // The index is divided by 256, not 255, so the last entry is 255 / 256, about 0.996, and the
    // table stops just short of the curve's end.
    for (u32 i = 0; i < 256; ++i) EXPECT_NEAR(alpha[i], static_cast<f32>(i) / 256.0f, 1e-6f) << i;
}

TEST_F(Bm3GpuTest, DirectionsOfShapesWithoutDirectionsAreOnes)
{
    for (u32 uShape : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(uShape);
        Bm3NodeDesc n = Bm3GpuNodeDesc(4);
        n.SetU32(316, uShape);
        for (u32 k = 0; k < 3; ++k) n.SetF32(324 + 4 * k, 2.0f);
        n.SetF32(212, 360.0f);
        n.SetF32(220, 90.0f);
        n.SetF32(216, -90.0f);
        // The shape number in the name gives each round a file and an instance of its own.
        Bm3Instance* p = Play("gpu" + std::to_string(uShape), n);
        ASSERT_NE(p, nullptr);
        Bm3GpuEmitter* e = EmitterOf(p);
        ASSERT_NE(e, nullptr);
        const u32 uTexels = e->uSide * e->uSide;
        // Four particles make a side of 2, so all four texels are read. This happens before any
        // Step because the first draw releases the shape textures.
        const std::vector<f32> dir = ReadFloats(e->pShapeDirection, 4 * uTexels);
        for (u32 i = 0; i < uTexels; ++i) {
            EXPECT_EQ(dir[4 * i], 1.0f);
            EXPECT_EQ(dir[4 * i + 1], 1.0f);
            EXPECT_EQ(dir[4 * i + 2], 1.0f);
        }
    }
}

// The node's time is delay, life and range together: 10 + 60 + 20 = 90. Each update takes 1 off,
// so the count is 0 after 90 updates, which is not yet finished, and -1 after 91. The finished
// byte follows one update later, when the node sees the negative time.
TEST_F(Bm3GpuTest, NodeFinishesFromThe92ndUpdateAndDrawsWhiteBelowTheRoot)
{
    Bm3NodeDesc n = Bm3GpuNodeDesc(4);
    n.SetU32(152, 10);
    n.SetU32(160, 60);
    n.SetU32(164, 20);
    Bm3Instance* p = Play("gpu", n);
    ASSERT_NE(p, nullptr);
    // The instance colour is set away from white so that the constants can show it does not reach
    // a node below the root.
    p->afColor[0] = 0.25f;
    p->afColor[3] = 0.5f;
    Bm3GpuEmitterState* s = StateOf(p);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->fTimeLeft, 90.0f);
    const std::vector<plat::DrawRecord> first = Step(p);
    ASSERT_FALSE(first.empty());
    const f32* pColor = first.back().VsConstant(4);
    EXPECT_EQ(std::vector<f32>(pColor, pColor + 4), (std::vector<f32>{1, 1, 1, 1}));
    // Step has already made the first update, so the loop starts at 2 and ends with the time at
    // exactly 0.
    for (int i = 2; i <= 90; ++i) Bm3UpdateInstance(p);
    EXPECT_FALSE(Bm3IsInstanceDone(p));
    Bm3UpdateInstance(p);                       // the 91st
    EXPECT_FLOAT_EQ(s->fTimeLeft, -1.0f);
    EXPECT_TRUE(Bm3GpuNodeIsFinished(s));
    EXPECT_EQ(s->bFinished, 0);
    // Called on the node directly, to show the step from "time is negative" to "byte is set"
    // without the rest of the instance.
    Bm3GpuNodeUpdate(s, nullptr);               // the 92nd sets the byte
    EXPECT_EQ(s->bFinished, 1);
    Bm3DrawContext c{};
    Bm3DrawRecord records[2] = {};
    // There is room for two records, so an unmoved cursor means the node chose to write none, not
    // that the buffer was full.
    c.pDrawCursor = records;
    c.pDrawEnd = records + 2;
    Bm3GpuNodeDraw(s, &c);
    EXPECT_EQ(c.pDrawCursor, records);          // finished: no record
    // With the respawn switch the node never finishes.
    Bm3NodeDesc r = Bm3GpuNodeDesc(4);
    r.SetU8(137, 1);
    Bm3Instance* q = Play("respawn", r);
    ASSERT_NE(q, nullptr);
    // 200 updates go far past the default life of 60, so the node would have run out of time
    // without the switch.
    for (int i = 0; i < 200; ++i) Bm3UpdateInstance(q);
    EXPECT_FALSE(Bm3GpuNodeIsFinished(StateOf(q)));
}

// The emitter itself is created as usual in this form; only its passes are missing, so an empty
// Step does not point to a failed creation.
TEST_F(Bm3GpuTest, TheDeferredFormDoesNotDrawIt)
{
    Bm3Instance* p = Play("gpu", Bm3GpuNodeDesc(10), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(EmitterOf(p), nullptr);
    EXPECT_TRUE(Step(p).empty());
}

TEST_F(Bm3GpuTest, AFailedDeviceObjectReleasesTheWholeEmitter)
{
    // The kit is created beforehand so that the failing allocation falls on one of the emitter's
    // own objects and not on the kit.
    ASSERT_TRUE(Bm3GpuKitCreate(Bm3GetGpuKit()));
    m_pChecked->FailNextAllocations(1);
    Bm3Instance* p = Play("gpu", Bm3GpuNodeDesc(10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(EmitterOf(p), nullptr);
    EXPECT_EQ(Bm3GpuEmitterLiveCount(), 0u);
    EXPECT_TRUE(Step(p).empty());
    // The device count check at the end of the test finds nothing left behind.
}

}  // namespace

namespace {

// A refused count leaves the instance alive without an emitter, at both ends: zero, one past the
// cap, and the largest 32-bit value. The side is rounded up, so 16 particles fit a side of 4 and
// the 17th needs 5.
TEST_F(Bm3GpuTest, CountsOfNoneOrPastTheCapMakeNoEmitter)
{
    for (u32 uCount : {0u, BM3_GPU_MAX_PARTICLES + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(uCount);
        Bm3Instance* p = Play("gpu" + std::to_string(uCount), Bm3GpuNodeDesc(uCount));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(EmitterOf(p), nullptr);
    }
    EXPECT_EQ(Bm3GpuSide(BM3_GPU_MAX_PARTICLES), 512u);
    EXPECT_EQ(Bm3GpuSide(16), 4u);
    EXPECT_EQ(Bm3GpuSide(17), 5u);
}

}  // namespace

namespace {

// Each case sets blend, depth and alpha test values in the node and reads them back from the final
// draw. Depth value 2 gives greater and 7 gives always, while 1 and 8 both end as less-or-equal.
// The alpha reference 0.5 becomes 127, because 0.5 x 255 = 127.5 loses its fraction.
TEST_F(Bm3GpuTest, TheDrawPassTakesItsStatesAndConstantsFromTheRecord)
{
    struct Case {
        const char* psz;
        u32 uBlend, uDepth;
        u8 bAlphaTest;
        u32 uAlphaCompare;
        u32 uAbe, uSrc, uDepthFunc, uAlphaEnable, uAlphaRef, uAlphaFunc;
    };
    const Case cases[] = {
        {"opaque", 0, 1, 0, 0, 0, 0, plat::CMP_LESS_EQUAL, 0, 0, 0},
        {"additive, greater", 2, 2, 0, 0, 1, plat::BLEND_SRC_ALPHA, plat::CMP_GREATER, 0, 0, 0},
        {"depth 8 keeps less-or-equal", 1, 8, 0, 0, 1, plat::BLEND_SRC_ALPHA, plat::CMP_LESS_EQUAL, 0, 0, 0},
        {"alpha test", 1, 7, 1, 3, 1, plat::BLEND_SRC_ALPHA, plat::CMP_ALWAYS, 1, 127, plat::CMP_GREATER_EQUAL},
    };
    u32 uCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.psz);
        Bm3NodeDesc n = Bm3GpuNodeDesc(4);
        n.SetU32(BM3_GPU_BLEND, c.uBlend);
        n.SetU32(BM3_GPU_DEPTH_COMPARE, c.uDepth);
        n.SetU8(BM3_GPU_ALPHA_TEST, c.bAlphaTest);
        n.SetU32(BM3_GPU_ALPHA_COMPARE, c.uAlphaCompare);
        n.SetF32(BM3_GPU_ALPHA_REF, 0.5f);
        n.SetU32(BM3_GPU_SPACE, 1);
        n.SetU32(BM3_GPU_GRID, 4);
        n.SetU32(BM3_GPU_PATTERN_TIME, 3);
        n.SetU32(BM3_GPU_GRID_TIME, 2);
        Bm3Instance* p = Play("gpu" + std::to_string(uCase++), n);
        ASSERT_NE(p, nullptr);
        p->afPosition[0] = 5.0f;
        Bm3SceneParams& scene = *Bm3GetSceneParams();
        for (u32 i = 0; i < 4; ++i) {
            // Steps of five walk the diagonal of a 4 x 4 matrix. Element 5 of the projection is
            // then set to 2 so that the vertical scale can be told apart from 1 in the constants.
            scene.afView[5 * i] = 1.0f;
            scene.afProjection[5 * i] = 1.0f;
        }
        scene.afProjection[5] = 2.0f;
        const std::vector<plat::DrawRecord> draws = Step(p);
        ASSERT_EQ(draws.size(), 3u);
        // The third draw is the visible one; the initial and update passes come before it and do
        // not carry these states.
        const plat::DrawRecord& d = draws[2];
        EXPECT_EQ(d.RenderState(plat::RS_ALPHA_BLEND_ENABLE), c.uAbe);
        // Source blend and, further down, the alpha reference and function are compared only when
        // their switch is on; the zeros in the table are placeholders otherwise.
        if (c.uAbe != 0) {
            EXPECT_EQ(d.RenderState(plat::RS_SRC_BLEND), c.uSrc);
        }
        EXPECT_EQ(d.RenderState(plat::RS_DEPTH_ENABLE), plat::DEPTH_ON);
        EXPECT_EQ(d.RenderState(plat::RS_DEPTH_FUNC), c.uDepthFunc);
        EXPECT_EQ(d.RenderState(plat::RS_ALPHA_TEST_ENABLE), c.uAlphaEnable);
        if (c.uAlphaEnable != 0) {
            EXPECT_EQ(d.RenderState(plat::RS_ALPHA_REF), c.uAlphaRef);
            EXPECT_EQ(d.RenderState(plat::RS_ALPHA_FUNC), c.uAlphaFunc);
        }
        // wvpMatrix by columns: the world's translation x reaches register 0's w.
        EXPECT_FLOAT_EQ(d.VsConstant(0)[3], 5.0f);
        EXPECT_FLOAT_EQ(d.VsConstant(1)[1], 2.0f);
        // drawParam1: pattern width 16 (a 4 x 4 grid) and time per texel 2 x 3.
        EXPECT_FLOAT_EQ(d.VsConstant(5)[2], 16.0f);
        EXPECT_FLOAT_EQ(d.VsConstant(5)[3], 6.0f);
        // drawParam2.w: viewport height x P[1][1] x the instance's size scale.
        EXPECT_FLOAT_EQ(d.VsConstant(6)[3], static_cast<f32>(d.pStates->viewport.uHeight) * 2.0f);
        EXPECT_FLOAT_EQ(d.VsConstant(6)[2], -1.0f);     // no emitter-position shape
    }
}

}  // namespace
