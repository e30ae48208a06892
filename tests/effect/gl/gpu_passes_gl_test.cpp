// The GPU particle emitter's state passes run by OpenGL on the window
// backend: the state textures read back after the initial pass and a few
// updates agree with a processor reference of the initial and update
// formulas, within half-float tolerance.
#include <cmath>
#include <cstdlib>
#include <map>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_gpu_emitter.h"
#include "effect/runtime/bm3_gpu_kit.h"
#include "effect/runtime/bm3_gpu_node.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_runtime.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/gl/bm3_gl_fixture.h"
#include "tools/effect_file_writer.h"
#include "tools/demo_effect_pack_writer.h"

namespace {

// A round trip through half float gives the reference the same precision loss as a value stored in
// a half-float channel.
f32 Half(f32 f)
{
    return plat::HalfToFloat(plat::FloatToHalf(f));
}

// One particle's state, laid out as the two state textures hold it: position with age in alpha,
// then velocity with life in alpha. Read fills it by position, so the member order matters.
struct Texel {
    f32 p[3], age, v[3], life;
};

// The parameters of the test node.
constexpr u32 N = 16;
// Each INIT value is a base and the matching RANGE is multiplied by a noise sample and added to
// it. File writes these into the effect, and Initial and Step use them again, so both sides must
// share them.
constexpr f32 INIT_POS[3] = {1.0f, 2.0f, 3.0f};
constexpr f32 RANGE_POS[3] = {0.5f, 0.25f, 0.5f};
constexpr f32 INIT_VEL[3] = {0.0f, 1.0f, 0.5f};
constexpr f32 RANGE_VEL[3] = {0.25f, 0.25f, 0.25f};
constexpr f32 GRAVITY[3] = {0.0f, -0.5f, 0.0f};
constexpr f32 DRAG = 0.125f;
constexpr s32 DELAY_RANGE = 2;
constexpr s32 LIFE = 3;
constexpr s32 LIFE_RANGE = 2;
constexpr f32 WORLD_X = 10.0f;

class GpuPassesGlTest : public Bm3GlTest {
protected:
    static Bm3FileDesc File(u8 bRespawn)
    {
        Bm3FileDesc d;
        d.uDuration = 0;
        Bm3NodeDesc n = Bm3GpuNodeDesc(N);
        // Field offsets are in bytes, so 4 * k steps through the three floats of a vector.
        for (u32 k = 0; k < 3; ++k) {
            n.SetF32(BM3_GPU_INIT_POS + 4 * k, INIT_POS[k]);
            n.SetF32(BM3_GPU_RANGE_POS + 4 * k, RANGE_POS[k]);
            n.SetF32(BM3_GPU_INIT_VEL + 4 * k, INIT_VEL[k]);
            n.SetF32(BM3_GPU_RANGE_VEL + 4 * k, RANGE_VEL[k]);
            n.SetF32(BM3_GPU_GRAVITY + 4 * k, GRAVITY[k]);
        }
        n.SetF32(BM3_GPU_DRAG, DRAG);
        n.SetU32(BM3_GPU_DELAY_RANGE, DELAY_RANGE);
        n.SetU32(BM3_GPU_LIFE_BASE, LIFE);
        n.SetU32(BM3_GPU_LIFE_RANGE, LIFE_RANGE);
        n.SetU32(BM3_GPU_SPACE, 2);         // newborn particles carried into world space
        n.SetU8(BM3_GPU_RESPAWN, bRespawn);
        d.root.children.push_back(n);
        return d;
    }

    // Point-sampled noise with wrapping; false when the coordinate is too close to a texel edge to tell.
    bool Noise(f32 u, f32 v, f32* pOut) const
    {
        // The fraction wraps the coordinate before scaling to 128 texels: u = 1.254 becomes 0.254,
        // then 32.512, which is texel 32.
        const f32 fu = (u - std::floor(u)) * 128.0f, fv = (v - std::floor(v)) * 128.0f;
        const f32 du = fu - std::floor(fu), dv = fv - std::floor(fv);
        // Near an edge, rounding on the GPU may pick the neighbouring texel, so such a coordinate
        // is refused: u = 1.25 lands on exactly 32.0 and returns false.
        if (du < 1e-3f || du > 1.0f - 1e-3f || dv < 1e-3f || dv > 1.0f - 1e-3f) return false;
        *pOut = m_noise[(static_cast<u32>(fv) % 128) * 128 + static_cast<u32>(fu) % 128];
        return true;
    }

