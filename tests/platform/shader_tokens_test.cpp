/*
 * Feeds hand-built shader token streams to ValidateShaderTokens and compares the result code and,
 * for accepted streams, the token count. One table drives both outcomes, and each stream is passed
 * with its exact byte size, so a length claimed by a token can be set against the words really
 * there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/shader_tokens.h"

using namespace plat;

TEST(ShaderTokens, StructureIsCheckedWithoutReadingPastTheBytes)
{
    const u32 vs3 = ShaderVersionToken(SHADER_VERTEX, 3, 0);
    const u32 ps2 = ShaderVersionToken(SHADER_PIXEL, 2, 0);
    struct Case {
        std::vector<u32> tokens;
        ShaderKind eKind;
        Result eExpected;
        u32 uTokenCount;
        const char* pszWhat;
    };
    // A token's own length decides the walk: 0x0002FFFE covers two words, so the first end token
    // is skipped and all 5 count, while 0x04000001 claims 4 words where 2 are left.
    const Case cases[] = {
        {{vs3, 0x02000001u, 0x800F0000u, 0x90E40000u, SHADER_END_TOKEN}, SHADER_VERTEX, RESULT_OK, 5, "one instruction"},
        {{ps2, 0x0002FFFEu, SHADER_END_TOKEN, 0, SHADER_END_TOKEN}, SHADER_PIXEL, RESULT_OK, 5,
         "an end token inside a comment is data"},
        {{vs3, SHADER_END_TOKEN, 0xAAAAAAAAu}, SHADER_VERTEX, RESULT_OK, 2, "bytes after the end are ignored"},
        {{vs3, SHADER_END_TOKEN}, SHADER_PIXEL, RESULT_INVALID_CALL, 0, "vertex stream as a pixel shader"},
        {{ShaderVersionToken(SHADER_VERTEX, 1, 1), SHADER_END_TOKEN}, SHADER_VERTEX, RESULT_INVALID_CALL, 0, "model 1"},
        {{vs3, 0x02000001u, 0x800F0000u, 0x90E40000u}, SHADER_VERTEX, RESULT_INVALID_CALL, 0, "no end token"},
        {{vs3, 0x04000001u, 0x800F0000u, SHADER_END_TOKEN}, SHADER_VERTEX, RESULT_INVALID_CALL, 0,
         "instruction longer than the stream"},
        {{vs3, 0x7FFFFFFEu, SHADER_END_TOKEN}, SHADER_VERTEX, RESULT_INVALID_CALL, 0, "comment longer than the stream"},
        {{vs3}, SHADER_VERTEX, RESULT_INVALID_CALL, 0, "version only"},
    };
    for (const Case& c : cases) {
        ShaderInfo info{};
        EXPECT_EQ(ValidateShaderTokens(c.tokens.data(), c.tokens.size() * 4, c.eKind, &info), c.eExpected) << c.pszWhat;
        if (c.eExpected == RESULT_OK) {
            EXPECT_EQ(info.uTokenCount, c.uTokenCount) << c.pszWhat;
        }
    }
    // A null stream is refused even with a plausible size of 64.
    EXPECT_EQ(ValidateShaderTokens(nullptr, 64, SHADER_VERTEX, nullptr), RESULT_INVALID_CALL);
}
