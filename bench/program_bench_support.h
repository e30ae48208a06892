// What the benchmarks that run the whole program share.
#pragma once

#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/composition_root.h"
#include "base/types.h"
#include "tools/boot_data_writer.h"
#include "tools/demo_data_writer.h"
#include "tools/demo_road.h"
#include "tools/stage_archive_writer.h"

// The process's CPU time so far (user and system, every thread), seconds.
inline f64 ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<f64>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<f64>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Writes a text file; false when it could not be written.
inline bool WriteText(const std::filesystem::path& path, const std::string& sText)
{
    std::ofstream out(path, std::ios::binary);
    out << sText;
    return static_cast<bool>(out);
}

// The demo data set in folder with its first quest's group made iCrowd
// enemies at once and a road that plays the demo road to that stage, then
// nRounds of the road's fight moves among them ("road: the rounds end"),
// then quits; false when it could not be written.
inline bool WriteCrowdedStageDemo(const std::filesystem::path& folder, s32 iCrowd, int nRounds)
{
    const std::vector<u8> crowded = WriteDemoStageArchive(iCrowd);
    if (!WriteDemoDataSet(folder.string(), 30000)) return false;
    std::ofstream stage(folder / DEMO_STAGE_PACK, std::ios::binary | std::ios::trunc);
    stage.write(reinterpret_cast<const char*>(crowded.data()), static_cast<std::streamsize>(crowded.size()));
    stage.close();
    // The road loads the tower game of the road's own folder on its way.
    const std::vector<u8> slot = DemoTowerSlot();
    std::ofstream tower(folder / DEMO_TOWER_SLOT_FILE, std::ios::binary | std::ios::trunc);
    tower.write(reinterpret_cast<const char*>(slot.data()), static_cast<std::streamsize>(slot.size()));
    tower.close();
    return static_cast<bool>(stage) && static_cast<bool>(tower) &&
           WriteText(folder / "road.txt", DemoStageRoundsRoadText(nRounds));
}

// Reads the stream iFd until it closes, copying it into pCopy, and calls
// onLine(line) for each whole line (without its end).
template <class OnLine>
void ReadLines(int iFd, std::FILE* pCopy, OnLine onLine)
{
    std::string sLine;
    char aBuffer[4096];
    for (;;) {
        const ssize_t n = read(iFd, aBuffer, sizeof(aBuffer));
        if (n <= 0) break;
        std::fwrite(aBuffer, 1, static_cast<size_t>(n), pCopy);
        for (ssize_t i = 0; i < n; ++i) {
            if (aBuffer[i] != '\n') {
                sLine += aBuffer[i];
                continue;
            }
            onLine(sLine);
            sLine.clear();
        }
    }
}

// A fresh folder under /tmp (named from sPrefix) holding WriteCrowdedStageDemo's
// data; empty when it could not be made.
inline std::filesystem::path MakeCrowdedStageFolder(const std::string& sPrefix, s32 iCrowd, int nRounds)
{
    std::string sTemplate = "/tmp/" + sPrefix + "_XXXXXX";
    if (mkdtemp(sTemplate.data()) == nullptr) return {};
    const std::filesystem::path folder = sTemplate;
    return WriteCrowdedStageDemo(folder, iCrowd, nRounds) ? folder : std::filesystem::path();
}

// Runs the program in-process in folder with its error stream going through
// a pipe to reader(fd, copy) on a thread of its own, copy being the open file
// folder/state_log.txt for the reader to copy the stream into; the
// program's exit code, or -1 when no pipe or file could be had.
template <class Reader>
int RunGameReadingErrors(const std::filesystem::path& folder, Reader reader)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::FILE* pCopy = std::fopen((folder / "state_log.txt").c_str(), "wb");
    int aPipe[2];
    if (pCopy == nullptr || pipe(aPipe) != 0) {
        if (pCopy != nullptr) std::fclose(pCopy);
        return -1;
    }
    std::filesystem::current_path(folder);
    std::fflush(stderr);
    const int iSavedErr = dup(fileno(stderr));
    dup2(aPipe[1], fileno(stderr));
    close(aPipe[1]);
    std::thread thread(reader, aPipe[0], pCopy);
    const int iResult = RunGame();
    std::fflush(stderr);
    dup2(iSavedErr, fileno(stderr));  // the pipe's last writer goes: the reader ends
    close(iSavedErr);
    thread.join();
    close(aPipe[0]);
    std::fclose(pCopy);
    std::filesystem::current_path(previous);
    return iResult;
}