    // The initial state of texel i; false when a noise lookup is ambiguous.
    bool Initial(u32 i, const f32 R[2], Texel* t) const
    {
        // The 16 particles lie in a 4x4 texture, row by row; this layout holds only while N is 16.
        const f32 side = 4.0f;
        // Texel centres: i = 6 is column 2, row 1, giving u = 2.5 / 4 = 0.625 and v = 1.5 / 4 =
        // 0.375.
        const f32 u = (static_cast<f32>(i % 4) + 0.5f) / side, v = (static_cast<f32>(i / 4) + 0.5f) / side;
        // Element 0 stays unset, so that n[k] is the sample taken at k times the offset R.
        f32 n[9];
        for (u32 k = 1; k <= 8; ++k) {
            if (!Noise(u + static_cast<f32>(k) * R[0], v + static_cast<f32>(k) * R[1], &n[k])) return false;
        }
        // Samples 1 to 3 spread the position and 4 to 6 the velocity; 7 and 8 are left for delay
        // and life.
        for (u32 k = 0; k < 3; ++k) {
            t->p[k] = INIT_POS[k] + RANGE_POS[k] * n[1 + k];
            t->v[k] = INIT_VEL[k] + RANGE_VEL[k] * n[4 + k];
        }
        // Truncation keeps life a whole number: a sample of 0.7 gives 3 + trunc(1.4) = 4.
        t->life = static_cast<f32>(LIFE) + std::trunc(static_cast<f32>(LIFE_RANGE) * n[8]);
        // A delay is a negative starting age: a sample of 0.25 gives -0.5, so the first step of dt
        // 1 brings the particle to 0.5 and it is born. The upper limit of 0 keeps any particle
        // from starting already aged.
        const f32 a = std::fmin(0.0f, -(0.0f + static_cast<f32>(DELAY_RANGE) * n[7]));
        // For texel i this comes to i - 1: with i = 6, (1.5 + 0.625 - 1) * 4 = 4.5, rounded up to
        // 5. The next line weights it by 0, so age here is the delay alone.
        const f32 c = std::ceil((v * side + u - 1.0f) * side);
        t->age = std::fmin(0.0f, a - 0.0f * c / static_cast<f32>(N));
        return true;
    }

    // One update step with dt (no turbulence), the world matrix a translation by WORLD_X.
    static Texel Step(const Texel& s, const Texel& initial, f32 dt, bool bRespawn)
    {
        // Starting from a copy means each path below changes just what it must; an unborn
        // particle, for instance, keeps its position and velocity.
        Texel o = s;
        const f32 age = s.age + dt;
        // Expiry is tested on the advanced age and before any motion, so a particle reaching its
        // life does not move in that step.
        if (age >= s.life) {
            if (bRespawn) {
                // Age 0 replaces the initial negative age, so the delay is not waited out twice.
                // The restored position is the one before the world shift, and the next step,
                // seeing an old age of 0, adds WORLD_X again.
                o = initial;                // back to the initial state, age 0
                o.age = 0.0f;
                o.life = s.life;
            } else {
                // The held age is stable: with life 3 it becomes 3.1, and the next step finds 4.1
                // >= 3 and writes 3.1 again.
                o.age = s.life + 0.1f;      // held past the end
            }
            return o;
        }
        o.age = age;
        if (age <= 0.0f) return o;
        // The old age is at most 0 and the new one above 0 in a single step per life, so the shift
        // is not repeated while the particle lives.
        if (s.age <= 0.0f) o.p[0] += WORLD_X;    // born: into world space
        if (dt > 0.0f) {
            f32 v[3];
            // Position moves by the old velocity, and drag acts after gravity. With dt 1 and a
            // vertical velocity of 1, the particle rises by 1 and its velocity becomes 0.5, then
            // 0.5 - 0.0625 = 0.4375.
            for (u32 k = 0; k < 3; ++k) {
                o.p[k] = o.p[k] + s.v[k] * dt;
                v[k] = s.v[k] + GRAVITY[k] * dt;
                v[k] = v[k] - v[k] * DRAG * dt;
            }
            std::memcpy(o.v, v, sizeof(v));
        }
        return o;
    }

