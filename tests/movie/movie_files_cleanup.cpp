// The test movies are written once per run; their folder goes when the run ends.
#include "movie_fixture.h"

namespace {

class MovieFilesCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        const std::string& sRoot = movietest::GetMovieFiles().sRoot;
        if (!sRoot.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(sRoot, ec);
        }
    }
};

[[maybe_unused]] ::testing::Environment* const g_pCleanup =
    ::testing::AddGlobalTestEnvironment(new MovieFilesCleanup);

}  // namespace
