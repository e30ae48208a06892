// What an idle frame costs: the pacer's CPU time per pass and the thread
// wake-ups of the idle job workers, both on the real clock, and a clear of
// the off-screen colour and depth targets on the headless device against a
// memset of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/clock.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "system/cthread.h"
#include "system/cvsync.h"
#include "system/micro_clock.h"

namespace {

f64 ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<f64>(ts.tv_sec) + static_cast<f64>(ts.tv_nsec) * 1e-9;
}

s64 ContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Passes of an idle scene at 60 Hz: nothing but the pacer and the idle job
// workers. Reports CPU per pass, the median pass-to-pass time's distance
// from the period, and wake-ups per second.
void BM_IdlePass(benchmark::State& state)
{
    plat::SetClock(nullptr);  // the real clock
    InitMicrosecondClock();
    SetFrameRateMode(0);
    StartJobWorkers();
    const s32 iPasses = static_cast<s32>(state.range(0));
    for (auto _ : state) {
        ResetPacing();
        PaceFrame();
        const f64 fCpuStart = ProcessCpuSeconds();
        const s64 iSwitchStart = ContextSwitches();
        const auto wallStart = std::chrono::steady_clock::now();
        std::vector<f64> passes;
        passes.reserve(static_cast<size_t>(iPasses));
        auto previous = wallStart;
        for (s32 i = 0; i < iPasses; ++i) {
            PaceFrame();
            const auto now = std::chrono::steady_clock::now();
            passes.push_back(std::chrono::duration<f64, std::micro>(now - previous).count());
            previous = now;
        }
        const f64 fWall = std::chrono::duration<f64>(previous - wallStart).count();
        std::nth_element(passes.begin(), passes.begin() + passes.size() / 2, passes.end());
        state.counters["cpu_us_per_pass"] = (ProcessCpuSeconds() - fCpuStart) * 1e6 / iPasses;
        state.counters["median_off_period_us"] = passes[passes.size() / 2] - 1e6 / 60.0;
        state.counters["wakeups_per_s"] = static_cast<f64>(ContextSwitches() - iSwitchStart) / fWall;
    }
    StopJobWorkers();
}
BENCHMARK(BM_IdlePass)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full clear of 720p (or 1080p) colour and depth-stencil targets, and a
// memset of the same bytes; the ratio is the point.
void BM_ClearTargets(benchmark::State& state)
{
    const u32 uWidth = static_cast<u32>(state.range(0));
    const u32 uHeight = static_cast<u32>(state.range(1));
    plat::Display* pDisplay = nullptr;
    plat::Device* pDevice = nullptr;
    plat::PresentParams pp;
    pp.uBackBufferWidth = uWidth;
    pp.uBackBufferHeight = uHeight;
    pp.eBackBufferFormat = plat::FMT_A8R8G8B8;
    pp.bEnableAutoDepthStencil = true;
    pp.eAutoDepthStencilFormat = plat::FMT_D24S8;
    if (plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay) != plat::RESULT_OK ||
        pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp,
                               &pDevice) != plat::RESULT_OK) {
        plat::SafeRelease(pDisplay);
        state.SkipWithError("no headless device");
        return;
    }
    std::vector<u8> plain(static_cast<size_t>(uWidth) * uHeight * 8);
    f64 fClear = 0.0;
    f64 fMemset = 0.0;
    u32 uColour = 0xFF102030u;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, uColour, 1.0f, 0);
        const auto t1 = std::chrono::steady_clock::now();
        std::memset(plain.data(), static_cast<int>(uColour & 0xFF), plain.size());
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        fClear += std::chrono::duration<f64>(t1 - t0).count();
        fMemset += std::chrono::duration<f64>(t2 - t1).count();
        uColour ^= 0x00010101u;
    }
    state.counters["clear_over_memset"] = fMemset > 0.0 ? fClear / fMemset : 0.0;
    plat::SafeRelease(pDevice);
    plat::SafeRelease(pDisplay);
}
BENCHMARK(BM_ClearTargets)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