    // Applied after the initial formula and after each step, so the reference carries rounded
    // state forward as the textures do instead of drifting from them.
    static Texel Rounded(const Texel& t)
    {
        Texel o;
        for (u32 k = 0; k < 3; ++k) {
            o.p[k] = Half(t.p[k]);
            o.v[k] = Half(t.v[k]);
        }
        o.age = Half(t.age);
        o.life = Half(t.life);
        return o;
    }

    // Texel i is found at column i % 4, row i / 4, the same layout that Initial assumes.
    Texel Read(plat::Surface* pA, plat::Surface* pB, u32 i)
    {
        plat::ColorF a{}, b{};
        EXPECT_TRUE(m_pChecked->ReadPixel(pA, i % 4, i / 4, &a));
        EXPECT_TRUE(m_pChecked->ReadPixel(pB, i % 4, i / 4, &b));
        return Texel{{a.r, a.g, a.b}, a.a, {b.r, b.g, b.b}, b.a};
    }

    static void ExpectClose(const Texel& got, const Texel& want, u32 i, u32 uStep)
    {
        // The absolute part covers values near zero and the relative part grows with the
        // half-float spacing: for an expected 11 the limit is 0.01 + 0.022 = 0.032.
        const auto near = [](f32 x, f32 y) { return std::fabs(x - y) <= 0.01f + 2e-3f * std::fabs(y); };
        for (u32 k = 0; k < 3; ++k) {
            EXPECT_PRED2(near, got.p[k], want.p[k]) << "texel " << i << " step " << uStep << " p" << k;
            EXPECT_PRED2(near, got.v[k], want.v[k]) << "texel " << i << " step " << uStep << " v" << k;
        }
        EXPECT_PRED2(near, got.age, want.age) << "texel " << i << " step " << uStep << " age";
        EXPECT_PRED2(near, got.life, want.life) << "texel " << i << " step " << uStep << " life";
    }

    // Presenting comes first, so the draws issued here still belong to the current frame when
    // RunStates asks for its record afterwards.
    void Frame()
    {
        m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
        Bm3BeginFrame();
        Bm3DrawInstance(m_pInstance);
        Bm3EndFrame();
    }

    void RunStates(bool bRespawn);

