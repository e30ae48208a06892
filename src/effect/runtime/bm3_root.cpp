#include "bm3_root.h"

#include <limits>

#include "effect/runtime/bm3_file.h"

s32 Bm3StepTicks(f32 fStep)
{
    const f32 f = fStep * 10000.0f;
    if (!(f == f)) {
        return 0;
    }
    if (f >= 2147483647.0f) {
        return std::numeric_limits<s32>::max();
    }
    if (f <= -2147483648.0f) {
        return std::numeric_limits<s32>::min();
    }
    return static_cast<s32>(f);
}

void Bm3RootInit(Bm3Root* pRoot, const CBm3File* pFile)
{
    *pRoot = Bm3Root{};
    pRoot->pFile = pFile;
    pRoot->fCapacityScale = 1.0f;
    pRoot->iDuration = Bm3FileGetDurationTicks(pFile);
}

bool Bm3RootIsDone(const Bm3Root* pRoot)
{
    if (pRoot == nullptr || pRoot->pNodes == nullptr) {
        return true;
    }
    return pRoot->iDuration != 0 && pRoot->iTime > pRoot->iDuration;
}

void Bm3RootRestart(Bm3Root* pRoot)
{
    pRoot->iDuration = Bm3FileGetDurationTicks(pRoot->pFile);
    pRoot->iTime = 0;
    pRoot->bStopRequested = 0;
}

void Bm3RootCancelStop(Bm3Root* pRoot)
{
    pRoot->bStopRequested = 0;
}

void Bm3RootUpdate(Bm3Root* pRoot, f32 fStep)
{
    if (Bm3RootIsDone(pRoot)) {
        return;
    }
    const s64 iNext = s64{pRoot->iTime} + Bm3StepTicks(fStep);
    pRoot->iTime = static_cast<s32>(iNext > std::numeric_limits<s32>::max()   ? std::numeric_limits<s32>::max()
                                    : iNext < std::numeric_limits<s32>::min() ? std::numeric_limits<s32>::min()
                                                                              : iNext);
}
