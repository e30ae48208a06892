/*
 * Checks the queries that turn a hashed character name into an index, a number, a form and a
 * growth kind, then the numbering of character pairs and two music lookups. The fixture runs
 * InitStartupTables before each test, and the tests hash names with CalcNameHash to get the keys
 * they ask about.
 */
#include <gtest/gtest.h>

#include <set>

#include "data/chara_keys.h"
#include "system/name_hash.h"
#include "system/startup_keys.h"

namespace {

class CharaKeys : public testing::Test {
protected:
    void SetUp() override { InitStartupTables(); }
};

}  // namespace

TEST_F(CharaKeys, KeyQueries)
{
    struct Case {
        const char* pszName;
        s32 iIndex;
        s32 iNo;
        bool bTransformed;
        bool bLate;
        const char* pszHuman;
        s32 iGrowth;
    };
    // In these rows n keys sit at their own number and g keys ten higher: g03 has index 13, number
    // 13 - 10 = 3 and human form n03. A key outside the table gives -1 twice and comes back
    // unchanged as its own human form.
    const Case cases[] = {
        {"n00", 0, 0, false, false, "n00", 0},  {"n03", 3, 3, false, false, "n03", 0},
        {"n04", 4, 4, false, false, "n04", 1},  {"n07", 7, 7, false, false, "n07", 1},
        {"n08", 8, 8, false, false, "n08", 2},  {"g00", 10, 0, true, false, "n00", 0},
        {"g03", 13, 3, true, false, "n03", 0},  {"g05", 15, 5, true, false, "n05", 1},
        {"g08", 18, 8, true, true, "n08", 2},   {"g09", 19, 9, true, true, "n09", 2},
        {"en00_00", -1, -1, false, false, "en00_00", 0},
    };
    for (const Case& c : cases) {
        const u32 uKey = CalcNameHash(c.pszName);
        EXPECT_EQ(FindCharaKey(uKey), c.iIndex) << c.pszName;
        EXPECT_EQ(GetCharaNo(uKey), c.iNo) << c.pszName;
        EXPECT_EQ(IsCharaKey(uKey), c.iIndex >= 0) << c.pszName;
        EXPECT_EQ(IsTransformedKey(uKey), c.bTransformed) << c.pszName;
        EXPECT_EQ(IsLateTransformedKey(uKey), c.bLate) << c.pszName;
        EXPECT_EQ(ToHumanFormKey(uKey), CalcNameHash(c.pszHuman)) << c.pszName;
        EXPECT_EQ(GetGrowthKind(uKey), c.iGrowth) << c.pszName;
        if (c.iIndex >= 0) {
            EXPECT_EQ(GetCharaKey(c.iIndex), uKey) << c.pszName;
        }
    }
    EXPECT_EQ(GetCharaKey(-1), 0u);
    EXPECT_EQ(GetCharaKey(20), 0u);
    EXPECT_EQ(FindCharaKey(0), -1) << "key 0 is never a character key";
    EXPECT_FALSE(IsCharaKey(0));
}

TEST_F(CharaKeys, PairIndexCoversEveryPairOnce)
{
    EXPECT_EQ(GetPairIndex(0, 1), 0);
    EXPECT_EQ(GetPairIndex(0, 9), 8);
    EXPECT_EQ(GetPairIndex(1, 2), 9);
    EXPECT_EQ(GetPairIndex(2, 1), 9);
    EXPECT_EQ(GetPairIndex(8, 9), 44);
    // Equal or out-of-range numbers give 0, which is also the index of pair (0, 1), so the result
    // alone does not reveal bad input.
    EXPECT_EQ(GetPairIndex(3, 3), 0);
    EXPECT_EQ(GetPairIndex(-1, 4), 0);
    EXPECT_EQ(GetPairIndex(2, 10), 0);

    std::set<s32> seen;
    for (s32 a = 0; a < CHARA_COUNT; ++a) {
        for (s32 b = a + 1; b < CHARA_COUNT; ++b) {
            const s32 i = GetPairIndex(a, b);
            EXPECT_GE(i, 0);
            EXPECT_LT(i, CHARA_PAIR_COUNT);
            seen.insert(i);
        }
    }
    // With the range checks above, a full set proves that no two pairs share an index.
    EXPECT_EQ(seen.size(), static_cast<size_t>(CHARA_PAIR_COUNT));
}

TEST_F(CharaKeys, MusicNames)
{
    EXPECT_STREQ(GetQuestClearJingle(), "052_jingle_quest_clear");
    EXPECT_EQ(GetCharaTheme(CalcNameHash("n02")), nullptr);
    EXPECT_EQ(GetCharaTheme(CalcNameHash("nobody")), nullptr);
}