    // Row-by-row copy of the kit's 128x128 noise texture; RunStates must fill it before Initial
    // calls Noise.
    std::vector<f32> m_noise;
};

TEST_F(GpuPassesGlTest, StatesAfterTheInitialPassAndUpdatesMatchTheReference)
{
    for (const bool bRespawn : {false, true}) {
        SCOPED_TRACE(bRespawn ? "respawn" : "held");
        RunStates(bRespawn);
        // A failed ASSERT leaves RunStates only, so the test has to stop here itself; TearDown
        // then destroys the instance if one was made.
        if (HasFatalFailure()) return;
        Bm3DestroyInstance(m_pInstance);
        // Cleared because TearDown destroys whatever instance is still set.
        m_pInstance = nullptr;
    }
}

void GpuPassesGlTest::RunStates(bool bRespawn)
{
    const std::string sName = bRespawn ? "respawn" : "held";
    // The file callback hands out a pointer into this vector, so the entry stays in the map; each
    // mode has its own name and does not overwrite the other's file.
    m_files[sName] = WriteBm3File(File(bRespawn ? 1 : 0));
    Bm3InstanceDesc desc;
    desc.pszName = sName.c_str();
    m_pInstance = Bm3CreateInstance(desc);
    ASSERT_NE(m_pInstance, nullptr);
    // Set before the first update, so the runtime's world matrix carries the shift that Step adds
    // at birth.
    m_pInstance->afPosition[0] = WORLD_X;
    const Bm3Root& root = Bm3GetInstanceInternal(m_pInstance)->binding.pWork->root;
    ASSERT_NE(root.pNodes, nullptr);
    auto* s = static_cast<Bm3GpuEmitterState*>(root.pNodes->pEntries[0].pState);
    ASSERT_NE(s->ppRequestOutput, nullptr);
    Bm3GpuEmitter* e = *s->ppRequestOutput;
    ASSERT_NE(e, nullptr) << "the kit or the emitter could not be made on this device";
    Bm3GpuKit* k = Bm3GetGpuKit();
    m_noise.resize(128 * 128);
    plat::LockedRect r{};
    ASSERT_EQ(k->pNoise->LockRect(0, &r, nullptr, plat::LOCK_READ_ONLY), plat::RESULT_OK);
    // Copied row by row because the locked pitch may be wider than 128 floats.
    for (u32 y = 0; y < 128; ++y) {
        std::memcpy(&m_noise[y * 128], static_cast<const u8*>(r.pBits) + y * static_cast<u32>(r.iPitch), 128 * 4);
    }
    k->pNoise->UnlockRect(0);

    // The first draw runs the initial pass and one update of dt 1.
    Bm3UpdateInstance(m_pInstance);
    Frame();
    const plat::FrameRecord f = m_pChecked->GetCurrentFrame();
    ASSERT_GE(f.draws.size(), 2u);
    ASSERT_TRUE(f.draws[0].Ok()) << f.draws[0].pszError;
    for (const plat::DrawRecord& d : f.draws) {
        ASSERT_TRUE(d.Ok()) << d.pszError;
    }
    ASSERT_EQ(plat::GetLastGlError(), std::string()) << "OpenGL";
    // The noise offset is read from the pixel constants of the initial pass, since the reference
    // can only match if it samples with the same one.
    const f32 R[2] = {f.draws[0].PsConstant(4)[0], f.draws[0].PsConstant(4)[1]};
    Texel initial[N], want[N];
    bool known[N];
    u32 uKnown = 0;
    for (u32 i = 0; i < N; ++i) {
        known[i] = Initial(i, R, &initial[i]);
        if (known[i]) {
            ++uKnown;
            initial[i] = Rounded(initial[i]);
            const Texel saved = Read(e->apSurface[BM3_GPU_INITIAL_A], e->apSurface[BM3_GPU_INITIAL_B], i);
            ExpectClose(saved, initial[i], i, 0);
            // The first frame already ran one update, so the expected state starts one step past
            // the initial one.
            want[i] = Rounded(Step(initial[i], initial[i], 1.0f, bRespawn));
        }
    }
    ASSERT_GT(uKnown, N / 2) << "too few texels away from noise texel edges";
    // Each round compares, then advances the reference and the runtime together. A particle with
    // life 3 and no delay expires at step 3, so step 4 also checks what follows: held, or born
    // again.
    for (u32 uStep = 1; uStep <= 4; ++uStep) {
        // Read anew each round, because it selects which pair of surfaces holds the latest state.
        const u32 c = e->uCurrent;
        for (u32 i = 0; i < N; ++i) {
            if (!known[i]) continue;
            ExpectClose(Read(e->apSurface[2 * c], e->apSurface[2 * c + 1], i), want[i], i, uStep);
            want[i] = Rounded(Step(want[i], initial[i], 1.0f, bRespawn));
        }
        Bm3UpdateInstance(m_pInstance);
        Frame();
    }
}

}  // namespace

namespace {

// The material shader bank's programs translate for OpenGL: the device takes every one.
TEST_F(GpuPassesGlTest, EveryBankShaderIsTakenByTheDevice)
{
    for (u32 uSection : {0u, 1u}) {
        const u32 uCount = uSection == 0 ? BM3_BANK_VERTEX_SHADERS : BM3_BANK_PIXEL_SHADERS;
        for (u32 i = 0; i < uCount; ++i) {
            const std::vector<u8> t = MakeEffectBankShader(uSection, i);
            if (uSection == 0) {
                plat::VertexShader* p = nullptr;
                // EXPECT lets the loop go on, so one run reports each rejected program with its
                // source.
                EXPECT_EQ(m_pDevice->CreateVertexShader(t.data(), static_cast<u32>(t.size()), &p), plat::RESULT_OK)
                    << "vertex " << i << ": " << plat::GetLastGlError() << "\n" << EffectBankShaderSource(0, i);
                plat::SafeRelease(p);
            } else {
                plat::PixelShader* p = nullptr;
                EXPECT_EQ(m_pDevice->CreatePixelShader(t.data(), static_cast<u32>(t.size()), &p), plat::RESULT_OK)
                    << "pixel " << i << ": " << plat::GetLastGlError() << "\n" << EffectBankShaderSource(1, i);
                plat::SafeRelease(p);
            }
        }
    }
}

}  // namespace

