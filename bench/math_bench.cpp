// Hot paths of the runtime's maths: name keys of typical names, and the
// matrix product and inverse used for every node and camera each frame.
#include <benchmark/benchmark.h>

#include "system/matrix_fast.h"
#include "system/name_hash.h"

namespace {

const char* const kNames[] = {
    "SCENE_MEM",
    "chara/n00/model.kmd",
    "FLDOBJ_MTX_MEM",
    "Op_Q3_06",
    "\x83\x65\x83\x58\x83\x67",          // a short two-byte-character name
    "\x8E\xE5\x90\x6C\x8C\xF6\x82\xCC",  // four two-byte characters
};

void BM_CalcNameHash(benchmark::State& state)
{
    const char* pszName = kNames[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(pszName);
        benchmark::DoNotOptimize(CalcNameHash(pszName));
    }
    state.SetLabel(state.range(0) < 4 ? pszName : "two-byte characters");
}
BENCHMARK(BM_CalcNameHash)->DenseRange(0, 5);

Matrix44 MakeWorld()
{
    Matrix44 m;
    MakeWorldMatrix(&m, Vector4(1.5f, 2.0f, 0.5f, 0), Vector4(0.3f, -1.1f, 2.2f, 0), Vector4(10, -4, 7, 0));
    return m;
}

void BM_Mat44Multiply(benchmark::State& state)
{
    const Matrix44 a = MakeWorld();
    Matrix44 b, out;
    Mat44LookAtStore(&b, Vector4(3, 100, -20, 1), Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(&b);
        Mat44Multiply(&out, a, b);
        benchmark::DoNotOptimize(&out);
    }
}
BENCHMARK(BM_Mat44Multiply);

void BM_Mat44Inverse(benchmark::State& state)
{
    const Matrix44 m = MakeWorld();
    Matrix44 out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&m);
        Mat44Inverse(&out, m);
        benchmark::DoNotOptimize(&out);
    }
}
BENCHMARK(BM_Mat44Inverse);

// A chain of products as the node hierarchy does it.
void BM_NodeChain(benchmark::State& state)
{
    Matrix44 local[32];
    for (s32 i = 0; i < 32; ++i) {
        MakeWorldMatrix(&local[i], Vector4(1, 1, 1, 0), Vector4(0.01f * i, 0.02f * i, -0.03f * i, 0),
                        Vector4(0, 1, 0.1f * i, 0));
    }
    Matrix44 world[32];
    for (auto _ : state) {
        world[0] = local[0];
        for (s32 i = 1; i < 32; ++i) {
            Mat44Multiply(&world[i], local[i], world[i - 1]);
        }
        benchmark::DoNotOptimize(&world[31]);
    }
    state.SetItemsProcessed(state.iterations() * 31);
}
BENCHMARK(BM_NodeChain);

}  // namespace
