// Every fuzz target replays its seeds and its saved inputs (regress/<target>/,
// one file per input, each noted in the folder's NOTES) under the sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_target.h"

namespace {

std::filesystem::path RegressFolder(const char* pszTarget)
{
    const char* pszSource = std::getenv("ORV_SOURCE_DIR");
    return std::filesystem::path(pszSource != nullptr ? pszSource : ".") / "tests" / "fuzz" / "regress" / pszTarget;
}

FuzzBytes ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return FuzzBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FuzzReplay, EveryTargetAcceptsItsSeeds)
{
    ASSERT_FALSE(FuzzTargets().empty());
    for (const FuzzTarget* pTarget : FuzzTargets()) {
        SCOPED_TRACE(pTarget->pszName);
        const std::vector<FuzzBytes> seeds = pTarget->pfnSeeds();
        EXPECT_FALSE(seeds.empty());
        for (size_t i = 0; i < seeds.size(); ++i) {
            EXPECT_TRUE(pTarget->pfnRun(seeds[i].data(), seeds[i].size())) << "seed " << i;
        }
    }
}

TEST(FuzzReplay, CutSeedsRun)
{
    for (const FuzzTarget* pTarget : FuzzTargets()) {
        SCOPED_TRACE(pTarget->pszName);
        EXPECT_FALSE(pTarget->pfnRun(nullptr, 0));
        for (const FuzzBytes& seed : pTarget->pfnSeeds()) {
            // Shorter forms of the seed at a few cut points.
            for (size_t uCut : {seed.size() / 2, seed.size() - std::min<size_t>(seed.size(), 1), size_t(4)}) {
                if (uCut < seed.size()) pTarget->pfnRun(seed.data(), uCut);
            }
        }
    }
}

TEST(FuzzReplay, SavedInputsRun)
{
    for (const FuzzTarget* pTarget : FuzzTargets()) {
        const std::filesystem::path folder = RegressFolder(pTarget->pszName);
        if (!std::filesystem::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename() == "NOTES") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            const FuzzBytes input = ReadWhole(entry.path());
            pTarget->pfnRun(input.data(), input.size());
        }
    }
}
