// Golden files: text a test produces, compared with a file kept in the
// source tree (its path relative to the source folder, ORV_SOURCE_DIR).
//
// A normal run only compares. ORV_UPDATE_GOLDEN set to exactly "1" asks for
// the files to be rewritten instead: such a run writes and compares nothing,
// and each check fails with a note of the file it wrote, so that an update
// run can never pass as a test run. Any other value is no request.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace golden {

inline bool UpdateRequested()
{
    const char* psz = std::getenv("ORV_UPDATE_GOLDEN");
    return psz != nullptr && std::strcmp(psz, "1") == 0;
}

// sRelPath: for example "tests/adv/golden/name.txt".
inline ::testing::AssertionResult Matches(const std::string& sRelPath, const std::string& sActual)
{
    const char* pszSource = std::getenv("ORV_SOURCE_DIR");
    if (pszSource == nullptr || pszSource[0] == '\0') {
        return ::testing::AssertionFailure() << "ORV_SOURCE_DIR is not set: cannot find " << sRelPath;
    }
    const std::string sPath = std::string(pszSource) + "/" + sRelPath;
    if (UpdateRequested()) {
        std::ofstream out(sPath, std::ios::binary);
        out << sActual;
        out.close();
        if (!out) {
            return ::testing::AssertionFailure() << "could not write " << sPath;
        }
        return ::testing::AssertionFailure() << "rewrote " << sPath
                                             << " (ORV_UPDATE_GOLDEN=1); run again without it to compare";
    }
    std::ifstream in(sPath, std::ios::binary);
    if (!in) {
        return ::testing::AssertionFailure() << "no golden file " << sPath << " (ORV_UPDATE_GOLDEN=1 writes it)";
    }
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == sActual) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << sPath << " differs; actual:\n" << sActual;
}

}  // namespace golden
