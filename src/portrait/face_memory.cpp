/*
 * Keeps the process-wide hooks and the error word, and sends each request to the installed hook or
 * to the C heap. FaceCalloc builds on FaceAlloc, so both hand out blocks of the rounded size. A
 * block must go back through FaceFree while the free hook matching its allocator is installed, so
 * the hooks are swapped only when no block is outstanding.
 */
#include "portrait/face_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

FaceAllocHook g_pAllocHook = nullptr;
FaceFreeHook g_pFreeHook = nullptr;
FaceBudgetHook g_pBudgetHook = nullptr;
s32 g_nLastError = FACE_ERROR_NONE;

}  // namespace

void FaceSetAllocator(FaceAllocHook pAlloc, FaceFreeHook pFree)
{
    g_pAllocHook = pAlloc;
    g_pFreeHook = pFree;
}

void FaceSetBudgetHook(FaceBudgetHook pHook)
{
    g_pBudgetHook = pHook;
}

u32 FaceRoundSize(size_t uSize)
{
    if (uSize > 0xFFFFFFFCu) {
        return 0;
    }
    return static_cast<u32>((uSize + 3) & ~static_cast<size_t>(3));
}

void* FaceAlloc(size_t uSize)
{
    const u32 uRounded = FaceRoundSize(uSize);
    // FaceRoundSize answers 0 for size 0 as well as for an overflow; the test of uSize tells them
    // apart.
    if (uRounded == 0 && uSize != 0) {
        return nullptr;
    }
    if (g_pAllocHook != nullptr) {
        return g_pAllocHook(uRounded);
    }
    // malloc(0) may answer null; one word keeps a zero-sized table valid.
    return std::malloc(uRounded != 0 ? uRounded : 4);
}

void* FaceCalloc(size_t uCount, size_t uSize)
{
    if (uSize != 0 && uCount > SIZE_MAX / uSize) {
        return nullptr;
    }
    const size_t uTotal = uCount * uSize;
    void* pBlock = FaceAlloc(uTotal);
    if (pBlock != nullptr) {
        // The rounding bytes are cleared too: 5 bytes asked for, 8 cleared.
        std::memset(pBlock, 0, FaceRoundSize(uTotal));
    }
    return pBlock;
}

int FaceFree(void* pBlock)
{
    if (pBlock == nullptr) {
        return 0;
    }
    if (g_pFreeHook != nullptr) {
        return g_pFreeHook(pBlock);
    }
    std::free(pBlock);
    return 0;
}

int FaceReportBudget(s32 nBytes)
{
    return g_pBudgetHook != nullptr ? g_pBudgetHook(nBytes) : 0;
}

void FaceSetLastError(s32 nError)
{
    g_nLastError = nError;
}

s32 FaceGetLastError()
{
    const s32 nError = g_nLastError;
    g_nLastError = FACE_ERROR_NONE;
    return nError;
}
