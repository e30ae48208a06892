// The busiest stage frame, headless, on the demo data with its first
// stage crowded: the program plays the demo road to the first quest's
// stage, whose group is 44 enemies at once (the most the stage fields),
// and plays rounds of the road's fight moves among them (the party of two,
// every enemy's brain, attacks and shots, the hits, effects and the
// in-stage display), then quits. A reader of the program's error stream
// notes the process CPU time (every thread: the frame's update and draw
// submission, the sound engine, the loader) when the stage's play begins
// and when the road logs the rounds' end; the figure is that CPU time over
// the passes between, next to the wall time a pass took. It also gives the
// update and draw submission alone: the CPU of the game's own threads,
// without the sound library's mixing and output threads. Run it on one
// core (taskset -c N) for the CPU of a frame on one core; the idle pass of
// bench_frame_bench is the floor the frame adds to. The context switches a
// pass over the same span (voluntary and involuntary, each thread's own
// counts from /proc) say how often the game's threads hand over to each
// other: every one is a trip through the kernel's scheduler.
#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/composition_root.h"
#include "tools/demo_data_writer.h"
#include "tools/demo_road.h"
#include "tools/stage_archive_writer.h"

#include "program_bench_support.h"

namespace {

f64 WallSeconds()
{
    return std::chrono::duration<f64>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool EndsWith(const std::string& s, const std::string& sTail)
{
    return s.size() >= sTail.size() && s.compare(s.size() - sTail.size(), sTail.size(), sTail) == 0;
}

// CPU seconds of each of the process's threads by name (threads of one
// name summed), from /proc.
std::map<std::string, f64> ThreadCpuSeconds()
{
    std::map<std::string, f64> out;
    const f64 fTick = 1.0 / static_cast<f64>(sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (const auto& rTask : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream stat(rTask.path() / "stat");
        std::string sStat;
        std::getline(stat, sStat);
        // pid (name) state ... utime stime: fields 14 and 15, counted after the name's ")".
        const size_t uOpen = sStat.find('('), uClose = sStat.rfind(')');
        if (uOpen == std::string::npos || uClose == std::string::npos || uClose < uOpen) {
            continue;
        }
        std::istringstream fields(sStat.substr(uClose + 2));
        std::string sField;
        unsigned long long uUser = 0, uSystem = 0;
        for (int i = 3; i <= 15 && fields >> sField; ++i) {
            if (i == 14) uUser = std::strtoull(sField.c_str(), nullptr, 10);
            if (i == 15) uSystem = std::strtoull(sField.c_str(), nullptr, 10);
        }
        out[sStat.substr(uOpen + 1, uClose - uOpen - 1)] += static_cast<f64>(uUser + uSystem) * fTick;
    }
    return out;
}

// Context switches (voluntary and involuntary) of each of the process's
// threads but the caller, by thread id, with the thread's name.
struct ThreadSwitches {
    std::string sName;
    u64 uVoluntary = 0;
    u64 uInvoluntary = 0;
};

std::map<pid_t, ThreadSwitches> ContextSwitchesByThread()
{
    std::map<pid_t, ThreadSwitches> out;
    const pid_t iSelf = static_cast<pid_t>(syscall(SYS_gettid));
    std::error_code ec;
    for (const auto& rTask : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const pid_t iTid = static_cast<pid_t>(std::strtol(rTask.path().filename().c_str(), nullptr, 10));
        if (iTid <= 0 || iTid == iSelf) continue;
        std::ifstream status(rTask.path() / "status");
        ThreadSwitches& r = out[iTid];
        std::string sLine;
        while (std::getline(status, sLine)) {
            if (sLine.rfind("Name:", 0) == 0) {
                const size_t uAt = sLine.find_first_not_of(" \t", 5);
                r.sName = uAt == std::string::npos ? std::string() : sLine.substr(uAt);
            } else if (sLine.rfind("voluntary_ctxt_switches:", 0) == 0) {
                r.uVoluntary = std::strtoull(sLine.c_str() + 24, nullptr, 10);
            } else if (sLine.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                r.uInvoluntary = std::strtoull(sLine.c_str() + 27, nullptr, 10);
            }
        }
    }
    return out;
}

// Whether a thread of this name is the sound library's (its engine thread and
// the audio output's threads): neither the update nor the draw submission.
bool IsSoundThread(const std::string& sName)
{
    return sName.rfind("FACT", 0) == 0 || sName.rfind("SDLAudio", 0) == 0 || sName.rfind("SDLHotplug", 0) == 0;
}

// The CPU time of the game's own threads: every thread of the process but
// the sound library's and the caller (the reader of the error stream), read
// from each thread's own CPU clock (nanosecond resolution). Names are read
// once per thread.
class GameThreadsClock {
public:
    f64 Seconds()
    {
        const pid_t iSelf = static_cast<pid_t>(syscall(SYS_gettid));
        f64 fSum = 0.0;
        std::error_code ec;
        for (const auto& rTask : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            const pid_t iTid = static_cast<pid_t>(std::strtol(rTask.path().filename().c_str(), nullptr, 10));
            if (iTid <= 0 || iTid == iSelf) continue;
            auto it = m_sound.find(iTid);
            if (it == m_sound.end()) {
                std::ifstream comm(rTask.path() / "comm");
                std::string sName;
                std::getline(comm, sName);
                it = m_sound.emplace(iTid, IsSoundThread(sName)).first;
            }
            if (it->second) continue;
            // The kernel's clock id of a thread's scheduler CPU time.
            const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(iTid) << 3) | 6u);
            timespec t{};
            if (clock_gettime(clock, &t) == 0) {
                fSum += static_cast<f64>(t.tv_sec) + static_cast<f64>(t.tv_nsec) * 1e-9;
            }
        }
        return fSum;
    }

private:
    std::map<pid_t, bool> m_sound;  // thread id -> the sound library's
};

// What the reader saw: the marks' CPU and wall times and passes.
struct Marks {
    std::map<std::string, f64> threadsStart, threadsEnd;
    std::map<pid_t, ThreadSwitches> switchesStart, switchesEnd;
    f64 fCpuStart = 0.0, fCpuEnd = 0.0, fWallStart = 0.0, fWallEnd = 0.0;
    f64 fGameStart = 0.0, fGameEnd = 0.0;
    unsigned uPassStart = 0, uPassEnd = 0;
    bool bStarted = false, bEnded = false;
    std::vector<std::pair<unsigned, f64>> samples;      // (pass, process CPU) at each state line of the span
    std::vector<std::pair<unsigned, f64>> gameSamples;  // (pass, the game's own threads' CPU) at the same lines
};

// The most CPU a pass over any stretch of at least uSpan passes between two
// samples, in milliseconds.
f64 BusiestStretchMs(const std::vector<std::pair<unsigned, f64>>& samples, unsigned uSpan)
{
    f64 fMost = 0.0;
    size_t j = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        j = std::max(j, i + 1);
        while (j < samples.size() && samples[j].first - samples[i].first < uSpan) {
            ++j;
        }
        if (j == samples.size()) {
            break;
        }
        const f64 fPasses = samples[j].first - samples[i].first;
        fMost = std::max(fMost, (samples[j].second - samples[i].second) * 1000.0 / fPasses);
    }
    return fMost;
}

