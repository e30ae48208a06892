// Shader token streams (shader models 2 and 3).
//
// A stream is a sequence of little-endian 32-bit tokens: a version token
// (0xFFFE0000 | major << 8 | minor for vertex shaders, 0xFFFF0000 | ... for
// pixel shaders), instructions whose token carries its length in bits 24..27,
// comment blocks (low word 0xFFFE, length in bits 16..30) and the end token
// 0x0000FFFF. The device keeps a stream whole, up to and including the end
// token, so that it can be executed later.
#pragma once

#include <cstddef>

#include "platform/gfx_enums.h"

namespace plat {

enum ShaderKind : u32 {
    SHADER_VERTEX = 0xFFFEu,
    SHADER_PIXEL = 0xFFFFu,
};

constexpr u32 SHADER_END_TOKEN = 0x0000FFFFu;
constexpr u32 SHADER_COMMENT_OPCODE = 0xFFFEu;

constexpr u32 ShaderVersionToken(ShaderKind eKind, u32 uMajor, u32 uMinor)
{
    return (static_cast<u32>(eKind) << 16) | (uMajor << 8) | uMinor;
}

struct ShaderInfo {
    ShaderKind eKind;
    u32 uMajor, uMinor;
    u32 uTokenCount;        // version to end token, both included
    u32 uInstructionCount;  // instructions, comments excluded
};

// Checks a stream of uByteSize bytes: the version token names a shader of
// eKind, model 2 or 3; every instruction and comment lies inside the bytes;
// an end token closes it. RESULT_INVALID_CALL otherwise (never reads past
// uByteSize). Bytes after the end token are ignored.
Result ValidateShaderTokens(const void* pTokens, size_t uByteSize, ShaderKind eKind, ShaderInfo* pInfo);

}  // namespace plat
