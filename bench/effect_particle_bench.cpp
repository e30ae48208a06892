// Particles of the demo effects stepped and drawn by the effect runtime on
// the headless device: 100,000 live particles (half sprites, half point
// sprites of the "act" pack's bursts, made large and long-lived), served
// from a host heap of their own (the bank's 12 MiB runtime heap is sized
// for the game's effects, not for this). Reports nanoseconds per live
// particle for an update step and for a draw, and the same for a reference:
// plain loops over flat arrays doing the same kind of work per particle
// (ageing, motion under gravity, spin, a random blend of two colour curves
// and an alpha curve; six sprite corners or one point written per
// particle), the floor the runtime's stage lists are measured against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_runtime.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "platform/checked/checked_config.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_shader_bank_writer.h"

namespace {

constexpr u32 PARTICLES = 100000;

std::map<std::string, std::vector<u8>> g_files;
std::vector<u8> g_bank;

void Alloc(Bm3AllocRequest* r)
{
    r->pResult = std::aligned_alloc(r->uAlignment < 16 ? 16 : r->uAlignment,
                                    (r->uSize + 15u) & ~15u);
}
void Free(Bm3FreeRequest* r)
{
    std::free(r->pAddress);
}
void EffectFile(Bm3FileRequest* r)
{
    auto it = g_files.find(r->pszName);
    if (it != g_files.end()) {
        r->pImage = it->second.data();
        r->uSize = static_cast<u32>(it->second.size());
    }
}
void EffectRelease(Bm3FileReleaseRequest*) {}
void InitBank(Bm3InitBlock* b)
{
    b->pAddress = g_bank.data();
    b->uSize = static_cast<u32>(g_bank.size());
}

// The runtime over a fresh headless device with two instances holding PARTICLES live particles.
class Scene {
public:
    Scene()
    {
        plat::ResetCheckedConfig();
        plat::Display* pDisplay = nullptr;
        plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay);
        plat::PresentParams params;
        params.uBackBufferWidth = 640;
        params.uBackBufferHeight = 480;
        pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING, &params,
                               &m_pDevice);
        pDisplay->Release();
        g_bank = WriteEffectShaderBank();
        Bm3HostCallbacks c{};
        c.pfnAlloc = Alloc;
        c.pfnFree = Free;
        c.pfnEffectFile = EffectFile;
        c.pfnEffectFileRelease = EffectRelease;
        c.pfnInit = InitBank;
        Bm3SetHostCallbacks(c);
        *Bm3GetSceneParams() = Bm3SceneParams{};
        const Bm3InitParams init{2048, 0, &m_graphics, m_pDevice};
        m_bReady = Bm3Init(init);
        Bm3FileDesc sprites = DemoActSpriteEffect();
        Bm3FileDesc points = DemoActPointEffect();
        SetDemoBurst(&sprites, PARTICLES / 2, 1000000);
        SetDemoBurst(&points, PARTICLES / 2, 1000000);
        g_files["sprites"] = WriteBm3File(sprites);
        g_files["points"] = WriteBm3File(points);
        for (const char* psz : {"sprites", "points"}) {
            Bm3InstanceDesc d;
            d.pszName = psz;
            if (Bm3Instance* p = Bm3CreateInstance(d)) {
                p->fStep = 0.01f;
                m_instances.push_back(p);
            }
        }
        Update();       // the bursts are emitted
    }
    ~Scene()
    {
        for (Bm3Instance* p : m_instances) Bm3DestroyInstance(p);
        Bm3Shutdown();
        Bm3SetHostCallbacks(Bm3HostCallbacks{});
        if (m_pDevice != nullptr) m_pDevice->Release();
        g_files.clear();
    }
    void Update()
    {
        for (Bm3Instance* p : m_instances) Bm3UpdateInstance(p);
    }
    void Draw()
    {
        Bm3BeginFrame();
        for (Bm3Instance* p : m_instances) Bm3DrawInstance(p);
        Bm3EndFrame();
        m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    u32 Live()
    {
        u32 n = 0;
        for (Bm3Instance* p : m_instances) {
            const Bm3NodeList* pList = Bm3GetInstanceInternal(p)->binding.pWork->root.pNodes;
            for (u32 i = 0; pList != nullptr && i < pList->uCount; ++i) {
                n += static_cast<const Bm3EmitterState*>(pList->pEntries[i].pState)->drawnCount;
            }
        }
        return n;
    }
    bool Ready() const { return m_bReady && m_instances.size() == 2; }

private:
    plat::Device* m_pDevice = nullptr;
    int m_graphics = 0;
    bool m_bReady = false;
    std::vector<Bm3Instance*> m_instances;
};

