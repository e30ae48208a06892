/*
 * Checks that the FormatText functions cut their output to the size of the destination, end it
 * with a terminator and write nothing beyond. Each case formats into a Dest, compares text and
 * return value, and then looks at the guard bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/format_text.h"

namespace {

// Does not occur in the texts formatted here, so a stray write shows.
constexpr char kGuard = '\x7E';
constexpr const char* kLong = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";  // 46 characters

// A destination of uSize bytes followed by guard bytes that must survive.
struct Dest {
    char ach[96];
    explicit Dest() { std::memset(ach, kGuard, sizeof(ach)); }
    bool GuardsIntact(size_t uSize) const
    {
        for (size_t i = uSize; i < sizeof(ach); ++i) {
            if (ach[i] != kGuard) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

TEST(FormatText, ThirtyTwoByteBufferCutsAtCount)
{
    struct Case {
        s32 iCount;
        const char* pszArg;
        const char* pszExpected;
        s32 iReturn;
    };
    // The count leaves out the terminator. "id " takes 3 of the 31 characters, so 28 of kLong
    // remain: ten digits and "a" to "r".
    const Case cases[] = {
        {31, "short", "id short", 8},
        {31, kLong, "id 0123456789abcdefghijklmnopqr", 31},  // 31 characters at most
        {100, kLong, "id 0123456789abcdefghijklmnopqr", 31},  // a count above 31 stays inside
        {32, kLong, "id 0123456789abcdefghijklmnopqr", 31},
        {5, kLong, "id 01", 5},                                  // cut at count characters
        {8, "short", "id short", 8},                             // exactly fits
        {0, kLong, "", 0},
        {-7, kLong, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iCount);
        Dest d;
        // The return value is the number of characters stored, not the length the full text would
        // have had as with snprintf.
        EXPECT_EQ(FormatText32(d.ach, c.iCount, "id %s", c.pszArg), c.iReturn);
        EXPECT_STREQ(d.ach, c.pszExpected);
        EXPECT_TRUE(d.GuardsIntact(32));
    }
}

TEST(FormatText, FixedBuffersCutToFit)
{
    struct Case {
        const char* pszName;
        s32 (*pFormat)(char*, const char*, ...);
        size_t uSize;
    };
    const Case cases[] = {
        {"26", FormatText26, 26},
        {"22", FormatText22, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Dest d;
        // kLong alone overfills both buffers, so "-42" never appears: size 26 gives 25 characters
        // and the terminator.
        EXPECT_EQ(c.pFormat(d.ach, "%s-%d", kLong, 42), static_cast<s32>(c.uSize - 1));
        EXPECT_EQ(std::string(d.ach), std::string(kLong).substr(0, c.uSize - 1));
        EXPECT_TRUE(d.GuardsIntact(c.uSize));

        Dest e;
        EXPECT_EQ(c.pFormat(e.ach, "%s-%03d", "ab", 7), 6);
        EXPECT_STREQ(e.ach, "ab-007");
        // Six characters and the terminator; the rest of the buffer is not padded.
        EXPECT_TRUE(e.GuardsIntact(7));
    }
}

TEST(FormatText, BoundedCoreRefusesBadDestinations)
{
    Dest d;
    EXPECT_EQ(FormatText32(nullptr, 31, "x"), -1);
    // A null format fails but still leaves an empty text, touching only the first byte.
    EXPECT_EQ(FormatText26(d.ach, nullptr), -1);
    EXPECT_STREQ(d.ach, "");
    EXPECT_TRUE(d.GuardsIntact(1));
    // Two-byte characters are cut byte-wise like any other bytes.
    Dest s;
    // The cut at 3 keeps the lead byte 0x83 of the second character without its trail byte.
    EXPECT_EQ(FormatText32(s.ach, 3, "%s", "\x83\x65\x83\x58"), 3);
    EXPECT_EQ(std::strlen(s.ach), 3u);
}
