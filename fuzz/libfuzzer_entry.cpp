// libFuzzer entry of one fuzz target (ORV_FUZZ_TARGET_NAME). With
// ORV_FUZZ_SEED_DIR set, start-up writes the target's seeds there first, so
// a run starts from valid files.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_target.h"

namespace {

const FuzzTarget* s_pTarget = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const FuzzTarget* pTarget : FuzzTargets()) {
        if (std::strcmp(pTarget->pszName, ORV_FUZZ_TARGET_NAME) == 0) {
            s_pTarget = pTarget;
        }
    }
    if (s_pTarget == nullptr) {
        std::abort();
    }
    if (const char* pszDir = std::getenv("ORV_FUZZ_SEED_DIR")) {
        const std::vector<FuzzBytes> seeds = s_pTarget->pfnSeeds();
        for (size_t i = 0; i < seeds.size(); ++i) {
            std::ofstream out(std::string(pszDir) + "/seed-" + std::to_string(i), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* pData, size_t uSize)
{
    s_pTarget->pfnRun(pData, uSize);
    return 0;
}
