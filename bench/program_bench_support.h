// What the benchmarks that run the whole program share.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/types.h"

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
