/*
 * Builds the target list on first use, whichever file's registrar runs first, and copies inputs.
 */
#include "fuzz_target.h"

std::vector<const FuzzTarget*>& FuzzTargets()
{
    static std::vector<const FuzzTarget*> s_targets;
    return s_targets;
}

FuzzBytes FuzzCopy(const u8* pData, size_t uSize)
{
    return uSize != 0 ? FuzzBytes(pData, pData + uSize) : FuzzBytes();
}
