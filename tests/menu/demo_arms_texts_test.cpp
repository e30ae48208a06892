// The demo's item texts as the setup screen reads them: while its item list
// is open, the help bar's second line is the chosen item's line, found by the
// item's key; an item without one leaves that line blank.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "system/name_hash.h"
#include "tools/boot_data_writer.h"

TEST(DemoArmsTexts, EveryListedItemHasItsLine)
{
    std::vector<TextTableEntry> names;
    std::vector<TextTableEntry> info;
    DemoArmsTexts(&names, &info);

    std::map<u32, std::string> lines;
    for (const TextTableEntry& e : info) {
        EXPECT_TRUE(lines.emplace(e.uKey, e.text).second) << "one line per key: " << e.text;
    }
    for (const TextTableEntry& e : names) {
        const auto it = lines.find(e.uKey);
        ASSERT_NE(it, lines.end()) << "\"" << e.text << "\" has no line";
        EXPECT_FALSE(it->second.empty()) << "\"" << e.text << "\"";
    }
    // The items the setup screen offers a new party, by the keys the status
    // rows give them.
    for (const char* pszKey : {"wep_n00", "wep_n01", "cos_n00", "cos_g00", "body_n00", "body_g00", "body_g01",
                               "NOITEM", "ACCE001"}) {
        EXPECT_NE(lines.find(CalcNameHash(pszKey)), lines.end()) << pszKey;
    }
}
