// The settings-file reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/files/temp_folder.h"
#include "platform/ini_file.h"

namespace {

// Writes each sample to a real file in the test's temporary folder and reads one key back.
class IniFileTest : public TempFolderTest {
protected:
    // Also checks on every call that the returned count is the length of the text without its
    // terminator. The 64-byte buffer leaves room for 63 characters, so longer sample values would
    // come back cut.
    std::string Read(const std::string& sText, const char* pszSection, const char* pszKey,
                     const char* pszDefault = "dflt")
    {
        WriteText("settings.ini", sText);
        char szOut[64];
        const u32 uCount =
            plat::ReadIniString(At("settings.ini").c_str(), pszSection, pszKey, pszDefault, szOut, sizeof(szOut));
        EXPECT_EQ(uCount, std::strlen(szOut));
        return szOut;
    }
};

// One settings text, the section and key to look up, and the value expected. Where the key should
// not be found, that value is Read's default, "dflt".
struct IniCase {
    const char* pszText;
    const char* pszSection;
    const char* pszKey;
    const char* pszExpect;
};

TEST_F(IniFileTest, FindsTheValueOfTheFirstMatch)
{
    // The rows fix these rules: section and key names ignore case, blanks around names and values
    // are dropped, and only a matching pair of quotes is removed. An empty value counts as found,
    // the first of two equal keys wins, and the first equals sign ends the key. A header without
    // its closing bracket opens no section.
    const IniCase aCases[] = {
        {"[database]\npath=./data\n", "database", "path", "./data"},
        {"[DataBase]\r\n  Path =  D:/x y  \r\n", "database", "PATH", "D:/x y"},
        {"[database]\npath=\"quoted value\"\n", "database", "path", "quoted value"},
        {"[database]\npath='single'\n", "database", "path", "single"},
        {"[database]\npath=\"unbalanced\n", "database", "path", "\"unbalanced"},
        {"[database]\npath=\n", "database", "path", ""},
        {"[database]\npath=first\npath=second\n", "database", "path", "first"},
        {"[database]\n;path=commented\n#path=also\npath=real\n", "database", "path", "real"},
        {"path=outside\n[database]\nother=1\n", "database", "path", "dflt"},
        {"[other]\npath=wrong\n[database]\n", "database", "path", "dflt"},
        {"[database\npath=broken header\n", "database", "path", "dflt"},
        {"[ database ]\npath=spaced=equals\n", "database", "path", "spaced=equals"},
        {"[database]\npath=last line without newline", "database", "path", "last line without newline"},
    };
    for (const IniCase& c : aCases) {
        EXPECT_EQ(Read(c.pszText, c.pszSection, c.pszKey), c.pszExpect) << c.pszText;
    }
}

TEST_F(IniFileTest, DefaultsAndBounds)
{
    char szOut[8];
    // Eight bytes hold seven characters and the terminator, so "fallback" loses its last letter
    // and the count is what was stored, not the full length.
    EXPECT_EQ(plat::ReadIniString(At("missing.ini").c_str(), "a", "b", "fallback", szOut, sizeof(szOut)), 7u);
    EXPECT_STREQ(szOut, "fallbac") << "the default is cut to the buffer too";
    EXPECT_EQ(plat::ReadIniString(At("missing.ini").c_str(), "a", "b", nullptr, szOut, sizeof(szOut)), 0u);
    EXPECT_STREQ(szOut, "");

    WriteText("long.ini", "[s]\nk=" + std::string(100, 'v') + "\n");
    EXPECT_EQ(plat::ReadIniString(At("long.ini").c_str(), "s", "k", "", szOut, sizeof(szOut)), 7u);
    EXPECT_STREQ(szOut, "vvvvvvv");
    szOut[0] = 'x';
    // With a size of zero there is no room even for a terminator, so the buffer must stay as it
    // was; the 'x' set above shows that.
    EXPECT_EQ(plat::ReadIniString(At("long.ini").c_str(), "s", "k", "", szOut, 0), 0u);
    EXPECT_EQ(szOut[0], 'x');
    EXPECT_EQ(plat::ReadIniString(At("long.ini").c_str(), "s", "k", "", nullptr, 8), 0u);
}

}  // namespace