// Reads the program's error stream line by line until it closes, copying
// it into the log file. The span ends at the last state line before the
// road logs the rounds' end (in a crowded fight the hits' lines come every
// few passes).
void ReadStream(int iFd, std::FILE* pCopy, Marks* pMarks)
{
    std::string sLine;
    char aBuffer[4096];
    GameThreadsClock gameClock;
    for (;;) {
        const ssize_t n = read(iFd, aBuffer, sizeof(aBuffer));
        if (n <= 0) {
            break;
        }
        std::fwrite(aBuffer, 1, static_cast<size_t>(n), pCopy);
        for (ssize_t i = 0; i < n; ++i) {
            if (aBuffer[i] != '\n') {
                sLine += aBuffer[i];
                continue;
            }
            unsigned uPass = 0, uMs = 0;
            if (pMarks->bEnded) {
                // after the rounds: nothing more to note
            } else if (std::sscanf(sLine.c_str(), "state: pass %u t=%u ms", &uPass, &uMs) == 2) {
                if (!pMarks->bStarted && EndsWith(sLine, " screen stage/play")) {
                    pMarks->bStarted = true;
                    pMarks->uPassStart = uPass;
                    pMarks->fCpuStart = ProcessCpuSeconds();
                    pMarks->fWallStart = WallSeconds();
                    pMarks->threadsStart = ThreadCpuSeconds();
                    pMarks->switchesStart = ContextSwitchesByThread();
                    pMarks->fGameStart = gameClock.Seconds();
                    pMarks->samples.emplace_back(uPass, pMarks->fCpuStart);
                    pMarks->gameSamples.emplace_back(uPass, pMarks->fGameStart);
                } else if (pMarks->bStarted) {
                    pMarks->uPassEnd = uPass;
                    pMarks->fCpuEnd = ProcessCpuSeconds();
                    pMarks->fWallEnd = WallSeconds();
                    pMarks->threadsEnd = ThreadCpuSeconds();
                    pMarks->switchesEnd = ContextSwitchesByThread();
                    pMarks->fGameEnd = gameClock.Seconds();
                    pMarks->samples.emplace_back(uPass, pMarks->fCpuEnd);
                    pMarks->gameSamples.emplace_back(uPass, pMarks->fGameEnd);
                }
            } else if (pMarks->bStarted && sLine == "road: the rounds end") {
                pMarks->bEnded = true;
            }
            sLine.clear();
        }
    }
}

