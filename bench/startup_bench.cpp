// Start-up to the first logo picture, headless, on the demo data: the demo
// data set is written into a fresh folder with a road that waits for the
// label "logo/picture" and quits; the whole program then runs in this
// process from that folder. The figure is the program's own state log time
// of that label (milliseconds since the program began, as the log prints
// it), with the pass it came in and the process CPU time (user + system)
// spent until the program had shut down again.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/composition_root.h"
#include "tools/demo_data_writer.h"

#include "program_bench_support.h"

namespace {

// "state: pass 243 t=1563 ms screen logo/picture" -> pass and milliseconds.
bool FindLabelLine(const std::string& sLog, const char* pszLabel, u32* puPass, u32* puMs)
{
    std::istringstream in(sLog);
    std::string sLine;
    const std::string sTail = std::string(" screen ") + pszLabel;
    while (std::getline(in, sLine)) {
        if (sLine.size() < sTail.size() || sLine.compare(sLine.size() - sTail.size(), sTail.size(), sTail) != 0) {
            continue;
        }
        unsigned uPass = 0, uMs = 0;
        if (std::sscanf(sLine.c_str(), "state: pass %u t=%u ms", &uPass, &uMs) == 2) {
            *puPass = uPass;
            *puMs = uMs;
            return true;
        }
    }
    return false;
}

void BM_StartupToFirstLogo(benchmark::State& state)
{
    char szTemplate[] = "/tmp/orv_startup_bench_XXXXXX";
    if (mkdtemp(szTemplate) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = szTemplate;
    // The headless script keeps the headless backend even with a display;
    // its close comes long after the road's quit.
    if (!WriteDemoDataSet(folder.string(), 3000) ||
        !WriteText(folder / "road.txt", "orvalquent-road 1\nwait logo/picture 1800\nquit\n")) {
        state.SkipWithError("the demo data could not be written");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path log = folder / "state_log.txt";
    for (auto _ : state) {
        std::filesystem::current_path(folder);
        std::fflush(stderr);
        const int iSavedErr = dup(fileno(stderr));
        std::FILE* pLog = std::fopen(log.c_str(), "wb");
        if (pLog != nullptr) dup2(fileno(pLog), fileno(stderr));
        const f64 fCpuStart = ProcessCpuSeconds();
        const int iResult = RunGame();
        const f64 fCpu = ProcessCpuSeconds() - fCpuStart;
        std::fflush(stderr);
        dup2(iSavedErr, fileno(stderr));
        close(iSavedErr);
        if (pLog != nullptr) std::fclose(pLog);
        std::filesystem::current_path(previous);

        std::ifstream in(log, std::ios::binary);
        const std::string sLog((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        u32 uPass = 0, uMs = 0;
        if (iResult != 0 || !FindLabelLine(sLog, "logo/picture", &uPass, &uMs)) {
            state.SkipWithError("the program did not reach the logo picture");
            break;
        }
        state.counters["first_logo_ms"] = uMs;
        state.counters["first_logo_pass"] = uPass;
        state.counters["cpu_s_whole_run"] = fCpu;
        std::printf("start-up to the first logo picture (headless): %u ms, pass %u; CPU %.3f s up to shutdown\n", uMs,
                    uPass, fCpu);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// The program runs once per process: its global objects live for the run.
BENCHMARK(BM_StartupToFirstLogo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
