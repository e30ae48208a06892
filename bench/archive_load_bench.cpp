// An archive loaded through the loader's own archive steps (open, head,
// one section per step straight into its pool block, close), against a
// plain read of the same file into one buffer, in the same run. Both read
// with the page cache warm; the ratio printed is the loader's throughput
// over the plain read's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/async_file.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/cthread.h"
#include "tools/ccatwriter.h"

namespace {

constexpr size_t SECTION_BYTES = 24u << 20;  // four sections: a 96 MiB archive
constexpr u32 SECTION_IDS[] = {1, 2, 3, 9};

std::string ArchivePath()
{
    return (std::filesystem::temp_directory_path() / "orv_archive_load_bench.cat").string();
}

void WriteArchive(const std::string& sPath)
{
    CCatWriter w;
    for (u32 uId : SECTION_IDS) {
        std::vector<u8> bytes(SECTION_BYTES);
        for (size_t i = 0; i < bytes.size(); i += 4096) {
            bytes[i] = static_cast<u8>(i >> 12);
        }
        char szName[8];
        std::snprintf(szName, sizeof(szName), "s%u", uId);
        w.File(uId, szName, std::move(bytes));
    }
    const std::vector<u8> image = w.Build();
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (pFile != nullptr) {
        std::fwrite(image.data(), 1, image.size(), pFile);
        std::fclose(pFile);
    }
}

// The plain read's destination starts on a page, as the file does. How far
// a copy's destination sits from its source (modulo 64) changes the kernel's
// copy speed on some machines: a heap buffer, 16 bytes past a page, took
// about a quarter less time than a page-aligned one where this was measured,
// which would measure where the heap put the buffer rather than the loader.
// The loader's section blocks here sit a multiple of 64 bytes from their
// file offsets, as a page-aligned buffer does from offset 0.
struct PlainBuffer {
    explicit PlainBuffer(size_t uSize) : store(uSize + PAGE_BYTES), uSize(uSize) {}
    u8* Data()
    {
        const uintptr_t uAddress = reinterpret_cast<uintptr_t>(store.data());
        return store.data() + ((PAGE_BYTES - uAddress % PAGE_BYTES) % PAGE_BYTES);
    }
    static constexpr size_t PAGE_BYTES = 4096;
    std::vector<u8> store;
    size_t uSize;
};

size_t PlainRead(const std::string& sPath, PlainBuffer* pBuffer)
{
    FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (pFile == nullptr) {
        return 0;
    }
    size_t uTotal = 0;
    while (uTotal < pBuffer->uSize) {
        const size_t n = std::fread(pBuffer->Data() + uTotal, 1, pBuffer->uSize - uTotal, pFile);
        if (n == 0) {
            break;
        }
        uTotal += n;
    }
    std::fclose(pFile);
    return uTotal;
}

// Steps one archive request to its end (each step returns at once; a
// pending read is waited out by stepping again). The step's last result.
int LoadThroughLoader(const FnameEntry& entry, CatAssetInfo* pPack, GameMemPool* pPool)
{
    LoadRequest request{CatLoadProc, {reinterpret_cast<TaskWord>(&entry), reinterpret_cast<TaskWord>(pPack),
                                      reinterpret_cast<TaskWord>(pPool), 0}, 0};
    int iResult = 0;
    for (long i = 0; iResult == 0 && i < 100000000; ++i) {
        iResult = request.pfnProc(&request);
        if (iResult == 0) {
            std::this_thread::yield();
        }
    }
    return iResult;
}

void BM_ArchiveLoadAgainstPlainRead(benchmark::State& state)
{
    const std::string sPath = ArchivePath();
    WriteArchive(sPath);
    const size_t uFileSize = std::filesystem::file_size(sPath);
    PlainBuffer plain(uFileSize);

    if (!InitMemoryArena()) {
        state.SkipWithError("no memory arena");
        return;
    }
    GetGameMem()->Init();
    StartJobWorkers();
    AsyncFileInit();
    InitLoadQueue();
    LoaderReset();
    FnameEntry entry{};
    std::snprintf(entry.szPath, sizeof(entry.szPath), "%s", sPath.c_str());
    CCatAsset set;
    set.MakeBuff(1);
    CatAssetInfo* pPack = set.GetAssetInfo("BENCH");
    // A scene gives its pool one data area up front; sections are carved
    // from it and given back when the pack is released.
    GetGameMem()->AllocArea("BENCH", MEM_KIND_DATA, s32(uFileSize + (1u << 20)), 16);
    GameMemPool* pPool = GetGameMem()->GetPool("BENCH");

    // Warm the page cache once, and the pool area's pages with one load
    // (a scene's area is touched by its first pack, not by every load).
    PlainRead(sPath, &plain);
    if (LoadThroughLoader(entry, pPack, pPool) != 1) {
        state.SkipWithError("the archive did not load");
    }
    CatReleasePack(pPack, 0);

    double fLoaderSeconds = 0.0;
    double fPlainSeconds = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const int iResult = LoadThroughLoader(entry, pPack, pPool);
        auto t1 = std::chrono::steady_clock::now();
        if (iResult != 1) {
            state.SkipWithError("the archive did not load");
            break;
        }
        CatReleasePack(pPack, 0);

        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainRead(sPath, &plain));
        auto t3 = std::chrono::steady_clock::now();
        fLoaderSeconds += std::chrono::duration<double>(t1 - t0).count();
        fPlainSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double fBytes = double(uFileSize) * double(state.iterations());
    state.counters["loader_MiB_s"] = fLoaderSeconds > 0.0 ? fBytes / fLoaderSeconds / (1 << 20) : 0.0;
    state.counters["plain_MiB_s"] = fPlainSeconds > 0.0 ? fBytes / fPlainSeconds / (1 << 20) : 0.0;
    state.counters["ratio_to_plain_read"] = fLoaderSeconds > 0.0 ? fPlainSeconds / fLoaderSeconds : 0.0;

    set.Release();
    GetGameMem()->FreePool("BENCH");
    GetGameMem()->Release();
    StopJobWorkers();
    TermMemoryArena();
    std::filesystem::remove(sPath);
}
BENCHMARK(BM_ArchiveLoadAgainstPlainRead)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
