#include <gtest/gtest.h>

#include "system/name_hash.h"

TEST(NameHash, KnownKeys)
{
    struct Case {
        const char* pszName;
        u32 uKey;
    };
    const Case cases[] = {
        {nullptr, 0u},
        {"", 0u},
        {"abc", 0xC8232689u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcNameHash(c.pszName), c.uKey) << (c.pszName ? c.pszName : "(null)");
    }
}

TEST(NameHash, RawBytesAndCase)
{
    EXPECT_NE(CalcNameHash("abc"), CalcNameHash("ABC"));
    EXPECT_NE(CalcNameHash("SCENE_MEM"), CalcNameHash("scene_mem"));
    // Two-byte characters are hashed byte by byte; high bytes are unsigned.
    const char sjis[] = "\x83\x65\x83\x58\x83\x67";
    EXPECT_EQ(CalcNameHash(sjis), CalcCrc(sjis, 6));
    EXPECT_NE(CalcNameHash(sjis), 0u);
}

TEST(NameHash, CrcStartsFromLength)
{
    // No bytes: the register keeps its start value, the count itself.
    EXPECT_EQ(CalcCrc("xyz", 0), 0u);
    EXPECT_EQ(CalcCrc("xyz", -5), static_cast<u32>(-5));
    // One zero byte: (1 >> 8) ^ table[1] = 0x77073096.
    const char zero[1] = {0};
    EXPECT_EQ(CalcCrc(zero, 1), 0x77073096u);
}
