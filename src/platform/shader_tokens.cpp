// Structural check of shader token streams.
#include "platform/shader_tokens.h"

#include <cstring>

namespace plat {

Result ValidateShaderTokens(const void* pTokens, size_t uByteSize, ShaderKind eKind, ShaderInfo* pInfo)
{
    // Eight bytes make the shortest stream that can pass: a version token and the end token.
    if (pTokens == nullptr || uByteSize < 8) {
        return RESULT_INVALID_CALL;
    }
    const u8* pBytes = static_cast<const u8*>(pTokens);
    const size_t uCount = uByteSize / 4;
    // Copying through memcpy allows pTokens to be unaligned. The index must stay below uCount,
    // which the callers below keep.
    auto token = [&](size_t i) {
        u32 t;
        std::memcpy(&t, pBytes + i * 4, 4);
        return t;
    };
    const u32 uVersion = token(0);
    if ((uVersion >> 16) != static_cast<u32>(eKind)) {
        return RESULT_INVALID_CALL;
    }
    const u32 uMajor = (uVersion >> 8) & 0xFF;
    const u32 uMinor = uVersion & 0xFF;
    if (uMajor < 2 || uMajor > 3) {
        return RESULT_INVALID_CALL;
    }
    u32 uInstructions = 0;
    size_t i = 1;
    while (i < uCount) {
        const u32 t = token(i);
        // Tested before the length is decoded, since 0x0000FFFF would otherwise count as an
        // instruction of length 0. Operands are stepped over further down, so an operand with this
        // value does not end the stream.
        if (t == SHADER_END_TOKEN) {
            if (pInfo != nullptr) {
                *pInfo = {eKind, uMajor, uMinor, static_cast<u32>(i + 1), uInstructions};
            }
            return RESULT_OK;
        }
        size_t uLength;
        if ((t & 0xFFFF) == SHADER_COMMENT_OPCODE) {
            uLength = (t >> 16) & 0x7FFF;
        } else {
            if (t & 0x80000000u) {
                return RESULT_INVALID_CALL;  // a parameter token where an instruction belongs
            }
            uLength = (t >> 24) & 0x0F;
            ++uInstructions;
        }
        // The loop condition keeps i below uCount, so the subtraction cannot wrap. With uCount 5
        // and i 3 one token is left, and a length of 2 is refused.
        if (uLength > uCount - i - 1) {
            return RESULT_INVALID_CALL;
        }
        i += 1 + uLength;
    }
    return RESULT_INVALID_CALL;  // no end token
}

}  // namespace plat
