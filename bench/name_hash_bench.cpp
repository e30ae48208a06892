// Name keys of long names (file paths, cue names) against a plain strlen of
// the same text, which bounds what one pass over the bytes can cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "system/name_hash.h"

namespace {

std::string LongName(size_t uLength)
{
    std::string s;
    while (s.size() < uLength) {
        s += "data/stage/fld_town_";
        s += std::to_string(s.size());
    }
    s.resize(uLength);
    return s;
}

void BM_NameHash(benchmark::State& state)
{
    const std::string name = LongName(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcNameHash(name.c_str()));
    }
    state.SetBytesProcessed(static_cast<s64>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NameHash)->Arg(16)->Arg(64)->Arg(1024);

void BM_Strlen(benchmark::State& state)
{
    const std::string name = LongName(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strlen(name.c_str()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<s64>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Strlen)->Arg(16)->Arg(64)->Arg(1024);

}  // namespace