namespace {

// The draw pass: living particles become lit point sprites on the target; culled ones draw nothing.
TEST_F(GpuPassesGlTest, TheDrawPassLightsPointSpritesOfLivingParticles)
{
    Bm3FileDesc d;
    d.uDuration = 0;
    Bm3NodeDesc n = Bm3GpuNodeDesc(N);
    n.SetF32(BM3_GPU_RANGE_POS, 0.5f);
    n.SetF32(BM3_GPU_RANGE_POS + 4, 0.5f);
    // Long enough that no particle expires during the test.
    n.SetU32(BM3_GPU_LIFE_BASE, 100);
    n.SetF32(BM3_GPU_SIZE_BASE, 0.1f);
    n.SetU32(BM3_GPU_BLEND, 0);             // opaque
    n.SetU32(BM3_GPU_DEPTH_COMPARE, 7);     // always
    d.root.children.push_back(n);
    m_files["draw"] = WriteBm3File(d);
    Bm3SceneParams& scene = *Bm3GetSceneParams();
    // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix.
    for (u32 i = 0; i < 4; ++i) {
        scene.afView[5 * i] = 1.0f;
        scene.afProjection[5 * i] = 1.0f;
    }
    Bm3InstanceDesc desc;
    desc.pszName = "draw";
    m_pInstance = Bm3CreateInstance(desc);
    ASSERT_NE(m_pInstance, nullptr);
    // The mask drops alpha, so a pixel counts as lit only if it has some colour over the black
    // clear.
    const auto lit = [this] {
        u32 n = 0;
        for (u32 y = 0; y < HEIGHT; ++y) {
            for (u32 x = 0; x < WIDTH; ++x) n += (BackPixel(x, y) & 0x00FFFFFFu) != 0 ? 1 : 0;
        }
        return n;
    };
    // Before any update every particle has age 0: t = 0 culls them all.
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    Bm3BeginFrame();
    Bm3DrawInstance(m_pInstance);
    Bm3EndFrame();
    EXPECT_EQ(lit(), 0u);
    Bm3UpdateInstance(m_pInstance);
    // Cleared again so that lit pixels can come only from the draw after the update.
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    Bm3BeginFrame();
    Bm3DrawInstance(m_pInstance);
    Bm3EndFrame();
    EXPECT_GT(lit(), 0u) << plat::GetLastGlError();
}

}  // namespace

namespace {

// A point-sprite burst of the demo set drawn with the material bank's point-sprite programs on OpenGL.
TEST_F(GpuPassesGlTest, TheDemoPointBurstDrawsThroughTheBankPrograms)
{
    m_files["points"] = WriteBm3File(DemoActPointEffect());
    Bm3SceneParams& scene = *Bm3GetSceneParams();
    for (u32 i = 0; i < 4; ++i) {
        scene.afView[5 * i] = 1.0f;
        scene.afProjection[5 * i] = 1.0f;
    }
    scene.afProjection[14] = 0.5f;      // in front of the near plane
    Bm3InstanceDesc desc;
    desc.pszName = "points";
    m_pInstance = Bm3CreateInstance(desc);
    ASSERT_NE(m_pInstance, nullptr);
    m_pInstance->afScale[0] = m_pInstance->afScale[1] = m_pInstance->afScale[2] = 0.5f;
    for (int i = 0; i < 3; ++i) Bm3UpdateInstance(m_pInstance);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    Bm3BeginFrame();
    Bm3DrawInstance(m_pInstance);
    Bm3EndFrame();
    u32 uLit = 0;
    for (u32 y = 0; y < HEIGHT; ++y) {
        for (u32 x = 0; x < WIDTH; ++x) uLit += (BackPixel(x, y) & 0x00FFFFFFu) != 0 ? 1 : 0;
    }
    const plat::FrameRecord f = m_pChecked->GetCurrentFrame();
    // Must be fatal, as back() on an empty list is undefined.
    ASSERT_FALSE(f.draws.empty());
    EXPECT_TRUE(f.draws.back().Ok()) << f.draws.back().pszError;
    // Lit pixels alone would not show that the burst went out as point sprites, so the primitive
    // type is checked too.
    EXPECT_EQ(f.draws.back().ePrimitive, plat::PRIM_POINT_LIST);
    EXPECT_GT(uLit, 0u) << plat::GetLastGlError();
}

}  // namespace
