// Particles of the demo effects stepped and drawn by the effect runtime on
// the headless device: 100,000 live particles (half sprites, half point
// sprites of the "act" pack's bursts, made large and long-lived), served
// from a host heap of their own (the bank's 12 MiB runtime heap is sized
// for the game's effects, not for this). Reports nanoseconds per live
// particle for an update step and for a draw.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_runtime.h"
#include "platform/gfx_backend.h"
#include "platform/headless/device_headless.h"
#include "platform/headless/headless_config.h"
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
        plat::ResetHeadlessConfig();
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
    for (auto _ : state) {
        scene.Draw();
    }
    Report(state, scene.Live());
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond);

}  // namespace
