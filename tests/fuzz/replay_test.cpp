// Every fuzz target replays its seeds and its saved inputs (regress/<target>/,
// one file per input, each noted in the folder's NOTES) under the sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz_target.h"

namespace {

// The saved inputs live in the source tree; without ORV_SOURCE_DIR (a run
// by hand from another folder) they cannot be found, which is a failure.
std::filesystem::path RegressRoot()
{
    const char* pszSource = std::getenv("ORV_SOURCE_DIR");
    if (pszSource == nullptr || pszSource[0] == '\0') {
        return {};
    }
    return std::filesystem::path(pszSource) / "tests" / "fuzz" / "regress";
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
        FuzzEndBed(pTarget);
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
        FuzzEndBed(pTarget);
    }
}

TEST(FuzzReplay, SavedInputsRun)
{
    const std::filesystem::path root = RegressRoot();
    ASSERT_FALSE(root.empty()) << "ORV_SOURCE_DIR is not set: the saved inputs cannot be found";
    ASSERT_TRUE(std::filesystem::is_directory(root)) << root << " is missing";
    // Every folder belongs to a target, or its inputs would never run.
    std::set<std::string> names;
    for (const FuzzTarget* pTarget : FuzzTargets()) {
        names.insert(pTarget->pszName);
    }
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory()) {
            EXPECT_EQ(names.count(entry.path().filename().string()), 1u) << entry.path() << " names no target";
        }
    }
    size_t uReplayed = 0;
    for (const FuzzTarget* pTarget : FuzzTargets()) {
        const std::filesystem::path folder = root / pTarget->pszName;
        if (!std::filesystem::is_directory(folder)) {
            continue;
        }
        size_t uInFolder = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename() == "NOTES") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            const FuzzBytes input = ReadWhole(entry.path());
            pTarget->pfnRun(input.data(), input.size());
            ++uInFolder;
        }
        FuzzEndBed(pTarget);
        EXPECT_GT(uInFolder, 0u) << folder << " holds no saved input";
        uReplayed += uInFolder;
    }
    EXPECT_GT(uReplayed, 0u) << "no saved input was replayed from " << root;
}
