// The shared part of the stepped loads of models and motions: a loose file
// read whole into a block of the caller's through a file job, one step a
// call (the caller calls once a frame).
//
// States (the caller's load state): 0 idle (moves to 1 at once), 1 opening,
// 2 reading; any other state is left alone. Opening copies nothing of the
// path; it opens the file, frees the block if it holds one, and allocates it
// at the file's size (kind and label as given, 16-byte aligned). An empty
// file, or one the block cannot hold, fails the read on the same call.
#pragma once

#include "system/cmemory.h"

enum ImageReadResult : s32 {
    IMAGE_READ_PENDING = 0,   // the job runs
    IMAGE_READ_DONE = 1,      // the block holds *piSize bytes; the entry is closed
    IMAGE_READ_FAILED = -1,   // the read failed; the entry is closed
    IMAGE_READ_NO_FILE = -2,  // the file could not be opened; state 0
    IMAGE_READ_NOT_LOADING = -3,  // a state other than 0..2: nothing done
};

ImageReadResult StepImageFileRead(const char* pszPath, s32* piState, s32* piEntry, s32* piSize,
                                  MemAllocInfo* pBlock, s32 iKind, const char* pszLabel);
