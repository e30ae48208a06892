// Allocate/free pairs of mixed sizes: the memory arena and a block heap
// against the system allocator. Each step frees one block of a working set
// and allocates a new one in its place, so the heaps see fragmentation.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "system/block_allocator.h"
#include "system/cmemory.h"

namespace {

constexpr size_t LIVE_BLOCKS = 256;

// Sizes from 16 bytes to 64 KiB, spread like the game's mix of small
// records and larger buffers.
std::vector<s32> MixedSizes(size_t uCount, s32 iMax)
{
    std::vector<s32> aSizes(uCount);
    u32 uState = 0x2545F491u;
    for (s32& iSize : aSizes) {
        uState = uState * 1664525u + 1013904223u;
        const s32 iShift = s32((uState >> 24) % 13);  // 16 << 0..12
        iSize = std::min(iMax, s32(16 << iShift) + s32((uState >> 8) & 0xFF));
    }
    return aSizes;
}

void BM_ArenaAllocFree(benchmark::State& state)
{
    if (!InitMemoryArena()) {
        state.SkipWithError("no arena");
        return;
    }
    const std::vector<s32> aSizes = MixedSizes(4096, 1 << 16);
    std::vector<MemAllocInfo> aLive(LIVE_BLOCKS);
    size_t uStep = 0;
    for (auto _ : state) {
        MemAllocInfo& slot = aLive[uStep % LIVE_BLOCKS];
        CMemory::MemFree(&slot);
        CMemory::MemAlloc(&slot, aSizes[uStep % aSizes.size()], MEM_KIND_DATA, 16);
        benchmark::DoNotOptimize(slot.m_pData);
        ++uStep;
    }
    for (MemAllocInfo& slot : aLive) {
        CMemory::MemFree(&slot);
    }
    TermMemoryArena();
}
BENCHMARK(BM_ArenaAllocFree);

// calloc: the arena hands out zero-filled blocks too.
void BM_SystemAllocFree(benchmark::State& state)
{
    const std::vector<s32> aSizes = MixedSizes(4096, 1 << 16);
    std::vector<void*> aLive(LIVE_BLOCKS, nullptr);
    size_t uStep = 0;
    for (auto _ : state) {
        void*& slot = aLive[uStep % LIVE_BLOCKS];
        std::free(slot);
        slot = std::calloc(1, size_t(aSizes[uStep % aSizes.size()]));
        benchmark::DoNotOptimize(slot);
        ++uStep;
    }
    for (void* p : aLive) {
        std::free(p);
    }
}
BENCHMARK(BM_SystemAllocFree);

// A block heap over 4 MiB with small records (its first-fit table walk).
void BM_BlockHeapAllocFree(benchmark::State& state)
{
    static std::array<u8, 4 << 20> s_aBuffer;
    static BlockHeap s_Heap;
    s_Heap.Clear();
    s_Heap.Init(s_aBuffer.data(), s32(s_aBuffer.size()));
    const std::vector<s32> aSizes = MixedSizes(4096, 4096);
    std::vector<void*> aLive(LIVE_BLOCKS, nullptr);
    size_t uStep = 0;
    for (auto _ : state) {
        void*& slot = aLive[uStep % LIVE_BLOCKS];
        s_Heap.Free(slot);
        slot = s_Heap.Alloc(aSizes[uStep % aSizes.size()]);
        benchmark::DoNotOptimize(slot);
        ++uStep;
    }
    s_Heap.Clear();
}
BENCHMARK(BM_BlockHeapAllocFree);

}  // namespace
