// The demo data set for the booted-game tests, copied into each test's
// folder from a set written once: the one CTest's demo_set test has the
// data builder write (named by ORV_DEMO_SET) or else, for a program run by
// hand, one the program writes into a folder of its own on first use.
// Writing the set takes most of such a test's time under the sanitizers,
// a copy a fraction of a second. Every test gets its own copy, so what a test
// writes, removes or breaks in its folder no other test sees.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/demo_data_writer.h"

namespace demo_data_copy {

class WrittenSet {
public:
    ~WrittenSet()
    {
        if (m_bOwned) {
            std::error_code ec;
            std::filesystem::remove_all(m_sFolder, ec);
        }
    }
    // The folder holding the written set; empty when it could not be
    // written (each later call fails alike rather than writing again).
    const std::string& Folder()
    {
        if (!m_bTried) {
            m_bTried = true;
            const char* pszShared = std::getenv("ORV_DEMO_SET");
            std::error_code ec;
            if (pszShared != nullptr && *pszShared != '\0' && std::filesystem::is_directory(pszShared, ec)) {
                m_sFolder = pszShared;
                return m_sFolder;
            }
            const char* pszBase = std::getenv("ORV_BINARY_DIR");
            std::string sTemplate = std::string(pszBase ? pszBase : "/tmp") + "/orv_demo_set_XXXXXX";
            std::vector<char> name(sTemplate.begin(), sTemplate.end());
            name.push_back('\0');
            if (::mkdtemp(name.data()) != nullptr) {
                m_sFolder = name.data();
                m_bOwned = true;
                if (!WriteDemoDataSet(m_sFolder, 0)) {
                    std::filesystem::remove_all(m_sFolder, ec);
                    m_sFolder.clear();
                    m_bOwned = false;
                }
            }
        }
        return m_sFolder;
    }

private:
    std::string m_sFolder;
    bool m_bTried = false;
    bool m_bOwned = false;  // written here, removed at exit
};

inline WrittenSet& TheWrittenSet()
{
    static WrittenSet s_set;
    return s_set;
}

}  // namespace demo_data_copy

// Puts the demo data set (as WriteDemoDataSet(sFolder, 0) writes it) into
// sFolder, made when missing. False when the set could not be written or
// copied.
inline bool CopyDemoDataSet(const std::string& sFolder)
{
    const std::string& sSource = demo_data_copy::TheWrittenSet().Folder();
    if (sSource.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(sFolder, ec);
    if (ec) {
        return false;
    }
    std::filesystem::copy(sSource, sFolder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    return !ec;
}