void Report(benchmark::State& state, u32 uLive)
{
    state.counters["live"] = uLive;
    if (uLive == 0) {
        state.SkipWithError("no live particles");
        return;
    }
    state.counters["ns_per_particle"] = benchmark::Counter(static_cast<double>(uLive) * 1e-9,
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

void BM_ParticleUpdate(benchmark::State& state)
{
    Scene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    for (auto _ : state) {
        scene.Update();
    }
    Report(state, scene.Live());
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMillisecond);

void BM_ParticleDraw(benchmark::State& state)
{
    Scene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    // Both of each instance's vertex buffer copies written once before the
    // timing: their first writes take the pages from the system, a cost of
    // the buffers' first frames and not of a frame's drawing.
    scene.Draw();
    scene.Draw();
    for (auto _ : state) {
        scene.Draw();
    }
    Report(state, scene.Live());
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond);

// ---- Reference loops ----

// A curve of four evenly spaced keys over the life, evaluated by ratio.
struct RefCurve {
    f32 afKey[4][3];
};

inline void EvalCurve(const RefCurve& c, f32 fRatio, f32* pfOut)
{
    const f32 t = fRatio <= 0.0f ? 0.0f : (fRatio >= 1.0f ? 3.0f : fRatio * 3.0f);
    const u32 i = t >= 3.0f ? 2u : static_cast<u32>(t);
    const f32 f = t - static_cast<f32>(i);
    for (u32 k = 0; k < 3; ++k) {
        pfOut[k] = c.afKey[i][k] + (c.afKey[i + 1][k] - c.afKey[i][k]) * f;
    }
}

struct RefParticles {
    std::vector<f32> age, life, rand, px, py, pz, vx, vy, vz, rot, spin, size, r, g, b, a;
    RefCurve colorA{}, colorB{}, alpha{};

    RefParticles()
    {
        for (auto* v : {&age, &life, &rand, &px, &py, &pz, &vx, &vy, &vz, &rot, &spin, &size, &r, &g, &b, &a}) {
            v->resize(PARTICLES);
        }
        u32 x = 12345;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return static_cast<f32>(x >> 8) * (1.0f / 16777216.0f);
        };
        for (u32 i = 0; i < PARTICLES; ++i) {
            age[i] = 0.0f;
            life[i] = 1.0e6f;
            rand[i] = next();
            px[i] = py[i] = pz[i] = 0.0f;
            vx[i] = next() - 0.5f;
            vy[i] = next();
            vz[i] = next() - 0.5f;
            rot[i] = 0.0f;
            spin[i] = next() - 0.5f;
            size[i] = 0.5f + next();
        }
        for (u32 k = 0; k < 4; ++k) {
            for (u32 c = 0; c < 3; ++c) {
                colorA.afKey[k][c] = next();
                colorB.afKey[k][c] = next();
                alpha.afKey[k][c] = 1.0f - 0.25f * static_cast<f32>(k);
            }
        }
    }

    void Update(f32 dt)
    {
        const f32 fGravity = -0.98f;
        for (u32 i = 0; i < PARTICLES; ++i) {
            age[i] += dt;
            const f32 fRatio = age[i] / life[i];
            vy[i] += fGravity * dt;
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
            rot[i] += spin[i] * dt;
            f32 ca[3], cb[3], al[3];
            EvalCurve(colorA, fRatio, ca);
            EvalCurve(colorB, fRatio, cb);
            EvalCurve(alpha, fRatio, al);
            const f32 m = rand[i];
            r[i] = ca[0] + (cb[0] - ca[0]) * m;
            g[i] = ca[1] + (cb[1] - ca[1]) * m;
            b[i] = ca[2] + (cb[2] - ca[2]) * m;
            a[i] = al[0];
        }
    }

    static u32 PackColor(f32 r, f32 g, f32 b, f32 a)
    {
        auto c = [](f32 v) { return static_cast<u32>(v <= 0.0f ? 0.0f : (v >= 1.0f ? 255.0f : v * 255.0f)); };
        return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
    }

    // Half the particles as camera-facing sprites (six corners each), half
    // as points; returns the bytes written.
    size_t Draw(std::vector<u8>& out, const f32* pfRight, const f32* pfUp)
    {
        // The runtime's own layouts: a sprite corner with one texture layer
        // (uv and layer colour), a point with its width and height.
        struct Corner {
            f32 x, y, z;
            u32 uColor;
            f32 u, v;
            f32 afLayerColor[4];
        };
        struct Point {
            f32 x, y, z;
            u32 uColor;
            f32 fWidth, fHeight;
        };
        static_assert(sizeof(Corner) == 40 && sizeof(Point) == 24);
        static constexpr f32 kCorner[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {-1, 1}, {1, -1}, {1, 1}};
        const u32 uSprites = PARTICLES / 2;
        out.resize(uSprites * 6 * sizeof(Corner) + (PARTICLES - uSprites) * sizeof(Point));
        Corner* pCorner = reinterpret_cast<Corner*>(out.data());
        for (u32 i = 0; i < uSprites; ++i) {
            const f32 c = std::cos(rot[i]) * size[i];
            const f32 s = std::sin(rot[i]) * size[i];
            const u32 uColor = PackColor(r[i], g[i], b[i], a[i]);
            for (const auto& k : kCorner) {
                const f32 fx = k[0] * c - k[1] * s;
                const f32 fy = k[0] * s + k[1] * c;
                *pCorner++ = Corner{px[i] + pfRight[0] * fx + pfUp[0] * fy,
                                    py[i] + pfRight[1] * fx + pfUp[1] * fy,
                                    pz[i] + pfRight[2] * fx + pfUp[2] * fy,
                                    uColor,
                                    (k[0] + 1) * 0.5f,
                                    (k[1] + 1) * 0.5f,
                                    {1.0f, 1.0f, 1.0f, 1.0f}};
            }
        }
        Point* pPoint = reinterpret_cast<Point*>(pCorner);
        for (u32 i = uSprites; i < PARTICLES; ++i) {
            *pPoint++ = Point{px[i], py[i], pz[i], PackColor(r[i], g[i], b[i], a[i]), size[i], size[i]};
        }
        return out.size();
    }
};

void BM_ReferenceUpdate(benchmark::State& state)
{
    RefParticles ref;
    for (auto _ : state) {
        ref.Update(0.01f);
        benchmark::DoNotOptimize(ref.px.data());
        benchmark::ClobberMemory();
    }
    Report(state, PARTICLES);
}
BENCHMARK(BM_ReferenceUpdate)->Unit(benchmark::kMillisecond);

void BM_ReferenceDraw(benchmark::State& state)
{
    RefParticles ref;
    ref.Update(0.01f);
    std::vector<u8> out;
    const f32 afRight[3] = {1.0f, 0.0f, 0.0f};
    const f32 afUp[3] = {0.0f, 1.0f, 0.0f};
    ref.Draw(out, afRight, afUp);   // the output's pages taken before the timing, as the runtime's are
    for (auto _ : state) {
        benchmark::DoNotOptimize(ref.Draw(out, afRight, afUp));
        benchmark::ClobberMemory();
    }
    Report(state, PARTICLES);
}
BENCHMARK(BM_ReferenceDraw)->Unit(benchmark::kMillisecond);

// The console's table, then the median of each runtime figure against the
// median of its reference: the ratio is what the targets are set on (an
// update at most twice the reference's, a draw at most one and a half
// times). The repetitions are interleaved, so that both sides of a pair
// share the machine's moments of load.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("ns_per_particle");
            if (run.error_occurred || it == run.counters.end()) continue;
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            Figure& rFigure = m_figures[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration) {
                ++rFigure.uRuns;
                // A single repetition stands for itself until a median comes.
                if (!rFigure.bMedian) rFigure.fNs = it->second.value;
            } else if (bMedian) {
                rFigure.fNs = it->second.value;
                rFigure.bMedian = true;
                rFigure.uRuns = static_cast<u32>(run.repetitions);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const struct {
            const char* pszWork;
            const char* pszRuntime;
            const char* pszReference;
            double fTarget;
        } kPairs[] = {
            {"update", "BM_ParticleUpdate", "BM_ReferenceUpdate", 2.0},
            {"draw", "BM_ParticleDraw", "BM_ReferenceDraw", 1.5},
        };
        for (const auto& rPair : kPairs) {
            const auto itRuntime = m_figures.find(rPair.pszRuntime);
            const auto itReference = m_figures.find(rPair.pszReference);
            if (itRuntime == m_figures.end() || itReference == m_figures.end() || itReference->second.fNs <= 0.0) {
                continue;
            }
            const Figure& rRuntime = itRuntime->second;
            const Figure& rReference = itReference->second;
            const double fRatio = rRuntime.fNs / rReference.fNs;
            std::printf("%s, %s of %u and %u interleaved repetitions: runtime %.1f ns a particle, reference %.1f ns: "
                        "%.2f times (target at most %.1f: %s)\n",
                        rPair.pszWork, rRuntime.bMedian && rReference.bMedian ? "median" : "one", rRuntime.uRuns,
                        rReference.uRuns, rRuntime.fNs, rReference.fNs, fRatio, rPair.fTarget,
                        fRatio <= rPair.fTarget ? "met" : "not met");
        }
    }

private:
    struct Figure {
        double fNs = 0.0;
        bool bMedian = false;
        u32 uRuns = 0;
    };
    std::map<std::string, Figure> m_figures;
};

}  // namespace

int main(int argc, char** argv)
{
    // By default 12 repetitions of every benchmark, interleaved in a random
    // order, and the aggregates alone in the table; the command line may
    // set any of them otherwise.
    std::vector<char*> args(argv, argv + argc);
    const struct {
        const char* pszFlag;
        char* pszDefault;
    } kDefaults[] = {
        {"--benchmark_repetitions", const_cast<char*>("--benchmark_repetitions=12")},
        {"--benchmark_enable_random_interleaving", const_cast<char*>("--benchmark_enable_random_interleaving=true")},
        {"--benchmark_report_aggregates_only", const_cast<char*>("--benchmark_report_aggregates_only=true")},
    };
    for (const auto& rDefault : kDefaults) {
        bool bGiven = false;
        for (int i = 1; i < argc; ++i) {
            bGiven = bGiven || std::strncmp(argv[i], rDefault.pszFlag, std::strlen(rDefault.pszFlag)) == 0;
        }
        if (!bGiven) args.insert(args.begin() + 1, rDefault.pszDefault);
    }
    int iArgs = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    argc = iArgs;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