void BM_CrowdedStageFrame(benchmark::State& state)
{
    // The headless script keeps the headless backend even with a display;
    // its close comes long after the road's quit.
    constexpr s32 kCrowd = 44;
    constexpr int kRounds = 8;
    const std::filesystem::path folder = MakeCrowdedStageFolder("orv_stage_bench", kCrowd, kRounds);
    if (folder.empty()) {
        state.SkipWithError("the demo data could not be written");
        return;
    }
    for (auto _ : state) {
        Marks marks;
        const int iResult =
            RunGameReadingErrors(folder, [&](int iFd, std::FILE* pCopy) { ReadStream(iFd, pCopy, &marks); });

        if (iResult != 0 || !marks.bEnded || marks.uPassEnd <= marks.uPassStart) {
            std::fprintf(stderr, "the program's log: %s\n", (folder / "state_log.txt").c_str());
            state.SkipWithError("the program did not play the stage's rounds (the folder is kept)");
            return;
        }
        const f64 fPasses = marks.uPassEnd - marks.uPassStart;
        const f64 fCpuMs = (marks.fCpuEnd - marks.fCpuStart) * 1000.0 / fPasses;
        const f64 fWallMs = (marks.fWallEnd - marks.fWallStart) * 1000.0 / fPasses;
        const f64 fBusiestMs = BusiestStretchMs(marks.samples, 60);
        const f64 fGameMs = (marks.fGameEnd - marks.fGameStart) * 1000.0 / fPasses;
        const f64 fGameBusiestMs = BusiestStretchMs(marks.gameSamples, 60);
        state.counters["busiest_second_cpu_ms_per_pass"] = fBusiestMs;
        state.counters["game_cpu_ms_per_pass"] = fGameMs;
        state.counters["game_busiest_second_ms_per_pass"] = fGameBusiestMs;
        state.counters["stage_passes"] = fPasses;
        state.counters["cpu_ms_per_pass"] = fCpuMs;
        // Context switches over the span, by thread name (threads of one
        // name summed; a thread made during the span counts from zero).
        std::map<std::string, std::pair<u64, u64>> switches;
        u64 uGameSwitches = 0, uAllSwitches = 0;
        for (const auto& [iTid, rEnd] : marks.switchesEnd) {
            const auto it = marks.switchesStart.find(iTid);
            const u64 uVoluntary = rEnd.uVoluntary - (it != marks.switchesStart.end() ? it->second.uVoluntary : 0);
            const u64 uInvoluntary =
                rEnd.uInvoluntary - (it != marks.switchesStart.end() ? it->second.uInvoluntary : 0);
            switches[rEnd.sName].first += uVoluntary;
            switches[rEnd.sName].second += uInvoluntary;
            uAllSwitches += uVoluntary + uInvoluntary;
            if (!IsSoundThread(rEnd.sName)) uGameSwitches += uVoluntary + uInvoluntary;
        }
        state.counters["game_switches_per_pass"] = static_cast<f64>(uGameSwitches) / fPasses;
        state.counters["all_switches_per_pass"] = static_cast<f64>(uAllSwitches) / fPasses;
        state.counters["wall_ms_per_pass"] = fWallMs;
        std::printf("the crowded stage (headless, %d enemies): %.0f passes, %.3f ms of CPU a pass (every "
                    "thread), %.2f ms of wall time a pass; by thread (ms a pass, clock-tick resolution):\n",
                    kCrowd, fPasses, fCpuMs, fWallMs);
        for (const auto& [sName, fEnd] : marks.threadsEnd) {
            const auto it = marks.threadsStart.find(sName);
            const f64 fMs = (fEnd - (it != marks.threadsStart.end() ? it->second : 0.0)) * 1000.0 / fPasses;
            if (fMs >= 0.005) {
                std::printf("  %-16s %.3f\n", sName.c_str(), fMs);
            }
        }
        std::printf("the busiest stretch of a second (60 passes or more): %.3f ms of CPU a pass\n", fBusiestMs);
        std::printf("update and draw submission (the game's own threads, not the sound library's mixing and "
                    "output): %.3f ms of CPU a pass, the busiest second %.3f ms a pass\n",
                    fGameMs, fGameBusiestMs);
        std::printf("context switches a pass: %.2f on the game's own threads, %.2f on every thread; by thread "
                    "(voluntary + involuntary a pass):\n",
                    static_cast<f64>(uGameSwitches) / fPasses, static_cast<f64>(uAllSwitches) / fPasses);
        for (const auto& [sName, rCounts] : switches) {
            if (rCounts.first + rCounts.second > 0) {
                std::printf("  %-16s %.2f + %.2f\n", sName.c_str(), static_cast<f64>(rCounts.first) / fPasses,
                            static_cast<f64>(rCounts.second) / fPasses);
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// The program runs once per process: its global objects live for the run.
BENCHMARK(BM_CrowdedStageFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
