#include "tools/effect_shader_bank_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "effect/cbm3ctrl.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "platform/shader_tokens.h"

namespace {

void Put32(std::vector<u8>& out, u32 v)
{
    for (u32 i = 0; i < 4; ++i) {
        out.push_back(static_cast<u8>(v >> (8 * i)));
    }
}

void PadTo16(std::vector<u8>& out)
{
    while (out.size() % 16 != 0) {
        out.push_back(0);
    }
}

}  // namespace

std::vector<u8> MakeEffectBankShader(u32 uSection, u32 uIndex)
{
    std::vector<u8> out;
    const plat::ShaderKind eKind = uSection == 0 ? plat::SHADER_VERTEX : plat::SHADER_PIXEL;
    Put32(out, plat::ShaderVersionToken(eKind, 3, 0));
    // Comment of three words: the tag, the section and the position.
    Put32(out, (3u << 16) | plat::SHADER_COMMENT_OPCODE);
    Put32(out, BM3_BANK_SHADER_TAG);
    Put32(out, uSection);
    Put32(out, uIndex);
    Put32(out, plat::SHADER_END_TOKEN);
    return out;
}

Bm3BankSections MakeEffectShaderSections()
{
    Bm3BankSections s;
    for (u32 i = 0; i < BM3_BANK_VERTEX_SHADERS; ++i) {
        s[0].push_back(MakeEffectBankShader(0, i));
    }
    for (u32 i = 0; i < BM3_BANK_PIXEL_SHADERS; ++i) {
        s[1].push_back(MakeEffectBankShader(1, i));
    }
    return s;
}

std::vector<u8> WriteShaderBankSections(const Bm3BankSections& sections)
{
    std::vector<u8> out;
    for (const auto& shaders : sections) {
        std::vector<u8> table;
        std::vector<u8> data;
        for (u32 i = 0; i < shaders.size(); ++i) {
            Put32(table, i);
            Put32(table, static_cast<u32>(data.size()));
            Put32(table, static_cast<u32>(shaders[i].size()));
            data.insert(data.end(), shaders[i].begin(), shaders[i].end());
            PadTo16(data);
        }
        PadTo16(table);
        Put32(out, static_cast<u32>(shaders.size()));
        Put32(out, static_cast<u32>(table.size()));
        Put32(out, static_cast<u32>(data.size()));
        Put32(out, 0);
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

std::vector<u8> WriteEffectShaderBank()
{
    return WriteShaderBankSections(MakeEffectShaderSections());
}

bool WriteDemoEffectShaderBank(const std::string& sFolder)
{
    const std::filesystem::path path = std::filesystem::path(sFolder) / BM3_SHADER_BANK_FILE;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::vector<u8> bank = WriteEffectShaderBank();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    return static_cast<bool>(out);
}
