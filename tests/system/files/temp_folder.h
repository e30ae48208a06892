// A fresh folder for one test, under the build folder when the test runs
// from CTest (else under /tmp), removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"

// A derived fixture with its own SetUp or TearDown must call these, first in SetUp and last in
// TearDown, so that the folder exists for as long as it is needed.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* pszBase = std::getenv("ORV_BINARY_DIR");
        std::string sTemplate = std::string(pszBase ? pszBase : "/tmp") + "/orv_files_XXXXXX";
        // mkdtemp writes the real name over the X characters, so it needs a writable, terminated
        // copy.
        std::vector<char> name(sTemplate.begin(), sTemplate.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        m_sRoot = name.data();
    }
    void TearDown() override
    {
        // Faults are not tied to one file, so one left set would break the next test.
        plat::ClearFileFaults();
        std::error_code ec;
        // The overload with an error code does not throw when something cannot be removed.
        std::filesystem::remove_all(m_sRoot, ec);
    }

    // Full path of a name inside the folder.
    std::string At(const std::string& sName) const { return m_sRoot + "/" + sName; }

    // Uses stdio rather than plat, so injected faults and case folding do not touch the test data.
    // Missing parent folders are created.
    void WriteBytes(const std::string& sName, const std::vector<unsigned char>& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(At(sName)).parent_path());
        FILE* pFile = std::fopen(At(sName).c_str(), "wb");
        ASSERT_NE(pFile, nullptr) << sName;
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), pFile), bytes.size());
        }
        std::fclose(pFile);
    }
    void WriteText(const std::string& sName, const std::string& sText) const
    {
        WriteBytes(sName, std::vector<unsigned char>(sText.begin(), sText.end()));
    }
    // A missing file gives an empty vector, just like an empty file.
    std::vector<unsigned char> ReadBytes(const std::string& sName) const
    {
        std::vector<unsigned char> bytes;
        FILE* pFile = std::fopen(At(sName).c_str(), "rb");
        if (pFile == nullptr) {
            return bytes;
        }
        // An int, so that EOF differs from the byte 0xFF.
        int c;
        while ((c = std::fgetc(pFile)) != EOF) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        std::fclose(pFile);
        return bytes;
    }

    std::string m_sRoot;
};
