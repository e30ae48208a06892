// The one table between SDL scan codes and the raw key numbers the key
// bindings store: both ways for every key the default bindings and the key
// configuration page can produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/input.h"
#include "platform/sdl/sdl_keys.h"
#include "system/cinputkeybord.h"
#include "system/input_bindings.h"

namespace {

// Every key the key configuration page names (its key-name table, without "none").
constexpr int CONFIG_PAGE_KEYS[] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,
    22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,
    43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  86,
    87,  88,  100, 101, 102, 112, 115, 121, 123, 125, 126, 141, 144, 145, 146, 147, 148, 149, 150, 151, 153,
    156, 157, 160, 161, 162, 164, 174, 176, 178, 179, 181, 183, 184, 197, 199, 200, 201, 203, 205, 207, 208,
    209, 210, 211, 219, 220, 221, 222, 223, 227, 229, 230, 231, 232, 233, 234, 235, 236,
};
static_assert(sizeof(CONFIG_PAGE_KEYS) / sizeof(CONFIG_PAGE_KEYS[0]) == 143);

std::set<int> KeysWithoutScancode()
{
    size_t uCount = 0;
    const std::uint8_t* pKeys = plat::RawKeysWithoutScancode(&uCount);
    return std::set<int>(pKeys, pKeys + uCount);
}

void ExpectBothWays(int iRaw)
{
    const SDL_Scancode eCode = plat::ScancodeFromRawKey(iRaw);
    ASSERT_NE(eCode, SDL_SCANCODE_UNKNOWN) << "raw key " << iRaw;
    EXPECT_EQ(plat::RawKeyFromScancode(eCode), iRaw) << "raw key " << iRaw << " via " << SDL_GetScancodeName(eCode);
}

TEST(KeyTable, EveryKeyOfTheDefaultBindingsGoesBothWays)
{
    std::set<int> keys;
    for (const auto& rRow : DEFAULT_KEY_BINDINGS) {
        for (s32 iKey : rRow) {
            if (iKey != 0) keys.insert(iKey);
        }
    }
    for (s32 iKey : DEFAULT_ACTION_KEYS) {
        keys.insert(iKey);
    }
    // The decide and cancel keys that start-up moves in.
    keys.insert({0x52, 0x1C, 0x53, 0x0E});
    for (int iKey : keys) {
        ExpectBothWays(iKey);
    }
}

TEST(KeyTable, EveryKeyTheConfigurationPageNamesGoesBothWaysOrIsListedWithoutOne)
{
    const std::set<int> without = KeysWithoutScancode();
    for (int iKey : CONFIG_PAGE_KEYS) {
        if (without.count(iKey)) {
            EXPECT_EQ(plat::ScancodeFromRawKey(iKey), SDL_SCANCODE_UNKNOWN) << iKey;
        } else {
            ExpectBothWays(iKey);
        }
    }
    // Only keys of the page are listed as missing.
    for (int iKey : without) {
        EXPECT_NE(std::find(std::begin(CONFIG_PAGE_KEYS), std::end(CONFIG_PAGE_KEYS), iKey),
                  std::end(CONFIG_PAGE_KEYS))
            << iKey;
    }
}

TEST(KeyTable, EveryScancodeOfTheTableGivesItsRawKeyAndNoneIsListedTwice)
{
    size_t uCount = 0;
    const plat::KeyPair* pTable = plat::GetKeyTable(&uCount);
    std::set<int> codes;
    for (size_t i = 0; i < uCount; ++i) {
        EXPECT_TRUE(codes.insert(pTable[i].eScancode).second) << SDL_GetScancodeName(pTable[i].eScancode);
        EXPECT_EQ(plat::RawKeyFromScancode(pTable[i].eScancode), pTable[i].uRaw);
        EXPECT_NE(pTable[i].uRaw, 0);
        EXPECT_EQ(plat::RawKeyFromScancode(plat::ScancodeFromRawKey(pTable[i].uRaw)), pTable[i].uRaw);
    }
    // Keys the keyboard state has no byte for, and no key.
    EXPECT_EQ(plat::RawKeyFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(plat::RawKeyFromScancode(SDL_SCANCODE_F24), 0);
    EXPECT_EQ(plat::ScancodeFromRawKey(0), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(plat::ScancodeFromRawKey(-1), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(plat::ScancodeFromRawKey(256), SDL_SCANCODE_UNKNOWN);
    // Several SDL codes for one key.
    EXPECT_EQ(plat::RawKeyFromScancode(SDL_SCANCODE_SYSREQ), plat::KEY_PRINT_SCREEN);
    EXPECT_EQ(plat::RawKeyFromScancode(SDL_SCANCODE_AUDIOMUTE), 0xA0);
}

}  // namespace
