// The busiest fight in the window: the program plays the demo road in the
// window backend (SDL2 and OpenGL) to the first quest's stage, crowded
// with 44 enemies as in bench_stage_frame_bench, then eight rounds of the
// road's fight moves among them, and quits. The renderer counts the pixels
// each frame shades (ORV_GL_SHADE_COUNT=1, gl_renderer.h) and prints their
// mean and most every 60 frames; a reader of the program's error stream
// takes those lines and the state lines' passes and milliseconds from the
// stage's play to the rounds' end. It prints the pixels shaded a frame as
// windows (the back buffer's pixels), the mean and the most of any 60
// frames, and the pace: passes a second and their ratio to 60.
//
// It needs a display (DISPLAY, e.g. a virtual one: Xvfb :N -screen 0
// 1280x720x24) and skips without one. On a machine without a graphics
// card run it on the cores the figure is for, e.g. taskset -c 0,1 with
// LP_NUM_THREADS=2. The road on the real clock to the stage takes some
// minutes in the software renderer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/composition_root.h"
#include "platform/headless/headless_window.h"
#include "tools/demo_data_writer.h"
#include "tools/demo_road.h"
#include "tools/stage_archive_writer.h"

#include "program_bench_support.h"

namespace {

bool EndsWith(const std::string& s, const std::string& sTail)
{
    return s.size() >= sTail.size() && s.compare(s.size() - sTail.size(), sTail.size(), sTail) == 0;
}

struct FightMarks {
    bool bStarted = false, bEnded = false;
    unsigned uPassStart = 0, uPassEnd = 0, uMsStart = 0, uMsEnd = 0;
    unsigned uReports = 0;
    f64 fMeanSum = 0.0;  // windows a frame, each report's mean
    f64 fMost = 0.0;     // windows, the most of any frame
    f64 fMostMean = 0.0; // windows, the highest report mean
    std::string sCounted;
};

void ReadStream(int iFd, std::FILE* pCopy, FightMarks* pMarks)
{
    ReadLines(iFd, pCopy, [pMarks](const std::string& sLine) {
        unsigned uPass = 0, uMs = 0;
        double fMeanPixels = 0.0, fMean = 0.0, fMost = 0.0;
        unsigned long long uFrames = 0, uMostPixels = 0, uWindow = 0;
        char szWhat[64] = {};
        if (pMarks->bEnded) {
            // after the rounds: nothing more to note
        } else if (std::sscanf(sLine.c_str(), "state: pass %u t=%u ms", &uPass, &uMs) == 2) {
            if (!pMarks->bStarted && EndsWith(sLine, " screen stage/play")) {
                pMarks->bStarted = true;
                pMarks->uPassStart = uPass;
                pMarks->uMsStart = uMs;
            } else if (pMarks->bStarted) {
                pMarks->uPassEnd = uPass;
                pMarks->uMsEnd = uMs;
            }
        } else if (pMarks->bStarted &&
                   std::sscanf(sLine.c_str(),
                               "gl: shaded over %llu frames: mean %lf, most %llu pixels a frame; %lf and %lf "
                               "windows of %llu (%63[^)])",
                               &uFrames, &fMeanPixels, &uMostPixels, &fMean, &fMost, &uWindow, szWhat) == 7) {
            ++pMarks->uReports;
            pMarks->fMeanSum += fMean;
            pMarks->fMost = std::max(pMarks->fMost, fMost);
            pMarks->fMostMean = std::max(pMarks->fMostMean, fMean);
            pMarks->sCounted = szWhat;
        } else if (pMarks->bStarted && sLine == "road: the rounds end") {
            pMarks->bEnded = true;
        }
    });
}

void BM_CrowdedFightInWindow(benchmark::State& state)
{
    const char* pszDisplay = std::getenv("DISPLAY");
    if (pszDisplay == nullptr || *pszDisplay == '\0') {
        state.SkipWithError("no display (DISPLAY): the window backend needs one");
        return;
    }
    constexpr s32 kCrowd = 44;
    constexpr int kRounds = 8;
    const std::filesystem::path folder = MakeCrowdedStageFolder("orv_window_fight", kCrowd, kRounds);
    if (folder.empty()) {
        state.SkipWithError("the demo data could not be written");
        return;
    }
    // Its presence would keep the headless backend.
    std::error_code ec;
    std::filesystem::remove(folder / plat::HEADLESS_SCRIPT_FILE, ec);
    setenv("ORV_GL_SHADE_COUNT", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state) {
        FightMarks marks;
        const int iResult =
            RunGameReadingErrors(folder, [&](int iFd, std::FILE* pCopy) { ReadStream(iFd, pCopy, &marks); });

        if (iResult != 0 || !marks.bEnded || marks.uPassEnd <= marks.uPassStart || marks.uMsEnd <= marks.uMsStart) {
            std::fprintf(stderr, "the program's log: %s\n", (folder / "state_log.txt").c_str());
            state.SkipWithError("the program did not play the stage's rounds (the folder is kept)");
            return;
        }
        if (marks.uReports == 0) {
            std::fprintf(stderr, "the program's log: %s\n", (folder / "state_log.txt").c_str());
            state.SkipWithError("no pixel counts: the window drew nothing (no OpenGL renderer?)");
            return;
        }
        const f64 fPasses = marks.uPassEnd - marks.uPassStart;
        const f64 fPace = fPasses * 1000.0 / static_cast<f64>(marks.uMsEnd - marks.uMsStart);
        const f64 fMean = marks.fMeanSum / marks.uReports;
        state.counters["shaded_windows_mean"] = fMean;
        state.counters["shaded_windows_most"] = marks.fMost;
        state.counters["passes_per_second"] = fPace;
        std::printf("the crowded fight in the window (%d enemies): %.0f passes in %.1f s, %.1f passes a second "
                    "(%.2f of 60)\n",
                    kCrowd, fPasses, (marks.uMsEnd - marks.uMsStart) / 1000.0, fPace, fPace / 60.0);
        std::printf("pixels shaded a frame (%s) as windows: mean %.2f over %u stretches of 60 frames, the "
                    "busiest stretch's mean %.2f, the most of one frame %.2f (goal: at most 3)\n",
                    marks.sCounted.c_str(), fMean, marks.uReports, marks.fMostMean, marks.fMost);
    }
    std::filesystem::remove_all(folder, ec);
}
// The program runs once per process: its global objects live for the run.
BENCHMARK(BM_CrowdedFightInWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
