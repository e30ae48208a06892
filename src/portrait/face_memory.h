// Memory hooks and the last-error word of the portrait runtime.
//
// The runtime allocates through process-wide hooks that the host installs
// (the C heap when none is set); every size is raised to a multiple of 4.
// A budget hook hears of every reservation (positive counts) and return
// (negative counts); its result −1 refuses a reservation. The last error is
// one process-wide word: set by a failing call, never cleared by a
// successful one, read and cleared by FaceGetLastError.
#pragma once

#include "base/types.h"

using FaceAllocHook = void* (*)(u32 uSize);
using FaceFreeHook = int (*)(void* pBlock);
using FaceBudgetHook = int (*)(s32 nBytes);

enum : s32 {
    FACE_ERROR_NONE = 0,
    FACE_ERROR_ARGUMENT = 1,   // bad argument or refused value
    FACE_ERROR_FORMAT = 2,     // bad data block
    FACE_ERROR_MEMORY = 3,     // out of memory or refused by the budget
};

// Installs both hooks; a null hook falls back to malloc or free.
void FaceSetAllocator(FaceAllocHook pAlloc, FaceFreeHook pFree);
// Installs the budget hook (null: every report answers 0).
void FaceSetBudgetHook(FaceBudgetHook pHook);

// Size raised to the next multiple of 4 (a multiple of 4 stays); 0 when
// the result would not fit 32 bits.
u32 FaceRoundSize(size_t uSize);
// uSize bytes (raised to a multiple of 4); null on failure or overflow.
void* FaceAlloc(size_t uSize);
// uCount × uSize bytes zero-filled; null on failure or overflow.
void* FaceCalloc(size_t uCount, size_t uSize);
// Frees through the hook (its result) or free (0); nothing for null.
int FaceFree(void* pBlock);
// The budget hook's answer to a reservation or return, 0 without a hook.
int FaceReportBudget(s32 nBytes);

// Sets the last error word.
void FaceSetLastError(s32 nError);
// Returns the last error and resets it to 0.
s32 FaceGetLastError();
